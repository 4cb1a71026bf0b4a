// JIXgrROIGroup: INIT (COLOR hidden from the property sheet), CLEANUP, ADD
// and REMOVE keeping the members' PARENT, SETPROPERTY, GETPROPERTY with its
// ALL structure, DRAWSELF over the visible members and PICKREGION with the
// outline kernels.
#include "ograph/roi/grroigroup.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "ograph/roi/grroi.hpp"
#include "ograph/scene/container.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using SetKw = GrGraphicSetKw;

// The graphic's record stays the first field: the entries taken over from gr_graphic_get_entries
// carry their own offsets, while the three added in get_table are measured from the start of
// GetKw.
struct GetKw {
  GrGraphicGetKw g;
  JIX_ANROIGROUP_GETKW group;
};

const std::vector<JIX_KW_ITEM> &set_table() {
  // Built on the first call and kept for the rest of the run, so the data pointer handed to KwArgs
  // stays valid.
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(gr_graphic_set_entries(), {});
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(),
                       {O("ROIGROUP_XRANGE", group.roigroup_xrange), O("ROIGROUP_YRANGE", group.roigroup_yrange),
                        O("ROIGROUP_ZRANGE", group.roigroup_zrange)});
#undef O
  return t;
}

// The 21 tags of the ALL structure, in their order.
enum AllTag {
  // The values are positions in kTags, so the enumerators and the rows there must keep the same
  // order.
  kAlpha,
  kClip,
  kColor,
  kCompVersion,
  kDtd,
  kDtf,
  kDwd,
  kHide,
  kName,
  kPalette,
  kParent,
  kGroupX,
  kGroupY,
  kGroupZ,
  kShader,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Only the number is checked here. A tag added to the enum without a row in kTags would leave a
// zeroed row at the end, and two swapped rows would pass unnoticed.
static_assert(kAllCount == 21);

// clang-format off
const AtomAllTag kTags[kAllCount] = {
    {"ALPHA_CHANNEL", JIX_TYP_FLOAT},      {"CLIP_PLANES", JIX_TYP_DOUBLE},       {"COLOR", JIX_TYP_BYTE},
    {"COMPONENT_VERSION", JIX_TYP_INT},    {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},  {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
    {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG}, {"HIDE", JIX_TYP_LONG},                {"NAME", JIX_TYP_STRING},
    {"PALETTE", JIX_TYP_OBJREF},           {"PARENT", JIX_TYP_OBJREF},            {"ROIGROUP_XRANGE", JIX_TYP_DOUBLE},
    {"ROIGROUP_YRANGE", JIX_TYP_DOUBLE},   {"ROIGROUP_ZRANGE", JIX_TYP_DOUBLE},   {"SHADER", JIX_TYP_OBJREF},
    {"XCOORD_CONV", JIX_TYP_DOUBLE},       {"XRANGE", JIX_TYP_DOUBLE},            {"YCOORD_CONV", JIX_TYP_DOUBLE},
    {"YRANGE", JIX_TYP_DOUBLE},            {"ZCOORD_CONV", JIX_TYP_DOUBLE},       {"ZRANGE", JIX_TYP_DOUBLE},
};
// clang-format on

const GrGraphicAllTags kGraphicTags{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                     kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}};
// X, Y, Z in the order of the dims array in grroigroup_getproperty, which pairs kGroupTags[k] with
// dims[k].
const int kGroupTags[JIX_ANROIGROUP_NALLTAGS] = {kGroupX, kGroupY, kGroupZ};

// Code that calls out keeps identifiers and comes back here for a pointer, since an object can be
// destroyed during the call. Null means it is gone.
JIX_HEAPVAR *live(JIX_HVID id) { return atom_live(id); }

// The group of a method's self argument after the upgrade when it carries
// the restored mark; null when that failed.
JIX_HEAPVAR *self_restored(JIX_VPTR v, int action) {
  // The identifier is taken before the upgrade and the pointer looked up again after it, so
  // callers also get null when the group did not survive the upgrade.
  JIX_HEAPVAR *self = self_of(v);
  const JIX_HVID id = self->hvid;
  if (atom_restored(self) && !JIX_igROIGroupRestore(self, 0, action, nullptr)) return nullptr;
  return live(id);
}

bool has_members(JIX_HEAPVAR *group) { return container_part(group)->count > 0; }

// One step of a walk over the member list in the group's order.
struct MemberStep {
  JIX_HVID next;
  JIX_HEAPVAR *member;  // null when the member object is gone
};

// The walk of DRAWSELF and PICKREGION: fn(member) for every member that
// exists and is not hidden. A node that is gone ends the walk with the
// list-changed warning; a member that is gone is purged afterwards.
template <class Fn> void walk_visible(JIX_HVID group_id, Fn fn) {
  JIX_HEAPVAR *group = live(group_id);
  if (!group) return;
  bool missing = false;
  // The walk holds identifiers, not pointers, because fn can run code that changes the list or
  // destroys objects.
  for (JIX_HVID at = container_part(group)->head; at;) {
    JIX_HEAPVAR *node = live(at);
    if (!node || node->var.type != JIX_TYP_STRUCT) {
      JIX_Message(JIX_M_GR2_CONTCHANGEWARN, MSG_INFO);
      break;
    }
    // Copied out before fn runs: with the next identifier already in hand, the walk goes on even
    // if fn causes this node to be freed.
    const ContainerNode step = *reinterpret_cast<ContainerNode *>(node->var.value.s.arr->data);
    at = step.next;
    JIX_HEAPVAR *member = live(step.item);
    if (!member) {
      missing = true;
      continue;
    }
    if (gr_is_component(member) && gr_component_part(member)->hide) continue;
    fn(member);
  }
  // The purge changes the list, so it waits until the walk is over, and the group is looked up
  // again because fn may have destroyed it.
  if (missing)
    if (JIX_HEAPVAR *still = live(group_id)) JIX_containerPurge(still);
}

// The outline pick kernel: the end vertex of the nearest segment.
template <class T>
JIX_MEMINT pick_path(const T *v, JIX_MEMINT n, const float point[2], int closed, const T *m, const float vp[4],
                     double *distance) {
  // Each segment is named by its end vertex. For four vertices an open path yields the candidates
  // 1, 2, 3; a closed one tests 3-0 first and yields 0, 1, 2, 3. A single vertex has no segment
  // when open, but when closed it forms one of zero length and gives index 0.
  JIX_MEMINT best = -1;
  double best_d = 0.0;
  if (n <= 0) {
    if (distance) *distance = 0.0;
    return -1;
  }
  // The projection runs in the precision of the vertices; the distance arithmetic after it is in
  // double for both kernels.
  auto at = [&](JIX_MEMINT i, double p[3]) {
    T w[3];
    grroi_window_position(v + 3 * i, m, vp, w);
    p[0] = double(w[0]);
    p[1] = double(w[1]);
    p[2] = double(w[2]);
  };
  const double q[3] = {point[0], point[1], 0.0};
  double p0[3], p1[3];
  // The start of the first segment: the last vertex when closed, so that the closing segment is
  // the one ending at vertex 0.
  at(closed ? n - 1 : 0, p0);
  for (JIX_MEMINT i = closed ? 0 : 1; i < n; ++i) {
    at(i, p1);
    const double e[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double f[3] = {q[0] - p0[0], q[1] - p0[1], q[2] - p0[2]};
    const double r = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // The length of f along the segment, in window units from p0. With all depths 0, p0 = (0,0),
    // p1 = (10,0) and the point (4,3), r is 10 and t is 40 / 10 = 4. Coincident vertices give r =
    // 0, and the test avoids the division.
    const double t = r > 0.0 ? (f[0] * e[0] + f[1] * e[1] + f[2] * e[2]) / r : 0.0;
    double dist;
    // The foot of the perpendicular falls before the start, or the segment has no length: the
    // distance to p0 counts. In the example above, the point (-3,4) has t = -3 and distance 5.
    if (r == 0.0 || t <= 0.0) {
      dist = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    } else if (t >= r) {
      // Past the end, the distance to p1 counts: the point (13,4) has t = 13, g = (3,4) and
      // distance 5.
      const double g[3] = {q[0] - p1[0], q[1] - p1[1], q[2] - p1[2]};
      dist = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    } else {
      // Between the ends, the length of the cross product divided by the segment length is the
      // perpendicular distance: for (4,3) it is 30 / 10 = 3.
      const double c[3] = {f[1] * e[2] - f[2] * e[1], f[2] * e[0] - f[0] * e[2], f[0] * e[1] - f[1] * e[0]};
      dist = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / r;
    }
    // The strict comparison keeps the earlier segment on a tie, and best < 0 lets the first
    // segment in whatever its distance.
    if (best < 0 || dist < best_d) {
      best = i;
      best_d = dist;
    }
    std::memcpy(p0, p1, sizeof p0);
  }
  // Without a segment this is 0.0, the same as a direct hit, so callers have to test the index
  // before they use the distance.
  if (distance) *distance = best_d;
  return best;
}

}  // namespace

bool gr_is_roigroup(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRROIGROUP); }

