// The polygon tessellator: triangles over the caller's numbering, holes by
// the odd winding rule, new vertices at crossings with their auxiliary
// values, and the ends of the connectivity walk.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "jix_export.h"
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
    JIX_LONG *list = JIX_MesaTessEnd(tess_, n, &len, keep_new ? &made : nullptr, &n_new_, aux ? aux->data() : nullptr,
                                     n_aux, MSG_RET, nullptr);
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
      {{3, 0, 1, 2, 4, 0, 1, 2, 3}, 1},         // the second group runs past the count (8)
      {{0, 2, 0, 1, 1, 4, 3, 0, 1, 2}, 1},      // counts 0, 2 and 1 are skipped
      {{3, 0, 1, 2, -1, 3, 1, 2, 3}, 1},        // -1 ends the list
      {{3, 0, 1, 2, -5, 3, 1, 2, 3}, 1},        // so does an invalid count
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

}  // namespace
