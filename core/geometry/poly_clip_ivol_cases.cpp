// The polyhedra of INTERVAL_VOLUME: where a tetrahedron's values lie on more
// than one side of the interval, the part inside it is a prism, one of two
// eight-point shapes (crystals) or a hexahedron (the cube), cut here into
// tetrahedra. Quadrilateral faces are cut along diagonals picked by keys of
// their corners that depend only on the edge each corner lies on, so the two
// tetrahedra on either side of a face cut it alike.
#include <cstring>

#include "geometry/poly_clip.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// End vertices of the edges 4..9.
constexpr int kEdgeEnds[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

enum { kBelow = 0, kInside = 1, kAbove = 2 };

int class_of(double value, double lo, double hi) { return value < lo ? kBelow : value <= hi ? kInside : kAbove; }

// The corner points of one polyhedron with their vertex indices in the store.
struct Corners {
  JIX_IVOL_POINT p[8];
  JIX_LONG index[8];
  int n = 0;
  int mask = 0;
};

// Key order of points i and j: (order_vertex, direction, side), then, where
// those tie (edges of mesh tetrahedra mostly share direction 9), the vertex
// index in the store, which the tetrahedra on both sides of a face share,
// and last the point number (only for points at one place). The order is
// total, so every quadrilateral is cut through its smallest corner alike
// from both sides, and a prism's three diagonals are never cyclic.
bool key_less(const Corners &c, int i, int j) {
  const JIX_IVOL_POINT &a = c.p[i], &b = c.p[j];
  if (a.order_vertex != b.order_vertex) return a.order_vertex < b.order_vertex;
  if (a.direction != b.direction) return a.direction < b.direction;
  if (a.side != b.side) return a.side < b.side;
  if (c.index[i] != c.index[j]) return c.index[i] < c.index[j];
  return i < j;
}

// The point with the smallest key among the n points listed.
int smallest(const Corners &c, const int *points, int n) {
  int best = points[0];
  for (int i = 1; i < n; ++i)
    if (key_less(c, points[i], best)) best = points[i];
  return best;
}

// True when the smallest key of the quadrilateral's corners q (two opposite
// corners first) is q[0] or q[1]: the face is cut along q[0]-q[1].
bool first_pair_smallest(const Corners &c, const int q[4]) {
  const int first = smallest(c, q, 4);
  return first == q[0] || first == q[1];
}

// Builds the points and adds them to the vertex store.
void build(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid, const double value[4],
           double lo, double hi, Corners &c) {
  c.n = JIX_IvolPoints(s, v, mesh_xyz, grid, value, lo, hi, c.p, &c.mask);
  for (int i = 0; i < c.n; ++i) {
    const float xyz[3] = {c.p[i].x, c.p[i].y, c.p[i].z};
    c.index[i] = static_cast<JIX_LONG>(JIX_IvolAddVertex(s, xyz, grid, c.p[i].from, c.p[i].to, c.p[i].t));
  }
}

// Appends the tetrahedron of points a, b, c, d unless it is degenerate.
void emit(JIX_ISO_STATE *s, const Corners &c, int a, int b, int d0, int d1) {
  JIX_LONG *conn = s->conn.data() + s->nconn;
  conn[0] = c.index[a];
  conn[1] = c.index[b];
  conn[2] = c.index[d0];
  conn[3] = c.index[d1];
  if (!JIX_IvolIsDegenerate(conn, s->verts.data())) s->nconn += 4;
}

// Cuts the pyramid of the quadrilateral q (cyclic order) and the apex along
// the diagonal through q's corner with the smallest key.
void emit_pyramid(JIX_ISO_STATE *s, const Corners &c, const int q[4], int apex) {
  const int first = smallest(c, q, 4);
  int m = 0;
  while (q[m] != first) ++m;
  emit(s, c, q[m], q[(m + 1) % 4], q[(m + 2) % 4], apex);
  emit(s, c, q[m], q[(m + 3) % 4], q[(m + 2) % 4], apex);
}

bool on_edge(const JIX_IVOL_POINT &p, int local) {
  return p.place >= 4 && (kEdgeEnds[p.place - 4][0] == local || kEdgeEnds[p.place - 4][1] == local);
}

// ---- Cube tables -----------------------------------------------------------

// The points labelled c0..c7 by the two points with the smallest keys.
struct CubeRow {
  int a, b;
  int labels[8];
};
constexpr CubeRow kCubeRows[] = {
    {0, 1, {0, 1, 5, 4, 2, 3, 7, 6}}, {0, 2, {0, 2, 3, 1, 4, 6, 7, 5}}, {0, 4, {0, 4, 6, 2, 1, 5, 7, 3}},
    {1, 0, {1, 0, 4, 5, 3, 2, 6, 7}}, {1, 3, {1, 3, 2, 0, 5, 7, 6, 4}}, {1, 5, {1, 5, 7, 3, 0, 4, 6, 2}},
    {2, 0, {2, 0, 4, 6, 3, 1, 5, 7}}, {2, 3, {2, 3, 1, 0, 6, 7, 5, 4}}, {2, 6, {2, 6, 7, 3, 0, 4, 5, 1}},
    {3, 1, {3, 1, 5, 7, 2, 0, 4, 6}}, {3, 2, {3, 2, 0, 1, 7, 6, 4, 5}}, {3, 7, {3, 7, 6, 2, 1, 5, 4, 0}},
    {4, 0, {4, 0, 1, 5, 6, 2, 3, 7}}, {4, 5, {4, 5, 7, 6, 0, 1, 3, 2}}, {4, 6, {4, 6, 2, 0, 5, 7, 3, 1}},
    {5, 1, {5, 1, 3, 7, 4, 0, 2, 6}}, {5, 4, {5, 4, 6, 7, 1, 0, 2, 3}}, {5, 7, {5, 7, 3, 1, 4, 6, 2, 0}},
    {6, 2, {6, 2, 0, 4, 7, 3, 1, 5}}, {6, 4, {6, 4, 5, 7, 2, 0, 1, 3}}, {6, 7, {6, 7, 3, 2, 4, 5, 1, 0}},
    {7, 3, {7, 3, 1, 5, 6, 2, 0, 4}}, {7, 5, {7, 5, 4, 6, 3, 1, 0, 2}}, {7, 6, {7, 6, 2, 3, 5, 4, 0, 1}},
};
// The neighbour used when the two smallest keys are not neighbours.
constexpr int kCubeFallback[8] = {1, 0, 0, 1, 0, 1, 2, 3};

// The six tetrahedra (in labels) of each way of cutting the hexahedron.
constexpr int kCubeTetra[4][6][4] = {
    {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 1, 5, 6}, {0, 4, 6, 7}, {0, 4, 5, 6}, {0, 3, 6, 7}},
    {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 1, 5, 6}, {0, 4, 5, 7}, {0, 5, 6, 7}, {0, 3, 6, 7}},
    {{0, 1, 2, 6}, {0, 2, 3, 7}, {0, 1, 5, 6}, {0, 4, 6, 7}, {0, 4, 5, 6}, {0, 2, 6, 7}},
    {{0, 1, 2, 6}, {0, 2, 3, 7}, {0, 1, 5, 6}, {0, 4, 5, 7}, {0, 5, 6, 7}, {0, 2, 6, 7}},
};

