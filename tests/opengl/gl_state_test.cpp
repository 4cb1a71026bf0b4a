// The rendering-state slots and the frame slots, watched through a
// recording dispatch table: what is kept in the device context, which GL
// calls follow, and which are saved when nothing changes. Erase is also
// checked in pixels on the EGL binding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using Calls = std::vector<std::string>;

// Tests that declare a GlRecording send every GL call to its log for the rest of their scope, so
// they need no real context. Only the pixel test calls make_gl.
class GlState : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(100, 50);
    ctx_ = &c_->ds;
    // The point scale is 35.2778 divided by this value, so a smaller x_resolution means more
    // pixels a point. Here the scale is exactly 1.
    ctx_->x_resolution = 35.27777777777778;  // one device pixel a point
  }
  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
};

TEST_F(GlState, ThicknessIsTruncatedRaisedToOneAndSetOnlyWhenItChanges) {
  jixtest::GlRecording rec;
  ctx_->x_resolution = 100.0;  // 35.28 / 100 is below 1: the scale is 1
  struct Case {
    float thick;
    int width;
  };
  // 1.5 truncates to 1, 0.1 truncates to 0 and is raised to 1, and 2.0 stays 2.
  for (const Case k : {Case{1.5f, 1}, Case{0.1f, 1}, Case{2.0f, 2}}) {
    // A width of 0 differs from every expected result, so the calls must be made. Without it the
    // 0.1 case would find 1 already set and record nothing.
    ctx_->line_width = 0;
    rec.calls.clear();
    EXPECT_EQ(table_->SetThick(ctx_, k.thick), k.width) << k.thick;
    EXPECT_EQ(ctx_->line_width, k.width);
    const std::string w = std::to_string(k.width);
    EXPECT_EQ(rec.calls, (Calls{"LineWidth(" + w + ")", "PointSize(" + w + ")"})) << k.thick;
  }
  rec.calls.clear();
  table_->SetThick(ctx_, 2.0f);
  EXPECT_TRUE(rec.calls.empty());
  // A finer device scales points up.
  ctx_->x_resolution = 35.27777777777778 / 2;
  // Halving the resolution doubles the scale, and the product is truncated only after scaling: 1.5
  // * 2 = 3, not 1 * 2.
  table_->SetThick(ctx_, 1.5f);
  EXPECT_EQ(ctx_->line_width, 3);
}

TEST_F(GlState, LineStyleStipplesByTheScaledRepeatAndIsRemembered) {
  jixtest::GlRecording rec;
  ctx_->x_resolution = 35.27777777777778 / 1.5;  // 1.5 pixels a point
  // The upper 16 bits hold the repeat and the lower 16 the pattern. The repeat 3 * 1.5 = 4.5
  // becomes 4, and 0xF0F0 is logged as 61680.
  table_->SetLineStyle(ctx_, static_cast<JIX_LONG>((3u << 16) | 0xF0F0u));
  EXPECT_EQ(rec.calls, (Calls{"LineStipple(4, 61680)", "Enable(2852)"}));  // 3 x 1.5 truncated
  rec.calls.clear();
  table_->SetLineStyle(ctx_, static_cast<JIX_LONG>((3u << 16) | 0xF0F0u));
  EXPECT_TRUE(rec.calls.empty());
  // A pattern with all bits set is a solid line, so stippling is switched off instead of loaded.
  // The full value, repeat included, is still remembered, which lets the identical call below be
  // skipped.
  table_->SetLineStyle(ctx_, static_cast<JIX_LONG>((5u << 16) | 0xFFFFu));
  EXPECT_EQ(rec.calls, (Calls{"Disable(2852)"}));
  EXPECT_EQ(static_cast<uint32_t>(ctx_->line_style), (5u << 16) | 0xFFFFu);
  rec.calls.clear();
  table_->SetLineStyle(ctx_, static_cast<JIX_LONG>((5u << 16) | 0xFFFFu));
  EXPECT_TRUE(rec.calls.empty());
  table_->SetLineStyle(ctx_, 0x00FF);  // no repeat: factor 1
  EXPECT_EQ(rec.calls, (Calls{"LineStipple(1, 255)", "Enable(2852)"}));
}

