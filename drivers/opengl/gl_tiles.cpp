// Tiles of texture images: the upload of a tile's texels (format chosen
// once per image, gathered with its border, edges repeated, colour indices
// through the destination's palette) under the process-wide residency
// budget of multi-resolution images; the level a view needs and the tiles
// it sees; and the protocol through which the program supplies tile data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gl_image.hpp"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"
#include "ograph/render/image_tiles.hpp"

namespace {

using jix::gl::gl;

constexpr const char *kTexels = "GL image texels";
constexpr const char *kCopy = "Tile Copy";
constexpr const char *kExpanded = "tmp RGB texture";

// The texture format of an image, by channels and internal data type.
struct Format {
  GLenum pixel, internal;
  // Size of a texel as the texture is expected to store it, not as the source holds it;
  // JIX_GLTileLoad uses it for the memory budget.
  int texel_bytes;
};

Format choose_format(int channels, int format_code, int internal_type, bool floats) {
  // Without float textures the requested internal type is ignored and the 8-bit formats apply.
  // With them, type 2 takes 2 bytes a channel and type 3 takes 4, so three channels make 6 or 12
  // bytes.
  const int it = floats ? internal_type : 0;
  switch (channels) {
    case 1:
      if (format_code == 1) return {GL_COLOR_INDEX, GL_RGB, 1};
      return it == 2   ? Format{GL_LUMINANCE, GL_LUMINANCE16F_ARB, 2}
             : it == 3 ? Format{GL_LUMINANCE, GL_LUMINANCE32F_ARB, 4}
                       : Format{GL_LUMINANCE, GL_LUMINANCE8, 1};
    case 2:
      return it == 2   ? Format{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA16F_ARB, 4}
             : it == 3 ? Format{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA32F_ARB, 8}
                       : Format{GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8, 2};
    case 3:
      return it == 2   ? Format{GL_RGB, GL_RGB16F_ARB, 6}
             : it == 3 ? Format{GL_RGB, GL_RGB32F_ARB, 12}
                       : Format{GL_RGB, GL_RGB8, 3};
    default:
      return it == 2   ? Format{GL_RGBA, GL_RGBA16F_ARB, 8}
             : it == 3 ? Format{GL_RGBA, GL_RGBA32F_ARB, 16}
                       : Format{GL_RGBA, GL_RGBA8, 4};
  }
}

GLenum gl_type_of(JIX_LONG type) {
  switch (type) {
    case JIX_TYP_INT: return GL_SHORT;
    case JIX_TYP_FLOAT: return GL_FLOAT;
    case JIX_TYP_UINT: return GL_UNSIGNED_SHORT;
    default: return GL_UNSIGNED_BYTE;
  }
}

// Uses memcpy beyond one byte because samples may lie at unaligned addresses; the fixed sizes let
// the compiler turn the common cases into single moves.
void move_sample(UCHAR *to, const UCHAR *from, size_t size) {
  switch (size) {
    case 1: *to = *from; break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    default: std::memcpy(to, from, size); break;
  }
}

// Gathers rows x columns pixels of d from (sx, sy) into the block (rows of
// row_bytes) and, when given, into the copy; false for an unknown interleave.
bool gather(const JIX_GR_IMAGE_DESC *d, int sx, int sy, int rows, int columns, size_t sample, UCHAR *block,
            size_t row_bytes, UCHAR *copy) {
  // The row length counts bytes per stored line. What a line holds depends on the interleave:
  // whole pixels, or the samples of a single channel.
  const size_t nc = static_cast<size_t>(d->channels), stride = static_cast<size_t>(d->row_length);
  const UCHAR *data = d->data;
  const size_t pixel = nc * sample, run = static_cast<size_t>(columns) * pixel;
  switch (d->interleave) {
    case 0:
      for (int r = 0; r < rows; ++r) {
        const UCHAR *from = data + static_cast<size_t>(sy + r) * stride + static_cast<size_t>(sx) * pixel;
        std::memcpy(block + static_cast<size_t>(r) * row_bytes, from, run);
        if (copy) std::memcpy(copy + static_cast<size_t>(r) * run, from, run);
      }
      return true;
    case 1:
    case 2: {
      const size_t line = static_cast<size_t>(columns) * sample;
      for (int r = 0; r < rows; ++r)
        for (size_t k = 0; k < nc; ++k) {
          const size_t at = d->interleave == 1 ? static_cast<size_t>(sy + r) * nc + k
                                               : k * static_cast<size_t>(d->height) + static_cast<size_t>(sy + r);
          const UCHAR *from = data + at * stride + static_cast<size_t>(sx) * sample;
          UCHAR *to = block + static_cast<size_t>(r) * row_bytes + k * sample;
          // The block is pixel interleaved whatever the source is, because that is the layout the
          // upload expects. The copy below keeps the source's interleave and is packed without
          // padding.
          for (int c = 0; c < columns; ++c)
            move_sample(to + static_cast<size_t>(c) * pixel, from + c * sample, sample);
          if (copy) {
            // Line interleave: per row its channel lines; plane: per channel its rows.
            const size_t slot = d->interleave == 1 ? static_cast<size_t>(r) * nc + k
                                                   : k * static_cast<size_t>(rows) + static_cast<size_t>(r);
            std::memcpy(copy + slot * line, from, line);
          }
        }
      return true;
    }
    default: return false;
  }
}

// Repeats the block's last column and row into the texels beyond them:
// the image's border but at least one, within the texture.
void repeat_edges(UCHAR *block, size_t row_bytes, size_t pixel, int rows, int columns, int tw, int th, int border) {
  // At least one texel is repeated even without a border, since linear filtering at the edge reads
  // its neighbour. With 60 columns in a texture of 64 and border 2, columns 60 and 61 repeat
  // column 59, while 62 and 63 stay as they were.
  const int n = std::max(border, 1);
  const int extra_x = columns < tw ? std::min(n, tw - columns) : 0;
  const int extra_y = rows < th ? std::min(n, th - rows) : 0;
  if (columns > 0)
    for (int r = 0; r < rows; ++r) {
      UCHAR *row = block + static_cast<size_t>(r) * row_bytes;
      for (int c = 0; c < extra_x; ++c)
        std::memcpy(row + static_cast<size_t>(columns + c) * pixel, row + static_cast<size_t>(columns - 1) * pixel,
                    pixel);
    }
  // Rows come after columns, so that the copied row already contains its repeated texels and the
  // corner is filled as well.
  if (rows > 0)
    for (int r = 0; r < extra_y; ++r)
      std::memcpy(block + static_cast<size_t>(rows + r) * row_bytes,
                  block + static_cast<size_t>(rows - 1) * row_bytes, static_cast<size_t>(columns + extra_x) * pixel);
}

// The rendering context of ctx is current again (an eviction may have
// released it while freeing a tile of another window).
void make_loading_current(JIX_DS_CONTEXT *ctx) {
  auto *table = ctx ? reinterpret_cast<JIX_GL_DEVICE_TABLE *>(ctx->table) : nullptr;
  JIX_WINDOW_CONTEXT *c = ctx ? jix::gl::window_of(ctx) : nullptr;
  if (!table || !c || !c->rendering_context || !table->wgl.MakeCurrent) return;
  // Skips the switch when the context is already current, because making a context current flushes
  // the one before it.
  if (table->wgl.GetCurrent && table->wgl.GetCurrent() == c->rendering_context) return;
  table->wgl.MakeCurrent(c->device_context, c->rendering_context);
}

// Frees resident tiles, oldest first, while more than limit bytes would be
// held with extra more; no-free tiles (and keep, when given) move to the
// head instead. False when a free failed.
bool evict(uint64_t limit, int64_t extra, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *keep, int action,
           JIX_ERRSTATE *errstate) {
  // Counts tiles passed over since the last one freed. Once it reaches the ring's size, nothing
  // that is left may be freed; the loop ends and the result is still true, so true does not
  // promise that the limit is met.
  int64_t moved = 0;
  while (JIX_GLResidentTiles.count > 0 && static_cast<uint64_t>(JIX_GLResidentBytes + extra) > limit &&
         moved < JIX_GLResidentTiles.count) {
    // The ring is circular with the newest tile at the head, so the tile before the head is the
    // oldest.
    JIX_GL_TILE *oldest = jix::gl::resident_head()->resident_prev;
    if (oldest->no_free || oldest == keep) {
      // Stepping the head back one place makes the oldest tile the newest without relinking: A, B,
      // C becomes C, A, B, and B is looked at next.
      jix::gl::resident_head() = oldest;
      ++moved;
      continue;
    }
    // Worked out before the tile is freed, because its ctx cannot be read afterwards.
    const bool other = oldest->ctx && oldest->ctx != ctx;
    if (!JIX_GLTileFree(oldest, ctx, action, errstate)) return false;
    if (other) make_loading_current(ctx);
    // The ring has changed, so the tiles passed over get a fresh round.
    moved = 0;
  }
  return true;
}

}  // namespace

namespace jix::gl {

// Makes t the newest resident tile, linking it first if it is not in the ring. A non-null
// resident_next is the mark of a linked tile. The byte total is not touched here; JIX_GLTileLoad
// keeps that itself.
void resident_touch(JIX_GL_TILE *t) {
  JIX_GL_TILE *&head = resident_head();
  if (head == t) return;
  // A linked tile that is not the head shares the ring with at least one other, so unlinking it
  // cannot empty the ring, and the count stays the same.
  if (t->resident_next) {
    t->resident_prev->resident_next = t->resident_next;
    t->resident_next->resident_prev = t->resident_prev;
  } else {
    ++JIX_GLResidentTiles.count;
  }
  if (!head) {
    // A lone tile points at itself, which lets the other operations do without null tests on its
    // neighbours.
    t->resident_next = t->resident_prev = t;
  } else {
    JIX_GL_TILE *last = head->resident_prev;
    t->resident_next = head;
    t->resident_prev = last;
    last->resident_next = t;
    head->resident_prev = t;
  }
  head = t;
}

// Unlinks t and lowers the count, but leaves JIX_GLResidentBytes to the caller. A tile that is not
// linked is ignored, so a second call does no harm.
void resident_remove(JIX_GL_TILE *t) {
  if (!t->resident_next) return;
  JIX_GL_TILE *&head = resident_head();
  if (t->resident_next == t) {
    head = nullptr;
  } else {
    t->resident_prev->resident_next = t->resident_next;
    t->resident_next->resident_prev = t->resident_prev;
    // The next newest tile takes over as head, which keeps the order by age.
    if (head == t) head = t->resident_next;
  }
  // Null links mark the tile as not resident for both this function and resident_touch.
  t->resident_next = t->resident_prev = nullptr;
  --JIX_GLResidentTiles.count;
}

}  // namespace jix::gl

extern "C" {

// Builds the texels of one tile from d, starting at (source_x, source_y), and uploads them into
// the tile's texture, whose name is made on the first load and reused later. Returns 1 on success
// and 0 on failure. Errors are held back until the local memory is released and then reported with
// the caller's action. The rendering context of ctx must be current.
int JIX_GLTileLoad(JIX_GL_TILE *t, int source_y, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, const JIX_GR_IMAGE_DESC *d,
                   int no_free, int source_x, int budget_mb, int interpolate, int keep_copy, int action,
                   JIX_ERRSTATE *errstate) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const JIX_LONG type = d->data_type == 0 ? JIX_TYP_BYTE : d->data_type;
  // The format, once per image.
  if (img->pixel_format == 0) {
    // pixel_format 0 means not chosen yet. Tiles loaded later keep this choice until
    // JIX_GLDeleteTileData with all set puts it back to 0.
    const Format f = choose_format(static_cast<int>(d->channels), static_cast<int>(d->format),
                                   static_cast<int>(d->internal_type), e && e->has_texture_float);
    img->data_type = gl_type_of(type);
    img->pixel_format = f.pixel;
    img->internal_format = f.internal;
    img->texel_bytes = f.texel_bytes;
    img->desc.channels = d->channels;
    img->desc.data_type = type;
    img->desc.format = d->format;
    img->desc.interleave = d->interleave;
    img->desc.internal_type = d->internal_type;
  }
  img->channels = static_cast<int32_t>(d->channels);
  // The borders shared with neighbouring tiles are part of the texels to read; a texture larger
  // than this total gets padding.
  const int columns = t->width + t->left + t->right, rows = t->height + t->bottom + t->top;
  const int tw = t->texture_width, th = t->texture_height;
  const size_t sample = static_cast<size_t>(JIX_TypeSizeFunc(static_cast<int>(type)));
  const size_t nc = static_cast<size_t>(d->channels), pixel = nc * sample;
  // Length of a row of the whole texture, padding included, and so different from the packed row
  // of the tile copy.
  const size_t row_bytes = nc * static_cast<size_t>(tw) * sample;
  // In place when one unpadded texture covers the whole image.
  const bool in_place = row_bytes == static_cast<size_t>(d->row_length) && th == d->height && th == rows &&
                        tw == columns && d->interleave == 0 && !keep_copy;
  UCHAR *block = nullptr;
  const UCHAR *upload = d->data;
  if (!in_place) {
    const size_t bytes = row_bytes * static_cast<size_t>(th);
    block = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, kTexels, MSG_SUPPRESS, errstate));
    if (!block) {
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
    // Texels beyond the repeated edges stay zero.
    std::memset(block, 0, bytes);
    upload = block;
  }
  auto free_block = [&] {
    if (block) JIX_MemFreeErrstate(block, kTexels, MSG_INFO, nullptr);
    block = nullptr;
  };
  // The tile copy.
  int64_t copy_bytes = t->copy_bytes;
  if (!in_place && img->layout == 1 && keep_copy) {
    // The old copy goes first, as the new one may differ in size. copy_bytes holds the new size
    // locally, while t->copy_bytes keeps the old one until the resident total has been corrected.
    if (t->copy) JIX_MemFreeErrstate(t->copy, kCopy, MSG_INFO, nullptr);
    // Covers the tile with its borders but without padding: 66 rows of 66 columns at 3 bytes a
    // pixel make 13068 bytes.
    copy_bytes = static_cast<int64_t>(rows) * columns * static_cast<int64_t>(pixel);
    t->copy =
        static_cast<UCHAR *>(JIX_MemAllocErrstate(static_cast<size_t>(copy_bytes), kCopy, MSG_SUPPRESS, errstate));
    if (!t->copy) {
      // The old copy has just been freed, so its bytes must leave the total even though the load
      // fails.
      if (img->layout == 1) JIX_GLResidentBytes -= t->copy_bytes;
      t->copy_bytes = 0;
      free_block();
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
  }
  // Gather and repeat the edges.
  if (!in_place) {
    UCHAR *copy = img->layout == 1 && keep_copy ? t->copy : nullptr;
    if (!gather(d, source_x, source_y, rows, columns, sample, block, row_bytes, copy)) {
      free_block();
      return 0;
    }
    // Must follow the gathering, since it copies the last column and row that were read.
    repeat_edges(block, row_bytes, pixel, rows, columns, tw, th, img->border);
  }
  // The texture name.
  const bool first = t->texture == 0;
  if (first) gl().GenTextures(1, &t->texture);
  gl().BindTexture(GL_TEXTURE_2D, t->texture);
  // Undoes a name made by this call. A tile that was loaded before keeps its name, because its
  // earlier texture is still in use.
  auto forget_texture = [&] {
    if (first) {
      gl().DeleteTextures(1, &t->texture);
      t->texture = 0;
    }
  };
  // Palettes.
  GLenum pixel_format = img->pixel_format, internal = img->internal_format, data_type = img->data_type;
  int64_t texture_bytes = static_cast<int64_t>(tw) * th * img->texel_bytes;
  bool map_color = false;
  UCHAR *expanded = nullptr;
  // With a palette in the context, two-channel data is taken as an index followed by alpha, and
  // has to become RGBA.
  const bool la_indices = pixel_format == GL_LUMINANCE_ALPHA && ctx && ctx->palette != 0;
  if (la_indices || pixel_format == GL_COLOR_INDEX) {
    UCHAR *lut = nullptr;
    JIX_LONG entries = 0;
    int lut_allocated = 0;
    JIX_DSGetCurrentLUT(ctx, 1, &lut, &entries, &lut_allocated, MSG_SUPPRESS, errstate);
    if (!lut) {
      forget_texture();
      free_block();
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
    if (!img->palette_ref) img->palette_ref = JIX_igCreatePaletteRef(static_cast<JIX_HVID>(ctx->palette));
    const UCHAR *samples = block ? block : d->data;
    const size_t texels = static_cast<size_t>(tw) * static_cast<size_t>(th);
    // A colour table gives colours without a separate alpha sample, so index and alpha pairs go
    // through the expansion whatever the library supports.
    const bool paletted = !la_indices && e && e->has_paletted_texture && e->glColorTableEXT;
    const bool expand = la_indices || (!paletted && jix::gl::renderer_is("Compaq", "PBXGD-AE"));
    if (expand) {
      const size_t out_pixel = la_indices ? 4 : 3;
      expanded = static_cast<UCHAR *>(JIX_MemAllocErrstate(texels * out_pixel, kExpanded, MSG_SUPPRESS, errstate));
      if (!expanded) {
        if (lut_allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
        forget_texture();
        free_block();
        JIX_MessageThrowErrstate(action, errstate);
        return 0;
      }
      std::memset(expanded, 0, texels * out_pixel);
      // Expands just the texels that hold data or repeated edges. Padding beyond them stays zero
      // instead of taking the colour of index 0.
      const int cover_x = std::min(tw, columns + std::max(img->border, 1));
      const int cover_y = std::min(th, rows + std::max(img->border, 1));
      for (int r = 0; r < cover_y; ++r)
        for (int c = 0; c < cover_x; ++c) {
          const UCHAR *in = samples + static_cast<size_t>(r) * row_bytes + static_cast<size_t>(c) * pixel;
          UCHAR *out = expanded + (static_cast<size_t>(r) * tw + c) * out_pixel;
          std::memcpy(out, lut + 3 * static_cast<size_t>(in[0]), 3);
          // The second sample is alpha already and bypasses the table.
          if (la_indices) out[3] = in[1];
        }
      // The block is finished with once the expansion has read it; upload pointed into it and must
      // be redirected before it is used again.
      free_block();
      upload = expanded;
      pixel_format = internal = la_indices ? GL_RGBA : GL_RGB;
      data_type = GL_UNSIGNED_BYTE;
      texture_bytes = static_cast<int64_t>(texels * out_pixel);
    } else if (paletted) {
      e->glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_RGB, GL_UNSIGNED_BYTE, lut);
      internal = GL_COLOR_INDEX8_EXT;
    } else {
      jix::gl::load_index_maps(lut, 256, false, 0, 0xFFFF);
      gl().PixelTransferi(GL_MAP_COLOR, 1);
      // Remembered so that the mapping is switched off on the failure path as well as after the
      // upload; it would otherwise apply to later pixel transfers too.
      map_color = true;
      internal = GL_RGB;
      texture_bytes = static_cast<int64_t>(texels) * 3;
    }
    // The image's pixel_format is left alone on purpose of the test above: the next tile still
    // shows up as indices and takes this path again.
    img->internal_format = internal;
    if (lut_allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
  }
  // The budget of multi-resolution images.
  if (img->layout == 1) {
    if (first) {
      // A first load asks for its full size, as none of it is counted yet. A budget of 0 or less
      // means no limit. The value is widened before the shift, so that 4096 megabytes become 2^32
      // bytes instead of overflowing an int.
      if (budget_mb > 0 && !evict(static_cast<uint64_t>(budget_mb) << 20, texture_bytes + copy_bytes, ctx, nullptr,
                                  MSG_SUPPRESS, errstate)) {
        if (map_color) gl().PixelTransferi(GL_MAP_COLOR, 0);
        forget_texture();
        free_block();
        if (expanded) JIX_MemFreeErrstate(expanded, kExpanded, MSG_INFO, nullptr);
        JIX_MessageThrowErrstate(action, errstate);
        return 0;
      }
      // The eviction may have switched contexts and come back, so the tile's texture is bound
      // again before its parameters and image are set.
      gl().BindTexture(GL_TEXTURE_2D, t->texture);
    } else {
      // A reload changes the total by the difference alone: going from 12288 to 16384 bytes adds
      // 4096. This needs the old sizes, so it has to come before they are overwritten below.
      JIX_GLResidentBytes += texture_bytes + copy_bytes - t->texture_bytes - t->copy_bytes;
    }
  }
  t->texture_bytes = texture_bytes;
  t->copy_bytes = copy_bytes;
  // The upload.
  gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Tiles clamp so that filtering at one edge does not pick up texels from the opposite edge.
  const GLint wrap = e && e->has_gl12 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
  gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  const GLint filter = interpolate ? GL_LINEAR : GL_NEAREST;
  gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  img->interpolate = interpolate ? 1 : 0;
  gl().TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), tw, th, 0, pixel_format, data_type, upload);
  // Both flags are cleared so that JIX_GLQueryRequiredTiles stops asking for this tile.
  t->stale = 0;
  t->requested = 0;
  // New texels: what was filtered from the old ones is out of date.
  t->filter_stamp = 0;
  free_block();
  if (expanded) JIX_MemFreeErrstate(expanded, kExpanded, MSG_INFO, nullptr);
  if (map_color) gl().PixelTransferi(GL_MAP_COLOR, 0);
  // Residency.
  if (first && img->layout == 1) {
    // The tile joins the ring after its upload, so the eviction made for it could not have chosen
    // it. A reload changes neither its place in the ring nor its no_free mark.
    t->no_free = no_free ? 1 : 0;
    jix::gl::resident_touch(t);
    JIX_GLResidentBytes += t->texture_bytes + t->copy_bytes;
  }
  return 1;
}

