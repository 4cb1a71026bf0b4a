// Least-squares fitting: Gauss-Jordan elimination against LAPACK, the
// covariance spreading, Levenberg-Marquardt fits of a known model to exact
// data (parameters and covariances against an independent inverse of the
// normal matrix), the step rules of the damping value, held parameters,
// nested fits, and the SVD fit with its thresholds and covariance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "linalg/fit.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"

extern "C" {
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
void dgetri_(const int *n, double *a, const int *lda, const int *ipiv, double *work, const int *lwork, int *info);
}

namespace {

using jix::nr::i64;
namespace nr = jix::nr;

std::string raised_text(auto &&f) {
  const int code = jixtest::raised_code(f);
  if (code != JIX_M_EZ_MSG) return "code " + std::to_string(code);
  return jix::error_state().fields.msg.s ? jix::error_state().fields.msg.s : "";
}

// A dense matrix in row order with a 1-based row-pointer view over it.
template <class T> struct Mat {
  i64 rows, cols;
  std::vector<T> d;
  std::vector<T *> rp;
  Mat(i64 r, i64 c) : rows(r), cols(c), d(static_cast<size_t>(r * c)), rp(static_cast<size_t>(r + 1)) {
    for (i64 i = 1; i <= r; ++i) rp[static_cast<size_t>(i)] = d.data() + (i - 1) * c - 1;
  }
  Mat(const Mat &o) : Mat(o.rows, o.cols) { d = o.d; }
  T &operator()(i64 i, i64 j) { return rp[static_cast<size_t>(i)][j]; }
  T **m() { return rp.data(); }
};

// The inverse of a square matrix by LAPACK (row order is irrelevant for the
// inverse of the transpose's transpose).
std::vector<double> lapack_inverse(std::vector<double> a, int n) {
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0, lwork = 64 * n;
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  EXPECT_EQ(info, 0);
  std::vector<double> work(static_cast<size_t>(lwork));
  dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  return a;
}

template <class T> class FitPrecision : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FitPrecision, Types);

// ---- Gauss-Jordan elimination ----

TYPED_TEST(FitPrecision, GaussJordanInvertsAndSolves) {
  using T = TypeParam;
  const double eps = sizeof(T) == 4 ? 2e-4 : 1e-11;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 6, m = 2;
  Mat<T> a(n, n), b(n, m);
  for (auto &v : a.d) v = static_cast<T>(u(gen));
  for (auto &v : b.d) v = static_cast<T>(u(gen));
  const Mat<T> a0 = a, b0 = b;
  ASSERT_EQ(nr::gaussjordan<T>(a.m(), n, b.m(), m), 1);
  std::vector<double> ref(a0.d.begin(), a0.d.end());
  const std::vector<double> inv = lapack_inverse(ref, n);
  for (size_t i = 0; i < inv.size(); ++i) EXPECT_NEAR(a.d[i], inv[i], eps * 10) << i;
  // A0 x = b0 for each column of the solutions.
  for (i64 c = 1; c <= m; ++c)
    for (i64 i = 1; i <= n; ++i) {
      double s = 0;
      for (i64 k = 1; k <= n; ++k) s += static_cast<double>(a0.d[(i - 1) * n + k - 1]) * b(k, c);
      EXPECT_NEAR(s, b0.d[(i - 1) * m + c - 1], eps);
    }
}

TEST(GaussJordan, SingularInputsReturnZero) {
  // All four magnitudes equal: the pivot is the last one, (2, 2); the second
  // pass then meets a zero pivot and leaves the partial elimination.
  Mat<double> a(2, 2), b(2, 1);
  a.d = {1, 1, 1, 1};
  b.d = {3, 5};
  EXPECT_EQ(nr::gaussjordan<double>(a.m(), 2, b.m(), 1), 0);
  EXPECT_EQ(a.d, (std::vector<double>{0, -1, 1, 1}));
  EXPECT_EQ(b.d, (std::vector<double>{-2, 5}));
  // A row of zeros stays zero through every elimination step.
  Mat<double> z(3, 3), zb(3, 1);
  z.d = {2, 1, 0, 0, 0, 0, 1, 3, 1};
  EXPECT_EQ(nr::gaussjordan<double>(z.m(), 3, zb.m(), 1), 0);
  // Only not-a-number candidates: no pivot at all.
  Mat<float> q(2, 2), qb(2, 1);
  q.d = {NAN, NAN, NAN, NAN};
  EXPECT_EQ(nr::gaussjordan<float>(q.m(), 2, qb.m(), 1), 0);
}

