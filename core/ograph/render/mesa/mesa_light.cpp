// The software renderer's lights and lighting: light records, the eight
// library lights of a view, lighting on and off, the lighting mode, the
// colour-index shading range and the material colour.
#include "ograph/render/mesa/mesa_light.hpp"

#include <GL/gl.h>

#include <cstring>

#include "jix_export.h"

namespace {

// Process-wide: one rendering at a time on the interpreter thread.
int g_light_count = 0;         // lights drawn since the last reset, 0..8
JIX_LONG g_lighting_mode = 0;  // 0 two-sided, 1 one-sided, 2 no lighting
JIX_LONG g_shade_low = 0;      // colour-index shading range
JIX_LONG g_shade_high = 0;

constexpr JIX_LONG kModeNoLighting = 2;
constexpr JIX_LONG kModeOneSided = 1;

// A new record of kind with the colour's red, green and blue bytes / 255
// times the intensity; null when the allocation failed (already reported).
JIX_MESA_LIGHT *new_light(int32_t kind, float intensity, JIX_ULONG color, int action, JIX_ERRSTATE *errstate) {
  auto *l = static_cast<JIX_MESA_LIGHT *>(
      JIX_MemAllocErrstate(sizeof(JIX_MESA_LIGHT), "Mesa Light cache", action, errstate));
  if (!l) return nullptr;
  std::memset(l, 0, sizeof *l);
  l->kind = kind;
  UCHAR rgb[4];
  std::memcpy(rgb, &color, 4);
  l->red = static_cast<float>(rgb[0]) / 255.0f * intensity;
  l->green = static_cast<float>(rgb[1]) / 255.0f * intensity;
  l->blue = static_cast<float>(rgb[2]) / 255.0f * intensity;
  return l;
}

// w tells a direction (0) from a place (1), as in OpenGL's homogeneous positions. The attenuation
// array must hold as many floats as the record's own.
void set_position(JIX_MESA_LIGHT *l, const float *attenuation, const double *p, double w) {
  std::memcpy(l->attenuation, attenuation, sizeof l->attenuation);
  l->x = p[0];
  l->y = p[1];
  l->z = p[2];
  l->w = w;
}

// True when the context asks for its own matrix stack and has one, so callers may read ctx->mm
// without testing it again.
bool soft_matrix(const JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm; }

// Sets the drawing colour to entry index of the destination's lookup table
// (colour-index destinations draw into an RGB buffer); nothing when the
// table has no such entry.
void index_colour(JIX_DS_CONTEXT *ctx, JIX_ULONG index) {
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int allocated = 0;
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_RET, nullptr);
  if (!lut) return;
  // The table is planar: n reds, then n greens, then n blues. With n = 256, entry 3 is read at 3,
  // 259 and 515.
  if (n > 0 && index < static_cast<JIX_ULONG>(n)) glColor3ub(lut[index], lut[n + index], lut[2 * n + index]);
  // The lookup may hand out a fresh copy or a table owned elsewhere; only the copy is freed here.
  if (allocated) JIX_MemFree(lut, "LUT", MSG_RET);
}

// Sends the context's current colour again (lighting had replaced it).
void resend_colour(JIX_DS_CONTEXT *ctx) {
  UCHAR c[4];
  std::memcpy(c, &ctx->color, 4);
  // In colour model 1 the first byte of the colour is an index. It goes through index_table when
  // there is one, and an index at or past n_colors sends no colour.
  if (ctx->color_model == 1) {
    if (ctx->index_table) {
      if (static_cast<JIX_LONG>(c[0]) < ctx->n_colors) index_colour(ctx, ctx->index_table[c[0]]);
    } else {
      index_colour(ctx, c[0]);
    }
    return;
  }
  // Adding 0.5 rounds the alpha to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
  glColor4ub(c[0], c[1], c[2], static_cast<GLubyte>(static_cast<int>(ctx->alpha * 255.0f + 0.5f)));
}

}  // namespace

