// The input of a realized draw widget's drawing window as its WIDGET_DRAW
// events, for direct graphics (a WIN window) and object graphics (a drawing
// window of the window destination): each kind with its fields, nothing
// without the selection, the keys with and without the modifier keys, the
// wheel, and typing that stays out of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "host/uicb.hpp"
#include "ograph/roi/itevent.hpp"
#include "support/it_queue.hpp"
#include "support/own_process.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/widget_window_fixture.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(DrawEvents);
JIX_TEST_SUITE_IN_OWN_PROCESS(DrawEventsObject);
JIX_TEST_SUITE_IN_OWN_PROCESS(DrawEventState);

std::vector<JIX_MEMINT> g_typed;

// Graphics level 1 or 2.
class DrawEvents : public jixtest::WidgetWindowTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    run("set_plot, 'WIN'");
  }
  void TearDown() override {
    JIX_UicbRegSendInputMessage(nullptr);
    g_typed.clear();
    WidgetWindowTest::TearDown();
  }

  // A 100 x 80 draw widget d in base b, realized, with the keywords given;
  // the events of the realization are taken.
  ws::WindowId make(const std::string &keywords) {
    run(("b = widget_base() & d = widget_draw(b, xsize=100, ysize=80, graphics_level=" + std::to_string(GetParam()) +
         (keywords.empty() ? "" : ", " + keywords) + ") & widget_control, b, /realize")
            .c_str());
    WIDGET_REC *d = var("d");
    EXPECT_NE(d, nullptr);
    if (!d) return ws::kNoWindow;
    EXPECT_EQ(JIX_WinWidgetFromWindow(d->top_window), d);
    // The pointer comes in at a place no case uses.
    send(d->top_window, mouse(ws::MsgKind::kMouseMove, 1, 1));
    events();
    return d->top_window;
  }
  static std::vector<std::string> events() { return jixtest::taken_events(run); }

  static ws::Message mouse(ws::MsgKind kind, int x, int y, int button = 0, unsigned state = 0) {
    ws::Message m = message(kind);
    m.x = x;
    m.y = y;
    m.button = button;
    m.key_state = state;
    return m;
  }
  static ws::Message key(ws::MsgKind kind, int vkey, const char *text = "", unsigned state = 0) {
    ws::Message m = message(kind);
    m.vkey = vkey;
    m.text = text;
    m.key_state = state;
    return m;
  }
};

using Events = std::vector<std::string>;

TEST_P(DrawEvents, ButtonsAndMotionBecomeEventsWithTheirFields) {
  const ws::WindowId window = make("/button_events, /motion_events");
  // Fields after HANDLER: TYPE X Y PRESS RELEASE CLICKS MODIFIERS CH KEY;
  // Y counts from the bottom row (79).
  send(window, mouse(ws::MsgKind::kButtonDown, 10, 20, ws::kButtonLeft, ws::kStateLeft));
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 0 10 59 1 0 1 0 0 0"});
  send(window, mouse(ws::MsgKind::kButtonUp, 12, 79, ws::kButtonRight, ws::kStateShift | ws::kStateControl));
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 1 12 0 0 4 1 3 0 0"});
  send(window, mouse(ws::MsgKind::kButtonDown, 0, 0, ws::kButtonMiddle));
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 0 0 79 2 0 1 0 0 0"});
  // A double click: CLICKS 2, its y from the bottom row as a press's (in
  // both graphics kinds), not below 0.
  send(window, mouse(ws::MsgKind::kDoubleClick, 5, 30, ws::kButtonLeft));
  send(window, mouse(ws::MsgKind::kDoubleClick, 5, 95, ws::kButtonLeft));
  EXPECT_EQ(events(), (Events{"WIDGET_DRAW 0 5 49 1 0 2 0 0 0", "WIDGET_DRAW 0 5 0 1 0 2 0 0 0"}));
  // Motion, once a place (a newer motion event supersedes a waiting one, so
  // each is taken); a drag out of the window goes below 0.
  send(window, mouse(ws::MsgKind::kMouseMove, 30, 40, 0, ws::kStateShift));
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 2 30 39 0 0 0 1 0 0"});
  send(window, mouse(ws::MsgKind::kMouseMove, 30, 40));
  EXPECT_EQ(events(), Events{});
  send(window, mouse(ws::MsgKind::kMouseMove, 31, 90));
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 2 31 -11 0 0 0 0 0 0"});
}

