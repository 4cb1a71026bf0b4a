// The table's create slot, its default metrics and the table slots of the
// window-system table (85-106) on the native-window layer: they keep the
// grid, the line sizes and the cell attribute grid in step with the model
// (widgets/wid_tbl.hpp) on every back end.
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/native/w_move.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/table/w_table.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// Keeps a table's model and its grid in step. A setter changes the model first and then the grid,
// if there is one; before realization sizes and view are only stored, for the grid's creation to
// use. JIX_WSI_CreateTable fills the model and works out the line counts, and table_realized later
// connects the grid to its callbacks. The slots that resize, insert or delete end alike: recount
// if unrealized, size the grid, push the widths, redraw. In the width and height vectors a
// negative entry means that the line has no size of its own.
const WIDGET_CREATE_ARGS &args() { return widget_create_args(); }

// The number of columns (rows) that fit in limit pixels at size each.
int64_t cap(int64_t n, int64_t size, int64_t limit) {
  // A size or limit of zero or less means no limit. Otherwise whole lines are counted: 100 lines
  // of 70 pixels in 1000 give 14, and a single line larger than the limit gives 0.
  if (size <= 0 || limit <= 0 || n * size <= limit) return n;
  return limit / size;
}

// One line's size: its own, or the default.
int line_size(const std::vector<int32_t> &sizes, int64_t line, int fallback) {
  return line >= 0 && line < static_cast<int64_t>(sizes.size()) && sizes[line] >= 0 ? sizes[line] : fallback;
}

// Opens d unset lines at p, or closes -d lines there. The vector may be shorter than the table, so
// an insertion first pads it up to p: {50, 60} with p 4 and d 2 becomes {50, 60, -1, -1, -1, -1}.
void shift(std::vector<int32_t> &sizes, int64_t p, int64_t d) {
  if (d > 0) {
    if (p > static_cast<int64_t>(sizes.size())) sizes.resize(static_cast<size_t>(p), -1);
    sizes.insert(sizes.begin() + p, static_cast<size_t>(d), -1);
  } else if (d < 0 && p < static_cast<int64_t>(sizes.size())) {
    // The end is clamped to the stored entries: with p 1 and d -3, a vector of 3 keeps its first
    // entry only. A p beyond the end removes nothing, as those lines had no sizes stored.
    sizes.erase(sizes.begin() + p, sizes.begin() + std::min<int64_t>(p - d, static_cast<int64_t>(sizes.size())));
  }
}

void grid_size(WIDGET_REC *w) {
  if (Grid *g = JIX_WinTableGrid(w)) g->set_size(w->xsize, w->ysize);
}

// The line counts, the visible ones, the scroll mark and the bars of a
// table of vc columns and vr rows made as s says.
void shape(WIDGET_REC *w, const TableNative::Shape &s, int64_t vc, int64_t vr, bool has_value) {
  int64_t xs, xv, ys, yv;
  table_visible_counts(s.columns, s.column_scroll, vc, has_value, s.column_width, s.max_width, &xs, &xv);
  table_visible_counts(s.rows, s.row_scroll, vr, has_value, s.row_height, s.max_height, &ys, &yv);
  w->xsize = static_cast<int32_t>(xs);
  w->ysize = static_cast<int32_t>(ys);
  w->x_scroll_size = static_cast<int32_t>(xv);
  w->y_scroll_size = static_cast<int32_t>(yv);
  // A scroll size smaller than the line count also sets the mark, without scroll having been asked
  // for. A scroll size of 0 is below the count of a table with lines, so such a table gets the
  // mark too.
  w->scroll = s.scroll || s.column_scroll < xs || s.row_scroll < ys ? 1 : 0;
  int32_t bars = 0;
  if (w->scroll) {
    if (s.column_scroll) bars |= 0x4;
    if (s.row_scroll) bars |= 0x8;
    // With neither scroll size given, both bits are set; with one given, only that direction's bit
    // is.
    if (!s.column_scroll && !s.row_scroll) bars = 0xC;
  }
  TableModel &m = JIX_WidgetTable(w);
  // Only the two bar bits are replaced; the rest of native_state is kept.
  m.native_state = (m.native_state & ~0xC) | bars;
}

