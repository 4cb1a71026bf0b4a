// Newton's and Broyden's methods for nonlinear systems: accuracy on known
// roots in both precisions, the early return, the failure texts, and the
// pieces they are built from (line search, forward-difference Jacobian, QR
// factorisation and its rank-one update).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "linalg/nonlin.hpp"
#include "linalg/nr_raised.hpp"

namespace {

using jix::nr::i64;
namespace nr = jix::nr;


// Counts evaluations of all the systems below, in either precision, so a test must reset it before
// reading it.
int g_calls = 0;

// Systems with known roots (1-based vectors).
template <class T> void circle_line(i64, T *x, T *f) {  // root (1, 1)
  ++g_calls;
  // (-1, -1) is a root as well; the start (2, 0.5), where F = (2.25, 1.5), has to lead to (1, 1).
  f[1] = x[1] * x[1] + x[2] * x[2] - 2;
  f[2] = x[1] - x[2];
}
template <class T> void rosenbrock(i64, T *x, T *f) {  // root (1, 1)
  ++g_calls;
  // The Rosenbrock function written as a system: half the sum of squares is zero only at (1, 1).
  // At (-1.2, 1) F is (-4.4, 2.2).
  f[1] = 10 * (x[2] - x[1] * x[1]);
  f[2] = 1 - x[1];
}
template <class T> void linear3(i64, T *x, T *f) {  // root (1, -2, 3)
  ++g_calls;
  // At the root the three rows give 4 - 2 - 3 + 1, 1 - 6 + 6 - 1 and -1 - 4 + 15 - 10, all zero.
  f[1] = 4 * x[1] + x[2] - x[3] + 1;
  f[2] = x[1] + 3 * x[2] + 2 * x[3] - 1;
  f[3] = -x[1] + 2 * x[2] + 5 * x[3] - 10;
}
template <class T> void cube_root(i64, T *x, T *f) {  // root 2^(1/3)
  ++g_calls;
  // The only system with n = 1, which takes the solvers through their smallest matrix.
  f[1] = x[1] * x[1] * x[1] - 2;
}
template <class T> void zero_column(i64, T *x, T *f) {  // F does not depend on x[2]
  ++g_calls;
  // With x[2] unused, the second column of the Jacobian is zero and the matrix singular at every
  // point. There is no root either: x[1] = 1 makes F[2] = 5.
  f[1] = x[1] - 1;
  f[2] = 2 * x[1] + 3;
}
template <class T> void zero_row(i64, T *x, T *f) {  // F[1] is constant
  ++g_calls;
  // The constant gives a zero first row in the Jacobian, and F[1] = 1 can never reach zero.
  f[1] = 1;
  f[2] = x[2] - 1;
}

template <class T> struct Solver {
  // Calls either solver on a 0-based vector with one fixed set of tolerances; x is overwritten
  // with the result. broydn takes one more argument than newt, just before itmax, and it is chosen
  // by precision: 1e-7 for float, 1e-14 for double.
  static void run(bool newton, std::vector<T> &x, int *check, nr::SystemFn<T> fn, int itmax = 200) {
    const i64 n = static_cast<i64>(x.size());
    if (newton)
      nr::newt<T>(x.data() - 1, n, check, fn, itmax, T(1e-4), T(1e-6), T(1e-7), T(100));
    else
      nr::broydn<T>(x.data() - 1, n, check, fn, sizeof(T) == 4 ? T(1e-7) : T(1e-14), itmax, T(1e-4), T(1e-6),
                    T(1e-7), T(100));
  }
};

// A system in both precisions with its start and root as 0-based doubles. The length of start sets
// n, so it must match the number of equations the functions write.
struct RootCase {
  const char *name;
  void (*fd)(i64, double *, double *);
  void (*ff)(i64, float *, float *);
  std::vector<double> start, root;
};

const std::vector<RootCase> &root_cases() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<RootCase> cases = {
      {"circle_line", circle_line<double>, circle_line<float>, {2, 0.5}, {1, 1}},
      {"rosenbrock", rosenbrock<double>, rosenbrock<float>, {-1.2, 1}, {1, 1}},
      {"linear3", linear3<double>, linear3<float>, {0, 0, 0}, {1, -2, 3}},
      {"cube_root", cube_root<double>, cube_root<float>, {1}, {std::cbrt(2.0)}},
  };
  return cases;
}

