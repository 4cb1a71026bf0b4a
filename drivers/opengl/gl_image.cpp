// Image records: the choice of a pixel image or a texture image and its
// layout, the cut into tiles, the tiles' rectangles, borders and geometry,
// freeing tiles and records, refilling a record with new data; and the
// raster path that draws pixel images at a window rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gl_image.hpp"
#include "ograph/render/image_tiles.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"

namespace {

using jix::gl::gl;
namespace tiles = jix::image_tiles;

constexpr const char *kImage = "GL image cache";
constexpr const char *kLevels = "GL tile level cache";
constexpr const char *kTile = "GL tile cache";

// A null option array reads as 0 for each index, so a caller without options gets the defaults: no
// tiling, no handover, method 0.
int opt(const JIX_LONG *opts, int i) { return opts ? static_cast<int>(opts[i]) : 0; }

// Contexts with colour model 1 or the vector flag have no texture path here. JIX_GLCreateImage
// gives them a pixel image and JIX_GLSetImageData refuses them. A null context counts as neither.
bool indexed_or_vector(const JIX_DS_CONTEXT *ctx) {
  return ctx && (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR));
}

// Frees data only if the caller handed them over, and clears the pointer in the caller's own
// descriptor so that it can't be used or freed again.
void free_taken(JIX_GR_IMAGE_DESC *d, int take_data) {
  if (take_data && d && d->data) {
    JIX_MemFreeErrstate(d->data, "image data", MSG_INFO, nullptr);
    d->data = nullptr;
  }
}

// The zero fill matters: kind 0 marks a texture image, owns_data 0 marks borrowed data, and null
// levels, zoom and filter names tell JIX_GLDestroyImage that there is nothing to release. A record
// can therefore be destroyed at any stage of its construction.
JIX_GL_IMAGE *new_record(int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(JIX_MemAllocErrstate(sizeof(JIX_GL_IMAGE), kImage, action, errstate));
  if (img) std::memset(static_cast<void *>(img), 0, sizeof *img);
  return img;
}

// Sets level_count only once the table exists and is zeroed, so each level starts with an empty
// tile ring. On failure the record itself stays with the caller, who must free it.
bool new_levels(JIX_GL_IMAGE *img, int n, int action, JIX_ERRSTATE *errstate) {
  const size_t bytes = sizeof(JIX_GL_TILE_LEVEL) * static_cast<size_t>(n);
  img->levels = static_cast<JIX_GL_TILE_LEVEL *>(JIX_MemAllocErrstate(bytes, kLevels, action, errstate));
  if (!img->levels) return false;
  std::memset(static_cast<void *>(img->levels), 0, bytes);
  img->level_count = n;
  return true;
}

using tiles::link_level;
using tiles::unlink_level;

// Frees every tile, the level table and the record, without a message.
void free_partial(JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img) { JIX_GLDestroyImage(ctx, img, MSG_INFO, nullptr); }

// Builds the input of the shared tile calculations. The level's size is the image size halved per
// level by a shift, so a width of 1000 gives 250 at level 2. The data size is the tile size less a
// border on both sides: 256 with border 1 leaves 254.
tiles::Level level_of(const JIX_GL_IMAGE *img, int level) {
  const JIX_GL_TILE_LEVEL &lv = img->levels[level];
  return {img->width >> level,
          img->height >> level,
          lv.across,
          lv.down,
          img->tile_width - 2 * img->border,
          img->tile_height - 2 * img->border,
          img->tile_width,
          img->tile_height,
          img->border,
          level};
}

// Copies the whole result back, vertices and texture coordinates included, so whatever the
// calculation left in those two arrays replaces the tile's own.
void put_tile(const tiles::Tile &f, JIX_GL_TILE *t) {
  t->x = f.x;
  t->y = f.y;
  t->width = f.width;
  t->height = f.height;
  t->texture_width = f.texture_width;
  t->texture_height = f.texture_height;
  t->left = f.left;
  t->right = f.right;
  t->bottom = f.bottom;
  t->top = f.top;
  std::memcpy(t->vertices, f.vertices, sizeof t->vertices);
  std::memcpy(t->texcoords, f.texcoords, sizeof t->texcoords);
}

// Vertices and texture coordinates are not copied and start as zeros. A later put_tile writes them
// back, which is why the geometry step has to come after the rectangle and border steps.
tiles::Tile get_tile(const JIX_GL_TILE *t) {
  tiles::Tile f{};
  f.x = t->x;
  f.y = t->y;
  f.width = t->width;
  f.height = t->height;
  f.texture_width = t->texture_width;
  f.texture_height = t->texture_height;
  f.left = t->left;
  f.right = t->right;
  f.bottom = t->bottom;
  f.top = t->top;
  return f;
}

