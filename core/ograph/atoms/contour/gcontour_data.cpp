// The values and the vertex geometry of a contour: their shapes, the size
// check, storing the values, the geometry from GEOMZ, GEOMX and GEOMY, and
// the precision conversions.
//
// Every stored array is read with the type it actually has, and the
// precision flags change only together with the array they describe.
// With an object, DATA is the PDATA of the graphic's data object: the
// contour never deletes it itself, it gives new values to the data object
// or leaves it.
#include <cmath>
#include <cstring>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/contour/gcontour.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/scene/graphic_internal.hpp"

namespace jix {

// Declared ahead because JIX_igContourSetGeomZ calls it before its definition; that entry passes
// -1 as values_format, while set_geom_axis passes the stored data_format.
int contour_geom_z(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, int *pending, JIX_ERRSTATE *errstate, int values_format);

// The error state holds one error at a time, so a pending one is issued as MSG_INFO before the new
// code overwrites it. After two failures the first has been printed and the second is left in es
// with *pending set to 1. With a null pending the state is simply overwritten.
void ContourErrors::record(int code, const char *a, const char *b) {
  if (pending && *pending) JIX_MessageThrowErrstate(MSG_INFO, es);
  JIX_MessageSyscode2(code, 0, 0, MSG_SUPPRESS, es, a, b);
  if (pending) *pending = 1;
}

// The routine has to record into a separate state first: had it written into es directly, a
// pending error there would be lost before it could be printed.
void ContourErrors::adopt(const JIX_ERRSTATE &local) {
  if (pending && *pending) JIX_MessageThrowErrstate(MSG_INFO, es);
  *es = local;
  if (pending) *pending = 1;
}

namespace {

bool is_struct_or_file(const JIX_VARIABLE *v) { return (v->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)) != 0; }
// A structure array carries the array flag too, so the struct flag is tested to keep it out; code
// behind this test reads plain elements.
bool is_array(const JIX_VARIABLE *v) { return (v->flags & JIX_VAR_ARRAY) && !(v->flags & JIX_VAR_STRUCT); }

// The contour part after code that may have moved heap variables: the
// object's again (null when it went), or the instance without one.
JIX_GR_CONTOUR_DATA *again(JIX_HVID self_id, JIX_GR_CONTOUR_DATA *c) {
  if (!self_id) return c;
  JIX_HEAPVAR *obj = atom_live(self_id);
  return obj ? JIX_igContourPart(obj) : nullptr;
}

// Element k of an array read by its own type (FLOAT or DOUBLE).
inline double element(const JIX_VARIABLE *v, JIX_MEMINT k) {
  // Whatever is not DOUBLE is read as FLOAT and k is not checked, so callers pass an array that
  // already has one of these types and keep k below its element count.
  if (v->type == JIX_TYP_DOUBLE) return reinterpret_cast<const double *>(v->value.arr->data)[k];
  return reinterpret_cast<const float *>(v->value.arr->data)[k];
}

// value converted to the type (FLOAT or DOUBLE of precision); the value
// itself when it has it; null after recording the conversion's error.
JIX_VPTR convert(JIX_VPTR value, JIX_LONG precision, ContourErrors &errors) {
  const int type = precision ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  // Returning the same pointer is how callers learn that nothing was allocated: they compare the
  // result with their argument to decide about stealing and releasing.
  if (value->type == type) return value;
  JIX_ERRSTATE local{};
  JIX_VPTR r = JIX_VarTypeConvertErrstate(value, type, MSG_SUPPRESS, &local);
  if (!r) errors.adopt(local);
  return r;
}

// Releases only what convert allocated. When convert handed back its argument, that variable still
// belongs to the caller or to a heap variable and must stay.
void drop_temp(JIX_VPTR converted, JIX_VPTR original) {
  if (converted && converted != original) JIX_Deltmp(converted);
}

// A new private pointer heap variable holding a copy of value (taking its
// contents when steal); 0 on failure (recorded).
JIX_HVID new_private(JIX_VPTR value, bool steal, ContourErrors &errors) {
  // Stealing spares a copy of the array, but the temporary variable itself stays with the caller,
  // which still releases it afterwards, on success and on failure.
  JIX_HEAPVAR *hv =
      JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_NOAUTO | (steal ? JIX_HEAPVAR_NEW_STEAL : 0), MSG_SUPPRESS);
  if (!hv) errors.record(JIX_M_CNTGETMEM, "Contour properties");
  return hv ? hv->hvid : 0;
}

