// JIXgrView: INIT, CLEANUP, SETPROPERTY, GETPROPERTY, ADD and DRAW, and the
// viewport, volume and projection that picking, GETCTM and layout ask for.
//
// Volumes are (left, right, bottom, top, near, far) in view coordinates: the
// eye sits at EYE and looks down -z; near and far are distances from it.
#include "ograph/scene/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// The view's own set keywords all carry this mask, so INIT and SETPROPERTY accept the same ones
// and share one table.
constexpr int kSetMask = kItMaskInit | kItMaskSet;

// The PRECISION of views created from now on (QUENRA_STICKY_DOUBLE).
int g_sticky_double = 0;

// ---- Keyword records -----------------------------------------------------------

struct SetKw {
  // Each value travels with a given flag or an element count, because the value alone cannot tell
  // an absent keyword from a legal zero such as TRANSPARENT=0 or UNITS=0.
  GrSetKw gr;
  JIX_VPTR center;
  int center_given;
  JIX_VPTR color;
  int color_given;
  float depth_cue[2];
  JIX_MEMINT depth_cue_n;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  JIX_LONG dbl;
  int dbl_given;
  double eye;
  int eye_given;
  float location[2];
  JIX_MEMINT location_n;
  float oblique[2];
  JIX_MEMINT oblique_n;
  JIX_LONG projection;
  int projection_given;
  JIX_LONG sticky;
  int sticky_given;
  JIX_LONG transparent;
  int transparent_given;
  JIX_LONG units;
  int units_given;
  double view[4];
  JIX_MEMINT view_n;
  double zclip[2];
  JIX_MEMINT zclip_n;
};

// A member is null when the caller did not ask for that property, which is how gr_view_getproperty
// decides what to store. DOUBLE arrives in dbl and VIEWPLANE_RECT in view.
struct GetKw {
  GrGetKw gr;
  JIX_VPTR center, color, depth_cue, dimensions, dbl, eye, location, oblique, projection, transparent, units, view,
      zclip;
};

// The descriptors stand at namespace scope because the static keyword table keeps their addresses.
// Each one ties an array field to its field_n count, and set_view_properties copies the array just
// when that count is the full length.
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(SetKw, field), n, n, JIX_KW_OFFSET(SetKw, field##_n)}
ARR(depth_cue, 2);
ARR(dimensions, 2);
ARR(location, 2);
ARR(oblique, 2);
ARR(view, 4);
ARR(zclip, 2);
#undef ARR

// Builds the INIT and SETPROPERTY table on first use by joining the component's entries with the
// view's own. A new keyword needs a value field and a given flag or count in SetKw, an entry here
// and its handling in set_view_properties.
const std::vector<JIX_KW_ITEM> &set_table() {
#define E(k, t, f, field, given) \
  { k, t, kSetMask, f, JIX_KW_OFFSET(SetKw, given), JIX_KW_OFFSET(SetKw, field) }
#define A(k, t, desc) \
  { k, t, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&desc) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_component_set_entries(),
      {E("CENTER", 0, JIX_KW_VIN, center, center_given), E("COLOR", 0, JIX_KW_VIN, color, color_given),
       A("DEPTH_CUE", JIX_TYP_FLOAT, k_depth_cue), A("DIMENSIONS", JIX_TYP_FLOAT, k_dimensions),
       E("DOUBLE", JIX_TYP_LONG, 0, dbl, dbl_given), E("EYE", JIX_TYP_DOUBLE, 0, eye, eye_given),
       A("LOCATION", JIX_TYP_FLOAT, k_location), A("OBLIQUE", JIX_TYP_FLOAT, k_oblique),
       E("PROJECTION", JIX_TYP_LONG, 0, projection, projection_given),
       E("QUENRA_STICKY_DOUBLE", JIX_TYP_LONG, 0, sticky, sticky_given),
       E("TRANSPARENT", JIX_TYP_LONG, 0, transparent, transparent_given),
       E("UNITS", JIX_TYP_LONG, 0, units, units_given), A("VIEWPLANE_RECT", JIX_TYP_DOUBLE, k_view),
       A("ZCLIP", JIX_TYP_DOUBLE, k_zclip)});
#undef A
#undef E
  return t;
}

// The table GETPROPERTY parses with. QUENRA_STICKY_DOUBLE has no entry, since it is a setting for
// views still to be made and not a property of this one.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_component_get_entries(),
      {O("CENTER", center), O("COLOR", color), O("DEPTH_CUE", depth_cue), O("DIMENSIONS", dimensions),
       O("DOUBLE", dbl), O("EYE", eye), O("LOCATION", location), O("OBLIQUE", oblique), O("PROJECTION", projection),
       O("TRANSPARENT", transparent), O("UNITS", units), O("VIEWPLANE_RECT", view), O("ZCLIP", zclip)});
#undef O
  return t;
}

// ---- Small helpers ---------------------------------------------------------------


// The context of a destination being drawn on, or null.
JIX_DS_CONTEXT *context_of(const JIX_GR_SRCDEST_DATA *sd) {
  // The destination keeps its context as an integer in dev, so a dev of 0 gives null just as a
  // null sd does. Callers test the result before reading its flags.
  return sd ? reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(sd->dev)) : nullptr;
}

// The intersection of two rectangles; a width or height with a fraction is
// rounded up to the next whole pixel.
void intersect(const float a[4], const float b[4], float out[4]) {
  // Works on edges: the larger start and the smaller end on each axis. With a = {10, 0, 100.5, 50}
  // and b = {0, 0, 640, 480}, x is 10 and w is 110.5 - 10 = 100.5, which becomes 101 below.
  const float x = std::max(a[0], b[0]), y = std::max(a[1], b[1]);
  float w = std::min(a[0] + a[2], b[0] + b[2]) - x;
  float h = std::min(a[1] + a[3], b[1] + b[3]) - y;
  if (w != std::trunc(w)) w = std::trunc(w) + 1.0f;
  if (h != std::trunc(h)) h = std::trunc(h) + 1.0f;
  // Sizes are not clamped at zero: rectangles 5 pixels apart give a width of -5. A caller that
  // needs an area has to test for positive sizes, as gr_view_draw does.
  out[0] = x;
  out[1] = y;
  out[2] = w;
  out[3] = h;
}

