// The property sheet's editors of numbers (a field, a trackbar popup or spin
// buttons), enumerations and booleans (a list popup), line styles,
// thicknesses and symbols (a list popup of samples), colours (the program's
// picker), fill patterns (a popup of the twelve patterns) and user-defined
// properties (handed to the program) (w_propsheet_editor.hpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "windows/propsheet/w_propsheet_edit.hpp"
#include "windows/propsheet/w_propsheet_editor_classes.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/gui/w_metrics.hpp"

namespace jix::propsheet {

namespace ws = jix::winsys;

namespace {

bool undefined(const PROPERTY_INFO *row) { return !row || (row->flags & PD_UNDEFINED); }

ws::TextMetrics metrics(const ws::FontSpec *font) {
  ws::TextMetrics tm;
  if (!ws::text_metrics(font, nullptr, &tm, nullptr, nullptr) || tm.height <= 0) tm = {16, 8, 0, 13, 3};
  return tm;
}

// Paints the window with what paint draws on a canvas of its client size.
// Its texts are drawn in the font (null: the toolkit's default).
template <class Paint> void paint_window(ws::WindowId window, const ws::FontSpec *font, Paint paint) {
  int w = 0, h = 0;
  if (!ws::client_size(window, &w, &h) || w <= 0 || h <= 0) return;
  ImageCanvas canvas(w, h, sample_colours().window);
  paint(canvas, w, h);
  present_canvas(window, canvas, font);
}

// The list popups' facts for PropertyListPopupPlace.
ListPopupSize place_list(PropertyEditor &e, ws::WindowId popup, int items, int item_height, double rows,
                         const ws::FontSpec *font) {
  int x = 0, y = 0, w = 0, h = 0;
  ws::client_origin(popup, &x, &y);
  ws::client_size(popup, &w, &h);
  ListPopupFacts f;
  f.items = items;
  f.item_height = item_height;
  f.popup = {x, y, x + w, y + h};
  f.ave_char_width = metrics(font).ave_char_width;
  PROPERTY_INFO *row = e.row();
  f.content_width = row && row->on_measure ? row->on_measure(row) : 0;
  // Without a width handler the list keeps the cell's width.
  if (f.content_width <= 0) f.content_width = w;
  int primary = 0;
  const std::vector<ws::Monitor> monitors = ws::monitors(&primary);
  const int row_height = e.sheet() && e.sheet()->area.propsheet.row_height > 0 ? e.sheet()->area.propsheet.row_height
                                                                               : e.rect().height;
  ListPopupSize s = PropertyListPopupPlace(f, rows, row_height, monitors, primary);
  place_child(popup, s.x, s.y, s.outer_width, s.outer_height);
  return s;
}

// What the editors with a button share: the editor window painted again,
// and a click on the button begins editing an editable row. True when the
// message was one of those.
template <class Paint>
bool combo_message(PropertyEditor &e, ws::WindowId window, int id, const ws::Message &m, int button, Paint paint) {
  if (window == e.window() && m.kind == ws::MsgKind::kPaint) {
    paint();
    return true;
  }
  if (id == button && m.kind == ws::MsgKind::kClick) {
    if (e.row() && PropertyInfoIsEditable(e.row())) e.begin_edit();
    return true;
  }
  return false;
}

// ---- Numbers --------------------------------------------------------------------

class NumberEditor final : public PropertyEditor {
 public:
  NumberEditor(const EditorContext &c, int cell_type) : PropertyEditor(c, cell_type) {}
  ws::WindowId main_control() const override { return control(kCtlNumberEdit); }

  bool build() override {
    ws::ControlSpec edit;
    edit.editable = true;
    if (!add_control(window(), kCtlNumberEdit, ws::ControlKind::kLineEdit, true, &edit)) return false;
    if (cell_type_ == CELL_NUMBER_RANGE) return add_button(kCtlDropButton, 1, true) != 0;
    if (cell_type_ == CELL_NUMBER_STEP) return add_button(kCtlSpinUp, 0, true) && add_button(kCtlSpinDown, 1, true);
    return true;
  }

