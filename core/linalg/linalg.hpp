// The numerical routines of linear algebra: dense systems, singular value
// decomposition, eigen-systems, polynomial roots, sparse matrices and the
// machine parameters with the beta and Legendre functions.
//
// Every routine is a pair, _f in single and _d in double precision, on
// 1-based index-ranged vectors and row-pointer matrices (math/nrutil.hpp).
// Failures are raised through JIX_nr_error and never return.
#pragma once

#include <cmath>

#include "jix_export.h"
#include "math/nrutil.hpp"

namespace jix::nr {

using i64 = JIX_LONG64;

// Dense systems (linsys.cpp).
template <class T> void ludcmp(T **a, i64 n, i64 *indx, T *d);
template <class T> void lubksb(T **a, i64 n, const i64 *indx, T *b);
template <class T> void mprove(T **a, T **alud, i64 n, const i64 *indx, const T *b, T *x);
template <class T> void tridag(const T *a, const T *b, const T *c, const T *r, T *u, i64 n);
template <class T> void choldc(T **a, i64 n, T *p);
template <class T> void cholsol(T **a, i64 n, const T *p, const T *b, T *x);

// Singular value decomposition (svd.cpp).
// sqrt(a^2 + b^2) without destructive overflow or underflow: the float and
// double members, and the pair that picks the member of T.
float JIX_nr_Hypot_f(float a, float b);
double JIX_nr_Hypot_d(double a, double b);
template <class T> T JIX_nr_Hypot(T a, T b) {
  if constexpr (sizeof(T) == 4)
    return JIX_nr_Hypot_f(a, b);
  else
    return JIX_nr_Hypot_d(a, b);
}
template <class T> void svdcmp(T **a, i64 m, i64 n, T *w, T **v, int itmax);
template <class T> void svbksb(T **u, const T *w, T **v, i64 m, i64 n, const T *b, T *x);

// Eigen-systems (eigen.cpp).
template <class T> void tred2(T **a, i64 n, T *d, T *e);
template <class T> void tqli(T *d, T *e, i64 n, T **z);
template <class T> void tqli_novec(T *d, T *e, i64 n);
template <class T> void balance(T **a, i64 n);
template <class T> void elmhes(T **a, i64 n);
template <class T> void hqr(T **a, i64 n, T *wr, T *wi);

// Complex values of the numerical routines as (re, im) pairs, and their
// arithmetic: each operation is a pair whose members JIX_nr_Complex*_f and
// JIX_nr_Complex*_d are its float and double instances.
template <class T> struct JIX_nr_Complex { T re, im; };
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexMake(T re, T im) { return {re, im}; }
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexAdd(JIX_nr_Complex<T> a, JIX_nr_Complex<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexSub(JIX_nr_Complex<T> a, JIX_nr_Complex<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexMul(JIX_nr_Complex<T> a, JIX_nr_Complex<T> b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexScale(T s, JIX_nr_Complex<T> a) { return {s * a.re, s * a.im}; }
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexDiv(JIX_nr_Complex<T> a, JIX_nr_Complex<T> b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const T r = b.im / b.re, den = b.re + r * b.im;
    return {(a.re + r * a.im) / den, (a.im - r * a.re) / den};
  }
  const T r = b.re / b.im, den = b.im + r * b.re;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}
template <class T> T JIX_nr_ComplexAbs(JIX_nr_Complex<T> a) {
  const T x = std::fabs(a.re), y = std::fabs(a.im);
  if (x == 0) return y;
  if (y == 0) return x;
  if (x > y) {
    const T t = y / x;
    return static_cast<T>(x * std::sqrt(1.0 + static_cast<double>(t * t)));
  }
  const T t = x / y;
  return static_cast<T>(y * std::sqrt(1.0 + static_cast<double>(t * t)));
}
template <class T> JIX_nr_Complex<T> JIX_nr_ComplexSqrt(JIX_nr_Complex<T> a) {
  if (a.re == 0 && a.im == 0) return {0, 0};
  const T x = std::fabs(a.re), y = std::fabs(a.im);
  T w;
  if (x >= y) {
    const T r = y / x;
    w = static_cast<T>(std::sqrt(static_cast<double>(x)) *
                       std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + static_cast<double>(r * r)))));
  } else {
    const T r = x / y;
    w = static_cast<T>(std::sqrt(static_cast<double>(y)) *
                       std::sqrt(0.5 * (static_cast<double>(r) + std::sqrt(1.0 + static_cast<double>(r * r)))));
  }
  if (a.re >= 0) return {w, a.im / (2 * w)};
  const T im = a.im >= 0 ? w : -w;
  return {a.im / (2 * im), im};
}

