// The WIN device's window table on the headless window system: placement
// and titles of new windows, selection after deletion, windows destroyed
// behind the device's back, resizing with and without a backing store, the
// colour ramp of the init slot and session reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/win_fixture.hpp"
#include "windows/headless/headless.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinNoDisplayTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(WinPaletteTest);

namespace hl = jix::winsys::headless;

class WinTest : public jixtest::WinDeviceTest {
 protected:
  static hl::WindowFacts facts(int index) {
    hl::WindowFacts f;
    JIX_WIN_WINDOW *w = record(index);
    EXPECT_NE(w, nullptr) << "window " << index;
    if (w) {
      EXPECT_TRUE(hl::window_facts(w->hwnd, &f));
    }
    return f;
  }
};

// The first WINDOW opens window 0 at the top right of the work area, titled
// "JIX 0", of half the screen's size.
TEST_F(WinTest, FirstWindowTopRightOfDefaultSize) {
  run("window");
  const JIX_DEVICE &d = jix::win_device();
  EXPECT_EQ(d.window, 0);
  EXPECT_EQ(d.x_size, 640);
  EXPECT_EQ(d.y_size, 512);
  EXPECT_FLOAT_EQ(d.aspect, 1.25f);
  hl::WindowFacts f = facts(0);
  EXPECT_EQ(f.title, "JIX 0");
  EXPECT_EQ(f.x, 1280 - 640);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.height, 512);
  EXPECT_TRUE(f.visible);
  // A second WINDOW,0 replaces the window.
  const jix::winsys::WindowId first = record(0)->hwnd;
  run("window, 0, xsize=50, ysize=40");
  EXPECT_NE(record(0)->hwnd, first);
  EXPECT_FALSE(jix::winsys::window_exists(first));
  EXPECT_EQ(jix::win_window_count(), 1);
}

// Even indices go to the top, odd ones to the bottom; the right side when
// the index (less one for odd ones) is a multiple of 4. XPOS alone still
// places y by the corner.
TEST_F(WinTest, CornersByIndex) {
  struct Case {
    int index, x, y;
  } cases[] = {{0, 1180, 0}, {1, 1180, 974}, {2, 0, 0}, {3, 0, 974}, {4, 1180, 0}, {5, 1180, 974}, {6, 0, 0}};
  for (const Case &c : cases) {
    run(("window, " + std::to_string(c.index) + ", xsize=100, ysize=50").c_str());
    hl::WindowFacts f = facts(c.index);
    EXPECT_EQ(f.x, c.x) << c.index;
    EXPECT_EQ(f.y, c.y) << c.index;
  }
  run("window, 9, xsize=100, ysize=50, xpos=17");
  hl::WindowFacts f = facts(9);
  EXPECT_EQ(f.x, 17);
  EXPECT_EQ(f.y, 974);
  run("window, 10, xsize=100, ysize=50, xpos=3, ypos=4, title=''");
  f = facts(10);
  EXPECT_EQ(f.x, 3);
  EXPECT_EQ(f.y, 4);
  EXPECT_EQ(f.title, "");
  run("window, 11, title='Spectra'");
  EXPECT_EQ(facts(11).title, "Spectra");
}

// A window the layer destroys without the device asking frees its record;
// when it was current, the highest remaining window becomes current.
TEST_F(WinTest, WindowDestroyedBehindTheDeviceFreesItsRecord) {
  run("window, 1, xsize=30, ysize=20");
  run("window, 5, xsize=60, ysize=40");
  jix::winsys::destroy_window(record(5)->hwnd);
  EXPECT_EQ(record(5), nullptr);
  EXPECT_EQ(jix::win_device().window, 1);
  EXPECT_EQ(jix::win_device().x_size, 30);
  jix::winsys::destroy_window(record(1)->hwnd);
  EXPECT_EQ(jix::win_device().window, -1);
  EXPECT_EQ(jix::win_device().x_size, 640);
  EXPECT_EQ(jix::win_state().target, nullptr);
}

// Pixmaps are never chosen as the next current window.
TEST_F(WinTest, NextWindowSkipsPixmaps) {
  run("window, 2, xsize=20, ysize=20");
  run("window, 30, /pixmap, xsize=5, ysize=5");
  run("window, 9, xsize=40, ysize=40");
  run("wdelete, 9");
  EXPECT_EQ(jix::win_device().window, 2);
  EXPECT_EQ(jix::win_device().x_size, 20);
}

