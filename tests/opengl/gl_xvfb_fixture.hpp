// The OpenGL driver's tests on a virtual X server: the server started for
// the test, the toolkit's xcb platform with GLX on it, and the core set up
// on that display (skipped without Xvfb and import, or when this process
// already chose another window system). The driver's GL declarations come
// before the toolkit's.
#pragma once

#include "gl_device.hpp"
#include "wingl_binding.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "windows/layer/winsys.hpp"
#include "support/own_process.hpp"

namespace jixtest {

class XvfbGlTest : public StatementTest {
 protected:
  void SetUp() override {
    if (!jixtest::running_alone()) return;  // each test runs again alone, on a server of its own
    for (const char *tool : {"/usr/bin/Xvfb", "/usr/bin/import"})
      if (!tool_present(tool)) FAIL() << tool << " is not installed (scripts/setup.sh installs it)";
    display_ = server_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_GL_INTEGRATION", "xcb_glx", 1);
    setenv("DISPLAY", display_.c_str(), 1);
    StatementTest::SetUp();
    namespace ws = jix::winsys;
    if (!ws::display_available() || ws::active_system() != ws::System::kQt)
      GTEST_SKIP() << "another back end was chosen in this process";
    jix::gl::set_binding(&jix::gl::qt_binding());
  }

  std::string display_;
  XvfbServer server_;
};

}  // namespace jixtest
