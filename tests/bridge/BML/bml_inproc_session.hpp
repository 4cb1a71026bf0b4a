// One in-process session for the length of a test, and its statements.
#ifndef JIX_TESTS_BML_INPROC_SESSION_HPP
#define JIX_TESTS_BML_INPROC_SESSION_HPP

#include <gtest/gtest.h>

#include <string>

#include "jix_bml.h"

// Gives each test its own in-process session: SetUp creates it with the control option set to 1, a
// failed creation skips the test body, exec runs statements on it and TearDown releases it.
class InProcessSession : public ::testing::Test {
 protected:
  void SetUp() override {
    JIX_BML_OPTIONS o{};
    o.flags = JIX_BML_OPT_CONTROL;
    o.control = 1;
    cookie_ = JIX_BML_CreateJIXProcess(nullptr, &o);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override { JIX_BML_ReleaseWrapper(cookie_); }
  int32_t exec(const std::string &s) { return JIX_BML_ExecuteString(cookie_, s.c_str()); }
  int32_t cookie_ = 0;
};

#endif
