// The nonlinear regressions and survival models of the statistics library
// against oracle/nonlin_oracle.py: least squares of a user model with and
// without its derivatives (scipy curve_fit), under an active bound with
// weights and under a linear equality (least_squares, SLSQP), the Weibull,
// log-normal and log-logistic fits with censoring (minimize on the
// censored log-likelihood), the record's second call, both precisions, and
// the faults each export reports.
#include <cmath>
#include <vector>

#include "numlib_support.hpp"

namespace {

#include "oracle/nonlin_oracle_table.inc"

using numtest::List;
using numtest::reports;
using numtest::words::I;
using numtest::words::ptr;
using numtest::words::vec;

// The cast drops the callback's signature, so the compiler no longer checks that its precision
// suits the export that receives it. Pair decay<float> with the single precision exports and
// decay<double> with the double ones by hand.
template <class Fn> jixnum_word fun(Fn *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// a exp(-b t) + c and its derivatives
template <class R> R decay(int64_t, R *x, int64_t, R *th) { return th[0] * std::exp(-th[1] * x[0]) + th[2]; }
// Fills one derivative per parameter, in the order of th: by a, by b, by c. For th = {2, 0.5, 1}
// at x = 2, e is exp(-1) = 0.3679 and g becomes {0.3679, -1.4715, 1}. A changed order or sign here
// would mislead the fits that pass 12520, while those working from differences would still match.
template <class R> void decay_d(int64_t, R *x, int64_t, R *th, R *g) {
  const R e = std::exp(-th[1] * x[0]);
  g[0] = e, g[1] = -th[0] * x[0] * e, g[2] = 1;
}
// a exp(b x0) + c x1
double two(int64_t n, double *x, int64_t, double *th) {
  // n is the number of independent variables in one observation, which the test passes as 2. Any
  // other count gives a model of constant 0, so the fitted coefficients could not match the
  // oracle.
  return n == 2 ? th[0] * std::exp(th[1] * x[0]) + th[2] * x[1] : 0;
}

// Written inside a callback and read through the list's abort_flag while the export is still
// running, hence volatile. It stays at 1 after a run, so it has to be cleared before the next one.
volatile int32_t g_abort = 0;
// The comma expression raises the flag first and then returns 0.0, so the very first evaluation of
// the model already asks for the stop.
double aborting(int64_t, double *, int64_t, double *) { return g_abort = 1, 0.0; }

class NonlinNumlib : public numtest::NumlibTest {};

// Data and result buffers for one fit of the decay model in precision R. The list built by head()
// points into these vectors, so the object must outlive the call and no vector may be resized
// between head() and the call.
template <class R> struct Decay {
  std::vector<R> t = vec<R>(kDecayT), y = vec<R>(kDecayY), w = vec<R>(kDecayW);
  // theta starts at -9, a value no fit here should give, so that a test can tell an output left
  // alone from one that was written. start is the initial guess handed over with 15000.
  std::vector<R> theta = std::vector<R>(3, R(-9)), start = {R(1), R(0.1), R(0)};
  // Sized for 20 observations and 3 parameters: one residual and one prediction per observation,
  // and a full 3 by 3 covariance matrix of 9 values.
  std::vector<R> res = std::vector<R>(20), sse = std::vector<R>(1), df = std::vector<R>(1);
  std::vector<R> cov = std::vector<R>(9), pred = std::vector<R>(20);
  // Builds the part of the argument list that the fits share. The fixed words are positional:
  // model, 3 parameters, 20 observations, 1 independent variable, then the two data arrays.
  // Options follow as a code and its values, so a caller can append further pairs to the returned
  // list.
  List head(jixnum_export) {
    List l;
    l.fixed(fun(decay<R>)).fixed(I(3)).fixed(I(20)).fixed(I(1)).fixed(ptr(t)).fixed(ptr(y));
    l.opt(I(14280)).opt(ptr(theta)).opt(I(15000)).opt(ptr(start));
    return l;
  }
};

TEST_F(NonlinNumlib, LeastSquaresMatchesCurveFit) {
  for (bool derivative : {false, true}) {
    SCOPED_TRACE(derivative ? "derivatives" : "differences");
    Decay<double> d;
    List l = d.head(imsls_20121);
    l.opt(I(14220)).opt(ptr(d.res)).opt(I(16080)).opt(ptr(d.sse)).opt(I(14640)).opt(ptr(d.df));
    l.opt(I(11185)).opt(ptr(d.cov)).opt(I(15050)).opt(ptr(d.pred));
    // The derivative callback is the one difference between the two passes; both are held to the
    // same oracle numbers and tolerances.
    if (derivative) l.opt(I(12520)).opt(fun(decay_d<double>));
    numtest::call(imsls_20121, l);
    // The streamed operand is evaluated when the check fails, that is when reports() has a first
    // entry to index.
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(d.theta[j], kDecayTheta[j], 1e-7) << j;
    EXPECT_NEAR(d.sse[0], kDecaySse, 1e-12);
    // 20 observations less 3 estimated parameters leave 17 degrees of freedom.
    EXPECT_EQ(d.df[0], 17);
    // The tolerance is relative to each entry, with a floor of 1e-12 so that an entry close to
    // zero does not demand more digits than the arithmetic can give.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(d.cov[k], kDecayCov[k], 1e-6 * std::fabs(kDecayCov[k]) + 1e-12) << k;
    for (int i = 0; i < 20; ++i) {
      EXPECT_NEAR(d.res[i], kDecayResiduals[i], 1e-8) << i;
      // Prediction plus residual must give back the observation, which fixes the sign of the
      // residual as observed minus predicted.
      EXPECT_NEAR(d.pred[i] + d.res[i], kDecayY[i], 1e-12) << i;
    }
  }
  // single precision, to float accuracy
  for (bool derivative : {false, true}) {
    // A new object in each pass, so that the second fit starts from the same guess and cannot pass
    // on the first one's theta.
    Decay<float> s;
    List l = s.head(imsls_20120);
    if (derivative) l.opt(I(12520)).opt(fun(decay_d<float>));
    numtest::call(imsls_20120, l);
    EXPECT_TRUE(reports().empty());
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.theta[j], kDecayTheta[j], 2e-3) << j << " " << derivative;
  }
}

TEST_F(NonlinNumlib, ObservationsAreRowsOfTheIndependentData) {
  // x holds 15 rows of 2 values, one observation after the other. If the export walked it by
  // columns, two() would see pairs from different observations and the coefficients would miss the
  // oracle.
  std::vector<double> x = vec<double>(kTwoX), y = vec<double>(kTwoY), theta(3), start = {1, 0, 0};
  List l;
  l.fixed(fun(two)).fixed(I(3)).fixed(I(15)).fixed(I(2)).fixed(ptr(x)).fixed(ptr(y));
  l.opt(I(14280)).opt(ptr(theta)).opt(I(15000)).opt(ptr(start));
  numtest::call(imsls_20121, l);
  EXPECT_TRUE(reports().empty());
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(theta[j], kTwoTheta[j], 1e-7) << j;
}

TEST_F(NonlinNumlib, BoundsAndLinearConstraintsMatchTheOracle) {
  for (bool derivative : {false, true}) {
    SCOPED_TRACE(derivative ? "derivatives" : "differences");
    // b <= 0.5 on the first two parameters, weights: the bound holds
    Decay<double> d;
    // Limits for a and b alone; c stays free, which is why the count passed with 20540 is 2 and
    // not 3. The upper limit of 0.5 on b is the one that binds.
    std::vector<double> lb = {-100, -100}, ub = {100, 0.5};
    List l = d.head(imsls_20359);
    l.opt(I(15400)).opt(ptr(d.w)).opt(I(16080)).opt(ptr(d.sse)).opt(I(14640)).opt(ptr(d.df));
    if (derivative) l.opt(I(12520)).opt(fun(decay_d<double>));
    l.opt(I(20540)).opt(I(0)).opt(I(2)).opt(ptr(lb)).opt(ptr(ub));
    numtest::call(imsls_20359, l);
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(d.theta[j], kBoundedTheta[j], 2e-6) << j;
    // Compared without a tolerance: the solution may sit on the bound but must not pass it, not
    // even by a rounding error.
    EXPECT_LE(d.theta[1], 0.5);
    EXPECT_NEAR(d.sse[0], kBoundedSse, 1e-9);
    // An active bound does not give a degree of freedom back: the count is still 20 - 3 = 17.
    EXPECT_EQ(d.df[0], 17);
    // a + c = 3.2
    Decay<double> e;
    // One row of A over the three parameters: 1 a + 0 b + 1 c = 3.2. The counts are {1, 1} for
    // this single equality and {2, 2} for the two equalities in the fault test.
    std::vector<double> A = {1, 0, 1}, b = {3.2};
    std::vector<int32_t> counts = {1, 1};
    List m = e.head(imsls_20359);
    if (derivative) m.opt(I(12520)).opt(fun(decay_d<double>));
    m.opt(I(20520)).opt(ptr(A)).opt(ptr(b)).opt(ptr(counts));
    numtest::call(imsls_20359, m);
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(e.theta[j], kEqualityTheta[j], 2e-6) << j;
    // Held far tighter than the parameters themselves (1e-10 against 2e-6), because the equality
    // has to be met at whatever point the iteration stops.
    EXPECT_NEAR(e.theta[0] + e.theta[2], 3.2, 1e-10);
  }
  // single precision
  Decay<float> s;
  std::vector<float> lb = {-100, -100}, ub = {100, 0.5f};
  List l = s.head(imsls_20358);
  // Weights and bounds together, as in the double precision case, so the same oracle values apply
  // with a wider tolerance.
  l.opt(I(15400)).opt(ptr(s.w)).opt(I(20540)).opt(I(0)).opt(I(2)).opt(ptr(lb)).opt(ptr(ub));
  numtest::call(imsls_20358, l);
  EXPECT_TRUE(reports().empty());
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.theta[j], kBoundedTheta[j], 2e-3) << j;
}

