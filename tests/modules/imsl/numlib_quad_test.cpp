// The quadrature family of the math library against oracle/quad_oracle.py
// (scipy.integrate.quad with its weights, dblquad, mpmath.quad, the Gauss
// rules of numpy.polynomial and scipy.special, mpmath.diff): every
// integration mode, the tail's outputs and failures, cubature and
// quasi-Monte Carlo over hyper-rectangles, the Faure generator, Gauss
// rules with fixed points and user recurrences, derivatives and smoothing.
#include <algorithm>
#include <functional>

#include "faure.hpp"
#include "numlib_support.hpp"

namespace {

#include "oracle/quad_oracle_table.inc"

using numtest::List;
using numtest::reports;

// Wraps an integer as an argument word. Selector codes, counts and limits pass through here, while
// tolerances and bounds go through D or F, so the helper used decides the type the export sees.
jixnum_word I(int64_t i) { return jixnum_int(i); }
jixnum_word D(double d) { return jixnum_dbl(d); }
jixnum_word F(float f) { return jixnum_flt(f); }
// The word refers to the vector's own storage: results are read back from the vector after the
// call. The vector must therefore outlive the call and must not be resized once its word is made.
template <class T> jixnum_word ptr(std::vector<T> &v) { return numtest::words::ptr(v); }
// The cast drops the callback's signature, so the compiler cannot tell a wrong pairing. A float
// callback must go with a single-precision export and a double one with a double export; calling
// through a mismatched type is undefined behaviour.
template <class Fn> jixnum_word fun(Fn *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }
// Stands for an output that is not wanted: a null address with undefined type and zero elements.
jixnum_word null_ptr() { return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0); }

// Bumped by one() and log_sqrt() but by none of the other integrands, so a test that counts
// evaluations has to use one of those two and reset this first.
int g_evals = 0;
double one(double) { return ++g_evals, 1.0; }
// Unbounded at x = 0 yet integrable: over [0, 1] the integral is -4. That makes it the test for
// adaptive subdivision and, for QNG, a case that fails.
double log_sqrt(double x) { return ++g_evals, std::log(x) / std::sqrt(x); }
double sin_d(double x) { return std::sin(x); }
// std::sin picks its float overload here, so the value stays in single precision.
float sin_f(float x) { return std::sin(x); }
// Singular where x^2 is 1 or 2, which on [0, 3] means x = 1 and x = sqrt(2). Those are the two
// break points handed to the qagp case.
double log_abs(double x) { return x * x * x * std::log(std::fabs((x * x - 1) * (x * x - 2))); }
double exp_d(double x) { return std::exp(x); }
double lorentz(double x) { return 1 / (1 + x * x); }
double exp_over_x(double x) { return std::exp(-x) / x; }
// Serves twice: as the integrand f(x) = x of the oscillatory cases and as the upper curve y = x of
// the two-dimensional ones.
double identity(double x) { return x; }
double inverse(double x) { return 1 / x; }
double exp_neg(double x) { return std::exp(-x); }
// The shift by 1e-9 keeps the division finite at x = 0, where the argument of the sine reaches
// 1e9. The fast oscillation near that end cannot be resolved by one subinterval.
double erratic(double x) { return std::sin(1 / (x + 1e-9)) / (x + 1e-9); }
double product(double x, double y) { return x * y; }
double sum_xy(double x, double y) { return x + y; }
double zero_fn(double) { return 0; }
double square(double x) { return x * x; }

// The tail T with the outputs given.
void tail(List &l, double errabs, double errrel, int64_t limit, std::vector<int32_t> *nsub = nullptr,
          std::vector<double> *nevals = nullptr, std::vector<double> *errest = nullptr) {
  // Options travel as a selector word followed by its value, so the order within a pair matters. A
  // limit of 0 does not mean "no subdivision": TailOutputsCountTheWork passes 0 and expects more
  // than one subinterval.
  l.opt(I(10010)).opt(D(errabs)).opt(I(10011)).opt(D(errrel)).opt(I(10021)).opt(I(limit));
  // The three output options are sent even when unwanted, with a null word as value, so the tail
  // has the same shape for every caller.
  l.opt(I(10022)).opt(nsub ? ptr(*nsub) : null_ptr());
  l.opt(I(10023)).opt(nevals ? ptr(*nevals) : null_ptr());
  l.opt(I(10020)).opt(errest ? ptr(*errest) : null_ptr());
}

// Adds nothing to NumlibTest; it exists so that TEST_F groups these tests under the suite name
// Quad.
class Quad : public numtest::NumlibTest {};

