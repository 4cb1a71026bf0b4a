// The MESA driver: windows drawn by the software renderer. Everything about
// the native window is the window driver's (win_dev.hpp); this driver adds a
// software rendering context per window, JIX_WMESA_CONTEXT, behind the
// sixteen rendering-context operations, its own frame finishing and its
// instances, and the ordered dither onto a 6 x 6 x 6 cube for palette
// displays.
//
// The back buffer is the OSMesa colour buffer: blue, green, red, alpha bytes
// per pixel (OSMESA_BGRA), rows of the window width rounded up to 4 pixels,
// the first row the bottom of the picture. Finishing a frame hands it to the
// native-window layer as 0x00RRGGBB rows, top row first; on a palette display
// it is dithered and shown as 8-bit indices into the cube, which the layer's
// display palette holds in its first 216 entries. Colour-index windows are
// drawn in RGBA like the off-screen buffers (bufmesa_dev.hpp), so every back
// buffer and every instance holds 4 bytes a pixel.
//
// OSMesa has one current context per process: the software window context
// made current last is remembered (JIX_WMesaMakeCurrent), and every driver
// that makes another OSMesa context current forgets it first, so that the
// window code makes its own current again at its next draw.
#pragma once

#include "jix_export.h"
#include "ograph/dest/window/win_dev.hpp"

extern "C" {

// The dither tables (for n levels per channel).
typedef struct {
  int32_t levels;                         // n
  int32_t colors;                         // n^3
  UCHAR red[256], green[256], blue[256];  // the cube's colours
  int32_t level[256];                     // level(v)
  int32_t remainder[256];                 // remainder(v)
  int32_t zero;
  int32_t threshold[16][16];  // T[x][y], 0 .. 50 for six levels
} JIX_WMESA_DITHER_TABLES;

// The software rendering context of one window ("WMesa Context").
typedef struct _jix_wmesa_context {
  void *osmesa;     // OSMesaContext rendering into pixels
  uint64_t window;  // the drawing window
  void *window_dc;  // the target of frame copies (the drawing window)
  void *copy_palette;
  void *saved_copy_palette;
  void *palette;
  void *saved_memory_palette;
  int32_t width, height;  // the client size when the context was made
  int32_t row_length;     // width rounded up to a multiple of 4, in pixels
  UCHAR rgb;              // 1 for the RGB colour model
  JIX_BITMAP_INFO1 bitmap_header;
  void *bitmap;
  void *replaced;
  UCHAR *pixels;         // row length x height pixels, 4 bytes each
  int32_t palette_size;  // 256
  UCHAR bits_per_pixel;  // 32
  void *memory_dc;
  int32_t shown;     // 1 after a frame was copied to the window
  UCHAR *dib_block;  // bitmap header, then the pixels
  UCHAR *dithered;   // 8-bit rows inside the dither block
  JIX_WMESA_DITHER_TABLES dither;
  UCHAR *dither_block;  // an 8-bit header and 256 indices, then row length x height bytes
} JIX_WMESA_CONTEXT;

// ---- Driver entry and slots -------------------------------------------------

// The "MESA" table: the software renderer's record, the rendering-context
// operations, then the window extension, in one block.
JIX_DS_TABLE *JIX_MesaWindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
JIX_DS_CONTEXT *JIX_MesaWindowDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate);
void JIX_MesaWindowDSFinishFrame(JIX_DS_CONTEXT *ctx);
int JIX_MesaWindowDSBeginInstance(JIX_DS_CONTEXT *ctx);
int JIX_MesaWindowDSCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_MesaWindowDSDrawInstance(JIX_DS_CONTEXT *ctx, int restore_depth, int action, JIX_ERRSTATE *errstate);

// ---- Rendering-context operations -------------------------------------------

int JIX_MesaWindowRcMakeCurrent(void *device_context, void *rendering_context);
JIX_WMESA_CONTEXT *JIX_MesaWindowRcGetCurrent(void);
void *JIX_MesaWindowRcGetCurrentDC(void);
int JIX_MesaWindowRcDelete(void *rendering_context);
void JIX_MesaWindowRcDrawBuffer(int mode);
int JIX_MesaWindowRcCreate(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_MesaWindowRcResizeBuffer(JIX_WINDOW_CONTEXT *ctx, int width, int height);
// rect {left, top, right, bottom} in window coordinates.
int JIX_MesaWindowRcCopyToDC(JIX_WINDOW_CONTEXT *ctx, void *device_context, const int32_t *rect);
int JIX_MesaWindowRcPrepareDC(JIX_WINDOW_CONTEXT *ctx, void *device_context, uint32_t flags);
int JIX_MesaWindowRcUpdatePalette(JIX_WINDOW_CONTEXT *ctx);
void JIX_MesaWindowRcWriteRows(JIX_WINDOW_CONTEXT *ctx, int width, int rows, int bytes_per_pixel,
                               int destination_width, const void *source);
void JIX_MesaWindowRcSetSwapInterval(JIX_WINDOW_CONTEXT *ctx, int interval);

// ---- The software window context --------------------------------------------

// Records context as the current software window context; with one, also
// makes its OSMesa context current on its back buffer (1, or 0 when OSMesa
// refuses). With null it answers 1 and does nothing else (the off-screen
// drivers' use).
int JIX_WMesaMakeCurrent(JIX_WMESA_CONTEXT *context);
// A context for the drawing window at its client size, or null.
JIX_WMESA_CONTEXT *JIX_WMesaCreateContext(uint64_t window, void *palette, void *window_dc, int rgb);
void JIX_WMesaDestroyContext(JIX_WMESA_CONTEXT *context);
// The back buffer for width x height (row length rounded up to 4 pixels).
void JIX_WMesaSetupBitmap(JIX_WMESA_CONTEXT *context, int width, int height);
void JIX_WMesaFreeBitmap(JIX_WMESA_CONTEXT *context);
void JIX_WMesaCreatePalette(JIX_WMESA_CONTEXT *context);
int JIX_WMesaSelectPalette(JIX_WMESA_CONTEXT *context);
void JIX_WMesaMakeDitherTables(JIX_WMESA_DITHER_TABLES *tables, int levels);
// Dithers width x height pixels (rows of row_length pixels of 4 bytes, blue,
// green, red, alpha) into bytes (rows of row_length).
void JIX_WMesaDither(const UCHAR *pixels, UCHAR *output, int width, int height, int row_length, int base,
                     const JIX_WMESA_DITHER_TABLES *tables);
int JIX_WMesaUpdateBitmap(JIX_WMESA_CONTEXT *context);
// Shows the back buffer of the current context in its window; 1 when shown.
int JIX_WMesaSwapBuffers(void);
// The versions as major + minor / 10^digits of minor; 0 when unknown.
float JIX_WMesaGetGLVersion(void);
float JIX_WMesaGetGLSLVersion(void);
// The version text "%d.%d..." as a number (0 for a null or short text).
float JIX_WMesaParseVersion(const char *text);

}  // extern "C"
