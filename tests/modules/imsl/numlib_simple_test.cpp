// The descriptive-statistics exports of the statistics library against
// oracle/simple_oracle.py (numpy, scipy.stats): simple statistics with NaN
// deleted elementwise and listwise, frequencies and weights; one- and
// two-way frequency tables in every class mode; ranks under the tie rules
// and the five scores; sorting by two keys with the permutation, the key
// sets and the table.
#include <algorithm>
#include <numeric>

#include "numlib_support.hpp"

namespace {

#include "oracle/simple_oracle_table.inc"

using numtest::List;
using namespace numtest::words;
using namespace numtest::tools;

// Checks sorting, ranking, tabulating and summarizing exports by building an argument list,
// calling, and comparing the caller's own buffers with oracle tables. A list holds the positional
// words first, then option codes, each followed directly by the data words it takes; switches take
// none. Reports accumulate across calls, so each test makes its refused call last, where a count
// of exactly one also shows that the valid calls before it reported nothing.
class Descriptive : public numtest::NumlibTest {};

TEST_F(Descriptive, SimpleStatisticsAgreeWithScipy) {
  const struct {
    const char *label;
    bool listwise, freq, weights;
    double conf;
    const double *want;
  } cases[] = {
      {"elementwise", false, false, false, 95, kSimpleElementwise},
      {"listwise at 90 percent", true, false, false, 90, kSimpleListwise},
      {"frequencies", false, true, false, 95, kSimpleWithFreq},
      {"weights", false, false, true, 95, kSimpleWithWeights},
  };
  for (const auto &c : cases) {
    auto x = vec<double>(kSimpleX), fr = vec<double>(kSimpleFreq), w = vec<double>(kSimpleWeights);
    // 14 statistics for 3 variables give 42 slots. The confidence levels sit in one-element
    // vectors because their options take an address.
    std::vector<double> st(42, -1), cm = {c.conf}, cv = {c.conf};
    List l;
    l.fixed(I(12)).fixed(I(3)).fixed(ptr(x)).opt(I(14280)).opt(ptr(st)).opt(I(10890)).opt(ptr(cm));
    l.opt(I(10920)).opt(ptr(cv));
    if (c.freq) l.opt(I(11790)).opt(ptr(fr));
    if (c.weights) l.opt(I(15400)).opt(ptr(w));
    // A switch without a data word; a word added after it would be read as the next option code.
    if (c.listwise) l.opt(I(13150));
    numtest::call(imsls_20207, l);
    ASSERT_TRUE(numtest::reports().empty()) << c.label << ": " << numtest::reports()[0].text;
    // Statistics are the rows here: slot 7 is statistic 2 of variable 1. The tolerance is absolute
    // up to magnitude 1 and relative above it, so a wanted 1000 allows 1e-9.
    for (int k = 0; k < 42; ++k)
      EXPECT_NEAR(st[k], c.want[k], 1e-12 * std::max(1.0, std::fabs(c.want[k]))) << c.label << " row " << k / 3;
  }
  // Single precision, one row per variable.
  std::vector<float> xf(kSimpleX, kSimpleX + 36), sf(42), cm = {95.f}, cv = {95.f};
  List lf;
  lf.fixed(I(12)).fixed(I(3)).fixed(ptr(xf)).opt(I(14280)).opt(ptr(sf)).opt(I(10890)).opt(ptr(cm));
  // 18011 turns the result around to one row per variable: statistic 2 of variable 1 is at 1 * 14
  // + 2 = 16 in sf, but at 2 * 3 + 1 = 7 in the oracle table.
  lf.opt(I(10920)).opt(ptr(cv)).opt(I(18011));
  numtest::call(imsls_20206, lf);
  for (int j = 0; j < 3; ++j)
    for (int r = 0; r < 14; ++r)
      EXPECT_NEAR(sf[j * 14 + r], kSimpleElementwise[r * 3 + j],
                  1e-5 * std::max(1.0, std::fabs(kSimpleElementwise[r * 3 + j])))
          << j << "," << r;
  // A confidence level outside (0, 100) is refused.
  std::vector<double> x = vec<double>(kSimpleX), st(42), bad = {100};
  List lb;
  lb.fixed(I(12)).fixed(I(3)).fixed(ptr(x)).opt(I(14280)).opt(ptr(st)).opt(I(10890)).opt(ptr(bad));
  numtest::call(imsls_20207, lb);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_TERMINAL);
}

