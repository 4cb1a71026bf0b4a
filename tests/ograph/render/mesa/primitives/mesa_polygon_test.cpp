// The software renderer's polygon cache and polygon drawing, drawn into a
// 64 x 64 off-screen RGBA context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "jix_export.h"
#include "ograph/render/mesa/primitives/mesa_polygon.hpp"
#include "ograph/render/mesa/mesa_state.hpp"
#include "runtime/memory/memory.hpp"
#include "support/osmesa_context.hpp"

namespace {

// Laid out as 0xAABBGGRR to match what gl.pixel returns, so red is the low byte and blue the
// third.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The own bits name the caller's arrays that the record takes over. Each record made here has to
// go back through JIX_MesaDestroyPolygon, or the memory counts checked below no longer balance.
JIX_MESA_POLYGON_CACHE *create(JIX_DS_POLYGON_DESC &d, JIX_ULONG own = 0) {
  return static_cast<JIX_MESA_POLYGON_CACHE *>(JIX_MesaCreatePolygon(nullptr, &d, own, MSG_RET, nullptr));
}

// The descriptor only borrows the storage of v and conn, so both must outlive it and must not be
// resized while it is in use. Fifteen floats give five vertices. Without conn the pointer stays
// null and the creation generates a list.
JIX_DS_POLYGON_DESC desc3f(std::vector<float> &v, std::vector<JIX_LONG> *conn = nullptr) {
  JIX_DS_POLYGON_DESC d{};
  d.vertices = v.data();
  d.vertex_type = 0;
  d.dimension = 3;
  d.n_vertices = static_cast<JIX_LONG>(v.size() / 3);
  if (conn) {
    d.conn = conn->data();
    d.conn_length = static_cast<JIX_LONG>(conn->size());
  }
  return d;
}

// ---- Creation and destruction ----------------------------------------------

TEST(MesaPolygonCache, WithoutConnectivityOnePolygonThroughAllVertices) {
  std::vector<float> v = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 1.5f, 0, 0, 1, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  JIX_MESA_POLYGON_CACHE *c = create(d);
  ASSERT_NE(c, nullptr);
  // A group is its count followed by its indices, so five vertices take six elements.
  ASSERT_EQ(c->conn_length, 6);
  EXPECT_EQ(std::vector<JIX_LONG>(c->conn, c->conn + 6), (std::vector<JIX_LONG>{5, 0, 1, 2, 3, 4}));
  // The vertex array is absent from the flags because it still belongs to the caller.
  EXPECT_EQ(c->ownership, JIX_MESA_POLY_OWN_CONN | JIX_MESA_POLY_OWN_NORMALS | JIX_MESA_POLY_OWN_FACET_NORMALS);
  ASSERT_NE(c->facet_normals, nullptr);
  EXPECT_GT(c->facet_normals[2], 0.0f);  // counter-clockwise in x-y: +z
  // With a single facet, each vertex normal has only that facet to draw on, so the two agree
  // exactly.
  EXPECT_EQ(c->normals[2], c->facet_normals[2]);
  JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
}

TEST(MesaPolygonCache, CountsNonEmptyGroupsUpToTheEnd) {
  std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // One triangle, one empty group, then -1 as the end mark. The 9 behind it would claim nine
  // indices that the array does not hold, so it must not be taken for a count.
  std::vector<JIX_LONG> conn = {3, 0, 1, 2, 0, -1, 9};
  JIX_DS_POLYGON_DESC d = desc3f(v, &conn);
  const auto before = jix::mem_stats();
  JIX_MESA_POLYGON_CACHE *c = create(d);
  ASSERT_NE(c, nullptr);
  // A list given by the caller is used in place and stays out of the ownership flags.
  EXPECT_EQ(c->conn, conn.data());
  EXPECT_EQ(c->facet_normals[2], 1.0f);
  JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
  EXPECT_EQ(jix::mem_stats().current, before.current);
}

TEST(MesaPolygonCache, TwoDimensionalDataGetsNoNormals) {
  std::vector<float> v = {0, 0, 1, 0, 0, 1};
  // Value initialisation leaves vertex_type at 0, which means float; 1 means double.
  JIX_DS_POLYGON_DESC d{};
  d.vertices = v.data();
  d.dimension = 2;
  d.n_vertices = 3;
  JIX_MESA_POLYGON_CACHE *c = create(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->normals, nullptr);
  EXPECT_EQ(c->facet_normals, nullptr);
  EXPECT_EQ(c->ownership, JIX_MESA_POLY_OWN_CONN);
  JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
}

TEST(MesaPolygonCache, CallersNormalsAndColoursAreKeptAsGiven) {
  std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // These are deliberately far from unit length and differ from the true +z normal, so recomputing
  // or normalising them would show.
  std::vector<float> normals = {9, 9, 9, 8, 8, 8, 7, 7, 7};
  // With count left at 0 the single colour sits in c.rgba. The drawing tests set count and point
  // c.vector at a list instead.
  JIX_GR_COLOR part{};
  part.c.rgba[0] = 200;
  JIX_DS_POLYGON_DESC d = desc3f(v);
  d.normals = normals.data();
  d.part_colors = &part;
  JIX_MESA_POLYGON_CACHE *c = create(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->normals, normals.data());
  EXPECT_EQ(c->normals[0], 9.0f);
  EXPECT_EQ(c->ownership & JIX_MESA_POLY_OWN_NORMALS, 0u);
  EXPECT_EQ(c->has_part_colors, 1);
  EXPECT_EQ(c->part_colors.c.rgba[0], 200);
  EXPECT_EQ(c->has_vert_colors, 0);
  JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
}

TEST(MesaPolygonCache, DestroyFreesExactlyWhatIsOwned) {
  std::vector<float> v = {0, 0, 1, 0, 0, 1};
  std::vector<JIX_LONG> conn = {3, 0, 1, 2};
  JIX_DS_POLYGON_DESC d{};
  d.vertices = v.data();
  d.dimension = 2;
  d.n_vertices = 3;
  d.conn = conn.data();
  d.conn_length = 4;
  const auto before = jix::mem_stats();
  JIX_MESA_POLYGON_CACHE *c = create(d);
  ASSERT_NE(c, nullptr);
  // Connectivity comes from the caller and 2-D data gets no normals, so nothing is left for the
  // record to own.
  EXPECT_EQ(c->ownership, 0u);
  EXPECT_EQ(JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr), 1);
  // The one free is the record itself. The counter was read before the creation, so a temporary
  // freed in there would show up as well.
  EXPECT_EQ(jix::mem_stats().num_free - before.num_free, 1);
  // Owned arrays made by the caller go with the record.
  auto *verts = static_cast<float *>(JIX_MemAllocMSG_RET(sizeof(float) * 6, "t"));
  std::memcpy(verts, v.data(), sizeof(float) * 6);
  // One byte for each connectivity element: the count and three indices. Both arrays come from the
  // library's allocator because the destruction hands them back to it.
  auto *hints = static_cast<UCHAR *>(JIX_MemAllocMSG_RET(4, "t"));
  std::memset(hints, 0, 4);
  d.vertices = verts;
  d.hints = hints;
  // From here the record owns verts and hints; the pointers left in d dangle once it is destroyed.
  c = create(d, JIX_MESA_POLY_OWN_VERTICES | JIX_MESA_POLY_OWN_HINTS);
  ASSERT_NE(c, nullptr);
  JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
  // The baseline dates from before the first creation, so this covers both records and the two
  // arrays.
  EXPECT_EQ(jix::mem_stats().current, before.current);
}

