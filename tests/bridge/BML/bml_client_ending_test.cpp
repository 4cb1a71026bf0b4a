// A client that ends while other threads of it are in calls, and a forked
// child of a client: each ends at once and cleanly, and the servers of a
// client that ended go with it. The client is bml_exit_client; the limits
// are far below the half minute its statements would otherwise take.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_wait.hpp"

namespace {

struct Ended {
  std::string output;
  std::optional<int> status;
  std::vector<pid_t> servers;
};

// Runs the client and waits for its end from the moment it says it ends.
Ended run_client(const char *mode) {
  Ended e;
  int out[2];
  if (::pipe(out) != 0) return e;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The forked child leaves what it shares with its parent as it is:
    // no leak of its own.
    if (std::strcmp(mode, "fork") == 0) {
      const char *given = std::getenv("ASAN_OPTIONS");
      const std::string options = std::string(given ? given : "") + ":detect_leaks=0";
      ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(JIX_TEST_EXIT_CLIENT, JIX_TEST_EXIT_CLIENT, mode, static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE *f = ::fdopen(out[0], "r");
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    e.output += line;
    if (std::strncmp(line, "servers", 7) == 0) {
      std::istringstream in(line + 7);
      for (int p; in >> p;) e.servers.push_back(static_cast<pid_t>(p));
    }
    if (std::strcmp(line, "ending\n") == 0) break;
  }
  e.status = jixtest::wait_child(pid, std::chrono::seconds(10));
  std::fclose(f);
  return e;
}

bool gone_within(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  return false;
}

TEST(ClientEnding, ReturningFromMainDuringAnOutOfProcessCallEndsClientAndServer) {
  const Ended e = run_client("call");
  ASSERT_TRUE(e.status.has_value()) << "the client did not end:\n" << e.output;
  EXPECT_EQ(*e.status, 0) << e.output;
  EXPECT_NE(e.output.find("destroy -2001"), std::string::npos) << e.output;
  ASSERT_EQ(e.servers.size(), 1u) << e.output;
  EXPECT_TRUE(gone_within(e.servers[0], std::chrono::seconds(10))) << "the server outlived its client";
}

TEST(ClientEnding, ReturningFromMainDuringAnInProcessCallOnAnotherThreadEndsTheClient) {
  const Ended e = run_client("inproc");
  ASSERT_TRUE(e.status.has_value()) << "the client did not end:\n" << e.output;
  EXPECT_EQ(*e.status, 0) << e.output;
  EXPECT_NE(e.output.find("ending\n"), std::string::npos) << e.output;
}

TEST(ClientEnding, ReturningFromMainDuringAnAsynchronousCommandEndsTheClient) {
  const Ended e = run_client("acm");
  ASSERT_TRUE(e.status.has_value()) << "the client did not end:\n" << e.output;
  EXPECT_EQ(*e.status, 0) << e.output;
}

// A host that ends while one of its threads runs statements in the
// in-process core ends with its own status, however it ends: the core's
// statics are not destroyed under the running statement.
TEST(ClientEnding, AHostEndingDuringAnInProcessCallEndsWithItsOwnStatus) {
  const struct {
    const char *mode;
    int status;
  } cases[] = {{"busy", 5}, {"busyexit", 7}, {"busyacm", 6}};
  for (const auto &c : cases) {
    for (int run = 1; run <= 6; ++run) {
      SCOPED_TRACE(std::string(c.mode) + ", run " + std::to_string(run));
      const Ended e = run_client(c.mode);
      ASSERT_TRUE(e.status.has_value()) << "the client did not end:\n" << e.output;
      EXPECT_EQ(*e.status, c.status) << e.output;
    }
  }
}

TEST(ClientEnding, AForkedChildEndsAtOnceAndLeavesTheParentsSession) {
  const Ended e = run_client("fork");
  ASSERT_TRUE(e.status.has_value()) << "the client did not end:\n" << e.output;
  EXPECT_EQ(*e.status, 0) << e.output;
  EXPECT_NE(e.output.find("child 0\n"), std::string::npos) << e.output;
  EXPECT_NE(e.output.find("parent b = 42\n"), std::string::npos) << e.output;
  EXPECT_NE(e.output.find("destroy 0\n"), std::string::npos) << e.output;
}

}  // namespace
