// File status and tests, the file-system operations and the stream copies,
// on a small tree the fixture makes: files, an empty file, a directory with
// a program file and a hidden file, a symbolic link, a dangling link and a
// file without read permission.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "files/fileop.hpp"
#include "files/streams/io_buf.hpp"
#include "files/streams/sfile.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

// Empty output sink: while it is on top of the handler stack, text the operations print is dropped
// instead of landing in the test report.
void discard(int, char *, int) {}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller goes on. Binary mode keeps CR and LF as given, and an existing
// file is truncated.
void write_file(const std::string &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }
// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// checks that the file is there.
std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// lstat looks at the name itself and does not follow it, so a dangling link counts as existing.
// With stat, a link left behind by a delete could pass for removed.
bool exists(const std::string &p) {
  struct stat sb {};
  return lstat(p.c_str(), &sb) == 0;
}

class FileOps : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test body, so a test may rename, overwrite or delete parts of
  // the tree without touching the next one.
  void SetUp() override {
    JIX_ToutPush(discard);
    JIX_IOBufInit();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/jix_fileop_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    write_file(p("a.txt"), "one\ntwo\n");
    write_file(p("empty.dat"), "");
    mkdir(p("sub").c_str(), 0755);
    write_file(p("sub/b.pro"), "pro b\nend\n");
    write_file(p("sub/.hid"), "h");
    // Both link targets are absolute paths from p(), so the links resolve the same whatever the
    // working directory is.
    symlink(p("a.txt").c_str(), p("link").c_str());
    symlink(p("missing").c_str(), p("dangling").c_str());
    write_file(p("secret"), "s");
    // Mode 0 comes after the write, since an ordinary user could no longer open the file for
    // writing with it.
    chmod(p("secret").c_str(), 0);
  }
  void TearDown() override {
    JIX_ERRSTATE es{};
    // Runs while discard is still pushed, so messages from the clean-up are dropped too. The mode
    // 0 file is no obstacle: removing a name takes write permission on its directory, not on the
    // file.
    JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, root_.c_str(), MSG_SUPPRESS, &es);
    JIX_ToutPop();
  }
  // The leaf is appended unchanged, so "sub/" keeps its trailing separator and an empty leaf gives
  // the root with a separator, not an empty path.
  std::string p(const std::string &leaf) const { return root_ + "/" + leaf; }
  // The code a failing operation reports with MSG_LONGJMP (0 when it passes).
  template <class F> static int code_of(F &&f) { return jixtest::raised_code(f); }
  std::string root_;
};

// The effective user counts here, because permission checks use it and not the user who started
// the process.
bool is_root() { return geteuid() == 0; }

// ---- Status and tests -----------------------------------------------------------

TEST_F(FileOps, TestsByKindAccessAndLength) {
  // A zero in kind, access or zero makes no demand, so a row of zeros asks whether the name exists
  // at all. With zero set, the file must also be empty: empty.dat passes and a.txt does not.
  struct Case {
    const char *leaf;
    int kind, access, zero;
    int expect;
  } cases[] = {
      {"a.txt", 0, 0, 0, 1},
      {"a.txt", JIX_FILEOP_KIND_REGULAR, JIX_FILEOP_ACCESS_READ | JIX_FILEOP_ACCESS_WRITE, 0, 1},
      {"a.txt", JIX_FILEOP_KIND_DIR, 0, 0, 0},
      {"sub", JIX_FILEOP_KIND_DIR, JIX_FILEOP_ACCESS_WRITE, 0, 1},
      {"sub", JIX_FILEOP_KIND_REGULAR, 0, 0, 0},
      {"empty.dat", 0, 0, 1, 1},
      {"a.txt", 0, 0, 1, 0},
      {"link", JIX_FILEOP_KIND_REGULAR, 0, 0, 1},  // a link is tested as what it names
      {"dangling", 0, 0, 0, 0},
      {"nothing", 0, 0, 0, 0},
      {"sub/", JIX_FILEOP_KIND_DIR, 0, 0, 1},
  };
  // With MSG_SUPPRESS a missing name comes back as 0 instead of unwinding, so the rows for absent
  // and dangling names fit the same loop.
  for (const Case &c : cases)
    EXPECT_EQ(JIX_FileOpTest(p(c.leaf).c_str(), c.kind, 0, c.access, c.zero, 0, 0, nullptr, MSG_SUPPRESS), c.expect)
        << c.leaf;
}

