// The scroll bars of windows on Qt's offscreen platform: a scrolling base and
// the frame of a scrolling draw widget show Qt scroll bars along their right
// and bottom edges with the range, page and position the core sets, outside
// the client area; a bar hides once its range fits its page; the user's
// actions on a bar reach the window's procedure as scroll messages, and the
// core moves the content.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyle>

#include <string>
#include <vector>

#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/widget_window_fixture.hpp"
#include "windows/layer/winsys.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtScrollBars);

class QtScrollBars : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    QtOffscreenTest::SetUp();
    if (IsSkipped()) return;
    qt_ = static_cast<ws::QtBackend *>(ws::qt_backend());
    ASSERT_NE(qt_, nullptr);
  }
  static WIDGET_REC *var(const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
  }
  JIXL1GraphicWindow *widget(ws::WindowId id) const { return qt_->widget(id); }
  static int extent() { return ws::style_metric(ws::StyleMetric::kScrollBarExtent); }

  // The bar as Qt shows it: its range, page step and value, and that it lies
  // along the edge, outside the client area.
  void expect_bar(ws::WindowId window, ws::ScrollBar which, int last, int page, int pos) {
    JIXL1GraphicWindow *w = widget(window);
    ASSERT_NE(w, nullptr);
    QScrollBar *bar = w->scroll_bar(which);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), last);
    EXPECT_EQ(bar->pageStep(), page);
    EXPECT_EQ(bar->value(), pos);
    int cw = 0, ch = 0;
    ASSERT_TRUE(ws::client_size(window, &cw, &ch));
    const QRect g = bar->geometry();
    if (which == ws::ScrollBar::kVertical) {
      EXPECT_EQ(g.left(), cw);
      EXPECT_EQ(g.width(), extent());
      EXPECT_EQ(g.right(), w->width() - 1);
    } else {
      EXPECT_EQ(g.top(), w->top_inset() + ch);
      EXPECT_EQ(g.height(), extent());
      EXPECT_EQ(g.bottom(), w->height() - 1);
    }
  }

  ws::QtBackend *qt_ = nullptr;
};

TEST_F(QtScrollBars, AScrollingBaseShowsBarsOverItsVirtualSizeWithTheClientAsPage) {
  ASSERT_EQ(code_of("b = widget_base(/scroll, /column, x_scroll_size=200, y_scroll_size=150, xsize=400, "
                    "ysize=300) & for i = 0, 5 do c = widget_button(b, value='button ' + strtrim(i, 2)) & "
                    "widget_control, b, /realize"),
            0);
  WIDGET_REC *b = var("b");
  ASSERT_NE(b, nullptr);
  // The client is the scroll size; the bars take the strips the core left
  // for them.
  int cw = 0, ch = 0;
  ASSERT_TRUE(ws::client_size(b->top_window, &cw, &ch));
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 150);
  EXPECT_EQ(widget(b->top_window)->width(), 200 + extent());
  // Range 0..399 with page 200 is Qt's 0..200 with page step 200.
  expect_bar(b->top_window, ws::ScrollBar::kHorizontal, 200, 200, 0);
  expect_bar(b->top_window, ws::ScrollBar::kVertical, 150, 150, 0);
  ws::ScrollInfo h;
  ASSERT_TRUE(ws::scroll_info(b->top_window, ws::ScrollBar::kHorizontal, &h));
  EXPECT_EQ(h.page, 200);
  EXPECT_EQ(h.max, 399);
}

