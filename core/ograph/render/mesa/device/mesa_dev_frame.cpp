// The software renderer's frame state and read-back: viewport, scissor,
// colour mask and the current matrix, clearing the target, reading the
// colour and depth buffers back, device queries, and the raster position
// that image drawing places exactly.
//
// Colour index: the off-screen library renders RGBA only. A colour-index
// destination (colour model 1) is drawn in the RGBA colours of its lookup
// table: the clear colour of an index is that entry's colour, and a colour
// read back as indices maps each pixel to the table entry it equals, else
// to the nearest one by squared distance (the lowest index on ties).
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev.hpp"
#include "runtime/messages/fp_quiet.hpp"
#include "ograph/render/mesa/mesa_state.hpp"

namespace {

bool indexed(const JIX_DS_CONTEXT *ctx) { return ctx->color_model == 1; }
bool vector_mode(const JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_VECTOR) != 0; }
bool select_mode(const JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_SELECT) != 0; }

// A float truncated toward zero, limited to what an int holds.
GLint trunc_int(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483520.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<GLint>(f);
}

// The colour-index lookup table of the destination, released on leaving.
struct Lut {
  UCHAR *planes = nullptr;  // red, green, blue planes of n bytes
  JIX_LONG n = 0;
  int allocated = 0;
  explicit Lut(JIX_DS_CONTEXT *ctx) { JIX_DSGetCurrentLUT(ctx, 0, &planes, &n, &allocated, MSG_RET, nullptr); }
  ~Lut() {
    if (planes && allocated) JIX_MemFree(planes, "LUT", MSG_RET);
  }
  Lut(const Lut &) = delete;
  Lut &operator=(const Lut &) = delete;
  bool has(JIX_ULONG i) const { return planes && i < static_cast<JIX_ULONG>(n > 0 ? n : 0); }
};

// The clear colour of an index: the entry of the lookup table that the
// index map (when there is one) gives; nothing when either has no entry.
void clear_index(JIX_DS_CONTEXT *ctx, JIX_ULONG index) {
  if (ctx->index_table) {
    if (index >= static_cast<JIX_ULONG>(ctx->n_colors > 0 ? ctx->n_colors : 0)) return;
    index = ctx->index_table[index];
  }
  Lut lut(ctx);
  if (!lut.has(index)) return;
  glClearColor(lut.planes[index] / 255.0f, lut.planes[lut.n + index] / 255.0f,
               lut.planes[2 * lut.n + index] / 255.0f, 1.0f);
}

// Identity matrices, the context's viewport and a pixel projection, for the
// read-back and depth-write paths; undone by the destructor.
// Pixel transfers raise floating-point flags inside the renderer (a depth
// buffer written back divides by zero there); the quiet guard drops them.
struct PixelSpace {
  jix::FpQuiet quiet;
  PixelSpace(JIX_DS_CONTEXT *ctx, GLbitfield attributes) {
    glPushAttrib(attributes);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glViewport(trunc_int(ctx->viewport[0]), trunc_int(ctx->viewport[1]), trunc_int(ctx->viewport[2]),
               trunc_int(ctx->viewport[3]));
    glOrtho(0, ctx->viewport[2], 0, ctx->viewport[3], 0, 1);
  }
  ~PixelSpace() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  }
  PixelSpace(const PixelSpace &) = delete;
  PixelSpace &operator=(const PixelSpace &) = delete;
};

// Maps RGBA pixels to colour indices, one index per pixel written into each
// of its channels.
void pixels_to_indices(JIX_DS_CONTEXT *ctx, const UCHAR *rgba, UCHAR *out, JIX_LONG count, JIX_LONG channels) {
  Lut lut(ctx);
  const JIX_LONG n = lut.planes ? (lut.n < 256 ? lut.n : 256) : 0;
  // Device index back to colour index through the index map: the lowest
  // colour index that maps to it.
  int inverse[256];
  for (int i = 0; i < 256; ++i) inverse[i] = i;
  if (ctx->index_table) {
    bool seen[256] = {};
    const JIX_LONG m = ctx->n_colors < 256 ? ctx->n_colors : 256;
    for (JIX_LONG i = 0; i < m; ++i) {
      const JIX_ULONG d = ctx->index_table[i];
      if (d < 256 && !seen[d]) {
        seen[d] = true;
        inverse[d] = static_cast<int>(i);
      }
    }
  }
  for (JIX_LONG p = 0; p < count; ++p) {
    const int r = rgba[4 * p], g = rgba[4 * p + 1], b = rgba[4 * p + 2];
    int best = 0;
    long best_d = LONG_MAX;
    for (JIX_LONG i = 0; i < n; ++i) {
      const long dr = r - lut.planes[i], dg = g - lut.planes[lut.n + i], db = b - lut.planes[2 * lut.n + i];
      const long d = dr * dr + dg * dg + db * db;
      if (d < best_d) {
        best_d = d;
        best = static_cast<int>(i);
        if (d == 0) break;
      }
    }
    std::memset(out + p * channels, inverse[best], static_cast<size_t>(channels));
  }
}