// Lines added or taken away before realization: the table becomes what a
// table made with its lines would be (its value, or XSIZE and YSIZE where
// they were given, now counting them).
void reshape_unrealized(WIDGET_REC *w) {
  if (w->state & WSTATE_REALIZED) return;
  // A copy is changed, so the record keeps the sizes as they were given at creation.
  TableNative::Shape s = JIX_WinTableNative(w).made;
  // A given count follows the present one: made with 4 columns, a table that gains 2 is shaped
  // with 6. A count that was not given stays 0 and takes the present lines as the value's. Passing
  // has_value as true matters when the last line is deleted: the count then stays 0 instead of
  // becoming the default 6.
  if (s.columns > 0) s.columns = w->xsize;
  if (s.rows > 0) s.rows = w->ysize;
  shape(w, s, w->xsize, w->ysize, true);
}

// The attributes staged by the current WIDGET_CONTROL call.
void staged(JIX_VPTR *fg, JIX_VPTR *bg, JIX_VPTR *ed, JIX_VPTR *font) {
  // The editable attribute is not among the creation arguments; it comes from this file's own
  // staging variable.
  const auto &t = args().u.table;
  *fg = t.foreground;
  *bg = t.background;
  *ed = table_staged_editable();
  *font = args().font;
}

// ---- Slots ------------------------------------------------------------------------

void get_view(WIDGET_REC *w, int *left, int *top) {
  Grid *g = JIX_WinTableGrid(w);
  *left = g ? static_cast<int>(g->first_visible_column()) : 0;
  *top = g ? static_cast<int>(g->top_row()) : 0;
}

// Column -1 asks for the row-label column, as it does in set_column_width.
int get_column_width(WIDGET_REC *w, int column) { return table_line_size(w, true, column); }

int get_row_height(WIDGET_REC *w, int row) { return table_line_size(w, false, row); }

// The grid of a realized table, or null.
Grid *realized_grid(WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) ? JIX_WinTableGrid(w) : nullptr; }

void get_edit_cell(WIDGET_REC *w, int *column, int *row) {
  // The stored cell counts only while editing is on; otherwise both results are -1.
  const TableNative &n = JIX_WinTableNative(w);
  *column = static_cast<int>(n.editing ? n.edit_col : -1);
  *row = static_cast<int>(n.editing ? n.edit_row : -1);
}

void apply_changes(WIDGET_REC *w) {
  const auto &t = args().u.table;
  JIX_WidgetTableSetColumnLabels(w, t.column_labels, t.flags);
  JIX_WidgetTableSetRowLabels(w, t.row_labels, t.flags);
  // This bit says that the call carries an all-events setting. Without the test, a call that only
  // changes labels would overwrite the option.
  if (t.flags & 0x80000) {
    if (args().all_events)
      w->options |= WOPT_ALL_EVENTS;
    else
      w->options &= ~WOPT_ALL_EVENTS;
  }
  table_redraw(w);
}

void set_view(WIDGET_REC *w, int column, int row) {
  // The current column first: making it current may scroll the grid.
  // Before realization the grid takes the view when it is made.
  if (Grid *g = realized_grid(w)) {
    g->set_current_column(column);
    g->set_top_row(row);
  } else {
    TableNative &n = JIX_WinTableNative(w);
    n.view_column = column;
    n.view_row = row;
  }
}

