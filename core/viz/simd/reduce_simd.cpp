// Vector reduction kernels, compiled for each instruction set of
// viz/simd/simd.hpp. The extremes go by blocks: the vector maxima (and minima) of
// a block, and at the end the place of each extreme found again in the
// block that first raised it, so the result is the first extreme element as
// a loop in order finds it; a block that holds a NaN is taken in order.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/simd/reduce_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "jix_export.h"
#include "viz/simd/reduce_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class T> bool nan_element(T x) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(x);
  else
    return false;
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

// Elements per block. A block's extremes are found by vector maxima (and
// minima, when asked for) on four accumulators of each kind; the extreme
// remembers only the block that first raised it, and its place is found in
// that block once, at the end. A block that holds a NaN is taken in order.
constexpr size_t kExtremesBlock = 4096;

template <class T, bool kHi, bool kLo> ExtremePlaces extremes_of(const T *p, size_t n) {
  constexpr bool floating = std::is_floating_point_v<T>;
  constexpr size_t kNone = ~size_t{0};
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
  size_t hi_block = kNone, lo_block = kNone;  // the block to search for the place, when not yet known
  for (size_t b = 0; b < n; b += kExtremesBlock) {
    const size_t e = std::min(n, b + kExtremesBlock);
    bool has_nan = false;
    // Starting from the extremes so far, the block's raise them only when
    // it holds a larger (smaller) element.
    T bhi = hi, blo = lo;
    size_t i = b;
    if (e - b >= 4 * N) {
      auto h0 = hn::Set(d, hi), h1 = h0, h2 = h0, h3 = h0;
      auto l0 = hn::Set(d, lo), l1 = l0, l2 = l0, l3 = l0;
      // A NaN makes the sum of four vectors NaN (and so do infinities of
      // both signs, which only sends the block the slow way).
      auto nan = hn::Zero(d);
      for (; i + 4 * N <= e; i += 4 * N) {
        const auto v0 = hn::LoadU(d, p + i), v1 = hn::LoadU(d, p + i + N);
        const auto v2 = hn::LoadU(d, p + i + 2 * N), v3 = hn::LoadU(d, p + i + 3 * N);
        if constexpr (kHi) h0 = hn::Max(h0, v0), h1 = hn::Max(h1, v1), h2 = hn::Max(h2, v2), h3 = hn::Max(h3, v3);
        if constexpr (kLo) l0 = hn::Min(l0, v0), l1 = hn::Min(l1, v1), l2 = hn::Min(l2, v2), l3 = hn::Min(l3, v3);
        if constexpr (floating)
          nan = hn::Or(nan, hn::VecFromMask(d, hn::IsNaN(hn::Add(hn::Add(v0, v1), hn::Add(v2, v3)))));
      }
      if constexpr (floating) has_nan = !hn::AllFalse(d, hn::MaskFromVec(nan));
      if constexpr (kHi) bhi = hn::GetLane(hn::MaxOfLanes(d, hn::Max(hn::Max(h0, h1), hn::Max(h2, h3))));
      if constexpr (kLo) blo = hn::GetLane(hn::MinOfLanes(d, hn::Min(hn::Min(l0, l1), hn::Min(l2, l3))));
    }
    for (; i < e && !has_nan; ++i) {
      if (nan_element(p[i])) has_nan = true;  // the block goes in order below
      if (kHi && p[i] > bhi) bhi = p[i];
      if (kLo && p[i] < blo) blo = p[i];
    }
    if (has_nan) {
      // In order, leaving the NaNs out.
      for (size_t j = b; j < e; ++j) {
        const T x = p[j];
        if (nan_element(x)) {
          // Blocks come in order, and every block with a NaN is taken
          // here: the first seen is the first.
          if (out.first_nan < 0) out.first_nan = JIX_MEMINT(j);
          continue;
        }
        if (kHi && x > hi) hi = x, at_hi = j, hi_block = kNone;
        if (kLo && x < lo) lo = x, at_lo = j, lo_block = kNone;
      }
      continue;
    }
    if (kHi && bhi > hi) hi = bhi, hi_block = b;
    if (kLo && blo < lo) lo = blo, lo_block = b;
  }
  fp_status_restore(status);
  if (hi_block != kNone) at_hi = first_equal(p, hi_block, std::min(n, hi_block + kExtremesBlock), hi);
  if (lo_block != kNone) at_lo = first_equal(p, lo_block, std::min(n, lo_block + kExtremesBlock), lo);
  // An extreme not asked for takes the other's place.
  out.largest = JIX_MEMINT(kHi ? at_hi : at_lo);
  out.smallest = JIX_MEMINT(kLo ? at_lo : at_hi);
  return out;
}

template <class T> ExtremePlaces extremes_wanted(const void *data, size_t n, int want) {
  const auto *p = static_cast<const T *>(data);
  switch (want) {
    case kWantLargest: return extremes_of<T, true, false>(p, n);
    case kWantSmallest: return extremes_of<T, false, true>(p, n);
    default: return extremes_of<T, true, true>(p, n);
  }
}

ExtremePlaces ExtremesRun(int type, const void *data, size_t n, int want) {
  switch (type) {
    case JIX_TYP_FLOAT: return extremes_wanted<float>(data, n, want);
    case JIX_TYP_DOUBLE: return extremes_wanted<double>(data, n, want);
    case JIX_TYP_LONG: return extremes_wanted<int32_t>(data, n, want);
    case JIX_TYP_ULONG: return extremes_wanted<uint32_t>(data, n, want);
    case JIX_TYP_LONG64: return extremes_wanted<int64_t>(data, n, want);
    case JIX_TYP_ULONG64: return extremes_wanted<uint64_t>(data, n, want);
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

ExtremePlaces simd_extremes(int type, const void *data, JIX_MEMINT n, int want) {
  return HWY_DYNAMIC_DISPATCH(ExtremesRun)(type, data, size_t(n), want);
}

float simd_tree_sum(const float *p, JIX_MEMINT n) { return HWY_DYNAMIC_DISPATCH(TreeSumFloat)(p, size_t(n)); }
double simd_tree_sum(const double *p, JIX_MEMINT n) { return HWY_DYNAMIC_DISPATCH(TreeSumDouble)(p, size_t(n)); }

}  // namespace jix
#endif  // HWY_ONCE
