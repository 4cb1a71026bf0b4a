// The Z device's polygon fill seen through its picture and depth buffers:
// the sampling rule beside the software fill's, depth ties and polygons
// without depth, shading ramps, perspective textures against a numpy
// reference, pattern tiling, transparency, the errors raised before
// drawing, the edge sort, large polygons, the caller's arrays, thick lines
// and POLYFILL reaching the fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/raster/polyfill.hpp"
#include "support/call.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/statements.hpp"

namespace {

#include "gr_z_fill_reference_table.inc"

class ZFillTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    run("set_plot, 'z'");
    JIX_ZResetSession();
    JIX_ZAllocBuffers();
    attr_.color = 1;
    poly_.attr = &attr_;
  }
  void TearDown() override { JIX_ZResetSession(); }

  static JIX_Z_STATE &z() { return jix::z_state(); }
  static int width() { return jix::z_device().x_size; }
  static UCHAR px(int x, int y) { return z().pixels[y * width() + x]; }
  static const UCHAR *rgb(int x, int y) { return z().pixels + 3 * (y * width() + x); }
  static int16_t depth(int x, int y) { return z().depth[y * width() + x]; }
  static int16_t depth_of(float zv) { return static_cast<int16_t>(zv * 65530.0f - 32765.0f); }
  // The lit pixels of the w x h corner at (x0, y0), one string per row from the top.
  static std::vector<std::string> picture(int x0, int y0, int w, int h) {
    std::vector<std::string> rows;
    for (int y = y0 + h - 1; y >= y0; y--) {
      std::string r;
      for (int x = x0; x < x0 + w; x++) r += px(x, y) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  static int lit() {
    const JIX_MEMINT n = static_cast<JIX_MEMINT>(width()) * jix::z_device().y_size * z().bytes_per_pixel;
    return static_cast<int>(std::count_if(z().pixels, z().pixels + n, [](UCHAR b) { return b != 0; }));
  }
  // Fills the polygon with poly_ (on copies of the vertices: the fill may
  // not change them either way).
  void fill(std::vector<int> x, std::vector<int> y) {
    JIX_ZPolyfill(x.data(), y.data(), static_cast<int>(x.size()), &poly_);
  }
  void texture(const UCHAR *bytes, int w, int h, int channels) {
    poly_.style = JIX_GR_FILL_TEXTURE;
    poly_.fill.pattern = const_cast<UCHAR *>(bytes);
    poly_.geom.size.width = w;
    poly_.geom.size.height = h;
    poly_.channels = static_cast<UCHAR>(channels);
  }
  void pixel_depth_24(bool decomposed) {
    run(decomposed ? "device, set_pixel_depth=24, decomposed=1" : "device, set_pixel_depth=24, decomposed=0");
    JIX_ZAllocBuffers();
  }

  JIX_GR_ATTR attr_{};
  JIX_GR_POLY_ATTR poly_{};
};

void count_span(int left, int right, int, void *data) { *static_cast<int *>(data) += right - left + 1; }

// The right edge's crossing is the vertex's x itself: the square of side 4
// fills five columns on four lines here, where the software fill's
// half-pixel rule fills four.
TEST_F(ZFillTest, SquareFillsItsRightColumnUnlikeTheSoftwareFill) {
  fill({0, 4, 4, 0}, {0, 0, 4, 4});
  EXPECT_EQ(picture(0, 0, 6, 6),
            (std::vector<std::string>{"......", "......", "#####.", "#####.", "#####.", "#####."}));
  EXPECT_EQ(lit(), 20);
  int software = 0;
  const int32_t x[] = {0, 4, 4, 0}, y[] = {0, 0, 4, 4};
  JIX_PolyfillScan(x, y, 4, 1, count_span, &software);
  EXPECT_EQ(software, 16);
}

// A right edge crossing a line left of the picture (x -0.5 on line 1)
// draws nothing on it: only the vertex at x 0 on line 0 is inside.
TEST_F(ZFillTest, EdgesLeftOfThePictureDrawNothing) {
  fill({-4, 0, -2, -4}, {0, 0, 4, 4});
  EXPECT_EQ(px(0, 0), 1);
  EXPECT_EQ(lit(), 1);
}

TEST_F(ZFillTest, DepthTiesDrawTheSecondAndPolygonsWithoutZSkipDepth) {
  float z1[] = {0.5f, 0.5f, 0.5f, 0.5f};
  poly_.z = z1;
  fill({0, 10, 10, 0}, {0, 0, 10, 10});
  attr_.color = 2;
  fill({5, 15, 15, 5}, {5, 5, 15, 15});  // coplanar: drawn over the first
  EXPECT_EQ(px(7, 7), 2);
  EXPECT_EQ(px(2, 2), 1);
  EXPECT_EQ(depth(7, 7), depth_of(0.5f));
  float farther[] = {0.25f, 0.25f, 0.25f, 0.25f};
  poly_.z = farther;
  attr_.color = 3;
  fill({0, 20, 20, 0}, {0, 0, 20, 20});
  EXPECT_EQ(px(7, 7), 2);    // hidden where the others lie
  EXPECT_EQ(px(18, 18), 3);  // drawn where they do not
  EXPECT_EQ(depth(18, 18), depth_of(0.25f));
  poly_.z = nullptr;  // no z: drawn everywhere, depth left alone
  attr_.color = 4;
  fill({0, 20, 20, 0}, {0, 0, 20, 20});
  EXPECT_EQ(px(7, 7), 4);
  EXPECT_EQ(depth(7, 7), depth_of(0.5f));
  EXPECT_EQ(depth(18, 18), depth_of(0.25f));
  // Depth varies across the polygon: z 0 on the left to 1 on the right.
  float ramp[] = {0.0f, 1.0f, 1.0f, 0.0f};
  double ramp_d[] = {0.0, 1.0, 1.0, 0.0};
  for (bool dbl : {false, true}) {
    JIX_ZResetSession();
    poly_.z = dbl ? static_cast<void *>(ramp_d) : static_cast<void *>(ramp);
    poly_.z_double = dbl;
    fill({0, 10, 10, 0}, {0, 0, 2, 2});
    EXPECT_EQ(depth(0, 0), -32765);
    EXPECT_EQ(depth(5, 1), 0);
    EXPECT_EQ(depth(10, 0), 32765);
  }
}

// A ramp of ten pixels from 0 to 255 steps 25.5 a pixel: truncated for an
// index, rounded for the channels of a decomposed colour.
TEST_F(ZFillTest, ShadingRampsAreExact) {
  JIX_LONG colors[] = {0, 255, 255, 0};
  poly_.style = JIX_GR_FILL_VERTEX_COLORS;
  poly_.colors = colors;
  const std::vector<int> truncated = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  const std::vector<int> rounded = {0, 26, 51, 77, 102, 128, 153, 179, 204, 230, 255};
  fill({0, 10, 10, 0}, {0, 0, 2, 2});
  for (int x = 0; x <= 10; x++) EXPECT_EQ(px(x, 1), truncated[x]) << x;

  // Decomposed: red falls from 255 as green rises; blue stays 10.
  pixel_depth_24(true);
  JIX_LONG packed[] = {255 | 10 << 16, 255 << 8 | 10 << 16, 255 << 8 | 10 << 16, 255 | 10 << 16};
  poly_.colors = packed;
  fill({0, 10, 10, 0}, {0, 0, 2, 2});
  for (int x = 0; x <= 10; x++) {
    EXPECT_EQ(rgb(x, 0)[0], rounded[10 - x]) << x;
    EXPECT_EQ(rgb(x, 0)[1], rounded[x]) << x;
    EXPECT_EQ(rgb(x, 0)[2], 10) << x;
  }

  // Not decomposed: the truncated index of the red byte, through the colour map.
  UCHAR *map = JIX_ColorMapAddr();
  std::vector<UCHAR> saved(map, map + 768);
  for (int i = 0; i < 256; i++) {
    map[i] = static_cast<UCHAR>(255 - i);
    map[256 + i] = static_cast<UCHAR>(i / 2);
    map[512 + i] = 7;
  }
  pixel_depth_24(false);
  poly_.colors = colors;
  fill({0, 10, 10, 0}, {0, 0, 2, 2});
  for (int x = 0; x <= 10; x++) {
    EXPECT_EQ(rgb(x, 0)[0], 255 - truncated[x]) << x;
    EXPECT_EQ(rgb(x, 0)[1], truncated[x] / 2) << x;
    EXPECT_EQ(rgb(x, 0)[2], 7) << x;
  }
  std::copy(saved.begin(), saved.end(), map);
}

// The quadrilateral of the reference, nearest and bilinear, one channel at
// 8 bits and three at 24: pixel for pixel.
TEST_F(ZFillTest, PerspectiveTexturesMatchTheReference) {
  struct Case {
    const char *name;
    const UCHAR *tex;
    int channels;
    bool interp;
    const UCHAR *expected;
  } cases[] = {{"nearest, 1 channel", kTexture1, 1, false, kNearest1},
               {"bilinear, 1 channel", kTexture1, 1, true, kBilinear1},
               {"nearest, 3 channels", kTexture3, 3, false, kNearest3},
               {"bilinear, 3 channels", kTexture3, 3, true, kBilinear3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    JIX_ZResetSession();
    if (c.channels == 3) pixel_depth_24(true);
    std::vector<float> tex(8), inv_w(kQuadInvW, kQuadInvW + 4);
    for (int i = 0; i < 4; i++) {
      tex[2 * i] = kQuadU[i];
      tex[2 * i + 1] = kQuadV[i];
    }
    texture(c.tex, kTexWidth, kTexHeight, c.channels);
    poly_.tex_coords = tex.data();
    poly_.inv_w = inv_w.data();
    poly_.interp = c.interp;
    fill({kQuadX, kQuadX + 4}, {kQuadY, kQuadY + 4});
    int wrong = 0;
    const int bpp = c.channels;
    for (int y = 0; y < kBox[3]; y++)
      for (int x = 0; x < kBox[2]; x++)
        for (int k = 0; k < bpp; k++) {
          const UCHAR got = z().pixels[((kBox[1] + y) * width() + kBox[0] + x) * bpp + k];
          const UCHAR want = c.expected[(y * kBox[2] + x) * bpp + k];
          if (got != want && wrong++ < 5)
            ADD_FAILURE() << "pixel " << kBox[0] + x << ", " << kBox[1] + y << " channel " << k << ": " << int(got)
                          << " not " << int(want);
        }
    EXPECT_EQ(wrong, 0);
  }
}

// Coordinates equal to the pattern's width and height are accepted, and
// sample the last column and row rather than reading past the pattern.
TEST_F(ZFillTest, CoordinatesAtThePatternsEdgeTakeTheLastTexel) {
  const UCHAR pattern[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  for (bool interp : {false, true}) {
    JIX_ZResetSession();
    texture(pattern, 3, 2, 1);
    float tex[] = {3, 2, 3, 2, 3, 2, 3, 2};
    poly_.tex_coords = tex;
    poly_.interp = interp;
    fill({0, 4, 4, 0}, {0, 0, 4, 4});
    EXPECT_EQ(px(0, 0), 6);
    EXPECT_EQ(px(4, 3), 6);
    // Past the last column but short of the width: the last column alone.
    float near_edge[] = {2.75f, 0, 2.75f, 0, 2.75f, 0, 2.75f, 0};
    poly_.tex_coords = near_edge;
    fill({0, 4, 4, 0}, {0, 0, 4, 4});
    EXPECT_EQ(px(2, 2), 3);
  }
}

TEST_F(ZFillTest, PatternsTileFromTheDeviceOrigin) {
  UCHAR pattern[64];
  std::iota(pattern, pattern + 64, UCHAR{1});
  poly_.style = JIX_GR_FILL_PATTERN;
  poly_.fill.pattern = pattern;
  poly_.geom.size.width = 8;
  poly_.geom.size.height = 8;
  poly_.channels = 1;
  fill({13, 40, 40, 13}, {21, 21, 37, 37});
  for (int y = 21; y < 37; y++)
    for (int x = 13; x <= 40; x++) ASSERT_EQ(px(x, y), pattern[(y % 8) * 8 + x % 8]) << x << ", " << y;
  EXPECT_EQ(px(12, 25), 0);

  UCHAR pattern3[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  pixel_depth_24(true);
  poly_.fill.pattern = pattern3;
  poly_.geom.size.width = poly_.geom.size.height = 2;
  poly_.channels = 3;
  fill({3, 9, 9, 3}, {5, 5, 9, 9});
  for (int y = 5; y < 9; y++)
    for (int x = 3; x <= 9; x++)
      for (int k = 0; k < 3; k++) ASSERT_EQ(rgb(x, y)[k], pattern3[((y % 2) * 2 + x % 2) * 3 + k]);
  // A one-channel pattern is grey at 24 bits, decomposed.
  poly_.fill.pattern = pattern;
  poly_.geom.size.width = poly_.geom.size.height = 8;
  poly_.channels = 1;
  fill({0, 2, 2, 0}, {0, 0, 2, 2});
  EXPECT_EQ(std::vector<UCHAR>(rgb(1, 1), rgb(1, 1) + 3), std::vector<UCHAR>(3, pattern[9]));
}

TEST_F(ZFillTest, TransparentTexelsLeavePixelAndDepth) {
  // One channel: the 0 texels of the left column are below a threshold of 1.
  const UCHAR pattern[] = {0, 9, 0, 9};  // 2 x 2
  float tex[] = {0, 0, 2, 0, 2, 2, 0, 2};
  float zs[] = {0.75f, 0.75f, 0.75f, 0.75f};
  texture(pattern, 2, 2, 1);
  poly_.tex_coords = tex;
  poly_.z = zs;
  poly_.transparent = 1;
  fill({0, 4, 4, 0}, {0, 0, 4, 4});
  EXPECT_EQ(px(0, 0), 0);
  EXPECT_EQ(depth(0, 0), -32765);
  EXPECT_EQ(px(3, 0), 9);
  EXPECT_EQ(depth(3, 0), depth_of(0.75f));
  poly_.transparent = 0;  // 0 draws every texel
  fill({10, 14, 14, 10}, {0, 0, 4, 4});
  EXPECT_EQ(depth(10, 0), depth_of(0.75f));

  // Three channels: skipped only when all three are below the threshold.
  pixel_depth_24(true);
  const UCHAR pattern3[] = {2, 2, 2, 0, 5, 0};  // 2 x 1
  float tex3[] = {0, 0, 2, 0, 2, 1, 0, 1};
  texture(pattern3, 2, 1, 3);
  poly_.tex_coords = tex3;
  poly_.z = nullptr;
  poly_.transparent = 3;
  fill({0, 4, 4, 0}, {0, 0, 2, 2});
  EXPECT_EQ(std::vector<UCHAR>(rgb(0, 0), rgb(0, 0) + 3), std::vector<UCHAR>(3, 0));
  EXPECT_EQ(std::vector<UCHAR>(rgb(3, 0), rgb(3, 0) + 3), (std::vector<UCHAR>{0, 5, 0}));
}

TEST_F(ZFillTest, ErrorsComeBeforeAnythingIsDrawn) {
  int x[] = {0, 9, 9, 0}, y[] = {0, 0, 9, 9};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPolyfill(x, y, 2, &poly_); }), JIX_M_POLYFILL_BADN);
  const UCHAR pattern[] = {5, 5, 5, 5};
  texture(pattern, 2, 2, 1);
  struct Case {
    float u, v;
  } outside[] = {{2.001f, 0}, {-0.001f, 1}, {1, 2.5f}, {1, -3}};
  for (const Case &c : outside) {
    float tex[] = {0, 0, 2, 0, c.u, c.v, 0, 2};
    poly_.tex_coords = tex;
    EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPolyfill(x, y, 4, &poly_); }), JIX_M_BADARGVAL) << c.u << ", " << c.v;
    const JIX_STRING &msg = jix::error_state().fields.msg;
    EXPECT_NE(std::string(msg.s, static_cast<size_t>(msg.slen)).find("IMAGE_COORDINATES"), std::string::npos);
    EXPECT_EQ(lit(), 0);
  }
  float edge[] = {0, 0, 2, 0, 2, 2, 0, 2};
  poly_.tex_coords = edge;
  EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPolyfill(x, y, 4, &poly_); }), 0);
  EXPECT_EQ(px(5, 5), 5);
}

