// The byte reversal of 2-, 4- and 8-byte words (viz/simd/byteswap_simd.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

// The n words of width bytes (2, 4 or 8) at from, each with its bytes
// reversed, into to: the same place (in place) or one that does not overlap
// it, at any alignment. Other widths leave both alone.
void simd_byte_swap(const void *from, void *to, JIX_MEMINT n, int width);

}  // namespace jix
