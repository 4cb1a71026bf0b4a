// REBIN against the references of rebin_reference.py (every accepted type,
// growing and shrinking, SAMPLE, the order of the dimensions), the 64-bit
// extremes, and the copy returned when no size changes.
#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <vector>

#include "image/geom.hpp"
#include "image/image_values.hpp"
#include "support/call.hpp"

namespace {

using imagetest::LD;
using imagetest::make;
using imagetest::values;
using jixtest::Call;

// Only the first n_dims entries of dims and the first n_sizes of sizes count. The spans own
// nothing, so the values they point at must outlive the case.
struct RebinCase {
  int type;
  int sample;
  int n_dims;
  JIX_MEMINT dims[3];
  int n_sizes;
  JIX_MEMINT sizes[3];
  std::span<const LD> data, expected;
};
#include "image/rebin_reference_table.inc"

// Each size goes in as an argument of its own after the array, in order. SAMPLE is left out when
// false rather than passed as 0, so the plain path runs without the keyword.
JIX_VPTR rebin(Call &call, JIX_VPTR array, const std::vector<JIX_MEMINT> &sizes, bool sample) {
  call.arg(array);
  for (JIX_MEMINT s : sizes) call.arg(call.own(JIX_GettmpLong64(s)));
  if (sample) call.kw("SAMPLE", call.own(JIX_GettmpLong(1)));
  return call.fun(jix::fn_rebin);
}

TEST(Rebin, MatchesTheReferenceForEveryType) {
  for (const RebinCase &c : kRebinCases) {
    Call call("REBIN");
    JIX_VPTR a = make(call, c.type, {c.dims, c.dims + c.n_dims}, {c.data.begin(), c.data.end()});
    JIX_VPTR r = rebin(call, a, {c.sizes, c.sizes + c.n_sizes}, c.sample);
    ASSERT_EQ(r->type, c.type);
    const std::vector<LD> got = values(r);
    // The lengths are asserted first because the loop indexes both sequences by the length of the
    // result. Values are then compared exactly, the floating types included.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], c.expected[i]) << "type " << c.type << " SAMPLE " << c.sample << " dims " << c.n_dims
                                       << " sizes " << c.n_sizes << " element " << i;
  }
}

// Sums and differences of the 64-bit types do not wrap: ULONG64 is unsigned
// throughout.
TEST(Rebin, SixtyFourBitExtremesKeepTheirValues) {
  // Long double has a 64-bit significand on x86-64, so these limits are exact. As a double, 2^64 -
  // 1 would round up to 2^64.
  const LD umax = static_cast<LD>(std::numeric_limits<JIX_ULONG64>::max());
  const LD lmax = static_cast<LD>(std::numeric_limits<JIX_LONG64>::max());
  const LD lmin = static_cast<LD>(std::numeric_limits<JIX_LONG64>::min());
  // Growing 2 elements to 4 puts one value midway and repeats the last element, which has no right
  // neighbour. From lmin to lmax the difference is 2^64 - 1, too large for LONG64; its half, cut
  // to 2^63 - 1 and added to -2^63, gives -1. The ULONG row sums to 12884901885, beyond 32 bits,
  // before the division by 3.
  struct Extreme {
    int type;
    std::vector<LD> data;
    JIX_MEMINT size;
    std::vector<LD> want;
  } cases[] = {
      {JIX_TYP_ULONG64, {umax, umax}, 1, {umax}},
      {JIX_TYP_ULONG64, {0, umax}, 4, {0, static_cast<LD>(9223372036854775807ULL), umax, umax}},
      {JIX_TYP_ULONG64, {umax, 0}, 4, {umax, static_cast<LD>(9223372036854775807ULL), 0, 0}},
      {JIX_TYP_LONG64, {lmax, lmax}, 1, {lmax}},
      {JIX_TYP_LONG64, {lmin, lmax}, 4, {lmin, -1, lmax, lmax}},
      {JIX_TYP_ULONG, {4294967295.0L, 4294967295.0L, 4294967295.0L}, 1, {4294967295.0L}},
  };
  for (const Extreme &c : cases) {
    Call call("REBIN");
    JIX_VPTR a = make(call, c.type, {static_cast<JIX_MEMINT>(c.data.size())}, c.data);
    EXPECT_EQ(values(rebin(call, a, {c.size}, false)), c.want) << c.type;
  }
}

// Sizes that all equal the input's give a new array, not the argument.
TEST(Rebin, UnchangedSizesReturnACopy) {
  Call call("REBIN");
  JIX_VPTR a = make(call, JIX_TYP_INT, {3, 2}, {1, 2, 3, 4, 5, 6});
  // The third size of 1 names a dimension the input lacks; it changes no size, and the result must
  // still have two dimensions.
  JIX_VPTR r = rebin(call, a, {3, 2, 1}, false);
  EXPECT_NE(r, a);
  // Comparing the variables alone would miss a new descriptor that shares the argument's data.
  EXPECT_NE(r->value.arr->data, a->value.arr->data);
  EXPECT_EQ(values(r), values(a));
  EXPECT_EQ(r->value.arr->n_dim, 2);
}

TEST(Rebin, TablesGiveAKernelForEveryAcceptedType) {
  for (int type = 0; type < 16; ++type) {
    // The last comparison relies on the unsigned and 64-bit integer types having the codes from
    // JIX_TYP_UINT up. The codes it leaves out, such as the complex types and strings, must give a
    // null kernel.
    const bool accepted = type == JIX_TYP_BYTE || type == JIX_TYP_INT || type == JIX_TYP_LONG ||
                          type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || type >= JIX_TYP_UINT;
    EXPECT_EQ(jix::JIX_RebinLine(type) != nullptr, accepted) << type;
    EXPECT_EQ(jix::JIX_RebinSampleLine(type) != nullptr, accepted) << type;
  }
  // One sampling kernel per element size.
  EXPECT_EQ(jix::JIX_RebinSampleLine(JIX_TYP_INT), jix::JIX_RebinSampleLine(JIX_TYP_UINT));
  // FLOAT and ULONG are both 4 bytes wide, and sampling only moves elements, so one kernel can
  // serve both.
  EXPECT_EQ(jix::JIX_RebinSampleLine(JIX_TYP_FLOAT), jix::JIX_RebinSampleLine(JIX_TYP_ULONG));
  EXPECT_EQ(jix::JIX_RebinSampleLine(JIX_TYP_DOUBLE), jix::JIX_RebinSampleLine(JIX_TYP_ULONG64));
}

}  // namespace
