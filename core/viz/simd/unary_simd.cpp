// Vector kernels of the FLOAT element functions, compiled for each
// instruction set of viz/simd/simd.hpp. A FLOAT function's value is the double
// function's value at the widened argument, rounded to FLOAT; the kernels
// compute it on widened lanes in double precision: SQRT by the vector square
// root (correctly rounded, as the double root rounded is), SIN, COS, EXP,
// ALOG and ALOG2 by kernels of their own below, the others (ALOG10 among
// them) by SLEEF's double-precision functions. Each of these is within a few
// hundred units in the last place of double precision (about 2^-45 of the
// value), far below FLOAT's; a lane whose
// double value lies so close to the midpoint between two FLOATs that the
// two functions could round apart is computed again by the caller's exact
// function, and so are the lanes where an argument or a result is not
// finite, a result lies at the ends of the FLOAT range, or an argument lies
// beyond a kernel's reduction. The result is therefore exactly the double
// function rounded, on every instruction set; the operation's NaN, infinity
// and domain-error results and flags stay those of the C library, and the
// flags the kernels' own arithmetic raises are dropped.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/simd/unary_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "jix_export.h"
#include "viz/simd/unary_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// SLEEF's double-precision functions of this target's vector width: the
// 3.5-ULP versions where SLEEF has them, else the 1-ULP ones. Targets
// without a vector version call the plain C version lane by lane.
#if HWY_TARGET == HWY_AVX3
#define JIX_SLEEF(f, u) Sleef_##f##d8_##u##avx512f
#define JIX_SLEEF_RAW __m512d
#elif HWY_TARGET == HWY_AVX2
#define JIX_SLEEF(f, u) Sleef_##f##d4_##u##avx2
#define JIX_SLEEF_RAW __m256d
#elif HWY_TARGET == HWY_SSE4
#define JIX_SLEEF(f, u) Sleef_##f##d2_##u##sse4
#define JIX_SLEEF_RAW __m128d
#else
#define JIX_SLEEF(f, u) Sleef_##f##d1_##u##purec
#define JIX_SLEEF_RAW double
#define JIX_SLEEF_BY_LANE 1
#endif

// The functions taken from SLEEF, by SLEEF name, accuracy and operation.
#define JIX_SLEEF_FUNCTIONS(X)                                                                               \
  X(acos, u35, JIX_UOP_ACOS) X(asin, u35, JIX_UOP_ASIN) X(atan, u35, JIX_UOP_ATAN)                           \
  X(cosh, u35, JIX_UOP_COSH) X(log10, u10, JIX_UOP_ALOG10) X(sinh, u35, JIX_UOP_SINH)                        \
  X(tan, u35, JIX_UOP_TAN) X(tanh, u35, JIX_UOP_TANH)

#define JIX_SLEEF_DECLARE(f, u, op) JIX_SLEEF_RAW JIX_SLEEF(f, u)(JIX_SLEEF_RAW);
extern "C" {
JIX_SLEEF_FUNCTIONS(JIX_SLEEF_DECLARE)
}
#undef JIX_SLEEF_DECLARE

// The SLEEF function of operation Op.
using SleefFn = JIX_SLEEF_RAW (*)(JIX_SLEEF_RAW);
template <int Op> constexpr SleefFn sleef_of() {
#define JIX_SLEEF_PICK(f, u, op) if constexpr (Op == op) return JIX_SLEEF(f, u); else
  JIX_SLEEF_FUNCTIONS(JIX_SLEEF_PICK) return nullptr;
#undef JIX_SLEEF_PICK
}

using DD = hn::ScalableTag<double>;
using DL = hn::RebindToSigned<DD>;
using DF = hn::Rebind<float, DD>;  // as many FLOAT lanes as DOUBLE ones
using DI = hn::RebindToSigned<DF>;
using VD = hn::Vec<DD>;
using VL = hn::Vec<DL>;
using VF = hn::Vec<DF>;
constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

