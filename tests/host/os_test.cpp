// The operating-system layer: clocks and date texts, user information, the
// environment, the program's path, child processes, the platform version.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "host/os.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

TEST(OsTime, ClocksAndElapsedTime) {
  double now = JIX_OSGetDtime(0);
  EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 2.0);
  // Whole milliseconds only.
  double ms = (now - std::floor(now)) * 1000;
  EXPECT_NEAR(ms, std::round(ms), 1e-3);

  jix::os_record_start_time();
  double a = JIX_OSGetDtime(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  double b = JIX_OSGetDtime(1);
  EXPECT_GE(b - a, 0.019);
  EXPECT_GE(jix::os_seconds_since_start(), 0.019);
}

TEST(OsTime, DateTexts) {
  struct Case {
    double seconds;
    const char *text;
  };
  const Case cases[] = {
      {0, "Thu Jan  1 00:00:00 1970"},
      {1e9 + 0.75, "Sun Sep  9 01:46:40 2001"},
      {951782400, "Tue Feb 29 00:00:00 2000"},
  };
  for (const Case &c : cases) {
    char buffer[JIX_USER_INFO_DATE_LEN];
    EXPECT_STREQ(JIX_OSCtime(c.seconds, 1, buffer), c.text);
  }
  setenv("TZ", "UTC", 1);
  tzset();
  char local[JIX_USER_INFO_DATE_LEN];
  EXPECT_STREQ(JIX_OSCtime(0, 0, local), "Thu Jan  1 00:00:00 1970");
}

TEST(OsUser, InfoFields) {
  JIX_USER_INFO info;
  ASSERT_EQ(JIX_GetUserInfo(&info), &info);
  EXPECT_EQ(std::string(info.pid), std::to_string(getpid()));
  char wd[PATH_MAX];
  ASSERT_NE(getcwd(wd, sizeof wd), nullptr);
  EXPECT_STREQ(info.wd, wd);
  EXPECT_GT(std::strlen(info.logname), 0u);
  EXPECT_GT(std::strlen(info.host), 0u);
  EXPECT_LT(std::strlen(info.host), sizeof info.host);
  EXPECT_EQ(std::strlen(info.date), 24u);
  setenv("HOME", "/home/someone", 1);
  JIX_GetUserInfo(&info);
  EXPECT_STREQ(info.homedir, "/home/someone");
}

TEST(OsEnv, GetAndSet) {
  static char buffer[JIX_OS_ENV_MAX];
  setenv("JIX_T_SET", "value", 1);
  setenv("JIX_T_EMPTY", "", 1);
  unsetenv("JIX_T_UNSET");
  struct Case {
    const char *name;
    int empty_unset;
    const char *value;  // null: unset
  };
  const Case cases[] = {
      {"JIX_T_SET", 0, "value"},   {"JIX_T_SET", 1, "value"},   {"JIX_T_EMPTY", 0, ""},
      {"JIX_T_EMPTY", 1, nullptr}, {"JIX_T_UNSET", 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.empty_unset));
    char *v = JIX_OSGetEnv(c.name, buffer, c.empty_unset);
    if (c.value)
      EXPECT_STREQ(v, c.value);
    else
      EXPECT_EQ(v, nullptr);
  }

  unsetenv("JIX_TMPDIR");
  setenv("TMPDIR", "/var/scratch", 1);
  EXPECT_STREQ(JIX_OSGetEnv("JIX_TMPDIR", buffer, 1), "/var/scratch");
  unsetenv("TMPDIR");
  EXPECT_STREQ(JIX_OSGetEnv("JIX_TMPDIR", buffer, 1), "/tmp");

  EXPECT_EQ(JIX_OSSetEnvInternal("JIX_T_NEW=a=b", 0, MSG_RET), 1);
  EXPECT_STREQ(getenv("JIX_T_NEW"), "a=b");
  EXPECT_EQ(JIX_OSSetEnvInternal("JIX_T_NEW=", 0, MSG_RET), 1);
  EXPECT_EQ(getenv("JIX_T_NEW"), nullptr);
  for (const char *bad : {"=x", "NOEQUALS"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(jixtest::raised_code([&] { JIX_OSSetEnvInternal(bad, 0, MSG_LONGJMP); }), JIX_M_ENVVARBADSUB);
  }
}

TEST(OsEnv, WideForms) {
  static wchar_t buffer[JIX_OS_ENV_MAX];
  // Non-ASCII text travels as UTF-8 through the process environment.
  EXPECT_EQ(JIX_OSSetEnvInternalW(L"JIX_T_WIDE=gr\u00fc\u00dfe \u20ac \U0001F600", 0, MSG_RET), 1);
  EXPECT_STREQ(getenv("JIX_T_WIDE"),
               "gr\xc3\xbc\xc3\x9f"
               "e \xe2\x82\xac \xf0\x9f\x98\x80");
  ASSERT_NE(JIX_OSGetEnvW(L"JIX_T_WIDE", buffer, 0), nullptr);
  EXPECT_EQ(std::wstring(buffer), L"gr\u00fc\u00dfe \u20ac \U0001F600");

  // Bytes that are no UTF-8 character read as U+FFFD, one per byte.
  setenv("JIX_T_WIDE", "a\xff\xc3(b\xe0\x80\x80", 1);
  ASSERT_NE(JIX_OSGetEnvW(L"JIX_T_WIDE", buffer, 0), nullptr);
  EXPECT_EQ(std::wstring(buffer), L"a\uFFFD\uFFFD(b\uFFFD\uFFFD\uFFFD");

  setenv("JIX_T_WIDE", "", 1);
  EXPECT_NE(JIX_OSGetEnvW(L"JIX_T_WIDE", buffer, 0), nullptr);
  EXPECT_EQ(JIX_OSGetEnvW(L"JIX_T_WIDE", buffer, 1), nullptr);
  EXPECT_EQ(JIX_OSSetEnvInternalW(L"JIX_T_WIDE=", 0, MSG_RET), 1);
  EXPECT_EQ(JIX_OSGetEnvW(L"JIX_T_WIDE", buffer, 0), nullptr);
  EXPECT_EQ(jixtest::raised_code([] { JIX_OSSetEnvInternalW(L"=x", 0, MSG_LONGJMP); }), JIX_M_ENVVARBADSUB);
}

