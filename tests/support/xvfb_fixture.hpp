// Statement tests on a virtual X server of their own (support/xvfb_server.hpp)
// through the toolkit's X platform: the display, the X tools' commands on
// it, top-level windows found by name and their facts as xwininfo reads
// them, and, for the tests that want one, a window manager.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "windows/layer/winsys.hpp"

namespace jixtest {

class XvfbStatementTest : public StatementTest {
 protected:
  // The X tools the suite's tests use besides Xvfb: a missing one fails them.
  explicit XvfbStatementTest(std::vector<const char *> tools) : tools_(std::move(tools)) {}

  void SetUp() override {
    if (!running_alone()) return;  // each test runs again alone, on a server of its own
    for (const char *tool : tools_)
      if (!tool_present(tool)) FAIL() << tool << " is not installed (scripts/setup.sh installs it)";
    if (!XvfbServer::installed()) FAIL() << "/usr/bin/Xvfb is not installed (scripts/setup.sh installs it)";
    display_ = server_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("JIX_DEVICE");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display_.c_str(), 1);
    StatementTest::SetUp();
    if (jix::winsys::active_system() != jix::winsys::System::kQt)
      GTEST_SKIP() << "another back end was chosen in this process";
    run("set_plot, 'WIN'");
  }
  void TearDown() override {
    if (!server_.running()) return;
    run("widget_control, /reset");
    JIX_WINResetSession();
    for (int i = 0; i < 5; ++i) jix::winsys::pump_messages();
    manager_.stop();
    server_.stop();
  }

  // Starts the window manager; false, with the reason in skip_reason_,
  // where it is missing or does not start.
  bool with_window_manager() {
    if (!WindowManager::installed()) {
      skip_reason_ = "openbox is not installed (scripts/setup.sh installs it)";
      return false;
    }
    if (!manager_.start(display_)) {
      skip_reason_ = "openbox did not start";
      return false;
    }
    return true;
  }

  std::string x_command(const std::string &tail) const {
    return "DISPLAY=" + display_ + " " + tail + " 2>/dev/null";
  }

  // Lets the toolkit and the other clients of the server take what each
  // sent, for ms milliseconds.
  static void settle(int ms = 300) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      jix::winsys::pump_messages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The X id of the top-level window named name, polling while the server
  // and the toolkit settle; 0 when none shows.
  unsigned long window_named(const std::string &name, int attempts = 500) {
    for (int i = 0; i < attempts; ++i) {
      jix::winsys::pump_messages();
      const std::string id = capture_command(x_command("xdotool search --name '^" + name + "$'") + " | head -n1");
      if (!id.empty()) return std::stoul(id);
      if (!tool_present("/usr/bin/xdotool")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // One field of `xwininfo -id`, -1 when missing.
  long xwininfo_field(unsigned long id, const std::string &field) {
    const std::string out = capture_command(x_command("xwininfo -id " + std::to_string(id)));
    const size_t at = out.find(field + ":");
    if (at == std::string::npos) return -1;
    return std::stol(out.substr(at + field.size() + 1));
  }
  // The X id of the top-level window named name once the window manager
  // has framed it (its frame extents are on the window) and the toolkit
  // has heard of it; 0 when none is framed within seconds (a loaded
  // machine may take a while).
  unsigned long framed_window(const std::string &name) {
    for (int i = 0; i < 600; ++i) {
      const std::string ids = capture_command(x_command("xdotool search --name '^" + name + "$'"));
      for (size_t at = 0; at < ids.size();) {
        const size_t end = ids.find('\n', at);
        const std::string id = ids.substr(at, end - at);
        at = end == std::string::npos ? ids.size() : end + 1;
        if (id.empty()) continue;
        const std::string extents = capture_command(x_command("xprop -id " + id + " _NET_FRAME_EXTENTS"));
        if (extents.find(" = ") != std::string::npos) {
          settle(300);
          return std::stoul(id);
        }
      }
      settle(20);
    }
    return 0;
  }
  // Why framed_window found no window named name, for a failed assertion.
  std::string not_framed(const std::string &name) {
    return name + " was not framed; the window manager " + (manager_.running() ? "runs" : "is gone");
  }
  // Where the server has the window's client area on the screen.
  std::pair<long, long> client_place(unsigned long id) {
    return {xwininfo_field(id, "Absolute upper-left X"), xwininfo_field(id, "Absolute upper-left Y")};
  }

  std::string display_;
  std::string skip_reason_;
  XvfbServer server_;
  WindowManager manager_;

 private:
  std::vector<const char *> tools_;
};

}  // namespace jixtest
