// Integration, polynomial and spline interpolation and the Runge-Kutta step
// of the numerical routines (integ.cpp), in float and double members on
// 1-based vectors. Failures are raised through JIX_nr_error.
#pragma once

#include "linalg/linalg.hpp"

namespace jix::nr {

// An integrand, a stage routine of the open-interval Romberg integration and
// a derivative routine derivs(x, y, dydx) on 1-based vectors.
template <class T> using Fn = T (*)(T);
template <class T> using Stage = T (*)(Fn<T>, T, T, int, T);
template <class T> using Derivs = void (*)(T, const T *, T *);

template <class T> T trapezoid_stage(Fn<T> f, T a, T b, int j, T s);
template <class T> T midpnt(Fn<T> f, T a, T b, int j, T s);
template <class T> T midexp(Fn<T> f, T a, T b, int j, T s);  // a..infinity; b unused
template <class T> T midinf(Fn<T> f, T a, T b, int j, T s);  // a * b > 0
template <class T> T midsql(Fn<T> f, T a, T b, int j, T s);  // singular at a
template <class T> T midsqu(Fn<T> f, T a, T b, int j, T s);  // singular at b
template <class T> T qsimp(Fn<T> f, T a, T b, T eps, int jmax);
template <class T> T qromb(Fn<T> f, T a, T b, T eps, int jmax, int k);
template <class T> T qromo(Fn<T> f, T a, T b, Stage<T> step, T eps, int jmax, int k);
template <class T> void polint(const T *xa, const T *ya, i64 n, T x, T *y, T *dy);
template <class T> void spline(const T *x, const T *y, i64 n, T yp1, T ypn, T *y2);
template <class T> void splint(const T *xa, const T *ya, const T *y2a, i64 n, T x, T *y);
template <class T> void rk4(const T *y, const T *dydx, i64 n, T x, T h, T *yout, Derivs<T> derivs);

}  // namespace jix::nr
