// The random-generation exports of the statistics library against
// oracle/randgen_oracle.py, in both precisions with fixed seeds: the ARMA
// recursion with lags, given noise and starting values (scipy's filter) and
// the moments of a drawn series; order statistics by Kolmogorov-Smirnov
// against their beta distributions; the shuffle and GFSR tables got and set
// again continuing the same stream; two-way tables keeping their margins
// with scipy's table probabilities; resampling from data with its exact
// mean and covariance; samples without repeats, every pair equally likely
// over one call or several; Haar orthogonal matrices and correlation
// matrices with given eigenvalues. Refused inputs leave the outputs alone.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "numlib_support.hpp"

namespace {

// The sizes here are repeated as literals in arma_fixed: its output vectors hold 8 and 10 values
// and its loops run to 8 and 10. The counts 2 and 1 it passes for the coefficients match ar and
// ma. Change an array length and those literals have to follow.
struct ArmaFixed {
  int64_t n;
  double ar[2];
  int64_t ar_lags[2];
  double ma[1];
  int64_t ma_lags[1];
  double c;
  double noise[10];
  double w0[3];
  double w[8];
};

// Each expected value sits beside the bound that EXPECT_NEAR gives it in arma_moments. The arrays
// start at lag 1, so rho[0] is the autocorrelation at lag 1 and rho[2] the one at lag 3.
struct ArmaMoments {
  double phi, theta, c, var;
  int64_t n;
  double mean, mean_bound, gamma0, gamma0_bound;
  double rho[3], rho_bound[3];
};

// F[i] is the distribution function at x[i]. The cases share one critical value, kDrawsKs, which
// fits a sample of kDraws values, so a test handing a sample to expect_ks has to collect that
// many.
struct KsCase {
  const char *name;
  double x[9], F[9];
};

// The cells are the rows of the table one after another, the layout two_way returns. They serve as
// a map key, so a different cell order would look up a table that was not counted.
struct TableCase {
  int64_t cells[6];
  double p;
};

#include "oracle/randgen_oracle_table.inc"

using numtest::List;

using numtest::words::I;
// Takes a non-const reference, so a temporary cannot be passed: the vector has to be a named one
// that is still alive when the export runs. The tests expect code 614 both for a vector that is
// too short and for one of the wrong element type.
template <class T> jixnum_word P(std::vector<T> &v) { return numtest::words::ptr(v); }
// Copies a C array or a container element by element, converting each value to R. With R = float
// the oracle's doubles are rounded here, before the export sees them.
template <class R, class S> std::vector<R> as(const S &values) {
  return std::vector<R>(std::begin(values), std::end(values));
}

// The single and double export of one family.
struct Pair {
  // Picks the export that matches the element type of the test: float gives single, any other type
  // gives dbl. The initialisers below therefore have to name the single export first.
  jixnum_export single, dbl;
  template <class R> jixnum_export of() const { return std::is_same_v<R, float> ? single : dbl; }
};
const Pair kArma{imsls_20072, imsls_20073}, kUniformOrder{imsls_20425, imsls_20426},
    kNormalOrder{imsls_20423, imsls_20424}, kFromData{imsls_20413, imsls_20414}, kSample{imsls_20429, imsls_20430},
    kOrth{imsls_20411, imsls_20412}, kShuffleSet{imsls_20421, imsls_20422}, kShuffleGet{imsls_20419, imsls_20420};

// Base tolerance for results that should be exact up to rounding. Callers widen it by the amount
// of arithmetic involved: ten times for the ARMA series and the orthogonality check (2e-4 in
// single), a hundred times for the correlation matrices (2e-3 in single, 1e-10 in double).
template <class R> constexpr double kTight = std::is_same_v<R, float> ? 2e-5 : 1e-12;

// The generator is chosen first and the seed given second, in two separate calls. The choice
// outlives the call, so a test that depends on the stream calls this itself instead of relying on
// what an earlier test left.
void seed(int64_t s, int64_t generator = 8) {
  List g;
  g.fixed(I(generator));
  imsls_20212(g.done());
  List l;
  l.fixed(I(s));
  imsls_20214(l.done());
}

// n uniforms from the uniform export (double): the generator's stream
std::vector<double> uniforms(int64_t n) {
  // Each call moves the stream on by n values, which is why some callers throw the result away.
  // Reports are not looked at here; a caller that cares checks them afterwards.
  std::vector<double> u(static_cast<size_t>(n));
  List l;
  l.fixed(I(n)).opt(I(14280)).opt(P(u));
  imsls_20216(l.done());
  return u;
}

// The streamed message is evaluated only when the expectation fails, that is, when there is at
// least one report, so indexing element 0 never happens on an empty list.
void expect_no_reports(const std::string &label) {
  EXPECT_TRUE(numtest::reports().empty()) << label << ": " << numtest::reports()[0].text;
}

// The one report a refused call made: a terminal error with that code.
void expect_refused(int64_t code, const std::string &label) {
  // ASSERT ends only this helper, not the test that called it. It also guards the indexing below,
  // which needs a first element.
  ASSERT_EQ(numtest::reports().size(), 1u) << label;
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_TERMINAL) << label;
  EXPECT_EQ(numtest::reports()[0].code, code) << label << ": " << numtest::reports()[0].text;
  // Clearing lets the next refused call in the same test be checked for exactly one report again.
  numtest::reports().clear();
}

using RandgenNumlib = numtest::NumlibTest;

