// Re-placement of realized widgets (w_move.hpp).
#include "windows/native/w_move.hpp"
#include "windows/controls/w_controls.hpp"

#include <algorithm>

#include "widgets/widgets.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/table/w_table.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/native/wid_w_i.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) && w->top_window; }
bool top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }

// The record's y does not count the menu bar, so children of a top-level base with a bar are
// shifted down: y 10 under a bar 20 pixels high is placed at 30. For other parents the offset is
// 0. A window that is gone is passed over.
void place(ws::WindowId window, const WIDGET_REC *w, int width, int height) {
  if (!window || !ws::window_exists(window)) return;
  ws::move_window(window, w->x, w->y + JIX_WinMenuOffset(w->parent));
  ws::resize_client(window, std::max(0, width), std::max(0, height));
}

void place_laid_out(WIDGET_REC *w) {
  clamp_sizes(w);
  place(w->top_window, w, w->width, w->height);
}

// Screen sizes first.
void place_screen_size(WIDGET_REC *w) {
  clamp_sizes(w);
  // A screen size of 0 means none was given, and each axis is decided by itself: scr_xsize 200,
  // scr_ysize 0 and height 80 give 200 by 80.
  place(w->top_window, w, w->scr_xsize ? w->scr_xsize : w->width, w->scr_ysize ? w->scr_ysize : w->height);
}

}  // namespace

// Changes the record itself, so later readers of the sizes see the corrected values too.
void clamp_sizes(WIDGET_REC *w) {
  w->width = std::max<int16_t>(0, w->width);
  w->height = std::max<int16_t>(0, w->height);
  w->scr_xsize = std::max(0, w->scr_xsize);
  w->scr_ysize = std::max(0, w->scr_ysize);
  w->xsize = std::max(0, w->xsize);
  w->ysize = std::max(0, w->ysize);
}

int scroll_edge(int start, int visible, int edge, int content) {
  const int visible_end = start + visible;
  // With start 0, visible 300 and content 500, an edge at -250 leaves the content ending at 250,
  // so it is pulled back to -200; an edge at -100 stays. Content of 200 is smaller than the view,
  // and the minimum with start keeps it at 0 instead of 100.
  if (visible_end > edge + content) return std::min(visible_end - content, start);
  return edge;
}

TableLayoutRects table_layout(const TableLayoutInput &in) {
  TableLayoutRects r;
  const int ch = in.no_column_headers ? 0 : in.label_row_height;
  const int rw = in.no_row_headers ? 0 : in.label_column_width;
  // e and f are the lengths of the row and column labels, which stop short of the scroll bars; the
  // cell rectangle keeps the bars' room. Unframed 200 by 100 with labels 40 wide and 20 high, both
  // bars 16 and border 1: e is 64, f is 143, the cells are 158 by 78 at (40, 20), the column
  // labels 144 wide from x 39 and the row labels 65 high from y 19.
  const int e = in.height - ch - (in.horizontal_bar ? in.hscroll : 0);
  const int f = in.width - rw - (in.vertical_bar ? in.vscroll + 1 : 0);
  int cells_w = in.no_row_headers ? in.width : in.width - rw - 2 * in.border;
  int cells_h = in.no_column_headers ? in.height : in.height - ch - 2 * in.border;
  if (in.framed) {
    cells_w -= 2 * in.border;
    cells_h -= 2 * in.border;
  }
  if (!in.no_column_headers) r.column_labels = ws::Rect{rw - 1, 0, f + 1, ch};
  if (!in.no_row_headers) r.row_labels = ws::Rect{0, ch - 1, rw, e + 1};
  r.cells = ws::Rect{rw, ch, cells_w, cells_h};
  return r;
}

}  // namespace jix

using namespace jix;

void JIX_WinMoveBase(WIDGET_REC *b) {
  if (b->type != WIDGET_T_BASE || (b->options & WOPT_MENUBAR) || !realized(b) || !ws::window_exists(b->top_window))
    return;
  clamp_sizes(b);
  // The window procedure sees the size change and would take it into the
  // record; the record's own sizes stay.
  const int32_t xsize = b->xsize, ysize = b->ysize;
  const int16_t width = b->width, height = b->height;
  const ws::WindowId window = b->top_window;
  if (top_level(b)) {
    ws::move_window(window, b->x, b->y);
    // The bar lies over the top of the window, so the height grows by it: 300 with a bar of 20
    // makes 320. With SCR_YSIZE given the growth is 0, as that size already holds the bar.
    ws::resize_client(window, width, height + JIX_WinMenuGrowth(b));
  } else {
    place(window, b, width, height);
  }
  b->xsize = xsize;
  b->ysize = ysize;
  b->width = width;
  b->height = height;
  if (!b->scroll) return;
  // The content keeps its scroll position unless the visible part grew past
  // its end.
  int vw = 0, vh = 0;
  // Read after the resize, since the scroll position is judged against the new visible part.
  ws::client_size(window, &vw, &vh);
  ws::ScrollInfo h, v;
  ws::scroll_info(window, ws::ScrollBar::kHorizontal, &h);
  ws::scroll_info(window, ws::ScrollBar::kVertical, &v);
  // Without a scroll size of its own, the content is as large as the view.
  const int virtual_w = xsize > 0 ? xsize : width, virtual_h = ysize > 0 ? ysize : height;
  // A scroll position counts forward while an edge lies backward, hence the sign changes. At
  // position 250 with 300 of 500 visible, left becomes -200, the content moves by 250 - 200 = 50
  // and the new position is 200.
  const int left = scroll_edge(0, vw, -h.pos, virtual_w);
  const int top = scroll_edge(0, vh, -v.pos, virtual_h);
  if (-left != h.pos || -top != v.pos) ws::scroll_window(window, h.pos + left, v.pos + top);
  const int flags = b->native.base.scrollbars_on ? kVerticalBarNeeded | kHorizontalBarNeeded : 0;
  JIX_WinSetScrollRanges(window, -left, -top, virtual_w, virtual_h, flags);
}

