// The array helpers: TRANSPOSE with and without a permutation, HISTOGRAM
// through its C entry, the extremes of a variable, BYTSCL scaling and the
// equality of two data blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "support/call.hpp"
#include "viz/oper_fixture.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::raised_code;
using jixtest::scalar;

using jixtest::array;
using jixtest::dims;
using jixtest::elements;

TEST(Transpose, ReversesDimensions) {
  JIX_VPTR a = array<JIX_INT>(JIX_TYP_INT, {3, 2}, {1, 2, 3, 4, 5, 6});  // a[i, j] = storage[i + 3j]
  JIX_VPTR argv[2] = {a, nullptr};
  JIX_VPTR t = JIX_transpose(1, argv, nullptr);
  EXPECT_EQ(dims(t), (std::vector<JIX_MEMINT>{2, 3}));
  // Element t[j, i] is a[i, j], so the storage reads a[0, 0], a[0, 1], a[1, 0], a[1, 1] and so on:
  // 1, 4, 2, 5, 3, 6.
  EXPECT_EQ(elements<JIX_INT>(t), (std::vector<JIX_INT>{1, 4, 2, 5, 3, 6}));
  JIX_Deltmp(t);
  // A vector becomes one row.
  JIX_VPTR v = array<float>(JIX_TYP_FLOAT, {3}, {1, 2, 3});
  argv[0] = v;
  t = JIX_transpose(1, argv, nullptr);
  EXPECT_EQ(dims(t), (std::vector<JIX_MEMINT>{1, 3}));
  JIX_Deltmp(t);
  // A scalar comes back as it is.
  JIX_VARIABLE s = scalar<JIX_LONG>(JIX_TYP_LONG, 4);
  argv[0] = &s;
  // The result is the argument itself and no new temporary, so nothing is deleted after this call.
  EXPECT_EQ(JIX_transpose(1, argv, nullptr), &s);
  JIX_Deltmp(a);
  JIX_Deltmp(v);
}

TEST(Transpose, Permutation) {
  std::vector<JIX_LONG> data(24);
  for (int i = 0; i < 24; ++i) data[size_t(i)] = i;
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {2, 3, 4}, data);
  // Entry m names the source dimension that becomes dimension m of the result: {1, 2, 0} turns 2 x
  // 3 x 4 into 3 x 4 x 2.
  JIX_VPTR p = array<JIX_LONG>(JIX_TYP_LONG, {3}, {1, 2, 0});
  JIX_VPTR argv[2] = {a, p};
  JIX_VPTR t = JIX_transpose(2, argv, nullptr);
  EXPECT_EQ(dims(t), (std::vector<JIX_MEMINT>{3, 4, 2}));
  // t[i, j, k] = a[k, i, j] = k + 2i + 6j.
  auto e = elements<JIX_LONG>(t);
  // The result is 3 x 4 x 2, so [i, j, k] lies at i + 3j + 12k; for [1, 2, 1] that is element 19,
  // which must hold 1 + 2 + 12 = 15.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 2; ++k) EXPECT_EQ(e[size_t(i + 3 * j + 12 * k)], k + 2 * i + 6 * j);
  JIX_Deltmp(t);
  // Dimension 0 appears twice and 2 is absent, so this is no permutation and must be refused.
  JIX_VPTR bad = array<JIX_LONG>(JIX_TYP_LONG, {3}, {0, 0, 1});
  argv[1] = bad;
  EXPECT_EQ(raised_code([&] { JIX_transpose(2, argv, nullptr); }), JIX_M_BADARGVAL);
  for (JIX_VPTR v : {a, p, bad}) JIX_Deltmp(v);
}

TEST(Histogram, NbinsSpanTheData) {
  JIX_VPTR a = array<double>(JIX_TYP_DOUBLE, {7}, {0, 1, 1, 2, 3, 4, NAN});
  jixtest::Call call("HISTOGRAM");
  call.arg(a).kw("NBINS", call.own(JIX_GettmpLong(5)));
  JIX_VPTR h = call.fun(JIX_histogram);
  EXPECT_EQ(h->type, JIX_TYP_LONG);
  // The counts add up to 6 for seven elements: the NaN falls in no bin and does not disturb the
  // range 0 to 4.
  EXPECT_EQ(elements<JIX_LONG>(h), (std::vector<JIX_LONG>{1, 2, 1, 1, 1}));
  JIX_VARIABLE s = scalar<double>(JIX_TYP_DOUBLE, 1);
  jixtest::Call scalar_call("HISTOGRAM");
  scalar_call.arg(&s).kw("NBINS", scalar_call.own(JIX_GettmpLong(5)));
  EXPECT_EQ(raised_code([&] { scalar_call.fun(JIX_histogram); }), JIX_M_NOTARRAY);
  JIX_Deltmp(a);
}

