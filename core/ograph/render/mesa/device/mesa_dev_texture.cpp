// The software renderer's textures: creation (flip, splitting into pieces,
// levels of detail), binding, the lazy per-piece upload and destruction.
//
// The renderer has no paletted textures: colour-index texels stay indices
// in the record and are expanded through the destination's lookup table at
// each upload, into RGB (RGBA for index-alpha texels). A changed palette
// drops the uploaded pieces so that the next bind expands them again.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmatrix.h"
#include "export/jix_ogmesa_polygon.h"
#include "ograph/render/mesa/device/mesa_dev.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/render/texture_split.hpp"

namespace {

using jix::texture::element_bytes;
using jix::texture::pow2_at_least;
using jix::texture::scale_type;
using jix::texture::split_axis;

// Upper bound on the texture size set by the caller; 0 means that only GL's own limit counts.
JIX_LONG g_size_limit = 0;

void internal_error(const char *text, int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, text);
}

// The view captured for the level-of-detail choice, shared by the pieces of
// one draw; taken again whenever the context, matrices or viewport differ.
struct CapturedView {
  const JIX_DS_CONTEXT *ctx = nullptr;
  GLint viewport[4] = {0, 0, 0, 0};
  double modelview[16] = {};
  double projection[16] = {};
  double planes[24] = {};
  bool valid = false;
};
// There is one capture for the whole process, not one per context, so draws that alternate between
// contexts replace it each time.
CapturedView g_view;

void read_view(JIX_DS_CONTEXT *ctx, GLint *viewport, double *mv, double *pr) {
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  // Only the model-view matrix comes from the software stack; the projection is read from GL in
  // both cases.
  if ((ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm) {
    std::memcpy(mv, ctx->mm->model_view.top->matrix, sizeof(double) * 16);
  } else {
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  }
}

// Refreshes g_view, including the frustum planes, for JIX_MesaTextureLevel. Comparing the matrices
// byte by byte spares the later pieces of a draw the extraction of the planes.
void capture_view(JIX_DS_CONTEXT *ctx, bool force) {
  GLint vp[4];
  double mv[16], pr[16];
  read_view(ctx, vp, mv, pr);
  if (!force && g_view.valid && g_view.ctx == ctx && std::memcmp(vp, g_view.viewport, sizeof vp) == 0 &&
      std::memcmp(mv, g_view.modelview, sizeof mv) == 0 && std::memcmp(pr, g_view.projection, sizeof pr) == 0)
    return;
  g_view.ctx = ctx;
  std::memcpy(g_view.viewport, vp, sizeof vp);
  std::memcpy(g_view.modelview, mv, sizeof mv);
  std::memcpy(g_view.projection, pr, sizeof pr);
  // Software matrices are held in double precision and keep it here. The other branch goes through
  // the single-precision extraction and widens the result.
  if (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) {
    JIX_DSExtractFrustum_d(g_view.planes, mv, pr);
  } else {
    float a[16], b[16], p[24];
    for (int i = 0; i < 16; ++i) {
      a[i] = static_cast<float>(mv[i]);
      b[i] = static_cast<float>(pr[i]);
    }
    JIX_DSExtractFrustum(p, a, b);
    for (int i = 0; i < 24; ++i) g_view.planes[i] = p[i];
  }
  g_view.valid = true;
}

// p' = M p for a column-major 4 x 4 matrix.
void transform(const double *m, const double *p, double *out) {
  // The input is read again for each row, so out must not overlap p.
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
}

GLenum target_of(const JIX_MESA_TEXTURE *t) { return t->dimensionality == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D; }

// Forgets every uploaded piece (their GL names are deleted).
void drop_names(JIX_MESA_TEXTURE *t) {
  // Needs a current GL context. The count covers each level of each piece; an entry of 0 means not
  // uploaded, which is what makes JIX_MesaSetTexture upload the piece again.
  const size_t n = static_cast<size_t>(t->pieces_x) * static_cast<size_t>(t->pieces_y) *
                   static_cast<size_t>(t->levels);
  for (size_t i = 0; i < n; ++i) {
    if (t->names[i]) {
      // The array holds JIX_ULONG, so the name is copied into a GLuint whose address GL can take.
      GLuint name = t->names[i];
      glDeleteTextures(1, &name);
      t->names[i] = 0;
    }
  }
}

}  // namespace

