// The property sheet's windows (see w_propsheet_window.hpp).
#include "windows/propsheet/w_propsheet_window.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "export/jix_unwind.hpp"
#include "runtime/memory/process_lifetime.hpp"
#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets.hpp"
#include "windows/controls/w_controls.hpp"
#include "windows/native/w_geometry.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_sample.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/layer/winsys_backend.hpp"

namespace ws = jix::winsys;

namespace jix::propsheet {
namespace {

// Creates, lays out, paints and tears down the windows of a property sheet. A process-wide table
// maps each sheet record to its native part: the windows, the grid, the editors and the drag
// state. PropSheetRealize fills an entry, and the destroy message removes it. Window messages and
// grid notifications carry the widget's id, from which the sheet is looked up again each time.
// Size, divider and column changes lead to PropSheetLayout, which sizes the grid, then shows and
// places the editors over their cells and repaints the background; a flag keeps notifications
// during a layout from starting another one.
std::map<const WIDGET_REC *, SheetNative> &natives() {
  static ProcessLifetime<std::map<const WIDGET_REC *, SheetNative>> table;
  return *table;
}

auto &part(WIDGET_REC *sheet) { return sheet->area.propsheet; }

bool g_registered = false;
int g_sheet_windows = 0;  // sheet windows alive: the fill table's users
std::string &fail_next_paint() {
  static ProcessLifetime<std::string> what;
  return *what;
}

constexpr int kSizeWeCursor = 32644;


// Null is possible; the callers test it before reading through it.
PROPSHEET_CACHE_LIST *components(WIDGET_REC *sheet) { return part(sheet).components; }

// The sheet window's client area holds its own border: the panes lie that
// far inside it.
int border(const WIDGET_REC *sheet) { return PropSheetBorderInset(sheet) / 2; }

// The row of component 0 at the shown row, or null.
PROPERTY_INFO *name_row(WIDGET_REC *sheet, int64_t shown_row) {
  return components(sheet) ? PropSheetCacheGetProperty(components(sheet), 0, shown_row, 1) : nullptr;
}

// Grey when the whole sheet window is disabled or when the caller asks for it.
uint32_t label_text_colour(WIDGET_REC *sheet, bool grey) {
  const bool enabled = ws::window_enabled(sheet->top_window);
  return JIX_WinGetSysColor(!enabled || grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
}

// The grid's paint requests: the labels' texts and looks; the cells are
// the editors' (the grid draws none of them while an editor covers it).
void paint(WIDGET_REC *sheet, GridPart part_of, GridNotification &r) {
  // A requested failure strikes one paint: the text is copied and the request cleared before the
  // message is raised, since that call may not come back here.
  if (!fail_next_paint().empty()) {
    const std::string what = fail_next_paint();
    fail_next_paint().clear();
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, what.c_str());
  }
  switch (part_of) {
    case GridPart::kColumnLabels: {
      char label[256];
      PropSheetComponentLabel(sheet, r.column, label, sizeof label);
      if (r.text) *r.text = label;
      // Look 2 marks the current component's column; further down it marks the selected rows.
      r.label_look = r.column == part(sheet).cur_component ? 2 : 1;
      r.background = JIX_WinGetSysColor(COLOR_BTNFACE);
      r.text_colour = label_text_colour(sheet, false);
      break;
    }
    case GridPart::kRowLabels: {
      PROPERTY_INFO *row = name_row(sheet, r.row);
      if (!row) break;
      // Row names are cut to 255 characters, as many as the label buffer above can hold.
      if (r.text) *r.text = std::string(row->name).substr(0, 255);
      r.background = JIX_WinGetSysColor(COLOR_BTNFACE);
      // The names come from component 0, so its sensitivity greys a name only when it is the sole
      // component. The list can be read without a test here, because name_row found a row in it.
      const bool grey = components(sheet)->count == 1 && !PropertyInfoIsSensitive(row);
      r.text_colour = label_text_colour(sheet, grey);
      r.label_look = (row->row_flags & ROW_SELECTED) ? 2 : 1;
      break;
    }
    case GridPart::kGrid: {
      PROPERTY_INFO *row = components(sheet) ? PropSheetCacheGetProperty(components(sheet), r.column, r.row, 1)
                                             : nullptr;
      r.background = JIX_WinGetSysColor(COLOR_WINDOW);
      // Tells the grid that an editor covers this cell. The text is supplied only for cells
      // without one, so it is not drawn twice.
      r.editing = row && row->editor ? 1 : 0;
      if (row && !row->editor && r.text) *r.text = PropSheetCellText(row);
      break;
    }
  }
}

// The grid's notifications, delivered through the layer's catch point.
void grid_notify(void *owner, GridPart part_of, GridNotification &r) {
  // The owner value is the widget id and not a pointer, so a notification for a sheet that is no
  // longer registered finds nothing and stops at the test below.
  WIDGET_REC *sheet = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(reinterpret_cast<uintptr_t>(owner)));
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  switch (r.code) {
    case GridCode::kPaint: paint(sheet, part_of, r); break;
    case GridCode::kMouse:
    case GridCode::kDoubleClick:
      // A press on a row's name: 0x2 (Ctrl) toggles, 0x1 (Shift) extends.
      if (part_of == GridPart::kRowLabels && r.button == 1 && r.row >= 0)
        PropSheetSideHeaderClick(
            sheet, r.row,
            ((r.modifiers & 0x2u) ? kPropSheetToggle : 0) | ((r.modifiers & 0x1u) ? kPropSheetRange : 0));
      break;
    case GridCode::kColumnWidth:
      // Widths reported while PropSheetLayout runs are skipped. Taking them would replace the
      // chosen value width with the fitted column width and start a layout inside a layout.
      if (part_of == GridPart::kColumnLabels && !n->laying_out && r.key > 0) {
        PropSheetValueWidth(sheet) = static_cast<int>(r.key);
        PropSheetRelayout(n->sheet);
      }
      break;
    default: break;
  }
}

// Takes the native part down in order: the rows forget their editors before these are destroyed,
// and the entry is erased last because n refers into it. A sheet without an entry is left alone,
// so a second call does no harm.
void destroy_native(WIDGET_REC *sheet) {
  auto it = natives().find(sheet);
  if (it == natives().end()) return;
  SheetNative &n = it->second;
  PropSheetFindRow(sheet, [](PROPERTY_INFO *row) {
    row->editor = 0;
    return false;
  });
  n.editors.clear();
  n.grid.reset();
  if (n.popup_owner) ws::destroy_window(n.popup_owner);
  natives().erase(it);
}

// The divider and the wheel; a press in a cell (the sheet sees every press
// in its windows first).
long pointer(WIDGET_REC *sheet, SheetNative &n, ws::WindowId window, const ws::Message &message) {
  // The divider's place is counted inside the border.
  ws::Message m = message;
  // The copy m counts from inside the border for the divider tests, while message keeps the
  // window's own coordinates, which the cell and right-button calls below are given.
  m.x -= border(sheet);
  m.y -= border(sheet);
  switch (m.kind) {
    case ws::MsgKind::kMouseMove:
      if (n.divider_drag) {
        // During a drag the width is stored and the header resized at each move; the full layout
        // waits for the button release.
        PropSheetNameWidth(sheet) = static_cast<int16_t>(m.x);
        // The header's edge follows the pointer; the columns follow on release.
        n.grid->set_label_sizes(std::max(0, m.x - PropSheetPanes(sheet, {}).side.left), part(sheet).row_height);
        PropSheetPaintBackground(n.sheet, 1);
        return 0;
      }
      // Without a drag the move only updates the hover state and the cursor; 0 drops the cursor
      // again away from the divider.
      n.divider_hover = PropSheetOnDivider(sheet, m.x, m.y);
      ws::set_window_cursor(window, n.divider_hover ? ws::standard_cursor(kSizeWeCursor) : 0);
      return 1;
    case ws::MsgKind::kButtonDown:
      if (m.button != ws::kButtonLeft) return 1;
      if (PropSheetOnDivider(sheet, m.x, m.y)) {
        n.divider_hover = n.divider_drag = true;
        // With the mouse captured, moves and the release still arrive when the pointer leaves the
        // window; otherwise the drag could stay on.
        ws::capture_mouse(window);
        return 0;
      }
      // The cell is activated, but the result is 1, as for messages not used here, so the press is
      // not swallowed.
      PropSheetActivateCellAt(sheet, message.x, message.y);
      return 1;
    case ws::MsgKind::kButtonUp:
      if (m.button == ws::kButtonRight) return PropSheetHandleRightUp(window, message.x, message.y) ? 0 : 1;
      if (m.button != ws::kButtonLeft || !n.divider_drag) return 1;
      // The drag ends before the layout runs, so moves arriving later count as hovering again.
      n.divider_drag = false;
      ws::release_capture();
      PropSheetRelayout(n.sheet);
      PropSheetPaintBackground(n.sheet, 2);
      return 0;
    case ws::MsgKind::kWheel: {
      const int64_t top = n.grid->top_row();
      const int64_t next = PropSheetWheelTopRow(top, m.wheel, n.grid->rows(), n.grid->visible_rows());
      // At either end of the rows the wheel changes nothing, and the editors are not touched. The
      // message counts as used in both cases.
      if (next != top) {
        n.grid->set_top_row(next);
        PropSheetShowEditors(sheet);
        PropSheetPlaceEditors(sheet);
      }
      return 0;
    }
    default: return 1;
  }
}

}  // namespace

