// TRIANGULATE against the reference triangulations of triang_reference.py
// (scipy.spatial, made exact for the nearly degenerate lattices): planar
// triangles, boundary and neighbour lists; spherical triangles and boundary
// with the points reordered in place; and the two argument lists, keywords
// first, that CONTOUR of irregular data passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/gridding/triang.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

#include "geometry/gridding/triang_reference_table.inc"

using jixtest::Call;
using Triple = std::array<int, 3>;

// A named variable (neither temporary nor read-only) of the test's own.
struct Var {
  JIX_VARIABLE var{};
  Var() = default;
  Var(const Var &) = delete;
  Var &operator=(const Var &) = delete;
  ~Var() { JIX_Delvar(&var); }
  JIX_VPTR operator&() { return &var; }
  template <class T> const T *data() const { return reinterpret_cast<const T *>(var.value.arr->data); }
  JIX_MEMINT count() const { return var.value.arr->n_elts; }
  std::vector<JIX_MEMINT> dims() const {
    return std::vector<JIX_MEMINT>(var.value.arr->dim, var.value.arr->dim + var.value.arr->n_dim);
  }
  std::vector<JIX_LONG> longs() const {
    EXPECT_EQ(var.type, JIX_TYP_LONG);
    if (!(var.flags & JIX_VAR_ARRAY)) return {var.value.l};
    return std::vector<JIX_LONG>(data<JIX_LONG>(), data<JIX_LONG>() + count());
  }
};

// A named DOUBLE vector.
void set_doubles(Var &v, const std::vector<double> &values) {
  JIX_VPTR t = nullptr;
  auto *d = reinterpret_cast<double *>(
      JIX_MakeTempVector(JIX_TYP_DOUBLE, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &t));
  std::copy(values.begin(), values.end(), d);
  JIX_VarCopy(t, &v);
}

template <size_t N> void set_coordinates(Var &x, Var &y, const double (&pts)[N][2]) {
  std::vector<double> xs, ys;
  for (const auto &p : pts) {
    xs.push_back(p[0]);
    ys.push_back(p[1]);
  }
  set_doubles(x, xs);
  set_doubles(y, ys);
}

std::vector<double> index_values(size_t n) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i);
  return v;
}

