// JIXgrVolume: INIT, CLEANUP, SETPROPERTY, GETPROPERTY, the data channels,
// the colour and opacity tables, the restore step and the property
// descriptors.
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/volume/gvolume.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Keeps the state of a volume object: four data channels held as heap variables, two colour and
// two opacity tables, bounds, cutting planes and a word of option flags. Keywords are parsed
// through two static tables into records; the setters check and store each value in the object's
// own part, and the getters write it back to the caller's variables or into an ALL structure. INIT
// first sets up the graphic part, then loads data, then applies the keywords, and cleanup ends
// with the graphic part. Calls that delete or convert may end the object, so code holds its heap
// id and looks the pointer up again afterwards.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
// The largest 32-bit signed value, 2^31 - 1. SetData refuses a longer dimension because CheckDims
// narrows the dimensions to JIX_LONG when it stores them in limits.
constexpr JIX_MEMINT kMaxDim = 2147483647;

using SetKw = GrVolumeSetKw;
using GetKw = GrVolumeGetKw;

// Builds one descriptor for a fixed-length array keyword: ARR(ambient, 3) makes k_ambient from the
// offsets of ambient and ambient_n. SetProperty takes the array when its count equals n, so the
// number here and the one tested there must agree.
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(SetKw, field), n, n, JIX_KW_OFFSET(SetKw, field##_n)}
ARR(ambient, 3);
ARR(bounds, 6);
ARR(depth_cue, 2);
ARR(render_step, 3);
#undef ARR

// The table is built once, on the first call, and stays unchanged, so the pointer that
// gr_volume_set_table hands out remains valid.
const std::vector<JIX_KW_ITEM> &set_table() {
// A scalar of a fixed type with its own given flag; the flag is what tells a keyword set to 0 from
// one left out.
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
// Takes the caller's variable as it stands, with no type asked for, so the setter that receives it
// has to check its shape and convert it.
#define V(k, field, given) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, given), JIX_KW_OFFSET(SetKw, field) }
// Has no given flag, hence the nullptr: presence shows in the element count that the descriptor
// writes.
#define A(k, t, desc) \
  { k, t, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&desc) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_set_entries(), {A("AMBIENT", JIX_TYP_FLOAT, k_ambient),
                                                  A("BOUNDS", JIX_TYP_LONG, k_bounds),
                                                  E("COMPOSITE_FUNCTION", JIX_TYP_LONG, composite_function),
                                                  V("CUTTING_PLANES", cutting_planes, cutting_planes_given),
                                                  V("DATA0", data[0], data_given[0]),
                                                  V("DATA1", data[1], data_given[1]),
                                                  V("DATA2", data[2], data_given[2]),
                                                  V("DATA3", data[3], data_given[3]),
                                                  A("DEPTH_CUE", JIX_TYP_FLOAT, k_depth_cue),
                                                  E("HINTS", JIX_TYP_LONG, hints),
                                                  E("INTERPOLATE", JIX_TYP_LONG, interpolate),
                                                  E("LIGHTING_MODEL", JIX_TYP_LONG, lighting_model),
                                                  V("OPACITY_TABLE0", opacity_table[0], opacity_table_given[0]),
                                                  V("OPACITY_TABLE1", opacity_table[1], opacity_table_given[1]),
                                                  A("RENDER_STEP", JIX_TYP_FLOAT, k_render_step),
                                                  V("RGB_TABLE0", rgb_table[0], rgb_table_given[0]),
                                                  V("RGB_TABLE1", rgb_table[1], rgb_table_given[1]),
                                                  E("TWO_SIDED", JIX_TYP_LONG, two_sided),
                                                  E("VOLUME_SELECT", JIX_TYP_LONG, volume_select),
                                                  E("ZBUFFER", JIX_TYP_LONG, zbuffer),
                                                  E("ZERO_OPACITY_SKIP", JIX_TYP_LONG, zero_opacity_skip)});
#undef A
#undef V
#undef E
  return t;
}

// The fields receive the caller's output variables. GetProperty tests each for null and computes
// nothing for a keyword that was not asked for. VALID_DATA appears here and not in the set table,
// as it is worked out from the channels.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(), {O("AMBIENT", ambient),
                                                  O("BOUNDS", bounds),
                                                  O("COMPOSITE_FUNCTION", composite_function),
                                                  O("CUTTING_PLANES", cutting_planes),
                                                  O("DATA0", data[0]),
                                                  O("DATA1", data[1]),
                                                  O("DATA2", data[2]),
                                                  O("DATA3", data[3]),
                                                  O("DEPTH_CUE", depth_cue),
                                                  O("HINTS", hints),
                                                  O("INTERPOLATE", interpolate),
                                                  O("LIGHTING_MODEL", lighting_model),
                                                  O("OPACITY_TABLE0", opacity_table[0]),
                                                  O("OPACITY_TABLE1", opacity_table[1]),
                                                  O("RENDER_STEP", render_step),
                                                  O("RGB_TABLE0", rgb_table[0]),
                                                  O("RGB_TABLE1", rgb_table[1]),
                                                  O("TWO_SIDED", two_sided),
                                                  O("VALID_DATA", valid_data),
                                                  O("VOLUME_SELECT", volume_select),
                                                  O("ZBUFFER", zbuffer),
                                                  O("ZERO_OPACITY_SKIP", zero_opacity_skip)});
#undef O
  return t;
}