  void show_value() override {
    draw();
    if (popup_) {
      sync_trackbar();
      PropSheetStoreEditValue(row_);
    }
  }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlNumberEdit), 0, 0, w - b, h);
    if (cell_type_ == CELL_NUMBER_RANGE) {
      place_child(control(kCtlDropButton), w - b, 0, b, h);
      show_if(control(kCtlDropButton), b > 0);
    } else if (cell_type_ == CELL_NUMBER_STEP) {
      const int half = (h + 1) / 2;
      place_child(control(kCtlSpinUp), w - b, 0, b, half);
      place_child(control(kCtlSpinDown), w - b, half, b, h - half);
      show_if(control(kCtlSpinUp), b > 0);
      show_if(control(kCtlSpinDown), b > 0);
    }
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    if (popup_ && window == popup_control(kCtlTrackbar)) return trackbar_message(m);
    switch (id) {
      case kCtlNumberEdit: return edit_message(m);
      case kCtlDropButton:
        if (m.kind == ws::MsgKind::kClick) open_trackbar();
        return 0;
      case kCtlSpinUp:
      case kCtlSpinDown: return spin_message(window, id == kCtlSpinUp, m);
      default: return 1;
    }
  }

 private:
  void draw() {
    if (!row_ || !control(kCtlNumberEdit)) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "NumberDraw()");
    ws::set_control_text(control(kCtlNumberEdit), NumberDraw(row_));
  }

  bool own_button(ws::WindowId w) const {
    return w && (w == control(kCtlDropButton) || w == control(kCtlSpinUp) || w == control(kCtlSpinDown));
  }

  long edit_message(const ws::Message &m) {
    switch (m.kind) {
      case ws::MsgKind::kChar: return PropertyNumberKeyPasses(m.ch, (m.key_state & ws::kStateControl) != 0) ? 1 : 0;
      case ws::MsgKind::kKeyDown:
        if (m.vkey == ws::kVkReturn) {
          focus_grid();
          return 0;
        }
        return 1;
      case ws::MsgKind::kFocusIn:
        PropSheetStoreEditValue(row_);
        focus_changed(true);
        return 1;
      case ws::MsgKind::kFocusOut:
        if (own_button(ws::focus_window())) return 1;
        commit();
        return 1;
      default: return 1;
    }
  }

  // Leaving the field: text that parses is stored, anything else dropped.
  void commit() {
    const bool stored = row_ && PropertyNumberCommit(row_, ws::control_text(control(kCtlNumberEdit)));
    draw();
    if (stored) PropSheetQueueChangeEvent(row_);
    focus_changed(false);
    post_end_edit();
  }

  long spin_message(ws::WindowId button, bool up, const ws::Message &m) {
    if (!row_) return 1;
    switch (m.kind) {
      case ws::MsgKind::kButtonDown:
      case ws::MsgKind::kDoubleClick:
        if (m.button != ws::kButtonLeft) return 1;
        step(up, true);
        editor_timer_arm(button, kSpinFirstDelayMs);
        return 0;
      case ws::MsgKind::kTimer:
        if (!button_pushed(button)) return 0;
        step(up, false);
        editor_timer_arm(button, kSpinRepeatMs);
        return 0;
      case ws::MsgKind::kButtonUp:
        if (m.button != ws::kButtonLeft) return 1;
        editor_timer_cancel(button);
        PropSheetQueueChangeEvent(row_);
        PropSheetStoreEditValue(row_);
        return 0;
      default: return 1;
    }
  }

  void step(bool up, bool first) {
    PropertyNumberStep(row_, up, first);
    draw();
  }

  void open_trackbar() {
    if (popup_ || !row_) return;
    PropSheetStoreEditValue(row_);
    const ws::Rect e = screen_rect();
    ws::ScreenFacts facts;
    const double dpi = ws::screen_facts(&facts, false) ? facts.dpi_x : 96.0;
    ws::Rect r;
    if (!open_popup_on_monitor("JIX_PropertyNumberPopupClass", "NumberPopup",
                               std::max(static_cast<int>(dpi * 3 / 4), e.width), e.height, &r))
      return;
    const ws::WindowId bar = add_control(popup_, kCtlTrackbar, ws::ControlKind::kTrackbar, true);
    place_child(bar, 0, 0, r.width, r.height);
    sync_trackbar();
    ws::show_window(popup_);
    ws::set_focus(bar);
  }

  void sync_trackbar() {
    const ws::WindowId bar = popup_control(kCtlTrackbar);
    if (!bar || !row_) return;
    const TrackRange t = PropertyTrackRange(row_);
    ws::ScrollInfo s;
    s.min = 0;
    s.max = static_cast<int>(t.maximum);
    s.page = static_cast<int>(t.page);
    s.pos = s.track = static_cast<int>(t.position);
    ws::set_scroll_info(bar, ws::ScrollBar::kHorizontal, s);
  }

  long trackbar_message(const ws::Message &m) {
    switch (m.kind) {
      case ws::MsgKind::kKeyDown:
        if (m.vkey == ws::kVkReturn) {
          focus_grid();
          return 0;
        }
        return 1;
      case ws::MsgKind::kFocusOut: post_popup_end_edit(); return 1;
      case ws::MsgKind::kScroll: HandleNumberTrack(m.code, m.x); return 0;
      default: return 1;
    }
  }

 public:
  // The trackbar moved to position (code kSbThumbTrack while dragging);
  // every other action ends with the change queued and the new baseline.
  void HandleNumberTrack(int code, int position) {
    if (!row_) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "HandleNumberTrack()");
    const TrackRange t = PropertyTrackRange(row_);
    const bool end = code != ws::kSbThumbTrack && code != ws::kSbThumbPosition;
    const int clamped = static_cast<int>(std::clamp<std::int64_t>(position, 0, t.maximum));
    if (end && clamped != position) {
      ws::ScrollInfo s;
      if (ws::scroll_info(popup_control(kCtlTrackbar), ws::ScrollBar::kHorizontal, &s)) {
        s.pos = s.track = clamped;
        ws::set_scroll_info(popup_control(kCtlTrackbar), ws::ScrollBar::kHorizontal, s);
      }
    }
    PropertyTrackStore(row_, clamped);
    draw();
    if (end) {
      PropSheetQueueChangeEvent(row_);
      PropSheetStoreEditValue(row_);
    }
  }
};

