// The exact and nonparametric test exports of the statistics library
// against oracle/nonpar_oracle.py (scipy.stats, statsmodels and the tests'
// formulas): Fisher's exact test by the network and by enumeration,
// Friedman's test with ties, tie statistics, the Cox-Stuart, Jonckheere-
// Terpstra and Noether tests and Cochran's Q, in double and single
// precision; the refusals and fatal errors.
#include "numlib_support.hpp"

namespace {

#include "oracle/nonpar_oracle_table.inc"

using numtest::List;
using numtest::reports;
using namespace numtest::words;
using namespace numtest::tools;

// Builds the pointer word with the element type that matches R and the vector's length. The word
// refers to the vector's storage, so the vector must not grow before the call.
template <class R> jixnum_word rptr(std::vector<R> &v) {
  return jixnum_ptr(v.data(), std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE,
                    static_cast<int64_t>(v.size()));
}
// The returned value is a union: a single precision export fills v.f and a double one v.d, so the
// member read has to follow R.
template <class R> double value_of(const jixnum_value &v) {
  return std::is_same_v<R, float> ? static_cast<double>(v.v.f) : v.v.d;
}

class NonparTests : public numtest::NumlibTest {};

// One table through both exports of one precision: the p-value, the
// probability of the table, the total and (enumeration) the table count.
template <class R>
void check_fisher(const std::vector<double> &table, int64_t nr, int64_t nc, const double *want, double tol) {
  // The outputs start at -1, which no probability, total or count can be, so a value that was not
  // written fails its check.
  std::vector<R> t(table.begin(), table.end()), pobs(1, -1), total(1, -1), count(1, -1);
  std::vector<int64_t> ws = {0, 0, 0, -1};
  const bool single = std::is_same_v<R, float>;
  List net;
  net.fixed(I(nr)).fixed(I(nc)).fixed(rptr(t));
  net.opt(I(20610))
      .opt(rptr(pobs))
      .opt(I(20620))
      .opt(rptr(total))
      .opt(I(20650))
      .opt(jixnum_dbl(0))
      .opt(jixnum_dbl(0));
  // This third zero still belongs to 20650. The option 20640 then takes three integers and the
  // pointer; a first value of 0 lets the network run, while the next test shows that 1 is too
  // small.
  net.opt(jixnum_dbl(0)).opt(I(20640)).opt(I(0)).opt(I(0)).opt(I(0));
  // 20660 is what gets the table probability written: the next test passes 20610 without it and
  // finds its variable unchanged.
  net.opt(jixnum_ptr(&ws[3], JIXNUM_T_LONG64, 1)).opt(I(20660));
  const jixnum_value p = (single ? imsls_20249 : imsls_20250)(net.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // want holds the p-value first, then the probability of the observed table; its fourth entry is
  // the number of tables.
  EXPECT_LT(rel(value_of<R>(p), want[0]), tol);
  EXPECT_LT(rel(pobs[0], want[1]), tol);
  // The probabilities of all tables with the given margins must add up to 1, whatever the table.
  EXPECT_LT(rel(total[0], 1.0), tol);
  EXPECT_GT(ws[3], 0);
  List en;
  // The same t goes to the second export, so a network call that changed its input would show up
  // as a wrong enumeration result.
  en.fixed(I(nr)).fixed(I(nc)).fixed(rptr(t));
  en.opt(I(20610)).opt(rptr(pobs)).opt(I(20620)).opt(rptr(total)).opt(I(20630)).opt(rptr(count));
  const jixnum_value q = (single ? imsls_20247 : imsls_20248)(en.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_LT(rel(value_of<R>(q), want[0]), tol);
  EXPECT_LT(rel(pobs[0], want[1]), tol);
  // A number of tables is whole, so it is compared exactly even in single precision.
  EXPECT_EQ(count[0], static_cast<R>(want[3]));
}

TEST_F(NonparTests, FisherNetworkAndEnumerationAgreeWithTheOracle) {
  const struct {
    std::vector<double> table;
    int64_t nr, nc;
    const double *want;
  } cases[] = {{dv(kFisher22), 2, 2, kFisher22Result},
               {dv(kFisher33), 3, 3, kFisher33Result},
               {dv(kFisher25), 2, 5, kFisher25Result}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.nr << " x " << c.nc);
    check_fisher<double>(c.table, c.nr, c.nc, c.want, 1e-12);
    check_fisher<float>(c.table, c.nr, c.nc, c.want, 1e-5);
  }
}

TEST_F(NonparTests, FisherNetworkWritesTheTableProbabilityOnlyWhenAsked) {
  auto t = dv(kFisher33);
  std::vector<double> pobs(1, -1);
  std::vector<int64_t> used(1, 0);
  List l;
  l.fixed(I(3)).fixed(I(3)).fixed(ptr(t)).opt(I(20610)).opt(ptr(pobs));
  const jixnum_value p = imsls_20250(l.done());
  ASSERT_TRUE(reports().empty());
  EXPECT_LT(rel(p.v.d, kFisher33Result[0]), 1e-12);
  // The value from before the call is still there, though 20610 supplied a place for it.
  EXPECT_EQ(pobs[0], -1);
  // a workspace of one value: the network needs more, a fatal error
  List w;
  w.fixed(I(3)).fixed(I(3)).fixed(ptr(t)).opt(I(20640)).opt(I(1)).opt(I(0)).opt(I(0));
  w.opt(jixnum_ptr(used.data(), JIXNUM_T_LONG64, 1));
  imsls_20250(w.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 220);
  EXPECT_EQ(reports()[0].type, 4);
  // The workspace that was needed is written even though the call fails, and it must exceed the 1
  // that was offered.
  EXPECT_GT(used[0], 1);
}

TEST_F(NonparTests, RefusedTablesAndData) {
  // One defect each: a count that is not whole, a negative count, a table of a single row, and a 2
  // where the data must be 0 or 1.
  std::vector<double> frac = {1, 2.5, 0, 3}, neg = {1, -1, 2, 2}, one_row = {1, 2}, notbin = {1, 0, 2, 1};
  const struct {
    jixnum_export fn;
    std::vector<double> *data;
    int64_t a, b;
    int64_t code;
  } cases[] = {
      {imsls_20250, &frac, 2, 2, 11140},   {imsls_20248, &neg, 2, 2, 11140},  {imsls_20250, &one_row, 1, 2, 109},
      {imsls_20361, &notbin, 2, 2, 40077}, {imsls_20315, &frac, 1, 4, 11072},  // one block
  };
  for (const auto &c : cases) {
    reports().clear();
    List l;
    l.fixed(I(c.a)).fixed(I(c.b)).fixed(ptr(*c.data));
    const jixnum_value v = c.fn(l.done());
    ASSERT_EQ(reports().size(), 1u) << c.code;
    EXPECT_EQ(reports()[0].code, c.code);
    // The refused calls return NaN. All exports in the list are double precision, so v.d is the
    // right member to read.
    EXPECT_TRUE(std::isnan(v.v.d));
  }
  // a negative fuzz
  reports().clear();
  auto x = dv(kTies);
  std::vector<double> out(4);
  List f;
  // The data are sound; the negative fuzz alone causes the error.
  f.fixed(I(11)).fixed(ptr(x)).opt(I(14280)).opt(ptr(out)).opt(I(11870)).opt(jixnum_dbl(-1));
  imsls_20331(f.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11120);
}

TEST_F(NonparTests, FriedmanWithTies) {
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    const double tol = single ? 2e-6 : 1e-12;
    auto x = dv(kFriedman);
    std::vector<float> fx(x.begin(), x.end());
    std::vector<double> sums(4), st(5), lsd(1);
    std::vector<float> fsums(4), fst(5), flsd(1);
    List l;
    l.fixed(I(6)).fixed(I(4)).fixed(single ? ptr(fx) : ptr(x));
    l.opt(I(11870)).opt(jixnum_dbl(0)).opt(I(10070)).opt(jixnum_dbl(0.05));
    l.opt(I(11230)).opt(single ? ptr(fsums) : ptr(sums)).opt(I(14810)).opt(single ? ptr(fst) : ptr(st));
    l.opt(I(30016)).opt(single ? ptr(flsd) : ptr(lsd));
    const jixnum_value p = (single ? imsls_20314 : imsls_20315)(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    if (single) {
      // The single precision results are copied into the double vectors so that one set of checks
      // serves both passes.
      sums.assign(fsums.begin(), fsums.end()), st.assign(fst.begin(), fst.end()), lsd[0] = flsd[0];
    }
    // Exact even with ties: ranks and their averages are whole or half numbers, which both
    // precisions represent without error.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(sums[j], kFriedmanSums[j]) << j;
    for (int i = 0; i < 5; ++i) EXPECT_LT(rel(st[i], kFriedmanResult[i]), tol) << i;
    EXPECT_LT(rel(lsd[0], kFriedmanResult[5]), single ? 1e-5 : 1e-9);
    // The returned p-value must equal the second entry of the statistics, checked above against
    // the same oracle value.
    EXPECT_LT(rel(single ? p.v.f : p.v.d, kFriedmanResult[1]), tol);
  }
  // a block with a NaN is left out; a fuzz of 1.5 ties 1 with 2 and 3
  auto x = dv(kFriedman);
  // The NaN is in the first of six blocks, and the whole block has to go, not just the one value.
  x[0] = numtest::kNaN;
  std::vector<double> sums(4);
  List l;
  l.fixed(I(6)).fixed(I(4)).fixed(ptr(x)).opt(I(11230)).opt(ptr(sums));
  imsls_20315(l.done());
  ASSERT_TRUE(reports().empty());
  // Each block of four hands out the ranks 1 + 2 + 3 + 4 = 10 whatever its ties, so the five
  // remaining blocks sum to 50.
  EXPECT_EQ(sums[0] + sums[1] + sums[2] + sums[3], 5 * 10.0);
  std::vector<double> block = {1, 2, 3, 10}, s1(4);
  List f;
  f.fixed(I(1 + 1)).fixed(I(4));
  // The block is doubled because a single one is refused with 11072. The pointer is taken after
  // the insertion, which may move the vector's storage.
  block.insert(block.end(), {1, 2, 3, 10});
  f.fixed(ptr(block)).opt(I(11870)).opt(jixnum_dbl(1.5)).opt(I(11230)).opt(ptr(s1));
  imsls_20315(f.done());
  // 1 and 2 differ by less than 1.5, and so do 2 and 3. The three are tied as a chain although 1
  // and 3 are 2 apart. They share the mean rank 2 and 10 gets rank 4; over two blocks that makes
  // 4, 4, 4 and 8.
  EXPECT_EQ(s1, (std::vector<double>{4, 4, 4, 8}));
}

TEST_F(NonparTests, CochranQ) {
  auto x = dv(kCochran);
  std::vector<double> q(1);
  List l;
  l.fixed(I(8)).fixed(I(3)).fixed(ptr(x)).opt(I(20600)).opt(ptr(q));
  const jixnum_value p = imsls_20361(l.done());
  ASSERT_TRUE(reports().empty());
  EXPECT_LT(rel(q[0], kCochranResult[0]), 1e-12);
  EXPECT_LT(rel(p.v.d, kCochranResult[1]), 1e-12);
}

TEST_F(NonparTests, TieStatistics) {
  auto x = dv(kTies);
  x.push_back(numtest::kNaN);
  std::vector<double> out(4);
  List l;
  l.fixed(I(12)).fixed(ptr(x)).opt(I(14280)).opt(ptr(out)).opt(I(11870)).opt(jixnum_dbl(0));
  // This export returns no value of its own; its results arrive through 14280.
  EXPECT_EQ(imsls_20331(l.done()).kind, JIXNUM_NONE);
  ASSERT_TRUE(reports().empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], kTiesResult[i]) << i;
  // a fuzz of 1 chains every value into one group of 11
  List f;
  // The count of 11 stops short of the NaN appended above.
  f.fixed(I(11)).fixed(ptr(x)).opt(I(14280)).opt(ptr(out)).opt(I(11870)).opt(jixnum_dbl(1));
  imsls_20331(f.done());
  // The first statistic counts tied pairs: 11 values in one group give 11 * 10 / 2 = 55.
  EXPECT_EQ(out[0], 55.0);
}

TEST_F(NonparTests, TrendTestsWithAndWithoutATrend) {
  struct Case {
    const char *what;
    jixnum_export fn;
    std::vector<double> x;
    // A kind of -1 stands for leaving out the option 30017, and group matters only when that
    // option is passed.
    int64_t kind, group;
    const double *want;
    // Six results mark a Cox-Stuart case and five a Noether case; the check of the first moment
    // relies on this too.
    int nwant;
  };
  const Case cases[] = {
      {"Cox-Stuart rising", imsls_20335, dv(kCsRising), -1, 0, kCsRisingResult, 6},
      {"Cox-Stuart flat", imsls_20335, dv(kCsFlat), -1, 0, kCsFlatResult, 6},
      {"Cox-Stuart location", imsls_20335, dv(kCsRising), 0, 0, kCsRisingResult, 6},
      {"Cox-Stuart dispersion", imsls_20335, dv(kCsSpread), 1, 3, kCsSpreadResult, 6},
      {"Noether cyclic", imsls_20329, dv(kNoetherCyclic), -1, 0, kNoetherCyclicResult, 5},
      {"Noether rising", imsls_20329, dv(kNoetherRising), -1, 0, kNoetherRisingResult, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> x = c.x, out(6, -1), miss(1, -1), mom(2);
    // The oracle's numbers belong to the series without the NaN, so it must be removed before the
    // values are paired or grouped, and counted in miss.
    x.insert(x.begin() + 3, numtest::kNaN);
    List l;
    l.fixed(I(static_cast<int64_t>(x.size()))).fixed(ptr(x)).opt(I(14280)).opt(ptr(out));
    l.opt(I(11870)).opt(jixnum_dbl(0)).opt(I(13440)).opt(ptr(miss)).opt(I(14810)).opt(ptr(mom));
    // Kind 0 must give the same numbers as no option at all, as the location case shows; kind 1
    // takes the group length 3.
    if (c.kind >= 0) l.opt(I(30017)).opt(I(c.kind)).opt(I(c.group));
    c.fn(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    for (int i = 0; i < c.nwant; ++i) EXPECT_LT(rel(out[i], c.want[i]), 1e-12) << i;
    EXPECT_EQ(miss[0], 1.0);
    // For Cox-Stuart n is the sum of the first two counts and the expected value is n / 2; for
    // Noether n is the first result and the expected value n / 3. With n = 12 that is 6 and 4.
    const double n = c.nwant == 6 ? out[0] + out[1] : out[0];
    EXPECT_LT(rel(mom[0], c.nwant == 6 ? n / 2 : n / 3), 1e-12);
  }
  // single precision Cox-Stuart; too few values
  auto r = dv(kCsRising);
  std::vector<float> fr(r.begin(), r.end()), fout(6);
  List s;
  s.fixed(I(21)).fixed(ptr(fr)).opt(I(14280)).opt(ptr(fout));
  imsls_20334(s.done());
  // 21 values form 10 pairs, with the middle one left over, and in the rising series all 10 go the
  // same way.
  EXPECT_EQ(fout[0], 10.f);
  EXPECT_LT(rel(fout[5], kCsRisingResult[5]), 1e-6);
  std::vector<double> one = {1.0}, out(6);
  List t;
  t.fixed(I(1)).fixed(ptr(one)).opt(I(14280)).opt(ptr(out));
  imsls_20335(t.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 11072);
}

TEST_F(NonparTests, JonckheereTerpstraWithTies) {
  auto x = dv(kJtData);
  std::vector<int64_t> sizes(kJtSizes, kJtSizes + 3);
  std::vector<double> out(6), fz(6);
  List l;
  // The group sizes are 64-bit integers and are passed with that type; x holds the observations of
  // all three groups in one array.
  l.fixed(I(3)).fixed(jixnum_ptr(sizes.data(), JIXNUM_T_LONG64, 3)).fixed(ptr(x)).opt(I(14280)).opt(ptr(out));
  imsls_20323(l.done());
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 6; ++i) EXPECT_LT(rel(out[i], kJtResult[i]), 1e-12) << i;
  // the fuzz form with fuzz 0 gives the same; the fuzz form takes 11870
  List f;
  f.fixed(I(3)).fixed(jixnum_ptr(sizes.data(), JIXNUM_T_LONG64, 3)).fixed(ptr(x));
  f.opt(I(11870)).opt(jixnum_dbl(0)).opt(I(14280)).opt(ptr(fz));
  imsls_20319(f.done());
  ASSERT_TRUE(reports().empty());
  // Compared bit for bit: a fuzz of 0 must take the two forms through the same arithmetic.
  EXPECT_EQ(fz, out);
  // a fuzz of 2.5 ties 12 with 14: more ties lower the variance
  List g;
  g.fixed(I(3)).fixed(jixnum_ptr(sizes.data(), JIXNUM_T_LONG64, 3)).fixed(ptr(x));
  g.opt(I(11870)).opt(jixnum_dbl(2.5)).opt(I(14280)).opt(ptr(fz));
  imsls_20319(g.done());
  EXPECT_LT(fz[2], out[2]);
  // the plain form knows no fuzz
  List h;
  // The same option that the fuzz form accepts is an unknown one here and is reported, not
  // ignored.
  h.fixed(I(3)).fixed(jixnum_ptr(sizes.data(), JIXNUM_T_LONG64, 3)).fixed(ptr(x)).opt(I(11870)).opt(jixnum_dbl(1));
  imsls_20323(h.done());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 103);
}

}  // namespace
