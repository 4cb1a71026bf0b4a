// Dense linear systems: LU decomposition with implicit scaled partial
// pivoting, back-substitution, iterative improvement, Cholesky decomposition
// and solution, and the tridiagonal solver.
#include <cmath>
#include <utility>

#include "linalg/linalg.hpp"

namespace jix::nr {

// Factors a in place, column by column, into a unit lower triangle (its diagonal of ones is not
// stored) and an upper triangle, with rows interchanged. indx records the row swapped in at each
// column and d flips sign with each swap. lubksb needs both the factors and indx, and mprove also
// needs a copy of the matrix taken before this call.
template <class T> void ludcmp(T **a, i64 n, i64 *indx, T *d) {
  const T tiny = static_cast<T>(1.0e-20);
  T *vv = vec<T>(1, n);
  *d = 1;
  for (i64 i = 1; i <= n; ++i) {
    T big = 0;
    for (i64 j = 1; j <= n; ++j) {
      const T t = std::fabs(a[i][j]);
      if (t > big) big = t;  // a NaN never compares greater: passed over
    }
    // big is still 0 when the row holds nothing but zeros or NaNs, and the reciprocal below would
    // have no meaning.
    if (big == 0) JIX_nr_error("Singular matrix in routine ludcmp");
    vv[i] = 1 / big;
  }
  for (i64 j = 1; j <= n; ++j) {
    for (i64 i = 1; i < j; ++i) {
      T sum = a[i][j];
      for (i64 k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    T big = 0;
    i64 imax = j;
    for (i64 i = j; i <= n; ++i) {
      T sum = a[i][j];
      for (i64 k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      // Pivots are compared relative to their row's largest element. For rows (1, 1000) and (1, 1)
      // the scales are 0.001 and 1, so the second row is chosen although both candidates equal 1.
      const T dum = vv[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (imax != j) {
      for (i64 k = 1; k <= n; ++k) std::swap(a[imax][k], a[j][k]);
      *d = -*d;
      // A one-way copy is enough: later columns look for pivots below row j only, so vv[j] is not
      // read again.
      vv[imax] = vv[j];
    }
    indx[j] = imax;
    // A zero pivot is replaced rather than reported, so a singular matrix without a zero row still
    // yields factors, and lubksb then produces very large values.
    if (a[j][j] == 0) a[j][j] = tiny;
    if (j != n) {
      const T dum = 1 / a[j][j];
      for (i64 i = j + 1; i <= n; ++i) a[i][j] *= dum;
    }
  }
  free_vec(vv, 1);
}

template <class T> void lubksb(T **a, i64 n, const i64 *indx, T *b) {
  i64 ii = 0;
  for (i64 i = 1; i <= n; ++i) {
    const i64 ip = indx[i];
    T sum = b[ip];
    // The interchanges are replayed while substituting forward: the displaced element moves to
    // b[ip], where a later step picks it up.
    b[ip] = b[i];
    if (ii != 0) {
      for (i64 j = ii; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (!(sum == 0)) {  // a NaN counts as non-zero
      // ii marks the first non-zero element, so leading zeros of b cost no inner loop. It stays 0
      // until one is found.
      ii = i;
    }
    b[i] = sum;
  }
  for (i64 i = n; i >= 1; --i) {
    T sum = b[i];
    for (i64 j = i + 1; j <= n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

template <class T> void mprove(T **a, T **alud, i64 n, const i64 *indx, const T *b, T *x) {
  T *r = vec<T>(1, n);
  for (i64 i = 1; i <= n; ++i) {
    // Forms the residual a*x - b with the undecomposed a. Solving for it with the factors gives
    // the error in x, which is then subtracted; each call makes one such correction.
    T sdp = -b[i];
    for (i64 j = 1; j <= n; ++j) sdp += a[i][j] * x[j];
    r[i] = sdp;
  }
  lubksb(alud, n, indx, r);
  for (i64 i = 1; i <= n; ++i) x[i] -= r[i];
  free_vec(r, 1);
}

// Elimination without pivoting, so a zero pivot is an error even if the matrix is regular. a[1]
// and c[n] are not read.
template <class T> void tridag(const T *a, const T *b, const T *c, const T *r, T *u, i64 n) {
  T *gam = vec<T>(1, n);
  if (b[1] == 0) JIX_nr_error("Error 1 in tridag");
  T bet = b[1];
  u[1] = r[1] / bet;
  for (i64 j = 2; j <= n; ++j) {
    gam[j] = c[j - 1] / bet;
    bet = b[j] - a[j] * gam[j];
    if (bet == 0) JIX_nr_error("Error 2 in tridag");
    u[j] = (r[j] - a[j] * u[j - 1]) / bet;
  }
  for (i64 j = n - 1; j >= 1; --j) u[j] -= gam[j + 1] * u[j + 1];
  free_vec(gam, 1);
}

// Reads the diagonal and upper triangle, and writes the factor below the diagonal with its own
// diagonal in p, so the input matrix survives in the upper part. For rows (4, 2) and (2, 5), p[1]
// = 2, a[2][1] = 2 / 2 = 1 and p[2] = sqrt(5 - 1) = 2.
template <class T> void choldc(T **a, i64 n, T *p) {
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = i; j <= n; ++j) {
      T sum = a[i][j];
      for (i64 k = i - 1; k >= 1; --k) sum -= a[i][k] * a[j][k];
      if (i == j) {
        if (sum <= 0) JIX_nr_error("choldc failed");  // a NaN passes and propagates
        p[i] = std::sqrt(sum);
      } else {
        a[j][i] = sum / p[i];
      }
    }
}

template <class T> void cholsol(T **a, i64 n, const T *p, const T *b, T *x) {
  for (i64 i = 1; i <= n; ++i) {
    T sum = b[i];
    for (i64 k = i - 1; k >= 1; --k) sum -= a[i][k] * x[k];
    x[i] = sum / p[i];
  }
  // The second pass solves with the transposed factor, hence a[k][i] where the first pass used
  // a[i][k].
  for (i64 i = n; i >= 1; --i) {
    T sum = x[i];
    for (i64 k = i + 1; k <= n; ++k) sum -= a[k][i] * x[k];
    x[i] = sum / p[i];
  }
}

#define JIX_NR_LINSYS(T) \
  template void ludcmp<T>(T **, i64, i64 *, T *); \
  template void lubksb<T>(T **, i64, const i64 *, T *); \
  template void mprove<T>(T **, T **, i64, const i64 *, const T *, T *); \
  template void tridag<T>(const T *, const T *, const T *, const T *, T *, i64); \
  template void choldc<T>(T **, i64, T *); \
  template void cholsol<T>(T **, i64, const T *, const T *, T *);
JIX_NR_LINSYS(float)
JIX_NR_LINSYS(double)
#undef JIX_NR_LINSYS

}  // namespace jix::nr
