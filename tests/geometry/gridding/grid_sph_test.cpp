// Triangulation on the sphere: the adjacency lists of small fixtures, the
// structure and the empty-circumcircle property of larger triangulations,
// point location; node gradients and the interpolant: exact cases, the
// order of accuracy on a smooth function, extrapolation and the argument
// codes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "jix_export.h"
#include "geometry/gridding/grid_sph.hpp"
#include "support/call.hpp"

namespace {

using namespace jix;

struct Mesh {
  int32_t n = 0;
  std::vector<double> x, y, z;
  std::vector<int32_t> iadj, iend;
  int32_t ier = -99;

  void add(double lon, double lat) {
    x.push_back(std::cos(lat) * std::cos(lon));
    y.push_back(std::cos(lat) * std::sin(lon));
    z.push_back(std::sin(lat));
    ++n;
  }
  void add_xyz(double a, double b, double c) {
    const double r = std::sqrt(a * a + b * b + c * c);
    x.push_back(a / r);
    y.push_back(b / r);
    z.push_back(c / r);
    ++n;
  }
  void triangulate() {
    iadj.assign(6 * static_cast<size_t>(n), -7);
    iend.assign(static_cast<size_t>(n), -7);
    JIX_SphTriangulate(&n, x.data(), y.data(), z.data(), iadj.data(), iend.data(), &ier);
  }
  std::vector<double> p(int32_t k) const { return {x[k - 1], y[k - 1], z[k - 1]}; }
  std::vector<int32_t> list(int32_t k) const {
    const int32_t lo = k == 1 ? 1 : iend[k - 2] + 1;
    return std::vector<int32_t>(iadj.begin() + lo - 1, iadj.begin() + iend[k - 1]);
  }
  bool boundary(int32_t k) const { return iadj[iend[k - 1] - 1] == 0; }
};

double triple(const std::vector<double> &a, const std::vector<double> &b, const std::vector<double> &c) {
  return c[0] * (a[1] * b[2] - a[2] * b[1]) - c[1] * (a[0] * b[2] - a[2] * b[0]) +
         c[2] * (a[0] * b[1] - a[1] * b[0]);
}

// Points spread evenly over the sphere (a Fibonacci spiral).
Mesh spiral(int32_t n) {
  Mesh m;
  const double golden = 3.141592653589793 * (3 - std::sqrt(5.0));
  for (int32_t i = 0; i < n; ++i) {
    const double zz = 1 - (2 * i + 1.0) / n;
    m.add_xyz(std::sqrt(1 - zz * zz) * std::cos(golden * i), std::sqrt(1 - zz * zz) * std::sin(golden * i), zz);
  }
  return m;
}

Mesh random_points(int32_t n, unsigned seed, bool upper_half) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0, 1);
  Mesh m;
  while (m.n < n) {
    double a = g(gen), b = g(gen), c = g(gen);
    if (upper_half) c = std::fabs(c) + 0.05;
    m.add_xyz(a, b, c);
  }
  return m;
}

// The triangles (i, a, b) of the lists with i the smallest vertex, each once.
std::vector<std::array<int32_t, 3>> triangles(const Mesh &m) {
  std::vector<std::array<int32_t, 3>> out;
  for (int32_t i = 1; i <= m.n; ++i) {
    const auto l = m.list(i);
    for (size_t p = 0; p < l.size(); ++p) {
      const int32_t a = l[p], b = l[(p + 1) % l.size()];
      if (a == 0 || b == 0) continue;
      if (a > i && b > i) out.push_back({i, a, b});
    }
  }
  return out;
}

