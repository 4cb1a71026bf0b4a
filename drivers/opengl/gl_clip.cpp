// User clip planes on the library's GL_CLIP_PLANE0 + i, in the order the
// graphics add them, and the fill patterns of filled polygons: the polygon
// stipple at native size, else a mask in the stencil buffer over the
// viewport that the following polygons are tested against.
#include <algorithm>
#include <cmath>

#include "gl_device.hpp"

namespace {

using jix::gl::gl;

// Device pixels per point of spacing and thickness.
constexpr double kPointsPerResolution = 35.27777777777778;

// The planes from first through first + count - 1 that the context has;
// positions below 0 are passed over.
template <typename F> void each_active_plane(const JIX_DS_CONTEXT *ctx, int first, int count, F &&f) {
  const int n = static_cast<int16_t>(count);
  for (int i = 0; i < n; ++i) {
    const int at = first + i;
    if (at >= ctx->clip_plane_count) break;
    if (at >= 0) f(at);
  }
}

// The fill pattern's bits as stencil bytes, one a bit: rows bottom first,
// least significant bit first within a byte.
void expand_pattern(const UCHAR *bits, GLubyte *bytes) {
  for (int b = 0; b < 32 * 4; ++b)
    for (int k = 0; k < 8; ++k) bytes[b * 8 + k] = (bits[b] >> k) & 1;
}

// A zoom of the pattern of more than one pixel a bit is rounded to whole
// pixels.
double pattern_zoom(double resolution) {
  const double s = kPointsPerResolution / resolution;
  return s > 1 ? std::floor(s + 0.5) : s;
}

// Draws parallel bands of thickness, spacing apart, at the orientation,
// over eight times the larger side of the area.
void draw_lines(const JIX_DS_CONTEXT *ctx, const JIX_GR_FILL_PATTERN_RECORD *p, double scale) {
  const double h = p->thick * scale * 0.5;
  const double step = std::fabs(p->spacing * scale);
  double extent = std::max(ctx->viewport[2], ctx->viewport[3]);
  if (ctx->flags & JIX_DS_CTX_F_TILED) {
    extent = std::max(static_cast<double>(ctx->tiles_across) * ctx->tile_size[0],
                      static_cast<double>(ctx->tiles_down) * ctx->tile_size[1]);
    gl().Translatef(-static_cast<float>(ctx->tile_origin[0]), -static_cast<float>(ctx->tile_origin[1]), 0);
  }
  gl().Rotatef(p->orientation, 0, 0, 1);
  if (!(step > 0)) return;
  const double e = 4 * extent;
  gl().Begin(GL_QUADS);
  for (double y = -e; y < e; y += step) {
    gl().Vertex3d(-e, y - h, 0);
    gl().Vertex3d(-e, y + h, 0);
    gl().Vertex3d(e, y + h, 0);
    gl().Vertex3d(e, y - h, 0);
  }
  gl().End();
}

// Writes the zoomed pattern at the origin and copies that cell over the
// viewport.
void draw_cells(const JIX_DS_CONTEXT *ctx, const JIX_GR_FILL_PATTERN_RECORD *p) {
  GLfloat raster[4] = {0, 0, 0, 1};
  GLfloat zoom[2] = {1, 1};
  GLint lsb_first = 0;
  gl().GetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  gl().GetFloatv(GL_ZOOM_X, &zoom[0]);
  gl().GetFloatv(GL_ZOOM_Y, &zoom[1]);
  gl().GetIntegerv(GL_UNPACK_LSB_FIRST, &lsb_first);
  const double xs = pattern_zoom(ctx->x_resolution);
  const double ys = pattern_zoom(ctx->y_resolution);
  const int cell_w = static_cast<int>(xs * 32 + 0.5);
  const int cell_h = static_cast<int>(ys * 32 + 0.5);
  gl().PixelZoom(static_cast<GLfloat>(xs), static_cast<GLfloat>(ys));
  gl().PixelStorei(GL_UNPACK_LSB_FIRST, 1);
  gl().RasterPos2i(0, 0);
  // The library takes stencil indices as bytes, not as a bitmap.
  GLubyte bytes[32 * 32];
  expand_pattern(p->pattern, bytes);
  gl().DrawPixels(32, 32, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, bytes);
  gl().PixelZoom(zoom[0], zoom[1]);
  gl().PixelStorei(GL_UNPACK_LSB_FIRST, lsb_first);
  const int width = static_cast<int>(ctx->viewport[2]);
  const int height = static_cast<int>(ctx->viewport[3]);
  if (cell_w > 0 && cell_h > 0)
    for (int y = 0; y < height; y += cell_h)
      for (int x = 0; x < width; x += cell_w) {
        if (x == 0 && y == 0) continue;
        gl().RasterPos2i(x, y);
        gl().CopyPixels(static_cast<GLint>(ctx->viewport[0]), static_cast<GLint>(ctx->viewport[1]),
                        std::min(cell_w, width - x), std::min(cell_h, height - y), GL_STENCIL);
      }
  gl().RasterPos4fv(raster);
}

void no_pattern() {
  gl().Disable(GL_POLYGON_STIPPLE);
  gl().Disable(GL_STENCIL_TEST);
}

}  // namespace

