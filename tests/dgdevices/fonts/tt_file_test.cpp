// The TrueType file reader: character mapping, metrics and outlines over the
// fixture fonts (tt_fixtures/make_fonts.py describes them), outlines and
// metrics of every glyph of two real fonts against FreeType, and damaged
// images (truncated, bits flipped) that must give negative codes without
// any read outside the image.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_file.hpp"

namespace {

// A path that cannot be opened gives an empty vector, because the stream iterator then equals the
// end iterator at once. Nothing is reported here, so the caller has to check for emptiness.
std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Returns a value, so it cannot use ASSERT, which needs a void function. A missing fixture is
// recorded as a failure and the test carries on with an empty image.
std::vector<uint8_t> fixture(const std::string &name) {
  auto v = read_file(std::string(JIX_TEST_TT_FIXTURES) + "/" + name);
  EXPECT_FALSE(v.empty()) << name;
  return v;
}

// Font units to 16.16 em values at the fixtures' 1000 units per em: fx(500) is 32768. The result
// is truncated, so sums must be built as the reader builds them: fx(400) + fx(100) is 26214 + 6553
// = 32767, one less than fx(500).
int32_t fx(int32_t units) { return JIX_ttFUnitsToFixed(units, 1000); }

// An outline that frees itself.
struct Outline {
  // Initialised in the constructor, so the destructor has a valid outline to free even when a read
  // failed or a test stopped at an ASSERT before reading.
  JIX_TT_OUTLINE o;
  Outline() { JIX_ttOutlineInit(&o); }
  ~Outline() { JIX_ttOutlineFree(&o); }
  // The buffers are raw bytes, read here as 16-bit contour ends (the index of the contour's last
  // point, inclusive) and 32-bit coordinates. The accessors check no range, so a test asserts
  // n_contours and n_points before it indexes.
  int16_t end(int i) const { return reinterpret_cast<const int16_t *>(o.end_points.data)[i]; }
  int32_t x(int i) const { return reinterpret_cast<const int32_t *>(o.x.data)[i]; }
  int32_t y(int i) const { return reinterpret_cast<const int32_t *>(o.y.data)[i]; }
  int on(int i) const { return o.on_curve.data[i]; }
};

class TtPlatform : public ::testing::Test {
 protected:
  // The preferred platform is not an argument of the lookup but a setting that outlasts the call.
  // Putting it back to 1 after each test keeps a case that chose 3 from changing the results of
  // later tests.
  void TearDown() override { JIX_ttSetPreferredPlatform(1); }
};

// ---- Character codes to glyph indices ----

struct MapCase {
  const char *font;
  uint32_t face;
  int platform;
  uint32_t code;
  // The glyph index, 0 for a code the font does not map, or a negative error code.
  int32_t expected;
};

// Rows that differ in one field show what that field decides. Code 65 of mac_first.ttf is glyph 2
// for platform 3 and glyph 1 for platform 1, and mac_last.ttf must agree. Code 255 of
// collection.ttc is glyph 2 in face 1, while face 5 gives 0 as face 0 does.
const MapCase kMapCases[] = {
    {"cmap0.ttf", 0, 3, 65, 1},        {"cmap0.ttf", 0, 3, 255, 2},      {"cmap0.ttf", 0, 3, 256, 0},
    {"cmap0.ttf", 0, 3, 66, 0},        {"cmap4.ttf", 0, 3, 65, 1},       {"cmap4.ttf", 0, 3, 67, 3},
    {"cmap4.ttf", 0, 3, 70, 0},        {"cmap4.ttf", 0, 3, 80, 4},       {"cmap4.ttf", 0, 3, 81, 0},
    {"cmap4.ttf", 0, 3, 82, 5},        {"cmap4.ttf", 0, 3, 90, 0},       {"cmap4.ttf", 0, 3, 0xFFFF, 0},
    {"cmap6.ttf", 0, 3, 48, 1},        {"cmap6.ttf", 0, 3, 50, 3},       {"cmap6.ttf", 0, 3, 51, 0},
    {"cmap6.ttf", 0, 3, 47, 0},        {"mac_first.ttf", 0, 3, 65, 2},   {"mac_last.ttf", 0, 3, 65, 2},
    {"mac_first.ttf", 0, 1, 65, 1},    {"mac_last.ttf", 0, 1, 65, 1},    {"symbol.ttf", 0, 3, 65, -5},
    {"symbol.ttf", 0, 1, 65, -5},      {"fmt2.ttf", 0, 3, 65, -4},       {"badindex.ttf", 0, 3, 65, -6},
    {"simple_long.ttf", 0, 3, 65, 1},  {"simple_long.ttf", 0, 3, 32, 5}, {"simple_long.ttf", 0, 1, 65, -5},
    {"simple_short.ttf", 0, 3, 73, 9}, {"collection.ttc", 0, 3, 65, 1},  {"collection.ttc", 0, 3, 255, 0},
    {"collection.ttc", 1, 3, 255, 2},  {"collection.ttc", 5, 3, 255, 0}, {"collection.ttc", 2, 3, 66, 2},
};

TEST_F(TtPlatform, CharToGlyphIndexTable) {
  for (const MapCase &c : kMapCases) {
    auto font = fixture(c.font);
    // Must come before the lookup, which takes the platform from this setting. Each row sets it,
    // so no row depends on the one before.
    JIX_ttSetPreferredPlatform(c.platform);
    EXPECT_EQ(JIX_ttCharToGlyphIndex(font.data(), uint32_t(font.size()), c.face, c.code), c.expected)
        << c.font << " face " << c.face << " platform " << c.platform << " code " << c.code;
  }
}

TEST(TtFile, TablesAndGlyphCounts) {
  auto font = fixture("simple_long.ttf");
  const uint32_t n = uint32_t(font.size());
  uint32_t length = 0;
  const uint8_t *head = JIX_ttFindTable(font.data(), n, 0, jix::tt_tag("head"), &length);
  // An ASSERT, since the next lines read through the pointer.
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(length, 54u);
  // Byte 18 of the head table is unitsPerEm, the 1000 that fx() relies on.
  EXPECT_EQ(JIX_ttReadU16(head + 18), 1000);
  EXPECT_EQ(JIX_ttFindTable(font.data(), n, 0, jix::tt_tag("kern"), nullptr), nullptr);
  EXPECT_EQ(JIX_ttNumGlyphs(font.data(), n, 0), 10);
  EXPECT_EQ(JIX_ttCharToGlyphIndex(nullptr, 0, 0, 65), -1);
  EXPECT_EQ(JIX_ttNumGlyphs(font.data(), 11, 0), -1);  // the directory lies outside the image
}

TEST(TtFile, ReadersAndFixedPoint) {
  // Big-endian bytes with the top bit set in both halves, so a wrong byte order or a missing sign
  // extension changes a result: the first two bytes are 0xFFFE, which is -2 when signed.
  const uint8_t b[] = {0xFF, 0xFE, 0x80, 0x01};
  EXPECT_EQ(JIX_ttReadU32(b), 0xFFFE8001u);
  EXPECT_EQ(JIX_ttReadI32(b), int32_t(0xFFFE8001u));
  EXPECT_EQ(JIX_ttReadU16(b + 2), 0x8001);
  EXPECT_EQ(JIX_ttReadI16(b), -2);
  EXPECT_EQ(JIX_ttFUnitsToFixed(1, 3), 21845);                                            // truncated
  EXPECT_EQ(JIX_ttFUnitsToFixed(-1, 3), -21845);                                          // toward zero
  // Just the low 16 bits count: 40000 and 40000 - 65536 = -25536 have the same ones.
  EXPECT_EQ(JIX_ttFUnitsToFixed(40000, 1000), JIX_ttFUnitsToFixed(40000 - 65536, 1000));  // signed 16-bit
  EXPECT_EQ(JIX_ttFUnitsToFixed(5, 0), INT32_MAX);  // a unitsPerEm of 0 is held, not undefined
  EXPECT_EQ(JIX_ttFUnitsToFixed(0, 0), 0);
  // 32768 in 16.16 is 2^31, one more than an int32_t holds, so the result stops at INT32_MAX.
  EXPECT_EQ(JIX_ttFUnitsToFixed(-32768, -1), INT32_MAX);
  EXPECT_EQ(JIX_ttFixedMul(3 << 16, 1 << 15), 3 << 15);
  // The exact product is -1.5 units of the last place. Truncation toward zero gives -1, where an
  // arithmetic right shift would give -2.
  EXPECT_EQ(JIX_ttFixedMul(-3, 1 << 15), -1);
  EXPECT_EQ(JIX_ttFixedMul(INT32_MAX, INT32_MAX), INT32_MAX);
}

// A copy of simple_long.ttf in which the directory record of one table has
// another tag, so that the table is missing.
std::vector<uint8_t> without(const char *tag) {
  auto font = fixture("simple_long.ttf");
  const uint32_t tables = JIX_ttReadU16(font.data() + 4);
  for (uint32_t i = 0; i < tables; i++) {
    // Directory records are 16 bytes each and start after the 12-byte header; the first four bytes
    // of a record are its tag.
    uint8_t *rec = font.data() + 12 + 16 * i;
    // Flips the case of the last letter, so "cmap" becomes "cmaP". The table's bytes, its offset
    // and the image size stay as they were, which leaves the failed tag lookup as the one
    // difference.
    if (std::memcmp(rec, tag, 4) == 0) rec[3] ^= 0x20;
  }
  return font;
}

TEST_F(TtPlatform, MissingTables) {
  // simple_long.ttf maps code 65 for platform 3 but gives -5 for platform 1, so with another
  // setting the map column would show the platform and not the missing table.
  JIX_ttSetPreferredPlatform(3);
  struct Case {
    const char *tag;
    // Expected results for code 65 and glyph 1: map is a glyph index or an error, while metrics
    // and outline are 0 on success. A missing loca or glyf gives -1 from the metrics but -6 from
    // the outline.
    int32_t map, metrics, outline;
  } cases[] = {
      {"cmap", -1, 0, 0},  {"maxp", -6, 0, 0},  {"head", 1, -1, -1}, {"hhea", 1, -1, -1},
      {"hmtx", 1, -1, -1}, {"loca", 1, -1, -6}, {"glyf", 1, -1, -6},
  };
  for (const Case &c : cases) {
    auto font = without(c.tag);
    const uint32_t n = uint32_t(font.size());
    JIX_TT_METRICS m;
    Outline o;
    EXPECT_EQ(JIX_ttCharToGlyphIndex(font.data(), n, 0, 65), c.map) << c.tag;
    EXPECT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, 1, 0, &m), c.metrics) << c.tag;
    EXPECT_EQ(JIX_ttReadOutline(font.data(), n, 0, 1, &o.o), c.outline) << c.tag;
    int32_t length = 0;
    const bool located = JIX_ttGlyphData(font.data(), n, 0, 1, &length) != nullptr;
    // The string is three tags run together, so finding c.tag in it means the table is head, loca
    // or glyf. Without one of these the glyph's bytes cannot be located; the other four tables do
    // not matter here.
    EXPECT_EQ(located, std::string("headlocaglyf").find(c.tag) == std::string::npos) << c.tag;
  }
}

