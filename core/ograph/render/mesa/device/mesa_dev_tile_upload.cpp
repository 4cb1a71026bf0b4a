// Texel upload of one image tile and the process-wide tile-texture cache.
//
// The renderer has no paletted textures: colour-index samples are expanded
// through the destination's palette into RGB texels here, and
// luminance-alpha samples into RGBA while a palette is set.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"

namespace {

// Copies one tile's samples out of an image descriptor into a GL texture and keeps the
// process-wide count and order of tile textures. An upload fixes the image's GL formats if none
// are set, builds a padded staging buffer unless the source already has the texture's exact
// layout, and expands samples through the palette where needed. A new tile of a tiled image then
// makes room within the budget, and joins the ring and the byte count only after its texture is
// filled. The ring and the count are shared by all images, so an upload for one image can evict
// tiles of another.
constexpr const char *kTexels = "Mesa image texels";

// The cache: bytes in use and the most recently used tile of the ring.
JIX_ULONG g_bytes = 0;
JIX_GR_TILE *g_mru = nullptr;

// Bytes per sample in the source. The cases must agree with gl_type_of, or GL would read the
// staging buffer with the wrong stride.
int sample_size(JIX_LONG type) {
  switch (type) {
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_FLOAT: return 4;
    default: return 1;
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

// Runs while gl_format is 0, so later tiles of the image reuse the first tile's choice. Three
// channels with internal_type 2 give GL_RGB16F_ARB and 3 * 2 = 6 bytes per texel; that size
// describes the texture, not the source samples.
void choose_formats(JIX_GR_IMAGE_CACHE *img, const JIX_GR_IMAGE_DESC *d) {
  const int q = d->internal_type == 2 ? 1 : d->internal_type == 3 ? 2 : 0;
  static const GLenum kInternal[4][3] = {
      {GL_LUMINANCE8, GL_LUMINANCE16F_ARB, GL_LUMINANCE32F_ARB},
      {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA32F_ARB},
      {GL_RGB8, GL_RGB16F_ARB, GL_RGB32F_ARB},
      {GL_RGBA8, GL_RGBA16F_ARB, GL_RGBA32F_ARB}};
  static const GLenum kFormat[4] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
  const int nc = d->channels < 1 ? 1 : d->channels > 4 ? 4 : static_cast<int>(d->channels);
  const int per = q == 0 ? 1 : q == 1 ? 2 : 4;
  if (nc == 1 && d->format == 1) {
    img->gl_format = GL_COLOR_INDEX;
    img->gl_internal_format = GL_RGB8;  // expanded through the palette at upload
    img->bytes_per_texel = 1;
  } else {
    img->gl_format = static_cast<int>(kFormat[nc - 1]);
    img->gl_internal_format = static_cast<int>(kInternal[nc - 1][q]);
    img->bytes_per_texel = nc * per;
  }
  img->gl_type = static_cast<int>(gl_type_of(d->data_type));
  img->desc.channels = d->channels;
  img->desc.data_type = d->data_type;
  img->desc.format = d->format;
  img->desc.interleave = d->interleave;
  img->desc.internal_type = d->internal_type;
}

// n counts samples, not bytes. Using memcpy means that neither pointer has to be aligned to the
// sample size.
void copy_samples(UCHAR *dst, const UCHAR *src, size_t n, int ss) {
  // Units of the sample size; the compiler turns these into plain moves.
  switch (ss) {
    case 2:
      for (size_t i = 0; i < n; ++i) std::memcpy(dst + 2 * i, src + 2 * i, 2);
      break;
    case 4:
      for (size_t i = 0; i < n; ++i) std::memcpy(dst + 4 * i, src + 4 * i, 4);
      break;
    default: std::memcpy(dst, src, n * static_cast<size_t>(ss)); break;
  }
}

}  // namespace

// Only forgets the totals and the head; no tile or texture is freed.
void JIX_MesaTileCacheReset(void) {
  g_bytes = 0;
  g_mru = nullptr;
}

JIX_ULONG JIX_MesaTileCacheBytes(void) { return g_bytes; }
JIX_GR_TILE *JIX_MesaTileCacheMostRecent(void) { return g_mru; }

// Stops at 0, since the unsigned count would otherwise wrap: taking 300 from 200 leaves 0.
void JIX_MesaTileCacheSubtract(JIX_ULONG n) { g_bytes = n > g_bytes ? 0 : g_bytes - n; }

void JIX_MesaTileRingRemove(JIX_GR_TILE *t) {
  // A null lru_next means the tile is not on the ring, so removing it twice does no harm.
  if (!t || !t->lru_next) return;
  if (t->lru_next == t) {
    if (g_mru == t) g_mru = nullptr;
  } else {
    t->lru_prev->lru_next = t->lru_next;
    t->lru_next->lru_prev = t->lru_prev;
    // The head falls back to the tile used just before the removed one.
    if (g_mru == t) g_mru = t->lru_prev;
  }
  t->lru_next = t->lru_prev = nullptr;
}

void JIX_MesaTileRingInsert(JIX_GR_TILE *t) {
  if (!t || g_mru == t) return;
  if (t->lru_next) JIX_MesaTileRingRemove(t);
  if (!g_mru) {
    t->lru_next = t->lru_prev = t;
  } else {
    // The ring is circular, so the tile after the most recent one is the oldest. After inserting
    // A, B and C, C is followed by A; inserting A again makes it the head and leaves B as the
    // oldest.
    JIX_GR_TILE *after = g_mru->lru_next;
    t->lru_prev = g_mru;
    t->lru_next = after;
    g_mru->lru_next = t;
    after->lru_prev = t;
  }
  g_mru = t;
}

// Returns 1 when the tile has its texture and 0 otherwise. sx and sy are the tile's first source
// texel, borders included, and the tile's own extent must fit in its texture size.
int JIX_MesaUploadTile(JIX_DS_CONTEXT *ctx, JIX_GR_TILE *t, JIX_GR_IMAGE_CACHE *img, JIX_GR_IMAGE_DESC *d,
                       int pinned, int sx, int sy, int budget_mb, int filter, int keep_copy, int action,
                       JIX_ERRSTATE *errstate) {
  if (!t || !img || !d) return 0;
  if (d->data_type == 0) d->data_type = JIX_TYP_BYTE;
  if (img->gl_format == 0) choose_formats(img, d);
  img->channels = static_cast<int>(d->channels);
  const bool tiled = img->layout == 1;
  const int nc = static_cast<int>(d->channels), ss = sample_size(d->data_type);
  const int cols = t->left + t->w + t->right, rows = t->bottom + t->h + t->top;
  const int tw = t->texture_width, th = t->texture_height;
  const size_t pix = static_cast<size_t>(nc) * static_cast<size_t>(ss);
  const size_t dst_row = static_cast<size_t>(tw) * pix;
  if (!d->data) return 0;
  // Colour-index tiles keep their indices to expand them again after a
  // palette change.
  if (tiled && d->format == 1 && nc == 1 && d->data != t->tile_copy) keep_copy = 1;

  UCHAR *texels = nullptr;
  bool owned = false;
  const char *purpose = kTexels;
  // The caller's buffer goes to GL directly only if it matches the texture byte for byte: a 256
  // texel RGB byte texture needs a row_length of 768. Such a buffer is not owned and is never
  // freed here.
  if (static_cast<size_t>(d->row_length) == dst_row && d->height == th && cols == tw && rows == th &&
      d->interleave == 0 && !keep_copy && sx == 0 && sy == 0) {
    texels = d->data;
  } else {
    if (d->interleave < 0 || d->interleave > 2) return 0;
    texels = static_cast<UCHAR *>(
        JIX_MemAllocErrstate(dst_row * static_cast<size_t>(th), "GL image texels", action, errstate));
    if (!texels) return 0;
    owned = true;
    UCHAR *copy = nullptr;
    if (tiled && keep_copy) {
      // The old copy is freed before the source is read, so a caller that uploads from tile_copy
      // itself must pass keep_copy as 0. Its bytes leave the count here, and zeroing copy_bytes
      // keeps them from being taken off again.
      if (t->tile_copy) {
        JIX_MemFree(t->tile_copy, "Tile Copy", MSG_RET);
        t->tile_copy = nullptr;
        JIX_MesaTileCacheSubtract(static_cast<JIX_ULONG>(t->copy_bytes));
        t->copy_bytes = 0;
      }
      const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(cols) * pix;
      copy = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes ? bytes : 1, "Tile Copy", action, errstate));
      if (!copy) {
        JIX_MemFree(texels, kTexels, MSG_RET);
        return 0;
      }
      t->tile_copy = copy;
    }
    const size_t rl = static_cast<size_t>(d->row_length);
    const size_t crow = static_cast<size_t>(cols) * pix;
    for (int r = 0; r < rows; ++r) {
      UCHAR *out = texels + static_cast<size_t>(r) * dst_row;
      if (d->interleave == 0) {
        const UCHAR *in = d->data + static_cast<size_t>(sy + r) * rl + static_cast<size_t>(sx) * pix;
        copy_samples(out, in, static_cast<size_t>(cols) * static_cast<size_t>(nc), ss);
        if (copy) std::memcpy(copy + static_cast<size_t>(r) * crow, in, crow);
      } else {
        for (int c = 0; c < nc; ++c) {
          const size_t src_row = d->interleave == 1 ? static_cast<size_t>(sy + r) * nc + c
                                                    : static_cast<size_t>(c) * d->height + sy + r;
          const UCHAR *in = d->data + src_row * rl + static_cast<size_t>(sx) * ss;
          for (int i = 0; i < cols; ++i)
            std::memcpy(out + (static_cast<size_t>(i) * nc + c) * ss, in + static_cast<size_t>(i) * ss,
                        static_cast<size_t>(ss));
          if (copy) {
            // Line interleave: one sub-row per channel; plane: a block per channel.
            const size_t sub = static_cast<size_t>(cols) * ss;
            // The copy keeps the source's interleave but has no padding, so its rows are shorter
            // than those of the staging buffer whenever cols is below the texture width.
            UCHAR *to = d->interleave == 1 ? copy + (static_cast<size_t>(r) * nc + c) * sub
                                           : copy + (static_cast<size_t>(c) * rows + r) * sub;
            std::memcpy(to, in, sub);
          }
        }
      }
    }
    // Edges: repeat the last column and row so that clamped sampling at
    // the tile's edge does not read undefined texels.
    const int spare = img->border > 1 ? img->border : 1;
    // The row step below repeats this many columns, so the corner beyond the last column and row
    // is filled too. With 93 columns and border 1, one extra column makes it 94.
    int filled_cols = cols;
    if (cols < tw && cols > 0) {
      const int upto = cols + spare < tw ? cols + spare : tw;
      for (int r = 0; r < rows; ++r) {
        UCHAR *row = texels + static_cast<size_t>(r) * dst_row;
        const UCHAR *last = row + static_cast<size_t>(cols - 1) * pix;
        for (int i = cols; i < upto; ++i) std::memcpy(row + static_cast<size_t>(i) * pix, last, pix);
      }
      filled_cols = upto;
    }
    if (rows < th && rows > 0) {
      const int upto = rows + spare < th ? rows + spare : th;
      const UCHAR *last = texels + static_cast<size_t>(rows - 1) * dst_row;
      for (int r = rows; r < upto; ++r)
        std::memcpy(texels + static_cast<size_t>(r) * dst_row, last, static_cast<size_t>(filled_cols) * pix);
    }
    if (copy) t->copy_bytes = static_cast<int>(static_cast<size_t>(rows) * static_cast<size_t>(cols) * pix);
  }

