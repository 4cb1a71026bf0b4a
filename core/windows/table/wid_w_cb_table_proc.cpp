// A table's grid procedures and its cell editor (see wid_w_cb_table.hpp):
// what the grid's notifications do to the table's selection, its editing
// and its events, on every back end.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "dgdevices/fonts/win_fonts.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "host/os.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

using ws::kVkBack, ws::kVkDelete, ws::kVkDown, ws::kVkEscape, ws::kVkReturn, ws::kVkTab, ws::kVkUp;
// These bits are tested in a notification's modifiers. The messages the cell editor receives carry
// ws::kStateShift and ws::kStateControl in key_state instead, so the two sets must not be mixed.
constexpr uint32_t kShift = 0x1, kCtrl = 0x2;

// Table text events: TYPE and its fields at their offsets in the event's
// image.
WIDGET_EVENT_NODE *post(WIDGET_REC *w, JIX_INT type) {
  WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
  // The whole image is zeroed before TYPE is written, so a field that a caller leaves out reads as
  // 0 instead of old contents.
  std::memset(e->data.bytes, 0, sizeof e->data.bytes);
  JIX_WinEventPut(e, 12, type);
  return e;
}

void post_ch(WIDGET_REC *w, JIX_LONG offset, UCHAR ch, JIX_LONG x, JIX_LONG y) {
  WIDGET_EVENT_NODE *e = post(w, 0);
  JIX_WinEventPut(e, 16, offset);
  JIX_WinEventPut(e, 20, ch);
  JIX_WinEventPut(e, 24, x);
  JIX_WinEventPut(e, 28, y);
}

// DEL (2) and TEXT_SEL (3).
void post_range(WIDGET_REC *w, JIX_INT type, JIX_LONG offset, JIX_LONG length) {
  // The cell is read from the model at the moment of posting. A caller must therefore post before
  // TableEndEdit, which sets edit_col and edit_row to -1.
  const TABLE_INFO &info = JIX_WidgetTable(w).info;
  WIDGET_EVENT_NODE *e = post(w, type);
  JIX_WinEventPut(e, 16, offset);
  JIX_WinEventPut(e, 20, length);
  JIX_WinEventPut(e, 24, static_cast<JIX_LONG>(info.edit_col));
  JIX_WinEventPut(e, 28, static_cast<JIX_LONG>(info.edit_row));
}

// STR (1): text at an offset.
void post_str(WIDGET_REC *w, JIX_LONG offset, const std::string &text) {
  const TABLE_INFO &info = JIX_WidgetTable(w).info;
  WIDGET_EVENT_NODE *e = post(w, 1);
  JIX_WinEventPut(e, 16, offset);
  JIX_STRING s{};
  JIX_StrStore(&s, text.c_str());
  JIX_WinEventPut(e, 24, s);  // the structure owns the copy
  // The string placed at 24 has the 16 bytes up to 40, so the cell follows at 40 and 44 and not at
  // 28 as in the other text events.
  JIX_WinEventPut(e, 40, static_cast<JIX_LONG>(info.edit_col));
  JIX_WinEventPut(e, 44, static_cast<JIX_LONG>(info.edit_row));
}

// TableEndEdit posts this when the model refuses the text. Column and row are parameters because
// the caller took them before it reset the edit cell. An empty text leaves the string zeroed.
void post_invalid(WIDGET_REC *w, const std::string &text, int64_t column, int64_t row) {
  WIDGET_EVENT_NODE *e = post(w, 8);
  JIX_STRING s{};
  if (!text.empty()) JIX_StrStore(&s, text.c_str());
  JIX_WinEventPut(e, 16, s);  // the structure owns the copy
  JIX_WinEventPut(e, 32, static_cast<JIX_LONG>(column));
  JIX_WinEventPut(e, 36, static_cast<JIX_LONG>(row));
}

bool all_events(const WIDGET_REC *w) { return (w->options & WOPT_ALL_EVENTS) != 0; }
bool disjoint(const WIDGET_REC *w) { return (w->options & WOPT_DISJOINT_SELECTION) != 0; }

TABLE_SELECTION &selection(WIDGET_REC *w) { return JIX_WidgetTable(w).selection; }

// Besides emptying the selection this queues a selection event and redraws the cells and both
// label strips, since selected labels are painted differently. Callers then begin a new selection
// at once.
void clear_selection(WIDGET_REC *w) {
  JIX_WidgetTableSelectionClear(&selection(w));
  JIX_WidgetTableQueueSelEvent(w);
  table_redraw(w);
  TableRedrawLabelWindow(w, 0);
  TableRedrawLabelWindow(w, 1);
}

