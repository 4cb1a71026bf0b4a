// The WIN device's vectors, hardware text and polygon fills on a pixmap: the
// polyline buffer and its flushes, end pixels, pens, dashes kept across
// corners, single points, text under the graphics functions and alignment,
// pattern fills and even-odd fills through the slot.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/headless/headless.hpp"

using namespace jix;

namespace {
// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinDrawTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinTextTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPresentTest);

#include "win_raster_reference.inc"

constexpr int kPixmap = 9;
constexpr int kW = 40, kH = 30;
constexpr uint32_t kWhite = 0xFFFFFF;

class WinDrawTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    JIX_WIN_STATE &s = win_state();
    s.true_color = 1;
    s.decomposed = 1;
    win_device().table_size = 256;
    win_device().n_colors = 16777216;
    s.function = 3;
    s.write_mask = 0xFFFFFF;
    new_pixmap(kW, kH);
  }
  void TearDown() override {
    JIX_WINEmpty();
    JIX_WINResetSession();
  }
  static void new_pixmap(int w, int h) {
    JIX_WIN_WINDOW *win = JIX_WINWindowFind(kPixmap, 1);
    ASSERT_NE(win, nullptr);
    win->flags = 0;
    ASSERT_EQ(JIX_WINCreatePixmap(win, w, h), 1);
    JIX_WINSelectWindow(kPixmap);
  }
  static RasterImage &image() { return *win_state().target->image(); }
  static JIX_GR_ATTR attr(JIX_LONG colour = kWhite, float thick = 1, JIX_LONG linestyle = 0) {
    JIX_GR_ATTR a{};
    a.color = colour;
    a.thick = thick;
    a.linestyle = linestyle;
    return a;
  }
  // A vector in device coordinates (y up).
  static void draw(int x0, int y0, int x1, int y1, JIX_GR_ATTR a) {
    JIX_GR_POINT p{}, q{};
    p.i.x = x0;
    p.i.y = y0;
    q.i.x = x1;
    q.i.y = y1;
    JIX_WINDraw(&p, &q, &a);
  }
  // The device y of native row y.
  static int dev_y(int y) { return kH - 1 - y; }
  static int count_set() {
    int n = 0;
    for (int y = 0; y < image().height(); ++y)
      for (int x = 0; x < image().width(); ++x) n += image().pixel(x, y) != 0;
    return n;
  }
  static std::vector<uint32_t> pixels() {
    std::vector<uint32_t> v;
    for (int y = 0; y < image().height(); ++y)
      for (int x = 0; x < image().width(); ++x) v.push_back(image().pixel(x, y));
    return v;
  }
};

TEST_F(WinDrawTest, ThousandJoinedPointsMakeFourPolylines) {
  new_pixmap(1100, 50);
  const JIX_WIN_STATE &s = win_state();
  int polylines = 0, last_n = 0;
  RasterPoint previous_end{-1, -1};
  for (int i = 0; i + 1 < 1000; ++i) {
    draw(i, i % 7, i + 1, (i + 1) % 7, attr());
    if (s.poly_n < last_n) {
      ++polylines;
      // The new polyline starts where the flushed one ended.
      EXPECT_EQ((RasterPoint{s.poly_x[0], s.poly_y[0]}), previous_end) << i;
    }
    last_n = s.poly_n;
    previous_end = {s.poly_x[s.poly_n - 1], s.poly_y[s.poly_n - 1]};
  }
  EXPECT_EQ(polylines, 3);
  EXPECT_EQ(s.poly_n, 1000 - 3 * 255);
  JIX_WINEmpty();
  EXPECT_EQ(s.poly_n, 0);
  // Every column 0..999 got its pixel.
  for (int x = 0; x < 1000; ++x) EXPECT_EQ(image().pixel(x, 49 - x % 7), kWhite) << x;
}

TEST_F(WinDrawTest, ReverseVectorContinuesThePolyline) {
  draw(3, 4, 20, 9, attr());
  draw(20, 9, 3, 4, attr());
  const JIX_WIN_STATE &s = win_state();
  ASSERT_EQ(s.poly_n, 3);
  EXPECT_EQ(s.poly_x[2], 3);
  EXPECT_EQ(s.poly_y[2], dev_y(4));
  // A vector whose end is the buffer's end appends its start.
  draw(30, 2, 3, 4, attr());
  ASSERT_EQ(s.poly_n, 4);
  EXPECT_EQ(s.poly_x[3], 30);
  // One that joins neither end starts a new polyline.
  draw(1, 1, 2, 2, attr());
  EXPECT_EQ(s.poly_n, 2);
}

