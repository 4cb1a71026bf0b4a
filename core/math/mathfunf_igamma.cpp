// Incomplete gamma function (real and complex), exponential integral E_n,
// Voigt profile and the normal integrals of GAUSSINT. The iterative kernels
// report the iterations they used, or a negative core message code, through
// their status word (which may be null).
#include <cmath>
#include <limits>

#include "jix_export.h"
#include "viz/unary.hpp"

namespace {

// Evaluates the regularized lower incomplete gamma function by a power series for small x and one
// minus a continued fraction for large x, with real and complex versions of the same recurrences.
// The dispatching functions choose the method and fix the order of the special cases, so the
// series and fraction kernels are best reached through them. The gamma kernels supply the scale
// factor, and the error function supplies the normal integrals. The Voigt function uses its own
// tables and three regions of its arguments.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEuler = 0.5772156649015329;

void set_status(int *status, int value) {
  if (status) *status = value;
}

// Iterations used, or non-convergence when the loop ran to its end.
int loop_status(int used, int itmax, bool converged) {
  // An itmax of zero or less means the loop never ran, and this gives status 0 and not the
  // convergence error.
  return converged ? used : (itmax > 0 ? JIX_M_BADCONVERGE : 0);
}

JIX_DCOMPLEX cx(double r, double i = 0) { return JIX_DCOMPLEX{r, i}; }
JIX_DCOMPLEX cadd(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return cx(a.r + b.r, a.i + b.i); }
JIX_DCOMPLEX csub(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return cx(a.r - b.r, a.i - b.i); }
JIX_DCOMPLEX cmul(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return jix::complex_multiply(a, b); }
JIX_DCOMPLEX cdiv(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return jix::complex_divide(a, b); }
// The squared modulus, which saves a square root. Tests against it must therefore square their
// tolerance too, as the loops do with eps * eps.
double cnorm(JIX_DCOMPLEX a) { return a.r * a.r + a.i * a.i; }

// exp(a ln x - x - ln Gamma(a)), the common factor of the series and the
// fraction.
JIX_DCOMPLEX incgamma_factor(JIX_DCOMPLEX a, JIX_DCOMPLEX x) {
  // The logarithms are combined before the single exponential, since x^a and Gamma(a) can each
  // overflow while their quotient is moderate.
  JIX_DCOMPLEX lx, lg, e;
  JIX_DComplexLog(&x, &lx, 1);
  JIX_ComplexGamma(&lg, &a, 1);
  JIX_DCOMPLEX arg = csub(csub(cmul(a, lx), x), lg);
  JIX_DComplexExp(&arg, &e, 1);
  return e;
}

// Voigt tables: single-precision values held as doubles.
constexpr float kDawson[34] = {
    0.2f,           -0.184f,         0.15584f,       -0.121664f,      0.08770816f,    -0.058514126f,
    0.03621573f,    -0.020849766f,   0.011196012f,   -0.0056231897f,  0.0026487634f,  -0.001173267f,
    0.000489952f,   -0.00019336308f, 7.2287745e-05f, -2.5655512e-05f, 8.662074e-06f,  -2.7876379e-06f,
    8.5668734e-07f, -2.5184337e-07f, 7.0936025e-08f, -1.9173227e-08f, 4.9801256e-09f, -1.2447734e-09f,
    2.997777e-10f,  -6.9645e-11f,    1.56262e-11f,   -3.3897e-12f,    7.116e-13f,     -1.447e-13f,
    2.85e-14f,      -5.5e-15f,       1e-15f,         -2e-16f};
constexpr float kHermiteX[10] = {0.2453407f, 0.7374737f, 1.2340763f, 1.7385377f, 2.254974f,
                                 2.788806f,  3.3478546f, 3.9447641f, 4.6036825f, 5.3874807f};
constexpr float kHermiteW[10] = {0.46224368f,    0.2866755f,    0.10901721f,    0.024810521f,  0.0032437732f,
                                 0.00022833864f, 7.802557e-06f, 1.0860694e-07f, 4.399341e-10f, 2.2293937e-13f};
constexpr double kTwoOverSqrtPi = double(1.12837917f);
constexpr double kOneOverPi = double(0.318309886f);

// Dawson's function F(u) and F'(u) = 1 - 2u F(u), for u >= 0.
void dawson(double u, double *f, double *fp) {
  // Beyond 5 an asymptotic series in l = 1 / (2 * u * u) gives F' first, and F follows from F' = 1
  // - 2u F. Going the other way would lose F' to cancellation, as 2u F is close to 1.
  if (u > 5) {
    double l = 1 / (2 * u * u);
    *fp = -l * (1 + 3 * l * (1 + 5 * l * (1 + 7 * l * (1 + 9 * l * (1 + 11 * l * (1 + 13 * l))))));
    *f = (1 - *fp) / (2 * u);
    return;
  }
  // Backward (Clenshaw) recurrence for a sum of the odd Chebyshev polynomials of v = u / 5, which
  // lies in 0..1 here. mult is twice the second polynomial at v, and the final v * (b0 - b1)
  // follows from the odd ones.
  double v = u / 5, mult = 4 * v * v - 2, b0 = 0, b1 = 0, b2 = 0;
  for (int k = 33; k >= 0; --k) {
    b2 = b1;
    b1 = b0;
    b0 = mult * b1 - b2 + double(kDawson[k]);
  }
  *f = v * (b0 - b1);
  *fp = 1 - 2 * u * *f;
}

}  // namespace

