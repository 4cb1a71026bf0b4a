// The VRML driver: a Device Services table that draws nothing and writes a
// VRML 2.0 world instead. Every slot either keeps state in its device
// context or appends text to the context's output stream (handed over with
// SetDeviceInfo key 256): lights, Transform groups, one Shape per primitive,
// and at the end of the frame the Background, Fog, Viewpoint and
// NavigationInfo nodes.
//
// Transforms are written as translation . scale . rotation groups. A matrix
// with a non-uniform scale under a rotation (a shear) has no such form; it is
// approximated by the scale of each row and the rotation of the normalised
// rows.
//
// The module state (group stack, light counter, lighting mode, DEF counter,
// glyph cache) is shared by every VRML context: one VRML draw at a time, on
// the main thread.
#pragma once

#include <cmath>
#include <cstdio>

#include "jix_export.h"

extern "C" {

// The device context: the Device Services context, then the writer's state.
typedef struct {
  JIX_DS_CONTEXT ds;
  FILE *out;          // where all text goes; null writes nothing
  int culling;        // 1 makes filled meshes "solid TRUE"
  float colour[4];    // current drawing colour, 0..1
  float ambient[4];   // ambient light of the current view
  int lighting;       // 1 while lighting is on
  UCHAR *tex_pixels;  // the current texture's pixels, or null
  int tex_width;
  int tex_height;
  int tex_components;   // 1 to 4
  int tex_owned;        // 1: the driver frees tex_pixels
  int tex_coord_scale;  // 1: coordinates refer to a texture padded to powers of two
  float cue_bright;
  float cue_dim;
  float fog[4];
  float background[4];  // colour of the last Erase
} JIX_VRML_CONTEXT;

// Light kinds.
enum {
  JIX_VRML_LIGHT_AMBIENT = 0,
  JIX_VRML_LIGHT_POINT = 1,
  JIX_VRML_LIGHT_DIRECTIONAL = 2,
  JIX_VRML_LIGHT_SPOT = 3
};

// "VRML Light cache".
typedef struct {
  int kind;
  float intensity;
  float location[4];  // w = 1
  float attenuation[3];
  float colour[3];
  float direction[4];  // the direction the light travels; w = 0
  float cone;          // degrees
  float focus;
} JIX_VRML_LIGHT;

// "VRML PolyLine cache": points at the caller's arrays, which it frees
// only when it owns them.
typedef struct {
  JIX_LONG n_vertices;
  JIX_LONG dimension;
  void *vertices;
  void *extra_vertices;
  JIX_LONG vertex_type;  // 0 float, 1 double
  JIX_LONG *conn;
  JIX_LONG conn_length;
  JIX_LONG *part_map;
  JIX_LONG hide_count;
  UCHAR *hide_flags;
  JIX_LONG has_line_colours;
  JIX_GR_COLOR line_colours;
  JIX_LONG has_vertex_colours;
  JIX_GR_COLOR vertex_colours;
  JIX_GR_COLOR extra_vertex_colours;
  JIX_LONG strip;
  JIX_LONG owns_arrays;
} JIX_VRML_POLYLINE;

// Ownership bits of JIX_VRML_POLYGON (a set bit frees that array).
enum {
  JIX_VRML_OWN_VERTICES = 0x01,
  JIX_VRML_OWN_NORMALS = 0x02,
  JIX_VRML_OWN_CONN = 0x04,
  JIX_VRML_OWN_TEXCOORDS = 0x10,
  JIX_VRML_OWN_HINTS = 0x20,
  JIX_VRML_OWN_LINE_CONN = 0x40,
};

// "VRML Polygon cache".
typedef struct {
  JIX_LONG n_polygons;
  JIX_LONG n_vertices;
  JIX_LONG dimension;
  void *vertices;
  JIX_LONG vertex_type;
  JIX_LONG *conn;
  JIX_LONG conn_length;
  JIX_LONG *line_conn;
  JIX_LONG line_conn_length;
  JIX_LONG hide_count;
  UCHAR *hide;
  JIX_LONG has_polygon_colours;
  JIX_GR_COLOR polygon_colours;
  JIX_LONG has_vertex_colours;
  JIX_GR_COLOR vertex_colours;
  float *normals;
  float *tex_coords;
  JIX_ULONG ownership;
  UCHAR *hints;  // edge flags: bit 0 hides the edge leaving that position
} JIX_VRML_POLYGON;

// "VRML image cache": a tightly packed copy of the pixels.
typedef struct {
  UCHAR *pixels;
  int width;
  int height;
  int components;
  int indexed;
  int free_data;
} JIX_VRML_IMAGE;

// "VRML GlyphCache": one TrueType glyph already written with a DEF name.
typedef struct JIX_VRML_GLYPH_S {
  struct JIX_VRML_GLYPH_S *next;
  float size;
  int character;
  const void *face;
  int def_number;
} JIX_VRML_GLYPH;

// Makes the "VRML" table from the base copy of the default table (the base
// is consumed).
JIX_DS_TABLE *VRMLD_Init(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);

const char *VRMLD_GetDeviceID(void);
JIX_DS_CONTEXT *VRMLD_CreateContext(int color_model, int action, JIX_ERRSTATE *errstate);
int VRMLD_DestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int VRMLD_CreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, const char *, void *, int action,
                       JIX_ERRSTATE *errstate);
