// The session reset through the executive commands: a session with
// variables, a named structure, a class with an object, a user system
// variable, a COMMON block, compiled routines and an open unit is reset;
// every one of them is gone and the session works again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

class SessionReset : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    char dir_template[] = "/tmp/jix_reset_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    // Classes are defined from their file in the current directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    home_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    write("rst_pt__define.pro", "pro rst_pt__define\n  s = {rst_pt, x:0L, y:0L}\nend\n");
    write("rst_lib.pro",
          "function rst_twice, x\n  return, 2*x\nend\n"
          "pro rst_blk_user\n  common rst_blk, cv\nend\n");
  }
  void TearDown() override {
    if (!home_.empty()) {
      EXPECT_EQ(chdir(home_.c_str()), 0);
    }
    for (const char *f : {"rst_pt__define.pro", "rst_lib.pro", "rst_out.txt"}) std::remove((dir_ + "/" + f).c_str());
    rmdir(dir_.c_str());
  }
  void write(const char *name, const char *text) {
    std::ofstream f(dir_ + "/" + name);
    f << text;
  }
  // Runs the statements, each with the directory's name in place of %D.
  std::string session(std::initializer_list<const char *> lines) {
    std::string out;
    for (const char *line : lines) {
      std::string s = line;
      for (size_t at; (at = s.find("%D")) != std::string::npos;) s.replace(at, 2, dir_);
      out += run(s.c_str());
    }
    return out;
  }
  static bool has_routine(bool function, const char *name) {
    JIX_IDENT *id = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
    return JIX_RBtreeSearch_ID(function ? jix::user_functions() : jix::user_procedures(), id) != nullptr;
  }
  static bool has_common(const char *name) {
    return JIX_CommonBlockGet(JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr), 0, 0) != nullptr;
  }
  std::string dir_, home_;
};

// Builds the session whose every part a reset must remove.
constexpr const char *kBuild[] = {
    "a = 5",
    "p = ptr_new(3)",
    "s = {rst_named, v:1}",
    "o = obj_new('rst_pt')",
    "defsysv, '!rst_v', 7",
    "openw, 1, '%D/rst_out.txt'",
    "x = ptr_valid(count=np) & x = obj_valid(count=no) & print, np, no, (fstat(1)).open",
};

TEST_F(SessionReset, EveryPartOfTheSessionIsGone) {
  for (const char *command : {".reset_session", ".full_reset_session", ".res", ".f"}) {
    SCOPED_TRACE(command);
    for (const char *line : kBuild) session({line});
    ASSERT_EQ(jix::compile_file((dir_ + "/rst_lib.pro").c_str()), 0);
    EXPECT_EQ(session({"print, rst_twice(4)"}), "       8\n");
    EXPECT_TRUE(has_routine(true, "RST_TWICE"));
    EXPECT_TRUE(has_routine(false, "RST_PT__DEFINE"));
    EXPECT_TRUE(has_common("RST_BLK"));
    EXPECT_EQ(session({kBuild[6]}), "                     1                     1   1\n");

    EXPECT_EQ(session({command}), "");

    EXPECT_FALSE(has_routine(true, "RST_TWICE"));
    EXPECT_FALSE(has_routine(false, "RST_PT__DEFINE"));
    EXPECT_TRUE(has_routine(false, "$MAIN$"));
    EXPECT_FALSE(has_common("RST_BLK"));
    EXPECT_EQ(session({"print, n_elements(a), n_elements(p), n_elements(s), n_elements(o)",
                       "x = ptr_valid(count=np) & x = obj_valid(count=no) & print, np, no, (fstat(1)).open",
                       "defsysv, '!rst_v', exists=e & print, e"}),
              "           0           0           0           0\n"
              "                     0                     0   0\n"
              "           0\n");
    // The names are free again: a structure of the same name with other
    // tags, a system variable of another type, heap identifiers from 1.
    EXPECT_EQ(session({"s = {rst_named, w:2.5}", "print, s.w", "defsysv, '!rst_v', 'text'", "print, !rst_v",
                       "q = ptr_new(1) & help, q"}),
              "      2.50000\ntext\nQ               POINTER   = <PtrHeapVar1>\n");
    // The session works on: the class is defined and its file compiled anew.
    std::string out = session({"o = obj_new('rst_pt') & help, o"});
    EXPECT_NE(out.find("<ObjHeapVar2(RST_PT)>"), std::string::npos) << out;
    session({"close, /all", "delvar, a, p, s, o, q, x, np, no, e", ".reset_session"});
  }
}