// The 36 tags of the ALL structure, in their order.
enum AllTag {
  // Each enumerator is the position of its tag both in the names list of gr_volume_getproperty and
  // in the structure made from it, so the two lists must keep the same order. The data channels
  // have no tag here.
  kAlpha,
  kAmbient,
  kBounds,
  kClip,
  kColor,
  kCompVersion,
  kComposite,
  kCutting,
  kDepthCue,
  kDtd,
  kDtf,
  kDwd,
  kHide,
  kHints,
  kInterp,
  kLighting,
  kName,
  kOpac0,
  kOpac1,
  kPalette,
  kParent,
  kRenderStep,
  kRgb0,
  kRgb1,
  kShader,
  kTwoSided,
  kValid,
  kSelect,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZBuffer,
  kZConv,
  kZeroSkip,
  kZRange,
  kAllCount
};
// Catches a tag added or dropped without updating the count; it cannot catch two tags swapped
// against the names list.
static_assert(kAllCount == 36);
// Maps each property to its tag position. The initialisers go by the member order of
// GrVolumeAllTags, not by the order of the enum; the inner braces fill the part shared with the
// graphic class, which is passed on as kAllTags.g.
constexpr GrVolumeAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                     kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                                   kAmbient,
                                   kBounds,
                                   kComposite,
                                   kCutting,
                                   kDepthCue,
                                   kHints,
                                   kInterp,
                                   kLighting,
                                   {kOpac0, kOpac1},
                                   kRenderStep,
                                   {kRgb0, kRgb1},
                                   kTwoSided,
                                   kValid,
                                   kSelect,
                                   kZBuffer,
                                   kZeroSkip};

// An id of 0 or one already deleted is passed over, so callers may hand in a slot without testing
// it. They clear the slot first and look their own object up again afterwards.
void delete_var(JIX_HVID id) {
  if (volume_live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// Errors of one setting call: a pending error is issued as information when
// the next arrives.
struct Errors {
  // Borrowed from the caller; holds the latest error, not yet issued.
  JIX_ERRSTATE *es;
  // True once es holds an error, which is also how SetProperty knows at its end that something
  // failed.
  bool any = false;
  // With a bad COMPOSITE_FUNCTION and then a bad RENDER_STEP, the first is issued as information
  // when the second arrives, and the second stays in es for the end of the call. Without the
  // throw, the second would overwrite the first unseen.
  template <class... Args> void record(int code, Args... args) {
    if (any) JIX_MessageThrowErrstate(MSG_INFO, es);
    JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, es, args...);
    any = true;
  }
  // Takes over an error already recorded into another state.
  void adopt(const JIX_ERRSTATE &other) {
    // The pending error has to go out before the assignment below replaces it.
    if (any) JIX_MessageThrowErrstate(MSG_INFO, es);
    *es = other;
    any = true;
  }
};

// Any non-zero value sets the bit, so INTERPOLATE = 5 is stored like 1 and reads back as 1.
// Returns whether the word changed.
bool set_bit(JIX_LONG &flags, JIX_LONG bit, JIX_LONG on) {
  const JIX_LONG before = flags;
  flags = on ? (flags | bit) : (flags & ~bit);
  return flags != before;
}

// Stores the three lower bounds first, then the three upper ones, both inclusive: limits of 64,
// 32, 16 give 0, 0, 0, 63, 31, 15.
void whole_bounds(GrVolumeView *v) {
  for (int k = 0; k < 3; ++k) {
    v->bounds[k] = 0;
    v->bounds[3 + k] = v->limits[k] - 1;
  }
}

// BOUNDS kept inside 0 .. LIMITS - 1 on every axis, upper not below lower.
// A lower bound past the data is brought back to the last voxel, so that the
// ray box always lies inside the data.
void clamp_bounds(GrVolumeView *v) {
  for (int k = 0; k < 3; ++k) {
    JIX_LONG &lo = v->bounds[k], &hi = v->bounds[3 + k];
    // Without data the limits are 0 and LIMITS - 1 would be -1; std::clamp needs an upper end not
    // below its lower one, so the top is held at 0.
    const JIX_LONG top = std::max<JIX_LONG>(v->limits[k] - 1, 0);
    lo = std::clamp<JIX_LONG>(lo, 0, top);
    if (hi >= v->limits[k]) hi = v->limits[k] - 1;
    // With 64 voxels, bounds of 70 and 80 become 63 and 63. An upper bound below the lower, such
    // as 5 under 10, is raised to 10; on an axis with limit 0 this step turns the -1 from the line
    // above into 0.
    if (hi < lo) hi = lo;
  }
}

void register_descriptors(JIX_HEAPVAR *obj) {
  // The id outlives the pointer: creating a descriptor may end or move the object, so each row
  // starts from the id again.
  const JIX_HVID id = obj->hvid;
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    // The comma-separated choices of a property, or null for a property without a list.
    const char *description, *enumlist;
  };
  // The rows with a list share type 9. COMPOSITE_FUNCTION lists four choices, which fits the
  // values 0 to 3 that SetProperty accepts, so a new function needs both places changed.
  static const Row rows[] = {
      {"AMBIENT", "Ambient color", 5, 0, 1, 1, "Color of ambient light (High quality only)", nullptr},
      {"BOUNDS", "Subvolume bounds", 0, 1, 0, 1, "Sub-volume bounds", nullptr},
      {"COMPOSITE_FUNCTION", "Composite function", 9, 0, 1, 1, "Composite function (High quality only)",
       "Alpha blending,Maximum intensity projection,Alpha sum,Average intensity"},
      {"CUTTING_PLANES", "Cutting planes", 0, 1, 0, 1, "Cutting plane coefficients", nullptr},
      {"DEPTH_CUE", "Depth cue range", 0, 1, 0, 1, "Depth cue range", nullptr},
      {"HINTS", "Acceleration hints", 9, 0, 1, 1, "Acceleration hints (High quality only)",
       "Disable,Euclidean distance map (EDM),Multiple CPU,EDM and Multiple CPU"},
      {"INTERPOLATE", "Interpolation", 9, 0, 1, 0, "Interpolation method", "Nearest neighbor,Trilinear"},
      {"LIGHTING_MODEL", "Use lighting", 1, 0, 1, 1, "Lighting model (High quality only)", nullptr},
      {"RENDER_STEP", "XYZ render step", 0, 1, 0, 1, "XYZ render step", nullptr},
      {"TWO_SIDED", "Voxel gradient", 9, 0, 1, 1, "Use two-sided voxel gradient (High quality only)",
       "One-sided,Two-sided"},
      {"ZBUFFER", "Update Z Buffer", 1, 0, 1, 1, "Update Z Buffer", nullptr},
      {"ZERO_OPACITY_SKIP", "Skip zero opacity", 1, 0, 1, 1, "Skip zero opacity voxels", nullptr},
  };
  for (const Row &r : rows) {
    // When the object has gone the remaining rows are dropped without an error; INIT makes its own
    // check after this call.
    JIX_HEAPVAR *self = volume_live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, r.enumlist, 0, 0, 0);
  }
}