// Layout 2 with borders (a single tile when the image fits).
JIX_GL_IMAGE *cut_bordered(JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, int max, int interpolate, int action,
                           JIX_ERRSTATE *errstate) {
  const int b = img->border;
  const int extent[2] = {img->width, img->height};
  int texture[2], data[2], count[2];
  for (int a = 0; a < 2; ++a) {
    // Each axis is decided alone. An axis longer than the texture limit is cut, with room for a
    // border on both sides of every tile; one that fits gets a single tile of exactly its own
    // size. A wide, flat image can so be cut across only, and one cut axis is enough for layout 2.
    if (max < extent[a]) {
      // Keeps more than a third of the texture for data. With a limit of 256, max / 3 is 85:
      // border 85 is refused and the message names 84 as the largest, which still leaves 256 - 168
      // = 88 data pixels per tile.
      if (b >= max / 3) {
        JIX_MessageSyscode2(JIX_M_GR2_IMAGETILEBORDER, 0, 0, action, errstate, max / 3 - 1);
        free_partial(ctx, img);
        return nullptr;
      }
      texture[a] = max;
      data[a] = max - 2 * b;
      count[a] = tiles::tiles_along(extent[a], data[a]);
      img->layout = 2;
    } else {
      texture[a] = data[a] = extent[a];
      count[a] = 1;
    }
  }
  img->tile_width = texture[0];
  img->tile_height = texture[1];
  img->levels[0].across = count[0];
  img->levels[0].down = count[1];
  for (int j = 0; j < count[1]; ++j)
    for (int i = 0; i < count[0]; ++i) {
      // Tiles advance by their data size, not their texture size, so that neighbours share only
      // border pixels. With a limit of 256 and border 1 the columns start at 0, 254, 508.
      const int x = i * data[0], y = j * data[1];
      JIX_GL_TILE *t = JIX_GLTileCreate(errstate, MSG_SUPPRESS, img, ctx, 0, x, y);
      if (!t) {
        // Cleaning up passes no error state, so the error stored by the suppressed call survives
        // and can be reported afterwards with the caller's own action. JIX_GLTileCreate has
        // already linked the earlier tiles into the level, which is how they are found and freed.
        free_partial(ctx, img);
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
      // Loading starts left columns and bottom rows before the tile's own position, to take in the
      // border. A tile with x 254 and left 1 reads from column 253.
      if (!JIX_GLTileLoad(t, t->y - t->bottom, ctx, img, &img->desc, 0, t->x - t->left, 0, interpolate, 0,
                          MSG_SUPPRESS, errstate)) {
        free_partial(ctx, img);
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
    }
  return img;
}

// Layout 0 or 2: exact power-of-two pieces, no border.
JIX_GL_IMAGE *cut_pow2(JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, int max, int action, JIX_ERRSTATE *errstate) {
  // The descriptor's border is cleared along with the record's because the descriptor is what
  // JIX_GLTileLoad receives.
  img->border = 0;
  img->desc.border = 0;
  const std::vector<int> across = tiles::pow2_pieces(img->width, max), down = tiles::pow2_pieces(img->height, max);
  JIX_GL_TILE_LEVEL *lv = &img->levels[0];
  lv->across = static_cast<int32_t>(across.size());
  lv->down = static_cast<int32_t>(down.size());
  img->layout = lv->across == 1 && lv->down == 1 ? 0 : 2;
  // Pieces can differ in size, so tile_width and tile_height hold only those of the first piece.
  // Each tile's own width and texture_width are the ones to rely on.
  img->tile_width = across.front();
  img->tile_height = down.front();
  const tiles::Level l{img->width,       img->height,     lv->across,       lv->down, img->tile_width,
                       img->tile_height, img->tile_width, img->tile_height, 0,        0};
  int y = 0;
  for (int h : down) {
    int x = 0;
    for (int w : across) {
      // The tile is built here and not by JIX_GLTileCreate, since its size comes from the piece
      // list and not from a regular grid. Its level stays 0 from the zero fill.
      auto *t = static_cast<JIX_GL_TILE *>(JIX_MemAllocErrstate(sizeof(JIX_GL_TILE), kTile, MSG_SUPPRESS, errstate));
      if (!t) {
        free_partial(ctx, img);
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
      std::memset(static_cast<void *>(t), 0, sizeof *t);
      t->ctx = ctx;
      t->image = img;
      tiles::Tile f{};
      f.x = x;
      f.y = y;
      f.width = f.texture_width = w;
      f.height = f.texture_height = h;
      tiles::tile_geometry(l, &f);
      put_tile(f, t);
      // Linked before loading, so that free_partial also reaches this tile if the load fails.
      link_level(lv, t);
      if (!JIX_GLTileLoad(t, y, ctx, img, &img->desc, 0, x, 0, 0, 0, MSG_SUPPRESS, errstate)) {
        free_partial(ctx, img);
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
      // The offset grows by the piece just placed. Pieces of 256, 128 and 64 start at 0, 256 and
      // 384.
      x += w;
    }
    y += h;
  }
  return img;
}

}  // namespace

extern "C" {

// Makes a record drawn by JIX_GLDrawPixelImage instead of through textures. Its pixels end up as
// tightly packed, pixel-interleaved bytes: data already in that form are used as they are, other
// data are converted first.
JIX_GL_IMAGE *JIX_GLPixelImageCreate(JIX_ERRSTATE *errstate, JIX_GR_IMAGE_DESC *d, int blend, JIX_ULONG mask,
                                     int order, int take_data, int action) {
  JIX_GL_IMAGE *img = new_record(action, errstate);
  if (!img) return nullptr;
  img->kind = 1;
  img->width = static_cast<int32_t>(d->width);
  img->height = static_cast<int32_t>(d->height);
  img->channels = static_cast<int32_t>(d->channels);
  img->blend = blend;
  img->channel_mask = mask;
  img->data_type = GL_UNSIGNED_BYTE;
  img->desc = *d;
  const JIX_LONG packed = d->width * d->channels;
  // Padding at row ends, another interleave or a requested flip each force a rewrite. With
  // handed-over data the output buffer is the input buffer, so the conversion works in place;
  // otherwise a new block is filled and the caller's samples stay unchanged.
  if (d->interleave != 0 || d->row_length != packed || order) {
    const size_t bytes = static_cast<size_t>(d->height) * static_cast<size_t>(packed);
    UCHAR *out = take_data ? d->data
                           : static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "GL image data", action, errstate));
    if (!out) {
      JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
      return nullptr;
    }
    const JIX_DS_IMAGE src{d->data, d->width, d->height, d->channels, d->row_length, d->interleave, JIX_TYP_BYTE};
    JIX_DS_IMAGE dst{out, d->width, d->height, d->channels, packed, 0, JIX_TYP_BYTE};
    if (!JIX_DSPrepImage(&src, &dst, static_cast<int>(d->interleave), 0, MSG_SUPPRESS, errstate)) {
      if (!take_data) JIX_MemFreeErrstate(out, "GL image data", MSG_INFO, nullptr);
      JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(action, errstate);
      return nullptr;
    }
    if (order) {
      std::vector<UCHAR> row(static_cast<size_t>(packed));
      // Reverses the row order by swapping from both ends towards the middle. With 5 rows it swaps
      // 0 with 4 and 1 with 3; row 2 stays where it is.
      for (JIX_LONG i = 0; i < d->height / 2; ++i) {
        UCHAR *a = out + static_cast<size_t>(i) * row.size();
        UCHAR *b = out + static_cast<size_t>(d->height - 1 - i) * row.size();
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
      }
    }
    img->pixels = out;
    // A rewritten buffer belongs to the record in either case: it was handed over or allocated
    // above.
    img->owns_data = 1;
  } else {
    img->pixels = d->data;
    // Without a handover the record only borrows the caller's pixels, which must then stay valid
    // for as long as the image is drawn.
    img->owns_data = take_data ? 1 : 0;
  }
  // The descriptor copy has to describe the packed pixels now in use, not the layout in which they
  // came in.
  img->desc.data = img->pixels;
  img->desc.row_length = packed;
  img->desc.interleave = 0;
  switch (d->channels) {
    // A single channel is an index into a colour table only if the descriptor says so with format
    // 1; otherwise it is a grey value.
    case 1: img->pixel_format = d->format == 1 ? GL_COLOR_INDEX : GL_LUMINANCE; break;
    case 2: img->pixel_format = GL_LUMINANCE_ALPHA; break;
    case 3: img->pixel_format = GL_RGB; break;
    default: img->pixel_format = GL_RGBA; break;
  }
  return img;
}

// Picks one of three forms. Indexed or vector contexts and render method 1 get a pixel image; the
// tiling option gets a level table whose tiles are not made here; anything else is cut into tiles
// and loaded at once. Returns null without a message for a missing descriptor or an empty size.
void *JIX_GLCreateImage(JIX_DS_CONTEXT *ctx, void *desc, void *world, const JIX_LONG *opts, int action,
                        JIX_ERRSTATE *errstate) {
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc);
  if (!d || d->width <= 0 || d->height <= 0) return nullptr;
  const int blend = opt(opts, JIX_GR_IMAGE_OPT_BLEND);
  JIX_ULONG mask = static_cast<JIX_ULONG>(opt(opts, JIX_GR_IMAGE_OPT_CHANNEL));
  // A mask of 0 stands for no choice made and becomes all three colour channels; taken literally
  // it would hide the image.
  if (mask == 0) mask = 0xFFFFFF;
  const int tiling = opt(opts, JIX_GR_IMAGE_OPT_TILING), order = opt(opts, JIX_GR_IMAGE_OPT_ORDER) & 1;
  const int take_data = opt(opts, JIX_GR_IMAGE_OPT_HANDOVER), interpolate = opt(opts, JIX_GR_IMAGE_OPT_INTERPOLATE);
  const int method = opt(opts, JIX_GR_IMAGE_OPT_RENDER_METHOD), shader = opt(opts, JIX_GR_IMAGE_OPT_SHADER);
  // The default type is written into the caller's descriptor too, and JIX_GLSetImageData does the
  // same, so that its later comparison of types matches.
  if (d->data_type == 0) d->data_type = JIX_TYP_BYTE;

  if (indexed_or_vector(ctx) || method == 1)
    return JIX_GLPixelImageCreate(errstate, d, blend, mask, order, take_data, action);

  const int max = jix::gl::texture_size_limit();
  JIX_GL_IMAGE *img = new_record(action, errstate);
  if (!img) return nullptr;
  img->width = static_cast<int32_t>(d->width);
  img->height = static_cast<int32_t>(d->height);
  img->blend = blend;
  img->channel_mask = mask;
  img->order = order;
  img->border = static_cast<int32_t>(d->border);
  img->desc = *d;
  if (world) std::memcpy(img->world, world, sizeof img->world);

  if (tiling) {
    // Tiles can't be larger than a texture. The reduced size also goes back to the caller's
    // descriptor, so that the caller sees the tile size in use.
    d->tile_width = std::min<JIX_LONG>(d->tile_width, max);
    d->tile_height = std::min<JIX_LONG>(d->tile_height, max);
    img->desc.tile_width = d->tile_width;
    img->desc.tile_height = d->tile_height;
    img->tile_width = static_cast<int32_t>(d->tile_width);
    img->tile_height = static_cast<int32_t>(d->tile_height);
    img->layout = 1;
    // Pixels of image data per tile once the border is taken off both sides. For the smaller tile
    // side, half of it less one is reported as the largest border: a side of 64 allows 31, which
    // leaves 2 pixels.
    const int dw = img->tile_width - 2 * img->border, dh = img->tile_height - 2 * img->border;
    if (dw <= 0 || dh <= 0) {
      // No data would fit into a tile.
      JIX_MessageSyscode2(JIX_M_GR2_IMAGETILEBORDER, 0, 0, action, errstate,
                          std::min(img->tile_width, img->tile_height) / 2 - 1);
      JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
      return nullptr;
    }
    if (!new_levels(img, tiles::level_count(img->width, img->height, img->tile_width, img->tile_height), action,
                    errstate)) {
      JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
      return nullptr;
    }
    for (int i = 0; i < img->level_count; ++i) {
      // Lower resolutions need fewer tiles of the same data size, so the grid is worked out from
      // each level's shifted extent. The rings stay empty until JIX_GLTileCreate adds tiles.
      img->levels[i].across = tiles::tiles_along(img->width >> i, dw);
      img->levels[i].down = tiles::tiles_along(img->height >> i, dh);
    }
  } else {
    if (!new_levels(img, 1, action, errstate)) {
      JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
      return nullptr;
    }
    // Interpolation, a shader or a nonzero method need the bordered cut; a plain image takes exact
    // pieces without borders. Both functions free the record themselves on failure.
    img = method != 0 || interpolate || shader ? cut_bordered(ctx, img, max, interpolate, action, errstate)
                                               : cut_pow2(ctx, img, max, action, errstate);
    // The record's owns_data was still 0 when it was destroyed, so handed-over data were not freed
    // with it and are released here, once.
    if (!img) {
      free_taken(d, take_data);
      return nullptr;
    }
  }
  // An untiled image with a SHADER keeps the samples its processor filter
  // starts from; handed-over data then stay, as the record's own.
  const bool keep_source = shader && img->layout != 1;
  if (keep_source) {
    // Bit 1 (value 2) means the source is kept, bit 0 (value 1) that the record must free it. So 3
    // is kept and owned, while 2 is kept but still the caller's, whose buffer must outlive its use
    // here.
    img->owns_data = take_data ? 3 : 2;
  } else if (take_data) {
    free_taken(d, 1);
    // The record's descriptor is a copy and held the same address, so it has to be cleared
    // separately after the block is freed.
    img->desc.data = nullptr;
  }
  return img;
}

void JIX_GLTileRect(const JIX_GL_IMAGE *img, JIX_GL_TILE *t, int level, int x, int y) {
  tiles::Tile f = get_tile(t);
  tiles::tile_rect(level_of(img, level), x, y, &f);
  put_tile(f, t);
}

void JIX_GLTileBorders(const JIX_GL_IMAGE *img, JIX_GL_TILE *t, int level) {
  tiles::Tile f = get_tile(t);
  tiles::tile_borders(level_of(img, level), &f);
  put_tile(f, t);
}

// Must be the last of the three steps, as the other two write back empty vertex and texture
// coordinate arrays by way of get_tile. It also stores the level, by which JIX_GLTileFree later
// finds the ring to unlink from.
void JIX_GLTileGeometry(const JIX_GL_IMAGE *img, JIX_GL_TILE *t, int level) {
  tiles::Tile f = get_tile(t);
  tiles::tile_geometry(level_of(img, level), &f);
  put_tile(f, t);
  t->level = level;
}

// Allocates a tile, places it and adds it to its level's ring, but loads no pixels; the caller
// does that with JIX_GLTileLoad. A level outside the table gives null without a message.
JIX_GL_TILE *JIX_GLTileCreate(JIX_ERRSTATE *errstate, int action, JIX_GL_IMAGE *img, JIX_DS_CONTEXT *ctx, int level,
                              int x, int y) {
  if (!img || !img->levels || level < 0 || level >= img->level_count) return nullptr;
  auto *t = static_cast<JIX_GL_TILE *>(JIX_MemAllocErrstate(sizeof(JIX_GL_TILE), kTile, action, errstate));
  if (!t) return nullptr;
  std::memset(static_cast<void *>(t), 0, sizeof *t);
  t->ctx = ctx;
  t->image = img;
  t->level = level;
  JIX_GLTileRect(img, t, level, x, y);
  JIX_GLTileBorders(img, t, level);
  JIX_GLTileGeometry(img, t, level);
  link_level(&img->levels[level], t);
  return t;
}

// Releases a tile's copy, its textures and the tile itself, and takes it out of its ring. Returns
// 0, with nothing freed, if the tile is null or has no image.
int JIX_GLTileFree(JIX_GL_TILE *t, JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!t || !t->image) return 0;
  JIX_GL_IMAGE *img = t->image;
  const bool tiled = img->layout == 1;
  if (t->copy) {
    JIX_MemFreeErrstate(t->copy, "Tile Copy", MSG_INFO, nullptr);
    t->copy = nullptr;
    // Only tiles of layout 1 count towards the shared byte total, so only they are subtracted. The
    // size must be read before it is cleared on the next line.
    if (tiled) JIX_GLResidentBytes -= t->copy_bytes;
    t->copy_bytes = 0;
  }
  if (t->texture) {
    // A context that can no longer be had took its textures with it.
    JIX_DS_CONTEXT *owner = t->ctx ? t->ctx : ctx;
    JIX_DS_TABLE *table = owner ? owner->table : nullptr;
    // Texture names mean something only in the context that made them, so the tile's own context
    // is made current before deletion, with the one passed in as a fallback.
    if (table && table->AcquireContext && table->AcquireContext(owner, MSG_SUPPRESS, nullptr)) {
      gl().DeleteTextures(1, &t->texture);
      if (t->filtered_texture) gl().DeleteTextures(1, &t->filtered_texture);
      if (table->ReleaseContext) table->ReleaseContext(owner, action, errstate);
    }
    // The accounting is undone even if the context could not be acquired; otherwise the total
    // would go on counting a tile that no longer exists.
    if (tiled) {
      jix::gl::resident_remove(t);
      JIX_GLResidentBytes -= t->texture_bytes + t->filtered_bytes;
    }
    t->texture = t->filtered_texture = 0;
  }
  // Unlinking has to come before the free, since the neighbours in the ring still point at this
  // tile.
  if (img->levels && t->level >= 0 && t->level < img->level_count) unlink_level(&img->levels[t->level], t);
  JIX_MemFreeErrstate(t, kTile, MSG_INFO, nullptr);
  return 1;
}

