// The realized sheet's rows: their editors, the end of editing, the focus,
// presses and right clicks in the sheet's windows, SET_VALUE and the
// refreshes (see w_propsheet_rows.hpp).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "export/jix_unwind.hpp"
#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets.hpp"
#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"

namespace ws = jix::winsys;
using namespace jix::propsheet;

namespace {

auto &part(WIDGET_REC *sheet) { return sheet->area.propsheet; }

// The sheet's editor of a cell: the editor lives as long as its window, so
// it is found again through its window for every call.
class NativeEditor final : public SheetEditor {
 public:
  NativeEditor(ws::WindowId window, int cell_type) : window_(window), cell_type_(cell_type) {}
  // When the window has already gone, the lookup yields null and nothing is destroyed a second
  // time.
  ~NativeEditor() override {
    if (PropertyEditor *e = get()) DestroyPropertyEditor(e);
  }
  NativeEditor(const NativeEditor &) = delete;
  NativeEditor &operator=(const NativeEditor &) = delete;
  ws::WindowId window() const override { return window_; }
  int cell_type() const override { return cell_type_; }
  void show_value() override {
    if (PropertyEditor *e = get()) e->show_value();
  }
  void place(const jix::GridCell *cell) override {
    PropertyEditor *e = get();
    if (!e) return;
    if (!cell) {
      e->place(nullptr);
      return;
    }
    // The grid reports edges while the editor takes a position and a size: left 120, top 40, right
    // 200, bottom 60 becomes x 120, y 40, width 80, height 20.
    const ws::Rect r{cell->left, cell->top, cell->right - cell->left, cell->bottom - cell->top};
    e->place(&r);
  }
  void enable(bool on) override {
    if (PropertyEditor *e = get()) e->enable(on);
  }
  void show(bool on) override {
    if (PropertyEditor *e = get()) e->show(on);
  }
  void begin_edit() override {
    if (PropertyEditor *e = get()) e->begin_edit();
  }
  void end_edit() override {
    if (PropertyEditor *e = get()) e->end_edit();
  }
  // The sheet's font (0: the toolkit's default).
  void set_font(uint64_t font) override {
    PropertyEditor *e = get();
    if (!e) return;
    ws::FontSpec spec;
    e->set_font(PropSheetFontSpec(font, &spec) ? &spec : nullptr);
  }
  void focus() override {
    PropertyEditor *e = get();
    if (!e) return;
    // An editor with a main control passes the focus on to it; otherwise its own window takes the
    // focus.
    const ws::WindowId main = e->main_control();
    ws::set_focus(main ? main : window_);
  }

 private:
  // Null once the window no longer leads to an editor, or leads to one whose own window is a
  // different one. Callers test for null, so a call after the window's end does nothing.
  PropertyEditor *get() const {
    PropertyEditor *e = PropertyEditorFromWindow(window_);
    return e && e->window() == window_ ? e : nullptr;
  }
  ws::WindowId window_;
  int cell_type_;
};

// Cuts the row's tie to its editor and destroys the editor; a row without one is left alone. Any
// SheetEditor pointer taken earlier for this row dangles afterwards.
void drop_editor(WIDGET_REC *sheet, PROPERTY_INFO *row) {
  SheetNative *n = PropSheetNative(sheet);
  if (!row->editor) return;
  // Compared while row->editor still holds the window, so the sheet does not keep naming an editor
  // that is about to go.
  if (part(sheet).edit_window == row->editor) part(sheet).edit_window = 0;
  const auto window = static_cast<ws::WindowId>(row->editor);
  row->editor = 0;
  // Erasing the map entry runs the NativeEditor destructor, which destroys the editor behind it.
  // The row's field is already 0 by then, so a lookup through the row finds nothing half
  // destroyed.
  if (n) n->editors.erase(window);
}

// Every editor of the sheet goes (its rows are about to).
void drop_all_editors(WIDGET_REC *sheet) {
  // The callback drops the editor and returns false for every row, so the search never reports a
  // match and goes on through the rows.
  PropSheetFindRow(sheet, [sheet](PROPERTY_INFO *row) {
    drop_editor(sheet, row);
    return false;
  });
}

// Gives each shown row of one component an editor and takes the editors of hidden rows away. Shown
// rows are numbered without gaps: with rows A shown, B hidden and C shown, A gets 0 and C gets 1,
// and the grid is set to 2 rows. A component that is absent or has no properties counts as success
// and leaves the grid's row count as it was.
bool realize_component(WIDGET_REC *sheet, int64_t column) {
  PROPSHEET_CACHE *e = PropSheetCacheListGet(part(sheet).components, column);
  if (!e || !e->properties) return true;
  bool all = true;
  int64_t shown = 0;
  for (int64_t k = 0; k < e->properties->count; ++k) {
    PROPERTY_INFO *row = PropertyListGet(e->properties, k);
    if (!row) continue;
    if (row->row_flags & ROW_SHOWN)
      all = RealizeProperty(sheet, row, shown++) != ws::kNoWindow && all;
    else
      drop_editor(sheet, row);
  }
  if (SheetNative *n = PropSheetNative(sheet)) n->grid->set_size(n->grid->columns(), shown);
  return all;
}

}  // namespace

