// The constrained optimisers of the mathematics library against
// oracle/constrained_oracle.py (scipy's SLSQP and HiGHS). Quadratic: the
// KKT conditions of the multipliers checked directly; equality and
// inequality rows, a degenerate vertex, rows that stay inactive, no rows at
// all; an H that is not positive definite, constraints that cannot hold
// together, and counts that do not fit. Linear: every row type with bounds,
// active upper bounds, equalities only, with the dual values; unbounded and
// infeasible problems and inconsistent limits. Nonlinear programs and
// linearly constrained minimisation: Hock and Schittkowski's problems 71
// and 35, an inactive bound, an infeasible start, with the gradients and by
// differences, in both precisions, the multipliers checked by the KKT
// conditions; problems without a feasible point, the argument faults, the
// iteration limit, points outside the function's domain and the abort
// flag.
#include "numlib_support.hpp"

namespace {

#include "oracle/constrained_oracle_table.inc"

using numtest::List;
using namespace numtest::words;

class ConstrainedPrograms : public numtest::NumlibTest {};

// Results are held in double for both precisions, so one set of checks serves the float and the
// double export.
struct QpOut {
  std::vector<double> x, u;
  double objective = 0;
  int64_t active = -1;
};

// This overload takes the arrays apart from the case, so that the fault test can swap in its own
// A, b and H while the counts still come from c.
template <class R>
QpOut solve(const QpCase &c, std::vector<R> A, std::vector<R> b, std::vector<R> g, std::vector<R> H) {
  // The -7 marks outputs the export did not write. With no rows u still gets one element, so the
  // multiplier pointer refers to real storage.
  std::vector<R> x(static_cast<size_t>(c.n), R(-7)), u(static_cast<size_t>(c.m > 0 ? c.m : 1), R(-7)), f(1, R(-7));
  int64_t active = -1;
  List l;
  l.fixed(I(c.m)).fixed(I(c.n)).fixed(I(c.meq)).fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(g)).fixed(ptr(H));
  l.opt(I(10260)).opt(ptr(x)).opt(I(10131)).opt(ptr(f)).opt(I(10126)).opt(ptr(u));
  l.opt(I(10125)).opt(jixnum_ptr(&active, JIXNUM_T_LONG64, 1));
  // Both exports must have the same function type for the conditional to choose between them; the
  // element type of the vectors has to agree with that choice.
  numtest::call(std::is_same_v<R, float> ? imsl_20154 : imsl_20155, l);
  QpOut out;
  out.x.assign(x.begin(), x.end());
  out.u.assign(u.begin(), u.end());
  out.objective = static_cast<double>(f[0]);
  out.active = active;
  return out;
}

template <class R> QpOut solve(const QpCase &c) {
  const size_t m = static_cast<size_t>(c.m), n = static_cast<size_t>(c.n);
  // With m = 0 one element of A and b is still copied, which keeps both vectors non-empty. The
  // oracle's arrays must therefore hold at least one element even for a case without rows.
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
    // H and A are stored by rows. For n = 2, the sum for i = 1 reads H[2] and H[3], and column 1
    // of A at entries 1, 3, 5 and so on.
    for (int64_t i = 0; i < c.n; ++i) {
      double r = c.g[i];
      for (int64_t j = 0; j < c.n; ++j) r += c.H[i * c.n + j] * o.x[static_cast<size_t>(j)];
      for (int64_t k = 0; k < c.m; ++k) r -= c.A[k * c.n + i] * o.u[static_cast<size_t>(k)];
      EXPECT_NEAR(r, 0, 1e-9) << c.what << " stationarity " << i;
    }
    // s is the slack A x - b of row k: zero for an equality, not negative for an inequality. At a
    // nonzero multiplier the slack has to vanish, which the product u * s tests.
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
      // Equalities count as active whatever their multiplier. An inequality counts when its
      // multiplier is not exactly 0, so the library has to return a true zero, not a tiny
      // remainder, for a row it left inactive.
      if (k < c.meq || u != 0) ++active;
    }
    EXPECT_EQ(o.active, active) << c.what;
    // single precision: the same solution to its accuracy
    const QpOut f = solve<float>(c);
    for (int64_t i = 0; i < c.n; ++i) EXPECT_NEAR(f.x[static_cast<size_t>(i)], c.x[i], 2e-5) << c.what << " " << i;
  }
}

TEST_F(ConstrainedPrograms, FaultsAreReported) {
  // The arrays below are written for two variables, so this entry of the oracle table must have n
  // = 2. Moving cases around in the table can break the test.
  const QpCase &base = kQpCases[2];
  // In the third case the rows ask for x0 >= 1 and -x0 >= 0; in the fourth x0 + x1 must equal both
  // 1 and 2. The last case gives one element where a 1 by 2 matrix needs two.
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
    // Works on a copy, since the oracle table is constant and each fault changes just the counts;
    // g and the replaced arrays go in separately.
    QpCase q = base;
    q.m = c.m;
    q.meq = c.meq;
    const QpOut o = solve<double>(q, c.A, c.b, {-1, -1}, c.H);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.what;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.what;
    EXPECT_EQ(numtest::reports()[0].type, c.type) << c.what;
    // nothing is written
    EXPECT_EQ(o.x, std::vector<double>(2, -7)) << c.what;
    // The marker set in solve survives, so the count of active rows was not written either.
    EXPECT_EQ(o.active, -1) << c.what;
  }
}

