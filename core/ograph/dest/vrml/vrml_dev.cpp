// The VRML driver's table, device context, queries, state slots, lights,
// transform groups and the frame's trailer. Main thread only.
#include "ograph/dest/vrml/vrml_dev.hpp"

#include <cmath>
#include <cstring>

namespace jix {
namespace {

// The size reported by VRMLD_GetMaxDimensions and by key 4 of VRMLD_GetDeviceInfo.
// VRMLD_CreateTarget and VRMLD_SetDimensions store what they are given, so clamping to this limit
// is up to the caller.
constexpr JIX_LONG kMaxWidth = 1600, kMaxHeight = 1200;
// Must not exceed the length of VrmlState::groups, which is declared as 256 apart from this
// constant; change both together.
constexpr int kLevels = 256;
// Counts every light drawn in a view, ambient ones included, although those write no node.
constexpr int kMaxLightsWritten = 7;

// The VRML table: the table proper, then the base slots the texture slots
// call first.
struct VrmlTable {
  // Device Services gets a pointer to this member, not to the VrmlTable around it; the two saved
  // slots below are reached through g_table instead.
  JIX_DS_TABLE table;
  JIX_DS_CreateTexture_FN base_create_texture;
  JIX_DS_SetTexture_FN base_set_texture;
};

// The table made by the last VRMLD_Init; null until then.
VrmlTable *g_table = nullptr;
// The braces zero every member except void_level, which takes its declared -1. A zero there would
// mean that level 0 is void and would suppress every primitive.
VrmlState g_state{};

FILE *out_of(JIX_DS_CONTEXT *ctx) { return vrml_of(ctx)->out; }

void set4(float *v, float a, float b, float c, float d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

// Red sits in the low byte: 0x000080FF gives 1.0, 0.502, 0.0. The top byte is ignored.
void word_rgb(JIX_ULONG word, float *rgb) {
  rgb[0] = static_cast<float>((word & 0xFF) / 255.0);
  rgb[1] = static_cast<float>(((word >> 8) & 0xFF) / 255.0);
  rgb[2] = static_cast<float>(((word >> 16) & 0xFF) / 255.0);
}

// The record is zeroed, so whatever a creator does not fill in (attenuation, location, cone) reads
// as 0. Null means the allocation failed. VRMLD_DestroyLight frees the record.
JIX_VRML_LIGHT *new_light(int kind, float intensity, JIX_ULONG colour, int action, JIX_ERRSTATE *errstate) {
  auto *light = static_cast<JIX_VRML_LIGHT *>(
      JIX_MemAllocErrstate(sizeof(JIX_VRML_LIGHT), "VRML Light cache", action, errstate));
  if (!light) return nullptr;
  std::memset(light, 0, sizeof *light);
  light->kind = kind;
  light->intensity = intensity;
  word_rgb(colour, light->colour);
  return light;
}

// The unit vector of (x, y, z) times sign, or the VRML default direction
// 0 0 -1 for a vector of no length.
void unit_direction(double x, double y, double z, float sign, float *out) {
  // Written as a negated test so that a NaN length takes the default direction too. Example: (0,
  // 0, 2) with sign -1 has len2 = 4, f = -0.5 and gives z = -1.
  const float len2 = static_cast<float>(x * x + y * y + z * z);
  if (!(len2 > 0.0f)) {
    set4(out, 0.0f, 0.0f, -1.0f, 0.0f);
    return;
  }
  const float f = sign / std::sqrt(len2);
  set4(out, static_cast<float>(x) * f, static_cast<float>(y) * f, static_cast<float>(z) * f, 0.0f);
}

// (x, y, z, w) times the model-view matrix, without division.
void model_view_times(JIX_DS_CONTEXT *ctx, const float *in, float *out) {
  const double *m = vrml_model_view(ctx);
  // The matrix is column-major, with the translation in m[12..14]. An input w of 1 moves a point;
  // a w of 0 leaves the translation out, as a direction needs. The input is read in full before
  // the output is written, so both may be the same array.
  const double x = in[0], y = in[1], z = in[2], w = in[3];
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i] * w);
}

// Closes the groups counted at one level.
void close_groups(FILE *out, int level) {
  // Each "] }" ends one children list and its Transform, matching the text of open_group. The
  // count is cleared even without a stream, so the level can be used again.
  for (int i = 0; i < g_state.groups[level]; ++i)
    if (out) std::fputs("] }\n", out);
  g_state.groups[level] = 0;
}

// Writes one Transform group (a line of its field, then the children).
void open_group(FILE *out, const char *field_line) {
  // The group is counted whether or not there is a stream; close_groups makes the same stream
  // test, which keeps opened and closed groups in step.
  if (out) std::fprintf(out, "Transform {\n%s\tchildren [ \n", field_line);
  ++g_state.groups[g_state.level];
}

}  // namespace

