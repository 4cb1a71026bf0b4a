// The matrix products # and ##: the product's layout, vectors standing as
// rows or columns, outer products, types and the size mismatch; the BLAS
// products against the loop (shapes, NaN and infinities), integer products,
// and the loop's split over the pool.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "viz/matmul.hpp"
#include "viz/oper_fixture.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::raised_code;

using jixtest::array;
using jixtest::dims;
using jixtest::elements;

// C[i, j] = sum over k of A[i, k] B[k, j], subscripts [first, second].
TEST(MatrixProduct, ColumnsOfATimesRowsOfB) {
  // A is 2 (first) by 3 (second): A[i, k] = storage[i + 2k].
  JIX_VPTR a = array<double>(JIX_TYP_DOUBLE, {2, 3}, {1, 2, 3, 4, 5, 6});
  JIX_VPTR b = array<double>(JIX_TYP_DOUBLE, {3, 2}, {1, 0, 2, 0, 1, 1});
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
  EXPECT_EQ(dims(c), (std::vector<JIX_MEMINT>{2, 2}));
  // C[0,0] = 1*1 + 3*0 + 5*2 = 11, C[1,0] = 2 + 12 = 14, C[0,1] = 3 + 5 = 8, C[1,1] = 4 + 6 = 10.
  EXPECT_EQ(elements<double>(c), (std::vector<double>{11, 14, 8, 10}));
  JIX_Deltmp(c);
  // A ## B is B # A.
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL2, b, a);
  EXPECT_EQ(elements<double>(c), (std::vector<double>{11, 14, 8, 10}));
  JIX_Deltmp(c);
  JIX_Deltmp(a);
  JIX_Deltmp(b);
}

TEST(MatrixProduct, VectorsStandAsRowsOrColumns) {
  JIX_VPTR m = array<float>(JIX_TYP_FLOAT, {2, 2}, {1, 2, 3, 4});  // M[0,0]=1 M[1,0]=2 M[0,1]=3 M[1,1]=4
  JIX_VPTR v = array<float>(JIX_TYP_FLOAT, {2}, {1, 1});
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, v, m);  // v as [1, 2]: sums over M's first index
  EXPECT_EQ(elements<float>(c), (std::vector<float>{3, 7}));
  JIX_Deltmp(c);
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, m, v);  // v as [2, 1]: sums over M's second index
  EXPECT_EQ(elements<float>(c), (std::vector<float>{4, 6}));
  JIX_Deltmp(c);
  JIX_VPTR w = array<float>(JIX_TYP_FLOAT, {3}, {1, 2, 3});
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, v, w);  // two vectors: the outer product, 2 by 3
  EXPECT_EQ(dims(c), (std::vector<JIX_MEMINT>{2, 3}));
  EXPECT_EQ(elements<float>(c), (std::vector<float>{1, 1, 2, 2, 3, 3}));
  JIX_Deltmp(c);
  JIX_Deltmp(m);
  JIX_Deltmp(v);
  JIX_Deltmp(w);
}

TEST(MatrixProduct, TypesPromoteAndMismatchIsRefused) {
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {2, 2}, {1, 2, 3, 4});
  JIX_VPTR b = array<double>(JIX_TYP_DOUBLE, {2, 2}, {1, 0, 0, 1});
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
  EXPECT_EQ(c->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(elements<double>(c), (std::vector<double>{1, 2, 3, 4}));
  JIX_Deltmp(c);
  JIX_VPTR i = array<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 1}, {{0, 1}});
  c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, i, i);
  EXPECT_EQ(c->type, JIX_TYP_COMPLEX);
  EXPECT_EQ(elements<JIX_COMPLEX>(c)[0].r, -1.0f);
  JIX_Deltmp(c);
  JIX_VPTR bad = array<double>(JIX_TYP_DOUBLE, {3, 2}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, bad); }), JIX_M_MAT_MULT_INCOMPAT);
  JIX_VPTR v3 = array<double>(JIX_TYP_DOUBLE, {3}, {1, 2, 3});
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, v3); }), JIX_M_MAT_MULT_INCOMPAT);
  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 1);
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_MATMUL, &p, a); }), JIX_M_ILLGL_PTR_OP);
  for (JIX_VPTR t : {a, b, i, bad, v3}) JIX_Deltmp(t);
}

