// INTERPOLATE: reading an array at fractional subscripts along one, two or
// three axes, linearly or by cubic convolution, with the work record that
// the routine fills and the kernels read.
#pragma once

#include <cstdint>

#include "jix_export.h"

// The interpolation work record: the keyword result record of INTERPOLATE
// and, copied once per thread, the kernels' work record.
typedef struct {
  int32_t kw_free;  // keyword processing: JIX_KWFree must run
  double *loc_x, *loc_y, *loc_z;
  void *p_data;                          // samples of lead elements, X fastest
  JIX_MEMINT loc_end[3];                 // per axis: where the kernel's loop stops
  JIX_MEMINT loc_start[3];               // per axis: where it starts
  JIX_MEMINT lead;                       // elements per sample (P's leading dimensions)
  JIX_MEMINT *p_dims;                    // sizes along the interpolated axes
  int32_t use_double;                    // DOUBLE
  int32_t grid;                          // GRID
  void *out;                             // next result element
  int32_t p_type;                        // type of P and of the result
  int32_t missing_set;                   // MISSING or OUTSIDE given
  int32_t cubic_set;                     // cubic convolution
  double cubic;                          // its parameter
  alignas(8) unsigned char missing[16];  // MISSING converted to P's type
  JIX_TPOOL_KW tpool;
} JIX_INTERP_WORK;
static_assert(sizeof(JIX_INTERP_WORK) == 192, "JIX_INTERP_WORK layout");

namespace jix {
// The kernels for one, two and three location axes; each returns 0.
int interpolate_1d(JIX_INTERP_WORK *w);
int interpolate_2d(JIX_INTERP_WORK *w);
int interpolate_3d(JIX_INTERP_WORK *w);
// One cubic-convolution step through p0..p3 at fraction t with parameter a.
float cubic_conv_f(float p0, float p1, float p2, float p3, float t, float a);
double cubic_conv_d(double p0, double p1, double p2, double p3, double t, double a);
}  // namespace jix
