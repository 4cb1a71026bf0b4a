// The tab, font-name and text-size slots of the window-system table: the
// font name of a widget, the pixel size of a text in a widget's or a named
// font, and a TAB widget's current tab, multi-line mode and page titles. A
// setting made before the widget is realized is kept in its record and
// applied when its windows are made (w_containers.hpp).
#pragma once

#include "jix_export.h"
#include "widgets/widgets.hpp"

// Slot 20: the name of the widget's font, or of the toolkit's default font
// for no widget or a widget without one ("" when it has no name).
void JIX_WSI_GetFontName(WIDGET_REC *w, JIX_STRING *name);
// Slot 21: the size of the text in the font named (a TABLE's cell font, the
// default font for a BASE or DRAW, a realized widget's font, else the FONT
// it was made with); 0 by 0 for a name that gives no font.
void JIX_WSI_GetStringSize(WIDGET_REC *w, JIX_STRING *text, JIX_STRING *font, int *width, int *height);
// Slots 107 to 111.
void JIX_WSI_SetTabCurrent(WIDGET_REC *tab, int index);
int JIX_WSI_GetTabCurrent(WIDGET_REC *tab);
void JIX_WSI_SetTabTitle(WIDGET_REC *base, JIX_STRING *title);
void JIX_WSI_SetTabMultiline(WIDGET_REC *tab, int flag);
int JIX_WSI_GetTabMultiline(WIDGET_REC *tab);
// Enters the slots above in the table.
void JIX_WinTabFontSlots(JIX_WSI_TABLE &table);