TEST_P(DrawEvents, NothingIsPostedWithoutTheSelection) {
  JIX_UicbRegSendInputMessage([](unsigned, JIX_MEMINT ch, JIX_MEMINT) { g_typed.push_back(ch); });
  const ws::WindowId window = make("");
  send(window, mouse(ws::MsgKind::kButtonDown, 10, 20, ws::kButtonLeft));
  send(window, mouse(ws::MsgKind::kButtonUp, 10, 20, ws::kButtonLeft));
  send(window, mouse(ws::MsgKind::kDoubleClick, 10, 20, ws::kButtonLeft));
  send(window, mouse(ws::MsgKind::kMouseMove, 40, 20));
  ws::Message wheel = mouse(ws::MsgKind::kWheel, 10, 10);
  wheel.wheel = 120;
  send(window, wheel);
  send(window, key(ws::MsgKind::kKeyDown, 'A', "a"));
  ws::Message ch = message(ws::MsgKind::kChar);
  ch.ch = 'a';
  send(window, ch);
  ws::Message paint = message(ws::MsgKind::kPaint);
  paint.rect = ws::Rect{0, 0, 100, 80};
  send(window, paint);
  EXPECT_EQ(events(), Events{});
  // Typing in a draw widget that takes no keys goes to the command line.
  EXPECT_EQ(g_typed, std::vector<JIX_MEMINT>{'a'});
}

TEST_P(DrawEvents, KeysBecomeCharacterAndSpecialKeyEventsAtThePointer) {
  JIX_UicbRegSendInputMessage([](unsigned, JIX_MEMINT ch, JIX_MEMINT) { g_typed.push_back(ch); });
  const ws::WindowId window = make("keyboard_events=1, /motion_events");
  send(window, mouse(ws::MsgKind::kMouseMove, 7, 9));
  events();
  struct Case {
    ws::Message m;
    Events want;
  } cases[] = {
      {key(ws::MsgKind::kKeyDown, 'A', "a"), {"WIDGET_DRAW 5 7 70 1 0 0 0 97 0"}},
      {key(ws::MsgKind::kKeyUp, 'A', "A", ws::kStateShift), {"WIDGET_DRAW 5 7 70 0 1 0 1 65 0"}},
      {key(ws::MsgKind::kKeyDown, ws::kVkLeft), {"WIDGET_DRAW 6 7 70 1 0 0 0 0 5"}},
      {key(ws::MsgKind::kKeyDown, ws::kVkNext, "", ws::kStateControl), {"WIDGET_DRAW 6 7 70 1 0 0 2 0 10"}},
      // Delete is the character 127.
      {key(ws::MsgKind::kKeyDown, ws::kVkDelete, "\x7f"), {"WIDGET_DRAW 5 7 70 1 0 0 0 127 0"}},
      // The modifier keys alone and keys of no code post nothing.
      {key(ws::MsgKind::kKeyDown, ws::kVkShift, "", ws::kStateShift), {}},
      {key(ws::MsgKind::kKeyDown, ws::kVkF1), {}},
  };
  for (const Case &c : cases) {
    send(window, c.m);
    EXPECT_EQ(events(), c.want) << c.m.vkey;
  }
  // The characters of the keys are not typed on the command line.
  ws::Message ch = message(ws::MsgKind::kChar);
  ch.ch = 'a';
  send(window, ch);
  EXPECT_TRUE(g_typed.empty());
  EXPECT_EQ(events(), Events{});
  // A composed text: a key event a character.
  ws::Message ime = message(ws::MsgKind::kImeCommit);
  ime.text16 = u"h\u00e9";
  send(window, ime);
  EXPECT_EQ(events(), (Events{"WIDGET_DRAW 6 7 70 1 0 0 0 0 104", "WIDGET_DRAW 6 7 70 1 0 0 0 0 233"}));
}

TEST_P(DrawEvents, TheModifierKeysArePostedWhenSelected) {
  const ws::WindowId window = make("keyboard_events=2");
  send(window, mouse(ws::MsgKind::kMouseMove, 7, 9));
  send(window, key(ws::MsgKind::kKeyDown, ws::kVkShift, "", ws::kStateShift));
  send(window, key(ws::MsgKind::kKeyUp, ws::kVkControl));
  send(window, key(ws::MsgKind::kKeyDown, 'B', "b"));
  EXPECT_EQ(events(), (Events{"WIDGET_DRAW 6 7 70 1 0 0 1 0 1", "WIDGET_DRAW 6 7 70 0 1 0 0 0 2",
                              "WIDGET_DRAW 5 7 70 1 0 0 0 98 0"}));
}

TEST_P(DrawEvents, TheWheelIsAnEventInsideTheWindow) {
  const ws::WindowId window = make("/wheel_events");
  struct Case {
    int x, y, delta;
    Events want;
  } cases[] = {
      {5, 5, 240, {"WIDGET_DRAW 7 5 74 0 0 2 0 0 0"}},
      {99, 79, -120, {"WIDGET_DRAW 7 99 0 0 0 -1 0 0 0"}},
      {100, 10, 120, {}},  // outside
      {5, -1, 120, {}},
  };
  for (const Case &c : cases) {
    ws::Message m = mouse(ws::MsgKind::kWheel, c.x, c.y);
    m.wheel = c.delta;
    send(window, m);
    EXPECT_EQ(events(), c.want) << c.x << ", " << c.y;
  }
  // The wheel is consumed by a window of a widget.
  ws::Message m = mouse(ws::MsgKind::kWheel, 5, 5);
  m.wheel = 120;
  EXPECT_EQ(JIX_igWindowMouseEvent(window, m), 1);
  events();
}

