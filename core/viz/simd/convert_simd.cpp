// Vector kernels of the element conversions to FLOAT and DOUBLE, compiled
// for each instruction set of viz/simd/simd.hpp. The vector conversions round to
// nearest as the scalar ones do, lane by lane, so values and flags are those
// of the element loop.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viz/simd/convert_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "jix_export.h"
#include "viz/simd/convert_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One vector of S converted to D, for the tags of the two.
template <class S, class D, class DS, class DD> hn::Vec<DD> convert_vector(DS ds, DD dd, const S *p) {
  const auto v = hn::LoadU(ds, p);
  if constexpr (sizeof(S) == sizeof(D)) {
    return hn::ConvertTo(dd, v);  // LONG to FLOAT
  } else if constexpr (sizeof(S) > sizeof(D)) {
    return hn::DemoteTo(dd, v);  // DOUBLE to FLOAT
  } else if constexpr (std::is_same_v<D, double>) {
    return hn::PromoteTo(dd, v);  // FLOAT or LONG to DOUBLE
  } else {
    return hn::ConvertTo(dd, hn::PromoteTo(hn::Rebind<int32_t, DD>(), v));  // BYTE, INT to FLOAT
  }
}

template <class S, class D> void convert_loop(const S *s, D *d, size_t n) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
  // Without vector instructions Highway's narrowing clamps to the target's
  // range; the element conversion goes to infinity.
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<D>(s[i]);
#else
  // The wider of the two types fills a whole vector.
  using Wide = std::conditional_t<(sizeof(S) > sizeof(D)), S, D>;
  const hn::ScalableTag<Wide> dw;
  const hn::Rebind<S, decltype(dw)> ds;
  const hn::Rebind<D, decltype(dw)> dd;
  const size_t N = hn::Lanes(dw);
  size_t i = 0;
  for (; i + N <= n; i += N) hn::StoreU(convert_vector<S, D>(ds, dd, s + i), dd, d + i);
  for (; i < n; ++i) d[i] = static_cast<D>(s[i]);
#endif
}

void ConvertRun(int from, int to, const void *src, void *dst, size_t begin, size_t end) {
  const size_t n = end - begin;
  if (to == JIX_TYP_FLOAT) {
    float *d = static_cast<float *>(dst) + begin;
    switch (from) {
      case JIX_TYP_BYTE: return convert_loop(static_cast<const uint8_t *>(src) + begin, d, n);
      case JIX_TYP_INT: return convert_loop(static_cast<const int16_t *>(src) + begin, d, n);
      case JIX_TYP_LONG: return convert_loop(static_cast<const int32_t *>(src) + begin, d, n);
      case JIX_TYP_DOUBLE: return convert_loop(static_cast<const double *>(src) + begin, d, n);
      default: return;
    }
  }
  double *d = static_cast<double *>(dst) + begin;
  if (from == JIX_TYP_LONG) return convert_loop(static_cast<const int32_t *>(src) + begin, d, n);
  if (from == JIX_TYP_FLOAT) return convert_loop(static_cast<const float *>(src) + begin, d, n);
}

}  // namespace HWY_NAMESPACE
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jix {

HWY_EXPORT(ConvertRun);

void simd_convert_run(int from, int to, const void *src, void *dst, JIX_MEMINT begin, JIX_MEMINT end) {
  HWY_DYNAMIC_DISPATCH(ConvertRun)(from, to, src, dst, size_t(begin), size_t(end));
}

}  // namespace jix
#endif  // HWY_ONCE
