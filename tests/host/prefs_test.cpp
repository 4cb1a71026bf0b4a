#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/prefs.hpp"
#include "jix_export.h"
#include "runtime/error_state.hpp"

namespace {

namespace fs = std::filesystem;

// A private HOME and distribution directory, so no real preference file is
// read.
class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("prefs_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "home/.jix");
    fs::create_directories(root_ / "dist");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("JIX_DIR", (root_ / "dist").c_str(), 1);
    unsetenv("JIX_RBUF_SIZE");
    unsetenv("JIX_PROMPT");
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const fs::path &file, const std::string &text) { std::ofstream(file) << text; }
  fs::path dist() { return root_ / "dist/jix.pref"; }
  fs::path user() { return root_ / "home/.jix/jix.pref"; }
  fs::path alt() { return root_ / "alt.pref"; }
  fs::path root_;
};

TEST_F(Prefs, DefaultsBeforeAnySource) {
  JIX_PrefInit();
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 20);
  EXPECT_STREQ(JIX_PrefValueJIX_PROMPT(), "JIX> ");
  EXPECT_STREQ(JIX_PrefDefaultValueJIX_WDE_EDIT_FONT(), "Courier,10,0,0");
  EXPECT_STREQ(jix::pref_source_name(*jix::pref_find("JIX_RBUF_SIZE")), "Default");
  EXPECT_FALSE(jix::pref_text("JIX_STARTUP").has_value()) << "empty text counts as unset";
}

TEST_F(Prefs, EachSourceOverridesTheOneBefore) {
  // Each step adds the next source and expects its value and source name.
  struct Step {
    const char *value;
    const char *source;
  } steps[] = {{"31", "Distribution file"}, {"32", "User file"}, {"33", "Alternate file"},
               {"34", "Environment"},       {"35", "Command line"}};
  for (int i = 0; i < 5; ++i) {
    switch (i) {
      case 0: write(dist(), "# distribution\nJIX_RBUF_SIZE : 31\n"); break;
      case 1: write(user(), "jix_rbuf_size:32\n"); break;
      case 2: write(alt(), "  JIX_RBUF_SIZE  :  33  \n"); JIX_PrefSetCmdLineFile(alt().c_str()); break;
      case 3: setenv("JIX_RBUF_SIZE", "34", 1); break;
      case 4: JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "35"); break;
    }
    JIX_PrefInit();
    EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), std::atoi(steps[i].value));
    EXPECT_STREQ(jix::pref_source_name(*jix::pref_find("JIX_RBUF_SIZE")), steps[i].source);
  }
}

int g_commits = 0;
void count_commit() { g_commits++; }
void other_commit() {}

TEST_F(Prefs, CommitCallbackRunsWhenTheValueChanges) {
  JIX_PrefInit();
  EXPECT_EQ(JIX_PrefRegCommitCBJIX_RBUF_SIZE(count_commit), nullptr);
  EXPECT_EQ(JIX_PrefRegCommitCBJIX_RBUF_SIZE(count_commit), count_commit) << "second registration returns the first";
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "50");
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 50);
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "50");
  EXPECT_EQ(g_commits, 1) << "same value: no commit";
  JIX_PrefInit();
  EXPECT_EQ(g_commits, 1) << "re-applying the same sources changes nothing";
  JIX_PrefRegCommitCBJIX_RBUF_SIZE(other_commit);
}

