// The window-system table on the native-window layer: child windows in both
// back ends, realization of widget trees on the headless back end (a hidden
// top-level window, child windows placed by the layout, the widget's ID in
// each window's data word), mapping, the close request, timers, the WIN
// device's WIDGET_ID, and the answers without any display.
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/win_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(HeadlessChildWindows);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtChildWindows);
JIX_TEST_SUITE_IN_OWN_PROCESS(HeadlessWidgets);
JIX_TEST_SUITE_IN_OWN_PROCESS(NoDisplayWidgets);

using jixtest::received;

// Window procedure of the windows created by make(). It appends each message to the shared list in
// order of arrival, which the checks on destruction order depend on.
long record_proc(ws::WindowId, const ws::Message &m) {
  received().push_back(m);
  return 0;
}

// Creates a window whose messages go to record_proc. A parent of 0 asks for a top-level window; a
// parent that does not exist gives kNoWindow, which both child-window tests check with 999.
ws::WindowId make(ws::WindowId parent, int x, int y, int width, int height, bool visible = true) {
  ws::CreateParams p;
  p.parent = parent;
  p.x = x;
  p.y = y;
  p.width = width;
  p.height = height;
  p.proc = record_proc;
  p.visible = visible;
  return ws::create_window(p);
}

// Picks the destroy messages out of the shared list in the order they came. A test must clear
// received() first, or windows from earlier work would be included.
std::vector<ws::WindowId> destroyed() {
  std::vector<ws::WindowId> out;
  for (const ws::Message &m : received())
    if (m.kind == ws::MsgKind::kDestroy) out.push_back(m.window);
  return out;
}

// Builds three nested windows under a hidden top-level one and checks position, visibility and
// destruction through the whole chain.
TEST(HeadlessChildWindows, LiveInTheirParentAndGoWithIt) {
  // The variable must be set before active_system() is first asked, because the choice then holds
  // for the process. If another choice was already made, the test is skipped.
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
  received().clear();
  const ws::WindowId top = make(0, 100, 50, 200, 100, false);
  const ws::WindowId child = make(top, 10, 20, 30, 40);
  const ws::WindowId grandchild = make(child, 1, 2, 3, 4);
  ASSERT_NE(grandchild, ws::kNoWindow);
  EXPECT_EQ(make(999, 0, 0, 1, 1), ws::kNoWindow);  // no such parent
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(child, &f));
  EXPECT_EQ(f.parent, top);
  EXPECT_FALSE(f.visible);  // its parent is hidden
  int x = 0, y = 0;
  ASSERT_TRUE(ws::client_origin(grandchild, &x, &y));
  // The positions add up along the chain: 100 + 10 + 1 = 111 across and 50 + 20 + 2 = 72 down.
  EXPECT_EQ(x, 111);
  EXPECT_EQ(y, 72);
  ws::show_window(top);
  // Only the top window is shown; the two inner ones were created visible and appear along with
  // it.
  EXPECT_TRUE(ws::is_visible(grandchild));
  ws::destroy_window(top);
  // One call destroys the whole chain, and the messages arrive from the outside in: the parent
  // hears of it before its children.
  EXPECT_EQ(destroyed(), (std::vector<ws::WindowId>{top, child, grandchild}));
  EXPECT_FALSE(ws::window_exists(child));
  EXPECT_FALSE(ws::window_exists(grandchild));
}

TEST(QtChildWindows, LiveInTheirParentAndGoWithIt) {
  // Clearing the variable keeps a setting from the environment from choosing another back end, and
  // Qt's offscreen platform lets the test run without a screen.
  unsetenv("JIX_WINDOW_SYSTEM");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  received().clear();
  const ws::WindowId top = make(0, 100, 50, 200, 100);
  const ws::WindowId child = make(top, 10, 20, 30, 40);
  ASSERT_NE(child, ws::kNoWindow);
  EXPECT_EQ(make(999, 0, 0, 1, 1), ws::kNoWindow);
  QWidget *c = ws::qt_widget(child);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parentWidget(), ws::qt_widget(top));
  // The child is an ordinary widget inside its parent and not a window of its own, so its geometry
  // and the later move are relative to the parent.
  EXPECT_FALSE(c->isWindow());
  EXPECT_EQ(c->geometry(), QRect(10, 20, 30, 40));
  ws::move_window(child, 5, 6);
  EXPECT_EQ(c->pos(), QPoint(5, 6));
  ws::destroy_window(top);
  EXPECT_EQ(destroyed(), (std::vector<ws::WindowId>{top, child}));
  EXPECT_FALSE(ws::window_exists(child));
  // After the destruction the widget is asked for by its ID and comes back null; the pointer c is
  // not touched again.
  EXPECT_EQ(ws::qt_widget(child), nullptr);
}

