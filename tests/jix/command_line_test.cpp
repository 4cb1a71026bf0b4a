// The jix program run as a user runs it: one statement given with -e, and
// the exit status it ends with.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Finished {
  std::string out;
  int status;
};

// Runs the program with the given arguments (shell words) and standard
// input from /dev/null; what it wrote to both streams and its exit status.
Finished run_program(const std::string &arguments) {
  const std::string command = std::string("'") + JIX_TEST_PROGRAM + "' " + arguments + " </dev/null 2>&1";
  Finished r{"", -1};
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CommandLine, StatementGivenWithDashERunsAndExits) {
  Finished r = run_program("-quiet -e 'print, 6 * 7'");
  EXPECT_EQ(r.out, "      42\n");
  EXPECT_EQ(r.status, 0);
  // A statement that fails says why.
  r = run_program("-quiet -e 'print, no_such_function_qq(1)'");
  EXPECT_NE(r.out.find("NO_SUCH_FUNCTION_QQ"), std::string::npos) << r.out;
}

// Without -quiet the program first names itself and the platform it runs on,
// in the words of !VERSION.
TEST(CommandLine, BannerNamesTheLinuxPlatform) {
  Finished r = run_program("-e 'print, !version.os_family'");
  EXPECT_EQ(r.out.rfind("JIX Version 8.5.1, Linux (linux x86_64 m64).", 0), 0u) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "unix\n") << r.out;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
