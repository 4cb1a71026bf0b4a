// Inside the property sheet's editors: the maker of each editor class, the
// button faces they paint and the spin timer (w_propsheet_editor.hpp).
#pragma once

#include <memory>

#include "windows/w_propsheet_editor.hpp"
#include "windows/w_propsheet_sample.hpp"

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

// Shows a picture the editor painted in a window of its own, its texts
// drawn in the font (null: the toolkit's default).
void present_canvas(winsys::WindowId window, const ImageCanvas &canvas, const winsys::FontSpec *font = nullptr);

}  // namespace jix::propsheet
