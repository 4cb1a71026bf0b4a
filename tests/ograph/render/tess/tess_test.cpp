// The polygon tessellator: triangles over the caller's numbering, holes by
// the odd winding rule, new vertices at crossings with their auxiliary
// values, and the ends of the connectivity walk.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/messages/unwind.hpp"
#include "support/statements.hpp"

namespace {

class Tess : public jixtest::StatementTest {
 protected:
  void TearDown() override {
    JIX_MesaTessCleanup(tess_);
    StatementTest::TearDown();
  }

  // Tessellates the polygon; the triangles as index triples.
  std::vector<std::vector<JIX_LONG>> run_tess(const std::vector<double> &xyz, const std::vector<JIX_LONG> *conn,
                                              JIX_LONG count, const std::vector<double> *aux = nullptr,
                                              JIX_LONG n_aux = 0, bool keep_new = true) {
    JIX_MesaTessCleanup(tess_);
    tess_ = JIX_MesaTessInit(quiet_);
    EXPECT_NE(tess_, nullptr);
    gluBeginPolygon(static_cast<GLUtesselator *>(tess_));
    JIX_MesaTessContour_d(tess_, xyz.data(), conn ? conn->data() : nullptr, count, 0);
    JIX_LONG len = -1;
    double *made = nullptr;
    const auto n = static_cast<JIX_LONG>(xyz.size() / 3);
    JIX_LONG *list = JIX_MesaTessEnd(tess_, n, &len, keep_new ? &made : nullptr, &n_new_,
                                     aux ? aux->data() : nullptr, n_aux, MSG_RET, nullptr);
    EXPECT_NE(list, nullptr);
    std::vector<std::vector<JIX_LONG>> tris;
    for (JIX_LONG i = 0; list && i < len; i += 4) {
      EXPECT_EQ(list[i], 3);
      tris.push_back({list[i + 1], list[i + 2], list[i + 3]});
    }
    length_ = len;
    made_.assign(made, made ? made + n_new_ * (3 + n_aux) : made);
    if (made) JIX_MemFreeQuiet(made);
    if (list) JIX_MemFreeQuiet(list);
    return tris;
  }

  // x, y of vertex i: the caller's, then the new ones.
  double x(const std::vector<double> &xyz, JIX_LONG i, JIX_LONG stride) const {
    const auto n = static_cast<JIX_LONG>(xyz.size() / 3);
    return i < n ? xyz[3 * i] : made_[(i - n) * stride];
  }
  double y(const std::vector<double> &xyz, JIX_LONG i, JIX_LONG stride) const {
    const auto n = static_cast<JIX_LONG>(xyz.size() / 3);
    return i < n ? xyz[3 * i + 1] : made_[(i - n) * stride + 1];
  }
  double area(const std::vector<double> &xyz, const std::vector<std::vector<JIX_LONG>> &tris, JIX_LONG stride) {
    double total = 0;
    for (const auto &t : tris) {
      const double ax = x(xyz, t[0], stride), ay = y(xyz, t[0], stride);
      const double bx = x(xyz, t[1], stride), by = y(xyz, t[1], stride);
      const double cx = x(xyz, t[2], stride), cy = y(xyz, t[2], stride);
      total += std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
    }
    return total;
  }

  void *tess_ = nullptr;
  int quiet_ = 0;
  JIX_LONG n_new_ = -1;
  JIX_LONG length_ = -1;
  std::vector<double> made_;
};

TEST_F(Tess, ConvexQuadrilateralIsTwoTriangles) {
  const std::vector<double> xyz = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
  const std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3};
  auto tris = run_tess(xyz, &conn, 5);
  EXPECT_EQ(length_, 8);
  EXPECT_EQ(tris.size(), 2u);
  EXPECT_EQ(n_new_, 0);
  EXPECT_DOUBLE_EQ(area(xyz, tris, 3), 2);
  for (const auto &t : tris)
    for (JIX_LONG v : t) EXPECT_TRUE(v >= 0 && v < 4);
  // Without a list the vertices are one contour.
  tris = run_tess(xyz, nullptr, 4);
  EXPECT_EQ(tris.size(), 2u);
  EXPECT_DOUBLE_EQ(area(xyz, tris, 3), 2);
}