// Each row appends its fixed words in the order the export reads them: integrand, limits, then
// what the mode needs (selector, exponents, frequency, pole or bounding curves). The options must
// come after them, so the loop calls c.fixed before adding the rule and the tail.
TEST_F(Quad, EveryModeMatchesTheOracle) {
  // The qagp lambda captures this vector by reference, so it has to live until the loop over the
  // cases has finished.
  std::vector<double> breaks = {std::sqrt(2.0), 1.0};  // any order
  const struct {
    const char *label;
    jixnum_export fn;
    std::function<void(List &)> fixed;
    // The tolerance is relative: the loop multiplies it by |want|, so 1e-13 against 2.0 allows
    // 2e-13. A row with want equal to 0 would demand an exact result.
    double want, tol;
    // -1 leaves option 10019 out. 0 is different: it is sent to the export, and the "qag default
    // rule" row relies on that.
    int64_t rule = -1;
  } cases[] = {
      {"qags log/sqrt", imsl_20093, [](List &l) { l.fixed(fun(log_sqrt)).fixed(D(0)).fixed(D(1)); }, kQagsLogSqrt,
       1e-12},
      {"qag rule 1", imsl_20089, [](List &l) { l.fixed(fun(sin_d)).fixed(D(0)).fixed(D(M_PI)); }, 2.0, 1e-13, 1},
      {"qag rule 6", imsl_20089, [](List &l) { l.fixed(fun(sin_d)).fixed(D(0)).fixed(D(M_PI)); }, 2.0, 1e-13, 6},
      {"qag default rule", imsl_20089, [](List &l) { l.fixed(fun(sin_d)).fixed(D(0)).fixed(D(M_PI)); }, 2.0, 1e-13,
       0},
      {"qagp", imsl_20091,
       [&](List &l) { l.fixed(fun(log_abs)).fixed(D(0)).fixed(D(3)).fixed(I(2)).fixed(ptr(breaks)); }, kQagpLogAbs,
       1e-12},
      {"qaws plain", imsl_20099,
       [](List &l) { l.fixed(fun(exp_d)).fixed(D(0)).fixed(D(1)).fixed(I(1)).fixed(D(-0.5)).fixed(D(0.3)); }, kQaws1,
       1e-12},
      {"qaws log(x-a)", imsl_20099,
       [](List &l) { l.fixed(fun(exp_d)).fixed(D(0)).fixed(D(1)).fixed(I(2)).fixed(D(-0.5)).fixed(D(0.3)); }, kQaws2,
       1e-12},
      {"qaws log(b-x)", imsl_20099,
       [](List &l) { l.fixed(fun(exp_d)).fixed(D(0)).fixed(D(1)).fixed(I(3)).fixed(D(-0.5)).fixed(D(0.3)); }, kQaws3,
       1e-12},
      {"qaws both logs", imsl_20099,
       [](List &l) { l.fixed(fun(exp_d)).fixed(D(0)).fixed(D(1)).fixed(I(4)).fixed(D(-0.5)).fixed(D(0.3)); }, kQaws4,
       1e-12},
      {"qaws x^-1/2 log x", imsl_20099,
       [](List &l) { l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(I(2)).fixed(D(-0.5)).fixed(D(0)); },
       kQawsSqrtLog, 1e-13},
      {"qagi both ends", imsl_20095, [](List &l) { l.fixed(fun(lorentz)).fixed(D(0)).fixed(I(5)); }, kQagiBoth,
       1e-12},
      {"qagi upper", imsl_20095, [](List &l) { l.fixed(fun(exp_over_x)).fixed(D(1)).fixed(I(6)); }, kQagiUpper,
       1e-12},
      {"qagi lower", imsl_20095, [](List &l) { l.fixed(fun(exp_d)).fixed(D(0)).fixed(I(7)); }, kQagiLower, 1e-12},
      {"qawo cos", imsl_20097,
       [](List &l) { l.fixed(fun(identity)).fixed(D(0)).fixed(D(2)).fixed(I(8)).fixed(D(10)); }, kQawoCos, 1e-12},
      {"qawo sin", imsl_20097,
       [](List &l) { l.fixed(fun(identity)).fixed(D(0)).fixed(D(2)).fixed(I(9)).fixed(D(10)); }, kQawoSin, 1e-12},
      {"qawc 1/(x-c)", imsl_20105, [](List &l) { l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(D(0.3)); },
       kQawcInverse, 1e-12},
      {"qawc e^x/(x-c)", imsl_20105, [](List &l) { l.fixed(fun(exp_d)).fixed(D(0)).fixed(D(1)).fixed(D(0.5)); },
       kQawcExp, 1e-12},
      {"mode 9 triangle", imsl_20109,
       [](List &l) { l.fixed(fun(product)).fixed(D(0)).fixed(D(1)).fixed(fun(zero_fn)).fixed(fun(identity)); },
       kTriangle, 1e-12},
      {"mode 9 lens", imsl_20109,
       [](List &l) { l.fixed(fun(sum_xy)).fixed(D(0)).fixed(D(1)).fixed(fun(square)).fixed(fun(identity)); }, kLens,
       1e-12},
  };
  for (const auto &c : cases) {
    // Without this, a report raised by one row would be charged to the rows after it.
    reports().clear();
    List l;
    c.fixed(l);
    if (c.rule >= 0) l.opt(I(10019)).opt(I(c.rule));
    // With the absolute tolerance at 0, the relative tolerance of 1e-13 alone sets the accuracy
    // asked for.
    tail(l, 0, 1e-13, 500);
    const jixnum_value v = numtest::call(c.fn, l);
    // The kind says which member of the value was filled, so it is checked before v.v.d is read.
    ASSERT_EQ(v.kind, JIXNUM_DBL) << c.label;
    EXPECT_NEAR(v.v.d, c.want, c.tol * std::fabs(c.want)) << c.label;
    for (const auto &r : reports()) ADD_FAILURE() << c.label << ": " << r.code << " " << r.text;
  }
  // Fourier integrals (absolute tolerance only) and QNG's own tail.
  const struct {
    // Integrals from a to infinity of f times a sine (selector 9) or cosine (selector 8) of omega
    // x. The second row can be checked by hand: e^-x cos 2x from 0 integrates to 1 / (1 + 4) =
    // 0.2.
    double (*f)(double);
    double a, omega, want;
    int64_t sel;
  } fourier[] = {{inverse, 1, 1, kQawfSinc, 9}, {exp_neg, 0, 2, kQawfExpCos, 8}};
  for (const auto &c : fourier) {
    // Filled with -1 so that the exact 0.0 expected in the last slot proves the export wrote the
    // unused entries rather than left them alone.
    std::vector<double> cycles(60, -1), nevals(1), errest(1);
    List l;
    l.fixed(fun(c.f)).fixed(D(c.a)).fixed(I(c.sel)).fixed(D(c.omega));
    l.opt(I(10276)).opt(ptr(cycles)).opt(I(10275)).opt(I(0)).opt(I(10271)).opt(I(0));
    l.opt(I(10010)).opt(D(1e-13)).opt(I(10021)).opt(I(0)).opt(I(10023)).opt(ptr(nevals));
    l.opt(I(10020)).opt(ptr(errest));
    const jixnum_value v = numtest::call(imsl_20101, l);
    EXPECT_NEAR(v.v.d, c.want, 1e-11) << c.want;
    EXPECT_GT(nevals[0], 0);
    EXPECT_GT(cycles[0], 0);     // the first cycle's estimate
    EXPECT_EQ(cycles[59], 0.0);  // cycles not used
    // The streamed message is evaluated only when the expectation fails, that is when a report
    // exists, so indexing element 0 does not touch an empty list.
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
  }
  std::vector<double> errest(1, -1);
  List q;
  // The options are written out instead of calling tail(), because this export rejects the
  // subinterval limit 10021 that tail() always sends; FailuresBecomeLibraryErrors checks that
  // rejection.
  q.fixed(fun(exp_d)).fixed(D(0)).fixed(D(1)).opt(I(10010)).opt(D(0)).opt(I(10011)).opt(D(1e-12));
  q.opt(I(10020)).opt(ptr(errest));
  EXPECT_NEAR(numtest::call(imsl_20103, q).v.d, kQngExp, 1e-14);
  EXPECT_GE(errest[0], 0);
  EXPECT_LT(errest[0], 1e-10);
  // Single precision: FLT words in and out.
  List s;
  s.fixed(fun(sin_f)).fixed(F(0)).fixed(F(static_cast<float>(M_PI)));
  // tail() sends its tolerances as double words even to this single-precision export. Zeros for
  // both tolerances and the limit must be accepted without a report.
  tail(s, 0, 0, 0);
  const jixnum_value vs = numtest::call(imsl_20092, s);
  ASSERT_EQ(vs.kind, JIXNUM_FLT);
  EXPECT_NEAR(vs.v.f, 2.0f, 2e-5);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Quad, TailOutputsCountTheWork) {
  // The -1 start values are ones a successful run cannot produce, so the checks below also show
  // that the outputs were written.
  std::vector<int32_t> nsub(1, -1);
  std::vector<double> nevals(1, -1), errest(1, -1);
  g_evals = 0;
  List l;
  l.fixed(fun(log_sqrt)).fixed(D(0)).fixed(D(1));
  tail(l, 0, 1e-10, 0, &nsub, &nevals, &errest);
  numtest::call(imsl_20093, l);
  EXPECT_GT(nsub[0], 1);  // the singularity needs subdivision
  EXPECT_EQ(nevals[0], g_evals);
  // Reaching nsub intervals takes nsub - 1 bisections, and each evaluates two new halves, so 1 + 2
  // (nsub - 1) = 2 nsub - 1 intervals are evaluated in total. With nsub = 3 that is 5 intervals
  // and 105 points.
  EXPECT_EQ(nevals[0], 21.0 * (2 * nsub[0] - 1));  // 21 points per interval, bisections
  EXPECT_GT(errest[0], 0);
  // The integral has magnitude 4, so the relative tolerance of 1e-10 permits an absolute error of
  // 4e-10.
  EXPECT_LT(errest[0], 1e-10 * 4);
}

