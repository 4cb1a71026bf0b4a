// A fixture for tests that run statements through JIX_ExecuteStr and read
// what they print: the core is initialised quietly and text output is
// captured instead of written.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jix_export.h"

namespace jixtest {

inline std::string &captured() {
  static std::string out;
  return out;
}
inline void capture(int flags, char *buf, int n) {
  captured().append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) captured() += '\n';
}

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
    ASSERT_TRUE(JIX_Initialize(&init));
    JIX_ToutPush(capture);
    captured().clear();
  }
  // What the statement printed.
  static std::string run(const char *statement) {
    captured().clear();
    JIX_ExecuteStr(statement);
    return captured();
  }
};

}  // namespace jixtest
