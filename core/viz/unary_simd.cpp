// Vector kernels of the FLOAT element functions, compiled for each
// instruction set of viz/simd.hpp: SQRT by the vector square root, the other
// functions by SLEEF's single-precision functions of at most 1 ULP error for
// the same vector width. The elements where SLEEF's value or its exception
// flags could differ from the double-precision function's (arguments or
// results that are not finite, results at the ends of the range) are
// computed again by the caller's exact function, so that the operation's
// NaN, infinity and domain-error results and flags stay those of the C
// library; the flags SLEEF's own arithmetic raises are dropped.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/unary_simd.cpp"
#include "viz/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jix_export.h"
#include "viz/unary_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// SLEEF's functions of this target's vector width (1.0-ULP versions), all
// without fused multiply-add, so that every target computes each lane by
// the same operations and gives the same value. Targets without a vector
// version call the plain C version lane by lane.
#if HWY_TARGET == HWY_AVX3
#define JIX_SLEEF(f) Sleef_##f##f16_u10avx512fnofma
#define JIX_SLEEF_RAW __m512
#elif HWY_TARGET == HWY_AVX2
#define JIX_SLEEF(f) Sleef_##f##f8_u10avx
#define JIX_SLEEF_RAW __m256
#elif HWY_TARGET == HWY_SSE4
#define JIX_SLEEF(f) Sleef_##f##f4_u10sse4
#define JIX_SLEEF_RAW __m128
#else
#define JIX_SLEEF(f) Sleef_##f##f1_u10purec
#define JIX_SLEEF_RAW float
#define JIX_SLEEF_BY_LANE 1
#endif

// The functions taken from SLEEF, by SLEEF name and operation.
#define JIX_SLEEF_FUNCTIONS(X)                                                                                   \
  X(acos, JIX_UOP_ACOS) X(asin, JIX_UOP_ASIN) X(atan, JIX_UOP_ATAN) X(cos, JIX_UOP_COS) X(cosh, JIX_UOP_COSH) \
  X(exp, JIX_UOP_EXP) X(log, JIX_UOP_ALOG) X(log10, JIX_UOP_ALOG10) X(log2, JIX_UOP_ALOG2) X(sin, JIX_UOP_SIN) \
  X(sinh, JIX_UOP_SINH) X(tan, JIX_UOP_TAN) X(tanh, JIX_UOP_TANH)

#define JIX_SLEEF_DECLARE(f, op) JIX_SLEEF_RAW JIX_SLEEF(f)(JIX_SLEEF_RAW);
extern "C" {
JIX_SLEEF_FUNCTIONS(JIX_SLEEF_DECLARE)
}
#undef JIX_SLEEF_DECLARE

// The SLEEF function of operation Op.
using SleefFn = JIX_SLEEF_RAW (*)(JIX_SLEEF_RAW);
template <int Op> constexpr SleefFn sleef_of() {
#define JIX_SLEEF_PICK(f, op) if constexpr (Op == op) return JIX_SLEEF(f); else
  JIX_SLEEF_FUNCTIONS(JIX_SLEEF_PICK) return nullptr;
#undef JIX_SLEEF_PICK
}

constexpr bool is_trig(int op) { return op == JIX_UOP_SIN || op == JIX_UOP_COS || op == JIX_UOP_TAN; }

// SLEEF's sine, cosine and tangent reduce their arguments one of three ways,
// chosen for the whole vector by its largest lane (below 125, below 39000,
// beyond). So that a lane's value does not depend on its neighbours, each
// class of lanes is computed in a vector of its own class, the other lanes
// replaced by an argument of that class; lanes that are not finite take the
// exact function later and stay out of every class.
template <int Op, class V> V trig_by_class(V x) {
  const hn::DFromV<V> df;
  const auto call = [](V v) { return V{sleef_of<Op>()(v.raw)}; };
  const auto ax = hn::Abs(x);
  const auto finite = hn::Le(ax, hn::Set(df, 3.40282347e38f));
  const auto small = hn::And(finite, hn::Lt(ax, hn::Set(df, 125.0f)));
  if (hn::AllTrue(df, small)) return call(x);
  const auto large = hn::And(finite, hn::Ge(ax, hn::Set(df, 39000.0f)));
  const auto medium = hn::AndNot(small, hn::AndNot(large, finite));
  V r = call(hn::IfThenElseZero(small, x));
  if (!hn::AllFalse(df, medium))
    r = hn::IfThenElse(medium, call(hn::IfThenElse(medium, x, hn::Set(df, 125.0f))), r);
  if (!hn::AllFalse(df, large))
    r = hn::IfThenElse(large, call(hn::IfThenElse(large, x, hn::Set(df, 39000.0f))), r);
  return r;
}

