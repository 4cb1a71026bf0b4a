// The Java adapter driven by a Java program (java/javapaltest), one group
// of its checks per test: against the stand-in bridge layer (found before
// the real one through the library path), against the real bridge layer
// with an in-process session, and the window handle of a canvas on a
// virtual X server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/xvfb_server.hpp"

namespace {

struct GroupRun {
  int status = -1;
  std::string out;
};

GroupRun run_group(const std::string &group, const std::vector<std::pair<std::string, std::string>> &env, bool headless) {
  char log[] = "/tmp/javapal_log_XXXXXX";
  const int fd = mkstemp(log);
  if (fd >= 0) close(fd);
  std::string command;
  if (*JIX_TEST_JAVA_PRELOAD) command += "LD_PRELOAD='" JIX_TEST_JAVA_PRELOAD "' ";
  for (const auto &[k, v] : env) command += k + "='" + v + "' ";
  command += "FAKE_BML_LOG='" + std::string(log) + "' " JIX_TEST_JAVA " -Xrs";
  if (headless) command += " -Djava.awt.headless=true";
  command += " -Djava.library.path=" JIX_TEST_LIBRARY_DIR " -cp " JIX_TEST_CLASS_PATH " javapaltest.JavaPalTest " + group + " 2>&1";
  GroupRun r;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  unlink(log);
  return r;
}

const std::vector<std::pair<std::string, std::string>> kFake = {{"LD_LIBRARY_PATH", JIX_TEST_FAKE_BML_DIR}};

class JavaAdapterFake : public ::testing::TestWithParam<const char *> {};

TEST_P(JavaAdapterFake, Group) {
  const GroupRun r = run_group(GetParam(), kFake, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Checks, JavaAdapterFake,
                         ::testing::Values("errors", "to_language", "to_java", "calls", "events", "callbacks"));

TEST(JavaAdapterReal, InProcessSession) {
  const GroupRun r = run_group("real", {}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
}

TEST(JavaAdapterAwt, WindowOfADisplayedCanvas) {
  if (!jixtest::XvfbServer::installed()) GTEST_SKIP() << "no Xvfb";
  jixtest::XvfbServer x;
  const std::string display = x.start();
  ASSERT_FALSE(display.empty());
  const GroupRun r = run_group("jawt", {{"DISPLAY", display}}, false);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("platformInfo="), std::string::npos) << "the surface information is printed" << r.out;
}

}  // namespace
