// The command line on a terminal: the real program runs on a pseudo-terminal
// and what it writes there is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "support/pty.hpp"
#include "support/own_process.hpp"

namespace {

// A session driven step by step: lines and keys are sent when what was
// written before them has appeared, as a user at the terminal would.
class Terminal : public jixtest::ProgramOnPty {
 public:
  Terminal() : ProgramOnPty({JIX_TEST_PROGRAM, "-quiet"}) {}
  // At the prompt, types line and waits for its echo.
  bool type(const std::string &line) {
    if (!wait_for("JIX> ")) return false;
    send(line + "\n");
    return wait_for(line);
  }
  // Presses the interrupt key a moment after what was typed wrote marker
  // (so the statement is surely running: a key pressed before the line is
  // read would only discard the line) and waits for the stop.
  bool interrupt_after(const std::string &marker, const std::string &routine = "$MAIN$") {
    if (!wait_for(marker)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send("\x03");
    return wait_for("Interrupted at: " + routine);
  }
};

// A procedure of the test's own (name + the process id) whose parameters
// and body are given, in a file of its own, compiled in the session t; its
// name as the traceback shows it, or "" when it did not compile.
struct TestRoutine {
  std::string name, file, upper;
  TestRoutine(const std::string &stem, const std::string &params, const std::string &body)
      : name(stem + std::to_string(getpid())), file(testing::TempDir() + "/" + name + ".pro"), upper(name) {
    std::ofstream(file) << "pro " << name << ", " << params << "\n" << body << "end\n";
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  ~TestRoutine() { std::remove(file.c_str()); }
};

TEST(TerminalSession, PromptIsShownAndNothingIsLeftCheckedOut) {
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  t.send("x = 5\n!prompt = 'my> '\nprint, x * 2\nexit\n");
  EXPECT_TRUE(t.wait_for("JIX> ")) << t.output();
  EXPECT_TRUE(t.wait_for("my> ")) << t.output();
  EXPECT_TRUE(t.wait_for("      10")) << t.output();
  t.wait_for("[the session's end]");
  // Reading !PROMPT for each prompt once left its temporary copy behind,
  // reported after every statement typed.
  EXPECT_EQ(t.output().find("still checked out"), std::string::npos) << t.output();
}

// The interrupt key stops a running statement at its next statement marker,
// a loop written on one line included; the session goes on, and the
// interrupted program's variables keep their values.
TEST(TerminalSession, InterruptKeyStopsTheRunningStatement) {
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  // The markers are joined when printed, so that the echo never matches.
  ASSERT_TRUE(t.type("print, 'spin' + 'ning' & i = 0L & while 1 do i = i + 1")) << t.output();
  ASSERT_TRUE(t.interrupt_after("spinning\r")) << t.output();
  ASSERT_TRUE(t.type("print, i gt 0")) << t.output();
  EXPECT_TRUE(t.wait_for("   1\r")) << t.output();
  // A wait is cut short too.
  ASSERT_TRUE(t.type("print, 'wait' + 'ing' & wait, 30 & print, 'not reached'")) << t.output();
  ASSERT_TRUE(t.interrupt_after("waiting\r")) << t.output();
  EXPECT_EQ(t.output().find("not reached\r"), std::string::npos) << t.output();
}

// A FOR loop written on one line, whose body has no statement start of its
// own, stops at the interrupt too, and .continue goes on from there.
TEST(TerminalSession, InterruptedLoopContinues) {
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.type("print, 'loop' + 'ing' & for j = 1, 40 do wait, 0.05")) << t.output();
  ASSERT_TRUE(t.interrupt_after("looping\r")) << t.output();
  ASSERT_TRUE(t.type("print, j lt 40")) << t.output();
  ASSERT_TRUE(t.wait_for("   1\r")) << t.output();
  ASSERT_TRUE(t.type(".continue")) << t.output();
  ASSERT_TRUE(t.type("print, j")) << t.output();
  EXPECT_TRUE(t.wait_for("      41\r")) << t.output();
}

// The same loop over a counter that exists already: the statement names no
// new variable, and the main level's frame stays where it was.
TEST(TerminalSession, InterruptedLoopOverAnOldCounterContinues) {
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.type("j = 0")) << t.output();
  ASSERT_TRUE(t.type("print, 'loop' + 'ing' & for j = 1, 40 do wait, 0.05")) << t.output();
  ASSERT_TRUE(t.interrupt_after("looping\r")) << t.output();
  ASSERT_TRUE(t.type(".continue")) << t.output();
  ASSERT_TRUE(t.type("print, j")) << t.output();
  EXPECT_TRUE(t.wait_for("      41\r")) << t.output();
  EXPECT_EQ(t.output().find("Can't continue"), std::string::npos) << t.output();
}

// A routine called from a typed statement that names a new variable stops
// at the key and .continue goes on in it: the statement moves the main
// level's frame to a larger block before it runs, and the routine's frame
// may lie where the main frame was. The result is the uninterrupted one.
TEST(TerminalSession, InterruptedRoutineOfATypedStatementContinues) {
  const TestRoutine r("jix_typed_work_", "n, res",
                      "  print, 'work' + 'ing'\n"
                      "  res = 0L\n"
                      "  for i = 1L, n do begin\n"
                      "    wait, 0.01\n"
                      "    res = res + i\n"
                      "  endfor\n");
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.type(".compile " + r.file)) << t.output();
  ASSERT_TRUE(t.type(r.name + ", 100L, res")) << t.output();
  ASSERT_TRUE(t.interrupt_after("working\r", r.upper)) << t.output();
  ASSERT_TRUE(t.type(".continue")) << t.output();
  ASSERT_TRUE(t.type("print, res, n_elements(scope_traceback())")) << t.output();
  EXPECT_TRUE(t.wait_for("        5050           1\r")) << t.output();
  EXPECT_EQ(t.output().find("Can't continue"), std::string::npos) << t.output();
  t.send("exit\n");
}

