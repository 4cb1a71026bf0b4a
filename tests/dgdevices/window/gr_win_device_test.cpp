// DEVICE on the WIN device, headless, for what the language cannot see: the
// values stored straight into the device state, the mask brush, copies
// between windows with and without a backing store (and what they repaint),
// the class cursor, the window position.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "support/win_fixture.hpp"
#include "windows/headless/headless.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinDevice);

namespace hl = jix::winsys::headless;

class WinDevice : public jixtest::WinDeviceTest {
 protected:
  static jix::RasterImage &image(int index) { return *jix::win_record_context(record(index))->image(); }
};

TEST_F(WinDevice, KeywordsStoreStraightIntoTheState) {
  run("device, set_character_size=[11, 17], retain=7, set_write_mask='0000FF'x");
  const JIX_DEVICE &d = jix::win_device();
  const JIX_WIN_STATE &s = jix::win_state();
  EXPECT_EQ(d.x_ch_size, 11);
  EXPECT_EQ(d.y_ch_size, 17);
  EXPECT_EQ(s.retain_default, 2);
  EXPECT_EQ(s.write_mask, 0xFFu);
  // Masked mode: a mask brush of the mask's colour.
  EXPECT_EQ(s.mask_brush.kind, jix::RasterBrush::kSolid);
  EXPECT_EQ(s.mask_brush.color, JIX_WINMaskColor(0xFF));
  // All bits, or no decomposition, need no brush.
  run("device, set_write_mask='FFFFFF'x");
  EXPECT_EQ(jix::win_state().mask_brush.kind, jix::RasterBrush::kNull);
  run("device, decomposed=0 & device, set_write_mask='00FF00'x & device, decomposed=1");
  EXPECT_EQ(jix::win_state().mask_brush.kind, jix::RasterBrush::kNull);
  run("device, set_write_mask='FFFFFF'x");
}

// A window without a backing store copied into one with a backing store:
// the pixels arrive in the store and the destination rectangle is shown at
// the next pass.
TEST_F(WinDevice, CopyFromAWindowWithoutBackingStore) {
  run("window, 1, xsize=10, ysize=8, retain=0 & window, 2, xsize=12, ysize=9, retain=2");
  ASSERT_EQ(record(1)->backing, nullptr);
  ASSERT_NE(record(2)->backing, nullptr);
  jix::RasterImage &from = image(1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) from.store(x, y, static_cast<uint32_t>(y * 16 + x));
  // Source (2, 1) .. (5, 3) in device coordinates (y up), to (6, 4).
  run("device, copy=[2, 1, 4, 3, 6, 4, 1]");
  jix::win_show_drawings();
  jix::RasterImage &to = image(2);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 4; ++i) {
      const int src_y = 8 - 1 - 3 + r;  // client height - Ys - ny + r
      const int dst_y = 9 - 4 - 3 + r;  // Y_SIZE - Yd - ny + r
      EXPECT_EQ(to.pixel(6 + i, dst_y), static_cast<uint32_t>(src_y * 16 + 2 + i)) << i << "," << r;
    }
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(hl::presented_image(record(2)->hwnd, &shown, &w, &h));
  EXPECT_EQ(shown[static_cast<size_t>((9 - 4 - 3) * 12 + 6)], to.pixel(6, 2));
  EXPECT_EQ(shown[0], 0u);
}

// A copy within one window sees the picture as it was before the copy,
// and follows the graphics function.
TEST_F(WinDevice, CopyWithinAWindowReadsTheOldPictureAndUsesTheFunction) {
  run("window, 0, xsize=6, ysize=1");
  jix::RasterImage &img = image(0);
  for (int x = 0; x < 6; ++x) img.store(x, 0, static_cast<uint32_t>(x + 1) * 0x010101u);
  run("device, copy=[0, 0, 4, 1, 1, 0]");
  const uint32_t want[6] = {0x010101, 0x010101, 0x020202, 0x030303, 0x040404, 0x060606};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(img.pixel(x, 0), want[x]) << x;
  run("device, set_graphics_function=6 & device, copy=[0, 0, 1, 1, 5, 0] & device, set_graphics_function=3");
  EXPECT_EQ(img.pixel(5, 0), 0x060606u ^ 0x010101u);
  EXPECT_EQ(code_of("device, copy=[0, 0, 4, 0, 1, 0]"), JIX_M_BADARGVAL);
}

TEST_F(WinDevice, CursorsReplaceTheClassCursor) {
  run("window, 0, xsize=20, ysize=20");
  const jix::winsys::WindowId hwnd = record(0)->hwnd;
  hl::WindowFacts f;
  run("device, /cursor_crosshair");
  ASSERT_TRUE(hl::window_facts(hwnd, &f));
  const jix::winsys::CursorId cross = f.class_cursor;
  EXPECT_NE(cross, 0u);
  std::string shape;
  uint16_t rows[16], mask[16];
  int hx = 0, hy = 0;
  ASSERT_TRUE(hl::cursor_rows(cross, rows, mask, &hx, &hy, &shape));
  // Both flags together change nothing.
  run("device, /cursor_crosshair, /cursor_original");
  ASSERT_TRUE(hl::window_facts(hwnd, &f));
  EXPECT_EQ(f.class_cursor, cross);
  // An image with its hot spot; the next call starts from (0, 0) again.
  // The image sits in the middle of the 32 x 32 system cursor, bit 0 of a
  // row leftmost, the hot spot's row counted from the bottom.
  run("device, cursor_image=intarr(16) + 255, cursor_xy=[3, 9]");
  ASSERT_TRUE(hl::window_facts(hwnd, &f));
  std::vector<uint8_t> and_plane, xor_plane;
  int width = 0, height = 0;
  ASSERT_TRUE(hl::cursor_planes(f.class_cursor, &and_plane, &xor_plane, &width, &height, &hx, &hy));
  EXPECT_EQ(and_plane[8 * 4 + 1], 0x00);  // pixels 0..7 of image row 0: black
  EXPECT_EQ(and_plane[8 * 4 + 2], 0xff);  // 8..15: transparent
  EXPECT_EQ(xor_plane[8 * 4 + 1], 0x00);
  EXPECT_EQ(hx, 8 + 3);
  EXPECT_EQ(hy, 8 + 15 - 9);
  run("device, cursor_image=intarr(16) + 1");
  ASSERT_TRUE(hl::window_facts(hwnd, &f));
  ASSERT_TRUE(hl::cursor_planes(f.class_cursor, &and_plane, &xor_plane, &width, &height, &hx, &hy));
  EXPECT_EQ(hx, 8);
  EXPECT_EQ(hy, 23);
  // A pixmap takes no cursor.
  run("window, 3, xsize=4, ysize=4, /pixmap");
  EXPECT_EQ(code_of("device, /cursor_original"), JIX_M_WINDOW_NOPIXMAP);
}

TEST_F(WinDevice, WindowPositionIsTheClientCorner) {
  run("window, 0, xsize=100, ysize=50, xpos=30, ypos=40");
  int x = 0, y = 0;
  ASSERT_TRUE(jix::winsys::client_origin(record(0)->hwnd, &x, &y));
  // No frame on the headless display: the left edge and the bottom edge.
  EXPECT_EQ(run("device, get_window_position=p & print, p, format='(i0, 1x, i0)'"),
            std::to_string(x) + " " + std::to_string(y + 50) + "\n");
}

}  // namespace
