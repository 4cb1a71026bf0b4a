// The WIN device's raster engine on its own: the two- and three-operand
// functions over random images against numpy, even-odd fills against
// matplotlib, wide strokes against a brute-force distance test, thin lines,
// transfers between formats, palettes and text output.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dgdevices/window/win_raster.hpp"

using namespace jix;

namespace {
#include "win_raster_reference.inc"

// Size of one reference picture. The tables of expected results hold one such block after another,
// so the picture for function k starts at k * kPixels.
constexpr int kPixels = kRefWidth * kRefHeight;

// An image holding values (0x00RRGGBB), kRefWidth x kRefHeight.
std::unique_ptr<RasterImage> ref_image(const uint32_t *values) {
  // Value i lands in column i % kRefWidth of row i / kRefWidth, so the values run row by row. The
  // caller must keep the returned image alive while a context has it selected, since select_image
  // takes a bare pointer.
  auto img = std::make_unique<RasterImage>(kRefWidth, kRefHeight, RasterFormat::kRgb32);
  for (int i = 0; i < kPixels; ++i) img->store(i % kRefWidth, i / kRefWidth, values[i]);
  return img;
}

// The pixels of an image differing from expected, as "x,y got/want" lines.
std::string diff(const RasterImage &img, const uint32_t *expected) {
  // An empty result means that the pictures are equal, which is why the tests compare it with "".
  // The caller must pass kPixels expected values.
  std::string out;
  for (int i = 0; i < kPixels; ++i) {
    uint32_t got = img.pixel(i % kRefWidth, i / kRefWidth);
    if (got != expected[i]) {
      // The longest line takes 42 characters (two signed ints, two values of eight hex digits, the
      // separators), so 64 bytes hold it.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d,%d %06X/%06X\n", i % kRefWidth, i / kRefWidth, got, expected[i]);
      out += buf;
      // A picture wrong throughout would flood the failure message, so the list stops once it
      // passes 400 characters. It shows the first differences, not their full number.
      if (out.size() > 400) break;
    }
  }
  return out;
}

// The image as '#' (value on) and '.' rows.
std::vector<std::string> rows_of(const RasterImage &img, uint32_t on) {
  // The match is exact: a pixel changed to anything other than the value asked for shows as '.',
  // the same as an untouched one.
  std::vector<std::string> rows;
  for (int y = 0; y < img.height(); ++y) {
    std::string r;
    for (int x = 0; x < img.width(); ++x) r += img.pixel(x, y) == on ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

// Codes count from 1 but the reference blocks from 0, hence code - 1 below. The fill changes the
// image in place, so each code starts from a new copy. The pen constant is a pixel value and is
// turned into a colour reference before it goes into a brush.
TEST(WinRaster, TwoOperandCodesOverRandomImage) {
  for (int code = 1; code <= 16; ++code) {
    auto img = ref_image(kRefDst);
    RasterContext dc;
    dc.select_image(img.get());
    dc.set_rop2(code);
    raster_fill_rect(dc, img->bounds(), RasterBrush::solid(win_pixel_to_ref(kRefPen)));
    EXPECT_EQ(diff(*img, kRefRop2 + (code - 1) * kPixels), "") << "code " << code;
  }
}

// Runs 16 functions, each plain and masked. The source is only read and serves all 32 transfers,
// while the destination is rebuilt for each. The selected brush supplies the third operand, the
// pen colour that acts as the mask.
TEST(WinRaster, TernaryCodesOverRandomImages) {
  auto src_img = ref_image(kRefSrc);
  RasterContext src;
  src.select_image(src_img.get());
  for (int k = 0; k < 16; ++k) {
    for (int masked = 0; masked < 2; ++masked) {
      auto img = ref_image(kRefDst);
      RasterContext dc;
      dc.select_image(img.get());
      dc.select_brush(RasterBrush::solid(win_pixel_to_ref(kRefPen)));
      const uint32_t rop = masked ? kRefMaskedTernary[k] : kRefTernary[k];
      raster_bit_blt(dc, 0, 0, kRefWidth, kRefHeight, &src, 0, 0, rop);
      const uint32_t *want = (masked ? kRefFuncMaskedByPen : kRefFunc) + k * kPixels;
      EXPECT_EQ(diff(*img, want), "") << "function " << k << (masked ? " masked" : "");
    }
  }
}

// The arithmetic must act on the stored index, not on the colour the palette gives it. The second
// fill works on the result of the first: 0xA5 becomes 0x99 under xor with 0x3C, then 0x66 when
// inverted.
TEST(WinRaster, FunctionsAreBitwiseOnIndexPixels) {
  RasterPalette pal(256);
  RasterImage img(4, 1, RasterFormat::kIndex8);
  const uint8_t d[4] = {0x00, 0x0F, 0xF0, 0xA5};
  for (int x = 0; x < 4; ++x) img.store(x, 0, d[x]);
  RasterContext dc;
  dc.select_image(&img);
  dc.select_palette(&pal);
  dc.set_rop2(kRop2XorPen);
  raster_fill_rect(dc, img.bounds(), RasterBrush::solid(win_palette_index(0x3C)));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(img.pixel(x, 0), uint32_t(d[x] ^ 0x3C));
  dc.set_rop2(kRop2Not);
  raster_fill_rect(dc, img.bounds(), RasterBrush::solid(0));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(img.pixel(x, 0), uint32_t((d[x] ^ 0x3C) ^ 0xFF));
}

// Every case draws one closed ring of points into a new image. Rows are compared one at a time so
// that a failure names the row and shows both patterns.
TEST(WinRaster, EvenOddFillsMatchPathContainsPoints) {
  for (size_t c = 0; c < std::size(kFillCases); ++c) {
    RasterImage img(kFillWidth, kFillHeight, RasterFormat::kRgb32);
    RasterContext dc;
    dc.select_image(&img);
    raster_fill_region(dc, RasterRegion{kFillCases[c].points}, RasterBrush::solid(0xFFFFFF));
    std::vector<std::string> got = rows_of(img, 0xFFFFFF);
    for (int y = 0; y < kFillHeight; ++y) EXPECT_EQ(got[y], kFillCases[c].rows[y]) << "case " << c << " row " << y;
  }
}

TEST(WinRaster, FillUnderXorTouchesEveryPixelOnce) {
  // Two fills of the same region under xor give back the picture.
  auto img = ref_image(kRefDst);
  RasterContext dc;
  dc.select_image(img.get());
  dc.set_rop2(kRop2XorPen);
  // The sides of this five-pointed star cross each other, so the fill meets lines with more than
  // two crossings. The grey used has equal bytes and reads the same in either channel order.
  const RasterRegion star{{{8, 0}, {11, 8}, {1, 3}, {15, 3}, {5, 8}}};
  raster_fill_region(dc, star, RasterBrush::solid(0x808080));
  // Without this check a fill that drew nothing at all would also pass the final comparison.
  EXPECT_NE(diff(*img, kRefDst), "");
  raster_fill_region(dc, star, RasterBrush::solid(0x808080));
  EXPECT_EQ(diff(*img, kRefDst), "");
}

TEST(WinRaster, TrianglesSharingEdgesCoverEachPixelOnce) {
  // A fan of triangles around an inner point covers the square once under
  // xor: shared edges give their pixels to exactly one side.
  RasterImage img(31, 23, RasterFormat::kRgb32);
  RasterContext dc;
  dc.select_image(&img);
  dc.set_rop2(kRop2XorPen);
  // The ring walks round the square from (1, 1) to (29, 21), with extra points at (17, 1) and (8,
  // 21) on its sides. The modulo below joins the last point to the first, giving six triangles.
  const RasterPoint c{13, 9}, ring[] = {{1, 1}, {17, 1}, {29, 1}, {29, 21}, {8, 21}, {1, 21}};
  for (size_t i = 0; i < std::size(ring); ++i) {
    const RasterPoint &a = ring[i], &b = ring[(i + 1) % std::size(ring)];
    raster_fill_region(dc, RasterRegion{{c, a, b}}, RasterBrush::solid(0xFFFFFF));
  }
  // A pixel claimed by two triangles and one claimed by none both end up 0 under xor, so either
  // mistake shows. The square keeps its left and top edges and gives up the right and bottom ones:
  // columns 1 to 28, rows 1 to 20.
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 31; ++x)
      ASSERT_EQ(img.pixel(x, y), (x >= 1 && x < 29 && y >= 1 && y < 21) ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST(WinRaster, WideStrokesMatchDistanceReference) {
  for (size_t c = 0; c < std::size(kStrokeCases); ++c) {
    const StrokeCase &k = kStrokeCases[c];
    RasterImage img(kStrokeWidth, kStrokeHeight, RasterFormat::kRgb32);
    RasterContext dc;
    dc.select_image(&img);
    dc.select_pen(RasterPen{RasterPen::kSolid, k.width, 0xFFFFFF});
    // Under xor a pixel drawn twice would drop out again.
    dc.set_rop2(kRop2XorPen);
    // The whole path goes in as one call, so the overlap of neighbouring segments at a joint must
    // be merged before drawing. Stroking segment by segment would cancel those pixels under xor.
    raster_polyline(dc, k.points.data(), static_cast<int>(k.points.size()));
    std::vector<std::string> got = rows_of(img, 0xFFFFFF);
    for (int y = 0; y < kStrokeHeight; ++y)
      EXPECT_EQ(got[y], k.rows[y]) << "case " << c << " width " << k.width << " row " << y;
  }
}

// Covers shallow lines in both directions, a vertical, a diagonal and a nearly flat one. The line
// starts at the context's position and leaves that position at its end, so a following line can
// begin with the pixel left out here.
TEST(WinRaster, ThinLinesLeaveOutTheEndPixel) {
  struct Case {
    RasterPoint a, b;
  } cases[] = {{{2, 3}, {17, 9}}, {{17, 9}, {2, 3}}, {{5, 1}, {5, 12}}, {{1, 12}, {12, 1}}, {{3, 3}, {9, 4}}};
  for (const Case &c : cases) {
    RasterImage img(20, 14, RasterFormat::kRgb32);
    RasterContext dc;
    dc.select_image(&img);
    dc.select_pen(RasterPen{RasterPen::kSolid, 1, 0xFFFFFF});
    dc.move_to(c.a.x, c.a.y);
    raster_line_to(dc, c.b.x, c.b.y);
    EXPECT_EQ(dc.position(), c.b);
    EXPECT_EQ(img.pixel(c.a.x, c.a.y), 0xFFFFFFu);
    EXPECT_EQ(img.pixel(c.b.x, c.b.y), 0u);
    // One pixel per step of the longer axis, each step moving by at most one.
    int count = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 20; ++x) count += img.pixel(x, y) != 0;
    // From (2, 3) to (17, 9) the steps are 15 across and 6 up the rows, so 15 pixels are lit: the
    // start counts, the end does not.
    EXPECT_EQ(count, std::max(std::abs(c.b.x - c.a.x), std::abs(c.b.y - c.a.y)));
  }
}

// Each side leaves its end pixel to the next side, and the last one ends on the first point, so
// every corner is drawn once. A corner drawn twice would vanish under xor and lower the count from
// 34.
TEST(WinRaster, ClosedThinPolylineDrawsEachPixelOnce) {
  RasterImage img(20, 20, RasterFormat::kRgb32);
  RasterContext dc;
  dc.select_image(&img);
  dc.select_pen(RasterPen{RasterPen::kSolid, 1, 0xFFFFFF});
  dc.set_rop2(kRop2XorPen);
  const RasterPoint square[] = {{2, 2}, {12, 2}, {12, 9}, {2, 9}, {2, 2}};
  raster_polyline(dc, square, 5);
  int count = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) count += img.pixel(x, y) == 0xFFFFFF;
  EXPECT_EQ(count, 2 * (10 + 7));
}

// Clipping must not restart the line at the image border with a rounded position, as that would
// shift its steps. Both ends lie far outside, yet the line crosses the image from (0, 0) to (29,
// 19).
TEST(WinRaster, LinesFarOutsideAreClippedToTheSamePixels) {
  // The same line drawn into a small image and, shifted, into a large one.
  const RasterPoint a{-20000, -13000}, b{20030, 13020};
  RasterImage small(30, 20, RasterFormat::kRgb32);
  RasterContext dc;
  dc.select_image(&small);
  dc.select_pen(RasterPen{RasterPen::kSolid, 1, 0xFFFFFF});
  const RasterPoint line[] = {a, b};
  raster_polyline(dc, line, 2);
  EXPECT_EQ(small.dirty().empty(), false);
  // Along the line y = a.y + (x - a.x) * dy / dx rounded: compare a few
  // columns against the exact rounding.
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  for (int x = 0; x < 30; ++x) {
    const int64_t i = x - a.x;
    // Adding dx before dividing by 2 * dx rounds to the nearest row; the numerator is positive
    // here, so integer division rounds down. For x = 0, i is 20000 and the quotient 13000, which
    // gives row 0.
    const int64_t y = a.y + (2 * i * dy + dx) / (2 * dx);
    for (int yy = 0; yy < 20; ++yy) EXPECT_EQ(small.pixel(x, yy) != 0, yy == y) << x << "," << yy;
  }
}

// The order of the steps matters, as the AND would wipe out the bits that the OR puts in. With
// this mask a pixel 0xAABBCC becomes 0xAA00CC and then 0xAA34CC.
TEST(WinRaster, StretchOfOnePixelCombinesWholeImage) {
  // The masked erase's two steps: AND with NOT M, then OR with M AND colour.
  auto img = ref_image(kRefDst);
  RasterContext dc;
  dc.select_image(img.get());
  RasterImage one(1, 1, RasterFormat::kRgb32);
  RasterContext src;
  src.select_image(&one);
  const uint32_t m = 0x00FF00, colour = 0x123456;
  one.store(0, 0, ~m & 0xFFFFFF);
  raster_stretch_blt(dc, 0, 0, kRefWidth, kRefHeight, &src, 0, 0, 1, 1, kRopSrcAnd);
  // The context refers to the image itself, so the new value is seen without selecting it again.
  one.store(0, 0, m & colour);
  raster_stretch_blt(dc, 0, 0, kRefWidth, kRefHeight, &src, 0, 0, 1, 1, kRopSrcPaint);
  for (int i = 0; i < kPixels; ++i)
    ASSERT_EQ(img->pixel(i % kRefWidth, i / kRefWidth), (kRefDst[i] & 0xFF00FF) | 0x003400) << i;
}

TEST(WinRaster, StretchSamplesNearestPixel) {
  RasterImage from(2, 2, RasterFormat::kRgb32);
  from.store(0, 0, 1);
  from.store(1, 0, 2);
  from.store(0, 1, 3);
  from.store(1, 1, 4);
  RasterContext src;
  src.select_image(&from);
  RasterImage to(6, 4, RasterFormat::kRgb32);
  RasterContext dc;
  dc.select_image(&to);
  raster_stretch_blt(dc, 0, 0, 6, 4, &src, 0, 0, 2, 2, kRopSrcCopy);
  // Each source column covers three target columns and each source row two target rows. Pixel (4,
  // 2) therefore reads source (1, 1), and the formula gives 1 + 1 + 2 = 4.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(to.pixel(x, y), uint32_t(1 + (x >= 3) + 2 * (y >= 2))) << x << "," << y;
}

TEST(WinRaster, TransferConvertsBetweenIndexAndTrueColour) {
  RasterPalette pal(4);
  pal[0] = {0, 0, 0, 0};
  pal[1] = {255, 0, 0, 0};
  pal[2] = {0, 0, 255, 0};
  pal[3] = {200, 200, 200, 0};
  RasterImage idx(3, 1, RasterFormat::kIndex8);
  idx.store(0, 0, 1);
  idx.store(1, 0, 2);
  idx.store(2, 0, 3);
  RasterContext a;
  a.select_image(&idx);
  a.select_palette(&pal);
  RasterImage rgb(3, 1, RasterFormat::kRgb32);
  RasterContext b;
  b.select_image(&rgb);
  b.select_palette(&pal);
  raster_bit_blt(b, 0, 0, 3, 1, &a, 0, 0, kRopSrcCopy);
  EXPECT_EQ(rgb.pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(rgb.pixel(1, 0), 0x0000FFu);
  EXPECT_EQ(rgb.pixel(2, 0), 0xC8C8C8u);
  // And back: the nearest entries.
  rgb.store(0, 0, 0xF01010);
  // The middle pixel keeps its exact blue from the first transfer. The two changed ones match no
  // entry: 0xF01010 is closest to the red of entry 1, 0xB0B0B0 to the grey of entry 3.
  rgb.store(2, 0, 0xB0B0B0);
  RasterImage back(3, 1, RasterFormat::kIndex8);
  // Only the image changes; the palette selected earlier stays with the context and is what the
  // colours are matched against.
  a.select_image(&back);
  raster_bit_blt(a, 0, 0, 3, 1, &b, 0, 0, kRopSrcCopy);
  EXPECT_EQ(back.pixel(0, 0), 1u);
  EXPECT_EQ(back.pixel(1, 0), 2u);
  EXPECT_EQ(back.pixel(2, 0), 3u);
}

// Indices past the palette are held to its last entry, so 300 gives 235. Colours go to the nearest
// entry, even though all entries here carry the animate flag: (100, 100, 101) gives 100.
TEST(WinRaster, ResolveOnPaletteAndTrueColourImages) {
  RasterPalette pal(236);
  for (int i = 0; i < 236; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i), kRasterPaletteAnimate};
  RasterImage idx(1, 1, RasterFormat::kIndex8);
  RasterContext dc;
  dc.select_image(&idx);
  dc.select_palette(&pal);
  EXPECT_EQ(dc.resolve(win_palette_index(300)), 235u);
  EXPECT_EQ(dc.resolve(win_palette_index(17)), 17u);
  EXPECT_EQ(dc.resolve(win_rgb(100, 100, 101)), 100u);
  EXPECT_EQ(dc.resolve(win_palette_rgb(win_rgb(50, 51, 50))), 50u);
  RasterImage rgb(1, 1, RasterFormat::kRgb32);
  // The palette stays selected, so an index can still be turned into a colour on a true-colour
  // image. Index 999 is held to entry 235, whose grey is 0xEB.
  dc.select_image(&rgb);
  EXPECT_EQ(dc.resolve(win_rgb(0x12, 0x34, 0x56)), 0x123456u);
  EXPECT_EQ(dc.resolve(win_palette_index(7)), 0x070707u);
  EXPECT_EQ(dc.resolve(win_palette_index(999)), 0xEBEBEBu);
}

TEST(WinRaster, PaletteAnimatesOnlyFlaggedEntries) {
  RasterPalette pal(4);
  pal[1].flags = kRasterPaletteAnimate;
  pal[2].flags = 0;
  const RasterPaletteEntry in[3] = {
      {9, 9, 9, kRasterPaletteAnimate}, {8, 8, 8, kRasterPaletteAnimate}, {7, 7, 7, 1}};
  // The three values are meant for entries 1, 2 and 3. The flag already in the palette decides,
  // not the one in the incoming value, so entry 1 alone takes its new colour.
  pal.animate(1, 3, in);  // entry 4 is past the end
  EXPECT_EQ(pal.rgb(1), win_rgb(9, 9, 9));
  EXPECT_EQ(pal.rgb(2), 0u);
  EXPECT_EQ(pal.rgb(3), 0u);
  RasterImage idx(2, 1, RasterFormat::kIndex8);
  idx.store(0, 0, 1);
  // An index beyond the four palette entries is stored as it is and comes out black when shown.
  idx.store(1, 0, 200);
  std::vector<uint32_t> shown = idx.to_rgb32(&pal);
  EXPECT_EQ(shown[0], 0x090909u);
  EXPECT_EQ(shown[1], 0u);
}

TEST(WinRaster, PatternBrushReadsBottomUpPaddedRows) {
  // A 3 x 2 pattern in rows of 4 bytes, the first stored row at the bottom.
  const uint8_t bits[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
  std::array<uint32_t, 256> table{};
  // Each pattern value becomes a shade of red, so the pixel tells which byte was read. A padding
  // byte used by mistake would show up as 0xEE.
  for (int i = 0; i < 256; ++i) table[size_t(i)] = win_rgb(uint32_t(i), 0, 0);
  RasterBrush b = RasterBrush::from_bitmap8(bits, 3, 2, 4, table);
  RasterImage img(7, 4, RasterFormat::kRgb32);
  RasterContext dc;
  dc.select_image(&img);
  raster_fill_rect(dc, img.bounds(), b);
  // Even rows show the pattern's second row, odd rows its first.
  const int tile[2][3] = {{4, 5, 6}, {1, 2, 3}};
  // Pixel (4, 1) lies in an odd row and in pattern column 4 % 3 = 1, so it shows the value 2 as
  // 0x020000.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(img.pixel(x, y), uint32_t(tile[y % 2][x % 3]) << 16) << x << "," << y;
}

TEST(WinRaster, TextOutIgnoresTheFunction) {
  // The mask is 3 wide and 2 high in rows of 4 bytes, the fourth being padding. Coverage 127 stays
  // background and 128 takes the text colour, so the bytes pin down both sides of the threshold.
  RasterMask m{3, 2, 4, {0, 200, 0, 0, 255, 127, 128, 0}};
  RasterImage img(6, 4, RasterFormat::kRgb32);
  img.fill(0x111111);
  RasterContext dc;
  dc.select_image(&img);
  dc.set_rop2(kRop2XorPen);
  dc.set_text_color(win_rgb(0xFF, 0, 0));
  dc.set_bk_color(win_rgb(0, 0, 0xFF));
  dc.set_bk_opaque(false);
  raster_text_out(dc, 2, 1, m);
  EXPECT_EQ(img.pixel(3, 1), 0xFF0000u);
  EXPECT_EQ(img.pixel(2, 1), 0x111111u);
  EXPECT_EQ(img.pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(img.pixel(3, 2), 0x111111u);
  EXPECT_EQ(img.pixel(4, 2), 0xFF0000u);
  EXPECT_EQ(img.dirty(), (RasterRect{2, 1, 5, 3}));
  // With an opaque background the uncovered pixels inside the mask's box turn blue, while (5, 1),
  // just right of the box, keeps its old value.
  dc.set_bk_opaque(true);
  raster_text_out(dc, 2, 1, m);
  EXPECT_EQ(img.pixel(2, 1), 0x0000FFu);
  EXPECT_EQ(img.pixel(3, 2), 0x0000FFu);
  EXPECT_EQ(img.pixel(5, 1), 0x111111u);
}

// Rectangles leave out their right and bottom edges, so a single pixel gives {10, 12, 11, 13}.
// Taking the rectangle also clears it, which lets each step be checked alone. Fills are recorded
// after clipping to the image, and a function that changes nothing records nothing.
TEST(WinRaster, DirtyRectangleCoversWhatWasDrawn) {
  RasterImage img(50, 40, RasterFormat::kRgb32);
  RasterContext dc;
  dc.select_image(&img);
  raster_set_pixel(dc, 10, 12, 0xFFFFFF);
  raster_set_pixel(dc, 60, 12, 0xFFFFFF);  // outside: nothing
  EXPECT_EQ(img.take_dirty(), (RasterRect{10, 12, 11, 13}));
  EXPECT_TRUE(img.dirty().empty());
  raster_fill_rect(dc, {-5, 30, 8, 60}, RasterBrush::solid(0xFF));
  EXPECT_EQ(img.take_dirty(), (RasterRect{0, 30, 8, 40}));
  dc.set_rop2(kRop2Nop);
  raster_fill_rect(dc, {0, 0, 50, 40}, RasterBrush::solid(0xFF));
  EXPECT_TRUE(img.dirty().empty());
}

// Each selection returns the image it replaces, or null for a new context. After null is selected
// the context still has an image, one pixel wide, so image() can be used.
TEST(WinRaster, SelectImagePutsBackWhatWasSelected) {
  RasterContext dc;
  RasterImage a(2, 2, RasterFormat::kRgb32), b(3, 3, RasterFormat::kRgb32);
  EXPECT_EQ(dc.select_image(&a), nullptr);
  EXPECT_EQ(dc.select_image(&b), &a);
  EXPECT_EQ(dc.select_image(nullptr), &b);
  EXPECT_EQ(dc.image()->width(), 1);
}

}  // namespace
