// Vector kernels of the FLOAT element functions, compiled for each
// instruction set of viz/simd/simd.hpp. A FLOAT function's value is the double
// function's value at the widened argument, rounded to FLOAT; the kernels
// compute it on widened lanes in double precision: SQRT by the vector square
// root (correctly rounded, as the double root rounded is), SIN, COS, TAN,
// EXP, ALOG and ALOG2 by kernels of their own below, the others (ALOG10
// among them) by SLEEF's double-precision functions. Each of these is within
// a few hundred units in the last place of double precision (about 2^-44 of
// the value), far below FLOAT's; a lane whose double value lies so close to
// a boundary between the roundings to two FLOATs (a midpoint, or the edge
// of the range) that the two functions could round apart is computed again
// by the caller's exact function, and so are the lanes the kernels do not
// take: arguments beyond a reduction, and for the functions without kernels
// of their own arguments or results that are not finite or lie at the ends
// of the FLOAT range. SIN, COS, TAN, EXP, ALOG and ALOG2 settle NaN,
// infinities, zeros, arguments out of the domain, overflow and underflow on
// the vectors, with the values and exception flags the C library gives
// them. The result is therefore exactly the double function rounded, on
// every instruction set; the operation's NaN, infinity and domain-error
// results and flags stay those of the C library, and the flags the kernels'
// own arithmetic raises are dropped.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/simd/unary_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cfenv>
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
#define JIX_SLEEF_FUNCTIONS(X) \
  X(acos, u35, JIX_UOP_ACOS) \
  X(asin, u35, JIX_UOP_ASIN) \
  X(atan, u35, JIX_UOP_ATAN) \
  X(cosh, u35, JIX_UOP_COSH) X(log10, u10, JIX_UOP_ALOG10) X(sinh, u35, JIX_UOP_SINH) X(tanh, u35, JIX_UOP_TANH)

#define JIX_SLEEF_DECLARE(f, u, op) JIX_SLEEF_RAW JIX_SLEEF(f, u)(JIX_SLEEF_RAW);
extern "C" {
JIX_SLEEF_FUNCTIONS(JIX_SLEEF_DECLARE)
}
#undef JIX_SLEEF_DECLARE

// The SLEEF function of operation Op.
using SleefFn = JIX_SLEEF_RAW (*)(JIX_SLEEF_RAW);
template <int Op> constexpr SleefFn sleef_of() {
#define JIX_SLEEF_PICK(f, u, op) \
  if constexpr (Op == op) \
    return JIX_SLEEF(f, u); \
  else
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

// ---- The kernels of SIN, COS, TAN, EXP and ALOG ----------------------------
//
// Each is accurate to about 2^-44 of its value for the arguments it takes
// (the FLOAT arguments widened); the lanes it does not take are settled
// apart (float_math_block).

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

// sin r / r in u = r^2 for |r| <= pi/2 (and a little beyond): the
// polynomial of degree 6 nearest to it in relative error over that range,
// within 2^-43.8 of it.
constexpr double kSinCoef[] = {0.9999999999999376,      -0.16666666666432314,  0.00833333331876457,
                               -0.00019841266411445069, 2.755693191165478e-06, -2.502951828753263e-08,
                               1.5401162020892395e-10};

// pi/2 in three parts: the first two of 27 and 25 significant bits, so that
// k times either is exact for every integral |k| < 2^26, with or without a
// fused multiply-add, the third the double nearest the rest.
constexpr double kHalfPi[3] = {1.570796325802803, 9.920935739593517e-10, 5.721188726109832e-18};

// The largest argument the trigonometric reductions take (there |k| < 2^26),
// as FLOAT bits.
constexpr int32_t kTrigLimitBits = 0x4C800000;  // 2^26

// x - k pi/2 for integral k nearest to 2x / pi (or next to it) and |x| at
// most 2^26: the first step is exact (its result is small and a multiple
// of the FLOAT's unit or of the part's last bit), so that only the last
// parts' roundings remain, relative to the result.
HWY_INLINE VD reduce_half_pi(VD x, VD k) {
  const DD dd;
  VD r = hn::NegMulAdd(k, hn::Set(dd, kHalfPi[0]), x);
  r = hn::NegMulAdd(k, hn::Set(dd, kHalfPi[1]), r);
  return hn::NegMulAdd(k, hn::Set(dd, kHalfPi[2]), r);
}

// x - k pi/2 as reduce_half_pi gives it, where the multiply-add is fused:
// in two steps, by the double nearest pi/2 and the double nearest the rest.
// The first product is exact inside the first step, which rounds once
// relative to its small result; the rest beyond the two parts (below
// 2^-109) times k stays far below the result.
HWY_INLINE VD reduce_half_pi_fused(VD x, VD k) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2
  const DD dd;
  return hn::NegMulAdd(k, hn::Set(dd, 6.123233995736766e-17), hn::NegMulAdd(k, hn::Set(dd, 1.5707963267948966), x));
#else
  return reduce_half_pi(x, k);
#endif
}