TEST_F(NonlinNumlib, LeastSquaresFaultsAreReported) {
  const struct {
    const char *label;
    int64_t M, nobs;
    int kind;  // 0 plain, 1 no 14280, 2 lb > ub, 3 a negative weight, 4 contradicting equalities
    jixnum_export fn;
    int64_t type, code;
  } cases[] = {
      {"no parameters", 0, 20, 0, imsls_20121, JIXNUM_ERR_FATAL, 11091},
      {"fewer observations than parameters", 3, 2, 0, imsls_20121, JIXNUM_ERR_FATAL, 11258},
      {"no output", 3, 20, 1, imsls_20121, JIXNUM_ERR_TERMINAL, 104},
      {"no output, constrained", 3, 20, 1, imsls_20359, JIXNUM_ERR_TERMINAL, 104},
      {"bounds crossed", 3, 20, 2, imsls_20359, JIXNUM_ERR_FATAL, 20513},
      {"negative weight", 3, 20, 3, imsls_20359, JIXNUM_ERR_FATAL, 20222},
      {"infeasible", 3, 20, 4, imsls_20359, JIXNUM_ERR_FATAL, 11247},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    Decay<double> d;
    // Each array is wrong in one way and reaches the list under its own kind. The first lower
    // bound 1 lies above its upper bound 0, and the two rows of A are equal while b asks for both
    // 3.2 and 1, so no a + c can satisfy them.
    std::vector<double> lb = {1, 1, 1}, ub = {0, 2, 2}, A = {1, 0, 1, 1, 0, 1}, b = {3.2, 1};
    std::vector<int32_t> counts = {2, 2};
    d.w[4] = -1;
    List l;
    l.fixed(fun(decay<double>)).fixed(I(c.M)).fixed(I(c.nobs)).fixed(I(1)).fixed(ptr(d.t)).fixed(ptr(d.y));
    // Kind 1 gives the export nowhere to put the estimates, which is reported as terminal, unlike
    // the fatal errors for bad values.
    if (c.kind != 1) l.opt(I(14280)).opt(ptr(d.theta));
    if (c.kind == 2) l.opt(I(20540)).opt(I(0)).opt(I(3)).opt(ptr(lb)).opt(ptr(ub));
    if (c.kind == 3) l.opt(I(15400)).opt(ptr(d.w));
    if (c.kind == 4) l.opt(I(20520)).opt(ptr(A)).opt(ptr(b)).opt(ptr(counts));
    // Cleared in each pass because the case before left its own report, and the check below wants
    // exactly one.
    reports().clear();
    numtest::call(c.fn, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, c.type);
    EXPECT_EQ(reports()[0].code, c.code);
    // For contradicting equalities the test makes no claim about theta; in the other cases it must
    // still hold the -9 it started with.
    if (c.kind != 4) {
      EXPECT_EQ(d.theta[0], -9) << "nothing written";
    }
  }
  // a callback that asks to stop: nothing reported, nothing written
  for (jixnum_export fn : {imsls_20121, imsls_20359}) {
    Decay<double> d;
    List l;
    l.fixed(fun(aborting)).fixed(I(3)).fixed(I(20)).fixed(I(1)).fixed(ptr(d.t)).fixed(ptr(d.y));
    l.opt(I(14280)).opt(ptr(d.theta));
    // The earlier export's run left the flag at 1. Without the reset the second export would start
    // with the stop already requested, and the callback's own request would go untested.
    g_abort = 0;
    const jixnum_list *list = l.done();
    // The flag's address goes into the finished list, after done() and before the call. That is
    // why the export is called directly here and not through numtest::call, which takes the
    // unfinished list.
    const_cast<jixnum_list *>(list)->abort_flag = &g_abort;
    reports().clear();
    fn(list);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(d.theta[0], -9);
  }
}