GrRoiGroupView *gr_roigroup_part(JIX_HEAPVAR *obj) { return atom_part<GrRoiGroupView>(obj, "JIXGRROIGROUP_TOP"); }

JIX_VPTR grroigroup_init(int argc, JIX_VPTR argv[], char *argk) {
  // The result is 1 without a test of the body's return value: under MSG_LONGJMP a failure is
  // raised and leaves through the catch, which frees this temporary.
  JIX_VPTR result = JIX_GettmpLong(1);
  try {
    auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
    JIX_igROIGroupInit(self_of(plain[0]), n, plain.data(), &kw, MSG_LONGJMP, nullptr);
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

void grroigroup_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_igROIGroupCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr);
}

void grroigroup_add(int argc, JIX_VPTR argv[], char *argk) {
  // 1.
  const GrAddItems items = gr_add_items(argc, argv, argk, false);
  // A copy of its own, because the identifiers are needed again after anroigroup_add has worked on
  // the same arguments.
  const std::vector<JIX_HVID> ids(items.ids, items.ids + items.n);
  // The whole list is checked before anything is added, so one object of the wrong class leaves
  // the group unchanged.
  for (JIX_HVID id : ids) {
    JIX_HEAPVAR *hv = JIX_ObjValidate(id, MSG_LONGJMP);
    if (!gr_is_roi(hv)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrROI");
  }
  const JIX_HVID self_id = self_of(argv[0])->hvid;
  // 2.
  anroigroup_add(argc, argv, argk);
  // 3.
  JIX_HEAPVAR *self = live(self_id);
  if (!self) return;
  for (JIX_HVID id : ids) {
    // PARENT is set only for regions that are in the list now, not for all that were passed in.
    if (!container_index_of(container_part(self), id, nullptr)) continue;
    if (GrComponentView *m = gr_component_of(id)) JIX_igComponentSetParent(m, self_id);
    if (!(self = live(self_id))) return;
  }
}

void grroigroup_remove(int argc, JIX_VPTR argv[], char *argk) {
  // The parents are handled first, while the list still holds the members that the arguments
  // select; JIX_ContainerRemove then takes the same arguments. An empty group returns before its
  // arguments are looked at.
  JIX_HEAPVAR *self = self_of(argv[0]);
  // 1.
  if (!has_members(self)) return;
  // 2, 3.
  gr_remove_parents(argc, argv, argk, container_part(self), self->hvid);
  // 4.
  JIX_ContainerRemove(argc, argv, argk);
}

void grroigroup_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  // Cleared whatever the parse left in them, so that no request to register properties reaches the
  // graphic code from SETPROPERTY; INIT is where the group acts on it.
  kw.gr.it.register_properties = 0;
  kw.gr.it.register_given = 0;
  JIX_HEAPVAR *self = self_restored(argv[0], MSG_LONGJMP);
  if (!self) return;
  int error = 0;
  JIX_igROIGroupSetProps(self, &kw, 0, &error, MSG_LONGJMP, nullptr);
}

