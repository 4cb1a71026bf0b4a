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
    if (k % 2) q += signed_term;
    else p += signed_term;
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
        v = nu == 0 ? j0l(t) : nu == 1 ? j1l(t) : hankel_applies(nu, x) ? hankel(kJ, n, t) : std::cyl_bessel_jl(n, t);
        break;
      case kY:
        v = nu == 0 ? y0l(t) : nu == 1 ? y1l(t) : hankel_applies(nu, x) ? hankel(kY, n, t) : std::cyl_neumannl(n, t);
        break;
      case kI:
        v = std::cyl_bessel_il(n, t);
        break;
      default:
        v = x > kKUnderflow ? 0 : std::cyl_bessel_kl(n, t);
        break;
    }
  } catch (const std::exception &) {
    *formed = kFailed;
    return kNaN;
  }
  const double d = static_cast<double>(v);
  *formed = std::isinf(d) ? kOverflowed : kFormed;
  return d;
}

double bessel_eval(double x, double order, Kind kind, double limit, int *status) {
  if (x == 0) {
    if (kind == kJ || kind == kI) return order == 0 ? 1.0 : 0.0;
    return kind == kK ? kInf : -kInf;
  }
  if (x > limit || x < -limit || (x < 0 && (kind == kK || kind == kY)))
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "X");
  Formed formed = kFormed;
  if (order == 0) return order_value(kind, 0, std::fabs(x), &formed);
  bool negate = false;
  if (x < 0 || order < 0) {
    if (!(order == static_cast<double>(static_cast<int>(order))))
      JIX_Message(JIX_M_BADARGVAL2, MSG_LONGJMP, "Order", "Negative orders must be integers");
    bool odd = static_cast<int>(order) % 2 != 0;
    if (order < 0 && odd && (kind == kJ || kind == kY)) negate = !negate;
    if (x < 0 && odd) negate = !negate;
    x = std::fabs(x);
    order = std::fabs(order);
  }
  double v = order_value(kind, order, x, &formed);
  if (order != 1) {
    // A value beyond the double range cannot be formed: NaN, as for any
    // order the evaluation could not reach; no value at all fails the call.
    if (formed != kFormed) v = kNaN;
    if (status) *status = formed == kFailed ? JIX_M_BADCONVERGE : static_cast<int>(order);
  }
  return negate ? -v : v;
}

}  // namespace

extern "C" {

double JIX_BeselJCallback(double x, double order, double, int, int *status) {
  return bessel_eval(x, order, kJ, 1e8, status);
}
double JIX_BeselICallback(double x, double order, double, int, int *status) {
  return bessel_eval(x, order, kI, 709, status);
}
double JIX_BeselKCallback(double x, double order, double, int, int *status) {
  return bessel_eval(x, order, kK, std::numeric_limits<double>::max(), status);
}
double JIX_BeselYCallback(double x, double order, double, int, int *status) {
  return bessel_eval(x, order, kY, 1e8, status);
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

}  // extern "C"
