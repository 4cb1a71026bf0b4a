// The regressor-matrix, stepwise, all-best-subsets and L-norm exports of the
// statistics library against oracle/regvariants_oracle.py (patsy,
// statsmodels, scipy): both codings of two class variables with their
// interaction, the three selection methods on 8 candidates, the two best
// subsets of every size by each criterion, the three L-norm methods on data
// with outliers; and the refusals (more than 24 candidates, p below 1).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "numlib_support.hpp"

namespace {

#include "oracle/regvariants_oracle_table.inc"

using numtest::List;
using namespace numtest::words;
using numtest::tools::free_record;

template <size_t N> void expect_near(const double *got, const double (&want)[N], double tol, const char *label) {
  for (size_t i = 0; i < N; ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << label << " [" << i << "] " << got[i];
      continue;
    }
    EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << label << " [" << i << "]";
  }
}

class RegressionVariants : public numtest::NumlibTest {};

// Effects a, b, a:b, x of the data (a, b class variables, x continuous),
// with the effect list given and, for the indicator coding, also generated
// from the order 13210 = 2 with only the class pair's interaction kept by
// the list.
TEST_F(RegressionVariants, RegressorsAgreeWithPatsy) {
  const struct {
    const char *label;
    int64_t coding;
    const double *want;
  } cases[] = {{"indicators", 2, kRgIndicator}, {"effects", 3, kRgEffects}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto x = vec<double>(kRgData);
    std::vector<int32_t> nve = {1, 1, 2, 1}, ind = {0, 1, 0, 1, 2};
    void *m = nullptr;
    List l;
    l.fixed(I(12)).fixed(ptr(x)).fixed(I(2)).fixed(I(1));
    l.opt(I(16000)).opt(jixnum_ptr(&m, JIXNUM_T_UNDEF, 1));
    l.opt(I(12300)).opt(I(4)).opt(ptr(nve)).opt(ptr(ind)).opt(I(11270)).opt(I(c.coding));
    const jixnum_value v = imsls_20123(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    ASSERT_EQ(v.kind, JIXNUM_INT);
    ASSERT_EQ(v.v.i, 6);
    ASSERT_NE(m, nullptr);
    const auto *got = static_cast<const double *>(m);
    for (int i = 0; i < 72; ++i) EXPECT_EQ(got[i], c.want[i]) << i;
    free_record(m);
  }
  // the default coding keeps every class; the main effects only by default;
  // single precision; the variables' columns picked by 16030 (b, a, x)
  auto x = vec<float>(kRgData);
  std::vector<int32_t> cols = {1, 0, 2};
  void *m = nullptr;
  List l;
  l.fixed(I(12)).fixed(ptr(x)).fixed(I(2)).fixed(I(1));
  l.opt(I(16000)).opt(jixnum_ptr(&m, JIXNUM_T_UNDEF, 1)).opt(I(16030)).opt(ptr(cols));
  const jixnum_value v = imsls_20122(l.done());
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  ASSERT_EQ(v.v.i, 2 + 3 + 1);
  const auto *got = static_cast<const float *>(m);
  for (int i = 0; i < 12; ++i) {
    const float *row = got + i * 6;
    const bool b9 = kRgData[i * 3 + 1] == 9;
    EXPECT_EQ(row[0], b9 ? 0.0f : 1.0f) << i;
    EXPECT_EQ(row[1], b9 ? 1.0f : 0.0f) << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(row[2 + k], kRgData[i * 3] == k + 1 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(row[5], static_cast<float>(kRgData[i * 3 + 2])) << i;
  }
  free_record(m);
  // order 2 without a list: 3 main effects and 3 interactions
  std::vector<int32_t> none;
  void *m2 = nullptr;
  List o;
  o.fixed(I(12)).fixed(ptr(x)).fixed(I(1)).fixed(I(2));
  o.opt(I(16000)).opt(jixnum_ptr(&m2, JIXNUM_T_UNDEF, 1)).opt(I(13210)).opt(I(2)).opt(I(11270)).opt(I(2));
  EXPECT_EQ(imsls_20122(o.done()).v.i, 2 + 1 + 1 + 2 + 2 + 1);
  free_record(m2);
}

// The selection of each method, the final model's coefficient table,
// intercept and analysis of variance, and the steps taken.
TEST_F(RegressionVariants, StepwiseSelectsAsThePartialFTestsDo) {
  const struct {
    const char *label;
    int64_t method;
    const double *model, *steps, *table, *fit;
  } cases[] = {
      {"forward", 11630, kSwForwardModel, kSwForwardSteps, kSwForwardTable, kSwForwardFit},
      {"backward", 12410, kSwBackwardModel, kSwBackwardSteps, kSwBackwardTable, kSwBackwardFit},
      {"stepwise", 12680, kSwStepwiseModel, kSwStepwiseSteps, kSwStepwiseTable, kSwStepwiseFit},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto x = vec<double>(kSwX), y = vec<double>(kSwY);
    std::vector<int32_t> model(8), steps(1);
    std::vector<double> table(32), aov(15), icpt(1), fitted(40);
    List l;
    l.fixed(I(40)).fixed(I(8)).fixed(ptr(x)).fixed(ptr(y));
    l.opt(I(c.method)).opt(I(15680)).opt(ptr(model)).opt(I(15910)).opt(ptr(steps));
    l.opt(I(10720)).opt(ptr(table)).opt(I(10090)).opt(ptr(aov)).opt(I(15880)).opt(ptr(icpt));
    l.opt(I(15050)).opt(ptr(fitted));
    imsls_20113(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    for (int j = 0; j < 8; ++j) EXPECT_EQ(model[j], static_cast<int32_t>(c.model[j])) << j;
    EXPECT_EQ(steps[0], static_cast<int32_t>(c.steps[0]));
    for (int i = 0; i < 32; ++i) {
      if (std::isnan(c.table[i])) {
        EXPECT_TRUE(std::isnan(table[i])) << i;
      } else {
        EXPECT_NEAR(table[i], c.table[i], 1e-8 * std::max(1.0, std::fabs(c.table[i]))) << i;
      }
    }
    EXPECT_NEAR(icpt[0], c.fit[0], 1e-10);
    EXPECT_NEAR(aov[4], c.fit[1], 1e-9);    // error sum of squares
    EXPECT_EQ(aov[1], c.fit[2]);            // error degrees of freedom
    EXPECT_NEAR(aov[10], c.fit[3], 1e-12);  // R^2
    EXPECT_NEAR(aov[8], c.fit[4], 1e-8 * c.fit[4]);
    // the fitted values are those of the final model
    double sse = 0;
    for (int i = 0; i < 40; ++i) sse += (kSwY[i] - fitted[i]) * (kSwY[i] - fitted[i]);
    EXPECT_NEAR(sse, c.fit[1], 1e-9);
  }
}

// Forced candidates stay in, the largest size stops the entries, and the
// cross-products handed back give the same selection as the data.
TEST_F(RegressionVariants, StepwiseForcedSizeLimitAndCrossProducts) {
  auto x = vec<double>(kSwX), y = vec<double>(kSwY);
  std::vector<int32_t> forced = {7}, model(8);
  std::vector<double> cp(81);
  {
    List l;
    l.fixed(I(40)).fixed(I(8)).fixed(ptr(x)).fixed(ptr(y));
    l.opt(I(11630)).opt(I(15670)).opt(I(1)).opt(ptr(forced)).opt(I(11760)).opt(I(3));
    l.opt(I(15680)).opt(ptr(model)).opt(I(15890)).opt(ptr(cp));
    imsls_20113(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    const std::vector<int32_t> want = {1, 0, 0, 1, 0, 0, 0, 1};  // 7 forced, then the two strongest
    EXPECT_EQ(model, want);
  }
  std::vector<int32_t> again(8);
  std::vector<double> unused(1);
  List l;
  l.fixed(I(40)).fixed(I(8)).fixed(ptr(cp)).fixed(ptr(unused));
  l.opt(I(10060)).opt(I(12680)).opt(I(15680)).opt(ptr(again));
  imsls_20113(l.done());
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  for (int j = 0; j < 8; ++j) EXPECT_EQ(again[j], static_cast<int32_t>(kSwStepwiseModel[j])) << j;
}

// The two best subsets of every size by each criterion, against fits of
// all 63 subsets.
TEST_F(RegressionVariants, AllBestAgreesWithEveryFit) {
  const struct {
    const char *label;
    int64_t criterion;  // 0: R^2 (default)
    const double *crit, *size, *sets, *coef;
  } cases[] = {{"R2", 0, kAbR2Crit, kAbR2Size, kAbR2Sets, kAbR2Coef},
               {"adjusted", 10050, kAbAdjCrit, kAbAdjSize, kAbAdjSets, kAbAdjCoef},
               {"Cp", 12890, kAbCpCrit, kAbCpSize, kAbCpSets, kAbCpCoef}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto x = vec<double>(kAbX), y = vec<double>(kAbY);
    std::vector<double> crit(11), coef(11 * 7), se(11 * 7);
    std::vector<int32_t> size(11), sets(11 * 6), count(1);
    List l;
    l.fixed(I(30)).fixed(I(6)).fixed(ptr(x)).fixed(ptr(y));
    l.opt(I(15660)).opt(I(14370)).opt(I(2));
    if (c.criterion) l.opt(I(c.criterion));
    l.opt(I(16065)).opt(ptr(crit)).opt(ptr(size)).opt(I(16066)).opt(ptr(sets)).opt(ptr(count));
    l.opt(I(16067)).opt(ptr(coef)).opt(ptr(se));
    imsls_20109(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    EXPECT_EQ(count[0], 11);  // two of each size but the one of all six
    for (int i = 0; i < 11; ++i) {
      EXPECT_NEAR(crit[i], c.crit[i], 1e-9 * std::max(1.0, std::fabs(c.crit[i]))) << i;
      EXPECT_EQ(size[i], static_cast<int32_t>(c.size[i])) << i;
    }
    for (int i = 0; i < 66; ++i) EXPECT_EQ(sets[i], static_cast<int32_t>(c.sets[i])) << i;
    for (int i = 0; i < 77; ++i) {
      if (std::isnan(c.coef[i])) {
        EXPECT_TRUE(std::isnan(coef[i])) << i;
      } else {
        EXPECT_NEAR(coef[i], c.coef[i], 1e-9 * std::max(1.0, std::fabs(c.coef[i]))) << i;
      }
    }
    if (c.criterion == 0) {  // row 4 is the best of size 3: {0, 1, 4}
      ASSERT_EQ(sets[4 * 6 + 2], 4);
      for (int q = 0; q < 4; ++q) EXPECT_NEAR(se[4 * 7 + q], kAbBestSe[q], 1e-9) << q;
    }
  }
}

TEST_F(RegressionVariants, AllBestSizesAndRefusals) {
  auto x = vec<double>(kAbX), y = vec<double>(kAbY);
  // sizes 2 .. 3 with candidate 2 forced: every subset holds it
  std::vector<int32_t> forced = {2}, sets(2 * 3), count(1);
  std::vector<int32_t> unused(1);
  {
    List l;
    l.fixed(I(30)).fixed(I(6)).fixed(ptr(x)).fixed(ptr(y));
    l.opt(I(15660)).opt(I(13040)).opt(I(2)).opt(I(13050)).opt(I(3)).opt(I(15670)).opt(I(1)).opt(ptr(forced));
    l.opt(I(16066)).opt(ptr(sets)).opt(ptr(count));
    imsls_20109(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    EXPECT_EQ(count[0], 2);
    for (int r = 0; r < 2; ++r) {
      const auto *row = &sets[static_cast<size_t>(r) * 3];
      EXPECT_TRUE(std::find(row, row + 3, 2) != row + 3) << r;
    }
    EXPECT_EQ(sets[2], -1);
  }
  // 25 candidates: fatal
  std::vector<double> big(30 * 25, 1.0);
  List l;
  l.fixed(I(30)).fixed(I(25)).fixed(ptr(big)).fixed(ptr(y)).opt(I(15660));
  imsls_20109(l.done());
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
}

// The three methods of the L-norm fit on data with outliers, in both
// precisions.
TEST_F(RegressionVariants, LNormFitsAgreeWithTheOracles) {
  const struct {
    const char *label;
    int64_t method;
    double p;
    const double *coef, *norm;
    double tol;  // of the coefficients; the norm is the optimum's and agrees closely
  } cases[] = {{"L1", 30009, 1, kLnL1Coef, kLnL1Sum, 1e-5},
               {"L1.5", 30010, 1.5, kLnLpCoef, kLnLpNorm, 2e-5},
               {"Chebyshev", 30011, 0, kLnInfCoef, kLnInfMax, 1e-9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto x = vec<double>(kLnX), y = vec<double>(kLnY);
    std::vector<double> coef(3), norm(1), res(25), sabs(1), smax(1);
    List l;
    l.fixed(I(25)).fixed(I(2)).fixed(ptr(x)).fixed(ptr(y));
    l.opt(I(c.method));
    if (c.method == 30010) l.opt(jixnum_dbl(c.p));
    l.opt(I(14280)).opt(ptr(coef));
    if (c.method == 30010) l.opt(I(15040)).opt(jixnum_dbl(1e-12)).opt(I(11370)).opt(jixnum_dbl(0.0));
    l.opt(I(30014)).opt(ptr(norm)).opt(I(25580)).opt(ptr(res)).opt(I(30012)).opt(ptr(sabs)).opt(I(30013)).opt(
        ptr(smax));
    imsls_20325(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(coef[q], c.coef[q], c.tol * std::max(1.0, std::fabs(c.coef[q]))) << q;
    EXPECT_NEAR(norm[0], c.norm[0], 1e-9 * c.norm[0]);
    EXPECT_LE(norm[0], c.norm[0] * (1 + 1e-12));
    double s = 0, mx = 0;
    for (int i = 0; i < 25; ++i) {
      EXPECT_NEAR(res[i], kLnY[i] - coef[0] - coef[1] * kLnX[2 * i] - coef[2] * kLnX[2 * i + 1], 1e-12) << i;
      s += std::fabs(res[i]), mx = std::max(mx, std::fabs(res[i]));
    }
    EXPECT_NEAR(sabs[0], s, 1e-10);
    EXPECT_NEAR(smax[0], mx, 1e-10);
    // single precision: the same fit to float accuracy
    auto xf = vec<float>(kLnX), yf = vec<float>(kLnY);
    std::vector<float> cf(3);
    List f;
    f.fixed(I(25)).fixed(I(2)).fixed(ptr(xf)).fixed(ptr(yf)).opt(I(c.method));
    if (c.method == 30010) f.opt(jixnum_dbl(c.p));
    f.opt(I(14280)).opt(ptr(cf));
    imsls_20324(f.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(cf[q], c.coef[q], 2e-3 * std::max(1.0, std::fabs(c.coef[q]))) << q;
  }
}

// Rows with a NaN are left out and counted; no intercept fits through 0;
// p below 1 is fatal.
TEST_F(RegressionVariants, LNormMissingRowsNoInterceptAndBadPower) {
  auto x = vec<double>(kLnX), y = vec<double>(kLnY);
  y[5] = NAN;
  std::vector<double> coef(2), res(25);
  std::vector<int32_t> left(1), rank(1);
  List l;
  l.fixed(I(25)).fixed(I(2)).fixed(ptr(x)).fixed(ptr(y)).opt(I(30009)).opt(I(14280)).opt(ptr(coef)).opt(I(13350));
  l.opt(I(20400)).opt(ptr(left)).opt(I(25580)).opt(ptr(res)).opt(I(14110)).opt(ptr(rank));
  imsls_20325(l.done());
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  EXPECT_EQ(left[0], 1);
  EXPECT_EQ(rank[0], 2);
  EXPECT_TRUE(std::isnan(res[5]));
  // an L1 fit interpolates at least as many rows as coefficients
  int zeros = 0;
  for (int i = 0; i < 25; ++i) zeros += std::fabs(res[i]) < 1e-9 ? 1 : 0;
  EXPECT_GE(zeros, 2);
  List b;
  std::vector<double> c3(3);
  b.fixed(I(25))
      .fixed(I(2))
      .fixed(ptr(x))
      .fixed(ptr(y))
      .opt(I(30010))
      .opt(jixnum_dbl(0.5))
      .opt(I(14280))
      .opt(ptr(c3));
  imsls_20325(b.done());
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
  EXPECT_EQ(numtest::reports()[0].code, 30022);
}

}  // namespace