// The colour word of a colour value, as the depth cue takes it: red, green,
// blue and alpha bytes (an index through the context's lookup table).
JIX_ULONG packed_colour(JIX_DS_CONTEXT *ctx, const JIX_GR_COLOR &c) {
  // Starts as opaque black, which is also what an index colour yields when the context has no
  // lookup table. The lookup's own error is suppressed and stays in a local state.
  UCHAR rgba[4] = {0, 0, 0, 255};
  if (c.flags & JIX_GR_COLOR_F_INDEX) {
    UCHAR *lut = nullptr;
    JIX_LONG n = 0;
    JIX_ERRSTATE local{};
    // The planar table belongs to the palette (only the expanded form is a copy).
    JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, nullptr, MSG_SUPPRESS, &local);
    if (lut) JIX_igPaletteLUTColor(lut, n, c.c.index, rgba);
  } else {
    // Just three bytes are copied, so alpha keeps its 255 unless the colour says that it carries
    // one.
    std::memcpy(rgba, c.c.rgba, 3);
    if (c.flags & JIX_GR_COLOR_F_ALPHA) rgba[3] = c.c.rgba[3];
  }
  // Red ends up in the lowest byte: {255, 128, 0, 255} packs to 0xFF0080FF. The casts come before
  // the shifts so that an alpha of 128 or more is not shifted into the sign bit of an int.
  return static_cast<JIX_ULONG>(rgba[0]) | (static_cast<JIX_ULONG>(rgba[1]) << 8) |
         (static_cast<JIX_ULONG>(rgba[2]) << 16) | (static_cast<JIX_ULONG>(rgba[3]) << 24);
}

// ---- Descriptors -----------------------------------------------------------------

void register_descriptors(JIX_HEAPVAR *obj) {
  // The rows of type USERDEF are hidden and insensitive. The position of a name in a choices list
  // is the stored number: Perspective is 2, which is what the volume code compares projection
  // with, and Normalized is 3, the highest value UNITS accepts.
  const struct {
    const char *id, *name;
    int type, hide, sensitive, advanced;
    const char *description, *choices;
  } rows[] = {
      {"COLOR", "Background color", JIX_IT_PROP_COLOR, 0, 1, 1, "Background color", nullptr},
      {"DEPTH_CUE", "Depth cue", JIX_IT_PROP_USERDEF, 1, 0, 1, "Depth cue Z-range", nullptr},
      {"DIMENSIONS", "Viewport dimensions", JIX_IT_PROP_USERDEF, 1, 0, 1, "Viewport dimensions", nullptr},
      {"DOUBLE", "Double precision", JIX_IT_PROP_BOOLEAN, 0, 1, 1, "Use double-precision transforms", nullptr},
      {"EYE", "Eye distance", JIX_IT_PROP_FLOAT, 0, 1, 1, "Distance of eye from view plane", nullptr},
      {"LOCATION", "Viewport location", JIX_IT_PROP_USERDEF, 1, 0, 1, "Lower left corner of viewport", nullptr},
      {"PROJECTION", "Projection", JIX_IT_PROP_ENUMLIST, 0, 1, 1, "Projection", "None,Orthogonal,Perspective"},
      {"TRANSPARENT", "Transparent", JIX_IT_PROP_BOOLEAN, 0, 1, 0, "Disable the viewport erase", nullptr},
      {"UNITS", "Units", JIX_IT_PROP_ENUMLIST, 0, 1, 1, "Units of measurement for view",
       "Device,Inches,Centimeters,Normalized"},
      {"VIEWPLANE_RECT", "Viewplane rectangle", JIX_IT_PROP_USERDEF, 1, 0, 1, "X/Y rectangle for view volume",
       nullptr},
      {"ZCLIP", "Z clipping", JIX_IT_PROP_USERDEF, 1, 0, 1, "Near/Far Z clipping for view volume", nullptr},
  };
  for (const auto &r : rows)
    JIX_itCreatePropertyDescriptor(obj, r.id, r.name, r.type, r.hide, r.sensitive, r.advanced, r.description,
                                   r.choices, 0, 0, 0);
}

// ---- Properties --------------------------------------------------------------------

void set_center(GrViewView *v, JIX_VPTR value, ItErrors &errors) {
  // A scalar or undefined CENTER, such as the -1 that GETPROPERTY reports, turns the explicit
  // centre off. JIX_igViewNormalize then puts the eye over the middle of the view plane rectangle
  // again.
  if (value->type == JIX_TYP_UNDEF || !(value->flags & JIX_VAR_ARRAY)) {
    v->viewflags &= ~JIX_GR_VIEW_F_CENTER;
    return;
  }
  // The error state holds one refusal, so an earlier one is issued as information before this one
  // overwrites it. The old centre and its flag stay as they were.
  if (elements(value) != 2) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    JIX_MessageSyscode2(JIX_M_VECTOR_WRONGLEN, 0, 0, MSG_SUPPRESS, errors.es, 2, "CENTER");
    errors.any = true;
    return;
  }
  // The conversion hands back the value itself when it is already double, hence the comparison
  // before the temporary is deleted. Two doubles are copied, so the eye distance in eye[2] is
  // untouched.
  JIX_VPTR d = JIX_VarTypeConvert(value, JIX_TYP_DOUBLE);
  std::memcpy(v->eye, d->value.arr->data, 2 * sizeof(double));
  if (d != value) JIX_Deltmp(d);
  v->viewflags |= JIX_GR_VIEW_F_CENTER;
}

