// Realized widget bases on a virtual X server (skipped without Xvfb or the X
// tools): what the window manager reads of them — the name, the transient
// owner of modal and floating bases, the window type of tool windows; a
// click on a realized button, which becomes its WIDGET_BUTTON event (in a
// sub-base below a menu bar too, and an entry added to the bar's menu after
// realization); and a realized table's cells as the server shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/own_process.hpp"
#include "support/xvfb_fixture.hpp"
#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/w_grid.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbRealize);

using jixtest::capture_command;
using jixtest::tool_present;

class XvfbRealize : public jixtest::XvfbStatementTest {
 protected:
  XvfbRealize() : XvfbStatementTest({"/usr/bin/xprop", "/usr/bin/xdotool", "/usr/bin/xwininfo"}) {}

  // The property as xprop shows it, once the window is shown (its
  // properties are complete when the server maps it).
  std::string xprop(unsigned long id, const char *property) {
    for (int i = 0; i < 500; ++i) {
      ws::pump_messages();
      const std::string info = capture_command(x_command("xwininfo -id " + std::to_string(id)));
      if (info.find("IsViewable") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return capture_command(x_command("xprop -id " + std::to_string(id) + " " + property));
  }

  // The structure name of the events of base b, taken until one is named
  // name, polling while Qt reads the server's input; the last one taken.
  std::string event_named(const std::string &name) {
    std::string got;
    for (int i = 0; i < 500 && got.find(name) == std::string::npos; ++i) {
      ws::pump_messages();
      got = run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name)");
      if (got.find(name) == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return got;
  }
};

TEST_F(XvfbRealize, TheWindowManagerSeesNamesOwnersAndToolWindows) {
  JIX_TEST_IN_OWN_PROCESS();
  run("l = widget_base(title='JIX87Leader', scr_xsize=300, scr_ysize=200) & widget_control, l, /realize & "
      "u = widget_base(scr_xsize=100, scr_ysize=100) & widget_control, u, /realize & "
      "f = widget_base(group_leader=l, /floating, title='JIX87Float', scr_xsize=100, scr_ysize=80) & "
      "widget_control, f, /realize & "
      "m = widget_base(group_leader=l, /modal, title='JIX87Modal', scr_xsize=100, scr_ysize=80) & "
      "widget_control, m, /realize");
  const unsigned long leader = window_named("JIX87Leader");
  ASSERT_NE(leader, 0u);
  EXPECT_NE(window_named("JIX"), 0u);  // a base without a title
  const unsigned long floating = window_named("JIX87Float"), modal = window_named("JIX87Modal");
  ASSERT_NE(floating, 0u);
  ASSERT_NE(modal, 0u);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", leader);
  EXPECT_NE(xprop(modal, "WM_TRANSIENT_FOR").find(hex), std::string::npos) << xprop(modal, "WM_TRANSIENT_FOR");
  EXPECT_NE(xprop(floating, "WM_TRANSIENT_FOR").find(hex), std::string::npos);
  EXPECT_NE(xprop(floating, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos)
      << xprop(floating, "_NET_WM_WINDOW_TYPE");
  EXPECT_NE(xprop(modal, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos)
      << xprop(modal, "_NET_WM_WINDOW_TYPE");
}

// EXTERNAL_WINDOW is the X window of the widget: the top-level base's is
// the window the server names with its title, a draw widget's one of the
// server's windows inside it.
TEST_F(XvfbRealize, ExternalWindowIsTheXWindow) {
  JIX_TEST_IN_OWN_PROCESS();
  run("b = widget_base(title='JIX107Ext', /column, scr_xsize=200, scr_ysize=150) & "
      "d = widget_draw(b, xsize=120, ysize=80) & widget_control, b, /realize");
  const unsigned long base = window_named("JIX107Ext");
  ASSERT_NE(base, 0u);
  EXPECT_EQ(static_cast<unsigned long>(number("print, widget_info(b, /external_window)")), base);
  const auto draw = static_cast<unsigned long>(number("print, widget_info(d, /external_window)"));
  ASSERT_NE(draw, 0u);
  EXPECT_NE(draw, base);
  const std::string tree = capture_command(x_command("xwininfo -children -id " + std::to_string(draw)));
  EXPECT_NE(tree.find("Parent window id"), std::string::npos) << "no X window " << draw;
  EXPECT_EQ(number("print, widget_info(widget_base(), /external_window)"), 0) << "not realized";
}

TEST_F(XvfbRealize, AClickOnARealizedButtonIsAWidgetButtonEvent) {
  JIX_TEST_IN_OWN_PROCESS();
  run("b = widget_base(title='JIX87Click', /column, scr_xsize=200, scr_ysize=100) & "
      "p = widget_button(b, value='Press', scr_xsize=120, scr_ysize=40) & widget_control, b, /realize");
  const unsigned long base = window_named("JIX87Click");
  ASSERT_NE(base, 0u);
  xprop(base, "WM_NAME");  // shown
  const WIDGET_REC *p = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, p")));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ws::control_kind(p->top_window), ws::ControlKind::kPushButton);
  const std::string at = std::to_string(p->x + p->width / 2) + " " + std::to_string(p->y + p->height / 2);
  capture_command(x_command("xdotool mousemove --window " + std::to_string(base) + " " + at + " click 1"));
  // The event arrives once Qt has read the click from the server.
  const std::string got = event_named("WIDGET_BUTTON");
  EXPECT_NE(got.find("WIDGET_BUTTON"), std::string::npos) << got;
}

TEST_F(XvfbRealize, ABarEntryMadeAfterRealizationAndAButtonOfASubBaseTakeClicks) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string title = "JIXLate" + std::to_string(getpid());
  run(("tlb = widget_base(/column, title='" + title +
       "', mbar=mb) & fm = widget_button(mb, value='File', /menu) & " +
       "q = widget_button(fm, value='Quit') & r = widget_base(tlb, /row) & " +
       "p = widget_button(r, value='In row', scr_xsize=80, scr_ysize=30) & widget_control, tlb, /realize & " +
       "late = widget_button(fm, value='Late item')")
          .c_str());
  const unsigned long id = window_named(title);
  ASSERT_NE(id, 0u);
  xprop(id, "WM_NAME");  // shown
  // The ID of the next event, once Qt has read the input from the server.
  const auto wait_event = [&]() {
    for (int i = 0; i < 500; ++i) {
      ws::pump_messages();
      if (const long got = number("ev = widget_event(tlb, /nowait) & print, ev.id")) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0L;
  };
  // The button of the row base lies below the bar: a click at its laid-out
  // place under the bar is its event.
  const WIDGET_REC *r = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, r")));
  const WIDGET_REC *p = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, p")));
  ASSERT_TRUE(r && p);
  const int bar = ws::menu_bar_height(r->top->top_window);
  ASSERT_GT(bar, 0);
  const std::string at = std::to_string(r->x + p->x + p->width / 2) + " " +
                         std::to_string(bar + r->y + p->y + p->height / 2);
  capture_command(x_command("xdotool mousemove --window " + std::to_string(id) + " " + at + " click 1"));
  EXPECT_EQ(wait_event(), number("print, p"));
  // The entry made after realization is in the menu: opened from the bar
  // and chosen with the keys, it is the entry's event.
  capture_command(
      x_command("xdotool mousemove --window " + std::to_string(id) + " 12 " + std::to_string(bar / 2) + " click 1"));
  for (int i = 0; i < 20; ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  capture_command(x_command("xdotool key Down Down Return"));
  EXPECT_EQ(wait_event(), number("print, late"));
}

TEST_F(XvfbRealize, TheServerShowsATablesCells) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/import")) FAIL() << "import is not installed (scripts/setup.sh installs it)";
  const std::string title = "JIXTable" + std::to_string(getpid());
  run(("b = widget_base(title='" + title + "') & t = widget_table(b, value=strarr(3, 3), " +
       "background_color=[255, 0, 0], scr_xsize=300, scr_ysize=200) & widget_control, b, /realize")
          .c_str());
  const WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
  ASSERT_NE(w, nullptr);
  auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(const_cast<WIDGET_REC *>(w)));
  ASSERT_NE(g, nullptr) << "the realized table shows the grid component";
  const unsigned long id = window_named(title);
  ASSERT_NE(id, 0u) << "the base's window shows";
  // The middle of a cell, in the top-level window's coordinates.
  QTableView *view = g->view();
  const QRect cell = view->visualRect(view->model()->index(0, 1));
  const QPoint at = view->viewport()->mapTo(view->window(), cell.center());
  // The server's pixels, polled until the window has been painted.
  QRgb pixel = 0;
  for (int i = 0; i < 200; ++i) {
    ws::pump_messages();
    const std::string png = capture_command(x_command("import -window " + std::to_string(id) + " png:-"));
    const QImage shot =
        QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG");
    if (!shot.isNull() && shot.rect().contains(at)) {
      pixel = shot.pixel(at);
      if ((pixel & 0xFFFFFFu) == 0xFF0000u) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF0000u) << "the cell in its background colour";
}

// A cell edited by the user (a double click and a key), then the Quit
// button pressed: its handler destroys the base with the editor open, and
// the program goes on.
TEST_F(XvfbRealize, QuitWhileACellIsEdited) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string title = "JIXQuit" + std::to_string(getpid());
  run(("b = widget_base(title='" + title + "', /column) & t = widget_table(b, value=indgen(3, 3), /editable, " +
       "scr_xsize=300, scr_ysize=150) & q = widget_button(b, value='Quit') & widget_control, b, /realize")
          .c_str());
  WIDGET_REC *t = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
  ASSERT_NE(t, nullptr);
  auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(t));
  ASSERT_NE(g, nullptr);
  const unsigned long id = window_named(title);
  ASSERT_NE(id, 0u);
  xprop(id, "WM_NAME");  // shown
  QTableView *view = g->view();
  const QPoint cell = view->viewport()->mapTo(view->window(), view->visualRect(view->model()->index(1, 1)).center());
  const std::string window = " --window " + std::to_string(id) + " ";
  capture_command(x_command("xdotool mousemove" + window + std::to_string(cell.x()) + " " +
                            std::to_string(cell.y()) + " click --repeat 2 1 key 7"));
  for (int i = 0; i < 200 && !g->editor_window(); ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(g->editor_window(), ws::kNoWindow) << "the cell is edited";
  const WIDGET_REC *q = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, q")));
  ASSERT_NE(q, nullptr);
  capture_command(x_command("xdotool mousemove" + window + std::to_string(q->x + q->width / 2) + " " +
                            std::to_string(q->y + q->height / 2) + " click 1"));
  const std::string got = event_named("WIDGET_BUTTON");
  ASSERT_NE(got.find("WIDGET_BUTTON"), std::string::npos) << got;
  run("widget_control, b, /destroy");
  for (int i = 0; i < 5; ++i) ws::pump_messages();
  EXPECT_EQ(number("print, widget_info(b, /valid_id)"), 0);
}

TEST_F(XvfbRealize, ABaseShowsItsControlsAndTypingIsTheTextsEvent) {
  JIX_TEST_IN_OWN_PROCESS();
  run("b = widget_base(title='JIX87Controls', /column) & p = widget_button(b, value='Press') & "
      "t = widget_text(b, /editable, /all_events) & s = widget_slider(b, maximum=100) & "
      "l = widget_list(b, value=['one','two'], ysize=3) & widget_control, b, /realize");
  const unsigned long base = window_named("JIX87Controls");
  ASSERT_NE(base, 0u);
  xprop(base, "WM_NAME");  // shown
  const WIDGET_REC *t = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
  ASSERT_NE(t, nullptr);
  // What the server shows: the controls, not black areas.
  QImage shot;
  for (int i = 0; i < 100 && shot.isNull(); ++i) {
    ws::pump_messages();
    if (QScreen *screen = QGuiApplication::primaryScreen()) shot = screen->grabWindow(base).toImage();
  }
  ASSERT_FALSE(shot.isNull());
  long black = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) black += (shot.pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_LT(black, static_cast<long>(shot.width()) * shot.height() / 10) << shot.width() << "x" << shot.height();
  EXPECT_NE(shot.pixel(t->x + t->width / 2, t->y + t->height / 2) & 0xFFFFFF, 0u);

  const std::string at = std::to_string(t->x + t->width / 2) + " " + std::to_string(t->y + t->height / 2);
  capture_command(x_command("xdotool mousemove --window " + std::to_string(base) + " " + at + " click 1"));
  for (int i = 0; i < 100 && ws::focus_window() != t->top_window; ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run("widget_control, b, /clear_events");
  capture_command(x_command("xdotool windowfocus " + std::to_string(base)));
  capture_command(x_command("xdotool type hi"));
  std::string got;
  for (int i = 0; i < 500 && got.find("WIDGET_TEXT_CH") == std::string::npos; ++i) {
    ws::pump_messages();
    got = run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name), ev.ch");
    if (got.find("WIDGET_TEXT_CH") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(got.find("WIDGET_TEXT_CH 104"), std::string::npos) << got;
}

// An ACTIVEX control cannot be made here: realizing its base reports that,
// and the window shows with the buttons before and after it and the one
// added later; where the control would be, the base's background shows.
TEST_F(XvfbRealize, AControlThatCannotBeMadeLeavesTheRestOfItsWindowShown) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string title = "JIXUnmade" + std::to_string(getpid());
  run(("b = widget_base(/column, title='" + title + "') & b1 = widget_button(b, value='before') & " +
       "ax = widget_activex(b, '{8E27C92B-1264-101C-8A2F-040224009C02}') & " +
       "b3 = widget_button(b, value='after it') & r = execute('widget_control, b, /realize') & " +
       "b2 = widget_button(b, value='added later')")
          .c_str());
  EXPECT_EQ(number("print, r"), 0);
  const unsigned long id = window_named(title);
  ASSERT_NE(id, 0u);
  EXPECT_NE(xprop(id, "WM_NAME").find(title), std::string::npos);  // shown
  const auto record = [&](const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(("print, " + std::string(name)).c_str())));
  };
  QImage shot;
  // The colours inside a widget's laid-out rectangle.
  const auto colours = [&](const WIDGET_REC *w) {
    std::vector<QRgb> seen;
    for (int y = w->y + 1; y < w->y + w->height - 1 && y < shot.height(); ++y)
      for (int x = w->x + 1; x < w->x + w->width - 1 && x < shot.width(); ++x)
        if (std::find(seen.begin(), seen.end(), shot.pixel(x, y)) == seen.end()) seen.push_back(shot.pixel(x, y));
    return seen.size();
  };
  // Grabbed once the last button is painted.
  const WIDGET_REC *last = record("b2");
  ASSERT_NE(last, nullptr);
  for (int i = 0; i < 250 && (shot.isNull() || colours(last) <= 2); ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (QScreen *screen = QGuiApplication::primaryScreen()) shot = screen->grabWindow(id).toImage();
  }
  ASSERT_FALSE(shot.isNull());
  for (const char *name : {"b1", "b3", "b2"}) {
    const WIDGET_REC *w = record(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->state & WSTATE_REALIZED) << name;
    EXPECT_EQ(ws::control_kind(w->top_window), ws::ControlKind::kPushButton) << name;
    EXPECT_GT(colours(w), 2u) << name << ": a face, an edge and a text";
  }
  const WIDGET_REC *ax = record("ax");
  ASSERT_NE(ax, nullptr);
  EXPECT_FALSE(ax->state & WSTATE_REALIZED);
  ASSERT_GT(ax->height, 2);
  EXPECT_EQ(colours(ax), 1u);
}

// The pointer moved over a base and its button, label and slider and then
// out of the window: each widget with TRACKING_EVENTS reports ENTER 1 when
// the pointer comes in and 0 when it goes, the base last when the pointer
// leaves the window.
TEST_F(XvfbRealize, TrackingEventsComeFromEveryWidgetAndTheBaseWhenThePointerLeaves) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string title = "JIXTrack" + std::to_string(getpid());
  ASSERT_EQ(code_of(("b = widget_base(title='" + title + "', /column, xpad=30, ypad=30, space=30, " +
                     "/tracking_events) & p = widget_button(b, value='Button', /tracking_events) & " +
                     "l = widget_label(b, value='Label', /tracking_events) & " +
                     "s = widget_slider(b, /tracking_events) & widget_control, b, /realize")
                        .c_str()),
            0);
  const unsigned long base = window_named(title);
  ASSERT_NE(base, 0u);
  xprop(base, "WM_NAME");  // shown
  const auto id = [this](const char *name) {
    return static_cast<int>(number((std::string("print, ") + name).c_str()));
  };
  const auto middle = [](int widget) {
    const WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(widget));
    int x = 0, y = 0, width = 0, height = 0;
    ws::client_origin(w->top_window, &x, &y);
    ws::client_size(w->top_window, &width, &height);
    return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
  };
  int bx = 0, by = 0;
  ws::client_origin(JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(id("b")))->top_window, &bx, &by);
  const std::string in_base = std::to_string(bx + 5) + " " + std::to_string(by + 5);
  const int b = id("b"), p = id("p"), l = id("l"), s = id("s");
  std::vector<std::string> stops = {in_base, middle(p), in_base, middle(l),
                                    in_base, middle(s), in_base, "1200 1000"};
  std::string got;
  for (const std::string &at : stops) {
    capture_command(x_command("xdotool mousemove " + at));
    for (int i = 0; i < 15; ++i) {
      ws::pump_messages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    got +=
        run("while 1 do begin & ev = widget_event(b, /nowait) & if ev.id eq 0 then break & "
            "if tag_names(ev, /structure_name) eq 'WIDGET_TRACKING' then "
            "print, ev.id, ev.enter, format='(i0, 1x, i0)' & endwhile");
  }
  const auto line = [](int widget, int enter) {
    return std::to_string(widget) + " " + std::to_string(enter) + "\n";
  };
  EXPECT_EQ(got, line(b, 1) + line(b, 0) + line(p, 1) + line(p, 0) + line(b, 1) + line(b, 0) + line(l, 1) +
                     line(l, 0) + line(b, 1) + line(b, 0) + line(s, 1) + line(s, 0) + line(b, 1) + line(b, 0));
}

}  // namespace

