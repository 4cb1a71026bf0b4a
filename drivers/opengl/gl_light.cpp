// Light objects as the library's eight fixed-function lights, the lighting
// switch of each graphic, the colour-index shading range and the lighting
// mode, and the material colour of polygons.
#include <cstring>

#include "gl_device.hpp"

namespace {

using jix::gl::gl;

// The lighting state of the whole library, reset by each view.
struct Lighting {
  // Ambient lights count too. Zero also tells JIX_GLDrawLight that the ambient light is still the
  // white of the reset.
  int drawn = 0;               // lights drawn in the current view
  UCHAR in_use[8] = {};        // the library's lights taken
  int mode = 0;                // 0 two-sided, 1 one-sided, 2 none
  // Kept as requested, before the index map, so that JIX_GLGetShadeRange gives back the caller's
  // own values.
  JIX_LONG range[2] = {0, 0};  // the shading range, colour indexes
};
// Shared by all contexts. JIX_GLResetLights clears the count and the slots, while mode and range
// last until they are set again.
Lighting g_lighting;

// Byte 0 is the lowest and holds red, then green and blue: byte_of(0x336699, 1) is 0x66.
UCHAR byte_of(JIX_ULONG word, int k) { return static_cast<UCHAR>((word >> (8 * k)) & 0xFF); }

// The intensity is multiplied into the colour here and not stored: byte 255 at intensity 0.5 gives
// 0.5. Fields that a kind doesn't use stay zero. Kinds are 0 ambient, 1 point, 2 directed, 3 spot.
JIX_GL_LIGHT *new_light(int kind, float intensity, JIX_ULONG color, int index, int action, JIX_ERRSTATE *errstate) {
  auto *l =
      static_cast<JIX_GL_LIGHT *>(JIX_MemAllocErrstate(sizeof(JIX_GL_LIGHT), "GL Light cache", action, errstate));
  if (!l) return nullptr;
  std::memset(static_cast<void *>(l), 0, sizeof *l);
  l->kind = kind;
  for (int k = 0; k < 3; ++k) l->color[k] = byte_of(color, k) / 255.0f * intensity;
  l->index = index;
  return l;
}

// w follows the GL convention: 0 makes the position a direction, 1 a place. Null arrays count as
// zeros.
void set_place(JIX_GL_LIGHT *l, const float *attenuation, const double *where, double w) {
  for (int k = 0; k < 3; ++k) {
    l->attenuation[k] = attenuation ? attenuation[k] : 0.0f;
    l->position[k] = where ? where[k] : 0.0;
  }
  l->position[3] = w;
}

// The library's light for l: the one it asks for, or the first free one
// for -1 and for indices no light has; -1 when none is free.
int light_slot(const JIX_GL_LIGHT *l) {
  // A requested index is returned even when it's taken, so the later of two lights asking for the
  // same one replaces the earlier one's settings.
  if (l->index >= 0 && l->index < 8) return l->index;
  for (int i = 0; i < 8; ++i)
    if (!g_lighting.in_use[i]) return i;
  return -1;
}

// The current colour of the context as the library's unlit colour.
void unlit_color(JIX_DS_CONTEXT *ctx) {
  // In indexed mode the low byte is the colour index, sent through the index table if there is
  // one. An index past the table leaves the library's current index as it was.
  const UCHAR first = byte_of(ctx->color, 0);
  if (ctx->color_model == 1) {
    if (!ctx->index_table)
      gl().Indexf(first);
    else if (first < ctx->n_colors)
      gl().Indexf(static_cast<GLfloat>(ctx->index_table[first]));
    return;
  }
  const auto alpha = static_cast<GLubyte>(static_cast<int>(ctx->alpha * 255.0f + 0.5f));
  gl().Color4ub(first, byte_of(ctx->color, 1), byte_of(ctx->color, 2), alpha);
}

// value through the context's index map; past it, fallback.
JIX_LONG mapped(const JIX_DS_CONTEXT *ctx, JIX_LONG value, JIX_LONG fallback) {
  if (!ctx->index_table) return value;
  if (value < 0 || value >= ctx->n_colors) return fallback;
  return static_cast<JIX_LONG>(ctx->index_table[value]);
}

}  // namespace

