// The vector kernels against the element-by-element rules they replace, on
// every instruction set this processor runs: the arithmetic operators and the
// conversions to FLOAT and DOUBLE give
// the plain loop's values bit for bit (NaN, infinities, signed zeros,
// wrapping integers, every tail length and operand shape); MAX and MIN find
// the same places (first extreme, first NaN, NaN skipped, ties, signed
// zeros, runs split over the pool); the FLOAT element functions give the
// same values on every instruction set, and at the edges (NaN, infinities,
// zeros, domain errors, overflow, underflow) the values and exception flags
// of the double function rounded to FLOAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "jix_export.h"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/simd/reduce_simd.hpp"
#include "viz/simd/simd.hpp"
#include "viz/unary.hpp"

namespace {

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs body once per instruction set, then goes back to the widest.
template <class F> void for_each_target(F &&body) {
  for (const char *name : jix::simd_targets()) {
    ASSERT_TRUE(jix::simd_force_target(name)) << name;
    SCOPED_TRACE(name);
    body(std::string(name));
  }
  jix::simd_force_target(nullptr);
}

template <class T> bool same_bits(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

TEST(SimdTargets, TheWidestComesFirstAndEachCanBeChosen) {
  std::vector<const char *> names = jix::simd_targets();
  ASSERT_FALSE(names.empty());
  for (const char *n : names) EXPECT_TRUE(jix::simd_force_target(n)) << n;
  EXPECT_FALSE(jix::simd_force_target("NO_SUCH_SET"));
  EXPECT_TRUE(jix::simd_force_target(nullptr));
}

// ---- Arithmetic operators ---------------------------------------------------

template <class T> JIX_VPTR vec(int type, const std::vector<T> &values) {
  JIX_VPTR v;
  JIX_MEMINT n = JIX_MEMINT(values.size());
  std::memcpy(jix::oper_temp(type, 1, &n, &v), values.data(), values.size() * sizeof(T));
  return v;
}
template <class T> JIX_VPTR scalar_of(int type, T value) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = UCHAR(type);
  std::memcpy(&v->value, &value, sizeof value);
  return v;
}

// The element rule of each operator, as the plain loop has it.
template <class T> T plain(int op, T x, T y) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    if (op == JIX_BINOP_ADD) return T(U(x) + U(y));
    if (op == JIX_BINOP_SUB) return T(U(x) - U(y));
    return T(U(x) * U(y));
  } else {
    if (op == JIX_BINOP_ADD) return x + y;
    if (op == JIX_BINOP_SUB) return x - y;
    if (op == JIX_BINOP_MUL) return x * y;
    return x / y;
  }
}

template <class T> std::vector<T> values_for(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<T> v(n);
  if constexpr (std::is_floating_point_v<T>) {
    const T special[] = {T(0),
                         -T(0),
                         T(kInf),
                         -T(kInf),
                         T(kNaN),
                         T(1),
                         T(-1),
                         std::numeric_limits<T>::max(),
                         std::numeric_limits<T>::denorm_min(),
                         T(3)};
    std::uniform_real_distribution<T> u(-1e3, 1e3);
    for (size_t i = 0; i < n; ++i) v[i] = (gen() % 4 == 0) ? special[gen() % 10] : u(gen);
  } else {
    for (size_t i = 0; i < n; ++i) v[i] = T(gen() * 2654435761u + (uint64_t(gen()) << 32));
    if (n > 2) v[1] = std::numeric_limits<T>::min(), v[2] = std::numeric_limits<T>::max();
  }
  return v;
}

template <class T> void check_operator(int type, int op) {
  const std::vector<size_t> lengths = {1, 3, 15, 16, 17, 31, 33, 64, 67, 1000};
  for (size_t n : lengths) {
    const std::vector<T> x = values_for<T>(n, unsigned(n * 7 + op)), y = values_for<T>(n, unsigned(n * 13 + op));
    // shapes: array op array, array op scalar, scalar op array
    for (int shape = 0; shape < 3; ++shape) {
      JIX_VPTR a = shape == 2 ? scalar_of(type, x[0]) : vec(type, x);
      JIX_VPTR b = shape == 1 ? scalar_of(type, y[0]) : vec(type, y);
      JIX_VPTR r = JIX_OperBinaryCall(op, a, b);
      ASSERT_EQ(r->type, type);
      ASSERT_EQ(jix::oper_count(r), JIX_MEMINT(n));
      const T *got = static_cast<const T *>(jix::oper_data(r));
      for (size_t i = 0; i < n; ++i) {
        const T want = plain<T>(op, shape == 2 ? x[0] : x[i], shape == 1 ? y[0] : y[i]);
        ASSERT_TRUE(same_bits(got[i], want)) << "n " << n << " shape " << shape << " element " << i;
      }
      JIX_Deltmp(r);
      JIX_Deltmp(a);
      JIX_Deltmp(b);
    }
  }
}

