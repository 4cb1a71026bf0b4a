// The differential-equation family of the math library against
// oracle/diffeq_oracle.py (scipy solve_ivp DOP853 and Radau) and exact
// solutions: both ODE pairs through manager and stepper with their step
// words, the method of lines on the heat equation with fixed and flux
// boundaries, and the Poisson problem with every side type and its order
// of convergence.
#include <cstring>
#include <functional>

#include "numlib_support.hpp"

namespace {

#include "oracle/diffeq_oracle_table.inc"

using numtest::List;
using numtest::reports;

jixnum_word I(int64_t i) { return jixnum_int(i); }
jixnum_word D(double d) { return jixnum_dbl(d); }
template <class T> jixnum_word ptr(std::vector<T> &v) { return numtest::words::ptr(v); }
// The cast drops the callback's signature, so the compiler cannot tell whether a callback suits
// the export that receives it. A float callback such as decay_f must go to the single-precision
// stepper by the caller's own care.
template <class Fn> jixnum_word fun(Fn *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }
// Copies the bit pattern of a double into an integer word; raw(1.0) gives 0x3FF0000000000000, not
// 1. The ODE managers below take their real options in this form, while imsl_20524 is given plain
// double words through D().
int64_t raw(double d) {
  int64_t i;
  std::memcpy(&i, &d, sizeof i);
  return i;
}

void decay(int64_t, double, double *y, double *out) { out[0] = -y[0]; }
float g_float_calls = 0;
// The counter lets the test show that the single-precision stepper really called this function.
void decay_f(int64_t, float, float *y, float *out) { ++g_float_calls, out[0] = -y[0]; }
void oscillator(int64_t, double, double *y, double *out) { out[0] = y[1], out[1] = -y[0]; }
void lotka(int64_t, double, double *y, double *out) {
  out[0] = 1.5 * y[0] - 0.1 * y[0] * y[1];
  out[1] = -3.0 * y[1] + 0.075 * y[0] * y[1];
}
// The three rates add up to zero, so y[0] + y[1] + y[2] keeps its starting value of 1. Rate
// constants from 0.04 to 3e7 in one system are what makes it stiff.
void robertson(int64_t, double, double *y, double *out) {
  out[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
  out[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
  out[2] = 3e7 * y[1] * y[1];
}
int g_jacobians = 0;
// Writes the matrix by rows: j[3 * i + k] is the derivative of out[i] by y[k]. Entry 4, for
// instance, is d out[1] / d y[1] = -1e4 y[2] - 6e7 y[1]. Any change to robertson() has to be
// repeated here.
void robertson_jac(int64_t, double, double *y, double *, double *j) {
  ++g_jacobians;
  const double r[9] = {-0.04, 1e4 * y[2], 1e4 * y[1], 0.04, -1e4 * y[2] - 6e7 * y[1], -1e4 * y[1], 0, 6e7 * y[1], 0};
  std::copy(r, r + 9, j);
}

jixnum_word word(std::vector<int64_t> &v) { return jixnum_ptr(v.data(), JIXNUM_T_LONG64, 1); }

// One solver state with its manager and stepper. create() hands the library pointers into steps,
// fevals and jevals, and later steps update the counts through them, so these vectors must not be
// resized or moved between create() and release(). As an aggregate it also takes a third
// initialiser that presets the state.
struct Ode {
  jixnum_export manager, stepper;
  int64_t state = 0;
  std::vector<int64_t> steps = {0}, fevals = {0}, jevals = {0};
  // The leading 1 asks the manager for a new state, which it writes through the pointer to the
  // state member. Options travel as a number followed by its value, and more() appends further
  // pairs before the call is made.
  void create(double tol, std::function<void(List &)> more = {}) {
    List l;
    l.fixed(I(1)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1)).opt(I(10071)).opt(I(raw(tol)));
    l.opt(I(10082)).opt(word(steps)).opt(I(10312)).opt(word(fevals)).opt(I(10081)).opt(word(jevals));
    if (more) more(l);
    numtest::call(manager, l);
  }
  // The number of equations is taken from y.size(). Time goes in by address and the values in
  // place, so both come back advanced and the next call continues from there; the state is passed
  // by value here.
  void step(jixnum_word rhs, double &t, double tout, std::vector<double> &y) {
    List l;
    l.fixed(I(static_cast<int64_t>(y.size()))).fixed(jixnum_ptr(&t, JIXNUM_T_DOUBLE, 1)).fixed(D(tout));
    l.fixed(ptr(y)).fixed(I(state)).fixed(rhs);
    numtest::call(stepper, l);
  }
  // The leading 3 asks for release. The state goes by address because the manager also clears it,
  // which the explicit test checks.
  void release() {
    List l;
    l.fixed(I(3)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1));
    numtest::call(manager, l);
  }
};

class Diffeq : public numtest::NumlibTest {};

TEST_F(Diffeq, ExplicitPairAgainstExactAndOracle) {
  Ode o{imsl_20119, imsl_20117};
  o.create(1e-12);
  ASSERT_NE(o.state, 0);
  std::vector<double> y = {1};
  double t = 0;
  int64_t last_steps = 0;
  // The four calls form one integration: t and y carry over from one output time to the next, so
  // an error made early would still show at t = 4.
  for (double tout : {0.5, 1.0, 2.0, 4.0}) {
    o.step(fun(decay), t, tout, y);
    // Exact equality on purpose: the stepper has to return the requested time itself, not the end
    // of a step near it.
    EXPECT_EQ(t, tout);
    EXPECT_NEAR(y[0], std::exp(-tout), 1e-11 * std::exp(-tout));
    EXPECT_GT(o.steps[0], last_steps);  // cumulative
    EXPECT_GT(o.fevals[0], o.steps[0]);
    last_steps = o.steps[0];
  }
  // An explicit method needs no Jacobian, so this count has to stay at zero.
  EXPECT_EQ(o.jevals[0], 0);
  o.release();
  EXPECT_EQ(o.state, 0);
  // The harmonic oscillator over 100 periods, and the Lotka-Volterra system.
  Ode h{imsl_20119, imsl_20117};
  h.create(1e-13);
  std::vector<double> yo = {1, 0};
  t = 0;
  // From (1, 0) the solution is (cos t, -sin t), with period 2 pi. After 200 pi it is back at its
  // start, so the expected values need no table and any drift in phase or amplitude has had 100
  // periods to build up.
  h.step(fun(oscillator), t, 200 * M_PI, yo);
  EXPECT_NEAR(yo[0], 1, 1e-9);
  EXPECT_NEAR(yo[1], 0, 1e-9);
  h.release();
  Ode lv{imsl_20119, imsl_20117};
  lv.create(1e-12);
  std::vector<double> yl = {10, 5};
  t = 0;
  for (int i = 0; i < 10; ++i) {
    lv.step(fun(lotka), t, kLotkaTimes[i], yl);
    EXPECT_NEAR(yl[0], kLotka[2 * i], 1e-8 * kLotka[2 * i]) << kLotkaTimes[i];
    EXPECT_NEAR(yl[1], kLotka[2 * i + 1], 1e-8 * kLotka[2 * i + 1]) << kLotkaTimes[i];
  }
  lv.release();
  // The streamed text is evaluated only when the expectation fails, so reports()[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(reports().empty()) << reports()[0].text;
  // Single precision.
  int64_t sf = 0;
  // This pair is driven by hand because Ode::step() works on double time and values. The tolerance
  // is still passed as the bits of a double, even to the single-precision manager.
  List m;
  m.fixed(I(1)).fixed(jixnum_ptr(&sf, JIXNUM_T_LONG64, 1)).opt(I(10071)).opt(I(raw(1e-6)));
  imsl_20118(m.done());
  float tf = 0;
  std::vector<float> yf = {1};
  List s;
  s.fixed(I(1)).fixed(jixnum_ptr(&tf, JIXNUM_T_FLOAT, 1)).fixed(jixnum_flt(1.f)).fixed(ptr(yf)).fixed(I(sf));
  s.fixed(fun(decay_f));
  numtest::call(imsl_20116, s);
  EXPECT_NEAR(yf[0], std::exp(-1.0), 1e-5);
  EXPECT_GT(g_float_calls, 0);
  List r;
  r.fixed(I(3)).fixed(jixnum_ptr(&sf, JIXNUM_T_LONG64, 1));
  imsl_20118(r.done());
  EXPECT_TRUE(reports().empty());
}

TEST_F(Diffeq, StiffPairSolvesRobertson) {
  // One scale per equation. The middle component is given 1e-4, and below it is compared
  // relatively, since an absolute bound of 1e-7 would say little about so small a value.
  std::vector<double> scale = {1, 1e-4, 1};
  for (bool with_jacobian : {true, false}) {
    Ode o{imsl_20115, imsl_20113};
    // Reset for each pass; otherwise calls counted in the pass with a Jacobian would leak into the
    // pass without one.
    g_jacobians = 0;
    o.create(1e-10, [&](List &l) {
      l.opt(I(11017)).opt(ptr(scale));
      if (with_jacobian) l.opt(I(10118)).opt(fun(robertson_jac));
    });
    std::vector<double> y = {1, 0, 0};
    double t = 0;
    int64_t last = 0;
    for (int i = 0; i < 4; ++i) {
      o.step(fun(robertson), t, kRobertsonTimes[i], y);
      EXPECT_NEAR(y[0], kRobertson[3 * i], 1e-7) << i;
      EXPECT_NEAR(y[1], kRobertson[3 * i + 1], 1e-4 * kRobertson[3 * i + 1]) << i;
      EXPECT_NEAR(y[2], kRobertson[3 * i + 2], 1e-7) << i;
      EXPECT_GT(o.steps[0], last);
      last = o.steps[0];
    }
    EXPECT_GT(o.jevals[0], 0);
    // Works in both directions: a supplied Jacobian must be called, and without one the count must
    // stay at 0. The solver's own count, checked just above, is positive in either case.
    EXPECT_EQ(g_jacobians > 0, with_jacobian);
    // The stiff problem needs far fewer steps than an explicit method.
    EXPECT_LT(o.steps[0], 2000);
    o.release();
  }
  EXPECT_TRUE(reports().empty()) << reports()[0].text;
}

TEST_F(Diffeq, FailuresAndStates) {
  // Each case has to leave exactly one report. The release() that ends most of them is therefore
  // part of the check: after a failed create() or step it must not add a second report.
  const struct {
    const char *label;
    std::function<void()> run;
    int64_t type, code;
  } cases[] = {
      {"zero tolerance",
       [] {
         Ode o{imsl_20119, imsl_20117};
         o.create(0);
         o.release();
       },
       JIXNUM_ERR_TERMINAL, 5010},
      {"minimum above maximum",
       [] {
         Ode o{imsl_20119, imsl_20117};
         o.create(1e-6, [](List &l) { l.opt(I(10078)).opt(I(raw(1.0))).opt(I(10309)).opt(I(raw(0.5))); });
         o.release();
       },
       JIXNUM_ERR_TERMINAL, 5005},
      {"step limit",
       [] {
         Ode o{imsl_20119, imsl_20117};
         // Three steps cannot carry the oscillator to t = 100 at a tolerance of 1e-12, so the
         // limit is certain to be hit on the way.
         o.create(1e-12, [](List &l) { l.opt(I(10310)).opt(I(3)); });
         std::vector<double> y = {1, 0};
         double t = 0;
         o.step(fun(oscillator), t, 100, y);
         EXPECT_GT(t, 0);  // the time reached is returned
         EXPECT_LT(t, 100);
         o.release();
       },
       JIXNUM_ERR_FATAL, 5004},
      {"no equations",
       [] {
         Ode o{imsl_20119, imsl_20117};
         o.create(1e-6);
         std::vector<double> y = {1};
         double t = 0;
         // Built by hand because Ode::step() derives the count from y.size() and would pass 1 here
         // instead of 0.
         List l;
         l.fixed(I(0)).fixed(jixnum_ptr(&t, JIXNUM_T_DOUBLE, 1)).fixed(D(1)).fixed(ptr(y)).fixed(I(o.state));
         l.fixed(fun(decay));
         numtest::call(imsl_20117, l);
         o.release();
       },
       JIXNUM_ERR_TERMINAL, 5007},
      {"a released state",
       [] {
         Ode o{imsl_20119, imsl_20117};
         o.create(1e-6);
         // release() clears the member, so the old value is saved and put back. The stepper then
         // sees a handle that was once valid, which is a different case from a state of zero.
         const int64_t old = o.state;
         o.release();
         o.state = old;
         std::vector<double> y = {1};
         double t = 0;
         o.step(fun(decay), t, 1, y);
       },
       JIXNUM_ERR_TERMINAL, 109},
      {"the state of the other pair",
       [] {
         Ode o{imsl_20115, imsl_20113};
         o.create(1e-6);
         std::vector<double> y = {1};
         double t = 0;
         // The third initialiser gives the explicit stepper a state made by the stiff manager.
         // This object creates nothing itself, so only o is released.
         Ode other{imsl_20119, imsl_20117, o.state};
         other.step(fun(decay), t, 1, y);
         o.release();
       },
       JIXNUM_ERR_TERMINAL, 109},
  };
  for (const auto &c : cases) {
    // Cleared per case so that the count of one below belongs to this case alone.
    reports().clear();
    c.run();
    ASSERT_EQ(reports().size(), 1u) << c.label;
    EXPECT_EQ(reports()[0].type, c.type) << c.label;
    EXPECT_EQ(reports()[0].code, c.code) << c.label << ": " << reports()[0].text;
  }
}

// ---- the method of lines ----

// u_t = u_xx for every equation (npde 1 here).
void heat(int64_t n, double, double, double *, double *, double *uxx, double *ut) {
  for (int64_t k = 0; k < n; ++k) ut[k] = uxx[k];
}
// The callbacks have no argument for user data, so the boundary type reaches ends() through this
// global. It must be set before the stepper is called.
bool g_flux = false;
void ends(int64_t n, double, double, double *a, double *b, double *g) {
  // The coefficients describe a u + b u_x = g at an end point: (1, 0, 0) fixes u at 0 and (0, 1,
  // 0) sets the slope to 0. Both ends are alike here, so x is not looked at.
  for (int64_t k = 0; k < n; ++k) a[k] = g_flux ? 0 : 1, b[k] = g_flux ? 1 : 0, g[k] = 0;
}

TEST_F(Diffeq, MethodOfLinesHeatEquation) {
  const int64_t nx = 41;
  std::vector<double> x(nx);
  for (int64_t j = 0; j < nx; ++j) x[j] = static_cast<double>(j) / (nx - 1);
  const double h = 1.0 / (nx - 1);
  for (bool flux : {false, true}) {
    g_flux = flux;
    int64_t state = 0;
    // Registered with the manager but filled during the stepper calls, so it has to live until the
    // state is released. The start value of -1 makes an array that was never written fail the
    // check at the midpoint.
    std::vector<double> ut(nx, -1);
    List m;
    m.fixed(I(1))
        .fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1))
        .opt(I(10072))
        .opt(D(1e-9))
        .opt(I(10073))
        .opt(D(1e-11));
    m.opt(I(11151)).opt(ptr(ut));
    numtest::call(imsl_20524, m);
    std::vector<double> u(nx);
    // The start profile has to agree with the boundary type: the sine is 0 at both ends, and the
    // cosine has slope 0 there.
    for (int64_t j = 0; j < nx; ++j) u[j] = flux ? std::cos(M_PI * x[j]) : std::sin(M_PI * x[j]);
    double t = 0;
    for (double tout : {0.05, 0.1}) {
      List s;
      s.fixed(I(1))
          .fixed(jixnum_ptr(&t, JIXNUM_T_DOUBLE, 1))
          .fixed(D(tout))
          .fixed(I(nx))
          .fixed(ptr(x))
          .fixed(ptr(u));
      s.fixed(I(state)).fixed(fun(heat)).fixed(fun(ends));
      numtest::call(imsl_20488, s);
      ASSERT_TRUE(reports().empty()) << reports()[0].text;
      const double decay = std::exp(-M_PI * M_PI * tout);
      // The semi-discrete solution of the fixed ends decays with the
      // eigenvalue of the difference operator; both lie within O(h^2) of
      // the exact series (flux ends: O(h) at the ends).
      const double lam = 4 / (h * h) * std::pow(std::sin(M_PI * h / 2), 2);
      for (int64_t j = 0; j < nx; ++j) {
        const double exact = decay * (flux ? std::cos(M_PI * x[j]) : std::sin(M_PI * x[j]));
        if (!flux) {
          // Against the semi-discrete solution the spatial error drops out and what remains is the
          // error in time, hence a bound far tighter than the one against the exact solution.
          EXPECT_NEAR(u[j], std::exp(-lam * tout) * std::sin(M_PI * x[j]), 5e-8) << j;
        }
        EXPECT_NEAR(u[j], exact, flux ? 2e-2 : 2e-3 * decay) << (flux ? "flux " : "fixed ") << j;
      }
      EXPECT_EQ(t, tout);
      // Checks u_t = -pi^2 u at x = 0.5. With flux ends u is 0 there, so the relative part of the
      // bound vanishes and the constant 1e-3 carries the check.
      EXPECT_NEAR(ut[nx / 2], -M_PI * M_PI * u[nx / 2], 0.05 * std::fabs(ut[nx / 2]) + 1e-3);
    }
    EXPECT_EQ(u[0], flux ? u[0] : 0.0);  // fixed ends keep their value exactly
    List r;
    r.fixed(I(3)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1));
    numtest::call(imsl_20524, r);
  }
  // Faults: decreasing points, too few points.
  std::vector<double> bad = {0, 0.5, 0.4, 1}, u4(4, 0.0);
  // All rows share the decreasing points. With nx = 2 just 0 and 0.5 are in use, which do
  // increase, so the count is the fault. With npde = 0 the points are bad as well, yet the single
  // report must be about the number of equations.
  const struct {
    int64_t npde, nx;
    std::vector<double> *xs;
    int64_t code;
  } faults[] = {{1, 4, &bad, 5041}, {1, 2, &bad, 5036}, {0, 4, &bad, 5037}};
  for (const auto &f : faults) {
    reports().clear();
    int64_t state = 0;
    List m;
    m.fixed(I(1)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1));
    numtest::call(imsl_20524, m);
    double t = 0;
    List s;
    s.fixed(I(f.npde)).fixed(jixnum_ptr(&t, JIXNUM_T_DOUBLE, 1)).fixed(D(1)).fixed(I(f.nx)).fixed(ptr(*f.xs));
    s.fixed(ptr(u4)).fixed(I(state)).fixed(fun(heat)).fixed(fun(ends));
    numtest::call(imsl_20488, s);
    ASSERT_EQ(reports().size(), 1u) << f.code;
    EXPECT_EQ(reports()[0].code, f.code);
    List r;
    r.fixed(I(3)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1));
    numtest::call(imsl_20524, r);
  }
}

