// What a development environment asks the core: file names resolved to full
// paths, routines and their profiling marks, the command history, frames,
// syntax classes, the search path, a line printed to a unit and the
// application's top window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "jix_export.h"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/layer/winsys.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Queries);

class Queries : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    char tmpl[] = "/tmp/jix_queries_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(Queries, FileNamesGetTheExtensionUnlessTheirLastComponentHasIt) {
  struct Case {
    const char *name, *ext, *expect;
  } cases[] = {
      {"myprog", ".pro", "myprog.pro"},
      {"myprog.PRO", ".pro", "myprog.PRO"},
      {"my.dir/prog", ".pro", "my.dir/prog.pro"},
      {"data.txt", ".pro", "data.txt.pro"},
      {"myprog", nullptr, "myprog"},
      {"myprog", "", "myprog"},
  };
  char out[1025];
  for (const Case &c : cases) {
    ASSERT_EQ(JIX_WinResolveFilePath(c.name, out, sizeof out, c.ext, 0), 1) << c.name;
    EXPECT_STREQ(out, c.expect) << c.name;
  }
  std::strcpy(out, "old");
  EXPECT_EQ(JIX_WinResolveFilePath("", out, sizeof out, ".pro", 0), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(JIX_WinResolveFilePath(nullptr, out, sizeof out, ".pro", 1), 0);
  // The exported name forwards to it.
  ASSERT_EQ(JIX_GetFullFilePath("my.dir/prog", out, sizeof out, ".pro", 0), 1);
  EXPECT_STREQ(out, "my.dir/prog.pro");
}

TEST_F(Queries, SearchingFindsTheProgramFileAlongThePath) {
  std::ofstream(dir_ + "/myprog.pro") << "pro myprog\nend\n";
  run(("old_path = !path & !path = '" + dir_ + "'").c_str());
  char out[1025];
  ASSERT_EQ(JIX_WinResolveFilePath("myprog", out, sizeof out, ".pro", 1), 1);
  EXPECT_EQ(std::string(out), dir_ + "/myprog.pro");
  ASSERT_EQ(JIX_WinResolveFilePath("notthere", out, sizeof out, ".pro", 1), 1);
  EXPECT_STREQ(out, "notthere.pro");
  // In the working directory: the full path.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  ASSERT_EQ(JIX_WinResolveFilePath("myprog", out, sizeof out, nullptr, 1), 1);
  fs::current_path(cwd);
  EXPECT_EQ(std::string(out), fs::canonical(dir_).string() + "/myprog.pro");
  run("!path = old_path");
}

TEST_F(Queries, RoutinesTheirDefinitionsAndProfilingMarks) {
  const std::string file = dir_ + "/q_defined.pro";
  std::ofstream(file) << "function q_defined, x\n  return, x\nend\n";
  run((".compile " + file).c_str());
  const char *where = nullptr;
  int line = 0;
  ASSERT_EQ(JIX_FindDefinition("Q_DEFINED", &where, &line), 1);
  EXPECT_NE(std::string(where).find("q_defined.pro"), std::string::npos);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(JIX_FindDefinition("NO_SUCH_ROUTINE", &where, &line), 0);
  for (int system : {0, 1}) EXPECT_EQ(JIX_IsModuleProfiled("no_such_routine", system), 0);
  EXPECT_EQ(JIX_IsModuleProfiled("q_defined", 0), 0);
  run("profiler, 'q_defined'");
  EXPECT_EQ(JIX_IsModuleProfiled("q_defined", 0), 1);
  EXPECT_EQ(JIX_IsModuleProfiled("q_defined", 1), 0);

  // The walk visits the user routines first, then the built-in ones; a 0
  // from the callback ends only the registry being walked.
  static std::vector<std::pair<std::string, int>> seen;
  seen.clear();
  JIX_TraverseModulesTree([](JIX_IDENT *name, void *, int system) -> int {
    seen.emplace_back(name->name, system);
    return 0;
  });
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair<std::string, int>{"Q_DEFINED", 0}));
  EXPECT_EQ(seen.back().second, 1);

  // Syntax classes of words in any case.
  EXPECT_EQ(JIX_FindRoutine("print"), JIX_FindRoutine("PRINT"));
  EXPECT_EQ(JIX_FindRoutine("print"), 4u);
  EXPECT_EQ(JIX_FindRoutine("q_Defined"), 3u);
}

