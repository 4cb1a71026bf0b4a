// Variable-metric and direction-set minimisation: accuracy on known minima
// in both precisions, the iteration counts, the failure texts, and the line
// minimisation pieces (bracketing, Brent's method).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "linalg/minim.hpp"
#include "linalg/nr_raised.hpp"

namespace {

using jix::nr::i64;
namespace nr = jix::nr;


// Objectives on 1-based vectors of 2 with their gradients.
template <class T> T bowl(T *x) {  // minimum 0.5 at (1, -2)
  // The second axis is four times as steep as the first; at the start (4, 3) the value is 9 + 100
  // + 0.5 = 109.5.
  return (x[1] - 1) * (x[1] - 1) + 4 * (x[2] + 2) * (x[2] + 2) + T(0.5);
}
// Analytic gradient. Only g[1] and g[2] are written: callers may pass data() - 1, where element 0
// lies outside the storage.
template <class T> void bowl_grad(T *x, T *g) {
  g[1] = 2 * (x[1] - 1);
  g[2] = 8 * (x[2] + 2);
}
template <class T> T rosen(T *x) {  // minimum 0 at (1, 1)
  // A curved valley along x[2] = x[1]^2. At the start (-1.2, 1) the value is 100 * 0.44^2 + 2.2^2
  // = 24.2.
  return 100 * (x[2] - x[1] * x[1]) * (x[2] - x[1] * x[1]) + (1 - x[1]) * (1 - x[1]);
}
template <class T> void rosen_grad(T *x, T *g) {
  // At (-1.2, 1) this gives -211.2 - 4.4 = -215.6, and the next line gives 200 * -0.44 = -88.
  g[1] = -400 * x[1] * (x[2] - x[1] * x[1]) - 2 * (1 - x[1]);
  g[2] = 200 * (x[2] - x[1] * x[1]);
}

// One objective in both precisions. The start and the expected minimum are 0-based doubles; the
// float runs narrow the same start, so a new case needs its data only once.
struct MinCase {
  const char *name;
  double (*fd)(double *);
  void (*gd)(double *, double *);
  float (*ff)(float *);
  void (*gf)(float *, float *);
  std::vector<double> start, at;
  double fmin;
};

const MinCase kCases[] = {
    {"bowl", bowl<double>, bowl_grad<double>, bowl<float>, bowl_grad<float>, {4, 3}, {1, -2}, 0.5},
    {"rosenbrock", rosen<double>, rosen_grad<double>, rosen<float>, rosen_grad<float>, {-1.2, 1}, {1, 1}, 0},
};

TEST(Minim, VariableMetricFindsTheMinimum) {
  jixtest::Call scope("DFPMIN");
  for (const MinCase &c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> p = c.start;
    int iter = 0;
    // Neither objective can be negative, so a fret left at -1 fails the check below.
    double fret = -1;
    // p.data() - 1 makes p[1] the first element for the 1-based routine. The 200 is the iteration
    // limit.
    nr::dfpmin<double>(p.data() - 1, 2, 1e-10, &iter, &fret, c.fd, c.gd, 200, 3e-16, 1.2e-15, 100);
    EXPECT_NEAR(p[0], c.at[0], 1e-5);
    EXPECT_NEAR(p[1], c.at[1], 1e-5);
    EXPECT_NEAR(fret, c.fmin, 1e-9);
    EXPECT_GE(iter, 1);
    std::vector<float> pf(c.start.begin(), c.start.end());
    float fretf = -1;
    nr::dfpmin<float>(pf.data() - 1, 2, 1e-5f, &iter, &fretf, c.ff, c.gf, 200, 3e-8f, 1.2e-7f, 100);
    EXPECT_NEAR(pf[0], c.at[0], 2e-2);
    // The second coordinate gets twice the slack: on the valley x[2] = x[1]^2 near (1, 1), an
    // error e in x[1] moves x[2] by about 2e.
    EXPECT_NEAR(pf[1], c.at[1], 4e-2);
  }
}

TEST(Minim, DirectionSetFindsTheMinimum) {
  jixtest::Call scope("POWELL");
  for (const MinCase &c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> p = c.start;
    // The starting directions are the two coordinate axes, with element 0 and row 0 as padding.
    // They are built inside the loop so that each case starts from the axes, whatever powell does
    // to the rows.
    double r1[] = {0, 1, 0}, r2[] = {0, 0, 1};
    double *xi[] = {nullptr, r1, r2};
    int iter = 0;
    double fret = -1;
    nr::powell<double>(p.data() - 1, xi, 2, 1e-12, &iter, &fret, c.fd, 200);
    EXPECT_NEAR(p[0], c.at[0], 1e-4);
    EXPECT_NEAR(p[1], c.at[1], 1e-4);
    EXPECT_NEAR(fret, c.fmin, 1e-8);
    std::vector<float> pf(c.start.begin(), c.start.end());
    float s1[] = {0, 1, 0}, s2[] = {0, 0, 1};
    float *xf[] = {nullptr, s1, s2};
    float fretf = -1;
    nr::powell<float>(pf.data() - 1, xf, 2, 1e-6f, &iter, &fretf, c.ff, 200);
    EXPECT_NEAR(pf[0], c.at[0], 2e-2);
    EXPECT_NEAR(pf[1], c.at[1], 4e-2);
  }
}

// Both squares of bowl are exactly zero at the start, so no line step can improve on 0.5. The
// count is still 1, because a full sweep must run before the lack of progress can be seen.
TEST(Minim, DirectionSetAtTheMinimumTakesOneSweep) {
  jixtest::Call scope("POWELL");
  double p[] = {0, 1, -2};
  double r1[] = {0, 1, 0}, r2[] = {0, 0, 1};
  double *xi[] = {nullptr, r1, r2};
  int iter = 0;
  double fret = 0;
  nr::powell<double>(p, xi, 2, 1e-8, &iter, &fret, bowl<double>, 200);
  EXPECT_EQ(iter, 1);
  EXPECT_NEAR(p[1], 1, 1e-6);
  EXPECT_NEAR(p[2], -2, 1e-6);
  EXPECT_DOUBLE_EQ(fret, 0.5);
}

TEST(Minim, FailureTexts) {
  jixtest::Call scope("POWELL");
  // Taken before the first failing call, so the comparison at the end covers all four of them.
  const int before = JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP);
  double p[] = {0, -1.2, 1};
  int iter = 0;
  double fret = 0;
  EXPECT_EQ(jixtest::nr_raised_text([&] {
              nr::dfpmin<double>(p, 2, 1e-10, &iter, &fret, rosen<double>, rosen_grad<double>, 0, 3e-16, 1e-15, 100);
            }),
            "too many iterations in dfpmin");
  EXPECT_EQ(jixtest::nr_raised_text([&] {
              nr::dfpmin<double>(p, 2, 1e-12, &iter, &fret, rosen<double>, rosen_grad<double>, 2, 3e-16, 1e-15, 100);
            }),
            "too many iterations in dfpmin");
  // The count is written even though the call raised, and it equals the limit that was passed.
  EXPECT_EQ(iter, 2);
  double r1[] = {0, 1, 0}, r2[] = {0, 0, 1};
  double *xi[] = {nullptr, r1, r2};
  // A fresh start, since the dfpmin calls above worked on p in place.
  double q[] = {0, -1.2, 1};
  EXPECT_EQ(jixtest::nr_raised_text([&] { nr::powell<double>(q, xi, 2, 1e-12, &iter, &fret, rosen<double>, 1); }),
            "powell_d exceeding maximum iterations");
  float qf[] = {0, -1.2f, 1};
  float s1[] = {0, 1, 0}, s2[] = {0, 0, 1};
  float *xf[] = {nullptr, s1, s2};
  float fretf = 0;
  // The powell texts carry a precision suffix, _d or _f; the dfpmin text has none.
  EXPECT_EQ(jixtest::nr_raised_text([&] { nr::powell<float>(qf, xf, 2, 1e-7f, &iter, &fretf, rosen<float>, 1); }),
            "powell_f exceeding maximum iterations");
  // Scratch is given back on the error path.
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), before);
}

