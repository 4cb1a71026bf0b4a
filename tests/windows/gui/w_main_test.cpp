// The message pump on the headless window system: what each state of the
// wait and event word makes it do (return at once, drain, block until a
// handler, a timer, a front-end call or an interrupt ends the wait), the
// hot-key poll, and the accelerator pass of the widgets' key messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "compiler/interp/executive.hpp"
#include "jix_export.h"
#include "ograph/dest/window/gr_win_og.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/win_fixture.hpp"
#include "windows/headless/headless.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_main.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Pump);
JIX_TEST_SUITE_IN_OWN_PROCESS(KeyPass);

using jixtest::count;
using jixtest::received;

// Records every message; a character clears the wait bit of a blocking
// yield (as a window procedure does when it posts an event for the user).
long clearing_proc(ws::WindowId, const ws::Message &m) {
  received().push_back(m);
  if (m.kind == ws::MsgKind::kChar) JIX_SetWait(1, 0);
  return 0;
}

class Pump : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    JIX_WinEventFlags = 0;
    received().clear();
    ws::CreateParams p;
    p.width = p.height = 10;
    p.proc = clearing_proc;
    window_ = ws::create_window(p);
    ASSERT_NE(window_, ws::kNoWindow);
    while (ws::pump_messages()) {
    }
    received().clear();
  }
  void TearDown() override {
    JIX_WinEventFlags = 0;
    if (window_) ws::destroy_window(window_);
    jix::set_interp_state(jix::kInterpRunning);
  }
  void post_char(int delay_ms = 0) {
    ws::Message m;
    m.kind = ws::MsgKind::kChar;
    m.ch = 'a';
    hl::post(window_, m, delay_ms);
  }
  ws::WindowId window_ = ws::kNoWindow;
};

int g_timer_runs = 0;
void clearing_timer(int, void *) {
  ++g_timer_runs;
  JIX_SetWait(1, 0);
}

}  // namespace

TEST_F(Pump, WithoutABlockingBitItDrainsTheQueueAndReturns) {
  JIX_WinYield(1);  // empty queue: back at once
  post_char();
  post_char();
  JIX_WinYield(1);
  EXPECT_EQ(count(ws::MsgKind::kChar), 2);
  EXPECT_EQ(hl::queued_messages(), 0);
}

namespace {
// A paint that comes again while paints are held back, as the
// object-graphics windows' do inside the core's own pass.
long held_paint_proc(ws::WindowId window, const ws::Message &m) {
  received().push_back(m);
  if (m.kind == ws::MsgKind::kPaint && jix::win_paints_held()) ws::post_message(window, m);
  return 0;
}
}  // namespace

TEST_F(Pump, PaintsHeldBackByAnOuterPassDoNotKeepItGoing) {
  ws::CreateParams p;
  p.width = p.height = 8;
  p.proc = held_paint_proc;
  p.visible = false;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  ws::Message paint;
  paint.kind = ws::MsgKind::kPaint;
  paint.rect = ws::Rect{0, 0, 8, 8};
  hl::post(w, paint);
  received().clear();
  jix::win_hold_paints(true);
  JIX_WinYield(1);  // one pass: the paint is delivered and queued again
  jix::win_hold_paints(false);
  EXPECT_EQ(count(ws::MsgKind::kPaint), 1);
  EXPECT_EQ(hl::queued_messages(), 1);
  JIX_WinYield(1);  // its own drain delivers it for good
  EXPECT_EQ(count(ws::MsgKind::kPaint), 2);
  EXPECT_EQ(hl::queued_messages(), 0);
  ws::destroy_window(w);
}

TEST_F(Pump, WhileTheGraphicsLoopRunsItDoesNothing) {
  post_char();
  JIX_WinEventFlags = 0x20 | 0x10;  // would block, were the loop not running
  JIX_WinYield(1);
  EXPECT_EQ(count(ws::MsgKind::kChar), 0);
  EXPECT_EQ(hl::queued_messages(), 1);
}