// ---- survival models ---------------------------------------------------------

template <class R> std::vector<R> rows(std::initializer_list<std::vector<double>> columns, size_t n) {
  std::vector<R> x;
  // Interleaves the columns row by row: {1, 2} and {3, 4} with n = 2 become 1, 3, 2, 4. Every
  // column needs at least n entries; further entries are ignored.
  for (size_t i = 0; i < n; ++i)
    for (const auto &c : columns) x.push_back(static_cast<R>(c[i]));
  return x;
}

// Takes the length from the array type and widens the elements to double, so integer or floating
// oracle tables can be mixed in one call of rows().
template <class R, size_t N> std::vector<double> col(const R (&a)[N]) { return std::vector<double>(a, a + N); }

// Results of one survival fit. coef has four values per coefficient: estimate, standard error,
// their ratio and the p-value. cases has four values per observation, and K is the number of
// coefficients the export returned.
struct Fit {
  std::vector<double> coef, cov, ll = std::vector<double>(1), cases;
  // left starts at -1, so a later value of 0 proves that the export wrote it and did not merely
  // leave it alone.
  std::vector<int32_t> left = std::vector<int32_t>(1, -1), iterations = std::vector<int32_t>(1);
  int64_t K = 0;
};

// A fit of `model` on x (ncol columns: nv continuous first, then the time
// and the code; nc class variables before them when given).
Fit survival(std::vector<double> &x, int64_t nobs, int64_t nc, int64_t nv, int64_t model, int64_t tcol, int64_t icen,
             int64_t iupper, void **record = nullptr) {
  Fit f;
  // Room for 8 coefficients of four values each, and for an 8 by 8 covariance matrix. The largest
  // fit here has 5, and expect_fit reads the covariances packed as K by K from the front.
  f.coef.assign(4 * 8, -9);
  f.cov.assign(64, -9);
  f.cases.assign(static_cast<size_t>(nobs) * 4, -9);
  List l;
  l.fixed(I(nobs)).fixed(I(nc)).fixed(I(nv)).fixed(I(model)).fixed(ptr(x));
  // The word after 15470 is the column of the time. The three after 20680 are the columns of the
  // censoring code, the upper end and the frequency, counted from 0, with -1 where the data has no
  // such column.
  l.opt(I(15470)).opt(I(tcol)).opt(I(20680)).opt(I(icen)).opt(I(iupper)).opt(I(-1));
  l.opt(I(20330)).opt(ptr(f.coef)).opt(I(20260)).opt(ptr(f.cov)).opt(I(20300)).opt(ptr(f.ll));
  l.opt(I(20400)).opt(ptr(f.left)).opt(I(12690)).opt(ptr(f.cases)).opt(I(20370)).opt(ptr(f.iterations));
  // The record is asked for only when the caller gives a place for it; that caller then has to
  // free it.
  if (record) l.opt(I(20684)).opt(jixnum_ptr(record, JIXNUM_T_UNDEF, 1));
  const jixnum_value v = numtest::call(imsls_20252, l);
  // A call that returns no integer gives K = -1, which stops expect_fit at its first check.
  f.K = v.kind == JIXNUM_INT ? v.v.i : -1;
  return f;
}

