// Tab widgets on the headless window system: the holder, tab bar and page
// area made at realization, the pages' labels and mapping, the tab chosen
// becoming WIDGET_TAB, pages added and removed later, the current tab and
// titles set before and after realization, leaving the tab bar with Tab;
// the font-name and text-size slots; ActiveX widgets, which never realize.
#include <cstdio>
#include <string>
#include <vector>

#include "support/call.hpp"
#include "support/own_process.hpp"
#include "windows/widget_window_fixture.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/native/w_tab_font.hpp"
#include "windows/controls/wid_w_cb_tab.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TabWidget);

using jixtest::WidgetWindowTest;

// A statement with a number put in (through a buffer: g++ at -O3 reports
// false overlaps for literals joined to std::to_string).
std::string with_number(const char *format, int n) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}


class TabWidget : public WidgetWindowTest {
 protected:
  static std::vector<std::string> events() { return jixtest::taken_events(run); }
  static ws::WindowId control(const char *tab) { return JIX_WinTabControl(var(tab)); }
  static std::vector<std::string> labels(const char *tab) { return ws::tab_texts(control(tab)); }
  // The pages of the tab whose window shows, as a string of 0 and 1.
  static std::string shown(const char *tab) {
    std::string out;
    for (WIDGET_REC *c = var(tab)->child; c; c = c->sibling) out += ws::is_visible(c->top_window) ? '1' : '0';
    return out;
  }
  static int info(const std::string &what) { return static_cast<int>(number("print, widget_info(" + what + ")")); }
  // A top-level base b holding tab t of three untitled pages p0 .. p2.
  void three_pages(const std::string &tab_keywords = "") {
    run(("b = widget_base() & t = widget_tab(b" + tab_keywords +
         ") & p0 = widget_base(t, xsize=100, ysize=50) & p1 = widget_base(t) & p2 = widget_base(t)")
            .c_str());
  }
};

TEST_F(TabWidget, UntitledPagesAreNumberedAndOnlyTheFirstShows) {
  three_pages();
  realize(var("b"));
  EXPECT_EQ(labels("t"), (std::vector<std::string>{"Tab 0", "Tab 1", "Tab 2"}));
  EXPECT_EQ(shown("t"), "100");
  EXPECT_EQ(info("p1, /map"), 0);
  EXPECT_EQ(info("t, /tab_current"), 0);
  EXPECT_EQ(info("t, /tab_number"), 3);
  // The pages live in the page area, inside the tab-control window, inside
  // the holder.
  EXPECT_EQ(ws::parent_window(var("p0")->top_window), var("t")->client_window);
  EXPECT_EQ(ws::parent_window(control("t")), var("t")->top_window);
}

