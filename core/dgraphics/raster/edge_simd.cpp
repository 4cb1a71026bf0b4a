// The settled boundary runs of a sloped edge (dgraphics/raster/edge_simd.hpp),
// compiled for each instruction set of viz/simd/simd.hpp: the line-by-line test
// of the edge routines, lane by lane on vectors of lines, with the same
// operations in the same order (no fused multiply-add), so that every lane
// gives what the test gives its line.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dgraphics/raster/edge_simd.cpp"
#include "viz/simd/simd.hpp"

#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "dgraphics/raster/edge_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace jix {
namespace edge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

uint64_t SettleLines(const SettleEdge &e, int64_t first, size_t n, double *c_out, double *lo_out, double *hi_out) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const size_t N = hn::Lanes(d);
  // Pixel indexes are taken only below 2^52, where doubles hold them exactly.
  const V limit = hn::Set(d, 4503599627370496.0), half = hn::Set(d, 0.5), one = hn::Set(d, 1.0);
  const V ex0 = hn::Set(d, e.ex0), edxdy = hn::Set(d, e.edxdy), ey0 = hn::Set(d, e.ey0);
  const V gx0 = hn::Set(d, e.gx0), gy0 = hn::Set(d, e.gy0), gdxdy = hn::Set(d, e.gdxdy);
  const V xo = hn::Set(d, e.x_origin), yo = hn::Set(d, e.y_origin), half_clear = hn::Set(d, e.half_clear);
  const V bx0 = hn::Set(d, e.box_x0), bx1 = hn::Set(d, e.box_x1);
  const V floor = hn::Set(d, e.floor), ceiling = hn::Set(d, e.ceiling);
  // The line numbers, exact as doubles (they lie far below 2^53).
  V line = hn::Add(hn::Iota(d, 0.0), hn::Set(d, static_cast<double>(first)));
  const V step = hn::Set(d, static_cast<double>(N));
  uint64_t settled = 0;
  alignas(64) uint8_t bits[64];
  for (size_t i = 0; i < n; i += N, line = hn::Add(line, step)) {
    const V centre = hn::Add(line, yo);
    // The line's column: ex0 + edxdy (centre - ey0) - xo + 0.5, truncated;
    // a line whose column lies outside the box does not settle.
    const V v = hn::Add(hn::Sub(hn::Add(ex0, hn::Mul(edxdy, hn::Sub(centre, ey0))), xo), half);
    const V c = hn::Trunc(v);
    auto ok = hn::And(hn::Ge(c, bx0), hn::Le(c, bx1));
    // The segment's x on the band's two edges, the smaller first (as
    // std::min and std::max take them), as pixel coordinates.
    const V x_a = hn::Add(gx0, hn::Mul(hn::Sub(hn::Sub(centre, half), gy0), gdxdy));
    const V x_b = hn::Add(gx0, hn::Mul(hn::Sub(hn::Add(centre, half), gy0), gdxdy));
    const V lo_x = hn::IfThenElse(hn::Lt(x_b, x_a), x_b, x_a), hi_x = hn::IfThenElse(hn::Lt(x_a, x_b), x_b, x_a);
    const V u_a = hn::Add(hn::Sub(lo_x, xo), half), u_b = hn::Add(hn::Sub(hi_x, xo), half);
    ok = hn::And(ok, hn::And(hn::Lt(hn::Abs(u_a), limit), hn::Lt(hn::Abs(u_b), limit)));
    // Both fractions clear of 0 and 1 by the margin.
    const V f_a = hn::Floor(u_a), f_b = hn::Floor(u_b);
    ok = hn::And(ok, hn::Lt(hn::Abs(hn::Sub(hn::Sub(u_a, f_a), half)), half_clear));
    ok = hn::And(ok, hn::Lt(hn::Abs(hn::Sub(hn::Sub(u_b, f_b), half)), half_clear));
    // Column k's left border passes when k lies in [f_a + 1, f_b].
    const auto grow_lo = hn::And(hn::And(hn::Gt(c, floor), hn::Gt(c, f_a)), hn::Le(c, f_b));
    const auto grow_hi = hn::And(hn::And(hn::Lt(c, ceiling), hn::Ge(c, f_a)), hn::Le(hn::Add(c, one), f_b));
    const V lo = hn::Max(hn::IfThenElse(grow_lo, hn::Max(f_a, floor), c), bx0);
    const V hi = hn::Min(hn::IfThenElse(grow_hi, hn::Min(f_b, ceiling), c), bx1);
    hn::StoreU(c, d, c_out + i);
    hn::StoreU(lo, d, lo_out + i);
    hn::StoreU(hi, d, hi_out + i);
    hn::StoreMaskBits(d, ok, bits + i / 8);
    if (N < 8) {
      // Fewer than 8 lanes: the mask's bits fill part of a byte.
      const uint64_t lanes = bits[i / 8] & ((1u << N) - 1);
      settled |= lanes << i;
    }
  }
  if (N >= 8) {
    for (size_t b = 0; b < (n + 7) / 8; ++b) settled |= uint64_t{bits[b]} << (8 * b);
  }
  return n < 64 ? settled & ((uint64_t{1} << n) - 1) : settled;
}

}  // namespace HWY_NAMESPACE
}  // namespace edge
}  // namespace jix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace jix::edge {

HWY_EXPORT(SettleLines);

uint64_t settle_lines(const SettleEdge &e, int64_t first, size_t n, double *c, double *lo, double *hi) {
  return HWY_DYNAMIC_DISPATCH(SettleLines)(e, first, n, c, lo, hi);
}

}  // namespace jix::edge
#endif  // HWY_ONCE