void show_current(Grid *g) {
  if (!g->current_cell_shown()) {
    g->show_current_cell(true);
    g->redraw_cell(g->current_column(), g->current_row());
  }
}

// The editor's text and selection (characters).
struct Editor {
  std::string text;
  // Offsets count UTF-16 units, to match utf16_length: "é" is two bytes in text but one unit here.
  // Equal start and end mean a bare caret, and end - start is the length that the events report.
  int start = 0, end = 0;
};

Editor editor_of(Grid *g) {
  Editor e;
  const ws::WindowId window = g->editor_window();
  // Without an editor window the result is an empty text with the caret at 0, so callers need no
  // test of their own.
  if (!window) return e;
  e.text = ws::control_text(window);
  ws::text_selection(window, &e.start, &e.end);
  return e;
}

}  // namespace

bool TableIsCellEditable(WIDGET_REC *w, int64_t column, int64_t row) { return table_cell_editable(w, column, row); }

// The marks tie the mouse notifications together. marks[0] is set while a button is held, marks[1]
// after a Tab in the grid, marks[2] when the selection was started on a column label and marks[3]
// when on a row label. A Shift press leaves the anchor alone and just sets marks[0], so the move
// to the new current cell extends the old selection.
void TableSelectClick(WIDGET_REC *w, int64_t column, int64_t row, uint32_t modifiers) {
  TableModel &m = JIX_WidgetTable(w);
  TABLE_SELECTION &s = m.selection;
  if (!(modifiers & kShift) && !m.marks[0]) {
    if (!(disjoint(w) && (modifiers & kCtrl))) clear_selection(w);
    // This is asked after the possible clearing, so it judges what the clearing left. A Ctrl press
    // in a disjoint selection skips the clearing, and there a selected cell is taken out again.
    const int deselect = JIX_WidgetTableIsCellSelected(w, &s, column, row);
    JIX_WidgetTableSelectionBegin(w, &s, column, row, deselect);
    m.marks[2] = m.marks[3] = 0;
    if (deselect) {
      // A cell that leaves the selection takes its row label (last argument 1) and its column
      // label (0) out too, because neither line is whole any more.
      JIX_WidgetTableSelectionAddNode(&s, column, row, 1, 1);
      JIX_WidgetTableSelectionAddNode(&s, column, row, 1, 0);
    }
  }
  m.marks[0] = 1;
}

void TableBeginEdit(Grid *g, WIDGET_REC *w, int64_t column, int64_t row, int64_t key) {
  TableModel &m = JIX_WidgetTable(w);
  TableNative &n = JIX_WinTableNative(w);
  // The edit cell is kept twice, in the model's info and in the native record. TableBeginEdit and
  // TableEndEdit write both together, and they must stay equal.
  m.info.edit_col = n.edit_col = column;
  m.info.edit_row = n.edit_row = row;
  // No real selection has offset -1, so the first TableEditorSelChanged of an edit finds a
  // difference and reports it, even when the text is empty.
  m.editor_selection[0] = m.editor_selection[1] = -1;
  g->start_edit(key > 0 ? key : 0, column, row);
  n.editing = true;
  const ws::WindowId editor = g->editor_window();
  if (!editor) return;
  // The editor writes in the cell's font.
  GridNotification font;
  // This record exists just to let TableCellFont pick the font by column and row. If it finds
  // none, the editor keeps the font it has.
  font.column = static_cast<int32_t>(column);
  font.row = static_cast<int32_t>(row);
  TableCellFont(font, w);
  if (font.font) ws::set_window_font(editor, font.font);
  // The editor starts with the cell's edit text, all of it selected (a
  // text selection with ALL_EVENTS).
  char text[256];
  JIX_WidgetTableGetCellEditText(w, &m.info, column, row, text, sizeof text);
  ws::set_control_text(editor, text);
  const int length = static_cast<int>(utf16_length(text));
  ws::set_text_selection(editor, 0, length);
  TableEditorSelChanged(w, 0, length);
  if (key <= 0) return;
  // The starting key replaces the text and is typed into the editor.
  if (all_events(w)) post_range(w, 2, 0, length);
  // The key takes the same route as one typed by the user, so the character event is posted by
  // TableCellEditorKey. A 0 from there means the key was used up, as when Return ends the edit,
  // and nothing is inserted. Otherwise it replaces the text, which is still fully selected.
  ws::Message typed;
  typed.kind = ws::MsgKind::kChar;
  typed.ch = static_cast<std::uint32_t>(key);
  if (TableCellEditorKey(w, g, typed)) {
    const wchar_t one[2] = {static_cast<wchar_t>(key), 0};
    ws::replace_selection(editor, wide_to_utf8(one));
  }
}