TEST(SimdBinary, SameBitsAsThePlainLoopOnEveryTarget) {
  for_each_target([](const std::string &) {
    for (int op : {JIX_BINOP_ADD, JIX_BINOP_SUB, JIX_BINOP_MUL, JIX_BINOP_DIV}) {
      SCOPED_TRACE(op);
      check_operator<float>(JIX_TYP_FLOAT, op);
      check_operator<double>(JIX_TYP_DOUBLE, op);
      if (op == JIX_BINOP_DIV) continue;
      check_operator<JIX_LONG>(JIX_TYP_LONG, op);
      check_operator<JIX_ULONG>(JIX_TYP_ULONG, op);
      check_operator<JIX_LONG64>(JIX_TYP_LONG64, op);
      check_operator<JIX_ULONG64>(JIX_TYP_ULONG64, op);
    }
  });
}

TEST(SimdBinary, FlagsOfTheOperationsAreKept) {
  // 0/0 and inf-inf raise invalid, 1/0 divide by zero, max*2 overflow: in
  // the body of the vector and in its tail alike.
  for_each_target([](const std::string &) {
    for (size_t n : {size_t(20), size_t(64)}) {
      struct Case {
        int op;
        float x, y;
        int flag;
      } cases[] = {{JIX_BINOP_DIV, 0, 0, FE_INVALID},
                   {JIX_BINOP_SUB, kInfF, kInfF, FE_INVALID},
                   {JIX_BINOP_DIV, 1, 0, FE_DIVBYZERO},
                   {JIX_BINOP_MUL, 3e38f, 2, FE_OVERFLOW}};
      for (const Case &c : cases) {
        for (size_t at : {size_t(0), n - 1}) {
          std::vector<float> x(n, 1.0f), y(n, 1.0f);
          x[at] = c.x;
          y[at] = c.y;
          JIX_VPTR a = vec(JIX_TYP_FLOAT, x), b = vec(JIX_TYP_FLOAT, y);
          std::feclearexcept(FE_ALL_EXCEPT);
          JIX_VPTR r = JIX_OperBinaryCall(c.op, a, b);
          EXPECT_TRUE(std::fetestexcept(c.flag)) << "op " << c.op << " at " << at;
          std::feclearexcept(FE_ALL_EXCEPT);
          JIX_Deltmp(r);
          JIX_Deltmp(a);
          JIX_Deltmp(b);
        }
      }
    }
  });
}

// ---- Conversions -------------------------------------------------------------

// Values of S that round (integers above 2^24, doubles between floats), that
// overflow or underflow FLOAT, and the special ones.
template <class S> std::vector<S> conversion_values(size_t n) {
  std::vector<S> v = values_for<S>(n, unsigned(n) + 99);
  if constexpr (std::is_same_v<S, double>) {
    const double edge[] = {1e300, -1e300, 1e-300, 3.4028235677973366e38, 1.0000000596046448, 1e-45, -0.0};
    for (size_t i = 0; i < n; i += 3) v[i] = edge[(i / 3) % 7];
  } else if constexpr (std::is_same_v<S, JIX_LONG>) {
    for (size_t i = 0; i < n; i += 3) v[i] = JIX_LONG(16777217 + int(i)) * (i % 2 ? -1 : 1);
  }
  return v;
}

template <class S, class D> void check_conversion(int from, int to) {
  for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), size_t(1001)}) {
    const std::vector<S> src = conversion_values<S>(n);
    std::vector<D> got(n), want(n);
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i < n; ++i) want[i] = static_cast<D>(src[i]);
    const int want_flags = std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    jix::convert(src.data(), got.data(), JIX_MEMINT(n), from, to, jix::kConvertReport);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW), want_flags) << n << " elements";
    std::feclearexcept(FE_ALL_EXCEPT);
    for (size_t i = 0; i < n; ++i)
      ASSERT_TRUE(same_bits(got[i], want[i]) || (std::isnan(got[i]) && std::isnan(want[i])))
          << "element " << i << " of " << n << ": " << got[i] << " for " << want[i];
  }
}

TEST(SimdConvert, SameBitsAndFlagsAsTheElementConversionOnEveryTarget) {
  for_each_target([](const std::string &) {
    check_conversion<UCHAR, float>(JIX_TYP_BYTE, JIX_TYP_FLOAT);
    check_conversion<JIX_INT, float>(JIX_TYP_INT, JIX_TYP_FLOAT);
    check_conversion<JIX_LONG, float>(JIX_TYP_LONG, JIX_TYP_FLOAT);
    check_conversion<double, float>(JIX_TYP_DOUBLE, JIX_TYP_FLOAT);
    check_conversion<JIX_LONG, double>(JIX_TYP_LONG, JIX_TYP_DOUBLE);
    check_conversion<float, double>(JIX_TYP_FLOAT, JIX_TYP_DOUBLE);
  });
}

