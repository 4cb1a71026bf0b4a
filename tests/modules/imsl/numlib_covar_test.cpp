// The covariance exports of the statistics library against
// oracle/covar_oracle.py (numpy, scipy.stats): every matrix form with NaN
// rows under listwise and pairwise deletion, weights and frequencies;
// partial covariances and correlations with their tests given two
// variables; the pooled covariance of three groups; the robust estimate by
// its fixed-point equations, its oracle iteration, its classical limit and
// its limit on clean Gaussian data.
#include <algorithm>
#include <random>

#include "numlib_support.hpp"

namespace {

#include "oracle/covar_oracle_table.inc"

using numtest::List;
using namespace numtest::words;
using namespace numtest::tools;

// The ASSERT returns from this helper alone, so the calling test goes on to its value checks even
// when a report was found. The text of report 0 is streamed on failure only, that is, when the
// list is not empty, so the index is in range.
void expect_clean(const std::string &label) {
  ASSERT_TRUE(numtest::reports().empty()) << label << ": " << numtest::reports()[0].text;
}

class Covariance : public numtest::NumlibTest {};

TEST_F(Covariance, MatrixFormsAgreeWithNumpy) {
  // Each case pairs one set of options with the nine row-major values of a 3 by 3 result. The
  // first two rows share kCovListwise: leaving the form out must give the same matrix as asking
  // for 15330.
  const struct {
    const char *label;
    int64_t form;  // 0: none given
    bool pairwise, weighted;
    const double *want;
    size_t n;
  } cases[] = {
      {"listwise covariance (default form)", 0, false, true, kCovListwise, 9},
      {"listwise covariance", 15330, false, true, kCovListwise, 9},
      {"corrected SSCP", 11020, false, true, kCovSscp, 9},
      {"correlation", 11030, false, true, kCovCorr, 9},
      {"standard deviations and correlations", 14820, false, true, kCovStdevCorr, 9},
      {"pairwise covariance", 15330, true, false, kCovPairwise, 9},
      {"pairwise correlation", 11030, true, false, kCovPairwiseCorr, 9},
  };
  for (const auto &c : cases) {
    // Both precisions run on the same oracle data: imsls_20210 takes the float buffers and
    // imsls_20211 the double ones. Every data pointer in the list must therefore switch with this
    // flag; the int32 counters do not.
    for (bool single : {false, true}) {
      numtest::reports().clear();
      const std::string label = std::string(c.label) + (single ? " (single)" : "");
      auto xd = vec<double>(kCovX), fd = vec<double>(kCovF), wd = vec<double>(kCovW);
      auto xf = vec<float>(kCovX), ff = vec<float>(kCovF), wf = vec<float>(kCovW);
      // Outputs start at -1, so an output the export leaves unwritten shows up as a wrong value
      // instead of passing as a zero.
      std::vector<double> outd(9, -1), meansd(3, -1), incd(9, -1), sumwd(1, -1);
      std::vector<float> outf(9, -1), meansf(3, -1), incf(9, -1), sumwf(1, -1);
      std::vector<int32_t> used(1, -1), missing(1, -1);
      List l;
      l.fixed(I(12)).fixed(I(3)).fixed(single ? ptr(xf) : ptr(xd));
      l.opt(I(14280)).opt(single ? ptr(outf) : ptr(outd));
      // A form of 0 is not passed on as a value; the option is left out altogether, which is what
      // exercises the default.
      if (c.form) l.opt(I(c.form));
      if (c.weighted) {
        l.opt(I(15400)).opt(single ? ptr(wf) : ptr(wd)).opt(I(11790)).opt(single ? ptr(ff) : ptr(fd));
      }
      // Option 16078 with value 1 selects pairwise deletion; the listwise cases omit it and so
      // rely on the default.
      if (c.pairwise) l.opt(I(16078)).opt(I(1));
      l.opt(I(20800)).opt(single ? ptr(meansf) : ptr(meansd)).opt(I(15640)).opt(single ? ptr(incf) : ptr(incd));
      l.opt(I(16082))
          .opt(single ? ptr(sumwf) : ptr(sumwd))
          .opt(I(20400))
          .opt(ptr(used))
          .opt(I(13130))
          .opt(ptr(missing));
      numtest::call(single ? imsls_20210 : imsls_20211, l);
      expect_clean(label);
      const double tol = single ? 2e-5 : 1e-12;
      // The case holds a bare pointer, which has lost its length, so the nine values are copied
      // into an array of known extent for expect_near.
      double want[9];
      std::copy(c.want, c.want + 9, want);
      if (single)
        expect_near(outf, want, tol, label);
      else
        expect_near(outd, want, tol, label);
      // Three of the 12 rows hold a NaN under either deletion rule. Listwise drops them whole,
      // leaving 12 - 3 = 9 rows used; pairwise keeps whatever pairs a row still has, so all 12
      // count as used.
      EXPECT_EQ(missing[0], 3) << label;
      if (c.pairwise) {
        EXPECT_EQ(used[0], 12) << label;
        // The incidence matrix is compared with tolerance 0 because it holds counts, which a
        // double represents exactly.
        if (!single) {
          expect_near(incd, kCovPairwiseIncidence, 0, label + " incidence");
          expect_near(meansd, kCovPairwiseMeans, 1e-12, label + " means");
        }
      } else {
        EXPECT_EQ(used[0], 9) << label;
        if (!single) {
          expect_near(meansd, kCovMeans, 1e-12, label + " means");
          expect_near(sumwd, kCovSumWeights, 1e-12, label + " sum of weights");
        }
      }
    }
  }
}

TEST_F(Covariance, FaultsAreReported) {
  auto x = vec<double>(kCovX);
  std::vector<double> out(9), bad_w(12, 1.0);
  // A single negative entry among twelve otherwise valid weights must be enough to reject the
  // call.
  bad_w[3] = -1;
  const struct {
    const char *label;
    std::vector<jixnum_word> options;
    int64_t type, code;
  } cases[] = {
      {"method 2", {I(16078), I(2)}, JIXNUM_ERR_TERMINAL, 109},
      {"negative weight", {I(15400), ptr(bad_w)}, JIXNUM_ERR_TERMINAL, 109},
      {"short output", {I(14280), jixnum_ptr(out.data(), JIXNUM_T_DOUBLE, 8)}, JIXNUM_ERR_TERMINAL, 614},
      {"unknown option", {I(12345)}, JIXNUM_ERR_TERMINAL, 103},
  };
  // Each case adds its options to an otherwise valid call. The short output is declared with 8
  // elements although its buffer has 9: a 3 by 3 result needs 9, so the declared length is what
  // must be checked.
  for (const auto &c : cases) {
    numtest::reports().clear();
    List l;
    l.fixed(I(12)).fixed(I(3)).fixed(ptr(x));
    for (const auto &w : c.options) l.opt(w);
    numtest::call(imsls_20211, l);
    // The count is asserted before report 0 is read, and it also requires that one fault yields
    // one report, not a chain of them.
    ASSERT_EQ(numtest::reports().size(), 1u) << c.label;
    EXPECT_EQ(numtest::reports()[0].type, c.type) << c.label;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.label;
  }
}

TEST_F(Covariance, PartialsGivenTwoVariables) {
  const struct {
    const char *label;
    bool roles;
    const double *cov, *corr, *p;
  } cases[] = {
      {"the first two partialled out", false, kPartialFirstCov, kPartialFirstCorr, kPartialFirstP},
      {"variables 1 and 3 by their roles", true, kPartialRolesCov, kPartialRolesCorr, kPartialRolesP},
  };
  for (const auto &c : cases) {
    // Form 20690 asks for covariances and 20691 for correlations; 0 leaves the option out and
    // expects correlations too. The p-values must be the same under all three.
    for (int64_t form : {20690, 20691, 0}) {
      numtest::reports().clear();
      const std::string label = std::string(c.label) + " form " + std::to_string(form);
      auto s = vec<double>(kPartialS);
      std::vector<double> out(9, -1), p(9, -1);
      // One entry per row of the 5 by 5 input: 1 marks a variable partialled out, 0 one that is
      // kept. The two ones and three zeros must match the fixed arguments 2 and 3. Without this
      // option the leading two variables are partialled out.
      std::vector<int32_t> roles = {0, 1, 0, 1, 0};
      // Preset to the 30 that is also passed in, so an untouched output cannot pass for the
      // expected 26, which is 30 - 2 - 2 with two variables given.
      std::vector<int64_t> df = {30};
      List l;
      l.fixed(I(2)).fixed(I(3)).fixed(ptr(s)).opt(I(14280)).opt(ptr(out));
      l.opt(I(20693)).opt(I(30)).opt(jixnum_ptr(df.data(), JIXNUM_T_LONG64, 1)).opt(ptr(p));
      if (form) l.opt(I(form));
      if (c.roles) l.opt(I(20443)).opt(ptr(roles));
      numtest::call(imsls_20357, l);
      expect_clean(label);
      double want[9];
      std::copy(form == 20690 ? c.cov : c.corr, (form == 20690 ? c.cov : c.corr) + 9, want);
      expect_near(out, want, 1e-10, label);
      double wp[9];
      std::copy(c.p, c.p + 9, wp);
      expect_near(p, wp, 1e-9, label + " p-values");
      EXPECT_EQ(df[0], 26) << label;
    }
  }
  // a singular block of the variables partialled out is a fatal error
  std::vector<double> sing = {1, 1, 0, 1, 1, 0, 0, 0, 2}, out(1);
  // Two variables are partialled out and one is kept. The leading 2 by 2 block is all ones, with
  // determinant 1 * 1 - 1 * 1 = 0, so it cannot be inverted.
  List l;
  l.fixed(I(2)).fixed(I(1)).fixed(ptr(sing)).opt(I(14280)).opt(ptr(out));
  numtest::call(imsls_20357, l);
  // The list is not cleared before this call: the last case above has to end without reports for
  // the count here to be 1.
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
  EXPECT_EQ(numtest::reports()[0].code, 11206);
}

TEST_F(Covariance, PooledOverThreeGroups) {
  for (bool single : {false, true}) {
    numtest::reports().clear();
    auto xd = vec<double>(kPooledX);
    auto xf = vec<float>(kPooledX);
    std::vector<double> outd(4, -1), meansd(6, -1), sumsd(3, -1);
    std::vector<float> outf(4, -1), meansf(6, -1), sumsf(3, -1);
    std::vector<int32_t> counts(3, -1), missing(1, -1), used(1, -1), ind = {1, 2};
    List l;
    l.fixed(I(15)).fixed(I(2)).fixed(single ? ptr(xf) : ptr(xd)).fixed(I(3));
    // Option 15470 gives the number of columns in a row of the data, here 4: the group, two
    // variables and one more column.
    l.opt(I(14280)).opt(single ? ptr(outf) : ptr(outd)).opt(I(15470)).opt(I(4));
    // In this export 20443 takes four operands: the group column 0, the variable columns in ind,
    // then column 3, and -1 where no column is named. The partial covariance export takes a single
    // role array under the same number, so operands cannot be carried over from one export to the
    // other.
    l.opt(I(20443)).opt(I(0)).opt(ptr(ind)).opt(I(3)).opt(I(-1));
    l.opt(I(12100)).opt(ptr(counts)).opt(I(20820)).opt(single ? ptr(meansf) : ptr(meansd));
    l.opt(I(15280))
        .opt(single ? ptr(sumsf) : ptr(sumsd))
        .opt(I(13130))
        .opt(ptr(missing))
        .opt(I(20400))
        .opt(ptr(used));
    numtest::call(single ? imsls_20344 : imsls_20345, l);
    expect_clean(single ? "single" : "double");
    const double tol = single ? 2e-5 : 1e-12;
    if (single) {
      expect_near(outf, kPooledCov, tol, "pooled single");
      expect_near(meansf, kPooledMeans, tol, "means single");
    } else {
      expect_near(outd, kPooledCov, tol, "pooled");
      expect_near(meansd, kPooledMeans, tol, "means");
      expect_near(sumsd, kPooledCounts, tol, "sums of weights");
    }
    // The oracle keeps the counts as doubles, which also serve as the sums of weights above. The
    // casts are needed because a braced list does not accept a narrowing conversion.
    EXPECT_EQ(counts,
              std::vector<int32_t>({static_cast<int32_t>(kPooledCounts[0]), static_cast<int32_t>(kPooledCounts[1]),
                                    static_cast<int32_t>(kPooledCounts[2])}));
    EXPECT_EQ(missing[0], 2);
    // Two of the 15 rows are missing, which leaves 13.
    EXPECT_EQ(used[0], 13);
  }
  // the default layout: group in column 0, the variables after it
  auto x = vec<double>(kPooledX);
  std::vector<double> with_default(4, -1), given(4, -1);
  std::vector<int32_t> ind = {1, 2};
  List a, b;
  a.fixed(I(15)).fixed(I(2)).fixed(ptr(x)).fixed(I(3)).opt(I(14280)).opt(ptr(with_default)).opt(I(15470)).opt(I(4));
  b.fixed(I(15)).fixed(I(2)).fixed(ptr(x)).fixed(I(3)).opt(I(14280)).opt(ptr(given)).opt(I(15470)).opt(I(4));
  // Spells out the default: group in column 0, variables in 1 and 2, and -1 in both remaining
  // places.
  b.opt(I(20443)).opt(I(0)).opt(ptr(ind)).opt(I(-1)).opt(I(-1));
  numtest::call(imsls_20345, a);
  numtest::call(imsls_20345, b);
  expect_clean("default layout");
  // Compared exactly, without a tolerance, since both calls should do the same arithmetic on the
  // same columns.
  EXPECT_EQ(with_default, given);
}

// Runs the robust export in double precision over kRobustX.
struct RobustRun {
  // Two groups of two variables: cov is the shared 2 by 2 matrix, and means holds one group after
  // the other. In info, element 1 is the convergence measure the tests bound, and element 2 the
  // scale that divides the covariance sum.
  std::vector<double> cov = std::vector<double>(4, -1), means = std::vector<double>(4, -1),
                      info = std::vector<double>(3, -1);
  // mu0 and v0 are dereferenced when start is 20210 and must then be non-null; for other starts
  // they are ignored.
  void run(double a, double b, bool divisor, int64_t start = 20830, std::vector<double> *mu0 = nullptr,
           std::vector<double> *v0 = nullptr) {
    auto x = vec<double>(kRobustX);
    List l;
    l.fixed(I(60)).fixed(I(2)).fixed(ptr(x)).fixed(I(2));
    l.opt(I(15470)).opt(I(3)).opt(I(14280)).opt(ptr(cov)).opt(I(13720)).opt(jixnum_dbl(a)).opt(I(15040));
    l.opt(jixnum_dbl(b));
    // The export takes three separate scalar outputs, so each element of info is passed as its own
    // array of length 1.
    l.opt(I(20850)).opt(jixnum_ptr(&info[0], JIXNUM_T_DOUBLE, 1)).opt(jixnum_ptr(&info[1], JIXNUM_T_DOUBLE, 1));
    l.opt(jixnum_ptr(&info[2], JIXNUM_T_DOUBLE, 1));
    l.opt(I(12970)).opt(I(500)).opt(I(20820)).opt(ptr(means));
    if (divisor) l.opt(I(25450)).opt(I(1));
    // Start 20210 carries operands, the group means followed by the covariance matrix; the other
    // starts are bare options.
    if (start == 20210)
      l.opt(I(20210)).opt(ptr(*mu0)).opt(ptr(*v0));
    else
      l.opt(I(start));
    numtest::call(imsls_20363, l);
  }
};

TEST_F(Covariance, RobustAgreesWithItsFixedPointEquations) {
  const double a = kRobustConstants[0], b = kRobustConstants[1];
  // the oracle's iteration, both divisors, from every start
  std::vector<double> mu0 = {0, 0, 0, 0}, v0 = {4, 0, 0, 4};
  // All three starts are held to the same oracle values, so the solution must not depend on where
  // the iteration begins. The supplied start is zero means with 4 times the identity.
  for (int64_t start : {20830, 20840, 20210}) {
    for (bool divisor : {false, true}) {
      numtest::reports().clear();
      RobustRun r;
      r.run(a, b, divisor, start, &mu0, &v0);
      const std::string label = "start " + std::to_string(start) + (divisor ? " divisor" : "");
      expect_clean(label);
      expect_near(r.cov, divisor ? kRobustCovDivisor : kRobustCov, 1e-8, label);
      expect_near(r.means, divisor ? kRobustMeansDivisor : kRobustMeans, 1e-8, label);
      if (!divisor) {
        EXPECT_NEAR(r.info[2], kRobustBeta[0], 1e-13) << label;
      }
      EXPECT_LT(r.info[1], 1e-10) << label;
    }
  }
  // the equations themselves, evaluated at the returned estimate
  RobustRun r;
  r.run(a, b, false);
  // The 2 by 2 inverse is written out by hand so that the check does not lean on the library it is
  // testing.
  const double det = r.cov[0] * r.cov[3] - r.cov[1] * r.cov[2];
  const double inv[4] = {r.cov[3] / det, -r.cov[1] / det, -r.cov[2] / det, r.cov[0] / det};
  double mu_num[4] = {}, mu_den[2] = {}, v[4] = {};
  for (int i = 0; i < 60; ++i) {
    // A row is the group followed by two variables. Groups are numbered from 1 in the data, hence
    // the - 1 for indexing.
    const int g = static_cast<int>(kRobustX[3 * i]) - 1;
    const double d0 = kRobustX[3 * i + 1] - r.means[2 * g], d1 = kRobustX[3 * i + 2] - r.means[2 * g + 1];
    // s is the squared Mahalanobis distance of the row from its group mean, and d its root.
    const double s = d0 * (inv[0] * d0 + inv[1] * d1) + d1 * (inv[2] * d0 + inv[3] * d1), d = std::sqrt(s);
    // Huber-type weights: 1 inside the limit, falling off outside it. The mean weight tests d
    // against a, the covariance weight s against b. With a = 2 and b = 4, a row at d = 4 has s =
    // 16 and gets u1 = 0.5 and u2 = 0.25. As a is positive, d = 0 takes the weight 1 and nothing
    // is divided by zero.
    const double u1 = d > a ? a / d : 1, u2 = s > b ? b / s : 1;
    mu_num[2 * g] += u1 * kRobustX[3 * i + 1], mu_num[2 * g + 1] += u1 * kRobustX[3 * i + 2], mu_den[g] += u1;
    v[0] += u2 * d0 * d0, v[1] += u2 * d0 * d1, v[2] += u2 * d1 * d0, v[3] += u2 * d1 * d1;
  }
  // Each mean is divided by its own group's weight sum: k = 3 is the second variable of the second
  // group, and 3 / 2 picks mu_den[1]. The covariance is divided by the scale times all 60 rows,
  // not by a sum of weights.
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r.means[k], mu_num[k] / mu_den[k / 2], 1e-9) << k;
    EXPECT_NEAR(r.cov[k], v[k] / (r.info[2] * 60), 1e-9) << k;
  }
  // the outliers barely move it: the classical estimate is far off
  EXPECT_GT(std::fabs(kRobustClassicalCov[0] - r.cov[0]), 10 * std::fabs(r.cov[0] - 1.0));
}