// ---- Lists: enumerations, booleans and the samples ------------------------------------

// The keys of a list popup: Enter and Esc end editing, the arrows move the
// choice (the value follows at once). The answer as a procedure's; handled
// false: the key is not one of those.
template <class Move> bool list_key(PropertyEditor &e, int vkey, Move move, bool *change) {
  switch (vkey) {
    case ws::kVkReturn:
      e.post_popup_end_edit();
      *change = true;
      return true;
    case ws::kVkEscape: e.post_popup_end_edit(); return true;
    case ws::kVkLeft:
    case ws::kVkUp: move(-1); return true;
    case ws::kVkRight:
    case ws::kVkDown: move(1); return true;
    default: return false;
  }
}

// A press that opened a list popup and is still held: the list takes the
// pointer, so that the moves and the release come to it.
bool take_held_press(ws::WindowId list) {
  if (!(ws::buttons_and_keys_held() & ws::kStateLeft)) return false;
  ws::capture_mouse(list);
  return true;
}

// Press, drag and release in a list of items ih high from the first one
// shown: a move with the left button held marks the item under the pointer
// (mark), a release inside the list chooses the item marked last (choose),
// a release elsewhere only ends the drag. True when the message was one of
// those.
template <class Mark, class Choose>
bool drag_select(ws::WindowId list, const ws::Message &m, int first, int count, int ih, bool *dragging, Mark mark,
                 Choose choose) {
  int w = 0, h = 0;
  ws::client_size(list, &w, &h);
  const bool inside = m.x >= 0 && m.y >= 0 && m.x < w && m.y < h && ih > 0;
  const int i = inside ? first + m.y / ih : -1;
  const bool item = i >= 0 && i < count;
  switch (m.kind) {
    case ws::MsgKind::kMouseMove:
      if (!(m.key_state & ws::kStateLeft)) return false;
      *dragging = true;
      if (item) mark(i);
      return true;
    case ws::MsgKind::kButtonUp:
      if (m.button != ws::kButtonLeft || !*dragging) return false;
      *dragging = false;
      ws::release_capture();
      if (inside) choose();
      return true;
    default: return false;
  }
}