extern "C" {

void *JIX_MesaCreateAmbientLight(JIX_DS_CONTEXT *, float intensity, JIX_ULONG color, int action,
                                 JIX_ERRSTATE *errstate) {
  return new_light(JIX_MESA_LIGHT_AMBIENT, intensity, color, action, errstate);
}

void *JIX_MesaCreateDirectedLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG color,
                                  const double *direction, int, int action, JIX_ERRSTATE *errstate) {
  JIX_MESA_LIGHT *l = new_light(JIX_MESA_LIGHT_DIRECTED, intensity, color, action, errstate);
  if (l) set_position(l, attenuation, direction, 0.0);
  return l;
}

void *JIX_MesaCreatePointLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG color,
                               const double *location, int, int action, JIX_ERRSTATE *errstate) {
  JIX_MESA_LIGHT *l = new_light(JIX_MESA_LIGHT_POINT, intensity, color, action, errstate);
  if (l) set_position(l, attenuation, location, 1.0);
  return l;
}

void *JIX_MesaCreateSpotLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG color,
                              const double *location, const float *direction, float cone_angle, float focus, int,
                              int action, JIX_ERRSTATE *errstate) {
  JIX_MESA_LIGHT *l = new_light(JIX_MESA_LIGHT_SPOT, intensity, color, action, errstate);
  if (!l) return nullptr;
  set_position(l, attenuation, location, 1.0);
  std::memcpy(l->spot_direction, direction, sizeof l->spot_direction);
  l->cone_angle = cone_angle;
  l->focus = focus;
  return l;
}

int JIX_MesaDestroyLight(JIX_DS_CONTEXT *, void *light, int action, JIX_ERRSTATE *errstate) {
  return JIX_MemFreeErrstate(light, "light cache", action, errstate);
}

void JIX_MesaDrawLight(JIX_DS_CONTEXT *ctx, void *light, int, JIX_ERRSTATE *) {
  if (!light) return;
  // The first light after a reset replaces the white ambient term with black, so that only the
  // lights drawn add to the scene. An ambient light then sets the term again just below.
  if (g_light_count == 0) {
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  }
  if (g_light_count >= JIX_MESA_MAX_LIGHTS) return;  // a ninth light is ignored
  JIX_MesaEnableLight(ctx, GL_LIGHT0 + static_cast<unsigned int>(g_light_count),
                      static_cast<const JIX_MESA_LIGHT *>(light));
  // An ambient light is counted too, though it uses no numbered OpenGL light; JIX_MesaSetLighting
  // thus finds a light in a view that has only an ambient one.
  g_light_count++;
}

