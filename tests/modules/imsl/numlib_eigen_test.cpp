// The eigensystem exports of the math library against the numpy / scipy
// table of oracle/eigen_oracle.py: eigenvalues compared as sets (LAPACK's
// order is kept), eigenvectors by their residuals |A v - lambda B v|, in
// double and single precision; the interval of the symmetric solvers, the
// note of an infinite generalised eigenvalue, and the errors.
#include <algorithm>
#include <complex>

#include "numlib_support.hpp"

namespace {

using numtest::List;
using cd = std::complex<double>;

// Field order must match the rows of the included table, which fill it by position. Matrices are
// packed by rows with stride n, not 5, so element (i, k) is at i * n + k. Only the first nfinite
// entries of wre and wim are compared.
struct EigenRow {
  int kind, n;
  double are[25], aim[25], b[25], wre[5], wim[5];
  int nfinite;
};

const EigenRow kRows[] = {
#include "oracle/eigen_oracle_table.inc"
};

// The numbers are those stored in the table, so they cannot be changed on one side alone.
// check_row() sends any kind it does not name to the kDefinite branch.
enum Kind { kGeneral = 0, kSymmetric = 1, kGeneralComplex = 2, kHermitian = 3, kGeneralised = 4, kDefinite = 5 };

class Eigen : public numtest::NumlibTest {};

using numtest::words::code_of;

using numtest::words::ptr;

// Real parts are rounded to 1e-6 before they are compared, so a conjugate pair keeps its order
// under rounding noise. 2.0000000001 - i and 2 + i both round to 2000000, and the imaginary part
// decides. The comparison is made with the table in its stored order, which must agree with this
// one.
bool before(cd x, cd y) {
  const double rx = std::round(x.real() * 1e6), ry = std::round(y.real() * 1e6);
  return rx != ry ? rx < ry : x.imag() < y.imag();
}

// The eigenvalues match the table's as sets.
void expect_same_set(std::vector<cd> got, const EigenRow &r, double tol, const char *what) {
  // The size is checked first because the loop indexes got up to nfinite. A failure leaves this
  // helper but not its caller.
  ASSERT_EQ(static_cast<int>(got.size()), r.nfinite) << what;
  // Sorts the by-value copy. The caller's list must keep the solver's order, since residual()
  // pairs eigenvalue j with column j.
  std::sort(got.begin(), got.end(), before);
  for (int j = 0; j < r.nfinite; ++j)
    EXPECT_LT(std::abs(got[j] - cd(r.wre[j], r.wim[j])), tol * (1 + std::abs(cd(r.wre[j], r.wim[j]))))
        << what << ", n = " << r.n << ", eigenvalue " << j;
}

// The largest |(A - lambda_j B) v_j| over the columns (B = I when empty).
template <class T>
double residual(const EigenRow &r, const std::vector<T> &v, const std::vector<cd> &lambda, bool with_b) {
  // Vectors are the columns of v, so component k of vector j is v[k * n + j]. The sums run in
  // double even for float vectors, so the check adds next to no rounding of its own.
  const int n = r.n;
  double worst = 0;
  for (int j = 0; j < static_cast<int>(lambda.size()); ++j) {
    for (int i = 0; i < n; ++i) {
      cd s = 0;
      for (int k = 0; k < n; ++k) {
        const cd a(r.are[i * n + k], r.aim[i * n + k]);
        const cd b = with_b ? cd(r.b[i * n + k]) : cd(i == k ? 1.0 : 0.0);
        s += (a - lambda[j] * b) * cd(v[k * n + j]);
      }
      worst = std::max(worst, std::abs(s));
    }
  }
  return worst;
}

// One row through the export of its kind in precision R.
template <class R> void check_row(const EigenRow &r, double tol) {
  using C = std::complex<R>;
  const int n = r.n;
  const bool single = std::is_same_v<R, float>;
  std::vector<cd> lambda;
  SCOPED_TRACE(testing::Message() << "kind " << r.kind << ", n = " << n << (single ? ", single" : ", double"));
  if (r.kind == kGeneral || r.kind == kGeneralComplex) {
    std::vector<R> ar(r.are, r.are + n * n);
    std::vector<C> ac(n * n), w(n), v(n * n);
    for (int k = 0; k < n * n; ++k) ac[k] = C(static_cast<R>(r.are[k]), static_cast<R>(r.aim[k]));
    // Starts at -1 so that a count the export never writes cannot pass for n.
    std::vector<int64_t> count(1, -1);
    List l;
    l.fixed(jixnum_int(n));
    jixnum_export fn;
    if (r.kind == kGeneral) {
      l.fixed(ptr(ar));
      fn = single ? imsl_20026 : imsl_20027;
    } else {
      l.fixed(ptr(ac));
      fn = single ? imsl_20028 : imsl_20029;
    }
    l.opt(jixnum_int(10260)).opt(ptr(w)).opt(jixnum_int(10095)).opt(ptr(v));
    l.opt(jixnum_int(10259)).opt(jixnum_ptr(count.data(), JIXNUM_T_LONG64, 1));
    numtest::call(fn, l);
    EXPECT_EQ(count[0], n);
    for (const C &z : w) lambda.push_back(cd(z));
    expect_same_set(lambda, r, tol, "eigenvalues");
    // a defective matrix has no full set of vectors: only the values count
    if (n > 2) {
      EXPECT_LT(residual(r, v, lambda, false), tol * 50);
    }
  } else if (r.kind == kSymmetric || r.kind == kHermitian) {
    std::vector<R> ar(r.are, r.are + n * n), w(n), vr(n * n);
    std::vector<C> ac(n * n), vc(n * n);
    for (int k = 0; k < n * n; ++k) ac[k] = C(static_cast<R>(r.are[k]), static_cast<R>(r.aim[k]));
    List l;
    l.fixed(jixnum_int(n));
    if (r.kind == kSymmetric)
      l.fixed(ptr(ar));
    else
      l.fixed(ptr(ac));
    l.opt(jixnum_int(10260)).opt(ptr(w)).opt(jixnum_int(10095));
    l.opt(r.kind == kSymmetric ? ptr(vr) : ptr(vc));
    numtest::call(r.kind == kSymmetric ? (single ? imsl_20024 : imsl_20025) : (single ? imsl_20030 : imsl_20031), l);
    // The symmetric and Hermitian solvers must return increasing values. This is checked on w
    // itself, because expect_same_set() sorts and would hide a wrong order.
    for (int j = 1; j < n; ++j) EXPECT_LE(w[j - 1], w[j]) << "increasing";
    for (R x : w) lambda.push_back(cd(x));
    expect_same_set(lambda, r, tol, "eigenvalues");
    EXPECT_LT(r.kind == kSymmetric ? residual(r, vr, lambda, false) : residual(r, vc, lambda, false), tol * 50);
  } else if (r.kind == kGeneralised) {
    std::vector<R> a(r.are, r.are + n * n), b(r.b, r.b + n * n), beta(n);
    std::vector<C> alpha(n), v(n * n);
    List l;
    l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(ptr(b)).fixed(ptr(alpha)).fixed(ptr(beta));
    l.opt(jixnum_int(10095)).opt(ptr(v));
    numtest::call(single ? imsl_20449 : imsl_20450, l);
    std::vector<cd> finite;
    std::vector<C> vf;
    double bnorm = 0;
    for (int k = 0; k < n * n; ++k) bnorm += r.b[k] * r.b[k];
    // A beta at or below n eps |B| counts as zero, with eps taken from the precision under test.
    // Such an eigenvalue is infinite and is left out, which also avoids the division by a
    // vanishing beta.
    const double tiny = n * std::numeric_limits<R>::epsilon() * std::sqrt(bnorm);
    for (int j = 0; j < n; ++j)
      if (std::abs(beta[j]) > tiny) finite.push_back(cd(alpha[j]) / cd(beta[j]));
    expect_same_set(finite, r, tol, "finite eigenvalues");
    const bool note = std::any_of(numtest::reports().begin(), numtest::reports().end(),
                                  [](const numtest::Reported &x) { return x.type == 1 && x.code == 14058; });
    // Both directions are checked: the note must appear when an eigenvalue is infinite and must be
    // absent otherwise. This relies on the caller having emptied the reports beforehand.
    EXPECT_EQ(note, r.nfinite < n) << "the note of an infinite eigenvalue";
    // beta_j A v_j = alpha_j B v_j for every column, the infinite ones too
    double worst = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The equation is multiplied through by beta, so no quotient is formed and columns with a
        // beta near zero can be tested like the rest.
        cd s = 0;
        for (int k = 0; k < n; ++k)
          s += (cd(beta[j]) * r.are[i * n + k] - cd(alpha[j]) * r.b[i * n + k]) * cd(v[k * n + j]);
        worst = std::max(worst, std::abs(s));
      }
    EXPECT_LT(worst, tol * 50);
  } else {
    std::vector<R> a(r.are, r.are + n * n), b(r.b, r.b + n * n), w(n), v(n * n);
    List l;
    l.fixed(jixnum_int(n)).fixed(ptr(a)).fixed(ptr(b));
    l.opt(jixnum_int(10260)).opt(ptr(w)).opt(jixnum_int(10095)).opt(ptr(v));
    numtest::call(single ? imsl_20034 : imsl_20035, l);
    for (R x : w) lambda.push_back(cd(x));
    expect_same_set(lambda, r, tol, "eigenvalues");
    EXPECT_LT(residual(r, v, lambda, true), tol * 50);
    // B-orthonormal vectors
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        // Element (p, q) of V^T B V, which must be the identity. The residual alone would accept
        // vectors of any length.
        double s = 0;
        for (int i = 0; i < n; ++i)
          for (int k = 0; k < n; ++k) s += v[i * n + p] * r.b[i * n + k] * v[k * n + q];
        EXPECT_NEAR(s, p == q ? 1.0 : 0.0, tol * 10);
      }
  }
  // Notes of type 1 are allowed, for the infinite eigenvalue; anything more severe fails the row.
  for (const numtest::Reported &x : numtest::reports()) EXPECT_LE(x.type, 1) << x.text;
}