// The row-major helper: c (m rows of n) = b (m rows of k) times a (k rows of n).
TEST(MatrixProduct, RowMajorHelpers) {
  const double a[8] = {1, 0, 0, 0, 0, 1, 0, 0};  // 2 rows of 4
  const double b[2] = {3, 5};                    // 1 row of 2
  double c[4];
  JIX_MatrixMultiplyDouble(4, 2, 1, a, b, c);
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{3, 5, 0, 0}));
  const float fa[4] = {1, 2, 3, 4}, fb[2] = {1, -1};  // fa: 2 rows of 2; fb: 1 row of 2
  float fc[2];
  JIX_MatrixMultiplyFloat(2, 2, 1, fa, fb, fc);
  EXPECT_EQ(fc[0], -2.0f);
  EXPECT_EQ(fc[1], -2.0f);
}

// The operand order the callers rely on, on shapes where no other order
// fits: a holds k rows of n, b m rows of k, and c = b a, against a plain loop.
TEST(MatrixProduct, RowMajorHelperIsSecondTimesFirst) {
  const JIX_MEMINT n = 3, k = 5, m = 2;
  std::mt19937 gen(141);
  std::uniform_int_distribution<int> digit(-9, 9);
  std::vector<double> a(k * n), b(m * k), c(m * n, -1), want(m * n, 0);
  for (double &v : a) v = digit(gen);
  for (double &v : b) v = digit(gen);
  for (JIX_MEMINT i = 0; i < m; ++i)
    for (JIX_MEMINT j = 0; j < n; ++j)
      for (JIX_MEMINT p = 0; p < k; ++p) want[i * n + j] += b[i * k + p] * a[p * n + j];
  JIX_MatrixMultiplyDouble(n, k, m, a.data(), b.data(), c.data());
  EXPECT_EQ(c, want);
  std::vector<float> fa(a.begin(), a.end()), fb(b.begin(), b.end()), fc(m * n, -1);
  JIX_MatrixMultiplyFloat(n, k, m, fa.data(), fb.data(), fc.data());
  EXPECT_EQ(std::vector<double>(fc.begin(), fc.end()), want);
  // A row vector times a matrix (m = 1) and a matrix times a column vector
  // (n = 1), the two forms of a 4 x 4 transform.
  const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};  // translation in the last row
  const double p[4] = {1, 2, 3, 1};
  double row[4], col[4];
  JIX_MatrixMultiplyDouble(4, 4, 1, t, p, row);
  EXPECT_EQ(std::vector<double>(row, row + 4), (std::vector<double>{6, 8, 10, 1}));
  JIX_MatrixMultiplyDouble(1, 4, 4, p, t, col);
  EXPECT_EQ(std::vector<double>(col, col + 4), (std::vector<double>{1, 2, 3, 5 + 12 + 21 + 1}));
}

}  // namespace

// ---- The BLAS products against the loop -------------------------------------