TEST_F(Quad, FailuresBecomeLibraryErrors) {
  // Builds one QAGS call from bare numbers for the rows that differ just in tolerances or limit.
  // The rows ignore the returned value, since what they check is the report left behind.
  auto qags = [](double (*f)(double), double a, double b, double errabs, double errrel, int64_t limit) {
    List l;
    l.fixed(fun(f)).fixed(D(a)).fixed(D(b));
    tail(l, errabs, errrel, limit);
    return numtest::call(imsl_20093, l).v.d;
  };
  const struct {
    const char *label;
    std::function<void()> run;
    int64_t type, code;
  } cases[] = {
      {"limit of one subinterval", [&] { qags(erratic, 0, 1, 0, 1e-12, 1); }, JIXNUM_ERR_WARNING, 4007},
      {"negative errabs", [&] { qags(sin_d, 0, 1, -1, 0, 0); }, JIXNUM_ERR_TERMINAL, 4003},
      {"negative errrel", [&] { qags(sin_d, 0, 1, 0, -1, 0); }, JIXNUM_ERR_TERMINAL, 4004},
      {"negative limit", [&] { qags(sin_d, 0, 1, 0, 0, -2); }, JIXNUM_ERR_TERMINAL, 4001},
      {"qng on a singularity",
       [] {
         // QNG applies fixed rules without subdividing, so it cannot reach 1e-12 against the
         // singularity at 0. QAGS integrates the same function successfully in the earlier tests.
         List l;
         l.fixed(fun(log_sqrt)).fixed(D(0)).fixed(D(1)).opt(I(10010)).opt(D(0)).opt(I(10011)).opt(D(1e-12));
         numtest::call(imsl_20103, l);
       },
       JIXNUM_ERR_WARNING, 4009},
      {"rule 7",
       [] {
         List l;
         l.fixed(fun(sin_d)).fixed(D(0)).fixed(D(1)).opt(I(10019)).opt(I(7));
         numtest::call(imsl_20089, l);
       },
       JIXNUM_ERR_TERMINAL, 4002},
      {"qaws selector 0",
       [] {
         // The accepted selectors for this export are 1 to 4, as the oracle test uses them; 0 lies
         // just below that range.
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(I(0)).fixed(D(0)).fixed(D(0));
         numtest::call(imsl_20099, l);
       },
       JIXNUM_ERR_TERMINAL, 4015},
      {"qaws alpha -1",
       [] {
         // The weight (x - a)^alpha is integrable only for alpha > -1, so -1 is the first value
         // that has to be refused. The next row does the same for beta at the other end.
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(I(1)).fixed(D(-1)).fixed(D(0));
         numtest::call(imsl_20099, l);
       },
       JIXNUM_ERR_FATAL, 4021},
      {"qaws beta -2",
       [] {
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(I(1)).fixed(D(0)).fixed(D(-2));
         numtest::call(imsl_20099, l);
       },
       JIXNUM_ERR_FATAL, 4022},
      {"qaws b below a",
       [] {
         List l;
         l.fixed(fun(one)).fixed(D(1)).fixed(D(0)).fixed(I(1)).fixed(D(0)).fixed(D(0));
         numtest::call(imsl_20099, l);
       },
       JIXNUM_ERR_FATAL, 4023},
      {"qagi selector 8",
       [] {
         // The selector is valid for the oscillatory exports but not here, where 5, 6 and 7 choose
         // the infinite range. The code is the same 4015 as for the bad qaws selector.
         List l;
         l.fixed(fun(lorentz)).fixed(D(0)).fixed(I(8));
         numtest::call(imsl_20095, l);
       },
       JIXNUM_ERR_TERMINAL, 4015},
      {"qawc c at a",
       [] {
         // A principal value needs the pole strictly inside the interval, so that the two sides
         // can cancel. A pole on either end is refused, with a separate code for each end.
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(D(0));
         numtest::call(imsl_20105, l);
       },
       JIXNUM_ERR_FATAL, 4024},
      {"qawc c at b",
       [] {
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(D(1));
         numtest::call(imsl_20105, l);
       },
       JIXNUM_ERR_FATAL, 4025},
      {"break point outside",
       [] {
         // The vector is local to the lambda, which also makes the call, so its storage is still
         // there when the export reads the word.
         std::vector<double> p = {2.0};
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).fixed(I(1)).fixed(ptr(p));
         numtest::call(imsl_20091, l);
       },
       JIXNUM_ERR_FATAL, 4013},
      {"an option of another mode",
       [] {
         List l;
         l.fixed(fun(one)).fixed(D(0)).fixed(D(1)).opt(I(10021)).opt(I(5));
         numtest::call(imsl_20103, l);
       },
       JIXNUM_ERR_TERMINAL, 103},
  };
  for (const auto &c : cases) {
    reports().clear();
    c.run();
    // Exactly one report is required: none would mean the fault went unnoticed, two that it was
    // told twice. The assertion also protects the reads of element 0 below.
    ASSERT_EQ(reports().size(), 1u) << c.label;
    EXPECT_EQ(reports()[0].type, c.type) << c.label;
    EXPECT_EQ(reports()[0].code, c.code) << c.label << ": " << reports()[0].text;
  }
}

