// The rendering-state slots, kept in the device context and set in GL at
// once; the viewport, scissor, erase and matrix load of a frame.
#include <cmath>
#include <limits>

#include "gl_device.hpp"
#include "gl_polygon.hpp"

namespace {

using jix::gl::gl;
using jix::gl::mapped_index;

// Device pixels per point of line widths and patterns, at least 1.
float point_scale(const JIX_DS_CONTEXT *ctx) {
  // A resolution of 10 gives 3.53 pixels per point; from about 35.28 upward the quotient falls to
  // 1 or below and the result stays at 1.
  const float scale = 35.27777777777778f / static_cast<float>(ctx->x_resolution);
  return scale >= 1.0f ? scale : 1.0f;
}

// v truncated toward zero, held to the integers (not-a-number gives 0).
GLint truncated(double v) {
  // The range tests come before the cast because converting a not-a-number or out-of-range double
  // to an integer is undefined in C++. So -2.7 gives -2, and 3e9 gives 2147483647.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<GLint>::max())) return std::numeric_limits<GLint>::max();
  if (v <= static_cast<double>(std::numeric_limits<GLint>::min())) return std::numeric_limits<GLint>::min();
  return static_cast<GLint>(v);
}

// Byte 0 is the lowest: for 0x00332211, k = 1 gives 0x22. Colour words hold red in byte 0, green
// in byte 1 and blue in byte 2.
UCHAR byte_of(JIX_ULONG word, int k) { return static_cast<UCHAR>((word >> (8 * k)) & 0xFF); }

void set_flag(JIX_DS_CONTEXT *ctx, JIX_ULONG flag, bool on) {
  if (on)
    ctx->flags |= flag;
  else
    ctx->flags &= ~flag;
}

// The library's depth functions by index; 0 is none (the library refuses
// it and keeps its own).
constexpr GLenum kDepthFunctions[9] = {0,          GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

}  // namespace

extern "C" {

// In index mode the context keeps the whole word, but just its low byte is mapped. If the mapping
// fails, GL keeps its former index although ctx->color has already changed.
void JIX_GLSetColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int index) {
  ctx->color = color;
  if (index) {
    float mapped = 0;
    if (mapped_index(ctx, byte_of(color, 0), &mapped)) gl().Indexf(mapped);
    return;
  }
  // The top byte is forced to 0xFF, matching the full alpha that glColor3ub implies: 0x000000FF is
  // kept as 0xFF0000FF.
  ctx->color = (color & 0x00FFFFFFu) | 0xFF000000u;
  gl().Color3ub(byte_of(color, 0), byte_of(color, 1), byte_of(color, 2));
}

void JIX_GLSetStyle(JIX_DS_CONTEXT *ctx, int style) { ctx->style = style; }

void JIX_GLSetShading(JIX_DS_CONTEXT *ctx, int shading) {
  ctx->shading = shading;
  gl().ShadeModel(shading ? GL_SMOOTH : GL_FLAT);
}

void JIX_GLSetAntialias(JIX_DS_CONTEXT *ctx, int on) {
  ctx->antialias = on;
  if (on)
    gl().Enable(GL_MULTISAMPLE);
  else
    gl().Disable(GL_MULTISAMPLE);
}

void JIX_GLSetStencilBufferFill(JIX_DS_CONTEXT *ctx, int on) { ctx->stencil_fill = on; }

// Mode 1 drops back faces and mode 2 front faces; a mode outside 0 to 2 leaves the culling state
// as it was.
void JIX_GLSetCulling(JIX_DS_CONTEXT *, int mode) {
  switch (mode) {
    case 0: gl().Disable(GL_CULL_FACE); break;
    case 1:
    case 2:
      gl().CullFace(mode == 1 ? GL_BACK : GL_FRONT);
      gl().Enable(GL_CULL_FACE);
      break;
    default: break;
  }
}

void JIX_GLSetDepthCue(JIX_DS_CONTEXT *, double bright, double dim, JIX_ULONG color) {
  // Linear fog divides by end minus start, so equal distances have no valid ramp and serve as the
  // off switch. With bright 0 and dim 10, a fragment at distance 4 keeps 0.6 of its own colour and
  // takes 0.4 of the fog's.
  if (bright == dim) {
    gl().Disable(GL_FOG);
    return;
  }
  gl().Enable(GL_FOG);
  gl().Fogi(GL_FOG_MODE, GL_LINEAR);
  const GLfloat fog[4] = {byte_of(color, 0) / 255.0f, byte_of(color, 1) / 255.0f, byte_of(color, 2) / 255.0f, 1.0f};
  gl().Fogfv(GL_FOG_COLOR, fog);
  gl().Fogf(GL_FOG_START, static_cast<GLfloat>(bright));
  gl().Fogf(GL_FOG_END, static_cast<GLfloat>(dim));
  gl().Hint(GL_FOG_HINT, GL_NICEST);
}

void JIX_GLSetLineStyle(JIX_DS_CONTEXT *ctx, JIX_LONG style) {
  // The early return relies on ctx->line_style matching GL, so stipple state changed elsewhere
  // would not be restored by setting the same style again.
  if (style == ctx->line_style) return;
  ctx->line_style = style;
  const auto word = static_cast<uint32_t>(style);
  // The high half is the repeat count, the low half the bit pattern. Style 0x00020F0F at a scale
  // of 3.53 has repeat 2, so the factor 7.06 is truncated to 7; a repeat of 0 gives factor 1,
  // unscaled.
  const uint32_t repeat = word >> 16;
  const auto pattern = static_cast<GLushort>(word & 0xFFFF);
  const float factor = repeat ? static_cast<float>(repeat) * point_scale(ctx) : 1.0f;
  if (pattern == 0xFFFF) {
    gl().Disable(GL_LINE_STIPPLE);
    return;
  }
  gl().LineStipple(truncated(factor), pattern);
  gl().Enable(GL_LINE_STIPPLE);
}

// Returns the width in whole device pixels, at least 1: a thickness of 1.5 at scale 3.53 gives 5.
// Points get the same size as lines.
int JIX_GLSetThick(JIX_DS_CONTEXT *ctx, float thick) {
  GLint width = truncated(static_cast<double>(thick * point_scale(ctx)));
  if (width < 1) width = 1;
  if (width == ctx->line_width) return width;
  ctx->line_width = width;
  gl().LineWidth(static_cast<GLfloat>(width));
  gl().PointSize(static_cast<GLfloat>(width));
  return width;
}

// The context flag is updated along with GL, so the state can be read without a GL query.
void JIX_GLSetDepthTest(JIX_DS_CONTEXT *ctx, int on) {
  if (on)
    gl().Enable(GL_DEPTH_TEST);
  else
    gl().Disable(GL_DEPTH_TEST);
  set_flag(ctx, JIX_DS_CTX_F_DEPTH_TEST, on != 0);
}

void JIX_GLSetDepthWrite(JIX_DS_CONTEXT *ctx, int on) {
  gl().DepthMask(on ? GL_TRUE : GL_FALSE);
  set_flag(ctx, JIX_DS_CTX_F_DEPTH_WRITE, on != 0);
}

// Any index is kept; one outside the table is taken as 0.
void JIX_GLSetDepthFunction(JIX_DS_CONTEXT *ctx, int index) {
  ctx->depth_function = index;
  gl().DepthFunc(index >= 0 && index <= 8 ? kDepthFunctions[index] : kDepthFunctions[0]);
}

// A channel is written whole or not at all: one set bit in its byte is enough to enable it. Alpha
// stays writable.
void JIX_GLSetColorMask(JIX_DS_CONTEXT *ctx, JIX_ULONG mask) {
  if (ctx->color_model == 1) return;
  gl().ColorMask((mask & 0xFF0000u) ? GL_TRUE : GL_FALSE, (mask & 0x00FF00u) ? GL_TRUE : GL_FALSE,
                 (mask & 0x0000FFu) ? GL_TRUE : GL_FALSE, GL_TRUE);
}

void JIX_GLSetViewport(JIX_DS_CONTEXT *ctx, const float *rect) {
  // The slot that JIX_GLMakeDeviceTable saved runs first. The cast needs ds to be the first member
  // of the device table, since JIX_WGL_Init hands out the address of ds.
  if (auto *t = reinterpret_cast<JIX_GL_DEVICE_TABLE *>(ctx->table); t && t->saved_SetViewport)
    t->saved_SetViewport(ctx, rect);
  const GLint x = truncated(rect[0]), y = truncated(rect[1]);
  const GLint w = truncated(rect[2]), h = truncated(rect[3]);
  gl().Viewport(x, y, w, h);
  // This replaces the scissor box but leaves the test on or off, so a scissor rectangle has to be
  // set after the viewport.
  gl().Scissor(x, y, w, h);
}

void JIX_GLSetScissor(JIX_DS_CONTEXT *ctx, const float *rect) {
  // A zero width or height means no clipping, rather than an empty box that would hide everything.
  if (rect[2] == 0.0f || rect[3] == 0.0f) {
    gl().Disable(GL_SCISSOR_TEST);
    return;
  }
  const float *v = ctx->viewport;
  gl().Scissor(truncated(rect[0] * v[0]), truncated(rect[1] * v[1]), truncated(rect[2] * v[2]),
               truncated(rect[3] * v[3]));
  gl().Enable(GL_SCISSOR_TEST);
}

void JIX_GLErase(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int clear_depth) {
  // Saves the scissor box and its enable bit, so that the erase rectangle does not clip later
  // drawing.
  gl().PushAttrib(GL_SCISSOR_BIT);
  // Device text with an erase fill reads this colour later as its background.
  ctx->erase_color = ctx->color;
  if (ctx->color_model == 1) {
    float mapped = 0;
    if (mapped_index(ctx, byte_of(ctx->color, 0), &mapped)) gl().ClearIndex(mapped);
  } else {
    gl().ClearColor(byte_of(ctx->color, 0) / 255.0f, byte_of(ctx->color, 1) / 255.0f,
                    byte_of(ctx->color, 2) / 255.0f, 1.0f);
  }
  if (rect && rect[2] != 0 && rect[3] != 0) {
    gl().Viewport(rect[0], rect[1], rect[2], rect[3]);
    // glClear ignores the viewport but obeys the scissor, so this box is what confines the clear
    // to the rectangle.
    gl().Scissor(rect[0], rect[1], rect[2], rect[3]);
    gl().Enable(GL_SCISSOR_TEST);
  } else {
    gl().Viewport(truncated(ctx->viewport[0]), truncated(ctx->viewport[1]), truncated(ctx->viewport[2]),
                  truncated(ctx->viewport[3]));
  }
  // The window destination's draw-buffer operation: while the saved image
  // is bound, the front and back buffers are its colour attachment.
  const int buffer = ctx->front_buffer == 1 ? GL_FRONT : GL_BACK;
  auto *table = reinterpret_cast<JIX_GL_DEVICE_TABLE *>(ctx->table);
  if (table && table->wgl.DrawBuffer)
    table->wgl.DrawBuffer(buffer);
  else
    gl().DrawBuffer(static_cast<GLenum>(buffer));
  // In select or vector mode no pixels are cleared, though the clear colour and draw buffer have
  // been set by now.
  if (!(ctx->flags & (JIX_DS_CTX_F_SELECT | JIX_DS_CTX_F_VECTOR)))
    gl().Clear(GL_COLOR_BUFFER_BIT | (clear_depth ? GL_DEPTH_BUFFER_BIT : 0));
  gl().PopAttrib();
}

// Replaces the top of whichever matrix stack is current; the matrix mode is not touched.
void JIX_GLLoadMatrix(JIX_DS_CONTEXT *, const float *matrix, int) { gl().LoadMatrixf(matrix); }

}  // extern "C"
