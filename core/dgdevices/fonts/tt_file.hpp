// The TrueType file reader: stateless functions over the image of a font
// file held whole in memory (data[0, size), a .ttf file or a .ttc collection
// with a face index). Tables are found by tag, character codes mapped to
// glyph indices through cmap, metrics read from head/hhea/hmtx/loca/glyf and
// glyph outlines (simple and composite) decoded into 16.16 em coordinates.
// Hinting instructions are skipped.
//
// Results are 0 (or a glyph index / count) or a negative code, never a
// message:
//   -1  a table the operation needs is missing (a table whose directory
//       record points outside the image, or too short for the fields read
//       from it, counts as missing)
//   -3  growing an outline array failed
//   -4  unsupported cmap format or a cmap subtable that runs outside cmap;
//       a malformed outline (truncated glyph data, end points not
//       increasing or beyond 32767, flag repeats past the points, point
//       numbers out of range, composites nested deeper than
//       kTtMaxCompositeDepth)
//   -5  no usable cmap encoding subtable
//   -6  glyph index not below numGlyphs, or the glyph's loca or hmtx
//       entries or its range in glyf outside those tables
// Every offset, length and count from the file is checked against the image
// and the decoded arrays; nothing outside data[0, size) is ever read.
#pragma once

#include "jix_export.h"

extern "C" {

// Big-endian readers, no alignment demand.
uint32_t JIX_ttReadU32(const uint8_t *p);
int32_t JIX_ttReadI32(const uint8_t *p);
uint16_t JIX_ttReadU16(const uint8_t *p);
int16_t JIX_ttReadI16(const uint8_t *p);

// trunc(v / units_per_em * 65536), v and units_per_em taken as signed 16-bit.
int32_t JIX_ttFUnitsToFixed(int32_t v, int32_t units_per_em);
// trunc((a / 65536) * (b / 65536) * 65536).
int32_t JIX_ttFixedMul(int32_t a, int32_t b);

// The table with tag (four bytes read big-endian) of the face, or null when
// there is none or its record points outside the image. *length (may be
// null) receives its length in bytes.
const uint8_t *JIX_ttFindTable(const uint8_t *data, uint32_t size, uint32_t face, uint32_t tag, uint32_t *length);
// numGlyphs from maxp; -1 without maxp.
int32_t JIX_ttNumGlyphs(const uint8_t *data, uint32_t size, uint32_t face);
// Glyph index of the character code (its low 16 bits), or -1, -4, -5, -6.
int32_t JIX_ttCharToGlyphIndex(const uint8_t *data, uint32_t size, uint32_t face, uint32_t code);
// The glyph's bytes in glyf and their length, or null when head, loca or
// glyf is missing or the glyph's range lies outside loca, glyf or the image.
const uint8_t *JIX_ttGlyphData(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, int32_t *length);
// Decodes the glyph into the initialised outline: 0 or -1, -3, -4, -6.
// The outline stays valid for JIX_ttOutlineFree on failure.
int JIX_ttReadOutline(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, JIX_TT_OUTLINE *outline);

// The preferred cmap platform (process-wide): 1 at start, 3 once a font
// context has been looked up.
void JIX_ttSetPreferredPlatform(int platform);
int JIX_ttPreferredPlatform(void);

// Buffers: a buffer made with length 0 or less has no data. Resize sets the
// length to n (0 when the allocation failed) and returns 0, or -3 when the
// length is not n afterwards. Append resizes dst to both lengths and copies
// src behind it (0 or -3).
int JIX_ttBufferNew(JIX_TT_BUFFER *buffer, int32_t length);
int JIX_ttBufferResize(JIX_TT_BUFFER *buffer, int32_t length);
int JIX_ttBufferAppend(JIX_TT_BUFFER *dst, const JIX_TT_BUFFER *src);
void JIX_ttBufferFree(JIX_TT_BUFFER *buffer);

// Outline records.
void JIX_ttOutlineInit(JIX_TT_OUTLINE *outline);
void JIX_ttOutlineFree(JIX_TT_OUTLINE *outline);
void JIX_ttOutlineOffset(JIX_TT_OUTLINE *outline, int32_t dx, int32_t dy);
void JIX_ttOutlineScale(JIX_TT_OUTLINE *outline, int32_t sx, int32_t sy);
int JIX_ttOutlineAppend(JIX_TT_OUTLINE *dst, const JIX_TT_OUTLINE *src);

}  // extern "C"

namespace jix {

// Composite glyphs nest at most this deep; deeper (a glyph that refers to
// itself, directly or through others) gives -4.
inline constexpr int kTtMaxCompositeDepth = 16;

// The tag of four characters as JIX_ttFindTable wants it.
constexpr uint32_t tt_tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}

}  // namespace jix
