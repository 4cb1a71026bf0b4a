// All roots of a polynomial with complex coefficients by Laguerre's method,
// with deflation, optional polishing against the full polynomial and
// ordering by real part; and the small complex arithmetic it uses.
#include <cmath>

#include "linalg/linalg.hpp"

namespace jix::nr {
namespace {

// Relative rounding level that laguer uses for its stopping test; it is separate from the eps that
// zroots takes.
template <class T> constexpr T epss() { return sizeof(T) == 4 ? static_cast<T>(1e-5) : static_cast<T>(1e-10); }

}  // namespace

// Improves *x in place towards one root of the polynomial a[0..m], where a[j] multiplies x^j, and
// counts the iterations in *its.
template <class T> void laguer(const JIX_nr_Complex<T> *a, i64 m, JIX_nr_Complex<T> *x, int *its) {
  static const T frac[9] = {static_cast<T>(0.0),  static_cast<T>(0.5),  static_cast<T>(0.25),
                            static_cast<T>(0.75), static_cast<T>(0.13), static_cast<T>(0.38),
                            static_cast<T>(0.62), static_cast<T>(0.88), static_cast<T>(1.0)};
  const int mt = 10, maxit = 80;
  for (int iter = 1; iter <= maxit; ++iter) {
    *its = iter;
    JIX_nr_Complex<T> b = a[m];
    T err = JIX_nr_ComplexAbs(b);
    JIX_nr_Complex<T> d{0, 0}, f{0, 0};
    const T abx = JIX_nr_ComplexAbs(*x);
    for (i64 j = m - 1; j >= 0; --j) {
      // One Horner pass leaves the value in b, the first derivative in d and half the second in f.
      // The order f, d, b matters, as each needs the previous value of the next.
      f = JIX_nr_ComplexAdd(JIX_nr_ComplexMul(*x, f), d);
      d = JIX_nr_ComplexAdd(JIX_nr_ComplexMul(*x, d), b);
      b = JIX_nr_ComplexAdd(JIX_nr_ComplexMul(*x, b), a[j]);
      err = JIX_nr_ComplexAbs(b) + abx * err;
    }
    // err now estimates the rounding error in b; a value below it cannot be told from zero, so x
    // is taken as the root.
    err *= epss<T>();
    if (JIX_nr_ComplexAbs(b) <= err) return;
    const JIX_nr_Complex<T> g = JIX_nr_ComplexDiv(d, b);
    const JIX_nr_Complex<T> g2 = JIX_nr_ComplexMul(g, g);
    const JIX_nr_Complex<T> h =
        JIX_nr_ComplexSub(g2, JIX_nr_ComplexScale(static_cast<T>(2), JIX_nr_ComplexDiv(f, b)));
    // For m = 1 the factor m - 1 makes sq zero, and the step is b / d, exact for a linear
    // polynomial.
    const JIX_nr_Complex<T> sq = JIX_nr_ComplexSqrt(JIX_nr_ComplexScale(
        static_cast<T>(m - 1), JIX_nr_ComplexSub(JIX_nr_ComplexScale(static_cast<T>(m), h), g2)));
    JIX_nr_Complex<T> gp = JIX_nr_ComplexAdd(g, sq);
    const JIX_nr_Complex<T> gm = JIX_nr_ComplexSub(g, sq);
    const T abp = JIX_nr_ComplexAbs(gp), abm = JIX_nr_ComplexAbs(gm);
    // Taking the larger denominator gives the smaller step and avoids cancellation between g and
    // sq.
    if (abp < abm) gp = gm;
    const JIX_nr_Complex<T> dx =
        (abp > abm ? abp : abm) > 0
            ? JIX_nr_ComplexDiv(JIX_nr_ComplexMake(static_cast<T>(m), static_cast<T>(0)), gp)
            : JIX_nr_ComplexScale(1 + abx, JIX_nr_ComplexMake(static_cast<T>(std::cos(static_cast<double>(iter))),
                                                              static_cast<T>(std::sin(static_cast<double>(iter)))));
    const JIX_nr_Complex<T> x1 = JIX_nr_ComplexSub(*x, dx);
    if (x->re == x1.re && x->im == x1.im) return;
    // Each tenth iteration takes only a fraction of the step to break a limit cycle: 0.5 at
    // iteration 10, 0.25 at 20, up to the full step at 80.
    if (iter % mt)
      *x = x1;
    else
      *x = JIX_nr_ComplexSub(*x, JIX_nr_ComplexScale(frac[iter / mt], dx));
  }
  JIX_nr_error("too many iterations in laguer");
}

template <class T> void zroots(const JIX_nr_Complex<T> *a, i64 m, JIX_nr_Complex<T> *roots, int polish, T eps) {
  // The deflation below overwrites coefficients, so it works on a copy and a stays intact for
  // polishing.
  auto *ad =
      static_cast<JIX_nr_Complex<T> *>(JIX_nr_alloc(static_cast<JIX_MEMINT>((m + 1) * sizeof(JIX_nr_Complex<T>))));
  for (i64 j = 0; j <= m; ++j) ad[j] = a[j];
  for (i64 j = m; j >= 1; --j) {
    JIX_nr_Complex<T> x{0, 0};
    int its = 0;
    laguer(ad, j, &x, &its);
    // Drops an imaginary part that is negligible beside the real one, so rounding does not leak
    // into later deflations.
    if (std::fabs(static_cast<double>(x.im)) <= 2.0 * eps * std::fabs(static_cast<double>(x.re))) x.im = 0;
    roots[j] = x;
    JIX_nr_Complex<T> b = ad[j];
    // Synthetic division by the root. For 2 - 3x + x^2 and root 1, ad[1] becomes 1 and ad[0]
    // becomes -2, leaving x - 2; the final b, the remainder, is discarded.
    for (i64 jj = j - 1; jj >= 0; --jj) {
      const JIX_nr_Complex<T> c = ad[jj];
      ad[jj] = b;
      b = JIX_nr_ComplexAdd(JIX_nr_ComplexMul(x, b), c);
    }
  }
  if (polish) {
    for (i64 j = 1; j <= m; ++j) {
      int its = 0;
      // Restarting from the full polynomial removes the error that built up through deflation.
      laguer(a, m, &roots[j], &its);
    }
  }
  // Insertion sort, done after polishing since that can shift the roots. Equal real parts keep
  // their order.
  for (i64 j = 2; j <= m; ++j) {
    const JIX_nr_Complex<T> x = roots[j];
    i64 i;
    for (i = j - 1; i >= 1; --i) {
      if (roots[i].re <= x.re) break;
      roots[i + 1] = roots[i];
    }
    roots[i + 1] = x;
  }
  JIX_nr_free(ad);
}

template void laguer<float>(const JIX_nr_Complex<float> *, i64, JIX_nr_Complex<float> *, int *);
template void laguer<double>(const JIX_nr_Complex<double> *, i64, JIX_nr_Complex<double> *, int *);
template void zroots<float>(const JIX_nr_Complex<float> *, i64, JIX_nr_Complex<float> *, int, float);
template void zroots<double>(const JIX_nr_Complex<double> *, i64, JIX_nr_Complex<double> *, int, double);

}  // namespace jix::nr
