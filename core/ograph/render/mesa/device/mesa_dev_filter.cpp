// Image filters in software: the samples of a tile or of an untiled image
// become a floating-point RGBA array, go through the FILTER method of each
// shader of the image's SHADER (one shader or a filter chain), and are then
// loaded into the texture for drawing or handed back to the program.
//
// The filters always start from the unfiltered samples: a tile's own copy
// of its data, or the record's private copy of an untiled image's data.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "ograph/render/image_filter.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"

namespace {

using namespace jix::image_filter;

// The code 0 to 3 is the one callers pass as out_type or data_type; a code outside that range
// falls back to unsigned bytes.
GLenum out_gl_type(int out) {
  static const GLenum kTypes[4] = {GL_UNSIGNED_BYTE, GL_SHORT, GL_FLOAT, GL_UNSIGNED_SHORT};
  return kTypes[out < 0 || out > 3 ? 0 : out];
}

// Picks the unfiltered samples and describes them to the filters. A tile's copy includes its
// borders, so its size is left + w + right by bottom + h + top, while an untiled image has none
// and prefers the private copy over the program's own data.
bool find_source(const JIX_GR_IMAGE_CACHE *img, const JIX_GR_TILE *tile, Source *s) {
  if (img->layout == 1) {
    // The caller gives up on this before its stamp record exists, so a tile without a copy is
    // looked at again at the next draw.
    if (!tile || !tile->tile_copy) return false;
    *s = source_of(img->desc, tile->tile_copy, tile->left + tile->w + tile->right,
                   tile->bottom + tile->h + tile->top, true);
    return true;
  }
  const UCHAR *data = img->filter_source ? img->filter_source : img->desc.data;
  if (!data) return false;
  *s = source_of(img->desc, data, img->width, img->height, false);
  return true;
}

// Uploads the filtered bytes (4 x cols x rows, pixel interleaved) into the
// tile's texture, or into every piece of an untiled texture image.
void upload_filtered(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, UCHAR *bytes, int cols,
                     int rows, int interpolate, int budget_mb, JIX_ERRSTATE *errstate) {
  // The upload must see four-channel bytes without a palette, but the real record has to keep
  // describing the unfiltered samples. The changes therefore go into a local copy, and at most
  // filter_mode is carried back.
  JIX_GR_IMAGE_CACHE work = *img;
  work.gl_format = 0;
  work.channels = 4;
  work.palette_ref = nullptr;
  JIX_GR_IMAGE_DESC d = filtered_desc(img->desc, bytes, cols, rows);
  work.desc.data_type = JIX_TYP_BYTE;
  work.desc.channels = 4;
  if (img->layout == 1) {
    JIX_MesaUploadTile(ctx, tile, &work, &d, tile->pinned, 0, 0, budget_mb, interpolate, 0, MSG_SUPPRESS, errstate);
    img->filter_mode = work.filter_mode;
    return;
  }
  // The pieces can be reloaded only when the filters kept the image's size, since their positions
  // are those of the unfiltered image.
  if (!ctx || ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR) || img->kind != 0 || img->width != cols ||
      img->height != rows || !img->levels)
    return;
  JIX_GR_TILE_LEVEL &lv = img->levels[0];
  JIX_GR_TILE *t = lv.ring;
  // The count ends the walk, not a null link. Each piece is loaded from its position less its
  // border: with x 256 and left 1, its samples start at column 255.
  for (int i = 0; i < lv.columns * lv.rows; ++i, t = t ? t->next : nullptr) {
    if (!t) {
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in SetImageData");
      return;
    }
    if (!JIX_MesaUploadTile(ctx, t, &work, &d, 0, t->x - t->left, t->y - t->bottom, 0, 0, 0, MSG_SUPPRESS, errstate))
      return;
  }
  // Reached only when each piece was loaded; an earlier return leaves the mode as it was.
  img->filter_mode = 0;
}

}  // namespace