// A set abort flag ends the integration after the evaluation that saw it,
// reporting nothing and writing no output.
TEST_F(Quad, AbortFlagStopsTheIntegration) {
  volatile int32_t flag = 1;
  std::vector<double> errest(1, -7);
  List l;
  l.fixed(fun(one)).fixed(D(0)).fixed(D(1));
  tail(l, 0, 1e-10, 0, nullptr, nullptr, &errest);
  const jixnum_list *list = l.done();
  // The flag has to sit on the very list the export receives, so the test finishes the list
  // itself, casts away const to set the field and calls the export directly instead of through
  // numtest::call.
  const_cast<jixnum_list *>(list)->abort_flag = &flag;
  g_evals = 0;
  imsl_20093(list);
  // The flag is already set on entry, so a count of 1 shows it is looked at after an evaluation
  // and before the next. The -7 left in errest shows that no output was written.
  EXPECT_EQ(g_evals, 1);
  EXPECT_EQ(errest[0], -7);
  EXPECT_TRUE(reports().empty());
}

// Despite its name it works for any dimension n: the product of exp(-x_i^2) over the coordinates.
double gauss5(int64_t n, double *x) {
  double s = 0;
  for (int64_t i = 0; i < n; ++i) s += x[i] * x[i];
  return std::exp(-s);
}
// Ignores the dimension and reads two coordinates, so it must not be used with n below 2.
double poly2(int64_t, double *x) { return x[0] * x[1] * x[1]; }
// Widens the point into a temporary vector, which lives until the whole expression is evaluated,
// so the pointer passed to gauss5 stays valid during the call.
float gauss5_f(int64_t n, float *x) { return static_cast<float>(gauss5(n, std::vector<double>(x, x + n).data())); }

