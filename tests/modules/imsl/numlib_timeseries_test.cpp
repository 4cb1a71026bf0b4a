// The time-series exports of the statistics library against
// oracle/timeseries_oracle.py (statsmodels, scipy, numpy): autocorrelations
// with Bartlett's errors, partial autocorrelations, the Ljung-Box test,
// ARMA by moments and by conditional least squares with covariance,
// forecasts and psi weights, differencing, Box-Cox, GARCH(1, 1) by maximum
// likelihood and a local-level Kalman filter; and their error reports.
#include <algorithm>

#include "numlib_support.hpp"

namespace {

#include "oracle/timeseries_oracle_table.inc"

using numtest::List;
using numtest::reports;
using numtest::words::I;
using numtest::words::ptr;
using namespace numtest::tools;

// A scalar passed by value carries its type in the word, so a fixed argument that follows the
// export's precision must be built for it.
jixnum_word R(double v, bool single) { return single ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v); }

// Each TYPED_TEST below is run once with float and once with double. PrecisionTest supplies
// kSingle and pick, which chooses between the two exports; this class adds only the tolerance.
template <class T> class TimeSeriesTyped : public PrecisionTest<T> {
 protected:
  // The tests write this->tol() because the base depends on T, and names from a dependent base are
  // not found without it.
  static double tol() { return PrecisionTest<T>::kSingle ? 2e-4 : 1e-10; }
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TimeSeriesTyped, Types);

TYPED_TEST(TimeSeriesTyped, AutocorrelationsMatchStatsmodels) {
  using T = TypeParam;
  // Lags 0 to 10 need 11 values, but the errors start at lag 1 and need only 10.
  std::vector<T> x = V<T>(kAr2Series), r(11), c(11), se(10), mean(1);
  List l;
  l.fixed(I(500)).fixed(ptr(x)).fixed(I(10));
  l.opt(I(14280)).opt(ptr(r)).opt(I(30045)).opt(ptr(c)).opt(I(30006)).opt(ptr(mean));
  // 30004 takes a pointer and then a selector of the error formula: 1 here for Bartlett's, 2
  // further down for Moran's.
  l.opt(I(30004)).opt(ptr(se)).opt(I(1));
  numtest::call(this->pick(imsls_20300, imsls_20301), l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int k = 0; k <= 10; ++k) {
    EXPECT_NEAR(r[k], kAr2Acf[k], this->tol()) << k;
    // Autocovariances are on the scale of the data, not bounded by 1 like correlations, so they
    // get ten times the tolerance.
    EXPECT_NEAR(c[k], kAr2Acv[k], this->tol() * 10) << k;
  }
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(se[k], kAr2AcfSe[k], this->tol()) << k;
  double m = 0;
  // The mean is summed from the double table, not from x, so the float run is also held against a
  // double reference.
  for (double v : kAr2Series) m += v;
  EXPECT_NEAR(mean[0], m / 500, this->tol());
  // Moran's errors, and a given mean used instead of the sample's
  std::vector<T> given = {static_cast<T>(0)}, r0(11);
  List g;
  g.fixed(I(500)).fixed(ptr(x)).fixed(I(10)).opt(I(14280)).opt(ptr(r0)).opt(I(30002)).opt(ptr(given));
  g.opt(I(30004)).opt(ptr(se)).opt(I(2));
  numtest::call(this->pick(imsls_20300, imsls_20301), g);
  // Moran's error at lag k is sqrt((n - k) / (n (n + 2))): for n = 500 and k = 1, sqrt(499 /
  // 251000) = 0.0446. It does not depend on the data, and lag k sits at index k - 1.
  for (int k = 1; k <= 10; ++k) EXPECT_NEAR(se[k - 1], std::sqrt((500.0 - k) / (500.0 * 502.0)), this->tol()) << k;
  double s0 = 0, s1 = 0;
  // With the mean given as 0 nothing is subtracted, so the lag-1 correlation is the sum of z[t]
  // z[t-1] over the sum of z[t]^2. The common divisor n cancels, so it is left out.
  for (int t = 0; t < 500; ++t) s0 += kAr2Series[t] * kAr2Series[t];
  for (int t = 1; t < 500; ++t) s1 += kAr2Series[t] * kAr2Series[t - 1];
  EXPECT_NEAR(r0[1], s1 / s0, this->tol());
}