TEST_F(GlState, SwitchesAndTheirCalls) {
  jixtest::GlRecording rec;
  struct Case {
    const char *what;
    void (*set)(JIX_DS_TABLE *, JIX_DS_CONTEXT *);
    Calls calls;
  };
  // The cases share one context and run in order, so the context checks after the loop see the
  // last value set of each kind, for example shading 1. Keep that in mind when adding or moving a
  // case. Lambdas without captures convert to the plain function pointer in set.
  const Case cases[] = {
      {"culling 0", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetCulling(c, 0); }, {"Disable(2884)"}},
      {"culling 1",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetCulling(c, 1); },
       {"CullFace(1029)", "Enable(2884)"}},
      {"culling 2",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetCulling(c, 2); },
       {"CullFace(1028)", "Enable(2884)"}},
      {"culling 3", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetCulling(c, 3); }, {}},
      {"equal cue planes",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetDepthCue(c, 0.5, 0.5, 0xFFFFFF); },
       {"Disable(2912)"}},
      {"depth cue",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetDepthCue(c, 0.25, -1.0, 0x0000FF); },
       {"Enable(2912)", "Fogi(2917, 9729)", "Fogfv(2918, p)", "Fogf(2915, 0.25)", "Fogf(2916, -1)",
        "Hint(3156, 4354)"}},
      {"shading 0", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetShading(c, 0); }, {"ShadeModel(7424)"}},
      {"shading 1", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetShading(c, 1); }, {"ShadeModel(7425)"}},
      {"antialias", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetAntialias(c, 1); }, {"Enable(32925)"}},
      {"style", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetStyle(c, 2); }, {}},
      {"stencil fill", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetStencilBufferFill(c, 1); }, {}},
      {"depth test", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetDepthTest(c, 1); }, {"Enable(2929)"}},
      {"depth write off", [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetDepthWrite(c, 0); }, {"DepthMask(0)"}},
      {"depth function 4",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetDepthFunction(c, 4); },
       {"DepthFunc(515)"}},
      {"colour mask red and blue",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) { t->SetColorMask(c, 0x010001); },
       {"ColorMask(1, 0, 1, 1)"}},
      {"matrix",
       [](JIX_DS_TABLE *t, JIX_DS_CONTEXT *c) {
         // The recorder prints pointers as "p", so the matrix's contents are not compared.
         static const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         t->LoadMatrix(c, m, 0);
       },
       {"LoadMatrixf(p)"}},
  };
  for (const Case &k : cases) {
    rec.calls.clear();
    k.set(table_, ctx_);
    EXPECT_EQ(rec.calls, k.calls) << k.what;
  }
  // Style and stencil fill make no GL calls, so the context is the only place where their effect
  // shows.
  EXPECT_EQ(ctx_->style, 2);
  EXPECT_EQ(ctx_->stencil_fill, 1);
  EXPECT_EQ(ctx_->antialias, 1);
  EXPECT_EQ(ctx_->shading, 1);
  EXPECT_TRUE(ctx_->flags & JIX_DS_CTX_F_DEPTH_TEST);
  EXPECT_FALSE(ctx_->flags & JIX_DS_CTX_F_DEPTH_WRITE);
  EXPECT_EQ(ctx_->depth_function, 4);
  // A colour-index destination has no colour mask.
  ctx_->color_model = 1;
  rec.calls.clear();
  table_->SetColorMask(ctx_, 0xFFFFFF);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(GlState, DepthFunctionsOutsideTheTableAreNone) {
  jixtest::GlRecording rec;
  // 9 is the first index past the end and 0 has no function of its own. All four send 0 to GL,
  // while the context keeps the index as given.
  for (const int index : {9, -1, 1000, 0}) {
    rec.calls.clear();
    table_->SetDepthFunction(ctx_, index);
    EXPECT_EQ(ctx_->depth_function, index);
    EXPECT_EQ(rec.calls, (Calls{"DepthFunc(0)"})) << index;
  }
  rec.calls.clear();
  // 8 is the last index with a function, so together with 9 above it pins the upper edge of the
  // table.
  table_->SetDepthFunction(ctx_, 8);
  EXPECT_EQ(rec.calls, (Calls{"DepthFunc(519)"}));
}

TEST_F(GlState, ColoursInRgbAndThroughTheIndexMap) {
  jixtest::GlRecording rec;
  // Red is the lowest byte: 0x10, 0x20, 0x30 go out as 16, 32, 48. The stored colour gets 0xFF in
  // its top byte.
  table_->SetColor(ctx_, 0x00302010, 0);
  EXPECT_EQ(ctx_->color, 0xFF302010u);
  EXPECT_EQ(rec.calls, (Calls{"Color3ub(16, 32, 48)"}));
  JIX_ULONG map[3] = {7, 8, 9};
  // The context points at this local array, so the pointer is set back to null before the test
  // ends.
  ctx_->index_table = map;
  ctx_->n_colors = 3;
  rec.calls.clear();
  // The last argument 1 selects index colours: index 2 goes through the map to 9.
  table_->SetColor(ctx_, 2, 1);
  EXPECT_EQ(rec.calls, (Calls{"Indexf(9)"}));
  rec.calls.clear();
  table_->SetColor(ctx_, 3, 1);  // past the map: stored, the library's index stays
  EXPECT_EQ(ctx_->color, 3u);
  EXPECT_TRUE(rec.calls.empty());
  ctx_->index_table = nullptr;
  // Without a map the index goes out directly, with 0x105 sent as its low byte, 5.
  table_->SetColor(ctx_, 0x105, 1);
  EXPECT_EQ(rec.calls, (Calls{"Indexf(5)"}));
}