TEST(SimdConvert, InPlaceWhereTheElementsShrinkOrKeepTheirSize) {
  // DOUBLE to FLOAT over its own storage, LONG to FLOAT in place.
  std::vector<double> d(103);
  for (size_t i = 0; i < d.size(); ++i) d[i] = double(i) + 0.1;
  jix::convert(d.data(), d.data(), JIX_MEMINT(d.size()), JIX_TYP_DOUBLE, JIX_TYP_FLOAT, jix::kConvertReport);
  const float *f = reinterpret_cast<const float *>(d.data());
  for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(f[i], float(double(i) + 0.1)) << i;
  std::vector<JIX_LONG> l(101);
  for (size_t i = 0; i < l.size(); ++i) l[i] = JIX_LONG(i * 33333331);
  jix::convert(l.data(), l.data(), JIX_MEMINT(l.size()), JIX_TYP_LONG, JIX_TYP_FLOAT, jix::kConvertReport);
  const float *g = reinterpret_cast<const float *>(l.data());
  for (size_t i = 0; i < l.size(); ++i) ASSERT_EQ(g[i], float(JIX_LONG(i * 33333331))) << i;
}

// ---- MAX and MIN places -----------------------------------------------------

// The places as a loop in order finds them.
template <class T> jix::ExtremePlaces in_order(const std::vector<T> &d) {
  jix::ExtremePlaces p;
  for (size_t i = 0; i < d.size(); ++i) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(d[i])) {
        if (p.first_nan < 0) p.first_nan = JIX_MEMINT(i);
        continue;
      }
    }
    if (p.largest < 0 || d[i] > d[size_t(p.largest)]) p.largest = JIX_MEMINT(i);
    if (p.smallest < 0 || d[i] < d[size_t(p.smallest)]) p.smallest = JIX_MEMINT(i);
  }
  return p;
}

template <class T> void check_places(int type, const std::vector<T> &d, const char *what) {
  const jix::ExtremePlaces want = in_order(d);
  const jix::ExtremePlaces got = jix::simd_extremes(type, d.data(), JIX_MEMINT(d.size()));
  EXPECT_EQ(got.largest, want.largest) << what << ", " << d.size() << " elements";
  EXPECT_EQ(got.smallest, want.smallest) << what << ", " << d.size() << " elements";
  EXPECT_EQ(got.first_nan, want.first_nan) << what << ", " << d.size() << " elements";
  // One extreme asked for alone is found at the same place.
  const jix::ExtremePlaces hi = jix::simd_extremes(type, d.data(), JIX_MEMINT(d.size()), jix::kWantLargest);
  const jix::ExtremePlaces lo = jix::simd_extremes(type, d.data(), JIX_MEMINT(d.size()), jix::kWantSmallest);
  EXPECT_EQ(hi.largest, want.largest) << what << " (largest alone), " << d.size() << " elements";
  EXPECT_EQ(lo.smallest, want.smallest) << what << " (smallest alone), " << d.size() << " elements";
  EXPECT_EQ(hi.first_nan, want.first_nan) << what << " (largest alone), " << d.size() << " elements";
  EXPECT_EQ(lo.first_nan, want.first_nan) << what << " (smallest alone), " << d.size() << " elements";
}

template <class T> void check_places_of_type(int type) {
  // Up to several of the kernel's blocks, the last one partly filled.
  for (size_t n : {size_t(1), size_t(5), size_t(16), size_t(17), size_t(63), size_t(200), size_t(1001),
                   size_t(3 * 4096 + 77)}) {
    std::vector<T> d = values_for<T>(n, unsigned(n));
    check_places(type, d, "mixed");
    std::vector<T> ramp(n), flat(n, T(7));
    for (size_t i = 0; i < n; ++i) ramp[i] = T(i);
    check_places(type, ramp, "ascending");
    check_places(type, flat, "all equal (the first of each)");
    std::vector<T> twice = ramp;
    if (n > 3) twice[n / 3] = twice[n - 1], twice[n / 2] = T(0);
    check_places(type, twice, "extremes twice");
    if constexpr (std::is_floating_point_v<T>) {
      std::vector<T> nan_first(n, T(2)), nan_last(n, T(2)), all_nan(n, T(kNaN)), zeros(n, T(0));
      nan_first[0] = T(kNaN);
      nan_last[n - 1] = T(kNaN);
      check_places(type, nan_first, "NaN first");
      check_places(type, nan_last, "NaN last");
      // NaNs in a later block, beside extremes before and after them.
      std::vector<T> nan_later = twice;
      nan_later[2 * n / 3] = T(kNaN);
      nan_later[n - 1 - n / 5] = T(kNaN);
      check_places(type, nan_later, "NaNs later");
      std::vector<T> descending(n);
      for (size_t i = 0; i < n; ++i) descending[i] = T(n - i);
      check_places(type, descending, "descending");
      check_places(type, all_nan, "all NaN");
      zeros[n / 2] = -T(0);
      check_places(type, zeros, "signed zeros are equal");
      std::vector<T> infs = ramp;
      infs[n / 2] = T(kInf);
      infs[n - 1] = -T(kInf);
      check_places(type, infs, "infinities");
    }
  }
}

