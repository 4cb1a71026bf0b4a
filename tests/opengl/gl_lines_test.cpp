// The point and line styles of polygon meshes: edge flags, points, the
// line connectivity of a surface (recording table), and hidden-line
// removal on EGL by its three methods, read back as pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/gl_mesh_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using Calls = std::vector<std::string>;
using jix::gl::gl;

class GlLines : public jixtest::GlMeshTest {
 protected:
  void SetUp() override {
    GlMeshTest::SetUp();
    ctx_->style = 1;
    ctx_->color = 0x0000FF;  // red
  }
  // A quadrilateral (0,0) (10,0) (10,10) (0,10) with the given edge flags,
  // one per vertex.
  JIX_GL_POLYGON_CACHE *quad(std::vector<UCHAR> flags) {
    conn_ = {4, 0, 1, 2, 3};
    hints_ = {0};
    hints_.insert(hints_.end(), flags.begin(), flags.end());
    JIX_DS_POLYGON_DESC d = mesh(square_, 2, &conn_);
    d.hints = hints_.data();
    return create(d);
  }
  std::vector<float> square_ = {0, 0, 10, 0, 10, 10, 0, 10};
  std::vector<JIX_LONG> conn_;
  std::vector<UCHAR> hints_;
};

const char *const kV0 = "Vertex3f(0, 0, 0)";
const char *const kV1 = "Vertex3f(10, 0, 0)";
const char *const kV2 = "Vertex3f(10, 10, 0)";
const char *const kV3 = "Vertex3f(0, 10, 0)";

TEST_F(GlLines, EdgeFlagsBreakTheOutline) {
  struct Case {
    std::vector<UCHAR> flags;
    Calls vertices;
    size_t strips;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {kV0, kV1, kV2, kV3, kV0}, 1},  // closed
      {{0, 0, 0, 1}, {kV0, kV1, kV2, kV3}, 2},       // the closing edge left out
      {{0, 1, 1, 0}, {kV0, kV1, kV3, kV0}, 3},       // the second flagged vertex dropped
  };
  for (const Case &k : cases) {
    JIX_GL_POLYGON_CACHE *p = quad(k.flags);
    ASSERT_NE(p, nullptr);
    jixtest::GlRecording rec;
    draw(p);
    EXPECT_EQ(rec.named("Vertex3f"), k.vertices);
    EXPECT_EQ(rec.named("Begin(3)").size(), k.strips);  // GL_LINE_STRIP
    EXPECT_TRUE(rec.named("Normal3f").empty());
  }
}

TEST_F(GlLines, PointStylesDrawOnlyUnflaggedVertices) {
  ctx_->quality = 0;  // nothing hidden
  for (int style : {0, 16}) {
    ctx_->style = style;
    JIX_GL_POLYGON_CACHE *p = quad({0, 1, 0, 0});
    jixtest::GlRecording rec;
    draw(p);
    EXPECT_EQ(rec.named("Begin"), (Calls{"Begin(0)"})) << style;
    EXPECT_EQ(rec.named("Vertex3f"), (Calls{kV0, kV2, kV3})) << style;
  }
}

TEST_F(GlLines, LineConnectivityReplacesTheOutlines) {
  std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3};
  std::vector<JIX_LONG> lines = {2, 0, 1, 3, 1, 2, 3, -1};
  JIX_DS_POLYGON_DESC d = mesh(square_, 2, &conn);
  d.line_conn = lines.data();
  d.line_conn_length = static_cast<JIX_LONG>(lines.size());
  JIX_GL_POLYGON_CACHE *p = create(d);
  jixtest::GlRecording rec;
  draw(p);
  EXPECT_EQ(rec.named("Begin"), (Calls{"Begin(3)", "Begin(3)"}));
  EXPECT_EQ(rec.named("Vertex3f"), (Calls{kV0, kV1, kV1, kV2, kV3}));
  // Points ignore them.
  ctx_->style = 0;
  rec.calls.clear();
  draw(p);
  EXPECT_EQ(rec.named("Vertex3f"), (Calls{kV0, kV1, kV2, kV3}));
}

TEST_F(GlLines, OnlySolidLinesTakeTheBufferPath) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  JIX_GL_POLYGON_CACHE *p = quad({0, 0, 0, 0});
  for (JIX_LONG pattern : {0xFFFF, 0x00FF}) {
    ctx_->line_style = pattern;
    jixtest::GlRecording rec;
    draw(p);
    EXPECT_EQ(rec.named("DrawElements").size(), pattern == 0xFFFF ? 1u : 0u) << pattern;
    EXPECT_EQ(rec.named("Begin").size(), pattern == 0xFFFF ? 0u : 1u) << pattern;
  }
}

// Two squares, the first in front (z 0.5) hiding part of the second
// (z -0.5): the far square's edges inside the near one are hidden lines.
TEST_F(GlLines, HiddenLinesVanishBehindTheNearSurface) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {5.5f,  5.5f,  0.5f,  25.5f, 5.5f,  0.5f,  25.5f, 25.5f, 0.5f,  5.5f,  25.5f, 0.5f,
                          15.5f, 15.5f, -0.5f, 35.5f, 15.5f, -0.5f, 35.5f, 35.5f, -0.5f, 15.5f, 35.5f, -0.5f};
  std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
  JIX_GL_POLYGON_CACHE *p = create(mesh(v, 3, &conn));
  ASSERT_NE(p, nullptr);
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx_);
  const float version = e->gl_version;
  struct Case {
    const char *method;
    int quality;
    float version;
    bool hides;
  };
  const Case cases[] = {
      {"polygon offset", 2, version, true},
      {"depth range", 1, version, true},
      {"stencil", 2, 1.0f, true},
      {"none", 0, version, false},
  };
  for (const Case &k : cases) {
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl().Enable(GL_DEPTH_TEST);
    gl().DepthFunc(GL_LEQUAL);
    e->gl_version = k.version;
    ctx_->style = 17;
    ctx_->quality = k.quality;
    draw(p);
    e->gl_version = version;
    const std::vector<UCHAR> px = pixels();
    auto red = [&](int x, int y) { return px[4 * (y * 40 + x)] > 128; };
    // Near edges and the far edges outside the near square always show.
    for (auto [x, y] : {std::pair{10, 5}, {20, 25}, {5, 10}, {30, 15}, {15, 30}, {35, 30}})
      EXPECT_TRUE(red(x, y)) << k.method << " at " << x << "," << y;
    // The far edges behind the near square.
    for (auto [x, y] : {std::pair{20, 15}, {15, 20}})
      EXPECT_EQ(red(x, y), !k.hides) << k.method << " at " << x << "," << y;
    // The fills are in the erase colour (black): the squares' insides stay dark.
    EXPECT_FALSE(red(12, 12)) << k.method;
    EXPECT_FALSE(red(30, 30)) << k.method;
  }
}

}  // namespace
