// What the renderers' textures share: the bytes an element takes in an
// upload, the type its scaling works in, the power-of-two size of a piece
// and how an image too large for one texture is split along an axis.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jix_export.h"

namespace jix::texture {

// Bytes of one element; other data types are handled as bytes.
inline std::size_t element_bytes(JIX_LONG type) {
  switch (type) {
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
      return 2;
    case JIX_TYP_FLOAT:
      return 4;
    default:
      return 1;
  }
}

inline JIX_LONG scale_type(JIX_LONG type) {
  return type == JIX_TYP_INT || type == JIX_TYP_UINT || type == JIX_TYP_FLOAT ? type : JIX_TYP_BYTE;
}

// The smallest power of two >= n (1 for n < 2), at most 2^30.
inline JIX_LONG pow2_at_least(JIX_LONG n) {
  JIX_LONG p = 1;
  while (p < n && p < (JIX_LONG{1} << 30)) p <<= 1;
  return p;
}

// One axis of a split image: the number of pieces and the texture size of
// a piece (the power of two when one piece holds it, else the maximum).
template <class Size>
void split_axis(JIX_LONG size, JIX_LONG pow2, JIX_LONG max, int16_t *pieces, Size *texture) {
  if (size > max) {
    JIX_LONG n = (size + max - 1) / max;
    if (size % n != 0 && n + size / n - 1 > max) ++n;
    *pieces = static_cast<int16_t>(n);
    *texture = static_cast<Size>(max);
  } else {
    *pieces = 1;
    *texture = static_cast<Size>(pow2);
  }
}

}  // namespace jix::texture
