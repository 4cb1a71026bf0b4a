// The session of a client test that runs in both kinds: in process for an
// empty name, else out of process under the name and the test's process
// identifier (unique to the run).
#ifndef JIX_TESTS_BML_CLIENT_SESSION_HPP
#define JIX_TESTS_BML_CLIENT_SESSION_HPP

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "jix_bml.h"

inline std::string session_name_of(const char *kind) {
  return kind && *kind ? std::string(kind) + std::to_string(::getpid()) : std::string();
}

// The cookie of a new session of that kind, or the layer's failure.
inline int32_t session_of(const std::string &name) {
  return JIX_BML_CreateJIXProcess(name.empty() ? nullptr : name.c_str(), nullptr);
}

// A test in each kind of session, its parameter the kind: one session for
// the length of the test.
class EachSession : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    cookie_ = session_of(session_name_of(GetParam()));
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override {
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
  }
  bool in_process() const { return !*GetParam(); }
  int32_t cookie_ = 0;
};

// The name of a test's kind of session, for INSTANTIATE_TEST_SUITE_P.
inline std::string session_kind(const ::testing::TestParamInfo<const char *> &info) {
  return *info.param ? "OutOfProcess" : "InProcess";
}

#endif
