// The message loop over the native-window layer: peek-only passes until
// nothing is delivered, or waiting passes while the state word asks for
// them. The interrupt key stands for the platform's hot key: it is raised as
// an interrupt (JIX_BailOut) in core code, after the pass that saw it. The
// core's timers run from the waits. Interactive-tools events queued by the
// window procedures are delivered here, after the layer call that queued
// them has returned, never from inside a delivery of the layer.
#include "windows/gui/win_msgloop.hpp"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "dgraphics/graphics.hpp"
#include "export/jix_unwind.hpp"
#include "host/os.hpp"
#include "host/timers.hpp"
#include "ograph/roi/itevent.hpp"
#include "widgets/widgets.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

JIX_ULONG g_state = 0;

// A wait of at most this long, so that timers and the state word are looked
// at again soon.
constexpr int kWaitMs = 20;

void interrupt_if_hot_key() {
  if (win_hotkey_arrived()) JIX_BailOut(1);
}

// Runs what a quiet pass cannot let unwind: the error has been reported
// where it was raised.
template <class F> void guarded(bool quiet, F &&f) {
  if (!quiet) {
    f();
    return;
  }
  try {
    f();
  } catch (const MessageUnwind &) {
  }
}

// The length of one idle pass for a wait of left_ms more (-1: no limit):
// the whole wait. The toolkit's loop ends it itself once a window procedure
// leaves work for the core (core_work_waiting); outside that loop only the
// window system's delayed messages come, and the pass ends when the next is
// due. Timers and wakes are descriptors of the wait.
int idle_slice(long long left_ms) {
  long long slice = left_ms < 0 ? 1000000 : std::min<long long>(left_ms, 1000000);
  if (!winsys::idle_wait_active() && winsys::display_available()) {
    const int due = winsys::next_message_due_ms();
    if (due >= 0) slice = std::min<long long>(slice, due);
  }
  return static_cast<int>(slice);
}

bool managed_events_waiting() { return JIX_WidgetRootRec.child && JIX_WidgetManagedEventsWaiting(); }

// Whether events waited for managed widgets when the current wait began, or
// the wait's host serves them only after its next input: such events are the
// waiting code's to serve or to leave, and end no wait.
bool g_managed_at_start = false;

// Work that window procedures left for the core while the toolkit's loop
// ran: interactive-tools events to dispatch, the first events for managed
// widgets.
bool core_work_waiting() { return JIX_itEventPending() || (!g_managed_at_start && managed_events_waiting()); }

void pump_headless() {
  while (winsys::pump_messages()) {
  }
}

}  // namespace

JIX_ULONG &win_loop_state() { return g_state; }

void win_show_drawings() {
  if (!JIX_ThreadIsMain()) return;
  JIX_GrLeaveGraphics(0);
  // The windows of the screen device show their pictures as they stand,
  // whichever device drew last.
  JIX_WINEmpty();
}

void win_dispatch_it_events() {
  if (JIX_itEventPending()) JIX_itEventDispatchPending();
}

int win_idle_pass(const int *fds, int nfds, int timeout_ms, bool quiet, bool managed_end_wait) {
  winsys::set_wait_ends(core_work_waiting);
  g_managed_at_start = !managed_end_wait || managed_events_waiting();
  std::vector<int> all(fds, fds + nfds);
  all.push_back(JIX_AsyncTimerEvent());
  all.push_back(winsys::wake_fd());
  const int n = static_cast<int>(all.size());
  int which = -1;
  // The headless system has no loop of its own in the waits: what was
  // posted before the wait is delivered first.
  const bool headless = !winsys::idle_wait_active() && winsys::display_available();
  guarded(quiet, [headless] {
    win_show_drawings();
    if (!headless) return;
    pump_headless();
    win_dispatch_it_events();
  });
  if (winsys::idle_wait_active()) {
    which = quiet ? winsys::idle_wait_quiet(all.data(), n, timeout_ms)
                  : winsys::idle_wait(all.data(), n, timeout_ms);
  } else {
    std::vector<pollfd> p;
    for (int fd : all) p.push_back(pollfd{fd, POLLIN, 0});
    if (poll(p.data(), p.size(), timeout_ms) > 0)
      for (int i = 0; i < n; ++i)
        if (all[static_cast<std::size_t>(i)] >= 0 && p[static_cast<std::size_t>(i)].revents) {
          which = i;
          break;
        }
  }
  winsys::take_wake();
  guarded(quiet, [headless] {
    JIX_AsyncTimerInvokeCallbacks();
    if (headless) pump_headless();
    win_dispatch_it_events();
  });
  return which < nfds ? which : -1;
}