TEST(CovExpand, SpreadsTheFittedBlockAndClearsHeldParameters) {
  Mat<double> c(3, 3);
  c.d = {4, 1, 9, 1, 5, 9, 9, 9, 9};  // leading 2 x 2 block [[4, 1], [1, 5]]
  const int ia[4] = {0, 1, 0, 1};
  nr::covexpand<double>(c.m(), 3, ia, 2);
  EXPECT_EQ(c.d, (std::vector<double>{4, 0, 1, 0, 0, 0, 1, 0, 5}));
  // With every parameter fitted nothing moves.
  Mat<double> f(2, 2);
  f.d = {1, 2, 3, 4};
  const int all[3] = {0, 1, 1};
  nr::covexpand<double>(f.m(), 2, all, 2);
  EXPECT_EQ(f.d, (std::vector<double>{1, 2, 3, 4}));
}

// ---- Levenberg-Marquardt ----

int g_model_calls = 0;

// y = a1 exp(-a2 x) + a3 and its derivatives.
template <class T> void decay_model(T x, T *a, T *ymod, T *dyda, i64) {
  ++g_model_calls;
  const T e = std::exp(-a[2] * x);
  *ymod = a[1] * e + a[3];
  dyda[1] = e;
  dyda[2] = -a[1] * x * e;
  dyda[3] = 1;
}

// A model that ignores its second parameter.
template <class T> void flat_in_a2(T x, T *a, T *ymod, T *dyda, i64) {
  *ymod = a[1] * x;
  dyda[1] = x;
  dyda[2] = 0;
}

const double kTrue[4] = {0, 2.5, 0.7, -0.4};

template <class T> struct DecayData {
  std::vector<T> x, y, sig;
  explicit DecayData(int n) {
    for (int i = 0; i < n; ++i) {
      const double xi = 0.25 * i;
      x.push_back(static_cast<T>(xi));
      y.push_back(static_cast<T>(kTrue[1] * std::exp(-kTrue[2] * xi) + kTrue[3]));
      sig.push_back(static_cast<T>(0.1 + 0.02 * i));
    }
  }
  i64 n() const { return static_cast<i64>(x.size()); }
};

// (J^T W J)^-1 of the decay model at the true parameters over the fitted
// ones, in double: the covariance the final call must produce.
std::vector<double> decay_covariance(const DecayData<double> &d, const std::vector<int> &fitted) {
  const int k = static_cast<int>(fitted.size());
  std::vector<double> nmat(static_cast<size_t>(k * k), 0);
  for (size_t i = 0; i < d.x.size(); ++i) {
    double a[4] = {0, kTrue[1], kTrue[2], kTrue[3]}, y = 0, g[4];
    decay_model<double>(d.x[i], a, &y, g, 3);
    const double w = 1 / (d.sig[i] * d.sig[i]);
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < k; ++c) nmat[static_cast<size_t>(r * k + c)] += g[fitted[r]] * g[fitted[c]] * w;
  }
  return lapack_inverse(nmat, k);
}

// Iterates a fit as the language driver does; returns the final status.
template <class T>
int run_fit(const DecayData<T> &d, T *a, const int *ia, Mat<T> &covar, Mat<T> &alpha, T *chisq, T *alamda,
            nr::ModelFn<T> model = decay_model<T>) {
  *alamda = -1;
  for (int it = 0; it < 40; ++it) {
    if (!nr::mrqmin<T>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 3, covar.m(), alpha.m(),
                       chisq, model, alamda))
      return 0;
    if (*chisq < 1e-18) break;
  }
  T zero = 0;
  return nr::mrqmin<T>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 3, covar.m(), alpha.m(),
                       chisq, model, &zero);
}

