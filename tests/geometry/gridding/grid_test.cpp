// TRIGRID: the linear fill against scipy's LinearNDInterpolator on the same
// triangles, the quintic against plane and quadratic data and within the
// error of CloughTocher2DInterpolator (grid_reference.py), the quintic of
// one triangle, extrapolation over the whole grid rectangle, the spherical
// form on constant data, and the guards of the working state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/gridding/grid.hpp"
#include "geometry/gridding/triang.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
#include "geometry/gridding/grid_reference_table.inc"

using jixtest::Call;
using jixtest::raised_code;

using jixtest::Named;

// Temporaries the Call deletes.
JIX_VPTR doubles(Call &c, const std::vector<double> &v, std::vector<JIX_MEMINT> dims = {}) {
  if (dims.empty()) dims = {static_cast<JIX_MEMINT>(v.size())};
  JIX_VPTR t = nullptr;
  auto *d = reinterpret_cast<double *>(
      JIX_MakeTempArray(JIX_TYP_DOUBLE, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_NONE, &t));
  std::copy(v.begin(), v.end(), d);
  return c.own(t);
}
JIX_VPTR longs(Call &c, const std::vector<JIX_LONG> &v) {
  JIX_VPTR t = nullptr;
  auto *d = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(v.size()), JIX_ARR_FILL_NONE, &t));
  std::copy(v.begin(), v.end(), d);
  return c.own(t);
}
JIX_VPTR flag(Call &c) { return c.own(JIX_GettmpLong(1)); }
JIX_VPTR number(Call &c, double v) { return c.own(JIX_GettmpDouble(v)); }

// A grid result: its size and values.
struct Result {
  JIX_MEMINT nx = 0, ny = 0;
  std::vector<double> v;
  double at(JIX_MEMINT j, JIX_MEMINT i) const { return v[static_cast<size_t>(i * nx + j)]; }
};

Result read(JIX_VPTR r) {
  Result out;
  const JIX_ARRAY *a = r->value.arr;
  out.nx = a->dim[0];
  out.ny = a->n_dim > 1 ? a->dim[1] : 1;
  for (JIX_MEMINT k = 0; k < a->n_elts; ++k)
    out.v.push_back(r->type == JIX_TYP_FLOAT ? reinterpret_cast<const float *>(a->data)[k]
                                             : reinterpret_cast<const double *>(a->data)[k]);
  return out;
}

// Scattered points with their values and triangles.
struct Points {
  std::vector<double> x, y, z;
  std::vector<JIX_LONG> tri;
};

template <size_t N, size_t M> Points from_table(const double (&p)[N][3], const int (&t)[M][3]) {
  Points s;
  for (const auto &r : p) {
    s.x.push_back(r[0]);
    s.y.push_back(r[1]);
    s.z.push_back(r[2]);
  }
  for (const auto &r : t) s.tri.insert(s.tri.end(), {r[0], r[1], r[2]});
  return s;
}

// The same points with values f(x, y).
Points with_values(Points s, const std::function<double(double, double)> &f) {
  s.z.resize(s.x.size());
  for (size_t i = 0; i < s.x.size(); ++i) s.z[i] = f(s.x[i], s.y[i]);
  return s;
}

// TRIGRID(X, Y, Z, Triangles, GS, Limits) with MISSING=NaN, the keywords
// given added.
Result grid(const Points &s, const std::vector<double> &gs, const std::vector<double> &limits,
            const std::function<void(Call &)> &keywords = nullptr) {
  Call c("TRIGRID");
  c.arg(doubles(c, s.x)).arg(doubles(c, s.y)).arg(doubles(c, s.z)).arg(longs(c, s.tri));
  c.arg(doubles(c, gs)).arg(doubles(c, limits)).kw("MISSING", number(c, kNaN));
  if (keywords) keywords(c);
  return read(c.fun(JIX_grid));
}

