// The byte reversal of 2-, 4- and 8-byte words (viz/byteswap_simd.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

// Reverses the bytes of each of the n words of width bytes (2, 4 or 8) at
// data, in place, at any alignment; other widths leave the data alone.
void simd_byte_swap(void *data, JIX_MEMINT n, int width);

}  // namespace jix
