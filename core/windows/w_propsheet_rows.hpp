// The property sheet's cells as the user clicks them: each row's cell state
// (idle, current, editing), the current cell, a click on a cell and a click
// on a row header with the selection it makes (plain, toggle, range), and
// the WIDGET_PROPSHEET_SELECT events queued. The editors of the native
// sheet follow through two hooks: re-arrange an editor for its row's state,
// and begin editing. Main thread only.
#pragma once

#include <cstdint>

#include "widgets/wid_propsheet.hpp"
#include "windows/wid_w_grid.hpp"

// Cell states.
enum { CELL_IDLE = 0, CELL_CURRENT = 1, CELL_EDITING = 2 };
// Modifier bits of a row-header click.
constexpr int kPropSheetToggle = 1, kPropSheetRange = 2;

namespace jix::propsheet {
// What the native sheet does for a row's editor; null: nothing.
struct EditorHooks {
  void (*place)(PROPERTY_INFO *row) = nullptr;       // the state changed
  void (*begin_edit)(PROPERTY_INFO *row) = nullptr;  // posted: editing begins
};
EditorHooks &editor_hooks();
}  // namespace jix::propsheet

// Sets the row's cell state (a row of another cell stops being current);
// without a row, no cell is current.
void SetCellState(WIDGET_REC *sheet, PROPERTY_INFO *row, int state);
// A click on the cell of a column and shown row: idle becomes current with
// its row alone selected (one select event), current becomes editing when
// the property is editable, editing becomes current.
void PropSheetActivateCell(WIDGET_REC *sheet, int64_t column, int64_t shown_row);
// A click on the header of a shown row with the modifier bits (counted
// only with MULTIPLE_PROPERTIES).
void PropSheetSideHeaderClick(WIDGET_REC *sheet, int64_t shown_row, int modifiers);

// The place of a cell in the grid; a cell left of the first shown column is
// not visible. The visible flag.
int GridGetCell(const jix::Grid &grid, jix::GridCell *cell);
// The column and shown row under (x, y) of the sheet, whose side header is
// side_width wide and top header top_height high over a grid of the client
// size given; -1 for each not found.
void PropSheetCellAtPoint(const jix::Grid &grid, int side_width, int top_height, int grid_width, int grid_height,
                          int x, int y, int64_t *column, int64_t *shown_row);
