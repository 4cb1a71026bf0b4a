// JIXgrROI: INIT, SETPROPERTY, GETPROPERTY with its ALL structure,
// CLEANUP and the upgrade of restored regions; DRAWSELF with the device
// polyline cached per destination, PICKVERTEX and the nearest-vertex
// kernels.
#include "ograph/roi/grroi.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/attributes/symbol.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Rows with this mask are accepted by both INIT and SETPROPERTY. TYPE alone carries kItMaskInit,
// so a region's type can be given when it is created and not afterwards.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
using SetKw = GrRoiSetKw;
using GetKw = GrRoiGetKw;

const std::vector<JIX_KW_ITEM> &set_table() {
// E rows hand over a value already converted to the type t. V rows (JIX_KW_VIN) hand over the
// caller's variable itself, because DATA, LINESTYLE and SYMBOL need their shape or object
// reference examined later. DOUBLE is spelled out since its field is dbl while its given flag is
// double_given, which the macro's token pasting cannot express.
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {E("ANTIALIAS", JIX_TYP_LONG, antialias),
       E("BLOCK_SIZE", JIX_TYP_LONG, roi.block_size),
       V("DATA", roi.data),
       {"DOUBLE", JIX_TYP_LONG, kSetMask, 0, JIX_KW_OFFSET(SetKw, roi.double_given), JIX_KW_OFFSET(SetKw, roi.dbl)},
       E("INTERIOR", JIX_TYP_LONG, roi.interior),
       V("LINESTYLE", linestyle),
       E("STYLE", JIX_TYP_LONG, style),
       V("SYMBOL", symbol),
       E("THICK", JIX_TYP_FLOAT, thick),
       {"TYPE", JIX_TYP_LONG, kItMaskInit, 0, JIX_KW_OFFSET(SetKw, roi.type_given),
        JIX_KW_OFFSET(SetKw, roi.type)}});
#undef V
#undef E
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_get_entries(),
      {O("ANTIALIAS", antialias), O("BLOCK_SIZE", roi.block_size), O("DATA", roi.data), O("DOUBLE", roi.dbl),
       O("INTERIOR", roi.interior), O("LINESTYLE", linestyle), O("N_VERTS", roi.n_verts),
       O("ROI_XRANGE", roi.roi_xrange), O("ROI_YRANGE", roi.roi_yrange), O("ROI_ZRANGE", roi.roi_zrange),
       O("STYLE", style), O("SYMBOL", symbol), O("THICK", thick), O("TYPE", roi.type)});
#undef O
  return t;
}

