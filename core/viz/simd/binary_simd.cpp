// Vector kernels of the arithmetic operators + - * / on FLOAT and DOUBLE and
// of + - * on the 32-bit and + - on the 64-bit integers, compiled for each
// instruction set of viz/simd/simd.hpp. Each lane computes exactly what the
// element function of viz/binary.cpp computes (IEEE operations of the type,
// integers wrapping), so the results and the exception flags are those of
// the plain loops whatever the vector width.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/simd/binary_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "jix_export.h"
#include "viz/simd/binary_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// z = f(x, y) over n elements; a side that does not advance is one value.
template <class T, class F>
void binary_loop(const T *x, const T *y, T *z, size_t n, int x_advances, int y_advances, F f) {
  const hn::ScalableTag<T> d;
  const hn::CappedTag<T, 1> d1;
  const size_t N = hn::Lanes(d);
  size_t i = 0;
  if (x_advances && y_advances) {
    for (; i + N <= n; i += N) hn::StoreU(f(hn::LoadU(d, x + i), hn::LoadU(d, y + i)), d, z + i);
    for (; i < n; ++i) hn::StoreU(f(hn::LoadU(d1, x + i), hn::LoadU(d1, y + i)), d1, z + i);
  } else if (x_advances) {
    const auto s = hn::Set(d, *y);
    const auto s1 = hn::Set(d1, *y);
    for (; i + N <= n; i += N) hn::StoreU(f(hn::LoadU(d, x + i), s), d, z + i);
    for (; i < n; ++i) hn::StoreU(f(hn::LoadU(d1, x + i), s1), d1, z + i);
  } else if (y_advances) {
    const auto s = hn::Set(d, *x);
    const auto s1 = hn::Set(d1, *x);
    for (; i + N <= n; i += N) hn::StoreU(f(s, hn::LoadU(d, y + i)), d, z + i);
    for (; i < n; ++i) hn::StoreU(f(s1, hn::LoadU(d1, y + i)), d1, z + i);
  } else {
    const T r = hn::GetLane(f(hn::Set(d1, *x), hn::Set(d1, *y)));
    const auto v = hn::Set(d, r);
    for (; i + N <= n; i += N) hn::StoreU(v, d, z + i);
    for (; i < n; ++i) z[i] = r;
  }
}

template <class T> void typed_binary(int op, const void *a, const void *b, void *c, size_t n, int aa, int ba) {
  const T *x = static_cast<const T *>(a), *y = static_cast<const T *>(b);
  T *z = static_cast<T *>(c);
  switch (op) {
    case kSimdAdd: return binary_loop(x, y, z, n, aa, ba, [](auto p, auto q) { return hn::Add(p, q); });
    case kSimdSub: return binary_loop(x, y, z, n, aa, ba, [](auto p, auto q) { return hn::Sub(p, q); });
    case kSimdMul:
      if constexpr (sizeof(T) <= 4 || hwy::IsFloat<T>())
        return binary_loop(x, y, z, n, aa, ba, [](auto p, auto q) { return hn::Mul(p, q); });
      break;
    case kSimdDiv:
      if constexpr (hwy::IsFloat<T>())
        return binary_loop(x, y, z, n, aa, ba, [](auto p, auto q) { return hn::Div(p, q); });
      break;
    default: break;
  }
}

void BinaryRun(int op, int type, const void *a, const void *b, void *c, size_t n, int aa, int ba) {
  switch (type) {
    case JIX_TYP_FLOAT: return typed_binary<float>(op, a, b, c, n, aa, ba);
    case JIX_TYP_DOUBLE: return typed_binary<double>(op, a, b, c, n, aa, ba);
    case JIX_TYP_LONG: return typed_binary<int32_t>(op, a, b, c, n, aa, ba);
    case JIX_TYP_ULONG: return typed_binary<uint32_t>(op, a, b, c, n, aa, ba);
    case JIX_TYP_LONG64: return typed_binary<int64_t>(op, a, b, c, n, aa, ba);
    case JIX_TYP_ULONG64: return typed_binary<uint64_t>(op, a, b, c, n, aa, ba);
    default: break;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <cstring>

namespace jix {

HWY_EXPORT(BinaryRun);

void simd_binary_run(int op, int type, const void *a, const void *b, void *c, JIX_MEMINT n, int a_advances,
                     int b_advances) {
  HWY_DYNAMIC_DISPATCH(BinaryRun)(op, type, a, b, c, size_t(n), a_advances, b_advances);
}

std::vector<const char *> simd_targets() {
  std::vector<const char *> names;
  for (int64_t t : hwy::SupportedAndGeneratedTargets()) names.push_back(hwy::TargetName(t));
  return names;
}

bool simd_force_target(const char *name) {
  hwy::SetSupportedTargetsForTest(0);
  if (!name) return true;
  for (int64_t t : hwy::SupportedAndGeneratedTargets()) {
    if (std::strcmp(hwy::TargetName(t), name) == 0) {
      hwy::SetSupportedTargetsForTest(t);
      return true;
    }
  }
  return false;
}

}  // namespace jix
#endif  // HWY_ONCE
