// Object-graphics windows on a virtual X server (skipped without Xvfb or the
// X tools): the title other clients read, the picture a screen grab gives
// (also after another window covered it), the clipboard copy as another
// client reads it, windows living in a window of another client, and input
// another client sends through the server.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "export/jix_unwind.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "support/it_queue.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbObjectWindows);

using jixtest::capture_command;
using jixtest::tool_present;


// Fixture that gives each test its own X server, with the windows under test living in this
// process. Checks are made from outside, by command-line tools or a second xcb connection. Those
// clients often need an answer from this process, so every helper that waits for one keeps
// handling window messages meanwhile; a plain blocking wait could stall both sides.
class XvfbObjectWindows : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // Returning here leaves server_ unstarted and the environment untouched, which is why TearDown
    // asks whether the server is running before it does anything.
    if (!jixtest::running_alone()) return;  // each test runs again alone, on a server of its own
    // FAIL returns from SetUp, so with a tool missing neither the server nor the base class is set
    // up.
    for (const char *tool : {"/usr/bin/Xvfb", "/usr/bin/xprop", "/usr/bin/import", "/usr/bin/xdotool"})
      if (!tool_present(tool)) FAIL() << tool << " is not installed (scripts/setup.sh installs it)";
    display_ = server_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    // The environment has to be complete before StatementTest::SetUp and the display_available
    // query, because the window system is picked once per process. Inherited settings that could
    // steer the choice elsewhere are removed, and Qt is pointed at the new server through its xcb
    // platform.
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display_.c_str(), 1);
    StatementTest::SetUp();
    if (!ws::display_available() || ws::active_system() != ws::System::kQt)
      GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override {
    if (server_.running()) {
      // Order matters: the objects are freed and their pending window messages handled while the
      // server still runs, and only then is it stopped. Stopping it first would cut the connection
      // under windows that are still open.
      run("heap_free, /OBJ");
      for (int i = 0; i < 5; ++i) ws::pump_messages();
      server_.stop();
    }
  }
  // The DISPLAY prefix and the stderr redirect belong to a single command. A pipeline is therefore
  // appended to the result, as window_titled does with head, and not passed in as part of tail.
  std::string x_command(const std::string &tail) const {
    return "DISPLAY=" + display_ + " " + tail + " 2>/dev/null";
  }

  // Runs an xdotool command while the core's loop delivers queued window
  // events (the input is awaited, not timed), until the program has printed
  // want; what it printed meanwhile.
  std::string xdotool_until(const std::string &args, const std::string &want) {
    // Emptied first so that want cannot match output left by an earlier step.
    jixtest::captured().clear();
    const std::string command = x_command("xdotool " + args);
    // The command runs on another thread because this one must stay in the message loop for the
    // input to be delivered. The string is captured by copy, so the task depends on no local.
    auto done = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    // Running out of passes is not reported here; the caller's check on the returned text shows
    // the missing output.
    for (int i = 0; i < 3000 && jixtest::captured().find(want) == std::string::npos; ++i) {
      try {
        JIX_Win32MessageLoop(1);
        JIX_WinMessageLoopGet();
      } catch (const jix::MessageUnwind &) {
        ADD_FAILURE() << "the loop raised: " << jixtest::captured();
        break;
      }
    }
    // get() blocks until xdotool has exited, so successive calls never overlap. Events that arrive
    // after want was seen stay queued for a later loop.
    EXPECT_EQ(done.get(), 0) << args;
    return jixtest::captured();
  }

  // Polls up to 300 times with 20 ms pauses, about six seconds plus the time of the searches,
  // since a window appears on the server some time after the statement that made it. Returns 0 if
  // none is found, which is never a valid X window id.
  unsigned long window_titled(const std::string &title) {
    for (int i = 0; i < 300; ++i) {
      ws::pump_messages();
      // xdotool treats the name as a regular expression, so the anchors demand the whole title,
      // and characters special to such expressions would need escaping.
      const std::string id = capture_command(x_command("xdotool search --name '^" + title + "$'") + " | head -n1");
      if (!id.empty()) return std::stoul(id);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // The grab of window id, polling until pixel (x, y) is want.
  QImage grab_until(unsigned long id, int x, int y, QRgb want) {
    // On timeout the last grab is returned, possibly a null image, so callers must still check
    // size and pixels themselves.
    QImage got;
    for (int i = 0; i < 200; ++i) {
      ws::pump_messages();
      const std::string png = capture_command(x_command("import -window " + std::to_string(id) + " png:-"));
      got = QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
                .convertToFormat(QImage::Format_RGB32);
      // The bounds are tested before pixel() is called, as a grab may be smaller than expected.
      // The mask drops the alpha byte, leaving only the colour to compare.
      if (!got.isNull() && x < got.width() && y < got.height() && (got.pixel(x, y) & 0xffffff) == (want & 0xffffff))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return got;
  }

  // A scene of red left and blue right halves.
  void draw_halves(const char *window) {
    // The view plane is 2 wide and 1 high, and the red unit square fills x from 0 to 1 over a blue
    // background. In an 80 pixel wide window the edge falls at x = 40, so x = 5 is red and x = 70
    // is blue. The variables v and m are overwritten in the session.
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 2, 1], COLOR=[0, 0, 255])");
    run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
    run("m->Add, OBJ_NEW('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], COLOR=[255, 0, 0])");
    run((std::string(window) + "->Draw, v").c_str());
  }

  std::string display_;
  jixtest::XvfbServer server_;
};

}  // namespace

