// The vector kernels of the FLOAT element functions (viz/simd/unary_simd.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

// Whether simd_float_math computes the FLOAT function of unary operation op:
// ACOS, ALOG, ALOG10, ALOG2, ASIN, ATAN, COS, COSH, EXP, SIN, SINH, SQRT,
// TAN and TANH.
constexpr bool simd_float_math_has(int op) {
  switch (op) {
    case JIX_UOP_ACOS:
    case JIX_UOP_ALOG:
    case JIX_UOP_ALOG10:
    case JIX_UOP_ALOG2:
    case JIX_UOP_ASIN:
    case JIX_UOP_ATAN:
    case JIX_UOP_COS:
    case JIX_UOP_COSH:
    case JIX_UOP_EXP:
    case JIX_UOP_SIN:
    case JIX_UOP_SINH:
    case JIX_UOP_SQRT:
    case JIX_UOP_TAN:
    case JIX_UOP_TANH: return true;
    default: return false;
  }
}

// d = f(s) over n FLOAT elements (d may be s) for the function of unary
// operation op: exactly exact(x), the double-precision function at the
// widened argument rounded to FLOAT, computed on vectors in double
// precision. SIN, COS, TAN, EXP, ALOG and ALOG2 settle NaN, infinities,
// zeros, negative arguments, overflow and underflow on the vectors too, with
// the values and exception flags (invalid, divide by zero, overflow,
// underflow) exact(x) gives them; what they take exact(x) for is an
// argument beyond their reductions (trigonometric functions: above 2^26 in
// magnitude; logarithms: a positive subnormal one), a result next to 2^-126
// (EXP), or a value the vectors cannot round with certainty. The other
// functions take exact(x) also for an element whose argument or result is
// not finite or whose result is near the ends of the FLOAT range (below
// 2^-125 and not the argument itself, or above 2^127). No other element
// changes the exception flags but for inexact.
void simd_float_math(int op, const float *s, float *d, JIX_MEMINT n, float (*exact)(float));

// d = sqrt(s) over n DOUBLE elements, correctly rounded, with the flags of
// the C library's sqrt.
void simd_double_sqrt(const double *s, double *d, JIX_MEMINT n);

}  // namespace jix
