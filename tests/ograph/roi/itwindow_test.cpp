// JIXitWindow end to end on the headless window system: injected window
// messages reach the observers' methods through the window procedures, the
// queue and the core's loop; the device's event mask follows SETEVENTMASK;
// timers run while the program waits; JIX_ForceProcessEvent from another
// thread wakes a WAIT; a window read back by RESTORE gets its queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/roi/itevent.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "support/it_queue.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(ItWindow);

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

// An observer whose methods print what they get.
const char *const kObserver = R"(
pro obs__define
  s = {obs, n: 0L}
end
pro obs::OnMouseDown, win, x, y, b, m, c
  print, 'down', x, y, b, m, c, format='(A,5I5)'
end
pro obs::OnMouseUp, win, x, y, b
  print, 'up', x, y, b, format='(A,3I5)'
end
pro obs::OnMouseMotion, win, x, y, m
  print, 'motion', x, y, m, format='(A,3I5)'
end
pro obs::OnWheel, win, x, y, d, m
  print, 'wheel', x, y, d, format='(A,3I5)'
end
pro obs::OnKeyboard, win, kind, ch, key, x, y, press, release, m
  print, 'key', kind, ch, press, release, format='(A,4I5)'
end
pro obs::OnTimer, win
  self.n++
  print, 'timer'
end
function obs::Count
  return, self.n
end
; A view of the scene that prints the notices the scene passes on.
pro recview__define
  s = {recview, inherits JIXitGrView}
end
pro recview::OnResize, win, w, h
  print, 'view OnResize', obj_valid(win), w, h, format='(A,3I5)'
end
)";

using Clock = std::chrono::steady_clock;

class ItWindow : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
    run(jixtest::it_library_path_statement().c_str());
    jixtest::compile_text_once(kObserver);
  }
  void TearDown() override {
    if (!IsSkipped()) run("heap_free, /OBJ");
  }
  static JIX_HEAPVAR *window_object() {
    JIX_VPTR v = JIX_GetVarAddr("W");
    return v && v->type == JIX_TYP_OBJREF ? JIX_HeapVarHashFind(v->value.hvid) : nullptr;
  }
  static JIX_WINDOW_CONTEXT *context() {
    JIX_HEAPVAR *obj = window_object();
    return obj ? reinterpret_cast<JIX_WINDOW_CONTEXT *>(jix::srcdest_context(obj, jix::gr_srcdest_data(obj)))
               : nullptr;
  }
  static ws::WindowId drawing() {
    JIX_WINDOW_CONTEXT *c = context();
    return c ? c->window : ws::kNoWindow;
  }
  // A window of 40 x 30 in w with an observer o and the mask's events.
  void make_window(const char *mask) {
    run("w = obj_new('JIXitWindow', DIMENSIONS=[40, 30]) & o = obj_new('obs')");
    run("w->addwindoweventobserver, o");
    run((std::string("w->seteventmask, ") + mask).c_str());
    ASSERT_NE(context(), nullptr);
    // What the first expose and the crossings brought.
    settle();
    jixtest::captured().clear();
  }
  // Runs the core's loop until nothing is left to deliver.
  static void settle() {
    while (JIX_Win32MessageLoop(1), JIX_itEventPending()) {
    }
  }
  // Runs the core's loop until the output holds text (a generous limit
  // keeps a broken build from hanging; nothing is timed).
  static bool loop_until(const std::string &text) {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (jixtest::captured().find(text) == std::string::npos) {
      if (Clock::now() > give_up) return false;
      JIX_Win32MessageLoop(1);
      if (jixtest::captured().find(text) != std::string::npos) break;
      JIX_WinMessageLoopGet();
    }
    return true;
  }
  static void post(ws::MsgKind kind, int x, int y, int button = 0, unsigned state = 0) {
    ws::Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.button = button;
    m.key_state = state;
    hl::post(drawing(), m);
  }
};