TYPED_TEST(TimeSeriesTyped, PartialAutocorrelationsAndLjungBox) {
  using T = TypeParam;
  // The input is the oracle's autocorrelations, not the output of the export tested above, so an
  // error there does not spread into this test.
  std::vector<T> r = V<T>(kAr2Acf), pac(10), q(2);
  List l;
  l.fixed(I(10)).fixed(ptr(r)).opt(I(14280)).opt(ptr(pac));
  numtest::call(this->pick(imsls_20332, imsls_20333), l);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(pac[k], kAr2Pacf[k], this->tol()) << k;
  List f;
  f.fixed(I(500)).fixed(ptr(r)).fixed(I(10)).fixed(I(2)).opt(I(30008)).opt(I(1)).opt(I(14280)).opt(ptr(q));
  numtest::call(this->pick(imsls_20326, imsls_20327), f);
  EXPECT_NEAR(q[0], kAr2LjungBox[0], kAr2LjungBox[0] * this->tol());
  // The p-value is compared as a ratio, because an absolute tolerance would accept any value at
  // all if the expected one were tiny. Single precision gets a wide margin, as a tail probability
  // magnifies the error of its statistic.
  EXPECT_NEAR(q[1] / kAr2LjungBox[1], 1.0, this->kSingle ? 1e-2 : 1e-8);
  EXPECT_TRUE(reports().empty());
}

TYPED_TEST(TimeSeriesTyped, BoxCoxForwardAndInverse) {
  using T = TypeParam;
  const bool single = this->kSingle;
  std::vector<T> x = V<T>(kBoxCoxData), out(30);
  // Lambda 0 is the logarithm, a separate case because (y^lambda - 1) / lambda cannot be evaluated
  // there. The inverse is applied to the same x as the others and not to an earlier output, so it
  // has its own expected values.
  const struct {
    double lambda;
    bool inverse;
    const double *want;
  } cases[] = {{0.5, false, kBoxCoxHalf}, {0.0, false, kBoxCoxLog}, {0.5, true, kBoxCoxInverse}};
  for (const auto &c : cases) {
    List l;
    // The power follows the precision of the call through R, while the value of option 14560 is a
    // double word in both precisions.
    l.fixed(I(30))
        .fixed(ptr(x))
        .fixed(R(c.lambda, single))
        .opt(I(14280))
        .opt(ptr(out))
        .opt(I(14560))
        .opt(jixnum_dbl(0.25));
    // 25000 is a switch without an argument; leaving it out selects the forward transform.
    if (c.inverse) l.opt(I(25000));
    numtest::call(this->pick(imsls_20074, imsls_20075), l);
    // The margin is absolute for values near 0 and relative for large ones, thanks to the factor 1
    // + |want|.
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(out[i], c.want[i], this->tol() * (1 + std::fabs(c.want[i]))) << i;
  }
  EXPECT_TRUE(reports().empty());
}

class TimeSeries : public numtest::NumlibTest {};

// A value at or below -shift: NaN there, the others transformed, and the
// fatal error reported.
TEST_F(TimeSeries, BoxCoxOfNonPositiveValue) {
  // No shift is passed, so the limit is 0. With lambda 0.5 the transform is 2 (sqrt(x) - 1): 1
  // gives 0, 4 gives 2, and -2 has no real square root.
  std::vector<double> x = {1.0, -2.0, 4.0}, out(3);
  List l;
  l.fixed(I(3)).fixed(ptr(x)).fixed(jixnum_dbl(0.5)).opt(I(14280)).opt(ptr(out));
  numtest::call(imsls_20075, l);
  EXPECT_DOUBLE_EQ(out[0], 0.0);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_DOUBLE_EQ(out[2], 2.0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].type, JIXNUM_ERR_FATAL);
  EXPECT_EQ(reports()[0].code, 50002);
}