class EnumEditor final : public PropertyEditor {
 public:
  EnumEditor(const EditorContext &c, int cell_type) : PropertyEditor(c, cell_type) {}
  ws::WindowId main_control() const override { return control(kCtlStatic); }

  bool build() override {
    return add_control(window(), kCtlStatic, ws::ControlKind::kLabel, true) && add_button(kCtlDropButton, 1, true);
  }

  void show_value() override {
    std::string text;
    if (row_) {
      const int n = StringListGetSelected(&row_->value.u.list);
      if (const char *t = n >= 0 ? StringListGet(&row_->value.u.list, n) : nullptr) text = t;
    }
    ws::set_control_text(control(kCtlStatic), text);
    place(nullptr);
  }

  void begin_edit() override {
    if (popup_ || !row_) return;
    PropSheetStoreEditValue(row_);
    const ws::Rect e = screen_rect();
    if (!open_popup("JIX_PropertyEnumComboPopupClass", "EnumPopup", {e.x, e.y + e.height, e.width, 10})) return;
    const ws::WindowId list = add_control(popup_, kCtlList, ws::ControlKind::kList, true);
    std::vector<std::string> items;
    for (int i = 0, n = StringListCount(&row_->value.u.list); i < n; ++i)
      items.emplace_back(StringListGet(&row_->value.u.list, i));
    quiet_ = true;
    ws::set_control_items(list, items);
    int ih = ws::item_height(list, 0);
    if (ih <= 0) ih = metrics(font()).height;
    const ListPopupSize s = place_list(*this, popup_, static_cast<int>(items.size()), ih, 25.5, font());
    place_child(list, 0, 0, s.list_width, s.list_height);
    const int selected = StringListGetSelected(&row_->value.u.list);
    if (!undefined(row_) && selected >= 0) ws::set_current_item(list, selected);
    quiet_ = false;
    ws::show_window(popup_);
    ws::set_focus(list);
    dragging_ = take_held_press(list);
  }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlStatic), 0, 0, w - b, h);
    show_if(control(kCtlStatic), !undefined(row_));
    place_child(control(kCtlDropButton), w - b, 0, b, h);
    show_if(control(kCtlDropButton), b > 0);
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    if (combo_message(*this, window, id, m, kCtlDropButton, [] {})) return 0;
    if (!popup_ || window != popup_control(kCtlList)) return 1;
    int ih = ws::item_height(window, 0);
    if (ih <= 0) ih = metrics(font()).height;
    const auto mark = [this, window](int i) {
      quiet_ = true;
      ws::set_current_item(window, i);
      quiet_ = false;
    };
    if (drag_select(window, m, ws::top_item(window), static_cast<int>(ws::control_items(window).size()), ih,
                    &dragging_, mark, [this, window] { choose(ws::current_item(window)); }))
      return 0;
    switch (m.kind) {
      case ws::MsgKind::kKeyDown: {
        bool change = false;
        list_key(
            *this, m.vkey, [this](int d) { move(d); }, &change);
        if (change) PropSheetQueueChangeEvent(row_);
        return 0;  // every other key is ignored
      }
      case ws::MsgKind::kSelChange:
        if (quiet_ || m.index < 0) return 1;
        choose(m.index);
        return 1;
      case ws::MsgKind::kDoubleClick: choose(ws::current_item(window)); return 1;
      case ws::MsgKind::kFocusOut: post_popup_end_edit(); return 1;
      default: return 1;
    }
  }

 private:
  void move(int d) {
    const ws::WindowId list = popup_control(kCtlList);
    const int n = static_cast<int>(ws::control_items(list).size());
    if (n == 0) return;
    const int i = std::clamp(ws::current_item(list) + d, 0, n - 1);
    quiet_ = true;
    ws::set_current_item(list, i);
    quiet_ = false;
    PropertyInfoSetEnumIndex(row_, i);
    show_value();
  }
  // A click on an item: the value, the change and the end of editing.
  void choose(int index) {
    if (index < 0 || !row_) return;
    PropertyInfoSetEnumIndex(row_, index);
    show_value();
    PropSheetQueueChangeEvent(row_);
    post_popup_end_edit();
  }
  bool quiet_ = false;
  bool dragging_ = false;  // a press held from before the popup opened
};

