// Direct-graphics draw widgets on the headless back end: a WIN window inside
// the widget's base that becomes the current window of the device with its
// size, the scroll frame of a scrolling one with its bars, the window of an
// APP_SCROLL drawing, what the device draws shown in it, and the windows
// following size changes and relayout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/headless/headless.hpp"
#include "windows/w_draw.hpp"
#include "windows/w_events.hpp"
#include "windows/w_move.hpp"
#include "windows/w_prop.hpp"
#include "windows/widget_window_fixture.hpp"

namespace ws = jix::winsys;

namespace {

// Drives draw widgets through statements and checks the result on both sides: the device's own
// variables, such as !d, and the window system's view of the windows behind each widget record.
// TearDown in the base class resets the widgets, so a test may leave its base open.
class DrawWidget : public jixtest::WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the
    // statement below would still run on another back end.
    if (IsSkipped()) return;
    run("set_plot, 'WIN'");
  }
  // The drawing window and its scroll frame are linked to each other by a window property, so the
  // same lookup on the frame leads back to the drawing.
  static ws::WindowId frame_of(const char *name) { return JIX_WinPropGetLinkedWindow(var(name)->top_window); }
};

TEST_F(DrawWidget, ADirectGraphicsDrawWidgetBecomesTheCurrentWindowWithItsSize) {
  run("b = widget_base() & d = widget_draw(b, xsize=300, ysize=200) & widget_control, b, /realize & "
      "widget_control, d, get_value=win");
  // The spacing is part of the check: the two comparisons print as bytes, four columns each, and
  // the sizes as longs, twelve columns each.
  EXPECT_EQ(run("print, win eq !d.window, win ge 32, !d.x_size, !d.x_vsize, !d.y_size, !d.y_vsize"),
            "   1   1         300         300         200         200\n");
  WIDGET_REC *d = var("d");
  EXPECT_EQ(ws::window_class(d->top_window), "JIXL1GraphicWindow");
  // Without scrolling there is no frame between the two, so the parent is the base's client window
  // itself.
  EXPECT_EQ(ws::parent_window(d->top_window), var("b")->client_window);
  EXPECT_EQ(JIX_WinWidgetFromWindow(d->top_window), d);
  // What the device draws shows in the widget's window.
  run("erase, 'FF0000'x & empty");
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  // These stop the test on failure because the pixel index below relies on a filled buffer of 300
  // by 200.
  ASSERT_TRUE(ws::headless::presented_image(d->top_window, &pixels, &w, &h));
  ASSERT_EQ(w, 300);
  ASSERT_EQ(h, 200);
  // Row 150, column 100 of rows 300 wide. The device's colour has red in its lowest byte, so
  // 'FF0000'x is blue, while the presented pixel has blue lowest; the mask drops the top byte.
  EXPECT_EQ(pixels[150 * 300 + 100] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(DrawWidget, ScrollingDrawingsHaveAFrameWithBarsOverTheDrawingArea) {
  struct Case {
    const char *sizes;
    int hmax, hpage, vmax, vpage;
  };
  // A bar's maximum is the drawing's size less one and its page is the viewport's size: 500 wide
  // in a viewport of 200 gives 499 and 200.
  const Case cases[] = {
      {"xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=100", 499, 200, 399, 100},
      // The vertical bar is not needed: the horizontal one loses its extent.
      {"xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=400", 499 - 16, 200, 399, 400},
  };
  for (const Case &c : cases) {
    run(("b = widget_base() & d = widget_draw(b, " + std::string(c.sizes) + ") & widget_control, b, /realize")
            .c_str());
    const ws::WindowId frame = frame_of("d");
    ASSERT_NE(frame, ws::kNoWindow) << c.sizes;
    EXPECT_EQ(ws::parent_window(var("d")->top_window), frame);
    EXPECT_EQ(JIX_WinPropGetLinkedWindow(frame), var("d")->top_window);
    ws::ScrollInfo h, v;
    ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &h));
    ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kVertical, &v));
    EXPECT_EQ(h.max, c.hmax) << c.sizes;
    EXPECT_EQ(h.page, c.hpage) << c.sizes;
    EXPECT_EQ(v.max, c.vmax) << c.sizes;
    EXPECT_EQ(v.page, c.vpage) << c.sizes;
    int w = 0, hh = 0;
    ASSERT_TRUE(ws::client_size(var("d")->top_window, &w, &hh));
    EXPECT_EQ(w, 500);
    EXPECT_EQ(hh, 400);
    // Each case reuses the variables b and d, so the old tree goes first; the frame handle was
    // saved above because the record is gone by then.
    run("widget_control, b, /destroy");
    EXPECT_FALSE(ws::window_exists(frame));
  }
}