// The sort orders by start, then x, then dx; equal records show its gaps:
// a record moved by a gap of 4 or 13 passes the equal ones in between.
TEST_F(ZFillTest, SortEdgesOrdersByStartXAndDx) {
  const auto sorted = [](std::vector<JIX_Z_EDGE> &records) {
    std::vector<JIX_Z_EDGE *> p;
    for (JIX_Z_EDGE &e : records) p.push_back(&e);
    std::vector<int> order;
    for (JIX_Z_EDGE *e = JIX_ZSortEdges(p.data(), static_cast<int>(p.size())); e; e = e->next)
      order.push_back(static_cast<int>(e - records.data()));
    return order;
  };
  const auto edge = [](int64_t start, float x, float dx) {
    JIX_Z_EDGE e{};
    e.start = start;
    e.x = x;
    e.dx = dx;
    return e;
  };
  std::vector<JIX_Z_EDGE> keys = {edge(2, 0, 0), edge(0, 5, 1), edge(0, 5, -1), edge(0, -3, 9), edge(1, 0, 0)};
  EXPECT_EQ(sorted(keys), (std::vector<int>{3, 2, 1, 4, 0}));
  // Equal records, then one that sorts first: the largest gap below the
  // count moves it past the record that many places ahead.
  struct Case {
    int n;
    std::vector<int> order;
  } cases[] = {
      {4, {3, 0, 1, 2}},                                    // gap 1 only
      {5, {4, 1, 2, 3, 0}},                                 // gaps 4, 1
      {13, {12, 1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8}},     // gaps 4, 1
      {14, {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}}  // gaps 13, 4, 1
  };
  for (const Case &c : cases) {
    std::vector<JIX_Z_EDGE> records(static_cast<size_t>(c.n), edge(1, 0, 0));
    records.back() = edge(0, 0, 0);
    EXPECT_EQ(sorted(records), c.order) << c.n;
  }
  EXPECT_EQ(JIX_ZSortEdges(nullptr, 0), nullptr);
}

