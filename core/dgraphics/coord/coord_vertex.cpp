// Vertex data of the object-graphics atoms: polygon and polyline vertices
// from one [k, n] array or from separate X, Y [, Z] arrays, reported through
// an error-state record; plot vertices from Y [and X], with the polar form
// and the MIN_VALUE / MAX_VALUE cut-offs, raising as the routines do.
#include "dgraphics/coord/coord_vertex.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "math/nr_driv.hpp"
#include "runtime/values/variable.hpp"
#include "viz/convert.hpp"

namespace {

using jix::nrdrv::Temps;

// Routines here are limited to 32-bit element counts.
constexpr JIX_MEMINT kElementLimit = JIX_MEMINT{1} << 31;

template <class T> constexpr int kTypeCode = std::is_same_v<T, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;

// The range of one axis: widened by every value but NaN; empty reads 0.
struct AxisRange {
  double lo = 0, hi = 0;
  bool seen = false;
  void widen(double v) {
    if (std::isnan(v)) return;
    if (!seen || v < lo) lo = v;
    if (!seen || v > hi) hi = v;
    seen = true;
  }
};

void store_range(const AxisRange (&r)[3], double min[3], double max[3]) {
  for (int i = 0; i < 3; i++) {
    min[i] = r[i].lo;
    max[i] = r[i].hi;
  }
}

using jix::var_is_array;

// ---- Polygon and polyline vertices ------------------------------------------

// The caller's error flag and record. Messages are first recorded here, so
// that the one still pending in the caller's record can be shown before the
// new one replaces it.
class Failure {
 public:
  Failure(int *error, JIX_ERRSTATE *errstate) : error_(error), errstate_(errstate) {}

  // The record to hand to the Errstate functions.
  JIX_ERRSTATE *record() { return &local_; }

  // Records message code with its arguments; returns null.
  template <class... Args> JIX_VPTR fail(int code, Args... args) {
    JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, &local_, args...);
    return failed();
  }
  JIX_VPTR fail_var(int code, JIX_VPTR v) { return fail(code, JIX_VarName(v)); }

  // The message already in record() becomes the caller's; returns null.
  JIX_VPTR failed() {
    if (*error_) JIX_MessageThrowErrstate(MSG_INFO, errstate_);
    *errstate_ = local_;
    *error_ = 1;
    return nullptr;
  }

 private:
  int *error_;
  JIX_ERRSTATE *errstate_;
  JIX_ERRSTATE local_{};
};

// Takes the n vertices of k coordinates at v into the range; false when
// reject is set and a coordinate is not finite.
template <class T> bool vertex_range(const T *v, JIX_MEMINT n, int k, bool reject, double min[3], double max[3]) {
  AxisRange r[3];  // two coordinates leave z at 0
  for (JIX_MEMINT i = 0; i < n; i++) {
    for (int c = 0; c < k; c++) {
      const T value = v[i * k + c];
      if (reject && !std::isfinite(value)) return false;
      r[c].widen(value);
    }
  }
  store_range(r, min, max);
  return true;
}

// The checks every argument passes first: an array of a 32-bit count.
bool check_argument(JIX_VPTR v, Failure &f) {
  if (!var_is_array(v)) {
    f.fail_var(JIX_M_NOTARRAY, v);
    return false;
  }
  if (v->value.arr->n_elts >= kElementLimit) {
    f.fail_var(JIX_M_NOMEMINT64, v);
    return false;
  }
  return true;
}