// The stored flat geometry's sizes.
void geom_sizes(const JIX_VARIABLE *g, JIX_MEMINT *nc, JIX_MEMINT *nr) {
  // The leading dimension holds x, y and z, so the vertex counts start at dim[1]: [3,5,4] gives 5
  // columns and 4 rows, [3,20] gives 20 and 1.
  const JIX_ARRAY *a = g->value.arr;
  *nc = a->n_dim > 1 ? a->dim[1] : 0;
  *nr = a->n_dim > 2 ? a->dim[2] : 1;
}

}  // namespace

}  // namespace jix

using namespace jix;

extern "C" {

// Sets format to -1 for no values, 0 for a scalar, 1 for a vector and 2 for a grid, with d0 * d1
// as the element count; a 5 by 4 grid gives 2, 5 and 4. A null values argument classifies the
// stored values instead. Having none at all is a success with both sizes 0.
int JIX_igContourDataFormat(JIX_GR_CONTOUR_DATA *c, JIX_VPTR values, JIX_LONG *format, JIX_MEMINT *d0,
                            JIX_MEMINT *d1, int *pending, JIX_ERRSTATE *errstate) {
  ContourErrors errors{errstate, pending};
  *format = -1;
  *d0 = *d1 = 0;
  JIX_VPTR v = values ? values : contour_pointee(c->data);
  if (!v) return 1;
  if (is_struct_or_file(v) && !(v->flags & JIX_VAR_ARRAY && !(v->flags & JIX_VAR_STRUCT))) {
    errors.record(JIX_M_KEYWORD_BADVAL, "DATA_VALUES");
    return 0;
  }
  if (!is_array(v)) {
    *format = 0;
    *d0 = *d1 = 1;
    return 1;
  }
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim == 1) {
    *format = 1;
    *d0 = a->dim[0];
    *d1 = 1;
  } else if (a->n_dim == 2) {
    *format = 2;
    *d0 = a->dim[0];
    *d1 = a->dim[1];
  } else {
    errors.record(JIX_M_ARRAY_ONLY1OR2DIM, "DATA_VALUES");
    return 0;
  }
  return 1;
}

// Sets format to -1 for none, 0 for a scalar, 1 for a list of z, 2 for a grid of z, 3 for a list
// of triples and 4 for a grid of triples; g0 * g1 is the vertex count. A leading dimension of 3 is
// tested before the plain grid, so [3,20] is 20 triples and not 60 z values. Other shapes of three
// or more dimensions are flattened: [2,5,4] becomes 40 z values.
int JIX_igContourGeomFormat(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_LONG *format, JIX_MEMINT *g0, JIX_MEMINT *g1,
                            int *triples, int *pending, JIX_ERRSTATE *errstate) {
  ContourErrors errors{errstate, pending};
  *format = -1;
  *g0 = *g1 = 0;
  *triples = 0;
  JIX_VPTR v = value ? value : contour_pointee(c->geom);
  if (!v) return 1;
  if (is_struct_or_file(v) && !is_array(v)) {
    errors.record(JIX_M_KEYWORD_BADVAL, "GEOMZ");
    return 0;
  }
  if (!is_array(v)) {
    *format = 0;
    *g0 = *g1 = 1;
    return 1;
  }
  const JIX_ARRAY *a = v->value.arr;
  *g1 = 1;
  if (a->n_dim == 1) {
    *format = 1;
    *g0 = a->dim[0];
  } else if (a->dim[0] == 3) {
    *triples = 1;
    if (a->n_dim == 3) {
      *format = 4;
      *g0 = a->dim[1];
      *g1 = a->dim[2];
    } else {
      *format = 3;
      *g0 = a->n_elts / 3;
    }
  } else if (a->n_dim == 2) {
    *format = 2;
    *g0 = a->dim[0];
    *g1 = a->dim[1];
  } else {
    *format = 1;
    *g0 = a->n_elts;
  }
  return 1;
}

