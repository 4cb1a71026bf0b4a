// Geometry, size and offset changes and the screen queries behind
// WIDGET_CONTROL's XOFFSET, YOFFSET, XSIZE, YSIZE, SCR_XSIZE, SCR_YSIZE,
// DRAW_XSIZE, DRAW_YSIZE and WIDGET_INFO's GEOMETRY, SYSTEM_COLORS and the
// UNITS conversion. A change is stored in the record, and a realized tree is
// laid out again; a draw widget showing an object-graphics window tells the
// window its new client rectangle. Main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"

// The system colour indices (the numbering of the cell attributes' colour
// defaults as well).
enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
};

// The colour of a system colour index as 0x00RRGGBB, from the toolkit's
// application palette (fixed colours on the headless back ends); 0 for an
// index not listed above.
std::uint32_t JIX_WinGetSysColor(int index);

// Slot 18: the twelve GEOMETRY values in pixels (XSIZE and YSIZE of lists,
// texts, tables and property sheets in characters, lines, columns, rows).
void JIX_WSI_GetGeometry(WIDGET_REC *w, float *geometry);
// Slot 19: the 25 colours of WIDGET_SYSTEM_COLORS, red, green, blue each.
void JIX_WSI_GetSystemColors(WIDGET_REC *w, JIX_INT *colors);
// Slot 23: XOFFSET, YOFFSET (pixels).
void JIX_WSI_SetOffset(WIDGET_REC *w, int x_given, int x, int y_given, int y);
// Slot 24: SCR_XSIZE, SCR_YSIZE (pixels).
void JIX_WSI_SetScreenSize(WIDGET_REC *w, int x_given, int width, int y_given, int height);
// Slot 25: XSIZE, YSIZE in the widget's own units.
void JIX_WSI_SetSize(WIDGET_REC *w, int x_given, int xsize, int y_given, int ysize);
// Slot 28: the primary screen's logical dots per inch / 25.4.
void JIX_WSI_GetPixelsPerMM(const char *display, float *x, float *y);
// Slot 52: DRAW_XSIZE, DRAW_YSIZE (pixels).
void JIX_WSI_SetDrawSize(WIDGET_REC *w, int x_given, int x, int y_given, int y);
