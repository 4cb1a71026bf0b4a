// The jix program given one statement with -e: widgets the statement made
// are served (WIDGET_PROCESS_EVENTS, /WHILE_MANAGED follows it) until none
// is managed, and then the program ends.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Finished {
  std::string out;
  int status;
  double seconds;
};

Finished run_program(const std::string &arguments) {
  const std::string command = std::string("JIX_WINDOW_SYSTEM=headless timeout 30 '") + JIX_TEST_PROGRAM + "' " +
                              arguments + " </dev/null 2>&1";
  Finished r{"", -1, 0};
  const auto start = std::chrono::steady_clock::now();
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

TEST(WidgetCommandLine, AManagedWidgetIsServedUntilItIsDestroyed) {
  // The base is closed by the window system 400 ms later; until then the
  // program waits for its events.
  const Finished r = run_program(
      "-quiet -e \"help, /enable_test_sysrtns, /undocumented & b = widget_base() & "
      "call_procedure, 'widget_test_inject', b, 'realize' & call_procedure, 'widget_test_inject', b, 'manage' & "
      "call_procedure, 'widget_test_inject', b, 'close', 400 & print, 'served'\"");
  EXPECT_EQ(r.out, "served\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_GE(r.seconds, 0.4);
  EXPECT_LT(r.seconds, 20);
}

TEST(WidgetCommandLine, WithoutManagedWidgetsTheProgramEndsAtOnce) {
  const Finished r = run_program("-quiet -e \"b = widget_base() & print, b\"");
  EXPECT_EQ(r.out, "           1\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
