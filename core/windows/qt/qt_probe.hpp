// The X server's screen, read with a connection of our own before Qt runs
// (in the core: windows/layer/display_probe.cpp), and Caps Lock on Qt's X display.
#pragma once

#include "windows/layer/winsys.hpp"

namespace jix::winsys {

struct XProbe {
  bool valid = false;
  int width = 0, height = 0, width_mm = 0, height_mm = 0, depth = 24;
};

// Connects to display_name (null: DISPLAY) and disconnects; true when the
// server answered; facts (when given) receive its screen.
bool x_probe(const char *display_name, XProbe *facts);
// The facts of the display test's probe (valid false when it made none).
const XProbe &x_probe_facts();
// The primary screen before the application object exists: the probe's X
// screen, or a platform without an X server's fixed screen. False when the
// display test fails.
bool probe_screen_facts(ScreenFacts *facts);
// Caps Lock on the X display (an Xlib Display), read through XKB.
bool x_caps_lock(void *display);

}  // namespace jix::winsys