// sin x (cosine: cos x): r = x - h pi for h the nearest whole number m
// (cosine: m + 1/2 for m the nearest to x / pi - 1/2), the parts of pi being
// twice those of pi/2 (h pi = k pi/2 for k = 2h, |k| < 2^26), then
// sin x = +-sin r (cos x = -+sin r) by one polynomial. m comes from adding
// 1.5 2^52 (which rounds to the nearest whole number and leaves m's parity in
// the last bit) and taking it away again.
template <bool Cosine> HWY_INLINE VD sin_cos(VD x) {
  const DD dd;
  const DL dl;
  const VD magic = hn::Set(dd, 0x1.8p52), inv_pi = hn::Set(dd, 0.31830988618379067154);
  const VD shifted = Cosine ? hn::Add(hn::MulSub(x, inv_pi, hn::Set(dd, 0.5)), magic) : hn::MulAdd(x, inv_pi, magic);
  VD h = hn::Sub(shifted, magic);
  if constexpr (Cosine) h = hn::Add(h, hn::Set(dd, 0.5));
  VD r = hn::NegMulAdd(h, hn::Set(dd, 2 * kHalfPi[0]), x);
  r = hn::NegMulAdd(h, hn::Set(dd, 2 * kHalfPi[1]), r);
  r = hn::NegMulAdd(h, hn::Set(dd, 2 * kHalfPi[2]), r);
  const VD v = hn::Mul(r, poly(hn::Mul(r, r), kSinCoef));
  // The sign: negative for odd m (cosine: even m).
  VD sign = hn::BitCast(dd, hn::ShiftLeft<63>(hn::BitCast(dl, shifted)));
  if constexpr (Cosine) sign = hn::Xor(sign, hn::Set(dd, -0.0));
  return hn::Xor(v, sign);
}

// tan r = r n(z) / d(z), z = r^2, for |r| <= pi/4 (and a little beyond):
// the quotient of polynomials of degrees 2 and 3 nearest to it in relative
// error over that range (d(0) = 1), within 2^-45 of it.
constexpr double kTanN[] = {0.9999999999999731, -0.1213471694461072, 0.0020331072535871124};
constexpr double kTanD[] = {1.0, -0.4546805027823325, 0.020259941564585524, -9.750110038236892e-05};

// tan x as num / den, its sign apart: r = x - k pi/2 for the nearest k,
// tan r = m / d for m = r n(z); tan x is m / d for even k and -d / m for odd
// k. k comes from adding 1.5 2^52 (which rounds to the nearest whole number
// and leaves k's parity in the last bit) and taking it away again. For
// arguments between 2^-123 and 2^26 in magnitude both are normal doubles
// far from the ends of the range.
struct TanParts {
  VD num, den, sign;
};
HWY_INLINE TanParts tan_parts(VD x) {
  const DD dd;
  const DL dl;
  const VD magic = hn::Set(dd, 0x1.8p52);
  const VD shifted = hn::MulAdd(x, hn::Set(dd, 0.63661977236758134308), magic);
  const VD k = hn::Sub(shifted, magic);
  const VD r = reduce_half_pi_fused(x, k);
  const VD z = hn::Mul(r, r);
  const VD d = poly(z, kTanD);
  const VD m = hn::Mul(r, poly(z, kTanN));
  const VD sign = hn::BitCast(dd, hn::ShiftLeft<63>(hn::BitCast(dl, shifted)));
  const auto odd = hn::RebindMask(dd, hn::Lt(hn::BitCast(dl, sign), hn::Zero(dl)));
  return {hn::IfThenElse(odd, d, m), hn::IfThenElse(odd, m, d), sign};
}