bool TableEditorSelChanged(WIDGET_REC *w, int offset, int length) {
  TableModel &m = JIX_WidgetTable(w);
  // Repeated reports of the same selection stop here, so holding the caret still or releasing a
  // key at the end of the text posts nothing.
  if (m.editor_selection[0] == offset && m.editor_selection[1] == length) return false;
  m.editor_selection[0] = offset;
  m.editor_selection[1] = length;
  if (all_events(w)) post_range(w, 3, offset, length);
  return true;
}

// The order matters: the text and the cell are taken first, then the model is offered the text,
// and after that the edit state is reset and the grid's editor closed. A call with no edit open
// returns at once, so callers may use it unconditionally.
void TableEndEdit(Grid *g, WIDGET_REC *w) {
  TableNative &n = JIX_WinTableNative(w);
  if (!n.editing) return;
  TableModel &m = JIX_WidgetTable(w);
  std::string text = g->editor_text();
  // The cut is made in bytes, not characters, before the text is given to the model.
  if (text.size() > 255) text.resize(255);
  const int64_t column = m.info.edit_col, row = m.info.edit_row;
  if (!JIX_WidgetTableSetCellText(w, &m.info, column, row, text.c_str()) && all_events(w)) {
    post_invalid(w, text, column, row);
    ws::ring_bell();
  }
  // With the edit cell at -1, a paint that arrives during end_edit matches no cell as the edited
  // one and draws the stored text normally.
  m.info.edit_col = m.info.edit_row = n.edit_col = n.edit_row = -1;
  g->end_edit();
  n.editing = false;
  g->edit_finished();
}