// The 31 tags of the ALL structure, in their order.
enum AllTag {
  // These values are used both as indexes into kTags and as the tag numbers in kAllTags, so a tag
  // added or moved here has to be added or moved in kTags at the same position.
  kAlpha,
  kAntialias,
  kBlockSize,
  kClip,
  kColor,
  kCompVersion,
  kDtd,
  kDtf,
  kDwd,
  kDouble,
  kHide,
  kInterior,
  kLinestyle,
  kName,
  kNVerts,
  kPalette,
  kParent,
  kRoiX,
  kRoiY,
  kRoiZ,
  kShader,
  kStyle,
  kSymbol,
  kThick,
  kType,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Checks the number of tags, not their order: two swapped rows would still compile and put values
// under the wrong names.
static_assert(kAllCount == 31);

// clang-format off
const AtomAllTag kTags[kAllCount] = {
    {"ALPHA_CHANNEL", JIX_TYP_FLOAT},      {"ANTIALIAS", JIX_TYP_LONG},           {"BLOCK_SIZE", JIX_TYP_LONG},
    {"CLIP_PLANES", JIX_TYP_DOUBLE},       {"COLOR", JIX_TYP_BYTE},               {"COMPONENT_VERSION", JIX_TYP_INT},
    {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},  {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG}, {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
    {"DOUBLE", JIX_TYP_LONG},              {"HIDE", JIX_TYP_LONG},                {"INTERIOR", JIX_TYP_LONG},
    {"LINESTYLE", JIX_TYP_LONG},           {"NAME", JIX_TYP_STRING},              {"N_VERTS", JIX_TYP_LONG},
    {"PALETTE", JIX_TYP_OBJREF},           {"PARENT", JIX_TYP_OBJREF},            {"ROI_XRANGE", JIX_TYP_DOUBLE},
    {"ROI_YRANGE", JIX_TYP_DOUBLE},        {"ROI_ZRANGE", JIX_TYP_DOUBLE},        {"SHADER", JIX_TYP_OBJREF},
    {"STYLE", JIX_TYP_LONG},               {"SYMBOL", JIX_TYP_OBJREF},            {"THICK", JIX_TYP_FLOAT},
    {"TYPE", JIX_TYP_LONG},                {"XCOORD_CONV", JIX_TYP_DOUBLE},       {"XRANGE", JIX_TYP_DOUBLE},
    {"YCOORD_CONV", JIX_TYP_DOUBLE},       {"YRANGE", JIX_TYP_DOUBLE},            {"ZCOORD_CONV", JIX_TYP_DOUBLE},
    {"ZRANGE", JIX_TYP_DOUBLE},
};
// clang-format on

const GrRoiAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd, kPalette,
                              kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                            {kBlockSize, kDouble, kInterior, kNVerts, kRoiX, kRoiY, kRoiZ, kType},
                            kAntialias,
                            kLinestyle,
                            kStyle,
                            kSymbol,
                            kThick};

// Code in this file keeps an object's id across calls that may run other code, then comes back
// through this lookup. A pointer held over such a call could refer to an object that has been
// destroyed, whereas a dead id gives null.
JIX_HEAPVAR *live(JIX_HVID id) { return atom_live(id); }

// The region of a method's self argument, validated (MSG_LONGJMP), after
// the upgrade when it carries the restored mark (null when that failed).
JIX_HEAPVAR *self_restored(JIX_VPTR v) {
  // The id is saved before the upgrade, because the upgrade may end with the object gone. The
  // final validation looks the region up again by that id instead of reusing the old pointer.
  JIX_HEAPVAR *self = JIX_ObjValidate(self_of(v)->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  if (atom_restored(self) && !JIX_igROIRestore(self, 0, MSG_LONGJMP, nullptr)) return nullptr;
  return JIX_ObjValidate(id, MSG_LONGJMP);
}

// The LINESTYLE value of a setting call: a style index 0 .. 6, or a
// [repeat, pattern] pair packed as repeat x 65536 + pattern, the repeat
// clamped to 1 .. 255 and the pattern kept to its 16 bits (more would
// change the repeat). Refusals go into errors; false then.
bool linestyle_value(JIX_VPTR v, JIX_LONG &out, ItErrors &errors) {
  // Structures and file variables are refused before the conversion, so the code below deals with
  // plain numeric data, scalar or array.
  if (v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)) {
    errors.record(JIX_M_KEYWORD_BADVAL, "LINESTYLE");
    return false;
  }
  JIX_ERRSTATE ces{};
  JIX_VPTR l = JIX_VarTypeConvertErrstate(v, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
  if (!l) {
    atom_adopt_error(errors, ces);
    return false;
  }
  // Frees the converted temporary on each way out below, the refusals included. When no conversion
  // was needed, l is v itself and belongs to the caller, so it is left alone.
  struct Release {
    JIX_VPTR conv, orig;
    ~Release() {
      if (conv != orig) JIX_Deltmp(conv);
    }
  } release{l, v};
  JIX_MEMINT n = 0;
  JIX_LONG *d = nullptr;
  JIX_VarGetData(l, &n, reinterpret_cast<char **>(&d), 0);
  if (l->flags & JIX_VAR_ARRAY) {
    if (n != 2) {
      // The error state holds one error. An earlier refusal is therefore issued as an
      // informational message first, as the next call would otherwise overwrite it unseen.
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      JIX_MessageSyscode2(JIX_M_KEYWORD_NBAD, 0, 0, MSG_SUPPRESS, errors.es, "LINESTYLE", 1, 2);
      errors.any = true;
      return false;
    }
    // Example: [2, 0xF0F0] gives 2 x 65536 + 61680 = 192752. The repeat is at least 1 after the
    // clamp, so a packed value is at least 65536 and cannot be mistaken for an index 0 .. 6.
    const JIX_LONG repeat = std::clamp<JIX_LONG>(d[0], 1, 255);
    out = static_cast<JIX_LONG>((static_cast<JIX_ULONG>(repeat) << 16) | (static_cast<JIX_ULONG>(d[1]) & 0xFFFFu));
    return true;
  }
  if (d[0] < 0 || d[0] > 6) {
    const std::string text = std::to_string(d[0]);
    atom_record3(errors, JIX_M_KEYWORD_BADVALUE, "LINESTYLE", text.c_str(), nullptr);
    return false;
  }
  out = d[0];
  return true;
}

// LINESTYLE as GETPROPERTY gives it: the index, or [repeat, pattern].
bool linestyle_pair(JIX_LONG linestyle, JIX_LONG pair[2]) {
  // The inverse of the packing in linestyle_value: 192752 gives the pair [2, 61680] and true. For
  // a plain index such as 3 the pair is [0, 3] and the result false, which tells callers to use
  // the index and ignore the pair.
  pair[0] = static_cast<JIX_LONG>(static_cast<JIX_ULONG>(linestyle) >> 16);
  pair[1] = linestyle & 0xFFFF;
  return linestyle >= 65536;
}

// The description of the device polyline: the region's vertex buffer as
// it is now.
JIX_GR_POLYLINE_DESC describe(const JIX_ANROI_INSTANCE *roi, const GrRoiView *p, void *vertices) {
  // The description borrows the vertex pointer and copies nothing, so it has to be handed to the
  // device before anything can free or replace the buffer. Drawing and the cache update both build
  // it here, which keeps a refreshed polyline consistent with a newly created one.
  JIX_GR_POLYLINE_DESC desc{};
  desc.vertices = vertices;
  desc.precision = roi->precision;
  desc.n_coords = 3;
  desc.n_vertices = roi->nusedverts;
  desc.conn_length = p->style == kGrRoiClosed ? 1 : 0;  // 1 closes the run
  desc.renderer_flag = 1;
  desc.data_id = roi->data;
  return desc;
}

// The vertex data of the region's buffer, or null when DATA names nothing
// (JIX_ObjValidate under action).
void *buffer_data(const JIX_ANROI_INSTANCE *roi, int action) {
  if (!roi->data) return nullptr;
  return JIX_anROIVertices(roi, action);
}

void draw_symbols(AtomDraw &d) {
  // Both parts are copied by value, so the symbol id, the precision and the vertex count stay
  // fixed for the whole loop even if a symbol's drawing code alters the region.
  const GrRoiView p = *gr_roi_part(d.self);
  const JIX_ANROI_INSTANCE roi = *JIX_anROIInstance(d.self);
  if (!p.symbol || !roi.data || !live(p.symbol)) return;
  JIX_HEAPVAR *buf = live(roi.data);
  if (!buf || !(buf->var.flags & JIX_VAR_ARRAY)) return;
  // A copy: drawing a symbol may run code that changes the vertices.
  const JIX_MEMINT n = std::min<JIX_MEMINT>(roi.nusedverts, buf->var.value.arr->n_elts / 3);
  // The count is limited by what the array really holds: with nusedverts 5 and an array of 10
  // elements, 10 / 3 leaves 3 whole vertices. FLOAT vertices are widened, so the symbols get
  // doubles for either precision.
  std::vector<double> xyz(static_cast<size_t>(3 * n));
  for (JIX_MEMINT i = 0; i < 3 * n; ++i)
    xyz[static_cast<size_t>(i)] = roi.precision ? reinterpret_cast<const double *>(buf->var.value.arr->data)[i]
                                                : reinterpret_cast<const float *>(buf->var.value.arr->data)[i];
  for (JIX_MEMINT i = 0; i < n; ++i) {
    // Tested again for each vertex, because drawing the previous symbol may have destroyed the
    // region, the destination or the symbol itself. The symbol is looked up by id for the same
    // reason.
    if (!d.refresh()) return;
    JIX_HEAPVAR *symbol = live(p.symbol);
    if (!symbol) return;
    JIX_igSymbolDrawSelf(symbol, d.dest, d.view, nullptr, nullptr, &xyz[static_cast<size_t>(3 * i)], 3, 1);
  }
}

// A linear search in window coordinates that compares squared distances and takes one square root
// at the end. With the point at (10, 10) and vertices landing on (13, 14) and (10, 16), the
// squares are 25 and 36, so the result is index 0 at distance 5. The comparison is strict, so a
// tie goes to the lower index. Without vertices the result is -1 and the distance 0.
template <class T>
JIX_MEMINT nearest_vertex(const T *v, JIX_MEMINT n, const float point[2], const T *m, const float vp[4],
                          double *distance) {
  JIX_MEMINT best = -1;
  double best_d2 = 0.0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    T w[3];
    grroi_window_position(v + 3 * i, m, vp, w);
    const double dx = double(w[0]) - point[0], dy = double(w[1]) - point[1];
    const double d2 = dx * dx + dy * dy;
    if (best < 0 || d2 < best_d2) {
      best = i;
      best_d2 = d2;
    }
  }
  if (distance) *distance = best < 0 ? 0.0 : std::sqrt(best_d2);
  return best;
}

}  // namespace