// A reset inside a stopped routine goes back to the main level first.
TEST_F(SessionReset, FromAStoppedRoutine) {
  write("rst_stop.pro", "pro rst_stop\n  inner = 1\n  stop\n  print, 'not reached'\nend\n");
  ASSERT_EQ(jix::compile_file((dir_ + "/rst_stop.pro").c_str()), 0);
  std::remove((dir_ + "/rst_stop.pro").c_str());
  session({"rst_stop"});
  EXPECT_EQ(session({"print, inner"}), "       1\n");
  EXPECT_EQ(session({".reset_session"}), "");
  EXPECT_EQ(JIX_CurrentFrame(), JIX_MainFrame());
  EXPECT_EQ(JIX_MainFrame()->resume, nullptr);
  std::string out = session({".continue"});
  EXPECT_NE(out.find("Can't continue from this point."), std::string::npos) << out;
  EXPECT_EQ(session({"print, 3"}), "       3\n");
}

// Named structures that hold other named structures, defined inner first
// and outer first, directly and inside an anonymous one: each definition is
// freed once, and the names take new layouts afterwards.
TEST_F(SessionReset, NestedNamedStructures) {
  session({"a = {rst_in, n: 1} & b = {rst_out, inner: a, both: [a, a]}",
           "c = {rst_top, mid: {rst_mid, x: 1.5, deep: {rst_deep, k: 2}}}",
           "d = {rst_wrap, anon: {inner: {rst_leaf, v: 3}}}"});
  EXPECT_EQ(session({".reset_session"}), "");
  EXPECT_EQ(session({"a = {rst_in, s: 'new'} & c = {rst_deep, q: 4.5d} & print, a.s, c.q",
                     "b = {rst_out, only: 7} & print, n_tags(b), b.only"}),
            "new       4.5000000\n           1       7\n");
}

// A class whose definition was compiled but never run (its superclasses
// are known from compiling it) goes with the session: a class of the same
// name defined afterwards has only its own superclasses.
TEST_F(SessionReset, AClassOnlyCompiledIsForgotten) {
  write("rst_cls__define.pro", "pro rst_cls__define\n  s = {rst_cls, inherits JIXgrModel}\nend\n");
  EXPECT_NE(session({".compile %D/rst_cls__define.pro"}).find("Compiled module: RST_CLS__DEFINE."),
            std::string::npos);
  std::remove((dir_ + "/rst_cls__define.pro").c_str());
  EXPECT_EQ(session({".reset_session"}), "");
  ASSERT_EQ(jixtest::compile_text("pro rst_cls__define\n  s = {rst_cls, n: 0L}\nend\n"), 0);
  EXPECT_EQ(session({"o = obj_new('rst_cls') & print, obj_isa(o, 'JIXgrModel'), n_tags({rst_cls})"}),
            "   0           1\n");
}

// The reset commands take no arguments.
TEST_F(SessionReset, TakesNoArguments) {
  session({"a = 1"});
  std::string out = session({".reset_session now"});
  EXPECT_NE(out.find("Unexpected arguments to executive command: .reset_session"), std::string::npos) << out;
  EXPECT_EQ(session({"print, a"}), "       1\n");
}

}  // namespace

namespace {

// .skip moves a stopped routine's place past statements without running
// them; past the last statement there is nothing to continue from.
class ExecutiveSkip : public jixtest::StatementTest {};

TEST_F(ExecutiveSkip, MovesPastStatements) {
  ASSERT_EQ(jixtest::compile_text("pro rst_skip\n  stop\n  print, 1\n  print, 2\n  print, 3\nend\n"), 0);
  // STOP leaves the place inside its own statement: the rest of it is the
  // first statement skipped.
  run("rst_skip");
  std::string out = run(".skip 2");
  EXPECT_NE(out.find("Skipped to:"), std::string::npos) << out;
  EXPECT_NE(out.find("RST_SKIP"), std::string::npos) << out;
  EXPECT_EQ(run(".continue"), "       2\n       3\n");
  run("rst_skip");
  EXPECT_NE(run(".skip 0").find("Skipped to:"), std::string::npos);  // below 1 counts as 1
  EXPECT_EQ(run(".c"), "       1\n       2\n       3\n");
  run("rst_skip");
  out = run(".skip 9");
  EXPECT_NE(out.find("Can't continue from this point."), std::string::npos) << out;
}

}  // namespace
