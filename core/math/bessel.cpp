// Bessel functions J, Y, I and K of real order at real argument, element by
// element: the special values at zero, the range checks, the sign rules of
// negative orders and arguments, and the evaluation of one order: order-0
// and order-1 J and Y, Hankel's expansion for large x, and the functions of
// general order elsewhere. Every order is evaluated in extended precision
// and rounded once, so a value is within an ulp or so of the exact one
// (away from the zeros of J and Y, where only the absolute error is small).
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>
#include <algorithm>

#include "jix_export.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum Kind { kJ = 0, kI = 1, kK = 2, kY = 3 };

// Hankel's asymptotic expansion of J and Y for large x and moderate order:
// sqrt(2/(pi x)) (P cos w -/+ Q sin w) with w = x - (nu/2 + 1/4) pi. The
// cosine and sine of w come from those of x, whose argument reduction is
// exact, so that the phase keeps its accuracy for x up to the range limit.
bool hankel_applies(double nu, double x) { return x >= 25 && nu * nu <= x; }

using LD = long double;
constexpr LD kPiL = 3.14159265358979323846264338327950288L;

LD hankel(Kind kind, LD nu, LD x) {
  const LD mu = 4 * nu * nu, z = 8 * x;
  LD p = 1, q = 0, term = 1;
  for (int k = 1; k < 80; ++k) {
    const LD odd = 2 * k - 1;
    const LD next = term * (mu - odd * odd) / (k * z);
    if (std::fabs(next) >= std::fabs(term) && k > 1) break;  // the series starts to diverge
    term = next;
    // Terms go to Q (odd k) and P (even k), signed + - - + + - - + ... by k.
    const LD signed_term = (k % 4 == 1 || k % 4 == 0) ? term : -term;
    if (k % 2)
      q += signed_term;
    else
      p += signed_term;
    if (std::fabs(term) < 1e-21L * std::fabs(p)) break;
  }
  const LD phase = (nu / 2 + 0.25L) * kPiL;
  const LD cx = std::cos(x), sx = std::sin(x), cp = std::cos(phase), sp = std::sin(phase);
  const LD cw = cx * cp + sx * sp, sw = sx * cp - cx * sp;
  const LD f = std::sqrt(2 / (kPiL * x));
  return kind == kJ ? f * (p * cw - q * sw) : f * (p * sw + q * cw);
}

// How far the value of one order could be formed.
enum Formed { kFormed, kOverflowed, kFailed };

// Above this K is below the smallest double for every order that can be formed.
constexpr double kKUnderflow = 750;

// The function of order nu >= 0 at x > 0.
double order_value(Kind kind, double nu, double x, Formed *formed) {
  const LD n = nu, t = x;
  LD v;
  try {
    switch (kind) {
      case kJ:
        v = nu == 0                 ? j0l(t)
            : nu == 1               ? j1l(t)
            : hankel_applies(nu, x) ? hankel(kJ, n, t)
                                    : std::cyl_bessel_jl(n, t);
        break;
      case kY:
        v = nu == 0 ? y0l(t) : nu == 1 ? y1l(t) : hankel_applies(nu, x) ? hankel(kY, n, t) : std::cyl_neumannl(n, t);
        break;
      case kI: v = std::cyl_bessel_il(n, t); break;
      default: v = x > kKUnderflow ? 0 : std::cyl_bessel_kl(n, t); break;
    }
  } catch (const std::exception &) {
    *formed = kFailed;
    return kNaN;
  }
  const double d = static_cast<double>(v);
  *formed = std::isinf(d) ? kOverflowed : kFormed;
  return d;
}