struct LpOut {
  std::vector<double> x, dual;
  double objective = 0;
};

// Unlike the quadratic solve, no padding is added for zero rows. The row types are 32-bit integers
// while the counts go in as 64-bit words.
template <class R> LpOut lp_solve(const LpCase &c) {
  const size_t m = static_cast<size_t>(c.m), n = static_cast<size_t>(c.n);
  std::vector<R> A(c.A, c.A + m * n), b(c.b, c.b + m), bu(c.bu, c.bu + m), cost(c.c, c.c + n);
  std::vector<R> xlb(c.xlb, c.xlb + n), xub(c.xub, c.xub + n);
  std::vector<int32_t> types(c.types, c.types + m);
  std::vector<R> x(n, R(-7)), dual(m, R(-7)), f(1, R(-7));
  List l;
  l.fixed(I(c.m)).fixed(I(c.n)).fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(cost));
  l.opt(I(10260)).opt(ptr(x)).opt(I(10121)).opt(ptr(bu)).opt(I(10122)).opt(ptr(types));
  // The bounds on x are always handed over here; the fault test below leaves them out and so runs
  // on the library's defaults.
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

// Each fault sits in the first row. Where the second row is used it reads 0 <= 0, which any point
// meets, so it cannot cause a report of its own.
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
    // No bounds are passed, so x >= 0 applies by default. The infeasible case rests on that: x0 +
    // x1 = -1 has solutions once negative values are allowed.
    l.fixed(I(2)).fixed(I(2)).fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(cost));
    l.opt(I(10260)).opt(ptr(x)).opt(I(10121)).opt(ptr(bu)).opt(I(10122)).opt(ptr(types));
    numtest::call(imsl_20153, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.what;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.what;
    EXPECT_EQ(numtest::reports()[0].type, c.type) << c.what;
    EXPECT_EQ(x, std::vector<double>(2, -7)) << c.what;
  }
}

// ---- nonlinear programs ----------------------------------------------------

// The functions of a problem in double: k = 0 the objective, k = 1..m the
// constraints (equalities first, then c(x) >= 0).
struct Problem {
  // The name is the key that the oracle's cases use to find their functions, so the two spellings
  // have to agree.
  const char *name;
  double (*value)(int64_t k, const double *x);
  void (*gradient)(int64_t k, const double *x, double *g);
};

// Constraint 1 is the equality, a sum of squares of 40; constraint 2 asks for a product of at
// least 25. Any k above 1 takes the last line.
double hs71_v(int64_t k, const double *x) {
  if (k == 0) return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
  if (k == 1) return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40;
  return x[0] * x[1] * x[2] * x[3] - 25;
}
void hs71_g(int64_t k, const double *x, double *g) {
  // The objective is x0 x3 s + x2 with s containing x0, so its derivative by x0 is x3 (s + x0). At
  // (1, 5, 5, 1) s is 11 and the gradient is 12, 1, 2, 11.
  const double s = x[0] + x[1] + x[2];
  const double f[4] = {x[3] * (x[0] + s), x[0] * x[3], x[0] * x[3] + 1, x[0] * s};
  const double e[4] = {2 * x[0], 2 * x[1], 2 * x[2], 2 * x[3]};
  const double p[4] = {x[1] * x[2] * x[3], x[0] * x[2] * x[3], x[0] * x[1] * x[3], x[0] * x[1] * x[2]};
  const double *src = k == 0 ? f : k == 1 ? e : p;
  std::copy(src, src + 4, g);
}
double hs35_v(int64_t k, const double *x) {
  if (k == 0)
    return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
           2 * x[0] * x[2];
  return 3 - x[0] - x[1] - 2 * x[2];
}
// The one constraint is linear, so its gradient is the constant -1, -1, -2 at each point.
void hs35_g(int64_t k, const double *x, double *g) {
  const double f[3] = {-8 + 4 * x[0] + 2 * x[1] + 2 * x[2], -6 + 4 * x[1] + 2 * x[0], -4 + 2 * x[2] + 2 * x[0]};
  const double c[3] = {-1, -1, -2};
  std::copy(k == 0 ? f : c, (k == 0 ? f : c) + 3, g);
}
// The free minimum (1, 2) breaks x0 + x1 <= 2. On that line the minimum is (0.5, 1.5), where both
// gradients are (-1, -1) and the multiplier is 1.
double inactive_v(int64_t k, const double *x) {
  return k == 0 ? (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2) : 2 - x[0] - x[1];
}
void inactive_g(int64_t k, const double *x, double *g) {
  g[0] = k == 0 ? 2 * (x[0] - 1) : -1;
  g[1] = k == 0 ? 2 * (x[1] - 2) : -1;
}
// Constraint 1 is the line x0 = 2 x1 - 1 and constraint 2 keeps the point inside an ellipse, so a
// solution has to lie on the chord the ellipse cuts from the line.
double bracken_v(int64_t k, const double *x) {
  if (k == 0) return (x[0] - 2) * (x[0] - 2) + (x[1] - 1) * (x[1] - 1);
  if (k == 1) return x[0] - 2 * x[1] + 1;
  return 1 - x[0] * x[0] / 4 - x[1] * x[1];
}
void bracken_g(int64_t k, const double *x, double *g) {
  // Row k is the gradient of function k, so k must stay within 0 to 2; all rows are computed and
  // one is copied out.
  const double v[3][2] = {{2 * (x[0] - 2), 2 * (x[1] - 1)}, {1, -2}, {-x[0] / 2, -2 * x[1]}};
  g[0] = v[k][0];
  g[1] = v[k][1];
}
// On the unit disc x0 + x1 reaches at most the square root of 2, about 1.414, so the equality x0 +
// x1 = 3 can never be met together with constraint 2.
double disc_v(int64_t k, const double *x) {
  if (k == 0) return x[0] * x[0] + x[1] * x[1];
  if (k == 1) return x[0] + x[1] - 3;
  return 1 - x[0] * x[0] - x[1] * x[1];
}
void disc_g(int64_t k, const double *x, double *g) {
  const double v[3][2] = {{2 * x[0], 2 * x[1]}, {1, 1}, {-2 * x[0], -2 * x[1]}};
  g[0] = v[k][0];
  g[1] = v[k][1];
}
// x0^2 - log x0 + (x1 - 1)^2: only x0 > 0 lies in the domain, and the first
// quasi-Newton step from x0 = 3 leaves it
double domain_v(int64_t, const double *x) { return x[0] * x[0] - std::log(x[0]) + (x[1] - 1) * (x[1] - 1); }
// Both parts vanish at x1 = 1 and 2 x0 = 1 / x0, that is x0 = sqrt(0.5), the solution the domain
// test expects. Unlike domain_v this is called without a guard for x0 = 0.
void domain_g(int64_t, const double *x, double *g) {
  g[0] = 2 * x[0] - 1 / x[0];
  g[1] = 2 * (x[1] - 1);
}