TEST_F(Eigen, EveryProblemMatchesTheOracle) {
  for (const EigenRow &r : kRows) {
    numtest::reports().clear();
    // a defective eigenvalue is only known to about the square root of eps
    const bool defective = r.kind == kGeneral && r.n == 2;
    // The square root of eps is about 1.5e-8 in double and 3.5e-4 in float, so the defective
    // bounds of 1e-6 and 2e-3 lie a little above it.
    check_row<double>(r, defective ? 1e-6 : 1e-10);
    // Without this a note left by the double run would be taken for one from the float run.
    numtest::reports().clear();
    check_row<float>(r, defective ? 2e-3 : 2e-4);
  }
}

// The symmetric solver with an interval: only the eigenvalues in (lower,
// upper], their number in both count outputs, and n rows of that many
// vectors.
TEST_F(Eigen, IntervalRestrictsTheSymmetricEigenvalues) {
  const EigenRow &r = kRows[0];
  ASSERT_EQ(r.kind, kSymmetric);
  const int n = r.n;
  // Limits halfway between neighbouring eigenvalues keep rounding from moving one across the edge
  // of the interval.
  const double lower = (r.wre[0] + r.wre[1]) / 2, upper = (r.wre[2] + r.wre[3]) / 2;  // holds eigenvalues 1 and 2
  // w has room for all n values, so that the -99 past the second shows whether the export wrote
  // too far. v has room for exactly two columns.
  std::vector<double> a(r.are, r.are + n * n), w(n, -99), v(n * 2), range{lower, upper};
  std::vector<int32_t> found(1, -1);
  std::vector<int64_t> computed(1, -1);
  List l;
  l.fixed(jixnum_int(n)).fixed(ptr(a));
  l.opt(jixnum_int(10260)).opt(ptr(w)).opt(jixnum_int(10095)).opt(ptr(v));
  // This option takes two values, the interval and the address of a count. That count is a 32-bit
  // integer here, while the one of the next option is 64-bit.
  l.opt(jixnum_int(11008)).opt(ptr(range)).opt(jixnum_ptr(found.data(), JIXNUM_T_LONG, 1));
  l.opt(jixnum_int(10259)).opt(jixnum_ptr(computed.data(), JIXNUM_T_LONG64, 1));
  numtest::call(imsl_20025, l);
  EXPECT_TRUE(numtest::reports().empty());
  EXPECT_EQ(found[0], 2);
  EXPECT_EQ(computed[0], 2);
  EXPECT_NEAR(w[0], r.wre[1], 1e-10);
  EXPECT_NEAR(w[1], r.wre[2], 1e-10);
  EXPECT_EQ(w[2], -99) << "nothing written past the number found";
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < n; ++i) {
      // The vectors are stored with a stride of 2, the number found, not n: component i of vector
      // j is v[i * 2 + j].
      double s = -w[j] * v[i * 2 + j];
      for (int k = 0; k < n; ++k) s += r.are[i * n + k] * v[k * 2 + j];
      EXPECT_NEAR(s, 0, 1e-10);
    }
}

