// The property sheet's editors: the common part of every editor class and
// the registry from windows to editors (see w_propsheet_editor.hpp).
#include "windows/propsheet/w_propsheet_editor.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <strings.h>

#include "host/timers.hpp"
#include "runtime/memory/process_lifetime.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/propsheet/w_propsheet_edit.hpp"
#include "windows/propsheet/w_propsheet_editor_classes.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_sample.hpp"

namespace jix::propsheet {

namespace ws = jix::winsys;

namespace {

// What kUser's code says.
constexpr int kPostedEndEdit = 1;

// An editor is owned by exactly one of editors and retired, while windows holds plain pointers to
// it. Its entries in windows must therefore go before it is deleted, or a late message would reach
// freed memory. depth counts the editor_proc calls now inside a handler, and retired is emptied
// only while it is 0.
struct Registry {
  std::map<ws::WindowId, std::unique_ptr<PropertyEditor>> editors;  // by editor window
  std::map<ws::WindowId, PropertyEditor *> windows;                 // every window of an editor
  std::vector<std::unique_ptr<PropertyEditor>> retired;             // windows gone, deleted later
  int depth = 0;
};
Registry &registry() {
  static jix::ProcessLifetime<Registry> r;
  return *r;
}

// Indexed by cell type, 0 to CELL_USERDEF, so the order must follow the cell type numbers.
// Neighbouring types share a class: 2 and 3 both give the enum combo, and 4, 5 and 6 all give the
// number editor.
constexpr const char *kClassNames[] = {
    "JIX_PropertyEmptyClass",      "JIX_PropertyEditClass",       "JIX_PropertyEnumComboClass",
    "JIX_PropertyEnumComboClass",  "JIX_PropertyNumberClass",     "JIX_PropertyNumberClass",
    "JIX_PropertyNumberClass",     "JIX_PropertyDrawComboClass",  "JIX_PropertyDrawComboClass",
    "JIX_PropertyDrawComboClass",  "JIX_PropertyColorComboClass", "JIX_PropertyFillComboClass",
    "JIX_PropertyCustomEditClass",
};
constexpr const char *kPopupClasses[] = {
    "JIX_PropertyEditPopupClass",      "JIX_PropertyNumberPopupClass",    "JIX_PropertyEnumComboPopupClass",
    "JIX_PropertyDrawComboPopupClass", "JIX_PropertyFillComboPopupClass",
};

// The process's timers deliver kTimer to the window.
void timer_due(int, void *data) {
  // The timer's data pointer carries the window's number itself, not an address. The window may
  // have gone since the timer was set, so its existence is checked before anything is posted.
  const auto window = static_cast<ws::WindowId>(reinterpret_cast<std::uintptr_t>(data));
  if (!ws::window_exists(window)) return;
  ws::Message m;
  m.kind = ws::MsgKind::kTimer;
  ws::post_message(window, m);
}
std::map<ws::WindowId, int> &armed_timers() {
  static jix::ProcessLifetime<std::map<ws::WindowId, int>> t;
  return *t;
}
// Does nothing for a window without an armed timer, so callers need not keep track of whether one
// is running.
void default_cancel(ws::WindowId window) {
  auto &t = armed_timers();
  if (auto it = t.find(window); it != t.end()) {
    JIX_AsyncTimerCancel(it->second);
    t.erase(it);
  }
}
void default_arm(ws::WindowId window, int ms) {
  // Cancelling first keeps at most one timer per window; otherwise the map would forget the older
  // timer's id and it could no longer be cancelled.
  default_cancel(window);
  // Dividing by 1000.0 keeps the fraction: 25 ms becomes 0.025, where an integer division would
  // give 0.
  const int id = JIX_AsyncTimerSet(ms / 1000.0, timer_due,
                                   reinterpret_cast<void *>(static_cast<std::uintptr_t>(window)), MSG_RET);
  if (id) armed_timers()[window] = id;
}

}  // namespace

long editor_proc(ws::WindowId window, const ws::Message &m);

const char *PropertyEditorClassName(int cell_type) {
  return cell_type >= 0 && cell_type <= CELL_USERDEF ? kClassNames[cell_type] : nullptr;
}

bool IsPropertyEditorClass(const std::string &name) {
  // Starts at 1 because entry 0 is the empty editor's class, which stands for no row.
  for (int t = 1; t <= CELL_USERDEF; ++t)
    if (strcasecmp(name.c_str(), kClassNames[t]) == 0) return true;
  return false;
}

bool IsPropertyPopupClass(const std::string &name) {
  for (const char *c : kPopupClasses)
    if (strcasecmp(name.c_str(), c) == 0) return true;
  return false;
}

EditorSheetCalls &editor_sheet_calls() {
  static EditorSheetCalls calls;
  return calls;
}

EditorTimerCalls &editor_timer_calls() {
  static EditorTimerCalls calls;
  return calls;
}

// An installed arm call replaces the default completely, so the default's map knows nothing of
// timers armed through it. Install arm and cancel as a pair.
void editor_timer_arm(ws::WindowId window, int ms) {
  if (auto *f = editor_timer_calls().arm)
    f(window, ms);
  else
    default_arm(window, ms);
}
void editor_timer_cancel(ws::WindowId window) {
  if (auto *f = editor_timer_calls().cancel)
    f(window);
  else
    default_cancel(window);
}

// ---- The editor ---------------------------------------------------------------

PropertyEditor::PropertyEditor(const EditorContext &c, int cell_type)
    : sheet_(c.sheet),
      row_(c.row),
      parent_(c.parent),
      popup_owner_(c.popup_owner),
      shown_row_(c.shown_row),
      cell_type_(cell_type) {}

// Takes out whatever still points here: the controls' timers and the entries in the window map. An
// editor that went through kDestroy has lost its map entries already, and erasing a missing key
// does no harm.
PropertyEditor::~PropertyEditor() {
  for (const Control &c : controls_) {
    editor_timer_cancel(c.window);
    registry().windows.erase(c.window);
  }
  registry().windows.erase(window_);
  if (popup_) registry().windows.erase(popup_);
}

// Only the new record is written; the old one keeps its editor field. A null row detaches the
// editor, after which active() is false and edit_done() does nothing.
void PropertyEditor::set_row(PROPERTY_INFO *row) {
  row_ = row;
  if (row_) row_->editor = window_;
}

bool PropertyEditor::make_window() {
  ws::CreateParams p;
  p.class_name = class_name();
  p.width = p.height = 10;
  p.visible = false;
  p.parent = parent_;
  p.proc = editor_proc;
  p.widget_face = true;
  window_ = ws::create_window(p);
  if (!window_) return false;
  // Registered only once the window exists, so a message sent during creation finds no editor and
  // gets the default answer 1 from editor_proc.
  registry().windows[window_] = this;
  return true;
}

ws::WindowId PropertyEditor::add_control(ws::WindowId parent, int id, ws::ControlKind kind, bool visible,
                                         const ws::ControlSpec *spec) {
  ws::CreateParams p;
  p.class_name = "JIX_PropertyControl";
  p.width = p.height = 10;
  p.visible = visible;
  p.parent = parent;
  p.proc = editor_proc;
  p.widget_face = true;
  p.create_data = id;
  const ws::WindowId w = ws::create_window(p);
  if (!w) return 0;
  registry().windows[w] = this;
  // A control counts as the popup's whenever its parent is not the editor window. This flag
  // decides which lookup finds it, whether enable() reaches it and whether discard_popup() drops
  // it.
  controls_.push_back({id, w, parent != window_});
  ws::set_window_font(w, font());
  if (kind != ws::ControlKind::kNone) {
    // The caller's spec is copied because its kind is overwritten by the kind argument.
    ws::ControlSpec s = spec ? *spec : ws::ControlSpec{};
    s.kind = kind;
    ws::make_control(w, s);
  }
  return w;
}

ws::WindowId PropertyEditor::add_button(int id, int glyph, bool visible) {
  const ws::WindowId b = add_control(window_, id, ws::ControlKind::kNone, visible);
  // Relies on add_control having just appended this button's entry. A glyph of 0 or more is what
  // makes handle() and place() treat the control as an owner-drawn button.
  if (b) controls_.back().glyph = glyph;
  return b;
}

bool PropertyEditor::button_pushed(ws::WindowId button) const {
  return std::find(pushed_.begin(), pushed_.end(), button) != pushed_.end();
}

// Skips the popup's controls, so an identifier may be used in both the editor and its popup;
// popup_control() is the counterpart.
ws::WindowId PropertyEditor::control(int id) const {
  for (const Control &c : controls_)
    if (c.id == id && !c.popup) return c.window;
  return 0;
}

ws::WindowId PropertyEditor::popup_control(int id) const {
  for (const Control &c : controls_)
    if (c.id == id && c.popup) return c.window;
  return 0;
}

int PropertyEditor::control_id(ws::WindowId window) const {
  for (const Control &c : controls_)
    if (c.window == window) return c.id;
  return 0;
}

ws::WindowId PropertyEditor::open_popup(const char *class_name, const char *title, ws::Rect screen) {
  // An editor has one popup at a time: while one is open, a second call returns it and ignores the
  // class, title and rectangle given.
  if (popup_) return popup_;
  ws::CreateParams p;
  p.class_name = class_name;
  p.title = title;
  p.x = screen.x;
  p.y = screen.y;
  p.width = std::max(1, screen.width);
  p.height = std::max(1, screen.height);
  // Made hidden, so its controls can be added and arranged before it is shown.
  p.visible = false;
  p.proc = editor_proc;
  p.owner_window = popup_owner_;
  p.role = ws::CreateParams::Role::kPopup;
  p.widget_face = true;
  p.create_data = static_cast<std::int64_t>(window_);
  popup_ = ws::create_window(p);
  if (!popup_) return 0;
  registry().windows[popup_] = this;
  // The reverse link to create_data above: the editor's window word holds the popup, and
  // discard_popup() sets it back to 0.
  ws::set_window_word(window_, static_cast<std::int64_t>(popup_));
  ws::set_window_font(popup_, font());
  return popup_;
}

ws::WindowId PropertyEditor::open_popup_on_monitor(const char *class_name, const char *title, int width, int height,
                                                   ws::Rect *placed) {
  const ws::Rect e = screen_rect();
  int primary = 0;
  const std::vector<ws::Monitor> monitors = ws::monitors(&primary);
  // Rectangles here are x, y, width, height, while the placement works on edges: an editor at
  // (100, 200) of 150 x 20 is passed as {100, 200, 250, 220}. The popup is passed at the origin,
  // as only its size is known yet.
  const PopupRect r = PropertyPopupKeepOnMonitor({e.x, e.y, e.x + e.width, e.y + e.height}, {0, 0, width, height},
                                                 monitors, primary);
  *placed = {r.left, r.top, r.width(), r.height()};
  return open_popup(class_name, title, *placed);
}

void PropertyEditor::end_popup() {
  // The cell state is settled while the popup is still open. The sheet's call may close the popup
  // itself; close_popup() then finds none and returns.
  edit_done();
  close_popup();
}

void PropertyEditor::close_popup() {
  if (!popup_) return;
  // Runs while the popup and its controls still exist, so a class can still read what they hold.
  popup_closing();
  discard_popup();
}

void PropertyEditor::discard_popup() {
  const ws::WindowId p = popup_;
  if (!p) return;
  // Cleared before the window is destroyed, so that code running during the destruction sees no
  // open popup and cannot discard it twice.
  popup_ = 0;
  ws::set_window_word(window_, 0);
  // The window numbers are collected first because the next step removes the entries that hold
  // them, and timers, registry and pushed state still have to be cleaned up for each.
  std::vector<ws::WindowId> gone;
  for (const Control &c : controls_)
    if (c.popup) gone.push_back(c.window);
  std::erase_if(controls_, [](const Control &c) { return c.popup; });
  for (ws::WindowId w : gone) {
    editor_timer_cancel(w);
    registry().windows.erase(w);
    std::erase(pushed_, w);
  }
  registry().windows.erase(p);
  // Comes last: the popup and its controls are already out of the registry, so their kDestroy
  // messages no longer find this editor.
  ws::destroy_window(p);
}

void PropertyEditor::place(const ws::Rect *cell) {
  if (cell) {
    rect_ = *cell;
    place_child(window_, rect_.x, rect_.y, rect_.width, rect_.height);
  }
  // The buttons are square, as high as the cell: an active row of height 20 gives b = 20. An
  // inactive one gives 0, leaving no room for buttons. With a null cell the last rectangle is used
  // again.
  const int h = rect_.height;
  layout(rect_.width, h, active() ? h : 0);
  // The buttons show their faces at their new sizes at once.
  for (const Control &c : controls_)
    if (c.glyph >= 0 && !c.popup && ws::is_visible(c.window))
      paint_button(c.window, c.glyph, button_pushed(c.window));
}

void PropertyEditor::enable(bool on) {
  // Must be set before place(nullptr) below, since active() reads it to decide whether the layout
  // has room for the buttons.
  enabled_ = on;
  ws::set_window_enabled(window_, on);
  for (const Control &c : controls_)
    if (!c.popup) ws::set_window_enabled(c.window, on);
  enable_popup(on);
  place(nullptr);
}

void PropertyEditor::enable_popup(bool on) {
  // A popup is a window of its own, which no parent's setting reaches.
  if (popup_) ws::set_window_enabled(popup_, on);
}

void PropertyEditor::show(bool on) {
  visible_ = on;
  show_if(window_, on);
}

void PropertyEditor::end_edit() { edit_done(); }

void PropertyEditor::set_font(const ws::FontSpec *font) {
  has_font_ = font != nullptr;
  if (font) font_ = *font;
  ws::set_window_font(window_, font);
  // The list holds the popup's controls too, so only the popup window itself is left to set.
  // Windows made later take the stored font through font().
  for (const Control &c : controls_) ws::set_window_font(c.window, font);
  if (popup_) ws::set_window_font(popup_, font);
}

// Lets a handler ask for the end of editing without having its windows closed under it: the code
// comes back later through handle(), which tells the editor from the popup by the receiving
// window.
void PropertyEditor::post_end_edit() { post_code(window_, kPostedEndEdit); }

void PropertyEditor::post_popup_end_edit() {
  if (popup_) post_code(popup_, kPostedEndEdit);
}

bool PropertyEditor::active() const {
  return enabled_ && row_ && (row_->cell_state == CELL_CURRENT || row_->cell_state == CELL_EDITING);
}

void PropertyEditor::focus_grid() { ws::set_focus(parent_); }

ws::Rect PropertyEditor::screen_rect() const {
  int x = 0, y = 0, w = 0, h = 0;
  ws::client_origin(window_, &x, &y);
  ws::client_size(window_, &w, &h);
  return {x, y, w, h};
}

void PropertyEditor::edit_done() {
  if (!row_ || !sheet_) return;
  // An installed call replaces the default, so it must set the cell state itself.
  if (auto *f = editor_sheet_calls().edit_done) {
    f(row_);
    return;
  }
  SetCellState(sheet_, row_, sheet_->area.propsheet.cur_info == row_ ? CELL_CURRENT : CELL_IDLE);
}

void PropertyEditor::focus_changed(bool gained) {
  if (!sheet_) return;
  JIX_WinWidgetFocusChanged(sheet_, gained ? 1 : 0);
}

void PropertyEditor::paint_button(ws::WindowId button, int glyph, bool pushed) {
  int w = 0, h = 0;
  if (!ws::client_size(button, &w, &h) || w <= 0 || h <= 0) return;
  ImageCanvas canvas(w, h, ws::system_colour(ws::SystemColour::kButtonFace));
  PaintButtonFace(canvas, w, h, glyph, pushed, ws::window_enabled(button));
  present_canvas(button, canvas);
}

void present_canvas(ws::WindowId window, const ImageCanvas &canvas, const ws::FontSpec *font) {
  // The texts the painters placed are drawn where a display can draw them.
  std::vector<std::uint32_t> pixels = canvas.pixels();
  for (const ImageCanvas::Text &t : canvas.texts())
    ws::draw_text(pixels.data(), canvas.width(), canvas.height(), t.x, t.y, t.text, t.rgb, font);
  ws::ImageView view;
  view.data = pixels.data();
  view.width = canvas.width();
  view.height = canvas.height();
  // In bytes, at four per pixel: a canvas 100 wide has a stride of 400.
  view.stride = static_cast<long>(canvas.width()) * 4;
  ws::present(window, view, {0, 0, canvas.width(), canvas.height()});
}

namespace {
// Fills the triangle's pixels (centres inside or on an edge).
void fill_triangle(SampleCanvas &c, const std::array<GlyphPoint, 3> &p, std::uint32_t rgb) {
  const int y0 = std::min({p[0].y, p[1].y, p[2].y}), y1 = std::max({p[0].y, p[1].y, p[2].y});
  const int x0 = std::min({p[0].x, p[1].x, p[2].x}), x1 = std::max({p[0].x, p[1].x, p[2].x});
  // The sign tells on which side of the line from a to b the point lies; 0 means on the line.
  const auto side = [](GlyphPoint a, GlyphPoint b, int x, int y) {
    return static_cast<long>(b.x - a.x) * (y - a.y) - static_cast<long>(b.y - a.y) * (x - a.x);
  };
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const long a = side(p[0], p[1], x, y), b = side(p[1], p[2], x, y), d = side(p[2], p[0], x, y);
      // Both signs are accepted, so the corners may run either way round. With corners (0,0),
      // (4,0), (0,4), the pixel (1,1) gives 4, 8, 4 and is filled; (4,4) gives 16, -16, 16 and is
      // not.
      if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) c.set_pixel(x, y, rgb);
    }
}
}  // namespace

