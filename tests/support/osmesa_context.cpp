/*
 * Draws into a plain memory buffer through OSMesa, so that tests can read the pixels back without
 * a window. The constructor binds a GL context to the buffer and makes a Device Services context
 * with a default table of its own. Instances nest: each remembers the one before it and binds that
 * one again when it goes.
 */
#include "support/osmesa_context.hpp"

#include <GL/osmesa.h>
#include <GL/gl.h>

#include "ograph/render/ds/ds_table.hpp"

namespace jixtest {
namespace {

OsMesaContext *g_current = nullptr;

}  // namespace

OsMesaContext::OsMesaContext(int width, int height)
    : width_(width), height_(height), buffer_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0) {
  OSMesaContext gl = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
  // A context that cannot be bound is dropped, so a null gl_ covers both failures; the GL calls
  // are then skipped and the buffer stays zero.
  if (gl && !OSMesaMakeCurrent(gl, buffer_.data(), GL_UNSIGNED_BYTE, width, height)) {
    OSMesaDestroyContext(gl);
    gl = nullptr;
  }
  gl_ = gl;
  JIX_DSMakeDefaultTable(&table_);
  table_.name = "OSMESA_TEST";
  ctx_ = JIX_DSCreateContext(0, MSG_RET, nullptr);
  if (ctx_) {
    ctx_->table = &table_;
    ctx_->target[0] = ctx_->target[1] = 0;
    ctx_->target[2] = width;
    ctx_->target[3] = height;
  }
  previous_ = g_current;
  g_current = this;
  if (gl_) {
    glViewport(0, 0, width, height);
    clear();
  }
}

OsMesaContext::~OsMesaContext() {
  if (ctx_) JIX_DSDestroyContext(ctx_, MSG_RET, nullptr);
  if (gl_) OSMesaDestroyContext(static_cast<OSMesaContext>(gl_));
  g_current = previous_;
  if (previous_) previous_->make_current();
}

void OsMesaContext::make_current() {
  if (gl_) OSMesaMakeCurrent(static_cast<OSMesaContext>(gl_), buffer_.data(), GL_UNSIGNED_BYTE, width_, height_);
}

void OsMesaContext::finish() {
  if (gl_) glFinish();
}

void OsMesaContext::clear(float r, float g, float b, float a) {
  if (!gl_) return;
  glClearColor(r, g, b, a);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The reference is to the live buffer, so later drawing shows through it.
const std::vector<uint8_t> &OsMesaContext::pixels() {
  finish();
  return buffer_;
}

// Row 0 is the bottom one, as in GL. Red lands in the lowest byte: the bytes 255, 0, 0, 255 give
// 0xFF0000FF. Outside the buffer the result is 0.
uint32_t OsMesaContext::pixel(int x, int y) {
  finish();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t *p = buffer_.data() +
                     (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

int OsMesaContext::count_not(uint32_t packed) {
  int n = 0;
  for (int y = 0; y < height_; y++)
    for (int x = 0; x < width_; x++) n += pixel(x, y) != packed;
  return n;
}

}  // namespace jixtest
