// The native controls of the simple widget types: buttons and menu
// buttons, sliders (a scroll bar with its value and title labels), texts,
// labels, lists, droplists and comboboxes. Each is made once, when its
// widget is realized, inside its parent's client window; the window holds
// the toolkit control that shows it (winsys::make_control), is entered in
// the property records and gets its widget window procedure. Main thread
// only; failures long-jump.
#pragma once

#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

void JIX_WinCreateButton(WIDGET_REC *w);
// A menu button in a base (a button with its pull-down), or an entry of a
// menu (a menu bar's, a context menu's, a pull-down's) entered there.
void JIX_WinCreateMenuButton(WIDGET_REC *w);
void JIX_WinCreateSlider(WIDGET_REC *w);
void JIX_WinCreateText(WIDGET_REC *w);
void JIX_WinCreateLabel(WIDGET_REC *w);
void JIX_WinCreateList(WIDGET_REC *w);
void JIX_WinCreateDroplist(WIDGET_REC *w);
void JIX_WinCreateCombobox(WIDGET_REC *w);
// Moves a realized slider's bar and its labels to the record's geometry.
void JIX_WinMoveSlider(WIDGET_REC *w);

namespace jix {

// The toolkit control that shows a widget's window.
winsys::ControlSpec JIX_WinControlSpec(const WIDGET_REC *w);
// Where a widget's window lies in its parent's client window: the record's
// geometry, except for a slider (its bar along the right or bottom edge)
// and a text (narrowed by two edges when its screen size is less).
winsys::Rect JIX_WinControlRect(const WIDGET_REC *w);

// The places of a slider's parts, in its parent's client coordinates.
struct SliderLayout {
  winsys::Rect bar, value, title;  // value, title: empty when the slider has none
};
// From the record's geometry, the scroll-bar extent and the sizes of the
// value texts (the wider of the limits' decimal texts; height of the first)
// and the title (0 × 0 for none; value 0 × 0 with SUPPRESS_VALUE).
SliderLayout JIX_WinSliderLayout(const WIDGET_REC *w, int bar_extent, int value_width, int value_height,
                                 int title_width, int title_height);

}  // namespace jix
