// The default slots of the Device Services table: what a table entry does
// when its driver leaves it alone. A default succeeds silently, answers that
// it knows nothing, stores the value into the context, or drives the
// context's matrix manager; the light defaults say that lights are not there,
// so a destination whose driver has no lights draws unlit.
#include <cmath>
#include <climits>
#include <cstring>

#include "jix_export.h"

namespace {

constexpr const char kDeviceId[] = "[Device Services][1.0][Talwen, Inc.][]";

// Any non-zero value sets the bit, and the other flags of the context are kept.
void set_flag(JIX_DS_CONTEXT *ctx, JIX_ULONG bit, int on) {
  if (on)
    ctx->flags |= bit;
  else
    ctx->flags &= ~bit;
}

// -1 in all four places is the answer for an unknown size, which a caller can tell apart from a
// real size of 0.
void unknown_rect(JIX_LONG *rect) {
  for (int i = 0; i < 4; i++) rect[i] = -1;
}

// Names the slot that was called in an informational message; the caller still gets the slot's own
// return value.
void no_lights(const char *what) { JIX_Message(JIX_M_GR2_UNIMPLEMENTED, MSG_INFO, what); }

// The colour is stored even when set is 0. The flag bit alone tells whether it applies, so readers
// of the field must test the bit first.
void set_material(JIX_DS_CONTEXT *ctx, JIX_ULONG *field, JIX_ULONG bit, JIX_ULONG color, int set) {
  *field = color;
  set_flag(ctx, bit, set);
}

}  // namespace

