// The quadratic and linear programs of the mathematics library against
// oracle/constrained_oracle.py (scipy's SLSQP and HiGHS). Quadratic: the
// KKT conditions of the multipliers checked directly; equality and
// inequality rows, a degenerate vertex, rows that stay inactive, no rows at
// all; an H that is not positive definite, constraints that cannot hold
// together, and counts that do not fit. Linear: every row type with bounds,
// active upper bounds, equalities only, with the dual values; unbounded and
// infeasible problems and inconsistent limits.
#include "numlib_support.hpp"

namespace {

#include "oracle/constrained_oracle_table.inc"

using numtest::List;
using namespace numtest::words;

class ConstrainedPrograms : public numtest::NumlibTest {};

struct QpOut {
  std::vector<double> x, u;
  double objective = 0;
  int64_t active = -1;
};

template <class R>
QpOut solve(const QpCase &c, std::vector<R> A, std::vector<R> b, std::vector<R> g, std::vector<R> H) {
  std::vector<R> x(static_cast<size_t>(c.n), R(-7)), u(static_cast<size_t>(c.m > 0 ? c.m : 1), R(-7)), f(1, R(-7));
  int64_t active = -1;
  List l;
  l.fixed(I(c.m)).fixed(I(c.n)).fixed(I(c.meq)).fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(g)).fixed(ptr(H));
  l.opt(I(10260)).opt(ptr(x)).opt(I(10131)).opt(ptr(f)).opt(I(10126)).opt(ptr(u));
  l.opt(I(10125)).opt(jixnum_ptr(&active, JIXNUM_T_LONG64, 1));
  numtest::call(std::is_same_v<R, float> ? imsl_20154 : imsl_20155, l);
  QpOut out;
  out.x.assign(x.begin(), x.end());
  out.u.assign(u.begin(), u.end());
  out.objective = static_cast<double>(f[0]);
  out.active = active;
  return out;
}

template <class R>
QpOut solve(const QpCase &c) {
  const size_t m = static_cast<size_t>(c.m), n = static_cast<size_t>(c.n);
  return solve<R>(c, std::vector<R>(c.A, c.A + (m > 0 ? m * n : 1)), std::vector<R>(c.b, c.b + (m > 0 ? m : 1)),
                  std::vector<R>(c.g, c.g + n), std::vector<R>(c.H, c.H + n * n));
}

TEST_F(ConstrainedPrograms, SolutionsMeetTheOracleAndTheKktConditions) {
  for (const QpCase &c : kQpCases) {
    numtest::reports().clear();
    const QpOut o = solve<double>(c);
    EXPECT_TRUE(numtest::reports().empty()) << c.what;
    for (int64_t i = 0; i < c.n; ++i) EXPECT_NEAR(o.x[static_cast<size_t>(i)], c.x[i], 1e-7) << c.what << " " << i;
    EXPECT_NEAR(o.objective, c.objective, 1e-9) << c.what;
    // stationarity H x + g = A' u, feasibility, u >= 0 on the inequality
    // rows and complementarity
    int64_t active = 0;
    for (int64_t i = 0; i < c.n; ++i) {
      double r = c.g[i];
      for (int64_t j = 0; j < c.n; ++j) r += c.H[i * c.n + j] * o.x[static_cast<size_t>(j)];
      for (int64_t k = 0; k < c.m; ++k) r -= c.A[k * c.n + i] * o.u[static_cast<size_t>(k)];
      EXPECT_NEAR(r, 0, 1e-9) << c.what << " stationarity " << i;
    }
    for (int64_t k = 0; k < c.m; ++k) {
      double s = -c.b[k];
      for (int64_t j = 0; j < c.n; ++j) s += c.A[k * c.n + j] * o.x[static_cast<size_t>(j)];
      const double u = o.u[static_cast<size_t>(k)];
      if (k < c.meq) {
        EXPECT_NEAR(s, 0, 1e-10) << c.what << " row " << k;
      } else {
        EXPECT_GE(s, -1e-10) << c.what << " row " << k;
        EXPECT_GE(u, 0) << c.what << " row " << k;
        EXPECT_NEAR(u * s, 0, 1e-10) << c.what << " row " << k;
      }
      if (k < c.meq || u != 0) ++active;
    }
    EXPECT_EQ(o.active, active) << c.what;
    // single precision: the same solution to its accuracy
    const QpOut f = solve<float>(c);
    for (int64_t i = 0; i < c.n; ++i) EXPECT_NEAR(f.x[static_cast<size_t>(i)], c.x[i], 2e-5) << c.what << " " << i;
  }
}

