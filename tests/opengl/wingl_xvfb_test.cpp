// The window's rendering context with the toolkit's binding on a virtual X
// server: the drawing window's format and its multisample count, the
// largest viewport, and a frame shown in the window (read back from the
// X server).
#include "opengl/gl_xvfb_fixture.hpp"

#include <QImage>
#include <QOpenGLContext>
#include <QWindow>

#include <cfenv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
using jix::gl::gl;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbGlContext);

class XvfbGlContext : public jixtest::XvfbGlTest {
 protected:
  void SetUp() override {
    XvfbGlTest::SetUp();
    if (!jixtest::running_alone() || IsSkipped() || HasFatalFailure()) return;
    auto *base = static_cast<JIX_DS_TABLE *>(JIX_MemAlloc(sizeof(JIX_DS_TABLE), "device table", MSG_EXIT));
    std::memset(static_cast<void *>(base), 0, sizeof *base);
    JIX_DSMakeDefaultTable(base);
    base->flags = JIX_DS_TABLE_F_WIN;
    table_ = JIX_WGL_Init(base, 0);
    ASSERT_NE(table_, nullptr);
    std::memset(static_cast<void *>(&ctx_), 0, sizeof ctx_);
    ctx_.ds.table = table_;
  }
  void TearDown() override {
    if (JIX_DS_RC_SLOTS *rc = table_ ? JIX_WindowDSRcSlots(table_) : nullptr) {
      if (ctx_.rendering_context) {
        rc->MakeCurrent(ctx_.device_context, ctx_.rendering_context);
        rc->Delete(ctx_.rendering_context);
      }
    }
    if (ctx_.backend.gl_extensions) JIX_MemFree(ctx_.backend.gl_extensions, "GL extensions", MSG_RET);
    if (window_) ws::destroy_window(window_);
    if (frame_) ws::destroy_window(frame_);
    if (table_) JIX_MemFree(table_, "GL Device Table", MSG_RET);
    jix::gl::set_binding(nullptr);
    if (server_.running()) {
      for (int i = 0; i < 5; ++i) ws::pump_messages();
      server_.stop();
    }
  }
  JIX_DS_RC_SLOTS *rc() { return JIX_WindowDSRcSlots(table_); }

  // The window destination's order: the format first, then the drawing
  // window, then (at the first acquire) the format again and the context.
  void make_window(int width, int height) {
    // The frame first, as the window destination makes it.
    ws::CreateParams f;
    f.title = "GL frame";
    f.x = 50;
    f.y = 50;
    f.width = width;
    f.height = height;
    frame_ = ws::create_window(f);
    ASSERT_NE(frame_, 0u);
    rc()->PrepareDC(&ctx_, nullptr, 0);
    ws::CreateParams p;
    p.parent = frame_;
    p.class_name = "JIXGraphicWindow";
    p.width = width;
    p.height = height;
    p.opengl = true;
    window_ = ws::create_window(p);
    ASSERT_NE(window_, 0u);
    for (int i = 0; i < 20; ++i) ws::pump_messages();
    ctx_.window = window_;
    ctx_.device_context = ws::native_surface(window_);
    ASSERT_NE(ctx_.device_context, nullptr);
    ctx_.client_rect[2] = width;
    ctx_.client_rect[3] = height;
    rc()->PrepareDC(&ctx_, ctx_.device_context,
                    JIX_PFD_DRAW_TO_WINDOW | JIX_PFD_SUPPORT_OPENGL | JIX_PFD_DOUBLEBUFFER);
  }

  JIX_DS_TABLE *table_ = nullptr;
  JIX_WINDOW_CONTEXT ctx_{};  // stays empty where the test runs again in a process of its own
  ws::WindowId window_ = 0;
  ws::WindowId frame_ = 0;
};