// The view's own properties; refusals go to errors (the property rule).
void set_view_properties(JIX_HEAPVAR *obj, SetKw *kw, ItErrors &errors) {
  // Properties are applied one by one and a refused one does not stop the rest, so a call that
  // fails may still have changed the view. The cross check between eye and near plane has to come
  // last, when both have their new values.
  GrViewView *v = gr_view_part(obj);
  if (kw->center_given) set_center(v, kw->center, errors);
  // The new colour is made before the old one is deleted, so a refused COLOR leaves the view with
  // the colour it had. The part pointer is fetched again after the call that creates a heap
  // variable.
  if (kw->color_given && kw->color->type != JIX_TYP_UNDEF) {
    JIX_ERRSTATE colour_es{};
    const JIX_HVID made = JIX_igMakeSingleColorPtr(kw->color, 0, MSG_SUPPRESS, &colour_es);
    v = gr_view_part(obj);
    if (made) {
      gr_delete_private(v->color);
      v->color = made;
    } else {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = colour_es;
      errors.any = true;
    }
  }
  if (kw->depth_cue_n == 2) std::memcpy(v->depth_cue, kw->depth_cue, sizeof v->depth_cue);
  if (kw->dimensions_n == 2) std::memcpy(v->dimensions, kw->dimensions, sizeof v->dimensions);
  if (kw->dbl_given) v->precision = kw->dbl != 0;
  if (kw->eye_given) {
    if (kw->eye > 0.0)  // NaN is refused too
      v->eye[2] = kw->eye;
    else
      errors.record(JIX_M_GR2_VOL_BADVAL, "EYE", "greater than 0.0");
  }
  if (kw->location_n == 2) std::memcpy(v->location, kw->location, sizeof v->location);
  if (kw->oblique_n == 2) std::memcpy(v->oblique, kw->oblique, sizeof v->oblique);
  if (kw->projection_given) v->projection = kw->projection;
  // Changes the default for later views and leaves this one alone: INIT has already copied the old
  // default into precision by the time its keywords are applied.
  if (kw->sticky_given) g_sticky_double = kw->sticky != 0;
  if (kw->transparent_given) v->transparent = kw->transparent;
  if (kw->units_given) {
    if (kw->units < 0 || kw->units > 3)
      errors.record(JIX_M_KEYWORD_BADVAL, "UNITS");
    else
      v->units = kw->units;
  }
  if (kw->view_n == 4) {
    std::memcpy(v->view, kw->view, sizeof v->view);
    // Written as negated comparisons so that NaN fails them too. One bad size replaces the whole
    // rectangle, without a message: {5, 5, 0, 3} becomes {-1, -1, 2, 2}.
    if (!(v->view[2] > 0.0) || !(v->view[3] > 0.0)) {
      const double fallback[4] = {-1.0, -1.0, 2.0, 2.0};
      std::memcpy(v->view, fallback, sizeof fallback);
    }
  }
  if (kw->zclip_n == 2) {
    // Near must be strictly greater than far, because z grows towards the eye: [1, -1] is taken,
    // while [-1, 1] and [1, 1] keep the old pair. The complaint is issued directly and not
    // recorded in errors, so it does not count as a refused property.
    if (kw->zclip[0] > kw->zclip[1])
      std::memcpy(v->zclip, kw->zclip, sizeof v->zclip);
    else
      JIX_Message(JIX_M_GR2_VIEW_BADZCLIP, MSG_RET);
  }
  // The eye must stay in front of the near plane.
  if (v->zclip[0] >= v->eye[2]) {
    // With the eye at 4 and a near plane of 5, the near distance eye[2] - zclip[0] would be -1 and
    // a perspective volume would turn inside out. The eye moves to 5.1, which leaves a distance of
    // 0.1. The test runs on each set, whichever keywords were given.
    v->eye[2] = v->zclip[0] + 0.1;
    JIX_Message(JIX_M_GR2_VIEW_BADEYEZCLIP, MSG_RET);
  }
}

// SETPROPERTY's step (init: INIT's, without the component properties that
// the component part has applied). The last refusal is raised with action
// (MSG_SUPPRESS: only recorded).
void set_property(JIX_HEAPVAR *obj, SetKw *kw, bool init, int *error_flag, int action, JIX_ERRSTATE *errstate) {
  // Refusals need somewhere to be recorded even when the caller passes no error state, so a local
  // one stands in.
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  // The object is looked up again by id after its properties are set, so the pointer handed to the
  // component part is a fresh one.
  const JIX_HVID id = obj->hvid;
  set_view_properties(obj, kw, errors);
  obj = JIX_HeapVarHashFind(id);
  gr_component_finish_set(obj, &kw->gr, !init, errors, error_flag, action);
}

int view_cleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  // Frees the private colour while the view's fields are still there to read, then leaves the
  // children and the component fields to the container. view_init also comes here to undo a
  // half-made view.
  gr_delete_private(gr_view_part(obj)->color);
  return JIX_igContainerCleanup(obj, action, errstate);
}

