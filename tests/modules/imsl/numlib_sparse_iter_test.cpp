// The iterative solvers and sparse products of the math library against
// the numpy table of oracle/sparse_iter_oracle.py: conjugate gradients
// with and without the Jacobi and a callback preconditioner (fewer
// iterations with them), GMRES with restarts 5 and 30 under both
// orthogonalisations (as many Arnoldi steps as scipy's), the band and
// coordinate products and their transposes in all four precisions; the
// limits, the errors of malformed input and a callback that asks the
// library to stop.
#include <complex>

#include "numlib_support.hpp"

namespace {

#include "oracle/sparse_iter_oracle_table.inc"

using numtest::List;
using numtest::reports;
using cd = std::complex<double>;
using cf = std::complex<float>;

using numtest::words::code_of;

using numtest::words::I;
using numtest::words::ptr;
// The cast drops the callback's type, so the compiler can't catch a float callback given to a
// double export; the caller must pair F with the precision of the export it calls.
template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// The table stores (re, im) pairs; real T keeps the real parts.
template <class T, size_t N> std::vector<T> pairs(const double (&v)[N]) {
  // N must be even, since each step reads v[i] and takes v[i + 1] as its imaginary part. {1, 0, 2,
  // 0} gives {1, 2} for a real T and {(1,0), (2,0)} for a complex one.
  std::vector<T> out;
  for (size_t i = 0; i < N; i += 2) {
    if constexpr (std::is_same_v<T, cf> || std::is_same_v<T, cd>)
      out.emplace_back(static_cast<typename T::value_type>(v[i]), static_cast<typename T::value_type>(v[i + 1]));
    else
      out.push_back(static_cast<T>(v[i]));
  }
  return out;
}

// Largest absolute error over the largest expected magnitude: got {1, 2.02} against want {1, 2}
// gives 0.02 / 2 = 0.01. got needs at least n elements, and an all-zero want divides by zero.
template <class T, class U> double rel_error(const std::vector<T> &got, const U *want, size_t n) {
  double err = 0, scale = 0;
  for (size_t i = 0; i < n; ++i) {
    err = std::max(err, std::abs(static_cast<double>(got[i]) - want[i]));
    scale = std::max(scale, std::abs(want[i]));
  }
  return err / scale;
}

// The matrix the product callbacks apply (dense, row-major) and the counts.
const double *g_matrix = nullptr;
// The callbacks receive nothing but the two vectors, so the matrix and its order reach them
// through these globals; both must be set before an export is called.
int g_n = 0;
int g_products = 0, g_preconds = 0;
// While this is true each product asks for an abort on g_list, so g_list must point to a live
// list, and the flag has to be cleared again before another solve.
bool g_stop = false;
const jixnum_list *g_list = nullptr;

// The sum runs in double even when R is float and is rounded once on storing, so the callback adds
// little error of its own to a single precision solve.
template <class R> void product(R *in, R *out) {
  ++g_products;
  for (int i = 0; i < g_n; ++i) {
    double s = 0;
    for (int j = 0; j < g_n; ++j) s += g_matrix[i * g_n + j] * in[j];
    out[i] = static_cast<R>(s);
  }
  if (g_stop) jixnum_abort_request(g_list);
}

// Jacobi through the callback: out = in / diag(A).
template <class R> void jacobi(R *in, R *out) {
  // Needs a matrix without zeros on its diagonal. Row-major storage puts diagonal element i at i *
  // n + i, for example index 4 for i = 1 in a 3 by 3 matrix.
  ++g_preconds;
  for (int i = 0; i < g_n; ++i) out[i] = static_cast<R>(in[i] / g_matrix[i * g_n + i]);
}

// The tests fill this by position, as in {true, restart, householder, false, precond, 5000,
// 1e-10}, so moving or inserting a field silently changes what those rows mean.
struct Solve {
  bool gmres = false;
  int restart = 0;           // GMRES 11120 (0: not given)
  bool householder = false;  // GMRES 11121
  bool diagonal = false;     // CG 10244
  bool callback = false;     // 10306
  int64_t limit = 0;         // 10305 in
  double tol = 1e-10;
};

// iterations and residual serve both ways: solve() puts the limit and the tolerance there, and the
// export replaces them with what it reached.
template <class R> struct Outcome {
  std::vector<R> x;
  int64_t iterations = 0;
  R residual = 0;
};

// Runs one solve in precision R from double tables. It leaves g_matrix pointing at A after
// returning, and it checks no reports itself, so each test has to look at reports() afterwards.
template <class R> Outcome<R> solve(const Solve &s, const double *A, const double *b, int n) {
  g_matrix = A;
  g_n = n;
  g_products = g_preconds = 0;
  std::vector<R> bv(b, b + n), diag(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) diag[static_cast<size_t>(i)] = static_cast<R>(A[i * n + i]);
  Outcome<R> o;
  // The -1 fill lets a caller tell a solution that was written from one that was not.
  o.x.assign(static_cast<size_t>(n), R(-1));
  o.iterations = s.limit;
  o.residual = static_cast<R>(s.tol);
  // The list carries addresses of bv, diag and the fields of o, so these must stay in place until
  // the call below has returned.
  List l;
  l.fixed(I(n)).fixed(fun(product<R>)).fixed(ptr(bv));
  l.opt(I(10260)).opt(ptr(o.x));
  // The tolerance has a different option number in each solver, and its word carries the type code
  // of R, because the export reads and writes it in its own precision.
  l.opt(I(s.gmres ? 11200 : 10307)).opt(jixnum_ptr(&o.residual, code_of<R>(), 1));
  l.opt(I(10305)).opt(jixnum_ptr(&o.iterations, JIXNUM_T_LONG64, 1));
  if (s.diagonal) l.opt(I(10244)).opt(ptr(diag));
  if (s.callback) l.opt(I(10306)).opt(fun(jacobi<R>));
  // 0 leaves the option out, so a restart length of 0 can't be sent from here; the test of that
  // error builds its own list.
  if (s.restart) l.opt(I(11120)).opt(I(s.restart));
  if (s.householder) l.opt(I(11121));
  constexpr bool single = std::is_same_v<R, float>;
  // The precision of the export must agree with R, which also typed the callbacks, the vectors and
  // the tolerance above.
  numtest::call(s.gmres ? (single ? imsl_20455 : imsl_20456) : (single ? imsl_20479 : imsl_20480), l);
  return o;
}

class SparseIter : public numtest::NumlibTest {};

// The order of the rows matters: the plain run comes first because its iteration count is the
// yardstick for the two preconditioned runs.
TEST_F(SparseIter, ConjugateGradientsSolveTheSpdSystem) {
  const struct {
    const char *what;
    Solve s;
  } cases[] = {
      {"plain", {false, 0, false, false, false, 500, 1e-10}},
      {"Jacobi diagonal", {false, 0, false, true, false, 500, 1e-10}},
      {"callback preconditioner", {false, 0, false, false, true, 500, 1e-10}},
  };
  int64_t plain_iterations = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome<double> o = solve<double>(c.s, kSpdA, kSpdB, kSpdN);
    // The message is evaluated only when the expectation fails, so reports()[0] is not read from
    // an empty list.
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_LT(rel_error(o.x, kSpdX, kSpdN), 1e-8);
    EXPECT_LE(o.residual, 1e-10);
    EXPECT_GT(o.iterations, 0);
    // the product once per iteration, the preconditioner once more
    EXPECT_EQ(g_products, o.iterations);
    if (c.s.callback) {
      EXPECT_EQ(g_preconds, o.iterations);
    }
    if (!c.s.diagonal && !c.s.callback) {
      plain_iterations = o.iterations;
    } else {
      // Integer arithmetic, multiplied before dividing: a plain count of 50 gives 100 / 3 = 33, so
      // a preconditioned run must finish within 32 iterations.
      EXPECT_LT(o.iterations, plain_iterations * 2 / 3);
    }
  }
  // single precision: the callbacks see floats, the default tolerance
  Solve s;
  // With 0 sent as the tolerance, the residual is checked below against the square root of the
  // float epsilon, about 3.45e-4.
  s.tol = 0;
  s.limit = 500;
  s.diagonal = true;
  const Outcome<float> o = solve<float>(s, kSpdA, kSpdB, kSpdN);
  EXPECT_TRUE(reports().empty());
  EXPECT_LT(rel_error(o.x, kSpdX, kSpdN), 1e-3);
  EXPECT_LE(o.residual, std::sqrt(std::numeric_limits<float>::epsilon()));
}

