// Clipping polygon meshes by a plane from C: the two sides of a cut make up
// the whole, cut points lie on the plane and are shared by the triangles of
// an edge, secondary data rides along, the corner cases of the masks, the
// clip-vertex store, and the refusals of MESH_CLIP.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::captured;
using Vec = std::array<double, 3>;

// The result of one JIX_MeshClipPlane call, its buffers freed with it.
struct Clipped {
  float *verts = nullptr;
  JIX_LONG *conn = nullptr;
  JIX_LONG nverts = 0, nconn = 0, triangles = 0;
  // aux keeps this zeroed state when no secondary data is passed, because clip() then hands over
  // null instead of its address. The destructor runs JIX_Delvar on it either way.
  JIX_VARIABLE aux{}, cut{};
  Clipped() = default;
  // A copy would share the raw verts and conn pointers, and both destructors would free them, so
  // copying is disabled and tests pass the struct by reference.
  Clipped(const Clipped &) = delete;
  Clipped &operator=(const Clipped &) = delete;
  ~Clipped() {
    JIX_MemFree(verts, "test", MSG_RET);
    JIX_MemFree(conn, "test", MSG_RET);
    JIX_Delvar(&aux);
    JIX_Delvar(&cut);
  }
  // Widening float to double is exact, so tests may compare the result with == against values a
  // float holds exactly, such as 0.25.
  Vec vertex(JIX_LONG i) const { return {verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]}; }
  std::vector<JIX_LONG> list() const { return {conn, conn + nconn}; }
  // When nothing was cut the variable holds the scalar -1 rather than an array, and this returns
  // {-1}. Check for that before using an entry as a vertex index.
  std::vector<JIX_LONG> cuts() const {
    if (!(cut.flags & JIX_VAR_ARRAY)) return {cut.value.l};
    const auto *d = reinterpret_cast<const JIX_LONG *>(cut.value.arr->data);
    return {d, d + cut.value.arr->n_elts};
  }
};

// Side 1 keeps the vertices whose plane value is zero or negative, side 0 those whose value is
// strictly positive. The connectivity goes in whole, including any -1 terminator, and the vertex
// count is the float count divided by 3.
void clip(Clipped &out, const std::array<float, 4> &plane, int side, const std::vector<float> &verts,
          const std::vector<JIX_LONG> &conn, JIX_VPTR aux_in = nullptr) {
  out.triangles = JIX_MeshClipPlane(plane.data(), static_cast<JIX_INT>(side), verts.data(),
                                    static_cast<JIX_LONG>(verts.size() / 3), conn.data(),
                                    static_cast<JIX_LONG>(conn.size()), &out.verts, &out.nverts, &out.conn,
                                    &out.nconn, aux_in, aux_in ? &out.aux : nullptr, &out.cut);
}

// The value is signed but not divided by the length of the normal, so it is a distance only after
// the caller divides by that length.
double plane_at(const std::array<float, 4> &p, const Vec &v) {
  return p[0] * v[0] + p[1] * v[1] + p[2] * v[2] + p[3];
}

// Each polygon is split into a fan around its first corner and half the length of each cross
// product is summed: {4, 0, 1, 2, 3} gives triangles (0, 1, 2) and (0, 2, 3). Areas are unsigned,
// so winding has no influence. A count of zero or less ends the list, which makes the area of an
// empty result {-1} zero. Counts and indices are not checked, so the list must be well formed.
double area_of(const std::vector<float> &verts, const std::vector<JIX_LONG> &conn) {
  auto at = [&](JIX_LONG i) { return Vec{verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]}; };
  double area = 0;
  for (size_t i = 0; i < conn.size() && conn[i] > 0;) {
    const JIX_LONG n = conn[i];
    for (JIX_LONG j = 2; j < n; ++j) {
      const Vec a = at(conn[i + 1]), b = at(conn[i + j]), c = at(conn[i + j + 1]);
      const Vec u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const Vec x = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      area += 0.5 * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    }
    // Steps over the count and its n indices to reach the next group.
    i += static_cast<size_t>(n) + 1;
  }
  return area;
}
double area_of(const Clipped &c) { return area_of({c.verts, c.verts + 3 * c.nverts}, c.list()); }

