// Realization of widget trees on the native-window layer: the walk that
// makes the windows of a top-level base's tree (or re-places those that
// exist), the windows of bases with their placement on the monitors, menu
// bars, pull-down and context menus built from buttons, the scroll bars of a
// scrolling base (which holds its children in its own window and scrolls
// them, winsys::scroll_window), and small services the other native parts
// share.
//
// Every window made for a widget holds the widget's ID in its data word 0
// and in its property record. Menu entries have no window: their `top_window`
// holds their command identifier (kFirstMenuCommand + a counter that grows
// by one for each plain item and is never reset). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

// Realizes a base and its whole subtree, or re-places what is realized
// already. Context-menu bases are skipped (built on first display). A
// widget whose native part cannot be made ends the walk with its message
// and stays not realized; later walks pass it by until it is destroyed.
void JIX_WinRealizeBase(WIDGET_REC *base);
// JIX_WinRealizeBase on a top-level base until every widget that can be
// made is realized: after a widget that could not be made the walk is made
// again, and that failure (the last one, when several) then goes on.
void JIX_WinRealizeTree(WIDGET_REC *tlb);
// A widget record is freed: it is no longer one that could not be made.
void JIX_WinForgetUnmade(const WIDGET_REC *w);
// The native window of one base of any kind, with its menu bar and scroll
// bars; a modal base shuts out its leader (or every other top-level base).
void JIX_WinCreateBaseWindow(WIDGET_REC *base);
// The menu bar of a top-level base from its first child, the menu-bar base.
void JIX_WinCreateMenuBar(WIDGET_REC *tlb);
// Shows the items of a top-level base's menu bar as they are now (the
// entries' texts, sensitivity and check marks); nothing without a bar.
void JIX_WinRefreshMenuBar(WIDGET_REC *tlb);
// Enters first and its following siblings, when not yet realized, as items
// of the menu of menu (a menu-bar or context-menu base, or a pull-down
// button), recursing into pull-downs. Nothing when menu holds no menu.
void JIX_WinFillMenu(WIDGET_REC *menu, WIDGET_REC *first);
// A context-menu base's window and items, on its first display.
void JIX_WinBuildContextMenu(WIDGET_REC *base);
// Both scroll bars of a scrolling base's window: the range 0 .. xsize − 1
// with the client width as page and x as position, likewise vertically.
void JIX_WinSetScrollRanges(jix::winsys::WindowId window, int x, int y, int xsize, int ysize, int size_flags);
// The native font a widget without FONT shows: the toolkit's default (0).
std::uint64_t JIX_WinDefaultGuiFont();
// Slot 29: the widget's outer window, or the main window for none.
std::uint64_t JIX_WSI_GetNativeWindow(WIDGET_REC *w, void *unused);
// The modifier keys held now: 1 Shift, 2 Ctrl, 4 Caps Lock, 8 Alt.
int JIX_WinGetModifierKeys();
// The scroll client of a scrolling base: a child of the base's window,
// xsize × ysize when given (else the base's size), that holds the children;
// none when the base has no window.
jix::winsys::WindowId JIX_WinCreateScrollClient(WIDGET_REC *base);
// The window of a widget that is not yet realized inside its parent's
// client window, at its place, with its control, value and tooltip; false
// when the parent has no window to hold it.
bool JIX_WinCreateControlWindow(WIDGET_REC *w);
// A realized widget whose value now asks for a control of another kind (a
// button between text and picture) gets that control in its window, filled
// from its value; false when the kind it has still serves.
bool JIX_WinRemakeControl(WIDGET_REC *w);
// The rows the menu bar of a top-level base takes at its window's top (its
// children lie below them); 0 for other bases.
int JIX_WinMenuOffset(const WIDGET_REC *base);
// The border a framed sub-base's window draws inside its edge (FRAME=n:
// n pixels), in the room its natural size keeps for it; 0 for others.
int JIX_WinBaseBorder(const WIDGET_REC *base);
// What the menu bar adds to a top-level base's height beyond its layout:
// the bar's rows, or 0 when the program's SCR_YSIZE holds them.
int JIX_WinMenuGrowth(const WIDGET_REC *base);
// The next menu command identifier (the counter then grows by one).
int JIX_WinNextMenuCommand();

namespace jix {

// Size bits of a scrolling base's size flags: the bars it needs.
constexpr int kVerticalBarNeeded = 0x1;
constexpr int kHorizontalBarNeeded = 0x2;

// The placement rules of top-level windows, on rectangles of the screen.
// The index of the first area holding the point, else of the nearest one
// (squared distance to the rectangle, the first smallest winning); −1 for
// no area.
int JIX_WinChooseWorkArea(const std::vector<winsys::Rect> &areas, int x, int y);
// Moves (x, y) so that a window of width × height lies in the area as far as
// it can: a right or bottom overhang moves it back (not past the area's
// left or top edge), a point left of or above the area moves to its edge.
void JIX_WinClampIntoArea(const winsys::Rect &area, int width, int height, int *x, int *y);
// (x, y) of a window of width × height centred on the leader's rectangle
// along each axis where the leader is larger, else at its edge.
void JIX_WinCentreOn(const winsys::Rect &leader, int width, int height, int *x, int *y);
// The monitors' rectangles and work areas as the monitor enumeration gives
// them; false when it cannot be read.
bool JIX_WinMonitorRects(std::vector<winsys::Rect> *monitors, std::vector<winsys::Rect> *work_areas, int *primary);

// True for a button shown as an item of a menu (of a menu bar, a context
// menu or a pull-down).
bool JIX_WinIsMenuEntry(const WIDGET_REC *w);

}  // namespace jix
