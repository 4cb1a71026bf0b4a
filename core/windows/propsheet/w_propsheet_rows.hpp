// The property sheet's cells as the user clicks them: each row's cell state
// (idle, current, editing), the current cell, a click on a cell and a click
// on a row header with the selection it makes (plain, toggle, range), and
// the WIDGET_PROPSHEET_SELECT events queued. The editors of the native
// sheet follow through two hooks: re-arrange an editor for its row's state,
// and begin editing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "widgets/wid_propsheet.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys.hpp"

// Cell states.
enum { CELL_IDLE = 0, CELL_CURRENT = 1, CELL_EDITING = 2 };
// Modifier bits of a row-header click.
constexpr int kPropSheetToggle = 1, kPropSheetRange = 2;

namespace jix::propsheet {
class SheetEditor;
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

// ---- The realized sheet's rows --------------------------------------------

// Calls f(row) for every row record of every component of the sheet,
// shown or not; f returns true to stop. The row it stopped at, or null.
template <class F> PROPERTY_INFO *PropSheetFindRow(WIDGET_REC *sheet, F f) {
  PROPSHEET_CACHE_LIST *list = sheet->area.propsheet.components;
  for (int64_t c = 0; list && c < list->count; ++c) {
    PROPSHEET_CACHE *e = PropSheetCacheListGet(list, c);
    for (int64_t k = 0; e && e->properties && k < e->properties->count; ++k)
      if (PROPERTY_INFO *row = PropertyListGet(e->properties, k); row && f(row)) return row;
  }
  return nullptr;
}

// Gives every shown row of every component its editor (full: the grid's
// rows and columns start from none); rows no longer shown lose theirs.
void PropSheetRealizeRows(WIDGET_REC *sheet, bool full);
// The row's editor for its cell type (an empty cell for a property that
// its own component hides); an editor of another cell type is replaced.
// -720 when none can be made.
jix::winsys::WindowId RealizeProperty(WIDGET_REC *sheet, PROPERTY_INFO *row, int64_t shown_row);
// The editor of a row of a realized sheet, or null.
jix::propsheet::SheetEditor *PropSheetEditorOf(PROPERTY_INFO *row);
// Makes the editor of the cell type for the row (null when it cannot).
std::unique_ptr<jix::propsheet::SheetEditor> MakeSheetEditor(WIDGET_REC *sheet, PROPERTY_INFO *row,
                                                             int64_t shown_row, int cell_type);
// The editors' answer to the end of editing: the row goes back to current
// (when it is the current cell) or idle.
void PropertyEditDone(jix::winsys::WindowId window);
PROPERTY_INFO *PropertyInfoFromWindow(jix::winsys::WindowId window);
// The keyboard focus to the cell's editor when its row is editable, else
// to the grid.
void PropSheetFocusCell(WIDGET_REC *sheet, int64_t column, int64_t shown_row);
// A press at (x, y) of the sheet window: the cell there is activated.
void PropSheetActivateCellAt(WIDGET_REC *sheet, int x, int y);
// A right-button release at (x, y) of the window (the sheet window or a
// window inside it): 1 when a WIDGET_CONTEXT event was queued (CONTEXT_EVENTS).
int PropSheetHandleRightUp(jix::winsys::WindowId window, int x, int y);
// Every property of every component read again, then the sheet refreshed.
void PropSheetRefreshAll(WIDGET_REC *sheet);
// SET_VALUE (slot 172): the components from the staged object references;
// a realized sheet gets its rows again.
void JIX_WSI_SetValuePropertySheet(WIDGET_REC *sheet);
// The text of a cell that has no editor (the grid paints it).
std::string PropSheetCellText(PROPERTY_INFO *row);