void win_idle_sleep(std::int64_t microseconds) {
  // Another thread's sleep runs nothing of the main thread's.
  if (!JIX_ThreadIsMain()) {
    os_sleep_microseconds(microseconds);
    return;
  }
  using namespace std::chrono;
  const auto until = steady_clock::now() + std::chrono::microseconds(microseconds);
  for (;;) {
    const auto left = duration_cast<std::chrono::microseconds>(until - steady_clock::now()).count();
    if (left <= 0) break;
    win_idle_pass(nullptr, 0, idle_slice((left + 999) / 1000), false);
  }
}

namespace {

int idle_wait_for(const int *fds, int nfds, int timeout_ms, bool end_for_managed) {
  using namespace std::chrono;
  const auto until = steady_clock::now() + milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    // Events queued for managed widgets are the interpreter's to process:
    // the host's read ends so that it can, also for events that were there
    // before the wait (the pass would sleep on them).
    if (end_for_managed && managed_events_waiting()) return -3;
    long long left = -1;
    if (timeout_ms >= 0)
      left = std::max<long long>(0, duration_cast<milliseconds>(until - steady_clock::now()).count());
    const int which = win_idle_pass(fds, nfds, idle_slice(left), true, end_for_managed);
    if (which >= 0) return which;
    if (timeout_ms >= 0 && steady_clock::now() >= until)
      return end_for_managed && managed_events_waiting() ? -3 : -1;
  }
}

}  // namespace

}  // namespace jix

extern "C" int JIX_WinIdleWait(const int *fds, int nfds, int timeout_ms) {
  return jix::idle_wait_for(fds, nfds, timeout_ms, true);
}

extern "C" int JIX_WinIdleWaitInput(const int *fds, int nfds, int timeout_ms) {
  return jix::idle_wait_for(fds, nfds, timeout_ms, false);
}

int JIX_WinMessageLoopGet(void) {
  if (!jix::winsys::display_available()) return 0;
  JIX_AsyncTimerInvokeCallbacks();
  jix::win_show_drawings();
  if (jix::winsys::idle_wait_active()) {
    // The timer event and the wake pipe end the wait.
    const int fds[2] = {JIX_AsyncTimerEvent(), jix::winsys::wake_fd()};
    jix::winsys::idle_wait(fds, 2, jix::kWaitMs);
  } else {
    jix::winsys::wait_message(jix::kWaitMs);
  }
  jix::winsys::take_wake();
  JIX_AsyncTimerInvokeCallbacks();
  jix::interrupt_if_hot_key();
  jix::win_dispatch_it_events();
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
    // The events queued by the whole run of messages are delivered after
    // it, so that a burst of them merges.
    while (jix::winsys::pump_messages()) {
      jix::interrupt_if_hot_key();
      if (state & kWinLoopStop) {
        state &= ~kWinLoopStop;
        break;
      }
    }
    jix::interrupt_if_hot_key();
    jix::win_dispatch_it_events();
  } else {
    while (state != 0 && !(state & kWinLoopQuit) && JIX_WinMessageLoopGet()) state &= ~kWinLoopStop;
  }
  return state & ~kWinLoopInside;
}
