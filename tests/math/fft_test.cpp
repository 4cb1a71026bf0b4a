// The FFT kernels against a direct sum in long double, and the FFT routine's
// argument, keyword and type rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "image/image_values.hpp"
#include "math/fft.hpp"
#include "math/fftn_inc.hpp"
#include "support/call.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/process_usage.hpp"
#include "viz/simd/simd.hpp"

namespace {

using LD = long double;
using CLD = std::complex<LD>;

constexpr LD kPi = 3.14159265358979323846264338327950288L;

// exp(sign 2 pi i t / n) for t < n, in long double.
std::vector<CLD> turns(JIX_MEMINT n, int sign) {
  std::vector<CLD> w(static_cast<size_t>(n));
  for (JIX_MEMINT t = 0; t < n; ++t) {
    const LD ang = sign * 2 * kPi * static_cast<LD>(t) / static_cast<LD>(n);
    w[static_cast<size_t>(t)] = CLD(std::cos(ang), std::sin(ang));
  }
  return w;
}

// The transform by definition over the dimensions in sel (0: all), with the
// given sign, on data of dims (first fastest): a direct sum in long double.
std::vector<CLD> direct(const std::vector<CLD> &x, const std::vector<JIX_MEMINT> &dims, int sign, int sel) {
  std::vector<CLD> cur = x;
  JIX_MEMINT nt = static_cast<JIX_MEMINT>(x.size()), stride = 1;
  for (size_t d = 0; d < dims.size(); ++d) {
    JIX_MEMINT n = dims[d];
    if (sel == 0 || sel == static_cast<int>(d) + 1) {
      const std::vector<CLD> w = turns(n, sign);
      std::vector<CLD> out(cur.size());
      for (JIX_MEMINT base = 0; base < nt; ++base) {
        JIX_MEMINT j = (base / stride) % n;
        JIX_MEMINT start = base - j * stride;
        LD sr = 0, si = 0;
        for (JIX_MEMINT q = 0, t = 0; q < n; ++q, t = t + j >= n ? t + j - n : t + j) {
          const CLD a = cur[static_cast<size_t>(start + q * stride)], e = w[static_cast<size_t>(t)];
          sr += a.real() * e.real() - a.imag() * e.imag();
          si += a.real() * e.imag() + a.imag() * e.real();
        }
        out[static_cast<size_t>(base)] = CLD(sr, si);
      }
      cur = out;
    }
    stride *= n;
  }
  return cur;
}

std::vector<CLD> random_data(size_t n, bool real, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<CLD> x(n);
  for (auto &v : x) v = CLD(u(gen), real ? 0.0 : u(gen));
  return x;
}

// Largest error relative to the largest magnitude of the reference.
template <class T> LD rel_error(const std::vector<T> &got, const std::vector<CLD> &ref) {
  LD err = 0, mag = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    CLD g(got[2 * i], got[2 * i + 1]);
    err = std::max(err, std::abs(g - ref[i]));
    mag = std::max(mag, std::abs(ref[i]));
  }
  return mag > 0 ? err / mag : err;
}

template <class T> std::vector<T> flat(const std::vector<CLD> &x) {
  std::vector<T> out(2 * x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    out[2 * i] = static_cast<T>(x[i].real());
    out[2 * i + 1] = static_cast<T>(x[i].imag());
  }
  return out;
}

struct Shape {
  const char *what;
  std::vector<JIX_MEMINT> dims;
  int selector;
};

const Shape kShapes[] = {
    {"length 2", {2}, 0},
    {"length 3", {3}, 0},
    {"power of two 64", {64}, 0},
    {"power of two 1024", {1024}, 0},
    {"prime 7", {7}, 0},
    {"prime 11", {11}, 0},
    {"prime 13", {13}, 0},
    {"prime 1009", {1009}, 0},
    {"all passes 840", {840}, 0},
    {"squares 36", {36}, 0},
    {"odd squares 225", {225}, 0},
    {"49 * 8", {392}, 0},
    {"two dims 6 x 10", {6, 10}, 0},
    {"three dims 4 x 1 x 5 x 3", {4, 1, 5, 3}, 0},
    {"second dimension of 6 x 10", {6, 10}, 2},
    {"first dimension of 6 x 10", {6, 10}, 1},
    {"middle of 3 x 7 x 4", {3, 7, 4}, 2},
    {"eight dims", {2, 3, 2, 2, 3, 2, 2, 2}, 0},
};

TEST(FftKernel, MatchesDirectSumInDoubleBothDirections) {
  for (const Shape &s : kShapes) {
    size_t nt = 1;
    for (JIX_MEMINT d : s.dims) nt *= static_cast<size_t>(d);
    for (int sign : {-1, 1}) {
      auto x = random_data(nt, false, 7);
      auto ref = direct(x, s.dims, sign, s.selector);
      auto data = flat<double>(x);
      jix::fftn_d(data.data(), s.dims.data(), static_cast<int>(s.dims.size()), sign, 0, 0, nullptr, 0, s.selector);
      LD n = 1;
      for (JIX_MEMINT d : s.dims) n *= d;
      // A few ulp per pass of the sweep.
      EXPECT_LT(rel_error(data, ref), 4e-16L * std::log2(n + 1) + 2e-16L) << s.what << " sign " << sign;
    }
  }
}

