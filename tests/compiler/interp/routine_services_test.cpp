// The services other parts ask of the routine trees and the executive: the
// routines compiled from one file, the main program's file, the state bits
// of the interpreter, the routine of a call level, and the input stack.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/executive.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "runtime/routines/scope.hpp"
#include "runtime/strings/string_text.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// A program file of this process's own, kept while the test runs.
class ProgramFile {
 public:
  // The process id keeps test processes running side by side off one another's file. Two objects
  // alive in one process would share the path, so a test holds one at a time. The stream is a
  // temporary, closed at the end of its statement, so the source is complete on disk before anyone
  // compiles it.
  explicit ProgramFile(const std::string &source)
      : path_(
            (std::filesystem::temp_directory_path() / ("jix_rs_" + std::to_string(::getpid()) + ".pro")).string()) {
    std::ofstream(path_) << source;
  }
  // Removing a file that is already gone is no error here, which lets a test delete it early.
  ~ProgramFile() { std::filesystem::remove(path_); }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// The second procedure stands before the first, so a walk in file order would differ from one in
// name order. The closing statement outside any routine makes this a main program too.
constexpr const char *kSource =
    "pro rs_second\nend\n"
    "pro rs_first\nend\n"
    "function rs_fun\nreturn, 1\nend\n"
    "x = 1\n";

// The walk's callback takes no context argument, so its record and its stopping point live here; a
// test clears the record before a walk.
std::vector<std::string> g_seen;
int g_stop_after = 0;
// The name is recorded before the count is compared: with g_stop_after at 1 the first call stores
// one name and returns 0. With 0 the walk runs to its end, since the count is at least 1 by then.
int note(JIX_IDENT *name, PROBLK *) {
  g_seen.emplace_back(name->name);
  return static_cast<int>(g_seen.size()) != g_stop_after;
}

// The cast to unsigned char matters because toupper is undefined for negative values, which a
// plain char may hold.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

class RoutineServices : public jixtest::StatementTest {};

TEST_F(RoutineServices, RoutinesOfOneFile) {
  ProgramFile file(kSource);
  ASSERT_EQ(jix::compile_file(file.path().c_str()), 1);

  g_seen.clear();
  g_stop_after = 0;
  EXPECT_EQ(JIX_RoutineForEachInFile(note, file.path().c_str()), 1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"RS_FIRST", "RS_SECOND", "RS_FUN"}))
      << "procedures in name order, then functions; $MAIN$ never";

  g_seen.clear();
  g_stop_after = 1;
  EXPECT_EQ(JIX_RoutineForEachInFile(note, file.path().c_str()), 1);
  EXPECT_EQ(g_seen.size(), 1u) << "a callback result of 0 ends the walk";

  g_seen.clear();
  // The prefix of the file's name has lower-case letters, so the upper-cased path surely differs
  // from the one compiled.
  EXPECT_EQ(JIX_RoutineForEachInFile(note, upper(file.path()).c_str()), 0) << "the file name is compared exactly";
  EXPECT_TRUE(g_seen.empty());

  struct Case {
    const char *what;
    std::string path;
    int compiled;
  } cases[] = {
      {"the file", file.path(), 1},
      {"case ignored", upper(file.path()), 1},
      {"another file", file.path() + ".other", 0},
      {"empty", "", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(JIX_IsFileCompiled(c.path.c_str()), c.compiled) << c.what;
  EXPECT_EQ(JIX_IsFileCompiled(nullptr), 0);
}

TEST_F(RoutineServices, SourceTimeIsTheFilesModificationTime) {
  ProgramFile file("pro rs_timed\nend\n");
  // The result is 0 for a file that holds a procedure and no main-level statement; kSource, which
  // ends in one, gives 1.
  ASSERT_EQ(jix::compile_file(file.path().c_str()), 0);
  auto *r = static_cast<PROBLK *>(
      JIX_RBtreeSearch_ID(jix::user_procedures(), JIX_IdentHash("RS_TIMED", 0, 0, MSG_LONGJMP, nullptr)));
  ASSERT_NE(r, nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
  EXPECT_EQ(JIX_RoutineSourceTime(r), static_cast<uint64_t>(st.st_mtime));
  EXPECT_EQ(r->source_time, static_cast<uint64_t>(st.st_mtime)) << "saving a routine records the time";
  // The time recorded in the routine is still set at this point, so the 0 expected next shows that
  // the function asks the file system anew.
  std::filesystem::remove(file.path());
  EXPECT_EQ(JIX_RoutineSourceTime(r), 0u) << "a file that is gone has no time";
  EXPECT_EQ(JIX_RoutineSourceTime(JIX_MainProgram()), 0u) << "no code, no source file";
}

TEST_F(RoutineServices, MainProgramAndInterpreterState) {
  // A null path asks whether there is a main program at all: 0 before the compilation below, 1
  // after it.
  EXPECT_EQ(JIX_IsMainProg(nullptr), 0);
  int before = JIX_GetInterpreterState();
  EXPECT_EQ(before & (JIX_INTERP_STATE_MAIN_PROGRAM | JIX_INTERP_STATE_IN_ROUTINE | JIX_INTERP_STATE_WAITING), 0);

  ProgramFile file(kSource);
  JIX_ExecuteStr((".compile " + file.path()).c_str());
  EXPECT_EQ(JIX_IsMainProg(nullptr), 1);
  EXPECT_EQ(JIX_IsMainProg(file.path().c_str()), 1);
  EXPECT_EQ(JIX_IsMainProg(upper(file.path()).c_str()), 1) << "case ignored";
  EXPECT_EQ(JIX_IsMainProg("elsewhere.pro"), 0);
  int state = JIX_GetInterpreterState();
  EXPECT_NE(state & JIX_INTERP_STATE_MAIN_PROGRAM, 0);
  EXPECT_EQ(state & JIX_INTERP_STATE_IN_ROUTINE, 0) << "the main level has no caller";
}

TEST_F(RoutineServices, RoutineOfTheMainLevel) {
  EXPECT_EQ(jix::JIX_ScopeLevelRoutine(0, false), JIX_MainProgram());
  EXPECT_EQ(jix::JIX_ScopeLevelRoutine(0, true), nullptr);
}

TEST_F(RoutineServices, PoppingAnEmptyInputStackIsAnInternalError) {
  // An open batch file would be an entry to pop, so the test first makes sure that there is none.
  ASSERT_FALSE(jix::batch_open());
  EXPECT_EQ(jixtest::raised_code([] { jix::JIX_CompInputPop(); }), JIX_M_INTERR);
}

// A built-in function called by name that hands back its argument (as
// TEMPORARY does with a temporary) gives a copy: the argument stays the
// caller's, to use and to free.
TEST_F(RoutineServices, CalledByNameAnArgumentHandedBackStaysTheCallers) {
  // A long keeps its value inside the variable, while a string has text of its own, so the two
  // cases tell a copied value from shared text.
  for (JIX_VPTR arg : {JIX_GettmpLong(7), JIX_StrToSTRING("some text")}) {
    const int type = arg->type;
    JIX_VARIABLE result{};
    EXPECT_EQ(JIX_CallRoutineByStringEx("TEMPORARY", &result, 1, &arg, nullptr, 0, 0), 1);
    ASSERT_EQ(arg->type, type) << "the argument was moved into the result";
    ASSERT_TRUE(arg->flags & JIX_VAR_TEMP);
    ASSERT_EQ(result.type, type);
    if (type == JIX_TYP_LONG) {
      EXPECT_EQ(result.value.l, 7);
      EXPECT_EQ(arg->value.l, 7);
    } else {
      EXPECT_EQ(jix::string_text(&result.value.str), "some text");
      EXPECT_EQ(jix::string_text(&arg->value.str), "some text");
      EXPECT_NE(result.value.str.s, arg->value.str.s) << "each has its own text";
    }
    // Both are freed, which would release the same text twice if the result shared the argument's.
    JIX_Deltmp(arg);
    JIX_Delvar(&result);
  }
}

}  // namespace
