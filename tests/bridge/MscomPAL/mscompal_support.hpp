// Shared pieces of the COM adapter's tests: the environment a test runs in
// (which bridge layer the adapter finds, the stand-in's log), texts of
// BSTRs and the stand-in's log lines.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "automation.hpp"
#include "jix_pal_mscom.h"

namespace mscompaltest {

// Points the adapter at a bridge layer's folder and gives the stand-in a
// log of this process's own; call before the first export.
inline std::string UseBridgeLayer(const char *dir) {
  setenv("JIX_BML_BMLDIR", dir, 1);
  const std::string log = std::string(JIX_TEST_LOG_DIR) + "/fake_bml." + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  setenv("FAKE_BML_LOG", log.c_str(), 1);
  return log;
}

inline std::vector<std::string> Lines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int Count(const std::vector<std::string> &lines, const std::string &prefix) {
  int n = 0;
  for (const auto &l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

inline std::string Text(BSTR b) { return jix::automation::Utf8FromBstr(b); }

// The adapter's last error text for the cookie, freed.
inline std::string LastError(int32_t cookie) {
  BSTR text = nullptr;
  JIX_MSCOMPAL_GetLastError(cookie, &text);
  std::string s = Text(text);
  SysFreeString(text);
  return s;
}

}  // namespace mscompaltest
