// The main level as a user at the prompt meets it: statements fed one line
// at a time on standard input to the jix program. CATCH and ON_IOERROR
// established by typed statements, DELVAR, the options of .run and .compile,
// and the one report of a statement too large for the code area.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Session {
  std::string out;  // standard output
  std::string err;  // standard error
  int status;       // exit status; -1 when it did not exit normally (a crash, the time limit)
};

// A folder of its own for the fixtures a session reads and the files it
// writes, removed afterwards.
class MainLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/jix_main_level_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void write(const std::string &name, const std::string &text) const { std::ofstream(dir_ + "/" + name) << text; }
  std::string read(const std::string &name) const {
    std::ifstream f(dir_ + "/" + name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Runs jix -quiet (with the extra arguments) in the folder, the lines
  // given on standard input.
  Session run(const std::string &input, const std::string &arguments = "") const {
    write("stdin.txt", input);
    const std::string command = "cd '" + dir_ + "' && timeout 30 '" + JIX_TEST_PROGRAM + "' -quiet " + arguments +
                                " <stdin.txt 2>stderr.txt";
    Session s{"", "", -1};
    FILE *p = popen(command.c_str(), "r");
    if (!p) return s;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) s.out.append(buf, n);
    const int status = pclose(p);
    s.status = WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
    s.err = read("stderr.txt");
    return s;
  }

  std::string dir_;
};

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// ---- CATCH and ON_IOERROR typed at the prompt --------------------------------

// The statement that established the CATCH has ended: a later error is
// caught (the variable takes its code, nothing is printed) and the prompt
// comes back; the next statement runs.
TEST_F(MainLevel, CatchTypedAtThePromptCatchesALaterErrorOnce) {
  struct Case {
    const char *failing;
    const char *code;  // what err holds afterwards
  } cases[] = {
      {"x = nosuch + 1", "-198"},                       // undefined variable
      {"x = fix('a', 1, 2, 3, 4, 5, 6)", "-207"},       // a built-in routine refusing its argument
      {"openr, 14, 'no_such_file.dat'", "-254"},        // an I/O error, no ON_IOERROR
      {"for i = 0, 2 do y = [1, 2] + {a: 1}", "-208"},  // inside a loop
  };
  for (const Case &c : cases) {
    Session s = run(std::string("d = 7\ncatch, err\nprint, 'x'\n") + c.failing +
                    "\nprint, 'after', err\nprint, 'next', d\n");
    EXPECT_EQ(s.status, 0) << c.failing;
    EXPECT_EQ(s.out, std::string("x\nafter        ") + c.code + "\nnext       7\n") << c.failing;
    EXPECT_EQ(s.err, "") << c.failing;
  }
}