TEST_F(Prefs, ValuesByNameAndAlias) {
  struct Case {
    const char *name;
    const char *text;
    JIX_LONG expect;
  } cases[] = {
      {"JIX_MORE", "yes", 1},          {"JIX_MORE", "OFF", 0},           {"JIX_MORE", "1", 1},
      {"JIX_EXCEPT", "Stmt", 2},       {"JIX_EXCEPT", "never", 0},       {"JIX_GR_WIN_RETAIN", "System", 1},
      {"JIX_GR_WIN_RETAIN", "JIXPixmap", 2}, {"JIX_WDE_EDIT_FCOLOR_UPRO", "LightBrown", 11},
      {"JIX_CPU_TPOOL_NTHREADS", "0", 0},
  };
  JIX_PrefInit();
  for (const Case &c : cases) {
    JIX_PREF *p = jix::pref_find(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    ASSERT_TRUE(jix::pref_set(*p, 5, c.text, "test")) << c.name << "=" << c.text;
    EXPECT_EQ(p->ivalue[p->current], c.expect) << c.name << "=" << c.text;
  }
}

TEST_F(Prefs, BadValuesAreRefusedAndChangeNothing) {
  struct Case {
    const char *name;
    const char *text;
    int code;
  } cases[] = {
      {"JIX_RBUF_SIZE", "", JIX_M_PREF_NOVALUE},        {"JIX_RBUF_SIZE", "many", JIX_M_PREF_BADVALUE},
      {"JIX_RBUF_SIZE", "-1", JIX_M_PREF_BADRANGE},     {"JIX_WDE_EDIT_TAB_WIDTH", "0", JIX_M_PREF_BADRANGE},
      {"JIX_MORE", "maybe", JIX_M_PREF_BADVALUE},       {"JIX_EXCEPT", "3", JIX_M_PREF_BADVALUE},
      {"JIX_RBUF_SIZE", "99999999999", JIX_M_PREF_BADRANGE},
  };
  JIX_PrefInit();
  for (const Case &c : cases) {
    JIX_PREF *p = jix::pref_find(c.name);
    JIX_LONG before = p->ivalue[p->current];
    EXPECT_FALSE(jix::pref_set(*p, 5, c.text, "test")) << c.name << "=" << c.text;
    EXPECT_EQ(jix::error_state_code(), c.code) << c.name << "=" << c.text;
    EXPECT_EQ(p->ivalue[p->current], before);
  }
}

TEST_F(Prefs, FileProblemsAreReportedAndTheRestIsRead) {
  write(user(), "JIX_NO_SUCH_PREF : 1\nnot a setting\nJIX_PROMPT : my> \n");
  JIX_PrefInit();
  EXPECT_STREQ(JIX_PrefValueJIX_PROMPT(), "my>");
  EXPECT_EQ(jix::error_state_code(), JIX_M_PREF_FILESYNTAX);
}

TEST_F(Prefs, UnknownCommandLinePreferenceIsReported) {
  JIX_PrefInit();
  JIX_PrefAddCmdLineOption("JIX_NO_SUCH_PREF", "1");
  EXPECT_EQ(jix::error_state_code(), JIX_M_PREF_UNKNOWN);
}

TEST_F(Prefs, MissingAlternateFileIsReported) {
  JIX_PrefSetCmdLineFile((root_ / "absent.pref").c_str());
  JIX_PrefInit();
  EXPECT_EQ(jix::error_state_code(), JIX_M_CNTOPNFIL);
}

TEST(PrefTable, NamesAreInLookupOrderAndTypesAsListed) {
  // Every listed name is found (the bisection needs the table in order).
  for (const char *n : {"JIX_CPU_TPOOL_MAX_ELTS", "JIX_START_DIR", "JIX_STARTUP", "JIX_PATH", "JIX_PATH_CACHE_DISABLE",
                        "JIX_WINRT_ICON", "JIX_WDE_EDIT_TAB_SP_ON_SAVE", "jix_dir"})
    EXPECT_NE(jix::pref_find(n), nullptr) << n;
  const auto &types = jix::pref_types();
  ASSERT_EQ(types.size(), 10u);
  const jix::PrefType &b = *types[0];
  EXPECT_STREQ(b.name, "JIX_PREF_BOOLEAN");
  ASSERT_EQ(b.n_values, 2);
  EXPECT_EQ(b.values[0].value, 1);
  EXPECT_EQ(b.values[1].n_alias, 3);
  EXPECT_STREQ(b.values[1].aliases[2], "Off");
  EXPECT_STREQ(types[7]->name, "JIX_PREF_POSINT");
  EXPECT_EQ(types[7]->min, 1);
  EXPECT_EQ(types[7]->flags, jix::kPrefHasMin);
}

}  // namespace
