// The Z device seen through its picture and depth buffers: vectors against
// the software raster and against the walk's rules followed pixel for pixel
// (every slope, style, depth, pixel size and graphics function), the columns
// of vertical vectors written in their order among the other operations,
// depth testing, dashes carried across vectors, the graphics functions,
// erase, pixel transfers with their errors, DEVICE keywords, HELP and
// session reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dgdevices/z/gr_z.hpp"
#include "support/call.hpp"
#include "support/z_device.hpp"

namespace {


// The picture and depth buffer that thin vectors leave, by the device's
// rules followed literally, pixel by pixel: the Bresenham walk with both
// ends, the depth ramp in float, ties drawing, the dash patterns carried
// from vector to vector and the pixel rule of the graphics functions.
class WalkModel {
 public:
  WalkModel(int w, int h, int bpp, bool depth, int function, const UCHAR mask[3])
      : w_(w),
        h_(h),
        bpp_(bpp),
        depth_on_(depth),
        function_(function),
        pixels_(size_t(w) * h * bpp, 0),
        depth_(size_t(w) * h, -32765) {
    std::copy(mask, mask + 3, mask_);
    for (int s = 0; s < 5; s++) dash_[s] = start(s);
  }
  // Brings the dash pattern of style s to the place a run of lit and dark
  // pixels (true: lit) just drawn from it ends at.
  bool follow_dash(int s, const std::vector<bool> &run) {
    for (int phase = 0; phase < 64; phase++) {
      Dash d = start(s);
      for (int i = 0; i < phase; i++) step(d);
      bool same = true;
      for (bool lit : run) {
        same = same && lit == d.down;
        step(d);
      }
      if (same) {
        dash_[s] = d;
        return true;
      }
    }
    return false;
  }
  void line(int x, int y, float z0, int x1, int y1, float z1, JIX_LONG color, int style) {
    Dash *dash = style <= 0 ? nullptr : &dash_[std::min(style, 5) - 1];
    UCHAR rgb[3] = {static_cast<UCHAR>(color), static_cast<UCHAR>(color >> 8), static_cast<UCHAR>(color >> 16)};
    const int dx = std::abs(x1 - x), dy = std::abs(y1 - y), sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;
    const bool x_major = dx >= dy;
    const int b = x_major ? dx : dy, a = 2 * (x_major ? dy : dx);
    int c = a - b;
    const float u0 = clamp(z0), u1 = clamp(z1);
    float e = u0 * 65530.0f - 32765.0f;
    const float f = b ? (u1 - u0) * 65530.0f / static_cast<float>(b) : 0.0f;
    for (int n = 0; n <= b; n++) {
      if (!dash || dash->down) {
        const size_t at = size_t(y) * w_ + x;
        const auto d = static_cast<int16_t>(static_cast<int>(e));
        if (!depth_on_ || d >= depth_[at]) {
          if (depth_on_) depth_[at] = d;
          for (int k = 0; k < bpp_; k++) pixels_[at * bpp_ + k] = rule(pixels_[at * bpp_ + k], rgb[k], mask_[k]);
        }
      }
      if (dash) step(*dash);
      if (c < 0) {
        (x_major ? x : y) += x_major ? sx : sy;
        c += a;
      } else {
        x += sx, y += sy;
        c += a - 2 * b;
      }
      e += f;
    }
  }
  // How many more pixels bring the pattern of style s back to its start.
  int to_start(int s) const {
    Dash d = dash_[s];
    const Dash begin = start(s);
    int n = 0;
    for (; n < 64 && !(d.index == begin.index && d.down == begin.down && d.left == begin.left); ++n) step(d);
    return n;
  }
  const std::vector<UCHAR> &pixels() const { return pixels_; }
  const std::vector<int16_t> &depth() const { return depth_; }