// The items of a sample list: the values, the rows shown and the one chosen.
struct SampleItems {
  std::vector<int> values;
  double rows = 5.5;
  int selected = -1;
};
SampleItems sample_items(PROPERTY_INFO *row) {
  SampleItems s;
  const bool defined = !undefined(row);
  switch (row->prop_type) {
    case PROPTYPE_LINESTYLE:
      for (int v = 0; v <= 6; ++v) s.values.push_back(v);
      s.rows = 7.5;
      if (defined) s.selected = PropertyInfoGetLinestyle(row);
      break;
    case PROPTYPE_THICKNESS:
      for (int v = 1; v <= 10; ++v) s.values.push_back(v);
      if (defined) s.selected = PropertyInfoGetThickness(row) - 1;
      break;
    default:
      for (int v = 0; v <= 26; ++v) s.values.push_back(v);
      if (defined) s.selected = PropertyInfoGetSymbol(row);
      break;
  }
  if (s.selected >= static_cast<int>(s.values.size())) s.selected = -1;
  return s;
}

class DrawEditor final : public PropertyEditor {
 public:
  DrawEditor(const EditorContext &c, int cell_type) : PropertyEditor(c, cell_type) {}
  ws::WindowId main_control() const override { return control(kCtlDropButton); }

  bool build() override { return add_button(kCtlDropButton, 1, true) != 0; }

  void show_value() override { paint(); }

  void begin_edit() override {
    if (popup_ || !row_) return;
    PropSheetStoreEditValue(row_);
    const ws::Rect e = screen_rect();
    if (!open_popup("JIX_PropertyDrawComboPopupClass", "DrawPopup", {e.x, e.y + e.height, e.width, 80})) return;
    items_ = sample_items(row_);
    item_height_ = metrics(font()).height;
    dragging_ = false;
    marked_ = -1;
    top_ = 0;
    const ws::WindowId list = add_control(popup_, kCtlList, ws::ControlKind::kNone, true);
    const ListPopupSize s =
        place_list(*this, popup_, static_cast<int>(items_.values.size()), item_height_, items_.rows, font());
    place_child(list, 0, 0, s.list_width, s.list_height);
    // A list longer than the popup gets its scroll bar at the right.
    bar_ = 0;
    if (static_cast<int>(items_.values.size()) > shown()) {
      const int v = JIX_WinGetSystemMetrics(SM_CXVSCROLL);
      ws::ControlSpec spec;
      spec.vertical = true;
      bar_ = add_control(list, kCtlListBar, ws::ControlKind::kScrollBar, true, &spec);
      place_child(bar_, s.list_width - v, 0, v, s.list_height);
    }
    keep_visible();
    paint_list();
    ws::show_window(popup_);
    ws::set_focus(list);
    dragging_ = take_held_press(list);
  }

  // The list's scroll bar (0: none, all items shown).
  ws::WindowId list_bar() const { return popup_ ? bar_ : 0; }
  // The first item the list shows.
  int top_item() const { return top_; }