// An absent value succeeds with count 0, while a scalar or structure returns 0. No error is
// recorded here, so the caller reports it under its own keyword name.
int JIX_igContourCoordCount(JIX_VPTR value, JIX_MEMINT *count) {
  *count = 0;
  if (!value) return 1;
  if (!is_array(value)) return 0;
  *count = value->value.arr->n_elts;
  return 1;
}

// Compares sizes only and changes nothing in c, so it can run before something is stored. Null
// data_values or geomz stand for the stored ones; null geomx or geomy are skipped. For 5 by 4
// values, GEOMZ must have 20 vertices, GEOMX 5 or 20 elements and GEOMY 4 or 20.
int JIX_igContourCheckGeometry(JIX_GR_CONTOUR_DATA *c, JIX_VPTR data_values, JIX_VPTR geomx, JIX_VPTR geomy,
                               JIX_VPTR geomz, int planar, int *pending, JIX_ERRSTATE *errstate) {
  ContourErrors errors{errstate, pending};
  // 1.
  for (JIX_VPTR v : {data_values, geomx, geomy, geomz})
    if (v && is_array(v) && v->value.arr->n_elts > kAtomMaxElements) {
      errors.record(JIX_M_NOMEMINT64, JIX_VarName(v));
      return 0;
    }
  // 2.
  JIX_LONG d = -1;
  JIX_MEMINT d0 = 0, d1 = 0;
  if (!JIX_igContourDataFormat(c, data_values, &d, &d0, &d1, pending, errstate)) return 0;
  const JIX_MEMINT n = d0 * d1;
  // 3.
  JIX_LONG g = -1;
  JIX_MEMINT g0 = 0, g1 = 0;
  int triples = 0;
  // A flat geometry was spread from one z over the old values, so its stored size must not be held
  // against new ones. Treated as a scalar, a flat 5 by 4 geometry accepts 10 by 10 values, and
  // JIX_igContourSetData then rebuilds it.
  if (!geomz && (c->contourflags & JIX_CONTOUR_F_GEOMZ_FLAT)) {
    g = 0;
    g0 = g1 = 1;
  } else if (!JIX_igContourGeomFormat(c, geomz, &g, &g0, &g1, &triples, pending, errstate)) {
    return 0;
  }
  JIX_MEMINT m = g0 * g1;
  // 4.
  JIX_MEMINT nx = 0, ny = 0;
  if (!JIX_igContourCoordCount(geomx, &nx)) {
    errors.record(JIX_M_KEYWORD_BADVAL, "GEOMX");
    return 0;
  }
  if (!JIX_igContourCoordCount(geomy, &ny)) {
    errors.record(JIX_M_KEYWORD_BADVAL, "GEOMY");
    return 0;
  }
  // 5.
  if (d == 1 || d == 2) {
    // Only the total is compared, so a vector of 20 z values fits a 5 by 4 grid. An absent or
    // scalar GEOMZ has no size to compare.
    if (g != -1 && g != 0 && m != n) {
      errors.record(JIX_M_COUNT_MISMATCH, "GEOMZ", "DATA_VALUES");
      return 0;
    }
    if (nx > 0 && nx != n && nx != d0) {
      errors.record(JIX_M_COUNT_MISMATCH, "GEOMX", "DATA_VALUES");
      return 0;
    }
    if (ny > 0 && ny != n && ny != d1) {
      errors.record(JIX_M_COUNT_MISMATCH, "GEOMY", "DATA_VALUES");
      return 0;
    }
    return 1;
  }
  // 6.
  if (g == 0) {
    // Without values there is no grid over which a planar z could be spread.
    if (planar) {
      errors.record(JIX_M_NOSCALAR, "GEOMZ (/PLANAR) if no DATA_VALUES");
      return 0;
    }
    // A scalar z that is not planar leaves no geometry behind, so the vertex counts become 0 and a
    // non-empty GEOMX or GEOMY fails the tests below.
    g0 = g1 = m = 0;
  }
  if (nx > 0 && nx != m && nx != g0) {
    errors.record(JIX_M_COUNT_MISMATCH, "GEOMX", "GEOMZ");
    return 0;
  }
  if (ny > 0 && ny != m && ny != g1) {
    errors.record(JIX_M_COUNT_MISMATCH, "GEOMY", "GEOMZ");
    return 0;
  }
  return 1;
}

