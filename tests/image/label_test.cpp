// LABEL_REGION against the scipy labels of label_reference.py, the shapes
// that test the merging and the numbering, the label widths (16-bit scans
// that run out of provisional labels), the arguments it refuses, and
// JIX_zero_edges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/image_values.hpp"
#include "image/label.hpp"
#include "support/call.hpp"

namespace {

using imagetest::LD;
using imagetest::make;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// One scipy case. Only the first n_dims entries of dims are read; data and expected each point to
// as many ints as the product of those entries, first dimension varying fastest. The data is
// loaded into a BYTE array, so its values have to fit in 0 to 255.
struct LabelCase {
  int n_dims;
  JIX_MEMINT dims[4];
  int eight;
  const int *data, *expected;
};
#include "image/label_reference_table.inc"

// Builds the call in order: data as the positional argument, then a keyword only for each option
// that is nonzero, so a 0 runs the routine with the keyword absent rather than set to 0. It adds
// to the call it is given, so every run needs a fresh Call.
JIX_VPTR label(Call &call, JIX_VPTR data, int eight = 0, int ulong = 0) {
  call.arg(data);
  if (eight) call.kw("EIGHT_NEIGHBOR", call.own(JIX_GettmpLong(1)));
  if (ulong) call.kw("ULONG", call.own(JIX_GettmpLong(1)));
  return call.fun(jix::fn_label_region);
}

// Elements in an array of these dimensions; an empty list gives 1.
JIX_MEMINT count_of(const std::vector<JIX_MEMINT> &dims) {
  JIX_MEMINT n = 1;
  for (JIX_MEMINT d : dims) n *= d;
  return n;
}

// Each case runs twice, since the labels must be the same numbers whether they are stored in 16 or
// 32 bits.
TEST(LabelRegion, MatchesScipyLabelsOnTheBorderZeroedArray) {
  for (const LabelCase &c : kLabelCases)
    for (int ulong : {0, 1}) {
      // dims has room for four entries, so the vector is cut at n_dims; trailing entries would
      // otherwise multiply into the count and the reads of data and expected would run wrong.
      const std::vector<JIX_MEMINT> dims(c.dims, c.dims + c.n_dims);
      const JIX_MEMINT n = count_of(dims);
      Call call("LABEL_REGION");
      JIX_VPTR r = label(call, make(call, JIX_TYP_BYTE, dims, std::vector<LD>(c.data, c.data + n)), c.eight, ulong);
      // A wrong type ends the whole test here, with the remaining cases not run; a wrong label
      // below only reports and goes on.
      ASSERT_EQ(r->type, ulong ? JIX_TYP_ULONG : JIX_TYP_UINT);
      EXPECT_EQ(values(r), std::vector<LD>(c.expected, c.expected + n))
          << c.n_dims << " dimensions, EIGHT_NEIGHBOR " << c.eight << ", ULONG " << ulong;
    }
}

// Small hand-drawn arrays with the exact labels wanted. dims gives the row length first, so {7, 6}
// is the U drawn as six rows of seven.
TEST(LabelRegion, ShapesThatMergeAndNumber) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    std::vector<LD> data;
    int eight;
    std::vector<LD> want;
  };
  // Five interior elements that touch only diagonally: five regions with face neighbours, one
  // region with all neighbours.
  const std::vector<LD> checker = {0, 0, 0, 0, 0,  //
                                   0, 1, 0, 1, 0,  //
                                   0, 0, 1, 0, 0,  //
                                   0, 1, 0, 1, 0,  //
                                   0, 0, 0, 0, 0};
  // Two 2 x 2 squares whose only contact is the diagonal step from element 14 (column 2, row 2) to
  // element 21 (column 3, row 3).
  const std::vector<LD> corners = {0, 0, 0, 0, 0, 0,  //
                                   0, 1, 1, 0, 0, 0,  //
                                   0, 1, 1, 0, 0, 0,  //
                                   0, 0, 0, 1, 1, 0,  //
                                   0, 0, 0, 1, 1, 0,  //
                                   0, 0, 0, 0, 0, 0};
  // Arms that meet only at the bottom: their provisional labels merge.
  const std::vector<LD> u = {0, 0, 0, 0, 0, 0, 0,  //
                             0, 1, 0, 0, 0, 1, 0,  //
                             0, 1, 0, 1, 0, 1, 0,  //
                             0, 1, 0, 1, 0, 1, 0,  //
                             0, 1, 1, 1, 1, 1, 0,  //
                             0, 0, 0, 0, 0, 0, 0};
  // A small region whose first row lies above that of a large one.
  const std::vector<LD> order = {0, 0, 0, 0, 0, 0,  //
                                 0, 0, 0, 0, 1, 0,  //
                                 0, 1, 1, 0, 0, 0,  //
                                 0, 1, 1, 0, 0, 0,  //
                                 0, 0, 0, 0, 0, 0};
  // Border elements count as 0 whatever they hold. In the one-dimensional case element 5 is 1 but
  // lies on the border, so region 2 is element 4 alone; in the {4, 3} case of sevens only elements
  // 5 and 6 are interior.
  const Case cases[] = {
      {"3 x 3 of ones", {3, 3}, std::vector<LD>(9, 1), 0, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"checkerboard, face neighbours", {5, 5}, checker, 0, {0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 3,
                                                             0, 0, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0}},
      {"checkerboard, all neighbours", {5, 5}, checker, 1, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1,
                                                            0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"corner contact, face neighbours", {6, 6}, corners, 0, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,
                                                               0, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 0,
                                                               0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0}},
      {"corner contact, all neighbours", {6, 6}, corners, 1, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0,
                                                              0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"a U is one region", {7, 6}, u, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0,
                                           0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"numbered by first element", {6, 5}, order, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 2,
                                                       0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"one dimension; the last element is border", {6}, {0, 1, 1, 0, 1, 1}, 0, {0, 1, 1, 0, 2, 0}},
      {"nonzero border elements give 0", {4, 3}, std::vector<LD>(12, 7), 0, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases)
    for (int ulong : {0, 1}) {
      Call call("LABEL_REGION");
      EXPECT_EQ(values(label(call, make(call, JIX_TYP_BYTE, c.dims, c.data), c.eight, ulong)), c.want)
          << c.what << ", ULONG " << ulong;
    }
}