long TableGridNotify(WIDGET_REC *w, Grid *g, GridNotification &r) {
  TableModel &m = JIX_WidgetTable(w);
  TableNative &n = JIX_WinTableNative(w);
  switch (r.code) {
    case GridCode::kFocusIn:
    case GridCode::kFocusOut:
      // Focus events go out just for tables that asked for them; the value at 12 is 1 for gaining
      // the focus and 0 for losing it.
      if (w->state & WSTATE_KBRD_FOCUS) {
        WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_KBRD_FOCUS);
        JIX_WinEventPut(e, 12, static_cast<JIX_INT>(r.code == GridCode::kFocusIn ? 1 : 0));
      }
      return 0;
    case GridCode::kPaint: {
      char text[256];
      // The flag covers just the call that fetches the cell's text and is cleared straight after
      // it, so the rest of the notification runs without it.
      JIX_WinEventFlags |= 0x20;
      JIX_WidgetTableGetCellText(w, &m.info, r.column, r.row, text, sizeof text);
      JIX_WinEventFlags &= ~JIX_ULONG{0x20};
      if (r.text) *r.text = text;
      // For the cell being edited the record gets its text and the editing mark but no alignment,
      // colours or font.
      if (n.editing && r.column == m.info.edit_col && r.row == m.info.edit_row) {
        r.editing = 1;
        return 1;
      }
      const TABLE_CELL_ATTR *a = m.has_grid ? JIX_WinTableCellAttributes(&m.grid, r.column, r.row) : nullptr;
      const int align = a && (a->flags & TABLE_ATTR_ALIGNMENT) ? a->alignment : 0;
      r.alignment = align == 1 ? 6 : align == 2 ? 2 : 0;
      TableCellColors(r, w);
      TableCellFont(r, w);
      return 1;
    }
    case GridCode::kChar:
    case GridCode::kKey: {
      // Characters come as positive keys and other keys as negated virtual-key codes. Tab arrives
      // as -9 and gives k = 9, while the letter "A" gives k = -65 and matches none of the key
      // tests below.
      const int64_t k = -r.key;
      if (k == kVkTab) {
        // Widget navigation gets Tab first. If it declines, Tab steps one column and stops at
        // either end without wrapping to another row.
        if (NavigateFromWidget(w, w->client_window)) return 1;
        // This makes the coming kCurrentChanged start a new selection even though Shift may be
        // down: Shift+Tab moves back and does not extend.
        m.marks[1] = 1;
        const int64_t c = g->current_column();
        if (r.modifiers & kShift) {
          if (c > 0) g->set_current_column(c - 1);
        } else if (c >= 0 && c < w->xsize - 1) {
          g->set_current_column(c + 1);
        }
        return 1;
      }
      // Codes 33 to 40 run from Page Up to the Down arrow. They are reported as handled without
      // starting an edit, and so are Escape and Delete.
      if (k == kVkEscape || (k >= 33 && k <= 40) || k == kVkDelete) return 1;
      const int64_t c = g->current_column(), row = g->current_row();
      if (TableIsCellEditable(w, c, row)) {
        // A negative key that got this far, such as a function key, opens no editor; the current
        // cell is merely shown.
        if (r.key >= 0) TableBeginEdit(g, w, c, row, r.key);
      } else if (all_events(w)) {
        post_ch(w, 1, static_cast<UCHAR>(r.key & 0xff), -1, -1);
      }
      show_current(g);
      return 1;
    }
    case GridCode::kMouse:
      if (r.button) {
        TableSelectClick(w, r.column, r.row, r.modifiers);
      } else {
        // The release ends the drag and queues the one selection event for it. While marks[0] was
        // set, kCurrentChanged extended the selection without queueing.
        m.marks[0] = 0;
        JIX_WidgetTableQueueSelEvent(w);
      }
      return 1;
    case GridCode::kDoubleClick:
      if (r.column != -1 && r.row != -1 && TableIsCellEditable(w, r.column, r.row))
        TableBeginEdit(g, w, r.column, r.row, 0);
      return 1;
    case GridCode::kCurrentButton:
      if (r.button) {
        // A first press selects the cell and a press on a cell already selected opens the editor,
        // if the cell is editable.
        if (!JIX_WidgetTableIsCellSelected(w, &m.selection, r.column, r.row))
          TableSelectClick(w, r.column, r.row, r.modifiers);
        else if (TableIsCellEditable(w, r.column, r.row))
          TableBeginEdit(g, w, r.column, r.row, 0);
      }
      return 1;
    case GridCode::kCurrentChanged: {
      const int64_t c = r.column, row = r.row;
      const bool shift = r.modifiers & kShift, ctrl = r.modifiers & kCtrl;
      // The open edit is stored before the selection changes. TableEndEdit uses the remembered
      // edit cell, not r.column and r.row, so the text lands in the cell that was left.
      TableEndEdit(g, w);
      show_current(g);
      TABLE_SELECTION &s = m.selection;
      // A plain arrow key starts a new selection at the new cell. Shift or a held button keeps the
      // anchor, so a press at column 1, row 1 dragged to column 3, row 2 only extends to that
      // cell.
      if ((!shift && !m.marks[0]) || m.marks[1]) {
        if (!(disjoint(w) && ctrl)) clear_selection(w);
        JIX_WidgetTableSelectionBegin(w, &s, c, row, JIX_WidgetTableIsCellSelected(w, &s, c, row));
        m.marks[2] = m.marks[3] = 0;
      }
      int64_t columns, rows;
      JIX_WidgetTableGetDims(&m.info, &columns, &rows);
      // A drag begun on a label keeps selecting whole lines. With 5 columns, a drag over the rows
      // extends to column 4 in the row reached and adds that row's label.
      if (m.marks[3]) {
        JIX_WidgetTableSelectionExtend(w, &s, columns - 1, row);
        JIX_WidgetTableSelectionAddLine(w, 0, row, 1);
      } else if (m.marks[2]) {
        JIX_WidgetTableSelectionExtend(w, &s, c, rows - 1);
        JIX_WidgetTableSelectionAddLine(w, c, 0, 0);
      } else {
        JIX_WidgetTableSelectionExtend(w, &s, c, row);
      }
      table_redraw(w);
      // During a mouse drag the event waits for the release; keyboard moves, Tab included, queue
      // it here.
      if (!m.marks[0] || m.marks[1]) {
        JIX_WidgetTableQueueSelEvent(w);
        m.marks[1] = 0;
      }
      return 1;
    }
    default: return 0;
  }
}