// Returns the data address, while the temporary variable goes to *result and is the caller's to
// release. Format 3 ignores nr, so the caller folds the whole vertex count into nc first.
void *JIX_igContourNewGeomArray(JIX_GR_CONTOUR_DATA *c, int format, JIX_MEMINT nc, JIX_MEMINT nr, JIX_VPTR *result,
                                JIX_ERRSTATE *errstate) {
  JIX_MEMINT dims[3] = {3, nc, nr};
  return JIX_MakeTempArrayErrstate(c->precisiongeom ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, format == 4 ? 3 : 2, dims,
                                   JIX_ARR_FILL_ZERO, result, MSG_SUPPRESS, errstate);
}

// Replaces the values, then refits a flat geometry and the value range to them. A scalar removes
// the values when there is an object, but is stored like an array when there is none. Calls that
// reach the data object may move or remove the contour, so c is looked up again by id after them,
// and 0 is returned if it has gone.
int JIX_igContourSetData(JIX_GR_CONTOUR_DATA *c, JIX_VPTR values, JIX_HEAPVAR *self, int *pending,
                         JIX_ERRSTATE *errstate) {
  ContourErrors errors{errstate, pending};
  const JIX_HVID self_id = self ? self->hvid : 0;
  // 1.
  JIX_LONG format = -1;
  JIX_MEMINT d0 = 0, d1 = 0;
  if (!JIX_igContourDataFormat(c, values, &format, &d0, &d1, pending, errstate)) return 0;
  double lo = 0, hi = 0;
  // Stays false until a finite value is seen, which then seeds both ends of the range. NaN and
  // infinities are skipped: NaN, 3, Inf, -2 gives lo -2 and hi 3.
  bool found = false;
  if (format == 0 && self) {
    // 2. The values are removed: the data object is left (it deletes its
    // PDATA with its last user).
    if (JIX_HVID data_object = JIX_igGraphicGetDataObject(self_id)) {
      JIX_igDataRemoveUser(data_object, self_id);
      // The object is looked up by id because removing the user may have invalidated self.
      if (JIX_HEAPVAR *obj = atom_live(self_id)) gr_graphic_part(obj)->graphic_data_object = 0;
    }
    if (!(c = again(self_id, c))) return 0;
    c->data = 0;
    c->data_format = -1;
  } else {
    // 3.
    JIX_VPTR conv = convert(values, c->precisiondata, errors);
    if (!conv) return 0;
    if (is_array(conv)) {
      const JIX_MEMINT n = conv->value.arr->n_elts;
      if (conv->type == JIX_TYP_DOUBLE) {
        const double *p = reinterpret_cast<const double *>(conv->value.arr->data);
        for (JIX_MEMINT k = 0; k < n; ++k)
          if (std::isfinite(p[k])) {
            if (!found || p[k] < lo) lo = p[k];
            if (!found || p[k] > hi) hi = p[k];
            found = true;
          }
      } else {
        const float *p = reinterpret_cast<const float *>(conv->value.arr->data);
        for (JIX_MEMINT k = 0; k < n; ++k)
          if (std::isfinite(p[k])) {
            const double x = p[k];
            if (!found || x < lo) lo = x;
            if (!found || x > hi) hi = x;
            found = true;
          }
      }
    } else {
      // Only the case without an object gets here with a scalar, since the branch above took the
      // other one.
      const double x = conv->type == JIX_TYP_DOUBLE ? conv->value.d : conv->value.f;
      if (std::isfinite(x)) lo = hi = x, found = true;
    }
    // 4.
    const bool temp = conv != values;
    if (self) {
      JIX_HVID data = 0;
      try {
        // This call can raise, and the converted copy would then leak; it is released before the
        // exception goes on.
        data = JIX_igGraphicSetData(self, conv, temp ? 1 : 0);
      } catch (...) {
        drop_temp(conv, values);
        throw;
      }
      drop_temp(conv, values);
      if (!(c = again(self_id, c))) return 0;
      c->data = data;
    } else {
      // The new variable is made before the old one is dropped, so a failure leaves the previous
      // values in place.
      const JIX_HVID data = new_private(conv, temp, errors);
      drop_temp(conv, values);
      if (!data) return 0;
      contour_drop(&c->data);
      c->data = data;
    }
    // Both data and data_format must be set before the flat geometry is rebuilt, because
    // contour_geom_z takes the new size from them.
    c->data_format = format;
    // 5. The flat geometry follows the size of the values.
    if (c->contourflags & JIX_CONTOUR_F_GEOMZ_FLAT) {
      if (JIX_VPTR g = contour_pointee(c->geom); g && is_array(g)) {
        JIX_MEMINT nc = 0, nr = 0;
        geom_sizes(g, &nc, &nr);
        if (nc != d0 || nr != d1) {
          JIX_VPTR z = nullptr;
          // Each vertex of a flat geometry has the same z, so that of vertex 0, element 2, is
          // enough; the size test covers an empty array.
          const double z0 = g->value.arr->n_elts > 2 ? element(g, 2) : 0.0;
          if (c->precisiongeom) {
            z = JIX_GettmpDouble(z0);
          } else {
            z = JIX_GettmpFloat(static_cast<float>(z0));
          }
          // With PLANAR set, the scalar is spread over the new values: a flat 5 by 4 geometry
          // becomes 6 by 4 for 6 by 4 values. Without PLANAR, the geometry is dropped.
          const int ok = JIX_igContourSetGeomZ(c, z, self ? atom_live(self_id) : nullptr, pending, errstate);
          JIX_Deltmp(z);
          if (!ok) return 0;
          if (!(c = again(self_id, c))) return 0;
        }
      }
    }
  }
  // 6.
  if (!found) lo = 0, hi = 1;
  // A limit whose flag is set keeps its value; the others follow the finite range, or 0 to 1 when
  // the values were removed or none was finite.
  if (!(c->contourflags & JIX_CONTOUR_F_MAX_VALUE)) c->maxval = hi;
  if (!(c->contourflags & JIX_CONTOUR_F_MIN_VALUE)) c->minval = lo;
  // 7.
  if (self)
    if (JIX_HEAPVAR *obj = atom_live(self_id)) JIX_igGraphicSetDataChanged(obj, 0);
  return 1;
}

