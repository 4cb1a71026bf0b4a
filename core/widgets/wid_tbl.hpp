// The table widget's model, free of any window system: its value and
// formats (TABLE_INFO), its selection (TABLE_SELECTION), its labels, the
// cell attribute grid and the table's default attributes, its blank cells,
// the conversion between cells and text, values and formats by selection,
// and the insertion and deletion of rows and columns.
//
// Cells are addressed (column, row) from 0; -1 stands for the row-label
// column or the column-label row. The native layer shows and edits the
// cells and calls back into the operations here. Main thread only, under
// the widget lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jix_export.h"

// The table's value and formats.
typedef struct {
  JIX_VPTR value;    // the table's value, or null
  JIX_VPTR format;   // FORMAT: a string scalar or array, or null
  uint32_t flags;    // the creation flag word (0x2000 COLUMN_MAJOR, 0x4000 structure value)
  int64_t edit_col;  // the cell being edited, -1 when none
  int64_t edit_row;
  JIX_STRING *months;  // 12, 7 and 2 names, or null
  JIX_STRING *days;
  JIX_STRING *ampm;
} TABLE_INFO;

#define TABLE_F_COLUMN_MAJOR 0x2000u
#define TABLE_F_STRUCT 0x4000u

// One entry of a selection tree.
typedef struct {
  int64_t column, row;
  int32_t deselect;
} TABLE_SELECTION_NODE;

