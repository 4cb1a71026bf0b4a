// Gauss-Jordan inversion in place with pivoting by column interchange,
// written once over the element type and instantiated for float, double and
// the two complex types in invert.cpp.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "jix_export.h"

namespace jix::inv_detail {

template <class P> struct Cplx { P re, im; };

// The arithmetic a kernel needs of its element type.
template <class T> struct Ops {
  static double mag(T v) { return std::fabs(static_cast<double>(v)); }
  static bool is_zero(T v) { return v == T(0); }
  static T recip(T v) { return static_cast<T>(1.0 / static_cast<double>(v)); }
  static T mul(T a, T b) { return a * b; }
  static T neg_mul(T a, T b) { return -a * b; }
  static T sub_mul(T x, T a, T b) { return x - a * b; }
};

template <class P> struct Ops<Cplx<P>> {
  using T = Cplx<P>;
  static double mag(T v);
  static bool is_zero(T v) { return v.re == 0 && v.im == 0; }
  // Smith's method.
  static T recip(T v) {
    P x = v.re, y = v.im;
    if (std::fabs(x) >= std::fabs(y)) {
      P q = y / x, e = y * q + x;
      return {static_cast<P>(1) / e, -q / e};
    }
    P q = x / y, e = x * q + y;
    return {q / e, static_cast<P>(-1) / e};
  }
  static T mul(T a, T b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
  static T neg_mul(T a, T b) {
    T m = mul(a, b);
    return {-m.re, -m.im};
  }
  static T sub_mul(T x, T a, T b) {
    T m = mul(a, b);
    return {x.re - m.re, x.im - m.im};
  }
};

// Status 0 inverted, 1 an exactly zero pivot (stopped, matrix partly
// transformed), 2 a pivot below 1e-6 in magnitude was met.
template <class T> int invert(T *m, T *row, T *col, JIX_LONG64 *perm, JIX_LONG64 n) {
  using O = Ops<T>;
  int status = 0;
  for (JIX_LONG64 i = 0; i < n; ++i) perm[i] = i;
  for (JIX_LONG64 k = 0; k < n; ++k) {
    T *mk = m + k * n;
    JIX_LONG64 a = k;
    double best = O::mag(mk[k]);
    for (JIX_LONG64 c = k + 1; c < n; ++c) {
      double g = O::mag(mk[c]);
      if (g > best) {
        best = g;
        a = c;
      }
    }
    const T p = mk[a];
    if (best < 1e-6) {
      if (O::is_zero(p)) return 1;
      status = 2;
    }
    const T inv = O::recip(p);
    for (JIX_LONG64 r = 0; r < n; ++r) {
      T *mr = m + r * n;
      std::swap(mr[k], mr[a]);
      col[r] = mr[k];
      mr[k] = O::neg_mul(col[r], inv);
    }
    for (JIX_LONG64 c = 0; c < n; ++c) {
      row[c] = O::mul(inv, mk[c]);
      mk[c] = row[c];
    }
    mk[k] = inv;
    std::swap(perm[k], perm[a]);
    for (JIX_LONG64 r = 0; r < n; ++r) {
      if (r == k) continue;
      T *mr = m + r * n;
      const T cr = col[r];
      for (JIX_LONG64 c = 0; c < k; ++c) mr[c] = O::sub_mul(mr[c], cr, row[c]);
      for (JIX_LONG64 c = k + 1; c < n; ++c) mr[c] = O::sub_mul(mr[c], cr, row[c]);
    }
  }
  // Undo the column interchanges by exchanging whole rows.
  for (JIX_LONG64 j = 0; j < n; ++j)
    while (perm[j] != j) {
      JIX_LONG64 v = perm[j];
      T *rj = m + j * n, *rv = m + v * n;
      for (JIX_LONG64 c = 0; c < n; ++c) std::swap(rj[c], rv[c]);
      std::swap(perm[j], perm[v]);
    }
  return status;
}

}  // namespace jix::inv_detail
