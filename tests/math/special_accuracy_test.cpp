// Accuracy of the special-function kernels against references computed with
// mpmath from the exact double arguments (special_reference.py writes the
// table). Each kernel has a relative tolerance fitted to its method; values
// near a zero of the function are also allowed an absolute slack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <algorithm>

#include "jix_export.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUlp = std::numeric_limits<double>::epsilon();
constexpr double kMinNormal = std::numeric_limits<double>::min();

struct Real1Case {
  const char *kernel;
  double x, ref;
};
struct Real2Case {
  const char *kernel;
  double a, b, ref;
};
struct Complex1Case {
  const char *kernel;
  JIX_DCOMPLEX z, ref;
};
struct Complex2Case {
  const char *kernel;
  JIX_DCOMPLEX a, x, ref;
};

#include "math/special_reference_table.inc"

// Relative tolerance and absolute slack of one kernel, and the relative
// tolerance's growth with the square of the arguments (the normal integral
// takes x / sqrt 2 rounded, an error that its value far in the lower tail,
// about exp(-x^2 / 2), grows by x^2).
struct Tolerance {
  const char *kernel;
  double rel, abs, per_square = 0;
};
constexpr Tolerance kTolerances[] = {
    {"erf", 2 * kUlp, 0},
    {"erfc", 4 * kUlp, 0},
    {"erfcx", 4 * kUlp, 0},
    {"gamma", 4 * kUlp, 0},
    {"lngamma", 4 * kUlp, 1e-16},
    {"igamma", 1e-12, 0},
    {"expint", 5e-11, 0},
    {"beselj", 4 * kUlp, 1e-16},
    {"besely", 4 * kUlp, 1e-16},
    {"beseli", 4 * kUlp, 0},
    {"beselk", 4 * kUlp, 0},
    {"voigt", 2e-6, 1e-9},
    {"cgamma", 1e-13, 0},
    {"clngamma", 1e-13, 1e-15},
    {"cerf", 1e-11, 0},
    {"cerfc", 1e-11, 0},
    {"cerfcx", 1e-11, 0},
    {"cigamma", 1e-11, 0},
    // Values below the smallest normal double are 0, as erfc gives them.
    {"gaussint", 6 * kUlp, kMinNormal, kUlp},
    {"gaussint2", 8 * kUlp, kMinNormal, kUlp},
};

Tolerance tolerance(const char *kernel) {
  for (const Tolerance &t : kTolerances)
    if (std::strcmp(t.kernel, kernel) == 0) return t;
  ADD_FAILURE() << "no tolerance for " << kernel;
  return {kernel, 0, 0};
}

