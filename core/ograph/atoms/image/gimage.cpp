// JIXgrImage: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, the restore step, the
// data check, the property descriptors and the process-wide tile cache size.
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/image/gimage.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/prefs.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Every keyword in the image's own SET table carries both masks, so INIT and SETPROPERTY accept
// the same names and fill the same record.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
// 2^31. JIX_igImageCheckData refuses arrays with this many elements or more, so 2147483647
// elements is the largest count it lets through.
constexpr JIX_MEMINT kMax32 = JIX_MEMINT(1) << 31;

using SetKw = GrImageSetKw;
using GetKw = GrImageGetKw;

// The tile cache size in megabytes; -1 until the first INIT.
int g_tile_cache_size = -1;
// Bytes of available memory a test has set, or -1 for the system's answer.
JIX_LONG64 g_memory_for_test = -1;

// Exactly two values are accepted. This entry has no "given" flag: the count lands in
// blend_function_n, and igImageSetProperty takes a count of 2 as the sign that the keyword was
// passed.
const JIX_KW_ARR_DESC k_blend = {JIX_KW_OFFSET(SetKw, blend_function), 2, 2, JIX_KW_OFFSET(SetKw, blend_function_n)};

// Joins the image's own keywords to the graphic base's entries. The table is built on the first
// call and kept for the life of the process, so the pointer gr_image_set_table hands out stays
// valid.
const std::vector<JIX_KW_ITEM> &set_table() {
// E describes a scalar that keyword processing converts to type t; the companion field##_given
// member tells an absent keyword from one passed as zero.
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
// V hands over the caller's variable unconverted. igImageSetProperty needs that to tell scalars,
// arrays and undefined values apart and to report its own length and range errors.
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {{"BLEND_FUNCTION", JIX_TYP_LONG, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_blend)},
       E("CHANNEL", JIX_TYP_LONG, channel),
       V("DATA", data),
       E("DEPTH_OFFSET", JIX_TYP_LONG, depth_offset),
       V("DIMENSIONS", dimensions),
       E("GREYSCALE", JIX_TYP_LONG, greyscale),
       E("IMAGE_1D", JIX_TYP_LONG, image_1d),
       E("INTERLEAVE", JIX_TYP_LONG, interleave),
       E("INTERNAL_DATA_TYPE", JIX_TYP_LONG, internal_data_type),
       E("INTERPOLATE", JIX_TYP_LONG, interpolate),
       V("LOCATION", location),
       E("ORDER", JIX_TYP_LONG, order),
       E("RENDER_METHOD", JIX_TYP_LONG, render_method),
       E("RESET_DATA", JIX_TYP_LONG, reset_data),
       V("SHARE_DATA", share_data),
       V("SUB_RECT", sub_rect),
       E("TILE_BORDER_SIZE", JIX_TYP_LONG, tile_border_size),
       V("TILE_COLOR", tile_color),
       E("TILE_CURRENT_LEVEL", JIX_TYP_LONG, tile_current_level),
       V("TILE_DIMENSIONS", tile_dimensions),
       E("TILE_LEVEL_MODE", JIX_TYP_LONG, tile_level_mode),
       E("TILE_NUM_LEVELS", JIX_TYP_LONG, tile_num_levels),
       E("TILE_SHOW_BOUNDARIES", JIX_TYP_LONG, tile_show_boundaries),
       V("TILED_IMAGE_DIMENSIONS", tiled_image_dimensions),
       E("TILING", JIX_TYP_LONG, tiling),
       E("TRANSFORM_MODE", JIX_TYP_LONG, transform_mode)});
#undef V
#undef E
  return t;
}

// The GET counterpart of set_table, also built once. JIX_KW_ZERO leaves a null pointer for a
// keyword that was not passed, which is what the pointer tests in igImageGetProperty rely on.
const std::vector<JIX_KW_ITEM> &get_table() {
// O describes an output variable. There is no "given" flag, since the pointer itself says whether
// the value was asked for.
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(gr_graphic_get_entries(), {O("BLEND_FUNCTION", blend_function),
                                                  O("CHANNEL", channel),
                                                  O("DATA", data),
                                                  O("DEPTH_OFFSET", depth_offset),
                                                  O("DIMENSIONS", dimensions),
                                                  O("GREYSCALE", greyscale),
                                                  O("IMAGE_1D", image_1d),
                                                  O("INTERLEAVE", interleave),
                                                  O("INTERNAL_DATA_TYPE", internal_data_type),
                                                  O("INTERPOLATE", interpolate),
                                                  O("LOCATION", location),
                                                  O("ORDER", order),
                                                  O("RENDER_METHOD", render_method),
                                                  O("SUB_RECT", sub_rect),
                                                  O("TILED_IMAGE_DIMENSIONS", tiled_image_dimensions),
                                                  O("TILE_BORDER_SIZE", tile_border_size),
                                                  O("TILE_COLOR", tile_color),
                                                  O("TILE_CURRENT_LEVEL", tile_current_level),
                                                  O("TILE_DIMENSIONS", tile_dimensions),
                                                  O("TILE_LEVEL_MODE", tile_level_mode),
                                                  O("TILE_NUM_LEVELS", tile_num_levels),
                                                  O("TILE_SHOW_BOUNDARIES", tile_show_boundaries),
                                                  O("TILING", tiling),
                                                  O("TRANSFORM_MODE", transform_mode)});
#undef O
  return t;
}

// The 41 tags of the ALL structure, in their order.
enum AllTag {
  // The enumerators are positions in kAllNames, which is in alphabetical order of the tag names. A
  // new tag must go in at the same place in both lists, or values would be written under the wrong
  // tag.
  kAlpha,
  kBlend,
  kChannel,
  kClip,
  kColor,
  kCompVersion,
  kDepthOffset,
  kDtd,
  kDtf,
  kDwd,
  kDims,
  kGrey,
  kHide,
  kImage1d,
  kInterleave,
  kIntType,
  kInterp,
  kLocation,
  kName,
  kOrder,
  kPalette,
  kParent,
  kRender,
  kShader,
  kSubRect,
  kTiledDims,
  kTileBorder,
  kTileColor,
  kTileLevel,
  kTileDims,
  kTileMode,
  kTileNum,
  kTileShow,
  kTiling,
  kTransform,
  kXConv,
  kXRange,
  kYConv,
  kYRange,
  kZConv,
  kZRange,
  kAllCount
};
// Catches an added or removed enumerator. It does not check the order, nor that kAllNames has a
// row for each position: a short initializer would be filled with empty rows without an error.
static_assert(kAllCount == 41);
// Translates the fields of GrImageAllTags into positions of the ALL structure. The inner braces
// are the part belonging to the graphic base. The initializers are positional, so they follow the
// member order of GrImageAllTags and not the alphabetical order of the enum.
constexpr GrImageAllTags kAllTags{{{kCompVersion, kName, kHide, kParent, kAlpha, kClip, kColor, kDtd, kDtf, kDwd,
                                    kPalette, kShader, kXConv, kXRange, kYConv, kYRange, kZConv, kZRange}},
                                  kBlend,
                                  kChannel,
                                  kDepthOffset,
                                  kDims,
                                  kGrey,
                                  kImage1d,
                                  kInterleave,
                                  kIntType,
                                  kInterp,
                                  kLocation,
                                  kOrder,
                                  kRender,
                                  kSubRect,
                                  kTiledDims,
                                  kTileBorder,
                                  kTileColor,
                                  kTileLevel,
                                  kTileDims,
                                  kTileMode,
                                  kTileNum,
                                  kTileShow,
                                  kTiling,
                                  kTransform};

