// The property sheet's cells and row selection (see w_propsheet_rows.hpp).
#include "windows/propsheet/w_propsheet_rows.hpp"

#include <algorithm>

#include "widgets/widgets.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"

namespace jix::propsheet {

// One set for the whole process, made on first use; both hooks start as null, which the callers
// below test for.
EditorHooks &editor_hooks() {
  static EditorHooks hooks;
  return hooks;
}

}  // namespace jix::propsheet

namespace {

auto &part(WIDGET_REC *sheet) { return sheet->area.propsheet; }

// A realized sheet's editor follows its row's state; else the hooks.
void place(PROPERTY_INFO *row) {
  if (jix::propsheet::SheetEditor *e = PropSheetEditorOf(row))
    e->place(nullptr);
  else if (auto *f = jix::propsheet::editor_hooks().place)
    f(row);
}

// A native sheet has the start of editing posted, while the hook is called directly.
void begin_edit(PROPERTY_INFO *row) {
  if (jix::propsheet::PropSheetNative(row->sheet))
    jix::propsheet::PropSheetPostBeginEdit(row);
  else if (auto *f = jix::propsheet::editor_hooks().begin_edit)
    f(row);
}

}  // namespace

// Keeps at most one row out of idle, the one in cur_info: the former row is set idle and its
// editor placed before the new row takes over. Setting a row idle leaves cur_info pointing at it.
void SetCellState(WIDGET_REC *sheet, PROPERTY_INFO *row, int state) {
  if (!sheet) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "SetCellState(): WIDGET_REC is NULL.");
  auto &p = part(sheet);
  if (state != CELL_IDLE && p.cur_info && p.cur_info != row) {
    p.cur_info->cell_state = CELL_IDLE;
    place(p.cur_info);
    p.cur_info = nullptr;
  }
  if (row) {
    row->cell_state = static_cast<int16_t>(state);
    place(row);
    if (state != CELL_IDLE) p.cur_info = row;
  } else {
    PropSheetSetCurrent(sheet, 1, -1, 1, -1);
  }
}

void PropSheetActivateCell(WIDGET_REC *sheet, int64_t column, int64_t shown_row) {
  if (!sheet || column < 0 || shown_row < 0) return;
  auto &p = part(sheet);
  // Clicks count shown rows; selection, anchor and current property use the index in the full
  // property list.
  const int64_t index = PropSheetRowToIndex(sheet, shown_row);
  PROPERTY_INFO *row = PropSheetCacheGetProperty(p.components, column, index, 0);
  if (!row) return;
  switch (row->cell_state) {
    case CELL_IDLE:
      SetCellState(sheet, row, CELL_CURRENT);
      PropSheetSetCurrent(sheet, 1, column, 1, index);
      PropSheetSelectRows(sheet, 0, -1, 0, 2);
      PropSheetSelectRows(sheet, index, index, 1, 1);
      // A later range click on a row header extends from this row; -1 says that no range has been
      // drawn yet.
      p.anchor_row = index;
      p.end_row = -1;
      PropSheetQueueSelectEvent(sheet, row);
      break;
    case CELL_CURRENT:
      // A property that is not editable stays current, however often it is clicked.
      if (PropertyInfoIsEditable(row)) {
        SetCellState(sheet, row, CELL_EDITING);
        begin_edit(row);
      }
      break;
    default: SetCellState(sheet, row, CELL_CURRENT); break;
  }
}