extern "C" {

void *JIX_GLCreateAmbientLight(JIX_DS_CONTEXT *, float intensity, JIX_ULONG color, int action,
                               JIX_ERRSTATE *errstate) {
  // Index -1 is only a filler: an ambient light sets the light model and takes no slot.
  return new_light(0, intensity, color, -1, action, errstate);
}

void *JIX_GLCreateDirectedLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG color,
                                const double *direction, int index, int action, JIX_ERRSTATE *errstate) {
  JIX_GL_LIGHT *l = new_light(2, intensity, color, index, action, errstate);
  if (l) set_place(l, attenuation, direction, 0.0);
  return l;
}

void *JIX_GLCreatePointLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG color,
                             const double *location, int index, int action, JIX_ERRSTATE *errstate) {
  JIX_GL_LIGHT *l = new_light(1, intensity, color, index, action, errstate);
  if (l) set_place(l, attenuation, location, 1.0);
  return l;
}

void *JIX_GLCreateSpotLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG color,
                            const double *location, const float *direction, float cone, float exponent, int index,
                            int action, JIX_ERRSTATE *errstate) {
  JIX_GL_LIGHT *l = new_light(3, intensity, color, index, action, errstate);
  if (!l) return nullptr;
  set_place(l, attenuation, location, 1.0);
  for (int k = 0; k < 3; ++k) l->spot_direction[k] = direction ? direction[k] : 0.0f;
  l->spot_angle = cone;
  l->spot_exponent = exponent;
  return l;
}

// Releases the record only. A library light already set up from it stays on until
// JIX_GLResetLights.
int JIX_GLDestroyLight(JIX_DS_CONTEXT *, void *light, int action, JIX_ERRSTATE *errstate) {
  return JIX_MemFreeErrstate(light, "light cache", action, errstate);
}

void JIX_GLResetLights(JIX_DS_CONTEXT *) {
  for (int i = 0; i < 8; ++i) {
    gl().Disable(GL_LIGHT0 + i);
    g_lighting.in_use[i] = 0;
  }
  g_lighting.drawn = 0;
  // With no light drawn, full white ambient lets lit polygons show their plain material colour;
  // the first light drawn replaces it.
  const GLfloat white[4] = {1, 1, 1, 1};
  gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
}

void JIX_GLDrawLight(JIX_DS_CONTEXT *ctx, void *record, int, JIX_ERRSTATE *) {
  const auto *l = static_cast<const JIX_GL_LIGHT *>(record);
  if (!l) return;
  // From the first light on, only the lights of the view may illuminate, so the white ambient of
  // the reset goes to black.
  if (g_lighting.drawn == 0) {
    const GLfloat black[4] = {0, 0, 0, 1};
    gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  }
  // The limit covers ambient lights as well: after one ambient light, seven others can follow.
  if (g_lighting.drawn >= 8) return;
  const GLfloat color[4] = {l->color[0], l->color[1], l->color[2], 1.0f};
  if (l->kind == 0) {
    // There is one model ambient, so a second ambient light replaces the first and doesn't add to
    // it.
    gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
    ++g_lighting.drawn;
    return;
  }
  const int slot = light_slot(l);
  if (slot < 0) return;
  const GLenum light = GL_LIGHT0 + static_cast<GLenum>(slot);
  g_lighting.in_use[slot] = 1;
  gl().Lightfv(light, GL_DIFFUSE, color);
  gl().Lightfv(light, GL_SPECULAR, color);
  gl().Lightf(light, GL_CONSTANT_ATTENUATION, l->attenuation[0]);
  gl().Lightf(light, GL_LINEAR_ATTENUATION, l->attenuation[1]);
  gl().Lightf(light, GL_QUADRATIC_ATTENUATION, l->attenuation[2]);
  // GL transforms a light's position by its model-view at the time of the call. When the matrices
  // are kept on the processor that one doesn't hold the view, so the product is formed here.
  const bool soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm && ctx->mm->model_view.top;
  const double *m = soft ? ctx->mm->model_view.top->matrix : nullptr;
  GLfloat position[4];
  for (int j = 0; j < 4; ++j) {
    double v = l->position[j];
    // Row vector times matrix, with the translation in elements 12 to 14 scaled by w. Under a
    // shift of (10, 0, 0) a point light at (1, 2, 3) moves to (11, 2, 3), while a directed light
    // with w = 0 keeps its direction.
    if (m)
      v = l->position[0] * m[j] + l->position[1] * m[4 + j] + l->position[2] * m[8 + j] + l->position[3] * m[12 + j];
    position[j] = static_cast<GLfloat>(v);
  }
  gl().Lightfv(light, GL_POSITION, position);
  if (l->kind == 3) {
    // The record holds the full cone and GL wants the angle from the axis: a cone of 60 degrees
    // gives a cutoff of 30.
    gl().Lightf(light, GL_SPOT_CUTOFF, l->spot_angle / 2.0f);
    gl().Lightf(light, GL_SPOT_EXPONENT, l->spot_exponent);
    // Starts as the untransformed direction, which is what is sent if the matrix can't be
    // inverted.
    GLfloat direction[3] = {l->spot_direction[0], l->spot_direction[1], l->spot_direction[2]};
    double inverse[16];
    if (m && JIX_MMInvertMat_d(m, inverse)) JIX_GLTransformNormal(inverse, direction, l->spot_direction);
    gl().Lightfv(light, GL_SPOT_DIRECTION, direction);
  } else {
    // 180 means no cone. It has to be set each time because the slot may still hold the cutoff of
    // an earlier spot light.
    gl().Lightf(light, GL_SPOT_CUTOFF, 180.0f);
  }
  gl().Enable(light);
  ++g_lighting.drawn;
}

