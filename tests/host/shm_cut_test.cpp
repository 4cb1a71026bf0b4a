// A shared memory segment whose object another process cuts short while a
// variable over it is in use: a session reads and writes the variable after
// the cut and goes on, each statement that touched the lost pages ending
// with the message that names the segment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/mapping_guard.hpp"
#include "host/timers.hpp"

namespace {

namespace fs = std::filesystem;

struct Session {
  int status = -1;
  std::string output;
};

// Runs the statements in a session of their own (read from its standard
// input, as typed), standard error joined to the output.
Session run_session(const std::string &statements, const std::string &tag) {
  const fs::path dir = fs::temp_directory_path() / ("jix_shmcut_" + std::to_string(getpid()) + "_" + tag);
  fs::create_directories(dir);
  std::ofstream(dir / "in.txt") << statements;  // closed at the statement's end
  // Under the address sanitizer our fault handler must be let in.
  const char *asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                              "allow_user_segv_handler=1:handle_sigbus=1:handle_segv=1";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS='" + options +
                              "' '" + JIX_TEST_PROGRAM + "' -quiet < '" + (dir / "in.txt").string() + "' > '" +
                              (dir / "out.txt").string() + "' 2>&1";
  Session s;
  s.status = std::system(command.c_str());
  std::ifstream in(dir / "out.txt");
  std::stringstream text;
  text << in.rdbuf();
  s.output = text.str();
  fs::remove_all(dir);
  return s;
}

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ShmCut : public ::testing::Test {
 protected:
  // Short, so that the message naming it stays on one line.
  void SetUp() override { name_ = "jcut" + std::to_string(getpid()) + "_" + std::to_string(++count_); }
  void TearDown() override { shm_unlink(("/" + name_).c_str()); }
  static const ::testing::TestInfo *info() { return ::testing::UnitTest::GetInstance()->current_test_info(); }
  // Replaces every NAME in text by the segment's name.
  std::string named(std::string text) const {
    for (size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at))
      text.replace(at, 4, name_);
    return text;
  }
  std::string name_;
  static inline int count_ = 0;
};