const CubeRow *cube_row(int a, int b) {
  for (const CubeRow &row : kCubeRows)
    if (row.a == a && row.b == b) return &row;
  return nullptr;
}

}  // namespace

int JIX_IvolDirectionCode(const float p[3], const float q[3]) {
  const float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const bool x = d[0] != 0.0f, y = d[1] != 0.0f, z = d[2] != 0.0f;
  auto same = [&](int i, int j) { return (d[i] > 0.0f) == (d[j] > 0.0f); };
  if (x && !y && !z) return 0;
  if (!x && y && !z) return 1;
  if (!x && !y && z) return 2;
  if (x && y && !z) return same(0, 1) ? 3 : 6;
  if (x && !y && z) return same(0, 2) ? 4 : 7;
  if (!x && y && z) return same(1, 2) ? 5 : 8;
  return 9;
}

int JIX_IvolPoints(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid, const double value[4],
                   double lo, double hi, JIX_IVOL_POINT points[8], int *mask) {
  float corner[4][3];
  int cls[4];
  for (int i = 0; i < 4; ++i) {
    JIX_IsoPosition(s, v[i], mesh_xyz, grid, corner[i]);
    cls[i] = class_of(value[i], lo, hi);
  }
  int n = 0;
  *mask = 0;
  for (int i = 0; i < 4; ++i) {
    if (cls[i] != kInside) continue;
    const auto g = static_cast<int32_t>(v[i]);
    points[n++] = JIX_IVOL_POINT{0.0, corner[i][0], corner[i][1], corner[i][2], 9, 0, i, 0, g, g, g, 0};
    *mask |= 1 << i;
  }
  auto cut = [&](int a, int b, int place, int kind, int side, int order_local, int inside_local) {
    const double level = side ? hi : lo;
    float p[3];
    const double t = JIX_IvolCutPoint(corner[a], corner[b], value[a], value[b], v[a], v[b], level, p);
    points[n++] = JIX_IVOL_POINT{t,
                                 p[0],
                                 p[1],
                                 p[2],
                                 JIX_IvolDirectionCode(corner[a], corner[b]),
                                 side,
                                 place,
                                 kind,
                                 static_cast<int32_t>(v[order_local]),
                                 static_cast<int32_t>(v[a]),
                                 static_cast<int32_t>(v[b]),
                                 inside_local};
  };
  for (int e = 0; e < 6; ++e) {
    const int a = kEdgeEnds[e][0], b = kEdgeEnds[e][1];
    if (cls[a] == cls[b]) continue;
    if (cls[a] == kInside || cls[b] == kInside) {
      const int in = cls[a] == kInside ? a : b, out = cls[a] == kInside ? b : a;
      const bool above = cls[out] == kAbove;
      cut(a, b, e + 4, above ? 2 : 1, above ? 1 : 0, out, in);
    } else {
      const int below = cls[a] == kBelow ? a : b, above = cls[a] == kBelow ? b : a;
      cut(a, b, e + 4, 3, 0, below, 0);
      cut(a, b, e + 4, 3, 1, above, 0);
    }
  }
  return n;
}

