// Matrix inversion: the four Gauss-Jordan kernels that other routines call
// directly, the overflow-safe complex modulus, and the language function
// INVERT.
#pragma once

#include "jix_export.h"

extern "C" {
// Invert the n x n matrix at data in place (row r holds the language
// elements A[*, r]); row and col are n-element buffers of the matrix's type,
// perm n 64-bit integers. Result: 0 inverted, 1 singular (an exactly zero
// pivot; the matrix is left partly transformed), 2 a pivot of magnitude
// below 1e-6 was met (the result may be inaccurate).
JIX_EXPORT int JIX_InvertFloat(float *data, float *row, float *col, JIX_LONG64 *perm, JIX_LONG64 n);
JIX_EXPORT int JIX_InvertDouble(double *data, double *row, double *col, JIX_LONG64 *perm, JIX_LONG64 n);
// Complex: pairs of (real, imaginary) parts.
JIX_EXPORT int JIX_InvertComplex(float *data, float *row, float *col, JIX_LONG64 *perm, JIX_LONG64 n);
JIX_EXPORT int JIX_InvertDComplex(double *data, double *row, double *col, JIX_LONG64 *perm, JIX_LONG64 n);
// The modulus of re + i im without overflow.
JIX_EXPORT float JIX_ComplexAbs(float re, float im);
JIX_EXPORT double JIX_DComplexAbs(double re, double im);
}

namespace jix {
// INVERT(matrix [, status]) with the keyword DOUBLE.
JIX_VPTR fn_invert(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix
