// The tests of one GoogleTest program share its process when the program
// runs whole (CTest runs each test in a process of its own): a fixture that
// starts the core calls fresh_session() so that its test finds the session
// as a first test finds it, whatever the tests before it left.
#pragma once

#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/messages/output.hpp"

namespace jixtest {

// Pops every output function a test pushed, down to the base.
inline void pop_outputs() {
  while (jix::tout_depth() > 1) JIX_ToutPop();
}

// Keeps the terminal size while it lives: a fixture that sets a size of its
// own leaves the process's size behind for the next test.
class KeepTerminalSize {
 public:
  KeepTerminalSize() : lines_(jix::term_lines()), columns_(jix::term_columns()) {}
  ~KeepTerminalSize() { jix::term_set_size(lines_, columns_); }
  KeepTerminalSize(const KeepTerminalSize &) = delete;
  KeepTerminalSize &operator=(const KeepTerminalSize &) = delete;

 private:
  int lines_, columns_;
};

// How many times fresh_session() has reset the session in this process.
inline int &session_resets() {
  static int n = 0;
  return n;
}

// After the first call in this process: the output functions popped and the
// session reset (.reset_session, as a user resets it). The first call (the
// only one when the test runs alone) leaves the new session as it is.
inline void fresh_session() {
  static bool started = false;
  if (!started) {
    started = true;
    return;
  }
  pop_outputs();
  JIX_ExecuteStr(".reset_session");
  ++session_resets();
}

}  // namespace jixtest