// Lines are added or cut at the end of the table. A direction that is not given, is negative or
// equals the present count is left alone; for the others the labels, line sizes and cell
// attributes must all move by the same amount, or they would no longer belong to the same lines.
void set_size(WIDGET_REC *w, int columns_given, int columns, int rows_given, int rows) {
  JIX_VPTR fg, bg, ed, font;
  staged(&fg, &bg, &ed, &font);
  if (columns_given && columns >= 0 && columns != w->xsize) {
    const int64_t old = w->xsize;
    w->xsize = columns;
    TableModel &m = JIX_WidgetTable(w);
    if (columns > old) {
      JIX_WidgetTableShiftVector(&m.column_labels, &m.has_column_labels, old, columns - old);
      shift(m.column_widths, old, columns - old);
      // On the grid the new columns are as wide as the old last one.
      if (Grid *g = realized_grid(w); g && old > 0)
        std::fill(m.column_widths.begin() + old, m.column_widths.end(), g->column_width(old - 1));
      JIX_WidgetTableInsertCellAttributes(w, old, columns - old, 0, 0, fg, bg, ed, font);
    } else {
      // The change is negative here: going from 5 columns to 3 closes 2 lines at position 3.
      JIX_WidgetTableShiftVector(&m.column_labels, &m.has_column_labels, columns, columns - old);
      shift(m.column_widths, columns, columns - old);
      JIX_WidgetTableDeleteCellAttributes(w, columns, old - columns, 0, 0);
    }
    // Follows each change of the column count, once labels, widths and attributes are in place;
    // changes of rows do without it.
    JIX_WidgetTableRekey(w);
  }
  if (rows_given && rows >= 0 && rows != w->ysize) {
    const int64_t old = w->ysize;
    w->ysize = rows;
    TableModel &m = JIX_WidgetTable(w);
    if (rows > old) {
      JIX_WidgetTableShiftVector(&m.row_labels, &m.has_row_labels, old, rows - old);
      shift(m.row_heights, old, rows - old);
      JIX_WidgetTableInsertCellAttributes(w, 0, 0, old, rows - old, fg, bg, ed, font);
    } else {
      JIX_WidgetTableShiftVector(&m.row_labels, &m.has_row_labels, rows, rows - old);
      shift(m.row_heights, rows, rows - old);
      JIX_WidgetTableDeleteCellAttributes(w, 0, 0, rows, old - rows);
    }
  }
  // This tail serves both states: the recount returns at once on a realized table, and the width
  // push returns at once on an unrealized one.
  reshape_unrealized(w);
  grid_size(w);
  // The grid must have its new column count before widths are set on its columns.
  table_push_column_widths(w);
  table_redraw(w);
}

void delete_cells(WIDGET_REC *w, int columns, int first_column, int column_count, int rows, int first_row,
                  int row_count) {
  // The edited cell may be among those deleted or may move, so the edit is dropped before any line
  // goes.
  if (Grid *g = JIX_WinTableGrid(w)) TableCancelEdit(g, w);
  TableModel &m = JIX_WidgetTable(w);
  if (columns && column_count > 0) {
    // Only existing columns are counted: deleting 5 from column 3 of a table of 6 removes 3, and a
    // first column beyond the end removes none. The clamped n then drives every structure, which
    // keeps them in agreement.
    const int n = std::min(column_count, std::max(0, w->xsize - first_column));
    w->xsize -= n;
    JIX_WidgetTableShiftVector(&m.column_labels, &m.has_column_labels, first_column, -n);
    shift(m.column_widths, first_column, -n);
    JIX_WidgetTableDeleteCellAttributes(w, first_column, n, 0, 0);
    JIX_WidgetTableRekey(w);
  }
  if (rows && row_count > 0) {
    const int n = std::min(row_count, std::max(0, w->ysize - first_row));
    w->ysize -= n;
    JIX_WidgetTableShiftVector(&m.row_labels, &m.has_row_labels, first_row, -n);
    shift(m.row_heights, first_row, -n);
    JIX_WidgetTableDeleteCellAttributes(w, 0, 0, first_row, n);
  }
  reshape_unrealized(w);
  grid_size(w);
  table_push_column_widths(w);
  table_redraw(w);
}

// New lines go in front of first_column and first_row, which must not be negative, since they are
// used as vector positions. The new cells take the attributes staged with the current call.
// Columns are handled before rows, so the row step already works on the wider table.
void insert_cells(WIDGET_REC *w, int column_count, int first_column, int row_count, int first_row) {
  JIX_VPTR fg, bg, ed, font;
  staged(&fg, &bg, &ed, &font);
  TableModel &m = JIX_WidgetTable(w);
  if (column_count > 0) {
    w->xsize += column_count;
    JIX_WidgetTableShiftVector(&m.column_labels, &m.has_column_labels, first_column, column_count);
    shift(m.column_widths, first_column, column_count);
    JIX_WidgetTableInsertCellAttributes(w, first_column, column_count, 0, 0, fg, bg, ed, font);
    JIX_WidgetTableRekey(w);
  }
  if (row_count > 0) {
    w->ysize += row_count;
    JIX_WidgetTableShiftVector(&m.row_labels, &m.has_row_labels, first_row, row_count);
    shift(m.row_heights, first_row, row_count);
    JIX_WidgetTableInsertCellAttributes(w, 0, 0, first_row, row_count, fg, bg, ed, font);
  }
  reshape_unrealized(w);
  grid_size(w);
  table_push_column_widths(w);
  table_redraw(w);
}

