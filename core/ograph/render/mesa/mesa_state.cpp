// The software renderer's context, render and per-draw state slots.
//
// Indexed colour: the off-screen library renders RGBA only, so a colour
// index is drawn as the RGB colour of that entry in the destination's
// current lookup table.
#include <GL/gl.h>

#include <cmath>
#include <climits>

#include "jix_export.h"
#include "runtime/messages/fp_quiet.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/render/mesa/mesa_state.hpp"

namespace {

// Turns per-draw settings into OpenGL calls and records most of them on the context.
// JIX_MesaBeginRender clears the remembered line width and style, so it has to come before a
// draw's JIX_MesaSetThick and JIX_MesaSetLineStyle, which skip the library when a value repeats.
// Both scale their input by JIX_MesaPointScale and cut it to an integer with whole. Colour indexes
// are resolved through the destination's lookup table, for drawing and for conversion to floats
// alike.
constexpr double kPointsPerPixel72 = 35.27777777777778;

void set_flag(JIX_DS_CONTEXT *ctx, JIX_ULONG bit, int on) {
  if (on)
    ctx->flags |= bit;
  else
    ctx->flags &= ~bit;
}

bool vector_output(const JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_VECTOR) != 0; }

// The integer part of a non-negative float, limited to what an int holds.
JIX_LONG whole(float a) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(a > 0.0f)) return 0;
  // 2147483520 is the largest float below 2^31; the next one up would overflow the conversion to
  // int.
  if (a >= 2147483520.0f) return INT_MAX;
  return static_cast<JIX_LONG>(a);
}

// Sets the drawing colour to entry index of the destination's lookup table;
// nothing when the table has no such entry.
void color_from_lut(JIX_DS_CONTEXT *ctx, JIX_ULONG index) {
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int allocated = 0;
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_RET, nullptr);
  if (!lut) return;
  // The table is planar: n reds, then n greens, then n blues. With n = 256, index 5 reads bytes 5,
  // 261 and 517. A negative n counts as an empty table.
  if (index < static_cast<JIX_ULONG>(n > 0 ? n : 0)) glColor3ub(lut[index], lut[n + index], lut[2 * n + index]);
  if (allocated) JIX_MemFree(lut, "LUT", MSG_RET);
}

// Depth comparison of the DEPTH_TEST_FUNCTION values 1..8.
constexpr GLenum kDepthFunctions[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

}  // namespace

extern "C" {

float JIX_MesaPointScale(const JIX_DS_CONTEXT *ctx) {
  // A resolution of 10 gives about 3.53, while 40 gives 0.88 and is raised to 1, so scaling never
  // thins a line.
  const float s = static_cast<float>(kPointsPerPixel72 / ctx->x_resolution);
  return s >= 1.0f ? s : 1.0f;
}

// ---- Context and render ----------------------------------------------------

int JIX_MesaDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) return 1;
  if (ctx->instance_buffer) JIX_MemFreeErrstate(ctx->instance_buffer, "instance", action, errstate);
  ctx->instance_buffer = nullptr;
  // The image is destroyed through the context's own table, so this has to happen before
  // JIX_DSDestroyContext takes the context down.
  if (ctx->instance_image && ctx->table && ctx->table->DestroyImage)
    ctx->table->DestroyImage(ctx, ctx->instance_image, action, errstate);
  ctx->instance_image = nullptr;
  return JIX_DSDestroyContext(ctx, action, errstate);
}

void JIX_MesaFlush(JIX_DS_CONTEXT *) {
  // What is still queued is rasterised here (see JIX_MesaDrawPolygon).
  jix::FpQuiet quiet;
  glFlush();
}

int JIX_MesaBeginRender(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  ctx->shininess = 25.0f;
  ctx->alpha = 1.0f;
  // Zero matches no width or style, so the first of each in a draw reaches
  // the library.
  ctx->line_width = 0;
  ctx->line_style = 0;
  return 1;
}

int JIX_MesaEndRender(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }

// ---- Colour, style, thickness ------------------------------------------------

void JIX_MesaSetColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int indexed) {
  ctx->color = color;
  if (!indexed) {
    // Red is the lowest byte: 0x0080FF is drawn as red 255, green 128, blue 0 and kept as
    // 0xFF0080FF.
    ctx->color = (color & 0x00FFFFFFu) | 0xFF000000u;
    glColor3ub(static_cast<GLubyte>(color & 0xFF), static_cast<GLubyte>((color >> 8) & 0xFF),
               static_cast<GLubyte>((color >> 16) & 0xFF));
    return;
  }
  // Only the low byte selects an entry, but ctx->color keeps the value as passed. When no entry is
  // found, the library goes on with its previous colour.
  JIX_ULONG index = color & 0xFF;
  if (ctx->index_table) {
    // The table holds one entry per colour of the destination.
    if (index >= static_cast<JIX_ULONG>(ctx->n_colors > 0 ? ctx->n_colors : 0)) return;
    index = ctx->index_table[index];
  }
  color_from_lut(ctx, index);
}

void JIX_MesaSetStyle(JIX_DS_CONTEXT *ctx, int style) { ctx->style = style; }

