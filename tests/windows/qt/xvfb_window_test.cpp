// WIN windows on a virtual X server (skipped without Xvfb or the X tools):
// what the server and other clients see of them — geometry and title, and
// the pixels a screen grab gives, before and after another window covers
// them.
#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/xvfb_fixture.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/dialogs/wid_w_oh.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"


namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbWindows);

using jixtest::capture_command;
using jixtest::tool_present;


class XvfbWindows : public jixtest::XvfbStatementTest {
 protected:
  XvfbWindows() : XvfbStatementTest({"/usr/bin/xwininfo", "/usr/bin/xprop", "/usr/bin/import"}) {}

  // A grab of a window that has settled: a box that has just appeared may
  // still take its final size and paint, so the grab is taken again until
  // the window's size read before and after it agrees with the picture's
  // and the picture is not one colour. The size read comes in width and
  // height (-1 when it never settled).
  QImage settled_shot(unsigned long id, long *width, long *height) {
    QImage shot;
    *width = *height = -1;
    for (int i = 0; i < 100; ++i) {
      const long w0 = xwininfo_field(id, "Width"), h0 = xwininfo_field(id, "Height");
      const std::string png = capture_command(x_command("import -window " + std::to_string(id) + " png:-"));
      shot = QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG");
      const long w1 = xwininfo_field(id, "Width"), h1 = xwininfo_field(id, "Height");
      if (!shot.isNull() && w0 > 0 && w0 == w1 && h0 == h1 && shot.width() == w1 && shot.height() == h1 &&
          painted(shot)) {
        *width = w1;
        *height = h1;
        return shot;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shot;
  }
  // More than 100 pixels differ from the top left one: text, an icon or
  // buttons, not a blank window.
  static bool painted(const QImage &shot) {
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    int other = 0;
    for (int y = 0; y < rgb.height(); ++y)
      for (int x = 0; x < rgb.width(); ++x) other += rgb.pixel(x, y) != rgb.pixel(0, 0);
    return other > 100;
  }

  // Where two pictures first differ, for the failure message.
  static std::string first_difference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
      return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
             std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "at %d,%d: %06X vs %06X", x, y, a.pixel(x, y) & 0xFFFFFFu,
                        b.pixel(x, y) & 0xFFFFFFu);
          return buf;
        }
    return "none";
  }

  // The window's pixels as the server shows them, polling until the grab
  // matches want (or the attempts run out) — presentation may lag.
  QImage grab_until(unsigned long id, const QImage &want) {
    QImage got;
    for (int i = 0; i < 200; ++i) {
      ws::pump_messages();
      const std::string png = capture_command(x_command("import -window " + std::to_string(id) + " png:-"));
      got = QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
                .convertToFormat(QImage::Format_RGB32);
      if (first_difference(got, want) == "none") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return got;
  }


  // The current window's pixels through TVRD, top row first.
  QImage window_image() {
    const std::string file = "/tmp/jix_xvfb_window_" + std::to_string(getpid()) + ".raw";
    run(("img = tvrd(true=1) & openw, lun, '" + file + "', /get_lun & writeu, lun, img & free_lun, lun").c_str());
    const int w = static_cast<int>(number("print, !d.x_size"));
    const int h = static_cast<int>(number("print, !d.y_size"));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    QImage img(w, h, QImage::Format_RGB32);
    if (bytes.size() != static_cast<size_t>(3) * w * h) {
      ADD_FAILURE() << "TVRD gave " << bytes.size() << " bytes for " << w << " x " << h;
      return img;
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t at = 3 * (static_cast<size_t>(h - 1 - y) * w + x);  // TVRD's first row is the bottom one
        img.setPixel(x, y,
                     qRgb(static_cast<uchar>(bytes[at]), static_cast<uchar>(bytes[at + 1]),
                          static_cast<uchar>(bytes[at + 2])));
      }
    return img;
  }
};

}  // namespace

TEST_F(XvfbWindows, FirstWindowSitsTopRightWithItsTitleAndDefaultSize) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xdotool")) FAIL() << "xdotool is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(code_of("window, 0"), 0);
  const long w = number("print, !d.x_size");
  const long h = number("print, !d.y_size");
  const unsigned long id = window_named("JIX 0");
  ASSERT_NE(id, 0u) << "no window titled JIX 0";
  EXPECT_EQ(xwininfo_field(id, "Width"), w);
  EXPECT_EQ(xwininfo_field(id, "Height"), h);
  // No window manager: the frame adds nothing, so top right means the
  // right edge at the screen's and the top near the screen's.
  const long x = xwininfo_field(id, "Absolute upper-left X");
  const long y = xwininfo_field(id, "Absolute upper-left Y");
  EXPECT_EQ(x + w, 1280);
  EXPECT_GE(y, 0);
  EXPECT_LT(y, 1024 / 4);
  const std::string name = capture_command(x_command("xprop -id " + std::to_string(id) + " WM_NAME"));
  EXPECT_NE(name.find("\"JIX 0\""), std::string::npos) << name;

  // A second window with its own title and size.
  ASSERT_EQ(code_of("window, 3, xsize=210, ysize=130, title='Second'"), 0);
  const unsigned long id3 = window_named("Second");
  ASSERT_NE(id3, 0u);
  EXPECT_EQ(xwininfo_field(id3, "Width"), 210);
  EXPECT_EQ(xwininfo_field(id3, "Height"), 130);
}