TEST_F(Tess, HoleCutsOutItsSquare) {
  const std::vector<double> xyz = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 3, 1, 0, 3, 3, 0, 1, 3, 0};
  const std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7, -1};
  auto tris = run_tess(xyz, &conn, static_cast<JIX_LONG>(conn.size()));
  EXPECT_DOUBLE_EQ(area(xyz, tris, 3), 12);
  EXPECT_EQ(n_new_, 0);
  // No triangle lies in the hole: every centroid is outside it.
  for (const auto &t : tris) {
    const double cx = (x(xyz, t[0], 3) + x(xyz, t[1], 3) + x(xyz, t[2], 3)) / 3;
    const double cy = (y(xyz, t[0], 3) + y(xyz, t[1], 3) + y(xyz, t[2], 3)) / 3;
    EXPECT_FALSE(cx > 1 && cx < 3 && cy > 1 && cy < 3) << cx << "," << cy;
  }
}

// Two overlapping squares cross at two points: new vertices numbered after
// the caller's, each with its auxiliary value interpolated (aux = x + 2 y,
// exact on the edges).
TEST_F(Tess, CrossingsMakeNewVerticesWithAuxiliaryValues) {
  const std::vector<double> xyz = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, 1, 0, 3, 1, 0, 3, 3, 0, 1, 3, 0};
  std::vector<double> aux;
  for (size_t i = 0; i < xyz.size(); i += 3) aux.push_back(xyz[i] + 2 * xyz[i + 1]);
  const std::vector<JIX_LONG> conn = {4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
  auto tris = run_tess(xyz, &conn, static_cast<JIX_LONG>(conn.size()), &aux, 1);
  ASSERT_EQ(n_new_, 2);
  for (JIX_LONG k = 0; k < n_new_; ++k) {
    const double *v = made_.data() + 4 * k;
    const bool at_21 = std::fabs(v[0] - 2) < 1e-12 && std::fabs(v[1] - 1) < 1e-12;
    const bool at_12 = std::fabs(v[0] - 1) < 1e-12 && std::fabs(v[1] - 2) < 1e-12;
    EXPECT_TRUE(at_21 || at_12) << v[0] << "," << v[1];
    EXPECT_NEAR(v[3], v[0] + 2 * v[1], 1e-6);
  }
  // Odd winding: the union less the overlap, 4 + 4 - 2 * 1.
  EXPECT_NEAR(area(xyz, tris, 4), 6, 1e-9);
  for (const auto &t : tris)
    for (JIX_LONG v : t) EXPECT_TRUE(v >= 0 && v < 10);
  // Without an out pointer the new vertices are counted and freed.
  tris = run_tess(xyz, &conn, static_cast<JIX_LONG>(conn.size()), &aux, 1, false);
  EXPECT_EQ(n_new_, 2);
}

TEST_F(Tess, EndsOfTheConnectivityWalk) {
  const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 0};
  struct Case {
    std::vector<JIX_LONG> conn;
    size_t triangles;
  } cases[] = {
      {{3, 0, 1, 2, 4, 0, 1, 2, 3}, 1},     // the second group runs past the count (8)
      {{0, 2, 0, 1, 1, 4, 3, 0, 1, 2}, 1},  // counts 0, 2 and 1 are skipped
      {{3, 0, 1, 2, -1, 3, 1, 2, 3}, 1},    // -1 ends the list
      {{3, 0, 1, 2, -5, 3, 1, 2, 3}, 1},    // so does an invalid count
  };
  for (Case &c : cases) {
    JIX_LONG count = static_cast<JIX_LONG>(c.conn.size());
    if (&c == &cases[0]) count = 8;
    EXPECT_EQ(run_tess(xyz, &c.conn, count).size(), c.triangles);
  }
  // Fewer than three vertices without a list add nothing.
  EXPECT_TRUE(run_tess(xyz, nullptr, 2).empty());
  EXPECT_EQ(length_, 0);
}