extern "C" {

// Sums x^n / (a (a + 1) ... (a + n)) and scales the sum by x^a exp(-x) / Gamma(a). For a = 1 and x
// = 1 the terms 1, 1/2, 1/6 and so on add up to 1.71828, and the scaled result is 0.63212.
double JIX_IGammaSeries(double a, double x, double eps, int itmax, int *status) {
  double t = 1 / a, s = t, b = a;
  int n = 0;
  bool converged = false;
  while (n < itmax) {
    ++n;
    b += 1;
    t = t * x / b;
    s += t;
    if (std::fabs(t) < std::fabs(s) * eps) {
      converged = true;
      break;
    }
  }
  set_status(status, loop_status(n, itmax, converged));
  // The log-gamma kernel returns infinity for a <= 0, so negative a divides by gamma itself, which
  // also keeps its sign.
  if (a > 0) return s * std::exp(a * std::log(x) - x - JIX_LogGammaSpecfun(&a));
  return s * std::exp(a * std::log(x) - x) / JIX_GammaSpecfun(&a);
}

// Returns the upper function, one minus what the series gives, by Lentz's method: h is the running
// product of the ratios d * c. For a = 1 and x = 3 the first an is 0, so the loop stops after one
// step with h = 1/3 and the result is exp(-3) = 0.0498.
double JIX_IGammaContFrac(double a, double x, double eps, int itmax, int *status) {
  constexpr double kTiny = 1e-150;
  double b = x + 1 - a, c = 1e150, d = 1 / b, h = d;
  int i = 0;
  bool converged = false;
  while (i < itmax) {
    ++i;
    double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    // d is inverted and c becomes a divisor in the next step, so a value near zero is replaced by
    // a tiny nonzero one.
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < eps) {
      converged = true;
      break;
    }
  }
  set_status(status, loop_status(i, itmax, converged));
  return h * std::exp(a * std::log(x) - x - JIX_LogGammaSpecfun(&a));
}

double JIX_IGammaElement(double a, double x, double eps, int itmax, int *status) {
  if (x < 0) {
    set_status(status, JIX_M_ARG2_NONNEG);
    return 0;
  }
  set_status(status, 0);
  if (x == 0) return 0;
  // 1 / Gamma(a) is 0 at these poles, so the upper part vanishes and the lower part is 1. The test
  // for x == 0 comes first and wins when both hold.
  if (a <= 0 && a == std::trunc(a)) return 1.0;
  // The fraction kernel needs a > 0 for its log-gamma factor, so negative a goes to the series
  // whatever the size of x.
  if (x <= a + 1 || a <= 0) return JIX_IGammaSeries(a, x, eps, itmax, status);
  return 1 - JIX_IGammaContFrac(a, x, eps, itmax, status);
}