// An entry without a grid counts as none, so callers may use n->grid untested once they have a
// result. Null is accepted, which lets the result of PropSheetFromWindow be passed straight in.
// The pointer stays good until destroy_native erases the entry, because a std::map does not move
// its elements.
SheetNative *PropSheetNative(const WIDGET_REC *sheet) {
  if (!sheet) return nullptr;
  auto it = natives().find(sheet);
  return it == natives().end() || !it->second.grid ? nullptr : &it->second;
}

bool PropertySheetClassesRegistered() { return g_registered; }

bool PropSheetFontSpec(uint64_t font, ws::FontSpec *spec) {
  // The number is the address of a font record; for 0 the spec is left as it was.
  const auto *f = reinterpret_cast<const JIX_WIN_FONT *>(font);
  if (!f) return false;
  *spec = JIX_WinFontSpec(f->attrs, f);
  return true;
}

// Null or an empty text cancels a pending failure.
void PropSheetFailNextPaint(const char *what) { fail_next_paint() = what ? what : ""; }

}  // namespace jix::propsheet

using namespace jix::propsheet;

// ---- Classes ------------------------------------------------------------------

bool RegisterPropertySheetClasses() {
  // Window classes are names given at creation here: what stays is the
  // once-per-process flag.
  if (g_registered) return true;
  g_registered = true;
  return true;
}