TEST_P(DrawEvents, TheWheelScrollsADrawingWithoutWheelEvents) {
  run(("b = widget_base() & d = widget_draw(b, xsize=300, ysize=400, x_scroll_size=100, y_scroll_size=100, "
       "graphics_level=" +
       std::to_string(GetParam()) + ") & widget_control, b, /realize")
          .c_str());
  ASSERT_NE(var("d"), nullptr);
  const ws::WindowId window = var("d")->top_window;
  const ws::WindowId frame = JIX_WinPropGetLinkedWindow(window);
  ASSERT_NE(frame, ws::kNoWindow);
  const auto position = [&] {
    ws::ScrollInfo v;
    EXPECT_TRUE(ws::scroll_info(frame, ws::ScrollBar::kVertical, &v));
    return v.pos;
  };
  ASSERT_EQ(position(), 0);
  ws::Message down = mouse(ws::MsgKind::kWheel, 5, 5);
  down.wheel = -240;
  send(window, down);
  const int after_two = position();
  EXPECT_GT(after_two, 0);
  ws::Message up = down;
  up.wheel = 120;
  send(window, up);
  EXPECT_GT(position(), 0);
  EXPECT_LT(position(), after_two);
  EXPECT_EQ(events(), Events{});
}

TEST_P(DrawEvents, AnUnretainedDrawingIsToldToDrawAgain) {
  const ws::WindowId window = make("/expose_events, retain=0");
  ws::Message paint = message(ws::MsgKind::kPaint);
  paint.rect = ws::Rect{0, 0, 100, 80};
  send(window, paint);
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 4 0 0 0 0 0 0 0 0"});
  // Not while the user moves or sizes the base.
  WIDGET_REC *b = var("b");
  b->state |= WSTATE_SIZE_MOVE;
  send(window, paint);
  EXPECT_EQ(events(), Events{});
  b->state &= ~WSTATE_SIZE_MOVE;
  send(window, paint);
  EXPECT_EQ(events(), Events{"WIDGET_DRAW 4 0 0 0 0 0 0 0 0"});
}

class DrawEventsObject : public jixtest::WidgetWindowTest {};

INSTANTIATE_TEST_SUITE_P(GraphicsLevels, DrawEvents, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int> &i) { return i.param == 1 ? "Direct" : "Object"; });

// A draw widget whose window object is an interactive-tools window gets its
// event, and the object its own, from one press.
TEST_F(DrawEventsObject, APressIsTheWidgetsEventAndTheWindowObjectsEvent) {
  run(jixtest::it_library_path_statement().c_str());
  run("b = widget_base() & d = widget_draw(b, xsize=60, ysize=40, graphics_level=2, classname='JIXitWindow', "
      "/button_events) & widget_control, b, /realize & widget_control, d, get_value=w & "
      "w->seteventmask, /button_events");
  WIDGET_REC *d = var("d");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(run("print, obj_class(w)"), "JIXITWINDOW\n");
  jixtest::taken_events(run);
  const JIX_HVID object = static_cast<JIX_HVID>(d->native.draw.object_id);
  ASSERT_FALSE(JIX_itEventQueueHasEvent(object, JIX_IT_EVENT_MOUSEDOWN));
  ws::Message m = message(ws::MsgKind::kButtonDown);
  m.x = 4;
  m.y = 9;
  m.button = ws::kButtonLeft;
  send(d->top_window, m);
  EXPECT_TRUE(JIX_itEventQueueHasEvent(object, JIX_IT_EVENT_MOUSEDOWN));
  // The widget's event as queued on its base.
  ASSERT_EQ(queued(d->top), std::vector<std::string>{"0 " + std::to_string(d->id)});
  const WIDGET_EVENT_NODE *n = last_event(d->top);
  EXPECT_EQ(field(n, kDrawEventType, 2), JIX_DRAW_EV_PRESS);
  EXPECT_EQ(field(n, kDrawEventX, 4), 4);
  EXPECT_EQ(field(n, kDrawEventY, 4), 30);
  EXPECT_EQ(n->data.bytes[kDrawEventPress], 1);
  EXPECT_EQ(field(n, kDrawEventClicks, 4), 1);
  run("widget_control, b, /destroy & heap_free, /obj");
}

// The fields an event node's clearing empties, and those it keeps.
TEST(DrawEventState, ClearingEmptiesThePositionButtonAndKeyFields) {
  WIDGET_EVENT_NODE n{};
  std::fill(std::begin(n.data.bytes), std::end(n.data.bytes), UCHAR{0xAB});
  EXPECT_EQ(JIX_igWindowClearEventState(&n), 1);
  for (std::size_t i = 0; i < WIDGET_EVENT_DATA_LENGTH; ++i)
    EXPECT_EQ(n.data.bytes[i], i < kDrawEventX || i >= kDrawEventEnd ? 0xAB : 0) << i;
  EXPECT_EQ(JIX_igWindowClearEventState(nullptr), 0);
}

}  // namespace