// The largest distance between the empirical distribution function of v
// and F at the case's nine points, against the critical value.
void expect_ks(std::vector<double> v, const KsCase &c, const std::string &label) {
  // The vector is taken by value, so sorting it leaves the caller's sample in its drawn order.
  std::sort(v.begin(), v.end());
  double worst = 0;
  for (int i = 0; i < 9; ++i) {
    // upper_bound counts the values less than or equal to the point. For the sorted sample 0.1,
    // 0.2, 0.2, 0.4 and the point 0.2 it gives 3, so the empirical distribution function is 3/4.
    const double below = static_cast<double>(std::upper_bound(v.begin(), v.end(), c.x[i]) - v.begin());
    worst = std::max(worst, std::fabs(below / static_cast<double>(v.size()) - c.F[i]));
  }
  // The maximum over nine points can only be smaller than or equal to the full Kolmogorov-Smirnov
  // distance, so the usual critical value is not exceeded more often than its level says.
  EXPECT_LT(worst, kDrawsKs) << label << " " << c.name;
}

// ---- ARMA ----

template <class R> void arma_fixed() {
  const ArmaFixed &c = kArmaFixed;
  std::vector<R> ar = as<R>(c.ar), ma = as<R>(c.ma), noise = as<R>(c.noise), w0 = as<R>(c.w0);
  // The series is prefilled with -7, so an element the export did not write stands out from the
  // expected values instead of passing as a zero.
  std::vector<R> constant{static_cast<R>(c.c)}, w(8, R(-7)), noise_out(10);
  std::vector<int64_t> ar_lags = as<int64_t>(c.ar_lags), ma_lags = as<int64_t>(c.ma_lags);
  List l;
  // The fixed words are the series length, then the count and array of the AR coefficients, then
  // the count and array of the MA coefficients. Everything after them goes in as option number and
  // pointer pairs.
  l.fixed(I(c.n)).fixed(I(2)).fixed(P(ar)).fixed(I(1)).fixed(P(ma));
  l.opt(I(14280)).opt(P(w)).opt(I(25015)).opt(P(constant)).opt(I(25030)).opt(P(noise));
  l.opt(I(25050)).opt(P(w0)).opt(I(25060)).opt(P(ar_lags)).opt(I(25070)).opt(P(ma_lags));
  l.opt(I(25080)).opt(P(noise_out));
  kArma.of<R>()(l.done());
  const std::string label = std::is_same_v<R, float> ? "single" : "double";
  EXPECT_TRUE(numtest::reports().empty()) << label;
  for (int t = 0; t < 8; ++t) EXPECT_NEAR(w[t], c.w[t], kTight<R> * 10) << label << " t=" << t;
  // Compared exactly: noise that was supplied has to come back bit for bit, with no arithmetic
  // done on it.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(noise_out[i], noise[i]) << label;
}

TEST_F(RandgenNumlib, ArmaWithLagsNoiseAndStartFollowsTheFilter) {
  arma_fixed<double>();
  arma_fixed<float>();
}

// ARMA(1, 1) drawn: the mean, the variance and the first autocorrelations
// of the model, by either method of drawing the noise; the same seed gives
// the same series, the noise out is the noise the series was made from.
template <class R> void arma_moments(bool inverse) {
  const ArmaMoments &m = kArmaMoments;
  std::vector<R> ar{static_cast<R>(m.phi)}, ma{static_cast<R>(m.theta)}, constant{static_cast<R>(m.c)},
      var{static_cast<R>(m.var)};
  // Draws one series with the model above. A null pointer leaves the noise option out of the call
  // altogether.
  auto draw = [&](std::vector<R> *noise) {
    std::vector<R> w(static_cast<size_t>(m.n));
    List l;
    l.fixed(I(m.n)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma));
    l.opt(I(14280)).opt(P(w)).opt(I(25015)).opt(P(constant)).opt(I(25025)).opt(P(var));
    if (inverse) l.opt(I(20430));
    if (noise) l.opt(I(25080)).opt(P(*noise));
    kArma.of<R>()(l.done());
    return w;
  };
  const std::string label = std::string(std::is_same_v<R, float> ? "single" : "double") +
                            (inverse ? " inverse" : "");
  seed(31337);
  // One value more than the series: with one MA coefficient the first term already needs the noise
  // before it. noise[0] is that earlier value and noise[1] belongs to w[0].
  std::vector<R> noise(static_cast<size_t>(m.n + 1));
  const std::vector<R> w = draw(&noise);
  ASSERT_TRUE(numtest::reports().empty()) << label << ": " << numtest::reports()[0].text;
  seed(31337);
  // The second draw does not ask for the noise, so equality also shows that asking for it does not
  // disturb the stream.
  EXPECT_EQ(draw(nullptr), w) << label;
  const double n = static_cast<double>(m.n);
  double mean = 0;
  for (R v : w) mean += v;
  mean /= n;
  // Sums in double for both precisions and divides by n at each lag, not by the number of
  // products. With three values and k = 1 there are two products, still divided by 3.
  auto cov = [&](size_t k) {
    double s = 0;
    for (size_t t = k; t < w.size(); ++t) s += (w[t] - mean) * (w[t - k] - mean);
    return s / n;
  };
  EXPECT_NEAR(mean, m.mean, m.mean_bound) << label;
  const double c0 = cov(0);
  EXPECT_NEAR(c0, m.gamma0, m.gamma0_bound) << label;
  for (size_t k = 1; k <= 3; ++k)
    EXPECT_NEAR(cov(k) / c0, m.rho[k - 1], m.rho_bound[k - 1]) << label << " lag " << k;
  // w_1 from the noise out and the default start, the mean c / (1 - phi)
  const double w1 = m.c + m.phi * m.mean + noise[1] - m.theta * noise[0];
  // One absolute tolerance serves both precisions. The sum on the right is formed in double, but
  // in the single run the noise and the series are already rounded to float.
  EXPECT_NEAR(w[0], w1, 1e-4) << label;
}

