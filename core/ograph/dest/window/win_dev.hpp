// The window driver: the device context of a window destination, the
// sixteen rendering-context operations through which its window code reaches
// a rendering back end (the OpenGL plug-in, or the software renderer of the
// MESA driver), and the slots that deal with native windows, palettes,
// cursors and timers, which the WINDOW and MESA tables share.
//
// On this platform the native windows are those of the native-window layer
// (windows/layer/winsys.hpp): the window fields of the context hold layer window
// ids, the cursor fields layer cursor ids. The device-context field holds the
// drawing window's id (MESA) or the OpenGL surface the layer hands out for it
// (WINDOW). Displays here are true colour or the headless palette display,
// whose palette the layer keeps; the palette fields of the context keep
// their bookkeeping and stay null.
//
// Main thread only. The one-shot timer of a window runs on the core's
// asynchronous timers, whose callbacks run on the main thread.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

typedef struct _jix_window_context JIX_WINDOW_CONTEXT;

// The pixel format a back end describes (the layout of the platform record
// the plug-in fills): dwFlags bit 0x80 asks for a palette, iPixelType 1 is
// colour index.
typedef struct {
  uint16_t nSize;
  uint16_t nVersion;
  uint32_t dwFlags;
  UCHAR iPixelType;
  UCHAR cColorBits;
  UCHAR cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
  UCHAR cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  UCHAR cDepthBits, cStencilBits, cAuxBuffers, iLayerType, bReserved;
  uint32_t dwLayerMask, dwVisibleMask, dwDamageMask;
} JIX_PIXEL_FORMAT;

#define JIX_PFD_DOUBLEBUFFER 0x1
#define JIX_PFD_DRAW_TO_WINDOW 0x4
#define JIX_PFD_DRAW_TO_BITMAP 0x8
#define JIX_PFD_SUPPORT_GDI 0x10
#define JIX_PFD_SUPPORT_OPENGL 0x20
#define JIX_PFD_NEED_PALETTE 0x80

// A device-independent bitmap's information header and one colour entry.
typedef struct {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} JIX_BITMAP_INFO_HEADER;

typedef struct {
  UCHAR blue, green, red, reserved;
} JIX_RGB_QUAD;

typedef struct {
  JIX_BITMAP_INFO_HEADER header;
  JIX_RGB_QUAD colors[1];
} JIX_BITMAP_INFO1;

// The back end's own part of the context, zero at creation: the WINDOW back
// end's extension record, then the renderer-version fields the MESA driver
// fills once per context.
typedef struct {
  void *gl_extensions;    // the OpenGL plug-in's JIX_GL_EXTENSIONS record; null under MESA
  int32_t version_known;  // 1 once the two versions were read
  float gl_version;
  float glsl_version;
  int32_t reserved[11];
} JIX_WINDOW_BACKEND_AREA;

// Window flags.
#define JIX_WINDOW_F_EXTERNAL 0x3    // 0x1 and 0x2: drawing into a window the host gave
#define JIX_WINDOW_F_TARGET 0x4      // the target was created
#define JIX_WINDOW_F_DESTROYING 0x8  // the driver itself destroys the target
#define JIX_WINDOW_F_GONE 0x10       // the native window was destroyed
#define JIX_WINDOW_F_WIDGET 0x20     // the drawing window is a draw widget's
// A drawing window without a frame of the driver's own.
#define JIX_WINDOW_F_NO_FRAME (JIX_WINDOW_F_EXTERNAL | JIX_WINDOW_F_WIDGET)

// Cursor flags (the low bits also hold the last cursor code).
#define JIX_WINDOW_CURSOR_HIDDEN 0x1
#define JIX_WINDOW_CURSOR_BUSY 0x40
#define JIX_WINDOW_CURSOR_DESTROY_PREVIOUS 0x100000

// Event-mask bits.
#define JIX_WINDOW_EVENT_BUTTON 0x1
#define JIX_WINDOW_EVENT_MOTION 0x2
#define JIX_WINDOW_EVENT_KEYBOARD 0x4
#define JIX_WINDOW_EVENT_ENTER_EXIT 0x8
#define JIX_WINDOW_EVENT_TIMER 0x10
#define JIX_WINDOW_EVENT_WHEEL 0x20
#define JIX_WINDOW_EVENT_EXPOSE 0x100
#define JIX_WINDOW_EVENT_RESIZE 0x200