  // A tile that already has a texture keeps its name and gets new contents. is_new also decides
  // whether a failure deletes the name.
  const bool is_new = t->texture == 0;
  GLuint name = static_cast<GLuint>(t->texture);
  if (is_new) glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);

  // Captures by reference, so it frees whichever buffer texels points to at that moment under its
  // current purpose. It does not free the lookup table; callers holding one must do that first.
  auto fail = [&]() -> int {
    if (is_new) glDeleteTextures(1, &name);
    if (owned) JIX_MemFree(texels, purpose, MSG_RET);
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  };

  GLenum format = static_cast<GLenum>(img->gl_format), internal = static_cast<GLenum>(img->gl_internal_format);
  const GLenum type = static_cast<GLenum>(img->gl_type);
  size_t texel_bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * static_cast<size_t>(img->bytes_per_texel);
  UCHAR *rgb = nullptr;
  UCHAR *lut = nullptr;
  int lut_owned = 0;
  const bool ci = format == GL_COLOR_INDEX;
  // Limited to byte samples because the luminance value is used directly as an index into the
  // table.
  const bool la_pal = format == GL_LUMINANCE_ALPHA && ctx && ctx->palette != 0 && type == GL_UNSIGNED_BYTE;
  if (ci || la_pal) {
    JIX_LONG n = 0;
    // 256 entries of three bytes cover each byte index; index 255 reads bytes 765 to 767.
    if (ctx) JIX_DSGetCurrentLUT(ctx, 256, &lut, &n, &lut_owned, MSG_SUPPRESS, errstate);
    if (!lut) return fail();
    if (!img->palette_ref) img->palette_ref = JIX_igCreatePaletteRef(ctx->palette);
    const int out_nc = ci ? 3 : 4;
    const size_t total = static_cast<size_t>(tw) * static_cast<size_t>(th);
    rgb = static_cast<UCHAR *>(JIX_MemAllocErrstate(total * out_nc, "tmp RGB texture", MSG_SUPPRESS, errstate));
    if (!rgb) {
      if (lut_owned) JIX_MemFree(lut, "lut", MSG_RET);
      return fail();
    }
    std::memset(rgb, 0, total * out_nc);
    const int in_nc = ci ? 1 : 2;
    for (size_t i = 0; i < total; ++i) {
      const UCHAR idx = texels[i * in_nc];
      rgb[i * out_nc] = lut[3 * idx];
      rgb[i * out_nc + 1] = lut[3 * idx + 1];
      rgb[i * out_nc + 2] = lut[3 * idx + 2];
      if (!ci) rgb[i * out_nc + 3] = texels[i * in_nc + 1];
    }
    // Expansion is done, so the staging buffer can go. From here texels, owned and purpose
    // describe the RGB buffer, and the shared cleanup frees the right one.
    if (owned) JIX_MemFree(texels, kTexels, MSG_RET);
    texels = rgb;
    owned = true;
    purpose = "tmp RGB texture";
    format = ci ? GL_RGB : GL_RGBA;
    internal = ci ? GL_RGB8 : GL_RGBA8;
    if (la_pal) texel_bytes = total * 4;
  }

  const size_t new_bytes = texel_bytes + static_cast<size_t>(t->copy_bytes);
  // Only new textures evict, and a budget of 0 or less means no limit. The new tile is not on the
  // ring yet, so it cannot evict itself.
  if (tiled && budget_mb > 0 && is_new && g_mru) {
    // Each pass frees the oldest tile or moves a pinned one to the front;
    // once every tile left has been passed over in a row, the new texture
    // is admitted over the budget.
    const size_t limit = static_cast<size_t>(budget_mb) << 20;
    size_t ring = 1;
    for (JIX_GR_TILE *p = g_mru->lru_next; p != g_mru; p = p->lru_next) ++ring;
    size_t passed = 0;
    // With three tiles, all pinned, passed reaches 3 and the loop ends over budget. A free sets
    // passed back to 0 and shortens the ring, and it has to unlink the tile or the same one would
    // come up again.
    while (g_mru && passed<ring &&static_cast<size_t>(g_bytes) + new_bytes> limit) {
      JIX_GR_TILE *oldest = g_mru->lru_next;
      if (oldest->pinned) {
        JIX_MesaTileRingInsert(oldest);
        ++passed;
        continue;
      }
      passed = 0;
      --ring;
      if (!JIX_MesaFreeTile(ctx, oldest, MSG_SUPPRESS, errstate)) {
        if (lut_owned) JIX_MemFree(lut, "lut", MSG_RET);
        return fail();
      }
    }
  } else if (tiled && !is_new) {
    // The copy's bytes were taken off when the copy was made again.
    JIX_MesaTileCacheSubtract(static_cast<JIX_ULONG>(t->texel_bytes));
    // Copy bytes are added only if the copy was remade in this call; an older copy that was kept
    // is still in the count.
    g_bytes += static_cast<JIX_ULONG>(texel_bytes + (keep_copy ? static_cast<size_t>(t->copy_bytes) : 0));
  }
  t->texel_bytes = static_cast<int>(texel_bytes);

  // Rows are tightly packed. With GL's default alignment of 4, a 390 byte row of 130 RGB texels
  // would be read as 392 bytes and the image would skew.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint f = filter ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  // Needed with only level 0 present: GL's default minifying filter expects mipmaps, and without
  // them the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  img->filter_mode = filter ? 1 : 0;
  // GL has taken its copy of the texels when this returns, so the buffers can be freed right
  // after.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), tw, th, 0, format, type, texels);
  t->texture = name;
  // New texels reset the tile's state: it is no longer waiting for data, and the next visibility
  // pass has to mark it visible again.
  t->visible = 0;
  t->requested = 0;
  t->filter_valid = 0;
  if (owned) JIX_MemFree(texels, purpose, MSG_RET);
  if (lut_owned) JIX_MemFree(lut, "lut", MSG_RET);

  // A repeated upload keeps the tile's place in the ring and its earlier pinned value.
  if (tiled && is_new) {
    t->pinned = pinned;
    JIX_MesaTileRingInsert(t);
    g_bytes += static_cast<JIX_ULONG>(texel_bytes + static_cast<size_t>(t->copy_bytes));
  }
  return 1;
}
