// Minimisation of a function of n variables (minim.cpp): the variable-metric
// method with the BFGS update and Powell's direction-set method with line
// minimisation by bracketing and Brent's method, in float and double members
// on 1-based vectors. Failures are raised through JIX_nr_error.
#pragma once

#include "linalg/nonlin.hpp"

namespace jix::nr {

// The objective f(x[1..n]) and its gradient g[1..n] at x; x must not change.
template <class T> using ObjectiveFn = T (*)(T *x);
template <class T> using GradientFn = void (*)(T *x, T *g);

template <class T>
void dfpmin(T *p, i64 n, T gtol, int *iter, T *fret, ObjectiveFn<T> func, GradientFn<T> dfunc, int itmax, T eps,
            T tolx, T stepmax);
// xi: the n x n directions, direction i the column xi[1..n][i].
template <class T> void powell(T *p, T **xi, i64 n, T ftol, int *iter, T *fret, ObjectiveFn<T> func, int itmax);

// Minimum along the line p + t xi: p moves there, xi becomes the
// displacement, fret the value.
template <class T> void linemin(T *p, T *xi, i64 n, T *fret, ObjectiveFn<T> func);
// A bracket a < b < c (or reversed) of a minimum of the line function, from
// the starting pair ax, bx; the function values alongside.
template <class T>
void minbracket(T *ax, T *bx, T *cx, T *fa, T *fb, T *fc, i64 n, const T *pcom, const T *xicom, ObjectiveFn<T> func);
// The minimum of the line function within the bracket, to the fractional
// precision tol; its abscissa in xmin.
template <class T>
T brent(T ax, T bx, T cx, T tol, T *xmin, i64 n, const T *pcom, const T *xicom, ObjectiveFn<T> func);
// The function at pcom + t xicom.
template <class T> T linefunc(T t, i64 n, const T *pcom, const T *xicom, ObjectiveFn<T> func);

}  // namespace jix::nr