void PaintButtonFace(SampleCanvas &canvas, int w, int h, int glyph, bool pushed, bool enabled) {
  canvas.fill_rect({0, 0, w, h}, ws::system_colour(ws::SystemColour::kButtonFace));
  const std::uint32_t text =
      ws::system_colour(enabled ? ws::SystemColour::kButtonText : ws::SystemColour::kDisabledText);
  fill_triangle(canvas, PropertyButtonGlyph(w, h, glyph), text);
  // The edge: light top and left, dark bottom and right (the other way
  // round while pushed).
  const std::uint32_t light = ws::system_colour(ws::SystemColour::kButtonHighlight);
  const std::uint32_t dark = ws::system_colour(ws::SystemColour::kButtonShadow);
  const std::uint32_t tl = pushed ? dark : light, br = pushed ? light : dark;
  // The edges go on last, over face and triangle. Right and bottom lie outside the rectangles, so
  // each is one pixel thick, and the later bottom and right strips own the bottom left and top
  // right corners.
  canvas.fill_rect({0, 0, w, 1}, tl);
  canvas.fill_rect({0, 0, 1, h}, tl);
  canvas.fill_rect({0, h - 1, w, h}, br);
  canvas.fill_rect({w - 1, 0, w, h}, br);
}

long PropertyEditor::handle(ws::WindowId window, const ws::Message &m) {
  const int id = control_id(window);
  // Stays -1 for the editor, the popup and ordinary controls, which skip the button part.
  int glyph = -1;
  for (const Control &c : controls_)
    if (c.window == window) glyph = c.glyph;
  if (glyph >= 0) {
    // The owner-drawn buttons.
    switch (m.kind) {
      case ws::MsgKind::kPaint:
      case ws::MsgKind::kSize: paint_button(window, glyph, button_pushed(window)); return 0;
      case ws::MsgKind::kEnable:
        // Shut out while pressed (a modal base opened meanwhile): the
        // pointer was taken from it, and its release will not come.
        if (m.index == 0 && button_pushed(window)) {
          std::erase(pushed_, window);
          paint_button(window, glyph, false);
        }
        break;
      case ws::MsgKind::kButtonDown:
      // The second press of a quick pair comes as a double click; treating it as a press keeps
      // rapid clicking from losing every other one. Both then go on to on_message() below, so the
      // class sees the press as well.
      case ws::MsgKind::kDoubleClick:
        if (m.button == ws::kButtonLeft) {
          if (!button_pushed(window)) pushed_.push_back(window);
          // With the mouse captured, the release arrives here even when the pointer has left the
          // button.
          ws::capture_mouse(window);
          paint_button(window, glyph, true);
        }
        break;
      case ws::MsgKind::kButtonUp:
        if (m.button == ws::kButtonLeft && button_pushed(window)) {
          // The button leaves the pushed list before the capture is released and the face is
          // drawn, so anything that repaints it meanwhile shows it up.
          std::erase(pushed_, window);
          ws::release_capture();
          paint_button(window, glyph, false);
          int w = 0, h = 0;
          ws::client_size(window, &w, &h);
          const long up = on_message(window, id, m);
          // A click needs the release inside the button: in a 20 x 20 one, (19, 19) counts and
          // (20, 19) does not. The lookup makes sure that the class's answer to the release has
          // not destroyed this window; the object itself still exists then, because editor_proc
          // only retires it.
          if (m.x >= 0 && m.y >= 0 && m.x < w && m.y < h && PropertyEditorFromWindow(window) == this) {
            ws::Message click;
            click.kind = ws::MsgKind::kClick;
            click.window = window;
            on_message(window, id, click);
          }
          return up;
        }
        break;
      default: break;
    }
  }
  switch (m.kind) {
    case ws::MsgKind::kUser:
      if (m.code == kPostedEndEdit && window == window_) {
        end_edit();
        return 0;
      }
      if (m.code == kPostedEndEdit && window == popup_ && popup_) {
        end_popup();
        return 0;
      }
      break;
    case ws::MsgKind::kButtonUp:
      if (m.button == ws::kButtonRight) {
        // Asked before the class sees the release; a true answer means the class never gets it.
        if (auto *f = editor_sheet_calls().right_up)
          if (f(window, m.x, m.y)) return 0;
      }
      break;
    default: break;
  }
  return on_message(window, id, m);
}

