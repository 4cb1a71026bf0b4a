// Image records of the OpenGL driver: pixel images drawn with the raster
// operations, and texture images cut into power-of-two tiles (one texture,
// one level split into several, or a multi-resolution pyramid whose tiles
// the program supplies on request); the tile upload under the process-wide
// residency budget, the visible tiles of a view, the tile data protocol,
// the read-back of the frame and the device information.
//
// Main thread only: the residency ring and its byte count are unlocked.
#pragma once

#include "gl_device.hpp"
#include "export/jix_grimage.h"
#include "export/jix_ogpalette.h"

struct JIX_GL_TILE;

// One resolution level: its tiles across and down and the ring of the
// tiles that exist, newest first from the head.
struct JIX_GL_TILE_LEVEL {
  int32_t across;
  int32_t down;
  JIX_GL_TILE *ring;
};

// "GL image cache".
struct JIX_GL_IMAGE {
  int32_t kind;   // 1 pixel image, 0 texture image
  UCHAR *pixels;  // pixel image: packed rows, bottom row first
  int32_t width, height;
  int32_t channels;  // texture image: set by every upload
  int32_t position_x, position_y;
  GLenum pixel_format;  // texture image: 0 until the first upload chooses it
  GLenum internal_format;
  GLenum data_type;
  int32_t owns_data;       // pixel image: the pixels are the record's; texture image: bit 0 the descriptor
                           // copy's data are, bit 1 it keeps the data it is given (for the processor filter)
  int32_t blend;           // source code in bits 4-7, destination code in bits 8-11
  JIX_ULONG channel_mask;  // 0xFFFFFF all channels
  int32_t order;           // rows top first (texture image; a pixel image turns them at creation)
  UCHAR *zoom;             // "image zoom data"
  int32_t zoom_width, zoom_height;
  JIX_GR_PALETTE_REF *palette_ref;
  int32_t interpolate;              // filter of the last upload
  int32_t layout;                   // 0 one texture, 1 multi-resolution tiled, 2 one level of several textures
  int32_t tile_width, tile_height;  // texture size of a full tile, borders included
  int32_t border;
  int32_t level_count;
  JIX_GL_TILE_LEVEL *levels;  // "GL tile level cache", level 0 the full resolution
  int32_t texel_bytes;
  double world[6];  // lower-left and upper-right corners in world space
  int32_t filter_stamp;
  GLuint filter_texture;
  GLuint filter_framebuffer;
  JIX_GR_IMAGE_DESC desc;  // the descriptor the record was built from
};

// "GL tile cache".
struct JIX_GL_TILE {
  JIX_DS_CONTEXT *ctx;
  JIX_GL_IMAGE *image;
  GLuint texture;
  int32_t stale;  // the current view needs it
  GLuint filtered_texture;
  GLenum filtered_format;
  int32_t filter_stamp;
  UCHAR *copy;                  // "Tile Copy": the source samples, for filtering on the processor
  int32_t x, y, width, height;  // the tile's own data, pixels of its level
  int32_t texture_width, texture_height;
  int32_t left, right, bottom, top;  // neighbour data around the tile's own
  int32_t level;
  float vertices[4][3];  // level-0 pixels, counter-clockwise from (x, y)
  float texcoords[4][2];
  int64_t texture_bytes, filtered_bytes, copy_bytes;
  int32_t no_free;
  int32_t requested;
  JIX_GL_TILE *resident_prev, *resident_next;
  JIX_GL_TILE *prev, *next;  // level ring
};

// A tile the program must supply ("Required Tiles"), pixels of its level.
struct JIX_GL_REQUIRED_TILE {
  int32_t x, y, width, height, level;
};
static_assert(sizeof(JIX_GL_REQUIRED_TILE) == 20);