GLenum read_format(JIX_LONG channels) {
  switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return 0;
  }
}

// Copies a string with its zero when it fits.
int answer_string(const GLubyte *s, void *buffer, int size) {
  if (!s) return 0;
  const size_t len = std::strlen(reinterpret_cast<const char *>(s));
  if (size < 0 || static_cast<size_t>(size) < len + 1) return 0;
  std::memcpy(buffer, s, len + 1);
  return 1;
}

int answer_ints(const GLint *v, int count, void *buffer, int size) {
  if (size < 4 * count) return 0;
  std::memcpy(buffer, v, sizeof(GLint) * static_cast<size_t>(count));
  return 1;
}

}  // namespace

void JIX_MesaSetViewport(JIX_DS_CONTEXT *ctx, const float *rect) {
  JIX_MESA_DS_TABLE *rec = mesa_dev_record(ctx);
  if (rec && rec->base_SetViewport)
    rec->base_SetViewport(ctx, rect);
  else
    JIX_DSSetViewport(ctx, rect);
  const GLint x = trunc_int(rect[0]), y = trunc_int(rect[1]), w = trunc_int(rect[2]), h = trunc_int(rect[3]);
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
}

void JIX_MesaSetScissor(JIX_DS_CONTEXT *ctx, const float *rect) {
  if (rect[2] == 0.0f || rect[3] == 0.0f) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  // The same box as the hardware driver's: each value scaled by the
  // viewport's.
  glScissor(trunc_int(ctx->viewport[0] * rect[0]), trunc_int(ctx->viewport[1] * rect[1]),
            trunc_int(rect[2] * ctx->viewport[2]), trunc_int(rect[3] * ctx->viewport[3]));
  glEnable(GL_SCISSOR_TEST);
}

void JIX_MesaSetColorMask(JIX_DS_CONTEXT *ctx, JIX_ULONG mask) {
  if (indexed(ctx)) return;
  glColorMask((mask & 0xFF0000u) ? GL_TRUE : GL_FALSE, (mask & 0x00FF00u) ? GL_TRUE : GL_FALSE,
              (mask & 0x0000FFu) ? GL_TRUE : GL_FALSE, GL_TRUE);
}

void JIX_MesaErase(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int clear_depth) {
  glPushAttrib(GL_SCISSOR_BIT);
  ctx->erase_color = ctx->color;
  const JIX_ULONG c = ctx->erase_color;
  if (indexed(ctx))
    clear_index(ctx, c & 0xFF);
  else
    glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f);
  if (rect[2] != 0 && rect[3] != 0) {
    // The viewport stays at the rectangle afterwards.
    glViewport(rect[0], rect[1], rect[2], rect[3]);
    glScissor(rect[0], rect[1], rect[2], rect[3]);
    glEnable(GL_SCISSOR_TEST);
  } else {
    glViewport(trunc_int(ctx->viewport[0]), trunc_int(ctx->viewport[1]), trunc_int(ctx->viewport[2]),
               trunc_int(ctx->viewport[3]));
  }
  glDrawBuffer(ctx->front_buffer == 1 ? GL_FRONT : GL_BACK);
  if (!select_mode(ctx) && !vector_mode(ctx)) glClear(GL_COLOR_BUFFER_BIT | (clear_depth ? GL_DEPTH_BUFFER_BIT : 0));
  glPopAttrib();
  if (!vector_mode(ctx)) return;
  // The writers fill the rectangle with the colour.
  GLfloat vp[4] = {};
  glGetFloatv(GL_VIEWPORT, vp);
  JIX_GR_COLOR color{};
  if (indexed(ctx)) {
    color.flags = JIX_GR_COLOR_F_INDEX;
    color.c.index = static_cast<UCHAR>(c & 0xFF);
  } else {
    color.c.rgba[0] = static_cast<UCHAR>(c & 0xFF);
    color.c.rgba[1] = static_cast<UCHAR>((c >> 8) & 0xFF);
    color.c.rgba[2] = static_cast<UCHAR>((c >> 16) & 0xFF);
  }
  float rgb[4] = {0, 0, 0, 1};
  JIX_MesaColorToFloat(ctx, rgb, &color);
  glPassThrough(static_cast<GLfloat>(JIX_DS_MARK_ERASE));
  for (float v : vp) glPassThrough(v);
  for (int i = 0; i < 3; ++i) glPassThrough(rgb[i]);
}

void JIX_MesaLoadMatrix(JIX_DS_CONTEXT *, const float *m, int) { glLoadMatrixf(m); }