long PropertyEditor::on_message(ws::WindowId, int, const ws::Message &) { return 1; }

// ---- Making, finding and ending editors ------------------------------------------

long editor_proc(ws::WindowId window, const ws::Message &m) {
  Registry &r = registry();
  auto it = r.windows.find(window);
  // Windows not yet registered, or already taken out, get the default answer.
  if (it == r.windows.end()) return 1;
  PropertyEditor *e = it->second;
  if (m.kind == ws::MsgKind::kDestroy) {
    if (window == e->window()) {
      // The editor goes with its window; its popup (a top-level window)
      // with it. The row is not touched: the sheet may have freed it
      // before its windows go.
      e->discard_popup();
      auto owned = r.editors.find(window);
      if (owned != r.editors.end()) {
        // Moved rather than deleted, because one of this editor's handlers may still be running
        // further up the stack.
        r.retired.push_back(std::move(owned->second));
        r.editors.erase(owned);
      }
      // Its controls go after it and still receive messages (the focus
      // passing among them as they hide): none reaches the retired editor.
      std::erase_if(r.windows, [e](const auto &w) { return w.second == e; });
    } else if (window == e->popup()) {
      // Destroyed from outside: the popup owner, and the sheet, go.
      e->popup_ = 0;
      ws::set_window_word(e->window(), 0);
      r.windows.erase(window);
    } else {
      r.windows.erase(window);
    }
    return 0;
  }
  // Editors retired earlier go now: no handler of theirs runs any more
  // (one called from core code, such as the sheet's end of editing, may
  // have destroyed its own window).
  if (r.depth == 0) r.retired.clear();
  // Handlers nest when one causes another message, so this is a count. For example, a click
  // handled at depth 1 that destroys its own editor only retires it; the first message to a
  // registered editor that arrives at depth 0 frees it.
  ++r.depth;
  long answer = 1;
  try {
    answer = e->handle(window, m);
  } catch (...) {
    // An error raised in a handler passes through here. Without this step the count would never
    // return to 0 and retired editors would pile up.
    --r.depth;
    throw;
  }
  --r.depth;
  return answer;
}

