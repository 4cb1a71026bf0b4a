// The interrupt key during a long Python call: the jix program on a
// pseudo-terminal runs Python code that would not end for a long time; the
// key raises KeyboardInterrupt in it, the routine reports it as the Python
// error, the program stops, and the session and Python go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/pty.hpp"
#include "support/own_process.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A session on a pseudo-terminal, at its first prompt.
class Session : public jixtest::ProgramOnPty {
 public:
  Session() : ProgramOnPty({JIX_TEST_PROGRAM, "-quiet"}) {}
  // Types the statement with a marker printed before it (joined when
  // printed, so that the echo never matches) and waits for the marker;
  // what follows the statement on its line must not run.
  bool start(const std::string &statement, const std::string &after = " & print, 'not' + ' reached'") {
    if (!wait_for("JIX> ")) return false;
    send("print, 'run' + 'ning' & " + statement + after + "\n");
    if (!wait_for("running\r")) return false;
    // The call is surely in Python by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
  }
  // After the stop: Python still answers, and no interrupt is left over.
  void check_goes_on() {
    EXPECT_TRUE(wait_for("JIX> ")) << report();
    send("print, python_callmethod(-1, 'len', 1, 'four')\n");
    EXPECT_TRUE(wait_for("           4\r")) << report();
    EXPECT_EQ(output().find("not reached"), std::string::npos) << report();
    EXPECT_EQ(output().find("Interrupted at:", output().find("           4\r")), std::string::npos) << report();
    send("exit\n");
    EXPECT_EQ(wait_exit(), 0) << report();
  }
};

TEST(PythonInterrupt, KeyStopsALongCallWithKeyboardInterrupt) {
  const struct {
    const char *what, *statement, *routine;
  } cases[] = {
      {"a loop in Python", "r = python_run('while True: pass')", "PYTHON_RUN"},
      {"a sleep", "r = python_run('import time; time.sleep(60)')", "PYTHON_RUN"},
      {"a called function", "t = python_import('time') & r = python_callmethod(t, 'sleep', 1, 60d)",
       "PYTHON_CALLMETHOD"},
      {"a method of a PYTHON object", "t = python_import('time') & r = t->call('sleep', 60d)", "PYTHON_CALLMETHOD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Session jix;
    if (!jix.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
    ASSERT_TRUE(jix.start(c.statement)) << jix.report();
    const auto pressed = Clock::now();
    jix.send("\x03");
    EXPECT_TRUE(jix.wait_for_joined(std::string(c.routine) + ": Exception: KeyboardInterrupt.")) << jix.report();
    EXPECT_LT(Clock::now() - pressed, std::chrono::seconds(10));
    jix.check_goes_on();
  }
}

// A thread of the process other than the interpreter's (the first one).
pid_t OtherThread(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto &entry : std::filesystem::directory_iterator(tasks)) {
    const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
    if (tid != pid) return tid;
  }
  return 0;
}

// SIGINT sent to the process rather than through the terminal, or to
// another of its threads (the pool's): a sleep of the interpreter's thread
// still ends at once.
TEST(PythonInterrupt, SignalToTheProcessOrAnotherThreadEndsASleep) {
  Session jix;
  if (!jix.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  // The sum starts the thread pool.
  ASSERT_TRUE(jix.start("x = total(findgen(4000000)) & r = python_run('import time; time.sleep(60)')"))
      << jix.report();
  const pid_t other = OtherThread(jix.pid());
  ASSERT_NE(other, 0) << "the process has one thread only";
  for (int i = 0; i < 3; ++i) {
    const auto sent = Clock::now();
    if (i == 0)
      ASSERT_EQ(kill(jix.pid(), SIGINT), 0);
    else
      ASSERT_EQ(syscall(SYS_tgkill, jix.pid(), other, SIGINT), 0);
    EXPECT_TRUE(jix.wait_for_joined("PYTHON_RUN: Exception: KeyboardInterrupt.")) << jix.report();
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(10));
    if (i < 2) {
      EXPECT_TRUE(jix.wait_for("JIX> ")) << jix.report();
      jix.send("print, 'again' + 'sleeping' & r = python_run('import time; time.sleep(60)')\n");
      ASSERT_TRUE(jix.wait_for("againsleeping\r")) << jix.report();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  jix.check_goes_on();
}

// A program that catches the error stops at the interrupt's next statement,
// as after a long built-in routine; .continue runs its handler, which has
// the Python error.
TEST(PythonInterrupt, ProgramCatchesThePythonError) {
  const std::string name = "jix_py_interrupt_" + std::to_string(getpid());
  const std::string file = testing::TempDir() + "/" + name + ".pro";
  std::ofstream(file) << "pro " << name << "\n"
                      << "  catch, err\n"
                      << "  if err ne 0 then begin\n"
                      << "    catch, /cancel\n"
                      << "    print, 'caught: ', !error_state.msg\n"
                      << "    return\n"
                      << "  endif\n"
                      << "  r = python_run('while True: pass')\n"
                      << "end\n";
  Session jix;
  if (!jix.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(jix.wait_for("JIX> ")) << jix.report();
  jix.send(".compile '" + file + "'\n");
  ASSERT_TRUE(jix.start(name, "")) << jix.report();
  jix.send("\x03");
  std::string upper = name;
  for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(jix.wait_for("Interrupted at: " + upper)) << jix.report();
  EXPECT_TRUE(jix.wait_for("JIX> ")) << jix.report();
  jix.send(".continue\n");
  EXPECT_TRUE(jix.wait_for_joined("caught: PYTHON_RUN: Exception: KeyboardInterrupt.")) << jix.report();
  jix.check_goes_on();
  std::remove(file.c_str());
}

}  // namespace
