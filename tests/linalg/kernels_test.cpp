// The numerical routines of linear algebra against residuals and an
// independent reference (LAPACK): random and ill-conditioned matrices, the
// documented small cases, and the failure texts for singular input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "linalg/linalg.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"

extern "C" {
// LAPACK takes its arguments by address and reads matrices in column order, so the tests below
// build a separate column-ordered double copy before each call. That copy is scratch space for
// LAPACK and is not read again afterwards.
void dsyev_(const char *jobz, const char *uplo, const int *n, double *a, const int *lda, double *w, double *work,
            const int *lwork, int *info);
void dgesvd_(const char *jobu, const char *jobvt, const int *m, const int *n, double *a, const int *lda, double *s,
             double *u, const int *ldu, double *vt, const int *ldvt, double *work, const int *lwork, int *info);
void dgeev_(const char *jobvl, const char *jobvr, const int *n, double *a, const int *lda, double *wr, double *wi,
            double *vl, const int *ldvl, double *vr, const int *ldvr, double *work, const int *lwork, int *info);
}

namespace {

using jix::nr::i64;

// A dense matrix in row order with a 1-based row-pointer view over it.
template <class T> struct Mat {
  i64 rows, cols;
  std::vector<T> d;
  // Element i points one place before row i, so rp[i][1] is the first element of that row. Element
  // 0 stays null and belongs to no row.
  std::vector<T *> rp;
  // With 3 columns, rp[2] is d.data() + 2, so rp[2][1] is d[3], the first element of row 2. The
  // pointers stay valid only while d keeps its buffer, so d must not be resized after
  // construction.
  Mat(i64 r, i64 c) : rows(r), cols(c), d(static_cast<size_t>(r * c)), rp(static_cast<size_t>(r + 1)) {
    for (i64 i = 1; i <= r; ++i) rp[static_cast<size_t>(i)] = d.data() + (i - 1) * c - 1;
  }
  // A memberwise copy would leave rp pointing into the source's storage, and a routine that works
  // in place would then overwrite the original. Delegating builds row pointers into the new buffer
  // first; assigning d afterwards keeps that buffer because the sizes are equal. Declaring this
  // constructor also suppresses the implicit move constructor.
  Mat(const Mat &o) : Mat(o.rows, o.cols) { d = o.d; }
  T &operator()(i64 i, i64 j) { return rp[static_cast<size_t>(i)][j]; }
  T operator()(i64 i, i64 j) const { return rp[static_cast<size_t>(i)][j]; }
  // Hands the routines the row pointers themselves, so whatever they write lands directly in d.
  // The tests pass a copy where the input is needed again for a residual.
  T **m() { return rp.data(); }
};

// The values are drawn as double from [-1, 1) and then narrowed, so the float matrix for a seed is
// the rounded double matrix for the same seed.
template <class T> Mat<T> random_matrix(i64 r, i64 c, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Mat<T> a(r, c);
  for (auto &v : a.d) v = static_cast<T>(u(gen));
  return a;
}

// Hilbert matrices become ill-conditioned quickly as n grows, which makes them a hard case at
// small size. The largest element is a(1, 1) = 1.
template <class T> Mat<T> hilbert(i64 n) {
  Mat<T> a(n, n);
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) a(i, j) = static_cast<T>(1.0 / static_cast<double>(i + j - 1));
  return a;
}

// Gives the scale for relative tolerances. An empty or all-zero matrix yields 0, and a NaN element
// is passed over because std::max keeps w when the comparison is false.
template <class T> double max_abs(const Mat<T> &a) {
  double w = 0;
  for (T v : a.d) w = std::max(w, std::fabs(static_cast<double>(v)));
  return w;
}

// The text of the last message, as reported.
std::string last_text() { return jix::error_state().fields.msg.s ? jix::error_state().fields.msg.s : ""; }

// The message text is read only when the code says that a text message was raised. Any other
// outcome becomes "code N", so a failed comparison shows the code instead of a stale message.
template <class F> std::string raised_text(F &&f) {
  const int code = jixtest::raised_code(f);
  return code == JIX_M_EZ_MSG ? last_text() : "code " + std::to_string(code);
}

// Selects by the size of T: 4 bytes is float. Both bounds lie a few hundred times above the
// rounding unit of their type.
template <class T> constexpr double tol() { return sizeof(T) == 4 ? 2e-5 : 1e-13; }

// ---- LU, improvement, Cholesky, tridiagonal ----

template <class T> double lu_residual(const Mat<T> &a0, bool improve) {
  // Factors a copy, solves for a fixed right side and returns max|Ax - b| / (max|A| max|x|). The
  // residual uses the untouched a0 and is summed in double, so for float the rounding of the check
  // itself does not hide the error of the solver.
  const i64 n = a0.rows;
  Mat<T> lu = a0;
  std::vector<i64> indx(static_cast<size_t>(n + 1));
  std::vector<T> b(static_cast<size_t>(n + 1)), x(b.size());
  // Gives a right side of mixed signs: 0.25, 1.5, -0.25 for i = 1, 2, 3.
  for (i64 i = 1; i <= n; ++i) b[static_cast<size_t>(i)] = static_cast<T>(i % 3 - 1.0 + 0.25 * i);
  T d = 0;
  jix::nr::ludcmp<T>(lu.m(), n, indx.data(), &d);
  // d is the sign of the row permutation, +1 for an even number of exchanges and -1 for an odd
  // number.
  EXPECT_TRUE(d == 1 || d == -1);
  // lubksb replaces its right side by the solution, so it works on x. The original b is still
  // needed by mprove and by the residual.
  x = b;
  jix::nr::lubksb<T>(lu.m(), n, indx.data(), x.data());
  // mprove needs the undecomposed matrix to form the residual and the factors in lu to solve for
  // the correction.
  Mat<T> a = a0;
  if (improve) jix::nr::mprove<T>(a.m(), lu.m(), n, indx.data(), b.data(), x.data());
  double worst = 0, xn = 0;
  for (i64 i = 1; i <= n; ++i) {
    double s = -static_cast<double>(b[static_cast<size_t>(i)]);
    for (i64 j = 1; j <= n; ++j) s += static_cast<double>(a0(i, j)) * static_cast<double>(x[static_cast<size_t>(j)]);
    worst = std::max(worst, std::fabs(s));
    xn = std::max(xn, std::fabs(static_cast<double>(x[static_cast<size_t>(i)])));
  }
  // Dividing by the sizes of A and x makes this a backward error, which stays near the rounding
  // unit even when the matrix is ill-conditioned and x itself is inaccurate.
  return worst / (max_abs(a0) * xn);
}

