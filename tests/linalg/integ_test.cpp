// Integration by Simpson's and Romberg's rules, Neville interpolation, cubic
// splines and the Runge-Kutta step: accuracy on known integrals and
// functions, the stage counts, and the failure texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "linalg/integ.hpp"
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

// Integrands with an evaluation count and the points they saw.
int g_calls = 0;
std::vector<double> g_points;
double cubic(double x) {
  ++g_calls;
  return x * x * x - 2 * x + 1;
}
double zero(double x) {
  ++g_calls;
  g_points.push_back(x);
  return 0 * x;
}
double inv_sqrt(double x) {
  g_points.push_back(x);
  return 1 / std::sqrt(x);
}
double inv_sqrt_upper(double x) { return 1 / std::sqrt(1 - x); }
double decaying(double x) { return std::exp(-x); }
double inv_square(double x) { return 1 / (x * x); }
double sine(double x) { return std::sin(x); }
float sine_f(float x) { return std::sin(x); }
double wild(double x) { return std::sin(1e6 * x * x); }

TEST(Integration, KnownIntegrals) {
  struct Case {
    const char *what;
    double got, want, tol;
  };
  const Case cases[] = {
      {"qsimp sin", nr::qsimp<double>(sine, 0, M_PI, 1e-10, 20), 2, 1e-9},
      {"qromb sin", nr::qromb<double>(sine, 0, M_PI, 1e-10, 20, 5), 2, 1e-9},
      {"qromo midpnt", nr::qromo<double>(sine, 0, M_PI, nr::midpnt<double>, 1e-10, 14, 5), 2, 1e-8},
      {"qromo midexp", nr::qromo<double>(decaying, 1, 0, nr::midexp<double>, 1e-8, 14, 5), std::exp(-1.0), 1e-7},
      {"qromo midinf", nr::qromo<double>(inv_square, 2, 1e30, nr::midinf<double>, 1e-8, 14, 5), 0.5, 1e-7},
      {"qromo midsql", nr::qromo<double>(inv_sqrt, 0, 1, nr::midsql<double>, 1e-8, 14, 5), 2, 1e-7},
      {"qromo midsqu", nr::qromo<double>(inv_sqrt_upper, 0, 1, nr::midsqu<double>, 1e-8, 14, 5), 2, 1e-7},
      {"qsimp float", nr::qsimp<float>(sine_f, 0, 3.14159265f, 1e-5f, 20), 2, 1e-4},
      {"qromb float", nr::qromb<float>(sine_f, 0, 3.14159265f, 1e-5f, 20, 5), 2, 1e-4},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.got, c.want, c.tol) << c.what;
}

TEST(Integration, SimpsonRunsAtLeastSixStages) {
  // Stage 2 already integrates a cubic exactly; the routine still goes to
  // stage 6, which costs 2^5 + 1 evaluations.
  g_calls = 0;
  EXPECT_NEAR(nr::qsimp<double>(cubic, 0, 2, 1e-6, 20), 2, 1e-12);
  EXPECT_EQ(g_calls, 33);
  g_calls = 0;
  EXPECT_EQ(nr::qsimp<double>(zero, -1, 1, 1e-6, 20), 0);
  EXPECT_EQ(g_calls, 33);
}

TEST(Integration, MidpointStagesAvoidTheLimits) {
  g_points.clear();
  nr::qromo<double>(inv_sqrt, 0, 1, nr::midsql<double>, 1e-6, 14, 5);
  ASSERT_FALSE(g_points.empty());
  for (double x : g_points) EXPECT_TRUE(x > 0 && x < 1) << x;
  // Stage 1 then tripling: 1 + 2 + 6 + ... points.
  g_points.clear();
  double s = 0;
  for (int j = 1; j <= 3; ++j) s = nr::midpnt<double>(zero, 0, 1, j, s);
  EXPECT_EQ(g_points.size(), 1u + 2u + 6u);
}

TEST(Integration, FailureTexts) {
  EXPECT_EQ(raised_text([] { nr::qsimp<double>(wild, 0, 10, 1e-12, 6); }), "Too many steps in routine qsimp.");
  EXPECT_EQ(raised_text([] { nr::qromb<float>(sine_f, 0, 3, 1e-7f, 4, 5); }), "Too many steps in routine qromb.");
  EXPECT_EQ(raised_text([] { nr::qromo<double>(wild, 0, 10, nr::midpnt<double>, 1e-12, 6, 5); }),
            "Too many steps in routine qromo_d.");
  EXPECT_EQ(raised_text([] { nr::qromo<float>(sine_f, 0, 3, nr::midpnt<float>, 1e-7f, 4, 5); }),
            "Too many steps in routine qromo_f.");
  const double xa[] = {0, 0, 1, 1}, ya[] = {0, 0, 1, 2};  // 1-based
  double y = 0, dy = 0;
  EXPECT_EQ(raised_text([&] { nr::polint<double>(xa, ya, 3, 0.5, &y, &dy); }), "Error in routine polint.");
}

