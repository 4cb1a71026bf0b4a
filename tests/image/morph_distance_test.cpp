// MORPH_DISTANCE against scipy's distance_transform_cdt (samplings 0 and 1)
// and the transcription of the chamfer passes (samplings 2 and 3) of
// morph_distance_reference.py, the worked small arrays, NO_COPY, and the
// refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/image_values.hpp"
#include "image/morph_distance.hpp"
#include "support/call.hpp"

namespace {

using imagetest::kNaN;
using imagetest::LD;
using imagetest::make;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// Checks fn_morph_distance by passing small images through the distance() helper and comparing the
// result's type and elements. The included table supplies kMorphCases for the exact comparison,
// while the worked arrays check chosen elements that can be counted by hand. result_type() holds
// the expected type for each sampling and is shared by the tests that look at types. The remaining
// tests check whether the argument array itself comes back as the result, and which shapes and
// samplings are refused.
struct MorphCase {
  int n_dims;
  JIX_MEMINT dims[3];
  int sampling, background;
  // Neither pointer carries a length: both must reach as many elements as the product of the first
  // n_dims entries of dims.
  const int *data;
  const double *expected;
};
#include "image/morph_distance_reference_table.inc"

// The sampling is passed even when it is 0, whereas BACKGROUND and NO_COPY are left out unless
// set.
JIX_VPTR distance(Call &call, JIX_VPTR image, int sampling, int background = 0, int no_copy = 0) {
  call.arg(image);
  call.kw("NEIGHBOR_SAMPLING", call.own(JIX_GettmpLong(sampling)));
  if (background) call.kw("BACKGROUND", call.own(JIX_GettmpLong(1)));
  if (no_copy) call.kw("NO_COPY", call.own(JIX_GettmpLong(1)));
  return call.fun(jix::fn_morph_distance);
}

// Samplings 0 and 1 give INT, 2 gives UINT and 3 gives FLOAT.
int result_type(int sampling) { return sampling < 2 ? JIX_TYP_INT : sampling == 2 ? JIX_TYP_UINT : JIX_TYP_FLOAT; }

TEST(MorphDistance, MatchesTheReferences) {
  for (const MorphCase &c : kMorphCases) {
    const std::vector<JIX_MEMINT> dims(c.dims, c.dims + c.n_dims);
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : dims) n *= d;
    Call call("MORPH_DISTANCE");
    JIX_VPTR r = distance(call, make(call, JIX_TYP_BYTE, dims, std::vector<LD>(c.data, c.data + n)), c.sampling,
                          c.background);
    ASSERT_EQ(r->type, result_type(c.sampling));
    const std::vector<LD> got = values(r);
    // The comparison is exact for FLOAT results too, so the table has to hold single-precision
    // distances widened to double.
    for (JIX_MEMINT i = 0; i < n; ++i)
      ASSERT_EQ(got[static_cast<size_t>(i)], static_cast<LD>(c.expected[i]))
          << c.n_dims << " dimensions, sampling " << c.sampling << ", BACKGROUND " << c.background << ", element "
          << i;
  }
}

TEST(MorphDistance, WorkedArrays) {
  // The float overload of sqrt is used, so these carry single-precision rounding, as the FLOAT
  // result does.
  const LD r2 = std::sqrt(2.0f);
  const LD r18 = 3 * std::sqrt(2.0f);
  // Element 40 is row 4, column 4, the centre of the 9 x 9 image.
  std::vector<LD> dot(81, 0);
  dot[40] = 1;
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    std::vector<LD> data;
    int sampling, background;
    std::vector<std::pair<int, LD>> want;  // (element, distance)
  };
  // In the 9 x 9 images element 30 is the diagonal neighbour of the centre and element 10 is at
  // row 1, column 1. Samplings 0 and 1 count the border as background, so element 10 is 1 away.
  // Sampling 2 does not, so its distance runs to the dot: 3 rows plus 3 columns, 6.
  const Case cases[] = {
      {"5 x 5 of ones, city block", {5, 5}, std::vector<LD>(25, 1), 0, 0, {{0, 0}, {6, 1}, {8, 1}, {12, 2}}},
      {"5 x 5 of ones, sampling 3", {5, 5}, std::vector<LD>(25, 1), 3, 0, {{0, 0}, {6, 1}, {8, 1}, {12, 2}}},
      {"centre dot, diagonal, sampling 0", {9, 9}, dot, 0, 1, {{30, 2}, {10, 1}, {40, 0}, {0, 0}}},
      {"centre dot, diagonal, sampling 1", {9, 9}, dot, 1, 1, {{30, 1}, {10, 1}, {40, 0}, {0, 0}}},
      // Without seeds on the border, the pixel next to the corner is three
      // diagonal steps from the centre.
      {"centre dot, sampling 3", {9, 9}, dot, 3, 1, {{30, r2}, {10, r18}, {40, 0}, {0, 0}, {80, 0}}},
      {"centre dot, sampling 2", {9, 9}, dot, 2, 1, {{30, 2}, {10, 6}, {40, 0}, {0, 0}}},
      // NaN is foreground; the result is UINT.
      {"NaN pixels, sampling 2", {5, 5}, std::vector<LD>(25, kNaN), 2, 0, {{6, 1}, {12, 2}}},
  };
  for (const Case &c : cases) {
    Call call("MORPH_DISTANCE");
    // BYTE cannot hold NaN, so the NaN image is made as FLOAT.
    const int type = std::isnan(c.data[0]) ? JIX_TYP_FLOAT : JIX_TYP_BYTE;
    JIX_VPTR r = distance(call, make(call, type, c.dims, c.data), c.sampling, c.background);
    EXPECT_EQ(r->type, result_type(c.sampling)) << c.what;
    const std::vector<LD> got = values(r);
    for (const auto &[at, want] : c.want)
      EXPECT_TRUE(imagetest::same(got[static_cast<size_t>(at)], want, 1e-6L))
          << c.what << ", element " << at << ": " << static_cast<double>(got[static_cast<size_t>(at)]);
  }
}

