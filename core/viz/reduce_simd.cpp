// Vector reduction kernels, compiled for each instruction set of
// viz/simd.hpp. The extremes keep, per lane, the best value seen and the
// index it was first seen at; the lanes are merged at the end, the smaller
// index winning a tie, so the result is the first extreme element as a loop
// in order finds it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/reduce_simd.cpp"
#include "viz/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "jix_export.h"
#include "viz/reduce_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class T> bool nan_element(T x) {
  if constexpr (std::is_floating_point_v<T>) return std::isnan(x);
  else return false;
}

template <class T> ExtremePlaces extremes_of(const T *p, size_t n) {
  constexpr bool floating = std::is_floating_point_v<T>;
  using I = hwy::MakeSigned<T>;
  const hn::ScalableTag<T> d;
  const hn::RebindToSigned<decltype(d)> di;
  constexpr size_t kMax = HWY_MAX_BYTES / sizeof(T);
  const size_t N = hn::Lanes(d);
  ExtremePlaces out;
  size_t first = 0;
  while (first < n && nan_element(p[first])) ++first;
  if (first > 0) out.first_nan = 0;
  if (first == n) return out;

  const FpStatus status = fp_status_read();  // ordered compares of NaN may raise invalid
  auto vmax = hn::Set(d, p[first]), vmin = vmax;
  auto imax = hn::Set(di, I(first)), imin = imax;
  auto index = hn::Iota(di, 0);
  const auto step = hn::Set(di, I(N));
  auto nan_lanes = hn::FirstN(d, 0);  // the lanes that have seen a NaN
  size_t i = 0;
  for (; i + N <= n; i += N, index = hn::Add(index, step)) {
    const auto v = hn::LoadU(d, p + i);
    const auto gt = hn::Gt(v, vmax), lt = hn::Lt(v, vmin);
    vmax = hn::IfThenElse(gt, v, vmax);
    imax = hn::IfThenElse(hn::RebindMask(di, gt), index, imax);
    vmin = hn::IfThenElse(lt, v, vmin);
    imin = hn::IfThenElse(hn::RebindMask(di, lt), index, imin);
    if constexpr (floating) nan_lanes = hn::Or(nan_lanes, hn::IsNaN(v));
  }
  alignas(64) T bmax[kMax], bmin[kMax];
  alignas(64) I jmax[kMax], jmin[kMax];
  hn::Store(vmax, d, bmax);
  hn::Store(vmin, d, bmin);
  hn::Store(imax, di, jmax);
  hn::Store(imin, di, jmin);
  bool nan_seen = false;
  if constexpr (floating) nan_seen = !hn::AllFalse(d, nan_lanes);
  T hi = bmax[0], lo = bmin[0];
  I at_hi = jmax[0], at_lo = jmin[0];
  for (size_t j = 1; j < N; ++j) {
    if (bmax[j] > hi || (bmax[j] == hi && jmax[j] < at_hi)) hi = bmax[j], at_hi = jmax[j];
    if (bmin[j] < lo || (bmin[j] == lo && jmin[j] < at_lo)) lo = bmin[j], at_lo = jmin[j];
  }
  for (; i < n; ++i) {
    const T x = p[i];
    if (nan_element(x)) {
      nan_seen = true;
      continue;
    }
    if (x > hi) hi = x, at_hi = I(i);
    if (x < lo) lo = x, at_lo = I(i);
  }
  fp_status_restore(status);
  out.largest = JIX_MEMINT(at_hi);
  out.smallest = JIX_MEMINT(at_lo);
  if (nan_seen && out.first_nan < 0) {
    size_t k = 0;
    while (!nan_element(p[k])) ++k;
    out.first_nan = JIX_MEMINT(k);
  }
  return out;
}

ExtremePlaces ExtremesRun(int type, const void *data, size_t n) {
  switch (type) {
    case JIX_TYP_FLOAT: return extremes_of(static_cast<const float *>(data), n);
    case JIX_TYP_DOUBLE: return extremes_of(static_cast<const double *>(data), n);
    case JIX_TYP_LONG: return extremes_of(static_cast<const int32_t *>(data), n);
    case JIX_TYP_ULONG: return extremes_of(static_cast<const uint32_t *>(data), n);
    case JIX_TYP_LONG64: return extremes_of(static_cast<const int64_t *>(data), n);
    case JIX_TYP_ULONG64: return extremes_of(static_cast<const uint64_t *>(data), n);
    default: return ExtremePlaces{};
  }
}

double SumRun(int type, const void *data, size_t n) {
  const hn::ScalableTag<double> dd;
  const size_t N = hn::Lanes(dd);
  auto s0 = hn::Zero(dd), s1 = s0, s2 = s0, s3 = s0;
  size_t i = 0;
  double tail = 0;
  if (type == JIX_TYP_FLOAT) {
    const float *p = static_cast<const float *>(data);
    const hn::Rebind<float, decltype(dd)> df;  // half a vector of FLOAT per vector of doubles
    for (; i + 4 * N <= n; i += 4 * N) {
      s0 = hn::Add(s0, hn::PromoteTo(dd, hn::LoadU(df, p + i)));
      s1 = hn::Add(s1, hn::PromoteTo(dd, hn::LoadU(df, p + i + N)));
      s2 = hn::Add(s2, hn::PromoteTo(dd, hn::LoadU(df, p + i + 2 * N)));
      s3 = hn::Add(s3, hn::PromoteTo(dd, hn::LoadU(df, p + i + 3 * N)));
    }
    for (; i < n; ++i) tail += double(p[i]);
  } else {
    const double *p = static_cast<const double *>(data);
    for (; i + 4 * N <= n; i += 4 * N) {
      s0 = hn::Add(s0, hn::LoadU(dd, p + i));
      s1 = hn::Add(s1, hn::LoadU(dd, p + i + N));
      s2 = hn::Add(s2, hn::LoadU(dd, p + i + 2 * N));
      s3 = hn::Add(s3, hn::LoadU(dd, p + i + 3 * N));
    }
    for (; i < n; ++i) tail += p[i];
  }
  const auto s = hn::Add(hn::Add(s0, s1), hn::Add(s2, s3));
  return hn::GetLane(hn::SumOfLanes(dd, s)) + tail;
}

}  // namespace HWY_NAMESPACE
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jix {

HWY_EXPORT(ExtremesRun);
HWY_EXPORT(SumRun);

ExtremePlaces simd_extremes(int type, const void *data, JIX_MEMINT n) {
  return HWY_DYNAMIC_DISPATCH(ExtremesRun)(type, data, size_t(n));
}

double simd_sum(int type, const void *data, JIX_MEMINT n) { return HWY_DYNAMIC_DISPATCH(SumRun)(type, data, size_t(n)); }

}  // namespace jix
#endif  // HWY_ONCE
