// Mesh decimation from C: the half-edge working mesh stays consistent
// through every collapse (twins, face lists, counters, Euler's formula on
// closed shapes), the placement of collapsed vertices, the heap, and the
// meshes MESH_DECIMATE returns (valid, planar where the input is, no
// triangle turned over, the requested number of collapses, interrupts).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "geometry/poly_clip.hpp"
#include "geometry/poly_decimate.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using namespace jix;
using Vec = std::array<double, 3>;

struct Mesh {
  std::vector<float> verts;    // x, y, z per vertex
  std::vector<JIX_LONG> conn;  // groups {3, a, b, c}
  JIX_MEMINT n() const { return static_cast<JIX_MEMINT>(verts.size() / 3); }
  Vec at(JIX_LONG i) const { return {verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]}; }
};

Vec sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec &a, const Vec &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double dist(const Vec &a, const Vec &b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }

// The convex shape whose faces are the triples of points at mutual distance
// edge, turned outward (the points surround the origin).
Mesh convex(const std::vector<Vec> &points, double edge) {
  Mesh m;
  for (const Vec &p : points)
    for (double c : p) m.verts.push_back(static_cast<float>(c));
  const auto n = static_cast<JIX_LONG>(points.size());
  auto near = [&](JIX_LONG a, JIX_LONG b) { return std::fabs(dist(points[a], points[b]) - edge) < 1e-6; };
  for (JIX_LONG a = 0; a < n; ++a)
    for (JIX_LONG b = a + 1; b < n; ++b)
      for (JIX_LONG c = b + 1; c < n; ++c) {
        if (!near(a, b) || !near(b, c) || !near(a, c)) continue;
        const Vec nrm = cross(sub(points[b], points[a]), sub(points[c], points[a]));
        const bool out = dot(nrm, points[a]) > 0;
        m.conn.insert(m.conn.end(), {3, a, out ? b : c, out ? c : b});
      }
  return m;
}

Mesh octahedron() {
  return convex({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, std::sqrt(2.0));
}

Mesh icosahedron() {
  const double g = (1 + std::sqrt(5.0)) / 2;
  std::vector<Vec> p;
  for (double s : {-1.0, 1.0})
    for (double t : {-g, g}) {
      p.push_back({0, s, t});
      p.push_back({s, t, 0});
      p.push_back({t, 0, s});
    }
  return convex(p, 2.0);
}

// k x k points of the plane z = 0 over [0, k - 1]^2, two triangles a cell.
Mesh grid(int k) {
  Mesh m;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) m.verts.insert(m.verts.end(), {float(i), float(j), 0.0f});
  for (int j = 0; j + 1 < k; ++j)
    for (int i = 0; i + 1 < k; ++i) {
      const JIX_LONG a = j * k + i, b = a + 1, c = a + k + 1, d = a + k;
      m.conn.insert(m.conn.end(), {3, a, b, c, 3, a, c, d});
    }
  return m;
}

// A triangle with a triangle hung at each corner: collapsing an edge of the
// middle one leaves a pair whose edge vanished with the face, so the next
// collapse, of that pair, removes no face. The middle triangle is small, so
// that it goes first.
Mesh hung_triangles() {
  return {{0,   0,   0, 0.1f, 0,   0, 0.05f, 0.08f, 0,              // the middle
           -20, -10, 0, -10,  -20, 0, 30,    -10,   0, 20, -20, 0,  // hung at 0 and 1
           -10, 20,  0, 10,   20,  0},                              // hung at 2
          {3, 0, 1, 2, 3, 0, 4, 3, 3, 1, 5, 6, 3, 2, 8, 7}};
}

// ---- The working mesh ------------------------------------------------------------

