// The fast Lomb periodogram: its FFTs against a direct transform, the
// extirpolation against the polynomials it must reproduce, the sizes, and the
// powers against a direct (slow) periodogram of the same data.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "linalg/linalg.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"

namespace {

using jix::nr::i64;
namespace nr = jix::nr;

std::string raised_text(auto &&f) {
  const int code = jixtest::raised_code(f);
  if (code != JIX_M_EZ_MSG) return "code " + std::to_string(code);
  return jix::error_state().fields.msg.s ? jix::error_state().fields.msg.s : "";
}

template <class T> std::vector<T> random_values(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<T> v(n);
  for (auto &x : v) x = static_cast<T>(u(gen));
  return v;
}

// F_k = sum_j z_j exp(isign 2 pi i j k / n), in double.
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>> &z, int isign) {
  const size_t n = z.size();
  std::vector<std::complex<double>> f(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j)
      f[k] += z[j] * std::polar(1.0, isign * 2 * M_PI * static_cast<double>(j * k) / static_cast<double>(n));
  return f;
}

template <class T> class LombPrecision : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(LombPrecision, Types);

template <class T> constexpr double tol() { return sizeof(T) == 4 ? 2e-5 : 1e-12; }

TYPED_TEST(LombPrecision, ComplexFftMatchesDirectTransform) {
  using T = TypeParam;
  for (i64 nn : {1, 2, 8, 64}) {
    for (int isign : {1, -1}) {
      std::vector<T> d = random_values<T>(static_cast<size_t>(2 * nn), static_cast<unsigned>(nn + isign));
      std::vector<std::complex<double>> z(static_cast<size_t>(nn));
      for (i64 j = 0; j < nn; ++j) z[static_cast<size_t>(j)] = {d[2 * j], d[2 * j + 1]};
      const auto want = direct_dft(z, isign);
      nr::fasper_fft<T>(d.data() - 1, nn, isign);
      for (i64 k = 0; k < nn; ++k) {
        EXPECT_NEAR(d[2 * k], want[static_cast<size_t>(k)].real(), tol<T>() * nn) << nn << " " << isign;
        EXPECT_NEAR(d[2 * k + 1], want[static_cast<size_t>(k)].imag(), tol<T>() * nn) << nn << " " << isign;
      }
    }
  }
}

TYPED_TEST(LombPrecision, RealFftLayoutAndUnscaledInverse) {
  using T = TypeParam;
  for (i64 n : {4, 16, 128}) {
    const std::vector<T> orig = random_values<T>(static_cast<size_t>(n), static_cast<unsigned>(n));
    std::vector<std::complex<double>> z(orig.begin(), orig.end());
    const auto f = direct_dft(z, 1);
    std::vector<T> d = orig;
    nr::fasper_realfft<T>(d.data() - 1, n, 1);
    const double eps = tol<T>() * static_cast<double>(n);
    // d[1] = F_0, d[2] = F_{n/2}, then (re, im) of F_1 .. F_{n/2-1}.
    EXPECT_NEAR(d[0], f[0].real(), eps);
    EXPECT_NEAR(d[1], f[static_cast<size_t>(n / 2)].real(), eps);
    for (i64 k = 1; k < n / 2; ++k) {
      EXPECT_NEAR(d[2 * k], f[static_cast<size_t>(k)].real(), eps) << n << " " << k;
      EXPECT_NEAR(d[2 * k + 1], f[static_cast<size_t>(k)].imag(), eps) << n << " " << k;
    }
    nr::fasper_realfft<T>(d.data() - 1, n, -1);
    for (i64 j = 0; j < n; ++j) EXPECT_NEAR(d[j], orig[j] * n / 2, eps) << n << " " << j;
  }
}

TYPED_TEST(LombPrecision, SpreadReproducesLowPolynomials) {
  using T = TypeParam;
  // Extirpolation of order m is exact for every polynomial of degree below m:
  // sum_i yy[i] p(i) = y p(x). Positions in the middle, at either clamped
  // edge, and on a grid point.
  const i64 n = 16;
  for (double x : {7.3, 1.2, 15.9, 16.0, 9.0}) {
    std::vector<T> yy(static_cast<size_t>(n), 0);
    nr::spread<T>(static_cast<T>(2.5), yy.data() - 1, n, static_cast<T>(x), 4);
    for (int p = 0; p < 4; ++p) {
      double sum = 0;
      for (i64 i = 1; i <= n; ++i) sum += yy[static_cast<size_t>(i - 1)] * std::pow(static_cast<double>(i), p);
      EXPECT_NEAR(sum, 2.5 * std::pow(x, p), 1e-3 * std::pow(16.0, p) * (sizeof(T) == 4 ? 1 : 1e-6))
          << x << " degree " << p;
    }
    int touched = 0;
    for (T v : yy) touched += v != 0;
    EXPECT_EQ(touched, x == std::floor(x) ? 1 : 4) << x;
  }
}