// One [k, n] argument, copied or converted to T.
template <class T> JIX_VPTR vertices_of_array(JIX_VPTR a, Failure &f, Temps &temps) {
  constexpr int type = kTypeCode<T>;
  const JIX_ARRAY *src = a->value.arr;
  if (a->type == type) {
    JIX_VPTR out = nullptr;
    JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
    std::memcpy(dim, src->dim, sizeof(dim));
    char *data = JIX_MakeTempArrayErrstate(type, src->n_dim, dim, JIX_ARR_FILL_NONE, &out, MSG_SUPPRESS, f.record());
    if (!data) return nullptr;
    temps.own(out);
    std::memcpy(data, src->data, static_cast<size_t>(src->arr_len));
    return out;
  }
  JIX_VPTR out = JIX_VarTypeConvertErrstate(a, type, MSG_SUPPRESS, f.record());
  return out ? temps.own(out) : nullptr;
}

// X, Y [, Z] of one element count, interleaved into a new [k, n] array of T,
// each element converted from its argument's own type.
template <class T> JIX_VPTR vertices_of_vectors(int k, JIX_VPTR *argv, Failure &f, Temps &temps) {
  constexpr int type = kTypeCode<T>;
  JIX_MEMINT dim[2] = {k, argv[0]->value.arr->n_elts};
  JIX_VPTR out = nullptr;
  auto *data = reinterpret_cast<T *>(
      JIX_MakeTempArrayErrstate(type, 2, dim, JIX_ARR_FILL_NONE, &out, MSG_SUPPRESS, f.record()));
  if (!data) return nullptr;
  temps.own(out);
  for (int c = 0; c < k; c++) {
    const JIX_ARRAY *src = argv[c]->value.arr;
    const jix::ConvertKernel kernel = jix::convert_kernel(argv[c]->type, type);
    for (JIX_MEMINT i = 0; i < dim[1]; i++)
      kernel(src->data + i * src->elt_len, data + i * k + c, 0, 1, jix::kConvertReport);
  }
  return out;
}

template <class T>
JIX_VPTR vertex_data(int argc, JIX_VPTR *argv, double min[3], double max[3], bool reject, Failure &f) {
  Temps temps;
  JIX_VPTR out;
  int k;
  if (argc == 1) {
    out = vertices_of_array<T>(argv[0], f, temps);
    if (!out) return f.failed();
    k = static_cast<int>(argv[0]->value.arr->dim[0]);
  } else {
    out = vertices_of_vectors<T>(argc, argv, f, temps);
    if (!out) return f.failed();
    k = argc;
  }
  const JIX_ARRAY *arr = out->value.arr;
  if (!vertex_range(reinterpret_cast<const T *>(arr->data), arr->n_elts / k, k, reject, min, max))
    return f.fail(JIX_M_INVALID_DATA);
  return temps.release(out);
}

// ---- Plot vertices ------------------------------------------------------------

// v as an array of T: v itself or a converted copy that temps owns.
template <class T> const T *plot_values(JIX_VPTR v, Temps &temps) {
  JIX_VPTR c = JIX_VarTypeConvert(v, kTypeCode<T>);
  if (c != v) temps.own(c);
  return reinterpret_cast<const T *>(c->value.arr->data);
}

