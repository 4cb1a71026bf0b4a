// The zero finders of the math library against oracle/zeros_oracle.py
// (numpy.roots, scipy.optimize.root 'hybr', brentq) and known roots:
// Mueller's method with deflation on functions of one variable, Powell's
// hybrid method on systems with and without a Jacobian, polynomial roots
// by the companion matrix and by Laguerre's method.
#include <algorithm>
#include <complex>

#include "numlib_support.hpp"

namespace {

#include "oracle/zeros_oracle_table.inc"

using numtest::List;
using cd = std::complex<double>;
using cf = std::complex<float>;

jixnum_word I(int64_t i) { return jixnum_int(i); }
// The word keeps the vector's data pointer and size, so the vector must outlive the call and not
// be resized after this. The type code is given by hand and has to match T.
template <class T> jixnum_word ptr(std::vector<T> &v, int32_t type) {
  return jixnum_ptr(v.data(), type, static_cast<int64_t>(v.size()));
}
// The cast drops the signature, so the compiler cannot notice a float function handed to a double
// export; each caller has to pair them correctly.
template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// Counts the calls of f_cos only and is shared by the tests, so a test that reads it sets it to 0
// first.
int g_evaluations = 0;
double f_cos(double x) { return ++g_evaluations, std::cos(x) - x; }
float f_cos_single(float x) { return std::cos(x) - x; }
double f_double_root(double x) { return (x - 1) * (x - 1) * (x + 2); }
double f_cubic(double x) { return (x - 1) * (x - 2) * (x + 3); }
// The second equation gives x[0] = 1 and the first then x[1] = 1, the solution the single
// precision test below expects.
void rosenbrock(int64_t, double *x, double *f) {
  f[0] = 10 * (x[1] - x[0] * x[0]);
  f[1] = 1 - x[0];
}
// Stored row by row, one row per equation: the derivatives of f[0] by x[0] and x[1], then those of
// f[1].
void rosenbrock_jac(int64_t, double *x, double *j) { j[0] = -20 * x[0], j[1] = 10, j[2] = -1, j[3] = 0; }
// The product of the unknowns must be 1e-4 while their exponentials add up to 1.0001, so one is
// near 1.1e-5 and the other near 9.1: the bad scaling.
void powell(int64_t, double *x, double *f) {
  f[0] = 1e4 * x[0] * x[1] - 1;
  f[1] = std::exp(-x[0]) + std::exp(-x[1]) - 1.0001;
}
void rosenbrock_single(int64_t, float *x, float *f) {
  f[0] = 10 * (x[1] - x[0] * x[0]);
  f[1] = 1 - x[0];
}

class Zeros : public numtest::NumlibTest {};

// Runs ZEROFCN (double) for nroot roots from the guesses.
std::vector<double> roots_of(double (*f)(double), int nroot, std::vector<double> guesses, int64_t itmax = 0,
                             std::vector<int32_t> *info = nullptr) {
  // -99 is no root of the functions used here, so an entry still holding it was not written.
  std::vector<double> r(nroot, -99);
  List l;
  l.fixed(fun(f)).opt(I(10260)).opt(ptr(r, JIXNUM_T_DOUBLE)).opt(I(10018)).opt(I(nroot));
  // An empty guess list, an itmax of 0 and a null info each leave their option out, so the
  // export's default applies. The guesses are a by-value copy that lives until the function
  // returns, as the pointer word needs.
  if (!guesses.empty()) l.opt(I(11023)).opt(ptr(guesses, JIXNUM_T_DOUBLE));
  if (itmax) l.opt(I(10113)).opt(I(itmax));
  if (info) l.opt(I(10100)).opt(ptr(*info, JIXNUM_T_LONG));
  numtest::call(imsl_20139, l);
  // The roots come in the order they were found; sorting lets the tests name them by position,
  // smallest first.
  std::sort(r.begin(), r.end());
  return r;
}

TEST_F(Zeros, MuellerFindsTheRootsOfFunctions) {
  std::vector<int32_t> info(1, -1);
  EXPECT_NEAR(roots_of(f_cos, 1, {}, 0, &info)[0], kCosRoot, 1e-14);
  EXPECT_GT(info[0], 0);
  // Three equal guesses must still give three different roots, which works only if the roots
  // already found are divided out.
  const auto cubic = roots_of(f_cubic, 3, {0, 0, 0});
  EXPECT_NEAR(cubic[0], -3, 1e-13);
  EXPECT_NEAR(cubic[1], 1, 1e-13);
  EXPECT_NEAR(cubic[2], 2, 1e-13);
  // The double root twice (deflation keeps finding it), then -2.
  const auto twice = roots_of(f_double_root, 3, {0.5, 0.5, 0.5});
  EXPECT_NEAR(twice[0], -2, 1e-12);
  // Near 1 the function is about 3(x-1)^2, so an error of 1e-8 in x changes it by only 3e-16.
  // Rounding hides such a change, hence a far wider tolerance than for the simple root -2.
  EXPECT_NEAR(twice[1], 1, 1e-6);
  EXPECT_NEAR(twice[2], 1, 1e-6);
  std::vector<float> rf(1);
  List lf;
  lf.fixed(fun(f_cos_single)).opt(I(10260)).opt(ptr(rf, JIXNUM_T_FLOAT));
  numtest::call(imsl_20138, lf);
  EXPECT_NEAR(rf[0], kCosRoot, 1e-6);
  EXPECT_TRUE(numtest::reports().empty());
  // One iteration is not enough: the warning 7001, the last iterate kept.
  const auto rough = roots_of(f_cos, 1, {3.0}, 1);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_WARNING);
  EXPECT_EQ(numtest::reports()[0].code, 7001);
  EXPECT_NE(rough[0], -99.0);
}