// A non-convex hexagon whose sides step by whole or half pixels, filled as
// it is (the fixed edge table) and with its sides cut at whole points into
// 43 vertices (the per-line buckets): the same pixels.
TEST_F(ZFillTest, LargePolygonsFillAsTheTablePathDoes) {
  const std::vector<int> cx = {20, 80, 80, 60, 40, 20}, cy = {10, 10, 50, 40, 60, 50};
  const int pieces[] = {12, 8, 5, 5, 5, 8};
  std::vector<int> bx, by;
  for (int s = 0; s < 6; s++) {
    const int t = (s + 1) % 6;
    for (int k = 0; k < pieces[s]; k++) {
      bx.push_back(cx[s] + (cx[t] - cx[s]) * k / pieces[s]);
      by.push_back(cy[s] + (cy[t] - cy[s]) * k / pieces[s]);
    }
  }
  ASSERT_EQ(bx.size(), 43u);
  fill(cx, cy);
  const std::vector<std::string> small = picture(0, 0, 100, 70);
  const int n = lit();
  EXPECT_GT(n, 1500);
  JIX_ZResetSession();
  fill(bx, by);
  EXPECT_EQ(picture(0, 0, 100, 70), small);
  EXPECT_EQ(lit(), n);
  // The notch at (60, 40) stays empty; the lobes either side of it are filled.
  EXPECT_EQ(px(60, 45), 0);
  EXPECT_EQ(px(60, 39), 1);
  EXPECT_EQ(px(40, 55), 1);
  EXPECT_EQ(px(79, 48), 1);
}

