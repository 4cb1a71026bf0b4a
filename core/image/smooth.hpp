// SMOOTH: boxcar (moving-average) smoothing of an array of any numeric type
// with an odd width along each dimension.
//
// The entry routine turns Width into one odd width per dimension, drops the
// dimensions of length 1 and runs one pass per remaining dimension: the
// first from the argument into the result, the others in place. Each pass is
// a running sum, so its cost per element does not depend on the width. When
// the first two dimensions have the same width their pass is done a plane
// at a time.
//
// Sums: BYTE, INT, UINT, LONG and ULONG are summed in 64-bit integers and
// LONG64 and ULONG64 in 128-bit ones, so no sum wraps; the mean is the sum
// divided by the window's size, truncated toward zero. Floating types sum in
// double precision. Without NAN a non-finite value makes the means of the
// windows that hold it non-finite (NaN, or the infinity when only infinities
// of one sign are there) and no others; under NAN it takes no part.
#pragma once

#include "jix_export.h"

// SMOOTH's keyword record.
typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  int edge;           // EDGE_TRUNCATE 1 | EDGE_WRAP 2 | EDGE_ZERO 4 | EDGE_MIRROR 8
  int missing_given;  // MISSING was given
  double missing;     // its value
  int nan;            // NAN
} JIX_SMOOTH_KW;

// RIEMANN's keyword record.
typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  int row_given;     // ROW
  int cor_given;     // COR
  int center_given;  // CENTER
  int cubic_given;   // CUBIC
  float cubic;       // its value
  int mode;          // BILINEAR 1 | cubic weights 2 | BACKPROJECT 4
  int row;           // ROW
  float d;           // D, the profile spacing (1.0 when not given)
  float cor[2];      // COR
  float center;      // CENTER
} JIX_RIEMANN_KW;

namespace jix {

// One line of length len, stride elements apart (src may be dst): src and
// dst element pointers, buf room for len values of 16 bytes, width w (odd,
// at most len), the NAN flag and missing value (floating types), the
// edge-mode word (0: the n = w / 2 elements at either end are copied) and a
// spare buffer.
using SmoothLineFn = void (*)(const void *src, void *dst, void *buf, JIX_MEMINT len, JIX_MEMINT stride, JIX_MEMINT w,
                              int nan, double missing, int edge, void *spare);
// One plane of len0 x len1 contiguous elements (first dimension fastest)
// from src into dst (distinct): sums has room for max(len0, len1) entries of
// kSmoothSumBytes, counts for len0 64-bit counts.
using SmoothPlaneFn = void (*)(const void *src, void *dst, void *sums, JIX_MEMINT len0, JIX_MEMINT len1,
                               JIX_MEMINT w, JIX_MEMINT *counts, int nan, double missing, int edge, void *spare);
constexpr JIX_MEMINT kSmoothSumBytes = 96;

// The kernels of an element type (type code); null for the types SMOOTH
// refuses. The edge-mode word picks the plane kernel: 0 none, 1 truncate,
// any other the other rules.
SmoothLineFn JIX_SmoothLine(int type);
SmoothLineFn JIX_SmoothLineEdge(int type);
SmoothPlaneFn JIX_SmoothPlane(int type);
SmoothPlaneFn JIX_SmoothPlaneTruncate(int type);
SmoothPlaneFn JIX_SmoothPlaneEdge(int type);
SmoothPlaneFn JIX_SmoothPlaneSeparable(int type);

// SMOOTH(Array, Width) with EDGE_MIRROR, EDGE_TRUNCATE, EDGE_WRAP, EDGE_ZERO,
// MISSING and NAN.
JIX_VPTR fn_smooth(int argc, JIX_VPTR argv[], char *argk);

// ROBERTS, SOBEL and PREWITT. A kernel reads the l0 x l1 source and writes
// every element of the distinct destination of the same type; a BYTE
// image's kernel works on its INT copy. The tables are indexed by the
// argument's type code (null for the types refused).
using EdgeKernelFn = void (*)(const void *src, void *dst, JIX_MEMINT l0, JIX_MEMINT l1);
extern const EdgeKernelFn JIX_RobertsKernel[16];
extern const EdgeKernelFn JIX_SobelKernel[16];
extern const EdgeKernelFn JIX_PrewittKernel[16];
// The filter's result for argv[0]: 1 ROBERTS, 2 SOBEL, 3 PREWITT.
JIX_VPTR JIX_EdgeFilter(JIX_VPTR argv[], int filter);
JIX_VPTR fn_roberts(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_sobel(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_prewitt(int argc, JIX_VPTR argv[], char *argk);

// RIEMANN, P, Image, Theta: adds one angle's projection of Image to the
// profile P or, with BACKPROJECT, the profile back over Image.
// JIX_RiemannSum works on the n-element profile p and the dims[0] x dims[1]
// image with the mode word (1 linear, 2 cubic with parameter a, 4 back
// projection).
void JIX_RiemannSum(float *p, int n, float *image, const JIX_MEMINT *dims, const float *theta, const float *d,
                    int mode, const float *cor, const float *center, float a);
void pro_riemann(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