// The counterclockwise boundary of the points from TRIANGULATE, and its
// triangles in place of the given ones.
std::vector<JIX_LONG> triangulate(Points &s) {
  Call c("TRIANGULATE");
  Named tri, b;
  c.arg(doubles(c, s.x)).arg(doubles(c, s.y)).arg(tri.get()).arg(b.get());
  c.pro(jix::pro_triangulate);
  const auto *t = reinterpret_cast<const JIX_LONG *>(tri.var.value.arr->data);
  s.tri.assign(t, t + tri.var.value.arr->n_elts);
  const auto *bd = reinterpret_cast<const JIX_LONG *>(b.var.value.arr->data);
  return std::vector<JIX_LONG>(bd, bd + b.var.value.arr->n_elts);
}

double grid_x(const std::vector<double> &limits, const std::vector<double> &gs, JIX_MEMINT j) {
  return limits[0] + static_cast<double>(j) * gs[0];
}
double grid_y(const std::vector<double> &limits, const std::vector<double> &gs, JIX_MEMINT i) {
  return limits[1] + static_cast<double>(i) * gs[1];
}

// ---- Linear ----

TEST(TrigridLinear, MatchesScipyOnTheSameTriangles) {
  const Points s = from_table(kLinearPoints, kLinearTriangles);
  const std::vector<double> limits(std::begin(kLinearLimits), std::end(kLinearLimits));
  const std::vector<double> gs(std::begin(kLinearSpacing), std::end(kLinearSpacing));
  const Result r = grid(s, gs, limits);
  ASSERT_EQ(r.v.size(), std::size(kLinearGrid));
  int inside = 0;
  for (size_t k = 0; k < r.v.size(); ++k) {
    if (kLinearNearBoundary[k]) continue;
    SCOPED_TRACE("grid point " + std::to_string(k));
    if (std::isnan(kLinearGrid[k])) {
      EXPECT_TRUE(std::isnan(r.v[k])) << r.v[k];
    } else {
      EXPECT_NEAR(r.v[k], kLinearGrid[k], 1e-12);
      ++inside;
    }
  }
  EXPECT_GT(inside, 400);
}

// ---- The quintic of one triangle ----

struct TriangleCase {
  const char *name;
  double x[3], y[3];
};

const TriangleCase kTriangles[] = {
    {"right", {0, 1, 0}, {0, 0, 1}},
    {"clockwise", {0, 0, 1}, {0, 1, 0}},
    {"thin", {0.2, 3.1, 1.4}, {-0.4, 0.3, 0.1}},
    {"small far", {1000.001, 1000.004, 1000.002}, {-50.002, -50.001, -49.998}},
};

void PrintTo(const TriangleCase &c, std::ostream *os) { *os << c.name; }

class TriangleQuintic : public ::testing::TestWithParam<TriangleCase> {};

// A cubic and its exact derivatives: reproduced everywhere in the triangle.
TEST_P(TriangleQuintic, ReproducesACubicFromExactDerivatives) {
  const TriangleCase &c = GetParam();
  const double ox = c.x[0], oy = c.y[0];
  auto f = [&](double x, double y) {
    x -= ox;
    y -= oy;
    return 1 + 2 * x - y + 0.5 * x * x - x * y + 3 * y * y + x * x * x - 2 * x * x * y + 0.7 * y * y * y;
  };
  double z[3], pd[3][5];
  for (int k = 0; k < 3; ++k) {
    const double x = c.x[k] - ox, y = c.y[k] - oy;
    z[k] = f(c.x[k], c.y[k]);
    pd[k][0] = 2 + x - y + 3 * x * x - 4 * x * y;
    pd[k][1] = -1 - x + 6 * y - 2 * x * x + 2.1 * y * y;
    pd[k][2] = 1 + 6 * x - 4 * y;
    pd[k][3] = -1 - 4 * x;
    pd[k][4] = 6 + 4.2 * y;
  }
  jix::grid::Quintic q;
  ASSERT_TRUE(jix::grid::make_quintic(c.x, c.y, z, pd, q));
  double scale = 0;
  for (int k = 0; k < 3; ++k) scale = std::max(scale, std::fabs(z[k]));
  for (double a : {0.0, 0.1, 0.3, 0.5, 0.9})
    for (double b : {0.0, 0.05, 0.4, 0.5}) {
      if (a + b > 1) continue;
      const double x = c.x[0] + a * (c.x[1] - c.x[0]) + b * (c.x[2] - c.x[0]);
      const double y = c.y[0] + a * (c.y[1] - c.y[0]) + b * (c.y[2] - c.y[0]);
      EXPECT_NEAR(q.value(x, y), f(x, y), 1e-9 * scale) << a << " " << b;
    }
}