TEST(FftKernel, MatchesDirectSumInSingle) {
  for (const Shape &s : kShapes) {
    size_t nt = 1;
    for (JIX_MEMINT d : s.dims) nt *= static_cast<size_t>(d);
    auto x = random_data(nt, false, 3);
    auto data = flat<float>(x);
    std::vector<CLD> xs(nt);  // the reference from the single-precision inputs
    for (size_t i = 0; i < nt; ++i) xs[i] = CLD(data[2 * i], data[2 * i + 1]);
    auto ref = direct(xs, s.dims, -1, s.selector);
    jix::fftn_f(data.data(), s.dims.data(), static_cast<int>(s.dims.size()), -1, 0, 0, nullptr, 0, s.selector);
    EXPECT_LT(rel_error(data, ref), 3e-6L) << s.what;
  }
}

TEST(FftKernel, RealInputShortcutEqualsComplexPath) {
  const std::vector<std::vector<JIX_MEMINT>> shapes = {{2}, {2, 3}, {8}, {10, 6}, {6, 5, 4}, {12, 1, 7}, {4, 4}};
  for (const auto &dims : shapes) {
    size_t nt = 1;
    for (JIX_MEMINT d : dims) nt *= static_cast<size_t>(d);
    for (int sign : {-1, 1}) {
      auto x = random_data(nt, true, 11);
      auto ref = direct(x, dims, sign, 0);
      auto data = flat<double>(x);
      // Imaginary parts are not read on this path: poison them.
      for (size_t i = 0; i < nt; ++i) data[2 * i + 1] = 1e300;
      jix::fftn_d(data.data(), dims.data(), static_cast<int>(dims.size()), sign, 1, 0, nullptr, 0, 0);
      EXPECT_LT(rel_error(data, ref), 2e-15L) << dims.size() << " dims, first " << dims[0] << " sign " << sign;
    }
  }
}

TEST(FftKernel, ScalingDivisors) {
  struct Case {
    const char *what;
    double scaling;
    int selector;
    LD divisor;
  };
  // 4 x 9 data: N = 36 over all, 9 along the second dimension.
  const Case cases[] = {{"none (0)", 0, 0, 1},           {"none (1)", 1, 0, 1},   {"by N", -1, 0, 36},
                        {"by sqrt N", -2, 0, 6},         {"by a value", 4, 0, 4}, {"by N of dimension 2", -1, 2, 9},
                        {"selected length 1", -1, 0, 36}};
  std::vector<JIX_MEMINT> dims = {4, 9};
  for (const Case &c : cases) {
    auto x = random_data(36, false, 5);
    auto ref = direct(x, dims, -1, c.selector);
    for (auto &v : ref) v /= c.divisor;
    auto data = flat<double>(x);
    jix::fftn_d(data.data(), dims.data(), 2, -1, 0, c.scaling, nullptr, 0, c.selector);
    EXPECT_LT(rel_error(data, ref), 1e-15L) << c.what;
  }
}

TEST(FftKernel, NothingTransformedOrScaledWhenLengthsAreOne) {
  std::vector<JIX_MEMINT> dims = {1, 1};
  std::vector<double> one = {3, 4};
  jix::fftn_d(one.data(), dims.data(), 2, -1, 0, -1, nullptr, 0, 0);
  EXPECT_EQ(one, (std::vector<double>{3, 4}));
  // A selected dimension of length 1: nothing moves, the divisor is 1.
  std::vector<JIX_MEMINT> d2 = {3, 1};
  std::vector<double> v = {1, 0, 2, 0, 3, 0};
  jix::fftn_d(v.data(), d2.data(), 2, -1, 0, -1, nullptr, 0, 2);
  EXPECT_EQ(v, (std::vector<double>{1, 0, 2, 0, 3, 0}));
}

TEST(FftKernel, ForwardThenInverseRestoresInput) {
  for (JIX_MEMINT n : {1, 5, 97, 360, 4096}) {
    auto x = random_data(static_cast<size_t>(n), false, 9);
    auto data = flat<double>(x);
    jix::fftn_d(data.data(), &n, 1, -1, 0, -1, nullptr, 0, 0);
    jix::fftn_d(data.data(), &n, 1, 1, 0, 0, nullptr, 0, 0);
    EXPECT_LT(rel_error(data, x), 1e-15L * std::log2(n + 1) + 1e-16L) << n;
  }
}

