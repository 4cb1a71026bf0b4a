// The software renderer's image cache: building an image record (pixel
// image, single texture, textures cut at powers of two, bordered pieces or
// a tiled pyramid), its tiles and their geometry, replacing its data and
// destroying it.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "ograph/render/image_tiles.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"

namespace {

constexpr const char *kImageCache = "Mesa image cache";
constexpr const char *kLevels = "Mesa tile level cache";

namespace tiles = jix::image_tiles;

// A null option array reads as 0 at every index, so callers get the defaults without a branch of
// their own.
int opt(const JIX_LONG *opts, int i) { return opts ? static_cast<int>(opts[i]) : 0; }

// Describes level n to the tile helpers. Level sizes come from shifting and so round down: a width
// of 5 gives 2 at level 1. The tile step is the tile size less both borders, e.g. 256 with border
// 1 gives 254. The caller must make sure that the levels are allocated and n is in range, as
// nothing is checked here.
tiles::Level level_of(const JIX_GR_IMAGE_CACHE *img, int n) {
  const JIX_GR_TILE_LEVEL &lv = img->levels[n];
  return {img->width >> n,
          img->height >> n,
          lv.columns,
          lv.rows,
          img->tile_width - 2 * img->border,
          img->tile_height - 2 * img->border,
          img->tile_width,
          img->tile_height,
          img->border,
          n};
}

// Copies only position, size and texture size; borders, texture coordinates and vertices stay zero
// until the tile helpers compute them.
tiles::Tile frame_of(const JIX_GR_TILE *t) {
  tiles::Tile f{};
  f.x = t->x;
  f.y = t->y;
  f.width = t->w;
  f.height = t->h;
  f.texture_width = t->texture_width;
  f.texture_height = t->texture_height;
  return f;
}

// Clears the pointer in the caller's descriptor after freeing, so a second call on the same
// descriptor does nothing.
void free_handover(JIX_GR_IMAGE_DESC *d, int handover) {
  if (handover && d && d->data) {
    JIX_MemFree(d->data, "image data", MSG_RET);
    d->data = nullptr;
  }
}

using tiles::link_level;
using tiles::unlink_level;

// The zero fill matters: kind 0 means a texture image, layout 0 a single texture, and
// JIX_MesaDestroyImage decides what to free by testing pointers for null.
JIX_GR_IMAGE_CACHE *alloc_record(int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(
      JIX_MemAllocErrstate(sizeof(JIX_GR_IMAGE_CACHE), kImageCache, action, errstate));
  if (img) std::memset(static_cast<void *>(img), 0, sizeof *img);
  return img;
}

// level_count is set only once the array exists, and the zero fill makes every ring empty. On
// failure the record itself is left for the caller to free.
bool alloc_levels(JIX_GR_IMAGE_CACHE *img, int n, int action, JIX_ERRSTATE *errstate) {
  img->levels = static_cast<JIX_GR_TILE_LEVEL *>(
      JIX_MemAllocErrstate(sizeof(JIX_GR_TILE_LEVEL) * static_cast<size_t>(n), kLevels, action, errstate));
  if (!img->levels) return false;
  std::memset(static_cast<void *>(img->levels), 0, sizeof(JIX_GR_TILE_LEVEL) * static_cast<size_t>(n));
  img->level_count = n;
  return true;
}

// Common exit once a record may own tiles. The failing step has left its error in errstate under
// MSG_SUPPRESS; the cleanup gets a null errstate so that it cannot disturb that error, and the
// error is raised with the caller's action only after everything is released.
void *fail_destroy(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, int action, JIX_ERRSTATE *errstate) {
  JIX_MesaDestroyImage(ctx, img, MSG_RET, nullptr);
  JIX_MessageThrowErrstate(action, errstate);
  return nullptr;
}

}  // namespace

// Builds a kind 1 record, which has no levels or tiles, just rows of packed, pixel-interleaved
// bytes. The samples are borrowed, taken over or copied, and owns_pixels records whether
// JIX_MesaDestroyImage must free them.
JIX_GR_IMAGE_CACHE *JIX_MesaCreatePixelImage(JIX_GR_IMAGE_DESC *d, int blend, int channel, int order, int handover,
                                             int action, JIX_ERRSTATE *errstate) {
  JIX_GR_IMAGE_CACHE *img = alloc_record(action, errstate);
  if (!img) return nullptr;
  img->kind = 1;
  img->width = static_cast<int>(d->width);
  img->height = static_cast<int>(d->height);
  img->channels = static_cast<int>(d->channels);
  img->gl_type = GL_UNSIGNED_BYTE;
  img->blend = blend;
  img->channel_mask = channel;
  img->desc = *d;
  const JIX_LONG packed_row = d->width * d->channels;
  // Samples that are already packed and need no flip are used in place. Without handover the
  // record then merely borrows them, so the caller's buffer must outlive it. A 4-pixel RGB row
  // packs to 12 bytes; a row_length of 16 would take the converting branch instead.
  if (d->interleave == 0 && d->row_length == packed_row && !order) {
    img->pixels = d->data;
    img->owns_pixels = handover ? 1 : 0;
  } else {
    const size_t bytes = static_cast<size_t>(d->height) * static_cast<size_t>(packed_row);
    UCHAR *out = d->data;
    // With handover the conversion writes back into the caller's own buffer; otherwise a new one
    // is allocated. This is why the failure path below frees out only when there was no handover.
    if (!handover) {
      out = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "Mesa Image data", action, errstate));
      if (!out) {
        JIX_MemFree(img, "image cache", MSG_RET);
        return nullptr;
      }
    }
    JIX_DS_IMAGE src{d->data, d->width, d->height, d->channels, d->row_length, d->interleave, JIX_TYP_BYTE};
    JIX_DS_IMAGE dst{out, d->width, d->height, d->channels, packed_row, 0, JIX_TYP_BYTE};
    if (!JIX_DSPrepImage(&src, &dst, static_cast<int>(d->interleave), 0, action, errstate)) {
      if (!handover) JIX_MemFree(out, "Mesa Image data", MSG_RET);
      JIX_MemFree(img, "image cache", MSG_RET);
      return nullptr;
    }
    // Reverses the row order in place by swapping from both ends towards the middle. With height
    // 5, rows 0 and 4 then 1 and 3 change places, and row 2 stays.
    if (order) {
      std::vector<UCHAR> row(static_cast<size_t>(packed_row));
      for (JIX_LONG i = 0; i < d->height / 2; ++i) {
        UCHAR *a = out + static_cast<size_t>(i) * static_cast<size_t>(packed_row);
        UCHAR *b = out + static_cast<size_t>(d->height - 1 - i) * static_cast<size_t>(packed_row);
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
      }
    }
    img->pixels = out;
    img->owns_pixels = 1;
  }
  // The copied descriptor must now describe the packed result and not the caller's layout, since
  // its data pointer, row length and interleave may all have changed.
  img->desc.data = img->pixels;
  img->desc.row_length = packed_row;
  img->desc.interleave = 0;
  // A single channel is a colour index only if the descriptor's format is 1, otherwise luminance.
  // Any count other than 1, 2 or 3 is treated as RGBA.
  switch (d->channels) {
    case 1: img->gl_format = d->format == 1 ? GL_COLOR_INDEX : GL_LUMINANCE; break;
    case 2: img->gl_format = GL_LUMINANCE_ALPHA; break;
    case 3: img->gl_format = GL_RGB; break;
    default: img->gl_format = GL_RGBA; break;
  }
  return img;
}