// Runs statements against the headless back end. Widget IDs start at 1 in each test and follow the
// order of creation, which is why the tests look records up by small fixed numbers.
class HeadlessWidgets : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // Set before the base class's SetUp, so that nothing started there can choose a window system
    // first.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    run("help, /enable_test_sysrtns, /undocumented");
  }
  // Gives null once the widget has been destroyed; the close-request test uses this to see which
  // bases are gone.
  static WIDGET_REC *record(JIX_ULONG id) { return JIX_WidgetHashFind(nullptr, id); }
  // The ID must belong to a live record, since it is dereferenced without a check. A widget
  // without a window fails the expectation but still returns default facts.
  static hl::WindowFacts facts(JIX_ULONG id) {
    hl::WindowFacts f;
    EXPECT_TRUE(hl::window_facts(record(id)->top_window, &f)) << id;
    return f;
  }
};

TEST_F(HeadlessWidgets, RealizationMakesAHiddenTopLevelWindowAndChildWindowsPlacedByTheLayout) {
  run("b = widget_base(/column, title='Tools', xoffset=40, yoffset=30) & x = widget_button(b, value='OK') & "
      "l = widget_label(b, value='a longer label')");
  ASSERT_EQ(code_of("widget_test_inject, b, 'realize'"), 0);
  WIDGET_REC *b = record(1), *x = record(2), *l = record(3);
  for (WIDGET_REC *w : {b, x, l}) {
    EXPECT_TRUE(w->state & WSTATE_REALIZED);
    ASSERT_NE(w->top_window, 0u);
    // For these three widgets the client window and the outer window are the same one.
    EXPECT_EQ(w->client_window, w->top_window);
    // The window's data word holds the widget's ID, and the next line goes the other way, from the
    // window back to the record.
    EXPECT_EQ(ws::window_word(w->top_window), static_cast<std::int64_t>(w->id));
    EXPECT_EQ(JIX_WinWidgetFromWindow(w->top_window), w);
  }
  EXPECT_EQ(ws::window_class(b->top_window), "JIXTLBWidget");
  EXPECT_EQ(ws::window_class(x->top_window), "button");
  EXPECT_EQ(ws::window_class(l->top_window), "static");
  const hl::WindowFacts fb = facts(1), fx = facts(2), fl = facts(3);
  EXPECT_EQ(fb.title, "Tools");
  EXPECT_TRUE(fb.visible);  // mapped: shown once realized
  EXPECT_EQ(fb.x, 40);
  EXPECT_EQ(fb.y, 30);
  EXPECT_EQ(fx.parent, b->top_window);
  // The fixed metrics: 8-pixel characters on 16-pixel lines; the label (as
  // wide as its text) sets the column's width and the button is stretched
  // to it.
  EXPECT_EQ(l->width, 8 * 14);
  // The label has 14 characters and so is 112 pixels wide, far more than the two letters of the
  // button need. Equal widths therefore show that the button was stretched.
  EXPECT_EQ(x->width, l->width);
  EXPECT_EQ(fx.width, x->width);
  EXPECT_EQ(fx.x, x->x);
  EXPECT_EQ(fl.y, l->y);
  EXPECT_EQ(fb.width, b->width);
  EXPECT_EQ(fb.height, b->height);
  EXPECT_EQ(run("nb = widget_test_native(b) & nx = widget_test_native(x) & print, nb.child_windows, nx.visible"),
            "           2           1\n");
  // A window of another kind is no widget's.
  EXPECT_EQ(JIX_WinWidgetFromWindow(b->top_window + 1000), nullptr);
  // Destroyed: its windows go too.
  const ws::WindowId top = b->top_window, button = x->top_window;
  run("widget_test_inject, b, 'destroy'");
  // The window IDs were copied before the destruction, because the records that held them no
  // longer exist.
  EXPECT_FALSE(ws::window_exists(top));
  EXPECT_FALSE(ws::window_exists(button));
  EXPECT_EQ(jix::widget_hash_stats().records, 0);
}

TEST_F(HeadlessWidgets, WidgetsMadeUnderARealizedBaseAreRealizedAtOnceAndMappingShowsAndHides) {
  // The base is realized before the other two are made, so their windows must appear without
  // another request. map=0 hides c, and with it the text inside.
  run("b = widget_base(/row) & widget_test_inject, b, 'realize' & c = widget_base(b, map=0) & "
      "t = widget_text(c, xsize=5)");
  WIDGET_REC *c = record(2), *t = record(3);
  ASSERT_NE(t->top_window, 0u);
  EXPECT_FALSE(facts(2).visible);
  EXPECT_FALSE(facts(3).visible);
  jix::wsi().SetMap(t, 1);  // maps its base
  // The text was passed to SetMap, but the mapped state is set on c, the base that holds it.
  EXPECT_TRUE(c->state & WSTATE_MAPPED);
  EXPECT_TRUE(facts(3).visible);
  // (5 + 1) * 8 + 2 * 2 gives 52 pixels for an XSIZE of 5.
  EXPECT_EQ(facts(3).width, (5 + 1) * 8 + 2 * 2);  // XSIZE + 1 zeros and two edges
  // The device's WIDGET_ID finds the widget's window.
  EXPECT_EQ(run("device, widget_id=t, get_widget_handle=h & print, h"),
            "           " + std::to_string(t->client_window) + "\n");
  // An unknown widget ID gives the handle 0 and raises no error.
  EXPECT_EQ(run("device, widget_id=99, get_widget_handle=h & print, h"), "           0\n");
}

