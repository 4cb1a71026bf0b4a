// Matrix products over row-major blocks: the language's A (first dimension
// n, second k) is k rows of n values, B (k by m) is m rows of k, and the
// product (n by m) is m rows of n. Each row of the product is accumulated in
// one pass over the rows of A, so the inner loop runs over contiguous data;
// rows of the product are split over the thread pool.
#include "viz/matmul.hpp"

#include <algorithm>
#include <type_traits>

#include "runtime/types.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

template <class T> T mul_add(T acc, T x, T y) {
  if constexpr (is_complex_v<T>) {
    T p = complex_multiply(x, y);
    return T{acc.r + p.r, acc.i + p.i};
  } else if constexpr (std::is_integral_v<T>) {
    using W = std::conditional_t<(sizeof(T) < 4), uint32_t, std::make_unsigned_t<T>>;
    return T(W(acc) + W(x) * W(y));  // integers wrap
  } else {
    return acc + x * y;
  }
}

template <class T>
void multiply_rows(JIX_MEMINT n, JIX_MEMINT k, const T *a, const T *b, T *c, JIX_MEMINT row_begin,
                   JIX_MEMINT row_end) {
  for (JIX_MEMINT i = row_begin; i < row_end; ++i) {
    T *ci = c + i * n;
    std::fill(ci, ci + n, T{});
    for (JIX_MEMINT p = 0; p < k; ++p) {
      const T bv = b[i * k + p];
      const T *ap = a + p * n;
      for (JIX_MEMINT j = 0; j < n; ++j) ci[j] = mul_add(ci[j], bv, ap[j]);
    }
  }
}

template <class T> void multiply(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const T *a, const T *b, T *c) {
  for_slices(m, JIX_MEMINT(sizeof(T)) * std::max<JIX_MEMINT>(n, 1), nullptr,
             [&](JIX_MEMINT begin, JIX_MEMINT end) { multiply_rows(n, k, a, b, c, begin, end); });
}

// The first two dimensions of a value as a matrix, and whether it is a
// vector (one dimension) that may stand either way.
struct Shape {
  JIX_MEMINT d0 = 1, d1 = 1;
  bool vector = false;
};

Shape shape_of(JIX_VPTR v) {
  Shape s;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    s.vector = true;
    return s;
  }
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim > 2) JIX_Message(JIX_M_MAT_MULT_INCOMPAT, MSG_LONGJMP);
  s.d0 = a->dim[0];
  s.d1 = a->n_dim == 2 ? a->dim[1] : 1;
  s.vector = a->n_dim == 1;
  return s;
}

}  // namespace

JIX_VPTR matrix_product(JIX_VPTR left, JIX_VPTR right) {
  oper_check_operand(left);
  oper_check_operand(right);
  int type = binary_result_type(left->type, right->type);
  if (left->type == JIX_TYP_STRING && right->type == JIX_TYP_STRING) type = JIX_TYP_FLOAT;
  if (!type) {
    const int bad = type_is_heap(left->type) ? left->type : right->type;
    if (bad == JIX_TYP_PTR) JIX_OperIllegalPtr(nullptr, nullptr, 0);
    JIX_OperIllegalObjref(nullptr, nullptr, 0);
  }
  Shape a = shape_of(left), b = shape_of(right);
  // A vector stands as the row or column that makes the product defined.
  if (a.vector && b.vector) {
    b.d1 = b.d0;  // outer product: A a column of n, B a row of m
    b.d0 = 1;
  } else if (a.vector) {
    if (b.d0 == a.d0) std::swap(a.d0, a.d1);
  } else if (b.vector) {
    if (a.d1 != b.d0) std::swap(b.d0, b.d1);
  }
  if (a.d1 != b.d0) JIX_Message(JIX_M_MAT_MULT_INCOMPAT, MSG_LONGJMP);
  const JIX_MEMINT n = a.d0, k = a.d1, m = b.d1;

  JIX_VPTR ta = left->type == type ? left : JIX_VarTypeConvert(left, type);
  JIX_VPTR tb = nullptr, result = nullptr;
  try {
    tb = right->type == type ? right : JIX_VarTypeConvert(right, type);
    JIX_MEMINT dim[2] = {n, m};
    void *c = oper_temp(type, 2, dim, &result);
    void *pa = oper_data(ta), *pb = oper_data(tb);
    with_type_code(type, [&](auto code) {
      using T = element_t<decltype(code)::value>;
      if constexpr (is_numeric_v<T>)
        multiply(n, k, m, static_cast<const T *>(pa), static_cast<const T *>(pb), static_cast<T *>(c));
    });
  } catch (...) {
    if (result) JIX_Deltmp(result);
    if (tb && tb != right) JIX_Deltmp(tb);
    if (ta != left) JIX_Deltmp(ta);
    throw;
  }
  if (tb != right) JIX_Deltmp(tb);
  if (ta != left) JIX_Deltmp(ta);
  return result;
}

}  // namespace jix

extern "C" {

void JIX_MatrixMultiplyDouble(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const double *a, const double *b, double *c) {
  jix::multiply(n, k, m, a, b, c);
}

void JIX_MatrixMultiplyFloat(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const float *a, const float *b, float *c) {
  jix::multiply(n, k, m, a, b, c);
}

}  // extern "C"