PropertyEditor *MakePropertyEditor(int cell_type, const EditorContext &context) {
  if (cell_type < 0 || cell_type > CELL_USERDEF || context.parent == ws::kNoWindow) return nullptr;
  if (registry().depth == 0) registry().retired.clear();
  std::unique_ptr<PropertyEditor> e = MakeEditorOfType(cell_type, context);
  // If the window could not be made, the unique_ptr still owns the editor and deletes it on
  // return.
  if (!e || !e->make_window()) return nullptr;
  PropertyEditor *editor = e.get();
  // From here the registry owns the editor, keyed by its window. This must precede build(), so
  // that a failure there can be undone simply by destroying the window, whose kDestroy retires the
  // editor.
  registry().editors[editor->window()] = std::move(e);
  if (!editor->build()) {
    ws::destroy_window(editor->window());
    return nullptr;
  }
  // Written last, so a failed attempt leaves the row's editor field as it was.
  if (context.row) context.row->editor = editor->window();
  return editor;
}

void DestroyPropertyEditor(PropertyEditor *editor) {
  if (!editor) return;
  // Cleared only while it still names this editor; a row already handed to another editor keeps
  // that one. The row must still be valid here, unlike when the window is destroyed directly.
  if (PROPERTY_INFO *row = editor->row(); row && row->editor == editor->window()) row->editor = 0;
  // The caller's pointer must not be used after this: the editor is now retired and may be deleted
  // at the next message or the next MakePropertyEditor.
  ws::destroy_window(editor->window());
}

PropertyEditor *PropertyEditorFromWindow(ws::WindowId window) {
  auto &w = registry().windows;
  auto it = w.find(window);
  return it == w.end() ? nullptr : it->second;
}

}  // namespace jix::propsheet
