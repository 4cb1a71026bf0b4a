// The empty editor and the text editor of the property sheet, and the
// maker of every editor class by cell type (w_propsheet_editor.hpp).
#include <algorithm>
#include <cstring>
#include <string>

#include "windows/propsheet/w_propsheet_edit.hpp"
#include "windows/propsheet/w_propsheet_editor_classes.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"

namespace jix::propsheet {

namespace ws = jix::winsys;

namespace {

// kUser codes of the text editor's own.
constexpr int kCheckOverflow = 2, kPopupChanged = 3;
// The longest text an edit field takes over.
constexpr std::size_t kMaxText = 32768;

std::string row_text(PROPERTY_INFO *row) {
  if (!row || (row->flags & PD_UNDEFINED)) return "";
  std::string text(kMaxText + 1, '\0');
  PropertyInfoGetString(row, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// A control's text as the value holds it: the controls break lines with
// "\r\n", the values with "\n".
std::string value_text(std::string t) {
  for (std::size_t at = 0; (at = t.find("\r\n", at)) != std::string::npos;) t.erase(at, 1);
  return t.substr(0, kMaxText);
}

// A cell whose property its component does not show: nothing but its place.
class EmptyEditor final : public PropertyEditor {
 public:
  explicit EmptyEditor(const EditorContext &c) : PropertyEditor(c, 0) {}
  void enable(bool) override {}
  void end_edit() override {}
  bool active() const override { return false; }
};

// Cell type 1: an edit field with a drop-down button, shown when the text
// holds a line feed or is wider than the cell, which opens a larger text
// popup.
class TextEditor final : public PropertyEditor {
 public:
  explicit TextEditor(const EditorContext &c) : PropertyEditor(c, CELL_STRING) {}
  ws::WindowId main_control() const override { return control(kCtlEdit); }

  bool build() override {
    ws::ControlSpec edit;
    edit.editable = true;
    return add_control(window(), kCtlEdit, ws::ControlKind::kLineEdit, true, &edit) &&
           add_button(kCtlDropButton, 1, false);
  }

  void show_value() override { ws::set_control_text(control(kCtlEdit), row_text(row_).substr(0, kMaxText)); }

  // Only the edit field and the popup follow; the editor window stays enabled.
  void enable(bool on) override {
    ws::set_window_enabled(control(kCtlEdit), on);
    enable_popup(on);
  }

  bool active() const override {
    return button_shown_ && row_ && (row_->cell_state == CELL_CURRENT || row_->cell_state == CELL_EDITING);
  }

  // True while the drop-down button is shown (a line feed or a text wider
  // than the cell).
  bool button_shown() const { return button_shown_; }

 protected:
  void layout(int w, int h, int b) override {
    place_child(control(kCtlEdit), 0, 0, w - b, h);
    place_child(control(kCtlDropButton), w - b, 0, b, h);
    show_if(control(kCtlDropButton), button_shown_ && b > 0);
    check_overflow();
  }

  long on_message(ws::WindowId window, int id, const ws::Message &m) override {
    if (window == this->window() && m.kind == ws::MsgKind::kUser) {
      if (m.code == kCheckOverflow) check_overflow();
      return 0;
    }
    if (popup_ && window == popup_control(kCtlEdit)) return popup_message(m);
    if (popup_ && window == popup_ && m.kind == ws::MsgKind::kUser && m.code == kPopupChanged) {
      popup_changed();
      return 0;
    }
    if (id == kCtlDropButton && m.kind == ws::MsgKind::kClick) {
      open_text_popup();
      return 0;
    }
    if (id != kCtlEdit) return 1;
    switch (m.kind) {
      case ws::MsgKind::kFocusIn:
        PropSheetStoreEditValue(row_);
        focus_changed(true);
        return 1;
      case ws::MsgKind::kFocusOut: commit(); return 1;
      case ws::MsgKind::kKeyDown:
        if (m.vkey == ws::kVkReturn) {
          focus_grid();
          return 0;
        }
        return 1;
      case ws::MsgKind::kChar:
        if (m.ch == '\r') return 0;
        post_code(this->window(), kCheckOverflow);
        return 1;
      default: return 1;
    }
  }

  void popup_closing() override {
    PropSheetQueueChangeEvent(row_);
    show_value();
  }

 private:
  // Leaving the field: its text becomes the value, always.
  void commit() {
    const ws::WindowId edit = control(kCtlEdit);
    ws::set_text_selection(edit, 0, 0);
    const std::string text = value_text(ws::control_text(edit));
    if (row_) {
      PropertyInfoSetString(row_, text.c_str());
      PropSheetQueueChangeEvent(row_);
    }
    post_end_edit();
    focus_changed(false);
  }

  // The button shows for a text with a line feed or wider than the cell.
  void check_overflow() {
    if (checking_ || !visible_) return;
    const std::string t = ws::control_text(control(kCtlEdit));
    const bool nl = t.find('\n') != std::string::npos;
    ws::TextMetrics tm;
    int width = 0, height = 0;
    if (!t.empty() && !ws::text_metrics(font(), t.c_str(), &tm, &width, &height)) return;
    int cw = 0, ch = 0;
    ws::client_size(window(), &cw, &ch);
    bool shown = button_shown_;
    if (shown && width < cw && !nl)
      shown = false;
    else if (!shown && (width > cw || nl))
      shown = true;
    if (shown == button_shown_) return;
    button_shown_ = shown;
    checking_ = true;
    place(nullptr);
    checking_ = false;
  }

  void open_text_popup() {
    if (popup_ || !row_) return;
    if (PropSheetIsEditingOther(row_)) PropSheetStoreEditValue(row_);
    ws::TextMetrics tm;
    if (!ws::text_metrics(font(), nullptr, &tm, nullptr, nullptr)) tm = {16, 8, 0, 13, 3};
    ws::Rect r;
    if (!open_popup_on_monitor("JIX_PropertyEditPopupClass", "EditPopup",
                               std::max(25 * tm.ave_char_width, screen_rect().width), 5 * tm.height, &r))
      return;
    ws::ControlSpec spec;
    spec.editable = PropertyInfoIsEditable(row_) != 0;
    const ws::WindowId text = add_control(popup_, kCtlEdit, ws::ControlKind::kTextEdit, true, &spec);
    place_child(text, 0, 0, r.width, r.height);
    ws::set_control_text(text, ws::control_text(control(kCtlEdit)));
    ws::show_window(popup_);
    ws::set_focus(text);
  }

  long popup_message(const ws::Message &m) {
    switch (m.kind) {
      case ws::MsgKind::kChar: post_code(popup_, kPopupChanged); return 1;
      case ws::MsgKind::kFocusOut:
        popup_changed();
        post_popup_end_edit();
        return 1;
      default: return 1;
    }
  }

  // Each change of the popup's text is the value and shows in the cell.
  void popup_changed() {
    const ws::WindowId text = popup_control(kCtlEdit);
    if (!text || !row_ || !PropertyInfoIsEditable(row_)) return;
    const std::string t = value_text(ws::control_text(text));
    if (t == row_text(row_)) return;
    PropertyInfoSetString(row_, t.c_str());
    ws::set_control_text(control(kCtlEdit), t);
  }

  bool button_shown_ = false;
  bool checking_ = false;
};

}  // namespace

std::unique_ptr<PropertyEditor> MakeEmptyEditor(const EditorContext &c) { return std::make_unique<EmptyEditor>(c); }
std::unique_ptr<PropertyEditor> MakeTextEditor(const EditorContext &c) { return std::make_unique<TextEditor>(c); }

std::unique_ptr<PropertyEditor> MakeEditorOfType(int cell_type, const EditorContext &c) {
  switch (cell_type) {
    case CELL_STRING: return MakeTextEditor(c);
    case CELL_ENUMLIST:
    case CELL_BOOLEAN: return MakeEnumEditor(c, cell_type);
    case CELL_NUMBER:
    case CELL_NUMBER_STEP:
    case CELL_NUMBER_RANGE: return MakeNumberEditor(c, cell_type);
    case CELL_LINESTYLE:
    case CELL_THICKNESS:
    case CELL_SYMBOL: return MakeDrawEditor(c, cell_type);
    case CELL_COLOR: return MakeColorEditor(c);
    case CELL_FILLPATTERN: return MakeFillEditor(c);
    case CELL_USERDEF: return MakeCustomEditor(c);
    default: return MakeEmptyEditor(c);
  }
}

}  // namespace jix::propsheet
