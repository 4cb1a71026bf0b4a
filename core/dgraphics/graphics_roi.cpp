// Regions of interest and labelled paths.
//
// DRAW_ROI draws a region (JIXanROI) or the regions of a group
// (JIXanROIGroup) on the current device: points as symbols, polylines as
// vectors, and closed polygons collected as edge lists and filled together
// at the end in one pass of scan lines, so that a region marked interior
// cuts a hole into the regions around it. LABEL_PLOTS walks along a path
// and draws a plotting symbol at regular distances, each turned to follow
// the path.
#include "dgraphics/graphics_roi.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/raster/edge.hpp"
#include "dgraphics/raster/fill_span.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_draw.hpp"
#include "math/nr_driv.hpp"
#include "ograph/atoms/text/text_orient.hpp"
#include "runtime/containers/container.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

constexpr const char *kStatePurpose = "ROI Group state";
constexpr const char *kEdgesPurpose = "ROI Group edges";
constexpr const char *kMaskPurpose = "Edge boundary mask";
constexpr int kFirstLists = 10;

// Region types and the interior bit of JIXANROIFLAGS.
constexpr JIX_LONG64 kPoints = 0;
constexpr JIX_LONG64 kPolyline = 1;
constexpr JIX_LONG64 kPolygon = 2;
constexpr JIX_LONG64 kInterior = 0x10;

// ---- DRAW_ROI ---------------------------------------------------------------------------

// The group state of one call, freed with every edge it still holds however
// the call ends.
class RoiState {
 public:
  RoiState() {
    state_ = static_cast<JIX_GR_ROI_STATE *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_GR_ROI_STATE), kStatePurpose));
    *state_ = JIX_GR_ROI_STATE{};
  }
  RoiState(const RoiState &) = delete;
  RoiState &operator=(const RoiState &) = delete;
  ~RoiState() {
    for (int i = 0; i < state_->count; ++i) edge::free_list(&state_->lists[i]);
    if (state_->lists) JIX_MemFree(state_->lists, kEdgesPurpose, MSG_RET);
    JIX_MemFree(state_, kStatePurpose, MSG_RET);
  }
  JIX_GR_ROI_STATE *get() const { return state_; }

 private:
  JIX_GR_ROI_STATE *state_;
};

// Appends a list to the state, growing the array of lists (10, then
// doubling).
void append_list(JIX_GR_ROI_STATE *st, JIX_AN_EDGE *list) {
  if (st->count == st->capacity) {
    const int capacity = st->capacity ? 2 * st->capacity : kFirstLists;
    auto *lists = static_cast<JIX_AN_EDGE **>(
        JIX_MemAllocMSG_LONGJMP(sizeof(JIX_AN_EDGE *) * static_cast<size_t>(capacity), kEdgesPurpose));
    if (st->count) std::memcpy(lists, st->lists, sizeof(JIX_AN_EDGE *) * static_cast<size_t>(st->count));
    if (st->lists) JIX_MemFree(st->lists, kEdgesPurpose, MSG_RET);
    st->lists = lists;
    st->capacity = capacity;
  }
  st->lists[st->count++] = list;
}

// The raster of the group fill: spans drawn through the fill record, the
// interior only (the boundary is drawn edge by edge), no origin.
JIX_AN_RASTER span_raster(JIX_GR_POLY_ATTR *poly, int64_t width, unsigned char *boundary) {
  JIX_AN_RASTER r{};
  r.width = r.height = width;
  r.target = poly;
  r.boundary = boundary;
  r.rule = JIX_AN_RULE_INTERIOR;
  r.mode = JIX_AN_MODE_SPANS;
  return r;
}

// Frees a list on leaving.
struct ListOwner {
  JIX_AN_EDGE *head = nullptr;
  ListOwner() = default;
  ListOwner(const ListOwner &) = delete;
  ListOwner &operator=(const ListOwner &) = delete;
  ~ListOwner() { edge::free_list(&head); }
};

