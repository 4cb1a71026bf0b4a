// Asynchronous timers. Each timer has a thread of its own that sleeps until
// the timer is due and then posts the timer's identifier through a pipe (the
// timer event, which hosts may wait on) and counts it as pending. The
// callbacks run on the main thread only, when it calls
// JIX_AsyncTimerInvokeCallbacks (at statement starts, and from waits of the
// host). The table of timers and the queue of posted identifiers each have a
// mutex, always taken in that order.
#pragma once

#include <atomic>

#include "jix_export.h"

extern "C" {

#define JIX_ASYNC_TIMER_SLOTS 10

// Makes the timer table, its two mutexes and the timer event (start-up).
// Later calls do nothing.
void JIX_AsyncTimerInit(void);
// Starts a timer that falls due after seconds (0 or more) and then runs
// callback(id, data) on the main thread. The timer's identifier (1 and up),
// or 0 after reporting with action when all slots are in use
// (JIX_M_THR_TOOMANY) or its thread cannot start (JIX_M_THR_INTERR).
int JIX_AsyncTimerSet(double seconds, JIX_ASYNC_TIMER_CB callback, void *data, int action);
// Removes a timer that has not run yet; 1 when it was there.
int JIX_AsyncTimerCancel(int id);
// Drains pending timer events and removes every timer; with restart the
// identifier counter starts again.
void JIX_AsyncTimerReset(int restart);
// The descriptor that becomes readable when a timer falls due (-1 before
// JIX_AsyncTimerInit).
int JIX_AsyncTimerEvent(void);
// Runs the callbacks of the timers that fell due, in the order they did,
// unless timers are blocked or a callback is already running.
void JIX_AsyncTimerInvokeCallbacks(void);
// Blocks (nonzero) or unblocks the running of callbacks; returns the previous
// state.
int JIX_AsyncTimerBlock(int block);
// The number of timers that fell due and have not been handled.
int JIX_AsyncTimerPending(void);

// A blocking timer: yields once to the host, then sleeps the calling thread
// for microseconds / 1000 whole milliseconds. A callback would make it a
// non-blocking timer, which this platform does not have: that is reported
// (JIX_M_INTERR, MSG_RET) and the call returns.
void JIX_TimerSet(int64_t microseconds, void (*callback)(void), void *unused1, void *unused2);

}  // extern "C"

namespace jix {

// The pending word, which the interpreter's one test at statement starts
// and loop ends reads in place (nonzero: something is pending). Each source
// owns a part of it and changes only that part, with one atomic operation,
// so that none can undo what another did meanwhile: the housekeeping tick's
// due bit, the signal news bit, and above them the count of timers that
// fell due and were not taken (a reset takes them out one by one with their
// slots and leaves the duties' bits alone). Constant-initialized, so that a
// signal handler may touch it first.
inline constexpr int kTimersTickDue = 1, kTimersNews = 2, kTimersFiredUnit = 4;
inline std::atomic<int> &timers_pending_word() {
  static std::atomic<int> word{0};
  return word;
}

// The one test a statement start makes: true when a timer or a duty is
// pending.
bool timers_pending();
// The pending word, read-only.
const std::atomic<int> &timers_pending_count();
// A pass of housekeeping due every interval_ms while the main thread runs
// statements: from the first call on, a thread of its own marks it due
// (its bit of the pending word, so the interpreter's one test at statement
// starts and loop ends sees it, at no cost of its own), and
// JIX_AsyncTimerInvokeCallbacks runs pass on the main thread, before and
// whether or not the timers' callbacks are blocked. It is never counted as a
// timer (JIX_AsyncTimerPending). Later calls do nothing.
void timers_start_housekeeping(void (*pass)(), int interval_ms);
// A duty for the interpreter raised where nothing else may be done (a signal
// handler, on any thread): its bit of the pending word stays set until
// taken, so the interpreter's one test sees it too. It is never counted as
// a timer. Raising is async-signal-safe.
void timers_raise_signal_news();
// Whether news was raised since the last take: one load.
inline bool timers_signal_news_raised() {
  return (timers_pending_word().load(std::memory_order_relaxed) & kTimersNews) != 0;
}
// Takes the news: true when some was raised since the last take.
bool timers_take_signal_news();

// WAIT, seconds: sleeps the main thread for whole seconds and then the
// fraction, stopping early when an interrupt is requested.
void wait_routine(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
