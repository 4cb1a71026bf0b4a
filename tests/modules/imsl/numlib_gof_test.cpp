// The goodness-of-fit test exports of the statistics library against
// oracle/gof_oracle.py (numpy, scipy.stats): Mardia's tests with their
// moments and the Cholesky factor, with frequencies and NaN rows; the one-
// sample Kolmogorov-Smirnov test of a CDF callback (exact up to n = 80,
// limiting beyond) with the failing CDF and the abort flag; the two-sample
// test with ties; the runs up and down, pairs, d^2 and triplets tests of
// randomness; in double and single precision.
#include "numlib_support.hpp"

namespace {

#include "oracle/gof_oracle_table.inc"

using numtest::List;
using numtest::reports;
using namespace numtest::words;
using namespace numtest::tools;

class GofTests : public numtest::NumlibTest {};

TEST_F(GofTests, MardiaOnNormalAndSkewedSamples) {
  auto x = dv(kMvNormal);
  // Six results, three means and two 3 by 3 matrices. The factor and the left-out count start at
  // -1, since a correct answer may contain zeros that untouched memory would imitate.
  std::vector<double> out(6), means(3), cov(9), chol(9, -1), n(1), left(1, -1);
  List l;
  l.fixed(I(60)).fixed(I(3)).fixed(ptr(x)).opt(I(14280)).opt(ptr(out)).opt(I(13130)).opt(ptr(means));
  l.opt(I(16069)).opt(ptr(cov)).opt(I(20400)).opt(ptr(chol)).opt(I(15400)).opt(ptr(n)).opt(I(30035)).opt(ptr(left));
  EXPECT_EQ(imsls_20305(l.done()).kind, JIXNUM_NONE);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 6; ++i) EXPECT_LT(rel(out[i], kMvNormalResult[i]), 1e-10) << i;
  for (int i = 0; i < 3; ++i) EXPECT_LT(rel(means[i], kMvNormalMeans[i]), 1e-13) << i;
  for (int i = 0; i < 9; ++i) {
    EXPECT_LT(rel(cov[i], kMvNormalCov[i]), 1e-12) << i;
    // An absolute bound suits the factor, because half of a triangular matrix is zero and a
    // relative error means little there.
    EXPECT_NEAR(chol[i], kMvNormalChol[i], 1e-12) << i;
  }
  EXPECT_EQ(n[0], 60.0);
  EXPECT_EQ(left[0], 0.0);
  // the skewed sample, in single precision too; a NaN row is left out
  auto s = dv(kMvSkewed);
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    std::vector<double> sd = s;
    // One NaN component is enough to drop the whole row, so 51 rows go in, 50 count and the
    // left-out count is 1.
    sd.insert(sd.end(), {numtest::kNaN, 1, 2});
    std::vector<float> sf(sd.begin(), sd.end()), fout(6), fleft(1);
    List m;
    m.fixed(I(51)).fixed(I(3)).fixed(single ? ptr(sf) : ptr(sd)).opt(I(14280)).opt(single ? ptr(fout) : ptr(out));
    m.opt(I(30035)).opt(single ? ptr(fleft) : ptr(left));
    (single ? imsls_20304 : imsls_20305)(m.done());
    // The float results are widened into the double vectors, so the checks below serve both
    // precisions.
    if (single) out.assign(fout.begin(), fout.end()), left[0] = fleft[0];
    EXPECT_EQ(left[0], 1.0);
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    // Entry 2 is left out here and checked on the next line against a wider bound.
    for (int i : {0, 1, 3, 4, 5}) EXPECT_LT(rel(out[i], kMvSkewedResult[i]), single ? 2e-5 : 1e-10) << i;
    EXPECT_LT(rel(out[2], kMvSkewedResult[2]), single ? 1e-3 : 1e-8);
  }
  // frequencies count observations that many times
  auto f = dv(kMvFreq);
  List q;
  q.fixed(I(50)).fixed(I(3)).fixed(ptr(s)).opt(I(14280)).opt(ptr(out)).opt(I(11790)).opt(ptr(f));
  imsls_20305(q.done());
  for (int i : {0, 1, 3, 4, 5}) EXPECT_LT(rel(out[i], kMvFreqResult[i]), 1e-10) << i;
}