// Runs the eight combinations of restart length, orthogonalisation and preconditioning in double,
// then one Householder solve in float with a tolerance of 0 and a wider error bound.
TEST_F(SparseIter, GmresSolvesTheConvectionSystem) {
  for (int restart : {5, 30})
    for (bool householder : {false, true})
      for (bool precond : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "restart " << restart << (householder ? " Householder" : " MGS")
                                          << (precond ? " preconditioned" : ""));
        Solve s{true, restart, householder, false, precond, 5000, 1e-10};
        const Outcome<double> o = solve<double>(s, kConvA, kConvB, kConvN);
        // The assertion ends the whole test at the first report, since the figures checked below
        // mean little after a failed solve.
        ASSERT_TRUE(reports().empty()) << reports()[0].text;
        EXPECT_LT(rel_error(o.x, kConvX, kConvN), 1e-8);
        EXPECT_LE(o.residual, 1e-10);
        EXPECT_GT(o.iterations, 0);
        // as many Arnoldi steps as scipy's restarted GMRES takes (the
        // Jacobi preconditioner of a constant diagonal only scales)
        EXPECT_NEAR(o.iterations, restart == 5 ? kConvSteps5 : kConvSteps30, 3);
      }
  Solve f{true, 30, true, false, false, 5000, 0};
  const Outcome<float> o = solve<float>(f, kConvA, kConvB, kConvN);
  EXPECT_TRUE(reports().empty());
  EXPECT_LT(rel_error(o.x, kConvX, kConvN), 5e-3);
}