// Position, size and texture size must be set beforehand. Borders are worked out first, then the
// geometry on the same frame. The stored level is what JIX_MesaFreeTile later uses to find the
// ring the tile belongs to.
void JIX_MesaTileGeometry(const JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *t, int n) {
  const tiles::Level l = level_of(img, n);
  tiles::Tile f = frame_of(t);
  tiles::tile_borders(l, &f);
  tiles::tile_geometry(l, &f);
  t->left = f.left;
  t->right = f.right;
  t->bottom = f.bottom;
  t->top = f.top;
  std::memcpy(t->texcoords, f.texcoords, sizeof t->texcoords);
  std::memcpy(t->corners, f.vertices, sizeof t->corners);
  t->level = n;
}

// Makes a tile without a texture; the upload is a separate step. A missing level array or a level
// out of range gives null with no error recorded, unlike a failed allocation.
JIX_GR_TILE *JIX_MesaNewTile(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, int n, int x, int y, int action,
                             JIX_ERRSTATE *errstate) {
  if (!img || !img->levels || n < 0 || n >= img->level_count) return nullptr;
  auto *t = static_cast<JIX_GR_TILE *>(JIX_MemAllocErrstate(sizeof(JIX_GR_TILE), "GL tile cache", action, errstate));
  if (!t) return nullptr;
  std::memset(static_cast<void *>(t), 0, sizeof *t);
  t->context = ctx;
  t->image = img;
  tiles::Tile f{};
  tiles::tile_rect(level_of(img, n), x, y, &f);
  t->x = f.x;
  t->y = f.y;
  t->w = f.width;
  t->h = f.height;
  t->texture_width = f.texture_width;
  t->texture_height = f.texture_height;
  JIX_MesaTileGeometry(img, t, n);
  // From here the level owns the tile, so if a later upload fails, destroying the image frees it
  // too.
  link_level(&img->levels[n], t);
  return t;
}

// Returns 0 and frees nothing for a null tile or one without an owner; otherwise the tile is gone
// and 1 is returned.
int JIX_MesaFreeTile(JIX_DS_CONTEXT *ctx, JIX_GR_TILE *t, int action, JIX_ERRSTATE *errstate) {
  if (!t || !t->image) return 0;
  JIX_GR_IMAGE_CACHE *img = t->image;
  // Only tiles of tiled images are counted in the process-wide tile-texture cache, so only they
  // are subtracted from it. The sample copy and the texels are counted separately because a tile
  // may hold either one alone.
  const bool tiled = img->layout == 1;
  if (t->tile_copy) {
    JIX_MemFree(t->tile_copy, "Tile Copy", MSG_RET);
    t->tile_copy = nullptr;
    if (tiled) JIX_MesaTileCacheSubtract(static_cast<JIX_ULONG>(t->copy_bytes));
  }
  if (t->texture) {
    // The texture is deleted in the tile's own context, made current for
    // it: after a draw none may be current (deleting would do nothing, and
    // a context kept for reuse would keep the texels), and in another
    // context the name is another texture.
    JIX_DS_CONTEXT *own = t->context ? t->context : ctx;
    // Falls back on the passed context's function table if the tile's own context has none.
    JIX_DS_TABLE *tab = own && own->table ? own->table : (ctx ? ctx->table : nullptr);
    if (own && tab && tab->AcquireContext(own, MSG_SUPPRESS, nullptr) == 1) {
      const GLuint name = static_cast<GLuint>(t->texture);
      glDeleteTextures(1, &name);
      tab->ReleaseContext(own, action, errstate);
    }
    t->texture = 0;
    if (tiled) {
      // The tile must leave the cache ring before its memory is freed, or its neighbours there
      // would point at freed memory.
      JIX_MesaTileRingRemove(t);
      JIX_MesaTileCacheSubtract(static_cast<JIX_ULONG>(t->texel_bytes));
    }
  }
  // A non-null next marks a tile that is linked into its level ring; one that never was linked
  // must not be unlinked.
  if (img->levels && t->level >= 0 && t->level < img->level_count && t->next)
    unlink_level(&img->levels[t->level], t);
  JIX_MemFree(t, "Tile cache item", MSG_RET);
  return 1;
}