// Taking the status needs search permission on the directories of the path and none on the file
// itself, so the call succeeds for a mode 0 file and the lack of access shows in the access bits.
TEST_F(FileOps, UnreadableFileHasNoReadAccess) {
  // Root may read a file whatever its mode bits say, so the access bit would be set and the check
  // below would fail.
  if (is_root()) JIX_SKIP_FOR_MACHINE() << "permission checks do not fail for root";
  JIX_FILEOP_STAT st{};
  JIX_ERRSTATE es{};
  ASSERT_EQ(JIX_FileOpStat(p("secret").c_str(), &st, 0, 0, MSG_SUPPRESS, &es), 1);
  EXPECT_EQ(st.access & JIX_FILEOP_ACCESS_READ, 0u);
  EXPECT_EQ(st.mode, 0u);
}

TEST_F(FileOps, StatOfMissingNameReportsStatusError) {
  JIX_FILEOP_STAT st{};
  // MSG_LONGJMP makes the failure unwind out of the call; code_of catches that and hands back the
  // message code.
  EXPECT_EQ(code_of([&] { JIX_FileOpStat(p("nothing").c_str(), &st, 0, 0, MSG_LONGJMP, nullptr); }),
            JIX_M_FILE_CNTGETSTAT);
  // No permission set equals -1, so the comparison below also proves that the call wrote to mode.
  int mode = -1;
  EXPECT_EQ(JIX_FileOpTest(p("a.txt").c_str(), 0, 0, 0, 0, 0, 0, &mode, MSG_SUPPRESS), 1);
  struct stat sb {};
  // The wanted value comes from stat because the mode of a new file depends on the umask: 0666
  // under umask 022 gives 0644.
  stat(p("a.txt").c_str(), &sb);
  EXPECT_EQ(mode, static_cast<int>(sb.st_mode & 0777)) << "the permission bits are handed out";
}

TEST_F(FileOps, WorkingAndProgramDirectories) {
  char buf[1025];
  ASSERT_EQ(JIX_FileOpGetWorkingDir(buf, MSG_RET), 1);
  char cwd[1025];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(buf, cwd);
  JIX_FileOpExeDir(buf);
  // Fatal on purpose: with an empty string the index strlen - 1 below would lie outside the
  // buffer.
  ASSERT_GT(std::strlen(buf), 0u);
  EXPECT_EQ(buf[std::strlen(buf) - 1], '/');
}

// ---- Directories and deletion ---------------------------------------------------

TEST_F(FileOps, MkdirMakesParentsAndRefusesAFile) {
  // Neither x nor x/y exists yet, so this one call has to make three levels.
  EXPECT_EQ(JIX_FileOpMkdir(p("x/y/z").c_str(), 0777, MSG_LONGJMP, nullptr), 1);
  EXPECT_TRUE(JIX_FileOpIsDir(p("x/y/z").c_str(), 0));
  EXPECT_EQ(JIX_FileOpMkdir(p("x/y").c_str(), 0777, MSG_LONGJMP, nullptr), 1) << "an existing directory is fine";
  EXPECT_EQ(code_of([&] { JIX_FileOpMkdir(p("a.txt").c_str(), 0777, MSG_LONGJMP, nullptr); }), JIX_M_FILE_CNTMKDIR);
}

TEST_F(FileOps, DeleteNeedsRecursiveForATreeAndAllowsMissingNames) {
  // The refused delete comes first and must leave the tree whole, since the recursive delete
  // further down works on the same directory.
  EXPECT_EQ(code_of([&] { JIX_FileOpDelete(0, p("sub").c_str(), MSG_LONGJMP, nullptr); }), JIX_M_FILE_CNTDELETE);
  EXPECT_TRUE(exists(p("sub/b.pro")));
  EXPECT_EQ(code_of([&] { JIX_FileOpDelete(0, p("nothing").c_str(), MSG_LONGJMP, nullptr); }), JIX_M_FILE_CNTDELETE);
  EXPECT_EQ(JIX_FileOpDelete(JIX_FILEOP_RM_ALLOW_NONEXISTENT | JIX_FILEOP_RM_VERBOSE, p("nothing").c_str(),
                             MSG_LONGJMP, nullptr),
            1);
  EXPECT_EQ(JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, p("sub").c_str(), MSG_LONGJMP, nullptr), 1);
  EXPECT_FALSE(exists(p("sub")));
}