// A wavy height field over an n x n grid as quadrilaterals.
struct Field {
  std::vector<float> verts;
  std::vector<JIX_LONG> conn;
  explicit Field(int n) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Dividing by n - 1 makes the grid span exactly 0 to 1 in x and y, so the test planes can
        // be chosen to pass through it.
        verts.push_back(static_cast<float>(x) / (n - 1));
        verts.push_back(static_cast<float>(y) / (n - 1));
        verts.push_back(static_cast<float>(0.3 * std::sin(5.0 * x / n) * std::cos(4.0 * y / n)));
      }
    for (int y = 0; y + 1 < n; ++y)
      for (int x = 0; x + 1 < n; ++x) {
        const JIX_LONG i = y * n + x;
        // The corners run counterclockwise seen from +z. The winding check in
        // BothSidesMakeUpTheWholeAndCutsLieOnThePlane depends on this order.
        conn.insert(conn.end(), {4, i, i + 1, i + 1 + n, i + n});
      }
    conn.push_back(-1);
  }
};

class MeshClip : public jixtest::StatementTest {};

TEST_F(MeshClip, WorkedExampleSharesTheCutOfTheCommonEdge) {
  Clipped c;
  // The plane is z = 0, so vertices 0 and 1 are kept and 2 and 3 dropped. Triangle (0, 1, 2)
  // leaves a quadrilateral, written as two triangles, with cuts on edges 1-2 and 0-2. Triangle (0,
  // 2, 3) leaves one triangle that reuses the cut on 0-2 as output vertex 3 and adds only the cut
  // on 0-3, giving 2 + 3 = 5 vertices.
  clip(c, {0, 0, 1, 0}, 1, {0, 0, -1, 1, 0, -1, 1, 0, 1, 0, 0, 1}, {3, 0, 1, 2, 3, 0, 2, 3});
  EXPECT_EQ(c.triangles, 3);
  ASSERT_EQ(c.nverts, 5);
  const std::vector<Vec> want = {{0, 0, -1}, {1, 0, -1}, {1, 0, 0}, {0.5, 0, 0}, {0, 0, 0}};
  for (JIX_LONG i = 0; i < 5; ++i) EXPECT_EQ(c.vertex(i), want[i]) << i;
  EXPECT_EQ(c.list(), (std::vector<JIX_LONG>{3, 0, 1, 2, 3, 0, 2, 3, 3, 0, 3, 4}));
  // Cuts are listed by edge, not by output index: edges (0, 2), (0, 3) and (1, 2) hold output
  // vertices 3, 4 and 2.
  EXPECT_EQ(c.cuts(), (std::vector<JIX_LONG>{3, 4, 2}));
}

TEST_F(MeshClip, BothSidesMakeUpTheWholeAndCutsLieOnThePlane) {
  const Field f(13);
  // The grid's quadrilaterals are not flat, so their area depends on the diagonal chosen. The sum
  // below can match because area_of splits from the first corner, as the clipper does.
  const double whole = area_of(f.verts, f.conn);
  // The third plane meets the grid vertices at x = 0, where the height is zero, and the fourth
  // meets corners such as (0, 1). These two therefore exercise cuts that fall on input vertices.
  const std::array<float, 4> planes[] = {{1, 0, 0, -0.37f}, {0.3f, -0.8f, 0.5f, 0.1f}, {0, 0, 1, 0}, {1, 1, 0, -1}};
  for (const auto &p : planes) {
    SCOPED_TRACE(p[0] + 10 * p[1] + 100 * p[2]);
    Clipped below, above;
    clip(below, p, 1, f.verts, f.conn);
    clip(above, p, 0, f.verts, f.conn);
    ASSERT_GT(below.triangles, 0);
    ASSERT_GT(above.triangles, 0);
    EXPECT_NEAR(area_of(below) + area_of(above), whole, 1e-5 * whole);
    const double scale = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    bool on_plane = false;
    for (size_t i = 0; i < f.verts.size(); i += 3)
      on_plane = on_plane || plane_at(p, {f.verts[i], f.verts[i + 1], f.verts[i + 2]}) == 0;
    for (const Clipped *c : {&below, &above}) {
      // Flipping the sign for the upper part lets one upper bound serve both: kept vertices may
      // pass the plane only by rounding error.
      const double sign = c == &below ? 1 : -1;
      for (JIX_LONG i = 0; i < c->nverts; ++i) EXPECT_LE(sign * plane_at(p, c->vertex(i)) / scale, 1e-6) << i;
      // Every cut point once: no two output vertices at one place (unless
      // an input vertex lies on the plane, where its cuts fall on it).
      if (!on_plane) {
        // The keys are compared exactly, so this finds a cut point that was computed once for each
        // triangle of an edge instead of being shared.
        std::map<Vec, int> seen;
        for (JIX_LONG i = 0; i < c->nverts; ++i) EXPECT_EQ(seen[c->vertex(i)]++, 0) << i;
      }
      const auto cuts = c->cuts();
      // This must stop the test when there are no cuts: cuts() would then be {-1}, and vertex(-1)
      // would read before the buffer.
      ASSERT_GT(cuts.size(), 1u);
      for (JIX_LONG k : cuts) EXPECT_NEAR(plane_at(p, c->vertex(k)) / scale, 0.0, 1e-6) << k;
    }
    // Output triangles keep the input's winding: the field's normals point up.
    for (size_t i = 0; i + 3 < below.list().size(); i += 4) {
      const Vec a = below.vertex(below.conn[i + 1]), b = below.vertex(below.conn[i + 2]),
                c = below.vertex(below.conn[i + 3]);
      // This is twice the signed area of the triangle projected on the xy plane, positive for
      // counterclockwise order. The small negative bound admits thin slivers whose area rounds to
      // just below zero.
      EXPECT_GE((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), -1e-9) << i;
    }
  }
}

