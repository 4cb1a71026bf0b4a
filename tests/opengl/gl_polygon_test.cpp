// Polygon meshes of the OpenGL driver: the cache built from a description,
// the immediate filled drawing watched through a recording table (strips,
// part colours, quality, flat colours, hidden parts), and on EGL the
// buffer-object groups, shared vertex buffers and stencil filling.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "opengl/gl_mesh_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "ograph/scene/graphic.hpp"
#include "support/own_process.hpp"

namespace {

using Calls = std::vector<std::string>;
using jix::gl::gl;

using GlPolygon = jixtest::GlMeshTest;

TEST_F(GlPolygon, TheCacheAddsWhatTheDescriptionLacks) {
  // Without connectivity: one polygon through all vertices, normals
  // computed over it (a square in z = 0 faces +z).
  std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  JIX_GL_POLYGON_CACHE *p = create(mesh(square, 3, nullptr));
  ASSERT_NE(p, nullptr);
  // One polygon through four vertices is stored as its vertex count followed by the indices, so
  // the length is 1 + 4 = 5.
  ASSERT_EQ(p->conn_length, 5);
  EXPECT_EQ(std::vector<JIX_LONG>(p->conn, p->conn + 5), (std::vector<JIX_LONG>{4, 0, 1, 2, 3}));
  // The mask is compared as a whole, not bit by bit. The cache therefore owns exactly the three
  // arrays it had to make itself, and the vertex array stays with the caller.
  EXPECT_EQ(p->ownership, static_cast<JIX_ULONG>(JIX_MESA_POLY_OWN_CONN | JIX_MESA_POLY_OWN_NORMALS |
                                                 JIX_MESA_POLY_OWN_FACET_NORMALS));
  ASSERT_NE(p->normals, nullptr);
  ASSERT_NE(p->facet_normals, nullptr);
  // Index 3 * i + 2 is the z component of normal i. Only its sign is checked, so the test does not
  // depend on the length of the computed normals.
  for (int i = 0; i < 4; ++i) EXPECT_GT(p->normals[3 * i + 2], 0.0f);
  EXPECT_GT(p->facet_normals[2], 0.0f);
  // Two-dimensional vertices: neither vertex nor facet normals.
  std::vector<float> flat = {0, 0, 1, 0, 1, 1};
  JIX_GL_POLYGON_CACHE *q = create(mesh(flat, 2, nullptr));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->normals, nullptr);
  EXPECT_EQ(q->facet_normals, nullptr);
  // Given normals are borrowed: destroying the cache leaves them (a free
  // of this stack array would fail under the sanitizers).
  float given[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  JIX_DS_POLYGON_DESC d = mesh(square, 3, nullptr);
  d.normals = given;
  JIX_GL_POLYGON_CACHE *r = create(d);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->normals, given);
  EXPECT_FALSE(r->ownership & JIX_MESA_POLY_OWN_NORMALS);
}

// The immediate path: no OpenGL block, so no buffer objects.
TEST_F(GlPolygon, StripHintsJoinTrianglesUnlessPartColoursAreGiven) {
  std::vector<float> v = {0, 0, 10, 0, 0, 10, 10, 10};
  // Two triangles, 0 1 2 and 2 1 3, that share the edge between vertices 1 and 2. This is what
  // allows them to be joined into one strip.
  std::vector<JIX_LONG> conn = {3, 0, 1, 2, 3, 2, 1, 3};
  std::vector<UCHAR> hints = {3, 0, 0, 0, 4, 0, 0, 0};
  JIX_DS_POLYGON_DESC d = mesh(v, 2, &conn);
  d.hints = hints.data();
  // Created before part_colors is set in the same description, so the two caches differ in nothing
  // but the part colours. Any difference in how they draw comes from those.
  JIX_GL_POLYGON_CACHE *strip = create(d);
  UCHAR colours[6] = {255, 0, 0, 0, 0, 255};
  JIX_GR_COLOR part{};
  part.count = 2;
  part.c.vector = colours;
  d.part_colors = &part;
  JIX_GL_POLYGON_CACHE *parts = create(d);
  ASSERT_TRUE(strip && parts);
  jixtest::GlRecording rec;
  draw(strip);
  // 9 is GL_POLYGON and 5 is GL_TRIANGLE_STRIP. Four vertices are enough for both triangles,
  // because the second one reuses 1 and 2 and adds only vertex 3.
  EXPECT_EQ(rec.named("Begin"), (Calls{"Begin(9)", "Begin(5)"}));
  EXPECT_EQ(rec.named("Vertex3f"),
            (Calls{"Vertex3f(0, 0, 0)", "Vertex3f(10, 0, 0)", "Vertex3f(0, 10, 0)", "Vertex3f(10, 10, 0)"}));
  EXPECT_TRUE(rec.named("Normal3f").empty());  // 2-D: no normals
  rec.calls.clear();
  draw(parts);
  // A strip cannot keep the two parts apart by colour, so no Begin(5) may appear here: each
  // triangle is drawn as a polygon, with its part colour set once.
  EXPECT_EQ(rec.named("Begin"), (Calls{"Begin(9)", "Begin(9)", "Begin(9)"}));
  EXPECT_EQ(rec.named("Color4ub"), (Calls{"Color4ub(255, 0, 0, 255)", "Color4ub(0, 0, 255, 255)"}));
  // The end state.
  const Calls &all = rec.calls;
  // The last seven calls turn off normalizing (2977), colour material (2903), blending (3042) and
  // the alpha test (3008), then restore line width, filled polygon mode and the full depth range.
  // Whatever is drawn next relies on finding this state.
  EXPECT_EQ(Calls(all.end() - 7, all.end()),
            (Calls{"Disable(2977)", "Disable(2903)", "Disable(3042)", "Disable(3008)", "LineWidth(1)",
                   "PolygonMode(1032, 6914)", "DepthRange(0, 1)"}));
}