// The column labels (rows false) or the row labels.
long TableLabelNotify(WIDGET_REC *w, Grid *g, GridNotification &r, bool rows) {
  TableModel &m = JIX_WidgetTable(w);
  TABLE_SELECTION &s = m.selection;
  switch (r.code) {
    case GridCode::kPaint: {
      char text[257];
      if (rows) {
        // The -1 marks the record as a label for the attribute and font lookups below. It also
        // keeps TableCellColors from using the selected-cell colours; a selected label is shown
        // through label_look.
        r.column = -1;
        JIX_WidgetTableRowLabel(w, r.row, text, sizeof text);
      } else {
        r.row = -1;
        JIX_WidgetTableColumnLabel(w, r.column, text, sizeof text);
      }
      if (r.text) *r.text = text;
      r.label_look = JIX_WidgetTableIsLineSelected(w, r.column, r.row, rows ? 1 : 0) ? 2 : 1;
      TableCellColors(r, w);
      TableCellFont(r, w);
      return 0;
    }
    case GridCode::kMouse: {
      TableCancelEdit(g, w);
      show_current(g);
      int64_t columns, rows_n;
      JIX_WidgetTableGetDims(&m.info, &columns, &rows_n);
      const int64_t line = rows ? r.row : r.column;
      // The selection runs from its anchor to the far end of the line. With 4 columns and 10 rows,
      // column label 2 has its anchor at row 0 and extends to column 2, row 9.
      auto extend = [&] {
        if (rows)
          JIX_WidgetTableSelectionExtend(w, &s, columns - 1, line);
        else
          JIX_WidgetTableSelectionExtend(w, &s, line, rows_n - 1);
        JIX_WidgetTableSelectionAddLine(w, rows ? 0 : line, rows ? line : 0, rows ? 1 : 0);
      };
      if (!r.button) {
        // Released away from the labels and the cells: the drag is dropped.
        if (r.at_point && !TablePointInLabelOrGrid(w, g, rows, r.x, r.y)) return 0;
        m.marks[0] = 0;
        extend();
        table_redraw(w);
        TableRedrawLabelWindow(w, rows ? 1 : 0);
        JIX_WidgetTableQueueSelEvent(w);
        return 0;
      }
      m.marks[0] = 1;
      // Exactly one of the two line marks is set, so that later moves in kCurrentChanged extend by
      // rows or by columns, not both.
      m.marks[rows ? 3 : 2] = 1;
      m.marks[rows ? 2 : 3] = 0;
      if (!(r.modifiers & kShift)) {
        if (!(disjoint(w) && (r.modifiers & kCtrl))) clear_selection(w);
        const int deselect = JIX_WidgetTableIsLineSelected(w, line, line, rows ? 1 : 0);
        if (rows)
          JIX_WidgetTableSelectionBegin(w, &s, 0, line, deselect);
        else
          JIX_WidgetTableSelectionBegin(w, &s, line, 0, deselect);
        JIX_WidgetTableSelectionAddNode(&s, rows ? -1 : line, rows ? line : -1, deselect, rows ? 1 : 0);
        // Taking a line out also takes out the labels that cross it. With 3 columns, deselecting a
        // row adds deselecting nodes for columns 0, 1 and 2, since none of them is whole now.
        if (deselect)
          for (int64_t k = 0; k < (rows ? w->xsize : w->ysize); ++k)
            JIX_WidgetTableSelectionAddNode(&s, rows ? k : -1, rows ? -1 : k, 1, rows ? 0 : 1);
      }
      extend();
      table_redraw(w);
      TableRedrawLabelWindow(w, rows ? 1 : 0);
      return 0;
    }
    case GridCode::kColumnWidth:
      // Only the column labels report a new width. It arrives in r.key, which holds a key code in
      // keyboard notifications.
      if (rows) return 0;
      // The width the user gave is the column's from now on: the grid takes
      // the kept widths again when the table changes shape.
      table_keep_column_width(w, r.column, static_cast<int>(r.key));
      if (all_events(w)) {
        WIDGET_EVENT_NODE *e = post(w, 7);
        JIX_WinEventPut(e, 16, static_cast<JIX_LONG>(r.column));
        JIX_WinEventPut(e, 20, static_cast<JIX_LONG>(r.key));
      }
      return 0;
    default: return 1;
  }
}

long TableColumnLabelNotify(WIDGET_REC *w, Grid *g, GridNotification &r) { return TableLabelNotify(w, g, r, false); }
long TableRowLabelNotify(WIDGET_REC *w, Grid *g, GridNotification &r) { return TableLabelNotify(w, g, r, true); }

void TableCellColors(GridNotification &r, WIDGET_REC *w) {
  TableModel &m = JIX_WidgetTable(w);
  // Selection wins over the cell's own colours. Labels carry a -1 and skip this test.
  if (r.column >= 0 && r.row >= 0 && JIX_WidgetTableIsCellSelected(w, &m.selection, r.column, r.row)) {
    r.text_colour = 0xFFFFFF;
    r.background = 0xD77800;  // the highlight colours
    return;
  }
  const TABLE_CELL_ATTR *a = m.has_grid ? JIX_WinTableCellAttributes(&m.grid, r.column, r.row) : nullptr;
  if (!a) return;
  // The first byte becomes the lowest: the bytes 0x10, 0x20, 0x30 give 0x302010. Colours whose
  // flag is not set stay as the caller filled them.
  auto rgb = [](const UCHAR *c) { return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16; };
  if (a->flags & TABLE_ATTR_FOREGROUND) r.text_colour = rgb(a->foreground);
  if (a->flags & TABLE_ATTR_BACKGROUND) r.background = rgb(a->background);
}

