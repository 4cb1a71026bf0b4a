// The software renderer's user clip planes, the stencil passes of the
// stencil fill method and its do-nothing stand-in.
//
// A Device Services plane (a, b, c, d) cuts away a.x + b.y + c.z + d > 0;
// the library keeps the other side, so it is handed the negated equation.
// Planes are numbered from 0 in the order they were added; the counts the
// slots receive are 16-bit values.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa/mesa_state.hpp"

namespace {

int count16(int count) { return static_cast<int16_t>(count); }

bool in_use(const JIX_DS_CONTEXT *ctx, int plane) { return plane >= 0 && plane < ctx->clip_plane_count; }

GLenum plane_enum(int plane) { return static_cast<GLenum>(GL_CLIP_PLANE0 + plane); }

}  // namespace

extern "C" {

int JIX_MesaSetClipPlanes(JIX_DS_CONTEXT *ctx, int count, const double *planes) {
  const int before = ctx->clip_plane_count;
  const int n = count16(count);
  if (n <= 0 || !planes) return before;
  GLint limit = 0;
  glGetIntegerv(GL_MAX_CLIP_PLANES, &limit);
  // With software transforms the library's model-view is the identity: the
  // planes are taken into eye coordinates here.
  const bool soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) != 0 && ctx->mm;
  double inv[16];
  if (soft && !JIX_MMInvertMat_d(ctx->mm->model_view.top->matrix, inv)) JIX_MMIdentity_d(inv);
  for (int i = 0; i < n; i++) {
    if (ctx->clip_plane_count >= limit) {
      JIX_Message(JIX_M_GR2_EXCEEDMAXCLIP, MSG_RET, static_cast<int>(limit));
      break;
    }
    const double *p = planes + 4 * i;
    GLdouble eq[4];
    if (!soft) {
      for (int k = 0; k < 4; k++) eq[k] = -p[k];
    } else {
      for (int k = 0; k < 4; k++)
        eq[k] = p[0] * inv[4 * k] + p[1] * inv[4 * k + 1] + p[2] * inv[4 * k + 2] + p[3] * inv[4 * k + 3];
      const double length = std::sqrt(eq[0] * eq[0] + eq[1] * eq[1] + eq[2] * eq[2]);
      const double scale = length > 0.0 ? -1.0 / length : -1.0;
      for (double &e : eq) e *= scale;
    }
    const GLenum id = plane_enum(ctx->clip_plane_count);
    glClipPlane(id, eq);
    glEnable(id);
    ctx->clip_plane_count = static_cast<int16_t>(ctx->clip_plane_count + 1);
  }
  return before;
}

void JIX_MesaEnableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count) {
  const int n = count16(count);
  for (int plane = first < 0 ? 0 : first, done = 0; done < n && in_use(ctx, plane); plane++, done++)
    glEnable(plane_enum(plane));
}

void JIX_MesaDisableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count) {
  const int n = count16(count);
  for (int plane = first < 0 ? 0 : first, done = 0; done < n && in_use(ctx, plane); plane++, done++)
    glDisable(plane_enum(plane));
}

void JIX_MesaGetClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count, double *out) {
  const int n = count16(count);
  if (n <= 0 || !out) return;
  for (int i = 0; i < n; i++) {
    double *eq = out + 4 * i;
    if (in_use(ctx, first + i))
      glGetClipPlane(plane_enum(first + i), eq);
    else
      std::memset(eq, 0, 4 * sizeof(double));
  }
}

void JIX_MesaRemoveClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count) {
  const int n = count16(count);
  if (n <= 0) return;
  int removed = 0;
  for (int i = 0; i < n; i++) {
    if (!in_use(ctx, first + i)) continue;
    glDisable(plane_enum(first + i));
    removed++;
  }
  ctx->clip_plane_count = static_cast<int16_t>(ctx->clip_plane_count - removed);
}

// ---- Stencil fill --------------------------------------------------------------

void JIX_MesaStencilFillBegin(JIX_DS_CONTEXT *) {
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glStencilFunc(GL_NEVER, 0, 1);
  glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
}

void JIX_MesaStencilFillEnd(JIX_DS_CONTEXT *) {
  glEnable(GL_DEPTH_TEST);
  glStencilFunc(GL_EQUAL, 1, 1);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
}

void JIX_MesaNoOp(const float *) {}

}  // extern "C"