TEST(Nonlin, RootsInBothPrecisions) {
  jixtest::Call scope("NEWTON");
  for (const RootCase &c : root_cases()) {
    for (bool newton : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (newton ? " newton" : " broydn"));
      std::vector<double> xd = c.start;
      // -1 is neither outcome, so the 0 expected below must have been written by the solver. It is
      // set again before the float run for the same reason.
      int check = -1;
      Solver<double>::run(newton, xd, &check, c.fd);
      EXPECT_EQ(check, 0);
      for (size_t i = 0; i < xd.size(); ++i) EXPECT_NEAR(xd[i], c.root[i], 1e-4);
      std::vector<float> xf(c.start.begin(), c.start.end());
      check = -1;
      Solver<float>::run(newton, xf, &check, c.ff);
      EXPECT_EQ(check, 0);
      for (size_t i = 0; i < xf.size(); ++i) EXPECT_NEAR(xf[i], c.root[i], 2e-3);
    }
  }
}

TEST(Nonlin, StartAtARootReturnsAfterOneEvaluation) {
  jixtest::Call scope("NEWTON");
  for (bool newton : {true, false}) {
    std::vector<double> x = {1, 1};
    int check = -1;
    g_calls = 0;
    Solver<double>::run(newton, x, &check, circle_line<double>, 0);  // itmax 0: the first test still wins
    // One call also shows that no Jacobian was formed: by forward differences, n = 2 would take
    // two more evaluations.
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(check, 0);
    EXPECT_EQ(x, (std::vector<double>{1, 1}));
  }
}

TEST(Nonlin, FailureTexts) {
  jixtest::Call scope("BROYDEN");
  // The limit cases use itmax 0 or 1 so that the count runs out first. The singular cases get 200,
  // so the matrix fails before the limit does. broydn reports a singular Jacobian itself, while
  // for newt the text comes from the LU decomposition.
  struct Case {
    bool newton;
    void (*fn)(i64, double *, double *);
    std::vector<double> start;
    int itmax;
    const char *text;
  } cases[] = {
      {true, circle_line<double>, {2, 0.5}, 0, "MAXITS exceeded in newt"},
      {false, circle_line<double>, {2, 0.5}, 0, "MAXITS exceeded in broydn"},
      {true, rosenbrock<double>, {-1.2, 1}, 1, "MAXITS exceeded in newt"},
      {false, zero_column<double>, {0, 0}, 200, "singular Jacobian in broydn"},
      {true, zero_row<double>, {0, 3}, 200, "Singular matrix in routine ludcmp"},
  };
  for (const Case &c : cases) {
    std::vector<double> x = c.start;
    int check = 0;
    EXPECT_EQ(jixtest::nr_raised_text([&] { Solver<double>::run(c.newton, x, &check, c.fn, c.itmax); }), c.text);
  }
  // The scratch the solvers took is given back on the way out.
  const int before = JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP);
  std::vector<double> x = {0, 0};
  int check = 0;
  // The text is dropped here; the call serves only to leave broydn through its error path.
  jixtest::nr_raised_text([&] { Solver<double>::run(false, x, &check, zero_column<double>); });
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), before);
}

// Points the Jacobian's evaluations saw.
std::vector<std::vector<double>> g_seen;
void record(i64 n, double *x, double *f) {
  // The point is copied out as a 0-based vector because jacobian_fd changes x in place and puts it
  // back afterwards.
  g_seen.emplace_back(x + 1, x + 1 + n);
  for (i64 i = 1; i <= n; ++i) f[i] = x[i] * x[i];
}

