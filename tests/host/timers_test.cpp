// Asynchronous timers: due timers post through the event and run their
// callbacks on the main thread only when it dispatches them; cancel, reset,
// the table limit, blocking, and WAIT.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "host/timers.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

using namespace std::chrono_literals;

struct Fired {
  int id;
  std::thread::id thread;
};
std::vector<Fired> g_fired;

void record(int id, void *) { g_fired.push_back({id, std::this_thread::get_id()}); }

// Waits (sleeping on the timer event) until n timers are pending.
bool wait_pending(int n) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (JIX_AsyncTimerPending() < n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{JIX_AsyncTimerEvent(), POLLIN, 0};
    poll(&p, 1, 20);
    if (JIX_AsyncTimerPending() < n) std::this_thread::sleep_for(5ms);
  }
  return true;
}

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    JIX_AsyncTimerInit();
    g_fired.clear();
  }
  void TearDown() override { JIX_AsyncTimerReset(1); }
};

TEST_F(Timers, CallbacksRunOnTheMainThreadInDueOrder) {
  int late = JIX_AsyncTimerSet(0.12, record, nullptr, MSG_RET);
  int early = JIX_AsyncTimerSet(0.02, record, nullptr, MSG_RET);
  int middle = JIX_AsyncTimerSet(0.07, record, nullptr, MSG_RET);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(early, 2);
  EXPECT_FALSE(jix::timers_pending());

  ASSERT_TRUE(wait_pending(3));
  EXPECT_TRUE(jix::timers_pending());
  EXPECT_TRUE(g_fired.empty()) << "nothing runs before the main thread dispatches";

  JIX_AsyncTimerInvokeCallbacks();
  ASSERT_EQ(g_fired.size(), 3u);
  EXPECT_EQ(g_fired[0].id, early);
  EXPECT_EQ(g_fired[1].id, middle);
  EXPECT_EQ(g_fired[2].id, late);
  for (const Fired &f : g_fired) EXPECT_EQ(f.thread, std::this_thread::get_id());
  EXPECT_FALSE(jix::timers_pending());

  JIX_AsyncTimerInvokeCallbacks();
  EXPECT_EQ(g_fired.size(), 3u);
}