// Vertices two thousand million lines away: only the picture's lines are
// walked (16 vertices and more would also have a list head per line), and
// the edges from below cross its first line where they should: x >= y
// below the diagonal, exactly.
TEST_F(ZFillTest, FarVerticesFillOnlyThePictureAndExactly) {
  const int far = 1000000000;
  std::vector<int> x = {-far, far, far}, y = {-far, -far, far};
  std::vector<std::string> want;
  for (int row = 9; row >= 0; row--) {
    std::string r;
    for (int col = 0; col < 10; col++) r += col >= row ? '#' : '.';
    want.push_back(r);
  }
  fill(x, y);
  EXPECT_EQ(picture(0, 0, 10, 10), want);
  const int w = width(), h = jix::z_device().y_size;
  EXPECT_EQ(lit(), h * w - h * (h - 1) / 2);
  // The right side cut at 17 more points up it: the bucketed table.
  for (int k = 1; k <= 17; k++) {
    x.insert(x.begin() + k + 1, far);
    y.insert(y.begin() + k + 1, -far + k * (far / 9));
  }
  JIX_ZResetSession();
  fill(x, y);
  EXPECT_EQ(picture(0, 0, 10, 10), want);
  EXPECT_EQ(lit(), h * w - h * (h - 1) / 2);
}

