// Nonlinear systems of equations F(x) = 0 in n unknowns (nonlin.cpp):
// Newton's method and Broyden's method, both made globally convergent by a
// backtracking line search on f = 1/2 |F|^2, in float and double members on
// 1-based vectors. Failures are raised through JIX_nr_error.
#pragma once

#include "linalg/linalg.hpp"

namespace jix::nr {

// The system: fx[1..n] = F(x[1..n]); x must not be changed.
template <class T> using SystemFn = void (*)(i64 n, T *x, T *fx);

// A function of a 1-based vector with a context word (the merit function of
// a running solve, or a minimiser's objective).
template <class T> struct VecFn {
  T (*call)(void *ctx, T *x);
  void *ctx;
  T operator()(T *x) const { return call(ctx, x); }
};

// Scratch vectors and matrices of a routine, freed when it leaves however it
// leaves.
template <class T> class ScratchVec {
 public:
  explicit ScratchVec(i64 n) : p_(vec<T>(1, n)) {}
  ScratchVec(const ScratchVec &) = delete;
  ScratchVec &operator=(const ScratchVec &) = delete;
  ~ScratchVec() { free_vec(p_, 1); }
  operator T *() const { return p_; }

 private:
  T *p_;
};
template <class T> class ScratchMat {
 public:
  explicit ScratchMat(i64 n) : m_(mat<T>(1, n, 1, n)) {}
  ScratchMat(const ScratchMat &) = delete;
  ScratchMat &operator=(const ScratchMat &) = delete;
  ~ScratchMat() { free_mat(m_, 1); }
  operator T **() const { return m_; }

 private:
  T **m_;
};

// Backtracking line search from xold along p (shortened to stpmax first):
// x = xold + lambda p with sufficient decrease of func; check = 1 when the
// step became too small (x is then xold again).
template <class T> void lnsrch(i64 n, T *xold, T fold, T *g, T *p, T *x, T *f, T stpmax, int *check, VecFn<T> func);
// Forward-difference Jacobian df[i][j] = dF_i/dx_j at x, where fvec = F(x).
template <class T> void jacobian_fd(i64 n, T *x, T *fvec, T **df, SystemFn<T> vecfunc);
// Householder QR of a: c, d the diagonal data; sing = 1 on a zero column.
template <class T> void qrdecomp(T **a, i64 n, T *c, T *d, int *sing);
// The factorisation of Q R + (Q u) v^T in place of r and qt; u is destroyed.
template <class T> void qrupdate(T **r, T **qt, i64 n, T *u, T *v);
// Rotation of rows i and i+1 of r and qt taking (a, b) onto its first axis.
template <class T> void qrrotate(T **r, T **qt, i64 n, i64 i, T a, T b);
// Solves R x = b, R's diagonal in d and its strict upper triangle in a.
template <class T> void rsolve(T **a, i64 n, T *d, T *b);

template <class T>
void newt(T *x, i64 n, int *check, SystemFn<T> vecfunc, int itmax, T tolf, T tolmin, T tolx, T stepmax);
template <class T>
void broydn(T *x, i64 n, int *check, SystemFn<T> vecfunc, T eps, int itmax, T tolf, T tolmin, T tolx, T stepmax);

}  // namespace jix::nr