TEST_F(Timers, CancelledTimerNeverRuns) {
  int id = JIX_AsyncTimerSet(0.03, record, nullptr, MSG_RET);
  int other = JIX_AsyncTimerSet(0.06, record, nullptr, MSG_RET);
  EXPECT_EQ(JIX_AsyncTimerCancel(id), 1);
  EXPECT_EQ(JIX_AsyncTimerCancel(id), 0);
  ASSERT_TRUE(wait_pending(1));
  JIX_AsyncTimerInvokeCallbacks();
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0].id, other);

  // A timer that fell due but was not dispatched yet can still be cancelled.
  int due = JIX_AsyncTimerSet(0, record, nullptr, MSG_RET);
  ASSERT_TRUE(wait_pending(1));
  EXPECT_EQ(JIX_AsyncTimerCancel(due), 1);
  EXPECT_EQ(JIX_AsyncTimerPending(), 0);
  JIX_AsyncTimerInvokeCallbacks();
  EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(Timers, TableHoldsTenAndResetEmptiesIt) {
  for (int i = 0; i < JIX_ASYNC_TIMER_SLOTS; i++) EXPECT_EQ(JIX_AsyncTimerSet(60, record, nullptr, MSG_RET), i + 1);
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(JIX_AsyncTimerSet(60, record, nullptr, MSG_RET), 0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_THR_TOOMANY);
  EXPECT_EQ(jixtest::raised_code([] { JIX_AsyncTimerSet(60, record, nullptr, MSG_LONGJMP); }), JIX_M_THR_TOOMANY);

  // Sleeping timer threads wake at once: the reset does not wait a minute.
  auto start = std::chrono::steady_clock::now();
  JIX_AsyncTimerReset(1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(JIX_AsyncTimerSet(60, record, nullptr, MSG_RET), 1) << "restart begins the identifiers again";
}

TEST_F(Timers, ResetDrainsPendingEventsAndKeepsCountingWithoutRestart) {
  int first = JIX_AsyncTimerSet(0, record, nullptr, MSG_RET);
  ASSERT_TRUE(wait_pending(1));
  JIX_AsyncTimerReset(0);
  EXPECT_EQ(JIX_AsyncTimerPending(), 0);
  pollfd p{JIX_AsyncTimerEvent(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "the event is clear after a reset";
  JIX_AsyncTimerInvokeCallbacks();
  EXPECT_TRUE(g_fired.empty());
  EXPECT_EQ(JIX_AsyncTimerSet(0, record, nullptr, MSG_RET), first + 1);
}

TEST_F(Timers, BlockedAndNestedDispatch) {
  JIX_AsyncTimerSet(0, record, nullptr, MSG_RET);
  ASSERT_TRUE(wait_pending(1));
  EXPECT_EQ(JIX_AsyncTimerBlock(1), 0);
  JIX_AsyncTimerInvokeCallbacks();
  EXPECT_TRUE(g_fired.empty());
  EXPECT_EQ(JIX_AsyncTimerBlock(0), 1);
  JIX_AsyncTimerInvokeCallbacks();
  EXPECT_EQ(g_fired.size(), 1u);

  // A callback that dispatches again does not run the next callback inside
  // itself; the outer dispatch runs it afterwards.
  static int depth = 0, deepest = 0, runs = 0;
  auto nested = [](int, void *) {
    depth++;
    runs++;
    deepest = std::max(deepest, depth);
    JIX_AsyncTimerInvokeCallbacks();
    depth--;
  };
  JIX_AsyncTimerSet(0, nested, nullptr, MSG_RET);
  JIX_AsyncTimerSet(0, nested, nullptr, MSG_RET);
  ASSERT_TRUE(wait_pending(2));
  JIX_AsyncTimerInvokeCallbacks();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(deepest, 1);
}

// The pending word stays right whatever a reset meets: the housekeeping
// tick falling due every millisecond and news raised from another thread
// without a pause, while the main thread resets the timers, takes the tick
// and the news in a tight loop. No round counts a timer that does not
// exist or leaves the word below zero; afterwards a timer is counted once,
// runs, and leaves nothing pending.
TEST(TimersStress, ResetsWhileTheTickAndTheNewsRunKeepTheCountRight) {
  JIX_AsyncTimerInit();
  static std::atomic<int> passes{0};
  jix::timers_start_housekeeping([] { passes++; }, 1);
  std::atomic<bool> stop{false};
  std::thread news([&stop] {
    while (!stop) {
      jix::timers_raise_signal_news();
      std::this_thread::yield();
    }
  });
  int rounds = 0, phantom = 0, negative = 0;
  const auto end = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < end) {
    JIX_AsyncTimerReset(0);
    JIX_AsyncTimerInvokeCallbacks();
    jix::timers_take_signal_news();
    phantom += JIX_AsyncTimerPending() != 0;
    negative += jix::timers_pending_count().load() < 0;
    ++rounds;
  }
  stop = true;
  news.join();
  EXPECT_EQ(phantom, 0) << "of " << rounds << " rounds";
  EXPECT_EQ(negative, 0) << "of " << rounds << " rounds";
  EXPECT_GT(passes.load(), 100);
  jix::timers_take_signal_news();
  g_fired.clear();
  const int id = JIX_AsyncTimerSet(0, record, nullptr, MSG_RET);
  ASSERT_TRUE(wait_pending(1));
  EXPECT_EQ(JIX_AsyncTimerPending(), 1);
  JIX_AsyncTimerInvokeCallbacks();
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0].id, id);
  EXPECT_EQ(JIX_AsyncTimerPending(), 0);
  // Only the tick may be due now.
  EXPECT_EQ(jix::timers_pending_count().load() & ~1, 0);
}

double wait_seconds(double seconds) {
  JIX_VARIABLE arg = jixtest::scalar<double>(JIX_TYP_DOUBLE, seconds);
  jixtest::Call call("WAIT");
  call.arg(&arg);
  auto start = std::chrono::steady_clock::now();
  call.pro(jix::wait_routine);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Wait, SleepsForTheTimeAndStopsOnInterrupt) {
  double slept = wait_seconds(1.25);
  EXPECT_GE(slept, 1.25);
  EXPECT_LT(slept, 2.0);
  EXPECT_LT(wait_seconds(-3), 0.05);

  JIX_BailOut(1);
  EXPECT_LT(wait_seconds(30), 10) << "the pending interrupt ends the wait at once";
  jix::set_interp_state(jix::kInterpRunning);
}

int g_yields = 0;

// The blocking timer yields to the host once and then sleeps whole
// milliseconds; asked for a callback, it reports that there is no
// non-blocking timer and returns, instead of never calling.
TEST(TimerSet, YieldsOnceThenSleepsAndRefusesACallback) {
  g_yields = 0;
  JIX_UICB_YIELD before = JIX_UicbRegYield([](int) { ++g_yields; });
  auto start = std::chrono::steady_clock::now();
  JIX_TimerSet(1500000, nullptr, nullptr, nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_EQ(g_yields, 1);
  // Below a millisecond it only yields.
  JIX_TimerSet(999, nullptr, nullptr, nullptr);
  EXPECT_EQ(g_yields, 2);
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(jixtest::raised_code([] {
              JIX_TimerSet(
                  1000, [] {}, nullptr, nullptr);
            }),
            0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_INTERR);
  EXPECT_EQ(g_yields, 2);
  JIX_UicbRegYield(before);
}

}  // namespace