 private:
  struct Dash {
    int index;
    bool down;
    int left;
    std::vector<int> len;
  };
  static Dash start(int s) {
    static const std::vector<int> kLengths[5] = {
        {1, 3, 0}, {7, 7, 0}, {7, 3, 1, 3, 0}, {9, 3, 1, 3, 1, 3, 1, 3, 0}, {13, 7, 0}};
    return Dash{1, true, kLengths[s][0], kLengths[s]};
  }
  static void step(Dash &d) {
    if (--d.left > 0) return;
    d.down = !d.down;
    if (d.len[d.index] == 0) d.index = 0;
    d.left = d.len[d.index++];
  }
  static float clamp(float z) { return !(z > 0) ? 0.0f : (z > 1 ? 1.0f : z); }
  UCHAR rule(UCHAR d, UCHAR s, UCHAR m) const {
    switch (function_) {
      case 1: return static_cast<UCHAR>(d & (s | ~m));
      case 2: return static_cast<UCHAR>(d | (s & m));
      case 3: return static_cast<UCHAR>(d ^ (s & m));
      default: return static_cast<UCHAR>((s & m) | (d & ~m));
    }
  }
  int w_, h_, bpp_;
  bool depth_on_;
  int function_;
  UCHAR mask_[3];
  std::vector<UCHAR> pixels_;
  std::vector<int16_t> depth_;
  Dash dash_[5];
};

class ZTest : public jixtest::ZDeviceTest {
 protected:
  static JIX_Z_STATE &z() { return jix::z_state(); }
  static UCHAR px(int x, int y) { return z().pixels[y * jix::z_device().x_size + x]; }
  static int16_t depth(int x, int y) { return z().depth[y * jix::z_device().x_size + x]; }
  // The lit pixels of the picture's lower-left w x h corner, one string per row from the top.
  static std::vector<std::string> picture(int w, int h) {
    std::vector<std::string> rows;
    for (int y = h - 1; y >= 0; y--) {
      std::string r;
      for (int x = 0; x < w; x++) r += px(x, y) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  static std::vector<UCHAR> bytes() {
    JIX_MEMINT n = static_cast<JIX_MEMINT>(jix::z_device().x_size) * jix::z_device().y_size * z().bytes_per_pixel;
    return {z().pixels, z().pixels + n};
  }
  static void line(int x0, int y0, float z0, int x1, int y1, float z1, JIX_LONG color, JIX_LONG style = 0) {
    JIX_GR_POINT a{}, b{};
    a.i.x = x0;
    a.i.y = y0;
    a.i.z = z0;
    b.i.x = x1;
    b.i.y = y1;
    b.i.z = z1;
    JIX_GR_ATTR attr{};
    attr.color = color;
    attr.linestyle = style;
    JIX_ZDraw(&a, &b, &attr);
  }
};

// The thin solid vectors of PLOTS light the pixels the software raster lights
// for the same ends.
TEST_F(ZTest, VectorsLightThePixelsOfTheRaster) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{0, 0, 9, 3}, {9, 3, 0, 0}, {2, 1, 4, 9}, {0, 5, 9, 5},
               {3, 0, 3, 7}, {0, 0, 7, 7}, {8, 1, 1, 6}, {5, 5, 5, 5}};
  for (const Case &c : cases) {
    run("erase");
    std::string cmd = "plots, [" + std::to_string(c.x0) + ", " + std::to_string(c.x1) + "], [" +
                      std::to_string(c.y0) + ", " + std::to_string(c.y1) + "], /device, color=7";
    run(cmd.c_str());
    std::vector<UCHAR> raster_bytes(12 * 12, 0);
    JIX_RASTER r{};
    r.data = raster_bytes.data();
    r.width = r.height = r.bytes_per_line = 12;
    r.dash_scale = 1;
    r.flags = JIX_RASTER_BYTES;
    JIX_GR_POINT a{}, b{};
    a.i.x = c.x0;
    a.i.y = c.y0;
    b.i.x = c.x1;
    b.i.y = c.y1;
    JIX_GR_ATTR attr{};
    attr.color = 1;
    JIX_RasterDraw(&a, &b, &attr, &r);
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 12; x++)
        EXPECT_EQ(px(x, y) == 7, raster_bytes[y * 12 + x] != 0) << cmd << " at " << x << "," << y;
  }
}

