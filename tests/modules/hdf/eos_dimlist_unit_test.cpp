// The reversal of HDF-EOS dimension lists and integer lists between the
// language's order and the library's, and the limits that keep overlong
// lists away from the library's fixed buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hdf_eos.hpp"
#include "hdf_unit_fixture.hpp"

namespace jix_hdf {
namespace {

class EosDimlist : public HdfUnitSession {};

TEST_F(EosDimlist, InputListsAreSplitAtCommasAndBlanksAndReversed) {
  struct Case {
    const char *in, *out;
  };
  const Case cases[] = {
      {"Band, Track,Xtrack", "Xtrack,Track,Band"}, {"Track,Band", "Band,Track"},
      {"  YDim ,, XDim  ", "XDim,YDim"},           {"One", "One"},
      {"a,b,c,d,e,f,g,h", "h,g,f,e,d,c,b,a"},
  };
  for (const Case &c : cases) EXPECT_EQ(eos_reverse_dimlist(c.in), c.out) << c.in;
}

TEST_F(EosDimlist, ListsBeyondTheLimitsAreRefusedWithTheList) {
  const std::string name63(63, 'n'), name64(64, 'n');
  EXPECT_EQ(eos_reverse_dimlist(name63 + ",x"), "x," + name63);
  const std::string bad[] = {
      "a,b,c,d,e,f,g,h,i",    // nine names
      name64 + ",x",          // a name of 64 characters
      std::string(600, ','),  // no name, and over 511 characters
      "",                     // no name
      " , ",                  // separators only
  };
  // The message wraps long lists over lines: compare without white space.
  auto squeezed = [](std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
    return s;
  };
  for (const std::string &list : bad) {
    std::string text = raised([&] { eos_reverse_dimlist(list); });
    EXPECT_NE(squeezed(text).find("UnabletoprocessEOSdimensionlist:" + squeezed(list)), std::string::npos)
        << list << text;
  }
}

TEST_F(EosDimlist, OutputListsAreReversedAndNeedTheirRank) {
  EXPECT_EQ(eos_reverse_dimlist_out("Track,Xtrack", 2), "Xtrack,Track");
  EXPECT_EQ(eos_reverse_dimlist_out("YDim,XDim,Band", 3), "Band,XDim,YDim");
  std::string text = raised([] { eos_reverse_dimlist_out("Track,Xtrack", 3); });
  EXPECT_NE(text.find("Unable to process EOS dimension list: Track,Xtrack"), std::string::npos) << text;
}

TEST_F(EosDimlist, IntegerListsAreReversed) {
  const int32 src[4] = {1, 2, 3, 4};
  int32 dst[4] = {};
  eos_reverse_ints(4, src, dst);
  EXPECT_EQ(dst[0], 4);
  EXPECT_EQ(dst[1], 3);
  EXPECT_EQ(dst[2], 2);
  EXPECT_EQ(dst[3], 1);
}

TEST(EosSubset, StartsStridesAndEdgesAreChecked) {
  const int32 dims[3] = {4, 5, 6};
  const JIX_MEMINT counts[3] = {4, 5, 6};
  const int32 edge[3] = {4, 5, 6};
  struct Case {
    int32 start[3], stride[3];
    bool ok;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 1}, true},   {{3, 4, 5}, {1, 1, 1}, true},
      {{0, 0, 6}, {1, 1, 1}, false},   // a start equal to the size
      {{-1, 0, 0}, {1, 1, 1}, false},  // a negative start
      {{0, 0, 0}, {1, -1, 1}, false},  // a negative stride
      {{0, 0, 0}, {0, 0, 0}, false},   // a stride of 0 (the library would read past its buffer)
  };
  for (const Case &c : cases) EXPECT_EQ(eos_check_subset(3, dims, c.start, c.stride, edge, counts), c.ok);
  const int32 zero_edge[3] = {4, 0, 6};
  EXPECT_FALSE(eos_check_subset(3, dims, nullptr, nullptr, zero_edge, counts));
  const int32 big_edge[3] = {4, 5, 7};
  EXPECT_FALSE(eos_check_subset(3, dims, nullptr, nullptr, big_edge, counts));
  EXPECT_TRUE(eos_check_subset(3, dims, nullptr, nullptr, edge, counts));
}

TEST(EosSubset, EdgeProductsDoNotWrap) {
  // 65536 * 65536 is 0 in 32 bits and 2^32 in 64; eight edges of 2^31-1
  // overflow even 64 bits.
  const int32 dims[8] = {65536, 65536, 2, 2, 2, 2, 2, 2};
  const JIX_MEMINT counts[2] = {1, 1};
  const int32 edge[2] = {65536, 65536};
  EXPECT_FALSE(eos_check_subset(2, dims, nullptr, nullptr, edge, counts));
  const int32 huge[8] = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff,
                         0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  const JIX_MEMINT many[8] = {1000, 1000, 1000, 1, 1, 1, 1, 1};
  EXPECT_FALSE(eos_check_subset(8, huge, nullptr, nullptr, huge, many));
  const int32 counts32[2] = {65536, 65536};
  EXPECT_TRUE(eos_check_subset32(2, dims, nullptr, nullptr, edge, counts32));
  const int32 small32[2] = {1, 1};
  EXPECT_FALSE(eos_check_subset32(2, dims, nullptr, nullptr, edge, small32));
}


class EosCompression : public HdfUnitSession {};

TEST_F(EosCompression, DeflateNeedsALevelAndUnknownCodesAreRefused) {
  struct Case {
    int32 code;
    intn level;
    bool ok;
  };
  const Case cases[] = {
      {0, 0, true},  {1, 0, true},   {2, 77, true},  {3, -5, true},  // any parameters
      {4, 1, true},  {4, 9, true},                                   // deflate levels
      {4, 0, false}, {4, 10, false}, {4, -1, false},                 // deflate without a level
      {5, 8, false}, {-1, 0, false}, {6, 0, false},                  // no szip; unknown codes
  };
  for (const Case &c : cases) {
    const intn parms[5] = {c.level, 0, 0, 0, 0};
    std::string text = raised([&] { eos_check_compression(c.code, parms); });
    if (c.ok)
      EXPECT_EQ(text, "returned") << c.code << " " << c.level;
    else
      EXPECT_NE(text.find("Invalid compression type or compression parameters."), std::string::npos)
          << c.code << " " << c.level << text;
  }
}

}  // namespace
}  // namespace jix_hdf