VrmlState &vrml_state() { return g_state; }

const double *vrml_model_view(JIX_DS_CONTEXT *ctx) { return ctx->mm->model_view.top->matrix; }

FILE *vrml_out(JIX_DS_CONTEXT *ctx) {
  // Non-finite transforms are caught in two ways: VRMLD_MultMatrix marks the level for matrices
  // that come through the table, while a soft-transformed context has its model-view matrix tested
  // entry by entry here.
  if (g_state.void_level >= 0) return nullptr;
  if (vrml_soft_transformed(ctx)) {
    const double *m = vrml_model_view(ctx);
    for (int i = 0; i < 16; ++i)
      if (!std::isfinite(m[i])) return nullptr;
  }
  return vrml_of(ctx)->out;
}

bool vrml_index_colour(JIX_DS_CONTEXT *ctx, int index, float rgb[3]) {
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int allocated = 0;
  JIX_ERRSTATE es{};
  // Messages are suppressed: a failed lookup shows up only as a missing table, and the caller gets
  // false with rgb untouched.
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, &allocated, MSG_SUPPRESS, &es);
  if (!lut || n < 1) return false;
  JIX_LONG i = index;
  // Clamped from above first and to 0 last, so an n_colors of 0 (giving -1) still ends at entry 0.
  // Index 300 with 256 colours reads entry 255.
  if (i > ctx->n_colors - 1) i = ctx->n_colors - 1;
  if (i > n - 1) i = n - 1;
  if (i < 0) i = 0;
  // The table is planar: n reds, then n greens, then n blues. With n = 256, entry 5 is read at 5,
  // 261 and 517.
  rgb[0] = static_cast<float>(lut[i] / 255.0);
  rgb[1] = static_cast<float>(lut[n + i] / 255.0);
  rgb[2] = static_cast<float>(lut[2 * n + i] / 255.0);
  if (allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  return true;
}

