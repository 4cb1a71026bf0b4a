// A private temporary directory for one test, removed with everything in it
// when the object goes (also when the test stops at a failed assertion).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace jbtest {

class TempDir {
 public:
  // Made under the test temporary directory as <tag>XXXXXX.
  explicit TempDir(const std::string &tag) {
    std::string pattern = ::testing::TempDir() + tag + "XXXXXX";
    if (::mkdtemp(pattern.data()))
      m_path = pattern;
    else
      ADD_FAILURE() << "mkdtemp " << pattern;
  }
  ~TempDir() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return m_path; }
  bool ok() const { return !m_path.empty(); }

 private:
  std::string m_path;
};

}  // namespace jbtest
