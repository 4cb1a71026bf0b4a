// The software raster: thin lines with their dashes against the numpy walk
// of raster_reference.py, end points pulled onto the border, thick lines as
// the polygons they hand to a fill function (dashes, caps, depth) and as
// pixels, solid and pattern fills in byte and 1-bit rasters, image
// resampling, the four dithering methods, the landscape turn and the method
// names. The dash state is shared and never reset: a test of dashes runs in
// a process of its own, so it starts from the initial state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/raster/raster.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

// Thick lines carry depths when the current device has them: these tests
// take the process's device before start-up (none), and run in a process of
// their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(RasterThick);

#include "dgraphics/raster/raster_reference_table.inc"

using Pixels = std::set<std::pair<int, int>>;

// A raster over storage of its own, 1-bit (masks 0x80 .. 0x01) or bytes.
struct TestRaster {
  std::vector<UCHAR> data;
  JIX_RASTER r{};
  TestRaster(int width, int height, bool bytes, int dash_scale = 1) {
    r.width = width;
    r.height = height;
    r.bytes_per_line = bytes ? width : (width + 7) / 8;
    data.assign(static_cast<size_t>(r.bytes_per_line) * height, 0);
    r.data = data.data();
    r.dash_scale = dash_scale;
    r.flags = bytes ? JIX_RASTER_BYTES : 0;
    for (int k = 0; k < 8; ++k) r.bit_mask[k] = static_cast<UCHAR>(0x80 >> k);
  }
  bool on(int x, int y) const {
    const UCHAR *row = data.data() + static_cast<size_t>(y) * r.bytes_per_line;
    if (r.flags & JIX_RASTER_BYTES) return row[x] != 0;
    return (row[x >> 3] & r.bit_mask[x & 7]) != 0;
  }
  Pixels pixels() const {
    Pixels p;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        if (on(x, y)) p.insert({x, y});
    return p;
  }
  // Row y as '#' and '.', for readable expectations.
  std::string row(int y) const {
    std::string s;
    for (int x = 0; x < r.width; ++x) s += on(x, y) ? '#' : '.';
    return s;
  }
  void clear() { std::fill(data.begin(), data.end(), 0); }
  int nonzero_bytes() const { return static_cast<int>(data.size() - std::count(data.begin(), data.end(), 0)); }
};

JIX_GR_POINT point(int x, int y, float z = 0) { return jix::gr_idevice_point(x, y, z); }

JIX_GR_ATTR attr_of(int color, float thick = 0, int linestyle = 0) {
  JIX_GR_ATTR a{};
  a.color = color;
  a.thick = thick;
  a.linestyle = linestyle;
  return a;
}

void draw(TestRaster &t, int x0, int y0, int x1, int y1, const JIX_GR_ATTR &attr) {
  JIX_GR_POINT a = point(x0, y0), b = point(x1, y1);
  JIX_GR_ATTR at = attr;
  JIX_RasterDraw(&a, &b, &at, &t.r);
}

// ---- Thin lines --------------------------------------------------------------

TEST(RasterLine, DottedFromTheInitialStateAndOnAcrossLines) {
  JIX_TEST_IN_OWN_PROCESS();
  TestRaster t(20, 2, true);
  draw(t, 0, 0, 11, 0, attr_of(1, 0, 1));
  EXPECT_EQ(t.row(0), "#....#....#.........");
  // Twelve pixels along the pattern: the next line starts 3 pixels before a dot.
  draw(t, 0, 1, 11, 1, attr_of(1, 0, 1));
  EXPECT_EQ(t.row(1), "...#....#...........");
}

TEST(RasterLine, EndPointsArePulledOntoTheBorder) {
  struct Case {
    int x0, y0, x1, y1;      // as given
    int cx0, cy0, cx1, cy1;  // as drawn
  } cases[] = {
      {-20, 2, 5, 2, 0, 2, 5, 2},
      {-20, -7, 9, 3, 0, 0, 9, 3},
      {3, 1, 50, 40, 3, 1, 15, 7},
  };
  for (const Case &c : cases) {
    TestRaster given(16, 8, true), clamped(16, 8, true);
    draw(given, c.x0, c.y0, c.x1, c.y1, attr_of(5));
    draw(clamped, c.cx0, c.cy0, c.cx1, c.cy1, attr_of(5));
    EXPECT_EQ(given.pixels(), clamped.pixels()) << c.x0 << "," << c.y0;
    EXPECT_FALSE(given.pixels().empty());
  }
}