TEST_F(Pump, TheHotKeyPollRaisesTheInterruptAndDeliversNothing) {
  post_char();
  JIX_WinYield(static_cast<int>(0x80000000u));  // no key: nothing at all
  EXPECT_EQ(jix::interp_state(), jix::kInterpRunning);
  hl::press_break_key();
  JIX_WinYield(static_cast<int>(0x80000000u));
  EXPECT_EQ(jix::interp_state(), jix::kInterpInterrupt);
  EXPECT_EQ(count(ws::MsgKind::kChar), 0);
  EXPECT_EQ(hl::queued_messages(), 1);
}

TEST_F(Pump, ABlockingWaitEndsOnlyWhenAHandlerClearsItsBit) {
  JIX_SetWait(1, 1);
  post_char(30);  // arrives while the pump waits
  JIX_WinYield(1);
  EXPECT_EQ(count(ws::MsgKind::kChar), 1);
  EXPECT_EQ(JIX_WinEventFlags & 0x10, 0u);
  // The graphics-input bit blocks the same way.
  JIX_WinEventFlags = 0x8;
  ws::Message m;
  m.kind = ws::MsgKind::kChar;
  hl::post(window_, m, 10);
  received().clear();
  g_timer_runs = 0;
  // The handler clears 0x10 only; a timer ends the 0x8 wait.
  ASSERT_GT(JIX_AsyncTimerSet(
                0.05, [](int, void *) { JIX_WinEventFlags &= ~JIX_ULONG{0x8}; }, nullptr, MSG_RET),
            0);
  JIX_WinYield(1);
  EXPECT_EQ(count(ws::MsgKind::kChar), 1);
  EXPECT_EQ(JIX_WinEventFlags, 0u);
}

TEST_F(Pump, ADueTimerRunsWhileThePumpWaits) {
  g_timer_runs = 0;
  JIX_SetWait(1, 1);
  ASSERT_GT(JIX_AsyncTimerSet(0.02, clearing_timer, nullptr, MSG_RET), 0);
  JIX_WinYield(1);
  EXPECT_EQ(g_timer_runs, 1);
  EXPECT_EQ(JIX_WinEventFlags & 0x10, 0u);
}

TEST_F(Pump, AnInterruptFromAnotherThreadEndsTheWait) {
  JIX_SetWait(1, 1);
  std::thread other([] { JIX_BailOut(1); });
  JIX_WinYield(1);
  other.join();
  EXPECT_EQ(jix::interp_state(), jix::kInterpInterrupt);
  EXPECT_NE(JIX_WinEventFlags & 0x10, 0u);  // the bit is the front end's
  EXPECT_EQ(count(ws::MsgKind::kChar), 0);
}

TEST_F(Pump, AFrontEndCallFromAnotherThreadEndsTheWait) {
  JIX_SetWait(1, 1);
  std::thread other([] { JIX_SetWait(1, 0); });
  JIX_WinYield(1);
  other.join();
  EXPECT_EQ(JIX_WinEventFlags & 0x10, 0u);
}

// A host's wait that finds events already waiting for managed widgets
// answers -3 at once, as it does for events that come while it waits: the
// host serves them (its line reader answers "process events"). It used to
// wait on for its input, the widget's timer events left until then.
TEST_F(Pump, AHostsWaitAnswersAtOnceForManagedEventsAlreadyWaiting) {
  // Managed as XMANAGER, /NO_BLOCK leaves a base.
  EXPECT_EQ(run("b = widget_base() & widget_control, b, /realize & widget_control, b, /managed & "
                "widget_control, b, timer=0.01"),
            "");
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  EXPECT_EQ(JIX_WinIdleWait(&input[0], 1, 5000), -3) << "the timer's event came during the wait";
  // The event is not served: the next wait finds it waiting. Input comes
  // 1.5 s later, if the wait still waits for it.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const char line = '\n';
    EXPECT_EQ(write(input[1], &line, 1), 1);
  });
  EXPECT_EQ(JIX_WinIdleWait(&input[0], 1, -1), -3);
  writer.join();
  close(input[0]);
  close(input[1]);
  run("widget_control, b, /destroy");
}