// Carries no state; it exists so that each typed test below runs once for float and once for
// double.
template <class T> class Precision : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Precision, Types);

TYPED_TEST(Precision, LuSolvesRandomAndHilbertSystems) {
  using T = TypeParam;
  EXPECT_LT(lu_residual(random_matrix<T>(9, 9, 3), false), tol<T>());
  EXPECT_LT(lu_residual(hilbert<T>(6), false), tol<T>() * 10);
  // Iterative improvement does not make a backward-stable solution worse.
  EXPECT_LT(lu_residual(hilbert<T>(6), true), tol<T>() * 10);
}

TEST(Ludcmp, PivotsOnRowExchangeAndLaterEqualRow) {
  Mat<double> a(2, 2);
  // Column 1 has its only non-zero element in row 2, so rows 1 and 2 are exchanged and indx[1] is
  // 2. The second step keeps its own row, so indx[2] is 2 as well, and the single exchange makes d
  // equal to -1.
  a.d = {0, 1, 1, 0};
  std::vector<i64> indx(3);
  double d = 0;
  jix::nr::ludcmp<double>(a.m(), 2, indx.data(), &d);
  EXPECT_EQ(indx[1], 2);
  EXPECT_EQ(indx[2], 2);
  EXPECT_EQ(d, -1);
  // Equal scaled pivots: the later row wins.
  Mat<double> b(2, 2);
  b.d = {2, 1, 1, 0.5};  // scaled pivots 2/2 and 1/1
  jix::nr::ludcmp<double>(b.m(), 2, indx.data(), &d);
  EXPECT_EQ(indx[1], 2);
}

TEST(Ludcmp, DependentColumnsDecomposeWithTinyPivot) {
  Mat<double> a(2, 2);
  // Both scaled pivots are 0.5 (1/2 and 2/4), so row 2 moves up. The multiplier is 1/2 and the
  // last pivot is 2 - 0.5 * 4 = 0 without rounding; it must come back as 1e-20 instead of raising.
  a.d = {1, 2, 2, 4};
  std::vector<i64> indx(3);
  double d = 0;
  jix::nr::ludcmp<double>(a.m(), 2, indx.data(), &d);
  EXPECT_EQ(a(2, 2), 1e-20);
}

TEST(Ludcmp, ZeroRowRaisesAndLeavesMatrix) {
  Mat<float> a(2, 2);
  // Row 2 has no non-zero element to scale by. The comparison after the raise requires that this
  // is detected before anything in the matrix is changed.
  a.d = {1, 2, 0, 0};
  std::vector<i64> indx(3);
  float d = 0;
  EXPECT_EQ(raised_text([&] { jix::nr::ludcmp<float>(a.m(), 2, indx.data(), &d); }),
            "Singular matrix in routine ludcmp.");
  EXPECT_EQ(a.d, (std::vector<float>{1, 2, 0, 0}));
}

TYPED_TEST(Precision, CholeskySolvesPositiveDefinite) {
  using T = TypeParam;
  const i64 n = 7;
  Mat<T> r = random_matrix<T>(n, n, 11), a(n, n);
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) {
      // Starting the diagonal sum at n gives a = R^T R + 7 I. R^T R has no negative eigenvalue, so
      // the smallest eigenvalue of a is at least 7, up to rounding, and the factorization cannot
      // fail.
      double s = i == j ? n : 0;
      for (i64 k = 1; k <= n; ++k) s += static_cast<double>(r(k, i)) * static_cast<double>(r(k, j));
      a(i, j) = static_cast<T>(s);
    }
  // choldc works in place, so c takes the factor while a keeps the matrix for the residual.
  Mat<T> c = a;
  std::vector<T> p(n + 1), b(n + 1), x(n + 1);
  for (i64 i = 1; i <= n; ++i) b[static_cast<size_t>(i)] = static_cast<T>(i);
  jix::nr::choldc<T>(c.m(), n, p.data());
  jix::nr::cholsol<T>(c.m(), n, p.data(), b.data(), x.data());
  for (i64 i = 1; i <= n; ++i) {
    double s = 0;
    for (i64 j = 1; j <= n; ++j) s += static_cast<double>(a(i, j)) * static_cast<double>(x[static_cast<size_t>(j)]);
    // Element i of the right side is i, so row i of a times x must give i back. The tolerance
    // grows with that expected value.
    EXPECT_NEAR(s, static_cast<double>(i), tol<T>() * 100 * i);
  }
  // Only the strict lower triangle and p are written.
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = i; j <= n; ++j) EXPECT_EQ(c(i, j), a(i, j));
}

TEST(Choldc, SmallCaseAndIndefiniteMatrix) {
  Mat<double> a(2, 2);
  // The factor works out by hand: p[1] = sqrt(4) = 2, a(2, 1) = 2 / 2 = 1 and p[2] = sqrt(3 - 1 *
  // 1) = sqrt(2). The diagonal of the factor goes to p, and the upper element a(1, 2) keeps its
  // input value 2.
  a.d = {4, 2, 2, 3};
  std::vector<double> p(3);
  jix::nr::choldc<double>(a.m(), 2, p.data());
  EXPECT_EQ(p[1], 2);
  EXPECT_DOUBLE_EQ(p[2], std::sqrt(2.0));
  EXPECT_EQ(a(2, 1), 1);
  EXPECT_EQ(a(1, 2), 2);
  Mat<double> b(2, 2);
  // The eigenvalues are 3 and -1. The first pivot is 1 and the multiplier is 2, so the second
  // pivot would be the root of 1 - 4 = -3.
  b.d = {1, 2, 2, 1};
  EXPECT_EQ(raised_text([&] { jix::nr::choldc<double>(b.m(), 2, p.data()); }), "choldc failed.");
}