TEST_F(GlPolygon, QualityZeroDrawsOnePixelOutlinesUntexturedAndUnlit) {
  std::vector<float> v = {0, 0, 10, 0, 0, 10};
  JIX_GL_POLYGON_CACHE *p = create(mesh(v, 2, nullptr));
  ctx_->quality = 0;
  // Colours are packed with red in the lowest byte: 0x99 = 153 is red, 0x66 = 102 green and 0x33 =
  // 51 blue, which gives the Color4ub(153, 102, 51, 255) expected below.
  ctx_->color = 0x00336699;
  ctx_->line_width = 3;
  jixtest::GlRecording rec;
  draw(p);
  const Calls head(rec.calls.begin(), rec.calls.begin() + 11);
  // The order matters: the filled mode (6914) is set first and then overridden by the line mode
  // (6913). Flat shading (7424) follows, and texturing (3553), blending, lighting (2896) and the
  // alpha test go off before the width is forced to 1.
  EXPECT_EQ(head, (Calls{"Enable(2977)", "Disable(2903)", "Materialfv(1032, 5634, p)", "PolygonMode(1032, 6914)",
                         "PolygonMode(1032, 6913)", "ShadeModel(7424)", "Disable(3553)", "Disable(3042)",
                         "Disable(2896)", "Disable(3008)", "LineWidth(1)"}));
  EXPECT_EQ(rec.calls[11], "Color4ub(153, 102, 51, 255)");
  // The forced width of 1 must not leak out of the draw, so the last width issued is the context's
  // own 3.
  EXPECT_EQ(rec.named("LineWidth").back(), "LineWidth(3)");
}

TEST_F(GlPolygon, FlatShadingGivesEachPolygonItsFirstVertexColourInsideStrips) {
  std::vector<float> v = {0, 0, 10, 0, 0, 10, 10, 10};
  std::vector<JIX_LONG> conn = {3, 0, 1, 2, 3, 2, 1, 3};
  std::vector<UCHAR> hints = {3, 0, 0, 0, 4, 0, 0, 0};
  UCHAR colours[12] = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
  JIX_GR_COLOR vc{};
  vc.count = 4;
  vc.c.vector = colours;
  JIX_DS_POLYGON_DESC d = mesh(v, 2, &conn);
  d.hints = hints.data();
  d.vert_colors = &vc;
  JIX_GL_POLYGON_CACHE *p = create(d);
  ctx_->shading = 0;
  jixtest::GlRecording rec;
  draw(p);
  Calls emitted;
  // rfind with position 0 tests for a prefix. Colours and vertices are gathered into one list
  // because their relative order is the point here, and separate lists by name would lose it.
  for (const std::string &c : rec.calls)
    if (c.rfind("Color4ub", 0) == 0 || c.rfind("Vertex3f", 0) == 0) emitted.push_back(c);
  // In a strip, OpenGL flat-shades a triangle with the colour current at its last vertex. The
  // colour of a triangle's first vertex is therefore issued just before the vertex that completes
  // it: 10 (vertex 0) before vertex 2, and 30 (vertex 2, first in 2 1 3) before vertex 3.
  EXPECT_EQ(emitted, (Calls{"Vertex3f(0, 0, 0)", "Vertex3f(10, 0, 0)", "Color4ub(10, 0, 0, 255)",
                            "Vertex3f(0, 10, 0)", "Color4ub(30, 0, 0, 255)", "Vertex3f(10, 10, 0)"}));
  // Smooth: every vertex its own colour.
  ctx_->shading = 1;
  rec.calls.clear();
  draw(p);
  EXPECT_EQ(rec.named("Color4ub"), (Calls{"Color4ub(10, 0, 0, 255)", "Color4ub(20, 0, 0, 255)",
                                          "Color4ub(30, 0, 0, 255)", "Color4ub(40, 0, 0, 255)"}));
}