void VRMLD_DestroyTarget(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void VRMLD_Erase(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int flag);
void VRMLD_FinishFrame(JIX_DS_CONTEXT *ctx);
void VRMLD_GetMaxDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
void VRMLD_GetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
int VRMLD_SetDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int action, JIX_ERRSTATE *errstate);
int VRMLD_GetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *buffer, int length);
void VRMLD_SetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *value);
int VRMLD_BeginRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int VRMLD_EndRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void VRMLD_BeginModelView(JIX_DS_CONTEXT *ctx, void *);
void VRMLD_EndModelView(JIX_DS_CONTEXT *ctx);
void VRMLD_BeginProjection(JIX_DS_CONTEXT *ctx);
void VRMLD_EndProjection(JIX_DS_CONTEXT *ctx);
void *VRMLD_CreateAmbientLight(JIX_DS_CONTEXT *ctx, float intensity, JIX_ULONG colour, int action,
                               JIX_ERRSTATE *errstate);
void *VRMLD_CreateDirectedLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG colour,
                                const double *direction, int, int action, JIX_ERRSTATE *errstate);
void *VRMLD_CreatePointLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG colour,
                             const double *location, int, int action, JIX_ERRSTATE *errstate);
void *VRMLD_CreateSpotLight(JIX_DS_CONTEXT *ctx, float intensity, const float *attenuation, JIX_ULONG colour,
                            const double *location, const float *direction, float cone, float focus, int, int action,
                            JIX_ERRSTATE *errstate);