// Compares a fit with the oracle. With a null cov the standard errors and covariances are skipped.
// A failing ASSERT_EQ leaves this helper alone, and the calling test goes on.
void expect_fit(const Fit &f, const double *theta, const double *cov, int64_t K, double ll, double ll_expected) {
  ASSERT_EQ(f.K, K);
  for (int64_t k = 0; k < K; ++k) {
    EXPECT_NEAR(f.coef[k * 4], theta[k], 2e-6 * (1 + std::fabs(theta[k]))) << k;
    if (cov) {
      // The diagonal of a K by K matrix: for K = 3 and k = 1 the index is 4.
      const double se = std::sqrt(cov[k * K + k]);
      EXPECT_NEAR(f.coef[k * 4 + 1], se, 1e-4 * se) << k;
      EXPECT_NEAR(f.coef[k * 4 + 2], f.coef[k * 4] / f.coef[k * 4 + 1], 1e-12) << k;
      // The two-sided p-value under the normal distribution, erfc(|z| / sqrt 2); a ratio of 1.96
      // gives about 0.05.
      EXPECT_NEAR(f.coef[k * 4 + 3], std::erfc(std::fabs(f.coef[k * 4 + 2]) / std::sqrt(2.0)), 1e-12) << k;
    }
  }
  if (cov) {
    for (int64_t k = 0; k < K * K; ++k) {
      // The error allowed in a covariance is scaled by the two standard errors it belongs to,
      // since the covariance itself may be near zero. For K = 3 and k = 5 that is row 1 and column
      // 2, with the variances at 4 and 8.
      const double scale = std::sqrt(cov[(k / K) * (K + 1)] * cov[(k % K) * (K + 1)]);
      EXPECT_NEAR(f.cov[k], cov[k], 1e-4 * scale) << k;
    }
  }
  EXPECT_NEAR(ll, ll_expected, 1e-9 * std::fabs(ll_expected));
}

