// WATCHDOG in a child jix process: it does nothing for seconds <= 0 or when
// armed already, lets a program that ends in time end with its own status,
// and ends one that is still running with status 1.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the statements as a batch file in a child jix; its exit status and
// what it printed. WATCHDOG is registered while the file runs, so the file
// calls it by name.
int run_child(const std::string &statements, std::string *output) {
  const fs::path script = fs::temp_directory_path() /
                          ("jix_watchdog_" + std::to_string(getpid()) + "_" + std::to_string(std::rand()) + ".pro");
  {
    std::ofstream f(script);
    f << "help, /enable_test_sysrtns, /undocumented\n" << statements << "\n";
  }
  const int rc =
      jixtest::shell(std::string("'") + JIX_TEST_PROGRAM + "' -quiet '" + script.string() + "' </dev/null", output);
  fs::remove(script);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// How often text stands in out.
int occurrences(const std::string &out, const std::string &text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

TEST(Watchdog, NothingHappensForNoSecondsOrASecondCall) {
  std::string out;
  EXPECT_EQ(run_child("call_procedure, 'watchdog', 0\ncall_procedure, 'watchdog', -5\nprint, 'done'\nexit, status=4",
                      &out),
            4);
  EXPECT_EQ(occurrences(out, "done\n"), 1) << out;
  EXPECT_EQ(occurrences(out, "WATCHDOG"), 0) << out;
  EXPECT_EQ(run_child("call_procedure, 'watchdog', 600\ncall_procedure, 'watchdog', 10\nprint, 'done'\n"
                      "exit, status=5",
                      &out),
            5);
  EXPECT_EQ(occurrences(out, "% WATCHDOG: JIX will terminate in 600 seconds if normal exit does not occur.\n"), 1)
      << out;
  EXPECT_EQ(occurrences(out, "WATCHDOG"), 1) << out;
}

TEST(Watchdog, ARunThatEndsInTimeKeepsItsStatusAndAHungOneEndsWithOne) {
  std::string out;
  EXPECT_EQ(run_child("call_procedure, 'watchdog', 20\nwait, 1\nexit, status=3", &out), 3) << out;
  EXPECT_EQ(run_child("call_procedure, 'watchdog', 2\nprint, 'before'\nwait, 600\nprint, 'after'", &out), 1) << out;
  // What the run printed before it was ended is kept.
  EXPECT_NE(out.find("before\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("after"), std::string::npos) << out;
}

}  // namespace
