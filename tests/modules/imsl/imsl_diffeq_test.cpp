// The differential-equation procedures against the recording stand-in:
// the manager's option list and its order, the choice of pair, the
// stepping loop (rows, step words, the state released on every path), the
// thunks reaching the user routines, PDE_MOL's second-state history and
// POISSON2D's boundary types and precision rule.
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"T",   "Y0",  "SOL", "O7", "O8", "O9", "O10", "O22", "O23",
                              "S18", "S19", "S20", "X",  "U0", "U2", "H2",  "PSOL"};

const char *const kUserFunctions =
    "function dt_rhs, t, y\n"
    "  return, -y * t\n"
    "end\n"
    "function dt_jac, t, y, v\n"
    "  return, [y[0] + v[0]]\n"
    "end\n"
    "function dt_short, t, y\n"
    "  return, [y[0]]\n"
    "end\n"
    "function dt_pde, n, t, x, u, ux, uxx\n"
    "  return, uxx + x\n"
    "end\n"
    "pro dt_bnd, n, t, x, a, b, g\n"
    "  a = [1d]\n"
    "  b = [0d]\n"
    "  g = [t + x]\n"
    "end\n"
    "pro dt_bnd_half, n, t, x, a, b, g\n"
    "  a = [1d]\n"
    "  b = [0d]\n"
    "end\n"
    "function dt_f, x, y\n"
    "  return, x + 2 * y\n"
    "end\n"
    "function dt_g, side, x, y\n"
    "  return, side * 100 + x\n"
    "end\n";