// The colour goes out as emissive as well as diffuse, so the primitive shows it even where no
// light reaches. Only the stream is tested here, not the transform; that test is in vrml_out.
void vrml_unlit_appearance(JIX_VRML_CONTEXT *v) {
  if (!v->out) return;
  const float *c = v->colour;
  std::fprintf(v->out,
               "\tappearance Appearance {\n\t\tmaterial Material {\n\t\t\tdiffuseColor %.4f %.4f %.4f\n"
               "\t\t\temissiveColor %.4f %.4f %.4f\n\t\t}\n\t}\n",
               c[0], c[1], c[2], c[0], c[1], c[2]);
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_DS_TABLE *VRMLD_Init(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  if (!base) return nullptr;
  // The result is used without a null test, which relies on MSG_EXIT not returning after a
  // failure.
  auto *t = static_cast<VrmlTable *>(JIX_MemAllocErrstate(sizeof(VrmlTable), "VRML DIST", MSG_EXIT, nullptr));
  // The whole base table is copied first, so a slot not replaced below keeps its base function.
  // The base is freed straight afterwards and must not be used again by the caller.
  std::memcpy(&t->table, base, sizeof *base);
  JIX_MemFree(base, "device table", MSG_RET);
  // Has to come before vrml_install_image_slots, which puts the driver's own texture functions
  // into these slots; saved later, the "base" functions would be the VRML ones and would call
  // themselves.
  t->base_create_texture = t->table.CreateTexture;
  t->base_set_texture = t->table.SetTexture;
  JIX_DS_TABLE &s = t->table;
  s.GetDeviceID = VRMLD_GetDeviceID;
  s.CreateContext = VRMLD_CreateContext;
  s.DestroyContext = VRMLD_DestroyContext;
  s.CreateTarget = VRMLD_CreateTarget;
  s.DestroyTarget = VRMLD_DestroyTarget;
  s.Erase = VRMLD_Erase;
  s.FinishFrame = VRMLD_FinishFrame;
  s.GetMaxDimensions = VRMLD_GetMaxDimensions;
  s.GetDimensions = VRMLD_GetDimensions;
  s.SetDimensions = VRMLD_SetDimensions;
  s.GetDeviceInfo = VRMLD_GetDeviceInfo;
  s.SetDeviceInfo = VRMLD_SetDeviceInfo;
  s.BeginRender = VRMLD_BeginRender;
  s.EndRender = VRMLD_EndRender;
  s.BeginModelView = VRMLD_BeginModelView;
  s.EndModelView = VRMLD_EndModelView;
  s.BeginProjection = VRMLD_BeginProjection;
  s.EndProjection = VRMLD_EndProjection;
  s.CreateAmbientLight = VRMLD_CreateAmbientLight;
  s.CreateDirectedLight = VRMLD_CreateDirectedLight;
  s.CreatePointLight = VRMLD_CreatePointLight;
  s.CreateSpotLight = VRMLD_CreateSpotLight;
  s.DestroyLight = VRMLD_DestroyLight;
  s.DrawLight = VRMLD_DrawLight;
  s.SetLighting = VRMLD_SetLighting;
  s.SetShadeRange = VRMLD_SetShadeRange;
  s.SetFrustum = VRMLD_SetFrustum;
  s.SetOrtho = VRMLD_SetOrtho;
  s.SetColor = VRMLD_SetColor;
  s.SetStyle = VRMLD_SetStyle;
  s.SetShading = VRMLD_SetShading;
  s.SetCulling = VRMLD_SetCulling;
  s.SetDepthCue = VRMLD_SetDepthCue;
  s.MultMatrix = VRMLD_MultMatrix;
  s.PopMatrix = VRMLD_PopMatrix;
  s.PushMatrix = VRMLD_PushMatrix;
  s.CreatePolyline = VRMLD_CreatePolyline;
  s.DestroyPolyline = VRMLD_DestroyPolyline;
  s.DrawPolyline = VRMLD_DrawPolyline;
  s.CreatePolygon = VRMLD_CreatePolygon;
  s.DestroyPolygon = VRMLD_DestroyPolygon;
  s.DrawPolygon = VRMLD_DrawPolygon;
  vrml_install_image_slots(&s);
  g_table = t;
  return &t->table;
}

const char *VRMLD_GetDeviceID(void) { return "[VRML 2.0 Device][1.0][Talwen, Inc.][]"; }

JIX_DS_CONTEXT *VRMLD_CreateContext(int color_model, int action, JIX_ERRSTATE *errstate) {
  auto *v = static_cast<JIX_VRML_CONTEXT *>(
      JIX_MemAllocErrstate(sizeof(JIX_VRML_CONTEXT), "device context", action, errstate));
  if (!v) return nullptr;
  std::memset(v, 0, sizeof *v);
  // The Device Services context is the first member, which is what lets vrml_of cast the pointer
  // back.
  JIX_DS_CONTEXT *ctx = &v->ds;
  ctx->front_buffer = 1;
  ctx->color_model = color_model;
  ctx->x_resolution = ctx->y_resolution = 1.0;
  JIX_ERRSTATE local{};
  // A caller may pass no error state; the local one then holds the matrix module's error so that
  // it can be raised with the caller's action after the context is freed.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  ctx->mm = JIX_MMCreate(MSG_SUPPRESS, es);
  if (!ctx->mm) {
    JIX_MemFree(v, "device context", MSG_INFO);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  return ctx;
}

int VRMLD_DestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  return JIX_DSDestroyContext(ctx, action, errstate);
}

int VRMLD_CreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, const char *, void *, int, JIX_ERRSTATE *) {
  // No surface is made: the target is only a size, and its origin is forced to 0. A rect of {10,
  // 20, 640, 480} is kept as {0, 0, 640, 480}.
  ctx->target[0] = ctx->target[1] = 0;
  ctx->target[2] = rect[2];
  ctx->target[3] = rect[3];
  return 1;
}

void VRMLD_DestroyTarget(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) {}

void VRMLD_Erase(JIX_DS_CONTEXT *ctx, const JIX_LONG *, int) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  // Nothing is written yet. The current colour is remembered for the Background node of
  // VRMLD_FinishFrame, so VRMLD_SetColor has to come before the erase, and the last erase of a
  // frame wins.
  ctx->erase_color = ctx->color;
  std::memcpy(v->background, v->colour, sizeof v->background);
}

