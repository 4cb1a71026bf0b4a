// Polylines of the OpenGL driver: the choice between stroked ribbons, GL
// lines and buffer objects, the stroke kept over small zooms, updates of
// the cache's arrays, closed polylines on every path, point sprites, and
// the colours and vertices the immediate emitters issue (recording table).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "opengl/gl_mesh_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using Calls = std::vector<std::string>;
using jix::gl::gl;

// Polylines made through create are collected in lines_ and destroyed in TearDown before the base
// fixture is torn down, because destroying them still needs its context and driver table.
class GlPolyline : public jixtest::GlMeshTest {
 protected:
  void SetUp() override {
    GlMeshTest::SetUp();
    ctx_->style = 1;
    ctx_->color = 0xFFFFFF;
    ctx_->x_resolution = 35.27777777777778;
    // The environment belongs to the whole process, so the variable is cleared both before and
    // after each test; a value left over would switch stroking off elsewhere.
    unsetenv("JIX_DISABLE_STROKED_LINES");
  }
  void TearDown() override {
    for (void *p : lines_) table_->DestroyPolyline(ctx_, p, MSG_RET, nullptr);
    unsetenv("JIX_DISABLE_STROKED_LINES");
    GlMeshTest::TearDown();
  }
  // The description points into v without copying it, so v must stay alive and keep its size while
  // the description is in use. The vertex count is the number of floats divided by dim: 4 floats
  // at dim 2 are 2 vertices.
  static JIX_DS_POLYLINE_DESC line(std::vector<float> &v, int dim = 2) {
    JIX_DS_POLYLINE_DESC d{};
    d.vertices = v.data();
    d.dimension = dim;
    d.n_vertices = static_cast<JIX_LONG>(v.size()) / dim;
    d.strip = 1;
    return d;
  }
  // With owns at 0 the arrays remain the test's; with 1 the cache frees them itself and they must
  // come from JIX_MemAlloc.
  JIX_GL_POLYLINE_CACHE *create(JIX_DS_POLYLINE_DESC d, int owns = 0) {
    auto *p = static_cast<JIX_GL_POLYLINE_CACHE *>(table_->CreatePolyline(ctx_, &d, owns, MSG_RET, nullptr));
    if (p) lines_.push_back(p);
    return p;
  }
  void draw(JIX_GL_POLYLINE_CACHE *p) { table_->DrawPolyline(ctx_, p, MSG_RET, nullptr); }
  // Looks at the red byte only, which is enough because the fixture draws in white. The image is
  // 40 pixels wide with 4 bytes per pixel.
  static bool lit(const std::vector<UCHAR> &px, int x, int y) { return px[4 * (y * 40 + x)] > 128; }
  static JIX_GR_COLOR colors(std::vector<UCHAR> &rgb) {
    JIX_GR_COLOR c{};
    c.count = static_cast<JIX_LONG>(rgb.size() / 3);
    c.c.vector = rgb.data();
    return c;
  }
  std::vector<void *> lines_;
};

TEST_F(GlPolyline, WideLinesOfLineQualityOneAreStroked) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {5.5f, 20.5f, 35.5f, 20.5f};
  ctx_->line_quality = 1;
  ctx_->line_width = 3;
  // The stroked case has to run first, since the variable stays set until TearDown. Its value is
  // empty: being present is enough to disable stroking.
  for (bool disabled : {false, true}) {
    if (disabled) setenv("JIX_DISABLE_STROKED_LINES", "", 1);
    JIX_GL_POLYLINE_CACHE *p = create(line(v));
    gl().Clear(GL_COLOR_BUFFER_BIT);
    gl().LineWidth(3.0f);  // as the thickness slot sets it
    draw(p);
    const std::vector<UCHAR> px = pixels();
    EXPECT_EQ(p->stroke_polygon != nullptr, !disabled);
    // Three rows wide either way.
    for (int y : {19, 20, 21}) EXPECT_TRUE(lit(px, 20, y)) << disabled << " row " << y;
    for (int y : {17, 23}) EXPECT_FALSE(lit(px, 20, y)) << disabled << " row " << y;
    // Only the ribbon has square ends, reaching 1.5 pixels past the ends.
    EXPECT_EQ(lit(px, 4, 20), !disabled) << disabled;
  }
}

TEST_F(GlPolyline, SmallZoomsKeepTheStrokeLargerOnesRebuildIt) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {5.5f, 20.5f, 35.5f, 20.5f};
  ctx_->line_quality = 1;
  ctx_->line_width = 3;
  JIX_GL_POLYLINE_CACHE *p = create(line(v));
  draw(p);
  ASSERT_NE(p->stroke_polygon, nullptr);
  const double first = p->stroke_scales[0];
  gl().Scalef(1.04f, 1.04f, 1.0f);  // 8 % in the squared column length
  draw(p);
  EXPECT_EQ(p->stroke_scales[0], first);
  // Scalings multiply, so the view is now 1.04 * 1.1 = 1.144 times the one the stroke was made
  // for, about 31 % in the squared length. That is past what a kept stroke tolerates.
  gl().Scalef(1.1f, 1.1f, 1.0f);
  draw(p);
  EXPECT_NE(p->stroke_scales[0], first);
  EXPECT_NE(p->stroke_polygon, nullptr);
}