// A FOR loop of scalar arithmetic, whose body is stored without a temporary
// and whose counter is stepped in place, still stops at the key, with the
// counter and the sum where the loop was.
TEST(TerminalSession, InterruptStopsAScalarArithmeticLoop) {
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.type("print, 'sum' + 'ming' & s = 0LL & for k = 0LL, 999999999999LL do s = s + k")) << t.output();
  ASSERT_TRUE(t.interrupt_after("summing\r")) << t.output();
  ASSERT_TRUE(t.type("print, k gt 0 and k lt 999999999999LL, s eq k * (k - 1) / 2 or s eq k * (k + 1) / 2"))
      << t.output();
  EXPECT_TRUE(t.wait_for("   1   1\r")) << t.output();
  t.send("exit\n");
}

// The key at the prompt has nothing to stop: the next statement typed runs
// to its end. HELP, /SIGNAL shows the key's handler.
TEST(TerminalSession, InterruptKeyAtThePromptLeavesTheNextStatementAlone) {
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.wait_for("JIX> ")) << t.output();
  t.send("\x03");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  t.send("for k = 1, 3 do print, k\n");
  EXPECT_TRUE(t.wait_for("       3")) << t.output();
  EXPECT_EQ(t.output().find("Interrupted"), std::string::npos) << t.output();
  t.send("help, /signal, /undocumented\n");
  EXPECT_TRUE(t.wait_for("SIGINT    2  interrupt: the running program stops at its next statement")) << t.output();
  t.send("exit\n");
}

}  // namespace

// A loop of several statements run by its plan (compiler/interp/loop_plan.hpp) in
// a routine, on variables of its caller, stops at the key where the loop
// polls; .continue goes on by the plan to the uninterrupted loop's values.
TEST(TerminalSession, InterruptedPlannedLoopContinuesToItsResult) {
  const TestRoutine r("jix_planned_", "n, s, t",
                      "  print, 'plan' + 'ned'\n"
                      "  s = 0LL & t = 0L\n"
                      "  for i = 1L, n do begin\n"
                      "    s = s + i\n"
                      "    t = t + (i mod 7)\n"
                      "  endfor\n");
  Terminal t;
  if (!t.started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.type(".compile " + r.file)) << t.output();
  // The loop is made to last about a second and a half where it runs now
  // (an optimised build or a sanitizer, an idle or a loaded machine): long
  // for the key, pressed a moment after the routine printed, to land inside
  // it; short beside the wait for the prompt after .continue. A short run
  // of the same loop measures it.
  constexpr int64_t kMeasured = 3000000;
  ASSERT_TRUE(t.type(r.name + ", " + std::to_string(kMeasured) + "L, s, t")) << t.output();
  ASSERT_TRUE(t.wait_for("planned\r")) << t.output();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(t.wait_for("JIX> ")) << t.output();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const int64_t n = std::clamp(static_cast<int64_t>(kMeasured * 1.5 / took), kMeasured, int64_t{1000000000});
  const std::string limit = std::to_string(n) + "L", run = r.name + ", " + limit + ", s, t";
  t.send(run + "\n");  // at the prompt just seen
  ASSERT_TRUE(t.wait_for(run)) << t.output();
  ASSERT_TRUE(t.interrupt_after("planned\r", r.upper)) << t.output();
  // (The key may be seen between the body's two statements too.)
  ASSERT_TRUE(t.type("print, i gt 1 and i lt " + limit + ", s eq i * (i - 1LL) / 2 or s eq i * (i + 1LL) / 2"))
      << t.output();
  EXPECT_TRUE(t.wait_for("   1   1\r")) << t.output();
  ASSERT_TRUE(t.type(".continue")) << t.output();
  ASSERT_TRUE(t.type("print, 'sum' + 's ', strtrim(s, 2), ' ', strtrim(t, 2)")) << t.output();
  // The uninterrupted loop's values: the sum of 1 to n, and of i mod 7,
  // which is 21 for every 7 numbers and 1 + ... + r for the r left.
  const int64_t rest = n % 7;
  EXPECT_TRUE(t.wait_for("sums " + std::to_string(n * (n + 1) / 2) + " " +
                         std::to_string(21 * (n / 7) + rest * (rest + 1) / 2) + "\r"))
      << "n = " << n << t.output();
  t.send("exit\n");
}