TEST(Tridag, MatchesDenseSolutionAndReportsZeroPivots) {
  const i64 n = 6;
  std::vector<double> a(n + 1), b(n + 1), c(n + 1), r(n + 1), u(n + 1);
  Mat<double> full(n, n);
  for (i64 i = 1; i <= n; ++i) {
    // a is the subdiagonal, b the diagonal and c the superdiagonal, all indexed by row. a[1] and
    // c[n] lie outside the matrix, so the dense copy leaves them out. The diagonal outweighs its
    // neighbours in each row, so no pivot comes near zero.
    a[i] = -1 + 0.1 * i;
    b[i] = 4 + i;
    c[i] = 0.5 * i;
    r[i] = i * i;
    full(i, i) = b[i];
    if (i > 1) full(i, i - 1) = a[i];
    if (i < n) full(i, i + 1) = c[i];
  }
  jix::nr::tridag<double>(a.data(), b.data(), c.data(), r.data(), u.data(), n);
  for (i64 i = 1; i <= n; ++i) {
    double s = 0;
    for (i64 j = 1; j <= n; ++j) s += full(i, j) * u[j];
    EXPECT_NEAR(s, r[i], 1e-12);
  }
  // The first pivot is b[1] itself, so a zero there has its own message, separate from a zero that
  // arises during elimination.
  b[1] = 0;
  EXPECT_EQ(raised_text([&] { jix::nr::tridag<double>(a.data(), b.data(), c.data(), r.data(), u.data(), n); }),
            "Error 1 in tridag.");
  // b = {1, 1}, a[2] = c[1] = 1: the second pivot is 0.
  std::vector<double> a2{0, 0, 1}, b2{0, 1, 1}, c2{0, 1, 0}, r2{0, 1, 1}, u2(3);
  EXPECT_EQ(raised_text([&] { jix::nr::tridag<double>(a2.data(), b2.data(), c2.data(), r2.data(), u2.data(), 2); }),
            "Error 2 in tridag.");
}

// ---- Singular value decomposition ----

template <class T> void check_svd(const Mat<T> &a0, double eps) {
  // svdcmp replaces u by the left factor, so the residual below compares against a0. The checks
  // are A = U W V^T, orthonormal columns, and agreement of the singular values with LAPACK.
  const i64 m = a0.rows, n = a0.cols;
  Mat<T> u = a0, v(n, n);
  std::vector<T> w(static_cast<size_t>(n + 1));
  jix::nr::svdcmp<T>(u.m(), m, n, w.data(), v.m(), 30);
  const double scale = max_abs(a0);
  for (i64 i = 1; i <= m; ++i)
    for (i64 j = 1; j <= n; ++j) {
      double s = 0;
      // v holds V and not its transpose, so the product for element (i, j) reads v(j, k).
      for (i64 k = 1; k <= n; ++k) s += double(u(i, k)) * double(w[static_cast<size_t>(k)]) * double(v(j, k));
      EXPECT_NEAR(s, double(a0(i, j)), eps * scale) << i << "," << j;
    }
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) {
      double vv = 0, uu = 0;
      for (i64 k = 1; k <= n; ++k) vv += double(v(k, i)) * double(v(k, j));
      for (i64 k = 1; k <= m; ++k) uu += double(u(k, i)) * double(u(k, j));
      EXPECT_NEAR(vv, i == j ? 1 : 0, eps);
      // With fewer rows than columns, such as 4 by 6, six columns of length 4 cannot all be
      // orthonormal, so U is checked only when m >= n. V is square and is checked in both cases.
      if (m >= n) {
        EXPECT_NEAR(uu, i == j ? 1 : 0, eps);
      }
    }
  // The singular values against the reference, both sorted.
  std::vector<double> ref(static_cast<size_t>(std::min(m, n))), col(static_cast<size_t>(m * n));
  // Copies to column order: for m = 7, element (2, 1) goes to index 1 and element (1, 2) to index
  // 7.
  for (i64 i = 1; i <= m; ++i)
    for (i64 j = 1; j <= n; ++j) col[static_cast<size_t>((j - 1) * m + i - 1)] = double(a0(i, j));
  const int im = static_cast<int>(m), in = static_cast<int>(n), one = 1, lwork = 1000;
  std::vector<double> work(lwork);
  int info = 0;
  double dummy = 0;
  // With "N" for both jobs no vectors are computed, so dummy stands in for U and V^T with leading
  // dimension 1.
  dgesvd_("N", "N", &im, &in, col.data(), &im, ref.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info);
  ASSERT_EQ(info, 0);
  // Slot 0 of w is skipped because the routine counts from 1. LAPACK returns its values in
  // descending order while svdcmp does not sort, hence the descending sort.
  std::vector<double> got(w.begin() + 1, w.end());
  std::sort(got.begin(), got.end(), std::greater<>());
  // ref[0] is the largest singular value, so the tolerance is relative to the norm of the matrix.
  for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(got[k], ref[k], eps * ref[0]);
  // A 4 by 6 matrix has 4 reference values but svdcmp returns 6; the two left over after sorting
  // must be zero.
  for (size_t k = ref.size(); k < got.size(); ++k) EXPECT_NEAR(got[k], 0, eps * ref[0]);
}

TYPED_TEST(Precision, SvdReconstructsTallWideAndHilbert) {
  using T = TypeParam;
  // Replaces tol() with looser bounds, since the errors of the iteration and of the three-factor
  // product add up.
  const double eps = sizeof(T) == 4 ? 5e-5 : 1e-12;
  check_svd(random_matrix<T>(7, 5, 5), eps);
  check_svd(random_matrix<T>(4, 6, 6), eps);  // m < n
  check_svd(hilbert<T>(7), eps);
}

