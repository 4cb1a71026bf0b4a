// JIXgrPolygon: INIT, SETPROPERTY, CLEANUP, the restore upgrade and the
// property descriptors. GETPROPERTY is in gpolygon_obj_get.cpp, drawing in
// gpolygon_draw.cpp.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "dgraphics/coord/coord_vertex.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// One table serves both INIT and SETPROPERTY, so its entries carry both mask bits.
constexpr int kSetMask = kItMaskInit | kItMaskSet;

using SetKw = GrPolygonSetKw;

// Minimum and maximum are both 2. The element count goes to shade_range_n, and the setter tests
// that count because SHADE_RANGE has no _given field.
const JIX_KW_ARR_DESC k_shade_range = {JIX_KW_OFFSET(SetKw, shade_range), 2, 2, JIX_KW_OFFSET(SetKw, shade_range_n)};

// The polygon's own entries are kept in alphabetical order and joined to the graphic superclass's
// entries by it_keyword_table. Put a new keyword in its alphabetical place.
const std::vector<JIX_KW_ITEM> &set_table() {
// A converted scalar: the value arrives in field as type t, and field##_given tells whether the
// keyword was passed. A new field therefore needs a sibling with the _given suffix in
// GrPolygonSetKw.
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
// Type 0 with JIX_KW_VIN hands over the caller's own variable unconverted. Shape and type are
// checked in JIX_igPolygonSetProperty, which must not delete or change that variable.
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  // Built on the first call and not changed afterwards, so the pointer that gr_polygon_set_table
  // takes from it stays valid.
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {V("AMBIENT", ambient),
       E("ANTIALIAS", JIX_TYP_LONG, antialias),
       V("BOTTOM", bottom),
       V("DATA", data),
       E("DEPTH_OFFSET", JIX_TYP_LONG, depth_offset),
       V("DIFFUSE", diffuse),
       E("DOUBLE", JIX_TYP_LONG, double_flag),
       V("EMISSION", emission),
       V("FILL_PATTERN", fill_pattern),
       E("HIDDEN_LINES", JIX_TYP_LONG, hidden_lines),
       V("LINESTYLE", linestyle),
       V("NORMALS", normals),
       V("PART_COLORS", part_colors),
       V("PART_HIDE", part_hide),
       V("POLYGONS", polygons),
       E("REJECT", JIX_TYP_LONG, reject),
       E("RESET_DATA", JIX_TYP_LONG, reset_data),
       {"SHADE_RANGE", JIX_TYP_LONG, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_shade_range)},
       E("SHADING", JIX_TYP_LONG, shading),
       V("SHARE_DATA", share_data),
       E("SHININESS", JIX_TYP_FLOAT, shininess),
       V("SPECULAR", specular),
       E("STENCIL_BUFFER_FILL", JIX_TYP_LONG, stencil_buffer_fill),
       E("STYLE", JIX_TYP_LONG, style),
       V("TEXTURE_COORD", texture_coord),
       E("TEXTURE_INTERP", JIX_TYP_LONG, texture_interp),
       V("TEXTURE_MAP", texture_map),
       E("THICK", JIX_TYP_FLOAT, thick),
       V("VERT_COLORS", vert_colors),
       E("ZERO_OPACITY_SKIP", JIX_TYP_LONG, zero_opacity_skip)});
#undef V
#undef E
  return t;
}