// Checks the structure of the lists and that no node lies strictly inside
// the circumcircle of any triangle.
void expect_delaunay(const Mesh &m) {
  ASSERT_EQ(m.ier, 0);
  ASSERT_LE(m.iend[m.n - 1], 6 * m.n);
  std::set<std::pair<int32_t, int32_t>> arcs;
  int32_t boundary_nodes = 0;
  for (int32_t k = 1; k <= m.n; ++k) {
    const auto l = m.list(k);
    ASSERT_GE(l.size(), 2u) << "node " << k;
    for (size_t i = 0; i < l.size(); ++i) {
      if (l[i] == 0) {
        EXPECT_EQ(i + 1, l.size()) << "a 0 only ends a list, node " << k;
        continue;
      }
      ASSERT_GE(l[i], 1);
      ASSERT_LE(l[i], m.n);
      arcs.insert({k, l[i]});
    }
    if (m.boundary(k)) ++boundary_nodes;
  }
  for (const auto &[a, b] : arcs) EXPECT_TRUE(arcs.count({b, a})) << "arc " << a << "-" << b << " listed once";
  const auto tris = triangles(m);
  // Euler: 2N - k - 2 triangles with k boundary nodes, 2N - 4 on the whole
  // sphere.
  const int32_t expected = boundary_nodes == 0 ? 2 * m.n - 4 : 2 * m.n - boundary_nodes - 2;
  EXPECT_EQ(static_cast<int32_t>(tris.size()), expected);
  for (const auto &t : tris) {
    const auto a = m.p(t[0]), b = m.p(t[1]), c = m.p(t[2]);
    EXPECT_GT(triple(a, b, c), 0) << "triangle counterclockwise";
    // Normal of the circumcircle's plane, pointing away from the origin.
    std::vector<double> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double nx = u[1] * v[2] - u[2] * v[1], ny = u[2] * v[0] - u[0] * v[2], nz = u[0] * v[1] - u[1] * v[0];
    for (int32_t d = 1; d <= m.n; ++d) {
      if (d == t[0] || d == t[1] || d == t[2]) continue;
      const auto q = m.p(d);
      const double s = (q[0] - a[0]) * nx + (q[1] - a[1]) * ny + (q[2] - a[2]) * nz;
      EXPECT_LE(s, 1e-12) << "node " << d << " inside circumcircle of " << t[0] << "," << t[1] << "," << t[2];
    }
  }
}

TEST(SphTriangulate, ThreeNodesGiveOneTriangleInEitherOrientation) {
  // Node 3 north of the arc from node 1 to node 2 (left of it), or south.
  struct Case {
    double lat3;
    std::vector<int32_t> iadj;
  } cases[] = {
      {0.5, {2, 3, 0, 3, 1, 0, 1, 2, 0}},
      {-0.5, {3, 2, 0, 1, 3, 0, 2, 1, 0}},
  };
  for (const auto &c : cases) {
    Mesh m;
    m.add(0, 0);
    m.add(0.5, 0);
    m.add(1.0, c.lat3);
    m.triangulate();
    ASSERT_EQ(m.ier, 0);
    EXPECT_EQ(std::vector<int32_t>(m.iadj.begin(), m.iadj.begin() + 9), c.iadj);
    EXPECT_EQ(m.iend, (std::vector<int32_t>{3, 6, 9}));
  }
}

TEST(SphTriangulate, RefusesTooFewNodesAndAGreatCircleStart) {
  Mesh two;
  two.add(0, 0);
  two.add(1, 0);
  two.triangulate();
  EXPECT_EQ(two.ier, 1);
  Mesh line;
  line.add_xyz(1, 0, 0);
  line.add_xyz(0, 1, 0);
  line.add_xyz(-1, 0, 0);
  line.add_xyz(0, 0, 1);
  line.triangulate();
  EXPECT_EQ(line.ier, 2);
  for (int32_t v : line.iadj) EXPECT_EQ(v, -7) << "arrays untouched";
  for (int32_t v : line.iend) EXPECT_EQ(v, -7);
}

TEST(SphTriangulate, FourthNodeInsideOrOppositeTheFirstTriangle) {
  // Inside: every first node stays on the boundary, node 4 is interior.
  Mesh in;
  in.add(0, 0);
  in.add(0.4, 0);
  in.add(0.2, 0.4);
  in.add(0.2, 0.1);
  in.triangulate();
  expect_delaunay(in);
  for (int32_t k = 1; k <= 3; ++k) EXPECT_TRUE(in.boundary(k));
  EXPECT_EQ(in.list(4).size(), 3u);
  EXPECT_FALSE(in.boundary(4));
  // Opposite: node 4 sees the whole boundary and closes the sphere.
  Mesh far;
  far.add(0, 0);
  far.add(0.1, 0);
  far.add(0.05, 0.1);
  far.add(3.14159 + 0.05, -0.03);
  far.triangulate();
  expect_delaunay(far);
  for (int32_t v : std::vector<int32_t>(far.iadj.begin(), far.iadj.begin() + far.iend[3])) EXPECT_NE(v, 0);
}

