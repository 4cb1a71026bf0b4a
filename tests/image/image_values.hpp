// Arrays of any numeric type made from and read back as long double values
// (exact for every integer type; complex elements as (re, im) pairs), and
// the comparison of a result with its reference, for the image tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "jix_export.h"
#include "support/call.hpp"

namespace imagetest {

using LD = long double;
constexpr LD kNaN = std::numeric_limits<LD>::quiet_NaN();
constexpr LD kInf = std::numeric_limits<LD>::infinity();

inline bool is_complex(int type) { return type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX; }
inline bool is_float(int type) { return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || is_complex(type); }

// Calls f with a value of the part type of an element type (float for
// COMPLEX, double for DCOMPLEX).
template <class F> void with_part(int type, F &&f) {
  switch (type) {
    case JIX_TYP_BYTE: f(UCHAR{}); break;
    case JIX_TYP_INT: f(int16_t{}); break;
    case JIX_TYP_LONG: f(JIX_LONG{}); break;
    case JIX_TYP_FLOAT:
    case JIX_TYP_COMPLEX: f(float{}); break;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_DCOMPLEX: f(double{}); break;
    case JIX_TYP_UINT: f(uint16_t{}); break;
    case JIX_TYP_ULONG: f(JIX_ULONG{}); break;
    case JIX_TYP_LONG64: f(JIX_LONG64{}); break;
    case JIX_TYP_ULONG64: f(JIX_ULONG64{}); break;
  }
}

// A temporary array of type with dims holding the values, owned by call.
inline JIX_VPTR make(jixtest::Call &call, int type, std::vector<JIX_MEMINT> dims, const std::vector<LD> &v) {
  JIX_VPTR out = nullptr;
  char *d = JIX_MakeTempArray(type, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_ZERO, &out);
  with_part(type, [&](auto part) {
    using T = decltype(part);
    for (size_t i = 0; i < v.size(); ++i) reinterpret_cast<T *>(d)[i] = static_cast<T>(v[i]);
  });
  return call.own(out);
}

// The values of an array variable.
inline std::vector<LD> values(JIX_VPTR v) {
  const size_t n = static_cast<size_t>(v->value.arr->n_elts) * (is_complex(v->type) ? 2 : 1);
  std::vector<LD> out(n);
  with_part(v->type, [&](auto part) {
    using T = decltype(part);
    const T *d = reinterpret_cast<const T *>(v->value.arr->data);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<LD>(d[i]);
  });
  return out;
}

// got agrees with want to the relative tolerance tol (NaN with NaN, an
// infinity only with itself).
inline bool same(LD got, LD want, LD tol) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  return std::fabs(got - want) <= tol * std::max<LD>(1, std::fabs(want));
}

}  // namespace imagetest
