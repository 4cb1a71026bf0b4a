// An off-screen rendering context with the software renderer's slots, set up
// for vector output: window-coordinate projection (one unit a pixel), the
// vector-mode flag, and helpers that emit pass-through markers and hand-made
// text and image records the way the renderer's slots do.
#pragma once

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/vector/mesa_feedback.hpp"
#include "ograph/render/mesa/mesa_table.hpp"
#include "ograph/render/mesa/mesa_text.hpp"
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"
#include "support/osmesa_context.hpp"
#include "support/statements.hpp"

namespace jixtest {

class VectorTest : public StatementTest {
 protected:
  static constexpr int kWidth = 200, kHeight = 100;
  void SetUp() override {
    StatementTest::SetUp();
    gl_ = std::make_unique<OsMesaContext>(kWidth, kHeight);
    ASSERT_TRUE(gl_->ok());
    mesa_fill_slots(gl_->table());
    ctx()->x_resolution = ctx()->y_resolution = 2540.0 / 72;
    ctx()->flags |= JIX_DS_CTX_F_VECTOR;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
  }
  void TearDown() override {
    for (auto &r : images_)
      if (r->vector_pixels) JIX_MemFree(r->vector_pixels, "vector image", MSG_RET);
    gl_.reset();
  }
  JIX_DS_CONTEXT *ctx() { return gl_->context(); }

  static void marker(int code, std::initializer_list<float> values = {}) {
    glPassThrough(static_cast<GLfloat>(code));
    for (float v : values) glPassThrough(v);
  }
  static void line(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINES);
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y1, 0);
    glEnd();
  }

  // A text record for the writers: its font, size, one piece per string
  // (each on its own line, the first on top), drawn at (x, y) with
  // identity text axes.
  JIX_DS_TEXT_CACHE *text(const std::vector<std::string> &pieces, const char *font, float size, float x, float y) {
    auto t = std::make_unique<TextRecord>();
    t->strings = pieces;
    const int n = static_cast<int>(pieces.size());
    t->subs.resize(pieces.size());
    for (int i = 0; i < n; ++i) {
      JIX_DS_TEXT_SUBSTRING &s = t->subs[static_cast<size_t>(i)];
      s = {};
      s.chars = t->strings[static_cast<size_t>(i)].c_str();
      s.length = static_cast<int32_t>(t->strings[static_cast<size_t>(i)].size());
      s.scale = 1.0f;
      s.line = i;
      s.next = i + 1 < n ? &t->subs[static_cast<size_t>(i) + 1] : nullptr;
    }
    JIX_DS_TEXT_CACHE &r = t->rec;
    r = {};
    r.length = n ? static_cast<uint32_t>(pieces[0].size()) : 0;
    r.substrings = n ? t->subs.data() : nullptr;
    JIX_StrBase_strlcpy(r.font_name, font, sizeof r.font_name);
    r.font_size = size;
    r.metric_scale = 1.0f;
    r.extent[0] = 1.0f;
    for (int i = 0; i < 16; i += 5) r.modelview[i] = r.projection[i] = 1.0f;
    r.modelview[0] = r.modelview[5] = size;
    r.projection[0] = 2.0f / kWidth;
    r.projection[5] = 2.0f / kHeight;
    r.viewport[2] = kWidth;
    r.viewport[3] = kHeight;
    texts_.push_back(std::move(t));
    draw_text(&texts_.back()->rec, x, y);
    return &texts_.back()->rec;
  }
  void draw_text(JIX_DS_TEXT_CACHE *rec, float x, float y) {
    const int32_t index = JIX_MesaAddTextHandle(&ctx()->vector, MSG_RET, nullptr);
    ctx()->vector.texts[index] = rec;
    ctx()->vector.flags |= JIX_DS_VECTOR_F_TEXT_MARKS;
    glRasterPos2f(x, y);
    static const GLubyte kZero = 0;
    glBitmap(1, 1, 0, 0, 0, 0, &kZero);
    marker(JIX_DS_MARK_TEXT, {static_cast<float>(index)});
  }

  // An image record handed to the writers: columns x rows pixels of the
  // format (bytes given), drawn at (x, y) with the drawn size w x h.
  JIX_GR_IMAGE_CACHE *image(int format, int columns, int rows, const std::vector<UCHAR> &bytes, float w, float h,
                            int depth_test = 1) {
    auto img = std::make_unique<JIX_GR_IMAGE_CACHE>();
    std::memset(img.get(), 0, sizeof *img);
    img->vector_pixels = static_cast<UCHAR *>(JIX_MemAlloc(bytes.size(), "vector image", MSG_RET));
    std::memcpy(img->vector_pixels, bytes.data(), bytes.size());
    img->vector_columns = columns;
    img->vector_rows = rows;
    img->vector_width = w;
    img->vector_height = h;
    img->vector_format = format;
    img->vector_depth_test = depth_test;
    img->channel_mask = 0xFFFFFF;
    images_.push_back(std::move(img));
    return images_.back().get();
  }
  void draw_image(JIX_GR_IMAGE_CACHE *img, float x, float y) {
    const int32_t index = JIX_MesaAddTextHandle(&ctx()->vector, MSG_RET, nullptr);
    ctx()->vector.texts[index] = img;
    glRasterPos2f(x, y);
    static const GLubyte kPixel[4] = {0, 0, 0, 255};
    glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kPixel);
    marker(JIX_DS_MARK_IMAGE, {static_cast<float>(index)});
  }

  // The EPS text of what draw() draws (vector flags as set, plus EPS),
  // written through the slots into the text memory.
  template <class Draw> std::string eps(Draw draw, JIX_LONG w = kWidth, JIX_LONG h = kHeight) {
    ctx()->vector.flags |= JIX_DS_VECTOR_F_EPS;
    const JIX_LONG rect[4] = {0, 0, w, h};
    JIX_DS_TABLE *t = ctx()->table;
    if (t->BeginVectorFile(ctx(), nullptr, rect, 0, MSG_RET, nullptr) != 1) return "(no begin)";
    if (t->BeginFeedback(ctx(), MSG_RET, nullptr) != 1) return "(no feedback)";
    draw();
    JIX_ERRSTATE es{};
    std::string out;
    if (t->EndFeedback(ctx(), const_cast<JIX_LONG *>(rect), MSG_SUPPRESS, &es) != 1) out = "(overflow)";
    if (ctx()->vector.text) out += std::string(ctx()->vector.text, static_cast<size_t>(ctx()->vector.text_length));
    t->EndVectorFile(ctx(), MSG_RET, nullptr);
    return out;
  }

 private:
  struct TextRecord {
    JIX_DS_TEXT_CACHE rec;
    std::vector<std::string> strings;
    std::vector<JIX_DS_TEXT_SUBSTRING> subs;
  };
  std::unique_ptr<OsMesaContext> gl_;
  std::vector<std::unique_ptr<TextRecord>> texts_;
  std::vector<std::unique_ptr<JIX_GR_IMAGE_CACHE>> images_;
};

}  // namespace jixtest
