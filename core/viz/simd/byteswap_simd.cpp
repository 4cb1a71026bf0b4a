// The byte reversal of 2-, 4- and 8-byte words that byte-swapped units and
// XDR transfers use, in place or into a copy, compiled for each instruction
// set of viz/simd/simd.hpp: a byte shuffle within each 16-byte block of a vector
// (every word width divides a block), the words after the last whole vector
// one by one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/simd/byteswap_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "viz/simd/byteswap_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The words of U from word `from` to n, one by one.
template <class U> void swap_words(const uint8_t *p, uint8_t *q, size_t from, size_t n) {
  for (size_t i = from; i < n; ++i) {
    U x;
    std::memcpy(&x, p + sizeof(U) * i, sizeof x);
    if constexpr (sizeof(U) == 2)
      x = __builtin_bswap16(x);
    else if constexpr (sizeof(U) == 4)
      x = __builtin_bswap32(x);
    else
      x = __builtin_bswap64(x);
    std::memcpy(q + sizeof(U) * i, &x, sizeof x);
  }
}

// The n words at p reversed into q (which may be p).
template <class U> void swap_run(const uint8_t *p, uint8_t *q, size_t n) {
  size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  constexpr size_t W = sizeof(U);
  const hn::ScalableTag<uint8_t> d;
  const size_t L = hn::Lanes(d);
  // Byte j of each block from byte j - j % W + W - 1 - j % W of the same
  // block.
  alignas(64) uint8_t order[HWY_MAX_BYTES];
  for (size_t j = 0; j < L; ++j) order[j] = static_cast<uint8_t>((j - j % W + W - 1 - j % W) % 16);
  const auto index = hn::Load(d, order);
  const size_t bytes = n * W;
  size_t b = 0;
  for (; b + 4 * L <= bytes; b += 4 * L) {
    const auto v0 = hn::LoadU(d, p + b), v1 = hn::LoadU(d, p + b + L);
    const auto v2 = hn::LoadU(d, p + b + 2 * L), v3 = hn::LoadU(d, p + b + 3 * L);
    hn::StoreU(hn::TableLookupBytes(v0, index), d, q + b);
    hn::StoreU(hn::TableLookupBytes(v1, index), d, q + b + L);
    hn::StoreU(hn::TableLookupBytes(v2, index), d, q + b + 2 * L);
    hn::StoreU(hn::TableLookupBytes(v3, index), d, q + b + 3 * L);
  }
  for (; b + L <= bytes; b += L) hn::StoreU(hn::TableLookupBytes(hn::LoadU(d, p + b), index), d, q + b);
  i = b / W;
#endif
  swap_words<U>(p, q, i, n);
}

void ByteSwapRun(const void *from, void *to, size_t n, int width) {
  const auto *p = static_cast<const uint8_t *>(from);
  auto *q = static_cast<uint8_t *>(to);
  if (width == 2)
    swap_run<uint16_t>(p, q, n);
  else if (width == 4)
    swap_run<uint32_t>(p, q, n);
  else if (width == 8)
    swap_run<uint64_t>(p, q, n);
}

}  // namespace HWY_NAMESPACE
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jix {

HWY_EXPORT(ByteSwapRun);

void simd_byte_swap(const void *from, void *to, JIX_MEMINT n, int width) {
  if (n > 0) HWY_DYNAMIC_DISPATCH(ByteSwapRun)(from, to, size_t(n), width);
}

}  // namespace jix
#endif  // HWY_ONCE