// Long lines take the four-step path (two batched steps with a rotation),
// and large prime factors a convolution: bins spread over the whole output
// against the defining sum, in both directions and both precisions, for one
// and for several lines, and for a length whose split would have too few
// columns.
template <class T> void expect_long_lines_match_sampled_bins() {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
  };
  const Case cases[] = {
      {"2^15", {1 << 15}},
      {"3^2 5 7 11 13", {45045}},
      {"two lines of 2^16", {1 << 16, 2}},
      {"17 * 1931, no worthwhile split", {32827}},
      {"prime 100003", {100003}},
      {"prime 1000003", {1000003}},
      {"4 * 10007, lines of a prime side by side", {40028}},
      {"two lines of 2 * 3 * 4001", {24006, 2}},
      {"32 * 4001 in four steps", {128032}},
  };
  for (const Case &c : cases) {
    const JIX_MEMINT n = c.dims[0];
    if (sizeof(T) == 4 && n > 200000) continue;  // the longest in double only, for time
    const size_t nt = static_cast<size_t>(n) * (c.dims.size() > 1 ? static_cast<size_t>(c.dims[1]) : 1);
    for (int sign : {-1, 1}) {
      auto data = flat<T>(random_data(nt, false, 11));
      std::vector<CLD> x(nt);  // the inputs as T holds them
      for (size_t i = 0; i < nt; ++i) x[i] = CLD(data[2 * i], data[2 * i + 1]);
      if constexpr (sizeof(T) == 8)
        jix::fftn_d(data.data(), c.dims.data(), static_cast<int>(c.dims.size()), sign, 0, 0, nullptr, 0, 1);
      else
        jix::fftn_f(data.data(), c.dims.data(), static_cast<int>(c.dims.size()), sign, 0, 0, nullptr, 0, 1);
      const std::vector<CLD> turn = turns(n, sign);
      std::mt19937 gen(5);
      std::uniform_int_distribution<JIX_MEMINT> pick(0, n - 1);
      LD err = 0, mag = 0;
      const int bins = n > 200000 ? 6 : 24;  // a sum over the longest line takes a while
      for (int t = 0; t < bins; ++t) {
        const JIX_MEMINT k = t == 0 ? 1 : t == 1 ? n - 1 : pick(gen);
        const size_t line = static_cast<size_t>(t % 2) * (nt / static_cast<size_t>(n) - 1) * static_cast<size_t>(n);
        LD sr = 0, si = 0;
        for (JIX_MEMINT q = 0, j = 0; q < n; ++q, j = j + k >= n ? j + k - n : j + k) {
          const CLD a = x[line + static_cast<size_t>(q)], w = turn[static_cast<size_t>(j)];
          sr += a.real() * w.real() - a.imag() * w.imag();
          si += a.real() * w.imag() + a.imag() * w.real();
        }
        const CLD sum(sr, si);
        const CLD got(data[2 * (line + static_cast<size_t>(k))], data[2 * (line + static_cast<size_t>(k)) + 1]);
        err = std::max(err, std::abs(got - sum));
        mag = std::max(mag, std::abs(sum));
      }
      const LD eps = sizeof(T) == 8 ? 4e-16L : 2e-7L;
      EXPECT_LT(err / mag, eps * std::log2(static_cast<LD>(n)) * 2)
          << c.what << " sign " << sign << " size " << sizeof(T);
    }
  }
}

TEST(FftKernel, LongLinesMatchDirectSumAtSampledBins) {
  expect_long_lines_match_sampled_bins<double>();
  expect_long_lines_match_sampled_bins<float>();
}

TEST(FftKernel, SameBitsWithOneAndManyThreads) {
  const std::vector<std::vector<JIX_MEMINT>> shapes = {{1 << 14}, {1 << 16},   {1 << 15, 2}, {3 * 5 * 4 * 64},
                                                       {64, 96},  {30, 40, 6}, {100003},     {409, 64},
                                                       {64, 409}, {2, 4001}};
  for (const auto &dims : shapes) {
    size_t nt = 1;
    for (JIX_MEMINT d : dims) nt *= static_cast<size_t>(d);
    auto x = flat<double>(random_data(nt, false, 2));
    JIX_ThreadPoolInit(1);
    auto one = x;
    jix::fftn_d(one.data(), dims.data(), static_cast<int>(dims.size()), -1, 0, -1, nullptr, 0, 0);
    JIX_ThreadPoolInit(4);
    std::vector<JIX_FFT_SLICE> slices(4);
    auto many = x;
    jix::fftn_d(many.data(), dims.data(), static_cast<int>(dims.size()), -1, 0, -1, slices.data(), 1, 0);
    EXPECT_EQ(one, many) << dims.size() << " dims";
    JIX_ThreadPoolInit(1);
  }
}