// Writes the nodes that exist once per world. A ROUTE refers to nodes by their DEF names, so the
// routes come after the nodes they join.
void VRMLD_FinishFrame(JIX_DS_CONTEXT *ctx) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = v->out;
  if (!out) return;
  const float *b = v->background;
  std::fprintf(out,
               "DEF JIX_BACKGROUND Background {\n\tgroundColor [ %.4f %.4f %.4f ] \n"
               "\tskyColor [ %.4f %.4f %.4f ] \n}\n",
               b[0], b[1], b[2], b[0], b[1], b[2]);
  // Equal cue values mean no depth cue, which is also the state of a freshly zeroed context. The
  // same flag guards the Fog route at the end, which would otherwise name a node that was never
  // defined.
  const bool fog = v->cue_bright != v->cue_dim;
  // The colour of a Fog is a single colour: written in brackets, as a list,
  // no reader takes it.
  if (fog)
    std::fprintf(out,
                 "DEF JIX_FOG Fog {\n\tfogType \"LINEAR\"\n\tvisibilityRange 1e+37\n"
                 "\tcolor %.4f %.4f %.4f\n}\n",
                 v->fog[0], v->fog[1], v->fog[2]);
  // The viewer stays at the origin without rotation, looking along -z. The angle is written as it
  // is, and VRML reads fieldOfView in radians.
  std::fprintf(out,
               "DEF JIX_VIEW Viewpoint {\n\tfieldOfView %f\n\tposition 0 0 0\n\torientation 0 0 1 0\n"
               "\tdescription \"Default View\"\n}\n",
               static_cast<double>(ctx->view_angle));
  // Browsers switch a headlight on by default; turning it off leaves the lighting to the lights
  // written in the file.
  std::fputs("DEF JIX_NAVIGATION NavigationInfo {\n\theadlight FALSE\n}\n", out);
  std::fputs("ROUTE JIX_VIEW.isBound TO JIX_BACKGROUND.set_bind\n", out);
  std::fputs("ROUTE JIX_VIEW.isBound TO JIX_NAVIGATION.set_bind\n", out);
  if (fog) std::fputs("ROUTE JIX_VIEW.isBound TO JIX_FOG.set_bind\n", out);
}

void VRMLD_GetMaxDimensions(JIX_DS_CONTEXT *, JIX_LONG *rect) {
  rect[0] = rect[1] = 0;
  rect[2] = kMaxWidth;
  rect[3] = kMaxHeight;
}

void VRMLD_GetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect) { std::memcpy(rect, ctx->target, sizeof ctx->target); }

int VRMLD_SetDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, JIX_ERRSTATE *) {
  if (rect[2] != ctx->target[2] || rect[3] != ctx->target[3]) {
    ctx->target[0] = ctx->target[1] = 0;
    ctx->target[2] = rect[2];
    ctx->target[3] = rect[3];
  }
  return 1;
}

int VRMLD_GetDeviceInfo(JIX_DS_CONTEXT *, int key, void *buffer, int length) {
  static const char *const kStrings[] = {"JIX VRML DEVICE", "1.0", "Talwen, Inc."};
  // Answers 1 after copying, or 0 with the buffer untouched when it is null or too short. Strings
  // count their terminator, so "1.0" needs 4 bytes.
  auto put = [&](const void *data, size_t n) {
    if (!buffer || length < 0 || static_cast<size_t>(length) < n) return 0;
    std::memcpy(buffer, data, n);
    return 1;
  };
  auto pair = [&](int a, int b) {
    const int v[2] = {a, b};
    return put(v, sizeof v);
  };
  auto one = [&](int a) { return put(&a, sizeof a); };
  switch (key) {
    case 0:
    case 1:
    case 2: return put(kStrings[key], std::strlen(kStrings[key]) + 1);
    case 3:
    case 7: return pair(1024, 1024);
    case 4: return pair(static_cast<int>(kMaxWidth), static_cast<int>(kMaxHeight));
    case 11: return put("", 1);
    // The remaining keys from 5 to 15 are known and answer the integer 0 with success; a key
    // outside 0 to 15 answers failure.
    default: return key >= 5 && key <= 15 ? one(0) : 0;
  }
}

void VRMLD_SetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *value) {
  // The stream is borrowed: the driver never closes it, and a null value stops the writing. Other
  // keys are ignored.
  if (key == 256) vrml_of(ctx)->out = static_cast<FILE *>(value);
}

int VRMLD_BeginRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  set4(v->colour, 1, 1, 1, 1);
  set4(v->background, 1, 1, 1, 1);
  g_state.level = 0;
  g_state.groups[0] = 0;
  // The first DEF name of a draw is therefore number 0. Restarting the numbers is sound only
  // because the glyph cache is emptied below: a cached number from an earlier file would make a
  // USE of a name this file does not define.
  g_state.def_counter = -1;
  g_state.void_level = -1;
  // A draw that never reached its end leaves its glyphs behind.
  VRMLD_GlyphCacheFree(action, errstate);
  v->tex_pixels = nullptr;
  v->tex_owned = 0;
  ctx->shininess = 25.0f;
  return 1;
}