TEST_F(XvfbObjectWindows, TitleAndPictureAlsoAfterBeingCovered) {
  // Must precede anything that needs a display: when the test is not running alone, SetUp has
  // returned without a server.
  JIX_TEST_IN_OWN_PROCESS();
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[80, 40], LOCATION=[100, 100])");
  draw_halves("w");
  const unsigned long id = window_titled("JIX Object Window 32");
  ASSERT_NE(id, 0u);
  const std::string name = capture_command(x_command("xprop -id " + std::to_string(id) + " WM_NAME"));
  EXPECT_NE(name.find("\"JIX Object Window 32\""), std::string::npos) << name;
  // Waiting for a blue pixel on the right shows that the scene has been drawn; the red half is
  // then checked in the same grab.
  QImage got = grab_until(id, 70, 20, qRgb(0, 0, 255));
  ASSERT_EQ(got.size(), QSize(80, 40));
  EXPECT_EQ(got.pixel(5, 5) & 0xffffff, 0xff0000u);
  EXPECT_EQ(got.pixel(70, 35) & 0xffffff, 0x0000ffu);

  // Another client's window covers it and goes again.
  int screen = 0;
  // A second connection makes the covering window belong to a different client from the one under
  // test.
  xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t cover = xcb_generate_id(c);
  const uint32_t white[] = {root->white_pixel};
  // The cover spans 50 to 350 across and 50 to 250 down, which contains the 80 by 40 window placed
  // at (100, 100). Its white background differs from both scene colours, so leftovers of it would
  // show up.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, root->root, 50, 50, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    root->root_visual, XCB_CW_BACK_PIXEL, white);
  xcb_map_window(c, cover);
  // xcb buffers requests; without the flush the server might not see the window during the wait
  // below.
  xcb_flush(c);
  for (int i = 0; i < 10; ++i) {
    ws::pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  xcb_unmap_window(c, cover);
  xcb_flush(c);
  // This time the wait is for red at (5, 5), and grab_until handles the messages that let the
  // uncovered window repaint.
  got = grab_until(id, 5, 5, qRgb(255, 0, 0));
  EXPECT_EQ(got.pixel(5, 5) & 0xffffff, 0xff0000u);
  EXPECT_EQ(got.pixel(70, 35) & 0xffffff, 0x0000ffu);
  xcb_disconnect(c);
  got.save(QString::fromStdString("/tmp/jix_xvfb_og_window_" + std::to_string(getpid()) + ".png"));
}

