// The property sheet's samples drawn into memory images and compared with
// the pixel sets the drawing rules give: line-style patterns and "No line",
// the thickness line after its number, symbol geometry (size, radius, name
// position) for every symbol, highlight and disabled colours, the colour
// swatch, and the fill patterns with each one's black share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "windows/propsheet/w_propsheet_sample.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetSamples);

namespace ps = jix::propsheet;

// Reads the drawing colours once per test, so that expectations name the same palette the painters
// use and hold whatever the actual colour values are.
class PropSheetSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless choice has to precede sample_colours(), because the window system is settled
    // once per process. The last argument, 1, replaces a value already in the environment.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    c = ps::sample_colours();
  }
  ps::SampleColours c{};
};

// The pixels of the canvas in the colour, as (x, y) pairs.
std::set<std::pair<int, int>> lit(const ps::ImageCanvas &canvas, std::uint32_t rgb) {
  // Matching is by exact colour, so a blended pixel does not count as lit. Comparing whole sets
  // catches stray pixels as well as missing ones, in whatever order they were drawn.
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.pixel(x, y) == rgb) out.insert({x, y});
  return out;
}

TEST_F(PropSheetSamples, LineStylesFollowTheirPatternsFromLeftPlusTwo) {
  struct Case {
    int value;
    std::uint16_t pattern;
  };
  for (const Case k : {Case{0, 0xFFFF}, {1, 0xC0C0}, {2, 0xFF00}, {3, 0xC3F0}, {4, 0xF924}, {5, 0xFFC0}}) {
    // The canvas starts in a colour the test can tell from the painted ones, so that pixels
    // outside the rectangle can be shown to be untouched.
    ps::ImageCanvas canvas(60, 12, 0x123456);
    const ps::SampleRect r{5, 1, 55, 11};
    ps::LineStylePaint(canvas, r, k.value, false, true);
    std::set<std::pair<int, int>> want;
    // Patterns are read from the top bit down and wrap after 16 pixels. The run is x = 7 to 53,
    // both included, on row 6, the middle of 1 .. 11. Style 2 (0xFF00) thus lights 7 .. 14, leaves
    // 15 .. 22 dark and lights again from 23.
    for (int x = r.left + 2, bit = 0; x <= r.right - 2; ++x, bit = (bit + 1) % 16)
      if (k.pattern & (0x8000 >> bit)) want.insert({x, 6});
    EXPECT_EQ(lit(canvas, c.window_text), want) << "style " << k.value;
    // The rest of the rectangle is the window colour, nothing outside it.
    EXPECT_EQ(canvas.pixel(4, 6), 0x123456u);
    EXPECT_EQ(canvas.pixel(5, 1), c.window);
    // Right and bottom are exclusive: (54, 10) is the last pixel inside the rectangle 5, 1, 55,
    // 11, and (55, 10) is already outside.
    EXPECT_EQ(canvas.pixel(54, 10), c.window);
    EXPECT_EQ(canvas.pixel(55, 10), 0x123456u);
  }
  // Dotted: two lit from left + 2, six dark, two lit.
  ps::ImageCanvas dotted(40, 10);
  ps::LineStylePaint(dotted, {10, 0, 40, 10}, 1, false, true);
  for (int x = 12; x < 22; ++x) EXPECT_EQ(dotted.pixel(x, 5) == c.window_text, x < 14 || x >= 20) << x;
}

TEST_F(PropSheetSamples, NoLineIsTextAtXZeroAndOutOfRangeOnlyBackground) {
  ps::ImageCanvas canvas(80, 16, 0x123456);
  ps::LineStylePaint(canvas, {30, 4, 80, 16}, 6, false, true);
  ASSERT_EQ(canvas.texts().size(), 1u);
  EXPECT_EQ(canvas.texts()[0].text, "No line");
  // The rectangle begins at x = 30 to make this visible: the text ignores the left edge, while its
  // y does follow the top edge, 4.
  EXPECT_EQ(canvas.texts()[0].x, 0);
  EXPECT_EQ(canvas.texts()[0].y, 4);
  // The canvas records texts apart from its pixels, so a drawn string leaves nothing lit.
  EXPECT_TRUE(lit(canvas, c.window_text).empty());
  // These two values bracket the accepted range 0 .. 6. The 400 window-coloured pixels are the
  // whole 40 x 10 rectangle.
  for (int bad : {-1, 7}) {
    ps::ImageCanvas other(40, 10);
    ps::LineStylePaint(other, {0, 0, 40, 10}, bad, false, true);
    EXPECT_EQ(lit(other, c.window).size(), 400u);
    EXPECT_TRUE(other.texts().empty());
  }
}

