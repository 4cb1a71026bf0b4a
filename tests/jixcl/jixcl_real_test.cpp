// The console front end as built, on a pseudo-terminal, against the real
// bridge layer and jix_opserver: sessions started and ended by name,
// statements sent to a session that is not current, a read in such a
// session, the interrupt key during a statement, and a compile error shown
// before the prompt comes back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include "jixcl_run.hpp"
#include "support/pty.hpp"
#include "support/segment_objects.hpp"

namespace {

using namespace jixcltest;

const std::string kEnter = "\r", kCtrlC = "\x03";

// The servers a process has started and not reaped.
std::vector<pid_t> server_pids(pid_t parent) {
  std::vector<pid_t> out;
  DIR *d = opendir("/proc");
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid);
    if (ppid == parent && line.substr(open + 1, close - open - 1) == "jix_opserver") out.push_back(pid);
  }
  closedir(d);
  return out;
}
int server_children(pid_t parent) { return static_cast<int>(server_pids(parent).size()); }
// The processor time a process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long utime = 0;
  for (int i = 3; i <= 14 && rest >> field; i++)
    if (i == 14) utime = std::atol(field.c_str());
  return utime;
}
bool zombie(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || (close + 2 < line.size() && line[close + 2] == 'Z');
}

class JixclReal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The servers keep no history file of the user's.
    t_ = std::make_unique<jixtest::ProgramOnPty>(std::vector<std::string>{JIX_TEST_REAL_JIXCL},
                                                 Env{{"JIX_RBUF_PERSIST", "0"}}, 80, rows_);
    ASSERT_TRUE(t_->started());
    ASSERT_TRUE(eventually([&] { return t_->wait_for_cursor_row("JIX>"); })) << t_->report();
  }
  void TearDown() override {
    if (!t_ || !t_->started()) return;
    const std::vector<pid_t> left = server_pids(t_->pid());
    if (!::testing::Test::HasFatalFailure()) {
      type(":0", "JIX>");
      type("exit", "JIX>");
      int status = -1;
      for (int i = 0; i < 6 && status == -1; i++) status = t_->wait_exit();
      EXPECT_EQ(status, 0) << "EXIT in session 0 ends jixcl" << t_->report();
      const std::string prefix = "jixgmem._GMEM$" + std::to_string(t_->pid()) + "$";
      if (DIR *d = opendir("/dev/shm")) {
        while (dirent *e = readdir(d))
          EXPECT_NE(std::string(e->d_name).rfind(prefix, 0), 0u) << "a segment was left behind: " << e->d_name;
        closedir(d);
      }
    }
    t_.reset();
    for (pid_t pid : left) {
      bool gone = false;
      for (const auto end = std::chrono::steady_clock::now() + jixtest::PtyMaster::kHangLimit;
           !gone && std::chrono::steady_clock::now() < end;) {
        gone = kill(pid, 0) != 0 || zombie(pid);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(gone) << "server " << pid << " was left behind";
    }
  }
  // Types a line at the prompt and sends it, until jixcl has taken it: a
  // command that ends, or a session that goes, while a line is edited
  // interrupts the editor, and keys typed at that moment are lost; then
  // the line is typed (or its Enter sent) again at the new prompt.
  void type(const std::string &line, const std::string &prompt) {
    const std::string typed = prompt + " " + line;
    // A prompt drawn after a notice that lacks its line end shares its row.
    auto ends = [&](const std::string &text) {
      const std::string r = t_->screen().row(t_->screen().cursor_row());
      return r.size() >= text.size() && r.compare(r.size() - text.size(), text.size(), text) == 0;
    };
    for (int attempt = 0; attempt < 50; attempt++) {
      for (int i = 0; i < 3000 && !ends(prompt) && !ends(typed); i++) t_->settle(20);
      ASSERT_TRUE(ends(prompt) || ends(typed)) << t_->report();
      if (!ends(typed)) {
        t_->send(line);
        for (int i = 0; i < 100 && !ends(typed); i++) t_->settle(20);
        if (!ends(typed)) continue;
      }
      const int at = t_->screen().cursor_row();
      t_->send(kEnter);
      for (int i = 0; i < 100 && t_->screen().cursor_row() == at && ends(typed); i++) t_->settle(20);
      if (t_->screen().cursor_row() != at) return;
    }
    FAIL() << "the line was never taken: " << line << t_->report();
  }
  // A wait of the terminal model repeated, for a loaded machine: starting a
  // server may take longer than one.
  template <class F> bool eventually(F wait) {
    for (int i = 0; i < 6; i++)
      if (wait()) return true;
    return false;
  }
  // Waits until the number of servers is n.
  bool servers(int n) {
    for (int i = 0; i < 6000; i++) {
      if (server_children(t_->pid()) == n) return true;
      t_->settle(10);
    }
    return false;
  }
  std::unique_ptr<jixtest::ProgramOnPty> t_;
  // The terminal's height: type() knows a line is taken when the cursor
  // goes down, which it cannot on the last row.
  int rows_ = 24;
};