// Edges that begin below the picture bring their colour channels and depth
// along to its first line: a ramp from line -10 to line 10 reads 100 on
// line 0 and 150 on line 5, and z, 0 at line -10 and 1 at line 10, is at
// one half and three quarters there (steps a float holds exactly).
TEST_F(ZFillTest, AttributesOfEdgesFromBelowThePicture) {
  JIX_LONG colors[] = {0, 0, 200, 200};
  float zs[] = {0.0f, 0.0f, 1.0f, 1.0f};
  poly_.style = JIX_GR_FILL_VERTEX_COLORS;
  poly_.colors = colors;
  poly_.z = zs;
  fill({0, 20, 20, 0}, {-10, -10, 10, 10});
  EXPECT_EQ(px(5, 0), 100);
  EXPECT_EQ(px(5, 5), 150);
  EXPECT_EQ(depth(5, 0), depth_of(0.5f));
  EXPECT_EQ(depth(5, 5), depth_of(0.75f));
}

TEST_F(ZFillTest, TheCallersArraysAreLeftAsTheyWere) {
  const UCHAR pattern[] = {5, 6, 7, 8};
  texture(pattern, 2, 2, 1);
  float zs[] = {1.5f, -0.5f, 0.25f, 2.0f};
  float tex[] = {0, 0, 2, 0, 2, 2, 0, 2};
  float inv_w[] = {0.5f, 0.25f, 2.0f, 1.0f};
  const std::vector<float> zs0(zs, zs + 4), tex0(tex, tex + 8), w0(inv_w, inv_w + 4);
  poly_.z = zs;
  poly_.tex_coords = tex;
  poly_.inv_w = inv_w;
  int x[] = {0, 9, 9, 0}, y[] = {0, 0, 9, 9};
  JIX_ZPolyfill(x, y, 4, &poly_);
  EXPECT_EQ(std::vector<float>(zs, zs + 4), zs0);
  EXPECT_EQ(std::vector<float>(tex, tex + 8), tex0);
  EXPECT_EQ(std::vector<float>(inv_w, inv_w + 4), w0);
  EXPECT_EQ(x[1], 9);
  EXPECT_EQ(depth(0, 0), 32765);  // z clamped to 1 for the fill itself
}

