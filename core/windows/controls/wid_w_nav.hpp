// Keyboard navigation: Tab and Shift+Tab move the focus between the widgets
// of a top-level base by their tab modes, scrolling a scrolling base so that
// the widget that gets the focus shows; the arrow keys move between the
// buttons of an exclusive base. Main thread only.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// Tab-mode bits of a widget record (TAB_MODE 1 in+out, 2 in, 3 out, 0
// neither) and the mark of a base or tab widget the walk is inside.
constexpr int32_t kTabIn = 0x1, kTabOut = 0x2, kTabVisiting = 0x4;
// The bits of a TAB_MODE value, and back (other values: 0).
int32_t JIX_WinTabModeBits(int mode);
int JIX_WinTabModeValue(int32_t bits);

// Tab (Shift held: backward) in the widget (null: the widget of the
// window): 0 when there is none or its tab mode does not let the focus out
// (the key is then the control's), else 1 after the walk.
int NavigateFromWidget(WIDGET_REC *w, jix::winsys::WindowId window);
// One step of the walk: arrival 0 start, 1 entered from the parent, 2 back
// from a child, 3 from a sibling.
void NavWidget(WIDGET_REC *w, int arrival, bool forward, bool wrapped);
// The next (previous) sibling; null at the end and for the pages of a tab
// widget.
WIDGET_REC *NavSibling(WIDGET_REC *w, bool forward);
// The first (last) child; a tab widget's current page.
WIDGET_REC *NavFirstChild(WIDGET_REC *w, bool forward);
// False for the menu bar and toolbar bases.
bool NavIsFocusableKind(const WIDGET_REC *w);
// Scrolls the nearest base that shows scroll bars so that w shows (its
// left and top edges win when it is larger than the view).
void NavScrollIntoView(WIDGET_REC *w);
// The child window's edges less the scrolling window's view (screen
// coordinates): left, top, right, bottom differences.
void NavChildOffsets(jix::winsys::WindowId scrolling, jix::winsys::WindowId child, int *left, int *top, int *right,
                     int *bottom);
// The button after (before) button in its base, wrapping around.
WIDGET_REC *NextButtonInBase(WIDGET_REC *button, bool forward);