TEST(Svdcmp, DocumentedSmallCases) {
  Mat<double> a(1, 1), v(1, 1);
  // A singular value is never negative, so -3 gives w = 3 and the sign moves into a factor. The
  // test checks the product of u and v, leaving open which of them takes it.
  a.d = {-3};
  std::vector<double> w(4);
  jix::nr::svdcmp<double>(a.m(), 1, 1, w.data(), v.m(), 30);
  EXPECT_EQ(w[1], 3);
  EXPECT_EQ(a(1, 1) * v(1, 1), -1);
  // Diagonal input: values in column order, not sorted.
  Mat<double> d(3, 3), v3(3, 3);
  d.d = {3, 0, 0, 0, -1, 0, 0, 0, 2};
  jix::nr::svdcmp<double>(d.m(), 3, 3, w.data(), v3.m(), 30);
  EXPECT_EQ((std::vector<double>{w[1], w[2], w[3]}), (std::vector<double>{3, 1, 2}));
  // A zero matrix is no error.
  Mat<double> z(2, 2), v2(2, 2);
  jix::nr::svdcmp<double>(z.m(), 2, 2, w.data(), v2.m(), 30);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 0);
  // The factors are still expected to have a unit element here, although the singular values are
  // zero.
  EXPECT_EQ(z(1, 1), 1);
  EXPECT_EQ(v2(1, 1), 1);
}

TEST(Svdcmp, IterationLimitAndNaNInput) {
  Mat<float> a = random_matrix<float>(3, 3, 9), v(3, 3);
  std::vector<float> w(4);
  // A limit of 0 leaves no room for an iteration, so even an ordinary matrix must end in the
  // message. The text carries the suffix of the precision, _f here and _d below.
  EXPECT_EQ(raised_text([&] { jix::nr::svdcmp<float>(a.m(), 3, 3, w.data(), v.m(), 0); }),
            "svdcmp_f did not converge.");
  Mat<double> b = random_matrix<double>(3, 3, 9), vb(3, 3);
  // Comparisons with NaN are false, so a convergence test can never be met. The call must end with
  // the same message as an exhausted limit and must not loop.
  b(2, 2) = NAN;
  std::vector<double> wb(4);
  EXPECT_EQ(raised_text([&] { jix::nr::svdcmp<double>(b.m(), 3, 3, wb.data(), vb.m(), 30); }),
            "svdcmp_d did not converge.");
}

TEST(Hypot, SafeFromOverflow) {
  EXPECT_EQ(jix::nr::JIX_nr_Hypot<double>(3, 4), 5);
  EXPECT_EQ(jix::nr::JIX_nr_Hypot<double>(0, 0), 0);
  // The square of 1e30 is 1e60, far above the float maximum of about 3.4e38, so a plain sqrt(a * a
  // + b * b) in float would give infinity.
  EXPECT_NEAR(jix::nr::JIX_nr_Hypot<float>(1e30f, 1e30f), 1.41421356e30f, 1e24f);
  // The members agree with the pair; the float member squares the ratio in
  // single precision only, so it does not overflow either.
  EXPECT_EQ(jix::nr::JIX_nr_Hypot_d(-5, 12), 13);
  EXPECT_EQ(jix::nr::JIX_nr_Hypot_f(0, -2.5f), 2.5f);
  // The opposite end: 3e-30 squared is 9e-60, below the smallest float, so the naive form would
  // return 0.
  EXPECT_NEAR(jix::nr::JIX_nr_Hypot_f(3e-30f, 4e-30f), 5e-30f, 1e-35f);
}

// The complex arithmetic of the numerical routines against std::complex,
// including operands whose naive forms overflow.
TEST(NrComplex, MembersMatchReferenceArithmetic) {
  using namespace jix::nr;
  using C = JIX_nr_Complex<double>;
  const std::complex<double> a(3, -4), b(-1.5, 0.25);
  // The bound acts as an absolute one for results near zero and as a relative one for large
  // results.
  auto same = [](C z, std::complex<double> w) {
    EXPECT_NEAR(z.re, w.real(), 1e-13 * (1 + std::abs(w)));
    EXPECT_NEAR(z.im, w.imag(), 1e-13 * (1 + std::abs(w)));
  };
  const C ca = JIX_nr_ComplexMake_d(3, -4), cb = JIX_nr_ComplexMake_d(-1.5, 0.25);
  same(JIX_nr_ComplexAdd_d(ca, cb), a + b);
  same(JIX_nr_ComplexSub_d(ca, cb), a - b);
  same(JIX_nr_ComplexMul_d(ca, cb), a * b);
  same(JIX_nr_ComplexScale_d(-2, ca), -2.0 * a);
  // The divisor cb has the larger real part and ca the larger imaginary part, so this division and
  // the next take different scalings.
  same(JIX_nr_ComplexDiv_d(ca, cb), a / b);
  same(JIX_nr_ComplexDiv_d(cb, ca), b / a);  // the other branch of Smith's method
  EXPECT_EQ(JIX_nr_ComplexAbs_d(ca), 5);
  // Square roots in all four quadrants take the principal branch.
  for (std::complex<double> z : {a, b, std::conj(a), std::conj(b), std::complex<double>(-4, 0)})
    same(JIX_nr_ComplexSqrt_d(JIX_nr_ComplexMake_d(z.real(), z.imag())), std::sqrt(z));
  const C zero = JIX_nr_ComplexSqrt_d(JIX_nr_ComplexMake_d(0.0, 0.0));
  EXPECT_EQ(zero.re, 0);
  EXPECT_EQ(zero.im, 0);
  // Float members: no overflow in |z| or in the quotient of large values.
  const JIX_nr_Complex<float> big = JIX_nr_ComplexMake_f(3e30f, 4e30f);
  EXPECT_NEAR(JIX_nr_ComplexAbs_f(big), 5e30f, 1e25f);
  const JIX_nr_Complex<float> q = JIX_nr_ComplexDiv_f(big, big);
  EXPECT_NEAR(q.re, 1.0f, 1e-6f);
  EXPECT_NEAR(q.im, 0.0f, 1e-6f);
}

// ---- Eigen-systems ----

