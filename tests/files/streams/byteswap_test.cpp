// The in-place byte reversal of 2-, 4- and 8-byte words that XDR transfers
// and byte-swapped units use: vector and element parts of the run, at any
// alignment and length, in place and into a copy, on every instruction set
// the vector kernels have here, against a byte-by-byte reversal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/formats/unformatted.hpp"
#include "viz/simd/byteswap_simd.hpp"
#include "viz/simd/simd.hpp"

namespace {

TEST(ByteSwapBuffer, EveryWidthLengthAlignmentAndInstructionSet) {
  std::vector<unsigned char> source(8 * 300 + 64);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 37 + 11);
  struct WidestAgain {
    ~WidestAgain() { jix::simd_force_target(nullptr); }
  } widest_again;
  for (const char *target : jix::simd_targets()) {
    ASSERT_TRUE(jix::simd_force_target(target));
    for (bool copy : {false, true}) {
      for (int width : {2, 4, 8}) {
        for (JIX_MEMINT n : {0, 1, 3, 15, 16, 17, 31, 63, 64, 65, 127, 255, 300}) {
          for (size_t offset : {0, 1, 3, 8, 17}) {
            SCOPED_TRACE(::testing::Message() << target << (copy ? " copy" : " in place") << " width " << width
                                              << " n " << n << " offset " << offset);
            std::vector<unsigned char> got = source, want = source;
            for (JIX_MEMINT w = 0; w < n; ++w) {
              auto first = want.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<size_t>(w * width));
              std::reverse(first, first + width);
            }
            if (copy) {
              // Into a copy whose other bytes are the source's, from a
              // source that stays as it was.
              const std::vector<unsigned char> from = source;
              jix::simd_byte_swap(from.data() + offset, got.data() + offset, n, width);
              ASSERT_EQ(from, source);
            } else {
              jix::JIX_ByteSwapBuffer(got.data() + offset, n, width);
            }
            ASSERT_EQ(got, want);  // also nothing beyond the n words touched
          }
        }
      }
    }
  }
}

TEST(ByteSwapBuffer, OtherWidthsLeaveTheDataAlone) {
  std::vector<unsigned char> data(64, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
  const std::vector<unsigned char> before = data;
  for (int width : {0, 1, 3, 16}) jix::JIX_ByteSwapBuffer(data.data(), 4, width);
  EXPECT_EQ(data, before);
}

}  // namespace
