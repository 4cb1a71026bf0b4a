// Files written beside their target: what an ending signal leaves, and what
// a later writer in the folder removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/replace_file.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"

namespace {

namespace fs = std::filesystem;

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("jix_replace_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "t.sav").string();
    std::ofstream(target_) << "old";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A file as a writer that is gone left it: not written to for two hours.
  void make_left(const std::string &name) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << "partial";
    const timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  fs::path dir_;
  std::string target_;
};

// A child starts writing the new file and is ended by the signal: it ends
// by that signal, the new file is gone, the old one is as it was. Every
// signal whose default action ends the process, those sent by other
// processes and those of faults alike.
TEST_F(ReplaceFileTest, EndingSignalRemovesTheFileBeingWritten) {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                              SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGRTMIN,  SIGRTMAX};
  for (int number : signals) {
    SCOPED_TRACE(strsignal(number));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(number, SIG_DFL);
      jix::ReplaceNames names{};
      const int fd = jix::replace_open(target_.c_str(), false, names);
      if (fd < 0 || write(fd, "new", 3) != 3 || access(names.temp, F_OK) != 0) _exit(2);
      kill(getpid(), number);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_EQ(names(), std::vector<std::string>{"t.sav"});
    EXPECT_EQ(jixtest::read_file(target_), "old");
  }
}