TEST_F(WinDrawTest, ClosedPolylineHasNoEndPixelOpenOneHas) {
  win_state().function = 6;  // xor: a pixel drawn twice drops out
  const int sq[5][2] = {{2, 2}, {12, 2}, {12, 9}, {2, 9}, {2, 2}};
  for (int i = 0; i < 4; ++i) draw(sq[i][0], sq[i][1], sq[i + 1][0], sq[i + 1][1], attr());
  JIX_WINEmpty();
  EXPECT_EQ(count_set(), 2 * (10 + 7));
  EXPECT_EQ(image().pixel(2, dev_y(2)), kWhite);
  // Open: the last point is drawn too.
  new_pixmap(kW, kH);
  draw(2, 20, 12, 20, attr());
  draw(12, 20, 12, 25, attr());
  JIX_WINEmpty();
  EXPECT_EQ(count_set(), 10 + 5 + 1);
  EXPECT_EQ(image().pixel(12, dev_y(25)), kWhite);
}

TEST_F(WinDrawTest, ColourChangeFlushes) {
  draw(1, 5, 10, 5, attr(0x0000FF));
  draw(10, 5, 20, 5, attr(0x00FF00));
  const JIX_WIN_STATE &s = win_state();
  EXPECT_EQ(s.poly_n, 2);
  EXPECT_EQ(s.poly_x[0], 10);
  EXPECT_EQ(image().pixel(1, dev_y(5)), 0xFF0000u);   // red, drawn at the flush
  EXPECT_EQ(image().pixel(10, dev_y(5)), 0xFF0000u);  // its end pixel
  EXPECT_EQ(image().pixel(15, dev_y(5)), 0u);         // still buffered
  JIX_WINEmpty();
  EXPECT_EQ(image().pixel(15, dev_y(5)), 0x00FF00u);
}

TEST_F(WinDrawTest, ThicknessAndLinestyleAreLimited) {
  struct Case {
    float thick;
    JIX_LONG linestyle;
    int want_thick, want_style;
  } cases[] = {{0.4f, 0, 1, 0}, {250, 0, 100, 0}, {2.5f, 9, 3, 5}, {1, -3, 1, 0}, {1.49f, 2, 1, 2}};
  for (const Case &c : cases) {
    draw(1, 1, 5, 5, attr(kWhite, c.thick, c.linestyle));
    EXPECT_EQ(win_state().thickness, c.want_thick) << c.thick;
    EXPECT_EQ(win_state().linestyle, c.want_style) << c.linestyle;
    EXPECT_EQ(win_state().pen.width, c.want_thick);
  }
}

TEST_F(WinDrawTest, WidePenCoversItsWidth) {
  draw(5, 15, 30, 15, attr(kWhite, 5));
  JIX_WINEmpty();
  for (int y = 0; y < kH; ++y) EXPECT_EQ(image().pixel(17, y) != 0, std::abs(y - dev_y(15)) <= 2) << y;
}

TEST_F(WinDrawTest, DottedRhythmCarriesAcrossCorners) {
  // Native path (10,10) -> (17,10) -> (17,20): dots every 5 pixels of path.
  draw(10, dev_y(10), 17, dev_y(10), attr(kWhite, 1, 1));
  draw(17, dev_y(10), 17, dev_y(20), attr(kWhite, 1, 1));
  JIX_WINEmpty();
  std::vector<RasterPoint> want = {{10, 10}, {15, 10}, {17, 13}, {17, 18}};
  EXPECT_EQ(count_set(), static_cast<int>(want.size()));
  for (const RasterPoint &p : want) EXPECT_EQ(image().pixel(p.x, p.y), kWhite) << p.x << "," << p.y;
  // A new polyline starts the pattern again at its first point.
  draw(3, dev_y(25), 30, dev_y(25), attr(kWhite, 1, 1));
  JIX_WINEmpty();
  for (int x = 0; x < kW; ++x) EXPECT_EQ(image().pixel(x, 25) != 0, x >= 3 && x < 30 && (x - 3) % 5 == 0) << x;
}

TEST_F(WinDrawTest, DashedPatternsHaveTheirLengths) {
  // On 13, off 7 for long dashes along a row.
  draw(0, dev_y(5), 39, dev_y(5), attr(kWhite, 1, 5));
  JIX_WINEmpty();
  for (int x = 0; x < 39; ++x) EXPECT_EQ(image().pixel(x, 5) != 0, x % 20 < 13) << x;
}

