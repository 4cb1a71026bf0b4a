// The native parts of the composite widgets made here: the tab widget (a
// holder window, a tab-control window carrying the tab bar, and the page
// area inside it in which the page bases are realized) and the ActiveX
// widget (a control window from the object bridge). Tables and trees have
// their own (wid_w_cb_table.hpp, wid_w_cb_tree.hpp). Main thread only.
//
// A realized tab widget's `top_window` is the holder, its `client_window`
// the page area, whose parent is the tab-control window; each child base
// is one page, labelled with its title or "Tab %d" with its index.
#pragma once

#include <string>

#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

// The tab-control window of a realized tab widget, else 0.
jix::winsys::WindowId JIX_WinTabControl(const WIDGET_REC *tab);
// Realizes a tab widget and its pages: the first page shows, the others
// are unmapped; a current tab asked for before realization is then
// selected. A window that cannot be made raises -700 (the holder goes
// first), a property record that cannot be set -702.
void JIX_WinCreateTab(WIDGET_REC *tab);
// Adds the tab of a base just added to a realized tab widget (nothing for
// any other base): it is unmapped unless it is the only page.
void JIX_WinTabInsertPage(WIDGET_REC *page);
// Removes the tab of a page that is being destroyed (nothing for any other
// base): a current page among several first gives way to the one before
// it (page 0 to page 1).
void JIX_WinTabRemovePage(WIDGET_REC *page);
// The page of the current tab is drawn again; nothing without one.
void JIX_WinTabRepaintCurrent(WIDGET_REC *tab);
// True for a base whose parent is a tab widget, and its index among the
// tab's children.
bool JIX_WinIsTabPage(const WIDGET_REC *w);
int JIX_WinTabPageIndex(const WIDGET_REC *page);
// A page's label: its title, or "Tab <index>" without one.
std::string JIX_WinTabPageText(const WIDGET_REC *page, int index);
// The natural size of a tab widget: its pages' extent and its tab bar.
void JIX_WinTabNaturalSize(WIDGET_REC *tab);
// The page area of a tab widget of that outer size: less its tab bar.
void JIX_WinTabDisplayArea(const WIDGET_REC *tab, int width, int height, int *area_width, int *area_height);

// The control of an ACTIVEX widget being realized, made by the object
// bridge in its parent's window; without a control (the bridge hosts none
// here) the realization fails with -700 before the widget has a window.
void JIX_WinCreateActiveX(WIDGET_REC *w);