// A terminal with room for a long test.
class JixclRealTall : public JixclReal {
 protected:
  JixclRealTall() { rows_ = 100; }
};

TEST_F(JixclReal, SessionsByNumberAndTheEndOfOne) {
  type(":2 jix", "JIX>");
  ASSERT_TRUE(eventually([&] { return t_->wait_for_cursor_row("2:JIX>"); })) << t_->report();
  EXPECT_TRUE(servers(2)) << "session 2 has a server of its own";
  type("two = 2", "2:JIX>");
  type(":0", "2:JIX>");
  type(":2 print, two * 21", "JIX>");
  EXPECT_TRUE(eventually([&] { return t_->wait_for("42"); }))
      << "a statement for session 2 while 0 is current" << t_->report();
  type(":2 exit", "JIX>");
  EXPECT_TRUE(servers(1)) << "EXIT in session 2 ends its server" << t_->report();
  type("print, 'zero goes on'", "JIX>");
  EXPECT_TRUE(eventually([&] { return t_->wait_for_row("zero goes on"); })) << t_->report();
}

TEST_F(JixclReal, AReadInASessionThatIsNotCurrentGetsAnEmptyLine) {
  type(":2 jix", "JIX>");
  type(":0", "2:JIX>");
  type(":2 line = 'unread' & read, line & print, '<' + line + '>'", "JIX>");
  EXPECT_TRUE(eventually([&] { return t_->wait_for("<>"); })) << t_->report();
  type(":2 exit", "JIX>");
  EXPECT_TRUE(servers(1)) << t_->report();
}

TEST_F(JixclReal, TheInterruptKeyAbortsARunningStatement) {
  const std::vector<pid_t> server = server_pids(t_->pid());
  ASSERT_EQ(server.size(), 1u);
  const long before = cpu_ticks(server[0]);
  type("for i = 0LL, 100000000000LL do x = i", "JIX>");
  // The key is sent once the loop runs in the server (it uses processor
  // time), not while the line is still on its way.
  for (int i = 0; i < 6000 && cpu_ticks(server[0]) < before + 20; i++) t_->settle(10);
  ASSERT_GE(cpu_ticks(server[0]), before + 20) << "the loop runs";
  t_->send(kCtrlC);
  ASSERT_TRUE(eventually([&] { return t_->wait_for("% Interrupted"); }))
      << "the statement was interrupted" << t_->report();
  type("print, 'after the abort'", "JIX>");
  EXPECT_TRUE(eventually([&] { return t_->wait_for_row("after the abort"); })) << t_->report();
}

// The system call the process's first thread is in, or -1.
long current_syscall(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return f >> number ? number : -1;
}