TYPED_TEST(Precision, SymmetricEigenSystemMatchesReference) {
  using T = TypeParam;
  const i64 n = 8;
  const double eps = sizeof(T) == 4 ? 1e-4 : 1e-12;
  Mat<T> r = random_matrix<T>(n, n, 21), a(n, n);
  // Adding the transpose makes a exactly symmetric, since r(i, j) + r(j, i) and r(j, i) + r(i, j)
  // round alike.
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) a(i, j) = r(i, j) + r(j, i);
  Mat<T> z = a;
  std::vector<T> d(n + 1), e(n + 1);
  // The order matters: tred2 reduces the matrix to diagonal d and off-diagonal e and leaves the
  // transformation in z. tqli then needs all three, and turns d into the eigenvalues and column k
  // of z into the eigenvector of d[k].
  jix::nr::tred2<T>(z.m(), n, d.data(), e.data());
  jix::nr::tqli<T>(d.data(), e.data(), n, z.m());
  for (i64 k = 1; k <= n; ++k)
    for (i64 i = 1; i <= n; ++i) {
      double s = 0;
      for (i64 j = 1; j <= n; ++j) s += double(a(i, j)) * double(z(j, k));
      // Checks A z = d z for each pair, which needs no reference and does not depend on the sign
      // or order of the vectors.
      EXPECT_NEAR(s, double(d[static_cast<size_t>(k)]) * double(z(i, k)), eps * 10);
    }
  std::vector<double> col(static_cast<size_t>(n * n)), ref(n), work(1000);
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) col[static_cast<size_t>((j - 1) * n + i - 1)] = double(a(i, j));
  const int in = static_cast<int>(n), lwork = 1000;
  int info = 0;
  dsyev_("N", "U", &in, col.data(), &in, ref.data(), work.data(), &lwork, &info);
  ASSERT_EQ(info, 0);
  std::vector<double> got(d.begin() + 1, d.end());
  // dsyev_ returns ascending eigenvalues and tqli gives no sorted order, so the values are sorted
  // before they are compared.
  std::sort(got.begin(), got.end());
  for (i64 k = 0; k < n; ++k) EXPECT_NEAR(got[static_cast<size_t>(k)], ref[static_cast<size_t>(k)], eps * 10);
  // Without vectors: the same eigenvalues.
  Mat<T> z2 = a;
  std::vector<T> d2(n + 1), e2(n + 1);
  jix::nr::tred2<T>(z2.m(), n, d2.data(), e2.data());
  jix::nr::tqli_novec<T>(d2.data(), e2.data(), n);
  // Sorting starts after the unused slot 0; otherwise its zero would mix with the eigenvalues. The
  // reference counts from 0, hence ref[k - 1].
  std::sort(d2.begin() + 1, d2.end());
  for (i64 k = 1; k <= n; ++k)
    EXPECT_NEAR(double(d2[static_cast<size_t>(k)]), ref[static_cast<size_t>(k - 1)], eps * 10);
}

