// Realized widget bases on a virtual X server (skipped without Xvfb or the X
// tools): what the window manager reads of them — the name, the transient
// owner of modal and floating bases, the window type of tool windows; a
// click on a realized button, which becomes its WIDGET_BUTTON event (in a
// sub-base below a menu bar too, and an entry added to the bar's menu after
// realization); and a realized table's cells as the server shows them.
#include <gtest/gtest.h>

#include <QImage>
#include <QTableView>

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/w_grid.hpp"
#include "windows/wid_w_grid.hpp"
#include "windows/w_propsheet_fixture.hpp"
#include "windows/winsys.hpp"

namespace ws = jix::winsys;

namespace {

using jixtest::capture_command;
using jixtest::tool_present;

class XvfbRealize : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    for (const char *tool : {"/usr/bin/Xvfb", "/usr/bin/xprop", "/usr/bin/xdotool", "/usr/bin/xwininfo"})
      if (!tool_present(tool)) FAIL() << tool << " is not installed (scripts/setup.sh installs it)";
    display_ = server_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display_.c_str(), 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override {
    if (server_.running()) {
      run("widget_control, /reset");
      for (int i = 0; i < 5; ++i) ws::pump_messages();
      server_.stop();
    }
  }

  std::string x_command(const std::string &tail) const { return "DISPLAY=" + display_ + " " + tail + " 2>/dev/null"; }

  // The X id of the top-level window named name, polling while the server
  // and Qt settle; 0 when none shows.
  unsigned long window_named(const std::string &name) {
    for (int i = 0; i < 500; ++i) {
      ws::pump_messages();
      const std::string id = capture_command(x_command("xdotool search --name '^" + name + "$'") + " | head -n1");
      if (!id.empty()) return std::stoul(id);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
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

  std::string display_;
  jixtest::XvfbServer server_;
};

TEST_F(XvfbRealize, TheWindowManagerSeesNamesOwnersAndToolWindows) {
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
  const std::string title = "JIXLate" + std::to_string(getpid());
  run(("tlb = widget_base(/column, title='" + title + "', mbar=mb) & fm = widget_button(mb, value='File', /menu) & " +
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
  capture_command(x_command("xdotool mousemove --window " + std::to_string(id) + " 12 " + std::to_string(bar / 2) +
                            " click 1"));
  for (int i = 0; i < 20; ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  capture_command(x_command("xdotool key Down Down Return"));
  EXPECT_EQ(wait_event(), number("print, late"));
}

TEST_F(XvfbRealize, TheServerShowsATablesCells) {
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
  const QPoint cell =
      view->viewport()->mapTo(view->window(), view->visualRect(view->model()->index(1, 1)).center());
  const std::string window = " --window " + std::to_string(id) + " ";
  capture_command(x_command("xdotool mousemove" + window + std::to_string(cell.x()) + " " + std::to_string(cell.y()) +
                            " click --repeat 2 1 key 7"));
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

}  // namespace

TEST_F(XvfbRealize, ABaseIconReachesTheWindowManager) {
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
  jixtest::compile_text(jixtest::kPropSheetEveryTypeClass);
  jixtest::compile_text(kEveryTypeProgram);
  const std::string title = "JIXSheet" + std::to_string(getpid());
  ASSERT_EQ(code_of(("a = obj_new('psf_every', 1) & c = obj_new('psf_every', 2) & objs = [a, c] & "
                     "b = widget_base(title='" + title + "') & "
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
      {1, 2, "key ctrl+a type 0.125", -1, "c->getproperty, ratio=v & print, v", "change RATIO 1\n      0.12500000\n"},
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