TEST(Nonlin, ForwardDifferenceSteps) {
  jixtest::Call scope("NEWTON");
  double x[] = {0, 0, 5};  // 1-based x[1..2]: 0 and 5
  // Must hold F at x, since the differences are taken from it: 0^2 and 5^2.
  double fvec[] = {0, 0, 25};
  double row1[3], row2[3];
  double *df[] = {nullptr, row1, row2};
  g_seen.clear();
  nr::jacobian_fd<double>(2, x, fvec, df, record);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0], (std::vector<double>{1e-4, 5}));  // zero: perturbed by exactly 1e-4
  // The step is 1e-4 times |x|, here 5e-4. Adding it to 5 rounds, so the difference actually
  // reached is the one to divide by.
  const double h = (5 + 5e-4) - 5;                       // the representable step
  EXPECT_EQ(g_seen[1], (std::vector<double>{0, 5 + 5e-4}));
  EXPECT_EQ(x[1], 0);  // restored
  EXPECT_EQ(x[2], 5);
  // (1e-8 - 0) / 1e-4 = 1e-4: the forward-difference error at a point where the true derivative is
  // 0.
  EXPECT_NEAR(df[1][1], 1e-4, 1e-12);
  // The quotient is 10 + h, about 10.0005, not the exact derivative 10.
  EXPECT_NEAR(df[2][2], ((5 + h) * (5 + h) - 25) / h, 1e-9);
  // Exactly zero, since each component depends on its own variable alone and the others cancel in
  // the difference.
  EXPECT_EQ(df[1][2], 0);
  EXPECT_EQ(df[2][1], 0);
}

// An objective that records each trial point, reached through the context pointer. It is half the
// squared distance to (1, 1), so at the origin its value is 1 and its gradient (-1, -1), the
// figures passed to lnsrch below.
struct LineTrace {
  std::vector<std::vector<double>> points;
  static double f(void *ctx, double *x) {
    auto *t = static_cast<LineTrace *>(ctx);
    t->points.emplace_back(x + 1, x + 3);
    return 0.5 * ((x[1] - 1) * (x[1] - 1) + (x[2] - 1) * (x[2] - 1));
  }
};

TEST(Nonlin, LineSearchShortensLongStepsAndRefusesAscent) {
  jixtest::Call scope("DFPMIN");
  double xold[] = {0, 0, 0}, g[] = {0, -1, -1}, x[3], f = 0;
  // The shortened step goes to (3, 4), where the value is 0.5 * (4 + 9) = 6.5. That is above the
  // starting 1.0, so the search has to backtrack.
  double p[] = {0, 30, 40};  // length 50, shortened to 5 before the first trial
  LineTrace trace;
  int check = -1;
  nr::lnsrch<double>(2, xold, 1.0, g, p, x, &f, 5.0, &check, {LineTrace::f, &trace});
  ASSERT_FALSE(trace.points.empty());
  EXPECT_NEAR(trace.points[0][0], 3, 1e-12);
  EXPECT_NEAR(trace.points[0][1], 4, 1e-12);
  EXPECT_EQ(check, 0);
  EXPECT_LT(f, 1.0);
  // Every backtrack keeps at least a tenth of the previous step.
  for (size_t i = 1; i < trace.points.size(); ++i)
    EXPECT_GE(trace.points[i][0], 0.1 * trace.points[i - 1][0] - 1e-12);
  // With g = (-1, -1) the slope along this direction is -2, a descent; the full step lands on the
  // minimum (1, 1).
  double up[] = {0, 1, 1};
  EXPECT_EQ(jixtest::nr_raised_text([&] {
              nr::lnsrch<double>(2, xold, 1.0, g, up, x, &f, 5.0, &check, {LineTrace::f, &trace});
            }),
            "no error");
  // The same direction with the gradient's sign turned has slope +2, which is refused as an
  // ascent.
  double g_up[] = {0, 1, 1};
  EXPECT_EQ(jixtest::nr_raised_text([&] {
              nr::lnsrch<double>(2, xold, 1.0, g_up, up, x, &f, 5.0, &check, {LineTrace::f, &trace});
            }),
            "Roundoff problem in lnsrch_d");
  float xf[3], ff = 0, xoldf[] = {0, 0, 0}, gf[] = {0, 1, 1}, pf[] = {0, 1, 1};
  // The lambda captures nothing, so it converts to a plain function pointer and needs no context.
  auto flat = [](void *, float *) { return 0.0f; };
  EXPECT_EQ(jixtest::nr_raised_text([&] {
              nr::lnsrch<float>(2, xoldf, 1.0f, gf, pf, xf, &ff, 5.0f, &check, {flat, nullptr});
            }),
            "Roundoff problem in lnsrch_f");
}

