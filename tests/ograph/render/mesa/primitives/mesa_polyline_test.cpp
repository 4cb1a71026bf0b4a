// The software renderer's polyline cache and its thin-line emitters: the
// record made and updated from a description, the choice of emitter, the
// pixels each of the 24 emitters draws against the plain one, the vertices
// and colours they send for the connectivity cases (read back through GL's
// feedback mode), and random connectivity lists that must never read outside
// the arrays.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"
#include "runtime/memory/memory.hpp"
#include "support/osmesa_context.hpp"

namespace {

// ---- The cache record ----------------------------------------------------

JIX_GR_COLOR rgb_vector(std::vector<UCHAR> &bytes) {
  // The record borrows the bytes: c.vector points into the caller's vector, which must outlive the
  // record and must not grow while it is in use. The count is in whole triples, so nine bytes give
  // three colours, and the zeroed flags leave the colours as plain RGB bytes.
  JIX_GR_COLOR c{};
  c.count = static_cast<JIX_LONG>(bytes.size() / 3);
  c.c.vector = bytes.data();
  return c;
}

// The arrays go into the record as pointers, which is why the checks compare addresses and not
// contents. The third argument of the create call shows up as owns_arrays, 0 in the first call and
// 1 in the second.
TEST(MesaPolylineCache, CreateCopiesTheDescription) {
  float verts[6] = {1, 2, 3, 4, 5, 6};
  float extra[4] = {7, 8, 9, 10};
  JIX_LONG conn[4] = {2, 0, 1, -1};
  JIX_LONG ids[1] = {4};
  UCHAR hide[2] = {0, 1};
  std::vector<UCHAR> vc = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  std::vector<UCHAR> ec = {1, 2, 3, 4, 5, 6};
  JIX_GR_COLOR vcol = rgb_vector(vc), ecol = rgb_vector(ec);

  JIX_DS_POLYLINE_DESC d{};
  d.vertices = verts;
  d.vertex_type = 0;
  d.dimension = 2;
  d.n_vertices = 3;
  d.extra_vertices = extra;
  d.n_extra_vertices = 2;
  d.conn = conn;
  d.conn_length = 4;
  d.strip = 1;
  d.polyline_ids = ids;
  d.hide_count = 2;
  d.hide_flags = hide;

  // Without colours.
  auto *plain = static_cast<JIX_MESA_POLYLINE_CACHE *>(JIX_MesaCreatePolyline(nullptr, &d, 0, MSG_RET, nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->has_vertex_colors, 0);
  EXPECT_EQ(plain->has_polyline_colors, 0);
  EXPECT_EQ(plain->extra_vertex_colors.c.vector, nullptr);
  EXPECT_EQ(plain->owns_arrays, 0);
  EXPECT_EQ(plain->vertices, verts);
  EXPECT_EQ(plain->extra_vertices, extra);
  EXPECT_EQ(plain->n_extra_vertices, 2);
  EXPECT_EQ(plain->n_vertices, 3);
  EXPECT_EQ(plain->dimension, 2);
  EXPECT_EQ(plain->conn, conn);
  EXPECT_EQ(plain->conn_length, 4);
  EXPECT_EQ(plain->strip, 1);
  EXPECT_EQ(plain->polyline_ids, ids);
  EXPECT_EQ(plain->hide_count, 2);
  EXPECT_EQ(plain->hide_flags, hide);
  EXPECT_EQ(plain->stale, 0);
  EXPECT_EQ(plain->stroked_polygon, nullptr);
  EXPECT_EQ(plain->style_texture, nullptr);
  EXPECT_EQ(plain->emitter, nullptr);
  // Frees the record alone. The arrays it points to are locals of this test and must not reach the
  // allocator.
  JIX_MemFree(plain, "Mesa PolyLine cache", MSG_RET);

  // With colours, from temporaries: the records are copied by value.
  {
    JIX_GR_COLOR tmp_v = vcol, tmp_p = vcol, tmp_e = ecol;
    d.vertex_colors = &tmp_v;
    d.polyline_colors = &tmp_p;
    d.extra_vertex_colors = &tmp_e;
  }
  JIX_GR_COLOR v2 = vcol, p2 = vcol, e2 = ecol;
  d.vertex_colors = &v2;
  d.polyline_colors = &p2;
  d.extra_vertex_colors = &e2;
  auto *c = static_cast<JIX_MESA_POLYLINE_CACHE *>(JIX_MesaCreatePolyline(nullptr, &d, 1, MSG_RET, nullptr));
  ASSERT_NE(c, nullptr);
  // Clearing two of the source records after the call tells a copy from a kept pointer: the cache
  // must still show count 3 and the address of vc. The colour bytes behind that address stay
  // shared.
  v2 = JIX_GR_COLOR{};
  e2 = JIX_GR_COLOR{};
  EXPECT_EQ(c->has_vertex_colors, 1);
  EXPECT_EQ(c->has_polyline_colors, 1);
  EXPECT_EQ(c->vertex_colors.c.vector, vc.data());
  EXPECT_EQ(c->vertex_colors.count, 3);
  EXPECT_EQ(c->polyline_colors.c.vector, vc.data());
  EXPECT_EQ(c->extra_vertex_colors.c.vector, ec.data());
  EXPECT_EQ(c->extra_vertex_colors.count, 2);
  EXPECT_EQ(c->owns_arrays, 1);
  // Although owns_arrays is 1 here, the record is released as one plain block, because its arrays
  // live on the stack or inside std::vector objects.
  JIX_MemFree(c, "Mesa PolyLine cache", MSG_RET);

  // No extra vertex data: the count reads 0 whatever the description says.
  d.extra_vertices = nullptr;
  d.n_extra_vertices = 5;
  c = static_cast<JIX_MESA_POLYLINE_CACHE *>(JIX_MesaCreatePolyline(nullptr, &d, 0, MSG_RET, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->n_extra_vertices, 0);
  JIX_MemFree(c, "Mesa PolyLine cache", MSG_RET);
}

// Takes arrays from the allocator that the cache update frees them with, so that ownership can
// really pass to a record and the frees show in mem_stats. The memory is not initialised, which
// does no harm where the test compares addresses only.
template <typename T> T *owned(size_t n) {
  return static_cast<T *>(JIX_MemAlloc(n * sizeof(T), "test array", MSG_RET));
}

// Follows one owning record through three updates: same pointers, new pointers, and new pointers
// after ownership is switched off. The running count of frees tells which arrays the update
// released.
TEST(MesaPolylineCache, UpdateReplacesOwnedArraysAndKeepsTheRest) {
  auto *verts = owned<float>(6);
  auto *extra = owned<float>(4);
  auto *conn = owned<JIX_LONG>(4);
  conn[0] = 3, conn[1] = 0, conn[2] = 1, conn[3] = 2;
  JIX_LONG ids[1] = {9};
  UCHAR hide[1] = {0};
  std::vector<UCHAR> pc = {10, 20, 30};
  std::vector<UCHAR> ec = {1, 2, 3};
  std::vector<UCHAR> vc = {4, 5, 6};
  JIX_GR_COLOR pcol = rgb_vector(pc), ecol = rgb_vector(ec), vcol = rgb_vector(vc);
  JIX_DS_POLYLINE_DESC d{};
  d.vertices = verts;
  d.dimension = 2;
  d.n_vertices = 3;
  d.extra_vertices = extra;
  d.n_extra_vertices = 2;
  d.conn = conn;
  d.conn_length = 4;
  d.strip = 1;
  d.polyline_ids = ids;
  d.polyline_colors = &pcol;
  d.extra_vertex_colors = &ecol;
  d.vertex_colors = &vcol;
  d.hide_count = 1;
  d.hide_flags = hide;
  auto *c = static_cast<JIX_MESA_POLYLINE_CACHE *>(JIX_MesaCreatePolyline(nullptr, &d, 1, MSG_RET, nullptr));
  ASSERT_NE(c, nullptr);

  // The same pointers free nothing.
  const auto before = jix::mem_stats().num_free;
  // An owning update has to compare pointers before it frees. Here the new description names the
  // arrays the record already holds, and freeing them would leave the record pointing at released
  // memory.
  JIX_MesaUpdatePolyline(nullptr, c, &d, MSG_RET, nullptr);
  EXPECT_EQ(jix::mem_stats().num_free, before);
  EXPECT_EQ(c->stale, 1);

  // New vertex and connectivity arrays: the old ones are freed first (two
  // frees); no extra-vertex colours and no vertex colours in the update.
  auto *verts2 = owned<double>(8);
  // With verts2 this makes two new arrays, while the extra vertices below keep their old address.
  // The update must therefore free verts and conn but not extra, which gives exactly before + 2.
  auto *conn2 = owned<JIX_LONG>(3);
  // Ids, hide flags and all colour pointers stay null in this description. The checks below show
  // that null is not treated alike everywhere: ids, hide flags, polyline colours and extra-vertex
  // colours keep their old values, while missing vertex colours switch vertex colouring off.
  JIX_DS_POLYLINE_DESC u{};
  u.vertices = verts2;
  u.vertex_type = 1;
  u.dimension = 2;
  u.n_vertices = 4;
  u.extra_vertices = extra;
  u.n_extra_vertices = 1;
  u.conn = conn2;
  u.conn_length = 3;
  u.strip = 0;
  // Reset by hand, because the first update already left it at 1 and the check below would
  // otherwise prove nothing about this one.
  c->stale = 0;
  JIX_MesaUpdatePolyline(nullptr, c, &u, MSG_RET, nullptr);
  EXPECT_EQ(jix::mem_stats().num_free, before + 2);
  EXPECT_EQ(c->vertices, verts2);
  EXPECT_EQ(c->conn, conn2);
  EXPECT_EQ(c->extra_vertices, extra);
  EXPECT_EQ(c->n_extra_vertices, 1);
  EXPECT_EQ(c->vertex_type, 1);
  EXPECT_EQ(c->n_vertices, 4);
  EXPECT_EQ(c->conn_length, 3);
  EXPECT_EQ(c->strip, 0);
  EXPECT_EQ(c->stale, 1);
  EXPECT_EQ(c->has_vertex_colors, 0);
  EXPECT_EQ(c->vertex_colors.c.vector, nullptr);
  EXPECT_EQ(c->extra_vertex_colors.c.vector, ec.data());  // kept
  EXPECT_EQ(c->polyline_ids, ids);
  EXPECT_EQ(c->has_polyline_colors, 1);
  EXPECT_EQ(c->polyline_colors.c.vector, pc.data());
  EXPECT_EQ(c->hide_flags, hide);
  EXPECT_EQ(c->owns_arrays, 1);

  // A record that does not own its arrays frees nothing.
  c->owns_arrays = 0;
  float borrowed[4] = {};
  u.vertices = borrowed;
  const auto before2 = jix::mem_stats().num_free;
  JIX_MesaUpdatePolyline(nullptr, c, &u, MSG_RET, nullptr);
  EXPECT_EQ(jix::mem_stats().num_free, before2);
  EXPECT_EQ(c->vertices, borrowed);

  // Update on no record does nothing.
  JIX_MesaUpdatePolyline(nullptr, nullptr, &u, MSG_RET, nullptr);

  // What is left to free after the updates: verts and conn went with the second update, verts2 was
  // replaced while the record owned nothing, and conn2 and extra were never replaced. Freeing
  // verts or conn here would be a double free.
  JIX_MemFree(verts2, "test array", MSG_RET);
  JIX_MemFree(conn2, "test array", MSG_RET);
  JIX_MemFree(extra, "test array", MSG_RET);
  JIX_MemFree(c, "Mesa PolyLine cache", MSG_RET);
}

// ---- Choosing the emitter -----------------------------------------------

struct ChooseCase {
  const char *what;
  JIX_ULONG flags;
  // A line_style counts as solid when it is 0 or when its low 16 bits are all ones: 0x3FFFF &
  // 0xFFFF is 0xFFFF, so that row is wide, while 0x0F0F is not. Among the styles tried, 1 and 17
  // allow the wide emitter, 0 and 2 do not.
  JIX_LONG line_width, line_style, style;
  int vertex_colours, polyline_colours;
  JIX_LONG vertex_type, dimension;
  JIX_MESA_POLYLINE_EMITTER expected;
};

// The rows fix the order of the decision. The wide-line test comes first and wins even over the
// software transform, then the transform flag, the colour source (vertex before polyline before
// none), the number type and the dimension pick one of the 24 thin-line emitters.
TEST(MesaPolylineEmitter, ChoosesByTransformColourSourceAndFormat) {
  const ChooseCase cases[] = {
      {"plain float 2-D", 0, 1, 0, 1, 0, 0, 0, 2, JIX_MesaPolylinePlain2f},
      {"plain float 3-D", 0, 1, 0, 1, 0, 0, 0, 3, JIX_MesaPolylinePlain3f},
      {"type 1 is double", 0, 1, 0, 1, 0, 0, 1, 2, JIX_MesaPolylinePlain2d},
      {"other types are float", 0, 1, 0, 1, 0, 0, 5, 3, JIX_MesaPolylinePlain3f},
      {"dimension other than 2 is 3-D", 0, 1, 0, 1, 0, 0, 1, 4, JIX_MesaPolylinePlain3d},
      {"vertex colours win over polyline colours", 0, 1, 0, 1, 1, 1, 0, 2, JIX_MesaPolylineVertColors2f},
      {"vertex colours 3d", 0, 1, 0, 1, 1, 0, 1, 3, JIX_MesaPolylineVertColors3d},
      {"polyline colours", 0, 1, 0, 1, 0, 1, 1, 2, JIX_MesaPolylineLineColors2d},
      {"software transform plain", 0x4000, 1, 0, 1, 0, 0, 0, 3, JIX_MesaPolylinePlainXform3f},
      {"software transform vertex colours", 0x4000, 1, 0, 1, 1, 1, 1, 2, JIX_MesaPolylineVertColorsXform2d},
      {"software transform polyline colours", 0x4000, 1, 0, 1, 0, 1, 0, 2, JIX_MesaPolylineLineColorsXform2f},
      {"tiles, width 2, solid 0, lines: wide", 0x100, 2, 0, 1, 1, 0, 1, 3, JIX_MesaDrawWidePolyline},
      {"tiles, width 5, low 16 bits all ones, style 17: wide", 0x104, 5, 0x3FFFF, 17, 0, 1, 0, 2,
       JIX_MesaDrawWidePolyline},
      {"tiles and software transform: wide first", 0x4100, 2, 0xFFFF, 1, 0, 0, 0, 2, JIX_MesaDrawWidePolyline},
      {"tiles, width 3, dashed: not wide", 0x100, 3, 0x0F0F, 1, 0, 0, 0, 2, JIX_MesaPolylinePlain2f},
      {"tiles, width 1: not wide", 0x100, 1, 0, 1, 0, 0, 0, 2, JIX_MesaPolylinePlain2f},
      {"tiles, width 3, style 0: not wide", 0x100, 3, 0, 0, 0, 0, 0, 2, JIX_MesaPolylinePlain2f},
      {"tiles, width 3, style 2: not wide", 0x100, 3, 0, 2, 0, 0, 0, 2, JIX_MesaPolylinePlain2f},
      {"no tiles, width 3: not wide", 0, 3, 0, 1, 0, 0, 0, 2, JIX_MesaPolylinePlain2f},
  };
  // A tiny surface is enough, since this test inspects the chosen function pointer and draws
  // nothing. The chooser still needs a real context to read flags, width and style from.
  jixtest::OsMesaContext gl(8, 8);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    ctx->flags = k.flags;
    ctx->line_width = k.line_width;
    ctx->line_style = k.line_style;
    ctx->style = k.style;
    JIX_MESA_POLYLINE_CACHE cache{};
    cache.has_vertex_colors = k.vertex_colours;
    cache.has_polyline_colors = k.polyline_colours;
    cache.vertex_type = k.vertex_type;
    cache.dimension = k.dimension;
    cache.emitter = JIX_MesaPolylinePlain3d;  // cleared first
    JIX_MesaChoosePolylineEmitter(ctx, &cache);
    EXPECT_EQ(cache.emitter, k.expected);
  }
}

// ---- Drawing -------------------------------------------------------------

void pixel_projection(int w, int h) {
  // Makes one unit equal one pixel on a surface of w by h, with the origin at the bottom left, so
  // vertex coordinates can be compared directly with pixels and feedback values. The depth range
  // -1 to 1 keeps the z of 0.25 used for 3-D data inside the view. GL is left in modelview mode.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

struct Member {
  // Name for the failure trace. The remaining fields tell the tests which data to build for fn,
  // since an emitter has to be handed vertices of its own number type and dimension.
  const char *name;
  JIX_MESA_POLYLINE_EMITTER fn;
  int colours;  // 0 vertex, 1 polyline, 2 none
  // True for the members that move the points by the matrix manager's model view matrix
  // themselves.
  bool xform;
  bool dbl;
  int dim;
};

// Builds the name and the function from one token, so the two cannot drift apart: MEMBER_(Plain2f,
// ...) gives "Plain2f" and JIX_MesaPolylinePlain2f. The attributes after it are still typed by
// hand and have to match the name.
#define MEMBER_(n, c, x, d, k) \
  { #n, JIX_MesaPolyline##n, c, x, d, k }
// The full product of 3 colour sources, 2 transform settings, 2 number types and 2 dimensions, 24
// rows in all. An emitter missing from this table is skipped by both tests that loop over it.
const Member kMembers[] = {
    MEMBER_(VertColors2f, 0, false, false, 2),     MEMBER_(VertColors3f, 0, false, false, 3),
    MEMBER_(VertColors2d, 0, false, true, 2),      MEMBER_(VertColors3d, 0, false, true, 3),
    MEMBER_(LineColors2f, 1, false, false, 2),     MEMBER_(LineColors3f, 1, false, false, 3),
    MEMBER_(LineColors2d, 1, false, true, 2),      MEMBER_(LineColors3d, 1, false, true, 3),
    MEMBER_(Plain2f, 2, false, false, 2),          MEMBER_(Plain3f, 2, false, false, 3),
    MEMBER_(Plain2d, 2, false, true, 2),           MEMBER_(Plain3d, 2, false, true, 3),
    MEMBER_(VertColorsXform2f, 0, true, false, 2), MEMBER_(VertColorsXform3f, 0, true, false, 3),
    MEMBER_(VertColorsXform2d, 0, true, true, 2),  MEMBER_(VertColorsXform3d, 0, true, true, 3),
    MEMBER_(LineColorsXform2f, 1, true, false, 2), MEMBER_(LineColorsXform3f, 1, true, false, 3),
    MEMBER_(LineColorsXform2d, 1, true, true, 2),  MEMBER_(LineColorsXform3d, 1, true, true, 3),
    MEMBER_(PlainXform2f, 2, true, false, 2),      MEMBER_(PlainXform3f, 2, true, false, 3),
    MEMBER_(PlainXform2d, 2, true, true, 2),       MEMBER_(PlainXform3d, 2, true, true, 3),
};
#undef MEMBER_

// Vertex data of one member's format from 2-D points (z = 0.25).
struct Vertices {
  // Both formats are kept side by side with the same values. data() hands out a pointer into one
  // of them, so the object must stay alive and unchanged for as long as a cache refers to it.
  std::vector<float> f;
  std::vector<double> d;
  void *data(bool dbl) { return dbl ? static_cast<void *>(d.data()) : static_cast<void *>(f.data()); }
};
Vertices make_vertices(const std::vector<double> &xy, int dim, double dx = 0, double dy = 0) {
  Vertices v;
  // Reads the list as x, y pairs; a last value without a partner is ignored and an empty list
  // gives empty arrays. For dim 3 the stride becomes three numbers: (4.5, 4.5) is stored as 4.5,
  // 4.5, 0.25.
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    v.d.push_back(xy[i] + dx);
    v.d.push_back(xy[i + 1] + dy);
    if (dim == 3) v.d.push_back(0.25);
  }
  // The floats are converted after the shift has been applied, so both formats describe the same
  // moved points.
  for (double x : v.d) v.f.push_back(static_cast<float>(x));
  return v;
}

// Called before each drawing in the loops below, because one context serves many emitters and a
// flag, style or matrix left by the previous one would change both the choice and the picture. It
// does not touch n_colors, which the index colour tests set for themselves.
void reset_context(JIX_DS_CONTEXT *ctx) {
  ctx->flags = 0;
  ctx->alpha = 1.0f;
  ctx->color = 0xFF0000FFu;
  ctx->color_model = 0;
  ctx->style = 1;
  ctx->line_width = 1;
  ctx->line_style = 0;
  ctx->index_table = nullptr;
  // The stack must be selected before the identity is loaded. It also stays selected, so the
  // translation that a test multiplies in afterwards lands on the model view matrix and does not
  // add up from one member to the next.
  JIX_MMSelectStack(ctx->mm, JIX_MM_MODELVIEW);
  JIX_MMLoadIdentity(ctx->mm);
}

// Every member draws the same pixels as the plain float member drawn in
// the current colour with the same points: a closed strip, a run without
// connectivity, and separate segments, in lines and in points. Colour
// members get one colour (red), transform members a translation by the
// matrix manager (the points handed to them moved back by it).
TEST(MesaPolylineEmitter, EveryMemberDrawsThePixelsOfThePlainMember) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  // The points lie on pixel centres, half a unit from the pixel edges, so small rounding
  // differences between float, double and transformed data do not move them to a neighbouring
  // pixel.
  const std::vector<double> xy = {4.5, 4.5, 40.5, 10.5, 30.5, 50.5, 8.5, 33.5, 60.5, 60.5};
  // Three groups and a terminator: a strip 0-1-2, an empty group whose count is 0, and a strip
  // 3-4. The list has nine entries including the -1, which matches the length in the table below.
  JIX_LONG conn[] = {3, 0, 1, 2, 0, 2, 3, 4, -1};
  std::vector<UCHAR> red = {255, 0, 0};
  struct Shape {
    const char *what;
    JIX_LONG *conn;
    // With a null conn the length works as a flag: 1 closes a strip by a segment from the last
    // point back to the first, 0 leaves it open.
    JIX_LONG conn_length, strip, style;
  } shapes[] = {
      {"connected groups", conn, 9, 1, 1},
      {"closed run", nullptr, 1, 1, 1},
      {"separate segments", nullptr, 0, 0, 1},
      {"points", conn, 9, 1, 0},
  };
  const double shift[2] = {3, -2};
  for (const auto &s : shapes) {
    SCOPED_TRACE(s.what);
    // The reference.
    reset_context(ctx);
    ctx->style = s.style;
    Vertices ref = make_vertices(xy, 2);
    JIX_MESA_POLYLINE_CACHE rc{};
    rc.vertices = ref.data(false);
    rc.n_vertices = 5;
    rc.dimension = 2;
    rc.conn = s.conn;
    rc.conn_length = s.conn_length;
    rc.strip = s.strip;
    gl.clear();
    pixel_projection(64, 64);
    glColor3ub(255, 0, 0);
    JIX_MesaPolylinePlain2f(ctx, &rc);
    gl.finish();
    const std::vector<uint8_t> expected = gl.pixels();
    // Keeps two blank pictures from passing as equal. The points shape draws five separate points,
    // so the bound of 4 still requires all of them to show.
    ASSERT_GT(gl.count_not(0), 4);

    for (const auto &m : kMembers) {
      SCOPED_TRACE(m.name);
      reset_context(ctx);
      ctx->style = s.style;
      // Transform members get the points moved back by the shift: (4.5, 4.5) becomes (1.5, 6.5),
      // and the matrix adds (3, -2) to return it to (4.5, 4.5). A member that ignored the matrix
      // would draw a displaced picture and fail the comparison.
      Vertices v = m.xform ? make_vertices(xy, m.dim, -shift[0], -shift[1]) : make_vertices(xy, m.dim);
      if (m.xform) {
        ctx->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
        // Column-major like a GL matrix, so the translation sits in elements 12 and 13.
        const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, shift[0], shift[1], 0, 1};
        JIX_MMMultMatrix(ctx->mm, t);
      }
      JIX_MESA_POLYLINE_CACHE c{};
      c.vertices = v.data(m.dbl);
      c.vertex_type = m.dbl ? 1 : 0;
      c.n_vertices = 5;
      c.dimension = m.dim;
      c.conn = s.conn;
      c.conn_length = s.conn_length;
      c.strip = s.strip;
      // One colour has to serve five vertices or two polylines, so this also relies on colour
      // numbers wrapping round at the count instead of reading on past the three bytes.
      JIX_GR_COLOR one = rgb_vector(red);
      if (m.colours == 0) c.has_vertex_colors = 1, c.vertex_colors = one;
      if (m.colours == 1) c.has_polyline_colors = 1, c.polyline_colors = one;
      JIX_MesaChoosePolylineEmitter(ctx, &c);
      // Checks the table against the chooser as well: the attributes of the row must lead to the
      // very function that is drawn with below.
      EXPECT_EQ(c.emitter, m.fn);
      gl.clear();
      pixel_projection(64, 64);
      // Colour members set their own colour, except polyline colours without
      // connectivity, which draw in the current one.
      glColor3ub(m.colours == 2 || (m.colours == 1 && !s.conn) ? 255 : 0, 0, 0);
      m.fn(ctx, &c);
      gl.finish();
      // Compared through a bool so that a mismatch reports the shape and member from the trace and
      // does not print two whole pixel buffers.
      EXPECT_TRUE(gl.pixels() == expected);
      // Blending is GL state shared by whatever draws next, so an emitter must not leave it
      // switched on.
      EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
  }
}

// ---- What goes to GL, read back through feedback -------------------------

struct FbVertex {
  // Window coordinates. Under pixel_projection on a 64 by 64 surface they equal the coordinates
  // given to the emitter, or the transformed ones for a transform member.
  float x, y;
  uint32_t rgba;  // packed R | G << 8 | B << 16 | A << 24
};
struct FbPrim {
  char kind;  // 'p' point, 'l' line segment
  std::vector<FbVertex> v;
};

// Runs an emitter in feedback mode and returns the primitives it made.
std::vector<FbPrim> feedback(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *c, JIX_MESA_POLYLINE_EMITTER fn) {
  // GL writes into this memory until feedback mode ends, so it must not move in between. A segment
  // takes 15 values, a token and two vertices of 7, which leaves room for over four thousand
  // segments.
  static std::vector<GLfloat> buffer(1 << 16);
  pixel_projection(64, 64);
  // GL needs the buffer before it can enter feedback mode, and refuses the mode change otherwise.
  // GL_3D_COLOR makes every vertex x, y, z and four colour components.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  fn(ctx, c);
  // Leaving feedback mode returns the number of values written, or a negative number if the buffer
  // overflowed. In that case the loop below does not run and the result is empty.
  const GLint n = glRenderMode(GL_RENDER);
  std::vector<FbPrim> out;
  // Decodes one vertex and moves i past it. The index is taken by reference, so two calls in a row
  // read the two ends of a segment. Values 0 and 1 are the position, 2 is the unused depth and 3
  // to 6 the colour.
  auto vertex = [&](GLint &i) {
    FbVertex v{buffer[i], buffer[i + 1], 0};
    uint32_t packed = 0;
    // Undoes GL's scaling of bytes to 0..1. Rounding matters: plain truncation could turn 128/255
    // into 127. Red ends up in the lowest byte, so (1, 2, 3, 255) becomes 0xff030201.
    for (int k = 0; k < 4; ++k) packed |= static_cast<uint32_t>(std::lround(buffer[i + 3 + k] * 255.0f)) << (8 * k);
    v.rgba = packed;
    i += 7;
    return v;
  };
  for (GLint i = 0; i < n;) {
    // Tokens are stored as floats among the coordinates and have to be cast back before they are
    // compared.
    const auto token = static_cast<GLint>(buffer[i++]);
    FbPrim p{};
    if (token == GL_POINT_TOKEN) {
      p.kind = 'p';
      p.v.push_back(vertex(i));
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      p.kind = 'l';
      p.v.push_back(vertex(i));
      p.v.push_back(vertex(i));
    } else {
      // The length of an unknown record is not known here, so the walk cannot skip it and stops.
      // The primitives read so far are still returned.
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
    out.push_back(p);
  }
  return out;
}

// The primitives as text: ". x,y" per point, "x,y x,y" per line segment,
// segments separated by " | ", with colours when asked for.
std::string describe(const std::vector<FbPrim> &prims, bool colours = false) {
  std::string s;
  auto put = [&](const FbVertex &v) {
    // Rounded to whole numbers, which suits the integer positions in Fixture and hides small float
    // errors.
    s += std::to_string(std::lround(v.x)) + "," + std::to_string(std::lround(v.y));
    if (colours) {
      char hex[16];
      // The hex digits read alpha, blue, green, red from left to right: #ff0c0804 is red 4, green
      // 8, blue 12, alpha 255.
      std::snprintf(hex, sizeof hex, "#%08x", v.rgba);
      s += hex;
    }
  };
  for (const auto &p : prims) {
    if (p.kind == 'p') {
      if (!s.empty()) s += " ";
      s += ". ";
      put(p.v[0]);
    } else {
      if (!s.empty()) s += " | ";
      put(p.v[0]);
      s += " ";
      put(p.v[1]);
    }
  }
  return s;
}

// Vertex i lies at (10 + i, 20 + i) and its colour is (i, 2 i, 3 i).
struct Fixture {
  std::vector<float> verts;
  std::vector<float> extra;
  std::vector<UCHAR> vertex_colours;
  std::vector<UCHAR> extra_colours;
  std::vector<UCHAR> line_colours;
  // Holds pointers into the vectors of the same object. A copied Fixture would still point at the
  // original's arrays, and a vector that grows after the constructor would leave the cache with a
  // stale address.
  JIX_MESA_POLYLINE_CACHE cache{};
  Fixture(int n, int n_extra) {
    for (int i = 0; i < n; ++i) {
      verts.push_back(10.0f + i);
      verts.push_back(20.0f + i);
      vertex_colours.insert(vertex_colours.end(), {UCHAR(i), UCHAR(2 * i), UCHAR(3 * i)});
    }
    // Extra vertices start at (40, 50) with a red of 100 + i, far from the main ones, so the
    // expected strings show at once which array a vertex came from.
    for (int i = 0; i < n_extra; ++i) {
      extra.push_back(40.0f + i);
      extra.push_back(50.0f + i);
      extra_colours.insert(extra_colours.end(), {UCHAR(100 + i), UCHAR(0), UCHAR(0)});
    }
    // Eight polyline colours that differ in green by 10: polyline 1 shows as #ff000a00 and
    // polyline 5 as #ff003200.
    for (int i = 0; i < 8; ++i) line_colours.insert(line_colours.end(), {UCHAR(0), UCHAR(10 * i), UCHAR(0)});
    cache.vertices = verts.data();
    cache.n_vertices = n;
    cache.dimension = 2;
    // Without extra vertices the pointer stays null, which is a case of its own in the tests
    // below.
    if (n_extra) cache.extra_vertices = extra.data(), cache.n_extra_vertices = n_extra;
  }
  void with_vertex_colours() {
    cache.has_vertex_colors = 1;
    cache.vertex_colors = rgb_vector(vertex_colours);
    if (!extra_colours.empty()) cache.extra_vertex_colors = rgb_vector(extra_colours);
  }
  void with_line_colours() {
    cache.has_polyline_colors = 1;
    cache.polyline_colors = rgb_vector(line_colours);
  }
};

class MesaPolylineFeedback : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // the context without checking it again.
    ASSERT_TRUE(gl.ok());
    reset_context(gl.context());
  }
  std::string run(Fixture &f, bool colours = false) {
    // The emitter is chosen afresh in each run, because the tests change colours, style and flags
    // of the same cache between runs.
    JIX_MesaChoosePolylineEmitter(gl.context(), &f.cache);
    return describe(feedback(gl.context(), &f.cache, f.cache.emitter), colours);
  }
  // Built anew for each test, since the framework creates one fixture object per test, so context
  // settings do not leak from one test into another.
  jixtest::OsMesaContext gl{64, 64};
};

TEST_F(MesaPolylineFeedback, EmptyGroupTakesNoPolylineNumber) {
  Fixture f(3, 0);
  // Groups: 0-1, an empty one, 1-2. The last is polyline 1, with green 10; had the empty group
  // been counted it would be polyline 2 and show green 20.
  JIX_LONG conn[] = {2, 0, 1, 0, 2, 1, 2};
  UCHAR hide[] = {0, 0};
  f.cache.conn = conn;
  f.cache.conn_length = 7;
  f.cache.strip = 1;
  f.cache.hide_count = 2;
  f.cache.hide_flags = hide;
  f.with_line_colours();
  EXPECT_EQ(run(f, true), "10,20#ff000000 11,21#ff000000 | 11,21#ff000a00 12,22#ff000a00");
  hide[1] = 1;  // the second strip is polyline 1
  EXPECT_EQ(run(f), "10,20 11,21");
}

TEST_F(MesaPolylineFeedback, PolylineIdsPickColourAndHideFlag) {
  Fixture f(3, 0);
  JIX_LONG conn[] = {2, 0, 1, 2, 1, 2};
  // The ids replace the running number and are used directly as indices: id 5 gives green 50
  // (0x32) and id 3 gives green 30 (0x1e).
  JIX_LONG ids[] = {5, 3};
  UCHAR hide[] = {0, 0, 0, 0};
  f.cache.conn = conn;
  f.cache.conn_length = 6;
  f.cache.strip = 1;
  f.cache.polyline_ids = ids;
  f.cache.hide_count = 4;
  f.cache.hide_flags = hide;
  f.with_line_colours();
  EXPECT_EQ(run(f, true), "10,20#ff003200 11,21#ff003200 | 11,21#ff001e00 12,22#ff001e00");
  hide[3] = 1;  // id 5 uses the last flag, min(5, 3); id 3 too
  EXPECT_EQ(run(f), "");
  hide[3] = 0;
  f.cache.hide_count = 6;
  // With six flags id 5 no longer has to be clamped. It reads its own flag, which is 1, and id 3
  // reads a 0, so the first polyline disappears and the second stays.
  UCHAR hide6[] = {0, 0, 0, 0, 0, 1};
  f.cache.hide_flags = hide6;
  EXPECT_EQ(run(f), "11,21 12,22");
}

TEST_F(MesaPolylineFeedback, SeparateSegmentsPairUp) {
  Fixture f(4, 0);
  // Taken as a strip this group would also have a segment 1-2. As separate segments its members
  // are used up two at a time.
  JIX_LONG conn[] = {4, 0, 1, 2, 3};
  f.cache.conn = conn;
  f.cache.conn_length = 5;
  f.cache.strip = 0;
  EXPECT_EQ(run(f), "10,20 11,21 | 12,22 13,23");
  f.cache.strip = 7;  // any flag but 1
  EXPECT_EQ(run(f), "10,20 11,21 | 12,22 13,23");
}

TEST_F(MesaPolylineFeedback, StyleZeroDrawsPointsOfVisiblePolylines) {
  Fixture f(4, 0);
  // Two groups, the first one hidden. The second gives points 2 and 3, with or without the strip
  // flag, since points have nothing to join.
  JIX_LONG conn[] = {2, 0, 1, 2, 2, 3};
  UCHAR hide[] = {1, 0};
  f.cache.conn = conn;
  f.cache.conn_length = 6;
  f.cache.strip = 1;
  f.cache.hide_count = 2;
  f.cache.hide_flags = hide;
  gl.context()->style = 0;
  EXPECT_EQ(run(f), ". 12,22 . 13,23");
  f.cache.strip = 0;
  EXPECT_EQ(run(f), ". 12,22 . 13,23");
}

TEST_F(MesaPolylineFeedback, ClosedRunWithoutConnectivity) {
  Fixture f(3, 0);
  f.cache.strip = 1;
  f.cache.conn_length = 1;
  f.with_vertex_colours();
  // The closing vertex takes the next colour of the sequence: with three
  // colours that wraps to colour 0, with two it is colour 1, not vertex 0's.
  EXPECT_EQ(run(f, true),
            "10,20#ff000000 11,21#ff030201 | 11,21#ff030201 12,22#ff060402 | 12,22#ff060402 10,20#ff000000");
  f.cache.vertex_colors.count = 2;
  EXPECT_EQ(run(f, true),
            "10,20#ff000000 11,21#ff030201 | 11,21#ff030201 12,22#ff000000 | 12,22#ff000000 10,20#ff030201");
  f.cache.conn_length = 0;  // an open run
  EXPECT_EQ(run(f), "10,20 11,21 | 11,21 12,22");
  f.cache.strip = 0;
  // Three vertices make one pair, and the third has no partner and produces nothing. The length of
  // 1 would close a strip but has no effect here.
  f.cache.conn_length = 1;  // separate segments are never closed
  EXPECT_EQ(run(f), "10,20 11,21");
}

TEST_F(MesaPolylineFeedback, IndicesPastTheVertexCountAddressExtraVertices) {
  Fixture f(5, 3);
  // With five main vertices index 7 means extra vertex 7 - 5 = 2, at (42, 52) with red 102 (0x66),
  // from the extra colours. Index 4 is the last one that still belongs to the main array.
  JIX_LONG conn[] = {3, 0, 7, 4};
  f.cache.conn = conn;
  f.cache.conn_length = 4;
  f.cache.strip = 1;
  f.with_vertex_colours();
  EXPECT_EQ(run(f, true), "10,20#ff000000 42,52#ff000066 | 42,52#ff000066 14,24#ff0c0804");
}

TEST_F(MesaPolylineFeedback, IndicesAddressingNeitherArrayAreSkipped) {
  Fixture f(5, 3);
  // Within a group a negative entry is just an unusable index and does not end the walk. Skipped
  // entries do not break the strip either: the two that remain, 0 and 1, are joined directly.
  JIX_LONG conn[] = {5, 0, 8, -2, 9000, 1};  // 8 is past the 3 extra vertices
  f.cache.conn = conn;
  f.cache.conn_length = 6;
  f.cache.strip = 1;
  f.with_vertex_colours();
  EXPECT_EQ(run(f), "10,20 11,21");
  // Without extra vertex data, 5 and above are skipped too.
  Fixture g(5, 0);
  JIX_LONG conn2[] = {3, 1, 5, 2};
  g.cache.conn = conn2;
  g.cache.conn_length = 4;
  g.cache.strip = 1;
  g.with_vertex_colours();
  EXPECT_EQ(run(g), "11,21 12,22");
}

TEST_F(MesaPolylineFeedback, TheWalkEndsAtMinusOneOrAGroupRunningPastTheList) {
  Fixture f(4, 0);
  f.cache.strip = 1;
  // The -1 stands where a group count is expected, so it ends the list and the group 2-3 after it
  // is not drawn.
  JIX_LONG ended[] = {2, 0, 1, -1, 2, 2, 3};
  f.cache.conn = ended;
  f.cache.conn_length = 7;
  EXPECT_EQ(run(f), "10,20 11,21");
  // The second group claims three indices but two are left. It is dropped whole, so not even the
  // segment 2-3 appears.
  JIX_LONG past[] = {2, 0, 1, 3, 2, 3};
  f.cache.conn = past;
  f.cache.conn_length = 6;
  EXPECT_EQ(run(f), "10,20 11,21");
  // The length bounds the walk, not the array.
  JIX_LONG longer[] = {2, 0, 1, 2, 2, 3};
  f.cache.conn = longer;
  f.cache.conn_length = 3;
  EXPECT_EQ(run(f), "10,20 11,21");
}

TEST_F(MesaPolylineFeedback, VertexColoursWinOverPolylineColours) {
  Fixture f(3, 0);
  // The vertices are listed backwards to show that the colour follows the vertex index and not the
  // position in the list: vertex 2 comes first with its own (2, 4, 6).
  JIX_LONG conn[] = {3, 2, 1, 0};
  f.cache.conn = conn;
  f.cache.conn_length = 4;
  f.cache.strip = 1;
  f.with_vertex_colours();
  f.with_line_colours();
  EXPECT_EQ(run(f, true), "12,22#ff060402 11,21#ff030201 | 11,21#ff030201 10,20#ff000000");
}

TEST_F(MesaPolylineFeedback, AlphaBlendsAndIsTheColoursAlpha) {
  Fixture f(2, 0);
  f.cache.strip = 1;
  JIX_DS_CONTEXT *ctx = gl.context();
  // 0.5 * 255 is 127.5, which rounds up to 128, or 0x80. It takes the place of the top byte of
  // ctx->color, which is 0 here, while the lower three bytes pass through unchanged.
  ctx->alpha = 0.5f;  // alpha byte 128
  ctx->color = 0x00336699u;
  EXPECT_EQ(run(f, true), "10,20#80336699 11,21#80336699");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // RGBA vertex colours keep their own alpha.
  std::vector<UCHAR> rgba = {1, 2, 3, 40, 5, 6, 7, 50};
  f.cache.has_vertex_colors = 1;
  // The alpha flag makes a colour four bytes long, so the eight bytes hold two colours. Their
  // alphas 40 and 50 appear as 0x28 and 0x32.
  f.cache.vertex_colors.flags = JIX_GR_COLOR_F_ALPHA;
  f.cache.vertex_colors.count = 2;
  f.cache.vertex_colors.c.vector = rgba.data();
  ctx->alpha = 1.0f;
  EXPECT_EQ(run(f, true), "10,20#28030201 11,21#32070605");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(MesaPolylineFeedback, IndexColoursInAnRgbContext) {
  // Index colours show their entry of the lookup table (a grey ramp of
  // the context's number of colours without a palette).
  Fixture f(3, 0);
  JIX_LONG conn[] = {3, 0, 1, 2};
  f.cache.conn = conn;
  f.cache.conn_length = 4;
  f.cache.strip = 1;
  JIX_DS_CONTEXT *ctx = gl.context();
  // With 256 colours the grey ramp maps an index to itself, so 7, 200 and 9 appear as 07, c8 and
  // 09 in all three components.
  ctx->n_colors = 256;
  UCHAR idx[] = {7, 200, 9};
  f.cache.has_vertex_colors = 1;
  f.cache.vertex_colors.flags = JIX_GR_COLOR_F_INDEX;
  f.cache.vertex_colors.count = 3;
  f.cache.vertex_colors.c.vector = idx;
  EXPECT_EQ(run(f, true), "10,20#ff070707 11,21#ffc8c8c8 | 11,21#ffc8c8c8 12,22#ff090909");
}

TEST_F(MesaPolylineFeedback, ColourIndexModeGoesThroughTheIndexTable) {
  // The renderer has no colour-index rendering: an index is shown by the
  // lookup table's colour of the device index (here the grey ramp of four
  // colours 0, 85, 170, 255 that a destination without a palette has).
  Fixture f(3, 0);
  JIX_LONG conn[] = {3, 0, 1, 2};
  f.cache.conn = conn;
  f.cache.conn_length = 4;
  f.cache.strip = 1;
  JIX_DS_CONTEXT *ctx = gl.context();
  ctx->color_model = 1;
  ctx->n_colors = 4;
  // Index 3 shows the ramp's 255 and index 1 its 85 (0x55). Index 9 lies past the four colours, so
  // the third vertex keeps the colour of the second.
  UCHAR idx[] = {3, 1, 9};
  f.cache.has_vertex_colors = 1;
  f.cache.vertex_colors.flags = JIX_GR_COLOR_F_INDEX;
  f.cache.vertex_colors.count = 3;
  f.cache.vertex_colors.c.vector = idx;
  // Without an index table the index itself; 9 has no colour: nothing set.
  glColor4ub(1, 1, 1, 255);
  EXPECT_EQ(run(f, true), "10,20#ffffffff 11,21#ff555555 | 11,21#ff555555 12,22#ff555555");
  // Through the table; 9 is at or above the number of colours: nothing set.
  JIX_ULONG table[4] = {3, 2, 1, 0};
  ctx->index_table = table;
  EXPECT_EQ(run(f, true), "10,20#ff000000 11,21#ffaaaaaa | 11,21#ffaaaaaa 12,22#ffaaaaaa");
}

// ---- Random connectivity lists --------------------------------------------

// Random lists (random lengths and counts, -1 at random places, indices
// out of range both ways) through every member: every vertex that comes out
// is one of the arrays' vertices, and nothing is read outside them (the
// sanitizer build checks the latter).
TEST(MesaPolylineEmitter, RandomConnectivityListsStayInsideTheArrays) {
  jixtest::OsMesaContext gl(64, 64);
  ASSERT_TRUE(gl.ok());
  JIX_DS_CONTEXT *ctx = gl.context();
  // A fixed seed gives the same sequence on each run, so a failure can be repeated from the trial
  // number and member name in the trace.
  std::mt19937 rng(33);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = static_cast<int>(rng() % 6);
    const int n_extra = static_cast<int>(rng() % 4);
    const int len = static_cast<int>(rng() % 24);
    std::vector<JIX_LONG> conn(static_cast<size_t>(len));
    for (auto &e : conn) {
      const unsigned r = rng() % 10;
      // One entry in ten is -1, about one in ten lies between -20 and 19, and the rest between 0
      // and 11. An entry may be read as a count or as an index, so small values are needed to get
      // past the first group. The cast comes before the subtraction to keep negative results.
      e = r == 0 ? -1 : r == 1 ? static_cast<JIX_LONG>(rng() % 40) - 20 : static_cast<JIX_LONG>(rng() % 12);
    }
    const int n_ids = static_cast<int>(rng() % 4);
    // The 24 extra entries cover the largest polyline number possible: the list has at most 23
    // entries, so it cannot hold more groups than that. n_ids itself merely decides, when it is 0,
    // that no ids are passed.
    std::vector<JIX_LONG> ids(static_cast<size_t>(n_ids) + 24);
    // From -5 to 24, so ids fall below zero and past both the three polyline colours and the one
    // to five hide flags.
    for (auto &e : ids) e = static_cast<JIX_LONG>(rng() % 30) - 5;
    std::vector<UCHAR> hide(static_cast<size_t>(1 + rng() % 5));
    for (auto &h : hide) h = static_cast<UCHAR>(rng() % 3 == 0);
    for (const auto &m : kMembers) {
      SCOPED_TRACE(std::string(m.name) + " trial " + std::to_string(trial));
      reset_context(ctx);
      // This draw, like the one for the strip flag, sits inside the member loop. Adding, removing
      // or reordering members therefore shifts the random data of everything that follows.
      ctx->style = static_cast<JIX_LONG>(rng() % 2);
      if (m.xform) ctx->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
      // Exactly sized heap arrays, so any read past them is caught.
      std::vector<double> xy, exy;
      for (int i = 0; i < n; ++i) xy.insert(xy.end(), {10.0 + i, 20.0 + i});
      for (int i = 0; i < n_extra; ++i) exy.insert(exy.end(), {40.0 + i, 50.0 + i});
      Vertices v = make_vertices(xy, m.dim), e = make_vertices(exy, m.dim);
      // At least one colour is supplied even when there are no vertices, so the colour count is
      // never 0. The nine bytes of lc make three polyline colours, fewer than a list may have
      // polylines.
      std::vector<UCHAR> vc(static_cast<size_t>(3 * (n ? n : 1)), 200),
          ec(static_cast<size_t>(3 * (n_extra ? n_extra : 1)), 100), lc(9, 50);
      JIX_MESA_POLYLINE_CACHE c{};
      c.vertices = n ? v.data(m.dbl) : nullptr;
      c.n_vertices = n;
      c.extra_vertices = n_extra ? e.data(m.dbl) : nullptr;
      c.n_extra_vertices = n_extra;
      c.vertex_type = m.dbl ? 1 : 0;
      c.dimension = m.dim;
      c.conn = len ? conn.data() : nullptr;
      // An empty list is passed as null, where the length means open or closed, so both of those
      // cases are drawn as well.
      c.conn_length = len ? len : static_cast<JIX_LONG>(rng() % 2);
      c.strip = static_cast<JIX_LONG>(rng() % 2);
      c.polyline_ids = n_ids ? ids.data() : nullptr;
      c.hide_count = static_cast<JIX_LONG>(hide.size());
      c.hide_flags = hide.data();
      if (m.colours == 0) {
        c.has_vertex_colors = 1;
        c.vertex_colors = rgb_vector(vc);
        c.extra_vertex_colors = rgb_vector(ec);
      } else if (m.colours == 1) {
        c.has_polyline_colors = 1;
        c.polyline_colors = rgb_vector(lc);
      }
      // The emitter is called directly and the chooser is left out, so the cache set up above must
      // match the member's format. A list that draws nothing passes.
      for (const auto &p : feedback(ctx, &c, m.fn)) {
        for (const auto &q : p.v) {
          // Recovers the index from x and then requires y to give the same one. Main vertices have
          // x from 10 to 14 and extra ones from 40 to 42, so a vertex cannot be taken for the
          // wrong array, and the mixed coordinates of two vertices fail.
          const int i = static_cast<int>(std::lround(q.x - 10.0f));
          const int k = static_cast<int>(std::lround(q.x - 40.0f));
          const bool main = i >= 0 && i < n && std::lround(q.y - 20.0f) == i;
          const bool extra = k >= 0 && k < n_extra && std::lround(q.y - 50.0f) == k;
          EXPECT_TRUE(main || extra) << q.x << "," << q.y;
        }
      }
    }
  }
}

}  // namespace
