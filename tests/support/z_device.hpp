// A fixture for tests that draw on the Z device: statements run through
// StatementTest, and the device starts each test freshly reset.
#pragma once

#include "dgdevices/gr_z.hpp"
#include "support/statements.hpp"

namespace jixtest {

class ZDeviceTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    run("set_plot, 'z'");
    JIX_ZResetSession();
  }
  void TearDown() override { JIX_ZResetSession(); }
};

}  // namespace jixtest
