// JIXgrSurface: INIT, SETPROPERTY, CLEANUP, the restore upgrade, the grid
// data (Z, X, Y), the property descriptors and the range of the drawable
// vertices. GETPROPERTY is in gsurface_get.cpp, drawing in gsurface_draw.cpp.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Creates, updates, restores and destroys surfaces whose vertices are one [3, NX, NY] FLOAT or
// DOUBLE array of X, Y, Z triples. INIT sets defaults, stores Z and then X and Y, and passes the
// other keywords to the set-property routine, which records errors, carries on and reports at the
// end. Z must come first, because X and Y are written into the grid it makes. Heap calls may move
// or delete the instance, so the code keeps its id and refreshes its pointers afterwards. Vertex
// data can be shared between surfaces, while colours, normals and texture coordinates are private.
constexpr int kSetMask = kItMaskInit | kItMaskSet;
// Default limit for Z in both directions. Finite values pass it, but an infinite Z is larger and
// is left out of the range.
constexpr double kHuge = std::numeric_limits<double>::max();

using SetKw = GrSurfaceSetKw;

// Exactly two LONGs are accepted and go straight into the record. The count is stored beside them
// and serves as the "given" flag for SHADE_RANGE.
const JIX_KW_ARR_DESC k_shade_range = {JIX_KW_OFFSET(SetKw, shade_range), 2, 2, JIX_KW_OFFSET(SetKw, shade_range_n)};

const std::vector<JIX_KW_ITEM> &set_table() {
// For scalar keywords: the value is converted to type t and put in the record, with a flag that
// tells a given 0 from an absent keyword.
#define E(k, t, field) \
  { k, t, kSetMask, 0, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
// For keywords that take a variable as it is: the record gets the pointer, and checking type and
// shape is left to JIX_igSurfaceSetProperty.
#define V(k, field) \
  { k, 0, kSetMask, JIX_KW_VIN, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      gr_graphic_set_entries(),
      {V("AMBIENT", ambient),
       E("ANTIALIAS", JIX_TYP_LONG, antialias),
       V("BOTTOM", bottom),
       V("DATAX", datax),
       V("DATAY", datay),
       V("DATAZ", dataz),
       E("DEPTH_OFFSET", JIX_TYP_LONG, depth_offset),
       V("DIFFUSE", diffuse),
       E("DOUBLE", JIX_TYP_LONG, double_flag),
       V("EMISSION", emission),
       E("EXTENDED_LEGO", JIX_TYP_LONG, extended_lego),
       E("HIDDEN_LINES", JIX_TYP_LONG, hidden_lines),
       V("LINESTYLE", linestyle),
       E("MAX_VALUE", JIX_TYP_DOUBLE, max_value),
       E("MIN_VALUE", JIX_TYP_DOUBLE, min_value),
       E("RESET_DATA", JIX_TYP_LONG, reset_data),
       {"SHADE_RANGE", JIX_TYP_LONG, kSetMask, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_shade_range)},
       E("SHADING", JIX_TYP_LONG, shading),
       V("SHARE_DATA", share_data),
       E("SHININESS", JIX_TYP_FLOAT, shininess),
       E("SHOW_SKIRT", JIX_TYP_LONG, show_skirt),
       E("SKIRT", JIX_TYP_DOUBLE, skirt),
       V("SPECULAR", specular),
       E("STYLE", JIX_TYP_LONG, style),
       V("TEXTURE_COORD", texture_coord),
       E("TEXTURE_HIGHRES", JIX_TYP_LONG, texture_highres),
       E("TEXTURE_INTERP", JIX_TYP_LONG, texture_interp),
       V("TEXTURE_MAP", texture_map),
       E("THICK", JIX_TYP_FLOAT, thick),
       E("USE_TRIANGLES", JIX_TYP_LONG, use_triangles),
       V("VERT_COLORS", vert_colors),
       E("ZERO_OPACITY_SKIP", JIX_TYP_LONG, zero_opacity_skip)});
#undef V
#undef E
  return t;
}

// One property descriptor. material marks the rows that are also added to older surfaces when they
// are restored.
struct Row {
  const char *identifier, *name;
  int type, sensitive, advanced;
  const char *description, *enumlist;
  double lo, hi, step;
  bool material;
};
// The 24 descriptors, in their order.
const Row kRows[] = {
    {"ANTIALIAS", "Anti-aliasing", 1, 1, 1, "Anti-aliasing", nullptr, 0, 0, 0, false},
    {"BOTTOM", "Bottom color", 5, 1, 0, "Bottom color", nullptr, 0, 0, 0, false},
    {"MIN_VALUE", "Minimum value", 3, 1, 1, "Minimum value to plot", nullptr, 0, 0, 0, false},
    {"MAX_VALUE", "Maximum value", 3, 1, 1, "Maximum value to plot", nullptr, 0, 0, 0, false},
    {"STYLE", "Surface style", 9, 1, 0, "Surface style",
     "Points,Wire mesh,Filled,Ruled XZ,Ruled YZ,Lego,Lego filled", 0, 0, 0, false},
    {"SHADING", "Fill shading", 9, 1, 1, "Shading", "Flat,Gouraud", 0, 0, 0, false},
    {"USE_TRIANGLES", "Draw method", 9, 1, 1, "Use triangles instead of quads", "Quads,Triangles", 0, 0, 0, false},
    {"LINESTYLE", "Line style", 6, 1, 1, "Line style", nullptr, 0, 0, 0, false},
    {"THICK", "Line thickness", 8, 1, 0, "Line thickness", nullptr, 0, 0, 0, false},
    {"HIDDEN_LINES", "Remove hidden lines", 1, 1, 1, "Hidden line removal", nullptr, 0, 0, 0, false},
    {"EXTENDED_LEGO", "Show last lego row/column", 1, 1, 1, "Extended lego", nullptr, 0, 0, 0, false},
    {"SHOW_SKIRT", "Show skirt", 1, 1, 0, "Show skirt", nullptr, 0, 0, 0, false},
    {"SKIRT", "Skirt edge height", 3, 1, 1, "Z value of skirt edge", nullptr, 0, 0, 0, false},
    {"DEPTH_OFFSET", "Depth offset", 2, 1, 1, "Depth offset in Z-buffer units", nullptr, 0, 0, 0, false},
    {"TEXTURE_MAP", "Texture map", 0, 0, 1, "Texture map", nullptr, 0, 0, 0, false},
    {"TEXTURE_INTERP", "Texture interpolation", 9, 1, 1, "Interpolation", "Nearest neighbor,Bilinear", 0, 0, 0,
     false},
    {"TEXTURE_HIGHRES", "Texture hires", 9, 1, 1, "High-resolution texture", "No tiling,LOD Tiling,Tiling", 0, 0, 0,
     false},
    {"VERT_COLORS", "Vertex colors", 0, 0, 1, "Vertex colors", nullptr, 0, 0, 0, false},
    {"ZERO_OPACITY_SKIP", "Skip zero opacity", 1, 1, 1, "Skip zero opacity textured polygon pixels", nullptr, 0, 0,
     0, false},
    {"AMBIENT", "Ambient reflective color", 5, 1, 1, "Ambient reflective color for lit polygons", nullptr, 0, 0, 0,
     true},
    {"DIFFUSE", "Diffuse reflective color", 5, 1, 1, "Diffuse reflective color for lit polygons", nullptr, 0, 0, 0,
     true},
    {"SPECULAR", "Specular highlight color", 5, 1, 1, "Specular highlight color for lit polygons", nullptr, 0, 0, 0,
     true},
    {"EMISSION", "Emissive color", 5, 1, 1, "Emissive color for lit polygons", nullptr, 0, 0, 0, true},
    {"SHININESS", "Shininess", 3, 1, 1, "Shininess of lit polygons", nullptr, 0.0, 128.0, 1.0, true},
};
static_assert(sizeof kRows / sizeof kRows[0] == 24);