// The number, counted from 1, of the allocation that is to fail. Zero never matches, because the
// counter is raised before it is compared.
int g_fail_at = 0;
int g_calls = 0;
void *failing_alloc(size_t n, const char *what, int action, JIX_ERRSTATE *es) {
  if (++g_calls == g_fail_at) {
    // A request no allocator can meet: reported as the allocator reports,
    // and nothing given back.
    return JIX_MemAllocErrstate(SIZE_MAX, what, action, es);
  }
  return JIX_MemAllocErrstate(n, what, action, es);
}

TEST(MesaPolygonCache, AFailedAllocationFreesWhatTheCreationMade) {
  std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  // Record, connectivity, vertex normals, facet normals.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    g_fail_at = n;
    // The count has to restart for each round, or the chosen call would already lie in the past.
    g_calls = 0;
    jix::mesa::set_polygon_allocator(failing_alloc);
    const auto before = jix::mem_stats();
    JIX_ERRSTATE es{};
    void *c = JIX_MesaCreatePolygon(nullptr, &d, 0, MSG_SUPPRESS, &es);
    // The allocator is a global setting, so it is put back straight after the call and before
    // anything is checked.
    jix::mesa::set_polygon_allocator(nullptr);
    EXPECT_EQ(c, nullptr);
    // MSG_SUPPRESS still leaves the failure in the error state, which is how the caller learns of
    // it.
    EXPECT_NE(es.global_code, 0);
    // In round 4 the record, the connectivity and the vertex normals already exist when the facet
    // normals fail, and all three must be given back.
    EXPECT_EQ(jix::mem_stats().current, before.current);
  }
}