// An integer field of a region's instance data (its first element when an
// array); a pointer field gives its heap identifier, other kinds 0.
JIX_LONG64 int_field(JIX_VPTR inst, const char *tag) {
  JIX_VPTR t = nullptr;
  const JIX_MEMINT offset = JIX_StructTagInfoByName(inst->value.s.sdef, tag, MSG_LONGJMP, &t);
  const UCHAR *p = inst->value.s.arr->data + offset;
  const auto read = [p](auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  switch (t->type) {
    case JIX_TYP_BYTE: return read(UCHAR{});
    case JIX_TYP_INT: return read(int16_t{});
    case JIX_TYP_UINT: return read(uint16_t{});
    case JIX_TYP_LONG: return read(int32_t{});
    case JIX_TYP_ULONG: return read(uint32_t{});
    case JIX_TYP_LONG64: return read(int64_t{});
    case JIX_TYP_ULONG64: return static_cast<JIX_LONG64>(read(uint64_t{}));
    case JIX_TYP_FLOAT: {
      const float f = read(float{});
      return std::isfinite(f) ? static_cast<JIX_LONG64>(f) : 0;
    }
    case JIX_TYP_DOUBLE: {
      const double d = read(double{});
      return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<JIX_LONG64>(d) : 0;
    }
    case JIX_TYP_PTR: return read(JIX_HVID{});
    default: return 0;
  }
}

// The instance data of a live object, or null.
JIX_HEAPVAR *live_object(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT ? hv : nullptr;
}

bool is_a(JIX_HEAPVAR *hv, const char *cls) {
  JIX_OBJ_DEF *def = hv->var.value.s.sdef->object;
  return def && JIX_ObjContainsClassByStr(def, cls, 0, 0, MSG_RET);
}

// The regions of a group in list order; members that are not live regions
// are passed over.
std::vector<JIX_HEAPVAR *> group_members(JIX_HEAPVAR *group) {
  std::vector<JIX_HEAPVAR *> out;
  const ContainerPart *c = container_part(group);
  JIX_HVID id = c->head;
  for (JIX_LONG i = 0; i < c->count && id; ++i) {
    JIX_HEAPVAR *node = JIX_HeapVarHashFind(id);
    if (!node || node->var.type != JIX_TYP_STRUCT) break;
    const auto *data = reinterpret_cast<const ContainerNode *>(node->var.value.s.arr->data);
    if (JIX_HEAPVAR *member = live_object(data->item))
      if (is_a(member, "JIXANROI")) out.push_back(member);
    id = data->next;
  }
  return out;
}

// The regions DRAW_ROI's argument names.
std::vector<JIX_HEAPVAR *> regions_of(JIX_VPTR arg) {
  if (arg->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(arg, MSG_LONGJMP);
  JIX_HEAPVAR *obj = live_object(JIX_HeapVarScalar(JIX_TYP_OBJREF, arg));
  if (!obj) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_VarName(arg));
  if (is_a(obj, "JIXANROI")) return {obj};
  if (is_a(obj, "JIXANROIGROUP") && is_a(obj, "JIX_CONTAINER")) return group_members(obj);
  JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXanROI or JIXanROIGroup");
  return {};
}

// Draws one region; polygons go to the state's lists.
void draw_region(JIX_HEAPVAR *region, GrPathCall &call, JIX_GR_ROI_STATE *st, Temps &temps) {
  JIX_VPTR inst = &region->var;
  const int precision = int_field(inst, "PRECISION") == 1 ? 1 : 0;
  st->interior = (int_field(inst, "JIXANROIFLAGS") & kInterior) != 0;
  const JIX_LONG64 n = int_field(inst, "NUSEDVERTS");
  const JIX_LONG64 type = int_field(inst, "TYPE");
  if (n <= 0) return;
  // The vertex buffer: a pointer heap variable holding at least 3 n values.
  const auto id = static_cast<JIX_HVID>(int_field(inst, "DATA"));
  JIX_VPTR t = nullptr;
  JIX_StructTagInfoByName(inst->value.s.sdef, "DATA", MSG_LONGJMP, &t);
  JIX_HEAPVAR *hv = t->type == JIX_TYP_PTR && id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_PTR))
    JIX_Message(JIX_M_PTR_BAD, MSG_LONGJMP, JIX_HeapVarName(t->type == JIX_TYP_PTR ? id : 0, 1, 0));
  JIX_VPTR buffer = &hv->var;
  if (n > 0x7fffffff) JIX_MessageVE_NOMEMINT64(buffer, MSG_LONGJMP);
  if (!(buffer->flags & JIX_VAR_ARRAY) || buffer->value.arr->n_elts < 3 * n)
    JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_HeapVarName(id, 1, 0));
  JIX_VPTR values = nrdrv::converted(buffer, precision == 1 ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, temps);
  const GrVertexRun run{values->value.arr->data, static_cast<int>(n), 3, precision};

  JIX_LONG psym = call.psym;
  const JIX_LONG plain = type == kPoints ? 3 : 0;
  if (psym > 8) {
    JIX_Message(JIX_M_PLOT_PSYMBAD, MSG_RET);
    psym = plain;
  } else if (psym < 1) {
    psym = plain;
  }
  if (type == kPolygon) {
    call.polygon(
        run, [](int *x, int *y, int count, JIX_GR_POLY_ATTR *poly) { JIX_GrRoiGroupCollect(x, y, count, poly); });
  } else if (type == kPoints || type == kPolyline) {
    call.vectors(run, psym, type == kPolyline);
  }
}