// Runs the hyper-rectangle export on [0, 1]^(n-1) x [0, hi_last].
double hyper(jixnum_export fn, double (*f)(int64_t, double *), int64_t n, double hi_last, double tol,
             double *errest_out, double max_evals = 0, int64_t base = 0, int64_t skip = -1) {
  // These options take addresses, so scalars are held in one-element vectors that last until the
  // call returns. The estimate starts at -1 to tell an unwritten output from a real one.
  std::vector<double> lo(n, 0.0), hi(n, 1.0), ea(1, tol), er(1, tol), est(1, -1), me(1, max_evals);
  std::vector<int32_t> b(1, static_cast<int32_t>(base));
  std::vector<int64_t> sk(1, skip);
  hi[n - 1] = hi_last;
  List l;
  l.fixed(fun(f)).fixed(I(n)).fixed(ptr(lo)).fixed(ptr(hi));
  l.opt(I(11035)).opt(ptr(ea)).opt(I(11036)).opt(ptr(er)).opt(I(10020)).opt(ptr(est));
  // A zero max_evals or base means the option is left out. For skip the mark is any negative
  // value, because 0 is itself a count one can ask for.
  if (max_evals > 0) l.opt(I(10277)).opt(ptr(me));
  if (base) l.opt(I(12100)).opt(ptr(b));
  // The skip count is a 64-bit integer, so its word is built by hand with the matching type and a
  // length of 1.
  if (skip >= 0) l.opt(I(12101)).opt(jixnum_ptr(sk.data(), JIXNUM_T_LONG64, 1));
  const double v = numtest::call(fn, l).v.d;
  if (errest_out) *errest_out = est[0];
  return v;
}

TEST_F(Quad, HyperRectangles) {
  double est = 0;
  // Genz-Malik: degree 7 is exact for x y^2; the Gaussian to its estimate.
  EXPECT_NEAR(hyper(imsl_20107, poly2, 2, 2, 1e-12, &est), kPoly2, 1e-14);
  // The integrand factorises, so the value is the fifth power of the integral of exp(-x^2) over
  // [0, 1]: 0.746824^5, about 0.2323.
  EXPECT_NEAR(hyper(imsl_20107, gauss5, 5, 1, 1e-8, &est), kGauss5, 1e-8);
  EXPECT_LE(est, 1e-8);
  EXPECT_TRUE(reports().empty());
  // Single precision.
  std::vector<float> lo(5, 0.f), hi(5, 1.f);
  List l;
  l.fixed(fun(gauss5_f)).fixed(I(5)).fixed(ptr(lo)).fixed(ptr(hi));
  const jixnum_value vs = numtest::call(imsl_20106, l);
  ASSERT_EQ(vs.kind, JIXNUM_FLT);
  EXPECT_NEAR(vs.v.f, kGauss5, 1e-3 * kGauss5);
  // Too few evaluations: the warning, the best estimate returned.
  reports().clear();
  // One Genz-Malik application in five dimensions takes 2^5 + 2*25 + 2*5 + 1 = 93 points, more
  // than the cap of 10. A usable estimate is still expected along with the warning.
  const double rough = hyper(imsl_20107, gauss5, 5, 1, 1e-14, &est, 10);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4031);
  EXPECT_EQ(reports()[0].type, JIXNUM_ERR_WARNING);
  EXPECT_NEAR(rough, kGauss5, 1e-3);
  EXPECT_GT(est, 0);
  reports().clear();
  hyper(imsl_20107, gauss5, 21, 1, 1e-3, &est);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4028);
}

TEST_F(Quad, QuasiMonteCarloWithinItsEstimate) {
  double est = -1;
  const double v = hyper(imsl_20698, gauss5, 5, 1, 1e-5, &est);
  EXPECT_TRUE(reports().empty());
  EXPECT_GT(est, 0);
  EXPECT_LE(est, 1e-5);
  // The estimate is not a strict bound on the error of a quasi-random sum, hence the factor of 5.
  EXPECT_LE(std::fabs(v - kGauss5), 5 * est);
  // Another base and skip: other points, the same integral.
  double est2 = -1;
  const double v2 = hyper(imsl_20698, gauss5, 5, 1, 1e-5, &est2, 0, 7, 100);
  // Differing results prove that base 7 and skip 100 reached the generator; had the options been
  // ignored, both runs would agree exactly.
  EXPECT_NE(v, v2);
  EXPECT_LE(std::fabs(v2 - kGauss5), 5 * est2);
  // A base that is not a prime at least the dimension.
  for (int64_t base : {4, 3}) {
    // In five dimensions 4 fails as a composite and 3, though prime, as smaller than the
    // dimension.
    reports().clear();
    hyper(imsl_20698, gauss5, 5, 1, 1e-5, &est, 0, base);
    ASSERT_EQ(reports().size(), 1u) << base;
    EXPECT_EQ(reports()[0].code, 109);
  }
}

