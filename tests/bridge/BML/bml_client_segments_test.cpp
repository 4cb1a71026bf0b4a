// The shared-memory segments of an out-of-process session go with the
// client that made them: a client that ends without destroying its session,
// released or not, leaves none of its segments behind, and neither does one
// that is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "bml_client_array.hpp"
#include "bml_viz_processes.hpp"
#include "jix_bml.h"
#include "../../support/segment_objects.hpp"

namespace {

using jixtest::segment_objects_of;

TEST(BmlClient, AClientThatEndsLeavesNoSegment) {
  for (const bool release : {false, true}) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string session = "bml_segments_" + std::to_string(getpid());
      const int32_t c = JIX_BML_CreateJIXProcess(session.c_str(), nullptr);
      int bad = c > 0 ? 0 : 1;
      if (!bad && JIX_BML_ExecuteString(c, "x = findgen(1000)") != 0) bad |= 2;
      if (!bad && !JIX_BML_GetJIXVariable(c, "x")) bad |= 4;
      if (segment_objects_of(getpid()).empty()) bad |= 8;  // the session's value came through one
      if (release) JIX_BML_Release();
      // What went wrong goes through the pipe: the child ends on purpose
      // without releasing what the layer holds, and a sanitizer build's
      // leak checker gives such an end a status of its own.
      if (write(report[1], &bad, sizeof bad) != sizeof bad) _exit(99);
      std::exit(0);
    }
    close(report[1]);
    int bad = -1;
    EXPECT_EQ(read(report[0], &bad, sizeof bad), static_cast<ssize_t>(sizeof bad)) << "release " << release;
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(bad, 0) << "release " << release;
    const std::vector<std::string> left = segment_objects_of(child);
    EXPECT_TRUE(left.empty()) << "release " << release << ": " << (left.empty() ? "" : left[0]);
    for (const std::string &s : left) unlink(("/dev/shm/" + s).c_str());
  }
}


// A client killed while it sends a million doubles to and fro runs no exit
// handler: its server, which outlives it for a moment, removes the segments
// the client shared with it (the session's own and the one as large as the
// array), then ends. They used to stay until the machine restarted.
TEST(BmlClient, AKilledClientsSegmentsGoWithItsServer) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string session = "bml_killed_" + std::to_string(getpid());
    const int32_t c = JIX_BML_CreateJIXProcess(session.c_str(), nullptr);
    std::vector<double> x(1000000, 0.5);
    ClientArray value(JIX_TYP_DOUBLE, 1000000, 8, x.data());
    int32_t server = 0;
    for (long round = 0;; ++round) {
      JIX_BML_BeginTransaction(c);
      const bool ok = c > 0 && JIX_BML_SetJIXVariable(c, "x", &value.v) == 0 && JIX_BML_GetJIXVariable(c, "x");
      JIX_BML_EndTransaction(c);
      if (round == 2) {
        const std::vector<pid_t> servers = server_children();
        server = ok && servers.size() == 1 ? servers[0] : 0;
        if (write(report[1], &server, sizeof server) != sizeof server) _exit(99);
      }
      if (!ok) _exit(1);
    }
  }
  close(report[1]);
  int32_t server = 0;
  ASSERT_EQ(read(report[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
  close(report[0]);
  ASSERT_GT(server, 0);
  // The array's segment exists while a round sends it: wait for a moment
  // when both are there, and kill the client then.
  size_t seen = segment_objects_of(child).size();
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       seen < 2 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seen = segment_objects_of(child).size();
  }
  kill(child, SIGKILL);
  EXPECT_GE(seen, 2u) << "the session's segment and the array's";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The server notices (its watch, or its pipes): in a moment, or in a few
  // seconds on a loaded machine.
  std::vector<std::string> left = segment_objects_of(child);
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       (!left.empty() || kill(server, 0) == 0) && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = segment_objects_of(child);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << (left.empty() ? "" : left[0]);
  EXPECT_NE(kill(server, 0), 0) << "the server has ended";
  for (const std::string &s : left) unlink(("/dev/shm/" + s).c_str());
}

}  // namespace