class DiffEq : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("dt_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    run("T = [0d, 1d, 2d, 3d] & Y0 = [1d, 2d] & SOL = dblarr(2, 4) & O7 = dblarr(2) & O8 = dblarr(2)");
    run("O9 = 0LL & O10 = 0d & O22 = 0d & O23 = dblarr(2) & S18 = lon64arr(4) - 1 & S19 = lon64arr(4) - 1");
    run("S20 = lon64arr(4) - 1 & X = [0d, 0.5d, 1d] & U0 = [1d, 2d, 3d] & U2 = dblarr(3) & H2 = dblarr(3, 4)");
    run("PSOL = dblarr(4, 5) & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "p"); }
  static std::vector<std::string> names(const std::vector<imslrec::Call> &calls) {
    std::vector<std::string> out;
    for (const auto &c : calls) out.push_back(c.name);
    return out;
  }
};

// A manager that names its state 42 and writes its step words.
int64_t *g_steps = nullptr;
int64_t *g_jac = nullptr;
int64_t *g_evals = nullptr;
imslrec::Script manager() {
  imslrec::Script s;
  s.times = -1;
  s.action = [](const jixnum_list *l) {
    if (l->w[0].v.i != 1) return;
    *static_cast<int64_t *>(l->w[1].v.p) = 42;
    g_steps = g_jac = g_evals = nullptr;
    for (int64_t i = l->nfixed; i + 1 < l->n; ++i) {
      if (l->w[i].kind != JIXNUM_INT) continue;
      if (l->w[i].v.i == 10082) g_steps = static_cast<int64_t *>(l->w[i + 1].v.p);
      if (l->w[i].v.i == 10081) g_jac = static_cast<int64_t *>(l->w[i + 1].v.p);
      if (l->w[i].v.i == 10312) g_evals = static_cast<int64_t *>(l->w[i + 1].v.p);
    }
  };
  return s;
}

// A stepper that evaluates the right-hand side at its row and adds it, the
// time moved to the output time, the step words counting.
imslrec::Script stepper() {
  imslrec::Script s;
  s.times = -1;
  s.action = [](const jixnum_list *l) {
    const int64_t n = l->w[0].v.i;
    if (l->w[2].kind == JIXNUM_FLT) {  // the single-precision stepper
      float *t = static_cast<float *>(l->w[1].v.p);
      float *y = static_cast<float *>(l->w[3].v.p);
      auto f = reinterpret_cast<void (*)(int64_t, float, float *, float *)>(l->w[5].v.fn);
      std::vector<float> out(n);
      f(n, l->w[2].v.f, y, out.data());
      if (jixnum_abort_pending(l)) return;
      for (int64_t i = 0; i < n; ++i) y[i] += out[i];
      *t = l->w[2].v.f;
      return;
    }
    double *t = static_cast<double *>(l->w[1].v.p);
    double *y = static_cast<double *>(l->w[3].v.p);
    auto f = reinterpret_cast<void (*)(int64_t, double, double *, double *)>(l->w[5].v.fn);
    std::vector<double> out(n);
    f(n, l->w[2].v.d, y, out.data());
    if (jixnum_abort_pending(l)) return;
    for (int64_t i = 0; i < n; ++i) y[i] += out[i];
    *t = l->w[2].v.d;
    if (g_steps) *g_steps += 10;
    if (g_jac) *g_jac += 1;
    if (g_evals) *g_evals += 100;
  };
  return s;
}

TEST_F(DiffEq, OdeManagerListAndPairs) {
  const std::string all =
      "MATHSTAT_171, 5L, s, T, Y0, 'dt_rhs', 4L, 2LL, O7, O8, O9, O10, 'dt_jac', 1d-3, 500LL, 0.5d, 2d, 5LL, "
      "1d-8, S18, S19, S20, 0, O22, O23, SOL";
  imslrec::script("imsl_20115", manager());
  imslrec::script("imsl_20113", stepper());
  run(all);
  const auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 5u);  // create, three steps, release
  EXPECT_EQ(calls[0].name, "imsl_20115");
  // 11017-11022 (addresses), the raw words, the step words, the Jacobian.
  const std::string raw_1e8 = std::to_string(0x3e45798ee2308c3aLL), raw_05 = std::to_string(0x3fe0000000000000LL),
                    raw_2 = std::to_string(0x4000000000000000LL), raw_1e3 = std::to_string(0x3f50624dd2f1a9fcLL);
  EXPECT_EQ(render(calls[0]), "1 p | 11017 O23 11018 O8 11019 O10 11020 O9 11021 O22 11022 O7 10077 " + raw_05 +
                                  " 10071 " + raw_1e8 + " 10309 " + raw_2 + " 10310 500 10078 " + raw_1e3 +
                                  " 10311 5 10081 p 10082 p 10312 p 10118 fun 0");
  EXPECT_EQ(render(calls[1]), "2 p d1 p 42 fun | 0");
  EXPECT_TRUE(calls[1].has_abort_flag);
  EXPECT_EQ(calls[4].name, "imsl_20115");
  EXPECT_EQ(render(calls[4]), "3 p | 0");
  // Row i + 1 is row i plus f(t_{i+1}, row i) = -row i t_{i+1}.
  EXPECT_EQ(run("print, SOL"), run("print, [[1d, 2d], [0d, 0d], [0d, 0d], [0d, 0d]]"));
  // The step words from element 1 on; element 0 never written.
  EXPECT_EQ(run("print, S18"), run("print, [-1LL, 10, 20, 30]"));
  EXPECT_EQ(run("print, S19"), run("print, [-1LL, 100, 200, 300]"));
  EXPECT_EQ(run("print, S20"), run("print, [-1LL, 1, 2, 3]"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // Without argument 21 the explicit pair; an empty Jacobian name passes
  // no 10118; nothing optional given leaves the list empty.
  imslrec::reset();
  imslrec::script("imsl_20118", manager());
  imslrec::script("imsl_20116", stepper());
  run("T4 = [0.0, 0.5] & Y4 = [1.0] & SOL4 = fltarr(1, 2)");
  run("MATHSTAT_171, 4L, s, T4, Y4, 'dt_rhs', 2L, 1LL, u, u, u, u, '', u, u, u, u, u, u, u, u, u, u, u, u, SOL4");
  EXPECT_EQ(names(computing_calls()), (std::vector<std::string>{"imsl_20118", "imsl_20116", "imsl_20118"}));
  EXPECT_EQ(render(computing_calls()[0]), "1 p | 0");
  EXPECT_EQ(render(computing_calls()[1]), "1 p f0.5 p 42 fun | 0");
  EXPECT_EQ(run("print, SOL4"), run("print, [[1.0], [0.5]]"));  // 1 + f(0.5, 1) = 1 - 0.5
  // Argument 21 given even as 0 selects the stiff pair; n_t of 1 creates
  // and releases the state and takes no step.
  imslrec::reset();
  imslrec::script("imsl_20115", manager());
  run("MATHSTAT_171, 5L, s, T, Y0, 'dt_rhs', 1L, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, u, u, 0, u, u, SOL");
  EXPECT_EQ(names(computing_calls()), (std::vector<std::string>{"imsl_20115", "imsl_20115"}));
  EXPECT_EQ(run("print, SOL[*, 0]"), run("print, [1d, 2d]"));
}

// A right-hand side with the wrong number of values raises the module's
// message on the first call; the state is released, the rows before stay.
TEST_F(DiffEq, FailingRightHandSideReleasesTheState) {
  imslrec::script("imsl_20119", manager());
  imslrec::script("imsl_20117", stepper());
  const int64_t ring = imsl::ring_index();
  const std::string out = flat(
      "MATHSTAT_171, 5L, s, T, Y0, 'dt_short', 4L, 2LL, u, u, u, u, u, u, u, u, u, u, u, S18, u, u, u, u, u, SOL");
  EXPECT_NE(out.find("Incorrect number of elements for user-supplied routine."), std::string::npos) << out;
  EXPECT_EQ(names(computing_calls()), (std::vector<std::string>{"imsl_20119", "imsl_20117", "imsl_20119"}));
  EXPECT_EQ(render(computing_calls()[2]), "3 p | 0");
  EXPECT_EQ(run("print, s"), run("print, 7LL"));
  EXPECT_EQ(run("print, S18"), run("print, [-1LL, -1, -1, -1]"));
  EXPECT_EQ(imsl::ring_index(), ring);
  // The Jacobian thunk reaches the second slot with (t, y, v).
  imslrec::reset();
  imslrec::Script m = manager();
  m.action = [](const jixnum_list *l) {
    if (l->w[0].v.i != 1) return;
    *static_cast<int64_t *>(l->w[1].v.p) = 42;
    auto jac = reinterpret_cast<void (*)(int64_t, double, double *, double *, double *)>(l->w[l->n - 2].v.fn);
    double y = 3, v = 4, out = 0;
    jac(1, 0.5, &y, &v, &out);
    *static_cast<double *>(l->w[l->n - 4].v.p) = out;  // into O7 (11022)
  };
  imslrec::script("imsl_20115", m);
  run("Y1 = [1d] & SOL1 = dblarr(1, 1) & O7 = [0d]");
  run("MATHSTAT_171, 5L, s, [0d], Y1, 'dt_rhs', 1L, 1LL, O7, u, u, u, 'dt_jac', u, u, u, u, u, u, u, u, u, 1, u, u, "
      "SOL1");
  EXPECT_EQ(run("print, O7"), run("print, [7d]"));
}

TEST_F(DiffEq, PdeMolStepsAndKeepsTheHistory) {
  imslrec::script("imsl_20524", manager());
  imslrec::Script s;
  s.times = -1;
  s.action = [](const jixnum_list *l) {
    const int64_t nx = l->w[3].v.i;
    double *t = static_cast<double *>(l->w[1].v.p);
    double *u = static_cast<double *>(l->w[5].v.p);
    const double *x = static_cast<const double *>(l->w[4].v.p);
    auto f =
        reinterpret_cast<void (*)(int64_t, double, double, double *, double *, double *, double *)>(l->w[7].v.fn);
    auto b = reinterpret_cast<void (*)(int64_t, double, double, double *, double *, double *)>(l->w[8].v.fn);
    double a = 0, be = 0, g = 0, out = 0, ux = 0, uxx = 5;
    b(1, l->w[2].v.d, x[nx - 1], &a, &be, &g);
    if (jixnum_abort_pending(l)) return;
    f(1, l->w[2].v.d, x[1], &u[1], &ux, &uxx, &out);
    u[0] = g;            // t + x at the right end
    u[1] = out;          // uxx + x = 5.5
    u[2] = a + 10 * be;  // 1
    *t = l->w[2].v.d;
  };
  imslrec::script("imsl_20488", s);
  run("U2 = [7d, 8d, 9d]");
  run("MATHSTAT_224, 5L, s, 1LL, U0, [0d, 1d, 2d, 3d], X, 3LL, 'dt_pde', 'dt_bnd', 4L, 1d-5, 1d-4, U2, H2, H2 * 0");
  const auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(render(calls[0]), "1 p | 10072 d0.0001 10073 d1e-05 11151 U2 0");
  EXPECT_EQ(render(calls[1]), "1 p d1 3 X p 42 fun fun | 0");
  // The history: row 0 the second state before, then after every step.
  EXPECT_EQ(run("print, H2[*, 0]"), run("print, [7d, 8d, 9d]"));
  EXPECT_EQ(run("print, H2[*, 3]"), run("print, [7d, 8d, 9d]"));
  // A boundary procedure that leaves an output undefined raises the
  // core's error; the state is released.
  imslrec::reset();
  imslrec::script("imsl_20524", manager());
  imslrec::script("imsl_20488", s);
  run("SOLP = dblarr(3, 2)");
  const std::string out =
      flat("MATHSTAT_224, 5L, s, 1LL, U0, [0d, 1d], X, 3LL, 'dt_pde', 'dt_bnd_half', 2L, 1d-5, 1d-4, u, u, SOLP");
  EXPECT_NE(out.find("undefined"), std::string::npos) << out;
  EXPECT_EQ(names(computing_calls()), (std::vector<std::string>{"imsl_20524", "imsl_20488", "imsl_20524"}));
}

TEST_F(DiffEq, PoissonListTypesAndPrecision) {
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<double (*)(double, double)>(l->w[0].v.fn);
    auto g = reinterpret_cast<double (*)(int64_t, double, double)>(l->w[1].v.fn);
    double *u = static_cast<double *>(l->w[l->n - 2].v.p);
    u[0] = f(1, 2);     // 5
    u[1] = g(3, 4, 5);  // 304
    const int32_t *types = static_cast<const int32_t *>(l->w[9].v.p);
    for (int i = 0; i < 4; ++i) u[2 + i] = types[i];
  };
  imslrec::script("imsl_20444", s);
  run("MATHSTAT_220, 5L, s, 'dt_f', 'dt_g', 2d, 0d, 1d, 0d, 2d, 4LL, 5LL, 4LL, [1LL, 2, 3, 7], PSOL");
  const auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "fun fun d2 4 5 d0 d1 d0 d2 p | 10036 4 10260 PSOL 0");
  EXPECT_TRUE(calls[0].has_abort_flag);
  EXPECT_EQ(run("print, PSOL[0:5]"), run("print, [5d, 304d, 1d, 2d, 3d, -1d]"));
  // Single precision; the order word's 8 raw bytes; any other code calls
  // nothing but writes the status.
  imslrec::reset();
  run("PF = fltarr(4, 5)");
  run("MATHSTAT_220, 4L, s, 'dt_f', 'dt_g', 2.0, 0.0, 1.0, 0.0, 2.0, 4LL, 5LL, 2LL, [0LL, 1, 1, 1], PF");
  ASSERT_EQ(computing_calls().size(), 1u);
  EXPECT_EQ(computing_calls()[0].name, "imsl_20443");
  EXPECT_EQ(render(computing_calls()[0]), "fun fun f2 4 5 f0 f1 f0 f2 p | 10036 2 10260 p 0");
  imslrec::reset();
  run("s = 7LL & MATHSTAT_220, 6L, s, 'dt_f', 'dt_g', 2d, 0d, 1d, 0d, 2d, 4LL, 5LL, 4LL, [1LL, 1, 1, 1], PSOL");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

}  // namespace