// An interrupt that arrives while a line of a large prime length is being
// transformed stops the convolution part way, on one thread and on the
// pool: the line's plan returns with the interrupt left to the interpreter
// and a result that is not the whole transform (it is left undefined).
TEST(FftKernel, InterruptStopsALargePrimeLinePartWay) {
  using Clock = std::chrono::steady_clock;
  using jix::fft_detail::Cx;
  const JIX_MEMINT n = 1000003;
  const jix::fft_detail::LinePlan<double> plan(n, -1);
  std::vector<Cx<double>> x(static_cast<size_t>(n));
  for (size_t i = 0; i < x.size(); ++i) x[i] = {std::sin(0.1 * static_cast<double>(i)), 0.5};
  auto same = [](const std::vector<Cx<double>> &a, const std::vector<Cx<double>> &b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
  };
  for (int threads : {1, 4}) {
    JIX_ThreadPoolInit(threads);
    auto whole = x;
    std::vector<Cx<double>> scratch(x.size());
    const auto t0 = Clock::now();
    plan.run(whole.data(), scratch.data(), 1, threads);
    const auto took = Clock::now() - t0;
    // The interrupt a tenth of the way in; a try where it came late (after
    // half the time a whole transform takes) does not count.
    bool tried = false;
    for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
      auto data = x;
      std::vector<Cx<double>> zeros(x.size());
      const auto started = Clock::now();
      Clock::time_point raised;
      std::thread interrupter([&] {
        std::this_thread::sleep_for(took / 10);
        raised = Clock::now();
        JIX_BailOut(1);
      });
      plan.run(data.data(), zeros.data(), 1, threads);
      const auto ended = Clock::now();
      interrupter.join();
      const bool pending = jix::interrupt_pending();
      jix::set_interp_state(jix::kInterpRunning);
      if (raised >= ended || raised - started > took / 2) continue;
      tried = true;
      EXPECT_TRUE(pending) << threads << " threads";
      EXPECT_FALSE(same(data, whole)) << threads << " threads";
    }
    EXPECT_TRUE(tried) << threads << " threads";
  }
  JIX_ThreadPoolInit(1);
}

// The transform from one array into another has the bits of copying and
// transforming in place, leaves its source as it was, and scales a long
// line as it writes it exactly as the separate pass does.
TEST(FftKernel, FromSourceGivesTheBitsOfInPlace) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    int real, selector;
    double scaling;
  };
  const Case cases[] = {
      {"2^16 forward", {1 << 16}, 0, 0, -1},
      {"2^16 by sqrt N", {1 << 16}, 0, 0, -2},
      {"2^16 by 4", {1 << 16}, 0, 0, 4},
      {"40000 unscaled", {40000}, 0, 0, 0},
      {"2^16 real", {1 << 16}, 1, 0, -1},
      {"two lines of 2^15, first", {1 << 15, 2}, 0, 1, -1},
      {"64 x 96, second", {64, 96}, 0, 2, -1},
      {"64 x 96 real", {64, 96}, 1, 0, -1},
      {"1 x 1", {1, 1}, 0, 0, -1},
      {"prime 10007", {10007}, 0, 0, -1},
      {"real 2 * 409", {818}, 1, 0, -1},
      {"401 x 3, first", {401, 3}, 0, 1, 4},
  };
  for (const Case &c : cases) {
    size_t nt = 1;
    for (JIX_MEMINT d : c.dims) nt *= static_cast<size_t>(d);
    const int nd = static_cast<int>(c.dims.size());
    const auto x = flat<double>(random_data(nt, c.real, 4));
    auto in_place = x;
    jix::fftn_d(in_place.data(), c.dims.data(), nd, -1, c.real, c.scaling, nullptr, 0, c.selector);
    auto src = x;
    std::vector<double> dst(x.size(), -7);
    jix::fftn_d_from(src.data(), dst.data(), c.dims.data(), nd, -1, c.real, c.scaling, nullptr, 0, c.selector);
    EXPECT_EQ(dst, in_place) << c.what;
    EXPECT_EQ(src, x) << c.what;
    const auto xf = flat<float>(random_data(nt, c.real, 4));
    auto in_place_f = xf;
    jix::fftn_f(in_place_f.data(), c.dims.data(), nd, 1, c.real, c.scaling, nullptr, 0, c.selector);
    std::vector<float> dst_f(xf.size());
    jix::fftn_f_from(xf.data(), dst_f.data(), c.dims.data(), nd, 1, c.real, c.scaling, nullptr, 0, c.selector);
    EXPECT_EQ(dst_f, in_place_f) << c.what;
  }
  // Scaled as it goes out: the unscaled transform times 1/N, bit for bit.
  JIX_MEMINT n = 1 << 16;
  const auto x = flat<double>(random_data(static_cast<size_t>(n), false, 8));
  auto scaled = x, plain = x;
  jix::fftn_d(scaled.data(), &n, 1, -1, 0, -1, nullptr, 0, 0);
  jix::fftn_d(plain.data(), &n, 1, -1, 0, 0, nullptr, 0, 0);
  for (double &v : plain) v *= 1.0 / static_cast<double>(n);
  EXPECT_EQ(scaled, plain);
}

// Runs the FFT with the kernels of one instruction set while it lives, with
// the widest again after.
struct ForcedTarget {
  explicit ForcedTarget(const char *name) { EXPECT_TRUE(jix::simd_force_target(name)) << name; }
  ~ForcedTarget() { jix::simd_force_target(nullptr); }
  ForcedTarget(const ForcedTarget &) = delete;
  ForcedTarget &operator=(const ForcedTarget &) = delete;
};

// The set without vectors (EMU128, or SCALAR where the compiler builds no
// emulated vectors): the FFT's element loops.
const char *element_target() { return jix::simd_targets().back(); }