// For arbitrary vertex data the derivative across the edge P1-P2 varies
// cubically along it: its fourth difference at five equal steps vanishes.
TEST_P(TriangleQuintic, NormalDerivativeIsCubicAlongTheThirdEdge) {
  const TriangleCase &c = GetParam();
  const double z[3] = {0.3, -1.2, 2.5};
  const double pd[3][5] = {{1, -2, 0.5, 3, -1}, {-0.7, 0.4, 2, -1.5, 0.2}, {2.2, 1.1, -3, 0.6, 1.7}};
  jix::grid::Quintic q;
  ASSERT_TRUE(jix::grid::make_quintic(c.x, c.y, z, pd, q));
  // The polynomial itself, without the clamping of value().
  auto poly = [&](double u, double v) {
    double s = 0;
    for (int i = 0; i <= 5; ++i)
      for (int j = 0; i + j <= 5; ++j) s += q.p[i][j] * std::pow(u, i) * std::pow(v, j);
    return s;
  };
  // In (u, v) the edge is u + v = 1; the normal direction in the plane maps
  // to some fixed direction (nu, nv) in (u, v).
  const double ex = c.x[2] - c.x[1], ey = c.y[2] - c.y[1], nx = -ey, ny = ex;
  const double nu = q.ap * nx + q.bp * ny, nv = q.cp * nx + q.dp * ny;
  auto normal = [&](double t) {
    const double h = 1e-4, u = 1 - t, v = t;
    return (poly(u + h * nu, v + h * nv) - poly(u - h * nu, v - h * nv)) / (2 * h);
  };
  double d[5];
  for (int k = 0; k < 5; ++k) d[k] = normal(0.1 + 0.2 * k);
  const double fourth = d[0] - 4 * d[1] + 6 * d[2] - 4 * d[3] + d[4];
  EXPECT_NEAR(fourth, 0, 1e-5 * (std::fabs(d[0]) + std::fabs(d[2]) + 1));
  // The vertex data are interpolated; beyond a vertex or an edge (as the scan
  // tolerance reaches) the value is held to the triangle.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(q.value(c.x[k], c.y[k]), z[k], 1e-9);
  const double ux = c.x[1] - c.x[0], uy = c.y[1] - c.y[0], vx = c.x[2] - c.x[0], vy = c.y[2] - c.y[0];
  EXPECT_NEAR(q.value(c.x[0] + 1.01 * ux, c.y[0] + 1.01 * uy), q.value(c.x[1], c.y[1]), 1e-9);
  EXPECT_NEAR(q.value(c.x[0] + 1.01 * vx, c.y[0] + 1.01 * vy), q.value(c.x[2], c.y[2]), 1e-9);
  EXPECT_NEAR(q.value(c.x[0] + 0.5 * ux - 0.01 * vx, c.y[0] + 0.5 * uy - 0.01 * vy),
              q.value(c.x[0] + 0.5 * ux, c.y[0] + 0.5 * uy), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Trigrid, TriangleQuintic, ::testing::ValuesIn(kTriangles), [](const auto &info) {
  std::string n = info.param.name;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
});

TEST(TriangleQuintic, ZeroAreaIsRefused) {
  const double x[3] = {0, 1, 2}, y[3] = {0, 1, 2}, z[3] = {};
  const double pd[3][5] = {};
  jix::grid::Quintic q;
  EXPECT_FALSE(jix::grid::make_quintic(x, y, z, pd, q));
}

// ---- Smooth gridding ----

const std::vector<double> kSmoothLim(std::begin(kSmoothLimits), std::end(kSmoothLimits));
const std::vector<double> kSmoothGs(std::begin(kSmoothSpacing), std::end(kSmoothSpacing));

void quintic(Call &c) { c.kw("QUINTIC", flag(c)); }

// The largest error against f over the grid points that were filled.
double max_error(const Result &r, const std::vector<double> &limits, const std::vector<double> &gs,
                 const std::function<double(double, double)> &f, int *filled = nullptr) {
  double e = 0;
  int n = 0;
  for (JIX_MEMINT i = 0; i < r.ny; ++i)
    for (JIX_MEMINT j = 0; j < r.nx; ++j) {
      const double v = r.at(j, i);
      if (std::isnan(v)) continue;
      ++n;
      e = std::max(e, std::fabs(v - f(grid_x(limits, gs, j), grid_y(limits, gs, i))));
    }
  if (filled) *filled = n;
  return e;
}

TEST(TrigridQuintic, ReproducesPlaneData) {
  auto plane = [](double x, double y) { return 2 + 3 * x - 1.5 * y; };
  const Points s = with_values(from_table(kSmoothPoints, kSmoothTriangles), plane);
  int filled = 0;
  EXPECT_LT(max_error(grid(s, kSmoothGs, kSmoothLim, quintic), kSmoothLim, kSmoothGs, plane, &filled), 1e-6);
  EXPECT_EQ(filled, static_cast<int>(std::size(kSmoothGrid)));
}

TEST(TrigridQuintic, QuadraticDataWithASmallError) {
  auto quad = [](double x, double y) { return x * x + x * y - 0.5 * y * y + x; };
  const Points s = with_values(from_table(kSmoothPoints, kSmoothTriangles), quad);
  const double linear = max_error(grid(s, kSmoothGs, kSmoothLim), kSmoothLim, kSmoothGs, quad);
  const double smooth = max_error(grid(s, kSmoothGs, kSmoothLim, quintic), kSmoothLim, kSmoothGs, quad);
  EXPECT_LT(smooth, 2e-3);
  EXPECT_LT(smooth, linear / 3);
}

// Within a few times the error of scipy's Clough-Tocher interpolant on the
// same triangles.
TEST(TrigridQuintic, WithinTheErrorOfCloughTocher) {
  auto f = [](double x, double y) { return std::sin(2 * x) * std::cos(1.5 * y) + 0.5 * x; };
  const Points s = from_table(kSmoothPoints, kSmoothTriangles);
  const Result r = grid(s, kSmoothGs, kSmoothLim, quintic);
  double ct = 0;
  ASSERT_EQ(r.v.size(), std::size(kSmoothGrid));
  for (JIX_MEMINT i = 0; i < r.ny; ++i)
    for (JIX_MEMINT j = 0; j < r.nx; ++j)
      ct = std::max(ct, std::fabs(kSmoothGrid[i * r.nx + j] -
                                  f(grid_x(kSmoothLim, kSmoothGs, j), grid_y(kSmoothLim, kSmoothGs, i))));
  const double ours = max_error(r, kSmoothLim, kSmoothGs, f);
  EXPECT_LT(ours, 3 * ct) << "Clough-Tocher " << ct;
}

// MAX_VALUE compares data values only: slopes above it do not stop the
// estimate of the second derivatives.
TEST(TrigridQuintic, ValueTestsApplyToTheDataNotToItsSlopes) {
  auto steep = [](double x, double y) { return 50 * x * x + y; };
  const Points s = with_values(from_table(kSmoothPoints, kSmoothTriangles), steep);
  const Result plain = grid(s, kSmoothGs, kSmoothLim, quintic);
  const Result capped = grid(s, kSmoothGs, kSmoothLim, [](Call &c) {
    quintic(c);
    c.kw("MAX_VALUE", number(c, 60));
  });
  EXPECT_EQ(plain.v, capped.v);
}

// Every triple of 20 points: each node has 19 neighbours, more than the
// pool first holds; plane data stay exact.
TEST(TrigridQuintic, NeighbourListsGrowPastTheirFirstPool) {
  Points s;
  for (int k = 0; k < 20; ++k) {
    const double a = 0.7 * k;
    s.x.push_back(std::cos(a) * (1 + 0.03 * k));
    s.y.push_back(std::sin(a) * (1 + 0.03 * k));
    s.z.push_back(1 - s.x.back() + 2 * s.y.back());
  }
  for (int a = 0; a < 20; ++a)
    for (int b = a + 1; b < 20; ++b)
      for (int c = b + 1; c < 20; ++c) s.tri.insert(s.tri.end(), {a, b, c});
  const std::vector<double> gs = {0.1, 0.1}, lim = {-1, -1, 1, 1};
  int filled = 0;
  EXPECT_LT(max_error(
                grid(s, gs, lim, quintic), lim, gs, [](double x, double y) { return 1 - x + 2 * y; }, &filled),
            1e-6);
  EXPECT_GT(filled, 100);
}

// The derivative estimates of plane and quadratic data, by iteration and by
// the least-squares planes; a node whose neighbours cannot fix a plane gets
// zero slopes.
TEST(TrigridDerivatives, IterationAndLeastSquares) {
  const Points s = with_values(from_table(kSmoothPoints, kSmoothTriangles),
                               [](double x, double y) { return 2 + 3 * x - 1.5 * y; });
  const jix::grid::Nodes nodes{s.x.data(), s.y.data(), s.z.data(), static_cast<JIX_MEMINT>(s.x.size()), {}};
  std::vector<int32_t> tri(s.tri.begin(), s.tri.end());
  for (bool lsq : {false, true}) {
    SCOPED_TRACE(lsq ? "least squares" : "iteration");
    jix::nrdrv::Temps t;
    const jix::grid::Derivatives d = jix::grid::estimate_derivatives(nodes, tri.data(), tri.size() / 3, t, lsq);
    for (size_t j = 0; j < s.x.size(); ++j) {
      ASSERT_NEAR(d.zx[j], 3, 1e-5);
      ASSERT_NEAR(d.zy[j], -1.5, 1e-5);
      ASSERT_NEAR(d.zxx[j], 0, 1e-4);
      ASSERT_NEAR(d.zxy[j], 0, 1e-4);
      ASSERT_NEAR(d.zyy[j], 0, 1e-4);
    }
  }
  // Quadratic data: the least-squares planes are near the true slopes at an
  // interior node (within about the curvature times the spacing).
  const Points q = with_values(s, [](double x, double y) { return x * x - y * y; });
  const jix::grid::Nodes curved{q.x.data(), q.y.data(), q.z.data(), nodes.n, {}};
  jix::nrdrv::Temps t;
  const jix::grid::Derivatives d = jix::grid::estimate_derivatives(curved, tri.data(), tri.size() / 3, t, true);
  size_t inner = 0;
  for (size_t j = 0; j < s.x.size(); ++j)
    if (std::hypot(s.x[j] - 0.5, s.y[j] - 0.5) < std::hypot(s.x[inner] - 0.5, s.y[inner] - 0.5)) inner = j;
  EXPECT_NEAR(d.zx[inner], 2 * s.x[inner], 0.2);
  EXPECT_NEAR(d.zy[inner], -2 * s.y[inner], 0.2);
  EXPECT_NEAR(d.zxx[inner], 2, 1);
  EXPECT_NEAR(d.zyy[inner], -2, 1);

  // One triangle: two neighbours per node fix no plane.
  const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1}, z[3] = {1, 2, 3};
  const int32_t one[3] = {0, 1, 2};
  const jix::grid::Derivatives f = jix::grid::estimate_derivatives({x, y, z, 3, {}}, one, 1, t, true);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(std::make_pair(f.zx[j], f.zy[j]), std::make_pair(0.0, 0.0));
}

