// The vector kernels of the element conversions (viz/simd/convert_simd.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

// Whether simd_convert_run converts elements of type from to type to: BYTE,
// INT and LONG to FLOAT, LONG and FLOAT to DOUBLE, DOUBLE to FLOAT. Each
// gives what the element conversion gives (the nearest value of the target
// type), with the same exception flags.
constexpr bool simd_convert_has(int from, int to) {
  if (to == JIX_TYP_FLOAT)
    return from == JIX_TYP_BYTE || from == JIX_TYP_INT || from == JIX_TYP_LONG || from == JIX_TYP_DOUBLE;
  if (to == JIX_TYP_DOUBLE) return from == JIX_TYP_LONG || from == JIX_TYP_FLOAT;
  return false;
}

// Elements [begin, end) of src converted into the same places of dst.
void simd_convert_run(int from, int to, const void *src, void *dst, JIX_MEMINT begin, JIX_MEMINT end);

}  // namespace jix