int VRMLD_EndRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  // Goes from the deepest level outwards, so levels left without a pop are closed as well. Groups
  // of level 0 are closed only here, because VRMLD_PopMatrix does nothing at that level.
  for (int level = g_state.level; level >= 0; --level) close_groups(v->out, level);
  g_state.level = 0;
  g_state.void_level = -1;
  if (v->tex_owned && v->tex_pixels) JIX_MemFree(v->tex_pixels, "VRML texture", MSG_RET);
  v->tex_pixels = nullptr;
  v->tex_owned = 0;
  VRMLD_GlyphCacheFree(action, errstate);
  return 1;
}

void VRMLD_BeginModelView(JIX_DS_CONTEXT *, void *) {}
void VRMLD_EndModelView(JIX_DS_CONTEXT *) {}

void VRMLD_BeginProjection(JIX_DS_CONTEXT *ctx) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  // Each view starts with no lights and full white ambient, so a view without lights is fully lit.
  // The first VRMLD_DrawLight replaces that ambient with black.
  g_state.lights = 0;
  set4(v->ambient, 1, 1, 1, 1);
  v->lighting = 0;
}

void VRMLD_EndProjection(JIX_DS_CONTEXT *) {}

void *VRMLD_CreateAmbientLight(JIX_DS_CONTEXT *, float intensity, JIX_ULONG colour, int action,
                               JIX_ERRSTATE *errstate) {
  return new_light(JIX_VRML_LIGHT_AMBIENT, intensity, colour, action, errstate);
}

void *VRMLD_CreateDirectedLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG colour,
                                const double *direction, int, int action, JIX_ERRSTATE *errstate) {
  JIX_VRML_LIGHT *l = new_light(JIX_VRML_LIGHT_DIRECTIONAL, intensity, colour, action, errstate);
  if (!l) return nullptr;
  // Without a given attenuation the zeros from new_light stay, which VRML treats as no falloff.
  if (attenuation) std::memcpy(l->attenuation, attenuation, sizeof l->attenuation);
  // The caller's vector points towards the light, while the record holds the direction in which
  // the light travels; hence the -1. A spot light's vector already points along the beam and keeps
  // its sign.
  unit_direction(direction[0], direction[1], direction[2], -1.0f, l->direction);
  return l;
}

void *VRMLD_CreatePointLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG colour,
                             const double *location, int, int action, JIX_ERRSTATE *errstate) {
  JIX_VRML_LIGHT *l = new_light(JIX_VRML_LIGHT_POINT, intensity, colour, action, errstate);
  if (!l) return nullptr;
  if (attenuation) std::memcpy(l->attenuation, attenuation, sizeof l->attenuation);
  set4(l->location, static_cast<float>(location[0]), static_cast<float>(location[1]),
       static_cast<float>(location[2]), 1.0f);
  return l;
}

void *VRMLD_CreateSpotLight(JIX_DS_CONTEXT *, float intensity, const float *attenuation, JIX_ULONG colour,
                            const double *location, const float *direction, float cone, float focus, int, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_VRML_LIGHT *l = new_light(JIX_VRML_LIGHT_SPOT, intensity, colour, action, errstate);
  if (!l) return nullptr;
  if (attenuation) std::memcpy(l->attenuation, attenuation, sizeof l->attenuation);
  set4(l->location, static_cast<float>(location[0]), static_cast<float>(location[1]),
       static_cast<float>(location[2]), 1.0f);
  unit_direction(direction[0], direction[1], direction[2], 1.0f, l->direction);
  l->cone = cone;
  l->focus = focus;
  return l;
}

int VRMLD_DestroyLight(JIX_DS_CONTEXT *, void *light, int action, JIX_ERRSTATE *errstate) {
  if (!light) return 1;
  return JIX_MemFreeErrstate(light, "vrml light", action, errstate);
}

