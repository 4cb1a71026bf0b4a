// The window's rendering context on the EGL binding: the renderer's largest
// viewport, the OpenGL block loaded with the context, the surface format,
// the bitmap image, and presentation from the RETAIN 2 image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

class WinGlContext : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    jix::gl::max_viewport(&saved_max_[0], &saved_max_[1]);
  }
  void TearDown() override {
    GlEglTest::TearDown();
    jix::gl::set_max_viewport(saved_max_[0], saved_max_[1]);
  }
  // Makes c's context and skips the test when this machine has no EGL.
  void make_or_skip(JIX_WINDOW_CONTEXT *c) {
    JIX_ERRSTATE es{};
    if (!make_gl(c, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  }
  // The RGBA pixels of the framebuffer fbo.
  static std::vector<UCHAR> read(const JIX_GL_EXTENSIONS *e, GLuint fbo, int x, int y, int w, int h) {
    std::vector<UCHAR> px(static_cast<std::size_t>(w) * h * 4);
    GLint previous = 0;
    gl().GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    e->glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo);
    gl().ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    e->glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    return px;
  }
  static const JIX_GL_EXTENSIONS *block(JIX_WINDOW_CONTEXT *c) {
    return static_cast<const JIX_GL_EXTENSIONS *>(c->backend.gl_extensions);
  }
  static jix::gl::RenderingContext *rendering(JIX_WINDOW_CONTEXT *c) {
    return static_cast<jix::gl::RenderingContext *>(c->rendering_context);
  }
  GLuint window_fbo(JIX_WINDOW_CONTEXT *c) {
    return jix::gl::egl_binding().default_framebuffer(rendering(c)->native);
  }

  int saved_max_[2] = {-1, -1};
};

TEST_F(WinGlContext, AContextLoadsTheBlockOnceAndIsLeftCurrent) {
  JIX_WINDOW_CONTEXT *c = window(64, 48);
  make_or_skip(c);
  ASSERT_NE(c->rendering_context, nullptr);
  EXPECT_EQ(rc()->GetCurrent(), c->rendering_context);
  EXPECT_EQ(rc()->GetCurrentDC(), c->device_context);
  const JIX_GL_EXTENSIONS *e = block(c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->loaded, 1);
  EXPECT_GE(e->gl_version, 2.0f);
  EXPECT_GE(e->glsl_version, 1.1f);
  EXPECT_EQ(e->has_framebuffer_object, 1);
  EXPECT_EQ(e->has_shaders, 1);
  EXPECT_EQ(e->has_swap_control, 0);
  int w = 0, h = 0;
  jix::gl::max_viewport(&w, &h);
  EXPECT_GE(w, 64);
  EXPECT_GE(h, 48);
  // A context made again for the window keeps the first block.
  const JIX_GL_EXTENSIONS *first = e;
  rc()->Delete(c->rendering_context);
  c->rendering_context = nullptr;
  make_or_skip(c);
  EXPECT_EQ(block(c), first);
  rc()->MakeCurrent(nullptr, nullptr);
  EXPECT_EQ(rc()->GetCurrent(), nullptr);
}