// ---- Drawing -----------------------------------------------------------------

class MesaPolygonDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
    // missing context.
    ASSERT_TRUE(gl.ok());
    ctx = gl.context();
    ctx->alpha = 1.0f;
    ctx->color = kRed;
    // Style 0 draws points, 1 outlines and 2 filled polygons; 16 and 17 are points and lines with
    // hidden-line removal.
    ctx->style = 2;
    ctx->quality = 2;
    ctx->shading = 0;
    ctx->line_width = 1;
    // The hidden-line fill uses this colour. Blue keeps it apart from both the black background
    // and the red lines.
    ctx->erase_color = kBlue;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, and the depth range leaves room for the z values of 1 and -1 used
    // below.
    glOrtho(0, 64, 0, 64, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl.clear(0, 0, 0, 1);
  }
  // The cache is built afresh on each call, so a change to the descriptor between two draws takes
  // effect. A failed assertion here leaves only this helper, not the test that called it.
  void draw(JIX_DS_POLYGON_DESC &d) {
    JIX_MESA_POLYGON_CACHE *c = create(d);
    ASSERT_NE(c, nullptr);
    // The atom sets its colour through the colour slot before it draws.
    JIX_MesaSetColor(ctx, ctx->color, 0);
    JIX_MesaDrawPolygon(ctx, c, MSG_RET, nullptr);
    JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
    gl.finish();
  }
  // The framework constructs a new fixture for each test, so GL state left behind by one test does
  // not reach the next. ctx points into this object and is not owned.
  jixtest::OsMesaContext gl{64, 64};
  JIX_DS_CONTEXT *ctx = nullptr;
};

// A 4 x 3 grid of vertices (x 8, 24, 40, 56; y 8, 28, 48) at z 0.
std::vector<float> grid() {
  std::vector<float> v;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col) v.insert(v.end(), {8.0f + 16 * col, 8.0f + 20 * r, 0.0f});
  return v;
}

struct HintCase {
  const char *name;
  std::vector<JIX_LONG> conn;
  std::vector<UCHAR> codes;  // one per group
};

TEST_F(MesaPolygonDraw, StripHintsGiveThePixelsOfSeparatePolygons) {
  // Vertex k = row * 4 + column.
  const std::vector<HintCase> cases = {
      // One row of quadrilaterals: i0 i1 on the bottom, i3 i2 on the top,
      // each continuing one sharing i0 with i1 and i3 with i2 before.
      {"quad strip", {4, 0, 1, 5, 4, 4, 1, 2, 6, 5, 4, 2, 3, 7, 6}, {1, 2, 2}},
      // The strip 4, 0, 5, 1, 6, 2 as its four triangles in drawing order.
      {"triangle strip", {3, 4, 0, 5, 3, 5, 0, 1, 3, 5, 1, 6, 3, 6, 1, 2}, {3, 4, 4, 4}},
      {"triangle fan", {3, 5, 0, 1, 3, 5, 1, 2, 3, 5, 2, 6, 3, 5, 6, 10}, {5, 6, 6, 6}},
  };
  for (const HintCase &hc : cases) {
    SCOPED_TRACE(hc.name);
    std::vector<float> v = grid();
    std::vector<JIX_LONG> conn = hc.conn;
    // Hints run parallel to the connectivity, element for element; the strip code of a group sits
    // at the position of its count.
    std::vector<UCHAR> hints(conn.size(), 0);
    JIX_DS_POLYGON_DESC d = desc3f(v, &conn);
    gl.clear(0, 0, 0, 1);
    draw(d);
    const std::vector<uint8_t> plain = gl.pixels();
    // Guards the comparison below, which two empty images would also pass.
    ASSERT_GT(gl.count_not(kBlack), 200);
    size_t at = 0;
    // Steps from count to count: groups of four put codes at 0, 5 and 10, groups of three at 0, 4,
    // 8 and 12. The first code of each case starts a strip or fan and the following ones continue
    // it.
    for (UCHAR code : hc.codes) {
      hints[at] = code;
      at += static_cast<size_t>(conn[at]) + 1;
    }
    d.hints = hints.data();
    gl.clear(0, 0, 0, 1);
    draw(d);
    // Compared byte for byte, so even one edge pixel lost or gained by joining the polygons fails.
    EXPECT_EQ(gl.pixels(), plain);
  }
}

