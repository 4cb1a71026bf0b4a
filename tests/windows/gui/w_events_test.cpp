// The event, focus and top-level base slots on the headless window system:
// TAB_MODE with its refusals and inheritance, the top-level base's size,
// offset and title, the version, focus and widget timers.
#include <string>

#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_events.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(EventSlots);

using jixtest::WidgetWindowTest;

class EventSlots : public WidgetWindowTest {
 protected:
  // Reads back what the headless system holds for the window behind the widget in variable `name`,
  // so a test checks the window itself and not the widget's own record. The variable must hold a
  // live widget, as its record is dereferenced unchecked. A failed lookup is only recorded as a
  // failure, and the caller then gets default facts.
  static hl::WindowFacts facts_of(const char *name) {
    hl::WindowFacts f;
    EXPECT_TRUE(hl::window_facts(var(name)->top_window, &f)) << name;
    return f;
  }
};

TEST_F(EventSlots, TabModeIsRefusedWhereItDoesNotApply) {
  run("t = widget_base() & l = widget_label(t, value='l') & d = widget_draw(t) & "
      "e = widget_base(t, /exclusive) & r = widget_button(e, value='r') & m = widget_button(t, value='m', /menu) & "
      "i = widget_button(m, value='i') & c = widget_base(t, /context_menu) & x = widget_text(t)");
  // `text` is searched for as a substring, so an entry may give a whole message or only the part
  // that names the widget kind.
  struct Case {
    const char *statement;
    int code;
    const char *text;
  } cases[] = {
      {"widget_control, x, tab_mode=4", JIX_M_KEYWORD_BADVAL, "Illegal keyword value for TAB_MODE."},
      {"widget_control, x, tab_mode=-1", JIX_M_KEYWORD_BADVAL, "TAB_MODE"},
      {"widget_control, l, tab_mode=1", JIX_M_KEYWORD_WRONGWID, "TAB_MODE is not applicable to labels."},
      {"widget_control, d, tab_mode=1", JIX_M_KEYWORD_WRONGWID, "draw widgets"},
      {"widget_control, r, tab_mode=1", JIX_M_KEYWORD_WRONGWID, "radio buttons"},
      {"widget_control, i, tab_mode=1", JIX_M_KEYWORD_WRONGWID, "menus and menu items"},
      {"widget_control, c, tab_mode=1", JIX_M_KEYWORD_WRONGWID, "context menu bases"},
      {"widget_control, m, tab_mode=1", JIX_M_KEYWORD_EXCLUSIVE, "MENU and TAB_MODE"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(code_of(c.statement), c.code) << c.statement;
    // The statement runs a second time to capture its output, which works because a refused
    // TAB_MODE is refused again in the same way.
    EXPECT_NE(run(c.statement).find(c.text), std::string::npos) << c.statement << ": " << run(c.statement);
  }
  // 3 is the highest value taken: 4 and -1 are refused above for the same text widget.
  run("widget_control, x, tab_mode=3");
  EXPECT_EQ(JIX_WSI_GetTabMode(var("x")), 3);
}

TEST_F(EventSlots, WidgetsInheritTheTabModeOfTheirBase) {
  run("t = widget_base(tab_mode=2) & b = widget_button(t, value='b') & l = widget_label(t, value='l') & "
      "e = widget_base(t, /exclusive) & r = widget_button(e, value='r') & x = widget_text(t, tab_mode=0)");
  EXPECT_EQ(JIX_WSI_GetTabMode(var("b")), 2);
  EXPECT_EQ(JIX_WSI_GetTabMode(var("e")), 2);
  // Labels and radio buttons refuse TAB_MODE, so they read 0 even under a parent whose mode is 2.
  EXPECT_EQ(JIX_WSI_GetTabMode(var("l")), 0);
  EXPECT_EQ(JIX_WSI_GetTabMode(var("r")), 0);
  // An explicit 0 wins over the 2 of the base.
  EXPECT_EQ(JIX_WSI_GetTabMode(var("x")), 0);
}

TEST_F(EventSlots, TopLevelSizeOffsetAndTitleAreTheWindows) {
  run("t = widget_base(xoffset=40, yoffset=30, scr_xsize=300, scr_ysize=200, title='one')");
  run("widget_control, t, /realize");
  // The expected text comes from printing a float array, so the result must match in type as well
  // as in value.
  EXPECT_EQ(run("widget_control, t, tlb_get_size=s & print, s"), run("print, [300.0, 200.0]"));
  EXPECT_EQ(run("widget_control, t, tlb_get_offset=o & print, o"), run("print, [40.0, 30.0]"));
  run("widget_control, t, tlb_set_xoffset=100, tlb_set_title='two'");
  EXPECT_EQ(facts_of("t").x, 100);
  // Only the x offset was set, so y keeps the 30 given at creation.
  EXPECT_EQ(facts_of("t").y, 30);
  EXPECT_EQ(facts_of("t").title, "two");
}

TEST_F(EventSlots, TheVersionNamesTheBackEnd) {
  JIX_STRING fields[3] = {};
  JIX_WSI_GetVersion(fields);
  EXPECT_EQ(std::string(fields[0].s, fields[0].slen), "headless");
  EXPECT_EQ(std::string(fields[1].s, fields[1].slen), "headless");
  EXPECT_EQ(fields[2].slen, 0);
  // The caller owns the returned strings and releases those that are not empty.
  for (JIX_STRING &s : fields)
    if (s.slen) JIX_StrDelete(&s, 1);
}

TEST_F(EventSlots, FocusAndTheWidgetOfAWindow) {
  run("t = widget_base() & c = widget_base(t) & x = widget_text(c) & b = widget_button(t, value='b') & "
      "widget_control, t, /realize & widget_control, x, /input_focus");
  EXPECT_EQ(ws::focus_window(), var("x")->top_window);
  // The lookup gives the text widget itself, not one of the two bases around it.
  EXPECT_EQ(JIX_WinWidgetFromWindow(var("x")->top_window), var("x"));
  EXPECT_EQ(JIX_WinWidgetFromWindow(0), nullptr);
}

TEST_F(EventSlots, TimersLongerThanOnePeriodKeepTheRest) {
  run("t = widget_base() & widget_control, t, /realize");
  struct Case {
    const char *statement;
    // Milliseconds left over once the first period of at most 65535 is taken: 100 s is 100000 ms,
    // which leaves 34465, while 65.535 s just fits and leaves 0.
    int rest;
  } cases[] = {{"widget_control, t, timer=100", 34465},
               {"widget_control, t, timer=65.535", 0},
               {"widget_control, t, timer=1", 0}};
  for (const Case &c : cases) {
    run(c.statement);
    EXPECT_EQ(var("t")->timer_rest, c.rest) << c.statement;
  }
}

TEST_F(EventSlots, ATimerOfZeroFiresInPlaceOfTheOneWaiting) {
  run("t = widget_base() & widget_control, t, /realize & widget_control, t, timer=1000 & "
      "widget_control, t, timer=0");
  // The 1000 s timer alone would have left 934465 here, so 0 shows that the new timer replaced it.
  EXPECT_EQ(var("t")->timer_rest, 0);
  EXPECT_NE(run("ev = widget_event(t) & print, tag_names(ev, /structure_name)").find("WIDGET_TIMER"),
            std::string::npos);
}

}  // namespace
