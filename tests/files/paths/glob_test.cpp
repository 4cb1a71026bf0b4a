// The glob engine, path-list elements, path-specification expansion and
// the !PATH cache, on a small tree the fixture makes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "files/fileop.hpp"
#include "files/paths/path.hpp"
#include "jix_export.h"
#include "support/own_process.hpp"

namespace {

// The temporary stream is flushed and closed at the end of the statement, so the file holds its
// one byte before the next call lists the directory. A failed open goes unreported.
void touch(const std::string &p) { std::ofstream(p) << "x"; }

// Match callback for JIX_Glob. The data pointer must be a vector of strings; returning 0 lets the
// search go on, while a nonzero return ends it.
int gather(const char *path, void *data) {
  static_cast<std::vector<std::string> *>(data)->emplace_back(path);
  return 0;
}

// Gives each test a directory of its own, so a test may add files without changing what another
// one lists.
class GlobTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jix_glob_XXXXXX";
    // mkdtemp overwrites the X's in place, so tmpl has to be a writable array, and root_ may be
    // taken from it only after the call succeeded.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // mkdir creates one level at a time, so "sub" has to stand before "sub/deep", and the
    // directories before the files put into them.
    for (const char *d : {"sub", "sub/deep", ".hid", "br[x]", "Mixed"}) mkdir(p(d).c_str(), 0755);
    // The names carry the edge cases: "]x" and "br[x]" contain set characters, ".dot" is hidden,
    // and "Mixed/File.PRO" differs from a lower-case pattern only in letter case.
    for (const char *f : {"abf", "acdf", "acef", "a.pro", "b.pro", "c.txt", ".dot", "]x", "sub/s.pro",
                          "br[x]/in.pro", "Mixed/File.PRO"})
      touch(p(f));
  }
  void TearDown() override {
    JIX_ERRSTATE es{};
    JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, root_.c_str(), MSG_SUPPRESS, &es);
  }
  std::string p(const std::string &leaf) const { return root_ + "/" + leaf; }
  // The matches of a pattern below the root, as leaf names, sorted unless
  // the order is what is tested.
  std::vector<std::string> glob(const std::string &pattern, int flags, bool sorted = true, int protect = 0) {
    std::vector<std::string> out;
    std::string full = root_ + "/" + pattern;
    // protect counts characters of the pattern alone, so the root and its slash are added. With
    // the 20-character root, protect 5 gives 26, which covers the root, the slash and "br[x]". At
    // 0 the root is read as pattern text too, which is harmless as it has no wildcard.
    JIX_Glob(full.c_str(), protect ? static_cast<int>(root_.size()) + 1 + protect : 0, flags, gather, nullptr, &out);
    // Cutting the root and its slash makes the results independent of the random directory name.
    for (std::string &s : out) s.erase(0, root_.size() + 1);
    if (sorted) std::sort(out.begin(), out.end());
    return out;
  }
  std::string root_;
};

using V = std::vector<std::string>;

TEST_F(GlobTree, PatternsMatchAgainstTheListing) {
  struct Case {
    const char *pattern;
    int flags;
    V expect;
  } cases[] = {
      {"*.pro", 0, {"a.pro", "b.pro"}},
      {"?.pro", 0, {"a.pro", "b.pro"}},
      {"[ab].pro", 0, {"a.pro", "b.pro"}},
      {"[!a-b]*", 0, {"Mixed", "]x", "c.txt", "sub"}},
      {"[^a]*.*", 0, {"b.pro", "c.txt"}},
      {"[]x]*", 0, {"]x"}},  // the first member may be ']'
      {"br[x", 0, {}},       // no closing ']': a literal '[' matching nothing here
      {"*", 0, {"Mixed", "]x", "a.pro", "abf", "acdf", "acef", "b.pro", "br[x]", "c.txt", "sub"}},
      {"*",
       JIX_GLOB_PERIOD,
       {".dot", ".hid", "Mixed", "]x", "a.pro", "abf", "acdf", "acef", "b.pro", "br[x]", "c.txt", "sub"}},
      {".*", 0, {".", "..", ".dot", ".hid"}},  // a leading literal '.' matches them always
      {"*/*.pro", 0, {"br[x]/in.pro", "sub/s.pro"}},
      {"sub", JIX_GLOB_MARK, {"sub/"}},
      {"mixed/file.pro", 0, {}},
      {"mixed/file.pro", JIX_GLOB_FOLD_CASE, {"Mixed/File.PRO"}},  // spelled as the file system does
      {"nothing", 0, {}},
      {"br\\[x]/*", JIX_GLOB_QUOTE, {"br[x]/in.pro"}},
  };
  for (const Case &c : cases) {
    V got = glob(c.pattern, c.flags);
    V want = c.expect;
    // Both sides are sorted by byte value, which puts "Mixed" before "]x" and that before "a.pro",
    // so the table may list its names in another order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.pattern;
  }
}

