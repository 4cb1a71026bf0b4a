// Square sparse matrices in row-indexed storage: conversion from and to full
// storage, products with a vector, the transpose, the product of two sparse
// matrices and the preconditioned biconjugate gradient solver.
#include <cmath>
#include <limits>
#include <utility>

#include "linalg/linalg.hpp"

namespace jix::nr {

// Row-indexed storage: sa[1..n] holds the diagonal and sa[n+2..] the kept off-diagonal entries row
// by row, with their columns at the same positions of ija. Row i occupies ija[i] .. ija[i+1]-1.
// For n = 3 with a[1][3] the one off-diagonal entry kept, ija[1..5] is 5, 6, 6, 6, 3, so rows 2
// and 3 are empty.
template <class T> void sprsin(T **a, i64 n, T thresh, i64 nmax, T *sa, i64 *ija) {
  for (i64 j = 1; j <= n; ++j) sa[j] = a[j][j];
  // This value also records the size: the other routines recover n as ija[1] - 2 or check it
  // against theirs.
  ija[1] = n + 2;
  sa[n + 1] = 0;
  i64 k = n + 1;
  for (i64 i = 1; i <= n; ++i) {
    for (i64 j = 1; j <= n; ++j) {
      // The diagonal is stored whatever its size. The test is inclusive, so a thresh of 0 stores
      // zero entries too.
      if (std::fabs(a[i][j]) >= thresh && i != j) {
        if (++k > nmax) JIX_nr_error("sprsin: nmax too small");
        sa[k] = a[i][j];
        ija[k] = j;
      }
    }
    ija[i + 1] = k + 1;
  }
}

// Writes just the diagonal and the stored entries. Other elements of a keep their values, so the
// caller clears a first if it needs a true full matrix.
template <class T> void fulstr(const T *sa, const i64 *ija, T **a) {
  const i64 n = ija[1] - 2;
  for (i64 i = 1; i <= n; ++i) {
    a[i][i] = sa[i];
    for (i64 k = ija[i]; k <= ija[i + 1] - 1; ++k) a[i][ija[k]] = sa[k];
  }
}

// b must not overlap x: b[i] is written while later rows still read x at any column.
template <class T> void sprsax(const T *sa, const i64 *ija, const T *x, T *b, i64 n) {
  if (ija[1] != n + 2) JIX_nr_error("sprsax: mismatched vector and matrix");
  for (i64 i = 1; i <= n; ++i) {
    T s = sa[i] * x[i];
    for (i64 k = ija[i]; k <= ija[i + 1] - 1; ++k) s += sa[k] * x[ija[k]];
    b[i] = s;
  }
}

template <class T> void sprstx(const T *sa, const i64 *ija, const T *x, T *b, i64 n) {
  if (ija[1] != n + 2) JIX_nr_error("mismatched vector and matrix in sprstx");
  // The diagonal terms must all be in place before the next loop, which scatters row i of the
  // matrix into any b[column]; merged loops would overwrite sums already begun.
  for (i64 i = 1; i <= n; ++i) b[i] = sa[i] * x[i];
  for (i64 i = 1; i <= n; ++i)
    for (i64 k = ija[i]; k <= ija[i + 1] - 1; ++k) b[ija[k]] += sa[k] * x[i];
}

// Quicksort on indices: arr stays untouched and indx[1..count] becomes a permutation with
// arr[indx[j]] ascending. Equal keys come out in no particular order. A count of 0 falls straight
// through the insertion branch and ends.
void mindexx(i64 count, const i64 *arr, i64 *indx) {
  const int m = 7, nstack = 50;
  i64 *istack = vec<JIX_MEMINT>(1, nstack);
  i64 l = 1, ir = count;
  int jstack = 0;
  for (i64 j = 1; j <= count; ++j) indx[j] = j;
  for (;;) {
    // Ranges of up to 7 elements are finished by insertion sort; then the next pending range is
    // popped, and an empty stack means the sort is complete.
    if (ir - l < m) {
      for (i64 j = l + 1; j <= ir; ++j) {
        const i64 indxt = indx[j];
        const i64 a = arr[indxt];
        i64 i;
        for (i = j - 1; i >= l; --i) {
          if (arr[indx[i]] <= a) break;
          indx[i + 1] = indx[i];
        }
        indx[i + 1] = indxt;
      }
      if (jstack == 0) break;
      ir = istack[jstack--];
      l = istack[jstack--];
    } else {
      const i64 k = (l + ir) >> 1;
      // Median of three. Afterwards the keys at l, l + 1 and ir are in ascending order, so the
      // ends act as sentinels and the two scans below need no bounds test.
      std::swap(indx[k], indx[l + 1]);
      if (arr[indx[l]] > arr[indx[ir]]) std::swap(indx[l], indx[ir]);
      if (arr[indx[l + 1]] > arr[indx[ir]]) std::swap(indx[l + 1], indx[ir]);
      if (arr[indx[l]] > arr[indx[l + 1]]) std::swap(indx[l], indx[l + 1]);
      i64 i = l + 1, j = ir;
      const i64 indxt = indx[l + 1];
      const i64 a = arr[indxt];
      for (;;) {
        do ++i;
        while (arr[indx[i]] < a);
        do --j;
        while (arr[indx[j]] > a);
        if (j < i) break;
        std::swap(indx[i], indx[j]);
      }
      indx[l + 1] = indx[j];
      indx[j] = indxt;
      jstack += 2;
      if (jstack > nstack) JIX_nr_error("NSTACK too small in mindexx");
      // The larger part is stacked and the smaller one sorted next, which keeps the number of
      // pending ranges logarithmic in count.
      if (ir - i + 1 >= j - l) {
        istack[jstack] = ir;
        istack[jstack - 1] = i;
        ir = j - 1;
      } else {
        istack[jstack] = j - 1;
        istack[jstack - 1] = l;
        l = i;
      }
    }
  }
  free_vec<JIX_MEMINT>(istack, 1);
}

// Sorting the off-diagonal entries by column groups them by row of the transpose. The upper part
// of ijb first holds that permutation and is then overwritten, position by position, with the new
// column indices.
template <class T> void sprstp(const T *sa, const i64 *ija, T *sb, i64 *ijb) {
  const i64 t = ija[1];
  for (i64 j = 1; j <= t - 2; ++j) sb[j] = sa[j];
  // Key 1 is ija[t]; the sorted order lands in ijb[t ..].
  mindexx(ija[t - 1] - ija[1], ija + t - 1, ijb + t - 1);
  i64 jp = 0;
  for (i64 k = ija[1]; k <= ija[t - 1] - 1; ++k) {
    // Turns a rank counted from 1 into a position in sa. It must be read before ijb[k] is replaced
    // at the end of the pass.
    const i64 m = ijb[k] + t - 1;
    sb[k] = sa[m];
    // Each row from the last one started up to ija[m] begins at k, so empty rows in between get
    // the same start as the row that follows them.
    for (i64 j = jp + 1; j <= ija[m]; ++j) ijb[j] = k;
    jp = ija[m];
    i64 jl = 1, ju = t - 1;
    // Bisection for the source row of entry m, keeping ija[jl] <= m < ija[ju]. Where empty rows
    // share a start it settles on the last of them, the one that really holds m.
    while (ju - jl > 1) {
      const i64 jm = (ju + jl) / 2;
      if (ija[jm] > m)
        ju = jm;
      else
        jl = jm;
    }
    ijb[k] = jl;
  }
  // Rows after the last occupied one are empty, and ijb[t-1] becomes the end marker of the last
  // row.
  for (i64 j = jp + 1; j < t; ++j) ijb[j] = ija[t - 1];
  // Each row of the transpose sorted by column index (Shell's method).
  for (i64 j = 1; j <= t - 2; ++j) {
    // The index sort leaves the entries within a row in arbitrary order, whereas the merge in
    // sprstm relies on ascending columns.
    const i64 jl = ijb[j + 1] - ijb[j];
    const i64 noff = ijb[j] - 1;
    i64 inc = 1;
    // Increments run 1, 4, 13, ...; a row of 5 entries stops at 13 and is then sorted with 4 and
    // 1.
    do {
      inc = 3 * inc + 1;
    } while (inc <= jl);
    do {
      inc /= 3;
      for (i64 k = noff + inc + 1; k <= noff + jl; ++k) {
        const i64 iv = ijb[k];
        const T v = sb[k];
        i64 m = k;
        while (ijb[m - inc] > iv) {
          ijb[m] = ijb[m - inc];
          sb[m] = sb[m - inc];
          m -= inc;
          // Stops before m - inc would reach into the preceding row.
          if (m - noff <= inc) break;
        }
        ijb[m] = iv;
        sb[m] = v;
      }
    } while (inc > 1);
  }
}

// Forms A times the transpose of B by taking the dot product of row i of A with row j of B. To get
// the plain product A B, pass the output of sprstp as the second matrix. Both need ascending
// columns within rows.
template <class T>
void sprstm(const T *sa, const i64 *ija, const T *sb, const i64 *ijb, T thresh, i64 nmax, T *sc, i64 *ijc) {
  if (ija[1] != ijb[1]) JIX_nr_error("sprstm: sizes do not match");
  i64 k = ija[1];
  ijc[1] = k;
  for (i64 i = 1; i <= ija[1] - 2; ++i) {
    for (i64 j = 1; j <= ijb[1] - 2; ++j) {
      // Diagonals are stored apart from the rows, so their products are added separately: both
      // diagonals meet here, and each one meets an off-diagonal entry in the branches below.
      T sum = i == j ? sa[i] * sb[j] : 0;
      i64 mb = ijb[j];
      for (i64 ma = ija[i]; ma <= ija[i + 1] - 1; ++ma) {
        const i64 ijma = ija[ma];
        if (ijma == j) {
          sum += sa[ma] * sb[j];
        } else {
          while (mb < ijb[j + 1]) {
            const i64 ijmb = ijb[mb];
            if (ijmb == i) {
              sum += sa[i] * sb[mb++];
              continue;
            } else if (ijmb < ijma) {
              ++mb;
              continue;
            } else if (ijmb == ijma) {
              sum += sa[ma] * sb[mb++];
              continue;
            }
            break;
          }
        }
      }
      // Entries of row j beyond the last column of row i can still match the diagonal of row i.
      for (; mb <= ijb[j + 1] - 1; ++mb)
        if (ijb[mb] == i) sum += sa[i] * sb[mb];
      if (i == j) {
        sc[i] = sum;
      } else if (std::fabs(sum) > thresh) {
        // Here k is the next free position, so the test precedes the write.
        if (k > nmax) JIX_nr_error("sprstm: nmax too small");
        sc[k] = sum;
        ijc[k++] = j;
      }
    }
    ijc[i + 1] = k;
  }
}

namespace {

// Solves with the diagonal of the matrix as preconditioner; a zero pivot counts as 1. Being its
// own transpose, it serves both residuals.
template <class T> void diagsolve(const T *sa, i64 n, const T *b, T *x) {
  for (i64 i = 1; i <= n; ++i) x[i] = sa[i] != 0 ? b[i] / sa[i] : b[i];
}

// Euclidean norm for itol up to 3, largest magnitude for 4.
template <class T> T vecnorm(i64 n, const T *v, int itol) {
  if (itol <= 3) {
    T ans = 0;
    for (i64 i = 1; i <= n; ++i) ans += v[i] * v[i];
    return static_cast<T>(std::sqrt(ans));
  }
  i64 isamax = 1;
  for (i64 i = 1; i <= n; ++i)
    if (std::fabs(v[i]) > std::fabs(v[isamax])) isamax = i;
  return std::fabs(v[isamax]);
}

template <class T> void sparsetimes(const T *sa, const i64 *ija, i64 n, const T *x, T *r, int transpose) {
  if (transpose)
    sprstx(sa, ija, x, r, n);
  else
    sprsax(sa, ija, x, r, n);
}

template <class T> constexpr double bcg_eps() { return sizeof(T) == 4 ? 1e-7 : 1e-14; }

}  // namespace

// x holds the starting guess on entry and the solution on return. The stopping measure is the
// residual (itol 1), the preconditioned residual (2), each relative to the right-hand side, or an
// estimated relative error of x (3 and 4, differing in the norm).
template <class T>
void linbcg(const T *sa, const i64 *ija, i64 n, const T *b, T *x, int itol, T tol, int itmax, int *iter, T *err) {
  T *p = vec<T>(1, n), *pp = vec<T>(1, n), *r = vec<T>(1, n), *rr = vec<T>(1, n), *z = vec<T>(1, n),
    *zz = vec<T>(1, n);
  T bkden = 1, bnrm = 0, znrm = 0;
  // Counted in 64 bits so that an iteration limit of the largest 32-bit
  // integer still ends.
  long long it = 0;
  *iter = 0;
  sparsetimes(sa, ija, n, x, r, 0);
  for (i64 j = 1; j <= n; ++j) {
    r[j] = b[j] - r[j];
    rr[j] = r[j];
  }
  switch (itol) {
    case 1:
      bnrm = vecnorm(n, b, itol);
      diagsolve(sa, n, r, z);
      break;
    case 2:
      diagsolve(sa, n, b, z);
      bnrm = vecnorm(n, z, itol);
      diagsolve(sa, n, r, z);
      break;
    case 3:
    case 4:
      diagsolve(sa, n, b, z);
      bnrm = vecnorm(n, z, itol);
      diagsolve(sa, n, r, z);
      znrm = vecnorm(n, z, itol);
      break;
    default: JIX_nr_error("illegal itol in linbcg");
  }
  // The limit is tested before the count goes up, so at most itmax + 1 passes run; itmax = 0 still
  // does one.
  while (it <= itmax) {
    *iter = static_cast<int>(++it > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : it);
    diagsolve(sa, n, rr, zz);
    T bknum = 0;
    for (i64 j = 1; j <= n; ++j) bknum += z[j] * rr[j];
    if (it == 1) {
      for (i64 j = 1; j <= n; ++j) {
        p[j] = z[j];
        pp[j] = zz[j];
      }
    } else {
      const T bk = bknum / bkden;
      for (i64 j = 1; j <= n; ++j) {
        p[j] = bk * p[j] + z[j];
        pp[j] = bk * pp[j] + zz[j];
      }
    }
    bkden = bknum;
    // z now holds the matrix times p instead of the preconditioned residual, which is recomputed
    // after r is updated. zz is reused likewise.
    sparsetimes(sa, ija, n, p, z, 0);
    T akden = 0;
    for (i64 j = 1; j <= n; ++j) akden += z[j] * pp[j];
    const T ak = bknum / akden;
    sparsetimes(sa, ija, n, pp, zz, 1);
    for (i64 j = 1; j <= n; ++j) {
      x[j] += ak * p[j];
      r[j] -= ak * z[j];
      rr[j] -= ak * zz[j];
    }
    diagsolve(sa, n, r, z);
    if (itol == 1) {
      *err = vecnorm(n, r, itol) / bnrm;
    } else if (itol == 2) {
      *err = vecnorm(n, z, itol) / bnrm;
    } else {
      const T zm1nrm = znrm;
      znrm = vecnorm(n, z, itol);
      // The change in znrm is a divisor below, so the estimate is made only when it stands out
      // from rounding. Otherwise a provisional err is stored and the tolerance test is skipped.
      if (std::fabs(static_cast<double>(zm1nrm - znrm)) > bcg_eps<T>() * static_cast<double>(znrm)) {
        const T dxnrm = std::fabs(ak) * vecnorm(n, p, itol);
        *err = znrm / std::fabs(zm1nrm - znrm) * dxnrm;
      } else {
        *err = znrm / bnrm;
        continue;
      }
      const T xnrm = vecnorm(n, x, itol);
      if (*err <= static_cast<T>(0.5) * xnrm) {
        *err /= xnrm;
      } else {
        *err = znrm / bnrm;
        continue;
      }
    }
    if (*err <= tol) break;
  }
  free_vec(zz, 1);
  free_vec(z, 1);
  free_vec(rr, 1);
  free_vec(r, 1);
  free_vec(pp, 1);
  free_vec(p, 1);
}

#define JIX_NR_SPARSE(T) \
  template void sprsin<T>(T **, i64, T, i64, T *, i64 *); \
  template void fulstr<T>(const T *, const i64 *, T **); \
  template void sprsax<T>(const T *, const i64 *, const T *, T *, i64); \
  template void sprstx<T>(const T *, const i64 *, const T *, T *, i64); \
  template void sprstp<T>(const T *, const i64 *, T *, i64 *); \
  template void sprstm<T>(const T *, const i64 *, const T *, const i64 *, T, i64, T *, i64 *); \
  template void linbcg<T>(const T *, const i64 *, i64, const T *, T *, int, T, int, int *, T *);
JIX_NR_SPARSE(float)
JIX_NR_SPARSE(double)
#undef JIX_NR_SPARSE

}  // namespace jix::nr