struct ErrorCase {
  const char *what;
  int64_t type, code;
};

TEST_F(Eigen, FaultsAreReported) {
  // a is positive definite (determinant 11), while notpd has eigenvalues 3 and -1. That makes the
  // second matrix the sole fault in the first case. The range has its upper limit below its lower
  // one.
  std::vector<double> a{4, 1, 1, 3}, notpd{1, 2, 2, 1}, w(2), shortw(1), range{1, 0};
  std::vector<int64_t> count(1);
  // Empties the reports, makes the call and returns the type and code of the first report, or
  // zeros if there was none. A call that wrongly succeeds therefore fails the comparison instead
  // of reading an empty list.
  auto run = [&](jixnum_export fn, List &l) {
    numtest::reports().clear();
    numtest::call(fn, l);
    return numtest::reports().empty() ? ErrorCase{"", 0, 0}
                                      : ErrorCase{"", numtest::reports()[0].type, numtest::reports()[0].code};
  };
  {
    List l;  // B not positive definite
    l.fixed(jixnum_int(2)).fixed(ptr(a)).fixed(ptr(notpd)).opt(jixnum_int(10260)).opt(ptr(w));
    const ErrorCase e = run(imsl_20035, l);
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(e.code, 2028);
  }
  {
    List l;  // order 0
    l.fixed(jixnum_int(0)).fixed(ptr(a)).opt(jixnum_int(10260)).opt(ptr(w));
    EXPECT_EQ(run(imsl_20025, l).type, 5);
  }
  {
    List l;  // every eigenvalue wanted, room for one
    l.fixed(jixnum_int(2)).fixed(ptr(a)).opt(jixnum_int(10260)).opt(ptr(shortw));
    const ErrorCase e = run(imsl_20025, l);
    EXPECT_EQ(e.type, 5);
    EXPECT_EQ(e.code, 614);
  }
  {
    List l;  // an empty interval
    l.fixed(jixnum_int(2)).fixed(ptr(a)).opt(jixnum_int(10260)).opt(ptr(w));
    l.opt(jixnum_int(11008)).opt(ptr(range)).opt(jixnum_ptr(count.data(), JIXNUM_T_LONG64, 1));
    EXPECT_EQ(run(imsl_20025, l).code, 2004);
  }
  {
    List l;  // general eigenvalues are complex: a real output is refused
    // w has the right length for two values but holds plain doubles. The expected code is the same
    // 614 as for the array that is too short.
    l.fixed(jixnum_int(2)).fixed(ptr(a)).opt(jixnum_int(10260)).opt(ptr(w));
    EXPECT_EQ(run(imsl_20027, l).code, 614);
  }
}

}  // namespace