namespace jix::propsheet {

// The message carries only the code; the editor's window waits in pending_begin. That is a single
// slot, so a second post before the first arrives replaces the window, and the later message then
// finds nothing pending.
void PropSheetPostBeginEdit(PROPERTY_INFO *row) {
  SheetNative *n = PropSheetNative(row->sheet);
  if (!n || !row->editor) return;
  ws::Message m;
  m.kind = ws::MsgKind::kUser;
  m.code = kBeginEditCode;
  m.window = n->sheet;
  n->pending_begin = static_cast<ws::WindowId>(row->editor);
  ws::post_message(n->sheet, m);
}

}  // namespace jix::propsheet

namespace {

// Ends the row's editing state: the sheet's current row goes back to CELL_CURRENT, any other to
// CELL_IDLE. False when there is no row or it belongs to no sheet.
bool edit_done_call(PROPERTY_INFO *row) {
  if (!row || !row->sheet) return false;
  SetCellState(row->sheet, row, row == part(row->sheet).cur_info ? CELL_CURRENT : CELL_IDLE);
  return true;
}

// The calls are set once per process and capture nothing, so they serve all sheets; each call
// finds its sheet from the row or window it is given.
void install_editor_calls() {
  static bool done = false;
  if (done) return;
  done = true;
  EditorSheetCalls &calls = editor_sheet_calls();
  calls.edit_done = [](PROPERTY_INFO *row) { edit_done_call(row); };
  calls.right_up = [](ws::WindowId window, int x, int y) { return PropSheetHandleRightUp(window, x, y) != 0; };
}

}  // namespace

namespace jix::propsheet {
// The sheet window's posted begin of editing (w_propsheet_window.cpp).
void PropSheetPostedBeginEdit(WIDGET_REC *sheet) {
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  const ws::WindowId window = n->pending_begin;
  // Cleared before editing begins, so one post starts editing at most once.
  n->pending_begin = ws::kNoWindow;
  PROPERTY_INFO *row = PropertyInfoFromWindow(window);
  auto it = n->editors.find(window);
  // Between posting and arrival the row may have left the editing state or lost its editor; either
  // way the message is dropped.
  if (row && row->cell_state == CELL_EDITING && it != n->editors.end()) it->second->begin_edit();
}
}  // namespace jix::propsheet

SheetEditor *PropSheetEditorOf(PROPERTY_INFO *row) {
  if (!row || !row->editor) return nullptr;
  SheetNative *n = PropSheetNative(row->sheet);
  if (!n) return nullptr;
  auto it = n->editors.find(static_cast<ws::WindowId>(row->editor));
  return it == n->editors.end() ? nullptr : it->second.get();
}

std::unique_ptr<SheetEditor> MakeSheetEditor(WIDGET_REC *sheet, PROPERTY_INFO *row, int64_t shown_row,
                                             int cell_type) {
  // The new editor becomes a child of the grid's window, so the sheet must be realized first. The
  // caller owns the result and must keep it, since destroying it destroys the editor too.
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return nullptr;
  install_editor_calls();
  EditorContext context;
  context.sheet = sheet;
  context.row = row;
  context.parent = n->grid_window;
  context.popup_owner = n->popup_owner;
  context.shown_row = static_cast<int>(shown_row);
  PropertyEditor *e = MakePropertyEditor(cell_type, context);
  if (!e) return nullptr;
  return std::make_unique<NativeEditor>(e->window(), cell_type);
}

// Brings the grid's size and the editors in line with the rows' shown state. With full the grid is
// first emptied to 0 by 0, and it stays so when the sheet has no component list.
void PropSheetRealizeRows(WIDGET_REC *sheet, bool full) {
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  if (full) n->grid->set_size(0, 0);
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  if (!list) return;
  PropSheetUpdateShown(list);
  // The column count is set before the components are gone through, because realize_component
  // passes the grid's present column count back when it sets the rows.
  n->grid->set_size(list->count, n->grid->rows());
  for (int64_t c = 0; c < list->count; ++c) realize_component(sheet, c);
}

