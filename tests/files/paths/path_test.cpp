/*
 * Checks the path functions from plain text work up to the language routines: joining and
 * splitting paths, searching for readable files, expanding names, and then FILEPATH,
 * FILE_BASENAME, FILE_DIRNAME and PATH_SEP. Tables of inputs run through C functions that write
 * into a caller's buffer of 1025 bytes, which holds 1024 characters and the terminator. The search
 * tests create real files whose names contain the process id. The routine tests build argument
 * variables, collect them in a jixtest::Call and run the implementing function directly. Errors
 * show either as a raised code or, under MSG_RET, as a 0 result with the last message code.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/paths/path.hpp"
#include "files/paths/workdir.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// Gives an empty string when getcwd fails.
std::string cwd() {
  char buf[1025];
  return getcwd(buf, sizeof(buf)) ? buf : "";
}

// TempDir already ends in a separator, so none is added. The process id keeps runs side by side
// apart; within one run each test needs its own leaf.
std::string temp_path(const char *leaf) {
  return ::testing::TempDir() + "jix_path_" + std::to_string(getpid()) + "_" + leaf;
}

// ASSERT_GE returns from the function it stands in, which therefore has to be void; a failure here
// does not stop the calling test. The file stays empty, but mode 0644 makes it readable, which the
// searches require.
void touch(const std::string &p) {
  int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
}

// Takes the text by its stored length, and does not touch the character pointer when that length
// is 0.
std::string string_of(JIX_VPTR v) {
  return v->value.str.slen ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen)) : "";
}

// ---- Building paths ----------------------------------------------------------

TEST(PathBuild, FromRootJoinsPartsWithOneSeparator) {
  const char *subs[] = {"sub1", "sub2"};
  char out[1025];
  struct Case {
    int options;
    const char *root, *file, *ext;
    // Says how many entries of subs are used: 1 takes only sub1, 0 none.
    int n_subs;
    const char *expect;
  } cases[] = {
      {0, "/r/", "f", "pro", 2, "/r/sub1/sub2/f.pro"},
      {0, "/r", "f", "pro", 0, "/r/f.pro"},
      {JIX_FILEPATH_OPT_EXT_HAS_DOT, "/r", "f", "_x.y", 0, "/r/f_x.y"},
      {JIX_FILEPATH_OPT_TRAILING_SEP, "/r\\", nullptr, nullptr, 1, "/r/sub1/"},
      {0, "/r", nullptr, nullptr, 1, "/r/sub1"},
      {0, "", "f", nullptr, 0, "/f"},
  };
  for (const Case &c : cases) {
    // A dot is put before the extension unless the option says it has one, so "f" with "_x.y"
    // becomes "f_x.y". A backslash at the end of the root counts as a separator and is replaced,
    // and an empty root still gives "/f".
    JIX_FilePathFromRoot(c.options, out, c.root, c.file, c.ext, c.n_subs, subs);
    EXPECT_STREQ(out, c.expect) << c.root;
  }
}

TEST(PathBuild, FromRootCutsAtTheLimit) {
  // 1024 characters fill the buffer up to its terminator, so neither the separator nor the name
  // finds room.
  std::string root(1024, 'r');
  char out[1025];
  JIX_FilePathFromRoot(0, out, root.c_str(), "f", "pro", 0, nullptr);
  EXPECT_EQ(std::string(out), root);
  // Now 1023 characters remain once the final slash is dropped. The slash put back takes the last
  // place and "f" is cut off, so the result equals the root again.
  root.back() = '/';  // the dropped trailing separator leaves room for one character
  JIX_FilePathFromRoot(0, out, root.c_str(), "f", nullptr, 0, nullptr);
  EXPECT_EQ(std::string(out), root);
}

TEST(PathBuild, DistributionPathsStandBelowTheDistributionDirectory) {
  // The directory may be unset. It then counts as empty text, and the expected paths begin with
  // "/bin", "/help" and "/resource".
  std::string dir = JIX_PrefValueJIX_DIR() ? JIX_PrefValueJIX_DIR() : "";
  char out[1025];
  EXPECT_EQ(std::string(JIX_FilePathFromDistBin(0, out, "lib", "so")), dir + "/bin/bin.x86_64/lib.so");
  EXPECT_EQ(std::string(JIX_FilePathFromDistHelp(0, out, "motd", "txt")), dir + "/help/motd.txt");
  const char *subs[] = {"resource", "fonts"};
  // Builds the path as the other calls do but leaves it in the environment of the process, where
  // getenv reads it back.
  ASSERT_EQ(JIX_FilePathSetEnvFromDist("JIX_PATH_TEST_VAR", 0, "x", nullptr, 2, subs), 1);
  EXPECT_EQ(std::string(getenv("JIX_PATH_TEST_VAR")), dir + "/resource/fonts/x");
}

// ---- Taking paths apart ------------------------------------------------------

TEST(PathParts, UNCPrefixAndAbsolutePaths) {
  struct Case {
    const char *path;
    // "//host/share/x" has a prefix of 2 + 4 + 1 + 5 = 12 characters, without the slash after the
    // share. A host without a share, or an empty host as in "///share", makes no prefix, though
    // the path is still absolute.
    int unc_len;  // characters of the UNC prefix, 0 for none
    int absolute;
  } cases[] = {
      {"//host/share/x", 12, 1},
      {"\\\\host\\share", 12, 1},
      {"//host", 0, 1},
      {"///share", 0, 1},
      {"/a/b", 0, 1},
      {"a/b", 0, 0},
      {"", 0, 0},
      {"\\a", 0, 1},
  };
  for (const Case &c : cases) {
    // Both functions return a pointer into their argument, so the difference is the prefix length,
    // and 0 means the path itself came back. The single leading slash of "/a/b" is not skipped.
    EXPECT_EQ(JIX_FilePathUNCEnd(c.path) - c.path, c.unc_len) << c.path;
    EXPECT_EQ(JIX_FilePathSkipRoot(c.path) - c.path, c.unc_len) << c.path;
    EXPECT_EQ(JIX_FilePathIsAbsolute(c.path), c.absolute) << c.path;
  }
  EXPECT_EQ(JIX_FilePathHasSeparator("a\\b"), 1);
  EXPECT_EQ(JIX_FilePathHasSeparator("ab"), 0);
  // The test covers more than wildcards: "$", the backslash and braces count too, so a name using
  // backslashes as separators is reported as well.
  for (const char *g : {"$x", "a*", "?", "[a]", "a\\b", "{a,b}"}) EXPECT_EQ(JIX_FilePathHasGlobChars(g), 1) << g;
  EXPECT_EQ(JIX_FilePathHasGlobChars("a/b.c"), 0);
}

TEST(PathParts, BasenameStartStepsBackOverComponents) {
  const char *p = "a/b/";
  // A trailing separator belongs to the component before it, so one step back from the end of
  // "a/b/" lands on "b/" and not on an empty name.
  EXPECT_STREQ(JIX_FilePathBasenameStart(p, 1), "b/");
  EXPECT_STREQ(JIX_FilePathBasenameStart("x/a/b", 2), "a/b");
  // Five steps are asked for, but only one component follows the prefix "//h/s", so the result
  // stops right behind it, at "/x".
  EXPECT_STREQ(JIX_FilePathBasenameStart("//h/s/x", 5), "/x");  // never into the prefix
}

TEST(PathParts, Basename) {
  struct Case {
    const char *path, *suffix;
    // Selects how the suffix is compared: in these cases 0 and 2 ignore letter case and 1 demands
    // an exact match. The value 3 lies outside the range and raises an internal error.
    int mode;
    const char *expect;
  } cases[] = {
      {"a/b/c.pro", nullptr, 0, "c.pro"}, {"a/b//", nullptr, 0, "b"},  {"/", nullptr, 0, "/"},
      {"a\\b\\c", nullptr, 0, "c"},       {"x.PRO", ".pro", 0, "x"},   {"x.pro", ".PRO", 2, "x"},
      {"x.pro", ".PRO", 1, "x.pro"},      {".pro", ".pro", 0, ".pro"},  // a suffix equal to the whole name stays
  };
  char out[1025];
  for (const Case &c : cases) EXPECT_STREQ(JIX_FilePathBasename(c.path, c.suffix, c.mode, out), c.expect) << c.path;
  EXPECT_EQ(jixtest::raised_code([&] { JIX_FilePathBasename("a", nullptr, 3, out); }), JIX_M_INTERR);
}

TEST(PathParts, Dirname) {
  struct Case {
    const char *path;
    // Nonzero keeps a separator at the end, so "." becomes "./". With 0 one still remains after
    // "/" and after a UNC prefix that had something behind it: "//host/share/x" gives
    // "//host/share/".
    int mark;
    const char *expect;
  } cases[] = {
      {"b.pro", 0, "."},
      {"b.pro", 1, "./"},
      {"/b.pro", 0, "/"},
      {"/", 0, "/"},
      {"/a/b.pro", 0, "/a"},
      {"/a/b.pro", 1, "/a/"},
      {"a\\b\\c", 0, "a/b"},
      {"a/b///", 0, "a"},
      {"a//b", 0, "a"},
      {"//host/share/x", 0, "//host/share/"},
      {"//host/share", 0, "//host/share"},
  };
  char out[1025];
  for (const Case &c : cases) EXPECT_STREQ(JIX_FilePathDirname(c.mark, 1, c.path, out), c.expect) << c.path;
  // The second argument is the number of levels to go up: "/x/a/b" loses b and then a.
  EXPECT_STREQ(JIX_FilePathDirname(0, 2, "/x/a/b", out), "/x");
}

// ---- Finding files -------------------------------------------------------------

TEST(PathSearch, ListAndExtensions) {
  std::string dir1 = temp_path("d1"), dir2 = temp_path("d2");
  mkdir(dir1.c_str(), 0755);
  mkdir(dir2.c_str(), 0755);
  touch(dir2 + "/mod.sav");
  const char *exts[] = {"pro", "sav"};
  // The list mixes in blanks, empty elements and a trailing slash on purpose. The result must
  // still be the clean path in dir2, as dir1 holds no match.
  std::string list = " :" + dir1 + " : " + dir2 + "/  :";
  char out[1025];
  int found = -1;
  ASSERT_EQ(JIX_FilePathSearchList(0, out, "mod", exts, 2, &found, 0, list.c_str()), 1);
  EXPECT_EQ(std::string(out), dir2 + "/mod.sav");
  // The index of the extension that matched: "pro" is tried as 0 and fails, "sav" is 1.
  EXPECT_EQ(found, 1);
  EXPECT_EQ(JIX_FilePathSearchList(0, out, "none", exts, 2, &found, 0, list.c_str()), 0);
  // With the try-first flag an absolute name needs no list.
  std::string abs = dir2 + "/mod";
  // The null list shows that an absolute name is resolved before the list is looked at; the
  // extensions are still tried on it.
  ASSERT_EQ(JIX_FilePathSearchList(0, out, abs.c_str(), exts, 2, &found, 1, nullptr), 1);
  EXPECT_EQ(std::string(out), dir2 + "/mod.sav");
  // A directory is not a readable file.
  EXPECT_EQ(JIX_FilePathSearchList(0, out, "d2", nullptr, 0, nullptr, 0, ::testing::TempDir().c_str()), 0);
}

TEST(PathSearch, OneDirectoryWithEachExtension) {
  std::string dir = temp_path("one");
  mkdir(dir.c_str(), 0755);
  touch(dir + "/lib.so");
  // The bare name exists beside lib.so, so the calls below can show that it is not returned while
  // extensions are given.
  touch(dir + "/lib");
  const char *exts[] = {"dll", "so"};
  const char *dotted[] = {".so"};
  char out[1025];
  int found = -1;
  // Trailing separators are dropped and one is put back.
  ASSERT_EQ(JIX_FilePathTryExtensions(0, out, (dir + "//").c_str(), "lib", exts, 2, &found), 1);
  EXPECT_EQ(std::string(out), dir + "/lib.so");
  EXPECT_EQ(found, 1);
  // The flag keeps a second dot from being added before ".so". The index counts within this array,
  // so found changes from 1 to 0.
  ASSERT_EQ(JIX_FilePathTryExtensions(JIX_FILEPATH_OPT_EXT_HAS_DOT, out, dir.c_str(), "lib", dotted, 1, &found), 1);
  EXPECT_EQ(found, 0);
  // No extensions: the bare path; nothing readable: 0.
  ASSERT_EQ(JIX_FilePathTryExtensions(0, out, dir.c_str(), "lib", nullptr, 0, nullptr), 1);
  EXPECT_EQ(std::string(out), dir + "/lib");
  EXPECT_EQ(JIX_FilePathTryExtensions(0, out, dir.c_str(), "none", exts, 2, &found), 0);
  // A directory of 1023 characters or more is refused before any test.
  std::string long_dir(1023, 'd');
  EXPECT_EQ(JIX_FilePathTryExtensions(0, out, long_dir.c_str(), "x", nullptr, 0, nullptr), 0);
}

// The base class lets the test run statements, which it needs to change !PATH.
class FullFilePath : public jixtest::StatementTest {};

TEST_F(FullFilePath, SearchesThePathAndAppendsTheExtension) {
  std::string dir = temp_path("full");
  mkdir(dir.c_str(), 0755);
  touch(dir + "/prog.pro");
  touch(dir + "/data");
  // The old value is kept in a variable of the session and put back by the last statement, so the
  // changed path does not leak into what runs later.
  run(("old_path = !path & !path = '" + dir + "'").c_str());
  char out[1025];
  EXPECT_EQ(JIX_GetFullFilePath(nullptr, out, sizeof out, nullptr, 1), 0);
  EXPECT_EQ(JIX_GetFullFilePath("", out, sizeof out, nullptr, 1), 0);
  ASSERT_EQ(JIX_GetFullFilePath("prog", out, sizeof out, nullptr, 1), 1);
  EXPECT_EQ(std::string(out), dir + "/prog.pro") << "the name with .pro, along !PATH";
  // The file found is "data", and the extension is appended afterwards without another test:
  // "data.pro" does not exist, yet the call returns 1.
  ASSERT_EQ(JIX_GetFullFilePath("data", out, sizeof out, ".pro", 1), 1);
  EXPECT_EQ(std::string(out), dir + "/data.pro") << "the name itself, then the extension";
  // A result of 1 does not mean that a file was found; the name just comes back unchanged.
  ASSERT_EQ(JIX_GetFullFilePath("missing", out, sizeof out, nullptr, 1), 1);
  EXPECT_STREQ(out, "missing");
  // Without the search the name itself; an extension already in the last
  // component, in any letter case, is not added again.
  struct Case {
    const char *name, *ext, *expect;
  } cases[] = {
      {"a/b", ".pro", "a/b.pro"},
      {"a/b.PRO", ".pro", "a/b.PRO"},
      {"a.pro/b", ".pro", "a.pro/b.pro"},
      {"a/b.x", ".pro", "a/b.x.pro"},
      {"a/b", "", "a/b"},
  };
  for (const Case &c : cases) {
    // Only the last component is examined, so the ".pro" in "a.pro/b" does not count. A different
    // extension is kept and the new one added behind it, giving "a/b.x.pro".
    ASSERT_EQ(JIX_GetFullFilePath(c.name, out, sizeof out, c.ext, 0), 1);
    EXPECT_STREQ(out, c.expect) << c.name;
  }
  // A size of 4 leaves room for three characters and the terminator.
  ASSERT_EQ(JIX_GetFullFilePath("abcdef", out, 4, nullptr, 0), 1);
  EXPECT_STREQ(out, "abc") << "cut to the buffer";
  run("!path = old_path");
}

TEST(PathSearch, TmpDirEndsInSeparator) {
  char out[1025];
  std::string t = JIX_FilePathGetTmpDir(out);
  ASSERT_FALSE(t.empty());
  // FILEPATH with TMP relies on this, as its result is the directory and the name with nothing put
  // between them.
  EXPECT_TRUE(jix::is_path_sep(t.back()));
}

// ---- Expansion -------------------------------------------------------------------

TEST(PathExpand, Normalize) {
  // A ".." removes the component before it, except the first one of a relative path: "x/a/../b"
  // becomes "x/b", but "a/../b" stays. Above the root it is dropped. Names such as "..." and "..b"
  // are ordinary components, and a leading double slash is kept.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"a/./b", "a/b"},
      {"x/a/../b", "x/b"},
      {"a/../b", "a/../b"},
      {"/../b", "/b"},
      {"/a/..", "/"},
      {"a//b", "a/b"},
      {"//a/b", "//a/b"},
      {"a/", "a"},
      {"/", "/"},
      {"./a", "a"},
      {".../a", ".../a"},
      {"a\\b/c", "a/b/c"},
      {"../../a", "../../a"},
      {"x/a/b/../../c", "x/c"},
      {"/a/./../b", "/b"},
      {"a/..b/c", "a/..b/c"},
  };
  for (const Case &c : cases) {
    char buf[1025];
    // The function rewrites its argument in place, so the literal has to be copied into a writable
    // buffer.
    jix::path_copy(buf, c.in);
    JIX_FilePathNormalize(buf, 0);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  char buf[1025] = "a//b";
  // With 1 as the second argument the call returns 0 and leaves the text as it was, where 0 would
  // give "a/b".
  EXPECT_EQ(JIX_FilePathNormalize(buf, 1), 0);
  EXPECT_STREQ(buf, "a//b");
}

TEST(PathExpand, FullNameMakesRelativePathsAbsolute) {
  std::string wd = cwd();
  struct Case {
    const char *in;
    std::string out;
  } cases[] = {
      {"", wd},
      {".", wd},
      {"name.pro", wd + "/name.pro"},
      {"a/../b/", wd + "/b"},
      {"/x//y/", "/x/y"},
      {"//host/share//x/", "//host/share//x/"},  // UNC paths are left alone
  };
  for (const Case &c : cases) {
    char buf[1025];
    jix::path_copy(buf, c.in);
    // The working directory is put in front before the path is normalized. That is why "a/../b/"
    // loses its first component here, while Normalize alone would keep it.
    EXPECT_EQ(JIX_FilePathExpand(buf, MSG_LONGJMP), 1);
    EXPECT_EQ(std::string(buf), c.out) << c.in;
  }
  char buf[1025] = "/already";
  // Starts at -1, so that the 0 below proves the flag was written and not just left alone.
  int changed = -1;
  JIX_FilePathFullName(buf, 0, &changed, MSG_LONGJMP);
  EXPECT_EQ(changed, 0);
}

TEST(PathExpand, Tilde) {
  std::string home = jix::home_dir();
  // A home of "/" contributes nothing, so that "~/data" becomes "/data" and not "//data"; a lone
  // "~" then gives an empty string.
  if (home == "/") home.clear();
  // The leading blanks are dropped, so the tilde counts as the first character. In "a~" below it
  // does not, and the text stays.
  char buf[1025] = "  ~/data";
  int changed = 0;
  EXPECT_EQ(JIX_FilePathExpandTilde(buf, &changed, MSG_LONGJMP), 1);
  EXPECT_EQ(std::string(buf), home + "/data");
  EXPECT_EQ(changed, 1);
  std::strcpy(buf, "~");
  JIX_FilePathExpandTilde(buf, nullptr, MSG_LONGJMP);
  EXPECT_EQ(std::string(buf), home);
  std::strcpy(buf, "a~");
  JIX_FilePathExpandTilde(buf, &changed, MSG_LONGJMP);
  EXPECT_STREQ(buf, "a~");
  EXPECT_EQ(changed, 0);
  // The home of a named user is not looked up. Under MSG_RET the call returns 0, records the
  // message and leaves the buffer untouched.
  std::strcpy(buf, "~joe/x");
  EXPECT_EQ(JIX_FilePathExpandTilde(buf, nullptr, MSG_RET), 0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_NOUSRTILDE);
  EXPECT_STREQ(buf, "~joe/x");
}

TEST(PathExpand, Environment) {
  // Three states are needed: set, set but empty, and not set. A "-" falls back only in the last
  // one, ":-" in the last two.
  setenv("JIXT_SET", "val", 1);
  setenv("JIXT_EMPTY", "", 1);
  unsetenv("JIXT_UNSET");
  struct Case {
    const char *in;
    // With 1 a backslash protects the "$" and both characters stay; with 0 it is plain text and
    // the variable after it is still replaced.
    int quote;
    const char *out;
  } cases[] = {
      {"${JIXT_SET}/a", 0, "val/a"},
      {"$JIXT_SET.x", 0, "val.x"},
      {"${JIXT_UNSET-fallback}", 0, "fallback"},
      {"${JIXT_EMPTY-fallback}", 0, ""},
      {"${JIXT_EMPTY:-fallback}", 0, "fallback"},
      {"${JIXT_SET:-fallback}", 0, "val"},
      {"$JIXT_UNSET/b", 0, "/b"},
      {"$1/a", 0, "$1/a"},
      {"a$", 0, "a$"},
      {"\\$JIXT_SET", 1, "\\$JIXT_SET"},
      {"\\$JIXT_SET", 0, "\\val"},
  };
  for (const Case &c : cases) {
    char buf[1025];
    jix::path_copy(buf, c.in);
    // Text that starts no variable name, like "$1" or a "$" at the end, is kept and is no error.
    // An unset variable without a fallback vanishes, so "$JIXT_UNSET/b" becomes "/b".
    EXPECT_EQ(JIX_FilePathExpandEnv(buf, c.quote, nullptr, MSG_LONGJMP), 1) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  // Four malformed forms: a name starting with a digit, a colon without "-", no closing brace, and
  // no name. Each must fail and leave the buffer as it was.
  for (const char *bad : {"${1x}", "${JIXT_SET:x}", "${JIXT_SET", "${}"}) {
    char buf[1025];
    jix::path_copy(buf, bad);
    EXPECT_EQ(JIX_FilePathExpandEnv(buf, 0, nullptr, MSG_RET), 0) << bad;
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_ENVVARBADSUB) << bad;
    EXPECT_STREQ(buf, bad);
  }
}

TEST(PathExpand, EnvironmentResultIsCutAtTheLimit) {
  std::string big(800, 'v');
  setenv("JIXT_BIG", big.c_str(), 1);
  char buf[1025] = "$JIXT_BIG/$JIXT_BIG";
  JIX_FilePathExpandEnv(buf, 0, nullptr, MSG_LONGJMP);
  // The full text would have 800 + 1 + 800 = 1601 characters, so only 223 of the second value
  // remain. The cut is silent and raises no error.
  EXPECT_EQ(std::strlen(buf), 1024u);
}

// ---- Routines ------------------------------------------------------------------------

TEST(PathRoutines, FilepathBuildsFromRootSubdirectoriesAndName) {
  JIX_VARIABLE file = jixtest::string_scalar("f.pro");
  JIX_VARIABLE root = jixtest::string_scalar("/r/");
  auto subs = jixtest::strings({"s1", "s2"});
  jixtest::ArrayValue sub_arr(JIX_TYP_STRING, subs.data(), 2, sizeof(JIX_STRING));
  // The trailing slash must not be doubled when the file name is joined on.
  JIX_VARIABLE sub1 = jixtest::string_scalar("s1/");
  {
    jixtest::Call c("FILEPATH");
    c.arg(&file).kw("ROOT_DIR", &root).kw("SUBDIRECTORY", sub_arr.var());
    EXPECT_EQ(string_of(c.fun(jix::path_filepath)), "/r/s1/s2/f.pro");
  }
  {
    jixtest::Call c("FILEPATH");
    c.arg(&file).kw("ROOT_DIR", &root).kw("SUBDIRECTORY", &sub1);
    EXPECT_EQ(string_of(c.fun(jix::path_filepath)), "/r/s1/f.pro");
  }
  {
    jixtest::Call c("FILEPATH");
    JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
    // TMP wins over ROOT_DIR: "/r/" does not appear in the result.
    c.arg(&file).kw("TMP", &one).kw("ROOT_DIR", &root);
    char tmp[1025];
    EXPECT_EQ(string_of(c.fun(jix::path_filepath)), std::string(JIX_FilePathGetTmpDir(tmp)) + "f.pro");
  }
  {
    jixtest::Call c("FILEPATH");
    c.arg(&file);
    std::string dir = JIX_PrefValueJIX_DIR() ? JIX_PrefValueJIX_DIR() : "";
    // Without keywords the name goes below the distribution directory. If that is unset the name
    // stands alone, with no slash before it.
    EXPECT_EQ(string_of(c.fun(jix::path_filepath)), dir.empty() ? "f.pro" : dir + "/f.pro");
  }
}

TEST(PathRoutines, FilepathOfAnArrayGivesAStringArray) {
  auto names = jixtest::strings({"a", "b", "c"});
  jixtest::ArrayValue arr(JIX_TYP_STRING, names.data(), 3, sizeof(JIX_STRING));
  JIX_VARIABLE root = jixtest::string_scalar("/r");
  jixtest::Call c("FILEPATH");
  c.arg(arr.var()).kw("ROOT_DIR", &root);
  JIX_VPTR r = c.fun(jix::path_filepath);
  // Has to hold before value.arr is read, as a scalar result has no array there.
  ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
  ASSERT_EQ(r->value.arr->n_elts, 3);
  auto *s = reinterpret_cast<JIX_STRING *>(r->value.arr->data);
  // The last element is checked, which shows that the loop over the names reaches the end.
  EXPECT_EQ(std::string(s[2].s, static_cast<size_t>(s[2].slen)), "/r/c");
}

TEST(PathRoutines, FilepathErrors) {
  // The TERMINAL case asks about the standard units, so they must be set up first.
  JIX_FileInitStdUnits();
  JIX_VARIABLE number = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 3);
  JIX_VARIABLE file = jixtest::string_scalar("f");
  auto roots = jixtest::strings({"/a", "/b"});
  jixtest::ArrayValue root_arr(JIX_TYP_STRING, roots.data(), 2, sizeof(JIX_STRING));
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  struct Case {
    // Null means the call gets no argument at all, which raises the undefined variable error.
    JIX_VPTR file;
    const char *kw;
    JIX_VPTR value;
    int code;
  } cases[] = {
      {nullptr, nullptr, nullptr, JIX_M_UNDEFVAR},
      {&number, nullptr, nullptr, JIX_M_REQSTR},
      {&file, "ROOT_DIR", &number, JIX_M_REQSTR},
      {&file, "ROOT_DIR", root_arr.var(), JIX_M_NOT1ELT},
      {&file, "SUBDIRECTORY", &number, JIX_M_REQSTR},
      {&file, "TERMINAL", &one, JIX_M_GENERIC},  // the standard units are GUI units here
  };
  for (const Case &c : cases) {
    // A new call for each case keeps arguments and keywords of the previous one from carrying
    // over.
    jixtest::Call call("FILEPATH");
    if (c.file) call.arg(c.file);
    if (c.kw) call.kw(c.kw, c.value);
    EXPECT_EQ(jixtest::raised_code([&] { call.fun(jix::path_filepath); }), c.code) << (c.kw ? c.kw : "");
  }
}

TEST(PathRoutines, BasenameAndDirnameKeepTheShape) {
  auto paths = jixtest::strings({"/a/b.PRO", "c.pro", "/x/"});
  jixtest::ArrayValue arr(JIX_TYP_STRING, paths.data(), 3, sizeof(JIX_STRING));
  JIX_VARIABLE suffix = jixtest::string_scalar(".pro");
  JIX_VARIABLE zero = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 0);
  auto element = [](JIX_VPTR r, int i) {
    auto *s = reinterpret_cast<JIX_STRING *>(r->value.arr->data);
    // An empty element may have a null pointer, from which a std::string must not be built.
    return std::string(s[i].s ? s[i].s : "", static_cast<size_t>(s[i].slen));
  };
  {
    jixtest::Call c("FILE_BASENAME");
    // Without FOLD_CASE the suffix is matched in any letter case, so "b.PRO" loses it as "c.pro"
    // does. "/x/" has no suffix, only its trailing slash goes.
    JIX_VPTR r = c.arg(arr.var()).arg(&suffix).fun(jix::path_file_basename);
    EXPECT_EQ(element(r, 0), "b");
    EXPECT_EQ(element(r, 1), "c");
    EXPECT_EQ(element(r, 2), "x");
  }
  {
    jixtest::Call c("FILE_BASENAME");
    // FOLD_CASE set to 0 differs from leaving it out: the match becomes exact and ".PRO" stays.
    JIX_VPTR r = c.arg(arr.var()).arg(&suffix).kw("FOLD_CASE", &zero).fun(jix::path_file_basename);
    EXPECT_EQ(element(r, 0), "b.PRO");
  }
  {
    JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
    jixtest::Call c("FILE_DIRNAME");
    JIX_VPTR r = c.arg(arr.var()).kw("MARK_DIRECTORY", &one).fun(jix::path_file_dirname);
    EXPECT_EQ(element(r, 0), "/a/");
    EXPECT_EQ(element(r, 1), "./");
    EXPECT_EQ(element(r, 2), "/");
  }
  JIX_VARIABLE scalar_path = jixtest::string_scalar("/a/b");
  jixtest::Call c("FILE_DIRNAME");
  JIX_VPTR r = c.arg(&scalar_path).fun(jix::path_file_dirname);
  // A scalar path has to give a scalar, not an array of one element.
  EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(string_of(r), "/a");
  JIX_VARIABLE number = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 3);
  jixtest::Call bad("FILE_BASENAME");
  bad.arg(&number);
  EXPECT_EQ(jixtest::raised_code([&] { bad.fun(jix::path_file_basename); }), JIX_M_REQSTR);
}

TEST(PathRoutines, PathSep) {
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  struct Case {
    const char *kw1, *kw2;
    const char *expect;
  } cases[] = {{nullptr, nullptr, "/"}, {"SEARCH_PATH", nullptr, ":"}, {"PARENT_DIRECTORY", nullptr, ".."}};
  for (const Case &c : cases) {
    jixtest::Call call("PATH_SEP");
    // With no keyword at all the routine returns the directory separator.
    if (c.kw1) call.kw(c.kw1, &one);
    EXPECT_EQ(string_of(call.fun(jix::path_path_sep)), c.expect);
  }
  jixtest::Call both("PATH_SEP");
  // Each keyword asks for a different string, so setting both is refused and neither is preferred.
  both.kw("SEARCH_PATH", &one).kw("PARENT_DIRECTORY", &one);
  EXPECT_EQ(jixtest::raised_code([&] { both.fun(jix::path_path_sep); }), JIX_M_KEYWORD_CONFLICT);
}

}  // namespace