// Thin vectors of every slope and length, every style, with and without
// depth, at both pixel sizes and under every graphics function, light the
// pixels and leave the depths of the walk's rules; among them runs of
// vertical vectors along one column (touching or apart, at one depth or
// several, of one colour or two), which the device gathers before writing.
TEST_F(ZTest, ThinVectorsFollowTheWalkPixelForPixel) {
  struct Case {
    int bits;
    bool depth;
    int code;       // SET_GRAPHICS_FUNCTION
    JIX_LONG mask;  // SET_WRITE_MASK
  } cases[] = {{8, true, 3, 0xFF},       {8, false, 3, 0xFF}, {24, true, 3, 0xFFFFFF},
               {24, false, 3, 0xFFFFFF}, {8, true, 6, 0xFF},  {8, false, 1, 0xF7},
               {24, true, 7, 0x0FF0F0},  {8, true, 3, 0x3C},  {24, false, 6, 0xFFFFFF}};
  const int w = 96, h = 72;
  for (const Case &c : cases) {
    JIX_ZResetSession();
    run(("device, set_resolution=[" + std::to_string(w) + ", " + std::to_string(h) +
         "], set_pixel_depth=" + std::to_string(c.bits) + ", z_buffering=" + (c.depth ? "1" : "0"))
            .c_str());
    run("erase");
    const int function = c.code == 3 ? 0 : c.code == 1 ? 1 : c.code == 7 ? 2 : 3;
    const UCHAR mask[3] = {static_cast<UCHAR>(c.mask), static_cast<UCHAR>(c.mask >> 8),
                           static_cast<UCHAR>(c.mask >> 16)};
    WalkModel model(w, h, c.bits / 8, c.depth, function, mask);
    // Where each dash pattern stands: a probe on the top row, then erased.
    for (int s = 1; s <= 5; s++) {
      line(0, h - 1, 0, 47, h - 1, 0, 1, s);
      std::vector<bool> run_;
      for (int x = 0; x < 48; x++) run_.push_back(z().pixels[(size_t(h - 1) * w + x) * z().bytes_per_pixel] != 0);
      ASSERT_TRUE(model.follow_dash(s - 1, run_)) << "style " << s;
      run("erase");
    }
    run(("device, set_graphics_function=" + std::to_string(c.code) + ", set_write_mask=" + std::to_string(c.mask))
            .c_str());
    std::mt19937 gen(static_cast<unsigned>(c.bits * 100 + c.code * 10 + c.depth));
    std::uniform_int_distribution<int> px_x(0, w - 1), px_y(0, h - 1), style(0, 6), colour(1, 0xFFFFFF);
    std::uniform_real_distribution<float> depth(-0.2f, 1.2f);
    auto draw = [&](int x0, int y0, float z0, int x1, int y1, float z1, JIX_LONG col, int st) {
      line(x0, y0, z0, x1, y1, z1, col, st);
      model.line(x0, y0, z0, x1, y1, z1, c.bits == 8 ? (col & 0xFF) : col, st);
    };
    // A fan of every slope from the middle, and random vectors.
    for (int k = 0; k < 2 * (w + h); k++) {
      const int ex = k < w ? k : k < w + h ? w - 1 : k < 2 * w + h ? 2 * w + h - 1 - k : 0;
      const int ey = k < w ? 0 : k < w + h ? k - w : k < 2 * w + h ? h - 1 : 2 * (w + h) - 1 - k;
      draw(w / 2, h / 2, depth(gen), ex, ey, depth(gen), colour(gen), k % 7);
    }
    for (int k = 0; k < 300; k++) {
      const float z0 = depth(gen);
      draw(px_x(gen), px_y(gen), z0, px_x(gen), px_y(gen), k % 3 ? depth(gen) : z0, colour(gen), style(gen));
    }
    // Runs along columns: a polyline of steps up and down one column, at one
    // depth or at several, in one colour; then touching and separate runs
    // of other colours and depths.
    for (int k = 0; k < 40; k++) {
      const int x = px_x(gen);
      const float z0 = depth(gen);
      const JIX_LONG col = colour(gen);
      int y = px_y(gen);
      for (int i = 0; i < 30; i++) {
        const int y1 = px_y(gen);
        draw(x, y, z0, x, y1, i % 11 == 10 ? depth(gen) : z0, col, i % 13 == 12 ? 2 : 0);
        y = y1;
      }
      draw(x, 5, z0, x, 20, z0, col, 0);
      draw(x, 21, z0, x, 30, z0, col + 1, 0);
      draw(x, 40, z0, x, 50, z0, col + 1, 0);
      draw(x, 32, z0, x, 38, z0, col + 1, 0);
      draw(x, 31, z0, x, 31, z0, col + 1, 0);
      draw(x, 52, depth(gen), x, 51, depth(gen), col, 0);
      draw(x, 60, z0, x, 60, z0, col, 0);
    }
    const size_t n = size_t(w) * h * z().bytes_per_pixel;
    const std::vector<UCHAR> got(z().pixels, z().pixels + n);
    size_t differ = 0;
    for (size_t i = 0; i < n; i++) differ += got[i] != model.pixels()[i];
    EXPECT_EQ(differ, 0u) << c.bits << " bits, function " << c.code << ", depth " << c.depth;
    if (c.depth) {
      const std::vector<int16_t> got_depth(z().depth, z().depth + size_t(w) * h);
      EXPECT_EQ(got_depth, model.depth()) << c.bits << " bits, function " << c.code;
    }
    // The patterns back at their starts, as the other tests find them.
    for (int s = 1; s <= 5; s++)
      if (const int n = model.to_start(s - 1)) line(0, 0, 0, n - 1, 0, 0, 1, s);
  }
}