// Ambient light is a term of the whole light model and ignores the light number. For the other
// kinds OpenGL transforms the position by the model-view matrix current at this call, so that
// matrix must be set beforehand.
void JIX_MesaEnableLight(JIX_DS_CONTEXT *ctx, unsigned int light, const JIX_MESA_LIGHT *l) {
  const GLfloat colour[4] = {l->red, l->green, l->blue, 1.0f};
  if (l->kind == JIX_MESA_LIGHT_AMBIENT) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
    return;
  }
  const GLenum n = static_cast<GLenum>(light);
  glLightfv(n, GL_DIFFUSE, colour);
  glLightfv(n, GL_SPECULAR, colour);
  glLightf(n, GL_CONSTANT_ATTENUATION, l->attenuation[0]);
  glLightf(n, GL_LINEAR_ATTENUATION, l->attenuation[1]);
  glLightf(n, GL_QUADRATIC_ATTENUATION, l->attenuation[2]);
  double p[4] = {l->x, l->y, l->z, l->w};
  const bool soft = soft_matrix(ctx);
  const double *m = soft ? ctx->mm->model_view.top->matrix : nullptr;
  if (soft) {
    const double q[4] = {p[0], p[1], p[2], p[3]};
    // Row vector times matrix, with the translation in m[12] to m[14]. Since w scales that row, a
    // translation of 5 in x moves a point light from 2 to 7 and leaves a direction at 2.
    for (int j = 0; j < 4; j++) p[j] = q[0] * m[j] + q[1] * m[4 + j] + q[2] * m[8 + j] + q[3] * m[12 + j];
  }
  const GLfloat position[4] = {static_cast<GLfloat>(p[0]), static_cast<GLfloat>(p[1]), static_cast<GLfloat>(p[2]),
                               static_cast<GLfloat>(p[3])};
  glLightfv(n, GL_POSITION, position);
  if (l->kind == JIX_MESA_LIGHT_SPOT) {
    // The record holds the full angle of the cone and OpenGL takes the half angle: 60 degrees
    // becomes 30.
    glLightf(n, GL_SPOT_CUTOFF, l->cone_angle * 0.5f);
    glLightf(n, GL_SPOT_EXPONENT, l->focus);
    GLfloat d[3] = {l->spot_direction[0], l->spot_direction[1], l->spot_direction[2]};
    double inv[16];
    // The direction is multiplied by the transposed inverse, as normals are. A pure rotation turns
    // it like any vector; a uniform scale of 2 halves its length but keeps its heading. When the
    // matrix has no inverse, the stored direction is sent unchanged.
    if (soft && JIX_MMInvertMat_d(m, inv)) {
      for (int j = 0; j < 3; j++)
        d[j] = static_cast<GLfloat>(inv[4 * j] * l->spot_direction[0] + inv[4 * j + 1] * l->spot_direction[1] +
                                    inv[4 * j + 2] * l->spot_direction[2]);
    }
    glLightfv(n, GL_SPOT_DIRECTION, d);
  } else {
    // A numbered light keeps its state between uses, so the cutoff left by an earlier spot must be
    // put back to 180, which means no cone.
    glLightf(n, GL_SPOT_CUTOFF, 180.0f);
  }
  glEnable(n);
}

void JIX_MesaSetLighting(JIX_DS_CONTEXT *ctx, int on, int force) {
  // Mode 2 overrides everything, force included. With no lights drawn, force turns lighting on
  // only in colour model 0; after a reset the white ambient term then does the lighting.
  const bool lit = on && g_lighting_mode != kModeNoLighting &&
                   (g_light_count > 0 || (force && ctx->color_model == 0));
  if (lit) {
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, g_lighting_mode == kModeOneSided ? 0 : 1);
    ctx->flags |= JIX_DS_CTX_F_LIGHTING;
    return;
  }
  glDisable(GL_LIGHTING);
  ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_LIGHTING);
  resend_colour(ctx);
}

// A new mode is only stored here and reaches OpenGL at the next JIX_MesaSetLighting that turns
// lighting on. Requests of other kinds are ignored.
void JIX_MesaSetShadeRange(JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *request) {
  if (!request) return;
  if (request->kind == 0) {
    g_lighting_mode = request->value[0];
  } else if (request->kind == 1) {
    // Colour-index destinations draw into an RGB buffer: the range is kept
    // for the callers that ask for it and changes no material.
    g_shade_low = request->value[0];
    g_shade_high = request->value[1];
  }
}

void JIX_MesaGetShadeRange(JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *request) {
  if (!request) return;
  if (request->kind == 0) {
    request->value[0] = g_lighting_mode;
  } else if (request->kind == 1) {
    request->value[0] = g_shade_low;
    request->value[1] = g_shade_high;
  }
}

// Starts a new set of lights at GL_LIGHT0. The lighting mode, the shading range and the lighting
// switch itself stay as they are.
void JIX_MesaResetLights(JIX_DS_CONTEXT *) {
  for (int k = 0; k < JIX_MESA_MAX_LIGHTS; k++) glDisable(static_cast<GLenum>(GL_LIGHT0 + k));
  g_light_count = 0;
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
}

void JIX_MesaSetMaterialColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color) {
  if (ctx->color_model == 1) return;
  UCHAR c[4];
  std::memcpy(c, &color, 4);
  // The alpha comes from the context, not from the colour's fourth byte, because OpenGL takes a
  // lit vertex's alpha from the diffuse material.
  const GLfloat m[4] = {static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                        static_cast<float>(c[2]) / 255.0f, ctx->alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m);
}

}  // extern "C"