void TableCellFont(GridNotification &r, WIDGET_REC *w) {
  TableModel &m = JIX_WidgetTable(w);
  const TABLE_CELL_ATTR *a = m.has_grid ? JIX_WinTableCellAttributes(&m.grid, r.column, r.row) : nullptr;
  std::string name = a && (a->flags & TABLE_ATTR_FONT) ? table_font_name(w, a->font) : std::string();
  if (name.empty() && (m.default_flags & 0x8)) name = m.default_font;
  r.font = nullptr;
  if (name.empty()) return;
  auto &fonts = JIX_WinTableNative(w).fonts;
  auto it = fonts.find(name);
  if (it == fonts.end()) {
    // Entered before it is made: a name that fails is tried once only.
    it = fonts.emplace(name, std::nullopt).first;
    if (const JIX_WIN_FONT *f = JIX_WinFontCacheAcquire(table_cell_fonts(), name.c_str())) {
      // The table keeps the made specification, and the shared cache's font is released at once.
      // r.font points into the table's own entry, so that entry must outlast the use of the
      // record.
      it->second = JIX_WinFontSpec(f->attrs, f);
      JIX_WinFontCacheRelease(table_cell_fonts(), f);
    }
  }
  if (it->second) r.font = &*it->second;
}

void TableCellFromPoint(WIDGET_REC *w, Grid *g, int x, int y, int64_t *column, int64_t *row) {
  *column = *row = -1;
  GridCell corner;
  corner.column = corner.row = -1;
  // The corner cell at -1, -1 gives the edges where the labels end: its right edge for the row
  // labels and its bottom edge for the column labels.
  g->cell(&corner);
  // Points over the labels settle their column or row at -1.
  bool column_done = g->label_window(true) && x < corner.right;
  bool row_done = g->label_window(false) && y < corner.bottom;
  // Columns are measured along the top row and rows along the first visible column. With right
  // edges at 100 and 180, x = 150 passes the first cell and stops at the second. Running out of
  // visible cells leaves -1.
  for (int64_t c = g->first_visible_column(); !column_done; ++c) {
    GridCell cell;
    cell.column = c;
    cell.row = g->top_row();
    if (!g->cell(&cell) || !cell.visible) break;
    if (x > cell.right) continue;  // a point on a right edge is that cell's
    // A grid column beyond the table's size ends the search but keeps -1.
    if (c < w->xsize) *column = c;
    column_done = true;
  }
  for (int64_t r = g->top_row(); !row_done; ++r) {
    GridCell cell;
    cell.column = g->first_visible_column();
    cell.row = r;
    if (!g->cell(&cell) || !cell.visible) break;
    if (y >= cell.bottom) continue;  // a point on a bottom edge is the next row's
    if (r < w->ysize) *row = r;
    row_done = true;
  }
}

bool HandleRightUp(WIDGET_REC *w, Grid *g, int x, int y) {
  if (!(w->options & WOPT_CONTEXT_EVENTS)) return false;
  int64_t column, row;
  TableCellFromPoint(w, g, x, y, &column, &row);
  // The event takes the row before the column, the reverse of the order used elsewhere here.
  QueueContextEvent(w, x, y, static_cast<int>(row), static_cast<int>(column));
  return true;
}

void TableWheel(WIDGET_REC *, Grid *g, int delta) {
  // The sign of delta alone counts, so a fast turn still moves one row. With 20 rows and 5
  // visible, the top row stops at 15.
  int64_t top = g->top_row() + (delta >= 0 ? -1 : 1);
  if (top >= 0 && top <= g->rows() - g->visible_rows()) g->set_top_row(top);
}

void TableThumbTrack(WIDGET_REC *w, Grid *g, bool vertical, int position) {
  if (vertical) {
    // The position is scaled by the bar's own range: with 30 rows, 10 visible and a range of 100,
    // position 50 gives half of 20, so row 10 is on top. The clamp keeps the result within 0 and
    // the span.
    ws::ScrollInfo bar;
    ws::scroll_info(w->top_window, ws::ScrollBar::kVertical, &bar);
    const int64_t span = std::max<int64_t>(0, g->rows() - g->visible_rows());
    // A bar without a range counts in rows.
    const int64_t top =
        bar.max > 0 ? static_cast<int64_t>(static_cast<double>(span) * (static_cast<double>(position) / bar.max))
                    : position;
    g->set_top_row(std::clamp<int64_t>(top, 0, span));
    return;
  }
  g->hold_redraw(true);
  g->set_current_column(position);
  g->hold_redraw(false);
}