TEST_F(XvfbWindows, ScreenGrabEqualsTheWindowImageAlsoAfterBeingCovered) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xdotool")) FAIL() << "xdotool is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(code_of("window, 0, xsize=160, ysize=120, title='Grabbed'"), 0);
  run("device, decomposed=1 & erase, '203040'x & plot, findgen(10), color='00FFFF'x, /noerase");
  run("tv, byte(lindgen(40,40) mod 251), 20, 30, channel=2");
  const unsigned long id = window_named("Grabbed");
  ASSERT_NE(id, 0u);
  const QImage want = window_image();
  ASSERT_EQ(want.size(), QSize(160, 120));
  {
    const QImage got = grab_until(id, want);
    EXPECT_EQ(first_difference(got, want), "none");  // pixels only: the grab carries its own colour space
  }

  // Another window covers it and goes away again; the server shows the
  // same pixels afterwards.
  const long x = xwininfo_field(id, "Absolute upper-left X");
  const long y = xwininfo_field(id, "Absolute upper-left Y");
  int screen = 0;
  xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t cover = xcb_generate_id(c);
  const uint32_t white = root->white_pixel;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, root->root, static_cast<int16_t>(x + 20),
                    static_cast<int16_t>(y + 10), 200, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual,
                    XCB_CW_BACK_PIXEL, &white);
  xcb_map_window(c, cover);
  xcb_flush(c);
  xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  std::free(sync);
  for (int i = 0; i < 20; ++i) ws::pump_messages();
  xcb_destroy_window(c, cover);
  xcb_flush(c);
  sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  std::free(sync);
  xcb_disconnect(c);
  {
    const QImage got = grab_until(id, want);
    EXPECT_EQ(first_difference(got, want), "none");  // pixels only: the grab carries its own colour space
  }
  // The device's own picture is unchanged too.
  EXPECT_EQ(first_difference(window_image(), want), "none");
}

namespace {

// Runs command on another thread while this one keeps the window system
// going (the command may need our answers, as a clipboard reader does);
// its output, empty on failure or after timeout_ms.
std::string run_while_pumping(const std::string &command, int timeout_ms = 20000) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto out = std::make_shared<std::string>();
  std::thread worker([command, done, out] {
    *out = capture_command(command);
    done->store(true);
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done->load() && std::chrono::steady_clock::now() < end) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!done->load()) {
    worker.detach();  // the shell's timeout ends it
    return {};
  }
  worker.join();
  return *out;
}

}  // namespace