TEST(MorphDistance, NoCopyComputesInTheWorkingArray) {
  struct Case {
    const char *what;
    int type;
    int sampling;
    int no_copy;
    bool same;  // the argument temporary is the result
  };
  // The argument can be reused only if it already has the result's type: FLOAT with sampling 2
  // needs UINT, and BYTE with sampling 0 needs INT, so both get a new array despite NO_COPY. An
  // INT temporary is reused even without the keyword, a UINT one is not.
  const Case cases[] = {
      {"INT temporary, sampling 0", JIX_TYP_INT, 0, 0, true},
      {"INT temporary with NO_COPY", JIX_TYP_INT, 1, 1, true},
      {"UINT with NO_COPY, sampling 2", JIX_TYP_UINT, 2, 1, true},
      {"UINT without NO_COPY, sampling 2", JIX_TYP_UINT, 2, 0, false},
      {"FLOAT with NO_COPY, sampling 3", JIX_TYP_FLOAT, 3, 1, true},
      {"FLOAT with NO_COPY, sampling 2", JIX_TYP_FLOAT, 2, 1, false},
      {"BYTE with NO_COPY, sampling 0", JIX_TYP_BYTE, 0, 1, false},
  };
  for (const Case &c : cases) {
    Call call("MORPH_DISTANCE");
    JIX_VPTR image = make(call, c.type, {5, 5}, std::vector<LD>(25, 1));
    JIX_VPTR r = distance(call, image, c.sampling, 0, c.no_copy);
    // Compares pointers, not contents.
    EXPECT_EQ(r == image, c.same) << c.what;
    EXPECT_EQ(r->type, result_type(c.sampling)) << c.what;
    // Element 12 is the centre of the 5 x 5 image, two steps from the border in every sampling, so
    // one value serves all cases.
    EXPECT_EQ(values(r)[12], 2) << c.what;
  }
}

TEST(MorphDistance, RefusedArguments) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    int sampling;
    int code;
  };
  // Samplings 0 and 1 need at least 3 elements in either dimension; samplings 2 and 3 refuse a
  // first dimension of 1 but take one of 2. Code 0 means that no error is raised.
  const Case cases[] = {
      {"a dimension of 2, sampling 0", {5, 2}, 0, JIX_M_TOOFEWELTS},
      {"a dimension of 2, sampling 1", {2, 5}, 1, JIX_M_TOOFEWELTS},
      {"a first dimension of 1, sampling 2", {1, 5}, 2, JIX_M_TOOFEWELTS},
      {"a first dimension of 1, sampling 3", {1, 5}, 3, JIX_M_TOOFEWELTS},
      {"a first dimension of 2 is all border, sampling 3", {2, 5}, 3, 0},
      {"NEIGHBOR_SAMPLING 4", {5, 5}, 4, JIX_M_KEYWORD_BADVALUE},
      {"NEIGHBOR_SAMPLING -1", {5, 5}, -1, JIX_M_KEYWORD_BADVALUE},
  };
  for (const Case &c : cases) {
    Call call("MORPH_DISTANCE");
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : c.dims) n *= d;
    // Reads exactly two dimensions, so every case must list two.
    JIX_VPTR image = make(call, JIX_TYP_BYTE, {c.dims[0], c.dims[1]}, std::vector<LD>(static_cast<size_t>(n), 1));
    // A first dimension of 1 stays in the array: make it by hand.
    if (c.dims[0] == 1) {
      // The element count stays 1 * dims[1], so the rewritten shape still matches the data that
      // was allocated.
      image->value.arr->n_dim = 2;
      image->value.arr->dim[0] = 1;
      image->value.arr->dim[1] = c.dims[1];
    }
    EXPECT_EQ(raised_code([&] { distance(call, image, c.sampling); }), c.code) << c.what;
  }
  // One sampling from each of the two groups with different size rules.
  for (int sampling : {0, 3}) {
    Call scalar("MORPH_DISTANCE");
    EXPECT_EQ(raised_code([&] { distance(scalar, scalar.own(JIX_GettmpLong(1)), sampling); }), JIX_M_NOTARRAY);
  }
}

}  // namespace