int view_init(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, SetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  // The container part is set up first. If it fails, the view's own fields hold nothing yet, so
  // the error is passed on without view_cleanup.
  if (!JIX_igContainerInit(obj, argc, argv, &kw->gr, MSG_SUPPRESS, es)) {
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  obj = JIX_HeapVarHashFind(id);
  GrViewView *v = gr_view_part(obj);
  // Every field gets its default before any keyword is applied: set_view_properties deletes the
  // old colour and compares zclip with eye, so it must not meet unset fields.
  v->version = kGrVersion;
  v->viewflags = 0;
  v->color = 0;
  v->depth_cue[0] = v->depth_cue[1] = 0.0f;
  // Zero dimensions mean the whole destination; JIX_igViewGetViewport puts in the actual size on
  // each call.
  v->dimensions[0] = v->dimensions[1] = 0.0f;
  v->precision = g_sticky_double;
  v->eye[0] = v->eye[1] = 0.0;
  // With the eye at 4 and the clip planes at 1 and -1 set below, the near and far distances come
  // out as 4 - 1 = 3 and 4 + 1 = 5.
  v->eye[2] = 4.0;
  v->location[0] = v->location[1] = 0.0f;
  v->oblique[0] = v->oblique[1] = 0.0f;
  v->projection = 1;
  v->transparent = 0;
  v->units = 0;
  const double view[4] = {-1.0, -1.0, 2.0, 2.0};
  std::memcpy(v->view, view, sizeof view);
  v->zclip[0] = 1.0;
  v->zclip[1] = -1.0;
  if (kw->gr.it.register_properties) register_descriptors(obj);
  int failed = 0;
  // Errors are suppressed and collected in es, so that a failed INIT can be cleaned up before
  // anything is raised with the caller's action.
  set_property(JIX_HeapVarHashFind(id), kw, true, &failed, MSG_SUPPRESS, es);
  obj = JIX_HeapVarHashFind(id);
  // The default colour is made just when COLOR supplied none, which avoids creating a heap
  // variable that would be thrown away at once.
  if (!failed && obj && gr_view_part(obj)->color == 0) {
    const JIX_HVID white = JIX_igMakeSingleColorPtr(nullptr, 0, MSG_SUPPRESS, es);
    if (white)
      gr_view_part(obj)->color = white;
    else
      failed = 1;
  }
  if (!failed) return 1;
  // The cleanup gets no error state of its own to write to, so es still holds the refusal that
  // caused the failure when it is raised next.
  if ((obj = JIX_HeapVarHashFind(id))) view_cleanup(obj, MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

// A view read back from a SAVE file: its colour stays private to it, and the
// container's refresh of its node flags clears the restored mark.
void fix_up(JIX_HEAPVAR *obj) {
  // Objects without the restored mark return at once, so the methods can call this on every entry.
  // They keep the object's id and validate it again afterwards instead of trusting the old
  // pointer.
  if (!(obj->flags & JIX_HV_STALE)) return;
  if (JIX_HEAPVAR *c = gr_view_part(obj)->color ? JIX_HeapVarHashFind(gr_view_part(obj)->color) : nullptr)
    c->flags |= JIX_HV_NOAUTO;
  gr_container_refresh(obj);
}

// ---- GETPROPERTY's ALL structure ------------------------------------------------------

enum AllTag {
  // These values are tag positions in the ALL structure, so their order must match the tags array
  // in make_all entry for entry. A new property goes into both at the same place, before
  // kAllCount.
  kCenter,
  kColor,
  kCompVersion,
  kDepthCue,
  kDimensions,
  kDouble,
  kEye,
  kHide,
  kLocation,
  kName,
  kOblique,
  kParent,
  kProjection,
  kTransparent,
  kUnits,
  kViewplane,
  kZclip,
  kAllCount
};
// Names the four tags that fill_all leaves alone: version, name, hide and parent are handed to
// gr_component_finish_get to be filled.
constexpr GrAllTags kComponentTags{{kCompVersion, kName, kHide, kParent}};


// The layout depends on the state of the view: CENTER is two doubles or one long, and COLOR is a
// byte vector, a single byte or a long. fill_all must therefore be given the same v and colour.
JIX_VPTR make_all(const GrViewView *v, JIX_VPTR colour) {
  static JIX_MEMINT pair_dims[2] = {1, 2};
  static JIX_MEMINT rect_dims[2] = {1, 4};
  // A dimension list is the rank followed by the extent, so {1, 3} is a vector of three. This one
  // is built on each call because the colour may have a different number of elements each time.
  JIX_MEMINT colour_dims[2] = {1, colour && (colour->flags & JIX_VAR_ARRAY) ? elements(colour) : 1};
  const struct {
    const char *name;
    int type;
    JIX_MEMINT *dims;
  } tags[kAllCount] = {{"CENTER", JIX_TYP_LONG, nullptr},
                       {"COLOR", JIX_TYP_LONG, nullptr},
                       {"COMPONENT_VERSION", JIX_TYP_INT, nullptr},
                       {"DEPTH_CUE", JIX_TYP_FLOAT, pair_dims},
                       {"DIMENSIONS", JIX_TYP_FLOAT, pair_dims},
                       {"DOUBLE", JIX_TYP_LONG, nullptr},
                       {"EYE", JIX_TYP_DOUBLE, nullptr},
                       {"HIDE", JIX_TYP_LONG, nullptr},
                       {"LOCATION", JIX_TYP_FLOAT, pair_dims},
                       {"NAME", JIX_TYP_STRING, nullptr},
                       {"OBLIQUE", JIX_TYP_FLOAT, pair_dims},
                       {"PARENT", JIX_TYP_OBJREF, nullptr},
                       {"PROJECTION", JIX_TYP_LONG, nullptr},
                       {"TRANSPARENT", JIX_TYP_LONG, nullptr},
                       {"UNITS", JIX_TYP_LONG, nullptr},
                       {"VIEWPLANE_RECT", JIX_TYP_DOUBLE, rect_dims},
                       {"ZCLIP", JIX_TYP_DOUBLE, pair_dims}};
  std::vector<JIX_STRUCT_TAG_DEF> list;
  for (const auto &t : tags) list.push_back({const_cast<char *>(t.name), t.dims, type_code(t.type), 0});
  // The entry with a null name ends the list.
  list.push_back({nullptr, nullptr, nullptr, 0});
  if (v->viewflags & JIX_GR_VIEW_F_CENTER) {
    list[kCenter].type = type_code(JIX_TYP_DOUBLE);
    list[kCenter].dims = pair_dims;
  }
  if (colour) {
    list[kColor].type = type_code(JIX_TYP_BYTE);
    if (colour->flags & JIX_VAR_ARRAY) list[kColor].dims = colour_dims;
  }
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(list.data(), 1, &one, &all, &sdef);
  return all;
}

// The tests here repeat those of make_all. If they disagreed, two doubles could be written over
// the four bytes of a long -1 field and into the tags behind it.
void fill_all(JIX_VPTR all, const GrViewView *v, JIX_VPTR colour) {
  if (v->viewflags & JIX_GR_VIEW_F_CENTER)
    std::memcpy(all_field<double>(all, kCenter), v->eye, 2 * sizeof(double));
  else
    *all_field<JIX_LONG>(all, kCenter) = -1;
  if (!colour)
    *all_field<JIX_LONG>(all, kColor) = -1;
  else if (colour->flags & JIX_VAR_ARRAY)
    std::memcpy(all_field<UCHAR>(all, kColor), colour->value.arr->data, static_cast<size_t>(elements(colour)));
  else
    *all_field<UCHAR>(all, kColor) = colour->value.c;
  std::memcpy(all_field<float>(all, kDepthCue), v->depth_cue, sizeof v->depth_cue);
  std::memcpy(all_field<float>(all, kDimensions), v->dimensions, sizeof v->dimensions);
  *all_field<JIX_LONG>(all, kDouble) = v->precision;
  *all_field<double>(all, kEye) = v->eye[2];
  std::memcpy(all_field<float>(all, kLocation), v->location, sizeof v->location);
  std::memcpy(all_field<float>(all, kOblique), v->oblique, sizeof v->oblique);
  *all_field<JIX_LONG>(all, kProjection) = v->projection;
  *all_field<JIX_LONG>(all, kTransparent) = v->transparent;
  *all_field<JIX_LONG>(all, kUnits) = v->units;
  std::memcpy(all_field<double>(all, kViewplane), v->view, sizeof v->view);
  std::memcpy(all_field<double>(all, kZclip), v->zclip, sizeof v->zclip);
}

// ---- DRAW ------------------------------------------------------------------------------

// Puts the five model-view slots of a table back when a double-precision
// view ends, however it ends.
class SoftMatrixSwap {
 public:
  // When switched off, ctx_ stays null and the destructor does nothing. The table has room for one
  // saved set of slots, so two swaps on the same table must not overlap.
  SoftMatrixSwap(JIX_DS_CONTEXT *ctx, bool on) : ctx_(on ? ctx : nullptr) {
    if (!ctx_) return;
    JIX_DS_TABLE *t = ctx_->table;
    ctx_->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
    t->saved_BeginModelView = t->BeginModelView;
    t->saved_EndModelView = t->EndModelView;
    t->saved_MultMatrix = t->MultMatrix;
    t->saved_PushMatrix = t->PushMatrix;
    t->saved_PopMatrix = t->PopMatrix;
    t->BeginModelView = JIX_DSBeginModelView;
    t->EndModelView = JIX_DSEndModelView;
    t->MultMatrix = JIX_DSMultMatrix;
    t->PushMatrix = JIX_DSPushMatrix;
    t->PopMatrix = JIX_DSPopMatrix;
  }
  ~SoftMatrixSwap() {
    if (!ctx_) return;
    JIX_DS_TABLE *t = ctx_->table;
    ctx_->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SOFT_MATRIX);
    t->BeginModelView = t->saved_BeginModelView;
    t->EndModelView = t->saved_EndModelView;
    t->MultMatrix = t->saved_MultMatrix;
    t->PushMatrix = t->saved_PushMatrix;
    t->PopMatrix = t->saved_PopMatrix;
  }
  // A copy would restore the slots a second time when it was destroyed, so copying is ruled out.
  SoftMatrixSwap(const SoftMatrixSwap &) = delete;
  SoftMatrixSwap &operator=(const SoftMatrixSwap &) = delete;

 private:
  JIX_DS_CONTEXT *ctx_;
};

// Whether the view shows anything on the destination.
bool visible(const GrViewView *v, JIX_GR_SRCDEST_DATA *sd, const JIX_DS_CONTEXT *ctx) {
  // A cheap first test in which touching edges count as visible. On a destination 640 wide, a
  // viewport starting at x = 640 passes here and is dropped later, when its drawn width turns out
  // to be 0.
  float vp[4];
  if (ctx->flags & JIX_DS_CTX_F_TILED) {
    JIX_igViewGetViewport(v, sd, vp, 1);
    const float *tile = ctx->tile_rect;
    return vp[0] <= tile[0] + tile[2] && vp[0] + vp[2] >= tile[0] && vp[1] <= tile[1] + tile[3] &&
           vp[1] + vp[3] >= tile[1];
  }
  JIX_igViewGetViewport(v, sd, vp, 0);
  return !(vp[0] > sd->clientdimensions[0] || vp[1] > sd->clientdimensions[1] || vp[0] + vp[2] < 0.0f ||
           vp[1] + vp[3] < 0.0f);
}

// The part of the destination the view draws into.
void drawn_viewport(const GrViewView *v, JIX_GR_SRCDEST_DATA *sd, const JIX_DS_CONTEXT *ctx, float d[4]) {
  float vp[4];
  if (ctx->flags & JIX_DS_CTX_F_TILED) {
    // The view's full viewport is asked for, since the tiled form would return the tile itself and
    // the intersection would say nothing.
    JIX_igViewGetViewport(v, sd, vp, 1);
    intersect(vp, ctx->tile_rect, d);
    // Moves the result to the tile's own corner. A viewport of {0, 0, 512, 512} on the tile {256,
    // 0, 256, 256} intersects as {256, 0, 256, 256} and becomes {0, 0, 256, 256}.
    if (ctx->tile_origin[1] == 0) {
      d[0] -= ctx->tile_rect[0];
      d[1] -= ctx->tile_rect[1];
    }
    return;
  }
  JIX_igViewGetViewport(v, sd, vp, 0);
  const float whole[4] = {0.0f, 0.0f, sd->clientdimensions[0], sd->clientdimensions[1]};
  intersect(vp, whole, d);
}

}  // namespace

bool gr_is_view(JIX_HEAPVAR *obj) { return gr_has_class(obj, kPredef_JIXGRVIEW); }

GrViewView *gr_view_part(JIX_HEAPVAR *obj) {
  // The name is hashed once, but the offset is looked up in the object's own structure on each
  // call, as a subclass may place the view's fields elsewhere. The result points into the object's
  // data and should be fetched again after calls that may change or destroy it.
  static JIX_IDENT *top = JIX_IdentHash("JIXGRVIEW_TOP", 0, 0, MSG_LONGJMP, nullptr);
  const JIX_MEMINT offset = JIX_StructTagInfoByID(obj->var.value.s.sdef, top, MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrViewView *>(obj->var.value.s.arr->data + offset);
}

JIX_VPTR gr_view_init(int argc, JIX_VPTR argv[], char *argk) {
  // Binding with auto && keeps the parsed arguments alive to the end of the function, so kw and
  // plain stay valid throughout the call below.
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  view_init(self_of(argv[0]), n, plain.data(), &kw, MSG_LONGJMP, nullptr);
  return JIX_GettmpLong(1);
}

void gr_view_cleanup(int, JIX_VPTR argv[], char *) { view_cleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

void gr_view_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  fix_up(self);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  set_property(self, &kw, false, nullptr, MSG_LONGJMP, nullptr);
}

void gr_view_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  fix_up(self);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  // Works from a copy of the fields, so storing into the caller's variables cannot disturb the
  // values still to be reported.
  const GrViewView v = *gr_view_part(self);
  JIX_VPTR colour = gr_held_value(v.color);
  if (kw.center) {
    // An automatic centre is reported as -1 even after a draw has written the computed position
    // into eye, because the flag decides and not the numbers.
    if (v.viewflags & JIX_GR_VIEW_F_CENTER)
      store_vector(kw.center, JIX_TYP_DOUBLE, v.eye, 2);
    else
      store_long(kw.center, -1);
  }
  if (kw.color) {
    if (colour)
      JIX_VarCopy(colour, kw.color);
    else
      store_long(kw.color, -1);
  }
  if (kw.depth_cue) store_vector(kw.depth_cue, JIX_TYP_FLOAT, v.depth_cue, 2);
  if (kw.dimensions) store_vector(kw.dimensions, JIX_TYP_FLOAT, v.dimensions, 2);
  if (kw.dbl) store_long(kw.dbl, v.precision);
  if (kw.eye) {
    double z = v.eye[2];
    JIX_StoreScalar(kw.eye, JIX_TYP_DOUBLE, &z);
  }
  if (kw.location) store_vector(kw.location, JIX_TYP_FLOAT, v.location, 2);
  if (kw.oblique) store_vector(kw.oblique, JIX_TYP_FLOAT, v.oblique, 2);
  if (kw.projection) store_long(kw.projection, v.projection);
  if (kw.transparent) store_long(kw.transparent, v.transparent);
  if (kw.units) store_long(kw.units, v.units);
  if (kw.view) store_vector(kw.view, JIX_TYP_DOUBLE, v.view, 4);
  if (kw.zclip) store_vector(kw.zclip, JIX_TYP_DOUBLE, v.zclip, 2);
  JIX_VPTR all = nullptr;
  if (kw.gr.it.all) {
    all = make_all(&v, colour);
    fill_all(all, &v, colour);
  }
  gr_component_finish_get(self, &kw.gr, all, &kComponentTags);
}

void gr_view_add(int argc, JIX_VPTR argv[], char *argk) {
  const GrAddItems items = gr_add_items(argc, argv, argk, false);
  const JIX_HVID *ids = items.ids;
  const JIX_MEMINT n = items.n;
  // All items are checked before the container adds any, so one unsuitable object leaves the view
  // unchanged. Accepted are models and containers that are not graphics components; a null or dead
  // reference is refused like a wrong class.
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
    const bool live = hv && (hv->flags & JIX_HV_OBJ) && hv->var.type == JIX_TYP_STRUCT;
    const bool fits = live && (gr_is_model(hv) || (gr_has_class(hv, kPredef_JIX_CONTAINER) && !gr_is_component(hv)));
    if (!fits) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrModel or JIX_Container");
  }
  JIX_igContainerAdd(argc, argv, argk);
}

