// GRG2 on classic constrained test problems (solutions and termination
// codes), the interface conventions of the option setters, the input checks
// and the stop request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "jix_export.h"
#include "linalg/grg2_support.hpp"

namespace {

using grg2test::hs35;
using grg2test::hs71;
using grg2test::kNone;
using grg2test::Problem;
using grg2test::Result;

// Problems as (n, m, nobj, xlb, xub, glb, gub, start, functions).

// A linear program: maximise 3x + 2y with x + y <= 4, x + 3y <= 6, 0 <= x <= 3.
Problem linear_program() {
  return {
      2, 3, 1, {0, 0}, {3, kNone}, {-kNone, -kNone, -kNone}, {kNone, 4, 6}, {0, 0}, [](double *g, const double *x) {
        g[1] = 3 * x[1] + 2 * x[2];
        g[2] = x[1] + x[2];
        g[3] = x[1] + 3 * x[2];
      }};
}

// No point of the unit box has x1 + x2 >= 5.
Problem infeasible() {
  return {2, 2, -1, {0, 0}, {1, 1}, {-kNone, 5}, {kNone, kNone}, {0.5, 0.5}, [](double *g, const double *x) {
            g[1] = x[1] * x[1] + x[2] * x[2];
            g[2] = x[1] + x[2];
          }};
}

// Rosenbrock's function with bounds only; the second variable is held by its
// upper bound, so the optimum sits on the bound (where 400 x1 (x1^2 - 1/2) =
// 2 (1 - x1)).
Problem bounded_rosenbrock() {
  return {2, 1, -1, {-2, -2}, {2, 0.5}, {-kNone}, {kNone}, {-1.2, 0.4}, [](double *g, const double *x) {
            g[1] = 100 * (x[2] - x[1] * x[1]) * (x[2] - x[1] * x[1]) + (1 - x[1]) * (1 - x[1]);
          }};
}

// Minimise (x1 - 3)^2 + (x2 - 3)^2 + x3^2 with x1 fixed at 1 and
// x1 + x2 + x3 = 2. The objective still falls along the fixed variable,
// which must not count against optimality.
Problem fixed_and_equality() {
  return {3, 2, -1, {1, -10, -10}, {1, 10, 10}, {-kNone, 2}, {kNone, 2}, {1, 0, 0}, [](double *g, const double *x) {
            g[1] = (x[1] - 3) * (x[1] - 3) + (x[2] - 3) * (x[2] - 3) + x[3] * x[3];
            g[2] = x[1] + x[2] + x[3];
          }};
}

// |x1 - 1| + |x2| from its kink: every difference says downhill, no step is.
Problem kink() {
  return {2,        1,      -1,
          {-5, -5}, {5, 5}, {-kNone},
          {kNone},  {1, 0}, [](double *g, const double *x) { g[1] = std::fabs(x[1] - 1) + std::fabs(x[2]); }};
}

TEST(Grg2Problems, SolvesTheTable) {
  struct Case {
    const char *label;
    Problem (*make)();
    std::vector<double> x;
    double f, xtol;
    std::vector<std::pair<const char *, double>> options;
  };
  const Case cases[] = {
      {"hs71", hs71, {1.0, 4.7429994, 3.8211503, 1.3794082}, 17.0140173, 2e-3, {}},
      {"hs71 central", hs71, {1.0, 4.7429994, 3.8211503, 1.3794082}, 17.0140173, 2e-3, {{"kderiv", 1}}},
      {"hs71 loose start", hs71, {1.0, 4.7429994, 3.8211503, 1.3794082}, 17.0140173, 2e-3, {{"epinit", 1e-3}}},
      {"hs71 quadratic", hs71, {1.0, 4.7429994, 3.8211503, 1.3794082}, 17.0140173, 2e-3, {{"iquad", 1}}},
      {"hs71 scaled", hs71, {1.0, 4.7429994, 3.8211503, 1.3794082}, 17.0140173, 2e-3, {{"doscale", 1}}},
      {"hs35", hs35, {4.0 / 3, 7.0 / 9, 4.0 / 9}, 1.0 / 9, 2e-3, {}},
      {"hs35 conjugate gradients", hs35, {4.0 / 3, 7.0 / 9, 4.0 / 9}, 1.0 / 9, 2e-3, {{"maxr", 0}}},
      {"linear program", linear_program, {3, 1}, 11, 1e-5, {}},
      {"bounded rosenbrock", bounded_rosenbrock, {0.70855950, 0.5}, 0.085360511, 2e-3, {}},
      {"fixed variable", fixed_and_equality, {1, 2, -1}, 6, 1e-3, {}},
  };
  for (const Case &c : cases) {
    Problem p = c.make();
    Result r = grg2test::solve(p, c.options);
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(r.inform == 0 || r.inform == 1) << "inform " << r.inform;
    ASSERT_EQ(r.x.size(), c.x.size());
    for (size_t j = 0; j < c.x.size(); ++j) EXPECT_NEAR(r.x[j], c.x[j], c.xtol) << "x" << j + 1;
    EXPECT_NEAR(r.objective, c.f, 1e-4 * std::max(1.0, std::fabs(c.f)));
    // The constraints hold at the final point within the final tolerance.
    std::vector<double> g(static_cast<size_t>(p.m) + 1);
    std::vector<double> x1(r.x.size() + 1);
    for (size_t j = 0; j < r.x.size(); ++j) x1[j + 1] = r.x[j];
    p.f(g.data(), x1.data());
    for (int i = 1; i <= p.m; ++i) {
      if (i == std::abs(p.nobj)) continue;
      if (p.glb[i - 1] != -kNone) {
        EXPECT_GE(g[i], p.glb[i - 1] - 1e-5 * std::max(1.0, std::fabs(p.glb[i - 1])));
      }
      if (p.gub[i - 1] != kNone) {
        EXPECT_LE(g[i], p.gub[i - 1] + 1e-5 * std::max(1.0, std::fabs(p.gub[i - 1])));
      }
    }
  }
}

TEST(Grg2Problems, InfeasibleEndsWithCodeFive) {
  Problem p = infeasible();
  Result r = grg2test::solve(p, {});
  EXPECT_EQ(r.inform, 5);
  // The point is as close to feasible as the box allows.
  EXPECT_NEAR(r.x[0], 1.0, 1e-6);
  EXPECT_NEAR(r.x[1], 1.0, 1e-6);
}

TEST(Grg2Problems, TerminationLimits) {
  struct Case {
    const char *label;
    Problem (*make)();
    std::vector<std::pair<const char *, double>> options;
    int inform;
  };
  const Case cases[] = {
      {"limser 0", hs35, {{"limser", 0}}, 3},
      {"limeval 1", hs35, {{"limeval", 1}}, 9},
      {"limeval 20", hs35, {{"limeval", 20}}, 9},
      // The start of HS71 violates its equality: an end before feasibility
      // reports that instead.
      {"limser 0 infeasible start", hs71, {{"limser", 0}}, 5},
      {"nonsmooth", kink, {}, 7},
  };
  for (const Case &c : cases) {
    Problem p = c.make();
    Result r = grg2test::solve(p, c.options);
    EXPECT_EQ(r.inform, c.inform) << c.label;
    if (c.inform == 9) {
      EXPECT_LE(r.evaluations, 20) << c.label;
    }
    if (c.inform == 7) {
      EXPECT_EQ(r.x[0], 1.0) << c.label;
      EXPECT_EQ(r.x[1], 0.0) << c.label;
    }
  }
}

TEST(Grg2Problems, UnboundedObjective) {
  // Maximise x with no upper bound.
  Problem p{1, 1, 1, {0}, {kNone}, {-kNone}, {kNone}, {1}, [](double *g, const double *x) { g[1] = x[1]; }};
  Result r = grg2test::solve(p, {});
  EXPECT_EQ(r.inform, 4);
  EXPECT_GT(r.x[0], 1e6);
}

TEST(Grg2Problems, MaximisingBySignAndByOption) {
  // -(x - 2)^2 + 5 on [0, 10]: maximum 5 at x = 2, minimum -59 at x = 10.
  Problem p{1,       1,    0,
            {0},     {10}, {-kNone},
            {kNone}, {5},  [](double *g, const double *x) { g[1] = 5 - (x[1] - 2) * (x[1] - 2); }};
  struct Case {
    int nobj;
    std::vector<std::pair<const char *, double>> options;
    double x, f;
  };
  const Case cases[] = {
      {1, {}, 2, 5},
      {-1, {}, 10, -59},
      {-1, {{"maximize", 1}}, 2, 5},
      {1, {{"minimize", 1}}, 10, -59},
      {1, {{"maximize", 0}}, 10, -59},
  };
  for (const Case &c : cases) {
    p.nobj = c.nobj;
    Result r = grg2test::solve(p, c.options);
    EXPECT_NEAR(r.x[0], c.x, 1e-3) << c.nobj;
    EXPECT_NEAR(r.objective, c.f, 1e-5) << c.nobj;
  }
}

TEST(Grg2Problems, StopFromInsideTheFunction) {
  Problem p = hs35();
  int calls = 0;
  auto inner = p.f;
  p.f = [&](double *g, const double *x) {
    inner(g, x);
    if (++calls == 12) gstop();
  };
  Result r = grg2test::solve(p, {});
  EXPECT_EQ(r.inform, 8);
  // The final point is returned: it moved from the start and is feasible.
  EXPECT_NE(r.x[0], 0.5);
  for (double v : r.x) EXPECT_GE(v, 0.0);
  EXPECT_LE(r.x[0] + r.x[1] + 2 * r.x[2], 3 + 1e-6);
  // The next solve is not stopped.
  p.f = inner;
  EXPECT_EQ(grg2test::solve(p, {}).inform, 0);
}

TEST(Grg2Problems, ErrorInTheFunctionLeavesNoStateBehind) {
  Problem p = hs71();
  auto inner = p.f;
  int calls = 0;
  p.f = [&](double *g, const double *x) {
    inner(g, x);
    if (++calls == 10) throw std::runtime_error("user error");
  };
  EXPECT_THROW(grg2test::solve(p, {{"limser", 5}}), std::runtime_error);
  // The options of the interrupted solve were forgotten and a new solve runs.
  p.f = inner;
  Result r = grg2test::solve(p, {});
  EXPECT_EQ(r.inform, 0);
  EXPECT_GT(r.searches, 5);
}

}  // namespace
