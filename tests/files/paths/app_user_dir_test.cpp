// Application user directories below a home directory the test makes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "files/paths/app_user_dir.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

// A missing file reads as an empty string, so a README that was not written fails the searches
// that follow.
std::string read_file(const std::string &p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The root of the directories is taken from the home directory at first
// use and kept for the process: each test runs in a process of its own.
class AppUserDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // In the process that only starts the separate run, home_ stays empty, and TearDown then has
    // nothing to delete.
    if (!jixtest::running_alone()) return;  // the test runs again alone
    char tmpl[] = "/tmp/jix_appdir_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    // A home directory that ends in a separator gives no doubled separator.
    setenv("HOME", (home_ + "/").c_str(), 1);
  }
  void TearDown() override {
    if (home_.empty()) return;
    JIX_ERRSTATE es{};
    JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, home_.c_str(), MSG_SUPPRESS, &es);
  }
  // APP_USER_DIR(author, 'desc', app, 'purpose', text, version, keywords)
  std::string make(const char *author, const char *app, JIX_LONG version,
                   std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    // These variables and those behind kws are passed by address, so they have to live until the
    // call has returned.
    JIX_VARIABLE a = jixtest::string_scalar(author), d = jixtest::string_scalar("desc"),
                 n = jixtest::string_scalar(app), pu = jixtest::string_scalar("purpose"),
                 t = jixtest::string_scalar("some text"), v = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, version);
    jixtest::Call c("APP_USER_DIR");
    c.arg(&a).arg(&d).arg(&n).arg(&pu).arg(&t).arg(&v);
    for (auto &[k, val] : kws) c.kw(k, val);
    JIX_VPTR r = c.fun(JIX_AppUserDir);
    // The text is copied by its stored length and does not depend on a terminator.
    return std::string(r->value.str.s, static_cast<size_t>(r->value.str.slen));
  }
  std::string home_;
};

TEST_F(AppUserDir, NamesAreFilteredAndEveryLevelHasAReadme) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string path = make("My Co.", "App (beta)", 1);
  // Letters become lower case and each character the filter refuses turns into one underscore, so
  // the blank and the parenthesis in \"App (beta)\" give two in a row.
  EXPECT_EQ(path, home_ + "/.jix/my_co_/app__beta_");
  // One call creates all three levels: the root, the author's directory and the application's.
  // Each README names its own directory.
  for (const std::string &dir : {home_ + "/.jix", home_ + "/.jix/my_co_", path}) {
    std::string readme = read_file(dir + "/Readme.txt");
    EXPECT_NE(readme.find("Directory: " + dir + "\n"), std::string::npos) << dir;
    EXPECT_NE(readme.find("README Version:  "), std::string::npos) << dir;
  }
  std::string app = read_file(path + "/Readme.txt");
  EXPECT_NE(app.find("Purpose:   purpose\n"), std::string::npos);
  // No restriction keyword was given, and the README says so instead of leaving the line out.
  EXPECT_NE(app.find("Sharing Criteria: <no restrictions>\n"), std::string::npos);
  EXPECT_NE(app.find("\nsome text\n"), std::string::npos);
  EXPECT_NE(read_file(home_ + "/.jix/my_co_/Readme.txt").find("Author directory for desc"), std::string::npos);
}

TEST_F(AppUserDir, RestrictionsNameTheSystemAndTheFamilyGivesWayToTheOs) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1), ver = jixtest::string_scalar("1.0");
  std::string path =
      make("jix", "tool", 1, {{"RESTRICT_APPVERSION", &ver}, {"RESTRICT_FAMILY", &one}, {"RESTRICT_OS", &one}});
  std::string os(JIX_SysvVersionOS()->s, static_cast<size_t>(JIX_SysvVersionOS()->slen));
  // The cast matters: tolower is undefined for a negative char. Lower case is needed because the
  // name filter lowers the system's name too.
  for (char &c : os) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The version passes through the same filter as the names, so 1.0 becomes 1_0 in the path, while
  // the README keeps it as given.
  EXPECT_EQ(path, home_ + "/.jix/jix/tool-5-1_0-" + os);
  std::string readme = read_file(path + "/Readme.txt");
  EXPECT_NE(readme.find("    Application Version:       1.0\n"), std::string::npos);
  // RESTRICT_FAMILY was set as well, but with RESTRICT_OS present the family is left out of both
  // the path and the README.
  EXPECT_EQ(readme.find("OS_FAMILY"), std::string::npos);
}

// The root's README: its header, then the 95 lines of text that explain the
// directory, with the four sections under their underlined headings.
TEST_F(AppUserDir, RootReadmeExplainsTheDirectory) {
  JIX_TEST_IN_OWN_PROCESS();
  // Any application directory will do, since making one also writes the root's README.
  make("me", "app", 1);
  std::string readme = read_file(home_ + "/.jix/Readme.txt");
  EXPECT_NE(readme.find("Purpose:   JIX Application User Directory\n"), std::string::npos);
  EXPECT_NE(readme.find("README Version:  2\n"), std::string::npos);
  const std::string rule(69, '-');
  // The header lies between two rules, and this finds the second. The search pattern ends in a
  // newline, so starting one character past the first rule cannot match that rule again: only 68
  // of its dashes are left.
  size_t end_of_header = readme.find(rule + "\n", readme.find(rule + "\n") + 1);
  ASSERT_NE(end_of_header, std::string::npos);
  std::string text = readme.substr(end_of_header + rule.size() + 2);  // past the rule and its blank line
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 95);
  for (const char *heading :
       {"Why does the name begin with a dot, and why is it in my home directory?", "Can I store things here?",
        "Organization of the .jix directory", "Deleting the .jix directory"}) {
    // The newline is part of the search, so the words have to end their line and a mention inside
    // a sentence does not count.
    size_t at = text.find(std::string(heading) + "\n");
    ASSERT_NE(at, std::string::npos) << heading;
    // Skips the heading and its newline, then wants as many dashes as the heading has characters.
    EXPECT_EQ(
        text.compare(at + std::strlen(heading) + 1, std::strlen(heading), std::string(std::strlen(heading), '-')), 0)
        << heading;
  }
}

