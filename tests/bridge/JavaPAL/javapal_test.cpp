// The Java adapter driven by a Java program (java/javapaltest), one group
// of its checks per test: against the stand-in bridge layer (a copy of the
// adapter in the stand-in's folder), against the real bridge layer with an
// in-process session, the window handle of a canvas on a virtual X server,
// and where the adapter finds the bridge layer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process_usage.hpp"
#include "support/xvfb_server.hpp"

namespace {

struct GroupRun {
  int status = -1;
  std::string out;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs one group with the adapter of the given folder, in the C locale (the
// Java machine takes the locale of its environment for the whole process,
// and the stand-in layer's log writes its numbers with the C library).
GroupRun run_group(const std::string &group, const Env &env, bool headless,
                   const std::string &library_dir = JIX_TEST_LIBRARY_DIR) {
  char log[] = "/tmp/javapal_log_XXXXXX";
  const int fd = mkstemp(log);
  if (fd >= 0) close(fd);
  std::string command = "LC_ALL=C ";
  if (*JIX_TEST_JAVA_PRELOAD) command += "LD_PRELOAD='" JIX_TEST_JAVA_PRELOAD "' ";
  for (const auto &[k, v] : env) command += k + "='" + v + "' ";
  command += "FAKE_BML_LOG='" + std::string(log) + "' " JIX_TEST_JAVA " -Xrs";
  if (headless) command += " -Djava.awt.headless=true";
  command += " -Djava.library.path=" + library_dir + " -cp " JIX_TEST_CLASS_PATH " javapaltest.JavaPalTest " +
             group + " 2>&1";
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

class JavaAdapterFake : public ::testing::TestWithParam<const char *> {};

TEST_P(JavaAdapterFake, Group) {
  const GroupRun r = run_group(GetParam(), {}, true, JIX_TEST_FAKE_BML_DIR);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Checks, JavaAdapterFake,
                         ::testing::Values("errors", "to_language", "to_java", "calls", "events", "callbacks",
                                           "uninitialised"));

// An adapter without the bridge layer beside it takes the one that
// JIX_BML_BMLDIR names; with none to be found Java refuses to load it, and
// the adapter says where it looked.
TEST(JavaAdapterLoading, ItsOwnFolderElseTheLocator) {
  const GroupRun found = run_group("errors", {{"JIX_BML_BMLDIR", JIX_TEST_FAKE_BML_DIR}}, true, JIX_TEST_LONE_DIR);
  EXPECT_EQ(found.status, 0) << found.out;
  EXPECT_EQ(found.out.find("FAIL"), std::string::npos) << found.out;
  // When a library refuses to load, the Java machine logs its name after
  // unloading it: the sanitizers' check of printf arguments would stop there.
  const char *sanitizer = std::getenv("ASAN_OPTIONS");
  const GroupRun none = run_group("errors",
                                  {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":check_printf=0"}},
                                  true, JIX_TEST_LONE_DIR);
  EXPECT_NE(none.status, 0) << none.out;
  EXPECT_NE(none.out.find("javajixb: the bridge layer could not be loaded: libjix_bml.so was not found in: "
                          "JIX_BML_BMLDIR (not set), " JIX_TEST_LONE_DIR " (the bridge library's folder)"),
            std::string::npos)
      << none.out;
  EXPECT_NE(none.out.find("UnsatisfiedLinkError"), std::string::npos) << none.out;
}

TEST(JavaAdapterReal, InProcessSession) {
  const GroupRun r = run_group("real", {}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
}

// Two Java threads on one wrapper of an out-of-process session: the second
// is refused as busy at once, the first finishes (both hung).
TEST(JavaAdapterReal, TwoThreadsOnAnOutOfProcessSession) {
  const GroupRun r = run_group("outproc_threads", {{"JIX_BML_JIXDIR", JIX_TEST_PROGRAM_DIR}}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   and is refused as busy"), std::string::npos) << r.out;
}

// A Java thread calls on a wrapper while the main thread releases it, in
// process and out of process (JIX_TEST_ROUNDS rounds of each; the full run
// takes a thousand).
TEST(JavaAdapterReal, ReleasingAWrapperWhileAnotherThreadCallsOnIt) {
  const char *rounds = std::getenv("JIX_TEST_ROUNDS");
  const GroupRun r = run_group(std::string("release_race ") + (rounds && std::atoi(rounds) > 0 ? rounds : "40"),
                               {{"JIX_BML_JIXDIR", JIX_TEST_PROGRAM_DIR}}, true);
  std::printf("%s", r.out.c_str());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   out of process: the shared session goes on"), std::string::npos) << r.out;
}

// A Java client's lifetime: round trips of a million doubles in and out of
// process with the Java machine and the server flat, and an idle session.
TEST(JavaAdapterReal, RoundTripsKeepBothProcessesFlat) {
  // Sizes are compared only where the resident memory tells.
  const std::string group = std::string("lifetime 250 3") + (jixtest::kResidentMemoryTells ? "" : " any-size");
  const GroupRun r =
      run_group(group, {{"JIX_BML_JIXDIR", JIX_TEST_PROGRAM_DIR}, {"JAVA_TOOL_OPTIONS", "-Xmx256m"}}, true);
  std::printf("%s", r.out.c_str());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   an idle session costs its server no processor"), std::string::npos) << r.out;
}

// Argument arrays missing or shorter than the count: the layer refuses the
// creation and the calls, in and out of process (the Java machine crashed).
TEST(JavaAdapterReal, ArgumentArraysThatDoNotHoldTheCountAreRefused) {
  const GroupRun r = run_group("bad_arguments", {{"JIX_BML_JIXDIR", JIX_TEST_PROGRAM_DIR}}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   out of process: a function call without arguments needs no arrays"), std::string::npos)
      << r.out;
}

// A refused creation on a wrapper that has an object leaves it naming that
// object, in and out of process (it lost it).
TEST(JavaAdapterReal, ARefusedCreationKeepsTheWrappersObject) {
  const GroupRun r = run_group("refused_creation", {{"JIX_BML_JIXDIR", JIX_TEST_PROGRAM_DIR}}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   out of process: which still holds its element"), std::string::npos) << r.out;
}

// A watchdog thread aborts a runaway statement; the call after it runs, in
// and out of process.
TEST(JavaAdapterReal, AnAbortStopsTheRunawayCallOnly) {
  const GroupRun r = run_group("abort 10", {{"JIX_BML_JIXDIR", JIX_TEST_PROGRAM_DIR}}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok   out of process: 10 aborts"), std::string::npos) << r.out;
}

TEST(JavaAdapterAwt, WindowOfADisplayedCanvas) {
  if (!jixtest::XvfbServer::installed()) FAIL() << "no Xvfb (scripts/setup.sh installs it)";
  jixtest::XvfbServer x;
  const std::string display = x.start();
  ASSERT_FALSE(display.empty());
  const GroupRun r = run_group("jawt", {{"DISPLAY", display}}, false);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("platformInfo="), std::string::npos) << "the surface information is printed" << r.out;
}

}  // namespace