// The cell list is not used; the redraw is asked for the table as a whole.
void redraw_cells(WIDGET_REC *w, const JIX_LONG *) { table_redraw(w); }

void set_cell_alignment(WIDGET_REC *w, int column, int row, UCHAR alignment) {
  TableModel &m = JIX_WidgetTable(w);
  // The attribute grid is made on first need, so a table without cell attributes carries none. A
  // cell for which no record is found is passed over.
  if (!m.has_grid) JIX_WinTableAllocCellAttributes(w);
  if (TABLE_CELL_ATTR *a = JIX_WinTableCellAttributes(&m.grid, column, row)) {
    a->flags |= TABLE_ATTR_ALIGNMENT;
    a->alignment = alignment;
  }
}

// Each attribute can be left as it is: a null colour, a negative editable and a font of 0 change
// nothing. Colours are read as three bytes. A column or row of -1 addresses a label.
void set_cell_attributes(WIDGET_REC *w, int column, int row, const UCHAR *fg, const UCHAR *bg, int editable,
                         uint64_t font) {
  TableModel &m = JIX_WidgetTable(w);
  if (!m.has_grid) JIX_WinTableAllocCellAttributes(w);
  TABLE_CELL_ATTR *a = JIX_WinTableCellAttributes(&m.grid, column, row);
  if (!a) return;
  // The label lines take colours and fonts but are never edited.
  const bool label = column < 0 || row < 0;
  if (fg) {
    std::memcpy(a->foreground, fg, 3);
    a->flags |= TABLE_ATTR_FOREGROUND;
  }
  if (bg) {
    std::memcpy(a->background, bg, 3);
    a->flags |= TABLE_ATTR_BACKGROUND;
  }
  if (editable >= 0 && !label) {
    // Two bits are needed to tell a cell explicitly made read-only from one where nothing was set.
    a->flags |= TABLE_ATTR_EDITABLE_SET;
    if (editable)
      a->flags |= TABLE_ATTR_EDITABLE;
    else
      a->flags &= ~TABLE_ATTR_EDITABLE;
  }
  if (font) {
    a->font = font;
    a->flags |= TABLE_ATTR_FONT;
  }
}

// The attribute decides what out must point to: three colour bytes for 1 and 2, one byte for 4, a
// string descriptor for 8. Other values leave out untouched. Reading does not allocate the
// attribute grid; a table without one answers from the defaults.
void get_cell_attribute(WIDGET_REC *w, int column, int row, int attribute, void *out) {
  TableModel &m = JIX_WidgetTable(w);
  const TABLE_CELL_ATTR *a = m.has_grid ? JIX_WinTableCellAttributes(&m.grid, column, row) : nullptr;
  auto *bytes = static_cast<UCHAR *>(out);
  switch (attribute) {
    case 1:
    case 2: {
      const bool fore = attribute == 1;
      if (a && (a->flags & (fore ? TABLE_ATTR_FOREGROUND : TABLE_ATTR_BACKGROUND))) {
        std::memcpy(bytes, fore ? a->foreground : a->background, 3);
      } else {
        // The style's colours: black text on the window colour, labels on
        // the button face.
        const bool label = column < 0 || row < 0;
        const uint32_t c =
            fore ? 0 : ws::system_colour(label ? ws::SystemColour::kButtonFace : ws::SystemColour::kWindow);
        // The colour is unpacked from the high byte down: 0x102030 gives 16, 32, 48.
        bytes[0] = static_cast<UCHAR>(c >> 16);
        bytes[1] = static_cast<UCHAR>(c >> 8);
        bytes[2] = static_cast<UCHAR>(c);
      }
      break;
    }
    case 4: bytes[0] = table_cell_editable(w, column, row) ? 1 : 0; break;
    case 8: {
      // The descriptor is overwritten without being released, so it must not own a string on
      // entry. The cell's own font name comes first, then the table's default font; with neither,
      // the string stays empty.
      auto *s = static_cast<JIX_STRING *>(out);
      std::string name = a && (a->flags & TABLE_ATTR_FONT) ? table_font_name(w, a->font) : std::string();
      if (name.empty() && (m.default_flags & 0x8)) name = m.default_font;
      *s = JIX_STRING{};
      if (!name.empty()) JIX_StrStore(s, name.c_str());
      break;
    }
    default: break;
  }
}

