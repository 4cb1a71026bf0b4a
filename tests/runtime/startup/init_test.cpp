// Start-up, statement execution, interrupts and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/startup/init.hpp"
#include "support/own_process.hpp"

namespace {

std::string g_captured;
void capture(int flags, char *buf, int n) {
  g_captured.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_captured += '\n';
}

// Start-up, clean-up and their exit handlers happen once in a process: each
// test runs in a process of its own.

TEST(Init, ModeBitsFromOptions) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, JIX_MODE_EVENTS},
      {JIX_INIT_QUIET, JIX_MODE_QUIET | JIX_MODE_EVENTS},
      {JIX_INIT_RUNTIME, JIX_MODE_RUNTIME | JIX_MODE_NOCMDLINE | JIX_MODE_EVENTS},
      {JIX_INIT_NOCMDLINE, JIX_MODE_NOCMDLINE},
      {JIX_INIT_EMBEDDED, JIX_MODE_NOCMDLINE},
      {JIX_INIT_NOCMDLINE | JIX_INIT_OPSERVER, JIX_MODE_NOCMDLINE | JIX_MODE_OPSERVER | JIX_MODE_EVENTS},
      {JIX_INIT_EMBEDDED | JIX_INIT_DEVENV, JIX_MODE_NOCMDLINE | JIX_MODE_DEVENV | JIX_MODE_EVENTS},
      {JIX_INIT_NOINTERRUPT | JIX_INIT_NOCMDLINE, JIX_MODE_NOINTERRUPT | JIX_MODE_NOCMDLINE},
      {JIX_INIT_NOERRSTATE_RET, JIX_MODE_NOERRSTATE_RET | JIX_MODE_EVENTS},
      {JIX_INIT_NORUNTIMEICON | JIX_INIT_KEEP_CWD, JIX_MODE_EVENTS},
  };
  for (auto [options, mode] : cases) EXPECT_EQ(jix::mode_bits_from_options(options), mode) << std::hex << options;
}

TEST(Init, BannerOneOrTwoLines) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string version = JIX_VersionBanner();
  EXPECT_EQ(version, "JIX Version 8.5.1, Linux (linux x86_64 m64)");
  int room = static_cast<int>(version.size()) + 90;
  EXPECT_EQ(jix::banner_text(room - 1).substr(0, version.size() + 2), version + ".\n");
  EXPECT_EQ(jix::banner_text(room).substr(0, version.size() + 2), version + ". ");
  EXPECT_EQ(jix::banner_text(room).find('\n'), std::string::npos);
}

TEST(Init, BannerAndEmptyLineUnlessQuiet) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_ToutPush(capture);
  JIX_HOST_INIT init{0, 0, nullptr, nullptr};
  ASSERT_EQ(JIX_Initialize(&init), 1);
  EXPECT_EQ(g_captured.rfind(std::string(JIX_VersionBanner()) + ".", 0), 0u) << g_captured;
  EXPECT_EQ(g_captured.substr(g_captured.size() - 2), "\n\n");
}

TEST(Init, QuietPrintsNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_ToutPush(capture);
  JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
  ASSERT_EQ(JIX_Initialize(&init), 1);
  EXPECT_EQ(g_captured, "");
}

TEST(Init, SecondInitializeChangesNothing) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HOST_INIT first{JIX_INIT_QUIET | JIX_INIT_NOCMDLINE, 0, nullptr, nullptr};
  int result = JIX_Initialize(&first);
  uint32_t mode = JIX_GetModeWord();
  JIX_HOST_INIT second{JIX_INIT_RUNTIME | JIX_INIT_NOINTERRUPT, 0, nullptr, nullptr};
  EXPECT_EQ(JIX_Initialize(&second), result);
  EXPECT_EQ(JIX_Initialize(nullptr), result);
  EXPECT_EQ(JIX_GetModeWord(), mode);
}

TEST(Init, StartupFileFromCommandLinePreference) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefAddCmdLineOption("JIX_STARTUP", "start.pro");
  JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  EXPECT_EQ(jix::executive_startup_file(), "start.pro");
}

TEST(Init, RuntimeModeIgnoresStartupFile) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefAddCmdLineOption("JIX_STARTUP", "start.pro");
  JIX_HOST_INIT init{JIX_INIT_QUIET | JIX_INIT_RUNTIME, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  EXPECT_EQ(jix::executive_startup_file(), "");
}

std::vector<int> g_ran;
void handler_a() { g_ran.push_back(1); }
void handler_b() { g_ran.push_back(2); }
void handler_registers_a() {
  g_ran.push_back(3);
  JIX_ExitRegister(handler_a);
}

TEST(Init, CleanupRunsExitHandlersOnceNewestFirst) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_ExitRegister(handler_a);
  JIX_EXIT_NODE *b = JIX_ExitRegister(handler_b);
  EXPECT_EQ(JIX_ExitRegister(handler_b), b);  // already registered
  JIX_ExitRegister(handler_registers_a);
  JIX_ExitUnregister(handler_a);
  JIX_ExitUnregister(handler_a);  // unknown now: ignored
  EXPECT_EQ(JIX_Cleanup(1), 0);
  EXPECT_EQ(JIX_Cleanup(1), 0);
  // The handler registered while running runs too, in the same shutdown.
  EXPECT_EQ(g_ran, (std::vector<int>{3, 1, 2}));
}