// Fills out[k] with the function of order alpha + k, k < nb; ncalc is the
// number of leading entries formed (nb on success, negative for invalid
// arguments: alpha outside [0, 1), nb < 1, x outside the kind's domain).
void sequence(Kind kind, double x, double alpha, int nb, double *out, int *ncalc, double xlo, double xhi) {
  if (nb < 1 || !(alpha >= 0 && alpha < 1) || !(x >= xlo && x <= xhi)) {
    *ncalc = std::min(nb, 0) - 1;
    return;
  }
  int formed_count = nb;
  for (int k = 0; k < nb; ++k) {
    Formed formed = kFormed;
    out[k] = x == 0 ? ((kind == kJ || kind == kI) && alpha + k == 0 ? 1.0 : 0.0)
                    : order_value(kind, alpha + k, x, &formed);
    if (formed != kFormed && formed_count == nb) formed_count = k;
  }
  *ncalc = formed_count;
}

// An order-0 or order-1 routine: J (selector 0) or Y (1); I and K with
// selector 1 unscaled, 2 scaled by exp(-|x|) or exp(x).
void order01(Kind kind, double order, const double *xp, double *result, const int *selector) {
  const double x = *xp;
  Formed formed = kFormed;
  if (kind == kJ) {
    if (*selector == 1) {
      *result = x <= 0 ? -kInf : order_value(kY, order, x, &formed);
      return;
    }
    const double v = order_value(kJ, order, std::fabs(x), &formed);
    *result = order == 1 && x < 0 ? -v : v;
    return;
  }
  if (kind == kI) {
    const double v = order_value(kI, order, std::fabs(x), &formed);
    double r = order == 1 && x < 0 ? -v : v;
    if (*selector == 2) r = static_cast<double>(static_cast<LD>(r) * std::exp(-static_cast<LD>(std::fabs(x))));
    *result = r;
    return;
  }
  if (x <= 0) {
    *result = kInf;
    return;
  }
  if (*selector == 2) {
    // exp(x) K(x) stays finite where K underflows: for large x from the
    // asymptotic series sqrt(pi/(2x)) (1 + (mu-1)/(8x) + (mu-1)(mu-9)/(2!(8x)^2) ...).
    const LD t = x;
    LD v;
    if (x > 1000) {
      const LD mu = 4 * static_cast<LD>(order) * static_cast<LD>(order);
      LD sum = 1, term = 1;
      for (int k = 1; k < 30 && std::fabs(term) > 1e-21L; ++k) {
        const LD odd = 2 * k - 1;
        term *= (mu - odd * odd) / (k * 8 * t);
        sum += term;
      }
      v = std::sqrt(kPiL / (2 * t)) * sum;
    } else {
      v = std::cyl_bessel_kl(static_cast<LD>(order), t) * std::exp(t);
    }
    *result = static_cast<double>(v);
    return;
  }
  *result = order_value(kK, order, x, &formed);
}

}  // namespace

