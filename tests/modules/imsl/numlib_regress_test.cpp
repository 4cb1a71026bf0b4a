// The regression exports of the statistics library against
// oracle/regress_oracle.py (statsmodels, numpy): ordinary and weighted
// multiple regression with the second call and the partial hypothesis on
// the record, three dependent variables without intercept, a collinear
// design, polynomials of degree 1 to 6 in both precisions, and the records:
// their sizes, a stale copy refused, the freeing.
#include <algorithm>
#include <cstring>

#include "numlib_support.hpp"

namespace {

#include "oracle/regress_oracle_table.inc"

using numtest::List;
using namespace numtest::words;
using namespace numtest::tools;

// The fixture adds nothing to the base class; the cases below share only its setup and the suite
// name.
class Regression : public numtest::NumlibTest {};

// Both cases run the same body and differ in the weight option and the oracle tables. The record
// filled by imsls_20203 is read by imsls_20105 and then by imsls_20343, so it may be freed only
// after both.
TEST_F(Regression, MultipleFitSecondCallAndHypothesisAgreeWithStatsmodels) {
  const struct {
    const char *label;
    bool weighted;
    // hyp holds three values in the order F, p-value, sum of squares. seq holds three entries, one
    // fewer than the buffer the export fills.
    const double *coef, *table, *anova, *xtxi, *seq, *hyp, *fitted;
  } cases[] = {
      {"ordinary", false, kMrOlsCoef, kMrOlsTable, kMrOlsAnova, kMrOlsXtxi, kMrOlsSeq, kMrOlsHyp, kMrOlsFitted},
      {"weighted", true, kMrWlsCoef, kMrWlsTable, kMrWlsAnova, kMrWlsXtxi, kMrWlsSeq, kMrWlsHyp, kMrWlsFitted},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto x = vec<double>(kMrX), y = vec<double>(kMrY), w = vec<double>(kMrW);
    // Sized for 20 rows and 3 regressors with an intercept: 4 coefficients, a 4 by 4 matrix of 16,
    // and 20 fitted values and residuals.
    std::vector<double> coef(4), aov(15), xtxi(16), fitted(20), res(20);
    std::vector<int32_t> rank(1);
    void *rec = nullptr;
    List l;
    l.fixed(I(20)).fixed(I(3)).fixed(ptr(x)).fixed(ptr(y));
    l.opt(I(14280)).opt(ptr(coef)).opt(I(10090)).opt(ptr(aov)).opt(I(10700)).opt(ptr(xtxi));
    l.opt(I(15050)).opt(ptr(fitted)).opt(I(14220)).opt(ptr(res)).opt(I(14110)).opt(ptr(rank));
    if (c.weighted) l.opt(I(15400)).opt(ptr(w));
    l.opt(I(14140)).opt(slot(&rec));
    imsls_20203(l.done());
    // The message is streamed only when the assertion fails, so reports()[0] is never read from an
    // empty list.
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rank[0], 4);
    // The tolerance is relative above 1 and absolute below it: an expected 250 may be off by
    // 2.5e-10, an expected 0.01 by 1e-12.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(coef[i], c.coef[i], 1e-12 * std::max(1.0, std::fabs(c.coef[i])));
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(aov[i], c.anova[i], 1e-11 * std::max(1.0, std::fabs(c.anova[i]))) << i;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(xtxi[i], c.xtxi[i], 1e-12 * std::max(1.0, std::fabs(c.xtxi[i]))) << i;
    for (int i = 0; i < 20; ++i) {
      EXPECT_NEAR(fitted[i], c.fitted[i], 1e-11 * std::max(1.0, std::fabs(c.fitted[i])));
      // This needs no oracle: it fixes the sign of the residual as y minus fitted and ties both
      // buffers to the same row order.
      EXPECT_NEAR(fitted[i] + res[i], kMrY[i], 1e-12 * std::max(1.0, std::fabs(kMrY[i])));
    }
    // the second call on the record
    std::vector<double> table(16), seq(4);
    List s;
    // The same record goes in here with the UNDEF type and below, for the hypothesis, with the
    // BYTE type; both forms have to be accepted.
    s.fixed(jixnum_ptr(rec, JIXNUM_T_UNDEF, -1));
    s.opt(I(10720)).opt(ptr(table)).opt(I(10740)).opt(ptr(seq));
    imsls_20105(s.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(table[i], c.table[i], 1e-10 * std::max(1.0, std::fabs(c.table[i]))) << i;
    // The oracle's entries 0 to 2 line up with seq[1] to seq[3]; seq[0] is not compared.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(seq[i + 1], c.seq[i], 1e-10 * std::max(1.0, c.seq[i])) << i;
    // b1 = b2 and b3 = 0: two degrees of freedom
    std::vector<double> H = {0, 1, -1, 0, 0, 0, 0, 1}, ssh(1), dfh(1), fs(1), ps(1);
    List h;
    // H is 2 rows of 4, stored row by row with the intercept's column first: {0, 1, -1, 0} states
    // b1 - b2 = 0 and {0, 0, 0, 1} states b3 = 0.
    h.fixed(jixnum_ptr(rec, JIXNUM_T_BYTE, -1)).fixed(I(2)).fixed(ptr(H));
    h.opt(I(20944)).opt(ptr(ssh)).opt(I(20945)).opt(ptr(dfh)).opt(I(20946)).opt(ptr(fs)).opt(I(20947)).opt(ptr(ps));
    const jixnum_value q = imsls_20343(h.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    // The degrees of freedom come back twice, as the integer return value and as a double in dfh,
    // and the two must agree.
    EXPECT_EQ(q.kind, JIXNUM_INT);
    EXPECT_EQ(q.v.i, 2);
    EXPECT_EQ(dfh[0], 2.0);
    EXPECT_NEAR(fs[0], c.hyp[0], 1e-10 * c.hyp[0]);
    // The floor of 1e-3 keeps a tiny p-value from demanding impossible accuracy: for 1e-8 the
    // margin is 1e-13 instead of 1e-18.
    EXPECT_NEAR(ps[0], c.hyp[1], 1e-10 * std::max(c.hyp[1], 1e-3));
    EXPECT_NEAR(ssh[0], c.hyp[2], 1e-10 * c.hyp[2]);
    free_record(rec);
    EXPECT_TRUE(numtest::reports().empty());
  }
}

TEST_F(Regression, ThreeDependentVariablesWithoutIntercept) {
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    const double tol = single ? 2e-4 : 1e-11;
    // Without an intercept there are 3 coefficients for each of 3 dependent variables, hence 9;
    // the residual cross-products are 3 by 3.
    std::vector<double> coef(9), sscp(9);
    std::vector<float> fcoef(9), fsscp(9);
    auto x = vec<double>(kMrX), y = vec<double>(kMr3Y);
    auto fx = vec<float>(kMrX), fy = vec<float>(kMr3Y);
    void *rec = nullptr;
    List l;
    // The buffers must match the export chosen below: floats for imsls_20202, doubles for
    // imsls_20203.
    if (single) {
      l.fixed(I(20)).fixed(I(3)).fixed(ptr(fx)).fixed(ptr(fy));
      l.opt(I(14280)).opt(ptr(fcoef)).opt(I(15490)).opt(ptr(fsscp));
    } else {
      l.fixed(I(20)).fixed(I(3)).fixed(ptr(x)).fixed(ptr(y));
      l.opt(I(14280)).opt(ptr(coef)).opt(I(15490)).opt(ptr(sscp));
    }
    l.opt(I(13350)).opt(I(20900)).opt(I(3)).opt(I(14140)).opt(slot(&rec));
    (single ? imsls_20202 : imsls_20203)(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    if (single) {
      // Widened to double so that one set of comparisons serves both precisions; only tol differs.
      coef.assign(fcoef.begin(), fcoef.end());
      sscp.assign(fsscp.begin(), fsscp.end());
    }
    expect_near(coef, kMr3Coef, tol, "coefficients");
    expect_near(sscp, kMr3Sscp, tol, "residual cross-products");
    // D = 3, W = K = 3: 144 + (9 + 3 + 18 + 9 + 9 + 9 + 1) * E bytes, the
    // record's own fields first
    int64_t head[7];
    // The seven 8-byte words end at byte 56, and the eleven addresses after them take 88 more,
    // which gives the 144 where the arrays begin. This counts on 8-byte pointers.
    std::memcpy(head, rec, sizeof head);
    EXPECT_EQ(head[2], 3);
    EXPECT_EQ(head[3], 3);
    EXPECT_EQ(head[4], 0);
    void *addr[11];
    std::memcpy(addr, static_cast<char *>(rec) + 56, sizeof addr);
    EXPECT_EQ(addr[0], static_cast<char *>(rec) + 144);
    const size_t e = single ? 4 : 8;
    // The element counts above add up to 58, so the record ends at byte 608 in double and 376 in
    // single precision. The last address must lie four elements before that end.
    EXPECT_EQ(static_cast<char *>(addr[10]) + 4 * e, static_cast<char *>(rec) + 144 + 58 * e);
    free_record(rec);
  }
}

// When a column depends on the others the coefficients are not unique, but the fitted values and
// the residual sum of squares are, whichever column is dropped. Those can therefore be held
// against the oracle.
TEST_F(Regression, CollinearColumnIsDroppedAndTheFitStays) {
  auto x = vec<double>(kMrColX), y = vec<double>(kMrY);
  std::vector<double> coef(4), fitted(20), sscp(1);
  std::vector<int32_t> rank(1);
  List l;
  l.fixed(I(20)).fixed(I(3)).fixed(ptr(x)).fixed(ptr(y));
  l.opt(I(14280))
      .opt(ptr(coef))
      .opt(I(15050))
      .opt(ptr(fitted))
      .opt(I(15490))
      .opt(ptr(sscp))
      .opt(I(14110))
      .opt(ptr(rank));
  imsls_20203(l.done());
  ASSERT_TRUE(numtest::reports().empty());
  EXPECT_EQ(rank[0], 3);
  // Compared exactly: the dropped column's coefficient must be a true zero, not rounding noise.
  EXPECT_EQ(coef[3], 0.0);  // the column that repeats the two before it
  expect_near(fitted, kMrColFitted, 1e-10, "fitted values");
  EXPECT_NEAR(sscp[0], kMrColSse[0], 1e-10 * kMrColSse[0]);
}

TEST_F(Regression, RecordsAreCheckedWhenHandedBack) {
  auto x = vec<double>(kMrX), y = vec<double>(kMrY);
  std::vector<double> coef(4);
  void *rec = nullptr;
  List l;
  l.fixed(I(20)).fixed(I(3)).fixed(ptr(x)).fixed(ptr(y)).opt(I(14280)).opt(ptr(coef)).opt(I(14140)).opt(slot(&rec));
  imsls_20203(l.done());
  ASSERT_NE(rec, nullptr);
  // a byte copy whose address words were not rewritten
  const size_t bytes = 144 + (16 + 4 + 8 + 1 + 9 + 3 + 1) * 8;
  // 42 doubles after the 144 fixed bytes make 480 bytes. The copied address words still point into
  // rec instead of into the copy, which makes it stale.
  std::vector<unsigned char> copy(static_cast<unsigned char *>(rec), static_cast<unsigned char *>(rec) + bytes);
  std::vector<double> table(16);
  const struct {
    const char *label;
    void *record;
    // The export is part of the case because the second one hands a sound double record to the
    // single precision function.
    jixnum_export fn;
  } cases[] = {
      {"stale copy", copy.data(), imsls_20105},
      {"double record in single precision", rec, imsls_20104},
  };
  for (const auto &c : cases) {
    // Cleared on every pass, so that the count of one below belongs to this call alone.
    numtest::reports().clear();
    List s;
    s.fixed(jixnum_ptr(c.record, JIXNUM_T_UNDEF, -1)).opt(I(10720)).opt(ptr(table));
    c.fn(s.done());
    ASSERT_EQ(numtest::reports().size(), 1u) << c.label;
    EXPECT_EQ(numtest::reports()[0].code, 109) << c.label;
  }
  // The refusals above must not have consumed the record; the copy belongs to its vector and is
  // never passed to free_record.
  free_record(rec);
  // freed once; a second free is refused
  numtest::reports().clear();
  free_record(rec);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 102);
}

TEST_F(Regression, PolynomialsOfDegreeOneToSixAgreeWithStatsmodels) {
  // These arrays are indexed by degree minus one, so the rows must stay in order from 1 to 6.
  const double *coefs[] = {kPr1Coef, kPr2Coef, kPr3Coef, kPr4Coef, kPr5Coef, kPr6Coef};
  const double *tables[] = {kPr1Table, kPr2Table, kPr3Table, kPr4Table, kPr5Table, kPr6Table};
  const double *anovas[] = {kPr1Anova, kPr2Anova, kPr3Anova, kPr4Anova, kPr5Anova, kPr6Anova};
  const double *levs[] = {kPr1Lev, kPr2Lev, kPr3Lev, kPr4Lev, kPr5Lev, kPr6Lev};
  const double *seqs[] = {kPr1Seq, kPr2Seq, kPr3Seq, kPr4Seq, kPr5Seq, kPr6Seq};
  const double *covs[] = {kPr1Cov, kPr2Cov, kPr3Cov, kPr4Cov, kPr5Cov, kPr6Cov};
  for (bool single : {false, true})
    for (int d = 1; d <= 6; ++d) {
      SCOPED_TRACE(std::string(single ? "single" : "double") + " degree " + std::to_string(d));
      const double tol = single ? 5e-3 : 1e-9;
      // A polynomial of degree d has d + 1 coefficients. Degree 6 gives 7, with a table of 28, a
      // covariance of 49 and a sequential table of 18.
      const size_t m = static_cast<size_t>(d) + 1;
      std::vector<double> coef(m), table(m * 4), aov(15), lev(25), seq(3 * static_cast<size_t>(d)), cov(m * m),
          fit(25), res(25);
      std::vector<float> f_coef(m), f_table(m * 4), f_aov(15), f_lev(25), f_seq(3 * static_cast<size_t>(d)),
          f_cov(m * m), f_fit(25), f_res(25);
      auto x = vec<double>(kPrX), y = vec<double>(kPrY);
      auto fx = vec<float>(kPrX), fy = vec<float>(kPrY);
      void *rec = nullptr;
      List l;
      if (single) {
        // The argument order differs from the multiple regression: the degree comes first and the
        // number of observations last.
        l.fixed(I(d)).fixed(ptr(fx)).fixed(ptr(fy)).fixed(I(25));
        l.opt(I(14280)).opt(ptr(f_coef)).opt(I(14720)).opt(ptr(f_table)).opt(I(10090)).opt(ptr(f_aov));
        l.opt(I(15520)).opt(ptr(f_lev)).opt(I(11210)).opt(ptr(f_seq)).opt(I(14730)).opt(ptr(f_cov));
        l.opt(I(14690)).opt(ptr(f_fit)).opt(I(14220)).opt(ptr(f_res));
      } else {
        l.fixed(I(d)).fixed(ptr(x)).fixed(ptr(y)).fixed(I(25));
        l.opt(I(14280)).opt(ptr(coef)).opt(I(14720)).opt(ptr(table)).opt(I(10090)).opt(ptr(aov));
        l.opt(I(15520)).opt(ptr(lev)).opt(I(11210)).opt(ptr(seq)).opt(I(14730)).opt(ptr(cov));
        l.opt(I(14690)).opt(ptr(fit)).opt(I(14220)).opt(ptr(res));
      }
      l.opt(I(13840)).opt(slot(&rec));
      (single ? imsls_20102 : imsls_20103)(l.done());
      ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
      if (single) {
        coef.assign(f_coef.begin(), f_coef.end()), table.assign(f_table.begin(), f_table.end());
        aov.assign(f_aov.begin(), f_aov.end()), lev.assign(f_lev.begin(), f_lev.end());
        seq.assign(f_seq.begin(), f_seq.end()), cov.assign(f_cov.begin(), f_cov.end());
        fit.assign(f_fit.begin(), f_fit.end()), res.assign(f_res.begin(), f_res.end());
      }
      // The length is passed in because the oracle tables are reached through plain pointers,
      // which no longer carry their size.
      auto near = [&](const std::vector<double> &got, const double *want, size_t n, const char *what) {
        for (size_t i = 0; i < n; ++i)
          EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << what << " [" << i << "]";
      };
      near(coef, coefs[d - 1], m, "coefficients");
      near(table, tables[d - 1], m * 4, "coefficient table");
      near(aov, anovas[d - 1], 15, "analysis of variance");
      near(lev, levs[d - 1], 25, "leverages");
      near(seq, seqs[d - 1], 3 * static_cast<size_t>(d), "sequential table");
      near(cov, covs[d - 1], m * m, "covariance");
      for (size_t i = 0; i < 25; ++i) EXPECT_NEAR(fit[i] + res[i], kPrY[i], single ? 1e-4 : 1e-12);
      // the record: P and the first array right after it
      ASSERT_NE(rec, nullptr);
      // The first address word sits at byte 64 in double precision, P at 96 and the first array at
      // 104; in single precision these are 32, 64 and 72.
      const size_t fixed = single ? 32 : 64;
      int64_t P;
      std::memcpy(&P, static_cast<char *>(rec) + fixed + 32, 8);
      EXPECT_EQ(P, d);
      void *first;
      std::memcpy(&first, static_cast<char *>(rec) + fixed, 8);
      EXPECT_EQ(first, static_cast<char *>(rec) + fixed + 40);
      free_record(rec);
    }
}

TEST_F(Regression, RefusedInputs) {
  auto x = vec<double>(kPrX), y = vec<double>(kPrY);
  // Four points but only two distinct x values: they determine a line, not the parabola that
  // degree 2 asks for.
  std::vector<double> coef(8), few = {1, 1, 2, 2};
  const struct {
    const char *label;
    int64_t degree, nobs;
    std::vector<double> *xs;
    int64_t code;
  } cases[] = {
      {"degree 0", 0, 25, &x, 109},
      {"degree at the distinct x count", 2, 4, &few, 109},
      {"too few elements", 3, 26, &x, 614},
  };
  for (const auto &c : cases) {
    numtest::reports().clear();
    // y is cut to the length of the case's x, so the two always match. In the last case both are
    // then shorter than the 26 observations claimed, which has its own code, 614.
    std::vector<double> yy(y.begin(), y.begin() + static_cast<long>(c.xs->size()));
    List l;
    l.fixed(I(c.degree)).fixed(ptr(*c.xs)).fixed(ptr(yy)).fixed(I(c.nobs)).opt(I(14280)).opt(ptr(coef));
    imsls_20103(l.done());
    ASSERT_EQ(numtest::reports().size(), 1u) << c.label;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.label;
  }
}

}  // namespace