// A null result means drawing: the stamp is checked and the outcome goes into the texture.
// Otherwise the filters run regardless of the stamp, the texture is left alone and *result
// receives a new array, or stays null on failure.
void JIX_MesaApplyImageFilters(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, JIX_HVID shader,
                               int chain, int stamp, int interpolate, int budget_mb, int read_position, int out_type,
                               JIX_VPTR *result, int action, JIX_ERRSTATE *errstate) {
  (void)action;
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const bool read = result != nullptr;
  if (read) *result = nullptr;
  if (!img) return;
  const bool tiled = img->layout == 1;
  if (tiled && !tile) return;
  // Tiles are filtered one by one, so each keeps its own stamp; an untiled image has one for all
  // its pieces.
  int *kept_stamp = tiled ? &tile->filter_stamp : &img->filter_stamp;
  int *kept_valid = tiled ? &tile->filter_valid : &img->filter_valid;
  // With a valid kept stamp of 7, a draw with stamp 7 ends here and one with 8 filters again.
  if (!read && *kept_valid && *kept_stamp == stamp) return;
  if (!JIX_ObjValidate(shader, MSG_RET)) return;
  Source src;
  if (!find_source(img, tile, &src) || src.cols <= 0 || src.rows <= 0) return;

  // The stamp is recorded however the filters end, so that a failing
  // filter is not run again at every draw.
  struct Record {
    // False when reading, so that a read never makes a later draw believe its texture is already
    // filtered.
    bool on;
    int *stamp_out, *valid_out, stamp;
    ~Record() {
      if (on) {
        *stamp_out = stamp;
        *valid_out = 1;
      }
    }
  } record{!read, kept_stamp, kept_valid, stamp};

  // Type 2 is float, which the cast below relies on.
  Temp image(make_rgba(2, src.cols, src.rows, MSG_SUPPRESS, errstate));
  if (!image.v) return;
  fill_filter_image(src, reinterpret_cast<float *>(array_data(image.v)));

  if (!run_filters(shader, chain, read, read_position, image, src.cols, src.rows, errstate)) return;

  if (read) {
    // The filters saw the borders too, so that edge samples had neighbours, but the program gets
    // the inside only: with left 1, w 254 and right 1, columns 1 to 254 of 256.
    if (tiled)
      *result = read_region(image, src.cols, src.rows, tile->left, tile->bottom, tile->w, tile->h, out_type, false,
                            errstate);
    else
      *result = read_region(image, src.cols, src.rows, 0, 0, src.cols, src.rows, out_type, false, errstate);
    return;
  }

  // Draw: bytes in place of the floats, then into the texture.
  UCHAR *bytes = bytes_in_place(image.v, static_cast<size_t>(src.cols) * src.rows * 4, false);
  // The bytes lie in the storage of image, which must therefore live until the upload returns.
  upload_filtered(ctx, img, tile, bytes, src.cols, src.rows, interpolate, budget_mb, errstate);
}

// Returns a new array of the tile's inside, or null without a texture. The tile's texture stays
// bound afterwards.
JIX_VPTR JIX_MesaReadTileTexels(JIX_GR_TILE *tile, int out_type, int action, JIX_ERRSTATE *errstate) {
  if (!tile || !tile->texture) return nullptr;
  const int tw = tile->texture_width, th = tile->texture_height;
  Temp all(make_rgba(out_type, tw, th, action, errstate));
  if (!all.v) return nullptr;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tile->texture));
  // The offsets below assume rows without padding; an alignment of 8 would pad byte rows of odd
  // width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, out_gl_type(out_type), array_data(all.v));
  // Without borders or unused texels the whole array is the answer and no second one is needed.
  if (tile->w == tw && tile->h == th) return all.release();
  // glGetTexImage cannot fetch a part, so the inside is cut out here. With tw 64, left 1 and
  // bottom 1, the first row starts at texel 65.
  JIX_VPTR own = make_rgba(out_type, tile->w, tile->h, action, errstate);
  if (!own) return nullptr;
  const size_t px = 4 * static_cast<size_t>(out_size(out_type));
  const UCHAR *in = array_data(all.v);
  UCHAR *o = array_data(own);
  for (int y = 0; y < tile->h; ++y)
    std::memcpy(o + static_cast<size_t>(y) * tile->w * px,
                in + (static_cast<size_t>(y + tile->bottom) * tw + tile->left) * px,
                static_cast<size_t>(tile->w) * px);
  return own;
}

void JIX_MesaFilterAndBindTile(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, JIX_HVID shader,
                               int chain, int stamp, int interpolate, int budget_mb, int action,
                               JIX_ERRSTATE *errstate) {
  if (!tile) return;
  if (shader)
    JIX_MesaApplyImageFilters(ctx, img, tile, shader, chain, stamp, interpolate, budget_mb, -1, 0, nullptr, action,
                              errstate);
  // Bound last, because the upload may leave another binding, and also when the filters failed.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tile->texture));
}

namespace {

// Reads one tile (or, for an untiled image with a SHADER, the whole image)
// filtered or as its texels.
JIX_VPTR read_one(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *t, const JIX_GR_READ_FILTERED_ARGS &a,
                  JIX_ERRSTATE *errstate) {
  const int out = static_cast<int>(a.data_type);
  if (!a.shader) return JIX_MesaReadTileTexels(t, out, MSG_SUPPRESS, errstate);
  JIX_VPTR r = nullptr;
  // The stamp and interpolation are passed as 0 because a read uses neither.
  JIX_MesaApplyImageFilters(ctx, img, t, a.shader, static_cast<int>(a.filter_chain), 0, 0,
                            static_cast<int>(a.budget_mb), static_cast<int>(a.read_position), out, &r, MSG_SUPPRESS,
                            errstate);
  return r;
}

}  // namespace