TEST_F(MeshClip, SecondaryDataIsInterpolatedAlongTheCut) {
  const Field f(7);
  const JIX_LONG n = static_cast<JIX_LONG>(f.verts.size() / 3);
  // Two values per vertex, linear in the position, so exact along any cut.
  JIX_MEMINT dims[2] = {2, n};
  JIX_VPTR aux = nullptr;
  auto *a = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &aux));
  for (JIX_LONG i = 0; i < n; ++i) {
    a[2 * i] = f.verts[3 * i] + 2 * f.verts[3 * i + 1];
    a[2 * i + 1] = -3 * f.verts[3 * i + 2];
  }
  Clipped c;
  clip(c, {1, -1, 0, 0.1f}, 1, f.verts, f.conn, aux);
  // The input is released only after the clip has read it. The checks below use c.aux, a separate
  // result that c frees.
  JIX_Deltmp(aux);
  ASSERT_EQ(c.aux.type, JIX_TYP_FLOAT);
  ASSERT_EQ(c.aux.value.arr->n_dim, 2);
  EXPECT_EQ(c.aux.value.arr->dim[0], 2);
  ASSERT_EQ(c.aux.value.arr->dim[1], c.nverts);
  const auto *out = reinterpret_cast<const float *>(c.aux.value.arr->data);
  for (JIX_LONG i = 0; i < c.nverts; ++i) {
    const Vec v = c.vertex(i);
    EXPECT_NEAR(out[2 * i], v[0] + 2 * v[1], 1e-5) << i;
    EXPECT_NEAR(out[2 * i + 1], -3 * v[2], 1e-5) << i;
  }
}

TEST_F(MeshClip, ByteDataIsTruncatedAtTheCut) {
  // The cut at a quarter of the edge from vertex 0: 10 * 0.75 + 20 * 0.25.
  JIX_VPTR aux = nullptr;
  auto *b = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, 3, JIX_ARR_FILL_NONE, &aux));
  b[0] = 10;
  b[1] = 20;
  b[2] = 10;
  Clipped c;
  // The plane x = 0.25 drops only vertex 1. Output vertices 0 and 1 are the kept inputs 0 and 2,
  // so the cut on edge 0-1 comes out as vertex 2.
  clip(c, {1, 0, 0, -0.25f}, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 0, 1, 2}, aux);
  JIX_Deltmp(aux);
  ASSERT_EQ(c.aux.type, JIX_TYP_BYTE);
  ASSERT_EQ(c.nverts, 4);
  EXPECT_EQ(c.vertex(2), (Vec{0.25, 0, 0}));
  // The interpolated value is 12.5, and rounding to nearest even would also give 12, but rounding
  // half up would give 13.
  EXPECT_EQ(c.aux.value.arr->data[2], 12);
}