TEST(Polint, ReproducesPolynomialAndEstimatesError) {
  const double xa[] = {0, 0, 1, 2, 3}, ya[] = {0, 1, 0, 5, 22};  // 1-based: x^3 - 2x + 1
  double y = 0, dy = 0;
  nr::polint<double>(xa, ya, 4, 1.5, &y, &dy);
  EXPECT_NEAR(y, 1.5 * 1.5 * 1.5 - 3 + 1, 1e-12);
  // Two points: linear interpolation, error the last correction.
  nr::polint<double>(xa, ya, 2, 0.25, &y, &dy);
  EXPECT_NEAR(y, 0.75, 1e-15);
  EXPECT_NEAR(std::fabs(dy), 0.25, 1e-15);
}

TEST(Spline, NaturalAndClampedEnds) {
  const int n = 9;
  std::vector<double> x(n), y(n), y2(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i * 0.25;
    y[i] = std::sin(x[i]);
  }
  nr::spline<double>(x.data() - 1, y.data() - 1, n, 2e30, 2e30, y2.data() - 1);
  EXPECT_EQ(y2[0], 0);
  EXPECT_EQ(y2[n - 1], 0);
  // Clamped with the true derivatives: close to sin everywhere inside.
  nr::spline<double>(x.data() - 1, y.data() - 1, n, std::cos(0.0), std::cos(2.0), y2.data() - 1);
  for (double t = 0; t <= 2; t += 0.05) {
    double v = 0;
    nr::splint<double>(x.data() - 1, y.data() - 1, y2.data() - 1, n, t, &v);
    EXPECT_NEAR(v, std::sin(t), 2e-5) << t;
  }
  // 9.9e29 is a clamped end, not a natural one: y2(1) is then far from 0.
  nr::spline<double>(x.data() - 1, y.data() - 1, n, 9.9e29, 2e30, y2.data() - 1);
  EXPECT_GT(std::fabs(y2[0]), 1e30);
  // The float member compares the widened value with the same threshold.
  std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end()), y2f(n);
  nr::spline<float>(xf.data() - 1, yf.data() - 1, n, 9.8e29f, 2e30f, y2f.data() - 1);
  EXPECT_NE(y2f[0], 0);
  nr::spline<float>(xf.data() - 1, yf.data() - 1, n, 1e30f, 1e30f, y2f.data() - 1);
  EXPECT_EQ(y2f[0], 0);
  EXPECT_EQ(y2f[n - 1], 0);
}

TEST(Spline, InterpolatesKnotsAndExtrapolates) {
  const double x[] = {0, 0, 1, 2, 3}, y[] = {0, 0, 1, 8, 27};  // 1-based
  double y2[5];
  nr::spline<double>(x, y, 4, 2e30, 2e30, y2);
  for (int i = 1; i <= 4; ++i) {
    double v = 0;
    nr::splint<double>(x, y, y2, 4, x[i], &v);
    EXPECT_NEAR(v, y[i], 1e-12);
  }
  // Beyond the table: the end interval's cubic.
  double a = 0, b = 0;
  nr::splint<double>(x, y, y2, 4, 3.5, &a);
  nr::splint<double>(x, y, y2, 4, 4, &b);
  EXPECT_GT(b, a);
  EXPECT_GT(a, 27);
  // Equal abscissae around x.
  const double xe[] = {0, 1, 1, 2}, ye[] = {0, 1, 2, 3}, y2e[] = {0, 0, 0, 0};
  double v = 0;
  EXPECT_EQ(raised_text([&] { nr::splint<double>(xe, ye, y2e, 3, 0.5, &v); }), "Bad xa input to routine splint.");
}

int g_derivs_calls = 0;
void harmonic(double, const double *y, double *dydx) {
  ++g_derivs_calls;
  dydx[1] = y[2];
  dydx[2] = -y[1];
}

TEST(Rk4, StepsHarmonicOscillatorInPlace) {
  double y[] = {0, 1, 0}, dydx[] = {0, 0, -1};  // 1-based
  g_derivs_calls = 0;
  const double h = 0.1;
  nr::rk4<double>(y, dydx, 2, 0, h, y, harmonic);  // yout is y
  EXPECT_EQ(g_derivs_calls, 3);
  // Fourth order: the local error is of order h^5.
  EXPECT_NEAR(y[1], std::cos(h), 1e-6 * h);
  EXPECT_NEAR(y[2], -std::sin(h), 1e-6 * h);
  double z[] = {0, 0.3, -0.7}, dz[] = {0, -0.7, -0.3}, out[3];
  nr::rk4<double>(z, dz, 2, 0, 0, out, harmonic);
  EXPECT_EQ(out[1], 0.3);
  EXPECT_EQ(out[2], -0.7);
}

}  // namespace
