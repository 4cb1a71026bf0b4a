// SHADE_VOLUME: the contour surface of a volume at a value as vertices and
// polygons, with shades interpolated to the vertices.
#pragma once

#include "jix_export.h"

namespace jix {

// The twelve cube edges as (first corner, second corner), corners numbered 1
// to 8 with corner - 1 = dx + 2 * dy + 4 * dz; the first corner is the one
// with the smaller coordinate along the edge.
extern const int JIX_ShadeVolEdgeCorners[12][2];

// The six cube faces as cycles of four directed edge codes (10 * from + to),
// each followed by 0. Every directed edge lies on exactly one cycle and its
// reverse on the neighbouring face's.
extern const int JIX_ShadeVolFaceCycles[30];

// SHADE_VOLUME, Volume, Value, Vertex, Poly
void pro_shade_volume(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