void gr_view_draw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  JIX_VPTR destination = argc > 1 ? argv[1] : nullptr;
  JIX_HEAPVAR *dest = nullptr;
  if (destination && destination->type == JIX_TYP_OBJREF && !(destination->flags & JIX_VAR_ARRAY) &&
      destination->value.hvid)
    dest = JIX_HeapVarHashFind(destination->value.hvid);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  // Declared ahead of the other scope objects in this function, so it is destroyed after them and
  // outlasts the whole drawing.
  DestinationHold hold(dest->hvid);
  // A view asked to draw from inside its own draw (by a DRAW of the
  // program's class under it) would draw itself again without end.
  static std::vector<JIX_HVID> drawing;  // the views being drawn, innermost last
  // Just the same view is refused; a different view drawn from inside this one goes ahead and is
  // pushed on top of the list.
  if (std::find(drawing.begin(), drawing.end(), id) != drawing.end()) {
    srcdest_report_recursion("JIXGRVIEW::DRAW", "JIXGRVIEW::DRAW");
    return;
  }
  // The destructor takes the view off the list on every return below, including the early ones.
  // Without that, the next draw of this view would be taken for a recursion.
  struct Drawing {
    std::vector<JIX_HVID> &views;
    SrcDestDrawingScope running;
    Drawing(std::vector<JIX_HVID> &v, JIX_HVID id) : views(v) { views.push_back(id); }
    ~Drawing() { views.pop_back(); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;
  } drawing_scope(drawing, id);
  fix_up(self);
  self = JIX_ObjValidate(id, MSG_LONGJMP);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!ctx) return;
  GrViewView *v = gr_view_part(self);
  if (!visible(v, sd, ctx)) return;
  float d[4];
  drawn_viewport(v, sd, ctx, d);
  // A view that only touches the destination (or the tile) shows nothing;
  // its volume would have no width or height.
  if (!(d[2] > 0.0f) || !(d[3] > 0.0f)) return;
  JIX_DS_TABLE *t = ctx->table;

  // State reset for the view.
  ctx->flags |= JIX_DS_CTX_F_PROJECTION;
  // Has to come before the volume and the eye are read: it fills in the automatic centre and
  // replaces a clip range of no depth. The results are written into the object itself.
  JIX_igViewNormalize(v);
  t->SetQuality(ctx, static_cast<int>(sd->quality));
  t->SetLineQuality(ctx, static_cast<int>(sd->line_quality));
  JIX_GR_COLOR colour{};
  JIX_VPTR colour_var = gr_held_value(v->color);
  if (colour_var) JIX_igInitColorFromVPTR(&colour, colour_var, 1);
  JIX_igSrcDestSetColor(sd, colour_var ? &colour : nullptr);
  t->SetDepthTest(ctx, 1);
  t->SetDepthWrite(ctx, 1);
  t->SetDepthFunction(ctx, 2);
  t->SetLighting(ctx, 0, 0);
  // The range is shifted by the eye distance: a DEPTH_CUE of [0, 1] with the eye at 4 is passed on
  // as 4 and 5. Without a background colour, or with colour model 1, the cue is given as zeros.
  if (sd->colormodel != 1 && colour_var)
    t->SetDepthCue(ctx, static_cast<float>(v->depth_cue[0] + v->eye[2]),
                   static_cast<float>(v->depth_cue[1] + v->eye[2]), packed_colour(ctx, colour));
  else
    t->SetDepthCue(ctx, 0.0, 0.0, 0);
  ctx->view_counter++;

  double l, r, b, top, n, f;
  // Asks for the trimmed volume, which covers the same part of the viewport as d. Using the full
  // volume with a clipped viewport would squeeze the picture.
  JIX_igViewGetVolume(v, sd, &l, &r, &b, &top, &n, &f, 0);
  std::memcpy(ctx->eye, v->eye, sizeof ctx->eye);
  std::memcpy(ctx->view_plane_rect, v->view, sizeof ctx->view_plane_rect);
  // What the rest of the draw needs is copied to locals here. Past the precision test below the
  // view's fields are not read again, so program code run by the walk may change the view.
  const double eye[3] = {v->eye[0], v->eye[1], v->eye[2]};
  const bool perspective = v->projection == 2, transparent = v->transparent != 0;
  {
    // Declared first in this block and so destroyed last. The pop and the end of the model view
    // then still go through the same routines as the push, and the table gets its own slots back
    // after that.
    SoftMatrixSwap soft(ctx, v->precision == 1);
    const bool select = (ctx->flags & JIX_DS_CTX_F_SELECT) != 0;
    t->SetViewport(ctx, d);
    t->BeginProjection(ctx);
    // From here on the projection and the model-view start are paired
    // however the walk below ends.
    struct ProjectionEnd {
      JIX_DS_CONTEXT *ctx;
      ~ProjectionEnd() {
        ctx->table->EndProjection(ctx);
        ctx->view_counter = 0;
      }
    } projection_end{ctx};
    t->ResetLights(ctx);
    // The pick box goes in ahead of the projection, which is then applied on top of it.
    if (select) t->SetPickMatrix(ctx, ctx->pick_box);
    if (perspective)
      t->SetFrustum(ctx, l, r, top, b, n, f);
    else
      t->SetOrtho(ctx, l, r, top, b, n, f);
    // The angle in radians that the larger side of the volume spans at the eye distance. A side of
    // 2 seen from 4 gives 2 * atan(0.25), about 0.49.
    ctx->view_angle =
        static_cast<float>(2.0 * std::atan(std::max(std::fabs(top - b), std::fabs(r - l)) / 2.0 / eye[2]));
    if (!transparent) {
      // The casts drop fractions, so a corner at 10.7 is erased from pixel 10.
      const JIX_LONG rect[4] = {static_cast<JIX_LONG>(d[0]), static_cast<JIX_LONG>(d[1]),
                                static_cast<JIX_LONG>(d[2]), static_cast<JIX_LONG>(d[3])};
      JIX_igSrcDestErase(dest, rect, 1);
    }
    t->BeginModelView(ctx, sd);
    t->PushMatrix(ctx, MSG_RET, nullptr);
    // Declared after projection_end, so it runs before it: the model view is flushed, popped and
    // closed while the projection is still open.
    struct ModelViewEnd {
      JIX_DS_CONTEXT *ctx;
      ~ModelViewEnd() {
        JIX_DS_TABLE *tt = ctx->table;
        tt->Flush(ctx);
        tt->PopMatrix(ctx, MSG_RET, nullptr);
        tt->EndModelView(ctx);
      }
    } model_view_end{ctx};
    double start[16];
    // Elements 0, 5, 10 and 15 make the identity, and 12 to 14 hold the translation by minus the
    // eye. With the eye at (0, 0, 4), a point at z = 1 lands at -3, exactly on a near plane of
    // distance 3.
    for (int k = 0; k < 16; k++) start[k] = (k % 5 == 0) ? 1.0 : 0.0;
    for (int k = 0; k < 3; k++) start[12 + k] = -eye[k];
    t->MultMatrix(ctx, start);

    JIX_VPTR args[3] = {argv[0], destination, argv[0]};
    // The children are walked twice: first with the light pass flag set, then for the drawing
    // proper, so that a light counts wherever it stands in the tree. Picking needs no lights and
    // skips the first walk.
    if (!select) {
      struct LightPassEnd {
        JIX_DS_CONTEXT *ctx;
        ~LightPassEnd() { ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_LIGHT_PASS); }
      } light_end{ctx};
      ctx->flags |= JIX_DS_CTX_F_LIGHT_PASS;
      JIX_grContainerDraw(3, args, argk);
    }
    // The light pass can run draw methods of the program's classes, which may destroy the view, so
    // it is looked up again before the second walk.
    if (JIX_HeapVarHashFind(id)) JIX_grContainerDraw(3, args, argk);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igViewGetViewport(const JIX_GR_VIEW_DATA *view, JIX_GR_SRCDEST_DATA *sd, float rect[4], int full) {
  double fx = 1.0, fy = 1.0;
  if (view->units != JIX_UNIT_DEVICE)
    JIX_GrUnitsConversion(static_cast<int>(view->units), JIX_UNIT_DEVICE, sd->resolution[0], sd->resolution[1],
                          sd->clientdimensions[0], sd->clientdimensions[1], &fx, &fy);
  const JIX_DS_CONTEXT *ctx = context_of(sd);
  // Sizes in device units, inches or centimetres are divided by the scale of a vector destination:
  // a location of 100 at scale 2 becomes 50. Normalized sizes are fractions of the destination and
  // are left alone.
  if (ctx && (ctx->flags & JIX_DS_CTX_F_VECTOR) && view->units != JIX_UNIT_NORMAL && ctx->vector.scale != 0.0f) {
    fx /= ctx->vector.scale;
    fy /= ctx->vector.scale;
  }
  // On a tiled destination the tile itself is the answer, whatever location and dimensions say.
  // Callers that want the view's own rectangle pass full as 1.
  if (ctx && (ctx->flags & JIX_DS_CTX_F_TILED) && !full) {
    std::memcpy(rect, ctx->tile_rect, 4 * sizeof(float));
    if (ctx->tile_origin[1] == 0) rect[0] = rect[1] = 0.0f;
    return;
  }
  rect[0] = static_cast<float>(view->location[0] * fx);
  rect[1] = static_cast<float>(view->location[1] * fy);
  // The width alone decides: {0, 200} also means the whole destination, and the height of 200 is
  // ignored.
  if (view->dimensions[0] != 0.0f) {
    rect[2] = static_cast<float>(view->dimensions[0] * fx);
    rect[3] = static_cast<float>(view->dimensions[1] * fy);
  } else {
    rect[2] = sd->clientdimensions[0];
    rect[3] = sd->clientdimensions[1];
  }
}