const Problem kProblems[] = {{"hs71", hs71_v, hs71_g},
                             {"hs35", hs35_v, hs35_g},
                             {"inactive_bound", inactive_v, inactive_g},
                             {"infeasible_start", bracken_v, bracken_g},
                             {"no_feasible_point", disc_v, disc_g},
                             {"domain", domain_v, domain_g}};

// An unknown name marks the test as failed but still returns a valid reference, because a
// reference needs something to refer to. The run then continues on the first problem.
const Problem &problem(const std::string &name) {
  for (const Problem &p : kProblems)
    if (name == p.name) return p;
  ADD_FAILURE() << "no problem " << name;
  return kProblems[0];
}

// The library's callbacks receive no context argument, so the problem under test, the counters and
// the switches reach them through globals. nlp_run sets this pointer before each call.
const Problem *g_problem = nullptr;
// A negative g_abort_at switches the abort off. The counters run on across calls until SetUp
// clears them.
int64_t g_evaluations = 0, g_flagged = 0, g_abort_at = -1;
double g_poison = 0;  // a value given for function 1 at the start (0: none)
// The callback writes this while the library is running and holds its address, so each access has
// to go to memory.
volatile int32_t g_nlp_abort = 0;

// The arithmetic is done in double for either precision and rounded once on the way out, so the
// float runs see the same functions.
template <class R> void nlp_fcn(int64_t n, R *x, int64_t k, R *f, int64_t *flag) {
  ++g_evaluations;
  // The evaluation that raises the flag still finishes and returns its value; the library sees the
  // flag afterwards. The >= keeps it raised on later calls.
  if (g_abort_at >= 0 && g_evaluations >= g_abort_at) g_nlp_abort = 1;
  std::vector<double> xd(x, x + n);
  *flag = 0;
  // The domain problem is recognised by its function pointer. The point is flagged before log
  // could be taken of a value that is not positive, and f gets a defined value all the same.
  if (g_problem->value == domain_v && xd[0] <= 0) {
    ++g_flagged;
    *flag = 1;
    *f = 0;
    return;
  }
  *f = static_cast<R>(g_poison != 0 && k == 1 ? g_poison : g_problem->value(k, xd.data()));
}

// Gradient calls are not counted in g_evaluations. The problem's function writes as many entries
// as it has variables, so n must match the problem or gd would be overrun.
template <class R> void nlp_grad(int64_t n, R *x, int64_t k, R *g) {
  std::vector<double> xd(x, x + n), gd(static_cast<size_t>(n));
  g_problem->gradient(k, xd.data(), gd.data());
  for (int64_t i = 0; i < n; ++i) g[i] = static_cast<R>(gd[static_cast<size_t>(i)]);
}

// The cast only carries the pointer through the word. Calling it is defined only after a cast back
// to its real signature, so F must be exactly the type the chosen export expects.
template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

struct NlpOut {
  std::vector<double> x, u;
};

