// The unary operators and the one-argument element functions: 21 tables of
// sixteen kernels (one per type code) and the dispatcher around them, the
// complex element functions other kernels share, and the small services
// every operator uses to make its result.
#pragma once

#include <cmath>

#include "jix_export.h"

namespace jix {

// ---- Operands and results ----------------------------------------------------

// The element count of a defined value (1 for a scalar).
inline JIX_MEMINT oper_count(const JIX_VARIABLE *v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1; }
// The elements of a value: the array data, or the scalar value itself.
inline void *oper_data(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? static_cast<void *>(v->value.arr->data) : static_cast<void *>(&v->value);
}

// A new temporary of type: an array of the n_dim dimensions at dim, or a
// scalar when n_dim is 0. STRING elements start empty, others are not set.
// Returns the data address (the value of a scalar).
void *oper_temp(int type, int n_dim, const JIX_MEMINT *dim, JIX_VPTR *out);
// The same with the shape of v (a scalar for a scalar).
void *oper_temp_like(int type, JIX_VPTR v, JIX_VPTR *out);

// Undefined operands raise "Variable is undefined"; structures and file
// variables are refused; PTR and OBJREF pass.
void oper_check_operand(JIX_VPTR v);

// ---- The tables --------------------------------------------------------------

JIX_UOP_KERNEL *unary_table(int op);
const UCHAR (*unary_type_maps(int op))[JIX_NUM_TYPES];

// Applies unary operation op (JIX_UOP_*) to v through the dispatcher.
JIX_VPTR unary_apply(int op, JIX_VPTR v, JIX_TPOOL_KW *settings = nullptr);

// True for the five stubs that raise "Operation illegal with ...".
bool kernel_is_stub(JIX_UOP_KERNEL k);

// ---- Complex element functions ----------------------------------------------

template <class C> using part_t = decltype(C{}.r);

// Quotient a / b scaled by the divisor's larger part.
template <class C> C complex_divide(C a, C b) {
  using P = part_t<C>;
  double ar = a.r, ai = a.i, br = b.r, bi = b.i;
  if (std::fabs(br) >= std::fabs(bi)) {
    if (br == 0 && bi == 0) return C{P(ar / br), P(ai / br)};
    double r = bi / br, d = br + bi * r;
    return C{P((ar + ai * r) / d), P((ai - ar * r) / d)};
  }
  double r = br / bi, d = bi + br * r;
  return C{P((ar * r + ai) / d), P((ai * r - ar) / d)};
}

template <class C> C complex_multiply(C a, C b) {
  using P = part_t<C>;
  return C{P(double(a.r) * b.r - double(a.i) * b.i), P(double(a.r) * b.i + double(a.i) * b.r)};
}

// The modulus: COMPLEX from the plain sum of squares in double, DCOMPLEX
// scaled by the larger part so that it never overflows.
template <class C> part_t<C> complex_modulus(C z) {
  if constexpr (sizeof(part_t<C>) == 4) {
    return float(std::sqrt(double(z.r) * z.r + double(z.i) * z.i));
  } else {
    double a = std::fabs(z.r), b = std::fabs(z.i);
    if (a > b) return a * std::sqrt((z.i / z.r) * (z.i / z.r) + 1);
    if (b != 0 || std::isnan(b)) return b * std::sqrt((z.r / z.i) * (z.r / z.i) + 1);
    return z.r;
  }
}

template <class C> C complex_exp(C z) {
  using P = part_t<C>;
  P x = P(std::exp(double(z.r)));  // COMPLEX rounds exp(re) before the products
  return C{P(double(x) * std::cos(double(z.i))), P(double(x) * std::sin(double(z.i)))};
}

template <class C> C complex_log(C z) {
  using P = part_t<C>;
  return C{P(std::log(double(complex_modulus(z)))), P(std::atan2(double(z.i), double(z.r)))};
}

}  // namespace jix