// The device writes a column of vertical vectors it has gathered before
// anything else draws into the picture, reads it or changes how it is
// drawn: what comes later lies over the column, as it would have had the
// column been written at once.
TEST_F(ZTest, GatheredColumnsComeBeforeWhatFollows) {
  auto column = [&](int x, int y0, int y1, JIX_LONG color) {
    line(x, y0, 0, x, (y0 + y1) / 2, 0, color);
    line(x, (y0 + y1) / 2, 0, x, y1, 0, color);
  };
  // A transfer of pixels over it.
  column(5, 10, 30, 7);
  JIX_GR_TV_ATTR tv{};
  tv.words = 1;
  UCHAR in[5] = {9, 9, 9, 9, 9};
  JIX_ZPixels(in, 5, 15, 1, 5, 1, &tv);
  for (int y = 10; y <= 30; y++) EXPECT_EQ(px(5, y), y >= 15 && y < 20 ? 9 : 7) << y;
  // A polygon, a thick vector, an erase and vectors of another graphics
  // function over it.
  column(20, 0, 40, 7);
  run("polyfill, [15, 25, 25, 15], [5, 5, 10, 10], /device, color=4");
  EXPECT_EQ(px(20, 7), 4);
  EXPECT_EQ(px(20, 20), 7);
  column(30, 0, 40, 7);
  run("plots, [25, 35], [20, 20], /device, color=6, thick=3");
  EXPECT_EQ(px(30, 20), 6);
  EXPECT_EQ(px(30, 30), 7);
  column(40, 0, 40, 7);
  run("device, set_graphics_function=6");
  line(40, 10, 0, 40, 20, 0, 7);
  EXPECT_EQ(px(40, 15), 0);  // 7 xor 7
  EXPECT_EQ(px(40, 25), 7);
  line(40, 10, 0, 40, 20, 0, 7);  // Xor twice restores
  EXPECT_EQ(px(40, 15), 7);
  column(40, 30, 40, 7);  // the polyline's shared end is written twice
  EXPECT_EQ(px(40, 35), 7);
  EXPECT_EQ(px(40, 34), 0);
  run("device, set_graphics_function=3");
  column(50, 0, 40, 7);
  run("erase, 2");
  EXPECT_EQ(px(50, 20), 2);
  // The picture read through the language, also after another device.
  column(60, 0, 40, 8);
  EXPECT_EQ(run("print, (tvrd())[60, 39], (tvrd())[60, 41]"), "   8   2\n");
  column(61, 0, 40, 8);
  run("set_plot, 'ps' & set_plot, 'z'");
  EXPECT_EQ(run("print, (tvrd())[61, 20]"), "   8\n");
  // Closing or resizing with a column gathered: nothing is written into the
  // buffers that replace them.
  column(600, 0, 470, 5);
  run("device, set_resolution=[50, 50]");
  EXPECT_EQ(bytes(), std::vector<UCHAR>(50 * 50, 0));
  column(40, 0, 49, 5);
  run("device, /close");
  EXPECT_EQ(z().pixels, nullptr);
  column(10, 0, 49, 3);
  EXPECT_EQ(px(10, 49), 3);
}