// A set abort flag ends the search after the evaluation that saw it,
// reporting nothing.
TEST_F(Zeros, AbortFlagStopsTheSearch) {
  volatile int32_t flag = 1;
  std::vector<double> r(1, -99);
  List l;
  l.fixed(fun(f_cos)).opt(I(10260)).opt(ptr(r, JIXNUM_T_DOUBLE));
  const jixnum_list *list = l.done();
  // done() hands out a const list, so the cast is needed to attach the flag. The export is then
  // called directly on this same list.
  const_cast<jixnum_list *>(list)->abort_flag = &flag;
  g_evaluations = 0;
  imsl_20139(list);
  EXPECT_EQ(g_evaluations, 1);
  // The start value survives: a stopped search stores no root.
  EXPECT_EQ(r[0], -99.0);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Zeros, HybridMethodSolvesSystems) {
  const struct {
    const char *label;
    void (*f)(int64_t, double *, double *);
    void (*jac)(int64_t, double *, double *);
    std::vector<double> guess;
    const double *want;
    double tol;
  } cases[] = {
      {"Rosenbrock", rosenbrock, nullptr, {-1.2, 1}, kRosenbrock, 1e-12},
      {"Rosenbrock with Jacobian", rosenbrock, rosenbrock_jac, {-1.2, 1}, kRosenbrock, 1e-12},
      {"Powell badly scaled", powell, nullptr, {0, 1}, kPowell, 1e-8},
  };
  // Each case is copied because ptr() needs a vector that is not const, and the guess of a const
  // case would be.
  for (auto c : cases) {
    std::vector<double> x(2), norm(1, -1);
    List l;
    l.fixed(fun(c.f)).fixed(I(2)).opt(I(10260)).opt(ptr(x, JIXNUM_T_DOUBLE));
    l.opt(I(11035)).opt(ptr(c.guess, JIXNUM_T_DOUBLE)).opt(I(10119)).opt(ptr(norm, JIXNUM_T_DOUBLE));
    l.opt(I(10113)).opt(I(1000));
    if (c.jac) l.opt(I(10118)).opt(fun(c.jac));
    numtest::call(imsl_20141, l);
    ASSERT_TRUE(numtest::reports().empty()) << c.label << ": " << numtest::reports()[0].text;
    // The tolerance is relative to each component. With an absolute one, the tiny unknown of
    // Powell's system could be wrong altogether and still pass.
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(x[i], c.want[i], c.tol * std::fabs(c.want[i])) << c.label;
    EXPECT_LT(norm[0], 1e-9) << c.label;
  }
  std::vector<float> xf(2), gf = {-1.2f, 1.f};
  List lf;
  lf.fixed(fun(rosenbrock_single)).fixed(I(2)).opt(I(10260)).opt(ptr(xf, JIXNUM_T_FLOAT));
  lf.opt(I(11035)).opt(ptr(gf, JIXNUM_T_FLOAT));
  numtest::call(imsl_20140, lf);
  EXPECT_NEAR(xf[0], 1, 1e-5);
  EXPECT_NEAR(xf[1], 1, 1e-5);
  // Two iterations are not enough: the fatal error 7011, x written.
  std::vector<double> x(2, -99), g = {-1.2, 1};
  List ll;
  ll.fixed(fun(powell))
      .fixed(I(2))
      .opt(I(10260))
      .opt(ptr(x, JIXNUM_T_DOUBLE))
      .opt(I(11035))
      .opt(ptr(g, JIXNUM_T_DOUBLE));
  ll.opt(I(10113)).opt(I(2));
  numtest::call(imsl_20141, ll);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 7011);
  EXPECT_NE(x[0], -99.0);
  numtest::reports().clear();
  List l0;
  // A system of no equations is refused with its own code; x still has room for two values.
  l0.fixed(fun(powell)).fixed(I(0)).opt(I(10260)).opt(ptr(x, JIXNUM_T_DOUBLE));
  numtest::call(imsl_20141, l0);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 7008);
}