template <int Op> HWY_INLINE VD sleef_apply(VD x) {
#ifdef JIX_SLEEF_BY_LANE
  const DD dd;
  alignas(64) double lanes[kMaxLanes];
  hn::Store(x, dd, lanes);
  for (size_t j = 0; j < hn::Lanes(dd); ++j) lanes[j] = sleef_of<Op>()(lanes[j]);
  return hn::Load(dd, lanes);
#else
  return VD{sleef_of<Op>()(x.raw)};
#endif
}

// ---- The kernels of SIN, COS, EXP and ALOG ---------------------------------
//
// Each is accurate to about 2^-45 of its value for the arguments it takes
// (the FLOAT arguments widened); its lanes outside those are flagged for the
// exact function.

// p(t) = c[0] + c[1] t + ...: the pairs c[2i] + c[2i+1] t side by side,
// then Horner's rule in t^2 over them, half as long a chain of dependent
// steps as Horner's rule in t.
template <size_t N> HWY_INLINE VD poly(VD t, const double (&c)[N]) {
  const DD dd;
  const auto pair = [&](size_t i) {
    return 2 * i + 1 < N ? hn::MulAdd(hn::Set(dd, c[2 * i + 1]), t, hn::Set(dd, c[2 * i])) : hn::Set(dd, c[2 * i]);
  };
  const VD t2 = hn::Mul(t, t);
  constexpr size_t kPairs = (N + 1) / 2;
  VD r = pair(kPairs - 1);
  for (size_t i = kPairs - 1; i-- > 0;) r = hn::MulAdd(r, t2, pair(i));
  return r;
}

// The Taylor coefficients of sin r / r in r^2, far enough for |r| <= pi/2.
constexpr double kSinCoef[] = {1.0,
                               -1.0 / 6,
                               1.0 / 120,
                               -1.0 / 5040,
                               1.0 / 362880,
                               -1.0 / 39916800,
                               1.0 / 6227020800,
                               -1.0 / 1307674368000,
                               1.0 / 355687428096000};

// The largest argument the reduction takes: k pi/2 with its first part exact
// for every k below 2^20.
constexpr double kTrigLimit = 1e6;

// sin x (cosine: cos x) for |x| <= kTrigLimit: r = x - k pi/2 for the
// nearest even k (cosine: odd k), with pi/2 in three parts, the first two
// of 33 significant bits, so that k times each is exact and, for the FLOAT
// arguments, so are the first two subtractions where r is small; then
// sin x = +-sin r (cos x = -+sin r) by one polynomial.
template <bool Cosine> HWY_INLINE VD sin_cos(VD x) {
  const DD dd;
  const DL dl;
  // m, the nearest multiple of pi (cosine: of pi less a half), and k.
  VD m = hn::Mul(x, hn::Set(dd, 0.31830988618379067154));
  if constexpr (Cosine) m = hn::Sub(m, hn::Set(dd, 0.5));
  m = hn::Round(m);
  const VD k = Cosine ? hn::MulAdd(m, hn::Set(dd, 2.0), hn::Set(dd, 1.0)) : hn::Add(m, m);
  VD r = hn::NegMulAdd(k, hn::Set(dd, 1.5707963267341256), x);
  r = hn::NegMulAdd(k, hn::Set(dd, 6.07710050630396597660e-11), r);
  r = hn::NegMulAdd(k, hn::Set(dd, 2.02226624879595063154e-21), r);
  const VD v = hn::Mul(r, poly(hn::Mul(r, r), kSinCoef));
  // The sign: negative for odd m (cosine: even m).
  VL sign = hn::ShiftLeft<63>(hn::BitCast(dl, hn::Add(m, hn::Set(dd, 0x1.8p52))));
  if constexpr (Cosine) sign = hn::Xor(sign, hn::Set(dl, int64_t(0x8000000000000000ull)));
  return hn::Xor(v, hn::BitCast(dd, sign));
}