// The twenty property descriptors.
void register_descriptors(JIX_HVID id, bool materials_only) {
  // lo, hi and step are non-zero only for SHININESS, whose 0 to 128 matches the range the setter
  // accepts.
  struct Row {
    const char *identifier, *name;
    int type, hide, sensitive, advanced;
    const char *description, *enumlist;
    double lo, hi, step;
    // Marks the five lighting rows (AMBIENT, DIFFUSE, SPECULAR, EMISSION, SHININESS), the ones
    // added when an older polygon is restored.
    bool material;
  };
  // Each enumlist has as many names as the setter accepts values: three for STYLE and REJECT (0 to
  // 2), two for SHADING (0 or 1). Change a list and its range check together.
  static const Row rows[] = {
      {"ANTIALIAS", "Anti-aliasing", 1, 0, 1, 1, "Anti-aliasing", nullptr, 0, 0, 0, false},
      {"BOTTOM", "Bottom color", 5, 0, 1, 0, "Bottom color for filled polygons", nullptr, 0, 0, 0, false},
      {"LINESTYLE", "Line style", 6, 0, 1, 0, "Line style", nullptr, 0, 0, 0, false},
      {"THICK", "Thickness", 8, 0, 1, 0, "Line thickness", nullptr, 0, 0, 0, false},
      {"STYLE", "Style", 9, 0, 1, 1, "Polygon style", "Points,Lines,Filled", 0, 0, 0, false},
      {"DEPTH_OFFSET", "Depth offset", 2, 0, 1, 1, "Depth offset in Z-buffer units", nullptr, 0, 0, 0, false},
      {"HIDDEN_LINES", "Remove hidden", 1, 0, 1, 1, "Draw points and wireframes using hidden line removal", nullptr,
       0, 0, 0, false},
      {"ZERO_OPACITY_SKIP", "Skip zero opacity", 1, 0, 1, 1, "Skip zero-opacity textured polygon pixels", nullptr, 0,
       0, 0, false},
      {"REJECT", "Polygon rejection", 9, 0, 1, 1, "Reject polygons depending upon normal",
       "None,Normals point away,Normals point toward", 0, 0, 0, false},
      {"SHADING", "Shading", 9, 0, 1, 1, "Shading method", "Flat,Gouraud", 0, 0, 0, false},
      {"TEXTURE_INTERP", "Texture interpolation", 9, 0, 1, 1, "Interpolation method for texture-mapped image",
       "Nearest neighbor,Bilinear", 0, 0, 0, false},
      {"TEXTURE_MAP", "Texture map", 0, 1, 0, 1, "Texture map", nullptr, 0, 0, 0, false},
      {"PART_COLORS", "Part colors", 0, 1, 0, 1, "Part colors", nullptr, 0, 0, 0, false},
      {"PART_HIDE", "Part Hide\t", 0, 1, 0, 1, "Part hide", nullptr, 0, 0, 0, false},
      {"VERT_COLORS", "Vertex colors", 0, 1, 0, 1, "Vertex colors", nullptr, 0, 0, 0, false},
      {"AMBIENT", "Ambient reflective color", 5, 0, 1, 1, "Ambient reflective color for lit polygons", nullptr, 0, 0,
       0, true},
      {"DIFFUSE", "Diffuse reflective color", 5, 0, 1, 1, "Diffuse reflective color for lit polygons", nullptr, 0, 0,
       0, true},
      {"SPECULAR", "Specular highlight color", 5, 0, 1, 1, "Specular highlight color for lit polygons", nullptr, 0,
       0, 0, true},
      {"EMISSION", "Emissive color", 5, 0, 1, 1, "Emissive color for lit polygons", nullptr, 0, 0, 0, true},
      {"SHININESS", "Shininess", 3, 0, 1, 1, "Shininess of lit polygons", nullptr, 0.0, 128.0, 1.0, true},
  };
  for (const Row &r : rows) {
    if (materials_only && !r.material) continue;
    // Looked up on each pass, because creating the previous descriptor may have moved or removed
    // the object.
    JIX_HEAPVAR *self = poly_live(id);
    if (!self) return;
    // Descriptors added to an older polygon are not advanced-only.
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, r.hide, r.sensitive,
                                   materials_only ? 0 : r.advanced, r.description, r.enumlist, r.lo, r.hi, r.step);
  }
}

// The instance of a live polygon, looked up again (heap calls may move it).
struct Self {
  // The id is the lasting handle; obj and p hold only until the next call that can touch the heap.
  JIX_HVID id;
  JIX_HEAPVAR *obj = nullptr;
  GrPolygonView *p = nullptr;
  // False means the polygon no longer exists and p is null. Callers must then return without using
  // p or obj.
  bool refresh() {
    obj = poly_live(id);
    p = obj ? gr_polygon_part(obj) : nullptr;
    return p != nullptr;
  }
};

// Decided by the flags alone, so an undefined variable that carries none of them passes as a
// scalar too.
bool plain_scalar(JIX_VPTR v) { return !(v->flags & JIX_VAR_NOSCALAR_MASK); }
// True also for arrays of structures and for file variables, whose contents cannot be read as
// plain elements.
bool not_an_array(JIX_VPTR v) { return !(v->flags & JIX_VAR_ARRAY) || (v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)); }
// Reads the array block without a check, so it must come after not_an_array, as in
// "not_an_array(v) || first_dim(v) != 3".
JIX_MEMINT first_dim(JIX_VPTR v) { return v->value.arr->dim[0]; }

// The vertex count of DATA's array, or -1 without one.
JIX_LONG64 vertex_count(const GrPolygonView *p) {
  // All elements divided by the first dimension: a [3, 100] array has 300 / 3 = 100 vertices. The
  // test of dim[0] keeps the division from dividing by zero.
  JIX_HEAPVAR *d = poly_live(p->data);
  if (!d || !(d->var.flags & JIX_VAR_ARRAY) || d->var.value.arr->dim[0] <= 0) return -1;
  return d->var.value.arr->n_elts / d->var.value.arr->dim[0];
}

// A single colour keyword (EMISSION, AMBIENT, DIFFUSE, SPECULAR, BOTTOM's
// array form) into field: the old colour goes once the new one is made.
void set_single_colour(Self &s, JIX_HVID GrPolygonView::*field, JIX_VPTR value, ItErrors &errors) {
  JIX_ERRSTATE ces{};
  const JIX_HVID colour = JIX_igMakeSingleColorPtr(value, 1, MSG_SUPPRESS, &ces);
  // Making the colour is a heap call, so p is fetched again before it is written through.
  if (!s.refresh()) return;
  if (!colour) {
    poly_adopt(errors, ces);
    return;
  }
  // The field takes the new id before the old variable is deleted, so the polygon never names a
  // deleted variable in between.
  JIX_HVID old = s.p->*field;
  s.p->*field = colour;
  poly_delete(old);
  s.refresh();
}

