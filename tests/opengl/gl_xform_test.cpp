// Render brackets, projection volumes, the pick matrix, the software
// transforms and the stencil pass of polygon filling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using Calls = std::vector<std::string>;

// Adds nothing to its base, which supplies window(), make_gl() and table_. The tests check in
// three ways: some compare the GL calls a GlRecording has noted as text, some do plain matrix
// arithmetic, and only the stencil test makes a real context and reads pixels back.
class GlXform : public jixtest::GlEglTest {};

TEST_F(GlXform, ARetainedWindowsVolumeIsShiftedByAQuarterPixel) {
  jixtest::GlRecording rec;
  // Retain 2 comes first, so a shift that stayed behind in the shared table would show in the two
  // passes after it.
  for (const int retain : {2, 0, 1}) {
    JIX_WINDOW_CONTEXT *c = window(100, 50, retain);
    c->ds.viewport[2] = 100;
    c->ds.viewport[3] = 50;
    rec.calls.clear();
    // Left, right, top, bottom: a width of 2 over 100 pixels, a height of 1
    // over 50.
    table_->SetFrustum(&c->ds, -1, 1, 0.5, -0.5, 1, 10);
    // One pixel is 2/100 = 0.02 wide and 1/50 = 0.02 high, so a quarter is 0.005. Opposite edges
    // move the same way, which keeps the size of the volume. The recorded text has GL's order,
    // bottom before top.
    table_->SetOrtho(&c->ds, -1, 1, 0.5, -0.5, 1, 10);
    if (retain == 2)
      EXPECT_EQ(rec.calls, (Calls{"Frustum(-1.005, 0.995, -0.505, 0.495, 1, 10)",
                                  "Ortho(-1.005, 0.995, -0.505, 0.495, 1, 10)"}));
    else
      EXPECT_EQ(rec.calls, (Calls{"Frustum(-1, 1, -0.5, 0.5, 1, 10)", "Ortho(-1, 1, -0.5, 0.5, 1, 10)"}))
          << "retain " << retain;
  }
}

TEST_F(GlXform, BracketsResetTheDrawAndTheMatrices) {
  jixtest::GlRecording rec;
  JIX_WINDOW_CONTEXT *c = window(10, 10);
  // Values unlike the expected 25 and 1, so that the checks pass only if BeginRender writes both
  // fields.
  c->ds.shininess = 3;
  c->ds.alpha = 0.25f;
  EXPECT_EQ(table_->BeginRender(&c->ds, MSG_RET, nullptr), 1);
  EXPECT_FLOAT_EQ(c->ds.shininess, 25.0f);
  EXPECT_FLOAT_EQ(c->ds.alpha, 1.0f);
  EXPECT_EQ(table_->EndRender(&c->ds, MSG_RET, nullptr), 1);
  rec.calls.clear();
  table_->BeginModelView(&c->ds, nullptr);
  table_->EndModelView(&c->ds);
  table_->BeginProjection(&c->ds);
  table_->EndProjection(&c->ds);
  // 5888 is GL_MODELVIEW and 5889 GL_PROJECTION. The sequence ends with the projection matrix
  // still selected.
  EXPECT_EQ(rec.calls, (Calls{"MatrixMode(5888)", "LoadIdentity()", "MatrixMode(5889)", "LoadIdentity()",
                              "MatrixMode(5889)", "LoadIdentity()"}));
}

TEST_F(GlXform, APickBoxOverTheWholeViewportIsTheIdentity) {
  const GLint viewport[4] = {10, 20, 100, 50};
  double m[16];
  JIX_GLPickMatrix(60, 45, 100, 50, viewport, m);
  // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
  // A box of 10 x 5 in the lower left corner: the box's centre goes to the
  // centre of the volume, its size fills it.
  JIX_GLPickMatrix(15, 22.5, 10, 5, viewport, m);
  EXPECT_DOUBLE_EQ(m[0], 10.0);
  EXPECT_DOUBLE_EQ(m[5], 10.0);
  // Both translations come to 9: (100 - 10) / 10 and (50 - 5) / 5.
  EXPECT_DOUBLE_EQ(m[12], (100 + 2.0 * (10 - 15)) / 10);
  EXPECT_DOUBLE_EQ(m[13], (50 + 2.0 * (20 - 22.5)) / 5);
  // (15, 22.5) in window pixels is x_ndc = 2 (15 - 10) / 100 - 1 = -0.9.
  EXPECT_DOUBLE_EQ(m[0] * -0.9 + m[12], 0.0);
}

