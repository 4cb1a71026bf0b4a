// The minimisers of the math library against oracle/minimize_oracle.py
// (scipy.optimize): a quartic on an interval (Brent, and the secant on the
// derivative), Rosenbrock's function in 2 and 10 variables with and
// without the gradient in both precisions, an exponential fit with an
// active bound, a zero-residual and a large-residual problem; the ends of
// the interval, the limits and the abort flag.
#include <cmath>

#include "numlib_support.hpp"

namespace {

#include "oracle/minimize_oracle_table.inc"

using numtest::List;
using numtest::words::I;

// Anything that is not float is labelled double, so use this and ptr below with float or double
// vectors only.
template <class R> constexpr int32_t code() { return std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE; }
// The word describes the vector's own buffer and current length, so the vector must stay alive and
// keep its size until the library call is over.
template <class T> jixnum_word ptr(std::vector<T> &v) {
  return jixnum_ptr(v.data(), code<T>(), static_cast<int64_t>(v.size()));
}
// The cast erases the signature, so the compiler cannot notice a float callback handed to a double
// routine; callers must match R themselves.
template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }
template <class R> jixnum_word real(double v) {
  return std::is_same_v<R, float> ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v);
}
// The field is picked by R without looking at v.kind, so the result means something only if the
// routine returned a value of that precision.
template <class R> double value_of(const jixnum_value &v) { return std::is_same_v<R, float> ? v.v.f : v.v.d; }

int g_calls = 0;
// Raised from inside the objective while the library is still running; the abort test hands its
// address to the routine.
volatile int32_t g_abort = 0;
// A negative value switches the trigger off; otherwise quartic raises g_abort once g_calls reaches
// it.
int g_abort_after = -1;

// The slope x*x*(4x - 9) is zero at 2.25, the minimum with value about -6.543, and also at 0,
// where the curve is merely flat. The call that raises the flag still returns a proper value.
template <class R> R quartic(R x) {
  ++g_calls;
  if (g_abort_after >= 0 && g_calls >= g_abort_after) g_abort = 1;
  return x * x * x * x - 3 * x * x * x + 2;
}
template <class R> R quartic_d(R x) {
  ++g_calls;
  return 4 * x * x * x - 9 * x * x;
}
// The sum has n - 1 terms and is zero when all x are 1; at (0, 0) it is 1.
template <class R> R rosen(int64_t n, R *x) {
  ++g_calls;
  R s = 0;
  for (int64_t i = 0; i + 1 < n; ++i)
    s += 100 * (x[i + 1] - x[i] * x[i]) * (x[i + 1] - x[i] * x[i]) + (1 - x[i]) * (1 - x[i]);
  return s;
}
// Each term adds to two neighbouring components, so g must be cleared first and then accumulated.
// At (0, 0) the result is (-2, 0). Gradient calls are not counted in g_calls.
template <class R> void rosen_g(int64_t n, R *x, R *g) {
  for (int64_t i = 0; i < n; ++i) g[i] = 0;
  for (int64_t i = 0; i + 1 < n; ++i) {
    const R d = x[i + 1] - x[i] * x[i];
    g[i] += -400 * x[i] * d - 2 * (1 - x[i]);
    g[i + 1] += 200 * d;
  }
}

// The residual callback has no argument for the data, so nlin selects the data set here before
// each fit. SetUp does not restore it.
const double *g_y = kExpY;
// Residuals are model minus data. The parameter count is ignored and p[0] to p[2] are read
// regardless, so p needs three elements.
template <class R> void expfit(int64_t m, int64_t, R *p, R *f) {
  ++g_calls;
  for (int64_t i = 0; i < m; ++i) f[i] = static_cast<R>(p[0] * std::exp(-p[1] * kExpT[i]) + p[2] - g_y[i]);
}
// J is stored by rows, m by n, with three entries written per row, so n must be 3. The data drop
// out of the derivatives, which is why g_y is not used.
template <class R> void expjac(int64_t m, int64_t n, R *p, R *J) {
  for (int64_t i = 0; i < m; ++i) {
    const R e = static_cast<R>(std::exp(-p[1] * kExpT[i]));
    J[i * n] = e;
    J[i * n + 1] = static_cast<R>(-p[0] * kExpT[i] * e);
    J[i * n + 2] = 1;
  }
}

class Minimize : public numtest::NumlibTest {
 protected:
  // The counters are globals that outlive a test; without this reset, the trigger of 5 set by the
  // abort test would stay armed for later ones.
  void SetUp() override {
    NumlibTest::SetUp();
    g_calls = 0;
    g_abort = 0;
    g_abort_after = -1;
  }
};