void VRMLD_DrawLight(JIX_DS_CONTEXT *ctx, void *light, int, JIX_ERRSTATE *) {
  auto *l = static_cast<JIX_VRML_LIGHT *>(light);
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  if (!l) return;
  // Must run before the counter is raised, since a count of 0 is what marks the first light of the
  // view.
  if (g_state.lights == 0) set4(v->ambient, 0, 0, 0, 1);
  // Lights beyond the limit are still counted but have no other effect: one ambient and six others
  // use it up, and an eighth light, even an ambient one, is dropped.
  if (++g_state.lights > kMaxLightsWritten) return;
  // VRML has no ambient light node, so the value is kept in the context for the primitive writers.
  // A second ambient light replaces the first; they do not add up.
  if (l->kind == JIX_VRML_LIGHT_AMBIENT) {
    for (int i = 0; i < 3; ++i) v->ambient[i] = l->colour[i] * l->intensity;
    v->ambient[3] = l->intensity;
    return;
  }
  FILE *out = vrml_out(ctx);
  if (!out) return;
  float location[4], direction[4];
  std::memcpy(location, l->location, sizeof location);
  std::memcpy(direction, l->direction, sizeof direction);
  // With a soft matrix the coordinates are transformed here; otherwise the enclosing Transform
  // groups place the light. The direction has w = 0 and so ignores the translation.
  if (vrml_soft_transformed(ctx)) {
    model_view_times(ctx, l->location, location);
    model_view_times(ctx, l->direction, direction);
  }
  const char *name = l->kind == JIX_VRML_LIGHT_POINT  ? "PointLight"
                     : l->kind == JIX_VRML_LIGHT_SPOT ? "SpotLight"
                                                      : "DirectionalLight";
  std::fprintf(out, "%s {\n\tcolor %.4f %.4f %.4f\n", name, l->colour[0], l->colour[1], l->colour[2]);
  if (l->kind != JIX_VRML_LIGHT_DIRECTIONAL)
    std::fprintf(out, "\tlocation %f %f %f\n", location[0], location[1], location[2]);
  if (l->kind != JIX_VRML_LIGHT_POINT)
    std::fprintf(out, "\tdirection %f %f %f\n", direction[0], direction[1], direction[2]);
  // The huge radius keeps the light from being cut off at VRML's default of 100. The cone is
  // turned from degrees into radians: 30 becomes 0.5236.
  if (l->kind == JIX_VRML_LIGHT_SPOT)
    std::fprintf(out, "\tradius 1e+37\n\tcutOffAngle %f\n\tbeamWidth %f\n", l->cone * 0.0174532925199433, 0.0);
  if (l->kind == JIX_VRML_LIGHT_POINT) std::fputs("\tradius 1e+37\n", out);
  if (l->kind != JIX_VRML_LIGHT_DIRECTIONAL)
    std::fprintf(out, "\tattenuation %f %f %f\n", l->attenuation[0], l->attenuation[1], l->attenuation[2]);
  std::fprintf(out, "\tintensity %f\n}\n", l->intensity);
}

void VRMLD_SetLighting(JIX_DS_CONTEXT *ctx, int on, int) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  // Depends on the number of lights drawn so far, so the lights of a view have to be drawn before
  // this call. Without lights, colour model 1 goes unlit, while another model stays lit by the
  // white ambient of VRMLD_BeginProjection.
  const bool off = !on || g_state.lighting_mode == 2 || (g_state.lights <= 0 && ctx->color_model == 1);
  if (off) {
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_LIGHTING);
    v->lighting = 0;
  } else {
    ctx->flags |= JIX_DS_CTX_F_LIGHTING;
    v->lighting = 1;
  }
}

void VRMLD_SetShadeRange(JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *range) {
  // Only a range of kind 0 is taken. The value 2 makes VRMLD_SetLighting refuse lighting, but only
  // from its next call on.
  if (range && range->kind == 0) g_state.lighting_mode = static_cast<int>(range->value[0]);
}

void VRMLD_SetFrustum(JIX_DS_CONTEXT *, double, double, double, double, double, double) {}
void VRMLD_SetOrtho(JIX_DS_CONTEXT *, double, double, double, double, double, double) {}

void VRMLD_SetColor(JIX_DS_CONTEXT *ctx, JIX_ULONG colour, int indexed) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  ctx->color = colour;
  // A direct colour is made opaque by setting the top byte: 0x000000FF is kept as 0xFF0000FF.
  if (!indexed) {
    ctx->color = colour | 0xFF000000u;
    word_rgb(colour, v->colour);
    v->colour[3] = 1.0f;
    return;
  }
  float rgb[3];
  // Without a table the float colour keeps its previous value, although ctx->color already holds
  // the new index.
  if (!vrml_index_colour(ctx, static_cast<int>(colour & 0xFF), rgb)) return;
  set4(v->colour, rgb[0], rgb[1], rgb[2], 1.0f);
}