TEST_F(XvfbWindows, ClicksFromAnotherClientEndACursorWait) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xdotool")) FAIL() << "xdotool is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(code_of("window, 0, xsize=200, ysize=150, title='Clicked'"), 0);
  const unsigned long id = window_named("Clicked");
  ASSERT_NE(id, 0u);
  // Clicks go on until the wait is seen to end: the first ones may come
  // before the wait starts, and a press before the wait does not count.
  std::atomic<bool> stop{false};
  const std::string click =
      x_command("timeout 10 xdotool mousemove --window " + std::to_string(id) + " 30 40 click 1");
  std::thread clicker([&] {
    while (!stop.load()) {
      capture_command(click);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string out = run("cursor, x, y, /down, /device & print, x, y, !mouse.button");
  stop.store(true);
  clicker.join();
  EXPECT_EQ(out, "          30         109           1\n");  // rows count from the bottom
}

TEST_F(XvfbWindows, ControlCPutsThePictureOnTheClipboardAsPng) {
  JIX_TEST_IN_OWN_PROCESS();
  for (const char *tool : {"/usr/bin/xdotool", "/usr/bin/xclip"})
    if (!tool_present(tool)) FAIL() << tool << " is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(code_of("window, 0, xsize=120, ysize=90, title='Copied'"), 0);
  run("device, decomposed=1 & erase, '102030'x & plots, [10, 100], [10, 80], /device, color='FFFFFF'x");
  run("tv, byte(lindgen(30,20) mod 251), 5, 50, channel=1");
  const unsigned long id = window_named("Copied");
  ASSERT_NE(id, 0u);
  const QImage want = window_image();
  const std::string targets_cmd = x_command("timeout 5 xclip -selection clipboard -t TARGETS -o");
  std::string targets;
  for (int i = 0; i < 50 && targets.find("image/png") == std::string::npos; ++i) {
    run_while_pumping(
        x_command("timeout 10 xdotool windowfocus --sync " + std::to_string(id) + " key --clearmodifiers ctrl+c"));
    for (int j = 0; j < 20; ++j) ws::pump_messages();
    targets = run_while_pumping(targets_cmd);
  }
  ASSERT_NE(targets.find("image/png"), std::string::npos) << targets;
  const std::string png = run_while_pumping(x_command("timeout 5 xclip -selection clipboard -t image/png -o"));
  const QImage got =
      QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
          .convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(first_difference(got, want), "none");
  // An outside reader decodes it to the same pixels.
  const std::string file = "/tmp/jix_xvfb_clip_" + std::to_string(getpid()) + ".png";
  {
    std::ofstream f(file, std::ios::binary);
    f.write(png.data(), static_cast<std::streamsize>(png.size()));
  }
  const std::string pil = capture_command(
      "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + file +
      "').convert('RGB'); print(im.size[0], im.size[1], im.getpixel((0, 0)), im.getpixel((10, 79)))\" 2>/dev/null");
  std::remove(file.c_str());
  if (!pil.empty()) {
    char expect[128];
    const QRgb a = want.pixel(0, 0), b = want.pixel(10, 79);
    std::snprintf(expect, sizeof expect, "120 90 (%d, %d, %d) (%d, %d, %d)\n", qRed(a), qGreen(a), qBlue(a), qRed(b),
                  qGreen(b), qBlue(b));
    EXPECT_EQ(pil, expect);
  }
}

namespace {

// A window of another client on the fixture's server, and the means to
// ask about it and destroy it.
struct HostWindow {
  explicit HostWindow(const std::string &display) {
    int screen = 0;
    c = xcb_connect(display.c_str(), &screen);
    if (xcb_connection_has_error(c) != 0) return;
    xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, root->root, 0, 0, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      root->root_visual, 0, nullptr);
    xcb_map_window(c, id);
    sync();
  }
  ~HostWindow() { xcb_disconnect(c); }
  HostWindow(const HostWindow &) = delete;
  HostWindow &operator=(const HostWindow &) = delete;
  void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
  bool alive() {
    xcb_generic_error_t *err = nullptr;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), &err);
    const bool ok = g != nullptr;
    std::free(g);
    std::free(err);
    return ok;
  }
  void destroy() {
    xcb_destroy_window(c, id);
    sync();
  }
  xcb_connection_t *c = nullptr;
  xcb_window_t id = 0;
};

}  // namespace

TEST_F(XvfbWindows, SessionResetEndsWithForeignWindowsPixmapsAndWindows) {
  JIX_TEST_IN_OWN_PROCESS();
  HostWindow host(display_);
  ASSERT_NE(host.id, 0u);
  const int retain = jix::win_state().retain_default;
  run("window, 1, xsize=80, ysize=60 & window, 2, /pixmap, xsize=30, ysize=20");
  ASSERT_EQ(code_of(("window, 7, set_hwnd=" + std::to_string(host.id) + "LL, xsize=50, ysize=40").c_str()), 0);
  JIX_WIN_WINDOW *w = jix::win_window_lookup(7);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(jix::win_window_count(), 3);
  EXPECT_EQ(number("print, !d.window"), 7);
  run("device, retain=0");
  for (int i = 0; i < 20; ++i) ws::pump_messages();
  JIX_WINResetSession();  // must come back
  EXPECT_EQ(jix::win_window_count(), 0);
  EXPECT_EQ(jix::win_state().retain_default, retain);
  EXPECT_EQ(number("print, !d.window"), -1);
  for (int i = 0; i < 20; ++i) ws::pump_messages();
  EXPECT_TRUE(host.alive());  // the host's window stays its owner's
}

