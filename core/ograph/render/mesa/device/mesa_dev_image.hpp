// The software renderer's image records: the image cache of one image on one
// destination, its resolution levels and tiles, the texel upload of a tile
// and the process-wide tile-texture cache.
#pragma once

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "export/jix_ogpalette.h"

JIX_BEGIN_DECLS

struct JIX_GR_IMAGE_CACHE_S;

/* One GL texture of an image: a piece of an untiled image or a tile of a
   tiled one ("Mesa tile cache" / "GL tile cache"; freed as "Tile cache item"). */
typedef struct JIX_GR_TILE_S {
  JIX_DS_CONTEXT *context;            /* the context that made it */
  struct JIX_GR_IMAGE_CACHE_S *image; /* owner */
  JIX_ULONG texture;                  /* GL name, 0 until uploaded */
  int visible;
  int filter_stamp;
  int filter_valid;                  /* the texture holds the filters of filter_stamp */
  UCHAR *tile_copy;                  /* source samples kept for filtering ("Tile Copy") */
  int x, y, w, h;                    /* own pixels in the level's grid */
  int texture_width, texture_height; /* powers of two */
  int left, right, bottom, top;      /* border pixels held on each side */
  int level;
  float corners[4][3]; /* level-0 pixels, counter-clockwise from the lower left */
  float texcoords[4][2];
  int texel_bytes, copy_bytes; /* counted against the tile-texture cache */
  int pinned;
  int requested;
  struct JIX_GR_TILE_S *lru_prev, *lru_next; /* tile-texture cache ring */
  struct JIX_GR_TILE_S *next, *prev;         /* level ring */
} JIX_GR_TILE;

typedef struct {
  int columns;
  int rows;
  JIX_GR_TILE *ring; /* newest tile, null when empty */
} JIX_GR_TILE_LEVEL;

/* "Mesa image cache". */
typedef struct JIX_GR_IMAGE_CACHE_S {
  int kind;      /* 1 pixel image, 0 texture image */
  UCHAR *pixels; /* pixel image: packed rows, bottom row first */
  int width, height;
  int channels;
  int raster_x, raster_y;
  int gl_format;
  int gl_internal_format;
  int gl_type;
  int owns_pixels;
  int blend;
  int channel_mask;
  int order;
  UCHAR *interp_pixels;
  int interp_width, interp_height;
  JIX_GR_PALETTE_REF *palette_ref;
  int filter_mode;
  int layout; /* 0 single texture, 1 tiled, 2 several textures */
  int tile_width, tile_height;
  int border;
  int level_count;
  JIX_GR_TILE_LEVEL *levels; /* "Mesa tile level cache" */
  int bytes_per_texel;
  double world[6];
  int filter_stamp;
  int filter_valid;       /* untiled: the textures hold the filters of filter_stamp */
  JIX_GR_IMAGE_DESC desc; /* copy of the creating descriptor */
  UCHAR *filter_source;   /* private copy of the samples for filtering ("Filter source") */
  UCHAR *index_source;    /* untiled colour-index texture: its index samples, pixel
                                   interleaved, to expand again after a palette change ("Index source") */
  /* The last drawing in vector mode, for the vector writer: position
     relative to the viewport and drawn size in window pixels, the drawn
     pixels (the record's own copy, "vector image", freed when the next
     vector drawing replaces it and with the record), their columns and
     rows and format (GL_COLOR_INDEX once an indexed destination has
     dithered them), the colour tables of a colour-index image and the
     depth test. */
  float vector_x, vector_y, vector_width, vector_height;
  UCHAR *vector_pixels;
  int vector_columns, vector_rows;
  UCHAR vector_red[256], vector_green[256], vector_blue[256];
  int vector_depth_test;
  int vector_format;
} JIX_GR_IMAGE_CACHE;

/* CreateImage, DestroyImage, SetImageData. opts: JIX_GR_IMAGE_OPT_COUNT
   words (or null: all 0); world: 6 doubles or null; args of SetImageData: JIX_GR_SETDATA_OPT_COUNT words. */
void *JIX_MesaCreateImage(JIX_DS_CONTEXT *ctx, void *desc, void *world, const JIX_LONG *opts, int action,
                          JIX_ERRSTATE *errstate);
int JIX_MesaDestroyImage(JIX_DS_CONTEXT *ctx, void *image, int action, JIX_ERRSTATE *errstate);
int JIX_MesaSetImageData(JIX_DS_CONTEXT *ctx, void *image, void *desc, const void *args, int action,
                         JIX_ERRSTATE *errstate);

JIX_GR_IMAGE_CACHE *JIX_MesaCreatePixelImage(JIX_GR_IMAGE_DESC *desc, int blend, int channel, int order,
                                             int handover, int action, JIX_ERRSTATE *errstate);
JIX_GR_TILE *JIX_MesaNewTile(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, int level, int x, int y, int action,
                             JIX_ERRSTATE *errstate);
void JIX_MesaTileGeometry(const JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, int level);
int JIX_MesaFreeTile(JIX_DS_CONTEXT *ctx, JIX_GR_TILE *tile, int action, JIX_ERRSTATE *errstate);

/* Texel upload of one tile; 1 on success. */
int JIX_MesaUploadTile(JIX_DS_CONTEXT *ctx, JIX_GR_TILE *tile, JIX_GR_IMAGE_CACHE *img, JIX_GR_IMAGE_DESC *desc,
                       int pinned, int src_x, int src_y, int budget_mb, int filter, int keep_copy, int action,
                       JIX_ERRSTATE *errstate);
