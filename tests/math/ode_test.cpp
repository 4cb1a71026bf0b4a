// The ODE integrator on a non-stiff and a stiff problem, with full and
// banded iteration matrices, root finding, and its input checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/lsodar.hpp"
#include "support/call.hpp"

namespace {

using jix::OdeInt;

// One problem's arrays and the call with LSODE's usual settings.
struct Problem {
  // istate 1 starts a problem and 2 continues it. jt selects the iteration matrix: 1 and 2 are
  // full, 4 and 5 banded, with 1 and 4 calling the supplied Jacobian and 2 and 5 using
  // differences.
  OdeInt n, itol = 1, itask = 1, istate = 1, iopt = 0, jt = 2, ng = 0, lrw, liw;
  std::vector<double> y, rtol{1e-8}, atol{1e-10}, rwork;
  std::vector<OdeInt> iwork, flags;
  double t = 0;
  jix::OdeDerivFn f;
  jix::OdeJacFn jac = nullptr;
  jix::OdeRootFn g = nullptr;
  int quiet = 1;

  // lrw is the larger need of the two methods plus 40 spare elements, part of which serves root
  // finding: n = 2 gives max(44, 52) + 40 = 92. A test that raises lrw must resize rwork with it.
  Problem(OdeInt size, jix::OdeDerivFn fn, std::vector<double> y0) : n(size), y(std::move(y0)), f(fn) {
    lrw = std::max(22 + 9 * n + n * n, 20 + 16 * n) + 40;
    liw = 20 + n;
    rwork.assign(static_cast<size_t>(lrw), 0.0);
    iwork.assign(static_cast<size_t>(liw), 0);
    flags.assign(4, 0);
  }
  // The integrator updates t, y and istate in place, so calling run again with a later tout
  // continues the same problem.
  void run(double tout) {
    jix::lsodar(f, &n, y.data(), &t, &tout, &itol, rtol.data(), atol.data(), &itask, &istate, &iopt, rwork.data(),
                &lrw, iwork.data(), &liw, jac, &jt, g, &ng, flags.data(), quiet);
  }
  // These indices are one below the integrator's documented 1-based positions. The method is 1 for
  // Adams (non-stiff) and 2 for BDF (stiff).
  OdeInt method_used() const { return iwork[18]; }
  OdeInt steps() const { return iwork[10]; }
  OdeInt matrix_evals() const { return iwork[12]; }
};

void oscillator(OdeInt *, double *, double *y, double *yd) {
  yd[0] = y[1];
  yd[1] = -y[0];
}

// yd[1] is formed last from the other two, so the derivatives sum to 0 and y[0] + y[1] + y[2]
// keeps its starting value 1, which the test checks at the end.
void robertson(OdeInt *, double *, double *y, double *yd) {
  yd[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
  yd[2] = 3e7 * y[1] * y[1];
  yd[1] = -yd[0] - yd[2];
}

// pd is stored by columns with *nrow elements per column, and P takes 1-based indices. The zero
// entries P(3, 1) and P(3, 3) are left out because the solver presets pd to zero.
void robertson_jac(OdeInt *, double *, double *y, OdeInt *, OdeInt *, double *pd, OdeInt *nrow) {
  auto P = [&](int i, int j) -> double & { return pd[(i - 1) + (j - 1) * *nrow]; };
  P(1, 1) = -0.04;
  P(1, 2) = 1e4 * y[2];
  P(1, 3) = 1e4 * y[1];
  P(3, 2) = 6e7 * y[1];
  P(2, 1) = 0.04;
  // Uses P(1, 2) and P(3, 2), so it must come after them. Each column sums to 0, as the
  // derivatives do.
  P(2, 2) = -P(1, 2) - P(3, 2);
  P(2, 3) = -P(1, 3);
}

TEST(OdeIntegrator, HarmonicOscillatorStaysNonStiffAndAccurate) {
  Problem p(2, oscillator, {0, 1});
  p.rtol = {1e-9};
  p.atol = {1e-9};
  // istate is 2 after the first call, so the later calls continue from the previous tout and the
  // error accumulates up to t = 10.
  for (int k = 1; k <= 20; ++k) {
    double tout = 0.5 * k;
    p.run(tout);
    ASSERT_EQ(p.istate, 2) << "at " << tout;
    EXPECT_EQ(p.t, tout);
    // Local error 1e-9 per step, accumulated over the range.
    EXPECT_NEAR(p.y[0], std::sin(tout), 1e-7) << tout;
    EXPECT_NEAR(p.y[1], std::cos(tout), 1e-7) << tout;
  }
  EXPECT_EQ(p.method_used(), 1);
  // The Adams method uses functional iteration, so no matrix is evaluated unless the integrator
  // switches to BDF.
  EXPECT_EQ(p.matrix_evals(), 0);
}

TEST(OdeIntegrator, RobertsonSwitchesToBdfAndMeetsTheTolerance) {
  // Reference values of this classic problem at t = 40.
  const double ref[3] = {0.7158270687193262, 9.185534764557e-06, 0.2841637457458985};
  for (OdeInt jt : {1, 2, 5}) {
    Problem p(3, robertson, {1, 0, 0});
    p.jt = jt;
    // Read just for jt = 1. The other two types build their matrix from differences of robertson.
    p.jac = robertson_jac;
    p.iwork[0] = 2;  // a band as wide as the matrix
    p.iwork[1] = 2;
    // itol 2 means a scalar rtol with one atol per component. y[1] stays near 1e-5, so it needs a
    // far smaller absolute tolerance than the others.
    p.itol = 2;
    p.rtol = {1e-7};
    p.atol = {1e-10, 1e-14, 1e-8};
    for (double tout : {0.4, 4.0, 40.0}) {
      p.run(tout);
      ASSERT_EQ(p.istate, 2) << "jt " << jt << " t " << tout;
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.y[i], ref[i], 1e-6 * ref[i]) << "jt " << jt << " component " << i;
    EXPECT_EQ(p.method_used(), 2) << jt;
    EXPECT_GT(p.matrix_evals(), 0) << jt;
    // Decade by decade to 4e10: the stiff method takes long steps.
    for (double tout = 400; tout <= 4.1e10; tout *= 10) {
      p.run(tout);
      ASSERT_EQ(p.istate, 2) << "jt " << jt << " t " << tout;
    }
    EXPECT_LT(p.y[0], 1e-7) << jt;
    EXPECT_NEAR(p.y[0] + p.y[1] + p.y[2], 1.0, 1e-6) << jt;
    // The step count runs on from t = 0 because the problem is never restarted. It shows that the
    // steps grow with t; a step bounded by stability would need vastly more to reach 4e10.
    EXPECT_LT(p.steps(), 3000) << jt;
  }
}

// A stiff linear chain y_i' = 1000 (y_{i-1} - 2 y_i + y_{i+1}) with fixed ends 0.
constexpr int kChain = 12;
void chain(OdeInt *, double *, double *y, double *yd) {
  for (int i = 0; i < kChain; ++i) {
    double l = i > 0 ? y[i - 1] : 0, r = i + 1 < kChain ? y[i + 1] : 0;
    yd[i] = 1000 * (l - 2 * y[i] + r);
  }
}
void chain_band_jac(OdeInt *, double *, double *, OdeInt *, OdeInt *mu, double *pd, OdeInt *nrow) {
  // pd(i - j + mu + 1, j) = df_i / dy_j
  for (int j = 1; j <= kChain; ++j) {
    // With mu = 1 the entry above the diagonal goes to row 0 of its column, the diagonal to row 1
    // and the entry below to row 2. The bounds on i drop the neighbours beyond both ends.
    for (int i = std::max(1, j - 1); i <= std::min(kChain, j + 1); ++i)
      pd[(i - j + *mu) + (j - 1) * *nrow] = i == j ? -2000 : 1000;
  }
}

TEST(OdeIntegrator, BandedAndFullMatricesAgree) {
  std::vector<double> y0(kChain);
  // Half a sine wave that vanishes at both fixed ends, which is very nearly an eigenvector of the
  // chain.
  for (int i = 0; i < kChain; ++i) y0[i] = std::sin(3.14159 * (i + 1) / (kChain + 1));
  std::vector<std::vector<double>> results;
  for (OdeInt jt : {2, 4, 5}) {
    Problem p(kChain, chain, y0);
    p.jt = jt;
    p.jac = chain_band_jac;
    p.iwork[0] = 1;  // ml
    p.iwork[1] = 1;  // mu
    // lrw and rwork grow together, since lrw is what the integrator is told about the array: 314 +
    // 48 = 362 here.
    p.lrw += 4 * kChain;
    p.rwork.resize(static_cast<size_t>(p.lrw));
    p.rtol = {1e-9};
    p.atol = {1e-12};
    // Optional inputs such as mxstep below are read when iopt is 1. Those left at 0 take their
    // defaults.
    p.iopt = 1;
    p.iwork[5] = 5000;  // mxstep
    p.run(0.5);
    ASSERT_EQ(p.istate, 2) << jt;
    EXPECT_EQ(p.method_used(), 2) << jt;
    results.push_back(p.y);
  }
  // The three agree; the start is nearly the slowest mode, which decays as exp(-lambda t).
  const double lambda = 1000 * (2 - 2 * std::cos(3.14159265358979 / (kChain + 1)));
  for (int i = 0; i < kChain; ++i) {
    EXPECT_NEAR(results[1][i], results[0][i], 1e-8) << i;
    EXPECT_NEAR(results[2][i], results[0][i], 1e-8) << i;
  }
  EXPECT_LT(std::fabs(results[0][kChain / 2]), std::exp(-lambda * 0.5) + 1e-6);
}

void crossings(OdeInt *, double *, double *y, OdeInt *, double *g) {
  g[0] = y[0] - 0.5;  // sin t = 0.5 at pi/6, 5 pi/6
  g[1] = y[1];        // cos t = 0 at pi/2
}

TEST(OdeIntegrator, RootFindingStopsOnEachConstraint) {
  Problem p(2, oscillator, {0, 1});
  p.g = crossings;
  p.ng = 2;
  p.rtol = {1e-10};
  p.atol = {1e-12};
  const double pi = 3.14159265358979323846;
  struct Want {
    double t;
    OdeInt f0, f1;
  };
  const Want want[] = {{pi / 6, 1, 0}, {pi / 2, 0, 1}, {5 * pi / 6, 1, 0}};
  for (const Want &w : want) {
    // tout stays at 4.0 throughout; istate 3 reports that the call stopped early at a root, and
    // flags tells which constraint was met.
    p.run(4.0);
    ASSERT_EQ(p.istate, 3);
    EXPECT_NEAR(p.t, w.t, 1e-8);
    EXPECT_NEAR(p.y[0], std::sin(w.t), 1e-8);
    EXPECT_EQ(p.flags[0], w.f0) << w.t;
    EXPECT_EQ(p.flags[1], w.f1) << w.t;
    // Must be set back to 2, because 3 on input would mean that the caller has changed parameters.
    p.istate = 2;
  }
  // The next roots are at 3 pi / 2 = 4.71 and 13 pi / 6 = 6.81, both past 4, so this call reaches
  // tout.
  p.run(4.0);
  EXPECT_EQ(p.istate, 2);
  EXPECT_EQ(p.t, 4.0);
  EXPECT_NEAR(p.y[0], std::sin(4.0), 1e-8);
}

void const_g(OdeInt *, double *, double *, OdeInt *, double *g) { g[0] = 0; }

TEST(OdeIntegrator, IllegalInputIsRefused) {
  struct Case {
    const char *what;
    void (*change)(Problem &);
  };
  // First, while no problem has been started in this process.
  // clang-format off
  const Case cases[] = {
      {"continue before start", [](Problem &p) { p.istate = 2; }},
      {"istate 4", [](Problem &p) { p.istate = 4; }},
      {"itask 6", [](Problem &p) { p.itask = 6; }},
      {"itol 5", [](Problem &p) { p.itol = 5; }},
      {"iopt 2", [](Problem &p) { p.iopt = 2; }},
      {"jt 3", [](Problem &p) { p.jt = 3; }},
      {"ml >= neq", [](Problem &p) { p.jt = 5; p.iwork[0] = 2; }},
      {"ng < 0", [](Problem &p) { p.ng = -1; }},
      {"negative hmax", [](Problem &p) { p.iopt = 1; p.rwork[5] = -1; }},
      {"negative mxstep", [](Problem &p) { p.iopt = 1; p.iwork[5] = -1; }},
      {"h0 against the direction", [](Problem &p) { p.iopt = 1; p.rwork[4] = -0.1; }},
      {"negative rtol", [](Problem &p) { p.rtol = {-1}; }},
      {"zero weight", [](Problem &p) { p.rtol = {0}; p.atol = {0}; p.y = {0, 1}; }},
      {"rwork too short", [](Problem &p) { p.lrw = 30; }},
      {"iwork too short", [](Problem &p) { p.liw = 10; }},
      {"g zero at the start", [](Problem &p) { p.g = const_g; p.ng = 1; }},
  };
  // clang-format on
  for (const Case &c : cases) {
    Problem p(2, oscillator, {0, 1});
    c.change(p);
    // Copied after the change, because the zero weight case replaces y itself.
    std::vector<double> y_before = p.y;
    p.run(1.0);
    EXPECT_EQ(p.istate, -3) << c.what;
    EXPECT_EQ(p.t, 0.0) << c.what;
    // This text must equal the entry in the table, or that case would be held to an unchanged y as
    // well.
    if (std::string(c.what) != "g zero at the start") {
      EXPECT_EQ(p.y, y_before) << c.what;
    }
    // A good call in between: five illegal calls in a row are the limit.
    Problem ok(2, oscillator, {0, 1});
    ok.run(0.1);
    ASSERT_EQ(ok.istate, 2);
  }
}

TEST(OdeIntegrator, SixthIllegalCallInARowAborts) {
  // The count of illegal calls outlasts a Problem, so a good call first clears what earlier tests
  // may have left.
  Problem ok(2, oscillator, {0, 1});
  ok.run(0.1);
  for (int i = 0; i < 5; ++i) {
    Problem p(2, oscillator, {0, 1});
    p.itol = 9;
    p.run(1.0);
    EXPECT_EQ(p.istate, -3);
  }
  // The sixth illegal call in a row raises an error instead of returning istate -3.
  Problem p(2, oscillator, {0, 1});
  p.itol = 9;
  EXPECT_EQ(jixtest::raised_code([&] { p.run(1.0); }), JIX_M_ODE_ERROR);
}

// A first call with tout equal to t does nothing and leaves istate at 1. Four such calls are
// accepted and the fifth raises the error, which guards against an endless loop in the caller.
TEST(OdeIntegrator, RepeatedCallsWithToutEqualTAbort) {
  Problem p(2, oscillator, {0, 1});
  for (int i = 0; i < 4; ++i) {
    p.istate = 1;
    p.run(0.0);
    EXPECT_EQ(p.istate, 1);
  }
  p.istate = 1;
  EXPECT_EQ(jixtest::raised_code([&] { p.run(0.0); }), JIX_M_ODE_ERROR);
  // A call with tout != t starts afresh.
  p.istate = 1;
  p.run(1.0);
  EXPECT_EQ(p.istate, 2);
}

TEST(OdeIntegrator, TooManyStepsAndContinuation) {
  Problem p(2, oscillator, {0, 1});
  p.iopt = 1;
  p.iwork[5] = 10;  // mxstep
  p.rtol = {1e-10};
  p.atol = {1e-12};
  p.run(50.0);
  // istate -1 reports that the step limit was used up. t and y still hold a valid point on the
  // way, which is why y is compared with sin(p.t).
  EXPECT_EQ(p.istate, -1);
  EXPECT_GT(p.t, 0.0);
  EXPECT_NEAR(p.y[0], std::sin(p.t), 1e-8);
  // More steps per call: continuing reaches tout.
  int calls = 0;
  while (p.istate != 2 && calls++ < 1000) {
    // Turns the -1 back into a continuation. The bound on calls ends the loop if tout is never
    // reached.
    p.istate = 2;
    p.run(50.0);
  }
  EXPECT_EQ(p.istate, 2);
  EXPECT_NEAR(p.y[0], std::sin(50.0), 1e-7);
}

TEST(OdeIntegrator, CriticalTimeIsNotPassed) {
  Problem p(2, oscillator, {0, 1});
  p.itask = 4;
  p.rwork[0] = 2.0;  // tcrit = tout
  p.run(2.0);
  EXPECT_EQ(p.istate, 2);
  EXPECT_EQ(p.t, 2.0);
  // Normally the integrator may step past tout and interpolate back. With itask 4 its own time
  // must not pass tcrit either.
  EXPECT_LE(p.rwork[12], 2.0);  // tcur
  EXPECT_NEAR(p.y[0], std::sin(2.0), 1e-6);
  // One step at a time (itask 2) returns the step points.
  Problem q(2, oscillator, {0, 1});
  q.itask = 2;
  q.run(1.0);
  EXPECT_EQ(q.istate, 2);
  EXPECT_GT(q.t, 0.0);
  // A one-step call returns the end of the step itself, so t equals the internal time without
  // interpolation.
  EXPECT_EQ(q.t, q.rwork[12]);
}

TEST(OdeSupport, InterpolationAndNorms) {
  OdeInt four = 4, three = 3, zero = 0, two = 2;
  EXPECT_EQ(jix::d1mach(&four), 4.440892114e-16);
  // The expected value is a ten-digit decimal that differs from 2^-52 = 2.220446049e-16 in its
  // last digits, so the exact comparison would reject a computed epsilon.
  EXPECT_EQ(jix::d1mach(&three), 2.220446057e-16);
  OdeInt bad = 7;
  EXPECT_EQ(jixtest::raised_code([&] { jix::d1mach(&bad); }), JIX_M_ODE_ERROR);
  const double v[2] = {0, 0}, w[2] = {1, 2}, u[2] = {-3, 1};
  EXPECT_EQ(jix::ode_weighted_norm(&two, v, w), 0);
  EXPECT_EQ(jix::ode_weighted_norm(&zero, u, w), 0);
  // The norm is the largest |v[i]| * w[i]: max(3 * 1, 1 * 2) = 3. With a length of 0 it is 0,
  // whatever the arrays hold.
  EXPECT_EQ(jix::ode_weighted_norm(&two, u, w), 3);
}

}  // namespace
