// A direct-graphics draw widget on a virtual X server (skipped without Xvfb
// or the X tools): what the WIN device draws into it shows at the widget's
// place in its base's window as the server has it, and a click on it is its
// press and release events.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/own_process.hpp"
#include "support/xvfb_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbDraw);

using jixtest::capture_command;

class XvfbDraw : public jixtest::XvfbStatementTest {
 protected:
  XvfbDraw() : XvfbStatementTest({"/usr/bin/xdotool", "/usr/bin/import"}) {}

  // The base's window as the server shows it, grabbed until the pixel at
  // (x, y) has the colour (or the attempts run out: presentation may lag).
  QRgb pixel_until(unsigned long id, int x, int y, QRgb want) {
    QRgb got = 0;
    for (int i = 0; i < 200; ++i) {
      ws::pump_messages();
      const std::string png = capture_command(x_command("import -window " + std::to_string(id) + " png:-"));
      const QImage shot =
          QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
              .convertToFormat(QImage::Format_RGB32);
      if (!shot.isNull() && x < shot.width() && y < shot.height()) {
        got = shot.pixel(x, y) & 0xFFFFFFu;
        if (got == (want & 0xFFFFFFu)) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return got;
  }
};

}  // namespace

TEST_F(XvfbDraw, WhatTheDeviceDrawsShowsAtTheWidgetsPlace) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_EQ(code_of("b = widget_base(/column, title='DrawWidget') & l = widget_label(b, value='drawing') & "
                    "d = widget_draw(b, xsize=120, ysize=80) & widget_control, b, /realize & "
                    "widget_control, d, get_value=win & wset, win & erase, '0000FF'x & empty"),
            0);
  EXPECT_EQ(number("print, !d.x_size"), 120);
  EXPECT_EQ(number("print, !d.y_size"), 80);
  const unsigned long id = window_named("DrawWidget");
  ASSERT_NE(id, 0u);
  WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
  ASSERT_NE(d, nullptr);
  // Red (the colour word's low byte) in the middle of the drawing.
  EXPECT_EQ(pixel_until(id, d->x + 60, d->y + 40, qRgb(255, 0, 0)), qRgb(255, 0, 0) & 0xFFFFFFu);
}

TEST_F(XvfbDraw, WhatAWindowObjectDrawsShowsAtTheWidgetsPlace) {
  JIX_TEST_IN_OWN_PROCESS();
  // Through the OpenGL driver (RENDERER 0) and the software renderer (1).
  for (const char *renderer : {"0", "1"}) {
    const std::string title = std::string("ObjectDraw") + renderer;
    ASSERT_EQ(code_of(("b = widget_base(/column, title='" + title +
                       "') & l = widget_label(b, value='drawing') & "
                       "d = widget_draw(b, xsize=120, ysize=80, graphics_level=2, renderer=" +
                       renderer +
                       ") & widget_control, b, /realize & widget_control, d, get_value=w & "
                       "w->draw, obj_new('JIXgrView', color=[0, 160, 0])")
                          .c_str()),
              0)
        << renderer;
    const unsigned long id = window_named(title);
    ASSERT_NE(id, 0u);
    WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pixel_until(id, d->x + 60, d->y + 40, qRgb(0, 160, 0)), qRgb(0, 160, 0) & 0xFFFFFFu) << renderer;
    run("widget_control, b, /destroy & heap_free, /obj");
  }
}