TEST_F(MesaPolygonDraw, SmoothStripsKeepTheVertexColours) {
  std::vector<float> v = grid();
  std::vector<JIX_LONG> conn = {4, 0, 1, 5, 4, 4, 1, 2, 6, 5, 4, 2, 3, 7, 6};
  std::vector<UCHAR> colours(12 * 3);
  // Vertex 11 gets red 220 and green 35, so no value wraps in a byte and each vertex has a colour
  // of its own.
  for (int i = 0; i < 12; ++i) {
    colours[3 * i] = static_cast<UCHAR>(20 * i);
    colours[3 * i + 1] = static_cast<UCHAR>(255 - 20 * i);
    colours[3 * i + 2] = 77;
  }
  JIX_GR_COLOR vc{};
  vc.count = 12;
  vc.c.vector = colours.data();
  JIX_DS_POLYGON_DESC d = desc3f(v, &conn);
  d.vert_colors = &vc;
  ctx->shading = 1;
  draw(d);
  const std::vector<uint8_t> plain = gl.pixels();
  std::vector<UCHAR> hints(conn.size(), 0);
  hints[0] = 1;
  hints[5] = 2;
  hints[10] = 2;
  d.hints = hints.data();
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.pixels(), plain);
  // The pixel centre is 1.5 units from vertex 0 each way. Red gains 20 over 16 units in x and 80
  // over 20 units in y, about 8 in all, which stays within the tolerance of 12.
  const uint32_t p = gl.pixel(9, 9);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0, 12);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 255, 12);
}

TEST_F(MesaPolygonDraw, StencilMethodLeavesOverlapsEmpty) {
  // Squares 8..40 and 24..56 overlap in 24..40.
  std::vector<float> v = {8, 8, 0, 40, 8, 0, 40, 40, 0, 8, 40, 0, 24, 24, 0, 56, 24, 0, 56, 56, 0, 24, 56, 0};
  std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
  JIX_DS_POLYGON_DESC d = desc3f(v, &conn);
  // Switched on here so that the check at the end can tell whether the stencil passes give the
  // depth test back.
  glEnable(GL_DEPTH_TEST);
  draw(d);
  EXPECT_EQ(gl.pixel(30, 30), kRed);
  ctx->stencil_fill = 1;
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.pixel(12, 12), kRed);
  EXPECT_EQ(gl.pixel(50, 50), kRed);
  // Covered by both squares, so the stencil method leaves it out; (12, 12) and (50, 50) are
  // covered once.
  EXPECT_EQ(gl.pixel(30, 30), kBlack);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glDisable(GL_DEPTH_TEST);
}

