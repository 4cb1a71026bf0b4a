// The inversion kernels: products with the original give the identity, the
// pivoting handles zero diagonals, and the status tells singular from small
// pivots.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include "math/invert.hpp"

namespace {

using CLD = std::complex<long double>;

// Largest deviation of A * X from the identity, in long double (A and X in
// the kernels' layout: element (r, c) at r * n + c).
long double identity_error(const std::vector<CLD> &a, const std::vector<CLD> &x, int n) {
  long double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      CLD s = 0;
      // The products are summed in long double so that, where that type is wider than double, the
      // check adds little rounding of its own to the error it measures.
      for (int k = 0; k < n; ++k) s += a[static_cast<size_t>(i * n + k)] * x[static_cast<size_t>(k * n + j)];
      worst = std::max(worst, std::abs(s - CLD(i == j ? 1 : 0)));
    }
  return worst;
}

// A fixed seed repeats the same matrix on each run. Elements are drawn from [-1, 1), and with
// complex false the imaginary parts are 0 and take no draw.
std::vector<CLD> random_matrix(int n, bool complex, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<CLD> a(static_cast<size_t>(n * n));
  for (auto &v : a) v = CLD(u(gen), complex ? u(gen) : 0.0);
  // For n = 20 this adds 10 to each diagonal element, well above any single off-diagonal entry, so
  // the tight error limits below can hold.
  for (int i = 0; i < n; ++i) a[static_cast<size_t>(i * n + i)] += CLD(n / 2.0);  // well conditioned
  return a;
}

// Maps a part type to its real and complex kernels so that run is written once. The primary
// template has no definition, so a part type other than float or double does not compile.
template <class P> struct Kernel;
template <> struct Kernel<float> {
  // The real kernels get two work areas of part type P, the second starting n elements into w.
  static int real(float *m, int n, std::vector<float> &w, std::vector<JIX_LONG64> &p) {
    return JIX_InvertFloat(m, w.data(), w.data() + n, p.data(), n);
  }
  // A complex number takes two parts, so the second work area starts at 2 * n. This is why run
  // allocates 4 * n parts.
  static int cplx(float *m, int n, std::vector<float> &w, std::vector<JIX_LONG64> &p) {
    return JIX_InvertComplex(m, w.data(), w.data() + 2 * n, p.data(), n);
  }
};
template <> struct Kernel<double> {
  static int real(double *m, int n, std::vector<double> &w, std::vector<JIX_LONG64> &p) {
    return JIX_InvertDouble(m, w.data(), w.data() + n, p.data(), n);
  }
  static int cplx(double *m, int n, std::vector<double> &w, std::vector<JIX_LONG64> &p) {
    return JIX_InvertDComplex(m, w.data(), w.data() + 2 * n, p.data(), n);
  }
};

// Inverts a with the kernel of part type P (complex or real) and returns the
// status and the inverse.
template <class P> int run(const std::vector<CLD> &a, int n, bool complex, std::vector<CLD> *out) {
  const int parts = complex ? 2 : 1;
  std::vector<P> m(static_cast<size_t>(parts * n * n)), w(static_cast<size_t>(4 * n));
  std::vector<JIX_LONG64> perm(static_cast<size_t>(n));
  for (size_t i = 0; i < a.size(); ++i) {
    // Complex elements are stored as adjacent real and imaginary parts: element 3 occupies m[6]
    // and m[7]. For a real kernel the imaginary part is dropped.
    m[parts * i] = static_cast<P>(a[i].real());
    if (complex) m[parts * i + 1] = static_cast<P>(a[i].imag());
  }
  // The kernel replaces m by the inverse, which is why the result is read back from m and a stays
  // usable for the product check.
  int st = complex ? Kernel<P>::cplx(m.data(), n, w, perm) : Kernel<P>::real(m.data(), n, w, perm);
  out->resize(a.size());
  for (size_t i = 0; i < a.size(); ++i) (*out)[i] = CLD(m[parts * i], complex ? m[parts * i + 1] : 0);
  return st;
}

TEST(InvertKernel, ProductWithOriginalIsIdentity) {
  for (int n : {1, 2, 3, 7, 20}) {
    for (bool complex : {false, true}) {
      auto a = random_matrix(n, complex, 17u + static_cast<unsigned>(n));
      std::vector<CLD> x;
      EXPECT_EQ(run<double>(a, n, complex, &x), 0);
      EXPECT_LT(identity_error(a, x, n), 1e-14L) << "double n=" << n << " complex " << complex;
      // Single precision: the reference uses the rounded inputs.
      std::vector<CLD> af(a.size());
      // Rounding the inputs first keeps their float error out of the check. Compared with the
      // double matrix, the product would also show the difference between the two inputs.
      for (size_t i = 0; i < a.size(); ++i)
        af[i] = CLD(static_cast<float>(a[i].real()), static_cast<float>(a[i].imag()));
      EXPECT_EQ(run<float>(af, n, complex, &x), 0);
      EXPECT_LT(identity_error(af, x, n), 1e-5L) << "single n=" << n << " complex " << complex;
    }
  }
}

