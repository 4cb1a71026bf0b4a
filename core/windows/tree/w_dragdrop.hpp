// Drops from other programs on draw and tree widgets (DROP_EVENTS): a
// widget's window becomes a drop target of the native-window layer, the
// drag's steps reach the drop callback, which answers whether a drop is
// welcome and queues WIDGET_DROP, and WIDGET_INFO reads what the drag
// under way offers (DRAG_TYPES, DRAG_DATA) in the clipboard formats'
// names: "CF_HDROP" for a list of files, "CF_TEXT" for text, any other
// offered type by its MIME name. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"
#include "windows/layer/winsys_drop.hpp"

// 1 when drops from other programs can be taken (a display exists), else 0.
int JIX_WinLoadOleDragDrop();
// The names DRAG_TYPES gives for what a drag offers.
std::vector<std::string> JIX_WinDragTypeNames(const std::vector<jix::winsys::ClipboardItem> &offer);
// The local file paths of a URI list (lines of file: URIs; others skipped).
std::vector<std::string> JIX_WinUriListPaths(const std::string &uri_list);
// WIDGET_INFO DRAG_TYPES and DRAG_DATA of the widget's last drag.
JIX_VPTR JIX_WinWidgetGetDragTypes(WIDGET_REC *widget);
JIX_VPTR JIX_WinWidgetGetDragData(WIDGET_REC *widget, const char *format);
// The window drags reach for the widget: a draw widget's own, a tree's
// (its nodes': their tree's); none for other types.
jix::winsys::WindowId JIX_WinWidgetDragWindow(WIDGET_REC *widget);
// A registered widget whose window was made after its registration.
void JIX_WinWidgetAttachDropTarget(WIDGET_REC *widget);
// The drop callback: the steps of a drag over a registered window.
long WidgetDropCallback(jix::winsys::WindowId window, const jix::winsys::DragEvent &event);