template <int Op, class V> V apply(V x) {
  if constexpr (Op == JIX_UOP_SQRT) {
    return hn::Sqrt(x);
  } else {
#ifdef JIX_SLEEF_BY_LANE
    const hn::DFromV<V> df;
    alignas(64) float lanes[HWY_MAX_BYTES / sizeof(float)];
    hn::Store(x, df, lanes);
    for (size_t j = 0; j < hn::Lanes(df); ++j) lanes[j] = sleef_of<Op>()(lanes[j]);
    return hn::Load(df, lanes);
#else
    if constexpr (is_trig(Op)) return trig_by_class<Op>(x);
    else return V{sleef_of<Op>()(x.raw)};
#endif
  }
}

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(float);

// The lanes whose result exact() gives: a NaN or infinite argument, a
// result in the top binade or beyond (overflow, NaN), or a result below
// 2^-125 other than the argument itself (underflow, zero results).
hn::Mask<DI> needs_exact(VF x, VF r) {
  const DI di;
  const auto xb = hn::BitCast(di, x), rb = hn::BitCast(di, r);
  const auto magnitude = hn::Set(di, 0x7FFFFFFF);
  const auto ax = hn::And(xb, magnitude), ar = hn::And(rb, magnitude);
  auto m = hn::Or(hn::Gt(ax, hn::Set(di, 0x7F7FFFFF)), hn::Gt(ar, hn::Set(di, 0x7EFFFFFF)));
  return hn::Or(m, hn::AndNot(hn::Eq(rb, xb), hn::Lt(ar, hn::Set(di, 0x01000000))));
}

// valid lanes of r into out, the lanes of mask recomputed by exact() with
// their flags added to raised.
void store_exact(VF x, VF r, hn::Mask<DI> mask, float *out, size_t valid, float (*exact)(float),
                 FpStatus &raised) {
  const DF df;
  const DI di;
  alignas(64) float xs[kMaxLanes], rs[kMaxLanes];
  alignas(64) int32_t ms[kMaxLanes];
  hn::Store(x, df, xs);
  hn::Store(r, df, rs);
  hn::Store(hn::VecFromMask(di, mask), di, ms);
  fp_status_clear();
  for (size_t j = 0; j < valid; ++j)
    if (ms[j]) rs[j] = exact(xs[j]);
  raised |= fp_status_read();
  std::memcpy(out, rs, valid * sizeof(float));
}

// The odd functions whose value for |x| below 2^-12 rounds to x itself (the
// cubic term is under a quarter of an ULP there): SLEEF's last bit can be
// off for such arguments, so they are given x.
constexpr bool identity_near_zero(int op) {
  return op == JIX_UOP_SIN || op == JIX_UOP_TAN || op == JIX_UOP_ASIN || op == JIX_UOP_ATAN ||
         op == JIX_UOP_SINH || op == JIX_UOP_TANH;
}

template <int Op> VF evaluate(VF x) {
  const VF r = apply<Op>(x);
  if constexpr (identity_near_zero(Op)) {
    const DF df;
    return hn::IfThenElse(hn::Lt(hn::Abs(x), hn::Set(df, 0x1p-12f)), x, r);
  } else {
    return r;
  }
}

template <int Op> void float_math_loop(const float *s, float *d, size_t n, float (*exact)(float)) {
  const DF df;
  const DI di;
  const size_t N = hn::Lanes(df);
  FpStatus raised = fp_status_read();
  size_t i = 0;
  for (; i + N <= n; i += N) {
    const VF x = hn::LoadU(df, s + i);
    const VF r = evaluate<Op>(x);
    const auto mask = needs_exact(x, r);
    if (hn::AllFalse(di, mask)) hn::StoreU(r, df, d + i);
    else store_exact(x, r, mask, d + i, N, exact, raised);
  }
  if (i < n) {
    // The last elements in a vector padded with an argument that is
    // ordinary for every function.
    alignas(64) float buf[kMaxLanes];
    for (float &b : buf) b = 0.5f;
    std::memcpy(buf, s + i, (n - i) * sizeof(float));
    const VF x = hn::Load(df, buf);
    const VF r = evaluate<Op>(x);
    store_exact(x, r, needs_exact(x, r), d + i, n - i, exact, raised);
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