// The label sizes set for a realized table reach its grid.
void push_label_sizes(WIDGET_REC *w) {
  Grid *g = realized_grid(w);
  if (!g) return;
  const TableNative &n = JIX_WinTableNative(w);
  // The grid takes both sizes in one call, so the one that is not set (0) is read back from it and
  // passed in unchanged.
  g->set_label_sizes(n.row_label_width ? n.row_label_width : g->row_label_width(),
                     n.column_label_height ? n.column_label_height : g->column_label_height());
}

// Column -1 is the row-label column.
void set_column_width(WIDGET_REC *w, int column, int width) {
  if (column < 0) {
    // Kept in 16 bits, with 0 meaning not set. On an unrealized table this is all that happens,
    // and the grid's creation picks the value up.
    JIX_WinTableNative(w).row_label_width = static_cast<int16_t>(width);
    push_label_sizes(w);
    return;
  }
  // The model has to know the width even when there is a grid, because table_push_column_widths
  // later rewrites the grid's columns from it.
  table_keep_column_width(w, column, width);
  if (Grid *g = realized_grid(w)) g->set_column_width(column, width);
}

// Row -1 is the column-label row; on the grid every row has the one height.
void set_row_height(WIDGET_REC *w, int row, int height) {
  if (row < 0) {
    JIX_WinTableNative(w).column_label_height = static_cast<int16_t>(height);
    push_label_sizes(w);
    return;
  }
  auto &v = JIX_WidgetTable(w).row_heights;
  // Rows skipped over stay unset: row 4 on an empty vector makes five entries, the first four of
  // them -1.
  if (row >= static_cast<int>(v.size())) v.resize(static_cast<size_t>(row) + 1, -1);
  v[static_cast<size_t>(row)] = height;
  // The latest height set, for whichever row, becomes the height of all rows on the grid, while
  // the model keeps each row's own value.
  if (Grid *g = realized_grid(w)) g->set_default_row_height(height);
}

// Repaints the grid once.
void repaint(Grid *g) {
  g->hold_redraw(true);
  g->hold_redraw(false);
}

void redraw(WIDGET_REC *w) {
  if (!(w->state & WSTATE_REALIZED)) return;
  if (Grid *g = JIX_WinTableGrid(w)) repaint(g);
}

// EDIT_CELL: the cell becomes current and is edited.
void edit_cell(WIDGET_REC *w, int column, int row) {
  Grid *g = JIX_WinTableGrid(w);
  // Without a grid, or for a cell beyond the last column or row, the request is ignored.
  if (!g || column >= w->xsize || row >= w->ysize) return;
  // An edit under way is ended before the current cell moves away from it.
  TableEndEdit(g, w);
  g->set_current_column(column);
  g->set_current_row(row);
  TableBeginEdit(g, w, column, row, 0);
}

// The selection of the cell editor's text, in characters.
void set_text_select(WIDGET_REC *w, int offset, int length) {
  Grid *g = JIX_WinTableGrid(w);
  // The layer wants start and end, not a length: offset 2 and length 3 select from 2 to 5.
  // get_text_select converts back.
  if (g && g->editor_window()) ws::set_text_selection(g->editor_window(), offset, offset + length);
}

// -1 and -1 while no cell is edited.
void get_text_select(WIDGET_REC *w, int *offset, int *length) {
  *offset = *length = -1;
  Grid *g = JIX_WinTableGrid(w);
  int s = 0, e = 0;
  if (g && g->editor_window() && ws::text_selection(g->editor_window(), &s, &e)) {
    *offset = s;
    *length = e - s;
  }
}

// Carries the editable attribute from table_stage_editable to the slots of the same call. The
// pointer is borrowed, and JIX_WSI_CreateTable sets it back to null when it is done, so that a
// later call does not pick up an old one.
JIX_VPTR g_staged_editable = nullptr;

}  // namespace