// ---- LABEL_PLOTS ------------------------------------------------------------------------

// Vertex i of a walk's path in device coordinates (double).
JIX_GR_POINT path_vertex(const double *const xyz[3], const JIX_LONG *vertices, const int strides[3], int code,
                         int no_convert, JIX_GR_ATTR *attr, JIX_MEMINT i) {
  const JIX_MEMINT k = vertices ? vertices[i] : i;
  JIX_GR_POINT p{};
  p.d.x = xyz[0][k * strides[0]];
  p.d.y = xyz[1][k * strides[1]];
  p.d.z = xyz[2] ? xyz[2][k * strides[2]] : 0.0;
  p.d.w = 1.0;
  if (!no_convert) {
    const JIX_GR_POINT in = p;
    if (!JIX_GrConvertCoord(&in, code, &p, JIX_COORD_DEVICE, 1, attr)) p.d.x = p.d.y = std::nan("");
  }
  return p;
}

// Draws the labels along one path.
struct LabelPath {
  const double *const *xyz;
  const JIX_LONG *vertices;
  const int *strides;
  int code;
  int no_convert;
  JIX_MEMINT first, count;
};

JIX_GR_PATH_WALK make_walk(const LabelPath &path, double first, double repeat) {
  JIX_GR_PATH_WALK w{};
  w.first = path.first;
  w.count = path.count;
  w.first_distance = first;
  w.repeat = repeat;
  return w;
}