// Runs one of four routines, chosen by precision and by whether the derivative is supplied, and
// returns the minimiser. The guess travels as a double even for float. fo and go are passed only
// on the derivative path; on the plain path fout and gout receive the filler -7.
template <class R>
double fmin(double a, double b, double guess, bool derivative, R *fout = nullptr, R *gout = nullptr,
            jixnum_value *raw = nullptr) {
  List l;
  std::vector<R> fo(1, R(-7)), go(1, R(-7));
  if (derivative) {
    l.fixed(fun(quartic<R>)).fixed(fun(quartic_d<R>)).fixed(real<R>(a)).fixed(real<R>(b));
    l.opt(I(10011)).opt(jixnum_dbl(guess)).opt(I(10116)).opt(ptr(fo)).opt(I(10117)).opt(ptr(go));
  } else {
    l.fixed(fun(quartic<R>)).fixed(real<R>(a)).fixed(real<R>(b)).opt(I(10010)).opt(jixnum_dbl(guess));
    l.opt(I(10100)).opt(jixnum_dbl(1e-10));
  }
  const bool single = std::is_same_v<R, float>;
  const jixnum_value v =
      numtest::call(derivative ? (single ? imsl_20144 : imsl_20145) : (single ? imsl_20142 : imsl_20143), l);
  if (fout) *fout = fo[0];
  if (gout) *gout = go[0];
  if (raw) *raw = v;
  return value_of<R>(v);
}

TEST_F(Minimize, OneVariableOnAnInterval) {
  for (bool derivative : {false, true}) {
    SCOPED_TRACE(derivative ? "derivative" : "plain");
    double f = 0;
    EXPECT_NEAR(fmin<double>(0, 4, 1.0, derivative), kQuarticMin[0], 1e-7);
    // Near the minimum the curvature is 20.25, so one float step in f, about 4.8e-7, hides a shift
    // in x of about 2e-4; hence the loose 1e-3.
    EXPECT_NEAR(fmin<float>(0, 4, 1.0, derivative), kQuarticMin[0], 1e-3);
    for (auto &r : numtest::reports()) ADD_FAILURE() << r.code << " " << r.text;
    // the minimum at an end of the interval is that end, with a warning
    EXPECT_DOUBLE_EQ(fmin<double>(2.5, 4, 3.0, derivative), 2.5);
    // On [2.5, 4] the slope is positive, 6.25 at the left end, so the lower end is the minimum.
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_WARNING);
    EXPECT_EQ(numtest::reports()[0].code, 8004);
    numtest::reports().clear();
    // On [-1, 1.5] the quartic never rises, so the upper end wins. The guess 0 is the flat point
    // where the derivative vanishes, and the search must not settle there.
    EXPECT_DOUBLE_EQ(fmin<double>(-1, 1.5, 0.0, derivative), 1.5);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].code, 8005);
    numtest::reports().clear();
    // a guess outside the interval, an empty interval
    fmin<double>(0, 4, 5.0, derivative);
    // Both refused calls run before the check, so the reports must appear in call order: first the
    // guess 5 beyond 4, then the reversed ends.
    fmin<double>(4, 0, 1.0, derivative);
    ASSERT_EQ(numtest::reports().size(), 2u);
    EXPECT_EQ(numtest::reports()[0].code, 8003);
    EXPECT_EQ(numtest::reports()[1].code, 3061);
    numtest::reports().clear();
    (void)f;
  }
  double fo = 0, go = 0;
  fmin<double>(0, 4, 1.0, true, &fo, &go);
  // f is flat here, so an error of 1e-7 in x moves it by only about 1e-13, while the derivative
  // moves by 2e-6. The bound on go is therefore the stricter test of x.
  EXPECT_NEAR(fo, 2 - 3 * std::pow(2.25, 3) + std::pow(2.25, 4), 1e-12);
  EXPECT_NEAR(go, 0, 1e-6);
}

TEST_F(Minimize, OneVariableStopsOnTheAbortFlag) {
  List l;
  l.fixed(fun(quartic<double>)).fixed(jixnum_dbl(0)).fixed(jixnum_dbl(4)).opt(I(10010)).opt(jixnum_dbl(1));
  g_abort_after = 5;
  const jixnum_list *list = l.done();
  // The flag is set on a copy because done() gives a const list; the routine is then called
  // directly with that copy.
  jixnum_list with_flag = *list;
  with_flag.abort_flag = &g_abort;
  const jixnum_value v = imsl_20143(&with_flag);
  EXPECT_EQ(v.kind, JIXNUM_NONE);
  // The fifth evaluation raises the flag, so a count of exactly 5 shows that no further evaluation
  // followed it. Stopping this way yields no value and no report.
  EXPECT_EQ(g_calls, 5);
  EXPECT_TRUE(numtest::reports().empty());
}