// One run of the nonlinear-program export: the case's words, then the
// extra options.
template <class R>
NlpOut nlp_run(const NlpCase &c, bool gradient, const std::vector<jixnum_word> &extra = {},
               const std::vector<double> *start = nullptr) {
  g_problem = &problem(c.problem);
  // Four bounds are copied whatever n is, so the arrays in a case always need four entries; the
  // bound kind decides how they are used, as in case_bounds.
  std::vector<R> xlb(c.xlb, c.xlb + 4), xub(c.xub, c.xub + 4), xs(c.start, c.start + c.n);
  // A start given by the caller replaces the case's. This has to come before ptr(xs) is put in the
  // list, because assign may move the storage.
  if (start) xs.assign(start->begin(), start->end());
  std::vector<R> x(static_cast<size_t>(c.n), R(-7)), u(static_cast<size_t>(std::max<int64_t>(c.m, 1)), R(-7));
  List l;
  l.fixed(fun(nlp_fcn<R>)).fixed(I(c.m)).fixed(I(c.meq)).fixed(I(c.n)).fixed(I(c.kind));
  l.fixed(ptr(xlb)).fixed(ptr(xub));
  l.opt(I(10260)).opt(ptr(x)).opt(I(10100)).opt(ptr(xs)).opt(I(10125)).opt(ptr(u));
  if (gradient) l.opt(I(10250)).opt(fun(nlp_grad<R>));
  // The words arrive flat, an option code followed by its value, and keep their order. Data they
  // point to belongs to the caller and must live until the call returns.
  for (const jixnum_word &w : extra) l.opt(w);
  const jixnum_list *list = l.done();
  // The list comes back const, but the abort flag has to be set on it after it is complete, hence
  // the cast. The export is then called directly with this list.
  const_cast<jixnum_list *>(list)->abort_flag = &g_nlp_abort;
  (std::is_same_v<R, float> ? imsl_20707 : imsl_20708)(list);
  return {std::vector<double>(x.begin(), x.end()), std::vector<double>(u.begin(), u.end())};
}

class NonlinearPrograms : public numtest::NumlibTest {
 protected:
  // Some tests also call this between their cases, so it has to restore the whole starting state,
  // not just prepare the first run.
  void SetUp() override {
    NumlibTest::SetUp();
    g_evaluations = g_flagged = 0;
    g_abort_at = -1;
    g_poison = 0;
    g_nlp_abort = 0;
  }
};

// The text of the first report (empty for none).
std::string first_report() { return numtest::reports().empty() ? "" : numtest::reports()[0].text; }

// The bounds of the case's variable i.
std::pair<double, double> case_bounds(const NlpCase &c, int64_t i) {
  // Kind 1 ignores the arrays and means x >= 0, kind 3 applies the first pair to all variables,
  // and the remaining kinds give each variable its own pair.
  if (c.kind == 1) return {0, 1e30};
  if (c.kind == 3) return {c.xlb[0], c.xub[0]};
  return {c.xlb[i], c.xub[i]};
}

// The KKT conditions at x with the multipliers u: feasibility, u >= 0 and
// complementarity on the inequalities, and grad f = sum u_k grad c_k up to
// the multipliers of the active bounds (of the right sign).
void expect_kkt(const NlpCase &c, const Problem &p, const std::vector<double> &x, const std::vector<double> &u,
                double tol, const std::string &what) {
  const size_t n = static_cast<size_t>(c.n);
  std::vector<double> r(n), g(n);
  // r starts as the gradient of the objective and loses u_k times each constraint's gradient. What
  // remains at the end can come only from bounds.
  p.gradient(0, x.data(), r.data());
  for (int64_t k = 1; k <= c.m; ++k) {
    const double v = p.value(k, x.data()), uk = u[static_cast<size_t>(k - 1)];
    p.gradient(k, x.data(), g.data());
    for (size_t i = 0; i < n; ++i) r[i] -= uk * g[i];
    if (k <= c.meq) {
      EXPECT_NEAR(v, 0, tol) << what << " constraint " << k;
    } else {
      EXPECT_GE(v, -tol) << what << " constraint " << k;
      EXPECT_GE(uk, -tol) << what << " constraint " << k;
      EXPECT_NEAR(uk * v, 0, tol) << what << " constraint " << k;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const auto [lo, hi] = case_bounds(c, static_cast<int64_t>(i));
    // At an active lower bound the objective may only grow inwards, so the remainder is not
    // negative; at an upper bound the sign turns. Minimising x0 itself over x0 >= 1 leaves r = 1
    // there. The tolerance also decides whether a bound counts as active.
    if (std::fabs(x[i] - lo) < tol) {
      EXPECT_GE(r[i], -tol) << what << " lower bound " << i;
    } else if (std::fabs(x[i] - hi) < tol) {
      EXPECT_LE(r[i], tol) << what << " upper bound " << i;
    } else {
      EXPECT_NEAR(r[i], 0, tol) << what << " stationarity " << i;
    }
  }
}

TEST_F(NonlinearPrograms, SolutionsMeetTheOracleAndTheKktConditions) {
  for (const NlpCase &c : kNlpCases) {
    // Cases without a feasible point have no solution to compare and are run by the next test
    // instead.
    if (!c.feasible) continue;
    const Problem &p = problem(c.problem);
    for (bool gradient : {true, false}) {
      const std::string what = std::string(c.problem) + (gradient ? " with the gradient" : " by differences");
      numtest::reports().clear();
      const NlpOut o = nlp_run<double>(c, gradient);
      EXPECT_TRUE(numtest::reports().empty()) << what << ": " << first_report();
      for (int64_t i = 0; i < c.n; ++i) EXPECT_NEAR(o.x[static_cast<size_t>(i)], c.x[i], 1e-6) << what << " " << i;
      // The objective is worked out here from the returned point. The tolerance is relative above
      // 1: an objective of 17 allows 1.7e-7, one of 0.1 allows 1e-8.
      EXPECT_NEAR(p.value(0, o.x.data()), c.objective, 1e-8 * std::max(1.0, std::fabs(c.objective))) << what;
      expect_kkt(c, p, o.x, o.u, 1e-6, what);
      // single precision: the same point to its accuracy
      numtest::reports().clear();
      const NlpOut f = nlp_run<float>(c, gradient);
      EXPECT_TRUE(numtest::reports().empty()) << what << " single: " << first_report();
      for (int64_t i = 0; i < c.n; ++i)
        EXPECT_NEAR(f.x[static_cast<size_t>(i)], c.x[i], 2e-3 * std::max(1.0, std::fabs(c.x[i])))
            << what << " single " << i;
    }
  }
}

TEST_F(NonlinearPrograms, NoFeasiblePointIsFatal) {
  for (const NlpCase &c : kNlpCases) {
    if (c.feasible) continue;
    for (bool gradient : {true, false}) {
      numtest::reports().clear();
      // The fault must come with the user's gradient and by differences alike, and in both runs x
      // keeps its -7.
      const NlpOut o = nlp_run<double>(c, gradient);
      ASSERT_EQ(numtest::reports().size(), 1u) << c.problem;
      EXPECT_EQ(numtest::reports()[0].code, 16013) << c.problem;
      EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL) << c.problem;
      EXPECT_EQ(o.x, std::vector<double>(static_cast<size_t>(c.n), -7)) << c.problem;
    }
  }
}