TEST_F(XvfbDraw, AClickOnADrawWidgetIsAPressAndAReleaseAtItsPlace) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_EQ(code_of("b = widget_base(/column, title='DrawClick') & l = widget_label(b, value='drawing') & "
                    "d = widget_draw(b, xsize=120, ysize=80, /button_events) & widget_control, b, /realize"),
            0);
  const unsigned long id = window_named("DrawClick");
  ASSERT_NE(id, 0u);
  WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
  ASSERT_NE(d, nullptr);
  const std::string at = std::to_string(d->x + 30) + " " + std::to_string(d->y + 20);
  capture_command(x_command("xdotool mousemove --window " + std::to_string(id) + " " + at + " click 1"));
  // TYPE X Y PRESS RELEASE CLICKS of each event, once Qt has read the click
  // from the server; Y counts from the drawing's bottom row.
  std::string got;
  const auto released = [&got] { return got.find("\n   1 ") != std::string::npos; };
  for (int i = 0; i < 500 && !released(); ++i) {
    ws::pump_messages();
    got +=
        run("ev = widget_event(b, /nowait) & if ev.id ne 0 then "
            "print, ev.type, ev.x, ev.y, fix(ev.press), fix(ev.release), ev.clicks, format='(6i4)'");
    if (!released()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(got, "   0  30  59   1   0   1\n   1  30  59   0   1   1\n");
}

// The bars of a scrolling base and of a scrolling draw widget's frame, as a
// user clicks them on the server: an arrow scrolls by a line, the trough by
// a page, and the content moves with them.
TEST_F(XvfbDraw, ClicksOnTheBarsArrowsAndTroughScrollABaseAndADrawing) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_EQ(
      code_of("b = widget_base(/scroll, /column, title='ScrollBase', x_scroll_size=200, y_scroll_size=150, "
              "xsize=400, ysize=300) & for i = 0, 5 do c = widget_button(b, value='button ' + strtrim(i, 2)) & "
              "widget_control, b, /realize"),
      0);
  const unsigned long base = window_named("ScrollBase");
  ASSERT_NE(base, 0u);
  WIDGET_REC *b = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, b")));
  ASSERT_NE(b, nullptr);
  const int extent = ws::style_metric(ws::StyleMetric::kScrollBarExtent);
  const auto click = [&](unsigned long window, int x, int y) {
    capture_command(x_command("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
                              " " + std::to_string(y) + " click 1"));
  };
  // The vertical bar's position once it has changed from `from`.
  const auto position_after = [&](ws::WindowId window, ws::ScrollBar which, int from) {
    ws::ScrollInfo s;
    for (int i = 0; i < 500; ++i) {
      ws::pump_messages();
      ws::scroll_info(window, which, &s);
      if (s.pos != from) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return s.pos;
  };
  // The trough below the thumb: a page down (of the 150 rows, as far as the
  // 300 go); the arrow at the top: a line up (300 / 150 + 9 rows).
  click(base, 200 + extent / 2, 150 - extent - 4);
  EXPECT_EQ(position_after(b->top_window, ws::ScrollBar::kVertical, 0), 150);
  click(base, 200 + extent / 2, extent / 2);
  EXPECT_EQ(position_after(b->top_window, ws::ScrollBar::kVertical, 150), 139);

  ASSERT_EQ(code_of("t = widget_base(title='ScrollDraw') & d = widget_draw(t, xsize=400, ysize=300, "
                    "x_scroll_size=200, y_scroll_size=100, /viewport_events) & widget_control, t, /realize"),
            0);
  const unsigned long top = window_named("ScrollDraw");
  ASSERT_NE(top, 0u);
  WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
  ASSERT_NE(d, nullptr);
  // The right arrow of the horizontal bar: a line (400 / 200 + 9 pixels),
  // the draw widget's viewport event.
  click(top, d->x + 200 - extent / 2, d->y + 100 + extent / 2);
  std::string got;
  for (int i = 0; i < 500 && got.empty(); ++i) {
    ws::pump_messages();
    got = run("ev = widget_event(t, /nowait) & if ev.id ne 0 then print, ev.type, ev.x, ev.y, format='(3i5)'");
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(got, "    3   11  200\n");
  // A drag of the thumb (a quarter of the groove in, the thumb being half
  // of it) to the right: one viewport event, at the release, where the bar
  // then stands.
  const int groove = 200 - 2 * extent, grab = d->x + extent + groove / 4, row = d->y + 100 + extent / 2;
  const std::string w = std::to_string(top);
  capture_command(x_command("xdotool mousemove --window " + w + " " + std::to_string(grab) + " " +
                            std::to_string(row) + " mousedown 1 mousemove --window " + w + " " +
                            std::to_string(grab + 20) + " " + std::to_string(row) + " mousemove --window " + w +
                            " " + std::to_string(grab + 40) + " " + std::to_string(row) + " mouseup 1"));
  got.clear();
  for (int i = 0; i < 500 && got.empty(); ++i) {
    ws::pump_messages();
    got = run("ev = widget_event(t, /nowait) & if ev.id ne 0 then print, ev.type, ev.x, ev.y, format='(3i5)'");
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ws::ScrollInfo h;
  ws::scroll_info(JIX_WinPropGetLinkedWindow(d->top_window), ws::ScrollBar::kHorizontal, &h);
  EXPECT_GT(h.pos, 11 + 40);
  char want[32];
  std::snprintf(want, sizeof want, "    3%5d  200\n", h.pos);
  EXPECT_EQ(got, want);
  for (int i = 0; i < 10; ++i) ws::pump_messages();
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, ev.id"), "           0\n");
}

// The drawing of a scrolling object-graphics draw widget lies inside its
// frame, under the frame's bars and corner.
TEST_F(XvfbDraw, TheBarsOfAnOpenGLDrawingsFrameLieOverIt) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_EQ(code_of("t = widget_base(title='GLScroll') & d = widget_draw(t, xsize=400, ysize=300, "
                    "x_scroll_size=200, y_scroll_size=100, graphics_level=2, renderer=0) & "
                    "widget_control, t, /realize & widget_control, d, get_value=w & "
                    "w->draw, obj_new('JIXgrView', color=[0, 160, 0])"),
            0);
  const unsigned long top = window_named("GLScroll");
  ASSERT_NE(top, 0u);
  WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
  ASSERT_NE(d, nullptr);
  const QRgb green = qRgb(0, 160, 0) & 0xFFFFFFu;
  ASSERT_EQ(pixel_until(top, d->x + 100, d->y + 50, green), green);
  const int extent = ws::style_metric(ws::StyleMetric::kScrollBarExtent);
  const std::string png = capture_command(x_command("import -window " + std::to_string(top) + " png:-"));
  const QImage shot =
      QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG");
  ASSERT_FALSE(shot.isNull());
  // The middle of the vertical bar, of the horizontal one and the corner.
  for (const auto &[x, y] : {std::pair{200 + extent / 2, 50}, std::pair{100, 100 + extent / 2},
                             std::pair{200 + extent / 2, 100 + extent / 2}})
    EXPECT_NE(shot.pixel(d->x + x, d->y + y) & 0xFFFFFFu, green) << x << " " << y;
}

// Zooming the window of a scrolling object-graphics draw widget, or giving
// it a larger canvas, gives the widget that drawing size: bars appear and
// the visible part shows the picture enlarged about its middle.
TEST_F(XvfbDraw, ZoomingTheWindowOfAScrollingDrawingEnlargesItsPicture) {
  JIX_TEST_IN_OWN_PROCESS();
  for (const char *zoom :
       {"w->zoomin", "w->setproperty, virtual_dimensions=[512, 512], visible_location=[128, 128]"}) {
    SCOPED_TRACE(zoom);
    ASSERT_EQ(code_of("t = widget_base(title='ZoomDraw') & d = widget_draw(t, xsize=256, ysize=256, "
                      "x_scroll_size=256, y_scroll_size=256, graphics_level=2, renderer=1) & "
                      "widget_control, t, /realize & widget_control, d, get_value=w & "
                      "v = obj_new('JIXgrView', viewplane_rect=[0, 0, 1, 1], color=[0, 0, 0]) & "
                      "m = obj_new('JIXgrModel') & v->add, m & "
                      "m->add, obj_new('JIXgrPolygon', [0.25, 0.75, 0.75, 0.25], [0.25, 0.25, 0.75, 0.75], "
                      "color=[255, 0, 0]) & w->draw, v"),
              0);
    const unsigned long top = window_named("ZoomDraw");
    ASSERT_NE(top, 0u);
    WIDGET_REC *d = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")));
    ASSERT_NE(d, nullptr);
    // At 1: black at a corner of the visible part, red in its middle.
    EXPECT_EQ(pixel_until(top, d->x + 30, d->y + 30, qRgb(0, 0, 0)), 0u);
    EXPECT_EQ(pixel_until(top, d->x + 128, d->y + 128, qRgb(255, 0, 0)), 0xFF0000u);
    ASSERT_EQ(code_of((std::string(zoom) + " & w->draw, v").c_str()), 0);
    EXPECT_EQ(run("w->getproperty, virtual_dimensions=vd, visible_location=vl & print, vd, vl"),
              "      512.000      512.000\n      128.000      128.000\n");
    EXPECT_EQ(run("g = widget_info(d, /geometry) & print, g.draw_xsize, g.draw_ysize, g.xsize, g.ysize"),
              "      512.000      512.000      256.000      256.000\n");
    ws::ScrollInfo h, vbar;
    const ws::WindowId frame = JIX_WinPropGetLinkedWindow(d->top_window);
    ASSERT_NE(frame, 0u);
    ws::scroll_info(frame, ws::ScrollBar::kHorizontal, &h);
    ws::scroll_info(frame, ws::ScrollBar::kVertical, &vbar);
    EXPECT_EQ(h.max - h.min + 1, 512);
    EXPECT_EQ(vbar.max - vbar.min + 1, 512);
    EXPECT_EQ(h.pos, 128);
    // At 2 about the middle: the square fills the visible part.
    EXPECT_EQ(pixel_until(top, d->x + 30, d->y + 30, qRgb(255, 0, 0)), 0xFF0000u);
    EXPECT_EQ(pixel_until(top, d->x + 128, d->y + 128, qRgb(255, 0, 0)), 0xFF0000u);
    run("widget_control, t, /destroy & obj_destroy, v");
  }
}