// JIX_histogram is the language's HISTOGRAM: the other keywords work through it.
TEST(Histogram, CEntryTakesTheLanguageKeywords) {
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {6}, {5, 1, 3, 1, 9, 3});
  jixtest::Named r;
  jixtest::Call call("HISTOGRAM");
  // Bins of width 2 from 1 start at 1, 3, 5, 7 and 9; the value 5 goes to bin (5 - 1) / 2 = 2, and
  // no value reaches bin 3.
  call.arg(a).kw("BINSIZE", call.own(JIX_GettmpLong(2))).kw("MIN", call.own(JIX_GettmpLong(1)));
  call.kw("REVERSE_INDICES", r.get());
  JIX_VPTR h = call.fun(JIX_histogram);
  EXPECT_EQ(elements<JIX_LONG>(h), (std::vector<JIX_LONG>{2, 2, 1, 0, 1}));
  // The first six entries are offsets into this same array and the rest are element indices. Bin 0
  // spans entries 6 to 7, elements 1 and 3, the two ones; bin 3 is empty because its offsets are
  // both 11.
  EXPECT_EQ(elements<JIX_LONG>(r.get()), (std::vector<JIX_LONG>{6, 8, 10, 11, 11, 12, 1, 3, 2, 5, 0, 4}));
  JIX_Deltmp(a);
}

TEST(VarMinMax, ExtremesAndNaN) {
  JIX_VPTR a = array<float>(JIX_TYP_FLOAT, {5}, {NAN, 3, -1, 7, 2});
  void *lo, *hi;
  JIX_MEMINT imax = -1;
  // The NaN comes first on purpose: a scan that took it as its starting extreme would keep it,
  // since comparisons with NaN are false. The call hands back pointers to the extremes, and imax
  // the index of the largest.
  JIX_VarMinMax(a, &lo, &hi, 1, &imax);
  EXPECT_EQ(*static_cast<float *>(lo), -1.0f);
  EXPECT_EQ(*static_cast<float *>(hi), 7.0f);
  EXPECT_EQ(imax, 3);
  JIX_Deltmp(a);
}

TEST(Bytscl, LinearScaleOntoTop) {
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {5}, {0, 25, 50, 75, 100});
  JIX_VPTR b = JIX_BytsclInternal(a, 255, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(b->type, JIX_TYP_BYTE);
  // The steps follow x * 256 / 100, so 25 gives 64; 100 would give 256 and is held at the top,
  // 255.
  EXPECT_EQ(elements<UCHAR>(b), (std::vector<UCHAR>{0, 64, 128, 192, 255}));
  JIX_Deltmp(b);
  b = JIX_BytsclInternal(a, 10, 50, 1, 100, 1, 0, nullptr);
  // With limits 50 and 100, the values 0 and 25 lie below the range and give 0; 75 is halfway, 11
  // * 0.5 = 5.5, cut to 5.
  EXPECT_EQ(elements<UCHAR>(b), (std::vector<UCHAR>{0, 0, 0, 5, 10}));
  JIX_Deltmp(b);
  JIX_Deltmp(a);
}

TEST(ArrayCompare, BlocksScalarsAndCounts) {
  JIX_LONG x[3] = {1, 2, 3}, y[3] = {1, 2, 3}, z[2] = {1, 2}, one = 1, ones[2] = {1, 1};
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_LONG, x, y, 3, 3, 1, 1, 0), 1);
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_LONG, x, z, 3, 2, 1, 1, 0), 0);
  // A scalar, marked by the 0 after the counts, is compared with each element, so differing counts
  // do not matter here as they do for two arrays.
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_LONG, &one, ones, 1, 2, 0, 1, 0), 1);
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_LONG, &one, x, 1, 3, 0, 1, 0), 0);
  auto s = jixtest::strings({"a", "b"}), t = jixtest::strings({"a", "c"});
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_STRING, s.data(), s.data(), 2, 2, 1, 1, 0), 1);
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_STRING, s.data(), t.data(), 2, 2, 1, 1, 0), 0);
  JIX_DCOMPLEX c1{1, 2}, c2{1, -2};
  // The real parts agree; the sign of the imaginary part alone makes the two unequal.
  EXPECT_EQ(JIX_ArrayCompareInternal(JIX_TYP_DCOMPLEX, &c1, &c2, 1, 1, 0, 0, 0), 0);
}

}  // namespace