// ---- Metrics ----

TEST(TtFile, GlyphMetrics) {
  for (const char *name : {"simple_long.ttf", "simple_short.ttf"}) {
    auto font = fixture(name);
    const uint32_t n = uint32_t(font.size());
    JIX_TT_METRICS m;
    ASSERT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, 1, 0, &m), 0) << name;
    EXPECT_EQ(m.ascent, fx(800));
    EXPECT_EQ(m.descent, fx(-200));
    EXPECT_EQ(m.advance, fx(1000));
    EXPECT_EQ(m.left_bearing, fx(100));
    EXPECT_EQ(m.x_min, fx(100));
    EXPECT_EQ(m.x_max, fx(600));
    EXPECT_EQ(m.y_min, 0);
    EXPECT_EQ(m.y_max, fx(700));
    // The space has no data: an all-zero box.
    ASSERT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, 5, 0, &m), 0);
    // In simple_short.ttf the space has the same advance of 1000 that glyph 9 takes from the last
    // long advance; in simple_long.ttf it has its own 250.
    EXPECT_EQ(m.advance, fx(std::string(name) == "simple_long.ttf" ? 250 : 1000));
    // The OR is zero just when all four values are zero, so one comparison covers the whole box.
    EXPECT_EQ(m.x_min | m.x_max | m.y_min | m.y_max, 0);
    // Glyph 9 of the short font takes the last long advance and its own lsb.
    ASSERT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, 9, 0, &m), 0);
    EXPECT_EQ(m.advance, fx(1000));
    EXPECT_EQ(m.x_max, fx(900));
    // Valid indices run from 0 to 9, so 10 is the first one past the end.
    EXPECT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, 10, 0, &m), -6);
    ASSERT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, 12345, 1, &m), 0);  // font-wide ignores the glyph
    EXPECT_EQ(m.advance, fx(1000));
    // 1600 and -100 lie outside glyph 1's box of 100 to 600 by 0 to 700, so a call that returned a
    // single glyph's box would fail here.
    EXPECT_EQ(m.x_max, fx(1600));
    EXPECT_EQ(m.y_min, fx(-100));
    // The buffer is still whole and just the size passed is short: the reader has to go by that
    // size.
    EXPECT_EQ(JIX_tt_GetGlyphMetrics(font.data(), 200, 0, 1, 0, &m), -1);
  }
}