void UnregisterPropertySheetClasses() {
  if (!g_registered) return;
  g_registered = false;
  // Sheets still alive at exit give their table back with their windows.
  while (g_sheet_windows > 0) {
    // Counted down together with the release: a destroy message that comes later finds 0 and does
    // not release a second time.
    --g_sheet_windows;
    PropSheetFillTableRelease();
  }
}

// ---- From windows to the sheet ----------------------------------------------

WIDGET_REC *PropSheetFromWindow(ws::WindowId window) {
  // The class is tested before the window's word is read, since in a popup the same word holds a
  // window and not a widget id.
  if (!window || strcasecmp(ws::window_class(window).c_str(), kSheetClass) != 0) return nullptr;
  const int64_t id = ws::window_word(window);
  WIDGET_REC *w = id ? JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(id)) : nullptr;
  // The type test keeps an id that belongs to another kind of widget from being used as a sheet.
  return w && w->type == WIDGET_T_PROPERTYSHEET ? w : nullptr;
}

// Climbs from any window inside a sheet to the sheet itself and reports the editor met on the way.
// When no sheet is found the result is kNoWindow, yet editor may already be set, so callers should
// test the result first.
ws::WindowId PropSheetWindowFromChild(ws::WindowId window, ws::WindowId *editor) {
  static const char *const kEditors[] = {"JIX_PropertyEditClass",       "JIX_PropertyNumberClass",
                                         "JIX_PropertyEnumComboClass",  "JIX_PropertyDrawComboClass",
                                         "JIX_PropertyColorComboClass", "JIX_PropertyFillComboClass",
                                         "JIX_PropertyCustomEditClass"};
  static const char *const kPopups[] = {"JIX_PropertyEditPopupClass", "JIX_PropertyNumberPopupClass",
                                        "JIX_PropertyEnumComboPopupClass", "JIX_PropertyDrawComboPopupClass",
                                        "JIX_PropertyFillComboPopupClass"};
  if (editor) *editor = ws::kNoWindow;
  // The step limit ends the climb even if the windows led round in a circle.
  for (int guard = 0; window && guard < 64; ++guard) {
    const std::string c = ws::window_class(window);
    if (strcasecmp(c.c_str(), kSheetClass) == 0) return window;
    bool popup = false;
    for (const char *p : kPopups) popup = popup || strcasecmp(c.c_str(), p) == 0;
    if (popup) {
      // A popup stores its editor's window in its word, so the climb goes on from the editor and
      // not from the popup's parent.
      window = static_cast<ws::WindowId>(ws::window_word(window));
      if (editor) *editor = window;
      continue;
    }
    for (const char *e : kEditors)
      if (strcasecmp(c.c_str(), e) == 0 && editor) *editor = window;
    window = ws::parent_window(window);
  }
  return ws::kNoWindow;
}

// ---- Attributes ------------------------------------------------------------------

