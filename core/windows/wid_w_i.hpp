// The window-system interface table of the widget layer, filled here on the
// native-window layer (windows/winsys.hpp), so that it serves both of its
// back ends: a slot keeps its setting in the widget record and touches
// native windows only when the widget has them (top_window set).
//
// Realization makes a top-level base a hidden window of class "JIXTLBWidget"
// and every other widget of its tree a child window of its parent's window;
// each window's data word 0 holds its widget's ID. Natural sizes come from
// fixed metrics (kCharWidth × kLineHeight character cells).
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/winsys.hpp"

// The static table that JIX_WidgetInstallWSI copies.
extern const JIX_WSI_TABLE JIX_WSI_StaticTable;

// Frees the native values a create slot gave the record; called when the
// record is released.
void JIX_WinWidgetFreeNative(WIDGET_REC *w);
// The purpose text of a type's value variable, null for the types that keep
// none.
const char *JIX_WinValuePurpose(int type);
// Lays the realized tree of w out again and places its windows (nothing
// before its top-level base is realized).
void JIX_WinWidgetRelayout(WIDGET_REC *w);
// The drag in progress (trees and draw widgets).
WIDGET_DRAG_STATE &JIX_WinDragState();

// Slots called directly by name.
void JIX_WSI_Show(WIDGET_REC *w, int show);
void JIX_WSI_SetHourglass(int on);
void JIX_WSI_Destroy(WIDGET_REC *w);
void JIX_WSI_Realize(WIDGET_REC *w);
void JIX_WSI_SetMap(WIDGET_REC *w, int map);
void JIX_WSI_SetKbrdFocusEvents(WIDGET_REC *w, int on);

namespace jix {

// The fixed metrics of the natural sizes.
constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;
// The default margins and gap of a row or column base, pixels.
constexpr int kBasePad = 3;
constexpr int kBaseSpace = 3;

// The widget classes of the native-window layer's windows.
constexpr const char *kTlbClass = "JIXTLBWidget";
constexpr const char *kWidgetClass = "JIXWidgetWndClass";
// True for a window made for a widget (its data word is the widget's ID).
bool widget_window(jix::winsys::WindowId window);
// The class of the native window of a widget of that type ("button",
// "scrollbar", "edit", "static", "listbox", "JIXScrollClient", or the
// two above).
const char *widget_window_class(const WIDGET_REC *w);

}  // namespace jix
