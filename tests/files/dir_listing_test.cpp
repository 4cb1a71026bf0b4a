// The directory-listing service: the same entries with and without trailing
// separators, the entry found on opening handed out first, and errno at the
// end and for paths that cannot be listed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/fileop.hpp"

namespace fs = std::filesystem;

namespace {

class DirListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jix_dirlist_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directory(root_ + "/sub");
    std::ofstream(root_ + "/a.txt") << "a";
    std::ofstream(root_ + "/\xc3\xa9t\xc3\xa9.pro") << "b";
  }
  void TearDown() override { fs::remove_all(root_); }
  // Every name of the listing, then errno after the last read.
  std::vector<std::string> list(const std::string &path, int *end_errno) {
    std::vector<std::string> out;
    jix::JIX_DIR_LISTING *l = jix::JIX_DirOpen(path.c_str());
    if (!l) {
      *end_errno = errno;
      return out;
    }
    errno = 0;
    while (const char *n = jix::JIX_DirRead(l)) out.push_back(n);
    *end_errno = errno;
    EXPECT_EQ(jix::JIX_DirClose(l), 0);
    return out;
  }
  std::string root_;
};

TEST_F(DirListingTest, TrailingSeparatorsListTheSameEntriesDotsIncluded) {
  int end = 0;
  std::vector<std::string> plain = list(root_, &end);
  EXPECT_EQ(end, ENOENT);
  std::vector<std::string> sorted = plain;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{".", "..", "a.txt", "sub", "\xc3\xa9t\xc3\xa9.pro"}));
  for (const std::string &p : {root_ + "/", root_ + "///"}) {
    EXPECT_EQ(list(p, &end), plain) << p;
    EXPECT_EQ(end, ENOENT) << p;
  }
  // The wide form takes the same names.
  jix::JIX_DIR_LISTING *w = jix::JIX_DirOpenW((root_ + "/").c_str());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::string(jix::JIX_DirRead(w)), plain.front());
  jix::JIX_DirClose(w);
  // A path of separators alone is the root.
  EXPECT_FALSE(list("//", &end).empty());
}

TEST_F(DirListingTest, PathsThatCannotBeListedSetErrno) {
  struct Case {
    std::string path;
    int error;
  } cases[] = {{root_ + "/missing", ENOENT}, {root_ + "/a.txt", ENOTDIR}, {root_ + "/a.txt/", ENOTDIR}};
  for (const Case &c : cases) {
    errno = 0;
    EXPECT_EQ(jix::JIX_DirOpen(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  // Empty and over-long paths give null and leave errno alone.
  for (const std::string &p : {std::string(), std::string(1023, 'x')}) {
    errno = 1234;
    EXPECT_EQ(jix::JIX_DirOpen(p.c_str()), nullptr);
    EXPECT_EQ(errno, 1234);
  }
  EXPECT_EQ(jix::JIX_DirOpen(nullptr), nullptr);
  // There are no drives to list.
  jix::JIX_DIR_LISTING *d = jix::JIX_DirOpenDrives(1);
  ASSERT_NE(d, nullptr);
  errno = 0;
  EXPECT_EQ(jix::JIX_DirRead(d), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(jix::JIX_DirClose(d), 0);
}

}  // namespace