TEST_F(XvfbRealize, ABaseIconReachesTheWindowManager) {
  JIX_TEST_IN_OWN_PROCESS();
  run("b = widget_base(title='JIX87Icon', scr_xsize=100, scr_ysize=80, bitmap=bytarr(32, 32, 3) + 90b) & "
      "widget_control, b, /realize");
  const unsigned long id = window_named("JIX87Icon");
  ASSERT_NE(id, 0u);
  const std::string icon = xprop(id, "_NET_WM_ICON");
  EXPECT_NE(icon.find("32 x 32"), std::string::npos) << icon;
}

// A colour picker answering (40, 50, 60), and a drain of the sheet's events
// that stores each change as a program would and prints its property and
// object.
const char *const kEveryTypeProgram = R"(
function propsheet_colorpicker, x, y, base
  return, [40, 50, 60]
end
pro psx_drain, b, objs
  while 1 do begin
    ev = widget_event(b, /nowait)
    if ev.id eq 0 then return
    if tag_names(ev, /structure_name) eq 'WIDGET_PROPSHEET_CHANGE' then begin
      if ev.proptype eq 0 then ev.component->setpropertybyidentifier, ev.identifier, 'done' $
      else ev.component->setpropertybyidentifier, ev.identifier, $
        widget_info(ev.id, component=ev.component, property_value=ev.identifier)
      widget_control, ev.id, refresh_property=ev.identifier
      print, 'change ', ev.identifier, where(objs eq ev.component), format='(a, a, i2)'
    endif
  endwhile