extern "C" {

// ---- Identification, contexts and targets --------------------------------

const char *JIX_DSGetDeviceID(void) { return kDeviceId; }

// Returns 1 so that a caller which must acquire before drawing can go on; nothing is held, and the
// release below has nothing to undo.
int JIX_DSAcquireContext(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }

void JIX_DSReleaseContext(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) {}

// Reports success without creating anything, which is why JIX_DSDestroyTarget is empty.
int JIX_DSCreateTarget(JIX_DS_CONTEXT *, const JIX_LONG *, int, const char *, void *, int, JIX_ERRSTATE *) {
  return 1;
}
void JIX_DSDestroyTarget(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) {}
void JIX_DSErase(JIX_DS_CONTEXT *, const JIX_LONG *, int) {}
void JIX_DSFinishFrame(JIX_DS_CONTEXT *) {}
void JIX_DSFlush(JIX_DS_CONTEXT *) {}
void JIX_DSGetMaxDimensions(JIX_DS_CONTEXT *, JIX_LONG *rect) { unknown_rect(rect); }
void JIX_DSGetDimensions(JIX_DS_CONTEXT *, JIX_LONG *rect) { unknown_rect(rect); }
int JIX_DSSetDimensions(JIX_DS_CONTEXT *, const JIX_LONG *, int, JIX_ERRSTATE *) { return 1; }

void JIX_DSGetResolution(JIX_DS_CONTEXT *ctx, double *x, double *y) {
  *x = ctx->x_resolution;
  *y = ctx->y_resolution;
}
// x_resolution is the divisor in JIX_DSSetThick, so a change here affects line widths set
// afterwards but not the width already stored.
void JIX_DSSetResolution(JIX_DS_CONTEXT *ctx, double x, double y) {
  ctx->x_resolution = x;
  ctx->y_resolution = y;
}

// 0 says that the question was not answered; the caller's buffer is left untouched.
int JIX_DSGetDeviceInfo(JIX_DS_CONTEXT *, int, void *, int) { return 0; }
void JIX_DSSetDeviceInfo(JIX_DS_CONTEXT *, int, void *) {}
// Begin and end both report success, so a render pass runs through even though these two slots do
// nothing.
int JIX_DSBeginRender(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }
int JIX_DSEndRender(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }
void JIX_DSReserved19(JIX_DS_CONTEXT *) {}
int JIX_DSReserved20(JIX_DS_CONTEXT *) { return 1; }

// ---- Model-view and projection --------------------------------------------

void JIX_DSBeginModelView(JIX_DS_CONTEXT *ctx, void *) {
  // The stack is selected first because the matrix calls name no stack and work on the current
  // one. It stays selected on return, so later JIX_DSMultMatrix, push and pop calls act on the
  // model-view stack.
  JIX_MMSelectStack(ctx->mm, JIX_MM_MODELVIEW);
  JIX_MMLoadIdentity(ctx->mm);
}
void JIX_DSEndModelView(JIX_DS_CONTEXT *) {}
void JIX_DSBeginProjection(JIX_DS_CONTEXT *) {}
// The projection is reset here, at the end of its phase, and not in JIX_DSBeginProjection. The
// projection stack is left selected until something selects another, as JIX_DSBeginModelView does.
void JIX_DSEndProjection(JIX_DS_CONTEXT *ctx) {
  JIX_MMSelectStack(ctx->mm, JIX_MM_PROJECTION);
  JIX_MMLoadIdentity(ctx->mm);
}

// ---- Instances and selection ----------------------------------------------

int JIX_DSBeginInstance(JIX_DS_CONTEXT *) { return 1; }
// The instance slots answer 1 although nothing is recorded or drawn, so 1 here means no error, not
// that output was produced.
int JIX_DSCreateInstance(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }
int JIX_DSDrawInstance(JIX_DS_CONTEXT *, int, int, JIX_ERRSTATE *) { return 1; }
int JIX_DSBeginSelect(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }
void JIX_DSSetPickMatrix(JIX_DS_CONTEXT *, const float *) {}
void JIX_DSPushName(JIX_DS_CONTEXT *, JIX_LONG) {}
void JIX_DSPopName(JIX_DS_CONTEXT *) {}

void *JIX_DSGetSelection(JIX_DS_CONTEXT *, JIX_LONG *hits, void **sub, JIX_LONG *sub_count, int, int,
                         JIX_ERRSTATE *) {
  // Each output is optional and is cleared when present, so a caller that looks only at the counts
  // also sees an empty selection.
  if (hits) *hits = 0;
  if (sub) *sub = nullptr;
  if (sub_count) *sub_count = 0;
  return nullptr;
}
int JIX_DSEndSelect(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }

// ---- Lights ---------------------------------------------------------------

void *JIX_DSCreateAmbientLight(JIX_DS_CONTEXT *, float, JIX_ULONG, int, JIX_ERRSTATE *) {
  // The light creators differ only in the name they report. All return null, so a caller must
  // accept a null light handle.
  no_lights("CreateAmbientLight");
  return nullptr;
}
void *JIX_DSCreateDirectedLight(JIX_DS_CONTEXT *, float, const float *, JIX_ULONG, const double *, int, int,
                                JIX_ERRSTATE *) {
  no_lights("CreateDirectedLight");
  return nullptr;
}
void *JIX_DSCreatePointLight(JIX_DS_CONTEXT *, float, const float *, JIX_ULONG, const double *, int, int,
                             JIX_ERRSTATE *) {
  no_lights("CreatePointLight");
  return nullptr;
}
void *JIX_DSCreateSpotLight(JIX_DS_CONTEXT *, float, const float *, JIX_ULONG, const double *, const float *, float,
                            float, int, int, JIX_ERRSTATE *) {
  no_lights("CreateSpotLight");
  return nullptr;
}
// Returns 0 and reports, unlike the destroy slots for images, polylines, polygons and shaders
// below, which return 1 silently.
int JIX_DSDestroyLight(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {
  no_lights("DestroyLight");
  return 0;
}
void JIX_DSDrawLight(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { no_lights("DrawLight"); }

// Only the context's flag changes; the last argument is ignored.
void JIX_DSSetLighting(JIX_DS_CONTEXT *ctx, int on, int) { set_flag(ctx, JIX_DS_CTX_F_LIGHTING, on); }
void JIX_DSSetShadeRange(JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *) {}
// Writes nothing to the range, so a caller must fill in its own defaults before asking.
void JIX_DSGetShadeRange(JIX_DS_CONTEXT *, JIX_DS_SHADE_RANGE *) {}
void JIX_DSResetLights(JIX_DS_CONTEXT *) {}

// ---- Projection volumes and viewport ----------------------------------------

// The slots take top before bottom; the matrix manager bottom before top.
void JIX_DSSetFrustum(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_val,
                      double far_val) {
  // top and bottom change places here: top = 2 and bottom = -2 are passed on as -2, 2. Dropping
  // the swap would turn the picture upside down.
  JIX_MMFrustum(ctx->mm, left, right, bottom, top, near_val, far_val);
}
void JIX_DSSetOrtho(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_val,
                    double far_val) {
  // The same swap as in JIX_DSSetFrustum; the near and far values keep their order.
  JIX_MMOrtho(ctx->mm, left, right, bottom, top, near_val, far_val);
}

void JIX_DSSetViewport(JIX_DS_CONTEXT *ctx, const float *viewport) {
  JIX_LONG v[4];
  // The context keeps the viewport as the floats given, while the matrix manager gets whole
  // numbers: 639.75 becomes 639 and -0.5 becomes 0.
  for (int i = 0; i < 4; i++) {
    ctx->viewport[i] = viewport[i];
    // NaN must be tested first, since it fails both range comparisons and would reach the cast.
    // Casting a float that the integer type cannot hold is undefined in C++, hence the limits;
    // 2147483520 is the largest float below 2 to the power 31.
    const float f = viewport[i];
    // Truncated toward zero; values no integer can hold are limited to the range.
    v[i] = std::isnan(f)         ? 0
           : f >= 2147483520.0f  ? INT_MAX
           : f <= -2147483648.0f ? INT_MIN
                                 : static_cast<JIX_LONG>(f);
  }
  JIX_MMSetViewport(ctx->mm, v[0], v[1], v[2], v[3]);
}

void JIX_DSSetScissor(JIX_DS_CONTEXT *, const float *) {}
void JIX_DSSetColorMask(JIX_DS_CONTEXT *, JIX_ULONG) {}
void JIX_DSSetColorTable(JIX_DS_CONTEXT *, const UCHAR *, int) {}
void JIX_DSSetColor(JIX_DS_CONTEXT *, JIX_ULONG, int) {}

// This and the ambient, diffuse, specular and emission slots go through set_material, each with
// its own field and flag bit.
void JIX_DSSetBottomColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int set) {
  set_material(ctx, &ctx->bottom_color, JIX_DS_CTX_F_BOTTOM, color, set);
}
// Copies the colour into the context, so the caller's structure need not outlive the call. The
// pointer must not be null.
void JIX_DSSetTileColor(JIX_DS_CONTEXT *ctx, const JIX_GR_COLOR *color) { ctx->tile_color = *color; }
// Keeps only the pointer. JIX_DSDestroyContext does not free the texture, so its owner must keep
// it alive while the context may use it.
void JIX_DSReserved53(JIX_DS_CONTEXT *ctx, void *texture) { ctx->fallback_tile_texture = texture; }

// ---- Drawing state --------------------------------------------------------

void JIX_DSSetStyle(JIX_DS_CONTEXT *ctx, int style) { ctx->style = style; }
void JIX_DSSetFillPattern(JIX_DS_CONTEXT *, const void *) {}
void JIX_DSSetLineStyle(JIX_DS_CONTEXT *ctx, JIX_LONG style) { ctx->line_style = style; }

// Line width in device pixels: thickness / x resolution + 0.5, truncated.
int JIX_DSSetThick(JIX_DS_CONTEXT *ctx, float thick) {
  // Adding 0.5 before truncation rounds positive widths to the nearest pixel: thickness 1.0 at x
  // resolution 0.3 gives 3.83, so 3, while thickness 0 gives 0. The y resolution plays no part.
  const double w = static_cast<double>(thick) / ctx->x_resolution + 0.5;
  JIX_LONG width;
  // A resolution of 0 ends up here as well: 0 / 0 is NaN and gives width 0, while a positive
  // thickness gives infinity and is limited to INT_MAX.
  if (std::isnan(w))
    width = 0;
  else if (w >= 2147483647.0)
    width = INT_MAX;
  else if (w <= -2147483648.0)
    width = INT_MIN;
  else
    width = static_cast<JIX_LONG>(w);
  // The same value is stored and returned, so the caller learns the width after rounding and
  // limiting.
  ctx->line_width = width;
  return width;
}

// This setter and the four after it store the value without checking its range; whoever reads the
// field must cope with any integer.
void JIX_DSSetLineQuality(JIX_DS_CONTEXT *ctx, int value) { ctx->line_quality = value; }
void JIX_DSSetQuality(JIX_DS_CONTEXT *ctx, int value) { ctx->quality = value; }
void JIX_DSSetAntialias(JIX_DS_CONTEXT *ctx, int value) { ctx->antialias = value; }
void JIX_DSSetStencilBufferFill(JIX_DS_CONTEXT *ctx, int value) { ctx->stencil_fill = value; }
void JIX_DSSetShading(JIX_DS_CONTEXT *ctx, int value) { ctx->shading = value; }
// Culling and depth cueing leave no trace in the context, so code that needs these values cannot
// read them back from it.
void JIX_DSSetCulling(JIX_DS_CONTEXT *, int) {}
void JIX_DSSetDepthCue(JIX_DS_CONTEXT *, double, double, JIX_ULONG) {}

void JIX_DSSetAmbient(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int set) {
  set_material(ctx, &ctx->ambient, JIX_DS_CTX_F_AMBIENT, color, set);
}
void JIX_DSSetDiffuse(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int set) {
  set_material(ctx, &ctx->diffuse, JIX_DS_CTX_F_DIFFUSE, color, set);
}
void JIX_DSSetSpecular(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int set) {
  set_material(ctx, &ctx->specular, JIX_DS_CTX_F_SPECULAR, color, set);
}
void JIX_DSSetEmission(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int set) {
  set_material(ctx, &ctx->emission, JIX_DS_CTX_F_EMISSION, color, set);
}
void JIX_DSSetShininess(JIX_DS_CONTEXT *ctx, float shininess) { ctx->shininess = shininess; }
void JIX_DSSetAlphaChannel(JIX_DS_CONTEXT *ctx, float alpha) {
  // While the lock flag is set a new alpha is dropped silently and the old one stays in force.
  // Code that needs its own alpha must clear the flag first.
  if (!(ctx->flags & JIX_DS_CTX_F_ALPHA_LOCK)) ctx->alpha = alpha;
}

// ---- Clip planes ----------------------------------------------------------

// Without a renderer no plane is added: the first added would be the next.
int JIX_DSSetClipPlanes(JIX_DS_CONTEXT *ctx, int, const double *) { return ctx->clip_plane_count; }
void JIX_DSEnableClipPlanes(JIX_DS_CONTEXT *, int, int) {}
void JIX_DSDisableClipPlanes(JIX_DS_CONTEXT *, int, int) {}
void JIX_DSGetClipPlanes(JIX_DS_CONTEXT *, int, int count, double *planes) {
  // Each plane has four coefficients, so count = 2 clears 64 bytes with 8-byte doubles. The test
  // for a positive count comes first because a negative one would turn into a huge size_t.
  if (count > 0 && planes) std::memset(planes, 0, sizeof(double) * 4 * static_cast<size_t>(count));
}
void JIX_DSRemoveClipPlanes(JIX_DS_CONTEXT *, int, int) {}

// ---- Matrix stack ---------------------------------------------------------

void JIX_DSMultMatrix(JIX_DS_CONTEXT *ctx, const double *m) { JIX_MMMultMatrix(ctx->mm, m); }
// Pops whichever stack was selected last, so a push and its pop must not have a change of stack
// between them. Errors are left to the matrix manager, which gets action and errstate unchanged.
void JIX_DSPopMatrix(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_MMPop(ctx->mm, action, errstate);
}
void JIX_DSPushMatrix(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_MMPush(ctx->mm, action, errstate);
}
// Unlike JIX_DSMultMatrix this ignores its matrix, and the matrix manager's current stack stays as
// it was.
void JIX_DSLoadMatrix(JIX_DS_CONTEXT *, const float *, int) {}

// ---- Depth ----------------------------------------------------------------

void *JIX_DSReadDepthBuffer(JIX_DS_CONTEXT *, const float *, int *status, int, JIX_ERRSTATE *) {
  // A null result comes with status 0, so callers can test either one; status itself may be null.
  if (status) *status = 0;
  return nullptr;
}
void JIX_DSWriteDepthBuffer(JIX_DS_CONTEXT *, const void *, const float *, int *status) {
  if (status) *status = 0;
}
// Depth test and depth write are separate bits. Both start off, because JIX_DSCreateContext zeroes
// the context.
void JIX_DSSetDepthTest(JIX_DS_CONTEXT *ctx, int on) { set_flag(ctx, JIX_DS_CTX_F_DEPTH_TEST, on); }
void JIX_DSSetDepthWrite(JIX_DS_CONTEXT *ctx, int on) { set_flag(ctx, JIX_DS_CTX_F_DEPTH_WRITE, on); }
void JIX_DSSetDepthFunction(JIX_DS_CONTEXT *ctx, int function) { ctx->depth_function = function; }
// The masked bit is turned into exactly 1 or 0, so callers may compare the result with 1 whatever
// the bit's value.
int JIX_DSGetDepthTest(JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_DEPTH_TEST) ? 1 : 0; }
int JIX_DSGetDepthWrite(JIX_DS_CONTEXT *ctx) { return (ctx->flags & JIX_DS_CTX_F_DEPTH_WRITE) ? 1 : 0; }
int JIX_DSGetDepthFunction(JIX_DS_CONTEXT *ctx) { return ctx->depth_function; }
void JIX_DSSetDepthOffset(JIX_DS_CONTEXT *ctx, int offset) { ctx->depth_offset = offset; }

// ---- Images and tiles -------------------------------------------------------

void *JIX_DSCreateImage(JIX_DS_CONTEXT *, void *, void *, const JIX_LONG *, int, JIX_ERRSTATE *) { return nullptr; }
// The default creator returns null, so there is nothing to free and destroying counts as done.
int JIX_DSDestroyImage(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 1; }
void JIX_DSDrawImage(JIX_DS_CONTEXT *, void *, const float *, const void *, JIX_ERRSTATE *) {}
void *JIX_DSReadFilteredData(JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *) { return nullptr; }
// The same convention as JIX_DSReadDepthBuffer: null together with status 0 means that no pixels
// were read.
void *JIX_DSReadImage(JIX_DS_CONTEXT *, void *, int *status, int, JIX_ERRSTATE *) {
  if (status) *status = 0;
  return nullptr;
}
// This and the tile slots below answer 0 or null: no data was taken, no tile is required and none
// is loaded. A caller must not wait for a tile to become loaded under these defaults.
int JIX_DSSetImageData(JIX_DS_CONTEXT *, void *, void *, const void *, int, JIX_ERRSTATE *) { return 0; }
void *JIX_DSQueryRequiredTiles(JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *) { return nullptr; }
int JIX_DSSetTileLoaded(JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *) { return 0; }
int JIX_DSSetTileData(JIX_DS_CONTEXT *, void *, const void *, JIX_MEMINT, const void *, int, JIX_ERRSTATE *) {
  return 0;
}
int JIX_DSTileDataLoaded(JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *) { return 0; }
int JIX_DSDeleteTileData(JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *) { return 0; }
void JIX_DSComputeVisibleTiles(JIX_DS_CONTEXT *, void *, const void *, int, JIX_ERRSTATE *) {}

// The texture entries (GetTextureTileCount, CreateTexture, SetTexture,
// DestroyTexture) are in ds_texture.cpp.

// ---- Polylines and polygons -------------------------------------------------

void *JIX_DSCreatePolyline(JIX_DS_CONTEXT *, void *, int, int, JIX_ERRSTATE *) { return nullptr; }
// Pairs with a creator that returns null, as for images; the update and draw slots ignore the
// handle they are given.
int JIX_DSDestroyPolyline(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 1; }
void JIX_DSUpdatePolyline(JIX_DS_CONTEXT *, void *, void *, int, JIX_ERRSTATE *) {}
void JIX_DSDrawPolyline(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {}
void *JIX_DSCreatePolygon(JIX_DS_CONTEXT *, void *, JIX_ULONG, int, JIX_ERRSTATE *) { return nullptr; }
int JIX_DSDestroyPolygon(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 1; }
void JIX_DSDrawPolygon(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {}

// ---- Text -------------------------------------------------------------------
// The text entries CreateText, DestroyText, GetTextDimensions, SetFont,
// SetFontSize and GetFontNames are in ds_text.cpp.

void JIX_DSDrawText(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {}

// ---- Shaders ----------------------------------------------------------------

void *JIX_DSCreateShader(JIX_DS_CONTEXT *, const char *, const char *, int, int, int, JIX_STRING *, int,
                         JIX_ERRSTATE *) {
  return nullptr;
}
// Destroying succeeds because no shader was ever made, while activating answers 0, so the caller
// knows that no shader is in effect.
int JIX_DSDestroyShader(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 1; }
int JIX_DSActivateShader(JIX_DS_CONTEXT *, void *, JIX_HVID, int, int, int, JIX_ERRSTATE *) { return 0; }
void JIX_DSDeactivateShader(JIX_DS_CONTEXT *, void *) {}
void JIX_DSSetShaderUniform(JIX_DS_CONTEXT *, void *, JIX_STRING *, JIX_HVID) {}
void JIX_DSSetShaderTexture(JIX_DS_CONTEXT *, void *, JIX_STRING *, void *, int) {}

// ---- Vector output ----------------------------------------------------------

int JIX_DSBeginFeedback(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 0; }
// The vector output slots answer 0 where the render slots above answer 1: a caller must be told
// that no feedback was gathered and no file was written, instead of taking silence for success.
int JIX_DSEndFeedback(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 0; }
int JIX_DSBeginVectorFile(JIX_DS_CONTEXT *, const char *, const JIX_LONG *, int, int, JIX_ERRSTATE *) { return 0; }
int JIX_DSEndVectorFile(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 0; }
int JIX_DSWriteVectorFile(JIX_DS_CONTEXT *, const char *, int, JIX_ERRSTATE *) { return 0; }

}  // extern "C"
