// The prediction and hypothesis exports of the statistics library against
// oracle/predict_oracle.py (statsmodels): predictions with both intervals
// and their standard errors at the fit's rows and at new rows, ordinary and
// weighted, the influence measures, polynomial fits in both precisions, the
// F test of H b = g, the multivariate statistics and the hypothesis SSCP of
// three dependent variables, and what is refused.
#include <algorithm>
#include <cstring>
#include <functional>

#include "numlib_support.hpp"

namespace {

#include "oracle/predict_oracle_table.inc"

using numtest::List;
using namespace numtest::words;
using namespace numtest::tools;

// A record goes in as a byte pointer with a count of -1, so the list carries no length for it.
jixnum_word rec_word(void *p) { return jixnum_ptr(p, JIXNUM_T_BYTE, -1); }

// A fitted multiple regression's record (double, or single with R float).
template <class R>
void *fit_multi(const std::vector<R> &x, const std::vector<R> &y, int64_t n, int64_t W, int64_t D,
                const std::vector<R> *w = nullptr) {
  // Copies, because the inputs are const while the list takes pointers to writable data. coef
  // needs an intercept and W slopes for each dependent variable: 4 values for W = 3 and D = 1, 9
  // for W = 2 and D = 3.
  std::vector<R> xs(x), ys(y), coef(static_cast<size_t>(D * (W + 1)));
  // Declared outside the condition below, since the list keeps pointing at the weights until the
  // export runs.
  std::vector<R> ws = w ? *w : std::vector<R>();
  // Stays null unless the export stores a record in it. The callers check for that and release the
  // record with free_record.
  void *rec = nullptr;
  List l;
  l.fixed(I(n)).fixed(I(W)).fixed(ptr(xs)).fixed(ptr(ys));
  l.opt(I(14280)).opt(ptr(coef)).opt(I(20900)).opt(I(D));
  if (w) l.opt(I(15400)).opt(ptr(ws));
  l.opt(I(14140)).opt(slot(&rec));
  if constexpr (std::is_same_v<R, float>)
    imsls_20202(l.done());
  else
    imsls_20203(l.done());
  return rec;
}

// The polynomial counterpart of fit_multi. The number of observations comes last among the fixed
// words, and the record is requested with 13840 where the multiple regression uses 14140.
template <class R> void *fit_poly(int64_t degree) {
  std::vector<R> x = vec<R>(kPoX), y = vec<R>(kPoY), coef(static_cast<size_t>(degree + 1));
  void *rec = nullptr;
  List l;
  l.fixed(I(degree)).fixed(ptr(x)).fixed(ptr(y)).fixed(I(static_cast<int64_t>(x.size())));
  l.opt(I(14280)).opt(ptr(coef)).opt(I(13840)).opt(slot(&rec));
  if constexpr (std::is_same_v<R, float>)
    imsls_20102(l.done());
  else
    imsls_20103(l.done());
  return rec;
}

// Every output of a prediction call.
template <class R> struct Outputs {
  // The members of length 2n hold two arrays of n back to back, in the layout of the oracle
  // tables, so that one index reaches both.
  explicit Outputs(size_t n)
      : pred(n), mean(2 * n), obs(2 * n), se(2 * n), lev(n), res(n), stdres(n), delres(n), cook(n), dffits(n) {}
  std::vector<R> pred, mean, obs, se, lev, res, stdres, delres, cook, dffits;
  // Appends the output options to a list. The residual and influence outputs are added when y is
  // given, because the export refuses them without the observations. The words point into this
  // object, so it must outlive the call.
  void add(List &l, std::vector<R> *y) {
    const int64_t n = static_cast<int64_t>(pred.size());
    l.opt(I(14280)).opt(ptr(pred));
    // The second half is a word of its own, with a count of n. Its type is copied from ptr(mean),
    // so it follows R.
    l.opt(I(14425)).opt(ptr(mean)).opt(jixnum_ptr(mean.data() + n, ptr(mean).type, n));
    l.opt(I(13830)).opt(ptr(obs)).opt(jixnum_ptr(obs.data() + n, ptr(obs).type, n));
    l.opt(I(13810)).opt(ptr(se)).opt(jixnum_ptr(se.data() + n, ptr(se).type, n));
    l.opt(I(12750)).opt(ptr(lev));
    if (y) {
      l.opt(I(18000)).opt(ptr(*y)).opt(I(14220)).opt(ptr(res)).opt(I(14760)).opt(ptr(stdres));
      l.opt(I(11160)).opt(ptr(delres)).opt(I(11010)).opt(ptr(cook)).opt(I(11200)).opt(ptr(dffits));
    }
  }
};

class Prediction : public numtest::NumlibTest {};

TEST_F(Prediction, MultipleRegressionAgreesWithStatsmodels) {
  const std::vector<double> w = vec<double>(kPrW);
  void *ols = fit_multi<double>(vec<double>(kPrX), vec<double>(kPrY), 20, 3, 1);
  void *wls = fit_multi<double>(vec<double>(kPrX), vec<double>(kPrY), 20, 3, 1, &w);
  ASSERT_TRUE(ols && wls);
  const struct {
    const char *label;
    void *rec;
    const double *x;
    size_t n;
    // At 0 the option 15535 is left out, which tests the default level instead of passing 95.
    double level;  // 0: the default 95
    const double *weights;
    bool with_y;
    const double *pred, *mean, *obs, *se;
  } cases[] = {
      {"fit rows", ols, kPrX, 20, 0, nullptr, true, kPrOlsFitPred, kPrOlsFitMean, kPrOlsFitObs, kPrOlsFitSe},
      {"new rows at 90", ols, kPrX0, 5, 90, nullptr, false, kPrOlsNewPred, kPrOlsNewMean, kPrOlsNewObs, kPrOlsNewSe},
      {"weighted", wls, kPrX0, 5, 95, kPrW0, false, kPrWlsNewPred, kPrWlsNewMean, kPrWlsNewObs, kPrWlsNewSe},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Three values per row, so 3 * n are copied. All 20 values of y are loaded in every case but
    // passed only for the rows of the fit, where n is 20 too.
    std::vector<double> x(c.x, c.x + 3 * c.n), y = vec<double>(kPrY), level = {c.level};
    std::vector<double> wr = c.weights ? std::vector<double>(c.weights, c.weights + c.n) : std::vector<double>();
    Outputs<double> o(c.n);
    List l;
    l.fixed(rec_word(c.rec)).fixed(I(static_cast<int64_t>(c.n))).fixed(ptr(x));
    o.add(l, c.with_y ? &y : nullptr);
    if (c.level > 0) l.opt(I(15535)).opt(ptr(level));
    if (c.weights) l.opt(I(15400)).opt(ptr(wr));
    imsls_20107(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    for (size_t i = 0; i < c.n; ++i) {
      // Relative for large values and absolute below 1: a prediction of 250 may be off by 2.5e-9,
      // one of 0.01 by 1e-11.
      EXPECT_NEAR(o.pred[i], c.pred[i], 1e-11 * std::max(1.0, std::fabs(c.pred[i]))) << i;
      // Visits element i of both halves, for example 2 and 7 when n is 5.
      for (size_t k : {i, i + c.n}) {
        EXPECT_NEAR(o.mean[k], c.mean[k], 1e-10 * std::max(1.0, std::fabs(c.mean[k]))) << k;
        EXPECT_NEAR(o.obs[k], c.obs[k], 1e-10 * std::max(1.0, std::fabs(c.obs[k]))) << k;
        EXPECT_NEAR(o.se[k], c.se[k], 1e-10 * std::max(1.0, std::fabs(c.se[k]))) << k;
      }
    }
    // Without y the diagnostic vectors were never passed to the export, so there is nothing to
    // compare.
    if (!c.with_y) continue;
    expect_near(o.lev, kPrOlsLev, 1e-11, "leverages");
    expect_near(o.stdres, kPrOlsStd, 1e-10, "studentized");
    expect_near(o.delres, kPrOlsDel, 1e-10, "deleted");
    expect_near(o.cook, kPrOlsCook, 1e-10, "Cook");
    expect_near(o.dffits, kPrOlsDffits, 1e-10, "DFFITS");
    for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(o.res[i] + o.pred[i], kPrY[i], 1e-12 * std::fabs(kPrY[i]));
  }
  // Released after the loop, as the table of cases holds both pointers until its end.
  free_record(ols), free_record(wls);
}

TEST_F(Prediction, PolynomialAgreesWithStatsmodelsInBothPrecisions) {
  // The first argument matters for its type alone: 0.0 runs everything in double and 0.0f in
  // single precision. A failed ASSERT leaves the lambda, not the test.
  auto run = [](auto zero, double tol) {
    using R = decltype(zero);
    void *rec = fit_poly<R>(3);
    ASSERT_NE(rec, nullptr);
    for (bool fit_rows : {true, false}) {
      SCOPED_TRACE(fit_rows ? "fit rows" : "new rows at 99");
      // The level of 99 and the observations are both prepared, but each is used in one pass: y at
      // the rows of the fit, level at the new rows.
      std::vector<R> x = fit_rows ? vec<R>(kPoX) : vec<R>(kPoX0), y = vec<R>(kPoY), level = {R(99)};
      const size_t n = x.size();
      Outputs<R> o(n);
      List l;
      l.fixed(rec_word(rec)).fixed(I(static_cast<int64_t>(n))).fixed(ptr(x));
      o.add(l, fit_rows ? &y : nullptr);
      if (!fit_rows) l.opt(I(15535)).opt(ptr(level));
      if constexpr (std::is_same_v<R, float>)
        imsls_20128(l.done());
      else
        imsls_20129(l.done());
      ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
      const double *pred = fit_rows ? kPoFitPred : kPoNewPred, *mean = fit_rows ? kPoFitMean : kPoNewMean;
      const double *obs = fit_rows ? kPoFitObs : kPoNewObs, *se = fit_rows ? kPoFitSe : kPoNewSe;
      for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(o.pred[i], pred[i], tol * std::max(1.0, std::fabs(pred[i]))) << i;
        for (size_t k : {i, i + n}) {
          EXPECT_NEAR(o.mean[k], mean[k], tol * std::max(1.0, std::fabs(mean[k]))) << k;
          EXPECT_NEAR(o.obs[k], obs[k], tol * std::max(1.0, std::fabs(obs[k]))) << k;
          EXPECT_NEAR(o.se[k], se[k], tol * std::max(1.0, std::fabs(se[k]))) << k;
        }
      }
      if (!fit_rows) continue;
      expect_near(o.lev, kPoLev, tol, "leverages");
      expect_near(o.stdres, kPoStd, tol, "studentized");
      expect_near(o.delres, kPoDel, tol, "deleted");
      expect_near(o.cook, kPoCook, tol, "Cook");
      expect_near(o.dffits, kPoDffits, tol, "DFFITS");
    }
    // Each precision has its own record, made and freed within one run.
    free_record(rec);
  };
  run(0.0, 1e-10);
  // The wider tolerance allows for rounding in both the cubic fit and the predictions made from
  // it.
  run(0.0f, 2e-4);
}

TEST_F(Prediction, HypothesisTestOfOneDependentVariable) {
  void *rec = fit_multi<double>(vec<double>(kPrX), vec<double>(kPrY), 20, 3, 1);
  ASSERT_NE(rec, nullptr);
  for (bool with_g : {true, false}) {
    SCOPED_TRACE(with_g ? "H b = g" : "H b = 0");
    std::vector<double> H = vec<double>(kPrH), g = vec<double>(kPrG), wilks(2), pillai(2);
    List l;
    // The number of rows of H travels as a double. It must be a whole number: RefusedCalls passes
    // 1.5 and expects an error.
    l.fixed(rec_word(rec)).fixed(jixnum_dbl(2.0)).fixed(ptr(H));
    // Leaving the option out tests against zero, which has its own pair of oracle values.
    if (with_g) l.opt(I(15180)).opt(I(2)).opt(ptr(g));
    // Each statistic takes two separate pointers, one for its value and one for the p-value, here
    // neighbours in one vector.
    l.opt(I(20950)).opt(ptr(wilks)).opt(jixnum_ptr(wilks.data() + 1, JIXNUM_T_DOUBLE, 1));
    l.opt(I(20953)).opt(ptr(pillai)).opt(jixnum_ptr(pillai.data() + 1, JIXNUM_T_DOUBLE, 1));
    const jixnum_value F = imsls_20367(l.done());
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    ASSERT_EQ(F.kind, JIXNUM_DBL);
    // The table holds F and its p-value with g, then the same pair without it.
    const double want_f = kPrFtest[with_g ? 0 : 2], want_p = kPrFtest[with_g ? 1 : 3];
    EXPECT_NEAR(F.v.d, want_f, 1e-10 * want_f);
    // one dependent variable: every statistic's F is the ordinary one
    EXPECT_NEAR(wilks[1], want_p, 1e-9 * want_p);
    EXPECT_NEAR(pillai[1], want_p, 1e-9 * want_p);
  }
  free_record(rec);
}

TEST_F(Prediction, MultivariateStatisticsAndSscpAgreeWithStatsmodels) {
  // 25 observations, 2 independent and 3 dependent variables.
  void *rec = fit_multi<double>(vec<double>(kMvX), vec<double>(kMvY), 25, 2, 3);
  ASSERT_NE(rec, nullptr);
  std::vector<double> H = vec<double>(kMvH), out(8);
  List l;
  l.fixed(rec_word(rec)).fixed(jixnum_dbl(2.0)).fixed(ptr(H));
  // Walks the four codes 20950 to 20953 with one pair of slots each: k = 3 writes to out[6] and
  // out[7].
  for (int k = 0; k < 4; ++k)
    l.opt(I(20950 + k))
        .opt(jixnum_ptr(out.data() + 2 * k, JIXNUM_T_DOUBLE, 1))
        .opt(jixnum_ptr(out.data() + 2 * k + 1, JIXNUM_T_DOUBLE, 1));
  const jixnum_value F = imsls_20367(l.done());
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  // Of the four statistics, it is the F of Wilks' that the export returns.
  EXPECT_NEAR(F.v.d, kMvWilksF[0], 1e-10 * kMvWilksF[0]);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[static_cast<size_t>(i)], kMvStats[i], 1e-8 * kMvStats[i]) << i;