void grroigroup_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  // 1.
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_restored(argv[0], MSG_LONGJMP);
  if (!self) return;
  const JIX_HVID id = self->hvid;
  // 2.
  JIX_VPTR all = nullptr;
  // The structure is built only when ALL was asked for. The dimensions come first because make()
  // needs the shape of each tag.
  if (kw.g.gr.it.all) {
    AtomAllList tags(kTags, kAllCount);
    JIX_MEMINT dims[3][2];
    GrGraphicTagDims gdims{};
    JIX_anROIGroupSetTagDims(self, dims[0], dims[1], dims[2]);
    for (int k = 0; k < 3; ++k) tags.shape(kGroupTags[k], dims[k]);
    JIX_igGraphicSetTagDims(self, &gdims, &kGraphicTags, tags.data());
    all = tags.make();
  }
  atom_get_all(all, kw.g.gr.it.all, [&, &kw = kw] {
    // 3.
    JIX_anROIGroupGetRanges(self, &kw.group, all, all ? kGroupTags : nullptr, MSG_LONGJMP, nullptr);
    // Validated again by identifier after the range step; a group that is gone by now raises an
    // error.
    JIX_HEAPVAR *obj = JIX_ObjValidate(id, MSG_LONGJMP);
    // 4.
    if (all || kw.g.range[0] || kw.g.range[1] || kw.g.range[2]) {
      JIX_ANROIGROUP_INSTANCE *g = JIX_anROIGroupInstance(obj);
      // Stale ranges are recomputed before the copy, and the copy is made before
      // JIX_igGraphicGetProperty runs. XRANGE, YRANGE and ZRANGE thus agree with the ROIGROUP
      // ranges. The length copied is that of the group's arrays, which the graphic's have to
      // match.
      if (g->flags & JIX_ANROIGROUP_F_RANGES_STALE) JIX_anROIGroupComputeRanges(obj);
      GrGraphicView *gr = gr_graphic_part(obj);
      std::memcpy(gr->xrange, g->xrange, sizeof g->xrange);
      std::memcpy(gr->yrange, g->yrange, sizeof g->yrange);
      std::memcpy(gr->zrange, g->zrange, sizeof g->zrange);
    }
    // 5.
    JIX_igGraphicGetProperty(obj, &kw.g, all, all ? &kGraphicTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

void grroigroup_drawself(int, JIX_VPTR argv[], char *) {
  // 1.
  JIX_HEAPVAR *self = self_restored(argv[0], MSG_RET);
  // 2.
  if (!self || !has_members(self)) return;
  const JIX_HVID id = self->hvid;
  // 3.
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) return;
  const JIX_HVID dest_id = dest->hvid;
  DestinationHold hold(dest_id);
  // 4.
  auto device = [dest_id](JIX_DS_TABLE *&table) -> JIX_DS_CONTEXT * {
    // Looked up afresh before the push and before each pop, since drawing a member can alter or
    // destroy the destination. The table falls back to the context's own, and null is returned
    // unless both a context and a table are there.
    JIX_HEAPVAR *d = live(dest_id);
    if (!d) return nullptr;
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(d);
    JIX_DS_CONTEXT *ctx = srcdest_context(d, sd);
    table = srcdest_table(d, sd);
    if (!table && ctx) table = ctx->table;
    return table ? ctx : nullptr;
  };
  JIX_DS_TABLE *table = nullptr;
  JIX_DS_CONTEXT *ctx = device(table);
  if (!ctx) return;
  // From here on both ways out, the normal one and the catch, have to pop this name again.
  table->PushName(ctx, static_cast<JIX_LONG>(id));
  // 5.
  JIX_VPTR args[3] = {JIX_GettmpObjRef(0), argv[1], argv[2]};
  try {
    // 6.
    walk_visible(id, [&](JIX_HEAPVAR *member) {
      // One temporary serves all members. The identifier is written in directly, without counting
      // a reference, and is set back to 0 before the temporary is freed.
      args[0]->value.hvid = member->hvid;
      JIX_GrGraphicDraw(3, args, nullptr);
    });
  } catch (...) {
    args[0]->value.hvid = 0;
    JIX_Deltmp(args[0]);
    if ((ctx = device(table))) table->PopName(ctx);
    throw;
  }
  // 7.
  args[0]->value.hvid = 0;
  JIX_Deltmp(args[0]);
  if ((ctx = device(table))) table->PopName(ctx);
}

JIX_VPTR grroigroup_pickregion(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<GrRoiPickKw>(argc, argv, argk, kGrRoiPickKeywords, 1, 4);
  // 1.
  JIX_HVID chosen = 0;
  double chosen_distance = -1.0;
  // Every normal exit goes through here, so DISTANCE is filled even when nothing was picked: a
  // null object and -1.0. The capture names kw because a structured binding cannot be captured
  // implicitly in C++17.
  auto finish = [&, &kw = kw]() {
    if (kw.distance) JIX_StoreScalar(kw.distance, JIX_TYP_DOUBLE, &chosen_distance);
    return JIX_GettmpObjRef(chosen);
  };
  const JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[0]);
  // A null, dead or foreign object gives the empty result instead of an error. An empty group also
  // returns before the destination and view are checked, so wrong ones raise nothing in that case.
  JIX_HEAPVAR *self = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!self || !(self->flags & JIX_HV_OBJ) || !gr_is_roigroup(self)) return finish();
  // 2.
  if (!has_members(self)) return finish();
  // 3, 4.
  JIX_HEAPVAR *dest = grroi_pick_object(plain[1], "1", kPredef_JIXGRSRCDEST, "JIXgrSrcDest");
  JIX_HEAPVAR *view = grroi_pick_object(plain[2], "2", kPredef_JIXGRVIEW, "JIXgrView");
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  // 5.
  float vp[4];
  double proj[16];
  JIX_igViewGetViewport(gr_view_part(view), gr_srcdest_data(dest), vp, 0);
  JIX_igViewGetProjMat(gr_view_part(view), gr_srcdest_data(dest), proj, 1);
  // 6.
  float point[2];
  grroi_pick_point(plain[3], point);
  // 7.
  if (point[0] < vp[0] || point[0] >= vp[0] + vp[2] || point[1] < vp[1] || point[1] >= vp[1] + vp[3])
    return finish();
  // 8.
  const std::vector<JIX_HVID> path = grroi_pick_path(kw.path);
  // 9.
  walk_visible(id, [&](JIX_HEAPVAR *member) {
    JIX_HEAPVAR *group = live(id);
    JIX_HEAPVAR *v = live(view_id);
    if (!group || !v || !live(dest_id)) return;
    double m[16];
    JIX_igGraphicGetCTM(group, v, 0, m, path.data(), static_cast<JIX_MEMINT>(path.size()));
    // The projection is applied after the group's transform to the view, giving the single matrix
    // that the kernels expect.
    JIX_MMMatMult_d(m, proj, m);
    const JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(member);
    if (!roi) return;
    const void *data = anroigroup_member_vertices(roi);
    if (!data) return;
    double d = 0.0;
    JIX_MEMINT index;
    const int closed = roi->type == JIX_ANROI_TYPE_POLYGON ? 1 : 0;
    if (roi->precision) {
      const auto *verts = static_cast<const double *>(data);
      index = roi->type == JIX_ANROI_TYPE_POINTS
                  ? JIX_igROINearestVertexDouble(verts, roi->nusedverts, point, m, vp, &d)
                  : JIX_igROIPickPathDouble(verts, roi->nusedverts, point, closed, m, vp, &d);
    } else {
      // FLOAT vertices need a FLOAT matrix, as the kernels take both in one precision; the product
      // itself was formed in double.
      float mf[16];
      for (int k = 0; k < 16; ++k) mf[k] = static_cast<float>(m[k]);
      const auto *verts = static_cast<const float *>(data);
      index = roi->type == JIX_ANROI_TYPE_POINTS
                  ? JIX_igROINearestVertexFloat(verts, roi->nusedverts, point, mf, vp, &d)
                  : JIX_igROIPickPathFloat(verts, roi->nusedverts, point, closed, mf, vp, &d);
    }
    // Tested before the distance: a member without vertices or an open path of one vertex reports
    // 0.0 and would otherwise win.
    if (index < 0) return;
    // On a tie the member earlier in the list stays: distances 5, 3, 3 choose the second.
    if (!chosen || d < chosen_distance) {
      chosen = member->hvid;
      chosen_distance = d;
    }
  });
  // 10, 11.
  return finish();
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igROIGroupInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrGraphicSetKw *kw, int action,
                       JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // 2.
  bool ok = JIX_anROIGroupInit(obj, MSG_SUPPRESS, es) != 0;
  if (ok && (obj = live(id)))
    ok = JIX_igGraphicInit(obj, argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : nullptr, kw, MSG_SUPPRESS, es) != 0;
  if (!ok || !(obj = live(id))) {
    // The cleanup gets no error state, which keeps the original error in es for the throw that
    // follows.
    if (JIX_HEAPVAR *self = live(id)) JIX_anROIGroupCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  // 3.
  gr_roigroup_part(obj)->version = kGrRoiGroupVersion;
  // 4.
  if (kw->gr.it.register_given && kw->gr.it.register_properties) {
    JIX_VPTR args[3] = {JIX_GettmpObjRef(id), JIX_StrToSTRING("COLOR"), JIX_GettmpByte(1)};
    // Two empty names stand for the positional arguments, the group and "COLOR"; HIDE belongs to
    // the third, the byte 1.
    char argk[] = "\0\0HIDE\0";
    try {
      JIX_itComponentSetPropAttribute(3, args, argk);
    } catch (...) {
      for (JIX_VPTR a : args) JIX_Deltmp(a);
      throw;
    }
    for (JIX_VPTR a : args) JIX_Deltmp(a);
  }
  return 1;
}

int JIX_igROIGroupRestore(JIX_HEAPVAR *obj, int flag, int, JIX_ERRSTATE *errstate) {
  // Without the mark this is a successful no-op, so CLEANUP can call it unconditionally. The mark
  // goes only after the graphic part succeeded; a failed upgrade leaves it set.
  if (!atom_restored(obj)) return 1;
  const JIX_HVID id = obj->hvid;
  if (!JIX_igGraphicRestore(obj, flag, nullptr, errstate)) return 0;
  if (JIX_HEAPVAR *self = live(id)) atom_clear_restored(self);
  return 1;
}

void JIX_igROIGroupSetProps(JIX_HEAPVAR *obj, GrGraphicSetKw *kw, int skip, int *error_word, int action,
                            JIX_ERRSTATE *errstate) {
  if (skip) return;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  int failed = 0;
  JIX_igGraphicSetProperty(obj, kw, 0, &failed, MSG_SUPPRESS, es);
  if (!failed) return;
  if (error_word) *error_word = 1;
  // The word stays 1 only under MSG_SUPPRESS, where the caller has to look at it. If that caller
  // passed no errstate either, the word is all it learns, as the details end with the local state.
  if (action != MSG_SUPPRESS) {
    if (error_word) *error_word = 0;
    JIX_MessageThrowErrstate(action, es);
  }
}

int JIX_igROIGroupCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // A restored group is upgraded first, then the graphic part is released, then the member list.
  // The first failure ends the sequence with 0, and the group is looked up again between the
  // steps.
  if (!JIX_igROIGroupRestore(obj, 1, action, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  if (!JIX_igGraphicCleanup(obj, action, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  return JIX_anROIGroupCleanup(obj, action, errstate);
}

JIX_MEMINT JIX_igROIPickPathFloat(const float *v, JIX_MEMINT n, const float point[2], int closed, const float m[16],
                                  const float viewport[4], double *distance) {
  // Vertices and matrix are both FLOAT here and both DOUBLE in the twin below; that fixes the type
  // the template is compiled for.
  return pick_path(v, n, point, closed, m, viewport, distance);
}

JIX_MEMINT JIX_igROIPickPathDouble(const double *v, JIX_MEMINT n, const float point[2], int closed,
                                   const double m[16], const float viewport[4], double *distance) {
  return pick_path(v, n, point, closed, m, viewport, distance);
}

}  // extern "C"