TEST_F(XvfbGlContext, TheDrawingWindowGetsTheFormatAndShowsTheFrame) {
  JIX_TEST_IN_OWN_PROCESS();
  make_window(64, 32);
  // The search finds a multisampled format on Xvfb's llvmpipe (which of 8
  // and 4 depends on the GLX configurations the server offers).
  const int samples = JIX_WGLChooseMultisampleFormat(0);
  EXPECT_TRUE(samples == 8 || samples == 4) << samples;
  auto *surface = static_cast<QWindow *>(ctx_.device_context);
  EXPECT_EQ(surface->requestedFormat().samples(), samples);
  EXPECT_EQ(surface->requestedFormat().depthBufferSize(), 24);
  EXPECT_EQ(surface->requestedFormat().stencilBufferSize(), 8);
  EXPECT_EQ(surface->requestedFormat().profile(), QSurfaceFormat::CompatibilityProfile);
  JIX_ERRSTATE es{};
  ASSERT_EQ(rc()->Create(&ctx_, MSG_SUPPRESS, &es), 1) << es.msg;
  const auto *e = static_cast<const JIX_GL_EXTENSIONS *>(ctx_.backend.gl_extensions);
  ASSERT_NE(e, nullptr);
  EXPECT_GE(e->gl_version, 2.0f);
  EXPECT_EQ(e->has_framebuffer_object, 1);
  int w = 0, h = 0;
  jix::gl::max_viewport(&w, &h);
  EXPECT_GE(w, 64);
  EXPECT_GE(h, 32);
  // A frame of one colour, read from the back buffer before the swap and
  // from the X server after it.
  gl().Viewport(0, 0, 64, 32);
  gl().ClearColor(0, 0, 1, 1);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  UCHAR px[4] = {};
  gl().ReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[0], 0);
  table_->FinishFrame(&ctx_.ds);
  QImage got;
  const std::string command = "DISPLAY=" + display_ + " import -window " + std::to_string(surface->winId()) +
                              " png:- 2>/dev/null";
  for (int i = 0; i < 100; ++i) {
    ws::pump_messages();
    const std::string png = jixtest::capture_command(command);
    got = QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
              .convertToFormat(QImage::Format_RGB32);
    if (!got.isNull() && (got.pixel(10, 10) & 0xffffff) == 0x0000ffu) break;
    // A frame comes again: the swap may have met a window not yet shown.
    rc()->MakeCurrent(ctx_.device_context, ctx_.rendering_context);
    gl().Clear(GL_COLOR_BUFFER_BIT);
    table_->FinishFrame(&ctx_.ds);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(got.isNull());
  EXPECT_EQ(got.pixel(10, 10) & 0xffffff, 0x0000ffu);
  // A resize deletes only the rendering context: the window keeps its
  // format and a new context is made on the same surface.
  rc()->MakeCurrent(ctx_.device_context, ctx_.rendering_context);
  rc()->Delete(ctx_.rendering_context);
  ctx_.rendering_context = nullptr;
  EXPECT_EQ(rc()->PrepareDC(&ctx_, ctx_.device_context, JIX_PFD_DRAW_TO_WINDOW), 1);
  ASSERT_EQ(rc()->Create(&ctx_, MSG_SUPPRESS, &es), 1) << es.msg;
  EXPECT_EQ(
      static_cast<const QOpenGLContext *>(static_cast<jix::gl::RenderingContext *>(ctx_.rendering_context)->native)
          ->format()
          .samples(),
      samples);
}

TEST_F(XvfbGlContext, TheLibrarysFloatingPointExceptionsAreDiscardedAndTheProgramsKept) {
  JIX_TEST_IN_OWN_PROCESS();
  // The GL library raises "invalid" of its own while it makes contexts;
  // the program must not hear of it, neither after a frame nor after the
  // context has gone.
  JIX_ExceptCheckFPE(0, 0, 1, 0xFFFF);
  make_window(64, 32);
  JIX_WGLChooseMultisampleFormat(0);
  JIX_ERRSTATE es{};
  ASSERT_EQ(rc()->Create(&ctx_, MSG_SUPPRESS, &es), 1) << es.msg;
  gl().Viewport(0, 0, 64, 32);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  table_->FinishFrame(&ctx_.ds);
  EXPECT_EQ(JIX_ExceptCheckFPE(0, 0, 0, 0xFFFF), 0u);
  // What the program had pending before the library's calls stays.
  std::feraiseexcept(FE_DIVBYZERO);
  rc()->MakeCurrent(ctx_.device_context, ctx_.rendering_context);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  table_->FinishFrame(&ctx_.ds);
  rc()->Delete(ctx_.rendering_context);
  ctx_.rendering_context = nullptr;
  ASSERT_EQ(rc()->Create(&ctx_, MSG_SUPPRESS, &es), 1) << es.msg;
  EXPECT_EQ(JIX_ExceptCheckFPE(0, 0, 1, 0xFFFF), JIX_EXCEPT_FLT_DIVIDE);
}

}  // namespace