// Registers the 24 descriptors, or just the five material rows when materials_only is set. The
// object is looked up for every row, because creating a descriptor may move it; if it is gone the
// loop stops.
void register_descriptors(JIX_HVID id, bool materials_only) {
  for (const Row &r : kRows) {
    if (materials_only && !r.material) continue;
    JIX_HEAPVAR *self = poly_live(id);
    if (!self) return;
    // Descriptors added to an older surface are not advanced-only.
    JIX_itCreatePropertyDescriptor(self, r.identifier, r.name, r.type, 0, r.sensitive,
                                   materials_only ? 0 : r.advanced, r.description, r.enumlist, r.lo, r.hi, r.step);
  }
}

// The instance of a live surface, looked up again (heap calls may move it).
struct Self {
  JIX_HVID id;
  JIX_HEAPVAR *obj = nullptr;
  GrSurfaceView *p = nullptr;
  // False means the surface no longer exists, and then p is null. Call it after anything that may
  // touch the heap and before the next use of obj or p.
  bool refresh() {
    obj = poly_live(id);
    p = obj ? gr_surface_part(obj) : nullptr;
    return p != nullptr;
  }
};

bool plain_scalar(JIX_VPTR v) { return !(v->flags & JIX_VAR_NOSCALAR_MASK); }
// Structures and file variables count as "not an array" even when the array flag is set, since
// their bytes are not plain numbers in memory.
bool not_an_array(JIX_VPTR v) { return !(v->flags & JIX_VAR_ARRAY) || (v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)); }
// 2147483647, the most elements accepted. Below this limit the extents of an array can be cast to
// JIX_LONG without loss.
constexpr JIX_MEMINT kMax32 = (JIX_MEMINT(1) << 31) - 1;

// Replaces one private colour. The new one is made first, so a bad value is recorded in errors and
// the old colour stays.
void set_single_colour(Self &s, JIX_HVID GrSurfaceView::*field, JIX_VPTR value, ItErrors &errors) {
  JIX_ERRSTATE ces{};
  const JIX_HVID colour = JIX_igMakeSingleColorPtr(value, 1, MSG_SUPPRESS, &ces);
  if (!s.refresh()) return;
  if (!colour) {
    poly_adopt(errors, ces);
    return;
  }
  // The new id is in place before the old variable is deleted, so the field does not name a
  // deleted variable while heap code runs.
  const JIX_HVID old = s.p->*field;
  s.p->*field = colour;
  poly_delete(old);
  s.refresh();
}

// The field is cleared before the delete, for the same reason as in set_single_colour.
void remove_private(Self &s, JIX_HVID GrSurfaceView::*field) {
  const JIX_HVID old = s.p->*field;
  s.p->*field = 0;
  poly_delete(old);
  s.refresh();
}

// Gives the four material colours a value where none is held. It serves both a new surface, after
// its keywords are applied, and an older one being restored.
bool default_materials(Self &s, JIX_ERRSTATE *es) {
  struct M {
    JIX_HVID GrSurfaceView::*field;
    int black;
  };
  static constexpr M kMaterials[] = {{&GrSurfaceView::ambient, 1},
                                     {&GrSurfaceView::diffuse, 1},
                                     {&GrSurfaceView::emission, 1},
                                     {&GrSurfaceView::specular, 0}};
  for (const M &m : kMaterials) {
    if (!s.refresh()) return false;
    // A colour that is already there, for instance from a keyword at INIT, is kept.
    if (s.p->*m.field) continue;
    const JIX_HVID c = JIX_igMakeSingleColorPtr(nullptr, m.black, MSG_SUPPRESS, es);
    if (!s.refresh()) return false;
    if (!c) return false;
    s.p->*m.field = c;
  }
  return true;
}

// ---- Range --------------------------------------------------------------------

template <class T>
void range_of(const GrSurfaceView &s, const T *v, JIX_LONG nx, JIX_LONG ny, double lo[3], double hi[3]) {
  // The limits are compared in double: the largest magnitudes do not fit
  // a FLOAT.
  const double zmax = s.maxvalue, zmin = s.minvalue;
  // The extra row and column count only for styles 5 and 6, the two lego styles in the STYLE list.
  const bool extended = (s.surfaceflags & kSurfExtendedLego) && (s.style == 5 || s.style == 6);
  // Tells whether a vertex takes part: no coordinate may be NaN, and Z must lie within the limits,
  // both ends included. With limits 0 and 10, a Z of 10 counts and 10.5 does not.
  auto counts = [&](JIX_MEMINT k) {
    const T *p = v + 3 * k;
    const double z = static_cast<double>(p[2]);
    return !std::isnan(z) && z >= zmin && z <= zmax && !std::isnan(p[0]) && !std::isnan(p[1]);
  };
  bool any = false;
  // These zeros are the result when no vertex counts, so an empty surface gets the range 0 to 0 on
  // each axis.
  T l[3] = {0, 0, 0}, h[3] = {0, 0, 0};
  // The first vertex sets both ends, so the starting zeros do not widen the range: a lone X of 5
  // gives 5 to 5, not 0 to 5.
  auto take = [&](T x, T y, T z) {
    const T c[3] = {x, y, z};
    if (!any) {
      for (int d = 0; d < 3; ++d) l[d] = h[d] = c[d];
      any = true;
      return;
    }
    for (int d = 0; d < 3; ++d) {
      if (c[d] < l[d]) l[d] = c[d];
      if (c[d] > h[d]) h[d] = c[d];
    }
  };
  for (JIX_LONG i = 0; i < ny; ++i) {
    if (extended && i == ny - 1) {
      for (JIX_LONG j = 0; j < nx; ++j) {
        // Widened before the multiplication, so the index is not computed in 32 bits.
        const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + j;
        if (!counts(k)) continue;
        const T *p = v + 3 * k;
        // Adds a row beyond the last one by repeating the last step in Y: rows at 0, 1 and 3 give
        // a step of 2 and an extra row at 5. If there is no previous row, or its vertex does not
        // count, the step is 1.
        T dy = 1;
        if (ny >= 2 && counts(k - nx)) dy = p[1] - v[3 * (k - nx) + 1];
        take(p[0], p[1] + dy, p[2]);
      }
    }
    for (JIX_LONG j = 0; j < nx; ++j) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + j;
      if (!counts(k)) continue;
      const T *p = v + 3 * k;
      take(p[0], p[1], p[2]);
      if (extended && j == nx - 1) {
        // The same for a column beyond the last one: X values 10 and 12 give an extra 14. The
        // outer corner needs no call of its own, because the range is kept per axis and both steps
        // are already covered.
        T dx = 1;
        if (nx >= 2 && counts(k - 1)) dx = p[0] - v[3 * (k - 1)];
        take(p[0] + dx, p[1], p[2]);
      }
    }
  }
  for (int d = 0; d < 3; ++d) {
    lo[d] = static_cast<double>(l[d]);
    hi[d] = static_cast<double>(h[d]);
  }
}