// The user resizing a window with a backing store keeps the old picture at
// the top left of a new store of the new size; without one the drawing
// image follows the window and is black beyond the old picture. A minimised
// window leaves the sizes alone.
TEST_F(WinTest, ResizeKeepsThePictureTopLeft) {
  for (int retain : {1, 0}) {
    run(("window, 3, xsize=20, ysize=10, retain=" + std::to_string(retain)).c_str());
    JIX_WIN_WINDOW *w = record(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->backing != nullptr, retain != 0);
    jix::RasterImage *image = jix::win_record_context(w)->image();
    ASSERT_EQ(image->width(), 20);
    image->store(19, 9, 0x123456);
    image->store(0, 0, 0xABCDEF);
    hl::user_resize(w->hwnd, 30, 25);
    w = record(3);
    image = jix::win_record_context(w)->image();
    EXPECT_EQ(image->width(), 30);
    EXPECT_EQ(image->height(), 25);
    EXPECT_EQ(image->pixel(19, 9), 0x123456u) << retain;
    EXPECT_EQ(image->pixel(0, 0), 0xABCDEFu) << retain;
    EXPECT_EQ(image->pixel(29, 24), 0u) << retain;
    EXPECT_EQ(jix::win_state().target, jix::win_record_context(w));
    EXPECT_EQ(jix::win_device().x_size, 30);
    EXPECT_EQ(jix::win_device().y_size, 25);
    jix::winsys::Message m;
    m.kind = jix::winsys::MsgKind::kSize;
    m.minimized = true;
    hl::post(w->hwnd, m);
    jix::winsys::pump_messages();
    EXPECT_EQ(jix::win_device().x_size, 30);
    EXPECT_EQ(jix::win_device().y_size, 25);
  }
}

// Session reset frees windows, pixmaps and a window whose destruction never
// comes back through the window procedure (as one placed in a foreign
// window), with its backing store, and ends with an empty table.
TEST_F(WinTest, SessionResetEmptiesTheTable) {
  run("window, 0, xsize=20, ysize=20");
  run("window, /free, xsize=20, ysize=20");
  run("window, 7, /pixmap, xsize=8, ysize=8");
  run("window, /free, /pixmap, xsize=8, ysize=8");
  JIX_WIN_WINDOW *attached = JIX_WINWindowFind(12, 1);
  ASSERT_NE(attached, nullptr);
  attached->flags = JIX_WIN_F_NATIVE | JIX_WIN_F_ATTACHED;
  attached->hwnd = 0xDEAD;  // a window the layer does not know
  attached->retain = 1;
  attached->backing = jix::win_make_context(10, 10, &attached->backing_saved);
  EXPECT_EQ(jix::win_window_count(), 5);
  jix::win_state().retain_default = 0;
  JIX_WINResetSession();
  EXPECT_EQ(jix::win_window_count(), 0);
  EXPECT_TRUE(hl::windows().empty());
  EXPECT_EQ(jix::win_device().window, -1);
  EXPECT_EQ(jix::win_state().retain_default, JIX_PrefValueJIX_GR_WIN_RETAIN());
  // Freed numbers are handed out again.
  run("window, /free, /pixmap");
  EXPECT_EQ(jix::win_device().window, 33);
}

// WDELETE frees a window attached to a foreign window at once.
TEST_F(WinTest, WDeleteFreesAnAttachedWindowAtOnce) {
  JIX_WIN_WINDOW *attached = JIX_WINWindowFind(4, 1);
  attached->flags = JIX_WIN_F_NATIVE | JIX_WIN_F_ATTACHED;
  attached->hwnd = 0xBEEF;
  attached->retain = 2;
  attached->backing = jix::win_make_context(10, 10, &attached->backing_saved);
  run("wdelete, 4");
  EXPECT_EQ(record(4), nullptr);
  EXPECT_EQ(jix::win_window_count(), 0);
}

// A SET_HWND that names no valid window (every id on the headless system)
// gives a new window of the device's own.
TEST_F(WinTest, InvalidForeignIdGivesANewWindow) {
  run("window, 6, set_hwnd=123456789LL, xsize=40, ysize=30");
  JIX_WIN_WINDOW *w = record(6);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->flags, JIX_WIN_F_NATIVE);
  EXPECT_EQ(facts(6).title, "JIX 6");
  EXPECT_EQ(jix::win_device().x_size, 40);
}

// The init slot's grey ramp: nothing for a table of 256, i * 255 / (n - 1)
// below that, and black alone for a table of one entry.
TEST_F(WinTest, InitLoadsTheGreyRamp) {
  UCHAR *map = JIX_ColorMapAddr();
  JIX_DEVICE &d = jix::win_device();
  const JIX_LONG saved = d.table_size;
  map[5] = 77;
  d.table_size = 256;
  JIX_WINInit();
  EXPECT_EQ(map[5], 77);
  d.table_size = 6;
  JIX_WINInit();
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(map[256 * c + i], i * 51) << i;
  map[0] = map[256] = map[512] = 99;
  d.table_size = 1;
  JIX_WINInit();
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[256], 0);
  EXPECT_EQ(map[512], 0);
  d.table_size = saved;
}

