// The WIN device's colour model on a pixmap: colour references on true-colour
// and palette displays, every graphics function with and without a write
// mask and with channels 1-3 against numpy (win_raster_reference.inc), the
// block-transfer codes, erase through a channel, and loading colours.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"

using namespace jix;

namespace {
// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinColorTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPalette8Test);

#include "win_raster_reference.inc"

constexpr int kPixels = kRefWidth * kRefHeight;
constexpr int kPixmap = 7;

// How often text occurs in s.
int count_of(const std::string &s, const std::string &text) {
  int n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
  return n;
}

// The tests set the WIN device's state straight (display kind, mask and its
// brush, palette): each runs in a process of its own.
class WinColorTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    if (!jixtest::running_alone()) return;  // the test runs again alone
    StatementTest::SetUp();
    win_state().function = 3;
    write_mask(0xFFFFFF);
    true_colour(true);
  }
  void TearDown() override {
    if (jixtest::running_alone()) JIX_WINResetSession();
  }

  // A true-colour display (decomposed or not), with a fresh pixmap current.
  static void true_colour(bool decomposed) {
    JIX_WIN_STATE &s = win_state();
    s.true_color = 1;
    s.decomposed = decomposed ? 1 : 0;
    win_device().table_size = 256;
    win_device().n_colors = 16777216;
    grey_palette(256);
    new_pixmap();
  }
  // A palette display of 256 entries, 20 reserved: TABLE_SIZE 236.
  static void palette_display() {
    JIX_WIN_STATE &s = win_state();
    s.true_color = 0;
    s.decomposed = 0;
    win_device().table_size = 236;
    win_device().n_colors = 236;
    grey_palette(236);
    new_pixmap();
  }
  static void grey_palette(int n) {
    JIX_WIN_STATE &s = win_state();
    s.palette = RasterPalette(n);
    for (int i = 0; i < n; ++i) {
      auto g = static_cast<uint8_t>(i * 255 / n);
      s.palette[i] = RasterPaletteEntry{g, g, g, kRasterPaletteAnimate};
    }
  }
  static void new_pixmap() {
    JIX_WIN_WINDOW *w = JIX_WINWindowFind(kPixmap, 1);
    ASSERT_NE(w, nullptr);
    w->flags = 0;
    ASSERT_EQ(JIX_WINCreatePixmap(w, kRefWidth, kRefHeight), 1);
    JIX_WINSelectWindow(kPixmap);
    ASSERT_EQ(win_device().window, kPixmap);
  }
  static RasterImage &image() { return *win_state().target->image(); }
  static void load(const uint32_t *values) {
    for (int i = 0; i < kPixels; ++i) image().store(i % kRefWidth, i / kRefWidth, values[i]);
  }
  static std::string diff(const uint32_t *expected) {
    std::string out;
    for (int i = 0; i < kPixels && out.size() < 300; ++i) {
      uint32_t got = image().pixel(i % kRefWidth, i / kRefWidth);
      if (got != expected[i]) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d,%d %06X/%06X\n", i % kRefWidth, i / kRefWidth, got, expected[i]);
        out += buf;
      }
    }
    return out;
  }
  // Sets the write mask (colour-reference order) as DEVICE does.
  static void write_mask(uint32_t mask) {
    win_state().write_mask = mask;
    win_state().mask_brush = JIX_WINSolidBrush(JIX_WINMaskColor(mask));
  }
  // Fills the whole pixmap with kRefPen through the polyfill slot.
  static void fill_all(JIX_LONG channel) {
    JIX_GR_ATTR attr{};
    attr.color = static_cast<JIX_LONG>(win_pixel_to_ref(kRefPen));
    attr.channel = channel;
    JIX_GR_POLY_ATTR poly{};
    poly.style = JIX_GR_FILL_SOLID;
    poly.attr = &attr;
    // Device y runs up: -1 .. height - 1 covers every native row.
    int x[4] = {0, kRefWidth, kRefWidth, 0}, y[4] = {-1, -1, kRefHeight - 1, kRefHeight - 1};
    JIX_WINPolyfill(x, y, 4, &poly);
  }
};

const char *const kNames[16] = {"clear",        "and",        "andReverse", "copy",  "andInverted", "noop",
                                "xor",          "or",         "nor",        "equiv", "invert",      "orReverse",
                                "copyInverted", "orInverted", "nand",       "set"};