TEST(SimdExtremes, SamePlacesAsALoopInOrderOnEveryTarget) {
  for_each_target([](const std::string &) {
    check_places_of_type<float>(JIX_TYP_FLOAT);
    check_places_of_type<double>(JIX_TYP_DOUBLE);
    check_places_of_type<JIX_LONG>(JIX_TYP_LONG);
    check_places_of_type<JIX_ULONG>(JIX_TYP_ULONG);
    check_places_of_type<JIX_LONG64>(JIX_TYP_LONG64);
    check_places_of_type<JIX_ULONG64>(JIX_TYP_ULONG64);
  });
}

TEST(SimdExtremes, NaNComparesRaiseNoFlag) {
  for_each_target([](const std::string &) {
    std::vector<float> d(100, 1.0f);
    d[3] = kNaNF;
    d[97] = kNaNF;
    std::feclearexcept(FE_ALL_EXCEPT);
    jix::ExtremePlaces p = jix::simd_extremes(JIX_TYP_FLOAT, d.data(), 100);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(p.first_nan, 3);
  });
}

// TOTAL's pairwise sum made one addition at a time, in the order the vector
// kernel documents: the kernel must give these bits, and these flags, on
// every instruction set.
template <class T> T tree_sum_in_order(const T *p, size_t n) {
  const size_t lanes = size_t(jix::kSumLanes), block = size_t(jix::kSumBlock);
  if (n > block) {
    const size_t left = (n + block - 1) / block / 2 * block;
    return tree_sum_in_order(p, left) + tree_sum_in_order(p + left, n - left);
  }
  std::vector<T> lane(lanes, T(0));
  for (size_t i = 0; i < n; ++i) lane[i % lanes] = lane[i % lanes] + p[i];
  for (size_t w = lanes / 2; w > 0; w /= 2)
    for (size_t l = 0; l < w; ++l) lane[l] = lane[l] + lane[l + w];
  return lane[0];
}

template <class T> void expect_tree_sums(const std::vector<T> &x, const char *what) {
  for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(255), size_t(256), size_t(257),
                   size_t(1000), size_t(4097), x.size()}) {
    if (n > x.size()) continue;
    SCOPED_TRACE(testing::Message() << what << ", " << n << " values");
    jix::fp_status_clear();
    const T want = tree_sum_in_order(x.data(), n);
    const jix::FpStatus want_flags = jix::fp_status_read();
    jix::fp_status_clear();
    const T got = jix::simd_tree_sum(x.data(), JIX_MEMINT(n));
    const jix::FpStatus got_flags = jix::fp_status_read();
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
    EXPECT_EQ(got_flags, want_flags);
  }
  jix::fp_status_clear();
}

TEST(SimdReduce, TreeSumMakesTheDocumentedAdditionsOnEveryTarget) {
  for_each_target([](const std::string &) {
    std::mt19937 rng(7);
    // Magnitudes far apart, so that any other order of the additions shows in
    // the last bits.
    std::uniform_real_distribution<double> mant(-1, 1);
    std::uniform_int_distribution<int> expo(-30, 30);
    std::vector<float> f(20000);
    std::vector<double> d(20000);
    for (size_t i = 0; i < f.size(); ++i) {
      f[i] = float(std::ldexp(mant(rng), expo(rng)));
      d[i] = std::ldexp(mant(rng), 4 * expo(rng));
    }
    expect_tree_sums(f, "FLOAT");
    expect_tree_sums(d, "DOUBLE");
    // Overflow, an infinity and a NaN raise what the additions one by one raise.
    std::vector<float> big(600, std::numeric_limits<float>::max());
    expect_tree_sums(big, "FLOAT overflow");
    std::vector<double> odd(600, 1.0);
    odd[3] = std::numeric_limits<double>::infinity();
    odd[300] = -std::numeric_limits<double>::infinity();
    odd[500] = std::numeric_limits<double>::quiet_NaN();
    expect_tree_sums(odd, "DOUBLE infinities and NaN");
  });
}

