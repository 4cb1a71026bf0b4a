// The software renderer's lights: the device light record the light atom
// builds once per destination, the slots that make, destroy and switch on
// such records, lighting on and off around each graphic, the lighting mode
// and colour-index shading range of the shade-range slots, and the material
// colour the polygon drawing sets.
//
// The light counter (lights drawn since the last reset, at most eight), the
// lighting mode and the shading range are kept for the whole process: one
// rendering runs at a time, on the interpreter thread. Colour-index
// rendering draws into an RGB buffer, so the shading range is kept and
// answered but changes no drawing.
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

/* Kinds of a device light. */
#define JIX_MESA_LIGHT_AMBIENT 0
#define JIX_MESA_LIGHT_POINT 1
#define JIX_MESA_LIGHT_DIRECTED 2
#define JIX_MESA_LIGHT_SPOT 3

/* The library offers eight lights; later ones in a view are ignored. */
#define JIX_MESA_MAX_LIGHTS 8

/* One light for one destination ("Mesa Light cache"). */
typedef struct {
  int32_t kind;           /* JIX_MESA_LIGHT_* */
  double x, y, z, w;      /* position; w 1 for point and spot, 0 for directed
                            lights (x, y, z the direction towards the light);
                            unset for ambient lights */
  float attenuation[3];   /* constant, linear, quadratic */
  float red, green, blue; /* colour bytes / 255 x intensity */
  float spot_direction[3];
  float cone_angle; /* full cone in degrees */
  float focus;      /* spot exponent */
} JIX_MESA_LIGHT;

/* CreateAmbientLight to ResetLights. */
void *JIX_MesaCreateAmbientLight(JIX_DS_CONTEXT *ctx, float intensity, JIX_ULONG color, int action,
                                 JIX_ERRSTATE *errstate);
void *JIX_MesaCreateDirectedLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG color,
                                  const double *direction, int ignored, int action, JIX_ERRSTATE *errstate);
void *JIX_MesaCreatePointLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG color,
                               const double *location, int ignored, int action, JIX_ERRSTATE *errstate);
void *JIX_MesaCreateSpotLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG color,
                              const double *location, const float *direction, float cone_angle, float focus,
                              int ignored, int action, JIX_ERRSTATE *errstate);
/* Frees the record; the free's result. */
int JIX_MesaDestroyLight(JIX_DS_CONTEXT *ctx, void *light, int action, JIX_ERRSTATE *errstate);
/* Switches the record on as the next library light of the view (the first
   after a reset sets the light model's ambient to black). */
void JIX_MesaDrawLight(JIX_DS_CONTEXT *ctx, void *light, int unused, JIX_ERRSTATE *errstate);
/* Lighting goes on when on is set, the lighting mode is not 2 and a light
   was drawn since the reset (or force is set in the RGB colour model); when
   it goes off the current colour is sent again. */
void JIX_MesaSetLighting(JIX_DS_CONTEXT *ctx, int on, int force);
/* Kind 0: the lighting mode (0 two-sided, 1 one-sided, 2 none); kind 1: the
   colour-index shading range (low, high). Other kinds are ignored. */
void JIX_MesaSetShadeRange(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *request);
void JIX_MesaGetShadeRange(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *request);
/* Every library light off, no lights drawn, white light-model ambient. */
void JIX_MesaResetLights(JIX_DS_CONTEXT *ctx);

/* Programs library light number light (GL_LIGHT0 + n) from the record; an
   ambient record sets the light model's ambient instead. */
void JIX_MesaEnableLight(JIX_DS_CONTEXT *ctx, unsigned int light, const JIX_MESA_LIGHT *record);
/* Front and back ambient and diffuse material from the packed colour and the
   context's alpha (RGB colour model only). */
void JIX_MesaSetMaterialColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color);

JIX_END_DECLS