TEST(Tqli, DocumentedTwoByTwo) {
  // Describes the matrix {2, 1; 1, 2}, with eigenvalues 1 and 3. The element linking rows 1 and 2
  // sits in e[2], and e[1] is unused.
  std::vector<double> d{0, 2, 2}, e{0, 0, 1};
  Mat<double> z(2, 2);
  // Starting from the identity makes the columns of z the eigenvectors of the tridiagonal matrix
  // itself, here (1, -1) / sqrt(2) for the eigenvalue 1.
  z.d = {1, 0, 0, 1};
  jix::nr::tqli<double>(d.data(), e.data(), 2, z.m());
  EXPECT_NEAR(d[1], 1, 1e-15);
  EXPECT_NEAR(d[2], 3, 1e-15);
  EXPECT_NEAR(z(1, 1), 1 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(z(2, 1), -1 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(z(1, 2), 1 / std::sqrt(2.0), 1e-15);
}

TYPED_TEST(Precision, GeneralEigenvaluesMatchReference) {
  using T = TypeParam;
  const i64 n = 7;
  const double eps = sizeof(T) == 4 ? 1e-4 : 1e-11;
  Mat<T> a0 = random_matrix<T>(n, n, 33);
  a0(1, 7) = static_cast<T>(1e3);  // badly scaled, so balancing matters
  Mat<T> a = a0;
  std::vector<T> wr(n + 1), wi(n + 1);
  jix::nr::balance<T>(a.m(), n);
  // Balancing multiplies row i by a factor and column i by its inverse, so the two cancel on the
  // diagonal. The comparison is exact because factors that are powers of two lose no digits.
  for (i64 i = 1; i <= n; ++i) EXPECT_EQ(a(i, i), a0(i, i));
  jix::nr::elmhes<T>(a.m(), n);
  // Row i keeps columns i - 1 and up: for i = 5, columns 1 to 3 are cleared and a(5, 4) stays as
  // the subdiagonal element.
  for (i64 i = 3; i <= n; ++i)
    for (i64 j = 1; j < i - 1; ++j) a(i, j) = 0;  // the multipliers are not part of the Hessenberg matrix
  jix::nr::hqr<T>(a.m(), n, wr.data(), wi.data());
  std::vector<double> col(static_cast<size_t>(n * n)), rr(n), ri(n), work(1000);
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) col[static_cast<size_t>((j - 1) * n + i - 1)] = double(a0(i, j));
  const int in = static_cast<int>(n), one = 1, lwork = 1000;
  int info = 0;
  double dummy = 0;
  dgeev_("N", "N", &in, col.data(), &in, rr.data(), ri.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
         &info);
  ASSERT_EQ(info, 0);
  using C = std::complex<double>;
  auto less = [](C x, C y) { return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag(); };
  std::vector<C> got, ref;
  for (i64 k = 1; k <= n; ++k) got.emplace_back(wr[static_cast<size_t>(k)], wi[static_cast<size_t>(k)]);
  for (i64 k = 0; k < n; ++k) ref.emplace_back(rr[static_cast<size_t>(k)], ri[static_cast<size_t>(k)]);
  // Match each reference value with the nearest one found.
  for (C r : ref) {
    // The two solvers return eigenvalues in different orders, and rounding can swap conjugate or
    // close values in a sort. Searching for the nearest value avoids any dependence on order.
    double best = 1e300;
    for (C g : got) best = std::min(best, std::abs(g - r));
    // The factor 1e3 follows the size of the large element a0(1, 7), giving 0.1 for float and 1e-8
    // for double.
    EXPECT_LT(best, eps * 1e3) << r;
  }
  (void)less;
}

TEST(Hqr, DocumentedCases) {
  Mat<double> a(2, 2);
  // A quarter turn has the characteristic polynomial x^2 + 1, so the eigenvalues are -i and i; the
  // test also fixes their order, negative imaginary part first.
  a.d = {0, -1, 1, 0};
  std::vector<double> wr(3), wi(3);
  jix::nr::hqr<double>(a.m(), 2, wr.data(), wi.data());
  EXPECT_EQ(wr[1], 0);
  EXPECT_EQ(wr[2], 0);
  EXPECT_EQ(wi[1], -1);
  EXPECT_EQ(wi[2], 1);
  Mat<double> u(3, 3);
  // The subdiagonal is already zero, so the eigenvalues are the diagonal elements and must stay in
  // their positions.
  u.d = {1, 5, 6, 0, 2, 7, 0, 0, 3};
  std::vector<double> ur(4), ui(4);
  jix::nr::hqr<double>(u.m(), 3, ur.data(), ui.data());
  EXPECT_EQ((std::vector<double>{ur[1], ur[2], ur[3]}), (std::vector<double>{1, 2, 3}));
}

// ---- Polynomial roots ----

TEST(Zroots, DocumentedCasesAndPolishing) {
  using C = jix::nr::JIX_nr_Complex<double>;
  // Coefficients start at index 0 with the constant term: 2 - 3x + x^2 = (x - 1)(x - 2). Roots
  // start at index 1, so degree 2 needs three slots in r.
  std::vector<C> a{{2, 0}, {-3, 0}, {1, 0}}, r(3);
  jix::nr::zroots<double>(a.data(), 2, r.data(), 1, 2e-6);
  EXPECT_NEAR(r[1].re, 1, 1e-14);
  EXPECT_NEAR(r[2].re, 2, 1e-14);
  EXPECT_EQ(r[1].im, 0);
  EXPECT_EQ(r[2].im, 0);
  // 1 + x^2 has the roots -i and i, whose real parts are both zero.
  std::vector<C> b{{1, 0}, {0, 0}, {1, 0}};
  jix::nr::zroots<double>(b.data(), 2, r.data(), 1, 2e-6);
  EXPECT_NEAR(r[1].im, -1, 1e-14);
  EXPECT_NEAR(r[2].im, 1, 1e-14);
  C x{0, 0};
  int its = 0;
  // For x - 2 the first step from 0 lands on the root 2, and the second pass finds the polynomial
  // zero there, so its is 2.
  std::vector<C> lin{{-2, 0}, {1, 0}};
  jix::nr::laguer<double>(lin.data(), 1, &x, &its);
  EXPECT_EQ(x.re, 2);
  EXPECT_EQ(its, 2);
}

TEST(Zroots, DegreeSixFromKnownRoots) {
  using C = std::complex<double>;
  // The complex roots come in conjugate pairs, so the coefficients multiply out to real numbers.
  const std::vector<C> roots{{-2, 0}, {-1, 1}, {-1, -1}, {0.5, 0}, {3, 2}, {3, -2}};
  std::vector<C> p{1};
  for (C r : roots) {
    std::vector<C> q(p.size() + 1);
    for (size_t k = 0; k < p.size(); ++k) {
      // Multiplies p by (x - r): each coefficient moves up one power and is also subtracted r
      // times in place. Starting from {1}, the root -2 gives {2, 1}, which is x + 2.
      q[k + 1] += p[k];
      q[k] -= r * p[k];
    }
    p = q;
  }
  std::vector<jix::nr::JIX_nr_Complex<double>> a, out(roots.size() + 1);
  for (C c : p) a.push_back({c.real(), c.imag()});
  jix::nr::zroots<double>(a.data(), static_cast<i64>(roots.size()), out.data(), 1, 2e-6);
  for (C r : roots) {
    double best = 1e300;
    for (size_t k = 1; k < out.size(); ++k) best = std::min(best, std::abs(C(out[k].re, out[k].im) - r));
    EXPECT_LT(best, 1e-10) << r;
  }
  // The roots must come back in order of increasing real part; equal real parts, as in a conjugate
  // pair, are allowed.
  for (size_t k = 2; k < out.size(); ++k) EXPECT_LE(out[k - 1].re, out[k].re);
}

// ---- Sparse matrices ----

TEST(Sparse, RowIndexedStorageOfTheExample) {
  Mat<double> a(3, 3);
  a.d = {1, 0, 2, 0, 3, 0, 4, 0, 5};
  std::vector<double> sa(7);
  std::vector<i64> ija(7);
  jix::nr::sprsin<double>(a.m(), 3, 1, 6, sa.data(), ija.data());
  // sa holds the diagonal 1, 3, 5, then an unused slot, then the off-diagonal elements 2 and 4 by
  // rows.
  EXPECT_EQ((std::vector<double>(sa.begin() + 1, sa.end())), (std::vector<double>{1, 3, 5, 0, 2, 4}));
  // ija[1..3] say where the off-diagonal elements of each row start and ija[4] is one past the
  // last. Row 2 runs from 6 to 6 and is empty; ija[5] = 3 and ija[6] = 1 are the columns of 2 and
  // 4. The first entry is n + 2 = 5, so the order can be read back from the storage.
  EXPECT_EQ((std::vector<i64>(ija.begin() + 1, ija.end())), (std::vector<i64>{5, 6, 6, 7, 3, 1}));
  // The value -9 marks slots that the transpose does not write; it must survive in the unused slot
  // 4.
  std::vector<double> sb(7, -9);
  std::vector<i64> ijb(7);
  jix::nr::sprstp<double>(sa.data(), ija.data(), sb.data(), ijb.data());
  EXPECT_EQ((std::vector<double>{sb[1], sb[2], sb[3], sb[5], sb[6]}), (std::vector<double>{1, 3, 5, 4, 2}));
  EXPECT_EQ(sb[4], -9);
  EXPECT_EQ((std::vector<i64>(ijb.begin() + 1, ijb.end())), (std::vector<i64>{5, 6, 6, 7, 3, 1}));
  // The matrix needs 3 diagonal slots, the spare one and 2 elements, 6 in all, so a limit of 5 is
  // one short.
  EXPECT_EQ(raised_text([&] { jix::nr::sprsin<double>(a.m(), 3, 1, 5, sa.data(), ija.data()); }),
            "sprsin: nmax too small.");
  std::vector<double> x{0, 1, 1, 1}, b(4);
  // ija[1] = 5 stands for order 3, while the call passes 2.
  EXPECT_EQ(raised_text([&] { jix::nr::sprsax<double>(sa.data(), ija.data(), x.data(), b.data(), 2); }),
            "sprsax: mismatched vector and matrix.");
}

// A random sparse n x n matrix, dense and stored, with several elements per
// column so the transpose's sort sees equal keys.
struct SparseCase {
  Mat<double> full;
  std::vector<double> sa;
  std::vector<i64> ija;
  // diag shifts the diagonal: 0 leaves it in [-1, 1) and 8 puts it in [7, 9). An off-diagonal
  // element is kept when a first draw exceeds 0.4, about 30 percent of the time, and its value
  // comes from a second draw.
  explicit SparseCase(i64 n, unsigned seed, double diag) : full(n, n) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (i64 i = 1; i <= n; ++i)
      for (i64 j = 1; j <= n; ++j) full(i, j) = i == j ? diag + u(gen) : (u(gen) > 0.4 ? u(gen) : 0);
    // A full matrix needs n diagonal slots, one spare and n * (n - 1) elements, which is n * n +
    // 1, plus the unused slot 0. For n = 20 that is 402 slots and a limit of 401.
    sa.assign(static_cast<size_t>(n * n + 2), 0);
    ija.assign(sa.size(), 0);
    jix::nr::sprsin<double>(full.m(), n, 1e-300, n * n + 1, sa.data(), ija.data());
  }
};