TEST_F(RandgenNumlib, DrawnArmaSeriesHasTheModelsMoments) {
  for (bool inverse : {false, true}) {
    arma_moments<double>(inverse);
    arma_moments<float>(inverse);
  }
}

TEST_F(RandgenNumlib, ArmaRefusesWhatCannotMakeASeries) {
  // The series starts as 9.0 throughout, so a write by a refused call would show. The values in
  // ones give 1 - 0.6 - 0.4 = 0, which leaves the default starting mean c / (1 - sum) without a
  // value.
  std::vector<double> ar{0.5}, ma{0.2}, w(4, 9.0), bad_var{0.0}, short_noise(4), ones{0.6, 0.4};
  std::vector<int64_t> zero_lag{0};
  std::vector<float> fw(4);
  const struct {
    const char *what;
    int64_t code;
    // Each builder adds the fixed words and the option under test to a fresh list. The lambdas
    // capture the vectors by reference, so those have to outlive the loop.
    std::function<void(List &)> build;
  } cases[] = {
      {"negative length", 109, [&](List &l) { l.fixed(I(-1)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma)); }},
      {"zero variance", 109,
       [&](List &l) {
         l.fixed(I(4)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma)).opt(I(25025)).opt(P(bad_var));
       }},
      {"lag 0", 109,
       [&](List &l) {
         l.fixed(I(4)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma)).opt(I(25060)).opt(P(zero_lag));
       }},
      // the AR coefficients sum to 1: no mean to start from
      {"unit root without a start", 109,
       [&](List &l) { l.fixed(I(4)).fixed(I(2)).fixed(P(ones)).fixed(I(0)).fixed(P(ma)); }},
      // the noise needs q + n values
      {"short noise", 614,
       [&](List &l) {
         // With one MA coefficient and a length of 4 the call needs 1 + 4 = 5 noise values; the
         // vector holds 4.
         l.fixed(I(4)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma)).opt(I(25030)).opt(P(short_noise));
       }},
      {"series of another type", 614,
       [&](List &l) { l.fixed(I(4)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma)).opt(I(14280)).opt(P(fw)); }},
      {"no series", 104, [&](List &l) { l.fixed(I(4)).fixed(I(1)).fixed(P(ar)).fixed(I(1)).fixed(P(ma)); }},
  };
  for (const auto &c : cases) {
    List l;
    c.build(l);
    // Two cases must not get the usual output array: one is about having none, and the other has
    // already supplied its own of the wrong type.
    if (std::string(c.what) != "no series" && std::string(c.what) != "series of another type")
      l.opt(I(14280)).opt(P(w));
    imsls_20073(l.done());
    expect_refused(c.code, c.what);
    EXPECT_EQ(w, std::vector<double>(4, 9.0)) << c.what;
  }
}

// ---- order statistics ----

template <class R> void order_statistics(bool normal) {
  const std::string label = std::string(std::is_same_v<R, float> ? "single" : "double") + (normal ? " normal" : "");
  seed(4242);
  // Both ends are included: ranks 3 to 5 would give 5 - 3 + 1 = 3 values per call.
  const int64_t count = kOrderLast - kOrderFirst + 1;
  std::vector<double> first, last, spacing;
  std::vector<R> out(static_cast<size_t>(count));
  // The values of one call are ordered and so depend on each other. Each sample therefore takes
  // just one number from each call, which keeps its kDraws members independent of one another as
  // the Kolmogorov-Smirnov test requires.
  for (int64_t i = 0; i < kDraws; ++i) {
    List l;
    l.fixed(I(kOrderN)).fixed(I(kOrderFirst)).fixed(I(kOrderLast)).opt(I(14280)).opt(P(out));
    (normal ? kNormalOrder : kUniformOrder).of<R>()(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << label;
    ASSERT_TRUE(std::is_sorted(out.begin(), out.end())) << label;
    first.push_back(out.front());
    last.push_back(out.back());
    spacing.push_back(out.back() - out.front());
  }
  const KsCase *cases = normal ? kOrderNormal : kOrderUniform;
  expect_ks(first, cases[0], label);
  expect_ks(last, cases[1], label);
  // The gap between two order statistics has a beta distribution for uniforms only, so there is no
  // third case for the normal ones.
  if (!normal) expect_ks(spacing, cases[2], label);
}

TEST_F(RandgenNumlib, OrderStatisticsHaveTheirBetaDistributions) {
  for (bool normal : {false, true}) {
    order_statistics<double>(normal);
    order_statistics<float>(normal);
  }
}

TEST_F(RandgenNumlib, OrderStatisticsOutsideTheSampleAreRefused) {
  std::vector<double> out(5, 3.0);
  // In turn: a first rank below 1, a last rank before the first, a last rank beyond the sample of
  // 10, and an empty sample. The array of 5 is long enough for each of these, so its length is not
  // what gets them refused.
  for (auto [n, first, last] : {std::tuple{10, 0, 2}, {10, 4, 3}, {10, 9, 11}, {0, 1, 1}}) {
    List l;
    l.fixed(I(n)).fixed(I(first)).fixed(I(last)).opt(I(14280)).opt(P(out));
    imsls_20426(l.done());
    std::string label = std::to_string(n);
    label += ' ' + std::to_string(first) + ' ' + std::to_string(last);
    expect_refused(109, label);
  }
  // more values than the array holds
  List l;
  // Ranks 1 to 6 are valid for a sample of 10 but give six values for an array of five, hence 614
  // instead of 109.
  l.fixed(I(10)).fixed(I(1)).fixed(I(6)).opt(I(14280)).opt(P(out));
  imsls_20424(l.done());
  expect_refused(614, "short array");
  EXPECT_EQ(out, std::vector<double>(5, 3.0));
}

// ---- the generators' tables ----

// Gets a table through a getting export into `table`.
template <class T> void get_table(jixnum_export fn, std::vector<T> &table) {
  List l;
  // The getting exports take a null pointer as their one fixed word; the table comes back through
  // the option. TablesRefuseTheWrongGeneratorAndBadValues shows that a non-null word there is
  // refused with 102.
  l.fixed(jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0)).opt(I(14280)).opt(P(table));
  fn(l.done());
}
template <class T> void set_table(jixnum_export fn, std::vector<T> &table) {
  List l;
  l.fixed(P(table));
  fn(l.done());
}