// Display facts of the headless true-colour display.
TEST_F(WinTest, DisplayFacts) {
  const JIX_DEVICE &d = jix::win_device();
  const JIX_WIN_STATE &s = jix::win_state();
  EXPECT_EQ(s.screen_width, 1280);
  EXPECT_EQ(s.screen_height, 1024);
  EXPECT_EQ(d.table_size, 256);
  EXPECT_EQ(d.n_colors, 16777216);
  EXPECT_EQ(s.true_color, 1);
  EXPECT_EQ(s.decomposed, 1);
  EXPECT_NEAR(d.x_px_cm, 1280 / 33.8, 1e-3);
  EXPECT_NEAR(d.y_px_cm, 1024 / 27.0, 1e-3);
  EXPECT_EQ(d.flags, 0x501BC);
  EXPECT_EQ(s.function, 3);
}

}  // namespace

namespace {

// Without a display WINDOW fails as a window that cannot be made, leaves no
// record behind and the program goes on; pixmaps still work, and the
// toolkit is never started.
class WinNoDisplayTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    for (const char *name : {"JIX_WINDOW_SYSTEM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    StatementTest::SetUp();
    run("set_plot, 'WIN'");
  }
  void TearDown() override { JIX_WINResetSession(); }
};

TEST_F(WinNoDisplayTest, WindowFailsPixmapsWork) {
  EXPECT_EQ(code_of("window, 2"), -566);
  EXPECT_EQ(jix::win_window_count(), 0);
  EXPECT_EQ(jix::win_device().window, -1);
  run("window, 3, /pixmap, xsize=40, ysize=30");
  EXPECT_EQ(run("print, !d.window, !d.x_size, !d.y_size"), "           3          40          30\n");
  EXPECT_EQ(code_of("wshow, 3"), -558);
  EXPECT_EQ(code_of("cursor, x, y, /nowait"), -558);
  run("wdelete, 3");
  EXPECT_EQ(jix::win_window_count(), 0);
  EXPECT_FALSE(jix::winsys::application_exists());
}

}  // namespace

namespace {

// On the 8-bit palette display: 236 entries for programs, index images, and
// the first context set-up takes the top entry as the pen and lowers
// !P.COLOR to it.
class WinPaletteTest : public jixtest::WinDeviceTest {
 protected:
  const char *window_system() const override { return "headless8"; }
};

TEST_F(WinPaletteTest, PaletteDisplayFacts) {
  const JIX_DEVICE &d = jix::win_device();
  JIX_WIN_STATE &s = jix::win_state();
  EXPECT_EQ(d.table_size, 236);
  EXPECT_EQ(d.n_colors, 236);
  EXPECT_EQ(s.true_color, 0);
  EXPECT_EQ(s.decomposed, 0);
  EXPECT_EQ(s.reserved_colors, 20);
  EXPECT_EQ(s.displayable_colors, 256);
  ASSERT_EQ(s.palette.size(), 236);
  EXPECT_EQ(s.palette[118].red, static_cast<uint8_t>(118.0 / 236 * 255));
  EXPECT_TRUE(s.palette[5].flags & jix::kRasterPaletteAnimate);
  s.thickness = 0;
  s.have_pen = 0;
  JIX_PlotComAddr()->color = 255;
  run("window, /pixmap, xsize=4, ysize=4");
  EXPECT_EQ(s.thickness, 1);
  EXPECT_EQ(s.linestyle, 1);
  EXPECT_EQ(s.pen_color, jix::win_palette_index(235));
  EXPECT_EQ(JIX_PlotComAddr()->color, 235);
  ASSERT_NE(s.target, nullptr);
  EXPECT_EQ(s.target->image()->format(), jix::RasterFormat::kIndex8);
}

}  // namespace

// Leaving graphics flushes the buffered polyline into the window; an
// iconified window is shown whole again.
TEST_F(WinTest, LeavingGraphicsFlushesThePolylineAndShowsAnIconicWindow) {
  run("window, 0, xsize=40, ysize=30");
  JIX_DEVICE &d = jix::win_device();
  ASSERT_NE(d.leave_graphics, nullptr);
  const jix::winsys::WindowId window = record(0)->hwnd;
  auto lit = [&] {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(hl::presented_image(window, &pixels, &w, &h));
    int n = 0;
    for (std::uint32_t p : pixels) n += (p & 0xFFFFFF) != 0;
    return n;
  };
  run("plots, [2, 30], [5, 5], /device");
  EXPECT_EQ(lit(), 0);  // still in the polyline buffer
  d.leave_graphics(0);
  EXPECT_EQ(lit(), 29);  // the open polyline has its end pixel
  jix::winsys::iconify_window(window);
  ASSERT_TRUE(jix::winsys::is_iconic(window));
  d.leave_graphics(0);
  EXPECT_EQ(lit(), 29);  // the open polyline has its end pixel
}