// Gives the row an editor that fits its present cell type and returns the editor's window. An
// editor of the right type is kept, and only its font, value and enabling are brought up to date,
// so repeated calls are cheap on windows. The cell type must be settled first, since the choice
// between keeping and replacing rests on it.
ws::WindowId RealizeProperty(WIDGET_REC *sheet, PROPERTY_INFO *row, int64_t shown_row) {
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return ws::kNoWindow;
  const bool own = PropertyInfoIsShown(row) != 0;
  // A property shown again in its own component takes its property type's
  // cell type back, whether or not it was read again meanwhile.
  if (own && row->cell_type == 0) {
    PropertyInfoSetCellType(row);
    PropertyInfoInstallHandlers(row);
  }
  // A row that is not shown in its own right gets the empty cell, type 0; the zero also marks it
  // for taking its type back above.
  if (!own) row->cell_type = 0;
  // An editor made for another cell type (the empty cell of a property
  // now shown, or a type that changed) is replaced.
  if (SheetEditor *e = PropSheetEditorOf(row); e && e->cell_type() != row->cell_type) drop_editor(sheet, row);
  // A window number without an entry in the editors map is stale; zeroing it lets a new editor be
  // made below.
  if (row->editor && !PropSheetEditorOf(row)) row->editor = 0;
  if (!row->editor) {
    if (row->cell_type < 0 || row->cell_type > CELL_USERDEF)
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "RealizeProperty(): invalid cell type.");
    std::unique_ptr<SheetEditor> e = MakeSheetEditor(sheet, row, shown_row, row->cell_type);
    if (e) {
      row->editor = e->window();
      n->editors[e->window()] = std::move(e);
    }
  }
  SheetEditor *e = PropSheetEditorOf(row);
  if (!e) {
    JIX_Message(JIX_M_WIDGET_PSNOREALIZECELL, MSG_LONGJMP, row->identifier ? row->identifier : "");
    return ws::kNoWindow;
  }
  e->set_font(sheet->font);
  e->show_value();
  // Both must hold: a disabled sheet window keeps even an editable property's editor disabled.
  e->enable(ws::window_enabled(n->sheet) && PropertyInfoIsEditable(row));
  return e->window();
}

// Accepts the editor's window or one below it, since the walk up to the sheet reports the editor
// it passes. Null when no sheet or no editor is found on the way.
PROPERTY_INFO *PropertyInfoFromWindow(ws::WindowId window) {
  ws::WindowId editor = ws::kNoWindow;
  const ws::WindowId sheet_window = PropSheetWindowFromChild(window, &editor);
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  if (!sheet || !editor) return nullptr;
  return PropSheetFindRow(sheet, [editor](PROPERTY_INFO *row) { return row->editor == editor; });
}

void PropertyEditDone(ws::WindowId window) { edit_done_call(PropertyInfoFromWindow(window)); }

void PropSheetFocusCell(WIDGET_REC *sheet, int64_t column, int64_t shown_row) {
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  // The row may be null here; PropSheetEditorOf accepts that, and the focus then goes to the
  // grid's window, unless it is already there.
  PROPERTY_INFO *row = PropSheetCacheGetProperty(part(sheet).components, column, shown_row, 1);
  SheetEditor *e = PropSheetEditorOf(row);
  if (e && PropertyInfoIsEditable(row))
    e->focus();
  else if (ws::focus_window() != n->grid_window)
    ws::set_focus(n->grid_window);
}

void PropSheetActivateCellAt(WIDGET_REC *sheet, int x, int y) {
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  // The grid's cells lie in its window, which holds both headers.
  int gx = 0, gy = 0, sx = 0, sy = 0, width = 0, height = 0;
  ws::client_origin(n->grid_window, &gx, &gy);
  ws::client_origin(n->sheet, &sx, &sy);
  ws::client_size(n->grid_window, &width, &height);
  int64_t column = -1, shown_row = -1;
  // The point is moved from sheet to grid coordinates: with the sheet's origin at 100, 200 and the
  // grid's at 104, 206, the point 50, 30 becomes 46, 24.
  PropSheetCellAtPoint(*n->grid, 0, 0, width, height, x - (gx - sx), y - (gy - sy), &column, &shown_row);
  PropSheetActivateCell(sheet, column, shown_row);
}