bool TablePointInLabelOrGrid(WIDGET_REC *w, Grid *g, bool rows, int x, int y) {
  int width = 0, height = 0;
  ws::client_size(w->top_window, &width, &height);
  const int left = g->row_label_width(), top = g->column_label_height();
  // The column labels lie right of the row labels, the row labels below the
  // column labels; the cells lie right of and below both.
  const bool in_labels = rows ? x >= 0 && x < left && y >= top && y < height
                              : x >= left && x < width && y >= 0 && y < top;
  // The corner where both label strips meet belongs to neither test. With left 60 and top 20, the
  // point 30, 10 gives false.
  const bool in_cells = x >= left && x < width && y >= top && y < height;
  return in_labels || in_cells;
}

void TableRedrawLabelWindow(WIDGET_REC *w, int which) {
  if (!(w->state & WSTATE_REALIZED)) return;
  Grid *g = JIX_WinTableGrid(w);
  if (g && g->label_window(which == 1)) g->redraw_labels(which == 1);
}

long TableWndProc(ws::WindowId window, const ws::Message &m) {
  // Close requests end here with 0, so the table's window is not closed by them.
  if (m.kind == ws::MsgKind::kClose) return 0;
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  // Destruction is handled before the grid is looked up, because a window without a grid must give
  // up its property record too.
  if (m.kind == ws::MsgKind::kDestroy) {
    // The window's property record goes with it, grid or not.
    FreeWidgetFontAndTitle(window, w);
    JIX_WinPropRemove(window);
    return 1;
  }
  Grid *g = w && w->type == WIDGET_T_TABLE ? JIX_WinTableGrid(w) : nullptr;
  if (!g) return 1;
  switch (m.kind) {
    case ws::MsgKind::kScroll:
      if (m.code != ws::kSbThumbTrack) return 1;
      TableThumbTrack(w, g, m.vertical, m.x);
      return 0;
    case ws::MsgKind::kWheel: TableWheel(w, g, m.wheel); return 0;
    case ws::MsgKind::kButtonUp: return m.button == ws::kButtonRight && HandleRightUp(w, g, m.x, m.y) ? 0 : 1;
    default: return 1;
  }
}

int EditCaretCharIndex(ws::WindowId editor) {
  int start = 0, end = 0;
  return editor && ws::text_selection(editor, &start, &end) ? start : 0;
}