// Under the sanitizers a wrong free shows as a double free or a leak.
TEST_F(GlPolyline, AnUpdateFreesOwnedArraysOnlyWhenTheyChange) {
  auto owned = [](std::vector<float> values) {
    auto *v = static_cast<float *>(JIX_MemAlloc(values.size() * sizeof(float), "GL line verts", MSG_EXIT));
    std::copy(values.begin(), values.end(), v);
    return v;
  };
  float *a = owned({0, 0, 10, 10});
  JIX_DS_POLYLINE_DESC d{};
  d.vertices = a;
  d.dimension = 2;
  d.n_vertices = 2;
  d.strip = 1;
  JIX_GL_POLYLINE_CACHE *p = create(d, 1);
  // Passing the array the cache already owns must not free it, or the cache would be left pointing
  // at released memory.
  table_->UpdatePolyline(ctx_, p, &d, MSG_RET, nullptr);  // the same array: kept
  EXPECT_EQ(p->vertices, a);
  EXPECT_EQ(static_cast<float *>(p->vertices)[2], 10.0f);
  float *b = owned({0, 0, 5, 5, 9, 9});
  d.vertices = b;
  d.n_vertices = 3;
  table_->UpdatePolyline(ctx_, p, &d, MSG_RET, nullptr);  // a new one: the old freed
  EXPECT_EQ(p->vertices, b);
  EXPECT_EQ(p->n_vertices, 3);
  // The update draws nothing; it only marks the vertices and the stroke as out of date.
  EXPECT_EQ(p->vertices_dirty, 1);
  EXPECT_EQ(p->stroke_dirty, 1);
}

TEST_F(GlPolyline, AGrownUpdateDrawsWithNewBuffers) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> two = {5.5f, 10.5f, 15.5f, 10.5f};
  std::vector<float> three = {5.5f, 10.5f, 15.5f, 10.5f, 15.5f, 30.5f};
  std::vector<JIX_LONG> conn2 = {2, 0, 1, -1}, conn3 = {3, 0, 1, 2, -1};
  JIX_DS_POLYLINE_DESC d = line(two);
  d.conn = conn2.data();
  d.conn_length = 4;
  JIX_GL_POLYLINE_CACHE *p = create(d);
  draw(p);
  EXPECT_EQ(p->buffers_built, 1);
  EXPECT_EQ(p->uploaded_count, 2);
  d = line(three);
  d.conn = conn3.data();
  d.conn_length = 5;
  table_->UpdatePolyline(ctx_, p, &d, MSG_RET, nullptr);
  gl().Clear(GL_COLOR_BUFFER_BIT);
  draw(p);
  EXPECT_EQ(p->uploaded_count, 3);
  ASSERT_NE(p->groups, nullptr);
  // Three vertices form two segments, each stored with both its ends, so the group needs 4 indices
  // where the first version needed 2.
  EXPECT_EQ(p->groups->capacity, 4);
  const std::vector<UCHAR> px = pixels();
  EXPECT_TRUE(lit(px, 10, 10));
  EXPECT_TRUE(lit(px, 15, 25));  // the new segment
}

TEST_F(GlPolyline, AClosedPolylineIsClosedOnEveryPath) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {5.5f, 5.5f, 30.5f, 5.5f, 30.5f, 30.5f, 5.5f, 30.5f};
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx_);
  struct Case {
    const char *path;
    int buffers, quality, width;
  };
  for (const Case &k : {Case{"buffers", 1, 0, 1}, Case{"emitter", 0, 0, 1}, Case{"stroked", 1, 1, 2}}) {
    JIX_DS_POLYLINE_DESC d = line(v);
    // A conn_length of 1 without a conn array marks the polyline as closed, so the last vertex is
    // joined to the first.
    d.conn_length = 1;
    JIX_GL_POLYLINE_CACHE *p = create(d);
    // The flag sits in the context's extension table, so it is changed only around this draw and
    // set to 1 again right after it.
    e->has_buffer_objects = k.buffers;
    ctx_->line_quality = k.quality;
    ctx_->line_width = k.width;
    gl().Clear(GL_COLOR_BUFFER_BIT);
    draw(p);
    e->has_buffer_objects = 1;
    const std::vector<UCHAR> px = pixels();
    EXPECT_TRUE(lit(px, 5, 18)) << k.path;  // the closing segment
    EXPECT_TRUE(lit(px, 18, 5)) << k.path;
    // Comparing with a std::string compares the text; two const char pointers would compare
    // addresses.
    EXPECT_EQ(p->buffers_built, k.path == std::string("buffers") ? 1 : 0) << k.path;
  }
}

TEST_F(GlPolyline, StyleSevenDrawsPointSprites) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {5, 5, 10, 10, 20, 20};
  JIX_GL_POLYLINE_CACHE *p = create(line(v));
  ctx_->style = 7;
  jixtest::GlRecording rec;
  draw(p);
  EXPECT_EQ(rec.named("Enable(34913)").size(), 1u);  // GL_POINT_SPRITE
  // Mode 0 is GL_POINTS: the three vertices go out in one call, starting at the first.
  EXPECT_EQ(rec.named("DrawArrays"), (Calls{"DrawArrays(0, 0, 3)"}));
  EXPECT_EQ(rec.named("Disable(34913)").size(), 1u);
}

