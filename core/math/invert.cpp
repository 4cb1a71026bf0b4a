// The inversion kernels' four instances, the complex modulus and the
// language function INVERT.
#include "math/invert.hpp"

#include <cmath>
#include <vector>

#include "math/inv_inc.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix::inv_detail {
// Pivot choice in the kernel compares these magnitudes as doubles. Both specializations stand
// ahead of the first use of invert for complex elements, which would otherwise instantiate mag
// implicitly.
template <> double Ops<Cplx<float>>::mag(Cplx<float> v) { return JIX_ComplexAbs(v.re, v.im); }
template <> double Ops<Cplx<double>>::mag(Cplx<double> v) { return JIX_DComplexAbs(v.re, v.im); }
}  // namespace jix::inv_detail

using jix::inv_detail::Cplx;
using jix::inv_detail::invert;

extern "C" {

// Factoring out the larger part keeps the squares from overflowing: for 3 and 4, q = 0.75, q2 =
// 0.5625, and 4 * sqrt(1.5625) = 5. The early returns for a zero part also prevent 0 / 0 when both
// are zero.
float JIX_ComplexAbs(float re, float im) {
  float a = std::fabs(re), b = std::fabs(im);
  if (a == 0) return b;
  if (b == 0) return a;
  float q = a > b ? b / a : a / b;
  float q2 = q * q;
  return static_cast<float>(static_cast<double>(a > b ? a : b) * std::sqrt(static_cast<double>(q2) + 1.0));
}

double JIX_DComplexAbs(double re, double im) {
  double a = std::fabs(re), b = std::fabs(im);
  if (a == 0) return b;
  if (b == 0) return a;
  if (a > b) return a * std::sqrt((b / a) * (b / a) + 1);
  return b * std::sqrt((a / b) * (a / b) + 1);
}

// The n by n matrix in data is overwritten. row, col and perm are scratch of n elements each,
// filled by the kernel, so they need no initial values.
int JIX_InvertFloat(float *data, float *row, float *col, JIX_LONG64 *perm, JIX_LONG64 n) {
  return invert(data, row, col, perm, n);
}
int JIX_InvertDouble(double *data, double *row, double *col, JIX_LONG64 *perm, JIX_LONG64 n) {
  return invert(data, row, col, perm, n);
}
// Here n counts complex elements, each a re, im pair of floats, so row and col must hold 2 * n
// floats.
int JIX_InvertComplex(float *data, float *row, float *col, JIX_LONG64 *perm, JIX_LONG64 n) {
  return invert(reinterpret_cast<Cplx<float> *>(data), reinterpret_cast<Cplx<float> *>(row),
                reinterpret_cast<Cplx<float> *>(col), perm, n);
}
int JIX_InvertDComplex(double *data, double *row, double *col, JIX_LONG64 *perm, JIX_LONG64 n) {
  return invert(reinterpret_cast<Cplx<double> *>(data), reinterpret_cast<Cplx<double> *>(row),
                reinterpret_cast<Cplx<double> *>(col), perm, n);
}

}  // extern "C"

namespace jix {
namespace {

struct InvertKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Tells an explicit DOUBLE=0 from an absent keyword, which invert_type treats differently.
  int double_given;
  int use_double;
};
const JIX_KW_ITEM kInvertKw[] = {{"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(InvertKw, double_given),
                                  JIX_KW_OFFSET(InvertKw, use_double)},
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};

// An explicit DOUBLE fixes the precision either way, so DOUBLE=0 takes a DCOMPLEX matrix down to
// COMPLEX. Without it, the double and complex types stay as they are and the rest become FLOAT.
int invert_type(int type, const InvertKw &kw) {
  const bool cplx = type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
  if (kw.double_given) {
    if (kw.use_double) return cplx ? JIX_TYP_DCOMPLEX : JIX_TYP_DOUBLE;
    return cplx ? JIX_TYP_COMPLEX : JIX_TYP_FLOAT;
  }
  if (type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX || type == JIX_TYP_COMPLEX) return type;
  return JIX_TYP_FLOAT;
}

}  // namespace

JIX_VPTR fn_invert(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<InvertKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kInvertKw, nullptr, 1, &k.kw);
  JIX_VPTR v = argv[0];
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  const JIX_ARRAY *a = v->value.arr;
  // A one-element vector passes as a 1 by 1 matrix, and dim[0] is then still the right order.
  const bool square = (a->n_dim == 1 && a->n_elts == 1) || (a->n_dim == 2 && a->dim[0] == a->dim[1]);
  if (!square) JIX_MessageVarError(JIX_M_ARRAY_MUSTBESQ, v, MSG_LONGJMP);

  const int type = invert_type(v->type, k.kw);
  // The kernel destroys its input, so a variable of the right type is copied first, while a
  // temporary of that type is inverted in its own storage and becomes the result.
  JIX_VPTR work = v;
  if (v->type != type) {
    work = JIX_VarTypeConvert(v, type);
  } else if (!(v->flags & JIX_VAR_TEMP)) {
    work = JIX_Gettmp();
    JIX_VarCopy(v, work);
  }

  const JIX_LONG64 n = work->value.arr->dim[0];
  // Sizes the scratch in whole doubles, rounded up: three FLOAT elements take 12 bytes, and (12 +
  // 7) / 8 gives 2 doubles.
  const JIX_MEMINT elt = work->value.arr->elt_len;
  // The scaled pivot row, the pivot column and the column permutation.
  std::vector<double> row(static_cast<size_t>((n * elt + 7) / 8)), col(row.size());
  std::vector<JIX_LONG64> perm(static_cast<size_t>(n));
  void *data = work->value.arr->data;
  int status = 0;
  switch (type) {
    case JIX_TYP_FLOAT:
      status = JIX_InvertFloat(static_cast<float *>(data), reinterpret_cast<float *>(row.data()),
                               reinterpret_cast<float *>(col.data()), perm.data(), n);
      break;
    case JIX_TYP_DOUBLE:
      status = JIX_InvertDouble(static_cast<double *>(data), row.data(), col.data(), perm.data(), n);
      break;
    case JIX_TYP_COMPLEX:
      status = JIX_InvertComplex(static_cast<float *>(data), reinterpret_cast<float *>(row.data()),
                                 reinterpret_cast<float *>(col.data()), perm.data(), n);
      break;
    default: status = JIX_InvertDComplex(static_cast<double *>(data), row.data(), col.data(), perm.data(), n); break;
  }
  // No error is raised for a singular matrix: with status 1 the partly transformed array is still
  // returned, and only this argument tells the caller.
  if (argc > 1) {
    JIX_LONG s = status;
    JIX_StoreScalar(argv[1], JIX_TYP_LONG, &s);
  }
  return work;
}

}  // namespace jix