// The least-squares plane of every node, F = c + g1 dx + g2 dy over its
// neighbours, against the normal equations solved by Cramer's rule.
TEST(TrigridDerivatives, LeastSquaresPlanesMatchTheNormalEquations) {
  const Points s = with_values(from_table(kSmoothPoints, kSmoothTriangles),
                               [](double x, double y) { return std::sin(3 * x) + x * y * y; });
  const size_t n = s.x.size();
  const jix::grid::Nodes nodes{s.x.data(), s.y.data(), s.z.data(), static_cast<JIX_MEMINT>(n), {}};
  std::vector<int32_t> tri(s.tri.begin(), s.tri.end());
  jix::nrdrv::Temps t;
  const jix::grid::Derivatives d = jix::grid::estimate_derivatives(nodes, tri.data(), tri.size() / 3, t, true);
  std::vector<std::vector<bool>> near(n, std::vector<bool>(n, false));
  for (size_t k = 0; k + 2 < tri.size(); k += 3)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (a != b) near[tri[k + a]][tri[k + b]] = true;
  auto det3 = [](const std::array<double, 9> &m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
  };
  int fitted = 0;
  for (size_t j = 0; j < n; ++j) {
    std::array<double, 9> m{};
    std::array<double, 3> r{};
    for (size_t k = 0; k < n; ++k) {
      if (!near[j][k]) continue;
      const double dx = s.x[k] - s.x[j], dy = s.y[k] - s.y[j], row[3] = {dx, dy, 1};
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) m[3 * a + b] += row[a] * row[b];
        r[a] += s.z[k] * row[a];
      }
    }
    const double det = det3(m);
    if (std::fabs(det) < 1e-12) continue;
    double g[2];
    for (int c = 0; c < 2; ++c) {
      std::array<double, 9> mc = m;
      for (int a = 0; a < 3; ++a) mc[3 * a + c] = r[a];
      g[c] = det3(mc) / det;
    }
    SCOPED_TRACE("node " + std::to_string(j));
    EXPECT_NEAR(d.zx[j], g[0], 1e-9 * (1 + std::fabs(g[0])));
    EXPECT_NEAR(d.zy[j], g[1], 1e-9 * (1 + std::fabs(g[1])));
    ++fitted;
  }
  EXPECT_GT(fitted, static_cast<int>(n) / 2);
}

