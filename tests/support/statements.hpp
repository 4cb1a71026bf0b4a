// A fixture for tests that run statements through JIX_ExecuteStr and read
// what they print: the core is initialised quietly and text output is
// captured instead of written.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/codegen/compile_driver.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "fresh_session.hpp"

namespace jixtest {

inline std::string &captured() {
  static std::string out;
  return out;
}
inline void capture(int flags, char *buf, int n) {
  captured().append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) captured() += '\n';
}

// Compiles program text through a file of this process's own: tests run in
// parallel processes, so a shared file name would let one test remove or
// rewrite the file another is compiling. Returns what compile_file returns.
inline int compile_text(const std::string &source) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("jix_test_" + std::to_string(::getpid()) + ".pro");
  {
    std::ofstream f(path);
    f << source;
  }
  const int rc = jix::compile_file(path.string().c_str());
  std::filesystem::remove(path);
  return rc;
}

// compile_text, once in this session for each text: a fixture's functions
// stay compiled from one test to the next until fresh_session() resets it.
inline void compile_text_once(const char *source) {
  static std::vector<const char *> done;
  static int resets = 0;
  if (resets != session_resets()) {
    done.clear();
    resets = session_resets();
  }
  for (const char *d : done)
    if (d == source) return;
  compile_text(source);
  done.push_back(source);
}

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
    ASSERT_TRUE(JIX_Initialize(&init));
    fresh_session();
    JIX_ToutPush(capture);
    captured().clear();
  }
  // What the statement printed.
  static std::string run(const char *statement) { return run_statement(statement); }
  // The code of the message the statement gave, 0 for none.
  static int code_of(const char *statement) {
    JIX_MessageResetSysvErrorState();
    run(statement);
    return jix::error_state_code();
  }
  // The integer the statement printed; a failure (and -1) when it printed
  // something else.
  static long number(const std::string &statement) {
    const std::string out = run(statement.c_str());
    try {
      return std::stol(out);
    } catch (...) {
      ADD_FAILURE() << statement << " printed: " << out;
      return -1;
    }
  }
  // The heap identifier and heap variable of the object in variable var.
  static JIX_HVID id_of(const std::string &var) {
    return static_cast<JIX_HVID>(number("print, obj_valid(" + var + ", /GET_HEAP_IDENTIFIER)"));
  }
  static JIX_HEAPVAR *hv_of(const std::string &var) { return JIX_HeapVarHashFind(id_of(var)); }

 public:
  static std::string run_statement(const char *statement) {
    captured().clear();
    JIX_ExecuteStr(statement);
    return captured();
  }
};

}  // namespace jixtest