void JIX_WinMoveButton(WIDGET_REC *w) {
  if (w->top_window && ws::window_exists(w->top_window)) place_laid_out(w);
  // Filling again does not disturb existing items: JIX_WinFillMenu gives a command only to entries
  // not yet realized. An entry without children passes null and returns at once.
  if (JIX_WinIsMenuEntry(w)) JIX_WinFillMenu(w, w->child);
}

void JIX_WinRefillMenu(WIDGET_REC *menu) { JIX_WinFillMenu(menu, menu->child); }

void JIX_WinMoveText(WIDGET_REC *w) { place_screen_size(w); }
void JIX_WinMoveLabel(WIDGET_REC *w) {
  if (w) place_laid_out(w);
}
void JIX_WinMoveList(WIDGET_REC *w) { place_screen_size(w); }
void JIX_WinMoveDroplist(WIDGET_REC *w) { place_laid_out(w); }
void JIX_WinMoveCombobox(WIDGET_REC *w) { place_laid_out(w); }
// The page bases are realized or re-placed by the walk that follows.
void JIX_WinMoveTab(WIDGET_REC *w) { place_laid_out(w); }
void JIX_WinMovePropertySheet(WIDGET_REC *w) {
  if (w) place_laid_out(w);
}
void JIX_WinMoveActiveX(WIDGET_REC *w) { place_screen_size(w); }

void JIX_WSI_TableLayout(WIDGET_REC *w) {
  clamp_sizes(w);
  TableLayoutInput in;
  in.width = w->scr_xsize ? w->scr_xsize : w->width;
  in.height = w->scr_ysize ? w->scr_ysize : w->height;
  in.no_row_headers = (w->xflags & WA_TBL_NO_ROW_HEADERS) != 0;
  in.no_column_headers = (w->xflags & WA_TBL_NO_COL_HEADERS) != 0;
  // An absent header counts as 0 and is not measured, which lets the cells start at the
  // container's edge.
  in.label_row_height = in.no_column_headers ? 0 : table_line_size(w, false, -1);
  in.label_column_width = in.no_row_headers ? 0 : JIX_WinTableRowLabelWidth(w);
  // A table has a single scroll setting, so room is reckoned for both bars or for neither.
  in.horizontal_bar = in.vertical_bar = w->scroll != 0;
  in.framed = w->frame_style == 1;
  in.border = JIX_WinGetSystemMetrics(SM_CXBORDER);
  in.hscroll = JIX_WinGetSystemMetrics(SM_CYHSCROLL);
  in.vscroll = JIX_WinGetSystemMetrics(SM_CXVSCROLL);
  const TableLayoutRects r = table_layout(in);
  // The sizes in the record are clamped even for an unrealized table; only the window work is left
  // out.
  if (!realized(w)) return;
  // The container takes the table's place; the label grids are the cell
  // grid's header views inside it, sized as laid out.
  place(w->top_window, w, in.width, in.height);
  // Of the computed rectangles only the label width and height are handed on; the grid places its
  // header views from them.
  if (Grid *g = JIX_WinTableGrid(w)) g->set_label_sizes(r.row_labels.width, r.column_labels.height);
}

// Types without a case of their own take the laid-out size. The window is checked further down, in
// place, so a type without special parts needs no test of its own here.
void JIX_WinMoveWidget(WIDGET_REC *w) {
  switch (w->type) {
    case WIDGET_T_BASE: JIX_WinMoveBase(w); break;
    case WIDGET_T_BUTTON: JIX_WinMoveButton(w); break;
    case WIDGET_T_SLIDER: JIX_WinMoveSlider(w); break;
    case WIDGET_T_TEXT: JIX_WinMoveText(w); break;
    case WIDGET_T_LABEL: JIX_WinMoveLabel(w); break;
    case WIDGET_T_LIST: JIX_WinMoveList(w); break;
    case WIDGET_T_DROPLIST: JIX_WinMoveDroplist(w); break;
    case WIDGET_T_COMBOBOX: JIX_WinMoveCombobox(w); break;
    case WIDGET_T_TAB: JIX_WinMoveTab(w); break;
    case WIDGET_T_PROPERTYSHEET: JIX_WinMovePropertySheet(w); break;
    case WIDGET_T_ACTIVEX: JIX_WinMoveActiveX(w); break;
    case WIDGET_T_TABLE: JIX_WSI_TableLayout(w); break;
    case WIDGET_T_DRAW: JIX_WinMoveDraw(w); break;  // with its scroll frame or border
    default: place_laid_out(w); break;
  }
}