TEST_F(GofTests, MardiaRefusals) {
  std::vector<double> x = {1, 2, 3, 2, 4, 6, 3, 6, 9, 1, 1, 1};  // second column twice the first
  std::vector<double> out(6), neg = {1, -1, 1, 1};
  const struct {
    int64_t nobs, nvar;
    bool with_neg;
    int64_t code;
  } cases[] = {{4, 3, false, 20462}, {2, 3, false, 11072}, {4, 3, true, 109}};
  for (const auto &c : cases) {
    reports().clear();
    std::vector<double> y = x;
    // Only this case makes the columns dependent. The last row of x is 1, 1, 1, which breaks the
    // pattern of the other rows; doubling turns it into 1, 2, 1, so column 2 is twice column 1
    // throughout and the covariance matrix is singular.
    if (c.code == 20462)
      for (int i = 0; i < 4; ++i) y[static_cast<size_t>(i) * 3 + 1] = 2 * y[static_cast<size_t>(i) * 3];
    List l;
    l.fixed(I(c.nobs)).fixed(I(c.nvar)).fixed(ptr(y)).opt(I(14280)).opt(ptr(out));
    if (c.with_neg) l.opt(I(11790)).opt(ptr(neg));
    imsls_20305(l.done());
    ASSERT_EQ(reports().size(), 1u) << c.code;
    EXPECT_EQ(reports()[0].code, c.code);
  }
}