TEST_F(Quad, FaurePointsFollowThePascalMatrix) {
  using jixnum::FaureSequence;
  // Base 3, two coordinates: (radical inverse of k, of C k) from k = 1.
  FaureSequence s(2, 3, 1);
  // For k = 3 the base-3 digits, lowest first, are (0, 1), giving 1/9. The Pascal matrix turns
  // them into (0 + 1, 1), giving 1/3 + 1/9 = 4/9. For k = 5 the digits (2, 1) become (3 mod 3, 1)
  // = (0, 1), hence 7/9 and 1/9.
  const double want[][2] = {
      {1. / 3, 1. / 3}, {2. / 3, 2. / 3}, {1. / 9, 4. / 9}, {4. / 9, 7. / 9}, {7. / 9, 1. / 9}};
  for (const auto &w : want) {
    double x[2];
    s.next(x);
    EXPECT_NEAR(x[0], w[0], 1e-15);
    EXPECT_NEAR(x[1], w[1], 1e-15);
  }
  // The index names the next point to produce: started at 1, it stands at 6 after five calls.
  EXPECT_EQ(s.index, 6);
  // Both counts are the largest m with base^m below 2^31: 2^30 fits and 2^31 does not; 3^19 =
  // 1162261467 fits and 3^20 does not.
  EXPECT_EQ(FaureSequence::digit_count(2), 30);
  EXPECT_EQ(FaureSequence::digit_count(3), 19);
  const struct {
    int64_t d, prime;
  } primes[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 5}, {8, 11}, {14, 17}, {20, 23}};
  for (const auto &p : primes) EXPECT_EQ(FaureSequence::smallest_prime_at_least(p.d), p.prime) << p.d;
  EXPECT_FALSE(FaureSequence::usable_base(5, 3));
  EXPECT_FALSE(FaureSequence::usable_base(3, 9));
  EXPECT_TRUE(FaureSequence::usable_base(3, 3));
  // Every b^m consecutive points from 0 fill the b^m cells of each axis once.
  FaureSequence t(3, 3, 0);
  std::vector<int> cells(27 * 3, 0);
  for (int k = 0; k < 27; ++k) {
    double x[3];
    t.next(x);
    // Coordinates are multiples of 1/27, and the product with 27 may round to just under an
    // integer. The 1e-9 stops such a point from being truncated into the cell below.
    for (int j = 0; j < 3; ++j) ++cells[j * 27 + static_cast<int>(x[j] * 27 + 1e-9)];
  }
  // A minimum and a maximum of 1 together say that no cell was missed and none was hit twice.
  EXPECT_EQ(*std::min_element(cells.begin(), cells.end()), 1);
  EXPECT_EQ(*std::max_element(cells.begin(), cells.end()), 1);
}

// GQUAD in double: weights and points of n points with the options given.
void rule(int64_t n, std::vector<double> &w, std::vector<double> &x, const std::function<void(List &)> &opts) {
  // Sizing comes before the words are made, since assign may move the storage. The -99 marks
  // entries the export did not fill.
  w.assign(n, -99);
  x.assign(n, -99);
  List l;
  l.fixed(I(n)).fixed(ptr(w)).fixed(ptr(x));
  opts(l);
  numtest::call(imsl_20111, l);
}

