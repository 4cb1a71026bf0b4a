// Window contexts of the OpenGL driver on the EGL binding, without a
// display: the driver's table built as the window destination builds it,
// and contexts whose "window" is an off-screen surface of a given size.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl_device.hpp"
#include "support/statements.hpp"
#include "wingl_binding.hpp"

namespace jixtest {

class GlEglTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    previous_ = jix::gl::set_binding(&jix::gl::egl_binding());
    auto *base = static_cast<JIX_DS_TABLE *>(JIX_MemAlloc(sizeof(JIX_DS_TABLE), "device table", MSG_EXIT));
    std::memset(static_cast<void *>(base), 0, sizeof *base);
    JIX_DSMakeDefaultTable(base);
    base->name = "WINDOW";
    base->flags = JIX_DS_TABLE_F_WIN;
    table_ = JIX_WGL_Init(base, 0);
    ASSERT_NE(table_, nullptr);
    JIX_WindowDSSetTableSlots(table_, rc());
  }
  void TearDown() override {
    for (JIX_WINDOW_CONTEXT *c : contexts_) destroy(c);
    contexts_.clear();
    if (table_) JIX_MemFree(table_, "GL Device Table", MSG_RET);
    jix::gl::set_binding(previous_);
  }

  JIX_DS_RC_SLOTS *rc() { return JIX_WindowDSRcSlots(table_); }

  // A window context drawing on a surface of width x height; its rendering
  // context is made by make_gl().
  JIX_WINDOW_CONTEXT *window(int width, int height, int retain = 0) {
    auto *c =
        static_cast<JIX_WINDOW_CONTEXT *>(JIX_MemAlloc(sizeof(JIX_WINDOW_CONTEXT), "Window Context", MSG_EXIT));
    std::memset(static_cast<void *>(c), 0, sizeof *c);
    c->ds.table = table_;
    JIX_ERRSTATE es{};
    c->ds.mm = JIX_MMCreate(MSG_SUPPRESS, &es);
    c->retain_mode = retain;
    surfaces_.push_back(std::make_unique<jix::gl::OffscreenSurface>());
    surfaces_.back()->width = width;
    surfaces_.back()->height = height;
    c->device_context = surfaces_.back().get();
    c->client_rect[2] = width;
    c->client_rect[3] = height;
    contexts_.push_back(c);
    return c;
  }

  // The window destination's order: the format, then the context.
  int make_gl(JIX_WINDOW_CONTEXT *c, JIX_ERRSTATE *es) {
    rc()->PrepareDC(c, c->device_context, JIX_PFD_DRAW_TO_WINDOW | JIX_PFD_SUPPORT_OPENGL | JIX_PFD_DOUBLEBUFFER);
    return rc()->Create(c, MSG_SUPPRESS, es);
  }

  void destroy(JIX_WINDOW_CONTEXT *c) {
    if (c->rendering_context) {
      rc()->MakeCurrent(c->device_context, c->rendering_context);
      rc()->Delete(c->rendering_context);
      c->rendering_context = nullptr;
    }
    JIX_GLDestroyContext(&c->ds, MSG_RET, nullptr);
  }

  // The rendering context stays current through the driver's own
  // acquire-and-release brackets (texture and mesh teardown), as it does
  // inside a draw of the window destination.
  void keep_current() {
    table_->AcquireContext = [](JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { return 1; };
    table_->ReleaseContext = [](JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) {};
  }

  // Drops the context from the ones the fixture destroys (the test did).
  void forget(JIX_WINDOW_CONTEXT *c) { std::erase(contexts_, c); }

  JIX_DS_TABLE *table_ = nullptr;
  jix::gl::Binding *previous_ = nullptr;
  std::vector<JIX_WINDOW_CONTEXT *> contexts_;
  std::vector<std::unique_ptr<jix::gl::OffscreenSurface>> surfaces_;
};

}  // namespace jixtest