// The box {x0, y0, x1, y1} of device points whose label can show: the
// device with two device sizes around it (what a page device draws off its
// drawing area stays as it was) and the reach of the symbol (held to two
// device sizes more).
struct LabelBox {
  double b[4];
  LabelBox(JIX_LONG psym, double symbol_size) {
    const JIX_DEVICE &d = gr_device_view();
    const double page = std::max<double>(d.x_size, d.y_size);
    const double symbol = std::fabs(symbol_size) * gr_symbol_reach(psym) *
                          std::max<double>(d.x_vsize, std::fabs(d.aspect) * d.y_vsize);
    const double margin = 2 * page + (std::isless(symbol, 2 * page) ? symbol : 2 * page);
    b[0] = b[1] = -margin;
    b[2] = d.x_size + margin;
    b[3] = d.y_size + margin;
  }
  // How far from p toward q the segment stays outside the box: 0 when p
  // is inside, all of it when it misses the box.
  double outside_run(const JIX_GR_POINT &p, const JIX_GR_POINT &q) const {
    const double dx = q.d.x - p.d.x, dy = q.d.y - p.d.y;
    const double length = std::hypot(dx, dy);
    double enter = 0, leave = 1;
    const double ds[4] = {-dx, -dy, dx, dy};
    const double gaps[4] = {p.d.x - b[0], p.d.y - b[1], b[2] - p.d.x, b[3] - p.d.y};
    for (int k = 0; k < 4; ++k) {
      if (ds[k] == 0) {
        if (gaps[k] < 0) return length;
        continue;
      }
      const double t = gaps[k] / ds[k];
      if (ds[k] < 0)
        enter = std::max(enter, t);
      else
        leave = std::min(leave, t);
    }
    return enter <= leave ? enter * length : length;
  }
};

// Walks one path: the label walk gives the symbols' places, the chord walk,
// half a repeat behind and ahead of each, the direction each is turned to.
// Returns the length left after the last label, in device units. Where the
// path runs far off the device its labels cannot show: the walks pass over
// such a stretch at once, so that a path reaching much further than its
// labels are apart ends.
double label_path(const LabelPath &path, double first, double repeat, JIX_LONG psym, GrPathCall &call) {
  JIX_GR_ATTR *attr = call.attr;
  JIX_GR_PATH_WALK labels = make_walk(path, first, repeat);
  JIX_GR_PATH_WALK chords = make_walk(path, std::max(first - repeat / 2, 0.0), repeat);
  const auto step = [&](JIX_GR_PATH_WALK &w, JIX_GR_POINT &out) {
    return JIX_GrPathStep(path.xyz, path.vertices, path.strides, path.code, path.no_convert, attr, &w, &out) != 0;
  };
  const auto vertex = [&](JIX_MEMINT i) {
    return path_vertex(path.xyz, path.vertices, path.strides, path.code, path.no_convert, attr, path.first + i);
  };
  const LabelBox box(psym, call.symbol_size);
  JIX_GR_POINT behind{}, at{}, ahead{};
  if (!step(chords, behind)) behind = vertex(0);
  while (step(labels, at)) {
    if (!step(chords, ahead)) ahead = vertex(path.count - 1);
    const double dx = ahead.d.x - behind.d.x, dy = ahead.d.y - behind.d.y;
    const double length = std::hypot(dx, dy);
    float dir[3] = {0, 0, 0};
    if (length > 0) {
      dir[0] = static_cast<float>(dx / length);
      dir[1] = static_cast<float>(dy / length);
    }
    float up[3];
    JIX_igPerpendicularDir(dir, up);
    double m[16];
    JIX_igTextOrientMatrix(dir, up, 0, 0, m);
    // The point is already on the device: drawn without the 3-D transform.
    double *transform = attr->transform;
    attr->transform = nullptr;
    struct Restore {
      JIX_GR_ATTR *attr;
      double *transform;
      ~Restore() { attr->transform = transform; }
    } restore{attr, transform};
    JIX_PlotSymbol(&at, psym, call.symbol_size, JIX_COORD_DEVICE, 1, attr, m);
    behind = ahead;
    // The labels still off the device on this segment, the next excepted.
    const double pass = std::floor(box.outside_run(at, labels.end) / repeat) - 1;
    if (pass >= 1) {
      labels.position += pass * repeat;
      labels.available -= pass * repeat;
      behind = gr_path_walk_on(path.xyz, path.vertices, path.strides, path.code, path.no_convert, attr, &chords,
                               pass * repeat)
                   ? gr_path_walk_point(chords)
                   : vertex(path.count - 1);
    }
  }
  return labels.available;
}

}  // namespace

