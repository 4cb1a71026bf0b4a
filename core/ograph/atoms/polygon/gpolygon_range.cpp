// What a mesh atom derives from its DATA (PRECISION and X/Y/ZRANGE), the
// normals a polygon computed for itself, and the palette reference kept with
// a cached device object.
#include <cmath>

#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/names/ident.hpp"

namespace {

// The instance field named tag, or null when the class has none.
template <class T> T *field(JIX_HEAPVAR *obj, const char *tag) {
  // The field is found by name in the instance's own class definition, so one routine serves
  // several classes. The lookup is silent, and a negative offset means there is no such tag.
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_SUPPRESS, nullptr);
  return offset < 0 ? nullptr : reinterpret_cast<T *>(obj->var.value.s.arr->data + offset);
}

// Minimum and maximum of one coordinate, NaN passed over.
struct Span {
  // If no number is ever taken, the span stays 0 to 0.
  double lo = 0, hi = 0;
  bool any = false;
  void take(double v) {
    if (std::isnan(v)) return;
    if (!any) {
      lo = hi = v;
      any = true;
    } else {
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
};

// Vertices lie one after another, n_coords values each. Two-coordinate data counts as lying at z =
// 0, so its z range is 0 to 0.
template <class T> void spans_of(const T *v, JIX_MEMINT n, int n_coords, Span span[3]) {
  for (JIX_MEMINT i = 0; i < n; ++i, v += n_coords) {
    span[0].take(static_cast<double>(v[0]));
    span[1].take(static_cast<double>(v[1]));
    span[2].take(n_coords == 3 ? static_cast<double>(v[2]) : 0.0);
  }
}

}  // namespace

extern "C" {

// Removes the normals only when the flag says that the polygon made them; normals supplied by the
// user stay. The id and the flag are cleared together, so the field never names the deleted array.
void JIX_igPolygonDropComputedNormals(JIX_HEAPVAR *polygon) {
  auto *flags = field<JIX_LONG>(polygon, "POLYGONFLAGS");
  auto *normals = field<JIX_HVID>(polygon, "NORMALS");
  if (!flags || !normals || !(*flags & JIX_GR_POLYGON_F_COMPUTED_NORMALS)) return;
  if (!*normals || !JIX_HeapVarHashFind(*normals)) return;
  JIX_HeapVarDelete(*normals, nullptr, 0);
  // The delete may have moved nothing, but look the fields up again anyway.
  *field<JIX_HVID>(polygon, "NORMALS") = 0;
  *field<JIX_LONG>(polygon, "POLYGONFLAGS") &= ~JIX_GR_POLYGON_F_COMPUTED_NORMALS;
  JIX_igGraphicSetDirty(polygon, 1);
}

// Surfaces take their own path; polygons and polylines share the code below, and other classes are
// left alone.
void JIX_igGraphicComputeXYZRange(JIX_HEAPVAR *graphic) {
  if (!graphic) return;
  if (jix::gr_has_class(graphic, jix::kPredef_JIXGRSURFACE)) {
    const JIX_HVID id = graphic->hvid;
    JIX_igSurfaceDiscardNormals(graphic);
    // Discarding normals may change the heap, so the surface is found again by its id before its
    // fields are used.
    if (!(graphic = JIX_HeapVarHashFind(id))) return;
    jix::GrSurfaceView *s = jix::gr_surface_part(graphic);
    double lo[3], hi[3];
    JIX_igSurfaceComputeRange(s, lo, hi);
    const jix::SurfaceGrid grid = jix::surface_grid(*s);
    if (grid.array) s->precision = grid.is_double ? 1 : 0;
    igGraphicSetXYZRange(graphic, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    JIX_igGraphicSetDataChanged(graphic, 0);
    return;
  }
  const bool polygon = jix::gr_has_class(graphic, jix::kPredef_JIXGRPOLYGON);
  if (!polygon && !jix::gr_has_class(graphic, jix::kPredef_JIXGRPOLYLINE)) return;
  // Normals computed from the old vertices no longer fit, so they go before the new range is
  // taken.
  if (polygon) JIX_igPolygonDropComputedNormals(graphic);
  const JIX_HVID *data_id = field<JIX_HVID>(graphic, "DATA");
  JIX_HEAPVAR *data = data_id && *data_id ? JIX_HeapVarHashFind(*data_id) : nullptr;
  const JIX_VARIABLE *v = data ? &data->var : nullptr;
  const bool is_array = v && (v->flags & JIX_VAR_ARRAY) && !(v->flags & JIX_VAR_FILE);
  if (is_array && (v->type == JIX_TYP_FLOAT || v->type == JIX_TYP_DOUBLE)) {
    // PRECISION follows the type of the data: 1 for DOUBLE and 0 for FLOAT.
    if (auto *precision = field<JIX_LONG>(graphic, "PRECISION")) *precision = v->type == JIX_TYP_DOUBLE ? 1 : 0;
    const JIX_ARRAY *arr = v->value.arr;
    const int n_coords = static_cast<int>(arr->dim[0]);
    if (n_coords != 2 && n_coords != 3) return;
    // A 3 by 5 array has 15 elements and so 5 vertices; dimensions after the first are simply run
    // together.
    const JIX_MEMINT n = arr->n_elts / n_coords;
    Span span[3];
    if (v->type == JIX_TYP_FLOAT)
      spans_of(reinterpret_cast<const float *>(arr->data), n, n_coords, span);
    else
      spans_of(reinterpret_cast<const double *>(arr->data), n, n_coords, span);
    igGraphicSetXYZRange(graphic, span[0].lo, span[0].hi, span[1].lo, span[1].hi, span[2].lo, span[2].hi);
  }
  // Reached also when there is no usable data, in which case the ranges keep their earlier values.
  JIX_igGraphicSetDataChanged(graphic, 0);
}

// The entry's owner word holds the address of memory that the entry owns. If freeing it fails, the
// word is kept and 0 is returned; otherwise it is cleared, so a second call has nothing to free.
int JIX_igCacheEntryFreePaletteRef(JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate) {
  if (void *ref = reinterpret_cast<void *>(entry->owner_word)) {
    if (!JIX_MemFreeErrstate(ref, "polygon texture image pal", action, errstate)) return 0;
  }
  entry->owner_word = 0;
  return 1;
}

}  // extern "C"