TEST_F(MesaPolygonDraw, QualityZeroDrawsUnlitOutlines) {
  // The half puts the vertices on pixel centres, so the line at y 8.5 lights row 8 without
  // depending on rounding.
  std::vector<float> v = {8.5f, 8.5f, 0, 56.5f, 8.5f, 0, 56.5f, 56.5f, 0, 8.5f, 56.5f, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  ctx->shading = 1;
  for (int q : {2, 1, 0}) {
    SCOPED_TRACE(q);
    ctx->quality = q;
    gl.clear(0, 0, 0, 1);
    draw(d);
    EXPECT_EQ(gl.pixel(32, 32), q == 0 ? kBlack : kRed);
    EXPECT_EQ(gl.pixel(32, 8), kRed);
    // The query writes a front and a back mode, hence two elements. Drawing outlines must not
    // leave line mode set for later polygons.
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    // The shade model, unlike the polygon mode, is left as the draw set it: smooth needs both
    // shading 1 and quality 2.
    EXPECT_EQ(shade, q == 2 ? GL_SMOOTH : GL_FLAT);
  }
}

TEST_F(MesaPolygonDraw, FlatAndSmoothColouring) {
  // One quadrilateral, vertex 0 red and the rest green.
  std::vector<float> v = {8, 8, 0, 56, 8, 0, 56, 56, 0, 8, 56, 0};
  std::vector<UCHAR> colours = {255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  JIX_GR_COLOR vc{};
  vc.count = 4;
  vc.c.vector = colours.data();
  JIX_DS_POLYGON_DESC d = desc3f(v);
  d.vert_colors = &vc;
  ctx->quality = 2;
  ctx->shading = 0;
  draw(d);
  // The square covers 48 x 48 pixels, so 4096 - 2304 = 1792 are not red. GL takes the flat colour
  // of a GL_POLYGON from its first vertex but that of a quad from its last, so the choice of
  // primitive matters here.
  EXPECT_EQ(gl.count_not(kRed), 64 * 64 - 48 * 48);  // flat: the colour of vertex 0
  ctx->shading = 1;
  gl.clear(0, 0, 0, 1);
  draw(d);
  // The centre is 1.5 of 48 units from the green corner, so at most about 8 of 255 is left of the
  // red.
  EXPECT_LT(gl.pixel(54, 54) & 0xFF, 16u);
  EXPECT_GT((gl.pixel(54, 54) >> 8) & 0xFF, 240u);
  EXPECT_GT(gl.pixel(9, 9) & 0xFF, 200u);
}

TEST_F(MesaPolygonDraw, PartColoursAndHideFlagsFollowPolygonNumbers) {
  // Three squares side by side; the middle one is hidden; the second group
  // is empty and takes no number; the fourth holds an index out of range
  // and is drawn as nothing but still takes a number.
  std::vector<float> v = {2.5f,  8.5f, 0, 14.5f, 8.5f, 0, 14.5f, 20.5f, 0, 2.5f,  20.5f, 0,
                          22.5f, 8.5f, 0, 34.5f, 8.5f, 0, 34.5f, 20.5f, 0, 22.5f, 20.5f, 0,
                          42.5f, 8.5f, 0, 54.5f, 8.5f, 0, 54.5f, 20.5f, 0, 42.5f, 20.5f, 0};
  std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3, 0, 4, 4, 5, 6, 7, 4, 8, 9, 10, 99, 4, 8, 9, 10, 11};
  std::vector<UCHAR> colours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // Numbers run 0 for the left square, 1 for the middle, 2 for the bad group and 3 for the right.
  // Were the empty group counted, the middle square would be number 2 and show up blue; were the
  // bad one not counted, the right square would be blue instead of white.
  std::vector<UCHAR> hide = {0, 1, 0, 0};
  JIX_GR_COLOR pc{};
  pc.count = 4;
  pc.c.vector = colours.data();
  JIX_DS_POLYGON_DESC d = desc3f(v, &conn);
  d.part_colors = &pc;
  d.hide = hide.data();
  d.hide_count = 4;
  for (int style : {2, 1}) {
    SCOPED_TRACE(style);
    ctx->style = style;
    gl.clear(0, 0, 0, 1);
    draw(d);
    // Row 14 lies inside the squares, and row 8 is their bottom edge, the only one of the two that
    // an outline lights in these columns.
    const int y = style == 2 ? 14 : 8;
    EXPECT_EQ(gl.pixel(8, y), kRed);
    EXPECT_EQ(gl.pixel(28, y), kBlack);
    EXPECT_EQ(gl.pixel(48, y), kWhite);
  }
  // A hide list of one set byte hides everything.
  std::vector<UCHAR> all = {1};
  d.hide = all.data();
  // A single byte applies to all polygons rather than only to number 0.
  d.hide_count = 1;
  ctx->style = 2;
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.count_not(kBlack), 0);
}