// A link inside the tree that points out of it is removed as a link: what it
// points at is left alone.
TEST_F(FileOps, RecursiveDeleteNeverFollowsALinkOutOfTheTree) {
  // This directory lies outside root_, so TearDown does not reach it; the test removes it itself
  // at the end.
  char tmpl[] = "/tmp/jix_fileop_out_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string outside = tmpl;
  write_file(outside + "/keep.txt", "keep");
  mkdir(p("tree").c_str(), 0755);
  // One link names a directory and one a file. The first is the critical one: a walk that asked
  // stat instead of lstat would take it for a subdirectory and empty the outside directory.
  symlink(outside.c_str(), p("tree/to_outside").c_str());
  symlink((outside + "/keep.txt").c_str(), p("tree/to_file").c_str());
  EXPECT_EQ(JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, p("tree").c_str(), MSG_LONGJMP, nullptr), 1);
  EXPECT_FALSE(exists(p("tree")));
  EXPECT_EQ(read_file(outside + "/keep.txt"), "keep");
  // A link to a directory named directly is removed as the link.
  symlink(outside.c_str(), p("dirlink").c_str());
  // RECURSIVE would permit emptying a real directory, so the file still being readable afterwards
  // shows that the link was not entered.
  EXPECT_EQ(JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, p("dirlink").c_str(), MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(read_file(outside + "/keep.txt"), "keep");
  // rmdir accepts an empty directory only, so the file has to go first.
  unlink((outside + "/keep.txt").c_str());
  rmdir(outside.c_str());
}

TEST_F(FileOps, ChmodSetsTheModeAndReportsAMissingFile) {
  ASSERT_EQ(JIX_FileOpChmod(p("a.txt").c_str(), 0600, MSG_LONGJMP, nullptr), 1);
  struct stat sb {};
  stat(p("a.txt").c_str(), &sb);
  // The mask drops the file type bits: a regular file of mode 0600 has st_mode 0100600, and 0777
  // leaves 0600.
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  EXPECT_EQ(code_of([&] { JIX_FileOpChmod(p("nothing").c_str(), 0600, MSG_LONGJMP, nullptr); }),
            JIX_M_FILE_CNTSETMODE);
}

// ---- Copy and move ------------------------------------------------------------------

TEST_F(FileOps, CopyOutcomes) {
  // dst holds a file named a.txt and dst2 a directory of that name. Copying a.txt into them
  // therefore meets an existing file in one case and a directory where the file should go in the
  // other.
  mkdir(p("dst").c_str(), 0755);
  write_file(p("dst/a.txt"), "old");
  mkdir(p("dst2").c_str(), 0755);
  mkdir(p("dst2/a.txt").c_str(), 0755);
  struct Case {
    const char *src, *dst;
    int options;
    int code;  // 0: succeeds
  } cases[] = {
      {"a.txt", "dst", 0, JIX_M_FILE_CP_DSTEXISTS},
      {"a.txt", "dst", JIX_FILEOP_CP_OVERWRITE, 0},
      {"a.txt", "dst2", 0, JIX_M_FILE_CP_CNTCREDIR},
      {"a.txt", "a.txt", 0, JIX_M_FILE_CP_SAMEFILE},
      {"a.txt", "link", 0, JIX_M_FILE_CP_SAMEFILE},  // another name of the same file
      {"a.txt", "a.txt", JIX_FILEOP_CP_ALLOW_SAME, 0},
      {"sub", "copy", 0, JIX_M_FILE_CP_SRCDIR},
      {"a.txt", "nodir", JIX_FILEOP_CP_REQUIRE_DIRECTORY, JIX_M_FILE_CP_REQDIRDST},
      {"a.txt", "empty.dat", JIX_FILEOP_CP_REQUIRE_DIRECTORY, JIX_M_FILE_CP_REQDIRDST},
      {"nothing", "x", 0, JIX_M_FILE_CNTGETSTAT},
      {"a.txt", "", 0, JIX_M_FILE_NULLNAME},
  };
  // The rows share one tree and run in order, so a row that succeeds changes what later rows find.
  for (const Case &c : cases) {
    // An empty destination is passed as it is; p("") would give the root directory and the null
    // name case would not be reached.
    std::string dst = *c.dst ? p(c.dst) : std::string();
    EXPECT_EQ(
        code_of([&] { JIX_FileOpCopyMove(0, c.options, p(c.src).c_str(), dst.c_str(), MSG_LONGJMP, nullptr); }),
        c.code)
        << c.src << " -> " << c.dst;
  }
  // The text "old" has been replaced by the row with OVERWRITE.
  EXPECT_EQ(read_file(p("dst/a.txt")), "one\ntwo\n");
}

