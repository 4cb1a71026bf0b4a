// The shared-memory objects of the segments that a bridge client process
// made: their names carry its process id.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace jixtest {

inline std::vector<std::string> segment_objects_of(pid_t pid) {
  const std::string prefix = "jixgmem._GMEM$" + std::to_string(pid) + "$";
  std::vector<std::string> found;
  if (DIR *d = opendir("/dev/shm")) {
    while (const dirent *e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) found.emplace_back(e->d_name);
    closedir(d);
  }
  return found;
}

}  // namespace jixtest