// A table got, the stream drawn on, the table set: the same values again,
// for each shuffled generator and each precision's export, and for GFSR.
TEST_F(RandgenNumlib, TablesGotAndSetContinueTheStream) {
  for (int64_t generator : {2, 4, 6}) {
    for (bool single : {false, true}) {
      std::string label = "generator ";
      label += std::to_string(generator) + (single ? " single" : " double");
      seed(777, generator);
      uniforms(300);  // the table is not the one of the start
      // A double vector is used for both exports because a double holds integers up to 2147483646
      // exactly. A float has 24 significant bits and would round that one to 2147483648, so it
      // could not restore the stream bit for bit.
      std::vector<double> table(130);
      get_table(single ? kShuffleGet.single : kShuffleGet.dbl, table);
      const std::vector<double> a = uniforms(400);
      set_table(single ? kShuffleSet.single : kShuffleSet.dbl, table);
      // These 400 values match the first 400 only if the table carries all the state the stream
      // depends on, since the generator has moved on in between.
      const std::vector<double> b = uniforms(400);
      expect_no_reports(label);
      EXPECT_EQ(a, b) << label;
      // the values are the generator's integers
      for (double v : table) EXPECT_TRUE(v >= 1 && v <= 2147483646 && v == std::floor(v)) << label;
      // a FLOAT table holds the same integers rounded
      std::vector<float> ft(130);
      get_table(kShuffleGet.single, ft);
      std::vector<double> now(130);
      get_table(kShuffleGet.dbl, now);
      // Nothing is drawn between the two gets, so both read the same state and the float table can
      // be compared with the rounded double one.
      for (int i = 0; i < 130; ++i) EXPECT_EQ(ft[i], static_cast<float>(now[i])) << label;
      expect_no_reports(label);
    }
  }
  seed(99, 7);
  uniforms(100);
  // 16385 is one position followed by 16384 words. The position is an index into the words, hence
  // the range 0 to 16383 checked below.
  std::vector<int64_t> gfsr(16385);
  get_table(imsls_20457, gfsr);
  const std::vector<double> a = uniforms(50000);  // more than the table's length
  set_table(imsls_20458, gfsr);
  expect_no_reports("gfsr");
  EXPECT_EQ(uniforms(50000), a);
  EXPECT_GE(gfsr[0], 0);
  EXPECT_LE(gfsr[0], 16383);
  // a table set from elsewhere: the stream that table gives
  seed(5, 7);
  std::vector<int64_t> other(16385);
  get_table(imsls_20457, other);
  const std::vector<double> c = uniforms(20);
  // The seed differs from the one the table was taken under, so the 20 values can match only
  // through the table that is set next.
  seed(6, 7);
  set_table(imsls_20458, other);
  EXPECT_EQ(uniforms(20), c);
}

TEST_F(RandgenNumlib, TablesRefuseTheWrongGeneratorAndBadValues) {
  std::vector<double> table(130, 5.0);
  std::vector<int64_t> gfsr(16385, 1);
  seed(11, 8);
  get_table(imsls_20420, table);
  expect_refused(109, "shuffle table under the twister");
  get_table(imsls_20457, gfsr);
  expect_refused(109, "GFSR table under the twister");
  EXPECT_EQ(table, std::vector<double>(130, 5.0));
  // a value outside the generator's range: refused, the stream unchanged
  seed(11, 2);
  std::vector<double> good(130);
  get_table(imsls_20420, good);
  const std::vector<double> a = uniforms(200);
  // Seeding again returns to the start of the stream that gave the 200 values kept above. Both
  // refused tables are then tried before drawing, so the final comparison would show a partly
  // stored table.
  seed(11, 2);
  std::vector<double> bad = good;
  bad[17] = 0;
  set_table(imsls_20422, bad);
  expect_refused(109, "entry 0");
  bad[17] = 2.5;
  set_table(imsls_20422, bad);
  expect_refused(109, "entry 2.5");
  EXPECT_EQ(uniforms(200), a);
  // a short table, a non-null first word of a getting export
  std::vector<double> short_table(129);
  set_table(imsls_20422, short_table);
  expect_refused(614, "short table");
  List l;
  l.fixed(P(table)).opt(I(14280)).opt(P(table));
  imsls_20420(l.done());
  expect_refused(102, "non-null first word");
  seed(3, 7);
  std::vector<int64_t> words(16385, 1);
  // One past the last valid position, 16383.
  words[0] = 16384;
  set_table(imsls_20458, words);
  expect_refused(109, "GFSR position");
  words[0] = 0;
  // The smallest value that does not fit in 32 bits. The position is put back to 0 first, so that
  // the word alone is at fault.
  words[9] = int64_t{1} << 32;
  set_table(imsls_20458, words);
  expect_refused(109, "GFSR word");
}