// The FFT's kernels follow the instruction set the vector kernels use, so
// that a forced set runs the kernels it names.
template <class T> void expect_kernels_follow_target() {
  using namespace jix::fft_detail;
  const auto want = [](const std::string &target) {
    if (target == "AVX3" || target == "AVX2") return &kAvx2Kernels<T>;
    if (target == "EMU128" || target == "SCALAR") return &kElementKernels<T>;
    return &kBaselineKernels<T>;
  };
  for (const char *target : jix::simd_targets()) {
    ForcedTarget use(target);
    EXPECT_EQ(&kernels<T>(), want(target)) << target;
  }
  EXPECT_EQ(&kernels<T>(), want(jix::simd_targets().front()));
}

// The vector forms of the kernels (baseline and AVX2) give the bits of the
// element-by-element loops they replace, over lengths with odd tails.
template <class T> void expect_vector_forms_exact() {
  using namespace jix::fft_detail;
  std::mt19937 gen(17);
  std::uniform_real_distribution<T> u(-1, 1);
  auto cx = [&] { return Cx<T>{u(gen), u(gen)}; };
  auto mul = [](Cx<T> a, Cx<T> w) { return Cx<T>{a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re}; };
  for (JIX_MEMINT len : {1, 2, 3, 7, 16, 33}) {
    std::vector<Cx<T>> x(4 * static_cast<size_t>(len));
    for (auto &v : x) v = cx();
    Span<T> g;
    std::vector<Cx<T>> want(x.size()), y(x.size());
    for (int q = 0; q < 4; ++q) g.x[q] = x.data() + q * len;
    for (int k = 0; k < 3; ++k) g.w[k] = cx();
    for (T sg : {T(-1), T(1)}) {
      for (JIX_MEMINT i = 0; i < len; ++i) {
        Cx<T> a0 = g.x[0][i], a1 = g.x[1][i], a2 = g.x[2][i], a3 = g.x[3][i];
        Cx<T> s02 = {a0.re + a2.re, a0.im + a2.im}, d02 = {a0.re - a2.re, a0.im - a2.im};
        Cx<T> s13 = {a1.re + a3.re, a1.im + a3.im}, j = {-sg * (a1.im - a3.im), sg * (a1.re - a3.re)};
        want[static_cast<size_t>(i)] = {s02.re + s13.re, s02.im + s13.im};
        want[static_cast<size_t>(len + i)] = mul({d02.re + j.re, d02.im + j.im}, g.w[0]);
        want[static_cast<size_t>(2 * len + i)] = mul({s02.re - s13.re, s02.im - s13.im}, g.w[1]);
        want[static_cast<size_t>(3 * len + i)] = mul({d02.re - j.re, d02.im - j.im}, g.w[2]);
      }
      for (const char *target : jix::simd_targets()) {
        ForcedTarget use(target);
        for (int q = 0; q < 4; ++q) g.y[q] = y.data() + q * len;
        kernels<T>().radix4(g, sg, 0, len);
        EXPECT_EQ(std::memcmp(y.data(), want.data(), y.size() * sizeof(Cx<T>)), 0)
            << "radix 4, length " << len << ", " << target;
      }
    }
    // The rotation of a run: w = base * step[u] in double, then the product.
    std::vector<Cx<double>> step(static_cast<size_t>(len));
    for (auto &s : step) s = {double(u(gen)), double(u(gen))};
    const Cx<double> base = {0.6, -0.8};
    for (JIX_MEMINT i = 0; i < len; ++i) {
      const Cx<double> &s = step[static_cast<size_t>(i)];
      const Cx<double> w = {base.re * s.re - base.im * s.im, base.re * s.im + base.im * s.re};
      const Cx<T> v = x[static_cast<size_t>(i)];
      want[static_cast<size_t>(i)] = {static_cast<T>(v.re * w.re - v.im * w.im),
                                      static_cast<T>(v.re * w.im + v.im * w.re)};
    }
    for (const char *target : jix::simd_targets()) {
      ForcedTarget use(target);
      kernels<T>().rotate_run(x.data(), y.data(), step.data(), base, len);
      EXPECT_EQ(std::memcmp(y.data(), want.data(), static_cast<size_t>(len) * sizeof(Cx<T>)), 0)
          << "rotation, length " << len << ", " << target;
    }
  }
}

TEST(FftKernel, VectorFormsGiveTheBitsOfTheElementLoops) {
  expect_vector_forms_exact<double>();
  expect_vector_forms_exact<float>();
}

// The transform with each instruction set's kernels against the element
// loops they replace, each line of each transformed dimension taken on its
// own as a one-dimensional transform, then scaled: the same bits wherever
// the passes and rotations are the same (lines shorter than the four-step
// split), whatever the batching of lines and the vectors do.
template <class T> void fftn_any(T *data, const JIX_MEMINT *dims, int nd, int sign, double scaling, int sel) {
  if constexpr (sizeof(T) == 8)
    jix::fftn_d(data, dims, nd, sign, 0, scaling, nullptr, 0, sel);
  else
    jix::fftn_f(data, dims, nd, sign, 0, scaling, nullptr, 0, sel);
}