// Computes the range from the data and limits held now and stores it in the graphic. s must be
// fresh on entry; it is refreshed on the way out.
void store_range(Self &s) {
  double lo[3], hi[3];
  JIX_igSurfaceComputeRange(s.p, lo, hi);
  igGraphicSetXYZRange(s.obj, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
  s.refresh();
}

// ---- Data -----------------------------------------------------------------------

// A new [3, NX, NY] array of type; null with the failure in es.
JIX_VPTR new_grid(int type, JIX_LONG nx, JIX_LONG ny, JIX_ERRSTATE *es) {
  JIX_VPTR tmp = nullptr;
  JIX_MEMINT dims[3] = {3, nx, ny};
  // The array is a temporary that the caller must delete. It starts as zeros, so X and Y need
  // filling as well as Z.
  if (!JIX_MakeTempArrayErrstate(type, 3, dims, JIX_ARR_FILL_ZERO, &tmp, MSG_SUPPRESS, es)) return nullptr;
  return tmp;
}

// Carries X and Y over from one grid to another, converting between FLOAT and DOUBLE where needed.
// The Z slot is skipped: vertex 2 copies elements 6 and 7 and leaves 8.
template <class D, class S> void copy_xy(D *dst, const S *src, JIX_MEMINT n) {
  for (JIX_MEMINT k = 0; k < n; ++k) {
    dst[3 * k] = static_cast<D>(src[3 * k]);
    dst[3 * k + 1] = static_cast<D>(src[3 * k + 1]);
  }
}

// Puts Z into the third slot of each triple and, when indices is set, the column and row numbers
// into the first two. With nx = 4, row 1 and column 2 give k = 6 and elements 18 to 20, holding 2,
// 1 and z[6].
template <class D> void fill_z(D *dst, const D *z, JIX_LONG nx, JIX_LONG ny, bool indices) {
  for (JIX_LONG i = 0; i < ny; ++i)
    for (JIX_LONG j = 0; j < nx; ++j) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + j;
      if (indices) {
        dst[3 * k] = static_cast<D>(j);
        dst[3 * k + 1] = static_cast<D>(i);
      }
      dst[3 * k + 2] = z[k];
    }
}

template <class D> void write_coord(D *dst, const D *src, const JIX_ARRAY *a, JIX_LONG nx, JIX_LONG ny, int slot) {
  const bool one_dim = a->n_dim == 1;
  for (JIX_LONG i = 0; i < ny; ++i)
    for (JIX_LONG j = 0; j < nx; ++j) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + j;
      // A vector is spread over the grid: X repeats for every row and is indexed by column, Y
      // repeats for every column and is indexed by row. A two-dimensional source has one value per
      // vertex.
      dst[3 * k + slot] = one_dim ? src[slot == 0 ? j : i] : src[k];
    }
}

// The held vertex variable as an array, or null.
JIX_HEAPVAR *held_data(const GrSurfaceView *p) {
  JIX_HEAPVAR *d = poly_live(p->data);
  return d && (d->var.flags & JIX_VAR_ARRAY) ? d : nullptr;
}

// Builds a new grid around the Z values and replaces the held one. False means that the value was
// refused, with the reason in errors, or that the surface went away.
bool set_z(Self &s, JIX_VPTR value, ItErrors &errors) {
  if (not_an_array(value)) {
    errors.record(JIX_M_NOTARRAY, "DATAZ");
    return false;
  }
  const JIX_ARRAY *za = value->value.arr;
  if (za->n_elts > kMax32) {
    errors.record(JIX_M_NOMEMINT64, "DATAZ");
    return false;
  }
  if (za->n_dim != 2) {
    errors.record(JIX_M_GR2_SURFZ2DIM);
    return false;
  }
  const JIX_LONG nx = static_cast<JIX_LONG>(za->dim[0]), ny = static_cast<JIX_LONG>(za->dim[1]);
  // The grid's type follows the precision field, so callers must settle DOUBLE before they come
  // here.
  const int type = s.p->precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  JIX_ERRSTATE ces{};
  // z is either the caller's own variable or a converted temporary. The later tests against value
  // make sure that only the temporary is deleted.
  JIX_VPTR z = value->type == type ? value : JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &ces);
  if (!z) {
    poly_adopt(errors, ces);
    return false;
  }
  JIX_VPTR grid = new_grid(type, nx, ny, &ces);
  if (!grid) {
    if (z != value) JIX_Deltmp(z);
    poly_adopt(errors, ces);
    return false;
  }
  const JIX_MEMINT n = static_cast<JIX_MEMINT>(nx) * ny;
  bool kept = false;
  if (JIX_HEAPVAR *old = held_data(s.p)) {
    const JIX_ARRAY *oa = old->var.value.arr;
    // X and Y survive new Z values only when the grid keeps its size. Going from 10 by 5 to 10 by
    // 6 puts the column and row numbers back.
    if (oa->n_dim == 3 && oa->dim[0] == 3 && oa->dim[1] == nx && oa->dim[2] == ny) {
      kept = true;
      UCHAR *dst = grid->value.arr->data;
      if (type == JIX_TYP_DOUBLE) {
        if (old->var.type == JIX_TYP_DOUBLE)
          copy_xy(reinterpret_cast<double *>(dst), reinterpret_cast<const double *>(oa->data), n);
        else
          copy_xy(reinterpret_cast<double *>(dst), reinterpret_cast<const float *>(oa->data), n);
      } else {
        if (old->var.type == JIX_TYP_DOUBLE)
          copy_xy(reinterpret_cast<float *>(dst), reinterpret_cast<const double *>(oa->data), n);
        else
          copy_xy(reinterpret_cast<float *>(dst), reinterpret_cast<const float *>(oa->data), n);
      }
    }
  }
  if (type == JIX_TYP_DOUBLE)
    fill_z(reinterpret_cast<double *>(grid->value.arr->data), reinterpret_cast<const double *>(z->value.arr->data),
           nx, ny, !kept);
  else
    fill_z(reinterpret_cast<float *>(grid->value.arr->data), reinterpret_cast<const float *>(z->value.arr->data), nx,
           ny, !kept);
  if (z != value) JIX_Deltmp(z);
  const JIX_HVID data = JIX_igGraphicSetData(s.obj, grid, 1);
  JIX_Deltmp(grid);
  if (!s.refresh()) return false;
  s.p->data = data;
  // After a change of size X and Y are plain indices again, so they no longer count as given by
  // the user. With the same size the flag stays as it was.
  if (!kept) s.p->surfaceflags &= ~kSurfExplicitXY;
  // The range is computed from the new grid first, and only then marked valid. Clearing the
  // data-changed flag records that this surface is up to date with the data it has just stored.
  store_range(s);
  JIX_igGraphicSetRangeValid(s.obj, 1);
  JIX_igGraphicSetDataChanged(s.obj, 0);
  return true;
}