TEST(RasterLine, AgainstReferenceWithDashes) {
  JIX_TEST_IN_OWN_PROCESS();
  TestRaster t(kLineWidth, kLineHeight, true, kLineDashScale);
  int dashed = 0;
  for (const LineCase &c : kLineCases) {
    t.clear();
    draw(t, c.x0, c.y0, c.x1, c.y1, attr_of(1, 0, c.style));
    Pixels want;
    for (int i = 0; i < c.count; ++i) want.insert({kLinePixels[c.first + i][0], kLinePixels[c.first + i][1]});
    ASSERT_EQ(t.pixels(), want) << "line " << (&c - kLineCases) << ": " << c.x0 << "," << c.y0 << " to " << c.x1
                                << "," << c.y1 << " style " << c.style;
    dashed += c.style > 0;
  }
  EXPECT_GT(dashed, 80);
}

TEST(RasterLine, BitRasterSetsAndClearsOnlyItsPixels) {
  TestRaster t(16, 2, false);
  draw(t, 2, 0, 12, 0, attr_of(7));
  EXPECT_EQ(t.data[0], 0x3F);
  EXPECT_EQ(t.data[1], 0xF8);
  std::fill(t.data.begin() + 2, t.data.end(), 0xFF);
  draw(t, 3, 1, 9, 1, attr_of(0));  // colour 0 clears
  EXPECT_EQ(t.row(1), "###.......######");
  // The masks say which bit is which pixel.
  for (int k = 0; k < 8; ++k) t.r.bit_mask[k] = static_cast<UCHAR>(1 << k);
  t.clear();
  draw(t, 0, 0, 2, 0, attr_of(1));
  EXPECT_EQ(t.data[0], 0x07);
}

TEST(RasterLine, ThicknessOneIsThinAndAboveOneIsAPolygon) {
  TestRaster t(16, 8, true);
  draw(t, 1, 3, 10, 3, attr_of(1, 1.0f));
  EXPECT_EQ(t.row(3), ".##########.....");
  // 1.5 is a quarter pixel on each side: y 3.25 and 2.75, truncated to 3
  // and 2, one line of pixels below the thin line's.
  t.clear();
  draw(t, 1, 3, 10, 3, attr_of(1, 1.5f));
  EXPECT_EQ(t.pixels().size(), 9u);
  EXPECT_EQ(t.row(2), ".#########......");
  // 3 covers the lines 2 and 3 (the top edge is out), x 1 to 9.
  draw(t, 1, 3, 10, 3, attr_of(1, 3.0f));
  for (int y = 0; y < 8; ++y) EXPECT_EQ(t.row(y), y == 2 || y == 3 ? ".#########......" : "................") << y;
  // Its vertices are pulled into the raster too.
  t.clear();
  draw(t, -30, 1, 5, 1, attr_of(1, 5.0f));
  EXPECT_EQ(t.row(0), "#####...........");
  EXPECT_EQ(t.row(2), "#####...........");
  EXPECT_EQ(t.row(3), "................");
}

// ---- Thick lines as polygons ---------------------------------------------------

struct Polygon {
  std::vector<std::pair<int, int>> v;
  std::vector<float> z;  // empty when the record carries none
  JIX_LONG color, channel;
  bool operator==(const Polygon &) const = default;
};

std::vector<Polygon> &polygons() {
  static std::vector<Polygon> p;
  return p;
}

void record_fill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  Polygon p{{}, {}, poly->attr->color, poly->attr->channel};
  for (int i = 0; i < n; ++i) {
    p.v.push_back({x[i], y[i]});
    if (poly->z) p.z.push_back(static_cast<float *>(poly->z)[i]);
  }
  EXPECT_EQ(poly->style, JIX_GR_FILL_SOLID);
  EXPECT_EQ(poly->z_double, 0);
  polygons().push_back(p);
}

