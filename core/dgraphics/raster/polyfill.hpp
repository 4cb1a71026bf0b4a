// Polygon scan conversion: a closed polygon of integer device vertices turned
// into horizontal spans, scan line by scan line from the bottom up, by the
// pixel-centre rule (even-odd; bottom and left edges in, top and right out);
// and POLYFILLV, the subscripts of the array elements inside a polygon.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// Receives one span: x_left .. x_right inclusive on device line y. It clips
// the span to its own target; spans can be of any width.
typedef void (*JIX_POLYFILL_SPAN_FN)(int x_left, int x_right, int y, void *data);

// Fills the polygon (x[i], y[i]), i < n, closed from the last vertex to the
// first, calling writer once per span with data. With a line step above 1
// only lines whose y is a multiple of it get spans. Fewer than 3 vertices
// raise JIX_M_POLYFILL_BADN; a polygon with fewer than 2 non-horizontal sides
// draws nothing.
void JIX_PolyfillScan(const int32_t *x, const int32_t *y, int n, int line_step, JIX_POLYFILL_SPAN_FN writer,
                      void *data);

}  // extern "C"

namespace jix {

// JIX_PolyfillScan over the device lines y_low .. y_high only: lines outside
// them are neither walked nor written, so the work is bounded by the window
// however far the vertices lie.
void polyfill_scan_rows(const int32_t *x, const int32_t *y, int n, int line_step, int64_t y_low, int64_t y_high,
                        JIX_POLYFILL_SPAN_FN writer, void *data);

// POLYFILLV(X, Y, Sx, Sy [, Run_Length]).
JIX_VPTR fn_polyfillv(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