TEST_F(TimeSeries, DifferenceSeasonalThenFirst) {
  // 48 values lose 12 + 1 = 13 to the two differences, which leaves the 35 that dropped is sized
  // for.
  std::vector<double> z = V<double>(kSeasonal), out(48), dropped(35);
  std::vector<int32_t> period = {12, 1}, lost(1);
  List keep;
  // Without the switch 11540 the output keeps the length of the input, so out needs all 48
  // elements.
  keep.fixed(I(48))
      .fixed(ptr(z))
      .fixed(I(2))
      .fixed(ptr(period))
      .opt(I(14280))
      .opt(ptr(out))
      .opt(I(12840))
      .opt(ptr(lost));
  numtest::call(imsls_20131, keep);
  EXPECT_EQ(lost[0], 13);
  for (int t = 0; t < 13; ++t) EXPECT_TRUE(std::isnan(out[t])) << t;
  // The table holds only the 35 defined differences, so the output at index t is compared with
  // entry t - 13.
  for (int t = 13; t < 48; ++t) EXPECT_NEAR(out[t], kSeasonalDiff[t - 13], 1e-12) << t;
  // dropped: the output is nobs - nlost long and only that is required
  List drop;
  // With 11540 the undefined lead is left out and the first difference lands at index 0.
  drop.fixed(I(48)).fixed(ptr(z)).fixed(I(2)).fixed(ptr(period)).opt(I(14280)).opt(ptr(dropped)).opt(I(11540));
  numtest::call(imsls_20131, drop);
  for (int t = 0; t < 35; ++t) EXPECT_NEAR(dropped[t], kSeasonalDiff[t], 1e-12) << t;
  EXPECT_TRUE(reports().empty());
  // second order at lag 24 loses everything
  std::vector<int32_t> big = {24}, order = {2};
  List all;
  // Two differences at lag 24 use up 2 * 24 = 48 values, the whole series. 13620 passes the order
  // for each period; the earlier calls left it out and got first differences.
  all.fixed(I(48)).fixed(ptr(z)).fixed(I(1)).fixed(ptr(big)).opt(I(14280)).opt(ptr(out)).opt(I(13620)).opt(
      ptr(order));
  numtest::call(imsls_20131, all);
  EXPECT_TRUE(reported(50089));
}

// ARMA with a model slot: the estimates, the model and what the caller asks.
struct ArmaRun {
  // constant has its one element from the start; ar and ma are sized by estimate, once the orders
  // are known.
  std::vector<double> constant = std::vector<double>(1), ar, ma;
  // Owned by the run. It stays null until an estimation succeeds, which the tests of refused input
  // rely on.
  void *model = nullptr;
  // Releases the model through the library that allocated it. A run is passed by reference for
  // this reason: a copy would hold the same pointer and release it a second time.
  ~ArmaRun() {
    if (!model) return;
    List l;
    l.fixed(jixnum_ptr(model, JIXNUM_T_UNDEF, -1));
    imsls_free_allocated_memory(l.done());
  }
};

// Runs one estimation and leaves the coefficients and the model in run. It does not check the
// reports, so each test decides whether an error was expected.
void estimate(ArmaRun &run, std::vector<double> &z, int p, int q, bool least_squares, List &extra_options) {
  // At least one element, even for an order of 0, so that the pointer handed over refers to real
  // storage: p = 2, q = 0 gives ar two elements and ma one.
  run.ar.assign(std::max(p, 1), 0.0);
  run.ma.assign(std::max(q, 1), 0.0);
  List l;
  l.fixed(I(static_cast<int64_t>(z.size()))).fixed(ptr(z)).fixed(I(p)).fixed(I(q));
  // For this export 14280 is followed by three pointers, in the order constant, autoregressive,
  // moving average.
  l.opt(I(14280)).opt(ptr(run.constant)).opt(ptr(run.ar)).opt(ptr(run.ma));
  if (least_squares) l.opt(I(13180));
  // The address of the slot with a count of 1, because the export stores a pointer there. Later
  // calls pass the model pointer itself with a count of -1.
  l.opt(I(16056)).opt(jixnum_ptr(&run.model, JIXNUM_T_UNDEF, 1));
  const jixnum_list *extra = extra_options.done(false);
  // The caller's words are appended one by one, so each code stays in front of its arguments.
  // Every word is added as an option, so extra_options must not contain fixed arguments.
  for (int64_t i = 0; i < extra->n; ++i) l.opt(extra->w[i]);
  numtest::call(imsls_20127, l);
}