// ---- two-way tables ----

std::vector<int64_t> two_way(std::vector<int64_t> &rows, std::vector<int64_t> &cols) {
  // Cell counts cannot be negative, so -1 marks a cell that was not written. The refusal test
  // relies on getting this fill back unchanged.
  std::vector<int64_t> table(rows.size() * cols.size(), -1);
  List l;
  l.fixed(I(static_cast<int64_t>(rows.size()))).fixed(I(static_cast<int64_t>(cols.size())));
  l.fixed(P(rows)).fixed(P(cols)).opt(I(14280)).opt(P(table));
  imsls_20462(l.done());
  return table;
}

TEST_F(RandgenNumlib, TwoWayTablesKeepTheirMarginsAndCellMeans) {
  seed(2026);
  // Both margins add up to 42 (10 + 0 + 25 + 7 and 12 + 5 + 0 + 20 + 5), as the export demands.
  // The zero row and the zero column cover margins that leave no choice for their cells.
  std::vector<int64_t> rows{10, 0, 25, 7}, cols{12, 5, 0, 20, 5};
  const double total = 42;
  std::vector<double> sum(20);
  for (int64_t i = 0; i < kDraws; ++i) {
    const std::vector<int64_t> t = two_way(rows, cols);
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    for (size_t r = 0; r < 4; ++r) {
      int64_t s = 0;
      // One statement joined by a comma: the row total and the running sum of the cell are both
      // updated for each column.
      for (size_t c = 0; c < 5; ++c) s += t[r * 5 + c], sum[r * 5 + c] += static_cast<double>(t[r * 5 + c]);
      ASSERT_EQ(s, rows[r]);
    }
    for (size_t c = 0; c < 5; ++c) {
      int64_t s = 0;
      for (size_t r = 0; r < 4; ++r) s += t[r * 5 + c];
      ASSERT_EQ(s, cols[c]);
    }
  }
  // each cell is hypergeometric: mean r c / N
  for (size_t r = 0; r < 4; ++r)
    for (size_t c = 0; c < 5; ++c) {
      const double ri = static_cast<double>(rows[r]), cj = static_cast<double>(cols[c]);
      const double var = ri * cj * (total - ri) * (total - cj) / (total * total * (total - 1));
      // For cell (0, 0) the mean is 10 * 12 / 42 = 2.857 and the variance about 1.593; the bound
      // is five standard errors of the average. In the zero row and column the variance is 0, and
      // the 1e-12 keeps the bound above zero.
      EXPECT_NEAR(sum[r * 5 + c] / kDraws, ri * cj / total, 5 * std::sqrt(var / kDraws) + 1e-12)
          << "cell " << r << " " << c;
    }
  // one row or one column: the margins themselves
  std::vector<int64_t> one{8}, three{3, 0, 5};
  EXPECT_EQ(two_way(one, three), three);
  EXPECT_EQ(two_way(three, one), three);
}

TEST_F(RandgenNumlib, TwoWayTablesFollowTheirDistribution) {
  std::vector<int64_t> rows(std::begin(kTableRows), std::end(kTableRows));
  std::vector<int64_t> cols(std::begin(kTableCols), std::end(kTableCols));
  seed(8128);
  std::map<std::vector<int64_t>, int64_t> seen;
  for (int64_t i = 0; i < kDraws; ++i) ++seen[two_way(rows, cols)];
  // This has to come before the loop below: looking up a table with operator[] inserts it when
  // absent, which would hide a table that was never drawn.
  EXPECT_EQ(seen.size(), std::size(kTables));
  double chi2 = 0;
  for (const TableCase &c : kTables) {
    const double expected = c.p * kDraws;
    const double got = static_cast<double>(seen[std::vector<int64_t>(c.cells, c.cells + 6)]);
    chi2 += (got - expected) * (got - expected) / expected;
  }
  EXPECT_NEAR(kTablesTotal, 1, 1e-12);
  EXPECT_LT(chi2, kTablesChi2);
}

TEST_F(RandgenNumlib, TwoWayTablesRefuseMarginsThatDisagree) {
  for (auto [rows, cols] : {std::pair{std::vector<int64_t>{3, 2}, std::vector<int64_t>{2, 2}},
                            {std::vector<int64_t>{3, -1}, std::vector<int64_t>{1, 1}},
                            {std::vector<int64_t>{int64_t{1} << 31, 0}, std::vector<int64_t>{int64_t{1} << 31}}}) {
    // The three pairs fail differently: 5 against 4 in total; equal totals of 2 but with a
    // negative entry; equal totals of 2^31, one more than a signed 32-bit integer can hold.
    const std::vector<int64_t> t = two_way(rows, cols);
    expect_refused(109, "totals");
    EXPECT_EQ(t, std::vector<int64_t>(t.size(), -1));
  }
}

