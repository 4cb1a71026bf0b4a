// A fixture for the extension modules' tests. The test programs link the
// core's shared library, as the jix program does, so a module loaded from its
// description resolves the same core; only the exported interface is used.
// Statements run through JIX_ExecuteStr and what they print is captured,
// into the same buffer as the core's statement tests use.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/statements.hpp"
#include "jix_export.h"

namespace jixmodtest {

using jixtest::capture;
using jixtest::captured;

// A directory of the test's own, removed at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/jix_modtest_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string write(const std::string &name, const std::string &text) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

class SessionTest : public ::testing::Test {
 public:
  // The module search path must be set before the core starts.
  static void start(const std::string &dlm_path) {
    setenv("JIX_DLM_PATH", dlm_path.c_str(), 1);
    JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
    ASSERT_TRUE(JIX_Initialize(&init));
    JIX_ToutPush(capture);
    JIX_ExecuteStr("!quiet = 1");  // no "Loaded DLM" notes among the results
    captured().clear();
  }
  // What the statement printed.
  static std::string run(const std::string &statement) {
    captured().clear();
    JIX_ExecuteStr(statement.c_str());
    return captured();
  }
  // The code of the message the statement raised, 0 for none.
  static long code_of(const std::string &statement) {
    JIX_MessageResetSysvErrorState();
    run(statement);
    return JIX_SysvErrorCodeValue();
  }
  // The integer the statement printed.
  static long number(const std::string &statement) {
    std::string out = run(statement);
    // The last line holds the number (notes such as "Loaded DLM" come first).
    while (!out.empty() && out.back() == '\n') out.pop_back();
    size_t nl = out.rfind('\n');
    if (nl != std::string::npos) out = out.substr(nl + 1);
    try {
      return std::stol(out);
    } catch (...) {
      ADD_FAILURE() << statement << " printed: " << out;
      return -1;
    }
  }
  static JIX_HEAPVAR *hv_of(const std::string &var) {
    return JIX_HeapVarHashFind(static_cast<JIX_HVID>(number("print, obj_valid(" + var + ", /get_heap_identifier)")));
  }
};

}  // namespace jixmodtest
