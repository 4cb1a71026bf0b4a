/*
 * The software renderer's driver record. The BUFFER, MESA and PRINTER
 * drivers hand a fresh copy of the default Device Services table to
 * JIX_MesaCreateTable and get back this record, which is used wherever a
 * JIX_DS_TABLE is expected; they then replace the slots that concern their
 * own target (context, acquire and release, target, dimensions,
 * identification, frame finishing).
 */
#ifndef JIX_EXPORT_OGMESA_DEV_H
#define JIX_EXPORT_OGMESA_DEV_H

JIX_BEGIN_DECLS

/* Allocated as one block with "Mesa DIST"; a window extension (table flag
   0x1) or, failing that, a printer extension (flag 0x2) follows the record
   directly and the table's extension pointer points to it. Without either
   flag the extension pointer holds the record's own address. */
typedef struct {
  JIX_DS_TABLE table; /* driver name "Mesa3D" */
  JIX_LONG max_width; /* largest frame buffer of the renderer */
  JIX_LONG max_height;
  JIX_DS_CreateTexture_FN base_CreateTexture; /* slot 102 of the base table */
  JIX_DS_SetViewport_FN base_SetViewport;     /* slot 46 of the base table */
} JIX_MESA_DS_TABLE;

/* Builds the renderer's table from base (a copy of the default table,
   possibly with flag 0x1 or 0x2 set), which it frees. Never null: running
   out of memory ends the process. */
JIX_DS_TABLE *JIX_MesaCreateTable(JIX_DS_TABLE *base);

/* ---- Frame state and read-back ------------------------------------------- */
/* rect: x, y, width, height floats in device pixels. */
void JIX_MesaSetViewport(JIX_DS_CONTEXT *ctx, const float *rect);
/* rect: fractions of the viewport; a zero width or height switches the
   scissor test off. */
void JIX_MesaSetScissor(JIX_DS_CONTEXT *ctx, const float *rect);
void JIX_MesaSetColorMask(JIX_DS_CONTEXT *ctx, JIX_ULONG mask);
/* rect: x, y, width, height integers; both sizes nonzero clear only it. */
void JIX_MesaErase(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int clear_depth);
void JIX_MesaLoadMatrix(JIX_DS_CONTEXT *ctx, const float *m, int which);
/* Width x height floats, rows bottom to top ("Mesa Get Z Buffer", the caller
   frees them), or null with *ok 0. */
void *JIX_MesaReadDepthBuffer(JIX_DS_CONTEXT *ctx, const float *rect, int *ok, int action, JIX_ERRSTATE *errstate);
void JIX_MesaWriteDepthBuffer(JIX_DS_CONTEXT *ctx, const void *depth, const float *rect, int *ok);
/* image: a JIX_DS_IMAGE whose type field is the format (1 colour index).
   Null for a non-interleaved descriptor, a padded caller buffer or an
   unsupported channel count. */
void *JIX_MesaReadImage(JIX_DS_CONTEXT *ctx, void *image, int *allocated, int action, JIX_ERRSTATE *errstate);
/* 1 answered into buffer, 0 not (unknown key, buffer too small). */
int JIX_MesaGetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *buffer, int size);
/* Puts the raster position exactly at window (x, y) with depth z, also
   outside the current clip. */
void JIX_MesaSetWindowRasterPos(float x, float y, float z);

JIX_END_DECLS

#endif
