// The vector kernels of the arithmetic operators (viz/simd/binary_simd.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

enum SimdBinaryOp : int { kSimdAdd, kSimdSub, kSimdMul, kSimdDiv };

// Whether simd_binary_run computes op on elements of type: + and - on FLOAT,
// DOUBLE, LONG, ULONG, LONG64 and ULONG64, * on all of them but the 64-bit
// integers, / on FLOAT and DOUBLE.
constexpr bool simd_binary_has(int op, int type) {
  const bool floating = type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE;
  const bool int32 = type == JIX_TYP_LONG || type == JIX_TYP_ULONG;
  const bool int64 = type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64;
  switch (op) {
    case kSimdAdd:
    case kSimdSub: return floating || int32 || int64;
    case kSimdMul: return floating || int32;
    case kSimdDiv: return floating;
    default: return false;
  }
}

// c = a op b over n elements of type, with the operands' advance flags of a
// binary kernel (0: one value for every element). Only for the pairs that
// simd_binary_has accepts.
void simd_binary_run(int op, int type, const void *a, const void *b, void *c, JIX_MEMINT n, int a_advances,
                     int b_advances);

}  // namespace jix