  // The chosen item of the open list (-1: none) and the first one shown.
  int selected_item() const { return items_.selected; }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlDropButton), w - b, 0, b, h);
    show_if(control(kCtlDropButton), b > 0);
    paint();
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    if (combo_message(*this, window, id, m, kCtlDropButton, [this] { paint(); })) return 0;
    if (popup_ && bar_ && window == bar_) {
      if (m.kind == ws::MsgKind::kScroll) scroll(m.code, m.x);
      return m.kind == ws::MsgKind::kScroll ? 0 : 1;
    }
    if (!popup_ || window != popup_control(kCtlList)) return 1;
    const auto commit = [this](int i) {
      select(i);
      if (row_->on_commit) row_->on_commit(row_);
      post_popup_end_edit();
    };
    if (drag_select(
            window, m, top_, static_cast<int>(items_.values.size()), item_height_, &dragging_,
            [this](int i) { mark(i); },
            [this, commit] {
              if (marked_ >= 0) commit(marked_);
            }))
      return 0;
    switch (m.kind) {
      case ws::MsgKind::kPaint:
      case ws::MsgKind::kSize: paint_list(); return 0;
      case ws::MsgKind::kKeyDown: {
        bool change = false;
        if (!list_key(
                *this, m.vkey, [this](int d) { move(d); }, &change))
          return 1;
        if (change && row_->on_commit) row_->on_commit(row_);
        return 0;
      }
      case ws::MsgKind::kWheel: scroll_to(top_ + (m.wheel > 0 ? -1 : 1)); return 0;
      case ws::MsgKind::kButtonDown:
      case ws::MsgKind::kDoubleClick:
        // A press (or double click) chooses the item under it.
        if (m.button == ws::kButtonLeft && item_height_ > 0) {
          const int i = top_ + m.y / item_height_;
          if (m.y >= 0 && i < static_cast<int>(items_.values.size())) commit(i);
        }
        return 0;
      case ws::MsgKind::kFocusOut: post_popup_end_edit(); return 1;
      default: return 1;
    }
  }

 private:
  void paint() {
    const ws::WindowId button = control(kCtlDropButton);
    if (!row_ || !button) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "DrawComboPaint()");
    int bw = 0, bh = 0;
    if (ws::is_visible(button)) ws::client_size(button, &bw, &bh);
    paint_window(window(), font(), [&](ImageCanvas &c, int w, int h) {
      DrawComboPaint(c, row_, w, h, bw, ws::window_enabled(window()));
    });
  }
  int shown() const {
    int w = 0, h = 0;
    ws::client_size(popup_control(kCtlList), &w, &h);
    return item_height_ > 0 ? std::max(1, h / item_height_) : 1;
  }
  int last_top() const { return std::max(0, static_cast<int>(items_.values.size()) - shown()); }
  void keep_visible() {
    if (items_.selected >= 0) {
      if (items_.selected < top_) top_ = items_.selected;
      if (items_.selected >= top_ + shown()) top_ = items_.selected - shown() + 1;
    }
    sync_bar();
  }
  // The bar shows the items shown among all.
  void sync_bar() {
    if (!bar_) return;
    ws::ScrollInfo s;
    s.max = static_cast<int>(items_.values.size()) - 1;
    s.page = shown();
    s.pos = s.track = top_;
    ws::set_scroll_info(bar_, ws::ScrollBar::kVertical, s);
  }
  void scroll_to(int top) {
    top = std::clamp(top, 0, last_top());
    if (top == top_) return;
    top_ = top;
    sync_bar();
    paint_list();
  }
  // The bar's actions.
  void scroll(int code, int position) {
    switch (code) {
      case ws::kSbLineUp: scroll_to(top_ - 1); break;
      case ws::kSbLineDown: scroll_to(top_ + 1); break;
      case ws::kSbPageUp: scroll_to(top_ - shown()); break;
      case ws::kSbPageDown: scroll_to(top_ + shown()); break;
      case ws::kSbThumbTrack:
      case ws::kSbThumbPosition: scroll_to(position); break;
      case ws::kSbTop: scroll_to(0); break;
      case ws::kSbBottom: scroll_to(last_top()); break;
      default: break;
    }
  }
  void paint_list() {
    const ws::WindowId list = popup_control(kCtlList);
    const SamplePainter painter = PropSheetRowPainter(row_);
    if (!list || !painter) return;
    int bw = 0, bh = 0;
    if (bar_) ws::client_size(bar_, &bw, &bh);
    paint_window(list, font(), [&](ImageCanvas &c, int w, int) {
      for (int i = top_, y = 0; i < static_cast<int>(items_.values.size()); ++i, y += item_height_)
        painter(c, {0, y, w - bw, y + item_height_}, items_.values[static_cast<size_t>(i)],
                i == (marked_ >= 0 ? marked_ : items_.selected), true);
    });
  }
  // The item a held press is over (drawn highlighted; nothing chosen yet).
  void mark(int i) {
    if (i == marked_) return;
    marked_ = i;
    paint_list();
  }
  // The item's value through the row's setter; the cell shows it.
  void select(int i) {
    items_.selected = i;
    if (row_->on_set_choice) row_->on_set_choice(row_, items_.values[static_cast<size_t>(i)]);
    keep_visible();
    paint_list();
    paint();
  }
  void move(int d) {
    const int n = static_cast<int>(items_.values.size());
    if (n == 0) return;
    select(std::clamp(items_.selected < 0 ? (d > 0 ? 0 : n - 1) : items_.selected + d, 0, n - 1));
  }
  SampleItems items_;
  int item_height_ = 16, top_ = 0, marked_ = -1;
  bool dragging_ = false;  // a press held from before the popup opened
  ws::WindowId bar_ = 0;
};