#define JIX_NR_COMPLEX_MEMBERS(op) \
  inline constexpr auto op##_f = &op<float>; \
  inline constexpr auto op##_d = &op<double>;
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexMake)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexAdd)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexSub)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexMul)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexScale)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexDiv)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexAbs)
JIX_NR_COMPLEX_MEMBERS(JIX_nr_ComplexSqrt)
#undef JIX_NR_COMPLEX_MEMBERS

// Polynomial roots (polyroots.cpp).
template <class T> void laguer(const JIX_nr_Complex<T> *a, i64 m, JIX_nr_Complex<T> *x, int *its);
template <class T> void zroots(const JIX_nr_Complex<T> *a, i64 m, JIX_nr_Complex<T> *roots, int polish, T eps);

// Sparse matrices in row-indexed storage (sparse.cpp).
template <class T> void sprsin(T **a, i64 n, T thresh, i64 nmax, T *sa, i64 *ija);
template <class T> void fulstr(const T *sa, const i64 *ija, T **a);
template <class T> void sprsax(const T *sa, const i64 *ija, const T *x, T *b, i64 n);
template <class T> void sprstx(const T *sa, const i64 *ija, const T *x, T *b, i64 n);
template <class T> void sprstp(const T *sa, const i64 *ija, T *sb, i64 *ijb);
template <class T>
void sprstm(const T *sa, const i64 *ija, const T *sb, const i64 *ijb, T thresh, i64 nmax, T *sc, i64 *ijc);
template <class T>
void linbcg(const T *sa, const i64 *ija, i64 n, const T *b, T *x, int itol, T tol, int itmax, int *iter, T *err);
void mindexx(i64 count, const i64 *arr, i64 *indx);

// Machine parameters, beta and Legendre functions (machar.cpp).
template <class T> struct MacharResult {
  JIX_LONG ibeta, it, irnd, ngrd, machep, negep, iexp, minexp, maxexp;
  T eps, epsneg, xmin, xmax;
};
template <class T> void machar(MacharResult<T> *r);
double beta_lngamma_d(double x);
float beta_lngamma_f(float x);
double beta_d(double z, double w);
float beta_f(float z, float w);
double legendre_d(int l, int m, double x);
float legendre_f(int l, int m, float x);

}  // namespace jix::nr

namespace jix::nr {

// Lomb periodogram of unevenly sampled data (lomb.cpp). fasper writes the
// frequencies into wk1[1..nout] and the normalised powers into wk2[1..nout];
// both workspaces must hold the extirpolation grid (nwk elements each).
template <class T>
void fasper(const T *x, const T *y, i64 n, T ofac, T hifac, T *wk1, T *wk2, i64 nwk, i64 *nout, i64 *jmax, T *prob);
// The sizes fasper works with: the number of frequencies and the grid length.
template <class T> void fasper_sizes(i64 n, T ofac, T hifac, i64 *nout, i64 *ndim);
template <class T> void spread(T y, T *yy, i64 n, T x, int m);
template <class T> void fasper_moments(const T *data, i64 n, T *mean, T *variance);
template <class T> void fasper_realfft(T *data, i64 n, int isign);
template <class T> void fasper_fft(T *data, i64 nn, int isign);

}  // namespace jix::nr
