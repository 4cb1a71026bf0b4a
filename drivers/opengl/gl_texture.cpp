// Textures: the record of a texture image (rows turned over when asked,
// split into pieces the library can hold, levels for split images), the
// level a piece needs on the screen, the lazy upload of one piece and level,
// and the bind with its filtering, blending and texture environment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gl_device.hpp"
#include "gl_image.hpp"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"
#include "ograph/render/texture_split.hpp"

namespace {

using jix::texture::element_bytes;
using jix::texture::pow2_at_least;
using jix::texture::scale_type;
using jix::texture::split_axis;

using jix::gl::gl;

// Upper bound set by set_texture_size_limit and applied in texture_size_limit; 0 means that no
// bound is set.
int g_size_limit = 0;

GLenum target_of(const JIX_GL_TEXTURE *t) { return t->dimensionality == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D; }

// Pieces are counted row by row, and the levels of one piece lie side by side: with 3 pieces
// across and 2 levels, piece (1, 1) at level 1 has index (3 * 1 + 1) * 2 + 1 = 9. Nothing is
// checked here, so piece and level must already be in range; JIX_GLSetTexture clamps the piece
// before it asks.
size_t name_index(const JIX_GL_TEXTURE *t, int px, int py, int level) {
  return (static_cast<size_t>(t->across) * static_cast<size_t>(py) + static_cast<size_t>(px)) *
             static_cast<size_t>(t->levels) +
         static_cast<size_t>(level);
}

size_t name_count(const JIX_GL_TEXTURE *t) {
  return static_cast<size_t>(t->across) * static_cast<size_t>(t->down) * static_cast<size_t>(t->levels);
}

// The view of the level choice, taken at the first piece of a primitive.
struct View {
  GLint viewport[4] = {0, 0, 0, 0};
  double modelview[16] = {};
  double projection[16] = {};
  double planes[24] = {};
};
// Refreshed when JIX_GLTextureLevelForView is asked about piece (0, 0) and read unchanged for the
// other pieces, so that piece has to come first. It is one record for the process, not one per
// context.
View g_view;

void capture_view(JIX_DS_CONTEXT *ctx) {
  gl().GetIntegerv(GL_VIEWPORT, g_view.viewport);
  // With software matrices the model-view matrix comes from the top of the context's own stack;
  // the projection is read from the library in both branches.
  if ((ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm) {
    JIX_MMCopyMatrix_d(ctx->mm->current->top->matrix, g_view.modelview);
    gl().GetDoublev(GL_PROJECTION_MATRIX, g_view.projection);
    JIX_DSExtractFrustum_d(g_view.planes, g_view.modelview, g_view.projection);
    return;
  }
  // Here the matrices are read and the planes extracted in float, then widened, so that the level
  // choice works on doubles whichever branch ran.
  float mv[16], pr[16], planes[24];
  gl().GetFloatv(GL_MODELVIEW_MATRIX, mv);
  gl().GetFloatv(GL_PROJECTION_MATRIX, pr);
  JIX_DSExtractFrustum(planes, mv, pr);
  for (int i = 0; i < 16; ++i) {
    g_view.modelview[i] = mv[i];
    g_view.projection[i] = pr[i];
  }
  for (int i = 0; i < 24; ++i) g_view.planes[i] = planes[i];
}

// The bounds of a piece drawn with one of this driver's polygon caches:
// the word is the first of its connectivity, the box that of its vertices.
void bounds_of(const JIX_GL_POLYGON_CACHE *p, JIX_GL_TEXTURE_BOUNDS *b) {
  // Static, because b->word may still point at it after this function has returned.
  static const JIX_LONG kNothing = -1;
  // The word is borrowed from the cache's connectivity, not copied, so the bounds are usable just
  // as long as the polygon cache is.
  b->word = p->conn && p->conn_length > 0 ? p->conn : &kNothing;
  if (!p->vertices || p->n_vertices <= 0) {
    b->word = &kNothing;
    return;
  }
  // Starting from infinities lets the first vertex set both ends; the test above has made sure
  // that there is one.
  float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
  // Vertices of a dimension other than 3 are read as pairs. Their third coordinate stays 0, which
  // makes the box flat at z = 0.
  const int dim = p->dimension == 3 ? 3 : 2;
  for (int32_t i = 0; i < p->n_vertices; ++i)
    for (int c = 0; c < 3; ++c) {
      float v = 0;
      if (c < dim)
        v = p->vertex_type == 1 ? static_cast<float>(static_cast<const double *>(p->vertices)[i * dim + c])
                                : static_cast<const float *>(p->vertices)[i * dim + c];
      lo[c] = std::min(lo[c], v);
      hi[c] = std::max(hi[c], v);
    }
  // Corners 0-1-2-3 round the low face, k + 4 above k.
  for (int k = 0; k < 8; ++k) {
    // m goes round the face as (lo, lo), (hi, lo), (hi, hi), (lo, hi). Corners 1, 3 and 4 are thus
    // the neighbours of corner 0 along x, y and z, which JIX_GLTextureLevelForView relies on when
    // it measures edges.
    const int m = k & 3;
    b->corners[k][0] = (m == 1 || m == 2) ? hi[0] : lo[0];
    b->corners[k][1] = (m == 2 || m == 3) ? hi[1] : lo[1];
    b->corners[k][2] = k >= 4 ? hi[2] : lo[2];
  }
}

}  // namespace

namespace jix::gl {

bool renderer_is(const char *vendor, const char *renderer) {
  // The strings are asked for once and kept for the process, so the first call needs a current
  // rendering context.
  if (!JIX_GLRendererInfo.read) {
    const auto *v = reinterpret_cast<const char *>(gl().GetString(GL_VENDOR));
    const auto *r = reinterpret_cast<const char *>(gl().GetString(GL_RENDERER));
    std::snprintf(JIX_GLRendererInfo.vendor, sizeof JIX_GLRendererInfo.vendor, "%s", v ? v : "");
    std::snprintf(JIX_GLRendererInfo.renderer, sizeof JIX_GLRendererInfo.renderer, "%s", r ? r : "");
    JIX_GLRendererInfo.read = 1;
  }
  // Compares just the length of the wanted names, so a renderer string that goes on after the
  // wanted text still matches.
  return std::strncmp(JIX_GLRendererInfo.vendor, vendor, std::strlen(vendor)) == 0 &&
         std::strncmp(JIX_GLRendererInfo.renderer, renderer, std::strlen(renderer)) == 0;
}

void set_texture_size_limit(int limit) { g_size_limit = limit > 0 ? limit : 0; }

// The set limit can lower the library's maximum but not raise it: with a maximum of 4096, a limit
// of 1024 gives 1024 and a limit of 8192 gives 4096. When the library reports nothing usable the
// set limit counts, or 64 without one.
int texture_size_limit() {
  GLint max = 0;
  gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  if (g_size_limit > 0 && (max <= 0 || g_size_limit < max)) return g_size_limit;
  return max > 0 ? max : 64;
}

}  // namespace jix::gl

extern "C" {

int JIX_GLGetTextureTileCount(void *texture, int16_t *across, int16_t *down) {
  const auto *t = static_cast<const JIX_GL_TEXTURE *>(texture);
  *across = t ? t->across : 1;
  *down = t ? t->down : 1;
  return 1;
}

// Lets the saved default slot build its cache, takes over the image description from it, and
// replaces the cache with this driver's record. No texture is uploaded here: the names start at 0
// and JIX_GLSetTexture fills them on demand. The size query still needs a current rendering
// context.
void *JIX_GLCreateTexture(JIX_DS_CONTEXT *ctx, void *image, int *owned, int order, int split, int channel_mask,
                          int dimensionality, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  int owned_local = 0;
  if (!owned) owned = &owned_local;
  // Remembered because the default slot receives the same pointer and may change the value; either
  // value makes the record the owner of the texels at the end.
  const int owned_on_entry = *owned;
  const auto *table = ctx ? reinterpret_cast<const JIX_GL_DEVICE_TABLE *>(ctx->table) : nullptr;
  if (!table || !table->saved_CreateTexture) {
    JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, "JIX_GLCreateTexture");
    return nullptr;
  }
  JIX_DS_CreateTexture_FN base = table->saved_CreateTexture;
  auto *b = static_cast<JIX_DS_TEXTURE_CACHE *>(
      base(ctx, image, owned, order, split, channel_mask, dimensionality, action, errstate));
  if (!b) return nullptr;
  // Copied by value, so that the default slot's cache can be freed while the description lives on
  // in the new record.
  JIX_GR_TEXTURE d = b->desc;
  const size_t es = element_bytes(d.type);
  const size_t w = d.width > 0 ? static_cast<size_t>(d.width) : 0;
  const size_t h = d.height > 0 ? static_cast<size_t>(d.height) : 0;
  const size_t nc = d.channels > 0 ? static_cast<size_t>(d.channels) : 0;
  const size_t row = w * nc * es;

  // Frees what this call and the default slot made, and reports.
  void *copy = nullptr;
  // Valid while b is still held. A copy made here is freed in preference to the default slot's
  // texels, and ownership is cleared so that the caller does not free them again.
  auto fail = [&]() -> void * {
    if (copy)
      JIX_MemFreeErrstate(copy, "GL texture", MSG_INFO, nullptr);
    else if (*owned && b && b->own_texels)
      JIX_MemFreeErrstate(b->own_texels, "GL texture", MSG_INFO, nullptr);
    *owned = 0;
    if (b) JIX_MemFreeErrstate(b, "image cache", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  };

  if (order && d.texels && row && h) {
    // Texels that are not owned belong to someone else and must not be turned over in place, so
    // they are first copied into tightly packed rows.
    if (*owned == 0) {
      copy = JIX_MemAllocErrstate(row * h, "GL texture", MSG_SUPPRESS, errstate);
      if (!copy) return fail();
      const size_t src_row = d.row_length > 0 ? static_cast<size_t>(d.row_length) : row;
      for (size_t y = 0; y < h; ++y)
        std::memcpy(static_cast<UCHAR *>(copy) + y * row, static_cast<const UCHAR *>(d.texels) + y * src_row, row);
      d.texels = copy;
      d.row_length = static_cast<JIX_LONG>(row);
      *owned = 1;
    }
    if (d.type == JIX_TYP_BYTE || d.type == JIX_TYP_INT || d.type == JIX_TYP_UINT || d.type == JIX_TYP_FLOAT) {
      const size_t stride = d.row_length > 0 ? static_cast<size_t>(d.row_length) : row;
      auto *px = static_cast<UCHAR *>(d.texels);
      // Swapping the first half with the second leaves the middle row of an odd height alone: with
      // 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays.
      for (size_t r = 0; r < h / 2; ++r)
        std::swap_ranges(px + r * stride, px + r * stride + row, px + (h - 1 - r) * stride);
    }
  }

  auto *t = static_cast<JIX_GL_TEXTURE *>(
      JIX_MemAllocErrstate(sizeof(JIX_GL_TEXTURE), "GL texture cache", MSG_SUPPRESS, errstate));
  if (!t) return fail();
  std::memset(static_cast<void *>(t), 0, sizeof *t);
  t->image = d;
  JIX_MemFreeErrstate(b, "image cache", MSG_INFO, nullptr);
  b = nullptr;
  t->dimensionality = dimensionality;
  t->channel_mask = static_cast<JIX_ULONG>(channel_mask);

  const JIX_LONG pw = pow2_at_least(d.width), ph = pow2_at_least(d.height);
  int32_t max = jix::gl::texture_size_limit();
  // The comparison is strict, so an image exactly as wide or high as the limit takes the other
  // branch unless split is 0. With split 0 the texture size is capped at the limit, and a larger
  // image is resampled into it when it is loaded.
  if (split == 0 || (d.width < max && d.height < max)) {
    t->width = static_cast<int32_t>(std::min<JIX_LONG>(max, pw));
    t->height = static_cast<int32_t>(std::min<JIX_LONG>(max, ph));
    t->across = t->down = 1;
    t->levels = 1;
  } else {
    max = std::min(max, 1024);
    split_axis(d.width, pw, max, &t->across, &t->width);
    split_axis(d.height, ph, max, &t->down, &t->height);
    int levels = 1;
    if (split == 1) {
      levels = 0;
      // Counts halvings of the shorter side while it is above 31: 1024 gives 6 levels, the last of
      // 32 texels. At least one level is kept, since name_count would otherwise be 0.
      for (int32_t m = std::min(t->width, t->height); m > 31; m /= 2) ++levels;
      levels = std::max(levels, 1);
    }
    t->levels = static_cast<int16_t>(levels);
  }
  const size_t n = name_count(t);
  t->names =
      static_cast<GLuint *>(JIX_MemAllocErrstate(n * sizeof(GLuint), "GL texture tags", MSG_SUPPRESS, errstate));
  // The cache from the default slot is gone by now, so fail cannot be used; the texels are reached
  // through the new record instead.
  if (!t->names) {
    if (*owned && t->image.texels) {
      JIX_MemFreeErrstate(t->image.texels, "GL texture", MSG_INFO, nullptr);
      *owned = 0;
    }
    JIX_MemFreeErrstate(t, "texture cache", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  // Name 0 marks a piece and level not uploaded yet, which is what JIX_GLSetTexture tests.
  std::memset(t->names, 0, n * sizeof(GLuint));
  t->owns_data = static_cast<int16_t>(*owned || owned_on_entry ? 1 : 0);
  return t;
}

int JIX_GLDestroyTexture(JIX_DS_CONTEXT *ctx, void *texture, int action, JIX_ERRSTATE *errstate) {
  auto *t = static_cast<JIX_GL_TEXTURE *>(texture);
  if (!t) return 1;
  if (t->owns_data && t->image.texels) JIX_MemFreeErrstate(t->image.texels, "texture data", action, errstate);
  // Texture names can be deleted only while their rendering context is current, hence the acquire
  // and release round the loop. The names array has to outlive that loop, so it is freed
  // afterwards.
  if (ctx && !(ctx->flags & JIX_DS_CTX_F_SELECT) && ctx->table &&
      ctx->table->AcquireContext(ctx, MSG_SUPPRESS, errstate)) {
    const size_t n = name_count(t);
    for (size_t i = 0; i < n; ++i)
      if (t->names[i]) gl().DeleteTextures(1, &t->names[i]);
    ctx->table->ReleaseContext(ctx, action, errstate);
  }
  JIX_MemFreeErrstate(t->names, "texture tags", action, errstate);
  return JIX_MemFreeErrstate(t, "texture cache", action, errstate);
}

// Binds one piece, uploading it first if it has no name yet. The order matters: the level decides
// which name is looked up, and the unit must be active before the upload, the bind and the
// parameters, since all of them act on the active unit.
void JIX_GLSetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *args_in, JIX_ERRSTATE *errstate) {
  auto *t = static_cast<JIX_GL_TEXTURE *>(texture);
  if (!t) {
    gl().Disable(GL_TEXTURE_2D);
    ctx->texture = nullptr;
    return;
  }
  // Used when the caller passes no arguments: piece (0, 0), nearest filtering, the current unit,
  // and alpha test on.
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.alpha_test = 1;
  args.action = MSG_RET;
  if (args_in) args = *static_cast<const JIX_MESA_SET_TEXTURE_ARGS *>(args_in);
  const int px = std::clamp<int>(args.piece_x, 0, t->across - 1);
  const int py = std::clamp<int>(args.piece_y, 0, t->down - 1);
  const GLenum target = target_of(t);
  int level = 0;
  // A record with one level skips the view test and uses level 0. Otherwise a negative level means
  // that the piece is not visible, and it is neither uploaded nor bound.
  if (args.polygon && t->levels > 1) {
    JIX_GL_TEXTURE_BOUNDS bounds{};
    bounds_of(static_cast<const JIX_GL_POLYGON_CACHE *>(args.polygon), &bounds);
    level = JIX_GLTextureLevelForView(ctx, &bounds, t, px, py);
    if (level < 0) {
      gl().Disable(target);
      return;
    }
  }
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const bool units = args.unit && e && e->has_gl13 && e->glActiveTexture;
  if (units) e->glActiveTexture(static_cast<GLenum>(args.unit));
  const size_t at = name_index(t, px, py, level);
  // If the upload fails the name is still 0, and the bind below selects the library's default
  // texture.
  if (t->names[at] == 0)
    JIX_GLTextureLoadPiece(static_cast<int>(args.action), errstate, ctx, t, level, px, py,
                           static_cast<int>(args.exact));
  ctx->texture = t;
  gl().BindTexture(target, t->names[at]);
  // Texturing is switched on here just for unit 0 or when no unit was named; for another unit the
  // target's enable is left as it was.
  if (!args.unit || args.unit == GL_TEXTURE0) gl().Enable(target);
  gl().Disable(GL_BLEND);
  gl().Disable(GL_ALPHA_TEST);
  // Two and four channels are the layouts with alpha. The blend and alpha test state was cleared
  // above, so nothing carries over from the texture bound before.
  if (t->image.channels % 2 == 0) {
    gl().Enable(GL_BLEND);
    gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (args.alpha_test) {
      // Fragments with alpha 0 are dropped altogether, so they do not write depth either.
      gl().Enable(GL_ALPHA_TEST);
      gl().AlphaFunc(GL_GREATER, 0.0f);
    }
  }
  const GLint filter = args.linear ? GL_LINEAR : GL_NEAREST;
  gl().TexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
  // The minifying filter must be set to one without mipmaps, because a name has just its image 0;
  // under the library's default filter the texture would be incomplete.
  gl().TexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
  gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (units) e->glActiveTexture(GL_TEXTURE0);
}

int JIX_GLTextureLevelForView(JIX_DS_CONTEXT *ctx, const JIX_GL_TEXTURE_BOUNDS *bounds, const JIX_GL_TEXTURE *t,
                              int px, int py) {
  // Runs before the test for an empty piece, so that the later pieces find a fresh view even when
  // the first one has nothing to draw.
  if (px == 0 && py == 0) capture_view(ctx);
  if (!bounds || !bounds->word || *bounds->word == -1) return -1;
  // Bit p is set for a corner outside plane p. If one plane has all eight corners outside, the
  // piece cannot be seen.
  int outcode[8] = {};
  for (int p = 0; p < 6; ++p) {
    const double *pl = g_view.planes + 4 * p;
    bool some_inside = false;
    for (int k = 0; k < 8; ++k) {
      const float *c = bounds->corners[k];
      if (pl[0] * c[0] + pl[1] * c[1] + pl[2] * c[2] + pl[3] < 0)
        outcode[k] |= 1 << p;
      else
        some_inside = true;
    }
    if (!some_inside) return -1;
  }
  bool inside = false;
  // One corner inside all six planes proves the piece visible and spares it the window test below.
  for (int k = 0; k < 8; ++k) inside = inside || outcode[k] == 0;
  // Window coordinates of the corners.
  const GLint *vp = g_view.viewport;
  float window[16];
  for (int k = 0; k < 8; ++k) {
    const double p[3] = {bounds->corners[k][0], bounds->corners[k][1], bounds->corners[k][2]};
    double eye[3], clip[3];
    JIX_MMPointMatMult_d(p, eye, 1, g_view.modelview, 0);
    JIX_MMPointMatMult_d(eye, clip, 1, g_view.projection, 0);
    // Maps -1..1 to the viewport: with x origin 100 and width 200, a coordinate of 0 lands at 100
    // + 200 * 1 / 2 = 200.
    window[2 * k] = static_cast<float>(vp[0] + vp[2] * (clip[0] + 1.0) / 2.0);
    window[2 * k + 1] = static_cast<float>(vp[1] + vp[3] * (clip[1] + 1.0) / 2.0);
  }
  if (!inside) {
    // A large piece can cover the view with every corner outside it, so it is rejected only when
    // both window tests fail.
    const JIX_LONG rect[4] = {vp[0], vp[1], vp[2], vp[3]};
    if (!JIX_DSCheckVPBVIntersection(window, rect) && !JIX_DSCheckVPinBV(window, rect)) return -1;
  }
  float size = 0;
  // The three box edges that leave corner 0; the longest one on the screen decides the level.
  for (const int k : {1, 3, 4})
    size = std::max(size, JIX_DSLineLength(window[0], window[1], window[2 * k], window[2 * k + 1]));
  // Rounds up to a power of two, 300 pixels giving 512. The bound keeps the shift from
  // overflowing.
  int32_t m = 1;
  while (static_cast<float>(m) < size && m < (1 << 30)) m <<= 1;
  int32_t u = std::max(t->width, t->height);
  m = std::min(m, u);
  if (m == u) return 0;
  int count = 0;
  // With a longer side of 1024, a need of 512 gives level 1 and a need of 128 gives level 3. The
  // count also ends the loop at the last level that has a name.
  while (u != m && count < t->levels - 1) {
    u /= 2;
    ++count;
  }
  return count;
}

// Resamples and uploads one piece at one level, and records the formats used in t. The rendering
// context must be current, and the name must be 0, since a new one is written over it. On failure
// the name ends up 0.
void JIX_GLTextureLoadPiece(int action, JIX_ERRSTATE *errstate, JIX_DS_CONTEXT *ctx, JIX_GL_TEXTURE *t, int level,
                            int px, int py, int exact) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const JIX_GR_TEXTURE &d = t->image;
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const GLenum target = target_of(t);
  // 1, 2. Data type and formats.
  GLenum type = GL_UNSIGNED_BYTE;
  if (d.type == JIX_TYP_INT)
    type = GL_SHORT;
  else if (d.type == JIX_TYP_FLOAT)
    type = GL_FLOAT;
  else if (d.type == JIX_TYP_UINT)
    type = GL_UNSIGNED_SHORT;
  const bool floats = e && e->has_texture_float;
  // Precision 2 and 3 ask for 16-bit and 32-bit float storage; without the extension the 8-bit
  // formats are used.
  const bool p2 = floats && d.precision == 2, p3 = floats && d.precision == 3;
  GLenum format = GL_RGBA, internal = GL_RGBA8;
  switch (d.channels) {
    case 2:
      format = GL_LUMINANCE_ALPHA;
      internal = p2 ? GL_LUMINANCE_ALPHA16F_ARB : p3 ? GL_LUMINANCE_ALPHA32F_ARB : GL_LUMINANCE8_ALPHA8;
      break;
    case 3:
      format = GL_RGB;
      internal = p2 ? GL_RGB16F_ARB : p3 ? GL_RGB32F_ARB : GL_RGB8;
      break;
    case 1:
      if (d.format == 1) {
        format = GL_COLOR_INDEX;
        internal = GL_RGB;
      } else {
        format = GL_LUMINANCE;
        internal = p2 ? GL_LUMINANCE16F_ARB : p3 ? GL_LUMINANCE32F_ARB : GL_LUMINANCE8;
      }
      break;
    default: internal = p2 ? GL_RGBA16F_ARB : p3 ? GL_RGBA32F_ARB : GL_RGBA8; break;
  }
  t->data_type = type;
  t->pixel_format = format;
  t->internal_format = internal;
  const JIX_LONG nc = std::clamp<JIX_LONG>(d.channels, 1, 4);
  const size_t es = element_bytes(d.type);
  // 3-8. The texel block: the piece resampled, its edge texels and the
  // channel mask.
  const JIX_LONG tw = std::max<JIX_LONG>(t->width >> level, 1);
  const JIX_LONG th = t->dimensionality == 1 ? 1 : std::max<JIX_LONG>(t->height >> level, 1);
  const size_t pixel = static_cast<size_t>(nc) * es;
  const size_t bytes = static_cast<size_t>(tw) * pixel * static_cast<size_t>(th);
  auto *block = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "GL texture texels", action, errstate));
  if (!block) return;
  std::memset(block, 0, bytes);
  jix::texture::fill_piece(d, t->across, t->down, t->width, t->height, tw, th, level, px, py, exact,
                           format == GL_RGB || format == GL_RGBA, t->channel_mask, block);
  // 9. The name, and colour indices through the destination's table.
  const size_t at = name_index(t, px, py, level);
  gl().GenTextures(1, &t->names[at]);
  gl().BindTexture(target, t->names[at]);
  // A piece that cannot be uploaded keeps name 0, so that its next bind
  // tries again.
  auto forget_name = [&]() {
    gl().DeleteTextures(1, &t->names[at]);
    t->names[at] = 0;
  };
  const UCHAR *upload = block;
  UCHAR *rgb = nullptr;
  bool map_color = false;
  UCHAR *lut = nullptr;
  int lut_owned = 0;
  // Indices become colours in one of three ways: a colour table attached to the texture, index
  // maps applied by the library during the upload, or expansion to RGB here for the one renderer
  // named below.
  if (format == GL_COLOR_INDEX) {
    JIX_LONG count = 0;
    JIX_DSGetCurrentLUT(ctx, 1, &lut, &count, &lut_owned, MSG_SUPPRESS, errstate);
    if (!lut) {
      forget_name();
      JIX_MemFreeErrstate(block, "GL texture texels", MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(action, errstate);
      return;
    }
    count = std::clamp<JIX_LONG>(count, 0, 256);
    if (e && e->has_paletted_texture && e->glColorTableEXT) {
      e->glColorTableEXT(target, GL_RGB, static_cast<GLsizei>(count), GL_RGB, GL_UNSIGNED_BYTE, lut);
      internal = GL_COLOR_INDEX8_EXT;
    } else if (!jix::gl::renderer_is("Compaq", "PBXGD-AE")) {
      jix::gl::load_index_maps(lut, static_cast<int>(count), false, 0, 0xFFFF);
      // This is state of the whole rendering context, so it is switched off again right after the
      // upload; left on, it would recolour later pixel transfers.
      gl().PixelTransferi(GL_MAP_COLOR, 1);
      map_color = true;
      internal = GL_RGB;
    } else {
      const size_t n = static_cast<size_t>(tw) * static_cast<size_t>(th);
      rgb = static_cast<UCHAR *>(JIX_MemAllocErrstate(n * 3, "tmp RGB texture", action, errstate));
      if (!rgb) {
        forget_name();
        if (lut_owned) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
        JIX_MemFreeErrstate(block, "GL texture texels", MSG_INFO, nullptr);
        return;
      }
      for (size_t i = 0; i < n; ++i) {
        // An index past the table takes its last colour: with 16 entries, 200 becomes 15.
        const size_t k = std::min<size_t>(block[i * pixel], static_cast<size_t>(count > 0 ? count - 1 : 0));
        std::memcpy(rgb + 3 * i, lut + 3 * k, 3);
      }
      JIX_MemFreeErrstate(block, "GL texture texels", MSG_INFO, nullptr);
      // Cleared so that the release at the end does not free it a second time.
      block = nullptr;
      upload = rgb;
      format = internal = GL_RGB;
      type = GL_UNSIGNED_BYTE;
      t->pixel_format = format;
      t->data_type = type;
    }
    t->internal_format = internal;
  }
  // 10. The upload.
  gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (target == GL_TEXTURE_1D)
    gl().TexImage1D(GL_TEXTURE_1D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(tw), 0, format, type,
                    upload);
  else
    gl().TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(tw),
                    static_cast<GLsizei>(th), 0, format, type, upload);
  if (map_color) gl().PixelTransferi(GL_MAP_COLOR, 0);
  // 11. Wrap.
  const GLint wrap = t->across == 1 && t->down == 1 && exact == 0 ? GL_REPEAT
                     : e && e->has_gl12                           ? GL_CLAMP_TO_EDGE
                                                                  : GL_CLAMP;
  // Repeating is kept for an image in one piece with exact 0. Pieces of a split image must clamp,
  // or filtering would blend in texels from their opposite edge.
  gl().TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  gl().TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  // 12.
  if (block) JIX_MemFreeErrstate(block, "GL texture texels", MSG_INFO, nullptr);
  if (rgb) JIX_MemFreeErrstate(rgb, "tmp RGB texture", MSG_INFO, nullptr);
  if (lut_owned) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
}

}  // extern "C"