struct Topology {
  JIX_DECIM_TOPOLOGY m;
  explicit Topology(const Mesh &mesh) {
    JIX_DecimMeshBuild(&m, mesh.verts.data(), mesh.n(), mesh.conn.data(), static_cast<int64_t>(mesh.conn.size()));
  }
  JIX_DECIM_VERTEX *v(int i) { return &m.vertices[i]; }
  int64_t live_vertices() const {
    int64_t k = 0;
    for (int64_t i = 0; i < m.vertices.size(); ++i) k += m.vertices[i].alive();
    return k;
  }
  int64_t live_edges() const {
    int64_t k = 0;
    for (const JIX_DECIM_HALFEDGE *h : m.edges) k += h->alive();
    return k;
  }
  int64_t live_faces() const {
    int64_t k = 0;
    for (int64_t i = 0; i < m.faces.size(); ++i) k += m.faces[i].alive();
    return k;
  }
  // The live edge between vertices a and b, or null.
  JIX_DECIM_HALFEDGE *edge(int a, int b) {
    for (JIX_DECIM_HALFEDGE *h : m.vertices[a].halfedges)
      if (h->twin->origin == &m.vertices[b]) return h;
    return nullptr;
  }
  // Collapses w into u where u stands.
  void collapse(JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *w) {
    JIX_DECIM_BUFFER<JIX_DECIM_FACE> faces(8);
    JIX_DecimGatherFaces(u, w, &faces);
    JIX_DecimCollapseTopology(&m, u, w, faces);
  }
};

// Every record agrees with those it points at, and the face counter with the
// live faces.
void expect_consistent(const JIX_DECIM_TOPOLOGY &m) {
  for (int64_t i = 0; i < m.faces.size(); ++i) {
    const JIX_DECIM_FACE &f = m.faces[i];
    if (!f.alive()) continue;
    for (int k = 0; k < 3; ++k) {
      const JIX_DECIM_HALFEDGE *h = f.h[k];
      ASSERT_TRUE(h->alive()) << "face " << i;
      EXPECT_TRUE(h->faces->contains(&f)) << "face " << i;
      EXPECT_EQ(h->twin->origin, f.h[(k + 1) % 3]->origin) << "face " << i;
    }
  }
  int64_t live_faces = 0;
  for (int64_t i = 0; i < m.faces.size(); ++i) live_faces += m.faces[i].alive();
  EXPECT_EQ(live_faces, m.remaining_faces);
  for (int64_t i = 0; i < m.vertices.size(); ++i) {
    const JIX_DECIM_VERTEX &v = m.vertices[i];
    if (!v.alive()) {
      EXPECT_TRUE(v.halfedges.empty()) << "vertex " << i;
      continue;
    }
    for (const JIX_DECIM_HALFEDGE *h : v.halfedges) {
      ASSERT_TRUE(h->alive()) << "vertex " << i;
      EXPECT_EQ(h->origin, &v);
      EXPECT_EQ(h->twin->twin, h);
      EXPECT_EQ(h->twin->id, h->id);
      EXPECT_EQ(h->twin->faces, h->faces);
      EXPECT_NE(h->twin->origin, &v) << "an edge from vertex " << i << " to itself";
      EXPECT_TRUE(h->twin->origin->halfedges.contains(h->twin));
      EXPECT_FALSE(h->faces->empty()) << "a live edge without faces at vertex " << i;
      for (const JIX_DECIM_FACE *f : *h->faces) EXPECT_TRUE(f->alive());
    }
  }
  for (const JIX_DECIM_HALFEDGE *h : m.edges) {
    if (!h->alive()) {
      EXPECT_FALSE(h->twin->alive());
      continue;
    }
    EXPECT_TRUE(h->origin->alive());
    EXPECT_TRUE(h->twin->origin->alive());
  }
}

TEST(DecimMesh, EdgesAreSharedWhateverTheOrientation) {
  struct Case {
    std::vector<JIX_LONG> conn;
    int64_t edges;
    int32_t faces_on_12;
  } cases[] = {
      {{3, 0, 1, 2, 3, 2, 1, 3}, 5, 2},              // consistent orientation
      {{3, 0, 1, 2, 3, 1, 2, 3}, 5, 2},              // opposite orientation
      {{3, 0, 1, 2, 3, 2, 1, 3, 3, 1, 2, 4}, 7, 3},  // three faces on one edge
  };
  for (const Case &c : cases) {
    Mesh mesh{std::vector<float>(15, 0.0f), c.conn};
    for (int i = 0; i < 5; ++i) mesh.verts[3 * i] = float(i), mesh.verts[3 * i + 1] = float(i * i % 3);
    Topology t(mesh);
    expect_consistent(t.m);
    EXPECT_EQ(t.live_edges(), c.edges);
    ASSERT_NE(t.edge(1, 2), nullptr);
    EXPECT_EQ(t.edge(1, 2)->faces->size(), c.faces_on_12);
    EXPECT_EQ(t.edge(1, 2)->twin, t.edge(2, 1));
  }
}

