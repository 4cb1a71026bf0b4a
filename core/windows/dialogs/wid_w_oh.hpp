// The online-help window of the GUI layer: one top-level window of class
// "JIXOLHWindow" with a menu bar of Quit, Topics and Help, the current
// topic's subtopics in a list on the left and their text, read-only, on the
// right; and the four online-help slots of the window-system table that
// drive it. There is no system help viewer here, so slot 192 does nothing.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

extern "C" {

// Slot 189: opens the help window with one Topics item per title, the
// checked one marked, or raises it (restored when minimized) when it is
// open already. Nonzero on success.
int JIX_WSI_OlhShowWindow(JIX_STRING *titles, int count, int checked);
// Slot 190: "<base title>  [Topic:  <topic>]" as the title, the text
// emptied, the list filled with the subtopic names.
void JIX_WSI_OlhSetTopic(const char *topic, JIX_VPTR subtopics);
// Slot 191: appends length bytes of text ("\n" ends a line); first empties
// the text area before.
void JIX_WSI_OlhAppendText(int first, void *last, const char *text, int length);
// Slot 192: closes the system's help viewer; this system has none.
void JIX_WSI_OlhQuitHelp(void);

}  // extern "C"

namespace jix {

// The help window's procedure: places the list and the text on kSize (a =
// width - 15, s = a / 3: the list at (5, 5) s x (height - 10), the text at
// (s + 10, 5) (a - s) x (height - 10)), closes online help on kClose and
// Quit, shows the introduction on Help, loads a topic chosen in the Topics
// menu and shows a subtopic chosen in the list.
long OlhWindowWndProc(winsys::WindowId window, const winsys::Message &message);
// The help window, 0 when none is open.
winsys::WindowId olh_window();

}  // namespace jix
