// Keyboard navigation on the headless window system: the walk by tab modes
// through nested bases, wrapping at the top-level base, skipping what may
// not take the focus, scrolling into view, and the buttons of an exclusive
// base.
#include <string>

#include "windows/widget_window_fixture.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Navigation);

using jixtest::WidgetWindowTest;

class Navigation : public WidgetWindowTest {
 protected:
  void TearDown() override {
    hl::set_held(0);
    WidgetWindowTest::TearDown();
  }
  // The variable's widget.
  static WIDGET_REC *w(const char *var) {
    return record(static_cast<JIX_ULONG>(number(std::string("print, ").append(var))));
  }
  // Tab (Shift+Tab when backward) in the widget of var: the variable whose
  // widget has the focus afterwards, or "" for none of them.
  static std::string tab(const char *from, bool forward, std::initializer_list<const char *> names) {
    ws::set_focus(w(from)->client_window);
    hl::set_held(forward ? 0 : ws::kStateShift);
    NavigateFromWidget(w(from), ws::kNoWindow);
    hl::set_held(0);
    for (const char *n : names)
      if (ws::focus_window() == w(n)->client_window) return n;
    return "";
  }
};

TEST_F(Navigation, TabModesMapToBitsAndBack) {
  for (int mode : {0, 1, 2, 3}) EXPECT_EQ(JIX_WinTabModeValue(JIX_WinTabModeBits(mode)), mode);
  EXPECT_EQ(JIX_WinTabModeBits(1), kTabIn | kTabOut);
  EXPECT_EQ(JIX_WinTabModeBits(2), kTabIn);
  EXPECT_EQ(JIX_WinTabModeBits(3), kTabOut);
  run("b = widget_base(tab_mode=3)");
  EXPECT_EQ(jix::wsi().GetTabMode(w("b")), 3);
}

TEST_F(Navigation, AWidgetWithoutTheOutBitKeepsTheKey) {
  run("b = widget_base(/column) & x = widget_button(b, value='x', tab_mode=2) & "
      "y = widget_button(b, value='y', tab_mode=1)");
  realize(w("b"));
  EXPECT_EQ(NavigateFromWidget(w("x"), ws::kNoWindow), 0);
  EXPECT_EQ(NavigateFromWidget(nullptr, w("y")->client_window), 1);  // found from its window
  EXPECT_EQ(NavigateFromWidget(nullptr, ws::kNoWindow), 0);
}

