// Language drivers of the cubic splines (SPL_INIT, SPL_INTERP) and of the
// wavelet transform (WTN).
#include <cstring>

#include "linalg/integ.hpp"
#include "linalg/wavelet.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// Runs the cubic-spline and wavelet routines on arrays passed as call arguments. Each driver reads
// its keywords into a struct by offset, picks float or double with select_real, and runs a generic
// lambda through dispatch for that type. Temps owns the temporaries made on the way until release
// hands the result to the caller. What SPL_INIT returns is the third argument of SPL_INTERP, which
// also needs the X and Y it was computed from.
struct SplInitKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
  int yp0_given;
  double yp0;
  int yp1_given;
  double yp1;
  int ypn_given;
  double ypn;
};
// Each end slope has its own given flag because 0.0 is a valid slope and could not stand for an
// absent keyword.
const JIX_KW_ITEM kSplInitKw[] = {
    JIX_NR_KW_DOUBLE(SplInitKw),
    {"YP0", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(SplInitKw, yp0_given), JIX_KW_OFFSET(SplInitKw, yp0)},
    {"YP1", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(SplInitKw, yp1_given), JIX_KW_OFFSET(SplInitKw, yp1)},
    {"YPN_1", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(SplInitKw, ypn_given), JIX_KW_OFFSET(SplInitKw, ypn)},
    JIX_NR_KW_END};

// A natural spline end.
constexpr double kNaturalEnd = 2.0e30;

// v converted to type (owned by t when it is a new temporary), its data and
// element count.
template <class T> T *converted_data(JIX_VPTR v, int type, Temps &t, JIX_MEMINT *n) {
  JIX_VarEnsureSimple(v);
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  if (c != v) t.own(c);
  char *d = nullptr;
  JIX_VarGetData(c, n, &d, 1);
  return reinterpret_cast<T *>(d);
}

struct WtnKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int column;
  int double_given;
  int use_double;
  int inverse;
  int overwrite;
};
// INVERSE and OVERWRITE have no given flag: JIX_KW_ZERO clears them first, so an absent keyword
// reads as off.
const JIX_KW_ITEM kWtnKw[] = {JIX_NR_KW_COLUMN(WtnKw),
                              JIX_NR_KW_DOUBLE(WtnKw),
                              {"INVERSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WtnKw, inverse)},
                              {"OVERWRITE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WtnKw, overwrite)},
                              JIX_NR_KW_END};

}  // namespace

JIX_VPTR fn_spl_init(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SplInitKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kSplInitKw, nullptr, 1, &k.kw);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1]});
  // YP0 wins when both YP0 and YP1 are set. With neither, the first end is natural; 2.0e30 still
  // fits in a float, so the cast to T further down keeps the marker.
  const double yp1 = k.kw.yp0_given ? k.kw.yp0 : k.kw.yp1_given ? k.kw.yp1 : kNaturalEnd;
  const double ypn = k.kw.ypn_given ? k.kw.ypn : kNaturalEnd;
  Temps t;
  return dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    JIX_MEMINT n = 0, ny = 0;
    const T *x = converted_data<T>(argv[0], type, t, &n);
    if (n < 2) JIX_MessageVarError(JIX_M_TOOFEWELTS, argv[0], MSG_LONGJMP);
    const T *y = converted_data<T>(argv[1], type, t, &ny);
    // n comes from X; a shorter Y would be read past its end.
    if (ny < n) JIX_MessageVarError(JIX_M_TOOFEWELTS, argv[1], MSG_LONGJMP);
    JIX_VPTR out = nullptr;
    // X is the template, so the result has X's shape in the selected type; surplus elements of Y
    // are ignored.
    T *r = reinterpret_cast<T *>(JIX_VarMakeTempFromTemplate(argv[0], type, nullptr, &out, 0));
    t.own(out);
    // The routine counts from 1, so each pointer is moved back one element and index 1 lands on
    // the first value.
    nr::spline<T>(x - 1, y - 1, n, static_cast<T>(yp1), static_cast<T>(ypn), r - 1);
    return t.release(out);
  });
}