TEST_F(ItWindow, InjectedInputReachesTheObserversWithYFlippedAndMerged) {
  make_window("/BUTTON_EVENTS, /MOTION_EVENTS, /WHEEL_EVENTS, /KEYBOARD_EVENTS");
  // A run of motions at the end of the queue delivers its last, y counted
  // from the bottom (30 - 4 - 1).
  post(ws::MsgKind::kMouseMove, 1, 1);
  post(ws::MsgKind::kMouseMove, 2, 2);
  post(ws::MsgKind::kMouseMove, 3, 4);
  ASSERT_TRUE(loop_until("motion"));
  EXPECT_EQ(jixtest::captured(), "motion    3   25    0\n");
  jixtest::captured().clear();
  post(ws::MsgKind::kButtonDown, 3, 4, 1, ws::kStateLeft);
  post(ws::MsgKind::kButtonUp, 3, 4, 1);
  post(ws::MsgKind::kDoubleClick, 3, 4, 1);
  post(ws::MsgKind::kButtonUp, 3, 4, 1);
  ws::Message key;
  key.kind = ws::MsgKind::kKeyDown;
  key.vkey = 'A';
  key.text = "a";
  hl::post(drawing(), key);
  key.kind = ws::MsgKind::kKeyUp;
  hl::post(drawing(), key);
  ws::Message wheel;
  wheel.kind = ws::MsgKind::kWheel;
  wheel.x = 4;
  wheel.y = 9;
  wheel.wheel = 120;
  hl::post(drawing(), wheel);
  wheel.wheel = -240;
  hl::post(drawing(), wheel);
  ASSERT_TRUE(loop_until("wheel"));
  // The double click counts from the bottom row as the press does; of the
  // two wheel records at the end only the second comes, with its own
  // notches.
  EXPECT_EQ(jixtest::captured(),
            "down    3   25    1    0    1\n"
            "up    3   25    1\n"
            "down    3   25    1    0    2\n"
            "up    3   25    1\n"
            "key    1   97    1    0\n"
            "key    1   97    0    1\n"
            "wheel    4   20   -2\n");
}

// The window table's SetEventMask slot, recording each call's bits.
struct MaskCalls {
  static std::vector<std::pair<JIX_ULONG, JIX_ULONG>> &log() {
    static std::vector<std::pair<JIX_ULONG, JIX_ULONG>> calls;
    return calls;
  }
  static void (*&original())(JIX_DS_CONTEXT *, JIX_ULONG, JIX_ULONG) {
    static void (*slot)(JIX_DS_CONTEXT *, JIX_ULONG, JIX_ULONG) = nullptr;
    return slot;
  }
  static void record(JIX_DS_CONTEXT *ctx, JIX_ULONG set, JIX_ULONG clear) {
    log().emplace_back(set, clear);
    original()(ctx, set, clear);
  }
  explicit MaskCalls(JIX_HEAPVAR *window) {
    JIX_DS_TABLE *t = jix::srcdest_table(window, jix::gr_srcdest_data(window));
    ext_ = static_cast<JIX_DS_WIN_TABLE *>(t->extension);
    original() = ext_->SetEventMask;
    ext_->SetEventMask = record;
    log().clear();
  }
  ~MaskCalls() { ext_->SetEventMask = original(); }
  JIX_DS_WIN_TABLE *ext_;
};

TEST_F(ItWindow, TheDeviceIsToldEveryChangeOfTheMask) {
  run("w = obj_new('JIXitWindow', DIMENSIONS=[40, 30])");
  ASSERT_NE(context(), nullptr);
  // INIT passed the class's own bits.
  EXPECT_EQ(context()->event_mask, 0x700u);
  MaskCalls calls(window_object());
  using Call = std::pair<JIX_ULONG, JIX_ULONG>;
  run("w->seteventmask, /BUTTON_EVENTS, /WHEEL_EVENTS");
  EXPECT_EQ(number("print, w->geteventmask()"), 0x21);
  // The timer bit asked off while off changes nothing; on, then off again.
  run("w->seteventmask, 16, TIMER_EVENTS=0");
  run("w->seteventmask, /TIMER_EVENTS");
  run("w->seteventmask");
  const std::vector<Call> want = {{0x21, 0}, {0, 0x21}, {0x10, 0}, {0, 0x10}};
  EXPECT_EQ(MaskCalls::log(), want);
  EXPECT_EQ(context()->event_mask, 0x700u);
  // CLEANUP stops the timer on the device.
  MaskCalls::log().clear();
  run("obj_destroy, w");
  EXPECT_EQ(MaskCalls::log(), std::vector<Call>{Call(0, 0x10)});
}

