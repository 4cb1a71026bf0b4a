// The fast Fourier transform: the kernels over complex data of one to eight
// dimensions in single and double precision, and the language function FFT.
#pragma once

#include <cstdint>

#include "jix_export.h"

// One thread's share of a pass (nine 8-byte fields). The caller hands the
// kernels one record per pool thread; a null array keeps the transform on
// the calling thread.
typedef struct {
  void *data;
  JIX_MEMINT wrap_limit;
  JIX_MEMINT span;
  JIX_MEMINT first_offset;
  JIX_MEMINT last_offset;
  JIX_MEMINT rotated;
  int32_t direction;
  double rot_cos;
  double rot_sin;
} JIX_FFT_SLICE;
static_assert(sizeof(JIX_FFT_SLICE) == 72, "JIX_FFT_SLICE is nine 8-byte fields");

namespace jix {

// Transforms the complex array data (pairs of float / double, dims[0]
// fastest) in place: direction -1 forward, +1 inverse; real_input: every
// imaginary part is 0; scaling 0 or 1 none, below 0 divide by the product N
// of the transformed lengths (by sqrt(N) below -1), else divide by it;
// selector 0 all dimensions, k >= 1 only dimension k. slices non-null lets
// the work run on the pool once the element count reaches split_threshold.
void fftn_f(float *data, const JIX_MEMINT *dims, int ndims, int direction, int real_input, double scaling,
            JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector);
void fftn_d(double *data, const JIX_MEMINT *dims, int ndims, int direction, int real_input, double scaling,
            JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector);

// The same transforms from src into dst (as many elements, not overlapping
// src), src left as it is: the same values as copying src to dst and
// transforming dst in place, without the copy where a long line allows.
void fftn_f_from(const float *src, float *dst, const JIX_MEMINT *dims, int ndims, int direction, int real_input,
                 double scaling, JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector);
void fftn_d_from(const double *src, double *dst, const JIX_MEMINT *dims, int ndims, int direction, int real_input,
                 double scaling, JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector);

// The factor list of n >= 1: square factors first (kt of them), the
// square-free rest, then the square factors again in reverse. Returns the
// number of factors m; factors must hold at least 2 * log2(n) + 2 entries.
int fft_factor(JIX_MEMINT n, int *kt, JIX_MEMINT *factors);

// FFT(array [, direction]) with CENTER, DIMENSION, DOUBLE, INVERSE,
// OVERWRITE and the TPOOL_ keywords.
JIX_VPTR fn_fft(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