// The key during a long Python call, in session 0 and in a session of its
// own: the call ends at once with Python's KeyboardInterrupt, reported as
// the routine's Python error, and the session goes on.
TEST_F(JixclRealTall, TheInterruptKeyStopsAPythonCall) {
  const std::vector<pid_t> first = server_pids(t_->pid());
  ASSERT_EQ(first.size(), 1u);
  for (const char *session : {"0", "2"}) {
    const bool zero = std::string(session) == "0";
    const std::string prompt = zero ? "JIX>" : "2:JIX>";
    pid_t server = first[0];
    if (!zero) {
      type(":2 jix", "JIX>");
      ASSERT_TRUE(eventually([&] { return t_->wait_for_cursor_row(prompt); })) << t_->report();
      ASSERT_TRUE(servers(2)) << t_->report();
      for (pid_t p : server_pids(t_->pid()))
        if (p != first[0]) server = p;
    }
    // Python starts in the session's server.
    type("r = python_run('import time')", prompt);
    // The key is pressed once the server runs the call: a loop uses
    // processor time, a sleep is in its system call.
    const struct {
      const char *what, *statement;
      std::function<bool(long)> running;
    } cases[] = {
        {"a loop", "r = python_run('while True: pass')",
         [&](long before) { return cpu_ticks(server) >= before + 20; }},
        {"a sleep", "r = python_run('time.sleep(60)')",
         [&](long) { return current_syscall(server) == SYS_clock_nanosleep; }},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string("session ") + session + ", " + c.what);
      const long before = cpu_ticks(server);
      type(c.statement, prompt);
      for (int i = 0; i < 6000 && !c.running(before); i++) t_->settle(10);
      ASSERT_TRUE(c.running(before)) << "the call runs" << t_->report();
      const auto pressed = std::chrono::steady_clock::now();
      t_->send(kCtrlC);
      EXPECT_TRUE(t_->wait_for_joined("PYTHON_RUN: Exception: KeyboardInterrupt.")) << t_->report();
      EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10));
      type("print, 'after' + ' python'", prompt);
      EXPECT_TRUE(eventually([&] { return t_->wait_for_row("after python"); })) << t_->report();
    }
  }
  type(":0", "2:JIX>");
  type(":2 exit", "JIX>");
  EXPECT_TRUE(servers(1)) << t_->report();
}

TEST_F(JixclReal, ACompileErrorIsShownBeforeThePromptReturns) {
  type("x = = 1", "JIX>");
  ASSERT_TRUE(eventually([&] { return t_->wait_for("% Syntax error."); })) << t_->report();
  ASSERT_TRUE(eventually([&] { return t_->wait_for("JIX>"); }))
      << "the prompt comes after the message" << t_->report();
}

// jixcl removes the shared-memory segments of its sessions when it ends:
// at the end of its input with a second session, and when session 0 has
// died under it.
TEST(JixclRealSegments, NoSegmentIsLeftWhenJixclEnds) {
  struct Case {
    const char *what, *input;
  } cases[] = {
      {"end of input", ":2 jix\nx = findgen(100)\nprint, total(x)\n:0\ny = 1\n"},
      {"session 0 died", "x = 5\nspawn, 'kill -9 $PPID'\nprint, 2\n"},
  };
  for (const Case &c : cases) {
    Scratch scratch;
    const Result r = run_piped(c.input, scratch, {}, {}, JIX_TEST_REAL_JIXCL);
    EXPECT_NE(r.status, -1) << c.what << ": jixcl ended by itself";
    const std::vector<std::string> left = jixtest::segment_objects_of(r.pid);
    EXPECT_TRUE(left.empty()) << c.what << ": " << (left.empty() ? "" : left[0]) << "\n" << r.out;
    for (const std::string &s : left) unlink(("/dev/shm/" + s).c_str());
  }
}

// Session 0's server dies under jixcl: jixcl says so and ends with status
// 0, a second after the news.
TEST(JixclRealSessionZero, ItsDeathEndsJixclWithStatusZeroAndItsNotice) {
  Scratch scratch;
  const auto start = std::chrono::steady_clock::now();
  const Result r = run_piped("print, 'alive'\nspawn, 'kill -9 $PPID'\nprint, 2\n", scratch,
                             {{"JIX_RBUF_PERSIST", "0"}}, {}, JIX_TEST_REAL_JIXCL);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(in_order(r.out, {"alive", "JIX session 0 has died."})) << r.out;
  EXPECT_GE(seconds, 1.0) << "the notice has a second to be read";
}

// jixcl's line history starts with the history session 0 loaded from the
// user's history file: the listing shows its lines, oldest first.
TEST(JixclRealSessionZero, TheLineHistoryStartsWithTheSessionsHistory) {
  Scratch scratch;
  const fs::path home = scratch.root() / "home";
  std::string lines;
  for (int i = 20; i >= 1; --i) lines += "print, " + std::to_string(i) + "\n";  // newest first
  write_file(home / ".jix" / "rbuf" / "history", lines);
  const Result r = run_piped(":history\n", scratch, {{"HOME", home.string()}, {"JIX_RBUF_PERSIST", "1"}}, {},
                             JIX_TEST_REAL_JIXCL);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> listed;
  for (int i = 1; i <= 20; ++i) listed.push_back(std::to_string(i - 1) + ": print, " + std::to_string(i) + "\n");
  EXPECT_TRUE(in_order(r.out, listed)) << r.out;
}

}  // namespace