JIX_VPTR fn_spl_interp(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1], argv[2], argv[3]});
  Temps t;
  return dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    JIX_MEMINT n = 0, nya = 0, ny2 = 0, nx = 0;
    const T *xa = converted_data<T>(argv[0], type, t, &n);
    const T *ya = converted_data<T>(argv[1], type, t, &nya);
    const T *y2a = converted_data<T>(argv[2], type, t, &ny2);
    const T *x = converted_data<T>(argv[3], type, t, &nx);
    // One count n is passed for all three tables, so a shorter Y or second-derivative table would
    // be read past its end.
    if (nya != n || ny2 != n) JIX_Message(JIX_M_NR_SPLINTELTS, MSG_LONGJMP);
    JIX_VPTR out = nullptr;
    // The result takes its shape from the points to evaluate, not from the tables, and the loop
    // fills one element per point.
    T *r = reinterpret_cast<T *>(JIX_VarMakeTempFromTemplate(argv[3], type, nullptr, &out, 0));
    t.own(out);
    for (JIX_MEMINT i = 0; i < nx; ++i) nr::splint<T>(xa - 1, ya - 1, y2a - 1, n, x[i], &r[i]);
    return t.release(out);
  });
}

JIX_VPTR fn_wtn(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<WtnKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kWtnKw, nullptr, 1, &k.kw);
  JIX_VPTR a = argv[0];
  JIX_VarEnsureSimple(a);
  if (!(a->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(a, MSG_LONGJMP);
  const JIX_LONG coef = JIX_LongScalar(argv[1]);
  if (coef != 4 && coef != 12 && coef != 20) JIX_Message(JIX_M_NR_WTNCOEF, MSG_LONGJMP, static_cast<int>(coef));
  const JIX_ARRAY *arr = a->value.arr;
  for (int i = 0; i < arr->n_dim; ++i) {
    const JIX_MEMINT d = arr->dim[i];
    // A power of two has a single bit set, so d & (d - 1) is 0: 8 & 7 gives 0 and passes, 6 & 5
    // gives 4 and is refused. A dimension of 1 passes too.
    if (d < 1 || (d & (d - 1)) != 0) JIX_MessageVarError(JIX_M_ARR_DIMPOW2, a, MSG_LONGJMP);
  }
  const int type = select_real(k.kw.double_given, k.kw.use_double, {a});
  Temps t;
  // COLUMN takes effect for two-dimensional arrays only; for other ranks it is ignored.
  const bool column = k.kw.column && arr->n_dim == 2;
  JIX_VPTR work = nullptr;
  if (column) {
    work = working_copy(a, type, true, t);
  } else {
    work = JIX_VarTypeConvert(a, type);
    // A conversion has already produced a separate array, so a second copy is needed only when the
    // type matched and OVERWRITE is off. With OVERWRITE and a matching type, work stays the
    // caller's own array and is transformed in place.
    if (work != a)
      t.own(work);
    else if (!k.kw.overwrite)
      work = working_copy(a, type, false, t);
  }
  const JIX_ARRAY *w = work->value.arr;
  nr::i64 nn[JIX_MAX_ARRAY_DIM + 1];
  // The sizes come from work because the column path transforms a transposed copy, whose
  // dimensions are in the other order. They are stored from nn[1], as wtn counts from 1.
  for (int i = 0; i < w->n_dim; ++i) nn[i + 1] = w->dim[i];
  const int isign = k.kw.inverse ? -1 : 1;
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    nr::WaveletStep<T> step = nr::wavelet_d4_step<T>;
    if (coef != 4) {
      // wtn is not told the coefficient count, so the 12 or 20 coefficient filter has to be
      // selected here before it runs. The 4 coefficient step needs no such setup.
      nr::pwtset<T>(static_cast<int>(coef));
      step = nr::wavelet_filter_step<T>;
    }
    nr::wtn<T>(vec1<T>(work), nn, w->n_dim, isign, step);
  });
  if (column) {
    JIX_VPTR back = transposed(work, t);
    // The transposed result is built from work, so work can be dropped only after that.
    t.drop(work);
    return t.release(back);
  }
  // An array transformed in place was never owned by t, so it is returned directly instead of
  // being released.
  return work == a ? a : t.release(work);
}

}  // namespace jix
