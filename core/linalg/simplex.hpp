// Two-phase simplex linear programming of the numerical routines
// (simplex.cpp). The tableau a has rows 1..m+2 and columns 1..n+1: row 1 the
// objective, rows 2..m+1 the constraints (m1 <=, then m2 >=, then m3 =),
// each as its nonnegative right-hand side followed by the negated
// coefficients; row m+2 is work space. icase: 0 optimum, 1 unbounded,
// 2 infeasible, 3 itmax pivots used in a phase.
#pragma once

#include "linalg/linalg.hpp"

namespace jix::nr {

template <class T> void simplex_maxcol(T **a, i64 mm, const i64 *ll, i64 nll, int iabf, i64 *kp, T *bmax);
template <class T> void simplex_pivotrow(T **a, i64 m, i64 n, i64 *ip, i64 kp, T eps);
template <class T> void simplex_exchange(T **a, i64 i1, i64 k1, i64 ip, i64 kp);
template <class T>
void simplex(T **a, i64 m, i64 n, i64 m1, i64 m2, i64 m3, int *icase, int itmax, i64 *izrov, i64 *iposv, T eps);

}  // namespace jix::nr
