// MEDIAN against the references of median_reference.py (whole arrays, lines,
// the FLOAT, DOUBLE and BYTE filters), the selection on large random sets,
// the working types, and the argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "image/image_values.hpp"
#include "image/median.hpp"
#include "support/call.hpp"

namespace {

using imagetest::kInf;
using imagetest::kNaN;
using imagetest::LD;
using imagetest::make;
using imagetest::same;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// Runs fn_median on argument lists built through a Call and compares the type and values that come
// back with known answers. The include after this struct supplies kMedianCases, whose rows hold
// the options, the input and the expected output, and the first test walks that table through the
// median() helper. Later tests use small arrays whose medians can be worked out by hand, and one
// calls the two selection routines directly and checks them against std::sort. Each call gets a
// fresh Call, since arguments and keywords collect in it until fun() runs.
struct MedianCase {
  int type;       // input type
  int work;       // result type
  int width;      // 0: no Width
  int dimension;  // DIMENSION (0: not given)
  int even;
  int n_dims;
  // Only the first n_dims entries are read.
  JIX_MEMINT dims[3];
  std::span<const LD> data, expected;
};
#include "image/median_reference_table.inc"

// Zero means "leave the argument out" for width, dimension and even, so this helper cannot pass an
// explicit 0. A negative dimension does go through, which the refused-argument cases need.
JIX_VPTR median(Call &call, JIX_VPTR array, int width, int dimension, int even) {
  call.arg(array);
  if (width) call.arg(call.own(JIX_GettmpLong(width)));
  if (dimension) call.kw("DIMENSION", call.own(JIX_GettmpLong(dimension)));
  if (even) call.kw("EVEN", call.own(JIX_GettmpLong(1)));
  return call.fun(jix::fn_median);
}

TEST(Median, MatchesTheReferenceForWholeArraysLinesAndFilters) {
  for (size_t n = 0; n < std::size(kMedianCases); ++n) {
    const MedianCase &c = kMedianCases[n];
    Call call("MEDIAN");
    JIX_VPTR a = make(call, c.type, {c.dims, c.dims + c.n_dims}, {c.data.begin(), c.data.end()});
    JIX_VPTR r = median(call, a, c.width, c.dimension, c.even);
    // Must pass before the value is read: the next statement picks the union member from the type,
    // and treats every scalar that is not FLOAT as a double.
    ASSERT_EQ(r->type, c.work) << "case " << n;
    const std::vector<LD> got = (r->flags & JIX_VAR_ARRAY)
                                    ? values(r)
                                    : std::vector<LD>{r->type == JIX_TYP_FLOAT ? LD(r->value.f) : LD(r->value.d)};
    // Guards the indexing of c.expected in the loop below.
    ASSERT_EQ(got.size(), c.expected.size()) << "case " << n;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(same(got[i], c.expected[i], 0))
          << "case " << n << " element " << i << ": " << static_cast<double>(got[i]) << " want "
          << static_cast<double>(c.expected[i]);
  }
}

TEST(Median, SelectionPlacesEveryRankOfLargeSets) {
  std::mt19937 gen(27);
  for (JIX_MEMINT n : {601, 602, 5000, 100000}) {
    // 601 and 602 elements share 51 possible values, so at least one value occurs 12 times or
    // more; the larger sets draw from 0 to 1048576. That top value is below 2^24, so the float
    // copies made later are exact.
    std::uniform_int_distribution<int> pick(0, n < 5000 ? 50 : 1 << 20);  // many repeats, then few
    std::vector<double> base(static_cast<size_t>(n));
    for (double &x : base) x = pick(gen);
    std::vector<double> sorted = base;
    std::sort(sorted.begin(), sorted.end());
    // Ranks count from 0: for n = 601 they are 0, 200, 300 and 600, so both ends of the range are
    // covered as well as the middle.
    for (JIX_MEMINT k : {JIX_MEMINT{0}, n / 3, n / 2, n - 1}) {
      // The selection reorders its input, so each rank starts from a fresh copy.
      std::vector<double> v = base;
      // Both bounds are inclusive, hence n - 1.
      jix::JIX_MedianSelectDouble(v.data(), 0, n - 1, k);
      ASSERT_EQ(v[k], sorted[k]) << "n " << n << " k " << k;
      // Besides placing rank k, the selection must leave nothing larger before it and nothing
      // smaller after it. Equal values may stand on either side.
      for (JIX_MEMINT i = 0; i < n; ++i) ASSERT_TRUE(i < k ? v[i] <= v[k] : v[i] >= v[k]) << n << " " << k;
      std::vector<float> f(base.begin(), base.end());
      jix::JIX_MedianSelectFloat(f.data(), 0, n - 1, k);
      ASSERT_EQ(f[k], static_cast<float>(sorted[k]));
    }
  }
}

TEST(Median, EvenCountsTakeTheUpperMiddleExceptInTheByteFilter) {
  struct Case {
    const char *what;
    int type;
    int width;
    int even;
    std::vector<LD> want;
  };
  // With width 4 only element 2 is filtered, from elements 0 to 3. The window {1, 2, 4, 5} has
  // lower middle 2, upper middle 4 and mean 3; the other elements are copied. Element 3 shows this
  // for BYTE: its window {2, 4, 5, 9} would give 4, but 5 is wanted.
  const std::vector<LD> row = {1, 2, 4, 5, 9};
  const Case cases[] = {
      {"BYTE, lower middle", JIX_TYP_BYTE, 4, 0, {1, 2, 2, 5, 9}},
      {"BYTE with EVEN", JIX_TYP_BYTE, 4, 1, {1, 2, 3, 5, 9}},
      {"FLOAT, upper middle", JIX_TYP_FLOAT, 4, 0, {1, 2, 4, 5, 9}},
      {"FLOAT with EVEN", JIX_TYP_FLOAT, 4, 1, {1, 2, 3, 5, 9}},
      {"width equal to an even dimension copies", JIX_TYP_FLOAT, 5, 0, {1, 2, 4, 5, 9}},
  };
  for (const Case &c : cases) {
    Call call("MEDIAN");
    EXPECT_EQ(values(median(call, make(call, c.type, {5}, row), c.width, 0, c.even)), c.want) << c.what;
  }
  // A width of 6 on six elements returns the row as it is. BYTE makes a filtered element visible:
  // the lower middle of 1 to 6 is 3, which would replace the 4 at index 3.
  Call even_row("MEDIAN");
  std::vector<LD> four = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(values(median(even_row, make(even_row, JIX_TYP_BYTE, {6}, four), 6, 0, 0)), four);
  // Without a width, four LONG values give a FLOAT scalar: the upper middle 3, or with EVEN the
  // mean of 2 and 3.
  Call whole("MEDIAN");
  EXPECT_EQ(median(whole, make(whole, JIX_TYP_LONG, {4}, {1, 2, 3, 4}), 0, 0, 0)->value.f, 3.0f);
  Call whole_even("MEDIAN");
  EXPECT_EQ(median(whole_even, make(whole_even, JIX_TYP_LONG, {4}, {1, 2, 3, 4}), 0, 0, 1)->value.f, 2.5f);
}

TEST(Median, WorkingTypeFollowsTheInputAndDouble) {
  struct Case {
    int type;
    int width;
    // Absent and 0 have to be told apart: DOUBLE input stays DOUBLE without the keyword but
    // becomes FLOAT when DOUBLE is 0.
    int double_given;  // -1: not given
    int want;
  };
  // BYTE stays BYTE only when a width is given and DOUBLE is not set; the whole-array median of
  // BYTE input is FLOAT.
  const Case cases[] = {
      {JIX_TYP_BYTE, 0, -1, JIX_TYP_FLOAT},      {JIX_TYP_BYTE, 3, -1, JIX_TYP_BYTE},
      {JIX_TYP_BYTE, 3, 0, JIX_TYP_BYTE},        {JIX_TYP_BYTE, 3, 1, JIX_TYP_DOUBLE},
      {JIX_TYP_INT, 3, -1, JIX_TYP_FLOAT},       {JIX_TYP_LONG64, 0, -1, JIX_TYP_FLOAT},
      {JIX_TYP_DOUBLE, 0, -1, JIX_TYP_DOUBLE},   {JIX_TYP_DOUBLE, 3, 0, JIX_TYP_FLOAT},
      {JIX_TYP_DCOMPLEX, 3, -1, JIX_TYP_DOUBLE}, {JIX_TYP_COMPLEX, 0, 1, JIX_TYP_DOUBLE},
      {JIX_TYP_UINT, 0, 1, JIX_TYP_DOUBLE},
  };
  for (const Case &c : cases) {
    Call call("MEDIAN");
    call.arg(make(call, c.type, {5}, {5, 1, 4, 2, 3}));
    if (c.width) call.arg(call.own(JIX_GettmpLong(c.width)));
    if (c.double_given >= 0) call.kw("DOUBLE", call.own(JIX_GettmpLong(c.double_given)));
    JIX_VPTR r = call.fun(jix::fn_median);
    EXPECT_EQ(r->type, c.want) << "type " << c.type << " width " << c.width << " DOUBLE " << c.double_given;
    // With a width the result is an array, so the scalar members of the union are read only
    // without one.
    if (!c.width) {
      EXPECT_EQ(c.want == JIX_TYP_DOUBLE ? r->value.d : r->value.f, 3);
    }
  }
}

// NaN elements are left out of the count: {1, NaN, 3} leaves two values, whose upper middle is 3.
// If nothing is left the result is NaN, while infinities count as ordinary values.
TEST(Median, NanAndInfinities) {
  Call call("MEDIAN");
  EXPECT_EQ(median(call, make(call, JIX_TYP_FLOAT, {3}, {1, kNaN, 3}), 0, 0, 0)->value.f, 3.0f);
  Call all_nan("MEDIAN");
  EXPECT_TRUE(std::isnan(median(all_nan, make(all_nan, JIX_TYP_DOUBLE, {2}, {kNaN, kNaN}), 0, 0, 1)->value.d));
  Call inf("MEDIAN");
  EXPECT_EQ(median(inf, make(inf, JIX_TYP_FLOAT, {3}, {kInf, kNaN, kInf}), 0, 0, 0)->value.f,
            std::numeric_limits<float>::infinity());
}

TEST(Median, ANamedArrayIsNotReordered) {
  Call call("MEDIAN");
  JIX_VPTR named = make(call, JIX_TYP_FLOAT, {5}, {5, 3, 1, 4, 2});
  named->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);  // as a named variable is passed
  EXPECT_EQ(median(call, named, 0, 0, 0)->value.f, 3.0f);
  EXPECT_EQ(values(named), (std::vector<LD>{5, 3, 1, 4, 2}));
  // Restores the flag before the Call goes out of scope. The checks above are EXPECT and not
  // ASSERT, so a failed one still reaches this line.
  named->flags |= JIX_VAR_TEMP;
}