TEST_F(DrawWidget, AnAppScrollDrawingIsAsLargeAsTheSmallerOfDrawingAndViewport) {
  run("b = widget_base() & d = widget_draw(b, xsize=50, ysize=40, x_scroll_size=200, y_scroll_size=100, "
      "/app_scroll) & e = widget_draw(b, xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=100, /app_scroll) & "
      "widget_control, b, /realize");
  // d is smaller than its viewport on both axes and keeps 50 by 40; e is larger on both and is
  // held to 200 by 100.
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(var("d")->top_window, &w, &h));
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 40);
  ASSERT_TRUE(ws::client_size(var("e")->top_window, &w, &h));
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
}

TEST_F(DrawWidget, DestroyingTheWidgetFreesItsWinWindow) {
  run("b = widget_base() & d = widget_draw(b, xsize=30, ysize=20) & widget_control, b, /realize & "
      "widget_control, d, get_value=win");
  // Saved while the widget lives, to compare with the current window once it is destroyed.
  const long win = number("print, win");
  run("widget_control, d, /destroy");
  EXPECT_NE(number("print, !d.window"), win);
  EXPECT_NE(code_of("wset, win"), 0);
}

TEST_F(DrawWidget, AScrollingDrawingFollowsItsDrawingSize) {
  // The width changes after realization, so windows that already exist must follow: 800 wide gives
  // a maximum of 799.
  run("b = widget_base() & d = widget_draw(b, xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=100) & "
      "widget_control, b, /realize & widget_control, d, draw_xsize=800");
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(var("d")->top_window, &w, &h));
  EXPECT_EQ(w, 800);
  ws::ScrollInfo info;
  ASSERT_TRUE(ws::scroll_info(frame_of("d"), ws::ScrollBar::kHorizontal, &info));
  EXPECT_EQ(info.max, 799);
  EXPECT_EQ(var("d")->native.draw.scrollbars_on, 1);
}

TEST_F(DrawWidget, ANewScreenSizeResizesTheFrameAndTheBarsFollowTheView) {
  run("b = widget_base() & d = widget_draw(b, xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=100) & "
      "widget_control, b, /realize & widget_control, d, scr_xsize=150, scr_ysize=120");
  const ws::WindowId frame = frame_of("d");
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(frame, &w, &h));
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 120);
  ws::ScrollInfo info;
  ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &info));
  // Only the page follows the view, from 200 to 150 here and from 100 to 120 vertically; the
  // maximum stays at 499 because the drawing is still 500 wide.
  EXPECT_EQ(info.page, 150);
  EXPECT_EQ(info.max, 499);
  ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kVertical, &info));
  EXPECT_EQ(info.page, 120);
  // The drawing keeps its size inside.
  ASSERT_TRUE(ws::client_size(var("d")->top_window, &w, &h));
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 400);
}

}  // namespace

namespace {

// Skipped when this process has already settled on a window system other than Qt.
class QtDrawWidget : public jixtest::QtOffscreenTest {};

TEST_F(QtDrawWidget, TheDrawingWindowIsAChildOfItsBaseWithTheDrawingsSize) {
  // This fixture's SetUp leaves the device alone, so the statement selects WIN itself; wset makes
  // the widget's window current, which the !d.x_size check below depends on.
  ASSERT_EQ(code_of("set_plot, 'WIN' & b = widget_base() & d = widget_draw(b, xsize=64, ysize=48) & "
                    "widget_control, b, /realize & widget_control, d, get_value=win & wset, win & "
                    "erase, '00FF00'x & empty"),
            0);
  EXPECT_EQ(number("print, !d.x_size"), 64);
  WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
  WIDGET_REC *b = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, b")));
  ASSERT_TRUE(d && b);
  EXPECT_EQ(ws::parent_window(d->top_window), b->client_window);
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(d->top_window, &w, &h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(number("print, widget_info(d, /realized)"), 1);
}

}  // namespace
