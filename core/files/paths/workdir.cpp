/*
 * Thin wrappers over the process's working directory, environment and file status, which keep no
 * state of their own.
 */
#include "files/paths/workdir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/uicb.hpp"

namespace jix {

bool set_working_dir(const char *dir) {
  if (chdir(dir) != 0) return false;
  JIX_UicbWorkingDirChange(dir);
  return true;
}

std::string home_dir() {
  // A variable set to an empty string is passed over like a missing one.
  for (const char *name : {"HOME", "USERPROFILE", "TMPDIR"})
    if (const char *v = std::getenv(name); v && *v) return v;
  return "/tmp";
}

bool path_exists(const char *path) {
  struct stat st;
  // Links are followed, so one that leads nowhere counts as missing.
  return stat(path, &st) == 0;
}

}  // namespace jix
