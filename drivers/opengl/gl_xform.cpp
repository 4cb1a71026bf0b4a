// The brackets of a draw and of its views, the projection volumes and the
// pick matrix, and the software transforms, vertex calls and stencil pass
// that the drawing code shares.
#include "gl_device.hpp"

namespace {

using jix::gl::gl;

// The quarter-pixel shift of a RETAIN 2 window's volume: left and right by
// r, top and bottom by t.
void shift_volume(JIX_DS_CONTEXT *ctx, double *left, double *right, double *top, double *bottom) {
  // Other retain modes leave the volume exactly as the caller gave it.
  if (jix::gl::window_of(ctx)->retain_mode != 2) return;
  const double vw = ctx->viewport[2], vh = ctx->viewport[3];
  if (vw <= 0 || vh <= 0) return;
  // One pixel spans the volume's width divided by the viewport's width, and a quarter of that is
  // the shift. For a volume from -1 to 1 on 800 pixels, r is 2 / 800 * 0.25 = 0.000625. Both edges
  // move by the same amount, so the scale is unchanged and the picture moves a quarter pixel right
  // and up.
  const double r = (*right - *left) / vw * 0.25;
  const double t = (*top - *bottom) / vh * 0.25;
  *left -= r;
  *right -= r;
  *top -= t;
  *bottom -= t;
}

// (x, y, z, 1) through m in the library's order, divided by w'.
template <typename T> void transform(const double *m, T *out, T x, T y, T z) {
  // The sums are done in double even for float points. The coordinates arrive by value, so out may
  // be the array the point was read from.
  const double xp = m[0] * x + m[4] * y + m[8] * z + m[12];
  const double yp = m[1] * x + m[5] * y + m[9] * z + m[13];
  const double zp = m[2] * x + m[6] * y + m[10] * z + m[14];
  const double wp = m[3] * x + m[7] * y + m[11] * z + m[15];
  out[0] = static_cast<T>(xp / wp);
  out[1] = static_cast<T>(yp / wp);
  out[2] = static_cast<T>(zp / wp);
}

}  // namespace

