// The Qt back end on a virtual X server (skipped without Xvfb): the display
// test answers, a foreign window id is checked with the server, a window
// living in a foreign window goes when that window vanishes, and Caps Lock
// is read through XKB.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/own_process.hpp"
#include "support/x_close_request.hpp"
#include "support/xvfb_server.hpp"
#include "windows/layer/winsys.hpp"


namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Xvfb);

class Xvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jixtest::running_alone()) return;  // each test runs again alone, on a server of its own
    if (access("/usr/bin/Xvfb", X_OK) != 0) FAIL() << "Xvfb is not installed (scripts/setup.sh installs it)";
    display_ = server_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", display_.c_str(), 1);
  }
  void TearDown() override {
    if (server_.running()) server_.stop();
  }

  std::string display_;
  jixtest::XvfbServer server_;
};

long ignore_proc(ws::WindowId, const ws::Message &) { return 0; }

}  // namespace

TEST_F(Xvfb, ForeignWindowsAreCheckedAndTheirChildGoesWithThem) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_TRUE(ws::display_available());
  ws::ScreenFacts f;
  ASSERT_TRUE(ws::screen_facts(&f, false));  // the probe's facts
  EXPECT_EQ(f.width, 1280);
  EXPECT_EQ(f.height, 1024);
  EXPECT_EQ(f.depth, 24);
  EXPECT_FALSE(ws::application_exists());

  // A window of another client.
  int screen = 0;
  xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t host = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, host, root->root, 0, 0, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    root->root_visual, 0, nullptr);
  xcb_map_window(c, host);
  xcb_flush(c);

  EXPECT_TRUE(ws::foreign_window_valid(host));
  EXPECT_TRUE(ws::application_exists());
  EXPECT_FALSE(ws::foreign_window_valid(0x7FFFFFF0u));  // no such window
  EXPECT_FALSE(ws::foreign_window_valid(0));
  EXPECT_FALSE(ws::foreign_window_valid(0x1FFFFFFFFull));  // not an X id

  ws::CreateParams bad;
  bad.width = bad.height = 20;
  bad.proc = ignore_proc;
  bad.foreign_parent = 0x7FFFFFF0u;
  EXPECT_EQ(ws::create_window(bad), ws::kNoWindow);

  ws::CreateParams p = bad;
  p.foreign_parent = host;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  for (int i = 0; i < 10; ++i) ws::pump_messages();
  EXPECT_TRUE(ws::window_exists(w));
  // The host's window vanishes behind our back.
  xcb_destroy_window(c, host);
  xcb_flush(c);
  xcb_disconnect(c);
  for (int i = 0; i < 300 && ws::window_exists(w); ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(ws::window_exists(w));
  EXPECT_FALSE(ws::caps_lock_on());
}

namespace {

std::vector<ws::Message> g_foreign_messages;
long record_foreign(ws::WindowId, const ws::Message &m) {
  g_foreign_messages.push_back(m);
  return 0;
}

}  // namespace

TEST_F(Xvfb, AChildOfAForeignWindowFillsItAndFollowsItsResizes) {
  JIX_TEST_IN_OWN_PROCESS();
  int screen = 0;
  xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t host = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, host, root->root, 0, 0, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    root->root_visual, 0, nullptr);
  xcb_map_window(c, host);
  xcb_flush(c);

  ws::CreateParams p;
  p.proc = record_foreign;
  p.foreign_parent = host;  // no size: the foreign window's
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  int width = 0, height = 0;
  ASSERT_TRUE(ws::client_size(w, &width, &height));
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 150);

  g_foreign_messages.clear();
  const uint32_t size[] = {320, 110};
  xcb_configure_window(c, host, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(c);
  auto resized = [] {
    for (const ws::Message &m : g_foreign_messages)
      if (m.kind == ws::MsgKind::kSize && m.width == 320 && m.height == 110) return true;
    return false;
  };
  for (int i = 0; i < 300 && !resized(); ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(resized());
  ASSERT_TRUE(ws::client_size(w, &width, &height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 110);
  ws::destroy_window(w);
  xcb_destroy_window(c, host);
  xcb_disconnect(c);
}

namespace {

std::atomic<bool> g_close_seen{false};

long closing_proc(ws::WindowId, const ws::Message &m) {
  if (m.kind == ws::MsgKind::kClose) g_close_seen = true;
  return 1;
}

}  // namespace

// The window manager's close request for a window arrives while a program
// runs, and is held back by the paint pass the interpreter's checks take;
// the program then waits. The request is delivered at the start of the
// wait, not when something else ends it.
TEST_F(Xvfb, ACloseHeldByAPaintPassIsDeliveredInTheNextWait) {
  JIX_TEST_IN_OWN_PROCESS();
  ws::CreateParams p;
  p.width = 200;
  p.height = 150;
  p.title = "held close";
  p.proc = closing_proc;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  ws::show_window(w);
  for (int i = 0; i < 20; ++i) ws::pump_messages();
  const auto x = static_cast<xcb_window_t>(ws::native_window_id(w));
  ASSERT_NE(x, 0u);

  ASSERT_TRUE(jixtest::send_close_request(display_, x));
  // The toolkit's reader has the request before the pass.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  g_close_seen = false;
  ws::paint_pass();

  // A wait that only a descriptor written 1.5 s later ends.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  bool seen_before_the_end = false;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    seen_before_the_end = g_close_seen;
    const char one = 1;
    EXPECT_EQ(write(fds[1], &one, 1), 1);
  });
  EXPECT_EQ(ws::idle_wait(fds, 1, 10000), 0);
  writer.join();
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(seen_before_the_end) << "the close waited for the end of the wait";
  for (int i = 0; i < 20 && ws::window_exists(w); ++i) ws::pump_messages();
  EXPECT_FALSE(ws::window_exists(w));
}

namespace {

int g_destroys_seen = 0;

long closing_counting_proc(ws::WindowId, const ws::Message &m) {
  if (m.kind == ws::MsgKind::kDestroy) ++g_destroys_seen;
  return 1;
}

}  // namespace

// A window closed by its user goes once its close request is answered: when
// that happens in a paint pass the window still hears of its end (the
// object that owns it forgets it), in the next pump.
TEST_F(Xvfb, AWindowWhoseCloseIsAnsweredBeforeAPaintPassHearsItsEnd) {
  JIX_TEST_IN_OWN_PROCESS();
  ws::CreateParams p;
  p.width = 120;
  p.height = 80;
  p.title = "closed before a pass";
  p.proc = closing_counting_proc;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  ws::show_window(w);
  for (int i = 0; i < 20; ++i) ws::pump_messages();
  g_destroys_seen = 0;
  ws::post_close(w);
  ASSERT_TRUE(ws::pump_messages());  // the close is answered: the window is to go
  ws::paint_pass();
  for (int i = 0; i < 20 && ws::window_exists(w); ++i) ws::pump_messages();
  EXPECT_FALSE(ws::window_exists(w));
  EXPECT_EQ(g_destroys_seen, 1) << "the window went without its last message";
}