// Replaces the private variable in field by a new one holding value
// converted to type (0: as it is); the old one stays when the copy fails.
bool store_copy(Self &s, JIX_HVID GrPolygonView::*field, JIX_VPTR value, int type, const char *name,
                ItErrors &errors) {
  // True only when the new copy is stored and the polygon is still there; the NORMALS step relies
  // on this to decide whether to clear its flag. The failure goes to a separate state first, so
  // that poly_adopt can print an earlier one before it is overwritten.
  JIX_ERRSTATE ces{};
  const JIX_HVID fresh = poly_private_copy(value, type, name, ces);
  if (!s.refresh()) return false;
  if (!fresh) {
    poly_adopt(errors, ces);
    return false;
  }
  JIX_HVID old = s.p->*field;
  s.p->*field = fresh;
  poly_delete(old);
  return s.refresh();
}

// An unset field works too: the id is 0 and poly_delete ignores it.
void remove_private(Self &s, JIX_HVID GrPolygonView::*field) {
  JIX_HVID old = s.p->*field;
  s.p->*field = 0;
  poly_delete(old);
  s.refresh();
}

// PART_COLORS and VERT_COLORS: an array makes or replaces the colour
// array; a refused one leaves the property unset; a scalar removes it.
void set_colour_array(Self &s, JIX_HVID GrPolygonView::*field, JIX_VPTR value, ItErrors &errors) {
  if (!(value->flags & JIX_VAR_ARRAY)) {
    remove_private(s, field);
    return;
  }
  JIX_ERRSTATE ces{};
  int failed = 0;
  // The old id decides the call: an existing colour array is handed over to be changed, otherwise
  // a new one is made.
  const JIX_HVID old = s.p->*field;
  const JIX_HVID made = old ? igChangeColorArrayPtr(old, value, &failed, &ces)
                            : igMakeColorArrayPtr(value, &failed, &ces);
  if (!s.refresh()) return;
  if (!made) {
    // The old colours are not kept either.
    s.p->*field = 0;
    // poly_delete looks the id up first, so it does not matter whether the failed change left the
    // old variable in place.
    poly_delete(old);
    s.refresh();
    poly_adopt(errors, ces);
    return;
  }
  // Unlike in set_single_colour, old is not deleted here: igChangeColorArrayPtr was given it and
  // returned the id to keep.
  s.p->*field = made;
}

// The object reference of a FILL_PATTERN or TEXTURE_MAP value (0 for
// anything else).
// Makes each material colour that is missing (black, SPECULAR white); 0
// when one could not be made (recorded in es).
bool default_materials(Self &s, JIX_ERRSTATE *es) {
  struct M {
    JIX_HVID GrPolygonView::*field;
    int black;
  };
  static constexpr M kMaterials[] = {{&GrPolygonView::ambient, 1},
                                     {&GrPolygonView::diffuse, 1},
                                     {&GrPolygonView::emission, 1},
                                     {&GrPolygonView::specular, 0}};
  // Colours already present are skipped, so INIT can run this after the keywords without losing a
  // colour the caller gave, and a second run changes nothing. Colours made before a failure stay
  // in their fields, where cleanup finds them.
  for (const M &m : kMaterials) {
    if (!s.refresh()) return false;
    if (s.p->*m.field) continue;
    const JIX_HVID c = JIX_igMakeSingleColorPtr(nullptr, m.black, MSG_SUPPRESS, es);
    if (!s.refresh()) return false;
    if (!c) return false;
    s.p->*m.field = c;
  }
  return true;
}

}  // namespace

// ---- Shared with the get-property and drawing files -------------------------