// The same close message is sent to three bases, and the outcome differs: plain is destroyed,
// managed is marked and hidden, and asks only receives an event.
TEST_F(HeadlessWidgets, TheCloseRequestOfATopLevelBase) {
  run("plain = widget_base() & managed = widget_base() & asks = widget_base(/tlb_kill_request_events)");
  for (const char *b : {"plain", "managed", "asks"})
    run((std::string("widget_test_inject, ") + b + ", 'realize'").c_str());
  run("widget_test_inject, managed, 'manage'");
  // Empties the queue of messages left from the realization, so that ProcessEvents below meets
  // only the close requests.
  while (ws::pump_messages()) {
  }
  const ws::WindowId plain = record(1)->top_window;
  for (JIX_ULONG id : {1, 2, 3}) {
    ws::Message m;
    m.kind = ws::MsgKind::kClose;
    hl::post(record(id)->top_window, m);
  }
  EXPECT_EQ(jix::wsi().ProcessEvents(0), 1);
  EXPECT_EQ(record(1), nullptr);  // destroyed at once
  EXPECT_FALSE(ws::window_exists(plain));
  EXPECT_TRUE(record(2)->state & WSTATE_CLOSE_PENDING);  // left to the event engine
  EXPECT_FALSE(facts(2).visible);
  EXPECT_EQ(run("ev = widget_event(asks, /nowait) & print, tag_names(ev, /structure_name)"),
            "WIDGET_KILL_REQUEST\n");
  // No event comes back, but this call is still needed: it runs the event engine, which destroys
  // the managed base checked on the next line.
  EXPECT_EQ(run("ev = widget_event(/nowait) & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
  EXPECT_EQ(record(2), nullptr);  // the engine destroyed it
}

TEST_F(HeadlessWidgets, ATimerPostsATimerEvent) {
  run("b = widget_base()");
  jix::wsi().SetTimer(record(1), 0.05);
  // Called without /nowait, widget_event waits until the timer of 0.05 seconds has run out.
  EXPECT_EQ(run("ev = widget_event(b) & print, tag_names(ev, /structure_name), ev.id"),
            "WIDGET_TIMER           1\n");
}

TEST_F(HeadlessWidgets, GeometryAndPixelsPerMillimetre) {
  run("b = widget_base(/column, xpad=4) & x = widget_button(b, scr_xsize=50, scr_ysize=20)");
  float g[12] = {};
  jix::wsi().GetGeometry(record(1), g);
  // 50 + 2 * (4 + 3) = 64: the pad counts on both sides.
  EXPECT_EQ(g[2], 64.0f);  // 50 plus the pads (XPAD 4 lays out as 4 + 3)
  EXPECT_EQ(g[9], 4.0f);
  EXPECT_EQ(g[10], 3.0f);  // the default pad
  float px = 0, py = 0;
  jix::wsi().GetPixelsPerMM(nullptr, &px, &py);
  // 96 pixels to an inch of 25.4 millimetres give about 3.78 pixels per millimetre. The widget
  // argument is null, so the answer does not depend on one.
  EXPECT_FLOAT_EQ(px, static_cast<float>(96 / 25.4));
  EXPECT_EQ(jix::wsi().DisplayAvailable(), 1);
}

// Removes each variable that could point to a window system or a display before the base class
// starts, so that the choice falls on none.
class NoDisplayWidgets : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    for (const char *v : {"JIX_WINDOW_SYSTEM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kNone) GTEST_SKIP() << "another back end was chosen in this process";
    run("help, /enable_test_sysrtns, /undocumented");
  }
};

TEST_F(NoDisplayWidgets, RealizationRaises566AndEverythingElseGoesOn) {
  EXPECT_EQ(jix::wsi().DisplayAvailable(), 0);
  EXPECT_EQ(code_of("b = widget_base() & x = widget_button(b, value='OK')"), 0);
  // Creation has already succeeded above; only the step that needs a real window raises the error.
  EXPECT_EQ(code_of("widget_test_inject, b, 'realize'"), JIX_M_GRAPHICS_CNTMKWINDOW);
  EXPECT_STREQ(jix::error_state().msg_text, "WIDGET_TEST_INJECT: Unable to create window.");
  EXPECT_EQ(code_of("widget_test_inject, x, 'event', 0, {widget_button, 0L, 0L, 0L, 1L}"), 0);
  // The failed realization leaves the widgets usable. The event was injected with 0 as its first
  // field, yet it arrives with the button's ID 2, so the ID is filled in on the way.
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           2           1\n");
  // Not even the failed realization may have started a Qt application.
  EXPECT_FALSE(ws::application_exists());
}

}  // namespace