// The parts share one report list, so each must start from an empty one for its count of exactly
// one report to hold.
TEST_F(SparseIter, LimitsAndFaultsAreReported) {
  // the limit reached: fatal 1057, with x, the iterations and the residual
  {
    Solve s{false, 0, false, false, false, 3, 1e-12};
    const Outcome<double> o = solve<double>(s, kSpdA, kSpdB, kSpdN);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, JIXNUM_ERR_FATAL);
    EXPECT_EQ(reports()[0].code, 1057);
    EXPECT_EQ(o.iterations, 3);
    // The field went in holding 1e-12, so a strictly larger value shows that the export stored the
    // residual it had reached.
    EXPECT_GT(o.residual, 1e-12);
    EXPECT_NE(o.x[0], -1.0);
  }
  reports().clear();
  {
    // Restart 5 with a limit of 7 stops two steps into the second cycle, so the expected 7 shows
    // that steps are counted across restarts and not per cycle.
    Solve s{true, 5, false, false, false, 7, 1e-12};
    const Outcome<double> o = solve<double>(s, kConvA, kConvB, kConvN);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, 1057);
    EXPECT_EQ(o.iterations, 7);
  }
  reports().clear();
  // an indefinite matrix for CG: fatal 1055
  std::vector<double> neg(kSpdA, kSpdA + kSpdN * kSpdN);
  // Negating a positive definite matrix makes p'Ap negative for every nonzero p, so conjugate
  // gradients meets the wrong sign with its first direction.
  for (double &v : neg) v = -v;
  {
    Solve s{false, 0, false, false, false, 100, 1e-10};
    solve<double>(s, neg.data(), kSpdB, kSpdN);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, 1055);
  }
  // malformed lists: the terminal errors, x untouched
  g_matrix = kSpdA;
  // The callback would then read just the first four entries of kSpdA as a 2 by 2 matrix, which
  // keeps it within the two-element vectors used here.
  g_n = 2;
  // The rows below hold addresses into these vectors, so they must not be resized. x is shared by
  // all rows and must still be -1 after each of them.
  std::vector<double> b{1, 2}, x{-1, -1}, zero_diag{1, 0};
  const struct {
    const char *what;
    jixnum_export fn;
    std::vector<jixnum_word> options;
    int64_t code;
  } faults[] = {
      {"zero Jacobi diagonal", imsl_20480, {I(10260), ptr(x), I(10244), ptr(zero_diag)}, 1058},
      {"no solution address", imsl_20480, {}, 104},
      {"Jacobi with a callback",
       imsl_20480,
       {I(10260), ptr(x), I(10244), ptr(b), I(10306), fun(jacobi<double>)},
       109},
      {"restart length 0", imsl_20456, {I(10260), ptr(x), I(11120), I(0)}, 13015},
      {"CG option in GMRES", imsl_20456, {I(10260), ptr(x), I(10244), ptr(b)}, 103},
      {"x of the other precision", imsl_20479, {I(10260), ptr(x)}, 614},
  };
  for (const auto &c : faults) {
    SCOPED_TRACE(c.what);
    reports().clear();
    // The single precision export gets its right-hand side in float, so that of the two vectors
    // only x has the wrong type and the report can be tied to it.
    std::vector<float> bf{1, 2};
    List l;
    l.fixed(I(2)).fixed(fun(product<double>));
    l.fixed(c.fn == imsl_20479 ? ptr(bf) : ptr(b));
    for (const auto &w : c.options) l.opt(w);
    numtest::call(c.fn, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, JIXNUM_ERR_TERMINAL);
    EXPECT_EQ(reports()[0].code, c.code);
    EXPECT_EQ(x[0], -1.0);
  }
}

