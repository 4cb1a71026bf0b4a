// Definite integrals by Simpson's rule and by Romberg extrapolation over
// trapezoidal and midpoint stages, Neville polynomial interpolation, cubic
// splines and the fourth-order Runge-Kutta step.
//
// The stage routines keep no state: the caller hands in the previous stage's
// estimate and receives the refined one, so integrations may nest.
#include <cmath>

#include "linalg/integ.hpp"

namespace jix::nr {

// Stage 1 uses the two end points; each later stage adds the midpoints of the existing intervals,
// 2^(j-2) of them. Stages must be called in order, with s the result of stage j - 1.
template <class T> T trapezoid_stage(Fn<T> f, T a, T b, int j, T s) {
  if (j == 1) return static_cast<T>(0.5) * (b - a) * (f(a) + f(b));
  i64 it = 1;
  for (int k = 1; k < j - 1; ++k) it <<= 1;
  const T tnm = static_cast<T>(it);
  const T del = (b - a) / tnm;
  T x = a + static_cast<T>(0.5) * del, sum = 0;
  for (i64 k = 1; k <= it; ++k, x += del) sum += f(x);
  // Averages the old estimate with the sum over the new points. For x * x on [0, 1], stage 1 gives
  // 0.5 and stage 2 gives 0.5 * (0.5 + 0.25) = 0.375.
  return static_cast<T>(0.5) * (s + (b - a) * sum / tnm);
}

namespace {

// The midpoint stage of an integrand g over [lo, hi], g a substitution of f.
template <class T, class G> T mid_stage(G g, T lo, T hi, int j, T s) {
  if (j == 1) return (hi - lo) * g(static_cast<T>(0.5) * (lo + hi));
  // Each stage cuts every interval in three and evaluates only the two new centres, so earlier
  // points are reused through s. On [0, 1] stage 2 adds 1/6 and 5/6 around the old 1/2. The end
  // points are never evaluated, which permits singular integrands there.
  i64 it = 1;
  for (int k = 1; k < j - 1; ++k) it *= 3;
  const T tnm = static_cast<T>(it);
  const T del = (hi - lo) / (3 * tnm), ddel = del + del;
  T x = lo + static_cast<T>(0.5) * del, sum = 0;
  for (i64 k = 1; k <= it; ++k) {
    sum += g(x);
    x += ddel;
    sum += g(x);
    x += del;
  }
  return (s + (hi - lo) * sum / tnm) / 3;
}

}  // namespace

template <class T> T midpnt(Fn<T> f, T a, T b, int j, T s) {
  return mid_stage<T>([f](T x) { return f(x); }, a, b, j, s);
}
// Substitutes t = exp(-x), which maps the range from a to infinity onto 0 to exp(-a). The upper
// limit is therefore ignored.
template <class T> T midexp(Fn<T> f, T a, T /*b*/, int j, T s) {
  return mid_stage<T>([f](T t) { return f(-std::log(t)) / t; }, T(0), std::exp(-a), j, s);
}
// Substitutes t = 1/x, so a and b must be nonzero and have the same sign. The limits swap places,
// and a very large b becomes a t close to 0.
template <class T> T midinf(Fn<T> f, T a, T b, int j, T s) {
  return mid_stage<T>([f](T t) { return f(1 / t) / (t * t); }, 1 / b, 1 / a, j, s);
}
// Substitutes x = a + t * t; the factor 2t cancels an inverse square-root singularity at the lower
// limit. Needs b >= a.
template <class T> T midsql(Fn<T> f, T a, T b, int j, T s) {
  return mid_stage<T>([f, a](T t) { return 2 * t * f(a + t * t); }, T(0), std::sqrt(b - a), j, s);
}
// The same substitution mirrored, for a singularity at the upper limit.
template <class T> T midsqu(Fn<T> f, T a, T b, int j, T s) {
  return mid_stage<T>([f, b](T t) { return 2 * t * f(b - t * t); }, T(0), std::sqrt(b - a), j, s);
}

template <class T> T qsimp(Fn<T> f, T a, T b, T eps, int jmax) {
  T ost = static_cast<T>(-1.0e30), os = ost, st = 0;
  for (int j = 1; j <= jmax; ++j) {
    st = trapezoid_stage(f, a, b, j, st);
    // Combines two trapezoid stages into Simpson's rule: 0.375 and 0.5 from the example above give
    // (1.5 - 0.5) / 3 = 1/3, exact for x * x.
    const T s = (4 * st - ost) / 3;
    // The first five stages are never accepted, which guards against chance agreement and keeps
    // the starting value -1.0e30 out of the test. Two zero results need their own case, as the
    // strict comparison fails for os = 0.
    if (j > 5 && (std::fabs(s - os) < eps * std::fabs(os) || (s == 0 && os == 0))) return s;
    os = s;
    ost = st;
  }
  JIX_nr_error("Too many steps in routine qsimp");
}

namespace {

// Romberg extrapolation over the stages of step; h shrinks by shrink.
template <class T> T romberg(Fn<T> f, T a, T b, Stage<T> step, T eps, int jmax, int k, T shrink, const char *fail) {
  if (jmax < 0) jmax = 0;
  // The pointers are moved back by one for 1-based use, and the extra room is needed because stage
  // jmax still writes h[jmax + 1]. The same shift must be undone when freeing.
  const JIX_MEMINT bytes = static_cast<JIX_MEMINT>(sizeof(T)) * (jmax + 2);
  T *s = static_cast<T *>(JIX_nr_alloc(bytes)) - 1;
  T *h = static_cast<T *>(JIX_nr_alloc(bytes)) - 1;
  h[1] = 1;
  T prev = 0;
  for (int j = 1; j <= jmax; ++j) {
    s[j] = prev = step(f, a, b, j, prev);
    if (j >= k && k >= 1) {
      T ss, dss;
      // Passes the last k stages, as polint counts from 1: for j = 6 and k = 5 it sees elements 2
      // to 6. Extrapolating to h = 0 estimates the integral at zero step width.
      polint(&h[j - k], &s[j - k], static_cast<i64>(k), T(0), &ss, &dss);
      if (std::fabs(dss) <= eps * std::fabs(ss)) {
        JIX_nr_free(h + 1);
        JIX_nr_free(s + 1);
        return ss;
      }
    }
    // h stands for the squared step relative to the first stage, since the error series has even
    // powers only. Halving the step divides it by 4, cutting it in three by 9.
    h[j + 1] = h[j] / shrink;
  }
  JIX_nr_free(h + 1);
  JIX_nr_free(s + 1);
  JIX_nr_error(fail);
}

}  // namespace

template <class T> T qromb(Fn<T> f, T a, T b, T eps, int jmax, int k) {
  return romberg<T>(f, a, b, trapezoid_stage<T>, eps, jmax, k, 4, "Too many steps in routine qromb");
}
template <class T> T qromo(Fn<T> f, T a, T b, Stage<T> step, T eps, int jmax, int k) {
  return romberg<T>(f, a, b, step, eps, jmax, k, 9,
                    sizeof(T) == 4 ? "Too many steps in routine qromo_f" : "Too many steps in routine qromo_d");
}

// Neville interpolation through n points, 1-based. It starts from the ordinate nearest to x and
// adds one correction per level; the last correction is returned in dy as the error estimate.
template <class T> void polint(const T *xa, const T *ya, i64 n, T x, T *y, T *dy) {
  T *c = vec<T>(1, n), *d = vec<T>(1, n);
  i64 ns = 1;
  T dif = std::fabs(x - xa[1]);
  for (i64 i = 1; i <= n; ++i) {
    const T dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = d[i] = ya[i];
  }
  *y = ya[ns--];
  *dy = 0;
  for (i64 m = 1; m < n; ++m) {
    // For points (1, 10) and (2, 20) at x = 1.2, the start is 10 and the single correction c[1] is
    // 2, giving 12.
    for (i64 i = 1; i <= n - m; ++i) {
      const T ho = xa[i] - x, hp = xa[i + m] - x, w = c[i + 1] - d[i];
      T den = ho - hp;
      // den is the difference of two abscissas, so equal ones end in the error.
      if (den == 0) JIX_nr_error("Error in routine polint");
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    *dy = 2 * ns < n - m ? c[ns + 1] : d[ns--];
    *y += *dy;
  }
  free_vec(d, 1);
  free_vec(c, 1);
}

// Computes the second derivatives y2 that splint needs, by solving a tridiagonal system. Abscissas
// must increase strictly. During the forward sweep y2 holds the elimination factors and u the
// right-hand side.
template <class T> void spline(const T *x, const T *y, i64 n, T yp1, T ypn, T *y2) {
  // An end derivative above this asks for a natural end; the single-precision
  // member compares its values widened to double.
  constexpr double kNatural = 0.99e30;
  T *u = vec<T>(1, n > 1 ? n - 1 : 1);
  if (static_cast<double>(yp1) > kNatural) {
    y2[1] = u[1] = 0;
  } else {
    y2[1] = static_cast<T>(-0.5);
    u[1] = (3 / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - yp1);
  }
  for (i64 i = 2; i <= n - 1; ++i) {
    const T sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const T p = sig * y2[i - 1] + 2;
    y2[i] = (sig - 1) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  T qn, un;
  if (static_cast<double>(ypn) > kNatural) {
    qn = un = 0;
  } else {
    qn = static_cast<T>(0.5);
    un = (3 / (x[n] - x[n - 1])) * (ypn - (y[n] - y[n - 1]) / (x[n] - x[n - 1]));
  }
  y2[n] = (un - qn * u[n - 1]) / (qn * y2[n - 1] + 1);
  // Back substitution turns the factors into second derivatives, from the last point down.
  for (i64 k = n - 1; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
  free_vec(u, 1);
}

template <class T> void splint(const T *xa, const T *ya, const T *y2a, i64 n, T x, T *y) {
  i64 klo = 1, khi = n;
  // Bisection narrows to one interval: for xa = 1, 2, 4, 8 and x = 5 it ends with 4 and 8, so a =
  // 0.75 and b = 0.25. An x outside the table uses the nearest end interval and is extrapolated.
  while (khi - klo > 1) {
    const i64 k = (khi + klo) >> 1;
    if (xa[k] > x)
      khi = k;
    else
      klo = k;
  }
  const T h = xa[khi] - xa[klo];
  if (h == 0) JIX_nr_error("Bad xa input to routine splint");
  const T a = (xa[khi] - x) / h, b = (x - xa[klo]) / h;
  *y = a * ya[klo] + b * ya[khi] + ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6;
}

// Advances y by one step h. The caller supplies the slope at x in dydx, so derivs is called only
// three times.
template <class T> void rk4(const T *y, const T *dydx, i64 n, T x, T h, T *yout, Derivs<T> derivs) {
  T *dym = vec<T>(1, n), *dyt = vec<T>(1, n), *yt = vec<T>(1, n);
  const T hh = h * static_cast<T>(0.5), h6 = h / 6, xh = x + hh;
  for (i64 i = 1; i <= n; ++i) yt[i] = y[i] + hh * dydx[i];
  derivs(xh, yt, dyt);
  for (i64 i = 1; i <= n; ++i) yt[i] = y[i] + hh * dyt[i];
  derivs(xh, yt, dym);
  for (i64 i = 1; i <= n; ++i) {
    yt[i] = y[i] + h * dym[i];
    // The two midpoint slopes are merged here, which frees dyt for the last one. yt must take dym
    // before the sum, and the final formula then weights the slopes 1, 2, 2, 1.
    dym[i] += dyt[i];
  }
  derivs(x + h, yt, dyt);
  for (i64 i = 1; i <= n; ++i) yout[i] = y[i] + h6 * (dydx[i] + dyt[i] + 2 * dym[i]);
  free_vec(yt, 1);
  free_vec(dyt, 1);
  free_vec(dym, 1);
}

// The template bodies are visible only in this source, so every routine used elsewhere has to be
// instantiated here for both precisions.
#define JIX_NR_INTEG(T) \
  template T trapezoid_stage<T>(Fn<T>, T, T, int, T); \
  template T midpnt<T>(Fn<T>, T, T, int, T); \
  template T midexp<T>(Fn<T>, T, T, int, T); \
  template T midinf<T>(Fn<T>, T, T, int, T); \
  template T midsql<T>(Fn<T>, T, T, int, T); \
  template T midsqu<T>(Fn<T>, T, T, int, T); \
  template T qsimp<T>(Fn<T>, T, T, T, int); \
  template T qromb<T>(Fn<T>, T, T, T, int, int); \
  template T qromo<T>(Fn<T>, T, T, Stage<T>, T, int, int); \
  template void polint<T>(const T *, const T *, i64, T, T *, T *); \
  template void spline<T>(const T *, const T *, i64, T, T, T *); \
  template void splint<T>(const T *, const T *, const T *, i64, T, T *); \
  template void rk4<T>(const T *, const T *, i64, T, T, T *, Derivs<T>);
JIX_NR_INTEG(float)
JIX_NR_INTEG(double)
#undef JIX_NR_INTEG

}  // namespace jix::nr