extern "C" {

// Image records (gl_image.cpp).
void *JIX_GLCreateImage(JIX_DS_CONTEXT *ctx, void *desc, void *world, const JIX_LONG *opts, int action,
                        JIX_ERRSTATE *errstate);
int JIX_GLDestroyImage(JIX_DS_CONTEXT *ctx, void *image, int action, JIX_ERRSTATE *errstate);
int JIX_GLSetImageData(JIX_DS_CONTEXT *ctx, void *image, void *desc, const void *args, int action,
                       JIX_ERRSTATE *errstate);
JIX_GL_IMAGE *JIX_GLPixelImageCreate(JIX_ERRSTATE *errstate, JIX_GR_IMAGE_DESC *desc, int blend, JIX_ULONG mask,
                                     int order, int take_data, int action);
JIX_GL_TILE *JIX_GLTileCreate(JIX_ERRSTATE *errstate, int action, JIX_GL_IMAGE *image, JIX_DS_CONTEXT *ctx,
                              int level, int x, int y);
void JIX_GLTileRect(const JIX_GL_IMAGE *image, JIX_GL_TILE *tile, int level, int x, int y);
void JIX_GLTileBorders(const JIX_GL_IMAGE *image, JIX_GL_TILE *tile, int level);
void JIX_GLTileGeometry(const JIX_GL_IMAGE *image, JIX_GL_TILE *tile, int level);
int JIX_GLTileFree(JIX_GL_TILE *tile, JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

// Pixel images (gl_image.cpp).
void JIX_GLSetWindowRasterPos(float x, float y, float z);
void JIX_GLDrawPixelImage(JIX_ERRSTATE *errstate, int action, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *image,
                          const float *placement, int interpolate);

// Drawing images (gl_image_draw.cpp). tc receives the coarser tile's s, t
// pairs for the missing tile's four corners.
void JIX_GLDrawImage(JIX_DS_CONTEXT *ctx, void *image, const float *placement, const void *args,
                     JIX_ERRSTATE *errstate);
JIX_GL_TILE *JIX_GLCoarserTile(int x, int y, const JIX_GL_IMAGE *img, const JIX_GL_TILE_LEVEL *drawn, int level,
                               float *tc);

// Tile upload and the residency budget (gl_tiles.cpp).
int JIX_GLTileLoad(JIX_GL_TILE *tile, int source_y, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *image,
                   const JIX_GR_IMAGE_DESC *desc, int no_free, int source_x, int budget_mb, int interpolate,
                   int keep_copy, int action, JIX_ERRSTATE *errstate);
int JIX_GLResidencyMakeRoom(int budget_mb, int64_t needed, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *tile, int action,
                            JIX_ERRSTATE *errstate);

// Levels and visible tiles (gl_tiles.cpp).
void JIX_GLTileViewMatrix(const JIX_GL_IMAGE *image, double *matrix, const double *world);
int JIX_GLTileLevelForView(const JIX_GL_IMAGE *image, const float *modelview, const float *projection,
                           const float *viewport, int level_limit);
int JIX_GLQuadInFrustum(const float *planes, const float *rect);
void JIX_GLCollectVisibleTiles(const JIX_GL_IMAGE *image, int column, int row, int columns, int rows, int level,
                               const float *planes, int32_t **list, int *count, int *room, int action,
                               JIX_ERRSTATE *errstate);
int32_t *JIX_GLVisibleTilePositions(int32_t **list, int level, const JIX_GL_IMAGE *image, const float *planes,
                                    int *count, int action, JIX_ERRSTATE *errstate);
void JIX_GLComputeVisibleTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                               JIX_ERRSTATE *errstate);
void *JIX_GLQueryRequiredTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                               JIX_ERRSTATE *errstate);
JIX_GL_TILE *JIX_GLFindTile(const JIX_GL_IMAGE *image, int level, int x, int y);

// The tile data protocol (gl_tiles.cpp).
int JIX_GLCheckTileRequest(const JIX_GL_IMAGE *image, int level, int x, int y, int width, int height, int action,
                           JIX_ERRSTATE *errstate);
int JIX_GLSetTileLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate);
int JIX_GLSetTileData(JIX_DS_CONTEXT *ctx, void *image, const void *desc, JIX_MEMINT shader, const void *args,
                      int action, JIX_ERRSTATE *errstate);
