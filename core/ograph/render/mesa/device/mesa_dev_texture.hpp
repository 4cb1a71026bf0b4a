// The software renderer's textures: the texture record that CreateTexture
// makes, the argument record of SetTexture, and the per-piece upload.
//
// A texture keeps its texels on the CPU side and makes one GL texture object
// per piece and level of detail when that piece is first bound at that
// level. Large textures are split into pieces of at most 1024 texels a side.
#pragma once

#include "jix_export.h"
#include "ograph/render/ds/ds_texture.hpp"

JIX_BEGIN_DECLS

/* "Mesa texture cache". */
typedef struct {
  JIX_GR_TEXTURE desc;     /* texels pixel interleaved (interleave 0), flipped when asked */
  JIX_ULONG *names;        /* "Mesa texture tags": one GL name per piece and level, 0 until uploaded;
                              index (piece_y * pieces_x + piece_x) * levels + level */
  JIX_LONG dimensionality; /* 1: GL_TEXTURE_1D; else GL_TEXTURE_2D */
  JIX_ULONG gl_format;     /* set at the first upload */
  JIX_ULONG gl_internal_format;
  JIX_ULONG gl_type;
  JIX_LONG piece_width; /* size of each GL texture at level 0; powers of two */
  JIX_LONG piece_height;
  int16_t levels;
  int16_t pieces_x;
  int16_t pieces_y;
  int16_t owns_texels;    /* 1: the record frees desc.texels */
  JIX_ULONG channel_mask; /* 0xRRGGBB: a zero byte removes that channel; 0xFFFFFF keeps all */
  /* Colour-index texels are expanded through the destination's lookup
     table at upload; the table's serial at the last upload. */
  double palette_serial;
} JIX_MESA_TEXTURE;

/* The arguments of SetTexture after the texture. A null argument record means
   no polygon, nearest filtering, alpha test on, piece (0, 0), not exact, no
   texture unit and action MSG_RET. */
typedef struct {
  const void *polygon; /* JIX_MESA_POLYGON_CACHE deciding the level of detail, or null */
  JIX_LONG linear;     /* 1: GL_LINEAR filters; else GL_NEAREST */
  JIX_LONG alpha_test;
  int16_t piece_x;
  int16_t piece_y;
  JIX_LONG exact;
  JIX_ULONG unit; /* GL texture unit enumerant, 0 none */
  JIX_LONG action;
} JIX_MESA_SET_TEXTURE_ARGS;

/* GetTextureTileCount: the pieces across and down; 1 and 1 for a null texture. */
int JIX_MesaGetTextureTileCount(void *texture, int16_t *nx, int16_t *ny);
/* CreateTexture: flip reverses the row order; piece_mode 0 never split, 1 split
   with levels of detail, other values split with one level. On return
   *owned is 1 when a copy was made here (the caller still frees its own
   temporary), else 0. Null after raising errstate with action. */
void *JIX_MesaCreateTexture(JIX_DS_CONTEXT *ctx, void *desc, int *owned, int flip, int piece_mode, int channel_mask,
                            int dimensionality, int action, JIX_ERRSTATE *errstate);
/* SetTexture: args a JIX_MESA_SET_TEXTURE_ARGS or null. */
void JIX_MesaSetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *args, JIX_ERRSTATE *errstate);
/* DestroyTexture. */
int JIX_MesaDestroyTexture(JIX_DS_CONTEXT *ctx, void *texture, int action, JIX_ERRSTATE *errstate);

/* Makes the GL texture of one piece and level and binds it; the name stays
   0 when the texels cannot be allocated. */
void JIX_MesaUploadTexturePiece(JIX_DS_CONTEXT *ctx, JIX_MESA_TEXTURE *tex, int level, int piece_x, int piece_y,
                                int exact, int action, JIX_ERRSTATE *errstate);
/* The level of detail for drawing polygon (a JIX_MESA_POLYGON_CACHE) with
   the texture, or -1 when the polygon is outside the view. */
int JIX_MesaTextureLevel(JIX_DS_CONTEXT *ctx, const void *polygon, const JIX_MESA_TEXTURE *tex, int piece_x,
                         int piece_y);

/* Test hook: a GL_MAX_TEXTURE_SIZE below the library's; 0 restores it. */
void JIX_MesaSetTextureSizeLimit(JIX_LONG limit);
/* The effective GL_MAX_TEXTURE_SIZE. */
JIX_LONG JIX_MesaTextureSizeLimit(void);

/* Shaders: the renderer has no programmable shading (CreateShader, DestroyShader,
   ActivateShader, DeactivateShader). */
void *JIX_MesaCreateShader(JIX_DS_CONTEXT *ctx, const char *vertex, const char *fragment, int a, int b, int c,
                           JIX_STRING *options, int action, JIX_ERRSTATE *errstate);
int JIX_MesaDestroyShader(JIX_DS_CONTEXT *ctx, void *shader, int action, JIX_ERRSTATE *errstate);
int JIX_MesaActivateShader(JIX_DS_CONTEXT *ctx, void *shader, JIX_HVID hvid, int a, int b, int action,
                           JIX_ERRSTATE *errstate);
void JIX_MesaDeactivateShader(JIX_DS_CONTEXT *ctx, void *shader);

/* Polylines and fill patterns (DestroyPolyline, DrawPolyline,
   SetFillPattern). */
int JIX_MesaDestroyPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
void JIX_MesaDrawPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
/* pattern: a JIX_GR_FILL_PATTERN_RECORD or null. */
void JIX_MesaSetFillPattern(JIX_DS_CONTEXT *ctx, const void *pattern);
/* Test hook: how many times stroke geometry has been built so far. */
JIX_LONG JIX_MesaStrokeBuildCount(void);

JIX_END_DECLS