// Frees a record of either kind and also serves as clean-up for half-built ones. A null image
// counts as success.
int JIX_GLDestroyImage(JIX_DS_CONTEXT *ctx, void *image, int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  if (!img) return 1;
  if (img->kind == 1) {
    // For pixel images owns_data is a plain yes or no; the bit values 2 and 3 occur only on
    // texture images.
    if (img->owns_data && img->pixels) JIX_MemFreeErrstate(img->pixels, "image data", MSG_INFO, nullptr);
    if (img->zoom) JIX_MemFreeErrstate(img->zoom, "image zoom data", MSG_INFO, nullptr);
    return JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
  }
  // Tests bit 0 alone, because a value of 2 marks source data that are kept but belong to the
  // caller.
  if ((img->owns_data & 1) && img->desc.data) JIX_MemFreeErrstate(img->desc.data, "image data", MSG_INFO, nullptr);
  if (img->levels)
    for (int i = 0; i < img->level_count; ++i)
      while (JIX_GL_TILE *t = img->levels[i].ring)
        if (!JIX_GLTileFree(t, ctx, action, errstate)) unlink_level(&img->levels[i], t);
  // The filter texture and framebuffer belong to the image, not to a tile, and can be deleted only
  // with a current context. Without one they are passed over and the record is still freed.
  if ((img->filter_texture || img->filter_framebuffer) && ctx && ctx->table && ctx->table->AcquireContext &&
      ctx->table->AcquireContext(ctx, MSG_SUPPRESS, nullptr)) {
    if (img->filter_texture) gl().DeleteTextures(1, &img->filter_texture);
    const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
    if (img->filter_framebuffer && e && e->glDeleteFramebuffersEXT)
      e->glDeleteFramebuffersEXT(1, &img->filter_framebuffer);
    if (ctx->table->ReleaseContext) ctx->table->ReleaseContext(ctx, action, errstate);
  }
  if (img->palette_ref) JIX_MemFreeErrstate(img->palette_ref, "Palette ref", MSG_INFO, nullptr);
  // The table holds the ring heads, so it can go only after the loop above has emptied every ring.
  if (img->levels) JIX_MemFreeErrstate(img->levels, kLevels, MSG_INFO, nullptr);
  return JIX_MemFreeErrstate(img, kImage, MSG_INFO, nullptr);
}

