// Property records of native windows: the values the window procedures, the
// native widgets and the graphics windows find again from the window alone
// (the owning widget's ID, a slider's companion windows, the partner of a
// scroll frame, the check state of a button, graphics data). One record per
// window, made by the first store, removed when the window is destroyed.
// Main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

extern "C" {

// Every field not stored is 0 or null: records are zero-filled when made.
struct WIDGET_PROP_NODE {
  WIDGET_PROP_NODE *next;
  WIDGET_PROP_NODE *prev;
  jix::winsys::WindowId window;          // the key
  JIX_LONG widget_id;                    // the widget that owns the window, 0 when none
  jix::winsys::WindowId value_window;    // a slider's current value
  jix::winsys::WindowId title_window;    // a slider's title
  jix::winsys::WindowId linked_window;   // frame and client of a scrolling base or draw widget
  JIX_LONG checked;                      // check state of a button window (0 or 1)
  jix::winsys::WindowId checked_button;  // on an exclusive base: the button now checked
  jix::winsys::WindowId prev_active;     // the window active before a base was mapped
  void *graphics_data;                   // data of an object-graphics window
};
static_assert(sizeof(WIDGET_PROP_NODE) == 88, "WIDGET_PROP_NODE layout");

// The record of a window, or null. With create set a missing record is made
// (null when that fails). The record found or made is kept for the next call.
WIDGET_PROP_NODE *JIX_WinPropFind(jix::winsys::WindowId window, int create);
// Removes the window's record; nothing when it has none.
void JIX_WinPropRemove(jix::winsys::WindowId window);

// Getters create nothing and answer 0 / null for a window without a record;
// setters make the record when needed and answer 1, or 0 when it could not
// be made.
JIX_LONG JIX_WinPropGetWidgetId(jix::winsys::WindowId window);
int JIX_WinPropSetWidgetId(jix::winsys::WindowId window, JIX_LONG id);
jix::winsys::WindowId JIX_WinPropGetValueWindow(jix::winsys::WindowId window);
int JIX_WinPropSetValueWindow(jix::winsys::WindowId window, jix::winsys::WindowId value);
jix::winsys::WindowId JIX_WinPropGetTitleWindow(jix::winsys::WindowId window);
int JIX_WinPropSetTitleWindow(jix::winsys::WindowId window, jix::winsys::WindowId title);
jix::winsys::WindowId JIX_WinPropGetLinkedWindow(jix::winsys::WindowId window);
int JIX_WinPropSetLinkedWindow(jix::winsys::WindowId window, jix::winsys::WindowId linked);
JIX_LONG JIX_WinPropGetChecked(jix::winsys::WindowId window);
int JIX_WinPropSetChecked(jix::winsys::WindowId window, JIX_LONG checked);
jix::winsys::WindowId JIX_WinPropGetCheckedButton(jix::winsys::WindowId window);
int JIX_WinPropSetCheckedButton(jix::winsys::WindowId window, jix::winsys::WindowId button);
jix::winsys::WindowId JIX_WinPropGetPrevActive(jix::winsys::WindowId window);
int JIX_WinPropSetPrevActive(jix::winsys::WindowId window, jix::winsys::WindowId active);
// The graphics data stored on the window; without one, the window context
// that owns the window in the native-window layer (an object-graphics frame
// or drawing window), else null.
void *JIX_WinPropGetGraphicsData(jix::winsys::WindowId window);
int JIX_WinPropSetGraphicsData(jix::winsys::WindowId window, void *data);

}  // extern "C"