TEST_F(XvfbWindows, ForeignWindowVanishingFreesItsRecordAndABadIdGivesANewWindow) {
  JIX_TEST_IN_OWN_PROCESS();
  HostWindow host(display_);
  ASSERT_NE(host.id, 0u);
  const std::string id = std::to_string(host.id);
  ASSERT_EQ(code_of(("window, 7, set_hwnd=" + id + "LL, xsize=50, ysize=40").c_str()), 0);
  ASSERT_NE(jix::win_window_lookup(7), nullptr);
  EXPECT_NE(jix::win_window_lookup(7)->flags & JIX_WIN_F_ATTACHED, 0);
  // The window procedure finds the record through the window's data word.
  EXPECT_EQ(ws::window_word(jix::win_window_lookup(7)->hwnd), 7);
  for (int i = 0; i < 20; ++i) ws::pump_messages();
  host.destroy();
  for (int i = 0; i < 1000 && jix::win_window_lookup(7) != nullptr; ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(jix::win_window_lookup(7), nullptr)
      << "native window still exists: "
      << (jix::win_window_lookup(7) && ws::window_exists(jix::win_window_lookup(7)->hwnd));
  EXPECT_EQ(jix::win_window_count(), 0);
  // The id names nothing now: step on to a window of the device's own.
  ASSERT_EQ(code_of(("window, 8, set_hwnd=" + id + "LL, xsize=50, ysize=40").c_str()), 0);
  JIX_WIN_WINDOW *w = jix::win_window_lookup(8);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->flags, JIX_WIN_F_NATIVE);
  if (tool_present("/usr/bin/xdotool")) {
    EXPECT_NE(window_named("JIX 8"), 0u);
  }
}

TEST_F(XvfbWindows, TheRuntimeErrorBoxShowsInFrontAndReturnClosesIt) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xdotool")) FAIL() << "xdotool is not installed (scripts/setup.sh installs it)";
  // The bell and the busy cursor do not need a window.
  JIX_WinRingBell();
  JIX_WinSetBusyCursor(1);
  JIX_WinSetBusyCursor(0);
  unsigned long seen = 0;
  long width = -1, height = -1;
  QImage shot;
  bool closed = false;
  std::thread user([&] {
    seen = window_named("Runtime Error");
    if (!seen) return;
    const std::string id = std::to_string(seen);
    shot = settled_shot(seen, &width, &height);
    // Return presses the box's default button; the box's window then goes.
    for (int i = 0; i < 100 && !closed; ++i) {
      capture_command(x_command("timeout 10 xdotool windowfocus --sync " + id + " key Return"));
      closed = capture_command(x_command("xwininfo -id " + id)).empty();
      if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  JIX_WinRuntimeErrorBox("Program caused arithmetic error: Integer divide by 0");
  user.join();
  ASSERT_NE(seen, 0u) << "no window titled Runtime Error";
  EXPECT_TRUE(closed);
  EXPECT_GT(width, 0);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), width);
  EXPECT_EQ(shot.height(), height);
  // The box shows its text and icon, not a blank window.
  EXPECT_TRUE(painted(shot));
  EXPECT_TRUE(ws::application_exists());
}

TEST_F(XvfbWindows, AMessageDialogIsFoundSeenAndAnsweredWithEscape) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xdotool")) FAIL() << "xdotool is not installed (scripts/setup.sh installs it)";
  unsigned long seen = 0;
  QImage shot;
  bool closed = false;
  std::thread user([&] {
    seen = window_named("Go on");
    if (!seen) return;
    const std::string id = std::to_string(seen);
    long width = -1, height = -1;
    shot = settled_shot(seen, &width, &height);
    for (int i = 0; i < 100 && !closed; ++i) {
      capture_command(x_command("timeout 10 xdotool windowfocus --sync " + id + " key Escape"));
      closed = capture_command(x_command("xwininfo -id " + id)).empty();
      if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const std::string answer =
      run("print, dialog_message(['Keep the changes?', 'They are not saved.'], /question, "
          "/cancel, title='Go on')");
  user.join();
  ASSERT_NE(seen, 0u) << "no window titled Go on";
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer, "Cancel\n");
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(painted(shot));  // text, icon and buttons, not a blank window
}

// The help window's title as the server and other clients see it.
TEST_F(XvfbWindows, TheHelpWindowNamesItsTopicToTheServer) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xdotool")) FAIL() << "xdotool is not installed (scripts/setup.sh installs it)";
  const std::string dir = "/tmp/jix_xvfb_help_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/routines.help") << "1\nPRINT          0\nheading\nPrints.\n;-\n";
  run(("!help_path = '" + dir + "'").c_str());
  ASSERT_EQ(code_of("widget_olh"), 0);
  const unsigned long id = window_named("JIX Help  .Topic:  ROUTINES.");
  ASSERT_NE(id, 0u) << "no help window";
  const std::string name = capture_command(x_command("xprop -id " + std::to_string(id) + " WM_NAME"));
  EXPECT_NE(name.find("\"JIX Help  [Topic:  ROUTINES]\""), std::string::npos) << name;
  ws::Message quit;
  quit.kind = ws::MsgKind::kMenuCommand;
  quit.command = ws::kHelpQuit;
  jix::OlhWindowWndProc(jix::olh_window(), quit);
  std::filesystem::remove_all(dir);
}