// Roots of a polynomial by the export of its precision, with and without
// the companion matrix.
template <class C, size_t N, size_t M>
void poly_case(jixnum_export fn, int32_t ctype, const double (&coef)[N], const double (&want)[M], bool complex_coef,
               double tol, const char *label) {
  using R = std::conditional_t<std::is_same_v<C, float> || std::is_same_v<C, cf>, float, double>;
  using Out = std::complex<R>;
  // The tables are in double and narrowed to the precision of C, so one table serves both
  // precisions.
  std::vector<C> c;
  if constexpr (std::is_same_v<C, cf> || std::is_same_v<C, cd>) {
    // Complex coefficients lie in the table as real and imaginary pairs, hence the step of 2. Six
    // numbers give three coefficients, so degree 2.
    for (size_t i = 0; i < N; i += complex_coef ? 2 : 1)
      c.push_back(C(static_cast<R>(coef[i]), complex_coef ? static_cast<R>(coef[i + 1]) : R(0)));
  } else {
    for (double v : coef) c.push_back(static_cast<C>(v));
  }
  const int deg = static_cast<int>(c.size()) - 1;
  // The wanted roots are pairs as well: degree 2 needs four numbers. A failure here leaves only
  // this helper, not the test that called it.
  ASSERT_EQ(static_cast<size_t>(2 * deg), M) << label;
  for (bool companion : {true, false}) {
    std::vector<Out> z(deg);
    List l;
    l.fixed(I(deg)).fixed(ptr(c, ctype)).opt(I(10260));
    // Roots are complex even for real coefficients, so the type word follows the precision R and
    // not C.
    l.opt(jixnum_ptr(z.data(), std::is_same_v<R, float> ? JIXNUM_T_COMPLEX : JIXNUM_T_DCOMPLEX, deg));
    if (companion) l.opt(I(11082));
    numtest::call(fn, l);
    for (int i = 0; i < deg; ++i) {
      // Roots are compared by position, so both methods must return them in the order of the
      // table.
      const cd w(want[2 * i], want[2 * i + 1]);
      // The bound is relative for roots beyond modulus 1 and absolute within it: with tol 1e-10 a
      // root at 8 may be off by 8e-10, one at 0.5 by 1e-10.
      EXPECT_LE(std::abs(cd(z[i]) - w), tol * std::max(1.0, std::abs(w)))
          << label << (companion ? " companion" : " Laguerre") << " root " << i;
    }
  }
}

TEST_F(Zeros, PolynomialRootsAgreeWithNumpy) {
  poly_case<double>(imsl_20135, JIXNUM_T_DOUBLE, kPolyComplex, kPolyComplexRoots, false, 1e-13, "complex roots");
  poly_case<double>(imsl_20135, JIXNUM_T_DOUBLE, kPolyWilkinson8, kPolyWilkinson8Roots, false, 1e-10, "Wilkinson");
  // Clustered roots are found only to the cube root of the precision.
  poly_case<double>(imsl_20135, JIXNUM_T_DOUBLE, kPolyClustered, kPolyClusteredRoots, false, 1e-5, "clustered");
  poly_case<cd>(imsl_20137, JIXNUM_T_DCOMPLEX, kPolyCoefComplex, kPolyCoefComplexRoots, true, 1e-13,
                "complex coefficients");
  poly_case<float>(imsl_20134, JIXNUM_T_FLOAT, kPolyComplex, kPolyComplexRoots, false, 1e-5, "single");
  poly_case<cf>(imsl_20136, JIXNUM_T_COMPLEX, kPolyCoefComplex, kPolyCoefComplexRoots, true, 1e-5, "single complex");
  EXPECT_TRUE(numtest::reports().empty());
  // The first polynomial has degree 0 and so no roots; the second is refused for its last
  // coefficient, which is 0.
  const struct {
    int64_t degree;
    std::vector<double> c;
    int64_t type, code;
  } bad[] = {{0, {1, 0}, JIXNUM_ERR_TERMINAL, 7002}, {2, {1, 2, 0}, JIXNUM_ERR_FATAL, 7004}};
  for (auto b : bad) {
    numtest::reports().clear();
    // The marker -9 shows afterwards that a refused call left the output alone.
    std::vector<cd> z(2, cd(-9, 0));
    List l;
    l.fixed(I(b.degree)).fixed(ptr(b.c, JIXNUM_T_DOUBLE)).opt(I(10260)).opt(ptr(z, JIXNUM_T_DCOMPLEX));
    numtest::call(imsl_20135, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << b.code;
    EXPECT_EQ(numtest::reports()[0].type, b.type);
    EXPECT_EQ(numtest::reports()[0].code, b.code);
    EXPECT_EQ(z[0], cd(-9, 0));
  }
}

}  // namespace
