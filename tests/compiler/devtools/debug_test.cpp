// The debugger driven as a user drives it: BREAKPOINT, then the program run
// from the executive, inspected with PRINT and HELP, continued and stepped
// with .continue, .step, .stepover and .out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

// Line numbers matter: the tests name them.
const char *const kProgram =
    "pro dbg_sub, n\n"             // 1
    "  total = 0\n"                // 2
    "  for i = 1, n do begin\n"    // 3
    "    total = total + i\n"      // 4
    "  endfor\n"                   // 5
    "\n"                           // 6 (blank)
    "  print, 'total', total\n"    // 7
    "end\n"                        // 8
    "\n"                           // 9
    "pro dbg_top\n"                // 10
    "  a = 10\n"                   // 11
    "  dbg_sub, 9\n"               // 12
    "  print, 'back in top', a\n"  // 13
    "end\n";                       // 14

// The fixture leaves kProgram compiled from dbg_session_test.pro in the current directory, and the
// tests name that file by its relative name, so a test must not change directory. Statements go
// through run(), whose returned text the expectations search. Code bytes and the breakpoint table
// are reached through the JIX_Debug functions and routine().
class Debugger : public StatementTest {
 protected:
  // Each test works in a folder of its own: the tests run as parallel
  // processes and would otherwise share (and delete) each other's files.
  void SetUp() override {
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_debug_XXXXXX";
    // mkdtemp writes the folder's name over the X's, so tmpl has to be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Taken before the change of directory, as TearDown needs the old place to go back to.
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    write(kProgram);
    run(".compile dbg_session_test");
  }
  void TearDown() override {
    // The order counts: the breakpoints go first, then retall leaves a routine that a test may
    // have left stopped, and the process steps out of dir_ before the folder is deleted.
    JIX_DebugClearAllBreakpoints();
    run("retall");
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, home_;
  static void write(const char *text) { std::ofstream("dbg_session_test.pro") << text; }
  // Finds a compiled procedure by its upper case name. Functions are not looked for, and the
  // caller checks for null. The result is the live routine and no copy, so a test that reads
  // r->code again sees what the debugger has changed in it.
  static PROBLK *routine(const char *name) {
    JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
    return static_cast<PROBLK *>(JIX_RBtreeSearch_ID(jix::user_procedures(), id));
  }
  // The values of i printed at each stop until the program ends.
  static std::vector<std::string> stops_printing_i() {
    // Runs dbg_top and, at each stop, asks for i and continues. strtrim takes the blanks off, so
    // the list holds bare digits; a run without a stop gives an empty list. The guard of 20 is
    // above the nine passes of the loop and ends the test if the stops never cease.
    std::vector<std::string> seen;
    std::string out = run("dbg_top");
    for (int guard = 0; guard < 20 && out.find("Breakpoint at:") != std::string::npos; ++guard) {
      std::string v = run("print, strtrim(i, 2)");
      seen.push_back(v.substr(0, v.find('\n')));
      out = run(".continue");
    }
    return seen;
  }
};

TEST_F(Debugger, StopsAtTheLineThenStepsOverAndOut) {
  run("breakpoint, 'dbg_session_test.pro', 4");
  std::string out = run("dbg_top");
  EXPECT_NE(out.find("% Breakpoint at: DBG_SUB             4 "), std::string::npos) << out;
  EXPECT_EQ(run("print, i, total"), "       1       0\n");
  // HELP at the stop lists the routine's variables from its position.
  std::string help = run("help");
  EXPECT_NE(help.find("% At DBG_SUB             4 "), std::string::npos) << help;
  EXPECT_NE(help.find("%    DBG_TOP            12 "), std::string::npos) << help;
  EXPECT_NE(help.find("TOTAL           INT       =        0"), std::string::npos) << help;
  run("breakpoint, /clear, 'dbg_session_test.pro', 4");
  EXPECT_NE(run(".step").find("% Stepped to: DBG_SUB             4 "), std::string::npos);
  EXPECT_EQ(run("print, i, total"), "       2       1\n");
  out = run(".out");
  EXPECT_NE(out.find("total      45"), std::string::npos) << out;
  EXPECT_NE(out.find("% Stepped to: DBG_TOP            13 "), std::string::npos) << out;
  out = run(".stepover");
  EXPECT_NE(out.find("back in top      10"), std::string::npos) << out;
  // This one lets DBG_TOP finish; the next has no stopped program to go on with.
  run(".continue");
  EXPECT_NE(run(".continue").find("Can't continue from this point."), std::string::npos);
}

TEST_F(Debugger, StepOverRunsACallAsOneStatement) {
  run("breakpoint, 'dbg_session_test.pro', 12");
  run("dbg_top");
  std::string out = run(".stepover");
  EXPECT_NE(out.find("total      45"), std::string::npos) << out;
  EXPECT_NE(out.find("% Stepped to: DBG_TOP            13 "), std::string::npos) << out;
  out = run(".step");
  EXPECT_NE(out.find("back in top"), std::string::npos) << out;
}

// A count below 1 steps one statement, as no count does; a count that is
// no number is refused and the program stays stopped.
TEST_F(Debugger, StepCountsBelowOneStepOneStatement) {
  for (const char *command : {".step 0", ".step -2", ".stepover 0", ".stepover -7", ".step 1"}) {
    SCOPED_TRACE(command);
    run("breakpoint, 'dbg_session_test.pro', 4");
    run("dbg_top");
    run("breakpoint, /clear, 'dbg_session_test.pro', 4");
    std::string out = run(command);
    EXPECT_NE(out.find("% Stepped to: DBG_SUB             4 "), std::string::npos) << out;
    EXPECT_EQ(run("print, i, total"), "       2       1\n");
    run("retall");
  }
  run("breakpoint, 'dbg_session_test.pro', 4");
  run("dbg_top");
  EXPECT_NE(run(".step two").find("Value of step count is out of allowed range."), std::string::npos);
  EXPECT_EQ(run("print, i, total"), "       1       0\n");
}

TEST_F(Debugger, CountsConditionsAndOnce) {
  struct Case {
    const char *keywords;
    std::vector<std::string> stops;
  };
  const Case cases[] = {
      {"", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {", after=3", {"3", "6", "9"}},
      {", /once", {"1"}},
      {", condition='i eq 5 or i eq 7'", {"5", "7"}},
      {", condition='i gt 2', after=2", {"4", "6", "8"}},
      // A condition that fails to run never stops.
      {", condition='undefined_thing gt 2'", {}},
  };
  for (const Case &c : cases) {
    run((std::string("breakpoint, 'dbg_session_test.pro', 4") + c.keywords).c_str());
    EXPECT_EQ(stops_printing_i(), c.stops) << c.keywords;
    // The next case sets its breakpoint on the same line and must not meet this one's settings.
    JIX_DebugClearAllBreakpoints();
  }
}

// A breakpoint lives in the code itself: one opcode is replaced by a breakpoint opcode, and
// disabling or clearing puts the old byte back. The test compares whole copies of the code, so a
// change anywhere else would show.
TEST_F(Debugger, MarkersFollowTheBreakpointState) {
  PROBLK *r = routine("DBG_SUB");
  ASSERT_NE(r, nullptr);
  std::vector<UCHAR> plain(r->code, r->code + r->code_len);
  int line = 4;
  ASSERT_EQ(JIX_DebugSetBreakpoint("dbg_session_test.pro", &line, 0, 0, nullptr, 1, 0), 1);
  std::vector<UCHAR> marked(r->code, r->code + r->code_len);
  int changed = 0;
  // Both copies are indexed by the length of the first, which relies on marking to leave the
  // code's length as it was.
  for (size_t i = 0; i < plain.size(); ++i)
    if (plain[i] != marked[i]) {
      ++changed;
      EXPECT_TRUE(marked[i] == jix::OP_LINEBRK || marked[i] == jix::OP_SRCLINEBRK);
    }
  EXPECT_EQ(changed, 1);
  // Disabling restores the code but keeps entry 0 in the table, which is why the same index can be
  // enabled afterwards and brings back the same marker.
  run("breakpoint, 0, /disable");
  EXPECT_EQ(std::vector<UCHAR>(r->code, r->code + r->code_len), plain);
  run("breakpoint, 0, /enable");
  EXPECT_EQ(std::vector<UCHAR>(r->code, r->code + r->code_len), marked);
  EXPECT_EQ(JIX_DebugClearBreakpoint("dbg_session_test.pro", 4), 1);
  EXPECT_EQ(std::vector<UCHAR>(r->code, r->code + r->code_len), plain);
}

TEST_F(Debugger, LinesWithoutCodeAndFilesNotCompiled) {
  // A blank line inside a routine goes to the statement that covers it.
  int line = 6;
  ASSERT_EQ(JIX_DebugSetBreakpoint("dbg_session_test.pro", &line, 0, 0, nullptr, 1, 0), 1);
  EXPECT_EQ(line, 4);  // ENDFOR has no statement of its own
  JIX_DebugClearAllBreakpoints();
  // With ON_RECOMPILE the requested line is kept and nothing is placed.
  run("breakpoint, 'dbg_session_test.pro', 6, /on_recompile");
  JIX_DEBUG_BREAKPOINT_INFO info;
  ASSERT_EQ(JIX_DebugGetBreakpointInfo("dbg_session_test.pro", 6, &info), 1);
  EXPECT_EQ(info.line, 6);
  EXPECT_EQ(info.placed, 0);
  EXPECT_EQ(info.wait_for_recompile, 1);
  JIX_DebugClearAllBreakpoints();
  // A file compiled later gets its breakpoint then.
  run("breakpoint, 'dbg_later_test.pro', 2");
  // Written only after the breakpoint was set, so the breakpoint has to wait in the table until
  // .compile brings the routine in.
  std::ofstream("dbg_later_test.pro") << "pro dbg_later\n  x = 5\n  print, 'after', x\nend\n";
  run(".compile dbg_later_test");
  std::string out = run("dbg_later");
  EXPECT_NE(out.find("% Breakpoint at: DBG_LATER           2 "), std::string::npos) << out;
  run("retall");
  std::remove("dbg_later_test.pro");
}

TEST_F(Debugger, RecompilingWithoutTheLineRemovesTheBreakpoint) {
  run("breakpoint, 'dbg_session_test.pro', 12");
  write("pro dbg_top\n  print, 'short'\nend\n");
  std::string out = run(".compile dbg_session_test");
  EXPECT_NE(out.find("Recompilation of DBG_TOP caused a breakpoint to be removed."), std::string::npos) << out;
  int position = 0;
  JIX_DEBUG_BREAKPOINT_INFO info;
  EXPECT_EQ(JIX_DebugGetBreakpoints(&position, nullptr, &info), 0);
}

TEST_F(Debugger, TableOfAThousandEntries) {
  for (int i = 0; i < 1000; ++i) {
    int line = 1000 + i;
    ASSERT_EQ(JIX_DebugSetBreakpoint("dbg_nowhere.pro", &line, 0, 0, nullptr, 1, 1), 1) << i;
  }
  int line = 5000;
  // The message comes from a direct call and not through run(), so it is read from the captured
  // text, emptied first.
  jixtest::captured().clear();
  EXPECT_EQ(JIX_DebugSetBreakpoint("dbg_nowhere.pro", &line, 0, 0, nullptr, 1, 1), 0);
  EXPECT_NE(jixtest::captured().find("Breakpoint table full."), std::string::npos);
  int position = 0, seen = 0, last = -1;
  JIX_DEBUG_BREAKPOINT_INFO info;
  // The call moves position forward itself and returns 0 after the last entry.
  while (JIX_DebugGetBreakpoints(&position, nullptr, &info)) {
    ++seen;
    last = info.line;
  }
  EXPECT_EQ(seen, 1000);
  EXPECT_EQ(last, 1999);  // the entry at index 999 is visited
}

TEST_F(Debugger, EditedLinesMoveTheirBreakpoints) {
  for (int l : {10, 11, 12, 20}) {
    int line = l;
    ASSERT_EQ(JIX_DebugSetBreakpoint("dbg_nowhere.pro", &line, 0, 0, nullptr, 1, 1), 1);
  }
  JIX_DebugMoveBreakpoints("dbg_nowhere.pro", 10, -3);
  std::vector<int> lines;
  int position = 0;
  JIX_DEBUG_BREAKPOINT_INFO info;
  while (JIX_DebugGetBreakpoints(&position, nullptr, &info)) {
    lines.push_back(info.line);
    EXPECT_EQ(info.wait_for_recompile, 1);
  }
  EXPECT_EQ(lines, std::vector<int>{17});
}

TEST_F(Debugger, ProcedureErrorsAndListing) {
  struct Case {
    const char *statement;
    const char *message;
  };
  // Indexes run from 0 to 999, so 1000 is the first one refused. None of these statements may
  // leave an entry behind, because the listing below expects its two breakpoints at indexes 0 and
  // 1.
  const Case cases[] = {
      {"breakpoint, 1000", "Value of Breakpoint index is out of allowed range."},
      {"breakpoint, /clear, 'dbg_session_test.pro', 11", "No such breakpoint."},
      {"breakpoint, 3, /enable", "Unable to find code corresponding to given source line."},
      {"breakpoint, 'a', 1, 2", "Incorrect number of arguments."},
  };
  for (const Case &c : cases) EXPECT_NE(run(c.statement).find(c.message), std::string::npos) << c.statement;
  run("breakpoint, 'dbg_session_test.pro', 4, after=2, /once");
  run("breakpoint, 'dbg_session_test.pro', 11, condition='a gt 1', /set, /disable");
  // DISABLE without SET applies only to an existing breakpoint.
  EXPECT_NE(run("breakpoint, 'dbg_session_test.pro', 2, /disable").find("No such breakpoint."), std::string::npos);
  // Index 7 is in range but unused, and is listed as invalid instead of raising an error.
  // After=0/2 shows no hits yet of the two needed.
  std::string list = run("help, /breakpoints, 0, 1, 7");
  EXPECT_NE(list.find("Index  Line  Attributes                        File\n"), std::string::npos) << list;
  EXPECT_NE(list.find("0         4  Pro=DBG_SUB, After=0/2, BreakOnce"), std::string::npos) << list;
  EXPECT_NE(list.find("1        11  Pro=DBG_TOP, Condition='a gt 1', Disabled"), std::string::npos) << list;
  EXPECT_NE(list.find("7            InvalidBreakpoint"), std::string::npos) << list;
}

}  // namespace