// Makes room for a tile's filtered result of the needed size. What the tile holds already is set
// off against it: holding 16384 bytes and needing 65536 asks for 49152 more. The tile itself is
// protected from eviction. As in evict, success can leave the total above the budget when the
// remaining tiles may not be freed.
int JIX_GLResidencyMakeRoom(int budget_mb, int64_t needed, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *t, int action,
                            JIX_ERRSTATE *errstate) {
  if (budget_mb <= 0) return 1;
  const int64_t have = t ? t->filtered_bytes : 0;
  if (have >= needed) return 1;
  const uint64_t limit = static_cast<uint64_t>(budget_mb) << 20;
  if (static_cast<uint64_t>(JIX_GLResidentBytes + needed - have) <= limit) return 1;
  if (!evict(limit, needed - have, ctx, t, MSG_SUPPRESS, errstate)) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  return 1;
}

// ---- Levels and visible tiles -------------------------------------------------

void JIX_GLTileViewMatrix(const JIX_GL_IMAGE *img, double *m, const double *world) {
  double image_to_world[16];
  jix::image_tiles::image_to_world(img->width, img->height, img->order != 0, world, image_to_world);
  // m is both operand and result. The image step is put in front of it, so that afterwards it
  // takes positions in image pixels directly.
  JIX_MMMatMult_d(image_to_world, m, m);
}