struct _jix_window_context {
  JIX_DS_CONTEXT ds;
  int32_t requested_retain;         // negative: the preference decides
  int32_t requested_renderer;       // 0 OpenGL, 1 software
  int32_t requested_swap_interval;  // -1 none
  int32_t applied_swap_interval;    // -1 none
  int32_t reserved0;
  int32_t pixmap;
  void *owning_draw_widget;  // the draw widget that shows the window
  JIX_WINDOW_BACKEND_AREA backend;
  JIX_WINDOW_CONTEXT *next;  // the list of open window contexts
  uint64_t window;           // the drawing window (a layer window id)
  void *device_context;      // the drawing window (MESA) or its OpenGL surface (WINDOW)
  void *rendering_palette;
  void *saved_window_palette;
  uint64_t current_cursor;  // layer cursor ids
  uint64_t previous_cursor;
  uint64_t busy_cursor;
  uint32_t cursor_flags;
  int32_t client_rect[4];  // left, top, right, bottom
  int32_t backing_offset;
  int32_t color_table_identity[2];  // palette object and its change count; both 0 none
  void *rendering_context;          // the back end's: a JIX_WMESA_CONTEXT under MESA
  void *device_palette;
  void *saved_device_palette;
  JIX_PIXEL_FORMAT pixel_format;
  void *draw_widget;    // the draw widget that holds the drawing window
  int32_t retain_mode;  // 0 none, 1 server/window, 2 kept by the program
  void *backing_dc;
  uint32_t window_flags;           // JIX_WINDOW_F_*
  JIX_BITMAP_INFO1 bitmap_header;  // the back end's back-buffer bitmap
  void *bitmap;
  void *bitmap_replaced;
  void *backing_replaced;
  void *back_pixels;  // the back-buffer bitmap's pixels
  int32_t usable_colors;
  int32_t software_renderer;  // 1 when the MESA driver owns the context
  int32_t reserved1;
  int32_t frame_in_back_buffer;  // a finished frame waits in the back buffer
  int64_t cursor_code;           // last cursor code, or the registered cursor's identifier
  uint32_t event_mask;           // JIX_WINDOW_EVENT_*
  int32_t pointer_inside;
  float timer_interval;  // seconds
  uint64_t timer;        // the pending one-shot timer, 0 none
};

// The sixteen rendering-context operations. In the tables of both window
// drivers they follow the driver's record, and the window extension follows
// them directly (the table's extension pointer points just past them).
typedef struct {
  JIX_DS_DestroyContext_FN BaseDestroyContext;
  int (*MakeCurrent)(void *device_context, void *rendering_context);
  void *(*GetCurrent)(void);
  void *(*GetCurrentDC)(void);
  int (*Delete)(void *rendering_context);
  void (*DrawBuffer)(int mode);
  int (*Create)(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
  int (*ResizeBuffer)(JIX_WINDOW_CONTEXT *ctx, int width, int height);
  int (*CheckResize)(JIX_WINDOW_CONTEXT *ctx, int force);
  int (*CopyToDC)(JIX_WINDOW_CONTEXT *ctx, void *device_context, const int32_t *rect);
  int (*PrepareDC)(JIX_WINDOW_CONTEXT *ctx, void *device_context, uint32_t flags);
  int (*Attach)(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
  int (*UpdatePalette)(JIX_WINDOW_CONTEXT *ctx);
  void (*WriteRows)(JIX_WINDOW_CONTEXT *ctx, int width, int rows, int bytes_per_pixel, int destination_width,
                    const void *source);
  void (*CreatePalette)(JIX_WINDOW_CONTEXT *ctx);
  void (*SetSwapInterval)(JIX_WINDOW_CONTEXT *ctx, int interval);
} JIX_DS_RC_SLOTS;

// The export of the OpenGL plug-in: a new table of its own from the base
// table, which it takes over and frees (also when it fails), with the
// window extension and the rendering-context operations in place; null on
// failure.
typedef JIX_DS_TABLE *(*JIX_WGL_INIT_FN)(JIX_DS_TABLE *base, int mode);

// The rendering-context operations of a window driver's table.
JIX_DS_RC_SLOTS *JIX_WindowDSRcSlots(JIX_DS_TABLE *table);

// ---- Driver entry ----------------------------------------------------------

// The "WINDOW" table, or null (the base freed) when the OpenGL plug-in is not
// there: then every window renders through "MESA", and nothing is reported.
JIX_DS_TABLE *JIX_WindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
// Loads the OpenGL library and the plug-in and lets the plug-in build its
// table from base; null, without a message, when any step fails (always
// under the headless window systems and without a display). Either way base
// is gone afterwards: the plug-in's, or freed here.
JIX_DS_TABLE *JIX_WindowDSLoadGL(JIX_DS_TABLE *base, int mode);

// ---- Slots both window drivers share ---------------------------------------

// Puts the shared slots into a window driver's table: the context and
// target slots, the size slots and SetColorTable, with the base's
// DestroyContext kept in rc, and the rendering-context operations that
// deal with the window (CheckResize, Attach, CreatePalette).
void JIX_WindowDSSetTableSlots(JIX_DS_TABLE *table, JIX_DS_RC_SLOTS *rc);
// The window-extension slots SetTitle ... SetTimerInterval.
void JIX_WindowDSSetExtensionSlots(JIX_DS_WIN_TABLE *ext);

int JIX_WindowDSAcquireContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
JIX_DS_CONTEXT *JIX_WindowDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate);
int JIX_WindowDSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_WindowDSReleaseContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
// rect {x, y, width, height}: the frame's position and the client size;
// title the frame's; external a native window the host gave (a
// jix::winsys foreign window id), or null.
int JIX_WindowDSCreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int unused, const char *title,
                             void *external, int action, JIX_ERRSTATE *errstate);