// ---- FLOAT element functions ------------------------------------------------

struct MathFn {
  int op;
  const char *name;
  double (*f)(double);
};
double log2_of(double x) { return std::log(x) / 0.6931471805599453; }
const MathFn kFunctions[] = {
    {JIX_UOP_ACOS, "ACOS", [](double x) { return std::acos(x); }},
    {JIX_UOP_ALOG, "ALOG", [](double x) { return std::log(x); }},
    {JIX_UOP_ALOG10, "ALOG10", [](double x) { return std::log10(x); }},
    {JIX_UOP_ALOG2, "ALOG2", log2_of},
    {JIX_UOP_ASIN, "ASIN", [](double x) { return std::asin(x); }},
    {JIX_UOP_ATAN, "ATAN", [](double x) { return std::atan(x); }},
    {JIX_UOP_COS, "COS", [](double x) { return std::cos(x); }},
    {JIX_UOP_COSH, "COSH", [](double x) { return std::cosh(x); }},
    {JIX_UOP_EXP, "EXP", [](double x) { return std::exp(x); }},
    {JIX_UOP_SIN, "SIN", [](double x) { return std::sin(x); }},
    {JIX_UOP_SINH, "SINH", [](double x) { return std::sinh(x); }},
    {JIX_UOP_SQRT, "SQRT", [](double x) { return std::sqrt(x); }},
    {JIX_UOP_TAN, "TAN", [](double x) { return std::tan(x); }},
    {JIX_UOP_TANH, "TANH", [](double x) { return std::tanh(x); }},
};

// A FLOAT of the given bits.
float of_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// The arguments where the values and flags of the double function rounded
// must come out: zeros, infinities, NaN (quiet and signalling, of both signs
// and with payloads), arguments out of the domains and beyond the
// trigonometric reductions, results that overflow or underflow (to
// subnormals, to 0, and next to the smallest normal result), subnormals.
// clang-format off
const float kEdges[] = {0.0f,          -0.0f,         kInfF,          -kInfF,          kNaNF,
                        -kNaNF,        of_bits(0x7FC12345u), of_bits(0xFF812345u), of_bits(0x7F800001u), 1.0f,
                        -1.0f,         1.5f,          -1.5f,          2.0f,            -2.0f,
                        1e-45f,        -1e-45f,       1e-40f,         -1e-40f,         1e-38f,
                        88.8f,         89.5f,         100.0f,         88.72283f,       88.72284f,
                        -87.33654f,    -87.33655f,    -88.0f,         -100.0f,         -103.97207f,
                        -103.97208f,   -104.0f,       -200.0f,        -1e30f,          3e38f,
                        -3e38f,        0.5f,          1e7f,           -9999999.0f,     0x1p26f,
                        0x1.000002p26f, -0x1.000002p26f, 1e10f,       0x1.921fb6p0f,   3.1415927f};
// clang-format on

// Where the kernel takes the double function's value: an argument or a
// result that is not finite, a result in the top binade, or a result below
// 2^-125 that is not the argument itself.
bool at_edge(float x, float r) {
  if (!std::isfinite(x) || !std::isfinite(r)) return true;
  const float a = std::fabs(r);
  return a >= 0x1p127f || (a < 0x1p-125f && !same_bits(r, x));
}

struct Outcome {
  std::vector<float> values;
  int flags = 0;
};

Outcome run_kernel(int op, const std::vector<float> &x) {
  Outcome o;
  o.values.resize(x.size());
  JIX_UOP_KERNEL k = JIX_OperUnaryTable(op)[JIX_TYP_FLOAT];
  std::feclearexcept(FE_ALL_EXCEPT);
  k(const_cast<float *>(x.data()), o.values.data(), JIX_MEMINT(x.size()));
  o.flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  return o;
}

Outcome run_double(const MathFn &fn, const std::vector<float> &x) {
  Outcome o;
  std::feclearexcept(FE_ALL_EXCEPT);
  for (float v : x) o.values.push_back(float(fn.f(double(v))));
  o.flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  return o;
}

TEST(SimdFloatMath, EdgesGiveTheDoubleFunctionsValuesAndFlags) {
  for_each_target([](const std::string &) {
    for (const MathFn &fn : kFunctions) {
      for (float edge : kEdges) {
        // Alone, at the start of a vector's worth of ordinary arguments and
        // in its tail: the flags must be the edge's, whatever is around it.
        for (size_t n : {size_t(1), size_t(40)}) {
          for (size_t at : {size_t(0), n - 1}) {
            std::vector<float> x(n, 0.5f);
            x[at] = edge;
            Outcome got = run_kernel(fn.op, x), want = run_double(fn, x);
            const float g = got.values[at], w = want.values[at];
            if (at_edge(edge, w)) {
              EXPECT_TRUE(same_bits(g, w)) << fn.name << "(" << edge << ") = " << g << ", was " << w;
            } else {
              EXPECT_LE(std::fabs(double(g) - double(w)), double(std::nextafter(std::fabs(w), kInfF) - std::fabs(w)))
                  << fn.name << "(" << edge << ") = " << g << ", was " << w;
            }
            EXPECT_EQ(got.flags, want.flags) << fn.name << "(" << edge << "), " << n << " elements";
          }
        }
      }
    }
  });
}