TEST(SphAddNode, BoundaryInsertionPastTheCapacityFails) {
  // Three nodes triangulated, the fourth outside them: with room for only
  // 6 entries the boundary insertion cannot write its lists.
  Mesh m;
  m.add(0, 0);
  m.add(0.4, 0);
  m.add(0.2, 0.4);
  m.add(0.2, -0.3);
  int32_t three = 3;
  m.iadj.assign(24, 0);
  m.iend.assign(4, 0);
  JIX_SphTriangulate(&three, m.x.data(), m.y.data(), m.z.data(), m.iadj.data(), m.iend.data(), &m.ier);
  ASSERT_EQ(m.ier, 0);
  const int32_t k = 4;
  int32_t ier = -1;
  EXPECT_EQ(jixtest::raised_code([&] {
              JIX_SphAddNode(&k, m.x.data(), m.y.data(), m.z.data(), m.iadj.data(), m.iend.data(), &ier, 1);
            }),
            JIX_M_SPHERTRIANGFAIL);
  // With the full capacity the same insertion works.
  JIX_SphTriangulate(&three, m.x.data(), m.y.data(), m.z.data(), m.iadj.data(), m.iend.data(), &m.ier);
  JIX_SphAddNode(&k, m.x.data(), m.y.data(), m.z.data(), m.iadj.data(), m.iend.data(), &ier, 4);
  EXPECT_EQ(ier, 0);
  expect_delaunay(m);
}

TEST(SphTriangulate, LargerSetsAreDelaunay) {
  struct Case {
    const char *what;
    Mesh m;
  } cases[] = {
      {"spiral 60", spiral(60)},
      {"spiral 300", spiral(300)},
      {"random sphere", random_points(150, 7, false)},
      {"random hemisphere", random_points(120, 11, true)},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.m.triangulate();
    expect_delaunay(c.m);
  }
}

TEST(SphTriangulate, HemisphereFirstThenTheOtherSide) {
  // A ring in the north, then nodes inside it, then the south: interior,
  // boundary and covering insertions all happen.
  Mesh m;
  for (int i = 0; i < 8; ++i) m.add(0.7 * i, 0.3 + 0.05 * i);
  for (int i = 0; i < 6; ++i) m.add(1.1 * i, 1.0 + 0.07 * i);
  for (int i = 0; i < 10; ++i) m.add(0.63 * i + 0.2, -0.2 - 0.12 * i);
  m.triangulate();
  expect_delaunay(m);
  for (int32_t k = 1; k <= m.n; ++k) EXPECT_FALSE(m.boundary(k));
}

TEST(SphSwapTest, CocircularNodeDoesNotSwap) {
  // K, IO2, IO1 counterclockwise on the circle z = 0.6; IN1 on the same
  // circle across arc IO1-IO2 gives exactly 0, the north pole is inside.
  Mesh m;
  m.x = {0.8, 0, 0, -0.8, 0};
  m.y = {0, 0.8, -0.8, 0, 0};
  m.z = {0.6, 0.6, 0.6, 0.6, 1};
  m.n = 5;
  const int32_t k = 1, io1 = 3, io2 = 2, in1 = 4, north = 5;
  EXPECT_EQ(JIX_SphSwapTest(&io1, &io2, &in1, &k, m.x.data(), m.y.data(), m.z.data()), 0);
  EXPECT_NE(JIX_SphSwapTest(&io1, &io2, &north, &k, m.x.data(), m.y.data(), m.z.data()), 0);
}