void JIX_WindowDSDestroyTarget(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_WindowDSGetMaxDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
void JIX_WindowDSGetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
int JIX_WindowDSSetDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int action, JIX_ERRSTATE *errstate);
void JIX_WindowDSSetColorTable(JIX_DS_CONTEXT *ctx, const UCHAR *table, int count);

// ---- Window-extension slots ------------------------------------------------

void JIX_WindowDSSetTitle(JIX_DS_CONTEXT *ctx, const char *title);
void JIX_WindowDSUpdateColorCount(JIX_DS_CONTEXT *ctx);
// what 1: show and raise (flag set) or hide; what 0: iconify (flag set) or
// restore.
void JIX_WindowDSShow(JIX_DS_CONTEXT *ctx, int what, int flag);
// code a cursor code (bit values); image and mask 16 INT rows for code 32;
// for code 0x80000 image is the registered cursor's identifier (JIX_IDENT);
// for code 16 value is the platform number of a standard cursor.
void JIX_WindowDSSetCursor(JIX_DS_CONTEXT *ctx, int code, int value, const UCHAR *image, const UCHAR *mask,
                           int hot_x, int hot_y);
void *JIX_WindowDSRegisterCursor(void *ignored, JIX_IDENT *name, const UCHAR *image, const UCHAR *mask, int hot_x,
                                 int hot_y, int replace);
void JIX_WindowDSSetEventMask(JIX_DS_CONTEXT *ctx, JIX_ULONG set, JIX_ULONG clear);
void JIX_WindowDSSetTimerInterval(JIX_DS_CONTEXT *ctx, float seconds);
// The one-shot timer's callback (on the main thread): rearms the timer and
// posts one timer message to the drawing window while none waits.
void JIX_WindowDSTimerCallback(int id, void *context);

// ---- Functions other parts call --------------------------------------------

// The window context whose drawing window is window, or null.
JIX_WINDOW_CONTEXT *JIX_WindowDSFind(uint64_t window);
// True when ctx is an open window context.
int JIX_WindowDSIsOpen(const JIX_WINDOW_CONTEXT *ctx);
// 1 when the target was created.
int JIX_WindowDSTestFlag4(JIX_WINDOW_CONTEXT *ctx);
// Releases what the window holds when its native window goes (the window
// destroyed under the driver's feet destroys its destination object).
void JIX_WindowDSRelease(JIX_WINDOW_CONTEXT *ctx);
// Follows a client-size change: 1 when the size changed (the rendering
// context and the destination's device objects are then gone), else 0.
int JIX_WindowDSUpdateScroll(JIX_WINDOW_CONTEXT *ctx, int force);
// Makes the rendering context (first use) and makes it current: nonzero
// when it is current.
int JIX_WinRealizePalette(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
// The palettes of a palette display (usable colours at most 256); none on a
// true-colour display.
void JIX_WinCreatePalette(JIX_WINDOW_CONTEXT *ctx);
// The colour of index i under the 3-3-2 rule: bits of width at shift.
UCHAR JIX_WinPaletteComponent(int index, int bits, int shift);
// Destroys the cursors a window context made (registered ones stay).
void JIX_WindowDSCursorsRelease(JIX_WINDOW_CONTEXT *ctx);
// Destroys every registered cursor and empties the "Cursors" tree.
void JIX_WinFreeCursors(void);
// The registered cursor named ident, or 0.
uint64_t JIX_WinRegisteredCursor(JIX_IDENT *ident);

}  // extern "C"
