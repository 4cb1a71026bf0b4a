// The grid that shows a table widget's cells: its operations, its cell
// record and its notification record. A table's window holds one grid; the
// grid reports what the user does to the table's window procedure through
// the notification callback, with the record read and written in place.
// Columns and rows count from 0; -1 stands for the row-label column or the
// column-label row.
//
// The headless form below keeps the grid's state in memory with its own
// line sizes (columns 60 pixels wide, rows 20 tall, labels 20 tall and 40
// wide until they are set) and makes its cell editor as a child window
// holding the edited text, so the table's value slots read the editor
// through the native-window layer as they do on every back end. The
// native-window layer makes the grid of its back end (winsys::make_grid).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

namespace jix {

// Where a cell lies in the grid's client area; visible 0 when off screen.
struct GridCell {
  int64_t column = 0, row = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t visible = 0;
};

enum class GridCode : int32_t {
  kPaint = 1144,  // paint data of a cell or label: fill the out fields
  kChar = 1148,   // a character typed
  kMouse = 1150,  // a mouse button pressed or released
  kDoubleClick = 1152,
  kKey = 1153,            // a key pressed
  kCurrentButton = 1154,  // a button on the current cell
  kFocusIn = 1155,
  kFocusOut = 1156,
  kCurrentChanged = 1157,
  kColumnWidth = 1163,  // key: the new width
};

// The part of the grid that notifies: the grid, its column labels, its row
// labels.
enum class GridPart { kGrid = 100, kColumnLabels = 101, kRowLabels = 102 };

// A label's colour that the owner left as the labels' own.
constexpr uint32_t kGridNoColour = 0xFFFFFFFFu;

struct GridNotification {
  GridCode code = GridCode::kPaint;
  int64_t key = 0;        // a character, or minus a virtual-key code; kColumnWidth: the width
  int64_t button = 0;     // 1 pressed, 0 released
  bool at_point = false;  // in: x, y hold the pointer in the table's window (labels' kMouse)
  int32_t x = 0, y = 0;
  int32_t column = 0, row = 0;  // in/out
  // out, 0x00BBGGRR; a label's stay kGridNoColour unless it has its own
  uint32_t text_colour = 0, background = 0;
  int64_t alignment = 0;                   // out: 0 left, 6 centre, 2 right
  std::string *text = nullptr;             // in: the text to fill
  int32_t label_look = 1;                  // out: 1 normal, 2 selected
  int32_t editing = 0;                     // out: 1 while the cell is edited
  const winsys::FontSpec *font = nullptr;  // out: the cell's font; null: the grid's own
  uint32_t modifiers = 0;                  // in: 0x1 Shift, 0x2 Ctrl held
};

class Grid {
 public:
  using Notify = void (*)(void *owner, GridPart part, GridNotification &record);
  virtual ~Grid() = default;

