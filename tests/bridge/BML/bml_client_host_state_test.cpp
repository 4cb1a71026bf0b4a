// What a client's process had set before a call is as it was after it, and
// does not change what the call does: floating-point flags the host left
// pending, its rounding mode, and its disposition of the broken-pipe
// signal, in and out of process, for each entry that runs the session.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cfenv>
#include <cstring>
#include <functional>
#include <string>

#include "bml_client_session.hpp"
#include "jix_bml.h"

namespace {

class HostState : public EachSession {
 protected:
  void TearDown() override {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    EachSession::TearDown();
  }
};

// An entry's call, with the flags left as they come out of it, and the check
// of its effect that follows.
struct Entry {
  const char *what;
  std::function<int32_t(int32_t cookie)> call;
  std::function<bool(int32_t cookie)> took_effect;
};

const Entry kEntries[] = {
    {"SetJIXVariable",
     [](int32_t c) {
       JIX_VARIABLE v{};
       v.type = JIX_TYP_LONG;
       v.value.l = 42;
       return JIX_BML_SetJIXVariable(c, "iv", &v);
     },
     [](int32_t c) {
       const JIX_VARIABLE *back = JIX_BML_GetJIXVariable(c, "iv");
       return back && back->type == JIX_TYP_LONG && back->value.l == 42;
     }},
    {"GetJIXVariable",
     [](int32_t c) {
       const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "seven");
       return v && v->type == JIX_TYP_INT && v->value.i == 7 ? 0 : -1;
     },
     [](int32_t) { return true; }},
    {"ExecuteString", [](int32_t c) { return JIX_BML_ExecuteString(c, "eight = seven + 1"); },
     [](int32_t c) {
       const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, "eight");
       return v && v->type == JIX_TYP_INT && v->value.i == 8;
     }},
};

constexpr int kFlags[] = {FE_UNDERFLOW, FE_OVERFLOW, FE_DIVBYZERO, FE_INVALID, FE_INEXACT, FE_ALL_EXCEPT};

TEST_P(HostState, AFlagTheHostLeftPendingNeitherFailsACallNorIsCleared) {
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "seven = 7"), 0) << JIX_BML_GetLastError(nullptr);
  for (const Entry &e : kEntries) {
    for (int flag : kFlags) {
      SCOPED_TRACE(std::string(e.what) + ", flags " + std::to_string(flag));
      ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "delvar, iv, eight"), 0) << JIX_BML_GetLastError(nullptr);
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(flag);
      const int32_t r = e.call(cookie_);
      const int left = std::fetestexcept(FE_ALL_EXCEPT);
      std::feclearexcept(FE_ALL_EXCEPT);
      int32_t code = 0;
      const std::string text = JIX_BML_GetLastError(&code);
      EXPECT_EQ(r, 0) << code << " " << text;
      EXPECT_EQ(left, flag) << "the host's flags are as it left them";
      EXPECT_TRUE(e.took_effect(cookie_)) << JIX_BML_GetLastError(nullptr);
    }
  }
}

// A statement's own arithmetic error is still the statement's, and what it
// raised does not reach the host's flags.
TEST_P(HostState, AStatementsOwnArithmeticErrorStaysItsOwn) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_UNDERFLOW);
  const int32_t r = JIX_BML_ExecuteString(cookie_, "q = 1.0 / 0.0");
  int32_t code = 0;
  const std::string text = JIX_BML_GetLastError(&code);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_UNDERFLOW);
  EXPECT_EQ(r, -136);
  EXPECT_EQ(text, "Program caused arithmetic error: Floating divide by 0");
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "q = 1.0 / 4.0"), 0) << JIX_BML_GetLastError(nullptr);
}

// The session computes with the default rounding whatever the host's, and
// the host keeps its own.
TEST_P(HostState, TheHostsRoundingModeStaysTheHostsAlone) {
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(std::fesetround(mode), 0);
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "third = 1d / 3d"), 0) << JIX_BML_GetLastError(nullptr);
    const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, "third");
    EXPECT_EQ(std::fegetround(), mode);
    std::fesetround(FE_TONEAREST);
    volatile double one = 1, three = 3;
    const double nearest = one / three;
    ASSERT_TRUE(v && v->type == JIX_TYP_DOUBLE) << JIX_BML_GetLastError(nullptr);
    EXPECT_EQ(std::memcmp(&v->value.d, &nearest, sizeof nearest), 0) << v->value.d;
  }
}

int g_pipe_signals = 0;
void count_pipe_signal(int) { ++g_pipe_signals; }

const char *disposition(void (*handler)(int)) {
  return handler == SIG_DFL ? "default" : handler == SIG_IGN ? "ignored" : "a handler";
}

// The host's disposition of SIGPIPE stays as it was, whichever it is, after
// the first call and after a statement that writes to a pipe nobody reads:
// that write fails as an I/O error of the statement, and neither ends the
// host nor reaches its handler.
TEST_P(HostState, TheHostsBrokenPipeDispositionStaysAndAWriteToAClosedPipeFailsInTheStatement) {
  for (void (*handler)(int) : {SIG_DFL, &count_pipe_signal, SIG_IGN}) {
    SCOPED_TRACE(disposition(handler));
    struct sigaction want {};
    want.sa_handler = handler;
    sigemptyset(&want.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &want, nullptr), 0);
    g_pipe_signals = 0;
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "spawn, 'true', unit=u"), 0) << JIX_BML_GetLastError(nullptr);
    const int32_t r =
        JIX_BML_ExecuteString(cookie_, "wait, 0.3 & for i = 1, 2000 do printf, u, 'a line for no one'");
    EXPECT_NE(r, 0) << "the write to the closed pipe fails";
    JIX_BML_ExecuteString(cookie_, "free_lun, u");
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, handler) << "now " << disposition(now.sa_handler);
    EXPECT_EQ(g_pipe_signals, 0);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no broken-pipe signal is left pending";
  }
  signal(SIGPIPE, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Sessions, HostState, ::testing::Values("", "hoststate"), session_kind);

// The disposition stays as the host set it through the first session's
// start as well, in which the core sets itself up.
TEST(HostStateAtStart, TheFirstSessionsStartLeavesTheHostsBrokenPipeDisposition) {
  ASSERT_EQ(signal(SIGPIPE, SIG_DFL) != SIG_ERR, true);
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << disposition(now.sa_handler);
  JIX_BML_DestroyJIXProcess(c);
}

}  // namespace