// Reloads the existing tiles with new samples. This works only for an untiled texture image and
// data of the same size, channel count and type; anything else returns 0 after releasing
// handed-over data, so the caller then has to create a new image.
int JIX_GLSetImageData(JIX_DS_CONTEXT *ctx, void *image, void *desc, const void *args, int action,
                       JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc);
  const auto *a = static_cast<const JIX_LONG *>(args);
  const int take_data = a ? static_cast<int>(a[JIX_GR_SETDATA_OPT_HANDOVER]) : 0;
  const int interpolate = a ? static_cast<int>(a[JIX_GR_SETDATA_OPT_INTERPOLATE]) : 0;
  if (!d) return 0;
  if (d->data_type == 0) d->data_type = JIX_TYP_BYTE;
  if (!img || indexed_or_vector(ctx) || img->kind == 1 || img->layout == 1 || d->width != img->width ||
      d->height != img->height || d->channels != img->desc.channels || d->data_type != img->desc.data_type) {
    free_taken(d, take_data);
    return 0;
  }
  // Remembers an owned source before its pointer is overwritten. It is freed after the loads,
  // unless the caller has passed in that same block again.
  UCHAR *previous = (img->owns_data & 1) ? img->desc.data : nullptr;
  img->desc.data = d->data;
  img->desc.row_length = d->row_length;
  img->desc.interleave = d->interleave;
  img->filter_stamp = 0;
  JIX_GL_TILE_LEVEL *lv = &img->levels[0];
  JIX_GL_TILE *t = lv->ring;
  int ok = 1;
  // Walks the ring for as many tiles as the grid has. Arriving back at the head early means tiles
  // are missing: a 3 by 2 grid needs six, and a ring of five would return to its head at i = 5.
  for (int i = 0; i < lv->across * lv->down; ++i, t = t->next) {
    if (!t || (i > 0 && t == lv->ring)) {
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in SetImageData");
      ok = 0;
      break;
    }
    if (!JIX_GLTileLoad(t, t->y - t->bottom, ctx, img, &img->desc, 0, t->x - t->left, 0, interpolate, 0,
                        MSG_SUPPRESS, errstate)) {
      ok = 0;
      break;
    }
  }
  if (previous && previous != d->data) JIX_MemFreeErrstate(previous, "image data", MSG_INFO, nullptr);
  // An image that keeps its source keeps the new one as well, with ownership following this call's
  // handover. For others the samples are needed only during loading and are released now. This is
  // settled before any failure is reported, so handed-over data are dealt with either way.
  if (img->owns_data & 2) {
    img->owns_data = take_data ? 3 : 2;
  } else {
    free_taken(d, take_data);
    if (take_data) img->desc.data = nullptr;
  }
  if (!ok) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  return 1;
}

