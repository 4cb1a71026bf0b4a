// A fixture for the extension modules' tests. The test programs link the
// core's shared library, as the jix program does, so a module loaded from its
// description resolves the same core; only the exported interface is used.
// Statements run through JIX_ExecuteStr and what they print is captured,
// into the same buffer as the core's statement tests use.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

// A symbol of a loaded module library (null when the library is not loaded).
template <class F> F module_hook(const std::string &library, const char *name) {
  void *h = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return nullptr;
  auto f = reinterpret_cast<F>(dlsym(h, name));
  dlclose(h);
  return f;
}

// The routine a module registered: kind 1 for functions, 0 for procedures,
// by its place in the registration order (null past the end).
using RegisteredRoutine = const JIX_SYSFUN_DEF2 *(*)(int, int);

// Checks each FUNCTION and PROCEDURE line of the description against the
// routine registered at the same place; count receives how many lines of
// each kind were read ([0] procedures, [1] functions).
inline void check_description(const std::string &dlm, RegisteredRoutine routine, int (&count)[2]) {
  std::ifstream in(dlm);
  count[0] = count[1] = 0;
  for (std::string text; std::getline(in, text);) {
    std::istringstream s(text);
    std::string word, name, flag;
    int min = 0, max = 0;
    s >> word;
    if (word != "FUNCTION" && word != "PROCEDURE") continue;
    s >> name >> min >> max;
    bool keywords = false;
    while (s >> flag) keywords |= flag == "KEYWORDS";
    int k = word == "FUNCTION" ? 1 : 0;
    const JIX_SYSFUN_DEF2 *def = routine(k, count[k]++);
    ASSERT_NE(def, nullptr) << name;
    EXPECT_EQ(def->name, name);
    EXPECT_EQ(def->arg_min, min) << name;
    EXPECT_EQ(def->arg_max, max) << name;
    EXPECT_EQ((def->flags & JIX_SYSFUN_DEF_F_KEYWORDS) != 0, keywords) << name;
  }
}

class SessionTest : public ::testing::Test {
 public:
  // The module search path must be set before the core starts. A test after
  // the first of the process (the program run whole) starts from a reset
  // session, with the capture the test before it pushed gone.
  static void start(const std::string &dlm_path) {
    setenv("JIX_DLM_PATH", dlm_path.c_str(), 1);
    JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
    ASSERT_TRUE(JIX_Initialize(&init));
    static bool started = false;
    if (started) {
      JIX_ToutPop();
      JIX_ExecuteStr(".reset_session");
    }
    started = true;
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
