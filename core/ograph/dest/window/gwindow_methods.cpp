// JIXgrWindow's methods and REGISTER_CURSOR.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "host/uicb.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/dest/window/gwindow.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Implements the window object's lifecycle, property, zoom, cursor and event methods, plus the
// procedure that registers named cursors. A method parses its keywords through a table filtered by
// mask, gets the object through restored_window where it needs a live device, edits the instance
// data and then calls a JIX_igWindow function to apply the change. Cursor and show requests skip
// that step and go straight to the driver's window extension, and do nothing when there is no
// extension or context. Calls that may run other code can invalidate a heap pointer, so methods
// keep the object's id and look it up again afterwards.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Describes a vector keyword: the same n is given as lower and upper bound, so the vector must
// have exactly n elements, and the count read goes to the field's _n member. The descriptors live
// at namespace scope because the keyword table keeps their addresses.
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(WindowSetKw, field), n, n, JIX_KW_OFFSET(WindowSetKw, field##_n)}
ARR(dimensions, 2);
ARR(location, 2);
ARR(minimum_virtual_dimensions, 2);
ARR(virtual_dimensions, 2);
ARR(visible_location, 2);
#undef ARR

// One table serves both Init and SetProperty. The mask in a row decides which of them accepts the
// keyword: DISPLAY_NAME, PIXMAP and RENDERER are for creation, X_SYNCHRONIZE for SetProperty,
// TITLE and UNITS for both.
const std::vector<JIX_KW_ITEM> &set_table() {
  const int both = kItMaskInit | kItMaskSet;
  // Stores the address of d, so it must be given one of the namespace-level descriptors; a local
  // or temporary one would leave the table with a dangling pointer.
  auto arr = [](const char *name, int mask, const JIX_KW_ARR_DESC &d) {
    return JIX_KW_ITEM{name, JIX_TYP_FLOAT, mask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&d)};
  };
// Needs a matching _given member beside the field, which tells an absent keyword from one passed
// as 0.
#define P(name, type, mask, field) \
  JIX_KW_ITEM { name, type, mask, 0, JIX_KW_OFFSET(WindowSetKw, field##_given), JIX_KW_OFFSET(WindowSetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_set_entries(),
      {arr("DIMENSIONS", both, k_dimensions), P("DISPLAY_NAME", JIX_TYP_STRING, kItMaskInit, display_name),
       P("EXTERNAL_WINDOW", JIX_TYP_LONG64, kItMaskInit, external_window), arr("LOCATION", both, k_location),
       arr("MINIMUM_VIRTUAL_DIMENSIONS", both, k_minimum_virtual_dimensions),
       P("NO_REALIZE", JIX_TYP_LONG, kItMaskInit, no_realize), P("PIXMAP", JIX_TYP_LONG, kItMaskInit, pixmap),
       P("RENDERER", JIX_TYP_LONG, kItMaskInit, renderer), P("RETAIN", JIX_TYP_LONG, kItMaskInit, retain),
       P("TITLE", JIX_TYP_STRING, both, title), P("UNITS", JIX_TYP_LONG, both, units),
       arr("VIRTUAL_DIMENSIONS", both, k_virtual_dimensions), arr("VISIBLE_LOCATION", both, k_visible_location),
       P("VSYNC", JIX_TYP_LONG, both, vsync), P("X_SYNCHRONIZE", JIX_TYP_LONG, kItMaskSet, x_synchronize),
       P("ZOOM_BASE", JIX_TYP_FLOAT, both, zoom_base)});
#undef P
  return t;
}

// These rows are output variables and have no _given flag: JIX_KW_ZERO clears the field first, so
// a null pointer means the caller did not ask for that property.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WindowGetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_get_entries(),
      {O("CURRENT_ZOOM", current_zoom), O("DIMENSIONS", dimensions), O("DISPLAY_NAME", display_name),
       O("LOCATION", location), O("MINIMUM_VIRTUAL_DIMENSIONS", minimum_virtual_dimensions), O("PIXMAP", pixmap),
       O("RENDERER", renderer), O("RETAIN", retain), O("SCREEN_DIMENSIONS", screen_dimensions), O("TITLE", title),
       O("UNITS", units), O("VIEWPORT_DIMENSIONS", viewport_dimensions), O("VIRTUAL_DIMENSIONS", virtual_dimensions),
       O("VISIBLE_LOCATION", visible_location), O("VSYNC", vsync), O("ZOOM_BASE", zoom_base),
       O("ZOOM_NSTEP", zoom_nstep)});
