// A GoogleTest program whose tests skip, for the check that a run fails a
// skip whose reason is not the machine's (check_skips.sh), and one that
// reads the home folder the run gives its tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/own_process.hpp"

namespace {

TEST(MachineSkip, IsReportedAsASkip) { JIX_SKIP_FOR_MACHINE() << "no such device on this machine"; }

TEST(OtherSkip, FailsTheRun) { GTEST_SKIP() << "an earlier test of the process left its state"; }

TEST(OtherSkip, FailsTheRunInAHelperToo) {
  [] { GTEST_SKIP() << "the process's window system was chosen before"; }();
}

TEST(RunEnvironment, HomeIsAnEmptyFolderOfTheRunsOwn) {
  const char *home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(std::string(home).find("/jix_test_home."), std::string::npos) << home;
  EXPECT_TRUE(std::filesystem::is_empty(home)) << home;
}

}  // namespace