TYPED_TEST(FitPrecision, MarquardtRecoversParametersAndCovariance) {
  using T = TypeParam;
  const DecayData<T> d(24);
  const DecayData<double> dd(24);
  T a[4] = {0, 1.5, 1.2, 0.3};
  const int ia[4] = {0, 1, 1, 1};
  Mat<T> covar(3, 3), alpha(3, 3);
  T chisq = -1, alamda = 0;
  ASSERT_EQ(run_fit<T>(d, a, ia, covar, alpha, &chisq, &alamda), 1);
  const double eps = sizeof(T) == 4 ? 2e-3 : 1e-9;
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a[j], kTrue[j], eps) << j;
  const std::vector<double> want = decay_covariance(dd, {1, 2, 3});
  for (i64 i = 1; i <= 3; ++i)
    for (i64 j = 1; j <= 3; ++j) {
      const double w = want[static_cast<size_t>((i - 1) * 3 + j - 1)];
      EXPECT_NEAR(covar(i, j), w, (sizeof(T) == 4 ? 2e-2 : 1e-6) * std::fabs(w) + 1e-12) << i << j;
      EXPECT_NEAR(covar(i, j), covar(j, i), 1e-5 * std::fabs(w) + 1e-12);
      EXPECT_EQ(alpha(i, j), alpha(j, i));
    }
  // The curvature matrix is the inverse of the covariance.
  for (i64 i = 1; i <= 3; ++i)
    for (i64 j = 1; j <= 3; ++j) {
      double s = 0;
      for (i64 k = 1; k <= 3; ++k) s += static_cast<double>(alpha(i, k)) * covar(k, j);
      EXPECT_NEAR(s, i == j, sizeof(T) == 4 ? 5e-2 : 1e-6);
    }
}

TEST(Mrqmin, FirstCallDampingRules) {
  const DecayData<double> d(12);
  const int ia[4] = {0, 1, 1, 1};
  Mat<double> covar(3, 3), alpha(3, 3);
  // From a reasonable start the first trial improves: alamda 0.001 then 0.1x.
  double a[4] = {0, 2.0, 0.8, -0.2}, chisq = 0, alamda = -0.01;
  double start_chisq = 0;
  {
    double beta[4];
    Mat<double> al(3, 3);
    nr::mrq_curvature<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 3, al.m(), beta,
                              &start_chisq, decay_model<double>);
  }
  ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 3, covar.m(),
                               alpha.m(), &chisq, decay_model<double>, &alamda),
            1);
  EXPECT_DOUBLE_EQ(alamda, 0.0001);
  EXPECT_LT(chisq, start_chisq);
  EXPECT_NE(a[1], 2.0);
  double zero = 0;
  ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 3, covar.m(),
                               alpha.m(), &chisq, decay_model<double>, &zero),
            1);
  // Started at the exact solution, the trial's chi-square equals the
  // accepted one (zero): rejected, alamda 0.01, a and chisq unchanged.
  double b[4] = {0, kTrue[1], kTrue[2], kTrue[3]};
  alamda = -5;
  chisq = 7;
  ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), b, ia, 3, covar.m(),
                               alpha.m(), &chisq, decay_model<double>, &alamda),
            1);
  EXPECT_DOUBLE_EQ(alamda, 0.01);
  EXPECT_EQ(chisq, 0);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(b[j], kTrue[j]);
  ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), b, ia, 3, covar.m(),
                               alpha.m(), &chisq, decay_model<double>, &zero),
            1);
}

