// The window procedures of object-graphics windows: the drawing window of
// class "JIXGraphicWindow" and the frame of class "JIXGraphicParent", which
// turn the native-window layer's messages into painting, refits after
// resizes and interactive-tools events; and the export of a rendered picture
// to the clipboard or to BMP and EPS files.
//
// Messages are taken under the names of the platform's messages the
// procedures were written for: kPaint as the paint message with its
// rectangle, kSize (and the frame's kMove) as the position change, mouse
// buttons 1, 2 and 4, the wheel in notches of 120, kChar through the
// WIN device's key translation, kImeCommit as the composition result,
// kMouseEnter and kMouseLeave for the pointer coming in and going, kTimer
// as the timer message. Coordinates of events count y from the bottom:
// client height - 1 - y (client height - y for a double click), never below 0.
#pragma once

#include <string>

#include "jix_export.h"
#include "ograph/dest/window/win_dev.hpp"
#include "windows/layer/winsys.hpp"

extern "C" {

long JIX_WinGraphicWindowProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long JIX_WinGraphicParentProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
// The refit after the drawing window's client size changed: the result of
// the refit (1 when the size changed).
int JIX_WinGraphicWindowResized(jix::winsys::WindowId window, int force);
// The key of a key message as an OnKeyboard event of the window object.
void JIX_WinQueueKeyboardEvent(JIX_WINDOW_CONTEXT *ctx, JIX_HEAPVAR *object, jix::winsys::WindowId window, int vkey,
                               const jix::winsys::Message *key_message, int x, int y, int press);

// ---- Export (BMP, EPS, clipboard) ------------------------------------------

// The picture to the clipboard (no file name, or an empty one) or into a
// file: a bitmap (BMP file) or, with eps, Encapsulated PostScript (with cmyk
// in CMYK). A file that cannot be made or written is reported with MSG_RET;
// the export goes on with its remaining writes.
void JIX_WinExportImage(const UCHAR *pixels, int width, int height, int indexed, const UCHAR *planes, int n,
                        const double *resolution, const char *file, int eps, int cmyk);

}  // extern "C"

// A packed device-independent bitmap of the picture: width x height pixels
// in the renderer's order (first row the bottom), one byte each (indexed:
// colours from the three planes of n entries, red then green then blue) or
// four (red, green, blue, alpha; alpha dropped); resolution the x and y
// pixel size in hundredths of a millimetre. The caller owns the bytes.
std::string JIX_WinMakeDIB(const UCHAR *pixels, int width, int height, int indexed, const UCHAR *planes, int n,
                           const double *resolution);

namespace jix {

// The EPS text of a picture (as JIX_WinExportImage writes it), with the
// creation date given.
std::string win_eps_text(const UCHAR *pixels, int width, int height, int indexed, const UCHAR *planes, int n,
                         const double *resolution, int cmyk, const char *creation_date);
// The bytes of a BMP file holding the packed bitmap dib.
std::string win_bmp_file(const std::string &dib);
// While it lives, JIX_WinPumpMessages holds back the paint messages of
// object-graphics windows (the procedure queues them again).
bool win_paints_held();
void win_hold_paints(bool hold);
// True when the last pass held back a paint.
bool win_paint_was_held();
// The window driver took the timer message of ctx (win_dev_ext.cpp).
void win_timer_delivered(const JIX_WINDOW_CONTEXT *ctx);

}  // namespace jix