TEST_F(XvfbObjectWindows, ClipboardCopyIsReadByAnotherClient) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xclip")) FAIL() << "xclip is not installed (scripts/setup.sh installs it)";
  run("w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[7, 5])");
  // The view holds no model, so its background colour is the whole picture: 12, 34, 56 is 0x0c2238
  // in every pixel.
  run("w->Draw, OBJ_NEW('JIXgrView', COLOR=[12, 34, 56])");
  JIX_igWindowReadImage(hv_of("w"), 0);
  // The other client asks while this one answers.
  auto ask = [this](const std::string &args) {
    // An X selection is served by its owner on request, so xclip cannot finish until this process
    // handles its messages. Hence the command runs on another thread while this one pumps.
    auto result = std::async(std::launch::async, [this, args] {
      return capture_command(x_command("xclip -selection clipboard " + args + " -o"));
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) ws::pump_messages();
    return result.get();
  };
  const std::string targets = ask("-t TARGETS");
  EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  const std::string bmp = ask("-t image/bmp");
  const QImage img =
      QImage::fromData(reinterpret_cast<const uchar *>(bmp.data()), static_cast<int>(bmp.size()), "BMP");
  // The size is asserted first, so the pixel loop stays inside the image.
  ASSERT_EQ(img.size(), QSize(7, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(img.pixel(x, y) & 0xffffff, 0x0c2238u);
}

TEST_F(XvfbObjectWindows, TheClipboardDestinationsFormsAreReadByAnotherClient) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!tool_present("/usr/bin/xclip")) FAIL() << "xclip is not installed (scripts/setup.sh installs it)";
  run("v = OBJ_NEW('JIXgrView', COLOR=[12, 34, 56])");
  run("c = OBJ_NEW('JIXgrClipboard')");
  auto ask = [this](const std::string &args) {
    auto result = std::async(std::launch::async, [this, args] {
      // The timeout ends xclip after five seconds if a form is never delivered; otherwise the
      // pumping loop below would not end.
      return capture_command(x_command("timeout 5 xclip -selection clipboard " + args + " -o"));
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) ws::pump_messages();
    return result.get();
  };
  run("c->Draw, v");
  std::string targets = ask("-t TARGETS");
  EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  const std::string bmp = ask("-t image/bmp");
  const QImage img =
      QImage::fromData(reinterpret_cast<const uchar *>(bmp.data()), static_cast<int>(bmp.size()), "BMP");
  ASSERT_EQ(img.size(), QSize(640, 480));
  EXPECT_EQ(img.pixel(320, 240) & 0xffffff, 0x0c2238u);
  run("c->Draw, v, /VECTOR");
  targets = ask("-t TARGETS");
  EXPECT_NE(targets.find("image/x-emf"), std::string::npos) << targets;
  run("c->Draw, v, /VECTOR, /POSTSCRIPT");
  targets = ask("-t TARGETS");
  EXPECT_NE(targets.find("application/postscript"), std::string::npos) << targets;
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  // rfind with position 0 can match only at the start, so this tests that the text begins with the
  // EPS header.
  EXPECT_EQ(ask("-t UTF8_STRING").rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  run("obj_destroy, [c, v]");
}

TEST_F(XvfbObjectWindows, AWindowInAnotherClientsWindowFollowsItAndGoesWithIt) {
  JIX_TEST_IN_OWN_PROCESS();
  int screen = 0;
  xcb_connection_t *c = xcb_connect(display_.c_str(), &screen);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t host = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, host, root->root, 0, 0, 120, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    root->root_visual, 0, nullptr);
  xcb_map_window(c, host);
  xcb_flush(c);

  // An id that names no window.
  EXPECT_EQ(code_of("b = OBJ_NEW('JIXgrWindow', EXTERNAL_WINDOW=2147483632)"), -629);
  // Run a second time because code_of yields the error code, while the message text comes from
  // run.
  const std::string message = run("b = OBJ_NEW('JIXgrWindow', EXTERNAL_WINDOW=2147483632)");
  EXPECT_NE(message.find("Handle is not a window"), std::string::npos) << message;

  run(("w = OBJ_NEW('JIXgrWindow', EXTERNAL_WINDOW=" + std::to_string(host) + ")").c_str());
  ASSERT_EQ(run("print, OBJ_VALID(w)"), "   1\n");
  EXPECT_EQ(run("w->GetProperty, DIMENSIONS=d & print, d, format='(2I5)'"), "  120   90\n");
  draw_halves("w");
  // The grab is of the host's id, not the object's own window, so it shows that the drawing
  // appears inside the host. At 120 pixels wide the halves meet at x = 60.
  QImage got = grab_until(host, 110, 80, qRgb(0, 0, 255));
  EXPECT_EQ(got.pixel(5, 5) & 0xffffff, 0xff0000u);
  EXPECT_EQ(got.pixel(110, 80) & 0xffffff, 0x0000ffu);

  // The host resizes: the window follows.
  const uint32_t size[] = {200, 60};
  // The values must follow the order of the mask bits, width before height.
  xcb_configure_window(c, host, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(c);
  std::string dims;
  // The resize reaches this process as an event some time later, so the property is read again
  // after each pump until it changes.
  for (int i = 0; i < 200; ++i) {
    ws::pump_messages();
    dims = run("w->GetProperty, DIMENSIONS=d & print, d, format='(2I5)'");
    if (dims == "  200   60\n") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(dims, "  200   60\n");

  // The host goes: so does the object.
  xcb_destroy_window(c, host);
  xcb_flush(c);
  std::string valid;
  // Destruction is also noticed only through handled messages, so validity is polled in the same
  // way.
  for (int i = 0; i < 200; ++i) {
    ws::pump_messages();
    valid = run("print, OBJ_VALID(w)");
    if (valid == "   0\n") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(valid, "   0\n");
  xcb_disconnect(c);
}

namespace {

// Input another client sends through the X server reaches an interactive
// window's observer: motion, a click, wheel notches towards and away from
// the user, and a key's press and release, with y counted from the bottom.
TEST_F(XvfbObjectWindows, PointerWheelAndKeysOfAnotherClientReachTheObserver) {
  JIX_TEST_IN_OWN_PROCESS();
  run(jixtest::it_library_path_statement().c_str());
  // Each handler prints one fixed-width line, so an event can be recognised by exact text: I4
  // right-aligns a number in four columns, giving "motion  20  29".
  jixtest::compile_text_once(R"(
pro inputobs__define
  s = {inputobs, n: 0L}
end
pro inputobs::OnMouseMotion, win, x, y, m
  print, 'motion', x, y, format='(A,2I4)'
end
pro inputobs::OnMouseDown, win, x, y, b, m, c
  print, 'down', x, y, b, c, format='(A,4I4)'
end
pro inputobs::OnMouseUp, win, x, y, b
  print, 'up', x, y, b, format='(A,3I4)'
end
pro inputobs::OnWheel, win, x, y, delta, m
  print, 'wheel', delta, format='(A,I4)'
end
pro inputobs::OnKeyboard, win, is_ascii, ch, key, x, y, press, release, m
  print, 'key', is_ascii, ch, press, release, format='(A,4I4)'
end
)");
  run("w = obj_new('JIXitWindow', DIMENSIONS=[60, 40], TITLE='it input') & o = obj_new('inputobs')");
  run("w->addwindoweventobserver, o & "
      "w->seteventmask, /BUTTON_EVENTS, /MOTION_EVENTS, /WHEEL_EVENTS, /KEYBOARD_EVENTS");
  const unsigned long id = window_titled("it input");
  ASSERT_NE(id, 0u);
  const std::string target = std::to_string(id);
  // Keyboard input goes to the focused window, so focus is set here for the key step at the end.
  // The pointer is put 10 rows from the top of a 40 row window, which counted from the bottom is
  // 39 - 10 = 29.
  std::string seen = xdotool_until(
      "windowfocus --sync " + target + " mousemove --window " + target + " --sync 20 10", "motion  20  29");
  EXPECT_NE(seen.find("motion  20  29"), std::string::npos) << seen;
  // Waiting for the release means the press, which comes before it, has been printed too.
  seen = xdotool_until("click 1", "up");
  EXPECT_NE(seen.find("down  20  29   1   1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("up  20  29   1"), std::string::npos) << seen;
  // A double click: the second press at the same place as the first.
  seen = xdotool_until("sleep 0.6 click --repeat 2 --delay 60 1", "   2\nup");
  EXPECT_NE(seen.find("down  20  29   1   1\nup  20  29   1\ndown  20  29   1   2\nup  20  29   1"),
            std::string::npos)
      << seen;
  // One notch at a time: the queue keeps only the last of a run of wheels.
  seen = xdotool_until("click 4", "wheel");
  EXPECT_NE(seen.find("wheel   1"), std::string::npos) << seen;
  seen = xdotool_until("click 5", "wheel");
  EXPECT_NE(seen.find("wheel  -1"), std::string::npos) << seen;
  // The release carries the key's character as the press does.
  seen = xdotool_until("key --clearmodifiers b", "key   1  98   0   1");
  EXPECT_NE(seen.find("key   1  98   1   0"), std::string::npos) << seen;
  EXPECT_NE(seen.find("key   1  98   0   1"), std::string::npos) << seen;
}

TEST_F(XvfbObjectWindows, AClickOfAnotherClientReachesTheObserverOfAnInteractiveWindow) {
  JIX_TEST_IN_OWN_PROCESS();
  run(jixtest::it_library_path_statement().c_str());
  jixtest::compile_text_once(R"(
pro clickobs__define
  s = {clickobs, n: 0L}
end
pro clickobs::OnMouseDown, win, x, y, b, m, c
  print, 'down', b, c, format='(A,2I3)'
end
)");
  run("w = obj_new('JIXitWindow', DIMENSIONS=[60, 40], TITLE='it click') & o = obj_new('clickobs')");
  // Only button events are enabled, so the pointer movement that precedes the click is not what
  // the test waits for.
  run("w->addwindoweventobserver, o & w->seteventmask, /BUTTON_EVENTS");
  const unsigned long id = window_titled("it click");
  ASSERT_NE(id, 0u);
  xdotool_until("mousemove --window " + std::to_string(id) + " 20 20 click 1", "down");
  // The format here uses I3, so button 1 with click count 1 prints as "down  1  1".
  EXPECT_NE(jixtest::captured().find("down  1  1"), std::string::npos) << jixtest::captured();
}

}  // namespace
