// Inside the property sheet's editors: the maker of each editor class, the
// button faces they paint and the spin timer (w_propsheet_editor.hpp).
#pragma once

#include <memory>

#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_sample.hpp"

namespace jix::propsheet {

// The editor object of the cell type (its window not yet made).
std::unique_ptr<PropertyEditor> MakeEditorOfType(int cell_type, const EditorContext &context);
std::unique_ptr<PropertyEditor> MakeEmptyEditor(const EditorContext &context);
std::unique_ptr<PropertyEditor> MakeTextEditor(const EditorContext &context);
std::unique_ptr<PropertyEditor> MakeNumberEditor(const EditorContext &context, int cell_type);
std::unique_ptr<PropertyEditor> MakeEnumEditor(const EditorContext &context, int cell_type);
std::unique_ptr<PropertyEditor> MakeDrawEditor(const EditorContext &context, int cell_type);
std::unique_ptr<PropertyEditor> MakeColorEditor(const EditorContext &context);
std::unique_ptr<PropertyEditor> MakeFillEditor(const EditorContext &context);
std::unique_ptr<PropertyEditor> MakeCustomEditor(const EditorContext &context);

// An owner-drawn button of w x h: the face, the glyph's triangle
// (PropertyButtonGlyph) in the button-text colour, a raised edge, sunken
// while pushed.
void PaintButtonFace(SampleCanvas &canvas, int w, int h, int glyph, bool pushed, bool enabled);

// The spin timer (editor_timer_calls, else the process's timers).
void editor_timer_arm(winsys::WindowId window, int ms);
void editor_timer_cancel(winsys::WindowId window);

// Posts a message of the editors' own (the code) to a window: handled on a
// later pass of the event loop.
inline void post_code(winsys::WindowId window, int code) {
  winsys::Message m;
  m.kind = winsys::MsgKind::kUser;
  m.code = code;
  winsys::post_message(window, m);
}

// Moves a window of an editor onto (x, y) of its parent with the size
// (negative sizes: none), and shows or hides one.
inline void place_child(winsys::WindowId w, int x, int y, int width, int height) {
  winsys::move_window(w, x, y);
  winsys::resize_client(w, width > 0 ? width : 0, height > 0 ? height : 0);
}
inline void show_if(winsys::WindowId w, bool on) {
  if (on)
    winsys::show_window(w);
  else
    winsys::hide_window(w);
}

// Shows a picture the editor painted in a window of its own, its texts
// drawn in the font (null: the toolkit's default).
void present_canvas(winsys::WindowId window, const ImageCanvas &canvas, const winsys::FontSpec *font = nullptr);

}  // namespace jix::propsheet
