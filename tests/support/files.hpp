// Small file and command helpers for tests that check what the system
// writes with outside readers.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace jixtest {

// The whole file, as bytes.
inline std::string read_file(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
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

}  // namespace jixtest
