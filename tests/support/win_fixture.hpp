// Fixtures for tests of the WIN device on the headless window system: the
// window system is chosen (once per process, so each test runs in its own)
// before the core starts, the device is selected, and session reset closes
// what a test left open. Also the recorder of the messages a window
// procedure received, for the tests of the native-window layer itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/statements.hpp"
#include "windows/layer/winsys.hpp"

namespace jixtest {

// The window record of index, null when there is none.
inline JIX_WIN_WINDOW *win_record(int index) {
  for (JIX_WIN_WINDOW *w = jix::win_state().chains[index & 63]; w; w = w->next)
    if (w->index == index) return w;
  return nullptr;
}

class WinDeviceTest : public StatementTest {
 protected:
  // "headless" or "headless8" (the palette display).
  virtual const char *window_system() const { return "headless"; }
  void SetUp() override {
    ::setenv("JIX_WINDOW_SYSTEM", window_system(), 1);
    StatementTest::SetUp();
    run("set_plot, 'WIN'");
  }
  void TearDown() override {
    JIX_WINResetSession();
    ::unsetenv("JIX_WINDOW_SYSTEM");
  }
  static JIX_WIN_WINDOW *record(int index) { return win_record(index); }
};

// The messages window procedures received, in order.
inline std::vector<jix::winsys::Message> &received() {
  static std::vector<jix::winsys::Message> r;
  return r;
}
inline int count(jix::winsys::MsgKind kind) {
  int n = 0;
  for (const jix::winsys::Message &m : received()) n += m.kind == kind;
  return n;
}
inline const jix::winsys::Message *last(jix::winsys::MsgKind kind) {
  for (auto it = received().rbegin(); it != received().rend(); ++it)
    if (it->kind == kind) return &*it;
  return nullptr;
}

}  // namespace jixtest
