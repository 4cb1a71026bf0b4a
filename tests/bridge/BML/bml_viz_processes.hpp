// What out-of-process session tests look at after each case: the server
// processes this test process has started and not reaped, and its
// shared-memory segments in /dev/shm.
#ifndef JIX_BML_VIZ_PROCESSES_HPP
#define JIX_BML_VIZ_PROCESSES_HPP

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The jix_opserver processes this process has started and not reaped.
inline std::vector<pid_t> server_children() {
  std::vector<pid_t> out;
  DIR *d = ::opendir("/proc");
  if (!d) return out;
  while (dirent *e = ::readdir(d)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = line.substr(open + 1, close - open - 1);
    char state = 0;
    int ppid = 0;
    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid);
    if (ppid == ::getpid() && comm == "jix_opserver") out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

// /dev/shm entries of this process's segments.
inline std::vector<std::string> own_segments() {
  std::vector<std::string> out;
  const std::string prefix = "jixgmem._GMEM$" + std::to_string(::getpid()) + "$";
  DIR *d = ::opendir("/dev/shm");
  if (!d) return out;
  while (dirent *e = ::readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.emplace_back(e->d_name);
  ::closedir(d);
  return out;
}

}  // namespace

#endif
