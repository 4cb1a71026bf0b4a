// Meshes of the OpenGL driver on a 40 x 40 EGL surface: a window context
// in the state the graphics tests start from, polygon caches made through
// the table (destroyed with the fixture), a pixel-exact orthographic view
// and the read-back of the frame.
#pragma once

#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"

namespace jixtest {

class GlMeshTest : public GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(40, 40);
    ctx_ = &c_->ds;
    ctx_->alpha = 1.0f;
    ctx_->style = 2;
    ctx_->quality = 2;
    ctx_->shading = 1;
    ctx_->line_width = 1;
    ctx_->line_style = 0xFFFF;
    // Caches are destroyed with the context current.
    ctx_->acquire_count = 1;
  }
  void TearDown() override {
    for (void *p : made_) table_->DestroyPolygon(ctx_, p, MSG_RET, nullptr);
    GlEglTest::TearDown();
  }
  JIX_GL_POLYGON_CACHE *create(JIX_DS_POLYGON_DESC d, JIX_ULONG ownership = 0) {
    auto *p = static_cast<JIX_GL_POLYGON_CACHE *>(table_->CreatePolygon(ctx_, &d, ownership, MSG_RET, nullptr));
    if (p) made_.push_back(p);
    return p;
  }
  static JIX_DS_POLYGON_DESC mesh(std::vector<float> &v, int dim, std::vector<JIX_LONG> *conn) {
    JIX_DS_POLYGON_DESC d{};
    d.vertices = v.data();
    d.dimension = dim;
    d.n_vertices = static_cast<JIX_LONG>(v.size()) / dim;
    if (conn) {
      d.conn = conn->data();
      d.conn_length = static_cast<JIX_LONG>(conn->size());
    }
    return d;
  }
  void draw(JIX_GL_POLYGON_CACHE *p) { table_->DrawPolygon(ctx_, p, MSG_RET, nullptr); }
  bool make_or_skip() {
    JIX_ERRSTATE es{};
    if (!make_gl(c_, &es)) return false;
    jix::gl::gl().Viewport(0, 0, 40, 40);
    jix::gl::gl().MatrixMode(GL_PROJECTION);
    jix::gl::gl().LoadIdentity();
    jix::gl::gl().Ortho(0, 40, 0, 40, -1, 1);
    jix::gl::gl().MatrixMode(GL_MODELVIEW);
    jix::gl::gl().LoadIdentity();
    jix::gl::gl().ClearColor(0, 0, 0, 1);
    jix::gl::gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
  }
  std::vector<UCHAR> pixels() {
    std::vector<UCHAR> px(40 * 40 * 4);
    jix::gl::gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    jix::gl::gl().ReadPixels(0, 0, 40, 40, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  static std::vector<GLenum> primitives(const JIX_GL_POLYGON_CACHE *p) {
    std::vector<GLenum> out;
    for (const JIX_GL_POLY_GROUP *g = p->groups; g; g = g->next) out.push_back(g->primitive);
    return out;
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> made_;
};


}  // namespace jixtest
