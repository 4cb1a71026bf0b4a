// The complex LU and Cholesky, semidefinite Cholesky, QR, singular value
// decomposition and band / coordinate norm exports of the math library
// against the numpy / scipy table of oracle/linsys_factor_oracle.py, with
// the factors rebuilt from what the exports return.
#include <algorithm>
#include <complex>

#include "numlib_support.hpp"

namespace {

#include "oracle/linsys_factor_oracle_table.inc"

using numtest::List;
using cd = std::complex<double>;
using cf = std::complex<float>;

using numtest::words::code_of;

using numtest::words::ptr;
jixnum_word null_ptr() { return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0); }
using numtest::words::I;

// A complex vector of T from interleaved pairs; a real one from values.
template <class T, size_t N> std::vector<T> vec(const double (&v)[N]) {
  std::vector<T> out;
  if constexpr (std::is_same_v<T, cd> || std::is_same_v<T, cf>) {
    static_assert(N % 2 == 0, "complex data come in pairs");
    using R = typename T::value_type;
    for (size_t i = 0; i < N; i += 2) out.push_back(T(static_cast<R>(v[i]), static_cast<R>(v[i + 1])));
  } else {
    for (size_t i = 0; i < N; ++i) out.push_back(static_cast<T>(v[i]));
  }
  return out;
}

// Largest |got - want| over the largest |want|.
template <class T, class U> double rel_error(const std::vector<T> &got, const std::vector<U> &want) {
  double err = 0, scale = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, static_cast<double>(std::abs(static_cast<cd>(got[i]) - static_cast<cd>(want[i]))));
    scale = std::max(scale, static_cast<double>(std::abs(static_cast<cd>(want[i]))));
  }
  return err / scale;
}

// C = A (m x k) * B (k x n), row order.
template <class T> std::vector<T> matmul(const std::vector<T> &a, const std::vector<T> &b, int m, int k, int n) {
  std::vector<T> c(static_cast<size_t>(m * n), T(0));
  for (int i = 0; i < m; ++i)
    for (int l = 0; l < k; ++l)
      for (int j = 0; j < n; ++j) c[i * n + j] += a[i * k + l] * b[l * n + j];
  return c;
}

template <class T> T conj_of(T v) {
  if constexpr (std::is_same_v<T, cd> || std::is_same_v<T, cf>)
    return std::conj(v);
  else
    return v;
}

// The conjugate transpose of an m x n matrix.
template <class T> std::vector<T> adjoint(const std::vector<T> &a, int m, int n) {
  std::vector<T> t(static_cast<size_t>(m * n));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) t[j * m + i] = conj_of(a[i * n + j]);
  return t;
}

class DenseFactor : public numtest::NumlibTest {};