TEST_F(GlPolygon, AHiddenPolygonStillAdvancesTheOrdinal) {
  std::vector<float> v = {0, 0, 10, 0, 0, 10};
  // The leading 0 is an empty polygon that uses up neither a colour nor a hide flag: the first
  // triangle still gets colour 1 and flag 0. The -1 ends the list, so the fourth triangle is not
  // reached.
  std::vector<JIX_LONG> conn = {0, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, -1, 3, 0, 1, 2};
  UCHAR colours[9] = {1, 0, 0, 2, 0, 0, 3, 0, 0};
  JIX_GR_COLOR part{};
  part.count = 3;
  part.c.vector = colours;
  UCHAR hide[2] = {0, 1};  // the last flag holds for the rest
  JIX_DS_POLYGON_DESC d = mesh(v, 2, &conn);
  d.part_colors = &part;
  d.hide = hide;
  d.hide_count = 2;
  JIX_GL_POLYGON_CACHE *p = create(d);
  jixtest::GlRecording rec;
  draw(p);
  EXPECT_EQ(rec.named("Color4ub"), (Calls{"Color4ub(1, 0, 0, 255)"}));
  // The flags are changed in place, without an update of the cache. The second draw sees them
  // because the cache reads the caller's array, which must therefore outlive it.
  hide[0] = 1;  // hide only the first: the others keep colours 2 and 3
  hide[1] = 0;
  rec.calls.clear();
  draw(p);
  EXPECT_EQ(rec.named("Color4ub"), (Calls{"Color4ub(2, 0, 0, 255)", "Color4ub(3, 0, 0, 255)"}));
}