int JIX_igContourSetGeomZ(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *self, int *pending,
                          JIX_ERRSTATE *errstate) {
  (void)self;
  // The -1 has value classified by its shape, so a leading dimension of 3 means triples here.
  return contour_geom_z(c, value, pending, errstate, -1);
}

}  // extern "C"

namespace jix {

// The geometry from a z value. values_format 1 or 2 takes value as the
// stored values (a vector or a grid, never triples, whatever its first
// dimension); -1 classifies it as GEOMZ.
int contour_geom_z(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, int *pending, JIX_ERRSTATE *errstate, int values_format) {
  // Builds a complete new x, y, z array and swaps it in at the end, so a failed conversion or
  // allocation leaves the stored geometry usable.
  ContourErrors errors{errstate, pending};
  // 1.
  JIX_LONG g = -1;
  JIX_MEMINT g0 = 0, g1 = 0;
  int triples = 0;
  if (values_format == 1 || values_format == 2) {
    // Going by the stored format keeps a 3 by 4 grid of values as 12 vertices, where the
    // classification would see 4 triples.
    g = values_format;
    g0 = value->value.arr->dim[0];
    g1 = values_format == 2 ? value->value.arr->dim[1] : 1;
  } else if (!JIX_igContourGeomFormat(c, value, &g, &g0, &g1, &triples, pending, errstate)) {
    return 0;
  }
  int kind = 3;
  JIX_MEMINT nc = g0, nr = g1;
  bool flat = false;
  if (g == 0) {
    // 2.
    if (!(c->contourflags & JIX_CONTOUR_F_PLANAR)) {
      // A scalar z means no vertex geometry unless PLANAR is set; dropping the old one counts as
      // success.
      contour_drop(&c->geom);
      c->geom_format = -1;
      c->contourflags &= ~JIX_CONTOUR_F_GEOMZ_FLAT;
      return 1;
    }
    JIX_VPTR data = contour_pointee(c->data);
    if (data && is_array(data) && c->data_format == 1) {
      kind = 3;
      nc = data->value.arr->dim[0];
      nr = 1;
    } else if (data && is_array(data) && c->data_format == 2) {
      kind = 4;
      nc = data->value.arr->dim[0];
      nr = data->value.arr->dim[1];
    } else {
      errors.record(JIX_M_GR2_SURFNODATA, "scalar GEOMZ", "DATA_VALUES");
      return 0;
    }
    flat = true;
  } else {
    // 3.
    kind = (g == 2 || g == 4) ? 4 : 3;
    // A list is stored as a single row, whatever shape it came in.
    if (kind == 3) nc = g0 * g1, nr = 1;
  }
  JIX_VPTR conv = convert(value, c->precisiongeom, errors);
  if (!conv) return 0;
  // 4.
  JIX_VPTR fresh = nullptr;
  JIX_ERRSTATE local{};
  // The error goes into local, so that adopt can print a pending one before taking it over.
  char *out = static_cast<char *>(JIX_igContourNewGeomArray(c, kind, nc, nr, &fresh, &local));
  if (!out) {
    errors.adopt(local);
    drop_temp(conv, value);
    return 0;
  }
  // 5.
  JIX_VPTR old = contour_pointee(c->geom);
  // A new z alone keeps the x and y set earlier, provided the old geometry has the same kind and
  // size. Otherwise they fall back to column and row numbers; triples bring their own.
  bool keep_xy = false;
  if (!triples && old && is_array(old)) {
    JIX_MEMINT onc = 0, onr = 0;
    geom_sizes(old, &onc, &onr);
    const int okind = old->value.arr->n_dim >= 3 ? 4 : 3;
    keep_xy = okind == kind && onc == nc && (kind == 3 || onr == nr);
  }
  // 6.
  const JIX_MEMINT total = nc * nr;
  const bool dbl = fresh->type == JIX_TYP_DOUBLE;
  auto put = [&](JIX_MEMINT k, int comp, double x) {
    if (dbl)
      reinterpret_cast<double *>(out)[3 * k + comp] = x;
    else
      reinterpret_cast<float *>(out)[3 * k + comp] = static_cast<float>(x);
  };
  const JIX_MEMINT n_in = is_array(conv) ? conv->value.arr->n_elts : 1;
  const double scalar = is_array(conv) ? 0.0 : (conv->type == JIX_TYP_DOUBLE ? conv->value.d : conv->value.f);
  for (JIX_MEMINT j = 0; j < nr; ++j)
    for (JIX_MEMINT i = 0; i < nc; ++i) {
      // Columns run fastest: with nc 5, column 2 of row 1 is vertex 7, stored in elements 21 to
      // 23, with x 2 and y 1 by default and z taken from element 7 of a plain z array.
      const JIX_MEMINT k = i + j * nc;
      double x = static_cast<double>(i), y = static_cast<double>(j), z = scalar;
      if (triples) {
        x = element(conv, 3 * k);
        y = element(conv, 3 * k + 1);
        z = element(conv, 3 * k + 2);
      } else {
        if (keep_xy) {
          x = element(old, 3 * k);
          y = element(old, 3 * k + 1);
        }
        if (!flat) z = k < n_in ? element(conv, k) : 0.0;
      }
      put(k, 0, x);
      put(k, 1, y);
      put(k, 2, z);
    }
  (void)total;
  // 7.
  drop_temp(conv, value);
  const JIX_HVID geom = new_private(fresh, true, errors);
  JIX_Deltmp(fresh);
  if (!geom) return 0;
  // The old array must live until here, since the loop may have read its x and y.
  contour_drop(&c->geom);
  c->geom = geom;
  c->geom_format = kind;
  // The flag tells later size checks and value changes that this geometry may be resized to fit.
  if (flat)
    c->contourflags |= JIX_CONTOUR_F_GEOMZ_FLAT;
  else
    c->contourflags &= ~JIX_CONTOUR_F_GEOMZ_FLAT;
  return 1;
}

namespace {

// GEOMX (axis 0) or GEOMY (axis 1).
int set_geom_axis(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *, int *pending, JIX_ERRSTATE *errstate,
                  int axis) {
  // Overwrites one component of the stored vertices in place and leaves the other two alone. If
  // there is no geometry, one is first made from the stored values, with z equal to the values.
  ContourErrors errors{errstate, pending};
  const char *name = axis == 0 ? "GEOMX" : "GEOMY";
  // 1.
  if (!contour_pointee(c->geom)) {
    JIX_VPTR data = contour_pointee(c->data);
    if (data && is_array(data) && (c->data_format == 1 || c->data_format == 2)) {
      const JIX_LONG flags = c->contourflags;
      c->contourflags &= ~JIX_CONTOUR_F_PLANAR;
      const int ok = contour_geom_z(c, data, pending, errstate, static_cast<int>(c->data_format));
      // Only the PLANAR bit is put back. Restoring the whole saved word would undo the change
      // contour_geom_z made to the flat flag.
      c->contourflags = (c->contourflags & ~JIX_CONTOUR_F_PLANAR) | (flags & JIX_CONTOUR_F_PLANAR);
      if (!ok) return 0;
    }
  }
  // 2.
  JIX_VPTR geom = contour_pointee(c->geom);
  if (!geom || !is_array(geom)) {
    errors.record(JIX_M_GR2_SURFNODATA, name, "GEOMZ");
    return 0;
  }
  // 3.
  if (c->geom_format != 3 && c->geom_format != 4) return 0;
  JIX_MEMINT nc = 0, nr = 0;
  geom_sizes(geom, &nc, &nr);
  if (c->geom_format == 3) nr = 1;
  // The value gives one coordinate per column (row) or per vertex of the
  // geometry it writes; any other count would be read past its end.
  JIX_MEMINT count = 0;
  // The result can be ignored because a scalar leaves count at 0, which the comparison below
  // rejects for a non-empty geometry.
  JIX_igContourCoordCount(value, &count);
  const JIX_MEMINT per_line = axis == 0 ? nc : nr;
  if (count != per_line && count != nc * nr) {
    errors.record(JIX_M_COUNT_MISMATCH, name, "GEOMZ");
    return 0;
  }
  // 4.
  const JIX_LONG precision = geom->type == JIX_TYP_DOUBLE ? 1 : 0;
  JIX_VPTR conv = convert(value, precision, errors);
  if (!conv) return 0;
  // Fetched again after the conversion, before the raw data address is taken from it.
  geom = contour_pointee(c->geom);
  char *g = reinterpret_cast<char *>(geom->value.arr->data);
  const bool dbl = precision == 1;
  auto get = [&](JIX_MEMINT k) { return element(conv, k); };
  // 5. / 6.
  JIX_MEMINT e = 0;
  for (JIX_MEMINT j = 0; j < nr; ++j) {
    // Restarting at each row repeats one coordinate per column; with a coordinate per vertex, e
    // runs on through the rows.
    if (axis == 0 && count == nc) e = 0;
    for (JIX_MEMINT i = 0; i < nc; ++i) {
      const JIX_MEMINT k = i + j * nc;
      // For a 5 by 4 geometry, vertex 7 (column 2, row 1) reads element 2 of a 5-element GEOMX,
      // element 1 of a 4-element GEOMY, and element 7 of a 20-element array for either.
      const JIX_MEMINT src = axis == 0 ? e++ : (count == nr && count != nc * nr ? j : k);
      const double x = is_array(conv) ? get(src) : (dbl ? conv->value.d : conv->value.f);
      if (dbl)
        reinterpret_cast<double *>(g)[3 * k + axis] = x;
      else
        reinterpret_cast<float *>(g)[3 * k + axis] = static_cast<float>(x);
    }
  }
  // 7.
  drop_temp(conv, value);
  return 1;
}

}  // namespace
}  // namespace jix

