// Object-graphics windows of a user's program on a virtual X server of the
// test's own, drawn by the OpenGL driver (RENDERER 0) and the software one
// (RENDERER 1): the jix program itself, which loads the OpenGL plug-in. A
// window that showed an image is closed each way a program or a user
// closes one, and the program goes on; an image viewer's File > Quit ends
// XMANAGER; a thick line after resizes is as thick as in a new window; a
// lit surface turned past 180 degrees raises no floating-point flag.
// Skipped without Xvfb or the X tools.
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
#include "support/x_close_request.hpp"
#include "support/xvfb_server.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(GlWindowsXvfb);

namespace fs = std::filesystem;
using jixtest::capture_command;
using jixtest::tool_present;

class GlWindowsXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
      if (!tool_present(tool)) JIX_SKIP_FOR_MACHINE() << tool << " is not installed";
    display_ = server_.start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    dir_ = fs::temp_directory_path() / ("jix_gl_xvfb_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts program text in the jix program on the server.
  std::future<int> start(const std::string &text) {
    std::ofstream(dir_ / "prog.pro") << text;
    const std::string cmd =
        "env -u JIX_WINDOW_SYSTEM -u WAYLAND_DISPLAY -u JIX_PATH -u JIX_DIR DISPLAY=" + display_ +
        " QT_QPA_PLATFORM=xcb timeout 120 '" + JIX_TEST_PROGRAM + "' -quiet '" + (dir_ / "prog.pro").string() +
        "' </dev/null >'" + (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    return std::async(std::launch::async, [cmd] { return std::system(cmd.c_str()); });
  }
  std::string out() const { return jixtest::read_file(dir_ / "out"); }
  // What program text printed once it has ended, without the compiler's
  // notices; its exit status checked.
  std::string printed_by(const std::string &text) {
    auto finished = start(text);
    if (finished.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      ADD_FAILURE() << "the program did not end";
      return "";
    }
    EXPECT_EQ(finished.get(), 0);
    std::string printed;
    for (const std::string &line : jixtest::lines_of(out()))
      if (line.rfind("% Compiled module: ", 0) != 0) printed += line + "\n";
    return printed;
  }
  std::string err() const { return jixtest::read_file(dir_ / "err"); }

  // The window titled title, waited for; 0 when none came.
  unsigned long window_titled(const std::string &title) const {
    for (int i = 0; i < 800; ++i) {
      std::string id =
          capture_command("DISPLAY=" + display_ + " xdotool search --name '^" + title + "$' 2>/dev/null | head -n1");
      if (!id.empty()) return std::stoul(id);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return 0;
  }

  bool window_exists(unsigned long id) const {
    return !capture_command("DISPLAY=" + display_ + " xdotool getwindowname " + std::to_string(id) + " 2>/dev/null")
                .empty();
  }

  // The window manager's close request (WM_DELETE_WINDOW in WM_PROTOCOLS),
  // as a close box sends it.
  void close_through_window_manager(unsigned long id) const {
    ASSERT_TRUE(jixtest::send_close_request(display_, static_cast<std::uint32_t>(id)));
  }

  std::string display_;
  fs::path dir_;
  jixtest::XvfbServer server_;
};

// A view whose model holds an image, and the routines that close a window
// showing it: by the program (its base, its draw widget, a reset, the
// window object) and, for a window and an interactive window, through the
// window manager while the program waits.
constexpr const char *kClosing = R"(pro close_ways, r
  v = obj_new('JIXgrView') & m = obj_new('JIXgrModel') & v->add, m
  m->add, obj_new('JIXgrImage', bytarr(3, 128, 128) + 90b, dimensions=[0.3, 0.3], location=[0.6, 0.6])
  tlb = widget_base(/column) & d = widget_draw(tlb, xsize=200, ysize=150, graphics_level=2, renderer=r)
  widget_control, tlb, /realize & widget_control, d, get_value=w & w->draw, v
  widget_control, tlb, /destroy & print, 'base destroyed', r
  tlb = widget_base(/column) & d = widget_draw(tlb, xsize=200, ysize=150, graphics_level=2, renderer=r)
  widget_control, tlb, /realize & widget_control, d, get_value=w & w->draw, v
  widget_control, d, /destroy & widget_control, tlb, /destroy & print, 'draw widget destroyed', r
  tlb = widget_base(/column) & d = widget_draw(tlb, xsize=200, ysize=150, graphics_level=2, renderer=r)
  widget_control, tlb, /realize & widget_control, d, get_value=w & w->draw, v
  widget_control, /reset & print, 'reset', r
  w = obj_new('JIXgrWindow', dimensions=[200, 150], renderer=r) & w->draw, v
  obj_destroy, w & print, 'window destroyed', r
  classes = ['JIXgrWindow', 'JIXitWindow']
  for c = 0, 1 do begin
    w = obj_new(classes[c], dimensions=[200, 150], renderer=r, title='close ' + classes[c] + strtrim(r, 2))
    if c eq 0 then w->draw, v else w->add, v
    i = 0
    while obj_valid(w) and i lt 1200 do begin & wait, 0.05 & i = i + 1 & endwhile
    if obj_valid(w) then print, classes[c] + ' still open', r $
    else print, classes[c] + ' closed by the window manager', r
  endfor
end
close_ways, 0
close_ways, 1
print, 'the program goes on'
exit
)";

TEST_F(GlWindowsXvfb, AWindowShowingAnImageClosesEachWayAndTheProgramGoesOn) {
  auto finished = start(kClosing);
  for (int r : {0, 1})
    for (const char *cls : {"JIXgrWindow", "JIXitWindow"}) {
      const unsigned long id = window_titled(std::string("close ") + cls + std::to_string(r));
      ASSERT_NE(id, 0u) << out() << err()
                        << capture_command("DISPLAY=" + display_ + " xdotool search --name . getwindowname %@");
      // Asked again while it stays: a request that comes before the
      // toolkit took the window's protocols is not seen.
      for (int i = 0; i < 100 && window_exists(id); ++i) {
        close_through_window_manager(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_EQ(finished.get(), 0);
  const std::string text = out();
  std::string want;
  for (int r : {0, 1}) {
    const std::string n = "       " + std::to_string(r) + "\n";
    want += "base destroyed" + n + "draw widget destroyed" + n + "reset" + n + "window destroyed" + n +
            "JIXgrWindow closed by the window manager" + n + "JIXitWindow closed by the window manager" + n;
  }
  want += "the program goes on\n";
  std::string printed;
  for (const std::string &line : jixtest::lines_of(text))
    if (line.rfind("% Compiled module: ", 0) != 0) printed += line + "\n";
  EXPECT_EQ(printed, want) << err();
}

// An image viewer as a user writes one: a base with a File menu, a draw
// widget showing an image, managed by XMANAGER until File > Quit destroys
// the base; the statements after XMANAGER then run.
constexpr const char *kViewer = R"(pro viewer_event, ev
  widget_control, ev.id, get_uvalue=what
  if what eq 'quit' then widget_control, ev.top, /destroy
end
pro viewer, r
  tlb = widget_base(/column, mbar=bar, title='viewer' + strtrim(r, 2))
  file = widget_button(bar, value='File', /menu)
  quit = widget_button(file, value='Quit', uvalue='quit')
  d = widget_draw(tlb, xsize=200, ysize=150, graphics_level=2, renderer=r, uvalue='draw')
  widget_control, tlb, /realize & widget_control, d, get_value=w
  v = obj_new('JIXgrView') & m = obj_new('JIXgrModel') & v->add, m
  m->add, obj_new('JIXgrImage', bytarr(3, 128, 128) + 90b, dimensions=[0.3, 0.3], location=[0.6, 0.6])
  w->draw, v
  print, 'viewer shown', r
  xmanager, 'viewer', tlb
  print, 'after xmanager', r
  obj_destroy, v
end
viewer, 0
viewer, 1
print, 'the program goes on'
exit
)";

TEST_F(GlWindowsXvfb, AnImageViewersFileQuitEndsXmanagerAndTheProgramGoesOn) {
  auto finished = start(kViewer);
  for (int r : {0, 1}) {
    const unsigned long id = window_titled("viewer" + std::to_string(r));
    ASSERT_NE(id, 0u) << out() << err();
    // File in the menu bar, then its first entry, Quit: asked again while
    // the window stays, as a menu that opens before the window is shown
    // takes no keys.
    const std::string window = std::to_string(id);
    for (int i = 0; i < 100 && window_exists(id); ++i) {
      capture_command("DISPLAY=" + display_ + " xdotool mousemove --window " + window + " 12 8 click 1");
      capture_command("DISPLAY=" + display_ + " xdotool key Down Return");
      for (int k = 0; k < 10 && window_exists(id); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(window_exists(id)) << "File > Quit left the viewer open";
  }
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_EQ(finished.get(), 0);
  std::string printed;
  for (const std::string &line : jixtest::lines_of(out()))
    if (line.rfind("% Compiled module: ", 0) != 0) printed += line + "\n";
  EXPECT_EQ(printed,
            "viewer shown       0\nafter xmanager       0\n"
            "viewer shown       1\nafter xmanager       1\n"
            "the program goes on\n")
      << err();
}

// A THICK=5 horizontal line: the rows it lights in the middle column of a
// window resized (by the program, for a window and a draw widget) and of a
// new window of that size.
constexpr const char *kThick = R"(function lit_rows, w
  w->getproperty, image_data=a
  s = size(a, /dimensions)
  return, fix(total(a[0, s[1] / 2, *] gt 128))
end
pro thick_after_resizes, r
  v = obj_new('JIXgrView', viewplane_rect=[0, 0, 1, 1], color=[0, 0, 0]) & m = obj_new('JIXgrModel') & v->add, m
  m->add, obj_new('JIXgrPolyline', [0.1, 0.9], [0.5, 0.5], thick=5, color=[255, 255, 255])
  sizes = [[300, 300], [200, 100], [120, 400]]
  w = obj_new('JIXgrWindow', dimensions=[200, 100], renderer=r) & w->draw, v
  tlb = widget_base() & d = widget_draw(tlb, xsize=200, ysize=100, graphics_level=2, renderer=r)
  widget_control, tlb, /realize & widget_control, d, get_value=wd & wd->draw, v
  for k = 0, 2 do begin
    w->setproperty, dimensions=sizes[*, k] & w->draw, v
    widget_control, d, draw_xsize=sizes[0, k], draw_ysize=sizes[1, k] & wd->draw, v
    f = obj_new('JIXgrWindow', dimensions=sizes[*, k], renderer=r) & f->draw, v
    print, r, sizes[*, k], lit_rows(w), lit_rows(wd), lit_rows(f), format='(I2,2I5,3I4)'
    obj_destroy, f
  endfor
  obj_destroy, w & widget_control, tlb, /destroy
end
thick_after_resizes, 0
thick_after_resizes, 1
exit
)";

TEST_F(GlWindowsXvfb, AThickLineAfterResizesIsAsThickAsInANewWindow) {
  const std::string printed = printed_by(kThick);
  // Renderer, size, then the resized window, the resized draw widget and
  // the new window.
  EXPECT_EQ(printed,
            " 0  300  300   5   5   5\n"
            " 0  200  100   5   5   5\n"
            " 0  120  400   5   5   5\n"
            " 1  300  300   5   5   5\n"
            " 1  200  100   5   5   5\n"
            " 1  120  400   5   5   5\n")
      << err();
}

// A lit surface turned by 3 degrees a frame passes 180 degrees, where the
// model transform holds tiny terms: the GL library's lighting of it
// underflows, and that is no arithmetic error of the program. What the
// program raised itself before a draw is still reported after it.
constexpr const char *kTurning = R"(!except = 0
z = exp(-((findgen(40) - 20)^2 # replicate(1, 40) + replicate(1, 40) # (findgen(40) - 20)^2) / 80.)
for r = 0, 1 do begin
  w = obj_new('JIXgrWindow', dimensions=[200, 200], renderer=r)
  v = obj_new('JIXgrView', viewplane_rect=[-1, -1, 2, 2], zclip=[2, -2], eye=3)
  m = obj_new('JIXgrModel') & v->add, m
  s = obj_new('JIXgrSurface', z, style=2, color=[200, 120, 60])
  s->setproperty, xcoord_conv=[-0.5, 1 / 39.], ycoord_conv=[-0.5, 1 / 39.], zcoord_conv=[-0.5, 1]
  m->add, s
  m->add, obj_new('JIXgrLight', type=2, location=[1, 1, 1])
  m->add, obj_new('JIXgrLight', type=1, location=[-1, 2, 2])
  raised = 0 & turns = 0
  for i = 0, 64 do begin
    m->rotate, [1, 1, 0], 3 & w->draw, v
    turns = turns + 3 & if check_math() ne 0 then raised = raised + 1
  endfor
  m->reset & m->rotate, [1, 1, 0], 180
  x = 1. / 0. & w->draw, v
  print, r, turns, raised, check_math()
  obj_destroy, [w, v]
endfor
exit
)";

TEST_F(GlWindowsXvfb, ATurnedLitSurfaceRaisesNoFlagsOfItsOwn) {
  // Renderer, degrees turned, frames that raised a flag, and the float
  // division by zero of the program (16).
  EXPECT_EQ(printed_by(kTurning),
            "       0     195       0          16\n"
            "       1     195       0          16\n")
      << err();
}

}  // namespace