TEST(SphShiftList, MovesUpAndDownWithoutLosingEntries) {
  std::vector<int32_t> a{1, 2, 3, 4, 5, 0, 0};
  int32_t f = 2, l = 5, k = 2;
  JIX_SphShiftList(&f, &l, &k, a.data());
  EXPECT_EQ(a, (std::vector<int32_t>{1, 2, 3, 2, 3, 4, 5}));
  f = 4, l = 7, k = -3;
  JIX_SphShiftList(&f, &l, &k, a.data());
  EXPECT_EQ(a, (std::vector<int32_t>{2, 3, 4, 5, 3, 4, 5}));
}

TEST(SphLocate, FindsTheTriangleOrTheVisibleBoundary) {
  Mesh m = random_points(80, 3, true);
  m.triangulate();
  ASSERT_EQ(m.ier, 0);
  std::mt19937 gen(5);
  std::normal_distribution<double> g(0, 1);
  int inside = 0, outside = 0;
  for (int trial = 0; trial < 200; ++trial) {
    double p[3] = {g(gen), g(gen), g(gen)};
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (double &c : p) c /= r;
    double b1, b2, b3;
    int32_t i1 = -1, i2 = -1, i3 = -1, nst = 1 + trial % m.n;
    JIX_SphLocate(&nst, p, m.x.data(), m.y.data(), m.z.data(), m.iadj.data(), m.iend.data(), &b1, &b2, &b3, &i1, &i2,
                  &i3);
    const std::vector<double> pv{p[0], p[1], p[2]};
    if (i3 != 0) {
      ++inside;
      EXPECT_GE(b1, 0);
      EXPECT_GE(b2, 0);
      EXPECT_GE(b3, 0);
      EXPECT_NEAR(b1, triple(m.p(i2), m.p(i3), pv), 1e-15);
      EXPECT_GE(triple(m.p(i1), m.p(i2), pv), 0);
      EXPECT_GE(triple(m.p(i2), m.p(i3), pv), 0);
      EXPECT_GE(triple(m.p(i3), m.p(i1), pv), 0);
    } else {
      ++outside;
      ASSERT_NE(i1, 0);
      EXPECT_TRUE(m.boundary(i1));
      EXPECT_TRUE(m.boundary(i2));
      // P is right of the boundary arc that leaves I2 ... and of the one into I1.
      EXPECT_LT(triple(m.p(i2), m.p(m.list(i2)[0]), pv), 0);
    }
  }
  EXPECT_GT(inside, 20);
  EXPECT_GT(outside, 20);
}

// A smooth test function on the sphere and its tangential gradient.
double smooth(double x, double y, double z) { return std::exp(x) + y * z + 0.5 * y; }
std::vector<double> smooth_grad(double x, double y, double z) {
  const double g[3] = {std::exp(x), z + 0.5, y};
  const double d = g[0] * x + g[1] * y + g[2] * z;
  return {g[0] - d * x, g[1] - d * y, g[2] - d * z};
}

std::vector<double> values(const Mesh &m) {
  std::vector<double> w;
  for (int32_t k = 0; k < m.n; ++k) w.push_back(smooth(m.x[k], m.y[k], m.z[k]));
  return w;
}

// The gradients of every node (3 per node); each estimate must succeed.
std::vector<double> gradients(Mesh &m, const std::vector<double> &w) {
  std::vector<double> grad(3 * static_cast<size_t>(m.n));
  for (int32_t k = 1; k <= m.n; ++k) {
    int32_t ier = 0;
    JIX_SphNodeGradient(&m.n, &k, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                        &grad[3 * (k - 1)], &ier);
    EXPECT_GT(ier, 0) << "node " << k;
  }
  return grad;
}

TEST(SphNodeGradient, EstimatesTheTangentialGradient) {
  Mesh m = spiral(400);
  m.triangulate();
  const auto w = values(m);
  double worst = 0;
  for (int32_t k = 1; k <= m.n; k += 7) {
    double g[3] = {9, 9, 9};
    int32_t ier = 0;
    JIX_SphNodeGradient(&m.n, &k, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(), g,
                        &ier);
    ASSERT_GE(ier, 9);
    const auto ref = smooth_grad(m.x[k - 1], m.y[k - 1], m.z[k - 1]);
    EXPECT_NEAR(g[0] * m.x[k - 1] + g[1] * m.y[k - 1] + g[2] * m.z[k - 1], 0, 1e-12) << "tangent";
    for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(g[i] - ref[i]));
  }
  EXPECT_LT(worst, 0.02);
  // The node marks are all undone.
  for (int32_t k = 0; k < m.n; ++k) EXPECT_GT(m.iend[k], 0);
}