// exp r for |r| <= ln 2 / 2: the polynomial of degree 9 nearest to it over
// that range, within 2^-45 of it.
constexpr double kExpCoef[] = {1.0000000000000135,     1.0000000000000013,    0.4999999999943814,
                               0.16666666666615607,    0.041666667040776456,  0.008333333367332009,
                               0.0013888801714761622,  0.0001984119061583585, 2.488447635159146e-05,
                               2.763265575933203e-06};

// The arguments the exponential takes: every FLOAT result below 2^-125 and
// beyond the range takes the exact function anyway.
constexpr double kExpLimit = 200.0;

// exp x for |x| <= kExpLimit: 2^k exp(x - k ln 2).
HWY_INLINE VD exp_kernel(VD x) {
  const DD dd;
  const DL dl;
  const VD k = hn::Round(hn::Mul(x, hn::Set(dd, 1.4426950408889634)));
  VD r = hn::NegMulAdd(k, hn::Set(dd, 0.6931471803691238), x);
  r = hn::NegMulAdd(k, hn::Set(dd, 1.9082149292705877e-10), r);
  const VL ki = hn::Sub(hn::BitCast(dl, hn::Add(k, hn::Set(dd, 0x1.8p52))),
                        hn::BitCast(dl, hn::Set(dd, 0x1.8p52)));
  const VD scale = hn::BitCast(dd, hn::ShiftLeft<52>(hn::Add(ki, hn::Set(dl, 1023))));
  return hn::Mul(poly(r, kExpCoef), scale);
}

// 2 atanh s / s in u = s^2 for |s| <= 0.1716 (z in [sqrt 1/2, sqrt 2)): the
// polynomial of degree 5 nearest to it over that range, within 2^-45 of it.
constexpr double kLogCoef[] = {1.9999999999999472, 0.6666666667958581,  0.39999994889749985,
                               0.28572166372494656, 0.22174240003765905, 0.19608245305704075};

// The FLOAT bits of sqrt 1/2, where a reduced argument's range begins.
constexpr int32_t kSqrtHalfBits = 0x3F3504F3;

// The logarithm's reduction, done on the FLOAT lanes themselves (as many as
// DX has): x = z 2^k with z in [sqrt 1/2, sqrt 2) by integer steps on the
// bits, z exact. In bad the lanes that are not positive normal finite
// numbers (zero, negative, subnormal, infinite, NaN), which exact() takes.
template <class DX> struct LogArgs {
  hn::Vec<DX> z;
  hn::Vec<hn::RebindToSigned<DX>> k;
  hn::Mask<hn::RebindToSigned<DX>> bad;
};
template <class DX> HWY_INLINE LogArgs<DX> log_reduce(DX dx, hn::Vec<DX> x) {
  const hn::RebindToSigned<DX> di;
  const auto b = hn::BitCast(di, x);
  const auto k = hn::ShiftRight<23>(hn::Sub(b, hn::Set(di, kSqrtHalfBits)));
  const auto z = hn::BitCast(dx, hn::Sub(b, hn::ShiftLeft<23>(k)));
  // Positive normal finite: b - 2^23 in [0, 0x7F000000).
  const auto n = hn::Sub(b, hn::Set(di, 0x00800000));
  return {z, k, hn::Or(hn::Lt(n, hn::Zero(di)), hn::Gt(n, hn::Set(di, 0x7EFFFFFF)))};
}

// log(z 2^k) = k ln 2 + 2 atanh((z - 1) / (z + 1)) for z and k of
// log_reduce, both widened (z - 1 and z + 1 are exact).
HWY_INLINE VD log_kernel(VD z, VD k) {
  const DD dd;
  const VD one = hn::Set(dd, 1.0);
  const VD s = hn::Div(hn::Sub(z, one), hn::Add(z, one));
  const VD lm = hn::Mul(s, poly(hn::Mul(s, s), kLogCoef));
  // k ln 2 in two parts, the first exact for every k.
  return hn::MulAdd(k, hn::Set(dd, 0.6931471803691238), hn::MulAdd(k, hn::Set(dd, 1.9082149292705877e-10), lm));
}

