// Direct-graphics draw widgets on the headless back end: a WIN window inside
// the widget's base that becomes the current window of the device with its
// size, the scroll frame of a scrolling one with its bars, the window of an
// APP_SCROLL drawing, what the device draws shown in it, and the windows
// following size changes and relayout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "windows/headless/headless.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/native/w_move.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(DrawWidget);
JIX_TEST_SUITE_IN_OWN_PROCESS(ObjectDrawWidget);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtDrawWidget);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtObjectDrawWidget);

class DrawWidget : public jixtest::WidgetWindowTest {
 public:
  static ws::WindowId frame_of(const char *name) { return JIX_WinPropGetLinkedWindow(var(name)->top_window); }

 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    run("set_plot, 'WIN'");
  }
};

TEST_F(DrawWidget, ADirectGraphicsDrawWidgetBecomesTheCurrentWindowWithItsSize) {
  run("b = widget_base() & d = widget_draw(b, xsize=300, ysize=200) & widget_control, b, /realize & "
      "widget_control, d, get_value=win");
  EXPECT_EQ(run("print, win eq !d.window, win ge 32, !d.x_size, !d.x_vsize, !d.y_size, !d.y_vsize"),
            "   1   1         300         300         200         200\n");
  WIDGET_REC *d = var("d");
  EXPECT_EQ(ws::window_class(d->top_window), "JIXL1GraphicWindow");
  EXPECT_EQ(ws::parent_window(d->top_window), var("b")->client_window);
  EXPECT_EQ(JIX_WinWidgetFromWindow(d->top_window), d);
  // What the device draws shows in the widget's window.
  run("erase, 'FF0000'x & empty");
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ws::headless::presented_image(d->top_window, &pixels, &w, &h));
  ASSERT_EQ(w, 300);
  ASSERT_EQ(h, 200);
  EXPECT_EQ(pixels[150 * 300 + 100] & 0xFFFFFF, 0x0000FFu);
}

// The last points of a line the device gathers are shown once the program
// waits (for an event, in WAIT), not only at the next event's drawing.
TEST_F(DrawWidget, EveryDrawingIsShownWhenTheProgramWaits) {
  run("device, decomposed=1 & b = widget_base() & d = widget_draw(b, xsize=300, ysize=200) & "
      "widget_control, b, /realize & widget_control, d, get_value=win");
  const ws::WindowId window = var("d")->top_window;
  for (const char *waits : {"widget_control, b, timer=0.01 & ev = widget_event(b)", "wait, 0.01"}) {
    SCOPED_TRACE(waits);
    run("wset, win & erase & x = findgen(2000) & "
        "plot, x, x, /nodata, xstyle=5, ystyle=5, xrange=[0, 1999], yrange=[0, 1999], position=[0, 0, 1, 1] & "
        "oplot, x, x * 0 + 1000, color='0000FF'x");
    run(waits);
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(ws::headless::presented_image(window, &pixels, &w, &h));
    int right = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF) == 0xFF0000u) right = std::max(right, x);
    EXPECT_GE(right, w - 2) << "the line ends on the screen at x " << right;
  }
}

TEST_F(DrawWidget, ScrollingDrawingsHaveAFrameWithBarsOverTheDrawingArea) {
  struct Case {
    const char *sizes;
    int hmax, hpage, vmax, vpage;
  };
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
    run("widget_control, b, /destroy");
    EXPECT_FALSE(ws::window_exists(frame));
  }
}

TEST_F(DrawWidget, AnAppScrollDrawingIsAsLargeAsTheSmallerOfDrawingAndViewport) {
  run("b = widget_base() & d = widget_draw(b, xsize=50, ysize=40, x_scroll_size=200, y_scroll_size=100, "
      "/app_scroll) & e = widget_draw(b, xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=100, /app_scroll) & "
      "widget_control, b, /realize");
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
  const long win = number("print, win");
  run("widget_control, d, /destroy");
  EXPECT_NE(number("print, !d.window"), win);
  EXPECT_NE(code_of("wset, win"), 0);
}

TEST_F(DrawWidget, AScrollingDrawingFollowsItsDrawingSize) {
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
  // The frame is the screen size; its bars take their extent of it, and
  // the view is what is left.
  const int bar = ws::style_metric(ws::StyleMetric::kScrollBarExtent);
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(frame, &w, &h));
  EXPECT_EQ(w, 150 - bar);
  EXPECT_EQ(h, 120 - bar);
  ws::ScrollInfo info;
  ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &info));
  EXPECT_EQ(info.page, 150 - bar);
  EXPECT_EQ(info.max, 499);
  ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kVertical, &info));
  EXPECT_EQ(info.page, 120 - bar);
  // The drawing keeps its size inside.
  ASSERT_TRUE(ws::client_size(var("d")->top_window, &w, &h));
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 400);
}