// Forecasts of nf leads from the end (b = 0): nf rows of forecast,
// half-width, psi.
std::vector<double> forecast(ArmaRun &run, int nf, double conf = 95) {
  // Three columns per lead: out[3 l] is the forecast, out[3 l + 1] the half-width and out[3 l + 2]
  // the psi weight, with l counted from 0.
  std::vector<double> out(static_cast<size_t>(nf) * 3), c = {conf};
  List l;
  // Needs a model from a successful estimate, so the tests assert that there are no reports before
  // they get here.
  l.fixed(jixnum_ptr(run.model, JIXNUM_T_UNDEF, -1))
      .fixed(I(nf))
      .opt(I(14280))
      .opt(ptr(out))
      .opt(I(18000))
      .opt(ptr(c));
  numtest::call(imsls_20133, l);
  return out;
}

TEST_F(TimeSeries, Ar2ByMomentsIsYuleWalker) {
  std::vector<double> z = V<double>(kAr2Series), acv(3);
  ArmaRun run;
  List opts;
  opts.opt(I(14220)).opt(ptr(acv));
  estimate(run, z, 2, 0, false, opts);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_NEAR(run.constant[0], kAr2YuleWalker[0], 1e-10);
  EXPECT_NEAR(run.ar[0], kAr2YuleWalker[1], 1e-10);
  EXPECT_NEAR(run.ar[1], kAr2YuleWalker[2], 1e-10);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(acv[k], kAr2Acv[k], 1e-10);
  // the innovation variance behind the probability limits of lead 1
  const std::vector<double> f = forecast(run, 2);
  // At lead 1 the only uncertainty is the next innovation, so the half-width is its standard
  // deviation times 1.95996, the normal quantile for 95 per cent. Dividing by it gives back the
  // square root of the variance.
  EXPECT_NEAR(f[1] / 1.959963984540054, std::sqrt(kAr2YuleWalker[3]), 1e-9);
}

TEST_F(TimeSeries, Ar2ByLeastSquaresIsAutoReg) {
  // Conditioning on the first two values leaves 500 - 2 = 498 residuals. The covariance is 3 x 3,
  // for the constant and the two coefficients.
  std::vector<double> z = V<double>(kAr2Series), cov(9), rss(1), res(498);
  ArmaRun run;
  List opts;
  opts.opt(I(16053)).opt(ptr(cov)).opt(I(14740)).opt(ptr(rss)).opt(I(16055)).opt(ptr(res));
  estimate(run, z, 2, 0, true, opts);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_NEAR(run.constant[0], kAr2Cls[0], 1e-7);
  EXPECT_NEAR(run.ar[0], kAr2Cls[1], 1e-7);
  EXPECT_NEAR(run.ar[1], kAr2Cls[2], 1e-7);
  // One absolute margin for all nine elements, taken from the first: a relative test of each would
  // be too strict for covariances close to zero.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(cov[i], kAr2ClsCov[i], 1e-5 * std::fabs(kAr2ClsCov[0])) << i;
  EXPECT_NEAR(rss[0] / 498, kAr2ClsSigma2, 1e-9);
  double ss = 0;
  for (double v : res) ss += v * v;
  // The residuals and their sum of squares come from separate options, and this ties them together
  // independently of the oracle.
  EXPECT_NEAR(ss, rss[0], 1e-9 * rss[0]);
  const std::vector<double> f = forecast(run, 5);
  for (int l = 0; l < 5; ++l) EXPECT_NEAR(f[l * 3], kAr2Forecast[l], 1e-6) << l;
  // psi weights of an AR(2): psi_1 = phi_1, psi_2 = phi_1^2 + phi_2
  EXPECT_NEAR(f[2], run.ar[0], 1e-12);
  // f[2] and f[5] are the third column of leads 1 and 2.
  EXPECT_NEAR(f[5], run.ar[0] * run.ar[0] + run.ar[1], 1e-12);
}