TEST_F(NonlinearPrograms, FaultsAreReportedBeforeAnyStep) {
  // The first entry of the oracle table must stay this problem: the test counts on 4 variables and
  // 2 constraints, which makes 3 equalities too many.
  const NlpCase hs71 = kNlpCases[0];
  const double zero = 0;
  std::vector<double> bad_scale = {1, 1, -1, 1};
  struct Fault {
    const char *what;
    int64_t meq, kind, code;
    // Real options are passed by pointer to one value, integer options as the word itself, hence
    // two lists.
    std::vector<std::pair<int64_t, double>> reals;  // option code, R value
    std::vector<std::pair<int64_t, int64_t>> ints;  // option code, INT value
    bool bad_bounds, scale, poison;
  };
  const Fault faults[] = {
      {"more equalities than constraints", 3, 3, 16001, {}, {}, false, false, false},
      {"a bound kind of 4", 1, 4, 8022, {}, {}, false, false, false},
      {"crossed bounds", 1, 0, 16002, {}, {}, true, false, false},
      {"an iteration limit of 0", 1, 3, 16003, {}, {{13009, 0}}, false, false, false},
      {"a print level of 4", 1, 3, 16004, {}, {{10016, 4}}, false, false, false},
      {"tau0 of 0", 1, 3, 16005, {{13010, zero}}, {}, false, false, false},
      {"del0 of 0", 1, 3, 16006, {{13011, zero}}, {}, false, false, false},
      {"smallw of 0", 1, 3, 16008, {{13012, zero}}, {}, false, false, false},
      {"delmin of 0", 1, 3, 16007, {{13013, zero}}, {}, false, false, false},
      {"scfmax of 0", 1, 3, 16009, {{13014, zero}}, {}, false, false, false},
      {"a negative scale", 1, 3, 8066, {}, {}, false, true, false},
      {"a constraint not finite at the start", 1, 3, 16010, {}, {}, false, false, true},
  };
  for (const Fault &fa : faults) {
    // Clears the switches and counters left by the previous fault, above all the poison and the
    // evaluation count.
    SetUp();
    NlpCase c = hs71;
    c.meq = fa.meq;
    c.kind = fa.kind;
    if (fa.bad_bounds) {
      // With kind 0 each variable has its own bounds. Only variable 1 is crossed, 6 above 5; the
      // others get the valid range 1 to 5.
      c.xlb[1] = 6;
      c.xub[1] = 5;
      c.xub[0] = c.xub[2] = c.xub[3] = 5;
      c.xlb[0] = c.xlb[2] = c.xlb[3] = 1;
    }
    // NaN differs from 0, so the test in nlp_fcn takes it as set and returns it for function 1,
    // the first constraint.
    if (fa.poison) g_poison = numtest::kNaN;
    std::vector<std::vector<double>> keep;
    std::vector<jixnum_word> extra;
    for (const auto &[code, v] : fa.reals) {
      keep.push_back({v});
      // The words point into these inner vectors. When keep grows, the inner vectors are moved and
      // keep their buffers, so pointers taken earlier stay valid.
      extra.push_back(I(code));
      extra.push_back(ptr(keep.back()));
    }
    for (const auto &[code, v] : fa.ints) {
      extra.push_back(I(code));
      extra.push_back(I(v));
    }
    if (fa.scale) {
      extra.push_back(I(10106));
      extra.push_back(ptr(bad_scale));
    }
    const NlpOut o = nlp_run<double>(c, true, extra);
    ASSERT_EQ(numtest::reports().size(), 1u) << fa.what;
    EXPECT_EQ(numtest::reports()[0].code, fa.code) << fa.what;
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL) << fa.what;
    EXPECT_EQ(o.x, std::vector<double>(4, -7)) << fa.what;
    // The argument faults must be found without calling the user's function. The poisoned
    // constraint is the exception, as it shows only once the function has been evaluated.
    if (!fa.poison) {
      EXPECT_EQ(g_evaluations, 0) << fa.what;
    }
  }
}