extern "C" {

int JIX_igContourSetGeomX(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *self, int *pending,
                          JIX_ERRSTATE *errstate) {
  return set_geom_axis(c, value, self, pending, errstate, 0);
}

int JIX_igContourSetGeomY(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *self, int *pending,
                          JIX_ERRSTATE *errstate) {
  return set_geom_axis(c, value, self, pending, errstate, 1);
}

// The precision flag is set last on each path, so a failure leaves the old array and the old flag
// together. The shape does not change, and data_format stays as it is.
int JIX_igContourConvertData(JIX_GR_CONTOUR_DATA *c, JIX_LONG precision, JIX_HEAPVAR *self, int *pending,
                             JIX_ERRSTATE *errstate) {
  ContourErrors errors{errstate, pending};
  JIX_VPTR v = contour_pointee(c->data);
  if (!v || !is_array(v)) {
    // With no array to convert, the flag alone changes and decides the type of the next values
    // stored.
    c->precisiondata = precision;
    return 1;
  }
  JIX_VPTR conv = convert(v, precision, errors);
  if (!conv) return 0;
  if (conv == v) {
    c->precisiondata = precision;
    return 1;
  }
  const JIX_HVID self_id = self ? self->hvid : 0;
  if (self) {
    JIX_HVID data = 0;
    try {
      // From here on conv is a separate temporary, so its contents can be given up, and it has to
      // be released if the call raises.
      data = JIX_igGraphicSetData(self, conv, 1);
    } catch (...) {
      JIX_Deltmp(conv);
      throw;
    }
    JIX_Deltmp(conv);
    if (!(c = again(self_id, c))) return 0;
    c->data = data;
    if (JIX_HEAPVAR *obj = atom_live(self_id)) JIX_igGraphicSetDataChanged(obj, 0);
  } else {
    const JIX_HVID data = new_private(conv, true, errors);
    JIX_Deltmp(conv);
    if (!data) return 0;
    contour_drop(&c->data);
    c->data = data;
  }
  c->precisiondata = precision;
  return 1;
}

// The geometry is a private heap variable even when there is an object, so no data object is
// involved and c stays valid without a new lookup. Kind, size and the flat flag are unaffected.
int JIX_igContourConvertGeom(JIX_GR_CONTOUR_DATA *c, JIX_LONG precision, int *pending, JIX_ERRSTATE *errstate) {
  ContourErrors errors{errstate, pending};
  JIX_VPTR v = contour_pointee(c->geom);
  if (!v || !is_array(v)) {
    c->precisiongeom = precision;
    return 1;
  }
  JIX_VPTR conv = convert(v, precision, errors);
  if (!conv) return 0;
  if (conv != v) {
    const JIX_HVID geom = new_private(conv, true, errors);
    JIX_Deltmp(conv);
    if (!geom) return 0;
    contour_drop(&c->geom);
    c->geom = geom;
  }
  // Reached only once the array has the new type; JIX_igContourNewGeomArray picks the type of
  // later geometries from this flag.
  c->precisiongeom = precision;
  return 1;
}

}  // extern "C"