TEST_F(WinColorTest, FunctionTableNamesAndCodes) {
  JIX_TEST_IN_OWN_PROCESS();
  for (int k = 0; k < 16; ++k) {
    EXPECT_STREQ(JIX_WINFunctions[k].name, kNames[k]);
    EXPECT_EQ(JIX_WINFunctions[k].rop3, kRefTernary[k]) << k;
    EXPECT_EQ(JIX_WINFunctions[k].masked_rop3, kRefMaskedTernary[k]) << k;
    // The two-operand code gives f(pen, D) of the same function.
    for (int i = 0; i < kPixels; ++i)
      ASSERT_EQ(raster_rop2(JIX_WINFunctions[k].rop2, kRefPen, kRefDst[i]) & 0xFFFFFF,
                kRefPrimitive[k * kPixels + i])
          << k << " at " << i;
  }
}

TEST_F(WinColorTest, ColourReferencesOnTrueColour) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(JIX_WINColorRef(0x12345678), 0x345678u);
  true_colour(false);
  UCHAR *map = JIX_ColorMapAddr();
  map[2] = 10;
  map[256 + 2] = 20;
  map[512 + 2] = 30;
  EXPECT_EQ(JIX_WINColorRef(258), win_rgb(10, 20, 30));
  // A write mask without decomposition is a grey of its low byte.
  EXPECT_EQ(JIX_WINMaskColor(0x1234AB), win_rgb(0xAB, 0xAB, 0xAB));
  EXPECT_EQ(JIX_WINPaletteIndexToRGB(0x00ABCDEF), 0x00ABCDEFu);
}

TEST_F(WinColorTest, ColourReferencesOnPaletteDisplay) {
  JIX_TEST_IN_OWN_PROCESS();
  palette_display();
  EXPECT_EQ(JIX_WINColorRef(300), win_palette_index(235));
  EXPECT_EQ(JIX_WINColorRef(17), win_palette_index(17));
  EXPECT_EQ(JIX_WINColorRef(static_cast<JIX_ULONG>(-1)), win_palette_index(235));
  EXPECT_EQ(JIX_WINMaskColor(300), win_palette_index(235));
  win_state().palette[17] = RasterPaletteEntry{1, 2, 3, kRasterPaletteAnimate};
  EXPECT_EQ(JIX_WINPaletteIndexToRGB(win_palette_index(17)), win_rgb(1, 2, 3));
  // A colour drawn on the palette display stores the index.
  JIX_GR_ATTR attr{};
  attr.color = 300;
  JIX_WINErase(&attr);
  EXPECT_EQ(image().pixel(3, 3), 235u);
  EXPECT_EQ(image().format(), RasterFormat::kIndex8);
}

TEST_F(WinColorTest, EveryFunctionThroughEveryMaskAgainstNumpy) {
  JIX_TEST_IN_OWN_PROCESS();
  // Mask sets: none, kRefMask, channel 1, 2, 3 (the fill's own channel).
  for (int set = 0; set < 5; ++set) {
    for (int k = 0; k < 16; ++k) {
      true_colour(true);
      write_mask(set == 1 ? win_pixel_to_ref(kRefMask) : 0xFFFFFF);
      win_state().function = k;
      load(kRefDst);
      jixtest::captured().clear();
      fill_all(set >= 2 ? set - 1 : 0);
      EXPECT_EQ(diff(kRefPrimitive + (set * 16 + k) * kPixels), "") << "set " << set << " function " << k;
      const bool unmaskable = k == 2 || k == 6 || k == 8 || k == 9 || k == 14;
      EXPECT_EQ(count_of(jixtest::captured(), "Write-masking unavailable for this operation."),
                set > 0 && unmaskable ? 1 : 0)
          << "set " << set << " function " << k;
      // A channel's mask lasts for the operation only.
      EXPECT_EQ(win_state().write_mask, set == 1 ? win_pixel_to_ref(kRefMask) : 0xFFFFFFu);
    }
  }
}

