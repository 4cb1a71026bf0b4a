// TV and TVRD on the WIN device, headless: the size limit, colour table and
// decomposition, channels, the graphics functions on every channel, rows
// above the window, what a write into a backing store repaints, and round
// trips for every interleave and order on the true-colour and the palette
// display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "support/win_fixture.hpp"
#include "windows/headless/headless.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPixels);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinCopyTrueColorPixels);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPixels8);

namespace hl = jix::winsys::headless;

class WinPixels : public jixtest::WinDeviceTest {
 protected:
  // The image drawing into window index goes to.
  static jix::RasterImage &image(int index) {
    JIX_WIN_WINDOW *w = record(index);
    EXPECT_NE(w, nullptr);
    return *jix::win_record_context(w)->image();
  }
  static uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
  static uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
  static uint32_t blue(uint32_t p) { return p & 0xFF; }
  // The bytes a statement leaves in a BYTE array variable.
  static std::vector<uint8_t> bytes(const char *name) {
    std::vector<uint8_t> out;
    const std::string text = run((std::string("print, ") + name + ", format='(i0)'").c_str());
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      out.push_back(static_cast<uint8_t>(std::stoi(text.substr(at, end - at))));
      at = end + 1;
    }
    return out;
  }
};

TEST_F(WinPixels, WidthOrHeightOf32000IsRefusedBeforeDrawing) {
  run("window, 0, xsize=40, ysize=30");
  EXPECT_EQ(code_of("tv, bytarr(31999, 10)"), 0);
  EXPECT_EQ(code_of("tv, bytarr(32000, 10)"), JIX_M_WIN_DRAWTOOBIG);
  EXPECT_EQ(code_of("tv, bytarr(10, 32000)"), JIX_M_WIN_DRAWTOOBIG);
  // A read is refused the same way (TVRD itself stops at the window's edge).
  JIX_GR_TV_ATTR tv{};
  EXPECT_ANY_THROW(JIX_WINPixels(nullptr, 0, 0, 32000, 1, 0, &tv));
}

// Without decomposition a byte image shows through the colour table; with
// it, as grey.
TEST_F(WinPixels, ColourTableOrGrey) {
  run("window, 0, xsize=8, ysize=4 & tvlct, bindgen(256), 255b - bindgen(256), replicate(7b, 256)");
  run("device, decomposed=0 & tv, [[10b, 200b]]");
  jix::RasterImage &img = image(0);
  EXPECT_EQ(img.pixel(0, 3), (10u << 16) | (245u << 8) | 7u);
  EXPECT_EQ(img.pixel(1, 3), (200u << 16) | (55u << 8) | 7u);
  run("device, decomposed=1 & tv, [[10b, 200b]]");
  EXPECT_EQ(img.pixel(0, 3), 0x0A0A0Au);
  EXPECT_EQ(img.pixel(1, 3), 0xC8C8C8u);
}

TEST_F(WinPixels, ChannelTwoWritesOnlyGreen) {
  run("window, 0, xsize=8, ysize=4");
  jix::RasterImage &img = image(0);
  img.fill(0x123456);
  run("tv, bindgen(3, 2) * 40b, 1, 1, channel=2");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t p = img.pixel(x, y);
      EXPECT_EQ(red(p), 0x12u);
      EXPECT_EQ(blue(p), 0x56u);
      const bool covered = x >= 1 && x < 4 && y >= 1 && y < 3;
      // Image row 0 is the bottom row (native row 2).
      const uint32_t want = covered ? static_cast<uint32_t>(((2 - y) * 3 + (x - 1)) * 40) : 0x34u;
      EXPECT_EQ(green(p), want) << x << "," << y;
    }
}

TEST_F(WinPixels, ReadsTwoDimensionalAsLargestComponentAndOneChannel) {
  run("window, 0, xsize=4, ysize=2");
  jix::RasterImage &img = image(0);
  const uint32_t px[2][4] = {{0x102030, 0x302010, 0x203010, 0xFF0001}, {0x000000, 0x0000FE, 0x00FD00, 0x7F7F7F}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) img.store(x, y, px[y][x]);
  // Bottom row first.
  run("a = tvrd()");
  EXPECT_EQ(bytes("a"), (std::vector<uint8_t>{0, 0xFE, 0xFD, 0x7F, 0x30, 0x30, 0x30, 0xFF}));
  run("c = tvrd(true=3, channel=1)");
  EXPECT_EQ(run("help, c"), "C               BYTE      = Array[4, 2, 3]\n");
  EXPECT_EQ(bytes("c[*, *, 0]"), (std::vector<uint8_t>{0, 0, 0, 0x7F, 0x10, 0x30, 0x20, 0xFF}));
  EXPECT_EQ(run("print, max(c[*, *, 1:2])"), "   0\n");
  run("g = tvrd(channel=2, /order)");
  EXPECT_EQ(bytes("g"), (std::vector<uint8_t>{0x20, 0x20, 0x30, 0x00, 0x00, 0x00, 0xFD, 0x7F}));
}