// ---- Outlines of the fixture glyphs ----

TEST(TtFile, SimpleOutlines) {
  for (const char *name : {"simple_long.ttf", "simple_short.ttf"}) {
    SCOPED_TRACE(name);
    auto font = fixture(name);
    const uint32_t n = uint32_t(font.size());
    Outline sq;
    ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 1, &sq.o), 0);
    ASSERT_EQ(sq.o.n_contours, 1);
    ASSERT_EQ(sq.o.n_points, 4);
    EXPECT_EQ(sq.end(0), 3);
    EXPECT_EQ(sq.o.advance_x, fx(1000));
    EXPECT_EQ(sq.o.origin_x | sq.o.origin_y | sq.o.advance_y, 0);
    const int expect_x[] = {100, 100, 600, 600}, expect_y[] = {0, 700, 700, 0};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(sq.x(i), fx(expect_x[i]));
      // Negating after the conversion equals converting the negated value, because truncation is
      // toward zero on both sides.
      EXPECT_EQ(sq.y(i), -fx(expect_y[i]));  // stored negated
      EXPECT_EQ(sq.on(i), 1);
    }
    Outline diamond;
    ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 2, &diamond.o), 0);
    ASSERT_EQ(diamond.o.n_points, 4);
    // The outline keeps the stored points as they are: four control points stay four, and no
    // on-curve midpoints are inserted between them.
    for (int i = 0; i < 4; i++) EXPECT_EQ(diamond.on(i), 0);
    // xMin 200, lsb 150: every x moves right by 50.
    Outline shifted;
    ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 3, &shifted.o), 0);
    // The shift is added in font units before the conversion: fx(250) is 16384, while fx(200) +
    // fx(50) would be 13107 + 3276 = 16383.
    EXPECT_EQ(shifted.x(0), fx(250));
    EXPECT_EQ(shifted.x(2), fx(550));
    // One flag byte with repeat count 3 stands for four points.
    Outline rep;
    ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 4, &rep.o), 0);
    ASSERT_EQ(rep.o.n_points, 4);
    const int rx[] = {0, 0, 400, 400}, ry[] = {0, 400, 400, 0};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(rep.x(i), fx(rx[i]));
      EXPECT_EQ(rep.y(i), -fx(ry[i]));
      EXPECT_EQ(rep.on(i), 1);
    }
    Outline space;
    // A glyph without data is a success with zero contours, not an error, and it still carries its
    // advance.
    ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 5, &space.o), 0);
    EXPECT_EQ(space.o.n_contours, 0);
    EXPECT_EQ(space.o.n_points, 0);
    EXPECT_EQ(space.o.advance_x, fx(std::string(name) == "simple_long.ttf" ? 250 : 1000));
    Outline beyond;
    EXPECT_EQ(JIX_ttReadOutline(font.data(), n, 0, 10, &beyond.o), -6);
  }
}

