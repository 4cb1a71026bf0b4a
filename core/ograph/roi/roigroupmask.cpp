// COMPUTEMASK of the region group: the members split by plane direction
// into containers of their own, each direction drawn in one pass (its
// in-plane polygons scanned together, its runs of equal offset gathering
// their crossings in one list), over the whole mask or row by row into the
// run list.
#include "ograph/roi/roigroupmask.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dgraphics/raster/edge.hpp"
#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroi_kernels.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "ograph/roi/roimask.hpp"
#include "ograph/roi/roimesh.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr const char *kSubgroupPurpose = "ROI sub-group";
constexpr const char *kEdgeTablePurpose = "ROI Edge List";
constexpr size_t kLocalEdgeLists = 1024;
constexpr double kOffsetTol = 1e-8;

JIX_IDENT *ident(const char *text) {
  return JIX_IdentHash(text, static_cast<int32_t>(std::strlen(text)), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

// The entry a container node holds, or null when the node is gone.
ContainerNode *node_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  return reinterpret_cast<ContainerNode *>(hv->var.value.s.arr->data);
}

// Appends item to a container of the partition.
void append(JIX_HEAPVAR *container, JIX_HVID item) {
  ContainerPart *c = container_part(container);
  jixContainerInsert(c, item, c->count, nullptr);
}

// The partition of one call, freed however the call ends.
class Partition {
 public:
  explicit Partition(JIX_HEAPVAR *group) : hv_(JIX_anROIGroupSplitByNormal(group)) {}
  ~Partition() {
    if (!hv_) return;
    try {
      JIX_anROIGroupFreeSplit(hv_);
    } catch (...) {
      // Its message has been given; the members were never touched.
    }
  }
  Partition(const Partition &) = delete;
  Partition &operator=(const Partition &) = delete;
  JIX_HEAPVAR *get() const { return hv_; }

 private:
  JIX_HEAPVAR *hv_;
};

// The pending edge lists of one direction's in-plane polygons: room for
// 1024 here, a table of the member count beyond. Lists left in it are freed.
class EdgeTable {
 public:
  explicit EdgeTable(size_t members) {
    if (members > kLocalEdgeLists) {
      heap_ =
          static_cast<JIX_AN_EDGE **>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_AN_EDGE *) * members, kEdgeTablePurpose));
      lists_ = heap_;
      capacity_ = members;
    }
    std::fill(lists_, lists_ + capacity_, nullptr);
  }
  ~EdgeTable() {
    clear();
    if (heap_) JIX_MemFree(heap_, kEdgeTablePurpose, MSG_RET);
  }
  EdgeTable(const EdgeTable &) = delete;
  EdgeTable &operator=(const EdgeTable &) = delete;
  void clear() {
    for (size_t i = 0; i < n_; ++i) edge::free_list(&lists_[i]);
    n_ = 0;
  }
  void add(JIX_AN_EDGE *list) {
    if (n_ < capacity_)
      lists_[n_++] = list;
    else
      edge::free_list(&list);  // cannot happen: one list per member at most
  }
  size_t size() const { return n_; }
  JIX_AN_EDGE **lists() { return lists_; }

 private:
  JIX_AN_EDGE *local_[kLocalEdgeLists];
  JIX_AN_EDGE **heap_ = nullptr;
  JIX_AN_EDGE **lists_ = local_;
  size_t capacity_ = kLocalEdgeLists;
  size_t n_ = 0;
};