TEST_F(QtScrollBars, AScrollingDrawWidgetsFrameShowsItsBarsAndHidesThemWhenTheDrawingFits) {
  run("set_plot, 'WIN'");
  ASSERT_EQ(code_of("b = widget_base() & d = widget_draw(b, xsize=400, ysize=300, x_scroll_size=200, "
                    "y_scroll_size=100) & widget_control, b, /realize"),
            0);
  const ws::WindowId frame = JIX_WinPropGetLinkedWindow(var("d")->top_window);
  ASSERT_NE(frame, 0u);
  expect_bar(frame, ws::ScrollBar::kHorizontal, 200, 200, 0);
  expect_bar(frame, ws::ScrollBar::kVertical, 200, 100, 0);
  // The drawing lies in the client area, under neither bar.
  int cw = 0, ch = 0;
  ASSERT_TRUE(ws::client_size(frame, &cw, &ch));
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 100);
  // A position the core sets is the bar's value.
  run("widget_control, d, set_draw_view=[50, 0]");
  EXPECT_EQ(widget(frame)->scroll_bar(ws::ScrollBar::kHorizontal)->value(), 50);
  // A new screen size: the bars follow the frame's edges and its view.
  run("widget_control, d, scr_xsize=150, scr_ysize=120");
  EXPECT_EQ(widget(frame)->width(), 150);
  EXPECT_EQ(widget(frame)->height(), 120);
  expect_bar(frame, ws::ScrollBar::kHorizontal, 400 - (150 - extent()), 150 - extent(), 50);
  expect_bar(frame, ws::ScrollBar::kVertical, 300 - (120 - extent()), 120 - extent(),
             widget(frame)->scroll_bar(ws::ScrollBar::kVertical)->value());
  // A range that fits its page: the bar goes, the client area grows.
  ws::ScrollInfo fits;
  fits.max = 199;
  fits.page = 200;
  ws::set_scroll_info(frame, ws::ScrollBar::kHorizontal, fits);
  EXPECT_EQ(widget(frame)->scroll_bar(ws::ScrollBar::kHorizontal), nullptr);
  ASSERT_TRUE(ws::client_size(frame, &cw, &ch));
  EXPECT_EQ(ch, 120);
  EXPECT_NE(widget(frame)->scroll_bar(ws::ScrollBar::kVertical), nullptr);
}

TEST_F(QtScrollBars, APlainBaseAndAScrollBarControlShowNoWindowBars) {
  ASSERT_EQ(code_of("b = widget_base(/column) & s = widget_slider(b) & widget_control, b, /realize"), 0);
  EXPECT_EQ(widget(var("b")->top_window)->scroll_bar(ws::ScrollBar::kHorizontal), nullptr);
  EXPECT_EQ(widget(var("b")->top_window)->scroll_bar(ws::ScrollBar::kVertical), nullptr);
  for (ws::WindowId id : {var("s")->top_window, var("s")->client_window})
    if (JIXL1GraphicWindow *w = widget(id)) {
      EXPECT_EQ(w->scroll_bar(ws::ScrollBar::kHorizontal), nullptr);
      EXPECT_EQ(w->scroll_bar(ws::ScrollBar::kVertical), nullptr);
    }
}

// ---- The messages of the user's actions -----------------------------------

std::vector<std::pair<int, int>> g_scrolls;  // code, position

long record_scroll(ws::WindowId, const ws::Message &m) {
  if (m.kind != ws::MsgKind::kScroll) return 1;
  g_scrolls.emplace_back(m.code, m.x);
  return 0;
}