extern "C" {

void JIX_BesselJY0(double *x, double *result, int *selector) { order01(kJ, 0, x, result, selector); }
void JIX_BesselJY1(double *x, double *result, int *selector) { order01(kJ, 1, x, result, selector); }
void JIX_BesselI0(double *x, double *result, int *selector) { order01(kI, 0, x, result, selector); }
void JIX_BesselI1(double *x, double *result, int *selector) { order01(kI, 1, x, result, selector); }
void JIX_BesselK0(double *x, double *result, int *selector) { order01(kK, 0, x, result, selector); }
void JIX_BesselK1(double *x, double *result, int *selector) { order01(kK, 1, x, result, selector); }

void JIX_BesselJSequence(double *x, double *alpha, int *nb, double *out, int *ncalc) {
  sequence(kJ, *x, *alpha, *nb, out, ncalc, 0, 1e8);
}
void JIX_BesselYSequence(double *x, double *alpha, int *nb, double *out, int *ncalc) {
  sequence(kY, *x, *alpha, *nb, out, ncalc, std::numeric_limits<double>::min(), 1e8);
}
void JIX_BesselISequence(double *x, double *alpha, int *nb, double *out, int *ncalc) {
  sequence(kI, *x, *alpha, *nb, out, ncalc, 0, 709);
}
void JIX_BesselKSequence(double *x, double *alpha, int *nb, double *out, int *ncalc) {
  sequence(kK, *x, *alpha, *nb, out, ncalc, std::numeric_limits<double>::denorm_min(),
           std::numeric_limits<double>::max());
}

double JIX_BesselEval(double x, double order, JIX_BESSEL_01_FN order0, JIX_BESSEL_01_FN order1,
                      JIX_BESSEL_SEQ_FN seq, double limit, int kind, int *status) {
  if (x == 0) {
    if (kind == kJ || kind == kI) return order == 0 ? 1.0 : 0.0;
    return kind == kK ? kInf : -kInf;
  }
  if (x > limit || x < -limit || (x < 0 && (kind == kK || kind == kY)))
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "X");
  // The selector of the order-0 and order-1 routines: J and Y apart, the
  // unscaled I and K.
  int selector = kind == kY ? 1 : kind == kJ ? 0 : 1;
  double result = 0;
  if (order == 0) {
    order0(&x, &result, &selector);
    return result;
  }
  bool negate = false;
  if (x < 0 || order < 0) {
    if (!(order == static_cast<double>(static_cast<int>(order))))
      JIX_Message(JIX_M_BADARGVAL2, MSG_LONGJMP, "Order", "Negative orders must be integers");
    const bool odd = static_cast<int>(order) % 2 != 0;
    if (order < 0 && odd && (kind == kJ || kind == kY)) negate = !negate;
    if (x < 0 && odd) negate = !negate;
    x = std::fabs(x);
    order = std::fabs(order);
  }
  if (order == 1) {
    order1(&x, &result, &selector);
    return negate ? -result : result;
  }
  // Orders up to 20 fill a vector on the stack, higher ones a scratch one.
  int nb = static_cast<int>(order) + 1, ncalc = 0;
  double alpha = order - static_cast<int>(order);
  double small[20];
  std::vector<double> big;
  double *out = small;
  if (nb > 20) {
    big.resize(static_cast<size_t>(nb));
    out = big.data();
  }
  seq(&x, &alpha, &nb, out, &ncalc);
  // A value beyond the double range cannot be formed: NaN, as for any order
  // the evaluation could not reach; no value at all fails the call.
  result = ncalc == nb ? out[nb - 1] : kNaN;
  if (status) *status = ncalc < 1 ? JIX_M_BADCONVERGE : ncalc - 1;
  return negate ? -result : result;
}

double JIX_BeselJCallback(double x, double order, double, int, int *status) {
  return JIX_BesselEval(x, order, JIX_BesselJY0, JIX_BesselJY1, JIX_BesselJSequence, 1e8, kJ, status);
}
double JIX_BeselICallback(double x, double order, double, int, int *status) {
  return JIX_BesselEval(x, order, JIX_BesselI0, JIX_BesselI1, JIX_BesselISequence, 709, kI, status);
}
double JIX_BeselKCallback(double x, double order, double, int, int *status) {
  return JIX_BesselEval(x, order, JIX_BesselK0, JIX_BesselK1, JIX_BesselKSequence,
                        std::numeric_limits<double>::max(), kK, status);
}
double JIX_BeselYCallback(double x, double order, double, int, int *status) {
  return JIX_BesselEval(x, order, JIX_BesselJY0, JIX_BesselJY1, JIX_BesselYSequence, 1e8, kY, status);
}

double JIX_IntegerPower(double x, int n) {
  unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  double r = 1, p = x;
  while (m) {
    if (m & 1) r *= p;
    p *= p;
    m >>= 1;
  }
  return n < 0 ? 1 / r : r;
}

// Second names of the kernels (see export/jix_mathfun.h).
double JIX_beselj(double x, double y, double eps, int itmax, int *status)
    __attribute__((alias("JIX_BeselJCallback")));
double JIX_beseli(double x, double y, double eps, int itmax, int *status)
    __attribute__((alias("JIX_BeselICallback")));
double JIX_besely(double x, double y, double eps, int itmax, int *status)
    __attribute__((alias("JIX_BeselYCallback")));
double JIX_beselk(double x, double y, double eps, int itmax, int *status)
    __attribute__((alias("JIX_BeselKCallback")));

}  // extern "C"