TEST_F(ZFillTest, ThickLinesCarryDepth) {
  const auto thick_line = [](int y, float zv, JIX_LONG color) {
    JIX_GR_POINT a{}, b{};
    a.i.x = 5;
    b.i.x = 40;
    a.i.y = b.i.y = y;
    a.i.z = b.i.z = zv;
    JIX_GR_ATTR attr{};
    attr.color = color;
    attr.thick = 3;
    JIX_ZDraw(&a, &b, &attr);
  };
  thick_line(10, 0.75f, 6);  // lines 9 and 10
  EXPECT_EQ(px(20, 9), 6);
  EXPECT_EQ(px(20, 10), 6);
  EXPECT_EQ(px(20, 11), 0);
  EXPECT_EQ(depth(20, 9), depth_of(0.75f));
  EXPECT_EQ(depth(20, 10), depth_of(0.75f));
  thick_line(11, 0.5f, 9);  // lines 10 and 11, farther: hidden where the first lies
  EXPECT_EQ(px(20, 10), 6);
  EXPECT_EQ(px(20, 11), 9);
  EXPECT_EQ(depth(20, 11), depth_of(0.5f));
}

// A vector end whose z is not a number lies at the back, as a polygon's
// vertex does (its depth was a NaN turned to an int).
TEST_F(ZFillTest, VectorsOfNoDepthLieAtTheBack) {
  JIX_GR_POINT a = jix::gr_idevice_point(5, 7, NAN), b = jix::gr_idevice_point(25, 7, 0.5f);
  JIX_GR_ATTR attr{};
  attr.color = 3;
  JIX_ZDraw(&a, &b, &attr);
  EXPECT_EQ(px(5, 7), 3);
  EXPECT_EQ(depth(5, 7), -32765);
  EXPECT_EQ(depth(25, 7), depth_of(0.5f));  // the ramp runs from 0 to the other end
}