int JIX_GLTileDataLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate);
int JIX_GLDeleteTileData(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate);

// Image shaders, filter passes and filtered read-back (gl_filter.cpp). A
// read-back result is a temporary [4, width, height] array of the data type
// (0 byte, 1 int, 2 float, 3 unsigned int); result null means draw mode.
void JIX_GLSetImageStep(JIX_GL_SHADER *shader, const JIX_GL_TILE *tile, JIX_DS_CONTEXT *ctx);
int JIX_GLFilterPass(JIX_ERRSTATE *errstate, JIX_GL_IMAGE *image, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *tile,
                     GLuint source, JIX_GL_SHADER *shader, int budget_mb, int last_pass, int action);
void *JIX_GLFilterReadback(int data_type, JIX_ERRSTATE *errstate, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *image,
                           JIX_GL_TILE *tile, GLuint texture, JIX_GL_SHADER *shader, int action);
void JIX_GLSoftwareFilter(JIX_HVID shader, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *image, JIX_GL_TILE *tile, int chain,
                          int stamp, int interpolate, int budget_mb, int read_position, int data_type,
                          JIX_VPTR *result, int action, JIX_ERRSTATE *errstate);
int JIX_GLFilteredRead(int read_position, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *tile, JIX_GL_IMAGE *image, int chain,
                       int stamp, int budget_mb, int data_type, JIX_VPTR *result, int action,
                       JIX_ERRSTATE *errstate);
void JIX_GLTileBindShaded(int chain, int interpolate, JIX_HVID shader, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *image,
                          JIX_GL_TILE *tile, int stamp, int processor, int budget_mb, int action,
                          JIX_ERRSTATE *errstate);
void *JIX_GLReadFilteredData(JIX_DS_CONTEXT *ctx, void *image, const void *args, int action, JIX_ERRSTATE *errstate);

// Read-back (gl_readback.cpp).
void *JIX_GLReadImage(JIX_DS_CONTEXT *ctx, void *desc, int *allocated, int action, JIX_ERRSTATE *errstate);
void *JIX_GLReadDepthBuffer(JIX_DS_CONTEXT *ctx, const float *rect, int *success, int action,
                            JIX_ERRSTATE *errstate);
void JIX_GLWriteDepthBuffer(JIX_DS_CONTEXT *ctx, const void *values, const float *rect, int *success);

// Instances (gl_readback.cpp).
int JIX_GLBeginInstance(JIX_DS_CONTEXT *ctx);
int JIX_GLCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_GLDrawInstance(JIX_DS_CONTEXT *ctx, int with_depth, int action, JIX_ERRSTATE *errstate);

// Device information (gl_devinfo.cpp).
int JIX_GLGetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *buffer, int size);

}  // extern "C"

namespace jix::gl {

// The resident tiles of multi-resolution images, most recently used first.
inline JIX_GL_TILE *&resident_head() { return reinterpret_cast<JIX_GL_TILE *&>(JIX_GLResidentTiles.first); }
// Makes tile the head of the resident ring (linking it in when it is not
// in it); unlinks it.
void resident_touch(JIX_GL_TILE *tile);
void resident_remove(JIX_GL_TILE *tile);

// Loads the four index-to-colour pixel maps from n entries of a colour
// table (interleaved red, green, blue triples, or three planes of n when
// planar), each component times 257 so that 255 stays full intensity;
// entries from n on take beyond (0 black, 0xFFFF white), alpha is alpha.
void load_index_maps(const UCHAR *table, int n, bool planar, GLushort beyond, GLushort alpha);

// Window pixels of the context's viewport: both matrices pushed, the
// model-view the identity, the projection orthographic over the viewport
// (depth 0 to 1), the viewport the context's; and both matrices popped
// again (the model-view selected).
void push_window_pixels(const JIX_DS_CONTEXT *ctx);
void pop_window_pixels();

// Whether the renderer's GL_VENDOR and GL_RENDERER begin with these (read
// once after the driver starts).
bool renderer_is(const char *vendor, const char *renderer);

}  // namespace jix::gl