// Returns a new array owned by the caller, or null. An untiled image is read whole, and the
// rectangle and level in the arguments count only for a tiled one.
void *JIX_MesaReadFilteredData(JIX_DS_CONTEXT *ctx, void *image, const void *args, int action,
                               JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  if (!img || !args || img->kind == 1 || !img->levels) return nullptr;
  if (ctx && (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR))) return nullptr;
  const auto &a = *static_cast<const JIX_GR_READ_FILTERED_ARGS *>(args);
  const int out_type = a.data_type < 0 || a.data_type > 3 ? 0 : static_cast<int>(a.data_type);
  // The copy carries the limited type, so that the parts and the array they are placed in have the
  // same sample size: a data_type of 9 is read as 0 throughout.
  JIX_GR_READ_FILTERED_ARGS rd = a;
  rd.data_type = out_type;
  const int es = out_size(out_type);

  if (img->layout != 1) {
    // Untiled: filters run over the whole image at once.
    if (a.shader) return read_one(ctx, img, nullptr, rd, errstate);
    const JIX_GR_TILE_LEVEL &lv = img->levels[0];
    const int n = lv.columns * lv.rows;
    if (n == 1) {
      if (!lv.ring) {
        JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in ReadFilteredData");
        return nullptr;
      }
      return read_one(ctx, img, lv.ring, rd, errstate);
    }
    Temp out(make_rgba(out_type, img->width, img->height, MSG_SUPPRESS, errstate));
    if (!out.v) return nullptr;
    JIX_GR_TILE *t = lv.ring;
    for (int i = 0; i < n; ++i, t = t ? t->next : nullptr) {
      if (!t) {
        JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in ReadFilteredData");
        return nullptr;
      }
      // Each part is freed at the end of its turn, and one failing part abandons the whole read.
      Temp part(read_one(ctx, img, t, rd, errstate));
      if (!part.v) return nullptr;
      place(out.v, part.v, t->x, t->y, es);
    }
    return out.release();
  }

  const int x = static_cast<int>(a.x), y = static_cast<int>(a.y), w = static_cast<int>(a.width),
            h = static_cast<int>(a.height), n = static_cast<int>(a.level);
  if (!JIX_MesaCheckTileRect(img, x, y, w, h, n, action, errstate)) return nullptr;
  // The ends are exclusive: columns c0 to c1 - 1 and rows r0 to r1 - 1.
  int c0, c1, r0, r1;
  JIX_MesaTileRange(img, x, y, w, h, n, &c0, &c1, &r0, &r1);
  const int b = img->border, lw = img->width >> n, lh = img->height >> n;
  // Neighbouring tiles advance by their inside: a tile width of 256 with border 1 gives a step of
  // 254.
  const int sx = img->tile_width - 2 * b, sy = img->tile_height - 2 * b;
  // The requested rectangle includes a border on each side that does not touch the level's edge,
  // and the result drops it. With border 1 and level width 1000, x 253 and w 256 give 254 columns,
  // while x 0 and w 255 lose only the right one and also give 254.
  const int ow = w - (x > 0 ? b : 0) - (x + w < lw ? b : 0);
  const int oh = h - (y > 0 ? b : 0) - (y + h < lh ? b : 0);
  const bool several = c1 - c0 > 1 || r1 - r0 > 1;
  Temp out;
  // A size of at least 1 keeps the array valid when the borders use up the rectangle.
  if (several) {
    // Zero filled: tiles without data leave their part zero.
    out.reset(make_rgba(out_type, ow > 0 ? ow : 1, oh > 0 ? oh : 1, MSG_SUPPRESS, errstate));
    if (!out.v) return nullptr;
  }
  for (int r = r0; r < r1; ++r) {
    for (int c = c0; c < c1; ++c) {
      JIX_GR_TILE *t = JIX_MesaFindTile(img, n, c * sx, r * sy);
      // A tile not loaded is skipped, also when a shader is given; if it was the only one, the
      // result is null.
      if (!t || !t->texture) continue;
      Temp part(read_one(ctx, img, t, rd, errstate));
      if (!part.v) return nullptr;
      JIX_MesaTileRingInsert(t);
      if (!several) return part.release();
      // Positions count from the first tile read: with c0 2 and a step of 254, a tile at x 762
      // goes to column 254.
      place(out.v, part.v, t->x - c0 * sx, t->y - r0 * sy, es);
    }
  }
  return out.release();
}