TEST_F(ItWindow, HitTestTakesTheLastVisibleViewThenItsItems) {
  run("w = obj_new('JIXitWindow', DIMENSIONS=[40, 30])");
  run("v1 = obj_new('JIXitGrView') & l1 = obj_new('JIXgrView', VIEWPLANE_RECT=[-1, -1, 2, 2]) & v1->add, l1");
  run("m1 = obj_new('JIXgrModel') & l1->add, m1 & p1 = obj_new('JIXgrPolygon', [-1, 1, 1, -1], [-1, -1, 1, 1])");
  run("m1->add, p1 & w->add, v1");
  run("v2 = obj_new('JIXitGrView', /HIDE) & l2 = obj_new('JIXgrView', VIEWPLANE_RECT=[-1, -1, 2, 2]) & v2->add, l2");
  run("m2 = obj_new('JIXgrModel') & l2->add, m2 & p2 = obj_new('JIXgrPolygon', [-1, 1, 1, -1], [-1, -1, 1, 1])");
  run("m2->add, p2 & w->add, v2");
  settle();
  // The hidden view on top is passed over; the items of the first one are
  // asked in turn.
  EXPECT_EQ(run("r = w->dohittest(20, 15, VIEWGROUP=vg, SUB_HIT=sub) & print, n_elements(r), obj_valid(r[0]), "
                "vg eq v1, r[0] eq p1"),
            "           1   1   1   1\n");
  // With no graphic left the view is still hit, but no item is.
  run("m1->remove, p1");
  EXPECT_EQ(run("r = w->dohittest(20, 15, VIEWGROUP=vg) & print, obj_valid(r), vg eq v1"), "   0   1\n");
}

TEST_F(ItWindow, EventsOutsideTheMaskAreNotQueued) {
  make_window("/KEYBOARD_EVENTS");
  post(ws::MsgKind::kButtonDown, 3, 4, 1, ws::kStateLeft);
  post(ws::MsgKind::kButtonUp, 3, 4, 1);
  ws::Message key;
  key.kind = ws::MsgKind::kKeyDown;
  key.vkey = 'B';
  key.text = "b";
  hl::post(drawing(), key);
  ASSERT_TRUE(loop_until("key    1   98"));
  EXPECT_EQ(jixtest::captured(), "key    1   98    1    0\n");
  // The device keeps its copy of the mask.
  EXPECT_EQ(context()->event_mask & 0x3F, 0x4u);
}

TEST_F(ItWindow, ExposeShowsTheSceneAndResizeReachesIt) {
  run("w = obj_new('JIXitWindow', DIMENSIONS=[40, 30]) & w->add, obj_new('recview')");
  settle();
  EXPECT_EQ(number("w->getproperty, GRAPHICS_TREE=t & t->getproperty, HIDE=h & print, h"), 0);
  jixtest::captured().clear();
  hl::user_resize(ws::parent_window(drawing()), 50, 35);
  ASSERT_TRUE(loop_until("view OnResize"));
  EXPECT_NE(jixtest::captured().find("view OnResize    1   50   35"), std::string::npos) << jixtest::captured();
  EXPECT_EQ(run("w->getproperty, DIMENSIONS=d & print, d"), "      50.0000      35.0000\n");
}

TEST_F(ItWindow, TimerEventsWhileTheProgramWaitsAndNoneOnceCleared) {
  make_window("/TIMER_EVENTS");
  run("w->settimerinterval, 0.005");
  // WAIT runs the timers, the window messages and the delivery.
  int waits = 0;
  while (number("print, o->count()") == 0 || waits == 0) {
    ASSERT_LT(waits++, 6000);
    run("wait, 0.01");
  }
  EXPECT_GT(number("print, o->count()"), 0);
  run("w->seteventmask, TIMER_EVENTS=0");
  EXPECT_EQ(context()->event_mask & 0x10, 0u);
  settle();
  const long before = number("print, o->count()");
  run("wait, 0.05");
  settle();
  EXPECT_EQ(number("print, o->count()"), before);
}