TEST_F(WinColorTest, MaskedPrimitivesOfEveryKind) {
  JIX_TEST_IN_OWN_PROCESS();
  // Pixel, line and rectangle through mask 0x00FF00 with copy: only green
  // changes, to 0x34.
  write_mask(0x00FF00);
  win_state().function = 3;
  const uint32_t colour = win_rgb(0x12, 0x34, 0x56);
  JIX_WIN_DC dc = win_state().target;
  for (int kind : {JIX_WIN_PRIM_PIXEL, JIX_WIN_PRIM_LINE, JIX_WIN_PRIM_RECT}) {
    load(kRefDst);
    image().take_dirty();
    JIX_WIN_PRIM_ARGS a;
    a.x = 9;
    a.y = 4;
    a.rect = RasterRect{0, 0, kRefWidth, kRefHeight};
    dc->move_to(1, 4);
    win_primitive(kind, dc, colour, a);
    const RasterRect touched = image().dirty();
    EXPECT_FALSE(touched.empty()) << kind;
    for (int i = 0; i < kPixels; ++i) {
      const int x = i % kRefWidth, y = i / kRefWidth;
      const bool in = x >= touched.left && x < touched.right && y >= touched.top && y < touched.bottom;
      const uint32_t want = in ? (kRefDst[i] & 0xFF00FF) | 0x003400 : kRefDst[i];
      ASSERT_EQ(image().pixel(x, y), want) << kind << " at " << x << "," << y;
    }
  }
}

TEST_F(WinColorTest, BlockTransferCodesThroughEveryMask) {
  JIX_TEST_IN_OWN_PROCESS();
  RasterImage src_img(kRefWidth, kRefHeight, RasterFormat::kRgb32);
  for (int i = 0; i < kPixels; ++i) src_img.store(i % kRefWidth, i / kRefWidth, kRefSrc[i]);
  RasterContext src;
  src.select_image(&src_img);
  for (int set = 0; set < 5; ++set) {
    for (int k = 0; k < 16; ++k) {
      load(kRefDst);
      write_mask(set == 1 ? win_pixel_to_ref(kRefMask) : 0xFFFFFF);
      win_state().function = k;
      JIX_WIN_DC dc = win_state().target;
      const RasterBrush before = dc->brush();
      {
        WinChannelMask channel(set >= 2 ? set - 1 : 0);
        uint32_t code = 0;
        JIX_WINSelectBlitRop(dc, &code, 1);
        EXPECT_EQ(code, set == 0 ? kRefTernary[k] : kRefMaskedTernary[k]);
        raster_bit_blt(*dc, 0, 0, kRefWidth, kRefHeight, &src, 0, 0, code);
        JIX_WINSelectBlitRop(dc, nullptr, 0);
      }
      EXPECT_EQ(dc->brush().kind, before.kind);
      EXPECT_EQ(dc->brush().color, before.color);
      EXPECT_EQ(diff(kRefTransfer + (set * 16 + k) * kPixels), "") << "set " << set << " function " << k;
    }
  }
}

TEST_F(WinColorTest, EraseThroughChannelTwoKeepsTheMask) {
  JIX_TEST_IN_OWN_PROCESS();
  load(kRefDst);
  win_state().function = 6;  // erase does not follow the function
  JIX_GR_ATTR attr{};
  attr.color = static_cast<JIX_LONG>(win_rgb(0x12, 0x34, 0x56));
  attr.channel = 2;
  JIX_WINErase(&attr);
  std::vector<uint32_t> want(kRefDst, kRefDst + kPixels);
  for (uint32_t &v : want) v = (v & 0xFF00FF) | 0x003400;
  EXPECT_EQ(diff(want.data()), "");
  EXPECT_EQ(win_state().write_mask, 0xFFFFFFu);
  // Unmasked, the whole pixmap takes the colour.
  attr.channel = 0;
  JIX_WINErase(&attr);
  want.assign(kPixels, 0x123456);
  EXPECT_EQ(diff(want.data()), "");
}

TEST_F(WinColorTest, MaskedEraseOfAWriteMask) {
  JIX_TEST_IN_OWN_PROCESS();
  load(kRefDst);
  write_mask(win_pixel_to_ref(kRefMask));
  JIX_WINErase(nullptr);  // !P.BACKGROUND, 0
  std::vector<uint32_t> want(kRefDst, kRefDst + kPixels);
  for (uint32_t &v : want) v &= ~kRefMask & 0xFFFFFF;
  EXPECT_EQ(diff(want.data()), "");
}