TEST(DecimMesh, BuildKeepsUnusedVerticesAndDropsRepeatedCorners) {
  // Vertex 3 is used by no triangle; the second triangle repeats a corner;
  // the quad and the terminator are not triangles of the list.
  Mesh mesh{{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5}, {3, 0, 1, 2, 3, 0, 0, 1, 4, 0, 1, 2, 3, -1, 3, 0, 1, 3}};
  Topology t(mesh);
  expect_consistent(t.m);
  EXPECT_EQ(t.m.remaining_vertices, 4);
  EXPECT_EQ(t.m.remaining_faces, 1);
  EXPECT_EQ(t.live_edges(), 3);
  EXPECT_TRUE(t.v(3)->alive());
  EXPECT_TRUE(t.v(3)->halfedges.empty());
  // The plane of the one face: unit normal +z through the origin.
  const JIX_DECIM_FACE &f = t.m.faces[0];
  EXPECT_DOUBLE_EQ(f.normal[2], 1.0);
  EXPECT_DOUBLE_EQ(f.d, 0.0);
}

TEST(DecimMesh, GatherTakesEachFaceAroundTwoVerticesOnce) {
  Topology t(octahedron());
  JIX_DECIM_BUFFER<JIX_DECIM_FACE> faces(2);
  JIX_DecimGatherFaces(t.v(0), t.v(2), &faces);
  EXPECT_EQ(faces.size(), 6);  // four around each, two shared
  JIX_DecimGatherFaces(t.v(0), t.v(1), &faces);
  EXPECT_EQ(faces.size(), 8);  // opposite vertices: all the faces
}

TEST(DecimMesh, InteriorCollapseRemovesTwoFacesAndKeepsEulersFormula) {
  for (const Mesh &shape : {octahedron(), icosahedron()}) {
    Topology t(shape);
    EXPECT_EQ(t.live_vertices() - t.live_edges() + t.live_faces(), 2);
    while (t.live_vertices() > 4) {
      JIX_DECIM_HALFEDGE *h = nullptr;
      for (JIX_DECIM_HALFEDGE *e : t.m.edges)
        if (e->alive()) {
          h = e;
          break;
        }
      ASSERT_NE(h, nullptr);
      const int64_t faces = t.m.remaining_faces, edges = t.live_edges();
      t.collapse(h->origin, h->twin->origin);
      expect_consistent(t.m);
      EXPECT_EQ(t.m.remaining_faces, faces - 2);
      EXPECT_EQ(t.live_edges(), edges - 3);
      EXPECT_EQ(t.live_vertices() - t.live_edges() + t.live_faces(), 2) << "at " << t.live_vertices() << " vertices";
    }
  }
}

TEST(DecimMesh, BoundaryCollapseRemovesOneFace) {
  Mesh square{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {3, 0, 1, 2, 3, 0, 2, 3}};
  Topology t(square);
  t.collapse(t.v(1), t.v(2));
  expect_consistent(t.m);
  EXPECT_EQ(t.m.remaining_faces, 1);
  EXPECT_FALSE(t.v(2)->alive());
  EXPECT_EQ(t.live_edges(), 3);
  // The merged edge (1, 0) carries the face that is left.
  ASSERT_NE(t.edge(1, 3), nullptr);
  EXPECT_EQ(t.edge(1, 3)->faces->size(), 1);
}