JIX_GR_POINT gr_path_walk_point(const JIX_GR_PATH_WALK &walk) {
  const double t = walk.length > 0 ? walk.position / walk.length : 0;
  JIX_GR_POINT p{};
  p.d.x = walk.start.d.x + t * (walk.end.d.x - walk.start.d.x);
  p.d.y = walk.start.d.y + t * (walk.end.d.y - walk.start.d.y);
  p.d.z = walk.start.d.z + t * (walk.end.d.z - walk.start.d.z);
  p.d.w = 1;
  return p;
}

bool gr_path_walk_on(const double *const xyz[3], const JIX_LONG *vertices, const int strides[3], int code,
                     int no_convert, JIX_GR_ATTR *attr, JIX_GR_PATH_WALK *walk, double distance) {
  const double moved = walk->position + distance;
  if (distance != 0 && walk->loaded && moved <= walk->length && moved != walk->position) {
    walk->position = moved;
  } else {
    // What is left of the current segment, then whole segments, until the
    // distance is reached. (A step that does not move the position, far
    // along a segment longer than its precision, goes on to the next.)
    double before = walk->loaded ? std::max(walk->length - walk->position, 0.0) : 0;
    for (;;) {
      if (!walk->loaded) {
        if (walk->count < 1) return false;
        walk->end = path_vertex(xyz, vertices, strides, code, no_convert, attr, walk->first);
        walk->next = 1;
        walk->loaded = 1;
      }
      if (walk->next >= walk->count) return false;
      walk->start = walk->end;
      walk->end = path_vertex(xyz, vertices, strides, code, no_convert, attr, walk->first + walk->next);
      walk->next++;
      walk->length = std::hypot(walk->end.d.x - walk->start.d.x, walk->end.d.y - walk->start.d.y);
      // A segment to or from a point without a position counts for nothing.
      if (!std::isfinite(walk->length)) walk->length = 0;
      walk->available += walk->length;
      if (distance == 0 || before + walk->length >= distance) {
        walk->position = distance == 0 ? 0 : distance - before;
        break;
      }
      before += walk->length;
    }
  }
  walk->available -= distance;
  return true;
}

void gr_draw_roi(GrPathCall &call) {
  const std::vector<JIX_HEAPVAR *> regions = regions_of(call.args.at(0));
  RoiState state;
  Temps temps;
  // The fill works on its own copy of the attributes, which a solid fill
  // gives zero thickness and line style, so that later regions draw with
  // the call's.
  JIX_GR_ATTR fill_attr = *call.attr;
  call.poly->attr = &fill_attr;
  call.poly->roi = state.get();
  for (JIX_HEAPVAR *region : regions) draw_region(region, call, state.get(), temps);
  if (state.get()->count > 0) JIX_GrRoiGroupFill(call.poly);
  call.poly->roi = nullptr;
  call.poly->attr = call.attr;
}