namespace {

int g_translated = 0;
int translate_all(WIDGET_REC *base, const JIX_WIN_KEY_MESSAGE *m) {
  ++g_translated;
  return base && base->type == WIDGET_T_BASE && m->vkey == 'S';
}

class KeyPass : public Pump {
 protected:
  void SetUp() override {
    Pump::SetUp();
    if (IsSkipped()) return;
    run("help, /enable_test_sysrtns, /undocumented");
    run("b = widget_base(/column) & x = widget_button(b, value='OK') & widget_test_inject, b, 'realize'");
    button_ = JIX_WidgetHashFind(nullptr, 2);
    ASSERT_TRUE(button_ && button_->top_window);
    g_translated = 0;
    before_ = JIX_WinSetAccelTranslator(translate_all);
  }
  void TearDown() override {
    JIX_WinSetAccelTranslator(before_);
    run("widget_control, /reset");
    Pump::TearDown();
  }
  static JIX_WIN_KEY_MESSAGE key(ws::WindowId window, unsigned message, int vkey) {
    JIX_WIN_KEY_MESSAGE m{};
    m.window = window;
    m.message = message;
    m.vkey = vkey;
    m.key_state = ws::kStateControl;
    return m;
  }
  WIDGET_REC *button_ = nullptr;
  JIX_WIN_ACCEL_TRANSLATE before_ = nullptr;
};

}  // namespace

TEST_F(KeyPass, KeyDownsOfAWidgetWindowGoToItsBasesTable) {
  struct Case {
    unsigned message;
    int vkey;
    bool widget_window;
    int consumed, found, translator_calls;
  };
  const Case cases[] = {
      {0x100, 'S', true, 1, 1, 1},    // a key of the table
      {0x104, 'S', true, 1, 1, 1},    // with Alt
      {0x10100, 'S', true, 1, 1, 1},  // compared on the low 16 bits
      {0x100, 'T', true, 0, 1, 1},    // not in the table
      {0x101, 'S', true, 0, 0, 0},    // key up: not looked at
      {0x102, 'S', true, 0, 0, 0},    // a character
      {0x100, 'S', false, 0, 0, 0},   // a window of no widget
  };
  for (const Case &c : cases) {
    g_translated = 0;
    int found = 7;
    const JIX_WIN_KEY_MESSAGE m = key(c.widget_window ? button_->top_window : window_, c.message, c.vkey);
    EXPECT_EQ(JIX_WinPreTranslateWidgetMessage(&m, &found), c.consumed) << c.message << " " << c.vkey;
    EXPECT_EQ(found, c.found) << c.message << " " << c.vkey;
    EXPECT_EQ(g_translated, c.translator_calls) << c.message << " " << c.vkey;
  }
  EXPECT_EQ(JIX_WinPreTranslateWidgetMessage(nullptr, nullptr), 0);
  // Without a table the key is the window's.
  JIX_WinSetAccelTranslator(nullptr);
  int found = 0;
  const JIX_WIN_KEY_MESSAGE m = key(button_->top_window, 0x100, 'S');
  EXPECT_EQ(JIX_WinPreTranslateWidgetMessage(&m, &found), 0);
  EXPECT_EQ(found, 1);
}

TEST_F(KeyPass, AConsumedKeyNeverReachesTheWindowProcedure) {
  // The graphics window belongs to no widget: its keys pass.
  ws::Message down;
  down.kind = ws::MsgKind::kKeyDown;
  down.vkey = 'S';
  down.key_state = ws::kStateControl;
  hl::post(window_, down);
  JIX_WinYield(1);
  EXPECT_EQ(count(ws::MsgKind::kKeyDown), 1);
  EXPECT_EQ(g_translated, 0);
  // A child window of a widget's window is looked up through its parent.
  ws::CreateParams p;
  p.parent = button_->top_window;
  p.width = p.height = 4;
  p.proc = clearing_proc;
  const ws::WindowId inner = ws::create_window(p);
  ASSERT_NE(inner, ws::kNoWindow);
  JIX_WinYield(1);
  received().clear();
  hl::post(inner, down);
  down.vkey = 'T';
  hl::post(inner, down);
  JIX_WinYield(1);
  EXPECT_EQ(g_translated, 2);
  ASSERT_EQ(count(ws::MsgKind::kKeyDown), 1);  // S was the base's accelerator
  EXPECT_EQ(jixtest::last(ws::MsgKind::kKeyDown)->vkey, 'T');
  ws::destroy_window(inner);
}