namespace blas {

using jix::matmul_loop;

// The part type: the type itself for a real one.
template <class T> struct Part { using type = T; };
template <> struct Part<JIX_COMPLEX> { using type = float; };
template <> struct Part<JIX_DCOMPLEX> { using type = double; };
template <class T> using part_t = typename Part<T>::type;

template <class T> constexpr int type_of() {
  if constexpr (std::is_same_v<T, float>)
    return JIX_TYP_FLOAT;
  else if constexpr (std::is_same_v<T, double>)
    return JIX_TYP_DOUBLE;
  else if constexpr (std::is_same_v<T, JIX_COMPLEX>)
    return JIX_TYP_COMPLEX;
  else
    return JIX_TYP_DCOMPLEX;
}

template <class T> T value_at(std::mt19937 &gen) {
  std::uniform_real_distribution<double> u(-1, 1);
  if constexpr (std::is_floating_point_v<T>)
    return T(u(gen));
  else
    return T{part_t<T>(u(gen)), part_t<T>(u(gen))};
}

template <class T> double distance(T x, T y) {
  if constexpr (std::is_floating_point_v<T>)
    return std::fabs(double(x) - double(y));
  else
    return std::hypot(double(x.r) - double(y.r), double(x.i) - double(y.i));
}

// A language array of the given dimensions (a vector for one) with values
// from the seed.
template <class T> JIX_VPTR random_array(std::vector<JIX_MEMINT> dim, unsigned seed) {
  std::mt19937 gen(seed);
  JIX_MEMINT n = 1;
  for (JIX_MEMINT d : dim) n *= d;
  std::vector<T> v(static_cast<size_t>(n));
  for (auto &x : v) x = value_at<T>(gen);
  return jixtest::array<T>(type_of<T>(), dim, v);
}

struct ProductCase {
  const char *what;
  std::vector<JIX_MEMINT> left, right;  // the operands' dimensions
  JIX_MEMINT n, k, m;                   // the product as n x k times k x m
};

// Every case does at least 2^15 multiply-adds, so each goes to the BLAS.
const ProductCase kProductCases[] = {
    {"one row by a matrix", {1, 300}, {300, 200}, 1, 300, 200},
    {"a matrix by one column", {300, 200}, {200, 1}, 300, 200, 1},
    {"not square", {37, 61}, {61, 53}, 37, 61, 53},
    {"vector # matrix", {300}, {300, 150}, 1, 300, 150},
    {"matrix # vector", {150, 300}, {300}, 150, 300, 1},
    {"outer product", {300}, {200}, 300, 1, 200},
    {"square", {128, 128}, {128, 128}, 128, 128, 128},
};

void PrintTo(const ProductCase &c, std::ostream *os) { *os << c.what; }

// a # b through the operator (the BLAS) against the loop on the same data:
// within rounding of k terms, dimensions [n, m].
template <class T> void expect_blas_matches_loop(const ProductCase &c, bool pound_pound) {
  JIX_VPTR a = random_array<T>(c.left, 1), b = random_array<T>(c.right, 2);
  JIX_VPTR r = pound_pound ? JIX_OperBinaryCall(JIX_BINOP_MATMUL2, b, a)
                           : JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
  EXPECT_EQ(r->type, type_of<T>());
  // (a trailing dimension of 1 is dropped, as for every array)
  const std::vector<JIX_MEMINT> want = c.m == 1 ? std::vector<JIX_MEMINT>{c.n} : std::vector<JIX_MEMINT>{c.n, c.m};
  EXPECT_EQ(dims(r), want);
  std::vector<T> loop(static_cast<size_t>(c.n * c.m));
  matmul_loop(c.n, c.k, c.m, static_cast<const T *>(jix::oper_data(a)), static_cast<const T *>(jix::oper_data(b)),
              loop.data());
  const std::vector<T> got = elements<T>(r);
  constexpr double eps = std::is_same_v<T, float> || std::is_same_v<T, JIX_COMPLEX> ? 1.2e-7 : 2.3e-16;
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, distance(got[i], loop[i]));
  // Every term is at most 1 (2 for complex) in modulus.
  EXPECT_LE(worst, 4 * eps * double(c.k)) << c.what;
  for (JIX_VPTR t : {a, b, r}) JIX_Deltmp(t);
}

class BlasProduct : public ::testing::TestWithParam<ProductCase> {};