void PropSheetSideHeaderClick(WIDGET_REC *sheet, int64_t shown_row, int modifiers) {
  auto &p = part(sheet);
  // Without multiple selection, every click counts as a plain one.
  if (!p.multiple) modifiers = 0;
  const bool toggle = modifiers & kPropSheetToggle, range = modifiers & kPropSheetRange;
  const int64_t i = PropSheetRowToIndex(sheet, shown_row);
  if (i < 0) return;
  int64_t a = p.anchor_row, e = p.end_row;
  // The anchor stays and only the far end moves: with anchor 3 and end 7, a click on 1 clears 3 to
  // 7 and selects 1 to 3.
  if (range && !toggle) {
    PropSheetSelectRows(sheet, a, e, 0, 2);
    PropSheetSelectRows(sheet, std::min(i, a), std::max(i, a), 0, 1);
    e = i;
  } else if (toggle && !range) {
    PropSheetSelectIndex(sheet, i, 3);
    a = e = i;
  } else {
    // Reached by a plain click and by one with both modifiers; the latter also selects this row
    // alone, but then drops the current cell below.
    PropSheetSelectRows(sheet, 0, -1, 0, 2);
    PropSheetSelectIndex(sheet, i, 1);
    a = i;
  }
  PropSheetRedrawParts(sheet, 2);
  // Must be stored before PropSheetActivateCell, which sets both fields itself when the cell was
  // idle.
  p.anchor_row = a;
  p.end_row = e;
  if (!toggle && !range) {
    // Activating the row that is already current would push its cell on into editing, so it is
    // left alone.
    if (i != p.cur_property) {
      // No current component is -1, which falls back to the first column.
      const int64_t column = std::max<int64_t>(p.cur_component, 0);
      PropSheetActivateCell(sheet, column, shown_row);
      PropSheetFocusCell(sheet, column, shown_row);
    }
    return;
  }
  // A toggle or range click leaves no cell current, so its select event carries no row.
  SetCellState(sheet, p.cur_info, CELL_IDLE);
  PropSheetSetCurrent(sheet, 1, -1, 1, -1);
  PropSheetRedrawParts(sheet, 1);
  PropSheetQueueSelectEvent(sheet, nullptr);
}

int GridGetCell(const jix::Grid &grid, jix::GridCell *cell) {
  if (!grid.cell(cell)) cell->visible = 0;
  if (cell->column < grid.first_visible_column()) {
    cell->left = cell->top = cell->right = cell->bottom = 0;
    cell->visible = 0;
  }
  return cell->visible;
}

// Walks from the first visible cell, moving on by at most one column and one row per pass, until
// both are found or the cell is no longer visible.
void PropSheetCellAtPoint(const jix::Grid &grid, int side_width, int top_height, int grid_width, int grid_height,
                          int x, int y, int64_t *column, int64_t *shown_row) {
  *column = *shown_row = -1;
  x -= side_width;
  y -= top_height;
  bool find_column = true, find_row = true;
  // A direction out of range is not searched and keeps -1, while the other can still be found: a
  // point in the side header gives a row without a column.
  if (x <= 0 || x > grid_width) find_column = false;
  if (y <= 0 || y > grid_height) find_row = false;
  jix::GridCell cell;
  cell.column = grid.first_visible_column();
  cell.row = grid.top_row();
  GridGetCell(grid, &cell);
  while (cell.visible && (find_column || find_row)) {
    // A point left of or above every cell would hold the walk for ever.
    const int64_t was_column = cell.column, was_row = cell.row;
    const bool searching_column = find_column, searching_row = find_row;
    if (find_column && x >= cell.left) {
      // A cell's right edge still belongs to it, whereas its bottom edge already belongs to the
      // next row.
      if (x > cell.right) {
        ++cell.column;
      } else {
        find_column = false;
        // A point past the last column is no cell at all, so a row found earlier is dropped too.
        if (cell.column >= grid.columns()) {
          *column = *shown_row = -1;
          return;
        }
        *column = cell.column;
      }
    }
    if (find_row && y >= cell.top) {
      if (y >= cell.bottom) {
        ++cell.row;
      } else {
        find_row = false;
        if (cell.row >= grid.rows()) {
          *column = *shown_row = -1;
          return;
        }
        *shown_row = cell.row;
      }
    }
    if (cell.column == was_column && cell.row == was_row && find_column == searching_column &&
        find_row == searching_row)
      break;
    GridGetCell(grid, &cell);
  }
}