extern "C" {

int JIX_GLSetClipPlanes(JIX_DS_CONTEXT *ctx, int count, const double *planes) {
  GLint most = 0;
  gl().GetIntegerv(GL_MAX_CLIP_PLANES, &most);
  const bool soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm && ctx->mm->current && ctx->mm->current->top;
  double inverse[16] = {};
  if (soft) JIX_MMInvertMat_d(ctx->mm->current->top->matrix, inverse);
  const int before = ctx->clip_plane_count;
  if (count <= 0 || !planes) return before;
  for (int i = 0; i < count; ++i) {
    if (ctx->clip_plane_count >= most) {
      JIX_Message(JIX_M_GR2_EXCEEDMAXCLIP, MSG_RET, static_cast<int>(most));
      return before;
    }
    const double *q = planes + 4 * i;
    double equation[4];
    if (soft) {
      double e[4];
      for (int k = 0; k < 4; ++k)
        e[k] = q[0] * inverse[4 * k] + q[1] * inverse[4 * k + 1] + q[2] * inverse[4 * k + 2] +
               q[3] * inverse[4 * k + 3];
      const double s = 1 / std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      for (int k = 0; k < 4; ++k) equation[k] = -e[k] * s;
    } else {
      for (int k = 0; k < 4; ++k) equation[k] = -q[k];
    }
    const GLenum plane = GL_CLIP_PLANE0 + static_cast<GLenum>(ctx->clip_plane_count);
    gl().ClipPlane(plane, equation);
    gl().Enable(plane);
    ++ctx->clip_plane_count;
  }
  return before;
}

void JIX_GLEnableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count) {
  each_active_plane(ctx, first, count, [](int at) { gl().Enable(GL_CLIP_PLANE0 + static_cast<GLenum>(at)); });
}

void JIX_GLDisableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count) {
  each_active_plane(ctx, first, count, [](int at) { gl().Disable(GL_CLIP_PLANE0 + static_cast<GLenum>(at)); });
}

void JIX_GLGetClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count, double *out) {
  for (int i = 0; i < count; ++i) {
    const int at = first + i;
    double *q = out + 4 * i;
    if (at >= 0 && at < ctx->clip_plane_count)
      gl().GetClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(at), q);
    else
      std::fill(q, q + 4, 0.0);
  }
}

void JIX_GLRemoveClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count) {
  int removed = 0;
  for (int i = 0; i < count; ++i) {
    const int at = first + i;
    if (at < 0 || at >= ctx->clip_plane_count) continue;
    gl().Disable(GL_CLIP_PLANE0 + static_cast<GLenum>(at));
    ++removed;
  }
  ctx->clip_plane_count = static_cast<int16_t>(ctx->clip_plane_count - removed);
}

void JIX_GLSetFillPattern(JIX_DS_CONTEXT *ctx, const void *record) {
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) return;
  const auto *p = static_cast<const JIX_GR_FILL_PATTERN_RECORD *>(record);
  if (!p) {
    no_pattern();
    return;
  }
  const double scale = kPointsPerResolution / std::max(ctx->x_resolution, ctx->y_resolution);
  // An unknown style fills solid, as style 0.
  if (p->style != JIX_GR_PATTERN_LINES && p->style != JIX_GR_PATTERN_BITS) {
    gl().Disable(GL_POLYGON_STIPPLE);
    return;
  }
  if (p->style == JIX_GR_PATTERN_BITS && scale < 2) {
    GLint lsb_first = 0;
    gl().GetIntegerv(GL_UNPACK_LSB_FIRST, &lsb_first);
    gl().PixelStorei(GL_UNPACK_LSB_FIRST, 1);
    gl().PolygonStipple(p->pattern);
    gl().PixelStorei(GL_UNPACK_LSB_FIRST, lsb_first);
    gl().Enable(GL_POLYGON_STIPPLE);
    return;
  }
  if (p->style == JIX_GR_PATTERN_LINES && p->spacing < p->thick) {
    no_pattern();
    return;
  }
  gl().Enable(GL_STENCIL_TEST);
  gl().Clear(GL_STENCIL_BUFFER_BIT);
  gl().MatrixMode(GL_PROJECTION);
  gl().PushMatrix();
  gl().LoadIdentity();
  gl().MatrixMode(GL_MODELVIEW);
  gl().PushMatrix();
  gl().LoadIdentity();
  JIX_GLDisableClipPlanes(ctx, 0, ctx->clip_plane_count);
  gl().Viewport(static_cast<GLint>(ctx->viewport[0]), static_cast<GLint>(ctx->viewport[1]),
                static_cast<GLsizei>(ctx->viewport[2]), static_cast<GLsizei>(ctx->viewport[3]));
  gl().MatrixMode(GL_PROJECTION);
  gl().Ortho(0, ctx->viewport[2], 0, ctx->viewport[3], 0, 1);
  gl().MatrixMode(GL_MODELVIEW);
  gl().StencilFunc(GL_NEVER, 1, 1);
  gl().StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  if (p->style == JIX_GR_PATTERN_LINES)
    draw_lines(ctx, p, scale);
  else
    draw_cells(ctx, p);
  JIX_GLEnableClipPlanes(ctx, 0, ctx->clip_plane_count);
  gl().MatrixMode(GL_PROJECTION);
  gl().PopMatrix();
  gl().MatrixMode(GL_MODELVIEW);
  gl().PopMatrix();
  gl().StencilFunc(GL_EQUAL, 1, 1);
  gl().StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

}  // extern "C"