TEST(InvertKernel, ZeroDiagonalNeedsThePivotSearch) {
  // A permutation with no nonzero diagonal element and a 3 x 3 with a zero
  // leading element: both invert exactly.
  const std::vector<CLD> swap2 = {0, 1, 1, 0};
  std::vector<CLD> x;
  EXPECT_EQ(run<double>(swap2, 2, false, &x), 0);
  EXPECT_EQ(x, swap2);
  // The rows are (0, 0, 2), (1, 0, 0) and (0, 4, 0). The inverse holds just 0, 1, 0.25 and 0.5,
  // which binary floating point represents exactly.
  const std::vector<CLD> cyc = {0, 0, 2, 1, 0, 0, 0, 4, 0};
  EXPECT_EQ(run<double>(cyc, 3, false, &x), 0);
  EXPECT_LT(identity_error(cyc, x, 3), 1e-16L);
  EXPECT_EQ(run<float>(cyc, 3, true, &x), 0);
  EXPECT_LT(identity_error(cyc, x, 3), 1e-7L);
}

// Status 0 is a normal inverse, 1 a singular matrix, and 2 a pivot so small that the inverse is
// delivered with a warning.
TEST(InvertKernel, StatusOfSingularAndSmallPivots) {
  struct Case {
    const char *what;
    std::vector<CLD> a;
    int n;
    int status;
  };
  // The 1 x 1 cases place the limit between 1e-7 and 2e-6. The 2 x 2 with elements near 1e-8 shows
  // that absolute size counts, not conditioning. In the rank one case, eliminating with pivot 4
  // leaves 1 - 2 * 2 / 4 = 0 exactly.
  const Case cases[] = {
      {"zero 1 x 1", {0}, 1, 1},
      {"rank one 2 x 2", {1, 2, 2, 4}, 2, 1},
      {"tiny 1 x 1", {1e-7L}, 1, 2},
      {"well conditioned but tiny elements", {2e-8L, 1e-8L, 1e-8L, 3e-8L}, 2, 2},
      {"complex zero row", {CLD(0, 0), CLD(0, 0), CLD(1, 1), CLD(2, 0)}, 2, 1},
      {"just above the threshold", {2e-6L}, 1, 0},
  };
  for (const Case &c : cases) {
    std::vector<CLD> x;
    // The real kernels see the complex case without its imaginary parts, as rows (0, 0) and (1,
    // 2), which is still singular.
    EXPECT_EQ(run<double>(c.a, c.n, false, &x), c.status) << c.what << " double";
    EXPECT_EQ(run<double>(c.a, c.n, true, &x), c.status) << c.what << " dcomplex";
    EXPECT_EQ(run<float>(c.a, c.n, false, &x), c.status) << c.what << " float";
    if (c.status == 2) {
      // All three runs write x, so this checks the inverse from the float kernel, the last one.
      // The limit also covers rounding c.a to float.
      EXPECT_LT(identity_error(c.a, x, c.n), 1e-5L) << c.what << " still an inverse";
    }
  }
  std::vector<CLD> x;
  run<double>({1e-7L}, 1, false, &x);
  EXPECT_NEAR(static_cast<double>(x[0].real()), 1e7, 1e-6);
}

TEST(ComplexAbs, NoOverflowAndExactAxes) {
  EXPECT_EQ(JIX_DComplexAbs(3, -4), 5);
  EXPECT_EQ(JIX_DComplexAbs(0, -2.5), 2.5);
  EXPECT_EQ(JIX_DComplexAbs(-7, 0), 7);
  // Squaring 3e300 exceeds the double range of about 1.8e308, so a plain root of the sum of
  // squares would give infinity here instead of 5e300.
  EXPECT_DOUBLE_EQ(JIX_DComplexAbs(3e300, 4e300), 5e300);
  EXPECT_FLOAT_EQ(JIX_ComplexAbs(3e30f, 4e30f), 5e30f);
  EXPECT_FLOAT_EQ(JIX_ComplexAbs(-3, 4), 5);
}

}  // namespace
