// The boundary runs of a sloped edge on many lines at once, on vectors
// (dgraphics/raster/edge_simd.cpp): the lines where the segment crosses the whole
// band of the line and its x on the band's two edges lie clear of every
// pixel border, so that the run follows from those x alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jix::edge {

// What the runs of one edge follow from: the line's column from the edge's
// first vertex (ex0, ey0) and its float slope edxdy, the band's x from the
// segment's double geometry (gx0, gy0, gdxdy), the raster's origin, the box's
// columns, the edge's end columns held to them (floor, ceiling), and the
// half width of the fractions that settle (0.5 less the margin).
struct SettleEdge {
  double ex0, edxdy, ey0, gx0, gy0, gdxdy, x_origin, y_origin, half_clear;
  double box_x0, box_x1, floor, ceiling;
};

// The most lines settle_lines takes at once.
constexpr size_t kSettleLines = 64;

// For lines first .. first + n - 1 (n at most kSettleLines): bit i of the
// result set when line first + i settles, and then its column in c[i] and
// its run, within the box, in lo[i] .. hi[i] (whole numbers held as
// doubles); the values of the other lines are of no use. The same, bit for
// bit, as the line-by-line test of the edge routines.
uint64_t settle_lines(const SettleEdge &e, int64_t first, size_t n, double *c, double *lo, double *hi);

}  // namespace jix::edge
