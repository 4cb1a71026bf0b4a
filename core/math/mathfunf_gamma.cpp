// Gamma and error function kernels: the rational and Stirling forms of the
// real gamma, log-gamma and error functions (Cody's coefficient tables), the
// Lanczos complex gamma, and the complex error functions through the complex
// incomplete gamma function. Every kernel is pure and keeps no state, so the
// elementwise driver may run them on pool threads.
#include <cmath>
#include <limits>

#include "jix_export.h"
#include "viz/unary.hpp"

namespace {

// Real arguments go through range-split rational and asymptotic forms, complex ones through the
// Lanczos sum with reflection for a negative real part. The pointer-taking real kernels do the
// work, and thin by-value wrappers and linker aliases expose them under further names. The complex
// error function calls the complex incomplete gamma function, which in turn calls JIX_ComplexGamma
// in log mode for its scale factor, so a change to that mode also moves the error results. Complex
// erfc is built from complex erf, and complex erfcx from complex erfc.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kXmax = std::numeric_limits<double>::max();
constexpr double kPi = 3.141592653589793;
constexpr double kLnSqrt2Pi = 0.9189385332046728;
constexpr long double kLnSqrt2PiL = 0.918938533204672741780329736405617639861L;

// Stirling correction coefficients shared by gamma and log-gamma.
constexpr double kStirling[7] = {
    -1.910444077728e-03,     8.4171387781295e-04,          -5.952379913043012e-04,
    7.93650793500350248e-04, -2.777777777777681622553e-03, 8.333333333333333331554247e-02,
    5.7083835261e-03};

// Numerator and denominator of the gamma function on (1, 2).
constexpr double kGammaP[8] = {-1.71618513886549492533811e+0, 2.47656508055759199108314e+1,
                               -3.79804256470945635097577e+2, 6.29331155312818442661052e+2,
                               8.66966202790413211295064e+2,  -3.14512729688483675254357e+4,
                               -3.61444134186911729807069e+4, 6.64561438202405440627855e+4};
constexpr double kGammaQ[8] = {-3.08402300119738975254353e+1, 3.15350626979604161529144e+2,
                               -1.01515636749021914166146e+3, -3.10777167157231109440444e+3,
                               2.25381184209801510330112e+4,  4.75584627752788110767815e+3,
                               -1.34659959864969306392456e+5, -1.15132259675553483497211e+5};

// Log-gamma rational forms on (0.5, 1.5) and (1.5, 4).
constexpr double kLgD1 = -5.772156649015328605195174e-1;
constexpr double kLgP1[8] = {4.945235359296727046734888e0, 2.018112620856775083915565e2,
                             2.290838373831346393026739e3, 1.131967205903380828685045e4,
                             2.855724635671635335736389e4, 3.848496228443793359990269e4,
                             2.637748787624195437963534e4, 7.225813979700288197698961e3};
constexpr double kLgQ1[8] = {6.748212550303777196073036e1, 1.113332393857199323513008e3,
                             7.738757056935398733233834e3, 2.763987074403340708898585e4,
                             5.499310206226157329794414e4, 6.161122180066002127833352e4,
                             3.635127591501940507276287e4, 8.785536302431013170870835e3};
constexpr double kLgD2 = 4.227843350984671393993777e-1;
constexpr double kLgP2[8] = {4.974607845568932035012064e0, 5.424138599891070494101986e2,
                             1.550693864978364947665077e4, 1.847932904445632425417223e5,
                             1.088204769468828767498470e6, 3.338152967987029735917223e6,
                             5.106661678927352456275255e6, 3.074109054850539556250927e6};
constexpr double kLgQ2[8] = {1.830328399370592604055942e2, 7.765049321445005871323047e3,
                             1.331903827966074194402448e5, 1.136705821321969608938755e6,
                             5.267964117437946917577538e6, 1.346701454311101692290052e7,
                             1.782736530353274213975932e7, 9.533095591844353613395747e6};
// Error function rational forms.
constexpr double kErfA[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                             3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double kErfB[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                             2.84423683343917062e03};
// The order of the error function tables matters: the last numerator entry is the leading
// coefficient and starts the recurrence, while the entry before it is the constant term added
// after the loop.
constexpr double kErfC[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                             2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                             2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double kErfD[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                             1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                             3.43936767414372164e03, 1.23033935480374942e03};
constexpr double kErfP[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                             1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double kErfQ[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                             6.05183413124413191e-2, 2.33520497626869185e-3};
constexpr double kInvSqrtPi = 0.5641895835477563;

// Lanczos approximation, g = 607/128, 15 terms.
constexpr double kLanczosG = 4.7421875;
constexpr double kLanczos[15] = {0.9999999999999971,      57.15623566586292,       -59.59796035547549,
                                 14.136097974741746,      -0.4919138160976202,     3.399464998481189e-05,
                                 4.652362892704858e-05,   -9.837447530487956e-05,  0.0001580887032249125,
                                 -0.00021026444172410488, 0.00021743961811521265,  -0.0001643181065367639,
                                 8.441822398385275e-05,   -2.6190838401581408e-05, 3.6899182659531625e-06};

// N(t)/D(t) by Horner's rule over eight coefficients each, D monic.
double rational8(const double *p, const double *q, double t) {
  // den starts at 1 to supply the leading coefficient that q does not store, so the quotient has
  // degree 7 over degree 8. At t = 0 it is p[7] / q[7], which for the gamma tables is about
  // -0.5772, the slope of Gamma at 1.
  double num = 0, den = 1;
  for (int i = 0; i < 8; ++i) {
    num = num * t + p[i];
    den = den * t + q[i];
  }
  return num / den;
}

// Evaluates the correction series in 1/y^2, ending with 1/12. Callers must still divide the sum by
// y; at y = 12 it is about 0.08331.
double stirling_sum(double y) {
  double ysq = y * y, s = kStirling[6];
  for (int i = 0; i < 6; ++i) s = s / ysq + kStirling[i];
  return s;
}

// exp(-s*s) * exp(-(y - s)(y + s)) with s = y truncated to sixteenths: the
// split keeps the argument of the large exponential exact.
double exp_minus_square(double y) {
  // For y = 1.3, s is 20/16 = 1.25, and the exponents 1.5625 and 0.05 * 2.55 = 0.1275 add up to
  // 1.69. With so few bits in s, s * s has no rounding error, which the exponential would
  // otherwise magnify.
  double s = std::trunc(y * 16) / 16;
  return std::exp(-s * s) * std::exp(-(y - s) * (y + s));
}

JIX_DCOMPLEX cx(double r, double i = 0) { return JIX_DCOMPLEX{r, i}; }
JIX_DCOMPLEX cadd(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return cx(a.r + b.r, a.i + b.i); }
JIX_DCOMPLEX csub(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return cx(a.r - b.r, a.i - b.i); }
JIX_DCOMPLEX cmul(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return jix::complex_multiply(a, b); }
JIX_DCOMPLEX cdiv(JIX_DCOMPLEX a, JIX_DCOMPLEX b) { return jix::complex_divide(a, b); }
JIX_DCOMPLEX clog(JIX_DCOMPLEX z) {
  JIX_DCOMPLEX r;
  JIX_DComplexLog(&z, &r, 1);
  return r;
}
JIX_DCOMPLEX cexp(JIX_DCOMPLEX z) {
  JIX_DCOMPLEX r;
  JIX_DComplexExp(&z, &r, 1);
  return r;
}
JIX_DCOMPLEX csin(JIX_DCOMPLEX z) {
  JIX_DCOMPLEX r;
  JIX_DComplexSin(&z, &r, 1);
  return r;
}

}  // namespace

extern "C" {

// Non-positive x is reflected to 1 - x, the gamma of that positive value is found by range, and
// the reflection is undone at the end. For x = -2.5, fact is -pi, y becomes 3.5 with gamma 3.3234,
// and the result is -0.9453.
double JIX_GammaSpecfun(double *xp) {
  double x = *xp, y = x, fact = 1, res;
  bool parity = false;
  if (y <= 0) {
    y = -x;
    double n = std::trunc(y), r = y - n;
    // Zero and the negative integers are poles. They must leave here, before the sine below
    // becomes a divisor.
    if (r == 0) return kInf;
    // The sine is taken of the fractional part r alone, which drops the sign that the integer part
    // n contributes. An odd n flips it, so for x = -1.5 parity turns the result positive, 2.3633.
    if (n != std::trunc(n * 0.5) * 2) parity = true;
    fact = -kPi / std::sin(kPi * r);
    y = 1 - x;
  }
  if (y < kEps) {
    if (y < 2.23e-308) return kInf;
    res = 1 / y;
  } else if (y < 12) {
    double y1 = y, z;
    int m = 0;
    if (y < 1) {
      z = y;
      y = y + 1;
    } else {
      // The argument is shifted into [1, 2), where the rational form holds. For y = 4.5, m is 3, y
      // becomes 1.5 and z 0.5; the loop below then multiplies 0.8862 by 1.5, 2.5 and 3.5 to give
      // 11.632.
      m = static_cast<int>(y) - 1;
      y -= m;
      z = y - 1;
    }
    // The numerator's recurrence multiplies by z after each coefficient.
    res = rational8(kGammaP, kGammaQ, z) * z + 1;
    // True only when the input was below 1 and had 1 added, so Gamma(y1) = Gamma(y1 + 1) / y1. For
    // y1 = 0.5 that is 0.8862 / 0.5 = 1.7725.
    if (y1 < y) {
      res /= y1;
    } else {
      for (int i = 0; i < m; ++i) {
        res *= y;
        y += 1;
      }
    }
  } else {
    if (y > 171.624) return kInf;
    // The exponent reaches several hundred, so one unit in its last place
    // is many in the result's: it is summed and raised in extended precision.
    const long double ly = y;
    long double s = stirling_sum(y) / ly - ly + kLnSqrt2PiL + (ly - 0.5L) * std::log(ly);
    res = static_cast<double>(std::exp(s));
  }
  if (parity) res = -res;
  // fact stays exactly 1 for a positive x, so this division belongs to the reflected case and must
  // follow the sign flip.
  if (fact != 1) res = fact / res;
  return res;
}

double JIX_LogGammaSpecfun(double *xp) {
  double x = *xp;
  // Written as a negated comparison so that NaN enters the branch and is handed back. Zero and
  // negative x give infinity, and beyond 2.55e305 the result nears the largest double.
  if (!(x > 0) || x > 2.55e305) return std::isnan(x) ? x : kInf;
  if (x <= kEps) return -std::log(x);
  if (x <= 1.5) {
    double c, t;
    // Below this limit the code works with ln Gamma(x + 1) - ln x, whose second part is held in c.
    // Above it the expansion is taken directly about 1 and c is 0.
    if (x < 0.6796875) {
      c = -std::log(x);
      t = x;
    } else {
      c = 0;
      t = (x - 0.5) - 0.5;
    }
    // Between 0.5 and 0.6796875 the point x + 1 lies closer to 2 than to 1, so the form about 2 is
    // used with t2 = x - 1. For x = 0.6 that is ln Gamma(1.6) + 0.5108 = 0.3982.
    if (x <= 0.5 || x >= 0.6796875) return c + t * (kLgD1 + t * rational8(kLgP1, kLgQ1, t));
    double t2 = (x - 0.5) - 0.5;
    return c + t2 * (kLgD2 + t2 * rational8(kLgP2, kLgQ2, t2));
  }
  if (x <= 4) {
    double t = x - 2;
    return t * (kLgD2 + t * rational8(kLgP2, kLgQ2, t));
  }
  if (x <= 12) {
    // Reduced into (3, 4] by ln Gamma(y + m) = ln Gamma(y) + ln(y (y + 1) ... (y + m - 1));
    // y = x - m is exact and the product of at most eight factors is formed
    // to a few rounding errors.
    int m = static_cast<int>(std::ceil(x - 4));
    double y = x - m, prod = 1;
    for (int k = 0; k < m; ++k) prod *= y + k;
    double t = y - 2;
    return t * (kLgD2 + t * rational8(kLgP2, kLgQ2, t)) + std::log(prod);
  }
  double s = 0;
  // For larger x the correction is far below the rounding error of the main terms, so s stays 0.
  if (x <= 2.25e76) s = stirling_sum(x);
  double lx = std::log(x);
  return s / x + kLnSqrt2Pi - 0.5 * lx + x * (lx - 1);
}

// The selector picks erf (0), erfc (1) or erfc scaled by exp(x * x) (2). The small range computes
// erf and derives the others from it; the outer ranges compute scaled erfc of |x| and convert
// that, so that small tails keep their relative accuracy.
void JIX_ErfSpecfun(double *xp, double *result, int *selector) {
  const double x = *xp, y = std::fabs(x);
  const int sel = *selector;
  double r;
  if (y <= 0.46875) {
    // Tiny y uses q = 0, which leaves x * kErfA[3] / kErfB[3], that is x times 2 / sqrt(pi). The
    // factor x below also carries the sign, so this branch needs no later fix for negative x.
    double q = y > 1.11e-16 ? y * y : 0;
    double num = kErfA[4] * q, den = q;
    for (int i = 0; i < 3; ++i) {
      num = (num + kErfA[i]) * q;
      den = (den + kErfB[i]) * q;
    }
    r = x * (num + kErfA[3]) / (den + kErfB[3]);
    if (sel != 0) r = 1 - r;
    if (sel == 2) r = std::exp(q) * r;
    *result = r;
    return;
  }
  if (y <= 4) {
    double num = kErfC[8] * y, den = y;
    for (int i = 0; i < 7; ++i) {
      num = (num + kErfC[i]) * y;
      den = (den + kErfD[i]) * y;
    }
    r = (num + kErfC[7]) / (den + kErfD[7]);
    // The fraction approximates the scaled function, so erf and erfc still need the factor exp(-y
    // * y) while selector 2 takes it as it is.
    if (sel != 2) r *= exp_minus_square(y);
  } else {
    r = 0;
    bool done = false;
    if (y >= 26.543) {
      // From 26.543 on, erfc is below the smallest normal double and r stays 0. The scaled form
      // decays only like 1 / y, so it goes on until y reaches the largest double.
      if (sel != 2 || y >= kXmax) {
        done = true;
      } else if (y >= 6.71e7) {
        // Here the next term of the expansion, relative size 1 / (2 * y * y), is about 1e-16 and
        // no longer changes the result.
        r = kInvSqrtPi / y;
        done = true;
      }
    }
    if (!done) {
      double q = 1 / (y * y), num = kErfP[5] * q, den = q;
      for (int i = 0; i < 4; ++i) {
        num = (num + kErfP[i]) * q;
        den = (den + kErfQ[i]) * q;
      }
      r = q * (num + kErfP[4]) / (den + kErfQ[4]);
      r = (kInvSqrtPi - r) / y;
      if (sel != 2) r *= exp_minus_square(y);
    }
  }
  // r now belongs to |x|, and the sign of x is applied by symmetry. With erfc(1) = 0.1573, x = -1
  // gives erf = -0.8427 and erfc = 1.8427.
  if (sel == 0) {
    r = (0.5 - r) + 0.5;
    if (x < 0) r = -r;
  } else if (sel == 1) {
    if (x < 0) r = 2 - r;
  } else if (x < 0) {
    // For negative x the scaled form is 2 * exp(x * x) minus its value at |x|, which would
    // overflow below this limit. At x = -1 it is 5.4366 - 0.4276 = 5.0090.
    if (x < -26.628) {
      r = kInf;
    } else {
      double s = std::trunc(x * 16) / 16;
      double e = std::exp(s * s) * std::exp((x - s) * (x + s));
      r = (e + e) - r;
    }
  }
  *result = r;
}

double JIX_GammaElement(double x) { return JIX_GammaSpecfun(&x); }
double JIX_LogGammaElement(double x) { return JIX_LogGammaSpecfun(&x); }

static double erf_selected(double x, int selector) {
  double r;
  JIX_ErfSpecfun(&x, &r, &selector);
  return r;
}
double JIX_ErfElement(double x) { return erf_selected(x, 0); }
double JIX_ErfcElement(double x) { return erf_selected(x, 1); }
double JIX_ErfcxElement(double x) { return erf_selected(x, 2); }

// Computes the logarithm s of the power and exponential factors and the partial-fraction sum a
// separately. With log set they are added as logarithms, so a gamma value too large for a double
// still has a finite result.
void JIX_ComplexLanczos(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *zp, int log) {
  const JIX_DCOMPLEX z = *zp;
  JIX_DCOMPLEX t = cx(z.r - 0.5, z.i), w = cx(t.r + kLanczosG, t.i);
  JIX_DCOMPLEX s = csub(cadd(cx(kLnSqrt2Pi), cmul(t, clog(w))), w);
  JIX_DCOMPLEX a = cx(kLanczos[0]), den = z;
  // den runs through z, z + 1, up to z + 13, so z must not be zero or a negative integer;
  // JIX_ComplexGamma filters those points out before calling.
  for (int k = 1; k < 15; ++k) {
    a = cadd(a, cdiv(cx(kLanczos[k]), den));
    den.r += 1;
  }
  *result = log ? cadd(s, clog(a)) : cmul(cexp(s), a);
}

void JIX_ComplexGamma(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *zp, int log) {
  const JIX_DCOMPLEX z = *zp;
  if (z.i == 0 && z.r <= 0 && z.r == std::trunc(z.r)) {
    *result = cx(kInf, 0);
    return;
  }
  // Reflection moves the argument to 1 - z, whose real part is above 1, using Gamma(z) Gamma(1 -
  // z) = pi / sin(pi z). For z = -0.5 this is pi / (0.8862 * -1) = -3.5449. In log mode the
  // constant is ln pi and the quotient becomes two subtractions.
  if (z.r < 0) {
    JIX_DCOMPLEX one_minus = cx(1 - z.r, -z.i), l;
    JIX_ComplexLanczos(&l, &one_minus, log);
    JIX_DCOMPLEX s = csin(cx(kPi * z.r, kPi * z.i));
    if (log)
      *result = csub(csub(cx(1.1447298858494002), clog(s)), l);
    else
      *result = cdiv(cx(kPi), cmul(l, s));
    return;
  }
  JIX_ComplexLanczos(result, &z, log);
}

void JIX_ComplexGammaElement(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z) { JIX_ComplexGamma(result, z, 0); }
void JIX_ComplexLogGammaElement(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z) { JIX_ComplexGamma(result, z, 1); }

void JIX_ComplexErf(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *zp) {
  const JIX_DCOMPLEX z = *zp;
  if (z.i == 0) {
    *result = cx(JIX_ErfElement(z.r), 0);
    return;
  }
  // For Re z > 0, erf(z) is the regularized incomplete gamma function with a = 1/2 at z * z. On
  // the imaginary axis the square is built as a negative real number with a plain zero imaginary
  // part.
  JIX_DCOMPLEX w = z.r == 0 ? cx(-z.i * z.i, 0) : cmul(z, z);
  JIX_DCOMPLEX half = cx(0.5), p;
  JIX_ComplexIncGamma(&p, &half, &w, 3e-12, 100000, nullptr);
  *result = z.r < 0 ? cx(-p.r, -p.i) : p;
}

void JIX_ComplexErfc(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *zp) {
  if (zp->i == 0) {
    *result = cx(JIX_ErfcElement(zp->r), 0);
    return;
  }
  JIX_DCOMPLEX e;
  JIX_ComplexErf(&e, zp);
  *result = cx(1 - e.r, -e.i);
}

void JIX_ComplexErfcx(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *zp) {
  const JIX_DCOMPLEX z = *zp;
  if (z.i == 0) {
    *result = cx(std::exp(z.r * z.r) * JIX_ErfcElement(z.r), 0);
    return;
  }
  JIX_DCOMPLEX w = z.r == 0 ? cx(-z.i * z.i, 0) : cmul(z, z), c;
  JIX_ComplexErfc(&c, &z);
  *result = cmul(cexp(w), c);
}

// Second names of the kernels (see export/jix_mathfun.h).
double JIX_erf(double x) __attribute__((alias("JIX_ErfElement")));
double JIX_erfc(double x) __attribute__((alias("JIX_ErfcElement")));
double JIX_erfcx(double x) __attribute__((alias("JIX_ErfcxElement")));
double JIX_gamma(double x) __attribute__((alias("JIX_GammaElement")));
double JIX_lngamma(double x) __attribute__((alias("JIX_LogGammaElement")));
void JIX_erf_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z) __attribute__((alias("JIX_ComplexErf")));
void JIX_erfc_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z) __attribute__((alias("JIX_ComplexErfc")));
void JIX_erfcx_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z) __attribute__((alias("JIX_ComplexErfcx")));
void JIX_gamma_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z)
    __attribute__((alias("JIX_ComplexGammaElement")));
void JIX_lngamma_complex(JIX_DCOMPLEX *result, const JIX_DCOMPLEX *z)
    __attribute__((alias("JIX_ComplexLogGammaElement")));

}  // extern "C"
