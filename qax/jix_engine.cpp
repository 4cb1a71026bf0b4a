// The engine program: hands its command line to the development-environment
// link, runs the session it gets back and exits when that returns.
//
// With JIX_ENGINE_REPORT set to a file name, the program instead writes its
// arguments ("arg <text>" lines) and its open descriptors ("fd <n>" lines)
// to that file and exits: a check of how it was started.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jix_qax.h"

namespace {

int report(const char *path, int argc, char **argv) {
  std::vector<int> fds;
  if (DIR *d = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(d);
    while (dirent *e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      int fd = std::atoi(e->d_name);
      if (fd != own) fds.push_back(fd);
    }
    ::closedir(d);
  }
  // Written whole under another name first: a reader never sees half of it.
  const std::string partial = std::string(path) + ".partial";
  FILE *f = std::fopen(partial.c_str(), "w");
  if (!f) return 1;
  for (int i = 0; i < argc; ++i) std::fprintf(f, "arg %s\n", argv[i]);
  for (int fd : fds) std::fprintf(f, "fd %d\n", fd);
  std::fclose(f);
  return std::rename(partial.c_str(), path) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (const char *path = std::getenv("JIX_ENGINE_REPORT")) return report(path, argc, argv);
  // A client that went away shows as a failed write on the response pipe.
  ::signal(SIGPIPE, SIG_IGN);
  int key = QAX_Create(nullptr, argc, argv);
  if (key < 0) return 1;
  QAX_Start(key);
  return 0;
}