// The double value of operation Op at x, and in out_of_range the lanes it
// cannot give (the exact function computes those; what the kernels make of
// them, NaN and infinities among them, is of no use and never stored).
template <int Op> HWY_INLINE VD apply(VD x, hn::Mask<DD> &out_of_range) {
  const DD dd;
  out_of_range = hn::FirstN(dd, 0);
  if constexpr (Op == JIX_UOP_SQRT) {
    return hn::Sqrt(x);
  } else if constexpr (Op == JIX_UOP_SIN || Op == JIX_UOP_COS) {
    out_of_range = hn::Not(hn::Le(hn::Abs(x), hn::Set(dd, kTrigLimit)));
    return sin_cos<Op == JIX_UOP_COS>(x);
  } else if constexpr (Op == JIX_UOP_EXP) {
    out_of_range = hn::Not(hn::Le(hn::Abs(x), hn::Set(dd, kExpLimit)));
    return exp_kernel(x);
  } else {
    return sleef_apply<Op>(x);
  }
}

// The lanes of a double value r whose rounding to FLOAT the kernels' error
// could change: the 29 bits below a FLOAT's significand within kWindow of
// the midpoint 2^28, that is (those bits - 2^28 + kWindow) mod 2^29 at most
// 2 kWindow. kWindow allows thousands of units of the kernels' error.
constexpr int64_t kWindow = 1 << 14;
HWY_INLINE hn::Mask<DD> near_midpoint(VD r) {
  const DD dd;
  const DL dl;
  const VL u = hn::And(hn::Add(hn::BitCast(dl, r), hn::Set(dl, (int64_t(1) << 28) + kWindow)), hn::Set(dl, 0x1FFFFFFF));
  return hn::RebindMask(dd, hn::Lt(u, hn::Set(dl, 2 * kWindow + 1)));
}

// The lanes whose result exact() gives for their FLOAT argument x and
// rounded result r: a NaN or infinite argument, a result in the top binade
// or beyond (overflow, NaN), or a result below 2^-125 other than the
// argument itself (underflow, zero results).
template <class V> HWY_INLINE auto needs_exact(V x, V r) {
  const hn::RebindToSigned<hn::DFromV<V>> di;
  const auto xb = hn::BitCast(di, x), rb = hn::BitCast(di, r);
  const auto magnitude = hn::Set(di, 0x7FFFFFFF);
  const auto ax = hn::And(xb, magnitude), ar = hn::And(rb, magnitude);
  auto m = hn::Or(hn::Gt(ax, hn::Set(di, 0x7F7FFFFF)), hn::Gt(ar, hn::Set(di, 0x7EFFFFFF)));
  return hn::Or(m, hn::AndNot(hn::Eq(rb, xb), hn::Lt(ar, hn::Set(di, 0x01000000))));
}

// valid lanes of r into out, those of edge (FLOAT lanes) or of again (the
// same lanes as doubles) recomputed by exact() with their flags added to
// raised.
void store_exact(VF x, VF r, hn::Mask<DI> edge, hn::Mask<DD> again, float *out, size_t valid,
                 float (*exact)(float), FpStatus &raised) {
  const DF df;
  const DI di;
  const DL dl;
  alignas(64) float xs[kMaxLanes], rs[kMaxLanes];
  alignas(64) int32_t es[kMaxLanes];
  alignas(64) int64_t as[kMaxLanes];
  hn::Store(x, df, xs);
  hn::Store(r, df, rs);
  hn::Store(hn::VecFromMask(di, edge), di, es);
  hn::Store(hn::VecFromMask(dl, hn::RebindMask(dl, again)), dl, as);
  fp_status_clear();
  for (size_t j = 0; j < valid; ++j)
    if (es[j] || as[j]) rs[j] = exact(xs[j]);
  raised |= fp_status_read();
  std::memcpy(out, rs, valid * sizeof(float));
}