std::vector<Polygon> thick(JIX_GR_POINT a, JIX_GR_POINT b, JIX_GR_ATTR attr, int dash_scale) {
  polygons().clear();
  JIX_RasterDrawThick(&a, &b, &attr, record_fill, dash_scale);
  return polygons();
}

std::vector<std::pair<int, int>> x_ranges(const std::vector<Polygon> &ps) {
  std::vector<std::pair<int, int>> out;
  for (const Polygon &p : ps) out.push_back({p.v[0].first, p.v[2].first});
  return out;
}

using Verts = std::vector<std::pair<int, int>>;

TEST(RasterThick, QuadrilateralAcrossTheLine) {
  JIX_GR_ATTR a = attr_of(9, 3.0f);
  a.channel = 2;
  auto ps = thick(point(0, 0), point(10, 0), a, 1);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].v, (Verts{{0, 1}, {0, -1}, {10, -1}, {10, 1}}));
  EXPECT_EQ(ps[0].color, 9);
  EXPECT_EQ(ps[0].channel, 2);
  EXPECT_TRUE(ps[0].z.empty());
  // On a slant, each coordinate truncated toward zero: n = (-1.2, 1.6).
  ps = thick(point(0, 0), point(30, 40), attr_of(1, 5.0f), 1);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].v, (Verts{{-1, 1}, {1, -1}, {31, 38}, {28, 41}}));
}

TEST(RasterThick, ZeroLengthDrawsNothingNotEvenCaps) {
  EXPECT_TRUE(thick(point(5, 5), point(5, 5), attr_of(1, 8.0f), -1).empty());
}

TEST(RasterThick, CapsAboveSixWithANegativeScale) {
  auto ps = thick(point(10, 10), point(30, 10), attr_of(1, 8.0f), -1);
  ASSERT_EQ(ps.size(), 3u);
  // d = (3.5, 0) along, n = (0, 3.5) across.
  EXPECT_EQ(ps[0].v, (Verts{{10, 13}, {10, 6}, {30, 6}, {30, 13}}));
  EXPECT_EQ(ps[1].v, (Verts{{10, 13}, {13, 11}, {13, 8}, {10, 6}, {6, 8}, {6, 11}}));
  EXPECT_EQ(ps[2].v, (Verts{{30, 6}, {26, 8}, {26, 11}, {30, 13}, {33, 11}, {33, 8}}));
  EXPECT_EQ(thick(point(10, 10), point(30, 10), attr_of(1, 8.0f), 1).size(), 1u);
  EXPECT_EQ(thick(point(10, 10), point(30, 10), attr_of(1, 6.0f), -1).size(), 1u);
}

TEST(RasterThick, DashesGoOnAcrossLinesAndScale) {
  JIX_TEST_IN_OWN_PROCESS();
  // Dashed: 7 on, 7 off, starting unscaled.
  EXPECT_EQ(x_ranges(thick(point(0, 0), point(20, 0), attr_of(1, 3.0f, 2), 1)),
            (std::vector<std::pair<int, int>>{{0, 7}, {14, 20}}));
  // One pixel of the dash is left, then 7 off and 7 on.
  EXPECT_EQ(x_ranges(thick(point(0, 5), point(20, 5), attr_of(1, 3.0f, 2), 1)),
            (std::vector<std::pair<int, int>>{{0, 1}, {8, 15}}));
  // 2 of the gap left; the scale's magnitude multiplies what is loaded next.
  EXPECT_EQ(x_ranges(thick(point(0, 5), point(40, 5), attr_of(1, 3.0f, 2), -2)),
            (std::vector<std::pair<int, int>>{{2, 16}, {30, 40}}));
}

TEST(RasterThick, DashScaleZeroCountsAsOne) {
  JIX_TEST_IN_OWN_PROCESS();
  // A zero scale would load lengths of 0 and never get along the line.
  EXPECT_EQ(x_ranges(thick(point(0, 0), point(30, 0), attr_of(1, 3.0f, 2), 0)),
            (std::vector<std::pair<int, int>>{{0, 7}, {14, 21}, {28, 30}}));
}

