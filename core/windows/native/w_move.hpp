// Re-placement of realized widgets after the tree was laid out again: each
// type's windows take the record's new x, y, width and height (pixels in the
// parent's client area), composite parts keep their places, and what was
// added meanwhile (menu items) is appended. Nothing is made again here.
// Main thread only.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// A base: its window to the record's geometry, the record's sizes kept
// across the move; a scrolling base keeps its scroll position within its
// virtual area. Nothing for a menu-bar base, an unrealized one or one whose
// window is gone.
void JIX_WinMoveBase(WIDGET_REC *base);
// A button's window (a menu entry has none: its submenu gets the items
// added since).
void JIX_WinMoveButton(WIDGET_REC *button);
// The items of a menu container or menu button added since it was filled.
void JIX_WinRefillMenu(WIDGET_REC *menu);
// Texts, lists and ActiveX widgets take their screen size where one is set.
void JIX_WinMoveText(WIDGET_REC *text);
void JIX_WinMoveLabel(WIDGET_REC *label);
void JIX_WinMoveList(WIDGET_REC *list);
void JIX_WinMoveDroplist(WIDGET_REC *droplist);
void JIX_WinMoveCombobox(WIDGET_REC *combobox);
void JIX_WinMoveTab(WIDGET_REC *tab);
void JIX_WinMovePropertySheet(WIDGET_REC *sheet);
void JIX_WinMoveActiveX(WIDGET_REC *activex);
// The re-placement of a realized widget of any type (draw widgets through
// JIX_WinMoveDraw).
void JIX_WinMoveWidget(WIDGET_REC *w);
// Slot 106: the table's container and grids at the record's geometry.
void JIX_WSI_TableLayout(WIDGET_REC *table);

namespace jix {

// What the table layout works from: the table's outer size, the column-label
// row height and the row-label width (0 where there are no labels), the
// scroll bars it shows, a frame, and the metrics.
struct TableLayoutInput {
  int width = 0, height = 0;
  int label_row_height = 0, label_column_width = 0;
  bool no_row_headers = false, no_column_headers = false;
  bool horizontal_bar = false, vertical_bar = false, framed = false;
  int border = 1, hscroll = 16, vscroll = 16;
};
// The places of the column-label grid, the row-label grid and the cell grid
// in the container (an absent label grid has an empty rectangle). The label
// grids overlap the cell grid by one pixel.
struct TableLayoutRects {
  winsys::Rect column_labels, row_labels, cells;
};
TableLayoutRects table_layout(const TableLayoutInput &in);

// Where the left (top) edge of a scrolled content of extent `content` goes
// when its visible part of extent `visible` starts at `start` and the
// content's edge now lies at `edge`: a visible end past the content's end
// pulls the content back as far as its start allows.
int scroll_edge(int start, int visible, int edge, int content);
// Negative sizes of the record (laid-out, screen and given) become 0.
void clamp_sizes(WIDGET_REC *w);

}  // namespace jix