TEST_F(ZTest, ExactSmallLines) {
  run("erase");
  run("plots, [0, 4], [0, 2], /device, color=1");
  EXPECT_EQ(picture(5, 3), (std::vector<std::string>{"...##", ".##..", "#...."}));
  // A vector running off the picture is clipped, not wrapped into other rows.
  run("erase");
  run("plots, [636, 645], [0, 0], /device, color=1");
  EXPECT_EQ(px(639, 0), 1);
  EXPECT_EQ(px(0, 1), 0);
  run("plots, [-20, -5], [-20, -5], /device, color=1");
}

// Without a fill of its own the device is filled in software through its
// vectors, and thick vectors are filled the same way.
TEST_F(ZTest, PolygonsAndThickLinesAreFilled) {
  run("erase");
  run("polyfill, [1, 5, 5, 1], [1, 1, 3, 3], /device, color=4");
  EXPECT_EQ(px(3, 2), 4);
  EXPECT_EQ(px(7, 2), 0);
  run("erase");
  run("plots, [2, 20], [10, 10], /device, color=6, thick=5");
  EXPECT_EQ(px(10, 9), 6);
  EXPECT_EQ(px(10, 11), 6);
  EXPECT_EQ(px(10, 15), 0);
}

TEST_F(ZTest, XorTwiceLeavesThePictureUnchanged) {
  run("erase, 3");
  run("plots, [10, 100, 50], [10, 30, 90], /device, color=1");
  std::vector<UCHAR> before = bytes();
  run("device, set_graphics_function=6");
  run("plots, [0, 200], [5, 60], /device, color='5A'x");
  EXPECT_NE(bytes(), before);
  run("plots, [0, 200], [5, 60], /device, color='5A'x");
  EXPECT_EQ(bytes(), before);
}

TEST_F(ZTest, DepthTiesDrawAndNearerHides) {
  line(0, 5, 0.5f, 20, 5, 0.5f, 3);
  line(10, 0, 0.5f, 10, 10, 0.5f, 4);  // same depth: drawn over
  EXPECT_EQ(px(10, 5), 4);
  line(0, 5, 0.25f, 20, 5, 0.25f, 9);  // farther: hidden everywhere the first lies
  EXPECT_EQ(px(3, 5), 3);
  EXPECT_EQ(px(10, 5), 4);
  EXPECT_EQ(depth(3, 5), static_cast<int16_t>(0.5f * 65530 - 32765));
  line(0, 7, 1.5f, 4, 7, -2.0f, 2);  // clamped to 1 .. 0
  EXPECT_EQ(depth(0, 7), 32765);
  EXPECT_EQ(depth(4, 7), -32765);
  EXPECT_EQ(depth(30, 30), -32765);
}

TEST_F(ZTest, DashesContinueAcrossVectors) {
  // The pattern is 24 pixels long and starts with the pen down.
  line(0, 0, 0, 29, 0, 0, 1, 4);
  std::vector<std::string> one = picture(30, 1);
  line(0, 2, 0, 17, 2, 0, 1, 4);  // 18 more pixels end the second period
  JIX_ZResetSession();
  line(0, 0, 0, 9, 0, 0, 1, 4);
  line(10, 0, 0, 29, 0, 0, 1, 4);  // continues the pattern of the first piece
  EXPECT_EQ(picture(30, 1), one);
  EXPECT_EQ(one[0].substr(0, 24), "#########...#...#...#...");
}