HWY_INLINE VD tan_kernel(VD x) {
  const TanParts t = tan_parts(x);
  return hn::Xor(hn::Div(t.num, t.den), t.sign);
}

// tan of two vectors of arguments between 2^-123 and 2^26 in magnitude by
// one division, a / b = a d / (b d) and c / d = c b / (b d), which halves
// the divider's work, the longest part of the kernel. The three products and
// the division round once each: within 2^-50 of the quotient.
HWY_INLINE void tan_pair(VD x0, VD x1, VD &r0, VD &r1) {
  const DD dd;
  const TanParts t0 = tan_parts(x0), t1 = tan_parts(x1);
  const VD inv = hn::Div(hn::Set(dd, 1.0), hn::Mul(t0.den, t1.den));
  r0 = hn::Xor(hn::Mul(hn::Mul(t0.num, t1.den), inv), t0.sign);
  r1 = hn::Xor(hn::Mul(hn::Mul(t1.num, t0.den), inv), t1.sign);
}

// exp r for |r| <= ln 2 / 2: the polynomial of degree 9 nearest to it over
// that range, within 2^-45 of it.
constexpr double kExpCoef[] = {1.0000000000000135,    1.0000000000000013,    0.4999999999943814,
                               0.16666666666615607,   0.041666667040776456,  0.008333333367332009,
                               0.0013888801714761622, 0.0001984119061583585, 2.488447635159146e-05,
                               2.763265575933203e-06};

// The arguments the exponential takes: beyond them every FLOAT result is
// +infinity or 0, as it is at the ends.
constexpr float kExpLimit = 200.0f;

// The bits of the largest FLOAT whose exponential rounds to a finite FLOAT
// (88.72283).
constexpr int32_t kExpFiniteBits = 0x42B17217;

// exp x for |x| <= kExpLimit: 2^k exp(x - k ln 2).
HWY_INLINE VD exp_kernel(VD x) {
  const DD dd;
  const DL dl;
  // k, the nearest whole number to x / ln 2, by adding 1.5 2^52 (which
  // leaves k in the last bits) and taking it away again.
  const VD magic = hn::Set(dd, 0x1.8p52);
  const VD shifted = hn::MulAdd(x, hn::Set(dd, 1.4426950408889634), magic);
  const VD k = hn::Sub(shifted, magic);
  VD r = hn::NegMulAdd(k, hn::Set(dd, 0.6931471803691238), x);
  r = hn::NegMulAdd(k, hn::Set(dd, 1.9082149292705877e-10), r);
  const VL ki = hn::Sub(hn::BitCast(dl, shifted), hn::BitCast(dl, magic));
  const VD scale = hn::BitCast(dd, hn::ShiftLeft<52>(hn::Add(ki, hn::Set(dl, 1023))));
  return hn::Mul(poly(r, kExpCoef), scale);
}

// 2 atanh s / s in u = s^2 for |s| <= 0.1716 (z in [sqrt 1/2, sqrt 2)): the
// polynomial of degree 5 nearest to it over that range, within 2^-45 of it.
constexpr double kLogCoef[] = {1.9999999999999472,  0.6666666667958581,  0.39999994889749985,
                               0.28572166372494656, 0.22174240003765905, 0.19608245305704075};

// The FLOAT bits of sqrt 1/2, where a reduced argument's range begins.
constexpr int32_t kSqrtHalfBits = 0x3F3504F3;

// The logarithm's reduction, done on the FLOAT lanes themselves (as many as
// DX has): x = z 2^k with z in [sqrt 1/2, sqrt 2) by integer steps on the
// bits, z exact. In bad the lanes that are not positive normal finite
// numbers (zero, negative, subnormal, infinite, NaN).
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

constexpr bool is_log(int op) { return op == JIX_UOP_ALOG || op == JIX_UOP_ALOG2; }
constexpr bool is_trig(int op) { return op == JIX_UOP_SIN || op == JIX_UOP_COS || op == JIX_UOP_TAN; }
// The operations whose lanes outside their kernels are settled on the
// vectors (float_math_block), not by the exact function.
constexpr bool settles_edges(int op) { return is_trig(op) || is_log(op) || op == JIX_UOP_EXP; }

