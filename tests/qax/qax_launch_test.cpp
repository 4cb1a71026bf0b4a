// The engine program and the peer watchers, with the helper program playing
// the environment in a process of its own.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs a helper program as a separate process and judges it by its standard output, its exit
// status and, where a test names one through JIX_ENGINE_REPORT, a report file. A test typically
// builds a Helper, waits for a marker line in its text, perhaps kills a process, and then collects
// the exit. The final look at the text comes after wait_exit, since that call also drains the
// pipe. Waiting is done by polling against a deadline, so a hang turns into a failed check. Tests
// that need files put them in a fresh folder, which they empty and remove themselves.
extern char **environ;

namespace {

using namespace std::chrono_literals;

// A started helper with its standard output.
struct Helper {
  pid_t pid = 0;
  int out = -1;
  // Output gathered so far; it only grows, so a later search can also match text that arrived
  // during an earlier wait.
  std::string text;
  // The raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS. -1 means not yet
  // reaped, and the destructor relies on that.
  int status = -1;

  Helper(const std::vector<std::string> &args, const std::vector<std::string> &env, int stdin_fd = -1) {
    int fds[2];
    // Both ends close on exec. The dup2 below gives the helper a copy as descriptor 1 without that
    // flag, so no stray pipe end reaches the helper or the engine it starts; the tests that expect
    // exactly descriptors 0 to 4 depend on this.
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    std::vector<std::string> all = {JIX_QAX_HELPER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of all, so that vector must not change before the
    // spawn. The same holds for envs and envp.
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e) envs.emplace_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char *> envp;
    for (std::string &e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The helper starts with the interrupt signal's default action, also
    // where this program was started with it ignored (in the background).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without this flag the signal set stored in the attributes is ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // With this process's write end closed, a read reports the end of output once no other process
    // holds the pipe open, instead of blocking.
    out = fds[0];
  }
  ~Helper() {
    // A failed ASSERT leaves the test with the helper still running, so it is killed and reaped
    // here. A pid that was already reaped must not be signalled, because the system may have given
    // the number to another process.
    if (status == -1 && pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
  // Reads until the text holds what, or the time is up.
  bool wait_for(const std::string &what, std::chrono::milliseconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (text.find(what) == std::string::npos) {
      // Worked out anew in each round, so a steady flow of output cannot stretch the limit. A rest
      // below one millisecond is cut to 0 and counts as time up.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out, POLLIN, 0};
      // Neither a timeout nor an interrupted poll ends the wait here; the deadline check at the
      // top of the loop decides.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) return text.find(what) != std::string::npos;
      text.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Waits for the exit; the status, or -1 when it did not end in time.
  int wait_exit(std::chrono::milliseconds limit = 20s) {
    // waitpid has no time limit of its own, so it is asked every 20 ms without blocking.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int st = 0;
      pid_t r = ::waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        // The text sought is one the helper is not expected to print, so this reads on to the end
        // of output or for 100 ms. The limit matters when another process still holds the pipe
        // open after the helper's exit.
        wait_for("\x01", 100ms);  // collect what is left
        // Marks the helper as reaped, which keeps the destructor from killing by pid.
        status = st;
        return st;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
};

std::string temp_dir() {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/qax_launch_XXXXXX";
  EXPECT_NE(::mkdtemp(dir), nullptr);
  return dir;
}

// Reads the file again every 20 ms until it holds at least one line, since the engine writes it at
// a time of its own. A file that stays missing or empty gives an empty list when the time is up.
std::vector<std::string> read_lines(const std::string &path, std::chrono::milliseconds limit = 20s) {
  auto end = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(path);
    std::string line;
    lines.clear();
    bool complete = false;
    while (std::getline(in, line)) {
      lines.push_back(line);
      complete = true;
    }
    if (complete) return lines;
    std::this_thread::sleep_for(20ms);
  }
  return lines;
}

// Keeps the order and cuts the prefix off: with "arg ", the line "arg -e" becomes "-e" and the
// line "fd 0" is dropped.
std::vector<std::string> with_prefix(const std::vector<std::string> &lines, const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

// The engine started by a helper: its child named jix_engine.
pid_t engine_of(pid_t parent, std::chrono::milliseconds limit = 10s) {
  // The scan of /proc is repeated because the engine may not be running under its own name yet.
  // The result is 0 when the time runs out, which callers must rule out before they pass it to
  // kill.
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (DIR *d = ::opendir("/proc")) {
      while (dirent *e = ::readdir(d)) {
        pid_t pid = std::atoi(e->d_name);
        // atoi gives 0 for entries such as "self", so only the numbered process folders go on.
        if (pid <= 0) continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // The name stands in parentheses and may itself contain one, so the last one ends it. From
        // "123 (jix_engine) S 77 ..." come the name jix_engine, the state S and the parent 77.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::string comm = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
        std::istringstream rest(stat.substr(close + 2));
        char state;
        int ppid;
        rest >> state >> ppid;
        // The name alone would also match the engine of another helper running at the same time.
        if (ppid == parent && comm == "jix_engine") {
          ::closedir(d);
          return pid;
        }
      }
      ::closedir(d);
    }
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

bool process_ended(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    size_t close = stat.rfind(')');
    // A zombie has ended but still has its stat file until its parent reaps it. The state letter
    // stands two places after the closing parenthesis.
    if (close != std::string::npos && stat[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The words expected after the caller's own arguments. The numbers 3 and 4 are the same
// descriptors that the report lists beside the three standard ones.
const std::vector<std::string> kWords = {"-runLocal", "-runServer", "-readFile=3", "-writeFile=4"};

// ---- Engine command line ------------------------------------------------------

TEST(QaxLaunch, EngineArgumentsArriveWholeWithTheFourWords) {
  std::string dir = temp_dir();
  std::string report = dir + "/report";
  const std::string statement = "print, 'a b',  3";
  // 2006 characters in all. Together with the blanks, quotes and commas of the shorter statement
  // it would show any splitting, joining or cutting of an argument.
  const std::string long_statement = "x = '" + std::string(2000, 'y') + "'";
  for (const std::string &s : {statement, long_statement}) {
    // A report left from the first round would satisfy read_lines at once, before the second
    // engine has written its own.
    std::remove(report.c_str());
    Helper h({"remote", "-e", s, "-zz", "plain"},
             {"JIX_ENGINE_REPORT=" + report, "QAX_HELPER_STOP=1", "QAX_HELPER_WAIT=0"});
    std::vector<std::string> lines = read_lines(report);
    std::vector<std::string> expected = {"QAX", "-e", s, "-zz", "plain"};
    expected.insert(expected.end(), kWords.begin(), kWords.end());
    EXPECT_EQ(with_prefix(lines, "arg "), expected);
    EXPECT_EQ(with_prefix(lines, "fd "), (std::vector<std::string>{"0", "1", "2", "3", "4"}))
        << "the engine holds its two ends and the standard descriptors only";
    EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 3);
  }
  std::remove(report.c_str());
  ::rmdir(dir.c_str());
}

TEST(QaxLaunch, RemoteArgumentLimit) {
  std::string dir = temp_dir();
  std::string report = dir + "/report";
  std::vector<std::string> args = {"remote"};
  // a0 to a125 are the 126 arguments that are still accepted; a126, added further down, is one too
  // many.
  for (int i = 0; i < 126; ++i) args.push_back(std::string("a").append(std::to_string(i)));
  {
    Helper h(args, {"JIX_ENGINE_REPORT=" + report, "QAX_HELPER_STOP=1", "QAX_HELPER_WAIT=0"});
    std::vector<std::string> got = with_prefix(read_lines(report), "arg ");
    ASSERT_EQ(got.size(), 1u + 126u + 4u);
    // Index 0 is "QAX", so the last of the caller's arguments stands at 126 and the four words
    // follow it.
    EXPECT_EQ(got[126], "a125");
    EXPECT_TRUE(h.wait_for("key 0\n")) << h.text;
    h.wait_exit();
  }
  // The check for "no engine was started" looks for this file, so the one from the accepted start
  // has to go first.
  std::remove(report.c_str());
  args.push_back("a126");
  {
    Helper h(args, {"JIX_ENGINE_REPORT=" + report, "QAX_HELPER_WAIT=1"});
    EXPECT_TRUE(h.wait_for("key -1\n")) << h.text;
    EXPECT_EQ(h.text.find("init"), std::string::npos) << "nothing is created";
    EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 3);
    EXPECT_EQ(::access(report.c_str(), F_OK), -1) << "no engine was started";
  }
  ::rmdir(dir.c_str());
}

TEST(QaxLaunch, ProxyThenLocalMakesBothAndAnEngine) {
  std::string dir = temp_dir();
  std::string report = dir + "/report";
  Helper h({"create", "QAX", "-runProxy", "-runLocal", "keep"},
           {"JIX_ENGINE_REPORT=" + report, "QAX_HELPER_STOP=1", "QAX_HELPER_WAIT=0"});
  EXPECT_EQ(with_prefix(read_lines(report), "arg "),
            (std::vector<std::string>{"QAX", "keep", "-runLocal", "-runServer", "-readFile=3", "-writeFile=4"}));
  EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 3);
  // The LOCAL session (key 0) with the remaining words, then the PROXY
  // session (key 1), whose key is returned.
  EXPECT_NE(h.text.find("init 0 2 [QAX] [keep]\ninit 1 0\nkey 1\n"), std::string::npos) << h.text;
  std::remove(report.c_str());
  ::rmdir(dir.c_str());
}

TEST(QaxLaunch, FullTableStillStartsTheEngineAndItsWatcherEnds) {
  std::string dir = temp_dir();
  std::string report = dir + "/report";
  Helper h({"full", "x"}, {"JIX_ENGINE_REPORT=" + report, "QAX_HELPER_WAIT=3"});
  EXPECT_TRUE(h.wait_for("key -1\n")) << h.text;
  EXPECT_FALSE(read_lines(report).empty()) << "the engine was started";
  // The engine has ended at once; with no session the watcher does not end
  // the helper.
  EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 3);
  EXPECT_NE(h.text.find("alive"), std::string::npos);
  EXPECT_EQ(h.text.find("error"), std::string::npos);
  std::remove(report.c_str());
  ::rmdir(dir.c_str());
}

// ---- Watchers -------------------------------------------------------------------

TEST(QaxWatchers, EngineDeathEndsTheEnvironmentAfterError) {
  Helper h({"remote"}, {});
  // The key line must come before the engine is looked up, so that the kill meets a finished
  // start.
  ASSERT_TRUE(h.wait_for("key 0\n")) << h.text;
  pid_t engine = engine_of(h.pid);
  ASSERT_GT(engine, 0);
  ::kill(engine, SIGKILL);
  int st = h.wait_exit();
  ASSERT_NE(st, -1) << "the helper did not end";
  // Rules out a helper that was itself ended by a signal.
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_NE(h.text.find("error 0 1\n"), std::string::npos) << h.text;
  EXPECT_EQ(h.text.find("alive"), std::string::npos);
}

TEST(QaxWatchers, AfterStopTheEnginesExitIsQuiet) {
  Helper h({"remote"}, {"QAX_HELPER_STOP=1", "QAX_HELPER_WAIT=3"});
  // The kill must come after the stop; before it, the same kill would end the helper with an
  // error, as in the test above.
  ASSERT_TRUE(h.wait_for("stopped\n")) << h.text;
  pid_t engine = engine_of(h.pid);
  ASSERT_GT(engine, 0);
  ::kill(engine, SIGKILL);
  EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 3);
  EXPECT_NE(h.text.find("alive"), std::string::npos);
  EXPECT_EQ(h.text.find("error"), std::string::npos);
}

TEST(QaxWatchers, EnvironmentDeathEndsTheEngineWithItsUnitsClosed) {
  std::string dir = temp_dir();
  std::string out = dir + "/out.txt", marker = dir + "/marker", batch = dir + "/writer.pro";
  {
    std::ofstream b(batch);
    // Unit 5 is left open after its 100 lines. The marker file is made last, so its presence
    // proves that the loop has run.
    b << "openw, 5, '" << out << "'\n"
      << "for i = 1, 100 do printf, 5, 'line ', i\n"
      << "openw, 6, '" << marker << "' & close, 6\n";
  }
  Helper h({"remote", batch}, {});
  ASSERT_TRUE(h.wait_for("key 0\n")) << h.text;
  pid_t engine = engine_of(h.pid);
  ASSERT_GT(engine, 0);
  // At most 1000 rounds of 20 ms, about 20 seconds.
  for (int i = 0; i < 1000 && ::access(marker.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(::access(marker.c_str(), F_OK), 0) << "the batch file ran";
  ::kill(h.pid, SIGKILL);
  h.wait_exit();
  EXPECT_TRUE(process_ended(engine, 10s)) << "the engine ends with its environment";
  std::ifstream in(out);
  int lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 100) << "the queued exit closed the unit";
  std::remove(out.c_str());
  std::remove(marker.c_str());
  std::remove(batch.c_str());
  ::rmdir(dir.c_str());
}

TEST(QaxLaunch, RemoteClientGetsItsEndsAndTheProxyWords) {
  std::string dir = temp_dir();
  std::string report = dir + "/report";
  const std::string engine = std::string(JIX_TEST_BIN_DIR) + "/jix_engine";
  {
    Helper h({"launch", engine, "one", "two words"}, {"JIX_ENGINE_REPORT=" + report});
    EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 0);
    EXPECT_NE(h.text.find("pid started client 0\n"), std::string::npos) << h.text;
    std::vector<std::string> lines = read_lines(report);
    // Here the started program's own path comes first and the proxy words stand before the
    // caller's, unlike the remote engine, where the words come last.
    EXPECT_EQ(with_prefix(lines, "arg "),
              (std::vector<std::string>{engine, "-runProxy", "-readFile=3", "-writeFile=4", "one", "two words"}));
    EXPECT_EQ(with_prefix(lines, "fd "), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  }
  {
    // A failed start removes the SERVER session again.
    Helper h({"launch", dir + "/no_such_program"}, {});
    EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 0);
    EXPECT_NE(h.text.find("pid 0 client -1\n"), std::string::npos) << h.text;
  }
  std::remove(report.c_str());
  ::rmdir(dir.c_str());
}

TEST(QaxLaunch, CommandLineErrorIsReportedAndTheEngineStartsAllTheSame) {
  Helper h({"local", "QAX", "-e"}, {});
  EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 0);
  EXPECT_NE(h.text.find("Command line error: -e must be followed by an JIX statement argument."), std::string::npos)
      << h.text;
  EXPECT_NE(h.text.find("\nafter\n"), std::string::npos) << "the queue serves commands: " << h.text;
}

// An environment that hosts the interpreter keeps its own interrupt signal,
// even with a terminal on standard input.
TEST(QaxLaunch, InProcessEngineLeavesSigintToTheHost) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of this test program.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  Helper h({"local-sigint"}, {}, slave);
  ::close(slave);
  // The master stays open until the helper has ended, because closing it would hang up the
  // terminal on the helper's standard input.
  EXPECT_EQ(WEXITSTATUS(h.wait_exit()), 0);
  // "tty 1" matters as much as the signal: without a terminal on standard input the check would
  // prove nothing.
  EXPECT_NE(h.text.find("tty 1 sigint default\n"), std::string::npos) << h.text;
  ::close(master);
}

// Slow: the engine waits 10 seconds before the statement given with -e.
TEST(QaxSlow, StatementGivenWithDashERefusesQueuedCommands) {
  Helper h({"local-e", "print, 'E-RAN'"}, {});
  // The usual 20 seconds would leave little room beside the engine's 10 second wait.
  int st = h.wait_exit(50s);
  ASSERT_NE(st, -1);
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_NE(h.text.find("refused\n"), std::string::npos) << h.text;
  // The statement's output is a line of its own (the init line names it too).
  EXPECT_NE(h.text.find("\nE-RAN\n"), std::string::npos) << h.text;
  EXPECT_EQ(h.text.find("QUEUED"), std::string::npos) << h.text;
  EXPECT_LT(h.text.find("refused\n"), h.text.find("\nE-RAN\n")) << "refused at once, the statement after the wait";
  size_t at = h.text.find("done ");
  ASSERT_NE(at, std::string::npos) << h.text;
  // Skips the five characters of "done " and reads the number behind them; 9.5 allows for a little
  // inaccuracy in timing.
  EXPECT_GE(std::atof(h.text.c_str() + at + 5), 9.5);
}

}  // namespace