TEST_F(GofTests, KolmogorovOneSampleExactAndLimiting) {
  // Each table holds three statistics followed by three probabilities. The sizes 5 and 80 stay in
  // the exact range, while 1000 falls in the limiting one.
  const struct {
    std::vector<double> x;
    const double *want;
    double tol;
  } cases[] = {{dv(kKs5), kKs5Result, 1e-10}, {dv(kKs80), kKs80Result, 1e-9}, {dv(kKs1000), kKs1000Result, 1e-9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x.size());
    std::vector<double> x = c.x, st(3), pv(3), miss(1, -1);
    // The appended NaN is part of the count handed over but not of the sample, so the results must
    // equal those of the clean data and the missing count must be 1.
    x.push_back(numtest::kNaN);
    List l;
    l.fixed(jixnum_fun(reinterpret_cast<jixnum_fn>(&normal_cdf))).fixed(I(static_cast<int64_t>(x.size())));
    l.fixed(ptr(x)).opt(I(14280)).opt(ptr(st)).opt(I(30019)).opt(ptr(pv)).opt(I(13440)).opt(ptr(miss));
    imsls_20317(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    for (int i = 0; i < 3; ++i) EXPECT_LT(rel(st[i], c.want[i]), 1e-12) << i;
    for (int i = 0; i < 3; ++i) EXPECT_LT(rel(pv[i], c.want[3 + i]), c.tol) << i;
    EXPECT_EQ(miss[0], 1.0);
  }
  // single precision with its own callback type
  auto x = dv(kKs80);
  std::vector<float> fx(x.begin(), x.end()), st(3), pv(3);
  List s;
  // The single export calls its CDF with float arguments, so it needs normal_cdf_f; the cast would
  // hide a mix-up with the double version.
  s.fixed(jixnum_fun(reinterpret_cast<jixnum_fn>(&normal_cdf_f))).fixed(I(80)).fixed(ptr(fx));
  s.opt(I(14280)).opt(ptr(st)).opt(I(30019)).opt(ptr(pv));
  imsls_20316(s.done());
  ASSERT_TRUE(reports().empty());
  EXPECT_LT(rel(st[0], kKs80Result[0]), 1e-5);
  EXPECT_LT(rel(pv[0], kKs80Result[3]), 1e-4);
}

TEST_F(GofTests, KolmogorovCdfFailuresAndTheAbortFlag) {
  auto x = dv(kKs80);
  std::vector<double> st(3);
  // The helper supplies the CDF word of each fault and calls the lambda to build the rest of the
  // list. The vectors are captured by reference and must live until it returns.
  expect_cdf_faults(imsls_20317, [&](List &l, jixnum_word cdf) {
    l.fixed(cdf).fixed(I(80)).fixed(ptr(x)).opt(I(14280)).opt(ptr(st));
  });
}

TEST_F(GofTests, KolmogorovTwoSamplesWithTies) {
  auto a = dv(kKs2A), b = dv(kKs2B);
  // The NaN belongs to the count of 32 given for the second sample, so it must appear in that
  // sample's missing count and leave the first one at 0.
  b.push_back(numtest::kNaN);
  std::vector<double> st(3), pv(3), ma(1, -1), mb(1, -1);
  List l;
  l.fixed(I(23)).fixed(ptr(a)).fixed(I(32)).fixed(ptr(b)).opt(I(14280)).opt(ptr(st)).opt(I(30019)).opt(ptr(pv));
  l.opt(I(30020)).opt(ptr(ma)).opt(I(30021)).opt(ptr(mb));
  imsls_20321(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 3; ++i) EXPECT_LT(rel(st[i], kKs2Result[i]), 1e-12) << i;
  for (int i = 0; i < 3; ++i) EXPECT_LT(rel(pv[i], kKs2Result[3 + i]), 1e-9) << i;
  EXPECT_EQ(ma[0], 0.0);
  EXPECT_EQ(mb[0], 1.0);
  // a sample of NaN only
  std::vector<double> nan(2, numtest::kNaN);
  List n;
  // Once both NaN values are dropped the second sample is empty, and the export reports an error
  // instead of returning statistics.
  n.fixed(I(23)).fixed(ptr(a)).fixed(I(2)).fixed(ptr(nan)).opt(I(14280)).opt(ptr(st));
  imsls_20321(n.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11072);
}

TEST_F(GofTests, RandomnessTestsOfEachMode) {
  auto u = dv(kRandU);
  struct Case {
    const char *what;
    // The words of the option in order: its code, a lag for the pairs test only, and the address
    // of the counts.
    std::vector<jixnum_word> option;
    size_t cells;
    const double *counts, *result;
  };
  // The arrays are sized for the largest case, 27 cells and a 27 by 27 covariance matrix, and
  // reused by the smaller ones. Elements beyond a case's own cells may be left from an earlier
  // round and are not read.
  std::vector<double> counts(27), stat(1), df(1), expd(27), cov(27 * 27);
  const Case cases[] = {
      {"pairs", {I(30027), I(2), ptr(counts)}, 9, kRandPairs, kRandPairsResult},
      {"triplets", {I(30023), ptr(counts)}, 27, kRandTriplets, kRandTripletsResult},
      {"d2", {I(30025), ptr(counts)}, 4, kRandD2, kRandD2Result},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    List l;
    // The last fixed word is the number of classes. Three classes give 3 * 3 = 9 cells for pairs
    // and 3 * 3 * 3 = 27 for triplets, while d2 uses four classes as its four cells.
    l.fixed(I(240)).fixed(ptr(u)).fixed(I(c.what[0] == 'd' ? 4 : 3));
    for (const jixnum_word &w : c.option) l.opt(w);
    l.opt(I(30032)).opt(ptr(stat)).opt(I(10450)).opt(ptr(df)).opt(I(30030)).opt(ptr(expd)).opt(I(11185)).opt(
        ptr(cov));
    const jixnum_value p = imsls_20309(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    double total = 0;
    for (size_t i = 0; i < c.cells; ++i) {
      EXPECT_EQ(counts[i], c.counts[i]) << i;
      total += counts[i];
    }
    EXPECT_LT(rel(stat[0], c.result[0]), 1e-12);
    EXPECT_EQ(df[0], c.result[1]);
    EXPECT_LT(rel(p.v.d, c.result[2]), 1e-10);
    EXPECT_LT(rel(expd[0], total / static_cast<double>(c.cells)), 1e-14);
    // Under uniform randomness each cell has probability 1 / cells, and the counts have
    // multinomial covariances. For 81 pairs in 9 cells the variance is 81 * 1/9 * 8/9 = 8 and the
    // covariance of two cells is -81 / 81 = -1.
    const double pc = 1.0 / static_cast<double>(c.cells);
    EXPECT_LT(rel(cov[0], total * pc * (1 - pc)), 1e-14);
    EXPECT_LT(rel(cov[1], -total * pc * pc), 1e-14);
  }
  // runs up and down, in single precision too
  auto x = dv(kRandSeries);
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    std::vector<float> fx(x.begin(), x.end()), fruns(4), fr(2), fst(1), fe(4);
    std::vector<double> runs(4), r(2), st(1), e(4), var(1);
    List l;
    l.fixed(I(60)).fixed(single ? ptr(fx) : ptr(x)).fixed(I(4));
    // This option takes two addresses, first the runs of each length and then a pair of further
    // results. Both must have the precision of the export.
    l.opt(I(30029)).opt(single ? ptr(fruns) : ptr(runs)).opt(single ? ptr(fr) : ptr(r));
    l.opt(I(30032)).opt(single ? ptr(fst) : ptr(st)).opt(I(30030)).opt(single ? ptr(fe) : ptr(e));
    // For runs the covariance option yields one number, the variance, so a single element is
    // enough; it is asked for in double only.
    if (!single) l.opt(I(11185)).opt(ptr(var));
    const jixnum_value p = (single ? imsls_20308 : imsls_20309)(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    if (single)
      runs.assign(fruns.begin(), fruns.end()), r.assign(fr.begin(), fr.end()), st[0] = fst[0],
                                                                               e.assign(fe.begin(), fe.end());
    const double tol = single ? 1e-5 : 1e-12;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(runs[i], kRandRuns[i]) << i;
      EXPECT_LT(rel(e[i], kRandRunsExpected[i]), tol) << i;
    }
    EXPECT_EQ(r[0], kRandRunsResult[0]);
    EXPECT_LT(rel(r[1], kRandRunsResult[1]), tol);
    EXPECT_LT(rel(st[0], kRandRunsResult[2]), tol);
    // The probability is the return value, and the member to read depends on the precision of the
    // export called.
    EXPECT_LT(rel(single ? p.v.f : p.v.d, kRandRunsResult[3]), single ? 1e-4 : 1e-10);
    if (!single) {
      // The number of runs up and down in n values has variance (16n - 29) / 90; for n = 60 that
      // is 931 / 90, about 10.34.
      EXPECT_LT(rel(var[0], (16 * 60.0 - 29) / 90), 1e-14);
    }
  }
}

// A lag that equals an option code is a value, not an option: the size
// checks look only at the options given.
TEST_F(GofTests, ALagEqualToAnOptionCodeIsAValue) {
  // The series must be longer than the lag: 11200 values at lag 11185 leave just 15 pairs.
  const int64_t n = 11200;
  std::vector<double> x(static_cast<size_t>(n)), counts(9);
  for (int64_t i = 0; i < n; ++i)
    x[static_cast<size_t>(i)] = std::fmod(0.618033988749895 * static_cast<double>(i + 1), 1.0);
  List l;
  l.fixed(I(n)).fixed(ptr(x)).fixed(I(3));
  // The word 11185 stands where the lag belongs, though the tests above use the same number as the
  // option for covariances. Taken for that option, it would make the address after it look like a
  // covariance matrix, which nine elements could not hold.
  l.opt(I(30027)).opt(I(11185)).opt(ptr(counts));
  const jixnum_value p = imsls_20309(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_FALSE(std::isnan(p.v.d));
  double total = 0;
  for (double c : counts) total += c;
  // A total of 15 proves that the lag was used as given and that each pair fell into exactly one
  // cell.
  EXPECT_EQ(total, static_cast<double>(n - 11185));
}

TEST_F(GofTests, RandomnessRefusals) {
  auto u = dv(kRandU);
  // One vector per fault: small is too short for nine expected counts, big holds a value of 1,
  // just outside the half-open unit interval, and tie repeats 0.5, so the step between those
  // neighbours goes neither up nor down.
  std::vector<double> counts(27), small(3), big = u, tie = {0.1, 0.5, 0.5, 0.2};
  big[7] = 1.0;
  const struct {
    std::vector<jixnum_word> options;
    std::vector<double> *x;
    int64_t n;
    int64_t code;
  } cases[] = {
      {{}, &u, 240, 104},                                                   // no test
      {{I(30025), ptr(counts), I(30023), ptr(counts)}, &u, 240, 109},       // two tests
      {{I(30027), I(0), ptr(counts)}, &u, 240, 109},                        // lag 0
      {{I(30023), ptr(counts)}, &big, 240, 11094},                          // a value of 1
      {{I(30029), ptr(counts), ptr(small)}, &tie, 4, 11123},                // equal neighbours
      {{I(30027), I(1), ptr(counts), I(30030), ptr(small)}, &u, 240, 614},  // expected counts too short
  };
  for (const auto &c : cases) {
    reports().clear();
    List l;
    l.fixed(I(c.n)).fixed(ptr(*c.x)).fixed(I(3));
    for (const jixnum_word &w : c.options) l.opt(w);
    const jixnum_value p = imsls_20309(l.done());
    // Exactly one report per refusal, and the returned probability is NaN, so a caller that
    // ignores the report still gets no usable number.
    ASSERT_EQ(reports().size(), 1u) << c.code;
    EXPECT_EQ(reports()[0].code, c.code);
    EXPECT_TRUE(std::isnan(p.v.d));
  }
}

}  // namespace
