// All roots of a polynomial with complex coefficients by Laguerre's method,
// with deflation, optional polishing against the full polynomial and
// ordering by real part; and the small complex arithmetic it uses.
#include <cmath>

#include "linalg/linalg.hpp"

namespace jix::nr {
namespace {

template <class T> Cx<T> add(Cx<T> a, Cx<T> b) { return {a.re + b.re, a.im + b.im}; }
template <class T> Cx<T> sub(Cx<T> a, Cx<T> b) { return {a.re - b.re, a.im - b.im}; }
template <class T> Cx<T> mul(Cx<T> a, Cx<T> b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}
template <class T> Cx<T> scale(T s, Cx<T> a) { return {s * a.re, s * a.im}; }
template <class T> Cx<T> div(Cx<T> a, Cx<T> b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const T r = b.im / b.re, den = b.re + r * b.im;
    return {(a.re + r * a.im) / den, (a.im - r * a.re) / den};
  }
  const T r = b.re / b.im, den = b.im + r * b.re;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}
template <class T> T cabs(Cx<T> a) {
  const T x = std::fabs(a.re), y = std::fabs(a.im);
  if (x == 0) return y;
  if (y == 0) return x;
  if (x > y) {
    const T t = y / x;
    return static_cast<T>(x * std::sqrt(1.0 + static_cast<double>(t * t)));
  }
  const T t = x / y;
  return static_cast<T>(y * std::sqrt(1.0 + static_cast<double>(t * t)));
}
template <class T> Cx<T> csqrt(Cx<T> a) {
  if (a.re == 0 && a.im == 0) return {0, 0};
  const T x = std::fabs(a.re), y = std::fabs(a.im);
  T w;
  if (x >= y) {
    const T r = y / x;
    w = static_cast<T>(std::sqrt(static_cast<double>(x)) *
                       std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + static_cast<double>(r * r)))));
  } else {
    const T r = x / y;
    w = static_cast<T>(std::sqrt(static_cast<double>(y)) *
                       std::sqrt(0.5 * (static_cast<double>(r) + std::sqrt(1.0 + static_cast<double>(r * r)))));
  }
  if (a.re >= 0) return {w, a.im / (2 * w)};
  const T im = a.im >= 0 ? w : -w;
  return {a.im / (2 * im), im};
}

template <class T> constexpr T epss() { return sizeof(T) == 4 ? static_cast<T>(1e-5) : static_cast<T>(1e-10); }

}  // namespace

template <class T> void laguer(const Cx<T> *a, i64 m, Cx<T> *x, int *its) {
  static const T frac[9] = {static_cast<T>(0.0),  static_cast<T>(0.5),  static_cast<T>(0.25),
                            static_cast<T>(0.75), static_cast<T>(0.13), static_cast<T>(0.38),
                            static_cast<T>(0.62), static_cast<T>(0.88), static_cast<T>(1.0)};
  const int mt = 10, maxit = 80;
  for (int iter = 1; iter <= maxit; ++iter) {
    *its = iter;
    Cx<T> b = a[m];
    T err = cabs(b);
    Cx<T> d{0, 0}, f{0, 0};
    const T abx = cabs(*x);
    for (i64 j = m - 1; j >= 0; --j) {
      f = add(mul(*x, f), d);
      d = add(mul(*x, d), b);
      b = add(mul(*x, b), a[j]);
      err = cabs(b) + abx * err;
    }
    err *= epss<T>();
    if (cabs(b) <= err) return;
    const Cx<T> g = div(d, b);
    const Cx<T> g2 = mul(g, g);
    const Cx<T> h = sub(g2, scale(static_cast<T>(2), div(f, b)));
    const Cx<T> sq = csqrt(scale(static_cast<T>(m - 1), sub(scale(static_cast<T>(m), h), g2)));
    Cx<T> gp = add(g, sq);
    const Cx<T> gm = sub(g, sq);
    const T abp = cabs(gp), abm = cabs(gm);
    if (abp < abm) gp = gm;
    const Cx<T> dx = (abp > abm ? abp : abm) > 0
                         ? div(Cx<T>{static_cast<T>(m), 0}, gp)
                         : scale(1 + abx, Cx<T>{static_cast<T>(std::cos(static_cast<double>(iter))),
                                               static_cast<T>(std::sin(static_cast<double>(iter)))});
    const Cx<T> x1 = sub(*x, dx);
    if (x->re == x1.re && x->im == x1.im) return;
    if (iter % mt)
      *x = x1;
    else
      *x = sub(*x, scale(frac[iter / mt], dx));
  }
  JIX_nr_error("too many iterations in laguer");
}

template <class T> void zroots(const Cx<T> *a, i64 m, Cx<T> *roots, int polish, T eps) {
  auto *ad = static_cast<Cx<T> *>(JIX_nr_alloc(static_cast<JIX_MEMINT>((m + 1) * sizeof(Cx<T>))));
  for (i64 j = 0; j <= m; ++j) ad[j] = a[j];
  for (i64 j = m; j >= 1; --j) {
    Cx<T> x{0, 0};
    int its = 0;
    laguer(ad, j, &x, &its);
    if (std::fabs(static_cast<double>(x.im)) <= 2.0 * eps * std::fabs(static_cast<double>(x.re))) x.im = 0;
    roots[j] = x;
    Cx<T> b = ad[j];
    for (i64 jj = j - 1; jj >= 0; --jj) {
      const Cx<T> c = ad[jj];
      ad[jj] = b;
      b = add(mul(x, b), c);
    }
  }
  if (polish) {
    for (i64 j = 1; j <= m; ++j) {
      int its = 0;
      laguer(a, m, &roots[j], &its);
    }
  }
  for (i64 j = 2; j <= m; ++j) {
    const Cx<T> x = roots[j];
    i64 i;
    for (i = j - 1; i >= 1; --i) {
      if (roots[i].re <= x.re) break;
      roots[i + 1] = roots[i];
    }
    roots[i + 1] = x;
  }
  JIX_nr_free(ad);
}

template void laguer<float>(const Cx<float> *, i64, Cx<float> *, int *);
template void laguer<double>(const Cx<double> *, i64, Cx<double> *, int *);
template void zroots<float>(const Cx<float> *, i64, Cx<float> *, int, float);
template void zroots<double>(const Cx<double> *, i64, Cx<double> *, int, double);

}  // namespace jix::nr

