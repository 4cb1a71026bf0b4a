// The table widget's grid and its label sizes (w_table.hpp).
#include "windows/table/w_table.hpp"

#include <algorithm>
#include <string>

#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/w_move.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
using namespace jix;

namespace {

// Measures the labels of a table widget and builds its grid when the widget is realized. The
// creation routine works out the label sizes first, hands the grid over to the widget's native
// record, and only then pushes sizes, column widths and the stored view into it, with redraw held
// throughout. The label measurements go through the widget's font and need no grid, whereas
// JIX_WinTableLabelColumnWidth reads the grid itself.
int text_width(const char *text, const JIX_WIN_FONT *font) {
  int width = 0, height = 0;
  JIX_WinGetTextExtent(text, font, &width, &height);
  return width;
}

// The number of labels of the table's label vector (0: none).
int64_t label_count(WIDGET_REC *w, bool columns) {
  TableModel &m = JIX_WidgetTable(w);
  const JIX_VARIABLE &v = columns ? m.column_labels : m.row_labels;
  const bool has = columns ? m.has_column_labels : m.has_row_labels;
  if (!has || !(m.label_flags & (columns ? 0x1u : 0x2u)) || !(v.flags & JIX_VAR_ARRAY) || v.type != JIX_TYP_STRING)
    return 0;
  // Surplus labels do not count: 8 labels on a table of 5 columns give 5.
  return std::min<int64_t>(v.value.arr->n_elts, columns ? w->xsize : w->ysize);
}

}  // namespace

int JIX_WinTableLabelWidth(WIDGET_REC *w, int column_labels) {
  const int64_t n = label_count(w, column_labels != 0);
  if (n <= 0) return 0;
  TableFont font(w);
  // Short labels cannot go below this floor: with "0" 7 pixels wide and a space 4, the result is
  // at least 70 + 16 = 86.
  int widest = 10 * text_width("0", font.get());
  char label[256];
  for (int64_t i = 0; i < n; ++i) {
    if (column_labels)
      JIX_WidgetTableColumnLabel(w, i, label, sizeof label);
    else
      JIX_WidgetTableRowLabel(w, i, label, sizeof label);
    if (label[0]) widest = std::max(widest, text_width(label, font.get()));
  }
  return widest + 4 * text_width(" ", font.get());
}

int JIX_WinTableLabelColumnWidth(WIDGET_REC *w) {
  Grid *g = JIX_WinTableGrid(w);
  return g ? g->row_label_width() + 1 : 1;
}

int JIX_WinTableRowLabelWidth(WIDGET_REC *w) {
  // Zero stands for a width that was never set.
  if (const int set = JIX_WinTableNative(w).row_label_width) return set;
  const int labels = JIX_WinTableLabelWidth(w, 0);
  return labels ? labels : table_default_column_width(w);
}

void JIX_WinCreateTable(WIDGET_REC *w) {
  const ws::WindowId container = w->top_window;
  const bool column_labels = !(w->xflags & WA_TBL_NO_COL_HEADERS), row_labels = !(w->xflags & WA_TBL_NO_ROW_HEADERS);
  std::unique_ptr<Grid> grid = ws::make_grid(container, column_labels, row_labels);
  if (!grid) {
    // Window, handles and realized bit are undone before the message is raised, so that no
    // half-made table is left when it jumps out.
    ws::destroy_window(container);
    w->top_window = w->client_window = ws::kNoWindow;
    w->state &= ~WSTATE_REALIZED;
    JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  }
  TableNative &n = JIX_WinTableNative(w);
  const int rw = JIX_WinTableRowLabelWidth(w);
  const int ch = n.column_label_height ? n.column_label_height : table_line_size(w, false, 0);
  Grid *g = grid.get();
  // The record owns the grid from here on and g stays valid. The move must precede table_realized
  // and table_push_column_widths, which look the grid up through the widget.
  n.grid = std::move(grid);
  g->hold_redraw(true);
  table_realized(w);
  g->set_label_sizes(rw, ch);
  // Columns take their staged widths, the others the row-label width; the
  // model keeps what the grid shows.
  std::vector<int32_t> &widths = JIX_WidgetTable(w).column_widths;
  // Entries beyond the table's columns are dropped; -1 marks a column without a width, which the
  // loop replaces by rw.
  widths.resize(static_cast<size_t>(std::max(0, w->xsize)), -1);
  for (int32_t &width : widths)
    if (width < 0) width = rw;
  table_push_column_widths(w);
  g->set_default_row_height(ch);
  g->set_columns_resizable(n.resizeable_columns);
  if (n.view_column || n.view_row) {
    g->set_current_column(n.view_column);
    g->set_top_row(n.view_row);
  }
  g->hold_redraw(false);
  JIX_WSI_TableLayout(w);
}