// Writes X (slot 0) or Y (slot 1) into the held grid in place. It needs an existing grid, so Z has
// to be set first.
bool set_xy(Self &s, JIX_VPTR value, int slot, ItErrors &errors) {
  const char *name = slot == 0 ? "DATAX" : "DATAY";
  if (!s.p->data) {
    errors.record(JIX_M_GR2_SURFNODATA, name, "Z");
    return false;
  }
  JIX_HEAPVAR *d = held_data(s.p);
  if (!d) {
    errors.record(JIX_M_OBJREF_BAD, "JIXgrSurface data");
    return false;
  }
  if (not_an_array(value)) {
    errors.record(JIX_M_NOTARRAY, name);
    return false;
  }
  const JIX_ARRAY *va = value->value.arr;
  if (va->n_elts > kMax32) {
    errors.record(JIX_M_NOMEMINT64, name);
    return false;
  }
  const JIX_ARRAY *oa = d->var.value.arr;
  // The extents come after the leading 3. A held array of two dimensions is a single row.
  const JIX_LONG nx = static_cast<JIX_LONG>(oa->dim[1]), ny = oa->n_dim > 2 ? static_cast<JIX_LONG>(oa->dim[2]) : 1;
  if (va->n_dim > 2) {
    errors.record(JIX_M_GR2_SURFDATAXYDIMS, name);
    return false;
  }
  // For a grid of 10 columns and 5 rows, DATAX may be a vector of 10 or a [10, 5] array, and DATAY
  // a vector of 5 or a [10, 5] array.
  const bool fits = va->n_dim == 1 ? va->dim[0] == (slot == 0 ? nx : ny) : va->dim[0] == nx && va->dim[1] == ny;
  if (!fits) {
    errors.record(JIX_M_GR2_SURFDATALEN, name);
    return false;
  }
  // The value is converted to the type of the held grid, not to the precision field. A caller that
  // wants DOUBLE kept must convert the grid beforehand.
  const int type = d->var.type;
  JIX_ERRSTATE ces{};
  JIX_VPTR c = value->type == type ? value : JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &ces);
  if (!c) {
    poly_adopt(errors, ces);
    return false;
  }
  // The conversion may have moved the heap, so the surface and its grid are looked up again before
  // anything is written. On failure the temporary still has to go.
  if (!s.refresh() || !(d = held_data(s.p))) {
    if (c != value) JIX_Deltmp(c);
    return false;
  }
  if (type == JIX_TYP_DOUBLE)
    write_coord(reinterpret_cast<double *>(d->var.value.arr->data),
                reinterpret_cast<const double *>(c->value.arr->data), c->value.arr, nx, ny, slot);
  else
    write_coord(reinterpret_cast<float *>(d->var.value.arr->data),
                reinterpret_cast<const float *>(c->value.arr->data), c->value.arr, nx, ny, slot);
  if (c != value) JIX_Deltmp(c);
  s.p->surfaceflags |= kSurfExplicitXY;
  store_range(s);
  // The grid was changed in place and may be shared, so its other users are told. This surface has
  // already updated its range, and its own flag is cleared afterwards.
  JIX_igGraphicNotifyDataUsers(s.obj);
  if (!s.refresh()) return false;
  JIX_igGraphicSetDataChanged(s.obj, 0);
  return true;
}

// Converts the held vertex array to the precision (1 DOUBLE) and stores it
// again; false with the failure recorded.
bool convert_held(Self &s, JIX_LONG precision, ItErrors &errors) {
  JIX_HEAPVAR *d = held_data(s.p);
  if (!d) {
    errors.record(JIX_M_OBJREF_BAD, "JIXgrSurface data");
    return false;
  }
  const int type = precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  // When the array already has the wanted type, only the precision field is set.
  if (d->var.type != type) {
    JIX_ERRSTATE ces{};
    JIX_VPTR conv = JIX_VarTypeConvertErrstate(&d->var, type, MSG_SUPPRESS, &ces);
    if (!conv) {
      poly_adopt(errors, ces);
      return false;
    }
    const JIX_HVID data = JIX_igGraphicSetData(s.obj, conv, 1);
    JIX_Deltmp(conv);
    if (!s.refresh()) return false;
    s.p->data = data;
  }
  // Set only after the array was converted and stored, so a failed conversion leaves the field in
  // step with the old array.
  s.p->precision = precision;
  JIX_igGraphicSetDataChanged(s.obj, 0);
  return true;
}

// Adapts an ItErrors to the (error flag, errstate) pair of the exported
// data routines.
struct FlagErrors {
  // Receives the error state when the caller passes none. errors may then point to this member, so
  // a FlagErrors must not be copied or moved.
  JIX_ERRSTATE local{};
  ItErrors errors;
  int *flag;
  FlagErrors(int *f, JIX_ERRSTATE *es) : errors{es ? es : &local, f && *f}, flag(f) {}
  int done(bool ok) {
    // The flag is raised but not cleared here, so an earlier failure stays visible to the caller.
    // The return value speaks for this call alone.
    if (flag && errors.any) *flag = 1;
    return ok ? 1 : 0;
  }
};

}  // namespace

// The part's place is found through its tag in the object's own class definition, so it is also
// found in a subclass, where the offset can differ.
GrSurfaceView *gr_surface_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRSURFACE_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrSurfaceView *>(obj->var.value.s.arr->data + off);
}

