// Realization of widget trees: the placement rules of top-level bases on the
// monitors, and realized trees on the headless window system (windows made
// once, hidden bases, titles, modal and floating owners, menu command
// identifiers) and the scroll bars of a scrolling base.
#include <string>
#include <vector>

#include "ograph/scene/monitor.hpp"
#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(BasePlacement);
JIX_TEST_SUITE_IN_OWN_PROCESS(RealizeTree);
JIX_TEST_SUITE_IN_OWN_PROCESS(ScrollRanges);
JIX_TEST_SUITE_IN_OWN_PROCESS(NoDisplay);
JIX_TEST_SUITE_IN_OWN_PROCESS(ModifierKeys);

using jixtest::WidgetWindowTest;

TEST(BasePlacement, OffsetsAreClampedIntoTheWorkArea) {
  const ws::Rect area{0, 0, 1280, 1000};
  struct Case {
    int x, y, width, height, want_x, want_y;
  } cases[] = {
      {100, 50, 400, 300, 100, 50},     // inside: kept
      {1100, 900, 400, 300, 880, 700},  // overhanging right and bottom: moved back
      {-50, -20, 400, 300, 0, 0},       // left of and above: to the edges
      {10, 10, 2000, 300, 0, 10},       // wider than the area: its left edge
  };
  for (const Case &c : cases) {
    int x = c.x, y = c.y;
    jix::JIX_WinClampIntoArea(area, c.width, c.height, &x, &y);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
}

TEST(BasePlacement, AWorkAreaIsTheOneHoldingThePointElseTheNearest) {
  const std::vector<ws::Rect> areas{{100, 100, 500, 500}, {700, 0, 500, 500}};
  EXPECT_EQ(jix::JIX_WinChooseWorkArea(areas, 300, 300), 0);
  EXPECT_EQ(jix::JIX_WinChooseWorkArea(areas, 700, 0), 1);
  // Left of and above the first: its top-left corner is nearest.
  EXPECT_EQ(jix::JIX_WinChooseWorkArea(areas, 50, 50), 0);
  // The right edge of an area is its left + width − 1: x = 600 lies 1 past
  // the first and 100 short of the second.
  EXPECT_EQ(jix::JIX_WinChooseWorkArea(areas, 600, 200), 0);
  EXPECT_EQ(jix::JIX_WinChooseWorkArea(areas, 690, 200), 1);
  // Equally far from both: the first in monitor order.
  const std::vector<ws::Rect> twins{{0, 0, 100, 100}, {201, 0, 100, 100}};
  EXPECT_EQ(jix::JIX_WinChooseWorkArea(twins, 150, 50), 0);
  EXPECT_EQ(jix::JIX_WinChooseWorkArea({}, 0, 0), -1);
}

TEST(BasePlacement, AModalBaseIsCentredOnALargerLeader) {
  int x = 0, y = 0;
  jix::JIX_WinCentreOn(ws::Rect{10, 20, 600, 400}, 400, 300, &x, &y);
  EXPECT_EQ(x, 110);  // 200 pixels wider: 100 in
  EXPECT_EQ(y, 70);
  jix::JIX_WinCentreOn(ws::Rect{10, 20, 300, 200}, 400, 300, &x, &y);
  EXPECT_EQ(x, 10);  // narrower: the leader's left edge
  EXPECT_EQ(y, 20);
}

class RealizeTree : public WidgetWindowTest {
 protected:
  void TearDown() override {
    jix::monitor_source_for_test({});
    WidgetWindowTest::TearDown();
  }
  static hl::WindowFacts facts(ws::WindowId window) {
    hl::WindowFacts f;
    EXPECT_TRUE(hl::window_facts(window, &f)) << window;
    return f;
  }
  static hl::WindowFacts facts_of(const char *name) { return facts(var(name)->top_window); }
  // Two monitors side by side: the primary at the origin, a second to its
  // right with a panel of 40 pixels at its top.
  static void two_monitors() {
    jix::monitor_source_for_test([] {
      jix::MonitorSnapshot s;
      s.count = 2;
      jix::MonitorDevice a;
      a.width = a.work_width = 1280;
      a.height = a.work_height = 1024;
      a.primary = true;
      jix::MonitorDevice b;
      b.x = b.work_x = 1280;
      b.width = b.work_width = 1920;
      b.height = 1080;
      b.work_y = 40;
      b.work_height = 1040;
      s.devices = {a, b};
      return s;
    });
  }
};

TEST_F(RealizeTree, RealizingTwiceMakesNoNewWindow) {
  run("b = widget_base(/column) & x = widget_button(b, value='x') & widget_control, b, /realize");
  const std::vector<ws::WindowId> before = hl::windows();
  EXPECT_EQ(facts(var("x")->top_window).parent, var("b")->client_window);
  run("widget_control, b, /realize");
  jix::wsi().Realize(var("b"));
  EXPECT_EQ(hl::windows(), before);
  // A widget added later gets its window, and only it.
  run("y = widget_button(b, value='y') & widget_control, y, /realize");
  EXPECT_EQ(hl::windows().size(), before.size() + 1);
  EXPECT_EQ(JIX_WinPropGetWidgetId(var("y")->top_window), static_cast<JIX_LONG>(var("y")->id));
}

TEST_F(RealizeTree, TitleMapAndTooltipComeFromTheRecord) {
  run("a = widget_base(title='Tools') & b = widget_base() & c = widget_base(a, map=0) & "
      "t = widget_button(a, value='t', tooltip='press me') & "
      "widget_control, a, /realize & widget_control, b, /realize");
  EXPECT_EQ(facts_of("a").title, "Tools");
  EXPECT_EQ(facts_of("b").title, "JIX");  // a base without a title
  EXPECT_TRUE(facts_of("a").visible);
  EXPECT_FALSE(facts_of("c").visible);
  EXPECT_EQ(facts_of("t").tooltip, "press me");
  // A push button shows as a push-button control; a base as its window.
  EXPECT_EQ(ws::control_kind(var("t")->top_window), ws::ControlKind::kPushButton);
  EXPECT_EQ(ws::control_kind(var("c")->top_window), ws::ControlKind::kNone);
}

TEST_F(RealizeTree, ASecondBaseOpensOnItsLeadersMonitor) {
  two_monitors();
  run("l = widget_base(xoffset=1500, yoffset=300) & widget_control, l, /realize");
  EXPECT_EQ(facts_of("l").x, 1500);
  run("m = widget_base(group_leader=l) & widget_control, m, /realize");
  // At the monitor's origin, not clamped into its work area.
  EXPECT_EQ(facts_of("m").x, 1280);
  EXPECT_EQ(facts_of("m").y, 0);
}

TEST_F(RealizeTree, GivenOffsetsAreClampedIntoTheirMonitorsWorkArea) {
  two_monitors();
  run("a = widget_base(xoffset=3000, yoffset=10, scr_xsize=300, scr_ysize=200) & widget_control, a, /realize");
  EXPECT_EQ(facts_of("a").x, 1280 + 1920 - 300);
  EXPECT_EQ(facts_of("a").y, 40);
}

TEST_F(RealizeTree, ModalAndFloatingBasesAreOwnedByTheirLeader) {
  run("l = widget_base(scr_xsize=600, scr_ysize=400) & other = widget_base() & "
      "widget_control, l, /realize & widget_control, other, /realize & "
      "f = widget_base(group_leader=l, /floating) & widget_control, f, /realize & "
      "m = widget_base(group_leader=l, /modal, scr_xsize=400, scr_ysize=300) & widget_control, m, /realize");
  const hl::WindowFacts f = facts_of("f"), m = facts_of("m");
  EXPECT_EQ(f.owner_window, var("l")->top_window);
  EXPECT_EQ(f.role, ws::CreateParams::Role::kTool);
  EXPECT_EQ(m.owner_window, var("l")->top_window);
  EXPECT_EQ(m.role, ws::CreateParams::Role::kDialog);
  EXPECT_EQ(m.x, facts_of("l").x + 100);
  EXPECT_EQ(m.y, facts_of("l").y + 50);
  // The modal base shuts out every other top-level base.
  EXPECT_FALSE(facts_of("l").enabled);
  EXPECT_FALSE(facts_of("other").enabled);
  EXPECT_FALSE(facts_of("f").enabled);
  EXPECT_TRUE(m.enabled);
}

TEST_F(RealizeTree, StackedModalBasesGiveTheInputBackInOrder) {
  run("l = widget_base() & widget_control, l, /realize & "
      "m1 = widget_base(group_leader=l, /modal) & widget_control, m1, /realize & "
      "m2 = widget_base(group_leader=m1, /modal) & widget_control, m2, /realize");
  // A modal leader alone is shut out by a modal base it leads.
  EXPECT_FALSE(facts_of("m1").enabled);
  EXPECT_FALSE(facts_of("l").enabled);
  run("widget_control, m2, /destroy");
  EXPECT_TRUE(facts_of("m1").enabled);
  EXPECT_FALSE(facts_of("l").enabled);
  run("widget_control, m1, /destroy");
  EXPECT_TRUE(facts_of("l").enabled);
}

TEST_F(RealizeTree, MenuItemsTakeConsecutiveCommandIdentifiers) {
  run("b = widget_base(mbar=bar) & f = widget_button(bar, value='File', /menu) & "
      "i1 = widget_button(f, value='one') & i2 = widget_button(f, value='two', /separator) & "
      "i3 = widget_button(f, value='three') & widget_control, b, /realize");
  const int first = JIX_WinMenuCommand(var("i1"));
  EXPECT_GE(first, kFirstMenuCommand);
  EXPECT_EQ(JIX_WinMenuCommand(var("i2")), first + 1);
  EXPECT_EQ(JIX_WinMenuCommand(var("i3")), first + 2);
  EXPECT_EQ(JIX_WinMenuCommand(var("f")), 0);  // a pull-down opens its menu
  for (const char *v : {"f", "i1", "i2", "i3"}) EXPECT_TRUE(var(v)->state & WSTATE_REALIZED) << v;
  // Realizing again gives no item a new identifier; a new item takes the next.
  run("widget_control, b, /realize & i4 = widget_button(f, value='four') & widget_control, i4, /realize");
  EXPECT_EQ(JIX_WinMenuCommand(var("i1")), first);
  EXPECT_EQ(JIX_WinMenuCommand(var("i4")), first + 3);
}

TEST_F(RealizeTree, TheMenuBarShowsItsEntriesAsTheyAre) {
  run("b = widget_base(mbar=bar) & f = widget_button(bar, value='File', /menu) & "
      "o = widget_button(f, value='Open') & q = widget_button(f, value='Quit', /separator, /checked_menu) & "
      "h = widget_button(bar, value='Help', /menu) & widget_control, b, /realize");
  std::vector<ws::MenuItem> items = facts_of("b").menu_bar;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "File");
  ASSERT_EQ(items[0].submenu.size(), 2u);
  EXPECT_EQ(items[0].submenu[0].text, "Open");
  EXPECT_EQ(items[0].submenu[0].command, JIX_WinMenuCommand(var("o")));
  EXPECT_TRUE(items[0].submenu[1].separator);
  EXPECT_EQ(items[1].text, "Help");
  run("widget_control, o, sensitive=0 & widget_control, q, /set_button");
  items = facts_of("b").menu_bar;
  EXPECT_FALSE(items[0].submenu[0].enabled);
  EXPECT_TRUE(items[0].submenu[1].checked);
  // A new entry shows once realized; a destroyed one goes.
  run("n = widget_button(f, value='New') & widget_control, n, /realize");
  EXPECT_EQ(facts_of("b").menu_bar[0].submenu.size(), 3u);
  run("widget_control, o, /destroy");
  items = facts_of("b").menu_bar;
  ASSERT_EQ(items[0].submenu.size(), 2u);
  EXPECT_EQ(items[0].submenu[0].text, "Quit");
}