TEST(RasterLine, DashScaleZeroOrNegativeCountsByItsMagnitude) {
  JIX_TEST_IN_OWN_PROCESS();
  // Dotted: the first dot unscaled, then gaps of 4 x |scale| (1 for 0).
  TestRaster t(20, 3, true, 0);
  draw(t, 0, 0, 11, 0, attr_of(1, 0, 1));
  EXPECT_EQ(t.row(0), "#....#....#.........");
  t.r.dash_scale = -2;
  draw(t, 0, 1, 19, 1, attr_of(1, 0, 1));
  // 3 of the gap of 4 were left; then dots of 2 and gaps of 8.
  EXPECT_EQ(t.row(1), "...##........##.....");
}

TEST(RasterThick, CapsOnDashesAtTheFirstDrawnPieceAndTheLineEnd) {
  JIX_TEST_IN_OWN_PROCESS();
  // Dotted, 1 on (unscaled), 4 x 3 off, 1 x 3 on: pieces 0 to 1 and 13 to
  // 16, the second cut at the end of the line.
  auto sizes = [](const std::vector<Polygon> &ps) {
    std::vector<size_t> out;
    for (const Polygon &p : ps) out.push_back(p.v.size());
    return out;
  };
  EXPECT_EQ(sizes(thick(point(0, 0), point(15, 0), attr_of(1, 8.0f, 1), -3)), (std::vector<size_t>{4, 6, 4, 6}));
  // The dot has 1 to go, then a gap of 12: the line ends in a gap, without a cap.
  EXPECT_EQ(sizes(thick(point(0, 0), point(10, 0), attr_of(1, 8.0f, 1), -3)), (std::vector<size_t>{4, 6}));
}

JIX_DEVICE &depth_device() {
  static JIX_DEVICE d = [] {
    JIX_DEVICE r{};
    static char name[] = "RASTERZ";
    r.name = JIX_STRING{7, 0, name};
    r.x_size = r.x_vsize = 64;
    r.y_size = r.y_vsize = 64;
    r.n_colors = r.table_size = 256;
    r.fill_dist = 1;
    r.window = -1;
    r.flags = JIX_D_DEPTH;
    r.polyfill = record_fill;
    return r;
  }();
  return d;
}

class RasterThickDepth : public jixtest::StatementTest {};

TEST_F(RasterThickDepth, ZAlongTheLineOnADepthDevice) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_TRUE(jixtest::add_device_once(depth_device()));
  ASSERT_TRUE(JIX_SetPlotSelect("RASTERZ", MSG_RET));
  auto ps = thick(point(0, 0, 0.0f), point(20, 0, 1.0f), attr_of(1, 3.0f, 2), 1);
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0].z, (std::vector<float>{0.0f, 0.0f, 0.35f, 0.35f}));
  EXPECT_EQ(ps[1].z, (std::vector<float>{0.7f, 0.7f, 1.0f, 1.0f}));
  ps = thick(point(0, 0, 0.5f), point(0, 10, 0.5f), attr_of(1, 8.0f), -1);
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(ps[1].z, std::vector<float>(6, 0.5f));
}

// A width far beyond the device is held to what covers it: the band's
// corners lie within twice the 64 x 64 device's diagonal (and the ends'
// distance from it) of the line, not five hundred million units away, so
// a fill that walks the polygon's lines walks few. Up to that width the
// band is as wide as asked.
TEST_F(RasterThickDepth, WidthBeyondTheDeviceIsHeldToWhatCoversIt) {
  ASSERT_TRUE(jixtest::add_device_once(depth_device()));
  ASSERT_TRUE(JIX_SetPlotSelect("RASTERZ", MSG_RET));
  const int widest = static_cast<int>(2 * std::hypot(64.0, 64.0) + 2);
  for (float width : {1e9f, 3e38f}) {
    auto ps = thick(point(10, 20), point(50, 20), attr_of(1, width), 1);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].v, (Verts{{10, 20 + widest}, {10, 20 - widest}, {50, 20 - widest}, {50, 20 + widest}})) << width;
  }
  // An end off the device widens the bound by its distance.
  auto ps = thick(point(10, 20), point(100, 20), attr_of(1, 1e9f), 1);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].v[0], std::make_pair(10, 20 + static_cast<int>(2 * (std::hypot(64.0, 64.0) + 36) + 2)));
  ps = thick(point(10, 20), point(50, 20), attr_of(1, 201.0f), 1);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].v[0], std::make_pair(10, 120));
}