TEST_F(PropSheetSamples, ThicknessTenIsATenPixelFlatLineAfterItsNumber) {
  ps::ImageCanvas canvas(100, 20);
  ps::ThicknessPaint(canvas, {0, 0, 100, 20}, 10, false, true);
  ASSERT_EQ(canvas.texts().size(), 1u);
  EXPECT_EQ(canvas.texts()[0].text, "10");
  EXPECT_EQ(canvas.texts()[0].x, 2);
  // The number's width is asked of the canvas, which keeps the expected start independent of the
  // font: margin 2, the text, then a gap of 4.
  const int start = 2 + canvas.text_width("10") + 4;
  std::set<std::pair<int, int>> want;
  // Ten rows centred in 20 give (20 - 10) / 2 = 5, so rows 5 .. 14. The last column is 97, one
  // short of where a line-style sample ends relative to its right edge. Square ends show as
  // full-height first and last columns.
  for (int y = 5; y < 15; ++y)
    for (int x = start; x < 98; ++x) want.insert({x, y});
  EXPECT_EQ(lit(canvas, c.window_text), want);
}

TEST_F(PropSheetSamples, SixteenPixelSymbolHasSizeThirteenRadiusFiveAndNameNineteenIn) {
  // Square (6): the outline of (cx - 5, cy - 5) .. (cx + 5, cy + 5) with
  // cx = left + 2 + 8, cy = top + 8.
  ps::ImageCanvas canvas(120, 16);
  ps::SymbolPaint(canvas, {0, 0, 120, 16}, 6, false, true);
  std::set<std::pair<int, int>> want;
  // The four sides are the rows 3 and 13 and the columns 5 and 15. The corners occur twice and
  // merge in the set, leaving 40 pixels.
  for (int i = -5; i <= 5; ++i)
    for (auto p : {std::pair{10 + i, 3}, {10 + i, 13}, {5, 8 + i}, {15, 8 + i}}) want.insert(p);
  EXPECT_EQ(lit(canvas, c.window_text), want);
  ASSERT_EQ(canvas.texts().size(), 1u);
  EXPECT_EQ(canvas.texts()[0].text, "Square");
  EXPECT_EQ(canvas.texts()[0].x, 19);
}

TEST_F(PropSheetSamples, EverySymbolStaysInsideItsBoxAndBadValuesSayError) {
  // 27 is the first value past the symbols. It and 0 both leave no pixels, and only the text tells
  // them apart.
  for (int v = 0; v <= 27; ++v) {
    ps::ImageCanvas canvas(140, 16);
    ps::SymbolPaint(canvas, {0, 0, 140, 16}, v, false, true);
    const auto px = lit(canvas, c.window_text);
    // No symbol draws nothing; every other one draws within cx, cy ± r.
    EXPECT_EQ(px.empty(), v == 0 || v == 27) << "symbol " << v;
    // This loop passes trivially for an empty set, which is why emptiness is checked first.
    for (auto [x, y] : px) {
      EXPECT_LE(std::abs(x - 10), 5) << "symbol " << v;
      EXPECT_LE(std::abs(y - 8), 5) << "symbol " << v;
    }
    ASSERT_EQ(canvas.texts().size(), 1u);
    EXPECT_EQ(canvas.texts()[0].text == "Error", v == 27) << v;
  }
  // The plus sign: both arms with their ends; the period: five pixels.
  ps::ImageCanvas plus(40, 16);
  ps::SymbolPaint(plus, {0, 0, 40, 16}, 1, false, true);
  std::set<std::pair<int, int>> want;
  for (int i = -5; i <= 5; ++i) {
    want.insert({10 + i, 8});
    want.insert({10, 8 + i});
  }
  EXPECT_EQ(lit(plus, c.window_text), want);
  ps::ImageCanvas dot(40, 16);
  ps::SymbolPaint(dot, {0, 0, 40, 16}, 3, false, true);
  EXPECT_EQ(lit(dot, c.window_text), (std::set<std::pair<int, int>>{{10, 8}, {10, 7}, {11, 8}, {10, 9}, {9, 8}}));
  // The asterisk's top arm ends at the point at 0 degrees.
  ps::ImageCanvas star(40, 16);
  ps::SymbolPaint(star, {0, 0, 40, 16}, 2, false, true);
  EXPECT_TRUE(lit(star, c.window_text).count({10, 3}));
  // The next arm, at 72 degrees, ends at (14, 7): 4.76 and 1.55 are cut to 4 and 1. Rounding
  // instead would give (15, 6) and fail.
  EXPECT_TRUE(lit(star, c.window_text)
                  .count({10 + static_cast<int>(std::sin(72 * 0.017453292519444445) * 5),
                          8 - static_cast<int>(std::cos(72 * 0.017453292519444445) * 5)}));
}

