// HOUGH and RADON: transforms of a two-dimensional image over a grid of
// lines x·cos θ + y·sin θ = ρ, and their back projections.
//
// Both routines enter one driver, JIX_HoughRadon, which reads the shared
// keyword table, settles the computation type (FLOAT, DOUBLE, COMPLEX or
// DCOMPLEX), derives the sampling grid, builds the RHO and THETA vectors and
// calls one kernel out of four tables indexed by a slot (1: BYTE source with
// a FLOAT result, 2 to 6: JIX_HoughRadonTypeIndex of the source type).
//
// Layouts: the image is [NX, NY] with element (i, j) at i + j·NX, the sample
// at x = XMIN + i·DX, y = YMIN + j·DY; the transform is [NTHETA, NRHO] with
// element (k, m) at k + m·NTHETA, the line θ = THETA[k], ρ = RHO[m]. Complex
// data are two independent real planes, real first.
//
// Kernels run on the interpreter thread and poll JIX_BailOut: an interrupt
// ends the kernel at once and the driver returns what was computed.
#pragma once

#include "jix_export.h"

namespace jix {

// The keyword record of HOUGH and RADON.
struct JIX_HOUGHRADON_KW {
  JIX_KW_RESULT_FIRST_FIELD;
  int linear;
  int double_given;
  int double_value;
  double drho;
  double dx;
  double dy;
  int gray;
  int gray_given;
  int backproject;
  JIX_LONG64 nrho;
  JIX_LONG64 ntheta;
  JIX_LONG64 nx;
  JIX_LONG64 ny;
  double rmin;
  int rmin_given;
  JIX_VPTR rho;
  JIX_VPTR theta;
  double xmin;
  double ymin;
  int xmin_given;
  int ymin_given;
};

// The argument list of every kernel. Vectors a and b and the theta spacing:
//   forward Hough:          cos θ table, sin θ table, 0
//   Hough back projection:  RHO, THETA, THETA[1] − THETA[0]
//   forward Radon:          RHO, THETA, 0
//   Radon back projection:  cos θ table, sin θ table, THETA[1] − THETA[0]
// Vectors are of the real type of the computation; the result is zeroed.
#define JIX_HOUGHRADON_KERNEL \
  const void *src, void *dst, const void *vec_a, const void *vec_b, JIX_MEMINT nx, JIX_MEMINT ny, JIX_MEMINT nrho, \
      JIX_MEMINT ntheta, double drho, double rmin, double xmin, double ymin, double dx, double dy, double dtheta, \
      int gray, int linear

typedef void (*JIX_HOUGHRADON_KERNEL_FN)(JIX_HOUGHRADON_KERNEL);

// The slot of a type: BYTE 2, FLOAT 3, DOUBLE 4, COMPLEX 5, DCOMPLEX 6,
// every other type 0.
int JIX_HoughRadonTypeIndex(int type);

// Kernels by slot (index 0 and the empty slots are null).
extern const JIX_HOUGHRADON_KERNEL_FN JIX_HoughForwardKernels[7];
extern const JIX_HOUGHRADON_KERNEL_FN JIX_HoughBackKernels[7];
extern const JIX_HOUGHRADON_KERNEL_FN JIX_RadonForwardKernels[7];
extern const JIX_HOUGHRADON_KERNEL_FN JIX_RadonBackKernels[7];

// The positions of one line walk: major indices lo <= q < hi, the minor
// position p of q = lo (carried in double precision from there) and the
// step added per major index. Positions whose minor index r = trunc(p), or
// r + width, would fall outside 0 .. minor size − 1 are already trimmed.
struct JIX_HOUGHRADON_LINE {
  JIX_MEMINT lo;
  JIX_MEMINT hi;
  double p;
  double step;
};

// The range of the walk from the minor position p0 (for nearest sampling
// already shifted by 0.5) with the slope, over nmin minor and nmaj major
// indices; width 0 for nearest sampling, 1 for linear. The float form works
// in single precision, the double form in double.
JIX_HOUGHRADON_LINE JIX_HoughRadonLineRange(float p0, float slope, JIX_MEMINT nmin, JIX_MEMINT nmaj, int width);
JIX_HOUGHRADON_LINE JIX_HoughRadonLineRange(double p0, double slope, JIX_MEMINT nmin, JIX_MEMINT nmaj, int width);

void JIX_HoughForwardByteFloat(JIX_HOUGHRADON_KERNEL);
void JIX_HoughForwardByteDouble(JIX_HOUGHRADON_KERNEL);
void JIX_HoughForwardFloat(JIX_HOUGHRADON_KERNEL);
void JIX_HoughForwardDouble(JIX_HOUGHRADON_KERNEL);
void JIX_HoughForwardComplex(JIX_HOUGHRADON_KERNEL);
void JIX_HoughForwardDComplex(JIX_HOUGHRADON_KERNEL);
void JIX_HoughBackFloat(JIX_HOUGHRADON_KERNEL);
void JIX_HoughBackDouble(JIX_HOUGHRADON_KERNEL);
void JIX_HoughBackComplex(JIX_HOUGHRADON_KERNEL);
void JIX_HoughBackDComplex(JIX_HOUGHRADON_KERNEL);

void JIX_RadonForwardByteFloat(JIX_HOUGHRADON_KERNEL);
void JIX_RadonForwardByteDouble(JIX_HOUGHRADON_KERNEL);
void JIX_RadonForwardFloat(JIX_HOUGHRADON_KERNEL);
void JIX_RadonForwardDouble(JIX_HOUGHRADON_KERNEL);
void JIX_RadonForwardComplex(JIX_HOUGHRADON_KERNEL);
void JIX_RadonForwardDComplex(JIX_HOUGHRADON_KERNEL);
void JIX_RadonBackFloat(JIX_HOUGHRADON_KERNEL);
void JIX_RadonBackDouble(JIX_HOUGHRADON_KERNEL);
void JIX_RadonBackComplex(JIX_HOUGHRADON_KERNEL);
void JIX_RadonBackDComplex(JIX_HOUGHRADON_KERNEL);

// The driver: caller 1 for HOUGH, 2 for RADON.
JIX_VPTR JIX_HoughRadon(int argc, JIX_VPTR argv[], char *argk, int caller);

JIX_VPTR fn_hough(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_radon(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