TEST_F(RealizeTree, AContextMenuIsBuiltOnItsFirstDisplay) {
  run("t = widget_base() & d = widget_draw(t) & c = widget_base(t, /context_menu) & "
      "a = widget_button(c, value='a') & b = widget_button(c, value='b') & widget_control, t, /realize");
  // Skipped by the realization walk.
  EXPECT_FALSE(var("c")->state & WSTATE_REALIZED);
  EXPECT_EQ(JIX_WinMenuCommand(var("a")), 0);
  hl::answer_popup(0);
  run("widget_displaycontextmenu, d, 5, 5, c");
  EXPECT_TRUE(var("c")->state & WSTATE_REALIZED);
  const int first = JIX_WinMenuCommand(var("a"));
  EXPECT_GE(first, kFirstMenuCommand);
  EXPECT_EQ(JIX_WinMenuCommand(var("b")), first + 1);
  // The next display reuses the items; the choice is b's event.
  hl::answer_popup(first + 1);
  run("widget_displaycontextmenu, d, 5, 5, c");
  EXPECT_EQ(JIX_WinMenuCommand(var("a")), first);
  ASSERT_NE(last_event(var("t")), nullptr);
  EXPECT_EQ(last_event(var("t"))->widget, var("b"));
  hl::popups().clear();
}

