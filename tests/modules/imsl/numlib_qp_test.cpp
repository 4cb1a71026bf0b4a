// The shared dense QP solver on problems of its own (not least squares):
// a classical inequality-constrained example with its known solution and
// multipliers, equalities with inequalities checked by the KKT conditions,
// an infeasible set, a dependent equality, and the regularisation of a
// singular H.
#include <gtest/gtest.h>

#include <cmath>

#include "qp_dense.hpp"

namespace {

using jixnum::QpProblem;
using jixnum::QpStatus;

// min -(0, 5, 0).x + x.x/2 subject to -4x0 - 3x1 >= -8, 2x0 + x1 >= 2,
// -2x1 + x2 >= 0: x = (0.4761905, 1.0476190, 2.0952381), multipliers
// (0, 0.2380952, 2.0952381) (the textbook example of the method).
TEST(DenseQp, SolvesTheClassicalExample) {
  QpProblem p;
  p.n = 3;
  p.H = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  p.g = {0, -5, 0};
  p.G = {-4, -3, 0, 2, 1, 0, 0, -2, 1};
  p.h = {-8, 2, 0};
  const auto r = jixnum::qp_solve(p, 1e-12, 0);
  ASSERT_EQ(r.status, QpStatus::solved);
  EXPECT_NEAR(r.x[0], 10.0 / 21, 1e-14);
  EXPECT_NEAR(r.x[1], 22.0 / 21, 1e-14);
  EXPECT_NEAR(r.x[2], 44.0 / 21, 1e-14);
  EXPECT_NEAR(r.multipliers[0], 0, 1e-14);
  EXPECT_NEAR(r.multipliers[1], 5.0 / 21, 1e-14);
  EXPECT_NEAR(r.multipliers[2], 44.0 / 21, 1e-14);
  EXPECT_NEAR(r.objective, -2.380952380952381, 1e-13);
}

// A general H with an equality and inequalities: stationarity H x + g =
// E^T mu + G^T lambda, lambda >= 0, complementarity and feasibility.
TEST(DenseQp, KktConditionsHoldWithEqualities) {
  QpProblem p;
  p.n = 4;
  p.H = {4, 1, 0, 0, 1, 3, 1, 0, 0, 1, 5, 2, 0, 0, 2, 6};
  p.g = {-1, 2, -3, 4};
  p.E = {1, 1, 1, 1};
  p.e = {1};
  p.G = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, -1, 0, 0};
  p.h = {0, 0, -0.1, 0.2};
  const auto r = jixnum::qp_solve(p, 1e-12, 0);
  ASSERT_EQ(r.status, QpStatus::solved);
  for (int i = 0; i < 4; ++i) {
    double grad = p.g[i], dual = r.multipliers[0] * p.E[i];
    for (int j = 0; j < 4; ++j) grad += p.H[i * 4 + j] * r.x[j];
    for (int c = 0; c < 4; ++c) dual += r.multipliers[1 + c] * p.G[c * 4 + i];
    EXPECT_NEAR(grad, dual, 1e-12) << i;
  }
  double sum = 0;
  for (double v : r.x) sum += v;
  EXPECT_NEAR(sum, 1, 1e-13);
  for (int c = 0; c < 4; ++c) {
    double s = -p.h[c];
    for (int j = 0; j < 4; ++j) s += p.G[c * 4 + j] * r.x[j];
    EXPECT_GE(s, -1e-12) << c;
    EXPECT_GE(r.multipliers[1 + c], 0) << c;
    EXPECT_LE(std::fabs(s * r.multipliers[1 + c]), 1e-12) << c;
  }
}

TEST(DenseQp, InfeasibleDependentAndSingular) {
  QpProblem p;
  p.n = 2;
  p.H = {1, 0, 0, 1};
  p.g = {0, 0};
  p.G = {1, 1, -1, 0, 0, -1};  // x0 + x1 >= 3, x0 <= 1, x1 <= 1
  p.h = {3, -1, -1};
  EXPECT_EQ(jixnum::qp_solve(p, 1e-12, 0).status, QpStatus::infeasible);
  QpProblem q;
  q.n = 2;
  q.H = {1, 0, 0, 1};
  q.g = {-2, -2};
  q.E = {1, 1, 2, 2};  // the second equality repeats the first
  q.e = {1, 2};
  const auto r = jixnum::qp_solve(q, 1e-12, 0);
  ASSERT_EQ(r.status, QpStatus::solved);
  EXPECT_NEAR(r.x[0], 0.5, 1e-14);
  EXPECT_NEAR(r.x[1], 0.5, 1e-14);
  q.e = {1, 3};  // now inconsistent
  EXPECT_EQ(jixnum::qp_solve(q, 1e-12, 0).status, QpStatus::infeasible);
  // A singular H is refused, and regularised on request.
  QpProblem s;
  s.n = 2;
  s.H = {1, 1, 1, 1};
  s.g = {-1, -1};
  EXPECT_EQ(jixnum::qp_solve(s, 1e-12, 0).status, QpStatus::not_positive_definite);
  EXPECT_TRUE(jixnum::qp_regularise(s.H, 2, 1e-10));
  const auto rs = jixnum::qp_solve(s, 1e-12, 0);
  ASSERT_EQ(rs.status, QpStatus::solved);
  // The least-norm minimiser of (x0 + x1 - 1)^2 / 2, to the accuracy of the
  // regularisation (rounding in the null space grows by 1 / rank_tol).
  EXPECT_NEAR(rs.x[0] + rs.x[1], 1, 1e-9);
  EXPECT_NEAR(rs.x[0], 0.5, 1e-6);
  EXPECT_NEAR(rs.x[1], 0.5, 1e-6);
  std::vector<double> pd = {2, 0, 0, 3};
  EXPECT_FALSE(jixnum::qp_regularise(pd, 2, 1e-10));
}

}  // namespace
