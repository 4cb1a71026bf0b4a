// The exported message loop (JIX_Win32MessageLoop, export/jix_services.h)
// and its state word, over the native-window layer's pump and wait.
#pragma once

#include <cstdint>

#include "jix_export.h"

// Bits of the state word.
inline constexpr JIX_ULONG kWinLoopNoEvent = 0x1;  // no event yet
inline constexpr JIX_ULONG kWinLoopStop = 0x2;     // stop after this message
inline constexpr JIX_ULONG kWinLoopInside = 0x20;  // inside the loop
inline constexpr JIX_ULONG kWinLoopQuit = 0x40;    // quit

namespace jix {

// The loop's state word (main thread only).
JIX_ULONG &win_loop_state();

// One pass of the core's idle waits (the console's line reader, WAIT):
// waits at most timeout_ms (-1: no limit) for one of fds (-1 entries
// skipped), a fired timer of the core, a wake byte (JIX_ForceProcessEvent)
// or, while the toolkit's loop runs the waits, a window message; then runs
// the core's timers, delivers the window messages of the headless system and
// the waiting interactive-tools events. The index of the readable
// descriptor, else -1. quiet: for a caller that cannot take an unwind (an
// error is reported where it is raised and dropped). managed_end_wait: the
// first events for managed widgets, queued by the window procedures during
// the pass, end it; false for a host that serves them only after its next
// input.
int win_idle_pass(const int *fds, int nfds, int timeout_ms, bool quiet, bool managed_end_wait = true);
// Sleeps for microseconds in such passes; the interactive-tools events that
// arrive meanwhile are delivered at once.
void win_idle_sleep(std::int64_t microseconds);
// Before the program waits: what the current graphics device still holds
// back (the points of a polyline being gathered) is drawn and shown, so that
// every drawing is on the screen while the program waits.
void win_show_drawings();
// Delivers the waiting interactive-tools events (after a pass of the
// layer's pump or wait has returned).
void win_dispatch_it_events();

}  // namespace jix

// Waits for the next window message and delivers it: 0 when no window
// system runs (the loop's quit), else 1. An interrupt key pressed meanwhile
// is raised as an interrupt after the delivery.
int JIX_WinMessageLoopGet(void);
