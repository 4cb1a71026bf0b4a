// Compiling a routine while a call of it is stopped on the call stack, and
// a main program while stopped inside a routine: the compilation says so
// and the session goes back to the main level, so that no frame goes on in
// code that was replaced.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

// Line 4 is the breakpoint's.
const char *const kOld =
    "pro ca_work, n\n"                                         // 1
    "  s = 0L\n"                                               // 2
    "  for i = 0L, 3 do begin\n"                               // 3
    "    s = s + i\n"                                          // 4
    "    if i eq 1 and n gt 0 then ca_work, n - 1\n"           // 5
    "  endfor\n"                                               // 6
    "  print, 'old ' + strtrim(n, 2) + ' ' + strtrim(s, 2)\n"  // 7
    "end\n";                                                   // 8
const char *const kNew =
    "pro ca_work, n\n"
    "  s = 100L\n"
    "  for i = 0L, 3 do begin\n"
    "    s = s + 2 * i\n"
    "    if i eq 1 and n gt 0 then ca_work, n - 1\n"
    "  endfor\n"
    "  print, 'new ' + strtrim(n, 2) + ' ' + strtrim(s, 2)\n"
    "end\n";

class CompileActive : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("jix_compile_active_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    write("ca_work.pro", kOld);
    run(".compile ca_work");
  }
  void TearDown() override {
    JIX_DebugClearAllBreakpoints();
    run("retall");
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const char *name, const char *text) { std::ofstream(name) << text; }
  std::filesystem::path dir_, home_;
};

TEST_F(CompileActive, ARoutineRecompiledWhileActiveReturnsToTheMainLevel) {
  run("breakpoint, 'ca_work.pro', 4, condition='n eq 1'");
  // Stopped two calls deep, in the loop of each.
  std::string out = run("ca_work, 3");
  ASSERT_NE(out.find("% Breakpoint at: CA_WORK"), std::string::npos) << out;
  EXPECT_EQ(number("print, scope_level()"), 4);
  write("ca_work.pro", kNew);
  out = run(".compile ca_work");
  EXPECT_NE(out.find("% Procedure was compiled while active: CA_WORK. Returning."), std::string::npos) << out;
  // Back at the main level: nothing is left to continue, nothing old runs.
  EXPECT_EQ(number("print, scope_level()"), 1);
  out = run(".continue");
  EXPECT_EQ(out.find("old"), std::string::npos) << out;
  EXPECT_EQ(out.find("new"), std::string::npos) << out;
  // The new code runs whole, its loops untouched by the calls unwound.
  JIX_DebugClearAllBreakpoints();
  out = run("ca_work, 1");
  EXPECT_NE(out.find("new 0 112"), std::string::npos) << out;
  EXPECT_NE(out.find("new 1 112"), std::string::npos) << out;
}

TEST_F(CompileActive, ARoutineNotOnTheStackIsCompiledQuietly) {
  write("ca_other.pro", "pro ca_other\n  print, 'other'\nend\n");
  run("breakpoint, 'ca_work.pro', 4");
  ASSERT_NE(run("ca_work, 0").find("% Breakpoint at: CA_WORK"), std::string::npos);
  const std::string out = run(".compile ca_other");
  EXPECT_EQ(out.find("compiled while active"), std::string::npos) << out;
  // Still stopped where it was: it goes on to its end.
  EXPECT_EQ(number("print, scope_level()"), 2);
  JIX_DebugClearAllBreakpoints();
  EXPECT_NE(run(".continue").find("old 0 6"), std::string::npos);
}

TEST_F(CompileActive, AMainProgramCompiledInsideARoutineReturnsToTheMainLevel) {
  write("ca_main.pro", "x = 5\nprint, 'main', x\nend\n");
  run("breakpoint, 'ca_work.pro', 4");
  ASSERT_NE(run("ca_work, 0").find("% Breakpoint at: CA_WORK"), std::string::npos);
  std::string out = run(".compile ca_main");
  EXPECT_NE(out.find("% You compiled a main program while inside a procedure.  Returning."), std::string::npos)
      << out;
  EXPECT_EQ(number("print, scope_level()"), 1);
  // The new main program starts from its beginning.
  JIX_DebugClearAllBreakpoints();
  out = run(".continue");
  EXPECT_EQ(out.find("old"), std::string::npos) << out;
}

}  // namespace