// The line function (t - 0.3)^2 + 1 along the first axis from the origin.
int g_evals = 0;
double parabola(double *x) {
  ++g_evals;
  return (x[1] - 0.3) * (x[1] - 0.3) + 1;
}

TEST(Minim, BracketAndBrentOnALine) {
  jixtest::Call scope("POWELL");
  // Base point 0 and direction 1, so the line parameter t is x[1] itself.
  const double pcom[] = {0, 0}, xicom[] = {0, 1};
  // Started uphill (f(1) > f(0)): the points are swapped and the bracket is
  // sought from 1 towards 0 and beyond.
  double ax = 0, bx = 1, cx = 0, fa = 0, fb = 0, fc = 0;
  nr::minbracket<double>(&ax, &bx, &cx, &fa, &fb, &fc, 1, pcom, xicom, parabola);
  EXPECT_LT(fb, fa);
  EXPECT_LE(fb, fc);
  // Positive only when 0.3 lies strictly between the ends, in whichever order they come: ends 1
  // and -1.6 would give 1.9 * 0.7 = 1.33.
  EXPECT_GT((0.3 - std::min(ax, cx)) * (std::max(ax, cx) - 0.3), 0);
  // Exact equality: after the swap, fa must still be the value belonging to ax.
  EXPECT_EQ(fa, nr::linefunc<double>(ax, 1, pcom, xicom, parabola));
  double xmin = 0;
  const double f = nr::brent<double>(ax, bx, cx, 2e-8, &xmin, 1, pcom, xicom, parabola);
  EXPECT_NEAR(xmin, 0.3, 1e-7);
  // Near the minimum an error e in t changes the value by e^2, so 1e-7 in xmin corresponds to
  // 1e-14 here.
  EXPECT_NEAR(f, 1, 1e-14);
  // A middle point that already meets the test is returned after the one
  // evaluation before the loop.
  g_evals = 0;
  const double f0 = nr::brent<double>(0.3 - 1e-12, 0.3, 0.3 + 1e-12, 2e-8, &xmin, 1, pcom, xicom, parabola);
  EXPECT_EQ(g_evals, 1);
  EXPECT_EQ(xmin, 0.3);
  EXPECT_EQ(f0, 1);
  // linemin moves p to the minimum and leaves the displacement in xi.
  double p[] = {0, 0}, xi[] = {0, 2};
  double fret = 0;
  // The direction has length 2, so the minimum lies at t = 0.15 and the displacement left in xi is
  // 0.15 * 2 = 0.3.
  nr::linemin<double>(p, xi, 1, &fret, parabola);
  EXPECT_NEAR(p[1], 0.3, 1e-7);
  EXPECT_NEAR(xi[1], 0.3, 1e-7);
}

}  // namespace