void PropSheetSetAttr(ws::WindowId sheet_window, int selector, int64_t value) {
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  if (!sheet) return;
  // Setting an attribute only stores it; a new height or width shows after the next layout.
  auto &p = part(sheet);
  SheetNative *n = PropSheetNative(sheet);
  switch (selector) {
    case kAttrRowHeight: p.row_height = static_cast<int32_t>(value); break;
    case kAttrNameWidth: PropSheetNameWidth(sheet) = static_cast<int>(value); break;
    case kAttrValueWidth: PropSheetValueWidth(sheet) = static_cast<int>(value); break;
    case kAttrDividerHover:
      if (n) n->divider_hover = value != 0;
      break;
    case kAttrDividerDrag:
      if (n) n->divider_drag = value != 0;
      break;
    // The sheet owns this window: setting 0 destroys it, just as destroy_native does.
    case kAttrPopupOwner:
      if (!n) break;
      if (value) {
        n->popup_owner = static_cast<ws::WindowId>(value);
      } else {
        if (n->popup_owner) ws::destroy_window(n->popup_owner);
        n->popup_owner = ws::kNoWindow;
      }
      break;
    default: break;
  }
}

int64_t PropSheetGetAttr(ws::WindowId sheet_window, int selector) {
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  // The answer for a window that is no sheet is also a valid value of the attributes, so 0 alone
  // does not tell the two apart.
  if (!sheet) return 0;
  auto &p = part(sheet);
  SheetNative *n = PropSheetNative(sheet);
  switch (selector) {
    case kAttrRowHeight: return p.row_height;
    case kAttrNameWidth: return PropSheetNameWidth(sheet);
    case kAttrValueWidth: return PropSheetValueWidth(sheet);
    case kAttrDividerHover: return n && n->divider_hover ? 1 : 0;
    case kAttrDividerDrag: return n && n->divider_drag ? 1 : 0;
    case kAttrPopupOwner: return n ? static_cast<int64_t>(n->popup_owner) : 0;
    // The component list's address as a number; the list stays the sheet's.
    case kAttrComponents: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p.components));
    default: return 0;
  }
}

void GridScrollToColumn(jix::Grid &grid, int64_t column) {
  // The redraw is held so that the scrolling appears in one step.
  grid.hold_redraw(true);
  grid.set_first_visible_column(column);
  grid.hold_redraw(false);
}

// ---- Realization -------------------------------------------------------------------

void PropSheetRealize(WIDGET_REC *sheet) {
  // Without a realized parent there is nowhere to create the window, and the call does nothing.
  if (!sheet || !sheet->parent || !sheet->parent->client_window) return;
  RegisterPropertySheetClasses();
  destroy_native(sheet);  // nothing of a former record at this place stays
  PropSheetRefreshAll(sheet);
  const ws::Rect r = jix::JIX_WinControlRect(sheet);
  ws::CreateParams p;
  p.class_name = kSheetClass;
  // The id goes with the window, not the record's address; PropSheetFromWindow turns it back into
  // the sheet.
  p.create_data = static_cast<std::int64_t>(sheet->id);
  p.parent = sheet->parent->client_window;
  p.proc = PropertySheetWndProc;
  p.widget_face = true;
  p.x = std::max(0, r.x);
  p.y = std::max(0, r.y);
  p.width = r.width;
  p.height = r.height;
  const ws::WindowId window = ws::create_window(p);
  if (!window) JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  // The grid fills the sheet inside its frame until the layout places it.
  const Panes panes = PropSheetPanes(sheet, {0, 0, 100, 100});
  ws::CreateParams g;
  g.class_name = kGridClass;
  g.create_data = static_cast<std::int64_t>(sheet->id);
  g.parent = window;
  g.proc = PropSheetGridProc;
  g.widget_face = true;
  g.x = panes.side.left;
  g.y = panes.top.top;
  // The grid's window starts at the side header and the top header, so it spans both headers as
  // well as the cells.
  g.width = panes.grid.right - g.x;
  g.height = panes.grid.bottom - g.y;
  const ws::WindowId grid_window = ws::create_window(g);
  std::unique_ptr<jix::Grid> grid = grid_window ? ws::make_grid(grid_window, true, true) : nullptr;
  if (!grid || !JIX_WinPropSetWidgetId(window, static_cast<JIX_LONG>(sheet->id))) {
    ws::destroy_window(window);
    JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  }
  // Until this entry has its grid, PropSheetNative returns null, so size and paint messages sent
  // while the windows are being created end early.
  SheetNative &n = natives()[sheet];
  n.sheet = window;
  n.grid_window = grid_window;
  n.grid = std::move(grid);
  // The same id that grid_notify looks up; passing the record itself would break that lookup.
  n.grid->set_notify(grid_notify, reinterpret_cast<void *>(static_cast<uintptr_t>(sheet->id)));
  n.grid->set_columns_resizable(true);
  n.grid->set_frame_shown(false);  // the sheet paints its own frame and corner
  sheet->top_window = window;
  sheet->client_window = grid_window;
  sheet->state |= WSTATE_REALIZED;
  // Lets the sheet see the mouse input of its child windows, which the divider and the cell
  // activation in pointer() depend on.
  ws::watch_child_input(window);
  PropSheetRealizeRows(sheet, true);
  n.grid->set_default_row_height(part(sheet).row_height);
  // The sheet's font for its windows (the grid's labels follow it).
  if (ws::FontSpec spec; PropSheetFontSpec(sheet->font, &spec)) ws::set_window_font(window, &spec);
  // The popup owner: a disabled tool window that is never shown.
  ws::CreateParams o;
  o.class_name = kMagicClass;
  o.proc = MagicWndProc;
  o.visible = false;
  o.role = ws::CreateParams::Role::kTool;
  o.width = o.height = 100;
  const ws::WindowId owner = ws::create_window(o);
  // If the owner could not be created, the attribute is set to 0 and the sheet goes on without
  // one.
  if (owner) ws::set_window_enabled(owner, false);
  PropSheetSetAttr(window, kAttrPopupOwner, static_cast<int64_t>(owner));
  // Checks that the window leads back to its sheet. If it does not, the destroy message cannot
  // find the sheet either, so the native part has to be removed here, before the window.
  if (!PropSheetFromWindow(window)) {
    destroy_native(sheet);
    ws::destroy_window(window);
    JIX_Message(JIX_M_WIDGET_CREATEFAIL, MSG_LONGJMP);
  }
  // The name column is fitted first, because the layout reads its width.
  BestFitNameColumn(sheet);
  PropSheetRelayout(window);
}