// One cache shared by all tables, initialized by the first call and kept for the life of the
// program. The initializer of the static runs once, so later calls get the same cache.
FONT_CACHE *table_cell_fonts() {
  static FONT_CACHE *cache = [] {
    static FONT_CACHE c;
    JIX_WinFontCacheInit(&c);
    return &c;
  }();
  return cache;
}

JIX_VPTR table_staged_editable() { return g_staged_editable; }

// Holds the table's default font for as long as the object lives. A font is acquired only if the
// model's default-font bit is set and the name is not empty.
TableFont::TableFont(WIDGET_REC *w) {
  const TableModel &m = JIX_WidgetTable(w);
  if ((m.default_flags & 0x8) && !m.default_font.empty())
    font_ = JIX_WinFontCacheAcquire(table_cell_fonts(), m.default_font.c_str());
}

// Pairs with the acquire in the constructor. A pointer obtained from get() is therefore to be used
// only while the object exists, which is why callers keep it in a named local while measuring.
TableFont::~TableFont() {
  if (font_) JIX_WinFontCacheRelease(table_cell_fonts(), font_);
}

int table_default_column_width(WIDGET_REC *w) {
  const TableFont font(w);
  return DefaultColumnWidth(font.get());
}

// Looks for a size in a fixed order: for labels the one set on the widget, then the grid, then
// what the grid's creation would choose; for other lines the grid if the table is realized, else
// the model's own entry, else the default from the font. With a grid, all rows give the same
// height, whatever row_heights holds.
int table_line_size(WIDGET_REC *w, bool columns, int64_t line) {
  const TableNative &n = JIX_WinTableNative(w);
  Grid *g = realized_grid(w);
  const TableModel &m = JIX_WidgetTable(w);
  if (columns) {
    if (line < 0) {
      if (n.row_label_width) return n.row_label_width;
      if (g) return JIX_WinTableLabelColumnWidth(w);
      // Before the grid exists: what its creation will give the labels.
      return JIX_WinTableRowLabelWidth(w);
    }
    if (g) return g->column_width(line);
    return line_size(m.column_widths, line, table_default_column_width(w));
  }
  const TableFont font(w);
  if (line < 0) {
    if (n.column_label_height) return n.column_label_height;
    return g ? g->column_label_height() : DefaultRowHeight(font.get());
  }
  if (g) return g->default_row_height();
  return line_size(m.row_heights, line, DefaultRowHeight(font.get()));
}

// Grows the vector to the whole table at once: width 80 for column 2 of 5, on an empty vector,
// gives {-1, -1, 80, -1, -1}. Negative columns are ignored, because the row-label width lives in
// the native record.
void table_keep_column_width(WIDGET_REC *w, int64_t column, int width) {
  if (column < 0) return;
  auto &v = JIX_WidgetTable(w).column_widths;
  const size_t need = static_cast<size_t>(std::max<int64_t>(column + 1, w->xsize));
  if (v.size() < need) v.resize(need, -1);
  v[static_cast<size_t>(column)] = width;
}

void table_push_column_widths(WIDGET_REC *w) {
  Grid *g = realized_grid(w);
  if (!g) return;
  const std::vector<int32_t> &v = JIX_WidgetTable(w).column_widths;
  // Measured once, ahead of the loop, since it does not depend on the column. Redraw is held so
  // that setting many widths does not repaint for each.
  const int fallback = table_default_column_width(w);
  g->hold_redraw(true);
  for (int64_t i = 0; i < w->xsize; ++i) g->set_column_width(i, line_size(v, i, fallback));
  g->hold_redraw(false);
}
// Must come before the call that is to use the value. The variable itself has to stay alive until
// then, as only its pointer is kept.
void table_stage_editable(JIX_VPTR editable) { g_staged_editable = editable; }

// Only the entries assigned here are changed; others in the table keep what they had.
void table_slots(JIX_WSI_TABLE &t) {
  t.TableGetView = get_view;
  t.TableGetColumnWidth = get_column_width;
  t.TableGetRowHeight = get_row_height;
  t.TableGetEditCell = get_edit_cell;
  t.TableApplyChanges = apply_changes;
  t.TableSetView = set_view;
  t.TableSetSize = set_size;
  t.TableDeleteCells = delete_cells;
  t.TableInsertCells = insert_cells;
  t.TableRedrawCells = redraw_cells;
  t.TableSetValue = JIX_WSI_TableSetValue;
  t.TableSetCellAlignment = set_cell_alignment;
  t.TableSetCellAttributes = set_cell_attributes;
  t.TableGetCellAttribute = get_cell_attribute;
  t.TableSetColumnWidth = set_column_width;
  t.TableSetRowHeight = set_row_height;
  t.TableRedraw = redraw;
  t.TableLayout = JIX_WSI_TableLayout;
  t.TableEditCell = edit_cell;
  t.TableSetTextSelect = set_text_select;
  t.TableGetTextSelect = get_text_select;
  t.Create[WIDGET_T_TABLE] = JIX_WSI_CreateTable;
}