TEST(SphNodeGradient, NodeCountLimits) {
  // Six nodes are too few; seven with the seventh farther than the sixth fit
  // five equations.
  Mesh m;
  m.add(0, 1.2);
  for (int i = 0; i < 5; ++i) m.add(1.2566 * i, 0.8);
  m.add(0.3, 0.1);
  m.triangulate();
  ASSERT_EQ(m.ier, 0);
  std::vector<double> w(7, 1.0);
  double g[3] = {5, 5, 5};
  int32_t ier = 0, k = 1, six = 6;
  JIX_SphNodeGradient(&six, &k, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(), g, &ier);
  EXPECT_EQ(ier, -1);
  EXPECT_EQ(g[0], 5) << "untouched";
  int32_t bad = 8;
  JIX_SphNodeGradient(&m.n, &bad, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(), g,
                      &ier);
  EXPECT_EQ(ier, -1);
  JIX_SphNodeGradient(&m.n, &k, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(), g, &ier);
  EXPECT_EQ(ier, 6);
  for (double c : g) EXPECT_NEAR(c, 0, 1e-12) << "constant data";
}

// Largest error of the interpolant of the smooth function at scattered
// points, with gradients given.
double interpolation_error(int32_t n) {
  Mesh m = spiral(n);
  m.triangulate();
  const auto w = values(m);
  const auto grad = gradients(m, w);
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(-1, 1);
  double worst = 0;
  int32_t ist = 1, flag = 1;
  for (int i = 0; i < 300; ++i) {
    const double lat = std::asin(u(gen)), lon = 3.141592653589793 * u(gen);
    double pw = 0;
    int32_t ier = -9;
    JIX_SphInterpolate(&m.n, &lat, &lon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                       &flag, grad.data(), &ist, &pw, &ier);
    EXPECT_EQ(ier, 0);
    const double exact = smooth(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    worst = std::max(worst, std::fabs(pw - exact));
  }
  return worst;
}

TEST(SphInterpolate, ConvergesAtLeastQuadraticallyOnASmoothFunction) {
  const double coarse = interpolation_error(100), fine = interpolation_error(400);
  EXPECT_LT(fine, 0.01);
  // Four times the nodes halve the spacing.
  EXPECT_GT(coarse / fine, 4.0) << coarse << " " << fine;
}

TEST(SphInterpolate, NodeValuesAndEstimatedGradientsAgree) {
  Mesh m = spiral(60);
  m.triangulate();
  const auto w = values(m);
  const auto grad = gradients(m, w);
  for (int32_t k = 1; k <= m.n; k += 5) {
    const double lat = std::asin(m.z[k - 1]), lon = std::atan2(m.y[k - 1], m.x[k - 1]);
    double pw1 = 0, pw0 = 0;
    int32_t ier = 0, ist = 1, one = 1, zero = 0;
    JIX_SphInterpolate(&m.n, &lat, &lon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                       &one, grad.data(), &ist, &pw1, &ier);
    EXPECT_EQ(ier, 0);
    // The arc lengths of nearly equal vectors are good to about 1e-8.
    EXPECT_NEAR(pw1, w[k - 1], 1e-7);
    const double lat2 = lat + 0.03;
    JIX_SphInterpolate(&m.n, &lat2, &lon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                       &one, grad.data(), &ist, &pw1, &ier);
    JIX_SphInterpolate(&m.n, &lat2, &lon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                       &zero, nullptr, &ist, &pw0, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_DOUBLE_EQ(pw0, pw1) << "estimating on demand gives the stored gradients' value";
  }
}

TEST(SphInterpolate, ExtrapolatesBeyondTheBoundary) {
  // Nodes on a cap around the north pole, data linear in z: outside the cap
  // the value continues from the nearest arc or node.
  Mesh m;
  m.add(0, 1.5707963);
  for (int i = 0; i < 12; ++i) m.add(0.5236 * i, 1.0 + 0.01 * (i % 3));
  for (int i = 0; i < 12; ++i) m.add(0.5236 * i + 0.26, 0.6);
  m.triangulate();
  ASSERT_EQ(m.ier, 0);
  std::vector<double> w;
  for (int32_t k = 0; k < m.n; ++k) w.push_back(2 * m.z[k]);
  const auto grad = gradients(m, w);
  int32_t one = 1, ist = 1, ier = 9;
  double pw = 0;
  const double lat = 0.5, lon = 0.26;
  JIX_SphInterpolate(&m.n, &lat, &lon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                     &one, grad.data(), &ist, &pw, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_NEAR(pw, 2 * std::sin(0.5), 0.02);
  EXPECT_GE(ist, 1);
  // At a boundary node itself the value is the node's.
  const int32_t b = 14;
  ASSERT_TRUE(m.boundary(b));
  const double blat = std::asin(m.z[b - 1]), blon = std::atan2(m.y[b - 1], m.x[b - 1]) + 2 * 3.141592653589793;
  JIX_SphInterpolate(&m.n, &blat, &blon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                     &one, grad.data(), &ist, &pw, &ier);
  EXPECT_GE(ier, 0);
  EXPECT_NEAR(pw, w[b - 1], 1e-9);
}

TEST(SphInterpolate, BadArgumentsLeaveTheValue) {
  Mesh m = spiral(6);
  m.triangulate();
  std::vector<double> w(6, 1.0), grad(18, 0.0);
  struct Case {
    int32_t flag, ist;
  } cases[] = {{0, 1}, {2, 1}, {1, 0}, {1, 7}};
  for (const auto &c : cases) {
    double pw = 42;
    int32_t ier = 0, ist = c.ist;
    const double lat = 0.1, lon = 0.2;
    JIX_SphInterpolate(&m.n, &lat, &lon, m.x.data(), m.y.data(), m.z.data(), w.data(), m.iadj.data(), m.iend.data(),
                       &c.flag, grad.data(), &ist, &pw, &ier);
    EXPECT_EQ(ier, -1) << c.flag << " " << c.ist;
    EXPECT_EQ(pw, 42);
  }
}

TEST(SphPieces, ArcLengthTriangleVertexAndDegenerateArc) {
  const double p[3] = {0, 0, 1}, q[3] = {0, 0, -1}, r[3] = {1, 0, 0};
  EXPECT_EQ(JIX_SphArcLength(p, p), 0.0);
  EXPECT_EQ(JIX_SphArcLength(p, q), 3.141592653589793);
  EXPECT_NEAR(JIX_SphArcLength(p, r), 3.141592653589793 / 2, 1e-15);
  const double v2[3] = {0, 1, 0}, g0[3] = {0, 0, 0};
  const double one = 1, zero = 0, w1 = 3, w2 = 4, w3 = 5;
  double pw = 0;
  JIX_SphTriangleValue(&one, &zero, &zero, r, v2, p, &w1, &w2, &w3, g0, g0, g0, &pw);
  EXPECT_EQ(pw, 3);
  // On edge V1-V2 (B3 = 0) the value is the arc interpolant there.
  const double h = 0.5;
  JIX_SphTriangleValue(&h, &h, &zero, r, v2, p, &w1, &w2, &w3, g0, g0, g0, &pw);
  const double mid[3] = {std::sqrt(0.5), std::sqrt(0.5), 0};
  double wa = 0, ga[3], gn = 0;
  JIX_SphArcInterpolate(mid, r, v2, &w1, &w2, g0, g0, &wa, ga, &gn);
  EXPECT_NEAR(pw, wa, 1e-14);
  EXPECT_NEAR(wa, 3.5, 1e-14);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_SphArcInterpolate(mid, r, r, &w1, &w2, g0, g0, &wa, ga, &gn); }),
            JIX_M_POINTS_COLINEAR);
}

}  // namespace