TEST_F(NonlinNumlib, SurvivalFitsMatchTheCensoredLikelihood) {
  // Weibull: columns z, t, code
  std::vector<double> wx = rows<double>({col(kWeibullZ), col(kWeibullT), col(kWeibullCode)}, 60);
  void *record = nullptr;
  Fit w = survival(wx, 60, 0, 1, 8, 1, 2, -1, &record);
  EXPECT_TRUE(reports().empty()) << reports()[0].text;
  expect_fit(w, kWeibullTheta, kWeibullCov, 3, w.ll[0], kWeibullLogLik);
  EXPECT_EQ(w.left[0], 0);
  EXPECT_GT(w.iterations[0], 1);
  // the case statistics: -log S is the cumulative hazard exp(eta) t^k
  const double eta0 = kWeibullTheta[0] + kWeibullTheta[1] * kWeibullZ[0];
  // The first of the four case values is the linear predictor of the row, intercept plus slope
  // times z.
  EXPECT_NEAR(w.cases[0], eta0, 1e-5);
  EXPECT_NEAR(w.cases[3], std::exp(eta0) * std::pow(kWeibullT[0], kWeibullTheta[2]), 1e-5);
  // Checked against the hazard from the same call and not against the oracle, so the tolerance can
  // be tight whatever the error of the fit.
  EXPECT_NEAR(w.cases[1], std::exp(-w.cases[3]), 1e-12);
  // the second call: S and h at three times for two rows
  ASSERT_NE(record, nullptr);
  // The new rows keep the column layout of the fit (z, t, code). Time and code are left at 0, as
  // the times come from the arguments that follow.
  std::vector<double> rx = {kWeibullRowsZ[0], 0, 0, kWeibullRowsZ[1], 0, 0}, surv(6), haz(6);
  List e;
  // After the record come 2 rows, the first time, 3 times and the step between them. The export
  // works on an even grid, so the oracle's three times must be equally spaced; surv and haz hold 2
  // x 3 values, row after row.
  e.fixed(jixnum_ptr(record, JIXNUM_T_UNDEF, -1)).fixed(I(2)).fixed(ptr(rx)).fixed(jixnum_dbl(kWeibullTimes[0]));
  e.fixed(I(3)).fixed(jixnum_dbl(kWeibullTimes[1] - kWeibullTimes[0]));
  e.opt(I(14280)).opt(ptr(surv)).opt(I(20686)).opt(ptr(haz));
  numtest::call(imsls_20369, e);
  EXPECT_TRUE(reports().empty());
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(surv[k], kWeibullSurvival[k], 1e-6) << k;
    EXPECT_NEAR(haz[k], kWeibullHazard[k], 1e-5 * kWeibullHazard[k]) << k;
  }
  List fr;
  // Freed after the second call, which still needs the record.
  fr.fixed(jixnum_ptr(record, JIXNUM_T_UNDEF, -1));
  numtest::call(imsls_free_allocated_memory, fr);
  EXPECT_TRUE(reports().empty());

  // log-normal with a class variable of three levels: columns g, z, t, code
  std::vector<double> lx =
      rows<double>({col(kLogNormalClass), col(kLogNormalZ), col(kLogNormalT), col(kLogNormalCode)}, 60);
  // Three class levels contribute two coefficients; with the intercept, the slope of z and the
  // scale that makes the 5 expected below.
  Fit ln = survival(lx, 60, 1, 1, 2, 2, 3, -1);
  EXPECT_TRUE(reports().empty());
  expect_fit(ln, kLogNormalTheta, kLogNormalCov, 5, ln.ll[0], kLogNormalLogLik);

  // log-logistic with every censoring code: columns z, lower, upper, code
  std::vector<double> gx =
      rows<double>({col(kLogLogisticZ), col(kLogLogisticLower), col(kLogLogisticUpper), col(kLogLogisticCode)}, 40);
  // Here the time column holds the lower end and column 2 the upper end, which interval censored
  // rows need.
  Fit ll = survival(gx, 40, 0, 1, 4, 1, 3, 2);
  EXPECT_TRUE(reports().empty());
  expect_fit(ll, kLogLogisticTheta, nullptr, 3, ll.ll[0], kLogLogisticLogLik);
}

