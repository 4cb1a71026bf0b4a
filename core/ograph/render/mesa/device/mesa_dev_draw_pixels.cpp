// Drawing an image with glDrawPixels: pixel images, every image on an
// indexed destination and every image in vector output. The image is
// scaled by the pixel zoom (or drawn from an interpolated copy), cropped to
// the viewport when larger than it, shown in the palette's colours when its
// pixels are colour indices (expanded here into RGB), and in vector output
// handed to the vector writer through the record (indices as they are, with
// the colour tables).
//
// The destinations are RGBA underneath. On an indexed destination an index
// goes through the destination's index table and then the palette, and
// true-colour pixels are first dithered into palette indices shown in their
// palette colours, so that the picture has the colours an indexed screen
// would show.
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "export/jix_ogmesa_dev.h"
#include "runtime/messages/fp_quiet.hpp"
#include "ograph/render/image_tiles.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/mesa_text.hpp"

namespace {

using jix::image_tiles::blend_factor;

// The palette's colours, planar, freed with the drawing when owned.
struct Palette {
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int owned = 0;
  ~Palette() {
    if (owned && lut) JIX_MemFree(lut, "lut", MSG_RET);
  }
};

// Everything set for one drawing, put back however it ends.
struct PixelState {
  bool attrib = false;
  bool stencil = false;
  bool matrices = false;
  GLint clip_on[6] = {};
  int n_clip = 0;
  UCHAR *temp = nullptr;  // a buffer of this drawing ("image data")
  ~PixelState() {
    if (stencil) {
      for (int i = 0; i < n_clip; ++i)
        if (clip_on[i]) glEnable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
      glDisable(GL_STENCIL_TEST);
    }
    glPixelZoom(1.0f, 1.0f);
    if (matrices) {
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    if (attrib) glPopAttrib();
    if (temp) JIX_MemFree(temp, "image data", MSG_RET);
  }
};

// The colour of each index: lut colour k(i), white past the palette, where
// k is the destination's index table on an indexed destination. Filled
// into the record's colour tables in vector output.
void index_colours(const UCHAR *lut, JIX_LONG n, const JIX_ULONG *index_table, JIX_LONG n_index, UCHAR *rgb,
                   JIX_GR_IMAGE_CACHE *vector_img) {
  const JIX_LONG m = n < 256 ? n : 256;
  for (int i = 0; i < 256; ++i) {
    JIX_LONG k = i;
    if (index_table) k = i < n_index ? static_cast<JIX_LONG>(index_table[i]) : n;
    UCHAR *o = rgb + 3 * i;
    if (k >= 0 && k < m) {
      o[0] = lut[k];
      o[1] = lut[n + k];
      o[2] = lut[2 * n + k];
    } else {
      o[0] = o[1] = o[2] = 255;
    }
    if (vector_img) {
      vector_img->vector_red[i] = o[0];
      vector_img->vector_green[i] = o[1];
      vector_img->vector_blue[i] = o[2];
    }
  }
}

}  // namespace

void JIX_MesaDrawPixelImage(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, const float *window, int interpolate,
                            int action, JIX_ERRSTATE *errstate) {
  (void)action;
  if (!ctx || !img || !img->pixels || img->width <= 0 || img->height <= 0) return;
  // The renderer's raster position and zoomed transfer raise floating-point
  // flags of their own; they are no arithmetic error of the program.
  jix::FpQuiet quiet;
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const bool vector = (ctx->flags & JIX_DS_CTX_F_VECTOR) != 0;
  const bool indexed = ctx->color_model == 1;
  float M, N, X0, Y0, z0 = 0.0f;
  if (window) {
    M = window[3] - window[0];
    N = window[4] - window[1];
    X0 = window[0];
    Y0 = window[1];
    z0 = window[2];
  } else {
    M = static_cast<float>(img->width);
    N = static_cast<float>(img->height);
    X0 = static_cast<float>(img->raster_x);
    Y0 = static_cast<float>(img->raster_y);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  GLenum format = static_cast<GLenum>(img->gl_format);
  int bpp = jix::gl_bytes_per_pixel(img->gl_format);
  const UCHAR *buffer = img->pixels;
  int cols = img->width, rows = img->height;
  // A size that is not finite or does not fit an int becomes INT_MIN, as
  // the processor's own conversion gives it, and the image is not resampled.
  auto whole = [](float v) {
    return std::isfinite(v) && v > -2147483648.0f && v < 2147483648.0f ? static_cast<int>(v) : INT_MIN;
  };
  const int mi = whole(M), ni = whole(N);
  if ((mi != img->width || ni != img->height) && interpolate && mi > 0 && ni > 0) {
    if (img->interp_pixels && (img->interp_width != mi || img->interp_height != ni)) {
      JIX_MemFree(img->interp_pixels, "interp image", MSG_RET);
      img->interp_pixels = nullptr;
    }
    if (!img->interp_pixels) {
      const size_t bytes = static_cast<size_t>(mi) * static_cast<size_t>(ni) * static_cast<size_t>(bpp);
      img->interp_pixels = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "interp image", MSG_SUPPRESS, errstate));
      if (img->interp_pixels &&
          JIX_gluScaleImage(format, img->width, img->height, GL_UNSIGNED_BYTE, img->pixels, mi, ni, GL_UNSIGNED_BYTE,
                            img->interp_pixels, MSG_SUPPRESS, errstate) != 0) {
        JIX_MemFree(img->interp_pixels, "interp image", MSG_RET);
        img->interp_pixels = nullptr;
      }
      img->interp_width = mi;
      img->interp_height = ni;
    }
    if (img->interp_pixels) {
      buffer = img->interp_pixels;
      cols = mi;
      rows = ni;
    }
  }

