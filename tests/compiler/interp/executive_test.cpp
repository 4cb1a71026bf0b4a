// The executive and the compilation driver through their C entries:
// statements run and print, errors give their code, the '.', '?' lines,
// program files with routines, EXIT.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/executive.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::captured;
using jixtest::compile_text;

class Executive : public jixtest::StatementTest {};

TEST_F(Executive, StatementsPrintThroughTextOutput) {
  EXPECT_EQ(run("print, 1+2"), "       3\n");
  EXPECT_EQ(JIX_ExecuteStr("a = 6"), 0);
  EXPECT_EQ(run("print, a * 7L"), "          42\n");
}

// Mode 2 returns the code of the last error, and 0 after a success.
TEST_F(Executive, StatementModeReturnsTheErrorCode) {
  EXPECT_EQ(JIX_ExecuteStr("x = undefined_var + 1"), JIX_M_UNDEFVAR);
  EXPECT_EQ(JIX_ExecuteStr("x = 1"), 0);
  char s1[] = "y = 2", s2[] = "print, y";
  char *both[] = {s1, s2};
  captured().clear();
  EXPECT_EQ(JIX_Execute(2, both), 0);
  EXPECT_EQ(captured(), "       2\n");
}

TEST_F(Executive, CommandLines) {
  struct Case {
    const char *line;
    const char *expect;
  } cases[] = {
      {".x", "No such executive command: .x"},
      {".", "No such executive command: ."},
      {".out 3", "Unexpected arguments to executive command: .out"},
      {".go", "No valid main program present."},
      {".siz", "The .SIZE executive command is obsolete"},
  };
  for (const Case &c : cases) EXPECT_NE(run(c.line).find(c.expect), std::string::npos) << c.line;
  // A '.' followed by a digit is a statement.
  EXPECT_EQ(run("print, .5 * 2"), "      1.00000\n");
}

// What compiling a file left in the floating-point status (a literal below
// the smallest double) is reported after the command that compiled it, and
// the next statement reports nothing of it.
TEST_F(Executive, ACompiledFilesMathErrorIsReportedWithTheCommand) {
  const std::string path = ::testing::TempDir() + "exec_fpe_" + std::to_string(getpid()) + ".pro";
  std::ofstream(path) << "pro exec_fpe_tiny\n  x = 1d-320\nend\n";
  const std::string compiled = run((".compile " + path).c_str());
  EXPECT_NE(compiled.find("Compiled module: EXEC_FPE_TINY."), std::string::npos) << compiled;
  EXPECT_NE(compiled.find("Program caused arithmetic error: Floating underflow"), std::string::npos) << compiled;
  EXPECT_EQ(run("print, 1"), "       1\n");
  std::remove(path.c_str());
}

// The '?' line keeps the user's text one string constant, quotes and all:
// the help routine is reached (whatever it answers), no syntax error.
TEST_F(Executive, HelpLineQuotesItsText) {
  std::string out = run("? it's");
  EXPECT_EQ(out.find("Syntax error"), std::string::npos) << out;
  EXPECT_NE(out.find("ONLINE_HELP"), std::string::npos) << out;
}

// A typed line that is a defined variable prints it; a line that is not a
// statement is retried as an expression to print; a procedure name wins.
TEST_F(Executive, ImpliedPrint) {
  JIX_ExecuteStr("v = 5");
  EXPECT_TRUE(jix::JIX_CompImpliedPrintTest("v"));
  EXPECT_TRUE(jix::JIX_CompImpliedPrintTest("  v[0]"));
  EXPECT_FALSE(jix::JIX_CompImpliedPrintTest("v = 3"));
  EXPECT_FALSE(jix::JIX_CompImpliedPrintTest("never_set"));
  EXPECT_FALSE(jix::JIX_CompImpliedPrintTest("v++"));
  EXPECT_FALSE(jix::JIX_CompImpliedPrintTest("print"));
  UCHAR buffer[4096];
  for (const char *line : {"v", "v + 1"}) {
    int32_t size = sizeof buffer;
    ASSERT_TRUE(JIX_CompileStatement(line, buffer, &size, jix::kStmtTyped)) << line;
    EXPECT_EQ(size % 8, 0);
    captured().clear();
    interpreter(buffer, 1, nullptr);
    EXPECT_EQ(captured(), std::string(line) == "v" ? "       5\n" : "       6\n");
  }
  // Handed-over statements are compiled as written only.
  int32_t size = sizeof buffer;
  captured().clear();
  EXPECT_EQ(JIX_CompileStatement("v + 1", buffer, &size, jix::kStmtHandedOver), nullptr);
  EXPECT_NE(captured().find("Syntax error"), std::string::npos);
}

