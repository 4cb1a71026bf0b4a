// The span writer of software polygon fills: each span of a solid or line
// fill becomes one vector through the device draw slot (rotated back for an
// angled line fill, every other one drawn right to left, joined to the last
// on a pen device), each span of a pattern fill one row of pattern pixels
// through the pixels slot. Region fills reach it through their own callback.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// The span writer of region fills: status -1 returns -1 at once; otherwise
// the span x_left .. x_right on line y, its ends at z_left and z_right, is
// drawn as the software fill draws its spans. Returns what the drawing
// returns.
int JIX_GrRoiSpanCallback(int64_t x_left, int64_t x_right, float z_left, float z_right, int64_t y,
                          JIX_GR_POLY_ATTR *poly, int status);

}  // extern "C"

namespace jix {

// Rounds to the nearest integer device unit, halves away from zero, within
// +-2147000064 (NaN gives 0).
int gr_fill_round(double v);
// The rotation of line fills: (x cos + y sin, y cos - x sin), each rounded
// by gr_fill_round. Turning a polygon by the fill angle takes (cos, sin);
// turning a span back takes (cos, -sin).
void gr_fill_rotate(int x, int y, float cos, float sin, int *out_x, int *out_y);

// Starts a fill: the next span is its first (a pen device joins later spans
// to the one before).
void gr_fill_span_begin();
// The software fill's span writer, in the form the scan converter calls
// (data: the JIX_GR_POLY_ATTR, its func already the draw or pixels slot).
void gr_fill_span(int x_left, int x_right, int y, void *poly);

}  // namespace jix