// ---- resampling from data ----

template <class R> std::vector<R> resample(std::vector<R> &data, int64_t nsamp, int64_t k) {
  // Zero-filled, one row of kDataDim values per sample. The refusal test compares with these
  // zeros: 5 samples of 2 values make its 10.
  std::vector<R> out(static_cast<size_t>(nsamp * kDataDim));
  List l;
  l.fixed(I(nsamp)).fixed(I(kDataDim)).fixed(I(kDataRows)).fixed(P(data)).fixed(I(k)).opt(I(14280)).opt(P(out));
  kFromData.of<R>()(l.done());
  return out;
}

template <class R> void resampling() {
  const std::string label = std::is_same_v<R, float> ? "single" : "double";
  std::vector<R> data = as<R>(kData);
  seed(1618);
  // one neighbour: the data rows themselves
  const std::vector<R> rows = resample(data, 200, 1);
  expect_no_reports(label);
  std::set<int64_t> hit;
  for (int64_t s = 0; s < 200; ++s) {
    // -1 means that no data row matched. The comparison is exact because with one neighbour the
    // values should be copies. The data rows have to be distinct: of two equal rows only the later
    // index would be recorded, and the count of rows hit would fall short.
    int64_t found = -1;
    for (int64_t j = 0; j < kDataRows; ++j)
      if (rows[s * 2] == data[j * 2] && rows[s * 2 + 1] == data[j * 2 + 1]) found = j;
    ASSERT_GE(found, 0) << label << " value " << s;
    hit.insert(found);
  }
  EXPECT_EQ(hit.size(), static_cast<size_t>(kDataRows)) << label;
  // four neighbours: the mixture's mean and covariance
  const std::vector<R> y = resample(data, kDraws, kDataNeighbours);
  expect_no_reports(label);
  double mean[2] = {0, 0}, cov[4] = {0, 0, 0, 0};
  for (int64_t s = 0; s < kDraws; ++s)
    for (int t = 0; t < 2; ++t) mean[t] += y[s * 2 + t] / static_cast<double>(kDraws);
  // Deviations are taken from the exact mean, not from the sample's own, so dividing by kDraws
  // without a correction gives an unbiased covariance.
  for (int64_t s = 0; s < kDraws; ++s)
    for (int t = 0; t < 2; ++t)
      for (int u = 0; u < 2; ++u)
        cov[t * 2 + u] += (y[s * 2 + t] - kDataMean[t]) * (y[s * 2 + u] - kDataMean[u]) /
                          static_cast<double>(kDraws);
  for (int t = 0; t < 2; ++t) EXPECT_NEAR(mean[t], kDataMean[t], kDataMeanBound[t]) << label;
  for (int t = 0; t < 4; ++t) EXPECT_NEAR(cov[t], kDataCov[t], kDataCovBound[t]) << label << " " << t;
}

TEST_F(RandgenNumlib, ResamplingKeepsTheDataMeanAndCovariance) {
  resampling<double>();
  resampling<float>();
}

TEST_F(RandgenNumlib, ResamplingRefusesBadNeighbourCountsAndData) {
  std::vector<double> data(std::begin(kData), std::end(kData));
  for (int64_t k : {int64_t{0}, kDataRows + 1}) {
    resample(data, 5, k);
    expect_refused(109, std::string("k ") += std::to_string(k));
  }
  data[5] = numtest::kNaN;
  const std::vector<double> out = resample(data, 5, 2);
  expect_refused(109, "NaN");
  EXPECT_EQ(out, std::vector<double>(10, 0.0));
}

// ---- samples ----

// Samples 2 of the rows 1..5 (one column holding the row number) in one
// call, or over calls of `parts` rows (40008, then 40009); the pair drawn.
template <class R>
std::pair<int64_t, int64_t> pair_of(const std::vector<int64_t> &parts, std::vector<int64_t> *index_out) {
  std::vector<R> sample(2, R(0));
  std::vector<int64_t> npop(1), index(2);
  // The numbering runs on across the calls: for parts 3 and 2 the first call gets rows 1, 2, 3 and
  // the second gets 4, 5. Only the current part is in pop, so rows sampled earlier have to survive
  // in sample, with npop and index carrying the rest between calls.
  int64_t next = 1;
  for (size_t c = 0; c < parts.size(); ++c) {
    std::vector<R> pop;
    for (int64_t i = 0; i < parts[c]; ++i) pop.push_back(static_cast<R>(next++));
    List l;
    l.fixed(I(parts[c])).fixed(I(1)).fixed(P(pop)).fixed(I(2));
    if (parts.size() == 1)
      l.opt(I(14280)).opt(P(sample));
    else if (c == 0)
      l.opt(I(14280)).opt(P(sample)).opt(I(40008)).opt(P(npop)).opt(P(index));
    else
      l.opt(I(40009)).opt(P(npop)).opt(P(index)).opt(P(sample));
    kSample.of<R>()(l.done());
  }
  if (parts.size() > 1) {
    EXPECT_EQ(npop[0], 5);
    // Each row holds its own number, so the index reported for a slot has to equal the value in
    // it.
    EXPECT_EQ(index[0], static_cast<int64_t>(sample[0]));
    EXPECT_EQ(index[1], static_cast<int64_t>(sample[1]));
  }
  if (index_out) *index_out = index;
  const int64_t a = static_cast<int64_t>(sample[0]), b = static_cast<int64_t>(sample[1]);
  // Put in ascending order, so that drawing 4 then 2 counts as the same pair as 2 then 4.
  return {std::min(a, b), std::max(a, b)};
}