TEST(TtFile, CompositeOutlines) {
  auto font = fixture("simple_long.ttf");
  const uint32_t n = uint32_t(font.size());
  Outline xy;
  ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 6, &xy.o), 0);
  ASSERT_EQ(xy.o.n_contours, 2);
  ASSERT_EQ(xy.o.n_points, 8);
  EXPECT_EQ(xy.end(0), 3);
  // The second component's own last point is 3; the four points already in the outline raise it to
  // 7.
  EXPECT_EQ(xy.end(1), 7);  // raised by the first component's points
  EXPECT_EQ(xy.x(0), fx(1100));
  EXPECT_EQ(xy.x(4), 0);
  EXPECT_EQ(xy.y(4), fx(100));             // offset -100 upward, stored negated
  // The two terms are truncated separately: -26214 + 6553 is -19661, while -fx(300) would be
  // -19660.
  EXPECT_EQ(xy.y(5), -fx(400) + fx(100));  // offsets add in 16.16
  EXPECT_EQ(xy.o.advance_x, fx(1000));
  EXPECT_EQ(xy.o.origin_x, 0);  // the components' origins are dropped
  // Placed by point numbers: parent point 2 and component point 0 coincide.
  Outline pts;
  ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, 7, &pts.o), 0);
  ASSERT_EQ(pts.o.n_points, 8);
  EXPECT_EQ(pts.x(4), pts.x(2));
  EXPECT_EQ(pts.y(4), pts.y(2));
  // Component point 2 after the move, again as a sum of truncated terms: 26214 + 39321 is 65535,
  // where fx(1000) is 65536.
  EXPECT_EQ(pts.x(6), fx(400) + fx(600));
  EXPECT_EQ(pts.y(6), -fx(400) - fx(700));
  // A composite made of itself ends at the nesting limit.
  Outline self;
  EXPECT_EQ(JIX_ttReadOutline(font.data(), n, 0, 8, &self.o), -4);
  // After the failure the outline reports no points, so nothing of the partly followed nesting is
  // left in the counts.
  EXPECT_EQ(self.o.n_points, 0);
}

