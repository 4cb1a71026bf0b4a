// Vector reduction kernels, compiled for each instruction set of
// viz/simd.hpp. The extremes go by blocks: the vector maxima and minima of a
// block, and the place of a new extreme found in that block again, so the
// result is the first extreme element as a loop in order finds it; a block
// that holds a NaN is taken in order.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/reduce_simd.cpp"
#include "viz/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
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

// The first index in [b, e) of an element equal to x (one there is).
template <class T> size_t first_equal(const T *p, size_t b, size_t e, T x) {
  const hn::ScalableTag<T> d;
  const size_t N = hn::Lanes(d);
  const auto v = hn::Set(d, x);
  for (; b + N <= e; b += N) {
    const intptr_t at = hn::FindFirstTrue(d, hn::Eq(hn::LoadU(d, p + b), v));
    if (at >= 0) return b + size_t(at);
  }
  while (b < e && !(p[b] == x)) ++b;
  return b;
}

// Elements per block: a block's extremes are found by vector maxima and
// minima, and only a block that holds a new extreme is read again (from the
// first-level cache) for its place.
constexpr size_t kExtremesBlock = 2048;

template <class T> ExtremePlaces extremes_of(const T *p, size_t n) {
  constexpr bool floating = std::is_floating_point_v<T>;
  const hn::ScalableTag<T> d;
  const size_t N = hn::Lanes(d);
  ExtremePlaces out;
  size_t first = 0;
  while (first < n && nan_element(p[first])) ++first;
  if (first > 0) out.first_nan = 0;
  if (first == n) return out;

  const FpStatus status = fp_status_read();  // maxima and compares of NaN may raise invalid
  T hi = p[first], lo = p[first];
  size_t at_hi = first, at_lo = first;
  bool nan_seen = first > 0;
  for (size_t b = 0; b < n; b += kExtremesBlock) {
    const size_t e = std::min(n, b + kExtremesBlock);
    bool has_nan = false;
    T bhi = p[b], blo = p[b];
    size_t i = b;
    if (e - b >= 2 * N) {
      auto hi0 = hn::LoadU(d, p + b), hi1 = hn::LoadU(d, p + b + N);
      auto lo0 = hi0, lo1 = hi1;
      // A NaN makes the sums NaN (and so do infinities of both signs, which
      // only sends the block the slow way).
      auto sum0 = hi0, sum1 = hi1;
      for (i = b + 2 * N; i + 2 * N <= e; i += 2 * N) {
        const auto v0 = hn::LoadU(d, p + i), v1 = hn::LoadU(d, p + i + N);
        hi0 = hn::Max(hi0, v0), hi1 = hn::Max(hi1, v1);
        lo0 = hn::Min(lo0, v0), lo1 = hn::Min(lo1, v1);
        if constexpr (floating) sum0 = hn::Add(sum0, v0), sum1 = hn::Add(sum1, v1);
      }
      if constexpr (floating) has_nan = !hn::AllFalse(d, hn::IsNaN(hn::Add(sum0, sum1)));
      bhi = hn::GetLane(hn::MaxOfLanes(d, hn::Max(hi0, hi1)));
      blo = hn::GetLane(hn::MinOfLanes(d, hn::Min(lo0, lo1)));
    }
    for (; i < e && !has_nan; ++i) {
      if (nan_element(p[i])) has_nan = true;  // the block goes in order below
      if (p[i] > bhi) bhi = p[i];
      if (p[i] < blo) blo = p[i];
    }
    if (has_nan) {
      // In order, leaving the NaNs out.
      for (size_t j = b; j < e; ++j) {
        const T x = p[j];
        if (nan_element(x)) {
          nan_seen = true;
          continue;
        }
        if (x > hi) hi = x, at_hi = j;
        if (x < lo) lo = x, at_lo = j;
      }
      continue;
    }
    if (bhi > hi) hi = bhi, at_hi = first_equal(p, b, e, bhi);
    if (blo < lo) lo = blo, at_lo = first_equal(p, b, e, blo);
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

// One block of at most kSumBlock values: kSumLanes partial sums held in
// kSumLanes / N vectors of N lanes, so that lane l of the whole is lane l of
// the sums made one by one.
template <class T> T BlockSum(const T *HWY_RESTRICT p, size_t n) {
  constexpr size_t kLanes = size_t(kSumLanes);
  const hn::CappedTag<T, kLanes> d;
  constexpr size_t N = hn::MaxLanes(decltype(d)());
  constexpr size_t K = kLanes / N;
  static_assert(K * N == kLanes, "the partial sums fill whole vectors");
  using V = hn::Vec<decltype(d)>;
  V acc[K];
  for (size_t k = 0; k < K; ++k) acc[k] = hn::Zero(d);
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (size_t k = 0; k < K; ++k) acc[k] = hn::Add(acc[k], hn::LoadU(d, p + i + k * N));
  HWY_ALIGN T lane[kLanes];
  for (size_t k = 0; k < K; ++k) hn::Store(acc[k], d, lane + k * N);
  for (size_t l = 0; i + l < n; ++l) lane[l] = lane[l] + p[i + l];
  for (size_t w = kLanes / 2; w > 0; w /= 2)
    for (size_t l = 0; l < w; ++l) lane[l] = lane[l] + lane[l + w];
  return lane[0];
}

template <class T> T TreeSum(const T *HWY_RESTRICT p, size_t n) {
  constexpr size_t kBlock = size_t(kSumBlock);
  if (n <= kBlock) return BlockSum(p, n);
  const size_t left = (n + kBlock - 1) / kBlock / 2 * kBlock;
  return TreeSum(p, left) + TreeSum(p + left, n - left);
}

float TreeSumFloat(const float *p, size_t n) { return TreeSum(p, n); }
double TreeSumDouble(const double *p, size_t n) { return TreeSum(p, n); }

}  // namespace HWY_NAMESPACE
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jix {

HWY_EXPORT(ExtremesRun);
HWY_EXPORT(TreeSumFloat);
HWY_EXPORT(TreeSumDouble);

ExtremePlaces simd_extremes(int type, const void *data, JIX_MEMINT n) {
  return HWY_DYNAMIC_DISPATCH(ExtremesRun)(type, data, size_t(n));
}

float simd_tree_sum(const float *p, JIX_MEMINT n) { return HWY_DYNAMIC_DISPATCH(TreeSumFloat)(p, size_t(n)); }
double simd_tree_sum(const double *p, JIX_MEMINT n) { return HWY_DYNAMIC_DISPATCH(TreeSumDouble)(p, size_t(n)); }

}  // namespace jix
#endif  // HWY_ONCE