void JIX_igViewGetVolume(const JIX_GR_VIEW_DATA *view, JIX_GR_SRCDEST_DATA *sd, double *left, double *right,
                         double *bottom, double *top, double *znear, double *zfar, int full) {
  // Without a projection one unit is one pixel: a viewport of 640 by 480 gives 0 to 640 and 0 to
  // 480. The view plane rectangle, the eye, the clip planes and full play no part.
  if (view->projection == 0) {
    float vp[4];
    JIX_igViewGetViewport(view, sd, vp, 0);
    *left = 0.0;
    *right = vp[2];
    *bottom = 0.0;
    *top = vp[3];
    *znear = -1.0;
    *zfar = 1.0;
    return;
  }
  const double w = view->view[2], h = view->view[3];
  // Bounds are relative to the eye, matching the translation by minus the eye that starts the
  // model view. A rectangle from 0 to 10 with the eye over 5 gives -5 to 5.
  const double x0 = view->view[0] - view->eye[0], y0 = view->view[1] - view->eye[1];
  double l = x0, r = x0 + w, b = y0, t = y0 + h;
  *znear = view->eye[2] - view->zclip[0];
  *zfar = view->eye[2] - view->zclip[1];
  if (!full) {
    // The part of the viewport on the destination (or the tile); measured
    // from the same corner as the full volume, so that drawing and picking
    // agree also for an eye placed off the centre.
    const JIX_DS_CONTEXT *ctx = context_of(sd);
    // As an example, a viewport at x = -100 of width 200 keeps its pixels from 0 to 100. With x0 =
    // -1 and w = 2, l is -1 + 2 * 100 / 200 = 0 and r is -1 + 2 * 200 / 200 = 1, the right half.
    float vp[4], clip[4], in[4];
    if (ctx && (ctx->flags & JIX_DS_CTX_F_TILED)) {
      JIX_igViewGetViewport(view, sd, vp, 1);
      std::memcpy(clip, ctx->tile_rect, sizeof clip);
    } else {
      JIX_igViewGetViewport(view, sd, vp, 0);
      clip[0] = clip[1] = 0.0f;
      clip[2] = sd->clientdimensions[0];
      clip[3] = sd->clientdimensions[1];
    }
    intersect(vp, clip, in);
    // A viewport without width keeps the full range here, which avoids a division by zero; the
    // height is treated the same way below.
    if (vp[2] != 0.0f) {
      l = x0 + w * (in[0] - vp[0]) / vp[2];
      r = x0 + w * (in[0] - vp[0] + in[2]) / vp[2];
    }
    if (vp[3] != 0.0f) {
      b = y0 + h * (in[1] - vp[1]) / vp[3];
      t = y0 + h * (in[1] - vp[1] + in[3]) / vp[3];
    }
  }
  if (view->projection == 2) {
    // The rectangle lies in the plane z = 0, but a frustum is given by its size at the near plane,
    // so the bounds shrink in proportion. With the eye at 4 and near at 1, k is 3 / 4 and -1 to 1
    // becomes -0.75 to 0.75.
    const double k = (view->eye[2] - view->zclip[0]) / view->eye[2];
    l *= k;
    r *= k;
    b *= k;
    t *= k;
  }
  *left = l;
  *right = r;
  *bottom = b;
  *top = t;
}

