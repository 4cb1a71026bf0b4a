// The analysis-of-variance, multiple-comparison and categorical-model
// exports of the statistics library against the tables that
// oracle/anova_oracle.py writes (scipy.stats, statsmodels).
#include <cmath>
#include <numeric>
#include <vector>

#include "numlib_support.hpp"

#include "oracle/anova_oracle_table.inc"

using numtest::List;
using numtest::reports;
using namespace numtest::words;
using numtest::tools::dv;

namespace {

// The oracle writes whole numbers as doubles. The conversion truncates toward zero, so this suits
// tables of integers only, and the result can then be compared with EXPECT_EQ without a tolerance.
template <size_t N> std::vector<int64_t> iv(const double (&a)[N]) { return std::vector<int64_t>(a, a + N); }
// Takes a non-const lvalue because the word points at the vector's own storage, which the library
// may read or write. The vector must outlive the call and must not be resized once the word is
// made.
jixnum_word lptr(std::vector<int64_t> &v) {
  return jixnum_ptr(v.data(), JIXNUM_T_LONG64, static_cast<int64_t>(v.size()));
}

// Element-wise closeness: relative above 1, absolute below; NaN matches NaN.
::testing::AssertionResult near_all(const std::vector<double> &got, const double *want, size_t n, double tol) {
  // A result that is too short fails here before the loop could read past its end. A longer one is
  // accepted and just its first n values are compared, as with the 15-value table checked against
  // 6.
  if (got.size() < n) return ::testing::AssertionFailure() << "only " << got.size() << " values";
  for (size_t i = 0; i < n; ++i) {
    if (std::isnan(want[i]) && std::isnan(got[i])) continue;
    // The divisor never drops below 1. Against a wanted 200, a difference of 0.02 counts as 1e-4;
    // against a wanted 0.001, a difference of 1e-4 counts as 1e-4 unscaled.
    const double err = std::fabs(got[i] - want[i]) / std::max(1.0, std::fabs(want[i]));
    // Written as a negated <= so that a NaN on one side fails: err is then NaN, the comparison is
    // false and its negation true. With err > tol a stray NaN would pass.
    if (!(err <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << got[i] << " against " << want[i];
  }
  return ::testing::AssertionSuccess();
}
template <size_t N>
::testing::AssertionResult near_all(const std::vector<double> &got, const double (&want)[N], double tol) {
  // N comes from the declared length of the oracle array, so the whole table is compared. Tables
  // reached through a pointer, as in OneWayCase, have lost that length and need the overload with
  // an explicit count.
  return near_all(got, want, N, tol);
}

class AnovaExports : public numtest::NumlibTest {};

// The pointers carry no lengths, so groups and total hold them: n, means and sds have groups
// entries and y has total. The interval tables have five values for each pair of groups.
struct OneWayCase {
  const char *name;
  const double *n, *y, *table, *means, *sds, *tukey, *bonf, *scheffe, *lsd;
  size_t groups, total;
  double conf;
};

TEST_F(AnovaExports, OneWayTableAndIntervalsMatchScipy) {
  const OneWayCase cases[] = {
      {"unbalanced", kOwN, kOwY, kOwTable, kOwMeans, kOwSds, kOwTukey, kOwBonf, kOwScheffe, kOwLsd, 4,
       sizeof kOwY / sizeof(double), 95},
      {"balanced", kObN, kObY, kObTable, kObMeans, kObSds, kObTukey, kObBonf, kObScheffe, kObLsd, 3,
       sizeof kObY / sizeof(double), 90},
  };
  for (const OneWayCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The oracle's group sizes are doubles; the range constructor turns them into the 64-bit
    // integers that lptr passes on.
    std::vector<int64_t> n(c.n, c.n + c.groups);
    std::vector<double> y(c.y, c.y + c.total), conf{c.conf}, table(15), means(c.groups), sds(c.groups);
    // Unordered pairs of groups: 4 groups give 4 * 3 / 2 = 6 pairs and 30 interval values, 3
    // groups give 3 pairs and 15 values.
    const size_t pairs = c.groups * (c.groups - 1) / 2;
    std::vector<double> iv4[4] = {std::vector<double>(5 * pairs), std::vector<double>(5 * pairs),
                                  std::vector<double>(5 * pairs), std::vector<double>(5 * pairs)};
    List l;
    l.fixed(I(static_cast<int64_t>(c.groups))).fixed(lptr(n)).fixed(ptr(y));
    l.opt(I(18000)).opt(ptr(conf)).opt(I(10090)).opt(ptr(table)).opt(I(16059)).opt(ptr(means));
    l.opt(I(16058)).opt(ptr(sds)).opt(I(12100)).opt(ptr(iv4[0])).opt(I(12120)).opt(ptr(iv4[1]));
    l.opt(I(12140)).opt(ptr(iv4[2])).opt(I(16061)).opt(ptr(iv4[3]));
    const jixnum_value p = imsls_20093(l.done());
    // The text after << is evaluated only when the assertion fails, so reports()[0] is never read
    // from an empty list.
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_TRUE(near_all(table, c.table, 15, 1e-10));
    // Compared without tolerance: the function value must be the very number stored in the tenth
    // table entry, not one computed a second time by another route.
    EXPECT_EQ(p.v.d, table[9]);
    EXPECT_TRUE(near_all(means, c.means, c.groups, 1e-12));
    EXPECT_TRUE(near_all(sds, c.sds, c.groups, 1e-12));
    // the Tukey-Kramer limits rest on the studentized range quantile
    EXPECT_TRUE(near_all(iv4[0], c.tukey, 5 * pairs, 1e-7));
    EXPECT_TRUE(near_all(iv4[1], c.bonf, 5 * pairs, 1e-9));
    EXPECT_TRUE(near_all(iv4[2], c.scheffe, 5 * pairs, 1e-9));
    EXPECT_TRUE(near_all(iv4[3], c.lsd, 5 * pairs, 1e-9));
  }
}

TEST_F(AnovaExports, OneWayLeavesOutNaNAndRefusesEmptyGroups) {
  // single precision; a NaN response is left out of its group
  std::vector<int64_t> n{3, 3};
  // The sizes in n count the NaN as well. Group one keeps 1, 2, 3 with mean 2; group two keeps 5
  // and 7 with mean 6, which makes the used counts 3 and 2 with one value missing.
  std::vector<float> y{1, 2, 3, 5, NAN, 7}, used(2), missing(1), means(2);
  List l;
  l.fixed(I(2)).fixed(lptr(n)).fixed(jixnum_ptr(y.data(), JIXNUM_T_FLOAT, 6));
  l.opt(I(16057))
      .opt(jixnum_ptr(used.data(), JIXNUM_T_FLOAT, 2))
      .opt(I(14440))
      .opt(jixnum_ptr(missing.data(), JIXNUM_T_FLOAT, 1));
  l.opt(I(16059)).opt(jixnum_ptr(means.data(), JIXNUM_T_FLOAT, 2));
  const jixnum_value p = imsls_20092(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(p.kind, JIXNUM_FLT);
  // Exact float comparison holds here, since the small counts and the means 2 and 6 are
  // representable without rounding.
  EXPECT_EQ(used, (std::vector<float>{3, 2}));
  EXPECT_EQ(missing[0], 1.f);
  EXPECT_EQ(means, (std::vector<float>{2, 6}));
  // between 19.2 on 1 degree of freedom, within 4 on 3: F = 14.4
  EXPECT_NEAR(p.v.f, 0.0321194, 1e-6);
  // a group whose responses are all NaN
  std::vector<double> z{1, 2, 3, NAN, NAN, NAN};
  // The sizes are again 3 and 3, so the list itself is well formed; the second group becomes empty
  // only after its NaN values are left out.
  List e;
  e.fixed(I(2)).fixed(lptr(n)).fixed(ptr(z));
  imsls_20093(e.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11072);
  EXPECT_EQ(reports()[0].type, JIXNUM_ERR_FATAL);
}

TEST_F(AnovaExports, FactorialEffectsWithAndWithoutPoolingMatchStatsmodels) {
  std::vector<int64_t> lev{2, 3, 2, 3};
  auto y = dv(kFacY);
  for (int pooled = 0; pooled <= 1; ++pooled) {
    SCOPED_TRACE(pooled);
    // Three factors give 3 main effects, 3 two-way interactions and 1 three-way interaction.
    // Pooling moves the three-way one into the error and leaves 6.
    const size_t neff = pooled ? 6 : 7;
    // The last entry of lev is the 3 replicates, not a factor. The means run: 1 grand mean, 2 + 3
    // + 2 for the main effects, 6 + 4 + 6 for the two-way cells and 12 for the three-way cells
    // when it is kept. The AB block therefore starts at 1 + 2 + 3 + 2 = 8 and ends before 14.
    std::vector<double> table(15), effects(4 * neff), means(1 + 2 + 3 + 2 + 6 + 4 + 6 + (pooled ? 0 : 12));
    List l;
    l.fixed(I(4)).fixed(lptr(lev)).fixed(ptr(y));
    if (pooled) l.opt(I(13210)).opt(I(1));
    l.opt(I(10090)).opt(ptr(table)).opt(I(13130)).opt(ptr(effects)).opt(I(14980)).opt(ptr(means));
    const jixnum_value p = imsls_20095(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_TRUE(near_all(effects, pooled ? kFacPooledEffects : kFacEffects, 4 * neff, 1e-10));
    const double *m = pooled ? kFacPooledModel : kFacModel;
    // The oracle holds the model and error rows; the totals are formed here. The table lists
    // degrees of freedom at 0 to 2 and sums of squares at 3 to 5, each as model, error, total.
    const double want[] = {m[0], m[1], m[0] + m[1], m[2], m[3], m[2] + m[3]};
    EXPECT_TRUE(near_all(table, want, 6, 1e-10));
    EXPECT_NEAR(table[8], m[4], 1e-10);
    EXPECT_NEAR(p.v.d, m[5], 1e-12);
    // the AB cell means follow the grand mean and the three main effects' means
    EXPECT_TRUE(near_all(std::vector<double>(means.begin() + 8, means.begin() + 14), kFacMeansAB, 1e-12));
  }
  // the error of the replicates alone: the pooled effect is left out, the
  // others are tested as in the full model
  {
    // Room for 6 effects of 4 values. The explicit count of 24 in the comparison below stops
    // before the seventh effect of the full model's table, which this run does not return.
    std::vector<double> table(15), effects(24);
    List l;
    l.fixed(I(4)).fixed(lptr(lev)).fixed(ptr(y)).opt(I(13210)).opt(I(1)).opt(I(13980));
    l.opt(I(10090)).opt(ptr(table)).opt(I(13130)).opt(ptr(effects));
    imsls_20095(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_TRUE(near_all(effects, kFacEffects, 24, 1e-10));
    EXPECT_NEAR(table[1], kFacModel[1], 1e-12);
    EXPECT_NEAR(table[4], kFacModel[3], 1e-10);
  }
  // without replicates the error is the pooled interaction, and must exist
  std::vector<int64_t> lev2{2, 3};
  // One value per cell of a 2 by 3 layout. The first list asks for no pooling, so nothing is left
  // to estimate the error from; the second pools the interaction and must succeed.
  std::vector<double> y2{1, 2, 4, 2, 3, 7}, table(15);
  List noerr;
  noerr.fixed(I(2)).fixed(lptr(lev2)).fixed(ptr(y2)).opt(I(15620));
  imsls_20095(noerr.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11219);
  // The faulted call left its report behind; without the clear the check for an empty list after
  // the second call would fail.
  reports().clear();
  List ok;
  ok.fixed(I(2))
      .fixed(lptr(lev2))
      .fixed(ptr(y2))
      .opt(I(15620))
      .opt(I(13210))
      .opt(I(1))
      .opt(I(10090))
      .opt(ptr(table));
  imsls_20095(ok.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // rows 1 2 4 and 2 3 7: main effects 1/6 * 25 and 52/3, interaction 4/3 on 2 df
  EXPECT_NEAR(table[1], 2, 1e-12);
  // Row sums 7 and 12 give (49 + 144) / 3 - 361 / 6 = 25 / 6; column sums 3, 5 and 11 give 155 / 2
  // - 361 / 6 = 52 / 3. Their sum is the model's share.
  EXPECT_NEAR(table[3], 25.0 / 6 + 52.0 / 3, 1e-12);
  EXPECT_NEAR(table[4], 4.0 / 3, 1e-12);
}

TEST_F(AnovaExports, NestedDesignAndVarianceComponents) {
  std::vector<int64_t> lev{3, 4, 3};
  auto y = dv(kNestY);
  // Effects come in rows of 5 and components in rows of 4, three rows each. The nested factor has
  // 4 levels inside each of the 3 top levels, hence 12 means after the grand mean and the 3 top
  // means.
  std::vector<double> effects(15), comps(12), table(15), means(1 + 3 + 12);
  List l;
  l.fixed(I(2)).fixed(I(1)).fixed(lptr(lev)).fixed(ptr(y)).fixed(I(10860)).fixed(jixnum_dbl(95));
  l.opt(I(15320))
      .opt(ptr(effects))
      .opt(I(11360))
      .opt(ptr(comps))
      .opt(I(10090))
      .opt(ptr(table))
      .opt(I(30034))
      .opt(ptr(means));
  const jixnum_value p = imsls_20307(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_TRUE(near_all(effects, kNestEffects, 1e-10));
  // The function value repeats the fifth entry of the first effects row, bit for bit.
  EXPECT_EQ(p.v.d, effects[4]);
  // the top factor's component is negative here: its limits are NaN
  EXPECT_TRUE(near_all(comps, kNestComponents, 1e-9));
  // near_all accepts a NaN when the oracle has one too, so this line makes sure that the data
  // really reach the case with undefined limits.
  EXPECT_TRUE(std::isnan(comps[2]));
  // Entries 1 and 6 are the second column of the first two effects rows; the two factors' sums of
  // squares add up to the model's.
  EXPECT_NEAR(table[3], kNestEffects[1] + kNestEffects[6], 1e-10);
  // other kinds of design are refused
  List u;
  // Same data as above with the second word 0 instead of 1, so the refusal can come from that word
  // alone.
  u.fixed(I(2)).fixed(I(0)).fixed(lptr(lev)).fixed(ptr(y)).fixed(I(10860)).fixed(jixnum_dbl(95));
  imsls_20307(u.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 109);
}

TEST_F(AnovaExports, SplitPlotWithARandomBlockFactor) {
  // nfef gives the number of factors in each effect and indef lists their numbers one after
  // another: 1, then 2, then 1 2, then 3, then 2 3. The entries of nfef must sum to the length of
  // indef, here 7.
  std::vector<int64_t> random{1, 0, 0}, lev{4, 3, 2}, nfef{1, 1, 2, 1, 2}, indef{1, 2, 1, 2, 3, 2, 3};
  auto y = dv(kSpY);
  // Five effects and the error make 6 rows: 5 values each in effects, 4 in comps and 6
  // coefficients in ems. In A's row the coefficient 8 is 4 blocks times the 2 levels of the third
  // factor, and in the blocks' row 6 is 3 times 2.
  std::vector<double> effects(30), comps(24), ems(36), means(1 + 4 + 3 + 12 + 2 + 6), table(15);
  List l;
  l.fixed(I(3)).fixed(lptr(random)).fixed(lptr(lev)).fixed(I(5)).fixed(lptr(nfef)).fixed(I(24)).fixed(lptr(indef));
  l.fixed(ptr(y)).fixed(I(10860)).fixed(jixnum_dbl(90));
  l.opt(I(20100))
      .opt(ptr(ems))
      .opt(I(15320))
      .opt(ptr(effects))
      .opt(I(11360))
      .opt(ptr(comps))
      .opt(I(30034))
      .opt(ptr(means));
  l.opt(I(10090)).opt(ptr(table));
  imsls_20303(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // A is tested against blocks x A, the rest against the error
  EXPECT_TRUE(near_all(effects, kSpEffects, 1e-10));
  // the expected mean square of A: the error, 2 blocks x A and 8 of its own
  EXPECT_EQ(std::vector<double>(ems.begin() + 6, ems.begin() + 12), (std::vector<double>{0, 8, 2, 0, 0, 1}));
  // of blocks: A's factor is fixed, so blocks x A stays out
  EXPECT_EQ(std::vector<double>(ems.begin(), ems.begin() + 6), (std::vector<double>{6, 0, 0, 0, 0, 1}));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Rows 1, 3 and 4 are the effects 2, 3 and 2 3, which hold no random factor. Their comparison
    // skips the first of the four values: for row 1 it covers entries 5 to 7.
    const bool fixed = i == 1 || i == 3 || i == 4;
    // fixed effects: an estimate without percent or limits
    EXPECT_TRUE(near_all(std::vector<double>(comps.begin() + 4 * i + (fixed ? 1 : 0), comps.begin() + 4 * i + 4),
                         kSpComponents + 4 * i + (fixed ? 1 : 0), fixed ? 3 : 4, 1e-9));
  }
  EXPECT_NEAR(means[0], std::accumulate(y.begin(), y.end(), 0.0) / 24, 1e-12);
  // Entry 26 is the second value of row 5, the error's sum of squares.
  EXPECT_NEAR(table[4], kSpEffects[26], 1e-10);
  // a model that leaves the error nothing
  std::vector<int64_t> nf3{1, 1, 1, 2, 2, 2, 3}, ind3{1, 2, 3, 1, 2, 1, 3, 2, 3, 1, 2, 3};
  // The seven effects use 3 + 2 + 1 + 6 + 3 + 2 + 6 = 23 degrees of freedom, all that 24 responses
  // leave after the mean.
  List full;
  full.fixed(I(3)).fixed(lptr(random)).fixed(lptr(lev)).fixed(I(7)).fixed(lptr(nf3)).fixed(I(24)).fixed(lptr(ind3));
  full.fixed(ptr(y)).fixed(I(10860)).fixed(jixnum_dbl(90));
  imsls_20303(full.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11219);
}

TEST_F(AnovaExports, MultipleComparisonGroupingsFollowTheStepDownRule) {
  auto means = dv(kMcMeans);
  // Filled with -1 so that an entry the library leaves unwritten stands out in the comparison.
  std::vector<int64_t> groups(36, -1);
  List l;
  l.fixed(I(6))
      .fixed(ptr(means))
      .fixed(I(24))
      .fixed(jixnum_dbl(0.18))
      .opt(I(14280))
      .opt(lptr(groups))
      .opt(I(10070))
      .opt(jixnum_dbl(0.05));
  const jixnum_value v = imsls_20101(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // The export returns no value of its own; the groupings come back through the array alone.
  EXPECT_EQ(v.kind, JIXNUM_NONE);
  EXPECT_EQ(groups, iv(kMcGroups));
  // single precision: the variance word is a float; the default level is 0.05
  std::vector<float> fm(means.begin(), means.end());
  // A fresh array, so that the single export cannot pass on what the double one wrote.
  std::vector<int64_t> g2(36, -1);
  List s;
  s.fixed(I(6))
      .fixed(jixnum_ptr(fm.data(), JIXNUM_T_FLOAT, 6))
      .fixed(I(24))
      .fixed(jixnum_flt(0.18f))
      .opt(I(14280))
      .opt(lptr(g2));
  imsls_20100(s.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(g2, iv(kMcGroups));
  // a double variance word in the single export is a malformed list
  List bad;
  bad.fixed(I(6))
      .fixed(jixnum_ptr(fm.data(), JIXNUM_T_FLOAT, 6))
      .fixed(I(24))
      .fixed(jixnum_dbl(0.18))
      .opt(I(14280))
      .opt(lptr(g2));
  imsls_20100(bad.done());
  // Asks for at least one report and leaves its code open.
  ASSERT_FALSE(reports().empty());
}

TEST_F(AnovaExports, PoissonModelWithAnOffsetMatchesStatsmodels) {
  auto x = dv(kGlmPoisData);
  // Each observation is a row of 4 columns, and the word after 15470 repeats that width. The other
  // model tests pass 3 or 2 there to match their own data.
  const int64_t n = static_cast<int64_t>(x.size() / 4);
  std::vector<double> coef(16), llf(1), dev(2), cases(3 * n);
  List l;
  l.fixed(I(0)).fixed(I(n)).fixed(I(1)).fixed(I(1)).fixed(ptr(x)).fixed(I(15470)).fixed(I(4));
  l.opt(I(20120)).opt(I(2)).opt(I(20260)).opt(ptr(coef)).opt(I(20290)).opt(ptr(llf)).opt(I(20370)).opt(ptr(dev));
  l.opt(I(20330)).opt(ptr(cases));
  const jixnum_value p = imsls_20077(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(p.kind, JIXNUM_INT);
  EXPECT_EQ(p.v.i, 4);
  for (int j = 0; j < 4; ++j) {
    // The library's coefficient rows are 4 wide and the oracle's 2 wide, hence the two strides:
    // for j = 2, entries 8 and 9 are held against 4 and 5.
    EXPECT_NEAR(coef[4 * j], kGlmPois[2 * j], 1e-8) << j;
    EXPECT_NEAR(coef[4 * j + 1], kGlmPois[2 * j + 1], 1e-8) << j;
  }
  EXPECT_NEAR(llf[0], kGlmPoisFit[0], 1e-8);
  EXPECT_NEAR(dev[0], kGlmPoisFit[1], 1e-8);
  EXPECT_EQ(dev[1], kGlmPoisFit[2]);
  for (int64_t i = 0; i < n; ++i) EXPECT_NEAR(cases[3 * i], kGlmPoisMu[i], 1e-8) << i;
}

TEST_F(AnovaExports, BinaryModelsUnderEachLinkMatchStatsmodels) {
  auto x = dv(kGlmBinData);
  const int64_t n = static_cast<int64_t>(x.size() / 3);
  // The first word of the list selects the link. The same data run under all three, so a link
  // mixed up with another shows as wrong coefficients.
  const struct {
    int64_t model;
    const double *coef, *fit;
  } cases[] = {{1, kGlmBinLogit, kGlmBinLogitFit},
               {2, kGlmBinProbit, kGlmBinProbitFit},
               {3, kGlmBinCloglog, kGlmBinCloglogFit}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model);
    std::vector<double> coef(12), llf(1), dev(2);
    List l;
    l.fixed(I(c.model)).fixed(I(n)).fixed(I(1)).fixed(I(1)).fixed(ptr(x)).fixed(I(15470)).fixed(I(3));
    l.opt(I(20260)).opt(ptr(coef)).opt(I(20290)).opt(ptr(llf)).opt(I(20370)).opt(ptr(dev));
    const jixnum_value p = imsls_20077(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_EQ(p.v.i, 3);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(coef[4 * j], c.coef[2 * j], 1e-7) << j;
      EXPECT_NEAR(coef[4 * j + 1], c.coef[2 * j + 1], 1e-6) << j;
    }
    EXPECT_NEAR(llf[0], c.fit[0], 1e-8);
    EXPECT_NEAR(dev[0], c.fit[1], 1e-8);
  }
}

TEST_F(AnovaExports, CategoricalModelFaults) {
  // the same continuous column twice: a singular information matrix
  std::vector<double> x{0.1, 0.1, 1, 0.5, 0.5, 0, 0.9, 0.9, 1, 0.3, 0.3, 0, 0.7, 0.7, 1};
  // The -1 fill shows that skipped is written even though the fit faults: it must come back as
  // zeros, and the call still returns its count of 3.
  std::vector<int64_t> cols{0, 1}, skipped(5, -1);
  List l;
  l.fixed(I(1)).fixed(I(5)).fixed(I(0)).fixed(I(2)).fixed(ptr(x)).fixed(I(15470)).fixed(I(3));
  l.opt(I(20230)).opt(I(2)).opt(lptr(cols)).opt(I(20400)).opt(lptr(skipped));
  const jixnum_value p = imsls_20077(l.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11206);
  EXPECT_EQ(p.v.i, 3);
  EXPECT_EQ(skipped, (std::vector<int64_t>(5, 0)));
  // one iteration cannot settle the fit; the iterations used come out
  reports().clear();
  auto pois = dv(kGlmPoisData);
  std::vector<int64_t> iters(1, -1);
  List it;
  it.fixed(I(0))
      .fixed(I(static_cast<int64_t>(pois.size() / 4)))
      .fixed(I(1))
      .fixed(I(1))
      .fixed(ptr(pois))
      .fixed(I(15470))
      .fixed(I(4));
  // The data and the offset option are those of the Poisson test, which converges without this
  // limit, so the report comes from allowing a single iteration.
  it.opt(I(20120)).opt(I(2)).opt(I(12970)).opt(I(1)).opt(I(12690)).opt(lptr(iters));
  imsls_20077(it.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11200);
  EXPECT_EQ(iters[0], 1);
  // a response above its trials
  reports().clear();
  // Five rows of two columns. The first response is 2 while the others are 0 or 1, and no option
  // supplies a number of trials.
  std::vector<double> y{0.1, 2, 0.5, 0, 0.9, 1, 0.3, 0, 0.7, 1};
  List t;
  t.fixed(I(1)).fixed(I(5)).fixed(I(0)).fixed(I(1)).fixed(ptr(y)).fixed(I(15470)).fixed(I(2));
  imsls_20077(t.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 109);
}

}  // namespace