void JIX_IvolPrism(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid, const double value[4],
                   double lo, double hi) {
  Corners c;
  build(s, v, mesh_xyz, grid, value, lo, hi, c);
  // Without an inside vertex the points come in lo-hi pairs, one pair per
  // spanning edge; else the slots are the points at the places of the mask.
  int slot[6] = {0, 2, 4, 1, 3, 5};
  if (c.mask != 0) {
    for (int i = 0; i < 6; ++i) {
      int at = 0;
      while (c.p[at].place != JIX_PrismPlaces[c.mask][i]) ++at;
      slot[i] = at;
    }
  }
  // A face's diagonal runs through its corner with the smallest key.
  auto through = [&](int d0, int d1, int o0, int o1) {
    const int q[4] = {slot[d0], slot[d1], slot[o0], slot[o1]};
    return first_pair_smallest(c, q);
  };
  const int sum = (through(0, 4, 1, 3) ? 4 : 0) + (through(1, 5, 2, 4) ? 2 : 0) + (through(2, 3, 0, 5) ? 1 : 0);
  if (sum == 0 || sum == 7) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "Illegal remapped prism case detected.");
    return;
  }
  for (const auto &t : JIX_PrismSplit[sum]) emit(s, c, slot[t[0]], slot[t[1]], slot[t[2]], slot[t[3]]);
}