TEST_F(MesaPolygonDraw, TwoDimensionalVerticesUseTwoComponents) {
  std::vector<float> v = {8, 8, 56, 8, 56, 56, 8, 56};
  JIX_DS_POLYGON_DESC d{};
  d.vertices = v.data();
  d.dimension = 2;
  d.n_vertices = 4;
  // The flag tells the renderer that lighting is in force. These vertices have no normals, so the
  // fill must still come out in plain red.
  ctx->flags |= JIX_DS_CTX_F_LIGHTING;
  draw(d);
  EXPECT_EQ(gl.count_not(kRed), 64 * 64 - 48 * 48);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));  // given back by the clean-up
  // The first draw left lighting on, so it is cleared to let the second start from the same state.
  glDisable(GL_LIGHTING);
  // The same numbers as doubles; reading them with the float stride would give a different shape.
  std::vector<double> vd(v.begin(), v.end());
  d.vertices = vd.data();
  d.vertex_type = 1;
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.count_not(kRed), 64 * 64 - 48 * 48);
  glDisable(GL_LIGHTING);
}

TEST_F(MesaPolygonDraw, SoftwareTransformMovesThePositions) {
  std::vector<float> v = {0, 0, 0, 16, 0, 0, 16, 16, 0, 0, 16, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  // The matrix is written directly into the renderer's own stack while GL's modelview stays at
  // identity, so any shift must come from the software transform.
  double *m = ctx->mm->current->top->matrix;
  std::memset(m, 0, sizeof(double) * 16);
  m[0] = m[5] = m[10] = m[15] = 1;
  // Storage is by columns, with the translation in elements 12 to 14. The square 0..16 moves to
  // 40..56, which takes in (48, 48) and leaves (8, 8) empty.
  m[12] = 40;
  m[13] = 40;
  ctx->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
  draw(d);
  EXPECT_EQ(gl.pixel(48, 48), kRed);
  EXPECT_EQ(gl.pixel(8, 8), kBlack);
}

TEST_F(MesaPolygonDraw, AlphaTurnsBlendingOnInRgbOnly) {
  std::vector<float> v = {8, 8, 0, 56, 8, 0, 56, 56, 0, 8, 56, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  ctx->alpha = 0.5f;
  ctx->color = 0xFFFFFFFFu;
  draw(d);
  const uint32_t p = gl.pixel(32, 32);
  // White at half alpha over black gives 0.5 * 255 = 127.5; the tolerance covers rounding either
  // way.
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// ---- Outlines and points -----------------------------------------------------

TEST_F(MesaPolygonDraw, OutlinesCloseAndBreak) {
  std::vector<float> v = {8.5f, 8.5f, 0, 40.5f, 8.5f, 0, 40.5f, 40.5f, 0, 8.5f, 40.5f, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  ctx->style = 1;
  draw(d);
  EXPECT_EQ(gl.pixel(24, 8), kRed);   // 0 -> 1
  EXPECT_EQ(gl.pixel(40, 24), kRed);  // 1 -> 2
  EXPECT_EQ(gl.pixel(8, 24), kRed);   // 3 -> 0, the closing edge
  EXPECT_EQ(gl.pixel(24, 24), kBlack);
  // Break after vertex 1: the edge 1 -> 2 is missing, the rest stays.
  std::vector<UCHAR> hints = {0, 0, 1, 0, 0};
  // The bytes line up with the generated list 4, 0, 1, 2, 3: entry 0 belongs to the count and
  // entry 2 to vertex 1. A set byte drops the edge that leaves its vertex.
  d.hints = hints.data();
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.pixel(24, 8), kRed);
  EXPECT_EQ(gl.pixel(40, 24), kBlack);
  EXPECT_EQ(gl.pixel(24, 40), kRed);
  // The closing edge leaves vertex 3, so a break at vertex 1 does not touch it.
  EXPECT_EQ(gl.pixel(8, 24), kRed);
  // Every vertex breaking: nothing at all.
  hints = {0, 1, 1, 1, 1};
  d.hints = hints.data();
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.count_not(kBlack), 0);
}

TEST_F(MesaPolygonDraw, PointsSkipBreakVertices) {
  std::vector<float> v = {8.5f, 8.5f, 0, 40.5f, 8.5f, 0, 40.5f, 40.5f, 0, 8.5f, 40.5f, 0};
  // Entries 2 and 4 stand for vertices 1 and 3, as entry 0 belongs to the count.
  std::vector<UCHAR> hints = {0, 0, 1, 0, 1};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  d.hints = hints.data();
  ctx->style = 0;
  draw(d);
  EXPECT_EQ(gl.pixel(8, 8), kRed);
  EXPECT_EQ(gl.pixel(40, 8), kBlack);
  EXPECT_EQ(gl.pixel(40, 40), kRed);
  EXPECT_EQ(gl.pixel(8, 40), kBlack);
  // Each remaining point covers exactly one pixel, since it lies on a pixel centre.
  EXPECT_EQ(gl.count_not(kBlack), 2);
}

TEST_F(MesaPolygonDraw, HiddenLineFillByQuality) {
  // A square in front (z 1) and a horizontal line-square behind it (z -1)
  // drawn as lines with hidden-line removal: the fill of the front square
  // hides the lines of the back one.
  std::vector<float> v = {16.5f, 16.5f, 1,  48.5f, 16.5f, 1,  48.5f, 48.5f, 1,  16.5f, 48.5f, 1,
                          4.5f,  32.5f, -1, 60.5f, 32.5f, -1, 60.5f, 34.5f, -1, 4.5f,  34.5f, -1};
  std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
  JIX_DS_POLYGON_DESC d = desc3f(v, &conn);
  // The renderer relies on the caller's depth test to hide lines. With this projection the eye
  // looks towards negative z, so the square at z 1 is the nearer one.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  ctx->style = 17;
  for (int q : {0, 1, 2}) {
    SCOPED_TRACE(q);
    ctx->quality = q;
    gl.clear(0, 0, 0, 1);
    draw(d);
    // Quality 0 lays down no fill, so nothing covers the back line where it crosses the front
    // square.
    EXPECT_EQ(gl.pixel(32, 32), q == 0 ? kRed : kBlue);  // back line hidden behind the fill
    EXPECT_EQ(gl.pixel(8, 32), kRed);                    // back line outside the front square
    EXPECT_EQ(gl.pixel(32, 16), kRed);                   // front outline over its own fill
    EXPECT_EQ(gl.pixel(24, 24), q == 0 ? kBlack : kBlue);
    // Started at -1, outside any depth range, so that the values checked must come from the query.
    // The draw has to leave the full range behind.
    GLfloat range[2] = {-1, -1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
  }
  ctx->style = 16;
  ctx->quality = 1;
  gl.clear(0, 0, 0, 1);
  draw(d);
  EXPECT_EQ(gl.pixel(24, 24), kBlue);
  // The corner point must win over the fill of its own square, just as the lines did.
  EXPECT_EQ(gl.pixel(16, 16), kRed);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(MesaPolygonDraw, LineConnectivityReplacesTheOutlines) {
  std::vector<float> v = {8.5f, 8.5f, 0, 40.5f, 8.5f, 0, 40.5f, 40.5f, 0, 8.5f, 40.5f, 0};
  // Same layout as the polygon list. The empty group takes no number, so the lines are 0-1, 1-2
  // and 2-3, and the hide flags count these lines instead of polygons.
  std::vector<JIX_LONG> lines = {2, 0, 1, 0, 2, 1, 2, 2, 2, 3};
  std::vector<UCHAR> hide = {0, 1, 0};
  JIX_DS_POLYGON_DESC d = desc3f(v);
  d.line_conn = lines.data();
  d.line_conn_length = static_cast<JIX_LONG>(lines.size());
  d.hide = hide.data();
  d.hide_count = 3;
  ctx->style = 1;
  draw(d);
  EXPECT_EQ(gl.pixel(24, 8), kRed);     // line 0
  EXPECT_EQ(gl.pixel(40, 24), kBlack);  // line 1, hidden
  EXPECT_EQ(gl.pixel(24, 40), kRed);    // line 2
  EXPECT_EQ(gl.pixel(8, 24), kBlack);   // no closing outline
}

TEST_F(MesaPolygonDraw, ClosingVertexCarriesTheColourOfVertexZero) {
  std::vector<float> v = {8.5f, 8.5f, 0, 40.5f, 8.5f, 0, 40.5f, 40.5f, 0, 8.5f, 40.5f, 0};
  std::vector<UCHAR> colours = {255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  JIX_GR_COLOR vc{};
  vc.count = 4;
  vc.c.vector = colours.data();
  JIX_DS_POLYGON_DESC d = desc3f(v);
  d.vert_colors = &vc;
  ctx->style = 1;
  // Set in GL directly, as ctx->shading stays 0 here; without interpolation the colour of the
  // closing vertex could not be told from its neighbour's along the edge.
  glShadeModel(GL_SMOOTH);
  draw(d);
  const uint32_t p = gl.pixel(8, 10);  // near vertex 0 on the closing edge
  // The centre is at y 10.5, 2 of 32 units from vertex 0, so red is about 255 * 30 / 32 = 239. A
  // closing vertex that kept the green of vertex 3 would leave none.
  EXPECT_GT(p & 0xFF, 200u);
}

// ---- Malformed input -----------------------------------------------------------

TEST_F(MesaPolygonDraw, RandomListsStayInsideTheirArrays) {
  // A fixed seed gives the same lists on each run, so a failing round can be repeated.
  std::mt19937 rng(33);
  std::vector<float> v;
  for (int i = 0; i < 30; ++i) v.push_back(static_cast<float>(rng() % 64));
  for (int round = 0; round < 400; ++round) {
    // At most 9, while the array holds 10 vertices, so the counts given never overstate the data.
    const auto n_vertices = static_cast<JIX_LONG>(rng() % 10);
    const size_t len = rng() % 24;
    std::vector<JIX_LONG> conn(len);
    for (auto &e : conn) {
      const unsigned r = rng() % 10;
      // Two in ten are -1, one in ten lies in -20..19 and the rest in 0..11, which mixes end
      // marks, negative counts, groups running past the end and indices beyond the vertices.
      e = r < 2 ? -1 : r < 3 ? static_cast<JIX_LONG>(rng() % 40) - 20 : static_cast<JIX_LONG>(rng() % 12);
    }
    // One hint byte per element of the connectivity in use (the generated
    // one has n_vertices + 1).
    std::vector<UCHAR> hints(len > static_cast<size_t>(n_vertices) + 1 ? len : static_cast<size_t>(n_vertices) + 1);
    // Values up to 8 go beyond the strip codes 1 to 6, and continuation codes turn up with no
    // strip before them.
    for (auto &h : hints) h = static_cast<UCHAR>(rng() % 9);
    // Between 0 and 3 flags, often fewer than there are polygons, so hide numbers can run past the
    // list.
    std::vector<UCHAR> hide(rng() % 4);
    for (auto &h : hide) h = static_cast<UCHAR>(rng() % 2);
    std::vector<JIX_LONG> lines(rng() % 12);
    for (auto &e : lines) e = static_cast<JIX_LONG>(rng() % 14) - 2;
    JIX_DS_POLYGON_DESC d{};
    d.vertices = v.data();
    d.dimension = 3;
    d.n_vertices = n_vertices;
    // About one round in four passes no list, so the hints also meet the generated one.
    if (rng() % 4) {
      d.conn = conn.data();
      d.conn_length = static_cast<JIX_LONG>(len);
    }
    d.hints = rng() % 2 ? hints.data() : nullptr;
    d.hide = hide.data();
    d.hide_count = static_cast<JIX_LONG>(hide.size());
    if (rng() % 2) {
      d.line_conn = lines.data();
      d.line_conn_length = static_cast<JIX_LONG>(lines.size());
    }
    JIX_MESA_POLYGON_CACHE *c = create(d);
    // Malformed lists are no reason to refuse: the creation still has to return a record.
    ASSERT_NE(c, nullptr);
    // One record serves all five styles, with quality, stencil method and shading drawn anew for
    // each.
    for (int style : {0, 1, 2, 16, 17}) {
      ctx->style = style;
      ctx->quality = static_cast<JIX_LONG>(rng() % 3);
      ctx->stencil_fill = static_cast<JIX_LONG>(rng() % 2);
      ctx->shading = static_cast<JIX_LONG>(rng() % 2);
      JIX_MesaDrawPolygon(ctx, c, MSG_RET, nullptr);
    }
    JIX_MesaDestroyPolygon(nullptr, c, MSG_RET, nullptr);
  }
  // GL keeps an error flag until it is read, so this one query answers for all the rounds.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