// Elements 6 and 12 touch only at a corner. Element 12 would be labelled 2 with face neighbours,
// so reading 1 there proves that the keyword took effect.
TEST(LabelRegion, AllNeighborsIsEightNeighbor) {
  Call call("LABEL_REGION");
  call.arg(
      make(call, JIX_TYP_BYTE, {5, 5}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  call.kw("ALL_NEIGHBORS", call.own(JIX_GettmpLong(1)));
  EXPECT_EQ(values(call.fun(jix::fn_label_region))[12], 1);
}

// The input has the same element width as the result, so a temporary can be relabelled in place:
// the same variable comes back with its type changed to the unsigned one.
TEST(LabelRegion, TemporaryIntAndLongAreLabelledInTheirOwnStorage) {
  for (int ulong : {0, 1}) {
    Call call("LABEL_REGION");
    // Negative values are nonzero when read as unsigned.
    JIX_VPTR data = make(call, ulong ? JIX_TYP_LONG : JIX_TYP_INT, {5}, {0, -3, 0, -1, 0});
    JIX_VPTR r = label(call, data, 0, ulong);
    EXPECT_EQ(r, data);
    EXPECT_EQ(r->type, ulong ? JIX_TYP_ULONG : JIX_TYP_UINT);
    EXPECT_EQ(values(r), (std::vector<LD>{0, 1, 0, 2, 0}));
  }
}

// The counterpart of the in-place test: INT data of the result's width that is not a temporary has
// to be copied.
TEST(LabelRegion, NamedDataIsNeverChanged) {
  JIX_INT storage[6] = {0, 1, 1, 0, 1, 1};
  jixtest::ArrayValue data(JIX_TYP_INT, storage, 6, sizeof(JIX_INT));
  data.var()->flags |= JIX_VAR_DYNAMIC;  // as a named array variable
  Call call("LABEL_REGION");
  JIX_VPTR r = label(call, data.var());
  EXPECT_NE(r, data.var());
  EXPECT_EQ(values(r), (std::vector<LD>{0, 1, 1, 0, 2, 0}));
  const JIX_INT want[6] = {0, 1, 1, 0, 1, 1};
  // The last element is a nonzero border element, so this also catches zeroing of the border in
  // the caller's storage, not only labels written there.
  EXPECT_EQ(std::memcmp(storage, want, sizeof want), 0);
}

// A first interior row of `isolated` single elements every other column,
// and, when joined, a full row under them that links them all.
JIX_VPTR isolated_row(Call &call, JIX_MEMINT isolated, bool joined) {
  // The isolated elements sit in columns 1, 3, ..., 2 * isolated - 1, so one more column is needed
  // as the right border. Three rows leave one interior row; the fourth makes room for the joining
  // row.
  const JIX_MEMINT nx = 2 * isolated + 1, ny = joined ? 4 : 3;
  std::vector<LD> v(static_cast<size_t>(nx * ny), 0);
  for (JIX_MEMINT i = 0; i < isolated; ++i) v[static_cast<size_t>(nx + 1 + 2 * i)] = 1;
  if (joined)
    for (JIX_MEMINT x = 1; x < nx - 1; ++x) v[static_cast<size_t>(2 * nx + x)] = 1;
  return make(call, JIX_TYP_BYTE, {nx, ny}, v);
}

// With 0 kept for the background, 16 bits hold labels 1 to 65535. A row of 65536 separate elements
// needs one more than that while it is scanned, but this is an error only if the regions are still
// separate at the end.
TEST(LabelRegion, SixteenBitLabelsRunOutOnlyWhenTheRegionsDo) {
  struct Case {
    const char *what;
    JIX_MEMINT isolated;
    bool joined;
    int ulong;
    int code;
    LD last;  // label of the last isolated element
  };
  const Case cases[] = {
      {"65535 provisional labels fit", 65535, false, 0, 0, 65535},
      {"65536 provisional labels that merge into one", 65536, true, 0, 0, 1},
      {"65536 regions do not fit in UINT", 65536, false, 0, JIX_M_LABEL_REGION_OVERFLOW, 0},
      {"65536 regions with ULONG", 65536, false, 1, 0, 65536},
  };
  for (const Case &c : cases) {
    Call call("LABEL_REGION");
    JIX_VPTR data = isolated_row(call, c.isolated, c.joined);
    JIX_VPTR r = nullptr;
    EXPECT_EQ(raised_code([&] { r = label(call, data, 0, c.ulong); }), c.code) << c.what;
    // After an error r is still null, so its values must not be read.
    if (c.code) continue;
    const std::vector<LD> got = values(r);
    const JIX_MEMINT nx = 2 * c.isolated + 1;
    EXPECT_EQ(got[static_cast<size_t>(nx + 1)], 1) << c.what;
    EXPECT_EQ(got[static_cast<size_t>(nx + 1 + 2 * (c.isolated - 1))], c.last) << c.what;
  }
}

// A dimension of 2 has no interior; it is refused in first, last or sole position, while a
// dimension of 3 is accepted by the tests above.
TEST(LabelRegion, RefusedArguments) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    int code;
  };
  const Case cases[] = {
      {"a dimension of 2", {4, 2}, JIX_M_TOOFEWELTS},
      {"a first dimension of 2", {2, 5, 5}, JIX_M_TOOFEWELTS},
      {"one dimension of 2", {2}, JIX_M_TOOFEWELTS},
  };
  for (const Case &c : cases) {
    Call call("LABEL_REGION");
    call.arg(make(call, JIX_TYP_BYTE, c.dims, std::vector<LD>(static_cast<size_t>(count_of(c.dims)), 1)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_label_region); }), c.code) << c.what;
  }
  Call scalar("LABEL_REGION");
  scalar.arg(scalar.own(JIX_GettmpLong(1)));
  EXPECT_EQ(raised_code([&] { scalar.fun(jix::fn_label_region); }), JIX_M_NOTARRAY);
}