#undef O
  return t;
}

// The macro must stay first, since keyword processing expects its own bookkeeping at the head of
// the result. The four pointers are null when their keywords are absent, which is what
// window_getdimensions tests.
struct DimensionsKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR minimum, original, virtual_dims, visible;
};
const JIX_KW_ITEM kDimensionsTable[] = {
    {"MINIMUM_VIRTUAL_DIMENSIONS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DimensionsKw, minimum)},
    {"ORIGINAL_VIRTUAL_DIMENSIONS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DimensionsKw, original)},
    {"VIRTUAL_DIMENSIONS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DimensionsKw, virtual_dims)},
    {"VISIBLE_LOCATION", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DimensionsKw, visible)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct ZoomKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG reset;
};
const JIX_KW_ITEM kZoomTable[] = {{"RESET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ZoomKw, reset)},
                                  {nullptr, 0, 0, 0, nullptr, nullptr}};

// Shared by SetCurrentCursor and REGISTER_CURSOR, each of which fills just the fields its mask
// admits. For the fields with a _given flag, test the flag before reading the value; the others
// start at zero.
struct CursorKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG hide;
  JIX_LONG show;
  JIX_LONG standard;
  int standard_given;
  JIX_VPTR image;
  int image_given;
  JIX_VPTR mask;
  int mask_given;
  JIX_VPTR hotspot;
  int hotspot_given;
  JIX_LONG overwrite;
};
// Mask 1 marks keywords of the method, 2 those of REGISTER_CURSOR, and 3 both. HOTSPOT and MASK
// are therefore accepted in both places, while OVERWRITE is refused by the method.
const JIX_KW_ITEM kCursorTable[] = {
    {"HIDE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CursorKw, hide)},
    {"HOTSPOT", 0, 3, JIX_KW_VIN, JIX_KW_OFFSET(CursorKw, hotspot_given), JIX_KW_OFFSET(CursorKw, hotspot)},
    {"IMAGE", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(CursorKw, image_given), JIX_KW_OFFSET(CursorKw, image)},
    {"MASK", 0, 3, JIX_KW_VIN, JIX_KW_OFFSET(CursorKw, mask_given), JIX_KW_OFFSET(CursorKw, mask)},
    {"OVERWRITE", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CursorKw, overwrite)},
    {"SHOW", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CursorKw, show)},
    {"STANDARD", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(CursorKw, standard_given), JIX_KW_OFFSET(CursorKw, standard)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
constexpr int kCursorMethodMask = 1, kRegisterMask = 2;

// The window's device for a method: a restored object rebuilds it first.
JIX_HEAPVAR *restored_window(JIX_VPTR self) {
  JIX_HEAPVAR *obj = self_of(self);
  if (!(obj->flags & JIX_HV_STALE)) return obj;
  // The rebuild may free or move the object, so the id is what survives it. A failed rebuild and
  // an object that has vanished meanwhile end in the same error.
  const JIX_HVID id = obj->hvid;
  if (!JIX_igWindowUpdateGeometry(obj, nullptr, 0, 1, 0, MSG_LONGJMP, nullptr) || !(obj = live(id)))
    JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  return obj;
}

JIX_DS_CONTEXT *context_of(JIX_HEAPVAR *obj) { return srcdest_context(obj, gr_srcdest_data(obj)); }
// The cast of the extension rests on the window flag: a table without it gives null, and callers
// must test for that before using a slot.
JIX_DS_WIN_TABLE *extension_of(JIX_HEAPVAR *obj) {
  JIX_DS_TABLE *t = srcdest_table(obj, gr_srcdest_data(obj));
  return t && (t->flags & JIX_DS_TABLE_F_WIN) ? static_cast<JIX_DS_WIN_TABLE *>(t->extension) : nullptr;
}

// 16 INTs from a cursor argument (-933 unless 16 elements), and its
// temporary freed.
void cursor_rows_of(JIX_VPTR v, JIX_INT rows[16]) {
  // The conversion hands back v itself when the type already fits, so a result is freed here only
  // when it differs from v; otherwise the caller's variable would be deleted.
  JIX_VPTR converted = JIX_BasicTypeConversion(1, &v, JIX_TYP_INT);
  // A scalar counts as one element and so fails the test below before its array pointer is read.
  const JIX_MEMINT n = (converted->flags & JIX_VAR_ARRAY) ? converted->value.arr->n_elts : 1;
  if (n != 16) {
    // MSG_LONGJMP does not return, so the temporary has to go before the message.
    if (converted != v) JIX_Deltmp(converted);
    JIX_Message(JIX_M_GR2_BADCURSORARR, MSG_LONGJMP);
  }
  std::memcpy(rows, converted->value.arr->data, 16 * sizeof(JIX_INT));
  if (converted != v) JIX_Deltmp(converted);
}

// Missing parts stay 0 and extra elements are ignored: [3, 5] gives x 3 and y 5, the scalar 7
// gives x 7 and y 0, and a null argument gives 0, 0.
void hotspot_of(JIX_VPTR v, int *x, int *y) {
  *x = *y = 0;
  if (!v) return;
  JIX_VPTR converted = JIX_BasicTypeConversion(1, &v, JIX_TYP_LONG);
  const JIX_MEMINT n = (converted->flags & JIX_VAR_ARRAY) ? converted->value.arr->n_elts : 1;
  const auto *d = (converted->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_LONG *>(converted->value.arr->data)
                                                     : &converted->value.l;
  if (n > 0) *x = static_cast<int>(d[0]);
  if (n > 1) *y = static_cast<int>(d[1]);
  if (converted != v) JIX_Deltmp(converted);
}

struct CursorName {
  const char *name;
  int code;
};
// Order matters, because SetCurrentCursor takes the first entry that begins with the given text:
// "I" picks IBEAM, "ICO" picks ICON and "SIZE" picks SIZE_NW. Moving or inserting an entry can
// change what an abbreviation means.
constexpr CursorName kCursorNames[] = {
    {"CROSSHAIR", 8},   {"ARROW", 128},      {"IBEAM", 256},    {"UP_ARROW", 512},  {"MOVE", 1024},
    {"ICON", 2048},     {"SIZE_NW", 4096},   {"SIZE_SE", 8192}, {"SIZE_NE", 16384}, {"SIZE_SW", 32768},
    {"SIZE_EW", 65536}, {"SIZE_NS", 131072}, {"ORIGINAL", 4}};
// Requests that share the driver's code argument with the named cursors above. Their values are
// distinct from those in the table, and a new name must keep it so.
constexpr int kCodeImage = 32, kCodeRegistered = 0x80000, kCodeStandard = 16, kCodeShow = 2, kCodeHide = 1;

void set_cursor(JIX_HEAPVAR *obj, int code, const UCHAR *image, const UCHAR *mask, int hx, int hy) {
  JIX_DS_WIN_TABLE *ext = extension_of(obj);
  JIX_DS_CONTEXT *ctx = context_of(obj);
  if (ext && ctx) ext->SetCursor(ctx, code, 0, image, mask, hx, hy);
}

// The window's DIMENSIONS in device pixels.
void dimensions_in_pixels(JIX_HEAPVAR *obj, float out[2]) {
  const GrWindowData *w = gr_window_data(obj);
  const JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  double fx = 1, fy = 1;
  // Window units other than device ones need the resolution and screen size for the conversion; in
  // device units both factors stay 1 and the stored numbers pass through.
  if (w->units != JIX_UNIT_DEVICE)
    JIX_GrUnitsConversion(static_cast<int>(w->units), JIX_UNIT_DEVICE, sd->resolution[0], sd->resolution[1],
                          w->screendimensions[0], w->screendimensions[1], &fx, &fy);
  out[0] = static_cast<float>(w->dimensions[0] * fx);
  out[1] = static_cast<float>(w->dimensions[1] * fy);
}

// Computes the zoom afresh as a power of zoom_base from the step count instead of multiplying the
// current value, so one step in and one out return exactly to 1 without rounding drift. With base
// 2 and a count of 0, zooming out gives count -1 and zoom 0.5, and once more gives 0.25. A zoom
// set earlier that is no power of the base is replaced by one that is.
void zoom_step(JIX_VPTR self, int by) {
  JIX_HEAPVAR *obj = restored_window(self);
  GrWindowData *w = gr_window_data(obj);
  w->zoom_nstep = static_cast<JIX_INT>(w->zoom_nstep + by);
  double z = 1.0;
  for (int i = 0; i < std::abs(w->zoom_nstep); ++i) z *= w->zoom_base;
  w->current_zoom = w->zoom_nstep < 0 ? 1.0 / z : z;
  JIX_igWindowApplyZoom(obj, MSG_LONGJMP, nullptr);
}

}  // namespace

// The pointer stays valid for the life of the program, as the table is a function-local static.
const JIX_KW_ITEM *window_set_keywords() { return set_table().data(); }

// Draws the 16 by 16 cursor as text, with the highest bit of a row at the left. A pixel outside
// the mask is a space, inside it '#' where the image bit is set and '.' where it is clear; without
// a mask the image serves as its own mask, so '.' does not occur. Image 0x8001 with mask 0xC001
// gives '#', '.', thirteen spaces and '#'.
std::string cursor_picture(const JIX_INT image[16], const JIX_INT *mask, int hot_line, int hot_column) {
  std::string picture;
  for (int r = 0; r < 16; ++r) {
    // Rows are signed, so a row with its top bit set is negative; the cast keeps just its 16 bits
    // for the tests below.
    const auto bits = static_cast<std::uint16_t>(image[r]);
    const auto drawn = static_cast<std::uint16_t>(mask ? mask[r] : image[r]);
    for (int c = 0; c < 16; ++c) {
      const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> c);
      char ch = !(drawn & bit) ? ' ' : (bits & bit) ? '#' : '.';
      // The hot spot replaces whatever the pixel would show. Outside 0 to 15 it matches no cell
      // and the picture has no '$'.
      if (r == hot_line && c == hot_column) ch = '$';
      picture += ch;
    }
    // Newlines separate rows and none follows the last, so the picture is 271 characters long: 256
    // cells and 15 breaks.
    if (r < 15) picture += '\n';
  }
  return picture;
}

// Creates the object's data, then realizes the window unless NO_REALIZE is set to a nonzero value;
// NO_REALIZE=0 still realizes it.
JIX_VPTR window_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<WindowSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_igWindowCreate(self, &kw, argc, argv, MSG_LONGJMP, nullptr);
  if (!(kw.no_realize_given && kw.no_realize)) {
    // The failure is held in es rather than raised at once, so that the half-made window can be
    // destroyed before the error leaves this method.
    JIX_ERRSTATE es{};
    JIX_HEAPVAR *hv = live(id);
    if (hv && !JIX_igWindowRealize(hv, MSG_SUPPRESS, &es)) {
      // Looked up again because the failed attempt may have removed the object. Destroying with
      // MSG_INFO keeps a second failure from replacing the original error, which is thrown next.
      if ((hv = live(id))) JIX_igWindowDestroy(hv, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    }
  }
  return JIX_GettmpLong(1);
}

// Takes the object as it is, without restored_window: a stale object should not be rebuilt just to
// be destroyed.
void window_cleanup(int, JIX_VPTR argv[], char *) { JIX_igWindowDestroy(self_of(argv[0]), MSG_LONGJMP, nullptr); }

// Makes the same geometry call as restored_window, but unconditionally, and returns its result to
// the caller.
JIX_VPTR window_restore(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(JIX_igWindowUpdateGeometry(self_of(argv[0]), nullptr, 0, 1, 0, MSG_LONGJMP, nullptr));
}

void window_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<WindowSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_igWindowSetProperty(restored_window(argv[0]), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

// With ALL, first builds an anonymous structure with the tags below and then fills it; without it,
// both the structure and the tag map are passed as null and just the requested keywords are
// answered.
void window_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<WindowGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = restored_window(argv[0]);
  JIX_VPTR all = nullptr;
  if (kw.sd.it.all) {
    auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
    // Holds seven pairs, a number of dimensions followed by a length, and the tags point at the
    // first of a pair. The last pair is set here, after the call that fills in the others, and
    // makes RESOLUTION a two-element vector.
    JIX_MEMINT dims[14] = {};
    JIX_igWindowSetTagDims(dims);
    dims[12] = 1;
    dims[13] = 2;  // RESOLUTION
    // The order of these 24 tags must agree with kWindowAllTags, which the fill step uses to place
    // values. PIXMAP, VIEWPORT_DIMENSIONS and VSYNC are keywords without a tag here.
    JIX_STRUCT_TAG_DEF tags[] = {
        {const_cast<char *>("COLOR_MODEL"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("COMPONENT_VERSION"), nullptr, type(JIX_TYP_INT), 0},
        {const_cast<char *>("CURRENT_ZOOM"), nullptr, type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("DIMENSIONS"), &dims[0], type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("DISPLAY_NAME"), nullptr, type(JIX_TYP_STRING), 0},
        {const_cast<char *>("FONT_SCALE"), nullptr, type(JIX_TYP_DOUBLE), 0},
        {const_cast<char *>("GRAPHICS_TREE"), nullptr, type(JIX_TYP_OBJREF), 0},
        {const_cast<char *>("LINE_QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("LOCATION"), &dims[2], type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("MINIMUM_VIRTUAL_DIMENSIONS"), &dims[4], type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
        {const_cast<char *>("N_COLORS"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("PALETTE"), nullptr, type(JIX_TYP_OBJREF), 0},
        {const_cast<char *>("QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("RENDERER"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("RESOLUTION"), &dims[12], type(JIX_TYP_DOUBLE), 0},
        {const_cast<char *>("RETAIN"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("SCREEN_DIMENSIONS"), &dims[6], type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("TITLE"), nullptr, type(JIX_TYP_STRING), 0},
        {const_cast<char *>("UNITS"), nullptr, type(JIX_TYP_LONG), 0},
        {const_cast<char *>("VIRTUAL_DIMENSIONS"), &dims[8], type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("VISIBLE_LOCATION"), &dims[10], type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("ZOOM_BASE"), nullptr, type(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("ZOOM_NSTEP"), nullptr, type(JIX_TYP_INT), 0},
        {nullptr, nullptr, nullptr, 0}};
    // A writable copy, so that the shared map is not handed out for change. Its size is tied to
    // the number of tags: a new tag needs an entry in the list, in kWindowAllTags and in this
    // count.
    int map[24];
    std::memcpy(map, kWindowAllTags, sizeof map);
    JIX_itComponentNoop(self, "", map, tags);
    all = srcdest_all_struct(tags);
  }
  // kw is a structured binding, which C++17 does not let a lambda capture by default, hence the
  // explicit reference.
  atom_get_all(all, kw.sd.it.all, [&, &kw = kw] {
    JIX_igWindowGetProperty(self, &kw, all, all ? kWindowAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

// Returns the window's size in pixels and stores the requested virtual sizes, in which a stored 0
// means "not set" and is replaced by a fallback.
JIX_VPTR window_getdimensions(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<DimensionsKw>(argc, argv, argk, kDimensionsTable, 1);
  JIX_HEAPVAR *obj = restored_window(argv[0]);
  const GrWindowData *w = gr_window_data(obj);
  float dims[2];
  dimensions_in_pixels(obj, dims);
  float virtual_dims[2], minimum[2], original[2];
  for (int k = 0; k < 2; ++k) {
    // The fallbacks form a chain, so this order is needed: virtual falls back to the window size,
    // minimum to virtual, and original to virtual divided by the zoom. A 400 by 300 window with
    // nothing set and zoom 2 reports 400 by 300 for the first two and 200 by 150 for the original.
    // The axes are resolved separately.
    virtual_dims[k] = w->virtual_dimensions[k] != 0 ? w->virtual_dimensions[k] : dims[k];
    minimum[k] = w->minimum_virtual_dimensions[k] != 0 ? w->minimum_virtual_dimensions[k] : virtual_dims[k];
    original[k] = w->original_virtual_dimensions[k] != 0 ? w->original_virtual_dimensions[k]
                                                         : static_cast<float>(virtual_dims[k] / w->current_zoom);
  }
  if (kw.virtual_dims) store_vector(kw.virtual_dims, JIX_TYP_FLOAT, virtual_dims, 2);
  if (kw.minimum) store_vector(kw.minimum, JIX_TYP_FLOAT, minimum, 2);
  if (kw.original) store_vector(kw.original, JIX_TYP_FLOAT, original, 2);
  if (kw.visible) store_vector(kw.visible, JIX_TYP_FLOAT, w->visible_location, 2);
  JIX_VPTR result = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &result), dims, sizeof dims);
  return result;
}

// RESET takes precedence and leaves a zoom argument unread. Both paths set the zoom and its step
// count together, so that a later ZoomIn or ZoomOut starts from a matching count.
void window_setcurrentzoom(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<ZoomKw>(argc, argv, argk, kZoomTable, 1);
  JIX_HEAPVAR *obj = restored_window(argv[0]);
  const JIX_HVID id = obj->hvid;
  if (kw.reset) {
    GrWindowData *w = gr_window_data(obj);
    w->current_zoom = 1.0;
    w->zoom_nstep = 0;
  } else {
    // The object itself is counted, so 2 means exactly one zoom value.
    if (nplain != 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    const double zoom = JIX_DoubleScalar(plain[1]);
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // the zoom is a divisor in window_getdimensions.
    if (!(zoom > 0)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, JIX_VarName(plain[1]));
    GrWindowData *w = gr_window_data(live(id));
    w->current_zoom = zoom;
    w->zoom_nstep = static_cast<JIX_INT>(window_zoom_steps(zoom, w->zoom_base));
  }
  JIX_igWindowApplyZoom(live(id), MSG_LONGJMP, nullptr);
}

void window_zoomin(int, JIX_VPTR argv[], char *) { zoom_step(argv[0], 1); }
void window_zoomout(int, JIX_VPTR argv[], char *) { zoom_step(argv[0], -1); }

// Differs from window_show in the selector passed to the driver's Show slot: 0 here, 1 there. The
// flag is reduced to 0 or 1 in both.
void window_iconify(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = restored_window(argv[0]);
  const bool flag = JIX_LongScalar(argv[1]) != 0;
  if (JIX_DS_WIN_TABLE *ext = extension_of(obj))
    if (JIX_DS_CONTEXT *ctx = context_of(obj)) ext->Show(ctx, 0, flag ? 1 : 0);
}

void window_show(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = restored_window(argv[0]);
  const bool flag = JIX_LongScalar(argv[1]) != 0;
  if (JIX_DS_WIN_TABLE *ext = extension_of(obj))
    if (JIX_DS_CONTEXT *ctx = context_of(obj)) ext->Show(ctx, 1, flag ? 1 : 0);
}

// Takes one cursor source, in the order STANDARD, IMAGE, then the name argument, and afterwards
// applies SHOW or HIDE, so a call can choose a cursor and reveal it at once.
void window_setcurrentcursor(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<CursorKw>(argc, argv, argk, kCursorTable, kCursorMethodMask);
  JIX_HEAPVAR *obj = restored_window(argv[0]);
  const JIX_HVID id = obj->hvid;
  if (kw.standard_given) {
    JIX_DS_WIN_TABLE *ext = extension_of(obj);
    if (JIX_DS_CONTEXT *ctx = context_of(obj); ext && ctx)
      ext->SetCursor(ctx, kCodeStandard, static_cast<int>(kw.standard), nullptr, nullptr, 0, 0);
  } else if (kw.image_given && kw.image) {
    // The mask rows stay uninitialized unless MASK is given, so the driver gets a null pointer in
    // that case and must not be passed the array.
    JIX_INT image[16], mask[16];
    cursor_rows_of(kw.image, image);
    if (kw.mask_given && kw.mask) cursor_rows_of(kw.mask, mask);
    int hx = 0, hy = 0;
    if (kw.hotspot_given) hotspot_of(kw.hotspot, &hx, &hy);
    set_cursor(live(id), kCodeImage, reinterpret_cast<const UCHAR *>(image),
               kw.mask_given && kw.mask ? reinterpret_cast<const UCHAR *>(mask) : nullptr, hx, hy);
  } else if (nplain > 1 && plain[1]) {
    JIX_VPTR v = plain[1];
    if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
    std::string name = JIX_VarGetString(v);
    // An empty name does nothing, not even HIDE or SHOW.
    if (name.empty()) return;
    // The table is in upper case. The cast to unsigned char is needed because toupper is undefined
    // for negative values other than EOF.
    for (char &ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    int code = 0;
    // Compares over the length of the given name, so abbreviations match but longer text does not:
    // "ARR" finds ARROW, "ARROWS" finds nothing.
    for (const CursorName &n : kCursorNames)
      if (std::strncmp(n.name, name.c_str(), name.size()) == 0) {
        code = n.code;
        break;
      }
    JIX_IDENT *ident = nullptr;
    // Built-in names, abbreviated ones included, win over registered cursors. The lookup flag
    // finds an existing identifier without adding one for an unknown name.
    if (!code) {
      ident = JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
      if (ident) code = kCodeRegistered;
    }
    const GrWindowData *w = gr_window_data(live(id));
    // A host that supplied the window is told of the new cursor through both callbacks. An unknown
    // name is not announced, since it raises the error below.
    if (w->external_window && code) {
      JIX_UicbBMLNotify(static_cast<int>(id), "SetCurrentCursor", name.c_str());
      JIX_VPTR window = JIX_Gettmp();
      window->type = JIX_TYP_ULONG64;
      window->value.ul64 = static_cast<JIX_ULONG64>(w->external_window);
      JIX_VPTR text = JIX_StrToSTRING(name.c_str());
      JIX_UicbJIXNotify("GrWindowSetCurrentCursor", window, text);
      JIX_Deltmp(window);
      JIX_Deltmp(text);
    }
    if (!code) JIX_Message(JIX_M_CRSUNKNOWN, MSG_LONGJMP, name.c_str());
    // For a registered cursor the identifier travels in the image argument, where the driver
    // expects its key; for a built-in one that argument is null.
    set_cursor(live(id), code, reinterpret_cast<const UCHAR *>(ident), nullptr, 0, 0);
  }
  // The callbacks may have destroyed the object, so it is looked up once more. When both keywords
  // are set, SHOW wins.
  if (JIX_HEAPVAR *hv = live(id)) {
    if (kw.show)
      set_cursor(hv, kCodeShow, nullptr, nullptr, 0, 0);
    else if (kw.hide)
      set_cursor(hv, kCodeHide, nullptr, nullptr, 0, 0);
  }
}

// Draw is called by name on the object rather than directly, so the object's own method lookup
// decides which DRAW runs.
void window_onexpose(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = self_of(argv[0]);
  JIX_ObjCallMethodByString("DRAW", obj->hvid, nullptr, 0, nullptr, nullptr);
}

void window_onresize(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = restored_window(argv[0]);
  const JIX_HVID id = obj->hvid;
  // Both arguments are converted before the instance data is fetched, since a bad argument leaves
  // the method here with the stored size untouched.
  const double size[2] = {JIX_DoubleScalar(argv[1]), JIX_DoubleScalar(argv[2])};
  GrWindowData *w = gr_window_data(live(id));
  int changes = 0;
  // Compares as float, the stored type, so an unchanged size does not look new. Going from 640 by
  // 480 to 640 by 500 sets just kChangeHeight, and an event that repeats the known size applies
  // nothing.
  for (int k = 0; k < 2; ++k)
    if (static_cast<float>(size[k]) != w->dimensions[k]) {
      w->dimensions[k] = static_cast<float>(size[k]);
      changes |= k ? kChangeHeight : kChangeWidth;
    }
  if (changes) JIX_igWindowApplyGeometry(live(id), changes, MSG_LONGJMP, nullptr);
}

// Stands behind the keyboard, mouse, scroll, enter and exit rows of the method table, which accept
// their event values and ignore them.
void window_on_nothing(int, JIX_VPTR[], char *) {}

// Checks and copies the arguments, announces the cursor to the host as a text picture, then gives
// the bits to the driver under an upper-case identifier, the form in which SetCurrentCursor looks
// names up.
void register_cursor(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<CursorKw>(argc, argv, argk, kCursorTable, kRegisterMask);
  JIX_VPTR name = plain[0], image_arg = plain[1];
  if (!name || name->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(name, MSG_LONGJMP);
  if (!image_arg || !(image_arg->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image_arg, MSG_LONGJMP);
  JIX_INT image[16], mask[16];
  cursor_rows_of(image_arg, image);
  const bool masked = kw.mask_given && kw.mask;
  if (masked) cursor_rows_of(kw.mask, mask);
  int hx = 0, hy = 0;
  if (kw.hotspot_given) hotspot_of(kw.hotspot, &hx, &hy);
  const std::string text = JIX_VarGetString(name);
  // Without the lookup flag a new name is added to the identifier table, so the pointer can serve
  // as the driver's key.
  JIX_IDENT *ident = JIX_IdentHash(text.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  const std::string picture = cursor_picture(image, masked ? mask : nullptr, hx, hy);
  JIX_VPTR name_var = JIX_StrToSTRING(ident->name);
  JIX_VPTR picture_var = JIX_StrToSTRING(picture.c_str());
  JIX_UicbJIXNotify("GrWindowDefineCursor", name_var, picture_var);
  JIX_Deltmp(name_var);
  JIX_Deltmp(picture_var);
  // Registration belongs to the driver, not to one window, hence the null context below. MESA is
  // tried when there is no WINDOW device; if the table found has no window extension, the cursor
  // is announced but not registered.
  JIX_DS_TABLE *table = JIX_DSTableFind("WINDOW");
  if (!table) table = JIX_DSTableFind("MESA");
  if (table && (table->flags & JIX_DS_TABLE_F_WIN))
    static_cast<JIX_DS_WIN_TABLE *>(table->extension)
        ->RegisterCursor(nullptr, ident, reinterpret_cast<const UCHAR *>(image),
                         masked ? reinterpret_cast<const UCHAR *>(mask) : nullptr, hx, hy, kw.overwrite != 0);
}

}  // namespace jix