const JIX_KW_ITEM *gr_surface_set_table() { return set_table().data(); }

// Describes the held grid, or returns one without an array when there is none or its type or shape
// does not fit; callers test array. The pointer is borrowed from the held variable.
SurfaceGrid surface_grid(const GrSurfaceView &s) {
  SurfaceGrid g;
  JIX_HEAPVAR *d = held_data(&s);
  if (!d || (d->var.type != JIX_TYP_FLOAT && d->var.type != JIX_TYP_DOUBLE)) return g;
  const JIX_ARRAY *a = d->var.value.arr;
  if (a->dim[0] != 3 || a->n_dim < 2) return g;
  g.array = a;
  g.nx = static_cast<JIX_LONG>(a->dim[1]);
  // An array of [3, NX] is taken as one row.
  g.ny = a->n_dim > 2 ? static_cast<JIX_LONG>(a->dim[2]) : 1;
  g.is_double = d->var.type == JIX_TYP_DOUBLE;
  return g;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igSurfaceRegisterProperties(JIX_HEAPVAR *self) { register_descriptors(self->hvid, false); }

// Writes zeros when there is no usable grid, so lo and hi are set on each return.
void JIX_igSurfaceComputeRange(const GrSurfaceView *s, double lo[3], double hi[3]) {
  for (int d = 0; d < 3; ++d) lo[d] = hi[d] = 0.0;
  const SurfaceGrid g = surface_grid(*s);
  if (!g.array) return;
  if (g.is_double)
    range_of(*s, reinterpret_cast<const double *>(g.array->data), g.nx, g.ny, lo, hi);
  else
    range_of(*s, reinterpret_cast<const float *>(g.array->data), g.nx, g.ny, lo, hi);
}

// Drops the held normals, which no longer fit once the vertices or the Z limits have changed, and
// marks the surface dirty. Without normals it does nothing.
void JIX_igSurfaceDiscardNormals(JIX_HEAPVAR *self) {
  GrSurfaceView *p = gr_surface_part(self);
  if (!p->normals || !poly_live(p->normals)) return;
  const JIX_HVID id = self->hvid;
  JIX_HeapVarDelete(p->normals, nullptr, 0);
  // The delete may have moved or ended the surface, so the field is cleared through a fresh
  // pointer.
  if (!(self = poly_live(id))) return;
  gr_surface_part(self)->normals = 0;
  JIX_igGraphicSetDirty(self, 1);
}

// Works from the object's id and returns 1 on success, 0 on failure. The X and Y versions below
// differ only in the slot they pass.
int JIX_igSurfaceSetDataZ(JIX_HEAPVAR *obj, GrSurfaceView *, GrSurfaceSetKw *, JIX_VPTR value, int *error_flag,
                          JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  FlagErrors fe(error_flag, errstate);
  return fe.done(s.refresh() && set_z(s, value, fe.errors));
}

int JIX_igSurfaceSetDataX(JIX_HEAPVAR *obj, GrSurfaceView *, GrSurfaceSetKw *, JIX_VPTR value, int *error_flag,
                          JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  FlagErrors fe(error_flag, errstate);
  return fe.done(s.refresh() && set_xy(s, value, 0, fe.errors));
}

int JIX_igSurfaceSetDataY(JIX_HEAPVAR *obj, GrSurfaceView *, GrSurfaceSetKw *, JIX_VPTR value, int *error_flag,
                          JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  FlagErrors fe(error_flag, errstate);
  return fe.done(s.refresh() && set_xy(s, value, 1, fe.errors));
}

// Sets up a new surface from the positional Z, X, Y and the keywords. Every failure through fail()
// destroys what was built before the error is raised; a surface that has vanished just returns 0.
int JIX_igSurfaceInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrSurfaceSetKw *kw, int action,
                      JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  auto fail = [&]() -> int {
    // The clean-up gets no error state, so the first failure stays in es and is the one raised. It
    // must come before the throw, which may not return.
    if (JIX_HEAPVAR *h = poly_live(id)) JIX_igSurfaceCleanup(h, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // 1.
  if (!JIX_igGraphicInit(obj, argc, argv, &kw->g, MSG_SUPPRESS, es)) return fail();
  Self s{id};
  if (!s.refresh()) return 0;
  // 2.
  *s.p = GrSurfaceView{};
  s.p->version = kSurfaceVersion;
  s.p->shininess = 25.0f;
  // The limits start as wide as a double allows, so all finite Z values are drawn until the user
  // narrows them.
  s.p->maxvalue = kHuge;
  s.p->minvalue = -kHuge;
  s.p->shaderange[1] = 255;
  // Style 1 is "Wire mesh" in the STYLE list.
  s.p->style = 1;
  s.p->thick = 1.0f;
  // 3.
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      JIX_VPTR a = argv[i];
      if (not_an_array(a)) {
        JIX_MessageSyscode2(JIX_M_NOTARRAY, 0, 0, MSG_SUPPRESS, es, JIX_VarName(a));
        return fail();
      }
      if (a->value.arr->n_elts > kMax32) {
        JIX_MessageSyscode2(JIX_M_NOMEMINT64, 0, 0, MSG_SUPPRESS, es, JIX_VarName(a));
        return fail();
      }
      // One DOUBLE argument is enough to make the whole grid DOUBLE, as its coordinates share a
      // single array.
      if (a->type == JIX_TYP_DOUBLE) s.p->precision = 1;
    }
    // The keyword overrides what the arguments suggest. This must be settled before Z is stored,
    // because the grid takes its type from it.
    if (kw->double_flag_given) s.p->precision = kw->double_flag ? 1 : 0;
    // argc counts the object, so 3 means Z and X without Y, which is refused. 2 is Z alone and 4
    // is all three.
    if (argc == 3) {
      JIX_MessageSyscode2(JIX_M_GR2_SURFBADXY, 0, 0, MSG_SUPPRESS, es);
      return fail();
    }
    int flag = 0;
    if (!JIX_igSurfaceSetDataZ(s.obj, s.p, kw, argv[1], &flag, es)) return fail();
    if (argc >= 4) {
      if (!s.refresh() || !JIX_igSurfaceSetDataX(s.obj, s.p, kw, argv[2], &flag, es)) return fail();
      if (!s.refresh() || !JIX_igSurfaceSetDataY(s.obj, s.p, kw, argv[3], &flag, es)) return fail();
    }
    if (!s.refresh()) return 0;
    JIX_igGraphicSetRangeValid(s.obj, 1);
  }
  // 4.
  if (kw->g.gr.it.register_given && kw->g.gr.it.register_properties) {
    // Registration may throw a C++ exception, which would pass by fail(); the half-built surface
    // is cleaned up before the exception goes on.
    try {
      register_descriptors(id, false);
    } catch (...) {
      if (JIX_HEAPVAR *h = poly_live(id)) JIX_igSurfaceCleanup(h, MSG_INFO, nullptr);
      throw;
    }
  }
  // 5.
  if (!s.refresh()) return 0;
  int pending = 0;
  // init is 1 because the graphic keywords were already handed to JIX_igGraphicInit above. With
  // MSG_SUPPRESS, errors stay in es and only raise pending.
  JIX_igSurfaceSetProperty(s.obj, kw, 1, &pending, MSG_SUPPRESS, es);
  if (pending) return fail();
  // 6.
  if (!default_materials(s, es)) return fail();
  return 1;
}