// The array is changed in place through its descriptor, starting from all ones, so each 0 read
// back was written by the call. The cases with an error code want all ones too: a refusal must
// come before anything is written.
TEST(ZeroEdges, ZeroesTheBorderBandOfEveryDimension) {
  struct Case {
    const char *what;
    int type;
    std::vector<JIX_MEMINT> dims;
    int width;
    int code;
    std::vector<LD> want;  // empty: all ones
  };
  // Width 2 on a dimension of 4 clears elements 0-1 and 2-3, leaving nothing. In {9, 2} a width of
  // 3 fits the first dimension but not the second, so both have to be checked. The COMPLEX line
  // keeps its middle element, seen as the pair 1, 1.
  const Case cases[] = {
      {"4 x 4 BYTE, width 1", JIX_TYP_BYTE, {4, 4}, 1, 0, {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"4 x 4 BYTE, width 2", JIX_TYP_BYTE, {4, 4}, 2, 0, std::vector<LD>(16, 0)},
      {"width 0 writes nothing", JIX_TYP_BYTE, {4, 4}, 0, 0, {}},
      {"negative width writes nothing", JIX_TYP_BYTE, {4, 4}, -2, 0, {}},
      {"INT line, width 2", JIX_TYP_INT, {6}, 2, 0, {0, 0, 1, 1, 0, 0}},
      {"LONG 3 x 3 x 3",
       JIX_TYP_LONG,
       {3, 3, 3},
       1,
       0,
       [] {
         // Element 13 = 1 + 3 + 9 is the centre of the cube, the only one off every face.
         std::vector<LD> v(27, 0);
         v[13] = 1;
         return v;
       }()},
      {"DOUBLE 5 x 3", JIX_TYP_DOUBLE, {5, 3}, 1, 0, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"COMPLEX takes 8-byte zeros", JIX_TYP_COMPLEX, {3}, 1, 0, {0, 0, 1, 1, 0, 0}},
      {"width above a dimension", JIX_TYP_BYTE, {4, 4}, 5, JIX_M_MEDIAN_WIDBAD, {}},
      {"width above the second dimension", JIX_TYP_BYTE, {9, 2}, 3, JIX_M_MEDIAN_WIDBAD, {}},
      {"DCOMPLEX elements", JIX_TYP_DCOMPLEX, {4, 4}, 1, JIX_M_INTERR, {}},
  };
  for (const Case &c : cases) {
    Call call("TEST_ROUTINE");
    // Complex elements are written and read back as two values each, so the reference needs twice
    // the element count to compare equal.
    const size_t parts = imagetest::is_complex(c.type) ? 2 : 1;
    const std::vector<LD> ones(static_cast<size_t>(count_of(c.dims)) * parts, 1);
    JIX_VPTR v = make(call, c.type, c.dims, ones);
    EXPECT_EQ(raised_code([&] { JIX_zero_edges(v->value.arr, c.width); }), c.code) << c.what;
    EXPECT_EQ(values(v), c.want.empty() ? ones : c.want) << c.what;
  }
}

}  // namespace