TEST_F(ZTest, EraseClearsToItsColourAndResetsDepth) {
  run("erase");
  EXPECT_NE(z().pixels, nullptr);
  EXPECT_EQ(bytes(), std::vector<UCHAR>(640 * 480, 0));
  line(0, 0, 1, 5, 0, 1, 2);
  run("erase, 9");
  EXPECT_EQ(bytes(), std::vector<UCHAR>(640 * 480, 9));
  EXPECT_EQ(depth(0, 0), -32765);
  run("device, set_write_mask='0F'x");
  run("erase, 'F0'x");
  EXPECT_EQ(px(1, 1), 0);
}

TEST_F(ZTest, ErasePerChannelAt24Bits) {
  run("device, set_pixel_depth=24");
  run("erase, '102030'x");
  EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 3)), (std::vector<UCHAR>{0x30, 0x20, 0x10}));
  run("erase, 'FFFFFF'x, channel=2");
  EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 3)), (std::vector<UCHAR>{0x30, 0xFF, 0x10}));
  run("device, set_write_mask='FFFF7F'x");
  run("erase, 0, channel=3");
  EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 3)), (std::vector<UCHAR>{0x30, 0xFF, 0x00}));
  EXPECT_EQ(z().plain_store, 0);
  EXPECT_EQ(z().rgb_mask[0], 0x7F);  // the masks are restored after the channel write
  EXPECT_EQ(z().rgb_mask[1], 0xFF);
}

TEST_F(ZTest, PixelTransfersAndTheirErrors) {
  JIX_GR_TV_ATTR tv{};
  tv.words = 1;
  UCHAR in[6] = {1, 2, 3, 4, 5, 6}, out[6] = {};
  JIX_ZPixels(in, 2, 3, 3, 2, 1, &tv);
  EXPECT_EQ(px(2, 3), 1);
  EXPECT_EQ(px(4, 4), 6);
  tv.order = 1;
  JIX_ZPixels(out, 2, 3, 3, 2, 0, &tv);
  EXPECT_EQ((std::vector<UCHAR>(out, out + 6)), (std::vector<UCHAR>{4, 5, 6, 1, 2, 3}));
  tv.order = 0;
  struct Err {
    int x, y, nx, ny, channel, words, depth_off, code;
  } errs[] = {
      {-1, 0, 1, 1, 0, 1, 0, JIX_M_BADARGVAL},  {638, 0, 3, 1, 0, 1, 0, JIX_M_BADARGVAL},
      {0, 478, 1, 3, 0, 1, 0, JIX_M_BADARGVAL}, {0, 0, 1, 1, 5, 1, 0, JIX_M_BADARGVAL},
      {0, 0, 1, 1, 1, 1, 0, JIX_M_Z_WORDS},     {0, 0, 1, 1, 0, 2, 0, JIX_M_Z_BYTES},
      {0, 0, 1, 1, 1, 2, 1, JIX_M_Z_NOTACTIVE},
  };
  for (const Err &e : errs) {
    z().depth_off = static_cast<UCHAR>(e.depth_off);
    tv.channel = e.channel;
    tv.words = e.words;
    EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPixels(out, e.x, e.y, e.nx, e.ny, 0, &tv); }), e.code)
        << e.x << " " << e.channel;
  }
  z().depth_off = 0;
  int16_t zin[2] = {-5, 700}, zout[2] = {};
  tv.channel = 1;
  tv.words = 2;
  JIX_ZPixels(reinterpret_cast<UCHAR *>(zin), 0, 0, 2, 1, 1, &tv);
  JIX_ZPixels(reinterpret_cast<UCHAR *>(zout), 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ(zout[1], 700);
}

