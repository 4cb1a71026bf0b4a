// The numerical routines of linear algebra: dense systems, singular value
// decomposition, eigen-systems, polynomial roots, sparse matrices and the
// machine parameters with the beta and Legendre functions.
//
// Every routine is a pair, _f in single and _d in double precision, on
// 1-based index-ranged vectors and row-pointer matrices (math/nrutil.hpp).
// Failures are raised through JIX_nr_error and never return.
#pragma once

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
template <class T> T hypot(T a, T b);
template <class T> void svdcmp(T **a, i64 m, i64 n, T *w, T **v, int itmax);
template <class T> void svbksb(T **u, const T *w, T **v, i64 m, i64 n, const T *b, T *x);

// Eigen-systems (eigen.cpp).
template <class T> void tred2(T **a, i64 n, T *d, T *e);
template <class T> void tqli(T *d, T *e, i64 n, T **z);
template <class T> void tqli_novec(T *d, T *e, i64 n);
template <class T> void balance(T **a, i64 n);
template <class T> void elmhes(T **a, i64 n);
template <class T> void hqr(T **a, i64 n, T *wr, T *wi);

// Polynomial roots (polyroots.cpp): complex values as (re, im) pairs.
template <class T> struct Cx {
  T re, im;
};
template <class T> void laguer(const Cx<T> *a, i64 m, Cx<T> *x, int *its);
template <class T> void zroots(const Cx<T> *a, i64 m, Cx<T> *roots, int polish, T eps);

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

extern "C" {
// Measures both records once at start-up (math/nr_driv_machar.cpp).
JIX_EXPORT void JIX_MacharInit(void);
}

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