// The types here are starting values and carry no dimensions. igImageSetTagDims works on a copy of
// the table, adding the vector lengths and changing TILE_COLOR to bytes when the image has a
// colour.
const AtomAllTag kAllNames[kAllCount] = {{"ALPHA_CHANNEL", JIX_TYP_FLOAT},
                                         {"BLEND_FUNCTION", JIX_TYP_LONG},
                                         {"CHANNEL", JIX_TYP_LONG},
                                         {"CLIP_PLANES", JIX_TYP_DOUBLE},
                                         {"COLOR", JIX_TYP_BYTE},
                                         {"COMPONENT_VERSION", JIX_TYP_INT},
                                         {"DEPTH_OFFSET", JIX_TYP_LONG},
                                         {"DEPTH_TEST_DISABLE", JIX_TYP_LONG},
                                         {"DEPTH_TEST_FUNCTION", JIX_TYP_LONG},
                                         {"DEPTH_WRITE_DISABLE", JIX_TYP_LONG},
                                         {"DIMENSIONS", JIX_TYP_DOUBLE},
                                         {"GREYSCALE", JIX_TYP_LONG},
                                         {"HIDE", JIX_TYP_LONG},
                                         {"IMAGE_1D", JIX_TYP_LONG},
                                         {"INTERLEAVE", JIX_TYP_LONG},
                                         {"INTERNAL_DATA_TYPE", JIX_TYP_LONG},
                                         {"INTERPOLATE", JIX_TYP_LONG},
                                         {"LOCATION", JIX_TYP_DOUBLE},
                                         {"NAME", JIX_TYP_STRING},
                                         {"ORDER", JIX_TYP_LONG},
                                         {"PALETTE", JIX_TYP_OBJREF},
                                         {"PARENT", JIX_TYP_OBJREF},
                                         {"RENDER_METHOD", JIX_TYP_LONG},
                                         {"SHADER", JIX_TYP_OBJREF},
                                         {"SUB_RECT", JIX_TYP_FLOAT},
                                         {"TILED_IMAGE_DIMENSIONS", JIX_TYP_LONG},
                                         {"TILE_BORDER_SIZE", JIX_TYP_LONG},
                                         {"TILE_COLOR", JIX_TYP_LONG},
                                         {"TILE_CURRENT_LEVEL", JIX_TYP_LONG},
                                         {"TILE_DIMENSIONS", JIX_TYP_LONG},
                                         {"TILE_LEVEL_MODE", JIX_TYP_LONG},
                                         {"TILE_NUM_LEVELS", JIX_TYP_LONG},
                                         {"TILE_SHOW_BOUNDARIES", JIX_TYP_LONG},
                                         {"TILING", JIX_TYP_LONG},
                                         {"TRANSFORM_MODE", JIX_TYP_LONG},
                                         {"XCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"XRANGE", JIX_TYP_DOUBLE},
                                         {"YCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"YRANGE", JIX_TYP_DOUBLE},
                                         {"ZCOORD_CONV", JIX_TYP_DOUBLE},
                                         {"ZRANGE", JIX_TYP_DOUBLE}};

// A zero handle or a variable that has already gone is skipped, so callers can pass an old handle
// without testing it.
void delete_var(JIX_HVID id) {
  if (image_live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// A check whose message replaces a pending one without printing it.
void record_replacing(ItErrors &errors, int code, const char *a = nullptr) {
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errors.es, a);
  errors.any = true;
}

// JIX_M_VECTOR_WRONGLEN for a vector of the wrong length.
void record_length(ItErrors &errors, int n, const char *name) {
  // The error state holds one message. A message already waiting there is issued as information
  // before the new one takes its place, so it is not lost.
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  JIX_MessageSyscode2(JIX_M_VECTOR_WRONGLEN, 0, 0, MSG_SUPPRESS, errors.es, n, name);
  errors.any = true;
}

// The error a called service left in es becomes the recorded one.
void record_from(ItErrors &errors, JIX_ERRSTATE &es) {
  // As in record_length, the waiting message has to go out before the assignment below overwrites
  // it.
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  *errors.es = es;
  errors.any = true;
}

// The n values of v converted to type, into out; false (recorded) when the
// conversion failed.
template <class T> bool values_of(JIX_VPTR v, int type, T *out, JIX_MEMINT n, ItErrors &errors) {
  // A separate state keeps the conversion's message away from the recorded one until record_from
  // has dealt with the latter.
  JIX_ERRSTATE ces{};
  // The caller must have checked that v holds at least n elements; the copy below does not look at
  // the count.
  JIX_VPTR c = JIX_VarTypeConvertErrstate(v, type, MSG_SUPPRESS, &ces);
  if (!c) {
    record_from(errors, ces);
    return false;
  }
  // An array's values are in its data block, a scalar's in the variable itself.
  const T *src = (c->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const T *>(c->value.arr->data)
                                            : reinterpret_cast<const T *>(&c->value);
  std::copy(src, src + n, out);
  // The conversion can hand back v itself when the type already fits. That variable belongs to the
  // caller, so only a different one is released.
  if (c != v) JIX_Deltmp(c);
  return true;
}

bool is_array(JIX_VPTR v) { return v && (v->flags & JIX_VAR_ARRAY); }

// The range is the rectangle from LOCATION to LOCATION plus DIMENSIONS, flat in z. A location of
// (10, 20) and dimensions of 100 by 50 give x 10 to 110, y 20 to 70 and z 0 to 0; the third
// location value plays no part.
void set_ranges(JIX_HEAPVAR *obj) {
  const GrImageView *m = gr_image_part(obj);
  igGraphicSetXYZRange(obj, m->location[0], m->location[0] + m->dimensions[0], m->location[1],
                       m->location[1] + m->dimensions[1], 0, 0);
}

// DIMENSIONS follow the data's width and height.
void dims_from_data(JIX_HEAPVAR *obj) {
  // Without usable data the query returns 0 and the present dimensions stay. Callers check
  // kImageUserDims themselves, because this function would overwrite dimensions the user has set.
  GrImageView *m = gr_image_part(obj);
  JIX_GR_IMAGE_DIMS d{};
  if (JIX_igImageGetDimensions(m, &d)) {
    m->dimensions[0] = d.width;
    m->dimensions[1] = d.height;
  }
}

// Takes the accepted data (the caller's variable or a converted temporary)
// as the image's DATA, through fn (a new data object, or the current one's
// value replaced).
template <class Fn> JIX_HVID take_data(JIX_VPTR given, JIX_VPTR accepted, bool no_copy, Fn fn) {
  // A different pointer means JIX_igImageCheckData converted the value, so this function has a
  // temporary to release.
  const bool temp = accepted != given;
  // Read before fn runs, because taking over the value can change the flags of the caller's
  // variable.
  const bool dynamic = (given->flags & JIX_VAR_DYNAMIC) != 0;
  // The second argument tells fn whether it may take the value over instead of copying it: 1 for a
  // converted temporary, which nobody else needs, and for NO_COPY; 0 for a plain pass of the
  // caller's own array.
  const JIX_HVID pdata = fn(accepted, (temp || no_copy) ? 1 : 0);
  if (temp) JIX_Deltmp(accepted);
  // A no-copy take of a converted value leaves the caller's variable as a
  // no-copy take of the value itself would.
  if (temp && no_copy && dynamic && !(given->flags & JIX_VAR_TEMP)) JIX_Delvar(given);
  return pdata;
}

// Registers the full set of property descriptors, for INIT with REGISTER_PROPERTIES and for
// JIX_igImageRegisterProperties.
void register_descriptors(JIX_HEAPVAR *obj) {
  // The handle is kept instead of the pointer, since creating a descriptor may make the object's
  // address out of date.
  const JIX_HVID id = obj->hvid;
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description, *enumlist;
    double lo, hi, step;
  };
  // Columns follow Row: type, hide, sensitive, advanced, then the texts and the range. CHANNEL is
  // the one row with a range, 0 to 16777215, which is 0xFFFFFF, the default INIT gives it.
  static const Row rows[] = {
      {"CHANNEL", "Color channel", 2, 1, 0, 1, "Color channels to draw", nullptr, 0, 16777215, 0},
      {"DEPTH_OFFSET", "Depth offset", 2, 0, 1, 1, "Depth offset in Z-buffer units", nullptr, 0, 0, 0},
      {"GREYSCALE", "Grayscale", 1, 0, 1, 1, "Greyscale", nullptr, 0, 0, 0},
      {"INTERLEAVE", "Interleaving", 9, 1, 0, 1, "Interleaving", "Pixel,Scanline,Planar", 0, 0, 0},
      {"INTERPOLATE", "Interpolation", 9, 0, 1, 1, "Interpolation", "Nearest neighbor,Bilinear", 0, 0, 0},
      {"ORDER", "Row order", 9, 0, 1, 1, "Row order", "Bottom-to-top,Top-to-bottom", 0, 0, 0},
      {"BLEND_FUNCTION", "Blend function", 0, 1, 0, 1, "Blend Function", nullptr, 0, 0, 0},
      {"DIMENSIONS", "Draw dimensions", 0, 1, 0, 1, "Dimensions", nullptr, 0, 0, 0},
      {"LOCATION", "Location", 0, 1, 0, 1, "Location", nullptr, 0, 0, 0},
      {"RENDER_METHOD", "Render method", 9, 0, 1, 1, "Render method", "Texture,Pixel Primitive", 0, 0, 0},
      {"SUB_RECT", "Sub-rectangle", 0, 1, 0, 1, "Sub-rectangle", nullptr, 0, 0, 0},
      {"TILING", "Tiling", 1, 1, 0, 1, "Tiling", nullptr, 0, 0, 0},
      {"TILED_IMAGE_DIMENSIONS", "Tiled image dimensions", 0, 1, 0, 1, "Tiled image dimensions", nullptr, 0, 0, 0},
      {"TILE_BORDER_SIZE", "Tile border size", 2, 1, 0, 1, "Tile border size", nullptr, 0, 0, 0},
      {"TILE_DIMENSIONS", "Tile dimensions", 0, 1, 0, 1, "Tile Dimensions", nullptr, 0, 0, 0},
      {"TILE_LEVEL_MODE", "Tiling level mode", 9, 1, 0, 1, "Tiling level mode", "Manual,Automatic", 0, 0, 0},
      {"TILE_CURRENT_LEVEL", "Current tile level", 2, 1, 0, 1, "Current tile level", nullptr, 0, 0, 0},
      {"TILE_NUM_LEVELS", "Tile num levels", 2, 1, 0, 1, "Number of tile levels", nullptr, 0, 0, 0},
      {"TILE_COLOR", "Tile color", 0, 1, 0, 1, "Tile color", nullptr, 0, 0, 0},
      {"TILE_SHOW_BOUNDARIES", "Show tile boundaries", 1, 1, 0, 1, "Show tile boundaries", nullptr, 0, 0, 0},
      {"TRANSFORM_MODE", "Transform Mode", 9, 0, 1, 1, "Transform mode", "2D,3D", 0, 0, 0},
  };
  for (const Row &r : rows) {
    // Looked up again for each row. If the object has gone, the remaining rows are dropped without
    // an error, and igImageInit finds that out with its own lookup.
    JIX_HEAPVAR *self = image_live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, r.advanced,
                                   r.description, r.enumlist, r.lo, r.hi, r.step);
  }
}

// The descriptors older versions lacked, registered on restore.
void register_restored_descriptors(JIX_HEAPVAR *obj) {
  const JIX_HVID id = obj->hvid;
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive;
    const char *description, *enumlist;
  };
  // A null description means the name is used in its place, as the call below arranges. These rows
  // have no advanced column, and zero is passed for it.
  static const Row rows[] = {
      {"DEPTH_OFFSET", "Depth Offset", 2, 0, 1, "Depth offset in Z-buffer units", nullptr},
      {"RENDER_METHOD", "Render Method", 9, 0, 1, "Render Method", "Texture,Pixel Primitive"},
      {"TILING", "Tiling", 1, 1, 0, nullptr, nullptr},
      {"TILED_IMAGE_DIMENSIONS", "Tiled image dimensions", 0, 1, 0, nullptr, nullptr},
      {"TILE_DIMENSIONS", "Tile dimensions", 0, 1, 0, "Tile dimensions", nullptr},
      {"TILE_LEVEL_MODE", "Tiling level mode", 9, 1, 0, nullptr, "Manual, Automatic"},
      {"TILE_CURRENT_LEVEL", "Current tile level", 2, 1, 0, nullptr, nullptr},
      {"TILE_NUM_LEVELS", "Tile num levels", 2, 1, 0, "Number of tile levels", nullptr},
      {"TILE_COLOR", "Tile color", 0, 1, 0, nullptr, nullptr},
      {"TILE_SHOW_BOUNDARIES", "Show tile boundaries", 1, 1, 0, nullptr, nullptr},
      {"TRANSFORM_MODE", "Transform Mode", 9, 0, 1, "Transform Mode", "2D,3D"},
  };
  for (const Row &r : rows) {
    // The same lookup per row as in register_descriptors; JIX_igImageRestore checks the object
    // again after this returns.
    JIX_HEAPVAR *self = image_live(id);
    if (!self) return;
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive, 0,
                                   r.description ? r.description : r.name, r.enumlist, 0, 0, 0);
  }
}

