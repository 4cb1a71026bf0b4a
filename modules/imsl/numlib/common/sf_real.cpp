// Real special functions and distributions over GSL, Boost.Math and the
// Faddeeva function of libcerf. Domains are checked here before a library
// is called; GSL's own error handler is switched off at first use (its
// default aborts the process), Boost reports through errno, and nothing
// thrown inside may leave a kernel.
#include "sf_real.hpp"

#include "cbessel.hpp"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/cos_pi.hpp>
#include <boost/math/special_functions/ellint_rc.hpp>
#include <boost/math/special_functions/ellint_rd.hpp>
#include <boost/math/special_functions/ellint_rf.hpp>
#include <boost/math/special_functions/ellint_rg.hpp>
#include <boost/math/special_functions/ellint_rj.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/owens_t.hpp>
#include <boost/math/special_functions/sin_pi.hpp>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_airy.h>
#include <gsl/gsl_sf_bessel.h>
#include <gsl/gsl_sf_gamma.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
// Faddeeva's function w(z) = e^{-z^2} erfc(-iz) (libcerf)
double re_w_of_z(double x, double y);
double im_w_of_z(double x, double y);
}

namespace jixnum {

namespace {

// Variadic arguments cannot be handed on directly, so SfError::set and fatal both pass their
// va_list here. Text that does not fit e.text is cut off.
void set_v(SfError &e, int t, int c, const char *fmt, va_list ap) {
  e.type = t;
  e.code = c;
  std::vsnprintf(e.text, sizeof e.text, fmt, ap);
}

}  // namespace

// A later call replaces the type, code and text of an earlier one; callers that want to keep the
// first outcome test e.type beforehand.
void SfError::set(int t, int c, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  set_v(*this, t, c, fmt, ap);
  va_end(ap);
}

namespace {

namespace bp = boost::math::policies;
using Pol = bp::policy<bp::domain_error<bp::errno_on_error>, bp::pole_error<bp::errno_on_error>,
                       bp::overflow_error<bp::errno_on_error>, bp::underflow_error<bp::ignore_error>,
                       bp::denorm_error<bp::ignore_error>, bp::evaluation_error<bp::errno_on_error>,
                       bp::rounding_error<bp::errno_on_error>, bp::indeterminate_result_error<bp::errno_on_error>>;

constexpr double kPi = 3.141592653589793238462643383279502884;

// A fatal error: the message is filled in and the value is NaN.
double fatal(SfError &e, int code, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Type 4 is the threshold that finish and narrow test for. Returning NaN lets a kernel refuse an
// argument in one statement, return fatal(...).
double fatal(SfError &e, int code, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  set_v(e, 4, code, fmt, ap);
  va_end(ap);
  return NAN;
}

// The handler is a setting of the whole GSL library, so switching it off once is enough. Every
// kernel here that uses GSL calls this before its first GSL function, so that failures come back
// as status codes.
void gsl_quiet() {
  static std::once_flag once;
  std::call_once(once, [] { gsl_set_error_handler_off(); });
}

// The common ending of a kernel: NaN after a fatal error, overflow of a
// finite-argument result, underflow to 0 as a note.
double finish(double v, SfError &e, int underflow_code = kLargeArgUnderflow) {
  // This test comes first so that a specific message set earlier is not replaced by the general
  // overflow message below.
  if (e.type >= 4) return NAN;
  // Kernels also pass a NaN argument through finish, and it becomes a fatal error here.
  if (std::isinf(v) || std::isnan(v)) return fatal(e, kLargeArgOverflow, "The result overflows.");
  // Only subnormal results are flushed: 1e-310 lies below DBL_MIN (about 2.2e-308) and becomes 0
  // with a type 1 note. An exact 0 passes without a note, since for many functions it is a true
  // value.
  if (v != 0.0 && std::fabs(v) < DBL_MIN) {
    e.set(1, underflow_code, "The result underflows; it is set to zero.");
    return 0.0;
  }
  return v;
}

// The same for a function that is never 0 at these arguments: a 0 is an
// underflow.
double finish_nz(double v, SfError &e, int underflow_code = kLargeArgUnderflow) {
  // The test on e.type keeps a fatal error from being overwritten by the milder note.
  if (v == 0.0 && e.type < 4) {
    e.set(1, underflow_code, "The result underflows; it is set to zero.");
    return 0.0;
  }
  return finish(v, e, underflow_code);
}

// Exceptions from f end here, so none crosses into the exported C functions. The type 4 set in the
// handler makes a following finish return NaN with this message unchanged.
template <class F> double guarded(SfError &e, F &&f) {
  try {
    return f();
  } catch (...) {
    e.set(4, kLargeArgOverflow, "The function could not be evaluated at these arguments.");
    return NAN;
  }
}

bool bad(double x) { return std::isnan(x); }

// The argument checks several kernels share; each is true (and e filled in)
// when the argument is out of its domain.
bool bad_positive_x(double x, SfError &e) {
  // Zero gets its own code because the function has a singularity there. Writing the second test
  // as !(x > 0.0) sends NaN to the error branch too, which x <= 0.0 would not do.
  if (x == 0.0)
    fatal(e, kZeroArgOverflow, "The function is infinite at X = 0.");
  else if (!(x > 0.0))
    fatal(e, kNonPositiveArgument, "The argument X = %g must be positive.", x);
  else
    return false;
  return true;
}

// The type of df picks the overload. Real degrees of freedom may be fractional, so 0.5 is accepted
// here, while the integer version below starts at 1 and reports another code.
bool bad_df(double df, SfError &e) {
  if (df > 0.0) return false;
  fatal(e, kNonPositiveArgument, "The degrees of freedom DF = %g must be positive.", df);
  return true;
}

bool bad_df(int64_t df, SfError &e) {
  if (df >= 1) return false;
  fatal(e, kDfAtLeastOne, "The degrees of freedom DF = %lld must be at least 1.", static_cast<long long>(df));
  return true;
}

bool bad_df2(double df1, double df2, SfError &e) {
  if (df1 > 0.0 && df2 > 0.0) return false;
  fatal(e, kDfnOrDfdNegative, "The degrees of freedom DF1 = %g and DF2 = %g must be positive.", df1, df2);
  return true;
}

// A is tested first, so when both shapes are bad the error names A. Each has its own code, and NaN
// fails either test.
bool bad_shapes(double a, double b, SfError &e) {
  if (!(a > 0.0)) {
    fatal(e, kPinPositive, "The shape parameter A = %g must be positive.", a);
    return true;
  }
  if (!(b > 0.0)) {
    fatal(e, kQinPositive, "The shape parameter B = %g must be positive.", b);
    return true;
  }
  return false;
}

bool bad_xyz(double x, double y, double z, SfError &e) {
  if (x < 0 || y < 0 || z < 0) {
    fatal(e, kLessThanZero, "The arguments X = %g, Y = %g, Z = %g must not be negative.", x, y, z);
    return true;
  }
  return false;
}

}  // namespace

// Runs after a kernel has finished in double precision and applies the float range to its result:
// 1e39 is a fine double but exceeds FLT_MAX, and 1e-40 falls below FLT_MIN.
float narrow(double v, SfError &e) {
  if (e.type >= 4 || std::isnan(v)) return NAN;
  if (std::fabs(v) > FLT_MAX) return fatal(e, kLargeArgOverflow, "The result overflows in single precision.");
  if (v != 0.0 && std::fabs(v) < FLT_MIN) {
    // A note the kernel has already left is kept; the single-precision one is added only when
    // there is none.
    if (e.type < 1) e.set(1, kLargeArgUnderflow, "The result underflows in single precision; it is set to zero.");
    return 0.0f;
  }
  return static_cast<float>(v);
}

// ---- scaled Bessel functions of real argument ----

static double gsl_value(int status, double v, SfError &e, double x) {
  // For a finite v the product is a zero with the sign of v, which finish lets through without a
  // note.
  if (status == GSL_EUNDRFLW) return finish(0.0 * v, e);
  // Setting type 4 is enough to fail, because finish then ignores v and returns NaN.
  if (status != GSL_SUCCESS) e.set(4, kLargeArgOverflow, "The function cannot be evaluated at X = %g.", x);
  return finish(v, e);
}

// A GSL function of x, its status turned into the value or the error.
static double gsl_at(int (*fn)(double, gsl_sf_result *), double x, SfError &e) {
  gsl_sf_result r;
  int st = fn(x, &r);
  return gsl_value(st, r.val, e, x);
}

// The scaled function is e^x K0(x). It decays slowly for large x, where K0 itself would underflow,
// and has a logarithmic singularity at 0.
double bessel_k0_exp(double x, SfError &e) {
  gsl_quiet();
  if (bad_positive_x(x, e)) return NAN;
  return gsl_at(gsl_sf_bessel_K0_scaled_e, x, e);
}

double bessel_k1_exp(double x, SfError &e) {
  gsl_quiet();
  if (bad_positive_x(x, e)) return NAN;
  // K1(x) grows like 1/x near 0. The limit is about 4.5e-308, where 1/x is about 2.2e307, so such
  // arguments are refused with the small-argument code before GSL is asked.
  if (x < 2.0 * DBL_MIN) return fatal(e, kSmallArgOverflow, "The function overflows at X = %g.", x);
  return gsl_at(gsl_sf_bessel_K1_scaled_e, x, e);
}

// The scaled function e^-|x| I0(x) is even and defined for every real x, so NaN is the only
// argument handled separately.
double bessel_i0_exp(double x, SfError &e) {
  gsl_quiet();
  if (bad(x)) return finish(x, e);
  return gsl_at(gsl_sf_bessel_I0_scaled_e, x, e);
}

double bessel_i1_exp(double x, SfError &e) {
  gsl_quiet();
  if (bad(x)) return finish(x, e);
  // The limit keeps the short series exact to double precision: at x = 1e-4 the first omitted
  // term, x^6/9216, is about 1e-28.
  if (std::fabs(x) < 1e-4) {
    // e^-|x| (x/2)(1 + x^2/8 + x^4/192): GSL drops the exponential here
    double x2 = x * x;
    // The nested form multiplies out to the series above, since 8 * 24 = 192. The factor x carries
    // the sign, as I1 is odd, and a subnormal result is reported as caused by a small argument.
    return finish(std::exp(-std::fabs(x)) * 0.5 * x * (1.0 + x2 / 8.0 * (1.0 + x2 / 24.0)), e, kSmallArgUnderflow);
  }
  gsl_sf_result r;
  int st = gsl_sf_bessel_I1_scaled_e(x, &r);
  if (st == GSL_EUNDRFLW) {
    // e^-|x| I1(x) ~ x/2 for tiny x: the value is just not normal
    return finish(0.5 * x, e, kSmallArgUnderflow);
  }
  return gsl_value(st, r.val, e, x);
}

// ---- Fresnel integrals ----
//
// |x| <= 1: the power series. Otherwise, with a = sqrt(pi)/2 |x|,
// C + iS = (1+i)/2 (1 - e^{i pi x^2/2} w(a + ia)), where the phase is
// reduced exactly from x^2 (so that large x keep their accuracy).

namespace {

void fresnel_both(double x, double &c, double &s) {
  double ax = std::fabs(x);
  // Works on |x| and restores the sign at the end. Near 0 the closed form would subtract nearly
  // equal numbers, so the series is used there.
  if (ax <= 1.0) {
    double t = 0.5 * kPi * ax * ax;  // pi x^2 / 2
    double t2 = t * t;
    double termc = ax, terms = ax * t;
    double sc = ax, ss = ax * t / 3.0;
    // termc and terms hold the terms without their divisors 4n+1 and 4n+3, so each follows from
    // the last by one multiplication. At x = 1, t = 1.5708: C starts at 1 and gains -0.2467, S
    // starts at 0.5236 and gains -0.0923, on the way to 0.7799 and 0.4383.
    for (int n = 1; n < 60; ++n) {
      termc *= -t2 / ((2.0 * n - 1) * (2.0 * n));
      terms *= -t2 / ((2.0 * n) * (2.0 * n + 1));
      double dc = termc / (4.0 * n + 1), ds = terms / (4.0 * n + 3);
      sc += dc;
      ss += ds;
      // Both sums must have settled, to well below double rounding. The comparison is <= so that x
      // = 0, where every term is 0, stops on the first pass.
      if (std::fabs(dc) <= 1e-17 * std::fabs(sc) && std::fabs(ds) <= 1e-17 * std::fabs(ss)) break;
    }
    c = sc;
    s = ss;
  } else {
    // x^2 / 2 modulo 2, exactly: x*x = hi + lo
    double hi = ax * ax;
    // fma rounds once, so lo is exactly the part of the square that hi lost to rounding. For large
    // x that part matters to the phase.
    double lo = std::fma(ax, ax, -hi);
    // The phase is pi * r, and its cosine and sine repeat when r grows by 2; halving and fmod are
    // both exact. For x = 3, hi = 9 and lo = 0, so r = 4.5 mod 2 = 0.5, giving cosine 0 and sine
    // 1.
    double r = std::fmod(0.5 * hi, 2.0) + 0.5 * lo;
    double cp = boost::math::cos_pi(r), sp = boost::math::sin_pi(r);
    double a = 0.88622692545275801364908374167057259 * ax;  // sqrt(pi)/2
    double wr = re_w_of_z(a, a), wi = im_w_of_z(a, a);
    // q = 1 - e^{i phi} w
    double qr = 1.0 - (cp * wr - sp * wi);
    // Real and imaginary parts of the complex product are written out. As x grows w tends to 0 and
    // q to 1, so both integrals tend to 1/2, the limits fresnel_one returns at infinity.
    double qi = -(cp * wi + sp * wr);
    // (1+i)/2 q
    c = 0.5 * (qr - qi);
    s = 0.5 * (qr + qi);
  }
  // Both integrals are odd functions.
  if (x < 0.0) {
    c = -c;
    s = -s;
  }
}

// One of the two integrals with the common limits and ending.
double fresnel_one(double x, bool sine, SfError &e) {
  if (bad(x)) return finish(x, e);
  // The limits are returned directly, since an infinite argument would make the phase reduction
  // produce NaN.
  if (std::isinf(x)) return x > 0 ? 0.5 : -0.5;
  double c, s;
  fresnel_both(x, c, s);
  // At x = 0 the zero is exact and gets no note. Elsewhere a zero means underflow: S(x) behaves
  // like pi x^3 / 6, so x = 1e-110 would give about 5e-331, below the smallest double.
  return x == 0.0 ? 0.0 : finish_nz(sine ? s : c, e, kSmallArgUnderflow);
}

}  // namespace

double fresnel_s(double x, SfError &e) { return fresnel_one(x, true, e); }

double fresnel_c(double x, SfError &e) { return fresnel_one(x, false, e); }

// ---- Carlson's integrals, complete elliptic integrals ----

double carlson_rf(double x, double y, double z, SfError &e) {
  if (bad_xyz(x, y, z, e)) return NAN;
  // Each comparison counts as 0 or 1, so the sum is the number of zero arguments. With two of them
  // zero the integral diverges.
  if ((x == 0) + (y == 0) + (z == 0) > 1) return fatal(e, kArgZero, "At most one of the arguments may be zero.");
  return finish(guarded(e, [&] { return boost::math::ellint_rf(x, y, z, Pol()); }), e);
}

double carlson_rd(double x, double y, double z, SfError &e) {
  if (x < 0 || y < 0) return fatal(e, kLessThanZero, "The arguments X = %g and Y = %g must not be negative.", x, y);
  // The sum can stand for both being zero because negative values were refused on the line before.
  if (x + y == 0) return fatal(e, kArgZero, "X and Y must not both be zero.");
  if (!(z > 0)) return fatal(e, kNonPositiveArgument, "The argument Z = %g must be positive.", z);
  return finish(guarded(e, [&] { return boost::math::ellint_rd(x, y, z, Pol()); }), e);
}

double carlson_rc(double x, double y, SfError &e) {
  if (x < 0) return fatal(e, kLessThanZero, "The argument X = %g must not be negative.", x);
  // Only zero is excluded: for negative Y the integral is taken as a Cauchy principal value.
  if (y == 0) return fatal(e, kArgZero, "The argument Y must not be zero.");
  return finish(guarded(e, [&] { return boost::math::ellint_rc(x, y, Pol()); }), e);
}

double carlson_rj(double x, double y, double z, double p, SfError &e) {
  if (bad_xyz(x, y, z, e)) return NAN;
  if ((x == 0) + (y == 0) + (z == 0) > 1) return fatal(e, kArgZero, "At most one of X, Y and Z may be zero.");
  // As with Y in carlson_rc, a negative value is allowed and zero is not. The message calls this
  // argument RHO, while the code calls it p.
  if (p == 0) return fatal(e, kArgZero, "The argument RHO must not be zero.");
  return finish(guarded(e, [&] { return boost::math::ellint_rj(x, y, z, p, Pol()); }), e);
}

double ellip_k(double m, SfError &e) {
  if (m == 1.0) return fatal(e, kLargeArgOverflow, "The complete integral K(m) is infinite at m = 1.");
  // m is the parameter, the square of the modulus k, and negative values are valid. The formula is
  // K(m) = RF(0, 1-m, 1); for m = 0 it gives pi/2.
  if (!(m < 1.0)) return fatal(e, kLargeAbsArgFatal, "The parameter m = %g must be less than 1.", m);
  return finish(guarded(e, [&] { return boost::math::ellint_rf(0.0, 1.0 - m, 1.0, Pol()); }), e);
}

double ellip_e(double m, SfError &e) {
  // E(m) = 2 RG(0, 1-m, 1), which is finite at m = 1, unlike K(m), so that end is returned as its
  // exact value and not as an error.
  if (m == 1.0) return 1.0;
  if (!(m < 1.0)) return fatal(e, kLargeAbsArgFatal, "The parameter m = %g must not exceed 1.", m);
  return finish(guarded(e, [&] { return 2.0 * boost::math::ellint_rg(0.0, 1.0 - m, 1.0, Pol()); }), e);
}

// ---- Kelvin functions ----

double kelvin_fn(int which, double x, SfError &e) {
  if (bad(x)) return finish(x, e);
  // The order of this table is what gives the number which its meaning, so entries must not be
  // moved without changing the callers.
  static const KelvinKind kinds[8] = {KelvinKind::ber,  KelvinKind::bei,  KelvinKind::ker,  KelvinKind::kei,
                                      KelvinKind::dber, KelvinKind::dbei, KelvinKind::dker, KelvinKind::dkei};
  double v = 0;
  // The masked index stays within the eight entries. kelvin returns its outcome as a fault code
  // and the value through v; the switch turns the code into a message, with underflow as a note
  // and the other faults as fatal errors.
  BesselFault f = kelvin(kinds[which & 7], x, v);
  switch (f) {
    case BesselFault::none: break;
    case BesselFault::underflow:
      e.set(1, kLargeArgUnderflow, "The result underflows at X = %g; it is set to zero.", x);
      break;
    case BesselFault::zero_overflow: e.set(4, kZeroArgOverflow, "The function is infinite at X = 0."); break;
    case BesselFault::negative_order:
      e.set(4, kNonPositiveArgument, "The argument X = %g must not be negative.", x);
      break;
    case BesselFault::overflow: e.set(4, kLargeArgOverflow, "The function overflows at X = %g.", x); break;
    case BesselFault::no_convergence:
      e.set(4, kLargeArgOverflow, "The evaluation did not converge at X = %g.", x);
      break;
    case BesselFault::bad_argument: e.set(4, kLargeAbsArgFatal, "The argument X = %g is not finite.", x); break;
  }
  if (e.type >= 4) return NAN;
  return finish(v, e);
}

// ---- Airy functions ----

double airy_ai(double x, bool deriv, SfError &e) {
  gsl_quiet();
  if (bad(x)) return finish(x, e);
  // At plus infinity the function and its derivative are truly 0, so no note is left; minus
  // infinity is refused by way of NaN.
  if (std::isinf(x)) return x > 0 ? 0.0 : finish(NAN, e);
  gsl_sf_result r;
  int st = deriv ? gsl_sf_airy_Ai_deriv_e(x, GSL_PREC_DOUBLE, &r) : gsl_sf_airy_Ai_e(x, GSL_PREC_DOUBLE, &r);
  // Neither Ai nor its derivative has a zero for x > 0, so a 0 there is an underflow even when GSL
  // reports success. For negative x both oscillate, and a zero may be genuine.
  if (st == GSL_EUNDRFLW || (st == GSL_SUCCESS && r.val == 0.0 && x > 0)) {
    e.set(1, kLargeArgUnderflow, "The function underflows at X = %g; it is set to zero.", x);
    return 0.0;
  }
  if (st != GSL_SUCCESS) return fatal(e, kLargeArgOverflow, "The function cannot be evaluated at X = %g.", x);
  return finish(r.val, e);
}

double airy_bi(double x, bool deriv, SfError &e) {
  gsl_quiet();
  if (bad(x)) return finish(x, e);
  gsl_sf_result r;
  int st = deriv ? gsl_sf_airy_Bi_deriv_e(x, GSL_PREC_DOUBLE, &r) : gsl_sf_airy_Bi_e(x, GSL_PREC_DOUBLE, &r);
  // Testing the value as well as the status catches an infinite or NaN result that came without an
  // overflow status.
  if (st == GSL_EOVRFLW || !std::isfinite(r.val))
    return fatal(e, kLargeArgOverflow, "The function overflows at X = %g.", x);
  if (st != GSL_SUCCESS) return fatal(e, kLargeArgOverflow, "The function cannot be evaluated at X = %g.", x);
  return finish(r.val, e);
}

// ---- error function, gamma and beta ----

double erf_fn(double x, SfError &e) {
  if (bad(x)) return finish(x, e);
  // Near 0 erf(x) is about 1.128 x, so a subnormal result comes from a tiny argument, hence the
  // small-argument code. erf(0) = 0 passes without a note.
  return finish(std::erf(x), e, kSmallArgUnderflow);
}

double erfc_fn(double x, SfError &e) {
  if (bad(x)) return finish(x, e);
  // The limits at infinity are exact and leave no note. A finite argument such as x = 30 also
  // gives 0, but finish_nz reports that as an underflow.
  if (std::isinf(x)) return x > 0 ? 0.0 : 2.0;
  return finish_nz(std::erfc(x), e);
}

double erf_inv_fn(double x, SfError &e) {
  // The ends are tested before the interval, so that plus and minus 1 are reported as an infinite
  // inverse and not as an argument out of range; NaN falls to the second test.
  if (std::fabs(x) == 1.0) return fatal(e, kInverseOverflow, "The inverse error function is infinite at X = %g.", x);
  if (!(std::fabs(x) < 1.0)) return fatal(e, kPOutsideOpenInterval, "The argument X = %g must lie in (-1, 1).", x);
  return finish(guarded(e, [&] { return boost::math::erf_inv(x, Pol()); }), e);
}

double erfc_inv_fn(double x, SfError &e) {
  // erfc runs from 2 down to 0, so its inverse is infinite at both of these ends.
  if (x == 0.0 || x == 2.0)
    return fatal(e, kInverseOverflow, "The inverse complementary error function is infinite at X = %g.", x);
  if (!(x > 0.0 && x < 2.0)) return fatal(e, kPOutsideOpenInterval, "The argument X = %g must lie in (0, 2).", x);
  return finish(guarded(e, [&] { return boost::math::erfc_inv(x, Pol()); }), e);
}

double gamma_fn(double x, SfError &e) {
  if (bad(x)) return finish(x, e);
  // A value equal to its floor is an integer, so this picks out the poles 0, -1, -2 and so on;
  // -2.5 has floor -3 and goes on.
  if (x <= 0.0 && x == std::floor(x))
    return fatal(e, kNegativeInteger, "The gamma function has a pole at X = %g.", x);
  if (x > 171.62437695630272) return fatal(e, kLargeArgOverflow, "The gamma function overflows at X = %g.", x);
  // Between the poles this far down the magnitude lies below the smallest double, so zero is
  // returned without asking Boost. From -190 upwards subnormal results are left to finish.
  if (x < -190.0) {
    e.set(1, kLargeAbsArgUnderflow, "The gamma function underflows at X = %g; it is set to zero.", x);
    return 0.0;
  }
  return finish(guarded(e, [&] { return boost::math::tgamma(x, Pol()); }), e, kLargeAbsArgUnderflow);
}

// Gives the logarithm of |Gamma(x)|, so for negative x the sign of Gamma is lost. Zeros at x = 1
// and x = 2 are true values, which is why finish is used and not finish_nz.
double lngamma_fn(double x, SfError &e) {
  if (bad(x)) return finish(x, e);
  if (x <= 0.0 && x == std::floor(x))
    return fatal(e, kNegativeInteger, "The gamma function has a pole at X = %g.", x);
  if (std::isinf(x)) return fatal(e, kLargeArgOverflow, "ln|Gamma(X)| overflows at X = %g.", x);
  return finish(guarded(e, [&] { return boost::math::lgamma(x, Pol()); }), e);
}

double beta_fn(double a, double b, SfError &e) {
  if (!(a > 0.0) || !(b > 0.0))
    return fatal(e, kBetaNegArg, "Both arguments A = %g and B = %g must be positive.", a, b);
  double v = guarded(e, [&] { return boost::math::beta(a, b, Pol()); });
  // B(a, b) is positive for valid arguments, so a 0 must be an underflow. When guarded caught an
  // exception, v is NaN, both tests are false, and finish returns NaN with the message kept.
  if (v == 0.0) {
    e.set(1, kBetaUnderflow, "The beta function underflows at A = %g, B = %g; it is set to zero.", a, b);
    return 0.0;
  }
  // B behaves like 1/a + 1/b for small arguments, so an infinite value is blamed on a small A or
  // B.
  if (std::isinf(v)) return fatal(e, kSmallArgOverflow, "The beta function overflows at A = %g, B = %g.", a, b);
  return finish(v, e, kBetaUnderflow);
}

// Computing the logarithm directly keeps a finite answer for arguments where beta_fn would already
// underflow to 0.
double lnbeta_fn(double a, double b, SfError &e) {
  gsl_quiet();
  if (!(a > 0.0) || !(b > 0.0))
    return fatal(e, kBetaNegArg, "Both arguments A = %g and B = %g must be positive.", a, b);
  gsl_sf_result r;
  if (gsl_sf_lnbeta_e(a, b, &r) != GSL_SUCCESS)
    return fatal(e, kLargeArgOverflow, "ln B(A, B) cannot be evaluated at A = %g, B = %g.", a, b);
  return finish(r.val, e);
}

// This is the incomplete integral without division by Gamma(a); gamma_cdf gives the normalised
// one. It can therefore exceed the double range, for example when a is over 172 and x is large.
double gamma_lower(double a, double x, SfError &e) {
  if (!(a > 0.0)) return fatal(e, kFirstArgLtZero, "The argument A = %g must be positive.", a);
  if (!(x >= 0.0)) return fatal(e, kSecondArgLtZero, "The argument X = %g must not be negative.", x);
  if (x == 0.0) return 0.0;
  double v = guarded(e, [&] { return boost::math::tgamma_lower(a, x, Pol()); });
  if (std::isinf(v))
    return fatal(e, kXAndATooLarge, "The incomplete gamma function overflows at A = %g, X = %g.", a, x);
  return finish(v, e);
}

// The value is the regularised ratio, between 0 and 1. Unlike beta_cdf, which returns 0 or 1 for x
// outside the interval, this refuses such an x. Boost takes x last, so the order changes in the
// call.
double beta_inc(double x, double a, double b, SfError &e) {
  if (!(a > 0.0)) return fatal(e, kPinPositive, "The argument A = %g must be positive.", a);
  if (!(b > 0.0)) return fatal(e, kQinPositive, "The argument B = %g must be positive.", b);
  if (!(x >= 0.0 && x <= 1.0)) return fatal(e, kNeedZeroLtPLtOne, "The argument X = %g must lie in [0, 1].", x);
  return finish(guarded(e, [&] { return boost::math::ibeta(a, b, x, Pol()); }), e);
}

// ---- distributions ----

namespace {

// A probability argument of an inverse: p in [0, 1]; where the inverse is
// infinite (lo or hi excluded) a fatal error.
bool check_prob(double p, bool lo_finite, bool hi_finite, SfError &e) {
  // Writing the range as a negated test refuses NaN as well.
  if (!(p >= 0.0 && p <= 1.0)) {
    e.set(4, kBadProbability, "The probability P = %g must lie in [0, 1].", p);
    return false;
  }
  // The flags say whether the inverse is finite at p = 0 and at p = 1. The normal and t inverses
  // pass false for both, chi-squared and F pass true for 0 only, and beta passes true for both.
  if ((p == 0.0 && !lo_finite) || (p == 1.0 && !hi_finite)) {
    e.set(4, kInverseOverflow, "The inverse is infinite at P = %g.", p);
    return false;
  }
  return true;
}

}  // namespace

double normal_cdf(double x, SfError &e) {
  if (bad(x)) return finish(x, e);
  // Phi(x) = erfc(-x/sqrt 2)/2
  double v = 0.5 * std::erfc(-x * 0.70710678118654752440084436210484904);
  // Going through erfc keeps the lower tail accurate, but at x = -40, for example, it is still too
  // small for a double, and the 0 gets a note. From -1e300 down to minus infinity the 0 passes
  // silently.
  if (v == 0.0 && x > -1e300) {
    if (!std::isinf(x))
      e.set(1, kNormalUnderflow, "The normal distribution function underflows at X = %g; it is set to zero.", x);
    return 0.0;
  }
  return finish(v, e, kNormalUnderflow);
}

// Inverts Phi(x) = erfc(-x/sqrt 2)/2. Small p keep their precision since nothing is subtracted
// from 1; p = 0.5 gives erfc_inv(1) = 0.
double normal_inv(double p, SfError &e) {
  if (!check_prob(p, false, false, e)) return NAN;
  return finish(
      guarded(e, [&] { return -1.41421356237309504880168872420969808 * boost::math::erfc_inv(2.0 * p, Pol()); }), e);
}

double chisq_cdf(double x, double df, SfError &e) {
  if (bad_df(df, e)) return NAN;
  // The distribution has no mass below 0, so such x give an exact 0; NaN also fails x > 0 and is
  // separated out here.
  if (!(x > 0.0)) return bad(x) ? finish(x, e) : 0.0;
  // The distribution function is P(df/2, x/2). With df = 2 and x = 2 that is P(1, 1) = 1 - 1/e,
  // about 0.632.
  return finish(guarded(e, [&] { return boost::math::gamma_p(0.5 * df, 0.5 * x, Pol()); }), e);
}

double chisq_inv(double p, double df, SfError &e) {
  if (bad_df(df, e)) return NAN;
  if (!check_prob(p, true, false, e)) return NAN;
  // The lower end of the support is returned directly; p = 1 was already refused by check_prob.
  if (p == 0.0) return 0.0;
  return finish(guarded(e, [&] { return 2.0 * boost::math::gamma_p_inv(0.5 * df, p, Pol()); }), e);
}

double chisq_nc_cdf(double x, double df, double lambda, SfError &e) {
  if (bad_df(df, e)) return NAN;
  if (!(lambda >= 0.0))
    return fatal(e, kArgLessThanZero, "The noncentrality LAMBDA = %g must not be negative.", lambda);
  if (!(x > 0.0)) return bad(x) ? finish(x, e) : 0.0;
  // With no noncentrality the central routine gives the same distribution. All checks have run by
  // now, so a bad df or lambda is reported the same way on both paths.
  if (lambda == 0.0) return chisq_cdf(x, df, e);
  return finish(guarded(e,
                        [&] {
                          return boost::math::cdf(
                              boost::math::non_central_chi_squared_distribution<double, Pol>(df, lambda), x);
                        }),
                e);
}

double chisq_nc_inv(double p, double df, double lambda, SfError &e) {
  if (bad_df(df, e)) return NAN;
  if (!(lambda >= 0.0))
    return fatal(e, kArgLessThanZero, "The noncentrality LAMBDA = %g must not be negative.", lambda);
  // The probability is checked before the central case is split off, so chisq_inv repeats checks
  // that have already passed.
  if (!check_prob(p, true, false, e)) return NAN;
  if (p == 0.0) return 0.0;
  if (lambda == 0.0) return chisq_inv(p, df, e);
  return finish(guarded(e,
                        [&] {
                          return boost::math::quantile(
                              boost::math::non_central_chi_squared_distribution<double, Pol>(df, lambda), p);
                        }),
                e);
}

double t_cdf(double t, double df, SfError &e) {
  if (bad_df(df, e)) return NAN;
  if (bad(t)) return finish(t, e);
  // The limits at infinity are returned without asking Boost.
  if (std::isinf(t)) return t > 0 ? 1.0 : 0.0;
  return finish(
      guarded(e, [&] { return boost::math::cdf(boost::math::students_t_distribution<double, Pol>(df), t); }), e);
}

double t_inv(double p, double df, SfError &e) {
  if (bad_df(df, e)) return NAN;
  if (!check_prob(p, false, false, e)) return NAN;
  return finish(
      guarded(e, [&] { return boost::math::quantile(boost::math::students_t_distribution<double, Pol>(df), p); }),
      e);
}

double gamma_cdf(double x, double a, SfError &e) {
  if (!(a > 0.0)) return fatal(e, kShapeNegative, "The shape parameter A = %g must be positive.", a);
  // The scale is 1; a caller with another scale has to divide x by it first.
  if (!(x > 0.0)) return bad(x) ? finish(x, e) : 0.0;
  return finish(guarded(e, [&] { return boost::math::gamma_p(a, x, Pol()); }), e);
}

double f_cdf(double x, double df1, double df2, SfError &e) {
  if (bad_df2(df1, df2, e)) return NAN;
  if (!(x > 0.0)) return bad(x) ? finish(x, e) : 0.0;
  if (std::isinf(x)) return 1.0;
  return finish(
      guarded(e, [&] { return boost::math::cdf(boost::math::fisher_f_distribution<double, Pol>(df1, df2), x); }), e);
}

double f_inv(double p, double df1, double df2, SfError &e) {
  if (bad_df2(df1, df2, e)) return NAN;
  if (!check_prob(p, true, false, e)) return NAN;
  // p = 0 maps to the lower end of the support, which is 0 whatever the degrees of freedom.
  if (p == 0.0) return 0.0;
  return finish(
      guarded(e,
              [&] { return boost::math::quantile(boost::math::fisher_f_distribution<double, Pol>(df1, df2), p); }),
      e);
}

double beta_cdf(double x, double a, double b, SfError &e) {
  if (bad_shapes(a, b, e)) return NAN;
  if (bad(x)) return finish(x, e);
  // x outside (0, 1) is valid for a distribution function: all mass lies inside, so the value is
  // exactly 0 or 1.
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  return finish(guarded(e, [&] { return boost::math::ibeta(a, b, x, Pol()); }), e);
}

double beta_inv(double p, double a, double b, SfError &e) {
  if (bad_shapes(a, b, e)) return NAN;
  // Both ends are finite, so this refuses nothing but a p outside [0, 1]; the exact ends follow on
  // the next lines.
  if (!check_prob(p, true, true, e)) return NAN;
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;
  return finish(guarded(e, [&] { return boost::math::ibeta_inv(a, b, p, Pol()); }), e);
}

// Phi2(h, k; rho) through Owen's T:
// Phi2 = (Phi(h) + Phi(k))/2 - T(h, a_h) - T(k, a_k) - beta,
// a_h = (k - rho h)/(h sqrt(1-rho^2)), a_k = (h - rho k)/(k sqrt(1-rho^2)),
// beta = 1/2 when h k < 0 or (h k = 0 and h + k < 0), else 0.
double binormal_cdf(double h, double k, double rho, SfError &e) {
  if (!(rho >= -1.0 && rho <= 1.0))
    return fatal(e, kPOutsideExclusive, "The correlation RHO = %g must lie in [-1, 1].", rho);
  if (bad(h) || bad(k)) return finish(NAN, e);
  // The marginal probabilities may underflow without harm to the joint one, so their notes go to a
  // scratch object and not to e.
  SfError ignore;
  double ph = normal_cdf(h, ignore), pk = normal_cdf(k, ignore);
  // At rho = 1 both variables are the same, so the smaller limit decides.
  if (rho == 1.0) return finish(std::min(ph, pk), e, kNormalUnderflow);
  // At rho = -1 the second variable is minus the first, so the event is -k <= X <= h with
  // probability Phi(h) - Phi(-k). When h < -k it is empty, and the maximum turns the negative
  // difference into 0.
  if (rho == -1.0) return finish(std::max(0.0, ph - normal_cdf(-k, ignore)), e, kNormalUnderflow);
  if (rho == 0.0) return finish(ph * pk, e, kNormalUnderflow);
  // The product form loses less to cancellation than 1 - rho * rho when rho is close to 1 or -1.
  // The two ends have returned already, so r is positive and can be divided by.
  double r = std::sqrt((1.0 - rho) * (1.0 + rho));
  auto owen = [&](double x, double other) {
    // T(x, (other - rho x)/(x r)), with the limits for x = 0
    double num = other - rho * x;
    // T(0, a) is atan(a)/(2 pi), and as x goes to 0 the second argument goes to plus or minus
    // infinity, hence a quarter with the sign of num.
    if (x == 0.0) {
      if (num == 0.0) return 0.0;
      return num > 0 ? 0.25 : -0.25;
    }
    return boost::math::owens_t(x, num / (x * r), Pol());
  };
  double v = guarded(e, [&] {
    // Here both Owen terms would have the undefined ratio 0/0, so the closed form is used. For rho
    // = 0.5 it gives 1/4 + 1/12 = 1/3.
    if (h == 0.0 && k == 0.0) return 0.25 + std::asin(rho) / (2.0 * kPi);
    double b = (h * k < 0.0 || (h * k == 0.0 && h + k < 0.0)) ? 0.5 : 0.0;
    return 0.5 * (ph + pk) - owen(h, k) - owen(k, h) - b;
  });
  // The terms nearly cancel when the probability is tiny, and rounding can leave a small negative
  // number; that is set to 0.
  if (v < 0.0 && v > -1e-15) v = 0.0;
  return finish(v, e, kNormalUnderflow);
}

double nct_cdf(double t, int64_t df, double delta, SfError &e) {
  // df is an integer here, so the integer overload applies and the smallest accepted value is 1.
  if (bad_df(df, e)) return NAN;
  if (bad(t) || bad(delta)) return finish(NAN, e);
  if (delta == 0.0) return t_cdf(t, static_cast<double>(df), e);
  return finish(guarded(e,
                        [&] {
                          return boost::math::cdf(
                              boost::math::non_central_t_distribution<double, Pol>(static_cast<double>(df), delta),
                              t);
                        }),
                e);
}

double nct_inv(double p, int64_t df, double delta, SfError &e) {
  if (bad_df(df, e)) return NAN;
  if (!check_prob(p, false, false, e)) return NAN;
  // delta = 0 is the ordinary t distribution, so the work passes to t_inv with df converted to a
  // real.
  if (delta == 0.0) return t_inv(p, static_cast<double>(df), e);
  return finish(guarded(e,
                        [&] {
                          return boost::math::quantile(
                              boost::math::non_central_t_distribution<double, Pol>(static_cast<double>(df), delta),
                              p);
                        }),
                e);
}

double poisson_cdf(int64_t k, double theta, SfError &e) {
  if (!(theta > 0.0)) return fatal(e, kThetaPositive, "The mean THETA = %g must be positive.", theta);
  // A count cannot be negative, so the probability is exactly 0. This also keeps the first
  // argument of gamma_q at 1 or more; k = 0 gives Q(1, theta) = e^-theta.
  if (k < 0) return 0.0;
  // P(X <= k) = Q(k+1, theta)
  return finish(guarded(e, [&] { return boost::math::gamma_q(static_cast<double>(k) + 1.0, theta, Pol()); }), e);
}

double hypergeo_cdf(int64_t k, int64_t n, int64_t m, int64_t l, SfError &e) {
  if (n < 0 || m < 0 || l < 0) {
    e.set(4, kArgLessThanZero, "N = %lld, M = %lld and L = %lld must not be negative.", static_cast<long long>(n),
          static_cast<long long>(m), static_cast<long long>(l));
    return NAN;
  }
  if (n > l || m > l) {
    e.set(4, kLotSizeTooSmall, "The lot size L = %lld is smaller than N = %lld or M = %lld.",
          static_cast<long long>(l), static_cast<long long>(n), static_cast<long long>(m));
    return NAN;
  }
  // The parameters are converted to unsigned below. Since n and m are at most l, testing l covers
  // all three, and it also keeps n + m - l far from overflow.
  if (l > 0xffffffffLL)
    return fatal(e, kLargeArgOverflow, "The lot size L = %lld is too large.", static_cast<long long>(l));
  // lo and hi bound the possible counts. With l = 10, n = 6 and m = 7 at least 3 and at most 6 can
  // occur, so k = 2 gives 0 and k = 6 gives 1.
  int64_t lo = std::max<int64_t>(0, n + m - l), hi = std::min(n, m);
  if (k < lo) return 0.0;
  if (k >= hi) return 1.0;
  return finish(guarded(e,
                        [&] {
                          boost::math::hypergeometric_distribution<double, Pol> d(
                              static_cast<unsigned>(m), static_cast<unsigned>(n), static_cast<unsigned>(l));
                          // The two returns above leave lo <= k < hi, so k is not negative and
                          // converts to unsigned unchanged.
                          return boost::math::cdf(d, static_cast<unsigned>(k));
                        }),
                e);
}

double binomial_cdf(int64_t k, int64_t n, double p, SfError &e) {
  if (n < 0)
    return fatal(e, kNeedNPositive, "The number of trials N = %lld must not be negative.",
                 static_cast<long long>(n));
  if (!(p >= 0.0 && p <= 1.0)) return fatal(e, kBadProbability, "The probability P = %g must lie in [0, 1].", p);
  if (k < 0) return 0.0;
  // From here on k < n holds, so n - k is at least 1, as the incomplete beta function needs. This
  // also settles n = 0, and it must precede the p = 1 case, where all n trials succeed and P(X <=
  // k) is 0 only for k < n.
  if (k >= n) return 1.0;
  if (p == 0.0) return 1.0;
  if (p == 1.0) return 0.0;
  // P(X <= k) = I_{1-p}(n-k, k+1)
  return finish(
      guarded(
          e,
          [&] { return boost::math::ibetac(static_cast<double>(k) + 1.0, static_cast<double>(n - k), p, Pol()); }),
      e);
}

}  // namespace jixnum
