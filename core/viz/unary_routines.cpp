// The one-argument elementwise routines of the language (ABS, ACOS, ALOG,
// ALOG10, ALOG2, ASIN, ATAN, COS, COSH, EXP, LOGICAL_TRUE, SIGNUM, SIN, SINH,
// SQRT, TAN, TANH): each runs the unary engine over its operation's kernel
// table and type maps, with the thread-pool keywords of the call. ATAN of
// two arguments runs the binary operators' engine over its own kernels.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "runtime/routines/sysrtn.hpp"
#include "viz/array_routines.hpp"
#include "viz/binary.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// The angle of the complex point (x, y): -i log((x + i y) / sqrt(x^2 +
// y^2)), through the complex square root and logarithm kernels, in double
// precision. It is the angle of any positive multiple of the point: values
// whose squares would leave the range of doubles are first scaled by a
// power of two.
JIX_DCOMPLEX complex_angle(JIX_DCOMPLEX y, JIX_DCOMPLEX x) {
  const double big = std::max({std::fabs(y.r), std::fabs(y.i), std::fabs(x.r), std::fabs(x.i)});
  if (std::isfinite(big) && (big > 0x1p500 || (big > 0 && big < 0x1p-500))) {
    int e = 0;
    std::frexp(big, &e);
    for (double *p : {&y.r, &y.i, &x.r, &x.i}) *p = std::ldexp(*p, -e);
  }
  const JIX_DCOMPLEX xx = complex_multiply(x, x), yy = complex_multiply(y, y);
  JIX_DCOMPLEX sum{xx.r + yy.r, xx.i + yy.i}, root, log;
  JIX_DComplexSqrt(&sum, &root, 1);
  JIX_DCOMPLEX q = complex_divide(JIX_DCOMPLEX{x.r - y.i, x.i + y.r}, root);
  JIX_DComplexLog(&q, &log, 1);
  return JIX_DCOMPLEX{log.i, -log.r};
}

// The angle of the point (x, y) in (-pi, pi]: atan2(y, x) for real values
// (FLOAT through double, as the one-argument kernels), complex_angle for
// complex ones (COMPLEX rounded from it).
template <class T> T angle_of(T y, T x) {
  if constexpr (std::is_same_v<T, float>) {
    return float(std::atan2(double(y), double(x)));
  } else if constexpr (std::is_same_v<T, double>) {
    return std::atan2(y, x);
  } else if constexpr (std::is_same_v<T, JIX_COMPLEX>) {
    const JIX_DCOMPLEX a = complex_angle(JIX_DCOMPLEX{y.r, y.i}, JIX_DCOMPLEX{x.r, x.i});
    return JIX_COMPLEX{float(a.r), float(a.i)};
  } else {
    return complex_angle(y, x);
  }
}

template <class T> void angle_kernel(void *a, void *b, void *c, JIX_MEMINT n, int aa, int ba) {
  const T *y = static_cast<const T *>(a), *x = static_cast<const T *>(b);
  T *r = static_cast<T *>(c);
  for (JIX_MEMINT i = 0; i < n; ++i) r[i] = angle_of(y[aa ? i : 0], x[ba ? i : 0]);
}

// ATAN(y, x): the type of y and x together as for an operator, integers
// and strings computed in FLOAT; the shape as for an operator.
JIX_VPTR atan_of_two(JIX_VPTR y, JIX_VPTR x, const JIX_TPOOL_KW *settings) {
  JIX_UOP_KERNEL *one = JIX_OperUnaryTable(JIX_UOP_ATAN);
  for (JIX_VPTR v : {y, x}) {
    oper_check_operand(v);
    if (kernel_is_stub(one[v->type])) one[v->type](nullptr, nullptr, 0);  // what ATAN of it refuses
  }
  const int type = JIX_OperUnaryTypeMaps(JIX_UOP_ATAN)[1][binary_result_type(y->type, x->type)];
  JIX_BOP_KERNEL kernel = type == JIX_TYP_DOUBLE     ? angle_kernel<double>
                          : type == JIX_TYP_COMPLEX  ? angle_kernel<JIX_COMPLEX>
                          : type == JIX_TYP_DCOMPLEX ? angle_kernel<JIX_DCOMPLEX>
                                                     : angle_kernel<float>;
  return binary_elementwise(kernel, type, type, y, x, true, 0, settings);
}

template <int Op> JIX_VPTR fn_unary(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_OperUnaryDispatch(argc, argv, argk, nullptr, JIX_OperUnaryTypeMaps(Op), JIX_OperUnaryTable(Op));
}

// ATAN(x [, /PHASE]): with PHASE a complex argument gives its phase angle.
// ATAN(y, x): the angle of the point (x, y); PHASE changes nothing there.
JIX_VPTR fn_atan(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int phase;
    JIX_TPOOL_KW tp;
  };
  static const JIX_KW_ITEM table[] = {{"PHASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, phase)},
                                      JIX_TPOOL_KW_ENTRIES(Kw, tp, 1),
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[2] = {};
  if (JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw) == 2)
    return atan_of_two(plain[0], plain[1], &k.kw.tp);
  const bool complex = plain[0]->type == JIX_TYP_COMPLEX || plain[0]->type == JIX_TYP_DCOMPLEX;
  const int op = k.kw.phase && complex ? JIX_UOP_ATAN_PHASE : JIX_UOP_ATAN;
  return JIX_OperUnaryDispatch(1, plain, nullptr, &k.kw.tp, JIX_OperUnaryTypeMaps(op), JIX_OperUnaryTable(op));
}

constexpr uint32_t kKw = kRtnKeywords;

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_unary<JIX_UOP_ABS>), const_cast<char *>("ABS"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ACOS>), const_cast<char *>("ACOS"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ALOG>), const_cast<char *>("ALOG"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ALOG10>), const_cast<char *>("ALOG10"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ALOG2>), const_cast<char *>("ALOG2"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ASIN>), const_cast<char *>("ASIN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_atan), const_cast<char *>("ATAN"), 1, 2, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_COS>), const_cast<char *>("COS"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_COSH>), const_cast<char *>("COSH"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_EXP>), const_cast<char *>("EXP"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ISTRUE>), const_cast<char *>("LOGICAL_TRUE"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SIGNUM>), const_cast<char *>("SIGNUM"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SIN>), const_cast<char *>("SIN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SINH>), const_cast<char *>("SINH"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SQRT>), const_cast<char *>("SQRT"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_TAN>), const_cast<char *>("TAN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_TANH>), const_cast<char *>("TANH"), 1, 1, kKw, nullptr},
};

}  // namespace

RoutineTable unary_routine_table() { return {g_functions, {}}; }

}  // namespace jix