TEST_F(Queries, TheHistoryHoldsTheNewest500CommandsOwnedByTheCaller) {
  run("pref_set, 'JIX_RBUF_SIZE', 1000, /commit");
  JIX_RbufClear();
  for (int i = 0; i < 700; ++i) JIX_RbufAddCommand(("print, " + std::to_string(i)).c_str());
  int n = 0;
  JIX_STRING *h = JIX_GetCmdHistory(&n);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(n, 500);
  EXPECT_EQ(std::string(h[0].s, h[0].slen), "print, 699");
  EXPECT_EQ(std::string(h[499].s, h[499].slen), "print, 200");
  // The texts are the caller's: they outlive the commands' slots.
  for (int i = 0; i < 1000; ++i) JIX_RbufAddCommand("x = 1");
  EXPECT_EQ(std::string(h[1].s, h[1].slen), "print, 698");
  JIX_StrDelete(h, n);
  JIX_MemFreeQuiet(h);
}

TEST_F(Queries, FramesPathsAndLinesToUnits) {
  run("x = 1");
  EXPECT_EQ(JIX_GetExecProc(), JIX_GetMainProg());
  ASSERT_NE(JIX_GetExecFrame(), nullptr);
  EXPECT_EQ(JIX_GetExecFrame()->routine, JIX_GetMainProg());

  int n = 7;
  EXPECT_EQ(JIX_ExpandPath("", &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(JIX_ExpandPath(nullptr, &n), nullptr);
  JIX_STRING *dirs = JIX_ExpandPath(dir_.c_str(), &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::string(dirs[0].s, dirs[0].slen), dir_);

  const std::string file = dir_ + "/unit.txt";
  run(("openw, 33, '" + file + "'").c_str());
  JIX_PrintToFileUnit(-100, "x");
  JIX_PrintToFileUnit(33, nullptr);
  JIX_PrintToFileUnit(33, "a line");
  run("close, 33");
  // Exactly what the language's PRINTF writes.
  const std::string reference = dir_ + "/printf.txt";
  run(("openw, 33, '" + reference + "' & printf, 33, 'a line' & close, 33").c_str());
  EXPECT_EQ(jixtest::read_file(file), jixtest::read_file(reference));
  EXPECT_EQ(jixtest::read_file(file).rfind("a line", 0), 0u);
}

TEST_F(Queries, TheTopWindowIsAVisibleApplicationWindowTheActiveOneFirst) {
  namespace ws = jix::winsys;
  EXPECT_EQ(JIX_FindWindow(0), 0u);
  ws::CreateParams other;
  other.class_name = "SomethingElse";
  const ws::WindowId foreign = ws::create_window(other);
  ws::CreateParams hidden;
  hidden.class_name = "JIXTLBWidget";
  hidden.visible = false;
  const ws::WindowId invisible = ws::create_window(hidden);
  ASSERT_NE(foreign, 0u);
  ASSERT_NE(invisible, 0u);
  EXPECT_EQ(JIX_FindWindow(0), 0u);
  ws::CreateParams graphics;
  graphics.width = graphics.height = 50;
  const ws::WindowId first = ws::create_window(graphics);
  const ws::WindowId second = ws::create_window(graphics);
  EXPECT_EQ(JIX_FindWindow(0), first);
  ws::set_focus(second);
  EXPECT_EQ(JIX_FindWindow(0), second);
  for (ws::WindowId w : {foreign, invisible, first, second}) ws::destroy_window(w);
}

}  // namespace
