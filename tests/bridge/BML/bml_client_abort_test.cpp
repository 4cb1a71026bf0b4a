// A watchdog thread aborts a client's runaway statement: that call gives
// -2002, and the clean-up statement the client runs right after it runs and
// succeeds (an abort interrupts the call that ran when it was asked, never
// a later one), round after round, in and out of process, with the client,
// the server and the processor time per round flat.
// JIX_TEST_ROUNDS makes the run longer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bml_client_session.hpp"
#include "bml_viz_processes.hpp"
#include "jix_bml.h"
#include "support/process_usage.hpp"

namespace {

int setting(const char *name, int fallback) {
  const char *text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

class WatchdogAbort : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    const std::string name = session_name_of(GetParam());
    cookie_ = session_of(name);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
    if (!name.empty()) server_ = server_children().back();
  }
  void TearDown() override {
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
  }
  int32_t cookie_ = 0;
  pid_t server_ = 0;
};

// One round: the runaway loop, aborted by a watchdog after delay_ms, then
// the clean-up; a failure names what went wrong.
::testing::AssertionResult round_of(int32_t c, int round, int delay_ms) {
  std::thread watchdog([c, delay_ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    JIX_BML_Abort(c);
  });
  const int32_t runaway = JIX_BML_ExecuteString(c, "for i = 0LL, 3000000000LL do b = i");
  int32_t code = 0;
  JIX_BML_GetLastError(&code);
  const std::string cleanup = "cleaned = " + std::to_string(round);
  const int32_t after = JIX_BML_ExecuteString(c, cleanup.c_str());
  const std::string after_text = JIX_BML_GetLastError(nullptr);
  watchdog.join();
  if (runaway != -2002 || code != -2002)
    return ::testing::AssertionFailure()
           << "round " << round << ": the runaway call gave " << runaway << " (" << code << ")";
  if (after != 0)
    return ::testing::AssertionFailure()
           << "round " << round << ": the clean-up after it gave " << after << ": " << after_text;
  const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "cleaned");
  if (!v || v->value.l != round) return ::testing::AssertionFailure() << "round " << round << ": it did not run";
  return ::testing::AssertionSuccess();
}

TEST_P(WatchdogAbort, TheCallAfterTheAbortedOneRuns) {
  for (int round = 1; round <= 10; ++round) ASSERT_TRUE(round_of(cookie_, round, 10 + 5 * round));
}

// What clients repeat: a few hundred aborts, the memory of both processes
// and the processor time of a round flat.
TEST_P(WatchdogAbort, HundredsOfAbortsKeepBothProcessesAndTheirTimeFlat) {
  const int rounds = setting("JIX_TEST_ROUNDS", 200);
  long client_at = 0, server_at = 0;
  double early = 0, late = 0;
  for (int round = 1; round <= rounds; ++round) {
    const double before = jixtest::processor_seconds(::getpid()) +
                          (server_ ? jixtest::processor_seconds(server_) : 0.0);
    ASSERT_TRUE(round_of(cookie_, round, 20));
    const double used = jixtest::processor_seconds(::getpid()) +
                        (server_ ? jixtest::processor_seconds(server_) : 0.0) - before;
    if (round > 20 && round <= 70) early += used;
    if (round > rounds - 50) late += used;
    if (round == 20) {
      client_at = jixtest::resident_kb(::getpid());
      server_at = server_ ? jixtest::resident_kb(server_) : 0;
    }
  }
  const long client_grown = jixtest::resident_kb(::getpid()) - client_at;
  const long server_grown = server_ ? jixtest::resident_kb(server_) - server_at : 0;
  std::printf(
      "%s: %d aborts; since the 20th: client %+ld kB, server %+ld kB; processor per round %.1f ms early, "
      "%.1f ms late\n",
      *GetParam() ? "out of process" : "in process", rounds, client_grown, server_grown, early / 50 * 1000,
      late / 50 * 1000);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(client_grown, 4 * 1024);
    EXPECT_LT(server_grown, 4 * 1024);
  }
  EXPECT_LT(late, 2 * early + 0.5);
}

// An Abort with nothing running gives -2004 at once, whatever came before it
// (a Cancel pressed twice): nothing, a finished call, an aborted one, a
// second Abort after that, each with and without a transaction open; and
// the caller's next call runs as usual.
TEST_P(WatchdogAbort, AnAbortWithNothingRunningGivesNothingToAbortAtOnce) {
  struct Before {
    const char *what;
    bool transaction;
    bool aborted_call;  // else a call that ran to its end
    int aborts;         // Aborts asked before the one checked
  };
  const Before cases[] = {
      {"nothing", false, false, 0},
      {"a finished call", false, false, 0},
      {"a finished call in a transaction", true, false, 0},
      {"an aborted call", false, true, 0},
      {"an aborted call in a transaction", true, true, 0},
      {"an aborted call and an Abort", false, true, 1},
      {"an aborted call and an Abort, in a transaction", true, true, 1},
  };
  int round = 0;
  for (const Before &b : cases) {
    SCOPED_TRACE(b.what);
    ++round;
    if (b.transaction) {
      ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0) << JIX_BML_GetLastError(nullptr);
    }
    if (b.aborted_call) {
      ASSERT_TRUE(round_of(cookie_, round, 20));
    } else if (round > 1) {
      ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "ran = 1"), 0) << JIX_BML_GetLastError(nullptr);
    }
    for (int i = 0; i < b.aborts; ++i) JIX_BML_Abort(cookie_);
    // The Abort runs on a thread of its own: one that never returned would
    // be released by the statement below, after the time allowed.
    std::atomic<int32_t> result{1};
    std::thread asker([&] { result = JIX_BML_Abort(cookie_); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (result == 1 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool returned = result != 1;
    const int32_t next = JIX_BML_ExecuteString(cookie_, "after = 2");
    asker.join();
    EXPECT_TRUE(returned) << "the Abort did not return";
    EXPECT_EQ(result, -2004);
    EXPECT_EQ(next, 0) << "the caller's next call: " << JIX_BML_GetLastError(nullptr);
    if (b.transaction) {
      ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, WatchdogAbort, ::testing::Values("", "watchdog"), session_kind);

}  // namespace