// ---- Pixel images ------------------------------------------------------------

void JIX_GLSetWindowRasterPos(float x, float y, float z) {
  // Sets the raster position in window pixels, also outside the window. A position given directly
  // becomes invalid once it is clipped, and DrawPixels then draws nothing. Here a 2 by 2 viewport
  // is laid around the point, so that the point itself falls inside the clip volume.
  gl().PushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  gl().MatrixMode(GL_PROJECTION);
  GLfloat projection[16];
  // The projection is saved by value, which takes no entry of the projection stack; that stack is
  // guaranteed to be only two deep.
  gl().GetFloatv(GL_PROJECTION_MATRIX, projection);
  gl().LoadIdentity();
  gl().MatrixMode(GL_MODELVIEW);
  gl().PushMatrix();
  gl().LoadIdentity();
  gl().Disable(GL_SCISSOR_TEST);
  // With near and far equal, the point gets depth z whatever its own z coordinate is.
  gl().DepthRange(z, z);
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  gl().Viewport(ix - 1, iy - 1, 2, 2);
  // With identity matrices the fraction is the clip coordinate. For x = 10.25 the viewport starts
  // at 9 and is 2 wide, so 0.25 maps to 9 + (0.25 + 1) = 10.25.
  const GLfloat at[4] = {x - static_cast<float>(ix), y - static_cast<float>(iy), 0.0f, 1.0f};
  gl().RasterPos4fv(at);
  gl().PopMatrix();
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadMatrixf(projection);
  // Comes last because it also restores the matrix mode, which the lines above change, together
  // with viewport, depth range and scissor test.
  gl().PopAttrib();
}

}  // extern "C"