void JIX_ComplexIGammaSeries(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *ap, const JIX_DCOMPLEX *xp, double eps,
                             int itmax, int *status) {
  const JIX_DCOMPLEX a = *ap, x = *xp;
  JIX_DCOMPLEX t = cdiv(cx(1), a), s = t, b = a;
  int i = 0;
  bool converged = false;
  while (i < itmax) {
    ++i;
    b.r += 1;
    t = cmul(t, cdiv(x, b));
    s = cadd(s, t);
    if (eps * eps * cnorm(s) > cnorm(t)) {
      converged = true;
      break;
    }
  }
  set_status(status, loop_status(i, itmax, converged));
  *result = cmul(s, incgamma_factor(a, x));
}

void JIX_ComplexIGammaContFrac(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *ap, const JIX_DCOMPLEX *xp, double eps,
                               int itmax, int *status) {
  const JIX_DCOMPLEX a = *ap, x = *xp;
  const JIX_DCOMPLEX tiny = cx(1e-150);
  JIX_DCOMPLEX b = cadd(csub(x, a), cx(1)), c = cx(1e150), d = cdiv(cx(1), b), h = d;
  int i = 0;
  bool converged = false;
  while (i < itmax) {
    ++i;
    JIX_DCOMPLEX an = cmul(cx(-i), csub(cx(i), a));
    b.r += 2;
    d = cadd(cmul(an, d), b);
    // The bound is the square of tiny's modulus, because cnorm returns a squared modulus.
    if (cnorm(d) < 1e-300) d = tiny;
    c = cadd(b, cdiv(an, c));  // scaled (Smith's) division
    if (cnorm(c) < 1e-300) c = tiny;
    d = cdiv(cx(1), d);
    JIX_DCOMPLEX del = cmul(d, c);
    h = cmul(h, del);
    if (eps * eps > cnorm(csub(del, cx(1)))) {
      converged = true;
      break;
    }
  }
  set_status(status, loop_status(i, itmax, converged));
  *result = cmul(h, incgamma_factor(a, x));
}

void JIX_ComplexIncGamma(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x, double eps, int itmax,
                         int *status) {
  // Compares |a + 1| with |x| by their squares, and sends a negative real part of x to the series
  // as well. With a = 1/2, as the error function calls it, the series covers |x| up to 1.5.
  if (cnorm(cadd(*a, cx(1))) >= cnorm(*x) || x->r < 0) {
    JIX_ComplexIGammaSeries(result, a, x, eps, itmax, status);
    return;
  }
  JIX_DCOMPLEX q;
  JIX_ComplexIGammaContFrac(&q, a, x, eps, itmax, status);
  *result = cx(1 - q.r, -q.i);
}

double JIX_ExpIntElement(double n, double x, double eps, int itmax, int *status) {
  if (n < 0 || x < 0) {
    set_status(status, JIX_M_ARGS_NONNEG);
    return 0;
  }
  set_status(status, 0);
  if (x == 0) return n <= 1 ? kInf : 1 / (n - 1);
  if (n == 0) return std::exp(-x) / x;
  int i = 0;
  bool converged = false;
  double value;
  // The power series below works for integer n and small x; the other cases take the continued
  // fraction, whose product is scaled by exp(-x).
  if (x > 1 || n != std::trunc(n)) {
    double b = x + n, c = 1e243, d = b == 0 ? 1e243 : 1 / b, h = d;
    while (i < itmax) {
      ++i;
      double an = -i * (n - 1 + i);
      b += 2;
      d = 1 / (an * d + b);
      c = b + an / c;
      double del = c * d;
      h *= del;
      if (std::fabs(del - 1) < eps) {
        converged = true;
        break;
      }
    }
    value = h * std::exp(-x);
  } else {
    const double nm1 = n - 1;
    // The start value is the series' constant term, and f then holds (-x)^i / i!. For n = 2 and x
    // = 0.5, r goes 1, 0.4420, 0.3170, 0.3275 towards 0.3266.
    double r = nm1 != 0 ? 1 / nm1 : -std::log(x) - kEuler, f = 1;
    while (i < itmax) {
      ++i;
      f *= -x / i;
      double term;
      // At i = n - 1 the ordinary term would divide by zero, and a logarithmic term takes its
      // place.
      if (i != nm1) {
        term = -f / (i - nm1);
      } else {
        double psi = -kEuler;
        for (int k = 1; k <= static_cast<int>(nm1); ++k) psi += 1.0 / k;
        term = f * (psi - std::log(x));
      }
      r += term;
      if (std::fabs(term) < std::fabs(r) * eps) {
        converged = true;
        break;
      }
    }
    value = r;
  }
  set_status(status, loop_status(i, itmax, converged));
  return value;
}

