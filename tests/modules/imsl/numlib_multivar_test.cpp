// The multivariate exports of the statistics library against
// oracle/multivar_oracle.py (sklearn, scipy, numpy, statsmodels): k-means
// from given seeds, linear discriminant posteriors with priors and left-out
// rows, quadratic posteriors, covariance and correlation principal
// components, maximum-likelihood factor analysis with its test, varimax and
// quartimin rotations; and the error reports.
#include <algorithm>

#include "numlib_support.hpp"

namespace {

#include "oracle/multivar_oracle_table.inc"

using numtest::List;
using numtest::reports;
using numtest::words::I;
using numtest::words::ptr;
using namespace numtest::tools;

// The columns of got (rows x cols) equal those of want up to sign and order.
void expect_columns(const std::vector<double> &got, const double *want, int rows, int cols, double tol) {
  std::vector<bool> used(cols, false);
  for (int j = 0; j < cols; ++j) {
    int best = -1;
    double best_err = 1e300, sign = 1;
    for (int m = 0; m < cols; ++m) {
      if (used[m]) continue;
      for (double s : {1.0, -1.0}) {
        double e = 0;
        for (int i = 0; i < rows; ++i) e = std::max(e, std::fabs(got[i * cols + j] - s * want[i * cols + m]));
        if (e < best_err) best_err = e, best = m, sign = s;
      }
    }
    ASSERT_GE(best, 0);
    used[best] = true;
    EXPECT_LT(best_err, tol) << "column " << j << " (sign " << sign << ")";
  }
}

template <class T> class MultivarTyped : public PrecisionTest<T> {
 protected:
  static double tol() { return PrecisionTest<T>::kSingle ? 1e-4 : 1e-9; }
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MultivarTyped, Types);

TYPED_TEST(MultivarTyped, KMeansFromSeedsIsSklearns) {
  using T = TypeParam;
  std::vector<T> x = V<T>(kKmData), seeds = V<T>(kKmSeeds), means(6), ssq(3);
  std::vector<int32_t> member(90), counts(3);
  List l;
  l.fixed(I(90)).fixed(I(2)).fixed(ptr(x)).fixed(I(3)).fixed(ptr(seeds));
  l.opt(I(15470))
      .opt(I(2))
      .opt(I(14280))
      .opt(ptr(member))
      .opt(I(15740))
      .opt(ptr(means))
      .opt(I(10670))
      .opt(ptr(counts));
  l.opt(I(15770)).opt(ptr(ssq));
  numtest::call(this->pick(imsls_20114, imsls_20115), l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  int total = 0;
  for (int i = 0; i < 90; ++i) EXPECT_EQ(member[i], static_cast<int>(kKmLabels[i])) << i;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(means[i], kKmCentres[i], 100 * this->tol()) << i;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(ssq[c], kKmWithin[c], 1000 * this->tol() * kKmWithin[c]) << c;
  for (int c : counts) total += c;
  EXPECT_EQ(total, 90);
}

TYPED_TEST(MultivarTyped, PrincipalComponents) {
  using T = TypeParam;
  std::vector<T> c = V<T>(kPcCov);
  for (bool corr : {false, true}) {
    std::vector<T> val(5), vec(25), cum(5), se(5), cc(25);
    List l;
    l.fixed(I(5)).fixed(ptr(c)).opt(I(14280)).opt(ptr(val));
    if (corr) l.opt(I(11030));
    l.opt(I(15780))
        .opt(ptr(vec))
        .opt(I(15790))
        .opt(ptr(cum))
        .opt(I(15800))
        .opt(ptr(cc))
        .opt(I(15810))
        .opt(I(199))
        .opt(ptr(se));
    numtest::call(this->pick(imsls_20116, imsls_20117), l);
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    const double *wv = corr ? kPcCorrValues : kPcCovValues, *wx = corr ? kPcCorrVectors : kPcCovVectors;
    double total = 0;
    for (int j = 0; j < 5; ++j) total += wv[j];
    double acc = 0;
    for (int j = 0; j < 5; ++j) {
      EXPECT_NEAR(val[j], wv[j], this->tol() * 10 * wv[0]) << j;
      acc += wv[j];
      EXPECT_NEAR(cum[j], acc / total, this->tol() * 10) << j;
      EXPECT_NEAR(se[j], wv[j] * std::sqrt(2.0 / 199), this->tol() * 10 * wv[0]) << j;
    }
    for (int i = 0; i < 25; ++i) EXPECT_NEAR(vec[i], wx[i], this->kSingle ? 2e-3 : 1e-8) << i;
    // correlations of components with variables: each variable's squares
    // sum to 1 over all components
    for (int i = 0; i < 5; ++i) {
      double s = 0;
      for (int j = 0; j < 5; ++j) s += static_cast<double>(cc[i * 5 + j]) * cc[i * 5 + j];
      EXPECT_NEAR(s, 1.0, this->kSingle ? 1e-4 : 1e-10) << i;
    }
  }
}

class Multivar : public numtest::NumlibTest {
 protected:
  // discriminant analysis of the stored groups: data 150 x 5, the group
  // in column 4
  static void discriminate(int method, bool loo, std::vector<double> &post, std::vector<int32_t> &cls,
                           std::vector<double> *table = nullptr) {
    static std::vector<double> x = V<double>(kDaData), pri = V<double>(kDaPriors);
    post.assign(450, 0.0);
    cls.assign(150, 0);
    List l;
    l.fixed(I(150)).fixed(I(4)).fixed(ptr(x)).fixed(I(3));
    l.opt(I(15470)).opt(I(5)).opt(I(13170)).opt(I(method));
    if (loo) l.opt(I(20460));
    l.opt(I(20445)).opt(ptr(pri)).opt(I(20451)).opt(ptr(cls)).opt(I(20453)).opt(ptr(post));
    if (table) {
      table->assign(9, 0.0);
      l.opt(I(20459)).opt(ptr(*table));
    }
    numtest::call(imsls_20037, l);
  }
};

TEST_F(Multivar, DiscriminantPosteriors) {
  const struct {
    int method;
    bool loo;
    const double *want;
  } cases[] = {{1, false, kDaLinearPost}, {1, true, kDaLooPost}, {2, false, kDaQuadPost}};
  for (const auto &c : cases) {
    std::vector<double> post, table;
    std::vector<int32_t> cls;
    discriminate(c.method, c.loo, post, cls, &table);
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    double in_table = 0;
    for (double v : table) in_table += v;
    EXPECT_EQ(in_table, 150);
    for (int i = 0; i < 150; ++i) {
      int best = 0;
      for (int g = 0; g < 3; ++g) {
        EXPECT_NEAR(post[i * 3 + g], c.want[i * 3 + g], 1e-9) << c.method << c.loo << " row " << i;
        if (c.want[i * 3 + g] > c.want[i * 3 + best]) best = g;
      }
      EXPECT_EQ(cls[i], best + 1) << i;
    }
  }
}

// The linear coefficients reproduce the linear posteriors; the pooled
// covariance is the last block of the covariances.
TEST_F(Multivar, DiscriminantCoefficients) {
  std::vector<double> x = V<double>(kDaData), pri = V<double>(kDaPriors), coef(15), cov(64), dist(9);
  std::vector<int32_t> counts(3), unused(1);
  List l;
  l.fixed(I(150)).fixed(I(4)).fixed(ptr(x)).fixed(I(3)).opt(I(20445)).opt(ptr(pri));
  l.opt(I(20449)).opt(ptr(coef)).opt(I(20300)).opt(ptr(cov)).opt(I(20455)).opt(ptr(dist)).opt(I(12100)).opt(
      ptr(counts));
  l.opt(I(20400)).opt(ptr(unused));
  numtest::call(imsls_20037, l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(counts[0] + counts[1] + counts[2], 150);
  EXPECT_EQ(unused[0], 0);
  for (int i = 0; i < 150; ++i) {
    double s[3], mx = -1e300, sum = 0;
    for (int g = 0; g < 3; ++g) {
      s[g] = coef[g * 5];
      for (int j = 0; j < 4; ++j) s[g] += coef[g * 5 + 1 + j] * kDaData[i * 5 + j];
      mx = std::max(mx, s[g]);
    }
    for (double &v : s) v = std::exp(v - mx), sum += v;
    for (int g = 0; g < 3; ++g) EXPECT_NEAR(s[g] / sum, kDaLinearPost[i * 3 + g], 1e-9) << i;
  }
  for (int g = 0; g < 3; ++g) EXPECT_EQ(dist[g * 3 + g], 0.0);
  EXPECT_GT(dist[1], 0);
  EXPECT_NEAR(dist[1], dist[3], 1e-12);
}

// Rows with an unknown group, a NaN or a zero frequency are not used; a
// group without rows is a fatal error.
TEST_F(Multivar, DiscriminantUnusedRowsAndEmptyGroup) {
  std::vector<double> x = {1, 2, 1, 1.5, 2.5, 1, 0.5, 1.5,           1, 3, 1, 2, 4, 0, 2, 3.5, 0.5,
                           2, 5, 1, 2,   9,   9, 7,   numtest::kNaN, 1, 1};
  std::vector<int32_t> cls(9), unused(1);
  List l;
  l.fixed(I(9)).fixed(I(2)).fixed(ptr(x)).fixed(I(2)).opt(I(20451)).opt(ptr(cls)).opt(I(20400)).opt(ptr(unused));
  numtest::call(imsls_20037, l);
  EXPECT_EQ(unused[0], 2);
  EXPECT_EQ(cls[8], 0);
  EXPECT_EQ(cls[0], 1);
  EXPECT_EQ(cls[5], 2);
  List e;
  e.fixed(I(9)).fixed(I(2)).fixed(ptr(x)).fixed(I(3)).opt(I(20451)).opt(ptr(cls));
  numtest::call(imsls_20037, e);
  EXPECT_TRUE(reported(20488));
}

TEST_F(Multivar, KMeansErrors) {
  std::vector<double> x = V<double>(kKmData), seeds = {0, 0, 100, 100, -100, -100};
  std::vector<int32_t> member(90);
  List l;
  l.fixed(I(90)).fixed(I(2)).fixed(ptr(x)).fixed(I(3)).fixed(ptr(seeds)).opt(I(14280)).opt(ptr(member));
  numtest::call(imsls_20115, l);
  EXPECT_TRUE(reported(20083));
  reports().clear();
  List k;
  k.fixed(I(90)).fixed(I(2)).fixed(ptr(x)).fixed(I(0)).fixed(ptr(seeds)).opt(I(14280)).opt(ptr(member));
  numtest::call(imsls_20115, k);
  EXPECT_TRUE(reported(20080));
}

// Maximum likelihood on the covariance of divisor n: sklearn's unique
// variances and common part L L', its chi-squared statistic, and the
// rotations of the loadings.
TEST_F(Multivar, FactorAnalysisMaximumLikelihood) {
  std::vector<double> S = V<double>(kFaCov), L(12), u(6), vm(12), qm(12), rm(4), phi(4), test2(2), crit(1);
  int64_t dof = -1;
  List l;
  l.fixed(I(6)).fixed(ptr(S)).fixed(I(2)).opt(I(14280)).opt(ptr(L)).opt(I(11940)).opt(I(4)).opt(I(12900)).opt(
      I(499));
  l.opt(I(13890)).opt(I(20016)).opt(ptr(u)).opt(I(15220)).opt(ptr(vm)).opt(I(11310)).opt(ptr(rm));
  l.opt(I(10510)).opt(jixnum_ptr(&dof, JIXNUM_T_LONG64, 1)).opt(jixnum_ptr(&test2[0], JIXNUM_T_DOUBLE, 1));
  l.opt(jixnum_ptr(&test2[1], JIXNUM_T_DOUBLE, 1)).opt(I(12690)).opt(ptr(crit));
  numtest::call(imsls_20119, l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(u[i], kFaUnique[i], 2e-5) << i;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double a = 0, b = 0;
      for (int f = 0; f < 2; ++f)
        a += L[i * 2 + f] * L[j * 2 + f], b += kFaLoadings[i * 2 + f] * kFaLoadings[j * 2 + f];
      EXPECT_NEAR(a, b, 2e-5) << i << "," << j;
    }
  EXPECT_EQ(dof, 4);
  EXPECT_NEAR(test2[0], kFaChi2, 1e-3 * kFaChi2);
  EXPECT_NEAR(test2[1], kFaChi2P, 1e-3);
  expect_columns(vm, kFaVarimax, 6, 2, 1e-4);
  // rotated = unrotated * R, R orthogonal
  for (int i = 0; i < 6; ++i)
    for (int f = 0; f < 2; ++f) EXPECT_NEAR(vm[i * 2 + f], L[i * 2] * rm[f] + L[i * 2 + 1] * rm[2 + f], 1e-12);
  EXPECT_NEAR(rm[0] * rm[0] + rm[2] * rm[2], 1.0, 1e-12);
  // quartimin: oblique, factor correlations with a unit diagonal
  List q;
  q.fixed(I(6)).fixed(ptr(S)).fixed(I(2)).opt(I(14280)).opt(ptr(L)).opt(I(10070)).opt(jixnum_dbl(0.0));
  q.opt(I(15220)).opt(ptr(qm)).opt(I(13430)).opt(ptr(phi));
  numtest::call(imsls_20119, q);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  expect_columns(qm, kFaQuartimin, 6, 2, 1e-4);
  EXPECT_NEAR(phi[0], 1.0, 1e-10);
  EXPECT_NEAR(phi[3], 1.0, 1e-10);
  EXPECT_GT(std::fabs(phi[1]), 0.05);
}

// Every extraction method but generalised least squares reproduces the
// diagonal (communality plus unique variance is the variance; GLS only
// nearly), the common part is near the maximum-likelihood one, and the
// principal components' first loadings carry the largest eigenvalue.
TEST_F(Multivar, FactorExtractionMethods) {
  std::vector<double> S = V<double>(kFaCov);
  for (int method = 0; method <= 6; ++method) {
    std::vector<double> L(12), u(6), eig(6);
    List l;
    l.fixed(I(6)).fixed(ptr(S)).fixed(I(2)).opt(I(14280)).opt(ptr(L)).opt(I(11940)).opt(I(method));
    l.opt(I(20016)).opt(ptr(u)).opt(I(20015)).opt(ptr(eig));
    numtest::call(imsls_20119, l);
    ASSERT_TRUE(reports().empty()) << method << ": " << reports()[0].text;
    for (int i = 0; i < 6; ++i) {
      const double h = L[i * 2] * L[i * 2] + L[i * 2 + 1] * L[i * 2 + 1];
      EXPECT_NEAR(h + u[i], S[i * 6 + i], method == 3 ? 5e-3 : 1e-8) << method << " " << i;
      EXPECT_GT(u[i], 0) << method << " " << i;
    }
    // the common part is close to the maximum-likelihood one on these data
    for (int i = 0; i < 6; ++i) {
      double a = 0, b = 0;
      for (int f = 0; f < 2; ++f)
        a += L[i * 2 + f] * L[(i + 1) % 6 * 2 + f], b += kFaLoadings[i * 2 + f] * kFaLoadings[(i + 1) % 6 * 2 + f];
      EXPECT_NEAR(a, b, method == 0 || method == 5 ? 0.25 : method == 1 ? 0.1 : 0.05) << method << " " << i;
    }
    if (method == 0) {
      EXPECT_NEAR(L[0] * L[0] + L[2] * L[2] + L[4] * L[4] + L[6] * L[6] + L[8] * L[8] + L[10] * L[10], eig[0], 1e-9);
    }
  }
}

// A frequency of 2 counts as the row twice: the same clusters as with the
// row duplicated, the counts by frequency.
TEST_F(Multivar, KMeansFrequencyIsRepetition) {
  std::vector<double> x = V<double>(kKmData), seeds = V<double>(kKmSeeds), fr(90, 1.0), ssq(3), ssq2(3);
  fr[0] = 2;
  std::vector<double> dup(x);
  dup.push_back(x[0]);
  dup.push_back(x[1]);
  std::vector<int32_t> m1(90), m2(91), c1(3), c2(3);
  List a;
  a.fixed(I(90))
      .fixed(I(2))
      .fixed(ptr(x))
      .fixed(I(3))
      .fixed(ptr(seeds))
      .opt(I(14280))
      .opt(ptr(m1))
      .opt(I(11790))
      .opt(ptr(fr));
  a.opt(I(10670)).opt(ptr(c1)).opt(I(15770)).opt(ptr(ssq));
  numtest::call(imsls_20115, a);
  List b;
  b.fixed(I(91))
      .fixed(I(2))
      .fixed(ptr(dup))
      .fixed(I(3))
      .fixed(ptr(seeds))
      .opt(I(14280))
      .opt(ptr(m2))
      .opt(I(10670))
      .opt(ptr(c2));
  b.opt(I(15770)).opt(ptr(ssq2));
  numtest::call(imsls_20115, b);
  ASSERT_TRUE(reports().empty());
  for (int i = 0; i < 90; ++i) EXPECT_EQ(m1[i], m2[i]) << i;
  EXPECT_EQ(c1, c2);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(ssq[c], ssq2[c], 1e-9);
}

// The columns named by 20443: the variables in other columns, the group
// elsewhere, give the same posteriors.
TEST_F(Multivar, DiscriminantColumnsByIndex) {
  std::vector<double> moved(150 * 6, 0.0), pri = V<double>(kDaPriors), post(450);
  for (int i = 0; i < 150; ++i) {
    moved[i * 6 + 0] = kDaData[i * 5 + 4];  // the group first
    for (int j = 0; j < 4; ++j) moved[i * 6 + 5 - j] = kDaData[i * 5 + j];
  }
  std::vector<int32_t> cols = {5, 4, 3, 2};
  List l;
  l.fixed(I(150)).fixed(I(4)).fixed(ptr(moved)).fixed(I(3)).opt(I(15470)).opt(I(6));
  l.opt(I(20443)).opt(I(0)).opt(ptr(cols)).opt(I(-1)).opt(I(-1)).opt(I(20445)).opt(ptr(pri)).opt(I(20453)).opt(
      ptr(post));
  numtest::call(imsls_20037, l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 450; ++i) EXPECT_NEAR(post[i], kDaLinearPost[i], 1e-9) << i;
}

// Promax: oblique, the pattern is the unrotated loadings times R, the
// structure is the pattern times the factor correlations, and the pattern
// is simpler (more small loadings) than varimax.
TEST_F(Multivar, FactorPromax) {
  std::vector<double> S = V<double>(kFaCov), L(12), P(12), R(4), phi(4), st(12);
  List l;
  l.fixed(I(6)).fixed(ptr(S)).fixed(I(2)).opt(I(14280)).opt(ptr(L)).opt(I(12280)).opt(I(15220)).opt(ptr(P));
  l.opt(I(11310)).opt(ptr(R)).opt(I(13430)).opt(ptr(phi)).opt(I(15080)).opt(ptr(st));
  numtest::call(imsls_20119, l);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (int i = 0; i < 6; ++i)
    for (int f = 0; f < 2; ++f) {
      EXPECT_NEAR(P[i * 2 + f], L[i * 2] * R[f] + L[i * 2 + 1] * R[2 + f], 1e-12);
      EXPECT_NEAR(st[i * 2 + f], P[i * 2] * phi[f] + P[i * 2 + 1] * phi[2 + f], 1e-12);
    }
  EXPECT_NEAR(phi[0], 1.0, 1e-10);
  EXPECT_NEAR(phi[3], 1.0, 1e-10);
  EXPECT_NEAR(phi[1], phi[2], 1e-12);
  double small_promax = 0, small_varimax = 0;
  for (int i = 0; i < 12; ++i)
    small_promax += std::fabs(P[i]) < 0.1, small_varimax += std::fabs(kFaVarimax[i]) < 0.1;
  EXPECT_GE(small_promax, small_varimax);
}

}  // namespace