// Each channel becomes image OP screen: xor, andReverse and the others, on
// random pictures.
TEST_F(WinPixels, FunctionsCombineImageWithScreenPerChannel) {
  run("window, 0, xsize=16, ysize=8");
  jix::RasterImage &img = image(0);
  std::mt19937 rng(7);
  struct Case {
    int function;
    uint8_t (*f)(uint8_t s, uint8_t d);
  } cases[] = {
      {6, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s ^ d); }},
      {2, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s & ~d); }},
      {1, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(s & d); }},
      {9, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(~(s ^ d)); }},
      {13, [](uint8_t s, uint8_t d) { return static_cast<uint8_t>(~s | d); }},
      {5, [](uint8_t, uint8_t d) { return d; }},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> screen(16 * 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        screen[static_cast<size_t>(y * 16 + x)] = rng() & 0xFFFFFF;
        img.store(x, y, screen[static_cast<size_t>(y * 16 + x)]);
      }
    run("seed = 3 & a = byte(randomu(seed, 16, 8, 3) * 256)");
    const std::vector<uint8_t> a = bytes("a");
    run(("device, set_graphics_function=" + std::to_string(c.function) +
         " & tv, a, true=3 & device, set_graphics_function=3")
            .c_str());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const size_t at = static_cast<size_t>((7 - y) * 16 + x);  // image row 0 at the bottom
        const uint32_t d = screen[static_cast<size_t>(y * 16 + x)];
        const uint32_t want = static_cast<uint32_t>(c.f(a[at], static_cast<uint8_t>(red(d)))) << 16 |
                              static_cast<uint32_t>(c.f(a[128 + at], static_cast<uint8_t>(green(d)))) << 8 |
                              c.f(a[256 + at], static_cast<uint8_t>(blue(d)));
        ASSERT_EQ(img.pixel(x, y), want) << "function " << c.function << " at " << x << "," << y;
      }
  }
}

// An image whose top rows reach above the window draws only the rows that
// fall inside, at the top of the window.
TEST_F(WinPixels, RowsAboveTheWindowAreLeftOut) {
  run("window, 0, xsize=4, ysize=4");
  jix::RasterImage &img = image(0);
  img.fill(0x010101);
  run("tv, bindgen(2, 6) + 1b, 0, 1");  // rows 1..6 of a 4-row window
  // Image rows 0..2 land on native rows 2..0; rows 3..5 are above.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint32_t want = 0x010101;
      if (x < 2 && y < 3) {
        const uint32_t v = static_cast<uint32_t>((2 - y) * 2 + x + 1);
        want = v << 16 | v << 8 | v;
      }
      EXPECT_EQ(img.pixel(x, y), want) << x << "," << y;
    }
}

// Places near the ends of the 32-bit range lie far outside the window: a
// write there changes nothing and a read gives zeros, with no place plus a
// size overflowing on the way.
TEST_F(WinPixels, PlacesAtTheEndsOfTheRangeLieOutsideTheWindow) {
  run("window, 0, xsize=6, ysize=4");
  jix::RasterImage &img = image(0);
  img.fill(0x010101);
  const int kMin = INT32_MIN, kMax = INT32_MAX;
  const int places[][2] = {{kMax - 2, 0}, {0, kMin}, {kMin, kMax}, {kMax, kMax}, {kMin, kMin}, {0, kMax - 1}};
  for (const bool colour : {false, true}) {
    JIX_GR_TV_ATTR tv{};
    tv.true_ = colour ? 1 : 0;
    tv.pixel_stride = colour ? 3 : 1;
    tv.line_stride = colour ? 9 : 3;
    for (const auto &p : places) {
      std::vector<UCHAR> data(colour ? 27 : 9, 200);
      JIX_WINPixels(data.data(), p[0], p[1], 3, 3, 1, &tv);
      JIX_WINPixels(data.data(), p[0], p[1], 3, 3, 0, &tv);
      EXPECT_EQ(data, std::vector<UCHAR>(data.size(), 0)) << p[0] << "," << p[1] << (colour ? " colour" : "");
    }
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img.pixel(x, y), 0x010101u) << x << "," << y;
}