// Needs the grid to be in the widget's record already; without one it does nothing useful, and the
// callbacks stay unset.
void table_realized(WIDGET_REC *w) {
  grid_size(w);
  if (Grid *g = JIX_WinTableGrid(w)) {
    // The callback data is the widget's id stored as a pointer value, not an address, and must not
    // be dereferenced.
    g->set_notify(table_notify, reinterpret_cast<void *>(static_cast<uintptr_t>(w->id)));
    g->set_editor_proc(TableCellEditorProc);
  }
}

}  // namespace jix

using namespace jix;

int DefaultColumnWidth(const JIX_WIN_FONT *font) {
  int width = 0, height = 0;
  JIX_WinGetTextExtent("0", font, &width, &height);
  // A "0" of 7 pixels gives a column of 77.
  return 11 * width;
}

int DefaultRowHeight(const JIX_WIN_FONT *font) {
  int width = 0, height = 0;
  const JIX_WIN_TEXTMETRIC h = JIX_WinGetTextExtent(nullptr, font, &width, &height);
  // Measuring with no font supplies the reference height that limits the padding in
  // table_row_height; width and height are not used from either call.
  const JIX_WIN_TEXTMETRIC g = JIX_WinGetTextExtent(nullptr, nullptr, &width, &height);
  return table_row_height(static_cast<int>(h.tmHeight), static_cast<int>(g.tmHeight),
                          JIX_WinGetSystemMetrics(SM_CYEDGE));
}

int jix::table_row_height(int font_height, int gui_height, int edge) {
  // The padding is half the smaller of the two heights, rounded up, less two edges. Font 16,
  // reference 13 and edge 2 give 16 + 7 - 4 = 19; font 12 gives 12 + 6 - 4 = 14, which is raised
  // to the minimum of 18.
  return std::max(18, font_height + (std::min(font_height, gui_height) + 1) / 2 - 2 * edge);
}

void jix::table_visible_counts(int64_t given, int64_t scroll_given, int64_t value_count, bool has_value,
                               int64_t line_size, int64_t limit, int64_t *count, int64_t *visible) {
  // The count comes from the first source present: the given size, the value, the scroll size, and
  // at last 6.
  int64_t c = given > 0 ? given : has_value ? value_count : scroll_given > 0 ? scroll_given : 6;
  *count = c;
  *visible = c;
  // The pixel limit applies only if a scroll size was given: 100 lines from a value, scroll size
  // 10, 70 pixels each and a limit of 500 show 7. Without a scroll size all lines count as
  // visible.
  if (scroll_given != 0 && c > cap(scroll_given, line_size, limit))
    *visible = std::min(cap(scroll_given, line_size, limit), c);
  // A given count overrides this and skips the limit: 20 lines with scroll size 5 give 20 and 5.
  if (given != 0) {
    *count = given;
    *visible = scroll_given != 0 ? scroll_given : given;
  }
}

