// The software renderer's per-draw state, matrix, projection and clip-plane
// slots, and the small operations the rest of the renderer shares: point and
// normal transforms, the stencil passes of the stencil fill, colour
// conversion and the quadrilateral that covers the view plane.
//
// Every slot works on the rendering context the destination has made
// current. While vector output is in progress (JIX_DS_CTX_F_VECTOR) the
// thickness, line-style, projection and depth-function slots also leave
// pass-through markers in the feedback stream: a token followed by its
// operands (JIX_MESA_TOKEN_*).
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

#define JIX_MESA_TOKEN_THICK 700.0f      /* width in pixels, at least 1 */
#define JIX_MESA_TOKEN_LINESTYLE 701.0f  /* 16-bit pattern, repeat factor */
#define JIX_MESA_TOKEN_TEXT 703.0f       /* index into the text-handle list */
#define JIX_MESA_TOKEN_BEGIN_PROJ 704.0f /* viewport x, y, width, height */
#define JIX_MESA_TOKEN_END_PROJ 705.0f   /* no operands */
#define JIX_MESA_TOKEN_ERASE 706.0f
#define JIX_MESA_TOKEN_DEPTH_FUNC 707.0f /* the comparison constant */

/* Points per pixel for line widths and stipple repeats: 35.27777777777778
   over the x resolution, at least 1. */
float JIX_MesaPointScale(const JIX_DS_CONTEXT *ctx);

/* ---- Render and context slots (3, 9, 17, 18) ------------------------------ */
int JIX_MesaDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_MesaFlush(JIX_DS_CONTEXT *ctx);
int JIX_MesaBeginRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_MesaEndRender(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

/* ---- Matrix and projection slots (21-24, 29, 44, 45, 76-78) --------------- */
void JIX_MesaBeginModelView(JIX_DS_CONTEXT *ctx, void *dest);
void JIX_MesaEndModelView(JIX_DS_CONTEXT *ctx);
void JIX_MesaBeginProjection(JIX_DS_CONTEXT *ctx);
void JIX_MesaEndProjection(JIX_DS_CONTEXT *ctx);
/* box: x, y, width, height of the pick box (the context's when null). */
void JIX_MesaSetPickMatrix(JIX_DS_CONTEXT *ctx, const float *box);
/* Multiplies the current matrix by the matrix that maps the pick box onto
   the viewport vx, vy, vw, vh; nothing for an empty box. */
void JIX_MesaPickMatrix(float x, float y, float width, float height, const int *viewport);
/* Bounds in the order left, right, top, bottom, near, far. */
void JIX_MesaSetFrustum(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_val,
                        double far_val);
void JIX_MesaSetOrtho(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_val,
                      double far_val);
void JIX_MesaMultMatrix(JIX_DS_CONTEXT *ctx, const double *m);
void JIX_MesaPopMatrix(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_MesaPushMatrix(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

/* ---- State slots (50, 54, 56, 57, 60-64, 82-84) --------------------------- */
void JIX_MesaSetColor(JIX_DS_CONTEXT *ctx, JIX_ULONG color, int indexed);
void JIX_MesaSetStyle(JIX_DS_CONTEXT *ctx, int style);
void JIX_MesaSetLineStyle(JIX_DS_CONTEXT *ctx, JIX_LONG style);
/* Returns the line width in pixels. */
int JIX_MesaSetThick(JIX_DS_CONTEXT *ctx, float thick);
void JIX_MesaSetAntialias(JIX_DS_CONTEXT *ctx, int antialias);
void JIX_MesaSetStencilBufferFill(JIX_DS_CONTEXT *ctx, int on);
void JIX_MesaSetShading(JIX_DS_CONTEXT *ctx, int shading);
void JIX_MesaSetCulling(JIX_DS_CONTEXT *ctx, int culling);
void JIX_MesaSetDepthCue(JIX_DS_CONTEXT *ctx, double bright, double dim, JIX_ULONG color);
void JIX_MesaSetDepthTest(JIX_DS_CONTEXT *ctx, int on);
void JIX_MesaSetDepthWrite(JIX_DS_CONTEXT *ctx, int on);
/* index 1..8: never, less, equal, less or equal, greater, not equal,
   greater or equal, always. */
void JIX_MesaSetDepthFunction(JIX_DS_CONTEXT *ctx, int index);

/* ---- Clip-plane slots (71-75) --------------------------------------------- */
int JIX_MesaSetClipPlanes(JIX_DS_CONTEXT *ctx, int count, const double *planes);
void JIX_MesaEnableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count);
void JIX_MesaDisableClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count);
void JIX_MesaGetClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count, double *out);
void JIX_MesaRemoveClipPlanes(JIX_DS_CONTEXT *ctx, int first, int count);

/* ---- Shared operations ---------------------------------------------------- */
/* One point through a 4 x 4 double matrix (matrix-manager element order)
   with the perspective divide; the 2-D forms take z = 0 and write three. */
void JIX_MesaXformPoint3f(const float *point, float *out, const double *m);
void JIX_MesaXformPoint3d(const double *point, double *out, const double *m);
void JIX_MesaXformPoint2f(const float *point, float *out, const double *m);
void JIX_MesaXformPoint2d(const double *point, double *out, const double *m);
/* A normal through the transpose of the upper 3 x 3 of m (pass the inverse
   model-view); no renormalisation. */
void JIX_MesaXformNormal3f(const float *normal, float *out, const double *m);
/* The two passes of the stencil fill method. */
void JIX_MesaStencilFillBegin(JIX_DS_CONTEXT *ctx);
void JIX_MesaStencilFillEnd(JIX_DS_CONTEXT *ctx);
/* A single colour as red, green, blue and 1.0; an index with no entry in the
   destination's lookup table leaves red, green and blue unwritten. */
void JIX_MesaColorToFloat(JIX_DS_CONTEXT *ctx, float *out, const JIX_GR_COLOR *color);
/* Fills the view plane (with a fifth of its size to spare on each side) as
   one polygon in the current model-view's coordinates. */
void JIX_MesaDrawViewPlaneQuad(JIX_DS_CONTEXT *ctx);
/* Does nothing; stands in for the normal call when no normals are sent. */
void JIX_MesaNoOp(const float *unused);

JIX_END_DECLS