TEST(DecimMesh, CollapsingALoneTriangleLeavesNothing) {
  Topology t(Mesh{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 0, 1, 2}});
  t.collapse(t.v(0), t.v(1));
  expect_consistent(t.m);
  EXPECT_EQ(t.m.remaining_faces, 0);
  EXPECT_EQ(t.live_edges(), 0);
  EXPECT_EQ(t.live_vertices(), 0);
  EXPECT_EQ(t.m.remaining_vertices, 3);  // counted by the caller
}

class DecimMemory : public jixtest::StatementTest {};

TEST_F(DecimMemory, ExhaustedMemoryFreesTheRecordsBeforeTheMessage) {
  // The mesh is built, then an allocation fails: the mesh is gone before the
  // message is raised (the sanitizer build's leak check sees any record left).
  JIX_Message(JIX_M_NOEXPR, MSG_RET, "x");
  int code_when_freed = 0;
  struct Probe {
    int *code;
    ~Probe() { *code = jixtest::last_message_code(); }
  };
  const int raised = jixtest::raised_code([&] {
    JIX_DecimReportingMemory([&] {
      Topology t(icosahedron());
      Probe probe{&code_when_freed};
      JIX_DecimAlloc(SIZE_MAX / 2, 4, "poly_decimate Heap");
      return 0;
    });
  });
  EXPECT_EQ(raised, JIX_M_CNTGETMEM);
  EXPECT_EQ(code_when_freed, JIX_M_NOEXPR);
}

// ---- Placement and heap --------------------------------------------------------------

void add_plane(double q[10], double a, double b, double c, double d) {
  const double p[4] = {a, b, c, d};
  int k = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) q[k++] += p[i] * p[j];
}

TEST(DecimPlacement, TargetsOfEachRule) {
  const double pu[3] = {1, 0, 0}, pw[3] = {0, 0, 0};
  double t[3];
  // Three planes: x = 0.25, y = 2, z = -1 meet at the optimal point.
  double q3[10] = {};
  add_plane(q3, 1, 0, 0, -0.25);
  add_plane(q3, 0, 1, 0, -2);
  add_plane(q3, 0, 0, 1, 1);
  JIX_DecimPlaceTarget(q3, pu, pw, true, t);
  EXPECT_NEAR(t[0], 0.25, 1e-12);
  EXPECT_NEAR(t[1], 2.0, 1e-12);
  EXPECT_NEAR(t[2], -1.0, 1e-12);
  // One plane x = 0.3: the matrix is singular and the best point of the
  // edge is where it crosses the plane.
  double q1[10] = {};
  add_plane(q1, 1, 0, 0, -0.3);
  JIX_DecimPlaceTarget(q1, pu, pw, true, t);
  EXPECT_NEAR(t[0], 0.3, 1e-12);
  EXPECT_EQ(t[1], 0.0);
  // The plane x = 2 lies beyond the edge: the nearest end is taken.
  double q2[10] = {};
  add_plane(q2, 1, 0, 0, -2);
  JIX_DecimPlaceTarget(q2, pu, pw, true, t);
  EXPECT_EQ(t[0], 1.0);
  // A plane along the edge: no variation, end points and middle tie: pw.
  double q0[10] = {};
  add_plane(q0, 0, 1, 0, 0);
  JIX_DecimPlaceTarget(q0, pu, pw, true, t);
  EXPECT_EQ(t[0], 0.0);
  // Without free placement: the end with the smaller error, ties to pw.
  JIX_DecimPlaceTarget(q1, pu, pw, false, t);
  EXPECT_EQ(t[0], 0.0);  // 0.09 at pw, 0.49 at pu
  JIX_DecimPlaceTarget(q2, pu, pw, false, t);
  EXPECT_EQ(t[0], 1.0);
  JIX_DecimPlaceTarget(q0, pu, pw, false, t);
  EXPECT_EQ(t[0], 0.0);
}