// The double value of operation Op at x: what the kernels make of
// arguments they do not take, NaN and infinities among them, is never
// used.
template <int Op> HWY_INLINE VD apply(VD x) {
  if constexpr (Op == JIX_UOP_SQRT)
    return hn::Sqrt(x);
  else if constexpr (Op == JIX_UOP_SIN || Op == JIX_UOP_COS)
    return sin_cos<Op == JIX_UOP_COS>(x);
  else if constexpr (Op == JIX_UOP_TAN)
    return tan_kernel(x);
  else if constexpr (Op == JIX_UOP_EXP)
    return exp_kernel(x);
  else
    return sleef_apply<Op>(x);
}

// The lanes whose rounded result (bits rb) lies below 2^-125 and is not
// the argument itself (bits xb).
template <class VI> HWY_INLINE auto tiny_result(VI xb, VI rb) {
  const hn::DFromV<VI> di;
  return hn::AndNot(hn::Eq(rb, xb), hn::Lt(hn::And(rb, hn::Set(di, 0x7FFFFFFF)), hn::Set(di, 0x01000000)));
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
  return hn::Or(m, tiny_result(xb, rb));
}

// The bits of the results that the C library's functions give at the
// edges, as the processor makes them: the NaN of an invalid operation,
// -infinity and +infinity.
constexpr int32_t kInvalidNaNBits = int32_t(0xFFC00000u), kMinusInfBits = int32_t(0xFF800000u),
                  kPlusInfBits = 0x7F800000;

// The lanes of x (FLOAT lanes of DX) whose arguments the kernel of Op gives
// a finite, normal result for that it rounds alone (but for the lanes it
// cannot round with certainty): between 2^-123 and 2^26 in magnitude for
// SIN and TAN, at most 2^26 for COS, from -87 to 88.72283 for EXP, positive
// normal finite for the logarithms. A vector of them has no edges to settle.
template <int Op, class DX> HWY_INLINE auto ordinary(DX dx, hn::Vec<DX> x) {
  const hn::RebindToSigned<DX> di;
  const auto xb = hn::BitCast(di, x);
  const auto ax = hn::And(xb, hn::Set(di, 0x7FFFFFFF));
  if constexpr (Op == JIX_UOP_COS) {
    return hn::Lt(ax, hn::Set(di, kTrigLimitBits + 1));
  } else if constexpr (is_trig(Op)) {
    return hn::And(hn::Gt(ax, hn::Set(di, 0x01FFFFFF)), hn::Lt(ax, hn::Set(di, kTrigLimitBits + 1)));
  } else if constexpr (Op == JIX_UOP_EXP) {
    return hn::RebindMask(
        di, hn::And(hn::Ge(x, hn::Set(dx, -87.0f)), hn::Le(x, hn::BitCast(dx, hn::Set(di, kExpFiniteBits)))));
  } else {
    return hn::And(hn::Gt(xb, hn::Set(di, 0x007FFFFF)), hn::Lt(xb, hn::Set(di, kPlusInfBits)));
  }
}

// The exception flags that settled lanes raise, gathered as lanes over a
// run of vectors and read once at its end (testing each vector for each
// flag would cost about as much as the settling itself). Overflow and
// underflow come with inexact.
template <class DX> struct PendingFlags {
  using M = hn::Mask<hn::RebindToSigned<DX>>;
  M invalid, divbyzero, overflow, underflow;
  PendingFlags() {
    const hn::RebindToSigned<DX> di;
    invalid = divbyzero = overflow = underflow = hn::FirstN(di, 0);
  }
  void add_to(FpStatus &raised) const {
    const hn::RebindToSigned<DX> di;
    if (!hn::AllFalse(di, invalid)) raised |= FE_INVALID;
    if (!hn::AllFalse(di, divbyzero)) raised |= FE_DIVBYZERO;
    if (!hn::AllFalse(di, overflow)) raised |= FE_OVERFLOW | FE_INEXACT;
    if (!hn::AllFalse(di, underflow)) raised |= FE_UNDERFLOW | FE_INEXACT;
  }
};