  PixelState state;
  glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_SCISSOR_BIT);
  state.attrib = true;
  const auto mask = static_cast<unsigned>(img->channel_mask);
  if (!indexed) glColorMask((mask & 0xFF) != 0, (mask & 0xFF00) != 0, (mask & 0xFF0000) != 0, GL_TRUE);

  const int src = (img->blend >> 4) & 0xF, dst = (img->blend >> 8) & 0xF;
  const bool src_set = src >= 1 && src <= 8, dst_set = dst >= 1 && dst <= 8;
  if ((!src_set && !dst_set) || indexed) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(blend_factor(src, GL_ONE), blend_factor(dst, GL_ZERO));
  }

  Palette pal;
  UCHAR colours[256 * 3];
  if (format == GL_COLOR_INDEX || indexed) {
    JIX_DSGetCurrentLUT(ctx, 0, &pal.lut, &pal.n, &pal.owned, MSG_SUPPRESS, errstate);
    if (!pal.lut) return;
    index_colours(pal.lut, pal.n, indexed ? ctx->index_table : nullptr, indexed ? ctx->n_colors : 0, colours,
                  vector ? img : nullptr);
  }
  if (indexed && format != GL_COLOR_INDEX) {
    UCHAR *table = nullptr;
    JIX_DSGetCurrentInvTable(ctx, &table, MSG_SUPPRESS, errstate);
    if (!table) return;
    const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    state.temp = static_cast<UCHAR *>(JIX_MemAllocErrstate(n, "temp CI image", MSG_SUPPRESS, errstate));
    if (!state.temp) return;
    JIX_DS_IMAGE in{const_cast<UCHAR *>(buffer),       cols, rows,        bpp,
                    static_cast<JIX_LONG>(cols) * bpp, 0,    JIX_TYP_BYTE};
    JIX_DS_IMAGE out{state.temp, cols, rows, 1, cols, 0, JIX_TYP_BYTE};
    JIX_DSDitherImage(&in, &out, pal.lut, pal.n, table, MSG_SUPPRESS, errstate);
    buffer = state.temp;
    format = GL_COLOR_INDEX;
    bpp = 1;
    // Dithered indices are palette indices already: their palette colours.
    index_colours(pal.lut, pal.n, nullptr, 0, colours, vector ? img : nullptr);
  }

  if (ctx->clip_plane_count > 0) {
    glEnable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(1);
    JIX_MesaDrawViewPlaneQuad(ctx);
    glPopAttrib();
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    state.stencil = true;
    state.n_clip = 6;
    for (int i = 0; i < state.n_clip; ++i) {
      state.clip_on[i] = glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
      glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    }
  }

  const float *vp = ctx->viewport;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  state.matrices = true;
  glViewport(static_cast<GLint>(vp[0]), static_cast<GLint>(vp[1]), static_cast<GLsizei>(vp[2]),
             static_cast<GLsizei>(vp[3]));
  glScissor(static_cast<GLint>(vp[0]), static_cast<GLint>(vp[1]), static_cast<GLsizei>(vp[2]),
            static_cast<GLsizei>(vp[3]));
  glEnable(GL_SCISSOR_TEST);
  glOrtho(0.0, vp[2], 0.0, vp[3], 0.0, 1.0);

  if (M == 0.0f || N == 0.0f) return;
  const int vw = static_cast<int>(vp[2]), vh = static_cast<int>(vp[3]);
  float px = X0, py = Y0, zx = M / static_cast<float>(cols), zy = N / static_cast<float>(rows);
  const UCHAR *drawn = buffer;
  int dcols = cols, drows = rows;
  if (M > vp[2] || N > vp[3] || static_cast<float>(cols) > vp[2] || static_cast<float>(rows) > vp[3]) {
    // Crop to the viewport by nearest sampling: nothing outside is read.
    const float fx = std::floor(X0), fy = std::floor(Y0);
    const int xs = static_cast<int>(fx) > 0 ? static_cast<int>(fx) : 0;
    const int ys = static_cast<int>(fy) > 0 ? static_cast<int>(fy) : 0;
    int xe = static_cast<int>(std::floor(M) + fx), ye = static_cast<int>(std::floor(N) + fy);
    if (xe > vw) xe = vw;
    if (ye > vh) ye = vh;
    if (xe <= xs || ye <= ys) return;
    const int cw = xe - xs, ch = ye - ys;
    auto *crop = static_cast<UCHAR *>(
        JIX_MemAllocErrstate(static_cast<size_t>(cw) * static_cast<size_t>(ch) * static_cast<size_t>(bpp),
                             "cropped image", MSG_SUPPRESS, errstate));
    if (!crop) return;
    const double cm = std::ceil(M), cn = std::ceil(N);
    for (int i = 0; i < ch; ++i) {
      int sr = static_cast<int>((i + ys - fy) * rows / cn);
      sr = sr < 0 ? 0 : sr >= rows ? rows - 1 : sr;
      const UCHAR *in = buffer + static_cast<size_t>(sr) * cols * bpp;
      UCHAR *o = crop + static_cast<size_t>(i) * cw * bpp;
      for (int j = 0; j < cw; ++j) {
        int sc = static_cast<int>((j + xs - fx) * cols / cm);
        sc = sc < 0 ? 0 : sc >= cols ? cols - 1 : sc;
        std::memcpy(o + static_cast<size_t>(j) * bpp, in + static_cast<size_t>(sc) * bpp, static_cast<size_t>(bpp));
      }
    }
    if (state.temp) JIX_MemFree(state.temp, "temp CI image", MSG_RET);
    state.temp = crop;
    drawn = crop;
    dcols = cw;
    drows = ch;
    px = static_cast<float>(xs);
    py = static_cast<float>(ys);
    zx = zy = 1.0f;
  }

  // Indices are shown in their colours, expanded here: pixel maps changed
  // between drawings are not reliably applied by the library.
  const UCHAR *shown = drawn;
  GLenum shown_format = format;
  UCHAR *expanded = nullptr;
  if (format == GL_COLOR_INDEX) {
    const size_t n = static_cast<size_t>(dcols) * static_cast<size_t>(drows);
    expanded = static_cast<UCHAR *>(JIX_MemAllocErrstate(n * 3, "image data", MSG_SUPPRESS, errstate));
    if (!expanded) return;
    for (size_t k = 0; k < n; ++k) std::memcpy(expanded + 3 * k, colours + 3 * drawn[k], 3);
    shown = expanded;
    shown_format = GL_RGB;
  }
  glRasterPos2f(0.0f, 0.0f);
  glPixelZoom(zx, zy);
  JIX_MesaSetWindowRasterPos(px + vp[0], py + vp[1], z0);
  glDrawPixels(dcols, drows, shown_format, static_cast<GLenum>(img->gl_type ? img->gl_type : GL_UNSIGNED_BYTE),
               shown);
  if (expanded) JIX_MemFree(expanded, "image data", MSG_RET);

  if (vector) {
    const int32_t slot = JIX_MesaAddTextHandle(&ctx->vector, MSG_SUPPRESS, errstate);
    if (slot >= 0) {
      // The record keeps a copy of its own: the writer reads it after the
      // drawing, and it goes when the next vector drawing replaces it or
      // with the record.
      const size_t bytes = static_cast<size_t>(dcols) * static_cast<size_t>(drows) * static_cast<size_t>(bpp);
      auto *copy = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "vector image", MSG_SUPPRESS, errstate));
      if (copy) {
        std::memcpy(copy, drawn, bytes);
        if (img->vector_pixels) JIX_MemFree(img->vector_pixels, "vector image", MSG_RET);
        img->vector_pixels = copy;
        ctx->vector.texts[slot] = img;
        glPassThrough(static_cast<GLfloat>(JIX_DS_MARK_IMAGE));
        glPassThrough(static_cast<GLfloat>(slot));
        img->vector_x = px;
        img->vector_y = py;
        img->vector_width = static_cast<float>(dcols) * zx;
        img->vector_height = static_cast<float>(drows) * zy;
        img->vector_columns = dcols;
        img->vector_rows = drows;
        img->vector_depth_test = (ctx->flags & JIX_DS_CTX_F_DEPTH_TEST) ? 1 : 0;
        img->vector_format = static_cast<int>(format);
      }
    }
  }
}