// Makes the record and fills the model, but no grid yet. The value comes first because its
// dimensions feed the line counts; attributes, selection, labels and line sizes follow once the
// counts stand.
WIDGET_REC *JIX_WSI_CreateTable(WIDGET_REC *parent) {
  WIDGET_CREATE_ARGS &a = widget_create_args();
  WIDGET_REC *w = JIX_WinCreateRecord(parent, WIDGET_T_TABLE);
  w->xflags |= a.u.table.flags & (WA_TBL_NO_ROW_HEADERS | WA_TBL_NO_COL_HEADERS);
  JIX_WSI_SetKbrdFocusEvents(w, static_cast<int>(a.flags & WIDGET_CF_KBRD_FOCUS_EVENTS));
  if (a.all_events) w->options |= WOPT_ALL_EVENTS;
  if (a.u.table.disjoint_selection) w->options |= WOPT_DISJOINT_SELECTION;
  JIX_WinTableNative(w).resizeable_columns = a.u.table.resizeable_columns != 0;
  JIX_WidgetTableCheckColor(a.u.table.foreground);
  JIX_WidgetTableCheckColor(a.u.table.background);
  TableModel &m = JIX_WidgetTable(w);
  JIX_WidgetTableInitValue(&a, &m.info);
  int64_t vc = 0, vr = 0;
  JIX_WidgetTableGetDims(&m.info, &vc, &vr);
  // Without a display there is no screen limit.
  const int64_t maxw = static_cast<int64_t>(static_cast<float>(JIX_WinGetSystemMetrics(SM_CXSCREEN)) * 0.9f);
  const int64_t maxh = static_cast<int64_t>(static_cast<float>(JIX_WinGetSystemMetrics(SM_CYSCREEN)) * 0.9f);
  const JIX_WIN_FONT *font = nullptr;
  // Only a non-empty scalar string names a font here; anything else leaves the pointer null and
  // the default sizes are measured without one.
  if (a.font && !(a.font->flags & JIX_VAR_ARRAY) && a.font->type == JIX_TYP_STRING && a.font->value.str.slen > 0) {
    font = JIX_WinFontCacheAcquire(table_cell_fonts(), JIX_VarGetString(a.font));
  }
  TableNative::Shape &made = JIX_WinTableNative(w).made;
  // The sizes are stored as given, zeros included, because reshape_unrealized runs shape again
  // from them when lines change before realization.
  made = {
      a.x_size, a.x_scroll_size, a.y_size, a.y_scroll_size, DefaultColumnWidth(font), DefaultRowHeight(font), maxw,
      maxh,     a.scroll != 0};
  shape(w, made, vc, vr, a.value != nullptr);
  // The caller's arguments get the mark as worked out, which may be set although scrolling was not
  // asked for.
  a.scroll = w->scroll;
  JIX_VPTR editable = table_staged_editable();
  JIX_WidgetTableApplyCellAttributes(w, a.u.table.foreground, a.u.table.background, editable, a.font, nullptr);
  JIX_WidgetTableSetDefaultAttributes(w, a.u.table.foreground, a.u.table.background, editable, a.font);
  // The table starts with a selection of the one cell 0, 0.
  JIX_WidgetTableSelectionBegin(w, &m.selection, 0, 0, 0);
  JIX_WidgetTableSelectionExtend(w, &m.selection, 0, 0);
  if (a.u.table.alignment) JIX_WidgetTableSetAlignment(w, a.u.table.alignment, nullptr);
  JIX_WidgetTableSetColumnLabels(w, a.u.table.column_labels, a.u.table.flags);
  JIX_WidgetTableSetRowLabels(w, a.u.table.row_labels, a.u.table.flags);
  if (a.u.table.column_widths) JIX_WidgetTableSetColumnWidths(w, a.u.table.column_widths, nullptr);
  if (a.u.table.row_heights) JIX_WidgetTableSetRowHeights(w, a.u.table.row_heights, nullptr);
  JIX_WidgetSetIgnoredAccels(w, a.ignore_accelerators);
  table_stage_editable(nullptr);
  return w;
}

void JIX_WSI_TableSetValue(WIDGET_REC *w, JIX_VPTR value, struct _table_selection *selection) {
  // The selection is the caller's variable of cells (a LONG rectangle or
  // list), passed through the slot's record pointer.
  JIX_VPTR cells = reinterpret_cast<JIX_VPTR>(selection);
  // The cell list is read as disjoint only if the table has that option and cells were passed;
  // otherwise the plain setter takes it, null included.
  if ((w->options & WOPT_DISJOINT_SELECTION) && cells)
    JIX_WidgetTableSetValueDisjoint(w, value, cells);
  else
    JIX_WidgetTableSetValue(w, value, cells);
  if (!(w->state & WSTATE_REALIZED)) return;
  if (Grid *g = JIX_WinTableGrid(w)) {
    // The model already holds the new value, so the open edit is dropped and the repaint shows
    // what was just stored.
    TableCancelEdit(g, w);
    repaint(g);
  }
}