// Part j of vector v as a vector of dh: v itself where it has no more lanes
// than dh, else its lower (j = 0) or upper (j = 1) half.
template <size_t J, class DH, class V> HWY_INLINE hn::Vec<DH> part(DH dh, V v) {
  if constexpr (hn::MaxLanes(hn::DFromV<V>()) == hn::MaxLanes(dh)) return v;
#if HWY_TARGET != HWY_SCALAR
  else if constexpr (J == 0) return hn::LowerHalf(dh, v);
  else return hn::UpperHalf(dh, v);
#endif
}

// The FLOAT vector of the rounded values r[0, kParts).
template <size_t kParts, class DX> HWY_INLINE hn::Vec<DX> demote_parts([[maybe_unused]] DX dx, const VD (&r)[kParts]) {
  const DF df;
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kParts == 2) return hn::Combine(dx, hn::DemoteTo(df, r[1]), hn::DemoteTo(df, r[0]));
  else
#endif
    return hn::DemoteTo(df, r[0]);
}

constexpr bool is_log(int op) { return op == JIX_UOP_ALOG || op == JIX_UOP_ALOG2; }

// The results of Op at one vector x of FLOAT arguments, as many as one or
// two vectors of doubles hold (DX), into out[0, valid): the kernels' values
// rounded, or exact() for the lanes they cannot give, which a vector of two
// hands on by halves.
template <int Op, class DX>
HWY_INLINE void float_math_block(DX dx, hn::Vec<DX> x, float *out, size_t valid, float (*exact)(float),
                                 FpStatus &raised) {
  const DD dd;
  const DF df;
  const DI di;
  const hn::RebindToSigned<DX> dix;
  constexpr size_t kParts = hn::MaxLanes(dx) / hn::MaxLanes(dd);
  static_assert(kParts == 1 || kParts == 2);
  VD r[kParts];
  hn::Mask<DD> again[kParts];
  auto bad = hn::FirstN(dix, 0);
  if constexpr (is_log(Op)) {
    const LogArgs<DX> a = log_reduce(dx, x);
    bad = a.bad;
    const auto widened = [&](auto j) {
      const VD l = log_kernel(hn::PromoteTo(dd, part<j>(df, a.z)), hn::PromoteTo(dd, part<j>(di, a.k)));
      return Op == JIX_UOP_ALOG2 ? hn::Mul(l, hn::Set(dd, 1.4426950408889634)) : l;
    };
    r[0] = widened(std::integral_constant<size_t, 0>());
    if constexpr (kParts == 2) r[1] = widened(std::integral_constant<size_t, 1>());
    for (auto &m : again) m = hn::FirstN(dd, 0);
  } else {
    r[0] = apply<Op>(hn::PromoteTo(dd, part<0>(df, x)), again[0]);
    if constexpr (kParts == 2) r[1] = apply<Op>(hn::PromoteTo(dd, part<1>(df, x)), again[1]);
  }
  const hn::Vec<DX> rf = demote_parts(dx, r);
  if constexpr (Op != JIX_UOP_SQRT)
    for (size_t j = 0; j < kParts; ++j) again[j] = hn::Or(again[j], near_midpoint(r[j]));
  const auto edge = hn::Or(bad, needs_exact(x, rf));
  const auto again_any = kParts == 2 ? hn::Or(again[0], again[kParts - 1]) : again[0];
  if (valid == hn::Lanes(dx) && hn::AllFalse(dix, edge) && hn::AllFalse(dd, again_any)) {
    hn::StoreU(rf, dx, out);
  } else if constexpr (kParts == 2) {
    float_math_block<Op>(df, part<0>(df, x), out, hn::Lanes(df), exact, raised);
    float_math_block<Op>(df, part<1>(df, x), out + hn::Lanes(df), hn::Lanes(df), exact, raised);
  } else {
    store_exact(x, rf, edge, again[0], out, valid, exact, raised);
  }
}