TEST_P(BlasProduct, EveryFloatingTypeMatchesTheLoop) {
  for (bool pp : {false, true}) {
    expect_blas_matches_loop<float>(GetParam(), pp);
    expect_blas_matches_loop<double>(GetParam(), pp);
    expect_blas_matches_loop<JIX_COMPLEX>(GetParam(), pp);
    expect_blas_matches_loop<JIX_DCOMPLEX>(GetParam(), pp);
  }
  // The product went to the library (it is loaded now).
  EXPECT_NE(dlopen("libopenblas64.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BlasProduct, ::testing::ValuesIn(kProductCases));

// After a product on several threads the library's threads sleep: they
// take no processor time from what runs next (they would spin for a tenth
// of a second by the library's default).
TEST(BlasProduct, LibraryThreadsSleepAfterAProduct) {
  JIX_CpuResetFromPrefs();
  JIX_ThreadPoolInit(4);
  JIX_VPTR a = random_array<double>({400, 400}, 5), b = random_array<double>({400, 400}, 6);
  JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double cpu_seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu_seconds, 0.05);
  for (JIX_VPTR t : {a, b, r}) JIX_Deltmp(t);
  JIX_ThreadPoolInit(1);
}

// Products of 10^5 elements and more, which the pool splits, give the same
// bytes on any number of threads (the library's own threads would cut them
// differently for each count), and stay within rounding of the loop.
template <class T> void expect_same_bytes_on_any_thread_count(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m) {
  JIX_VPTR a = random_array<T>({n, k}, 7), b = random_array<T>({k, m}, 8);
  std::vector<T> first;
  for (int threads : {1, 2, 3, 7, 15}) {
    JIX_ThreadPoolInit(threads);
    JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, b);
    const std::vector<T> got = elements<T>(r);
    JIX_Deltmp(r);
    if (first.empty()) {
      first = got;
      std::vector<T> loop(static_cast<size_t>(n * m));
      matmul_loop(n, k, m, static_cast<const T *>(jix::oper_data(a)), static_cast<const T *>(jix::oper_data(b)),
                  loop.data());
      constexpr double eps = std::is_same_v<T, float> || std::is_same_v<T, JIX_COMPLEX> ? 1.2e-7 : 2.3e-16;
      double worst = 0;
      for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, distance(got[i], loop[i]));
      EXPECT_LE(worst, 4 * eps * double(k)) << n << " x " << k << " x " << m;
    } else {
      EXPECT_EQ(std::memcmp(got.data(), first.data(), got.size() * sizeof(T)), 0)
          << threads << " threads, " << n << " x " << k << " x " << m << ", type " << type_of<T>();
    }
  }
  JIX_ThreadPoolInit(1);
  for (JIX_VPTR t : {a, b}) JIX_Deltmp(t);
}

TEST(BlasProduct, SameBytesOnAnyThreadCount) {
  expect_same_bytes_on_any_thread_count<float>(362, 362, 362);
  expect_same_bytes_on_any_thread_count<double>(1000, 300, 150);
  expect_same_bytes_on_any_thread_count<JIX_COMPLEX>(300, 200, 700);
  expect_same_bytes_on_any_thread_count<JIX_DCOMPLEX>(513, 129, 257);
}

enum Kind { kFinite, kNaN, kPlusInf, kMinusInf };
Kind kind_of_part(double v) {
  if (std::isnan(v)) return kNaN;
  if (std::isinf(v)) return v > 0 ? kPlusInf : kMinusInf;
  return kFinite;
}
// The kinds of the real and the imaginary part (the same for a real value).
template <class T> std::pair<Kind, Kind> kind_of(T x) {
  if constexpr (std::is_floating_point_v<T>)
    return {kind_of_part(double(x)), kind_of_part(double(x))};
  else
    return {kind_of_part(double(x.r)), kind_of_part(double(x.i))};
}

// NaN and infinities come out where the loop puts them: a NaN spoils its
// row of the product, an infinity times 0 is NaN, and one times a positive
// value stays infinite (a complex one too: the library's scaling by 1 + 0i
// would make it NaN).
template <class T> void expect_same_nonfinite() {
  using P = part_t<T>;
  constexpr JIX_MEMINT n = 64, k = 64, m = 64;
  std::vector<T> a(n * k), b(k * m);
  // Complex values have imaginary parts, so that an infinity meets them.
  auto set = [](T &x, P v, P im = 0) {
    if constexpr (std::is_floating_point_v<T>)
      x = v;
    else
      x = T{v, im};
  };
  for (JIX_MEMINT i = 0; i < n * k; ++i) set(a[size_t(i)], P(1 + i % 3), P(0.5));
  for (JIX_MEMINT i = 0; i < k * m; ++i) set(b[size_t(i)], P(i % 5 == 0 ? 0 : 1), P(i % 5 == 0 ? 0 : -0.25));
  set(a[3 + 7 * n], std::numeric_limits<P>::quiet_NaN());  // A[3, 7]
  set(a[9 + 10 * n], std::numeric_limits<P>::infinity());  // A[9, 10] times B[10, j]
  set(a[20 + 11 * n], -std::numeric_limits<P>::infinity());
  JIX_VPTR va = jixtest::array<T>(type_of<T>(), {n, k}, a), vb = jixtest::array<T>(type_of<T>(), {k, m}, b);
  JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_MATMUL, va, vb);
  std::vector<T> loop(n * m);
  matmul_loop(n, k, m, a.data(), b.data(), loop.data());
  const std::vector<T> got = elements<T>(r);
  int nonfinite = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(kind_of(got[i]), kind_of(loop[i])) << "element " << i;
    nonfinite += kind_of(loop[i]).first != kFinite;
  }
  EXPECT_GE(nonfinite, 3 * m);  // three rows touched, every column
  for (JIX_VPTR t : {va, vb, r}) JIX_Deltmp(t);
}

