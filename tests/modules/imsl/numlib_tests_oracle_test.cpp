// The one- and two-sample test exports of the statistics library against
// oracle/tests_oracle.py (scipy.stats, statsmodels): goodness of fit of a
// CDF callback, the normal one- and two-sample tests, contingency tables,
// the sign, rank-sum and signed-rank tests and the tests of normality, in
// double and single precision; the callback's failure and the refusals.
#include <algorithm>

#include "numlib_support.hpp"

namespace {

#include "oracle/tests_oracle_table.inc"

using numtest::List;
using numtest::reports;
using namespace numtest::words;
using namespace numtest::tools;

// Wraps the address of one variable as a one-element pointer word. The overload picks the type tag
// from the variable's own type, so a float cell cannot be tagged DOUBLE by mistake. The variable
// must stay alive until the export has run.
jixnum_word cell(int64_t &c) { return jixnum_ptr(&c, JIXNUM_T_LONG64, 1); }
jixnum_word cell(double &c) { return jixnum_ptr(&c, JIXNUM_T_DOUBLE, 1); }
jixnum_word cell(float &c) { return jixnum_ptr(&c, JIXNUM_T_FLOAT, 1); }

class SampleTests : public numtest::NumlibTest {};

TEST_F(SampleTests, GoodnessOfFitOfACdfCallback) {
  auto x = dv(kGofX), cuts = dv(kGofCuts);
  std::vector<double> res(3), counts(6), expd(6), res2(3), used(1);
  List l;
  l.fixed(jixnum_fun(reinterpret_cast<jixnum_fn>(&normal_cdf))).fixed(I(200)).fixed(I(10)).fixed(ptr(x));
  // An option is its code followed at once by its arguments, so the order of the opt calls is part
  // of the request. 11110 fills three results and 11140 a single one.
  l.opt(I(11110)).opt(ptr(res)).opt(I(11140)).opt(ptr(used));
  const jixnum_value p = imsls_20209(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_LT(rel(res[0], kGofEqui[0]), 1e-12);
  // Ten classes leave 10 - 1 = 9 degrees of freedom, a whole number that a double holds exactly.
  EXPECT_EQ(res[1], 9.0);
  EXPECT_LT(rel(res[2], kGofEqui[2]), 1e-10);
  // The return value is the same p-value as the third result, so the two are compared bit for bit
  // rather than with a tolerance.
  EXPECT_EQ(p.v.d, res[2]);
  EXPECT_EQ(used[0], 200.0);
  List c;
  c.fixed(jixnum_fun(reinterpret_cast<jixnum_fn>(&normal_cdf))).fixed(I(200)).fixed(I(6)).fixed(ptr(x));
  // 10300 takes two pointers: the cutpoints going in, then the six counts coming out. Swapping
  // them would overwrite the cutpoints.
  c.opt(I(11110)).opt(ptr(res2)).opt(I(10300)).opt(ptr(cuts)).opt(ptr(counts)).opt(I(10370)).opt(ptr(expd));
  imsls_20209(c.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 6; ++i) {
    // Counts are whole numbers even though they arrive as doubles, hence the exact test; the
    // expected counts are computed and get a relative tolerance.
    EXPECT_EQ(counts[i], kGofCutsCounts[i]) << i;
    EXPECT_LT(rel(expd[i], kGofCutsExpected[i]), 1e-12) << i;
  }
  EXPECT_LT(rel(res2[0], kGofCutsResult[0]), 1e-12);
  EXPECT_LT(rel(res2[2], kGofCutsResult[2]), 1e-10);
  // single precision with its own callback type
  std::vector<float> fx(x.begin(), x.end()), fres(3);
  List s;
  // The cast to jixnum_fn erases the callback's signature, so the compiler cannot tell a float
  // callback from a double one. The float export, the float callback and the float data have to be
  // changed together.
  s.fixed(jixnum_fun(reinterpret_cast<jixnum_fn>(&normal_cdf_f))).fixed(I(200)).fixed(I(10)).fixed(ptr(fx));
  s.opt(I(11110)).opt(ptr(fres));
  imsls_20208(s.done());
  EXPECT_LT(rel(fres[0], kGofEqui[0]), 1e-4);
}

TEST_F(SampleTests, CdfFailuresAndTheAbortFlag) {
  auto x = dv(kGofX);
  std::vector<double> res(3);
  // The helper supplies both the list and the callback word, and this lambda adds the rest of a
  // valid call. The callback word goes in first because it is the first fixed argument of the
  // export.
  expect_cdf_faults(imsls_20209, [&](List &l, jixnum_word cdf) {
    l.fixed(cdf).fixed(I(200)).fixed(I(10)).fixed(ptr(x)).opt(I(11110)).opt(ptr(res));
  });
}

TEST_F(SampleTests, NormalOneAndTwoSamples) {
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    const double tol = single ? 2e-5 : 1e-11;
    auto x = dv(kN1X);
    std::vector<float> fx(x.begin(), x.end());
    // Settings are passed by address here, so they need variables of the call's precision: the
    // float set below mirrors this one, and the tags come from the cell overloads.
    double mu0 = 0.3, conf = 90, var0 = 2;
    float fmu0 = 0.3f, fconf = 90, fvar0 = 2;
    int64_t tdf = 0, cdf = 0;
    double t[2], c[2], lim[4], sd;
    float ft[2], fc[2], flim[4], fsd;
    List l;
    l.fixed(I(25)).fixed(single ? ptr(fx) : ptr(x));
    if (single) {
      // 10510 takes three cells: the degrees of freedom, the statistic and the p-value. The first
      // is an int64_t in both precisions, so tdf is shared by the two branches.
      l.opt(I(20004)).opt(cell(fmu0)).opt(I(10510)).opt(cell(tdf)).opt(cell(ft[0])).opt(cell(ft[1]));
      l.opt(I(10560)).opt(cell(flim[0])).opt(cell(flim[1])).opt(I(10590)).opt(cell(flim[2])).opt(cell(flim[3]));
      l.opt(I(20001)).opt(cell(fconf)).opt(I(20003)).opt(cell(fsd)).opt(I(14830)).opt(cell(fvar0));
      l.opt(I(15130)).opt(cell(cdf)).opt(cell(fc[0])).opt(cell(fc[1]));
    } else {
      l.opt(I(20004)).opt(cell(mu0)).opt(I(10510)).opt(cell(tdf)).opt(cell(t[0])).opt(cell(t[1]));
      l.opt(I(10560)).opt(cell(lim[0])).opt(cell(lim[1])).opt(I(10590)).opt(cell(lim[2])).opt(cell(lim[3]));
      l.opt(I(20001)).opt(cell(conf)).opt(I(20003)).opt(cell(sd)).opt(I(14830)).opt(cell(var0));
      l.opt(I(15130)).opt(cell(cdf)).opt(cell(c[0])).opt(cell(c[1]));
    }
    const jixnum_value p = (single ? imsls_20134 : imsls_20135)(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    if (single) {
      // The float results are widened into the double arrays, so that one list of comparisons
      // serves both precisions. The double arrays are not filled by the export on this path.
      std::copy(ft, ft + 2, t), std::copy(fc, fc + 2, c), std::copy(flim, flim + 4, lim), sd = fsd;
    }
    // Both the t test and the chi-squared test of one sample of 25 have 25 - 1 = 24 degrees of
    // freedom.
    EXPECT_EQ(tdf, 24);
    EXPECT_EQ(cdf, 24);
    // The order here is the order of the kN1 table and has to change with it.
    const double got[9] = {t[0], t[1], lim[0], lim[1], lim[2], lim[3], c[0], c[1], sd};
    for (int i = 0; i < 9; ++i) EXPECT_LT(rel(got[i], kN1[i]), tol) << i;
    // The word holds its value in v.f or v.d according to the precision of the export, so the
    // member read must match. The value is the p-value of the t test, the same one checked as
    // got[1].
    EXPECT_LT(rel(single ? p.v.f : p.v.d, kN1[1]), tol);
  }
  // two samples: every option
  auto a = dv(kN2A), b = dv(kN2B);
  double means[2], eq[2], ne[2], pt[2], st[3], vars[2], rl[2], fc[2], pooled, psd;
  int64_t ptdf = 0, fdf[2] = {};
  List l;
  l.fixed(I(20)).fixed(ptr(a)).fixed(I(25)).fixed(ptr(b));
  l.opt(I(20004)).opt(cell(pooled)).opt(I(13120)).opt(cell(means[0])).opt(cell(means[1]));
  l.opt(I(16076)).opt(cell(eq[0])).opt(cell(eq[1])).opt(I(16077)).opt(cell(ne[0])).opt(cell(ne[1]));
  // 16073 gives an integer count of degrees of freedom before its two doubles, while 16074 gives
  // three doubles; the third cell of 16074 is the first word on the next line.
  l.opt(I(16073)).opt(cell(ptdf)).opt(cell(pt[0])).opt(cell(pt[1])).opt(I(16074)).opt(cell(st[0])).opt(cell(st[1]));
  l.opt(cell(st[2])).opt(I(13850)).opt(cell(psd)).opt(I(14840)).opt(cell(vars[0])).opt(cell(vars[1]));
  l.opt(I(16075)).opt(cell(rl[0])).opt(cell(rl[1])).opt(I(11920)).opt(cell(fdf[0])).opt(cell(fdf[1]));
  l.opt(cell(fc[0])).opt(cell(fc[1]));
  const jixnum_value p = imsls_20137(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // The pooled test has 20 + 25 - 2 = 43 degrees of freedom; the variance ratio has 20 - 1 = 19
  // and 25 - 1 = 24.
  EXPECT_EQ(ptdf, 43);
  EXPECT_EQ(fdf[0], 19);
  EXPECT_EQ(fdf[1], 24);
  // Laid out as the kN2 table: st[0] comes first from the export but stands behind st[1] and st[2]
  // in the table.
  const double got[18] = {pt[0], pt[1], st[1],  st[2],    st[0],    eq[0],   eq[1],   ne[0], ne[1],
                          fc[0], fc[1], pooled, means[0], means[1], vars[0], vars[1], rl[0], rl[1]};
  for (int i = 0; i < 18; ++i) EXPECT_LT(rel(got[i], kN2[i]), 1e-10) << i;
  EXPECT_EQ(p.v.d, pt[1]);
  // kN2[11] is the pooled variance also checked as got[11], so this ties the option for its square
  // root to it.
  EXPECT_LT(rel(psd * psd, kN2[11]), 1e-12);
}

TEST_F(SampleTests, ContingencyTables) {
  auto t = dv(kCtTable), t2 = dv(kCt2Table);
  int64_t pdf = 0, gdf = 0;
  double pc[2], g[2];
  std::vector<double> ex(12), contrib(12), assoc(5), stdres(12), assoc2(5);
  List l;
  l.fixed(I(3)).fixed(I(4)).fixed(ptr(t));
  // Each test option takes an integer cell for the degrees of freedom, then the statistic and its
  // p-value as doubles.
  l.opt(I(10450)).opt(cell(pdf)).opt(cell(pc[0])).opt(cell(pc[1])).opt(I(12880)).opt(cell(gdf)).opt(cell(g[0]));
  l.opt(cell(g[1])).opt(I(11570)).opt(ptr(ex)).opt(I(10480)).opt(ptr(contrib)).opt(I(10500)).opt(ptr(assoc));
  l.opt(I(14790)).opt(ptr(stdres));
  const jixnum_value p = imsls_20097(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // A 3 x 4 table has (3 - 1) * (4 - 1) = 6 degrees of freedom, the same for both statistics.
  EXPECT_EQ(pdf, 6);
  EXPECT_EQ(gdf, 6);
  const double got[8] = {pc[0], pc[1], static_cast<double>(pdf), g[0], g[1], assoc[0], assoc[1], assoc[2]};
  for (int i = 0; i < 8; ++i) EXPECT_LT(rel(got[i], kCt[i]), 1e-12) << i;
  EXPECT_EQ(p.v.d, pc[1]);
  double sum = 0;
  for (int i = 0; i < 12; ++i) {
    EXPECT_LT(rel(ex[i], kCtExpected[i]), 1e-12) << i;
    sum += contrib[i];
    // Two identities hold without the oracle: a squared standardized residual is the cell's
    // contribution, and the twelve contributions add up to the chi-squared statistic checked after
    // the loop.
    EXPECT_NEAR(stdres[i] * stdres[i], contrib[i], 1e-12);
  }
  EXPECT_LT(rel(sum, kCt[0]), 1e-12);
  // 2 x 2: Yates' correction in the association measures
  List s;
  s.fixed(I(2)).fixed(I(2)).fixed(ptr(t2)).opt(I(10500)).opt(ptr(assoc2));
  const jixnum_value p2 = imsls_20097(s.done());
  EXPECT_LT(rel(p2.v.d, kCt2[1]), 1e-12);
  // Elements 3 and 4 are checked only for the 2 x 2 table, since the continuity correction is
  // defined for one degree of freedom.
  EXPECT_LT(rel(assoc2[3], kCt2[2]), 1e-12);
  EXPECT_LT(rel(assoc2[4], kCt2[3]), 1e-12);
  // a zero row is the fatal error
  std::vector<double> zero = {1, 2, 0, 0};
  List z;
  // Rows are stored one after the other, so {1, 2, 0, 0} is the row (1, 2) above the row (0, 0).
  // The empty row makes its expected counts zero, and chi-squared divides by them.
  z.fixed(I(2)).fixed(I(2)).fixed(ptr(zero));
  imsls_20097(z.done());
  // ASSERT rather than EXPECT, because the next line indexes the first report and needs it to
  // exist.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11111);
}

TEST_F(SampleTests, SignRankSumAndSignedRank) {
  auto x = dv(kSignX);
  double q = 0.3, prob = 0.25, above = 0, ties = 0;
  List l;
  l.fixed(I(static_cast<int64_t>(x.size()))).fixed(ptr(x));
  // Two outputs and two inputs share the same form: above and ties are written by the call, prob
  // and q are read from their cells.
  l.opt(I(13460))
      .opt(cell(above))
      .opt(I(15830))
      .opt(cell(ties))
      .opt(I(20006))
      .opt(cell(prob))
      .opt(I(20005))
      .opt(cell(q));
  const jixnum_value ps = imsls_20099(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(above, kSign[0]);
  EXPECT_EQ(ties, kSign[1]);
  EXPECT_LT(rel(ps.v.d, kSign[2]), 1e-10);
  auto a = dv(kRsA), b = dv(kRsB);
  std::vector<double> st(4);
  List r;
  // The sizes 18 and 23 are literals and must agree with the lengths of the two table samples.
  r.fixed(I(18)).fixed(ptr(a)).fixed(I(23)).fixed(ptr(b)).opt(I(14810)).opt(ptr(st));
  const jixnum_value pr = imsls_20083(r.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(st[0], kRs[0]);
  EXPECT_LT(rel(pr.v.d, kRs[1]), 1e-10);
  auto s = dv(kSrX);
  std::vector<double> res(2), st2(4);
  List w;
  w.fixed(I(30)).fixed(ptr(s)).opt(I(14280)).opt(ptr(res)).opt(I(14810)).opt(ptr(st2));
  const jixnum_value pw = imsls_20337(w.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(res[0], kSr[0]);
  EXPECT_LT(rel(res[1], kSr[1]), 1e-10);
  EXPECT_EQ(pw.v.d, res[1]);
  // The statistic is delivered through two options, which must agree exactly.
  EXPECT_EQ(st2[0], res[0]);
  // a fuzz that ties every pair of neighbours apart by 0.1 or less
  double fuzz = 0.15;
  std::vector<double> st3(4);
  List f;
  // The samples are those of the first rank-sum call and only the fuzz is added, so any change in
  // st3[2] comes from the extra ties. Ties shrink the variance of a rank sum.
  f.fixed(I(18)).fixed(ptr(a)).fixed(I(23)).fixed(ptr(b)).opt(I(11880)).opt(cell(fuzz)).opt(I(14810)).opt(ptr(st3));
  imsls_20083(f.done());
  EXPECT_LT(st3[2], st[2]) << "more ties, a smaller standard deviation";
}

TEST_F(SampleTests, NormalityAgreesWithScipyAndStatsmodels) {
  // want points at a row of the table: [1] is the p-value returned by the export, [2] and [3] are
  // the two results of option 12780.
  const struct {
    const char *label;
    std::vector<double> x;
    const double *want;
    double tol;  // scipy computes W in single precision: its sums over 5000 terms drift
  } cases[] = {{"n = 3", dv(kSw3X), kSw3, 2e-5},
               {"n = 20 skewed", dv(kSw20X), kSw20, 2e-5},
               {"n = 5000", dv(kSw5000X), kSw5000, 2e-2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto x = c.x;
    std::vector<double> lil(2), chi(3);
    List l;
    l.fixed(I(static_cast<int64_t>(x.size()))).fixed(ptr(x)).opt(I(12780)).opt(ptr(lil)).opt(I(14550)).opt(ptr(chi));
    const jixnum_value p = imsls_20125(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    // scipy computes W and its p-value in single precision
    EXPECT_LT(rel(p.v.d, c.want[1]), c.tol);
    EXPECT_LT(rel(lil[0], c.want[2]), 1e-12);
    EXPECT_LT(rel(lil[1], c.want[3]), 1e-10);
    // A mean and a standard deviation are estimated from the data, so n classes leave n - 3
    // degrees of freedom: 3 - 3 = 0 for the smallest case, where no test is possible.
    if (x.size() > 3) {
      EXPECT_GT(chi[1], 0.0);
      EXPECT_GE(chi[2], 0.0);
    } else {
      EXPECT_EQ(chi[1], 0.0) << "three classes leave no degree of freedom";
    }
  }
  std::vector<double> two = {1, 2};
  List l;
  l.fixed(I(2)).fixed(ptr(two));
  // Two observations are one short of the n = 3 case accepted above, so the pair pins the lower
  // limit from both sides.
  imsls_20125(l.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11072);
}

}  // namespace