// Accepts null and returns 1 in every case; the action and errstate arguments are ignored. Pixel
// images and texture images own different buffers, so kind decides which path runs.
int JIX_MesaDestroyImage(JIX_DS_CONTEXT *ctx, void *image, int, JIX_ERRSTATE *) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  if (!img) return 1;
  if (img->kind == 1) {
    // Borrowed samples still belong to the caller and are left alone.
    if (img->owns_pixels && img->pixels) JIX_MemFree(img->pixels, "image data", MSG_RET);
    if (img->interp_pixels) JIX_MemFree(img->interp_pixels, "interp image", MSG_RET);
    if (img->vector_pixels) JIX_MemFree(img->vector_pixels, "vector image", MSG_RET);
    JIX_MemFree(img, "image cache", MSG_RET);
    return 1;
  }
  if (img->levels) {
    for (int n = 0; n < img->level_count; ++n) {
      // Takes the head of the ring until none is left, relying on JIX_MesaFreeTile to unlink each
      // tile. That function refuses a tile without an owner and leaves it linked, so it is
      // unlinked here; otherwise the loop would never end.
      while (JIX_GR_TILE *t = img->levels[n].ring) {
        if (!JIX_MesaFreeTile(ctx, t, MSG_RET, nullptr)) unlink_level(&img->levels[n], t);
      }
    }
  }
  if (img->palette_ref) JIX_MemFree(img->palette_ref, "Palette ref", MSG_RET);
  if (img->filter_source) JIX_MemFree(img->filter_source, "Filter source", MSG_RET);
  if (img->index_source) JIX_MemFree(img->index_source, "Index source", MSG_RET);
  // The level array goes after the tiles because freeing a tile reads it.
  if (img->levels) JIX_MemFree(img->levels, kLevels, MSG_RET);
  if (img->vector_pixels) JIX_MemFree(img->vector_pixels, "vector image", MSG_RET);
  JIX_MemFree(img, "image cache", MSG_RET);
  return 1;
}

namespace {

// Bytes of the samples of an untiled descriptor, in its interleave.
size_t source_bytes(const JIX_GR_IMAGE_DESC *d) {
  // With interleave 1 or 2 a row holds one channel, so there are channels times as many rows. A
  // 100 by 50 RGB image has 150 rows of 100 bytes there, against 50 rows of 300 when pixel
  // interleaved: 15000 bytes either way.
  size_t rows = static_cast<size_t>(d->height);
  if (d->interleave == 1 || d->interleave == 2) rows *= static_cast<size_t>(d->channels);
  return rows * static_cast<size_t>(d->row_length);
}

// Keeps the samples the filters read once the caller's data is gone.
bool keep_filter_source(JIX_GR_IMAGE_CACHE *img, int action, JIX_ERRSTATE *errstate) {
  // The copy keeps the source's row length and interleave, so it must be read through img->desc.
  // The old copy is released only once the new one exists, so a failed allocation leaves the
  // record as it was.
  const size_t bytes = source_bytes(&img->desc);
  auto *copy = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes ? bytes : 1, "Filter source", action, errstate));
  if (!copy) return false;
  if (bytes) std::memcpy(copy, img->desc.data, bytes);
  if (img->filter_source) JIX_MemFree(img->filter_source, "Filter source", MSG_RET);
  img->filter_source = copy;
  return true;
}

// Keeps the index samples of a colour-index texture image, one byte a
// pixel, for expanding them again after a palette change.
bool keep_index_source(JIX_GR_IMAGE_CACHE *img, int action, JIX_ERRSTATE *errstate) {
  const JIX_GR_IMAGE_DESC &d = img->desc;
  // An image with no index samples to keep counts as success; false means only that the allocation
  // failed.
  if (d.format != 1 || d.channels != 1 || !d.data) return true;
  const size_t w = static_cast<size_t>(d.width), h = static_cast<size_t>(d.height);
  auto *copy = static_cast<UCHAR *>(JIX_MemAllocErrstate(w * h, "Index source", action, errstate));
  if (!copy) return false;
  // Drops row padding: with width 10 and row_length 12, row 2 is read from offset 24 and stored at
  // 20.
  for (size_t y = 0; y < h; ++y) std::memcpy(copy + y * w, d.data + y * static_cast<size_t>(d.row_length), w);
  if (img->index_source) JIX_MemFree(img->index_source, "Index source", MSG_RET);
  img->index_source = copy;
  return true;
}

}  // namespace