void JIX_MesaSetLineStyle(JIX_DS_CONTEXT *ctx, JIX_LONG style) {
  // -1 means a solid line: 0x1FFFF splits into repeat 1 and pattern 0xFFFF.
  if (style == -1) style = 0x1FFFF;
  const JIX_ULONG repeat = static_cast<JIX_ULONG>(style) >> 16;
  JIX_LONG factor = 1;
  // At a point scale of 3.53, style 0x2F0F0 has repeat 2 and pattern 0xF0F0, and 7.06 is cut to a
  // factor of 7. A repeat of 0 keeps the factor at 1.
  if (repeat != 0) factor = whole(static_cast<float>(repeat) * JIX_MesaPointScale(ctx));
  if (style == ctx->line_style) return;
  ctx->line_style = style;
  const GLushort pattern = static_cast<GLushort>(style & 0xFFFF);
  if (pattern == 0xFFFF) {
    glDisable(GL_LINE_STIPPLE);
  } else {
    glLineStipple(static_cast<GLint>(factor), pattern);
    glEnable(GL_LINE_STIPPLE);
  }
  if (vector_output(ctx)) {
    glPassThrough(JIX_MESA_TOKEN_LINESTYLE);
    glPassThrough(static_cast<GLfloat>(pattern));
    glPassThrough(static_cast<GLfloat>(factor));
  }
}

int JIX_MesaSetThick(JIX_DS_CONTEXT *ctx, float thick) {
  const float a = JIX_MesaPointScale(ctx) * thick;
  JIX_LONG width = whole(a);
  if (width < 1) width = 1;
  // Compared after truncation: thicknesses that scale to 7.06 and 7.9 are both width 7, so the
  // second sends neither a library call nor a marker.
  if (width == ctx->line_width) return width;
  ctx->line_width = width;
  glLineWidth(static_cast<GLfloat>(width));
  glPointSize(static_cast<GLfloat>(width));
  if (vector_output(ctx)) {
    glPassThrough(JIX_MESA_TOKEN_THICK);
    // The marker carries the scaled width before truncation, so vector output keeps the fraction.
    glPassThrough(a > 1.0f ? a : 1.0f);
  }
  return width;
}

void JIX_MesaSetAntialias(JIX_DS_CONTEXT *ctx, int antialias) {
  ctx->antialias = antialias;
  switch (antialias) {
    case 1: glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE); break;
    case 2: glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST); break;
    case 3: glHint(GL_LINE_SMOOTH_HINT, GL_NICEST); break;
    default: break;
  }
}

void JIX_MesaSetStencilBufferFill(JIX_DS_CONTEXT *ctx, int on) { ctx->stencil_fill = on; }

void JIX_MesaSetShading(JIX_DS_CONTEXT *ctx, int shading) {
  ctx->shading = shading;
  glShadeModel(shading == 0 ? GL_FLAT : GL_SMOOTH);
}

void JIX_MesaSetCulling(JIX_DS_CONTEXT *, int culling) {
  switch (culling) {
    case 0: glDisable(GL_CULL_FACE); break;
    case 1:
      glCullFace(GL_BACK);
      glEnable(GL_CULL_FACE);
      break;
    case 2:
      glCullFace(GL_FRONT);
      glEnable(GL_CULL_FACE);
      break;
    default: break;
  }
}

void JIX_MesaSetDepthCue(JIX_DS_CONTEXT *, double bright, double dim, JIX_ULONG color) {
  const auto near_fog = static_cast<float>(bright);
  const auto far_fog = static_cast<float>(dim);
  // Tested after narrowing to float, since linear fog divides by end minus start: 1.0 and
  // 1.00000001 differ as doubles but are the same float, and turn fog off.
  if (near_fog == far_fog) {
    glDisable(GL_FOG);
    return;
  }
  const GLfloat rgba[4] = {static_cast<float>(color & 0xFF) / 255.0f,
                           static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((color >> 16) & 0xFF) / 255.0f, 1.0f};
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, rgba);
  glFogf(GL_FOG_START, near_fog);
  glFogf(GL_FOG_END, far_fog);
  glHint(GL_FOG_HINT, GL_NICEST);
}

// ---- Depth -------------------------------------------------------------------

void JIX_MesaSetDepthTest(JIX_DS_CONTEXT *ctx, int on) {
  if (on)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  set_flag(ctx, JIX_DS_CTX_F_DEPTH_TEST, on);
}

void JIX_MesaSetDepthWrite(JIX_DS_CONTEXT *ctx, int on) {
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  set_flag(ctx, JIX_DS_CTX_F_DEPTH_WRITE, on);
}

void JIX_MesaSetDepthFunction(JIX_DS_CONTEXT *ctx, int index) {
  // Recorded before the range check, so the context holds the requested value even when the
  // library's comparison is unchanged.
  ctx->depth_function = index;
  // Values outside the table have no comparison: the library keeps its own.
  if (index < 1 || index > 8) return;
  // Index 4 picks element 3, GL_LEQUAL.
  const GLenum func = kDepthFunctions[index - 1];
  glDepthFunc(func);
  if (vector_output(ctx)) {
    glPassThrough(JIX_MESA_TOKEN_DEPTH_FUNC);
    glPassThrough(static_cast<GLfloat>(func));
  }
}

// ---- Colour conversion -------------------------------------------------------

void JIX_MesaColorToFloat(JIX_DS_CONTEXT *ctx, float *out, const JIX_GR_COLOR *color) {
  if (color->flags & JIX_GR_COLOR_F_INDEX) {
    UCHAR *lut = nullptr;
    JIX_LONG n = 0;
    int allocated = 0;
    JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_RET, nullptr);
    const JIX_LONG index = color->c.index;
    if (lut && index < n) {
      out[0] = static_cast<float>(lut[index]) / 255.0f;
      out[1] = static_cast<float>(lut[n + index]) / 255.0f;
      out[2] = static_cast<float>(lut[2 * n + index]) / 255.0f;
    }
    if (lut && allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  } else {
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(color->c.rgba[i]) / 255.0f;
  }
  // Alpha is written in both cases, even when the index had no table entry; a direct colour's own
  // fourth component is not read.
  out[3] = 1.0f;
}

}  // extern "C"