TEST_F(FileOps, RecursiveCopyMakesOrMergesATree) {
  int rec = JIX_FILEOP_CP_RECURSIVE;
  // The target does not exist, so it becomes the copy itself: sub/b.pro arrives as copy/b.pro,
  // without a sub level.
  ASSERT_EQ(JIX_FileOpCopyMove(0, rec, p("sub").c_str(), p("copy").c_str(), MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(read_file(p("copy/b.pro")), "pro b\nend\n");
  EXPECT_EQ(read_file(p("copy/.hid")), "h");
  // Into an existing directory the tree keeps its name.
  mkdir(p("into").c_str(), 0755);
  ASSERT_EQ(JIX_FileOpCopyMove(0, rec, p("sub").c_str(), p("into").c_str(), MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(read_file(p("into/sub/b.pro")), "pro b\nend\n");
  // Again: the existing copy is merged into, its files overwritten.
  write_file(p("into/sub/b.pro"), "changed");
  ASSERT_EQ(JIX_FileOpCopyMove(0, rec | JIX_FILEOP_CP_OVERWRITE, p("sub").c_str(), p("into").c_str(), MSG_LONGJMP,
                               nullptr),
            1);
  EXPECT_EQ(read_file(p("into/sub/b.pro")), "pro b\nend\n");
}

TEST_F(FileOps, MoveRenamesAndRefusesAnExistingTarget) {
  // The first argument selects a move with 1 and a copy with 0.
  ASSERT_EQ(JIX_FileOpCopyMove(1, 0, p("a.txt").c_str(), p("moved.txt").c_str(), MSG_LONGJMP, nullptr), 1);
  EXPECT_FALSE(exists(p("a.txt")));
  EXPECT_EQ(read_file(p("moved.txt")), "one\ntwo\n");
  // The refused move must leave moved.txt in place, because the next move takes it as its source.
  EXPECT_EQ(code_of([&] {
              JIX_FileOpCopyMove(1, 0, p("moved.txt").c_str(), p("empty.dat").c_str(), MSG_LONGJMP, nullptr);
            }),
            JIX_M_FILE_CP_DSTEXISTS);
  // Into a directory under the source's name; RECURSIVE is no option of a move.
  ASSERT_EQ(
      JIX_FileOpCopyMove(1, JIX_FILEOP_CP_RECURSIVE, p("moved.txt").c_str(), p("sub").c_str(), MSG_LONGJMP, nullptr),
      1);
  EXPECT_TRUE(exists(p("sub/moved.txt")));
}

// ---- Line counts and stream copies ---------------------------------------------

TEST_F(FileOps, CountLinesByLineEnds) {
  // CR LF, a lone CR and a lone LF are each one line end, and text after the last end counts as
  // one more line. So "a\nb" is one end plus a rest, 2, and "a\nb\n" is two ends and no rest, also
  // 2.
  struct Case {
    const char *bytes;
    JIX_LONG64 lines;
  } cases[] = {{"a\nb", 2}, {"a\nb\n", 2}, {"a\r\nb\r\n", 2}, {"a\rb", 2}, {"a\r\r", 2},
               {"\r", 1},   {"\n\n", 2},   {"", 0},           {"x", 1}};
  for (const Case &c : cases) {
    write_file(p("lines"), c.bytes);
    // Starting from -1 shows that the 0 for the empty file was stored by the call.
    JIX_LONG64 n = -1;
    ASSERT_EQ(JIX_FileOpCountLines(p("lines").c_str(), 0, &n, MSG_LONGJMP, nullptr), 1);
    EXPECT_EQ(n, c.lines) << testing::PrintToString(std::string(c.bytes));
  }
  JIX_LONG64 n = 0;
  EXPECT_NE(code_of([&] { JIX_FileOpCountLines(p("nothing").c_str(), 0, &n, MSG_LONGJMP, nullptr); }), 0);
}

// Opening with MSG_LONGJMP unwinds on failure, so callers use the result without testing it for
// null.
JIX_SFILE *open_stream(const std::string &name, int mode) {
  return JIX_SFileOpen(JIX_FILE_UNIT_NONE, name.c_str(), mode, 0, 0, 0, nullptr, MSG_LONGJMP, nullptr);
}
void close_stream(JIX_SFILE *s) { JIX_SFileClose(s, 1, nullptr, MSG_LONGJMP, nullptr); }

TEST_F(FileOps, StreamCopiesStopAtTheCountOrTheEnd) {
  // Lines read end with CR LF, a lone CR or LF; each line copied ends with
  // the platform's line end.
  write_file(p("src"), "l1\r\nl2\rl3\n");
  JIX_SFILE *in = open_stream(p("src"), JIX_FILE_ACCESS_R);
  JIX_SFILE *out = open_stream(p("out"), JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW);
  JIX_FILEINT moved = -1;
  // Two lines are "l1" with CR LF and "l2" with a lone CR; moved counts lines here, not bytes.
  ASSERT_EQ(JIX_FileOpCopyLines(in, out, 2, &moved, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(moved, 2);
  // A count of -1 sets no limit, and reaching the end is then no error. The copy goes on where the
  // line copy stopped, so the rest is "l3\n", 3 bytes.
  ASSERT_EQ(JIX_FileOpCopyBytes(in, out, -1, &moved, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(moved, 3) << "the rest of the source, quietly to its end";
  // Closed before the file is read back by name, so that anything still buffered in the stream is
  // in the file.
  close_stream(out);
  EXPECT_EQ(read_file(p("out")), "l1\nl2\nl3\n") << "copied lines end with the platform's LF";
  // A counted copy that meets the end copies what there is and reports it.
  JIX_SFileSeek(in, 0, 0, MSG_LONGJMP, nullptr);
  out = open_stream(p("out2"), JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW);
  EXPECT_EQ(code_of([&] { JIX_FileOpCopyBytes(in, out, 100, &moved, MSG_LONGJMP, nullptr); }), JIX_M_FILE_EOF);
  // The source has 4 + 3 + 3 = 10 bytes. The count is stored although the call ends by unwinding.
  EXPECT_EQ(moved, 10);
  JIX_SFileSeek(in, 0, 0, MSG_LONGJMP, nullptr);
  // Without a destination the lines are just passed over and counted: five are asked for and three
  // are there.
  EXPECT_EQ(code_of([&] { JIX_FileOpCopyLines(in, nullptr, 5, &moved, MSG_LONGJMP, nullptr); }), JIX_M_FILE_EOF);
  EXPECT_EQ(moved, 3);
  close_stream(out);
  close_stream(in);
  EXPECT_EQ(read_file(p("out2")), "l1\r\nl2\rl3\n") << "bytes are copied as they are";
}

TEST_F(FileOps, TemporaryFileVanishesWhenClosed) {
  JIX_SFILE *s = JIX_FileOpTempFile(nullptr);
  ASSERT_NE(s, nullptr);
  // The name is copied because the stream is used up by the read below, while the name is still
  // needed to see that the file has gone.
  std::string name = JIX_SFileGetName(s);
  EXPECT_NE(name.find("jix_tmp_"), std::string::npos);
  EXPECT_TRUE(exists(name));
  JIX_SFileWrite("x\ny\n", 1, 4, s, MSG_LONGJMP, nullptr);
  JIX_VARIABLE lines{};
  // The read covers the file from its start although the write left the position at the end,
  // giving two lines. The file is gone after this call, without a close made by the test.
  EXPECT_EQ(JIX_FileReadLinesToStrArray(s, &lines), 2);
  EXPECT_FALSE(exists(name));
  ASSERT_TRUE(lines.flags & JIX_VAR_ARRAY);
  EXPECT_EQ(std::string(reinterpret_cast<JIX_STRING *>(lines.value.arr->data)[1].s), "y");
  // The array of strings was made by the read, and the test has to release it.
  JIX_Delvar(&lines);
}

TEST_F(FileOps, ChangeDirectoryExpandsAndReports) {
  char old[1025], buf[1025];
  // The working directory belongs to the whole process, so it is kept here and restored at the
  // end; otherwise later tests would start in a directory that TearDown removes.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The ".." step is resolved in the path handed back, so root/sub/../sub becomes root/sub.
  ASSERT_EQ(JIX_FileOpChangeDir(p("sub/../sub").c_str(), buf, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(std::string(buf), p("sub"));
  EXPECT_EQ(code_of([&] { JIX_FileOpChangeDir(p("nothing").c_str(), buf, MSG_LONGJMP, nullptr); }), JIX_M_CNTCNGDIR);
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