// ---- Polygon fill ------------------------------------------------------------

void fill(TestRaster &t, std::vector<int> x, std::vector<int> y, JIX_GR_POLY_ATTR &poly) {
  JIX_RasterPolyfill(x.data(), y.data(), static_cast<int>(x.size()), &poly, &t.r);
}

TEST(RasterFill, SolidOnAndOffWithVerticesClampedInPlace) {
  for (bool bytes : {true, false}) {
    TestRaster t(12, 4, bytes);
    JIX_GR_ATTR a = attr_of(3);
    JIX_GR_POLY_ATTR poly{};
    poly.attr = &a;
    std::vector<int> x = {-5, 10, 10, -5}, y = {1, 1, 30, 30};
    JIX_RasterPolyfill(x.data(), y.data(), 4, &poly, &t.r);
    EXPECT_EQ(x, (std::vector<int>{0, 10, 10, 0}));
    EXPECT_EQ(y, (std::vector<int>{1, 1, 3, 3}));
    EXPECT_EQ(t.row(0), "............") << bytes;
    EXPECT_EQ(t.row(1), "##########..") << bytes;
    EXPECT_EQ(t.row(2), "##########..") << bytes;
    EXPECT_EQ(t.row(3), "............") << bytes;
    a.color = 0;
    fill(t, {2, 5, 5, 2}, {0, 0, 3, 3}, poly);
    EXPECT_EQ(t.row(1), "##...#####..") << bytes;
    if (bytes) {
      EXPECT_EQ(t.data[12 + 0], 255);
      EXPECT_EQ(t.data[12 + 2], 0);
    }
  }
}

TEST(RasterFill, PatternRepeatsAndZeroBytesLeaveThePixels) {
  const UCHAR pattern[] = {1, 0, 0, 7,  // row y even
                           0, 1, 0, 0};
  for (bool bytes : {true, false}) {
    TestRaster t(12, 5, bytes);
    // Pixel (2, 1) was set before: its zero pattern byte keeps it.
    if (bytes) {
      t.data[1 * 12 + 2] = 255;
    } else {
      t.data[1 * 2] = 0x20;
    }
    JIX_GR_ATTR a = attr_of(0);  // a pattern fill ignores the colour
    JIX_GR_POLY_ATTR poly{};
    poly.style = JIX_GR_FILL_PATTERN;
    poly.attr = &a;
    poly.fill.pattern = const_cast<UCHAR *>(pattern);
    poly.geom.size.width = 4;
    poly.geom.size.height = 2;
    fill(t, {0, 10, 10, 0}, {0, 0, 4, 4}, poly);
    EXPECT_EQ(t.row(0), "#..##..##...") << bytes;
    EXPECT_EQ(t.row(1), ".##..#...#..") << bytes;
    EXPECT_EQ(t.row(2), "#..##..##...") << bytes;
    EXPECT_EQ(t.row(3), ".#...#...#..") << bytes;
    EXPECT_EQ(t.row(4), "............") << bytes;
    if (bytes) {
      EXPECT_EQ(t.data[0], 255);
    }
  }
}

TEST(RasterFill, TooFewVerticesAndEmptyRasters) {
  TestRaster t(8, 8, true);
  JIX_GR_ATTR a = attr_of(1);
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &a;
  EXPECT_EQ(jixtest::raised_code([&] { fill(t, {0, 5}, {0, 5}, poly); }), JIX_M_POLYFILL_BADN);
  TestRaster empty(0, 0, true);
  fill(empty, {0, 5, 5}, {0, 0, 5}, poly);
  draw(empty, 0, 0, 5, 5, attr_of(1));
  draw(empty, 0, 0, 5, 5, attr_of(1, 4.0f));
}

// ---- Images ---------------------------------------------------------------------

JIX_GR_TV_ATTR tv_of(int true_, int pixel_stride, int line_stride, int order = 0) {
  JIX_GR_TV_ATTR tv{};
  tv.true_ = true_;
  tv.pixel_stride = pixel_stride;
  tv.line_stride = line_stride;
  tv.order = order;
  return tv;
}