// ---- The immediate emitters (no OpenGL block: never buffer objects) ------

TEST_F(GlPolyline, ExtraVerticesTakeTheirColoursFromTheExtraSource) {
  std::vector<float> v = {0, 0, 1, 1};
  std::vector<float> extra = {7, 7};
  // Indices continue from the vertices into the extra ones. With two vertices, index 2 is extra
  // vertex 0, at (7, 7), and it takes its colour from the extra colours as well.
  std::vector<JIX_LONG> conn = {3, 0, 2, 1};
  std::vector<UCHAR> rgb = {255, 0, 0, 0, 255, 0}, extra_rgb = {0, 0, 255};
  JIX_GR_COLOR vc = colors(rgb), ec = colors(extra_rgb);
  JIX_DS_POLYLINE_DESC d = line(v);
  d.extra_vertices = extra.data();
  d.n_extra_vertices = 1;
  d.conn = conn.data();
  d.conn_length = 4;
  d.vertex_colors = &vc;
  d.extra_vertex_colors = &ec;
  JIX_GL_POLYLINE_CACHE *p = create(d);
  jixtest::GlRecording rec;
  draw(p);
  EXPECT_EQ(rec.named("Color4ub"),
            (Calls{"Color4ub(255, 0, 0, 255)", "Color4ub(0, 0, 255, 255)", "Color4ub(0, 255, 0, 255)"}));
  EXPECT_EQ(rec.named("Vertex3f"), (Calls{"Vertex3f(0, 0, 0)", "Vertex3f(7, 7, 0)", "Vertex3f(1, 1, 0)"}));
}

TEST_F(GlPolyline, TheClosingVertexTakesTheNextColour) {
  std::vector<float> v = {0, 0, 1, 0, 1, 1};
  // Four colours for three vertices: the closing vertex repeats the position of vertex 0 but takes
  // the fourth colour, not the first again.
  std::vector<UCHAR> rgb = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
  JIX_GR_COLOR vc = colors(rgb);
  JIX_DS_POLYLINE_DESC d = line(v);
  d.conn_length = 1;
  d.vertex_colors = &vc;
  JIX_GL_POLYLINE_CACHE *p = create(d);
  jixtest::GlRecording rec;
  draw(p);
  EXPECT_EQ(rec.named("Color4ub"), (Calls{"Color4ub(10, 0, 0, 255)", "Color4ub(20, 0, 0, 255)",
                                          "Color4ub(30, 0, 0, 255)", "Color4ub(40, 0, 0, 255)"}));
  EXPECT_EQ(rec.named("Vertex3f").back(), "Vertex3f(0, 0, 0)");
}

TEST_F(GlPolyline, PartColoursNeedConnectivity) {
  std::vector<float> v = {0, 0, 1, 0, 1, 1, 0, 1};
  std::vector<UCHAR> rgb = {10, 0, 0, 20, 0, 0};
  JIX_GR_COLOR pc = colors(rgb);
  JIX_DS_POLYLINE_DESC d = line(v);
  d.part_colors = &pc;
  JIX_GL_POLYLINE_CACHE *plain = create(d);
  // Two separate lines of two vertices each, 0 1 and 2 3. Each entry of the list is a part with
  // its own colour, while the cache made without the list issues no colours at all.
  std::vector<JIX_LONG> conn = {2, 0, 1, 2, 2, 3};
  d.conn = conn.data();
  d.conn_length = 6;
  JIX_GL_POLYLINE_CACHE *parts = create(d);
  jixtest::GlRecording rec;
  draw(plain);
  EXPECT_TRUE(rec.named("Color4ub").empty());
  rec.calls.clear();
  draw(parts);
  EXPECT_EQ(rec.named("Color4ub"), (Calls{"Color4ub(10, 0, 0, 255)", "Color4ub(20, 0, 0, 255)"}));
}

TEST_F(GlPolyline, SoftwareTransformsTakeTwoDimensionalVerticesAtZ0) {
  std::vector<float> v = {1, 2, 3, 4};
  JIX_GL_POLYLINE_CACHE *p = create(line(v));
  ctx_->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
  double *m = ctx_->mm->current->top->matrix;
  // Multiples of 5 are the diagonal of a 4 by 4 matrix, so this writes the identity. With the
  // translation added, (1, 2) becomes (11, 22, 5).
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0 : 0.0;
  m[12] = 10;
  m[13] = 20;
  m[14] = 5;  // a translation in z shows the z the point had
  jixtest::GlRecording rec;
  draw(p);
  EXPECT_EQ(rec.named("Vertex3f"), (Calls{"Vertex3f(11, 22, 5)", "Vertex3f(13, 24, 5)"}));
  EXPECT_EQ(p->emitter, &JIX_GLEmitPolylinePlainXform2f);
}

}  // namespace