end
)";

// A property sheet over two objects of a class with every type of property,
// edited on the server as a user does: a click makes a cell current, a
// second begins editing, then keys, typing or a click in the popup. Each
// edit is one change event and the object holds the new value.
TEST_F(XvfbRealize, APropertySheetOverTwoObjectsEditsEveryTypeOfProperty) {
  JIX_TEST_IN_OWN_PROCESS();
  jixtest::compile_text(jixtest::kPropSheetEveryTypeClass);
  jixtest::compile_text(kEveryTypeProgram);
  const std::string title = "JIXSheet" + std::to_string(getpid());
  ASSERT_EQ(code_of(("a = obj_new('psf_every', 1) & c = obj_new('psf_every', 2) & objs = [a, c] & "
                     "b = widget_base(title='" +
                     title +
                     "') & "
                     "s = widget_propertysheet(b, value=objs, scr_xsize=420, scr_ysize=330, /editable) & "
                     "widget_control, b, /realize")
                        .c_str()),
            0);
  ASSERT_NE(window_named(title), 0u);
  WIDGET_REC *sheet = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, s")));
  ASSERT_NE(sheet, nullptr);
  const auto pump = [](int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      ws::pump_messages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  const auto x = [this](const std::string &tail) { capture_command(x_command("xdotool " + tail)); };
  // The editor's rectangle on the screen.
  const auto editor = [sheet](int64_t column, int64_t row) {
    PROPERTY_INFO *p = PropSheetCacheGetProperty(sheet->area.propsheet.components, column, row, 1);
    QWidget *w = p ? ws::qt_widget(static_cast<ws::WindowId>(p->editor)) : nullptr;
    return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
  };
  const auto click_at = [&](QPoint at) {
    x("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
  };
  struct Case {
    int64_t column, row;
    const char *then;      // xdotool's words after the edit began ("" none)
    int pattern;           // a fill pattern to click in the popup, or -1
    const char *value;     // prints the object's value
    const char *expected;  // "change ID N" and the value
  };
  const Case cases[] = {
      {0, 0, "key Down Return", -1, "a->getproperty, flag=v & print, v", "change FLAG 0\n   1\n"},
      {0, 1, "key ctrl+a type 1e3", -1, "a->getproperty, count=v & print, v", "change COUNT 0\n         100\n"},
      {1, 2, "key ctrl+a type 0.125", -1, "c->getproperty, ratio=v & print, v",
       "change RATIO 1\n      0.12500000\n"},
      {1, 3, "key ctrl+a type world", -1, "c->getproperty, label=v & print, v", "change LABEL 1\nworld\n"},
      {0, 4, "", -1, "a->getproperty, colour=v & print, v", "change COLOUR 0\n  40  50  60\n"},
      {0, 5, "key Down Down Return", -1, "a->getproperty, style=v & print, v", "change STYLE 0\n           2\n"},
      {1, 6, "key Down Return", -1, "c->getproperty, sym=v & print, v", "change SYM 1\n           1\n"},
      {1, 7, "key Down Down Return", -1, "c->getproperty, thick=v & print, v", "change THICK 1\n           3\n"},
      {0, 8, "key Down Down Return", -1, "a->getproperty, pick=v & print, v", "change PICK 0\n           2\n"},
      {0, 9, "", 7, "a->getproperty, fill=v & print, v", "change FILL 0\n           7\n"},
      {1, 9, "", 11, "c->getproperty, fill=v & print, v", "change FILL 1\n          11\n"},
      {1, 10, "", -1, "c->getproperty, user=v & print, v", "change USER 1\ndone\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    const QRect e = editor(c.column, c.row);
    ASSERT_FALSE(e.isEmpty());
    // Two single clicks, further apart than a double click.
    click_at(e.center());
    pump(700);
    click_at(e.center());
    pump(700);
    if (*c.then) {
      x(c.then);
      // A typed number or text is stored on Enter.
      if (std::string(c.then).find("type") != std::string::npos) x("key Return");
    }
    // The popup is 116 wide, right-aligned below the cell; its patterns
    // are 32 pixels square, 36 apart from (4, 4).
    if (c.pattern >= 0)
      click_at(QPoint(e.right() + 1 - 116 + 4 + 36 * (c.pattern % 3) + 16,
                      e.bottom() + 1 + 4 + 36 * (c.pattern / 3) + 16));
    std::string got;
    for (int i = 0; i < 300 && got.find("change") == std::string::npos; ++i) {
      pump(20);
      got += run("psx_drain, b, objs");
    }
    pump(100);
    got += run("psx_drain, b, objs");
    EXPECT_EQ(got + run(c.value), c.expected);
  }
}

// The colour cell of a property sheet with the distribution's colour
// chooser, on the server: the chooser opens at the editor's bottom right,
// owned by the sheet's base; the End key on its red slider and a click on
// OK make the colour (255, 128, 128), shown in its sample first.
TEST_F(XvfbRealize, AColourCellIsEditedWithTheDistributionsColourChooser) {
  JIX_TEST_IN_OWN_PROCESS();
  jixtest::compile_text(jixtest::kPropSheetEveryTypeClass);
  jixtest::compile_text(jixtest::kPropSheetChangeDrain);
  ASSERT_TRUE(jixtest::compile_shipped_colour_chooser());

  const std::string title = "JIXColour" + std::to_string(getpid());
  ASSERT_EQ(code_of(("a = obj_new('psf_every', 1) & b = widget_base(title='" + title + "') & " +
                     "s = widget_propertysheet(b, value=a, scr_xsize=300, scr_ysize=330, /editable) & " +
                     "widget_control, b, /realize")
                        .c_str()),
            0);
  const unsigned long base = window_named(title);
  ASSERT_NE(base, 0u);
  WIDGET_REC *sheet = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, s")));
  ASSERT_NE(sheet, nullptr);
  PROPERTY_INFO *colour = PropSheetCacheGetProperty(sheet->area.propsheet.components, 0, 4, 1);
  QWidget *editor = colour ? ws::qt_widget(static_cast<ws::WindowId>(colour->editor)) : nullptr;
  ASSERT_NE(editor, nullptr);
  const QRect e(editor->mapToGlobal(QPoint(0, 0)), editor->size());
  const auto x = [this](const std::string &tail) { capture_command(x_command("xdotool " + tail)); };
  const auto click = [&x](QPoint at) {
    x("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
  };
  const auto pump = [](int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      ws::pump_messages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // The chooser waits for its own events inside the second click's
  // delivery: what is done in it is done from timers of that loop. OK gives
  // the colour; Cancel changes nothing.
  struct Case {
    const char *button;
    const char *expected;  // the change events and the object's colour
  };
  const Case cases[] = {{"OK", "change COLOUR\n 255 128 128\n"}, {"Cancel", " 255 128 128\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    struct Seen {
      QPoint place;
      std::string owner;
      QRgb sample_before = 0, sample_after = 0;
      bool done = false;
    } seen;
    int tries = 0;
    std::function<void()> look;
    look = [&] {
      QWidget *picker = nullptr;
      for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->windowTitle() == "Colour") picker = t;
      if (!picker) {
        if (++tries < 100) QTimer::singleShot(50, look);
        return;
      }
      seen.place = picker->geometry().topLeft();
      seen.owner = capture_command(x_command("xprop -id " + std::to_string(picker->winId()) + " WM_TRANSIENT_FOR"));
      // The topmost bar is the red slider's.
      QScrollBar *red = nullptr;
      for (QScrollBar *bar : picker->findChildren<QScrollBar *>())
        if (!red || bar->mapTo(picker, QPoint(0, 0)).y() < red->mapTo(picker, QPoint(0, 0)).y()) red = bar;
      QPushButton *button = nullptr;
      for (QPushButton *b : picker->findChildren<QPushButton *>())
        if (b->text() == c.button) button = b;
      if (!red || !button) return;
      // The sample lies at the top right, beside the sliders.
      const auto sample = [picker] {
        const QImage shot = picker->grab().toImage();
        return shot.pixel(shot.width() - 12, 12) & 0xFFFFFF;
      };
      seen.sample_before = sample();
      click(red->mapToGlobal(QPoint(red->width() / 2, red->height() / 2)));
      QTimer::singleShot(400, [&, button, sample] {
        x("key End");
        QTimer::singleShot(400, [&, button, sample] {
          seen.sample_after = sample();
          click(button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2)));
          seen.done = true;
        });
      });
    };
    // A click makes the cell current and a second begins editing; on a
    // current cell the first begins it.
    QTimer::singleShot(100, look);
    click(e.center());
    pump(700);
    if (!seen.done) click(e.center());
    std::string got;
    for (int i = 0; i < 300 && !seen.done; ++i) {
      pump(20);
      got += run("psf_changes, b");
    }
    pump(300);
    got += run("psf_changes, b");
    EXPECT_TRUE(seen.done) << "the chooser was shown and answered";
    EXPECT_LE(std::abs(seen.place.x() - (e.right() + 1)), 2) << seen.place.x() << " " << e.right();
    EXPECT_LE(std::abs(seen.place.y() - (e.bottom() + 1)), 2) << seen.place.y() << " " << e.bottom();
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", base);
    EXPECT_NE(seen.owner.find(hex), std::string::npos) << seen.owner;
    EXPECT_EQ(seen.sample_before, 0x808080u);
    EXPECT_EQ(seen.sample_after, 0xFF8080u);
    EXPECT_EQ(got + run("a->getproperty, colour=v & print, v"), c.expected);
    pump(700);  // no double click with the next case's first click
  }
  // No chooser is left.
  for (QWidget *t : QApplication::topLevelWidgets()) EXPECT_FALSE(t->isVisible() && t->windowTitle() == "Colour");
}


namespace {

// A slider's title and value are labels of their own beside its bar: the
// pointer over them is over the slider, which reports it with
// TRACKING_EVENTS as it does for its bar.
TEST_F(XvfbRealize, ASlidersTitleAndValueCountAsTheSlider) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string title = "JIXSliderTrack" + std::to_string(getpid());
  ASSERT_EQ(code_of(("b = widget_base(title='" + title + "', /column, xpad=30, ypad=30, /tracking_events) & " +
                     "s = widget_slider(b, title='A slider title', xsize=200, /tracking_events) & " +
                     "widget_control, b, /realize")
                        .c_str()),
            0);
  const unsigned long base = window_named(title);
  ASSERT_NE(base, 0u);
  xprop(base, "WM_NAME");  // shown
  const int b = static_cast<int>(number("print, b")), s = static_cast<int>(number("print, s"));
  const WIDGET_REC *slider = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(s));
  const auto middle = [](ws::WindowId window) {
    int x = 0, y = 0, width = 0, height = 0;
    ws::client_origin(window, &x, &y);
    ws::client_size(window, &width, &height);
    return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
  };
  const ws::WindowId title_window = JIX_WinPropGetTitleWindow(slider->top_window);
  const ws::WindowId value_window = JIX_WinPropGetValueWindow(slider->top_window);
  ASSERT_TRUE(title_window && value_window);
  int bx = 0, by = 0;
  ws::client_origin(JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(b))->top_window, &bx, &by);
  const std::string in_base = std::to_string(bx + 5) + " " + std::to_string(by + 5);
  std::string got;
  for (const std::string &at : {in_base, middle(title_window), in_base, middle(value_window), in_base}) {
    capture_command(x_command("xdotool mousemove " + at));
    for (int i = 0; i < 15; ++i) {
      ws::pump_messages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    got +=
        run("for i = 0, 40 do begin & ev = widget_event(b, /nowait) & if ev.id eq 0 then break & "
            "if tag_names(ev, /structure_name) eq 'WIDGET_TRACKING' then "
            "print, ev.id, ev.enter, format='(i0, 1x, i0)' & endfor");
  }
  const auto line = [](int widget, int enter) {
    return std::to_string(widget) + " " + std::to_string(enter) + "\n";
  };
  EXPECT_EQ(got, line(b, 1) + line(b, 0) + line(s, 1) + line(s, 0) + line(b, 1) + line(b, 0) + line(s, 1) +
                     line(s, 0) + line(b, 1));
}

}  // namespace
