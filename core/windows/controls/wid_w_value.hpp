// The value slots of the window-system table (GET_VALUE 145-158, SET_VALUE
// 160-171, the table's whole value, slot 99) and the fillers that put a value
// into a control. A widget keeps its value in its value variable, which is
// all there is before it is realized, and once realized in its control (the
// native-window layer's control contents); each slot reads and writes one or
// the other as the widget type keeps it. The stored value of a text widget
// is its lines with "\r\n" elements between them (and, in a multi-line
// widget, after the last) unless NO_NEWLINE was given.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
// The strings of a STRING variable (a scalar gives one); none for null or
// another type.
std::vector<std::string> strings_of(JIX_VPTR v);
}  // namespace jix

JIX_VPTR JIX_WSI_GetValueButton(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueSlider(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueText(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueDraw(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueLabel(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueStub(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueDroplist(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueTable(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueCombobox(WIDGET_REC *w);
JIX_VPTR JIX_WSI_GetValueActiveX(WIDGET_REC *w);

void JIX_WSI_SetValueButton(WIDGET_REC *w);
void JIX_WSI_SetValueSlider(WIDGET_REC *w);
void JIX_WSI_SetValueText(WIDGET_REC *w);
void JIX_WSI_SetValueLabel(WIDGET_REC *w);
void JIX_WSI_SetValueList(WIDGET_REC *w);
void JIX_WSI_SetValueDroplist(WIDGET_REC *w);
void JIX_WSI_SetValueTable(WIDGET_REC *w);
void JIX_WSI_SetValueCombobox(WIDGET_REC *w);

// Puts the elements of v (null: none) into an edit control: appended at the
// end, over the selection (USE_TEXT_SELECT staged), or as the whole text; a
// single-line control skips the "\r\n" elements. The caret ends at the
// start of what was put in.
void FillTextWidget(jix::winsys::WindowId window, JIX_VPTR v, int append, int single);
// Replaces a list's items by the elements of v (none without v).
void FillListBox(jix::winsys::WindowId window, JIX_VPTR v);
// Replaces a combo box's items, selects the first, and sizes its open list:
// as tall as its items (a droplist) or 10 to 20 rows (a combobox); the
// height in pixels, 0 without v.
int FillDroplist(jix::winsys::WindowId window, JIX_VPTR v);
int FillCombobox(jix::winsys::WindowId window, JIX_VPTR v);
int SizeComboDropdown(jix::winsys::WindowId window);
// The WIN window index of a realized direct-graphics draw widget, as its
// realization records it (-1: none, which forgets it).
void JIX_WinDrawSetWindowIndex(WIDGET_REC *w, int index);
int JIX_WinDrawWindowIndex(WIDGET_REC *w);
// Measures the items of a realized combobox: text_extent becomes the widest
// plus 4 pixels, and a DYNAMIC_RESIZE widget is laid out again.
void JIX_WinComboboxFitExtent(WIDGET_REC *w);
// Ends the editing of a table's cell without storing it or queueing an event.
void TableCancelEdit(jix::Grid *grid, WIDGET_REC *w);

namespace jix {

// A widget's value variable taking strings (none: the widget has no value
// any more).
void JIX_WinKeepStrings(WIDGET_REC *w, const std::vector<std::string> &strings);

}  // namespace jix
