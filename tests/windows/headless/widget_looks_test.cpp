// What the headless window system shows of realized widget trees: the
// children of a top-level base with a menu bar lie below the bar (sub-bases
// too), a user's resize counts the bar once and a later YSIZE keeps the
// user's width, menu entries made after realization show in the bar, a
// widget's FONT reaches its window and WIDGET_INFO, and frames and sunken
// labels reach their windows as borders (a framed drawing lies inside one).
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WidgetLooks);

class WidgetLooks : public jixtest::WidgetWindowTest {
 protected:
  // A field of WIDGET_TEST_NATIVE for the widget the variable holds.
  static long native(const std::string &name, const char *field) {
    return number("print, (widget_test_native(" + name + "))." + field);
  }
  static std::string native_text(const std::string &name, const char *field) {
    std::string out = run(("print, (widget_test_native(" + name + "))." + field).c_str());
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

constexpr int kBar = hl::kFixedMenuBarHeight;

TEST_F(WidgetLooks, TheChildrenOfABaseWithAMenuBarLieBelowTheBar) {
  run("tlb = widget_base(/column, title='Q4 test', mbar=mb) & fm = widget_button(mb, value='File', /menu) & "
      "q = widget_button(fm, value='Quit') & r1 = widget_base(tlb, /row) & b1 = widget_button(r1, value='In row') & "
      "r2 = widget_base(tlb, /row) & b2 = widget_button(r2, value='Second') & p = widget_button(tlb, value='Plain') "
      "& "
      "widget_control, tlb, /realize");
  EXPECT_EQ(native("tlb", "menu_height"), kBar);
  const WIDGET_REC *tlb = var("tlb");
  EXPECT_EQ(native("tlb", "win_height"), tlb->height + kBar);
  // Each child's window lies its laid-out place below the bar: sub-bases
  // as plain controls.
  const auto check = [&](const char *name) {
    const WIDGET_REC *w = var(name);
    EXPECT_EQ(native(name, "win_y"), w->y + kBar) << name;
    EXPECT_EQ(native(name, "win_x"), w->x) << name;
  };
  for (const char *name : {"r1", "r2", "p"}) check(name);
  // Inside a sub-base nothing moves: its children count from its own top.
  EXPECT_EQ(native("b1", "win_y"), var("b1")->y);
  // Laid out again (a widget added), they stay below the bar.
  run("b3 = widget_button(r2, value='Later')");
  for (const char *name : {"r1", "r2", "p"}) check(name);
  EXPECT_EQ(native("tlb", "win_height"), var("tlb")->height + kBar);
}

TEST_F(WidgetLooks, AUserResizeCountsTheMenuBarOnceAndYsizeKeepsTheUsersWidth) {
  run("tlb = widget_base(/column, title='F7', mbar=mb, /tlb_size_events) & fm = widget_button(mb, value='File', "
      "/menu) & q = widget_button(fm, value='Quit') & b = widget_button(tlb, value='Plain') & "
      "widget_control, tlb, /realize");
  JIX_WinNotifyEnabled = 1;
  // The window's client holds the bar: 320 high is a client of 300 below it.
  hl::user_resize(var("tlb")->top_window, 420, 320);
  while (ws::pump_messages()) {
  }
  EXPECT_EQ(run("ev = widget_event(tlb, /nowait) & print, ev.x, ev.y"), "         420         300\n");
  EXPECT_EQ(run("g = widget_info(tlb, /geometry) & print, g.xsize, g.ysize, g.scr_xsize, g.scr_ysize"),
            "      420.000      300.000      420.000      320.000\n");
  // A handler sizing the base by its event keeps it as it is.
  run("widget_control, tlb, ysize=300");
  EXPECT_EQ(native("tlb", "win_width"), 420);
  EXPECT_EQ(native("tlb", "win_height"), 320);
  // Only the height the program gives changes.
  run("widget_control, tlb, ysize=250");
  EXPECT_EQ(native("tlb", "win_width"), 420);
  EXPECT_EQ(native("tlb", "win_height"), 250 + kBar);
  EXPECT_EQ(run("g = widget_info(tlb, /geometry) & print, g.xsize, g.scr_ysize"), "      420.000      270.000\n");
  // A base whose SCR_YSIZE holds its bar counts it once too.
  run("s = widget_base(/column, mbar=sb, scr_ysize=150, /tlb_size_events) & sf = widget_button(sb, value='File', "
      "/menu) & sq = widget_button(sf, value='Quit') & sp = widget_button(s, value='Plain') & "
      "widget_control, s, /realize");
  EXPECT_EQ(native("s", "win_height"), 150);
  hl::user_resize(var("s")->top_window, 300, 200);
  while (ws::pump_messages()) {
  }
  EXPECT_EQ(run("ev = widget_event(s, /nowait) & print, ev.y"), "         180\n");
  EXPECT_EQ(run("g = widget_info(s, /geometry) & print, g.ysize, g.scr_ysize"), "      180.000      200.000\n");
}

TEST_F(WidgetLooks, MenuEntriesMadeAfterRealizationShowInTheBar) {
  run("tlb = widget_base(/column, mbar=mb) & fm = widget_button(mb, value='File', /menu) & "
      "q = widget_button(fm, value='Quit') & b = widget_button(tlb, value='Plain') & widget_control, tlb, /realize");
  run("late = widget_button(fm, value='Late item') & hm = widget_button(mb, value='Help', /menu) & "
      "a = widget_button(hm, value='About')");
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(var("tlb")->top_window, &f));
  ASSERT_EQ(f.menu_bar.size(), 2u);
  ASSERT_EQ(f.menu_bar[0].submenu.size(), 2u);
  EXPECT_EQ(f.menu_bar[0].submenu[1].text, "Late item");
  EXPECT_EQ(f.menu_bar[0].submenu[1].command, JIX_WinMenuCommand(var("late")));
  EXPECT_EQ(f.menu_bar[1].text, "Help");
  ASSERT_EQ(f.menu_bar[1].submenu.size(), 1u);
  EXPECT_EQ(f.menu_bar[1].submenu[0].text, "About");
  for (const char *name : {"late", "hm", "a"}) EXPECT_TRUE(var(name)->state & WSTATE_REALIZED) << name;
}

TEST_F(WidgetLooks, AWidgetsFontReachesItsWindowAndFontname) {
  run("tlb = widget_base(/column) & big = widget_label(tlb, value='Big', font='TIMES*BOLD*24') & "
      "bt = widget_button(tlb, value='Sans', font='DejaVu Sans*BOLD*18') & "
      "plain = widget_label(tlb, value='Plain')");
  // Before realization WIDGET_INFO already answers the widget's own font.
  EXPECT_EQ(run("print, widget_info(big, /fontname)"), "TIMES*24*BOLD\n");
  run("widget_control, tlb, /realize");
  EXPECT_EQ(native_text("big", "font"), "TIMES*24*BOLD");
  EXPECT_EQ(native_text("bt", "font"), "DejaVu Sans*18*BOLD");
  EXPECT_EQ(native_text("plain", "font"), "");  // the default font
  EXPECT_EQ(run("print, widget_info(bt, /fontname)"), "DEJAVU SANS*18*BOLD\n");
}

TEST_F(WidgetLooks, FramesAndSunkenLabelsAreBordersOfTheirWindows) {
  run("tlb = widget_base(/column) & fb = widget_base(tlb, /frame, /column) & in = widget_button(fb, value='in') & "
      "f3 = widget_base(tlb, frame=3, /column, xpad=0, ypad=0) & in3 = widget_label(f3, value='x') & "
      "fl = widget_label(tlb, value='Framed', /frame) & sl = widget_label(tlb, value='Sunken label', "
      "/sunken_frame) & nf = widget_label(tlb, value='none') & widget_control, tlb, /realize");
  struct Case {
    const char *name;
    long border, sunken;
  } cases[] = {{"fb", 1, 0}, {"f3", 3, 0}, {"fl", 1, 0}, {"sl", hl::kFixedFrameWidth, 1}, {"nf", 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(native(c.name, "border"), c.border) << c.name;
    EXPECT_EQ(native(c.name, "sunken"), c.sunken) << c.name;
  }
  // A framed base's children count from inside its frame: with no padding
  // the label's window starts at the frame's width.
  EXPECT_EQ(native("in3", "win_x"), 3);
  EXPECT_EQ(native("in3", "win_y"), 3);
  EXPECT_EQ(native("f3", "win_height"), var("in3")->height + 6);
  // The sunken label keeps room for its text inside the panel.
  EXPECT_EQ(native("sl", "win_width"), 12 * hl::kFixedChar + 2 * hl::kFixedFrameWidth);
}

TEST_F(WidgetLooks, AFramedDrawingLiesInsideItsBorder) {
  run("tlb = widget_base(/column) & d = widget_draw(tlb, xsize=60, ysize=40, /frame) & "
      "p = widget_draw(tlb, xsize=60, ysize=40) & widget_control, tlb, /realize");
  const WIDGET_REC *d = var("d");
  // The drawing keeps its size, one border line in from the widget's place.
  EXPECT_EQ(native("d", "win_x"), d->x + 1);
  EXPECT_EQ(native("d", "win_y"), d->y + 1);
  EXPECT_EQ(native("d", "win_width"), 60);
  EXPECT_EQ(native("d", "win_height"), 40);
  EXPECT_EQ(d->width, 62);
  // Beneath it a window of the widget's place draws the line; the plain
  // drawing has none.
  std::vector<hl::WindowFacts> borders;
  for (ws::WindowId id : hl::windows()) {
    hl::WindowFacts f;
    if (ws::window_class(id) == "JIXDrawBorder" && hl::window_facts(id, &f)) borders.push_back(f);
  }
  ASSERT_EQ(borders.size(), 1u);
  EXPECT_EQ(borders[0].parent, var("tlb")->top_window);
  EXPECT_EQ(borders[0].border, 1);
  EXPECT_EQ(borders[0].x, d->x);
  EXPECT_EQ(borders[0].y, d->y);
  EXPECT_EQ(borders[0].width, 62);
  EXPECT_EQ(borders[0].height, 42);
  EXPECT_EQ(native("p", "win_x"), var("p")->x);
  // Resized, both follow; destroyed, the border goes with the drawing.
  run("widget_control, d, draw_xsize=80");
  EXPECT_EQ(native("d", "win_width"), 80);
  run("widget_control, d, /destroy");
  for (ws::WindowId id : hl::windows()) EXPECT_NE(ws::window_class(id), "JIXDrawBorder");
}

}  // namespace

namespace {

// The facts of the windows of a class.
std::vector<hl::WindowFacts> windows_of_class(const char *name) {
  std::vector<hl::WindowFacts> out;
  for (ws::WindowId id : hl::windows()) {
    hl::WindowFacts f;
    if (ws::window_class(id) == name && hl::window_facts(id, &f)) out.push_back(f);
  }
  return out;
}

TEST_F(WidgetLooks, AFramedScrollingDrawingHasItsFrameInsideABorder) {
  run("tlb = widget_base(/row) & l = widget_label(tlb, value='Left', /dynamic_resize) & "
      "d = widget_draw(tlb, /frame, xsize=200, ysize=150, x_scroll_size=60, y_scroll_size=40) & "
      "widget_control, tlb, /realize");
  const WIDGET_REC *d = var("d");
  const std::vector<hl::WindowFacts> borders = windows_of_class("JIXDrawBorder");
  ASSERT_EQ(borders.size(), 1u);
  EXPECT_EQ(borders[0].border, 1);
  EXPECT_EQ(borders[0].x, d->x);
  EXPECT_EQ(borders[0].y, d->y);
  EXPECT_EQ(borders[0].width, d->width);
  EXPECT_EQ(borders[0].height, d->height);
  // The scroll frame fills the place within the line.
  const std::vector<hl::WindowFacts> frames = windows_of_class("JIXScrollParent");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].x, d->x + 1);
  EXPECT_EQ(frames[0].y, d->y + 1);
  EXPECT_EQ(frames[0].width, d->width - 2);
  EXPECT_EQ(frames[0].height, d->height - 2);
  // Laid out again (the label beside it grows), both follow.
  const int x0 = d->x;
  run("widget_control, l, set_value='Left, and a longer text'");
  const WIDGET_REC *moved = var("d");
  ASSERT_GT(moved->x, x0);
  EXPECT_EQ(windows_of_class("JIXDrawBorder")[0].x, moved->x);
  EXPECT_EQ(windows_of_class("JIXScrollParent")[0].x, moved->x + 1);
  EXPECT_EQ(windows_of_class("JIXScrollParent")[0].y, moved->y + 1);
  run("widget_control, d, /destroy");
  EXPECT_TRUE(windows_of_class("JIXDrawBorder").empty());
}

}  // namespace

namespace {

// SET_VALUE between a text and a picture gives the realized button's window
// a control of the new kind.
TEST_F(WidgetLooks, SetValueChangesARealizedButtonsKindOfControl) {
  run("b = widget_base(/row) & p = widget_button(b, value='Text') & widget_control, b, /realize");
  const auto kind = [] {
    hl::WindowFacts f;
    EXPECT_TRUE(hl::window_facts(var("p")->top_window, &f));
    return f.control.kind;
  };
  EXPECT_EQ(kind(), ws::ControlKind::kPushButton);
  run("r = bytarr(16, 16, 3) & r[*, *, 0] = 255 & widget_control, p, set_value=r");
  EXPECT_EQ(kind(), ws::ControlKind::kBitmapButton);
  run("widget_control, p, set_value='Again'");
  EXPECT_EQ(kind(), ws::ControlKind::kPushButton);
}

}  // namespace