TEST_F(WinGlContext, AWindowBeyondTheLargestViewportIsRefused) {
  JIX_WINDOW_CONTEXT *probe = window(8, 8);
  make_or_skip(probe);  // the maximum is read now
  jix::gl::set_max_viewport(100, 80);
  struct Case {
    int width, height;
    bool accepted;
  };
  for (const Case k : {Case{100, 80, true}, Case{101, 80, false}, Case{100, 81, false}, Case{99, 79, true}}) {
    JIX_WINDOW_CONTEXT *c = window(k.width, k.height);
    JIX_ERRSTATE es{};
    EXPECT_EQ(make_gl(c, &es), k.accepted ? 1 : 0) << k.width << "x" << k.height;
    if (k.accepted) {
      EXPECT_NE(c->rendering_context, nullptr);
    } else {
      EXPECT_EQ(c->rendering_context, nullptr);
      EXPECT_EQ(es.code, JIX_M_GR2_BADACQUIRESIZE);
      EXPECT_NE(std::string(es.msg).find("Rendering context too large.  Maximum size 100x80."), std::string::npos)
          << es.msg;
    }
  }
  // The maximum is the process's: a new table keeps it.
  auto *base = static_cast<JIX_DS_TABLE *>(JIX_MemAlloc(sizeof(JIX_DS_TABLE), "device table", MSG_EXIT));
  std::memset(static_cast<void *>(base), 0, sizeof *base);
  base->flags = JIX_DS_TABLE_F_WIN;
  JIX_DS_TABLE *again = JIX_WGL_Init(base, 0);
  ASSERT_NE(again, nullptr);
  JIX_MemFree(again, "GL Device Table", MSG_RET);
  JIX_ERRSTATE es{};
  EXPECT_EQ(make_gl(window(101, 10), &es), 0);
  int w = 0, h = 0;
  jix::gl::max_viewport(&w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
}

TEST_F(WinGlContext, NoSurfaceNoContext) {
  JIX_WINDOW_CONTEXT *c = window(10, 10);
  c->device_context = nullptr;
  JIX_ERRSTATE es{};
  EXPECT_EQ(rc()->Create(c, MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(es.code, JIX_M_GR2_BADACQUIRE);
  EXPECT_EQ(c->rendering_context, nullptr);
}

TEST_F(WinGlContext, PixelFormatTemplateAndFormatInForce) {
  JIX_WINDOW_CONTEXT *c = window(10, 10);
  c->ds.color_model = 0;
  EXPECT_EQ(rc()->PrepareDC(c, nullptr, 0), 1);
  EXPECT_EQ(c->pixel_format.nVersion, 1);
  EXPECT_EQ(c->pixel_format.cColorBits, 24);
  EXPECT_EQ(c->pixel_format.cDepthBits, 32);
  EXPECT_EQ(c->pixel_format.cStencilBits, 1);
  EXPECT_EQ(c->pixel_format.dwFlags, 0u);
  EXPECT_EQ(c->pixel_format.iPixelType, 0);
  const uint32_t flags = JIX_PFD_DRAW_TO_WINDOW | JIX_PFD_SUPPORT_OPENGL | JIX_PFD_DOUBLEBUFFER;
  EXPECT_EQ(rc()->PrepareDC(c, c->device_context, flags), 1);
  EXPECT_EQ(c->pixel_format.dwFlags, flags);
  EXPECT_EQ(c->pixel_format.cDepthBits, 24);
  EXPECT_EQ(c->pixel_format.cStencilBits, 8);
  c->ds.color_model = 1;
  EXPECT_EQ(rc()->PrepareDC(c, nullptr, 0), 1);
  EXPECT_EQ(c->pixel_format.iPixelType, 1);
}

TEST_F(WinGlContext, BitmapRowsAreRoundedToFourBytes) {
  JIX_WINDOW_CONTEXT *c = window(5, 2);
  ASSERT_EQ(JIX_WGLSetDIBSize(c, 5, 2), 1);
  EXPECT_EQ(c->bitmap_header.header.biSize, 40u);
  EXPECT_EQ(c->bitmap_header.header.biWidth, 5);
  EXPECT_EQ(c->bitmap_header.header.biHeight, 2);
  EXPECT_EQ(c->bitmap_header.header.biPlanes, 1);
  EXPECT_EQ(c->bitmap_header.header.biBitCount, 24);
  // Two source rows of 5 RGB pixels, each padded to 16 bytes.
  UCHAR source[32];
  for (int i = 0; i < 32; ++i) source[i] = static_cast<UCHAR>(i + 1);
  JIX_WGLCopyRowsToDIB(c, 3, 2, 5, 3, source);
  const auto *bits = static_cast<const UCHAR *>(c->back_pixels);
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(bits[i], source[i]) << i;
    EXPECT_EQ(bits[16 + i], source[16 + i]) << i;
  }
  EXPECT_EQ(bits[15], 0);  // the padding is not copied
  // More rows than the bitmap holds stop at its end.
  std::vector<UCHAR> many(16 * 10, 0xAB);
  JIX_WGLCopyRowsToDIB(c, 3, 10, 5, 3, many.data());
  EXPECT_EQ(bits[16 + 14], 0xAB);
}

TEST_F(WinGlContext, ARetainedFrameIsShownAgainByAnExpose) {
  JIX_WINDOW_CONTEXT *c = window(32, 24, 2);
  make_or_skip(c);
  const JIX_GL_EXTENSIONS *e = block(c);
  jix::gl::RenderingContext *r = rendering(c);
  ASSERT_NE(r->image_fbo, 0u);
  EXPECT_EQ(r->image_width, 32);
  EXPECT_EQ(r->image_height, 24);
  // While the image is bound, the back buffer means its colour attachment.
  rc()->DrawBuffer(GL_BACK);
  GLint buffer = 0;
  gl().GetIntegerv(GL_DRAW_BUFFER, &buffer);
  EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0_EXT);
  // A frame: red with a green block in its top-left corner (window pixels
  // 0..7 across, 0..3 down).
  gl().ClearColor(1, 0, 0, 1);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  gl().Enable(GL_SCISSOR_TEST);
  gl().Scissor(0, 20, 8, 4);
  gl().ClearColor(0, 1, 0, 1);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  gl().Disable(GL_SCISSOR_TEST);
  table_->FinishFrame(&c->ds);
  const std::vector<UCHAR> frame = read(e, r->image_fbo, 0, 0, 32, 24);
  EXPECT_EQ(read(e, window_fbo(c), 0, 0, 32, 24), frame);
  // The window loses its picture; an expose of the top-left quarter brings
  // that part back, and only that part.
  e->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_fbo(c));
  gl().ClearColor(0, 0, 0, 1);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  e->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->image_fbo);
  const int32_t quarter[4] = {0, 0, 16, 12};
  EXPECT_EQ(rc()->CopyToDC(c, c->device_context, quarter), 1);
  const std::vector<UCHAR> shown = read(e, window_fbo(c), 0, 0, 32, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * 32 + x) * 4;
      const bool exposed = x < 16 && y >= 12;  // rows count up from the bottom
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(shown[at + k], exposed ? frame[at + k] : 0) << x << "," << y << " channel " << k;
    }
  EXPECT_EQ(shown[(23u * 32 + 0) * 4 + 1], 255);  // the green corner is at the top
  // Drawing goes on into the image.
  GLint bound = 0;
  gl().GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), r->image_fbo);
}

TEST_F(WinGlContext, TheBitmapIsDrawnIntoTheWindow) {
  JIX_WINDOW_CONTEXT *c = window(4, 3);
  make_or_skip(c);
  ASSERT_EQ(rc()->ResizeBuffer(c, 4, 3), 1);
  // Rows bottom-up, pixels blue, green, red: the bottom row blue, the
  // others red.
  UCHAR rows[3][12] = {};
  for (int x = 0; x < 4; ++x) {
    rows[0][x * 3 + 0] = 255;
    rows[1][x * 3 + 2] = 255;
    rows[2][x * 3 + 2] = 255;
  }
  JIX_WGLCopyRowsToDIB(c, 3, 3, 4, 3, rows);
  const int32_t whole[4] = {0, 0, 4, 3};
  EXPECT_EQ(rc()->CopyToDC(c, c->device_context, whole), 1);
  const std::vector<UCHAR> px = read(block(c), window_fbo(c), 0, 0, 4, 3);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(px[x * 4 + 2], 255) << x;  // bottom row blue
    EXPECT_EQ(px[x * 4 + 0], 0) << x;
    EXPECT_EQ(px[(8 + x) * 4 + 0], 255) << x;  // top row red
  }
}

}  // namespace