// ---- Colours ------------------------------------------------------------------------------

class ColorEditor final : public PropertyEditor {
 public:
  explicit ColorEditor(const EditorContext &c) : PropertyEditor(c, CELL_COLOR) {}
  ws::WindowId main_control() const override { return control(kCtlStatic); }

  bool build() override {
    return add_control(window(), kCtlStatic, ws::ControlKind::kLabel, true) && add_button(kCtlDropButton, 1, true);
  }

  void show_value() override { paint(); }

  // The program's picker: a colour chosen is stored and editing ends; a
  // cancel changes nothing, and an error of the picker unwinds. The picker
  // waits for its own events, among them the press's and the release's of
  // the cell that began the editing (each of which begins it): while it is
  // open, no second one is called.
  void begin_edit() override {
    if (popup_ || picking_ || !row_) return;
    PropSheetStoreEditValue(row_);
    const ws::Rect e = screen_rect();
    // The picker's owner: the sheet's top-level base.
    const JIX_LONG base = sheet_ && sheet_->top ? static_cast<JIX_LONG>(sheet_->top->id) : 0;
    bool chosen = false;
    {
      picking_ = true;
      struct Done {
        bool &flag;
        ~Done() { flag = false; }
      } done{picking_};
      chosen = PropertyColorPick(row_, e.x + e.width, e.y + e.height, base);
    }
    if (chosen) {
      paint();
      post_end_edit();
    }
  }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlStatic), h, 0, w - h - b, h);
    show_if(control(kCtlStatic), !undefined(row_));
    place_child(control(kCtlDropButton), w - b, 0, b, h);
    show_if(control(kCtlDropButton), b > 0);
    paint();
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    if (combo_message(*this, window, id, m, kCtlDropButton, [this] { paint(); })) return 0;
    return 1;
  }

 private:
  void paint() {
    if (!row_) return;
    std::string text;
    paint_window(window(), font(), [&](ImageCanvas &c, int, int h) { text = ColorComboPaint(c, row_, h); });
    ws::set_control_text(control(kCtlStatic), text);
  }
  bool picking_ = false;
};

// ---- Fill patterns ------------------------------------------------------------------------

class FillEditor final : public PropertyEditor {
 public:
  explicit FillEditor(const EditorContext &c) : PropertyEditor(c, CELL_FILLPATTERN) { PropSheetFillTableAcquire(); }
  ~FillEditor() override { PropSheetFillTableRelease(); }

  bool build() override { return add_button(kCtlDropButton, 1, true) != 0; }

  void show_value() override { paint(); }