TEST(Spread, OrderLimitAndPositionsOutsideTheGrid) {
  std::vector<double> yy(12, 0);
  EXPECT_EQ(raised_text([&] { nr::spread<double>(1, yy.data() - 1, 10, 3.5, 11); }),
            "factorial table too small in spread.");
  // Not-a-number and positions past either end stay inside yy[1..10]; the
  // guard cells around it are never written.
  for (double x : {double(NAN), 11.0, 10.99, -3.0}) nr::spread<double>(1, yy.data(), 10, x, 4);
  EXPECT_EQ(yy[0], 0);
  EXPECT_EQ(yy[11], 0);
}

TYPED_TEST(LombPrecision, MomentsAreMeanAndSampleVariance) {
  using T = TypeParam;
  const std::vector<T> d = {2, 4, 4, 4, 5, 5, 7, 9};
  T mean = 0, var = 0;
  nr::fasper_moments<T>(d.data() - 1, 8, &mean, &var);
  EXPECT_NEAR(mean, 5, tol<T>());
  EXPECT_NEAR(var, 32.0 / 7, tol<T>() * 10);
}

TEST(FasperSizes, GridIsThePowerOfTwoAboveFourTimesTheFrequencies) {
  struct Case {
    i64 n;
    double ofac, hifac;
    i64 nout, ndim;
  };
  const Case cases[] = {
      {10, 4, 1, 20, 512}, {100, 4, 1, 200, 4096}, {8, 2, 1, 8, 128}, {10, 0.1, 1, 0, 128}, {3, -1, 1, 0, 128},
  };
  for (const Case &c : cases) {
    i64 nout = -1, ndim = -1;
    nr::fasper_sizes<double>(c.n, c.ofac, c.hifac, &nout, &ndim);
    EXPECT_EQ(nout, c.nout) << c.n << " " << c.ofac;
    EXPECT_EQ(ndim, c.ndim) << c.n << " " << c.ofac;
  }
}

// The direct Lomb normalised periodogram at frequency f.
double slow_lomb(const std::vector<double> &t, const std::vector<double> &y, double f) {
  const size_t n = t.size();
  double mean = 0;
  for (double v : y) mean += v;
  mean /= static_cast<double>(n);
  double var = 0;
  for (double v : y) var += (v - mean) * (v - mean);
  var /= static_cast<double>(n - 1);
  const double w = 2 * M_PI * f;
  double s2 = 0, c2 = 0;
  for (double ti : t) {
    s2 += std::sin(2 * w * ti);
    c2 += std::cos(2 * w * ti);
  }
  const double tau = std::atan2(s2, c2) / (2 * w);
  double yc = 0, ys = 0, cc = 0, ss = 0;
  for (size_t i = 0; i < n; ++i) {
    const double c = std::cos(w * (t[i] - tau)), s = std::sin(w * (t[i] - tau));
    yc += (y[i] - mean) * c;
    ys += (y[i] - mean) * s;
    cc += c * c;
    ss += s * s;
  }
  return (yc * yc / cc + ys * ys / ss) / (2 * var);
}

// Uneven samples of a sine of frequency 0.8 with a little noise.
struct Series {
  std::vector<double> t, y;
  explicit Series(size_t n) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0, 20);
    std::normal_distribution<double> noise(0, 0.3);
    for (size_t i = 0; i < n; ++i) {
      t.push_back(u(gen));
      y.push_back(std::sin(2 * M_PI * 0.8 * t.back()) + noise(gen));
    }
  }
};