// ---- Layout ----------------------------------------------------------------------

void PropSheetLayout(ws::WindowId sheet_window, int width, int height) {
  // Width and height are the client area without the border, as PropSheetRelayout and the size
  // message compute them. The null result for a foreign window is passed on and ends at the test
  // below.
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  jix::Grid &grid = *n->grid;
  const int64_t nc = PropSheetComponentCount(sheet), nr = PropSheetShownRows(sheet);
  // A floor of 2 pixels keeps a zero or negative setting out of the scroll and width calculations.
  const int cw = std::max(PropSheetValueWidth(sheet), 2), rh = std::max<int>(part(sheet).row_height, 2);
  // Marks the sizes and scroll positions set below as the layout's own, so grid_notify and the
  // scroll message do not answer them with a further layout.
  n->laying_out = true;
  grid.hold_redraw(true);
  const Panes panes = PropSheetPanes(sheet, {0, 0, width, height});
  // The grid's window holds both headers: the side header's width and the
  // top header's height are its label sizes.
  const int b = border(sheet);
  // Panes are counted from inside the border; adding b turns them into client coordinates.
  ws::move_window(n->grid_window, b + panes.side.left, b + panes.top.top);
  ws::resize_client(n->grid_window, std::max(0, panes.grid.right - panes.side.left),
                    std::max(0, panes.grid.bottom - panes.top.top));
  grid.set_label_sizes(std::max(0, panes.side.width()), panes.top.height());
  // Without components the grid is a plain area of the button face.
  grid.set_cells_shown(nc > 0);
  // The cell area still includes the grid's frame, which is taken off below before the scroll bars
  // are decided.
  PaneRect area = panes.grid;
  // The grid's own frame around its cells, as the first cell's place shows.
  grid.set_size(nc, nr);
  jix::GridCell first;
  // What the first cell's position has beyond the label sizes is the frame: a left of 102 with
  // labels 100 wide gives x = 2, and the area loses 4 for both sides. This needs the label sizes
  // and the grid size set beforehand; with no cells nothing is taken off.
  if (nc > 0 && nr > 0 && grid.cell(&first)) {
    const int x = std::max(0, static_cast<int>(first.left) - grid.row_label_width());
    const int y = std::max(0, static_cast<int>(first.top) - grid.column_label_height());
    area.right -= 2 * x;
    area.bottom -= 2 * y;
  }
  const ScrollDecision d = PropSheetScrollDecision(area, cw, rh, nc, nr);
  const int column_width = PropSheetColumnWidth(area.width(), nc, cw);
  for (int64_t c = 0; c < nc; ++c) grid.set_column_width(c, column_width);
  // The end of the rows and of the columns stays in view.
  const int64_t top = PropSheetClampFirst(nr, grid.top_row(), d.rows);
  // After the sheet grows, the old first row could leave empty space below the last one; the
  // clamped value moves it back, and an unchanged value causes no scrolling.
  if (top != grid.top_row()) grid.set_top_row(top);
  const int64_t left = PropSheetClampFirst(nc, grid.first_visible_column(), d.columns);
  if (left != grid.first_visible_column()) GridScrollToColumn(grid, left);
  grid.hold_redraw(false);
  // Cleared before the editors are handled, so scrolling from here on is followed again.
  n->laying_out = false;
  PropSheetShowEditors(sheet);
  PropSheetPlaceEditors(sheet);
  PropSheetPaintBackground(sheet_window, 15);
}

