// The dense LU and matrix-norm exports of the math library against the
// numpy / scipy table of oracle/linsys_oracle.py: solve, transposed solve,
// factor then solve with the factor, inverse only, condition estimate and
// the three norms, in double and single precision; a singular matrix is the
// fatal error 1004.
#include <algorithm>

#include "numlib_support.hpp"

namespace {

using numtest::List;

// One reference case of order n, at most 8. The arrays have room for the largest order, but a
// smaller case packs its matrix into the first n * n elements, so row i starts at i * n and not at
// i * 8. x answers the plain system and xt the transposed one, both for the same b.
struct LinsysRow {
  int n;
  double a[64], b[8], x[8], xt[8], inv[64];
  double rcond, one, inf, fro;
};

const LinsysRow kRows[] = {
#include "oracle/linsys_oracle_table.inc"
};

class DenseLu : public numtest::NumlibTest {};

// The type tag comes from the element size, so T must be float or double. The word carries the
// vector's own storage and length: the vector has to outlive the call and must not be resized in
// between.
template <class T> jixnum_word ptr(std::vector<T> &v) {
  return jixnum_ptr(v.data(), sizeof(T) == 4 ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, static_cast<int64_t>(v.size()));
}

// Stands for an absent matrix or right-hand side in a fixed position, which still has to be filled
// to keep the argument order.
jixnum_word null_ptr() { return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0); }

// Largest |got - want| over the largest |want|.
template <class T> double rel_error(const std::vector<T> &got, const double *want, int n) {
  double err = 0, scale = 0;
  for (int i = 0; i < n; ++i) {
    err = std::max(err, std::fabs(static_cast<double>(got[i]) - want[i]));
    scale = std::max(scale, std::fabs(want[i]));
  }
  // want needs a nonzero element among its first n, or the scale is zero.
  return err / scale;
}

template <class T> void check_row(const LinsysRow &r, jixnum_export lu, jixnum_export norm, double eps) {
  const int n = r.n;
  // The error of a solution grows with the condition number, hence the division by rcond. With eps
  // 1.2e-16, n = 2 and rcond 0.5 the tolerance is 9.6e-15.
  const double tol = 20 * eps * n / r.rcond;
  std::vector<T> a(r.a, r.a + n * n), b(r.b, r.b + n), x(n), xt(n), inv(n * n), rc(1);
  {
    List l;
    l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(ptr(b));
    l.opt(jixnum_int(10260)).opt(ptr(x)).opt(jixnum_int(10270)).opt(ptr(rc));
    numtest::call(lu, l);
    EXPECT_LE(rel_error(x, r.x, n), tol) << "solve, n = " << n;
    // An estimate: within a factor of 3 of numpy's exact value.
    EXPECT_GT(rc[0], r.rcond / 3) << n;
    EXPECT_LT(rc[0], r.rcond * 3) << n;
  }
  {
    List l;
    l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(ptr(b));
    l.opt(jixnum_int(10260)).opt(ptr(xt)).opt(jixnum_int(10001));
    numtest::call(lu, l);
    EXPECT_LE(rel_error(xt, r.xt, n), tol) << "transposed, n = " << n;
  }
  // Factor only, then solve with the factor and no matrix.
  std::vector<T> factor(n * n, T(-7)), y(n);
  std::vector<int32_t> piv(n, -1);
  // The same pivot word serves the factor call, which fills it, and the later solve, which reads
  // it.
  const jixnum_word pw = jixnum_ptr(piv.data(), JIXNUM_T_LONG, n);
  {
    List l;
    l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(null_ptr());
    l.opt(jixnum_int(10006)).opt(jixnum_int(10151)).opt(pw).opt(ptr(factor));
    numtest::call(lu, l);
    // Pivots are row numbers counted from 1, not 0.
    EXPECT_TRUE(std::all_of(piv.begin(), piv.end(), [n](int32_t p) { return p >= 1 && p <= n; }));
  }
  {
    List l;
    l.fixed(jixnum_int(n)).fixed(null_ptr()).fixed(ptr(b));
    // With 10007 the pivots and factor after 10151 are input. The matrix is null, so y can only
    // come from the factor made in the block before.
    l.opt(jixnum_int(10260)).opt(ptr(y)).opt(jixnum_int(10007)).opt(jixnum_int(10151)).opt(pw).opt(ptr(factor));
    numtest::call(lu, l);
    EXPECT_LE(rel_error(y, r.x, n), tol) << "given factor, n = " << n;
  }
  {
    List l;
    l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(null_ptr());
    l.opt(jixnum_int(10155)).opt(jixnum_int(10153)).opt(ptr(inv));
    numtest::call(lu, l);
    EXPECT_LE(rel_error(inv, r.inv, n * n), tol) << "inverse, n = " << n;
  }
  // Covers all the solver calls above. The message is evaluated only on failure, when there is a
  // first report to index.
  EXPECT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  const struct {
    int64_t code;
    double want;
  } norms[] = {{10323, r.one}, {10324, r.inf}, {0, r.fro}};
  for (const auto &nc : norms) {
    List l;
    l.fixed(jixnum_int(n)).fixed(jixnum_int(n)).fixed(ptr(a));
    if (nc.code) l.opt(jixnum_int(nc.code));
    const jixnum_value v = numtest::call(norm, l);
    // The single-precision export returns its result in the float member, the double one in the
    // other.
    const double got = sizeof(T) == 4 ? v.v.f : v.v.d;
    EXPECT_NEAR(got, nc.want, 4 * eps * nc.want) << "norm " << nc.code << ", n = " << n;
  }
}