/* The tile-texture cache ring: insert (or touch) makes the tile the most
   recent; remove unlinks it. */
void JIX_MesaTileRingInsert(JIX_GR_TILE *tile);
void JIX_MesaTileRingRemove(JIX_GR_TILE *tile);
/* Empties the cache's bookkeeping (the renderer's table creation does). */
void JIX_MesaTileCacheReset(void);
/* Bytes counted in the cache, and its most recently used tile. */
JIX_ULONG JIX_MesaTileCacheBytes(void);
JIX_GR_TILE *JIX_MesaTileCacheMostRecent(void);
/* Lowers the count by n, never below 0. */
void JIX_MesaTileCacheSubtract(JIX_ULONG n);

/* One tile the application must supply ("Required Tiles"): level pixels,
   borders included. */
typedef struct {
  int x, y, width, height, level;
} JIX_GR_REQUIRED_TILE;

/* Tiled images: QueryRequiredTiles to ComputeVisibleTiles and their
   helpers. */
void *JIX_MesaQueryRequiredTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                                 JIX_ERRSTATE *errstate);
int JIX_MesaSetTileLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate);
int JIX_MesaSetTileData(JIX_DS_CONTEXT *ctx, void *image, const void *desc, JIX_MEMINT shader, const void *args,
                        int action, JIX_ERRSTATE *errstate);
int JIX_MesaTileDataLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate);
int JIX_MesaDeleteTileData(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate);
void JIX_MesaComputeVisibleTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                                 JIX_ERRSTATE *errstate);

int JIX_MesaChooseImageLevel(const JIX_GR_IMAGE_CACHE *img, const float *modelview, const float *projection,
                             const float *viewport, int level_cap);
/* m becomes (image pixels to world) . m, row vectors. */
void JIX_MesaImageToWorldMatrix(const JIX_GR_IMAGE_CACHE *img, const double *world, double *m);
int JIX_MesaTileInFrustum(const float *rect, const float *planes);
/* Appends visible (x, y) level-pixel positions to *list ("Vis tile
   positions"), growing it by doubling; 0 when growing failed (what was
   found stays in the list). */
int JIX_MesaCollectVisibleTiles(const JIX_GR_IMAGE_CACHE *img, int col, int row, int ncols, int nrows, int level,
                                const float *planes, int **list, int *count, int *capacity, int action,
                                JIX_ERRSTATE *errstate);
int JIX_MesaCheckTileRect(const JIX_GR_IMAGE_CACHE *img, int x, int y, int width, int height, int level, int action,
                          JIX_ERRSTATE *errstate);
/* The tile range [c0, c1) x [r0, r1) of a valid rectangle. */
void JIX_MesaTileRange(const JIX_GR_IMAGE_CACHE *img, int x, int y, int width, int height, int level, int *c0,
                       int *c1, int *r0, int *r1);
/* The tile at level pixels (x, y) of a level, or null. */
JIX_GR_TILE *JIX_MesaFindTile(const JIX_GR_IMAGE_CACHE *img, int level, int x, int y);

/* Filters in software. read_position -1 runs every filter; out_type 0 byte,
   1 int, 2 float, 3 unsigned int. result null: draw mode (the filtered
   samples go into the texture), else the read-back array (or null). */
void JIX_MesaApplyImageFilters(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, JIX_HVID shader,
                               int chain, int stamp, int interpolate, int budget_mb, int read_position, int out_type,
                               JIX_VPTR *result, int action, JIX_ERRSTATE *errstate);
/* A temporary [4, w, h] of the output type holding the tile's own texels. */
JIX_VPTR JIX_MesaReadTileTexels(JIX_GR_TILE *tile, int out_type, int action, JIX_ERRSTATE *errstate);
/* ReadFilteredData: args a JIX_GR_READ_FILTERED_ARGS. */
void *JIX_MesaReadFilteredData(JIX_DS_CONTEXT *ctx, void *image, const void *args, int action,
                               JIX_ERRSTATE *errstate);
void JIX_MesaFilterAndBindTile(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, JIX_HVID shader,
                               int chain, int stamp, int interpolate, int budget_mb, int action,
                               JIX_ERRSTATE *errstate);

/* DrawImage: window x0, y0, z0, x1, y1, z1 (or null); args a
   JIX_GR_DRAW_IMAGE_ARGS (or null). */
void JIX_MesaDrawImage(JIX_DS_CONTEXT *ctx, void *image, const float *window, const void *args,
                       JIX_ERRSTATE *errstate);
/* Draws with glDrawPixels (pixel images, indexed destinations, vector mode). */
void JIX_MesaDrawPixelImage(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, const float *window, int interpolate,
                            int action, JIX_ERRSTATE *errstate);
/* The nearest loaded coarser tile over the missing tile at level pixels
   (x, y) of level; tc receives its s, t pairs for the missing tile's four
   corners. Null when no coarser level holds one. */
JIX_GR_TILE *JIX_MesaFindCoarserTile(const JIX_GR_IMAGE_CACHE *img, const JIX_GR_TILE_LEVEL *lv, int level, int x,
                                     int y, float *tc);

JIX_END_DECLS

#ifdef __cplusplus
namespace jix {
// Bytes of one pixel of the library's pixel formats, as the image records
// hold them (one for colour index, luminance and the rest).
inline int gl_bytes_per_pixel(int format) {
  switch (format) {
    case 0x1907:  // GL_RGB
      return 3;
    case 0x1908:  // GL_RGBA
      return 4;
    case 0x190A:  // GL_LUMINANCE_ALPHA
      return 2;
    default: return 1;
  }
}
}  // namespace jix
#endif