TEST_F(TabWidget, TitlesLabelThePages) {
  run("b = widget_base() & t = widget_tab(b) & p0 = widget_base(t, title='Alpha') & p1 = widget_base(t)");
  realize(var("b"));
  EXPECT_EQ(labels("t"), (std::vector<std::string>{"Alpha", "Tab 1"}));
  run("widget_control, p1, base_set_title='Beta'");
  EXPECT_EQ(labels("t"), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(TabWidget, RetitlingABaseThatIsNoPageChangesNothing) {
  run("b = widget_base(title='Top') & c = widget_base(b, title='Inner')");
  JIX_STRING title{};
  JIX_StrStore(&title, "Other");
  JIX_WSI_SetTabTitle(var("c"), &title);
  JIX_StrDelete(&title, 1);
  const JIX_STRING &kept = var("c")->title;
  EXPECT_EQ(std::string(kept.s, static_cast<size_t>(kept.slen)), "Inner");
}

TEST_F(TabWidget, ChoosingTheThirdTabMapsItsPageAndQueuesTheEvent) {
  three_pages();
  realize(var("b"));
  events();                              // whatever realization queued
  ws::tab_set_current(control("t"), 2);  // as the user's choice, delivered at once
  EXPECT_EQ(shown("t"), "001");
  EXPECT_EQ(info("p2, /map"), 1);
  EXPECT_EQ(info("p0, /map"), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TAB 2"}));
  EXPECT_EQ(info("t, /tab_current"), 2);
  // Choosing the current tab again changes nothing.
  ws::tab_set_current(control("t"), 2);
  EXPECT_TRUE(events().empty());
}

TEST_F(TabWidget, ACurrentTabSetBeforeRealizationIsShown) {
  three_pages();
  run("widget_control, t, set_tab_current=1");
  EXPECT_EQ(info("t, /tab_current"), 1);
  realize(var("b"));
  EXPECT_EQ(info("t, /tab_current"), 1);
  EXPECT_EQ(shown("t"), "010");
  hl::TabBarFacts facts;
  ASSERT_TRUE(hl::tab_bar_facts(control("t"), &facts));
  EXPECT_EQ(facts.current, 1);
}

TEST_F(TabWidget, ATabWithoutPagesHasNoCurrentTab) {
  run("b = widget_base() & t = widget_tab(b)");
  EXPECT_EQ(info("t, /tab_current"), -1);
  realize(var("b"));
  EXPECT_EQ(info("t, /tab_current"), -1);
  EXPECT_TRUE(labels("t").empty());
}

TEST_F(TabWidget, RemovingTheCurrentFirstPageSelectsTabOneFirst) {
  three_pages();
  realize(var("b"));
  events();
  run("widget_control, p0, /destroy");
  // The second page was selected (WIDGET_TAB 1), then the first tab went.
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TAB 1"}));
  EXPECT_EQ(labels("t"), (std::vector<std::string>{"Tab 1", "Tab 2"}));
  EXPECT_EQ(info("t, /tab_current"), 0);
  EXPECT_EQ(shown("t"), "10");
}

TEST_F(TabWidget, RemovingAnotherPageKeepsTheCurrentOne) {
  three_pages();
  realize(var("b"));
  ws::tab_set_current(control("t"), 2);
  events();
  run("widget_control, p1, /destroy");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(labels("t"), (std::vector<std::string>{"Tab 0", "Tab 2"}));
  EXPECT_EQ(info("t, /tab_current"), 1);
  EXPECT_EQ(shown("t"), "01");
}

TEST_F(TabWidget, APageAddedLaterGetsItsTabAndStartsUnmapped) {
  run("b = widget_base() & t = widget_tab(b) & p0 = widget_base(t, xsize=80, ysize=40)");
  realize(var("b"));
  run("p1 = widget_base(t, title='Later') & widget_control, p1, /realize");
  EXPECT_EQ(labels("t"), (std::vector<std::string>{"Tab 0", "Later"}));
  EXPECT_EQ(shown("t"), "10");
  ws::tab_set_current(control("t"), 1);
  EXPECT_EQ(shown("t"), "01");
}

// The page area is the holder less the bar, on the bar's side (the
// headless bar reaches 24 pixels in across the top and bottom, 16 + 8 per
// character of the longest label at the sides).
TEST_F(TabWidget, ThePageAreaLiesBesideTheBar) {
  struct Case {
    int location;
    ws::Rect area;
  };
  const int side = 16 + 8 * 5;  // "Tab 0"
  for (const Case &c : {Case{0, {0, 24, 100, 50}}, Case{1, {0, 0, 100, 50}}, Case{2, {side, 0, 100, 50}},
                        Case{3, {0, 0, 100, 50}}}) {
    SCOPED_TRACE(c.location);
    run("widget_control, /reset");
    three_pages(with_number(", location=%d", c.location));
    realize(var("b"));
    hl::WindowFacts holder, pages;
    ASSERT_TRUE(hl::window_facts(var("t")->top_window, &holder));
    ASSERT_TRUE(hl::window_facts(var("t")->client_window, &pages));
    EXPECT_EQ(pages.x, c.area.x);
    EXPECT_EQ(pages.y, c.area.y);
    EXPECT_EQ(pages.width, c.area.width);
    EXPECT_EQ(pages.height, c.area.height);
    // The tab's own size holds the largest page and the bar.
    const bool across = c.location == 2 || c.location == 3;
    EXPECT_EQ(holder.width, 100 + (across ? side : 0));
    EXPECT_EQ(holder.height, 50 + (across ? 0 : 24));
  }
}

TEST_F(TabWidget, ResizingTheHolderKeepsThePagesInTheDisplayArea) {
  three_pages();
  realize(var("b"));
  hl::user_resize(var("t")->top_window, 300, 200);
  hl::WindowFacts pages, bar;
  ASSERT_TRUE(hl::window_facts(var("t")->client_window, &pages));
  ASSERT_TRUE(hl::window_facts(control("t"), &bar));
  EXPECT_EQ(bar.width, 300);
  EXPECT_EQ(bar.height, 200);
  EXPECT_EQ(pages.y, 24);
  EXPECT_EQ(pages.width, 300);
  EXPECT_EQ(pages.height, 176);
}

// Tab in the tab bar leaves it when the tab mode lets the focus out.
TEST_F(TabWidget, TabLeavesTheBarWhenItsTabModeAllows) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    run("widget_control, /reset");
    run(with_number("b = widget_base(/column, tab_mode=1) & t = widget_tab(b, tab_mode=%d) & "
                    "p0 = widget_base(t, xsize=50, ysize=20) & x = widget_button(b, value='x')",
                    mode)
            .c_str());
    realize(var("b"));
    ws::set_focus(control("t"));
    ws::Message key = message(ws::MsgKind::kKeyDown);
    key.vkey = ws::kVkTab;
    send(control("t"), key);
    if (mode == 1)
      EXPECT_EQ(ws::focus_window(), var("x")->client_window);
    else
      EXPECT_EQ(ws::focus_window(), control("t"));
  }
}

TEST_F(TabWidget, MultilineIsKeptAndReported) {
  three_pages(", /multiline");
  EXPECT_EQ(info("t, /tab_multiline"), 1);
  realize(var("b"));
  run("widget_control, t, set_tab_multiline=0");
  EXPECT_EQ(info("t, /tab_multiline"), 0);
}

// The headless fonts: the default font "Sans" of character height 13, 8
// pixels a character and 16 a line, and other fonts scaled to their height.
// A widget whose FONT names a face that is not installed is measured in the
// font put in its place, at the height asked for (a cell height of 12: 6
// pixels a character); a font name given to the measurement itself that
// makes no font measures nothing.
TEST_F(TabWidget, FontNamesAndTextSizes) {
  run("b = widget_base() & l = widget_label(b, value='x', font='NoSuchFaceAtAll*12') & d = widget_draw(b)");
  EXPECT_EQ(run("print, widget_info(b, /fontname)"), "Sans*-13\n");
  struct Case {
    const char *widget, *font;
    int width, height;
  };
  for (const Case &c : {Case{"b", nullptr, 24, 16}, Case{"d", nullptr, 24, 16}, Case{"l", nullptr, 18, 12},
                        Case{"b", "NoSuchFaceAtAll*12", 0, 0}}) {
    SCOPED_TRACE(std::string(c.widget) + (c.font ? c.font : ""));
    JIX_STRING text{}, font{};
    JIX_StrStore(&text, "abc");
    if (c.font) JIX_StrStore(&font, c.font);
    int width = -1, height = -1;
    JIX_WSI_GetStringSize(var(c.widget), &text, c.font ? &font : nullptr, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    JIX_StrDelete(&text, 1);
    if (c.font) JIX_StrDelete(&font, 1);
  }
}

TEST_F(TabWidget, AnActiveXWidgetNeverRealizes) {
  run("b = widget_base() & a = widget_activex(b, '{00000000-0000-0000-0000-000000000000}')");
  EXPECT_EQ(code_of("widget_control, b, /realize"), JIX_M_WIDGET_CREATEFAIL);
}

}  // namespace