// A program that handles the signal itself keeps its handling.
TEST_F(ReplaceFileTest, ProgramsOwnHandlerStays) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static volatile sig_atomic_t seen = 0;
    signal(SIGTERM, [](int) { seen = 1; });
    jix::ReplaceNames names{};
    const int fd = jix::replace_open(target_.c_str(), false, names);
    if (fd < 0) _exit(2);
    kill(getpid(), SIGTERM);
    _exit(seen && access(names.temp, F_OK) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Making a new file removes what writers that are gone left in the folder,
// and nothing else: a file still being written (its writer holds it, though
// it has not been written to for long), one written to a moment ago, a
// hidden file of the same shape without the mark, and the target.
TEST_F(ReplaceFileTest, NextWriterRemovesFilesLeftBehind) {
  make_left(".t.sav.jix-Ab3xYz");
  make_left(".other.dat.jix-000000");
  make_left(".t.sav.abcdef");     // another program's partial file
  make_left(".t.sav.jix-short");  // not the mark's six characters
  std::ofstream((dir_ / ".u.sav.jix-recent").string()) << "just now";
  jix::ReplaceNames writing{};
  const int live = jix::replace_open((dir_ / "w.sav").string().c_str(), false, writing);
  ASSERT_GE(live, 0);
  const timespec old[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(futimens(live, old), 0);
  const std::string writing_name = fs::path(writing.temp).filename().string();

  jix::ReplacingFile f;
  ASSERT_GE(f.open(target_.c_str()), 0);
  ASSERT_TRUE(f.write("new", 3));
  ASSERT_TRUE(f.commit());
  std::vector<std::string> expected = {".t.sav.abcdef", ".t.sav.jix-short", ".u.sav.jix-recent", "t.sav",
                                       writing_name};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(jixtest::read_file(target_), "new");
  close(live);
  jix::replace_abandon(writing.temp);
}

// The open descriptors of this process.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A large file replaced is held from the start of the write and let go
// once the new file is in place; its pages, when the system has written
// them, leave the cache first. The new file replaces it whole; a write
// given up leaves it whole; no descriptor stays open either way.
TEST_F(ReplaceFileTest, ALargeOldFileIsReplacedOrKeptWhole) {
  const std::string old_content(65 << 20, 'o');
  for (const bool commit : {true, false}) {
    for (const bool written : {true, false}) {
      SCOPED_TRACE(std::string(commit ? "replaced" : "given up") + (written ? ", old file written" : ""));
      {
        std::ofstream out(target_, std::ios::binary | std::ios::trunc);
        out.write(old_content.data(), static_cast<std::streamsize>(old_content.size()));
      }
      if (written) {
        const int fd = ::open(target_.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
      }
      const int before = open_descriptors();
      {
        jix::ReplacingFile f;
        ASSERT_GE(f.open(target_.c_str()), 0);
        ASSERT_TRUE(f.write("new", 3));
        if (commit) {
          ASSERT_TRUE(f.commit());
        }
      }
      EXPECT_EQ(jixtest::read_file(target_), commit ? "new" : old_content);
      EXPECT_EQ(names(), std::vector<std::string>{"t.sav"});
      // The old file is let go by a thread of its own.
      for (int wait = 0; wait < 200 && open_descriptors() != before; ++wait) usleep(10000);
      EXPECT_EQ(open_descriptors(), before);
    }
  }
}

// The threads of this process.
int threads() {
  int n = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A large new file over an existing one has a thread of its own that
// starts its pages on their way to the disk as it grows: put in place or
// given up part way, the thread is gone and no descriptor stays open; the
// old file stays whole until the new one replaces it.
TEST_F(ReplaceFileTest, ALargeNewFilesHelperEndsWithIt) {
  const std::string old_content(65 << 20, 'o'), piece(16 << 20, 'n');
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "replaced" : "given up");
    {
      std::ofstream out(target_, std::ios::binary | std::ios::trunc);
      out.write(old_content.data(), static_cast<std::streamsize>(old_content.size()));
    }
    const int descriptors = open_descriptors(), before = threads();
    jix::ReplaceNames made{};
    const int fd = jix::replace_open(target_.c_str(), false, made);
    ASSERT_GE(fd, 0);
    for (int i = 1; i <= 4; ++i) {
      ASSERT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      jix::replace_progress(made.temp, static_cast<off_t>(i) * static_cast<off_t>(piece.size()));
    }
    EXPECT_EQ(jixtest::read_file(target_), old_content);
    ASSERT_EQ(close(fd), 0);
    if (commit)
      ASSERT_TRUE(jix::replace_commit(made.temp, made.target));
    else
      jix::replace_abandon(made.temp);
    EXPECT_EQ(names(), std::vector<std::string>{"t.sav"});
    const std::string now = jixtest::read_file(target_);
    EXPECT_EQ(now.size(), commit ? 4 * piece.size() : old_content.size());
    EXPECT_EQ(now.find(commit ? 'o' : 'n'), std::string::npos);
    // The old file is let go by a thread of its own.
    for (int wait = 0; wait < 200 && (open_descriptors() != descriptors || threads() != before); ++wait)
      usleep(10000);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(threads(), before);
  }
}

// The folder is read once in a process, at its first new file: a file
// left there later stays until another process writes in the folder, and
// a folder not written in before is read at its first write.
TEST_F(ReplaceFileTest, AFolderIsSweptOnceAProcess) {
  // A folder of an earlier test may have had the inode of one made here.
  JIX_TEST_IN_OWN_PROCESS();
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const auto write_one = [](const std::string &target) {
      jix::ReplacingFile f;
      return f.open(target.c_str()) >= 0 && f.write("new", 3) && f.commit();
    };
    if (!write_one(target_)) _exit(2);
    make_left(".t.sav.jix-Ab3xYz");
    if (!write_one(target_)) _exit(3);
    if (access((dir_ / ".t.sav.jix-Ab3xYz").c_str(), F_OK) != 0) _exit(4);  // not read again
    make_left("other/.o.sav.jix-Cd4xYz");
    if (!write_one((other / "o.sav").string())) _exit(5);
    _exit(access((other / ".o.sav.jix-Cd4xYz").c_str(), F_OK) == 0 ? 6 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Another process writing in the folder removes what was left.
  jix::ReplacingFile f;
  ASSERT_GE(f.open(target_.c_str()), 0);
  ASSERT_TRUE(f.commit());
  EXPECT_FALSE(fs::exists(dir_ / ".t.sav.jix-Ab3xYz"));
}

// The writer through a stdio stream, as through its descriptor: the new
// file takes the old one's place only at commit; given up, or abandoned by
// the session's end before that (replace_abandon_all, after the exit
// handlers), it is gone and the old one stays.
TEST_F(ReplaceFileTest, TheStreamFormReplacesOnlyAtCommit) {
  struct Case {
    const char *end;  // how the writer ends
    const char *content;
  } cases[] = {{"commit", "new text"}, {"abandon", "old"}, {"destroyed", "old"}, {"session end", "old"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.end);
    std::ofstream(target_, std::ios::trunc) << "old";
    {
      jix::ReplacingFile f;
      std::FILE *out = f.open_stream(target_.c_str());
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(f.stream(), out);
      ASSERT_GE(std::fputs("new ", out), 0);
      ASSERT_TRUE(f.write("text", 4));
      EXPECT_EQ(jixtest::read_file(target_), "old");
      const std::string end = c.end;
      if (end == "commit") {
        EXPECT_TRUE(f.commit());
        EXPECT_FALSE(f.is_open());
      } else if (end == "abandon") {
        f.abandon();
      } else if (end == "session end") {
        jix::replace_abandon_all();
        EXPECT_EQ(names(), std::vector<std::string>{"t.sav"});
        // Its writer finds it gone: nothing replaces the old file.
        EXPECT_FALSE(f.commit());
      }
    }
    EXPECT_EQ(jixtest::read_file(target_), c.content);
    EXPECT_EQ(names(), std::vector<std::string>{"t.sav"});
  }
}

}  // namespace
