// Two-phase simplex method of linear programming on a caller-built tableau:
// maximise a linear objective of nonnegative variables under <=, >= and =
// constraints.
#include <cmath>
#include <utility>

#include "linalg/simplex.hpp"

namespace jix::nr {

// Solves a linear programme by pivoting a 1-based tableau in place. Row 1 holds the objective,
// rows 2 to m + 1 the constraints and row m + 2 the auxiliary objective of phase one; column 1
// holds the constants. simplex picks an entering column with simplex_maxcol and a leaving row with
// simplex_pivotrow, then swaps them with simplex_exchange and records the swap in izrov and iposv.
// It reports 0 for an optimum, 1 for an unbounded objective, 2 for no feasible point and 3 when
// the iterations run out.
template <class T> void simplex_maxcol(T **a, i64 mm, const i64 *ll, i64 nll, int iabf, i64 *kp, T *bmax) {
  // With no candidate columns *kp is left unset, so callers must look at *bmax before using it.
  if (nll <= 0) {
    *bmax = 0;
    return;
  }
  *kp = ll[1];
  *bmax = a[mm + 1][*kp + 1];
  for (i64 k = 2; k <= nll; ++k) {
    const T v = a[mm + 1][ll[k] + 1];
    if (iabf == 0 ? v > *bmax : std::fabs(v) > std::fabs(*bmax)) {
      *bmax = v;
      *kp = ll[k];
    }
  }
}

template <class T> void simplex_pivotrow(T **a, i64 m, i64 n, i64 *ip, i64 kp, T eps) {
  *ip = 0;
  // Only entries below -eps limit the entering variable, since those basic variables shrink as it
  // grows. A constant of 6 with an entry of -2 allows growth up to 3; the smallest such ratio
  // keeps the constants nonnegative. If no row limits it, *ip stays 0.
  i64 i = 1;
  while (i <= m && !(a[i + 1][kp + 1] < -eps)) ++i;
  if (i > m) return;
  T q1 = -a[i + 1][1] / a[i + 1][kp + 1];
  *ip = i;
  for (i = i + 1; i <= m; ++i) {
    if (!(a[i + 1][kp + 1] < -eps)) continue;
    const T q = -a[i + 1][1] / a[i + 1][kp + 1];
    if (q < q1) {
      *ip = i;
      q1 = q;
    } else if (q == q1) {
      // Degenerate tie: the row whose later ratios are smaller wins.
      for (i64 k = 1; k <= n; ++k) {
        const T qp = -a[*ip + 1][k + 1] / a[*ip + 1][kp + 1];
        const T q0 = -a[i + 1][k + 1] / a[i + 1][kp + 1];
        if (q0 != qp) {
          if (q0 < qp) *ip = i;
          break;
        }
      }
    }
  }
}

template <class T> void simplex_exchange(T **a, i64 i1, i64 k1, i64 ip, i64 kp) {
  const T piv = 1 / a[ip + 1][kp + 1];
  // The pivot row must keep its old values until the other rows are updated, so it is scaled last.
  // Take a pivot row of 6 and -2 and another row of 1 and 3: piv is -0.5, the 3 becomes -1.5 and
  // the 1 becomes 1 - 6 * -1.5 = 10. The pivot row then becomes 3 and -0.5.
  for (i64 ii = 1; ii <= i1 + 1; ++ii) {
    if (ii == ip + 1) continue;
    a[ii][kp + 1] *= piv;
    for (i64 kk = 1; kk <= k1 + 1; ++kk)
      if (kk != kp + 1) a[ii][kk] -= a[ip + 1][kk] * a[ii][kp + 1];
  }
  for (i64 kk = 1; kk <= k1 + 1; ++kk)
    if (kk != kp + 1) a[ip + 1][kk] *= -piv;
  a[ip + 1][kp + 1] = piv;
}

template <class T>
void simplex(T **a, i64 m, i64 n, i64 m1, i64 m2, i64 m3, int *icase, int itmax, i64 *izrov, i64 *iposv, T eps) {
  if (m != m1 + m2 + m3) JIX_nr_error("Number of Constraint equations does not agree with M1+M2+M3");
  for (i64 i = 1; i <= m; ++i)
    if (a[i + 1][1] < 0) JIX_nr_error("Constraint values (first column) must be nonnegative");
  JIX_MEMINT *l1 = mivector(1, n + 1);
  JIX_MEMINT *l3 = mivector(1, m > 0 ? m : 1);
  auto done = [&](int code) {
    *icase = code;
    free_mivector(l3, 1, m > 0 ? m : 1);
    free_mivector(l1, 1, n + 1);
  };
  i64 nl1 = n;
  // l1 lists the columns that may still enter the basis. Variables 1 to n start nonbasic, and row
  // i starts with basic variable n + i.
  for (i64 k = 1; k <= n; ++k) l1[k] = izrov[k] = k;
  for (i64 i = 1; i <= m; ++i) iposv[i] = n + i;
  i64 kp = 0, ip = 0;
  T bmax = 0;
  // With only <= constraints the origin is already feasible and phase one is skipped.
  if (m2 + m3 > 0) {
    for (i64 i = 1; i <= m2; ++i) l3[i] = 1;
    for (i64 k = 1; k <= n + 1; ++k) {
      T q1 = 0;
      // The auxiliary objective is minus the sum of the >= and = rows, so it reaches zero only
      // when their artificial variables have all vanished.
      for (i64 i = m1 + 1; i <= m; ++i) q1 += a[i + 1][k];
      a[m + 2][k] = -q1;
    }
    bool phase2 = false;
    for (int it = 0; it < itmax && !phase2; ++it) {
      simplex_maxcol<T>(a, m + 1, l1, nl1, 0, &kp, &bmax);
      if (bmax <= eps && a[m + 2][1] < -eps) return done(2);
      if (bmax <= eps && a[m + 2][1] <= eps) {
        // Drive the remaining artificial variables out of the basis.
        bool pivoted = false;
        for (ip = m1 + m2 + 1; ip <= m; ++ip) {
          if (iposv[ip] == ip + n) {
            simplex_maxcol<T>(a, ip, l1, nl1, 1, &kp, &bmax);
            if (bmax > eps) {
              pivoted = true;
              break;
            }
          }
        }
        if (!pivoted) {
          // A row whose l3 flag is still 1 never lost its artificial variable; negating it makes
          // the row stand for the surplus variable that shares its index.
          for (i64 i = m1 + 1; i <= m1 + m2; ++i)
            if (l3[i - m1] == 1)
              for (i64 k = 1; k <= n + 1; ++k) a[i + 1][k] = -a[i + 1][k];
          phase2 = true;
          break;
        }
      } else {
        simplex_pivotrow<T>(a, m, n, &ip, kp, eps);
        if (ip == 0) return done(2);
      }
      simplex_exchange<T>(a, m + 1, n, ip, kp);
      // The artificial variable of an equality must not come back, so its column is removed from
      // l1 and the later entries move down.
      if (iposv[ip] >= n + m1 + m2 + 1) {
        i64 k = 1;
        while (k <= nl1 && l1[k] != kp) ++k;
        --nl1;
        for (i64 is = k; is <= nl1; ++is) l1[is] = l1[is + 1];
      } else {
        // kh is the number of the >= constraint whose variable leaves; below 1 it is an original
        // variable or a <= slack. With n = 2 and m1 = 1, variable 4 gives kh = 1.
        const i64 kh = iposv[ip] - m1 - n;
        if (kh >= 1 && l3[kh]) {
          // On the first departure the column changes from artificial to surplus variable, which
          // takes the correction in the auxiliary row and a change of sign. Clearing the flag
          // keeps this from happening twice.
          l3[kh] = 0;
          ++a[m + 2][kp + 1];
          for (i64 i = 1; i <= m + 2; ++i) a[i][kp + 1] = -a[i][kp + 1];
        }
      }
      // The swap comes last because the tests above read the leaving variable from iposv[ip].
      std::swap(izrov[kp], iposv[ip]);
    }
    if (!phase2) return done(3);
  }
  // Phase two has its own itmax count. The optimum is noticed at the start of a pass, so a problem
  // needing two pivots here needs itmax of at least 3.
  for (int it = 0; it < itmax; ++it) {
    simplex_maxcol<T>(a, 0, l1, nl1, 0, &kp, &bmax);
    if (bmax <= eps) return done(0);
    simplex_pivotrow<T>(a, m, n, &ip, kp, eps);
    if (ip == 0) return done(1);
    // Passing m instead of m + 1 leaves the auxiliary row out, as phase two no longer reads it.
    simplex_exchange<T>(a, m, n, ip, kp);
    std::swap(izrov[kp], iposv[ip]);
  }
  done(3);
}

#define JIX_NR_SIMPLEX(T) \
  template void simplex_maxcol<T>(T **, i64, const i64 *, i64, int, i64 *, T *); \
  template void simplex_pivotrow<T>(T **, i64, i64, i64 *, i64, T); \
  template void simplex_exchange<T>(T **, i64, i64, i64, i64); \
  template void simplex<T>(T **, i64, i64, i64, i64, i64, int *, int, i64 *, i64 *, T);
JIX_NR_SIMPLEX(float)
JIX_NR_SIMPLEX(double)
#undef JIX_NR_SIMPLEX

}  // namespace jix::nr