// Two equations at once: a viscous Burgers front u_t = -u u_x + nu u_xx
// (u = 1 left, 0 right) and the heat equation v_t = v_xx/4 with its
// first mode; u[j npde + k] holds equation k at point j.
void burgers_heat(int64_t, double, double, double *u, double *ux, double *uxx, double *ut) {
  // The equations do not act on each other, so each can be judged by its own reference. Swapped
  // indices in the solver would mix them and show up in both.
  ut[0] = -u[0] * ux[0] + 0.02 * uxx[0];
  ut[1] = 0.25 * uxx[1];
}
void burgers_ends(int64_t, double, double x, double *a, double *b, double *g) {
  a[0] = a[1] = 1, b[0] = b[1] = 0;
  // The same callback serves both ends; x < 0.5 picks out the left one.
  g[0] = x < 0.5 ? 1 : 0;
  g[1] = 0;
}

// Runs the pair on nx uniform points to t = 0.5; the solution back.
std::vector<double> burgers_run(int64_t nx) {
  std::vector<double> x(nx), u(2 * nx);
  for (int64_t j = 0; j < nx; ++j) {
    x[j] = static_cast<double>(j) / (nx - 1);
    // A drop from 1 to 0 centred at x = 0.25. At x = 0 it is within 4e-6 of 1, so it fits the
    // boundary value there.
    u[2 * j] = 0.5 * (1 - std::tanh((x[j] - 0.25) / 0.04));
    u[2 * j + 1] = std::sin(M_PI * x[j]);
  }
  int64_t state = 0;
  List m;
  m.fixed(I(1)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1)).opt(I(10072)).opt(D(1e-8)).opt(I(10073)).opt(D(1e-10));
  numtest::call(imsl_20524, m);
  double t = 0;
  List s;
  s.fixed(I(2)).fixed(jixnum_ptr(&t, JIXNUM_T_DOUBLE, 1)).fixed(D(0.5)).fixed(I(nx)).fixed(ptr(x)).fixed(ptr(u));
  s.fixed(I(state)).fixed(fun(burgers_heat)).fixed(fun(burgers_ends));
  numtest::call(imsl_20488, s);
  List r;
  r.fixed(I(3)).fixed(jixnum_ptr(&state, JIXNUM_T_LONG64, 1));
  numtest::call(imsl_20524, r);
  return u;
}