// Hand-made glyph bytes patched into a copy of simple_long.ttf's glyph 9.
class TtPatchedGlyph : public ::testing::Test {
 protected:
  std::vector<uint8_t> font = fixture("simple_long.ttf");
  // Overwrites the start of glyph 9's data in a copy and reads that glyph. Bytes behind the patch
  // keep their old values and the glyph's length does not change, so a case has to be malformed
  // within its own bytes. The size check keeps the patch from running into the next glyph.
  int read(const std::vector<uint8_t> &glyph, Outline *out) {
    int32_t length = 0;
    const uint8_t *at = JIX_ttGlyphData(font.data(), uint32_t(font.size()), 0, 9, &length);
    EXPECT_NE(at, nullptr);
    EXPECT_GE(size_t(length), glyph.size());
    std::vector<uint8_t> copy = font;
    // The located pointer points into font, so its offset is taken there and applied to the copy.
    std::memcpy(copy.data() + (at - font.data()), glyph.data(), glyph.size());
    return JIX_ttReadOutline(copy.data(), uint32_t(copy.size()), 0, 9, &out->o);
  }
};

TEST_F(TtPatchedGlyph, MalformedSimpleGlyphs) {
  struct Case {
    const char *what;
    // Two bytes of contour count and eight of bounding box come first. From byte 10 a simple glyph
    // has its contour ends, the instruction length and the flags, and a composite has its
    // component records.
    std::vector<uint8_t> bytes;
    int expected;
  };
  // In the repeat case, an end point of 1 means two points, but flag 0x09 with count 5 stands for
  // six. In the composite case the flags are 0, so the arguments 7 and 0 are point numbers, and
  // the parent has no point 7 because no component came before.
  const Case cases[] = {
      {"contour count -2", {0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}, -4},
      {"end points not increasing", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 0}, -4},
      {"repeat past the points", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x09, 5}, -4},
      {"instructions past the glyph", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, -4},
      {"composite point beyond the parent", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 1, 7, 0}, -4},
  };
  for (const Case &c : cases) {
    Outline o;
    EXPECT_EQ(read(c.bytes, &o), c.expected) << c.what;
  }
}

// ---- Every glyph of two real fonts against FreeType ----