// The triangles of a LONG [3, n] result, each started at its smallest index
// with its orientation kept, in sorted order.
std::vector<Triple> rotated_triangles(const Var &tri) {
  std::vector<JIX_LONG> v = tri.longs();
  std::vector<Triple> out;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    Triple t{v[i], v[i + 1], v[i + 2]};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

template <size_t N> std::vector<Triple> triples(const int (&t)[N][3]) {
  std::vector<Triple> out;
  for (const auto &r : t) out.push_back({r[0], r[1], r[2]});
  return out;
}

double angle(double x, double y) { return std::atan2(y, x); }

// ---- Planar ----

struct PlanarCase {
  const char *name;
  const double (*points)[2];
  size_t n;
  const int (*triangles)[3];
  size_t ntri;
  const int *hull;
  size_t k;
  const int *nb_start;
  const int *nb;
};

void PrintTo(const PlanarCase &c, std::ostream *os) { *os << c.name; }

#define PLANAR_CASE(N) \
  PlanarCase { \
#N, k##N##Points, std::size(k##N##Points), k##N##Triangles, std::size(k##N##Triangles), k##N##Hull, \
        std::size(k##N##Hull), k##N##NeighbourStart, k##N##Neighbours \
  }

class PlanarReference : public ::testing::TestWithParam<PlanarCase> {};

TEST_P(PlanarReference, TrianglesBoundaryAndNeighbours) {
  const PlanarCase &c = GetParam();
  Var x, y, tri, b, conn;
  std::vector<double> xs, ys;
  for (size_t i = 0; i < c.n; ++i) {
    xs.push_back(c.points[i][0]);
    ys.push_back(c.points[i][1]);
  }
  set_doubles(x, xs);
  set_doubles(y, ys);
  Call call("TRIANGULATE");
  call.arg(&x).arg(&y).arg(&tri).arg(&b).kw("CONNECTIVITY", &conn);
  call.pro(jix::pro_triangulate);

  // Counterclockwise triangles, each once, as the reference has them.
  std::vector<Triple> want;
  for (size_t i = 0; i < c.ntri; ++i) want.push_back({c.triangles[i][0], c.triangles[i][1], c.triangles[i][2]});
  EXPECT_EQ(rotated_triangles(tri), want);
  EXPECT_EQ(tri.dims(), (std::vector<JIX_MEMINT>{3, static_cast<JIX_MEMINT>(2 * c.n - c.k - 2)}));
  EXPECT_EQ(b.longs(), std::vector<JIX_LONG>(c.hull, c.hull + c.k));

  // Offsets, then per point: its own index when on the boundary, then its
  // neighbours counterclockwise from the next boundary point.
  std::vector<JIX_LONG> cv = conn.longs();
  ASSERT_EQ(cv[0], static_cast<JIX_LONG>(c.n + 1));
  ASSERT_EQ(static_cast<size_t>(cv[c.n]), cv.size());
  std::map<int, size_t> hull_pos;
  for (size_t i = 0; i < c.k; ++i) hull_pos[c.hull[i]] = i;
  for (size_t i = 0; i < c.n; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    std::vector<int> list(cv.begin() + cv[i], cv.begin() + cv[i + 1]);
    const auto h = hull_pos.find(static_cast<int>(i));
    if (h != hull_pos.end()) {
      ASSERT_EQ(list.front(), static_cast<int>(i));
      list.erase(list.begin());
      EXPECT_EQ(list.front(), c.hull[(h->second + 1) % c.k]);
      EXPECT_EQ(list.back(), c.hull[(h->second + c.k - 1) % c.k]);
    }
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, std::vector<int>(c.nb + c.nb_start[i], c.nb + c.nb_start[i + 1]));
    // Counterclockwise: the turns from one neighbour to the next add up to a
    // full turn around an interior point, to at most a half turn at the
    // boundary (a half turn at a point on a hull edge). A turn within
    // rounding of none, to a neighbour nearly in line with another, counts
    // as none.
    double turn = 0;
    const size_t m = list.size(), steps = h == hull_pos.end() ? m : m - 1;
    for (size_t j = 0; j < steps; ++j) {
      const int a = list[j], bb = list[(j + 1) % m];
      double d = angle(xs[bb] - xs[i], ys[bb] - ys[i]) - angle(xs[a] - xs[i], ys[a] - ys[i]);
      if (d < -1e-12) d += 2 * M_PI;
      turn += std::max(d, 0.0);
    }
    if (h == hull_pos.end())
      EXPECT_NEAR(turn, 2 * M_PI, 1e-9);
    else
      EXPECT_LT(turn, M_PI + 1e-9);
  }
}

// The lattices hold many nearly collinear triples, whose turn rounding
// would get wrong; their reference is the exact Delaunay triangulation.
INSTANTIATE_TEST_SUITE_P(Triangulate, PlanarReference,
                         ::testing::Values(PLANAR_CASE(Uniform), PLANAR_CASE(Gauss), PLANAR_CASE(Lattice20),
                                           PLANAR_CASE(Lattice50), PLANAR_CASE(Lattice60), PLANAR_CASE(Lattice100),
                                           PLANAR_CASE(Lattice250), PLANAR_CASE(Lattice600)),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Spherical ----

// The triangles of a spherical result in the caller's numbering (order[s] is
// the input index of reordered point s), as sorted triples; each must be
// counterclockwise seen from outside the sphere.
std::vector<Triple> sphere_triangles(const Var &tri, const std::vector<int> &order, const double *xyz, size_t n) {
  std::vector<JIX_LONG> v = tri.longs();
  std::vector<Triple> out;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    auto p = [&](int s, int d) { return xyz[s + d * n]; };
    const int a = v[i], b = v[i + 1], c = v[i + 2];
    const double det = p(a, 0) * (p(b, 1) * p(c, 2) - p(b, 2) * p(c, 1)) -
                       p(a, 1) * (p(b, 0) * p(c, 2) - p(b, 2) * p(c, 0)) +
                       p(a, 2) * (p(b, 0) * p(c, 1) - p(b, 1) * p(c, 0));
    EXPECT_GT(det, 0) << a << " " << b << " " << c;
    Triple t{order[a], order[b], order[c]};
    std::sort(t.begin(), t.end());
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct SphereResult {
  std::vector<int> order;          // reordered position -> input index
  std::vector<Triple> triangles;   // in input indices
  std::vector<JIX_LONG> boundary;  // in input indices, or {-1}
  JIX_MEMINT ntri = 0;
};

// Reads back a spherical call: FVALUE held the input indices, so after the
// call it maps reordered positions to them; X and Y must have moved with it.
template <size_t N>
SphereResult read_sphere(const double (&pts)[N][2], Var &x, Var &y, Var &f, Var &s, Var &tri, Var *b) {
  SphereResult r;
  EXPECT_EQ(s.var.type, JIX_TYP_STRUCT);
  JIX_STRUCT_DEF *sdef = s.var.value.s.sdef;
  EXPECT_EQ(sdef->ntags, 3);
  const UCHAR *elt = s.var.value.s.arr->data;
  const auto *xyz = reinterpret_cast<const double *>(elt + sdef->tags[0].offset);
  EXPECT_EQ(sdef->tags[0].var.value.arr->dim[0], static_cast<JIX_MEMINT>(N));
  EXPECT_EQ(sdef->tags[0].var.value.arr->dim[1], 3);
  EXPECT_EQ(sdef->tags[1].var.value.arr->n_elts, static_cast<JIX_MEMINT>(N));
  EXPECT_EQ(sdef->tags[2].var.value.arr->n_elts, static_cast<JIX_MEMINT>(6 * N));
  for (size_t i = 0; i < N; ++i) {
    const int o = static_cast<int>(f.data<double>()[i]);
    r.order.push_back(o);
    EXPECT_EQ(x.data<double>()[i], pts[o][0]);
    EXPECT_EQ(y.data<double>()[i], pts[o][1]);
    const double lon = pts[o][0] * M_PI / 180, lat = pts[o][1] * M_PI / 180;
    EXPECT_NEAR(xyz[i + 2 * N], std::sin(lat), 1e-15);
    EXPECT_NEAR(xyz[i], std::cos(lon) * std::cos(lat), 1e-15);
  }
  r.triangles = sphere_triangles(tri, r.order, xyz, N);
  r.ntri = tri.dims()[1];
  if (b)
    for (JIX_LONG v : b->longs()) r.boundary.push_back(v < 0 ? v : r.order[v]);
  return r;
}

// TRIANGULATE, X, Y, Triangles, B, SPHERE=s, FVALUE=indices, /DEGREES on pts;
// raw receives B as the call left it.
template <size_t N> SphereResult run_sphere(const double (&pts)[N][2], std::vector<JIX_LONG> *raw, bool *b_array) {
  Var x, y, f, s, tri, b;
  set_coordinates(x, y, pts);
  set_doubles(f, index_values(N));
  Call call("TRIANGULATE");
  call.arg(&x).arg(&y).arg(&tri).arg(&b);
  call.kw("SPHERE", &s).kw("FVALUE", &f).kw("DEGREES", call.own(JIX_GettmpLong(1)));
  call.pro(jix::pro_triangulate);
  *raw = b.longs();
  *b_array = b.var.flags & JIX_VAR_ARRAY;
  return read_sphere(pts, x, y, f, s, tri, std::addressof(b));
}

TEST(TriangulateSphere, CoveringPointsMatchTheConvexHull) {
  std::vector<JIX_LONG> raw;
  bool b_array = true;
  SphereResult r = run_sphere(kSpherePoints, &raw, &b_array);
  EXPECT_EQ(r.triangles, triples(kSphereTriangles));
  EXPECT_EQ(r.ntri, static_cast<JIX_MEMINT>(2 * std::size(kSpherePoints) - 4));
  EXPECT_FALSE(b_array);
  EXPECT_EQ(raw, std::vector<JIX_LONG>{-1});
}

TEST(TriangulateSphere, CapHasTheBoundaryOfTheConvexHull) {
  std::vector<JIX_LONG> raw;
  bool b_array = false;
  SphereResult r = run_sphere(kCapPoints, &raw, &b_array);
  EXPECT_EQ(r.triangles, triples(kCapTriangles));
  std::vector<JIX_LONG> sorted = r.boundary;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, std::vector<JIX_LONG>(std::begin(kCapHull), std::end(kCapHull)));
  EXPECT_EQ(r.ntri, static_cast<JIX_MEMINT>(2 * std::size(kCapPoints) - std::size(kCapHull) - 2));
  // B walks the boundary from its lowest-numbered node.
  EXPECT_TRUE(b_array);
  EXPECT_EQ(raw.front(), *std::min_element(raw.begin(), raw.end()));
}

// ---- The argument lists of CONTOUR: keyword values first ----

// Runs the entry on argv as given, with the keyword block argk, while it is
// the current built-in routine.
void direct(std::vector<JIX_VPTR> argv, const char *argk, size_t argk_len) {
  struct Current {
    JIX_SYSFUN_DEF2 record{};
    JIX_SYSFUN_DEF2 *previous = jix::current_sysrtn();
    Current() {
      record.name = const_cast<char *>("TRIANGULATE");
      jix::set_current_sysrtn(&record);
    }
    ~Current() { jix::set_current_sysrtn(previous); }
  } current;
  std::vector<char> block(argk, argk + argk_len);
  jix::pro_triangulate(static_cast<int>(argv.size()), argv.data(), block.data());
}

TEST(TriangulateDirect, ConnectivityFormGivesTheNeighbourLists) {
  Var x, y, conn, x2, y2, conn2;
  set_coordinates(x, y, kUniformPoints);
  set_coordinates(x2, y2, kUniformPoints);
  static const char kArgk[] = "CONN\0\0";
  direct({&conn, &x, &y}, kArgk, sizeof kArgk);
  Call call("TRIANGULATE");
  call.arg(&x2).arg(&y2).kw("CONNECTIVITY", &conn2);
  call.pro(jix::pro_triangulate);
  EXPECT_EQ(conn.longs(), conn2.longs());
  EXPECT_EQ(conn.count(), conn2.count());
}

TEST(TriangulateDirect, MapFormReordersXYAndZForTheTriangles) {
  Var deg, x, y, z, s, tri;
  deg.var.type = JIX_TYP_LONG;
  deg.var.value.l = 1;
  set_coordinates(x, y, kCapPoints);
  set_doubles(z, index_values(std::size(kCapPoints)));
  static const char kArgk[] = "DEG\0FVALUE\0SPHERE\0\0\0";
  direct({&deg, &z, &s, &x, &y, &tri}, kArgk, sizeof kArgk);
  SphereResult r = read_sphere(kCapPoints, x, y, z, s, tri, nullptr);
  EXPECT_EQ(r.triangles, triples(kCapTriangles));
}

}  // namespace