TEST_F(MeshClip, CornerCasesOfTheMasks) {
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // An empty result is not a zero-length one: it has 0 triangles but 1 vertex, and both the list
  // and the cuts are {-1}.
  struct Case {
    const char *what;
    std::array<float, 4> plane;
    int side;
    std::vector<float> verts;
    std::vector<JIX_LONG> conn;
    JIX_LONG triangles, nverts;
    std::vector<JIX_LONG> list, cuts;
  };
  // The last three rows cover malformed lists. A group naming vertex 5 of 3 yields nothing, a
  // group of 3 with only two indices left is not read, and a count of -7 ends the list, so the
  // valid group after it is ignored.
  const Case cases[] = {
      {"all kept", {0, 0, 1, -1}, 1, tri, {3, 0, 1, 2}, 1, 3, {3, 0, 1, 2}, {-1}},
      {"all dropped", {0, 0, 1, 1}, 1, tri, {3, 0, 1, 2}, 0, 1, {-1}, {-1}},
      // Touching the plane from the dropped side at vertex 0 only.
      {"touching", {1, 1, 0, 0}, 1, tri, {3, 0, 1, 2}, 0, 1, {-1}, {-1}},
      // The on-plane vertex kept (side 1) and listed among the cuts.
      {"on-plane vertex kept", {-1, 0, 0, 0}, 1, tri, {3, 0, 1, 2}, 1, 3, {3, 0, 1, 2}, {0, 2}},
      // Side 0 drops the vertex on the plane; the cut falls on it.
      {"side 0 drops the on-plane vertex", {1, 0, 0, -1}, 0, tri, {3, 0, 1, 2}, 0, 1, {-1}, {-1}},
      {"side 0 cuts at it",
       {-1, 0, 0, 0},
       0,
       {-1, 0, 0, 1, 0, 0, 0, 1, 0},
       {3, 0, 1, 2},
       1,
       3,
       {3, 0, 1, 2},
       {1, 2}},
      {"quadrilateral as two triangles",
       {0, 0, 1, -1},
       1,
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
       {4, 0, 1, 2, 3, -1},
       2,
       4,
       {3, 0, 1, 2, 3, 0, 2, 3},
       {-1}},
      {"index past the vertices", {0, 0, 1, -1}, 1, tri, {3, 0, 1, 5}, 0, 1, {-1}, {-1}},
      {"group past the list", {0, 0, 1, -1}, 1, tri, {3, 0, 1, 2, 3, 0, 1}, 1, 3, {3, 0, 1, 2}, {-1}},
      {"count below -1", {0, 0, 1, -1}, 1, tri, {3, 0, 1, 2, -7, 3, 0, 1, 2}, 1, 3, {3, 0, 1, 2}, {-1}},
  };
  for (const Case &k : cases) {
    Clipped c;
    clip(c, k.plane, k.side, k.verts, k.conn);
    EXPECT_EQ(c.triangles, k.triangles) << k.what;
    EXPECT_EQ(c.nverts, k.nverts) << k.what;
    EXPECT_EQ(c.list(), k.list) << k.what;
    EXPECT_EQ(c.cuts(), k.cuts) << k.what;
  }
}

TEST_F(MeshClip, CutOfAnEdgeWhoseEndsAreBothOnThePlaneInSinglePrecisionIsFinite) {
  // Vertex 1 lies above the plane in double precision (1e-8) but on it in
  // single precision, as does vertex 0: the cut of their edge falls on vertex
  // 0 instead of being 0 / 0.
  Clipped c;
  // Vertices 0 and 2 are kept and vertex 1 is dropped, which leaves a quadrilateral and hence two
  // triangles. Output vertex 2 is the cut on edge 0-1, after the two kept vertices.
  clip(c, {1, 1, 0, 1e-8f}, 1, {-1e-8f, 0, 0, 1, -1, 0, -1, 0, 0}, {3, 0, 1, 2});
  ASSERT_EQ(c.triangles, 2);
  for (JIX_LONG i = 0; i < c.nverts; ++i)
    for (double x : c.vertex(i)) EXPECT_TRUE(std::isfinite(x)) << i;
  EXPECT_EQ(c.vertex(2), (Vec{-1e-8f, 0, 0}));
}

TEST_F(MeshClip, BadConnectivityIsReportedAndTheRestClipped) {
  // Clearing first ensures that the message found below was raised by this clip and not by earlier
  // output.
  captured().clear();
  Clipped c;
  // Index 5 is past the three vertices. Unlike a negative count, it costs only its own group: the
  // scan goes on by the group's count and clips the second triangle.
  clip(c, {0, 0, 1, -1}, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 0, 1, 5, 3, 0, 1, 2});
  EXPECT_EQ(c.triangles, 1);
  EXPECT_NE(captured().find("Invalid polygon connectivity."), std::string::npos) << captured();
}