int JIX_GLTileLevelForView(const JIX_GL_IMAGE *img, const float *modelview, const float *projection,
                           const float *viewport, int level_limit) {
  return jix::image_tiles::level_for_view(img->world, img->width, img->height, img->level_count, modelview,
                                          projection, viewport, level_limit);
}

int JIX_GLQuadInFrustum(const float *planes, const float *rect) {
  return jix::image_tiles::quad_in_frustum(planes, rect) ? 1 : 0;
}

// Appends the positions of the visible tiles in a block of columns by rows, by testing the block
// and splitting it into quarters. A block outside the view is dropped with one test, so large
// hidden areas cost little. The list may be replaced by a larger one, so callers must reread *list
// afterwards.
void JIX_GLCollectVisibleTiles(const JIX_GL_IMAGE *img, int column, int row, int columns, int rows, int level,
                               const float *planes, int32_t **list, int *count, int *room, int action,
                               JIX_ERRSTATE *errstate) {
  // Neighbouring tiles overlap by their borders, so the grid advances by the tile size less both
  // borders.
  const int dw = img->tile_width - 2 * img->border, dh = img->tile_height - 2 * img->border;
  while (columns > 0 && rows > 0) {
    // Rectangles are tested in pixels of level 0: at level 2, a step of 62 covers 62 << 2 = 248 of
    // them.
    const float sw = static_cast<float>(dw << level), sh = static_cast<float>(dh << level);
    const float rect[4] = {column * sw, row * sh, (column + columns) * sw, (row + rows) * sh};
    if (!JIX_GLQuadInFrustum(planes, rect)) return;
    if (columns == 1 && rows == 1) {
      if (*count >= *room) {
        const int grown = *room * 2;
        auto *more = static_cast<int32_t *>(JIX_MemAllocErrstate(sizeof(int32_t) * 2 * static_cast<size_t>(grown),
                                                                 "Vis tile positions", action, errstate));
        // The old list is still whole and owned by the caller; the positions found so far remain
        // usable.
        if (!more) return;
        std::memcpy(more, *list, sizeof(int32_t) * 2 * static_cast<size_t>(*count));
        JIX_MemFreeErrstate(*list, "Vis tile positions", MSG_INFO, nullptr);
        *list = more;
        *room = grown;
      }
      (*list)[2 * *count] = column * dw;
      (*list)[2 * *count + 1] = row * dh;
      // The position just stored is in pixels of its own level, not scaled like the rectangle,
      // which is the form JIX_GLFindTile is given.
      ++*count;
      return;
    }
    // Five columns split into 2 and 3. A single column gives a left half of 0, and the calls for
    // it end at once at the loop condition.
    const int left = columns / 2, bottom = rows / 2;
    // Bottom-left, bottom-right and top-left, then the top-right part here.
    JIX_GLCollectVisibleTiles(img, column, row, left, bottom, level, planes, list, count, room, action, errstate);
    JIX_GLCollectVisibleTiles(img, column + left, row, columns - left, bottom, level, planes, list, count, room,
                              action, errstate);
    JIX_GLCollectVisibleTiles(img, column, row + bottom, left, rows - bottom, level, planes, list, count, room,
                              action, errstate);
    column += left;
    row += bottom;
    columns -= left;
    rows -= bottom;
  }
}

