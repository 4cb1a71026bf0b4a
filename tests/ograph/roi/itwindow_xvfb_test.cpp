// An interactive window as a user's program makes it, on a virtual X server
// of the test's own (skipped without Xvfb or the X tools): the jix program
// with the system's own library, so the window's scene and notifiers are the
// classes the distribution ships. Another client's click and key reach the
// program's observer, and the window shows the view added to its scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/xvfb_server.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(ItWindowXvfb);

namespace fs = std::filesystem;
using jixtest::capture_command;
using jixtest::tool_present;

// The program: a view of a red left and a blue right half added to the
// window, an observer of mouse buttons and keys; it waits (at most 15 s)
// for a press of each, reads the window back and ends.
constexpr const char *kProgram = R"(pro e2eobs__define
  s = {e2eobs, downs: 0L, keys: 0L}
end
pro e2eobs::OnMouseDown, win, x, y, b, m, c
  print, 'down', x, y, b, format='(A,3I4)'
  self.downs = self.downs + 1
end
pro e2eobs::OnKeyboard, win, is_ascii, ch, key, x, y, press, release, m
  if press then begin
    print, 'key', is_ascii, ch, format='(A,2I4)'
    self.keys = self.keys + 1
  endif
end
function e2eobs::Done
  return, self.downs gt 0 and self.keys gt 0
end
w = obj_new('JIXitWindow', DIMENSIONS=[80, 60], TITLE='@TITLE@')
v = obj_new('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 255])
m = obj_new('JIXgrModel') & v->add, m
m->add, obj_new('JIXgrPolygon', [0, 0.5, 0.5, 0], [0, 0, 1, 1], COLOR=[255, 0, 0])
w->add, v
o = obj_new('e2eobs')
w->addwindoweventobserver, o
w->seteventmask, /BUTTON_EVENTS, /KEYBOARD_EVENTS
i = 0
while ~o->done() and i lt 300 do begin & wait, 0.05 & i = i + 1 & endwhile
img = w->read()
img->getproperty, DATA=d
print, 'red', total(d[0, *, *] eq 255 and d[2, *, *] eq 0), ' blue', total(d[2, *, *] eq 255 and d[0, *, *] eq 0), $
  format='(A,I5,A,I5)'
exit
)";

TEST(ItWindowXvfb, AUsersObserverGetsClicksAndKeysAndTheSceneShowsItsView) {
  for (const char *tool : {"/usr/bin/Xvfb", "/usr/bin/import", "/usr/bin/xdotool"})
    if (!tool_present(tool)) JIX_SKIP_FOR_MACHINE() << tool << " is not installed";
  jixtest::XvfbServer server;
  const std::string display = server.start();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  const std::string pid = std::to_string(::getpid());
  const fs::path dir = fs::temp_directory_path() / ("itwindow_xvfb_" + pid);
  fs::create_directories(dir);
  const fs::path program = dir / "itwindow_user.pro";
  const std::string title = "it window " + pid;
  std::string text = kProgram;
  text.replace(text.find("@TITLE@"), 7, title);
  std::ofstream(program) << text;
  const std::string x = "DISPLAY=" + display + " ";
  const std::string cmd = "env -u JIX_WINDOW_SYSTEM -u WAYLAND_DISPLAY -u JIX_PATH -u JIX_DIR " + x +
                          "QT_QPA_PLATFORM=xcb '" + JIX_TEST_PROGRAM + "' -quiet '" + program.string() +
                          "' </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  auto finished = std::async(std::launch::async, [cmd] { return std::system(cmd.c_str()); });

  std::string id;
  for (int i = 0; i < 400 && id.empty(); ++i) {
    id = capture_command(x + "xdotool search --name '^" + title + "$' 2>/dev/null | head -n1");
    if (!id.empty() && id.back() == '\n') id.pop_back();
    if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_FALSE(id.empty()) << "no window: " << jixtest::read_file(dir / "out") << jixtest::read_file(dir / "err");

  // The first expose shows the scene: the grab has the view's halves.
  std::string pixels;
  const std::string probe = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                            (dir / "grab.png").string() +
                            "').convert('RGB'); print(im.size, im.getpixel((10, 30)), im.getpixel((70, 30)))\"";
  for (int i = 0; i < 200; ++i) {
    capture_command(x + "import -window " + id + " '" + (dir / "grab.png").string() + "' 2>/dev/null");
    pixels = capture_command(probe + " 2>/dev/null");
    if (pixels == "(80, 60) (255, 0, 0) (0, 0, 255)\n") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(pixels, "(80, 60) (255, 0, 0) (0, 0, 255)\n");

  EXPECT_EQ(std::system((x + "xdotool mousemove --window " + id + " --sync 20 20 click 1").c_str()), 0);
  EXPECT_EQ(std::system((x + "xdotool windowfocus --sync " + id + " key --clearmodifiers b").c_str()), 0);
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(40)), std::future_status::ready);
  EXPECT_EQ(finished.get(), 0);
  const std::string out = jixtest::read_file(dir / "out");
  // y counts from the bottom of the 60-pixel window.
  EXPECT_NE(out.find("down  20  39   1\n"), std::string::npos) << out << jixtest::read_file(dir / "err");
  EXPECT_NE(out.find("key   1  98\n"), std::string::npos) << out;
  // Read back, the window holds the whole view: 40 x 60 pixels of each half.
  EXPECT_NE(out.find("red 2400 blue 2400\n"), std::string::npos) << out;
  // No message but the compiler's notices.
  for (const std::string &line : jixtest::lines_of(out)) {
    const bool message = line.rfind("% ", 0) == 0 && line.rfind("% Compiled module: ", 0) != 0;
    EXPECT_FALSE(message) << out;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