void VRMLD_SetStyle(JIX_DS_CONTEXT *ctx, int style) { ctx->style = style; }
void VRMLD_SetShading(JIX_DS_CONTEXT *ctx, int shading) { ctx->shading = shading; }
void VRMLD_SetCulling(JIX_DS_CONTEXT *ctx, int culling) { vrml_of(ctx)->culling = culling; }

void VRMLD_SetDepthCue(JIX_DS_CONTEXT *ctx, double bright, double dim, JIX_ULONG colour) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  // Narrowed to float before VRMLD_FinishFrame compares them, so two values that differ only
  // beyond float precision count as equal and give no fog.
  v->cue_bright = static_cast<float>(bright);
  v->cue_dim = static_cast<float>(dim);
  word_rgb(colour, v->fog);
  v->fog[3] = 1.0f;
}

// Works on a copy in steps: divide by w, take out the translation, take each row's length as its
// scale, then read axis and angle from the normalised rows. All outputs are filled in even when
// the result is 0.
int VRMLD_DecomposeMatrix(const float *in, float *translation, float *scale, float *rotation) {
  float m[16];
  std::memcpy(m, in, sizeof m);
  int exact = 1;
  float w = m[15];
  // A zero w would make the division below meaningless, so the matrix is used undivided and
  // reported as not exact.
  if (w == 0.0f) {
    w = 1.0f;
    exact = 0;
  }
  for (float &e : m) e /= w;
  if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) exact = 0;
  translation[0] = m[12];
  translation[1] = m[13];
  translation[2] = m[14];
  m[12] = m[13] = m[14] = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    // Squared length of row axis, whose entries lie 4 apart in column-major order. A row (0, -2,
    // 0) gives a scale of 2 and is normalised to (0, -1, 0).
    const float s2 = m[axis] * m[axis] + m[4 + axis] * m[4 + axis] + m[8 + axis] * m[8 + axis];
    // A row of zeros is left as it is, since normalising it would divide by zero.
    if (s2 == 0.0f) {
      scale[axis] = 0.0f;
      exact = 0;
      continue;
    }
    scale[axis] = std::sqrt(s2);
    for (int k = 0; k < 3; ++k) m[4 * k + axis] /= scale[axis];
  }
  // The angle from both the trace and the skew part: the cosine alone loses
  // small angles to float rounding and, rounded past 1, gives no angle at all.
  double c = (static_cast<double>(m[0]) + m[5] + m[10] - 1.0) * 0.5;
  c = c < -1.0 ? -1.0 : c > 1.0 ? 1.0 : c;
  // The differences of mirrored entries equal 2 sin(angle) times the axis. A quarter turn about z
  // has m[1] = 1 and m[4] = -1, so kz = 2, skew = 1 and c = 0; atan2 gives pi/2, and kz / (2 * 1)
  // gives the axis z = 1.
  const double kx = static_cast<double>(m[6]) - m[9], ky = static_cast<double>(m[8]) - m[2],
               kz = static_cast<double>(m[1]) - m[4];
  const double skew = 0.5 * std::sqrt(kx * kx + ky * ky + kz * kz);
  // skew is never negative, so the angle lies between 0 and pi; the sense of the turn is carried
  // by the sign of the axis.
  const double angle = std::atan2(skew, c);
  const double s = std::sin(angle);
  // Without a turn any axis would do; 0 0 1 is a valid one, and VRMLD_MultMatrix takes the angle 0
  // as a sign to write no group.
  if (angle == 0.0) {
    rotation[0] = rotation[1] = 0.0f;
    rotation[2] = 1.0f;
    rotation[3] = 0.0f;
    return exact;
  }
  double axis[3] = {0.0, 0.0, 1.0};
  if (M_PI - angle < 1e-3) {
    // Near a half turn the skew part is rounding noise: the axis comes from
    // the symmetric part, its largest diagonal element first.
    const double d[3] = {m[0], m[5], m[10]};
    // Starting from the largest diagonal element keeps ai well away from 0, and ai is a divisor
    // for the other two components.
    const int i = d[0] >= d[1] && d[0] >= d[2] ? 0 : d[1] >= d[2] ? 1 : 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double one_c = 1.0 - c;
    // A diagonal element of a rotation is c + (1 - c) * a * a, solved here for a. A half turn
    // about x has the diagonal 1, -1, -1 and c = -1, so ai = sqrt(2 / 2) = 1. The fmax keeps
    // rounding from putting a negative number under the root.
    const double ai = std::sqrt(std::fmax(0.0, (d[i] - c) / one_c));
    axis[i] = ai;
    axis[j] = (static_cast<double>(m[4 * i + j]) + m[4 * j + i]) / (2.0 * one_c * ai);
    axis[k] = (static_cast<double>(m[4 * i + k]) + m[4 * k + i]) / (2.0 * one_c * ai);
    // The sign that agrees with the skew part, when it says anything.
    if (axis[0] * kx + axis[1] * ky + axis[2] * kz < 0.0)
      for (double &a : axis) a = -a;
  } else if (s != 0.0) {
    axis[0] = kx / (2.0 * s);
    axis[1] = ky / (2.0 * s);
    axis[2] = kz / (2.0 * s);
  }
  for (int i = 0; i < 3; ++i) rotation[i] = static_cast<float>(axis[i]);
  rotation[3] = static_cast<float>(angle);
  return exact;
}

