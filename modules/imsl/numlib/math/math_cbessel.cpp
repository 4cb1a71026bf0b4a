// Bessel functions of real order and complex argument.
//
// Contracts (the complex export works in single precision, the
// double-complex one in double; both compute in double):
//   export (complex, double complex)   fixed words; options -> value
//   imsl_20219, 20220   I_nu     PTR order (FLOAT | DOUBLE, 1 element),
//   imsl_20221, 20222   J_nu     PTR z (COMPLEX | DCOMPLEX, 1 element),
//   imsl_20223, 20224   K_nu     INT m >= 0 (orders nu .. nu+m-1);
//   imsl_20225, 20226   Y_nu     option 10260 PTR result block (the type of
//                                z, m elements), required -> NONE;
//                                m = 0 computes nothing
// Principal branches, the cut on the negative real axis (its upper side,
// arg z = pi, is the value on the cut). A negative order, orders above
// 1000, a z or order that is not finite, K or Y at z = 0 and values that
// overflow are fatal errors (no result: the block holds NaN there); values
// that underflow are 0 with a note.
#include "cbessel.hpp"
#include "numlib_common.hpp"
#include "sf_real.hpp"

#include <cfloat>
#include <cmath>
#include <vector>

using namespace jixnum;

namespace {

constexpr int64_t kResultOption = 10260;
constexpr int64_t kIntegerOutOfRange = 132;

jixnum_value cbessel_export(const jixnum_list *list, const char *routine, BesselKind kind, bool single) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  int32_t rtype = single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
  int32_t ctype = single ? JIXNUM_T_COMPLEX : JIXNUM_T_DCOMPLEX;
  void *order = a.array(0, rtype, 1, "the order");
  void *zp = a.array(1, ctype, 1, "the argument z");
  int64_t m = a.integer(2);
  if (a.ok() && m < 0)
    a.fail(kIntegerOutOfRange, "The number of orders M = %lld must not be negative.", static_cast<long long>(m));
  if (a.ok() && m > 0x7fffffff)
    a.fail(kIntegerOutOfRange, "The number of orders M = %lld is too large.", static_cast<long long>(m));
  void *result = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == kResultOption) {
      result = a.array(a.cursor(), ctype, m, "the result block");
      a.skip(1);
    } else {
      a.unknown_option(code);
    }
  }
  if (a.ok() && !result) a.fail(kOptionalArgNull, "The result block (option 10260) is required.");
  if (!a.ok() || m == 0) return jixnum_none();
  double nu;
  cplx z;
  if (single) {
    nu = *static_cast<const float *>(order);
    const float *zf = static_cast<const float *>(zp);
    z = cplx(zf[0], zf[1]);
  } else {
    nu = *static_cast<const double *>(order);
    const double *zd = static_cast<const double *>(zp);
    z = cplx(zd[0], zd[1]);
  }
  std::vector<cplx> out(static_cast<size_t>(m));
  BesselFault f = complex_bessel(kind, nu, z, static_cast<int>(m), out.data());
  bool small = std::abs(z) < 1.0;
  switch (f) {
    case BesselFault::none: break;
    case BesselFault::underflow:
      call.report_once(JIXNUM_ERR_NOTE, small ? kSmallArgUnderflow : kLargeArgUnderflow,
                       "Some values underflow; they are set to zero.");
      break;
    case BesselFault::zero_overflow:
      call.report_once(JIXNUM_ERR_FATAL, kZeroArgOverflow, "The function is infinite at Z = 0.");
      break;
    case BesselFault::overflow:
      call.report_once(JIXNUM_ERR_FATAL, small ? kSmallArgOverflow : kLargeArgOverflow,
                       "Some values overflow; no result is given for them.");
      break;
    case BesselFault::negative_order:
      call.report_once(JIXNUM_ERR_FATAL, kArgLessThanZero, "The order must not be negative.");
      break;
    case BesselFault::bad_argument:
      call.report_once(JIXNUM_ERR_FATAL, kLargeAbsArgFatal,
                       "Z and the order must be finite, and the orders at most 1000.");
      break;
    case BesselFault::no_convergence:
      call.report_once(JIXNUM_ERR_FATAL, 9035, "A continued fraction did not converge.");
      break;
  }
  if (single) {
    float *r = static_cast<float *>(result);
    bool over = false, under = false;
    for (int64_t j = 0; j < m; ++j) {
      float re = static_cast<float>(out[j].real()), im = static_cast<float>(out[j].imag());
      if (std::isfinite(out[j].real()) && (std::isinf(re) || std::isinf(im))) {
        over = true;
        re = im = NAN;
      } else if (std::isfinite(re) && out[j] != 0.0 && std::abs(out[j]) < FLT_MIN) {
        under = true;
        re = im = 0.0f;
      }
      r[2 * j] = re;
      r[2 * j + 1] = im;
    }
    if (over) call.report_once(JIXNUM_ERR_FATAL, kLargeArgOverflow, "Some values overflow in single precision.");
    if (under)
      call.report_once(JIXNUM_ERR_NOTE, kLargeArgUnderflow,
                       "Some values underflow in single precision; they are set to zero.");
  } else {
    double *r = static_cast<double *>(result);
    for (int64_t j = 0; j < m; ++j) {
      r[2 * j] = out[j].real();
      r[2 * j + 1] = out[j].imag();
    }
  }
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20219(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20219", BesselKind::I, true);
}
extern "C" jixnum_value imsl_20220(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20220", BesselKind::I, false);
}
extern "C" jixnum_value imsl_20221(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20221", BesselKind::J, true);
}
extern "C" jixnum_value imsl_20222(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20222", BesselKind::J, false);
}
extern "C" jixnum_value imsl_20223(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20223", BesselKind::K, true);
}
extern "C" jixnum_value imsl_20224(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20224", BesselKind::K, false);
}
extern "C" jixnum_value imsl_20225(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20225", BesselKind::Y, true);
}
extern "C" jixnum_value imsl_20226(const jixnum_list *l) {
  return cbessel_export(l, "imsl_20226", BesselKind::Y, false);
}