TEST(Median, RefusedArguments) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    int width;
    int dimension;
    int code;
  };
  // Each row breaks one rule. Width 4 fits the dimension of 5 but not the one of 3, and the
  // three-dimensional array has a width that would otherwise fit.
  const Case cases[] = {
      {"DIMENSION past the dimensions", {3, 4}, 0, 3, JIX_M_KEYWORD_BADVAL},
      {"negative DIMENSION", {3, 4}, 0, -1, JIX_M_KEYWORD_BADVAL},
      {"width 1", {5}, 1, 0, JIX_M_MEDIAN_WIDBAD},
      {"width past a dimension", {5, 3}, 4, 0, JIX_M_MEDIAN_WIDBAD},
      {"three dimensions", {3, 3, 3}, 3, 0, JIX_M_ARRAY_ONLY1OR2DIM},
  };
  for (const Case &c : cases) {
    Call call("MEDIAN");
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : c.dims) n *= d;
    JIX_VPTR a = make(call, JIX_TYP_FLOAT, c.dims, std::vector<LD>(static_cast<size_t>(n), 1));
    // The array is made outside the lambda, so the code caught here comes from the MEDIAN call
    // itself.
    EXPECT_EQ(raised_code([&] { median(call, a, c.width, c.dimension, 0); }), c.code) << c.what;
  }
  Call scalar("MEDIAN");
  EXPECT_EQ(raised_code([&] { median(scalar, scalar.own(JIX_GettmpFloat(1)), 0, 0, 0); }), JIX_M_NOTARRAY);
}

}  // namespace