  // Twelve patterns in four rows of three, below the cell and right-aligned
  // with it wherever it lies.
  void begin_edit() override {
    if (popup_ || !row_) return;
    PropSheetStoreEditValue(row_);
    const ws::Rect e = screen_rect();
    if (!open_popup("JIX_PropertyFillComboPopupClass", "FillPopup", {e.x + e.width - 116, e.y + e.height, 116, 152}))
      return;
    for (int i = 0; i < kFillPatterns; ++i) {
      const ws::WindowId p = add_control(popup_, kCtlPattern, ws::ControlKind::kNone, true);
      place_child(p, 4 + 36 * (i % 3), 4 + 36 * (i / 3), 32, 32);
      ws::set_window_word(p, i);
      paint_pattern(p);
    }
    ws::show_window(popup_);
    ws::set_focus(popup_);
  }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlDropButton), w - b, 0, b, h);
    show_if(control(kCtlDropButton), b > 0);
    paint();
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    if (combo_message(*this, window, id, m, kCtlDropButton, [this] { paint(); })) return 0;
    // The popup ends when the focus leaves it and its patterns. Where a
    // press on a pattern gives the pattern the focus (Qt's windows take it
    // on a click), the focus stays inside and the release still finds the
    // popup open.
    if (popup_ && m.kind == ws::MsgKind::kFocusOut && (window == popup_ || id == kCtlPattern)) {
      if (!focus_in_popup()) post_popup_end_edit();
      return 1;
    }
    if (id == kCtlPattern && popup_) {
      if (m.kind == ws::MsgKind::kPaint || m.kind == ws::MsgKind::kSize) {
        paint_pattern(window);
        return 0;
      }
      if ((m.kind == ws::MsgKind::kButtonUp || m.kind == ws::MsgKind::kDoubleClick) && m.button == ws::kButtonLeft) {
        PropertyInfoSetFill(row_, 2, static_cast<int>(ws::window_word(window)), 0, 0);
        paint();
        post_popup_end_edit();
        PropSheetQueueChangeEvent(row_);
        return 0;
      }
      return 1;
    }
    return 1;
  }

 private:
  void paint() {
    if (!row_) return;
    int bw = 0, bh = 0;
    if (ws::is_visible(control(kCtlDropButton))) ws::client_size(control(kCtlDropButton), &bw, &bh);
    paint_window(window(), font(), [&](ImageCanvas &c, int w, int h) { FillComboPaint(c, row_, w, h, bw); });
  }
  // True while the window with the focus (already the new one as the old
  // one hears that it lost it) is the popup or one of its patterns.
  bool focus_in_popup() const {
    const ws::WindowId f = ws::focus_window();
    return f && popup_ && (f == popup_ || ws::parent_window(f) == popup_);
  }
  static void paint_pattern(ws::WindowId p) {
    paint_window(p, nullptr, [&](ImageCanvas &c, int, int) {
      PropSheetPaintFillPattern(c, 0, 0, static_cast<int>(ws::window_word(p)));
    });
  }
};

// ---- User-defined properties ---------------------------------------------------------------

class CustomEditor final : public PropertyEditor {
 public:
  explicit CustomEditor(const EditorContext &c) : PropertyEditor(c, CELL_USERDEF) {}
  ws::WindowId main_control() const override { return control(kCtlCustomStatic); }

  bool build() override {
    return add_control(window(), kCtlCustomStatic, ws::ControlKind::kLabel, true) &&
           add_button(kCtlCustomButton, 3, true);
  }

  void show_value() override {
    std::string text(32768, '\0');
    if (row_ && !undefined(row_)) PropertyInfoGetUserdefText(row_, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    ws::set_control_text(control(kCtlCustomStatic), text);
    place(nullptr);
  }

  // The change event is the program's cue to edit the property itself.
  void begin_edit() override {
    if (!row_) return;
    PropSheetQueueChangeEvent(row_);
    post_end_edit();
  }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlCustomStatic), 0, 0, w - b, h);
    show_if(control(kCtlCustomStatic), !undefined(row_));
    place_child(control(kCtlCustomButton), w - b, 0, b, h);
    show_if(control(kCtlCustomButton), b > 0);
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    return combo_message(*this, window, id, m, kCtlCustomButton, [] {}) ? 0 : 1;
  }
};

}  // namespace

std::unique_ptr<PropertyEditor> MakeNumberEditor(const EditorContext &c, int t) {
  return std::make_unique<NumberEditor>(c, t);
}
std::unique_ptr<PropertyEditor> MakeEnumEditor(const EditorContext &c, int t) {
  return std::make_unique<EnumEditor>(c, t);
}
std::unique_ptr<PropertyEditor> MakeDrawEditor(const EditorContext &c, int t) {
  return std::make_unique<DrawEditor>(c, t);
}
std::unique_ptr<PropertyEditor> MakeColorEditor(const EditorContext &c) { return std::make_unique<ColorEditor>(c); }
std::unique_ptr<PropertyEditor> MakeFillEditor(const EditorContext &c) { return std::make_unique<FillEditor>(c); }
std::unique_ptr<PropertyEditor> MakeCustomEditor(const EditorContext &c) {
  return std::make_unique<CustomEditor>(c);
}

}  // namespace jix::propsheet