TEST(Mrqmin, HeldParameterStaysAndGetsZeroCovariance) {
  const DecayData<double> d(24);
  double a[4] = {0, 1.0, kTrue[2], 0.5};
  const int ia[4] = {0, 1, 0, 1};
  Mat<double> covar(3, 3), alpha(3, 3);
  double chisq = 0, alamda = 0;
  ASSERT_EQ(run_fit<double>(d, a, ia, covar, alpha, &chisq, &alamda), 1);
  EXPECT_EQ(a[2], kTrue[2]);
  EXPECT_NEAR(a[1], kTrue[1], 1e-9);
  EXPECT_NEAR(a[3], kTrue[3], 1e-9);
  for (i64 k = 1; k <= 3; ++k) {
    EXPECT_EQ(covar(2, k), 0);
    EXPECT_EQ(covar(k, 2), 0);
    EXPECT_EQ(alpha(2, k), 0);
    EXPECT_EQ(alpha(k, 2), 0);
  }
  const std::vector<double> want = decay_covariance(d, {1, 3});
  EXPECT_NEAR(covar(1, 1), want[0], 1e-6 * want[0]);
  EXPECT_NEAR(covar(1, 3), want[1], 1e-6 * std::fabs(want[1]));
  EXPECT_NEAR(covar(3, 3), want[3], 1e-6 * want[3]);
}

TEST(Mrqmin, ParameterWithoutEffectIsSingular) {
  const DecayData<double> d(8);
  double a[4] = {0, 1.5, 3.0, 0}, chisq = -1, alamda = -1;
  const int ia[4] = {0, 1, 1, 0};
  Mat<double> covar(3, 3), alpha(3, 3);
  EXPECT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 2, covar.m(),
                               alpha.m(), &chisq, flat_in_a2<double>, &alamda),
            0);
  EXPECT_EQ(a[1], 1.5);
  EXPECT_EQ(a[2], 3.0);
  EXPECT_DOUBLE_EQ(alamda, 0.001);
  double start = 0, beta[3];
  nr::mrq_curvature<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 2, alpha.m(), beta,
                            &start, flat_in_a2<double>);
  EXPECT_EQ(chisq, start);
  // The failure ended the fit: a further step has nothing to work on.
  double step = 0.01;
  EXPECT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, ia, 2, covar.m(),
                               alpha.m(), &chisq, flat_in_a2<double>, &step),
            0);
}

TEST(Mrqmin, SizesBelowOneRaise) {
  const DecayData<double> d(4);
  double a[4] = {0, 1, 1, 1}, chisq = 0, alamda = -1;
  const int none[4] = {0, 0, 0, 0};
  Mat<double> covar(3, 3), alpha(3, 3);
  EXPECT_EQ(raised_text([&] {
              nr::MrqScope<double> scope;
              nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), a, none, 3, covar.m(),
                                 alpha.m(), &chisq, decay_model<double>, &alamda);
            }),
            "Illegal subscript range in JIX_nr_matrix().");
  // No data: a zero curvature matrix, whose first pivot is zero.
  const int all[4] = {0, 1, 1, 1};
  alamda = -1;
  EXPECT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, 0, a, all, 3, covar.m(), alpha.m(),
                               &chisq, decay_model<double>, &alamda),
            0);
  EXPECT_EQ(chisq, 0);
  float start = -1;
  EXPECT_EQ(raised_text([&] {
              nr::mrqmin<float>(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                decay_model<float>, &start);
            }),
            "Illegal subscript range in vector().");
}

// A model whose first evaluation runs a complete fit of its own.
bool g_nest = false;
double g_inner_a1 = 0;
void nesting_model(double x, double *a, double *ymod, double *dyda, i64 ma) {
  if (g_nest) {
    g_nest = false;
    const DecayData<double> d(10);
    double b[4] = {0, 1, 1, 0}, chisq = 0, alamda = 0;
    const int ia[4] = {0, 1, 1, 1};
    Mat<double> covar(3, 3), alpha(3, 3);
    nr::MrqScope<double> scope;
    EXPECT_EQ(run_fit<double>(d, b, ia, covar, alpha, &chisq, &alamda), 1);
    g_inner_a1 = b[1];
  }
  decay_model<double>(x, a, ymod, dyda, ma);
}

