// Special functions of the math library.
//
// Contracts: every export takes its inputs as positional real words (R:
// FLT in the single-precision export, DBL in the double one), knows no
// option (the list after them is the ending 0; any other code is
// MATH_UNKNOWN_OPTION) and returns R. Single-precision exports compute in
// double and narrow the value. Arguments outside the domain are a fatal
// error (type 4, value NaN) with a code of the 9001-9070 runs; a value
// that underflows is 0 with a note (type 1).
//
//   export (single, double)  words         value
//   imsl_20207, 20208        R x           e^x K0(x), x > 0
//   imsl_20209, 20210        R x           e^x K1(x), x > 0
//   imsl_20203, 20204        R x           e^-|x| I0(x)
//   imsl_20205, 20206        R x           e^-|x| I1(x)
//   imsl_20447, 20448        R x           S(x) = int_0^x sin(pi t^2/2) dt
//   imsl_20445, 20446        R x           C(x) = int_0^x cos(pi t^2/2) dt
//   imsl_20439, 20440        R x, y, z     Carlson RF(x, y, z)
//   imsl_20437, 20438        R x, y, z     Carlson RD(x, y, z)
//   imsl_20435, 20436        R x, y        Carlson RC(x, y), principal value for y < 0
//   imsl_20441, 20442        R x, y, z, p  Carlson RJ(x, y, z, p), principal value for p < 0
//   imsl_20431, 20432        R m           E(m), m <= 1
//   imsl_20433, 20434        R m           K(m), m < 1
//   imsl_20459, 20460        R x           ber0(x)     imsl_20467, 20468  ber0'(x)
//   imsl_20461, 20462        R x           bei0(x)     imsl_20469, 20470  bei0'(x)
//   imsl_20463, 20464        R x           ker0(x)     imsl_20471, 20472  ker0'(x)  (x >= 0)
//   imsl_20465, 20466        R x           kei0(x)     imsl_20473, 20474  kei0'(x)  (x >= 0)
//   imsl_20409, 20410        R x           Ai(x)       imsl_20411, 20412  Ai'(x)
//   imsl_20413, 20414        R x           Bi(x)       imsl_20415, 20416  Bi'(x)
//   imsl_20179, 20180        R x           erf(x)      imsl_20183, 20184  erf^-1(x), |x| < 1
//   imsl_20181, 20182        R x           erfc(x)     imsl_20185, 20186  erfc^-1(x), 0 < x < 2
//   imsl_20227, 20228        R x           Gamma(x)
//   imsl_20229, 20230        R x           ln |Gamma(x)|
//   imsl_20257, 20258        R a, b        B(a, b), a, b > 0
//   imsl_20261, 20262        R a, b        ln B(a, b)
//   imsl_20231, 20232        R a, x        lower incomplete gamma(a, x), a > 0, x >= 0
//   imsl_20259, 20260        R x, a, b     I_x(a, b), 0 <= x <= 1
#include "sf_export.hpp"

using namespace jixnum;

JIXNUM_SF_PAIR(imsl_20207, imsl_20208, "R", bessel_k0_exp(r[0], e))
JIXNUM_SF_PAIR(imsl_20209, imsl_20210, "R", bessel_k1_exp(r[0], e))
JIXNUM_SF_PAIR(imsl_20203, imsl_20204, "R", bessel_i0_exp(r[0], e))
JIXNUM_SF_PAIR(imsl_20205, imsl_20206, "R", bessel_i1_exp(r[0], e))
JIXNUM_SF_PAIR(imsl_20447, imsl_20448, "R", fresnel_s(r[0], e))
JIXNUM_SF_PAIR(imsl_20445, imsl_20446, "R", fresnel_c(r[0], e))
JIXNUM_SF_PAIR(imsl_20439, imsl_20440, "RRR", carlson_rf(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsl_20437, imsl_20438, "RRR", carlson_rd(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsl_20435, imsl_20436, "RR", carlson_rc(r[0], r[1], e))
JIXNUM_SF_PAIR(imsl_20441, imsl_20442, "RRRR", carlson_rj(r[0], r[1], r[2], r[3], e))
JIXNUM_SF_PAIR(imsl_20431, imsl_20432, "R", ellip_e(r[0], e))
JIXNUM_SF_PAIR(imsl_20433, imsl_20434, "R", ellip_k(r[0], e))
JIXNUM_SF_PAIR(imsl_20459, imsl_20460, "R", kelvin_fn(0, r[0], e))
JIXNUM_SF_PAIR(imsl_20461, imsl_20462, "R", kelvin_fn(1, r[0], e))
JIXNUM_SF_PAIR(imsl_20463, imsl_20464, "R", kelvin_fn(2, r[0], e))
JIXNUM_SF_PAIR(imsl_20465, imsl_20466, "R", kelvin_fn(3, r[0], e))
JIXNUM_SF_PAIR(imsl_20467, imsl_20468, "R", kelvin_fn(4, r[0], e))
JIXNUM_SF_PAIR(imsl_20469, imsl_20470, "R", kelvin_fn(5, r[0], e))
JIXNUM_SF_PAIR(imsl_20471, imsl_20472, "R", kelvin_fn(6, r[0], e))
JIXNUM_SF_PAIR(imsl_20473, imsl_20474, "R", kelvin_fn(7, r[0], e))
JIXNUM_SF_PAIR(imsl_20409, imsl_20410, "R", airy_ai(r[0], false, e))
JIXNUM_SF_PAIR(imsl_20411, imsl_20412, "R", airy_ai(r[0], true, e))
JIXNUM_SF_PAIR(imsl_20413, imsl_20414, "R", airy_bi(r[0], false, e))
JIXNUM_SF_PAIR(imsl_20415, imsl_20416, "R", airy_bi(r[0], true, e))
JIXNUM_SF_PAIR(imsl_20179, imsl_20180, "R", erf_fn(r[0], e))
JIXNUM_SF_PAIR(imsl_20183, imsl_20184, "R", erf_inv_fn(r[0], e))
JIXNUM_SF_PAIR(imsl_20181, imsl_20182, "R", erfc_fn(r[0], e))
JIXNUM_SF_PAIR(imsl_20185, imsl_20186, "R", erfc_inv_fn(r[0], e))
JIXNUM_SF_PAIR(imsl_20227, imsl_20228, "R", gamma_fn(r[0], e))
JIXNUM_SF_PAIR(imsl_20229, imsl_20230, "R", lngamma_fn(r[0], e))
JIXNUM_SF_PAIR(imsl_20257, imsl_20258, "RR", beta_fn(r[0], r[1], e))
JIXNUM_SF_PAIR(imsl_20261, imsl_20262, "RR", lnbeta_fn(r[0], r[1], e))
JIXNUM_SF_PAIR(imsl_20231, imsl_20232, "RR", gamma_lower(r[0], r[1], e))
JIXNUM_SF_PAIR(imsl_20259, imsl_20260, "RRR", beta_inc(r[0], r[1], r[2], e))