TEST_F(Descriptive, FrequencyTablesAgreeWithNumpy) {
  auto x = vec<double>(kFreqX), y = vec<double>(kFreqY), marks = vec<double>(kFreqMarks),
       cuts = vec<double>(kFreqCuts);
  const int n = static_cast<int>(x.size());
  // Each caller appends its class options after the result buffer. The table starts at -1, which
  // no count can equal, so a class left unwritten shows up.
  auto one_way = [&](int nint, auto &&opts) {
    std::vector<double> t(nint, -1);
    List l;
    l.fixed(I(nint)).fixed(ptr(x)).fixed(I(n)).opt(I(14280)).opt(ptr(t));
    opts(l);
    numtest::call(imsls_20079, l);
    return t;
  };
  expect_near(one_way(6, [](List &) {}), kFreqRange, 0, "data range");
  // Unlike marks and cut points, the two bounds travel by value, as two double words.
  expect_near(one_way(5, [](List &l) { l.opt(I(12620)).opt(jixnum_dbl(2)).opt(jixnum_dbl(8)); }), kFreqBounds, 0,
              "bounds");
  expect_near(one_way(5, [&](List &l) { l.opt(I(11090)).opt(ptr(marks)); }), kFreqByMarks, 0, "class marks");
  expect_near(one_way(4, [&](List &l) { l.opt(I(10630)).opt(ptr(cuts)); }), kFreqByCuts, 0, "cut points");
  // The last class option decides.
  expect_near(
      one_way(4,
              [&](List &l) { l.opt(I(12620)).opt(jixnum_dbl(0)).opt(jixnum_dbl(1)).opt(I(10630)).opt(ptr(cuts)); }),
      kFreqByCuts, 0, "bounds then cut points");
  std::vector<double> t2(12, -1), xlo = {2}, ylo = {-2}, xhi = {8}, yhi = {2};
  List l2;
  l2.fixed(I(4)).fixed(ptr(x)).fixed(ptr(y)).fixed(I(n)).fixed(I(3)).opt(I(14280)).opt(ptr(t2));
  // The four addresses go lower x, lower y, upper x, upper y, not pair by pair. The 4 by 3 classes
  // fill the 12 slots of t2.
  l2.opt(I(20954)).opt(ptr(xlo)).opt(ptr(ylo)).opt(ptr(xhi)).opt(ptr(yhi));
  numtest::call(imsls_20371, l2);
  expect_near(t2, kFreqTwoWay, 0, "two-way");
  std::vector<float> xf(x.begin(), x.end()), tf(5);
  List lf;
  // The bounds stay double words even for the single-precision export; only the data and the table
  // are float.
  lf.fixed(I(5))
      .fixed(ptr(xf))
      .fixed(I(n))
      .opt(I(14280))
      .opt(ptr(tf))
      .opt(I(12620))
      .opt(jixnum_dbl(2))
      .opt(jixnum_dbl(8));
  numtest::call(imsls_20078, lf);
  expect_near(tf, kFreqBounds, 0, "single");
  EXPECT_TRUE(numtest::reports().empty());
  // Cut points must increase; the returned table is ignored and only the report counts.
  std::vector<double> dec = {3, 2, 1};
  one_way(4, [&](List &l) { l.opt(I(10630)).opt(ptr(dec)); });
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_TERMINAL);
}