// Complex LU: solve, conjugate-transposed solve, inverse, condition
// estimate, factor then solve with the factor; double and single.
template <class T> void complex_lu(jixnum_export fn, double tol) {
  using R = typename T::value_type;
  const int n = 4;
  auto a = vec<T>(kCluA), b = vec<T>(kCluB);
  std::vector<T> x(n), xh(n), inv(n * n), factor(n * n), y(n);
  std::vector<R> rc(1);
  std::vector<int32_t> piv(n);
  {
    List l;
    l.fixed(I(n)).fixed(ptr(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x)).opt(I(10270)).opt(ptr(rc));
    l.opt(I(10153)).opt(ptr(inv));
    numtest::call(fn, l);
  }
  EXPECT_LE(rel_error(x, vec<cd>(kCluX)), tol);
  EXPECT_LE(rel_error(inv, vec<cd>(kCluInv)), tol);
  EXPECT_GT(rc[0], kCluRcond / 3);
  EXPECT_LT(rc[0], kCluRcond * 3);
  {
    List l;
    l.fixed(I(n)).fixed(ptr(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(xh)).opt(I(10001));
    numtest::call(fn, l);
  }
  EXPECT_LE(rel_error(xh, vec<cd>(kCluXh)), tol) << "conjugate-transposed";
  {
    List l;
    l.fixed(I(n)).fixed(ptr(a)).fixed(null_ptr()).opt(I(10006)).opt(I(10151)).opt(ptr(piv)).opt(ptr(factor));
    numtest::call(fn, l);
    List s;
    s.fixed(I(n)).fixed(null_ptr()).fixed(ptr(b)).opt(I(10260)).opt(ptr(y)).opt(I(10007)).opt(I(10151));
    s.opt(ptr(piv)).opt(ptr(factor));
    numtest::call(fn, s);
  }
  EXPECT_LE(rel_error(y, vec<cd>(kCluX)), tol) << "given factor";
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(DenseFactor, ComplexLuAgreesWithNumpy) {
  complex_lu<cd>(imsl_20011, 1e-13);
  complex_lu<cf>(imsl_20010, 1e-5);
}

TEST_F(DenseFactor, ComplexSingularMatrixIsFatal1004) {
  std::vector<cd> a = {{1, 1}, {2, 2}, {2, 2}, {4, 4}}, b = {{1, 0}, {1, 0}}, x = {{-3, 0}, {-3, 0}};
  List l;
  l.fixed(I(2)).fixed(ptr(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
  numtest::call(imsl_20011, l);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 1004);
  EXPECT_EQ(x[0], cd(-3, 0));
}

// Hermitian Cholesky: solution, inverse and the upper factor of scipy;
// an indefinite Hermitian matrix is the fatal error 1018.
TEST_F(DenseFactor, HermitianCholeskyAgreesWithScipy) {
  const int n = 4;
  auto a = vec<cd>(kChA);
  auto b = vec<cd>(kCluB);
  std::vector<cd> x(n), inv(n * n), f(n * n);
  List l;
  l.fixed(I(n)).fixed(ptr(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x)).opt(I(10153)).opt(ptr(inv));
  l.opt(I(10151)).opt(ptr(f));
  numtest::call(imsl_20005, l);
  EXPECT_LE(rel_error(x, vec<cd>(kChX)), 1e-13);
  EXPECT_LE(rel_error(inv, vec<cd>(kChInv)), 1e-13);
  EXPECT_LE(rel_error(f, vec<cd>(kChR)), 1e-13);
  auto af = vec<cf>(kChA), bf = vec<cf>(kCluB);
  std::vector<cf> xf(n);
  List s;
  s.fixed(I(n)).fixed(ptr(af)).fixed(ptr(bf)).opt(I(10260)).opt(ptr(xf));
  numtest::call(imsl_20004, s);
  EXPECT_LE(rel_error(xf, vec<cd>(kChX)), 1e-5);
  EXPECT_TRUE(numtest::reports().empty());
  std::vector<cd> bad = {{1, 0}, {0, 2}, {0, -2}, {1, 0}}, b2 = {{1, 0}, {1, 0}}, x2(2);
  List il;
  il.fixed(I(2)).fixed(ptr(bad)).fixed(ptr(b2)).opt(I(10260)).opt(ptr(x2));
  numtest::call(imsl_20005, il);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 1018);
}

// Semidefinite Cholesky of a rank-3 matrix of order 5: upper factor with
// R^T R = A, rank = nonzero diagonal elements, A x = b for b in the range,
// the same with the factor given; an indefinite matrix is fatal 1049.
TEST_F(DenseFactor, SemidefiniteCholeskyFindsTheRank) {
  const int n = 5;
  auto a = vec<double>(kSdA), b = vec<double>(kSdB);
  std::vector<double> f(n * n, -7), x(n), y(n), rc(1, -1);
  List l;
  l.fixed(I(n)).fixed(ptr(a)).fixed(null_ptr()).opt(I(10006)).opt(I(10151)).opt(ptr(f)).opt(I(10270)).opt(ptr(rc));
  numtest::call(imsl_20009, l);
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  int rank = 0;
  for (int i = 0; i < n; ++i) {
    rank += f[i * n + i] != 0;
    for (int j = 0; j < i; ++j) EXPECT_EQ(f[i * n + j], 0.0);
  }
  EXPECT_EQ(rank, kSdRank);
  EXPECT_EQ(rc[0], 0.0);
  std::vector<double> rtr(n * n, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) rtr[i * n + j] += f[k * n + i] * f[k * n + j];
  EXPECT_LE(rel_error(rtr, a), 1e-12);
  for (bool given : {false, true}) {
    List s;
    s.fixed(I(n)).fixed(given ? null_ptr() : ptr(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
    if (given) s.opt(I(10007)).opt(I(10151)).opt(ptr(f));
    numtest::call(imsl_20009, s);
    EXPECT_LE(rel_error(matmul(a, x, n, n, 1), b), 1e-9) << "given " << given;
  }
  auto af = vec<float>(kSdA), bf = vec<float>(kSdB);
  std::vector<float> xf(n);
  List sf;
  sf.fixed(I(n)).fixed(ptr(af)).fixed(ptr(bf)).opt(I(10260)).opt(ptr(xf));
  numtest::call(imsl_20008, sf);
  EXPECT_LE(rel_error(matmul(af, xf, n, n, 1), bf), 2e-3);
  EXPECT_TRUE(numtest::reports().empty());
  const std::vector<std::vector<double>> indefinite = {
      {1, 0, 0, -1},        // negative pivot
      {1, 1, 1, 1 - 1e-3},  // negative after the first step
      {0, 1, 1, 1},         // zero pivot whose row does not vanish
  };
  for (const auto &m : indefinite) {
    numtest::reports().clear();
    std::vector<double> mm = m, bb = {1, 1}, xx = {9, 9};
    List il;
    il.fixed(I(2)).fixed(ptr(mm)).fixed(ptr(bb)).opt(I(10260)).opt(ptr(xx));
    numtest::call(imsl_20009, il);
    ASSERT_EQ(numtest::reports().size(), 1u) << m[3];
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
    EXPECT_EQ(numtest::reports()[0].code, 1049);
    EXPECT_EQ(xx[0], 9.0);
  }
}

// QR: A P = Q R with Q orthogonal, the least-squares solution and residual
// of numpy's lstsq for full rank; for the rank-deficient matrix the same
// residual norm and |diag R| of scipy's pivoted QR; a factor made first
// and given later solves the same.
TEST_F(DenseFactor, QrLeastSquaresAgreesWithNumpy) {
  const int m = 6, n = 4;
  for (bool deficient : {false, true}) {
    auto a = deficient ? vec<double>(kQrDefA) : vec<double>(kQrA);
    auto b = vec<double>(kQrB);
    std::vector<double> x(n), q(m * m), r(m * n), res(m), f(m * n), aux(n);
    std::vector<int32_t> piv(n), pivot_on(n, 0);
    List l;
    l.fixed(I(m)).fixed(I(n)).fixed(ptr(a)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
    l.opt(I(11002)).opt(ptr(q)).opt(ptr(r)).opt(I(10173)).opt(ptr(res)).opt(I(10151)).opt(ptr(piv)).opt(ptr(f));
    l.opt(I(10171)).opt(ptr(aux));
    if (deficient) l.opt(I(10178)).opt(ptr(pivot_on));
    numtest::call(imsl_20013, l);
    ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
    // Q^T Q = I and Q R = A P.
    std::vector<double> qtq = matmul(adjoint(q, m, m), q, m, m, m), eye(m * m, 0), qr = matmul(q, r, m, m, n),
                        ap(m * n);
    for (int i = 0; i < m; ++i) eye[i * m + i] = 1;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) ap[i * n + j] = a[i * n + piv[j] - 1];
    EXPECT_LE(rel_error(qtq, eye), 1e-14);
    EXPECT_LE(rel_error(qr, ap), 1e-14);
    std::vector<double> ax = matmul(a, x, m, n, 1), want_res(m);
    for (int i = 0; i < m; ++i) want_res[i] = b[i] - ax[i];
    EXPECT_LE(rel_error(res, want_res), 1e-12);
    if (!deficient) {
      for (int j = 0; j < n; ++j) EXPECT_EQ(piv[j], j + 1);  // no pivoting without 10178
      EXPECT_LE(rel_error(x, vec<double>(kQrX)), 1e-13);
      EXPECT_LE(rel_error(res, vec<double>(kQrRes)), 1e-12);
    } else {
      std::vector<double> d(n);
      for (int j = 0; j < n; ++j) d[j] = std::fabs(r[j * n + j]);
      EXPECT_LE(rel_error(d, vec<double>(kQrDefAbsDiag)), 1e-12);
      double got = 0, want = 0;
      for (int i = 0; i < m; ++i) got += res[i] * res[i], want += kQrDefRes[i] * kQrDefRes[i];
      EXPECT_NEAR(got, want, 1e-12 * want);
      int zeros = 0;
      for (double v : x) zeros += v == 0.0;
      EXPECT_EQ(zeros, n - kQrDefRank);  // the basic solution
    }
    // The given factor solves the same.
    std::vector<double> y(n), q2(m * m), r2(m * n);
    List s;
    s.fixed(I(m)).fixed(I(n)).fixed(null_ptr()).fixed(ptr(b)).opt(I(10260)).opt(ptr(y));
    s.opt(I(11002)).opt(ptr(q2)).opt(ptr(r2)).opt(I(10007)).opt(I(10151)).opt(ptr(piv)).opt(ptr(f));
    s.opt(I(10171)).opt(ptr(aux));
    numtest::call(imsl_20013, s);
    EXPECT_EQ(y, x);
    EXPECT_EQ(r2, r);
  }
  // Single precision, and an underdetermined 3 x 5 system solved exactly.
  auto af = vec<float>(kQrA), bf = vec<float>(kQrB);
  std::vector<float> xf(n), qf(m * m), rf(m * n);
  List lf;
  lf.fixed(I(m)).fixed(I(n)).fixed(ptr(af)).fixed(ptr(bf)).opt(I(10260)).opt(ptr(xf));
  lf.opt(I(11002)).opt(ptr(qf)).opt(ptr(rf));
  numtest::call(imsl_20012, lf);
  EXPECT_LE(rel_error(xf, vec<double>(kQrX)), 1e-5);
  std::vector<double> wide(kQrA, kQrA + 15), bw = {1, 2, 3}, xw(5), qw(9), rw(15);
  std::vector<int32_t> free_cols(5, 0);
  List lw;
  lw.fixed(I(3)).fixed(I(5)).fixed(ptr(wide)).fixed(ptr(bw)).opt(I(10260)).opt(ptr(xw));
  lw.opt(I(11002)).opt(ptr(qw)).opt(ptr(rw)).opt(I(10178)).opt(ptr(free_cols));
  numtest::call(imsl_20013, lw);
  EXPECT_LE(rel_error(matmul(wide, xw, 3, 5, 1), bw), 1e-13);
  EXPECT_TRUE(numtest::reports().empty());
}

// SVD: singular values, A = U diag(s) V^H, the generalised inverse of
// numpy's pinv over the values above the tolerance; real and complex.
template <class T, class W>
void svd_case(jixnum_export fn, int m, int n, std::vector<T> a, const std::vector<double> &want_s,
              const std::vector<W> &want_pinv, double tol) {
  using R =
      typename std::conditional_t<std::is_same_v<T, cd> || std::is_same_v<T, cf>, T, std::complex<T>>::value_type;
  const int k = std::min(m, n);
  std::vector<R> s(k), rel = {static_cast<R>(tol * 100)};
  std::vector<T> u(m * k), v(n * k), pinv(n * m);
  List l;
  l.fixed(I(m)).fixed(I(n)).fixed(ptr(a)).opt(I(10260)).opt(ptr(s)).opt(I(11001)).opt(ptr(u)).opt(ptr(v));
  l.opt(I(10203)).opt(ptr(rel)).opt(I(10153)).opt(ptr(pinv));
  numtest::call(fn, l);
  ASSERT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  EXPECT_LE(rel_error(s, want_s), tol);
  EXPECT_LE(rel_error(pinv, want_pinv), tol * 100);
  std::vector<T> us(u);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < k; ++j) us[i * k + j] *= s[j];
  EXPECT_LE(rel_error(matmul(us, adjoint(v, n, k), m, k, n), a), tol);
}

TEST_F(DenseFactor, SvdAgreesWithNumpy) {
  svd_case<double>(imsl_20019, 5, 3, vec<double>(kSvA), vec<double>(kSvS), vec<double>(kSvPinv), 1e-13);
  svd_case<float>(imsl_20018, 5, 3, vec<float>(kSvA), vec<double>(kSvS), vec<double>(kSvPinv), 1e-5);
  svd_case<cd>(imsl_20021, 3, 4, vec<cd>(kSvcA), vec<double>(kSvcS), vec<cd>(kSvcPinv), 1e-13);
  svd_case<cf>(imsl_20020, 3, 4, vec<cf>(kSvcA), vec<double>(kSvcS), vec<cd>(kSvcPinv), 1e-5);
}

// Band and coordinate norms against numpy on the dense matrix, with
// symmetric storage; an element outside the matrix is refused.
TEST_F(DenseFactor, BandAndCoordinateNormsAgreeWithNumpy) {
  const int64_t codes[3] = {10323, 10324, 0};
  auto band = vec<double>(kBandA);
  auto bandf = vec<float>(kBandA);
  struct Elem {
    int64_t row, col;
    double val;
  };
  struct ElemF {
    int64_t row, col;
    float val;
  };
  std::vector<Elem> el;
  std::vector<ElemF> elf;
  for (size_t e = 0; e < std::size(kCoVals); ++e) {
    el.push_back({kCoRows[e], kCoCols[e], kCoVals[e]});
    elf.push_back({kCoRows[e], kCoCols[e], static_cast<float>(kCoVals[e])});
  }
  static_assert(sizeof(Elem) == 24 && sizeof(ElemF) == 24);
  for (int c = 0; c < 3; ++c)
    for (bool sym : {false, true}) {
      List l, lf;
      l.fixed(I(6)).fixed(I(1)).fixed(I(2)).fixed(ptr(band));
      lf.fixed(I(6)).fixed(I(1)).fixed(I(2)).fixed(ptr(bandf));
      if (sym) l.opt(I(11150)), lf.opt(I(11150));
      if (codes[c]) l.opt(I(codes[c])), lf.opt(I(codes[c]));
      const double want = sym ? kBandSymNorms[c] : kBandNorms[c];
      EXPECT_NEAR(numtest::call(imsl_20486, l).v.d, want, 1e-14 * want) << c << sym;
      EXPECT_NEAR(numtest::call(imsl_20485, lf).v.f, want, 1e-5 * want) << c << sym;
    }
  for (int c = 0; c < 3; ++c) {
    List l, lf;
    l.fixed(I(4)).fixed(jixnum_ptr(el.data(), JIXNUM_T_STRUCT, 7)).fixed(I(5)).fixed(I(7));
    lf.fixed(I(4)).fixed(jixnum_ptr(elf.data(), JIXNUM_T_STRUCT, 7)).fixed(I(5)).fixed(I(7));
    if (codes[c]) l.opt(I(codes[c])), lf.opt(I(codes[c]));
    EXPECT_NEAR(numtest::call(imsl_20484, l).v.d, kCoNorms[c], 1e-14 * kCoNorms[c]) << c;
    EXPECT_NEAR(numtest::call(imsl_20483, lf).v.f, kCoNorms[c], 1e-5 * kCoNorms[c]) << c;
  }
  // Symmetric storage: (0, 1) = 2 stands for (1, 0) too.
  std::vector<Elem> s = {{0, 0, 1}, {0, 1, 2}, {1, 1, -3}};
  List ls;
  ls.fixed(I(2)).fixed(jixnum_ptr(s.data(), JIXNUM_T_STRUCT, 3)).fixed(I(2)).fixed(I(3)).opt(I(11150)).opt(I(10323));
  EXPECT_EQ(numtest::call(imsl_20484, ls).v.d, 5.0);
  EXPECT_TRUE(numtest::reports().empty());
  el[2].row = 4;
  List bad;
  bad.fixed(I(4)).fixed(jixnum_ptr(el.data(), JIXNUM_T_STRUCT, 7)).fixed(I(5)).fixed(I(7));
  EXPECT_TRUE(std::isnan(numtest::call(imsl_20484, bad).v.d));
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_TERMINAL);
}

}  // namespace