void *JIX_MesaReadDepthBuffer(JIX_DS_CONTEXT *ctx, const float *rect, int *ok, int action, JIX_ERRSTATE *errstate) {
  const GLint w = trunc_int(rect[2]), h = trunc_int(rect[3]);
  const size_t count = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
  // One float at least, so that an empty rectangle still has a block.
  auto *z = static_cast<float *>(
      JIX_MemAllocErrstate(sizeof(float) * (count > 0 ? count : 1), "Mesa Get Z Buffer", action, errstate));
  if (!z) {
    *ok = 0;
    return nullptr;
  }
  {
    PixelSpace space(ctx, GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    if (count > 0)
      glReadPixels(trunc_int(rect[0]) + trunc_int(ctx->viewport[0]),
                   trunc_int(rect[1]) + trunc_int(ctx->viewport[1]), w, h, GL_DEPTH_COMPONENT, GL_FLOAT, z);
  }
  *ok = 1;
  return z;
}

void JIX_MesaWriteDepthBuffer(JIX_DS_CONTEXT *ctx, const void *depth, const float *rect, int *ok) {
  {
    PixelSpace space(ctx, GL_TRANSFORM_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The colour writes of colour-index destinations are RGBA writes too.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glRasterPos2f(rect[0], rect[1]);
    const GLint w = trunc_int(rect[2]), h = trunc_int(rect[3]);
    if (w > 0 && h > 0) glDrawPixels(w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  *ok = 1;
}

void *JIX_MesaReadImage(JIX_DS_CONTEXT *ctx, void *image, int *allocated, int action, JIX_ERRSTATE *errstate) {
  auto *d = static_cast<JIX_GR_TEXTURE *>(image);
  if (d->interleave != 0) return nullptr;
  if (d->texels && d->row_length != d->width * d->channels) return nullptr;
  const GLenum format = read_format(d->channels);
  if (format == 0) return nullptr;
  const bool as_index = d->format == 1;
  const JIX_LONG w = d->width > 0 ? d->width : 0, h = d->height > 0 ? d->height : 0;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(d->channels) * static_cast<size_t>(h);
  if (!d->texels) {
    void *block = JIX_MemAllocErrstate(bytes > 0 ? bytes : 1, "image data", action, errstate);
    if (!block) return nullptr;
    d->row_length = d->width * d->channels;
    d->texels = block;
    *allocated = 1;
  } else {
    *allocated = 0;
  }
  // Colour indices come from the RGBA pixels.
  std::vector<UCHAR> rgba(as_index ? static_cast<size_t>(w) * static_cast<size_t>(h) * 4 : 0);
  {
    PixelSpace space(ctx, GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glReadBuffer(ctx->front_buffer == 1 ? GL_FRONT : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (w > 0 && h > 0)
      glReadPixels(trunc_int(ctx->viewport[0]), trunc_int(ctx->viewport[1]), w, h, as_index ? GL_RGBA : format,
                   GL_UNSIGNED_BYTE, as_index ? static_cast<void *>(rgba.data()) : d->texels);
    glReadBuffer(GL_BACK);
  }
  if (as_index) pixels_to_indices(ctx, rgba.data(), static_cast<UCHAR *>(d->texels), w * h, d->channels);
  return d->texels;
}

int JIX_MesaGetDeviceInfo(JIX_DS_CONTEXT *, int key, void *buffer, int size) {
  GLint v[2] = {0, 0};
  switch (key) {
    case 0: return answer_string(glGetString(GL_RENDERER), buffer, size);
    case 1: return answer_string(glGetString(GL_VERSION), buffer, size);
    case 2: return answer_string(glGetString(GL_VENDOR), buffer, size);
    case 3:
    case 7:
      if (size < 8) return 0;
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, v);
      v[1] = v[0];
      return answer_ints(v, 2, buffer, size);
    case 4:
      if (size < 8) return 0;
      glGetIntegerv(GL_MAX_VIEWPORT_DIMS, v);
      return answer_ints(v, 2, buffer, size);
    case 5:
      if (size < 4) return 0;
      glGetIntegerv(GL_MAX_CLIP_PLANES, v);
      return answer_ints(v, 1, buffer, size);
    case 6:
      // A palette change leaves cached images valid.
      v[0] = 1;
      return answer_ints(v, 1, buffer, size);
    case 11:
      if (size < 1) return 0;
      static_cast<char *>(buffer)[0] = '\0';
      return 1;
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15: return answer_ints(v, 1, buffer, size);
    default: return 0;
  }
}

void JIX_MesaSetWindowRasterPos(float x, float y, float z) {
  glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_SCISSOR_TEST);
  glDepthRange(z, z);
  const GLint ix = trunc_int(x), iy = trunc_int(y);
  // A 2 x 2 viewport around the pixel maps the fractional part onto (x, y).
  glViewport(ix - 1, iy - 1, 2, 2);
  glRasterPos3f(x - static_cast<float>(ix), y - static_cast<float>(iy), 0.0f);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}