// A TV into a window with a backing store changes the store, and the next
// pass repaints only the covered rectangle.
TEST_F(WinPixels, BackingStoreWriteRepaintsOnlyItsRectangle) {
  run("window, 0, xsize=10, ysize=6, retain=2");
  JIX_WIN_WINDOW *w = record(0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->backing, nullptr);
  jix::RasterImage &store = *w->backing->image();
  store.fill(0x00FF00);  // not presented
  run("tv, replicate(200b, 3, 2), 4, 1");
  jix::win_show_drawings();
  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::presented_image(w->hwnd, &shown, &width, &height));
  ASSERT_EQ(width, 10);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool covered = x >= 4 && x < 7 && y >= 3 && y < 5;
      EXPECT_EQ(shown[static_cast<size_t>(y * 10 + x)], covered ? 0xC8C8C8u : 0u) << x << "," << y;
      EXPECT_EQ(store.pixel(x, y), covered ? 0xC8C8C8u : 0x00FF00u) << x << "," << y;
    }
}

TEST_F(WinPixels, PixmapRoundTrips) {
  run("window, 3, xsize=7, ysize=5, /pixmap & seed = 1 & a = byte(randomu(seed, 7, 5) * 256)");
  run("tv, a & b = tvrd()");
  EXPECT_EQ(run("print, max(abs(fix(a) - b))"), "       0\n");
}

// TV then TVRD give the image back for every interleave and both orders.
TEST_F(WinPixels, RoundTripsForEveryInterleaveAndOrder) {
  run("window, 0, xsize=12, ysize=9 & seed = 5 & c = byte(randomu(seed, 3, 5, 4) * 256) & "
      "g = byte(randomu(seed, 5, 4) * 256)");
  const char *images[] = {"g", "c", "transpose(c, [1, 0, 2])", "transpose(c, [1, 2, 0])"};
  for (int t = 0; t <= 3; ++t)
    for (int order = 0; order <= 1; ++order) {
      const std::string o = std::to_string(order), k = std::to_string(t);
      run(("a = " + std::string(images[t]) + " & tv, a, 2, 3, true=" + k + ", order=" + o +
           " & b = tvrd(2, 3, 5, 4, true=" + k + ", order=" + o + ")")
              .c_str());
      EXPECT_EQ(run("print, max(abs(fix(a) - b)), max(abs(size(a) - size(b)))"), "       0           0\n")
          << "true=" << t << " order=" << order;
    }
  // The two orders are mirror images of each other.
  run("a = bindgen(3, 2) & tv, a, /order & b = tvrd(0, 0, 3, 2)");
  EXPECT_EQ(run("print, max(abs(fix(b) - a[*, [1, 0]]))"), "       0\n");
}

// ---- True-colour rows shared with the file devices ---------------------------