void PropSheetRelayout(ws::WindowId sheet_window) {
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  if (!sheet) return;
  // The inset covers both sides, border() being half of it: a width of 400 with an inset of 4 lays
  // out 396 pixels, starting at 2.
  const int d = PropSheetBorderInset(sheet);
  PropSheetLayout(sheet_window, sheet->width - d, sheet->height - d);
}

namespace {

// Calls f(row, cell) for every shown row of every component with its cell.
template <class F> void each_cell(WIDGET_REC *sheet, F f) {
  // f must not free or reorder the lists, since the loops keep pointers into them while it runs.
  SheetNative *n = PropSheetNative(sheet);
  PROPSHEET_CACHE_LIST *list = components(sheet);
  if (!n || !list) return;
  for (int64_t c = 0; c < list->count; ++c) {
    PROPSHEET_CACHE *e = PropSheetCacheListGet(list, c);
    PROPERTY_LIST *props = e ? e->properties : nullptr;
    // The shown rows in order, counted as they come.
    for (int64_t k = 0, r = 0; props && k < props->count; ++k) {
      PROPERTY_INFO *row = props->data[k];
      if (!row || !(row->row_flags & ROW_SHOWN)) continue;
      jix::GridCell cell;
      cell.column = c;
      cell.row = r++;
      GridGetCell(*n->grid, &cell);
      f(row, cell);
    }
  }
}

}  // namespace

void PropSheetShowEditors(WIDGET_REC *sheet) {
  // Editors of cells scrolled out of view are hidden here. PropSheetPlaceEditors skips those
  // cells, so this call has to come first, or such an editor would stay at its old place.
  each_cell(sheet, [](PROPERTY_INFO *row, const jix::GridCell &cell) {
    if (SheetEditor *e = PropSheetEditorOf(row)) e->show(cell.visible != 0);
  });
}

void PropSheetPlaceEditors(WIDGET_REC *sheet) {
  // The cell is taken by value because its bottom is changed.
  each_cell(sheet, [](PROPERTY_INFO *row, jix::GridCell cell) {
    SheetEditor *e = PropSheetEditorOf(row);
    if (!e || !cell.visible) return;
    // Leaves the cell's lowest pixel row uncovered, so the grid still shows there.
    cell.bottom -= 1;
    e->place(&cell);
  });
}

void PropSheetEnableEditors(ws::WindowId sheet_window, bool enabling) {
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  if (!sheet) return;
  // The label colours depend on whether the window is enabled, so both headers are redrawn along
  // with the change.
  PropSheetRedrawParts(sheet, kRedrawTopHeader | kRedrawSideHeader);
  each_cell(sheet, [enabling](PROPERTY_INFO *row, const jix::GridCell &) {
    // Disabling reaches each editor, while enabling skips the rows that are not editable.
    if (SheetEditor *e = PropSheetEditorOf(row)) e->enable(enabling && PropertyInfoIsEditable(row));
  });
}

void PropSheetRedrawParts(WIDGET_REC *sheet, int parts) {
  SheetNative *n = PropSheetNative(sheet);
  if (!n) return;
  if (parts & kRedrawTopHeader) n->grid->redraw_labels(false);
  if (parts & kRedrawSideHeader) n->grid->redraw_labels(true);
  if (parts & kRedrawGrid) {
    // Holding and releasing the redraw makes the grid paint its cells anew.
    n->grid->hold_redraw(true);
    n->grid->hold_redraw(false);
  }
}