TEST_F(Diffeq, BurgersFrontConvergesWithTheGrid) {
  // The spacings 1/160, 1/80 and 1/40 nest, so every coarse point also lies on the finer grids and
  // no interpolation is needed.
  const auto fine = burgers_run(161), mid = burgers_run(81), coarse = burgers_run(41);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  double e_mid = 0, e_coarse = 0, heat = 0;
  for (int64_t j = 0; j < 41; ++j) {
    // Point j of the coarse grid is point 2j of the middle and 4j of the fine one, and the leading
    // 2 skips the second equation. For j = 10, x = 0.25, that is coarse[20], mid[40] and fine[80].
    e_coarse = std::max(e_coarse, std::fabs(coarse[2 * j] - fine[2 * 4 * j]));
    e_mid = std::max(e_mid, std::fabs(mid[2 * 2 * j] - fine[2 * 4 * j]));
    heat = std::max(heat, std::fabs(fine[2 * 4 * j + 1] - std::exp(-M_PI * M_PI / 8) * std::sin(M_PI * j / 40.0)));
  }
  // The front moved right (speed 1/2) and stays sharp; second order in h.
  EXPECT_GT(fine[2 * 60], 0.9);          // x = 0.375, behind the front
  EXPECT_NEAR(fine[2 * 80], 0.5, 0.02);  // x = 0.5, the front itself
  EXPECT_LT(fine[2 * 100], 0.1);         // x = 0.625, ahead of it
  // Errors are taken against the fine run, not an exact solution. Second order then gives (16 - 1)
  // / (4 - 1) = 5, while first order would give (4 - 1) / (2 - 1) = 3, which is why the bound is
  // 3.
  EXPECT_GT(e_coarse / e_mid, 3.0) << e_coarse << " " << e_mid;
  EXPECT_LT(e_mid, 2e-2);
  EXPECT_LT(heat, 3e-5);  // O(h^2) of the difference operator
}