TEST_F(GlobTree, BracesExpandInOrderAndUnclosedOnesAreLiteral) {
  // Left unsorted, since the order is the point: alternatives come out from left to right and the
  // nested pair expands in its place, giving abf, then acdf and acef.
  EXPECT_EQ(glob("a{b,c{d,e}}f", JIX_GLOB_BRACE, false), (V{"abf", "acdf", "acef"}));
  // The listing would sort b.pro first; c.txt leads because its alternative does.
  EXPECT_EQ(glob("{c,b}.*", JIX_GLOB_BRACE, false), (V{"c.txt", "b.pro"}));
  // These two files are made here and not in the fixture, where they would also turn up among the
  // matches of "*".
  touch(p("{}"));
  touch(p("a{b"));
  EXPECT_EQ(glob("a{b", JIX_GLOB_BRACE), (V{"a{b"}));
  // A pattern that is exactly "{}" names the file of that name.
  char old[1025];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The glob helper puts the root before its pattern, so the pattern could never be exactly "{}".
  // A relative search from inside the root avoids that.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  V out;
  JIX_Glob("{}", 0, JIX_GLOB_BRACE, gather, nullptr, &out);
  EXPECT_EQ(out, V{"{}"});
  // The working directory belongs to the whole process, and TearDown deletes this one, so it is
  // put back first.
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(GlobTree, ProtectedPrefixIsLiteral) {
  // "br[x]" as a pattern is a set; protected it is the directory's name.
  EXPECT_EQ(glob("br[x]/*.pro", 0), V{});
  EXPECT_EQ(glob("br[x]/*.pro", 0, true, 5), (V{"br[x]/in.pro"}));
}

TEST_F(GlobTree, CallbackStopsTheSearch) {
  int seen = 0;
  // A lambda without captures converts to a plain function pointer, so the counter has to travel
  // through data.
  auto stop = [](const char *, void *data) {
    ++*static_cast<int *>(data);
    return 1;
  };
  std::string pattern = root_ + "/*";
  // The pattern has ten matches, so a count of 1 shows that the search ended at the first. A
  // search ended by its callback returns 0, one that runs through returns 1.
  EXPECT_EQ(JIX_Glob(pattern.c_str(), 0, 0, stop, nullptr, &seen), 0);
  EXPECT_EQ(seen, 1);
}

TEST_F(GlobTree, UnreadableDirectoryGoesToTheErrorCallback) {
  // Root may read a directory whatever its mode bits say, so the chmod below would cause no error.
  if (geteuid() == 0) JIX_SKIP_FOR_MACHINE() << "permission checks do not fail for root";
  chmod(p("sub").c_str(), 0);
  struct Seen {
    int err = 0;
  } seen;
  auto on_error = [](const char *, int err, void *data) {
    static_cast<Seen *>(data)->err = err;
    return 1;
  };
  std::string pattern = root_ + "/sub/*";
  std::vector<std::string> out;
  EXPECT_EQ(JIX_Glob(pattern.c_str(), 0, 0, gather, nullptr, &out), 1) << "skipped without an error callback";
  // One data pointer serves the callbacks, and here on_error is the one that reads it. Its return
  // of 1 ends the search, hence the result 0.
  EXPECT_EQ(JIX_Glob(pattern.c_str(), 0, 0, gather, on_error, &seen), 0);
  EXPECT_NE(seen.err, 0);
  // TearDown must be able to list the directory to delete it. The checks above are EXPECT and not
  // ASSERT, so a failure still reaches this line.
  chmod(p("sub").c_str(), 0755);
}

// ---- Path lists ------------------------------------------------------------------

TEST(PathSegments, OptionsTrimSkipAndMark) {
  struct Case {
    const char *list;
    // The options are bits that combine. With 7, " /a :: /b/ \t" loses its blanks and its empty
    // element, and a separator is added to "/a" but not doubled on "/b/". Without options "a::b"
    // keeps the empty middle element, yet the final colon of "a:" opens no further one.
    int options;
    V expect;
  } cases[] = {
      {" /a :: /b/ \t", 7, {"/a/", "/b/"}},
      {":x", JIX_FILEPATH_SEG_ADD_SEP, {"./", "x/"}},
      {"a::b", 0, {"a", "", "b"}},
      {"a:", 0, {"a"}},
      {"   ", 2, {}},
      {"", 0, {}},
  };
  for (const Case &c : cases) {
    V got;
    // Each call moves the cursor past the element it returns, so every case needs a fresh one.
    const char *cursor = c.list;
    char element[1026];
    while (JIX_FilePathGetNextSegment(c.options, &cursor, element)) got.emplace_back(element);
    EXPECT_EQ(got, c.expect) << '"' << c.list << '"';
  }
  EXPECT_EQ(JIX_FilePathGetNextSegment(0, nullptr, nullptr), 0);
}

// ---- Specifications and the cache ------------------------------------------------

class SearchPath : public GlobTree {
 protected:
  void SetUp() override {
    // The base version builds the tree and has to run first, as this override replaces it. The
    // cache outlives a single test, so it is switched on and emptied each time.
    GlobTree::SetUp();
    JIX_PathCacheEnable(1);
    JIX_PathCacheClear();
  }
};

TEST_F(SearchPath, TreesListSubdirectoriesFirstAndOnlyWhatQualifies) {
  mkdir(p("sub/CVS").c_str(), 0755);
  touch(p("sub/CVS/v.pro"));
  mkdir(p("sub/deep/lib.dat").c_str(), 0755);
  touch(p("sub/deep/lib.dat/x.pro"));  // a folder named like data is passed over
  // The leading "+" asks for the whole tree. Only sub itself qualifies: deep has no .pro file yet,
  // and the .pro files in CVS and lib.dat do not count.
  V got = jix::fillpath_expand(JIX_FILLPATH_PROGRAM, "+" + root_ + "/sub", nullptr);
  EXPECT_EQ(got, V{p("sub")});
  touch(p("sub/deep/d.pro"));
  // Without this the new file could be missed, because a cached listing does not notice files made
  // later.
  JIX_PathCacheClear();
  got = jix::fillpath_expand(JIX_FILLPATH_PROGRAM, "+" + root_ + "/sub", nullptr);
  EXPECT_EQ(got, (V{p("sub/deep"), p("sub")}));
  got = jix::fillpath_expand(JIX_FILLPATH_ALL, "+" + root_ + "/sub", nullptr);
  EXPECT_EQ(got.size(), 2u) << "every listable directory but the ignored ones";
}

TEST_F(SearchPath, PlainElementsTokensAndDuplicates) {
  char cwd[1025];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string a = p("sub"), b = p("Mixed");
  // The empty element between the colons stands for the current directory. Plain elements are not
  // tested for existence: "mixed" is kept although the fixture made only "Mixed".
  V got = jix::fillpath_expand(JIX_FILLPATH_PROGRAM, a + "::" + b + ":" + a + ":" + root_ + "/mixed", nullptr);
  EXPECT_EQ(got, (V{a, cwd, b, p("mixed")})) << "the same text once; another letter case is another entry";
  // Tokens in any letter case; a bracketed text that is no token stays.
  got = jix::fillpath_expand(JIX_FILLPATH_ALL, root_ + "/<jix_bin_dirname>:" + root_ + "/<none>", nullptr);
  EXPECT_EQ(got, (V{p("bin.x86_64"), p("<none>")}));
  // An unset distribution directory contributes nothing, not the system's /lib.
  EXPECT_EQ(jix::fillpath_expand(JIX_FILLPATH_PROGRAM, "<JIX_DEFAULT>", nullptr), V{});
  EXPECT_EQ(jix::fillpath_expand(JIX_FILLPATH_ALL, "<JIX_DEFAULT>", nullptr), V{});
}

TEST_F(SearchPath, CacheAnswersFromTheListingUntilCleared) {
  JIX_PATH_CACHE_DIR *rec = nullptr;
  std::string dir = p("sub");
  ASSERT_EQ(JIX_PathCacheAddDir(dir.c_str(), &rec, MSG_LONGJMP, nullptr), 1);
  char found[1025];
  ASSERT_EQ(JIX_PathCacheLookup(rec, "s.pro", found), 1);
  EXPECT_EQ(std::string(found), p("sub/s.pro"));
  touch(p("sub/new.pro"));
  // A null result buffer asks only whether the file is known, without returning its path.
  EXPECT_EQ(JIX_PathCacheLookup(rec, "new.pro", nullptr), 0) << "made after the directory was cached";
  JIX_PathCacheClear();
  // The record is fetched again after the clear, this time with a trailing slash, which is
  // accepted as well.
  ASSERT_EQ(JIX_PathCacheAddDir((dir + "/").c_str(), &rec, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_PathCacheLookup(rec, "new.pro", nullptr), 1);
  // Relative directories are never cached; a disabled cache caches nothing.
  EXPECT_EQ(JIX_PathCacheAddDir("sub", &rec, MSG_LONGJMP, nullptr), 0);
  // The call returns the previous state, so switching off gives 1 and switching on again gives 0.
  EXPECT_EQ(JIX_PathCacheEnable(0), 1);
  EXPECT_EQ(JIX_PathCacheAddDir(p("Mixed").c_str(), &rec, MSG_LONGJMP, nullptr), 0);
  EXPECT_EQ(JIX_PathCacheEnable(1), 0);
}

TEST_F(SearchPath, FreeingARecordForgetsItsFiles) {
  JIX_PATH_CACHE_DIR *rec = nullptr;
  ASSERT_EQ(JIX_PathCacheAddDir(p("sub").c_str(), &rec, MSG_LONGJMP, nullptr), 1);
  ASSERT_EQ(JIX_PathCacheLookup(rec, "s.pro", nullptr), 1);
  // Without remove the record stays registered but holds no file.
  jix::JIX_PathCacheFreeDir(rec, 0);
  JIX_PATH_CACHE_DIR *again = nullptr;
  EXPECT_EQ(JIX_PathCacheAddDir(p("sub").c_str(), &again, MSG_LONGJMP, nullptr), 1);
  // The same pointer shows that the registered record was reused, and the failed lookup below that
  // its directory was not listed a second time.
  EXPECT_EQ(again, rec);
  EXPECT_EQ(JIX_PathCacheLookup(again, "s.pro", nullptr), 0);
  // Dropping it removes the entry, so the directory is listed anew.
  touch(p("sub/late.pro"));
  jix::JIX_PathCacheDrop(again);
  // The dropped record must not be used again, so the pointer is renewed here before the lookups.
  ASSERT_EQ(JIX_PathCacheAddDir(p("sub").c_str(), &again, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_PathCacheLookup(again, "late.pro", nullptr), 1);
  EXPECT_EQ(JIX_PathCacheLookup(again, "s.pro", nullptr), 1);
  jix::JIX_PathCacheDrop(nullptr);  // nothing to drop
}

TEST_F(GlobTree, DirectoryListingHandsOutEveryName) {
  jix::JIX_DIR_LISTING *l = jix::JIX_DirOpen(p("sub").c_str());
  ASSERT_NE(l, nullptr);
  V names;
  while (const char *n = jix::JIX_DirRead(l)) names.emplace_back(n);
  EXPECT_EQ(jix::JIX_DirRead(l), nullptr) << "stays at the end";
  jix::JIX_DirClose(l);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (V{".", "..", "deep", "s.pro"}));
  // Two listings at once keep their own places.
  l = jix::JIX_DirOpen(p("Mixed").c_str());
  jix::JIX_DIR_LISTING *other = jix::JIX_DirOpen(p("sub/deep").c_str());
  ASSERT_NE(l, nullptr);
  ASSERT_NE(other, nullptr);
  V seen, empty;
  while (const char *n = jix::JIX_DirRead(l)) {
    seen.emplace_back(n);
    // One read here for each name in Mixed: that directory yields three names and this one two, so
    // the third read meets the end while the other listing still goes on.
    if (const char *m = jix::JIX_DirRead(other)) empty.emplace_back(m);
  }
  jix::JIX_DirClose(l);
  jix::JIX_DirClose(other);
  std::sort(seen.begin(), seen.end());
  std::sort(empty.begin(), empty.end());
  EXPECT_EQ(seen, (V{".", "..", "File.PRO"}));
  EXPECT_EQ(empty, (V{".", ".."}));
  // Cleared first, so that the code tested below must come from the failed open.
  errno = 0;
  EXPECT_EQ(jix::JIX_DirOpen(p("nowhere").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(jix::JIX_DirOpen(p("c.txt").c_str()), nullptr);
  EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(SearchPath, MarkerFileMakesADirectoryUncachable) {
  // The marker has to exist before the first attempt to add the directory, since a cached listing
  // is not refreshed.
  touch(p("sub/jix_nocache"));
  JIX_PATH_CACHE_DIR *rec = nullptr;
  EXPECT_EQ(JIX_PathCacheAddDir(p("sub").c_str(), &rec, MSG_LONGJMP, nullptr), 0);
  EXPECT_EQ(JIX_PathCacheAddDir(p("sub").c_str(), &rec, MSG_LONGJMP, nullptr), 0) << "and stays so";
  EXPECT_EQ(JIX_PathCacheLookup(rec, "s.pro", nullptr), 0);
}

}  // namespace