TEST(DecimHeap, PopsInKeyOrderThroughUpdatesAndRemovals) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> key(-100.0f, 100.0f);
  std::vector<JIX_DECIM_PAIR> pairs(200);
  JIX_DECIM_HEAP heap;
  std::vector<float> keys(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) heap.insert(&pairs[i], keys[i] = key(rng));
  auto check_positions = [&] {
    for (int64_t i = 0; i < heap.count; ++i) ASSERT_EQ(heap.entries[i].pair->heap_pos, i);
  };
  check_positions();
  for (size_t i = 0; i < pairs.size(); i += 3) heap.update(pairs[i].heap_pos, keys[i] = key(rng));
  for (size_t i = 1; i < pairs.size(); i += 5) {
    heap.remove(pairs[i].heap_pos);
    EXPECT_EQ(pairs[i].heap_pos, kDecimNotInHeap);
    keys[i] = 1e30f;
  }
  check_positions();
  float last = 1e30f;
  int64_t popped = 0;
  while (heap.count > 0) {
    JIX_DECIM_PAIR *p = heap.pop();
    const float k = keys[static_cast<size_t>(p - pairs.data())];
    EXPECT_LE(k, last);
    EXPECT_EQ(p->heap_pos, kDecimNotInHeap);
    last = k;
    ++popped;
  }
  EXPECT_EQ(popped, 160);
}

// ---- The decimation loop -----------------------------------------------------------

struct Decimator {
  JIX_DECIM_MESH dm;
  JIX_MESH_PROGRESS progress;
  explicit Decimator(const Mesh &mesh, bool free = true) {
    dm.free_placement = free;
    JIX_DecimMeshBuild(&dm.mesh, mesh.verts.data(), mesh.n(), mesh.conn.data(),
                       static_cast<int64_t>(mesh.conn.size()));
    JIX_DecimPrepare(&dm);
  }
};

class DecimLoop : public jixtest::StatementTest {};

TEST_F(DecimLoop, HalfTheVerticesTakeNMinusHalfNCollapses) {
  for (const Mesh &shape : {grid(7), grid(6), icosahedron()}) {
    Decimator d(shape);
    const int64_t n = shape.n();
    EXPECT_EQ(JIX_DecimRun(&d.dm, true, 50.0f, n, &d.progress), n - n / 2);
    EXPECT_EQ(d.dm.mesh.remaining_vertices, n / 2);
    expect_consistent(d.dm.mesh);
    // Every pair left in the heap knows its place, and each vertex's pairs
    // name it.
    for (int64_t i = 0; i < d.dm.heap.count; ++i) EXPECT_EQ(d.dm.heap.entries[i].pair->heap_pos, i);
    for (int64_t i = 0; i < n; ++i)
      for (const JIX_DECIM_PAIR *p : d.dm.info[i].pairs)
        EXPECT_TRUE(p->first == &d.dm.mesh.vertices[i] || p->second == &d.dm.mesh.vertices[i]);
  }
}

TEST_F(DecimLoop, NothingToDoAtOneHundredPercentAndAllAtZero) {
  const Mesh ico = icosahedron();
  Decimator full(ico);
  EXPECT_EQ(JIX_DecimRun(&full.dm, true, 100.0f, ico.n(), &full.progress), 0);
  EXPECT_EQ(JIX_DecimRun(&full.dm, false, 100.0f, 20, &full.progress), 0);
  Decimator none(ico, false);
  JIX_DecimRun(&none.dm, true, 0.0f, ico.n(), &none.progress);
  expect_consistent(none.dm.mesh);
  EXPECT_FALSE(JIX_DecimStep(&none.dm));  // no pair with two live vertices is left
}