// The lanes of x (FLOAT lanes of DX) whose results the operation's kernel
// does not give but the arguments alone decide (none for the operations
// without edges of their own): set, with their bits in value and their
// exception flags added to pending.
template <class DX> struct Settled {
  using DIX = hn::RebindToSigned<DX>;
  hn::Mask<DIX> set;
  hn::Vec<DIX> value;
};
template <int Op, class DX>
HWY_INLINE Settled<DX> settle(DX dx, hn::Vec<DX> x, [[maybe_unused]] PendingFlags<DX> &pending) {
  const hn::RebindToSigned<DX> di;
  Settled<DX> e{hn::FirstN(di, 0), hn::Zero(di)};
  if constexpr (settles_edges(Op)) {
    const auto xb = hn::BitCast(di, x);
    const auto ax = hn::And(xb, hn::Set(di, 0x7FFFFFFF));
    const auto inf = hn::Set(di, kPlusInfBits);
    const auto nan = hn::Gt(ax, inf);
    // A NaN gives itself, quiet; a signalling one raises invalid on the
    // way in.
    const auto quiet = hn::Or(xb, hn::Set(di, 0x00400000));
    const auto signalling = hn::AndNot(hn::Eq(quiet, xb), nan);
    // Without a branch: in mixed data whether a vector raises a flag
    // would be a guess the processor often gets wrong.
    const auto raise = [](auto &flag, auto lanes) { flag = hn::Or(flag, lanes); };
    if constexpr (is_trig(Op)) {
      // Infinities give the NaN of an invalid operation.
      e.set = hn::Gt(ax, hn::Set(di, kPlusInfBits - 1));
      e.value = hn::IfThenElse(nan, quiet, hn::Set(di, kInvalidNaNBits));
      raise(pending.invalid, hn::Or(signalling, hn::Eq(ax, inf)));
    } else if constexpr (Op == JIX_UOP_EXP) {
      // Arguments above the largest whose result is finite (+infinity
      // among them) give +infinity, those of -104 and below 0 (the
      // exponential lies below half the smallest subnormal): finite ones
      // raise overflow or underflow, and inexact.
      const auto over = hn::Gt(xb, hn::Set(di, kExpFiniteBits));
      const auto zero = hn::RebindMask(di, hn::Le(x, hn::Set(dx, -104.0f)));
      const auto finite = hn::Lt(ax, inf);
      e.set = hn::Or(nan, hn::Or(over, zero));
      e.value = hn::IfThenElse(nan, quiet, hn::IfThenElseZero(over, inf));
      raise(pending.invalid, signalling);
      raise(pending.overflow, hn::And(finite, over));
      raise(pending.underflow, hn::And(finite, zero));
    } else {
      // Logarithms: NaN and +infinity give themselves, zeros -infinity
      // (divide by zero), negative arguments the NaN of an invalid
      // operation; positive subnormal arguments are not settled here.
      const auto zero = hn::Eq(ax, hn::Zero(di));
      const auto negative = hn::AndNot(hn::Or(nan, zero), hn::Lt(xb, hn::Zero(di)));
      e.set = hn::Or(hn::Or(nan, zero), hn::Or(negative, hn::Eq(xb, inf)));
      e.value = hn::IfThenElse(nan, quiet,
                               hn::IfThenElse(zero, hn::Set(di, kMinusInfBits),
                                              hn::IfThenElse(negative, hn::Set(di, kInvalidNaNBits), inf)));
      raise(pending.invalid, hn::Or(signalling, negative));
      raise(pending.divbyzero, zero);
    }
  }
  return e;
}