// Draws one direction's members on row (-1: the whole mask).
void draw_subgroup(std::vector<JIX_ANROI_INSTANCE *> &recs, RoiMaskTarget &mask, EdgeTable &table, JIX_LONG64 row) {
  JIX_anSetROIOffsetReference(recs.front());
  std::stable_sort(recs.begin(), recs.end(),
                   [](JIX_ANROI_INSTANCE *a, JIX_ANROI_INSTANCE *b) { return JIX_anCompareROIOffsets(&a, &b) < 0; });
  table.clear();
  JIX_AN_RASTER *r = &mask.raster;
  for (size_t i = 0; i < recs.size();) {
    // A run: the members at the offset of its first.
    const double at = recs[i]->plane[3];
    size_t end = i + 1;
    while (end < recs.size() && std::fabs(roi_oriented_offset(recs[end], recs[i]) - at) <= kOffsetTol) ++end;
    // The crossings of a run go into one list, whatever the members'
    // precision: float points are widened.
    RoiCrossings<double> crossings;
    for (size_t j = i; j < end; ++j) {
      JIX_ANROI_INSTANCE *m = recs[j];
      const void *v = m->data ? anroigroup_member_vertices(m) : nullptr;
      if (!v) continue;
      const JIX_MEMINT n = m->nusedverts;
      const bool dbl = m->precision != 0;
      const auto *vf = static_cast<const float *>(v);
      const auto *vd = static_cast<const double *>(v);
      if (!mask.in_plane(m->plane)) {
        dbl ? roimask_collect_crossings(vd, n, static_cast<int>(m->type), mask, crossings)
            : roimask_collect_crossings(vf, n, static_cast<int>(m->type), mask, crossings);
        continue;
      }
      switch (m->type) {
        case JIX_ANROI_TYPE_POINTS:
          dbl ? JIX_anROIMaskPointsDouble(vd, n, mask.rotation, mask.location, r, row)
              : JIX_anROIMaskPointsFloat(vf, n, mask.rotation, mask.location, r, row);
          break;
        case JIX_ANROI_TYPE_PATH:
          dbl ? JIX_anROIMaskPathDouble(vd, n, mask.rotation, mask.location, r, row)
              : JIX_anROIMaskPathFloat(vf, n, mask.rotation, mask.location, r, row);
          break;
        default: {
          const int part = static_cast<int>(table.size());
          const int hole = (m->flags & JIX_ANROI_F_INTERIOR) ? 1 : 0;
          JIX_AN_EDGE *list = dbl ? JIX_anPrepEdgeListDouble(part, vd, n, mask.neg_location, mask.rotation, hole, r)
                                  : JIX_anPrepEdgeListFloat(part, vf, n, mask.neg_location, mask.rotation, hole, r);
          if (list) table.add(list);
          break;
        }
      }
    }
    if (crossings.count > 0)
      JIX_anROIMaskCrossingsDouble(crossings.data, crossings.count, mask.rotated_origin, r,
                                   static_cast<int>(recs[end - 1]->type), row);
    i = end;
  }
  if (table.size() == 0) {
    if (row >= 0) mask.encode_row(row);
    return;
  }
  roimask_scan(table.lists(), table.size(), mask, row >= 0 ? row : 0, row >= 0 ? row : r->height - 1);
  table.clear();
}

}  // namespace

JIX_VPTR anroigroup_computemask(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<RoiMaskKw>(argc, argv, argk, kRoiMaskKeywords, 1, 1);
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[0]);
  JIX_HEAPVAR *self = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!self || !JIX_anROIGroupInstance(self)) return JIX_GettmpLong(0);

  RoiMaskTarget mask(kw);
  const JIX_LONG members = container_part(self)->count;
  if (members <= 0) return mask.result();
  EdgeTable table(static_cast<size_t>(members));
  std::unique_ptr<RoiByteRow> boundary;
  if (mask.raster.rule == JIX_AN_RULE_INTERIOR || mask.raster.rule == JIX_AN_RULE_BOTH) {
    boundary = std::make_unique<RoiByteRow>(mask.raster.width, kRoiBoundaryPurpose);
    mask.raster.boundary = boundary->get();
  }
  Partition partition(self);
  // Row by row, only the rows some member reaches are scanned.
  RoiRows rows;
  if (mask.run_length) {
    JIX_HVID it = 0;
    JIX_MEMINT count = 0;
    while (JIX_ANROI_INSTANCE **recs = JIX_anROIGroupNextSubgroup(partition.get(), &it, &count)) {
      for (JIX_MEMINT i = 0; i < count; ++i) {
        const void *v = recs[i] && recs[i]->data ? anroigroup_member_vertices(recs[i]) : nullptr;
        if (!v) continue;
        recs[i]->precision ? mask.widen_rows(static_cast<const double *>(v), recs[i]->nusedverts, rows)
                           : mask.widen_rows(static_cast<const float *>(v), recs[i]->nusedverts, rows);
      }
      JIX_MemFree(recs, kSubgroupPurpose, MSG_RET);
    }
  } else {
    rows.first = rows.last = -1;
  }
  for (JIX_LONG64 pass = rows.first; pass <= rows.last; ++pass) {
    const JIX_LONG64 row = pass;
    JIX_HVID it = 0;
    JIX_MEMINT count = 0;
    while (JIX_ANROI_INSTANCE **recs = JIX_anROIGroupNextSubgroup(partition.get(), &it, &count)) {
      std::vector<JIX_ANROI_INSTANCE *> live;
      for (JIX_MEMINT i = 0; i < count; ++i)
        if (recs[i]) live.push_back(recs[i]);
      JIX_MemFree(recs, kSubgroupPurpose, MSG_RET);
      if (live.empty()) {
        if (row >= 0) mask.encode_row(row);
        continue;
      }
      draw_subgroup(live, mask, table, row);
    }
  }
  mask.raster.boundary = nullptr;
  return mask.result();
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_HEAPVAR *JIX_anROIGroupNewContainer(void) {
  static JIX_IDENT *cls = ident("JIX_Container");
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(cls);
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  JIX_HEAPVAR *hv = heap_hold_temp(JIX_TYP_OBJREF, tmp);
  if (!JIX_ObjCallMethod(JIX_OBJ_CALL_INIT, nullptr, hv, nullptr, 0, nullptr, nullptr, nullptr, 0)) return nullptr;
  return hv;
}