// Minimises rosen from start and returns the point widened to double. Words in extra are appended
// after all other options.
template <class R>
std::vector<double> fminv(const double *start, int64_t n, bool gradient, std::vector<jixnum_word> extra = {}) {
  std::vector<R> x(static_cast<size_t>(n), R(-9)), guess(start, start + n), fv(1, R(-1));
  List l;
  l.fixed(fun(rosen<R>)).fixed(I(n)).opt(I(10260)).opt(ptr(x)).opt(I(11025)).opt(ptr(guess));
  if (std::is_same_v<R, double>) {
    // Static because the list refers to this vector after the block ends, when the routine is
    // called below.
    static std::vector<double> tol = {1e-9};
    l.opt(I(11028)).opt(ptr(tol));
  }
  l.opt(I(10113)).opt(I(2000)).opt(I(10114)).opt(I(200000)).opt(I(10103)).opt(I(20000)).opt(I(10116)).opt(ptr(fv));
  if (gradient) l.opt(I(10105)).opt(fun(rosen_g<R>));
  for (const jixnum_word &w : extra) l.opt(w);
  numtest::call(std::is_same_v<R, float> ? imsl_20146 : imsl_20147, l);
  return std::vector<double>(x.begin(), x.end());
}

TEST_F(Minimize, RosenbrockWithAndWithoutGradient) {
  const struct {
    int64_t n;
    const double *start, *min;
  } cases[] = {{2, kRosen2Start, kRosen2Min}, {10, kRosen10Start, kRosen10Min}};
  for (const auto &c : cases) {
    for (bool gradient : {true, false}) {
      SCOPED_TRACE(std::to_string(c.n) + (gradient ? " with gradient" : " by differences"));
      numtest::reports().clear();
      const auto x = fminv<double>(c.start, c.n, gradient);
      // Only the double run has to finish without reports; those of the float run are not
      // examined.
      EXPECT_TRUE(numtest::reports().empty()) << (numtest::reports().empty() ? "" : numtest::reports()[0].text);
      for (int64_t i = 0; i < c.n; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], c.min[i], 2e-5) << i;
      numtest::reports().clear();
      const auto xf = fminv<float>(c.start, c.n, gradient);
      // a single-precision objective resolves the valley's floor only so far
      for (int64_t i = 0; i < c.n; ++i)
        EXPECT_NEAR(xf[static_cast<size_t>(i)], c.min[i], gradient ? 2e-2 : 1e-1) << i;
    }
  }
}

TEST_F(Minimize, SeveralVariablesLimitsAndRefusals) {
  // the iteration limit: a warning and the best point so far
  std::vector<double> x(2, -9), guess(kRosen2Start, kRosen2Start + 2);
  List l;
  l.fixed(fun(rosen<double>))
      .fixed(I(2))
      .opt(I(10260))
      .opt(ptr(x))
      .opt(I(11025))
      .opt(ptr(guess))
      .opt(I(10113))
      .opt(I(3));
  l.opt(I(10105)).opt(fun(rosen_g<double>));
  numtest::call(imsl_20147, l);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_WARNING);
  EXPECT_EQ(numtest::reports()[0].code, 8017);
  // x was filled with -9, where the function is 100 * 90 * 90 + 100 = 810100, so this also tells
  // whether a point was written back.
  EXPECT_LT(rosen<double>(2, x.data()), rosen<double>(2, guess.data()));
  numtest::reports().clear();
  List z;
  z.fixed(fun(rosen<double>)).fixed(I(0)).opt(I(10260)).opt(ptr(x));
  numtest::call(imsl_20147, z);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 8020);
}