// Zero or a negative value lifts the limit. Existing textures keep their layout, since the pieces
// are laid out at creation.
void JIX_MesaSetTextureSizeLimit(JIX_LONG limit) { g_size_limit = limit > 0 ? limit : 0; }

JIX_LONG JIX_MesaTextureSizeLimit(void) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  // GL leaves the 0 in place when the query fails, for instance without a current context; 1024
  // then stands in.
  if (max <= 0) max = 1024;
  // The caller's limit can lower GL's maximum but never raise it.
  if (g_size_limit > 0 && g_size_limit < max) return g_size_limit;
  return max;
}

int JIX_MesaGetTextureTileCount(void *texture, int16_t *nx, int16_t *ny) {
  const auto *t = static_cast<const JIX_MESA_TEXTURE *>(texture);
  *nx = t ? t->pieces_x : 1;
  *ny = t ? t->pieces_y : 1;
  return 1;
}

// Lets the base slot check and prepare the image, takes over its description, flips the rows if
// asked, and then fixes how many pieces and levels there are. Nothing is uploaded here: the name
// table starts with zeros and JIX_MesaSetTexture fills it on demand.
void *JIX_MesaCreateTexture(JIX_DS_CONTEXT *ctx, void *desc, int *owned, int flip, int piece_mode, int channel_mask,
                            int dimensionality, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  int owned_local = 0;
  if (!owned) owned = &owned_local;
  // Kept because the base slot and the flip may both change the flag, while the final ownership
  // also depends on what the caller passed in.
  const int owned_on_entry = *owned;
  JIX_MESA_DS_TABLE *rec = mesa_dev_record(ctx);
  JIX_DS_CreateTexture_FN base = rec && rec->base_CreateTexture ? rec->base_CreateTexture : JIX_DSCreateTexture;
  auto *b = static_cast<JIX_DS_TEXTURE_CACHE *>(
      base(ctx, desc, owned, flip, piece_mode, channel_mask, dimensionality, action, errstate));
  if (!b) return nullptr;
  // A copy, so that the flip can exchange the texel pointer and row length without altering the
  // base record.
  JIX_GR_TEXTURE d = b->desc;
  const size_t es = element_bytes(d.type);
  const size_t w = d.width > 0 ? static_cast<size_t>(d.width) : 0;
  const size_t h = d.height > 0 ? static_cast<size_t>(d.height) : 0;
  const size_t nc = d.channels > 0 ? static_cast<size_t>(d.channels) : 0;
  const size_t row = w * nc * es;

  // Frees what was made here and by the base slot, and reports.
  auto fail = [&](void *flip_copy) -> void * {
    if (flip_copy) JIX_MemFreeErrstate(flip_copy, "Mesa texture", MSG_INFO, nullptr);
    if (*owned && !flip_copy && b->own_texels) JIX_MemFreeErrstate(b->own_texels, "Mesa texture", MSG_INFO, nullptr);
    *owned = 0;
    JIX_MemFreeErrstate(b, "image cache", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  };

  void *flip_copy = nullptr;
  if (flip && d.texels && row && h) {
    // Texels that are not owned belong to the caller and must not be flipped in place, so the rows
    // are first copied.
    if (*owned == 0) {
      flip_copy = JIX_MemAllocErrstate(row * h, "Mesa texture", MSG_SUPPRESS, errstate);
      if (!flip_copy) return fail(nullptr);
      // Row lengths are in bytes; 0 means that the rows follow each other without gaps.
      const size_t src_row = d.row_length > 0 ? static_cast<size_t>(d.row_length) : row;
      for (size_t y = 0; y < h; ++y)
        std::memcpy(static_cast<UCHAR *>(flip_copy) + y * row, static_cast<const UCHAR *>(d.texels) + y * src_row,
                    row);
      // The copy is packed, so the row length has to change together with the pointer.
      d.texels = flip_copy;
      d.row_length = static_cast<JIX_LONG>(row);
      *owned = 1;
    }
    if (d.type == JIX_TYP_BYTE || d.type == JIX_TYP_INT || d.type == JIX_TYP_UINT || d.type == JIX_TYP_FLOAT) {
      const size_t stride = d.row_length > 0 ? static_cast<size_t>(d.row_length) : row;
      auto *px = static_cast<UCHAR *>(d.texels);
      // Swaps rows from the outside in. With 5 rows, 0 trades with 4 and 1 with 3, and row 2 stays
      // where it is.
      for (size_t i = 0; i < h / 2; ++i)
        std::swap_ranges(px + i * stride, px + i * stride + row, px + (h - 1 - i) * stride);
    }
  }

  auto *t = static_cast<JIX_MESA_TEXTURE *>(
      JIX_MemAllocErrstate(sizeof(JIX_MESA_TEXTURE), "Mesa texture cache", MSG_SUPPRESS, errstate));
  if (!t) return fail(flip_copy);
  std::memset(t, 0, sizeof *t);
  t->desc = d;
  // A flip copy replaced texels the base record owned: those are the
  // caller's temporary, which the caller still frees.
  JIX_MemFreeErrstate(b, "image cache", MSG_INFO, nullptr);
  b = nullptr;
  t->dimensionality = dimensionality;
  t->channel_mask = static_cast<JIX_ULONG>(channel_mask);

  const JIX_LONG pw = pow2_at_least(d.width), ph = pow2_at_least(d.height);
  JIX_LONG max = JIX_MesaTextureSizeLimit();
  // One piece is enough when splitting is not wanted or both sides are below the limit. A side
  // equal to the limit already takes the other branch.
  if (piece_mode == 0 || (d.width < max && d.height < max)) {
    t->pieces_x = 1;
    t->pieces_y = 1;
    // Without splitting, an image can be larger than its texture: at a limit of 1024, a width of
    // 1500 rounds up to 2048 and is then held to 1024.
    t->piece_width = std::min(pw, max);
    t->piece_height = std::min(ph, max);
    t->levels = 1;
  } else {
    // Pieces are kept to 1024 even if GL allows more; the single texture above has no such cap.
    max = std::min<JIX_LONG>(max, 1024);
    split_axis(d.width, pw, max, &t->pieces_x, &t->piece_width);
    split_axis(d.height, ph, max, &t->pieces_y, &t->piece_height);
    int levels = 1;
    if (piece_mode == 1) {
      levels = 0;
      // One level for each halving of the shorter side down to 32: a side of 1024 gives 1024, 512,
      // 256, 128, 64 and 32, so 6 levels. A side below 32 gives none and is raised to 1.
      for (JIX_LONG s = std::min(t->piece_width, t->piece_height); s >= 32; s /= 2) ++levels;
      levels = std::max(levels, 1);
    }
    t->levels = static_cast<int16_t>(levels);
  }
  const size_t n_names = static_cast<size_t>(t->pieces_x) * static_cast<size_t>(t->pieces_y) *
                         static_cast<size_t>(t->levels);
  t->names = static_cast<JIX_ULONG *>(
      JIX_MemAllocErrstate(n_names * sizeof(JIX_ULONG), "Mesa texture tags", MSG_SUPPRESS, errstate));
  // The base record is already freed, so the cleanup is done by hand instead of through fail.
  if (!t->names) {
    if (flip_copy) {
      JIX_MemFreeErrstate(flip_copy, "Mesa texture", MSG_INFO, nullptr);
      *owned = 0;
    }
    JIX_MemFreeErrstate(t, "texture cache", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  std::memset(t->names, 0, n_names * sizeof(JIX_ULONG));
  // Decides whether JIX_MesaDestroyTexture frees the texels: yes if they were made here or in the
  // base slot, or if the caller handed them over on entry.
  t->owns_texels = static_cast<int16_t>(*owned || owned_on_entry ? 1 : 0);
  return t;
}

// Binds one piece of a texture and sets the blending, filter and environment that go with it. The
// piece is uploaded first if its name is still 0.
void JIX_MesaSetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *args_in, JIX_ERRSTATE *errstate) {
  auto *t = static_cast<JIX_MESA_TEXTURE *>(texture);
  if (!t) {
    glDisable(GL_TEXTURE_2D);
    ctx->texture = nullptr;
    return;
  }
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.alpha_test = 1;
  args.action = MSG_RET;
  if (args_in) args = *static_cast<const JIX_MESA_SET_TEXTURE_ARGS *>(args_in);
  // Piece numbers out of range select the nearest existing piece, so the index below stays within
  // the name table.
  const int px = std::clamp<int>(args.piece_x, 0, t->pieces_x - 1);
  const int py = std::clamp<int>(args.piece_y, 0, t->pieces_y - 1);
  const GLenum target = target_of(t);
  int level = 0;
  // The level depends on the size of a polygon on screen, so without one the full-size level 0 is
  // used. A negative level means that the polygon is not visible, and texturing is left off.
  if (args.polygon && t->levels > 1) {
    level = JIX_MesaTextureLevel(ctx, args.polygon, t, px, py);
    if (level < 0) {
      glDisable(GL_TEXTURE_2D);
      return;
    }
  }
  // Colour-index texels were expanded with the palette of their upload.
  if (t->desc.format == 1 && t->palette_serial != ctx->palette_serial) {
    drop_names(t);
    t->palette_serial = ctx->palette_serial;
  }
  if (args.unit) glActiveTexture(static_cast<GLenum>(args.unit));
  // Levels vary fastest, then columns, then rows. With 3 columns and 6 levels, piece (1, 2) at
  // level 4 is entry (2 * 3 + 1) * 6 + 4 = 46. JIX_MesaUploadTexturePiece uses the same formula.
  const size_t index = (static_cast<size_t>(py) * static_cast<size_t>(t->pieces_x) + static_cast<size_t>(px)) *
                           static_cast<size_t>(t->levels) +
                       static_cast<size_t>(level);
  if (t->names[index] == 0)
    JIX_MesaUploadTexturePiece(ctx, t, level, px, py, static_cast<int>(args.exact), static_cast<int>(args.action),
                               errstate);
  ctx->texture = t;
  glBindTexture(target, t->names[index]);
  // Fixed-function texturing is switched on for the first unit only; other units just get the
  // binding.
  if (!args.unit || args.unit == GL_TEXTURE0) glEnable(target);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  // An even number of channels, 2 or 4, means that the last one is alpha.
  if (t->desc.channels % 2 == 0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (args.alpha_test) {
      // Fully transparent texels are discarded, so they leave no trace in the depth buffer either.
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, 0.0f);
    }
  }
  // No mipmap filter may be used: each level of detail is a texture object of its own with just GL
  // level 0 filled, and would be incomplete with one.
  const GLint filter = args.linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Later calls expect the first unit to be the active one.
  if (args.unit) glActiveTexture(GL_TEXTURE0);
}

// Builds the texels of one piece at one level in a temporary buffer, expands palette indices if
// there are any, and hands the result to GL under a new name. It leaves that texture bound.
void JIX_MesaUploadTexturePiece(JIX_DS_CONTEXT *ctx, JIX_MESA_TEXTURE *t, int level, int px, int py, int exact,
                                int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const JIX_GR_TEXTURE &d = t->desc;
  const GLenum target = target_of(t);
  GLenum type = GL_UNSIGNED_BYTE;
  if (d.type == JIX_TYP_INT)
    type = GL_SHORT;
  else if (d.type == JIX_TYP_FLOAT)
    type = GL_FLOAT;
  else if (d.type == JIX_TYP_UINT)
    type = GL_UNSIGNED_SHORT;
  const bool indexed = d.channels <= 2 && d.format == 1;
  GLenum format = GL_RGBA, internal = GL_RGBA8;
  // Precision 2 selects 16-bit and 3 selects 32-bit float storage. With other values GL stores 8
  // bits per channel, whatever the type of the source texels.
  const bool p2 = d.precision == 2, p3 = d.precision == 3;
  switch (d.channels) {
    case 1:
      format = GL_LUMINANCE;
      internal = p2 ? GL_LUMINANCE16F_ARB : p3 ? GL_LUMINANCE32F_ARB : GL_LUMINANCE8;
      break;
    case 2:
      format = GL_LUMINANCE_ALPHA;
      internal = p2 ? GL_LUMINANCE_ALPHA16F_ARB : p3 ? GL_LUMINANCE_ALPHA32F_ARB : GL_LUMINANCE8_ALPHA8;
      break;
    case 3:
      format = GL_RGB;
      internal = p2 ? GL_RGB16F_ARB : p3 ? GL_RGB32F_ARB : GL_RGB8;
      break;
    default:
      format = GL_RGBA;
      internal = p2 ? GL_RGBA16F_ARB : p3 ? GL_RGBA32F_ARB : GL_RGBA8;
      break;
  }
  const JIX_LONG nc = std::clamp<JIX_LONG>(d.channels, 1, 4);
  const size_t es = element_bytes(d.type);
  // Each level halves the piece: 1024 at level 2 is 256. The lower bound of 1 keeps a narrow piece
  // from vanishing.
  const JIX_LONG tex_w = std::max<JIX_LONG>(t->piece_width >> level, 1);
  const JIX_LONG tex_h = t->dimensionality == 1 ? 1 : std::max<JIX_LONG>(t->piece_height >> level, 1);
  const size_t bytes = static_cast<size_t>(tex_w) * static_cast<size_t>(tex_h) * static_cast<size_t>(nc) * es;
  auto *texels = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "Mesa texture texels", action, errstate));
  if (!texels) return;
  // Texels that the fill does not reach stay 0.
  std::memset(texels, 0, bytes);
  jix::texture::fill_piece(d, t->pieces_x, t->pieces_y, t->piece_width, t->piece_height, tex_w, tex_h, level, px, py,
                           exact, format == GL_RGB || format == GL_RGBA, t->channel_mask, texels);
  const size_t pixel = static_cast<size_t>(nc) * es;

  GLuint name = 0;
  glGenTextures(1, &name);
  const size_t index = (static_cast<size_t>(py) * static_cast<size_t>(t->pieces_x) + static_cast<size_t>(px)) *
                           static_cast<size_t>(t->levels) +
                       static_cast<size_t>(level);
  // Entered in the table at once, so drop_names can find and delete it later.
  t->names[index] = name;
  glBindTexture(target, name);

  UCHAR *upload = texels;
  UCHAR *expanded = nullptr;
  if (indexed) {
    // No paletted textures: expand the indices through the lookup table.
    UCHAR *lut = nullptr;
    JIX_LONG n = 0;
    // Tells whether the table is a temporary one to be freed here; each way out below has to
    // honour it.
    int lut_allocated = 0;
    JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &lut_allocated, MSG_SUPPRESS, errstate);
    if (!lut || n <= 0) {
      if (lut && lut_allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
      JIX_MemFreeErrstate(texels, "GL texture texels", MSG_INFO, nullptr);
      internal_error("no colour table for a colour-index texture", MSG_SUPPRESS, errstate);
      JIX_MessageThrowErrstate(action, errstate);
      return;
    }
    // A second channel carries alpha, which the palette does not supply, so such texels need four
    // channels.
    const int out_nc = d.channels == 2 ? 4 : 3;
    const size_t count = static_cast<size_t>(tex_w) * static_cast<size_t>(tex_h);
    expanded = static_cast<UCHAR *>(
        JIX_MemAllocErrstate(count * static_cast<size_t>(out_nc), "Mesa texture texels", action, errstate));
    if (!expanded) {
      if (lut_allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
      JIX_MemFreeErrstate(texels, "GL texture texels", MSG_INFO, nullptr);
      return;
    }
    // Reads one component by copying its bytes, because a byte buffer gives no promise of
    // alignment for wider types.
    auto value = [&](const UCHAR *p) -> double {
      switch (d.type) {
        case JIX_TYP_INT: {
          int16_t v;
          std::memcpy(&v, p, 2);
          return v;
        }
        case JIX_TYP_UINT: {
          uint16_t v;
          std::memcpy(&v, p, 2);
          return v;
        }
        case JIX_TYP_FLOAT: {
          float v;
          std::memcpy(&v, p, 4);
          return v;
        }
        default: return *p;
      }
    };
    for (size_t i = 0; i < count; ++i) {
      const UCHAR *p = texels + i * pixel;
      const double v = value(p);
      // Checked for NaN and infinity first, since converting those to an integer is undefined.
      // Indices out of range go to the nearest entry: with 256 colours, 300 becomes 255 and -3
      // becomes 0.
      const JIX_LONG k = std::isfinite(v) ? std::clamp<JIX_LONG>(static_cast<JIX_LONG>(v), 0, n - 1) : 0;
      UCHAR *o = expanded + i * static_cast<size_t>(out_nc);
      // The table is stored by plane: all n reds, then the greens, then the blues. With n = 256,
      // index 5 reads entries 5, 261 and 517.
      o[0] = lut[k];
      o[1] = lut[n + k];
      o[2] = lut[2 * n + k];
      if (out_nc == 4) {
        // Alpha bypasses the palette. It is taken on a scale of 0 to 255 for all types, with the
        // fraction cut off.
        const double a = value(p + es);
        o[3] = static_cast<UCHAR>(std::isfinite(a) ? std::clamp(a, 0.0, 255.0) : 0.0);
      }
    }
    if (lut_allocated) JIX_MemFreeErrstate(lut, "lut", MSG_INFO, nullptr);
    upload = expanded;
    format = out_nc == 4 ? GL_RGBA : GL_RGB;
    internal = out_nc == 4 ? GL_RGBA8 : GL_RGB8;
    type = GL_UNSIGNED_BYTE;
    // Records the palette used, so the next bind does not take this piece for outdated.
    t->palette_serial = ctx->palette_serial;
  }
  t->gl_format = format;
  t->gl_internal_format = static_cast<JIX_ULONG>(internal);
  t->gl_type = type;

  // Rows are packed without padding. With GL's default alignment of 4, an RGB row of 2 texels
  // would be read as 8 bytes instead of 6.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (target == GL_TEXTURE_1D)
    glTexImage1D(GL_TEXTURE_1D, 0, static_cast<GLint>(internal), tex_w, 0, format, type, upload);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), tex_w, tex_h, 0, format, type, upload);
  // Only a texture in a single piece can repeat. Pieces are clamped to their edge, since wrapping
  // would blend in texels from the opposite side and show as seams.
  const GLint wrap = t->pieces_x == 1 && t->pieces_y == 1 && exact == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  // GL has made its own copy by now, so both buffers can go.
  if (expanded) JIX_MemFreeErrstate(expanded, "Mesa texture texels", MSG_INFO, nullptr);
  JIX_MemFreeErrstate(texels, "Mesa Texture Pixels", MSG_INFO, nullptr);
}

