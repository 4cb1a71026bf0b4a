// A session runs one call at a time, also on one thread: a call made from
// inside the session's running call (its output callback, or a signal
// handler that interrupts the calling thread) gives -2001 at once, in and
// out of process, and the running call goes on to its end. An Abort made
// there interrupts the running call without waiting for it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bml_client_session.hpp"
#include "jix_bml.h"

namespace {

// What the nested calls gave, one entry per call kind.
struct NestedResults {
  std::atomic<int> runs{0};
  int32_t execute = 1, set = 1, begin_end = 1, call = 1;
  bool get_refused = false;
};

int32_t g_cookie = 0;
NestedResults *g_results = nullptr;
bool g_abort = false;

// Each kind of session call, made from inside the running one; the first
// time only.
void nested_calls() {
  if (!g_results || g_results->runs++ != 0) return;
  if (g_abort) {
    g_results->execute = JIX_BML_Abort(g_cookie);
    return;
  }
  g_results->execute = JIX_BML_ExecuteString(g_cookie, "nested = 1");
  JIX_VARIABLE v{};
  v.type = JIX_TYP_LONG;
  v.value.l = 9;
  g_results->set = JIX_BML_SetJIXVariable(g_cookie, "nested", &v);
  g_results->get_refused = JIX_BML_GetJIXVariable(g_cookie, "seen") == nullptr;
  g_results->begin_end = JIX_BML_EndTransaction(g_cookie);
  g_results->call = JIX_BML_SilentExecuteString(g_cookie, "nested = 2");
}

void on_output(int32_t, const char *) { nested_calls(); }
void on_signal(int) { nested_calls(); }

class NestedCalls : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    JIX_BML_OPTIONS o{};
    o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CAPTURE;
    o.control = 1;
    o.capture = 1;
    const std::string name = session_name_of(GetParam());
    cookie_ = JIX_BML_CreateJIXProcess(name.empty() ? nullptr : name.c_str(), &o);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "seen = 1"), 0);
    g_cookie = cookie_;
    g_results = &results_;
    g_abort = false;
  }
  void TearDown() override {
    g_results = nullptr;
    JIX_BML_UnregisterOutputCallback(&on_output);
    signal(SIGUSR1, SIG_DFL);
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
  }
  void expect_refused() {
    EXPECT_EQ(results_.runs.load() > 0, true) << "the nested calls were made";
    EXPECT_EQ(results_.execute, -2001);
    EXPECT_EQ(results_.set, -2001);
    EXPECT_TRUE(results_.get_refused);
    EXPECT_EQ(results_.begin_end, -2001);
    EXPECT_EQ(results_.call, -2001);
    const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, "nested");
    EXPECT_EQ(v, nullptr) << "no nested statement ran";
    const JIX_VARIABLE *done = JIX_BML_GetJIXVariable(cookie_, "done");
    EXPECT_TRUE(done && done->value.l == 3) << "the running call went on to its end";
  }
  int32_t cookie_ = 0;
  NestedResults results_;
};

// In process the output callback runs on the calling thread, inside the
// call; out of process on the output reader's.
TEST_P(NestedCalls, FromTheOutputCallbackAreRefusedAsBusy) {
  JIX_BML_RegisterOutputCallback(&on_output);
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  const int32_t r = JIX_BML_ExecuteString(cookie_, "print, 'to the callback' & wait, 0.5 & done = 3L");
  EXPECT_EQ(r, 0) << JIX_BML_GetLastError(nullptr);
  expect_refused();
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

// A signal handler of the host interrupts the thread while its call waits.
TEST_P(NestedCalls, FromASignalHandlerOnTheCallingThreadAreRefusedAsBusy) {
  signal(SIGUSR1, &on_signal);
  const pthread_t caller = pthread_self();
  std::thread interrupter([caller] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pthread_kill(caller, SIGUSR1);
  });
  const int32_t r = JIX_BML_ExecuteString(cookie_, "wait, 1 & done = 3L");
  interrupter.join();
  EXPECT_EQ(r, 0) << JIX_BML_GetLastError(nullptr);
  expect_refused();
}

// An Abort from the handler stops the running call, which gives -2002; the
// call after it runs.
TEST_P(NestedCalls, AnAbortFromASignalHandlerInterruptsTheRunningCall) {
  g_abort = true;
  signal(SIGUSR1, &on_signal);
  const pthread_t caller = pthread_self();
  std::thread interrupter([caller] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pthread_kill(caller, SIGUSR1);
  });
  const auto start = std::chrono::steady_clock::now();
  const int32_t r = JIX_BML_ExecuteString(cookie_, "for i = 0LL, 3000000000LL do b = i");
  const auto took = std::chrono::steady_clock::now() - start;
  interrupter.join();
  EXPECT_EQ(results_.execute, 0);
  EXPECT_EQ(r, -2002) << JIX_BML_GetLastError(nullptr);
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "after = 1"), 0) << JIX_BML_GetLastError(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sessions, NestedCalls, ::testing::Values("", "nested"), session_kind);

}  // namespace