TEST(Init, CleanupReturnsExitStatus) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::set_exit_status(7);
  EXPECT_EQ(JIX_GetExitStatus(), 7);
  EXPECT_EQ(JIX_Cleanup(1), 7);
}

TEST(Init, StatementsReportFailureWithoutStaleCode) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  // An error recorded before the call must not be what the call reports.
  JIX_Message(JIX_M_ADDRTNMISMATCH, MSG_RET, "X");
  ASSERT_EQ(jix::error_state_code(), JIX_M_ADDRTNMISMATCH);
  int exited = -1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(JIX_ExecuteStr2("print, 1", &exited), 0);
  EXPECT_EQ(exited, 0);
  const char *two[] = {"a=1", "print,a"};
  EXPECT_EQ(JIX_Execute(2, const_cast<char **>(two)), 0);
  testing::internal::GetCapturedStdout();
  // A failing statement reports its own code, and the next success 0 again.
  testing::internal::CaptureStderr();
  EXPECT_EQ(JIX_ExecuteStr("print, undefined_variable_x"), JIX_M_UNDEFVAR);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(JIX_ExecuteStr("print, 2"), 0);
  testing::internal::GetCapturedStdout();
}

TEST(Init, RuntimeExecQuotesAndRefusesOverlongNames) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(jix::quoted_file_statement("RESTORE,", "it's.sav"), "RESTORE,'it''s.sav'");
  JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  std::string long_name(jix::kStatementLineMax, 'a');
  EXPECT_EQ(JIX_RuntimeExec(long_name.c_str()), JIX_M_LINETOOLONG);
  testing::internal::CaptureStderr();
  EXPECT_NE(JIX_RuntimeExec("short.sav"), 0);  // no such file: the failure is reported
  testing::internal::GetCapturedStderr();
}

TEST(Init, BailOutRequestAndPoll) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(JIX_BailOut(0), 0);
  EXPECT_NE(JIX_BailOut(1), 0);
  EXPECT_NE(JIX_BailOut(0), 0);
  EXPECT_EQ(jix::interp_state(), jix::kInterpInterrupt);
}

// A request from another thread (the out-of-process server's interrupt
// reader) interrupts a running, stepping or tracing interpreter; an EXIT or a
// session reset already under way is not undone by it.
TEST(Init, BailOutRequestLeavesAnExitOrResetUnderWay) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    int16_t before, after;
  };
  const Case cases[] = {{jix::kInterpRunning, jix::kInterpInterrupt},  {jix::kInterpStep, jix::kInterpInterrupt},
                        {jix::kInterpTrace, jix::kInterpInterrupt},    {jix::kInterpDelvar, jix::kInterpInterrupt},
                        {jix::kInterpExit, jix::kInterpExit},          {jix::kInterpReset, jix::kInterpReset},
                        {jix::kInterpFullReset, jix::kInterpFullReset}};
  for (const Case &c : cases) {
    jix::set_interp_state(c.before);
    std::thread([] { JIX_BailOut(1); }).join();
    EXPECT_EQ(jix::interp_state(), c.after) << c.before;
  }
  jix::set_interp_state(jix::kInterpRunning);
}

// The functions a module registers hear of every request, on the thread
// that asks (here another one), once however often they are registered.
TEST(Init, BailOutRequestTellsTheListenersOnTheAskingThread) {
  JIX_TEST_IN_OWN_PROCESS();
  static std::atomic<int> heard{0};
  static std::thread::id heard_on;
  const JIX_INTERRUPT_LISTENER listener = [] {
    ++heard;
    heard_on = std::this_thread::get_id();
  };
  EXPECT_EQ(JIX_InterruptListenerAdd(listener), 1);
  EXPECT_EQ(JIX_InterruptListenerAdd(listener), 1);
  EXPECT_EQ(JIX_InterruptListenerAdd(nullptr), 0);
  EXPECT_EQ(JIX_BailOut(0), 0);
  EXPECT_EQ(heard, 0) << "a poll asks for nothing";
  std::thread::id asker;
  std::thread([&] {
    asker = std::this_thread::get_id();
    JIX_BailOut(1);
  }).join();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(heard_on, asker);
  jix::set_interp_state(jix::kInterpRunning);
}

TEST(Init, BailOutNeverReportsWithNoInterruptOption) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HOST_INIT init{JIX_INIT_QUIET | JIX_INIT_NOINTERRUPT, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  EXPECT_EQ(JIX_BailOut(1), 0);
  EXPECT_EQ(jix::interp_state(), jix::kInterpInterrupt);  // still requested, only not reported
}

TEST(Init, WorkingDirectoryOfServerHost) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string dir = ::testing::TempDir();
  JIX_PrefAddCmdLineOption("JIX_START_DIR", dir.c_str());
  JIX_HOST_INIT init{JIX_INIT_QUIET | JIX_INIT_OPSERVER, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd) + "/", dir.back() == '/' ? dir : dir + "/");
}

}  // namespace

namespace {

TEST(Init, UnreadablePreferenceFileIsReported) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_PrefSetCmdLineFile("alt.pref");
  JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
  JIX_Initialize(&init);
  EXPECT_EQ(jix::error_state_code(), JIX_M_CNTOPNFIL);
}

}  // namespace