TEST(Mrqmin, NestedFitLeavesTheOuterStateAlone) {
  const DecayData<double> d(20);
  const int ia[4] = {0, 1, 1, 1};
  Mat<double> c1(3, 3), al1(3, 3), c2(3, 3), al2(3, 3);
  double a[4] = {0, 1.5, 1.2, 0.3}, b[4] = {0, 1.5, 1.2, 0.3};
  double chi1 = 0, chi2 = 0, lam1 = 0, lam2 = 0;
  ASSERT_EQ(run_fit<double>(d, a, ia, c1, al1, &chi1, &lam1), 1);
  // The outer fit's second call nests: start its iterations by hand.
  g_nest = false;
  lam2 = -1;
  ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), b, ia, 3, c2.m(), al2.m(),
                               &chi2, nesting_model, &lam2),
            1);
  g_nest = true;
  for (int it = 0; it < 39 && chi2 >= 1e-18; ++it)
    ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), b, ia, 3, c2.m(), al2.m(),
                                 &chi2, nesting_model, &lam2),
              1);
  double zero = 0;
  ASSERT_EQ(nr::mrqmin<double>(d.x.data() - 1, d.y.data() - 1, d.sig.data() - 1, d.n(), b, ia, 3, c2.m(), al2.m(),
                               &chi2, nesting_model, &zero),
            1);
  EXPECT_FALSE(g_nest);
  EXPECT_NEAR(g_inner_a1, kTrue[1], 1e-9);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(a[j], b[j]);
  EXPECT_EQ(c1.d, c2.d);
}

// ---- SVD fit ----

template <class T> void quadratic_basis(T x, T *afunc, i64) {
  afunc[1] = 1;
  afunc[2] = x;
  afunc[3] = x * x;
}
// Two equal basis functions: the design matrix has rank 1.
template <class T> void twin_basis(T x, T *afunc, i64) { afunc[1] = afunc[2] = 1 + 0 * x; }
// At x = 0 only the first, at x = 1 only the second: singular values 2 and 1.
template <class T> void diagonal_basis(T x, T *afunc, i64) {
  afunc[1] = x == 0 ? 2 : 0;
  afunc[2] = x == 1 ? 1 : 0;
}

TYPED_TEST(FitPrecision, SvdFitRecoversPolynomialAndCovariance) {
  using T = TypeParam;
  std::vector<T> x, y, sig;
  for (int i = 0; i < 15; ++i) {
    const double xi = -1 + 0.2 * i;
    x.push_back(static_cast<T>(xi));
    y.push_back(static_cast<T>(1 + 2 * xi - 0.5 * xi * xi));
    sig.push_back(static_cast<T>(0.5 + 0.1 * (i % 4)));
  }
  Mat<T> u(15, 3), v(3, 3), cvm(3, 3);
  T a[4], w[4], chisq = -1;
  nr::svdfit<T>(x.data() - 1, y.data() - 1, sig.data() - 1, 15, a, 3, u.m(), v.m(), w, &chisq, static_cast<T>(1e-6),
                quadratic_basis<T>);
  const double eps = sizeof(T) == 4 ? 1e-5 : 1e-12;
  EXPECT_NEAR(a[1], 1, eps);
  EXPECT_NEAR(a[2], 2, eps);
  EXPECT_NEAR(a[3], -0.5, eps);
  EXPECT_NEAR(chisq, 0, eps);
  nr::svdfit_covar<T>(v.m(), 3, w, cvm.m());
  std::vector<double> nmat(9, 0);
  for (int i = 0; i < 15; ++i) {
    const double f[3] = {1, static_cast<double>(x[i]), static_cast<double>(x[i]) * x[i]};
    const double wt = 1 / (static_cast<double>(sig[i]) * sig[i]);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) nmat[static_cast<size_t>(r * 3 + c)] += f[r] * f[c] * wt;
  }
  const std::vector<double> want = lapack_inverse(nmat, 3);
  for (i64 i = 1; i <= 3; ++i)
    for (i64 j = 1; j <= 3; ++j) {
      const double ww = want[static_cast<size_t>((i - 1) * 3 + j - 1)];
      EXPECT_NEAR(cvm(i, j), ww, (sizeof(T) == 4 ? 1e-4 : 1e-10) * (1 + std::fabs(ww))) << i << j;
      EXPECT_EQ(cvm(i, j), cvm(j, i));
    }
}

