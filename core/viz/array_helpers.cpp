// Array helpers other subsystems call directly: HISTOGRAM, the
// extremes of a variable, the linear byte scaling of BYTSCL and
// the equality of two data blocks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/values/types.hpp"
#include "viz/array_routines.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// The value of a numeric element as a double (complex values by their real part).
template <class T> double as_double(const T &x) { return double(real_part(x)); }

template <class T> bool nan_of(const T &x) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(x);
  else if constexpr (is_complex_v<T>)
    return std::isnan(x.r) || std::isnan(x.i);
  else
    return false;
}

void require_real_numeric(JIX_VPTR v) {
  JIX_VarEnsureSimple(v);
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  if (v->type == JIX_TYP_COMPLEX || v->type == JIX_TYP_DCOMPLEX) JIX_MessageVE_NOCOMPLEX(v, MSG_LONGJMP);
}

// The extremes of n elements as indices; -1 when every element is skipped.
// The comparisons are the quiet ones, as MAX and MIN make them: a NaN is
// never smaller or larger and raises no illegal-operand flag.
template <class T> void min_max_index(const T *d, JIX_MEMINT n, bool skip_nan, JIX_MEMINT *lo, JIX_MEMINT *hi) {
  *lo = *hi = -1;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (skip_nan && nan_of(d[i])) continue;
    if (*lo < 0) {
      *lo = *hi = i;
      continue;
    }
    if (std::isless(as_double(d[i]), as_double(d[*lo]))) *lo = i;
    if (std::isgreater(as_double(d[i]), as_double(d[*hi]))) *hi = i;
  }
}

}  // namespace

}  // namespace jix

using namespace jix;

extern "C" {

// The language's HISTOGRAM itself.
JIX_VPTR JIX_histogram(int argc, JIX_VPTR argv[], char *argk) { return fn_histogram(argc, argv, argk); }

void JIX_VarMinMax(JIX_VPTR v, void **min, void **max, int nan, JIX_MEMINT *index_max) {
  oper_check_operand(v);
  require_real_numeric(v);
  UCHAR *data = static_cast<UCHAR *>(oper_data(v));
  const JIX_MEMINT n = oper_count(v);
  JIX_MEMINT lo = 0, hi = 0;
  with_type_code(v->type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_v<T>) min_max_index(reinterpret_cast<const T *>(data), n, nan != 0, &lo, &hi);
  });
  if (lo < 0) lo = hi = 0;  // every element NaN: the first stands for both
  const JIX_MEMINT size = type_size(v->type);
  *min = data + lo * size;
  *max = data + hi * size;
  if (index_max) *index_max = hi;
}

JIX_VPTR JIX_BytsclInternal(JIX_VPTR image, double top, double min, int min_given, double max, int max_given,
                            int nan, JIX_TPOOL_KW *settings) {
  oper_check_operand(image);
  require_real_numeric(image);
  if (!min_given || !max_given) {
    void *pmin, *pmax;
    JIX_VarMinMax(image, &pmin, &pmax, nan, nullptr);
    double vmin = 0, vmax = 0;
    convert(pmin, &vmin, 1, image->type, JIX_TYP_DOUBLE, kConvertQuiet);
    convert(pmax, &vmax, 1, image->type, JIX_TYP_DOUBLE, kConvertQuiet);
    if (!min_given) min = vmin;
    if (!max_given) max = vmax;
  }
  // A NaN top is no room above 0. With an infinite or NaN minimum or maximum
  // there is no scale: an element equal to the maximum takes top, every
  // other one 0 (and nothing is compared with a NaN, which would raise the
  // illegal-operand flag).
  top = std::isnan(top) ? 0.0 : std::clamp(top, 0.0, 255.0);
  const bool scaled = std::isfinite(min) && std::isfinite(max);
  const JIX_MEMINT n = oper_count(image);
  JIX_VPTR out = nullptr;
  UCHAR *dst = static_cast<UCHAR *>(oper_temp_like(JIX_TYP_BYTE, image, &out));
  const double scale = scaled && max > min ? (top + 1) / (max - min) : 0;
  with_type_code(image->type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_v<T> && !is_complex_v<T>) {
      const T *src = static_cast<const T *>(oper_data(image));
      for_slices(n, 1, settings, [&](JIX_MEMINT begin, JIX_MEMINT end) {
        for (JIX_MEMINT i = begin; i < end; ++i) {
          const double x = double(src[i]);
          double b = std::isnan(x) ? 0
                     : !scaled     ? (x == max ? top : 0)
                     : x <= min    ? 0
                     : x >= max    ? top
                                   : std::floor((x - min) * scale);
          dst[i] = b >= 0 ? UCHAR(std::min(b, top)) : UCHAR(0);
        }
      });
    }
  });
  return out;
}

int JIX_ArrayCompareInternal(int type, void *a, void *b, JIX_MEMINT n_a, JIX_MEMINT n_b, int a_is_array,
                             int b_is_array, int mode) {
  if (mode != 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_ArrayCompareInternal() - unknown mode");
  if (a_is_array && b_is_array && n_a != n_b) return 0;
  const JIX_MEMINT n = a_is_array ? n_a : b_is_array ? n_b : 1;
  int equal = 1;
  with_type_code(type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (std::is_same_v<T, JIX_STRING>) {
      const T *x = static_cast<const T *>(a), *y = static_cast<const T *>(b);
      for (JIX_MEMINT i = 0; equal && i < n; ++i)
        equal = JIX_StrCmp(&x[a_is_array ? i : 0], &y[b_is_array ? i : 0]) == 0;
    } else if constexpr (is_complex_v<T>) {
      const T *x = static_cast<const T *>(a), *y = static_cast<const T *>(b);
      for (JIX_MEMINT i = 0; equal && i < n; ++i) {
        const T &p = x[a_is_array ? i : 0], &q = y[b_is_array ? i : 0];
        equal = p.r == q.r && p.i == q.i;
      }
    } else if constexpr (!std::is_void_v<T>) {
      const T *x = static_cast<const T *>(a), *y = static_cast<const T *>(b);
      for (JIX_MEMINT i = 0; equal && i < n; ++i) equal = x[a_is_array ? i : 0] == y[b_is_array ? i : 0];
    } else {
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_ArrayCompareInternal() - type without values");
    }
  });
  return equal;
}

}  // extern "C"
