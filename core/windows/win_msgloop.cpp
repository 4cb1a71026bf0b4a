// The message loop over the native-window layer: peek-only passes until
// nothing is delivered, or waiting passes while the state word asks for
// them. The interrupt key stands for the platform's hot key: it is raised as
// an interrupt (JIX_BailOut) in core code, after the pass that saw it. The
// core's timers run from the waits.
#include "windows/win_msgloop.hpp"

#include "host/timers.hpp"
#include "windows/gui.hpp"
#include "windows/winsys.hpp"

namespace jix {
namespace {

JIX_ULONG g_state = 0;

// A wait of at most this long, so that timers and the state word are looked
// at again soon.
constexpr int kWaitMs = 20;

void interrupt_if_hot_key() {
  if (win_hotkey_arrived()) JIX_BailOut(1);
}

}  // namespace

JIX_ULONG &win_loop_state() { return g_state; }

}  // namespace jix

int JIX_WinMessageLoopGet(void) {
  if (!jix::winsys::display_available()) return 0;
  JIX_AsyncTimerInvokeCallbacks();
  if (jix::winsys::idle_wait_active()) {
    // The timer event wakes the wait.
    const int fds[1] = {JIX_AsyncTimerEvent()};
    jix::winsys::idle_wait(fds, 1, jix::kWaitMs);
  } else {
    jix::winsys::wait_message(jix::kWaitMs);
  }
  JIX_AsyncTimerInvokeCallbacks();
  jix::interrupt_if_hot_key();
  return 1;
}

extern "C" JIX_ULONG JIX_Win32MessageLoop(int peek_only) {
  JIX_ULONG &state = jix::win_loop_state();
  state |= kWinLoopInside;
  struct Leave {
    JIX_ULONG &state;
    ~Leave() { state &= ~kWinLoopInside; }
  } leave{state};
  if (peek_only) {
    while (jix::winsys::pump_messages()) {
      jix::interrupt_if_hot_key();
      if (state & kWinLoopStop) {
        state &= ~kWinLoopStop;
        break;
      }
    }
    jix::interrupt_if_hot_key();
  } else {
    while (state != 0 && !(state & kWinLoopQuit) && JIX_WinMessageLoopGet()) state &= ~kWinLoopStop;
  }
  return state & ~kWinLoopInside;
}