TEST_F(GlState, ViewportIsStoredAndTruncatedScissorScalesTheViewport) {
  jixtest::GlRecording rec;
  // GL receives whole pixels, so 0.9 becomes 0 and 100.7 becomes 100, while the context keeps the
  // fractions.
  const float rect[4] = {0.9f, 0.9f, 100.7f, 50.2f};
  table_->SetViewport(ctx_, rect);
  EXPECT_FLOAT_EQ(ctx_->viewport[2], 100.7f);  // the default slot kept it
  EXPECT_EQ(rec.calls, (Calls{"Viewport(0, 0, 100, 50)", "Scissor(0, 0, 100, 50)"}));
  rec.calls.clear();
  // Width and height are fractions of the stored viewport: 0.25 * 100.7 = 25.175 and 0.5 * 50.2 =
  // 25.1, both truncated to 25.
  const float part[4] = {0.5f, 0.1f, 0.25f, 0.5f};
  table_->SetScissor(ctx_, part);
  EXPECT_EQ(rec.calls, (Calls{"Scissor(0, 0, 25, 25)", "Enable(3089)"}));
  rec.calls.clear();
  // A rectangle of zero width turns the scissor test off and sets no box.
  const float none[4] = {0.5f, 0.5f, 0.0f, 0.5f};
  table_->SetScissor(ctx_, none);
  EXPECT_EQ(rec.calls, (Calls{"Disable(3089)"}));
}

TEST_F(GlState, EraseClearsTheViewportOrTheRectangleAndKeepsTheScissorState) {
  jixtest::GlRecording rec;
  ctx_->viewport[2] = 100.7f;
  ctx_->viewport[3] = 50.2f;
  ctx_->color = 0x000000FF;
  // A rectangle of all zeros means the whole viewport, here truncated to 100 by 50, and needs no
  // scissor box.
  const JIX_LONG whole[4] = {0, 0, 0, 0};
  table_->Erase(ctx_, whole, 1);
  EXPECT_EQ(ctx_->erase_color, 0x000000FFu);
  EXPECT_EQ(rec.calls, (Calls{"PushAttrib(524288)", "ClearColor(1, 0, 0, 1)", "Viewport(0, 0, 100, 50)",
                              "DrawBuffer(1029)", "Clear(16640)", "PopAttrib()"}));
  rec.calls.clear();
  ctx_->front_buffer = 1;
  // With the selection flag set, the set-up calls are still made but no Clear follows. The front
  // buffer setting changes the DrawBuffer argument from 1029 to 1028.
  ctx_->flags |= JIX_DS_CTX_F_SELECT;
  const JIX_LONG part[4] = {2, 3, 10, 20};
  table_->Erase(ctx_, part, 0);
  EXPECT_EQ(rec.calls, (Calls{"PushAttrib(524288)", "ClearColor(1, 0, 0, 1)", "Viewport(2, 3, 10, 20)",
                              "Scissor(2, 3, 10, 20)", "Enable(3089)", "DrawBuffer(1028)", "PopAttrib()"}));
}

TEST_F(GlState, EraseOfARectangleClearsOnlyItInPixels) {
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  using jix::gl::gl;
  const float view[4] = {0, 0, 100, 50};
  table_->SetViewport(ctx_, view);
  ctx_->color = 0x00FF0000;  // blue
  const JIX_LONG whole[4] = {0, 0, 0, 0};
  table_->Erase(ctx_, whole, 1);
  // Switched off beforehand so that the IsEnabled check can tell whether the partial erase, which
  // uses the scissor test, puts the state back.
  gl().Disable(GL_SCISSOR_TEST);
  ctx_->color = 0x0000FF00;  // green
  // The rectangle is x, y, width, height, so green must cover columns 10 to 29 and rows 5 to 14.
  const JIX_LONG part[4] = {10, 5, 20, 10};
  table_->Erase(ctx_, part, 0);
  EXPECT_FALSE(gl().IsEnabled(GL_SCISSOR_TEST));  // as it was before
  std::vector<UCHAR> px(100 * 50 * 4);
  gl().ReadPixels(0, 0, 100, 50, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
      // Rows follow each other without padding, 400 bytes each: the first green pixel, at 10,5,
      // starts at byte (5 * 100 + 10) * 4 = 2040.
      const UCHAR *p = &px[(static_cast<std::size_t>(y) * 100 + x) * 4];
      ASSERT_EQ(p[1], inside ? 255 : 0) << x << "," << y;
      ASSERT_EQ(p[2], inside ? 0 : 255) << x << "," << y;
    }
}

}  // namespace