// Both double precision solvers are stopped from inside their first product. The matrix need not
// suit conjugate gradients, because no iteration is meant to complete.
TEST_F(SparseIter, AStopRequestEndsTheSolverAtOnce) {
  for (jixnum_export fn : {imsl_20480, imsl_20456}) {
    g_matrix = kConvA;
    g_n = kConvN;
    g_products = 0;
    g_stop = true;
    std::vector<double> b(kConvB, kConvB + kConvN), x(static_cast<size_t>(kConvN), -1);
    // The list will point at this local, so it must outlive the call to fn.
    volatile int32_t flag = 0;
    List l;
    l.fixed(I(kConvN)).fixed(fun(product<double>)).fixed(ptr(b)).opt(I(10260)).opt(ptr(x));
    const jixnum_list *list = l.done();
    // done() returns a const list, and the abort flag has to be attached before the solver starts;
    // that is why fn is called directly here and not through numtest::call.
    const_cast<jixnum_list *>(list)->abort_flag = &flag;
    // Must be set before fn runs, since product() passes it to jixnum_abort_request.
    g_list = list;
    fn(list);
    // Cleared before the checks, so that no later product call asks for an abort on a list that is
    // gone.
    g_stop = false;
    EXPECT_EQ(g_products, 1);
    EXPECT_EQ(x[0], -1.0);
    EXPECT_TRUE(reports().empty());
  }
}

// Checks one element type; the exports, tables and tolerance follow from T. The real tables are
// stored as pairs too, which is why pairs() reads both kinds.
template <class T> void check_products() {
  constexpr bool complex = std::is_same_v<T, cf> || std::is_same_v<T, cd>;
  constexpr bool single = std::is_same_v<T, float> || std::is_same_v<T, cf>;
  const double tol = single ? 1e-5 : 1e-12;
  // The sizes are compared first because the loop indexes want by got. The bound is absolute: 4e-5
  // in single and 4e-12 in double precision.
  auto check = [&](const std::vector<T> &got, const std::vector<cd> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_LT(std::abs(cd(got[i]) - want[i]), tol * 4) << i;
  };
  std::vector<T> band = complex ? pairs<T>(kBandC) : pairs<T>(kBandR);
  std::vector<T> bx = complex ? pairs<T>(kBandXC) : pairs<T>(kBandXR);
  std::vector<T> by = complex ? pairs<T>(kBandYC) : pairs<T>(kBandYR);
  const jixnum_export band_fn = std::is_same_v<T, float>    ? imsl_20493
                                : std::is_same_v<T, double> ? imsl_20494
                                : std::is_same_v<T, cf>     ? imsl_20513
                                                            : imsl_20514;
  for (bool transpose : {false, true}) {
    // A is 6 by 5, so A*x has 6 elements and the transposed product 5. An element the export
    // leaves unwritten keeps 99 and shows up in the comparison.
    std::vector<T> out(transpose ? 5 : 6, T(99));
    List l;
    l.fixed(jixnum_txt(transpose ? "trans(A)*x" : "A*x"));
    l.opt(I(10181)).opt(I(6)).opt(I(5)).opt(I(2)).opt(I(1)).opt(ptr(band));
    // The count stays 5, the number of columns of A, for the transposed product as well.
    l.opt(I(10183)).opt(I(5)).opt(ptr(transpose ? by : bx));
    l.opt(I(11115)).opt(ptr(out));
    numtest::call(band_fn, l);
    EXPECT_TRUE(reports().empty());
    check(out, transpose ? (complex ? pairs<cd>(kBandAtyC) : pairs<cd>(kBandAtyR))
                         : (complex ? pairs<cd>(kBandAxC) : pairs<cd>(kBandAxR)));
  }
  // the interpreter's element layout: 24 bytes, 32 in double complex
  std::vector<unsigned char> elements(12 * (std::is_same_v<T, cd> ? 32 : 24));
  const size_t stride = elements.size() / 12;
  std::vector<T> vals = complex ? pairs<T>(kCoordValC) : pairs<T>(kCoordValR);
  for (size_t e = 0; e < 12; ++e) {
    std::memcpy(&elements[e * stride], &kCoordRows[e], 8);
    std::memcpy(&elements[e * stride + 8], &kCoordCols[e], 8);
    // For float this fills bytes 16 to 19 of the element, and the four padding bytes stay zero
    // from the vector's construction.
    std::memcpy(&elements[e * stride + 16], &vals[e], sizeof(T));
  }
  std::vector<T> cx = complex ? pairs<T>(kCoordXC) : pairs<T>(kCoordXR);
  std::vector<T> cy = complex ? pairs<T>(kCoordYC) : pairs<T>(kCoordYR);
  const jixnum_export coord_fn = std::is_same_v<T, float>    ? imsl_20521
                                 : std::is_same_v<T, double> ? imsl_20522
                                 : std::is_same_v<T, cf>     ? imsl_20525
                                                             : imsl_20526;
  for (bool transpose : {false, true}) {
    // This matrix is 5 by 7 with 12 elements, so the result lengths are 5 and, transposed, 7.
    std::vector<T> out(transpose ? 7 : 5, T(99));
    List l;
    l.fixed(jixnum_txt(transpose ? "trans(A)*x" : "A*x"));
    l.opt(I(10181)).opt(I(5)).opt(I(7)).opt(I(12)).opt(jixnum_ptr(elements.data(), JIXNUM_T_STRUCT, 12));
    l.opt(I(10183)).opt(I(7)).opt(ptr(transpose ? cy : cx));
    l.opt(I(11115)).opt(ptr(out));
    numtest::call(coord_fn, l);
    EXPECT_TRUE(reports().empty());
    check(out, transpose ? (complex ? pairs<cd>(kCoordAtyC) : pairs<cd>(kCoordAtyR))
                         : (complex ? pairs<cd>(kCoordAxC) : pairs<cd>(kCoordAxR)));
  }
}