// ---- Poisson ----

// Manufactured solutions: u = sin(pi x) cos(2 pi y) + x^2 y on [0, 1] x [0, 2]
// (c = 3), and the periodic u = sin(2 pi x) sin(pi y / 2) on [0, 1] x [0, 2].
double g_c = 3;
bool g_periodic = false;
bool g_periodic_y = false;
double u_exact(double x, double y) {
  if (g_periodic) return std::sin(2 * M_PI * x) * std::sin(M_PI * y / 2);
  // Has period 2 in y. The added x is harmonic, so it appears in rhs_f() only through the term
  // with g_c.
  if (g_periodic_y) return std::sin(M_PI * x) * std::cos(M_PI * y) + x;
  return std::sin(M_PI * x) * std::cos(2 * M_PI * y) + x * x * y;
}
// u_x and u_y differentiate the non-periodic solution alone, so a side of type 2 may not be
// combined with either periodic flag.
double u_x(double x, double y) { return M_PI * std::cos(M_PI * x) * std::cos(2 * M_PI * y) + 2 * x * y; }
double u_y(double x, double y) { return -2 * M_PI * std::sin(M_PI * x) * std::sin(2 * M_PI * y) + x * x; }
// Laplacian of u plus c u. For the last case the sine-cosine product gives -(1 + 4) pi^2 times
// itself and x^2 y gives 2 y. A change to u_exact() must be carried through here and to the
// derivatives.
double rhs_f(double x, double y) {
  if (g_periodic) return (-4 * M_PI * M_PI - M_PI * M_PI / 4 + g_c) * u_exact(x, y);
  if (g_periodic_y) return -2 * M_PI * M_PI * std::sin(M_PI * x) * std::cos(M_PI * y) + g_c * u_exact(x, y);
  return -5 * M_PI * M_PI * std::sin(M_PI * x) * std::cos(2 * M_PI * y) + 2 * y + g_c * u_exact(x, y);
}
int g_types[4];
double bnd_g(int64_t side, double x, double y) {
  const int type = g_types[side];
  // Sides 0 and 2 are right and left, 1 and 3 bottom and top. Type 2 asks for the derivative along
  // the axis, not along the outward normal, so the left side returns u_x without a change of sign.
  if (type == 2) return side == 0 || side == 2 ? u_x(x, y) : u_y(x, y);
  return u_exact(x, y);
}