// The available physical memory in bytes.
JIX_LONG64 available_memory() {
  // Zero is a valid test value and means no memory; a negative one returns to the system's answer.
  if (g_memory_for_test >= 0) return g_memory_for_test;
  if (FILE *f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    // Stays -1 when no line matches, which sends control on to the sysconf fallback after the file
    // is closed.
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    std::fclose(f);
    // The file gives kibibytes, the caller expects bytes.
    if (kb >= 0) return static_cast<JIX_LONG64>(kb) * 1024;
  }
  // sysconf returns -1 when it cannot answer. The result is then 0, which
  // JIX_igImageInitTileCacheSize treats like a machine with no memory to spare.
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<JIX_LONG64>(pages) * size : 0;
}

}  // namespace

// The lookup used throughout for handles that may be stale: null for handle 0 and for a variable
// that no longer exists. Code that calls out to other services repeats it before touching the
// object again.
JIX_HEAPVAR *image_live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Finds the image's fields by tag name in the object's own structure definition, so the offset is
// right for whatever class the object has. The pointer leads into the object's data and has to be
// fetched again whenever the object is. A missing tag does not return here, because of
// MSG_LONGJMP.
GrImageView *gr_image_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRIMAGE_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrImageView *>(obj->var.value.s.arr->data + off);
}

bool gr_is_image(JIX_HEAPVAR *obj) {
  return obj && (obj->flags & JIX_HV_OBJ) && gr_has_class(obj, kPredef_JIXGRIMAGE);
}

// Returns null for both a dead data variable and one that is undefined, so a non-null result has a
// value that can be read.
JIX_HEAPVAR *gr_image_data(const GrImageView *image) {
  JIX_HEAPVAR *hv = image_live(image->data);
  return hv && hv->var.type != JIX_TYP_UNDEF ? hv : nullptr;
}

const JIX_KW_ITEM *gr_image_set_table() { return set_table().data(); }
const JIX_KW_ITEM *gr_image_get_table() { return get_table().data(); }

void image_set_available_memory_for_test(JIX_LONG64 bytes) { g_memory_for_test = bytes; }
void image_set_tile_cache_size_for_test(int mb) { g_tile_cache_size = mb; }