TEST_F(SparseIter, ProductsMatchTheDenseProducts) {
  check_products<float>();
  check_products<double>();
  check_products<cf>();
  check_products<cd>();
}

TEST_F(SparseIter, ProductsRefuseMalformedInput) {
  std::vector<double> band(4 * 5, 1.0), x(7, 1.0), out(7, 99.0);
  // Matches the 24-byte double layout that check_products builds byte by byte.
  struct Element {
    int64_t row, col;
    double val;
  };
  // (4, 6) is the last place of a 5 by 7 matrix. The case that uses it declares 4 rows, which
  // leaves row 4 just outside 0 .. 3.
  std::vector<Element> el{{0, 0, 1.0}, {4, 6, 2.0}};
  auto el_word = [&](int64_t nz) { return jixnum_ptr(el.data(), JIXNUM_T_STRUCT, nz); };
  // Each row spoils one thing in an otherwise consistent call; the sound band call has 6 rows, 5
  // columns, codiagonals 2 and 1, (2 + 1 + 1) * 5 = 20 values and nx 5.
  const struct {
    const char *what;
    jixnum_export fn;
    const char *text;
    std::vector<jixnum_word> a;
    int64_t nx;
  } cases[] = {
      {"unknown operation",
       imsl_20494,
       "A'*x",
       {I(6), I(5), I(2), I(1), jixnum_ptr(band.data(), JIXNUM_T_DOUBLE, 20)},
       5},
      {"nx not the column count",
       imsl_20494,
       "A*x",
       {I(6), I(5), I(2), I(1), jixnum_ptr(band.data(), JIXNUM_T_DOUBLE, 20)},
       4},
      {"codiagonals too many",
       imsl_20494,
       "A*x",
       {I(6), I(5), I(6), I(1), jixnum_ptr(band.data(), JIXNUM_T_DOUBLE, 20)},
       5},
      {"element outside", imsl_20522, "A*x", {I(4), I(7), I(2), el_word(2)}, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    List l;
    l.fixed(jixnum_txt(c.text));
    l.opt(I(10181));
    for (const auto &w : c.a) l.opt(w);
    // x and out have 7 elements, enough for every case, so no report can stem from a short vector.
    l.opt(I(10183)).opt(I(c.nx)).opt(ptr(x)).opt(I(11115)).opt(ptr(out));
    numtest::call(c.fn, l);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].type, JIXNUM_ERR_TERMINAL);
    EXPECT_EQ(reports()[0].code, 109);
    EXPECT_EQ(out[0], 99.0);
  }
}

}  // namespace