TEST_F(DecimLoop, TangledMeshesStayConsistentToTheLastCollapse) {
  // Random triangles over few vertices: edges with many faces, faces met
  // from both sides, repeated triangles.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<JIX_LONG> corner(0, 11);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    Mesh tangle;
    for (int i = 0; i < 36; ++i) tangle.verts.push_back(coord(rng));
    for (int t = 0; t < 30; ++t) tangle.conn.insert(tangle.conn.end(), {3, corner(rng), corner(rng), corner(rng)});
    for (bool free : {false, true}) {
      Decimator d(tangle, free);
      expect_consistent(d.dm.mesh);
      while (JIX_DecimStep(&d.dm)) {
        expect_consistent(d.dm.mesh);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST_F(DecimLoop, ACollapseThatRemovesNoFaceDoesNotEndThePolygonLoop) {
  const Mesh flower = hung_triangles();
  Decimator stepped(flower, false);
  bool idle_step = false;
  while (stepped.dm.mesh.remaining_faces > 0) {
    const int64_t before = stepped.dm.mesh.remaining_faces;
    ASSERT_TRUE(JIX_DecimStep(&stepped.dm));
    idle_step = idle_step || stepped.dm.mesh.remaining_faces == before;
    expect_consistent(stepped.dm.mesh);
  }
  EXPECT_TRUE(idle_step);
  Decimator run(flower, false);
  JIX_DecimRun(&run.dm, false, 0.0f, 4, &run.progress);
  EXPECT_EQ(run.dm.mesh.remaining_faces, 0);
}

// ---- MESH_DECIMATE -------------------------------------------------------------

class MeshDecimate : public jixtest::StatementTest {};

struct Decimated {
  JIX_VARIABLE outconn{}, outverts{};
  JIX_LONG result = 0;
  Decimated() = default;
  Decimated(const Decimated &) = delete;
  Decimated &operator=(const Decimated &) = delete;
  ~Decimated() {
    JIX_Delvar(&outconn);
    JIX_Delvar(&outverts);
  }
  std::vector<JIX_LONG> conn() const {
    if (!(outconn.flags & JIX_VAR_ARRAY)) return {outconn.value.l};
    const auto *d = reinterpret_cast<const JIX_LONG *>(outconn.value.arr->data);
    return {d, d + outconn.value.arr->n_elts};
  }
  std::vector<float> verts() const {
    const auto *d = reinterpret_cast<const float *>(outverts.value.arr->data);
    return {d, d + outverts.value.arr->n_elts};
  }
};

// MESH_DECIMATE of the mesh with one percentage keyword (null: none), and
// VERTICES when free.
void decimate(Decimated &out, const Mesh &mesh, const char *percent_kw, float percent, bool free) {
  jixtest::Call call("MESH_DECIMATE");
  JIX_VPTR verts = nullptr, conn = nullptr;
  JIX_MEMINT dims[2] = {3, mesh.n()};
  std::copy(mesh.verts.begin(), mesh.verts.end(),
            reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &verts)));
  call.own(verts);
  std::copy(mesh.conn.begin(), mesh.conn.end(),
            reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(mesh.conn.size()),
                                                            JIX_ARR_FILL_NONE, &conn)));
  call.own(conn);
  call.arg(verts).arg(conn).arg(&out.outconn);
  if (percent_kw) call.kw(percent_kw, call.own(JIX_GettmpFloat(percent)));
  if (free) call.kw("VERTICES", &out.outverts);
  out.result = call.fun(fn_mesh_decimate)->value.l;
}

// Checks the triangles of a result against m vertices: groups of 3, valid
// and distinct indices; the number of triangles.
JIX_LONG expect_valid(const std::vector<JIX_LONG> &conn, JIX_MEMINT m) {
  if (conn.size() == 1 && conn[0] == -1) return 0;
  EXPECT_EQ(conn.size() % 4, 0u);
  for (size_t i = 0; i + 3 < conn.size(); i += 4) {
    EXPECT_EQ(conn[i], 3);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_GE(conn[i + c], 0);
      EXPECT_LT(conn[i + c], m);
    }
    EXPECT_NE(conn[i + 1], conn[i + 2]);
    EXPECT_NE(conn[i + 2], conn[i + 3]);
    EXPECT_NE(conn[i + 1], conn[i + 3]);
  }
  return static_cast<JIX_LONG>(conn.size() / 4);
}