  std::vector<double> sh(9), e(9), dof(2);
  List s;
  // The error matrix is a required output among the fixed words, while the hypothesis matrix is an
  // option. Both are 3 by 3, one row and column for each dependent variable.
  s.fixed(rec_word(rec)).fixed(I(2)).fixed(ptr(H)).fixed(ptr(e));
  s.opt(I(14280)).opt(ptr(sh)).opt(I(20943)).opt(ptr(dof));
  imsls_20365(s.done());
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  expect_near(sh, kMvSH, 1e-10, "hypothesis SSCP");
  expect_near(e, kMvE, 1e-10, "error SSCP");
  EXPECT_EQ(dof[0], 2.0);
  // 25 observations less 2 slopes and the intercept leave 22; the hypothesis has one degree of
  // freedom for each of the 2 rows of H.
  EXPECT_EQ(dof[1], 22.0);
  // predictions of all three dependent variables, row by row
  std::vector<double> x(kMvX, kMvX + 6), pred(9);
  List p;
  p.fixed(rec_word(rec)).fixed(I(3)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred));
  imsls_20107(p.done());
  expect_near(pred, kMvPred, 1e-11, "predictions");
  free_record(rec);
}

// Faults of the caller: each a terminal error and no output.
constexpr int64_t kTooShort = 614;  // the library's code for an array too short
TEST_F(Prediction, RefusedCalls) {
  void *rec = fit_multi<double>(vec<double>(kPrX), vec<double>(kPrY), 20, 3, 1);
  ASSERT_NE(rec, nullptr);
  // A plain copy of the first 464 bytes (144 + 8 * 40). The addresses inside still lead to the
  // original, which is what the export must notice. The original has to be at least that long.
  std::vector<unsigned char> stale(static_cast<const unsigned char *>(rec),
                                   static_cast<const unsigned char *>(rec) + 144 + 8 * 40);
  // Shared by all the cases: two rows of three values for x, and pred at -1 to show any write.
  std::vector<double> x(kPrX, kPrX + 6), pred(2, -1.0), res(2), level = {100.0}, H = vec<double>(kPrH), g(2);
  struct Case {
    const char *label;
    // The calls are stored here and run in the loop below. They capture by reference, so the
    // record and the vectors must live until the loop ends.
    std::function<jixnum_value()> call;
    int64_t code;
  };
  const Case cases[] = {
      {"diagnostics without y",
       [&] {
         List l;
         // Residuals are requested through 14220, but no observations are supplied with 18000.
         l.fixed(rec_word(rec)).fixed(I(2)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred)).opt(I(14220)).opt(ptr(res));
         return imsls_20107(l.done());
       },
       109},
      {"level of 100 percent",
       [&] {
         List l;
         // A confidence interval of 100 percent would have no finite ends.
         l.fixed(rec_word(rec)).fixed(I(2)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred)).opt(I(15535)).opt(ptr(level));
         return imsls_20107(l.done());
       },
       109},
      {"a copy whose addresses were not rebuilt",
       [&] {
         List l;
         // The original record is still alive at this point, so the refusal has to rest on the
         // mismatch between the copy and its addresses.
         l.fixed(rec_word(stale.data())).fixed(I(2)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred));
         return imsls_20107(l.done());
       },
       109},
      {"a multiple record as a polynomial one",
       [&] {
         List l;
         // The record is intact and merely of the wrong kind for this export.
         l.fixed(rec_word(rec)).fixed(I(2)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred));
         return imsls_20129(l.done());
       },
       109},
      {"G with other rows",
       [&] {
         List l;
         // H has 2 rows while the right-hand side announces 1.
         l.fixed(rec_word(rec)).fixed(jixnum_dbl(2.0)).fixed(ptr(H)).opt(I(15180)).opt(I(1)).opt(ptr(g));
         return imsls_20367(l.done());
       },
       109},
      {"a fractional row count",
       [&] {
         List l;
         l.fixed(rec_word(rec)).fixed(jixnum_dbl(1.5)).fixed(ptr(H));
         return imsls_20367(l.done());
       },
       109},
      {"an output shorter than n",
       [&] {
         List l;
         // level has a single element and stands in as an output for 2 leverages. The length is
         // refused up front, before the predictions are written.
         l.fixed(rec_word(rec)).fixed(I(2)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred)).opt(I(12750)).opt(ptr(level));
         return imsls_20107(l.done());
       },
       kTooShort},
      {"a null record",
       [&] {
         List l;
         // A null pointer has its own code, 150, apart from the 109 given for a record that does
         // not fit.
         l.fixed(rec_word(nullptr)).fixed(I(2)).fixed(ptr(x)).opt(I(14280)).opt(ptr(pred));
         return imsls_20107(l.done());
       },
       150},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    numtest::reports().clear();
    c.call();
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].type, 5);  // the faults of a list are terminal
    EXPECT_EQ(numtest::reports()[0].code, c.code);
    // pred is not reset between cases, so a value written by one of them would also fail the cases
    // after it.
    EXPECT_EQ(pred[0], -1.0);
  }
  free_record(rec);
}

}  // namespace