// Picks one of four forms: pixel image, tiled pyramid, bordered pieces or power-of-two pieces. The
// last two upload their textures before returning. A missing descriptor or an empty size gives
// null without an error.
void *JIX_MesaCreateImage(JIX_DS_CONTEXT *ctx, void *desc, void *world, const JIX_LONG *opts, int action,
                          JIX_ERRSTATE *errstate) {
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc);
  if (!d || d->width <= 0 || d->height <= 0) return nullptr;
  const int blend = opt(opts, JIX_GR_IMAGE_OPT_BLEND);
  int channel = opt(opts, JIX_GR_IMAGE_OPT_CHANNEL);
  // A mask of 0 stands for all 24 bits.
  if (channel == 0) channel = 0xFFFFFF;
  const int tiling = opt(opts, JIX_GR_IMAGE_OPT_TILING), order = opt(opts, JIX_GR_IMAGE_OPT_ORDER) & 1;
  const int handover = opt(opts, JIX_GR_IMAGE_OPT_HANDOVER), interp = opt(opts, JIX_GR_IMAGE_OPT_INTERPOLATE);
  const int method = opt(opts, JIX_GR_IMAGE_OPT_RENDER_METHOD), shader = opt(opts, JIX_GR_IMAGE_OPT_SHADER);
  // The default is written into the caller's descriptor. JIX_MesaSetImageData does the same before
  // comparing types, so 0 and byte match.
  if (d->data_type == 0) d->data_type = JIX_TYP_BYTE;

  if ((ctx && (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR))) || method == 1)
    return JIX_MesaCreatePixelImage(d, blend, channel, order, handover, action, errstate);

  JIX_GR_IMAGE_CACHE *img = alloc_record(action, errstate);
  if (!img) return nullptr;
  img->blend = blend;
  img->channel_mask = channel;
  img->order = order;
  img->width = static_cast<int>(d->width);
  img->height = static_cast<int>(d->height);
  img->border = static_cast<int>(d->border);
  img->desc = *d;
  if (world) std::memcpy(img->world, world, sizeof img->world);
  const int max = static_cast<int>(JIX_MesaTextureSizeLimit());

  if (tiling) {
    // The clamped sizes are written to the caller's descriptor as well as to the record's copy.
    if (d->tile_width > max) d->tile_width = max;
    if (d->tile_height > max) d->tile_height = max;
    img->desc.tile_width = d->tile_width;
    img->desc.tile_height = d->tile_height;
    img->tile_width = static_cast<int>(d->tile_width);
    img->tile_height = static_cast<int>(d->tile_height);
    img->layout = 1;
    const int b = img->border, step_x = img->tile_width - 2 * b, step_y = img->tile_height - 2 * b;
    // Borders that use up the whole tile would leave no pixels to advance by. The message carries
    // the largest border that fits: for a smallest side of 16 that is 7, leaving a step of 2,
    // while 8 would leave 0.
    if (step_x <= 0 || step_y <= 0) {
      JIX_MessageSyscode2(JIX_M_GR2_IMAGETILEBORDER, 0, 0, MSG_SUPPRESS, errstate,
                          (img->tile_width < img->tile_height ? img->tile_width : img->tile_height) / 2 - 1);
      JIX_MemFree(img, "image cache", MSG_RET);
      JIX_MessageThrowErrstate(action, errstate);
      return nullptr;
    }
    const int n = tiles::level_count(img->width, img->height, img->tile_width, img->tile_height);
    if (!alloc_levels(img, n, action, errstate)) {
      JIX_MemFree(img, "image cache", MSG_RET);
      return nullptr;
    }
    for (int i = 0; i < n; ++i) {
      img->levels[i].columns = tiles::tiles_along(img->width >> i, step_x);
      img->levels[i].rows = tiles::tiles_along(img->height >> i, step_y);
    }
    // A tiled record starts with empty rings, and no samples have been read.
    return img;
  }

  if (!alloc_levels(img, 1, action, errstate)) {
    JIX_MemFree(img, "image cache", MSG_RET);
    return nullptr;
  }
  JIX_GR_TILE_LEVEL *lv = &img->levels[0];

  if (method != 0 || interp || shader) {
    // Bordered pieces: neighbours share their edge pixels.
    const int b = img->border;
    int size[2] = {img->width, img->height}, piece[2], step[2], count[2];
    for (int a = 0; a < 2; ++a) {
      if (size[a] > max) {
        // Keeps the step above a third of the texture limit. With a limit of 4096 the largest
        // border accepted is 1364, giving a step of 1368.
        if (b >= max / 3) {
          JIX_MessageSyscode2(JIX_M_GR2_IMAGETILEBORDER, 0, 0, MSG_SUPPRESS, errstate, max / 3 - 1);
          return fail_destroy(ctx, img, action, errstate);
        }
        piece[a] = max;
        step[a] = max - 2 * b;
        // Rounds up so the last, partial piece is counted. Size 10000 with limit 4096 and border 1
        // has step 4094 and needs 3 pieces, starting at 0, 4094 and 8188.
        count[a] = (size[a] + step[a] - 1) / step[a];
        img->layout = 2;
      } else {
        piece[a] = step[a] = size[a];
        count[a] = 1;
      }
    }
    img->tile_width = piece[0];
    img->tile_height = piece[1];
    lv->columns = count[0];
    lv->rows = count[1];
    for (int j = 0; j < count[1]; ++j) {
      for (int i = 0; i < count[0]; ++i) {
        JIX_GR_TILE *t = JIX_MesaNewTile(ctx, img, 0, i * step[0], j * step[1], MSG_SUPPRESS, errstate);
        if (!t) return fail_destroy(ctx, img, action, errstate);
        // The source offset reaches back over the tile's border, so a piece at x 4094 with one
        // border pixel on its left reads from 4093.
        if (!JIX_MesaUploadTile(ctx, t, img, &img->desc, 0, t->x - t->left, t->y - t->bottom, 0, interp, 0,
                                MSG_SUPPRESS, errstate))
          return fail_destroy(ctx, img, action, errstate);
      }
    }
  } else {
    // Power-of-two cut, no borders.
    img->border = 0;
    // The border is cleared in both record and descriptor, since the geometry takes it from the
    // record and the upload is handed the descriptor.
    img->desc.border = 0;
    const std::vector<int> px = tiles::pow2_pieces(img->width, max), py = tiles::pow2_pieces(img->height, max);
    lv->columns = static_cast<int>(px.size());
    lv->rows = static_cast<int>(py.size());
    img->layout = (lv->columns == 1 && lv->rows == 1) ? 0 : 2;
    int y = 0;
    for (int k = 0; k < lv->rows; ++k) {
      int x = 0;
      for (int l = 0; l < lv->columns; ++l) {
        // Tiles are built by hand because the pieces differ in size, whereas JIX_MesaNewTile
        // derives its rectangle from one common tile size, which stays 0 in this branch.
        auto *t = static_cast<JIX_GR_TILE *>(
            JIX_MemAllocErrstate(sizeof(JIX_GR_TILE), "Mesa tile cache", MSG_SUPPRESS, errstate));
        if (!t) return fail_destroy(ctx, img, action, errstate);
        std::memset(static_cast<void *>(t), 0, sizeof *t);
        t->context = ctx;
        t->image = img;
        t->x = x;
        t->y = y;
        t->w = t->texture_width = px[static_cast<size_t>(l)];
        t->h = t->texture_height = py[static_cast<size_t>(k)];
        JIX_MesaTileGeometry(img, t, 0);
        // Linked before the upload so that fail_destroy finds and frees the tile if the upload
        // fails.
        link_level(lv, t);
        if (!JIX_MesaUploadTile(ctx, t, img, &img->desc, 0, x, y, 0, 0, 0, MSG_SUPPRESS, errstate))
          return fail_destroy(ctx, img, action, errstate);
        // Offsets add up the varying widths: pieces of 64 and 32 start at 0 and 64.
        x += t->w;
      }
      y += py[static_cast<size_t>(k)];
    }
  }
  // Both private copies read img->desc.data, so they must be made before a handover frees it.
  if (shader && img->desc.data && !keep_filter_source(img, MSG_SUPPRESS, errstate))
    return fail_destroy(ctx, img, action, errstate);
  if (!keep_index_source(img, MSG_SUPPRESS, errstate)) return fail_destroy(ctx, img, action, errstate);
  if (handover) {
    // The caller's temporary goes now; the record must not point at it.
    free_handover(d, 1);
    img->desc.data = nullptr;
  }
  return img;
}