// Whole runs of one kind of argument, settled on the vectors for the
// functions with kernels of their own (NaN quiet and signalling,
// infinities, zeros and negative numbers, overflowing and underflowing
// exponentials, arguments beyond the trigonometric reductions): the values
// and the flags the double function gives the run, on every instruction
// set, whatever the run's length.
TEST(SimdFloatMath, RunsOfOneKindGiveTheDoubleFunctionsValuesAndFlags) {
  struct Kind {
    const char *name;
    float (*make)(size_t i);
  };
  const Kind kinds[] = {
      {"quiet NaN", [](size_t i) { return of_bits(0x7FC00000u | uint32_t(i * 2654435761u % 0x3FFFFF)); }},
      {"signalling NaN", [](size_t i) { return of_bits(0xFF800001u + uint32_t(i % 1000)); }},
      {"infinities", [](size_t i) { return i % 2 ? kInfF : -kInfF; }},
      {"zeros", [](size_t i) { return i % 2 ? 0.0f : -0.0f; }},
      {"negative", [](size_t i) { return -1.0f - float(i); }},
      {"overflow", [](size_t i) { return 88.723f + float(i) * 0.5f; }},
      {"underflow", [](size_t i) { return -88.0f - float(i % 1000) * 0.02f; }},
      {"to zero", [](size_t i) { return -104.0f - float(i); }},
      {"large", [](size_t i) { return 1e7f + float(i) * 997.0f; }},
      {"beyond", [](size_t i) { return 1e8f + float(i) * 1e6f; }},
  };
  for_each_target([&](const std::string &) {
    for (const MathFn &fn : kFunctions) {
      for (const Kind &k : kinds) {
        for (size_t n : {size_t(1), size_t(7), size_t(33), size_t(1000)}) {
          std::vector<float> x(n);
          for (size_t i = 0; i < n; ++i) x[i] = k.make(i);
          const Outcome got = run_kernel(fn.op, x), want = run_double(fn, x);
          size_t differ = 0;
          for (size_t i = 0; i < n; ++i) differ += !same_bits(got.values[i], want.values[i]);
          EXPECT_EQ(differ, 0u) << fn.name << ", " << k.name << ", " << n;
          EXPECT_EQ(got.flags, want.flags) << fn.name << ", " << k.name << ", " << n;
        }
      }
    }
  });
}

// Ordinary arguments with a share of settled ones (NaN quiet and
// signalling, infinities, zeros, negative numbers, overflowing and vanishing
// exponentials) at random places, so that vectors mix the two kinds in
// every proportion: the double function's values bit for bit, and its flags
// for runs of every length, on every instruction set.
TEST(SimdFloatMath, OrdinaryArgumentsMixedWithSettledOnesGiveTheDoubleFunctions) {
  const float settled[] = {kNaNF,
                           -kNaNF,
                           of_bits(0x7F800001u),
                           of_bits(0xFFA00001u),
                           kInfF,
                           -kInfF,
                           0.0f,
                           -0.0f,
                           -1.0f,
                           -250.0f,
                           88.723f,
                           150.0f,
                           -104.5f,
                           -1e30f};
  for_each_target([&](const std::string &target) {
    for (const MathFn &fn : kFunctions) {
      const float hi = fn.op == JIX_UOP_EXP ? 88.0f : 100.0f;
      for (double share : {0.02, 0.2, 0.6}) {
        std::mt19937 gen(unsigned(share * 100) + unsigned(fn.op));
        std::uniform_real_distribution<float> ordinary(0.01f, hi);
        std::bernoulli_distribution pick(share);
        std::uniform_int_distribution<size_t> which(0, std::size(settled) - 1);
        for (size_t n : {size_t(16), size_t(61), size_t(4096)}) {
          std::vector<float> x(n);
          for (float &v : x) v = pick(gen) ? settled[which(gen)] : ordinary(gen);
          const Outcome got = run_kernel(fn.op, x), want = run_double(fn, x);
          size_t differ = 0;
          for (size_t i = 0; i < n; ++i) differ += !same_bits(got.values[i], want.values[i]);
          EXPECT_EQ(differ, 0u) << target << " " << fn.name << ", share " << share << ", " << n;
          EXPECT_EQ(got.flags, want.flags) << target << " " << fn.name << ", share " << share << ", " << n;
        }
      }
    }
  });
}

