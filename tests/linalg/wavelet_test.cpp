// The Daubechies wavelet transform: round trips for every filter length,
// vanishing details of smooth data, the untransformed short dimensions and
// the set-up's failure texts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "linalg/wavelet.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"

namespace {

using jix::nr::i64;
namespace nr = jix::nr;

// Picks the step function for a filter length. Length 4 needs no set-up; for the others pwtset
// must run first, in the same precision, since the step function takes its coefficients from
// there. The tests therefore ask for the filter anew before each transform.
template <class T> nr::WaveletStep<T> filter_for(int ncof) {
  if (ncof == 4) return nr::wavelet_d4_step<T>;
  nr::pwtset<T>(ncof);
  return nr::wavelet_filter_step<T>;
}

// The fixed seed repeats the same data on every run. Values are drawn as doubles and then narrowed
// for float.
template <class T> std::vector<T> random_data(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<T> v(n);
  for (T &x : v) x = static_cast<T>(u(gen));
  return v;
}

TEST(Wavelet, ForwardThenInverseRestoresInput) {
  struct Case {
    int ncof;
    std::vector<i64> dims;
  };
  // The dimension of 2 in {32, 2, 8} is too short to transform and must simply be passed over.
  const Case cases[] = {{4, {64}}, {12, {64}}, {20, {128}}, {4, {8, 16}}, {12, {32, 2, 8}}, {20, {32, 32}}};
  for (const Case &c : cases) {
    size_t n = 1;
    // Element 0 is padding, as wtn reads the dimensions from nn[1].
    std::vector<i64> nn{0};
    for (i64 d : c.dims) {
      n *= static_cast<size_t>(d);
      nn.push_back(d);
    }
    const auto orig = random_data<double>(n, 7);
    auto a = orig;
    const int ndim = static_cast<int>(c.dims.size());
    nr::wtn<double>(a.data() - 1, nn.data(), ndim, 1, filter_for<double>(c.ncof));
    double moved = 0, back = 0, energy0 = 0, energy1 = 0;
    for (size_t i = 0; i < n; ++i) {
      moved = std::max(moved, std::fabs(a[i] - orig[i]));
      energy0 += orig[i] * orig[i];
      energy1 += a[i] * a[i];
    }
    // Without this check a transform that did nothing would pass both the energy test and the
    // round trip.
    EXPECT_GT(moved, 0.01) << c.ncof;
    // The filters are orthogonal: the energy is kept.
    EXPECT_NEAR(energy1, energy0, 1e-6 * energy0) << c.ncof;
    nr::wtn<double>(a.data() - 1, nn.data(), ndim, -1, filter_for<double>(c.ncof));
    for (size_t i = 0; i < n; ++i) back = std::max(back, std::fabs(a[i] - orig[i]));
    EXPECT_LT(back, 1e-8) << c.ncof;
    auto f = random_data<float>(n, 9), f0 = f;
    nr::wtn<float>(f.data() - 1, nn.data(), ndim, 1, filter_for<float>(c.ncof));
    nr::wtn<float>(f.data() - 1, nn.data(), ndim, -1, filter_for<float>(c.ncof));
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(f[i], f0[i], 1e-4) << c.ncof;
  }
}

TEST(Wavelet, ConstantHasNoDetails) {
  std::vector<double> a(16, 3.0);
  const i64 nn[] = {0, 16};
  nr::wtn<double>(a.data() - 1, nn, 1, 1, nr::wavelet_d4_step<double>);
  // Levels 16, 8, 4: the smooth pair stays in a[0..1], everything else is detail.
  for (size_t i = 2; i < 16; ++i) EXPECT_NEAR(a[i], 0, 1e-12) << i;
  // Each level scales a constant by sqrt(2), so three levels take 3 to about 8.485; its square is
  // 72, and the pair holds all of 16 * 9 = 144.
  EXPECT_NEAR(a[0] * a[0] + a[1] * a[1], 16 * 9.0, 1e-9);
}

TEST(Wavelet, ShortDimensionsStayUntransformed) {
  auto a = random_data<double>(4, 3), a0 = a;
  const i64 n4[] = {0, 4};
  nr::wtn<double>(a.data() - 1, n4, 1, 1, nr::wavelet_d4_step<double>);
  EXPECT_EQ(a, a0);
  // 8 x 4: only the first dimension changes, each column of 8 on its own.
  auto b = random_data<double>(32, 5), b0 = b;
  const i64 n84[] = {0, 8, 4};
  nr::wtn<double>(b.data() - 1, n84, 2, 1, nr::wavelet_d4_step<double>);
  // The first dimension varies fastest, so elements 8 to 15 are the second column. Transformed
  // alone, it must match the same stretch of b.
  std::vector<double> line(b0.begin() + 8, b0.begin() + 16);
  const i64 n8[] = {0, 8};
  nr::wtn<double>(line.data() - 1, n8, 1, 1, nr::wavelet_d4_step<double>);
  for (size_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(b[8 + i], line[i]);
}

TEST(Wavelet, UnknownFilterLength) {
  auto text = [](auto &&f) {
    // raised_code has to run f first, because that call fills the error state read on the next
    // line.
    EXPECT_EQ(jixtest::raised_code(f), JIX_M_EZ_MSG);
    return std::string(jix::error_state().fields.msg.s ? jix::error_state().fields.msg.s : "");
  };
  // The final period is kept here, and the suffix follows the precision: _d for double, _f for
  // float.
  EXPECT_EQ(text([] { nr::pwtset<double>(6); }), "unimplemented value n in pwtset_d.");
  EXPECT_EQ(text([] { nr::pwtset<float>(8); }), "unimplemented value n in pwtset_f.");
}

}  // namespace