template <class R> void pairs(const std::vector<int64_t> &parts) {
  std::string label = std::is_same_v<R, float> ? "single" : "double";
  for (int64_t p : parts) label += ' ' + std::to_string(p);
  seed(5150);
  std::map<std::pair<int64_t, int64_t>, int64_t> seen;
  for (int64_t i = 0; i < kDraws; ++i) {
    const auto pr = pair_of<R>(parts, nullptr);
    ASSERT_TRUE(numtest::reports().empty()) << label << ": " << numtest::reports()[0].text;
    ASSERT_TRUE(pr.first >= 1 && pr.first < pr.second && pr.second <= 5) << label;  // no repeats
    ++seen[pr];
  }
  // Five rows give 5 * 4 / 2 = 10 pairs. The sum below visits only pairs that were seen, so a pair
  // never drawn has to be caught here.
  ASSERT_EQ(seen.size(), 10u) << label;
  double chi2 = 0;
  const double expected = kDraws / 10.0;
  for (const auto &[pr, count] : seen) chi2 += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chi2, kPairsChi2) << label;
}

TEST_F(RandgenNumlib, SamplesHaveNoRepeatsAndEveryPairEquallyLikely) {
  // The whole population at once, two calls, and three calls of which the first brings one row,
  // fewer than the sample of two.
  for (const std::vector<int64_t> &parts : {std::vector<int64_t>{5}, {3, 2}, {1, 2, 2}}) {
    pairs<double>(parts);
    pairs<float>(parts);
  }
  // a first call shorter than the sample: the free slot's index is 0
  seed(1);
  // One row of two columns for a sample of two rows: the first half of the array is filled and the
  // second keeps its -1.
  std::vector<double> pop{7, 8}, sample(4, -1);
  std::vector<int64_t> npop(1), index(2, 9);
  List l;
  l.fixed(I(1)).fixed(I(2)).fixed(P(pop)).fixed(I(2)).opt(I(14280)).opt(P(sample));
  l.opt(I(40008)).opt(P(npop)).opt(P(index));
  imsls_20430(l.done());
  expect_no_reports("short first call");
  EXPECT_EQ(npop[0], 1);
  EXPECT_EQ(index, (std::vector<int64_t>{1, 0}));
  EXPECT_EQ(sample, (std::vector<double>{7, 8, -1, -1}));
}

TEST_F(RandgenNumlib, SamplesRefuseImpossibleRequests) {
  std::vector<double> pop{1, 2, 3}, sample(4, -1);
  // State as if three rows had already been offered for a sample of four, so one slot is still
  // free (0). The other entries should be row numbers from 1 to 3, and 7 is not.
  std::vector<int64_t> npop{3}, index{1, 7, 2, 0};
  const struct {
    const char *what;
    int64_t code;
    std::function<void(List &)> options;
  } cases[] = {
      {"larger than the population", 109, [&](List &l) { l.opt(I(14280)).opt(P(sample)); }},
      {"first and further", 109,
       [&](List &l) {
         l.opt(I(14280)).opt(P(sample)).opt(I(40008)).opt(P(npop)).opt(P(index));
         l.opt(I(40009)).opt(P(npop)).opt(P(index)).opt(P(sample));
       }},
      // index 7 was never seen among 3 rows
      {"earlier calls disagree", 109, [&](List &l) { l.opt(I(40009)).opt(P(npop)).opt(P(index)).opt(P(sample)); }},
      {"no sample", 104, [&](List &) {}},
  };
  for (const auto &c : cases) {
    List l;
    // Three rows are offered and four asked for, which is impossible in a single call.
    l.fixed(I(3)).fixed(I(1)).fixed(P(pop)).fixed(I(4));
    c.options(l);
    imsls_20430(l.done());
    expect_refused(c.code, c.what);
    EXPECT_EQ(sample, std::vector<double>(4, -1)) << c.what;
    EXPECT_EQ(npop[0], 3) << c.what;
  }
}

// ---- orthogonal and correlation matrices ----

template <class R> void orthogonal_matrices() {
  const std::string label = std::is_same_v<R, float> ? "single" : "double";
  const int64_t n = kOrthN;
  seed(60606);
  std::vector<R> q(static_cast<size_t>(n * n)), p(static_cast<size_t>(n * n));
  // entries on and off the diagonal: the signs of every column are corrected
  const int64_t at[][2] = {{0, 0}, {1, 1}, {4, 4}, {0, 4}, {3, 1}};
  std::vector<std::vector<double>> entries(std::size(at));
  for (int64_t d = 0; d < kDraws; ++d) {
    List l;
    l.fixed(I(n)).opt(I(14280)).opt(P(q)).opt(I(11300)).opt(P(p));
    kOrth.of<R>()(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << label;
    // The full check costs n^3 operations for each matrix, so it runs on the first 50 draws only;
    // the distribution test below uses all of them.
    if (d < 50) {
      ASSERT_EQ(p, q) << label;
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j) {
          double s = 0;
          // Product of columns i and j, with the matrix stored by rows: 1 for a column with itself
          // and 0 for two different ones.
          for (int64_t k = 0; k < n; ++k) s += static_cast<double>(q[k * n + i]) * q[k * n + j];
          ASSERT_NEAR(s, i == j ? 1 : 0, 10 * kTight<R>) << label;
        }
    }
    // Entries of an orthogonal matrix lie between -1 and 1, so (q + 1) / 2 maps them onto 0 to 1:
    // -1 becomes 0 and 0 becomes 0.5. Under the Haar measure every entry has the same
    // distribution, which is why one case serves all five positions.
    for (size_t e = 0; e < std::size(at); ++e) entries[e].push_back((q[at[e][0] * n + at[e][1]] + 1) / 2.0);
  }
  for (size_t e = 0; e < std::size(at); ++e)
    expect_ks(entries[e], kOrthEntry, label + " entry " + std::to_string(at[e][0]) + "," + std::to_string(at[e][1]));
}