TEST_F(WinColorTest, LoadColoursFillsWhatTheTableHolds) {
  JIX_TEST_IN_OWN_PROCESS();
  palette_display();
  UCHAR *map = JIX_ColorMapAddr();
  for (int i = 0; i < 256; ++i) {
    map[i] = static_cast<UCHAR>(i);
    map[256 + i] = static_cast<UCHAR>(255 - i);
    map[512 + i] = 7;
  }
  const RasterPalette before = win_state().palette;
  JIX_WINLoadColors(230, 20);
  const RasterPalette &pal = win_state().palette;
  ASSERT_EQ(pal.size(), 236);
  int changed = 0;
  for (int i = 0; i < 236; ++i) {
    if (pal.rgb(i) != before.rgb(i)) ++changed;
    if (i >= 230) {
      EXPECT_EQ(pal.rgb(i), win_rgb(uint32_t(i), uint32_t(255 - i), 7)) << i;
    }
  }
  EXPECT_EQ(changed, 6);
  // A start past the table changes nothing.
  const RasterPalette after = win_state().palette;
  JIX_WINLoadColors(240, 5);
  for (int i = 0; i < 236; ++i) EXPECT_EQ(win_state().palette.rgb(i), after.rgb(i));
}

TEST_F(WinColorTest, ChannelBrushMasks) {
  JIX_TEST_IN_OWN_PROCESS();
  uint32_t m = 0;
  EXPECT_EQ(JIX_WINChannelBrush(1, &m).color, 0xFFu);
  EXPECT_EQ(m, 0xFFu);
  JIX_WINChannelBrush(2, &m);
  EXPECT_EQ(m, 0xFF00u);
  JIX_WINChannelBrush(3, &m);
  EXPECT_EQ(m, 0xFF0000u);
  // Without decomposition a channel leaves the mask alone.
  true_colour(false);
  {
    WinChannelMask c(2);
    EXPECT_EQ(win_state().write_mask, 0xFFFFFFu);
  }
}

// The 8-bit palette display of the headless window system.
// The window system is chosen once in a process, here the 8-bit headless
// one: each test runs in a process of its own.
class WinPalette8Test : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    if (!jixtest::running_alone()) return;  // the test runs again alone
    setenv("JIX_WINDOW_SYSTEM", "headless8", 1);
    StatementTest::SetUp();
    JIX_WINWindow(0, nullptr, nullptr);
    ASSERT_EQ(win_device().window, 0);
  }
  void TearDown() override {
    if (jixtest::running_alone()) JIX_WINResetSession();
  }
  static uint32_t shown_index(int x, int y) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(winsys::headless::presented_indices(win_state().target_hwnd, &px, &w, &h));
    return px.empty() ? 999u : px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
  static uint32_t shown_rgb(int x, int y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(winsys::headless::presented_image(win_state().target_hwnd, &px, &w, &h));
    return px.empty() ? 0xFFFFFFFFu : px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
};

TEST_F(WinPalette8Test, ColourBeyondTheTableAndLoadingColours) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(win_device().table_size, 236);
  EXPECT_EQ(win_device().n_colors, 236);
  EXPECT_EQ(win_state().true_color, 0);
  JIX_GR_ATTR a{};
  a.color = 300;
  a.thick = 1;
  JIX_GR_POINT p{}, q{};
  p.i.x = 5;
  q.i.x = 50;
  p.i.y = q.i.y = win_device().y_size - 1 - 7;  // native row 7
  JIX_WINDraw(&p, &q, &a);
  JIX_WINEmpty();
  EXPECT_EQ(shown_index(20, 7), 235u);
  // New colours for entries 230 .. 249: six fit the table, and the window
  // shows them at once.
  UCHAR *map = JIX_ColorMapAddr();
  for (int i = 230; i < 250; ++i) {
    map[i] = static_cast<UCHAR>(i - 200);
    map[256 + i] = 0;
    map[512 + i] = 0x80;
  }
  const RasterPalette before = win_state().palette;
  JIX_WINLoadColors(230, 20);
  EXPECT_EQ(win_state().palette.size(), 236);
  EXPECT_EQ(shown_rgb(20, 7), 0x230080u);
  EXPECT_EQ(shown_index(20, 7), 235u);
  int changed = 0;
  for (int i = 0; i < 236; ++i) changed += win_state().palette.rgb(i) != before.rgb(i);
  EXPECT_EQ(changed, 6);
}

}  // namespace