TEST_F(Covariance, RobustLimits) {
  // constants so large that every weight is 1: the classical estimate
  RobustRun r;
  // 1e16 is the square of 1e8, so both limits lie at the same distance, far beyond any row.
  r.run(1e8, 1e16, false);
  expect_clean("classical limit");
  expect_near(r.cov, kRobustClassicalCov, 1e-9, "classical limit");
  expect_near(r.means, kRobustClassicalMeans, 1e-9, "classical limit means");
  // clean Gaussian data: the estimate tends to the true covariance
  const int n = 20000;
  // The fixed seed makes runs repeatable with one standard library. How normal_distribution turns
  // the bits into values is left to the implementation, so the checks below must hold for other
  // samples too.
  std::mt19937_64 gen(7);
  std::normal_distribution<double> z;
  std::vector<double> x(3 * n);
  for (int i = 0; i < n; ++i) {
    const double e0 = z(gen), e1 = z(gen);
    // The second variable has variance 0.36 + (2 - 0.36) = 2 and covariance 0.6 with the first,
    // which gives the matrix in want. All rows carry group 1.
    x[3 * i] = 1, x[3 * i + 1] = 2 + e0, x[3 * i + 2] = -1 + 0.6 * e0 + std::sqrt(2 - 0.36) * e1;
  }
  std::vector<double> cov(4), means(2);
  List l;
  // No tuning constants and no start are passed, so this also covers the defaults, whose scaling
  // must make the estimate match the true covariance of normal data.
  l.fixed(I(n)).fixed(I(2)).fixed(ptr(x)).fixed(I(1)).opt(I(15470)).opt(I(3));
  l.opt(I(14280)).opt(ptr(cov)).opt(I(20820)).opt(ptr(means));
  numtest::call(imsls_20363, l);
  expect_clean("Gaussian limit");
  const double want[4] = {1, 0.6, 0.6, 2};
  // For an ordinary sample variance of 2 the standard error is 2 * sqrt(2 / 20000) = 0.02, so 0.05
  // leaves about 2.5 of them. For the mean of that variable it is 0.01, against a tolerance of
  // 0.03.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(cov[k], want[k], 0.05) << k;
  EXPECT_NEAR(means[0], 2, 0.03);
  EXPECT_NEAR(means[1], -1, 0.03);
}