void JIX_IvolCrystal121(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                        const double value[4], double lo, double hi) {
  Corners c;
  build(s, v, mesh_xyz, grid, value, lo, hi, c);
  // Points 0 and 1 are the vertex points of the inside vertices, j the lower.
  const int j = c.p[0].place;
  int s_lo = -1, s_hi = -1, l_j = -1, l_k = -1, h_j = -1, h_k = -1;
  for (int i = 2; i < c.n; ++i) {
    const JIX_IVOL_POINT &p = c.p[i];
    if (p.kind == 3) (p.side ? s_hi : s_lo) = i;
    if (p.kind == 1) (p.inside_local == j ? l_j : l_k) = i;
    if (p.kind == 2) (p.inside_local == j ? h_j : h_k) = i;
  }
  emit(s, c, 0, 1, s_lo, s_hi);
  const int lower[4] = {0, 1, l_k, l_j};
  emit_pyramid(s, c, lower, s_lo);
  const int upper[4] = {0, 1, h_k, h_j};
  emit_pyramid(s, c, upper, s_hi);
}

void JIX_IvolCrystal211or112(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                             const double value[4], double lo, double hi, int code) {
  Corners c;
  build(s, v, mesh_xyz, grid, value, lo, hi, c);
  const int d = code == 112 ? 0 : 1;
  const int inside = c.p[0].place;
  int tri[3] = {}, n_tri = 0, spans[4] = {}, n_spans = 0;
  for (int i = 1; i < c.n; ++i) {
    if (c.p[i].side == d && n_tri < 3) tri[n_tri++] = i;
    if (c.p[i].kind == 3 && n_spans < 4) spans[n_spans++] = i;
  }
  emit(s, c, 0, tri[0], tri[1], tri[2]);

  // The two spanning edges: m's own and the other, each with both levels.
  const int m = smallest(c, spans, 4);
  int e = -1, f = -1, o = -1;
  for (int i : spans) {
    if (i == m) continue;
    const bool same_edge = c.p[i].place == c.p[m].place;
    if (same_edge)
      e = i;
    else if (c.p[i].side == c.p[m].side)
      f = i;
    else
      o = i;
  }
  emit(s, c, m, e, o, 0);
  emit(s, c, m, f, o, 0);

  // The far quadrilateral, on the level the two outside vertices reach.
  const int far_class = code == 112 ? kAbove : kBelow;
  const int single_kind = code == 112 ? 2 : 1;
  int pair[2] = {}, n_pair = 0;
  for (int i = 0; i < 4; ++i)
    if (class_of(value[i], lo, hi) == far_class && n_pair < 2) pair[n_pair++] = i;
  const int x = pair[0], w = pair[1];
  int q[4] = {-1, -1, -1, -1};
  for (int i = 1; i < c.n; ++i) {
    const JIX_IVOL_POINT &p = c.p[i];
    if (p.kind == single_kind && p.inside_local == inside) {
      if (on_edge(p, x)) q[0] = i;
      if (on_edge(p, w)) q[1] = i;
    }
    if (p.kind == 3 && p.side == 1 - d) {
      if (on_edge(p, w)) q[2] = i;
      if (on_edge(p, x)) q[3] = i;
    }
  }
  emit_pyramid(s, c, q, 0);
}

void JIX_IvolCube(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid, const double value[4],
                  double lo, double hi) {
  Corners c;
  build(s, v, mesh_xyz, grid, value, lo, hi, c);
  const int all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const int a = smallest(c, all, 8);
  int others[7] = {}, n_others = 0;
  for (int i = 0; i < 8; ++i)
    if (i != a) others[n_others++] = i;
  const int b = smallest(c, others, 7);
  const CubeRow *row = cube_row(a, b);
  if (!row) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "Cube ICR remap error.");
    row = cube_row(a, kCubeFallback[a]);
  }
  const int *label = row->labels;
  // The hexahedron is cut as a cone from c0 over its three far faces. The
  // face (c1 c2 c6 c5) holds c1, the smallest key after c0, and is cut along
  // c1-c6; each of the other two along the diagonal through its own smallest
  // key, as the piece across it cuts it.
  const int f1[4] = {label[2], label[7], label[3], label[6]};
  const int f2[4] = {label[5], label[7], label[4], label[6]};
  const int way = (first_pair_smallest(c, f1) ? 2 : 0) + (first_pair_smallest(c, f2) ? 1 : 0);
  for (const auto &t : kCubeTetra[way]) emit(s, c, label[t[0]], label[t[1]], label[t[2]], label[t[3]]);
}

}  // namespace jix