// Handles GETPROPERTY for single keywords and for ALL. For ALL the structure is made first, with
// tag sizes taken from this object, and igImageGetProperty then fills it along with the keyword
// outputs.
void gr_image_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = ImageMethods::self(argv[0]);
  JIX_VPTR all = nullptr;
  AtomAllList tags;
  // The tag list keeps pointers into this record, so it must live until the structure has been
  // made.
  GrImageTagDims dims{};
  if (kw.g.gr.it.all) {
    tags = AtomAllList(kAllNames);
    // Has to run before make: the vector lengths and the type of TILE_COLOR decide the layout of
    // the structure.
    igImageSetTagDims(self, &dims, &kAllTags, tags.data());
    all = tags.make();
  }
  // kw is a structured binding, which C++17 does not let a lambda capture directly; the
  // init-capture carries its address in instead.
  atom_get_all(all, kw.g.gr.it.all, [&, record = &kw] {
    igImageGetProperty(self, record, all, all ? &kAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

}  // namespace jix

using namespace jix;

extern "C" {

// Works out width, height and channels from the data array's dimensions and the INTERLEAVE and
// IMAGE_1D settings. Without data it returns 0 and leaves dims untouched.
int JIX_igImageGetDimensions(const GrImageView *image, JIX_GR_IMAGE_DIMS *dims) {
  JIX_HEAPVAR *hv = image ? gr_image_data(image) : nullptr;
  if (!hv) return 0;
  // Missing dimensions count as 1, so a scalar comes out as 1 by 1 with one channel. Dimensions
  // past the third are ignored.
  JIX_MEMINT d[3] = {1, 1, 1};
  int n = 0;
  if (hv->var.flags & JIX_VAR_ARRAY) {
    const JIX_ARRAY *a = hv->var.value.arr;
    n = a->n_dim;
    for (int k = 0; k < n && k < 3; ++k) d[k] = a->dim[k];
  }
  JIX_MEMINT w = d[0], h = 1, c = 1;
  // In a one-dimensional image a second dimension is about channels and not rows, so the height
  // stays 1. With interleave 0 a [3, 256] array is 256 texels of 3 channels; with the other
  // settings the same image is [256, 3].
  if (image->image_1d) {
    if (n >= 2) {
      if (image->interleave == 0) {
        w = d[1];
        c = d[0];
      } else {
        c = d[1];
      }
    }
  } else if (n == 2) {
    // Two dimensions are one channel of width by height, whatever the interleave says.
    h = d[1];
  } else if (n >= 3) {
    // The interleave names the position of the channel dimension. A 640 by 480 image with 3
    // channels is [3, 640, 480] for 0, [640, 3, 480] for 1 and [640, 480, 3] for 2.
    switch (image->interleave) {
      case 1:
        h = d[2];
        c = d[1];
        break;
      case 2:
        h = d[1];
        c = d[2];
        break;
      default:
        w = d[1];
        h = d[2];
        c = d[0];
    }
  }
  dims->width = static_cast<int32_t>(w);
  dims->height = static_cast<int32_t>(h);
  dims->channels = static_cast<int32_t>(c);
  return 1;
}

// Counts the halvings needed until the image fits in one tile, plus one for the full size. With
// 1024 by 1024 tiles, 4096 by 2048 becomes 2048 by 1024, then 1024 by 512, which fits: 3 levels.
int gImage_CalcNumLevels(const JIX_LONG tile_dims[2], const JIX_LONG image_dims[2]) {
  JIX_LONG w = image_dims[0], h = image_dims[1];
  int levels = 1;
  // The halving also stops when either side is down to 1, so a 5000 by 1 image has a single level,
  // as does one with a zero side. The shift drops remainders: 1025 becomes 512.
  while (w > 1 && h > 1 && (w > tile_dims[0] || h > tile_dims[1])) {
    w >>= 1;
    h >>= 1;
    ++levels;
  }
  return levels;
}

int igImageGetTileCacheSize(void) { return g_tile_cache_size; }

// Called once, by the first INIT. Lowers the preferred size when memory is short, in whole
// megabytes.
int JIX_igImageInitTileCacheSize(void) {
  const JIX_LONG p = JIX_PrefValueJIX_GR_TILECACHESIZE();
  // The shift turns bytes into megabytes, and 256 of them are left for other uses. With a
  // preference of 1024, 1000 MB available gives 744.
  const JIX_LONG64 a = (available_memory() >> 20) - 256;
  // The reduced size does not go below 256: with the same preference, 400 MB available leaves 144,
  // which is raised to 256. The wide type matters because the difference can be negative.
  if (a < p) return static_cast<int>(std::max<JIX_LONG64>(a, 256));
  return p;
}

// Runs when the preference is committed and takes its value as it stands, without the comparison
// with available memory made at the first INIT.
void JIX_igImageTileCacheCommit(void) { g_tile_cache_size = JIX_PrefValueJIX_GR_TILECACHESIZE(); }

// Decides whether v can be image data and in which form. On success it returns 1, with result
// either v itself or a converted temporary that the caller has to release; on failure it returns
// 0, with result null, the message in errstate and error_flag set.
int JIX_igImageCheckData(JIX_VPTR v, JIX_VPTR *result, int internal_type, int tile, int one_d, int render_method,
                         int *error_flag, JIX_ERRSTATE *errstate) {
  *result = nullptr;
  // A message already waiting in errstate is issued as information first. The zero this returns is
  // handed straight on as the result of the check.
  auto fail = [&](int code, const char *arg) {
    if (errstate && errstate->code) JIX_MessageThrowErrstate(MSG_INFO, errstate);
    JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, errstate, arg);
    if (error_flag) *error_flag = 1;
    return 0;
  };
  if (!is_array(v)) return fail(JIX_M_NOTARRAY, "image");
  const JIX_ARRAY *a = v->value.arr;
  // The limit is on the element count, not on bytes, and it applies before any conversion is
  // tried, so an oversized array is not copied first.
  if (a->n_elts >= kMax32) return fail(JIX_M_NOMEMINT64, JIX_VarName(v));
  if (!(a->n_dim == 2 || a->n_dim == 3 || (a->n_dim == 1 && (tile || one_d))))
    return fail(JIX_M_GR2_IMAGEARRDIM, "2 or 3");
  // With an internal data type set, and a render method other than 1, the values are kept in their
  // own type. A float array then passes unchanged and a double array is refused, whereas with
  // internal type 0 the double array would be converted to bytes below.
  if (internal_type != 0 && render_method != 1) {
    if (v->type != JIX_TYP_BYTE && v->type != JIX_TYP_UINT && v->type != JIX_TYP_INT && v->type != JIX_TYP_FLOAT) {
      JIX_MessageSyscode2(JIX_M_IMGSTATS_ISBADTYPE, 0, 0, MSG_SUPPRESS, errstate, "Image");
      if (error_flag) *error_flag = 1;
      return 0;
    }
    *result = v;
    // No conversion took place, so result equals v and take_data sees that there is no temporary
    // to release.
    return 1;
  }
  // The default route: texels are stored as bytes. The conversion writes its own message into
  // errstate, so a failure needs just the flag.
  JIX_VPTR c = JIX_VarTypeConvertErrstate(v, JIX_TYP_BYTE, MSG_SUPPRESS, errstate);
  if (!c) {
    if (error_flag) *error_flag = 1;
    return 0;
  }
  *result = c;
  return 1;
}

// Builds an image in a fixed order: the graphic base, the defaults, the settings the data check
// depends on, the data, the descriptors, the remaining keywords, and then the values derived from
// them. Returns 1 when it is done. A reported failure goes through fail, which takes the half-made
// image apart; if the object itself disappears, 0 is returned with no message.
int igImageInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrImageSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  // Kept because obj may no longer be valid after calls to other services; the steps below fetch
  // the object again through it.
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  // Gives the steps a place for their message even when the caller passed none.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  auto fail = [&]() -> int {
    // Cleanup gets no error state of its own caller's, so that its messages do not replace the one
    // in es, which is thrown afterwards.
    if (JIX_HEAPVAR *self = image_live(id)) igImageCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_igGraphicInit(obj, argc, argv, &kw->g, MSG_SUPPRESS, es)) return fail();
  JIX_HEAPVAR *self = image_live(id);
  if (!self) return 0;
  // 2.
  GrImageView *m = gr_image_part(self);
  *m = GrImageView{};
  // The assignment above has reset the whole image part to its member defaults. These are the
  // fields that need another starting value, so they must be set after it.
  m->version = kImageVersion;
  m->channel = 0xFFFFFF;
  m->tile_dimensions[0] = m->tile_dimensions[1] = 1024;
  // 3.
  if (kw->internal_data_type_given && kw->internal_data_type >= 0 && kw->internal_data_type <= 3)
    m->internal_data_type = kw->internal_data_type;
  // IMAGE_1D and RENDER_METHOD are copied ahead of igImageSetProperty because the data check reads
  // them. A render method outside 0 to 2 is still caught there, and INIT then fails.
  if (kw->image_1d_given) m->image_1d = kw->image_1d;
  if (kw->render_method_given) m->render_method = kw->render_method;
  const bool no_copy = kw->g.gr.it.no_copy_given && kw->g.gr.it.no_copy;
  // 4.
  if (argc > 1 && argv[1]) {
    JIX_VPTR accepted = nullptr;
    int error = 0;
    if (!JIX_igImageCheckData(argv[1], &accepted, m->internal_data_type, 0, m->image_1d, m->render_method, &error,
                              es))
      return fail();
    // On INIT the image gets a new data object, unlike SETPROPERTY, which replaces the value in
    // the current one. The lambda looks the object up at the moment of the call.
    const JIX_HVID pdata = take_data(argv[1], accepted, no_copy, [&](JIX_VPTR value, int take) {
      return JIX_igGraphicNewDataObject(image_live(id), value, take);
    });
    // Making the data object may have changed or removed the image, so the handle is stored
    // through a fresh pointer.
    if (!(self = image_live(id))) return 0;
    gr_image_part(self)->data = pdata;
  }
  // 5.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // An exception from registration would bypass fail, so the image is cleaned up here before the
    // exception goes on to the caller.
    try {
      register_descriptors(self);
    } catch (...) {
      if (JIX_HEAPVAR *h = image_live(id)) igImageCleanup(h, MSG_INFO, nullptr);
      throw;
    }
  }
  // 6.
  if (!(self = image_live(id))) return 0;
  int error = 0;
  // MSG_SUPPRESS is needed for error to come back set: with another action igImageSetProperty
  // clears the flag and throws the message itself. Here fail cleans up first and then throws once
  // with INIT's own action.
  igImageSetProperty(self, kw, 1, &error, MSG_SUPPRESS, es);
  if (error) return fail();
  if (!(self = image_live(id))) return 0;
  m = gr_image_part(self);
  // 7.
  if (!(m->imageflags & kImageUserDims)) {
    // A tiled image may have no data array yet, so its size comes from TILED_IMAGE_DIMENSIONS.
    // Dimensions the user gave keep precedence over both sources.
    if (m->tiling == 1) {
      m->dimensions[0] = m->tiled_image_dimensions[0];
      m->dimensions[1] = m->tiled_image_dimensions[1];
    } else {
      dims_from_data(self);
    }
  }
  // 8.
  if (m->tile_num_levels <= 0 && m->tiling == 1 && m->tiled_image_dimensions[0] > 0 &&
      m->tiled_image_dimensions[1] > 0)
    m->tile_num_levels = gImage_CalcNumLevels(m->tile_dimensions, m->tiled_image_dimensions);
  // 9.
  JIX_igGraphicSetRangeValid(self, 1);
  // Has to follow step 7, because the ranges are computed from the dimensions settled there.
  set_ranges(self);
  // 10.
  if (!m->tile_color) {
    // Reached when TILE_COLOR was not passed. The null argument asks for the default colour;
    // making it can fail, in which case INIT fails too.
    const JIX_HVID black = JIX_igMakeSingleColorPtr(nullptr, 1, MSG_SUPPRESS, es);
    if (!black) return fail();
    // The object is fetched again before the new handle is stored in it.
    if (!(self = image_live(id))) return 0;
    gr_image_part(self)->tile_color = black;
  }
  // 11, 12.
  JIX_PrefRegCommitCBJIX_GR_TILECACHESIZE(JIX_igImageTileCacheCommit);
  // The -1 marks a size not yet worked out, so later images keep the size already in force,
  // including one set by a preference commit or by a test.
  if (g_tile_cache_size == -1) g_tile_cache_size = JIX_igImageInitTileCacheSize();
  return 1;
}

