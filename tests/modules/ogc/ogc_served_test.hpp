// A test base that runs the local OGC fixture server once per suite, over
// a temporary directory holding the request log and the response files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_server.hpp"
#include "module_fixture.hpp"

namespace ogctest {

// The lines of a text file (none when it does not exist).
inline std::vector<std::string> Lines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

template <class Base = ::testing::Test> class Served : public Base {
 protected:
  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    s_dir = new jixmodtest::TempDir;
    s_server.Start(JIX_TEST_NET_FIXTURES "/ogc_fixture.py", {JIX_TEST_OGC_DATA, s_dir->file("requests.log")});
  }
  static void TearDownTestSuite() {
    s_server.Stop();
    delete s_dir;
  }
  // Forgets the requests of the earlier tests.
  static void ClearLog() { std::filesystem::remove(s_dir->file("requests.log")); }
  static std::vector<std::string> Log() { return Lines(s_dir->file("requests.log")); }
  static std::string Url(const std::string &path) {
    return "http://127.0.0.1:" + std::to_string(s_server.port) + "/" + path;
  }
  static inline FixtureServer s_server;
  static inline jixmodtest::TempDir *s_dir = nullptr;
};

}  // namespace ogctest