TEST(RasterImage, ScaleBytesWritesOneLessThanAskedAndWeighsChannels) {
  TestRaster t(6, 5, true);
  std::fill(t.data.begin(), t.data.end(), 9);
  // Pixel-interleaved (255, 0, 0), (0, 255, 0) / (0, 0, 255), (255, 255, 255).
  const UCHAR rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const JIX_GR_TV_ATTR tv = tv_of(1, 3, 6);
  JIX_RasterImageScale8(rgb, 2, 2, 1, 1, 4, 4, &tv, &t.r, 0);
  // Columns (and rows) 1, 2, 3 take source blocks 0..1, 1, 1.
  const UCHAR want[5][6] = {
      {9, 9, 9, 9, 9, 9},       {9, 127, 202, 202, 9, 9},  // all four averaged; green and white
      {9, 142, 255, 255, 9, 9},                            // blue and white; white
      {9, 142, 255, 255, 9, 9}, {9, 9, 9, 9, 9, 9},
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(t.data[y * 6 + x], want[y][x]) << x << "," << y;
  // A single red pixel is 0.299 x 255; inverted, 255 less that.
  t.clear();
  JIX_RasterImageScale8(rgb, 1, 1, 0, 0, 2, 2, &tv, &t.r, 0);
  EXPECT_EQ(t.data[0], 76);
  JIX_RasterImageScale8(rgb, 1, 1, 0, 0, 2, 2, &tv, &t.r, 1);
  EXPECT_EQ(t.data[0], 179);
  // White stays 255; a request past the raster is cut at its edge, whose
  // last column and row are not written.
  JIX_RasterImageScale8(rgb + 9, 1, 1, 4, 3, 10, 10, &tv, &t.r, 0);
  EXPECT_EQ(t.data[3 * 6 + 4], 255);
  EXPECT_EQ(t.data[3 * 6 + 5], 0);
  EXPECT_EQ(t.data[4 * 6 + 4], 0);
  // Columns and rows before the raster are skipped: of -2 .. 0 only 0 is in.
  t.clear();
  JIX_RasterImageScale8(rgb + 9, 1, 1, -2, -2, 4, 4, &tv, &t.r, 0);
  EXPECT_EQ(t.nonzero_bytes(), 1);
  EXPECT_EQ(t.data[0], 255);
}

TEST(RasterImage, ScaleBitsByOrderedThresholds) {
  TestRaster t(16, 3, false);
  // One channel of 128 against the thresholds of rows 0 and 1; columns 2 to
  // 14 and rows 0 and 1 are written.
  const UCHAR grey[] = {128};
  const JIX_GR_TV_ATTR tv = tv_of(0, 1, 1);
  t.data[0] = 0xC0;  // kept: the row starts inside this byte
  JIX_RasterImageScale1(grey, 1, 1, 2, 0, 15, 3, &tv, &t.r, 0);
  // 128 > 1, 32, 8, 40 at even columns of row 0; > 64, 96, 72, 104 at odd ones of row 1.
  EXPECT_EQ(t.row(0), "###.#.#.#.#.#.#.");
  EXPECT_EQ(t.row(1), "...#.#.#.#.#.#..");
  EXPECT_EQ(t.row(2), "................");
}

TEST(RasterDither, ThresholdWithInvert) {
  TestRaster t(8, 1, false);
  t.r.dither_method = JIX_DITHER_THRESHOLD;
  t.r.threshold = 0x1280;  // the low byte counts
  UCHAR image[] = {100, 127, 128, 200, 0, 255, 156, 155};
  JIX_Dither(image, 8, 1, &t.r, 0, 0, nullptr);
  EXPECT_EQ(t.row(0), "..##.###");
  // 100 is taken as 155, 127 as 128.
  t.r.flags |= JIX_RASTER_INVERT;
  JIX_Dither(image, 8, 1, &t.r, 0, 0, nullptr);
  EXPECT_EQ(t.row(0), "##..#...");
}

TEST(RasterDither, FloydSteinbergOnUniform128) {
  TestRaster t(16, 4, false);
  t.r.dither_method = JIX_DITHER_FLOYD_STEINBERG;
  std::vector<UCHAR> image(16 * 4, 128);
  JIX_Dither(image.data(), 16, 4, &t.r, 0, 0, nullptr);
  // 128 sets the first pixel and leaves -127: 7/16 of it makes the next 73,
  // which stays clear and passes 7 x 73 on, making the third 159.
  EXPECT_EQ(t.row(0).substr(0, 3), "#.#");
  // Half grey comes out half on, row by row.
  int on = 0;
  for (int y = 0; y < 4; ++y) {
    const std::string row = t.row(y);
    const int row_on = static_cast<int>(std::count(row.begin(), row.end(), '#'));
    EXPECT_GE(row_on, 7) << y;
    EXPECT_LE(row_on, 9) << y;
    on += row_on;
  }
  EXPECT_EQ(on, 32);
}

TEST(RasterDither, FloydSteinbergSpreadsErrorDownward) {
  TestRaster t(2, 2, false);
  t.r.dither_method = JIX_DITHER_FLOYD_STEINBERG;
  UCHAR image[] = {200, 120, 120, 120};
  JIX_Dither(image, 2, 2, &t.r, 0, 0, nullptr);
  // 200 sets and leaves -55; the next pixel gets 7 x -55 / 16 = -24 and
  // stays clear with 96. Below, the first gets (5 x -55 + 3 x 96) / 16 = 0
  // and stays clear with 120; the last gets -55 + 5 x 96 + 7 x 120, / 16 =
  // 79, and sets with 199.
  EXPECT_EQ(t.row(0), "#.");
  EXPECT_EQ(t.row(1), ".#");
  // One column: 100 stays clear, and 5/16 of its error lifts the 100 below
  // to 131.
  UCHAR column[] = {100, 100};
  TestRaster u(1, 2, false);
  u.r.dither_method = JIX_DITHER_FLOYD_STEINBERG;
  JIX_Dither(column, 1, 2, &u.r, 0, 0, nullptr);
  EXPECT_EQ(u.row(0), ".");
  EXPECT_EQ(u.row(1), "#");
}

TEST(RasterDither, OrderedAndRowOrder) {
  TestRaster t(8, 2, false);
  t.r.dither_method = JIX_DITHER_ORDERED;
  // Row 0 of the image at raster row 0 uses matrix row 1, read from the right.
  UCHAR image[16];
  for (int l = 0; l < 8; ++l) {
    image[l] = 100;      // >= 72, 96, 64 of matrix row 1: columns 5, 3, 1 -> pixels 2, 4, 6
    image[8 + l] = 150;  // >= 24, 56, 144, 16, 48 of row 2: columns 6, 4, 3, 2, 0 -> pixels 1, 3, 4, 5, 7
  }
  JIX_Dither(image, 8, 2, &t.r, 0, 0, nullptr);
  EXPECT_EQ(t.row(0), "..#.#.#.");
  EXPECT_EQ(t.row(1), ".#.###.#");
  // With order set the last image row goes first.
  t.clear();
  JIX_GR_TV_ATTR tv = tv_of(0, 1, 8, 1);
  JIX_Dither(image, 8, 2, &t.r, 0, 0, &tv);
  EXPECT_EQ(t.row(0), "#.#.#.#.");  // 150 against matrix row 1
  EXPECT_EQ(t.row(1), ".#.#.#.#");  // 100 against matrix row 2
}

TEST(RasterDither, ReverseReadsTheRasterBack) {
  TestRaster t(16, 2, false);
  t.r.dither_method = JIX_DITHER_REVERSE;
  t.data = {0x00, 0x50, 0x00, 0x00};
  t.r.data = t.data.data();
  UCHAR image[4] = {7, 7, 7, 7};
  JIX_Dither(image, 4, 1, &t.r, 8, 0, nullptr);
  EXPECT_EQ(std::vector<UCHAR>(image, image + 4), (std::vector<UCHAR>{0, 255, 0, 255}));
}

TEST(RasterDither, RowsStartingInsideAByteKeepItsBits) {
  TestRaster t(24, 1, false);
  t.data = {0xE0, 0x4F, 0xFF};
  t.r.data = t.data.data();
  t.r.dither_method = JIX_DITHER_THRESHOLD;
  t.r.threshold = 128;
  UCHAR image[] = {0, 255, 0, 0, 0, 0, 0, 0, 0, 255};  // x 2 .. 11
  JIX_Dither(image, 10, 1, &t.r, 2, 0, nullptr);
  // The first byte starts from the raster's (pixel 2 stays set though its
  // value is 0) and is stored when complete; the last partial byte (pixels 8
  // to 11) is or-ed in, keeping pixel 9 and the pixels past the image.
  EXPECT_EQ(t.data[0], 0xE0 | 0x10);
  EXPECT_EQ(t.data[1], 0x4F | 0x10);
  EXPECT_EQ(t.data[2], 0xFF);
}

TEST(RasterDither, ImageOutsideTheRasterAndUnknownMethod) {
  TestRaster t(16, 4, false);
  UCHAR image[17 * 5] = {};
  t.r.dither_method = JIX_DITHER_THRESHOLD;
  struct Case {
    int w, h, x, y;
  } bad[] = {{16, 1, 1, 0}, {1, 1, -1, 0}, {1, 4, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, -1}};
  for (const Case &c : bad) {
    EXPECT_EQ(jixtest::raised_code([&] { JIX_Dither(image, c.w, c.h, &t.r, c.x, c.y, nullptr); }), JIX_M_BADARGVAL);
    const JIX_STRING &m = jix::error_state().fields.msg;
    EXPECT_NE(std::string(m.s, m.slen).find("Image coordinates in bitmap"), std::string::npos);
  }
  EXPECT_EQ(jixtest::raised_code([&] { JIX_Dither(image, 16, 4, &t.r, 0, 0, nullptr); }), 0);
  for (int method : {-1, 4}) {
    t.r.dither_method = method;
    EXPECT_EQ(jixtest::raised_code([&] { JIX_Dither(image, 4, 4, &t.r, 0, 0, nullptr); }), JIX_M_INTERR);
    const JIX_STRING &m = jix::error_state().fields.msg;
    EXPECT_NE(std::string(m.s, m.slen).find("Illegal dither method"), std::string::npos);
  }
}

// ---- Landscape and names ---------------------------------------------------------

TEST(RasterLandscape, SourceRowsBecomeColumns) {
  TestRaster src(16, 3, false), dst(8, 20, false);
  std::fill(dst.data.begin(), dst.data.end(), 0xAA);  // cleared first
  src.data = {0x81, 0x00, 0x40, 0x01, 0x00, 0x80};
  src.r.data = src.data.data();
  JIX_BitmapLandscape(&src.r, &dst.r, 0);
  Pixels want = {{0, 0}, {0, 7}, {1, 1}, {1, 15}, {2, 8}};
  EXPECT_EQ(dst.pixels(), want);
  // From offset 8 on: source column 8 + k goes to row k (whole bytes).
  JIX_BitmapLandscape(&src.r, &dst.r, 8);
  EXPECT_EQ(dst.pixels(), (Pixels{{1, 7}, {2, 0}}));
  // A negative offset counts as 0 rather than reading before the rows.
  JIX_BitmapLandscape(&src.r, &dst.r, -5);
  EXPECT_EQ(dst.pixels(), want);
  // Rows past the destination's height are not written.
  TestRaster low(8, 4, false);
  JIX_BitmapLandscape(&src.r, &low.r, 0);
  EXPECT_EQ(low.pixels(), (Pixels{{0, 0}, {1, 1}}));
}

TEST(RasterLandscape, DestinationNarrowerThanTheSourceIsHighIsRefused) {
  TestRaster src(8, 9, false), dst(8, 8, false);
  std::fill(src.data.begin(), src.data.end(), 0xFF);
  std::fill(dst.data.begin(), dst.data.end(), 0x11);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_BitmapLandscape(&src.r, &dst.r, 0); }), JIX_M_INTERR);
  EXPECT_EQ(dst.data, std::vector<UCHAR>(8, 0x11));
}

TEST(RasterNames, MethodNames) {
  const char *want[] = {"Reverse", "Threshold", "Floyd-Steinberg", "Ordered", "Reverse", "Reverse"};
  const int methods[] = {0, 1, 2, 3, 7, -1};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(JIX_DitherMethodNamesFunc(methods[i]), want[i]) << methods[i];
}

}  // namespace