TEST(SimdFloatMath, OrdinaryArgumentsRaiseNoFlagButInexact) {
  for_each_target([](const std::string &) {
    std::vector<float> x;
    for (int i = 1; i < 300; ++i) x.push_back(float(i) / 301.0f);
    x.push_back(1e-20f);  // tiny: the polynomials' terms underflow inside
    x.push_back(3e-30f);
    for (const MathFn &fn : kFunctions) EXPECT_EQ(run_kernel(fn.op, x).flags, 0) << fn.name;
  });
}

// The tangent's hardest arguments, the FLOATs nearest the multiples of
// pi/2 up to 2^26 and their neighbours (values from about 2^-30 to 2^30,
// quotients of tiny and of ordinary numbers), each beside arguments of
// other sizes in the same vector, so that every lane's quotient is made
// together with a lane of another kind: the double function rounded.
TEST(SimdFloatMath, TangentNextToTheMultiplesOfHalfPi) {
  const MathFn &tan_fn = *std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                       [](const MathFn &f) { return f.op == JIX_UOP_TAN; });
  std::vector<float> hard;
  for (double k = 1; k < 4.2e7; k = k < 2000 ? k + 1 : std::floor(k * 1.01)) {
    float x = float(k * 1.5707963267948966);
    for (int step = 0; step < 2; ++step) x = std::nextafter(x, 0.0f);
    for (int j = 0; j < 5; ++j, x = std::nextafter(x, kInfF)) {
      hard.push_back(x);
      hard.push_back(-x);
    }
  }
  const float others[] = {1e-30f, 0.3f, -0.7853982f, 2.5f, -1e5f, 0x1p-120f, 1e7f};
  std::vector<float> x;
  for (size_t i = 0; i < hard.size(); ++i) {
    x.push_back(hard[i]);
    // A run of a few others after every few hard ones, of a length that
    // shifts the hard ones across the lanes and the halves of the vectors.
    if (i % 3 == 2)
      for (size_t j = 0; j <= i % 7; ++j) x.push_back(others[(i + j) % std::size(others)]);
  }
  for_each_target([&](const std::string &name) {
    const Outcome got = run_kernel(tan_fn.op, x), want = run_double(tan_fn, x);
    size_t differ = 0;
    for (size_t i = 0; i < x.size(); ++i)
      if (!same_bits(got.values[i], want.values[i]) && ++differ <= 5)
        ADD_FAILURE() << "TAN(" << std::hexfloat << x[i] << ") = " << got.values[i]
                      << ", the double function rounded " << want.values[i] << " (" << name << ")";
    EXPECT_EQ(differ, 0u) << name << ", " << x.size() << " arguments";
    EXPECT_EQ(got.flags, want.flags) << name;
  });
}

TEST(SimdFloatMath, EveryTargetGivesTheSameValues) {
  // Arguments of every size side by side in one vector, the edges of the
  // trigonometric functions' ways of reduction among them: each lane's value
  // must be what the one-lane version gives it alone, whatever its
  // neighbours, and so the same on every target.
  std::mt19937 gen(7);
  std::vector<float> x;
  std::uniform_real_distribution<float> wide(-100, 100), unit(-1, 1), magnitude(-30, 38);
  for (int i = 0; i < 4000; ++i) {
    switch (i % 4) {
      case 0: x.push_back(unit(gen)); break;
      case 1: x.push_back(wide(gen)); break;
      case 2: x.push_back(std::pow(10.0f, magnitude(gen)) * (i % 8 == 2 ? -1.0f : 1.0f)); break;
      default: x.push_back(float(std::uniform_int_distribution<int>(100, 60000)(gen)) * 1.25f); break;
    }
  }
  for (float edge : {124.99999f, 125.0f, 125.00001f, 38999.996f, 39000.0f, 39000.004f, kInfF, kNaNF})
    for (int k = 0; k < 5; ++k) x.insert(x.begin() + std::uniform_int_distribution<int>(0, 3999)(gen), edge);
  for (const MathFn &fn : kFunctions) {
    std::vector<float> first;
    std::string first_name;
    for_each_target([&](const std::string &name) {
      std::vector<float> got = run_kernel(fn.op, x).values;
      if (first.empty()) {
        first = got;
        first_name = name;
        return;
      }
      size_t differ = 0;
      for (size_t i = 0; i < x.size(); ++i)
        if (!same_bits(got[i], first[i])) ++differ;
      EXPECT_EQ(differ, 0u) << fn.name << ": " << name << " against " << first_name;
    });
  }
}