// The sequence that ended the session with SIGBUS: mapped, filled, cut to
// nothing by another process, then summed. The sum's statement ends with
// the message naming the segment; later reads and writes of the variable
// end the same way; the session goes on to its end, and SHMUNMAP still
// releases the segment.
TEST_F(ShmCut, ObjectCutByAnotherProcessEndsTheStatementNotTheSession) {
  const Session s = run_session(named("shmmap, 'NAME', 1000000, /byte, get_name=h & v = shmvar('NAME') & v[*] = 7b\n"
                                      "print, total(v[0:9])\n"
                                      "spawn, 'truncate -s 0 /dev/shm/NAME'\n"
                                      "print, total(v)\n"
                                      "print, 'went' + ' on'\n"
                                      "x = v[500000]\n"
                                      "v[10] = 1b\n"
                                      "print, 'still' + ' going'\n"
                                      "delvar, v\n"
                                      "shmunmap, 'NAME'\n"
                                      "print, 'un' + 'mapped'\n"
                                      "exit\n"),
                                name_);
  ASSERT_TRUE(WIFEXITED(s.status)) << "ended by a signal: " << s.output;
  EXPECT_EQ(WEXITSTATUS(s.status), 0) << s.output;
  EXPECT_NE(s.output.find("      70.0000"), std::string::npos) << s.output;  // before the cut
  const std::string message = "Shared memory segment " + name_ + " has 0 bytes; 1000000 are needed.";
  // The sum, the read and the write each touched the lost pages.
  EXPECT_EQ(count_of(s.output, message), 3u) << s.output;
  EXPECT_NE(s.output.find("went on"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("still going"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("unmapped"), std::string::npos) << s.output;
  EXPECT_LT(s.output.find(message), s.output.find("went on")) << s.output;
}

// A file transfer of such a variable: the system's read or write of the
// lost pages fails with "Bad address"; WRITEU and READU name the segment
// instead, and the session goes on.
TEST_F(ShmCut, FileTransfersOfACutVariableNameTheSegment) {
  const fs::path file = fs::temp_directory_path() / ("jix_shmcut_" + name_ + ".bin");
  std::string statements = named(
      "shmmap, 'NAME', 1000000, /byte & v = shmvar('NAME') & v[*] = 7b\n"
      "spawn, 'truncate -s 0 /dev/shm/NAME'\n"
      "openw, u, 'FILE', /get_lun\n"
      "writeu, u, v\n"
      "writeu, u, bytarr(2000000)\n"
      "free_lun, u\n"
      "openr, u, 'FILE', /get_lun\n"
      "readu, u, v\n"
      "free_lun, u\n"
      "print, 'went' + ' on'\n"
      "exit\n");
  for (size_t at = statements.find("FILE"); at != std::string::npos; at = statements.find("FILE", at))
    statements.replace(at, 4, file.string());
  const Session s = run_session(statements, name_);
  fs::remove(file);
  ASSERT_TRUE(WIFEXITED(s.status)) << "ended by a signal: " << s.output;
  const std::string message = "Shared memory segment " + name_ + " has 0 bytes; 1000000 are needed.";
  EXPECT_EQ(count_of(s.output, "% WRITEU: " + message), 1u) << s.output;
  EXPECT_EQ(count_of(s.output, "% READU: " + message), 1u) << s.output;
  EXPECT_EQ(s.output.find("Bad address"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("went on"), std::string::npos) << s.output;
}

// Faults the guard does not own keep their default action, with the guard
// installed: a SIGBUS sent by a process, and a touch past the end of a cut
// object whose mapping is not registered (or no longer is).
TEST_F(ShmCut, OtherFaultsKeepTheirDefaultAction) {
  const std::string os_name = "/" + name_;
  const long page = sysconf(_SC_PAGESIZE);
  auto cut_mapping = [&]() -> unsigned char * {
    const int fd = shm_open(os_name.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ftruncate(fd, 2 * page) != 0) _exit(90);
    void *p = mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED || ftruncate(fd, 0) != 0) _exit(91);
    close(fd);
    return static_cast<unsigned char *>(p);
  };
  const struct {
    const char *what;
    std::function<void()> fault;
  } cases[] = {
      {"a SIGBUS sent",
       [&] {
         jix::mapping_guard_add(cut_mapping(), static_cast<size_t>(2 * page));
         raise(SIGBUS);
       }},
      {"a mapping not registered",
       [&] {
         unsigned char *guarded = cut_mapping();
         jix::mapping_guard_add(guarded, static_cast<size_t>(2 * page));
         volatile unsigned char *p = cut_mapping();
         p[0] = 1;
       }},
      {"a mapping removed from the guard",
       [&] {
         volatile unsigned char *p = cut_mapping();
         const int slot = jix::mapping_guard_add(const_cast<unsigned char *>(p), static_cast<size_t>(2 * page));
         jix::mapping_guard_remove(slot);
         p[page] = 1;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      c.fault();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
#ifdef __SANITIZE_ADDRESS__
    // The handler before ours is the sanitizer's: it reports and exits.
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
#else
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
#endif
  }
}

// In the process itself: a registered mapping touched past its object's end
// reads zeros, the cut is noted once, and after the report the pages are
// guarded again, so that the next touch is noted too.
TEST_F(ShmCut, GuardedTouchReadsZerosAndIsNotedOncePerReport) {
  const long page = sysconf(_SC_PAGESIZE);
  const int fd = shm_open(("/" + name_).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 3 * page), 0);
  auto *p = static_cast<volatile unsigned char *>(
      mmap(nullptr, static_cast<size_t>(3 * page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(p, MAP_FAILED);
  for (long i = 0; i < 3 * page; ++i) p[i] = 7;
  const int slot = jix::mapping_guard_add(const_cast<unsigned char *>(p), static_cast<size_t>(3 * page));
  ASSERT_GE(slot, 0);
  EXPECT_FALSE(jix::mapping_guard_take_cut(slot));
  ASSERT_EQ(ftruncate(fd, page), 0);  // the first page stays
  EXPECT_EQ(p[0], 7);
  EXPECT_FALSE(jix::mapping_guard_news_pending());
  EXPECT_EQ(p[2 * page], 0);  // past the end: zeros
  p[page] = 9;                // and writable
  EXPECT_EQ(p[page], 9);
  EXPECT_TRUE(jix::mapping_guard_news_pending());
  // The news shows where the interpreter looks, and is no timer.
  EXPECT_TRUE(jix::timers_pending());
  EXPECT_EQ(JIX_AsyncTimerPending(), 0);
  jix::mapping_guard_take_news();
  EXPECT_FALSE(jix::timers_pending());
  EXPECT_TRUE(jix::mapping_guard_take_cut(slot));
  EXPECT_FALSE(jix::mapping_guard_take_cut(slot)) << "reported once";
  EXPECT_EQ(p[0], 7) << "the page still backed is untouched";
  EXPECT_FALSE(jix::mapping_guard_news_pending());
  EXPECT_EQ(p[2 * page], 0);  // touched again after the report
  EXPECT_TRUE(jix::mapping_guard_news_pending());
  jix::mapping_guard_take_news();
  EXPECT_TRUE(jix::mapping_guard_take_cut(slot));
  jix::mapping_guard_remove(slot);
  munmap(const_cast<unsigned char *>(p), static_cast<size_t>(3 * page));
  close(fd);
}

}  // namespace