TEST(BlasProduct, NaNAndInfinitiesAsTheLoopGivesThem) {
  expect_same_nonfinite<float>();
  expect_same_nonfinite<double>();
  expect_same_nonfinite<JIX_COMPLEX>();
  expect_same_nonfinite<JIX_DCOMPLEX>();
}

// The integer types stay in the loop and wrap as their arithmetic does.
template <class T> void expect_integer_product(int type) {
  constexpr JIX_MEMINT n = 40, k = 30, m = 20;
  std::vector<T> a(n * k), b(k * m);
  for (JIX_MEMINT i = 0; i < n * k; ++i) a[size_t(i)] = T(i * 2654435761u);
  for (JIX_MEMINT i = 0; i < k * m; ++i) b[size_t(i)] = T(i * 40503u + 7);
  JIX_VPTR va = jixtest::array<T>(type, {n, k}, a), vb = jixtest::array<T>(type, {k, m}, b);
  JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_MATMUL, va, vb);
  EXPECT_EQ(r->type, type);
  const std::vector<T> got = elements<T>(r);
  for (JIX_MEMINT i = 0; i < n; ++i)
    for (JIX_MEMINT j = 0; j < m; ++j) {
      uint64_t s = 0;  // sums modulo 2^64 keep the low bits of every type
      for (JIX_MEMINT p = 0; p < k; ++p) s += uint64_t(a[size_t(i + p * n)]) * uint64_t(b[size_t(p + j * k)]);
      ASSERT_EQ(got[size_t(i + j * n)], T(s)) << "type " << type << " [" << i << ", " << j << "]";
    }
  for (JIX_VPTR t : {va, vb, r}) JIX_Deltmp(t);
}

TEST(MatrixProduct, IntegerTypesWrap) {
  expect_integer_product<UCHAR>(JIX_TYP_BYTE);
  expect_integer_product<JIX_INT>(JIX_TYP_INT);
  expect_integer_product<JIX_UINT>(JIX_TYP_UINT);
  expect_integer_product<JIX_LONG>(JIX_TYP_LONG);
  expect_integer_product<JIX_ULONG>(JIX_TYP_ULONG);
  expect_integer_product<JIX_LONG64>(JIX_TYP_LONG64);
  expect_integer_product<JIX_ULONG64>(JIX_TYP_ULONG64);
}

// The loop is cut by elements of the product: a product of at least
// !CPU.TPOOL_MIN_ELTS elements is split, one row of them included, and
// gives the bytes of one thread.
TEST(MatrixProduct, LoopSplitsByElementsOfTheProduct) {
  JIX_CpuResetFromPrefs();
  const JIX_MEMINT min = jix::cpu_state().tpool_min_elts;
  ASSERT_GE(min, 1000);
  struct Case {
    JIX_MEMINT n, k, m;
    bool split;
  } cases[] = {{min, 2, 1, true}, {1, 2, min, true}, {2 * min / 1000, 3, 1000, true}, {min - 1, 2, 1, false}};
  for (const Case &c : cases) {
    std::vector<JIX_LONG64> a(size_t(c.n * c.k)), b(size_t(c.k * c.m));
    for (size_t i = 0; i < a.size(); ++i) a[i] = JIX_LONG64(i % 1009) - 500;
    for (size_t i = 0; i < b.size(); ++i) b[i] = JIX_LONG64(i % 997) - 400;
    std::vector<JIX_LONG64> one(size_t(c.n * c.m)), four(one.size());
    JIX_ThreadPoolInit(1);
    EXPECT_FALSE(matmul_loop(c.n, c.k, c.m, a.data(), b.data(), one.data()));
    JIX_ThreadPoolInit(4);
    EXPECT_EQ(matmul_loop(c.n, c.k, c.m, a.data(), b.data(), four.data()), c.split) << c.n << " x " << c.m;
    EXPECT_EQ(one, four);
    JIX_ThreadPoolInit(1);
  }
}

}  // namespace blas
