// Modified and ordinary Bessel functions I, J, K, Y of real order and
// complex argument, principal branches with the cut on the negative real
// axis (the upper side, arg z = pi, belongs to the cut's value).
#pragma once

#include <complex>

namespace jixnum {

using cplx = std::complex<double>;

enum class BesselKind { I, J, K, Y };

// What went wrong while evaluating a sequence; the most serious is kept.
enum class BesselFault {
  none,
  underflow,       // a value fell below the smallest normal number; it is 0
  zero_overflow,   // K or Y at z = 0
  overflow,        // a value exceeds the largest double
  negative_order,  // the first order is negative
  bad_argument,    // z or the order is not finite, or an order above kMaxOrder
  no_convergence,  // a continued fraction did not settle
};

// The largest order evaluated: beyond it the recurrences and continued
// fractions would take too long.
constexpr double kMaxOrder = 1000.0;

// Fills out[0..m-1] with the function of orders nu, nu+1, ..., nu+m-1 at z.
// Values that overflow are set to NaN, values that underflow to 0.
BesselFault complex_bessel(BesselKind kind, double nu, cplx z, int m, cplx *out);

// Kelvin functions of order 0 and their first derivatives (x real).
// ber + i bei = J0(x e^{3 pi i/4}),  ker + i kei = K0(x e^{pi i/4}).
enum class KelvinKind { ber, bei, ker, kei, dber, dbei, dker, dkei };
BesselFault kelvin(KelvinKind kind, double x, double &out);

}  // namespace jixnum