template <class T>
std::vector<T> line_by_line_reference(std::vector<T> x, const std::vector<JIX_MEMINT> &dims, int sign, int sel) {
  ForcedTarget use_elements(element_target());
  const size_t nt = x.size() / 2;
  size_t stride = 1, big_n = 1;
  for (size_t d = 0; d < dims.size(); ++d) {
    const size_t n = static_cast<size_t>(dims[d]);
    if (n > 1 && (sel == 0 || sel == static_cast<int>(d) + 1)) {
      big_n *= n;
      std::vector<T> line(2 * n);
      for (size_t start = 0; start < nt; ++start) {
        if ((start / stride) % n != 0) continue;
        for (size_t j = 0; j < n; ++j)
          line[2 * j] = x[2 * (start + j * stride)], line[2 * j + 1] = x[2 * (start + j * stride) + 1];
        const JIX_MEMINT len = static_cast<JIX_MEMINT>(n);
        fftn_any<T>(line.data(), &len, 1, sign, 0, 0);
        for (size_t j = 0; j < n; ++j)
          x[2 * (start + j * stride)] = line[2 * j], x[2 * (start + j * stride) + 1] = line[2 * j + 1];
      }
    }
    stride *= n;
  }
  if (sign < 0) {  // divided by N as the kernels do
    T factor;
    if constexpr (sizeof(T) == 4)
      factor = static_cast<float>(1.0 / static_cast<double>(static_cast<float>(big_n)));
    else
      factor = 1.0 / static_cast<double>(big_n);
    if (big_n > 1)
      for (T &v : x) v *= factor;
  }
  return x;
}

template <class T> void expect_same_bits_as_reference() {
  expect_kernels_follow_target<T>();
  struct Case {
    std::vector<JIX_MEMINT> dims;
    int selector;
  };
  // clang-format off
  const Case cases[] = {
      {{3}, 0},          {{5}, 0},           {{7}, 0},          {{9}, 0},           {{15}, 0},
      {{25}, 0},         {{45}, 0},          {{1000}, 0},       {{1009}, 0},        {{11 * 13}, 0},
      {{2 * 27 * 25}, 0}, {{64 * 9 * 5}, 0}, {{16 * 3 * 125}, 0}, {{1 << 12}, 0},    {{36, 75}, 0},
      {{1000, 40}, 0},   {{45, 1000}, 0},    {{7, 11, 13}, 0},  {{20, 9, 25}, 0},   {{45, 25, 9}, 2},
      {{30, 1, 49}, 0},  {{6, 250}, 2},      {{250, 6}, 1},     {{17, 19}, 0},      {{5, 3, 2, 7}, 0},
      {{101}, 0},        {{3, 101}, 2},      {{11, 67}, 0},     {{2 * 1013}, 0},    {{397}, 0},
      {{401}, 0},        {{2 * 409}, 0},     {{5, 401}, 2},     {{401, 3}, 0},      {{3 * 401, 7}, 1},
  };
  // clang-format on
  for (const Case &c : cases) {
    size_t nt = 1;
    for (JIX_MEMINT d : c.dims) nt *= static_cast<size_t>(d);
    const auto x = flat<T>(random_data(nt, false, 23));
    for (int sign : {-1, 1}) {
      const auto want = line_by_line_reference(x, c.dims, sign, c.selector);
      for (const char *target : jix::simd_targets()) {
        ForcedTarget use(target);
        auto got = x;
        fftn_any<T>(got.data(), c.dims.data(), static_cast<int>(c.dims.size()), sign, sign < 0 ? -1 : 0, c.selector);
        std::string shape;
        for (JIX_MEMINT d : c.dims) shape += std::to_string(d) + " ";
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(T)), 0)
            << "dims " << shape << "selector " << c.selector << " sign " << sign << " size " << sizeof(T) << ", "
            << target;
      }
    }
  }
}

TEST(FftKernel, VectorKernelsGiveTheBitsOfTheElementLoops) {
  expect_same_bits_as_reference<double>();
  expect_same_bits_as_reference<float>();
}