TEST_F(Quad, GaussRulesMatchTheOracle) {
  // Option 11014 takes a pair of exponents. Jacobi is chosen by giving that option alone, while
  // Laguerre also needs its family selector.
  std::vector<double> ab = {0.3, -0.4}, alpha = {0.5, 0};
  const struct {
    const char *label;
    const double *points, *weights;
    std::function<void(List &)> opts;
  } families[] = {
      {"Legendre", kLegendrePoints, kLegendreWeights, [](List &) {}},
      {"Chebyshev I", kCheb1Points, kCheb1Weights, [](List &l) { l.opt(I(10240)); }},
      {"Chebyshev II", kCheb2Points, kCheb2Weights, [](List &l) { l.opt(I(10241)); }},
      {"Hermite", kHermitePoints, kHermiteWeights, [](List &l) { l.opt(I(10242)); }},
      {"Laguerre", kLaguerrePoints, kLaguerreWeights,
       [&](List &l) { l.opt(I(10243)).opt(I(11014)).opt(ptr(alpha)); }},
      {"Jacobi", kJacobiPoints, kJacobiWeights, [&](List &l) { l.opt(I(11014)).opt(ptr(ab)); }},
  };
  for (const auto &fam : families) {
    // The oracle tables hold the rules of the different sizes back to back; this is the offset
    // where the current size begins, advanced by n after each rule.
    size_t at = 0;
    for (double dn : kRuleSizes) {
      const int64_t n = static_cast<int64_t>(dn);
      std::vector<double> w, x;
      rule(n, w, x, fam.opts);
      double wmax = 0, xmax = 0;
      for (int64_t i = 0; i < n; ++i)
        wmax = std::max(wmax, fam.weights[at + i]), xmax = std::max(xmax, std::fabs(fam.points[at + i]));
      for (int64_t i = 0; i < n; ++i) {
        // Golub-Welsch: points to the eigenvalue accuracy, small weights to
        // an accuracy relative to the largest.
        EXPECT_NEAR(x[i], fam.points[at + i], 2e-13 * std::max(xmax, 1.0)) << fam.label << " n=" << n << " i=" << i;
        // Scaled by the largest weight because the outermost Hermite and Laguerre weights are
        // tiny, and a relative check on each would ask more than the eigenvalue method gives.
        EXPECT_NEAR(w[i], fam.weights[at + i], 1e-12 * wmax) << fam.label << " n=" << n << " i=" << i;
      }
      at += static_cast<size_t>(n);
    }
  }
  EXPECT_TRUE(reports().empty()) << reports()[0].text;
  // Single precision.
  std::vector<float> wf(5), xf(5);
  List lf;
  lf.fixed(I(5)).fixed(ptr(wf)).fixed(ptr(xf));
  numtest::call(imsl_20110, lf);
  // The offset 6 must equal the sum of the sizes listed before 5 in kRuleSizes, so changing that
  // list moves the row read here.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(xf[i], kLegendrePoints[6 + i], 1e-6);
}

TEST_F(Quad, FixedPointsAndUserRecurrences) {
  // Lobatto on [-1, 1] with n points integrates x^k exactly up to 2n - 3;
  // Radau with one end up to 2n - 2.
  std::vector<double> two(1, 2), one_(1, 1), ends = {-1, 1}, left = {-1};
  for (int64_t n : {3, 6, 10}) {
    for (bool lobatto : {true, false}) {
      std::vector<double> w, x;
      rule(n, w, x,
           [&](List &l) { l.opt(I(11013)).opt(ptr(lobatto ? two : one_)).opt(ptr(lobatto ? ends : left)); });
      EXPECT_NEAR(x[0], -1, 1e-13) << n;
      if (lobatto) {
        EXPECT_NEAR(x[n - 1], 1, 1e-13) << n;
      }
      // A free n-point rule is exact to degree 2n - 1, and each prescribed point costs one degree.
      // For n = 3 that gives 3 with both ends fixed and 4 with one.
      const int64_t top = lobatto ? 2 * n - 3 : 2 * n - 2;
      for (int64_t k = 0; k <= top; ++k) {
        double s = 0;
        for (int64_t i = 0; i < n; ++i) s += w[i] * std::pow(x[i], static_cast<double>(k));
        // Over [-1, 1] odd powers integrate to 0 and even ones to 2 / (k + 1), so k = 4 gives 0.4.
        // At a zero node std::pow(0, 0) is 1, which keeps the k = 0 sum right.
        EXPECT_NEAR(s, k % 2 ? 0.0 : 2.0 / (k + 1), 1e-13)
            << (lobatto ? "Lobatto" : "Radau") << " n=" << n << " k=" << k;
      }
    }
  }
  // Legendre's own recurrence given by the user, symmetric and general.
  std::vector<double> a(8, 0.0), b(8);
  // b[0] is the total weight, 2 for [-1, 1]; after it come 1/3, 4/15 and so on. The 4.0 makes the
  // division a floating-point one.
  for (int j = 0; j < 8; ++j) b[j] = j == 0 ? 2.0 : j * j / (4.0 * j * j - 1);
  std::vector<double> w1, x1, w2, x2, w3, x3;
  rule(8, w1, x1, [](List &) {});
  rule(8, w2, x2, [&](List &l) { l.opt(I(11015)).opt(ptr(b)); });
  rule(8, w3, x3, [&](List &l) { l.opt(I(11016)).opt(ptr(a)).opt(ptr(b)); });
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(x2[i], x1[i], 1e-15);
    EXPECT_NEAR(w2[i], w1[i], 1e-15);
    EXPECT_NEAR(x3[i], x1[i], 1e-15);
    EXPECT_NEAR(w3[i], w1[i], 1e-15);
  }
  EXPECT_TRUE(reports().empty());
  // Faults.
  std::vector<double> three(1, 3), bad_b = {2, 0.3, -1, 0.2}, zero4(4, 0.0), bad_ab = {-1, 0};
  const struct {
    const char *label;
    int64_t n;
    std::function<void(List &)> opts;
    int64_t code;
  } faults[] = {
      {"no points", 0, [](List &) {}, 4027},
      {"three fixed points", 5, [&](List &l) { l.opt(I(11013)).opt(ptr(three)).opt(ptr(ends)); }, 4035},
      {"as many points as fixed", 2, [&](List &l) { l.opt(I(11013)).opt(ptr(two)).opt(ptr(ends)); }, 4036},
      {"negative recurrence b", 4, [&](List &l) { l.opt(I(11016)).opt(ptr(zero4)).opt(ptr(bad_b)); }, 4032},
      {"alpha -1", 4, [&](List &l) { l.opt(I(11014)).opt(ptr(bad_ab)); }, 4034},
  };
  for (const auto &f : faults) {
    reports().clear();
    std::vector<double> w, x;
    rule(std::max<int64_t>(f.n, 0), w, x, f.opts);
    ASSERT_EQ(reports().size(), 1u) << f.label;
    EXPECT_EQ(reports()[0].code, f.code) << f.label;
  }
  // No fixed words: nothing to compute, told as a missing count.
  reports().clear();
  // A list without a single word must be answered with the same code as an explicit count of 0.
  List none;
  numtest::call(imsl_20111, none);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 4027);
}