void VRMLD_MultMatrix(JIX_DS_CONTEXT *ctx, const double *md) {
  // Under a transform that is not finite nothing is drawn until its level
  // is popped; no group is written for it.
  if (g_state.void_level >= 0) return;
  float m[16];
  // The finite test comes after the narrowing, so a double too large for a float also makes the
  // transform void.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(md[i]);
  for (float e : m)
    if (!std::isfinite(e)) {
      // Remembers the level at which the transform went bad. Deeper pushes and pops leave the mark
      // in place; the pop of this very level removes it.
      g_state.void_level = g_state.level;
      return;
    }
  float t[3], s[3], r[4];
  VRMLD_DecomposeMatrix(m, t, s, r);
  FILE *out = out_of(ctx);
  // Wide enough for three floats of the largest size: up to 47 characters each in %f, 141 in all,
  // plus 16 for the keyword and separators and the terminator, makes 158.
  char line[160];
  // Parts that change nothing get no group, so one call opens from 0 to 3 groups. Translation is
  // outermost and rotation innermost: a point is rotated, then scaled, then moved, which fits the
  // scales being taken from the rows.
  if (t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f) {
    std::snprintf(line, sizeof line, "\ttranslation %f %f %f\n", t[0], t[1], t[2]);
    open_group(out, line);
  }
  if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f) {
    std::snprintf(line, sizeof line, "\tscale %f %f %f\n", s[0], s[1], s[2]);
    open_group(out, line);
  }
  if (r[3] != 0.0f) {
    std::snprintf(line, sizeof line, "\trotation %f %f %f %f\n", r[0], r[1], r[2], r[3]);
    open_group(out, line);
  }
}

void VRMLD_PushMatrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) {
  // Keeps the level inside the groups array; the deepest level is 255.
  if (g_state.level + 1 >= kLevels) return;
  ++g_state.level;
  g_state.groups[g_state.level] = 0;
}

void VRMLD_PopMatrix(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  // An unbalanced pop leaves the outermost groups to EndRender.
  if (g_state.level <= 0) return;
  // The groups are closed while level still names the one being left, and they belong to the file
  // even under a void transform; hence out_of and not vrml_out.
  close_groups(out_of(ctx), g_state.level);
  if (g_state.void_level == g_state.level) g_state.void_level = -1;
  --g_state.level;
}

const char *VRMLD_MakeDefName(void) {
  static char name[32];
  // The counter is raised first, so after VRMLD_BeginRender the first name ends in 000000.
  // def_counter then holds the number just used, the one to hand to VRMLD_MakeUseName.
  std::snprintf(name, sizeof name, "DEF JIXdef_%.6ld", ++g_state.def_counter);
  return name;
}

const char *VRMLD_MakeUseName(int number) {
  static char name[32];
  // The number format has to stay the same as in VRMLD_MakeDefName, or the USE would name a node
  // that does not exist: 12 gives JIXdef_000012 in both.
  std::snprintf(name, sizeof name, "USE JIXdef_%.6ld", static_cast<long>(number));
  return name;
}

}  // extern "C"

namespace jix {

// Null until VRMLD_Init has run, so a caller has to be ready for that.
JIX_DS_CreateTexture_FN vrml_base_create_texture() { return g_table ? g_table->base_create_texture : nullptr; }
JIX_DS_SetTexture_FN vrml_base_set_texture() { return g_table ? g_table->base_set_texture : nullptr; }

}  // namespace jix