// Object-graphics draw widgets: the widget's window object draws into a
// window made in the widget's base (or its scroll frame).
class ObjectDrawWidget : public jixtest::WidgetWindowTest {
 protected:
  static ws::WindowId frame_of(const char *name) { return DrawWidget::frame_of(name); }
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    jixtest::compile_text_once(
        "function odw_refuses::init, _extra=e\n"
        "  return, 0\n"
        "end\n"
        "pro odw_refuses__define\n"
        "  s = {odw_refuses, inherits JIXgrWindow}\n"
        "end\n"
        "function odw_takes::init, _extra=e\n"
        "  if ~self->JIXgrWindow::init(_extra=e) then return, 0\n"
        "  self.made = 1\n"
        "  return, 1\n"
        "end\n"
        "function odw_takes::made\n"
        "  return, self.made\n"
        "end\n"
        "pro odw_takes__define\n"
        "  s = {odw_takes, inherits JIXgrWindow, made: 0L}\n"
        "end\n");
  }
  void TearDown() override {
    if (!IsSkipped()) run("widget_control, /reset & heap_free, /obj");
  }
  static long live_windows() { return number("print, n_elements(obj_valid(/cast))"); }
};

TEST_F(ObjectDrawWidget, GetValueIsTheWindowObjectThatDrawsIntoTheWidget) {
  run("b = widget_base() & d = widget_draw(b, xsize=120, ysize=80, graphics_level=2) & "
      "widget_control, b, /realize & widget_control, d, get_value=w");
  EXPECT_EQ(run("print, obj_valid(w), obj_isa(w, 'JIXgrWindow')"), "   1   1\n");
  WIDGET_REC *d = var("d");
  ASSERT_NE(d->top_window, ws::kNoWindow);
  EXPECT_EQ(ws::window_class(d->top_window), "JIXGraphicWindow");
  EXPECT_EQ(ws::parent_window(d->top_window), var("b")->client_window);
  EXPECT_EQ(JIX_WinWidgetFromWindow(d->top_window), d);
  EXPECT_EQ(run("w->getproperty, dimensions=dims & print, dims"), "      120.000      80.0000\n");
  run("v = obj_new('JIXgrView', color=[255, 0, 0]) & w->draw, v");
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ws::headless::presented_image(d->top_window, &pixels, &w, &h));
  ASSERT_EQ(w, 120);
  ASSERT_EQ(h, 80);
  EXPECT_EQ(pixels[40 * 120 + 60] & 0xFFFFFF, 0xFF0000u);
  // The window object goes with its widget.
  run("widget_control, b, /destroy");
  EXPECT_EQ(number("print, obj_valid(w)"), 0);
}

TEST_F(ObjectDrawWidget, RetainIsNoneOrKeptByTheProgram) {
  struct Case {
    const char *retain;
    long expected;
  };
  for (const Case &c : {Case{"0", 0}, Case{"1", 0}, Case{"2", 2}}) {
    run((std::string("b = widget_base() & d = widget_draw(b, graphics_level=2, retain=") + c.retain +
         ") & widget_control, b, /realize & widget_control, d, get_value=w")
            .c_str());
    EXPECT_EQ(number("w->getproperty, retain=r & print, r"), c.expected) << "RETAIN=" << c.retain;
    run("widget_control, b, /destroy");
  }
}

TEST_F(ObjectDrawWidget, AClassWhoseInitRefusesFailsTheCreationAndLeavesNoObject) {
  const long before = live_windows();
  run("b = widget_base() & d = widget_draw(b, graphics_level=2, classname='odw_refuses')");
  EXPECT_EQ(code_of("widget_control, b, /realize"), -700);
  EXPECT_EQ(live_windows(), before);
  EXPECT_EQ(number("print, widget_info(d, /valid_id)"), 0);
  // A class whose INIT makes its window part gives an object of that class.
  run("b = widget_base() & d = widget_draw(b, graphics_level=2, classname='odw_takes') & "
      "widget_control, b, /realize & widget_control, d, get_value=w");
  EXPECT_EQ(run("print, obj_isa(w, 'odw_takes'), w->made()"), "   1           1\n");
}

TEST_F(ObjectDrawWidget, AScrollingOneShowsItsViewportOfTheDrawingArea) {
  run("b = widget_base() & d = widget_draw(b, graphics_level=2, xsize=500, ysize=400, x_scroll_size=200, "
      "y_scroll_size=100) & widget_control, b, /realize & widget_control, d, get_value=w");
  const ws::WindowId frame = frame_of("d");
  ASSERT_NE(frame, ws::kNoWindow);
  EXPECT_EQ(ws::parent_window(var("d")->top_window), frame);
  ws::ScrollInfo h, v;
  ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &h));
  ASSERT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kVertical, &v));
  EXPECT_EQ(h.max, 499);
  EXPECT_EQ(h.page, 200);
  EXPECT_EQ(v.max, 399);
  EXPECT_EQ(v.page, 100);
  int width = 0, height = 0;
  ASSERT_TRUE(ws::client_size(var("d")->top_window, &width, &height));
  EXPECT_EQ(width, 500);
  EXPECT_EQ(height, 400);
  EXPECT_EQ(run("w->getproperty, virtual_dimensions=vd & print, vd"), "      500.000      400.000\n");
  // The view set by the program is the object's visible location.
  run("widget_control, d, set_draw_view=[120, 50]");
  EXPECT_EQ(run("w->getproperty, visible_location=vl & print, vl"), "      120.000      50.0000\n");
}