// The buffer-object path on EGL.
TEST_F(GlPolygon, GroupsSortByColourAndPrimitiveAndFollowTheStyle) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {0, 0, 10, 0, 10, 10, 0, 10, 5, 15, 20, 20, 30, 20, 30, 30, 20, 30};
  // Five faces with 3, 4, 5, 3 and 4 vertices. The part colours make the first three red and the
  // last two blue.
  std::vector<JIX_LONG> conn = {3, 0, 1, 2, 4, 0, 1, 2, 3, 5, 0, 1, 4, 2, 3, 3, 5, 6, 7, 4, 5, 6, 7, 8};
  UCHAR colours[15] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
  JIX_GR_COLOR part{};
  part.count = 5;
  part.c.vector = colours;
  JIX_DS_POLYGON_DESC d = mesh(v, 2, &conn);
  JIX_GL_POLYGON_CACHE *plain = create(d);
  d.part_colors = &part;
  JIX_GL_POLYGON_CACHE *coloured = create(d);
  ASSERT_TRUE(plain && coloured);
  draw(plain);
  ASSERT_EQ(plain->buffers_built, 1);
  // The four-sided faces go in as the two triangles of their fans.
  EXPECT_EQ(primitives(plain), (std::vector<GLenum>{GL_TRIANGLES, GL_POLYGON}));
  const JIX_GL_POLY_GROUP *tri = plain->groups;
  EXPECT_EQ(tri->members, 4);
  // Two triangles give 3 indices each, and two four-sided faces give 6 each as two triangles, so
  // 18 in all. The pentagon is not split and goes to a group of its own.
  EXPECT_EQ(tri->capacity, 2 * 3 + 2 * 6);
  const JIX_GL_POLY_GROUP *pentagon = tri->next;
  EXPECT_EQ(pentagon->count_fill, 1);
  EXPECT_EQ(pentagon->counts[0], 5);
  EXPECT_EQ(tri->indices, nullptr);  // freed once uploaded
  draw(coloured);
  // Groups are split by colour first: the red triangles, the red pentagon, then the blue
  // triangles. The keys checked below are the red byte of the first group and the blue byte of the
  // third.
  EXPECT_EQ(primitives(coloured), (std::vector<GLenum>{GL_TRIANGLES, GL_POLYGON, GL_TRIANGLES}));
  EXPECT_EQ(coloured->groups->key[0], 255);
  EXPECT_EQ(coloured->groups->next->next->key[2], 255);
  // Stencil fill: everything in polygon groups.
  ctx_->stencil_fill = 1;
  // A new cache is made after the switch, so its groups are built for stencil filling from the
  // start. All five faces then stay whole in a single group.
  JIX_GL_POLYGON_CACHE *stencilled = create(mesh(v, 2, &conn));
  draw(stencilled);
  EXPECT_EQ(primitives(stencilled), (std::vector<GLenum>{GL_POLYGON}));
  EXPECT_EQ(stencilled->groups->members, 5);
  ctx_->stencil_fill = 0;
  // Filled, then lines (closed outlines: 2 n indices), then filled again.
  ctx_->style = 1;
  draw(plain);
  EXPECT_EQ(primitives(plain), (std::vector<GLenum>{GL_LINES}));
  // A face with n corners has n edges of two indices each, so 2 * 19 = 38. Edges that two faces
  // have in common are not merged.
  EXPECT_EQ(plain->groups->capacity, 2 * (3 + 4 + 5 + 3 + 4));
  EXPECT_EQ(plain->group_style, 1);
  ctx_->style = 2;
  draw(plain);
  EXPECT_EQ(primitives(plain), (std::vector<GLenum>{GL_TRIANGLES, GL_POLYGON}));
  // OpenGL keeps an error until it is read, so this one check at the end covers the calls of the
  // whole test.
  EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPolygon, CachesWithOneVertexDataKeyShareOneBuffer) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  std::vector<float> v = {0, 0, 10, 0, 0, 10};
  JIX_DS_POLYGON_DESC d = mesh(v, 2, nullptr);
  // A key other than 0 lets caches with the same vertices find each other's buffer. Each of the
  // two draws takes a reference, hence the count of 2 below.
  d.data_id = 77;
  JIX_GL_POLYGON_CACHE *a = create(d);
  JIX_GL_POLYGON_CACHE *b = create(d);
  draw(a);
  draw(b);
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx_);
  JIX_GL_VERTEX_BUFFER *shared = JIX_GLFindVertexBuffer(ctx_, 77);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->references, 2);
  EXPECT_EQ(a->vertex_buffer, 0u);  // neither made its own
  // The name is copied out now, because the entry is no longer listed after the last release and
  // must not be read then.
  const GLuint name = shared->name;
  // Both caches are destroyed by hand below, so the fixture's list is emptied first to keep them
  // from being destroyed a second time.
  made_.clear();
  table_->DestroyPolygon(ctx_, a, MSG_RET, nullptr);
  EXPECT_TRUE(e->glIsBuffer(name));
  EXPECT_EQ(JIX_GLFindVertexBuffer(ctx_, 77)->references, 1);
  table_->DestroyPolygon(ctx_, b, MSG_RET, nullptr);
  // The first destroy only lowered the count to 1 and left the buffer alive. This last one deletes
  // the buffer object as well as its entry.
  EXPECT_FALSE(e->glIsBuffer(name));
  EXPECT_EQ(JIX_GLFindVertexBuffer(ctx_, 77), nullptr);
  // A key that is not listed, or 0, changes nothing.
  JIX_GLReleaseVertexBuffer(ctx_, 12345, 1, MSG_RET, nullptr);
  JIX_GLReleaseVertexBuffer(ctx_, 0, 1, MSG_RET, nullptr);
}