template <class T>
void plot_data(JIX_VPTR x, JIX_VPTR y, bool polar, T z, T **vertices, int *n_vertices, double min[3], double max[3],
               T min_value, bool min_given, T max_value, bool max_given, JIX_VPTR *result) {
  if (!var_is_array(y)) JIX_MessageVE_NOTARRAY(y, MSG_LONGJMP);
  if (x && !var_is_array(x)) JIX_MessageVE_NOTARRAY(x, MSG_LONGJMP);
  JIX_MEMINT n = y->value.arr->n_elts;
  if (x && x->value.arr->n_elts < n) n = x->value.arr->n_elts;
  if (n >= kElementLimit) JIX_MessageVE_NOMEMINT64(n == y->value.arr->n_elts ? y : x, MSG_LONGJMP);

  Temps temps;
  const T *ys = plot_values<T>(y, temps);
  const T *xs = x ? plot_values<T>(x, temps) : nullptr;
  JIX_MEMINT dim[2] = {3, n};
  JIX_VPTR out = nullptr;
  T *v = reinterpret_cast<T *>(JIX_MakeTempArray(kTypeCode<T>, 2, dim, JIX_ARR_FILL_NONE, &out));
  temps.own(out);

  constexpr T nan = std::numeric_limits<T>::quiet_NaN();
  const bool cut = min_given || max_given;
  AxisRange r[3];
  r[2].lo = r[2].hi = z;
  for (JIX_MEMINT i = 0; i < n; i++, v += 3) {
    T yi = ys[i];
    if ((min_given && yi < min_value) || (max_given && yi > max_value)) yi = nan;
    const bool finite = std::isfinite(yi);
    v[2] = z;
    if (!xs) {
      v[0] = static_cast<T>(i);
      v[1] = yi;
      r[0].widen(v[0]);
      if (finite) r[1].widen(yi);
    } else if (polar) {
      const T radius = xs[i];
      if (finite) {
        v[0] = static_cast<T>(std::cos(static_cast<double>(yi))) * radius;
        v[1] = static_cast<T>(std::sin(static_cast<double>(yi))) * radius;
        r[0].widen(v[0]);
        r[1].widen(v[1]);
      } else {
        v[0] = 0;
        v[1] = yi;
      }
    } else {
      v[0] = finite || cut ? xs[i] : T(0);
      v[1] = yi;
      r[0].widen(xs[i]);
      if (finite) r[1].widen(yi);
    }
  }
  store_range(r, min, max);
  *vertices = reinterpret_cast<T *>(out->value.arr->data);
  *n_vertices = static_cast<int>(n);
  *result = temps.release(out);
}

}  // namespace

extern "C" {

JIX_VPTR JIX_GrVertexDataFromArgs(int argc, JIX_VPTR *argv, double min[3], double max[3], int precision,
                                  int reject_nonfinite, int *error, JIX_ERRSTATE *errstate) {
  if (argc < 1 || argc > 3) return nullptr;
  Failure f(error, errstate);
  for (int i = 0; i < argc; i++)
    if (!check_argument(argv[i], f)) return nullptr;
  if (argc == 1) {
    const JIX_MEMINT k = argv[0]->value.arr->dim[0];
    if (k != 2 && k != 3) return f.fail(JIX_M_PLOTS_BADDIM);
  } else {
    for (int i = 1; i < argc; i++)
      if (argv[i]->value.arr->n_elts != argv[0]->value.arr->n_elts) return f.fail(JIX_M_GR2_BADARRAYLENGTHS);
  }
  if (precision != JIX_GR_VERTEX_FLOAT && precision != JIX_GR_VERTEX_DOUBLE) return f.fail(JIX_M_GR2_POINTERROR);
  for (int i = 0; i < argc; i++)
    if (!JIX_VarEnsureSimpleErrstate(argv[i], MSG_SUPPRESS, f.record())) return f.failed();
  const bool reject = reject_nonfinite != 0;
  return precision == JIX_GR_VERTEX_DOUBLE ? vertex_data<double>(argc, argv, min, max, reject, f)
                                           : vertex_data<float>(argc, argv, min, max, reject, f);
}

void JIX_GrPlotDataFloat(JIX_VPTR x, JIX_VPTR y, int polar, float z, float **vertices, int *n_vertices,
                         double min[3], double max[3], float min_value, int min_given, float max_value,
                         int max_given, JIX_VPTR *result) {
  plot_data<float>(x, y, polar != 0, z, vertices, n_vertices, min, max, min_value, min_given != 0, max_value,
                   max_given != 0, result);
}

void JIX_GrPlotDataDouble(JIX_VPTR x, JIX_VPTR y, int polar, double z, double **vertices, int *n_vertices,
                          double min[3], double max[3], double min_value, int min_given, double max_value,
                          int max_given, JIX_VPTR *result) {
  plot_data<double>(x, y, polar != 0, z, vertices, n_vertices, min, max, min_value, min_given != 0, max_value,
                    max_given != 0, result);
}

}  // extern "C"
