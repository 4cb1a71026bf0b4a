// The headless grid and the tables' native state (see wid_w_grid.hpp).
#include "windows/table/wid_w_grid.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "host/os.hpp"
#include "runtime/memory/process_lifetime.hpp"
#include "windows/headless/headless.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// Starting sizes in pixels. kColumnWidth also stays in use later, as the width of a column without
// an entry in widths_; the other three seed fields that the setters can replace.
constexpr int kColumnWidth = 60, kRowHeight = 20, kLabelHeight = 20, kLabelWidth = 40;

// Answers geometry questions by arithmetic on the stored counts, sizes and scroll position, asking
// the parent window for its client size at each call. Rows and columns are clamped against rows_
// and columns_, which begin at 0, so set_size has to come first: before it, positions end up at 0
// and column widths are ignored.
class HeadlessGrid final : public Grid {
 public:
  HeadlessGrid(ws::WindowId window, bool column_labels, bool row_labels) : window_(window) {
    if (column_labels) column_labels_ = child("JIXGridColumnLabels");
    if (row_labels) row_labels_ = child("JIXGridRowLabels");
  }
  ~HeadlessGrid() override {
    for (ws::WindowId w : {editor_, column_labels_, row_labels_})
      if (w) ws::destroy_window(w);
  }

  // With no rows the upper bound is held at 0, because std::clamp needs a low bound no greater
  // than the high one; an empty grid so reports row 0.
  void set_current_row(int64_t row) override { row_ = std::clamp<int64_t>(row, 0, std::max<int64_t>(0, rows_ - 1)); }
  void set_current_column(int64_t column) override {
    column_ = std::clamp<int64_t>(column, 0, std::max<int64_t>(0, columns_ - 1));
  }
  int64_t current_row() const override { return row_; }
  int64_t current_column() const override { return column_; }
  bool cell(GridCell *c) const override {
    if (c->column < -1 || c->row < -1 || c->column >= columns_ || c->row >= rows_) return false;
    const int x0 = row_labels_ ? label_width_ : 0, y0 = column_labels_ ? label_height_ : 0;
    int64_t x = 0;
    // At most one of these loops runs: the first adds widths rightwards from first_column_, the
    // second goes negative for columns scrolled off. With default sizes, row labels and
    // first_column_ 1, column 2 starts at 40 + 60 = 100 and column 0 at 40 - 60 = -20.
    for (int64_t k = first_column_; k < c->column; ++k) x += column_width(k);
    for (int64_t k = c->column; k < first_column_; ++k) x -= column_width(k);
    c->left = c->column < 0 ? 0 : x0 + static_cast<int32_t>(x);
    c->top = c->row < 0 ? 0 : y0 + static_cast<int32_t>((c->row - top_) * row_height_);
    c->right = c->left + (c->column < 0 ? label_width_ : column_width(c->column));
    c->bottom = c->top + (c->row < 0 ? label_height_ : row_height_);
    int width = 0, height = 0;
    ws::client_size(window_, &width, &height);
    // Tests the top left corner, so a cell cut off at the right or bottom still counts as visible.
    // The scroll tests are needed as well: a scrolled-off column 30 wide would start at 40 - 30 =
    // 10, a positive place under the row labels.
    c->visible = c->left >= 0 && c->top >= 0 && c->left < width && c->top < height &&
                 (c->column < 0 || c->column >= first_column_) && (c->row < 0 || c->row >= top_);
    return true;
  }
  int64_t rows() const override { return rows_; }
  int64_t columns() const override { return columns_; }
  void set_size(int64_t columns, int64_t rows) override {
    columns_ = std::max<int64_t>(0, columns);
    rows_ = std::max<int64_t>(0, rows);
    // Widths of removed columns are dropped, so columns added again later start at the default
    // width.
    if (static_cast<int64_t>(widths_.size()) > columns_) widths_.resize(static_cast<size_t>(columns_));
    first_column_ = std::min(first_column_, std::max<int64_t>(0, columns_ - 1));
    // Setting the current cell to itself clamps it to the new counts, which must already be
    // stored.
    set_current_row(row_);
    set_current_column(column_);
  }
  ws::WindowId label_window(bool rows) const override { return rows ? row_labels_ : column_labels_; }
  int64_t visible_rows() const override {
    int width = 0, height = 0;
    ws::client_size(window_, &width, &height);
    // Counts whole rows: a height of 110 with labels of 20 gives 90 / 20 = 4. The divisor is at
    // least 1 because set_default_row_height keeps it so.
    return std::max(0, height - (column_labels_ ? label_height_ : 0)) / row_height_;
  }
  void hold_redraw(bool hold) override { ws::set_redraw(window_, !hold); }
  void set_top_row(int64_t row) override { top_ = std::clamp<int64_t>(row, 0, std::max<int64_t>(0, rows_ - 1)); }
  int64_t top_row() const override { return top_; }
  int64_t first_visible_column() const override { return first_column_; }
  void set_frame_shown(bool on) override { frame_shown_ = on; }
  bool frame_shown() const override { return frame_shown_; }
  void set_cells_shown(bool on) override { cells_shown_ = on; }
  bool cells_shown() const override { return cells_shown_; }
  void set_first_visible_column(int64_t column) override {
    int width = 0, height = 0;
    ws::client_size(window_, &width, &height);
    const int64_t area = std::max(0, width - row_label_width());
    // The first column from which the rest fits.
    int64_t last_first = columns_, rest = 0;
    while (last_first > 0 && rest + column_width(last_first - 1) <= area) rest += column_width(--last_first);
    // Five columns of 60 in an area of 160 give last_first 3, so asking for column 4 yields 3. If
    // even the last column is too wide, last_first stays at columns_ and the inner bound brings it
    // back to the last column.
    first_column_ = std::clamp<int64_t>(column, 0, std::min(last_first, std::max<int64_t>(0, columns_ - 1)));
  }
  void show_current_cell(bool on) override { shown_ = on; }
  bool current_cell_shown() const override { return shown_; }
  void redraw_cell(int64_t, int64_t) override {}
  void start_edit(int64_t key, int64_t column, int64_t row) override {
    // An edit already open keeps its cell and text; end_edit must come before another can start.
    if (editor_) return;
    editor_ = child("JIXCellEditor", editor_proc_);
    set_current_column(column);
    set_current_row(row);
    // Zero and negative keys (virtual-key codes) put no text into the editor.
    if (key > 0 && key < 0x110000) {
      const wchar_t typed[2] = {static_cast<wchar_t>(key), 0};
      ws::set_control_text(editor_, wide_to_utf8(typed));
    }
    ws::set_text_selection(editor_, -1, -1);
  }
  void end_edit() override {
    if (editor_) ws::destroy_window(editor_);
    // Clearing the handle lets start_edit open a new editor and keeps the destructor from
    // destroying this one again.
    editor_ = ws::kNoWindow;
  }
  void edit_finished() override { ++edits_finished_; }
  ws::WindowId editor_window() const override { return editor_; }
  std::string editor_text() const override { return editor_ ? ws::control_text(editor_) : std::string(); }
  void notify(GridPart part, GridNotification &record) override {
    // Without a callback the record keeps the values the caller gave it.
    if (notify_) notify_(owner_, part, record);
  }
  void set_notify(Notify notify, void *owner) override {
    notify_ = notify;
    owner_ = owner;
  }
  void set_column_width(int64_t column, int width) override {
    if (column < 0 || column >= columns_) return;
    // Grows the list just far enough: setting column 3 on an empty list gives columns 0 to 2 the
    // default 60.
    if (column >= static_cast<int64_t>(widths_.size()))
      widths_.resize(static_cast<size_t>(column) + 1, kColumnWidth);
    widths_[static_cast<size_t>(column)] = std::max(0, width);
  }
  int column_width(int64_t column) const override {
    return column >= 0 && column < static_cast<int64_t>(widths_.size()) ? widths_[static_cast<size_t>(column)]
                                                                        : kColumnWidth;
  }
  void set_default_row_height(int height) override { row_height_ = std::max(1, height); }
  int default_row_height() const override { return row_height_; }
  void set_label_sizes(int row_label_width, int column_label_height) override {
    label_width_ = std::max(0, row_label_width);
    label_height_ = std::max(0, column_label_height);
  }
  void set_columns_resizable(bool on) override { resizable_ = on; }
  bool columns_resizable() const override { return resizable_; }
  void redraw_labels(bool) override {}
  // Takes the first plain-text item; *text is left untouched when there is none.
  bool clipboard_text(std::string *text) const override {
    for (const ws::ClipboardItem &item : ws::headless::clipboard_data())
      if (item.mime == "text/plain") {
        *text = item.bytes;
        return true;
      }
    return false;
  }
  // Gives 0 without a label window, even though label_width_ keeps its value.
  int row_label_width() const override { return row_labels_ ? label_width_ : 0; }
  int column_label_height() const override { return column_labels_ ? label_height_ : 0; }