TEST_F(ItWindow, ForceProcessEventFromAnotherThreadWakesAWait) {
  // The handler ends the program's long wait with an error once the event
  // another thread queued has been delivered.
  jixtest::compile_text_once(R"(
pro stopper__define
  s = {stopper, n: 0L}
end
pro stopper::OnTimer
  message, 'delivered during the wait'
end
)");
  const auto target =
      static_cast<JIX_HVID>(number("p = obj_new('stopper') & print, obj_valid(p, /GET_HEAP_IDENTIFIER)"));
  ASSERT_NE(JIX_itEventRegisterObject(target, 1), nullptr);
  JIX_IT_EVENT *record = JIX_itEventNewEventRecord(target);
  record->kind = JIX_IT_EVENT_TIMER;
  std::thread producer([&] {
    // The wake pipe exists once a wait has opened it.
    while (!JIX_ForceProcessEvent()) std::this_thread::yield();
    JIX_itEventQueueEvent(target, record);
    JIX_ForceProcessEvent();
  });
  jixtest::captured().clear();
  run("wait, 600");
  producer.join();
  JIX_itEventUnregisterObject(target);
  EXPECT_NE(jixtest::captured().find("delivered during the wait"), std::string::npos) << jixtest::captured();
}

TEST_F(ItWindow, ForceProcessEventWakesTheConsolesWaitForInput) {
  // The console's line reader waits in JIX_WinIdleWait on its input; a
  // handler's error there is reported and goes no further.
  jixtest::compile_text_once(R"(
pro failing__define
  s = {failing, n: 0L}
end
pro failing::OnTimer
  print, 'failing timer'
  message, 'refused at the prompt'
end
)");
  const auto target =
      static_cast<JIX_HVID>(number("f = obj_new('failing') & print, obj_valid(f, /GET_HEAP_IDENTIFIER)"));
  ASSERT_NE(JIX_itEventRegisterObject(target, 1), nullptr);
  JIX_IT_EVENT *record = JIX_itEventNewEventRecord(target);
  record->kind = JIX_IT_EVENT_TIMER;
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  std::thread producer([&] {
    while (!JIX_ForceProcessEvent()) std::this_thread::yield();
    JIX_itEventQueueEvent(target, record);
    JIX_ForceProcessEvent();
    // Once the record has been taken the typed line comes.
    while (JIX_itEventQueueHasEvent(target, JIX_IT_EVENT_TIMER)) std::this_thread::yield();
    const char line = '\n';
    EXPECT_EQ(write(input[1], &line, 1), 1);
  });
  jixtest::captured().clear();
  int which = -2;
  EXPECT_NO_THROW(which = JIX_WinIdleWait(&input[0], 1, -1));
  producer.join();
  JIX_itEventUnregisterObject(target);
  close(input[0]);
  close(input[1]);
  EXPECT_EQ(which, 0);
  EXPECT_NE(jixtest::captured().find("failing timer"), std::string::npos) << jixtest::captured();
}

TEST_F(ItWindow, RestoredWindowReceivesQueuedEvents) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_itwindow_" + std::to_string(::getpid()) + ".sav")).string();
  run("w = obj_new('JIXitWindow', DIMENSIONS=[20, 10]) & o = obj_new('obs') & w->addwindoweventobserver, o");
  run(("save, w, o, FILENAME='" + file + "'").c_str());
  run("heap_free, /OBJ & w = 0 & o = 0");
  run(("restore, '" + file + "'").c_str());
  std::filesystem::remove(file);
  JIX_HEAPVAR *obj = window_object();
  ASSERT_NE(obj, nullptr);
  const JIX_HVID id = obj->hvid;
  // The first method rebuilds the device side and registers the queue.
  EXPECT_EQ(run("print, w->geteventmask()"), "           0\n");
  ASSERT_NE(jix::it_event_link(id), nullptr);
  JIX_IT_EVENT *r = JIX_itEventNewEventRecord(id);
  ASSERT_NE(r, nullptr);
  r->kind = JIX_IT_EVENT_TIMER;
  JIX_itEventQueueEvent(id, r);
  jixtest::captured().clear();
  JIX_itEventFlushObject(id);
  EXPECT_EQ(jixtest::captured(), "timer\n");
}

}  // namespace