double sin_exp(double x) { return std::sin(x) * std::exp(x); }
float sin_exp_f(float x) { return std::sin(x) * std::exp(x); }

TEST_F(Quad, DerivativesOfOrdersOneToThree) {
  for (int64_t order : {0, 1, 2, 3}) {
    List l;
    l.fixed(fun(sin_exp)).fixed(D(0.7)).opt(I(10036)).opt(I(order)).opt(I(11137)).opt(D(0)).opt(I(11138)).opt(D(0));
    // Order 0 is expected to act as order 1, so both map to entry 0 of the table; orders 2 and 3
    // map to entries 1 and 2.
    const double want = kDerivatives[std::max<int64_t>(order, 1) - 1];
    EXPECT_NEAR(numtest::call(imsl_20424, l).v.d, want, 1e-9 * std::fabs(want)) << order;
  }
  List s;
  s.fixed(fun(sin_exp_f)).fixed(F(0.7f)).opt(I(10036)).opt(I(1));
  const jixnum_value vs = numtest::call(imsl_20423, s);
  ASSERT_EQ(vs.kind, JIXNUM_FLT);
  EXPECT_NEAR(vs.v.f, kDerivatives[0], 1e-4);
  EXPECT_TRUE(reports().empty());
  List bad;
  bad.fixed(fun(sin_exp)).fixed(D(0.7)).opt(I(10036)).opt(I(4));
  numtest::call(imsl_20424, bad);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 109);
}

// SMOOTHDATA1D on n points of a cubic with the values at `bad` displaced.
std::vector<double> smoothed(int64_t n, std::vector<int> bad, int64_t itmax, double sc,
                             std::vector<double> *x_in = nullptr) {
  std::vector<double> x(n), f(n), out(n, -1);
  for (int64_t i = 0; i < n; ++i) {
    // Gives unevenly spaced, strictly increasing abscissas: 0, 0.11, 0.24 and so on.
    x[i] = 0.1 * static_cast<double>(i) + 0.01 * static_cast<double>(i * i);
    f[i] = 1 + x[i] - 2 * x[i] * x[i] + 0.5 * x[i] * x[i] * x[i];
  }
  for (int i : bad) f[i] += 3;
  // Replaces the abscissas after the ordinates were computed, which allows a faulty set such as
  // all-equal points. The replacement must hold n values.
  if (x_in) x = *x_in;
  List l;
  l.fixed(I(n)).fixed(ptr(x)).fixed(ptr(f)).opt(I(10260)).opt(ptr(out)).opt(I(10016)).opt(I(itmax));
  l.opt(I(12001)).opt(D(sc)).opt(I(12002)).opt(D(0));
  numtest::call(imsl_20420, l);
  return out;
}

TEST_F(Quad, SmoothingReplacesTheOutliers) {
  const auto out = smoothed(20, {4, 13}, 500, 1.0);
  EXPECT_TRUE(reports().empty());
  for (int i = 0; i < 20; ++i) {
    const double x = 0.1 * i + 0.01 * i * i;
    // Checks the undisturbed points as well as the two displaced ones, so smoothing must leave
    // good data on the cubic.
    EXPECT_NEAR(out[i], 1 + x - 2 * x * x + 0.5 * x * x * x, 1e-9) << i;
  }
  // One iteration repairs one of the two: the limit's warning.
  const auto once = smoothed(20, {4, 13}, 1, 1.0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 3303);
  EXPECT_EQ(reports()[0].type, JIXNUM_ERR_WARNING);
  int left = 0;
  for (int i : {4, 13}) {
    const double x = 0.1 * i + 0.01 * i * i;
    // Adds 1 for a point still off the curve. The displacement was 3 and a repaired point is close
    // to 0, so a threshold of 1 separates the two.
    left += std::fabs(once[i] - (1 + x - 2 * x * x + 0.5 * x * x * x)) > 1;
  }
  EXPECT_EQ(left, 1);
  std::vector<double> flat(8, 1.0);
  const struct {
    int64_t n;
    double sc;
    std::vector<double> *x;
    int64_t code;
  } faults[] = {{6, 1.0, nullptr, 3300}, {10, 0.0, nullptr, 3302}, {8, 1.0, &flat, 614}};
  for (const auto &f : faults) {
    reports().clear();
    smoothed(f.n, {}, 10, f.sc, f.x);
    ASSERT_EQ(reports().size(), 1u) << f.code;
    EXPECT_EQ(reports()[0].code, f.code);
  }
}

}  // namespace