JIX_HEAPVAR *JIX_anROIGroupSplitByNormal(JIX_HEAPVAR *group) {
  JIX_HEAPVAR *partition = JIX_anROIGroupNewContainer();
  if (!partition) return nullptr;
  try {
    // Each sub-group with the plane of its first member.
    std::vector<std::pair<const JIX_ANROI_INSTANCE *, JIX_HEAPVAR *>> subs;
    for (const RoiGroupMember &m : anroigroup_members(group)) {
      anroigroup_refresh_plane(m.roi);
      JIX_HEAPVAR *sub = nullptr;
      for (const auto &[first, container] : subs)
        if (JIX_anPlanesParallel(first->plane, m.roi->plane)) {
          sub = container;
          break;
        }
      if (!sub) {
        sub = JIX_anROIGroupNewContainer();
        if (!sub) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "ROI sub-group container");
        append(partition, sub->hvid);
        subs.emplace_back(m.roi, sub);
      }
      append(sub, m.obj->hvid);
    }
  } catch (...) {
    JIX_anROIGroupFreeSplit(partition);
    throw;
  }
  return partition;
}

JIX_ANROI_INSTANCE **JIX_anROIGroupNextSubgroup(JIX_HEAPVAR *partition, JIX_HVID *iterator, JIX_MEMINT *count) {
  *count = 0;
  if (!partition || *iterator == JIX_ANROI_SPLIT_END) return nullptr;
  const JIX_HVID at = *iterator ? *iterator : container_part(partition)->head;
  const ContainerNode *node = node_of(at);
  if (!node) {
    *iterator = JIX_ANROI_SPLIT_END;
    return nullptr;
  }
  *iterator = node->next ? node->next : JIX_ANROI_SPLIT_END;
  JIX_HEAPVAR *sub = node->item ? JIX_HeapVarHashFind(node->item) : nullptr;
  const std::vector<JIX_HVID> items = sub ? container_items(container_part(sub)) : std::vector<JIX_HVID>{};
  auto **recs = static_cast<JIX_ANROI_INSTANCE **>(
      JIX_MemAllocMSG_LONGJMP(sizeof(JIX_ANROI_INSTANCE *) * std::max<size_t>(items.size(), 1), kSubgroupPurpose));
  for (size_t i = 0; i < items.size(); ++i) {
    JIX_HEAPVAR *obj = items[i] ? JIX_HeapVarHashFind(items[i]) : nullptr;
    recs[i] = obj ? JIX_anROIInstance(obj) : nullptr;
  }
  *count = static_cast<JIX_MEMINT>(items.size());
  return recs;
}

void JIX_anROIGroupFreeSplit(JIX_HEAPVAR *partition) {
  if (!partition) return;
  for (JIX_HVID item : container_items(container_part(partition))) {
    JIX_HEAPVAR *sub = item ? JIX_HeapVarHashFind(item) : nullptr;
    if (!sub) continue;
    ContainerPart *c = container_part(sub);
    for (JIX_HVID at = c->head; ContainerNode *node = node_of(at);) {
      const JIX_HVID next = node->next;
      node->next = 0;
      JIX_HeapVarDelete(at, nullptr, 0);
      at = next;
    }
    c->head = c->tail = 0;
    c->count = 0;
    c->cursor_index = 0;
    c->cursor_node = 0;
  }
  JIX_ObjCallMethod(JIX_OBJ_CALL_CLEANUP, nullptr, partition, nullptr, 0, nullptr, nullptr, nullptr, 0);
}

}  // extern "C"