int VRMLD_DestroyLight(JIX_DS_CONTEXT *ctx, void *light, int action, JIX_ERRSTATE *errstate);
void VRMLD_DrawLight(JIX_DS_CONTEXT *ctx, void *light, int action, JIX_ERRSTATE *errstate);
void VRMLD_SetLighting(JIX_DS_CONTEXT *ctx, int on, int);
void VRMLD_SetShadeRange(JIX_DS_CONTEXT *ctx, JIX_DS_SHADE_RANGE *range);
void VRMLD_SetFrustum(JIX_DS_CONTEXT *ctx, double, double, double, double, double, double);
void VRMLD_SetOrtho(JIX_DS_CONTEXT *ctx, double, double, double, double, double, double);
void VRMLD_SetColor(JIX_DS_CONTEXT *ctx, JIX_ULONG colour, int indexed);
void VRMLD_SetStyle(JIX_DS_CONTEXT *ctx, int style);
void VRMLD_SetShading(JIX_DS_CONTEXT *ctx, int shading);
void VRMLD_SetCulling(JIX_DS_CONTEXT *ctx, int culling);
void VRMLD_SetDepthCue(JIX_DS_CONTEXT *ctx, double bright, double dim, JIX_ULONG colour);
void VRMLD_MultMatrix(JIX_DS_CONTEXT *ctx, const double *m);
void VRMLD_PopMatrix(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void VRMLD_PushMatrix(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

// Splits a column-major matrix into translation, scale and rotation (axis x,
// y, z, angle in radians); 1 when the three rebuild it exactly (no
// projection part, no zero axis), else 0.
int VRMLD_DecomposeMatrix(const float *m, float *translation, float *scale, float *rotation);
// "DEF JIXdef_%.6ld" with the next DEF number, and "USE JIXdef_%.6ld" with
// a given one; each in its own static buffer that the next call overwrites.
const char *VRMLD_MakeDefName(void);
const char *VRMLD_MakeUseName(int number);

void *VRMLD_CreatePolyline(JIX_DS_CONTEXT *ctx, void *desc, int owns, int action, JIX_ERRSTATE *errstate);
int VRMLD_DestroyPolyline(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);
void VRMLD_DrawPolyline(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);
UCHAR VRMLD_PolylineHidden(const JIX_VRML_POLYLINE *record, JIX_LONG part);
// A vertex moved by a column-major matrix with perspective division.
void VRMLD_TransformPoint3f(const float *v, float *out, const double *m);
void VRMLD_TransformPoint3d(const double *v, float *out, const double *m);
void VRMLD_TransformPoint2f(const float *v, float *out, const double *m);
void VRMLD_TransformPoint2d(const double *v, float *out, const double *m);

void *VRMLD_CreatePolygon(JIX_DS_CONTEXT *ctx, void *desc, JIX_ULONG ownership, int action, JIX_ERRSTATE *errstate);
int VRMLD_DestroyPolygon(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);
void VRMLD_DrawPolygon(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);
UCHAR VRMLD_PolygonHidden(const JIX_VRML_POLYGON *record, JIX_LONG polygon);
// A normal moved by the inverse model-view matrix a (the inverse transpose
// applied to it).
void VRMLD_TransformNormal(const float *normal, float *out, const double *a);

void *VRMLD_CreateImage(JIX_DS_CONTEXT *ctx, void *desc, void *world, const JIX_LONG *opts, int action,
                        JIX_ERRSTATE *errstate);
int VRMLD_DestroyImage(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);
int VRMLD_SetImageData(JIX_DS_CONTEXT *ctx, void *record, void *data, const void *args, int action,
                       JIX_ERRSTATE *errstate);
void VRMLD_DrawImage(JIX_DS_CONTEXT *ctx, void *record, const float *corners, const void *args,
                     JIX_ERRSTATE *errstate);
void *VRMLD_CreateTexture(JIX_DS_CONTEXT *ctx, void *desc, int *owned, int flip, int piece_mode, int channel_mask,
                          int dimensionality, int action, JIX_ERRSTATE *errstate);
void VRMLD_SetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *args, JIX_ERRSTATE *errstate);
void VRMLD_DrawText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate);
// The current texture as a PixelTexture; nothing without one.
void VRMLD_WritePixelTexture(JIX_DS_CONTEXT *ctx);
int VRMLD_GlyphCacheFind(float size, int character, const void *face);
JIX_VRML_GLYPH *VRMLD_GlyphCacheAdd(float size, int character, const void *face, int def_number, int action,
                                    JIX_ERRSTATE *errstate);
void VRMLD_GlyphCacheReset(void);
void VRMLD_GlyphCacheFree(int action, JIX_ERRSTATE *errstate);

}  // extern "C"

namespace jix {

// The module state, for the writers of the driver's parts.
struct VrmlState {
  int groups[256];  // Transform groups opened at each nesting level
  int level;
  int lights;  // lights drawn since the last BeginProjection
  int lighting_mode;
  long def_counter;
  JIX_VRML_GLYPH *glyphs;
  int void_level = -1;  // level of a non-finite transform drawn within, else -1
};
VrmlState &vrml_state();

inline JIX_VRML_CONTEXT *vrml_of(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_VRML_CONTEXT *>(ctx); }
inline bool vrml_soft_transformed(const JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) != 0; }
// The top of the context's model-view stack.
const double *vrml_model_view(JIX_DS_CONTEXT *ctx);
// The file a primitive is written to; null while it would be drawn at no
// finite place (under a transform with a non-finite entry), which leaves
// the primitive out, as the renderer draws nothing there either.
FILE *vrml_out(JIX_DS_CONTEXT *ctx);
// True when the point's coordinates are all finite; a primitive at a point
// that is not draws nothing of what touches the point.
inline bool vrml_finite(const float *p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }
// The colour of an indexed colour word through the destination's table;
// false when there is no table.
bool vrml_index_colour(JIX_DS_CONTEXT *ctx, int index, float rgb[3]);
// The unlit appearance of a primitive without colours of its own.
void vrml_unlit_appearance(JIX_VRML_CONTEXT *v);
// The base table's texture slots, which the VRML ones call first.
JIX_DS_CreateTexture_FN vrml_base_create_texture();
JIX_DS_SetTexture_FN vrml_base_set_texture();
// Puts the image, texture and text slots into the table.
void vrml_install_image_slots(JIX_DS_TABLE *table);

}  // namespace jix