// Arguments over the whole FLOAT range, n of them: random bit patterns
// (every magnitude, subnormals, infinities and NaN among them), values
// spread evenly over the range where the function is used most, and the
// special values.
std::vector<float> whole_range_arguments(const MathFn &fn, size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<uint32_t> bits;
  float lo = -100, hi = 100;
  switch (fn.op) {
    case JIX_UOP_EXP: lo = -105, hi = 90; break;
    case JIX_UOP_COSH:
    case JIX_UOP_SINH: lo = -90, hi = 90; break;
    case JIX_UOP_ALOG:
    case JIX_UOP_ALOG10:
    case JIX_UOP_ALOG2:
    case JIX_UOP_SQRT: lo = 0, hi = 1000; break;
    case JIX_UOP_ACOS:
    case JIX_UOP_ASIN: lo = -1, hi = 1; break;
    default: break;
  }
  std::uniform_real_distribution<float> common(lo, hi), large(-1.2e8f, 1.2e8f), low(-110, -85);
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) {
    if (i % 4 == 1 || i % 4 == 3) {
      x[i] = common(gen);
    } else if (i % 8 == 2) {
      // Beyond the usual range: the trigonometric reductions up to and past
      // their end, the exponential's results near and below the smallest
      // normal.
      x[i] = fn.op == JIX_UOP_EXP ? low(gen) : large(gen);
    } else {
      const uint32_t b = bits(gen);
      std::memcpy(&x[i], &b, sizeof b);
    }
  }
  const float special[] = {0.0f,          -0.0f,          kInfF,      -kInfF,       kNaNF,     1.0f,
                           -1.0f,         0x1p-149f,      -0x1p-149f, 0x1p-126f,    0x1p-12f,  0x1p-27f,
                           3.4028235e38f, -3.4028235e38f, 1e6f,       1.0000001e6f, 88.72284f, -103.97208f,
                           1.5707964f,    3.1415927f,     6.2831855f, 1e-30f,       200.0f,    200.00002f};
  for (size_t i = 0; i < std::size(special) && i < n; ++i) x[i * 7 % n] = special[i];
  return x;
}

class SimdFloatMathRule : public ::testing::TestWithParam<size_t> {};

// The FLOAT function is the double function at the widened argument,
// rounded to FLOAT: bit for bit (NaN with its sign and payload), on every
// instruction set, 10^7 arguments on the widest and 10^6 on each other.
TEST_P(SimdFloatMathRule, ExactlyTheDoubleFunctionRounded) {
  const MathFn &fn = kFunctions[GetParam()];
  size_t n = 10000000;
  for_each_target([&](const std::string &name) {
    const std::vector<float> x = whole_range_arguments(fn, n, 11 + unsigned(GetParam()));
    const std::vector<float> got = run_kernel(fn.op, x).values;
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) {
      const float want = float(fn.f(double(x[i])));
      if (same_bits(got[i], want)) continue;
      if (++differ <= 5)
        ADD_FAILURE() << fn.name << "(" << std::hexfloat << x[i] << ") = " << got[i]
                      << ", the double function rounded " << want << " (" << name << ")";
    }
    EXPECT_EQ(differ, 0u) << fn.name << " on " << name << ", " << n << " arguments";
    n = 1000000;
  });
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, SimdFloatMathRule, ::testing::Range(size_t(0), std::size(kFunctions)),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                           return std::string(kFunctions[info.param].name);
                         });

TEST(SimdFloatMath, InPlaceAndSplitOverThePoolAsInOneRun) {
  // Large arguments here and there, so that the slices' last vectors mix
  // sizes otherwise than the whole run's.
  std::vector<float> x(100001);
  for (size_t i = 0; i < x.size(); ++i) x[i] = i % 13 == 0 ? 1e5f + float(i) : float(i) * 0.001f - 50.0f;
  for (const MathFn &fn : kFunctions) {
    const std::vector<float> once = run_kernel(fn.op, x).values;
    std::vector<float> in_place = x;
    JIX_OperUnaryTable(fn.op)[JIX_TYP_FLOAT](in_place.data(), in_place.data(), JIX_MEMINT(x.size()));
    std::vector<float> split(x.size());
    JIX_TPOOL_KW pool{};
    JIX_OperUnarySplit(JIX_OperUnaryTable(fn.op)[JIX_TYP_FLOAT], JIX_TYP_FLOAT, x.data(), JIX_TYP_FLOAT,
                       split.data(), JIX_MEMINT(x.size()), 1, &pool);
    EXPECT_EQ(std::memcmp(once.data(), in_place.data(), x.size() * sizeof(float)), 0) << fn.name;
    EXPECT_EQ(std::memcmp(once.data(), split.data(), x.size() * sizeof(float)), 0) << fn.name;
  }
}

}  // namespace