TEST_F(GlXform, PointsDivideByWAndNormalsIgnoreTheTranslation) {
  // Scale 2 in w, translation (4, 6, 8).
  const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 6, 8, 2};
  const float p[3] = {2, 4, 6};
  float out[3];
  JIX_GLTransformPointf(m, out, p);
  // The translation is added before the division by w: (2 + 4) / 2 = 3, (4 + 6) / 2 = 5, (6 + 8) /
  // 2 = 7.
  EXPECT_FLOAT_EQ(out[0], 3);
  EXPECT_FLOAT_EQ(out[1], 5);
  EXPECT_FLOAT_EQ(out[2], 7);
  const double pd[3] = {2, 4, 6};
  double outd[3];
  JIX_GLTransformPointd(m, outd, pd);
  EXPECT_DOUBLE_EQ(outd[2], 7);
  JIX_GLTransformPoint2f(m, out, p);
  EXPECT_FLOAT_EQ(out[2], 4);  // z taken as 0
  JIX_GLTransformPoint2d(m, outd, pd);
  EXPECT_DOUBLE_EQ(outd[0], 3);
  // The normal goes through the upper 3 x 3 read by rows.
  const double r[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
  const float n[3] = {1, 0, 0};
  JIX_GLTransformNormal(r, out, n);
  // Row 1 of r is (-1, 0, 0), which gives -1; reading by columns would give +1. The nines would
  // show up if the translation were added.
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], -1);
  EXPECT_FLOAT_EQ(out[2], 0);
}

TEST_F(GlXform, TheImageFrameIsTheViewPlaneRectangleEnlargedInEyeCoordinates) {
  jixtest::GlRecording rec;  // its model-view matrix reads as the identity
  JIX_WINDOW_CONTEXT *c = window(10, 10);
  c->ds.eye[0] = 0.5;
  c->ds.eye[2] = 5;
  const double rect[4] = {0, 0, 1, 2};
  for (int i = 0; i < 4; ++i) c->ds.view_plane_rect[i] = rect[i];
  JIX_GLDrawImageFrame(&c->ds);
  // Relative to the eye the rectangle spans x -0.5..0.5 and y 0..2 at z = 0 - 5. Each side then
  // moves out by a fifth of the extent, 0.2 in x and 0.4 in y.
  EXPECT_EQ(rec.calls,
            (Calls{"GetDoublev(2982, p)", "Begin(9)", "Vertex3d(-0.7, -0.4, -5)", "Vertex3d(0.7, -0.4, -5)",
                   "Vertex3d(0.7, 2.4, -5)", "Vertex3d(-0.7, 2.4, -5)", "End()"}));
}

TEST_F(GlXform, OverlappingTrianglesLeaveTheOverlapUnmarked) {
  JIX_WINDOW_CONTEXT *c = window(40, 20);
  JIX_ERRSTATE es{};
  if (!make_gl(c, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  using jix::gl::gl;
  gl().Viewport(0, 0, 40, 20);
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
  // One unit is one pixel, so the vertex coordinates below are window positions.
  gl().Ortho(0, 40, 0, 20, -1, 1);
  gl().MatrixMode(GL_MODELVIEW);
  gl().LoadIdentity();
  JIX_GLStencilFillBegin();
  // Two rectangles as triangles: x 0..25 and x 15..40 over the full height.
  const float left[2][3][2] = {{{0, 0}, {25, 0}, {25, 20}}, {{0, 0}, {25, 20}, {0, 20}}};
  const float right[2][3][2] = {{{15, 0}, {40, 0}, {40, 20}}, {{15, 0}, {40, 20}, {15, 20}}};
  gl().Begin(GL_TRIANGLES);
  for (const auto &tri : left)
    for (const auto &v : tri) JIX_GLVertex2f(v);
  gl().End();
  gl().Begin(GL_TRIANGLES);
  for (const auto &tri : right)
    for (const auto &v : tri) JIX_GLVertex2f(v);
  gl().End();
  std::vector<UCHAR> stencil(40 * 20);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl().ReadPixels(0, 0, 40, 20, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
  // The outermost rows and the columns next to the rectangles' edges are left out. Column 20 lies
  // in both rectangles, the other four in just one.
  for (int y = 1; y < 19; ++y)
    for (const int x : {5, 12, 20, 28, 35}) {
      const bool once = x < 15 || x >= 25;
      // Only the lowest bit counts: covered once it is 1, covered twice it is 0 again.
      EXPECT_EQ(stencil[static_cast<std::size_t>(y) * 40 + x] & 1, once ? 1 : 0) << x << "," << y;
    }
  EXPECT_TRUE(gl().IsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(gl().IsEnabled(GL_DEPTH_TEST));
}

}  // namespace