TEST_F(NonlinNumlib, SurvivalRowsFrequenciesAndSinglePrecision) {
  // a row with a NaN is left out; a frequency of 2 counts a row twice
  std::vector<double> z = col(kWeibullZ), t = col(kWeibullT), c = col(kWeibullCode), f(60, 1.0);
  // The copies are taken while every frequency is still 1. Taken after the loop, f2 would carry
  // the doubled frequencies as well, and the first ten rows would count three times.
  std::vector<double> z2 = z, t2 = t, c2 = c, f2 = f;
  for (int i = 0; i < 10; ++i) z2.push_back(z[i]), t2.push_back(t[i]), c2.push_back(c[i]), f2.push_back(1), f[i] = 2;
  // Row 71 = 60 + 10 + 1. Its time and code are ordinary, so the NaN in z is the sole reason to
  // leave it out.
  z2.push_back(NAN), t2.push_back(1), c2.push_back(0), f2.push_back(1);
  std::vector<double> dup = rows<double>({z2, t2, c2, f2}, 71), freq = rows<double>({z, t, c, f}, 60);
  auto fit_with_freq = [](std::vector<double> &x, int64_t n, std::vector<double> &coef, std::vector<int32_t> &left) {
    List l;
    l.fixed(I(n)).fixed(I(0)).fixed(I(1)).fixed(I(8)).fixed(ptr(x));
    // As in survival(), but with the frequency column in use: column 3.
    l.opt(I(15470)).opt(I(1)).opt(I(20680)).opt(I(2)).opt(I(-1)).opt(I(3));
    l.opt(I(20330)).opt(ptr(coef)).opt(I(20400)).opt(ptr(left));
    return numtest::call(imsls_20252, l).v.i;
  };
  std::vector<double> a(12), b(12);
  std::vector<int32_t> la(1), lb(1);
  EXPECT_EQ(fit_with_freq(dup, 71, a, la), 3);
  EXPECT_EQ(fit_with_freq(freq, 60, b, lb), 3);
  EXPECT_TRUE(reports().empty());
  // One row dropped for its NaN in the first data set, none in the second; the estimates and
  // standard errors must nevertheless agree.
  EXPECT_EQ(la[0], 1);
  EXPECT_EQ(lb[0], 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a[k * 4], b[k * 4], 1e-8) << k;
    EXPECT_NEAR(a[k * 4 + 1], b[k * 4 + 1], 1e-6) << k;
  }
  // single precision: the same Weibull fit to float accuracy
  std::vector<float> sx = rows<float>({col(kWeibullZ), col(kWeibullT), col(kWeibullCode)}, 60), coef(12), ll(1);
  List l;
  l.fixed(I(60)).fixed(I(0)).fixed(I(1)).fixed(I(8)).fixed(ptr(sx));
  l.opt(I(15470)).opt(I(1)).opt(I(20680)).opt(I(2)).opt(I(-1)).opt(I(-1));
  l.opt(I(20330)).opt(ptr(coef)).opt(I(20300)).opt(ptr(ll));
  EXPECT_EQ(numtest::call(imsls_20251, l).v.i, 3);
  EXPECT_TRUE(reports().empty());
  // The same tolerance form as in expect_fit, widened from 2e-6 to 2e-3.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(coef[k * 4], kWeibullTheta[k], 2e-3 * (1 + std::fabs(kWeibullTheta[k]))) << k;
  EXPECT_NEAR(ll[0], kWeibullLogLik, 1e-3);
}