// ---- Extrapolation ----

enum class Scatter { kRandom, kSquare, kSliver };

struct ExtrapolateCase {
  const char *name;
  std::vector<double> limits;
  // kSquare: a square array of points, boundary edges along the axes;
  // kSliver: a thin triangle whose sharp corner looks at three sides.
  Scatter points;
};

void PrintTo(const ExtrapolateCase &c, std::ostream *os) { *os << c.name; }

class Extrapolate : public ::testing::TestWithParam<ExtrapolateCase> {};

// Plane data: the strips and wedges continue the plane, and no grid point
// outside the boundary is left unset.
TEST_P(Extrapolate, FillsEveryPointOutsideTheBoundary) {
  const ExtrapolateCase &c = GetParam();
  Points s;
  if (c.points == Scatter::kSquare) {
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        s.x.push_back(0.2 * j);
        s.y.push_back(0.2 * i);
      }
  } else if (c.points == Scatter::kSliver) {
    s.x = {0, 1, 1};
    s.y = {0.5, 0.45, 0.55};
  } else {
    s = from_table(kLinearPoints, kLinearTriangles);
  }
  auto plane = [](double x, double y) { return 0.5 - 2 * x + 0.75 * y; };
  s = with_values(s, plane);
  const std::vector<JIX_LONG> b = triangulate(s);
  const std::vector<double> gs = {(c.limits[2] - c.limits[0]) / 40, (c.limits[3] - c.limits[1]) / 37};
  const Result r = grid(s, gs, c.limits, [&](Call &k) { k.kw("EXTRAPOLATE", longs(k, b)); });
  int filled = 0;
  EXPECT_LT(max_error(r, c.limits, gs, plane, &filled), 1e-6);
  EXPECT_EQ(filled, static_cast<int>(r.v.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Trigrid, Extrapolate,
    ::testing::Values(ExtrapolateCase{"around", {-0.5, -0.4, 1.6, 1.3}, Scatter::kRandom},
                      ExtrapolateCase{"cutting_the_boundary", {0.3, -0.5, 0.8, 0.6}, Scatter::kRandom},
                      ExtrapolateCase{"inside", {0.2, 0.25, 0.7, 0.75}, Scatter::kRandom},
                      ExtrapolateCase{"square_around", {-0.7, -0.3, 1.9, 1.6}, Scatter::kSquare},
                      ExtrapolateCase{"square_beside", {0.5, -1, 2.5, 0.5}, Scatter::kSquare},
                      ExtrapolateCase{"sliver", {-1, 0, 2, 1}, Scatter::kSliver}),
    [](const auto &info) { return std::string(info.param.name); });

// Smooth data: the extrapolated surface meets the interior along the
// boundary without a jump.
TEST(TrigridExtrapolate, JoinsTheInteriorContinuously) {
  auto f = [](double x, double y) { return std::sin(2 * x) * std::cos(1.5 * y) + 0.5 * x; };
  Points s = with_values(from_table(kSmoothPoints, kSmoothTriangles), f);
  const std::vector<JIX_LONG> b = triangulate(s);
  const std::vector<double> gs = {0.01, 0.01}, lim = {-0.3, -0.3, 1.3, 1.3};
  const Result r = grid(s, gs, lim, [&](Call &k) { k.kw("EXTRAPOLATE", longs(k, b)); });
  double jump = 0;
  for (JIX_MEMINT i = 0; i < r.ny; ++i)
    for (JIX_MEMINT j = 0; j + 1 < r.nx; ++j) {
      ASSERT_FALSE(std::isnan(r.at(j, i)));
      jump = std::max({jump, std::fabs(r.at(j + 1, i) - r.at(j, i)),
                       i + 1 < r.ny ? std::fabs(r.at(j, i + 1) - r.at(j, i)) : 0.0});
    }
  // Neighbouring grid points differ by about the slope times the spacing.
  EXPECT_LT(jump, 0.1);
}

// ---- Grid rules ----

TEST(TrigridGrid, RectangularWrapMakesTwoTrianglesPerCell) {
  jix::nrdrv::Temps t;
  int32_t *tri = nullptr;
  EXPECT_EQ(jix::grid::rectangular_triangles(4, 3, true, &tri, t), 16);
  // The wrapped cell of the first row joins column 3 to column 0.
  const std::vector<int32_t> last(tri + 3 * 6, tri + 3 * 8);
  EXPECT_EQ(last, (std::vector<int32_t>{3, 0, 4, 3, 4, 7}));
  EXPECT_EQ(jix::grid::rectangular_triangles(4, 3, false, &tri, t), 12);
}

TEST(TrigridGrid, ExplicitCoordinatesInEitherOrder) {
  const double up[] = {0, 1, 2, 3, 5}, down[] = {5, 3, 2, 1, 0};
  JIX_MEMINT first, last;
  jix::grid::coordinate_range(up, 5, 0.5, 3, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  jix::grid::coordinate_range(down, 5, 0.5, 3, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  jix::grid::coordinate_range(up, 5, 3.5, 4, first, last);
  EXPECT_GT(first, last);
}

// ---- The sphere ----

// To the rounding of the interpolant's Hermite weights (a few units in the
// last place).
TEST(TrigridSphere, ConstantDataAreReproduced) {
  std::vector<double> lon, lat;
  for (int k = 0; k < 40; ++k) {
    lon.push_back(-180 + 9.1 * k);
    lat.push_back(80 * std::sin(1.3 * k));
  }
  Named s;
  {
    Call c("TRIANGULATE");
    c.arg(doubles(c, lon)).arg(doubles(c, lat)).kw("SPHERE", s.get()).kw("DEGREES", flag(c));
    c.pro(jix::pro_triangulate);
  }
  Call c("TRIGRID");
  c.arg(doubles(c, std::vector<double>(40, 3.25))).arg(doubles(c, {30, 20})).arg(doubles(c, {-180, -80, 180, 80}));
  c.kw("SPHERE", s.get()).kw("DEGREES", flag(c));
  const Result r = read(c.fun(JIX_grid));
  EXPECT_EQ(r.nx, 13);
  EXPECT_EQ(r.ny, 9);
  double worst = 0;
  for (double v : r.v) worst = std::max(worst, std::fabs(v - 3.25));
  EXPECT_LE(worst, 4 * std::numeric_limits<double>::epsilon() * 3.25);
}

// ---- Guards ----

TEST(TrigridGuards, ACallWhileOneIsRunningIsRefused) {
  const Points s = from_table(kLinearPoints, kLinearTriangles);
  jix::grid::set_call_running(true);
  const int code = raised_code([&] { grid(s, {0.1, 0.1}, {0, 0, 1, 1}); });
  jix::grid::set_call_running(false);
  EXPECT_EQ(code, JIX_M_INTERR);
  EXPECT_FALSE(jix::grid::call_running());
  // A call that fails lets the next one run.
  EXPECT_EQ(raised_code([&] { grid(s, {-1, 0.1}, {0, 0, 1, 1}); }), JIX_M_GRID_SPMUSTBEPOS);
  EXPECT_EQ(raised_code([&] { grid(s, {0.1, 0.1}, {0, 0, 1, 1}); }), 0);
}

}  // namespace
