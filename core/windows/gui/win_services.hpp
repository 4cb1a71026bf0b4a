// Services of the GUI layer that the WIN device and the draw widgets call:
// the graphics parent window, cursors, the busy cursor, export and raw
// printing, the message pump and the modifier query, and the widget of a
// window. Fonts by name are in
// dgdevices/fonts/win_fonts.hpp, the window property records in w_prop.hpp.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"
#include "windows/gui/w_prop.hpp"
#include "windows/layer/winsys.hpp"

// The parent for new top-level graphics windows: 0, the desktop.
jix::winsys::WindowId JIX_WinGetGraphicsParentWindow();

// A cursor from 16 image rows and 16 mask rows (null: the image is the
// mask) at the system cursor size: bit 0 of a row is its leftmost pixel,
// image 1 black and 0 white where the mask is 1, transparent where it is 0;
// the hot spot is limited to 0..15, its y counted from the bottom row (see
// JIX_WinCursorPlanes). 0 when no window system runs.
jix::winsys::CursorId JIX_WinCreateCursor(const int16_t image[16], const int16_t *mask, int hot_x, int hot_y);
// Flag nonzero: the busy cursor over every window (once: a second "on"
// keeps the cursor it replaced); 0: that cursor comes back and the mouse
// capture is released. 1 when the busy cursor was showing before the call.
int JIX_WinSetBusyCursor(int flag);
// 1 while the busy cursor is wanted (between "on" and "off").
int JIX_WinBusyCursorWanted();

// For the WIN window of that index: flag 0 puts its picture (the backing
// store, else what the window shows) on the clipboard, 1 prints it. Other
// indices are ignored; nothing happens without the application object.
void JIX_WinExportGraphicsWindow(int index, int flag);

// Sends the file's bytes unchanged to the default printer as a raw job; 1
// when queued. No default printer: -635 with MSG_LONGJMP.
int JIX_WinPrintFileRaw(const char *file);
// The default printer ("a default print destination exists").
struct JIX_WIN_PRINTER_DC {
  std::string name;      // the destination
  std::string instance;  // its instance, or ""
};
std::unique_ptr<JIX_WIN_PRINTER_DC> JIX_WinGetDefaultPrinterDC();


// ---- Pictures of windows, their device-independent form, and the print
// progress dialog -------------------------------------------------------------

struct JIX_WIN_DIB_HEADER;
// A logical palette: its version (0x300) and count entries 0x00RRGGBB.
struct JIX_WIN_PALETTE {
  std::uint16_t version = 0x300;
  std::uint16_t count = 0;
  std::uint32_t entries[256] = {};
};
// The bitmap as a packed device-independent picture at its own depth (1,
// 4 or 8 bits with a colour table: the palette's first entries when one is
// given, else black and white, the 16 standard colours or 3-3-2 levels of
// red, green and blue; 24 above 8), rows bottom first; each pixel takes the
// nearest colour of the table. A block of JIX_MemAlloc the caller frees
// (JIX_MemFree), or null for no bitmap or one that cannot be read.
JIX_WIN_DIB_HEADER *JIX_WinBitmapToDib(const WIDGET_BITMAP *bitmap, const JIX_WIN_PALETTE *palette);
// The same picture as the clipboard's bytes of a picture (one block owned
// by the caller); empty for no bitmap or one that cannot be read.
std::vector<std::uint8_t> JIX_WinBitmapToGlobalDib(const WIDGET_BITMAP *bitmap, const JIX_WIN_PALETTE *palette);
// A new bitmap of the same size, depth and pixels (JIX_WinBitmapFree), or
// null.
WIDGET_BITMAP *JIX_WinCopyBitmap(const WIDGET_BITMAP *bitmap);
// A new palette with the first count entries of the given one (version
// 0x300; count limited to 0 .. 256), or null for none.
std::unique_ptr<JIX_WIN_PALETTE> JIX_WinCopyPalette(const JIX_WIN_PALETTE *palette, int count);
// A new bitmap (24 bits) of the window's client area holding what it shows,
// or null for no window.
WIDGET_BITMAP *JIX_WinCaptureWindow(jix::winsys::WindowId window);
// The print job's abort procedure: takes the waiting messages while the
// job is not cancelled; 1 to go on printing, 0 once the user cancelled.
int JIX_WinPrintAbortProc(const JIX_WIN_PRINTER_DC *dc, int code);
// The progress dialog's procedure: its Cancel button (and Enter, Escape,
// closing it) cancels the job.
long JIX_WinPrintDlgProc(jix::winsys::WindowId window, const jix::winsys::Message &message);