// The matrix is stored column by column, as OpenGL does. Nothing guards the divisions, so the
// volume must have width, height and depth.
void JIX_igViewGetProjMat(const JIX_GR_VIEW_DATA *view, JIX_GR_SRCDEST_DATA *sd, double m[16], int full) {
  double l, r, b, t, n, f;
  JIX_igViewGetVolume(view, sd, &l, &r, &b, &t, &n, &f, full);
  for (int k = 0; k < 16; k++) m[k] = 0.0;
  // For l, r = -0.75, 0.75 and n, f = 3, 5, m[0] is 4, m[10] is -4 and m[14] is -15. A point at z
  // = -3 gives (12 - 15) / 3 = -1 and one at z = -5 gives (20 - 15) / 5 = 1.
  if (view->projection == 2) {
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1.0;
    m[14] = -2 * n * f / (f - n);
  } else {
    // Also serves projection 0. With n, f = 3, 5, m[10] is -1 and m[14] is -4, so z = -3 maps to
    // -1 and z = -5 to 1.
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0;
  }
}

void JIX_igViewNormalize(JIX_GR_VIEW_DATA *view) {
  // Equal clip planes would make near and far the same distance, and the matrix divides by their
  // difference.
  if (view->zclip[0] == view->zclip[1]) {
    view->zclip[0] = 1.0;
    view->zclip[1] = -1.0;
  }
  // The automatic centre is worked out anew on each call, so it follows a changed rectangle: {0,
  // 0, 10, 4} puts the eye over (5, 2). The eye distance is left as it is.
  if (!(view->viewflags & JIX_GR_VIEW_F_CENTER)) {
    view->eye[0] = view->view[0] + view->view[2] / 2;
    view->eye[1] = view->view[1] + view->view[3] / 2;
  }
}

}  // extern "C"