// Returns the list of x, y pairs, which the caller must free, or null when nothing is visible or
// the first allocation fails. The level indexes img->levels unchecked, so it must be in range.
int32_t *JIX_GLVisibleTilePositions(int32_t **list, int level, const JIX_GL_IMAGE *img, const float *planes,
                                    int *count, int action, JIX_ERRSTATE *errstate) {
  *count = 0;
  // Room is counted in positions of two integers each, so 4096 of them take 32768 bytes.
  int room = 4096;
  *list = static_cast<int32_t *>(
      JIX_MemAllocErrstate(sizeof(int32_t) * 2 * static_cast<size_t>(room), "Vis tile positions", action, errstate));
  if (!*list) return nullptr;
  const JIX_GL_TILE_LEVEL &lv = img->levels[level];
  JIX_GLCollectVisibleTiles(img, 0, 0, lv.across, lv.down, level, planes, list, count, &room, action, errstate);
  if (*count == 0) {
    JIX_MemFreeErrstate(*list, "Vis tile positions", MSG_INFO, nullptr);
    *list = nullptr;
  }
  return *list;
}

JIX_GL_TILE *JIX_GLFindTile(const JIX_GL_IMAGE *img, int level, int x, int y) {
  return jix::image_tiles::find_tile(img, level, x, y);
}

}  // extern "C"

namespace {

// The visible positions of the view's level; false when there are none.
struct Visible {
  int32_t *list = nullptr;
  int count = 0;
  int level = 0;
  // Frees the list on every way out of the functions that use it, early returns included.
  ~Visible() {
    if (list) JIX_MemFreeErrstate(list, "Vis tile positions", MSG_INFO, nullptr);
  }
};

// Finds the level first and then the tiles of that level. The planes are extracted from the matrix
// that includes the image step, so they are in image pixels like the rectangles tested against
// them.
bool visible_tiles(const JIX_GL_IMAGE *img, const JIX_GR_TILE_VIEW_ARGS *v, Visible *out, int action,
                   JIX_ERRSTATE *errstate) {
  double m[16];
  JIX_MMCopyMatrix_d(const_cast<double *>(v->modelview), m);
  JIX_GLTileViewMatrix(img, m, v->world);
  float mvf[16], pf[16];
  for (int i = 0; i < 16; ++i) {
    mvf[i] = static_cast<float>(m[i]);
    pf[i] = static_cast<float>(v->projection[i]);
  }
  if (v->level == -1) {
    // The level comes from the world rectangle under the view's own model-view.
    float m0[16];
    for (int i = 0; i < 16; ++i) m0[i] = static_cast<float>(v->modelview[i]);
    out->level = JIX_GLTileLevelForView(img, m0, pf, v->viewport, static_cast<int>(v->level_cap));
  } else {
    // A given level is brought into range: 9 with 4 levels becomes 3.
    out->level = static_cast<int>(std::clamp<JIX_LONG>(v->level, 0, img->level_count - 1));
  }
  float planes[24];
  JIX_DSExtractFrustum(planes, mvf, pf);
  JIX_GLVisibleTilePositions(&out->list, out->level, img, planes, &out->count, action, errstate);
  return out->count > 0;
}

// Guard of the entry points below: just a multi-resolution image with its level table has tiles to
// look up.
bool tiled(const JIX_GL_IMAGE *img) { return img && img->kind == 0 && img->layout == 1 && img->levels; }

}  // namespace

extern "C" {

// Marks the tiles in view as stale, so that they will be asked for again, and frees the ones
// without that mark on all levels. A tile still stale from an earlier call survives too, even when
// it is out of view now.
void JIX_GLComputeVisibleTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                               JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  const auto *v = static_cast<const JIX_GR_TILE_VIEW_ARGS *>(view);
  if (!tiled(img) || !v) return;
  Visible vis;
  visible_tiles(img, v, &vis, action, errstate);
  for (int i = 0; i < vis.count; ++i)
    if (JIX_GL_TILE *t = JIX_GLFindTile(img, vis.level, vis.list[2 * i], vis.list[2 * i + 1])) {
      t->stale = 1;
      t->requested = 0;
    }
  for (int l = 0; l < img->level_count; ++l) {
    JIX_GL_TILE_LEVEL &lv = img->levels[l];
    // The tiles are gathered first and freed afterwards, because freeing one changes the ring that
    // is being walked.
    std::vector<JIX_GL_TILE *> gone;
    if (JIX_GL_TILE *head = lv.ring) {
      JIX_GL_TILE *t = head;
      do {
        if (!t->stale) gone.push_back(t);
        t = t->next;
      } while (t != head);
    }
    for (JIX_GL_TILE *t : gone) JIX_GLTileFree(t, ctx, action, errstate);
  }
}