// Image to blue, green, red rows (whole rows apart: band interleave) with
// each channel selection, the row padding zeroed; and back again.
TEST(WinCopyTrueColorPixels, BothDirectionsAndChannelSelection) {
  UCHAR image[] = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
  JIX_GR_TV_ATTR tv{};
  tv.true_ = 4;
  tv.pixel_stride = 1;
  tv.line_stride = 2;
  const struct {
    int channel;
    std::vector<UCHAR> rows;
  } cases[] = {
      {0, {21, 11, 1, 22, 12, 2, 0, 0, 23, 13, 3, 24, 14, 4, 0, 0}},
      {1, {0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0}},
      {2, {0, 11, 0, 0, 12, 0, 0, 0, 0, 13, 0, 0, 14, 0, 0, 0}},
      {3, {21, 0, 0, 22, 0, 0, 0, 0, 23, 0, 0, 24, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    std::vector<UCHAR> out(16, 0xEE);
    JIX_WINCopyTrueColorPixels(image, out.data(), 8, 2, 2, &tv, 0, c.channel);
    EXPECT_EQ(out, c.rows) << "channel " << c.channel;
  }
  // Back into a pixel-interleaved image (3 bytes per pixel, rows of 7 with
  // a byte that is not touched).
  const std::vector<UCHAR> rows = cases[0].rows;
  std::vector<UCHAR> back(14, 0xEE);
  JIX_GR_TV_ATTR pix{};
  pix.true_ = 1;
  pix.pixel_stride = 3;
  pix.line_stride = 7;
  JIX_WINCopyTrueColorPixels(back.data(), const_cast<UCHAR *>(rows.data()), 8, 2, 2, &pix, 1, 0);
  EXPECT_EQ(back, (std::vector<UCHAR>{1, 11, 21, 2, 12, 22, 0xEE, 3, 13, 23, 4, 14, 24, 0xEE}));
}

// ---- The palette display ------------------------------------------------------

class WinPixels8 : public WinPixels {
 protected:
  const char *window_system() const override { return "headless8"; }
};

TEST_F(WinPixels8, IndicesAreLimitedToTheTableAndReadBack) {
  run("window, 0, xsize=6, ysize=2");
  const int top = static_cast<int>(jix::win_device().n_colors) - 1;
  ASSERT_EQ(top, 235);
  run("a = [[0b, 1b, 100b, 235b, 236b, 255b], [6b, 5b, 4b, 3b, 2b, 1b]] & tv, a & b = tvrd()");
  jix::RasterImage &img = image(0);
  ASSERT_EQ(img.format(), jix::RasterFormat::kIndex8);
  EXPECT_EQ(img.pixel(0, 1), 0u);
  EXPECT_EQ(img.pixel(3, 1), 235u);
  EXPECT_EQ(img.pixel(4, 1), 235u);
  EXPECT_EQ(img.pixel(5, 1), 235u);
  EXPECT_EQ(img.pixel(0, 0), 6u);
  EXPECT_EQ(bytes("b"), (std::vector<uint8_t>{0, 1, 100, 235, 235, 235, 6, 5, 4, 3, 2, 1}));
  // Both orders round-trip.
  run("c = a < 200b & tv, c, /order & d = tvrd(/order)");
  EXPECT_EQ(run("print, max(abs(fix(c) - d))"), "       0\n");
}

TEST_F(WinPixels8, ColourImagesReadAsThePaletteColours) {
  run("window, 0, xsize=3, ysize=2 & a = bytarr(3, 3, 2)");
  const JIX_WIN_STATE &s = jix::win_state();
  // Palette entries 0, 50 and 100 written as colours and read back.
  int column = 0;
  for (int i : {0, 50, 100}) {
    const uint32_t ref = s.palette.rgb(i);
    char statement[160];
    std::snprintf(statement, sizeof statement, "a[*, %d, 0] = [%ub, %ub, %ub] & a[*, %d, 1] = a[*, %d, 0]", column,
                  ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF, column, column);
    run(statement);
    ++column;
  }
  run("tv, a, true=1 & b = tvrd(true=1)");
  EXPECT_EQ(image(0).pixel(1, 0), 50u);
  EXPECT_EQ(image(0).pixel(2, 1), 100u);
  EXPECT_EQ(run("print, max(abs(fix(a) - b))"), "       0\n");
}

// Colour images on the palette display go through blue, green, red rows in
// both directions: every interleave and order round-trips, and a rectangle
// reaching past the window reads 0 there.
TEST_F(WinPixels8, ColourRoundTripsForEveryInterleaveAndOrder) {
  run("window, 0, xsize=8, ysize=6 & !p.background = 0 & erase");
  const JIX_WIN_STATE &s = jix::win_state();
  std::string values = "pal = bytarr(3, 4)";
  for (int k = 0; k < 4; ++k) {
    const uint32_t ref = s.palette.rgb(40 * k + 7);
    char statement[96];
    std::snprintf(statement, sizeof statement, " & pal[*, %d] = [%ub, %ub, %ub]", k, ref & 0xFF, (ref >> 8) & 0xFF,
                  (ref >> 16) & 0xFF);
    values += statement;
  }
  EXPECT_EQ(
      run((values + " & c = bytarr(3, 3, 2) & c[*, *, 0] = pal[*, 0:2] & c[*, *, 1] = pal[*, [3, 2, 1]]").c_str()),
      "");
  const char *images[] = {"c", "transpose(c, [1, 0, 2])", "transpose(c, [1, 2, 0])"};
  for (int t = 1; t <= 3; ++t)
    for (int order = 0; order <= 1; ++order) {
      const std::string o = std::to_string(order), k = std::to_string(t);
      run(("a = " + std::string(images[t - 1]) + " & tv, a, 1, 2, true=" + k + ", order=" + o +
           " & b = tvrd(1, 2, 3, 2, true=" + k + ", order=" + o + ")")
              .c_str());
      EXPECT_EQ(run("print, max(abs(fix(a) - b))"), "       0\n") << "true=" << t << " order=" << order;
    }
  // Read straight through the slot: a 3 x 3 rectangle at (6, 4) of the
  // 8 x 6 window has its right column and top row outside.
  run("tv, c, 6, 4, true=1");
  JIX_GR_TV_ATTR tv{};
  tv.true_ = 1;
  tv.pixel_stride = 3;
  tv.line_stride = 9;
  std::vector<UCHAR> out(27, 0xEE);
  JIX_WINPixels(out.data(), 6, 4, 3, 3, 0, &tv);
  const std::vector<uint8_t> c = bytes("c");
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        const size_t at = static_cast<size_t>(r * 9 + i * 3 + k);
        const bool inside = r < 2 && i < 2;
        EXPECT_EQ(out[at], inside ? c[at] : 0) << "row " << r << " column " << i;
      }
}

}  // namespace