// The largest error of POISSON2D on an n x 2n grid.
double poisson_error(int order, std::vector<int32_t> types, int64_t n) {
  // bnd_g() is told the side but not its type, so the types must be in the global before the
  // solver runs.
  for (int i = 0; i < 4; ++i) g_types[i] = types[i];
  const int64_t nx = n, ny = 2 * n;
  // A point the solver leaves unwritten keeps -99 and shows as a huge error.
  std::vector<double> u(nx * ny, -99);
  List l;
  l.fixed(fun(rhs_f)).fixed(fun(bnd_g)).fixed(D(g_c)).fixed(I(nx)).fixed(I(ny)).fixed(D(0)).fixed(D(1));
  l.fixed(D(0)).fixed(D(2)).fixed(ptr(types)).opt(I(10036)).opt(I(order)).opt(I(10260)).opt(ptr(u));
  numtest::call(imsl_20444, l);
  // A periodic direction leaves out the repeated end point, so n points span n intervals rather
  // than n - 1. For n = 12 hx is 1/12 if periodic and 1/11 otherwise.
  const double hx = 1.0 / (types[0] == 3 ? nx : nx - 1), hy = 2.0 / (types[1] == 3 ? ny : ny - 1);
  double err = 0;
  for (int64_t j = 0; j < ny; ++j)
    for (int64_t i = 0; i < nx; ++i) err = std::max(err, std::fabs(u[j * nx + i] - u_exact(i * hx, j * hy)));
  return err;
}