extern "C" {

int JIX_GLBeginRender(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  ctx->shininess = 25.0f;
  ctx->alpha = 1.0f;
  return 1;
}

int JIX_GLEndRender(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; }

void JIX_GLBeginModelView(JIX_DS_CONTEXT *, void *) {
  gl().MatrixMode(GL_MODELVIEW);
  gl().LoadIdentity();
}

void JIX_GLEndModelView(JIX_DS_CONTEXT *) {}

// Leaves GL_PROJECTION selected, because the pick matrix, frustum and ortho calls multiply onto
// whichever matrix is current.
void JIX_GLBeginProjection(JIX_DS_CONTEXT *) {
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
}

// The projection is the identity again when a view ends.
void JIX_GLEndProjection(JIX_DS_CONTEXT *) {
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
}

// Scales and moves clip space so that the width by height region centred on (x, y) fills it. With
// a viewport 800 wide at 0, x = 200 and width = 10, out[0] is 80 and out[12] is 40: pixel 200, at
// -0.5, goes to 0, and pixel 205, at -0.4875, goes to 1.
void JIX_GLPickMatrix(double x, double y, double width, double height, const GLint *viewport, double *out) {
  for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0 : 0.0;
  // An empty region leaves the identity, so out is filled in either case.
  if (width <= 0 || height <= 0) return;
  out[0] = viewport[2] / width;
  out[5] = viewport[3] / height;
  out[12] = (viewport[2] + 2.0 * (viewport[0] - x)) / width;
  out[13] = (viewport[3] + 2.0 * (viewport[1] - y)) / height;
}

// Must come after JIX_GLBeginProjection and before the frustum or ortho call: the library
// multiplies on the right, so the matrix given first acts last, on the projected point.
void JIX_GLSetPickMatrix(JIX_DS_CONTEXT *, const float *box) {
  GLint viewport[4] = {0, 0, 0, 0};
  gl().GetIntegerv(GL_VIEWPORT, viewport);
  double m[16];
  JIX_GLPickMatrix(box[0], box[1], box[2], box[3], viewport, m);
  GLfloat f[16];
  for (int i = 0; i < 16; ++i) f[i] = static_cast<GLfloat>(m[i]);
  gl().MultMatrixf(f);
}

// The slot's third argument is the library's top, the fourth its bottom.
void JIX_GLSetFrustum(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_plane,
                      double far_plane) {
  shift_volume(ctx, &left, &right, &top, &bottom);
  gl().Frustum(left, right, bottom, top, near_plane, far_plane);
}

void JIX_GLSetOrtho(JIX_DS_CONTEXT *ctx, double left, double right, double top, double bottom, double near_plane,
                    double far_plane) {
  shift_volume(ctx, &left, &right, &top, &bottom);
  gl().Ortho(left, right, bottom, top, near_plane, far_plane);
}

void JIX_GLMultMatrix(JIX_DS_CONTEXT *, const double *matrix) { gl().MultMatrixd(matrix); }

void JIX_GLTransformPointf(const double *m, float *out, const float *p) { transform(m, out, p[0], p[1], p[2]); }
void JIX_GLTransformPointd(const double *m, double *out, const double *p) { transform(m, out, p[0], p[1], p[2]); }
void JIX_GLTransformPoint2f(const double *m, float *out, const float *p) { transform(m, out, p[0], p[1], 0.0f); }
void JIX_GLTransformPoint2d(const double *m, double *out, const double *p) { transform(m, out, p[0], p[1], 0.0); }

// Multiplies by the transpose of the upper 3x3 part, so passing the inverse of the points' matrix
// gives the usual normal transform. Translation is ignored and the result is not rescaled to unit
// length.
void JIX_GLTransformNormal(const double *m, float *out, const float *n) {
  const double x = n[0], y = n[1], z = n[2];
  out[0] = static_cast<float>(m[0] * x + m[1] * y + m[2] * z);
  out[1] = static_cast<float>(m[4] * x + m[5] * y + m[6] * z);
  out[2] = static_cast<float>(m[8] * x + m[9] * y + m[10] * z);
}

void JIX_GLVertex2f(const float *v) { gl().Vertex3f(v[0], v[1], 0.0f); }
void JIX_GLVertex2d(const double *v) { gl().Vertex3d(v[0], v[1], 0.0); }
void JIX_GLNoVertex(const void *) {}

void JIX_GLStencilFillBegin(void) {
  gl().ClearStencil(0);
  gl().Clear(GL_STENCIL_BUFFER_BIT);
  gl().Enable(GL_STENCIL_TEST);
  gl().Disable(GL_DEPTH_TEST);
  // No fragment passes, so colour stays untouched while each one flips the stencil. Pixels covered
  // an odd number of times end nonzero: three overlaps leave the bits set, two bring them back to
  // 0.
  gl().StencilFunc(GL_NEVER, 0, 1);
  gl().StencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
}

void JIX_GLDrawImageFrame(JIX_DS_CONTEXT *ctx) {
  double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, inverse[16];
  gl().GetDoublev(GL_MODELVIEW_MATRIX, modelview);
  // A modelview that can't be inverted draws nothing.
  if (!JIX_MMInvertMat_d(modelview, inverse)) return;
  const double ex = ctx->eye[0], ey = ctx->eye[1], ez = ctx->eye[2];
  const double x = ctx->view_plane_rect[0], y = ctx->view_plane_rect[1];
  const double w = ctx->view_plane_rect[2], h = ctx->view_plane_rect[3];
  // The corners are in eye space, with a margin of 0.2 of the size on each side, so a rectangle
  // from 0 to 1 becomes -0.2 to 1.2. The inverse below cancels the modelview the library applies
  // to each vertex.
  const double corners[4][3] = {{x - 0.2 * w - ex, y - 0.2 * h - ey, -ez},
                                {x + 1.2 * w - ex, y - 0.2 * h - ey, -ez},
                                {x + 1.2 * w - ex, y + 1.2 * h - ey, -ez},
                                {x - 0.2 * w - ex, y + 1.2 * h - ey, -ez}};
  gl().Begin(GL_POLYGON);
  for (const auto &c : corners) {
    double p[3];
    JIX_GLTransformPointd(inverse, p, c);
    gl().Vertex3d(p[0], p[1], p[2]);
  }
  gl().End();
}

}  // extern "C"