bool gr_is_roi(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRROI); }

// The pointer leads into the object's own instance data. Fetch it again after any call that might
// destroy the object.
GrRoiView *gr_roi_part(JIX_HEAPVAR *obj) { return atom_part<GrRoiView>(obj, "JIXGRROI_TOP"); }

const JIX_KW_ITEM kGrRoiPickKeywords[] = {
    {"DISTANCE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GrRoiPickKw, distance)},
    {"PATH", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GrRoiPickKw, path)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The type and array tests come before value.hvid is read, since that member is meaningful for a
// scalar object reference alone. The position text serves the class message, where it says which
// argument was wrong. A refusal does not return to the caller.
JIX_HEAPVAR *grroi_pick_object(JIX_VPTR arg, const char *position, PredefIdent cls, const char *class_name) {
  if (arg->type != JIX_TYP_OBJREF || (arg->flags & JIX_VAR_STRUCT)) JIX_MessageVE_REQOBJREF(arg, MSG_LONGJMP);
  if (arg->flags & JIX_VAR_ARRAY) JIX_Message(JIX_M_OBJREF_NOTSCALAR, MSG_LONGJMP, JIX_VarName(arg));
  JIX_HEAPVAR *obj = JIX_ObjValidate(arg->value.hvid, MSG_LONGJMP);
  if (!gr_has_class(obj, cls)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, position, class_name);
  return obj;
}

void grroi_pick_point(JIX_VPTR arg, float point[2]) {
  if (!(arg->flags & JIX_VAR_ARRAY) || (arg->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)))
    JIX_MessageVE_NOTARRAY(arg, MSG_LONGJMP);
  // Exactly one dimension of two elements is accepted, so a [1, 2] array is refused although it
  // also holds two values.
  if (arg->value.arr->n_dim != 1 || arg->value.arr->n_elts != 2)
    JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, 2, JIX_VarName(arg));
  JIX_VPTR f = JIX_VarTypeConvert(arg, JIX_TYP_FLOAT);
  std::memcpy(point, f->value.arr->data, 2 * sizeof(float));
  // JIX_VarTypeConvert gives back its argument when that is already FLOAT, so only a different
  // variable is a temporary to release.
  if (f != arg) JIX_Deltmp(f);
}