// Fits the three parameters to 12 points and returns them as double. The bounded routines take
// three more fixed arguments before the options. A supplied fvec must already have 12 elements,
// since ptr passes its size.
template <class R>
std::vector<double> nlin(const double *y, bool bounded, bool jacobian, std::vector<R> *fvec = nullptr) {
  g_y = y;
  std::vector<R> p(3, R(-9)), guess = {1, 1, 0}, lo(kExpLower, kExpLower + 3), hi(kExpUpper, kExpUpper + 3);
  std::vector<R> tol = {R(1e-12)};
  List l;
  l.fixed(fun(expfit<R>)).fixed(I(12)).fixed(I(3));
  if (bounded) l.fixed(I(0)).fixed(ptr(lo)).fixed(ptr(hi));
  l.opt(I(10260)).opt(ptr(p)).opt(I(11029)).opt(ptr(guess)).opt(I(10113)).opt(I(500)).opt(I(10103)).opt(I(5000));
  // 1e-12 is far below what float can resolve, so the single-precision fits keep the library's own
  // tolerances.
  if (std::is_same_v<R, double>) l.opt(I(11028)).opt(ptr(tol)).opt(I(11027)).opt(ptr(tol));
  if (jacobian) l.opt(I(10118)).opt(fun(expjac<R>));
  if (fvec) l.opt(I(10049)).opt(ptr(*fvec));
  const bool single = std::is_same_v<R, float>;
  numtest::call(bounded ? (single ? imsl_20417 : imsl_20418) : (single ? imsl_20148 : imsl_20149), l);
  return std::vector<double>(p.begin(), p.end());
}

TEST_F(Minimize, NonlinearLeastSquaresAgreeWithScipy) {
  const struct {
    const char *label;
    const double *y, *want;
    bool bounded;
    double tol;
  } cases[] = {
      {"bounds, one active", kExpY, kExpBounded, true, 1e-6},
      {"zero residual", kExpExactY, kExpZeroResidual, false, 1e-7},
      {"large residual", kExpBigY, kExpLargeResidual, false, 1e-5},
  };
  for (const auto &c : cases) {
    for (bool jacobian : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (jacobian ? ", Jacobian" : ", differences"));
      numtest::reports().clear();
      std::vector<double> fvec(12, -1);
      const auto p = nlin<double>(c.y, c.bounded, jacobian, &fvec);
      EXPECT_TRUE(numtest::reports().empty()) << (numtest::reports().empty() ? "" : numtest::reports()[0].text);
      // The tolerance is absolute for small parameters and relative for large ones: with tol 1e-6,
      // a wanted value of 3 allows 4e-6.
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[j], c.want[j], c.tol * (1 + std::fabs(c.want[j]))) << j;
      // The returned residuals must belong to the returned parameters; values left from an earlier
      // trial point would fail here.
      for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(fvec[i], p[0] * std::exp(-p[1] * kExpT[i]) + p[2] - c.y[i], 1e-12) << i;
      // The case is recognised by its data pointer. The bound is one-sided, so a cost lower than
      // the oracle's passes too.
      if (c.y == kExpBigY) {
        double cost = 0;
        for (double r : fvec) cost += 0.5 * r * r;
        EXPECT_LE(cost, kExpLargeCost[0] * (1 + 1e-9));
      }
      const auto pf = nlin<float>(c.y, c.bounded, jacobian);
      if (c.y == kExpBigY) {
        // flat in single precision: the cost is what must agree
        double cost = 0;
        for (int i = 0; i < 12; ++i) cost += 0.5 * std::pow(pf[0] * std::exp(-pf[1] * kExpT[i]) + pf[2] - c.y[i], 2);
        EXPECT_NEAR(cost, kExpLargeCost[0], 1e-4 * kExpLargeCost[0]);
      } else {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(pf[j], c.want[j], 5e-3 * (1 + std::fabs(c.want[j]))) << j;
      }
    }
  }
}

TEST_F(Minimize, LeastSquaresRefusals) {
  // Only the second pair is crossed, lower 0 against upper -1; the other two are valid intervals.
  std::vector<double> p(3), lo = {0, 0, 0}, hi = {1, -1, 1};
  const struct {
    const char *label;
    int64_t m, n;
    bool bounded;
    int64_t code;
  } cases[] = {{"n = 0", 12, 0, false, 8020}, {"m < n", 2, 3, false, 8056}, {"crossed bounds", 12, 3, true, 8086}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    numtest::reports().clear();
    List l;
    l.fixed(fun(expfit<double>)).fixed(I(c.m)).fixed(I(c.n));
    if (c.bounded) l.fixed(I(0)).fixed(ptr(lo)).fixed(ptr(hi));
    l.opt(I(10260)).opt(ptr(p));
    numtest::call(c.bounded ? imsl_20418 : imsl_20149, l);
    // An assertion that stops the test, because the next line indexes the first report.
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].code, c.code);
  }
}

}  // namespace