JIX_HEAPVAR *poly_live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Ids of 0 and of variables already gone are ignored, which lets callers pass a former field value
// unchecked.
void poly_delete(JIX_HVID id) {
  if (poly_live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// Only one error can be pending. With failures A and then B, A is printed as information and B
// stays in errors.es for the final throw, so the print must come before the assignment.
void poly_adopt(ItErrors &errors, const JIX_ERRSTATE &es) {
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  *errors.es = es;
  errors.any = true;
}

// There are two ways to fail, and both leave a message in es: the conversion records its own, and
// a heap variable that could not be made is reported with name. The caller's value is neither
// changed nor released.
JIX_HVID poly_private_copy(JIX_VPTR value, int type, const char *name, JIX_ERRSTATE &es) {
  JIX_VPTR conv = value;
  if (type && value->type != type) {
    conv = JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &es);
    if (!conv) return 0;
  }
  // Only a converted temporary may give up its storage to the heap variable. When no conversion
  // was needed, conv is the caller's variable and must stay whole.
  const bool temp = conv != value;
  JIX_HEAPVAR *hv = nullptr;
  // An exception here is turned into a null result, so the temporary below is still released and
  // the caller gets an ordinary failure.
  try {
    hv =
        JIX_HeapVarNew(JIX_TYP_PTR, conv, JIX_HEAPVAR_NEW_NOAUTO | (temp ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_SUPPRESS);
  } catch (...) {
    hv = nullptr;
  }
  if (temp) JIX_Deltmp(conv);
  if (!hv) JIX_MessageSyscode2(JIX_M_NOMEMINT64, 0, 0, MSG_SUPPRESS, &es, name);
  return hv ? hv->hvid : 0;
}

// The offset is found by tag name, so it also fits a subclass that places the polygon part
// elsewhere in its structure. A structure without the tag raises an error instead of returning
// null. The result points into the instance data and goes stale when that moves.
GrPolygonView *gr_polygon_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPOLYGON_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrPolygonView *>(obj->var.value.s.arr->data + off);
}

const JIX_KW_ITEM *gr_polygon_set_table() { return set_table().data(); }

// ---- Methods ----------------------------------------------------------------

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igPolygonRegisterProperties(JIX_HEAPVAR *self) { register_descriptors(self->hvid, false); }

// The order matters: superclass, defaults, vertices, descriptors, keywords, then the missing
// material colours. Errors are gathered in es with messages suppressed, and fail() raises them
// under the caller's action. A return of 0 also covers a polygon that vanished on the way, which
// raises nothing.
int JIX_igPolygonInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrPolygonSetKw *kw, int action,
                      JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Cleanup gets a null error state, so its own trouble cannot overwrite the cause held in es. It
  // runs before the throw because the throw may not return.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *h = poly_live(id)) JIX_igPolygonCleanup(h, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_igGraphicInit(obj, argc, argv, &kw->g, MSG_SUPPRESS, es)) return fail();
  Self s{id};
  if (!s.refresh()) return 0;
  // 2.
  *s.p = GrPolygonView{};
  // The defaults must precede the vertex and keyword steps, since the reset above would wipe out
  // anything those had stored. JIX_igPolygonRestore compares the version with 610 to recognise
  // older polygons.
  s.p->version = kPolygonVersion;
  s.p->style = 2;
  s.p->shaderange[0] = 0;
  s.p->shaderange[1] = 255;
  s.p->shininess = 25.0f;
  s.p->thick = 1.0f;
  // 3.
  if (argc > 1) {
    // One double argument is enough: X in float with Y in double gives 1. A DOUBLE keyword then
    // overrides this either way, so DOUBLE=0 stores double input in single precision.
    JIX_LONG precision = 0;
    for (int i = 1; i < argc; ++i)
      if (argv[i] && argv[i]->type == JIX_TYP_DOUBLE) precision = 1;
    if (kw->double_flag_given) precision = kw->double_flag ? 1 : 0;
    double lo[3], hi[3];
    int error = 0;
    JIX_VPTR array =
        JIX_GrVertexDataFromArgs(argc - 1, argv + 1, lo, hi, static_cast<int>(precision), 0, &error, es);
    if (!array) return fail();
    const JIX_ARRAY *a = array->value.arr;
    // A polygon needs three vertices: a [3, 2] array has 6 / 3 = 2 and is refused, a [2, 3] array
    // has 6 / 2 = 3 and passes.
    if (a->n_elts / a->dim[0] < 3) {
      // Released before fail(), which may not come back.
      JIX_Deltmp(array);
      JIX_MessageSyscode2(JIX_M_GR2_INSUFFVERTS, 0, 0, MSG_SUPPRESS, es, 3);
      return fail();
    }
    if (!s.refresh()) {
      JIX_Deltmp(array);
      return 0;
    }
    igGraphicSetXYZRange(s.obj, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    JIX_igGraphicSetRangeValid(s.obj, 1);
    const JIX_HVID data = JIX_igGraphicNewDataObject(s.obj, array, 1);
    JIX_Deltmp(array);
    if (!s.refresh()) return 0;
    s.p->data = data;
    s.p->precision = precision;
  }
  // 4.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // An exception here does not go through fail(), so the half-built polygon is cleaned up on
    // this path as well and the same exception is passed on.
    try {
      register_descriptors(id, false);
    } catch (...) {
      if (JIX_HEAPVAR *h = poly_live(id)) JIX_igPolygonCleanup(h, MSG_INFO, nullptr);
      throw;
    }
  }
  // 5.
  if (!s.refresh()) return 0;
  // With messages suppressed the setter raises nothing itself; it reports through pending and es,
  // and fail() then does both the cleanup and the throw.
  int pending = 0;
  JIX_igPolygonSetProperty(s.obj, kw, 1, &pending, MSG_SUPPRESS, es);
  if (pending) return fail();
  // 6.
  if (!default_materials(s, es)) return fail();
  return 1;
}