// Replaces the texels of an untiled texture image, keeping its tiles and geometry. Size, channel
// count and data type must match the record. A mismatch returns 0 without an error, and
// handed-over data is freed on that path too, so the caller never has to release it.
int JIX_MesaSetImageData(JIX_DS_CONTEXT *ctx, void *image, void *desc, const void *args, int action,
                         JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc);
  const auto *a = static_cast<const JIX_LONG *>(args);
  const int handover = a ? static_cast<int>(a[JIX_GR_SETDATA_OPT_HANDOVER]) : 0;
  const int interp = a ? static_cast<int>(a[JIX_GR_SETDATA_OPT_INTERPOLATE]) : 0;
  if (!d) return 0;
  if (d->data_type == 0) d->data_type = JIX_TYP_BYTE;
  if (!img || (ctx && (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR))) || img->kind == 1 ||
      img->layout == 1 || d->width != img->width || d->height != img->height || d->channels != img->desc.channels ||
      d->data_type != img->desc.data_type) {
    free_handover(d, handover);
    return 0;
  }
  // The uploads below read through img->desc, so it is pointed at the new samples first. Only
  // these fields can differ after the checks above.
  img->desc.data = d->data;
  img->desc.row_length = d->row_length;
  img->desc.interleave = d->interleave;
  JIX_GR_TILE_LEVEL *lv = &img->levels[0];
  JIX_GR_TILE *t = lv->ring;
  int ok = 1;
  // Counts the tiles instead of looking for an end, because the ring has none. The order does not
  // matter, as each tile carries its own position; a null link means the level is inconsistent and
  // is reported as an internal error.
  for (int i = 0; i < lv->columns * lv->rows; ++i, t = t ? t->next : nullptr) {
    if (!t) {
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in SetImageData");
      ok = 0;
      break;
    }
    if (!JIX_MesaUploadTile(ctx, t, img, &img->desc, 0, t->x - t->left, t->y - t->bottom, 0, interp, 0, MSG_SUPPRESS,
                            errstate)) {
      ok = 0;
      break;
    }
  }
  // Refreshes only the copies that the record already keeps, and only after every upload
  // succeeded.
  if (ok && img->filter_source) ok = keep_filter_source(img, MSG_SUPPRESS, errstate) ? 1 : 0;
  if (ok && img->index_source) ok = keep_index_source(img, MSG_SUPPRESS, errstate) ? 1 : 0;
  // Reset even after a failure, since some textures may already hold new, unfiltered texels.
  img->filter_valid = 0;
  if (handover) {
    free_handover(d, 1);
    img->desc.data = nullptr;
  }
  // Raised last, once handed-over data is released; the steps above only recorded their errors.
  if (!ok) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  return 1;
}