// ARMA(1, 1) by conditional least squares: a sum of squares at least as
// small as scipy's, the same estimates and psi weights.
TEST_F(TimeSeries, Arma11ByLeastSquares) {
  std::vector<double> z = V<double>(kArmaSeries), rss(1);
  ArmaRun run;
  List opts;
  opts.opt(I(14740)).opt(ptr(rss));
  estimate(run, z, 1, 1, true, opts);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // One-sided on purpose: a smaller sum of squares than scipy's is a better fit and must pass.
  EXPECT_LE(rss[0], kArmaClsSs * (1 + 1e-9));
  // Two optimizers stop at slightly different points of a flat minimum, so the estimates agree
  // less closely than the sums of squares.
  EXPECT_NEAR(run.constant[0], kArmaCls[0], 1e-4);
  EXPECT_NEAR(run.ar[0], kArmaCls[1], 1e-4);
  EXPECT_NEAR(run.ma[0], kArmaCls[2], 1e-4);
  const std::vector<double> f = forecast(run, 6);
  for (int l = 0; l < 6; ++l) EXPECT_NEAR(f[l * 3 + 2], kArmaClsPsi[l], 1e-3) << l;
}

// ARMA(1, 1) by moments: the model's autocovariances of lags 0..2 are the
// sample's (phi = c2 / c1, theta and the variance from c0 and c1).
TEST_F(TimeSeries, Arma11ByMomentsFitsTheAutocovariances) {
  std::vector<double> z = V<double>(kArmaSeries);
  ArmaRun run;
  List opts;
  estimate(run, z, 1, 1, false, opts);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  const double phi = run.ar[0], theta = run.ma[0];
  const std::vector<double> f = forecast(run, 1);
  const double s2 = std::pow(f[1] / 1.959963984540054, 2);
  // The moving-average term enters with a minus sign: z[t] = phi z[t-1] + a[t] - theta a[t-1]. For
  // phi = 0.5, theta = 0.2 and s2 = 1 this gives g0 = 0.84 / 0.75 = 1.12 and g1 = 0.9 * 0.3 / 0.75
  // = 0.36.
  const double g0 = s2 * (1 + theta * theta - 2 * phi * theta) / (1 - phi * phi);
  const double g1 = s2 * (1 - phi * theta) * (phi - theta) / (1 - phi * phi);
  EXPECT_NEAR(phi, kArmaAcv[2] / kArmaAcv[1], 1e-12);
  EXPECT_NEAR(g0, kArmaAcv[0], 1e-7 * kArmaAcv[0]);
  EXPECT_NEAR(g1, kArmaAcv[1], 1e-7 * kArmaAcv[0]);
  // Matching the moments gives a quadratic with the roots theta and 1 / theta, which fit equally
  // well. Only the one inside the unit circle makes the model invertible.
  EXPECT_LT(std::fabs(theta), 1.0);
}

TEST_F(TimeSeries, ArmaRefusesBadOrdersAndMissingValues) {
  std::vector<double> z = V<double>(kAr2Series);
  ArmaRun a;
  List none;
  estimate(a, z, 0, 0, false, none);
  EXPECT_TRUE(reported(50124));
  EXPECT_EQ(a.model, nullptr);
  // Cleared so that the next check can only be met by a report of the second estimation.
  reports().clear();
  // Changes the shared series, so it has to come after the first estimation.
  z[7] = numtest::kNaN;
  ArmaRun b;
  List none2;
  estimate(b, z, 1, 0, false, none2);
  EXPECT_TRUE(reported(11227));
  EXPECT_EQ(b.model, nullptr);
}

