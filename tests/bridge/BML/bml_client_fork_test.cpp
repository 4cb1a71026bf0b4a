// A client that forks: the child inherits its parent's cookies, but not the
// sessions behind them. Every call of the child on such a cookie fails at
// once with -2005 and reaches nothing of the parent's session (its core,
// its server's pipes, its segments, its worker); the child may release the
// layer and make a session of its own, and the parent's session goes on as
// if the child had never been.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bml_client_array.hpp"
#include "bml_client_session.hpp"
#include "jix_bml.h"
#include "support/child_wait.hpp"

namespace {

constexpr int32_t kInherited = -2005;

class ForkedChild : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    name_ = session_name_of(GetParam());
    cookie_ = session_of(name_);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
    // The session has a worker thread and a value in its segment.
    int32_t command = 0;
    ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "a = 1", &command), 0) << JIX_BML_GetLastError(nullptr);
    int32_t status = 0;
    for (int i = 0; i < 3000 && (JIX_BML_ACM_GetStatus(cookie_, command, &status) != 0 || status < 2); ++i)
      ::usleep(10000);
    ASSERT_EQ(status, 2);
    ASSERT_NE(JIX_BML_GetJIXVariable(cookie_, "a"), nullptr) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override {
    if (cookie_ > 0) {
      EXPECT_EQ(JIX_BML_DestroyJIXProcess(cookie_), 0) << JIX_BML_GetLastError(nullptr);
    }
  }
  std::string name_;
  int32_t cookie_ = 0;
};

// The child's part: each call on the inherited cookie, by number; the exit
// status is the number of the first that did not fail at once with -2005
// (0 when all did, 90 and more for what the child did of its own).
int child_part(int32_t c, const std::string &name) {
  JIX_VARIABLE one{};
  one.type = JIX_TYP_LONG;
  one.value.l = 1;
  double data[4] = {1, 2, 3, 4};
  ClientArray array(JIX_TYP_DOUBLE, 4, 8, data);
  JIX_VARIABLE *args[] = {&one};
  int32_t flags[] = {1};
  int32_t command = 7, status = 0, code = 0;
  const std::vector<std::pair<const char *, int32_t>> calls = {
      {"ExecuteString", JIX_BML_ExecuteString(c, "b = 1")},
      {"SilentExecuteString", JIX_BML_SilentExecuteString(c, "b = 1")},
      {"SetJIXVariable", JIX_BML_SetJIXVariable(c, "b", &one)},
      {"SetJIXVariable of an array", JIX_BML_SetJIXVariable(c, "b", &array.v)},
      {"GetJIXVariable", JIX_BML_GetJIXVariable(c, "a") ? 0 : kInherited},
      {"BeginTransaction", JIX_BML_BeginTransaction(c)},
      {"EndTransaction", JIX_BML_EndTransaction(c)},
      {"Abort", JIX_BML_Abort(c)},
      {"ACM_ExecuteString", JIX_BML_ACM_ExecuteString(c, "b = 1", &command)},
      {"ACM_GetStatus", JIX_BML_ACM_GetStatus(c, command, &status)},
      {"ACM_GetLastError", JIX_BML_ACM_GetLastError(c, 0, &code) ? 0 : kInherited},
      {"CallMethod", JIX_BML_CallMethod(c, "m", 1, args, flags, nullptr)},
      {"CreateObject", JIX_BML_CreateObject(c, 0, nullptr, nullptr, 0, 0, nullptr)},
      {"StartJIXInstance", JIX_BML_StartJIXInstance(c)},
      {"DestroyJIXProcess", JIX_BML_DestroyJIXProcess(c)},
      {"ReleaseWrapper", JIX_BML_ReleaseWrapper(c)},
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    int32_t last = 0;
    JIX_BML_GetLastError(&last);
    if (calls[i].second != kInherited || last != kInherited) {
      std::fprintf(stderr, "%s gave %d (last error %d)\n", calls[i].first, calls[i].second, last);
      return static_cast<int>(i) + 1;
    }
  }
  if (command != -1) return 80;
  // The layer's release leaves the parent's sessions and their worker
  // alone; a session of the child's own, under the parent's name, is the
  // child's alone.
  JIX_BML_Release();
  const int32_t own = session_of(name);
  if (own <= 0) return 90;
  if (own == c) return 91;
  if (JIX_BML_ExecuteString(own, "b = 2") != 0) return 92;
  JIX_VARIABLE *b = JIX_BML_GetJIXVariable(own, "b");
  if (!b || b->value.i != 2) return 93;
  if (!name.empty() && JIX_BML_GetJIXVariable(own, "a")) return 94;  // not the parent's server
  if (JIX_BML_DestroyJIXProcess(own) != 0) return 95;
  return 0;
}

TEST_P(ForkedChild, CallsOnTheParentsCookieFailAtOnceAndTheParentGoesOn) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(child_part(cookie_, name_));
  const std::optional<int> status = jixtest::wait_child(pid, std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "the child hung";
  EXPECT_EQ(*status, 0) << "the child's call that went wrong (see its output)";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("the child took %.2f s\n", seconds);
  // Nothing of the child's reached the parent's session, which goes on.
  EXPECT_EQ(JIX_BML_GetJIXVariable(cookie_, "b"), nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "c = a + 41"), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *c = JIX_BML_GetJIXVariable(cookie_, "c");
  ASSERT_NE(c, nullptr) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(c->value.i, 42);
  int32_t command = 0, state = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "d = 1", &command), 0) << JIX_BML_GetLastError(nullptr);
  for (int i = 0; i < 3000 && (JIX_BML_ACM_GetStatus(cookie_, command, &state) != 0 || state < 2); ++i)
    ::usleep(10000);
  EXPECT_EQ(state, 2) << "the parent's worker still serves it";
}

INSTANTIATE_TEST_SUITE_P(Sessions, ForkedChild, ::testing::Values("", "forkcall"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return *info.param ? std::string("OutOfProcess") : std::string("InProcess");
                         });

}  // namespace