TEST_F(MainLevel, CatchStaysUntilCancelled) {
  Session s =
      run("catch, err\n"
          "print, 'x'\n"
          "a = nosuch\n"
          "print, err\n"
          "b = [1, 2] + {t: 0}\n"
          "print, err\n"
          "catch, /cancel\n"
          "c = nosuch_either\n"
          "print, 'still here'\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "x\n        -198\n        -208\nstill here\n");
  EXPECT_NE(s.err.find("Variable is undefined: NOSUCH_EITHER."), std::string::npos) << s.err;
  EXPECT_EQ(s.err.find("NOSUCH."), std::string::npos) << s.err;
  // A session reset deletes the variable, and the CATCH with it.
  s = run("catch, err\n.reset_session\nx = nosuch\nprint, 'after'\n");
  EXPECT_EQ(s.out, "after\n");
  EXPECT_NE(s.err.find("Variable is undefined: NOSUCH."), std::string::npos) << s.err;
}

// The CATCH variable is made by the CATCH statement itself: it moves when
// the main level's slots grow, during a statement and after it.
TEST_F(MainLevel, CatchVariableFollowsTheGrowingMainFrame) {
  Session s =
      run("catch, err\n"
          "for i = 0, 599 do r = execute('v' + strtrim(i, 2) + ' = i')\n"
          "w1 = 1 & w2 = 2 & w3 = 3\n"
          "x = nosuch\n"
          "print, err, v599\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "        -198     599\n");
  EXPECT_EQ(s.err, "");
}

// A CATCH established by EXECUTE cannot resume in the text of the EXECUTE
// once it has returned.
TEST_F(MainLevel, CatchFromExecuteTextDoesNotResumeInTheFreedText) {
  Session s = run("r = execute('catch, err')\nx = nosuch\nprint, 'after', err\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "after        -198\n");
  EXPECT_EQ(s.err, "");
}

// Once the main program has ended, its handlers are no place to go back to:
// its ON_IOERROR target goes (a typed I/O error is reported), and its CATCH,
// still established at the main level, takes errors without running the
// program's handler.
TEST_F(MainLevel, MainProgramHandlersDoNotRunAfterTheProgramEnded) {
  write("io.pro",
        "on_ioerror, bad\n"
        "print, 'program ran'\n"
        "goto, fin\n"
        "bad: print, 'program I/O handler'\n"
        "fin:\n"
        "end\n");
  Session s = run("openr, 15, 'no_such_file.dat'\nprint, 'next'\n", "io.pro");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "program ran\nnext\n");
  EXPECT_NE(s.err.find("Error opening file."), std::string::npos) << s.err;
  write("catch.pro",
        "catch, err\n"
        "if err ne 0 then begin\n"
        "  print, 'program handler', err\n"
        "  goto, fin\n"
        "endif\n"
        "print, 'program ran'\n"
        "fin:\n"
        "end\n");
  s = run("x = nosuch\nprint, 'next', err\n", "catch.pro");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "program ran\nnext        -198\n");
  EXPECT_EQ(s.err.find("NOSUCH"), std::string::npos) << s.err;
  // Run again, the program starts afresh and its handler works.
  s = run(".go\nprint, 'next', err\n", "catch.pro");
  EXPECT_EQ(s.out, "program ran\nprogram ran\nnext           0\n");
}

TEST_F(MainLevel, OnIoerrorTypedAtThePromptEndsWithItsLine) {
  Session s =
      run("on_ioerror, bad & openr, 16, 'no_such_file.dat' & print, 'no' & bad: print, 'caught'\n"
          "openr, 16, 'no_such_file.dat'\n"
          "print, 'next'\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "caught\nnext\n");
  EXPECT_EQ(count_of(s.err, "Error opening file."), 1u) << s.err;
}

// ---- DELVAR ------------------------------------------------------------------

TEST_F(MainLevel, DelvarRenumbersTheRemainingVariables) {
  Session s =
      run("a = 1 & b = 'two' & c = 3.5 & d = [4, 5, 6] & e = {t: 7}\n"
          "delvar, a, c\n"
          "print, b, e.t, d[2]\n"
          "print, n_elements(a), n_elements(c)\n"
          "f = 8\n"
          "print, b, e.t, d[2], f\n"
          "delvar, f, b\n"
          "print, e.t, d[2], n_elements(b)\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out,
            "two       7       6\n"
            "           0           0\n"
            "two       7       6       8\n"
            "       7       6           0\n");
  EXPECT_EQ(s.err, "");
}

// The rest of the line that called DELVAR names slots by their old numbers:
// it must not run with them.
TEST_F(MainLevel, DelvarEndsTheLineThatCalledIt) {
  Session s = run("a = 1 & b = 2\ndelvar, a & print, 'wrong', b\nprint, b, n_elements(a)\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "       2           0\n");
}

TEST_F(MainLevel, DelvarOfCommonVariables) {
  write("showblk.pro", "pro showblk\n  common blk, p, q\n  print, n_elements(p), ' ', q\nend\n");
  Session s =
      run("u = 10\n"
          "common blk, p, q\n"
          "p = 1 & q = 'queue'\n"
          "w = 20\n"
          "delvar, u, p\n"
          "showblk\n"
          "print, q, w\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "           0 queue\nqueue      20\n");
}

TEST_F(MainLevel, DelvarRefusals) {
  write("tryit.pro", "pro tryit, x\n  delvar, x\n  print, 'inside', x\nend\n");
  struct Case {
    const char *statement;
    const char *out;
    const char *message;  // "" when none
  } cases[] = {
      {"tryit, w", "inside      20\n", ""},  // inside a routine it does nothing
      {"delvar, 3", "", "DELVAR: Expression must be named variable in this context"},
      {"delvar, w + 1", "", "DELVAR: Expression must be named variable in this context"},
      {"delvar, !pi", "", "DELVAR: Expression must be named variable in this context"},
      {"r = execute('delvar, w') & print, r", "       0\n",
       "DELVAR: Variables cannot be deleted from within EXECUTE."},
  };
  for (const Case &c : cases) {
    Session s = run(std::string("w = 20\n") + c.statement + "\nprint, w\n");
    EXPECT_EQ(s.status, 0) << c.statement;
    EXPECT_EQ(s.out, std::string(c.out) + "      20\n") << c.statement;
    if (*c.message)
      EXPECT_NE(s.err.find(c.message), std::string::npos) << c.statement << ": " << s.err;
    else
      EXPECT_EQ(s.err.find("DELVAR"), std::string::npos) << c.statement << ": " << s.err;
  }
}

TEST_F(MainLevel, DelvarTerminatesTheMainProgram) {
  write("dv.pro", "a = 1\nb = 2\nprint, 'before'\ndelvar, a\nprint, 'not reached', b\nend\n");
  // Running: the program stops at the DELVAR. Then a DELVAR typed while
  // a main program is present empties it as well.
  Session s = run("print, b\n.go\nx = 1\n.run dv\ndelvar, x\n.go\nprint, b\n", "dv.pro");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "before\n       2\nbefore\n       2\n");
  EXPECT_EQ(count_of(s.err, "% Active main program terminated by call to DELVAR.\n"), 2u) << s.err;
  EXPECT_EQ(count_of(s.err, "% No valid main program present.\n"), 2u) << s.err;
  // A main program stopped by an error is ended too: nothing to continue.
  write("halt.pro", "a = 1\nb = nosuch\nprint, 'resumed'\nend\n");
  s = run("delvar, a\n.continue\n", "halt.pro");
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("Active main program terminated by call to DELVAR."), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("Can't continue from this point."), std::string::npos) << s.err;
}

// ---- .run and .compile options ------------------------------------------------

constexpr const char *kListed =
    "pro lst_show, x\n"
    "  if x gt 0 then begin\n"
    "    print, 'positive'\n"
    "  endif\n"
    "end\n"
    "lst_show, 1\n"
    "  y = 2\n"
    "end\n";

TEST_F(MainLevel, RunListsTheCompiledLinesOnTheTerminal) {
  write("lst.pro", kListed);
  Session s = run(".run -t lst\n");
  EXPECT_EQ(s.out,
            "    1 pro lst_show, x\n"
            "    2 if x gt 0 then begin\n"
            "    3     print, 'positive'\n"
            "    4     endif\n"
            "    5 end\n"
            "    6 lst_show, 1\n"
            "    7 y = 2\n"
            "    8 end\n"
            "positive\n");
  EXPECT_EQ(s.err, "% Compiled module: LST_SHOW.\n% Compiled module: $MAIN$.\n");
}

TEST_F(MainLevel, CompileListsIntoAFileAndDoesNotRun) {
  write("lst.pro", kListed);
  Session s = run(".compile -l out.lis lst\n.run -L out2.lis lst\n");
  EXPECT_EQ(s.out, "positive\n");
  const std::string listed =
      "    1 pro lst_show, x\n"
      "     2 if x gt 0 then begin\n"
      "     3     print, 'positive'\n"
      "     4     endif\n"
      "     5 end\n"
      "     6 lst_show, 1\n"
      "     7 y = 2\n"
      "     8 end\n"
      " ";
  EXPECT_EQ(read("out.lis"), listed);
  EXPECT_EQ(read("out2.lis"), listed);
}

TEST_F(MainLevel, RunOptionErrorsCompileNothing) {
  write("lst.pro", kListed);
  struct Case {
    const char *command;
    const char *message;
  } cases[] = {
      {".run -t -l x.lis lst", "% Only one listing option (-l or -t) is allowed: -l x.lis\n"},
      {".run -l x.lis -T lst", "% Only one listing option (-l or -t) is allowed: -t \n"},
      {".run -q lst", "% Unknown option specified: -q\n"},
      {".run -tx lst", "% Unknown option specified: -tx\n"},
      {".run -l", "% Option requires argument: -l\n"},
      {".run lst no_such_file", "% Error opening file. File: no_such_file\n  No such file or directory\n"},
  };
  for (const Case &c : cases) {
    Session s = run(std::string(c.command) + "\n.go\n");
    EXPECT_EQ(s.out, "") << c.command;
    EXPECT_EQ(s.err, std::string(c.message) + "% No valid main program present.\n") << c.command;
  }
  Session s = run(".run -t -l x.lis lst\n");
  EXPECT_EQ(read("x.lis"), "");
}

TEST_F(MainLevel, RunOptionsNameTheFilesAndAcceptTheQuietOnes) {
  write("fshow.pro", "pro fshow_fail\n  x = undefined_thing\nend\nfshow_fail\nend\n");
  Session s = run(".run -d -V -f shown.pro fshow\n.run -Fother -- fshow\n");
  EXPECT_EQ(count_of(s.err, "FSHOW_FAIL          2 shown.pro\n"), 1u) << s.err;
  EXPECT_EQ(count_of(s.err, "FSHOW_FAIL          2 other\n"), 1u) << s.err;
}

// A routine compiled from the working directory by .compile or .run
// records its file's full name: after a change of directory it still names
// the file, as do the breakpoints set in it. A name given with -f is kept
// as given.
TEST_F(MainLevel, RoutinesCompiledHereKeepTheirFilesFullNames) {
  write("tb1.pro", "pro tb1\n  print, 'one'\nend\n");
  write("tb2.pro", "pro tb2\n  print, 'two'\nend\ntb2\nend\n");
  write("tb3.pro", "pro tb3\nend\n");
  Session s =
      run(".compile tb1\n"
          ".run tb2\n"
          ".compile -f shown.pro tb3\n"
          "breakpoint, 'tb1.pro', 2\n"
          "cd, '/'\n"
          "print, routine_filepath('tb1')\n"
          "print, routine_filepath('tb2')\n"
          "print, routine_filepath('tb3')\n"
          "print, file_test(routine_filepath('tb1')), file_test(routine_filepath('tb2'))\n"
          "help, /breakpoints\n");
  EXPECT_EQ(
      count_of(s.out, "two\n" + dir_ + "/tb1.pro\n" + dir_ + "/tb2.pro\nshown.pro\n           1           1\n"), 1u)
      << s.out;
  EXPECT_EQ(count_of(s.out, "Pro=TB1"), 1u) << s.out;
  EXPECT_EQ(count_of(s.out, " " + dir_ + "/tb1.pro\n"), 1u) << s.out;
}

// So does a routine compiled from a file named on the command line, one
// compiled on its first call from a folder of !PATH, and one compiled on its
// first call from the working directory while a batch file runs.
TEST_F(MainLevel, RoutinesFromTheCommandLinePathAndBatchFilesKeepFullNames) {
  ASSERT_EQ(system(("mkdir '" + dir_ + "/lib'").c_str()), 0);
  write("tcl.pro", "pro tcl\n  print, 'cl'\nend\n");
  write("lib/tpa.pro", "pro tpa\n  print, 'pa'\nend\n");
  write("tbt.pro", "pro tbt\n  print, 'bt'\nend\n");
  write("tbatch.pro", "tbt\n");
  struct Case {
    const char *routine;
    const char *file;  // below the folder
    const char *arguments;
    const char *first;  // what compiles it
  } cases[] = {
      {"tcl", "tcl.pro", "tcl", ""},
      {"tpa", "lib/tpa.pro", "", "!path = 'lib'\ntpa\n"},
      {"tbt", "tbt.pro", "", "@tbatch\n"},
  };
  for (const Case &c : cases) {
    const std::string routine = c.routine, file = c.file;
    Session s = run(std::string(c.first) + "breakpoint, '" + file + "', 2\n" + "cd, '/'\n" +
                        "print, routine_filepath('" + routine + "')\n" + "print, file_test(routine_filepath('" +
                        routine + "'))\n" + "help, /breakpoints\n",
                    c.arguments);
    EXPECT_EQ(count_of(s.out, dir_ + "/" + file + "\n           1\n"), 1u) << routine << "\n" << s.out;
    std::string upper = routine;
    for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(count_of(s.out, "Pro=" + upper), 1u) << routine << "\n" << s.out;
    EXPECT_EQ(count_of(s.out, " " + dir_ + "/" + file + "\n"), 1u) << routine << "\n" << s.out;
  }
}

// ---- Compiling a typed statement --------------------------------------------

// A statement line longer than the longest the executive takes is refused
// whole with a word, never run cut; the lines after it run, and one of the
// longest length runs whole.
TEST_F(MainLevel, OverlongLinesAreRefusedNotCut) {
  const std::string longest = "y = 2" + std::string(32767 - 8, ' ') + "+ 1";
  ASSERT_EQ(longest.size(), 32767u);
  Session s = run("x = 5" + std::string(40000, ' ') + "+ 1\nprint, n_elements(x)\n" + longest + "\nprint, y\n" +
                  longest + " \nprint, 'next'\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "           0\n       3\nnext\n");
  EXPECT_EQ(s.err,
            "% Line too long (40008 characters, at most 32767): not run.\n"
            "% Line too long (32768 characters, at most 32767): not run.\n");
}

// The refusal is the message table's JIX_M_LINE_NOTRUN: it carries the
// session's !MSG_PREFIX, and MESSAGE raises the same words by its name.
TEST_F(MainLevel, TheOverlongLineRefusalIsTheTablesMessage) {
  Session s = run("!msg_prefix = '## '\nx = 5" + std::string(40000, ' ') +
                  "+ 1\nmessage, name='JIX_M_LINE_NOTRUN', block='JIX_MBLK_CORE', 33000, 32767, /informational\n");
  EXPECT_EQ(s.err,
            "## Line too long (40008 characters, at most 32767): not run.\n"
            "## Line too long (33000 characters, at most 32767): not run.\n");
}


TEST_F(MainLevel, CodeAreaFullIsReportedOnce) {
  std::string line = "x = 1";
  for (int i = 0; i < 16000; ++i) line += "+1";
  Session s = run(line + "\nprint, 'next'\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out, "next\n");
  EXPECT_EQ(s.err, "% Program code area full.\n");
}

TEST_F(MainLevel, SyntaxErrorsAreQuietUntilThePrintRetryFails) {
  Session s = run("v = 5\nv + 4\nx = = 1\n");
  EXPECT_EQ(s.out, "       9\n");
  EXPECT_EQ(s.err, "x = = 1\n    ^\n% Syntax error.\n");
}

}  // namespace
