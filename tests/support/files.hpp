// Small file and command helpers for tests that check what the system
// writes with outside readers.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace jixtest {

// The whole file, as bytes.
inline std::string read_file(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines of text split at `eol` ("\n" by default, "\r\n" for files
// that end their lines so), without the line ends; a last line needs none.
inline std::vector<std::string> lines_of(const std::string &text, const std::string &eol = "\n") {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(eol, at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + eol.size();
  }
  return out;
}

// Runs a command through the shell, returning its exit status and what it
// printed on either stream.
inline int shell(const std::string &command, std::string *output = nullptr) {
  std::string text;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof(buf), p)) > 0;) text.append(buf, n);
  int rc = pclose(p);
  if (output) *output = text;
  return rc;
}

// The resident size of this process in bytes (0 when it cannot be read).
inline long resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The lesser growth of the resident size over two runs of round: growth
// of every run shows in both, a one-off (an allocator's new arena on a busy
// machine) in one at most.
template <class Round> long least_growth(Round round) {
  long least = 0;
  for (int run = 0; run < 2; ++run) {
    const long before = resident_bytes();
    round();
    const long grown = resident_bytes() - before;
    least = run == 0 ? grown : std::min(least, grown);
  }
  return least;
}

}  // namespace jixtest