TEST_F(PropSheetSamples, HighlightedAndDisabledColours) {
  ps::ImageCanvas high(40, 10);
  ps::LineStylePaint(high, {0, 0, 40, 10}, 0, true, true);
  EXPECT_EQ(high.pixel(0, 0), c.highlight);
  EXPECT_EQ(high.pixel(10, 5), c.highlight_text);
  ps::ImageCanvas grey(40, 10);
  ps::LineStylePaint(grey, {0, 0, 40, 10}, 0, false, false);
  EXPECT_EQ(grey.pixel(0, 0), c.window);
  EXPECT_EQ(grey.pixel(10, 5), c.gray_text);
  ps::ImageCanvas both(60, 16);
  // With both states at once the background follows the highlight but the foreground follows the
  // disabled state, for the symbol and its name alike.
  ps::SymbolPaint(both, {0, 0, 60, 16}, 21, true, false);
  EXPECT_EQ(both.pixel(0, 0), c.highlight);
  EXPECT_EQ(both.pixel(10, 8), c.gray_text);
  EXPECT_EQ(both.texts()[0].rgb, c.gray_text);
}

TEST_F(PropSheetSamples, ColourSwatchFramesTheValueWithRedInTheLowByte) {
  ps::ImageCanvas canvas(20, 20);
  // The value holds red in its low byte, whereas canvas pixels hold it in the high one: 10, 20, 30
  // reads back as 0x0A141E.
  ps::ColorSwatchPaint(canvas, {1, 1, 15, 15}, 10 + 256 * 20 + 65536 * 30, ps::SwatchPen::kSolid);
  EXPECT_EQ(canvas.pixel(1, 1), c.window_frame);
  EXPECT_EQ(canvas.pixel(14, 14), c.window_frame);
  EXPECT_EQ(canvas.pixel(2, 2), 0x0A141Eu);
  EXPECT_EQ(canvas.pixel(13, 13), 0x0A141Eu);
  EXPECT_EQ(canvas.pixel(15, 15), 0u);
  ps::ImageCanvas bare(20, 20);
  // Without a pen there is no frame and the fill starts at the corner itself, but it stops one
  // pixel earlier: 13 is the last filled column and row, and 14 keeps the background.
  ps::ColorSwatchPaint(bare, {1, 1, 15, 15}, 0xFF, ps::SwatchPen::kNull);
  EXPECT_EQ(bare.pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(bare.pixel(13, 13), 0xFF0000u);
  EXPECT_EQ(bare.pixel(14, 14), 0u);
}

TEST_F(PropSheetSamples, FillPatternsRepeatTheirTilesWithTheirBlackShares) {
  // Black pixels in each 8 x 8 tile, out of 64. A 32 x 32 image holds 16 tiles, so pattern 3 must
  // count 11 * 16 = 176.
  const int share64[ps::kFillPatterns] = {0, 2, 4, 11, 24, 32, 34, 41, 48, 53, 57, 64};
  ps::FillPatternTable table;
  ps::PropSheetLoadFillBitmaps(table);
  for (int i = 0; i < ps::kFillPatterns; ++i) {
    const auto &px = table[static_cast<size_t>(i)].pixels;
    ASSERT_EQ(px.size(), 32u * 32u);
    int black = 0;
    for (std::uint32_t p : px) {
      EXPECT_TRUE(p == 0 || p == 0xFFFFFF);
      black += p == 0;
    }
    EXPECT_EQ(black, share64[i] * 16) << "pattern " << i;
    // Stopping at 24 keeps the shifted index within the image, since 23 + 8 = 31.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(px[y * 32 + x], px[(y + 8) * 32 + x + 8]) << i;
  }
  // Pattern 5 is a checkerboard.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(table[5].pixels[y * 32 + x] == 0, (x + y) % 2 == 1);
  ps::PropSheetFreeFillBitmaps(table, ps::kFillPatterns);
  EXPECT_TRUE(table[0].pixels.empty());
}

TEST_F(PropSheetSamples, SharedTableLivesFromTheFirstSheetToTheLast) {
  // Holds only while no other test in the process keeps the table, so each acquire elsewhere needs
  // its release.
  EXPECT_EQ(ps::PropSheetFillTable(), nullptr);
  ps::PropSheetFillTableAcquire();
  ps::PropSheetFillTableAcquire();
  // Two holds less one: the table must survive until the second release below.
  ps::PropSheetFillTableRelease();
  ASSERT_NE(ps::PropSheetFillTable(), nullptr);
  ps::ImageCanvas canvas(40, 40, 0x777777);
  // Pattern 11 is entirely black, so its corners can be checked without knowing a tile. It covers
  // 4 .. 35 both ways.
  ps::PropSheetPaintFillPattern(canvas, 4, 4, 11);
  EXPECT_EQ(canvas.pixel(4, 4), 0u);
  EXPECT_EQ(canvas.pixel(35, 35), 0u);
  EXPECT_EQ(canvas.pixel(36, 36), 0x777777u);
  ps::PropertyFillFrame(canvas, {0, 0, 40, 40});
  EXPECT_EQ(canvas.pixel(39, 39), 0u);
  EXPECT_EQ(canvas.pixel(1, 1), 0x777777u);
  ps::PropSheetFillTableRelease();
  EXPECT_EQ(ps::PropSheetFillTable(), nullptr);
}

TEST_F(PropSheetSamples, EditorFacesPaintTheRowsValueAndNothingWhileUndefined) {
  PROPERTY_INFO symbol{};
  symbol.cell_type = CELL_SYMBOL;
  PropertyInfoInstallHandlers(&symbol);
  PropertyInfoSetSymbol(&symbol, 6);
  EXPECT_EQ(ps::PropSheetRowPainter(&symbol), ps::SymbolPaint);
  ps::ImageCanvas combo(100, 18, 0x123456);
  // The sample's right edge is 100 - 16 - 1 = 83, leaving room for the button. The square's left
  // side is then at 11 - 5 = 6.
  ps::DrawComboPaint(combo, &symbol, 100, 18, 16, true);
  // The sample inside (1, 1) .. (83, 17): a square around (11, 9), the name after it.
  EXPECT_EQ(combo.pixel(6, 9), c.window_text);
  EXPECT_EQ(combo.pixel(83, 9), 0x123456u);
  ASSERT_EQ(combo.texts().size(), 1u);
  EXPECT_EQ(combo.texts()[0].x, 20);
  symbol.flags |= PD_UNDEFINED;
  ps::ImageCanvas blank(100, 18, 0x123456);
  ps::DrawComboPaint(blank, &symbol, 100, 18, 16, true);
  // All 100 * 18 pixels keep the starting colour: an undefined value does not even get a
  // background.
  EXPECT_EQ(lit(blank, 0x123456).size(), 1800u);

  PROPERTY_INFO colour{};
  colour.cell_type = CELL_COLOR;
  PropertyInfoSetColor(&colour, 10 + 256 * 20 + 65536 * 30);
  ps::ImageCanvas swatch(60, 20);
  // The painter draws only the swatch and hands the text back to its caller, red first.
  EXPECT_EQ(ps::ColorComboPaint(swatch, &colour, 20), "(10,20,30)");
  EXPECT_EQ(swatch.pixel(2, 2), 0x0A141Eu);
  colour.flags |= PD_UNDEFINED;
  EXPECT_EQ(ps::ColorComboPaint(swatch, &colour, 20), "");

  PROPERTY_INFO fill{};
  fill.cell_type = CELL_FILLPATTERN;
  PropertyInfoSetFill(&fill, 2, 11, 0, 0);
  ps::PropSheetFillTableAcquire();
  ps::ImageCanvas face(100, 32, 0x777777);
  EXPECT_TRUE(ps::FillComboPaint(face, &fill, 100, 32, 16));
  // 32 pixels centred in the 84 beside the button: 26 .. 57, framed.
  EXPECT_EQ(face.pixel(25, 10), 0x777777u);
  EXPECT_EQ(face.pixel(40, 10), 0u);
  EXPECT_EQ(face.pixel(58, 10), 0x777777u);
  // One past the last pattern, 11: the painter reports false.
  PropertyInfoSetFill(&fill, 2, 12, 0, 0);
  EXPECT_FALSE(ps::FillComboPaint(face, &fill, 100, 32, 16));
  // Here pattern 1 does exist, yet the result is still false, because the argument before it is 1
  // and not 2.
  PropertyInfoSetFill(&fill, 1, 1, 2, 3);
  EXPECT_FALSE(ps::FillComboPaint(face, &fill, 100, 32, 16));
  ps::PropSheetFillTableRelease();
}

}  // namespace
