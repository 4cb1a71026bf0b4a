// An abort from another thread during a long Python call, as a client of
// the bridge layer asks for it (jixcl's interrupt key does the same), in
// process and out of process: the call ends at once with -2002, the next
// call runs, and Python still answers; what users repeat, a few hundred
// aborts, keeps both processes' memory and the time of a round flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bridge/BML/bml_viz_processes.hpp"
#include "jix_bml.h"
#include "support/process_usage.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class PythonAbort : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    const std::string kind = GetParam();
    const std::string name = kind.empty() ? "" : kind + std::to_string(::getpid());
    cookie_ = JIX_BML_CreateJIXProcess(name.empty() ? nullptr : name.c_str(), nullptr);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "r = python_run('import time')"), 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override {
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
  }
  int32_t cookie_ = 0;
};

TEST_P(PythonAbort, AnAbortEndsALoopAndASleepAtOnce) {
  for (const char *statement : {"r = python_run('while True: pass')", "r = python_run('time.sleep(60)')",
                                "t = python_import('time') & r = t->call('sleep', 60d)"}) {
    SCOPED_TRACE(statement);
    std::atomic<bool> done{false};
    Clock::time_point asked;
    // Asked again while the call runs: the first may come before Python
    // has started the call.
    std::thread watchdog([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      asked = Clock::now();
      for (int i = 0; i < 100 && !done; ++i) {
        JIX_BML_Abort(cookie_);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const int32_t result = JIX_BML_ExecuteString(cookie_, statement);
    done = true;
    const auto ended = Clock::now();
    watchdog.join();
    EXPECT_EQ(result, -2002) << JIX_BML_GetLastError(nullptr);
    EXPECT_LT(ended - asked, std::chrono::seconds(10));
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "n = long(python_callmethod(-1, 'len', 1, 'four'))"), 0)
        << JIX_BML_GetLastError(nullptr);
    const JIX_VARIABLE *n = JIX_BML_GetJIXVariable(cookie_, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value.l, 4);
  }
}

// One aborted Python loop: true when the call ended with -2002.
bool aborted_round(int32_t cookie) {
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (!done) {
      JIX_BML_Abort(cookie);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const int32_t result = JIX_BML_ExecuteString(cookie, "r = python_run('while True: pass')");
  done = true;
  watchdog.join();
  return result == -2002;
}

TEST_P(PythonAbort, HundredsOfAbortsKeepMemoryAndTimeFlat) {
  const pid_t server = *GetParam() ? server_children().back() : ::getpid();
  const auto usage = [&] {
    return jixtest::processor_seconds(::getpid()) +
           (server != ::getpid() ? jixtest::processor_seconds(server) : 0.0);
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(aborted_round(cookie_)) << "round " << i;
  const long resident = jixtest::resident_kb(server);
  const double start = usage();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(aborted_round(cookie_)) << "round " << i;
  const double first = usage() - start;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(aborted_round(cookie_)) << "round " << i;
  const double second = usage() - start - first;
  if (jixtest::kResidentMemoryTells) {
    EXPECT_LT(jixtest::resident_kb(server) - resident, 2048);
  }
  EXPECT_LT(second, 1.5 * first + 0.5) << first << " s, then " << second << " s";
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "n = long(python_callmethod(-1, 'len', 1, 'four'))"), 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, PythonAbort, ::testing::Values("", "pyabort"),
                         [](const auto &info) { return std::string(*info.param ? "OutOfProcess" : "InProcess"); });

}  // namespace
