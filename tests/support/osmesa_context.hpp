// An off-screen rendering context for the software renderer's tests: an
// RGBA colour buffer with a 24-bit depth buffer and an 8-bit stencil, made
// current when the fixture is made, and a Device Services context (made by
// the default slot 2) whose table is a copy of the default table that a test
// fills with the slots it checks.
//
//   jixtest::OsMesaContext gl(64, 64);
//   ASSERT_TRUE(gl.ok());
//   gl.table()->SetThick = JIX_MesaSetThick;
//   gl.context()->table->SetThick(gl.context(), 2.0f);
//   EXPECT_EQ(gl.pixel(10, 10), 0xFF0000FFu);
//
// One fixture is current at a time; a second made while the first lives
// takes over until it goes, then the first is made current again.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"
#include "export/jix_ogds.h"

namespace jixtest {

class OsMesaContext {
 public:
  explicit OsMesaContext(int width = 64, int height = 64);
  ~OsMesaContext();
  OsMesaContext(const OsMesaContext &) = delete;
  OsMesaContext &operator=(const OsMesaContext &) = delete;

  // False when the rendering context could not be made or made current.
  bool ok() const { return gl_ != nullptr && ctx_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  JIX_DS_CONTEXT *context() { return ctx_; }
  JIX_DS_TABLE *table() { return &table_; }

  // Makes this context current again (after another fixture was current).
  void make_current();
  // Waits for the drawing to end; the pixels are then up to date.
  void finish();
  // Clears colour (to the colour given, RGBA 0..1), depth and stencil.
  void clear(float r = 0, float g = 0, float b = 0, float a = 0);
  // The colour at (x, y), origin at the bottom left as in GL, packed
  // R | G << 8 | B << 16 | A << 24 (the device colour packing).
  uint32_t pixel(int x, int y);
  // All pixels, RGBA bytes, bottom row first.
  const std::vector<uint8_t> &pixels();
  // The number of pixels whose colour is not the given packed colour.
  int count_not(uint32_t packed);

 private:
  int width_;
  int height_;
  std::vector<uint8_t> buffer_;
  void *gl_ = nullptr;
  void *previous_gl_ = nullptr;
  JIX_DS_TABLE table_{};
  JIX_DS_CONTEXT *ctx_ = nullptr;
  OsMesaContext *previous_ = nullptr;
};

}  // namespace jixtest