// A malformed token (an unclosed string, a digit out of its radix) is one
// syntax error: a typed line reports it once, from its last attempt.
TEST_F(Executive, MalformedTokenIsReportedOnce) {
  JIX_ExecuteStr("x = 0");  // the main level is there
  UCHAR buffer[4096];
  for (const char *line : {"x = 5\"", "x = 5'", "x = 5'ab", "x = \"8", "x = 'abc", "x = 1 +"}) {
    SCOPED_TRACE(line);
    int32_t size = sizeof buffer;
    captured().clear();
    EXPECT_EQ(JIX_CompileStatement(line, buffer, &size, jix::kStmtTyped), nullptr);
    const std::string out = captured();
    size_t n = 0;
    for (size_t at = out.find("Syntax error."); at != std::string::npos; at = out.find("Syntax error.", at + 1)) ++n;
    EXPECT_EQ(n, 1u) << out;
  }
}

// A program file: its routines are saved (a record referenced before keeps
// its identity), its main program results.
TEST_F(Executive, ProgramFileSavesRoutinesAndMain) {
  JIX_ExecuteStr("if 0 then later_pro");  // creates the empty record
  JIX_IDENT *name = JIX_IdentHash("LATER_PRO", 0, 0, MSG_LONGJMP, nullptr);
  auto *before = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(jix::user_procedures(), name));
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->code_len, 0);
  const char *path = "exec_prog_test.pro";
  {
    std::ofstream f(path);
    f << "pro later_pro, a\n  print, a\nend\nfunction sq, x\n  return, x*x\nend\nlater_pro, sq(3)\nend\n";
  }
  std::string out = run(".run exec_prog_test");  // ".pro" is added
  EXPECT_NE(out.find("Compiled module: LATER_PRO."), std::string::npos) << out;
  EXPECT_NE(out.find("Compiled module: SQ."), std::string::npos) << out;
  EXPECT_NE(out.find("Compiled module: $MAIN$.\n       9\n"), std::string::npos) << out;
  auto *after = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(jix::user_procedures(), name));
  EXPECT_EQ(after, before);
  EXPECT_GT(after->code_len, 0);
  EXPECT_EQ(after->code_len % 8, 0);
  EXPECT_EQ(run(".go"), "       9\n");
  std::remove(path);
}

TEST_F(Executive, ProgramFileErrors) {
  // The driver's result for a main program that does not compile is -1.
  {
    std::ofstream f("exec_badmain_test.pro");
    f << "x = (1 +\n";
  }
  captured().clear();
  EXPECT_EQ(jix::compile_file("exec_badmain_test.pro"), -1);
  EXPECT_NE(captured().find("Compilation error(s) in module $MAIN$."), std::string::npos) << captured();
  std::remove("exec_badmain_test.pro");
  const char *path = "exec_bad_test.pro";
  {
    std::ofstream f(path);
    f << "pro bad_one\n  x = (1 +\nend\n";
  }
  captured().clear();
  EXPECT_EQ(jix::compile_file(path), 0);
  EXPECT_NE(captured().find("1 Compilation error(s) in module BAD_ONE."), std::string::npos) << captured();
  captured().clear();
  EXPECT_EQ(jix::compile_file("no_such_file_here"), 0);
  EXPECT_NE(captured().find("Error opening file"), std::string::npos) << captured();
  std::remove(path);
}

