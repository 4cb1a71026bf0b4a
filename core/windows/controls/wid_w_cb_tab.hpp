// The window procedures of tab and ActiveX widgets. A tab widget's holder
// keeps its tab-control window and page area in step when it is resized and
// turns the tab the user chooses into a WIDGET_TAB event; the tab-control
// window hands its notifications (the tab chosen, keys, pointer moves) to the
// holder. An ActiveX widget's window lets its control go when it goes.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// The holder's procedure.
long TabWidgetWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
// The tab-control window's procedure.
long TabControlWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
// Makes page index the one shown (the others are unmapped), stores it as
// the current tab and posts WIDGET_TAB with TAB = index; the event node.
WIDGET_EVENT_NODE *TabWidgetSelect(WIDGET_REC *tab, int index);
long ActiveXWidgetWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