TEST_F(WinDrawTest, SinglePoints) {
  win_state().function = 6;
  draw(7, 7, 7, 7, attr());
  EXPECT_EQ(image().pixel(7, dev_y(7)), kWhite);
  EXPECT_EQ(count_set(), 1);
  EXPECT_EQ(win_state().poly_n, 0);
  // After a vector ending at a point, that point again draws nothing.
  draw(20, 3, 25, 3, attr());
  draw(25, 3, 25, 3, attr());
  JIX_WINEmpty();
  EXPECT_EQ(count_set(), 1 + 6);
  EXPECT_EQ(image().pixel(25, dev_y(3)), kWhite);
}

class WinTextTest : public WinDrawTest {
 protected:
  static int text(int x, int y, const char *s, float alignment, JIX_LONG colour = kWhite) {
    JIX_GR_POINT p{};
    p.i.x = x;
    p.i.y = y;
    JIX_GR_ATTR a = attr(colour);
    JIX_GR_TEXT_ATTR t{};
    t.alignment = alignment;
    std::string copy(s);
    return JIX_WINText(&p, &a, &t, copy.data());
  }
};

TEST_F(WinTextTest, XorTwiceLeavesThePixmapAsItWas) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) image().store(x, y, uint32_t(x * 0x010203 + y * 0x030201) & 0xFFFFFF);
  const std::vector<uint32_t> before = pixels();
  win_state().function = 6;
  ASSERT_GT(text(2, 10, "Xg", 0), 0);
  EXPECT_NE(pixels(), before);
  text(2, 10, "Xg", 0);
  EXPECT_EQ(pixels(), before);
}

TEST_F(WinTextTest, NoopDrawsNothingAndDrawsPlainly) {
  win_state().function = 5;
  const int w = text(2, 10, "W", 0);
  EXPECT_GT(w, 0);
  EXPECT_EQ(count_set(), 0);
  // and: drawn plainly in the colour, over black too.
  win_state().function = 1;
  text(2, 10, "W", 0, 0x00FF00);
  EXPECT_GT(count_set(), 0);
  for (uint32_t v : pixels()) EXPECT_TRUE(v == 0 || v == 0x00FF00u);
}

TEST_F(WinTextTest, BaselineOnYAndCentredOnX) {
  const int w = text(20, 10, "HH", 0.5f);
  const std::vector<uint32_t> centred = pixels();
  new_pixmap(kW, kH);
  // Alignment 0.5 starts the text at x - w / 2, truncated.
  EXPECT_EQ(text(20 - (w + 1) / 2, 10, "HH", 0.0f), w);
  EXPECT_EQ(pixels(), centred);
  // The letters stand on the baseline: their lowest ink is the row just
  // above native row Y_SIZE - y - 1.
  int lowest = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (image().pixel(x, y)) lowest = y;
  EXPECT_EQ(lowest, dev_y(10) - 1);
}

TEST_F(WinDrawTest, PatternFillPadsRowsAndLimitsEntries) {
  // A palette display of 236 colours: entries at or above N_COLORS take the
  // last palette entry.
  JIX_WIN_STATE &s = win_state();
  s.true_color = 0;
  s.decomposed = 0;
  win_device().table_size = win_device().n_colors = 236;
  s.palette = RasterPalette(236);
  new_pixmap(kW, kH);
  UCHAR pat[6] = {1, 2, 240, 4, 5, 6};  // 3 x 2, first row at the bottom
  JIX_GR_ATTR a = attr(1);
  JIX_GR_POLY_ATTR poly{};
  poly.style = JIX_GR_FILL_PATTERN;
  poly.attr = &a;
  poly.fill.pattern = pat;
  poly.geom.size.width = 3;
  poly.geom.size.height = 2;
  int x[4] = {0, 9, 9, 0}, y[4] = {dev_y(4), dev_y(4), dev_y(0) + 1, dev_y(0) + 1};
  JIX_WINPolyfill(x, y, 4, &poly);
  const int tile[2][3] = {{4, 5, 6}, {1, 2, 235}};
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 9; ++xx)
      EXPECT_EQ(image().pixel(xx, yy), uint32_t(tile[yy % 2][xx % 3])) << xx << "," << yy;
  EXPECT_EQ(image().pixel(0, 4), 0u);
}

