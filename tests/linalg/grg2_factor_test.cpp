// The packed Cholesky factor of GRG2's quasi-Newton direction: rank-one
// update and downdate, the solve, and the deletion of a column.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linalg/grg2.hpp"

namespace {

using jix::grg2::Solver;

using Dense = std::vector<std::vector<double>>;

// R'R of a packed upper-triangular factor of order k (1-based).
Dense gram(std::vector<double> &r, int k) {
  // Index 0 stays unused in both dimensions. R is zero below its diagonal, so each sum stops at
  // the smaller index: entry (2, 3) of factor3 is 1 * -1 + 3 * 0.5 = 0.5.
  Dense a(k + 1, std::vector<double>(k + 1, 0.0));
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j)
      for (int l = 1; l <= std::min(i, j); ++l) a[i][j] += Solver::rel(r, l, i) * Solver::rel(r, l, j);
  return a;
}

std::vector<double> factor3() {
  // Upper triangle [[2, 1, -1], [0, 3, 0.5], [0, 0, 1.5]] packed by columns.
  std::vector<double> r(1 + 6, 0.0);
  Solver::rel(r, 1, 1) = 2, Solver::rel(r, 1, 2) = 1, Solver::rel(r, 2, 2) = 3;
  Solver::rel(r, 1, 3) = -1, Solver::rel(r, 2, 3) = 0.5, Solver::rel(r, 3, 3) = 1.5;
  return r;
}

TEST(Grg2Factor, RankOneUpdateAndDowndate) {
  const std::vector<double> v = {0, 0.3, -0.2, 0.4};
  // The weight -0.5 takes at most 0.5 * 0.4 * 0.4 = 0.08 off a diagonal entry, so the matrix stays
  // positive definite and has a factor.
  for (double weight : {2.0, -0.5}) {
    std::vector<double> r = factor3();
    Dense before = gram(r, 3);
    jix::grg2::RANKONE(r, v, 3, weight);
    Dense after = gram(r, 3);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(after[i][j], before[i][j] + weight * v[i] * v[j], 1e-12) << weight;
  }
}

TEST(Grg2Factor, DowndateThatWouldLosePositivenessIsRefused) {
  std::vector<double> r = factor3();
  const std::vector<double> keep = r;
  // Removing v v' would turn the first diagonal entry from 4 into 4 - 100 = -96, which no real
  // factor can produce.
  std::vector<double> v = {0, 10, 10, 10};
  int ok = 1;
  jix::grg2::RDOWNDATE(r, v, 3, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r, keep);
}

TEST(Grg2Factor, SolveGivesTheNormalSystemSolution) {
  std::vector<double> r = factor3();
  Dense a = gram(r, 3);
  // RSOLVE overwrites d, which enters as the right side; b keeps the original for the residual.
  std::vector<double> b = {0, 1, -2, 0.5}, d = b;
  jix::grg2::RSOLVE(r, d, 3);
  for (int i = 1; i <= 3; ++i) {
    double s = 0;
    for (int j = 1; j <= 3; ++j) s += a[i][j] * d[j];
    EXPECT_NEAR(s, b[i], 1e-12);
  }
}

TEST(Grg2Factor, DroppingAColumnKeepsTheOtherColumnsProducts) {
  for (int p = 1; p <= 3; ++p) {
    // DROPCOLUMN works on the shared solver, so R and its order NSB are set by hand here and
    // emptied after the check.
    Solver &s = jix::grg2::st;
    s.R = factor3();
    Dense before = gram(s.R, 3);
    s.NSB = 3;
    s.DROPCOLUMN(p);
    EXPECT_EQ(s.NSB, 2);
    Dense after = gram(s.R, 2);
    std::vector<int> kept;
    // For p = 2 this gives {1, 3}, so after[1][2] is compared with before[1][3] = -2.
    for (int j = 1; j <= 3; ++j)
      if (j != p) kept.push_back(j);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(after[i + 1][j + 1], before[kept[i]][kept[j]], 1e-12) << p;
    s.R.clear();
    s.NSB = 0;
  }
}

}  // namespace