TEST_F(GlPolygon, StencilFillCoversExactlyTheInsideOfAConcavePolygon) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  // An arrow head pointing up: the notch between (10, 5), (20, 20) and
  // (30, 5) lies outside.
  std::vector<float> v = {10, 5, 20, 35, 30, 5, 20, 20};
  ctx_->stencil_fill = 1;
  ctx_->color = 0x0000FF00;
  JIX_GL_POLYGON_CACHE *p = create(mesh(v, 2, nullptr));
  auto inside = [](double x, double y) {
    // Inside the triangle (10,5)-(20,35)-(30,5) and not inside (10,5)-(20,20)-(30,5).
    auto side = [](double ax, double ay, double bx, double by, double x, double y) {
      // The cross product of the edge a to b with the vector from a to the point: positive when
      // the point lies to the left of the edge.
      return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    };
    // The corners run counterclockwise, so a point is inside when all three sides are positive.
    // (20, 25) is in the big triangle but gives -50 against the notch edge (30, 5)-(20, 20), so it
    // counts as inside. (20, 10) is positive for all edges of both triangles and counts as
    // outside.
    const bool big = side(10, 5, 30, 5, x, y) > 0 && side(30, 5, 20, 35, x, y) > 0 && side(20, 35, 10, 5, x, y) > 0;
    const bool notch = side(10, 5, 30, 5, x, y) > 0 && side(30, 5, 20, 20, x, y) > 0 &&
                       side(20, 20, 10, 5, x, y) > 0;
    return big && !notch;
  };
  struct Path {
    const char *name;
    int quality;  // 2: buffer objects; 1: immediate
  };
  for (const Path path : {Path{"buffers", 2}, Path{"immediate", 1}}) {
    // Without the clear, the second path would find the first one's green pixels and pass even if
    // it drew nothing. Depth and stencil are reset for the same reason.
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ctx_->quality = path.quality;
    draw(p);
    const std::vector<UCHAR> px = pixels();
    int wrong = 0, checked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const double cx = x + 0.5, cy = y + 0.5;
        // Pixels within a pixel of an edge may go either way.
        bool near = false;
        for (double dx : {-0.9, 0.9})
          for (double dy : {-0.9, 0.9}) near = near || inside(cx + dx, cy + dy) != inside(cx, cy);
        if (near) continue;
        ++checked;
        // Four bytes per pixel, rows of 40, green at offset 1: pixel (20, 25) is read at (25 * 40
        // + 20) * 4 + 1 = 4081.
        const bool green = px[(static_cast<std::size_t>(y) * 40 + x) * 4 + 1] == 255;
        if (green != inside(cx, cy)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << path.name;
    // Of the 1600 pixels more than 1000 must really have been compared, so that skipping those
    // near an edge cannot empty the test.
    EXPECT_GT(checked, 1000) << path.name;
    EXPECT_FALSE(gl().IsEnabled(GL_STENCIL_TEST)) << path.name;
  }
}

TEST_F(GlPolygon, TheSetUpFollowsTheColourModelAlphaAndTransform) {
  std::vector<float> v = {0, 0, 10, 0, 0, 10};
  UCHAR indices[3] = {1, 2, 5};
  JIX_GR_COLOR vc{};
  vc.flags = JIX_GR_COLOR_F_INDEX;
  vc.count = 3;
  vc.c.vector = indices;
  JIX_DS_POLYGON_DESC d = mesh(v, 2, nullptr);
  d.vert_colors = &vc;
  JIX_GL_POLYGON_CACHE *coloured = create(d);
  JIX_GL_POLYGON_CACHE *plain = create(mesh(v, 2, nullptr));
  JIX_ULONG map[4] = {40, 41, 42, 43};
  auto count = [](const jixtest::GlRecording &rec, const std::string &call) {
    return std::count(rec.calls.begin(), rec.calls.end(), call);
  };
  {
    // Indexed colour: no colour material, no blending, indices through
    // the map (5 is past it: nothing for that vertex).
    jixtest::GlRecording rec;
    ctx_->color_model = 1;
    ctx_->index_table = map;
    ctx_->n_colors = 4;
    ctx_->alpha = 0.5f;
    draw(coloured);
    EXPECT_EQ(count(rec, "Enable(2903)"), 0);
    EXPECT_EQ(count(rec, "Enable(3042)"), 0);
    EXPECT_EQ(rec.named("Indexf"), (Calls{"Indexf(41)", "Indexf(42)"}));
    // The context is shared with the cases below, and map is a local array, so the pointer to it
    // is taken out again before the test ends.
    ctx_->color_model = 0;
    ctx_->index_table = nullptr;
    ctx_->n_colors = 0;
  }
  struct AlphaCase {
    float alpha;
    long blends;
  };
  for (const AlphaCase k : {AlphaCase{1.0f, 0}, AlphaCase{0.5f, 1}}) {
    jixtest::GlRecording rec;
    ctx_->alpha = k.alpha;
    ctx_->color = 0x000000FF;
    draw(plain);
    EXPECT_EQ(count(rec, "Enable(3042)"), k.blends) << k.alpha;
    EXPECT_EQ(count(rec, "BlendFunc(770, 771)"), k.blends) << k.alpha;
    if (k.blends) {
      // 0.5 * 255 = 127.5 is rounded up to 128. An alpha of 1 neither enables blending nor sets a
      // blend function.
      EXPECT_EQ(rec.named("Color4ub")[0], "Color4ub(255, 0, 0, 128)");
    }
  }
  ctx_->alpha = 1.0f;
  {
    // Software transform: 2-D points become 3-D points after the matrix
    // manager's matrix; no normals even with lighting.
    double *m = ctx_->mm->current->top->matrix;
    // The matrix belongs to the context's matrix manager. Elements 12 to 14 hold the translation,
    // which moves (10, 0) to (110, 200, 3); they are saved so that they can be put back.
    const double saved[3] = {m[12], m[13], m[14]};
    m[12] = 100;
    m[13] = 200;
    m[14] = 3;
    ctx_->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
    jixtest::GlRecording rec;
    draw(plain);
    EXPECT_EQ(rec.named("Vertex3f"),
              (Calls{"Vertex3f(100, 200, 3)", "Vertex3f(110, 200, 3)", "Vertex3f(100, 210, 3)"}));
    ctx_->flags |= JIX_DS_CTX_F_LIGHTING;
    rec.calls.clear();
    draw(plain);
    EXPECT_TRUE(rec.named("Normal3f").empty());
    EXPECT_EQ(count(rec, "Enable(2896)"), 1);  // lighting back on at the end
    ctx_->flags &= ~(JIX_DS_CTX_F_SOFT_MATRIX | JIX_DS_CTX_F_LIGHTING);
    m[12] = saved[0];
    m[13] = saved[1];
    m[14] = saved[2];
  }
}