TEST_F(WinDrawTest, EvenOddFillsThroughTheSlot) {
  for (const FillCase &c : kFillCases) {
    new_pixmap(kFillWidth, kFillHeight);
    std::vector<int> x, y;
    for (const RasterPoint &p : c.points) {
      x.push_back(p.x);
      y.push_back(kFillHeight - 1 - p.y);
    }
    JIX_GR_ATTR a = attr();
    JIX_GR_POLY_ATTR poly{};
    poly.attr = &a;
    JIX_WINPolyfill(x.data(), y.data(), static_cast<int>(x.size()), &poly);
    // Native y = Y_SIZE - y - 1 maps device y back to the case's rows, so
    // the region is the case's polygon moved by nothing.
    for (int row = 0; row < kFillHeight; ++row) {
      std::string got;
      for (int col = 0; col < kFillWidth; ++col) got += image().pixel(col, row) ? '#' : '.';
      EXPECT_EQ(got, c.rows[row]) << "row " << row;
    }
  }
}

// A window of the headless window system: what it shows changes only at
// the window system's pass (the paint tick, a wait), and then to the whole
// picture as it stands.
class WinPresentTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    JIX_WINWindow(0, nullptr, nullptr);
    ASSERT_EQ(win_device().window, 0);
    ASSERT_TRUE(win_state().target_flags & JIX_WIN_F_NATIVE);
  }
  void TearDown() override { JIX_WINResetSession(); }
  static std::vector<uint32_t> shown(int index = -1) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    const JIX_WIN_WINDOW *r = win_window_lookup(index < 0 ? static_cast<int>(win_device().window) : index);
    EXPECT_TRUE(r && winsys::headless::presented_image(r->hwnd, &px, &w, &h));
    return px;
  }
  static std::vector<uint32_t> drawn(int index = -1) {
    const JIX_WIN_WINDOW *r = win_window_lookup(index < 0 ? static_cast<int>(win_device().window) : index);
    const RasterImage &img = *win_record_context(r)->image();
    return img.to_rgb32(&win_state().palette);
  }
};

TEST_F(WinPresentTest, EverySlotIsShownAtThePassAndNotBefore) {
  JIX_GR_ATTR a{};
  a.color = 0xFFFFFF;
  a.thick = 1;
  JIX_GR_POINT p{}, q{};
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &a;
  JIX_GR_TEXT_ATTR t{};
  std::array<UCHAR, 40 * 30> pixels{};
  pixels.fill(0x80);
  JIX_GR_TV_ATTR tv{};
  struct Slot {
    const char *name;
    std::function<void()> draw;
  };
  const Slot slots[] = {
      {"a line (buffered, then flushed)",
       [&] {
         p.i.x = 10, p.i.y = 10, q.i.x = 200, q.i.y = 90;
         JIX_WINDraw(&p, &q, &a);
       }},
      {"a point",
       [&] {
         p.i.x = q.i.x = 300, p.i.y = q.i.y = 300;
         JIX_WINDraw(&p, &q, &a);
       }},
      {"a fill",
       [&] {
         int x[3] = {20, 120, 60}, y[3] = {200, 210, 300};
         JIX_WINPolyfill(x, y, 3, &poly);
       }},
      {"text",
       [&] {
         char hello[] = "Hello";
         p.i.x = 400, p.i.y = 50;
         EXPECT_GT(JIX_WINText(&p, &a, &t, hello), 0);
       }},
      {"pixels", [&] { JIX_WINPixels(pixels.data(), 100, 100, 40, 30, 1, &tv); }},
      {"an erase",
       [&] {
         a.color = 0x203040;
         JIX_WINErase(&a);
       }},
  };
  for (const Slot &slot : slots) {
    SCOPED_TRACE(slot.name);
    const std::vector<uint32_t> before = shown();
    slot.draw();
    EXPECT_EQ(shown(), before);
    jix::win_show_drawings();
    EXPECT_EQ(shown(), drawn());
    EXPECT_NE(shown(), before);
  }
  EXPECT_EQ(shown()[0], 0x403020u);
}

TEST_F(WinPresentTest, ThePassShowsEveryWindowNotOnlyTheCurrentOne) {
  run("window, 1, xsize=200, ysize=150 & wset, 0");
  jix::win_show_drawings();
  JIX_GR_ATTR a{};
  a.color = 0x102030;
  JIX_WINSelectWindow(1);
  JIX_WINErase(&a);
  JIX_WINSelectWindow(0);
  a.color = 0x405060;
  JIX_WINErase(&a);
  EXPECT_NE(shown(1), drawn(1));
  EXPECT_NE(shown(0), drawn(0));
  jix::win_show_drawings();
  EXPECT_EQ(shown(1), drawn(1));
  EXPECT_EQ(shown(0), drawn(0));
  EXPECT_EQ(shown(1)[0], 0x302010u);
}

}  // namespace
