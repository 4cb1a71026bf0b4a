/*
 * Checks how preference values are found, converted, refused, committed, migrated, catalogued and
 * printed. A test writes files, sets environment variables or adds command line options, calls
 * JIX_PrefInit to apply them, then reads the result through the value functions or the JIX_PREF
 * record that pref_find returns. Failures are read back from the error state. Since preferences
 * belong to the whole process, tests that load or change them begin with JIX_TEST_IN_OWN_PROCESS.
 * The category, type and file header tests look at fixed tables or formatted text and run in the
 * shared process.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/os.hpp"
#include "host/prefs.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

namespace fs = std::filesystem;

// A private HOME and distribution directory, so no real preference file is
// read. The preferences are read at start-up and kept for the process: each
// test runs in a process of its own.
class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Returning here leaves root_ empty and HOME unchanged. A test must therefore open with
    // JIX_TEST_IN_OWN_PROCESS before it touches a file: with an empty root_, user() would be the
    // relative path home/.jix/jix.pref.
    if (!jixtest::running_alone()) return;  // the test runs again alone
    // The process id keeps tests that run at the same time out of each other's folders.
    root_ = fs::path(::testing::TempDir()) / ("prefs_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "home/.jix");
    fs::create_directories(root_ / "dist");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("JIX_DIR", (root_ / "dist").c_str(), 1);
    // A value inherited from the shell would count as the Environment source and hide the defaults
    // and the file settings that the tests expect.
    unsetenv("JIX_RBUF_SIZE");
    unsetenv("JIX_PROMPT");
  }
  void TearDown() override {
    // root_ is empty when SetUp returned early, and then there is nothing to delete.
    if (!root_.empty()) fs::remove_all(root_);
  }
  // The temporary stream is destroyed at the end of the statement, so the text is on disk before a
  // following JIX_PrefInit reads it. An existing file is replaced, not extended.
  void write(const fs::path &file, const std::string &text) { std::ofstream(file) << text; }
  fs::path dist() { return root_ / "dist/jix.pref"; }
  fs::path user() { return root_ / "home/.jix/jix.pref"; }
  fs::path alt() { return root_ / "alt.pref"; }
  fs::path root_;
};

TEST_F(Prefs, DefaultsBeforeAnySource) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefInit();
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 20);
  EXPECT_STREQ(JIX_PrefValueJIX_PROMPT(), "JIX> ");
  EXPECT_STREQ(JIX_PrefDefaultValueJIX_WDE_EDIT_FONT(), "Courier,10,0,0");
  EXPECT_STREQ(jix::pref_source_name(*jix::pref_find("JIX_RBUF_SIZE")), "Default");
  EXPECT_FALSE(jix::pref_text("JIX_STARTUP").has_value()) << "empty text counts as unset";
}

// The sources pile up: at the third step the files holding 31 and 32 are still there and 33 must
// win over both. The spellings differ on purpose of coverage, with lower case and no blanks in the
// user file and blanks around name and value in the alternate file.
TEST_F(Prefs, EachSourceOverridesTheOneBefore) {
  JIX_TEST_IN_OWN_PROCESS();
  // Each step adds the next source and expects its value and source name.
  struct Step {
    const char *value;
    const char *source;
  } steps[] = {{"31", "Distribution file"},
               {"32", "User file"},
               {"33", "Alternate file"},
               {"34", "Environment"},
               {"35", "Command line"}};
  for (int i = 0; i < 5; ++i) {
    switch (i) {
      case 0: write(dist(), "# distribution\nJIX_RBUF_SIZE : 31\n"); break;
      case 1: write(user(), "jix_rbuf_size:32\n"); break;
      case 2:
        write(alt(), "  JIX_RBUF_SIZE  :  33  \n");
        JIX_PrefSetCmdLineFile(alt().c_str());
        break;
      case 3: setenv("JIX_RBUF_SIZE", "34", 1); break;
      case 4: JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "35"); break;
    }
    // Run again at each step, because files and environment variables take effect only when the
    // sources are read.
    JIX_PrefInit();
    EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), std::atoi(steps[i].value));
    EXPECT_STREQ(jix::pref_source_name(*jix::pref_find("JIX_RBUF_SIZE")), steps[i].source);
  }
}

// The callback takes no argument and is passed as a plain function, so its count has to live
// outside the test. It starts at 0 because the test has its own process.
int g_commits = 0;
void count_commit() { g_commits++; }
void other_commit() {}

// The value goes 20, 50, 50, 60, 50 and the count 0, 1, 1, 2, 3. Going back to 50 commits again,
// since only the value in effect matters and not those held earlier.
TEST_F(Prefs, CommitCallbackRunsWhenTheValueChanges) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefInit();
  EXPECT_EQ(JIX_PrefRegCommitCBJIX_RBUF_SIZE(count_commit), nullptr);
  EXPECT_EQ(JIX_PrefRegCommitCBJIX_RBUF_SIZE(count_commit), count_commit) << "second registration returns the first";
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "50");
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 50);
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "50");
  EXPECT_EQ(g_commits, 1) << "same value: no commit";
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "60");
  EXPECT_EQ(g_commits, 2) << "a new value from the source already in effect commits";
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 60);
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "50");
  EXPECT_EQ(g_commits, 3);
  JIX_PrefInit();
  EXPECT_EQ(g_commits, 3) << "re-applying the same sources changes nothing";
  JIX_PrefRegCommitCBJIX_RBUF_SIZE(other_commit);
}

TEST_F(Prefs, ValuesByNameAndAlias) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    const char *name;
    const char *text;
    JIX_LONG expect;
  } cases[] = {
      {"JIX_MORE", "yes", 1},
      {"JIX_MORE", "OFF", 0},
      {"JIX_MORE", "1", 1},
      {"JIX_EXCEPT", "Stmt", 2},
      {"JIX_EXCEPT", "never", 0},
      {"JIX_GR_WIN_RETAIN", "System", 1},
      {"JIX_GR_WIN_RETAIN", "JIXPixmap", 2},
      {"JIX_WDE_EDIT_FCOLOR_UPRO", "LightBrown", 11},
      {"JIX_CPU_TPOOL_NTHREADS", "0", 0},
  };
  JIX_PrefInit();
  // Rows with the same name act on the same record in turn. JIX_MORE goes 1, 0, 1, so a set that
  // reported success but kept the old number would fail at OFF.
  for (const Case &c : cases) {
    JIX_PREF *p = jix::pref_find(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    ASSERT_TRUE(jix::pref_set(*p, 5, c.text, "test")) << c.name << "=" << c.text;
    // ivalue holds several numbers for one preference, and current is the index of the one in
    // effect.
    EXPECT_EQ(p->ivalue[p->current], c.expect) << c.name << "=" << c.text;
  }
}

// The code tells the kinds of refusal apart: empty text has no value, text that cannot be matched
// is a bad value, and a number outside the limits is a bad range. JIX_EXCEPT takes named choices,
// so 3 is a bad value there and not a bad range. 99999999999 is above 2147483647 and must be
// refused, not wrapped.
TEST_F(Prefs, BadValuesAreRefusedAndChangeNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    const char *name;
    const char *text;
    int code;
  } cases[] = {
      {"JIX_RBUF_SIZE", "", JIX_M_PREF_NOVALUE},
      {"JIX_RBUF_SIZE", "many", JIX_M_PREF_BADVALUE},
      {"JIX_RBUF_SIZE", "-1", JIX_M_PREF_BADRANGE},
      {"JIX_WDE_EDIT_TAB_WIDTH", "0", JIX_M_PREF_BADRANGE},
      {"JIX_MORE", "maybe", JIX_M_PREF_BADVALUE},
      {"JIX_EXCEPT", "3", JIX_M_PREF_BADVALUE},
      {"JIX_RBUF_SIZE", "99999999999", JIX_M_PREF_BADRANGE},
  };
  JIX_PrefInit();
  for (const Case &c : cases) {
    JIX_PREF *p = jix::pref_find(c.name);
    // Taken before the attempt, so the last check shows that a refusal leaves the value in effect
    // alone.
    JIX_LONG before = p->ivalue[p->current];
    EXPECT_FALSE(jix::pref_set(*p, 5, c.text, "test")) << c.name << "=" << c.text;
    EXPECT_EQ(jix::error_state_code(), c.code) << c.name << "=" << c.text;
    EXPECT_EQ(p->ivalue[p->current], before);
  }
}

// The first line names an unknown preference, the second has no colon, and the third is good. The
// error state shows the later of the two problems. The prompt loses its trailing blank when read
// from a file, while the built-in default "JIX> " keeps its own.
TEST_F(Prefs, FileProblemsAreReportedAndTheRestIsRead) {
  JIX_TEST_IN_OWN_PROCESS();
  write(user(), "JIX_NO_SUCH_PREF : 1\nnot a setting\nJIX_PROMPT : my> \n");
  JIX_PrefInit();
  EXPECT_STREQ(JIX_PrefValueJIX_PROMPT(), "my>");
  EXPECT_EQ(jix::error_state_code(), JIX_M_PREF_FILESYNTAX);
}

TEST_F(Prefs, UnknownCommandLinePreferenceIsReported) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefInit();
  // The name is checked as the option is added, so the error is there without another
  // JIX_PrefInit.
  JIX_PrefAddCmdLineOption("JIX_NO_SUCH_PREF", "1");
  EXPECT_EQ(jix::error_state_code(), JIX_M_PREF_UNKNOWN);
}

TEST_F(Prefs, MissingAlternateFileIsReported) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefSetCmdLineFile((root_ / "absent.pref").c_str());
  JIX_PrefInit();
  EXPECT_EQ(jix::error_state_code(), JIX_M_CNTOPNFIL);
}

TEST_F(Prefs, ObsoleteSettingMigratesIntoItsReplacement) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefInit();
  const JIX_PREF_OBSOLETE_INT *edit_input = jix::pref_obsolete_find("!edit_input");
  ASSERT_NE(edit_input, nullptr);
  EXPECT_STREQ(edit_input->replacement, "JIX_RBUF_SIZE");

  EXPECT_EQ(JIX_PrefMigrateObsoleteInt(edit_input, 55), 1);
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 55);
  // A value the replacement refuses moves nothing.
  EXPECT_EQ(JIX_PrefMigrateObsoleteInt(edit_input, -3), 0);
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 55);

  // A setting of a later source still wins over the migrated value.
  JIX_PrefAddCmdLineOption("JIX_RBUF_SIZE", "70");
  // The result 1 says that the migration was accepted, not that 60 is now in effect: the command
  // line's 70 still hides it.
  EXPECT_EQ(JIX_PrefMigrateObsoleteInt(edit_input, 60), 1);
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 70);
}

TEST_F(Prefs, ObsoleteSettingWithMigrationOff) {
  JIX_TEST_IN_OWN_PROCESS();
  // Must be set before JIX_PrefInit, which reads it. Removing it afterwards does not turn
  // migration back on.
  setenv("JIX_PREF_OBSOLETE_MIGRATE", "False", 1);
  JIX_PrefInit();
  unsetenv("JIX_PREF_OBSOLETE_MIGRATE");
  EXPECT_EQ(JIX_PrefMigrateObsoleteInt(jix::pref_obsolete_find("!EDIT_INPUT"), 55), 0);
  EXPECT_EQ(JIX_PrefValueJIX_RBUF_SIZE(), 20);
}

// The start-up enters every preference with its built-in default before a
// source is read; JIX_DIR's is the folder the core lies in (none for these
// tests, whose program holds the core).
TEST(PrefTable, RegisteredWithTheirDefaultsBeforeAnySource) {
  JIX_TEST_IN_OWN_PROCESS();
  // Only the registration runs here, without JIX_PrefInit, so index 0 of text and ivalue can be
  // checked as the built-in default.
  jix::JIX_PrefRegisterAll();
  const JIX_PREF *dir = jix::pref_find("JIX_DIR");
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->text[0], jix::os_distribution_dir());
  EXPECT_EQ(jix::pref_find("JIX_DEVICE")->text[0], "Z");
  EXPECT_EQ(jix::pref_find("jix_rbuf_size")->ivalue[0], 20);
  EXPECT_EQ(jix::pref_find("JIX_PATH")->text[0], "<JIX_DEFAULT>");
}

TEST(PrefCategories, EveryPreferenceInExactlyOneCategory) {
  const auto &cats = jix::JIX_PrefCategories();
  ASSERT_EQ(cats.size(), 7u);
  EXPECT_EQ(jix::JIX_PrefNumCategories(), 7);
  std::vector<std::pair<std::string, size_t>> counts;
  std::set<std::string> seen;
  for (const jix::PrefCategory &c : cats) {
    counts.emplace_back(c.name, c.prefs.size());
    for (const char *n : c.prefs) {
      EXPECT_NE(jix::pref_find(n), nullptr) << n;
      EXPECT_TRUE(seen.insert(n).second) << n << " listed twice";
    }
  }
  // The sizes add up to 70, the same as the number of distinct names below. Adding or moving a
  // preference means changing both.
  EXPECT_EQ(counts, (std::vector<std::pair<std::string, size_t>>{{"GENERAL", 10},
                                                                 {"PATH", 9},
                                                                 {"CPU", 4},
                                                                 {"GRAPHICS", 2},
                                                                 {"GRAPHICS_WIN", 7},
                                                                 {"PREF_OBS_MIGRATE", 35},
                                                                 {"WINRT", 3}}));
  EXPECT_EQ(seen.size(), 70u);
}

TEST(PrefFileHeader, LayoutAndWriteFailure) {
  JIX_USER_INFO user{};
  std::snprintf(user.logname, sizeof user.logname, "ann");
  std::snprintf(user.host, sizeof user.host, "box");
  std::snprintf(user.date, sizeof user.date, "Thu Jan  1 00:00:00 1970");
  char *text = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&text, &size);
  ASSERT_EQ(
      JIX_PrefWriteFileHeader(fp, ';', "macros", "JIX User IDE Macro File", &user, "8.5.1", 2, MSG_RET, nullptr), 1);
  // The text and size of a memory stream are valid only after a flush or close, so the stream is
  // closed before the comparison. The buffer stays the caller's to free.
  std::fclose(fp);
  const std::string rule(68, ';');
  EXPECT_EQ(std::string(text), rule +
                                   "\n"
                                   "; File:     macros\n"
                                   "; Purpose:  JIX User IDE Macro File\n"
                                   "; User:     ann@box\n"
                                   "; Date:     Thu Jan  1 00:00:00 1970\n"
                                   "; Creator:  JIX 8.5.1\n"
                                   ";\n;\n" +
                                   rule + "\n");
  std::free(text);

  // Writes to /dev/full fail for lack of space. A header this short fits in the stream's buffer,
  // so the failure is seen only if the text is flushed before the function returns.
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  JIX_ERRSTATE es{};
  EXPECT_EQ(JIX_PrefWriteFileHeader(full, '#', "f", "p", &user, "1", 0, MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(es.code, JIX_M_FILE_WRITERR);
  std::fclose(full);
}

// JIX_START_DIR and JIX_STARTUP test the order closely: the underscore sorts after U but before u,
// so a table sorted in one case and searched in the other could miss a name.
TEST(PrefTable, NamesAreInLookupOrderAndTypesAsListed) {
  // Every listed name is found (the bisection needs the table in order).
  for (const char *n : {"JIX_CPU_TPOOL_MAX_ELTS", "JIX_START_DIR", "JIX_STARTUP", "JIX_PATH",
                        "JIX_PATH_CACHE_DISABLE", "JIX_WINRT_ICON", "JIX_WDE_EDIT_TAB_SP_ON_SAVE", "jix_dir"})
    EXPECT_NE(jix::pref_find(n), nullptr) << n;
  // The types are checked by position, so inserting one in front of another shifts the indexes
  // used here.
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

namespace {

class PrefHelp : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("HOME", ::testing::TempDir().c_str(), 1);
    unsetenv("JIX_DIR");
    unsetenv("JIX_RBUF_SIZE");
    setenv("JIX_RBUF_PERSIST", "off", 1);
    // Comes last because the environment has to be complete before the base class sets up the
    // session.
    StatementTest::SetUp();
  }
};

// The lower case pattern with a star finds both JIX_RBUF names, and the plain name finds one in
// another category. Categories without a match print no heading. The value "off" from SetUp is
// shown as False, with Environment as its source.
TEST_F(PrefHelp, ListsMatchingPreferencesByCategory) {
  // The preferences are read from the environment at start-up.
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE pattern = jixtest::string_scalar("jix_rbuf*");
  JIX_VARIABLE other = jixtest::string_scalar("JIX_GR_WIN_LAYOUT");
  JIX_VPTR args[] = {&pattern, &other};
  jixtest::captured().clear();
  JIX_PrefHelp(2, args, nullptr);
  EXPECT_EQ(jixtest::captured(),
            "** GENERAL - General User Environment\n"
            "   JIX_RBUF_PERSIST                 False                Environment\n"
            "   JIX_RBUF_SIZE                    20                   Default\n"
            "** GRAPHICS_WIN - Graphics (Microsoft Windows)\n"
            "   JIX_GR_WIN_LAYOUT                Tile                 Default\n");

  JIX_VARIABLE text = jixtest::string_scalar("JIX_PROMPT");
  // Only the first argument is replaced, and the count of 1 keeps the second out of the listing.
  args[0] = &text;
  jixtest::captured().clear();
  JIX_PrefHelp(1, args, nullptr);
  // The quotes around a text value make the trailing blank of the prompt visible.
  EXPECT_NE(jixtest::captured().find("JIX_PROMPT                       'JIX> '"), std::string::npos);

  // Without names every category is listed.
  jixtest::captured().clear();
  JIX_PrefHelp(0, nullptr, nullptr);
  for (const char *head : {"** PATH - ", "** CPU - ", "** PREF_OBS_MIGRATE - ", "** WINRT - "})
    EXPECT_NE(jixtest::captured().find(head), std::string::npos) << head;
}

}  // namespace
