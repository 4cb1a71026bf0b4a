// The window-system interface table of the widget layer, filled here on the
// native-window layer (windows/layer/winsys.hpp), so that it serves both of its
// back ends: a slot keeps its setting in the widget record and touches
// native windows only when the widget has them (top_window set).
//
// Realization (w_realize.hpp) makes a top-level base a hidden window of class
// "JIXTLBWidget" and every other widget of its tree a child window of its
// parent's window; each window's data word 0 holds its widget's ID. The
// lifecycle and state slots are in w_lifecycle.hpp, the event, focus and
// top-level slots in w_events.hpp, natural sizes in w_size.hpp.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/layer/winsys.hpp"

// The static table that JIX_WidgetInstallWSI copies.
extern const JIX_WSI_TABLE JIX_WSI_StaticTable;

// The purpose text of a type's value variable, null for the types that keep
// none.
const char *JIX_WinValuePurpose(int type);
// The drag in progress (trees and draw widgets).
WIDGET_DRAG_STATE &JIX_WinDragState();


namespace jix {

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