// An n x n matrix with 1-based row pointers over its own storage.
struct Mat1 {
  int n;
  std::vector<double> data;
  // Pointers into data. A copied Mat1 would still point at the original's storage, so matrices are
  // passed by reference.
  std::vector<double *> rows;
  explicit Mat1(int size) : n(size), data(static_cast<size_t>(size * size)), rows(static_cast<size_t>(size + 1)) {
    // Each pointer is set back by one so that columns count from 1: for n = 3, rows[2] is data + 2
    // and rows[2][1] is data[3]. rows[0] stays null.
    for (int i = 1; i <= n; ++i) rows[static_cast<size_t>(i)] = data.data() + (i - 1) * n - 1;
  }
  double &operator()(int i, int j) { return rows[static_cast<size_t>(i)][j]; }
  double **m() { return rows.data(); }
};

// (Q R)[i][j] with Q = qt^T.
double qr_at(Mat1 &qt, Mat1 &r, int i, int j) {
  double s = 0;
  // The sum runs over all k, so elements of r below the diagonal must be zeroed before this is
  // used.
  for (int k = 1; k <= qt.n; ++k) s += qt(k, i) * r(k, j);
  return s;
}

TEST(Nonlin, QrFactorisationAndRankOneUpdate) {
  jixtest::Call scope("BROYDEN");
  const int n = 3;
  const double a[3][3] = {{2, -1, 0.5}, {1, 3, -2}, {0.5, 1, 4}};
  Mat1 r(n), qt(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) r(i, j) = a[i - 1][j - 1];
  double c[4] = {}, d[4] = {};
  int sing = -1;
  // Overwrites r. Column k then holds a Householder vector from row k down, c[k] its scale, and d
  // the diagonal of R.
  nr::qrdecomp<double>(r.m(), n, c, d, &sing);
  ASSERT_EQ(sing, 0);
  // Q^T formed and R made triangular as the Broyden solver does it.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) qt(i, j) = i == j;
  for (int k = 1; k < n; ++k)
    for (int j = 1; j <= n; ++j) {
      // Applies reflection k, I - w w^T / c[k] with w taken from column k of r, to column j of qt.
      // This must finish before the loop below clears the vectors out of r.
      double sum = 0;
      for (int i = k; i <= n; ++i) sum += r(i, k) * qt(i, j);
      sum /= c[k];
      for (int i = k; i <= n; ++i) qt(i, j) -= sum * r(i, k);
    }
  for (int i = 1; i <= n; ++i) {
    r(i, i) = d[i];
    for (int j = 1; j < i; ++j) r(i, j) = 0;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(qr_at(qt, r, i, j), a[i - 1][j - 1], 1e-12);
  // The update gives the factorisation of A + (Q u) v^T, still triangular.
  double u[] = {0, 0.3, -0.7, 1.1}, v[] = {0, 0.2, 0.5, -0.4}, qu[4] = {};
  // qrupdate works on R + u v^T, so in terms of A the change is (Q u) v^T. Q u is formed first,
  // because the update changes qt as well.
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= n; ++k) qu[i] += qt(k, i) * u[k];
  nr::qrupdate<double>(r.m(), qt.m(), n, u, v);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(qr_at(qt, r, i, j), a[i - 1][j - 1] + qu[i] * v[j], 1e-12);
      if (j < i) {
        EXPECT_NEAR(r(i, j), 0, 1e-12);
      }
    }
  // rsolve solves R x = b with R's diagonal given apart.
  double diag[] = {0, r(1, 1), r(2, 2), r(3, 3)}, b[] = {0, 1, 2, 3}, x[] = {0, 1, 2, 3};
  nr::rsolve<double>(r.m(), n, diag, x);
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int j = i; j <= n; ++j) s += r(i, j) * x[j];
    EXPECT_NEAR(s, b[i], 1e-12);
  }
}

// With n = 1 there is nothing to reflect, so d[1] must equal the element exactly, and sing is set
// just for the zero element.
TEST(Nonlin, OneByOneQrIsItsElement) {
  for (double v : {2.5, 0.0}) {
    double row[] = {0, v};
    double *a[] = {nullptr, row};
    double c[2] = {}, d[2] = {};
    int sing = -1;
    nr::qrdecomp<double>(a, 1, c, d, &sing);
    EXPECT_EQ(d[1], v);
    EXPECT_EQ(sing, v == 0 ? 1 : 0);
  }
}

}  // namespace
