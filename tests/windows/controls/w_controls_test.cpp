// The native controls of the simple widget types on the headless window
// system: the control each type shows, a slider's bar with its value and
// title labels and its thumb position, a text narrowed by its edges, the
// check marks of toggle buttons, and the scroll client of a scrolling base.
#include <string>

#include "windows/widget_window_fixture.hpp"
#include "windows/controls/w_controls.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(RealizedControls);
JIX_TEST_SUITE_IN_OWN_PROCESS(ControlRect);

class RealizedControls : public jixtest::WidgetWindowTest {
 protected:
  static hl::WindowFacts facts(ws::WindowId window) {
    hl::WindowFacts f;
    EXPECT_TRUE(hl::window_facts(window, &f)) << window;
    return f;
  }
};

TEST_F(RealizedControls, EachTypeShowsItsControl) {
  run("b = widget_base(/column) & p = widget_button(b, value='p') & "
      "e = widget_base(b, /exclusive) & r = widget_button(e, value='r') & "
      "n = widget_base(b, /nonexclusive) & c = widget_button(n, value='c') & "
      "s = widget_slider(b) & t = widget_text(b) & m = widget_text(b, ysize=3) & "
      "l = widget_list(b, value=['a']) & d = widget_droplist(b, value=['a']) & "
      "o = widget_combobox(b, value=['a']) & k = widget_label(b, value='k') & widget_control, b, /realize");
  const struct {
    const char *name;
    ws::ControlKind kind;
  } cases[] = {
      {"p", ws::ControlKind::kPushButton}, {"r", ws::ControlKind::kRadioButton}, {"c", ws::ControlKind::kCheckBox},
      {"s", ws::ControlKind::kScrollBar},  {"t", ws::ControlKind::kLineEdit},    {"m", ws::ControlKind::kTextEdit},
      {"l", ws::ControlKind::kList},       {"d", ws::ControlKind::kDroplist},    {"o", ws::ControlKind::kCombobox},
      {"k", ws::ControlKind::kLabel},      {"b", ws::ControlKind::kNone},
  };
  for (const auto &c : cases) EXPECT_EQ(ws::control_kind(var(c.name)->top_window), c.kind) << c.name;
}

TEST_F(RealizedControls, ASliderIsABarWithItsValueAndTitleBeside) {
  // Fixed metrics: 8 pixels a character, 16 a line, bars 16 wide.
  run("b = widget_base(/column) & h = widget_slider(b, minimum=0, maximum=100, value=25, title='Speed') & "
      "v = widget_slider(b, minimum=0, maximum=100, value=25, /vertical) & "
      "q = widget_slider(b, /suppress_value) & widget_control, b, /realize");
  WIDGET_REC *h = var("h");
  const hl::WindowFacts bar = facts(h->top_window);
  EXPECT_EQ(bar.x, h->x);
  EXPECT_EQ(bar.width, h->width);
  EXPECT_EQ(bar.height, 16);
  EXPECT_EQ(bar.y, h->y + h->height - 16 - 16);  // moved up by the title
  const hl::WindowFacts value = facts(JIX_WinPropGetValueWindow(h->top_window));
  EXPECT_EQ(value.width, 24);  // "100"
  EXPECT_EQ(value.x, h->x + (h->width - 24) / 2);
  EXPECT_EQ(value.y, h->y + h->height - 16 - 2 * 16);
  EXPECT_EQ(ws::control_text(JIX_WinPropGetValueWindow(h->top_window)), "25");
  const hl::WindowFacts title = facts(JIX_WinPropGetTitleWindow(h->top_window));
  EXPECT_EQ(title.x, h->x);
  EXPECT_EQ(title.y, h->y + h->height - 16);
  EXPECT_EQ(title.width, 40);
  EXPECT_EQ(ws::control_text(JIX_WinPropGetTitleWindow(h->top_window)), "Speed");

  WIDGET_REC *v = var("v");
  const hl::WindowFacts vbar = facts(v->top_window);
  EXPECT_EQ(vbar.x, v->x + v->width - 16);
  EXPECT_EQ(vbar.height, v->height);
  EXPECT_EQ(facts(JIX_WinPropGetValueWindow(v->top_window)).x, vbar.x - 24);
  EXPECT_EQ(JIX_WinPropGetValueWindow(var("q")->top_window), ws::kNoWindow);

  // The thumb: the top of a vertical bar is its maximum.
  ws::ScrollInfo s;
  ASSERT_TRUE(ws::scroll_info(h->top_window, ws::ScrollBar::kHorizontal, &s));
  EXPECT_EQ(s.pos, 2500);
  ASSERT_TRUE(ws::scroll_info(v->top_window, ws::ScrollBar::kVertical, &s));
  EXPECT_EQ(s.pos, 7500);
  // The program still reads the limits as given, and the value.
  EXPECT_EQ(run("print, widget_info(v, /slider_min_max) & widget_control, v, get_value=x & print, x"),
            "           0         100\n          25\n");
}