// Works through the properties in a fixed order, because later steps build on earlier ones
// (SHARE_DATA, RESET_DATA, DOUBLE, DATA). A refused value does not stop the rest: it is recorded
// in errors, the other keywords are still applied, and the last failure is raised at the end.
// After each step that may touch the heap the instance is fetched again, and if the polygon has
// gone the call ends at once.
void JIX_igPolygonSetProperty(JIX_HEAPVAR *obj, GrPolygonSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  if (!s.refresh()) return;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  // dirty asks for the graphic to be marked changed; check asks for the connectivity check and the
  // dropping of computed normals. Both are acted on once, after all keywords. INIT always checks.
  bool dirty = false, check = init != 0;
  auto given = [](JIX_VPTR v, int flag) { return flag && v; };
  // Used where an undefined variable should be passed over: EMISSION, LINESTYLE and the three
  // colours in steps 15 to 17. BOTTOM has no such test, so there any value that is not an array
  // removes the colour.
  auto defined = [](JIX_VPTR v) { return v->type != JIX_TYP_UNDEF; };
  // 1. ANTIALIAS
  if (kw->antialias_given) {
    if (kw->antialias >= 0 && kw->antialias <= 3) {
      s.p->antialias = kw->antialias;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    }
  }
  // 2. BOTTOM
  if (given(kw->bottom, kw->bottom_given)) {
    if (kw->bottom->flags & JIX_VAR_ARRAY)
      set_single_colour(s, &GrPolygonView::btmcolor, kw->bottom, errors);
    else
      remove_private(s, &GrPolygonView::btmcolor);
    if (!s.refresh()) return;
  }
  // 3. EMISSION
  if (given(kw->emission, kw->emission_given) && defined(kw->emission)) {
    set_single_colour(s, &GrPolygonView::emission, kw->emission, errors);
    if (!s.refresh()) return;
  }
  // 4. FILL_PATTERN
  if (given(kw->fill_pattern, kw->fill_pattern_given))
    atom_swap_counted(s.p->fillpattern, atom_object_of(kw->fill_pattern));
  // Swapping the counted reference may release the old pattern object, so the instance is fetched
  // again.
  if (!s.refresh()) return;
  // 5. HIDDEN_LINES
  if (kw->hidden_lines_given) {
    if (kw->hidden_lines)
      s.p->polygonflags |= kPolygonHiddenLines;
    else
      s.p->polygonflags &= ~kPolygonHiddenLines;
  }
  // 6. LINESTYLE
  if (given(kw->linestyle, kw->linestyle_given) && defined(kw->linestyle)) {
    JIX_ERRSTATE ces{};
    JIX_VPTR l = JIX_VarTypeConvertErrstate(kw->linestyle, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
    if (!l) {
      poly_adopt(errors, ces);
    } else {
      if (l->flags & JIX_VAR_ARRAY) {
        const JIX_ARRAY *a = l->value.arr;
        // A pair is a repeat count and a bit pattern, packed as repeat * 65536 + pattern. [3,
        // 43690] becomes 3 * 65536 + 43690 = 240298. The repeat is held between 1 and 255, so a
        // packed value can never be mistaken for one of the plain styles 0 to 6.
        if (a->n_elts == 2) {
          const auto *v = reinterpret_cast<const JIX_LONG *>(a->data);
          JIX_LONG repeat = v[0] < 2 ? 1 : v[0] > 254 ? 255 : v[0];
          s.p->linestyle =
              static_cast<JIX_LONG>((static_cast<JIX_ULONG>(repeat) << 16) | static_cast<JIX_ULONG>(v[1]));
        } else {
          poly_record(errors, JIX_M_KEYWORD_NBAD, "LINESTYLE", 1, 2);
        }
      } else if (l->value.l >= 0 && l->value.l <= 6) {
        s.p->linestyle = l->value.l;
      } else {
        const std::string text = std::to_string(l->value.l);
        poly_record(errors, JIX_M_KEYWORD_BADVALUE, "LINESTYLE", text.c_str());
      }
      // Only a variable made by the conversion is released; otherwise l is the caller's own.
      if (l != kw->linestyle) JIX_Deltmp(l);
    }
    if (!s.refresh()) return;
  }
  // 7. NORMALS
  if (given(kw->normals, kw->normals_given)) {
    JIX_VPTR v = kw->normals;
    // A scalar removes the normals, a [3, N] array replaces them, and anything else is refused
    // with the stored ones kept.
    if (plain_scalar(v)) {
      remove_private(s, &GrPolygonView::normals);
    } else if (not_an_array(v) || first_dim(v) != 3) {
      poly_record(errors, JIX_M_GR2_BAD2DIMS, "NORMALS", "3", "N");
    } else if (store_copy(s, &GrPolygonView::normals, v, JIX_TYP_FLOAT, "NORMALS", errors)) {
      // Reached only once the caller's copy is stored. A refused or failed array leaves both the
      // old normals and their flag as they were.
      s.p->polygonflags &= ~JIX_GR_POLYGON_F_COMPUTED_NORMALS;
    }
    if (!s.refresh()) return;
    dirty = check = true;
  }
  // 8. PART_COLORS
  if (given(kw->part_colors, kw->part_colors_given)) {
    set_colour_array(s, &GrPolygonView::partcolors, kw->part_colors, errors);
    if (!s.refresh()) return;
    dirty = true;
  }
  // 9, 10. PART_HIDE, POLYGONS
  struct Listed {
    // PART_HIDE and POLYGONS follow the same rules and differ only in stored type and in whether
    // the connectivity must be checked afterwards.
    JIX_VPTR value;
    int given;
    JIX_HVID GrPolygonView::*field;
    int type;
    const char *name;
    bool connectivity;
  };
  for (const Listed &k :
       {Listed{kw->part_hide, kw->part_hide_given, &GrPolygonView::parthide, JIX_TYP_BYTE, "PART_HIDE", false},
        Listed{kw->polygons, kw->polygons_given, &GrPolygonView::polygons, JIX_TYP_LONG, "POLYGONS", true}}) {
    if (!given(k.value, k.given)) continue;
    // The order of the tests counts: the element count may be read only after scalars, structures
    // and file variables are ruled out. The limit itself, 2147483647 elements, is still accepted.
    if (plain_scalar(k.value))
      remove_private(s, k.field);
    else if (not_an_array(k.value))
      errors.record(JIX_M_NOTARRAY, k.name);
    else if (k.value->value.arr->n_elts > kPolyMax32)
      errors.record(JIX_M_NOMEMINT64, k.name);
    else
      store_copy(s, k.field, k.value, k.type, k.name, errors);
    if (!s.refresh()) return;
    dirty = true;
    if (k.connectivity) check = true;
  }
  // 11. REJECT
  if (kw->reject_given) {
    // The value is merged unshifted into polygonflags, so 0 to 2 occupy the two lowest bits. The
    // old choice is masked out first; otherwise going from 1 to 2 would leave 3.
    if (kw->reject >= 0 && kw->reject <= 2)
      s.p->polygonflags = (s.p->polygonflags & ~kPolygonReject) | kw->reject;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "REJECT");
  }
  // 12. SHADING
  if (kw->shading_given) {
    if (kw->shading == 0 || kw->shading == 1)
      s.p->shading = kw->shading;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "SHADING");
  }
  // 13. SHADE_RANGE
  if (kw->shade_range_n == 2) {
    // The pair is stored as given, without a range or order check, so a descending pair is kept.
    s.p->shaderange[0] = kw->shade_range[0];
    s.p->shaderange[1] = kw->shade_range[1];
  }
  // 14. SHININESS
  if (kw->shininess_given && kw->shininess != s.p->shininess) {
    // Written as a test for being inside the range, so a NaN, which fails both comparisons, is
    // refused.
    if (kw->shininess >= 0.0f && kw->shininess <= 128.0f)
      s.p->shininess = kw->shininess;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "SHININESS");
  }
  // 15 to 17. AMBIENT, DIFFUSE, SPECULAR
  for (auto [v, flag, field] : {std::tuple{kw->ambient, kw->ambient_given, &GrPolygonView::ambient},
                                std::tuple{kw->diffuse, kw->diffuse_given, &GrPolygonView::diffuse},
                                std::tuple{kw->specular, kw->specular_given, &GrPolygonView::specular}}) {
    if (!given(v, flag) || !defined(v)) continue;
    // A refused colour keeps the one already stored and the loop goes on with the next.
    set_single_colour(s, field, v, errors);
    if (!s.refresh()) return;
  }
  // 18. STYLE
  if (kw->style_given) {
    if (kw->style >= 0 && kw->style <= 2)
      s.p->style = kw->style;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "STYLE");
  }
  // 19. STENCIL_BUFFER_FILL
  if (kw->stencil_buffer_fill_given) {
    if (kw->stencil_buffer_fill == 0 || kw->stencil_buffer_fill == 1) {
      s.p->stencil_buffer_fill = kw->stencil_buffer_fill;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "STENCIL_BUFFER_FILL");
    }
  }
  // 20. TEXTURE_COORD
  if (given(kw->texture_coord, kw->texture_coord_given)) {
    JIX_VPTR v = kw->texture_coord;
    // The same three outcomes as for NORMALS, but with a first dimension of 2.
    if (plain_scalar(v))
      remove_private(s, &GrPolygonView::txtrcoord);
    else if (not_an_array(v) || first_dim(v) != 2)
      poly_record(errors, JIX_M_GR2_BAD2DIMS, "TEXTURE_COORD", "2", "N");
    else
      store_copy(s, &GrPolygonView::txtrcoord, v, JIX_TYP_FLOAT, "TEXTURE_COORD", errors);
    if (!s.refresh()) return;
    dirty = check = true;
  }
  // 21. TEXTURE_INTERP
  if (kw->texture_interp_given) {
    if (kw->texture_interp)
      s.p->polygonflags |= kPolygonTextureInterp;
    else
      s.p->polygonflags &= ~kPolygonTextureInterp;
  }
  // 22. TEXTURE_MAP
  if (given(kw->texture_map, kw->texture_map_given))
    atom_swap_counted(s.p->txtrmap, atom_object_of(kw->texture_map));
  if (!s.refresh()) return;
  // 23. THICK
  if (kw->thick_given) s.p->thick = kw->thick < 0.0f ? 0.0f : kw->thick > 10.0f ? 10.0f : kw->thick;
  // 24. SHARE_DATA
  if (given(kw->share_data, kw->share_data_given)) {
    // The tests go from general to specific: a live object, then a polyline or polygon, then one
    // that has vertex data. Each failure records its own message and leaves this polygon's data
    // untouched.
    const JIX_HVID other = atom_object_of(kw->share_data);
    JIX_HEAPVAR *o = poly_live(other);
    if (!o || !(o->flags & JIX_HV_OBJ)) {
      errors.record(JIX_M_OBJREF_BAD, JIX_HeapVarName(other, 0, 1));
    } else if (!gr_has_class(o, kPredef_JIXGRPOLYLINE) && !gr_has_class(o, kPredef_JIXGRPOLYGON)) {
      errors.record(JIX_M_GR2_BADSHAREOBJTYP);
    } else if (!JIX_igGraphicGetDataObject(other)) {
      // Nothing to share: refused like the other values, not raised here.
      errors.record(JIX_M_GR2_NOSHAREAVAIL);
    } else {
      const JIX_HVID pdata = JIX_igGraphicShareData(s.obj, other);
      if (!s.refresh()) return;
      s.p->data = pdata;
      // The range has to come along with the vertices, as nothing here recomputes it. The other
      // object is looked up again because sharing may have moved it.
      if (JIX_HEAPVAR *o2 = poly_live(other)) JIX_igGraphicCopyXYZRange(s.obj, o2);
      if (!s.refresh()) return;
      // The precision follows the shared array: a polygon at 0 that takes over double vertices
      // goes to 1.
      if (JIX_HEAPVAR *d = poly_live(pdata)) s.p->precision = d->var.type == JIX_TYP_DOUBLE ? 1 : 0;
      dirty = check = true;
    }
  }
  // 25. RESET_DATA
  if (kw->reset_data_given && kw->reset_data && s.p->data) {
    // Gives the polygon its own copy of the vertices, so that it no longer uses a data object
    // other graphics may share. As it runs after SHARE_DATA, passing both takes the other object's
    // vertices as a private copy; DATA in the same call is stored after the split.
    JIX_HEAPVAR *d = poly_live(s.p->data);
    if (!d) {
      errors.record(JIX_M_OBJREF_BAD, "JIXgrPolygon data");
    } else {
      JIX_VPTR copy = JIX_Gettmp();
      JIX_VarCopy(&d->var, copy);
      const JIX_HVID pdata = JIX_igGraphicNewDataObject(s.obj, copy, 1);
      JIX_Deltmp(copy);
      if (!s.refresh()) return;
      s.p->data = pdata;
    }
  }
  // 26. DOUBLE
  const bool data_given = given(kw->data, kw->data_given);
  if (kw->double_flag_given) {
    const JIX_LONG precision = kw->double_flag ? 1 : 0;
    const bool changed = precision != s.p->precision;
    // Stored vertices are converted only when the precision really changes and no new DATA comes
    // in the same call. With DATA present this step leaves everything to step 27, which reads
    // DOUBLE itself.
    if (s.p->data && !data_given && changed) {
      JIX_HEAPVAR *d = poly_live(s.p->data);
      if (!d) {
        errors.record(JIX_M_OBJREF_BAD, "JIXgrPolygon data");
      } else {
        JIX_ERRSTATE ces{};
        const int type = precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
        JIX_VPTR conv = d->var.type == type ? &d->var
                                            : JIX_VarTypeConvertErrstate(&d->var, type, MSG_SUPPRESS, &ces);
        if (!conv) {
          poly_adopt(errors, ces);
        } else {
          // If the array already has the wanted type, conv points at the stored variable itself,
          // which must be neither written back nor released.
          if (conv != &d->var) {
            JIX_igGraphicSetData(s.obj, conv, 1);
            JIX_Deltmp(conv);
          }
          if (!s.refresh()) return;
          // The flag follows the array it names.
          s.p->precision = precision;
          JIX_igGraphicSetDataChanged(s.obj, 0);
          dirty = true;
        }
      }
    } else if (!data_given) {
      // Nothing is stored yet, or the precision is the same; the flag alone is enough and guides
      // later data.
      s.p->precision = precision;
    }
  }
  // 27. DATA
  if (data_given) {
    // DOUBLE decides if given; otherwise double DATA raises the precision to 1, and any other DATA
    // keeps the current one. Float DATA on a polygon at 1 is therefore stored as double.
    JIX_LONG precision = s.p->precision;
    if (kw->double_flag_given)
      precision = kw->double_flag ? 1 : 0;
    else if (kw->data->type == JIX_TYP_DOUBLE)
      precision = 1;
    double lo[3], hi[3];
    // A refusal still pending in errors.es goes in as 1. Below, errors.any can be set by this step
    // but not cleared, so the earlier failure is not lost.
    int error = errors.any ? 1 : 0;
    JIX_VPTR array =
        JIX_GrVertexDataFromArgs(1, &kw->data, lo, hi, static_cast<int>(precision), 0, &error, errors.es);
    if (!array) {
      errors.any = errors.any || error;
    } else if (array->value.arr->n_elts / array->value.arr->dim[0] < 3) {
      JIX_Deltmp(array);
      poly_record(errors, JIX_M_GR2_INSUFFVERTS, 3);
    } else {
      // The range is replaced only after the vertices have passed the count test, so a refused
      // array leaves the old range beside the old vertices.
      igGraphicSetXYZRange(s.obj, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
      JIX_igGraphicSetRangeValid(s.obj, 1);
      const JIX_HVID pdata = JIX_igGraphicSetData(s.obj, array, 1);
      JIX_Deltmp(array);
      if (!s.refresh()) return;
      s.p->data = pdata;
      s.p->precision = precision;
      JIX_igGraphicSetDataChanged(s.obj, 0);
    }
    if (!s.refresh()) return;
    // A refused array leaves the flag naming the vertices still stored.
    if (JIX_HEAPVAR *d = poly_live(s.p->data)) s.p->precision = d->var.type == JIX_TYP_DOUBLE ? 1 : 0;
    dirty = check = true;
  }
  // 28. VERT_COLORS
  if (given(kw->vert_colors, kw->vert_colors_given)) {
    set_colour_array(s, &GrPolygonView::vertcolors, kw->vert_colors, errors);
    if (!s.refresh()) return;
    dirty = true;
  }
  // 29. ZERO_OPACITY_SKIP
  if (kw->zero_opacity_skip_given) {
    // The bit has the opposite sense to the keyword: set means zero-opacity pixels are not
    // skipped, so ZERO_OPACITY_SKIP=1 clears it.
    if (kw->zero_opacity_skip)
      s.p->polygonflags &= ~kPolygonZeroOpacity;
    else
      s.p->polygonflags |= kPolygonZeroOpacity;
  }
  // 30. DEPTH_OFFSET
  if (kw->depth_offset_given) s.p->depthoffset = kw->depth_offset;
  // End of the core.
  if (dirty) JIX_igGraphicSetDirty(s.obj, 1);
  // Left to the end so that DATA, SHARE_DATA and POLYGONS given together are checked in their
  // final combination, not against a half-updated mesh.
  if (check) {
    JIX_igPolygonCheckConnectivity(s.obj);
    if (!s.refresh()) return;
    JIX_igPolygonDropComputedNormals(s.obj);
    if (!s.refresh()) return;
  }
  // The superclass keywords come last. INIT leaves them out because JIX_igGraphicInit has already
  // been given the same kw->g.
  if (!init) {
    JIX_ERRSTATE ges{};
    int graphic_failed = 0;
    JIX_igGraphicSetProperty(s.obj, &kw->g, 0, &graphic_failed, MSG_SUPPRESS, &ges);
    if (graphic_failed) poly_adopt(errors, ges);
  }
  // With MSG_SUPPRESS the caller finds the flag at 1 and the error in the state it passed. With
  // another action the flag is put back to 0 and the error thrown here, so that it is not reported
  // twice.
  if (errors.any) {
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) {
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

// Does nothing without vertices or without a POLYGONS list. The polygon count that comes back is
// not used; the call is made for the check of the list against n.
void JIX_igPolygonCheckConnectivity(JIX_HEAPVAR *obj) {
  const GrPolygonView *p = gr_polygon_part(obj);
  const JIX_LONG64 n = vertex_count(p);
  if (n < 0 || !p->polygons) return;
  JIX_LONG64 polygons = 0;
  JIX_igGetConnectivity(p->polygons, n, &polygons);
}

// Brings a stale object, such as one just restored, up to date. An object without the stale flag,
// or a null one, counts as success at once, so calling this repeatedly costs little.
int JIX_igPolygonRestore(JIX_HEAPVAR *obj, int in_cleanup, int, JIX_ERRSTATE *errstate) {
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  Self s{obj->hvid};
  // 1.
  if (!JIX_igGraphicRestore(obj, in_cleanup, nullptr, errstate)) return 0;
  if (!s.refresh()) return 0;
  // Polygons below version 610 get the default shininess, any missing material colours and, if
  // they have property descriptors, the five material ones.
  const bool old = s.p->version < 610;
  // 2.
  if (old) {
    s.p->shininess = 25.0f;
    JIX_ERRSTATE local{};
    // Skipped during cleanup, which would delete the new colours straight away. The descriptors
    // below are skipped then too.
    if (!in_cleanup && !default_materials(s, errstate ? errstate : &local)) return 0;
  }
  // 3.
  if (!s.refresh()) return 0;
  if (old && !in_cleanup) {
    const JIX_IT_COMPONENT_DATA *it = reinterpret_cast<const JIX_IT_COMPONENT_DATA *>(gr_component_part(s.obj));
    if (it->propertydescriptors) register_descriptors(s.id, true);
  }
  // 4.
  if (!s.refresh()) return 0;
  // The polygon's variables are created with automatic counting off and are deleted explicitly;
  // the flag is set again here so that counting does not release them while a field still names
  // them.
  for (JIX_HVID v : {s.p->data, s.p->polygons, s.p->txtrcoord, s.p->normals, s.p->vertcolors, s.p->partcolors,
                     s.p->parthide, s.p->btmcolor, s.p->ambient, s.p->diffuse, s.p->specular, s.p->emission})
    if (JIX_HEAPVAR *hv = poly_live(v)) hv->flags |= JIX_HV_NOAUTO;
  // 5.
  s.obj->flags &= ~JIX_HV_STALE;
  return 1;
}

// A stale object is restored first, so that its fields can be used; after that the polygon's own
// variables go, and the superclass part is cleaned up last. It also serves INIT's failure path,
// where some fields may still be 0.
int JIX_igPolygonCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  if (!JIX_igPolygonRestore(obj, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(s.id, action, errstate)) return 0;
  if (!s.refresh()) return 0;
  // The variables this polygon alone owns. data is left out because SHARE_DATA may have other
  // graphics using it, and the pattern and texture are counted references handled below.
  static constexpr JIX_HVID GrPolygonView::*kOwned[] = {
      &GrPolygonView::polygons,   &GrPolygonView::txtrcoord, &GrPolygonView::normals,  &GrPolygonView::vertcolors,
      &GrPolygonView::partcolors, &GrPolygonView::parthide,  &GrPolygonView::btmcolor, &GrPolygonView::ambient,
      &GrPolygonView::diffuse,    &GrPolygonView::specular,  &GrPolygonView::emission};
  for (auto field : kOwned) {
    const JIX_HVID v = s.p->*field;
    // Cleared before the delete, so that a cleanup that stops early or runs again does not meet an
    // id already deleted.
    s.p->*field = 0;
    poly_delete(v);
    if (!s.refresh()) return 0;
  }
  // The pattern and the texture image were counted when set: their counts
  // go back, so that a destroyed polygon keeps neither alive.
  atom_swap_counted(s.p->fillpattern, 0);
  if (!s.refresh()) return 0;
  atom_swap_counted(s.p->txtrmap, 0);
  if (!s.refresh()) return 0;
  // Only forgotten here, not deleted: the data object is left to the graphic superclass, whose
  // cleanup follows.
  s.p->data = 0;
  return JIX_igGraphicCleanup(s.obj, action, errstate);
}

}  // extern "C"