namespace {

// An outline of one pixel along the inside of r.
void outline(SampleCanvas &c, const SampleRect &r, std::uint32_t top_left, std::uint32_t bottom_right) {
  // Right and bottom are drawn last, so the top-right and bottom-left corners take the second
  // colour.
  c.fill_rect({r.left, r.top, r.right, r.top + 1}, top_left);
  c.fill_rect({r.left, r.top, r.left + 1, r.bottom}, top_left);
  c.fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
  c.fill_rect({r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

// The canvas is an image of the whole window; only r is shown, at the same place in the window. It
// is clipped to the image first, so callers may pass rectangles that reach past the edge, and an
// empty rest shows nothing.
void present_part(ws::WindowId window, const ImageCanvas &c, const SampleRect &r) {
  const int left = std::max(0, r.left), top = std::max(0, r.top);
  const int right = std::min(c.width(), r.right), bottom = std::min(c.height(), r.bottom);
  if (right <= left || bottom <= top) return;
  ws::ImageView view;
  view.data = c.pixels().data();
  view.width = c.width();
  view.height = c.height();
  view.stride = static_cast<long>(c.width()) * 4;
  ws::present(window, view, {left, top, right - left, bottom - top});
}

}  // namespace

void PropSheetPaintBackground(ws::WindowId sheet_window, int bits) {
  WIDGET_REC *sheet = PropSheetFromWindow(sheet_window);
  SheetNative *n = PropSheetNative(sheet);
  // Bit 1 is the corner, 2 the gap under the side header, 4 the line beside it; 2 or 8 also brings
  // the border. Without bit 1 or 2 nothing is painted, so 4 and 8 have an effect only together
  // with one of them.
  if (!n || !(bits & 3)) return;
  int w = 0, h = 0;
  if (!ws::client_size(sheet_window, &w, &h) || w <= 0 || h <= 0) return;
  const std::uint32_t face = JIX_WinGetSysColor(COLOR_BTNFACE);
  ImageCanvas c(w, h, face);
  const int b = border(sheet);
  // The parts of the sheet client area inside the border; the headers' as
  // the layout placed them (the side header's bottom above a horizontal bar).
  const Panes p = PropSheetPanes(sheet, {0, 0, w - 2 * b, h - 2 * b});
  PaneRect side = p.side;
  // The side header ends above a horizontal bar, so the gap grows by the bar's height.
  if (PropSheetBars(sheet).horizontal) side.bottom = p.grid.bottom - JIX_WinGetSystemMetrics(SM_CYHSCROLL);
  const SampleRect corner{b + side.left, b + p.top.top, b + p.top.left + 1, b + side.top + 1};
  const SampleRect gap{b + side.left, b + side.bottom, b + side.right + 1, h - b + 1};
  const SampleRect line{b + side.right, b + side.top, b + side.right + 1, b + side.bottom};
  // The rectangles are collected first and shown after the border is drawn, so the window receives
  // the finished image.
  std::vector<SampleRect> shown;
  if (bits & 1) shown.push_back(corner);
  if (bits & 2) shown.push_back(gap);
  if (bits & 4) shown.push_back(line);
  if (bits & 10) {
    // The window's border (its non-client part elsewhere): a line of the
    // window frame colour, or a sunken edge; then a FRAME's rectangles.
    const int kind = PropSheetFrameKind(sheet);
    if (kind == kFramePlain) {
      const std::uint32_t frame = JIX_WinGetSysColor(COLOR_WINDOWFRAME);
      outline(c, {0, 0, w, h}, frame, frame);
      // The number of inner lines follows from the frame width: a frame of 3 draws two, at b and b
      // + 1, and a frame of 1 draws none.
      for (int i = 0; i <= sheet->frame - 2; ++i) outline(c, {b + i, b + i, w - b - i, h - b - i}, frame, frame);
    } else if (kind == kFrameSunken) {
      outline(c, {0, 0, w, h}, JIX_WinGetSysColor(COLOR_BTNSHADOW), JIX_WinGetSysColor(COLOR_BTNHIGHLIGHT));
      outline(c, {1, 1, w - 1, h - 1}, JIX_WinGetSysColor(COLOR_3DDKSHADOW), JIX_WinGetSysColor(COLOR_3DLIGHT));
    }
    shown.push_back({0, 0, w, h});
  }
  for (const SampleRect &r : shown) present_part(sheet_window, c, r);
  // The corner and the gap lie inside the grid's window, under its view
  // (which draws neither): the same face there.
  int gx = 0, gy = 0, sx = 0, sy = 0, gw = 0, gh = 0;
  if (!ws::client_origin(n->grid_window, &gx, &gy) || !ws::client_origin(sheet_window, &sx, &sy) ||
      !ws::client_size(n->grid_window, &gw, &gh) || gw <= 0 || gh <= 0)
    return;
  const ImageCanvas g(gw, gh, face);
  // The rectangles are in sheet coordinates. If the grid's origin lies 2 pixels right of the
  // sheet's, dx is 2 and a left edge of 2 becomes 0 in the grid's window.
  const int dx = gx - sx, dy = gy - sy;
  const auto in_grid = [&](const SampleRect &r) {
    present_part(n->grid_window, g, {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy});
  };
  if (bits & 1) in_grid(corner);
  if (bits & 2) in_grid(gap);
}

// ---- Window procedures ------------------------------------------------------------

long PropertySheetWndProc(ws::WindowId window, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kCreate:
      // The first sheet window loads the fill patterns, the last gives them back.
      PropSheetFillTableAcquire();
      // Counted with the acquire above; the destroy message undoes both together.
      ++g_sheet_windows;
      return 0;
    case ws::MsgKind::kDestroy: {
      if (WIDGET_REC *sheet = PropSheetFromWindow(window)) {
        // The order matters: editing ends while the editors still exist, the native part goes
        // while its rows can still be walked, and the model is freed after that.
        SetCellState(sheet, nullptr, CELL_IDLE);
        destroy_native(sheet);
        PropSheetModelFree(sheet);
        sheet->top_window = sheet->client_window = ws::kNoWindow;
      }
      JIX_WinPropRemove(window);
      // The count may already be 0 when UnregisterPropertySheetClasses has given the tables back;
      // the test prevents a second release.
      if (g_sheet_windows > 0) {
        --g_sheet_windows;
        PropSheetFillTableRelease();
      }
      return 0;
    }
    case ws::MsgKind::kSize: {
      // The client area less the border the window draws in it.
      WIDGET_REC *sheet = PropSheetFromWindow(window);
      // The border is taken off here as in PropSheetRelayout, so both ways into the layout agree
      // on the size.
      const int d = sheet ? PropSheetBorderInset(sheet) : 0;
      PropSheetLayout(window, m.width - d, m.height - d);
      return 0;
    }
    case ws::MsgKind::kPaint: PropSheetPaintBackground(window, 15); return 0;
    case ws::MsgKind::kEnable: PropSheetEnableEditors(window, m.index != 0); return 1;
    case ws::MsgKind::kFocusIn:
      if (WIDGET_REC *sheet = PropSheetFromWindow(window))
        if (SheetNative *n = PropSheetNative(sheet)) ws::set_focus(n->grid_window);
      return 0;
    case ws::MsgKind::kScroll: {
      // The grid's view was shown or resized: laid out again (its frame
      // shows now); it scrolled: the editors follow their cells. During a
      // layout neither: the layout places the editors as it ends.
      WIDGET_REC *sheet = PropSheetFromWindow(window);
      SheetNative *n = sheet ? PropSheetNative(sheet) : nullptr;
      if (!n || n->laying_out) return 0;
      // A negative x stands for the view being shown or resized, other values for scrolling, where
      // moving the editors is enough.
      if (m.x < 0) {
        PropSheetRelayout(window);
      } else {
        PropSheetShowEditors(sheet);
        PropSheetPlaceEditors(sheet);
      }
      return 0;
    }
    case ws::MsgKind::kUser:
      // The request was posted, so the sheet is looked up when it arrives and may be gone by then.
      if (m.code == kBeginEditCode)
        if (WIDGET_REC *sheet = PropSheetFromWindow(window)) PropSheetPostedBeginEdit(sheet);
      return 0;
    case ws::MsgKind::kClose: return 0;
    default: break;
  }
  // Messages not dealt with above go to the divider, wheel and cell handling; without a native
  // part the result is 1.
  WIDGET_REC *sheet = PropSheetFromWindow(window);
  SheetNative *n = PropSheetNative(sheet);
  return n ? pointer(sheet, *n, window, m) : 1;
}

// Serves the window that holds the grid, whose parent is the sheet's window. It fills in the
// face-coloured areas that the grid's view does not draw, and passes the focus on to the current
// cell.
long PropSheetGridProc(ws::WindowId window, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kPaint: {
      // Without components the whole grid is the button face (its view
      // hidden); else the corner and the gap under the view.
      WIDGET_REC *sheet = PropSheetFromWindow(ws::parent_window(window));
      int w = 0, h = 0;
      if (sheet && PropSheetNative(sheet) && PropSheetComponentCount(sheet) == 0 &&
          ws::client_size(window, &w, &h) && w > 0 && h > 0) {
        const ImageCanvas face(w, h, JIX_WinGetSysColor(COLOR_BTNFACE));
        present_part(window, face, {0, 0, w, h});
        return 0;
      }
      // Paints the corner and the gap, which lie in this window but are placed by the sheet's
      // panes.
      PropSheetPaintBackground(ws::parent_window(window), 3);
      return 0;
    }
    case ws::MsgKind::kFocusIn: {
      WIDGET_REC *sheet = PropSheetFromWindow(ws::parent_window(window));
      // Both indices are negative while there is no current cell. The stored property index counts
      // hidden rows too, so it is converted to a shown row first.
      if (sheet && part(sheet).cur_component >= 0 && part(sheet).cur_property >= 0)
        PropSheetFocusCell(sheet, part(sheet).cur_component, PropSheetIndexToRow(sheet, part(sheet).cur_property));
      return 1;
    }
    case ws::MsgKind::kClose: return 0;
    default: return 1;
  }
}

// Answers a close with 0, as the sheet and the grid do, so the hidden owner is not closed by that
// message.
long MagicWndProc(ws::WindowId, const ws::Message &m) { return m.kind == ws::MsgKind::kClose ? 0 : 1; }