// Lit needs the request, a mode other than 2, and either a light drawn or, outside indexed mode,
// the caller's consent to ambient light alone. The context flag is kept in step with the GL
// switch.
void JIX_GLSetLighting(JIX_DS_CONTEXT *ctx, int on, int unlit_allowed) {
  const bool lit = on && g_lighting.mode != 2 && (g_lighting.drawn > 0 || (unlit_allowed && ctx->color_model != 1));
  if (lit) {
    gl().Enable(GL_LIGHTING);
    if (g_lighting.mode != 1) gl().LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    ctx->flags |= JIX_DS_CTX_F_LIGHTING;
    return;
  }
  gl().Disable(GL_LIGHTING);
  // Without lighting the material is ignored and the current colour counts, so it's sent again
  // here.
  unlit_color(ctx);
  ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_LIGHTING);
}

// Kind 0 sets the mode and kind 1 the range; a null request or another kind changes nothing.
void JIX_GLSetShadeRange(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *request) {
  if (!request) return;
  if (request->kind == 0) {
    g_lighting.mode = request->value[0];
  } else if (request->kind == 1) {
    g_lighting.range[0] = request->value[0];
    g_lighting.range[1] = request->value[1];
    // Ends that fall outside the index map open to the full range: with 200 colours mapped, a high
    // end of 230 becomes 255 and a low end of 230 becomes 0.
    const GLint low = mapped(ctx, request->value[0], 0), high = mapped(ctx, request->value[1], 255);
    // GL reads these as the ambient, diffuse and specular indexes, so shading runs from low in the
    // dark to high in full light.
    const GLint indexes[3] = {low, high, high};
    gl().Materialiv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, indexes);
  }
}

void JIX_GLGetShadeRange(JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *request) {
  if (!request) return;
  if (request->kind == 0) {
    request->value[0] = g_lighting.mode;
  } else if (request->kind == 1) {
    request->value[0] = g_lighting.range[0];
    request->value[1] = g_lighting.range[1];
  }
}

// Indexed mode is left out because its material is the index triple of JIX_GLSetShadeRange.
// Ambient and diffuse get the same colour, so ambient light alone still shows it; specular is
// untouched.
void JIX_GLSetMaterialColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color) {
  if (ctx->color_model == 1) return;
  const GLfloat c[4] = {byte_of(color, 0) / 255.0f, byte_of(color, 1) / 255.0f, byte_of(color, 2) / 255.0f,
                        ctx->alpha};
  gl().Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  gl().Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
}

}  // extern "C"