TEST_F(TimeSeries, Garch11AtLeastAsLikelyAsScipy) {
  std::vector<double> y = V<double>(kGarchSeries), xg = {0.05, 0.5, 0.2}, est(3), ll(1), aic(1), cov(9);
  List l;
  l.fixed(I(1)).fixed(I(1)).fixed(I(1000)).fixed(ptr(y)).fixed(ptr(xg));
  l.opt(I(30043)).opt(jixnum_dbl(10.0)).opt(I(30041)).opt(ptr(ll)).opt(I(30042)).opt(ptr(aic));
  l.opt(I(30039)).opt(ptr(cov)).opt(I(14280)).opt(ptr(est));
  numtest::call(imsls_20377, l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // One-sided like the ARMA test: a likelihood above scipy's passes.
  EXPECT_GE(ll[0], kGarchLogLik - 1e-7 * std::fabs(kGarchLogLik));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(est[i], kGarchEstimates[i], 2e-3) << i;
  // Three parameters add 2 * 3 = 6 to minus twice the log-likelihood.
  EXPECT_NEAR(aic[0], -2 * ll[0] + 6, 1e-9);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(cov[i * 3 + i], 0) << i;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(cov[i * 3 + j], cov[j * 3 + i], 1e-12);
  }
  // an infeasible start
  std::vector<double> bad = {0.1, 0.7, 0.4};
  List b;
  // The last two starting values add up to 0.7 + 0.4 = 1.1, above the limit of 1 for a finite
  // variance; the start used before adds up to 0.5 + 0.2 = 0.7.
  b.fixed(I(1)).fixed(I(1)).fixed(I(1000)).fixed(ptr(y)).fixed(ptr(bad)).opt(I(14280)).opt(ptr(est));
  numtest::call(imsls_20377, b);
  EXPECT_TRUE(reported(30116));
}

// Twenty steps of the local-level model: update by the observation, then
// the prediction with t = 1 and q = 0.5.
TEST_F(TimeSeries, KalmanLocalLevel) {
  // b, P, n, ss and ld carry the filter from one call to the next and are updated in place, so
  // they live outside the loop. The single value 1 in one serves as the observation coefficient,
  // the observation variance and the transition.
  std::vector<double> b = {0.0}, P = {10.0}, ss = {0.0}, ld = {0.0}, one = {1.0}, q = {0.5}, y(1), v(1), C(1);
  std::vector<int32_t> n = {0};
  for (int t = 0; t < 20; ++t) {
    y[0] = kKalmanObs[t];
    List l;
    // In the first step the innovation variance is 10 + 1 = 11, and P goes from 10 to 10 - 100 /
    // 11 + 0.5 = 1.409. The next call starts from that value.
    l.fixed(I(1)).fixed(ptr(b)).fixed(ptr(P)).fixed(ptr(n)).fixed(ptr(ss)).fixed(ptr(ld));
    l.opt(I(15040)).opt(jixnum_dbl(1e-12)).opt(I(25920)).opt(I(1)).opt(ptr(y)).opt(ptr(one)).opt(ptr(one));
    l.opt(I(40015)).opt(ptr(one)).opt(I(14000)).opt(ptr(q)).opt(I(15380)).opt(ptr(v)).opt(I(40013)).opt(ptr(C));
    numtest::call(imsls_20456, l);
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    // The innovation is the observation less the state predicted by the previous step, so a wrong
    // state shows up here one step later as well.
    EXPECT_NEAR(v[0], kKalmanInnovations[t], 1e-12) << t;
    EXPECT_NEAR(b[0], kKalmanStates[t], 1e-12) << t;
  }
  EXPECT_EQ(n[0], 20);
  EXPECT_NEAR(b[0], kKalmanFinal[0], 1e-12);
  EXPECT_NEAR(P[0], kKalmanFinal[1], 1e-12);
  EXPECT_NEAR(ss[0], kKalmanFinal[2], 1e-11);
  EXPECT_NEAR(ld[0], kKalmanFinal[3], 1e-11);
}

// A singular innovation covariance: the fatal error, nothing updated.
TEST_F(TimeSeries, KalmanSingularInnovation) {
  // With P and r both zero the innovation variance z P z' + r is 0 and cannot be inverted. The
  // state starts away from zero, so that a change or a reset would be noticed.
  std::vector<double> b = {1.0, 2.0}, P(4, 0.0), ss = {0.0}, ld = {0.0}, y = {3.0}, z = {1.0, 1.0}, r = {0.0};
  std::vector<int32_t> n = {0};
  List l;
  l.fixed(I(2)).fixed(ptr(b)).fixed(ptr(P)).fixed(ptr(n)).fixed(ptr(ss)).fixed(ptr(ld));
  l.opt(I(15040)).opt(jixnum_dbl(1e-10)).opt(I(25920)).opt(I(1)).opt(ptr(y)).opt(ptr(z)).opt(ptr(r));
  numtest::call(imsls_20456, l);
  EXPECT_TRUE(reported(50099));
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(ss[0], 0.0);
}

}  // namespace