// Returns 1 when a context event was queued and 0 when the widget has not asked for them. The
// point comes relative to the given window and is queued relative to the sheet: 5, 6 in a window
// at 300, 250 under a sheet at 100, 200 gives 205, 56.
int PropSheetHandleRightUp(ws::WindowId window, int x, int y) {
  const ws::WindowId sheet_window = PropSheetWindowFromChild(window, nullptr);
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  if (!sheet) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "HandleRightUp()");
  if (!(sheet->options & WOPT_CONTEXT_EVENTS)) return 0;
  int wx = 0, wy = 0, sx = 0, sy = 0;
  ws::client_origin(window, &wx, &wy);
  ws::client_origin(sheet_window, &sx, &sy);
  PropSheetQueueContextEvent(sheet, x + wx - sx, y + wy - sy);
  return 1;
}

// Reads the components' properties again, stopping at the first that reports failure, then
// refreshes the display. The temporary is released on both paths, as a message raised while
// reading leaves by exception.
void PropSheetRefreshAll(WIDGET_REC *sheet) {
  JIX_VPTR one = JIX_GettmpInt(1);
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  try {
    for (int64_t i = 0; list && i < list->count; ++i)
      if (!PropSheetRefreshProperties(sheet, list->data[i], one, MSG_LONGJMP, nullptr)) break;
  } catch (...) {
    JIX_Deltmp(one);
    throw;
  }
  JIX_Deltmp(one);
  PropSheetRefresh(sheet);
}

void PropSheetRefresh(WIDGET_REC *sheet) {
  auto &p = part(sheet);
  if (!p.components || !PropSheetCacheListGet(p.components, 0)) return;
  SheetNative *n = PropSheetNative(sheet);
  if (n)
    PropSheetRealizeRows(sheet, false);
  else
    PropSheetUpdateShown(p.components);
  PROPERTY_INFO *row = p.cur_property >= 0 && p.cur_component >= 0
                           ? PropSheetCacheGetProperty(p.components, p.cur_component, p.cur_property, 0)
                           : nullptr;
  // The current property may just have been hidden. Its cell is set idle before the selection is
  // cleared to -1, -1, so no hidden row stays current.
  if (row && !(row->row_flags & ROW_SHOWN)) {
    if (n) SetCellState(sheet, row, CELL_IDLE);
    PropSheetSetCurrent(sheet, 1, -1, 1, -1);
    p.cur_info = nullptr;
  }
  if (!n) return;
  PropSheetRelayout(n->sheet);
  PropSheetRedrawParts(sheet, kRedrawTopHeader | kRedrawSideHeader);
}

void JIX_WSI_SetValuePropertySheet(WIDGET_REC *sheet) {
  if (!sheet || sheet->type != WIDGET_T_PROPERTYSHEET)
    JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "SET_VALUE");
  // Editing state, current row and editors are cleared while the old rows still exist, because
  // dropping an editor writes to its row. Only then may the model replace the rows.
  SetCellState(sheet, nullptr, CELL_IDLE);
  part(sheet).cur_info = nullptr;
  drop_all_editors(sheet);
  SheetNative *n = PropSheetNative(sheet);
  try {
    PropSheetModelSetValue(sheet, jix::widget_create_args().value);
  } catch (const jix::MessageUnwind &) {
    // The sheet is left without components: no rows, no columns.
    if (n) {
      PropSheetRealizeRows(sheet, true);
      PropSheetRelayout(n->sheet);
    }
    throw;
  }
  if (!n) return;
  PropSheetRealizeRows(sheet, true);
  // The new value starts at the top row, and the name column is fitted before the relayout so that
  // the layout uses the new width.
  n->grid->set_top_row(0);
  BestFitNameColumn(sheet);
  PropSheetRelayout(n->sheet);
}

// The cell's value as text, at most 255 characters; cell types not listed give an empty string.
// Non-integer numbers show up to 14 significant digits without trailing zeros: 2.50 gives "2.5"
// and 2.0 gives "2".
std::string PropSheetCellText(PROPERTY_INFO *row) {
  char buffer[256] = "";
  switch (row->cell_type) {
    case CELL_NUMBER:
    case CELL_NUMBER_STEP:
    case CELL_NUMBER_RANGE:
      if (row->prop_type == PROPTYPE_INTEGER)
        std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(PropertyInfoGetInteger(row)));
      else
        std::snprintf(buffer, sizeof buffer, "%.14g", PropertyInfoGetDouble(row));
      break;
    case CELL_STRING: PropertyInfoGetString(row, buffer, sizeof buffer); break;
    case CELL_USERDEF: PropertyInfoGetUserdefText(row, buffer, sizeof buffer); break;
    default: break;
  }
  return buffer;
}