TEST_F(ZTest, TrueColourTransfers) {
  run("device, set_pixel_depth=24");
  JIX_GR_TV_ATTR tv{};
  tv.words = 1;
  // 2 x 1 pixels in each interleave, read back in the same one.
  const UCHAR pixel[6] = {10, 20, 30, 90, 50, 40};  // r g b  r g b
  const UCHAR line_[6] = {10, 90, 20, 50, 30, 40};  // r r g g b b
  struct Case {
    int dist;
    const UCHAR *src;
  } cases[] = {{1, pixel}, {2, line_}};
  for (const Case &c : cases) {
    run("erase");
    tv.true_ = c.dist;
    UCHAR in[6], out[6] = {};
    std::copy(c.src, c.src + 6, in);
    JIX_ZPixels(in, 0, 0, 2, 1, 1, &tv);
    EXPECT_EQ((std::vector<UCHAR>(z().pixels, z().pixels + 6)), (std::vector<UCHAR>(pixel, pixel + 6))) << c.dist;
    JIX_ZPixels(out, 0, 0, 2, 1, 0, &tv);
    EXPECT_EQ((std::vector<UCHAR>(out, out + 6)), (std::vector<UCHAR>(c.src, c.src + 6))) << c.dist;
  }
  // One value per pixel reads back the brightest byte, or one channel.
  UCHAR one[2] = {};
  tv.true_ = 0;
  JIX_ZPixels(one, 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ(one[0], 30);
  EXPECT_EQ(one[1], 90);
  tv.channel = 2;
  JIX_ZPixels(one, 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ(one[1], 50);
  // An unexpected distance: a write is refused, a read gives zeros.
  tv.channel = 0;
  tv.true_ = 5;
  UCHAR odd[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_ZPixels(odd, 0, 0, 2, 1, 1, &tv); }), JIX_M_INTERR);
  JIX_ZPixels(odd, 0, 0, 2, 1, 0, &tv);
  EXPECT_EQ((std::vector<UCHAR>(odd, odd + 6)), std::vector<UCHAR>(6, 0));
}

TEST_F(ZTest, ChannelMasksRefuseOtherChannels) {
  UCHAR save[7] = {};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_ZChannelMasks(4, save); }), JIX_M_INTERR);
  JIX_ZChannelMasks(1, save);
  EXPECT_EQ(z().rgb_mask[1], 0);
  EXPECT_EQ(z().rgb_mask_not[2], 0xFF);
  JIX_ZChannelMasks(0, save);
  EXPECT_EQ(z().rgb_mask[1], 0xFF);
  EXPECT_EQ(z().plain_store, 1);
}

TEST_F(ZTest, DeviceKeywords) {
  run("device, set_resolution=[1, 100]");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
  EXPECT_EQ(jix::z_device().x_size, 640);
  run("device, set_resolution=[2, 2]");
  EXPECT_FLOAT_EQ(jix::z_device().aspect, 1.0f);
  EXPECT_NE(z().pixels, nullptr);  // a new size makes the buffers at once
  EXPECT_EQ(z().clip[2], 1);
  EXPECT_EQ(run("device, set_pixel_depth=24, get_pixel_depth=p & print, p, !d.n_colors"), "       8    16777216\n");
  EXPECT_EQ(z().bytes_per_pixel, 3);
  run("device, set_pixel_depth=16");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
  EXPECT_EQ(run("device, set_graphics_function=0, get_graphics_function=f & print, f"), "           3\n");
  run("device, set_graphics_function=2");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
  EXPECT_EQ(z().function, 0);
  run("device, z_buffering=0");
  EXPECT_EQ(z().depth, nullptr);
  EXPECT_EQ(jix::z_device().flags & JIX_D_DEPTH, 0);
  run("device, /close");
  EXPECT_EQ(z().pixels, nullptr);
  EXPECT_EQ(run("device, decomposed=0, get_decomposed=d, set_write_mask='FF00FF'x, get_write_mask=m & print, d, m"),
            "           0    16777215\n");
  EXPECT_EQ(z().rgb_mask[1], 0);
  JIX_ZResetSession();
  EXPECT_EQ(jix::z_device().x_size, 640);
  EXPECT_EQ(jix::z_device().flags & JIX_D_DEPTH, JIX_D_DEPTH);
  EXPECT_EQ(z().bytes_per_pixel, 1);
}

}  // namespace
