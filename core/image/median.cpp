// MEDIAN: the working type, the argument checks, the whole-array and
// per-line medians, and the filter entries over the kernels of median_inc.
#include "image/median.hpp"

#include "image/median_inc.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

namespace mk = median_kernels;

// Control enters at fn_median, which picks a working type, converts the argument to it and
// branches on whether a second positional argument came. Without one the result is a scalar or,
// for DIMENSION on an array of several dimensions, an array with that dimension removed; with one,
// the filter entry of the working type fills a result of the input's shape. Selection reorders
// what it works on, so it is given a temporary or a scratch copy. Temps holds the intermediate
// variables until the result is released from it.
typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  int dimension;
  // Kept apart from the value so that DOUBLE=0, which asks for FLOAT, can be told from no DOUBLE
  // at all.
  int double_given;
  int double_value;
  int even;
} MedianKw;

const JIX_KW_ITEM kMedianKw[] = {
    {"DIMENSION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MedianKw, dimension)},
    {"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MedianKw, double_given),
     JIX_KW_OFFSET(MedianKw, double_value)},
    {"EVEN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MedianKw, even)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

bool is_floating(int type) {
  return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
}

// The working type of an input type: DOUBLE for DOUBLE and DCOMPLEX, BYTE for
// a BYTE filter, FLOAT otherwise; a given DOUBLE keyword decides between
// FLOAT and DOUBLE, a BYTE filter staying BYTE when it is zero.
int working_type(int type, bool filter, const MedianKw &kw) {
  // BYTE survives only with a width: a BYTE array without one is worked in FLOAT unless DOUBLE is
  // set.
  const bool byte_filter = filter && type == JIX_TYP_BYTE;
  if (kw.double_given) {
    if (kw.double_value) return JIX_TYP_DOUBLE;
    return byte_filter ? JIX_TYP_BYTE : JIX_TYP_FLOAT;
  }
  if (type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX) return JIX_TYP_DOUBLE;
  return byte_filter ? JIX_TYP_BYTE : JIX_TYP_FLOAT;
}

// The median of every element of a (a temporary of type T, reordered).
template <class T> JIX_VPTR whole_median(JIX_VPTR a, bool squeeze, bool even) {
  T *v = reinterpret_cast<T *>(a->value.arr->data);
  JIX_MEMINT n = a->value.arr->n_elts;
  if (squeeze) n = mk::squeeze_nan(v, n);
  // For 3, 1, 4, 2 the rank is 4 / 2 = 2, which gives 3; under even the result is (2 + 3) / 2 =
  // 2.5. If the squeeze left nothing, n is 0 and the result is NaN.
  const T m = mk::median_of(v, n, even);
  if constexpr (sizeof(T) == sizeof(float))
    return JIX_GettmpFloat(m);
  else
    return JIX_GettmpDouble(m);
}

// The medians along dimension d (0-based) of a (of type T): Array's
// dimensions without d, in storage order.
template <class T> JIX_VPTR line_medians(JIX_VPTR a, int d, bool even, nrdrv::Temps &temps) {
  const JIX_ARRAY *arr = a->value.arr;
  const JIX_MEMINT len = arr->dim[d];
  JIX_MEMINT stride = 1;
  for (int i = 0; i < d; ++i) stride *= arr->dim[i];
  const JIX_MEMINT outer = arr->n_elts / (stride * len);
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  int nd = 0;
  for (int i = 0; i < arr->n_dim; ++i)
    if (i != d) dims[nd++] = arr->dim[i];
  JIX_VPTR out = nullptr;
  T *r = reinterpret_cast<T *>(JIX_MakeTempArray(a->type, nd, dims, JIX_ARR_FILL_NONE, &out));
  temps.own(out);
  JIX_VPTR work = nullptr;
  T *line = reinterpret_cast<T *>(JIX_MakeTempVector(a->type, len, JIX_ARR_FILL_NONE, &work));
  temps.own(work);
  const T *src = reinterpret_cast<const T *>(arr->data);
  // Line q is the one at i = q % stride of block o = q / stride.
  for (JIX_MEMINT q = 0; q < outer * stride; ++q) {
    if (q % mk::kInterruptPoll == 0 && interrupt_pending()) break;
    const JIX_MEMINT o = q / stride, i = q % stride;
    const T *first = src + o * len * stride + i;
    // Selection then reorders only this copy, which is why fn_median may pass a named variable
    // here without copying it first.
    for (JIX_MEMINT j = 0; j < len; ++j) line[j] = first[j * stride];
    r[q] = mk::median_of(line, mk::squeeze_nan(line, len), even);
  }
  temps.drop(work);
  return temps.release(out);
}

template <class T>
void filter_floating(const T *src, T *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1, int even,
                     int nan) {
  nrdrv::Temps temps;
  // A window holds w values on a line and w * w on a plane; one buffer serves every window, since
  // filter_select refills it from the start.
  T *scratch = nrdrv::scratch<T>(n_dim == 1 ? w : w * w, temps);
  mk::filter_select(src, dst, scratch, w, n_dim, d0, d1, even != 0, nan != 0);
}

}  // namespace

// The indices are not checked: k has to lie in left .. right. When left is not below right,
// nothing moves.
void JIX_MedianSelectFloat(float *values, JIX_MEMINT left, JIX_MEMINT right, JIX_MEMINT k) {
  mk::select(values, left, right, k);
}
void JIX_MedianSelectDouble(double *values, JIX_MEMINT left, JIX_MEMINT right, JIX_MEMINT k) {
  mk::select(values, left, right, k);
}

void JIX_MedianFilterFloat(const float *src, float *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                           int even, int nan) {
  filter_floating(src, dst, w, n_dim, d0, d1, even, nan);
}
void JIX_MedianFilterDouble(const double *src, double *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                            int even, int nan) {
  filter_floating(src, dst, w, n_dim, d0, d1, even, nan);
}
void JIX_MedianFilterByte(const UCHAR *src, UCHAR *dst, JIX_MEMINT w, int n_dim, JIX_MEMINT d0, JIX_MEMINT d1,
                          int even) {
  mk::filter_byte(src, dst, w, n_dim, d0, d1, even != 0);
}

JIX_VPTR fn_median(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MedianKw> k;
  MedianKw &kw = k.kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kMedianKw, plain, 1, &kw);
  JIX_VPTR array = plain[0];
  JIX_VarEnsureSimple(array);
  if (!(array->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(array, MSG_LONGJMP);
  const bool filter = n_plain == 2;
  // Taken from the argument's own type, not the working one: integers converted to FLOAT hold no
  // NaN, so the NaN tests can be skipped for them.
  const bool nan = is_floating(array->type);
  const int type = working_type(array->type, filter, kw);

  nrdrv::Temps temps;
  JIX_VPTR a = array->type == type ? array : temps.own(JIX_VarTypeConvert(array, type));
  const JIX_ARRAY *arr = a->value.arr;

  if (!filter) {
    if (kw.dimension < 0 || kw.dimension > arr->n_dim) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "DIMENSION");
    // A vector with DIMENSION=1 comes here too and gives a scalar; line_medians would have no
    // dimension left for its result.
    if (kw.dimension == 0 || arr->n_dim == 1) {
      // The selection reorders its values: never those of a named variable.
      if (!(a->flags & JIX_VAR_TEMP)) {
        JIX_VPTR copy = temps.own(JIX_Gettmp());
        JIX_VarCopy(a, copy);
        a = copy;
      }
      if (type == JIX_TYP_DOUBLE) return whole_median<double>(a, nan, kw.even != 0);
      return whole_median<float>(a, nan, kw.even != 0);
    }
    if (type == JIX_TYP_DOUBLE) return line_medians<double>(a, kw.dimension - 1, kw.even != 0, temps);
    return line_medians<float>(a, kw.dimension - 1, kw.even != 0, temps);
  }

  JIX_VPTR result = nullptr;
  UCHAR *dst = reinterpret_cast<UCHAR *>(
      JIX_MakeTempArray(type, arr->n_dim, const_cast<JIX_MEMINT *>(arr->dim), JIX_ARR_FILL_NONE, &result));
  temps.own(result);
  if (arr->n_dim > 2) JIX_MessageVarError(JIX_M_ARRAY_ONLY1OR2DIM, array, MSG_LONGJMP);
  const JIX_LONG w = JIX_LongScalar(plain[1]);
  // An even width equal to a dimension passes but yields no output: w = 4 on 4 elements gives h =
  // 2 and positions from 2 to 1, so dst stays a copy of src.
  bool fits = w >= 2;
  for (int i = 0; i < arr->n_dim; ++i) fits = fits && arr->dim[i] >= w;
  if (!fits) JIX_MessageVarError(JIX_M_MEDIAN_WIDBAD, plain[1], MSG_LONGJMP);
  const JIX_MEMINT d0 = arr->dim[0], d1 = arr->n_dim == 2 ? arr->dim[1] : 1;
  const UCHAR *src = arr->data;
  switch (type) {
    case JIX_TYP_BYTE: JIX_MedianFilterByte(src, dst, w, arr->n_dim, d0, d1, kw.even); break;
    case JIX_TYP_FLOAT:
      JIX_MedianFilterFloat(reinterpret_cast<const float *>(src), reinterpret_cast<float *>(dst), w, arr->n_dim, d0,
                            d1, kw.even, nan);
      break;
    // working_type yields only BYTE, FLOAT or DOUBLE, so this case is DOUBLE.
    default:
      JIX_MedianFilterDouble(reinterpret_cast<const double *>(src), reinterpret_cast<double *>(dst), w, arr->n_dim,
                             d0, d1, kw.even, nan);
  }
  return temps.release(result);
}

}  // namespace jix