// Returns an array of the tile rectangles the program should supply, which the caller must free,
// or null with a count of 0 when there are none. With mark set, the tiles are noted as requested,
// and the next query leaves them out unless all_visible is set.
void *JIX_GLQueryRequiredTiles(JIX_DS_CONTEXT *ctx, void *image, const void *view, int action,
                               JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  const auto *v = static_cast<const JIX_GR_TILE_VIEW_ARGS *>(view);
  if (v && v->count) *v->count = 0;
  if (!tiled(img) || !v) return nullptr;
  Visible vis;
  if (!visible_tiles(img, v, &vis, action, errstate)) return nullptr;
  auto *out = static_cast<JIX_GL_REQUIRED_TILE *>(JIX_MemAllocErrstate(
      sizeof(JIX_GL_REQUIRED_TILE) * static_cast<size_t>(vis.count), "Required Tiles", action, errstate));
  if (!out) return nullptr;
  int n = 0;
  for (int i = 0; i < vis.count; ++i) {
    const int x = vis.list[2 * i], y = vis.list[2 * i + 1];
    JIX_GL_TILE *t = JIX_GLFindTile(img, vis.level, x, y);
    // A tile is needed when it has no record, or when its texels are absent or stale and nobody
    // has been asked for them yet.
    const bool required = v->all_visible || !t || ((!t->texture || t->stale) && !t->requested);
    if (!required) continue;
    // A scratch tile supplies the rectangle and borders, so that a query without mark creates no
    // tiles.
    JIX_GL_TILE probe{};
    JIX_GLTileRect(img, &probe, vis.level, x, y);
    JIX_GLTileBorders(img, &probe, vis.level);
    // The rectangle includes the borders: x 62 and width 62 with one pixel on both sides are
    // reported as x 61 and width 64.
    out[n++] = {probe.x - probe.left, probe.y - probe.bottom, probe.width + probe.left + probe.right,
                probe.height + probe.bottom + probe.top, vis.level};
    if (v->mark) {
      // The record has to exist for the request to be remembered, even though it has no texture
      // yet.
      if (!t) t = JIX_GLTileCreate(errstate, action, img, ctx, vis.level, x, y);
      if (t) t->requested = 1;
    }
  }
  if (v->count) *v->count = n;
  if (n == 0) {
    JIX_MemFreeErrstate(out, "Required Tiles", MSG_INFO, nullptr);
    return nullptr;
  }
  return out;
}

// ---- The tile data protocol -------------------------------------------------

int JIX_GLCheckTileRequest(const JIX_GL_IMAGE *img, int level, int x, int y, int width, int height, int action,
                           JIX_ERRSTATE *errstate) {
  return jix::image_tiles::check_request(img, level, x, y, width, height, action, errstate) ? 1 : 0;
}

}  // extern "C"

namespace {

// The tiles an accepted request covers, with the data sizes of a tile.
struct Range : jix::image_tiles::Range {
  // Tile size without borders; multiplied by a column or row of the range, it gives the tile's
  // position.
  int dw, dh;
};

Range range_of(const JIX_GL_IMAGE *img, int level, int x, int y, int width, int height) {
  Range r{{jix::image_tiles::request_range(img, level, x, y, width, height)}, 0, 0};
  r.dw = img->tile_width - 2 * img->border;
  r.dh = img->tile_height - 2 * img->border;
  return r;
}

// Looks at the first tile of the range alone, which is enough because its callers have passed
// single_tile_request.
JIX_GL_TILE *tile_of_request(JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, const JIX_GR_TILE_RECT_ARGS *r, bool create,
                             int action, JIX_ERRSTATE *errstate) {
  const Range g = range_of(img, static_cast<int>(r->level), static_cast<int>(r->x), static_cast<int>(r->y),
                           static_cast<int>(r->width), static_cast<int>(r->height));
  const int x = g.c0 * g.dw, y = g.r0 * g.dh;
  JIX_GL_TILE *t = JIX_GLFindTile(img, static_cast<int>(r->level), x, y);
  if (!t && create) t = JIX_GLTileCreate(errstate, action, img, ctx, static_cast<int>(r->level), x, y);
  return t;
}

// The refusal of SetTileLoaded and TileDataLoaded for more than one tile,
// then the request check.
bool single_tile_request(const JIX_GL_IMAGE *img, const JIX_GR_TILE_RECT_ARGS *r, int action,
                         JIX_ERRSTATE *errstate) {
  // The tile size compared here includes both borders, so a rectangle as reported by
  // JIX_GLQueryRequiredTiles fits.
  if (r->width > img->tile_width || r->height > img->tile_height) {
    JIX_MessageSyscode2(JIX_M_GR2_IMAGENOMULTITILES, 0, 0, action, errstate, "TileDataLoaded");
    return false;
  }
  return JIX_GLCheckTileRequest(img, static_cast<int>(r->level), static_cast<int>(r->x), static_cast<int>(r->y),
                                static_cast<int>(r->width), static_cast<int>(r->height), action, errstate) != 0;
}

}  // namespace

