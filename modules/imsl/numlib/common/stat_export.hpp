// What the statistics exports share: the error codes several of them
// report, the checks of counts, reading option values at the cursor,
// reports with a formatted text, the real result of the export's precision
// and writing into outputs that may be absent.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"

namespace jixnum {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kTooFew = 11072;        // STAT_NOT_ENOUGH_OBSERVATIONS
constexpr int64_t kIncorrectCdf = 11092;  // STAT_INCORRECT_CDF_1

// A count outside least .. 2^31 - 1.
inline bool bad_count(int64_t v, int64_t least = 1) { return v < least || v > 0x7fffffff; }

// Refuses a count N outside 1 .. 2^31 - 1; false when the list has a fault.
inline bool count_ok(Args &a, int64_t n) {
  if (a.ok() && bad_count(n)) a.fail(kInvalidOptionValue, "N = %lld must be positive.", static_cast<long long>(n));
  return a.ok();
}

// The same for the counts NOBS and NVAR of a data matrix.
inline bool counts_ok(Args &a, int64_t nobs, int64_t nvar) {
  if (a.ok() && (bad_count(nobs) || bad_count(nvar)))
    a.fail(kInvalidOptionValue, "NOBS = %lld and NVAR = %lld must be positive.", static_cast<long long>(nobs),
           static_cast<long long>(nvar));
  return a.ok();
}

// The real word of the export's precision.
template <class R> jixnum_value real_value(double v) {
  if constexpr (std::is_same_v<R, float>)
    return jixnum_flt(static_cast<float>(v));
  else
    return jixnum_dbl(v);
}

// Reports the text made from fmt once per call (ExportCall::report_once).
inline void fault(ExportCall &call, int type, int64_t code, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
inline void fault(ExportCall &call, int type, int64_t code, const char *fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  call.report_once(type, code, text);
}

// The value words of the option at the cursor, the cursor moved past them.
inline int64_t option_integer(Args &a) {
  const int64_t v = a.integer(a.cursor());
  a.skip(1);
  return v;
}

inline double option_double(Args &a) {
  const double v = a.real(a.cursor(), false);
  a.skip(1);
  return v;
}

inline const jixnum_word *option_word(Args &a) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  return w;
}

// A LONG (32-bit) array of at least need elements.
inline int32_t *option_longs(Args &a, int64_t need, const char *what) {
  int32_t *p = static_cast<int32_t *>(a.array(a.cursor(), JIXNUM_T_LONG, need, what));
  a.skip(1);
  return p;
}

// A LONG64 array of at least need elements.
inline int64_t *option_int64s(Args &a, int64_t need, const char *what) {
  auto *p = static_cast<int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, need, what));
  a.skip(1);
  return p;
}

// Writing into an output that may be absent (null).
template <class T, class V> void put(T *p, V v) {
  if (p) *p = static_cast<T>(v);
}

template <class R> void put_all(R *p, std::initializer_list<double> v) {
  if (!p) return;
  for (double d : v) *p++ = static_cast<R>(d);
}

template <class R> void put_all(R *out, const std::vector<double> &v) {
  if (out)
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<R>(v[i]);
}

// The elements of an array in double, and back into the export's type.
template <class R> std::vector<double> widen(const R *p, int64_t n) { return std::vector<double>(p, p + n); }

template <class R> void narrow(const std::vector<double> &v, R *out) {
  for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<R>(v[i]);
}

}  // namespace jixnum