TEST(ScrollRanges, TheBarsSpanTheScrollSizeWithTheClientAsPage) {
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
  ws::CreateParams p;
  p.width = 200;
  p.height = 150;
  p.visible = false;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, 0u);
  JIX_WinSetScrollRanges(w, 30, 40, 400, 300, 0);
  ws::ScrollInfo h, v;
  ws::scroll_info(w, ws::ScrollBar::kHorizontal, &h);
  ws::scroll_info(w, ws::ScrollBar::kVertical, &v);
  // Both bars show, each taking its extent of the client area: the pages
  // are what is left.
  const int bar = ws::style_metric(ws::StyleMetric::kScrollBarExtent);
  EXPECT_EQ(h.max, 399);
  EXPECT_EQ(h.page, 200 - bar);
  EXPECT_EQ(h.pos, 30);
  EXPECT_EQ(v.max, 299);
  EXPECT_EQ(v.page, 150 - bar);
  EXPECT_EQ(v.pos, 40);
  int cw = 0, ch = 0;
  ASSERT_TRUE(ws::client_size(w, &cw, &ch));
  EXPECT_EQ(cw, 200 - bar);
  EXPECT_EQ(ch, 150 - bar);
  // Ranges that fit: the bars go and the client is the whole window again.
  JIX_WinSetScrollRanges(w, 0, 0, 100, 100, 0);
  ASSERT_TRUE(ws::client_size(w, &cw, &ch));
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 150);
  ws::scroll_info(w, ws::ScrollBar::kHorizontal, &h);
  EXPECT_EQ(h.page, 100);
  ws::destroy_window(w);
}