// The lanes of x (FLOAT lanes of DX) that exact() must compute, given the
// kernel's values rounded (rf), the lanes settled apart (set) and the lanes
// outside the kernel's reduction (bad): those whose arguments lie beyond
// the reductions or whose results the vectors do not take (next to 2^-126
// for EXP, below 2^-125 and not the argument for the others, and for the
// operations without edges of their own every argument or result that is
// not finite or lies at the ends of the range). The underflow (and inexact)
// of EXP's subnormal and zero results are added to pending.
template <int Op, class DX>
HWY_INLINE hn::Mask<hn::RebindToSigned<DX>> exact_lanes(hn::Vec<DX> x, hn::Vec<DX> rf,
                                                        hn::Mask<hn::RebindToSigned<DX>> set,
                                                        hn::Mask<hn::RebindToSigned<DX>> bad,
                                                        [[maybe_unused]] PendingFlags<DX> &pending) {
  const hn::RebindToSigned<DX> di;
  const auto xb = hn::BitCast(di, x), rb = hn::BitCast(di, rf);
  if constexpr (!settles_edges(Op)) {
    return hn::Or(bad, needs_exact(x, rf));
  } else if constexpr (is_trig(Op)) {
    const auto ax = hn::And(xb, hn::Set(di, 0x7FFFFFFF));
    return hn::AndNot(set, hn::Or(hn::Gt(ax, hn::Set(di, kTrigLimitBits)), tiny_result(xb, rb)));
  } else if constexpr (Op == JIX_UOP_EXP) {
    // A result next to 2^-126, where the processor's test of tininess
    // decides the underflow flag, goes to exact().
    pending.underflow = hn::Or(pending.underflow, hn::AndNot(set, hn::Lt(rb, hn::Set(di, 0x00800000))));
    return hn::AndNot(set, hn::Or(hn::Eq(rb, hn::Set(di, 0x007FFFFF)), hn::Eq(rb, hn::Set(di, 0x00800000))));
  } else {
    return hn::AndNot(set, hn::Or(bad, tiny_result(xb, rb)));
  }
}

// Part j of vector v as a vector of dh: v itself where it has no more lanes
// than dh, else its lower (j = 0) or upper (j = 1) half.
template <size_t J, class DH, class V> HWY_INLINE hn::Vec<DH> part(DH dh, V v) {
  if constexpr (hn::MaxLanes(hn::DFromV<V>()) == hn::MaxLanes(dh)) return v;
#if HWY_TARGET != HWY_SCALAR
  else if constexpr (J == 0)
    return hn::LowerHalf(dh, v);
  else
    return hn::UpperHalf(dh, v);
#endif
}

// The FLOAT vector of the rounded values r[0, kParts).
template <size_t kParts, class DX>
HWY_INLINE hn::Vec<DX> demote_parts([[maybe_unused]] DX dx, const VD (&r)[kParts]) {
  const DF df;
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kParts == 2)
    return hn::Combine(dx, hn::DemoteTo(df, r[1]), hn::DemoteTo(df, r[0]));
  else
#endif
    return hn::DemoteTo(df, r[0]);
}

// valid lanes of the results v into out, those of again recomputed by
// exact() from their arguments x, with its flags added to raised.
template <class DX>
HWY_NOINLINE void store_with_exact(DX dx, hn::Vec<DX> x, hn::Vec<DX> v, hn::Mask<hn::RebindToSigned<DX>> again,
                                   float *out, size_t valid, float (*exact)(float), FpStatus &raised) {
  const hn::RebindToSigned<DX> di;
  alignas(64) float xs[2 * kMaxLanes], vs[2 * kMaxLanes];
  alignas(64) int32_t as[2 * kMaxLanes];
  hn::Store(x, dx, xs);
  hn::Store(v, dx, vs);
  hn::Store(hn::VecFromMask(di, again), di, as);
  fp_status_clear();
  for (size_t j = 0; j < valid; ++j)
    if (as[j]) vs[j] = exact(xs[j]);
  raised |= fp_status_read();
  std::memcpy(out, vs, valid * sizeof(float));
}

// How far apart, relative to the value, the kernels' values are taken to
// round alike: far more than their errors.
constexpr double kRoundingWindow = 0x1p-38;

// The lanes (those of dx, two vectors of doubles) whose normal double values
// r could round to either of two FLOATs within the kernels' errors: the 29
// bits below a FLOAT's significand within kWindow of the midpoint 2^28,
// that is (those bits - 2^28 + kWindow) mod 2^29 at most 2 kWindow; kWindow
// is 2^-39 to 2^-38 of the value, far more than the kernels' errors. Only
// for results that round to normal FLOATs away from the ends of the range.
constexpr int64_t kWindow = 1 << 14;
#if HWY_TARGET != HWY_SCALAR
template <class DX> HWY_INLINE hn::Mask<hn::RebindToSigned<DX>> near_midpoints(DX, const VD (&r)[2]) {
  const DL dl;
  const hn::RebindToSigned<DX> di;
  const auto low_bits = [&](VD v) {
    const VL b = hn::Add(hn::BitCast(dl, v), hn::Set(dl, (int64_t{1} << 28) + kWindow));
    return hn::BitCast(di, hn::And(b, hn::Set(dl, 0x1FFFFFFF)));
  };
  // The values lie in the low halves of the lanes: the even 32-bit lanes,
  // those of r[0] first.
  const auto u = hn::ConcatEven(di, low_bits(r[1]), low_bits(r[0]));
  return hn::Lt(u, hn::Set(di, int32_t{2 * kWindow + 1}));
}
#endif