TEST(OsKeyboard, KeysFromStandardInputAndFromTheHost) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int saved = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);
  ASSERT_EQ(write(pipe_fds[1], "ab", 2), 2);
  EXPECT_EQ(JIX_GetKbrd(0), 'a');
  EXPECT_EQ(JIX_GetKbrd(1), 'b');
  EXPECT_EQ(JIX_GetKbrd(0), 0) << "no key waiting";
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(pipe_fds[0]);
  close(pipe_fds[1]);

  JIX_UicbRegGetKbrd([](int wait, int) -> int { return wait ? 'W' : 'n'; });
  EXPECT_EQ(JIX_GetKbrd(1), 'W');
  EXPECT_EQ(JIX_GetKbrd(0), 'n');
  JIX_UicbRegGetKbrd(nullptr);
}

TEST(OsProgram, ExePathAndVersion) {
  char buffer[JIX_OS_EXE_PATH_LEN];
  JIX_OSExePath(buffer);
  char real[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", real), nullptr);
  EXPECT_STREQ(buffer, real);

  int minor = -1;
  EXPECT_EQ(JIX_OSWinVersion(&minor), 0);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(JIX_OSWinVersion(nullptr), 0);
}

// The built-in distribution folder: the folder of which the core's folder
// is bin/bin.x86_64; a core anywhere else (these tests link its objects
// into their program) has none.
TEST(OsProgram, DistributionFolderOfTheCore) {
  struct Case {
    const char *core_dir;
    const char *dist;
  } cases[] = {
      {"/opt/jix/bin/bin.x86_64", "/opt/jix"},
      {"/work/build/bin/bin.x86_64/", "/work/build"},
      {"/bin/bin.x86_64", "/"},
      {"/work/build/tests", ""},
      {"/opt/jix/bin", ""},
      {"/opt/jix/xbin/bin.x86_64", ""},
      {"/opt/jix/bin/bin.x86_64/drivers", ""},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(jix::distribution_dir_of(c.core_dir), c.dist) << c.core_dir;
  char exe[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
  EXPECT_EQ(jix::os_core_dir() + "/" + std::filesystem::path(exe).filename().string(), exe);
  EXPECT_EQ(jix::os_distribution_dir(), "");
}

TEST(OsProcess, ExitCodesOutputAndTermination) {
  EXPECT_EQ(JIX_OSSpawn("exit 5"), 5);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  JIX_OS_CHILD child{};
  ASSERT_EQ(JIX_OSProcessStart("echo hello; exit 3", -1, fds[1], -1, &child, MSG_RET), 1);
  close(fds[1]);
  EXPECT_GT(child.pid, 0);
  char text[32] = {};
  EXPECT_EQ(read(fds[0], text, sizeof text - 1), 6);
  close(fds[0]);
  EXPECT_STREQ(text, "hello\n");
  int status = -1;
  EXPECT_EQ(JIX_OSProcessClose(&child, 0, &status), 1);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(child.pid, 0);

  // Terminating a child that still runs gives the code 0 at once.
  ASSERT_EQ(JIX_OSProcessStart("sleep 30", -1, -1, -1, &child, MSG_RET), 1);
  auto start = std::chrono::steady_clock::now();
  status = -1;
  EXPECT_EQ(JIX_OSProcessClose(&child, 1, &status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
      << "the child's 30 s were not waited for";

  // Terminating ends what the child's shell started as well: nothing keeps
  // the output pipe open once the child is closed.
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(JIX_OSProcessStart("sleep 30; echo late", -1, fds[1], -1, &child, MSG_RET), 1);
  close(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the shell has started sleep
  EXPECT_EQ(JIX_OSProcessClose(&child, 1, &status), 1);
  pollfd ended{fds[0], POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, 5000), 1) << "a process of the child still holds the pipe";
  EXPECT_EQ(read(fds[0], text, sizeof text - 1), 0);
  close(fds[0]);

  // A child that already ended keeps its own code when terminated.
  // (Its end is waited for and left to be reaped: a child still running
  // when terminated gives 0.)
  ASSERT_EQ(JIX_OSProcessStart("exit 7", -1, -1, -1, &child, MSG_RET), 1);
  siginfo_t ended_child{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child.pid), &ended_child, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(JIX_OSProcessClose(&child, 1, &status), 1);
  EXPECT_EQ(status, 7);

  // A broken pipe has its default action in the child, though it is
  // ignored here.
  void (*before)(int) = signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(JIX_OSSpawn("kill -PIPE $$; exit 0"), 128 + SIGPIPE);
  signal(SIGPIPE, before);

  // A record of no child is an error, not a success.
  JIX_OS_CHILD none{nullptr, nullptr, 999999};
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(JIX_OSProcessClose(&none, 0, &status), 0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_CHILDPROCERR);
}

}  // namespace