// Same infinity or NaN, else within the kernel's tolerance for arguments
// whose squares sum to square.
::testing::AssertionResult close(const char *kernel, double got, double ref, double square = 0) {
  if (std::isnan(ref) || std::isinf(ref)) {
    if ((std::isnan(ref) && std::isnan(got)) || got == ref) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", expected " << ref;
  }
  Tolerance t = tolerance(kernel);
  const double rel = t.per_square ? t.rel + t.per_square * square : t.rel;
  double err = std::fabs(got - ref), allowed = rel * std::fabs(ref) + t.abs;
  if (err <= allowed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::scientific << "got " << got << ", expected " << ref
                                       << ", relative error " << err / std::fabs(ref);
}

double real1(const std::string &k, double x) {
  if (k == "erf") return JIX_ErfElement(x);
  if (k == "erfc") return JIX_ErfcElement(x);
  if (k == "erfcx") return JIX_ErfcxElement(x);
  if (k == "gaussint") return JIX_GaussInt1(x);
  if (k == "gamma") return JIX_GammaElement(x);
  return JIX_LogGammaElement(x);
}

double real2(const std::string &k, double a, double b, int *status) {
  constexpr double eps = 3e-12;
  constexpr int itmax = 100000;
  if (k == "igamma") return JIX_IGammaElement(a, b, eps, itmax, status);
  if (k == "expint") return JIX_ExpIntElement(a, b, eps, itmax, status);
  if (k == "beselj") return JIX_BeselJCallback(a, b, eps, itmax, status);
  if (k == "besely") return JIX_BeselYCallback(a, b, eps, itmax, status);
  if (k == "beseli") return JIX_BeselICallback(a, b, eps, itmax, status);
  if (k == "beselk") return JIX_BeselKCallback(a, b, eps, itmax, status);
  if (k == "gaussint2") return JIX_GaussInt2(a, b);
  return JIX_VoigtElement(a, b);
}

TEST(SpecialAccuracy, RealOneArgumentKernelsMatchReferences) {
  for (const Real1Case &c : kReal1Cases)
    EXPECT_TRUE(close(c.kernel, real1(c.kernel, c.x), c.ref, c.x * c.x)) << c.kernel << "(" << c.x << ")";
}

TEST(SpecialAccuracy, RealTwoArgumentKernelsMatchReferences) {
  for (const Real2Case &c : kReal2Cases) {
    int status = 0;
    double got = real2(c.kernel, c.a, c.b, &status);
    EXPECT_TRUE(close(c.kernel, got, c.ref, c.a * c.a + c.b * c.b)) << c.kernel << "(" << c.a << ", " << c.b << ")";
    EXPECT_GE(status, 0) << c.kernel << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(SpecialAccuracy, ComplexKernelsMatchReferences) {
  for (const Complex1Case &c : kComplex1Cases) {
    const std::string k = c.kernel;
    JIX_DCOMPLEX got;
    if (k == "cgamma")
      JIX_ComplexGammaElement(&got, &c.z);
    else if (k == "clngamma")
      JIX_ComplexLogGammaElement(&got, &c.z);
    else if (k == "cerf")
      JIX_ComplexErf(&got, &c.z);
    else if (k == "cerfc")
      JIX_ComplexErfc(&got, &c.z);
    else
      JIX_ComplexErfcx(&got, &c.z);
    // Both parts against the modulus: a part near zero is not a relative test.
    double scale = std::hypot(c.ref.r, c.ref.i);
    EXPECT_TRUE(close(c.kernel, scale + std::fabs(got.r - c.ref.r), scale))
        << k << "(" << c.z.r << ", " << c.z.i << ")";
    EXPECT_TRUE(close(c.kernel, scale + std::fabs(got.i - c.ref.i), scale))
        << k << "(" << c.z.r << ", " << c.z.i << ")";
  }
  for (const Complex2Case &c : kComplex2Cases) {
    JIX_DCOMPLEX got;
    int status = 0;
    JIX_ComplexIncGamma(&got, &c.a, &c.x, 3e-12, 100000, &status);
    double scale = std::hypot(c.ref.r, c.ref.i);
    EXPECT_TRUE(close(c.kernel, scale + std::fabs(got.r - c.ref.r), scale)) << c.a.r << "," << c.a.i;
    EXPECT_TRUE(close(c.kernel, scale + std::fabs(got.i - c.ref.i), scale)) << c.a.r << "," << c.a.i;
    EXPECT_GE(status, 0);
  }
}

// Values the routines fix exactly: poles, overflow cut-offs and limits.
TEST(SpecialAccuracy, SpecialValuesAndCutoffs) {
  struct Case {
    double got, expected;
  } cases[] = {
      {JIX_GammaElement(0), kInf},       {JIX_GammaElement(-3), kInf},
      {JIX_GammaElement(171.7), kInf},   {JIX_GammaElement(1e-310), kInf},
      {JIX_GammaElement(5), 24},         {JIX_LogGammaElement(0), kInf},
      {JIX_LogGammaElement(-2.5), kInf}, {JIX_LogGammaElement(1e306), kInf},
      {JIX_ErfcElement(-30), 2},         {JIX_ErfcxElement(-27), kInf},
      {JIX_ErfElement(kInf), 1},         {JIX_ErfElement(-kInf), -1},
      {JIX_ErfcElement(kInf), 0},        {JIX_GaussInt1(0), 0.5},
      {JIX_GaussInt2(0, 0), 0.25},       {JIX_VoigtElement(0, 11), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_TRUE(std::isfinite(JIX_GammaElement(171.6)));
  EXPECT_TRUE(std::isfinite(JIX_ErfcxElement(-26)));
  EXPECT_TRUE(std::isnan(JIX_ErfElement(kNaN)));
  EXPECT_TRUE(std::isnan(JIX_GammaElement(kNaN)));
  EXPECT_DOUBLE_EQ(JIX_VoigtElement(-0.7, 1.2), -JIX_VoigtElement(0.7, 1.2));
  EXPECT_DOUBLE_EQ(JIX_VoigtElement(0.7, -1.2), JIX_VoigtElement(0.7, 1.2));
  JIX_DCOMPLEX pole{-2, 0}, g;
  JIX_ComplexGammaElement(&g, &pole);
  EXPECT_EQ(g.r, kInf);
  EXPECT_EQ(g.i, 0);
}

// Statuses of the iterative kernels: iterations, argument errors and the
// iteration limit.
TEST(SpecialAccuracy, IterativeStatuses) {
  int st = 99;
  EXPECT_EQ(JIX_IGammaElement(2, -1, 3e-12, 100000, &st), 0);
  EXPECT_EQ(st, JIX_M_ARG2_NONNEG);
  EXPECT_EQ(JIX_IGammaElement(1, 0, 3e-12, 100000, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(JIX_IGammaElement(-2, 3, 3e-12, 100000, &st), 1.0);
  JIX_IGammaElement(1, 1, 3e-12, 1, &st);
  EXPECT_EQ(st, JIX_M_BADCONVERGE);
  JIX_IGammaElement(5, 6, 3e-12, 100000, &st);
  EXPECT_GT(st, 0);
  EXPECT_EQ(JIX_ExpIntElement(-1, 1, 3e-12, 100000, &st), 0);
  EXPECT_EQ(st, JIX_M_ARGS_NONNEG);
  EXPECT_EQ(JIX_ExpIntElement(1, 0, 3e-12, 100000, &st), kInf);
  EXPECT_EQ(JIX_ExpIntElement(0.5, 0, 3e-12, 100000, &st), kInf);
  EXPECT_EQ(JIX_ExpIntElement(3, 0, 3e-12, 100000, &st), 0.5);
  EXPECT_DOUBLE_EQ(JIX_ExpIntElement(0, 2, 3e-12, 100000, &st), std::exp(-2.0) / 2);
  // A null status is allowed.
  EXPECT_NEAR(JIX_IGammaElement(1, 1, 3e-12, 100000, nullptr), 1 - std::exp(-1.0), 1e-13);
}

// Zero arguments, parity in the order and in x, and the order-sequence
// status of the Bessel kernels.
TEST(SpecialAccuracy, BesselSpecialValuesAndSymmetry) {
  int st = 0;
  EXPECT_EQ(JIX_BeselJCallback(0, 0, 0, 0, &st), 1);
  EXPECT_EQ(JIX_BeselJCallback(0, 2, 0, 0, &st), 0);
  EXPECT_EQ(JIX_BeselICallback(0, 0, 0, 0, &st), 1);
  EXPECT_EQ(JIX_BeselKCallback(0, 1, 0, 0, &st), kInf);
  EXPECT_EQ(JIX_BeselYCallback(0, 0, 0, 0, &st), -kInf);
  double j23 = JIX_BeselJCallback(2, 3, 0, 0, &st);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(JIX_BeselJCallback(-2, 3, 0, 0, &st), -j23);
  EXPECT_EQ(JIX_BeselJCallback(2, -3, 0, 0, &st), -j23);
  EXPECT_EQ(JIX_BeselICallback(2, -3, 0, 0, &st), JIX_BeselICallback(2, 3, 0, 0, &st));
  EXPECT_EQ(JIX_BeselKCallback(2, -1, 0, 0, &st), JIX_BeselKCallback(2, 1, 0, 0, &st));
  EXPECT_TRUE(std::isfinite(JIX_BeselICallback(709, 0, 0, 0, &st)));
  EXPECT_EQ(JIX_BeselKCallback(1e300, 3.5, 0, 0, &st), 0);  // underflows, no failure
  EXPECT_EQ(st, 3);
}

// The sequence routines give every order alpha + k with the count formed,
// and refuse what lies outside their domain with a negative count.
TEST(SpecialAccuracy, BesselSequencesAndScaledForms) {
  struct Seq {
    void (*fn)(double *, double *, int *, double *, int *);
    double (*one)(double, double, double, int, int *);
    double x, alpha;
    int nb, ncalc;  // kPartial: some leading orders, not all
  };
  constexpr int kPartial = -100;
  const Seq cases[] = {
      {JIX_BesselJSequence, JIX_BeselJCallback, 2.5, 0.5, 31, 31},
      {JIX_BesselISequence, JIX_BeselICallback, 3.0, 0.25, 5, 5},
      {JIX_BesselKSequence, JIX_BeselKCallback, 2.0, 0.0, 4, 4},
      {JIX_BesselYSequence, JIX_BeselYCallback, 1.5, 0.3, 6, 6},
      {JIX_BesselYSequence, JIX_BeselYCallback, 1e-3, 0.0, 200, kPartial},  // high orders overflow
      {JIX_BesselJSequence, JIX_BeselJCallback, 2.0, 1.0, 3, -1},           // alpha outside [0, 1)
      {JIX_BesselKSequence, JIX_BeselKCallback, -1.0, 0.0, 3, -1},          // K needs x > 0
      {JIX_BesselISequence, JIX_BeselICallback, 1.0, 0.0, 0, -1},           // no order asked
  };
  for (const Seq &c : cases) {
    std::vector<double> out(static_cast<size_t>(std::max(c.nb, 1)));
    double x = c.x, alpha = c.alpha;
    int nb = c.nb, ncalc = 0;
    c.fn(&x, &alpha, &nb, out.data(), &ncalc);
    if (c.ncalc == kPartial) {
      EXPECT_GE(ncalc, 1);
      EXPECT_LT(ncalc, nb);
    } else if (c.ncalc < 0) {
      EXPECT_LT(ncalc, 0) << c.x << " " << c.alpha << " " << c.nb;
      continue;
    } else {
      EXPECT_EQ(ncalc, c.ncalc);
    }
    int st = 0;
    for (int k = 0; k < ncalc; ++k) EXPECT_EQ(out[static_cast<size_t>(k)], c.one(x, alpha + k, 0, 0, &st)) << k;
  }
  // Scaled forms: exp(-|x|) I and exp(x) K, finite where I overflows and K underflows.
  double x = 800, r = 0;
  int scaled = 2, plain = 1;
  JIX_BesselK0(&x, &r, &scaled);
  EXPECT_NEAR(r, 0.044304427486646016, 4 * kUlp * r);
  JIX_BesselK0(&x, &r, &plain);
  EXPECT_EQ(r, 0);
  x = 5000;
  JIX_BesselK1(&x, &r, &scaled);
  EXPECT_NEAR(r, 0.017725867766374102, 4 * kUlp * r);
  x = 10;
  JIX_BesselI1(&x, &r, &scaled);
  EXPECT_NEAR(r, 2670.988303701255 * std::exp(-10.0), 1e-15);
  x = -10;
  JIX_BesselI1(&x, &r, &plain);
  EXPECT_NEAR(r, -2670.988303701255, 1e-11);
  // Evaluation of an order beyond what could be formed is NaN with its count.
  int st = 0;
  EXPECT_TRUE(std::isnan(JIX_BesselEval(1e-3, 199, JIX_BesselJY0, JIX_BesselJY1, JIX_BesselYSequence, 1e8, 3, &st)));
  EXPECT_GE(st, 0);
}

}  // namespace