TEST_F(RealizedControls, ASliderMovesWithItsLabels) {
  run("b = widget_base(/row) & a = widget_label(b, value='a') & s = widget_slider(b, maximum=100, title='T') & "
      "widget_control, b, /realize");
  WIDGET_REC *s = var("s");
  const int before = s->x;
  run("widget_control, a, scr_xsize=200");
  ASSERT_GT(s->x, before);
  EXPECT_EQ(facts(s->top_window).x, s->x);
  EXPECT_EQ(facts(JIX_WinPropGetTitleWindow(s->top_window)).x, s->x);
  EXPECT_EQ(facts(JIX_WinPropGetValueWindow(s->top_window)).y + 16, facts(s->top_window).y);  // value, bar, title
}

TEST(ControlRect, ATextNarrowerOnTheScreenLosesTwoEdges) {
  WIDGET_REC w{};
  w.type = WIDGET_T_TEXT;
  w.x = 5;
  w.y = 6;
  w.width = 100;
  w.height = 30;
  const struct {
    int scr_xsize, scr_ysize, want_width, want_height;
  } cases[] = {{0, 0, 100, 30}, {50, 0, 96, 30}, {100, 0, 100, 30}, {0, 20, 100, 26}, {150, 40, 100, 30}};
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  for (const auto &c : cases) {
    w.scr_xsize = c.scr_xsize;
    w.scr_ysize = c.scr_ysize;
    const ws::Rect r = jix::JIX_WinControlRect(&w);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, c.want_width) << c.scr_xsize;
    EXPECT_EQ(r.height, c.want_height) << c.scr_ysize;
  }
}

TEST_F(RealizedControls, ToggleButtonsShowTheMarkTheWidgetLayerSets) {
  run("b = widget_base(/column) & e = widget_base(b, /exclusive) & r1 = widget_button(e, value='1') & "
      "r2 = widget_button(e, value='2') & n = widget_base(b, /nonexclusive) & c = widget_button(n, value='c') & "
      "widget_control, r2, /set_button & widget_control, b, /realize");
  const ws::WindowId r1 = var("r1")->top_window, r2 = var("r2")->top_window, c = var("c")->top_window;
  EXPECT_FALSE(ws::control_checked(r1));
  EXPECT_TRUE(ws::control_checked(r2));  // set before it was realized
  run("widget_control, r1, /set_button");
  EXPECT_TRUE(ws::control_checked(r1));
  EXPECT_FALSE(ws::control_checked(r2));
  // A click on a check box turns its mark.
  JIX_WinNotifyEnabled = 1;
  send(c, message(ws::MsgKind::kClick));
  EXPECT_TRUE(ws::control_checked(c));
  send(c, message(ws::MsgKind::kClick));
  EXPECT_FALSE(ws::control_checked(c));
}

TEST_F(RealizedControls, AScrollingBaseHoldsItsChildrenInItsScrollClient) {
  // XSIZE × YSIZE scrolled in a view of X_SCROLL_SIZE × Y_SCROLL_SIZE.
  run("b = widget_base(xsize=400, ysize=300, x_scroll_size=200, y_scroll_size=100) & "
      "p = widget_button(b, value='p') & widget_control, b, /realize");
  WIDGET_REC *b = var("b");
  ASSERT_NE(b->client_window, b->top_window);
  const hl::WindowFacts client = facts(b->client_window);
  EXPECT_EQ(client.parent, b->top_window);
  EXPECT_EQ(client.width, 400);
  EXPECT_EQ(client.height, 300);
  EXPECT_EQ(JIX_WinPropGetLinkedWindow(b->top_window), b->client_window);
  EXPECT_EQ(JIX_WinPropGetLinkedWindow(b->client_window), b->top_window);
  EXPECT_EQ(facts(var("p")->top_window).parent, b->client_window);
  ws::ScrollInfo h;
  ASSERT_TRUE(ws::scroll_info(b->top_window, ws::ScrollBar::kHorizontal, &h));
  EXPECT_EQ(h.max, 399);
  // Realizing again keeps the client.
  const ws::WindowId before = b->client_window;
  run("widget_control, b, /realize");
  EXPECT_EQ(b->client_window, before);
}

}  // namespace
