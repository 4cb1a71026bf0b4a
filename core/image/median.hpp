// MEDIAN: the median of an array, the medians along one of its dimensions,
// or the array filtered by a moving median window of one or two dimensions.
//
// Whole-array and per-line medians, and the FLOAT and DOUBLE filters, select
// the value of the middle rank (Floyd-Rivest selection). The BYTE filter
// keeps a 256-bin histogram of its window and updates it as the window
// slides: one value in and one out on a line, one column or row of the
// window in and out on a plane, whose interior rows the window travels in
// alternating directions.
//
// The even-count rules differ by engine, as they always have: selection
// takes the upper of the two middle values, the BYTE filter the lower; with
// EVEN both take the mean of the two (the BYTE filter truncated). Filter
// outputs exist only where the whole window lies inside the array; every
// element closer than Width/2 to a border is the input element itself.
#pragma once

#include "jix_export.h"

namespace jix {

// Reorders values[left .. right] so that values[k] holds the value of rank
// k, nothing before it greater and nothing after it smaller.
void JIX_MedianSelectFloat(float *values, JIX_MEMINT left, JIX_MEMINT right, JIX_MEMINT k);
void JIX_MedianSelectDouble(double *values, JIX_MEMINT left, JIX_MEMINT right, JIX_MEMINT k);

// The median filter of width w over n_dim (1 or 2) dimensions d0 (fastest)
// and d1 from src into dst (distinct; every element written). even: the mean
// of the two middle values for an even count; nan: NaNs take no part (a
// window of NaNs only gives NaN).
void JIX_MedianFilterFloat(const float *src, float *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                           int even, int nan);
void JIX_MedianFilterDouble(const double *src, double *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                            int even, int nan);
void JIX_MedianFilterByte(const UCHAR *src, UCHAR *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                          int even);

// MEDIAN(Array [, Width]) with DIMENSION, DOUBLE and EVEN. JIX_NUMBER::MEDIAN
// is this routine too.
JIX_VPTR fn_median(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