TEST_F(MeshDecimate, PlanarGridStaysPlanarAndKeepsItsSquare) {
  const Mesh g = grid(7);  // 49 vertices over [0, 6]^2
  Decimated d;
  decimate(d, g, "PERCENT_VERTICES", 50.0f, true);
  const std::vector<float> v = d.verts();
  const auto m = static_cast<JIX_MEMINT>(v.size() / 3);
  EXPECT_LE(m, 49 / 2);  // a vertex whose last edge vanished is not returned
  const std::vector<JIX_LONG> c = d.conn();
  EXPECT_EQ(expect_valid(c, m), d.result);
  for (JIX_MEMINT i = 0; i < m; ++i) {
    EXPECT_EQ(v[3 * i + 2], 0.0f);
    EXPECT_GE(v[3 * i], -1e-4f);
    EXPECT_LE(v[3 * i], 6.0001f);
  }
  Mesh out{v, c};
  double area = 0;
  for (size_t i = 0; i < c.size(); i += 4) {
    const Vec n = cross(sub(out.at(c[i + 2]), out.at(c[i + 1])), sub(out.at(c[i + 3]), out.at(c[i + 1])));
    EXPECT_GT(n[2], 0.0) << "triangle " << i / 4 << " turned over or degenerate";
    area += n[2] / 2;
  }
  EXPECT_NEAR(area, 36.0, 1e-3);
}

TEST_F(MeshDecimate, ConvexShapesKeepTheirTrianglesOutward) {
  for (const Mesh &shape : {octahedron(), icosahedron()})
    for (bool free : {false, true}) {
      Decimated d;
      decimate(d, shape, "PERCENT_VERTICES", 50.0f, free);
      const std::vector<JIX_LONG> c = d.conn();
      Mesh out{free ? d.verts() : shape.verts, c};
      EXPECT_EQ(expect_valid(c, out.n()), d.result);
      if (free) {
        EXPECT_EQ(out.n(), shape.n() / 2);
      }
      for (size_t i = 0; i + 3 < c.size(); i += 4) {
        const Vec a = out.at(c[i + 1]), b = out.at(c[i + 2]), e = out.at(c[i + 3]);
        const Vec centre{(a[0] + b[0] + e[0]) / 3, (a[1] + b[1] + e[1]) / 3, (a[2] + b[2] + e[2]) / 3};
        EXPECT_GE(dot(cross(sub(b, a), sub(e, a)), centre), 0.0) << "triangle " << i / 4;
      }
    }
}

TEST_F(MeshDecimate, WithoutVerticesTheCallersVerticesAreIndexed) {
  const Mesh ico = icosahedron();
  Decimated d;
  decimate(d, ico, "PERCENT_POLYGONS", 40.0f, false);
  const std::vector<JIX_LONG> c = d.conn();
  EXPECT_EQ(expect_valid(c, ico.n()), d.result);
  EXPECT_LE(d.result, 8);  // 40% of 20
  EXPECT_GT(d.result, 0);
}

TEST_F(MeshDecimate, NoPercentageGivesTheTrianglesOfTheInput) {
  Mesh quads{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 7, 7, 7}, {4, 0, 1, 2, 3, 0, 2, 3, 0, 1}};
  Decimated d;
  decimate(d, quads, nullptr, 0.0f, true);
  EXPECT_EQ(d.conn(), (std::vector<JIX_LONG>{3, 0, 1, 2, 3, 0, 2, 3}));
  EXPECT_EQ(d.result, 2);
  EXPECT_EQ(d.verts(), quads.verts);
}

TEST_F(MeshDecimate, EveryCollapseCountsTowardsThePolygonTarget) {
  // One of the collapses removes no face; the loop still goes on to the end.
  Decimated d;
  decimate(d, hung_triangles(), "PERCENT_POLYGONS", 0.0f, false);
  EXPECT_EQ(d.conn(), (std::vector<JIX_LONG>{-1}));
  EXPECT_EQ(d.result, 0);
}

TEST_F(MeshDecimate, AnInterruptStopsAfterOneCollapse) {
  const Mesh octa = octahedron();
  JIX_BailOut(1);
  Decimated d;
  decimate(d, octa, "PERCENT_VERTICES", 0.0f, true);
  EXPECT_NE(JIX_BailOut(0), 0);  // left to the interpreter
  set_interp_state(kInterpRunning);
  EXPECT_EQ(d.result, 6);  // one interior collapse removed two of eight
  EXPECT_EQ(d.verts().size(), 15u);
}

}  // namespace
