// WATERSHED against the transcription of the flooding in
// watershed_reference.py (which also checks one regional minimum per basin),
// the small images whose basins can be worked by hand, the label widths, and
// the refused arguments.
#include <gtest/gtest.h>

#include <vector>

#include "image/image_values.hpp"
#include "image/watershed.hpp"
#include "support/call.hpp"

namespace {

using imagetest::LD;
using imagetest::make;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// The pointers carry no length: image and expected must each hold nx * ny values, with x varying
// fastest.
struct WatershedCase {
  JIX_MEMINT nx, ny;
  int connectivity;
  const int *image, *expected;
  JIX_ULONG basins;
};
#include "image/watershed_reference_table.inc"

// Tests fill this by position, as in {4, true}, so the order of the members matters. Members left
// out keep their defaults, and those keywords are then not passed at all.
struct Options {
  int connectivity = 0;  // 0: not given
  bool long_labels = false;
  bool boundary = false;
};

// WATERSHED of image with NREGIONS into nregions.
JIX_VPTR watershed(Call &call, JIX_VPTR image, JIX_VARIABLE &nregions, Options o = {}) {
  call.arg(image);
  if (o.boundary) call.kw("BOUNDARY_INITIALIZE", call.own(JIX_GettmpLong(1)));
  if (o.connectivity) call.kw("CONNECTIVITY", call.own(JIX_GettmpLong(o.connectivity)));
  if (o.long_labels) call.kw("LONG", call.own(JIX_GettmpLong(1)));
  // This keyword is an output: the routine writes through the pointer into the caller's variable,
  // which must stay alive during the call and is released by the caller with JIX_Delvar.
  call.kw("NREGIONS", &nregions);
  return call.fun(jix::fn_watershed);
}

TEST(Watershed, MatchesTheFloodingTranscription) {
  // Each image is run four times against one set of labels: LONG may change only the type of the
  // result, and BOUNDARY_INITIALIZE must not change the labels.
  for (const WatershedCase &c : kWatershedCases)
    for (bool long_labels : {false, true})
      for (bool boundary : {false, true}) {
        const JIX_MEMINT n = c.nx * c.ny;
        Call call("WATERSHED");
        JIX_VARIABLE nregions{};
        JIX_VPTR r = watershed(call, make(call, JIX_TYP_BYTE, {c.nx, c.ny}, std::vector<LD>(c.image, c.image + n)),
                               nregions, {c.connectivity, long_labels, boundary});
        ASSERT_EQ(r->type, long_labels ? JIX_TYP_LONG : JIX_TYP_INT);
        EXPECT_EQ(values(r), std::vector<LD>(c.expected, c.expected + n))
            << c.nx << " x " << c.ny << " CONNECTIVITY " << c.connectivity << " LONG " << long_labels
            << " BOUNDARY_INITIALIZE " << boundary;
        // The count is a ULONG even when the labels are INT, so it is read through value.ul in
        // both cases.
        EXPECT_EQ(nregions.type, JIX_TYP_ULONG);
        EXPECT_EQ(nregions.value.ul, c.basins);
        JIX_Delvar(&nregions);
      }
}

TEST(Watershed, SmallImages) {
  struct Case {
    const char *what;
    JIX_MEMINT nx, ny;
    std::vector<LD> image;
    int connectivity;
    std::vector<LD> want;
    JIX_ULONG basins;
  };
  // A diagonal chain of equal minima in a plateau of 5.
  std::vector<LD> chain(25, 5);
  // This sets pixels (1,1), (2,2) and (3,3), at indices 6, 12 and 18. They touch only at corners,
  // so they form one basin with 8 neighbours and three with 4.
  for (int i = 1; i < 4; ++i) chain[static_cast<size_t>(i * 5 + i)] = 1;
  // The outermost pixels keep label 0 even in a constant image, so only the inner 3 x 3 block
  // belongs to the basin.
  std::vector<LD> one_basin(25, 0);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) one_basin[static_cast<size_t>(y * 5 + x)] = 1;
  // In the 7 x 3 image the inner row is 1 2 3 2 1. Each 2 joins the minimum beside it, and the 3
  // between them touches both basins and ends as 0, giving 1 1 0 2 2. In the 3 x 3 image the
  // centre is the only pixel that can carry a label.
  const Case cases[] = {
      {"3 x 3", 3, 3, {4, 4, 4, 4, 2, 4, 4, 4, 4}, 4, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1},
      {"constant image", 5, 5, std::vector<LD>(25, 7), 4, one_basin, 1},
      {"the pixel at level 3 takes basin 2, then meets basin 1",
       7,
       3,
       {9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 2, 1, 9, 9, 9, 9, 9, 9, 9, 9},
       4,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
       2},
      {"a diagonal chain, 8 neighbours",
       5,
       5,
       chain,
       8,
       {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},
       1},
      {"a diagonal chain, 4 neighbours",
       5,
       5,
       chain,
       4,
       {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
       3},
  };
  for (const Case &c : cases) {
    Call call("WATERSHED");
    JIX_VARIABLE nregions{};
    JIX_VPTR r = watershed(call, make(call, JIX_TYP_BYTE, {c.nx, c.ny}, c.image), nregions, {c.connectivity});
    EXPECT_EQ(values(r), c.want) << c.what;
    EXPECT_EQ(nregions.value.ul, c.basins) << c.what;
    JIX_Delvar(&nregions);
  }
}

TEST(Watershed, OtherTypesAreFloodedAsBytes) {
  // 258 becomes 2 as a BYTE: the middle column is the lowest.
  Call call("WATERSHED");
  JIX_VARIABLE nregions{};
  JIX_VPTR r =
      watershed(call, make(call, JIX_TYP_LONG, {5, 3}, {0, 0, 0, 0, 0, 0, 9, 258, 9, 0, 0, 0, 0, 0, 0}), nregions);
  // Flooded as LONG, 258 would be a ridge between two minima of 9. As bytes the row is 9 2 9, a
  // single basin that takes in all three pixels.
  EXPECT_EQ(values(r), (std::vector<LD>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(nregions.value.ul, 1u);
  JIX_Delvar(&nregions);
}

// A checkerboard of isolated minima: every interior pixel with an even
// coordinate sum is a basin of its own under 4 neighbours.
TEST(Watershed, MoreBasinsThanIntCanNumberNeedLong) {
  // The interior is 260 x 260 = 67600 pixels and half of them are low, so there are 33800 basins,
  // just over the INT limit of 32767.
  const JIX_MEMINT side = 262;
  std::vector<LD> image(static_cast<size_t>(side * side));
  JIX_ULONG minima = 0;
  for (JIX_MEMINT y = 0; y < side; ++y)
    for (JIX_MEMINT x = 0; x < side; ++x) {
      const bool low = (x + y) % 2 == 0;
      image[static_cast<size_t>(y * side + x)] = low ? 0 : 1;
      // Low pixels on the border are not counted, because border pixels get no label.
      if (low && x > 0 && y > 0 && x < side - 1 && y < side - 1) ++minima;
    }
  // If side were made too small, the overflow case below would no longer test anything; this stops
  // the test first.
  ASSERT_GT(minima, 32767u);
  {
    Call call("WATERSHED");
    JIX_VARIABLE nregions{};
    // No connectivity is passed, so this also depends on the default being 4 neighbours: with 8,
    // the low pixels would join across their corners into one basin and nothing would overflow.
    EXPECT_EQ(raised_code([&] {
                watershed(call, make(call, JIX_TYP_BYTE, {side, side}, image), nregions);
              }),
              JIX_M_WATERSHED_OVERFLOW);
    EXPECT_EQ(nregions.type, JIX_TYP_UNDEF);  // not set when refused
  }
  Call call("WATERSHED");
  JIX_VARIABLE nregions{};
  // The same image with LONG labels must succeed, which shows that the refusal above came from the
  // label width alone.
  JIX_VPTR r = watershed(call, make(call, JIX_TYP_BYTE, {side, side}, image), nregions, {4, true});
  EXPECT_EQ(nregions.value.ul, minima);
  const std::vector<LD> got = values(r);
  EXPECT_EQ(got[static_cast<size_t>(side + 1)], 1);
  EXPECT_EQ(got[static_cast<size_t>(side + 2)], 0);        // odd coordinate sum: a watershed point
  // Basins are numbered in scan order. Row 1 has its minima at x = 1, 3, ..., 259, which is 130 of
  // them, so the first one of row 2, at x = 2, is number 131.
  EXPECT_EQ(got[static_cast<size_t>(2 * side + 2)], 131);  // after the 130 of the first row
  // This is the last interior pixel, (260, 260). Its coordinate sum is even, so it is the last
  // basin numbered and its label equals the count.
  EXPECT_EQ(got[static_cast<size_t>((side - 2) * side + side - 2)], static_cast<LD>(minima));
  JIX_Delvar(&nregions);
}

TEST(Watershed, RefusedArguments) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    int connectivity;
    int code;
  };
  // Both dimensions must be at least 3, since a smaller image has no pixel inside its border; each
  // dimension is tried as the short one. A connectivity of 0 leaves the keyword out, so those rows
  // fail on their dimensions alone.
  const Case cases[] = {
      {"2 x 10", {2, 10}, 0, JIX_M_TOOFEWELTS},
      {"10 x 2", {10, 2}, 0, JIX_M_TOOFEWELTS},
      {"three dimensions", {4, 4, 4}, 0, JIX_M_ARRAY_MUSTBEND},
      {"one dimension", {9}, 0, JIX_M_ARRAY_MUSTBEND},
      {"CONNECTIVITY 6", {5, 5}, 6, JIX_M_KEYWORD_BADVALUE},
      {"CONNECTIVITY 5", {5, 5}, 5, JIX_M_KEYWORD_BADVALUE},
  };
  for (const Case &c : cases) {
    Call call("WATERSHED");
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : c.dims) n *= d;
    call.arg(make(call, JIX_TYP_BYTE, c.dims, std::vector<LD>(static_cast<size_t>(n), 1)));
    if (c.connectivity) call.kw("CONNECTIVITY", call.own(JIX_GettmpLong(c.connectivity)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_watershed); }), c.code) << c.what;
  }
  Call scalar("WATERSHED");
  scalar.arg(scalar.own(JIX_GettmpLong(1)));
  EXPECT_EQ(raised_code([&] { scalar.fun(jix::fn_watershed); }), JIX_M_NOTARRAY);
}

TEST(PixelQueue, FirstInFirstOutAcrossGrownBlocks) {
  // The queue is built on temps, so temps is declared first and, being destroyed in reverse order,
  // outlives it.
  jix::nrdrv::Temps temps;
  jix::PixelQueue queue(temps);
  EXPECT_TRUE(queue.empty());
  // More than the first blocks hold, with nodes recycled on the way.
  JIX_MEMINT next_out = 0;
  for (JIX_MEMINT i = 0; i < 3000; ++i) {
    queue.push(i);
    // One pop for every three pushes removes 1000 of the 3000 values on the way and leaves 2000
    // for the loop below. The first pop comes right after the first push, so the queue also runs
    // empty once and must start again from that state.
    if (i % 3 == 0) {
      EXPECT_EQ(queue.pop(), next_out++);
    }
  }
  while (!queue.empty()) {
    EXPECT_EQ(queue.pop(), next_out++);
  }
  // The order checks alone would not notice values missing from the end; the count shows that
  // every pushed value came out.
  EXPECT_EQ(next_out, 3000);
}

}  // namespace
