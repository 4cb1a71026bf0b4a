// The slots of a widget's life and visible state on the native-window layer:
// the lock pair, realization and relayout, destruction and the freeing of
// native resources, sensitivity, mapping, update locking and redraw, the set
// state of buttons, menu-item images and tooltips. A slot on a widget without
// windows keeps the state in the record; realization applies it later.
//
// Programmatic changes run with the window procedures' notifications off
// (JIX_WinNotifyEnabled 0), so that they queue no widget events. Main thread
// only.
#pragma once

#include "jix_export.h"
#include "widgets/widgets.hpp"

// Slots 0 and 1: nothing to lock (one GUI thread).
void JIX_WSI_Lock();
void JIX_WSI_Unlock();
// Slot 2: realizes the top-level base of w (laid out first), or lays out a
// realized one again and makes the windows that are missing.
void JIX_WSI_Realize(WIDGET_REC *w);
// Slot 3: destroys the widget's windows and record; a modal base gives the
// input back to the modal base below it, or to every other top-level base.
void JIX_WSI_Destroy(WIDGET_REC *w);
// Slot 4: SENSITIVE; a window is enabled only while all its ancestors are,
// and a child made insensitive by itself stays so.
void JIX_WSI_SetSensitive(WIDGET_REC *w, int sensitive);
// Slot 5: MAP of the widget's nearest base.
void JIX_WSI_SetMap(WIDGET_REC *w, int map);
// Slot 6: UPDATE of a top-level base: 0 holds its repainting, 1 lays it
// out again and resumes.
void JIX_WSI_SetUpdate(WIDGET_REC *tlb, int update);
// Slot 7: REDRAW of a mapped widget's window.
void JIX_WSI_SetRedraw(WIDGET_REC *w, int redraw);
// Slot 22: 1 when the widget and every ancestor is sensitive (0 for none).
int JIX_WSI_GetSensitive(WIDGET_REC *w);
// Slot 35: the widget's TOOLTIP shown on its window, or removed when empty.
void JIX_WSI_UpdateTooltip(WIDGET_REC *w);
// Slot 46: SET_BUTTON. A radio button set clears its siblings and becomes
// the only tab stop of its base; a base sets or clears all its buttons,
// except an EXCLUSIVE base given 1 (-721).
void JIX_WSI_SetButton(WIDGET_REC *w, int set);
// Slot 47: the button's set bit.
int JIX_WSI_GetButtonSet(WIDGET_REC *w);
// Slot 49: IMAGE of a menu entry (a picture beside its text).
void JIX_WSI_SetButtonImage(WIDGET_REC *w, JIX_VPTR image);

// Lays the widget's realized top-level base out again and moves and makes
// its windows; every size or structure change ends with it.
void JIX_WinWidgetRelayout(WIDGET_REC *w);
// Frees the native resources and stored values of one widget.
void JIX_WinWidgetFreeNative(WIDGET_REC *w);
// 1 when every base from the widget up to the root is mapped.
int JIX_WinWidgetIsMapped(WIDGET_REC *w);
// Adds (on) or removes the accelerators of the buttons of a subtree as it
// is mapped or unmapped.
void JIX_WinMapAccelerators(WIDGET_REC *w, int on);
// Shows a menu entry's menu_image beside its item (no version gate: menu
// images show on every system here).
void JIX_WinSetMenuItemBitmap(WIDGET_REC *w);
