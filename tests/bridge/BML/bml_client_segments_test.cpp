// The shared-memory segments of an out-of-process session go with the
// client that made them: a client that ends without destroying its session,
// released or not, leaves none of its segments behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jix_bml.h"

namespace {

// The segment objects of process pid (their names carry it).
std::vector<std::string> segments_of(pid_t pid) {
  const std::string prefix = "jixgmem._GMEM$" + std::to_string(pid) + "$";
  std::vector<std::string> found;
  if (DIR *d = opendir("/dev/shm")) {
    while (const dirent *e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) found.emplace_back(e->d_name);
    closedir(d);
  }
  return found;
}

TEST(BmlClient, AClientThatEndsLeavesNoSegment) {
  for (const bool release : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string session = "bml_segments_" + std::to_string(getpid());
      const int32_t c = JIX_BML_CreateJIXProcess(session.c_str(), nullptr);
      int bad = c > 0 ? 0 : 1;
      if (!bad && JIX_BML_ExecuteString(c, "x = findgen(1000)") != 0) bad |= 2;
      if (!bad && !JIX_BML_GetJIXVariable(c, "x")) bad |= 4;
      if (segments_of(getpid()).empty()) bad |= 8;  // the session's value came through one
      if (release) JIX_BML_Release();
      std::exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "release " << release;
    const std::vector<std::string> left = segments_of(child);
    EXPECT_TRUE(left.empty()) << "release " << release << ": " << (left.empty() ? "" : left[0]);
    for (const std::string &s : left) unlink(("/dev/shm/" + s).c_str());
  }
}

}  // namespace