// A BYTE value of value (the value itself or a converted temporary), or
// null with the error recorded into es.
JIX_VPTR as_bytes(JIX_VPTR value, JIX_ERRSTATE *es) {
  if (value->type == JIX_TYP_BYTE) return value;
  // The result is a new temporary that the caller must release. Callers compare it with value
  // first, since a BYTE argument comes back as itself and is not theirs to delete.
  return JIX_VarTypeConvertErrstate(value, JIX_TYP_BYTE, MSG_SUPPRESS, es);
}

}  // namespace

// Finds the volume's own fields by the offset of the JIXGRVOLUME_TOP tag inside the object's
// structure. The pointer is borrowed from the object's data, so fetch it again after any call that
// may end the object. A missing tag is raised with MSG_LONGJMP and does not come back here as
// null.
GrVolumeView *gr_volume_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRVOLUME_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrVolumeView *>(obj->var.value.s.arr->data + off);
}

bool gr_is_volume(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRVOLUME); }

// Turns an id into a pointer, or null for id 0 and for a variable that no longer exists. It is the
// check to repeat after each call that could delete the object.
JIX_HEAPVAR *volume_live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// The raw voxels of channel i, which must be 0 to 3, or null when the channel is empty, its
// variable is gone, or it does not hold a BYTE array. The bytes belong to the heap variable, so
// replacing or moving out the channel ends the pointer's use.
const UCHAR *volume_channel(const GrVolumeView &v, int i) {
  JIX_HEAPVAR *hv = volume_live(v.data[i]);
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY) || hv->var.type != JIX_TYP_BYTE) return nullptr;
  return hv->var.value.arr->data;
}

const JIX_KW_ITEM *gr_volume_set_table() { return set_table().data(); }
const JIX_KW_ITEM *gr_volume_get_table() { return get_table().data(); }

// Parses the keywords, builds an empty ALL structure if one was asked for, and lets
// JIX_igVolumeGetProperty fill both it and the single keywords in one pass.
void gr_volume_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = VolumeMethods::self(argv[0]);
  JIX_VPTR all = nullptr;
  AtomAllList tags;
  // The tag definitions point into this array, so it is declared outside the block to last as long
  // as they do. JIX_igVolumeSetTagDims uses 16 of the 32 slots.
  JIX_MEMINT storage[32] = {};
  if (kw.g.gr.it.all) {
    // These types are a starting point: CUTTING_PLANES is listed as FLOAT, but the call below
    // turns it into a LONG scalar when the object has no planes.
    static const AtomAllTag names[kAllCount] = {{"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                                                {"AMBIENT", JIX_TYP_FLOAT},
                                                {"BOUNDS", JIX_TYP_LONG},
                                                {"CLIP_PLANES", JIX_TYP_DOUBLE},
                                                {"COLOR", JIX_TYP_BYTE},
                                                {"COMPONENT_VERSION", JIX_TYP_INT},
                                                {"COMPOSITE_FUNCTION", JIX_TYP_LONG},
                                                {"CUTTING_PLANES", JIX_TYP_FLOAT},
                                                {"DEPTH_CUE", JIX_TYP_FLOAT},
                                                {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                                                {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                                                {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                                                {"HIDE", JIX_TYP_LONG},
                                                {"HINTS", JIX_TYP_LONG},
                                                {"INTERPOLATE", JIX_TYP_LONG},
                                                {"LIGHTING_MODEL", JIX_TYP_LONG},
                                                {"NAME", JIX_TYP_STRING},
                                                {"OPACITY_TABLE0", JIX_TYP_BYTE},
                                                {"OPACITY_TABLE1", JIX_TYP_BYTE},
                                                {"PALETTE", JIX_TYP_OBJREF},
                                                {"PARENT", JIX_TYP_OBJREF},
                                                {"RENDER_STEP", JIX_TYP_FLOAT},
                                                {"RGB_TABLE0", JIX_TYP_BYTE},
                                                {"RGB_TABLE1", JIX_TYP_BYTE},
                                                {"SHADER", JIX_TYP_OBJREF},
                                                {"TWO_SIDED", JIX_TYP_LONG},
                                                {"VALID_DATA", JIX_TYP_LONG},
                                                {"VOLUME_SELECT", JIX_TYP_LONG},
                                                {"XCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"XRANGE", JIX_TYP_DOUBLE},
                                                {"YCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"YRANGE", JIX_TYP_DOUBLE},
                                                {"ZBUFFER", JIX_TYP_LONG},
                                                {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                                                {"ZERO_OPACITY_SKIP", JIX_TYP_LONG},
                                                {"ZRANGE", JIX_TYP_DOUBLE}};
    tags = AtomAllList(names);
    // Array sizes depend on this object, so both classes must fill in their dimensions before
    // tags.make() lays the structure out.
    JIX_igVolumeSetTagDims(self, tags.data(), &kAllTags, storage);
    GrGraphicTagDims dims{};
    JIX_igGraphicSetTagDims(self, &dims, &kAllTags.g, tags.data());
    all = tags.make();
  }
  // kw is a structured binding, which a lambda cannot capture by default before C++20; the record
  // pointer gets round that.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    // The tag index goes along with the structure or not at all, so a call without ALL skips the
    // structure fields.
    JIX_igVolumeGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Returns 1 with a usable object. On an error it cleans the object up, issues the error with
// action and returns 0; it also returns 0, without a message, when the object vanished on the way.
int JIX_igVolumeInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrVolumeSetKw *kw, int action,
                     JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  // The steps below need a place to record into even when the caller passes none.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Cleanup runs before the error is issued, because an action that jumps away would never return
  // to do it. The cleanup's own messages go out as information and leave es alone.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *self = volume_live(id)) JIX_igVolumeCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  if (!JIX_igGraphicInit(obj, argc, argv, &kw->g, MSG_SUPPRESS, es)) return fail();
  JIX_HEAPVAR *self = volume_live(id);
  if (!self) return 0;
  GrVolumeView *v = gr_volume_part(self);
  *v = GrVolumeView{};
  v->version = kVolumeVersion;
  for (float &a : v->ambient) a = 255.0f;
  for (float &r : v->renderstep) r = 1.0f;
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 256; ++i) {
      // Starts both colour tables as a grey ramp. Each table is three runs of 256 bytes, one per
      // colour component: table 1, component 2, entry 5 sits at 768 + 512 + 5 = 1285 and holds 5.
      for (int c = 0; c < 3; ++c) v->colortable[768 * t + 256 * c + i] = static_cast<UCHAR>(i);
      // Opacity starts as a straight ramp too, entry i holding i, from 0 up to 255.
      v->opacitytable[256 * t + i] = static_cast<UCHAR>(i);
    }
  // The value counts only when the keyword was given; otherwise data is copied.
  const int no_copy = kw->g.gr.it.no_copy_given && kw->g.gr.it.no_copy;
  // The positional arguments 1 to 4 fill channels 0 to 3. A null argument leaves its channel empty
  // without shifting the later ones.
  for (int i = 1; i < argc && i <= 4; ++i) {
    if (!argv[i]) continue;
    if (!JIX_igVolumeSetData(self, i - 1, argv[i], no_copy, es)) return fail();
    if (!(self = volume_live(id))) return 0;
  }
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // An exception from the descriptors would leave a half-built object behind, so it is cleaned
    // up here and the exception passed on.
    try {
      register_descriptors(self);
    } catch (...) {
      if (JIX_HEAPVAR *h = volume_live(id)) JIX_igVolumeCleanup(h, MSG_INFO, nullptr);
      throw;
    }
  }
  if (!(self = volume_live(id))) return 0;
  int error = 0;
  // Runs after the data so that BOUNDS is held against the real limits. The 1 tells SetProperty to
  // leave out the graphic properties, which JIX_igGraphicInit has already been given, and
  // MSG_SUPPRESS keeps an error in es for fail.
  JIX_igVolumeSetProperty(self, kw, 1, &error, MSG_SUPPRESS, es);
  if (error) return fail();
  if (!(self = volume_live(id))) return 0;
  JIX_igGraphicSetRangeValid(self, 1);
  JIX_igGraphicSetDirty(self, 1);
  return 1;
}

// Keeps the rule that the channels share one size. The first data sets the limits; data of the
// same size changes nothing, bounds included. Another size empties all four channels: after 64 x
// 64 x 32, loading 128 x 64 x 32 into channel 1 leaves channel 1 as the sole one filled once
// SetData has stored it.
void JIX_igVolumeCheckDims(JIX_HEAPVAR *obj, const JIX_MEMINT dims[3]) {
  const JIX_HVID id = obj->hvid;
  GrVolumeView *v = gr_volume_part(obj);
  const bool unset = v->limits[0] == 0 && v->limits[1] == 0 && v->limits[2] == 0;
  const bool same = v->limits[0] == dims[0] && v->limits[1] == dims[1] && v->limits[2] == dims[2];
  if (!unset && same) return;
  if (!unset) {
    JIX_HVID gone[4];
    std::memcpy(gone, v->data, sizeof gone);
    // The slots are cleared before the first delete, so code that runs during a delete finds empty
    // channels and not ids of dead variables.
    for (JIX_HVID &d : v->data) d = 0;
    for (JIX_HVID g : gone) delete_var(g);
    if (!(obj = volume_live(id))) return;
    v = gr_volume_part(obj);
  }
  for (int k = 0; k < 3; ++k) v->limits[k] = static_cast<JIX_LONG>(dims[k]);
  // The old bounds referred to the old size, so a change of size goes back to the whole box.
  whole_bounds(v);
  // The first data skips this step; a change of size passes through it after the new limits are in
  // place.
  if (!unset) JIX_igVolumeUpdateEDM(obj, 1);
}

// Checks, converts, makes room and then stores. A refused value returns 0 with the reason in
// errstate and leaves the existing channels as they were. channel must be 0 to 3 and is not
// checked here.
int JIX_igVolumeSetData(JIX_HEAPVAR *obj, int channel, JIX_VPTR value, int no_copy, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  const char *name = JIX_VarName(value);
  if (!(value->flags & JIX_VAR_ARRAY) || (value->flags & JIX_VAR_STRUCT)) {
    JIX_MessageSyscode2(JIX_M_NOTARRAY, 0, 0, MSG_SUPPRESS, errstate, name);
    return 0;
  }
  const JIX_ARRAY *a = value->value.arr;
  if (a->n_dim != 3) {
    JIX_MessageSyscode2(JIX_M_ARRAY_MUSTBEND, 0, 0, MSG_SUPPRESS, errstate, 3, name);
    return 0;
  }
  const JIX_MEMINT dims[3] = {a->dim[0], a->dim[1], a->dim[2]};
  for (JIX_MEMINT d : dims)
    if (d > kMaxDim) {
      JIX_MessageSyscode2(JIX_M_NOMEMINT64, 0, 0, MSG_SUPPRESS, errstate, "volume dimensions");
      return 0;
    }
  // Converted before CheckDims, since that call may delete all the channels; a failed conversion
  // then costs no data.
  JIX_VPTR bytes = as_bytes(value, errstate);
  if (!bytes) return 0;
  const bool converted = bytes != value;
  JIX_igVolumeCheckDims(obj, dims);
  if (!(obj = volume_live(id))) {
    if (converted) JIX_Deltmp(bytes);
    return 0;
  }
  GrVolumeView *v = gr_volume_part(obj);
  const JIX_HVID old = v->data[channel];
  // Cleared before the delete for the same reason as in CheckDims: the slot must not name a
  // variable that is going away.
  v->data[channel] = 0;
  delete_var(old);
  JIX_HEAPVAR *hv = nullptr;
  try {
    // The storage is taken over when the caller gave it up with no_copy, or when it is a converted
    // temporary that nobody else needs; otherwise the caller keeps its own array. NOAUTO marks a
    // variable that this object deletes itself, a mark that Restore sets again.
    hv = JIX_HeapVarNew(JIX_TYP_PTR, bytes,
                        JIX_HEAPVAR_NEW_NOAUTO | ((no_copy || converted) ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_SUPPRESS);
  } catch (...) {
    hv = nullptr;
  }
  if (converted) JIX_Deltmp(bytes);
  // With no_copy the caller's variable ends up undefined even when a converted copy was stored in
  // place of its own array.
  if (no_copy && (value->flags & JIX_VAR_DYNAMIC)) JIX_Delvar(value);
  if (!(obj = volume_live(id))) return 0;
  if (hv) gr_volume_part(obj)->data[channel] = hv->hvid;
  return 1;
}

// Needs exactly 256 x 3 elements, so a 3 x 256 array is refused and not turned round. Marking the
// object as changed is left to SetProperty.
int JIX_igVolumeSetRGBTable(JIX_HEAPVAR *obj, int table, JIX_VPTR value, JIX_ERRSTATE *errstate) {
  const char *name = JIX_VarName(value);
  if (!(value->flags & JIX_VAR_ARRAY) || (value->flags & JIX_VAR_STRUCT)) {
    JIX_MessageSyscode2(JIX_M_NOTARRAY, 0, 0, MSG_SUPPRESS, errstate, name);
    return 0;
  }
  const JIX_ARRAY *a = value->value.arr;
  if (a->n_dim != 2) {
    JIX_MessageSyscode2(JIX_M_ARRAY_MUSTBEND, 0, 0, MSG_SUPPRESS, errstate, 2, name);
    return 0;
  }
  if (a->dim[0] != 256 || a->dim[1] != 3) {
    JIX_MessageSyscode2(JIX_M_GR2_BAD2DIMS, 0, 0, MSG_SUPPRESS, errstate, "RGB_TABLE", "256", "3");
    return 0;
  }
  JIX_VPTR bytes = as_bytes(value, errstate);
  if (!bytes) return 0;
  // 768 bytes are 256 entries for three components; table must be 0 or 1, and table 1 starts at
  // byte 768. The array's first dimension runs fastest, which matches the component runs set up in
  // INIT.
  std::memcpy(gr_volume_part(obj)->colortable + 768 * table, bytes->value.arr->data, 768);
  if (bytes != value) JIX_Deltmp(bytes);
  return 1;
}

int JIX_igVolumeSetOpacityTable(JIX_HEAPVAR *obj, int table, JIX_VPTR value, JIX_ERRSTATE *errstate) {
  if (!(value->flags & JIX_VAR_ARRAY) || (value->flags & JIX_VAR_STRUCT)) {
    JIX_MessageSyscode2(JIX_M_NOTARRAY, 0, 0, MSG_SUPPRESS, errstate, JIX_VarName(value));
    return 0;
  }
  // Counts elements and ignores the shape, unlike the colour table: a 16 x 16 array passes as
  // well.
  if (value->value.arr->n_elts != 256) {
    JIX_MessageSyscode2(JIX_M_GR2_PAT_BADARR, 0, 0, MSG_SUPPRESS, errstate, "OPACITY_TABLE", "256");
    return 0;
  }
  JIX_VPTR bytes = as_bytes(value, errstate);
  if (!bytes) return 0;
  std::memcpy(gr_volume_part(obj)->opacitytable + 256 * table, bytes->value.arr->data, 256);
  if (bytes != value) JIX_Deltmp(bytes);
  return 1;
}

// Applies the keywords one at a time and does not stop at a bad one: a wrong VOLUME_SELECT is
// recorded while a valid ZBUFFER in the same call still takes effect. Returns early when the
// object disappears.
void JIX_igVolumeSetProperty(JIX_HEAPVAR *obj, GrVolumeSetKw *kw, int init, int *error_flag, int action,
                             JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  Errors errors{errstate ? errstate : &local};
  bool changed = false;
  GrVolumeView *v = gr_volume_part(obj);
  // Renews both obj and v, as either may be stale after a call that can end the object; false
  // means it is gone.
  auto refresh = [&]() -> bool {
    obj = volume_live(id);
    if (!obj) return false;
    v = gr_volume_part(obj);
    return true;
  };
  // Runs one routine that records into its own state and adopts a failure.
  auto step = [&](auto fn) {
    // A fresh state for each routine keeps its failure apart from the pending one, so that adopt
    // can issue the earlier error first.
    JIX_ERRSTATE es{};
    const int ok = fn(&es);
    if (!refresh()) return false;
    if (ok)
      changed = true;
    else
      errors.adopt(es);
    return true;
  };
  const int no_copy = kw->g.gr.it.no_copy_given && kw->g.gr.it.no_copy;
  if (kw->ambient_n == 3) {
    std::memcpy(v->ambient, kw->ambient, sizeof v->ambient);
    changed = true;
  }
  for (int t = 0; t < 2; ++t)
    if (kw->rgb_table_given[t] && kw->rgb_table[t])
      if (!step([&](JIX_ERRSTATE *es) { return JIX_igVolumeSetRGBTable(obj, t, kw->rgb_table[t], es); })) return;
  if (kw->composite_function_given) {
    if (kw->composite_function < 0 || kw->composite_function > 3) {
      errors.record(JIX_M_BADARGVAL, "COMPOSITE_FUNCTION");
    } else {
      v->compositefunc = kw->composite_function;
      changed = true;
    }
  }
  // An undefined variable is treated as if the keyword were absent, so the existing planes stay.
  if (kw->cutting_planes_given && kw->cutting_planes && kw->cutting_planes->type != JIX_TYP_UNDEF) {
    JIX_VPTR c = kw->cutting_planes;
    // Any scalar removes the planes. GetProperty reports -1 for an object without planes, so a
    // value read from such an object can be set on another.
    if (!(c->flags & JIX_VAR_ARRAY)) {
      v->numcutplanes = 0;
      changed = true;
    } else if (c->value.arr->n_elts % 4 != 0) {
      // Four coefficients make a plane, so 10 values are refused here; 28 would make 7 planes and
      // fail the limit of 6 below.
      errors.record(JIX_M_GR2_BAD2DIMS, "CUTTING_PLANES", "4", "N");
    } else if (c->value.arr->n_elts / 4 > 6) {
      errors.record(JIX_M_GR2_VOL_MAXVOL, "CUTTING_PLANES", 6);
    } else {
      JIX_ERRSTATE ces{};
      JIX_VPTR f = c->type == JIX_TYP_FLOAT ? c : JIX_VarTypeConvertErrstate(c, JIX_TYP_FLOAT, MSG_SUPPRESS, &ces);
      if (!f) {
        errors.adopt(ces);
      } else {
        const JIX_MEMINT n = f->value.arr->n_elts;
        if (!refresh()) return;
        v->numcutplanes = static_cast<JIX_LONG>(n / 4);
        // The tests above hold n to 24 at most, that is 6 planes of 4 floats.
        std::memcpy(v->cutplanes, f->value.arr->data, static_cast<size_t>(n) * sizeof(float));
        if (f != c) JIX_Deltmp(f);
        changed = true;
      }
    }
  }
  if (kw->depth_cue_n == 2) {
    v->depth_cue[0] = kw->depth_cue[0];
    v->depth_cue[1] = kw->depth_cue[1];
    // Two equal ends switch depth cueing off, though the pair is still stored and reads back as
    // given.
    set_bit(v->volumeflags, kVolDepthCue, !(kw->depth_cue[0] == kw->depth_cue[1]));
    changed = true;
  }
  if (kw->hints_given) {
    // Keeps the low four bits and leaves the other flags alone: 18 is stored as 18 & 15 = 2.
    v->volumeflags = (v->volumeflags & ~kVolHintsMask) | ((kw->hints & 0xF) << kVolHintsShift);
    // Must follow the store, so that the update sees the new hints; it may end the object, hence
    // the refresh.
    JIX_igVolumeUpdateEDM(obj, 1);
    if (!refresh()) return;
    changed = true;
  }
  if (kw->interpolate_given) {
    set_bit(v->volumeflags, kVolInterpolate, kw->interpolate);
    changed = true;
  }
  if (kw->lighting_model_given) {
    set_bit(v->volumeflags, kVolLighting, kw->lighting_model);
    changed = true;
  }
  for (int t = 0; t < 2; ++t)
    if (kw->opacity_table_given[t] && kw->opacity_table[t])
      if (!step([&](JIX_ERRSTATE *es) { return JIX_igVolumeSetOpacityTable(obj, t, kw->opacity_table[t], es); }))
        return;
  if (kw->render_step_n == 3) {
    const float *r = kw->render_step;
    // The comparisons are negated so that a NaN fails too. The third step may go down to 0.001
    // while the first two stop at 1: 1, 1, 0.5 is accepted, and 0.5, 1, 1 is refused with the old
    // steps kept.
    if (!(r[0] >= 1.0f) || !(r[1] >= 1.0f) || !(r[2] >= 0.001f)) {
      errors.record(JIX_M_GR2_VOL_BADVAL, "RENDER_STEP", "> 1.0");
    } else {
      std::memcpy(v->renderstep, r, sizeof v->renderstep);
      changed = true;
    }
  }
  // Channels load in order, and a new size empties the others. DATA0 and DATA1 of different sizes
  // in one call therefore leave just DATA1.
  for (int i = 0; i < 4; ++i)
    if (kw->data_given[i] && kw->data[i])
      if (!step([&](JIX_ERRSTATE *es) { return JIX_igVolumeSetData(obj, i, kw->data[i], no_copy, es); })) return;
  if (kw->two_sided_given) {
    set_bit(v->volumeflags, kVolTwoSided, kw->two_sided);
    changed = true;
  }
  if (kw->volume_select_given) {
    if (kw->volume_select < 0 || kw->volume_select > 2) {
      errors.record(JIX_M_BADARGVAL, "VOLUME_SELECT");
    } else {
      // Compared before the flags are overwritten, so that setting the same selection again skips
      // the EDM update.
      const bool differs = volume_select(*v) != kw->volume_select;
      v->volumeflags = (v->volumeflags & ~kVolSelectMask) | (kw->volume_select << kVolSelectShift);
      if (differs) {
        JIX_igVolumeUpdateEDM(obj, 1);
        if (!refresh()) return;
      }
      changed = true;
    }
  }
  if (kw->zbuffer_given) {
    set_bit(v->volumeflags, kVolZBuffer, kw->zbuffer);
    changed = true;
  }
  if (kw->zero_opacity_skip_given) {
    set_bit(v->volumeflags, kVolZeroOpacitySkip, kw->zero_opacity_skip);
    changed = true;
  }
  // Comes after the data, because a change of size resets the bounds; a BOUNDS given together with
  // new data is then held against the new limits and survives.
  if (kw->bounds_n == 6) {
    std::memcpy(v->bounds, kw->bounds, sizeof v->bounds);
    clamp_bounds(v);
    changed = true;
  }
  // The range runs to the limit itself, not to the last voxel index: 64 voxels span 0 to 64.
  // Without data the range is left alone.
  if (v->limits[0] || v->limits[1] || v->limits[2])
    igGraphicSetXYZRange(obj, 0, v->limits[0], 0, v->limits[1], 0, v->limits[2]);
  if (changed) JIX_igGraphicSetDirty(obj, 1);
  // INIT has passed the graphic keywords to JIX_igGraphicInit already, so they are applied here
  // for later calls only.
  if (!init) {
    JIX_ERRSTATE ges{};
    int graphic_failed = 0;
    JIX_igGraphicSetProperty(obj, &kw->g, 0, &graphic_failed, MSG_SUPPRESS, &ges);
    if (graphic_failed) errors.adopt(ges);
  }
  if (errors.any) {
    // The flag means that an error is still waiting in the caller's state. With any action other
    // than MSG_SUPPRESS the error is issued here, and the flag goes back to 0 first because the
    // throw may not return.
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) {
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

// Returns a new temporary holding a copy, so changing it leaves the object alone. The caller takes
// it over; GetProperty passes it straight to JIX_VarCopy.
JIX_VPTR JIX_igVolumeGetRGBTable(JIX_HEAPVAR *obj, int table) {
  JIX_MEMINT dims[2] = {256, 3};
  JIX_VPTR tmp = nullptr;
  std::memcpy(JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, 0, &tmp), gr_volume_part(obj)->colortable + 768 * table, 768);
  return tmp;
}

JIX_VPTR JIX_igVolumeGetOpacityTable(JIX_HEAPVAR *obj, int table) {
  JIX_VPTR tmp = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_BYTE, 256, 0, &tmp), gr_volume_part(obj)->opacitytable + 256 * table, 256);
  return tmp;
}

// An empty channel leaves out undefined. Otherwise out gets a copy, or with no_copy the array
// itself, and the channel is emptied. The limits and bounds stay, so data of the same size can be
// put back without losing the subvolume.
void JIX_igVolumeGetData(JIX_HEAPVAR *obj, int channel, JIX_VPTR out, int no_copy) {
  const JIX_HVID id = obj->hvid;
  GrVolumeView *v = gr_volume_part(obj);
  JIX_HEAPVAR *hv = volume_live(v->data[channel]);
  if (!hv) {
    JIX_Delvar(out);
    return;
  }
  if (!no_copy) {
    JIX_VarCopy(&hv->var, out);
    return;
  }
  const JIX_HVID gone = v->data[channel];
  // Moves the array out of the heap variable, leaving a shell that is deleted below. The object is
  // looked up again before its slot is cleared.
  JIX_VarCopy_strip(&hv->var, out, 1);
  if (!(obj = volume_live(id))) return;
  gr_volume_part(obj)->data[channel] = 0;
  delete_var(gone);
}

// Gives the tags the sizes that suit this object. The lists live in storage, which needs at least
// 16 slots and must outlast the use of tags.
void JIX_igVolumeSetTagDims(JIX_HEAPVAR *obj, JIX_STRUCT_TAG_DEF *tags, const GrVolumeAllTags *index,
                            JIX_MEMINT *storage) {
  const GrVolumeView *v = gr_volume_part(obj);
  // storage: room for the dimension lists, in this order.
  JIX_MEMINT *three = storage, *six = storage + 2, *rgb = storage + 4, *cut = storage + 7, *two = storage + 10,
             *t256 = storage + 12, *four = storage + 14;
  // Each list starts with the number of dimensions, followed by the dimensions: 1, 3 is a vector
  // of three and 2, 256, 3 a 256 x 3 array.
  three[0] = 1, three[1] = 3;
  six[0] = 1, six[1] = 6;
  rgb[0] = 2, rgb[1] = 256, rgb[2] = 3;
  two[0] = 1, two[1] = 2;
  t256[0] = 1, t256[1] = 256;
  four[0] = 1, four[1] = 4;
  tags[index->ambient].dims = three;
  tags[index->render_step].dims = three;
  tags[index->bounds].dims = six;
  tags[index->rgb_table[0]].dims = rgb;
  tags[index->rgb_table[1]].dims = rgb;
  tags[index->depth_cue].dims = two;
  tags[index->opacity_table[0]].dims = t256;
  tags[index->opacity_table[1]].dims = t256;
  tags[index->valid_data].dims = four;
  // The tag changes type as well as size: three planes give a 4 x 3 FLOAT array, none a LONG
  // scalar for the -1. JIX_igVolumeGetProperty makes the same test when it fills the tag, and the
  // two must stay alike.
  if (v->numcutplanes > 0) {
    cut[0] = 2, cut[1] = 4, cut[2] = v->numcutplanes;
    tags[index->cutting_planes].dims = cut;
    tags[index->cutting_planes].type = type_code(JIX_TYP_FLOAT);
  } else {
    tags[index->cutting_planes].dims = nullptr;
    tags[index->cutting_planes].type = type_code(JIX_TYP_LONG);
  }
}

void JIX_igVolumeGetProperty(JIX_HEAPVAR *obj, GrVolumeGetKw *kw, JIX_VPTR all, const GrVolumeAllTags *tags,
                             int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // Works from a copy, so the fields read from v stay the same while the caller's variables are
  // being written.
  const GrVolumeView v = *gr_volume_part(obj);
  auto flag = [&](JIX_LONG bit) -> JIX_LONG { return (v.volumeflags & bit) ? 1 : 0; };
  const JIX_LONG hints = volume_hints(v), select = volume_select(v);
  JIX_LONG valid[4];
  // Taken before any data is handed out, so VALID_DATA still shows 1 for a channel that a no_copy
  // request in this same call then empties.
  for (int i = 0; i < 4; ++i) valid[i] = volume_live(v.data[i]) ? 1 : 0;
  if (kw->ambient) store_vector(kw->ambient, JIX_TYP_FLOAT, v.ambient, 3);
  if (kw->bounds) store_vector(kw->bounds, JIX_TYP_LONG, v.bounds, 6);
  if (kw->composite_function) store_long(kw->composite_function, v.compositefunc);
  if (kw->cutting_planes) {
    if (v.numcutplanes > 0) {
      JIX_MEMINT dims[2] = {4, v.numcutplanes};
      JIX_VPTR tmp = nullptr;
      std::memcpy(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, 0, &tmp), v.cutplanes,
                  sizeof(float) * 4 * static_cast<size_t>(v.numcutplanes));
      JIX_VarCopy(tmp, kw->cutting_planes);
    } else {
      store_long(kw->cutting_planes, -1);
    }
  }
  if (kw->depth_cue) store_vector(kw->depth_cue, JIX_TYP_FLOAT, v.depth_cue, 2);
  if (kw->hints) store_long(kw->hints, hints);
  if (kw->interpolate) store_long(kw->interpolate, flag(kVolInterpolate));
  if (kw->lighting_model) store_long(kw->lighting_model, flag(kVolLighting));
  for (int t = 0; t < 2; ++t) {
    if (kw->opacity_table[t]) JIX_VarCopy(JIX_igVolumeGetOpacityTable(obj, t), kw->opacity_table[t]);
    if (kw->rgb_table[t]) JIX_VarCopy(JIX_igVolumeGetRGBTable(obj, t), kw->rgb_table[t]);
  }
  if (kw->render_step) store_vector(kw->render_step, JIX_TYP_FLOAT, v.renderstep, 3);
  if (kw->two_sided) store_long(kw->two_sided, flag(kVolTwoSided));
  if (kw->valid_data) store_vector(kw->valid_data, JIX_TYP_LONG, valid, 4);
  if (kw->volume_select) store_long(kw->volume_select, select);
  if (kw->zbuffer) store_long(kw->zbuffer, flag(kVolZBuffer));
  if (kw->zero_opacity_skip) store_long(kw->zero_opacity_skip, flag(kVolZeroOpacitySkip));
  if (all && tags) {
    std::memcpy(all_field<float>(all, tags->ambient), v.ambient, sizeof v.ambient);
    std::memcpy(all_field<JIX_LONG>(all, tags->bounds), v.bounds, sizeof v.bounds);
    *all_field<JIX_LONG>(all, tags->composite_function) = v.compositefunc;
    // numcutplanes must not change between JIX_igVolumeSetTagDims and this point, since that call
    // fixed the size and type of the field written here.
    if (v.numcutplanes > 0)
      std::memcpy(all_field<float>(all, tags->cutting_planes), v.cutplanes,
                  sizeof(float) * 4 * static_cast<size_t>(v.numcutplanes));
    else
      *all_field<JIX_LONG>(all, tags->cutting_planes) = -1;
    std::memcpy(all_field<float>(all, tags->depth_cue), v.depth_cue, sizeof v.depth_cue);
    *all_field<JIX_LONG>(all, tags->hints) = hints;
    *all_field<JIX_LONG>(all, tags->interpolate) = flag(kVolInterpolate);
    *all_field<JIX_LONG>(all, tags->lighting_model) = flag(kVolLighting);
    for (int t = 0; t < 2; ++t) {
      std::memcpy(all_field<UCHAR>(all, tags->opacity_table[t]), v.opacitytable + 256 * t, 256);
      std::memcpy(all_field<UCHAR>(all, tags->rgb_table[t]), v.colortable + 768 * t, 768);
    }
    std::memcpy(all_field<float>(all, tags->render_step), v.renderstep, sizeof v.renderstep);
    *all_field<JIX_LONG>(all, tags->two_sided) = flag(kVolTwoSided);
    std::memcpy(all_field<JIX_LONG>(all, tags->valid_data), valid, sizeof valid);
    *all_field<JIX_LONG>(all, tags->volume_select) = select;
    *all_field<JIX_LONG>(all, tags->zbuffer) = flag(kVolZBuffer);
    *all_field<JIX_LONG>(all, tags->zero_opacity_skip) = flag(kVolZeroOpacitySkip);
  }
  const int no_copy = kw->g.gr.it.no_copy_given && kw->g.gr.it.no_copy;
  // The data comes after the other volume properties, since no_copy takes it out of the object.
  // The object is looked up for each channel, because handing over the one before may have ended
  // it.
  for (int i = 0; i < 4; ++i) {
    if (!kw->data[i]) continue;
    if (!(obj = volume_live(id))) return;
    JIX_igVolumeGetData(obj, i, kw->data[i], no_copy);
  }
  if (!(obj = volume_live(id))) return;
  JIX_igGraphicGetProperty(obj, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

// Does nothing for a null object or one not marked stale, and reports success, so Cleanup can call
// it without a test. The graphic part is restored first.
int JIX_igVolumeRestore(JIX_HEAPVAR *obj, int, JIX_ERRSTATE *errstate) {
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  const JIX_HVID id = obj->hvid;
  if (!JIX_igGraphicRestore(obj, 0, nullptr, errstate)) return 0;
  if (!(obj = volume_live(id))) return 0;
  const GrVolumeView *v = gr_volume_part(obj);
  // Puts back the NOAUTO mark that SetData gives a new channel variable; the EDM volume is treated
  // the same way below.
  for (JIX_HVID d : v->data)
    if (JIX_HEAPVAR *hv = volume_live(d)) hv->flags |= JIX_HV_NOAUTO;
  if (JIX_HEAPVAR *hv = volume_live(v->edm_volume)) hv->flags |= JIX_HV_NOAUTO;
  // Cleared last, so a failed graphic restore returns with this step not done.
  obj->flags &= ~JIX_HV_STALE;
  return 1;
}

// Tears down in a fixed order: restore a stale object, destroy what is tied to its id, delete the
// volume's own heap variables, then clean up the graphic part. A step that fails returns 0 and the
// later ones do not run.
int JIX_igVolumeCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  if (!JIX_igVolumeRestore(obj, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(obj = volume_live(id))) return 0;
  GrVolumeView *v = gr_volume_part(obj);
  // The ids are copied out and the fields zeroed before the deletes, so a second cleanup finds
  // nothing left to delete twice.
  JIX_HVID gone[5] = {v->data[0], v->data[1], v->data[2], v->data[3], v->edm_volume};
  for (JIX_HVID &d : v->data) d = 0;
  v->edm_volume = 0;
  for (JIX_HVID g : gone) delete_var(g);
  if (!(obj = volume_live(id))) return 0;
  return JIX_igGraphicCleanup(obj, action, errstate);
}

// Creates the same descriptors as INIT does with its register keyword, but an exception goes
// straight to the caller and the object is not cleaned up.
void JIX_igVolumeRegisterProperties(JIX_HEAPVAR *obj) { register_descriptors(obj); }

}  // extern "C"