extern "C" {

// Marks a tile as under way without giving it texels, creating its record if necessary.
// JIX_GLQueryRequiredTiles then passes over it, and JIX_GLTileDataLoaded answers 1 for it.
int JIX_GLSetTileLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  const auto *r = static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect);
  if (!tiled(img) || !r || !single_tile_request(img, r, action, errstate)) return 0;
  JIX_GL_TILE *t = tile_of_request(ctx, img, r, true, action, errstate);
  if (!t) return 0;
  t->requested = 1;
  return 1;
}

int JIX_GLTileDataLoaded(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  const auto *r = static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect);
  if (!tiled(img) || !r || !single_tile_request(img, r, action, errstate)) return 0;
  const JIX_GL_TILE *t = tile_of_request(ctx, img, r, false, action, errstate);
  // A request under way counts as loaded. The lookup does not create a tile, so asking has no side
  // effect on the image.
  return t && (t->texture || t->requested) ? 1 : 0;
}

// Spreads one block of supplied data over the tiles it covers, creating the ones that do not exist
// and loading them row by row. If a tile fails the result is 0, but the tiles before it stay
// loaded.
int JIX_GLSetTileData(JIX_DS_CONTEXT *ctx, void *image, const void *desc, JIX_MEMINT shader, const void *args,
                      int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  const auto *d = static_cast<const JIX_GR_IMAGE_DESC *>(desc);
  const auto *a = static_cast<const JIX_GR_TILE_DATA_ARGS *>(args);
  if (!tiled(img) || !d || !a) return 0;
  const int level = static_cast<int>(a->level), x = static_cast<int>(a->x), y = static_cast<int>(a->y);
  const int width = static_cast<int>(a->width), height = static_cast<int>(a->height);
  if (!JIX_GLCheckTileRequest(img, level, x, y, width, height, action, errstate)) return 0;
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  // A copy in main memory is kept just for a shader, and then when it is flagged, when the library
  // has no shaders, or when a filter chain has no framebuffer objects to run on.
  const bool keep_copy =
      shader != 0 && (a->shader_flag || !e || !e->has_shaders || (a->filter_chain && !e->has_framebuffer_object));
  const Range g = range_of(img, level, x, y, width, height);
  int source_y = 0;
  for (int row = g.r0; row < g.r1; ++row) {
    int source_x = 0;
    JIX_GL_TILE *last = nullptr;
    for (int column = g.c0; column < g.c1; ++column) {
      const int tx = column * g.dw, ty = row * g.dh;
      JIX_GL_TILE *t = JIX_GLFindTile(img, level, tx, ty);
      if (!t) t = JIX_GLTileCreate(errstate, action, img, ctx, level, tx, ty);
      if (!t) return 0;
      if (!JIX_GLTileLoad(t, source_y, ctx, img, d, static_cast<int>(a->pinned), source_x,
                          static_cast<int>(a->budget_mb), static_cast<int>(a->interpolate), keep_copy ? 1 : 0,
                          action, errstate))
        return 0;
      // The next tile's data begins at its left border, inside the part just read. With border 1
      // and width 62, a block from the image's edge is read at 0, 61 and 123: the first step is
      // shorter because the tile at x 0 has no left border of its own.
      source_x += t->width - (t->x == 0 ? img->border : 0);
      last = t;
    }
    // The same step for rows, taken from the last tile loaded because the tiles of a row share
    // their height.
    if (last) source_y += last->height - (last->y == 0 ? img->border : 0);
  }
  return 1;
}

int JIX_GLDeleteTileData(JIX_DS_CONTEXT *ctx, void *image, const void *rect, int action, JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  const auto *r = static_cast<const JIX_GR_TILE_RECT_ARGS *>(rect);
  if (!tiled(img) || !r) return 0;
  bool failed = false;
  if (r->all) {
    for (int l = 0; l < img->level_count; ++l)
      while (JIX_GL_TILE *t = img->levels[l].ring)
        if (!JIX_GLTileFree(t, ctx, MSG_SUPPRESS, errstate)) {
          failed = true;
          // Without this the loop would meet the same tile at the head of the ring for ever, as it
          // relies on the free to unlink it.
          break;
        }
    // Lets the next tile choose the image's format afresh, so that new data may have other
    // channels or another type.
    img->pixel_format = 0;
  } else {
    const int level = static_cast<int>(r->level), x = static_cast<int>(r->x), y = static_cast<int>(r->y);
    const int width = static_cast<int>(r->width), height = static_cast<int>(r->height);
    if (!JIX_GLCheckTileRequest(img, level, x, y, width, height, action, errstate)) return 0;
    // Tiles in the range that do not exist are skipped and do not count as failures. A free that
    // fails does not stop the others; the error is reported once at the end.
    const Range g = range_of(img, level, x, y, width, height);
    for (int row = g.r0; row < g.r1; ++row)
      for (int column = g.c0; column < g.c1; ++column)
        if (JIX_GL_TILE *t = JIX_GLFindTile(img, level, column * g.dw, row * g.dh))
          if (!JIX_GLTileFree(t, ctx, MSG_SUPPRESS, errstate)) failed = true;
  }
  if (failed) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  return 1;
}

}  // extern "C"
