// The exported finiteness test and the bitwise complex-part kernels: NaN
// payloads and signed zeros must pass through untouched and raise no
// floating-point exception.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <limits>

#include "jix_export.h"

// The noexcept matches C library headers that declare this function as non-throwing, so both
// declarations can coexist.
extern "C" int finite(double) noexcept;

namespace {

// A number is finite unless its 11 exponent bits are all ones. Subnormals such as min() / 3 have a
// zero exponent field and count as finite.
TEST(MathFunKernels, FiniteClassifiesByExponentField) {
  using L = std::numeric_limits<double>;
  struct Case {
    double x;
    int expected;
  } cases[] = {
      {0.0, 1},
      {-0.0, 1},
      {L::max(), 1},
      {-L::max(), 1},
      {L::denorm_min(), 1},
      {L::min() / 3, 1},
      {L::infinity(), 0},
      {-L::infinity(), 0},
      {L::quiet_NaN(), 0},
      {-L::quiet_NaN(), 0},
      {std::bit_cast<double>(0x7FF0000000000001ull), 0},  // signalling NaN
  };
  for (const Case &c : cases) {
    EXPECT_EQ(JIX_finite(c.x), c.expected) << c.x;
    EXPECT_EQ(finite(c.x), c.expected) << c.x;
  }
}

TEST(MathFunKernels, ConjTogglesOnlyTheImaginarySignBit) {
  const uint64_t payload = 0x7FF4000000000123ull;  // a signalling NaN with a payload
  JIX_DCOMPLEX d[3] = {{1.5, 0.0}, {2.0, std::bit_cast<double>(payload)}, {-3.0, -4.0}};
  // Cleared after the arrays are set up, so that the flags tested next come from the kernel.
  std::feclearexcept(FE_ALL_EXCEPT);
  JIX_ConjDComplex(d, d, 3);  // in place
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  // Computing 0 - x would give +0 here, so the sign bit itself has to be flipped.
  EXPECT_EQ(std::bit_cast<uint64_t>(d[0].i), 0x8000000000000000ull);  // 0 becomes -0
  // Arithmetic on a signalling NaN would set its quiet bit and raise the invalid exception.
  // Flipping the sign bit does neither.
  EXPECT_EQ(std::bit_cast<uint64_t>(d[1].i), payload | 0x8000000000000000ull);
  EXPECT_EQ(d[1].r, 2.0);
  EXPECT_EQ(d[2].i, 4.0);

  JIX_COMPLEX f[2] = {{1, -0.0f}, {2, std::bit_cast<float>(0x7FA00001u)}}, g[2];
  JIX_ConjComplex(f, g, 2);
  EXPECT_EQ(std::bit_cast<uint32_t>(g[0].i), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(g[1].i), 0xFFA00001u);
  // The flags have not been cleared since the double kernel ran, so this covers both precisions.
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST(MathFunKernels, ImaginaryCopiesThePartBitForBit) {
  JIX_COMPLEX f[2] = {{1, std::bit_cast<float>(0x7FA00001u)}, {2, -0.0f}};
  float fi[2];
  JIX_ImaginaryComplex(f, fi, 2);
  // Compared as bits because a NaN equals nothing, itself included, and because -0 == 0 would hide
  // a lost sign.
  EXPECT_EQ(std::bit_cast<uint32_t>(fi[0]), 0x7FA00001u);
  EXPECT_EQ(std::bit_cast<uint32_t>(fi[1]), 0x80000000u);
  JIX_DCOMPLEX d[1] = {{1, -7.25}};
  double di[1];
  JIX_ImaginaryDComplex(d, di, 1);
  EXPECT_EQ(di[0], -7.25);
}

}  // namespace
