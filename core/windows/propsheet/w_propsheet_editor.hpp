// The property sheet's editors: every value cell is covered by one editor,
// a child window of the grid whose class names its kind
// ("JIX_PropertyEditClass", "JIX_PropertyNumberClass", ...), with child
// windows for its controls and, while editing, a popup owned by the
// sheet's popup owner. The sheet drives an editor through the eight
// operations of PropertyEditor (show the value, place, enable or disable,
// show or hide, begin and end editing); the editor writes what the user
// chose into its row through the model's setters and queues
// WIDGET_PROPSHEET_CHANGE. The windows are the native-window layer's, so
// editors exist in every back end (headless: the controls keep their
// texts, items and pictures for tests). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/wid_propsheet.hpp"
#include "windows/layer/winsys.hpp"

namespace jix::propsheet {

// Control identifiers of an editor's controls and of its popup's.
enum EditorControl {
  kCtlNumberEdit = 204,
  kCtlStatic = 205,
  kCtlDropButton = 206,
  kCtlSpinUp = 208,
  kCtlSpinDown = 209,
  kCtlList = 210,
  kCtlTrackbar = 211,
  kCtlEdit = 212,
  kCtlCustomStatic = 213,
  kCtlCustomButton = 214,
  kCtlListBar = 215,  // a sample list's scroll bar
  kCtlPattern = 216,
};
// An editor's control identifier: this plus its shown-row number.
constexpr int kEditorIdBase = 300;

// The class of the editor of a cell type (0 .. 12; others: null), and
// whether a class name (any case) is one of the editor classes that stand
// for a row (the empty editor's is not) or one of the popup classes.
const char *PropertyEditorClassName(int cell_type);
bool IsPropertyEditorClass(const std::string &class_name);
bool IsPropertyPopupClass(const std::string &class_name);

// What an editor is made with: the sheet and the row, the window it lives
// in (the grid, which Enter gives the focus to), the window that owns its
// popups, and the row's place among the shown rows (its control
// identifier is kEditorIdBase + shown_row).
struct EditorContext {
  WIDGET_REC *sheet = nullptr;
  PROPERTY_INFO *row = nullptr;
  winsys::WindowId parent = winsys::kNoWindow;
  winsys::WindowId popup_owner = winsys::kNoWindow;
  int shown_row = 0;
};

// What the editors ask of the sheet around them; null entries take the
// defaults given.
struct EditorSheetCalls {
  // Editing ended (every editor's and popup's answer to end of editing).
  // Default: the row's cell becomes current when it is the sheet's current
  // cell, else idle.
  void (*edit_done)(PROPERTY_INFO *row) = nullptr;
  // A right-button release on an editor, a control or a popup (window
  // coordinates of the window given): true when it queued an event, which
  // ends the release there. Default: none queued.
  bool (*right_up)(winsys::WindowId window, int x, int y) = nullptr;
};
EditorSheetCalls &editor_sheet_calls();

// The spin buttons' repeat timer: arm (the button's window, milliseconds)
// and cancel. A timer that falls due delivers kTimer to the button's window
// through the layer. The defaults use the process's timers; tests put in
// their own and deliver kTimer themselves.
struct EditorTimerCalls {
  void (*arm)(winsys::WindowId window, int ms) = nullptr;
  void (*cancel)(winsys::WindowId window) = nullptr;
};
EditorTimerCalls &editor_timer_calls();

class PropertyEditor {
 public:
  virtual ~PropertyEditor();
  PropertyEditor(const PropertyEditor &) = delete;
  PropertyEditor &operator=(const PropertyEditor &) = delete;

  // The class of its cell type: the window's class and its Qt object name.
  const char *class_name() const { return PropertyEditorClassName(cell_type_); }
  winsys::WindowId window() const { return window_; }
  WIDGET_REC *sheet() const { return sheet_; }
  PROPERTY_INFO *row() const { return row_; }
  int cell_type() const { return cell_type_; }
  // The row the editor edits from now on (a refresh gave the cell a new
  // row record of the same cell type).
  void set_row(PROPERTY_INFO *row);
  // A control of the editor by identifier (0 when it has none), the
  // control that shows the value and takes the font, and the open popup
  // (0: none).
  winsys::WindowId control(int id) const;
  virtual winsys::WindowId main_control() const { return 0; }
  winsys::WindowId popup() const { return popup_; }
  // A control of the open popup by identifier (0: none).
  winsys::WindowId popup_control(int id) const;

  // ---- The operations the sheet drives -------------------------------------
  // Shows the row's value.
  virtual void show_value() {}
  // Moves onto the cell (grid coordinates; null: stays, and only arranges
  // its buttons again for the row's cell state).
  void place(const winsys::Rect *cell);
  // Enables or disables the editor (and its controls as its class says).
  virtual void enable(bool on);
  // Shows or hides the editor window.
  void show(bool on);
  // Begins editing: opens the popup or acts.
  virtual void begin_edit() {}
  // Editing ended: the popup closes and the cell state is evaluated again.
  virtual void end_edit();
  // The font of the editor's controls (null: the toolkit's default).
  virtual void set_font(const winsys::FontSpec *font);