// FFT against the direct sum: every length 1 to 64 and longer ones made of
// each kind of factor (the passes of 2, 3, 4 and 5, the general pass of a
// small prime, the convolution of a large one, and mixtures of them), along
// every dimension of arrays of one to three dimensions and along all at
// once, real and complex data of both precisions, forward (divided by N) and
// inverse. The data are single-precision values, so that the reference is
// exact for both precisions.
TEST(FftRoutine, MatchesDirectSumForEveryShapeTypeAndDirection) {
  std::vector<std::vector<JIX_MEMINT>> shapes;
  for (JIX_MEMINT n = 1; n <= 64; ++n) shapes.push_back({n});
  for (JIX_MEMINT n : {96, 100, 128, 243, 250, 343, 397, 401, 625, 818, 840, 1001, 1009, 1203, 1604, 2048})
    shapes.push_back({n});
  const std::vector<std::vector<JIX_MEMINT>> more = {
      {2, 2},    {2, 3},    {3, 2},    {1, 2},    {1, 1, 3},  {4, 6},      {5, 4},     {7, 2},
      {2, 9},    {16, 15},  {13, 11},  {409, 2},  {3, 401},   {2, 2, 2},   {3, 2, 5},  {2, 1, 2},
      {4, 3, 2}, {5, 7, 3}, {6, 1, 4}, {1, 2, 3}, {8, 9, 10}, {2, 401, 2}, {3, 2, 409}};
  shapes.insert(shapes.end(), more.begin(), more.end());
  const int types[] = {JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX};
  std::mt19937 gen(31);
  std::uniform_real_distribution<float> u(-1, 1);
  for (const auto &dims : shapes) {
    size_t nt = 1;
    for (JIX_MEMINT d : dims) nt *= static_cast<size_t>(d);
    std::vector<CLD> x(nt);
    for (auto &v : x) v = CLD(u(gen), u(gen));
    std::vector<CLD> real = x;
    for (auto &v : real) v = CLD(v.real(), 0);
    for (int sel = 0; sel <= static_cast<int>(dims.size()); ++sel)
      for (int type : types)
        for (int dir : {-1, 1}) {
          const bool cx = imagetest::is_complex(type), single = type == JIX_TYP_FLOAT || type == JIX_TYP_COMPLEX;
          std::vector<CLD> want = direct(cx ? x : real, dims, dir, sel);
          LD n = 1;
          for (size_t d = 0; d < dims.size(); ++d)
            if (sel == 0 || sel == static_cast<int>(d) + 1) n *= static_cast<LD>(dims[d]);
          if (dir < 0)
            for (auto &v : want) v /= n;
          std::vector<LD> in;
          for (const CLD &v : x) {
            in.push_back(v.real());
            if (cx) in.push_back(v.imag());
          }
          std::string shape;
          for (JIX_MEMINT d : dims) shape += std::to_string(d) + " ";
          SCOPED_TRACE("dims " + shape + "dimension " + std::to_string(sel) + " type " + std::to_string(type) +
                       " direction " + std::to_string(dir));
          jixtest::Call call;
          call.arg(imagetest::make(call, type, dims, in)).arg(call.own(JIX_GettmpLong(dir)));
          JIX_VPTR r = nullptr;
          ASSERT_EQ(jixtest::raised_code(
                        [&] { r = call.kw("DIMENSION", call.own(JIX_GettmpLong(sel))).fun(jix::fn_fft); }),
                    0);
          ASSERT_EQ(r->type, single ? JIX_TYP_COMPLEX : JIX_TYP_DCOMPLEX);
          const std::vector<LD> got = imagetest::values(r);
          ASSERT_EQ(got.size(), 2 * nt);
          LD err = 0, mag = 0;
          for (size_t i = 0; i < nt; ++i) {
            err = std::max(err, std::abs(CLD(got[2 * i], got[2 * i + 1]) - want[i]));
            mag = std::max(mag, std::abs(want[i]));
          }
          // A few units of rounding (of the result's precision) per pass.
          const LD eps = single ? 6e-8L : 1.2e-16L;
          EXPECT_LE(err, eps * (2 * std::log2(n + 1) + 4) * mag);
        }
  }
}

// ---- Plans and work memory kept between transforms ------------------------

// One transform of x (pairs) of the given dims: fftn_d or fftn_f, forward
// (divided by N) or inverse, real input or not, on the pool when slices.
template <class T>
std::vector<T> transformed(std::vector<T> x, const std::vector<JIX_MEMINT> &dims, int sign, int real,
                           JIX_FFT_SLICE *slices = nullptr) {
  const int nd = static_cast<int>(dims.size());
  const double scaling = sign < 0 ? -1 : 0;
  if constexpr (sizeof(T) == 8)
    jix::fftn_d(x.data(), dims.data(), nd, sign, real, scaling, slices, slices ? 1 : 0, 0);
  else
    jix::fftn_f(x.data(), dims.data(), nd, sign, real, scaling, slices, slices ? 1 : 0, 0);
  return x;
}

// The shapes the plan tests go through: the special passes, the general
// pass, the convolution of a large prime, a four-step line, rows and
// columns, and the real-input shortcut.
struct KeptCase {
  std::vector<JIX_MEMINT> dims;
  int real;
};
const KeptCase kKeptCases[] = {{{7}, 0},       {{64}, 0},      {{100}, 0},     {{401}, 0}, {{1001}, 0},
                               {{2003}, 0},    {{1 << 16}, 0}, {{40000}, 0},   {{818}, 1}, {{64, 96}, 0},
                               {{13, 401}, 0}, {{100003}, 0},  {{362, 362}, 1}};

// A plan taken from the cache gives the bits of the plan made fresh, for
// every kind of plan, both precisions and both directions, also after the
// cache has been emptied and the plans made again.
TEST(FftPlans, KeptPlanGivesTheBitsOfAFreshOne) {
  for (const KeptCase &c : kKeptCases) {
    size_t nt = 1;
    for (JIX_MEMINT d : c.dims) nt *= static_cast<size_t>(d);
    for (int sign : {-1, 1}) {
      const auto xd = flat<double>(random_data(nt, c.real, 11));
      const auto xf = flat<float>(random_data(nt, c.real, 12));
      jix::fft_detail::plan_cache_clear();
      const auto fresh_d = transformed(xd, c.dims, sign, c.real);
      const auto fresh_f = transformed(xf, c.dims, sign, c.real);
      EXPECT_GT(jix::fft_detail::plan_cache_count(), 0u);
      EXPECT_EQ(transformed(xd, c.dims, sign, c.real), fresh_d) << c.dims[0] << " sign " << sign;
      EXPECT_EQ(transformed(xf, c.dims, sign, c.real), fresh_f) << c.dims[0] << " sign " << sign;
      // The other direction in between leaves this one's plan as it was.
      transformed(xd, c.dims, -sign, c.real);
      EXPECT_EQ(transformed(xd, c.dims, sign, c.real), fresh_d) << c.dims[0] << " sign " << sign;
    }
  }
}