TEST_F(ConstrainedPrograms, FaultsAreReported) {
  const QpCase &base = kQpCases[2];
  const struct {
    const char *what;
    std::vector<double> A, b, H;
    int64_t m, meq, code, type;
  } cases[] = {
      {"H indefinite", {1, 0}, {0}, {1, 0, 0, -1}, 1, 0, 1055, JIXNUM_ERR_FATAL},
      {"H singular", {1, 0}, {0}, {1, 0, 0, 0}, 1, 0, 1055, JIXNUM_ERR_FATAL},
      {"rows that cannot hold together", {1, 0, -1, 0}, {1, 0}, {2, 0, 0, 1}, 2, 0, 8027, JIXNUM_ERR_FATAL},
      {"equalities that cannot hold together", {1, 1, 1, 1}, {1, 2}, {2, 0, 0, 1}, 2, 2, 8027, JIXNUM_ERR_FATAL},
      {"more equalities than rows", {1, 0}, {0}, {2, 0, 0, 1}, 1, 2, 109, JIXNUM_ERR_TERMINAL},
      {"a short A", {1}, {0}, {2, 0, 0, 1}, 1, 0, 614, JIXNUM_ERR_TERMINAL},
  };
  for (const auto &c : cases) {
    numtest::reports().clear();
    QpCase q = base;
    q.m = c.m;
    q.meq = c.meq;
    const QpOut o = solve<double>(q, c.A, c.b, {-1, -1}, c.H);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.what;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.what;
    EXPECT_EQ(numtest::reports()[0].type, c.type) << c.what;
    // nothing is written
    EXPECT_EQ(o.x, std::vector<double>(2, -7)) << c.what;
    EXPECT_EQ(o.active, -1) << c.what;
  }
}

struct LpOut {
  std::vector<double> x, dual;
  double objective = 0;
};

template <class R>
LpOut lp_solve(const LpCase &c) {
  const size_t m = static_cast<size_t>(c.m), n = static_cast<size_t>(c.n);
  std::vector<R> A(c.A, c.A + m * n), b(c.b, c.b + m), bu(c.bu, c.bu + m), cost(c.c, c.c + n);
  std::vector<R> xlb(c.xlb, c.xlb + n), xub(c.xub, c.xub + n);
  std::vector<int32_t> types(c.types, c.types + m);
  std::vector<R> x(n, R(-7)), dual(m, R(-7)), f(1, R(-7));
  List l;
  l.fixed(I(c.m)).fixed(I(c.n)).fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(cost));
  l.opt(I(10260)).opt(ptr(x)).opt(I(10121)).opt(ptr(bu)).opt(I(10122)).opt(ptr(types));
  l.opt(I(10123)).opt(ptr(xlb)).opt(I(10124)).opt(ptr(xub)).opt(I(10126)).opt(ptr(dual));
  l.opt(I(10125)).opt(ptr(f));
  numtest::call(std::is_same_v<R, float> ? imsl_20152 : imsl_20153, l);
  return {std::vector<double>(x.begin(), x.end()), std::vector<double>(dual.begin(), dual.end()),
          static_cast<double>(f[0])};
}

TEST_F(ConstrainedPrograms, LinearProgramsMeetTheOracle) {
  for (const LpCase &c : kLpCases) {
    numtest::reports().clear();
    const LpOut o = lp_solve<double>(c);
    EXPECT_TRUE(numtest::reports().empty()) << c.what;
    EXPECT_NEAR(o.objective, c.objective, 1e-10) << c.what;
    for (int64_t j = 0; j < c.n; ++j) EXPECT_NEAR(o.x[static_cast<size_t>(j)], c.x[j], 1e-10) << c.what << " " << j;
    for (int64_t r = 0; r < c.m; ++r)
      EXPECT_NEAR(o.dual[static_cast<size_t>(r)], c.dual[r], 1e-10) << c.what << " row " << r;
    const LpOut f = lp_solve<float>(c);
    EXPECT_NEAR(f.objective, c.objective, 1e-5) << c.what;
  }
}

TEST_F(ConstrainedPrograms, LinearProgramFaultsAreReported) {
  // min -x0 - x1 with x0 - x1 <= 1: unbounded; x0 + x1 = -1 with x >= 0:
  // infeasible; a range row upside down; a row type out of range
  const struct {
    const char *what;
    double A[4], b[2], bu[2], c[2];
    int32_t types[2];
    int64_t code, type;
  } cases[] = {
      {"unbounded", {1, -1, 0, 0}, {1, 0}, {0, 0}, {-1, -1}, {1, 1}, 8016, JIXNUM_ERR_FATAL},
      {"infeasible", {1, 1, 0, 0}, {-1, 0}, {0, 0}, {1, 1}, {0, 1}, 8018, JIXNUM_ERR_FATAL},
      {"range upside down", {1, 1, 0, 0}, {2, 0}, {1, 0}, {1, 1}, {3, 1}, 8014, JIXNUM_ERR_FATAL},
      {"row type 4", {1, 1, 0, 0}, {2, 0}, {3, 0}, {1, 1}, {4, 1}, 8015, JIXNUM_ERR_TERMINAL},
  };
  for (const auto &c : cases) {
    numtest::reports().clear();
    std::vector<double> A(c.A, c.A + 4), b(c.b, c.b + 2), bu(c.bu, c.bu + 2), cost(c.c, c.c + 2), x(2, -7);
    std::vector<int32_t> types(c.types, c.types + 2);
    List l;
    l.fixed(I(2)).fixed(I(2)).fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(cost));
    l.opt(I(10260)).opt(ptr(x)).opt(I(10121)).opt(ptr(bu)).opt(I(10122)).opt(ptr(types));
    numtest::call(imsl_20153, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.what;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.what;
    EXPECT_EQ(numtest::reports()[0].type, c.type) << c.what;
    EXPECT_EQ(x, std::vector<double>(2, -7)) << c.what;
  }
}

}  // namespace