// Whether the glyph, or a component of it, scales or turns a component
// (FreeType applies those transforms, the reader only translates) or has a
// box minimum other than its left side bearing (the reader then shifts its
// points by the difference, as the file format's origin rule says).
bool not_comparable(const std::vector<uint8_t> &font, uint32_t glyph, int depth = 0) {
  const uint32_t n = uint32_t(font.size());
  int32_t length = 0;
  const uint8_t *g = JIX_ttGlyphData(font.data(), n, 0, glyph, &length);
  // Glyphs without data count as comparable, since there are no points that could differ. The
  // depth limit ends the recursion for a glyph that contains itself.
  if (!g || length < 10 || depth > 16) return false;
  JIX_TT_METRICS m;
  if (JIX_tt_GetGlyphMetrics(font.data(), n, 0, glyph, 0, &m) != 0 || m.x_min != m.left_bearing) return true;
  // A contour count of -1 marks a composite; with any other count there are no components to look
  // at.
  if (JIX_ttReadI16(g) != -1) return false;
  int32_t at = 10;
  for (;;) {
    uint16_t flags = JIX_ttReadU16(g + at);
    uint16_t component = JIX_ttReadU16(g + at + 2);
    // 0xC8 joins the three transform flags: 0x08 for one scale, 0x40 for separate x and y scales,
    // 0x80 for a 2x2 matrix.
    if ((flags & 0xC8) || not_comparable(font, component, depth + 1)) return true;
    // Flags and glyph index take four bytes, then come two arguments of two bytes each if flag 1
    // is set, else of one byte each. No transform has to be stepped over, because a record with
    // one has already returned.
    at += 4 + ((flags & 1) ? 4 : 2);
    if (!(flags & 0x20)) return false;
  }
}

