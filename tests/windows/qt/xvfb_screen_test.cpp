// What users see on a screen with a window manager (a virtual X server of
// the test's own and openbox; skipped with the reason where either is
// missing): a top-level base stays where it is whatever makes it lay itself
// out again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/xvfb_fixture.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

using jixtest::capture_command;

class XvfbScreen : public jixtest::XvfbStatementTest {
 protected:
  XvfbScreen() : XvfbStatementTest({"/usr/bin/xdotool", "/usr/bin/xwininfo"}) {}
};

// ---- A top-level base under a window manager ----------------------------------------

TEST_F(XvfbScreen, ATopLevelBaseStaysWhereItIsAtEveryRelayout) {
  if (!with_window_manager()) GTEST_SKIP() << skip_reason_;
  run("tlb = widget_base(/column, title='JIXCreep', xoffset=200, yoffset=200, /tlb_size_events) & "
      "b = widget_button(tlb, value='Quit') & l = widget_label(tlb, value='x', /dynamic_resize) & "
      "d = widget_draw(tlb, xsize=200, ysize=120) & widget_control, tlb, /realize");
  const unsigned long id = window_named("JIXCreep");
  ASSERT_NE(id, 0u);
  settle(500);
  const std::pair<long, long> at = client_place(id);
  // The window manager framed it: the client lies inside the frame placed
  // at the offsets.
  EXPECT_GT(at.first, 199);
  EXPECT_GT(at.second, 205);
  EXPECT_LT(at.second, 260);
  EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      200.000      200.000\n");
  struct Trigger {
    const char *name;
    std::function<void(int)> apply;
  };
  const Trigger triggers[] = {
      {"a /DYNAMIC_RESIZE label's SET_VALUE",
       [](int i) {
         run(("widget_control, l, set_value=strjoin(replicate('x', " + std::to_string(8 + 6 * i) + "))").c_str());
       }},
      {"a child's XSIZE", [](int i) { run(("widget_control, b, xsize=" + std::to_string(120 + 30 * i)).c_str()); }},
      {"a child added",
       [](int i) { run(("c" + std::to_string(i) + " = widget_button(tlb, value='added')").c_str()); }},
      {"a child destroyed", [](int i) { run(("widget_control, c" + std::to_string(i) + ", /destroy").c_str()); }},
      {"UPDATE=0, then UPDATE=1", [](int) { run("widget_control, tlb, update=0 & widget_control, tlb, update=1"); }},
      {"a size event whose handler resizes the drawing",
       [this, id](int i) {
         capture_command(x_command("xdotool windowsize " + std::to_string(id) + " " + std::to_string(330 + 20 * i) +
                                   " " + std::to_string(300 + 20 * i)));
         std::string got;
         for (int n = 0; n < 200 && got.find("WIDGET_BASE") == std::string::npos; ++n) {
           ws::pump_messages();
           got = run("ev = widget_event(tlb, /nowait) & print, tag_names(ev, /structure_name)");
           if (got.find("WIDGET_BASE") == std::string::npos)
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
         ASSERT_NE(got.find("WIDGET_BASE"), std::string::npos) << "no size event";
         run("widget_control, d, xsize=ev.x - 20, ysize=ev.y - 90");
       }},
  };
  for (const Trigger &t : triggers) {
    SCOPED_TRACE(t.name);
    for (int i = 0; i < 3; ++i) {
      const std::pair<long, long> before = client_place(id);
      t.apply(i);
      settle();
      EXPECT_EQ(client_place(id), before) << "after " << i + 1;
      EXPECT_EQ(client_place(id), at) << "after " << i + 1;
      EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      200.000      200.000\n");
    }
  }
  // Offsets set by the program place the frame.
  run("widget_control, tlb, tlb_set_xoffset=260");
  settle();
  EXPECT_EQ(client_place(id), std::make_pair(at.first + 60, at.second));
  EXPECT_EQ(run("widget_control, tlb, tlb_get_offset=o & print, o"), "      260.000      200.000\n");
}

}  // namespace