TEST(Sparse, ProductsTransposeAndExpansionAgreeWithDense) {
  const i64 n = 20;
  SparseCase a(n, 41, 0), b(n, 42, 0);
  std::vector<double> x(n + 1), y(n + 1), yt(n + 1);
  for (i64 i = 1; i <= n; ++i) x[i] = std::sin(double(i));
  jix::nr::sprsax<double>(a.sa.data(), a.ija.data(), x.data(), y.data(), n);
  jix::nr::sprstx<double>(a.sa.data(), a.ija.data(), x.data(), yt.data(), n);
  for (i64 i = 1; i <= n; ++i) {
    double s = 0, st = 0;
    for (i64 j = 1; j <= n; ++j) {
      // s uses row i and st uses column i of the same dense matrix, matching the product with A
      // and the product with its transpose.
      s += a.full(i, j) * x[j];
      st += a.full(j, i) * x[j];
    }
    EXPECT_NEAR(y[i], s, 1e-13);
    EXPECT_NEAR(yt[i], st, 1e-13);
  }
  // Transpose, then expand.
  std::vector<double> sb(a.sa.size());
  std::vector<i64> ijb(a.ija.size());
  jix::nr::sprstp<double>(a.sa.data(), a.ija.data(), sb.data(), ijb.data());
  Mat<double> back(n, n);
  jix::nr::fulstr<double>(sb.data(), ijb.data(), back.m());
  // The transpose moves values without arithmetic, so the comparison can be exact.
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) EXPECT_EQ(back(i, j), a.full(j, i));
  // C = A * B^T through the product kernel.
  std::vector<double> sc(static_cast<size_t>(n * n + n + 2));
  std::vector<i64> ijc(sc.size());
  jix::nr::sprstm<double>(a.sa.data(), a.ija.data(), b.sa.data(), b.ija.data(), 0, n * n + n + 1, sc.data(),
                          ijc.data());
  Mat<double> c(n, n);
  jix::nr::fulstr<double>(sc.data(), ijc.data(), c.m());
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = 1; j <= n; ++j) {
      double s = 0;
      // Both factors are read along their rows, which is why the kernel can take B in its row
      // storage and yield A times B^T.
      for (i64 k = 1; k <= n; ++k) s += a.full(i, k) * b.full(j, k);
      EXPECT_NEAR(c(i, j), s, 1e-13);
    }
}

TYPED_TEST(Precision, BiconjugateGradientSolvesDominantSystem) {
  using T = TypeParam;
  const i64 n = 30;
  SparseCase a(n, 51, 8);
  // Only the values are narrowed to T; the index array is the same for both precisions.
  std::vector<T> sa(a.sa.begin(), a.sa.end());
  std::vector<T> b(n + 1), x(n + 1, 0);
  for (i64 i = 1; i <= n; ++i) b[static_cast<size_t>(i)] = static_cast<T>(i);
  for (int itol = 1; itol <= 4; ++itol) {
    // Starting again from zero makes each convergence criterion solve the system by itself instead
    // of inheriting the previous solution.
    std::fill(x.begin(), x.end(), T(0));
    int iter = 0;
    T err = 0;
    jix::nr::linbcg<T>(sa.data(), a.ija.data(), n, b.data(), x.data(), itol,
                       static_cast<T>(sizeof(T) == 4 ? 1e-6 : 1e-12), 1000, &iter, &err);
    for (i64 i = 1; i <= n; ++i) {
      double s = 0;
      for (i64 j = 1; j <= n; ++j) s += a.full(i, j) * double(x[static_cast<size_t>(j)]);
      EXPECT_NEAR(s, double(i), sizeof(T) == 4 ? 1e-3 : 1e-9) << "itol " << itol;
    }
  }
  int iter = 0;
  T err = 0;
  // With tolerance 0 and limit 0 the routine still performs one iteration and returns without
  // raising.
  jix::nr::linbcg<T>(sa.data(), a.ija.data(), n, b.data(), x.data(), 2, 0, 0, &iter, &err);
  EXPECT_EQ(iter, 1);
  EXPECT_EQ(
      raised_text([&] { jix::nr::linbcg<T>(sa.data(), a.ija.data(), n, b.data(), x.data(), 5, 0, 0, &iter, &err); }),
      "illegal itol in linbcg.");
}