// Chooses the level of detail from the size of the polygon's bounding box on screen, or returns -1
// if there is nothing to draw. It needs the frustum planes in g_view, hence the capture first;
// piece (0, 0) forces a new one and the other pieces share it.
int JIX_MesaTextureLevel(JIX_DS_CONTEXT *ctx, const void *polygon, const JIX_MESA_TEXTURE *t, int px, int py) {
  capture_view(ctx, px == 0 && py == 0);
  const auto *poly = static_cast<const JIX_MESA_POLYGON_CACHE *>(polygon);
  // A connectivity list that begins with -1 marks a polygon without anything to draw.
  if (!poly || (poly->conn && poly->conn_length > 0 && poly->conn[0] == -1)) return -1;
  if (!poly->vertices || poly->n_vertices <= 0) return -1;
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  // Two-dimensional vertices are packed in pairs and get z = 0, which makes the box flat.
  const int dim = poly->dimension == 3 ? 3 : 2;
  for (JIX_LONG i = 0; i < poly->n_vertices; ++i) {
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      if (c < dim)
        v = poly->vertex_type == 1 ? static_cast<const double *>(poly->vertices)[i * dim + c]
                                   : static_cast<const float *>(poly->vertices)[i * dim + c];
      lo[c] = std::min(lo[c], v);
      hi[c] = std::max(hi[c], v);
    }
  }
  // Corner k: bit 0 x, bit 1 y (0-1-2-3 round the bottom face), bit 2 z.
  double corner[8][4];
  // The corners run round the face, so 2 is (1, 1) and 3 is (0, 1). The neighbours of corner 0
  // along x, y and z are therefore 1, 3 and 4, which the size measurement below depends on.
  for (int k = 0; k < 8; ++k) {
    const int bx = (k == 1 || k == 2 || k == 5 || k == 6) ? 1 : 0;
    const int by = (k == 2 || k == 3 || k == 6 || k == 7) ? 1 : 0;
    const int bz = k >= 4 ? 1 : 0;
    corner[k][0] = bx ? hi[0] : lo[0];
    corner[k][1] = by ? hi[1] : lo[1];
    corner[k][2] = bz ? hi[2] : lo[2];
    corner[k][3] = 1.0;
  }
  bool inside[8];
  for (int k = 0; k < 8; ++k) inside[k] = true;
  // If all eight corners lie behind the same plane, the box is certainly out of view. A corner
  // stays marked as inside only if it passes all six planes.
  for (int p = 0; p < 6; ++p) {
    const double *pl = g_view.planes + 4 * p;
    int out = 0;
    for (int k = 0; k < 8; ++k) {
      if (pl[0] * corner[k][0] + pl[1] * corner[k][1] + pl[2] * corner[k][2] + pl[3] < 0) {
        ++out;
        inside[k] = false;
      }
    }
    if (out == 8) return -1;
  }
  float win[16];
  double wc[8][2];
  const GLint *vp = g_view.viewport;
  for (int k = 0; k < 8; ++k) {
    double e[4], c[4];
    transform(g_view.modelview, corner[k], e);
    transform(g_view.projection, e, c);
    // Avoids a division by 0 for a corner in the plane of the eye.
    const double wdiv = c[3] != 0 ? c[3] : 1.0;
    wc[k][0] = (c[0] / wdiv + 1.0) * vp[2] * 0.5 + vp[0];
    wc[k][1] = (c[1] / wdiv + 1.0) * vp[3] * 0.5 + vp[1];
    win[2 * k] = static_cast<float>(wc[k][0]);
    win[2 * k + 1] = static_cast<float>(wc[k][1]);
  }
  bool any_inside = false;
  for (int k = 0; k < 8; ++k) any_inside = any_inside || inside[k];
  // A box without a corner in view can still cross or enclose the viewport, so the overlap is
  // tested both ways in window coordinates before giving up.
  if (!any_inside) {
    const JIX_LONG rect[4] = {vp[0], vp[1], vp[2], vp[3]};
    if (!JIX_DSCheckVPBVIntersection(win, rect) && !JIX_DSCheckVPinBV(win, rect)) return -1;
  }
  double size = 0;
  // Takes the longest of the three projected edges that meet at corner 0.
  for (int k : {1, 3, 4}) {
    const double len = std::hypot(wc[k][0] - wc[0][0], wc[k][1] - wc[0][1]);
    if (len >= size) size = len;
  }
  const JIX_LONG big = std::max(t->piece_width, t->piece_height);
  // Rounds the size up to a power of two, at most the longer side of a piece, and counts the
  // halvings to reach it. A box 200 pixels long with pieces of 1024 gives m = 256 and level 2. The
  // last existing level is the limit.
  JIX_LONG m = 1;
  while (static_cast<double>(m) < size && m < big) m <<= 1;
  m = std::min(m, big);
  int level = 0;
  for (JIX_LONG s = big; s > m && level < t->levels - 1; s >>= 1) ++level;
  return level;
}

int JIX_MesaDestroyTexture(JIX_DS_CONTEXT *ctx, void *texture, int action, JIX_ERRSTATE *errstate) {
  auto *t = static_cast<JIX_MESA_TEXTURE *>(texture);
  if (!t) return 1;
  // The texels are plain memory and can be freed without a GL context.
  if (t->owns_texels && t->desc.texels) JIX_MemFreeErrstate(t->desc.texels, "texture image", action, errstate);
  if (ctx && !(ctx->flags & JIX_DS_CTX_F_SELECT) && ctx->table) {
    // Names can only be deleted while their context is current, so the deletion is bracketed by
    // acquire and release. It must also precede the freeing of the name table, which drop_names
    // reads.
    if (ctx->table->AcquireContext(ctx, MSG_SUPPRESS, nullptr)) {
      drop_names(t);
      ctx->table->ReleaseContext(ctx, action, errstate);
    }
  }
  JIX_MemFreeErrstate(t->names, "texture tags", action, errstate);
  return JIX_MemFreeErrstate(t, "texture cache", action, errstate);
}