// ---- Routines compiled from their program file on the first call -----------

void write_file(const std::string &path, const char *text) {
  std::ofstream f(path);
  f << text;
}

class LibraryRoutine : public Executive {
 protected:
  void SetUp() override {
    Executive::SetUp();
    char dir_template[] = "/tmp/jix_libpath_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    other_ = dir_ + "/other";
    ASSERT_EQ(mkdir(other_.c_str(), 0700), 0);
  }
  void TearDown() override {
    for (const std::string &f : files_) std::remove(f.c_str());
    rmdir(other_.c_str());
    rmdir(dir_.c_str());
  }
  void file(const std::string &path, const char *text) {
    write_file(path, text);
    files_.push_back(path);
  }
  void set_path(const std::string &text) {
    ASSERT_EQ(JIX_ExecuteStr(("!path = '" + text + "'").c_str()), 0) << text;
  }
  std::string dir_, other_;
  std::vector<std::string> files_;
};

// Where the file is found: the current directory first, then each !PATH
// directory in order (empty segments skipped); the file name is the routine
// name in lower case.
TEST_F(LibraryRoutine, FoundInCurrentDirectoryAndAlongPath) {
  file(other_ + "/lib_inpath.pro", "pro lib_inpath, a\n  print, a + 1\nend\n");
  file("lib_incwd.pro", "pro lib_incwd\n  print, 'cwd'\nend\n");
  file(dir_ + "/lib_incwd.pro", "pro lib_incwd\n  print, 'path'\nend\n");
  file(dir_ + "/lib_mixed.pro", "pro lib_mixed\n  print, 'mixed'\nend\n");
  set_path("::" + dir_ + ":" + other_ + "/");
  struct Case {
    const char *call, *expect;
  } cases[] = {
      {"lib_inpath, 41", "% Compiled module: LIB_INPATH.\n      42\n"},
      {"lib_incwd", "% Compiled module: LIB_INCWD.\ncwd\n"},
      {"Lib_Mixed", "% Compiled module: LIB_MIXED.\nmixed\n"},
      // Once compiled, the routine is called without compiling again.
      {"lib_inpath, 1", "       2\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.call), c.expect) << c.call;
}

// No file, a file that defines other routines, or a function where a
// procedure is called: the call fails with the undefined-routine message
// (the file's routines are kept all the same).
TEST_F(LibraryRoutine, NotDefinedGivesTheUndefinedMessage) {
  file(dir_ + "/lib_wrong.pro", "pro lib_other\n  print, 'other'\nend\n");
  file(dir_ + "/lib_isfun.pro", "function lib_isfun\n  return, 1\nend\n");
  set_path(dir_);
  for (const char *name : {"lib_nowhere", "lib_wrong", "lib_isfun"}) {
    captured().clear();
    EXPECT_EQ(JIX_ExecuteStr(name), JIX_M_UPRO_UNDEF) << name;
    std::string upper;
    for (const char *p = name; *p; ++p) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    EXPECT_NE(captured().find("Attempt to call undefined procedure/function: '" + upper + "'."), std::string::npos)
        << captured();
  }
  EXPECT_EQ(run("lib_other"), "other\n");
}

// A built-in routine that calls a user function by name (a callback) finds
// it on the path too; a name that no file defines gives the undefined-routine
// message.
TEST_F(LibraryRoutine, CallbackFromABuiltInIsCompiledFromThePath) {
  file(dir_ + "/lib_callback.pro", "function lib_callback, a\n  return, a * 2\nend\n");
  set_path(dir_);
  JIX_VARIABLE arg{};
  arg.type = JIX_TYP_LONG;
  arg.value.l = 21;
  JIX_VPTR argv[1] = {&arg};
  JIX_SYSPROC_CALL call{};
  call.is_function = 1;
  call.argc = 1;
  call.name = JIX_IdentHash("LIB_CALLBACK", 0, 0, MSG_LONGJMP, nullptr);
  call.argv = argv;
  captured().clear();
  JIX_InterpCallFromSysproc(&call);
  ASSERT_NE(call.result, nullptr);
  EXPECT_EQ(call.result->type, JIX_TYP_LONG);
  EXPECT_EQ(call.result->value.l, 42);
  EXPECT_NE(captured().find("% Compiled module: LIB_CALLBACK."), std::string::npos) << captured();
  if (call.result->flags & JIX_VAR_TEMP) JIX_Deltmp(call.result);

  JIX_SYSPROC_CALL missing{};
  missing.is_function = 1;
  missing.name = JIX_IdentHash("LIB_NO_CALLBACK", 0, 0, MSG_LONGJMP, nullptr);
  bool unwound = false;
  try {
    JIX_InterpCallFromSysproc(&missing);
  } catch (...) {
    unwound = true;
  }
  EXPECT_TRUE(unwound);
  EXPECT_NE(captured().find("Attempt to call undefined procedure/function: 'LIB_NO_CALLBACK'."), std::string::npos)
      << captured();
}

// A function declared with FORWARD_FUNCTION is compiled on its first call,
// from inside a running main program; the file's own main-program
// statements are not run and the running main program goes on unharmed.
TEST_F(LibraryRoutine, FunctionCompiledWhileMainProgramRuns) {
  file(dir_ + "/lib_twice.pro", "function lib_twice, x\n  return, 2 * x\nend\nprint, 'library main'\nend\n");
  set_path(dir_);
  file("lib_main_test.pro",
       "forward_function lib_twice\nk = 5\nprint, lib_twice(k)\nprint, lib_twice(k + 1), k\nend\n");
  std::string out = run(".run lib_main_test");
  EXPECT_NE(out.find("% Compiled module: LIB_TWICE.\n      10\n      12       5\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("library main"), std::string::npos) << out;
  // The main program's record is what the same file gives when nothing is
  // compiled during its run.
  const PROBLK *main = JIX_MainProgram();
  int32_t fields[] = {main->code_len, main->n_vars, main->data_len, main->newest_srcline};
  EXPECT_EQ(run(".run lib_main_test"), "% Compiled module: $MAIN$.\n      10\n      12       5\n");
  int32_t again[] = {main->code_len, main->n_vars, main->data_len, main->newest_srcline};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fields[i], again[i]) << i;
  EXPECT_EQ(run(".go"), "      10\n      12       5\n");
}

// .rnew runs a program file on a fresh main level: the variables of the
// main level are gone before it starts (.run keeps them).
TEST_F(Executive, RnewStartsFromAnEmptyMainLevel) {
  const char *path = "exec_rnew_test.pro";
  std::ofstream(path) << "print, 'seen', n_elements(kept)\nkept = 1\nend\n";
  run("kept = [1, 2, 3]");
  EXPECT_NE(run(".run exec_rnew_test").find("seen           3"), std::string::npos);
  run("kept = [1, 2, 3]");
  EXPECT_NE(run(".rnew exec_rnew_test").find("seen           0"), std::string::npos);
  EXPECT_EQ(run("print, kept"), "       1\n");
  std::remove(path);
}

// A main program compiled anew after the old one stopped in an error: the
// main level's positions pointed into the old code, which the new
// compilation frees; its messages and the run after it must not read them
// (the sanitizer build sees any read of the freed code).
TEST_F(Executive, MainProgramCompiledAnewForgetsTheStoppedPositions) {
  std::ofstream("exec_stops_test.pro") << "x = 1\ny = x + no_such_variable\nend\n";
  {
    // Long enough that the new program's code needs a block of its own.
    std::ofstream bad("exec_anew_bad_test.pro");
    for (int i = 0; i < 3000; ++i) bad << "a" << i << " = " << i << "\n";
    bad << "z = (\nprint, 'after the error'\nend\n";
  }
  std::ofstream("exec_good_test.pro") << "print, 'good main program'\nend\n";
  EXPECT_NE(run(".run exec_stops_test").find("Variable is undefined: NO_SUCH_VARIABLE."), std::string::npos);
  std::string bad = run(".run exec_anew_bad_test");
  EXPECT_NE(bad.find("Syntax error."), std::string::npos) << bad;
  EXPECT_EQ(bad.find("after the error"), std::string::npos) << bad;
  // Nothing is left to go on from: the stopped program is gone.
  EXPECT_EQ(run(".continue").find("after the error"), std::string::npos);
  EXPECT_EQ(run("print, 'level'"), "level\n");
  EXPECT_NE(run(".run exec_good_test").find("good main program"), std::string::npos);
  for (const char *f : {"exec_stops_test.pro", "exec_anew_bad_test.pro", "exec_good_test.pro"}) std::remove(f);
}

// Each statement stopped in its own code at the main level keeps its code
// for .continue, and the statements typed after it go after that code.
// Hundreds of such stops must not fill the statement buffer for good: the
// level goes on compiling, and the newest stop can still be continued.
TEST_F(Executive, StopsAtTheMainLevelNeverFillTheStatementBuffer) {
  std::string stop = "for i = 0, 1 do stop";
  for (int k = 0; k < 24; ++k) stop += " & x = 1";
  for (int k = 0; k < 600; ++k) {
    std::string out = run(stop.c_str());
    ASSERT_EQ(out.find("Program code area full"), std::string::npos) << "stop " << k << ": " << out;
    if (k % 2) run("retall");
  }
  EXPECT_EQ(run("print, 6 * 7"), "      42\n");
  run("for i = 0, 1 do begin print, i & stop & end");
  EXPECT_NE(run(".continue").find("       1"), std::string::npos);
  // Without a stop in typed code the level starts the buffer afresh.
  EXPECT_EQ(run("print, 'fresh'"), "fresh\n");
}

// The same at the level of a stopped routine: thousands of statements there
// that stop in their own code (short ones, and ones with a 600-element
// literal) leave room for the next, which runs in the routine's frame.
TEST_F(Executive, StopsInAStoppedRoutineNeverFillTheStatementBuffer) {
  compile_text("pro exec_stopped_routine\n  here = 5\n  stop\nend\n");
  ASSERT_NE(run("exec_stopped_routine").find("Stop encountered: EXEC_STOPPED_ROUTINE"), std::string::npos);
  std::string literal = "a = [0";
  for (int k = 1; k < 600; ++k) literal += ", " + std::to_string(k);
  literal += "] & stop";
  for (int k = 0; k < 3000; ++k) {
    std::string out = run(k % 100 == 99 ? literal.c_str() : "a = 1 & stop");
    ASSERT_EQ(out.find("Program code area full"), std::string::npos) << "stop " << k << ": " << out;
    ASSERT_NE(out.find("Stop encountered: EXEC_STOPPED_ROUTINE"), std::string::npos) << "stop " << k << ": " << out;
  }
  EXPECT_EQ(run("print, here + 106"), "     111\n");
  run("b = 2 & stop & print, 'continued', b");
  EXPECT_NE(run(".continue").find("continued       2"), std::string::npos);
  run("retall");
  EXPECT_EQ(run("print, 'main level'"), "main level\n");
}

// A level reached by .continue (a routine called by the stopped one stops in
// its turn) compiles its statements after the code the levels below it run
// when they go on: here the main level's loop, which the typed statement at
// the inner level once overwrote (the loop then went on in that code).
TEST_F(Executive, ALevelReachedByContinueKeepsTheCodeBelowIt) {
  compile_text(
      "pro exec_inner_stop\n  stop\n  print, 'inner resumed'\nend\n"
      "pro exec_outer_stop\n  stop\n  exec_inner_stop\n  print, 'outer resumed'\nend\n");
  run("for i = 0, 1 do begin & exec_outer_stop & print, 'main loop', i & endfor");
  EXPECT_NE(run(".continue").find("Stop encountered: EXEC_INNER_STOP"), std::string::npos);
  EXPECT_EQ(run("for k = 0, 30 do q = k * 2 & print, 'at the inner level', q"), "at the inner level      60\n");
  std::string out;
  for (int k = 0; k < 4; ++k) out += run(".continue");
  EXPECT_EQ(out.find("Internal error"), std::string::npos) << out;
  EXPECT_NE(out.find("main loop       0"), std::string::npos) << out;
  EXPECT_NE(out.find("main loop       1"), std::string::npos) << out;
  EXPECT_EQ(run("print, i"), "       2\n");
}

// A procedure that hands a statement over to the executive while the
// typed statement that called it runs; its code is longer than the caller's.
void exec_handed_over_test(int, JIX_VPTR *, char *) {
  std::string text = "handed_over = handed_over + 1";
  for (int k = 0; k < 40; ++k) text += " + 0 * k";
  JIX_ExecuteStr(text.c_str());
}

// A statement handed over while a typed statement runs goes after it: at the
// main level it once went to the buffer's start, over the loop that called
// it, which then went on in the handed-over code.
TEST_F(Executive, AStatementHandedOverWhileOneRunsGoesAfterIt) {
  static JIX_SYSFUN_DEF2 routine[] = {{reinterpret_cast<JIX_SYSRTN_GENERIC>(exec_handed_over_test),
                                       const_cast<char *>("EXEC_HANDED_OVER_TEST"), 0, 0, 0, nullptr}};
  ASSERT_TRUE(JIX_SysRtnAdd(routine, 0, 1));
  run("handed_over = 0 & k = 0");
  std::string out = run("for i = 0, 2 do begin & exec_handed_over_test & print, 'outer', i & endfor");
  EXPECT_EQ(out, "outer       0\nouter       1\nouter       2\n");
  EXPECT_EQ(run("print, handed_over"), "       3\n");
}

// A procedure that hands over a statement naming a new main-level variable
// each time it is called.
int g_new_main_names = 0;
void exec_new_main_variable_test(int, JIX_VPTR *, char *) {
  JIX_ExecuteStr(("handed_new_" + std::to_string(g_new_main_names++) + " = 1").c_str());
}

// Main-level code that is running holds the main frame and its variables
// while a statement handed over from native code makes new main-level
// variables: the frame grows where it is. (It once moved into a larger
// block, and the running statement went on in the old one: increments made
// after the call were lost.) The main level is first filled to its frame's
// slot count, so that the first handed-over variable needs a new slot.
TEST_F(Executive, MainLevelCodeKeepsItsVariablesWhileAHandedOverStatementAddsSome) {
  static JIX_SYSFUN_DEF2 routine[] = {{reinterpret_cast<JIX_SYSRTN_GENERIC>(exec_new_main_variable_test),
                                       const_cast<char *>("EXEC_NEW_MAIN_VARIABLE_TEST"), 0, 0, 0, nullptr}};
  ASSERT_TRUE(JIX_SysRtnAdd(routine, 0, 1));
  auto fill_main_frame = [this](int spare) {
    run(("filler_" + std::to_string(g_new_main_names) + " = 0").c_str());  // the frame has its first slots
    for (int k = 0; JIX_MainProgram()->n_vars < jix::main_frame()->n_vars - spare; ++k)
      run(("filler_" + std::to_string(g_new_main_names) + "_" + std::to_string(k) + " = 0").c_str());
    ASSERT_EQ(JIX_MainProgram()->n_vars, jix::main_frame()->n_vars - spare);
  };
  fill_main_frame(1);  // the statement's own variable a takes the last slot
  const JIX_FRAME *before = jix::main_frame();
  EXPECT_EQ(run("a = 0L & a = a + 1 & exec_new_main_variable_test & a = a + 1 & a = a + 1 & print, a"),
            "           3\n");
  EXPECT_EQ(run("print, a, handed_new_0"), "           3       1\n");
  EXPECT_EQ(jix::main_frame(), before);

  fill_main_frame(2);  // the loop's b and i
  EXPECT_EQ(run("b = 0L & for i = 0, 2 do begin & b = b + 1 & exec_new_main_variable_test & b = b + 10 & endfor"),
            "");
  EXPECT_EQ(run("print, b, i"), "          33       3\n");

  // A main program from a file, whose code names its slots for certain.
  fill_main_frame(1);  // its c
  const std::string path = "/tmp/jix_exec_main_" + std::to_string(getpid()) + ".pro";
  std::ofstream(path) << "c = 0L\nc = c + 1\nexec_new_main_variable_test\nc = c + 1\n"
                         "exec_new_main_variable_test\nc = c + 1\nend\n";
  run((".run " + path).c_str());
  std::remove(path.c_str());
  EXPECT_EQ(run("print, c, handed_new_4, handed_new_5"), "           3       1       1\n");
}

// Entries into the interpreter from native code nest on the thread's stack:
// on a thread with a stack of its own, smaller than the main thread's (as a
// bridge's caller may be), EXECUTE nested a hundred thousand deep fails
// with an error at the depth that thread's stack allows, and the levels
// above it go on.
TEST_F(Executive, NestedEntriesOnAThreadWithASmallStackFailWithAnError) {
  compile_text(
      "function exec_nest, n\n  if n le 0 then return, 0\n"
      "  if ~execute('v = exec_nest(n - 1)') then return, -1\n  return, 1 + v\nend\n");
  struct Run {
    std::string out;
    static void *body(void *arg) {
      void *previous = JIX_ThreadAssertMain(nullptr);
      captured().clear();
      JIX_ExecuteStr("r = exec_nest(100000L)");
      static_cast<Run *>(arg)->out = captured();
      JIX_ThreadAssertMain(previous);
      return nullptr;
    }
  } thread_run;
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, size_t{2} << 20), 0);
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, &attr, &Run::body, &thread_run), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_NE(thread_run.out.find("calls from native code nested too deeply"), std::string::npos)
      << thread_run.out.substr(0, 400);
  EXPECT_EQ(run("print, r gt 100 and r lt 100000"), "   1\n");
  EXPECT_EQ(run("print, exec_nest(50)"), "      50\n");
}