TEST_F(Descriptive, RanksAndScoresAgreeWithScipy) {
  auto x = vec<double>(kRankX);
  const int n = static_cast<int>(x.size());
  // Codes are appended in the order given, which matters when two of them set the same thing. The
  // fuzz is passed as 0 in every call, so only equal values tie.
  auto ranks = [&](std::initializer_list<int64_t> codes) {
    std::vector<double> r(n, -1), fuzz = {0};
    List l;
    l.fixed(I(n)).fixed(ptr(x)).opt(I(14280)).opt(ptr(r)).opt(I(11880)).opt(ptr(fuzz));
    for (int64_t c : codes) l.opt(I(c));
    numtest::call(imsls_20205, l);
    return r;
  };
  // Zero tolerance is fair for ranks: the mean of consecutive integers is whole or a half, exact
  // in a double. The scores below need a margin.
  expect_near(ranks({}), kRankAverage, 0, "average (default)");
  expect_near(ranks({10160, 10260}), kRankAverage, 0, "average");
  expect_near(ranks({11560}), kRankHighest, 0, "highest");
  expect_near(ranks({12190}), kRankLowest, 0, "lowest");
  expect_near(ranks({11560, 12190}), kRankLowest, 0, "the last tie switch decides");
  expect_near(ranks({12860}), kScoreBlom, 1e-13, "Blom");
  expect_near(ranks({15300}), kScoreTukey, 1e-13, "Tukey");
  expect_near(ranks({15100}), kScoreWaerden, 1e-13, "van der Waerden");
  expect_near(ranks({14080}), kScoreExpected, 1e-9, "expected normal scores");
  expect_near(ranks({14390}), kScoreSavage, 1e-13, "Savage");
  // Random ties: each tie group gets a permutation of its lowest..highest ranks.
  const auto r = ranks({14120});
  // The bounds alone would accept 3, 3 for a tie over ranks 3 and 4; the sorted comparison below
  // rejects it, since every rank 1..n must occur once.
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(r[i], kRankLowest[i]) << i;
    EXPECT_LE(r[i], kRankHighest[i]) << i;
  }
  std::vector<double> sorted(r);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i + 1.0);
  // A fuzz of 1 ties 1 and 2, 3 and 4 ... into larger groups.
  std::vector<double> y = {1, 2, 10}, ry(3), fuzz = {1};
  List lf;
  lf.fixed(I(3)).fixed(ptr(y)).opt(I(14280)).opt(ptr(ry)).opt(I(11880)).opt(ptr(fuzz));
  numtest::call(imsls_20205, lf);
  // 1 and 2 differ by no more than the fuzz and share (1 + 2) / 2 = 1.5; 10 stays alone with rank
  // 3.
  EXPECT_EQ(ry, (std::vector<double>{1.5, 1.5, 3}));
  // NaN is not ranked.
  std::vector<float> z = {2, NAN, 1}, rz(3);
  std::vector<float> fz = {0};
  List ln;
  ln.fixed(I(3)).fixed(ptr(z)).opt(I(14280)).opt(ptr(rz)).opt(I(11880)).opt(ptr(fz));
  numtest::call(imsls_20204, ln);
  // The NaN takes up no rank, so 2 is second of two values, and its own slot answers NaN.
  EXPECT_EQ(rz[0], 2.f);
  EXPECT_TRUE(std::isnan(rz[1]));
  EXPECT_EQ(rz[2], 1.f);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Descriptive, SortsByKeysAsNumpyLexsort) {
  const int n = 9;
  auto x = vec<double>(kSortX);
  // Keys are zero-based column numbers, here the last and the first of three.
  std::vector<int32_t> keys = {2, 0}, perm(n), group(n), ngroups1(1), ngroups2(1), nvalues(2);
  // Sets, their frequencies and the distinct values have room for the worst case, in which all n
  // rows differ.
  std::vector<double> freq(n, 1.0), sets(n * 2), setfreq(n), values(2 * n), table(6);
  List l;
  l.fixed(I(n)).fixed(I(3)).fixed(ptr(x)).fixed(I(2)).opt(I(12310)).opt(ptr(keys)).opt(I(11790)).opt(ptr(freq));
  // One option may take several addresses in a fixed order: 13510 takes the group numbers and then
  // their count, 14960 and 12810 take three each.
  l.opt(I(13760)).opt(ptr(perm)).opt(I(13510)).opt(ptr(group)).opt(ptr(ngroups1));
  l.opt(I(14960)).opt(ptr(nvalues)).opt(ptr(values)).opt(ptr(table));
  l.opt(I(12810)).opt(ptr(ngroups2)).opt(ptr(sets)).opt(ptr(setfreq));
  numtest::call(imsls_20081, l);
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  // The rows are sorted in place, so x no longer holds the input order after this call; the
  // descending case starts again from kSortX.
  expect_near(x, kSortSorted, 0, "sorted rows");
  expect_near(perm, kSortOrder, 0, "permutation");
  const int nsets = static_cast<int>(std::size(kSortSetCounts));
  // Two options return the number of key sets separately, and both must agree with the oracle.
  EXPECT_EQ(ngroups1[0], nsets);
  EXPECT_EQ(ngroups2[0], nsets);
  expect_near(sets, kSortSets, 0, "key sets");
  expect_near(setfreq, kSortSetCounts, 0, "key-set frequencies");
  // Group numbers start at 0 and follow the sorted rows, so with 5 sets the last row would carry
  // 4.
  EXPECT_EQ(group[0], 0);
  EXPECT_EQ(group[n - 1], nsets - 1);
  EXPECT_EQ(nvalues[0], kSortValueCounts[0]);
  EXPECT_EQ(nvalues[1], kSortValueCounts[1]);
  expect_near(values, kSortValues, 0, "distinct values");
  expect_near(table, kSortTable, 0, "table");
  // Descending, in single precision.
  std::vector<float> xf(kSortX, kSortX + 27);
  std::vector<int32_t> pf(n);
  List ld;
  ld.fixed(I(n)).fixed(I(3)).fixed(ptr(xf)).fixed(I(2)).opt(I(12310)).opt(ptr(keys)).opt(I(10120));
  ld.opt(I(13760)).opt(ptr(pf));
  numtest::call(imsls_20080, ld);
  expect_near(pf, kSortDescendingOrder, 0, "descending");
  // With three columns the valid keys are 0 to 2, so 3 is the first one refused.
  std::vector<int32_t> badkey = {3, 0};
  List lb;
  lb.fixed(I(n)).fixed(I(3)).fixed(ptr(x)).fixed(I(2)).opt(I(12310)).opt(ptr(badkey));
  numtest::call(imsls_20081, lb);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_TERMINAL);
}

}  // namespace
