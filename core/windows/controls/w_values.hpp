// The window-system slots of the item and text widgets: a list's selection,
// items and visible rows, a droplist's and a combobox's selection and
// items, a slider's range, and a text's flags, visible lines, positions and
// selection. Each works on the realized control, and where a widget may be
// changed before it is realized on what its record stages, which the
// realization applies. None raises a message of its own: a widget without
// its control answers from what is staged or with the neutral answer.
//
// Text offsets, lengths and counts are those of the events: bytes of the
// text with a line break ("\r\n") counted once (windows/layer/text_offsets.hpp
// converts them exactly to and from the toolkit's positions); a column is
// such an offset from the start of its line.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

void JIX_WSI_SetListTop(WIDGET_REC *w, int index);
int JIX_WSI_GetListTop(WIDGET_REC *w);
void JIX_WSI_SetListSelect(WIDGET_REC *w, JIX_LONG *indices, int count);
// The selection, kept by the widget until it next changes (null for none).
JIX_LONG *JIX_WSI_GetListSelect(WIDGET_REC *w, int *count);
int JIX_WSI_GetListMultiple(WIDGET_REC *w);
int JIX_WSI_GetListNumber(WIDGET_REC *w);
int JIX_WSI_GetListNumVisible(WIDGET_REC *w);
// Appends indices to the list's selection as the widget keeps it.
void JIX_WinListSelectionStore(WIDGET_REC *w, const JIX_LONG *indices, int count);

void JIX_WSI_SetDroplistSelect(WIDGET_REC *w, int index);
int JIX_WSI_GetDroplistSelect(WIDGET_REC *w);
int JIX_WSI_GetDroplistNumber(WIDGET_REC *w);

void JIX_WSI_SetComboboxSelect(WIDGET_REC *w, int index);
void JIX_WSI_ComboboxAddItem(WIDGET_REC *w, JIX_STRING *item, int index);
void JIX_WSI_ComboboxDeleteItem(WIDGET_REC *w, int index);
JIX_VPTR JIX_WSI_GetComboboxText(WIDGET_REC *w);
int JIX_WSI_GetComboboxNumber(WIDGET_REC *w);

void JIX_WSI_GetSliderMinMax(WIDGET_REC *w, int *minimum, int *maximum);
void JIX_WSI_SetSliderMinMax(WIDGET_REC *w, int min_given, int minimum, int max_given, int maximum);

void JIX_WSI_SetTextFlags(WIDGET_REC *w, int bits);
int JIX_WSI_GetTextTopLine(WIDGET_REC *w);
void JIX_WSI_SetTextTopLine(WIDGET_REC *w, int line);
int JIX_WSI_TextXYToOffset(WIDGET_REC *w, int column, int line);
void JIX_WSI_TextOffsetToXY(WIDGET_REC *w, int offset, int *column, int *line);
int JIX_WSI_GetTextNumber(WIDGET_REC *w);
void JIX_WSI_GetTextSelect(WIDGET_REC *w, int *offset, int *length);
void JIX_WSI_SetTextSelect(WIDGET_REC *w, int offset, int length);
// The whole text of an edit control in new memory ("EDIT buffer"), null for
// no window or an empty text; the caller frees it.
char *JIX_WinTextBuffer(jix::winsys::WindowId window);

// A list, droplist or combobox just realized shows the selection staged.
void JIX_WinShowStagedSelection(WIDGET_REC *w);
// The widget goes: what the slots kept of it goes with it.
void JIX_WinItemStateFree(WIDGET_REC *w);

namespace jix {

// The offset of a column of a line of text, -1 when there is no such
// column or line; and back (column and line -1 when the offset lies past
// the text). Lines end at each "\n"; a "\r" before it is not counted.
int JIX_WinTextLineOffset(const std::string &text, int column, int line);
void JIX_WinTextOffsetLine(const std::string &text, int offset, int *column, int *line);

}  // namespace jix
