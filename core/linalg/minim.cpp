// Variable-metric and direction-set minimisation. The line of a line
// minimisation travels as arguments from linemin through the bracketing and
// Brent's method to the line function, so a minimisation started from
// inside the objective leaves the outer one undisturbed.
#include "linalg/minim.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace jix::nr {

namespace {

// A zero b, negative zero included, gives the positive result, so brent still gets a full tol1
// step when xm equals x.
template <class T> T sign_of(T a, T b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// Fits a plain objective to the context-taking VecFn of lnsrch. The VecFn holds only its address,
// so the object must outlive the search.
template <class T> struct Objective {
  ObjectiveFn<T> func;
  static T call(void *ctx, T *x) { return static_cast<Objective *>(ctx)->func(x); }
};

}  // namespace

// Keeps hessin as a running estimate of the inverse Hessian: a pass searches along xi with lnsrch,
// corrects hessin from the step taken and the change in gradient, and forms the next xi as -hessin
// * g. p is overwritten with the latest point.
template <class T>
void dfpmin(T *p, i64 n, T gtol, int *iter, T *fret, ObjectiveFn<T> func, GradientFn<T> dfunc, int itmax, T eps,
            T tolx, T stepmax) {
  ScratchVec<T> dg(n), g(n), hdg(n), pnew(n), xi(n);
  ScratchMat<T> hessin(n);
  Objective<T> objective{func};
  const VecFn<T> line_fn{Objective<T>::call, &objective};
  T fp = func(p);
  dfunc(p, g);
  T sum = 0;
  for (i64 i = 1; i <= n; ++i) {
    for (i64 j = 1; j <= n; ++j) hessin[i][j] = i == j ? T(1) : T(0);
    xi[i] = -g[i];
    sum += p[i] * p[i];
  }
  // The step limit grows with the starting point: n = 2 and p = (3, 4) give stepmax * max(5, 2) =
  // 5 * stepmax.
  const T stpmax = stepmax * std::max(std::sqrt(sum), static_cast<T>(n));
  for (int its = 1; its <= itmax; ++its) {
    *iter = its;
    int check = 0;
    // check is not read: when lnsrch gives up, pnew equals p, xi becomes zero below, and any
    // positive tolx then ends the minimisation.
    lnsrch<T>(n, p, fp, g, xi, pnew, fret, stpmax, &check, line_fn);
    fp = *fret;
    T test = 0;
    for (i64 i = 1; i <= n; ++i) {
      xi[i] = pnew[i] - p[i];
      p[i] = pnew[i];
      test = std::max(test, std::fabs(xi[i]) / std::max(std::fabs(p[i]), T(1)));
    }
    if (test < tolx) return;
    for (i64 i = 1; i <= n; ++i) dg[i] = g[i];
    dfunc(p, g);
    const T den = std::max(*fret, T(1));
    test = 0;
    for (i64 i = 1; i <= n; ++i) test = std::max(test, std::fabs(g[i]) * std::max(std::fabs(p[i]), T(1)) / den);
    if (test < gtol) return;
    for (i64 i = 1; i <= n; ++i) dg[i] = g[i] - dg[i];
    for (i64 i = 1; i <= n; ++i) {
      T s = 0;
      for (i64 j = 1; j <= n; ++j) s += hessin[i][j] * dg[j];
      hdg[i] = s;
    }
    T fac = 0, fae = 0, sumdg = 0, sumxi = 0;
    for (i64 i = 1; i <= n; ++i) {
      fac += dg[i] * xi[i];
      fae += dg[i] * hdg[i];
      sumdg += dg[i] * dg[i];
      sumxi += xi[i] * xi[i];
    }
    // The update is skipped when the curvature along the step is not
    // sufficiently positive.
    if (fac > std::sqrt(eps * sumdg * sumxi)) {
      fac = 1 / fac;
      // fae is not inverted in place like fac, because the last term below multiplies by it. In
      // one dimension with hessin 1, step 0.5 and gradient change 2, fac is 1, fad 0.25, dg
      // becomes 0, and the new entry is 1 + 0.25 - 1 = 0.25, the step over the gradient change.
      const T fad = 1 / fae;
      for (i64 i = 1; i <= n; ++i) dg[i] = fac * xi[i] - fad * hdg[i];
      for (i64 i = 1; i <= n; ++i)
        for (i64 j = i; j <= n; ++j) {
          hessin[i][j] += fac * xi[i] * xi[j] - fad * hdg[i] * hdg[j] + fae * dg[i] * dg[j];
          hessin[j][i] = hessin[i][j];
        }
    }
    for (i64 i = 1; i <= n; ++i) {
      T s = 0;
      for (i64 j = 1; j <= n; ++j) s -= hessin[i][j] * g[j];
      xi[i] = s;
    }
  }
  JIX_nr_error("too many iterations in dfpmin");
}

template <class T> void powell(T *p, T **xi, i64 n, T ftol, int *iter, T *fret, ObjectiveFn<T> func, int itmax) {
  constexpr T kTiny = static_cast<T>(1.0e-25);
  ScratchVec<T> pt(n), ptt(n), xit(n);
  *fret = func(p);
  for (i64 j = 1; j <= n; ++j) pt[j] = p[j];
  for (*iter = 1;; ++(*iter)) {
    const T fp = *fret;
    i64 ibig = 0;
    T del = 0;
    for (i64 i = 1; i <= n; ++i) {
      // linemin scales its direction to the displacement made, so it gets a copy and the stored
      // column keeps its length.
      for (i64 j = 1; j <= n; ++j) xit[j] = xi[j][i];
      const T fptt = *fret;
      linemin<T>(p, xit, n, fret, func);
      if (fptt - *fret > del) {
        del = fptt - *fret;
        ibig = i;
      }
    }
    // Tested before the iteration limit, so a pass that converges on the last allowed iteration
    // still returns. kTiny lets the test pass when both values are zero.
    if (2 * (fp - *fret) <= ftol * (std::fabs(fp) + std::fabs(*fret)) + kTiny) return;
    if (*iter >= itmax)
      JIX_nr_error(sizeof(T) == 4 ? "powell_f exceeding maximum iterations"
                                  : "powell_d exceeding maximum iterations");
    for (i64 j = 1; j <= n; ++j) {
      // The point as far again beyond p as this pass moved: pt = 1 and p = 3 give 5.
      ptt[j] = 2 * p[j] - pt[j];
      xit[j] = p[j] - pt[j];
      pt[j] = p[j];
    }
    const T fptt = func(ptt);
    if (fptt < fp) {
      const T a = fp - *fret - del, b = fp - fptt;
      // A negative t favours adopting the pass's net displacement as a direction. With fp = 10,
      // *fret = 6, fptt = 4 and del = 3, a = 1, b = 6 and t = 4 - 108 = -104, so it is adopted.
      const T t = 2 * (fp - 2 * *fret + fptt) * a * a - del * b * b;
      // ibig is 0 only when no direction decreased the function (a value
      // that is not a number); there is then no direction to replace.
      if (t < 0 && ibig > 0) {
        linemin<T>(p, xit, n, fret, func);
        for (i64 j = 1; j <= n; ++j) {
          // xit now holds the displacement linemin made. Column n fills the slot of the direction
          // with the largest decrease, and the new direction goes last.
          xi[j][ibig] = xi[j][n];
          xi[j][n] = xit[j];
        }
      }
    }
  }
}

template <class T> T linefunc(T t, i64 n, const T *pcom, const T *xicom, ObjectiveFn<T> func) {
  ScratchVec<T> xt(n);
  for (i64 j = 1; j <= n; ++j) xt[j] = pcom[j] + t * xicom[j];
  return func(xt);
}

template <class T>
void minbracket(T *ax, T *bx, T *cx, T *fa, T *fb, T *fc, i64 n, const T *pcom, const T *xicom,
                ObjectiveFn<T> func) {
  constexpr T kGold = static_cast<T>(1.618034), kGlimit = 100, kTiny = static_cast<T>(1.0e-20);
  auto f = [&](T t) { return linefunc<T>(t, n, pcom, xicom, func); };
  *fa = f(*ax);
  *fb = f(*bx);
  // Orders the pair so that going from ax to bx is downhill. The bracket may therefore come out
  // reversed, which brent accepts by taking min and max of its ends.
  if (*fb > *fa) {
    std::swap(*ax, *bx);
    std::swap(*fa, *fb);
  }
  *cx = *bx + kGold * (*bx - *ax);
  *fc = f(*cx);
  while (*fb > *fc) {
    const T r = (*bx - *ax) * (*fb - *fc);
    const T q = (*bx - *cx) * (*fb - *fa);
    // The vertex of the parabola through the three points, with kTiny keeping the divisor off
    // zero. For (t - 5)^2 from 0 and 1, cx is 2.618, r about 10.33, q about 14.56, and u comes out
    // at about 5.
    T u = *bx - ((*bx - *cx) * q - (*bx - *ax) * r) / (2 * sign_of(std::max(std::fabs(q - r), kTiny), q - r));
    const T ulim = *bx + kGlimit * (*cx - *bx);
    T fu;
    if ((*bx - u) * (u - *cx) > 0) {
      fu = f(u);
      if (fu < *fc) {
        *ax = *bx;
        *bx = u;
        *fa = *fb;
        *fb = fu;
        return;
      }
      if (fu > *fb) {
        *cx = u;
        *fc = fu;
        return;
      }
      u = *cx + kGold * (*cx - *bx);
      fu = f(u);
    } else if ((*cx - u) * (u - ulim) > 0) {
      fu = f(u);
      if (fu < *fc) {
        *bx = *cx;
        *cx = u;
        // Uses bx and cx as just shifted, so the common shift below moves on from the new lowest
        // point.
        u = *cx + kGold * (*cx - *bx);
        *fb = *fc;
        *fc = fu;
        fu = f(u);
      }
    } else if ((u - ulim) * (ulim - *cx) >= 0) {
      u = ulim;
      fu = f(u);
    } else {
      u = *cx + kGold * (*cx - *bx);
      fu = f(u);
    }
    *ax = *bx;
    *bx = *cx;
    *cx = u;
    *fa = *fb;
    *fb = *fc;
    *fc = fu;
  }
}

// The interval a..b shrinks around x, the best point so far; w is the second best and v the
// previous w. These three supply the parabola for the next trial step.
template <class T>
T brent(T ax, T bx, T cx, T tol, T *xmin, i64 n, const T *pcom, const T *xicom, ObjectiveFn<T> func) {
  constexpr int kItmax = 100;
  constexpr T kCgold = static_cast<T>(0.381966), kZeps = static_cast<T>(1.0e-10);
  auto f = [&](T t) { return linefunc<T>(t, n, pcom, xicom, func); };
  T a = std::min(ax, cx), b = std::max(ax, cx);
  T x = bx, w = bx, v = bx;
  T fx = f(x), fw = fx, fv = fx;
  // A zero e fails the test against tol1, so the first step is a golden section one, before three
  // distinct points exist.
  T d = 0, e = 0;
  for (int iter = 1; iter <= kItmax; ++iter) {
    const T xm = static_cast<T>(0.5) * (a + b);
    const T tol1 = tol * std::fabs(x) + kZeps, tol2 = 2 * tol1;
    // Equivalent to both ends of the interval lying within tol2 of x.
    if (std::fabs(x - xm) <= tol2 - static_cast<T>(0.5) * (b - a)) {
      *xmin = x;
      return fx;
    }
    bool golden = true;
    if (std::fabs(e) > tol1) {
      const T r = (x - w) * (fx - fv);
      T q = (x - v) * (fx - fw);
      // The parabolic step is p / q. For (t - 2)^2 with x = 3, w = 0, v = 5: r = -24, q = 6, p =
      // 60, then q = 60 and p = -60, so d = -1 and u lands on 2.
      T p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const T etemp = e;
      e = d;
      // The parabolic step must be under half the step before last and fall strictly inside a..b;
      // otherwise the golden section is used.
      if (!(std::fabs(p) >= std::fabs(static_cast<T>(0.5) * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
        golden = false;
        d = p / q;
        const T u = x + d;
        if (u - a < tol2 || b - u < tol2) d = sign_of(tol1, xm - x);
      }
    }
    if (golden) {
      e = x >= xm ? a - x : b - x;
      d = kCgold * e;
    }
    // Trial points closer than tol1 to x would differ by little more than rounding, so the step is
    // lengthened to tol1.
    const T u = std::fabs(d) >= tol1 ? x + d : x + sign_of(tol1, d);
    const T fu = f(u);
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  // Must not return: brent has no value to give back here.
  JIX_nr_error("Too many iterations in brent");
}

template <class T> void linemin(T *p, T *xi, i64 n, T *fret, ObjectiveFn<T> func) {
  constexpr T kTol = sizeof(T) == 4 ? static_cast<T>(2.0e-4) : static_cast<T>(2.0e-8);
  ScratchVec<T> pcom(n), xicom(n);
  for (i64 j = 1; j <= n; ++j) {
    pcom[j] = p[j];
    xicom[j] = xi[j];
  }
  T ax = 0, xx = 1, bx = 0, fa = 0, fx = 0, fb = 0, xmin = 0;
  // Brackets from t = 0, the current p, and t = 1, the full xi. p, xi and fret are written only
  // after brent succeeds.
  minbracket<T>(&ax, &xx, &bx, &fa, &fx, &fb, n, pcom, xicom, func);
  *fret = brent<T>(ax, xx, bx, kTol, &xmin, n, pcom, xicom, func);
  for (i64 j = 1; j <= n; ++j) {
    xi[j] *= xmin;
    p[j] += xi[j];
  }
}

#define JIX_NR_MINIM(T) \
  template void dfpmin<T>(T *, i64, T, int *, T *, ObjectiveFn<T>, GradientFn<T>, int, T, T, T); \
  template void powell<T>(T *, T **, i64, T, int *, T *, ObjectiveFn<T>, int); \
  template void linemin<T>(T *, T *, i64, T *, ObjectiveFn<T>); \
  template void minbracket<T>(T *, T *, T *, T *, T *, T *, i64, const T *, const T *, ObjectiveFn<T>); \
  template T brent<T>(T, T, T, T, T *, i64, const T *, const T *, ObjectiveFn<T>); \
  template T linefunc<T>(T, i64, const T *, const T *, ObjectiveFn<T>);
JIX_NR_MINIM(float)
JIX_NR_MINIM(double)
#undef JIX_NR_MINIM

}  // namespace jix::nr