std::vector<JIX_HVID> grroi_pick_path(JIX_VPTR path) {
  // A missing or undefined PATH is not an error: it yields an empty list, which the caller passes
  // on with a count of 0. Otherwise the ids are copied out, so the result does not depend on the
  // caller's array afterwards.
  if (!path || path->type == JIX_TYP_UNDEF) return {};
  if (!(path->flags & JIX_VAR_ARRAY) || (path->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)))
    JIX_MessageVE_NOTARRAY(path, MSG_LONGJMP);
  if (path->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(path, MSG_LONGJMP);
  const auto *ids = reinterpret_cast<const JIX_HVID *>(path->value.arr->data);
  return std::vector<JIX_HVID>(ids, ids + path->value.arr->n_elts);
}

JIX_VPTR grroi_init(int argc, JIX_VPTR argv[], char *argk) {
  // The result temporary exists before the arguments are parsed and the region is set up. Errors
  // in those steps leave by exception, so the handler has to free it before passing the error on.
  JIX_VPTR result = JIX_GettmpLong(1);
  try {
    auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
    JIX_HEAPVAR *self = JIX_ObjValidate(self_of(plain[0])->hvid, MSG_LONGJMP);
    JIX_igROIInit(self, n, plain.data(), &kw, MSG_LONGJMP, nullptr);
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

void grroi_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = JIX_ObjValidate(self_of(argv[0])->hvid, MSG_LONGJMP);
  JIX_igROICleanup(self, MSG_LONGJMP, nullptr);
}

void grroi_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_restored(argv[0]);
  if (!self) return;
  JIX_igROISetProperties(self, &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void grroi_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_restored(argv[0]);
  if (!self) return;
  JIX_VPTR all = nullptr;
  // The ALL structure needs its tag shapes before it can be made, and they depend on the object's
  // present state. The shapes are therefore collected first, the structure is made from them, and
  // the values are stored last.
  if (kw.g.gr.it.all) {
    AtomAllList tags(kTags, kAllCount);
    GrRoiTagDims dims{};
    JIX_anROISetRangeTagDims(self, dims.roi_range[0], dims.roi_range[1], dims.roi_range[2]);
    tags.shape(kRoiX, dims.roi_range[0]);
    tags.shape(kRoiY, dims.roi_range[1]);
    tags.shape(kRoiZ, dims.roi_range[2]);
    // This test has to agree with linestyle_pair. JIX_igROIGetProperties copies two LONGs into the
    // tag for a packed style, which would run past a tag that was shaped as a scalar.
    if (gr_roi_part(self)->linestyle >= 65536) {
      dims.linestyle[0] = 1;
      dims.linestyle[1] = 2;
      tags.shape(kLinestyle, dims.linestyle);
    }
    JIX_igGraphicSetTagDims(self, &dims.g, &kAllTags.g, tags.data());
    all = tags.make();
  }
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    JIX_igROIGetProperties(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

void grroi_drawself(int, JIX_VPTR argv[], char *) {
  // 1, 2.
  JIX_HEAPVAR *self = JIX_ObjValidate(self_of(argv[0])->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  if (atom_restored(self) && !JIX_igROIRestore(self, 0, MSG_RET, nullptr)) return;
  if (!(self = live(id)) || JIX_anROIInstance(self)->nusedverts < 1) return;
  // 3.
  AtomDraw d;
  if (!atom_draw_begin(argv, nullptr, d)) return;
  // 4.
  JIX_GR_CACHE_ENTRY *entry = JIX_igSrcDestCacheSeek(d.dest, d.self_id, d.sd, nullptr);
  if (!entry) {
    // 5.
    const JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(d.self);
    // Reached when this destination has no cached polyline yet. After each call that may run other
    // code, d.refresh() checks that drawing can go on, and the region part is read again from
    // d.self.
    void *vertices = buffer_data(roi, MSG_RET);
    if (!vertices || !d.refresh()) return;
    roi = JIX_anROIInstance(d.self);
    JIX_GR_POLYLINE_DESC desc = describe(roi, gr_roi_part(d.self), vertices);
    JIX_ERRSTATE es{};
    void *object = d.table->CreatePolyline(d.ctx, &desc, 0, MSG_RET, &es);
    if (!object || !d.refresh()) return;
    JIX_ERRSTATE ies{};
    entry =
        JIX_igSrcDestCacheInsert(d.dest, d.self_id, object, d.table->DestroyPolyline, nullptr, MSG_SUPPRESS, &ies);
    if (!entry) {
      // The cache takes over the device object only when the insertion succeeds. Here it did not,
      // so the polyline is destroyed by hand before the insertion error is reported.
      d.table->DestroyPolyline(d.ctx, object, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(MSG_RET, &ies);
      return;
    }
    // Gives the entry the function that refills its polyline in place, so changed vertices do not
    // require a new device object.
    entry->update = JIX_igROIUpdateCache;
  } else if (JIX_anROIInstance(d.self)->flags & JIX_ANROI_F_VERTS_CHANGED) {
    // 6.
    JIX_igSrcDestUpdateAll(d.self, MSG_RET, nullptr);
    if (!d.refresh()) return;
    // The flag belongs to the region, not to one destination, so it is cleared after the cached
    // polylines have all been brought up to date. The branch that creates an entry leaves it set:
    // polylines cached for other destinations may still be old, and the next draw that finds an
    // entry updates them.
    JIX_anROIInstance(d.self)->flags &= ~JIX_ANROI_F_VERTS_CHANGED;
    // The entry is looked up again, as the one found before the update may have been removed or
    // replaced.
    entry = JIX_igSrcDestCacheSeek(d.dest, d.self_id, d.sd, nullptr);
  }
  // 7.
  if (!entry || !entry->object) return;
  // 8.
  const GrRoiView p = *gr_roi_part(d.self);
  const JIX_LONG n = JIX_anROIInstance(d.self)->nusedverts;
  d.table->PushName(d.ctx, static_cast<JIX_LONG>(d.self_id));
  d.table->SetLighting(d.ctx, 0, 0);
  // A region with a single vertex is drawn as a point whatever its STYLE, since there is no second
  // vertex to draw a line to.
  d.table->SetStyle(d.ctx, n != 1 && p.style != kGrRoiPoints ? 1 : 0);
  d.table->SetShading(d.ctx, 0);
  d.table->SetThick(d.ctx, p.thick);
  d.table->SetAntialias(d.ctx, static_cast<int>(p.antialias));
  if (JIX_GrSetLineStyleMask(p.linestyle, d.table, d.ctx))
    d.table->DrawPolyline(d.ctx, entry->object, MSG_RET, nullptr);
  // Line style and thickness are device state that outlives this call, so both are put back to
  // defaults. This also happens when the line style call above returned 0 and no polyline was
  // drawn.
  JIX_GrSetLineStyleMask(-1, d.table, d.ctx);
  d.table->SetThick(d.ctx, 1.0f);
  // 9.
  draw_symbols(d);
  // 10.
  atom_draw_end(d);
}

JIX_VPTR grroi_pickvertex(int argc, JIX_VPTR argv[], char *argk) {
  // 1.
  auto &&[kw, plain, n] = KwArgs<GrRoiPickKw>(argc, argv, argk, kGrRoiPickKeywords, 1, 4);
  JIX_HEAPVAR *self = JIX_ObjValidate(self_of(plain[0])->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  // 2, 3, 4.
  JIX_HEAPVAR *dest = grroi_pick_object(plain[1], "1", kPredef_JIXGRSRCDEST, "JIXgrSrcDest");
  const JIX_HVID dest_id = dest->hvid;
  JIX_HEAPVAR *view = grroi_pick_object(plain[2], "2", kPredef_JIXGRVIEW, "JIXgrView");
  float point[2];
  grroi_pick_point(plain[3], point);
  const std::vector<JIX_HVID> path = grroi_pick_path(kw.path);
  // 5.
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  // Region and destination are looked up again by id, because converting the arguments in between
  // may have run code that destroyed one of them.
  dest = JIX_ObjValidate(dest_id, MSG_LONGJMP);
  double m[16], proj[16];
  JIX_igGraphicGetCTM(self, view, 0, m, path.data(), static_cast<JIX_MEMINT>(path.size()));
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_igViewGetProjMat(gr_view_part(view), sd, proj, 1);
  JIX_MMMatMult_d(m, proj, m);
  float vp[4];
  // vp is used as x, y, width and height, with the lower edges inside and the upper ones outside:
  // for {0, 0, 640, 480} an x of 639.5 is accepted and 640 is refused. A point outside, or a
  // region without vertex data, returns -1 before DISTANCE is stored, so the caller's variable is
  // not written.
  JIX_igViewGetViewport(gr_view_part(view), sd, vp, 0);
  // 6.
  if (point[0] < vp[0] || point[1] < vp[1] || point[0] >= vp[0] + vp[2] || point[1] >= vp[1] + vp[3])
    return JIX_GettmpLong(-1);
  const JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(self);
  void *v = buffer_data(roi, MSG_RET);
  if (!v) return JIX_GettmpLong(-1);
  // 7.
  double distance = 0.0;
  JIX_MEMINT index;
  if (roi->precision) {
    index = JIX_igROINearestVertexDouble(static_cast<const double *>(v), roi->nusedverts, point, m, vp, &distance);
  } else {
    // The kernels are typed by the stored precision, so for FLOAT vertices the matrix is narrowed
    // once here instead of each vertex being converted.
    float mf[16];
    for (int k = 0; k < 16; ++k) mf[k] = static_cast<float>(m[k]);
    index = JIX_igROINearestVertexFloat(static_cast<const float *>(v), roi->nusedverts, point, mf, vp, &distance);
  }
  // 8.
  if (kw.distance) JIX_StoreScalar(kw.distance, JIX_TYP_DOUBLE, &distance);
  return JIX_GettmpMEMINT(index);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igROIRegisterProperties(JIX_HEAPVAR *obj) {
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description;
  };
  static const Row rows[] = {
      {"ANTIALIAS", "Anti-aliasing", JIX_IT_PROP_BOOLEAN, 0, 1, 1, "Anti-aliasing"},
      {"LINESTYLE", "Line style", JIX_IT_PROP_LINESTYLE, 0, 1, 0, "Line style"},
      {"THICK", "Thickness", JIX_IT_PROP_THICKNESS, 0, 1, 0, "Thickness for lines"},
  };
  // Creating a descriptor may run other code, so the region is looked up before each row and
  // registration stops quietly once it is gone.
  const JIX_HVID id = obj->hvid;
  for (const Row &r : rows) {
    JIX_HEAPVAR *self = live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, "", 0, 0, 0);
  }
}

int JIX_igROIInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrRoiSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Failures while setting up are collected in es with messages suppressed. The cleanup runs first
  // and reports its own trouble as information, then the original error is performed with the
  // caller's action. If the object has disappeared there is nothing left to clean up.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *self = live(id)) JIX_igROICleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_anROIInit(obj, argc, argv, &kw->roi, MSG_SUPPRESS, es)) return fail();
  if (!(obj = live(id))) return 0;
  if (!JIX_igGraphicInit(obj, 0, nullptr, &kw->g, MSG_SUPPRESS, es)) return fail();
  if (!(obj = live(id))) return 0;
  // 2.
  GrRoiView *p = gr_roi_part(obj);
  p->version = kGrRoiVersion;
  p->linestyle = 0;
  p->style = kGrRoiClosed;
  p->symbol = 0;
  p->thick = 1.0f;
  JIX_igGraphicSetRangeValid(obj, 1);
  // 3.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // Registration can throw past this function, bypassing fail(), so the partly built region is
    // cleaned up here before the exception continues.
    try {
      JIX_igROIRegisterProperties(obj);
    } catch (...) {
      if (JIX_HEAPVAR *self = live(id)) JIX_igROICleanup(self, MSG_INFO, nullptr);
      throw;
    }
  }
  // 4.
  if (!(obj = live(id))) return 0;
  int error = 0;
  // is_init is 1 because JIX_anROIInit has already consumed the region keywords. The defaults set
  // above have to be in place first, as keywords that are not given leave their fields alone.
  JIX_igROISetProperties(obj, kw, 1, &error, MSG_SUPPRESS, es);
  // 5.
  if (error) return fail();
  return 1;
}

// Each keyword is judged on its own: a refused value is recorded, the old one stays and the rest
// are still applied. THICK is not refused but forced into 0 .. 10, so 25 becomes 10, and a NaN,
// which is unequal to itself, becomes 0.
void JIX_igROISetProperties(JIX_HEAPVAR *obj, GrRoiSetKw *kw, int is_init, int *error_flag, int action,
                            JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  // An error the caller has already met counts as recorded, so the error state is treated as
  // occupied from the start.
  if (error_flag && *error_flag) errors.any = true;
  GrRoiView *p = gr_roi_part(obj);
  bool dirty = false;
  // 1. ANTIALIAS
  if (kw->antialias_given) {
    if (kw->antialias >= 0 && kw->antialias <= 3) {
      p->antialias = kw->antialias;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    }
  }
  // 2. LINESTYLE
  if (kw->linestyle_given && kw->linestyle && kw->linestyle->type != JIX_TYP_UNDEF) {
    JIX_LONG value = 0;
    if (linestyle_value(kw->linestyle, value, errors)) p->linestyle = value;
  }
  // 3. STYLE
  if (kw->style_given) {
    if (kw->style >= -1 && kw->style <= 3) {
      p->style = kw->style;
      // Whether the line closes is part of the cached polyline's description, so a new STYLE has
      // to refresh the cache just as new vertices do.
      JIX_anROIInstance(obj)->flags |= JIX_ANROI_F_VERTS_CHANGED;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "STYLE");
    }
  }
  // 4. SYMBOL
  if (kw->symbol_given && kw->symbol) {
    // The swap works on a local copy because releasing the old symbol may run its cleanup, which
    // could destroy this region. The field is written only after the region has been found alive
    // and its part fetched again.
    JIX_HVID held = p->symbol;
    atom_swap_counted(held, atom_object_of(kw->symbol));
    if (!(obj = live(id))) return;
    p = gr_roi_part(obj);
    p->symbol = held;
    dirty = true;
  }
  // 5. THICK
  if (kw->thick_given) p->thick = kw->thick == kw->thick ? std::clamp(kw->thick, 0.0f, 10.0f) : 0.0f;
  // 6.
  if (dirty) JIX_igGraphicSetDirty(obj, 1);
  // 7.
  if (!is_init) {
    // The error state of this call is carried into the region's setter as a flag and read back
    // afterwards, so an error from either side reaches atom_finish_set.
    int flag = errors.any ? 1 : 0;
    JIX_anROISetProperties(obj, &kw->roi, 0, &flag, MSG_SUPPRESS, errors.es);
    errors.any = flag != 0;
    if (!(obj = live(id))) return;
  }
  atom_finish_set(obj, &kw->g, is_init != 0, errors, error_flag, action);
}

void JIX_igROIGetProperties(JIX_HEAPVAR *obj, GrRoiGetKw *kw, JIX_VPTR all, const GrRoiAllTags *tags, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  // Stale ranges are recomputed first and then copied into the graphic part, so that the graphic
  // getter called at the end reports the same XRANGE, YRANGE and ZRANGE as the region.
  if (roi->flags & JIX_ANROI_F_RANGES_STALE) JIX_anROIComputeRanges(obj);
  GrGraphicView *g = gr_graphic_part(obj);
  std::memcpy(g->xrange, roi->xrange, sizeof roi->xrange);
  std::memcpy(g->yrange, roi->yrange, sizeof roi->yrange);
  std::memcpy(g->zrange, roi->zrange, sizeof roi->zrange);
  const GrRoiView p = *gr_roi_part(obj);
  JIX_LONG pair[2];
  const bool custom = linestyle_pair(p.linestyle, pair);
  if (kw->antialias) store_long(kw->antialias, p.antialias);
  if (kw->linestyle) {
    if (custom)
      store_vector(kw->linestyle, JIX_TYP_LONG, pair, 2);
    else
      store_long(kw->linestyle, p.linestyle);
  }
  if (kw->style) store_long(kw->style, p.style);
  // A symbol that has been destroyed since it was set is reported as a null object reference, not
  // as a dead id.
  if (kw->symbol) JIX_VarCopy(JIX_GettmpObjRef(live(p.symbol) ? p.symbol : 0), kw->symbol);
  if (kw->thick) {
    float thick = p.thick;
    JIX_StoreScalar(kw->thick, JIX_TYP_FLOAT, &thick);
  }
  if (all && tags) {
    *all_field<JIX_LONG>(all, tags->antialias) = p.antialias;
    if (custom)
      std::memcpy(all_field<JIX_LONG>(all, tags->linestyle), pair, sizeof pair);
    else
      *all_field<JIX_LONG>(all, tags->linestyle) = p.linestyle;
    *all_field<JIX_LONG>(all, tags->style) = p.style;
    JIX_HVID symbol = live(p.symbol) ? p.symbol : 0;
    *all_field<JIX_HVID>(all, tags->symbol) = symbol;
    // The structure now holds a reference of its own, so the symbol's count goes up by one to
    // match it.
    if (symbol) JIX_HeapIncrRefCount(&symbol, 1);
    *all_field<float>(all, tags->thick) = p.thick;
  }
  JIX_anROIGetProperties(obj, &kw->roi, all, tags ? tags->roi : nullptr, action, errstate);
  JIX_igGraphicGetProperty(obj, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

int JIX_igROIRestore(JIX_HEAPVAR *obj, int in_cleanup, int, JIX_ERRSTATE *errstate) {
  // A region without the restored mark counts as done, so callers may ask for the upgrade
  // repeatedly.
  if (!atom_restored(obj)) return 1;
  const JIX_HVID id = obj->hvid;
  if (!JIX_igGraphicRestore(obj, in_cleanup, nullptr, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  // The vertex buffer is the region's own: its counts do not free it.
  atom_set_noauto({JIX_anROIInstance(obj)->data});
  // Cleared last: a failed graphic upgrade returns before this point and does not reach the line
  // that marks the region as upgraded.
  atom_clear_restored(obj);
  return 1;
}

int JIX_igROICleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // 1. The reference SETPROPERTY took on the symbol goes with it.
  {
    JIX_HVID held = gr_roi_part(obj)->symbol;
    // The field is emptied before the reference is dropped. Dropping it may destroy the symbol and
    // run other code, which then finds no symbol here, and a second cleanup has nothing left to
    // release.
    gr_roi_part(obj)->symbol = 0;
    if (held && live(held)) JIX_HeapDecrRefCount(&held, 1);
    if (!(obj = live(id))) return 0;
  }
  // 2.
  if (!JIX_igROIRestore(obj, 1, action, errstate)) return 0;
  // 3.
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  if (!JIX_igGraphicCleanup(obj, action, errstate)) return 0;
  if (!(obj = live(id))) return 0;
  // The vertex data goes last, after the cached device polylines described from it have been
  // destroyed and the graphic part has been cleaned up.
  JIX_anROIFreeData(obj);
  return 1;
}

void JIX_igROIUpdateCache(JIX_GR_SRCDEST_DATA *dest, JIX_GR_CACHE_ENTRY *entry, JIX_HEAPVAR *obj, JIX_LONG action,
                          JIX_ERRSTATE *errstate) {
  auto *ctx = pointer_of<JIX_DS_CONTEXT>(dest->dev);
  // The destination's own table is preferred when it has one, otherwise the device context's table
  // is used. Without a context, a table or a device object there is nothing to update, and the
  // function returns without a message.
  JIX_DS_TABLE *table = dest->dist ? pointer_of<JIX_DS_TABLE>(dest->dist) : ctx ? ctx->table : nullptr;
  if (!ctx || !table || !entry->object) return;
  const JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(obj);
  if (!roi->data || !live(roi->data)) return;
  void *vertices = const_cast<void *>(anroigroup_member_vertices(roi));
  JIX_GR_POLYLINE_DESC desc = describe(roi, gr_roi_part(obj), vertices);
  table->UpdatePolyline(ctx, entry->object, &desc, static_cast<int>(action), errstate);
}

// A template cannot have C linkage, so the two exported kernels are thin wrappers that fix the
// vertex type. The matrix has the same type as the vertices, while the point and viewport stay
// float in both.
JIX_MEMINT JIX_igROINearestVertexFloat(const float *v, JIX_MEMINT n, const float point[2], const float m[16],
                                       const float viewport[4], double *distance) {
  return nearest_vertex(v, n, point, m, viewport, distance);
}

JIX_MEMINT JIX_igROINearestVertexDouble(const double *v, JIX_MEMINT n, const float point[2], const double m[16],
                                        const float viewport[4], double *distance) {
  return nearest_vertex(v, n, point, m, viewport, distance);
}

}  // extern "C"