void gr_label_plots(GrPathCall &call) {
  JIX_DEVICE &dev = gr_device_view();
  JIX_LONG psym = call.psym;
  if (call.psym_is_default && !gr_psym_known(psym)) {
    JIX_Message(JIX_M_PLOT_PSYMBAD, MSG_RET);
    psym = 0;
  }
  // LABEL_DELTA in points: none, 4 then every 8; v, v / 2 then every v;
  // {a, b}, a then every b.
  double first = 4, repeat = 8;
  if (call.n_label_delta == 1) {
    first = std::max(call.label_delta[0], 0.0) / 2;
    repeat = call.label_delta[0];
  } else if (call.n_label_delta >= 2) {
    first = std::max(call.label_delta[0], 0.0);
    repeat = call.label_delta[1];
  }
  if (!(repeat >= 0.5)) repeat = 0.5;
  const double points_to_device = 2.54 / 72 * dev.x_px_cm;
  first *= points_to_device;
  repeat *= points_to_device;

  double excess = 0;
  if (call.map) {
    // The visible pieces of the projected path, each of two or more
    // vertices a path of its own, in device units.
    Temps temps;
    JIX_VPTR args[2] = {call.args[0], call.args.size() > 1 ? call.args[1] : nullptr};
    const int argc = call.args.size() > 1 ? 2 : 1;
    const int rows = argc == 1 ? static_cast<int>(call.args[0]->value.arr->dim[0]) : 2;
    JIX_VPTR conn = temps.own(JIX_Gettmp());
    JIX_VPTR uv = temps.own(JIX_MapProjectPolys(argc, args, &map_sysv_record(), 0, conn, nullptr, 0, rows));
    if (uv->flags & JIX_VAR_ARRAY) {
      const JIX_MEMINT nv = uv->value.arr->n_elts / 2;
      const auto *u = reinterpret_cast<const double *>(uv->value.arr->data);
      std::vector<double> x(static_cast<size_t>(nv)), y(static_cast<size_t>(nv));
      const double *sx = call.attr->x_axis->s, *sy = call.attr->y_axis->s;
      for (JIX_MEMINT i = 0; i < nv; ++i) {
        x[static_cast<size_t>(i)] = (u[2 * i] * sx[1] + sx[0]) * dev.x_vsize;
        y[static_cast<size_t>(i)] = (u[2 * i + 1] * sy[1] + sy[0]) * dev.y_vsize;
      }
      const double z = call.z;
      const double *xyz[3] = {x.data(), y.data(), &z};
      const int strides[3] = {1, 1, 0};
      JIX_VPTR groups = JIX_VarTypeConvert(conn, JIX_TYP_LONG);
      if (groups != conn) temps.own(groups);
      JIX_MEMINT nc = 1;
      char *dc = nullptr;
      JIX_VarGetData(groups, &nc, &dc, 1);
      const auto *list = reinterpret_cast<const JIX_LONG *>(dc);
      for (JIX_MEMINT at = 0; at < nc && list[at] >= 0; at += list[at] + 1) {
        const JIX_LONG k = list[at];
        if (k < 2 || at + k >= nc) continue;
        const LabelPath path{xyz, list + at + 1, strides, JIX_COORD_DEVICE, 1, 0, k};
        excess = label_path(path, first, repeat, psym, call);
      }
    }
  } else if (call.n > 0) {
    const double z = call.z;
    const double *xyz[3] = {call.xyz[0], call.xyz[1], call.xyz[2] ? call.xyz[2] : &z};
    const int strides[3] = {call.strides[0], call.strides[1], call.xyz[2] ? call.strides[2] : 0};
    const LabelPath path{xyz, nullptr, strides, call.coord, 0, 0, call.n};
    excess = label_path(path, first, repeat, psym, call);
  }
  if (call.label_excess) {
    double points = excess / dev.x_px_cm * 72 / 2.54;
    JIX_StoreScalar(call.label_excess, JIX_TYP_DOUBLE, &points);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_GrRoiGroupCollect(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  auto *st = static_cast<JIX_GR_ROI_STATE *>(poly->roi);
  if (!st) return 0;
  // Styles the software fill does not know collect their edges all the same;
  // the spacing is read when the group is filled.
  int spacing = 1;
  gr_prepare_software_fill(x, y, n, poly, &spacing);
  const JIX_AN_RASTER r = span_raster(poly, 0, nullptr);
  ListOwner list;
  list.head = JIX_anPrepEdgeListInt(st->count, x, y, n, st->interior, &r);
  if (!list.head) return st->count;
  int64_t lo = list.head->y_top, hi = list.head->y_bot;
  for (const JIX_AN_EDGE *e = list.head; e; e = e->next) {
    lo = std::min(lo, e->y_top);
    hi = std::max(hi, e->y_bot);
  }
  if (st->count == 0) {
    st->lowest = lo;
    st->highest = hi;
  } else {
    st->lowest = std::min(st->lowest, lo);
    st->highest = std::max(st->highest, hi);
  }
  append_list(st, list.head);
  list.head = nullptr;
  return st->count;
}

void JIX_GrRoiGroupFill(JIX_GR_POLY_ATTR *poly) {
  auto *st = static_cast<JIX_GR_ROI_STATE *>(poly->roi);
  if (!st || st->count == 0) return;
  JIX_DEVICE &dev = gr_device_view();
  // Every device position, turned by any angle, lies within d of the origin.
  const double xs = dev.x_size, ys = dev.y_size;
  const int64_t d = static_cast<int64_t>(std::sqrt(xs * xs + ys * ys) + 1);
  struct Mask {
    unsigned char *bytes;
    ~Mask() { JIX_MemFree(bytes, kMaskPurpose, MSG_RET); }
  } mask{static_cast<unsigned char *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(2 * d), kMaskPurpose))};
  std::memset(mask.bytes, 0, static_cast<size_t>(2 * d));
  const JIX_AN_BOX box{-(d - 1), -(d - 1), d - 1, d - 1};
  int64_t spacing = 1;
  if (poly->style == JIX_GR_FILL_SOLID || poly->style == JIX_GR_FILL_LINES) spacing = poly->fill.lines.spacing;
  if (spacing < 1) spacing = 1;
  const JIX_AN_RASTER r = span_raster(poly, 2 * d - 1, mask.bytes);
  const auto drawn_line = [&](int64_t k) { return k >= box.y0 && k <= box.y1 && k % spacing == 0; };

  const int64_t first = std::max(st->lowest, box.y0);
  const int64_t last = std::min(st->highest, box.y1);
  ListOwner active, horizontal, ended;
  // Draws the ended edges on line k (when it is drawn) and frees them.
  const auto finish_ended = [&](int64_t k) {
    if (ended.head && drawn_line(k)) {
      JIX_anActiveEdgesSetX(&ended.head, k, &r);
      for (JIX_AN_EDGE *e = ended.head; e; e = e->next) JIX_anDrawEdge(e, 1, k, &box, nullptr, mask.bytes, &r);
    }
    edge::free_list(&ended.head);
  };
  gr_fill_span_begin();
  for (int64_t k = first; k <= last; ++k) {
    for (int i = 0; i < st->count; ++i)
      JIX_anUpdateActiveEdges(&st->lists[i], k, &active.head, &horizontal.head, &r);
    if (k == first) {
      // Edges that ended before the first line inside the box are dropped;
      // those that end on it are drawn there.
      JIX_anDropEndedEdges(&active.head, 0, k, &ended.head);
      JIX_anDropEndedEdges(&horizontal.head, 1, k, nullptr);
      finish_ended(k);
    }
    if (drawn_line(k)) {
      JIX_anActiveEdgesSetX(&active.head, k, &r);
      for (JIX_AN_EDGE *e = active.head; e; e = e->next) JIX_anDrawEdge(e, 1, k, &box, nullptr, mask.bytes, &r);
      for (JIX_AN_EDGE *e = horizontal.head; e; e = e->next) JIX_anDrawEdge(e, 1, k, &box, nullptr, mask.bytes, &r);
      JIX_anFillActiveEdges(k, &box, &active.head, &r);
      std::memset(mask.bytes, 0, static_cast<size_t>(2 * d));
    }
    JIX_anFreeInactiveEdges(&active.head, k, &ended.head);
    finish_ended(k + 1);
    edge::free_list(&horizontal.head);
  }
  for (int i = 0; i < st->count; ++i) edge::free_list(&st->lists[i]);
}

int JIX_GrPathStep(const double *const xyz[3], const JIX_LONG *vertices, const int strides[3], int code,
                   int no_convert, JIX_GR_ATTR *attr, JIX_GR_PATH_WALK *walk, JIX_GR_POINT *out) {
  const double distance = walk->steps == 0 ? walk->first_distance : walk->repeat;
  if (!jix::gr_path_walk_on(xyz, vertices, strides, code, no_convert, attr, walk, distance)) return 0;
  *out = jix::gr_path_walk_point(*walk);
  walk->steps++;
  return 1;
}

}  // extern "C"