  // End of editing queued on the event loop (the posted form), for the
  // editor and for its popup.
  void post_end_edit();
  void post_popup_end_edit();
  // Enabled, with the row's cell current or editing.
  virtual bool active() const;
  // The editor's rectangle in the grid.
  winsys::Rect rect() const { return rect_; }
  const winsys::FontSpec *font() const { return has_font_ ? &font_ : nullptr; }

  // Messages of the editor's windows (the editor, its controls, its
  // popup and the popup's controls); the answer as a window procedure's.
  long handle(winsys::WindowId window, const winsys::Message &m);

 protected:
  PropertyEditor(const EditorContext &context, int cell_type);
  // Makes the editor window; false when it could not be made.
  bool make_window();
  // Makes the class's controls once its window exists; false on failure.
  virtual bool build() { return true; }
  // Makes a child control of the editor (or of the popup when parent is
  // the popup), hidden or shown, with the layer's control of that kind
  // (kNone: a window the editor paints itself).
  winsys::WindowId add_control(winsys::WindowId parent, int id, winsys::ControlKind kind, bool visible,
                               const winsys::ControlSpec *spec = nullptr);
  // An owner-drawn button with its glyph (PropertyButtonGlyph): drawn
  // pushed while the left button holds it; a release over it gives the
  // class a kClick from the button's window.
  winsys::WindowId add_button(int id, int glyph, bool visible);
  bool button_pushed(winsys::WindowId button) const;
  // Opens a popup of the class at the screen rectangle; its window word
  // holds the editor window and the editor's holds the popup.
  winsys::WindowId open_popup(const char *class_name, const char *title, winsys::Rect screen);
  // Opens a popup of width x height below the editor, right-aligned with
  // it and kept on its monitor (PropertyPopupKeepOnMonitor); its screen
  // rectangle in placed.
  winsys::WindowId open_popup_on_monitor(const char *class_name, const char *title, int width, int height,
                                         winsys::Rect *placed);
  void close_popup();
  // The popup destroyed without the class's closing steps (the editor or
  // the sheet goes).
  void discard_popup();
  // The open popup follows the editor's enabling.
  void enable_popup(bool on);
  // The popup's answer to end of editing: editing done, the popup closed.
  virtual void end_popup();
  // The popup is about to go (closed or destroyed with its owner).
  virtual void popup_closing() {}
  // Lays the controls out in a w x h editor, b the button's side (0 when
  // not active).
  virtual void layout(int w, int h, int b) { (void)w, (void)h, (void)b; }
  // The class's answers to the messages of its windows (1: default).
  virtual long on_message(winsys::WindowId window, int control_id, const winsys::Message &m);
  // Gives the focus to the grid (Enter in a field or list).
  void focus_grid();
  // The editor's rectangle on the screen.
  winsys::Rect screen_rect() const;
  void edit_done();
  void focus_changed(bool gained);
  // The controls' identifiers of the window (0 for the editor or popup itself).
  int control_id(winsys::WindowId window) const;
  // Paints a control the editor draws: a drop-down or spin button with
  // its glyph.
  void paint_button(winsys::WindowId button, int glyph, bool pushed);

  WIDGET_REC *sheet_;
  PROPERTY_INFO *row_;
  winsys::WindowId parent_, popup_owner_;
  int shown_row_, cell_type_;
  winsys::WindowId window_ = 0, popup_ = 0;
  winsys::Rect rect_{0, 0, 10, 10};
  bool visible_ = false, enabled_ = true;
  winsys::FontSpec font_;
  bool has_font_ = false;
  struct Control {
    int id;
    winsys::WindowId window;
    bool popup;
    int glyph = -1;  // an owner-drawn button's
  };
  std::vector<Control> controls_;
  // Buttons held down (drawn pushed).
  std::vector<winsys::WindowId> pushed_;

  friend long editor_proc(winsys::WindowId window, const winsys::Message &m);
  friend PropertyEditor *MakePropertyEditor(int cell_type, const EditorContext &context);
};

// Makes the editor of the cell type (0 .. 12) for the row, at (0, 0),
// 10 x 10, hidden; the row's editor field becomes its window. Null when its
// window could not be made or the cell type is outside 0 .. 12. The editor
// lives as long as its window: destroy_window ends both without touching
// the row (which may be gone by then); DestroyPropertyEditor also clears
// the row's editor field.
PropertyEditor *MakePropertyEditor(int cell_type, const EditorContext &context);
void DestroyPropertyEditor(PropertyEditor *editor);
// The editor of a window: the editor window itself, one of its controls,
// its popup or a control of the popup; null for any other window.
PropertyEditor *PropertyEditorFromWindow(winsys::WindowId window);

}  // namespace jix::propsheet