TEST_F(Diffeq, PoissonConvergesAtItsOrder) {
  const struct {
    const char *label;
    std::vector<int32_t> types;
    bool periodic, periodic_y;
  } cases[] = {
      {"Dirichlet", {1, 1, 1, 1}, false, false},
      {"Neumann left and bottom", {1, 2, 2, 1}, false, false},
      {"Neumann right and top", {2, 1, 1, 2}, false, false},
      {"periodic in x", {3, 1, 3, 1}, true, false},
      {"periodic in y", {1, 3, 1, 3}, false, true},
  };
  for (const auto &c : cases) {
    g_periodic = c.periodic;
    g_periodic_y = c.periodic_y;
    for (int order : {2, 4}) {
      const double e1 = poisson_error(order, c.types, 12), e2 = poisson_error(order, c.types, 24);
      ASSERT_TRUE(reports().empty()) << c.label << ": " << reports()[0].text;
      // Doubling n roughly halves the spacing, so log2 of the error ratio estimates the order. The
      // bound of order - 0.4 asks for a ratio above 3.0 at order 2 and above 12.1 at order 4.
      const double rate = std::log2(e1 / e2);
      EXPECT_GT(rate, order - 0.4) << c.label << " order " << order << ": " << e1 << " " << e2;
      EXPECT_LT(e2, order == 2 ? 5e-2 : 5e-4) << c.label << " order " << order;
    }
  }
  g_periodic = g_periodic_y = false;
  // One fault per row: an order of 3, a negative side type, a periodic right side whose left side
  // is not periodic, and a 3 x 6 grid. The error that poisson_error() returns is ignored, as the
  // report is what counts.
  const struct {
    std::vector<int32_t> types;
    int order;
    int64_t n;
    int64_t code;
  } faults[] = {{{1, 1, 1, 1}, 3, 12, 5047},
                {{-1, 1, 1, 1}, 2, 12, 5048},
                {{3, 1, 1, 1}, 2, 12, 5048},
                {{1, 1, 1, 1}, 2, 3, 5045}};
  for (const auto &f : faults) {
    reports().clear();
    poisson_error(f.order, f.types, f.n);
    ASSERT_EQ(reports().size(), 1u) << f.code;
    EXPECT_EQ(reports()[0].code, f.code);
  }
}

}  // namespace
