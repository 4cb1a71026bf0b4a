// Element conversions run over the thread pool: a large array converted with
// one thread and with several gives the same bytes, in place and out of place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "runtime/values/types.hpp"
#include "viz/convert.hpp"

namespace {

constexpr JIX_MEMINT kN = 200003;  // odd, so the last slice takes a remainder

// Settings that let any run of two or more elements split.
JIX_TPOOL_KW split_settings() {
  JIX_TPOOL_KW kw{};
  kw.min_elts_given = 1;
  kw.min_elts = 2;
  return kw;
}

// Source values that reach every edge of the kernels: NaN, infinities,
// negative and out-of-range values, fractions.
std::vector<double> source_doubles() {
  std::vector<double> v(static_cast<size_t>(kN));
  for (JIX_MEMINT i = 0; i < kN; ++i) {
    double x = (static_cast<double>(i) - kN / 2) * 1234.5678;
    switch (i % 7) {
      case 0: x = std::numeric_limits<double>::quiet_NaN(); break;
      case 1: x = -std::numeric_limits<double>::infinity(); break;
      case 2: x = x * 1e10; break;
      case 3: x = 0.5 + static_cast<double>(i % 300); break;
      default: break;
    }
    v[static_cast<size_t>(i)] = x;
  }
  return v;
}

template <class T> std::vector<T> source_of(int type) {
  std::vector<double> d = source_doubles();
  std::vector<T> out(d.size());
  jix::convert(d.data(), out.data(), kN, JIX_TYP_DOUBLE, type, jix::kConvertQuiet);
  return out;
}

// The bytes of converting src (kN elements of `from`) to `to` with the given
// number of pool threads.
std::vector<unsigned char> convert_with(int threads, const void *src, int from, int to) {
  JIX_ThreadPoolInit(threads);
  JIX_TPOOL_KW kw = split_settings();
  std::vector<unsigned char> dst(static_cast<size_t>(kN * jix::type_size(to)), 0xEE);
  jix::convert_split(src, dst.data(), kN, from, to, jix::kConvertQuiet, &kw);
  return dst;
}

struct PairCase {
  const char *what;
  int from;
  int to;
};

// Test names stay the same from build to build.
void PrintTo(const PairCase &c, std::ostream *os) { *os << c.what; }

class ConvertPool : public ::testing::TestWithParam<PairCase> {};

TEST_P(ConvertPool, ManyThreadsGiveTheBytesOfOne) {
  const PairCase &c = GetParam();
  std::vector<double> d = source_doubles();
  std::vector<unsigned char> src(static_cast<size_t>(kN * jix::type_size(c.from)));
  jix::convert(d.data(), src.data(), kN, JIX_TYP_DOUBLE, c.from, jix::kConvertQuiet);

  std::vector<unsigned char> one = convert_with(1, src.data(), c.from, c.to);
  JIX_TPOOL_KW kw = split_settings();
  for (int threads : {2, 4, 7}) {
    std::vector<unsigned char> many = convert_with(threads, src.data(), c.from, c.to);
    ASSERT_GT(jix::tpool_slice_for(kN, jix::type_size(c.to), &kw), 0) << "the run did not split";
    EXPECT_EQ(one, many) << c.what << " with " << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConvertPool,
                         ::testing::Values(PairCase{"DoubleToByte", JIX_TYP_DOUBLE, JIX_TYP_BYTE},
                                           PairCase{"FloatToLong", JIX_TYP_FLOAT, JIX_TYP_LONG},
                                           PairCase{"DoubleToInt", JIX_TYP_DOUBLE, JIX_TYP_INT},
                                           PairCase{"Long64ToFloat", JIX_TYP_LONG64, JIX_TYP_FLOAT},
                                           PairCase{"ByteToDcomplex", JIX_TYP_BYTE, JIX_TYP_DCOMPLEX},
                                           PairCase{"DcomplexToUlong", JIX_TYP_DCOMPLEX, JIX_TYP_ULONG},
                                           PairCase{"DoubleToUlong64", JIX_TYP_DOUBLE, JIX_TYP_ULONG64}),
                         [](const ::testing::TestParamInfo<PairCase> &info) { return info.param.what; });

// In place between types of one size: each slice reads only its own elements.
TEST(ConvertPoolInPlace, SameSizeInPlaceMatchesOneThread) {
  std::vector<float> base = source_of<float>(JIX_TYP_FLOAT);
  JIX_TPOOL_KW kw = split_settings();

  std::vector<float> one = base;
  JIX_ThreadPoolInit(1);
  jix::convert_split(one.data(), one.data(), kN, JIX_TYP_FLOAT, JIX_TYP_LONG, jix::kConvertQuiet, &kw);

  std::vector<float> many = base;
  JIX_ThreadPoolInit(5);
  jix::convert_split(many.data(), many.data(), kN, JIX_TYP_FLOAT, JIX_TYP_LONG, jix::kConvertQuiet, &kw);

  EXPECT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(float)));
}

// TPOOL_NOTHREAD keeps the run on the calling thread; the result is the same.
TEST(ConvertPoolSettings, NoThreadGivesTheSameResult) {
  std::vector<double> d = source_doubles();
  JIX_ThreadPoolInit(4);
  JIX_TPOOL_KW split = split_settings(), serial = split_settings();
  serial.nothread_given = 1;
  serial.nothread = 1;
  ASSERT_EQ(0, jix::tpool_slice_for(kN, sizeof(JIX_LONG), &serial));
  std::vector<JIX_LONG> a(d.size()), b(d.size());
  jix::convert_split(d.data(), a.data(), kN, JIX_TYP_DOUBLE, JIX_TYP_LONG, jix::kConvertQuiet, &serial);
  jix::convert_split(d.data(), b.data(), kN, JIX_TYP_DOUBLE, JIX_TYP_LONG, jix::kConvertQuiet, &split);
  EXPECT_EQ(a, b);
}

}  // namespace