TEST_F(Tess, FloatContourOfTwoVerticesReachesTheTessellator) {
  const float xyz[] = {0, 0, 0, 1, 0, 0};
  tess_ = JIX_MesaTessInit(1);
  JIX_MesaTessBegin(tess_);
  JIX_MesaTessContour(tess_, xyz, nullptr, 2, 0);
  JIX_LONG len = -1;
  JIX_LONG *list = JIX_MesaTessEnd(tess_, 2, &len, nullptr, nullptr, nullptr, 0, MSG_RET, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(len, 0);
  JIX_MemFreeQuiet(list);
}

TEST_F(Tess, CoordinatesTooLargeAreReportedWithTheTessellatorsText) {
  const std::vector<double> xyz = {0, 0, 0, 1e151, 0, 0, 1, 1, 0};
  jixtest::captured().clear();
  run_tess(xyz, nullptr, 3);
  const std::string text = reinterpret_cast<const char *>(gluErrorString(GLU_TESS_COORD_TOO_LARGE));
  EXPECT_NE(jixtest::captured().find("Tessellate error: " + text), std::string::npos) << jixtest::captured();
}

TEST_F(Tess, ErrorsAreReportedUnlessQuiet) {
  const std::vector<double> xyz = {0, 0, 0, 1e160, 0, 0, 1, 1, 0};
  jixtest::captured().clear();
  run_tess(xyz, nullptr, 3);
  EXPECT_NE(jixtest::captured().find("Tessellate error: "), std::string::npos) << jixtest::captured();
  jixtest::captured().clear();
  quiet_ = 1;
  run_tess(xyz, nullptr, 3);
  EXPECT_EQ(jixtest::captured(), "");
}

// ---- One tessellation at a time ---------------------------------------------

// An end callback that starts a second tessellation while the first runs.
void *g_other = nullptr;
int g_nested_action = MSG_SUPPRESS;
JIX_LONG *g_nested_result = reinterpret_cast<JIX_LONG *>(1);
JIX_ERRSTATE g_nested_errstate;
void nested_end_cb() {
  JIX_MesaTessEndCB();
  JIX_LONG len = -7;
  g_nested_errstate = JIX_ERRSTATE{};
  g_nested_result =
      JIX_MesaTessEnd(g_other, 0, &len, nullptr, nullptr, nullptr, 0, g_nested_action, &g_nested_errstate);
  EXPECT_EQ(len, -7);
}

class TessReentry : public Tess {
 protected:
  JIX_LONG *run(int nested_action, JIX_LONG *len) {
    g_nested_action = nested_action;
    g_other = JIX_MesaTessInit(1);
    JIX_MesaTessCleanup(tess_);
    tess_ = JIX_MesaTessInit(1);
    gluTessCallback(static_cast<GLUtesselator *>(tess_), GLU_TESS_END, reinterpret_cast<void (*)()>(nested_end_cb));
    JIX_MesaTessBegin(tess_);
    JIX_MesaTessContour_d(tess_, square_, nullptr, 4, 0);
    JIX_LONG *list = nullptr;
    try {
      list = JIX_MesaTessEnd(tess_, 4, len, nullptr, nullptr, nullptr, 0, MSG_RET, nullptr);
    } catch (...) {
      JIX_MesaTessCleanup(g_other);
      throw;
    }
    JIX_MesaTessCleanup(g_other);
    return list;
  }
  const double square_[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
};

TEST_F(TessReentry, NestedEndIsRefusedAndTheRunningOneFinishes) {
  JIX_LONG len = -1;
  JIX_LONG *list = run(MSG_SUPPRESS, &len);
  EXPECT_EQ(g_nested_result, nullptr);
  EXPECT_EQ(g_nested_errstate.global_code, JIX_M_INTERR);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(len, 8);  // the running tessellation is whole
  JIX_MemFreeQuiet(list);
  // Reported with a returning action, the refusal prints its message.
  jixtest::captured().clear();
  list = run(MSG_RET, &len);
  EXPECT_EQ(g_nested_result, nullptr);
  EXPECT_NE(jixtest::captured().find("Internal error: "), std::string::npos) << jixtest::captured();
  ASSERT_NE(list, nullptr);
  JIX_MemFreeQuiet(list);
  // The module is free again afterwards.
  const std::vector<double> xyz(square_, square_ + 12);
  EXPECT_EQ(run_tess(xyz, nullptr, 4).size(), 2u);
}

TEST_F(TessReentry, UnwindingRefusalIsRaisedAfterTheTessellatorReturns) {
  JIX_LONG len = -1;
  bool unwound = false;
  try {
    run(MSG_LONGJMP, &len);
  } catch (const jix::MessageUnwind &) {
    unwound = true;
  }
  EXPECT_TRUE(unwound);
  EXPECT_EQ(len, -1);  // the result is dropped
  const std::vector<double> xyz(square_, square_ + 12);
  EXPECT_EQ(run_tess(xyz, nullptr, 4).size(), 2u);
}

// ---- Property: the triangles cover the odd-rule inside ---------------------

// Whether (px, py) is inside the polygon by the odd rule (crossing count).
bool odd_inside(const std::vector<double> &xyz, double px, double py) {
  const size_t n = xyz.size() / 3;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = xyz[3 * i], yi = xyz[3 * i + 1], xj = xyz[3 * j], yj = xyz[3 * j + 1];
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

struct Triangle {
  double ax, ay, bx, by, cx, cy;
  bool contains(double px, double py) const {
    const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  }
};

TEST_F(Tess, TrianglesCoverTheOddRuleInsideOfRandomPolygons) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int kGrid = 300;
  constexpr double h = 1.0 / kGrid;
  for (int trial = 0; trial < 24; ++trial) {
    // Even trials: a star-shaped (simple) polygon; odd: random points in
    // order, which self-intersect.
    const int n = 3 + trial % 9;
    std::vector<double> xyz;
    for (int i = 0; i < n; ++i) {
      double x, y;
      if (trial % 2 == 0) {
        const double a = 2 * M_PI * (i + 0.8 * unit(rng)) / n, r = 0.1 + 0.4 * unit(rng);
        x = 0.5 + r * std::cos(a);
        y = 0.5 + r * std::sin(a);
      } else {
        x = unit(rng);
        y = unit(rng);
      }
      xyz.insert(xyz.end(), {x, y, 0.0});
    }
    double perimeter = 0;
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      perimeter += std::hypot(xyz[3 * j] - xyz[3 * i], xyz[3 * j + 1] - xyz[3 * i + 1]);
    }
    std::vector<double> aux;
    for (int i = 0; i < n; ++i) aux.push_back(3 * xyz[3 * i] - xyz[3 * i + 1]);
    const auto tris = run_tess(xyz, nullptr, n, &aux, 1);
    std::vector<Triangle> t;
    for (const auto &v : tris)
      t.push_back(
          {x(xyz, v[0], 4), y(xyz, v[0], 4), x(xyz, v[1], 4), y(xyz, v[1], 4), x(xyz, v[2], 4), y(xyz, v[2], 4)});
    int inside = 0, mismatched = 0;
    for (int gy = 0; gy < kGrid; ++gy)
      for (int gx = 0; gx < kGrid; ++gx) {
        const double px = (gx + 0.5) * h, py = (gy + 0.5) * h;
        const bool in = odd_inside(xyz, px, py);
        inside += in;
        int covered = 0;
        for (const Triangle &tr : t) covered += tr.contains(px, py);
        mismatched += covered != (in ? 1 : 0);
      }
    const double grid_area = inside * h * h;
    // The sampling error of the boundary cells averages out: its spread is
    // about h^2 times the root of their number, far below this bound.
    EXPECT_NEAR(area(xyz, tris, 4), grid_area, 0.1 * perimeter * h) << "trial " << trial;
    // A sample is covered by one triangle exactly where the odd rule puts it
    // inside (a few may fall on an edge).
    EXPECT_LE(mismatched, 0.01 * perimeter / h) << "trial " << trial;
    // New vertices carry the linear auxiliary value of where they are.
    for (JIX_LONG k = 0; k < n_new_; ++k) {
      const double *v = made_.data() + 4 * k;
      EXPECT_NEAR(v[3], 3 * v[0] - v[1], 1e-9) << "trial " << trial;
    }
  }
}

// A long self-intersecting polygon makes thousands of triangles and new
// vertices, so both buffers grow while new vertices combine new vertices.
TEST_F(Tess, BuffersGrowForManyCrossings) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = 160;
  std::vector<double> xyz, aux;
  for (int i = 0; i < n; ++i) {
    xyz.insert(xyz.end(), {unit(rng), unit(rng), 0.0});
    aux.push_back(2 * xyz[3 * i] + 5 * xyz[3 * i + 1]);
    aux.push_back(-xyz[3 * i]);
  }
  const auto tris = run_tess(xyz, nullptr, n, &aux, 2);
  EXPECT_GT(n_new_, 1000);
  EXPECT_GT(length_, 1000);
  for (const auto &v : tris)
    for (JIX_LONG k : v) ASSERT_TRUE(k >= 0 && k < n + n_new_);
  for (JIX_LONG k = 0; k < n_new_; ++k) {
    const double *v = made_.data() + 5 * k;
    EXPECT_NEAR(v[3], 2 * v[0] + 5 * v[1], 1e-7);
    EXPECT_NEAR(v[4], -v[0], 1e-7);
  }
  // The area by the odd rule, sampled.
  constexpr int kGrid = 400;
  constexpr double h = 1.0 / kGrid;
  int inside = 0;
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx) inside += odd_inside(xyz, (gx + 0.5) * h, (gy + 0.5) * h);
  double perimeter = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    perimeter += std::hypot(xyz[3 * j] - xyz[3 * i], xyz[3 * j + 1] - xyz[3 * i + 1]);
  }
  EXPECT_NEAR(area(xyz, tris, 5), inside * h * h, 0.05 * perimeter * h);
}

}  // namespace