namespace {

using jix::image_tiles::blend_factor;

bool valid_code(int code) { return code >= 1 && code <= 8; }

}  // namespace

namespace jix::gl {

// Loads the maps that turn colour indices into red, green, blue and alpha. Indices from n upwards
// get the value of beyond, and alpha is the same for all indices.
void load_index_maps(const UCHAR *table, int n, bool planar, GLushort beyond, GLushort alpha) {
  static const GLenum kMaps[3] = {GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_B};
  n = std::clamp(n, 0, 256);
  std::vector<GLushort> map(256);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) {
      // A planar table holds n values per colour one after another, the other form holds triples.
      // With n = 16, green of index 2 is at 16 + 2 = 18 in the first and at 3 * 2 + 1 = 7 in the
      // second.
      const UCHAR v = i < n ? (planar ? table[c * n + i] : table[3 * i + c]) : 0;
      // Multiplying by 257 spreads a byte over the full 16 bits: 0 stays 0 and 255 becomes 65535.
      map[static_cast<size_t>(i)] = i < n ? static_cast<GLushort>(v * 257) : beyond;
    }
    gl().PixelMapusv(kMaps[c], 256, map.data());
  }
  std::fill(map.begin(), map.end(), alpha);
  gl().PixelMapusv(GL_PIXEL_MAP_I_TO_A, 256, map.data());
}

}  // namespace jix::gl

