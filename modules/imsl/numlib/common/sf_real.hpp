// Real special functions and distribution functions of the numerical
// libraries, in double precision. Each kernel returns its value and, when
// the arguments lie outside its domain or the value cannot be represented,
// fills an SfError: type 4 (fatal, the value is NaN) with one of the
// library codes 9001-9070, or type 1 (note) for an underflow to 0.
#pragma once

#include <cstdint>

namespace jixnum {

struct SfError {
  int type = 0;
  int code = 0;
  char text[160] = {0};
  void set(int t, int c, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
};

// Library codes used by the kernels (present in both error tables unless
// marked math).
enum SfCode : int {
  kNegativeInteger = 9006,
  kInverseOverflow = 9008,
  kLargeArgOverflow = 9009,
  kXAndATooLarge = 9010,
  kZeroArgOverflow = 9011,
  kSmallArgOverflow = 9012,
  kSmallArgUnderflow = 9014,
  kLargeArgUnderflow = 9015,
  kLargeAbsArgUnderflow = 9016,
  kBetaUnderflow = 9018,
  kNormalUnderflow = 9019,
  kArgZero = 9024,
  kLargeAbsArgFatal = 9026,  // math
  kNonPositiveArgument = 9027,
  kBetaNegArg = 9031,
  kFirstArgLtZero = 9032,
  kSecondArgLtZero = 9033,
  kNeedZeroLtPLtOne = 9041,
  kDfAtLeastOne = 9042,
  kPOutsideOpenInterval = 9043,
  kPinPositive = 9044,
  kQinPositive = 9045,
  kPOutsideExclusive = 9046,
  kDfnOrDfdNegative = 9048,
  kLessThanZero = 9054,
  kArgLessThanZero = 9055,
  kShapeNegative = 9056,
  kNeedNPositive = 9058,
  kBadProbability = 9059,
  kLotSizeTooSmall = 9062,
  kThetaPositive = 9064,
};

// Narrows a double result to single precision: overflow becomes a fatal
// error, a value below the smallest normal float a note and 0.
float narrow(double v, SfError &e);

// Bessel functions of real argument, exponentially scaled.
double bessel_k0_exp(double x, SfError &e);  // e^x K0(x)
double bessel_k1_exp(double x, SfError &e);
double bessel_i0_exp(double x, SfError &e);  // e^-|x| I0(x)
double bessel_i1_exp(double x, SfError &e);

// Fresnel integrals S(x) = int_0^x sin(pi t^2/2) dt and C(x).
double fresnel_s(double x, SfError &e);
double fresnel_c(double x, SfError &e);

// Carlson's integrals and the complete elliptic integrals of parameter m.
double carlson_rf(double x, double y, double z, SfError &e);
double carlson_rd(double x, double y, double z, SfError &e);
double carlson_rc(double x, double y, SfError &e);  // principal value for y < 0
double carlson_rj(double x, double y, double z, double p, SfError &e);
double ellip_k(double m, SfError &e);
double ellip_e(double m, SfError &e);

// Kelvin functions of order 0 and their derivatives; which: 0 ber, 1 bei,
// 2 ker, 3 kei, 4..7 the derivatives in the same order.
double kelvin_fn(int which, double x, SfError &e);

// Airy functions; deriv selects Ai' or Bi'.
double airy_ai(double x, bool deriv, SfError &e);
double airy_bi(double x, bool deriv, SfError &e);

double erf_fn(double x, SfError &e);
double erfc_fn(double x, SfError &e);
double erf_inv_fn(double x, SfError &e);
double erfc_inv_fn(double x, SfError &e);
double gamma_fn(double x, SfError &e);
double lngamma_fn(double x, SfError &e);  // ln |Gamma(x)|
double beta_fn(double a, double b, SfError &e);
double lnbeta_fn(double a, double b, SfError &e);
double gamma_lower(double a, double x, SfError &e);         // gamma(a, x)
double beta_inc(double x, double a, double b, SfError &e);  // I_x(a, b)

// Distribution functions and their inverses.
double normal_cdf(double x, SfError &e);
double normal_inv(double p, SfError &e);
double chisq_cdf(double x, double df, SfError &e);
double chisq_inv(double p, double df, SfError &e);
double chisq_nc_cdf(double x, double df, double lambda, SfError &e);
double chisq_nc_inv(double p, double df, double lambda, SfError &e);
double t_cdf(double t, double df, SfError &e);
double t_inv(double p, double df, SfError &e);
double gamma_cdf(double x, double a, SfError &e);  // P(a, x)
double f_cdf(double x, double df1, double df2, SfError &e);
double f_inv(double p, double df1, double df2, SfError &e);
double beta_cdf(double x, double a, double b, SfError &e);
double beta_inv(double p, double a, double b, SfError &e);
double binormal_cdf(double x, double y, double rho, SfError &e);
double nct_cdf(double t, int64_t df, double delta, SfError &e);
double nct_inv(double p, int64_t df, double delta, SfError &e);
double poisson_cdf(int64_t k, double theta, SfError &e);
double hypergeo_cdf(int64_t k, int64_t n, int64_t m, int64_t l, SfError &e);
double binomial_cdf(int64_t k, int64_t n, double p, SfError &e);

}  // namespace jixnum
