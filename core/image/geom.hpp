// POLY_2D and REBIN: resampling of arrays by a polynomial warp and by
// integer factors.
//
// POLY_2D maps every output element (column x, row y, plane z) through two
// polynomials (three in 3-D) to a position in the input and samples the
// input there by nearest neighbour, bilinear (trilinear) or cubic
// convolution. The coefficients are summed over y (and z) once per output
// row into one polynomial in x per input coordinate, which is then walked
// along the row by forward differences (or evaluated directly under NODIFF).
// Rows are split over the thread pool; each slice writes only its own rows.
//
// REBIN resizes one dimension at a time by an integer factor: growing by
// interpolation (or replication with SAMPLE), shrinking by averaging (or
// taking the first of each group). Integer lines are done in fixed point,
// so results are exact.
#pragma once

#include <cstdint>

#include "jix_export.h"

// The settings of one POLY_2D call, shared (read only) by every slice.
typedef struct {
  int interp;                     // 0 nearest, 1 bilinear (trilinear), 2 cubic convolution
  float cubic;                    // the cubic convolution parameter
  int nodiff;                     // evaluate the polynomials directly at every element
  double pixel_center;            // added to the output coordinates
  int missing_given;              // outside elements take missing (else the nearest edge element)
  alignas(16) UCHAR missing[16];  // MISSING converted to the element type
  int type;                       // element type code of input and result
  int degree;                     // N
  const JIX_MEMINT *in_dims;      // the input's dimensions (2 or 3)
  const JIX_MEMINT *out_dims;     // the result's dimensions
  const float *p, *q, *r;         // the coefficients of xi, yi (and zi); r is null in 2-D
  const float *diff;              // the difference table; null under NODIFF
} JIX_POLY2D_PARAMS;

// One slice of the result: rows counted within planes.
typedef struct {
  JIX_MEMINT row;    // first row, within its plane
  JIX_MEMINT plane;  // plane of the first row
  JIX_MEMINT rows;   // rows of the slice
  const UCHAR *in;   // the input's data
  UCHAR *out;        // the result at the slice's first element
  const JIX_POLY2D_PARAMS *params;
} JIX_POLY2D_WORK;

namespace jix {

constexpr int kPoly2DMaxDegree = 19;

// The forward differences of x^b at x = 0 for b = 0 .. n: the triangular
// table T[b][k] = k! S(b, k), 0 <= k <= b (S the Stirling numbers of the
// second kind), stored row after row in (n + 1)(n + 2) / 2 values.
void JIX_Poly2DDiffTable(int n, float *table);
// The coefficients of a polynomial of degree n in x, highest power first,
// to its forward differences at x = 0 (d[k] = the k-th difference) with
// the table of JIX_Poly2DDiffTable.
void JIX_Poly2DToDifferences(const float *coeffs, int n, const float *table, float *d);
// The polynomial in x of one output row of a 3-D warp, highest power first:
// out[n - a] = sum over b, c of coef[c + b(n+1) + a(n+1)^2] ypow[b] zpow[c],
// with ypow and zpow the powers of the row's y and z.
void JIX_Poly2DRowCoeffs3D(const float *coef, int n, const float *ypow, const float *zpow, float *out);

// The slice kernels (thread-pool work functions): each fills the rows its
// JIX_POLY2D_WORK describes and returns 0.
int JIX_Poly2DWarp2D(void *work);
int JIX_Poly2DWarp3D(void *work);

// POLY_2D(Array, P, Q [, Interp [, Dimx, Dimy]]) and
// POLY_2D(Array, P, Q, R [, Interp [, Dimx, Dimy, Dimz]]) with BILINEAR,
// CUBIC, MISSING, NEAREST, NODIFF, PIXEL_CENTER and the TPOOL_ keywords.
JIX_VPTR fn_poly_2d(int argc, JIX_VPTR argv[], char *argk);

// One line of REBIN: count input elements (growing) or output elements
// (shrinking), stride elements apart in src and dst, by the factor f.
using RebinLineFn = void (*)(const void *src, void *dst, JIX_MEMINT count, JIX_MEMINT stride, JIX_MEMINT f,
                             int grow);
// The interpolating/averaging kernel and the sampling kernel of a type
// code; null for the types REBIN refuses.
RebinLineFn JIX_RebinLine(int type);
RebinLineFn JIX_RebinSampleLine(int type);

// REBIN(Array, D1 [, ... D8]) or REBIN(Array, Dims) with SAMPLE.
JIX_VPTR fn_rebin(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
