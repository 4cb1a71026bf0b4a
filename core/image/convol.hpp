// CONVOL: the convolution of an array of any numeric type with a kernel.
//
// The entry routine compacts the kernel into its non-zero weights with the
// byte offset of each from the output point, runs the edge pass (points
// where the kernel reaches past a border, only under an edge keyword) on the
// calling thread, and then hands the interior rows to one kernel per element
// type, split over the thread pool. Every point is computed on its own from
// the shared input, so the result does not depend on the split.
//
// Both passes follow one rule: every weight multiplies its element, zero
// weights too, so that a NaN or an infinity under a zero weight makes a
// floating result NaN, and under INVALID or NAN a valid element under a
// zero weight is a valid contribution (the point is 0, not MISSING). The
// interior leaves out the zero weights wherever that changes nothing: unless
// floating data hold a NaN or an infinity that NAN does not leave out (a
// zero product of a finite element added to a sum that starts at +0 changes
// no bit), and under INVALID or NAN they are then only looked at for a
// point with no other valid contribution.
#pragma once

#include <cstdint>

#include "jix_export.h"

// One slice of the interior pass (one per thread). The 16-byte values hold
// the element or kernel type named beside them, in their low bytes.
typedef struct {
  UCHAR *src;                 // input at the slice's first point
  UCHAR *dst;                 // result at the same point
  const UCHAR *weights;       // kept kernel values (kernel type)
  int k_ndim;                 // kernel dimension count
  const JIX_MEMINT *offsets;  // byte offset of each kept value's source element
  JIX_MEMINT n_weights;       // kept values
  const JIX_MEMINT *dims;     // the input's dimensions
  const JIX_MEMINT *lo;       // interior range [lo, hi) per dimension
  const JIX_MEMINT *hi;
  JIX_MEMINT interior;            // interior elements per row
  JIX_MEMINT rows;                // rows of the slice
  JIX_MEMINT row_bytes;           // bytes of one row
  JIX_MEMINT lead_bytes;          // bytes before the interior of a row
  JIX_MEMINT trail_bytes;         // bytes after it
  JIX_MEMINT pos[8];              // index of the current row along dimensions 1..7 (pos[j] for dimension j)
  int nan;                        // NaN and infinite source elements are missing
  int edge;                       // edge-mode word (0: edge points take the fill value)
  int renormalize;                // scale (and automatic bias) per point from the valid weights
  alignas(16) UCHAR scale[16];    // kernel type
  alignas(16) UCHAR missing[16];  // element type
  const UCHAR *invalid;           // element type; null without INVALID
  const UCHAR *bias;              // kernel type; null without a bias
  // Every weight, zero weights too, in the kernel's order: a point under
  // INVALID or NAN whose non-zero weights meet no valid element still has a
  // valid contribution when a zero weight meets one.
  const UCHAR *all_weights;
  const JIX_MEMINT *all_offsets;
  JIX_MEMINT n_all;
} JIX_CONVOL_WORK;

namespace jix {

// The interior kernels, one per element type; each computes the slice that
// its record describes and returns 1.
int JIX_ConvolByte(void *work);
int JIX_ConvolInt(void *work);
int JIX_ConvolLong(void *work);
int JIX_ConvolFloat(void *work);
int JIX_ConvolDouble(void *work);
int JIX_ConvolComplex(void *work);
int JIX_ConvolDComplex(void *work);
int JIX_ConvolUInt(void *work);
int JIX_ConvolULong(void *work);
int JIX_ConvolLong64(void *work);
int JIX_ConvolULong64(void *work);

// The kernel type of an element type (the type of the weights, the scale and
// the bias).
int convol_kernel_type(int type);

// The edge pass: computes every point of result at which the kernel (the
// converted kernel variable) reaches past a border, mapping the indices by
// the edge-mode word edge (1 truncate, 4 zero, 8 mirror, any other nonzero
// word wrap). scale, missing, invalid and bias as in JIX_CONVOL_WORK.
void JIX_ConvolEdges(JIX_VPTR array, JIX_VPTR result, JIX_VPTR kernel, const UCHAR *scale, int type, int edge,
                     int center, int nan, int renormalize, const UCHAR *missing, const UCHAR *invalid,
                     const UCHAR *bias);

// CONVOL(Array, Kernel [, Scale_Factor]) with BIAS, CENTER, EDGE_MIRROR,
// EDGE_TRUNCATE, EDGE_WRAP, EDGE_ZERO, INVALID, MISSING, NAN, NORMALIZE and
// the TPOOL_ keywords.
JIX_VPTR fn_convol(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
