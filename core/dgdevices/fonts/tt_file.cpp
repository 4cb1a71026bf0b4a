// The TrueType file reader: table directory, cmap, metrics. Works in place
// on the file image: nothing is copied or indexed ahead, every lookup walks
// the face's table directory from its start. Outline decoding and the
// outline record live in tt_file_outline.cpp.
#include "dgdevices/fonts/tt_file.hpp"

#include <cmath>

#include "dgdevices/fonts/tt_file_image.hpp"

namespace jix {
namespace {

// Answers each query by finding the tables it needs with tt_table, which yields a TtSpan view into
// the caller's image, and reading fields from those views. The span readers do no checking of
// their own, so a range test or a minimum table length has to come before each read. A character
// goes through choose_subtable and then map_code; metrics and glyph bytes go through tt_hmetrics
// and tt_glyph_range, which the outline decoder uses too. The one thing kept between calls is this
// preferred platform, set through JIX_ttSetPreferredPlatform and read at each character lookup.
int g_preferred_platform = 1;

// The cmap encoding subtable chosen by the preferred platform; its offset
// within cmap, or 0 when there is none.
uint32_t choose_subtable(const TtSpan &cmap) {
  if (!cmap.has(0, 4)) return 0;
  uint32_t n = cmap.u16(2);
  const int preferred = g_preferred_platform;
  // Fallback: the platform 1, encoding 0 record is used when no record matches the preferred
  // platform. With 3 preferred and records (1,0) and (3,1), the second is returned; with (1,0)
  // alone, that one is returned after the loop.
  uint32_t remembered = 0;
  for (uint32_t i = 0; i < n; i++) {
    uint64_t rec = 4 + 8 * uint64_t(i);
    if (!cmap.has(rec, 8)) break;
    uint32_t platform = cmap.u16(uint32_t(rec));
    uint32_t encoding = cmap.u16(uint32_t(rec) + 2);
    uint32_t offset = cmap.u32(uint32_t(rec) + 4);
    if (platform == 1 && encoding == 0) {
      remembered = offset;
      if (preferred == 1) return offset;
    }
    if (int(platform) == preferred && encoding == 1) return offset;
  }
  return remembered;
}

// Maps c through the subtable at sub; the glyph index or -4.
int32_t map_code(const TtSpan &sub, uint32_t c) {
  if (!sub.has(0, 2)) return -4;
  switch (sub.u16(0)) {
    case 0:
      if (c >= 256) return 0;
      if (!sub.has(6 + c, 1)) return -4;
      return sub.p[6 + c];
    case 4: {
      if (!sub.has(0, 14)) return -4;
      uint32_t seg_count = sub.u16(6) / 2;
      // Four parallel arrays of seg_count 16-bit values, with two spare bytes after the first. For
      // two segments they start at 14, 20, 24 and 28.
      uint32_t end_at = 14, start_at = 16 + 2 * seg_count, delta_at = 16 + 4 * seg_count,
               range_at = 16 + 6 * seg_count;
      // The last array is the one tested, because the other three lie before it.
      if (!sub.has(range_at, 2 * uint64_t(seg_count))) return -4;
      for (uint32_t i = 0; i < seg_count; i++) {
        uint32_t end = sub.u16(end_at + 2 * i), start = sub.u16(start_at + 2 * i);
        if (end < c || start > c) continue;
        uint32_t delta = sub.u16(delta_at + 2 * i);
        uint32_t range = sub.u16(range_at + 2 * i);
        // The sum wraps at 16 bits, so a large delta acts as a negative one: 0x41 + 0xFFE3 gives
        // glyph 0x24.
        if (range == 0) return int32_t((c + delta) & 0xFFFFu);
        // The stored range counts bytes from its own place in the array, hence range_at + 2 * i.
        // With range_at 28, segment 0, range 4 and c three past start, the glyph is read at 28 + 4
        // + 6 = 38.
        uint64_t at = uint64_t(range_at) + 2 * i + (range & ~1u) + 2 * uint64_t(c - start);
        if (!sub.has(at, 2)) return -4;
        uint32_t g = sub.u16(uint32_t(at));
        // A stored 0 stays the missing glyph; adding delta would turn it into some other glyph.
        return g == 0 ? 0 : int32_t((g + delta) & 0xFFFFu);
      }
      return 0;
    }
    case 6: {
      if (!sub.has(0, 10)) return -4;
      uint32_t first = sub.u16(6), count = sub.u16(8);
      uint32_t k = (c - first) & 0xFFFFu;
      if (k >= count) return 0;
      if (!sub.has(10 + 2 * uint64_t(k), 2)) return -4;
      return sub.u16(10 + 2 * k);
    }
    default: return -4;
  }
}

}  // namespace

TtSpan tt_table(const uint8_t *data, uint32_t size, uint32_t face, uint32_t tag) {
  TtSpan image{data, data ? size : 0};
  if (!image.has(0, 12)) return {};
  uint64_t dir = 0;
  if (image.u32(0) == tt_tag("ttcf")) {
    uint32_t num_fonts = image.u32(8);
    // A face index past the collection falls back to the first face; for a plain font file the
    // index is not looked at.
    if (face >= num_fonts) face = 0;
    uint64_t at = 12 + 4 * uint64_t(face);
    if (!image.has(at, 4)) return {};
    dir = image.u32(uint32_t(at));
  }
  if (!image.has(dir, 12)) return {};
  uint32_t n = image.u16(uint32_t(dir) + 4);
  for (uint32_t i = 0; i < n; i++) {
    uint64_t rec = dir + 12 + 16 * uint64_t(i);
    if (!image.has(rec, 16)) return {};
    if (image.u32(uint32_t(rec)) != tag) continue;
    uint32_t offset = image.u32(uint32_t(rec) + 8), length = image.u32(uint32_t(rec) + 12);
    // The first record with the tag decides: if its range is bad the table counts as absent, and
    // no later record is tried.
    if (!image.has(offset, length)) return {};
    // Table offsets count from the start of the image, not from the face's directory, in
    // collections too.
    return TtSpan{data + offset, length};
  }
  return {};
}

TtSpan tt_table_min(const uint8_t *data, uint32_t size, uint32_t face, const char (&tag)[5], uint32_t min_length) {
  TtSpan t = tt_table(data, size, face, tt_tag(tag));
  // This length test is what lets callers read fixed fields unchecked: 54 bytes of head cover the
  // field at 50, 36 bytes of hhea the one at 34.
  if (!t.p || t.n < min_length) return {};
  return t;
}

bool tt_hmetrics(const TtSpan &hhea, const TtSpan &hmtx, uint32_t glyph, int32_t *advance, int32_t *lsb) {
  // Number of full advance and bearing pairs; hhea must hold at least 36 bytes. Zero is refused,
  // as n - 1 below would wrap.
  uint32_t n = hhea.u16(34);
  if (n == 0) return false;
  if (glyph < n) {
    if (!hmtx.has(4 * uint64_t(glyph), 4)) return false;
    *advance = hmtx.i16(4 * glyph);
    *lsb = hmtx.i16(4 * glyph + 2);
    return true;
  }
  // Glyphs from n on share the last pair's advance and store just a bearing behind the pairs. With
  // n = 3, glyph 5 takes its advance at 8 and its bearing at 12 + 4 = 16.
  uint64_t lsb_at = 4 * uint64_t(n) + 2 * (uint64_t(glyph) - n);
  if (!hmtx.has(4 * uint64_t(n - 1), 2) || !hmtx.has(lsb_at, 2)) return false;
  *advance = hmtx.i16(4 * (n - 1));
  *lsb = hmtx.i16(uint32_t(lsb_at));
  return true;
}

bool tt_glyph_range(const TtSpan &head, const TtSpan &loca, const TtSpan &glyf, uint32_t glyph, TtSpan *out) {
  uint64_t start, end;
  // Nonzero selects 32-bit offsets, zero 16-bit offsets stored halved: short entries 10 and 25
  // mean bytes 20 to 50. The next glyph's entry serves as the end, so two entries must be present.
  if (head.i16(50) != 0) {
    if (!loca.has(4 * uint64_t(glyph), 8)) return false;
    start = loca.u32(4 * glyph);
    end = loca.u32(4 * glyph + 4);
  } else {
    if (!loca.has(2 * uint64_t(glyph), 4)) return false;
    start = 2 * uint64_t(loca.u16(2 * glyph));
    end = 2 * uint64_t(loca.u16(2 * glyph + 2));
  }
  if (end < start || !glyf.has(start, end - start)) return false;
  *out = TtSpan{glyf.p + start, uint32_t(end - start)};
  return true;
}

}  // namespace jix