extern "C" {

// Draws a pixel image by way of a chain of buffers: data starts at the image's own pixels and may
// be replaced by a zoomed, a dithered and a cropped version, with dw and dh following along.
// Errors only clear ok, so that the GL state is restored before anything is reported.
void JIX_GLDrawPixelImage(JIX_ERRSTATE *errstate, int action, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img,
                          const float *placement, int interpolate) {
  if (!img || !ctx) return;
  gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  // The target rectangle, relative to the viewport.
  float x = static_cast<float>(img->position_x), y = static_cast<float>(img->position_y), z = 0;
  float tw = static_cast<float>(img->width), th = static_cast<float>(img->height);
  if (placement) {
    // The placement holds left, bottom, depth, right and top, relative to the viewport. Without it
    // the image is drawn at its stored position, one window pixel per image pixel.
    x = placement[0];
    y = placement[1];
    z = placement[2];
    tw = placement[3] - placement[0];
    th = placement[4] - placement[1];
  }
  const int bpp = jix::gl_bytes_per_pixel(static_cast<int>(img->pixel_format));
  // The zoom buffer.
  const UCHAR *data = img->pixels;
  int dw = img->width, dh = img->height;
  const int itw = static_cast<int>(tw), ith = static_cast<int>(th);
  if (interpolate && (itw != img->width || ith != img->height) && itw > 0 && ith > 0) {
    // The scaled copy is kept in the record and used again while the target size stays the same;
    // another size discards it.
    if (img->zoom && (img->zoom_width != itw || img->zoom_height != ith)) {
      JIX_MemFreeErrstate(img->zoom, "image zoom data", MSG_INFO, nullptr);
      img->zoom = nullptr;
    }
    if (!img->zoom) {
      const size_t bytes = static_cast<size_t>(itw) * static_cast<size_t>(ith) * static_cast<size_t>(bpp);
      img->zoom = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "zoom image", MSG_SUPPRESS, errstate));
      if (img->zoom && JIX_gluScaleImage(img->pixel_format, img->width, img->height, GL_UNSIGNED_BYTE, img->pixels,
                                         itw, ith, GL_UNSIGNED_BYTE, img->zoom, MSG_SUPPRESS, errstate) != 0) {
        // A failed scaling is not an error: data stays at the original pixels and PixelZoom
        // enlarges or shrinks them without interpolation.
        JIX_MemFreeErrstate(img->zoom, "zoom image", MSG_INFO, nullptr);
        img->zoom = nullptr;
      }
      if (img->zoom) {
        img->zoom_width = itw;
        img->zoom_height = ith;
      }
    }
    if (img->zoom) {
      data = img->zoom;
      dw = itw;
      dh = ith;
    }
  }
  const bool indexed = ctx->color_model == 1;
  // Channel mask and blending.
  gl().PushAttrib(GL_SCISSOR_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  if (!indexed)
    gl().ColorMask((img->channel_mask & 0xFF0000u) != 0, (img->channel_mask & 0x00FF00u) != 0,
                   (img->channel_mask & 0x0000FFu) != 0, GL_TRUE);
  // The blend option packs two codes, the source factor in bits 4 to 7 and the destination factor
  // in bits 8 to 11. 0x650 means source 5 and destination 6. One valid code is enough to turn
  // blending on.
  const int src_code = (img->blend >> 4) & 0xF, dst_code = (img->blend >> 8) & 0xF;
  if ((!valid_code(src_code) && !valid_code(dst_code)) || indexed) {
    gl().Disable(GL_BLEND);
  } else {
    gl().Enable(GL_BLEND);
    gl().BlendFunc(blend_factor(src_code, GL_ONE), blend_factor(dst_code, GL_ZERO));
  }
  GLenum format = img->pixel_format;
  UCHAR *work = nullptr;  // the buffer drawn instead of data, freed at the end
  const char *work_name = nullptr;
  bool ok = true;  // false: a failure, reported at the end
  bool draw = true;
  // Colour indices on a true-colour destination.
  if (format == GL_COLOR_INDEX && !indexed) {
    UCHAR *lut = nullptr;
    JIX_LONG n = 0;
    int allocated = 0;
    JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_SUPPRESS, errstate);
    if (!lut) {
      ok = false;
    } else {
      // The table comes as planes of red, green and blue. Indices beyond its end are drawn white
      // and all of them opaque.
      jix::gl::load_index_maps(lut, static_cast<int>(std::min<JIX_LONG>(n, 256)), true, 0xFFFF, 0xFFFF);
      gl().PixelTransferi(GL_MAP_COLOR, 1);
      if (allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
    }
  }
  // Indexed destination: the index map, and dithering of true colour.
  if (ok && indexed) {
    if (ctx->index_table) {
      // Translates image indices to those of the destination. Entries past the context's colour
      // count stay 0.
      std::vector<GLushort> map(256, 0);
      const int n = std::clamp(static_cast<int>(ctx->n_colors), 0, 256);
      for (int i = 0; i < n; ++i) map[static_cast<size_t>(i)] = static_cast<GLushort>(ctx->index_table[i] & 0xFFFF);
      gl().PixelMapusv(GL_PIXEL_MAP_I_TO_I, 256, map.data());
      gl().PixelTransferi(GL_MAP_COLOR, 1);
    }
    if (format != GL_COLOR_INDEX) {
      UCHAR *lut = nullptr, *inverse = nullptr;
      JIX_LONG n = 0;
      int allocated = 0;
      JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_SUPPRESS, errstate);
      // Dithering needs both the colour table and its inverse. If either is missing, work stays
      // null and the draw fails.
      if (lut) JIX_DSGetCurrentInvTable(ctx, &inverse, MSG_SUPPRESS, errstate);
      const size_t pixels = static_cast<size_t>(dw) * static_cast<size_t>(dh);
      if (lut && inverse)
        work =
            static_cast<UCHAR *>(JIX_MemAllocErrstate(pixels ? pixels : 1, "temp CI image", MSG_SUPPRESS, errstate));
      if (work) {
        static const JIX_LONG kFormat[5] = {0, 0, 3, 4, 5};
        const JIX_DS_IMAGE src{const_cast<UCHAR *>(data),       dw, dh,          bpp,
                               static_cast<JIX_LONG>(dw) * bpp, 0,  kFormat[bpp]};
        JIX_DS_IMAGE dst{work, dw, dh, 1, dw, 0, 1};
        JIX_DSDitherImage(&src, &dst, lut, n, inverse, MSG_SUPPRESS, errstate);
        work_name = "temp CI image";
        // From here on the image is one index byte per pixel, whatever its record says. The later
        // steps must go by format and not by img->pixel_format.
        data = work;
        format = GL_COLOR_INDEX;
      } else {
        ok = false;
      }
      if (lut && allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
    }
  }
  // User clip planes mask the image through the stencil buffer.
  const int planes = ctx->clip_plane_count;
  if (ok && planes > 0) {
    // First pass: the frame is drawn while the clip planes are still active, which marks with 1
    // the pixels they let through. Colour writes are off, so nothing becomes visible.
    gl().Enable(GL_STENCIL_TEST);
    gl().Clear(GL_STENCIL_BUFFER_BIT);
    gl().StencilFunc(GL_ALWAYS, 1, 1);
    gl().StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    gl().PushAttrib(GL_COLOR_BUFFER_BIT);
    gl().ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl().StencilMask(1);
    JIX_GLDrawImageFrame(ctx);
    // Brings back the channel mask set earlier, which the invisible pass had replaced.
    gl().PopAttrib();
    gl().StencilFunc(GL_EQUAL, 1, 1);
    gl().StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // The planes would also clip the raster position, and losing that one point loses the whole
    // image. The stencil test has taken over their work by now.
    for (int i = 0; i < planes; ++i) gl().Disable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
  }
  // Window pixels of the viewport.
  const float *vp = ctx->viewport;
  const int vw = static_cast<int>(vp[2]), vh = static_cast<int>(vp[3]);
  jix::gl::push_window_pixels(ctx);
  gl().Scissor(static_cast<GLint>(vp[0]), static_cast<GLint>(vp[1]), vw, vh);
  gl().Enable(GL_SCISSOR_TEST);
  // Crop what reaches outside the viewport.
  if (ok && tw > 0 && th > 0 && dw > 0 && dh > 0) {
    // Also true if the source has more pixels than the viewport, even when the target lies inside
    // it. A 4000 pixel wide source shown 500 wide in an 800 wide viewport is then reduced to 500
    // columns, taking every eighth.
    const bool outside = x < 0 || y < 0 || x + tw > vp[2] || y + th > vp[3] || dw > vw || dh > vh;
    if (outside) {
      const int fx = static_cast<int>(std::floor(x)), fy = static_cast<int>(std::floor(y));
      int x0 = fx, y0 = fy;
      int right = static_cast<int>(std::floor(tw)) + x0, top = static_cast<int>(std::floor(th)) + y0;
      // Source pixels per target pixel, used to find the sample for each visible target pixel.
      const double sx = dw / std::ceil(static_cast<double>(tw)), sy = dh / std::ceil(static_cast<double>(th));
      x0 = std::max(x0, 0);
      y0 = std::max(y0, 0);
      right = std::min(right, vw);
      top = std::min(top, vh);
      const int cw = right - x0, ch = top - y0;
      // Nothing is visible, which is a normal outcome: the draw is skipped without an error.
      if (cw <= 0 || ch <= 0) {
        draw = false;
      } else {
        const size_t bytes = static_cast<size_t>(cw) * static_cast<size_t>(ch) * static_cast<size_t>(bpp);
        auto *cropped = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "cropped image", 7, errstate));
        if (!cropped) {
          ok = false;
        } else {
          // Dithered data have one byte per pixel, although bpp still describes the image's
          // original format.
          const int pixel = format == GL_COLOR_INDEX ? 1 : bpp;
          for (int j = 0; j < ch; ++j) {
            const int row = std::min(dh - 1, static_cast<int>(sy * (y0 - fy + j)));
            for (int i = 0; i < cw; ++i) {
              // x0 - fx is the number of target pixels cut off on the left. With x = -10, a target
              // width of 100 and 50 source columns, sx is 0.5, so the first visible pixel takes
              // column 5 and the last, at i = 89, column 49.
              const int col = std::min(dw - 1, static_cast<int>(sx * (x0 - fx + i)));
              std::memcpy(cropped + (static_cast<size_t>(j) * cw + i) * pixel,
                          data + (static_cast<size_t>(row) * dw + col) * pixel, static_cast<size_t>(pixel));
            }
          }
          // The dithered buffer was the source of the copy above, so it can be freed only now.
          if (work) JIX_MemFreeErrstate(work, work_name, MSG_INFO, nullptr);
          work = cropped;
          work_name = "cropped image";
          data = cropped;
          dw = cw;
          dh = ch;
          x = static_cast<float>(x0);
          y = static_cast<float>(y0);
          // The crop holds one sample per window pixel, so the target takes its size and the zoom
          // factor below becomes 1.
          tw = static_cast<float>(cw);
          th = static_cast<float>(ch);
        }
      }
    }
    // Draw.
    if (ok && draw) {
      // Stretches the buffer to the target: 50 columns over a width of 100 give a factor of 2. The
      // check above rules out a division by zero.
      gl().PixelZoom(tw / static_cast<float>(dw), th / static_cast<float>(dh));
      JIX_GLSetWindowRasterPos(x + vp[0], y + vp[1], z);
      gl().DrawPixels(dw, dh, format, img->data_type, data);
    }
  }
  // Clean-up.
  if (planes > 0) {
    for (int i = 0; i < planes; ++i) gl().Enable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
    gl().Disable(GL_STENCIL_TEST);
  }
  gl().PixelZoom(1, 1);
  jix::gl::pop_window_pixels();
  // The attribute groups pushed at the start don't include colour mask, blending, pixel zoom or
  // colour mapping, so these are set back by hand, to the GL defaults and not to the values before
  // the call.
  gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl().Disable(GL_BLEND);
  gl().PixelTransferi(GL_MAP_COLOR, 0);
  gl().PopAttrib();
  if (work) JIX_MemFreeErrstate(work, work_name, MSG_INFO, nullptr);
  // Reports what the suppressed calls stored, now that the GL state is restored and the work
  // buffer is freed.
  if (!ok) JIX_MessageThrowErrstate(action, errstate);
}

}  // extern "C"
