// The shared-memory segments of an out-of-process session go with the
// client that made them: a client that ends without destroying its session,
// released or not, leaves none of its segments behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace
