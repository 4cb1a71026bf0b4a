// Natural sizes: the compute-size slots of every widget type and the
// base-layout slot, which the generic layout calls before it places
// children, and the size arithmetic the native creation shares with them
// (menu-bar rows, scroll-bar and frame allowances, label-column widths,
// text extents).
//
// Every member measures with the widget's font (the default GUI font when
// it has none) and the system metrics of w_metrics.hpp, and stores its size
// in the record's width and height and its place in x and y (16-bit).
#pragma once

#include <functional>

#include "jix_export.h"
#include "windows/gui/w_utils.hpp"

struct JIX_WIN_FONT;

namespace jix {

// What a natural size is measured with: the font's metrics, the width of
// "0" (zero) and the default row height of the font, the system metrics,
// and the text measurer (width and height of a string in the font).
struct SizeMetrics {
  int ave_width = 0, line_height = 0, external_leading = 0, zero_width = 0, row_height = 0;
  int vscroll = 0, hscroll = 0, cxborder = 0, cyborder = 0, cxedge = 0, cyedge = 0;
  int check_width = 0, radio_width = 0;
  std::function<void(const char *text, int *width, int *height)> measure;
};

// The metrics of a widget's font and of the system.
SizeMetrics size_metrics(const WIDGET_REC *w);

// The natural size of w by its type, with the given metrics (the
// compute-size slots pass those of size_metrics). A PROPERTYSHEET is left
// to its own slot.
void natural_size(WIDGET_REC *w, const SizeMetrics &m);

// The parts of a droplist: its title with the width of "0" after it, and
// the list beside it (XSIZE less the title, else the widest item or ten
// zeros, with the arrow, a zero and the borders).
struct DroplistParts {
  int title_width = 0, list_width = 0;
};
DroplistParts droplist_parts(const WIDGET_REC *w, const SizeMetrics &m);

// The base-layout record of a base (the padding and spacing rules: a
// padding not given is 3, a positive one 3 more, 0 stays 0; spacing 2, 2
// more, 0).
void base_layout(WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp);

// The height of a menu bar whose items, of the given text widths, wrap
// within width: one row of menu_height for the first items, one more for
// each item that does not fit the running width (space the width of " ").
// 0 for no items.
int menu_bar_rows_height(const int *item_widths, int count, int width, int space, int menu_height);

// Size flags of a base (native.base.size_given). kSizeUserResized: the user
// gave the top-level base the client size its xsize and ysize hold, which
// it keeps when laid out again (an axis the program sizes takes the
// program's size).
constexpr int kSizeHorizontalBar = 0x40, kSizeVerticalBar = 0x80, kSizeUserResized = 0x100;

}  // namespace jix

// Slots 174-188 (the PROPERTYSHEET member apart) and slot 37.
void JIX_WSI_ComputeSizeNatural(WIDGET_REC *w);
void JIX_WSI_GetBaseLayout(WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp);

// The outer rectangle of a base or draw widget for the client rectangle
// wanted (its scroll bars, menu bar and frame), at (0, 0); sets or clears
// the base's bar bits.
void JIX_WinWidgetViewportRect(const JIX_WIN_RECT *client, WIDGET_REC *w, JIX_WIN_RECT *out);
// The reverse without scroll bars: outer becomes (0, 0, its width, its
// height) and client that less the menu bar and frame.
void JIX_WinOuterToClient(JIX_WIN_RECT *outer, const WIDGET_REC *w, JIX_WIN_RECT *client);
// The frame a window of that style adds to a client: 0 for a top-level
// window (the window manager's frame lies outside the sizes managed here),
// 2 x border in each direction for a bordered child.
void JIX_WinFrameAllowance(int style, int *width, int *height);
// The height of the menu bar of menu-bar base mbar when it wraps within
// width pixels (0 without items).
int JIX_WinMenuBarHeight(const WIDGET_REC *mbar, int width);
// The size and the width of the first length bytes of text in font (null:
// the default font; length < 0: the whole text); a null text gives 0.
void JIX_WinTextSize(const JIX_WIN_FONT *font, const char *text, int length, int *width, int *height);
int JIX_WinTextWidth(const JIX_WIN_FONT *font, const char *text, int length);