// The kernel's values of Op at the arguments x (EXP: held to its range
// unless Held, when they lie in it already) in r, and the lanes outside its
// reduction in bad.
template <int Op, bool Held = false, class DX, size_t kParts>
HWY_INLINE void kernel_values(DX dx, hn::Vec<DX> x, VD (&r)[kParts], hn::Mask<hn::RebindToSigned<DX>> &bad) {
  const DD dd;
  const DF df;
  const DI di;
  if constexpr (is_log(Op)) {
    const LogArgs<DX> a = log_reduce(dx, x);
    bad = a.bad;
    const auto widened = [&](auto j) {
      const VD l = log_kernel(hn::PromoteTo(dd, part<j>(df, a.z)), hn::PromoteTo(dd, part<j>(di, a.k)));
      return Op == JIX_UOP_ALOG2 ? hn::Mul(l, hn::Set(dd, 1.4426950408889634)) : l;
    };
    r[0] = widened(std::integral_constant<size_t, 0>());
    if constexpr (kParts == 2) r[1] = widened(std::integral_constant<size_t, 1>());
  } else {
    hn::Vec<DX> xk = x;
    if constexpr (Op == JIX_UOP_EXP && !Held)
      xk = hn::Min(hn::Max(x, hn::Set(dx, -kExpLimit)), hn::Set(dx, kExpLimit));
    r[0] = apply<Op>(hn::PromoteTo(dd, part<0>(df, xk)));
    if constexpr (kParts == 2) r[1] = apply<Op>(hn::PromoteTo(dd, part<1>(df, xk)));
  }
}