// Applies the keywords one after another. A bad value is recorded and the rest still take effect;
// redrawing, texture and range work is noted in flags and done after the last keyword. The order
// matters: precision and sharing come before the new coordinates.
void JIX_igSurfaceSetProperty(JIX_HEAPVAR *obj, GrSurfaceSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  if (!s.refresh()) return;
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  bool dirty = false, ranges = false, texture_dirty = false;
  auto given = [](JIX_VPTR v, int flag) { return flag && v; };
  // Some keywords treat an undefined variable as not given; these test it in addition to given().
  auto defined = [](JIX_VPTR v) { return v->type != JIX_TYP_UNDEF; };
  // Returns whether the bit really changed, so that callers can avoid a needless redraw.
  auto set_bit = [&](JIX_LONG bit, bool on) {
    const JIX_LONG before = s.p->surfaceflags;
    s.p->surfaceflags = on ? (before | bit) : (before & ~bit);
    return before != s.p->surfaceflags;
  };
  auto discard_normals = [&]() {
    JIX_igSurfaceDiscardNormals(s.obj);
    s.refresh();
  };
  // ANTIALIAS
  if (kw->antialias_given) {
    if (kw->antialias >= 0 && kw->antialias <= 3) {
      s.p->antialias = kw->antialias;
      dirty = true;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "ANTIALIAS");
    }
  }
  // BOTTOM
  if (given(kw->bottom, kw->bottom_given)) {
    // An array sets the bottom colour; anything else removes it.
    if (kw->bottom->flags & JIX_VAR_ARRAY)
      set_single_colour(s, &GrSurfaceView::btmcolor, kw->bottom, errors);
    else
      remove_private(s, &GrSurfaceView::btmcolor);
    if (!s.refresh()) return;
  }
  const bool z_given = given(kw->dataz, kw->dataz_given);
  const bool x_given = given(kw->datax, kw->datax_given);
  const bool y_given = given(kw->datay, kw->datay_given);
  // DOUBLE
  if (kw->double_flag_given) {
    const JIX_LONG precision = kw->double_flag ? 1 : 0;
    // The held grid is converted only when no new Z comes in the same call. With a new Z it is
    // enough to set the precision, as set_z builds a grid of that type anyway.
    if (!z_given && precision != s.p->precision && s.p->data) {
      if (convert_held(s, precision, errors)) dirty = true;
      if (!s.refresh()) return;
    } else {
      s.p->precision = precision;
    }
  }
  // SHARE_DATA
  if (given(kw->share_data, kw->share_data_given)) {
    const JIX_HVID other = atom_object_of(kw->share_data);
    JIX_HEAPVAR *o = poly_live(other);
    if (!o || !(o->flags & JIX_HV_OBJ)) {
      errors.record(JIX_M_OBJREF_BAD, JIX_HeapVarName(other, 0, 1));
    } else if (!gr_has_class(o, kPredef_JIXGRSURFACE)) {
      errors.record(JIX_M_GR2_BADSHAREOBJTYP);
    } else {
      // Taken by value, since sharing may move the other surface's instance.
      const GrSurfaceView src = *gr_surface_part(o);
      const JIX_HVID pdata = JIX_igGraphicShareData(s.obj, other);
      if (!s.refresh()) return;
      s.p->data = pdata;
      // Whether X and Y were given belongs to the data, so that bit is taken from the other
      // surface. The remaining flags stay this surface's own.
      s.p->surfaceflags = (s.p->surfaceflags & ~kSurfExplicitXY) | (src.surfaceflags & kSurfExplicitXY);
      // The precision must match the type of the array that is now shared.
      s.p->precision = src.precision;
      if (JIX_HEAPVAR *o2 = poly_live(other)) JIX_igGraphicCopyXYZRange(s.obj, o2);
      if (!s.refresh()) return;
      discard_normals();
      dirty = true;
    }
  }
  // RESET_DATA
  if (kw->reset_data_given && kw->reset_data && s.p->data) {
    JIX_HEAPVAR *d = held_data(s.p);
    if (!d) {
      errors.record(JIX_M_OBJREF_BAD, "JIXgrSurface data");
    } else {
      // Puts a copy of the grid into a new data object, so that later in-place changes of X or Y
      // do not reach the surfaces that shared the old one. Coming after SHARE_DATA, both keywords
      // together give a private copy of the other surface's data.
      JIX_VPTR copy = JIX_Gettmp();
      JIX_VarCopy(&d->var, copy);
      const JIX_HVID pdata = JIX_igGraphicNewDataObject(s.obj, copy, 1);
      JIX_Deltmp(copy);
      if (!s.refresh()) return;
      s.p->data = pdata;
    }
  }
  // DATAZ (a DOUBLE grid, or DOUBLE X or Y, raises the precision)
  if (!kw->double_flag_given) {
    // Without the DOUBLE keyword the types of the inputs decide. This covers calls with a new Z;
    // DOUBLE X or Y for an existing grid is handled in the loop below.
    if ((z_given && kw->dataz->type == JIX_TYP_DOUBLE) || (x_given && kw->datax->type == JIX_TYP_DOUBLE) ||
        (y_given && kw->datay->type == JIX_TYP_DOUBLE))
      if (z_given) s.p->precision = 1;
  }
  if (z_given) {
    if (set_z(s, kw->dataz, errors)) discard_normals();
    if (!s.refresh()) return;
    dirty = true;
  }
  // DATAY, DATAX
  for (auto [v, on, slot] : {std::tuple{kw->datay, y_given, 1}, std::tuple{kw->datax, x_given, 0}}) {
    if (!on) continue;
    // The FLOAT grid is raised first, as set_xy would otherwise reduce the DOUBLE values to the
    // grid's type. An explicit DOUBLE keyword prevents this.
    if (!kw->double_flag_given && v->type == JIX_TYP_DOUBLE && s.p->precision != 1) {
      if (s.p->data) {
        if (convert_held(s, 1, errors)) dirty = true;
      } else {
        s.p->precision = 1;
      }
      if (!s.refresh()) return;
    }
    if (set_xy(s, v, slot, errors)) discard_normals();
    if (!s.refresh()) return;
    dirty = true;
  }
  // HIDDEN_LINES
  if (kw->hidden_lines_given && set_bit(kSurfHiddenLines, kw->hidden_lines != 0)) dirty = true;
  // EMISSION
  if (given(kw->emission, kw->emission_given) && defined(kw->emission)) {
    set_single_colour(s, &GrSurfaceView::emission, kw->emission, errors);
    if (!s.refresh()) return;
  }
  // EXTENDED_LEGO
  if (kw->extended_lego_given && set_bit(kSurfExtendedLego, kw->extended_lego != 0)) {
    dirty = true;
    // The extra lego row and column enter the range only for these two styles.
    if (s.p->style == 5 || s.p->style == 6) ranges = true;
  }
  // LINESTYLE
  if (given(kw->linestyle, kw->linestyle_given) && defined(kw->linestyle)) {
    JIX_ERRSTATE ces{};
    JIX_VPTR l = JIX_VarTypeConvertErrstate(kw->linestyle, JIX_TYP_LONG, MSG_SUPPRESS, &ces);
    if (!l) {
      poly_adopt(errors, ces);
    } else {
      if (l->flags & JIX_VAR_ARRAY) {
        const JIX_ARRAY *a = l->value.arr;
        if (a->n_elts == 2) {
          const auto *v = reinterpret_cast<const JIX_LONG *>(a->data);
          // The repeat is forced into 1 to 255 and packed above the 16 pattern bits: [300, 7]
          // becomes 255 * 65536 + 7 = 16711687. As the repeat is at least 1, a packed style is
          // 65536 or more and cannot be mistaken for the styles 0 to 6.
          const JIX_LONG repeat = v[0] < 1 ? 1 : v[0] > 255 ? 255 : v[0];
          s.p->linestyle = static_cast<JIX_LONG>((static_cast<JIX_ULONG>(repeat) << 16) |
                                                 (static_cast<JIX_ULONG>(v[1]) & 0xFFFF));
        } else {
          poly_record(errors, JIX_M_KEYWORD_NBAD, "LINESTYLE", 1, 2);
        }
      } else if (l->value.l >= 0 && l->value.l <= 6) {
        s.p->linestyle = l->value.l;
      } else {
        const std::string text = std::to_string(l->value.l);
        poly_record(errors, JIX_M_KEYWORD_BADVALUE, "LINESTYLE", text.c_str());
      }
      // Only a converted temporary is deleted, not the caller's variable.
      if (l != kw->linestyle) JIX_Deltmp(l);
    }
    if (!s.refresh()) return;
  }
  // MAX_VALUE, MIN_VALUE
  if (kw->max_value_given) {
    s.p->maxvalue = kw->max_value;
    // Records that the limit came from the user and is not the wide default.
    s.p->surfaceflags |= kSurfUserMax;
    discard_normals();
    dirty = ranges = true;
  }
  if (kw->min_value_given) {
    s.p->minvalue = kw->min_value;
    s.p->surfaceflags |= kSurfUserMin;
    discard_normals();
    dirty = ranges = true;
  }
  // SHADING
  if (kw->shading_given) {
    if (kw->shading == 0 || kw->shading == 1)
      s.p->shading = kw->shading;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "SHADING");
  }
  // SHADE_RANGE
  if (kw->shade_range_n == 2) {
    s.p->shaderange[0] = kw->shade_range[0];
    s.p->shaderange[1] = kw->shade_range[1];
  }
  // SHININESS
  if (kw->shininess_given && kw->shininess != s.p->shininess) {
    if (kw->shininess >= 0.0f && kw->shininess <= 128.0f)
      s.p->shininess = kw->shininess;
    else
      errors.record(JIX_M_KEYWORD_BADVAL, "SHININESS");
  }
  // SHOW_SKIRT, SKIRT
  if (kw->show_skirt_given) {
    set_bit(kSurfShowSkirt, kw->show_skirt != 0);
    dirty = true;
  }
  if (kw->skirt_given) {
    s.p->skirt = kw->skirt;
    dirty = true;
  }
  // AMBIENT, DIFFUSE, SPECULAR
  for (auto [v, flag, field] : {std::tuple{kw->ambient, kw->ambient_given, &GrSurfaceView::ambient},
                                std::tuple{kw->diffuse, kw->diffuse_given, &GrSurfaceView::diffuse},
                                std::tuple{kw->specular, kw->specular_given, &GrSurfaceView::specular}}) {
    if (!given(v, flag) || !defined(v)) continue;
    set_single_colour(s, field, v, errors);
    if (!s.refresh()) return;
  }
  // STYLE
  if (kw->style_given) {
    if (kw->style >= 0 && kw->style <= 6) {
      // Setting the same style again triggers no redraw and no range work.
      if (kw->style != s.p->style) {
        s.p->style = kw->style;
        dirty = texture_dirty = true;
        // The extra lego row and column appear or vanish with the style, so the range has to be
        // computed again.
        if (s.p->surfaceflags & kSurfExtendedLego) ranges = true;
      }
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "STYLE");
    }
  }
  // TEXTURE_COORD
  if (given(kw->texture_coord, kw->texture_coord_given)) {
    JIX_VPTR v = kw->texture_coord;
    // Remembered so that the texture is marked for renewal only when coordinates appear or
    // disappear, not when one set replaces another.
    const bool had = s.p->txtrcoord != 0;
    // A plain scalar removes the coordinates, while an array must have 2 as its first extent, as
    // in [2, N].
    if (plain_scalar(v)) {
      remove_private(s, &GrSurfaceView::txtrcoord);
    } else if (not_an_array(v) || v->value.arr->dim[0] != 2) {
      poly_record(errors, JIX_M_GR2_BAD2DIMS, "TEXTURE_COORD", "2", "N");
    } else {
      JIX_ERRSTATE ces{};
      // The copy is made before the old one is given up, so a failure leaves the old coordinates
      // in use.
      const JIX_HVID fresh = poly_private_copy(v, JIX_TYP_FLOAT, "TEXTURE_COORD", ces);
      if (!s.refresh()) return;
      if (!fresh) {
        poly_adopt(errors, ces);
      } else {
        const JIX_HVID old = s.p->txtrcoord;
        s.p->txtrcoord = fresh;
        poly_delete(old);
      }
    }
    if (!s.refresh()) return;
    dirty = true;
    if (had != (s.p->txtrcoord != 0)) texture_dirty = true;
  }
  // TEXTURE_INTERP
  if (kw->texture_interp_given) set_bit(kSurfTextureInterp, kw->texture_interp != 0);
  // TEXTURE_HIGHRES
  if (kw->texture_highres_given) {
    s.p->txtrhighres = kw->texture_highres;
    dirty = texture_dirty = true;
  }
  // TEXTURE_MAP
  if (given(kw->texture_map, kw->texture_map_given)) {
    // The texture image is an object of its own: the surface holds a counted reference to it, not
    // a private copy.
    atom_swap_counted(s.p->txtrmap, atom_object_of(kw->texture_map));
    if (!s.refresh()) return;
    dirty = true;
  }
  // THICK
  if (kw->thick_given) s.p->thick = kw->thick < 0.0f ? 0.0f : kw->thick > 10.0f ? 10.0f : kw->thick;
  // USE_TRIANGLES
  if (kw->use_triangles_given && set_bit(kSurfTriangles, kw->use_triangles != 0)) dirty = true;
  // VERT_COLORS
  if (given(kw->vert_colors, kw->vert_colors_given)) {
    JIX_VPTR v = kw->vert_colors;
    if (!(v->flags & JIX_VAR_ARRAY)) {
      remove_private(s, &GrSurfaceView::vertcolors);
    } else {
      JIX_ERRSTATE ces{};
      int failed = 0;
      const JIX_HVID old = s.p->vertcolors;
      // An existing colour array is passed in to be changed, and the id returned is the one to
      // hold from now on.
      const JIX_HVID made = old ? igChangeColorArrayPtr(old, v, &failed, &ces)
                                : igMakeColorArrayPtr(v, &failed, &ces);
      if (!s.refresh()) return;
      if (!made) {
        // Unlike a failed single colour, a failure here also removes the vertex colours held
        // before.
        s.p->vertcolors = 0;
        poly_delete(old);
        poly_adopt(errors, ces);
      } else {
        s.p->vertcolors = made;
      }
    }
    if (!s.refresh()) return;
    dirty = true;
  }
  // ZERO_OPACITY_SKIP
  if (kw->zero_opacity_skip_given) {
    // The bit is stored the other way round from the keyword: a value of 0 sets it and a nonzero
    // value clears it, so with the bit clear skipping is on.
    set_bit(kSurfNoZeroSkip, kw->zero_opacity_skip == 0);
    dirty = true;
  }
  // DEPTH_OFFSET
  if (kw->depth_offset_given) s.p->depthoffset = kw->depth_offset;
  // After the keywords.
  if (dirty) JIX_igGraphicSetDirty(s.obj, 1);
  // The image is a separate object with its own dirty mark, which has to be set so that the
  // texture is prepared again for this surface. Objects of other classes are left alone.
  if (texture_dirty && s.p->txtrmap) {
    if (JIX_HEAPVAR *image = poly_live(s.p->txtrmap); image && gr_has_class(image, kPredef_JIXGRGRAPHIC))
      JIX_igGraphicSetDirty(image, 1);
    if (!s.refresh()) return;
  }
  // Done once, after the last keyword, so that it sees the final limits, style and lego flag
  // together.
  if (ranges) store_range(s);
  if (!s.refresh()) return;
  // Skipped during INIT, where the graphic has already received its keywords.
  if (!init) {
    JIX_ERRSTATE ges{};
    int graphic_failed = 0;
    JIX_igGraphicSetProperty(s.obj, &kw->g, 0, &graphic_failed, MSG_SUPPRESS, &ges);
    if (graphic_failed) poly_adopt(errors, ges);
  }
  if (errors.any) {
    // With MSG_SUPPRESS the caller finds the flag set and the reason in the error state. Otherwise
    // the flag goes back to 0 before the error is raised, as the throw may not return.
    if (error_flag) *error_flag = 1;
    if (action != MSG_SUPPRESS) {
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

// Brings a restored surface up to date once; an object without the stale flag returns 1 at once.
// With cleaning set the object is about to be destroyed, so no new colours or descriptors are made
// for it.
int JIX_igSurfaceRestore(JIX_HEAPVAR *obj, int cleaning, int, JIX_ERRSTATE *errstate) {
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  Self s{obj->hvid};
  if (!JIX_igGraphicRestore(obj, cleaning, nullptr, errstate)) return 0;
  if (!s.refresh()) return 0;
  // Surfaces with a version below 610 get the default shininess and any missing material colours.
  const bool old = s.p->version < 610;
  if (old) {
    s.p->shininess = 25.0f;
    JIX_ERRSTATE local{};
    if (!cleaning && !default_materials(s, errstate ? errstate : &local)) return 0;
  }
  if (!s.refresh()) return 0;
  if (old && !cleaning) {
    const auto *it = reinterpret_cast<const JIX_IT_COMPONENT_DATA *>(gr_component_part(s.obj));
    // The material descriptors are added only if the surface already has descriptors, so one that
    // never registered its properties stays that way.
    if (it->propertydescriptors) register_descriptors(s.id, true);
  }
  if (!s.refresh()) return 0;
  // Cleared only after the upgrade has succeeded; an earlier return of 0 leaves the flag set.
  s.obj->flags &= ~JIX_HV_STALE;
  for (JIX_HVID v : {s.p->data, s.p->vertcolors, s.p->btmcolor, s.p->ambient, s.p->diffuse, s.p->specular,
                     s.p->emission, s.p->normals, s.p->txtrcoord})
    if (JIX_HEAPVAR *hv = poly_live(v)) hv->flags |= JIX_HV_NOAUTO;
  return 1;
}

// Destroys what the surface holds and then its graphic part, which must come last because the
// steps before still use the instance.
int JIX_igSurfaceCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  Self s{obj->hvid};
  // A surface that is still stale is restored first, in cleaning mode, so that the steps below
  // work on a valid instance.
  if (!JIX_igSurfaceRestore(obj, 1, action, errstate)) return 0;
  if (!JIX_igSrcDestDestroyAll(s.id, action, errstate)) return 0;
  if (!s.refresh()) return 0;
  static constexpr JIX_HVID GrSurfaceView::*kOwned[] = {
      &GrSurfaceView::vertcolors, &GrSurfaceView::btmcolor, &GrSurfaceView::ambient, &GrSurfaceView::diffuse,
      &GrSurfaceView::specular,   &GrSurfaceView::emission, &GrSurfaceView::normals, &GrSurfaceView::txtrcoord};
  for (auto field : kOwned) {
    const JIX_HVID v = s.p->*field;
    // Cleared before the delete, so that code running meanwhile does not find the id of a dying
    // variable. The instance is looked up again after each one.
    s.p->*field = 0;
    poly_delete(v);
    if (!s.refresh()) return 0;
  }
  // Gives up the counted reference to the texture image; the surface does not delete the image
  // itself.
  atom_swap_counted(s.p->txtrmap, 0);
  if (!s.refresh()) return 0;
  // The vertex data may be in use by other surfaces, so it is not deleted here with the private
  // values; only this surface's id for it is cleared.
  s.p->data = 0;
  return JIX_igGraphicCleanup(s.obj, action, errstate);
}

}  // extern "C"
