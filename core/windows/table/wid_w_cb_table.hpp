// The table's create slot (slot 138), its default metrics, its whole-value
// slot (99) and the table slots of the window-system table that keep the
// grid and the model's per-line and per-cell bookkeeping in step.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

struct JIX_WIN_FONT;
struct FONT_CACHE;

WIDGET_REC *JIX_WSI_CreateTable(WIDGET_REC *parent);
// 11 times the width of "0" in the font (null: the default font).
int DefaultColumnWidth(const JIX_WIN_FONT *font);
// The row height for the font beside the default GUI font, at least 18.
int DefaultRowHeight(const JIX_WIN_FONT *font);
// SET_VALUE of a table's cells: the whole value, a rectangle or a list.
void JIX_WSI_TableSetValue(WIDGET_REC *w, JIX_VPTR value, struct _table_selection *selection);

namespace jix {

class Grid;
struct GridNotification;
enum class GridPart;

// The grid's notifications: the cell grid, its column labels and its row
// labels; nonzero when handled (the labels: 0).
long TableGridNotify(WIDGET_REC *w, Grid *g, GridNotification &record);
long TableColumnLabelNotify(WIDGET_REC *w, Grid *g, GridNotification &record);
long TableRowLabelNotify(WIDGET_REC *w, Grid *g, GridNotification &record);
// The notification callback a table's grid is given.
void table_notify(void *owner, GridPart part, GridNotification &record);
// A press on a cell (modifiers 0x1 Shift, 0x2 Ctrl).
void TableSelectClick(WIDGET_REC *w, int64_t column, int64_t row, uint32_t modifiers);
bool TableIsCellEditable(WIDGET_REC *w, int64_t column, int64_t row);
// The record's colours (0x00BBGGRR) and font for a cell or label: the
// font is the cell's FONT, else the table's default font, else none (the
// grid's own).
void TableCellColors(GridNotification &record, WIDGET_REC *w);
void TableCellFont(GridNotification &record, WIDGET_REC *w);
// The cell under a point of the grid's window (-1 for the labels and
// outside the cells); a right-button release there with CONTEXT_EVENTS
// queues the context event with that row and column (true).
void TableCellFromPoint(WIDGET_REC *w, Grid *g, int x, int y, int64_t *column, int64_t *row);
bool HandleRightUp(WIDGET_REC *w, Grid *g, int x, int y);
// A wheel step on the grid: the top row moves by one within 0 and rows -
// visible rows.
void TableWheel(WIDGET_REC *w, Grid *g, int delta);
// The scroll bar's thumb dragged to position: vertically the top row in
// proportion to the bar's range (a bar without one counts in rows),
// horizontally the current column.
void TableThumbTrack(WIDGET_REC *w, Grid *g, bool vertical, int position);
// Whether a point of the table's window lies in the column labels (rows
// false) or the row labels, or in the cells.
bool TablePointInLabelOrGrid(WIDGET_REC *w, Grid *g, bool rows, int x, int y);
// Draws the column labels (which 0) or the row labels (1) again, when the
// table is realized and has them.
void TableRedrawLabelWindow(WIDGET_REC *w, int which);
// The procedure of a table's window: thumb tracking, the wheel and the
// right-button release.
long TableWndProc(winsys::WindowId window, const winsys::Message &message);
// The character index of the editor's caret.
int EditCaretCharIndex(winsys::WindowId editor);
// Editing: begins with a key (0 none), ends storing the text.
void TableBeginEdit(Grid *g, WIDGET_REC *w, int64_t column, int64_t row, int64_t key);
void TableEndEdit(Grid *g, WIDGET_REC *w);
// Remembers the editor's selection; true (and a WIDGET_TABLE_TEXT_SEL with
// ALL_EVENTS) when it differs from the one remembered.
bool TableEditorSelChanged(WIDGET_REC *w, int offset, int length);
// The editor's keys and characters before the editor takes them; 0 when
// the message ends here.
long TableCellEditorKey(WIDGET_REC *w, Grid *g, const winsys::Message &message);
// The procedure of a table's cell editor window: its table's
// TableCellEditorKey.
long TableCellEditorProc(winsys::WindowId editor, const winsys::Message &message);

// Fills the table slots of the window-system table.
void table_slots(JIX_WSI_TABLE &t);
// The table's cell font (FONT), held while the record lives; null: the
// default font.
class TableFont {
 public:
  explicit TableFont(WIDGET_REC *w);
  ~TableFont();
  TableFont(const TableFont &) = delete;
  TableFont &operator=(const TableFont &) = delete;
  const JIX_WIN_FONT *get() const { return font_; }

 private:
  const JIX_WIN_FONT *font_ = nullptr;
};
// The fonts of the tables' cells, shared by all tables.
FONT_CACHE *table_cell_fonts();
// The default column width in the table's font.
int table_default_column_width(WIDGET_REC *w);
// A column's width (columns true) or a row's height as the table keeps it
// (-1: the row-label width, the column-label height).
int table_line_size(WIDGET_REC *w, bool columns, int64_t line);
// The model keeps a column's width (the kept widths cover every column,
// the default width where none was set, before one is written).
void table_keep_column_width(WIDGET_REC *w, int64_t column, int width);
// A realized table's grid takes the widths the model keeps for its columns.
void table_push_column_widths(WIDGET_REC *w);
// The grid of a table was made: it takes the table's size.
void table_realized(WIDGET_REC *w);
// The EDITABLE variable staged for new cells by creation or WIDGET_CONTROL.
JIX_VPTR table_staged_editable();
void table_stage_editable(JIX_VPTR editable);
// The row height for a font height h beside a GUI font height g with the
// edge metric: h + (min(h, g) + 1) / 2 - 2 edge, at least 18.
int table_row_height(int font_height, int gui_height, int edge);
// The number of lines of a table and how many are visible, from the size
// and scroll size given (0: not given), the value's count, the size of one
// line and the screen limit.
void table_visible_counts(int64_t given, int64_t scroll_given, int64_t value_count, bool has_value,
                          int64_t line_size, int64_t limit, int64_t *count, int64_t *visible);

}  // namespace jix