TEST_F(NonlinearPrograms, TheObjectiveFlaggedAtTheStartIsFatal) {
  // The copied case supplies the counts and bounds, so it must have two variables like the domain
  // problem; the constraints are switched off.
  NlpCase c = kNlpCases[2];
  c.problem = "domain";
  c.m = c.meq = 0;
  const std::vector<double> start = {-1, 0};
  const NlpOut o = nlp_run<double>(c, false, {}, &start);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 16011);
  // The start has x0 = -1, so the first evaluation is flagged and the library has to give up there
  // instead of trying another point.
  EXPECT_EQ(g_evaluations, 1);
  EXPECT_EQ(o.x, std::vector<double>(2, -7));
}

TEST_F(NonlinearPrograms, PointsOutsideTheDomainShortenTheStep) {
  NlpCase c = kNlpCases[2];
  c.problem = "domain";
  c.m = c.meq = 0;
  // Wide bounds leave the callback's flag as the one thing that can hold a step back from x0 <= 0.
  c.xlb[0] = c.xlb[1] = -1e30;
  c.xub[0] = c.xub[1] = 1e30;
  // At x0 = 3 the gradient is 6 - 1/3, about 5.67, so a full step against it lands near -2.67,
  // outside the domain.
  const std::vector<double> start = {3, 0};
  for (bool gradient : {true, false}) {
    SetUp();
    const NlpOut o = nlp_run<double>(c, gradient, {}, &start);
    EXPECT_TRUE(numtest::reports().empty()) << gradient;
    // Shows that the search really left the domain; otherwise the test could pass without a step
    // ever being shortened.
    EXPECT_GT(g_flagged, 0) << gradient;
    EXPECT_NEAR(o.x[0], std::sqrt(0.5), 1e-6) << gradient;
    EXPECT_NEAR(o.x[1], 1, 1e-6) << gradient;
  }
}

TEST_F(NonlinearPrograms, TheIterationLimitWarnsAndWritesTheBestPoint) {
  // Three iterations are too few for this problem. The report is a warning, not a fatal error, so
  // x is written.
  std::vector<jixnum_word> extra = {I(13009), I(3)};
  const NlpOut o = nlp_run<double>(kNlpCases[0], true, extra);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 16018);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_WARNING);
  // The point is not the solution, so only the problem's bounds of 1 and 5 are checked; an
  // unwritten -7 would fail as well.
  for (double xi : o.x) {
    EXPECT_GE(xi, 1);
    EXPECT_LE(xi, 5);
  }
}

TEST_F(NonlinearPrograms, TheAbortFlagStopsAtOnceReportingNothing) {
  // Run by differences, so that the evaluations all pass through the counting callback. A count of
  // exactly 12 means that the flag is looked at before the next call, and the -7 values that
  // nothing is written after it.
  g_abort_at = 12;
  const NlpOut o = nlp_run<double>(kNlpCases[0], false);
  EXPECT_TRUE(numtest::reports().empty());
  EXPECT_EQ(g_evaluations, 12);
  EXPECT_EQ(o.x, std::vector<double>(4, -7));
  EXPECT_EQ(o.u, std::vector<double>(2, -7));
}

// ---- minimisation under linear constraints ---------------------------------

double lin_value(const std::string &name, const double *x) {
  // Names other than the two tested fall through to the last line, which reads x[2], so such a
  // case needs three variables. lin_gradient has to branch in the same way.
  if (name == "quadratic") return (x[0] - 1) * (x[0] - 1) + (x[1] - 2.5) * (x[1] - 2.5);
  if (name == "rosenbrock") return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
  return (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2) + (x[2] - 3) * (x[2] - 3) + x[0] * x[2];
}
void lin_gradient(const std::string &name, const double *x, double *g) {
  if (name == "quadratic") {
    g[0] = 2 * (x[0] - 1);
    g[1] = 2 * (x[1] - 2.5);
  } else if (name == "rosenbrock") {
    // The inner term x1 - x0^2 contributes -2 x0 by the chain rule, which turns the factor 200
    // into -400 x0.
    g[0] = -400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]);
    g[1] = 200 * (x[1] - x[0] * x[0]);
  } else {
    g[0] = 2 * (x[0] - 1) + x[2];
    g[1] = 2 * (x[1] - 2);
    g[2] = 2 * (x[2] - 3) + x[0];
  }
}

// These callbacks get no context either; lin_run sets the name, and a test that builds its own
// list must set it before the call.
std::string g_lin;
bool g_lin_nan = false;