TEST_F(NonlinNumlib, ExponentialIsTheWeibullOfShapeOne) {
  // model 0 against model 8 with its shape held at 1 (20150): the same
  // two coefficients and likelihood, the shape not counted
  std::vector<double> x = rows<double>({col(kWeibullZ), col(kWeibullT), col(kWeibullCode)}, 60);
  std::vector<double> fits[2];
  double ll[2];
  for (int k = 0; k < 2; ++k) {
    // Room for three coefficients although 2 are returned: the held shape still gets its own row
    // of four values, at index 8.
    std::vector<double> coef(12, -9), l1(1);
    List l;
    l.fixed(I(60)).fixed(I(0)).fixed(I(1)).fixed(I(k == 0 ? 0 : 8)).fixed(ptr(x));
    l.opt(I(15470)).opt(I(1)).opt(I(20680)).opt(I(2)).opt(I(-1)).opt(I(-1));
    if (k == 1) l.opt(I(20150)).opt(I(1));
    l.opt(I(20330)).opt(ptr(coef)).opt(I(20300)).opt(ptr(l1));
    EXPECT_EQ(numtest::call(imsls_20252, l).v.i, 2);
    fits[k] = coef, ll[k] = l1[0];
  }
  EXPECT_TRUE(reports().empty());
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(fits[1][k * 4], fits[0][k * 4], 1e-8) << k;
    EXPECT_NEAR(fits[1][k * 4 + 1], fits[0][k * 4 + 1], 1e-6) << k;
  }
  // Row 2, first value (2 * 4 + 0). The comparison is exact because a held parameter is not
  // iterated.
  EXPECT_EQ(fits[1][8], 1.0) << "the held shape";
  EXPECT_TRUE(std::isnan(fits[1][9])) << "and no standard error";
  EXPECT_NEAR(ll[1], ll[0], 1e-10);
}

TEST_F(NonlinNumlib, SurvivalFaultsAreReported) {
  const struct {
    const char *label;
    int64_t model;
    double code;  // the first row's censoring code
    double freq;  // its frequency
    int64_t iupper;
    int64_t code_expected;
  } cases[] = {
      {"model out of range", 9, 0, 1, -1, 12009},
      {"unknown censoring code", 8, 5, 1, -1, 20440},
      {"interval without an upper end", 8, 3, 1, -1, 20442},
      {"negative frequency", 8, 0, -1, -1, 20439},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<double> z = col(kWeibullZ), t = col(kWeibullT), code = col(kWeibullCode), f(60, 1.0);
    // Only the first row is altered and the other 59 stay valid, so each case has a single cause
    // for its error.
    code[0] = c.code, f[0] = c.freq;
    std::vector<double> x = rows<double>({z, t, code, f}, 60), coef(12, -9);
    List l;
    l.fixed(I(60)).fixed(I(0)).fixed(I(1)).fixed(I(c.model)).fixed(ptr(x));
    l.opt(I(15470)).opt(I(1)).opt(I(20680)).opt(I(2)).opt(I(c.iupper)).opt(I(3));
    l.opt(I(20330)).opt(ptr(coef));
    reports().clear();
    numtest::call(imsls_20252, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, JIXNUM_ERR_FATAL);
    EXPECT_EQ(reports()[0].code, c.code_expected);
    // The coefficients must be untouched: a refused fit leaves no partial result.
    EXPECT_EQ(coef[0], -9);
  }
  // the second call refuses what is not a record of the fit
  double fake[16] = {};
  std::vector<double> x(3), surv(1);
  List e;
  // The array is passed with the same type and count as a real record, so the list looks regular
  // and the refusal must come from the contents.
  e.fixed(jixnum_ptr(fake, JIXNUM_T_UNDEF, -1)).fixed(I(1)).fixed(ptr(x)).fixed(jixnum_dbl(1)).fixed(I(1));
  e.fixed(jixnum_dbl(0)).opt(I(14280)).opt(ptr(surv));
  reports().clear();
  numtest::call(imsls_20369, e);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 150);
}

}  // namespace