// The results of Op at one vector x of FLOAT arguments, as many as one or
// two vectors of doubles hold (DX), into out[0, valid): the kernels' values
// rounded where they round with certainty, the values settled apart, or
// exact() for the lanes left. A whole vector of ordinary arguments (two
// vectors of doubles) is checked by the bits below the FLOAT significands
// alone; any other is checked by rounding each value a little below and a
// little above, which holds for subnormal results and the ends of the range
// too, and has its edges settled.
template <int Op, class DX>
HWY_INLINE void float_math_block(DX dx, hn::Vec<DX> x, float *out, size_t valid, float (*exact)(float),
                                 FpStatus &raised, PendingFlags<DX> &pending) {
  const DD dd;
  const hn::RebindToSigned<DX> dix;
  constexpr size_t kParts = hn::MaxLanes(dx) / hn::MaxLanes(dd);
  static_assert(kParts == 1 || kParts == 2);
  const bool full = valid == hn::Lanes(dx);
  VD r[kParts];
  auto bad = hn::FirstN(dix, 0);
  // The kernel's values of ordinary arguments x rounded, but for those next
  // to a midpoint, with the lanes of set taking value: a vector of ordinary
  // arguments, or of ordinary ones mixed with settled ones.
  [[maybe_unused]] const auto ordinary_values = [&](hn::Vec<DX> xo, auto set, auto value)
      __attribute__((always_inline)) {
#if HWY_TARGET != HWY_SCALAR
    if constexpr (kParts == 2) {
      if constexpr (Op == JIX_UOP_TAN)
        tan_pair(hn::PromoteTo(dd, part<0>(DF(), xo)), hn::PromoteTo(dd, part<1>(DF(), xo)), r[0], r[1]);
      else
        kernel_values<Op, true>(dx, xo, r, bad);
      const hn::Vec<DX> rf = hn::IfThenElse(hn::RebindMask(dx, set), hn::BitCast(dx, value), demote_parts(dx, r));
      const auto near = hn::AndNot(set, near_midpoints(dx, r));
      if (hn::AllFalse(dix, near))
        hn::StoreU(rf, dx, out);
      else
        store_with_exact(dx, x, rf, near, out, valid, exact, raised);
    }
#endif
  };
  const Settled<DX> e = settle<Op>(dx, x, pending);
  if constexpr (settles_edges(Op)) {
    // A vector that the arguments alone settle: no kernel.
    if (full && hn::AllTrue(dix, e.set)) {
      hn::StoreU(hn::BitCast(dx, e.value), dx, out);
      return;
    }
  }
  if constexpr (settles_edges(Op) && kParts == 2) {
    // Ordinary arguments, alone or mixed with settled ones (overflowing
    // EXP, NaN, infinities, zeros or negative arguments among ordinary
    // ones), cost no more than the ordinary ones: the settled lanes go
    // through the kernel as an ordinary argument, their values taken from
    // the settling. One test serves both, so that mixed data does not make
    // the processor guess between them. SIN and TAN of a zero give the zero
    // itself, with no flags.
    auto set = e.set;
    auto value = e.value;
    if constexpr (Op == JIX_UOP_SIN || Op == JIX_UOP_TAN) {
      const auto xb = hn::BitCast(dix, x);
      const auto zero = hn::Eq(hn::And(xb, hn::Set(dix, 0x7FFFFFFF)), hn::Zero(dix));
      set = hn::Or(set, zero);
      value = hn::IfThenElse(zero, xb, value);
    }
    if (full && hn::AllTrue(dix, hn::Or(set, ordinary<Op>(dx, x)))) {
      ordinary_values(hn::IfThenElse(hn::RebindMask(dx, set), hn::Set(dx, 0.5f), x), set, value);
      return;
    }
  }
  kernel_values<Op>(dx, x, r, bad);
  hn::Vec<DX> rf;
  auto uncertain = hn::FirstN(dix, 0);
  if constexpr (Op == JIX_UOP_SQRT) {
    rf = demote_parts(dx, r);  // the root is correctly rounded
  } else {
    VD below[kParts], above[kParts];
    for (size_t j = 0; j < kParts; ++j) {
      below[j] = hn::Mul(r[j], hn::Set(dd, 1 - kRoundingWindow));
      above[j] = hn::Mul(r[j], hn::Set(dd, 1 + kRoundingWindow));
    }
    rf = demote_parts(dx, below);
    uncertain = hn::Ne(hn::BitCast(dix, rf), hn::BitCast(dix, demote_parts(dx, above)));
  }
  const auto again = hn::Or(exact_lanes<Op, DX>(x, rf, e.set, bad, pending), hn::AndNot(e.set, uncertain));
  const hn::Vec<DX> v = hn::IfThenElse(hn::RebindMask(dx, e.set), hn::BitCast(dx, e.value), rf);
  if (full && hn::AllFalse(dix, again))
    hn::StoreU(v, dx, out);
  else
    store_with_exact(dx, x, v, again, out, valid, exact, raised);
}

// How many elements ahead of the vector being computed the loop fetches.
constexpr size_t kPrefetchAhead = 1024;

template <int Op> void float_math_loop(const float *s, float *d, size_t n, float (*exact)(float)) {
  const DF df;
  const size_t N = hn::Lanes(df);
  FpStatus raised = fp_status_read();
  PendingFlags<DF> pending;
  size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  // Two vectors of doubles at a time where a FLOAT vector holds both, so
  // that the FLOAT side's loads, checks and stores serve twice the lanes.
  const hn::Twice<DF> df2;
  PendingFlags<hn::Twice<DF>> pending2;
  for (; i + 2 * N <= n; i += 2 * N) {
    // The kernels' arithmetic outlasts a vector's load: the arguments (and
    // the results' lines) a few pages on are fetched meanwhile.
    if (i + kPrefetchAhead < n) {
      __builtin_prefetch(s + i + kPrefetchAhead);
      __builtin_prefetch(d + i + kPrefetchAhead, 1);
    }
    float_math_block<Op>(df2, hn::LoadU(df2, s + i), d + i, 2 * N, exact, raised, pending2);
  }
  pending2.add_to(raised);
#endif
  for (; i + N <= n; i += N) float_math_block<Op>(df, hn::LoadU(df, s + i), d + i, N, exact, raised, pending);
  if (i < n) {
    // The last elements in a vector padded with an argument that is
    // ordinary for every function.
    alignas(64) float buf[kMaxLanes];
    for (float &b : buf) b = 0.5f;
    std::memcpy(buf, s + i, (n - i) * sizeof(float));
    float_math_block<Op>(df, hn::Load(df, buf), d + i, n - i, exact, raised, pending);
  }
  pending.add_to(raised);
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