class NoDisplay : public jixtest::StatementTest {
 protected:
  static std::uint64_t var_top_window(const char *name) {
    WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
    return w ? w->top_window : ~0ull;
  }
  void SetUp() override {
    jixtest::unset_display();
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kNone) GTEST_SKIP() << "a window system is reachable in this process";
  }
};

TEST_F(NoDisplay, RealizingIsRefusedAndTheProgramGoesOn) {
  EXPECT_EQ(JIX_WSI_DisplayAvailable(), 0);
  EXPECT_EQ(code_of("b = widget_base() & x = widget_button(b, value='x') & widget_control, b, /realize"),
            JIX_M_GRAPHICS_CNTMKWINDOW);
  EXPECT_EQ(number("print, 6 * 7"), 42);
  EXPECT_EQ(var_top_window("b"), 0u);
}

TEST(ModifierKeys, HeldKeysAndCapsLockGiveTheirBits) {
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
  ws::CreateParams p;
  p.visible = false;
  const ws::WindowId w = ws::create_window(p);  // the back end exists from here
  struct Case {
    unsigned held;
    bool caps;
    int bits;
  } cases[] = {{0, false, 0},
               {ws::kStateShift, false, 1},
               {ws::kStateControl | ws::kStateLeft, false, 2},
               {0, true, 4},
               {ws::kStateAlt | ws::kStateShift, true, 13}};
  for (const Case &c : cases) {
    hl::set_held(c.held);
    hl::set_caps_lock(c.caps);
    EXPECT_EQ(JIX_WinGetModifierKeys(), c.bits) << c.held << " " << c.caps;
  }
  hl::set_held(0);
  hl::set_caps_lock(false);
  ws::destroy_window(w);
}

}  // namespace