// The user drags the bars of a scrolling widget without viewport events:
// the messages a drag of the thumb and a click in the trough give the
// frame. The object's visible location follows on release, counted from
// the drawing's bottom; none is posted to the program.
TEST_F(ObjectDrawWidget, TheVisibleLocationFollowsBarsTheUserDrags) {
  run("b = widget_base() & d = widget_draw(b, graphics_level=2, xsize=500, ysize=400, x_scroll_size=200, "
      "y_scroll_size=100) & widget_control, b, /realize & widget_control, d, get_value=w");
  const ws::WindowId frame = frame_of("d");
  ASSERT_NE(frame, ws::kNoWindow);
  const auto bar = [&](int code, bool vertical, int track) {
    ws::Message m = message(ws::MsgKind::kScroll);
    m.code = code;
    m.vertical = vertical;
    m.x = track;
    send(frame, m);
  };
  const auto visible = [] { return run("w->getproperty, visible_location=vl & print, fix(vl)"); };
  // At the start the view shows the drawing's top-left part.
  EXPECT_EQ(visible(), "       0     300\n");
  bar(ws::kSbThumbTrack, false, 40);
  bar(ws::kSbThumbTrack, false, 120);
  EXPECT_EQ(visible(), "       0     300\n");  // still dragging
  bar(ws::kSbThumbPosition, false, 120);
  bar(ws::kSbEndScroll, false, 120);
  EXPECT_EQ(visible(), "     120     300\n");
  bar(ws::kSbPageDown, true, 0);
  EXPECT_EQ(visible(), "     120     200\n");
  // A drag past the end stops at the drawing's edge.
  bar(ws::kSbThumbTrack, true, 1000);
  bar(ws::kSbThumbPosition, true, 1000);
  EXPECT_EQ(visible(), "     120       0\n");
  EXPECT_EQ(number("print, (widget_event(b, /nowait)).id"), 0);
}

TEST_F(ObjectDrawWidget, ANewDrawingSizeResizesTheWindowAndTheObject) {
  run("b = widget_base() & d = widget_draw(b, graphics_level=2, xsize=100, ysize=60) & "
      "widget_control, b, /realize & widget_control, d, get_value=w & widget_control, d, draw_xsize=160");
  int width = 0, height = 0;
  ASSERT_TRUE(ws::client_size(var("d")->top_window, &width, &height));
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 60);
  EXPECT_EQ(run("w->getproperty, dimensions=dims & print, dims"), "      160.000      60.0000\n");
}

}  // namespace

namespace {

class QtDrawWidget : public jixtest::QtOffscreenTest {};

TEST_F(QtDrawWidget, TheDrawingWindowIsAChildOfItsBaseWithTheDrawingsSize) {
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

// On Qt too, WDELETE of a draw widget's window takes the widget with it: the
// window procedure still finds its widget when the window's last message
// comes.
TEST_F(QtDrawWidget, WdeleteOfTheDrawingWindowTakesTheWidget) {
  ASSERT_EQ(code_of("set_plot, 'WIN' & b = widget_base() & d = widget_draw(b, xsize=64, ysize=48) & "
                    "widget_control, b, /realize & widget_control, d, get_value=win & wdelete, win"),
            0);
  EXPECT_EQ(number("print, widget_info(d, /valid_id)"), 0);
  EXPECT_EQ(number("print, widget_info(b, /valid_id)"), 1);
  EXPECT_EQ(code_of("widget_control, b, /destroy"), 0);
}

}  // namespace

namespace {

class QtObjectDrawWidget : public jixtest::QtOffscreenTest {};

TEST_F(QtObjectDrawWidget, TheWindowObjectDrawsIntoAChildOfTheBase) {
  ASSERT_EQ(code_of("b = widget_base() & d = widget_draw(b, xsize=64, ysize=48, graphics_level=2, renderer=1) & "
                    "widget_control, b, /realize & widget_control, d, get_value=w & "
                    "w->draw, obj_new('JIXgrView', color=[0, 0, 255])"),
            0);
  WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
  WIDGET_REC *b = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, b")));
  ASSERT_TRUE(d && b);
  EXPECT_EQ(ws::parent_window(d->top_window), b->client_window);
  EXPECT_EQ(number("print, obj_isa(w, 'JIXgrWindow')"), 1);
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ws::capture_window(d->top_window, &pixels, &w, &h));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(pixels[24 * 64 + 32] & 0xFFFFFF, 0x0000FFu);
  run("widget_control, b, /destroy");
  EXPECT_EQ(number("print, obj_valid(w)"), 0);
}

}  // namespace