TEST_F(Navigation, TheWalkEntersAndLeavesBasesByTheirTabModes) {
  run("b = widget_base(/column) & x0 = widget_button(b, value='0', tab_mode=1) & "
      "c = widget_base(b, /column, tab_mode=1) & y1 = widget_button(c, value='1', tab_mode=1) & "
      "y2 = widget_button(c, value='2', tab_mode=1) & x3 = widget_button(b, value='3', tab_mode=1)");
  realize(w("b"));
  const auto all = {"x0", "y1", "y2", "x3"};
  const struct {
    const char *from;
    bool forward;
    const char *to;
  } cases[] = {
      {"x0", true, "y1"},                        // into an in+out base
      {"y1", true, "y2"},  {"y2", true, "x3"},   // and out after its last widget
      {"x3", true, "x0"},                        // wrapping once at the top-level base
      {"x0", false, "x3"}, {"x3", false, "y2"},  // backward into the base's last widget
      {"y1", false, "x0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tab(c.from, c.forward, all), c.to) << c.from << (c.forward ? " Tab" : " Shift+Tab");
  // No visiting mark stays behind.
  EXPECT_EQ(w("c")->tab_mode, kTabIn | kTabOut);
}

TEST_F(Navigation, InOnlyBasesKeepTheFocusAndOutOnlyBasesAreNotEntered) {
  run("b = widget_base(/column) & x0 = widget_button(b, value='0', tab_mode=1) & "
      "c = widget_base(b, /column, tab_mode=2) & y1 = widget_button(c, value='1', tab_mode=1) & "
      "y2 = widget_button(c, value='2', tab_mode=1) & d = widget_base(b, /column, tab_mode=3) & "
      "z = widget_button(d, value='z', tab_mode=1) & x3 = widget_button(b, value='3', tab_mode=1)");
  realize(w("b"));
  const auto all = {"x0", "y1", "y2", "z", "x3"};
  EXPECT_EQ(tab("y2", true, all), "y1");  // wraps inside the in-only base
  EXPECT_EQ(tab("y1", false, all), "y2");
  EXPECT_EQ(tab("x0", true, all), "y1");   // entered from outside
  EXPECT_EQ(tab("x3", false, all), "y2");  // the out-only base is passed by
}

TEST_F(Navigation, DisabledHiddenAndMenuWidgetsAreSkipped) {
  run("b = widget_base(/column) & x0 = widget_button(b, value='0', tab_mode=1) & "
      "x1 = widget_button(b, value='1', tab_mode=1, sensitive=0) & h = widget_base(b, map=0, tab_mode=1) & "
      "x2 = widget_button(h, value='2', tab_mode=1) & t = widget_base(b, /toolbar_buttons, /row, tab_mode=1) & "
      "x3 = widget_button(t, value='3', tab_mode=1) & x4 = widget_button(b, value='4', tab_mode=1)");
  realize(w("b"));
  const auto all = {"x0", "x1", "x2", "x3", "x4"};
  EXPECT_EQ(tab("x0", true, all), "x4");  // a toolbar base is passed by with its buttons
  EXPECT_FALSE(NavIsFocusableKind(w("t")));
  EXPECT_TRUE(NavIsFocusableKind(w("h")));
  EXPECT_EQ(tab("x4", false, all), "x0");
}

TEST_F(Navigation, AWalkWithNothingToFocusLeavesTheFocus) {
  run("b = widget_base(/column) & x = widget_button(b, value='x', tab_mode=3) & "
      "y = widget_button(b, value='y') & c = widget_base(b, tab_mode=3) & z = widget_button(c, value='z')");
  realize(w("b"));
  EXPECT_EQ(tab("x", true, {"x", "y", "z"}), "x");
  EXPECT_EQ(tab("x", false, {"x", "y", "z"}), "x");
}

TEST_F(Navigation, AWidgetBelowTheViewOfAScrollingBaseIsScrolledIntoIt) {
  run("b = widget_base(/column, /scroll, x_scroll_size=100, y_scroll_size=50, xpad=0, ypad=0, space=0) & "
      "x = widget_label(b, value='x', scr_ysize=20) & y = widget_label(b, value='y', scr_ysize=20) & "
      "z = widget_label(b, value='z', scr_ysize=20) & big = widget_label(b, value='big', scr_ysize=80)");
  WIDGET_REC *b = w("b");
  realize(b);
  ws::resize_client(b->top_window, 100, 50);
  b->xsize = 100;
  b->ysize = 140;
  ASSERT_EQ(JIX_WinUpdateScrollbarsNeeded(b), 1);
  ws::set_scroll_info(b->top_window, ws::ScrollBar::kVertical, ws::ScrollInfo{0, 139, 50, 0, 0});
  // In the base's window: the children lie in its scroll client, which
  // scrolling moves.
  const auto top_of = [b](WIDGET_REC *c) {
    hl::WindowFacts f, client;
    EXPECT_TRUE(hl::window_facts(c->top_window, &f));
    EXPECT_TRUE(hl::window_facts(b->client_window, &client));
    return f.y + (b->client_window != b->top_window ? client.y : 0);
  };
  ASSERT_EQ(top_of(w("z")), 40);
  NavScrollIntoView(w("z"));
  EXPECT_EQ(top_of(w("z")) + 20, 50);  // its bottom edge at the view's
  ws::ScrollInfo s;
  ws::scroll_info(b->top_window, ws::ScrollBar::kVertical, &s);
  EXPECT_EQ(s.pos, 10);
  NavScrollIntoView(w("x"));  // above the view now: its top edge at the view's
  EXPECT_EQ(top_of(w("x")), 0);
  NavScrollIntoView(w("big"));  // larger than the view: its top edge wins
  EXPECT_EQ(top_of(w("big")), 0);
}

TEST_F(Navigation, TheButtonsOfAnExclusiveBaseWrapAround) {
  run("b = widget_base(/column, /exclusive) & r1 = widget_button(b, value='1') & "
      "r2 = widget_button(b, value='2') & r3 = widget_button(b, value='3')");
  EXPECT_EQ(NextButtonInBase(w("r3"), true), w("r1"));
  EXPECT_EQ(NextButtonInBase(w("r1"), false), w("r3"));
  EXPECT_EQ(NextButtonInBase(w("r1"), true), w("r2"));
}

}  // namespace
