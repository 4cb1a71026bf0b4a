// The procedures of button windows and of menu buttons, the pop-up menus of
// menu buttons and context-menu bases, and WIDGET_DISPLAYCONTEXTMENU.
// Buttons report WIDGET_BUTTON events (SELECT 1 for a press or selection,
// 0 for a release or deselection) and keep the set state of exclusive and
// non-exclusive buttons. Main thread only.
#pragma once

#include <vector>

#include "windows/images/w_bitmap.hpp"

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// A button window's procedure (kClick is the control's click), and that of
// a button carrying a menu. 0 when the message ends here.
long ButtonWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long MenuButtonWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
// Slot 34: pops up the context-menu base at (x, y) of the widget's window
// and posts SELECT 1 on the entry chosen; nothing when none is.
void JIX_WSI_DisplayContextMenu(WIDGET_REC *w, int x, int y, WIDGET_REC *menu);
// The items of a menu base or menu button from its children (an entry with
// children opens a submenu); entries get their command identifiers (from
// 1274) the first time.
std::vector<jix::winsys::MenuItem> JIX_WinBuildMenuItems(WIDGET_REC *menu);
// The place of a menu entry's item in its parent's menu, where every
// SEPARATOR entry but the first child has an item of its own before it;
// *separator_before is set when the entry itself has one.
int JIX_WinMenuItemPosition(const WIDGET_REC *entry, bool *separator_before);
// True while the pointer is over the bitmap button's window (hover
// feedback of its painting).
bool JIX_WinButtonHot(jix::winsys::WindowId window);

// What a bitmap button's face shows, read from its record and windows: the
// painter of the window system's back end (DrawThemedBitmapButton) draws
// it. The bitmaps stay the record's.
struct BitmapButtonFace {
  const WIDGET_BITMAP *bitmap = nullptr;       // the normal bitmap
  const WIDGET_BITMAP *insensitive = nullptr;  // the insensitive one, or null
  int alignment = 0;                           // 1 left, 3 right, else centred
  bool flat = false, mask = false;
  bool toolbar = false;  // in a base with TOOLBAR_BUTTONS
  bool hot = false;      // the pointer is over it
  bool pressed = false;  // held down, or a toggle that is set
  bool disabled = false;
};
// The face of the bitmap button of the window; pressed and disabled are the
// control's state (a toggle also shows pressed while it is set). False when
// the window has no bitmap button.
bool JIX_WinBitmapButtonFace(jix::winsys::WindowId window, bool pressed, bool disabled, BitmapButtonFace *face);
// Gives the realized bitmap button's control the face of its bitmaps and
// options (nothing for another widget).
void JIX_WinShowButtonFace(const WIDGET_REC *w);