TEST(SvdFit, SmallSingularValuesAreZeroedBelowTheThreshold) {
  // Rank 1: the second singular value is zeroed and the minimum-norm
  // solution shares the constant between the twins.
  const std::vector<double> x = {0, 1, 2, 3}, y = {3, 3, 3, 3}, sig = {1, 1, 1, 1};
  Mat<double> u(4, 2), v(2, 2), cvm(2, 2);
  double a[3], w[3], chisq = -1;
  nr::svdfit<double>(x.data() - 1, y.data() - 1, sig.data() - 1, 4, a, 2, u.m(), v.m(), w, &chisq, 1e-10,
                     twin_basis<double>);
  EXPECT_EQ(std::min(w[1], w[2]), 0);
  EXPECT_NEAR(a[1], 1.5, 1e-12);
  EXPECT_NEAR(a[2], 1.5, 1e-12);
  EXPECT_NEAR(chisq, 0, 1e-20);
  // The zeroed value has no weight, however small the other is.
  nr::svdfit_covar<double>(v.m(), 2, w, cvm.m());
  const double wmax = std::max(w[1], w[2]);
  for (i64 i = 1; i <= 2; ++i)
    for (i64 j = 1; j <= 2; ++j) EXPECT_NEAR(cvm(i, j), 0.5 / (wmax * wmax), 1e-15);

  // Singular values exactly 2 and 1: tol 0.5 puts the threshold on the
  // smaller one, which is kept (strictly below is zeroed); slightly above
  // zeroes it; tol 0 changes nothing.
  const std::vector<double> xd = {0, 1}, yd = {4, 3}, sd = {1, 1};
  struct Case {
    double tol;
    double w_small;
  };
  for (const Case &c : {Case{0.5, 1}, Case{0.5000001, 0}, Case{0, 1}}) {
    Mat<double> ud(2, 2), vd(2, 2);
    double ad[3], wd[3], cd = 0;
    nr::svdfit<double>(xd.data() - 1, yd.data() - 1, sd.data() - 1, 2, ad, 2, ud.m(), vd.m(), wd, &cd, c.tol,
                       diagonal_basis<double>);
    EXPECT_EQ(std::max(wd[1], wd[2]), 2) << c.tol;
    EXPECT_EQ(std::min(wd[1], wd[2]), c.w_small) << c.tol;
    EXPECT_NEAR(ad[1], 2, 1e-15);
    EXPECT_NEAR(ad[2], c.w_small == 0 ? 0 : 3, 1e-15) << c.tol;
  }
}

TEST(SvdFit, NotANumberDoesNotConvergeAndSizesRaise) {
  const std::vector<double> x = {0, 1, 2, 3}, y = {1, 2, 3, 4}, sig = {1, 1, 1, 1};
  Mat<double> u(4, 3), v(3, 3);
  double a[4], w[4], chisq = 0;
  const std::vector<float> xf = {0, NAN, 2, 3}, yf = {1, 2, 3, 4}, sf = {1, 1, 1, 1};
  Mat<float> uf(4, 3), vf(3, 3);
  float af[4], wf[4], cf = 0;
  EXPECT_EQ(raised_text([&] {
              nr::svdfit<float>(xf.data() - 1, yf.data() - 1, sf.data() - 1, 4, af, 3, uf.m(), vf.m(), wf, &cf,
                                1e-6f, quadratic_basis<float>);
            }),
            "svdcmp_f did not converge.");
  EXPECT_EQ(raised_text([&] {
              nr::svdfit<double>(x.data() - 1, y.data() - 1, sig.data() - 1, 0, a, 3, u.m(), v.m(), w, &chisq, 1e-6,
                                 quadratic_basis<double>);
            }),
            "Illegal subscript range in dvector().");
}

}  // namespace