TEST_F(QtScrollBars, EachActionIsItsScrollMessageThenTheEndAndTheBarStaysWhereTheOwnerLeftIt) {
  ws::CreateParams p;
  p.width = 120;
  p.height = 100;
  p.visible = false;
  p.proc = record_scroll;
  const ws::WindowId window = ws::create_window(p);
  ASSERT_NE(window, 0u);
  ws::ScrollInfo s;
  s.max = 299;
  s.page = 100 - extent();
  s.pos = 40;
  ws::set_scroll_info(window, ws::ScrollBar::kVertical, s);
  QScrollBar *bar = widget(window)->scroll_bar(ws::ScrollBar::kVertical);
  ASSERT_NE(bar, nullptr);
  using A = QAbstractSlider;
  struct Case {
    A::SliderAction action;
    int code;
  } cases[] = {
      {A::SliderSingleStepAdd, ws::kSbLineDown},
      {A::SliderSingleStepSub, ws::kSbLineUp},
      {A::SliderPageStepAdd, ws::kSbPageDown},
      {A::SliderPageStepSub, ws::kSbPageUp},
  };
  for (const Case &c : cases) {
    g_scrolls.clear();
    bar->triggerAction(c.action);
    ASSERT_EQ(g_scrolls.size(), 2u) << c.code;
    EXPECT_EQ(g_scrolls[0].first, c.code);
    EXPECT_EQ(g_scrolls[1].first, ws::kSbEndScroll);
    // The owner moved nothing: neither does the bar.
    EXPECT_EQ(bar->value(), 40) << c.code;
  }
  // Home and End are no actions of a window's bar.
  g_scrolls.clear();
  bar->triggerAction(A::SliderToMinimum);
  bar->triggerAction(A::SliderToMaximum);
  EXPECT_TRUE(g_scrolls.empty());
  EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
  // A drag: the track position while the thumb moves, then the position at
  // the release and the end; the bar holds the track position meanwhile.
  g_scrolls.clear();
  bar->setSliderDown(true);
  bar->setSliderPosition(90);
  ASSERT_TRUE(ws::scroll_info(window, ws::ScrollBar::kVertical, &s));
  EXPECT_EQ(s.track, 90);
  EXPECT_EQ(s.pos, 40);
  bar->setSliderPosition(120);
  bar->setSliderDown(false);
  const std::vector<std::pair<int, int>> drag = {
      {ws::kSbThumbTrack, 90}, {ws::kSbThumbTrack, 120}, {ws::kSbThumbPosition, 120}, {ws::kSbEndScroll, 120}};
  EXPECT_EQ(g_scrolls, drag);
  EXPECT_EQ(bar->value(), 40);
  ws::destroy_window(window);
}

TEST_F(QtScrollBars, TheBarsActionsMoveABasesChildrenAndADrawWidgetsView) {
  ASSERT_EQ(code_of("b = widget_base(/scroll, /column, x_scroll_size=200, y_scroll_size=150, xsize=400, "
                    "ysize=300) & c = widget_button(b, value='first') & widget_control, b, /realize"),
            0);
  WIDGET_REC *b = var("b"), *c = var("c");
  const auto child_y = [&] {
    int x = 0, y = 0, bx = 0, by = 0;
    ws::client_origin(c->top_window, &x, &y);
    ws::client_origin(b->top_window, &bx, &by);
    return y - by;
  };
  const int before = child_y();
  QScrollBar *v = widget(b->top_window)->scroll_bar(ws::ScrollBar::kVertical);
  ASSERT_NE(v, nullptr);
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ws::ScrollInfo s;
  ASSERT_TRUE(ws::scroll_info(b->top_window, ws::ScrollBar::kVertical, &s));
  EXPECT_EQ(s.pos, 150);
  EXPECT_EQ(v->value(), 150);
  EXPECT_EQ(child_y(), before - 150);
  // The bar stays at the window's edge while the content moves.
  EXPECT_EQ(v->geometry().left(), 200);
  EXPECT_EQ(v->geometry().top(), widget(b->top_window)->top_inset());

  // A draw widget with viewport events: a drag of its horizontal thumb is
  // its viewport event at the release.
  run("set_plot, 'WIN'");
  ASSERT_EQ(code_of("t = widget_base() & d = widget_draw(t, xsize=400, ysize=300, x_scroll_size=200, "
                    "y_scroll_size=100, /viewport_events) & widget_control, t, /realize"),
            0);
  const ws::WindowId frame = JIX_WinPropGetLinkedWindow(var("d")->top_window);
  QScrollBar *h = widget(frame)->scroll_bar(ws::ScrollBar::kHorizontal);
  ASSERT_NE(h, nullptr);
  h->setSliderDown(true);
  h->setSliderPosition(70);
  h->setSliderDown(false);
  // The view's y counts from the drawing's bottom: 300 - 100 at the top.
  EXPECT_EQ(run("widget_control, d, get_draw_view=v & print, v"), "          70         200\n");
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, ev.type, ev.x, ev.y, format='(3i5)'"), "    3   70  200\n");
  EXPECT_EQ(h->value(), 70);
}

}  // namespace