double JIX_VoigtElement(double a, double u) {
  // The result is odd in a and even in u, so the work is done on absolute values and s restores
  // the sign. For a = 0 the first region reduces to exp(-u * u).
  const double s = a < 0 ? -1.0 : 1.0;
  a = std::fabs(a);
  u = std::fabs(u);
  if ((a < 1 && u < 4) || a < 1.8 / (u + 1)) {
    double f = u * u - a * a > 100 ? 0 : std::exp(a * a - u * u) * std::cos(2 * a * u);
    double dw, dwp;
    dawson(u, &dw, &dwp);
    double sum = a * dwp;
    if (a > 1e-8) {
      double dm2 = dw, dm1 = dwp, power = a, sign = -1;
      for (int i = 2; i <= 50; ++i) {
        // di is the i-th Taylor coefficient of Dawson's function, found from the two before it.
        // The odd ones enter the sum with alternating signs and powers of a.
        double di = -2 * (u * dm1 + dm2) / i;
        power *= a;
        dm2 = dm1;
        dm1 = di;
        if (i % 2 == 1) {
          double term = sign * power * di;
          sum += term;
          sign = -sign;
          if (std::fabs(term / sum) <= 1e-8) break;
        }
      }
    }
    return s * (f - kTwoOverSqrtPi * sum);
  }
  double h = 0;
  // The first region has taken a < 1 for these u, so a is at least 1 here. The integrand is
  // integrated by parts twice, which gives the weight 4x^2 - 2 and the arctangent and logarithm
  // terms. d1 and d2 stand for the nodes xk and -xk.
  if (a < 2.5 && u < 4) {
    for (int k = 0; k < 10; ++k) {
      double xk = kHermiteX[k], d1 = xk - u, d2 = xk + u;
      h += double(kHermiteW[k]) * (4 * xk * xk - 2) *
           (d1 * std::atan(d1 / a) + d2 * std::atan(d2 / a) -
            0.5 * a * (std::log(a * a + d1 * d1) + std::log(a * a + d2 * d2)));
    }
    return s * kOneOverPi * h;
  }
  for (int k = 0; k < 10; ++k) {
    double xk = kHermiteX[k], d1 = u - xk, d2 = u + xk;
    h += double(kHermiteW[k]) * (1 / (d1 * d1 + a * a) + 1 / (d2 * d2 + a * a));
  }
  return s * kOneOverPi * a * h;
}

// The normal integral from minus infinity to x. Below 0, 1 + erf would cancel
// (and reach 0 below about -8.3), so the lower tail is erfc(-x / sqrt 2) / 2,
// 0 only where erfc's value is below the smallest normal double (x below
// about -37.5).
static double normal_integral(double x) {
  const double t = x / 1.4142135623730951;
  return x < 0 ? JIX_ErfcElement(-t) * 0.5 : (JIX_ErfElement(t) + 1) * 0.5;
}

double JIX_GaussInt1(double x) { return normal_integral(x); }
// The product is the probability for two independent normal variables, so at x = y = 0 it is 0.25.
double JIX_GaussInt2(double x, double y) { return normal_integral(x) * normal_integral(y); }

// Second names of the kernels (see export/jix_mathfun.h).
double JIX_igamma(double x, double y, double eps, int itmax, int *status)
    __attribute__((alias("JIX_IGammaElement")));
void JIX_igamma_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *a, const JIX_DCOMPLEX *x, double eps, int itmax,
                        int *status) __attribute__((alias("JIX_ComplexIncGamma")));
double JIX_expint(double x, double y, double eps, int itmax, int *status)
    __attribute__((alias("JIX_ExpIntElement")));
double JIX_voigt(double a, double u) __attribute__((alias("JIX_VoigtElement")));

}  // extern "C"