struct _table_selection {
  int32_t mode = 0;      // 1 the cell (left, top), 2 the rectangle
  int32_t deselect = 0;  // the current selection takes cells out
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  int64_t drag[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int64_t accumulated[4] = {0, 0, 0, 0};
  int64_t anchor_column = 0, anchor_row = 0;
  bool made = false;                                 // the trees exist
  std::map<JIX_LONG, TABLE_SELECTION_NODE> cells;    // by cell key
  std::map<JIX_LONG, TABLE_SELECTION_NODE> rows;     // by row
  std::map<JIX_LONG, TABLE_SELECTION_NODE> columns;  // by column
};
typedef struct _table_selection TABLE_SELECTION;

// The cells an operation works on: mode 1 one cell (left, top), 2 the
// rectangle.
typedef struct {
  int32_t mode;
  int64_t left, top, right, bottom;
} TABLE_RANGE;

// One cell's attributes (16 bytes).
typedef struct {
  UCHAR flags;  // TABLE_ATTR_*
  UCHAR foreground[3];
  UCHAR background[3];
  UCHAR alignment;  // 0 left, 1 centre, 2 right (with TABLE_ATTR_ALIGNMENT)
  uint64_t font;    // a font handle, 0 none
} TABLE_CELL_ATTR;
static_assert(sizeof(TABLE_CELL_ATTR) == 16, "a cell attribute entry is 16 bytes");

#define TABLE_ATTR_FOREGROUND 0x1
#define TABLE_ATTR_BACKGROUND 0x2
#define TABLE_ATTR_FONT 0x4
#define TABLE_ATTR_EDITABLE_SET 0x8  // TABLE_ATTR_EDITABLE says whether the cell is editable
#define TABLE_ATTR_ALIGNMENT 0x10
#define TABLE_ATTR_EDITABLE 0x20

// The cell attribute grid: (columns + 1) x (rows + 1) entries, column -1
// and row -1 the labels.
typedef struct {
  int64_t columns = 0, rows = 0;
  std::vector<TABLE_CELL_ATTR> cells;
} TABLE_ATTR_GRID;

typedef struct {
  int64_t column, row;
  int32_t blank;
} TABLE_BLANK_NODE;

// Everything a table keeps beside its widget record.
struct TableModel {
  TABLE_INFO info{};
  JIX_VARIABLE value_store{}, format_store{};
  TABLE_SELECTION selection;
  JIX_VARIABLE column_labels{}, row_labels{};
  bool has_column_labels = false, has_row_labels = false;
  uint32_t label_flags = 0;  // 0x1 column-label vector, 0x4 empty; 0x2, 0x8 rows
  std::map<JIX_LONG, TABLE_BLANK_NODE> blank;
  int32_t some_blank = 0;
  uint16_t default_flags = 0;  // 0x1 foreground, 0x2 background, 0x4 editable, 0x8 font
  UCHAR default_foreground[3] = {0, 0, 0}, default_background[3] = {0, 0, 0};
  std::string default_font;
  bool has_grid = false;
  TABLE_ATTR_GRID grid;
  std::vector<int32_t> column_widths, row_heights;  // kept by the native layer; -1 default
  std::vector<std::string> fonts;                   // font names of the cells; a cell's font handle is its index + 1
  int32_t native_state = 0;                         // 0x4 horizontal scroll bar, 0x8 vertical scroll bar
  // Mouse-selecting, keyboard-move, column-label drag, row-label drag.
  int32_t marks[4] = {0, 0, 0, 0};
  // The editor's selection last reported (offset, length).
  int32_t editor_selection[2] = {-1, -1};
  // The key columns the cell-keyed trees were made with.
  int64_t keyed_columns = -1;
};

// ---- The model ---------------------------------------------------------------

// The model of a table (made on first use) and its release.
TableModel &JIX_WidgetTable(WIDGET_REC *w);
TableModel *JIX_WidgetTableFind(WIDGET_REC *w);
void JIX_WidgetTableRelease(WIDGET_REC *w);

void JIX_WidgetTableInitValue(const WIDGET_CREATE_ARGS *args, TABLE_INFO *info);
void JIX_WidgetTableFreeValue(TABLE_INFO *info);
void JIX_WidgetTableGetDims(const TABLE_INFO *info, int64_t *columns, int64_t *rows);
void *JIX_WidgetTableCellAddress(const TABLE_INFO *info, int64_t column, int64_t row, int *type);
JIX_LONG JIX_WidgetTableCellKey(int64_t columns, int64_t column, int64_t row);
void JIX_WidgetTableCheckRange(WIDGET_REC *w, int64_t left, int64_t right, int64_t top, int64_t bottom,
                               int check_columns, int check_rows, int allow_minus_one, int use_value_shape);
void JIX_WidgetTableSetColumnLabels(WIDGET_REC *w, JIX_VPTR labels, uint32_t flags);
void JIX_WidgetTableSetRowLabels(WIDGET_REC *w, JIX_VPTR labels, uint32_t flags);
void JIX_WidgetTableColumnLabel(WIDGET_REC *w, int64_t column, char *buffer, size_t size);
void JIX_WidgetTableRowLabel(WIDGET_REC *w, int64_t row, char *buffer, size_t size);
void JIX_WidgetTableCheckColor(JIX_VPTR value);
int JIX_WidgetTableSetDateNames(TABLE_INFO *info, const JIX_STRING *am_pm, const JIX_STRING *days,
                                const JIX_STRING *months);
// Re-keys the cell-keyed trees (selection, blank cells) for the table's
// current xsize.
void JIX_WidgetTableRekey(WIDGET_REC *w);

// ---- Selection ---------------------------------------------------------------

void JIX_WidgetTableSelectionBegin(WIDGET_REC *w, TABLE_SELECTION *sel, int64_t column, int64_t row, int deselect);
void JIX_WidgetTableSelectionExtend(WIDGET_REC *w, TABLE_SELECTION *sel, int64_t column, int64_t row);
void JIX_WidgetTableSelectionAddCell(TABLE_SELECTION *sel, int64_t columns, int64_t column, int64_t row, int flag);
void JIX_WidgetTableSelectionAddNode(TABLE_SELECTION *sel, int64_t column, int64_t row, int flag, int rows);
void JIX_WidgetTableSelectionAddLine(WIDGET_REC *w, int64_t column, int64_t row, int rows);
int JIX_WidgetTableInSelectionRect(const TABLE_SELECTION *sel, int64_t column, int64_t row);
int JIX_WidgetTableIsCellSelected(WIDGET_REC *w, const TABLE_SELECTION *sel, int64_t column, int64_t row);
int JIX_WidgetTableIsLineSelected(WIDGET_REC *w, int64_t column, int64_t row, int rows);
void JIX_WidgetTableSelectionClear(TABLE_SELECTION *sel);
void JIX_WidgetTableSelectionFree(TABLE_SELECTION *sel);
void JIX_WidgetTableQueueSelEvent(WIDGET_REC *w);
JIX_VPTR JIX_WidgetTableGetSelection(WIDGET_REC *w);
void JIX_WidgetTableSetSelection(WIDGET_REC *w, JIX_VPTR value);
void JIX_WidgetTableScrollToSelection(WIDGET_REC *w);

// ---- Cell attributes, blank cells, line sizes ----------------------------------

void JIX_WinTableAllocCellAttributes(WIDGET_REC *w);
TABLE_CELL_ATTR *JIX_WinTableCellAttributes(TABLE_ATTR_GRID *grid, int64_t column, int64_t row);
void JIX_WinTableFreeCellAttributes(TABLE_ATTR_GRID *grid);

void JIX_WidgetTableApplyCellAttributes(WIDGET_REC *w, JIX_VPTR foreground, JIX_VPTR background, JIX_VPTR editable,
                                        JIX_VPTR font, JIX_VPTR selection);
JIX_VPTR JIX_WidgetTableGetCellAttributes(WIDGET_REC *w, int which, JIX_VPTR selection);
void JIX_WidgetTableSetDefaultAttributes(WIDGET_REC *w, JIX_VPTR foreground, JIX_VPTR background, JIX_VPTR editable,
                                         JIX_VPTR font);
void JIX_WidgetTableGetDefaultAttributes(WIDGET_REC *w, JIX_VPTR *foreground, JIX_VPTR *background,
                                         JIX_VPTR *editable, JIX_VPTR *font);
void JIX_WidgetTableFreeDefaultFont(WIDGET_REC *w);
void JIX_WidgetTableCheckAttrRange(WIDGET_REC *w, int64_t left, int64_t right, int64_t top, int64_t bottom);
void JIX_WidgetTableDeleteCellAttributes(WIDGET_REC *w, int64_t first_column, int64_t column_count,
                                         int64_t first_row, int64_t row_count);
void JIX_WidgetTableInsertCellAttributes(WIDGET_REC *w, int64_t first_column, int64_t column_count,
                                         int64_t first_row, int64_t row_count, JIX_VPTR foreground,
                                         JIX_VPTR background, JIX_VPTR editable, JIX_VPTR font);
void JIX_WidgetTableSetBlank(WIDGET_REC *w, int blank, JIX_VPTR selection);
int JIX_WidgetTableIsBlankCell(WIDGET_REC *w, int64_t column, int64_t row);
void JIX_WidgetTableFreeBlankCells(std::map<JIX_LONG, TABLE_BLANK_NODE> *tree);
void JIX_WidgetTableSetAlignment(WIDGET_REC *w, JIX_VPTR alignment, JIX_VPTR selection);
void JIX_WidgetTableSetColumnWidths(WIDGET_REC *w, JIX_VPTR widths, JIX_VPTR selection);
void JIX_WidgetTableSetRowHeights(WIDGET_REC *w, JIX_VPTR heights, JIX_VPTR selection);
JIX_VPTR JIX_WidgetTableGetColumnWidths(WIDGET_REC *w, JIX_VPTR selection);
JIX_VPTR JIX_WidgetTableGetRowHeights(WIDGET_REC *w, JIX_VPTR selection);

// ---- Cell text -----------------------------------------------------------------

int JIX_WidgetTableConvertCell(int mode, int type, void *data, const JIX_STRING *format, char *text, size_t size,
                               const TABLE_INFO *names, WIDGET_REC *w, int64_t column, int64_t row);
int JIX_WidgetTableGetCellText(WIDGET_REC *w, TABLE_INFO *info, int64_t column, int64_t row, char *buffer,
                               size_t size);
int JIX_WidgetTableGetCellEditText(WIDGET_REC *w, TABLE_INFO *info, int64_t column, int64_t row, char *buffer,
                                   size_t size);
int JIX_WidgetTableSetCellText(WIDGET_REC *w, TABLE_INFO *info, int64_t column, int64_t row, const char *text);

// ---- Values and formats by selection --------------------------------------------

JIX_VPTR JIX_WidgetTableGetCells(TABLE_INFO *info, const TABLE_RANGE *range);
int JIX_WidgetTableSetCells(TABLE_INFO *info, const TABLE_RANGE *range, JIX_VPTR value);
JIX_VPTR JIX_WidgetTableGetValue(WIDGET_REC *w, JIX_VPTR selection);
int JIX_WidgetTableSetValue(WIDGET_REC *w, JIX_VPTR value, JIX_VPTR selection);
JIX_VPTR JIX_WidgetTableGetValueDisjoint(WIDGET_REC *w, JIX_VPTR list);
void JIX_WidgetTableSetValueDisjoint(WIDGET_REC *w, JIX_VPTR value, JIX_VPTR list);
void JIX_WidgetTableSetFormat(WIDGET_REC *w, JIX_VPTR format, JIX_VPTR selection);
int JIX_WidgetTableSetCellFormats(TABLE_INFO *info, const TABLE_RANGE *range, JIX_VPTR format);
JIX_STRING *JIX_WidgetTableFormatCell(TABLE_INFO *info, int64_t column, int64_t row);

// ---- Rows and columns ------------------------------------------------------------

void JIX_WidgetTableDeleteColumns(WIDGET_REC *w, JIX_VPTR selection);
void JIX_WidgetTableDeleteRows(WIDGET_REC *w, JIX_VPTR selection);
void JIX_WidgetTableInsertColumns(WIDGET_REC *w, int64_t count, JIX_VPTR selection);
void JIX_WidgetTableInsertRows(WIDGET_REC *w, int64_t count, JIX_VPTR selection);
void JIX_WidgetTableDeleteLines(TABLE_INFO *info, int cf, int64_t cp, int64_t cn, int rf, int64_t rp, int64_t rn);
void JIX_WidgetTableInsertLines(TABLE_INFO *info, int cf, int64_t cp, int64_t cn, int rf, int64_t rp, int64_t rn);
// Grows or shrinks a per-line vector at a position; a vector that becomes
// empty is released (*has cleared).
void JIX_WidgetTableShiftVector(JIX_VARIABLE *var, bool *has, int64_t position, int64_t delta);

namespace jix {

// The selection argument of the table operations: a [4] rectangle, a [2, N]
// list, or null.
struct TableCells {
  enum Kind { kAll, kRect, kList } kind = kAll;
  int64_t l = 0, t = 0, r = 0, b = 0;
  std::vector<std::pair<int64_t, int64_t>> list;
};
TableCells table_cells(WIDGET_REC *w, JIX_VPTR selection);
// The cells USE_TABLE_SELECT names for WIDGET_CONTROL and WIDGET_INFO: null
// (the whole table) without it or for 0, the current selection for another
// scalar, else its LONG [4] rectangle or [2, N] list (refused when it is
// neither). *made: the answer is a temporary of this call's own.
JIX_VPTR table_use_select(WIDGET_REC *w, JIX_VPTR use, bool *made);
// BYTE, INT, LONG, FLOAT, DOUBLE, COMPLEX, DCOMPLEX, UINT, ULONG, LONG64
// and ULONG64.
bool table_numeric_type(int type);
// A value converted to a type (or the value itself when it has it),
// released with the scope; null for null.
struct TableConverted {
  JIX_VPTR v = nullptr, original = nullptr;
  TableConverted(JIX_VPTR value, int type);
  ~TableConverted();
  TableConverted(const TableConverted &) = delete;
  TableConverted &operator=(const TableConverted &) = delete;
};
// A scalar temporary holding a copy of the value of type at data.
JIX_VPTR table_scalar(int type, const void *data);
// The model that holds info, or null.
TableModel *table_model_of(const TABLE_INFO *info);
// The table's grid size (xsize, ysize).
inline int64_t table_columns(const WIDGET_REC *w) { return w->xsize; }
inline int64_t table_rows(const WIDGET_REC *w) { return w->ysize; }
// Calls the redraw slot when present.
void table_redraw(WIDGET_REC *w);
// Whether a cell may be edited: its own setting, else the table's EDITABLE.
bool table_cell_editable(WIDGET_REC *w, int64_t column, int64_t row);
// The font name of a cell's font handle ("" for none).
std::string table_font_name(WIDGET_REC *w, uint64_t font);
uint64_t table_font_handle(WIDGET_REC *w, const std::string &name);

}  // namespace jix