TEST_F(AppUserDir, ReadmeIsRewrittenOnlyForANewerVersion) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string path = make("someone", "app", 3);
  std::string readme = path + "/Readme.txt";
  // Added at the end of the file, the marker lasts just as long as the README is left alone, so it
  // shows whether a later call wrote the file again.
  std::ofstream(readme, std::ios::app) << "marker\n";
  make("someone", "app", 2);
  EXPECT_NE(read_file(readme).find("marker"), std::string::npos) << "version 3 stays for a call asking for 2";
  make("someone", "app", 4);
  // The file is replaced as a whole for version 4, not extended, so the marker is gone.
  EXPECT_EQ(read_file(readme).find("marker"), std::string::npos);
  EXPECT_NE(read_file(readme).find("README Version:  4"), std::string::npos);
}

TEST_F(AppUserDir, EmptyNamesAndNonStringsAreRefused) {
  JIX_TEST_IN_OWN_PROCESS();
  // The empty author name is refused with an error, not turned into a path with a level missing.
  EXPECT_EQ(jixtest::raised_code([&] { make("", "app", 1); }), JIX_M_NULLSTR);
  JIX_VARIABLE a = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5), s = jixtest::string_scalar("x");
  jixtest::Call c("APP_USER_DIR");
  // The number 5 stands in the author's place, where it is refused and not converted to text. The
  // same variable is used last, as the version, where a number is right.
  c.arg(&a).arg(&s).arg(&s).arg(&s).arg(&s).arg(&a);
  EXPECT_EQ(jixtest::raised_code([&] { c.fun(JIX_AppUserDir); }), JIX_M_REQSTR);
}

// The services the core's own users call: the name filter's budget, README
// currency, and the whole chain for a path the caller already holds.
TEST_F(AppUserDir, CoreServicesFilterNamesAndEnsureTheChain) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string out;
  // The budget counts characters added to the name. \"A.b\" uses 3 and leaves 5; the dash and the
  // four characters of \"X<y>\" use those 5.
  size_t left = 8;
  EXPECT_TRUE(jix::JIX_AppUserDirAppendPart(out, "A.b", false, left));
  EXPECT_TRUE(jix::JIX_AppUserDirAppendPart(out, "X<y>", true, left));
  EXPECT_EQ(out, "a_b-x_y_");
  EXPECT_EQ(left, 0u);
  EXPECT_FALSE(jix::JIX_AppUserDirAppendPart(out, "z", false, left)) << "the budget is used up";
  // A part that does not fit is left out whole: neither it nor a piece of it is added.
  EXPECT_EQ(out, "a_b-x_y_");

  std::string readme = home_ + "/r.txt";
  // A README that does not exist counts as old, so the first call for a directory writes one.
  EXPECT_TRUE(jix::JIX_AppUserDirReadmeIsOld(readme, 1)) << "missing";
  std::ofstream(readme) << "---\n  readme version:  3\n";
  // The line is found despite its small letters and leading blanks. An equal version is current;
  // only a higher one asked for makes the file old.
  EXPECT_FALSE(jix::JIX_AppUserDirReadmeIsOld(readme, 3));
  EXPECT_TRUE(jix::JIX_AppUserDirReadmeIsOld(readme, 4));
  // Opened without append, so the earlier text is gone. If the 9 were read, the file would be
  // current for version 1.
  std::ofstream(readme) << std::string(25, '-') << "\n" << std::string(25, '-') << "\nREADME Version: 9\n";
  EXPECT_TRUE(jix::JIX_AppUserDirReadmeIsOld(readme, 1))
      << "the version line after the second separator is not read";

  // HOME was set with a separator at its end, and the root still has only one there.
  EXPECT_EQ(jix::JIX_AppUserDirRoot(), home_ + "/.jix");
  std::string path;
  // With false, path is an output: it comes in empty and is filled with the directory that was
  // made.
  ASSERT_TRUE(jix::JIX_AppUserDirEnsure(0, false, path, "", "", nullptr, 1, "tool", "", "Tool data", {"line"}, 2));
  EXPECT_EQ(path, home_ + "/.jix/jix/tool");
  EXPECT_NE(read_file(path + "/Readme.txt").find("Purpose:   Tool data\n"), std::string::npos);
  std::string given = home_ + "/.jix/jix/given";
  // With true, path is an input: the name \"ignored\" does not show in it, but the directory is
  // still created and gets its README.
  ASSERT_TRUE(jix::JIX_AppUserDirEnsure(0, true, given, "", "", nullptr, 1, "ignored", "", "Given", {}, 1));
  EXPECT_EQ(given, home_ + "/.jix/jix/given") << "a path the caller holds is kept";
  EXPECT_NE(read_file(given + "/Readme.txt").find("Purpose:   Given\n"), std::string::npos);
}

}  // namespace