// There is no flag argument here, so a point can be marked as bad only through a value that is not
// finite. With g_lin_nan set every evaluation returns NaN, the first one included.
template <class R> void lin_fcn(int64_t n, R *x, R *f) {
  ++g_evaluations;
  std::vector<double> xd(x, x + n);
  *f = g_lin_nan ? R(numtest::kNaN) : static_cast<R>(lin_value(g_lin, xd.data()));
}
template <class R> void lin_grad(int64_t n, R *x, R *g) {
  std::vector<double> xd(x, x + n), gd(static_cast<size_t>(n));
  lin_gradient(g_lin, xd.data(), gd.data());
  for (int64_t i = 0; i < n; ++i) g[i] = static_cast<R>(gd[static_cast<size_t>(i)]);
}

struct LinOut {
  std::vector<double> x, u;
  double objective;
  int64_t n_active;
  std::vector<int64_t> active;
};

// Outputs start as -7 or -1 so that unwritten ones show. The active list has room for all m rows,
// although the library may find fewer.
template <class R> LinOut lin_run(const LinConCase &c, bool gradient, const std::vector<jixnum_word> &extra = {}) {
  g_lin = c.problem;
  const size_t n = static_cast<size_t>(c.n), m = static_cast<size_t>(c.m);
  std::vector<R> A(c.A, c.A + m * n), b(c.b, c.b + m), xlb(c.xlb, c.xlb + n), xub(c.xub, c.xub + n);
  std::vector<R> xs(c.start, c.start + n), x(n, R(-7)), u(m, R(-7)), f(1, R(-7));
  int64_t n_active = -1;
  std::vector<int64_t> active(m, -1);
  List l;
  l.fixed(fun(lin_fcn<R>)).fixed(I(c.n)).fixed(I(c.m)).fixed(I(c.meq));
  l.fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(xlb)).fixed(ptr(xub));
  l.opt(I(10260)).opt(ptr(x)).opt(I(10100)).opt(ptr(xs)).opt(I(11144)).opt(ptr(u)).opt(I(10125)).opt(ptr(f));
  l.opt(I(11141)).opt(jixnum_ptr(&n_active, JIXNUM_T_LONG64, 1));
  l.opt(I(11142)).opt(jixnum_ptr(active.data(), JIXNUM_T_LONG64, c.m));
  if (gradient) l.opt(I(10250)).opt(fun(lin_grad<R>));
  for (const jixnum_word &w : extra) l.opt(w);
  numtest::call(std::is_same_v<R, float> ? imsl_20477 : imsl_20478, l);
  return {std::vector<double>(x.begin(), x.end()), std::vector<double>(u.begin(), u.end()),
          static_cast<double>(f[0]), n_active, active};
}

class LinearlyConstrained : public NonlinearPrograms {
 protected:
  // The base part clears the shared counters and reports the state of a new run; the NaN switch
  // belongs to these tests and would otherwise leak into the next case.
  void SetUp() override {
    NonlinearPrograms::SetUp();
    g_lin_nan = false;
  }
};

TEST_F(LinearlyConstrained, SolutionsMeetTheOracleAndTheKktConditions) {
  for (const LinConCase &c : kLinConCases) {
    if (!c.feasible) continue;
    const size_t n = static_cast<size_t>(c.n);
    for (bool gradient : {true, false}) {
      const std::string what = std::string(c.problem) + (gradient ? " with the gradient" : " by differences");
      numtest::reports().clear();
      const LinOut o = lin_run<double>(c, gradient);
      EXPECT_TRUE(numtest::reports().empty()) << what;
      for (size_t i = 0; i < n; ++i) EXPECT_NEAR(o.x[i], c.x[i], 1e-6) << what << " " << i;
      EXPECT_NEAR(o.objective, c.objective, 1e-8 * std::max(1.0, std::fabs(c.objective))) << what;
      // grad f - A' u vanishes off the active bounds; the active rows are
      // the equalities and the inequalities with A x = b, listed in order
      std::vector<double> r(n);
      // Starts from the objective's gradient; the row loop below then subtracts A' u, so that just
      // the bounds' share is left for the checks on r.
      lin_gradient(c.problem, o.x.data(), r.data());
      std::vector<int64_t> expected_active;
      for (int64_t k = 0; k < c.m; ++k) {
        double s = -c.b[k];
        for (size_t j = 0; j < n; ++j) {
          s += c.A[k * c.n + static_cast<int64_t>(j)] * o.x[j];
          r[j] -= c.A[k * c.n + static_cast<int64_t>(j)] * o.u[static_cast<size_t>(k)];
        }
        const double uk = o.u[static_cast<size_t>(k)];
        // Rows are numbered from 1. An inequality is taken as active by its slack, not by its
        // multiplier, so a row that is met exactly with u = 0 is expected in the list too.
        if (k < c.meq || std::fabs(s) < 1e-7) expected_active.push_back(k + 1);
        if (k < c.meq) {
          EXPECT_NEAR(s, 0, 1e-9) << what << " row " << k;
        } else {
          EXPECT_GE(s, -1e-9) << what << " row " << k;
          EXPECT_GE(uk, -1e-7) << what << " row " << k;
          EXPECT_NEAR(uk * s, 0, 1e-7) << what << " row " << k;
        }
      }
      for (size_t i = 0; i < n; ++i) {
        // Same sign rule as in expect_kkt: not negative at a lower bound, not positive at an upper
        // one, zero in between.
        if (std::fabs(o.x[i] - c.xlb[i]) < 1e-9) {
          EXPECT_GE(r[i], -1e-6) << what << " " << i;
        } else if (std::fabs(o.x[i] - c.xub[i]) < 1e-9) {
          EXPECT_LE(r[i], 1e-6) << what << " " << i;
        } else {
          EXPECT_NEAR(r[i], 0, 1e-6) << what << " stationarity " << i;
        }
      }
      EXPECT_EQ(o.n_active, static_cast<int64_t>(expected_active.size())) << what;
      // The count is compared before this padding. With 3 rows of which 1 and 3 are active, the
      // count is 2 and the list has to read 1, 3, 0.
      expected_active.resize(static_cast<size_t>(c.m), 0);
      EXPECT_EQ(o.active, expected_active) << what;
      numtest::reports().clear();
      const LinOut f = lin_run<float>(c, gradient);
      EXPECT_TRUE(numtest::reports().empty()) << what << " single";
      for (size_t i = 0; i < n; ++i) EXPECT_NEAR(f.x[i], c.x[i], 2e-3) << what << " single " << i;
    }
  }
}