TEST_F(MeshClip, EmptyResultGivesOneZeroVertexOfSecondaryData) {
  JIX_MEMINT dims[2] = {2, 3};
  JIX_VPTR aux = nullptr;
  auto *a = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &aux));
  // The inputs run from 5 to 10, none of them zero, so the zeros expected below cannot be values
  // copied from the input.
  for (int i = 0; i < 6; ++i) a[i] = 5.0f + i;
  Clipped c;
  // Each vertex has plane value 1, so side 1 drops the whole triangle.
  clip(c, {0, 0, 1, 1}, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 0, 1, 2}, aux);
  JIX_Deltmp(aux);
  EXPECT_EQ(c.vertex(0), (Vec{0, 0, 0}));
  ASSERT_EQ(c.aux.type, JIX_TYP_FLOAT);
  EXPECT_EQ(c.aux.value.arr->dim[0], 2);
  ASSERT_EQ(c.aux.value.arr->n_elts, 2);
  const auto *out = reinterpret_cast<const float *>(c.aux.value.arr->data);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
}

TEST_F(MeshClip, StoreKeepsEdgesSortedAndAddsEachOnce) {
  auto store = jix::JIX_ClipStoreNew(1, JIX_TYP_FLOAT);
  const float plane[4] = {1, 0, 0, -0.5f};
  std::vector<float> verts;
  // x alternates between 0 and 1, so each edge (i, i + 1) crosses the plane x = 0.5 at its
  // midpoint, where the secondary value is i + 0.5.
  for (int i = 0; i < 3000; ++i) verts.insert(verts.end(), {static_cast<float>(i % 2), static_cast<float>(i), 0});
  std::vector<float> aux(3000);
  for (int i = 0; i < 3000; ++i) aux[i] = static_cast<float>(i);
  // Edges (i, i + 1) in a scrambled order, each twice and in both directions.
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < 2999; ++j) {
      // 7919 and 2999 have no common factor, so j * 7919 % 2999 takes each value from 0 to 2998
      // once per pass. The largest product, about 23.7 million, fits an int.
      const int i = (j * 7919) % 2999;
      if (pass == 0)
        jix::JIX_ClipStoreAdd(store.get(), plane, verts.data(), i, i + 1, aux.data());
      else
        jix::JIX_ClipStoreAdd(store.get(), plane, verts.data(), i + 1, i, aux.data());
    }
  // The 5998 additions must leave 2999 records, since the reversed edges of the second pass match
  // those already stored.
  ASSERT_EQ(store->count, 2999);
  for (JIX_MEMINT r = 0; r < store->count; ++r) {
    const jix::JIX_CLIP_RECORD *rec = store->record(r);
    ASSERT_EQ(rec->lower, r);
    ASSERT_EQ(rec->higher, r + 1);
    EXPECT_EQ(rec->out, -3);
    EXPECT_FLOAT_EQ(rec->xyz[0], 0.5f);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float *>(store->values(r))[0], r + 0.5f) << r;
  }
  JIX_MEMINT at = 0;
  EXPECT_TRUE(jix::JIX_ClipStoreFind(store.get(), 41, 42, &at));
  EXPECT_EQ(at, 41);
  EXPECT_FALSE(jix::JIX_ClipStoreFind(store.get(), 41, 43, &at));
  // A failed search still sets the position, to where the edge would be inserted: (41, 43) sorts
  // after (41, 42) at 41 and before (42, 43) at 42.
  EXPECT_EQ(at, 42);
  jix::JIX_ClipStoreFree(store);
  EXPECT_EQ(store, nullptr);
}

// ---- MESH_CLIP ------------------------------------------------------------------

template <class T> JIX_VPTR vector_of(int type, const std::vector<T> &values) {
  JIX_VPTR v = nullptr;
  // T must be the element type that the type code denotes, as the data pointer is simply cast. The
  // array starts unfilled and the copy below writes all of it.
  auto *d =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), d);
  return v;
}

