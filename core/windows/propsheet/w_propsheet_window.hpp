// The property sheet's windows: the sheet window ("JIX_PropertySheetClass",
// the widget's window, its data word the widget's ID), inside it the grid
// component's window (the widget's client) whose column labels are the top
// header (component labels) and whose row labels are the side header
// (property names), the editors as child windows of the grid's window on
// the cell rectangles the grid reports, and the hidden popup owner
// ("JIX_MagicClass") of the editors' popups. Laid out by the panes and the
// scroll decision of w_propsheet_layout.hpp; the name-column divider, the
// wheel, the grid's notifications, the attributes by selector and the walk
// from a child window to its sheet. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "jix_export.h"
#include "widgets/wid_propsheet.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys.hpp"

namespace jix::propsheet {

// The editor of one cell as the sheet drives it; the cell types' editors
// are made by MakeSheetEditor (w_propsheet_rows.hpp).
class SheetEditor {
 public:
  virtual ~SheetEditor() = default;
  virtual winsys::WindowId window() const = 0;
  // The cell type the editor was made for.
  virtual int cell_type() const = 0;
  virtual void show_value() = 0;
  // Onto the cell (grid window coordinates); null: stay, and only arrange
  // the buttons for the row's cell state.
  virtual void place(const GridCell *cell) = 0;
  virtual void enable(bool on) = 0;
  virtual void show(bool on) = 0;
  virtual void begin_edit() = 0;
  virtual void end_edit() = 0;
  virtual void set_font(uint64_t font) = 0;
  // Gives the keyboard focus to the editor.
  virtual void focus() = 0;
};

// A realized sheet's windows and state.
struct SheetNative {
  winsys::WindowId sheet = winsys::kNoWindow, grid_window = winsys::kNoWindow;
  winsys::WindowId popup_owner = winsys::kNoWindow;
  std::unique_ptr<Grid> grid;
  bool divider_hover = false, divider_drag = false;
  bool laying_out = false;                             // the sheet's own column widths: no notification acted on
  winsys::WindowId pending_begin = winsys::kNoWindow;  // the editor whose editing was posted
  // The editors by their windows.
  std::map<winsys::WindowId, std::unique_ptr<SheetEditor>> editors;
};

// The native state of a realized sheet, or null.
SheetNative *PropSheetNative(const WIDGET_REC *sheet);

// Attribute selectors of PropSheetSetAttr / PropSheetGetAttr.
enum {
  kAttrRowHeight = 1,
  kAttrNameWidth = 2,
  kAttrValueWidth = 3,
  kAttrDividerHover = 4,
  kAttrDividerDrag = 5,
  kAttrPopupOwner = 6,
  kAttrComponents = 8
};

// Redrawing bits of PropSheetRedrawParts.
constexpr int kRedrawTopHeader = 1, kRedrawSideHeader = 2, kRedrawGrid = 4;

// The window classes of the sheet's windows.
inline constexpr const char *kSheetClass = "JIX_PropertySheetClass";
inline constexpr const char *kGridClass = "JIX_PropertySheetGrid";
inline constexpr const char *kMagicClass = "JIX_MagicClass";

// True once per process when the sheet's classes were taken into use; the
// fill-pattern table lives from the first sheet window to the last.
bool PropertySheetClassesRegistered();

// The font specification of the sheet's font (its record's font word);
// false for none (the toolkit's default).
bool PropSheetFontSpec(uint64_t font, winsys::FontSpec *spec);

// Editing of the row's cell begins from the event loop (posted to the
// sheet window), and the sheet window's answer when it arrives.
void PropSheetPostBeginEdit(PROPERTY_INFO *row);
void PropSheetPostedBeginEdit(WIDGET_REC *sheet);
constexpr int kBeginEditCode = 0x7073;

// A test hook: the next paint request of the sheet's grid raises this
// internal error inside the window procedure (empty: none).
void PropSheetFailNextPaint(const char *what);

}  // namespace jix::propsheet

// Makes the sheet's windows (the realization of a PROPERTYSHEET widget);
// -700 when a window cannot be made.
void PropSheetRealize(WIDGET_REC *sheet);
void PropSheetLayout(jix::winsys::WindowId sheet_window, int width, int height);
void PropSheetRelayout(jix::winsys::WindowId sheet_window);
// Every visible cell's editor is shown, every other hidden; then the
// visible ones are placed on their cells.
void PropSheetShowEditors(WIDGET_REC *sheet);
void PropSheetPlaceEditors(WIDGET_REC *sheet);
void PropSheetEnableEditors(jix::winsys::WindowId sheet_window, bool enabling);
// Paints what no part of the sheet covers, in sheet window coordinates: bit
// 1 the corner between the headers, bit 2 the gap below the side header,
// bit 4 the line at the side header's right edge (all in the button face),
// bit 2 or 8 the window's border and a FRAME's rectangles. Nothing unless
// bit 1 or 2 is given.
void PropSheetPaintBackground(jix::winsys::WindowId sheet_window, int bits);

WIDGET_REC *PropSheetFromWindow(jix::winsys::WindowId window);
// The sheet window above the window, walking parents by class name; the
// editor found on the way (also through a popup's data word) in editor.
jix::winsys::WindowId PropSheetWindowFromChild(jix::winsys::WindowId window, jix::winsys::WindowId *editor);
void PropSheetSetAttr(jix::winsys::WindowId sheet_window, int selector, int64_t value);
int64_t PropSheetGetAttr(jix::winsys::WindowId sheet_window, int selector);
void GridScrollToColumn(jix::Grid &grid, int64_t column);

bool RegisterPropertySheetClasses();
void UnregisterPropertySheetClasses();

long PropertySheetWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long PropSheetGridProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long MagicWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