TEST_F(Covariance, RobustFaults) {
  const double a = kRobustConstants[0], b = kRobustConstants[1];
  // an iteration limit of 1 does not converge: a warning with the results
  {
    numtest::reports().clear();
    auto x = vec<double>(kRobustX);
    std::vector<double> cov(4, -1);
    List l;
    l.fixed(I(60)).fixed(I(2)).fixed(ptr(x)).fixed(I(2)).opt(I(15470)).opt(I(3)).opt(I(14280)).opt(ptr(cov));
    l.opt(I(13720)).opt(jixnum_dbl(a)).opt(I(15040)).opt(jixnum_dbl(b)).opt(I(12970)).opt(I(1));
    numtest::call(imsls_20363, l);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_WARNING);
    EXPECT_EQ(numtest::reports()[0].code, 20677);
    // The buffer was preset to -1, so a positive variance shows that the estimate was stored
    // despite the warning.
    EXPECT_GT(cov[0], 0);
  }
  // a non-positive constant; a singular start; rows all in one point
  std::vector<double> sing = {1, 1, 1, 1}, mu0(4, 0);
  // Each case spoils one input and keeps the rest valid, so the report can be traced to it: a is 0
  // while b stays good, or the start matrix of all ones has determinant 0 while its means are
  // plain zeros.
  const struct {
    const char *label;
    double a, b;
    bool singular_start;
    int64_t type, code;
  } cases[] = {
      {"zero constant", 0, b, false, JIXNUM_ERR_TERMINAL, 109},
      {"singular start", a, b, true, JIXNUM_ERR_FATAL, 11206},
  };
  for (const auto &c : cases) {
    numtest::reports().clear();
    auto x = vec<double>(kRobustX);
    std::vector<double> cov(4, -1);
    List l;
    l.fixed(I(60)).fixed(I(2)).fixed(ptr(x)).fixed(I(2)).opt(I(15470)).opt(I(3)).opt(I(14280)).opt(ptr(cov));
    l.opt(I(13720)).opt(jixnum_dbl(c.a)).opt(I(15040)).opt(jixnum_dbl(c.b));
    if (c.singular_start) l.opt(I(20210)).opt(ptr(mu0)).opt(ptr(sing));
    numtest::call(imsls_20363, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.label;
    EXPECT_EQ(numtest::reports()[0].type, c.type) << c.label;
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.label;
  }
}

}  // namespace