TEST_F(MeshClip, MeshClipRefusals) {
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  struct Case {
    const char *what;
    JIX_VPTR plane, verts, conn;
    // A null aux together with a keyword name means that AUXDATA_OUT is passed alone.
    const char *aux_kw;
    JIX_VPTR aux;
    int code;
  };
  JIX_VARIABLE out1{}, out2{}, aux_out{};
  // Makes a new temporary for each row, because each call takes ownership of its own arguments.
  auto plane4 = [] { return vector_of<float>(JIX_TYP_FLOAT, {0, 0, 1, 0}); };
  // In the last row six values would be enough for three vertices, but the vector's last dimension
  // is 6 rather than 3, so it is refused for its shape and not its size.
  const Case cases[] = {
      {"AUXDATA_IN alone", plane4(), vector_of(JIX_TYP_FLOAT, tri), vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}),
       "AUXDATA_IN", vector_of<float>(JIX_TYP_FLOAT, {1, 2, 3}), JIX_M_ICAUXINOUT},
      {"AUXDATA_OUT alone", plane4(), vector_of(JIX_TYP_FLOAT, tri), vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}),
       "AUXDATA_OUT", nullptr, JIX_M_ICAUXINOUT},
      {"scalar plane", JIX_GettmpFloat(1), vector_of(JIX_TYP_FLOAT, tri),
       vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}), nullptr, nullptr, JIX_M_NOTARRAY},
      {"three values", vector_of<float>(JIX_TYP_FLOAT, {0, 0, 1}), vector_of(JIX_TYP_FLOAT, tri),
       vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}), nullptr, nullptr, JIX_M_CLIP_BADPLANE},
      {"scalar vertices", plane4(), JIX_GettmpFloat(1), vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}), nullptr,
       nullptr, JIX_M_NOTARRAY},
      {"scalar list", plane4(), vector_of(JIX_TYP_FLOAT, tri), JIX_GettmpLong(3), nullptr, nullptr, JIX_M_NOTARRAY},
      {"scalar data", plane4(), vector_of(JIX_TYP_FLOAT, tri), vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}),
       "AUXDATA_IN", JIX_GettmpFloat(1), JIX_M_NOTARRAY},
      {"data without vertices", plane4(), vector_of<float>(JIX_TYP_FLOAT, {0, 0}),
       vector_of<JIX_LONG>(JIX_TYP_LONG, {-1}), "AUXDATA_IN", vector_of<float>(JIX_TYP_FLOAT, {1, 2, 3}),
       JIX_M_CLIP_BADAUXDATA},
      {"too little data", plane4(), vector_of(JIX_TYP_FLOAT, tri), vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}),
       "AUXDATA_IN", vector_of<float>(JIX_TYP_FLOAT, {1, 2}), JIX_M_CLIP_BADAUXDATA},
      {"vertices not last", plane4(), vector_of(JIX_TYP_FLOAT, tri), vector_of<JIX_LONG>(JIX_TYP_LONG, {3, 0, 1, 2}),
       "AUXDATA_IN", vector_of<float>(JIX_TYP_FLOAT, {1, 2, 3, 4, 5, 6}), JIX_M_CLIP_BADAUXDIM},
  };
  for (const Case &k : cases) {
    jixtest::Call call("MESH_CLIP");
    call.arg(call.own(k.plane)).arg(call.own(k.verts)).arg(call.own(k.conn)).arg(&out1).arg(&out2);
    // Rows that test the data itself must also pass AUXDATA_OUT; otherwise the missing partner
    // keyword would be a reason for refusal too, as in the first row.
    const bool both = k.aux_kw && std::string(k.aux_kw) == "AUXDATA_IN" && k.code != JIX_M_ICAUXINOUT;
    if (k.aux_kw && k.aux) call.kw("AUXDATA_IN", call.own(k.aux));
    if ((k.aux_kw && !k.aux) || both) call.kw("AUXDATA_OUT", &aux_out);
    EXPECT_EQ(jixtest::raised_code([&] { call.fun(jix::fn_mesh_clip); }), k.code) << k.what;
  }
  // The output variables are shared by all the calls, so they are released once, after the loop.
  JIX_Delvar(&out1);
  JIX_Delvar(&out2);
  JIX_Delvar(&aux_out);
}

// This is the mesh of WorkedExampleSharesTheCutOfTheCommonEdge, so the numbers must agree: 3
// triangles, 5 vertices and cuts 3, 4, 2. Both v and c are replaced by larger arrays, which works
// only if the inputs are no longer needed once the outputs are stored.
TEST_F(MeshClip, MeshClipKeepsTheLowerSideIntoItsOwnInputs) {
  // The outputs may be the inputs themselves.
  const std::string out =
      run("v = [[0,0,-1],[1,0,-1],[1,0,1],[0,0,1]] & c = [3,0,1,2,3,0,2,3] & "
          "n = mesh_clip([0,0,1,0], v, c, v, c, cut_verts=k) & "
          "print, n, size(v, /dim), c, k, format='(i0, 2(1x,i0), /, 12(1x,i0), /, 3(1x,i0))'");
  EXPECT_EQ(out, "3 3 5\n 3 0 1 2 3 0 2 3 3 0 3 4\n 3 4 2\n") << out;
}

}  // namespace
