// The texture descriptor that atoms hand to the CreateTexture slot, and the
// default texture cache: a copy of the descriptor whose texels are pixel
// interleaved, converted into texels of its own when they were not.
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

/* A texture or image descriptor. Interleave 0 pixel (the channels of a
   pixel side by side), 1 line (each row holds its channels one full row
   after the other), 2 plane (each channel a plane of height rows). */
typedef struct {
  void *texels; /* null asks ReadImage to allocate */
  JIX_LONG width;
  JIX_LONG height;
  JIX_LONG channels;   /* 1 to 4 */
  JIX_LONG row_length; /* bytes */
  JIX_LONG interleave;
  JIX_LONG format;     /* 1 colour index */
  JIX_LONG tile_width; /* tile fields: not used by textures */
  JIX_LONG tile_height;
  JIX_LONG tile_border;
  JIX_LONG type;      /* JIX_TYP_* of one element */
  JIX_LONG precision; /* 2 half float, 3 float, else 8 bits a channel */
} JIX_GR_TEXTURE;

/* The default texture record ("texture cache"). */
typedef struct {
  JIX_GR_TEXTURE desc; /* interleave always 0 */
  void *own_texels;    /* the texels the record frees, or null */
} JIX_DS_TEXTURE_CACHE;

/* Copies src into dst pixel interleaved; src is laid out by mode (1 line,
   2 plane). Both need texels and the same width, height, channels and data
   type, else -3 "invalid parms" with action and 0. Another mode copies
   nothing and gives 1. */
int JIX_DSConvertInterleave(const JIX_GR_TEXTURE *src, JIX_GR_TEXTURE *dst, int mode, int action,
                            JIX_ERRSTATE *errstate);

JIX_END_DECLS