// A line far wider than the picture covers what a line just wide enough to
// cover it covers: every line of the picture between the ends' columns
// (a horizontal band's ends are exact).
TEST_F(ZFillTest, LinesFarWiderThanThePictureCoverWhatACoveringOneCovers) {
  const auto thick_line = [](int x0, int y0, int x1, int y1, float thick, JIX_LONG style) {
    JIX_GR_POINT a = jix::gr_idevice_point(x0, y0, 0), b = jix::gr_idevice_point(x1, y1, 0);
    JIX_GR_ATTR attr{};
    attr.color = 1;
    attr.thick = thick;
    attr.linestyle = style;
    JIX_ZDraw(&a, &b, &attr);
  };
  const int h = jix::z_device().y_size;
  // Twice the diagonal of 640 x 480 as the half width, less than the bound.
  const float covering = 4 * 800 + 1;
  for (const auto &[x0, y0, x1, y1] : {std::array{100, 200, 300, 200}, std::array{320, 10, 320, 400}}) {
    std::vector<std::vector<std::string>> pictures;
    for (float thick : {covering, 1e9f, 3e38f}) {
      JIX_ZResetSession();
      thick_line(x0, y0, x1, y1, thick, 0);
      pictures.push_back(picture(0, 0, width(), h));
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
    EXPECT_EQ(lit(), y0 == y1 ? 201 * h : 390 * width());
  }
}

// A line-fill spacing past the integers is held to the largest: only the
// line at y 0 is a multiple of it (it wrapped to a negative spacing, which
// filled every line).
TEST_F(ZFillTest, LineFillSpacingBeyondTheIntegersIsHeld) {
  run("polyfill, [0, 100, 100, 0], [0, 0, 100, 100], /device, /line_fill, spacing=1e30");
  EXPECT_EQ(lit(), 100);
  EXPECT_NE(px(50, 0), 0);
  EXPECT_EQ(px(50, 1), 0);
}

// POLYFILL hands the fill its z values, vertex colours, pattern and texture.
TEST_F(ZFillTest, PolyfillReachesTheDeviceFill) {
  run("polyfill, [0, 4, 4, 0], [0, 0, 4, 4], /device, color=3");
  EXPECT_EQ(lit(), 20);
  EXPECT_EQ(px(4, 3), 3);
  EXPECT_EQ(depth(2, 2), -32765);  // the plot's z of 0
  run("polyfill, [10, 20, 20, 10], [0, 0, 10, 10], [1, 1, 1, 1], /device, color=4");
  EXPECT_EQ(depth(15, 5), 32765);
  run("polyfill, [10, 20, 20, 10], [0, 0, 10, 10], [0.5, 0.5, 0.5, 0.5], /device, color=5");
  EXPECT_EQ(px(15, 5), 4);  // behind
  run("erase");
  run("polyfill, [0, 10, 10, 0], [0, 0, 2, 2], /device, color=[0, 255, 255, 0]");
  EXPECT_EQ(px(5, 1), 127);
  run("polyfill, [0, 16, 16, 0], [0, 0, 16, 16], /device, pattern=bindgen(8, 8) + 1b");
  EXPECT_EQ(px(9, 10), 2 * 8 + 1 + 1);
  run("erase");
  run("p = bytarr(2, 2) & p[1] = 7b & p[3] = 7b");
  run("polyfill, [0, 8, 8, 0], [0, 0, 8, 8], /device, pattern=p, image_coord=[[0, 0], [2, 0], [2, 2], [0, 2]], "
      "/transparent");
  EXPECT_EQ(px(1, 3), 0);
  EXPECT_EQ(px(7, 3), 7);
  std::string out =
      run("polyfill, [0, 8, 8, 0], [0, 0, 8, 8], /device, pattern=bytarr(2, 2), "
          "image_coord=[[0, 0], [2.5, 0], [2, 2], [0, 2]]");
  EXPECT_NE(out.find("IMAGE_COORDINATES"), std::string::npos) << out;
  run("erase");
  run("polyfill, [0, 8, 8, 0], [0, 0, 8, 8], /device, pattern=[[0b, 100b], [0b, 100b]], "
      "image_coord=[[0, 0], [1, 0], [1, 1], [0, 1]], /image_interp");
  EXPECT_EQ(px(4, 4), 50);
}

// The texture coordinates of a clipped polygon follow its new vertices:
// u = x / 10 and v = y / 10 inside the clip box as without it.
TEST_F(ZFillTest, TextureCoordinatesFollowTheClippedPolygon) {
  run("p = bindgen(2, 2) + 1b");
  run("polyfill, [0, 20, 0], [0, 0, 20], /device, pattern=p, image_coord=[[0, 0], [2, 0], [0, 2]], noclip=0, "
      "clip=[5, 0, 30, 30]");
  EXPECT_EQ(px(4, 1), 0);
  for (int x : {5, 6, 9, 12, 18})
    for (int y : {0, 1, 4, 6})
      if (x + y < 20) {
        EXPECT_EQ(px(x, y), 1 + std::min((x + 5) / 10, 1) + 2 * std::min((y + 5) / 10, 1)) << x << ", " << y;
      }
}

}  // namespace