TEST_F(DenseLu, DoubleAgreesWithTheReference) {
  for (const LinsysRow &r : kRows) check_row<double>(r, imsl_20001, imsl_20482, 1.2e-16);
}

TEST_F(DenseLu, SingleAgreesWithTheReference) {
  // At rcond 1e-5 and n = 8 the single tolerance is already 20 * 6e-8 * 8 / 1e-5 = 0.96, so worse
  // conditioned rows would prove nothing.
  for (const LinsysRow &r : kRows)
    if (r.rcond > 1e-5) check_row<float>(r, imsl_20000, imsl_20481, 6e-8);
}

TEST_F(DenseLu, SingularMatrixIsFatal1004) {
  // The second row is twice the first, so elimination leaves an exact zero pivot without rounding.
  std::vector<double> a = {1, 2, 2, 4}, b = {1, 1}, x = {-3, -3};
  List l;
  l.fixed(jixnum_int(2)).fixed(ptr(a)).fixed(ptr(b)).opt(jixnum_int(10260)).opt(ptr(x));
  numtest::call(imsl_20001, l);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
  EXPECT_EQ(numtest::reports()[0].code, 1004);
  EXPECT_EQ(x[0], -3);  // nothing written
}

// Cholesky on the Hilbert matrix of the table (symmetric positive
// definite): solution and inverse against the reference, R^T R rebuilds A
// with R upper triangular; an indefinite matrix is the fatal error 1018.
TEST_F(DenseLu, CholeskyAgreesWithTheReference) {
  // Picked by position, so the order of the table matters; the check on n catches a shifted table.
  const LinsysRow &r = kRows[3];
  ASSERT_EQ(r.n, 8);
  const int n = r.n;
  const double tol = 20 * 1.2e-16 * n / r.rcond;
  // The factor starts at -7 so that the zeros expected below the diagonal must have been written
  // by the export.
  std::vector<double> a(r.a, r.a + n * n), b(r.b, r.b + n), x(n), inv(n * n), f(n * n, -7.0);
  List l;
  l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(ptr(b));
  l.opt(jixnum_int(10260)).opt(ptr(x)).opt(jixnum_int(10153)).opt(ptr(inv));
  numtest::call(imsl_20003, l);
  EXPECT_LE(rel_error(x, r.x, n), tol);
  EXPECT_LE(rel_error(inv, r.inv, n * n), tol);
  List fl;
  fl.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(null_ptr());
  // Unlike the LU export, 10151 is followed by the factor alone, with no pivot array.
  fl.opt(jixnum_int(10006)).opt(jixnum_int(10151)).opt(ptr(f));
  numtest::call(imsl_20003, fl);
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i > j) {
        EXPECT_EQ(f[i * n + j], 0.0) << i << "," << j;
      }
      double s = 0;
      // Element (i, j) of R^T R is the product of columns i and j of R.
      for (int k = 0; k < n; ++k) s += f[k * n + i] * f[k * n + j];
      worst = std::max(worst, std::fabs(s - r.a[i * n + j]));
    }
  EXPECT_LT(worst, 1e-15);
  // Solve with the given factor.
  std::vector<double> y(n);
  List sl;
  sl.fixed(jixnum_int(n)).fixed(null_ptr()).fixed(ptr(b));
  sl.opt(jixnum_int(10260)).opt(ptr(y)).opt(jixnum_int(10007)).opt(jixnum_int(10151)).opt(ptr(f));
  numtest::call(imsl_20003, sl);
  EXPECT_LE(rel_error(y, r.x, n), tol);
  // Must hold before the indefinite matrix is tried, so that the single report expected below
  // belongs to that call.
  EXPECT_TRUE(numtest::reports().empty());
  // Indefinite: after the first step the second pivot is 1 - 2 * 2 = -3.
  std::vector<float> bad = {1, 2, 2, 1}, fb = {1, 1}, fx = {5, 5};
  List il;
  il.fixed(jixnum_int(2)).fixed(ptr(bad)).fixed(ptr(fb)).opt(jixnum_int(10260)).opt(ptr(fx));
  numtest::call(imsl_20002, il);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
  EXPECT_EQ(numtest::reports()[0].code, 1018);
  EXPECT_EQ(fx[0], 5.0f);
}

TEST_F(DenseLu, ShortArraysAndMissingInputsAreRefused) {
  // Three elements where order 2 needs four; the length in the pointer word gives the shortage
  // away.
  std::vector<double> a = {1, 2, 3}, b = {1, 1}, x(2);
  const struct {
    const char *label;
    bool with_rhs, short_matrix, given_without_factor;
  } cases[] = {
      {"matrix shorter than n*n", true, true, false},
      {"solve without b", false, false, false},
      {"given factor without 10151", true, false, true},
  };
  for (const auto &c : cases) {
    // Reports accumulate across calls, so without this a refusal from the previous case would
    // satisfy the next one.
    numtest::reports().clear();
    std::vector<double> full = {2, 0, 0, 2};
    List l;
    l.fixed(jixnum_int(2)).fixed(c.short_matrix ? ptr(a) : ptr(full)).fixed(c.with_rhs ? ptr(b) : null_ptr());
    l.opt(jixnum_int(10260)).opt(ptr(x));
    if (c.given_without_factor) l.opt(jixnum_int(10007));
    numtest::call(imsl_20001, l);
    ASSERT_FALSE(numtest::reports().empty()) << c.label;
    // Only the severity is checked, not the code, as the cases fail for different reasons.
    EXPECT_GE(numtest::reports()[0].type, JIXNUM_ERR_FATAL) << c.label;
  }
}

}  // namespace
