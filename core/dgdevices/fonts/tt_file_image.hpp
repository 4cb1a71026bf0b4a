// Bounds-checked views of a font image for the TrueType file reader: a span
// of bytes that answers whether a range lies inside it, and the lookups the
// reader's two files share.
#pragma once

#include <cstdint>

#include "dgdevices/fonts/tt_file.hpp"

namespace jix {

struct TtSpan {
  const uint8_t *p = nullptr;
  uint32_t n = 0;
  // Whether [offset, offset + length) lies inside the span.
  bool has(uint64_t offset, uint64_t length) const { return p && offset <= n && length <= n - offset; }
  uint32_t u32(uint32_t at) const { return JIX_ttReadU32(p + at); }
  uint16_t u16(uint32_t at) const { return JIX_ttReadU16(p + at); }
  int16_t i16(uint32_t at) const { return JIX_ttReadI16(p + at); }
};

// The face's table with that tag, empty when absent or outside the image.
TtSpan tt_table(const uint8_t *data, uint32_t size, uint32_t face, uint32_t tag);
// The same, also empty when shorter than the fields the reader takes from it.
TtSpan tt_table_min(const uint8_t *data, uint32_t size, uint32_t face, const char (&tag)[5], uint32_t min_length);
// Advance width and left side bearing of glyph from hmtx (font units);
// false when hmtx does not hold them.
bool tt_hmetrics(const TtSpan &hhea, const TtSpan &hmtx, uint32_t glyph, int32_t *advance, int32_t *lsb);
// The glyph's bytes in glyf through loca; false when its loca entries or its
// range lie outside the tables.
bool tt_glyph_range(const TtSpan &head, const TtSpan &loca, const TtSpan &glyf, uint32_t glyph, TtSpan *out);

}  // namespace jix
