// Polygon clipping: an integer device polygon cut to a clip box, side by side
// of the box (Sutherland-Hodgman), optionally carrying one value per vertex
// that is interpolated at the vertices the cut makes.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// n: the vertex count, in and out. poly: n x values followed by n y values.
// clip: the box {x0, y0, x1, y1} (left, bottom, right, top), as a graphics
// attribute record points at it.
//
// When the clipped polygon has no more vertices than the input it is written
// over poly (x values then y values, packed to the new count) and *scratch is
// left alone; when it has more, a new array of 2 x count LONG is made as
// scratch into *scratch (freeing a temporary already there) and the result is
// read from that variable's data. A count of 0 leaves poly as it was.
void JIX_GrClipPolygon(int *n, JIX_VPTR *scratch, int32_t *poly, const int32_t *clip);

// The same with one value per vertex in values (value_kind 1: doubles, else
// floats). When the polygon grows, a new value array of count elements goes
// into *value_scratch as well; that slot's previous content is not freed (the
// caller must have taken it out).
void JIX_GrClipPolygonValues(int *n, JIX_VPTR *scratch, JIX_VPTR *value_scratch, int32_t *poly, void *values,
                             int value_kind, const int32_t *clip);

}  // extern "C"