// More lengths than the cache keeps: it holds no more than its bound, and a
// length whose plan was dropped gets one that gives the same bits again.
TEST(FftPlans, DroppedPlansAreMadeAgainTheSame) {
  jix::fft_detail::plan_cache_clear();
  const JIX_MEMINT first = 2003;
  const auto x = flat<double>(random_data(static_cast<size_t>(first), false, 13));
  const auto before = transformed(x, {first}, -1, 0);
  for (JIX_MEMINT n = 50; n < 50 + 3 * static_cast<JIX_MEMINT>(jix::fft_detail::kKeptPlans); ++n) {
    transformed(flat<double>(random_data(static_cast<size_t>(n), false, 1)), {n}, -1, 0);
    EXPECT_LE(jix::fft_detail::plan_cache_count(), jix::fft_detail::kKeptPlans);
  }
  EXPECT_EQ(transformed(x, {first}, -1, 0), before);
}

// Threads transforming at once, each its own lengths and the lengths the
// others use, through more plans than the cache keeps (so that plans are
// dropped while other threads may hold them), on one thread and split over
// the pool: every result has the bits of the same transform made alone.
TEST(FftPlans, ManyThreadsAtOnceGetTheBitsOfOneAlone) {
  JIX_ThreadPoolInit(4);
  std::vector<std::vector<JIX_MEMINT>> shapes;
  for (const KeptCase &c : kKeptCases)
    if (!c.real && c.dims[0] < 100000) shapes.push_back(c.dims);
  for (JIX_MEMINT n = 300; n < 300 + static_cast<JIX_MEMINT>(jix::fft_detail::kKeptPlans); ++n)
    shapes.push_back({n});
  std::vector<std::vector<double>> inputs, alone;
  for (const auto &dims : shapes) {
    size_t nt = 1;
    for (JIX_MEMINT d : dims) nt *= static_cast<size_t>(d);
    inputs.push_back(flat<double>(random_data(nt, false, static_cast<unsigned>(nt))));
    alone.push_back(transformed(inputs.back(), dims, -1, 0));
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      std::vector<JIX_FFT_SLICE> slices(4);
      for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < shapes.size(); ++i) {
          const size_t k = (i + static_cast<size_t>(t) * 3) % shapes.size();
          const auto got = transformed(inputs[k], shapes[k], -1, 0, (t + round) % 2 ? slices.data() : nullptr);
          if (got != alone[k]) ++mismatches;
        }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  JIX_ThreadPoolInit(1);
}

// A program's lifetime: a few hundred transforms of ever new lengths, large
// and small, leave the resident memory where the first rounds put it (the
// cache keeps a bounded number of plans, the threads a bounded work memory).
TEST(FftPlans, RepeatedTransformsStayFlat) {
  if (!jixtest::kResidentMemoryTells)
    JIX_SKIP_FOR_MACHINE() << "the sanitizer's quarantine keeps freed memory resident";
  const auto big = flat<double>(random_data(size_t{1} << 20, false, 3));
  const auto prime = flat<double>(random_data(100003, false, 4));
  JIX_MEMINT next = 20000;
  auto round = [&] {
    transformed(big, {1 << 20}, -1, 0);
    transformed(prime, {100003}, 1, 0);
    for (size_t i = 0; i < jix::fft_detail::kKeptPlans; ++i, next += 3)
      transformed(flat<double>(random_data(static_cast<size_t>(next), false, 5)), {next}, -1, 0);
  };
  for (int warm = 0; warm < 3; ++warm) round();
  const long grown = jixtest::least_growth([&] {
    for (int r = 0; r < 10; ++r) round();
  });
  EXPECT_LT(grown, 16L << 20) << "grew by " << grown << " bytes over 10 rounds";
}

TEST(FftFactor, ListsFromTheFactoringRule) {
  struct Case {
    JIX_MEMINT n;
    int kt;
    std::vector<JIX_MEMINT> f;
  };
  const Case cases[] = {
      {8, 0, {4, 2}},     {12, 0, {4, 3}}, {32, 1, {4, 2, 4}}, {64, 1, {4, 4, 4}},        {27, 1, {3, 3, 3}},
      {36, 1, {3, 4, 3}}, {7, 0, {7}},     {1, 0, {}},         {840, 0, {4, 2, 3, 5, 7}}, {2, 0, {2}}};
  for (const Case &c : cases) {
    JIX_MEMINT f[64];
    int kt = -1;
    int m = jix::fft_factor(c.n, &kt, f);
    EXPECT_EQ(std::vector<JIX_MEMINT>(f, f + m), c.f) << c.n;
    EXPECT_EQ(kt, c.kt) << c.n;
  }
}

}  // namespace
