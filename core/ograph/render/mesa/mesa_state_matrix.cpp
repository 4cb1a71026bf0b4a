// The software renderer's matrix and projection slots, its point and normal
// transforms and the quadrilateral that covers the view plane.
//
// Matrices are in the matrix manager's element order, which is the order
// the library loads them in: a point is transformed by m as the row vector
// (x, y, z, 1) times m.
#include <GL/gl.h>

#include "jix_export.h"
#include "ograph/render/mesa/mesa_state.hpp"

namespace {

// (x, y, z, 1).m with the perspective divide, in double.
void xform(double x, double y, double z, const double *m, double *out) {
  const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
  out[0] = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
  out[1] = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
  out[2] = (m[2] * x + m[6] * y + m[10] * z + m[14]) / w;
}

void to_float(const double *in, float *out) {
  for (int i = 0; i < 3; i++) out[i] = static_cast<float>(in[i]);
}

}  // namespace

extern "C" {

void JIX_MesaBeginModelView(JIX_DS_CONTEXT *, void *) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void JIX_MesaEndModelView(JIX_DS_CONTEXT *) {}

void JIX_MesaBeginProjection(JIX_DS_CONTEXT *ctx) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) {
    GLfloat viewport[4];
    glGetFloatv(GL_VIEWPORT, viewport);
    glPassThrough(JIX_MESA_TOKEN_BEGIN_PROJ);
    for (float v : viewport) glPassThrough(v);
  }
}

void JIX_MesaEndProjection(JIX_DS_CONTEXT *ctx) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (ctx->flags & JIX_DS_CTX_F_VECTOR) glPassThrough(JIX_MESA_TOKEN_END_PROJ);
}

void JIX_MesaPickMatrix(float x, float y, float width, float height, const int *viewport) {
  // An empty box selects nothing and would fill the matrix with infinities.
  if (!(width > 0.0f) || !(height > 0.0f)) return;
  const double vx = viewport[0], vy = viewport[1], vw = viewport[2], vh = viewport[3];
  const double w = width, h = height;
  GLfloat m[16] = {};
  m[0] = static_cast<float>(vw / w);
  m[5] = static_cast<float>(vh / h);
  m[10] = 1.0f;
  m[12] = static_cast<float>((vw + 2.0 * (vx - x)) / w);
  m[13] = static_cast<float>((vh + 2.0 * (vy - y)) / h);
  m[15] = 1.0f;
  glMultMatrixf(m);
}

void JIX_MesaSetPickMatrix(JIX_DS_CONTEXT *ctx, const float *box) {
  if (!box) box = ctx->pick_box;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  JIX_MesaPickMatrix(box[0], box[1], box[2], box[3], viewport);
}

// The view hands top before bottom; the library wants bottom first.
void JIX_MesaSetFrustum(JIX_DS_CONTEXT *, double left, double right, double top, double bottom, double near_val,
                        double far_val) {
  glFrustum(left, right, bottom, top, near_val, far_val);
}

void JIX_MesaSetOrtho(JIX_DS_CONTEXT *, double left, double right, double top, double bottom, double near_val,
                      double far_val) {
  glOrtho(left, right, bottom, top, near_val, far_val);
}

void JIX_MesaMultMatrix(JIX_DS_CONTEXT *, const double *m) { glMultMatrixd(m); }
void JIX_MesaPopMatrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { glPopMatrix(); }
void JIX_MesaPushMatrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { glPushMatrix(); }

// ---- Transforms --------------------------------------------------------------

void JIX_MesaXformPoint3f(const float *point, float *out, const double *m) {
  double r[3];
  xform(point[0], point[1], point[2], m, r);
  to_float(r, out);
}

void JIX_MesaXformPoint3d(const double *point, double *out, const double *m) {
  double r[3];
  xform(point[0], point[1], point[2], m, r);
  for (int i = 0; i < 3; i++) out[i] = r[i];
}

void JIX_MesaXformPoint2f(const float *point, float *out, const double *m) {
  double r[3];
  xform(point[0], point[1], 0.0, m, r);
  to_float(r, out);
}

void JIX_MesaXformPoint2d(const double *point, double *out, const double *m) {
  double r[3];
  xform(point[0], point[1], 0.0, m, r);
  for (int i = 0; i < 3; i++) out[i] = r[i];
}

void JIX_MesaXformNormal3f(const float *normal, float *out, const double *m) {
  const double x = normal[0], y = normal[1], z = normal[2];
  const double r[3] = {m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z,
                       m[8] * x + m[9] * y + m[10] * z};
  to_float(r, out);
}

void JIX_MesaDrawViewPlaneQuad(JIX_DS_CONTEXT *ctx) {
  double model_view[16], inverse[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
  // A singular model-view maps the view onto nothing that could be covered.
  if (!JIX_MMInvertMat_d(model_view, inverse)) return;
  const double *eye = ctx->eye;
  const double *rect = ctx->view_plane_rect;
  const double x0 = rect[0] - eye[0] - 0.2 * rect[2];
  const double x1 = x0 + 1.4 * rect[2];
  const double y0 = rect[1] - eye[1] - 0.2 * rect[3];
  const double y1 = y0 + 1.4 * rect[3];
  const double z = -eye[2];
  const double corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
  glBegin(GL_POLYGON);
  for (const auto &corner : corners) {
    double p[3];
    JIX_MesaXformPoint3d(corner, p, inverse);
    glVertex3dv(p);
  }
  glEnd();
}

}  // extern "C"