// Events are posted before the editor acts, so editor_of still returns the text and selection from
// before the key. Returning 1 lets the editor handle the message, and 0 keeps it from the editor.
long TableCellEditorKey(WIDGET_REC *w, Grid *g, const ws::Message &msg) {
  TableNative &n = JIX_WinTableNative(w);
  const bool editing = n.editing;
  const ws::WindowId editor = g->editor_window();
  switch (msg.kind) {
    case ws::MsgKind::kFocusIn:
    case ws::MsgKind::kFocusOut:
      // The accelerators the table ignores are suspended while it has the focus.
      JIX_WinWidgetFocusChanged(w, msg.kind == ws::MsgKind::kFocusIn ? 1 : 0);
      return 1;
    case ws::MsgKind::kKeyDown: {
      const int k = static_cast<int>(msg.vkey);
      const bool ctrl = msg.key_state & ws::kStateControl, shift = msg.key_state & ws::kStateShift;
      // Cut (Ctrl+X, Shift+Delete) and paste (Ctrl+V, Shift+Insert): the
      // selection goes, and the pasted text comes in at its start.
      const bool cut = (ctrl && k == 'X') || (shift && !ctrl && k == kVkDelete);
      const bool paste = (ctrl && k == 'V') || (shift && !ctrl && k == ws::kVkInsert);
      if ((cut || paste) && all_events(w) && editing) {
        const Editor e = editor_of(g);
        if (e.end > e.start) post_range(w, 2, e.start, e.end - e.start);
        std::string text;
        // The event's offset lies after the inserted text: pasting "abc" at 2 reports 5. An empty
        // clipboard posts nothing.
        if (paste && g->clipboard_text(&text) && !text.empty())
          post_str(w, e.start + static_cast<JIX_LONG>(utf16_length(text)), text);
        return 1;
      }
      if ((k == kVkDelete || k == kVkBack) && all_events(w) && editing) {
        const Editor e = editor_of(g);
        // Delete with the caret at 1 reports offset 1, length 1, and with it at the end of the
        // text reports nothing. Backspace with the caret at 3 reports the character before it,
        // offset 2, length 1.
        int s = e.start, l = e.end - e.start;
        if (k == kVkBack && s > 0) {
          s -= 1;
          l = std::max(l, 1);
        }
        if ((k == kVkDelete && s < static_cast<int>(utf16_length(e.text))) || (k == kVkBack && (s > 0 || l > 0)))
          post_range(w, 2, s, std::max(l, 1));
        return 1;
      }
      if (k == kVkUp || k == kVkDown || k == kVkTab) {
        const int64_t row = g->current_row(), column = g->current_column();
        // The position was read above, so the step counts from the cell that was edited. The edit
        // is stored even when the table's edge allows no step, and before Tab can take the focus
        // elsewhere.
        TableEndEdit(g, w);
        if (k == kVkTab) {
          if (NavigateFromWidget(w, w->client_window)) return 0;
          if (msg.key_state & ws::kStateShift) {
            if (column > 0) g->set_current_column(column - 1);
          } else if (column >= 0 && column < w->xsize - 1) {
            g->set_current_column(column + 1);
          }
        } else if (k == kVkUp) {
          if (row > 0) g->set_current_row(row - 1);
        } else if (row >= 0 && row < w->ysize - 1) {
          g->set_current_row(row + 1);
        }
        return 0;
      }
      return 1;
    }
    case ws::MsgKind::kButtonUp:
      if (msg.button == ws::kButtonRight) {
        // The point in the table's window.
        int ex = 0, ey = 0, tx = 0, ty = 0;
        // The editor and the table have different origins. With the editor at 110, 220 and the
        // table at 100, 200, the point 5, 3 becomes 15, 23.
        ws::client_origin(editor, &ex, &ey);
        ws::client_origin(w->top_window, &tx, &ty);
        HandleRightUp(w, g, msg.x + ex - tx, msg.y + ey - ty);
        return 1;
      }
      [[fallthrough]];
    case ws::MsgKind::kKeyUp: {
      // The caret or the selection may have moved: a new selection is
      // reported once.
      const bool moved = msg.kind == ws::MsgKind::kButtonUp ? msg.button == 1 : msg.vkey >= 33 && msg.vkey <= 40;
      if (moved && all_events(w) && editing) {
        const Editor e = editor_of(g);
        TableEditorSelChanged(w, e.start, e.end - e.start);
      }
      return 1;
    }
    case ws::MsgKind::kChar: {
      const unsigned ch = msg.ch;
      if (ch == kVkReturn && editing) {
        const Editor e = editor_of(g);
        // This must come before TableEndEdit, which resets the edit cell that the event reports.
        post_ch(w, static_cast<JIX_LONG>(utf16_length(e.text)) - 1, 13, JIX_WidgetTable(w).info.edit_col,
                JIX_WidgetTable(w).info.edit_row);
        TableEndEdit(g, w);
        return 0;
      }
      if (ch == kVkEscape) {
        TableCancelEdit(g, w);
        return 1;
      }
      // The range test comes first because isprint is defined only for values that fit an unsigned
      // char. The caret is read before insertion, so it is the place where the character will go.
      if (ch < 256 && std::isprint(static_cast<int>(ch)) && all_events(w) && editing) {
        const Editor e = editor_of(g);
        post_ch(w, EditCaretCharIndex(editor), static_cast<UCHAR>(ch), JIX_WidgetTable(w).info.edit_col,
                JIX_WidgetTable(w).info.edit_row);
      }
      // The editor holds at most 255 characters.
      if (editor && ch >= 32 && utf16_length(editor_of(g).text) >= 255) return 0;
      return 1;
    }
    default: return 1;
  }
}

long TableCellEditorProc(ws::WindowId editor, const ws::Message &message) {
  if (message.kind == ws::MsgKind::kClose) return 0;
  // The editor window has no record of its own here; the table is found through its parent window.
  // If no table or grid is found, the message passes on.
  WIDGET_REC *w = JIX_WinWidgetFromWindow(ws::parent_window(editor));
  Grid *g = w ? JIX_WinTableGrid(w) : nullptr;
  return g ? TableCellEditorKey(w, g, message) : 1;
}

void table_notify(void *owner, GridPart part, GridNotification &record) {
  // The owner is a widget identifier carried in a pointer, not an address to follow. Looking it up
  // each time means a notification for a widget no longer found is dropped. Handler results are
  // discarded, and answers go back through the record.
  WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(reinterpret_cast<uintptr_t>(owner)));
  Grid *g = w ? JIX_WinTableGrid(w) : nullptr;
  if (!g) return;
  switch (part) {
    case GridPart::kGrid: TableGridNotify(w, g, record); break;
    case GridPart::kColumnLabels: TableColumnLabelNotify(w, g, record); break;
    case GridPart::kRowLabels: TableRowLabelNotify(w, g, record); break;
  }
}

}  // namespace jix