// The entry in the extension table is a plain function pointer and cannot carry a capture, so the
// recorder reaches its list through this global. While it is null, calls are dropped.
std::vector<std::string> *g_multi = nullptr;
// Writes one call as unit:s,t, counting units from GL_TEXTURE0 and cutting the values to integers:
// (1, 2) on the first unit becomes "0:1,2".
void record_multi(GLenum unit, const GLfloat *st) {
  if (g_multi)
    g_multi->push_back(std::to_string(unit - GL_TEXTURE0) + ":" + std::to_string(static_cast<int>(st[0])) + "," +
                       std::to_string(static_cast<int>(st[1])));
}

TEST_F(GlPolygon, ExtraTextureCoordinateSetsNeedAUnitAndEnoughValues) {
  if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  run("p = OBJ_NEW('JIXgrPolygon', [0, 10, 0], [0, 0, 10])");
  run("p->SetMultiTextureCoord, 0, [[1, 2], [3, 4], [5, 6]]");
  run("p->SetMultiTextureCoord, 1, [[7, 7], [7, 7]]");           // too few values
  run("p->SetMultiTextureCoord, 64, [[8, 8], [8, 8], [8, 8]]");  // no such unit
  // The polygon object holds the list of coordinate sets and the description only passes on its
  // handle, so the object is destroyed after the draw.
  const JIX_HVID list = jix::gr_graphic_part(hv_of("p"))->hvidmultitexturelist;
  ASSERT_NE(list, 0u);
  std::vector<float> v = {0, 0, 10, 0, 0, 10};
  JIX_DS_POLYGON_DESC d = mesh(v, 2, nullptr);
  d.multi_texture_list = static_cast<JIX_LONG>(list);
  JIX_GL_POLYGON_CACHE *p = create(d);
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx_);
  const auto real = e->glMultiTexCoord2fv;
  std::vector<std::string> calls;
  g_multi = &calls;
  e->glMultiTexCoord2fv = record_multi;
  draw(p);
  // The real entry goes back before anything is checked, since the table belongs to the context
  // and calls is a local that g_multi must not outlive.
  e->glMultiTexCoord2fv = real;
  g_multi = nullptr;
  EXPECT_EQ(calls, (std::vector<std::string>{"0:1,2", "0:3,4", "0:5,6"}));
  EXPECT_EQ(p->buffers_built, 0);  // sets are drawn in immediate mode
  run("OBJ_DESTROY, p");
}

}  // namespace