using jix::TtSpan;

extern "C" {

uint32_t JIX_ttReadU32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
int32_t JIX_ttReadI32(const uint8_t *p) { return int32_t(JIX_ttReadU32(p)); }
uint16_t JIX_ttReadU16(const uint8_t *p) { return uint16_t((unsigned(p[0]) << 8) | unsigned(p[1])); }
int16_t JIX_ttReadI16(const uint8_t *p) { return int16_t(JIX_ttReadU16(p)); }

// A result beyond the 32-bit range (a unitsPerEm of 0 or one that makes a
// value too large) is held at the nearest representable value, 0 for 0/0.
static int32_t fixed_from_double(double v) {
  // NaN fails both comparisons below and has no defined conversion to an integer, so it is caught
  // first.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(std::trunc(v));
}

int32_t JIX_ttFUnitsToFixed(int32_t v, int32_t units_per_em) {
  double value = double(int16_t(v)), units = double(int16_t(units_per_em));
  // 1024 units at 2048 per em give 0.5 * 65536 = 32768.
  return fixed_from_double(value / units * 65536.0);
}

int32_t JIX_ttFixedMul(int32_t a, int32_t b) {
  return fixed_from_double((double(a) / 65536.0) * (double(b) / 65536.0) * 65536.0);
}

const uint8_t *JIX_ttFindTable(const uint8_t *data, uint32_t size, uint32_t face, uint32_t tag, uint32_t *length) {
  TtSpan t = jix::tt_table(data, size, face, tag);
  if (length) *length = t.p ? t.n : 0;
  return t.p;
}

int32_t JIX_ttNumGlyphs(const uint8_t *data, uint32_t size, uint32_t face) {
  TtSpan maxp = jix::tt_table_min(data, size, face, "maxp", 6);
  return maxp.p ? int32_t(maxp.u16(4)) : -1;
}

int32_t JIX_ttCharToGlyphIndex(const uint8_t *data, uint32_t size, uint32_t face, uint32_t code) {
  TtSpan cmap = jix::tt_table(data, size, face, jix::tt_tag("cmap"));
  if (!cmap.p) return -1;
  int32_t num_glyphs = JIX_ttNumGlyphs(data, size, face);
  uint32_t offset = jix::choose_subtable(cmap);
  if (offset == 0) return -5;
  if (offset >= cmap.n) return -4;  // a subtable outside cmap
  // The view runs to the end of cmap; the subtable's own length field is not consulted.
  TtSpan sub{cmap.p + offset, cmap.n - offset};
  int32_t glyph = jix::map_code(sub, code & 0xFFFFu);
  if (glyph < 0) return glyph;
  if (glyph >= num_glyphs) return -6;
  return glyph;
}

const uint8_t *JIX_ttGlyphData(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, int32_t *length) {
  TtSpan head = jix::tt_table_min(data, size, face, "head", 54);
  TtSpan loca = jix::tt_table(data, size, face, jix::tt_tag("loca"));
  TtSpan glyf = jix::tt_table(data, size, face, jix::tt_tag("glyf"));
  TtSpan g;
  // Cleared before the tables are judged, so failure reports 0. An empty glyph also has length 0
  // but returns a non-null pointer.
  if (length) *length = 0;
  if (!head.p || !loca.p || !glyf.p || !jix::tt_glyph_range(head, loca, glyf, glyph, &g)) return nullptr;
  if (length) *length = int32_t(g.n);
  return g.p;
}

int JIX_tt_GetGlyphMetrics(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, int font_wide,
                           JIX_TT_METRICS *m) {
  TtSpan head = jix::tt_table_min(data, size, face, "head", 54);
  TtSpan hhea = jix::tt_table_min(data, size, face, "hhea", 36);
  TtSpan loca = jix::tt_table(data, size, face, jix::tt_tag("loca"));
  if (!head.p || !hhea.p || !loca.p || !m) return -1;
  const int32_t upem = head.u16(18);
  auto fx = [upem](int32_t v) { return JIX_ttFUnitsToFixed(v, upem); };
  m->ascent = fx(hhea.i16(4));
  m->descent = fx(hhea.i16(6));
  // The font-wide values come from hhea and head alone; glyph is ignored, and glyf and hmtx may be
  // absent.
  if (font_wide) {
    m->advance = fx(hhea.u16(10));
    m->left_bearing = fx(hhea.i16(12));
    m->x_min = fx(head.i16(36));
    m->y_min = fx(head.i16(38));
    m->x_max = fx(head.i16(40));
    m->y_max = fx(head.i16(42));
    return 0;
  }
  TtSpan glyf = jix::tt_table(data, size, face, jix::tt_tag("glyf"));
  TtSpan hmtx = jix::tt_table(data, size, face, jix::tt_tag("hmtx"));
  if (!glyf.p || !hmtx.p) return -1;
  int32_t advance = 0, lsb = 0;
  TtSpan g;
  if (!jix::tt_hmetrics(hhea, hmtx, glyph, &advance, &lsb) || !jix::tt_glyph_range(head, loca, glyf, glyph, &g))
    return -6;
  m->advance = fx(advance);
  m->left_bearing = fx(lsb);
  m->x_min = m->x_max = m->y_min = m->y_max = 0;
  if (g.n == 0) return 0;  // no header: an all-zero box
  if (!g.has(0, 10)) return -6;
  m->x_min = fx(g.i16(2));
  m->y_min = fx(g.i16(4));
  m->x_max = fx(g.i16(6));
  m->y_max = fx(g.i16(8));
  return 0;
}

void JIX_ttSetPreferredPlatform(int platform) { jix::g_preferred_platform = platform; }
int JIX_ttPreferredPlatform(void) { return jix::g_preferred_platform; }

}  // extern "C"
