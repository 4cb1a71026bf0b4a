// The BUFFER driver: off-screen frame buffers in ordinary memory, drawn by
// the software renderer through an OSMesa context of their own.
//
// Colour index. OSMesa here has no colour-index visuals (OSMESA_COLOR_INDEX
// is refused and there is no paletted-texture extension), so the indexed
// colour model is emulated: the frame buffer of every BUFFER context is RGBA,
// 4 bytes a pixel, also under colour model 1. Colours given as indices are
// drawn in their palette colour (the destination's lookup table), erasing
// with an index clears to its palette colour, and the one-byte picture of an
// indexed destination is made at read-back, when the renderer maps each pixel
// back to the palette entry that matches it exactly, or else to the nearest
// entry (squared distance, the lowest index on ties). The instance record of
// an indexed context therefore holds RGBA pixels too.
#pragma once

#include "jix_export.h"

extern "C" {

// The BUFFER device context: the Device Services context, then the OSMesa
// context and the frame buffer (both null while there is no target). One
// zero-filled block.
typedef struct {
  JIX_DS_CONTEXT ds;
  void *osmesa;         // OSMesaContext
  UCHAR *frame_buffer;  // width x height RGBA pixels, bottom row first
} JIX_BUFFER_DS_CONTEXT;

// The header of the instance record; the depth values follow it (one float
// a pixel, as the renderer reads them), then the colour pixels (the whole
// frame buffer, RGBA). Both are read and put back through the renderer.
typedef struct {
  UCHAR *colour;         // inside the same block
  JIX_LONG depth_width;  // the size the instance fits
  JIX_LONG depth_height;
  JIX_LONG row_length;  // bytes per row of the colour pixels
  JIX_LONG reserved[3];
} JIX_BUFFER_INSTANCE;

// Makes the "BUFFER" table from the base copy of the default table (the base
// is consumed); null when the software renderer gives no table.
JIX_DS_TABLE *JIX_BufferDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);

// The driver's slots.
const char *JIX_BufferDSGetDeviceID(void);
int JIX_BufferDSAcquireContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
JIX_DS_CONTEXT *JIX_BufferDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate);
int JIX_BufferDSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_BufferDSReleaseContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_BufferDSCreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, const char *, void *, int action,
                             JIX_ERRSTATE *errstate);
void JIX_BufferDSDestroyTarget(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_BufferDSGetMaxDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
void JIX_BufferDSGetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
int JIX_BufferDSSetDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int action, JIX_ERRSTATE *errstate);
int JIX_BufferDSBeginInstance(JIX_DS_CONTEXT *ctx);
int JIX_BufferDSCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_BufferDSDrawInstance(JIX_DS_CONTEXT *ctx, int restore_depth, int action, JIX_ERRSTATE *errstate);

// Makes ctx current again (the destination context stack calls it when a
// context pushed after it is popped): 1, or 0 when OSMesa refuses.
int JIX_BufferDSMakeCurrentAgain(void *ctx);

}  // extern "C"

namespace jix {

// What the software drivers' instances share (the BUFFER driver's and the
// software window driver's, whose contexts are OSMesa contexts as well).

// The size of the buffers the current OSMesa context is bound to, when it
// is osmesa; false otherwise. (Asking OSMesa for its depth buffer itself
// would make it keep a copy of the current size that it overruns after a
// resize.)
bool mesa_bound_size(void *osmesa, int *width, int *height);
// The instance record of ctx for a picture of width x height: the old one
// when it has that size, else a new one (the old freed); null after the
// allocation failed (reported with action and errstate).
JIX_BUFFER_INSTANCE *mesa_instance_record(JIX_DS_CONTEXT *ctx, int width, int height, int action,
                                          JIX_ERRSTATE *errstate);
// Reads the current context's depth values and RGBA pixels into rec, and
// writes them back (the depth values only with restore_depth), through the
// renderer: OSMesa copies its own buffers into the caller's memory when a
// frame ends, so a copy made behind its back would be lost.
void mesa_instance_save(JIX_BUFFER_INSTANCE *rec);
void mesa_instance_restore(const JIX_BUFFER_INSTANCE *rec, int restore_depth);

}  // namespace jix
