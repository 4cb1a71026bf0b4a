// The executive commands .return and .trace on a stopped routine: .return
// runs on to the routine's return and stops there; .trace goes on and tells
// the host's debugger where each statement is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

// Line numbers matter: the tests name them.
const char *const kProgram =
    "function dr_twice, x\n"  // 1
    "  y = x * 2\n"           // 2
    "  return, y\n"           // 3
    "end\n"                   // 4
    "pro dr_proc, n\n"        // 5
    "  k = n\n"               // 6
    "  k = k + 1\n"           // 7
    "end\n"                   // 8
    "pro dr_top\n"            // 9
    "  v = dr_twice(21)\n"    // 10
    "  print, 'got', v\n"     // 11
    "  dr_proc, 3\n"          // 12
    "  print, 'done'\n"       // 13
    "end\n";                  // 14

std::vector<int> &reported_lines() {
  static std::vector<int> lines;
  return lines;
}
void record_position(const char *, int line, const char *) { reported_lines().push_back(line); }

class ReturnAndTrace : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_dbgret_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream("dbg_return_test.pro") << kProgram;
    run(".compile dbg_return_test");
  }
  void TearDown() override {
    JIX_UicbRegDebugSend(nullptr);
    JIX_DebugClearAllBreakpoints();
    run("retall");
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, home_;
};

TEST_F(ReturnAndTrace, ReturnStopsAtTheFunctionsReturnAndKeepsItsValue) {
  run("breakpoint, 'dbg_return_test.pro', 2");
  ASSERT_NE(run("dr_top").find("% Breakpoint at: DR_TWICE            2 "), std::string::npos);
  std::string out = run(".return");
  // The file's full name follows (wrapped to the next line when long).
  EXPECT_NE(out.find("% Return encountered: DR_TWICE            3"), std::string::npos) << out;
  EXPECT_NE(out.find((dir_ / "dbg_return_test.pro").string()), std::string::npos) << out;
  EXPECT_EQ(run("print, y"), "      42\n");
  // Going on returns the value the function computed.
  out = run(".continue");
  EXPECT_NE(out.find("got      42"), std::string::npos) << out;
  EXPECT_NE(out.find("done"), std::string::npos) << out;
}

TEST_F(ReturnAndTrace, ReturnOfAProcedureStopsAtItsEndOnly) {
  run("breakpoint, 'dbg_return_test.pro', 6");
  ASSERT_NE(run("dr_top").find("% Breakpoint at: DR_PROC             6 "), std::string::npos);
  std::string out = run(".re");
  EXPECT_NE(out.find("% Return encountered: DR_PROC"), std::string::npos) << out;
  EXPECT_EQ(out.find("done"), std::string::npos) << out;  // the caller has not gone on
  EXPECT_EQ(run("print, k"), "       4\n");
  out = run(".continue");
  EXPECT_NE(out.find("done"), std::string::npos) << out;
  EXPECT_EQ(out.find("Return encountered"), std::string::npos) << out;  // the request was used up
}

TEST_F(ReturnAndTrace, CommandErrors) {
  EXPECT_NE(run(".return").find("Can't continue from this point."), std::string::npos);
  EXPECT_NE(run(".return 5").find("Unexpected arguments to executive command: .return"), std::string::npos);
  EXPECT_NE(run(".trace x").find("Unexpected arguments to executive command: .trace"), std::string::npos);
  EXPECT_NE(run(".trace").find("Can't continue from this point."), std::string::npos);
  // Neither left a request behind: a later program runs to its end.
  std::string out = run("dr_top");
  EXPECT_NE(out.find("done"), std::string::npos) << out;
  EXPECT_EQ(out.find("encountered"), std::string::npos) << out;
}

TEST_F(ReturnAndTrace, TraceReportsEachStatementOfTheContinuation) {
  JIX_UicbRegDebugSend(record_position);
  run("breakpoint, 'dbg_return_test.pro', 11");
  run("dr_top");
  reported_lines().clear();
  std::string out = run(".trace");
  EXPECT_NE(out.find("done"), std::string::npos) << out;
  // From the statement after the stop: the call into dr_proc (its header
  // and end lines have markers too) and back.
  const std::vector<int> expected = {12, 5, 6, 7, 8, 13, 14};
  std::vector<int> seen;
  for (int line : reported_lines())
    if (seen.empty() || seen.back() != line) seen.push_back(line);
  EXPECT_EQ(seen, expected);
  // The trace ends with the continuation: a typed statement reports nothing.
  reported_lines().clear();
  run("x = 1");
  EXPECT_TRUE(reported_lines().empty());
}

}  // namespace