 private:
  ws::WindowId child(const char *class_name, ws::WindowProc proc = nullptr) {
    ws::CreateParams p;
    p.class_name = class_name;
    p.parent = window_;
    // The fallback procedure ends a close message by returning 0, so it goes no further, and
    // passes the others on with 1.
    p.proc = proc ? proc
                  : [](ws::WindowId, const ws::Message &m) -> long { return m.kind == ws::MsgKind::kClose ? 0 : 1; };
    return ws::create_window(p);
  }

  ws::WindowId window_;
  ws::WindowId column_labels_ = ws::kNoWindow, row_labels_ = ws::kNoWindow, editor_ = ws::kNoWindow;
  int64_t rows_ = 0, columns_ = 0, row_ = 0, column_ = 0, top_ = 0, first_column_ = 0;
  std::vector<int> widths_;  // columns past its end have the default width
  int row_height_ = kRowHeight, label_width_ = kLabelWidth, label_height_ = kLabelHeight;
  bool shown_ = false, resizable_ = false, frame_shown_ = true, cells_shown_ = true;
  int edits_finished_ = 0;
  Notify notify_ = nullptr;
  void *owner_ = nullptr;
};

// The tables' native parts live as long as the process: windows destroyed
// during its exit still reach them through their procedures.
std::map<JIX_ULONG, TableNative> &tables() {
  static ProcessLifetime<std::map<JIX_ULONG, TableNative>> t;
  return *t;
}

}  // namespace

std::unique_ptr<Grid> make_headless_grid(ws::WindowId window, bool column_labels, bool row_labels) {
  return std::make_unique<HeadlessGrid>(window, column_labels, row_labels);
}

}  // namespace jix

jix::TableNative &JIX_WinTableNative(WIDGET_REC *w) { return jix::tables()[w->id]; }

// Erasing the entry also destroys its grid with the label and editor windows, so references and
// grid pointers obtained earlier for this widget become invalid.
void JIX_WinTableNativeFree(WIDGET_REC *w) { jix::tables().erase(w->id); }

jix::Grid *JIX_WinTableGrid(WIDGET_REC *w) {
  auto &t = jix::tables();
  // Uses find rather than the indexing of JIX_WinTableNative, so that asking for a grid makes no
  // entry. The map keeps ownership of the grid returned.
  auto it = t.find(w->id);
  return it == t.end() ? nullptr : it->second.grid.get();
}