// Applies the keywords that were given, one after another. A bad value is recorded, its field is
// left alone and the later keywords are still handled; the outcome is reported at the end. The
// order matters: settings that describe the data come before DATA, and the tile size comes before
// the border limit. INIT calls this with init set.
void igImageSetProperty(JIX_HEAPVAR *obj, GrImageSetKw *kw, int init, int *error_flag, int action,
                        JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  GrImageView *m = gr_image_part(obj);
  // Renews both obj and m after a call that may have moved or removed the object. When it returns
  // false the function ends at once, since there is nothing left to write to.
  auto refresh = [&]() -> bool {
    obj = image_live(id);
    if (!obj) return false;
    m = gr_image_part(obj);
    return true;
  };
  // dirty means that drawn records must be rebuilt. It starts out true on INIT and when the
  // graphic base reports changed data.
  bool dirty = igGraphicGetDataDirty(obj) ? true : init != 0;
  // These two lead to new ranges in step 29 without forcing a rebuild by themselves.
  bool moved = false, sub_rect_changed = false;
  // 1.
  const bool no_copy = kw->g.gr.it.no_copy_given && kw->g.gr.it.no_copy;
  // 2 to 8.
  if (kw->blend_function_n == 2) {
    // A count of 2 is the only sign that the keyword was passed, as k_blend has no flag for it.
    m->blend_functions[0] = kw->blend_function[0];
    m->blend_functions[1] = kw->blend_function[1];
    dirty = true;
  }
  if (kw->image_1d_given) {
    m->image_1d = kw->image_1d;
    dirty = true;
  }
  // Shared by integer keywords with an inclusive range. An absent keyword does nothing; a value
  // outside lo to hi is recorded and leaves both the field and dirty as they were.
  auto ranged = [&](int given, JIX_LONG value, JIX_LONG lo, JIX_LONG hi, JIX_LONG &field, const char *name) {
    if (!given) return;
    if (value < lo || value > hi) {
      errors.record(JIX_M_KEYWORD_BADVAL, name);
      return;
    }
    field = value;
    dirty = true;
  };
  ranged(kw->interleave_given, kw->interleave, 0, 2, m->interleave, "INTERLEAVE");
  ranged(kw->interpolate_given, kw->interpolate, 0, 1, m->interpolate, "INTERPOLATE");
  // Kept as a bit in imageflags, so a nonzero value of whatever size reads back as 1.
  if (kw->greyscale_given) {
    if (kw->greyscale)
      m->imageflags |= kImageGreyscale;
    else
      m->imageflags &= ~kImageGreyscale;
    dirty = true;
  }
  ranged(kw->internal_data_type_given, kw->internal_data_type, 0, 3, m->internal_data_type, "INTERNAL_DATA_TYPE");
  if (kw->channel_given) {
    m->channel = kw->channel;
    dirty = true;
  }
  // 9.
  if (kw->dimensions_given && kw->dimensions) {
    // A two-element array fixes the drawn size. A defined scalar withdraws a size set earlier, so
    // that it follows the data again; an undefined value is ignored.
    JIX_VPTR v = kw->dimensions;
    if (is_array(v)) {
      double d[2];
      if (v->value.arr->n_elts != 2) {
        record_length(errors, 2, "DIMENSIONS");
      } else if (values_of(v, JIX_TYP_DOUBLE, d, 2, errors)) {
        m->dimensions[0] = d[0];
        m->dimensions[1] = d[1];
        // From here on new data and new tiled dimensions leave the size alone, until a scalar
        // DIMENSIONS clears this bit.
        m->imageflags |= kImageUserDims;
        moved = true;
      }
    } else if (v->type != JIX_TYP_UNDEF && (m->imageflags & kImageUserDims)) {
      m->imageflags &= ~kImageUserDims;
      moved = true;
      // Marking the image dirty makes step 28 take the size from the data again.
      dirty = true;
    }
  }
  // 10.
  if (kw->depth_offset_given) m->depthoffset = kw->depth_offset;
  // 11.
  if (kw->location_given && kw->location && kw->location->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->location;
    // Starts at zero because all three values are copied below. A two-element location of [10, 20]
    // is therefore stored as 10, 20, 0, and an earlier z value does not survive.
    double d[3] = {0, 0, 0};
    if (!is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "LOCATION");
    } else if (v->value.arr->n_elts != 2 && v->value.arr->n_elts != 3) {
      errors.record(JIX_M_GR2_PAT_BADARR, "LOCATION", "2 or 3");
    } else if (values_of(v, JIX_TYP_DOUBLE, d, v->value.arr->n_elts, errors)) {
      std::copy(d, d + 3, m->location);
      moved = true;
    }
  }
  // 12.
  if (kw->sub_rect_given && kw->sub_rect && kw->sub_rect->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->sub_rect;
    // Read as 64-bit integers so that a value beyond 32 bits is seen as too large, instead of
    // wrapping into range during the conversion.
    JIX_LONG64 r[4];
    if (!is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "SUB_RECT");
    } else if (v->value.arr->n_elts != 4) {
      record_length(errors, 4, "SUB_RECT");
    } else if (values_of(v, JIX_TYP_LONG64, r, 4, errors)) {
      // One value outside 0 to 2147483647 rejects the whole rectangle; the old one stays.
      if (std::any_of(r, r + 4, [](JIX_LONG64 x) { return x < 0 || x > 2147483647; })) {
        errors.record(JIX_M_NOMEMINT64, "SUB_RECT");
      } else {
        for (int k = 0; k < 4; ++k) m->sub_rect[k] = static_cast<float>(r[k]);
        sub_rect_changed = true;
        dirty = true;
      }
    }
  }
  // 13.
  if (kw->order_given) {
    if (kw->order)
      m->imageflags |= kImageOrder;
    else
      m->imageflags &= ~kImageOrder;
    dirty = true;
  }
  // 14. The new colour is made before the old one goes.
  if (kw->tile_color_given && kw->tile_color && kw->tile_color->type != JIX_TYP_UNDEF) {
    // A state of its own lets a failure pass through record_from, which first deals with a message
    // already waiting.
    JIX_ERRSTATE ces{};
    const JIX_HVID colour = JIX_igMakeSingleColorPtr(kw->tile_color, 1, MSG_SUPPRESS, &ces);
    if (!refresh()) return;
    if (colour) {
      // The new handle is in place before the old variable is deleted, so the image does not refer
      // to a deleted colour even if the deletion has side effects.
      const JIX_HVID old = m->tile_color;
      m->tile_color = colour;
      delete_var(old);
      if (!refresh()) return;
    } else {
      record_from(errors, ces);
    }
  }
  // 15.
  if (kw->tile_current_level_given) {
    // Changing the level does not set dirty, so this keyword alone causes no rebuild here.
    if (kw->tile_current_level < 0)
      record_replacing(errors, JIX_M_KEYWORD_BADVAL, "TILE_CURRENT_LEVEL");
    else
      m->tile_current_level = kw->tile_current_level;
  }
  // 16. Tiles of no pixels would reach the device as sizes and limits.
  if (kw->tile_dimensions_given && kw->tile_dimensions && kw->tile_dimensions->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->tile_dimensions;
    JIX_LONG d[2];
    if (!is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "TILE_DIMENSIONS");
    } else if (v->value.arr->n_elts != 2) {
      record_length(errors, 2, "TILE_DIMENSIONS");
    } else if (values_of(v, JIX_TYP_LONG, d, 2, errors)) {
      // Both sides must be at least 1. They also bound the border limit and the level count
      // computed from them further down.
      if (d[0] < 1 || d[1] < 1) {
        errors.record(JIX_M_KEYWORD_BADVAL, "TILE_DIMENSIONS");
      } else {
        m->tile_dimensions[0] = d[0];
        m->tile_dimensions[1] = d[1];
        dirty = true;
      }
    }
  }
  // 17.
  if (kw->tile_border_size_given) {
    // The border may take up to a third of the shorter tile side, rounded down: 341 for 1024 by
    // 1024, 100 for 300 by 1024. Step 16 has to come first, so that a tile size passed in the same
    // call is the one measured.
    const JIX_LONG limit = std::min(m->tile_dimensions[0], m->tile_dimensions[1]) / 3;
    if (kw->tile_border_size < 0) {
      record_replacing(errors, JIX_M_KEYWORD_BADVAL, "TILE_BORDER_SIZE");
    } else if (kw->tile_border_size > limit) {
      // The message carries the limit itself, so the user learns the largest value that would have
      // been accepted.
      JIX_MessageSyscode2(JIX_M_GR2_IMAGETILEBORDER, 0, 0, MSG_SUPPRESS, errors.es, static_cast<int>(limit));
      errors.any = true;
    } else {
      m->tile_border_size = kw->tile_border_size;
      dirty = true;
    }
  }
  // 18 to 20.
  if (kw->tile_level_mode_given) {
    if (kw->tile_level_mode < 0 || kw->tile_level_mode > 1)
      record_replacing(errors, JIX_M_KEYWORD_BADVAL, "TILE_LEVEL_MODE");
    else
      m->tile_level_mode = kw->tile_level_mode;
  }
  // Accepted TILED_IMAGE_DIMENSIONS in the same call count the levels afresh in step 21 and
  // replace this number. On INIT, zero or less for a tiled image lets step 8 work the count out.
  if (kw->tile_num_levels_given) m->tile_num_levels = kw->tile_num_levels;
  if (kw->tile_show_boundaries_given) m->tile_show_boundaries = kw->tile_show_boundaries ? 1 : 0;
  // 21.
  if (kw->tiled_image_dimensions_given && kw->tiled_image_dimensions &&
      kw->tiled_image_dimensions->type != JIX_TYP_UNDEF) {
    JIX_VPTR v = kw->tiled_image_dimensions;
    JIX_LONG d[2];
    if (!is_array(v)) {
      errors.record(JIX_M_NOTARRAY, "TILED_IMAGE_DIMENSIONS");
    } else if (v->value.arr->n_elts != 2) {
      record_length(errors, 2, "TILED_IMAGE_DIMENSIONS");
    } else if (values_of(v, JIX_TYP_LONG, d, 2, errors)) {
      // Zero is allowed and gives a level count of 1; only negative sizes are refused.
      if (d[0] < 0 || d[1] < 0) {
        errors.record(JIX_M_KEYWORD_BADVAL, "TILED_IMAGE_DIMENSIONS");
      } else {
        m->tiled_image_dimensions[0] = d[0];
        m->tiled_image_dimensions[1] = d[1];
        // Uses the tile size after step 16, so both keywords can be passed together.
        m->tile_num_levels = gImage_CalcNumLevels(m->tile_dimensions, m->tiled_image_dimensions);
        if (!(m->imageflags & kImageUserDims)) {
          m->dimensions[0] = d[0];
          m->dimensions[1] = d[1];
        }
        dirty = true;
      }
    }
  }
  // 22 to 24.
  if (kw->tiling_given) {
    m->tiling = kw->tiling ? 1 : 0;
    dirty = true;
  }
  if (kw->transform_mode_given) {
    if (kw->transform_mode < 0 || kw->transform_mode > 1)
      record_replacing(errors, JIX_M_KEYWORD_BADVAL, "TRANSFORM_MODE");
    else
      m->transform_mode = kw->transform_mode;
  }
  if (kw->render_method_given) {
    // Checked before DATA is handled, because JIX_igImageCheckData decides by the render method
    // whether the values must become bytes.
    if (kw->render_method < 0 || kw->render_method > 2) {
      record_replacing(errors, JIX_M_KEYWORD_BADVAL, "RENDER_METHOD");
    } else {
      m->render_method = kw->render_method;
      dirty = true;
    }
  }
  // 25.
  if (kw->share_data_given && kw->share_data && kw->share_data->type != JIX_TYP_UNDEF) {
    // Makes this image use the data of another. The source must be a live object, an image and
    // already have a data object; these are tested in that order, each with its own message.
    JIX_VPTR v = kw->share_data;
    JIX_HVID other_id = 0;
    // Anything but a scalar object reference leaves the handle at 0, which the lookup turns into
    // null, so it is reported as a bad reference.
    if (v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_ARRAY)) other_id = v->value.hvid;
    JIX_HEAPVAR *other = image_live(other_id);
    if (!other || !(other->flags & JIX_HV_OBJ)) {
      errors.record(JIX_M_OBJREF_BAD, JIX_HeapVarName(other_id, 0, 1));
    } else if (!gr_has_class(other, kPredef_JIXGRIMAGE)) {
      errors.record(JIX_M_GR2_BADSHAREOBJTYP);
    } else if (!JIX_igGraphicGetDataObject(other_id)) {
      errors.record(JIX_M_GR2_NOSHAREAVAIL);
    } else {
      const JIX_HVID pdata = JIX_igGraphicShareData(obj, other_id);
      if (!refresh()) return;
      m->data = pdata;
      // The source is looked up again because sharing may have affected it; its ranges are copied
      // only if it still exists.
      if (JIX_HEAPVAR *o = image_live(other_id)) JIX_igGraphicCopyXYZRange(obj, o);
      if (!refresh()) return;
      dirty = true;
    }
  }
  // 26.
  if (kw->reset_data_given && kw->reset_data && m->data) {
    // RESET_DATA ends sharing: the image gets a data object of its own holding the same values, so
    // later changes to the old one do not reach it. An image that has no data handle skips this
    // step.
    JIX_HEAPVAR *hv = gr_image_data(m);
    if (!hv) {
      errors.record(JIX_M_OBJREF_BAD, "JIXgrImage data");
    } else {
      // The copy is made into a temporary that the new data object may take over, hence the 1 in
      // the call below; the temporary itself is released afterwards.
      JIX_VPTR copy = JIX_Gettmp();
      JIX_VarCopy(&hv->var, copy);
      const JIX_HVID pdata = JIX_igGraphicNewDataObject(obj, copy, 1);
      JIX_Deltmp(copy);
      if (!refresh()) return;
      m->data = pdata;
    }
  }
  // 27.
  if (kw->data_given && kw->data && kw->data->type != JIX_TYP_UNDEF) {
    JIX_VPTR accepted = nullptr;
    int error = 0;
    JIX_ERRSTATE ces{};
    // Sees the internal type, IMAGE_1D and the render method as this call has just left them,
    // which is why those keywords are handled earlier.
    if (!JIX_igImageCheckData(kw->data, &accepted, m->internal_data_type, 0, m->image_1d, m->render_method, &error,
                              &ces)) {
      record_from(errors, ces);
    } else {
      // Replaces the value inside the current data object rather than making a new one, in
      // contrast to INIT.
      const JIX_HVID pdata = take_data(kw->data, accepted, no_copy, [&](JIX_VPTR value, int take) {
        return JIX_igGraphicSetData(image_live(id), value, take);
      });
      if (!refresh()) return;
      m->data = pdata;
      // Records that can take new data are sent it at the next draw; the
      // others are rebuilt.
      bool any_entry = false;
      // Goes through the caches of the listed destinations, since one image can have been drawn in
      // several of them.
      for (JIX_HVID d : srcdest_list_ids()) {
        JIX_HEAPVAR *dest = image_live(d);
        if (!dest) continue;
        for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr); e;
             e = JIX_igSrcDestCacheSeekNext(id, e)) {
          any_entry = true;
          // An entry with no kind bits can take new texels in place, so it is just marked for
          // resending. An entry with kind bits makes the whole image dirty.
          if ((e->owner_tag & kImageEntryKindMask) == 0)
            e->owner_tag |= kImageEntryResend;
          else
            dirty = true;
        }
      }
      // With no cached entry there is nothing to resend to, so the image is marked for a build at
      // the next draw.
      if (!any_entry) dirty = true;
      JIX_igGraphicSetDataChanged(obj, 0);
      // A tiled image takes its size from TILED_IMAGE_DIMENSIONS here, and a user's size is kept.
      if (!(m->imageflags & kImageUserDims) && m->tiling != 1) dims_from_data(obj);
      // A dirty image has its ranges set in step 29, so this covers the case where cached entries
      // are merely resent.
      if (!dirty) set_ranges(obj);
    }
  }
  // 28.
  if (dirty) {
    // Picks up a size change caused by another keyword. Switching INTERLEAVE from 0 to 2 on a [3,
    // 640, 480] array, for instance, changes the width from 640 to 3.
    if (!(m->imageflags & kImageUserDims) && gr_image_data(m)) dims_from_data(obj);
    JIX_igGraphicSetDirty(obj, 1);
  }
  // 29.
  if (dirty || moved || sub_rect_changed) {
    // Follows the last possible change to location and dimensions, so one computation serves the
    // whole call.
    set_ranges(obj);
    JIX_igGraphicSetDataChanged(obj, 0);
  }
  // 30.
  if (!init) {
    // The graphic base's keywords are applied last and with a separate state. On INIT this is
    // skipped, because JIX_igGraphicInit has already received them.
    JIX_ERRSTATE ges{};
    int graphic_failed = 0;
    JIX_igGraphicSetProperty(obj, &kw->g, 0, &graphic_failed, MSG_SUPPRESS, &ges);
    if (graphic_failed) record_from(errors, ges);
  }
  // 31.
  if (errors.any) {
    // With MSG_SUPPRESS the flag stays set and the caller deals with the message. With another
    // action the message is thrown here, and the flag is cleared beforehand because the throw may
    // not return.
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) {
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

// Completes the tag list of the ALL structure for this object. The list receives pointers into
// dims, so dims must outlive the making of the structure.
int igImageSetTagDims(JIX_HEAPVAR *obj, GrImageTagDims *dims, const GrImageAllTags *tags,
                      JIX_STRUCT_TAG_DEF *tag_list) {
  // Each small array is a dimension count followed by the lengths: {1, 2} is one dimension of two
  // elements.
  dims->two[0] = 1;
  dims->two[1] = 2;
  dims->three[0] = 1;
  dims->three[1] = 3;
  dims->four[0] = 1;
  dims->four[1] = 4;
  tag_list[tags->blend_function].dims = dims->two;
  tag_list[tags->dimensions].dims = dims->two;
  tag_list[tags->location].dims = dims->three;
  tag_list[tags->sub_rect].dims = dims->four;
  tag_list[tags->tiled_image_dimensions].dims = dims->two;
  tag_list[tags->tile_dimensions].dims = dims->two;
  // With a colour the tag is a byte vector of the colour's length; without one it is a scalar
  // long, which can hold the -1 that stands for no colour. igImageGetProperty makes the same
  // choice when it fills the tag, and the two must agree.
  if (JIX_HEAPVAR *c = image_live(gr_image_part(obj)->tile_color)) {
    dims->tile_color[0] = 1;
    dims->tile_color[1] = var_count(&c->var);
    tag_list[tags->tile_color].type = type_code(JIX_TYP_BYTE);
    tag_list[tags->tile_color].dims = dims->tile_color;
  } else {
    tag_list[tags->tile_color].type = type_code(JIX_TYP_LONG);
    tag_list[tags->tile_color].dims = nullptr;
  }
  JIX_igGraphicSetTagDims(obj, &dims->g, &tags->g, tag_list);
  return 1;
}

// Writes the requested values into the keyword variables and, when all and tags are given, into
// the ALL structure as well. The graphic base adds its own values at the end.
void igImageGetProperty(JIX_HEAPVAR *obj, GrImageGetKw *kw, JIX_VPTR all, const GrImageAllTags *tags, int action,
                        JIX_ERRSTATE *errstate) {
  // 1.
  if (igGraphicGetDataDirty(obj)) {
    // Data that changed since the last look can have a new size, so dimensions and ranges are
    // brought up to date before they are read. A size set by the user stays.
    if (!(gr_image_part(obj)->imageflags & kImageUserDims)) dims_from_data(obj);
    set_ranges(obj);
    JIX_igGraphicSetDataChanged(obj, 0);
  }
  // 2.
  const GrImageView m = *gr_image_part(obj);
  // m is a copy of the image part, so the many stores below do not depend on a pointer into the
  // object. The two flag bits are turned into plain 0 or 1 for output.
  const JIX_LONG grey = (m.imageflags & kImageGreyscale) ? 1 : 0, order = (m.imageflags & kImageOrder) ? 1 : 0;
  JIX_HEAPVAR *colour = image_live(m.tile_color);
  if (kw->blend_function) store_vector(kw->blend_function, JIX_TYP_LONG, m.blend_functions, 2);
  if (kw->channel) store_long(kw->channel, m.channel);
  if (kw->data) {
    // Copies the data out, so the caller's variable is separate from the image's. Without data the
    // variable is left undefined.
    if (JIX_HEAPVAR *d = gr_image_data(&m))
      JIX_VarCopy(&d->var, kw->data);
    else
      JIX_Delvar(kw->data);
  }
  if (kw->depth_offset) store_long(kw->depth_offset, m.depthoffset);
  if (kw->dimensions) store_vector(kw->dimensions, JIX_TYP_DOUBLE, m.dimensions, 2);
  if (kw->greyscale) store_long(kw->greyscale, grey);
  if (kw->image_1d) store_long(kw->image_1d, m.image_1d);
  if (kw->interleave) store_long(kw->interleave, m.interleave);
  if (kw->internal_data_type) store_long(kw->internal_data_type, m.internal_data_type);
  if (kw->interpolate) store_long(kw->interpolate, m.interpolate);
  if (kw->location) store_vector(kw->location, JIX_TYP_DOUBLE, m.location, 3);
  if (kw->order) store_long(kw->order, order);
  if (kw->render_method) store_long(kw->render_method, m.render_method);
  if (kw->sub_rect) store_vector(kw->sub_rect, JIX_TYP_FLOAT, m.sub_rect, 4);
  if (kw->tiled_image_dimensions)
    store_vector(kw->tiled_image_dimensions, JIX_TYP_LONG, m.tiled_image_dimensions, 2);
  if (kw->tile_border_size) store_long(kw->tile_border_size, m.tile_border_size);
  if (kw->tile_color) {
    // Without a live colour variable the answer is the scalar -1, the same value the ALL structure
    // gets below.
    if (colour)
      JIX_VarCopy(&colour->var, kw->tile_color);
    else
      store_long(kw->tile_color, -1);
  }
  if (kw->tile_current_level) store_long(kw->tile_current_level, m.tile_current_level);
  if (kw->tile_dimensions) store_vector(kw->tile_dimensions, JIX_TYP_LONG, m.tile_dimensions, 2);
  if (kw->tile_level_mode) store_long(kw->tile_level_mode, m.tile_level_mode);
  if (kw->tile_num_levels) store_long(kw->tile_num_levels, m.tile_num_levels);
  if (kw->tile_show_boundaries) store_long(kw->tile_show_boundaries, m.tile_show_boundaries);
  if (kw->tiling) store_long(kw->tiling, m.tiling);
  if (kw->transform_mode) store_long(kw->transform_mode, m.transform_mode);
  // The tag positions are needed to find the fields, so the structure is filled only when both are
  // present. Types and lengths here must match kAllNames and igImageSetTagDims, because the copies
  // write raw bytes.
  if (all && tags) {
    std::memcpy(all_field<JIX_LONG>(all, tags->blend_function), m.blend_functions, sizeof m.blend_functions);
    *all_field<JIX_LONG>(all, tags->channel) = m.channel;
    *all_field<JIX_LONG>(all, tags->depth_offset) = m.depthoffset;
    std::memcpy(all_field<double>(all, tags->dimensions), m.dimensions, sizeof m.dimensions);
    *all_field<JIX_LONG>(all, tags->greyscale) = grey;
    *all_field<JIX_LONG>(all, tags->image_1d) = m.image_1d;
    *all_field<JIX_LONG>(all, tags->interleave) = m.interleave;
    *all_field<JIX_LONG>(all, tags->internal_data_type) = m.internal_data_type;
    *all_field<JIX_LONG>(all, tags->interpolate) = m.interpolate;
    std::memcpy(all_field<double>(all, tags->location), m.location, sizeof m.location);
    *all_field<JIX_LONG>(all, tags->order) = order;
    *all_field<JIX_LONG>(all, tags->render_method) = m.render_method;
    std::memcpy(all_field<float>(all, tags->sub_rect), m.sub_rect, sizeof m.sub_rect);
    std::memcpy(all_field<JIX_LONG>(all, tags->tiled_image_dimensions), m.tiled_image_dimensions,
                sizeof m.tiled_image_dimensions);
    *all_field<JIX_LONG>(all, tags->tile_border_size) = m.tile_border_size;
    if (colour) {
      // The tag was declared as bytes, so a colour stored in another type is converted first.
      JIX_VPTR b = JIX_VarTypeConvert(&colour->var, JIX_TYP_BYTE);
      const UCHAR *src = (b->flags & JIX_VAR_ARRAY) ? b->value.arr->data : &b->value.c;
      // The length comes from the same colour variable that igImageSetTagDims measured. The colour
      // must not change between the two calls, or the copy would not fit the field.
      std::memcpy(all_field<UCHAR>(all, tags->tile_color), src, static_cast<size_t>(var_count(b)));
      if (b != &colour->var) JIX_Deltmp(b);
    } else {
      *all_field<JIX_LONG>(all, tags->tile_color) = -1;
    }
    *all_field<JIX_LONG>(all, tags->tile_current_level) = m.tile_current_level;
    std::memcpy(all_field<JIX_LONG>(all, tags->tile_dimensions), m.tile_dimensions, sizeof m.tile_dimensions);
    *all_field<JIX_LONG>(all, tags->tile_level_mode) = m.tile_level_mode;
    *all_field<JIX_LONG>(all, tags->tile_num_levels) = m.tile_num_levels;
    *all_field<JIX_LONG>(all, tags->tile_show_boundaries) = m.tile_show_boundaries;
    *all_field<JIX_LONG>(all, tags->tiling) = m.tiling;
    *all_field<JIX_LONG>(all, tags->transform_mode) = m.transform_mode;
  }
  // 3.
  JIX_igGraphicGetProperty(obj, &kw->g, all, tags ? &tags->g : nullptr, action, errstate);
}

// Takes the image apart from the outside in: destination caches, then its own colour, then the
// graphic base. Also used by igImageInit for an image that is only partly built. A step that fails
// ends the work and returns 0.
int igImageCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // A restored image that was not used since is brought up to date first; the 1 says that it is
  // about to go, so no descriptors are registered for it.
  if (!JIX_igImageRestore(obj, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return 0;
  if (!(obj = image_live(id))) return 0;
  GrImageView *m = gr_image_part(obj);
  // Just the handle is dropped here. The data variable is not deleted, as SHARE_DATA lets several
  // images refer to it.
  m->data = 0;
  const JIX_HVID colour = m->tile_color;
  // Cleared before the deletion, so a second cleanup or a lookup during it finds no colour.
  m->tile_color = 0;
  delete_var(colour);
  if (!(obj = image_live(id))) return 0;
  return JIX_igGraphicCleanup(obj, action, errstate) ? 1 : 0;
}

// Brings an object marked JIX_HV_STALE up to date; others, and a null pointer, return 1 at once,
// so it can be called freely. The mark is removed only after the graphic base has been restored,
// so a failure there leaves the object marked for another attempt.
int JIX_igImageRestore(JIX_HEAPVAR *obj, int cleanup, int, JIX_ERRSTATE *errstate) {
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  const JIX_HVID id = obj->hvid;
  // Held in a local because it is needed on both sides of the base's restore, across which the
  // object is fetched again.
  const JIX_INT version = gr_image_part(obj)->version;
  // 1.
  if (!cleanup && version < 620 && *gr_tag_field<JIX_HVID>(obj, "PROPERTYDESCRIPTORS"))
    register_restored_descriptors(obj);
  // 2.
  if (!(obj = image_live(id)) || !JIX_igGraphicRestore(obj, cleanup, nullptr, errstate)) return 0;
  // 3.
  GrImageView *m = gr_image_part(obj);
  // Images of these versions get the tile size that INIT uses as its default.
  if (version < 620) m->tile_dimensions[0] = m->tile_dimensions[1] = 1024;
  // The flag is set again on the colour variable if it still exists; the image deletes that
  // variable itself, in igImageCleanup or when TILE_COLOR changes.
  if (JIX_HEAPVAR *c = image_live(m->tile_color)) c->flags |= JIX_HV_NOAUTO;
  // 4.
  obj->flags &= ~JIX_HV_STALE;
  return 1;
}

void JIX_igImageRegisterProperties(JIX_HEAPVAR *obj) { register_descriptors(obj); }

}  // extern "C"