// ---- Machine parameters, beta, Legendre ----

TEST(Machar, IeeeSingleAndDouble) {
  jix::nr::MacharResult<float> f{};
  jix::nr::MacharResult<double> d{};
  jix::nr::machar(&f);
  jix::nr::machar(&d);
  EXPECT_EQ((std::vector<int>{f.ibeta, f.it, f.irnd, f.ngrd, f.machep, f.negep, f.iexp, f.minexp, f.maxexp}),
            (std::vector<int>{2, 24, 5, 0, -23, -24, 8, -126, 128}));
  // The floating values follow from the integers above: eps is 2^machep, epsneg is 2^negep and
  // xmin is 2^minexp, the smallest normal number. xmax is just below 2^maxexp.
  EXPECT_EQ(f.eps, std::ldexp(1.0f, -23));
  EXPECT_EQ(f.epsneg, std::ldexp(1.0f, -24));
  EXPECT_EQ(f.xmin, std::ldexp(1.0f, -126));
  EXPECT_EQ(f.xmax, 3.40282347e38f);
  EXPECT_EQ((std::vector<int>{d.ibeta, d.it, d.irnd, d.ngrd, d.machep, d.negep, d.iexp, d.minexp, d.maxexp}),
            (std::vector<int>{2, 53, 5, 0, -52, -53, 11, -1022, 1024}));
  EXPECT_EQ(d.eps, 2.220446049250313e-16);
  EXPECT_EQ(d.xmin, 2.2250738585072014e-308);
  EXPECT_EQ(d.xmax, 1.7976931348623157e+308);
}

TEST(SpecialFunctions, BetaAndLegendreValuesAndErrors) {
  EXPECT_NEAR(jix::nr::beta_d(1, 1), 1, 1e-10);
  // B(2, 3) = 1! * 2! / 4! = 2 / 24 = 1/12.
  EXPECT_NEAR(jix::nr::beta_d(2, 3), 1.0 / 12, 1e-10);
  EXPECT_NEAR(jix::nr::beta_f(2, 3), 1.0f / 12, 1e-6f);
  const double x = 0.3, s = std::sqrt(1 - x * x);
  struct Case {
    int l, m;
    double want;
  };
  // The value -s for l = m = 1 fixes the sign convention with the factor (-1)^m. The negative
  // order follows from it: -(0! / 2!) * (-s) = s / 2.
  for (const Case &c : {Case{0, 0, 1}, Case{1, 0, x}, Case{1, 1, -s}, Case{1, -1, s / 2},
                        Case{2, 0, 0.5 * (3 * x * x - 1)}, Case{3, 2, 15 * x * (1 - x * x)}})
    EXPECT_NEAR(jix::nr::legendre_d(c.l, c.m, x), c.want, 1e-14) << c.l << " " << c.m;
  // (3 * 0.25 - 1) / 2 = -0.125 has an exact binary form, so no tolerance is needed.
  EXPECT_EQ(jix::nr::legendre_d(2, 0, 0.5), -0.125);
  EXPECT_EQ(jix::nr::legendre_d(2, 0, 1), 1);
  EXPECT_EQ(raised_text([] { jix::nr::legendre_d(-1, 0, 0); }), "Argument L must be greater than or equal to zero.");
  EXPECT_EQ(raised_text([] { jix::nr::legendre_d(2, 3, 0); }), "Argument M must be in the range [-L, L].");
  EXPECT_EQ(raised_text([] { jix::nr::legendre_d(2, -3, 0); }), "Argument M must be in the range [-L, L].");
  // The argument rounds to 1 + 2^-23, the next float above 1, and so lies just outside [-1, 1].
  EXPECT_NE(raised_text([] { jix::nr::legendre_f(1, 0, 1.0000001f); }), "");
}

// ---- Index-ranged vectors and matrices ----

TEST(IndexRanged, BoundsSpareSlotsViewsAndErrors) {
  EXPECT_EQ(raised_text([] { vector(1, 0); }), "Illegal subscript range in vector().");
  EXPECT_EQ(raised_text([] { JIX_nr_dmatrix(2, 1, 1, 1); }), "Illegal subscript range in JIX_nr_matrix().");
  // A range of one element, where index 3 is valid and index 2 is the extra slot below the lower
  // bound.
  float *v = vector(3, 3);
  v[2] = 1;  // the spare slot
  v[3] = 2;
  // The upper bound differs from the one used for allocation, so the release must not depend on
  // it; the lower bound has to match.
  free_vector(v, 3, 99);
  // Both ranges include indices below 1. The fill 3 * i + j + 1 numbers the elements from 0 at
  // m[0][-1] to 8 at m[2][1].
  double **m = JIX_nr_dmatrix(0, 2, -1, 1);
  for (int i = 0; i <= 2; ++i)
    for (int j = -1; j <= 1; ++j) m[i][j] = 3 * i + j + 1;
  EXPECT_EQ(&m[2][1] - &m[0][-1], 8);  // nine elements in row order
  JIX_nr_free_dmatrix(m, 0, 2, -1, 1);
  float d[6] = {0, 1, 2, 3, 4, 5};
  // The view shares storage with d instead of copying it: c[i][j] is d[(i - 1) * 3 + j - 1], so
  // writing c[2][2] changes d[4].
  float **c = convert_matrix(d, 1, 2, 1, 3);
  EXPECT_EQ(c[1][1], 0);
  EXPECT_EQ(c[1][3], 2);
  EXPECT_EQ(c[2][1], 3);
  c[2][2] = 40;
  EXPECT_EQ(d[4], 40);
  // d is a local array, so this may release the row pointers but not the elements.
  free_convert_matrix(c, 1, 2, 1, 3);
  // The empty row range 1..0 must be rejected by the bounds alone, whatever the type and data
  // arguments are.
  EXPECT_EQ(raised_text([&] { JIX_nr_convert_matrix(JIX_TYP_DOUBLE, d, 1, 0, 1, 1); }),
            "Illegal subscript range in JIX_nr_convert_matrix().");
}

}  // namespace