// A statement compiled into a buffer without room is refused with the
// full-code message; no byte is written (a capacity of 0 once read as
// compiling into the routine's own segment, writing past the buffer).
TEST_F(Executive, AStatementBufferWithoutRoomIsRefused) {
  EXPECT_EQ(run("print, 'before'"), "before\n");  // the main level exists
  alignas(8) UCHAR buffer[64];
  std::memset(buffer, 0xA5, sizeof buffer);
  std::string out;
  {
    captured().clear();
    EXPECT_EQ(jix::compile_statement("x = 1", buffer, 0, jix::kStmtTyped, nullptr), 0);
    out = captured();
  }
  for (UCHAR b : buffer) ASSERT_EQ(b, 0xA5);
  EXPECT_NE(out.find("Program code area full"), std::string::npos) << out;
  EXPECT_EQ(run("print, 'after'"), "after\n");
}

std::vector<std::string> g_opened;

// .edit asks the host to open each file; without a host that can, it says so.
TEST_F(Executive, EditAsksTheHost) {
  EXPECT_NE(run(".edit a.pro").find("No editor is available to edit: a.pro."), std::string::npos);
  JIX_UICB_OPENFILE before = JIX_UicbRegOpenFile(
      [](const char *path, int flag) { g_opened.push_back(std::string(path) + ":" + std::to_string(flag)); });
  g_opened.clear();
  EXPECT_EQ(run(".edit a.pro b.pro"), "");
  EXPECT_EQ(g_opened, (std::vector<std::string>{"a.pro:0", "b.pro:0"}));
  JIX_UicbRegOpenFile(before);
}

// EXIT stops the statements that follow it and tells the caller.
TEST_F(Executive, ExitLeaves) {
  int exited = 0;
  captured().clear();
  JIX_ExecuteStr2("exit & print, 1", &exited);
  EXPECT_EQ(exited, 1);
  EXPECT_EQ(captured(), "");
}

}  // namespace