template <int Op> void float_math_loop(const float *s, float *d, size_t n, float (*exact)(float)) {
  const DF df;
  const size_t N = hn::Lanes(df);
  FpStatus raised = fp_status_read();
  size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  // Two vectors of doubles at a time where a FLOAT vector holds both, so
  // that the FLOAT side's loads, checks and stores serve twice the lanes.
  const hn::Twice<DF> df2;
  for (; i + 2 * N <= n; i += 2 * N) float_math_block<Op>(df2, hn::LoadU(df2, s + i), d + i, 2 * N, exact, raised);
#endif
  for (; i + N <= n; i += N) float_math_block<Op>(df, hn::LoadU(df, s + i), d + i, N, exact, raised);
  if (i < n) {
    // The last elements in a vector padded with an argument that is
    // ordinary for every function.
    alignas(64) float buf[kMaxLanes];
    for (float &b : buf) b = 0.5f;
    std::memcpy(buf, s + i, (n - i) * sizeof(float));
    float_math_block<Op>(df, hn::Load(df, buf), d + i, n - i, exact, raised);
  }
  fp_status_restore(raised);
}

void FloatMathRun(int op, const float *s, float *d, size_t n, float (*exact)(float)) {
  switch (op) {
    case JIX_UOP_ACOS: return float_math_loop<JIX_UOP_ACOS>(s, d, n, exact);
    case JIX_UOP_ALOG: return float_math_loop<JIX_UOP_ALOG>(s, d, n, exact);
    case JIX_UOP_ALOG10: return float_math_loop<JIX_UOP_ALOG10>(s, d, n, exact);
    case JIX_UOP_ALOG2: return float_math_loop<JIX_UOP_ALOG2>(s, d, n, exact);
    case JIX_UOP_ASIN: return float_math_loop<JIX_UOP_ASIN>(s, d, n, exact);
    case JIX_UOP_ATAN: return float_math_loop<JIX_UOP_ATAN>(s, d, n, exact);
    case JIX_UOP_COS: return float_math_loop<JIX_UOP_COS>(s, d, n, exact);
    case JIX_UOP_COSH: return float_math_loop<JIX_UOP_COSH>(s, d, n, exact);
    case JIX_UOP_EXP: return float_math_loop<JIX_UOP_EXP>(s, d, n, exact);
    case JIX_UOP_SIN: return float_math_loop<JIX_UOP_SIN>(s, d, n, exact);
    case JIX_UOP_SINH: return float_math_loop<JIX_UOP_SINH>(s, d, n, exact);
    case JIX_UOP_SQRT: return float_math_loop<JIX_UOP_SQRT>(s, d, n, exact);
    case JIX_UOP_TAN: return float_math_loop<JIX_UOP_TAN>(s, d, n, exact);
    case JIX_UOP_TANH: return float_math_loop<JIX_UOP_TANH>(s, d, n, exact);
    default:
      for (size_t i = 0; i < n; ++i) d[i] = exact(s[i]);
  }
}

void DoubleSqrtRun(const double *s, double *d, size_t n) {
  const hn::ScalableTag<double> dd;
  const hn::CappedTag<double, 1> d1;
  const size_t N = hn::Lanes(dd);
  size_t i = 0;
  for (; i + N <= n; i += N) hn::StoreU(hn::Sqrt(hn::LoadU(dd, s + i)), dd, d + i);
  for (; i < n; ++i) hn::StoreU(hn::Sqrt(hn::LoadU(d1, s + i)), d1, d + i);
}

#undef JIX_SLEEF
#undef JIX_SLEEF_RAW
#undef JIX_SLEEF_BY_LANE
#undef JIX_SLEEF_FUNCTIONS

}  // namespace HWY_NAMESPACE
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jix {

HWY_EXPORT(FloatMathRun);
HWY_EXPORT(DoubleSqrtRun);

void simd_float_math(int op, const float *s, float *d, JIX_MEMINT n, float (*exact)(float)) {
  HWY_DYNAMIC_DISPATCH(FloatMathRun)(op, s, d, size_t(n), exact);
}

void simd_double_sqrt(const double *s, double *d, JIX_MEMINT n) {
  HWY_DYNAMIC_DISPATCH(DoubleSqrtRun)(s, d, size_t(n));
}

}  // namespace jix
#endif  // HWY_ONCE
