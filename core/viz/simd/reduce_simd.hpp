// Vector reduction kernels over contiguous elements (viz/simd/reduce_simd.cpp):
// the places of the extremes, as MAX and MIN need them, and sums.
#pragma once

#include "jix_export.h"

namespace jix {

// The element types simd_extremes takes: FLOAT, DOUBLE, LONG, ULONG, LONG64
// and ULONG64.
constexpr bool simd_extremes_has(int type) {
  return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || type == JIX_TYP_LONG || type == JIX_TYP_ULONG ||
         type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64;
}

// The most elements one simd_extremes call takes (its indices count in the
// element's width).
inline constexpr JIX_MEMINT kSimdExtremesMaxRun = JIX_MEMINT{1} << 30;

// Over the n elements at data (n at most kSimdExtremesMaxRun) of a type that
// simd_extremes_has accepts: the index of the first largest and of the first
// smallest element with NaNs left out (-1 for both when there is no other
// element), and the index of the first NaN (-1 when there is none). Signed
// zeros are equal. Leaves the exception flags as they were.
// want says which extremes are sought (kWantLargest, kWantSmallest or
// both); one not sought gets the other's index.
struct ExtremePlaces {
  JIX_MEMINT largest = -1, smallest = -1, first_nan = -1;
};
inline constexpr int kWantLargest = 1, kWantSmallest = 2, kWantBoth = 3;
ExtremePlaces simd_extremes(int type, const void *data, JIX_MEMINT n, int want = kWantBoth);

// The pairwise sum of TOTAL over n contiguous values, in their own type: a
// block of kSumBlock values is summed in kSumLanes interleaved partial sums
// (value k into lane k mod kSumLanes) that are then added pairwise (lane l
// takes lane l + 8, then l + 4, l + 2, l + 1), and the blocks are added
// pairwise, the first half of them (rounded down to whole blocks) before the
// rest. The order of the additions is fixed by n alone, so every instruction
// set gives the same bits and the same exception flags as the same additions
// made one by one.
inline constexpr JIX_MEMINT kSumLanes = 16;
inline constexpr JIX_MEMINT kSumBlock = 256;
float simd_tree_sum(const float *p, JIX_MEMINT n);
double simd_tree_sum(const double *p, JIX_MEMINT n);

}  // namespace jix