TYPED_TEST(LombPrecision, PowersMatchDirectPeriodogram) {
  using T = TypeParam;
  const Series s(60);
  const std::vector<T> x(s.t.begin(), s.t.end()), y(s.y.begin(), s.y.end());
  const double ofac = 4, hifac = 1;
  i64 nout = 0, ndim = 0;
  nr::fasper_sizes<T>(60, ofac, hifac, &nout, &ndim);
  std::vector<T> wk1(static_cast<size_t>(ndim)), wk2(static_cast<size_t>(ndim));
  i64 jmax = -7;
  T prob = -1;
  nr::fasper<T>(x.data() - 1, y.data() - 1, 60, ofac, hifac, wk1.data() - 1, wk2.data() - 1, ndim, &nout, &jmax,
                &prob);
  ASSERT_EQ(nout, 120);
  double xmin = s.t[0], xmax = s.t[0];
  for (double v : s.t) xmin = std::min(xmin, v), xmax = std::max(xmax, v);
  const double df = 1 / ((xmax - xmin) * ofac);
  double best = -1;
  i64 jbest = 0;
  for (i64 j = 1; j <= nout; ++j) {
    EXPECT_NEAR(wk1[static_cast<size_t>(j - 1)], j * df, 1e-5 * j * df);
    const double want = slow_lomb(s.t, s.y, j * df);
    // The extirpolation of order 4 on a grid four times finer than the
    // highest frequency is accurate to a small fraction of the peak.
    EXPECT_NEAR(wk2[static_cast<size_t>(j - 1)], want, 2e-2 * 30) << j;
    if (want > best) best = want, jbest = j;
  }
  EXPECT_EQ(jmax, jbest);
  EXPECT_NEAR(wk1[static_cast<size_t>(jmax - 1)], 0.8, 2 * df);
  // A clear peak: the probability is the small-value form effm * exp(-pmax).
  const double pmax = wk2[static_cast<size_t>(jmax - 1)];
  EXPECT_NEAR(prob, 2.0 * nout / ofac * std::exp(-pmax), 1e-6 * prob + 1e-30);
  EXPECT_LT(prob, 1e-6);
}

TEST(Fasper, NoiseGivesThePowerFormOfTheProbability) {
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) x.push_back(i + 0.37 * (i % 3)), y.push_back(noise(gen));
  std::vector<double> wk1(2048), wk2(2048);
  i64 nout = 0, jmax = 0;
  double prob = 0;
  nr::fasper<double>(x.data() - 1, y.data() - 1, 40, 4, 1, wk1.data() - 1, wk2.data() - 1, 2048, &nout, &jmax,
                     &prob);
  const double pmax = wk2[static_cast<size_t>(jmax - 1)];
  const double effm = 2.0 * nout / 4;
  ASSERT_GT(effm * std::exp(-pmax), 0.01);
  EXPECT_NEAR(prob, 1 - std::pow(1 - std::exp(-pmax), effm), 1e-12);
  for (i64 j = 1; j <= nout; ++j) EXPECT_LE(wk2[static_cast<size_t>(j - 1)], pmax);
}

TEST(Fasper, WorkspaceTooSmallAndNoFrequencies) {
  std::vector<double> x = {0, 1, 2.5, 3, 4.2, 5, 6, 7.7, 8, 9}, y = {1, 0, 2, 1, 3, 0, 1, 2, 0, 1};
  std::vector<double> wk1(600), wk2(600);
  i64 nout = 0, jmax = -5;
  double prob = -1;
  // n = 10 with ofac 4: nout 20, grid 512.
  EXPECT_EQ(raised_text([&] {
              nr::fasper<double>(x.data() - 1, y.data() - 1, 10, 4, 1, wk1.data() - 1, wk2.data() - 1, 511, &nout,
                                 &jmax, &prob);
            }),
            "workspaces too small in fasper.");
  nr::fasper<double>(x.data() - 1, y.data() - 1, 10, 4, 1, wk1.data() - 1, wk2.data() - 1, 512, &nout, &jmax, &prob);
  EXPECT_EQ(nout, 20);
  // Abscissas in any order give the same frequencies j / (xdif ofac).
  for (i64 j = 1; j <= 20; ++j) EXPECT_DOUBLE_EQ(wk1[static_cast<size_t>(j - 1)], j / (9.0 * 4));
  // ofac 0.1: 0.5 * 0.1 * 10 < 1, no frequency; jmax is left alone, prob 0.
  jmax = -5;
  nr::fasper<double>(x.data() - 1, y.data() - 1, 10, 0.1, 1, wk1.data() - 1, wk2.data() - 1, 512, &nout, &jmax,
                     &prob);
  EXPECT_EQ(nout, 0);
  EXPECT_EQ(jmax, -5);
  EXPECT_EQ(prob, 0);
}

TEST(Fasper, EqualAbscissasStayInsideTheWorkspaces) {
  // xdif = 0: infinite scale and not-a-number positions, but every update
  // lands in the grid; the guard elements past it stay untouched.
  std::vector<double> x(10, 3.0), y = {1, 0, 2, 1, 3, 0, 1, 2, 0, 1};
  std::vector<double> wk1(514, 0), wk2(514, 0);
  i64 nout = 0, jmax = 0;
  double prob = 0;
  nr::fasper<double>(x.data() - 1, y.data() - 1, 10, 4, 1, wk1.data(), wk2.data(), 512, &nout, &jmax, &prob);
  EXPECT_EQ(wk1[513], 0);
  EXPECT_EQ(wk2[513], 0);
  EXPECT_EQ(wk1[0], 0);
}

}  // namespace