// The WIN device's leave_graphics slot: flushes its polyline buffer and
// shows the whole picture of the current window again when it is iconic.
void JIX_WINLeaveGraphics(void);
// Delivers pending window messages until none are left or a paint message
// was delivered, then (outside another pump) the interactive-tools events
// the window procedures queued; nonzero when any message was delivered.
JIX_EXPORT int JIX_WinPumpMessages(void);
// The host's main window noted at start-up (null without one).
void *JIX_WinGetMainWindow();
// Modifier bits of a mouse message: 1 Shift and 2 Control from its key
// state, 4 Caps Lock and 8 Alt as held now.
int JIX_WinModifierState(unsigned key_state);

// ---- Object-graphics windows -------------------------------------------------

// The display as the object-graphics windows see it: a palette display and
// its entries, the entries the system keeps, the colours left to programs
// (palette less reserved, or 256 on a true-colour display), the colours it
// shows, its size, the frame extras and its logical dots per inch. Without a
// display: 1024 x 768, true colour, 96 dots per inch.
struct JIX_WIN_DISPLAY {
  int palette = 0;
  int palette_size = 0;
  int reserved = 0;
  int available = 256;
  long long shown = 1LL << 24;
  int width = 1024, height = 768;
  int frame_width = 0, frame_height = 0;
  double dpi_x = 96, dpi_y = 96;
};
void JIX_WinMeasureDisplay(JIX_WIN_DISPLAY *display);

// The drawing window of an object-graphics window, as a frame asks for it:
// in parent (or in the foreign window, filling it), at x, y with the size,
// for the window context; widget the draw widget's record when a widget
// holds it (none yet). opengl asks for an OpenGL surface.
struct JIX_WIN_DRAW_WIDGET {
  void *widget = nullptr;
  jix::winsys::WindowId parent = jix::winsys::kNoWindow;
  std::uint64_t foreign = 0;
  int x = 0, y = 0, width = 0, height = 0;
  void *context = nullptr;  // the JIX_WINDOW_CONTEXT
  int retain = 0;
  bool opengl = false;
};
// Makes the drawing window (class "JIXGraphicWindow") and records it and
// its device context in the window context; nonzero when made, else 0
// after -566 into the error state.
int JIX_WinCreateDrawWidget(JIX_WIN_DRAW_WIDGET *record, int action, JIX_ERRSTATE *errstate);

// Clears the position, button, click, modifier and character fields of a
// draw-widget event node (the object-graphics window procedures'); 0 for
// no node.
int JIX_igWindowClearEventState(void *event);
// The wheel message of a window: 1 when it was consumed (the window has a
// widget record), else 0.
int JIX_igWindowMouseEvent(jix::winsys::WindowId window, const jix::winsys::Message &message);
// Modifier bits of an interactive-tools event: 1 Shift, 2 Control from the
// message's key state, 4 Caps Lock, 8 Alt as held now.
int JIX_WinEventModifiers(unsigned key_state);

// The widget whose window this is (its ID is the window's data word), or
// null (core/windows/native/wid_w_i.cpp).
WIDGET_REC *JIX_WinWidgetFromWindow(jix::winsys::WindowId window);
// Focus changes: nothing is done with them yet. Drop targets of other
// programs: windows/tree/w_dragdrop.cpp.
void JIX_WinWidgetFocusChanged(WIDGET_REC *widget, jix::winsys::WindowId window,
                               const jix::winsys::Message &message);
void JIX_WinWidgetRegisterDropTarget(WIDGET_REC *widget);
void JIX_WinWidgetRevokeDropTarget(WIDGET_REC *widget);

namespace jix {

// Exit: frees the remaining WIN windows and the class cursor, then ends the
// window system's application object.
void win_services_exit();
// Prints a picture of width x height 0x00RRGGBB pixels (rows from the top)
// as one PDF page on the default destination's default paper, scaled to fit
// its printable area. False when there is no destination or the job fails.
// go_on (null: none) is asked once the page is made, before it is sent
// (false: the page is abandoned, nothing sent), and once the job is sent
// (false: the job is cancelled).
bool win_print_picture(const std::uint32_t *rgb, int width, int height, bool (*go_on)() = nullptr);
// The same with the print progress dialog ("JIX Print") open while the
// page is made and sent, its Cancel asked through JIX_WinPrintAbortProc.
// 1 printed, 0 cancelled, -1 no destination or a failed job.
int win_print_picture_dialog(const std::uint32_t *rgb, int width, int height, const char *document);
// The one-page PDF of such a picture: a page of the given size in points,
// the picture fitted into the area (left, top, width, height) and centred.
bool win_picture_pdf(const std::uint32_t *rgb, int width, int height, double page_width, double page_height,
                     double left, double top, double area_width, double area_height, std::string *pdf);

}  // namespace jix
