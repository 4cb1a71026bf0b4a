// The off-screen context that the renderer's tests draw in: it renders,
// reads back in GL order and gives the current context back when a nested
// one goes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "support/osmesa_context.hpp"

namespace {

// Both matrices are reset on each call, so one unit is one pixel of a 64 x 64 context. No context
// is passed in: the rectangle lands in whichever one is current.
void fill_rect(float x0, float y0, float x1, float y1, float r, float g, float b) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 64, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(r, g, b);
  glRectf(x0, y0, x1, y1);
}

TEST(OsMesaContext, DrawsAndReadsBackBottomRowFirst) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  ASSERT_NE(gl.context(), nullptr);
  EXPECT_EQ(gl.context()->table, gl.table());
  EXPECT_EQ(gl.context()->target[2], 64);
  gl.clear(0, 0, 1, 1);
  fill_rect(0, 0, 16, 8, 1, 0, 0);
  // Pixels read as 0xAABBGGRR, red in the lowest byte. The rectangle covers columns 0 to 15 and
  // rows 0 to 7, so (15, 7) is its last pixel and (16, 0) the first outside.
  EXPECT_EQ(gl.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(gl.pixel(15, 7), 0xFF0000FFu);
  EXPECT_EQ(gl.pixel(16, 0), 0xFFFF0000u);
  EXPECT_EQ(gl.pixel(0, 63), 0xFFFF0000u);
  EXPECT_EQ(gl.count_not(0xFFFF0000u), 16 * 8);
  GLint stencil = 0, depth = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(stencil, 8);
  EXPECT_GE(depth, 24);
}

TEST(OsMesaContext, ANestedContextGivesTheOuterOneBack) {
  jixtest::OsMesaContext outer(64, 64);
  ASSERT_TRUE(outer.ok());
  {
    jixtest::OsMesaContext inner(32, 32);
    ASSERT_TRUE(inner.ok());
    inner.clear(0, 1, 0, 1);
    EXPECT_EQ(inner.pixel(31, 31), 0xFF00FF00u);
  }
  // This reaches the outer buffer only if the inner destructor has made the outer context current
  // again.
  fill_rect(0, 0, 64, 64, 1, 1, 1);
  EXPECT_EQ(outer.count_not(0xFFFFFFFFu), 0);
}

}  // namespace