TEST_F(LinearlyConstrained, FaultsAreReported) {
  // The arrays are copied for 2 variables and 3 rows, so the first case of the table must have at
  // least that size, and so must the one at index 3 used below.
  const LinConCase base = kLinConCases[0];
  // Passed by pointer in one of the cases, so it is declared here to outlive the loop.
  std::vector<double> negative = {-1};
  const struct {
    const char *what;
    int64_t n, m, meq, code, type;
    std::vector<jixnum_word> extra;
    bool crossed, nan;
  } cases[] = {
      {"no variables", 0, 3, 0, 8080, JIXNUM_ERR_FATAL, {}, false, false},
      {"negative rows", 2, -1, 0, 8082, JIXNUM_ERR_FATAL, {}, false, false},
      {"negative equalities", 2, 3, -1, 8083, JIXNUM_ERR_FATAL, {}, false, false},
      {"more equalities than rows", 2, 3, 4, 8084, JIXNUM_ERR_FATAL, {}, false, false},
      {"a negative accuracy", 2, 3, 0, 8085, JIXNUM_ERR_FATAL, {I(11003), ptr(negative)}, false, false},
      {"crossed bounds", 2, 3, 0, 8086, JIXNUM_ERR_FATAL, {}, true, false},
      {"an evaluation limit of 0", 2, 3, 0, 8087, JIXNUM_ERR_FATAL, {I(10103), I(0)}, false, false},
      {"the objective not finite at the start", 2, 3, 0, 8090, JIXNUM_ERR_FATAL, {}, false, true},
      {"rows that no point within the bounds meets", 2, 1, 0, 8091, JIXNUM_ERR_FATAL, {}, false, false},
  };
  for (const auto &fc : cases) {
    SetUp();
    // The fault 8091 needs constraints that clash with the bounds, which the base case does not
    // have. Its row count is cut to 1 by the table.
    LinConCase c = fc.code == 8091 ? kLinConCases[3] : base;
    c.n = fc.n;
    c.m = fc.m;
    c.meq = fc.meq;
    if (fc.crossed) c.xlb[1] = 2, c.xub[1] = 1;
    g_lin_nan = fc.nan;
    // the arrays are sized for the base case; the counts go in as given
    const size_t n = 2, m = 3;
    std::vector<double> A(c.A, c.A + m * n), b(c.b, c.b + m), xlb(c.xlb, c.xlb + n), xub(c.xub, c.xub + n);
    std::vector<double> x(n, -7);
    List l;
    l.fixed(fun(lin_fcn<double>)).fixed(I(c.n)).fixed(I(c.m)).fixed(I(c.meq));
    l.fixed(ptr(A)).fixed(ptr(b)).fixed(ptr(xlb)).fixed(ptr(xub));
    l.opt(I(10260)).opt(ptr(x));
    for (const jixnum_word &w : fc.extra) l.opt(w);
    // lin_run would set this name; as the list is built by hand, the callback needs it set here
    // before the call.
    g_lin = c.problem;
    numtest::call(imsl_20478, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << fc.what;
    EXPECT_EQ(numtest::reports()[0].code, fc.code) << fc.what;
    EXPECT_EQ(numtest::reports()[0].type, fc.type) << fc.what;
    EXPECT_EQ(x, std::vector<double>(2, -7)) << fc.what;
  }
}

TEST_F(LinearlyConstrained, TheEvaluationLimitWarnsAndWritesTheBestPoint) {
  const LinOut o = lin_run<double>(kLinConCases[1], true, {I(10103), I(4)});
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 8094);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_WARNING);
  // Shows only that x was written along with the warning; four evaluations give no point worth
  // comparing with the oracle.
  EXPECT_NE(o.x[0], -7);
}

}  // namespace