  virtual void set_current_row(int64_t row) = 0;
  virtual void set_current_column(int64_t column) = 0;
  virtual int64_t current_row() const = 0;
  virtual int64_t current_column() const = 0;
  // Fills the place of the cell named by record's column and row; false for
  // a cell outside the grid.
  virtual bool cell(GridCell *record) const = 0;
  virtual int64_t rows() const = 0;
  virtual int64_t columns() const = 0;
  virtual void set_size(int64_t columns, int64_t rows) = 0;
  // The window of the column labels (rows false) or the row labels, or 0.
  virtual winsys::WindowId label_window(bool rows) const = 0;
  virtual int64_t visible_rows() const = 0;
  // Holds (true) or releases the redrawing; released, the grid redraws once.
  virtual void hold_redraw(bool hold) = 0;
  virtual void set_top_row(int64_t row) = 0;
  virtual int64_t top_row() const = 0;
  virtual int64_t first_visible_column() const = 0;
  // Scrolls so that the column is the first one shown, as far as the
  // columns scroll (the last columns fill the view at most).
  virtual void set_first_visible_column(int64_t column) = 0;
  virtual void show_current_cell(bool on) = 0;
  virtual bool current_cell_shown() const = 0;
  virtual void redraw_cell(int64_t column, int64_t row) = 0;
  // Starts editing the cell (key: the first character typed, or 0); the
  // editor window exists until end_edit.
  virtual void start_edit(int64_t key, int64_t column, int64_t row) = 0;
  virtual void end_edit() = 0;
  // The table has taken (or dropped) the edit that ended.
  virtual void edit_finished() = 0;
  // The active editor window, 0 when none; and its text.
  virtual winsys::WindowId editor_window() const = 0;
  virtual std::string editor_text() const = 0;
  // Sends a notification to the owner (the table's window procedure).
  virtual void notify(GridPart part, GridNotification &record) = 0;
  virtual void set_notify(Notify notify, void *owner) = 0;
  // Line sizes: a column's width, the one height of every row, and the
  // width of the row labels and height of the column labels.
  virtual void set_column_width(int64_t column, int width) = 0;
  virtual int column_width(int64_t column) const = 0;
  virtual void set_default_row_height(int height) = 0;
  virtual int default_row_height() const = 0;
  virtual void set_label_sizes(int row_label_width, int column_label_height) = 0;
  virtual int row_label_width() const = 0;
  virtual int column_label_height() const = 0;
  // Whether the user may size the columns by their labels.
  virtual void set_columns_resizable(bool on) = 0;
  virtual bool columns_resizable() const = 0;
  // Whether the view draws its own frame and the corner between the
  // labels (on at first); off, the grid window's own picture shows there.
  virtual void set_frame_shown(bool on) = 0;
  virtual bool frame_shown() const = 0;
  // Whether the labels and cells show (on at first); off, the grid window
  // is a plain area of its own picture.
  virtual void set_cells_shown(bool on) = 0;
  virtual bool cells_shown() const = 0;
  // Draws the row labels (rows true) or the column labels again.
  virtual void redraw_labels(bool rows) = 0;
  // The text on the clipboard, which the cell editor pastes; false when it
  // holds none.
  virtual bool clipboard_text(std::string *text) const = 0;
  // The procedure of the cell editor's window: it sees the editor's keys
  // and characters before the editor does (0: the message ends there).
  void set_editor_proc(winsys::WindowProc proc) { editor_proc_ = proc; }

 protected:
  winsys::WindowProc editor_proc_ = nullptr;
};

// The headless grid inside a window (its width and height are the window's
// client size); the label windows and the editor are child windows of it.
std::unique_ptr<Grid> make_headless_grid(winsys::WindowId window, bool column_labels, bool row_labels);

namespace winsys {
// The grid of the back end in a widget window, filling it and following its
// size, with its column labels and row labels when asked for: null when the
// back end can make none there.
std::unique_ptr<Grid> make_grid(WindowId window, bool column_labels, bool row_labels);
}  // namespace winsys

// A table widget's native state: its grid (null until realized), the
// editing bit and the cell being edited, the label sizes set for it (0:
// measured), and what the grid takes when it is made.
struct TableNative {
  std::unique_ptr<Grid> grid;
  bool editing = false;
  int64_t edit_col = -1, edit_row = -1;
  int row_label_width = 0, column_label_height = 0;
  bool resizeable_columns = false;    // RESIZEABLE_COLUMNS
  int view_column = 0, view_row = 0;  // SET_TABLE_VIEW before the grid exists
  // What the table was made with (XSIZE, X_SCROLL_SIZE, YSIZE,
  // Y_SCROLL_SIZE, 0 when not given; the default line sizes and the screen
  // limits; SCROLL): a table whose lines change before realization is
  // shaped as one made with them.
  struct Shape {
    int64_t columns = 0, column_scroll = 0, rows = 0, row_scroll = 0;
    int64_t column_width = 0, row_height = 0, max_width = 0, max_height = 0;
    bool scroll = false;
  } made;
  // The cells' fonts by name, made once each (none: a name that gives no font).
  std::map<std::string, std::optional<winsys::FontSpec>> fonts;
};

}  // namespace jix

// The native state of a table widget (made on first use), and its release
// with the record.
jix::TableNative &JIX_WinTableNative(WIDGET_REC *w);
void JIX_WinTableNativeFree(WIDGET_REC *w);
// The grid of a realized table, or null.
jix::Grid *JIX_WinTableGrid(WIDGET_REC *w);