TEST_F(RandgenNumlib, OrthogonalMatricesAreHaarDistributed) {
  orthogonal_matrices<double>();
  orthogonal_matrices<float>();
}

template <class R> void correlation_matrices() {
  const std::string label = std::is_same_v<R, float> ? "single" : "double";
  const int64_t n = kOrthN;
  const double tol = 100 * kTight<R>;
  std::vector<R> eigen = as<R>(kCorrEigen);
  for (int64_t s : {1, 2, 3, 4, 5}) {
    seed(700 + s);
    std::vector<R> c(static_cast<size_t>(n * n)), p(static_cast<size_t>(n * n));
    List l;
    l.fixed(I(n)).opt(I(14280)).opt(P(c)).opt(I(11300)).opt(P(p)).opt(I(10180)).opt(P(eigen));
    kOrth.of<R>()(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << label << ": " << numtest::reports()[0].text;
    auto C = [&](int64_t i, int64_t j) { return static_cast<double>(c[i * n + j]); };
    auto Pm = [&](int64_t i, int64_t j) { return static_cast<double>(p[i * n + j]); };
    for (int64_t i = 0; i < n; ++i) {
      // The diagonal and the symmetry are compared exactly, without the tolerance used for the
      // products: rounding must not show in either.
      EXPECT_EQ(C(i, i), 1) << label;
      for (int64_t j = 0; j < n; ++j) {
        EXPECT_EQ(C(i, j), C(j, i)) << label;
        EXPECT_LE(std::fabs(C(i, j)), 1 + tol) << label;
        // C P = P diag, P' P = I
        double cp = 0, pp = 0;
        for (int64_t k = 0; k < n; ++k) cp += C(i, k) * Pm(k, j), pp += Pm(k, i) * Pm(k, j);
        // Column j of P is the eigenvector for eigenvalue j, so this fixes the order of the
        // eigenvalues as well as their values.
        EXPECT_NEAR(cp, Pm(i, j) * kCorrEigen[j], tol) << label << " " << i << "," << j;
        EXPECT_NEAR(pp, i == j ? 1 : 0, tol) << label;
      }
    }
    // the traces of C^k: the power sums of the eigenvalues
    std::vector<double> m(c.begin(), c.end()), power = m;
    // At step k the matrix power holds C^(k+1), since it starts as C itself. The n traces together
    // determine the n eigenvalues, whatever P was returned. The tolerance is relative because the
    // sums can grow with the power.
    for (int k = 0; k < n; ++k) {
      double trace = 0;
      for (int64_t i = 0; i < n; ++i) trace += power[static_cast<size_t>(i * n + i)];
      EXPECT_NEAR(trace, kCorrPowerSums[k], tol * kCorrPowerSums[k]) << label << " power " << k + 1;
      std::vector<double> next(power.size());
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
          for (int64_t t = 0; t < n; ++t)
            next[static_cast<size_t>(i * n + j)] += power[static_cast<size_t>(i * n + t)] *
                                                    m[static_cast<size_t>(t * n + j)];
      power = next;
    }
  }
  // all eigenvalues 1: the identity
  std::vector<R> ones(static_cast<size_t>(n), R(1)), c(static_cast<size_t>(n * n));
  List l;
  l.fixed(I(n)).opt(I(14280)).opt(P(c)).opt(I(10180)).opt(P(ones));
  kOrth.of<R>()(l.done());
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) EXPECT_NEAR(c[i * n + j], i == j ? 1 : 0, tol) << label;
}

TEST_F(RandgenNumlib, CorrelationMatricesHaveTheGivenEigenvalues) {
  correlation_matrices<double>();
  correlation_matrices<float>();
}

TEST_F(RandgenNumlib, CorrelationMatricesRefuseImpossibleEigenvalues) {
  std::vector<double> c(9, 4.0);
  // The eigenvalues of a correlation matrix are not negative and add up to its order, here 3. The
  // first set adds up to 3.5, the second to 3 but with a negative value, and the third contains a
  // NaN.
  for (const std::vector<double> &ev : {std::vector<double>{1, 1, 1.5}, {2, 1.5, -0.5}, {3, 0, numtest::kNaN}}) {
    std::vector<double> e = ev;
    List l;
    l.fixed(I(3)).opt(I(14280)).opt(P(c)).opt(I(10180)).opt(P(e));
    imsls_20412(l.done());
    expect_refused(109, "eigenvalues");
  }
  List l;
  l.fixed(I(0)).opt(I(14280)).opt(P(c));
  imsls_20412(l.done());
  expect_refused(109, "order 0");
  EXPECT_EQ(c, std::vector<double>(9, 4.0));
}

}  // namespace