void compare_with_freetype(const char *path) {
  auto font = read_file(path);
  ASSERT_FALSE(font.empty()) << path;
  const uint32_t n = uint32_t(font.size());
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  // FreeType reads from this memory without copying it, so font has to outlive the face.
  ASSERT_EQ(FT_New_Memory_Face(lib, font.data(), FT_Long(font.size()), 0, &face), 0);
  const int upem = face->units_per_EM;
  // Uses the reader's own conversion for FreeType's font units, so both sides truncate alike and
  // simple glyphs can be compared exactly.
  auto conv = [upem](FT_Pos v) { return JIX_ttFUnitsToFixed(int32_t(v), upem); };
  ASSERT_EQ(JIX_ttNumGlyphs(font.data(), n, 0), face->num_glyphs);
  int compared = 0, skipped = 0;
  for (uint32_t g = 0; g < uint32_t(face->num_glyphs); g++) {
    // Unscaled and unhinted, so FreeType gives the coordinates in font units.
    ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline &ft = face->glyph->outline;
    JIX_TT_METRICS m;
    ASSERT_EQ(JIX_tt_GetGlyphMetrics(font.data(), n, 0, g, 0, &m), 0) << g;
    EXPECT_EQ(m.advance, conv(face->glyph->metrics.horiAdvance)) << path << " glyph " << g;
    Outline o;
    ASSERT_EQ(JIX_ttReadOutline(font.data(), n, 0, g, &o.o), 0) << g;
    EXPECT_EQ(o.o.advance_x, m.advance);
    ASSERT_EQ(o.o.n_contours, ft.n_contours) << g;
    ASSERT_EQ(o.o.n_points, ft.n_points) << g;
    for (int c = 0; c < ft.n_contours; c++) ASSERT_EQ(o.end(c), ft.contours[c]) << g;
    // The skip leaves out boxes and coordinates; advance, counts and contour ends were already
    // checked above for this glyph too.
    if (not_comparable(font, g)) {
      skipped++;
      continue;
    }
    if (ft.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&ft, &box);
      // The header box of a few glyphs is off its points' box by one font
      // unit in these fonts.
      const int32_t unit = conv(1) + 1;
      EXPECT_NEAR(m.x_min, conv(box.xMin), unit) << path << " glyph " << g;
      EXPECT_NEAR(m.x_max, conv(box.xMax), unit) << path << " glyph " << g;
      EXPECT_NEAR(m.y_min, conv(box.yMin), unit) << path << " glyph " << g;
      EXPECT_NEAR(m.y_max, conv(box.yMax), unit) << path << " glyph " << g;
    } else {
      EXPECT_EQ(m.x_min | m.x_max | m.y_min | m.y_max, 0) << g;
    }
    // A composite adds its offsets in 16.16: one truncation per component.
    const bool composite = JIX_ttReadI16(JIX_ttGlyphData(font.data(), n, 0, g, nullptr)) == -1;
    const int32_t slack = composite ? 2 : 0;
    for (int i = 0; i < ft.n_points; i++) {
      ASSERT_NEAR(o.x(i), conv(ft.points[i].x), slack) << path << " glyph " << g << " point " << i;
      ASSERT_NEAR(o.y(i), -conv(ft.points[i].y), slack) << path << " glyph " << g << " point " << i;
      // Bit 0 of a FreeType tag says that the point is on the curve; the other bits are of no
      // interest here.
      ASSERT_EQ(o.on(i), ft.tags[i] & 1) << path << " glyph " << g << " point " << i;
    }
    compared++;
  }
  // These two bounds keep the test from passing emptily, should not_comparable() begin to reject
  // most glyphs.
  EXPECT_GT(compared, 600);
  EXPECT_LT(skipped, 30);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST(TtFile, DejaVuSansAgainstFreeType) { compare_with_freetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

TEST(TtFile, LiberationSerifAgainstFreeType) {
  compare_with_freetype("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf");
}

// ---- Damaged images ----

// Every reader over a buffer of exactly the image's size (so that the
// sanitizer sees any read past it): codes are indices or negative, nothing
// crashes.
void read_everything(const std::vector<uint8_t> &image, uint32_t faces) {
  // Shrinking a vector keeps its old allocation, so a read past a truncated image would go
  // unnoticed in the vector itself. An empty image still gets one byte, while the size passed on
  // is 0.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size() ? image.size() : 1]);
  std::memcpy(exact.get(), image.data(), image.size());
  const uint32_t n = uint32_t(image.size());
  for (uint32_t face = 0; face < faces; face++) {
    int32_t glyphs = JIX_ttNumGlyphs(exact.get(), n, face);
    EXPECT_GE(glyphs, -1);
    // Mostly codes at the edges of the fixtures' maps, such as 47 and 48 at the start of
    // cmap6.ttf's range, and 255 and 256 at the end of cmap0.ttf's.
    for (uint32_t code : {0u, 32u, 47u, 48u, 65u, 70u, 80u, 81u, 82u, 255u, 256u, 0xFFFFu}) {
      int32_t g = JIX_ttCharToGlyphIndex(exact.get(), n, face, code);
      // If the glyph count is -1, no index can be below it, so the lookup has to fail as well.
      EXPECT_TRUE(g < 0 ? (g == -1 || g == -4 || g == -5 || g == -6) : g < glyphs);
    }
    // Ten glyphs of the simple fonts and two indices past them. Odd indices ask for the font-wide
    // metrics, even ones for the glyph's own.
    for (uint32_t g = 0; g < 12; g++) {
      JIX_TT_METRICS m;
      int rc = JIX_tt_GetGlyphMetrics(exact.get(), n, face, g, g & 1, &m);
      EXPECT_TRUE(rc == 0 || rc == -1 || rc == -6);
      Outline o;
      rc = JIX_ttReadOutline(exact.get(), n, face, g, &o.o);
      EXPECT_TRUE(rc == 0 || rc == -1 || rc == -3 || rc == -4 || rc == -6) << rc;
      if (rc == 0) {
        // On success the buffer lengths, which are in bytes, must match the counts: one byte per
        // point, two per contour end. The last contour has to end at the last point, or points
        // would belong to no contour.
        EXPECT_EQ(o.o.on_curve.length, o.o.n_points);
        EXPECT_EQ(o.o.end_points.length, 2 * o.o.n_contours);
        if (o.o.n_contours > 0) {
          EXPECT_EQ(o.end(o.o.n_contours - 1), o.o.n_points - 1);
        }
      }
    }
  }
}

TEST_F(TtPlatform, DamagedFixtureFonts) {
  // With a fixed seed the same damaged images come up in each run, so a failure can be repeated.
  std::mt19937 rng(34);
  for (const char *name :
       {"simple_long.ttf", "simple_short.ttf", "cmap0.ttf", "cmap4.ttf", "cmap6.ttf", "mac_first.ttf",
        "mac_last.ttf", "symbol.ttf", "fmt2.ttf", "badindex.ttf", "collection.ttc"}) {
    SCOPED_TRACE(name);
    const auto font = fixture(name);
    for (int platform : {1, 3}) {
      JIX_ttSetPreferredPlatform(platform);
      for (int round = 0; round < 150; round++) {
        std::vector<uint8_t> image = font;
        // Every third round also cuts the image, to a length from 0 to one byte less than the
        // whole; the other rounds just flip bits.
        if (round % 3 == 0) image.resize(rng() % font.size());
        int flips = 1 + int(rng() % 8);
        // The emptiness test comes before the draw, since a remainder by a size of 0 is undefined.
        for (int i = 0; i < flips && !image.empty(); i++) image[rng() % image.size()] ^= uint8_t(1u << (rng() % 8));
        read_everything(image, 3);
      }
    }
  }
}

}  // namespace
