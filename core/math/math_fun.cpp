// The elementwise special functions: one common driver settles the
// computation type from the arguments and the DOUBLE keyword, converts the
// arguments once, shapes the result like the smallest array argument and runs
// a per-element kernel over all elements, split over the thread pool when the
// routine allows it. Also IMAGINARY and CONJ over per-type kernels.
#include "math/math_fun.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"

extern "C" {

// One thread's share of a split run.
typedef struct {
  // Stored without its real signature; element_loop casts it back according to type, n_args and
  // iterative, so those three fields must describe the function that was passed in.
  void (*kernel)(void);
  int type;           // computation type: FLOAT, DOUBLE, COMPLEX or DCOMPLEX
  int n_args;         // element arguments: 1 or 2
  const void *a, *b;  // argument data
  void *result;
  int a_advances, b_advances;  // 1: array, read element by element; 0: scalar
  // Elements in this slice only, not in the whole result.
  JIX_MEMINT n;
  int iterative;
  double eps;
  int itmax;
  // Each slice gets its own slot, so threads do not write to a shared status.
  int *status;
} JIX_MATHFUN_SLICE;

void JIX_MathFunLoop(void (*kernel)(void), int type, int n_args, const void *a, const void *b, void *result,
                     int a_advances, int b_advances, JIX_MEMINT n, int iterative, double eps, int itmax,
                     int *status);
int JIX_MathFunSliceWork(void *record);

}  // extern "C"

namespace jix {
namespace {

// What every type reads as 0: the second argument of a two-argument
// function called with one.
constexpr JIX_DCOMPLEX kZeroValue{0, 0};

template <class T> constexpr bool kComplex = std::is_same_v<T, JIX_COMPLEX> || std::is_same_v<T, JIX_DCOMPLEX>;

// Complex kernels work in double precision whatever the argument type, so values are widened
// before the call and narrowed when they are stored.
template <class T> JIX_DCOMPLEX widen(T v) { return JIX_DCOMPLEX{double(v.r), double(v.i)}; }
template <class T> T narrow(JIX_DCOMPLEX v) {
  using P = decltype(T{}.r);
  return T{P(v.r), P(v.i)};
}

// The element loop of one type, argument count and kernel form: one kernel
// call per element, scalars broadcast by an advance of 0.
template <class T, int NArgs, bool Iterative>
void element_loop(void (*kernel)(void), const T *a, const T *b, T *r, JIX_MEMINT n, JIX_MEMINT da, JIX_MEMINT db,
                  double eps, int itmax, int *status) {
  // Collects the status over the elements: the first negative value ends the loop and wins,
  // otherwise the largest one is kept. Statuses 0, 2, 1 give 2.
  int run = 0;
  if constexpr (!kComplex<T>) {
    if constexpr (Iterative) {
      auto k = reinterpret_cast<JIX_MATHFUN_RI2>(kernel);
      for (JIX_MEMINT i = 0; i < n; ++i) {
        int st = 0;
        double y = NArgs == 2 ? double(b[i * db]) : 0.0;
        // Unlike the complex loop below, this one stores the element before looking at the status,
        // so a failing element is written too. Elements after it stay as they were.
        r[i] = T(k(double(a[i * da]), y, eps, itmax, &st));
        if (st < 0) {
          run = st;
          break;
        }
        run = std::max(run, st);
      }
    } else if constexpr (NArgs == 1) {
      auto k = reinterpret_cast<JIX_MATHFUN_R1>(kernel);
      for (JIX_MEMINT i = 0; i < n; ++i) r[i] = T(k(double(a[i * da])));
    } else {
      auto k = reinterpret_cast<JIX_MATHFUN_R2>(kernel);
      for (JIX_MEMINT i = 0; i < n; ++i) r[i] = T(k(double(a[i * da]), double(b[i * db])));
    }
  } else {
    // Two complex arguments are handled only by the iterative form. A two-argument routine with a
    // complex kernel therefore has to be iterative, as mathfun_igamma is.
    if constexpr (Iterative) {
      auto k = reinterpret_cast<JIX_MATHFUN_CI2>(kernel);
      for (JIX_MEMINT i = 0; i < n; ++i) {
        int st = 0;
        JIX_DCOMPLEX x = widen(a[i * da]), y = NArgs == 2 ? widen(b[i * db]) : kZeroValue, v;
        k(&v, &x, &y, eps, itmax, &st);
        if (st < 0) {  // the failing element is not stored
          run = st;
          break;
        }
        r[i] = narrow<T>(v);
        run = std::max(run, st);
      }
    } else if constexpr (NArgs == 1) {
      auto k = reinterpret_cast<JIX_MATHFUN_C1>(kernel);
      for (JIX_MEMINT i = 0; i < n; ++i) {
        // The kernel writes to the local v and not straight into r[i], because the result may
        // share storage with an argument.
        JIX_DCOMPLEX x = widen(a[i * da]), v;
        k(&v, &x);
        r[i] = narrow<T>(v);
      }
    }
  }
  // Other kernels report no status, so the caller's value is left as it was.
  if (Iterative && status) *status = run;
}

template <class T>
void typed_loop(void (*kernel)(void), int n_args, const void *a, const void *b, void *result, int da, int db,
                JIX_MEMINT n, bool iterative, double eps, int itmax, int *status) {
  // The run-time flags are turned into template arguments here, once per run, so that the element
  // loop does not test them for each element.
  auto pa = static_cast<const T *>(a), pb = static_cast<const T *>(b);
  auto pr = static_cast<T *>(result);
  if (n_args == 1) {
    if (iterative)
      element_loop<T, 1, true>(kernel, pa, pb, pr, n, da, db, eps, itmax, status);
    else
      element_loop<T, 1, false>(kernel, pa, pb, pr, n, da, db, eps, itmax, status);
  } else {
    if (iterative)
      element_loop<T, 2, true>(kernel, pa, pb, pr, n, da, db, eps, itmax, status);
    else
      element_loop<T, 2, false>(kernel, pa, pb, pr, n, da, db, eps, itmax, status);
  }
}

// Keyword record of the common driver.
struct JIX_MATHFUN_KW {
  JIX_KW_RESULT_FIRST_FIELD;
  // Tells DOUBLE=0, which forces single precision, from DOUBLE not given, where the argument types
  // decide.
  int double_given;
  int double_value;
  int itmax;
  // The caller's ITER variable, null when it was not asked for; it receives the status of the run.
  JIX_VPTR iter;
  double eps;
  JIX_TPOOL_KW tp;
};

// The part shared by both iterative tables, kept in one place so that they accept the same
// keywords.
#define MATHFUN_ITER_ENTRIES \
  {"DOUBLE", \
   JIX_TYP_LONG, \
   1, \
   JIX_KW_ZERO, \
   JIX_KW_OFFSET(JIX_MATHFUN_KW, double_given), \
   JIX_KW_OFFSET(JIX_MATHFUN_KW, double_value)}, \
      {"EPS", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_MATHFUN_KW, eps)}, \
      {"ITER", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_MATHFUN_KW, iter)}, { \
    "ITMAX", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_MATHFUN_KW, itmax) \
  }

const JIX_KW_ITEM kIterPoolTable[] = {
    MATHFUN_ITER_ENTRIES, JIX_TPOOL_KW_ENTRIES(JIX_MATHFUN_KW, tp, 1), {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kIterTable[] = {MATHFUN_ITER_ENTRIES, {nullptr, 0, 0, 0, nullptr, nullptr}};
// Non-iterative routines take only the thread pool keywords, so for them the argument types alone
// settle the precision. mathfun_gaussint also uses this table to count its arguments.
const JIX_KW_ITEM kPoolTable[] = {JIX_TPOOL_KW_ENTRIES(JIX_MATHFUN_KW, tp, 1), {nullptr, 0, 0, 0, nullptr, nullptr}};

bool is_double_type(int t) { return t == JIX_TYP_DOUBLE || t == JIX_TYP_DCOMPLEX; }
bool is_complex_type(int t) { return t == JIX_TYP_COMPLEX || t == JIX_TYP_DCOMPLEX; }

// Data address of a variable: an array's data or the scalar's value.
const void *value_data(JIX_VPTR v) {
  if (v->flags & JIX_VAR_ARRAY) return v->value.arr->data;
  return &v->value;
}

using Kernel = void (*)(void);
// Only a way to pass kernels of different signatures through one parameter; the pointer must be
// cast back to its own type before it is called.
template <class F> Kernel K(F f) { return reinterpret_cast<Kernel>(f); }

// A temporary array that owns its data, of type and of shape's dimensions.
bool storage_fits(JIX_VPTR v, int type, const JIX_ARRAY *shape) {
  // The mask also names flags that must be clear. Comparing with just the first three turns away
  // file variables, structures and read-only variables, whose storage must not be overwritten.
  constexpr UCHAR kind = JIX_VAR_TEMP | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC | JIX_VAR_FILE | JIX_VAR_STRUCT |
                         JIX_VAR_READONLY;
  if ((v->flags & kind) != (JIX_VAR_TEMP | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC) || v->type != type) return false;
  const JIX_ARRAY *a = v->value.arr;
  // Equal element counts are not enough: a 2 by 3 array cannot stand in for a 3 by 2 result.
  return a->n_dim == shape->n_dim && std::equal(a->dim, a->dim + a->n_dim, shape->dim);
}

// True when v is one of the call's own arguments (which the caller frees
// unless it comes back as the result).
bool in_argv(JIX_VPTR v, int argc, JIX_VPTR argv[]) { return std::find(argv, argv + argc, v) != argv + argc; }

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Picks the loop for the computation type. Only the four floating types are known; for another
// type neither result nor status is touched, so callers convert their arguments first.
void JIX_MathFunLoop(void (*kernel)(void), int type, int n_args, const void *a, const void *b, void *result,
                     int a_advances, int b_advances, JIX_MEMINT n, int iterative, double eps, int itmax,
                     int *status) {
  switch (type) {
    case JIX_TYP_FLOAT:
      typed_loop<float>(kernel, n_args, a, b, result, a_advances, b_advances, n, iterative, eps, itmax, status);
      break;
    case JIX_TYP_DOUBLE:
      typed_loop<double>(kernel, n_args, a, b, result, a_advances, b_advances, n, iterative, eps, itmax, status);
      break;
    case JIX_TYP_COMPLEX:
      typed_loop<JIX_COMPLEX>(kernel, n_args, a, b, result, a_advances, b_advances, n, iterative, eps, itmax,
                              status);
      break;
    case JIX_TYP_DCOMPLEX:
      typed_loop<JIX_DCOMPLEX>(kernel, n_args, a, b, result, a_advances, b_advances, n, iterative, eps, itmax,
                               status);
      break;
    default: break;
  }
}

// The pool's work function: one slice record, run by JIX_MathFunLoop; 0.
int JIX_MathFunSliceWork(void *record) {
  auto *s = static_cast<JIX_MATHFUN_SLICE *>(record);
  JIX_MathFunLoop(s->kernel, s->type, s->n_args, s->a, s->b, s->result, s->a_advances, s->b_advances, s->n,
                  s->iterative, s->eps, s->itmax, s->status);
  return 0;
}

// Runs the kernel over n elements, on the thread pool if pool is set and the settings favour it,
// otherwise in one go on the calling thread. The status comes out the same way in both cases, and
// a negative one from an iterative kernel ends in an error message.
void JIX_MathFunSplit(void (*kernel)(void), int type, int n_args, const void *a, const void *b, void *result,
                      int a_advances, int b_advances, JIX_MEMINT n, int pool, JIX_TPOOL_KW *settings, int iterative,
                      double eps, int itmax, int *status) {
  const JIX_MEMINT elt = type_size(type);
  const int threads = JIX_ThreadPoolNThreads();
  // A slice of 0 stands for the unsplit run.
  JIX_MEMINT slice = 0;
  if (pool && threads > 1 && JIX_ThreadPoolShouldSplit(n, settings))
    slice = JIX_ThreadPoolSliceSize(n, threads, elt);
  int run = 0;
  if (slice > 0) {
    // Slice records for up to 8 threads on the stack; one status slot each.
    std::array<JIX_MATHFUN_SLICE, 8> local{};
    std::array<int, 8> local_status{};
    std::vector<JIX_MATHFUN_SLICE> heap;
    std::vector<int> heap_status;
    JIX_MATHFUN_SLICE *recs = local.data();
    int *slots = local_status.data();
    // The fixed arrays cover the usual thread counts without a heap allocation; beyond 8 threads
    // the pointers move to the vectors.
    if (threads > 8) {
      heap.resize(static_cast<size_t>(threads));
      heap_status.resize(static_cast<size_t>(threads));
      recs = heap.data();
      slots = heap_status.data();
    }
    // A scalar argument has an offset of 0, so all slices read the same value.
    const JIX_MEMINT a_elt = a_advances ? elt : 0, b_elt = b_advances ? elt : 0;
    for (int i = 0; i < threads; ++i) {
      JIX_MATHFUN_SLICE &s = recs[i];
      // The last slice takes whatever is left. With n = 10, 4 threads and a slice of 3, the slices
      // hold 3, 3, 3 and 1 elements.
      JIX_MEMINT first = slice * i;
      s = JIX_MATHFUN_SLICE{kernel,
                            type,
                            n_args,
                            static_cast<const char *>(a) + first * a_elt,
                            static_cast<const char *>(b) + first * b_elt,
                            static_cast<char *>(result) + first * elt,
                            a_advances,
                            b_advances,
                            i == threads - 1 ? n - first : slice,
                            iterative,
                            eps,
                            itmax,
                            &slots[i]};
      slots[i] = 0;
    }
    // The records and status slots are local to this function, so it relies on the pool finishing
    // all slices before this call returns.
    JIX_ThreadPoolDoWork(JIX_MathFunSliceWork, threads, recs, sizeof(JIX_MATHFUN_SLICE), nullptr, MSG_LONGJMP,
                         nullptr);
    if (iterative) {
      // The slots are read in element order, so the status is that of the first failing slice, as
      // in an unsplit run. Later slices may still have stored their results.
      for (int i = 0; i < threads; ++i) {
        if (slots[i] < 0) {
          run = slots[i];
          break;
        }
        run = std::max(run, slots[i]);
      }
    }
  } else {
    JIX_MathFunLoop(kernel, type, n_args, a, b, result, a_advances, b_advances, n, iterative, eps, itmax, &run);
  }
  // Must come before the message: JIX_MathFunCommon reads the status while the error passes
  // through it.
  if (status) *status = run;
  if (iterative && run < 0) JIX_Message(run, MSG_LONGJMP);
}

// The course of every call: read the keywords, settle the type, convert, choose where the result
// goes, run. Without a complex kernel, complex arguments are converted to the real type of the
// same precision. n_elt_args is the kernel's argument count and may exceed the number given; a
// missing argument then reads as 0.
JIX_VPTR JIX_MathFunCommon(void (*real_kernel)(void), void (*complex_kernel)(void), int argc, JIX_VPTR argv[],
                           char *argk, int n_elt_args, int pool, int iterative) {
  KwScope<JIX_MATHFUN_KW> scope;
  JIX_MATHFUN_KW &kw = scope.kw;
  const JIX_KW_ITEM *table = iterative ? (pool ? kIterPoolTable : kIterTable) : kPoolTable;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &kw);
  // plain has two slots, so no more than two arguments are looked at below.
  n = std::min(n, 2);
  if (iterative) {
    // Makes ITER a LONG scalar before anything can fail, so that writing its value.l later is
    // valid on all paths.
    if (kw.iter) JIX_StoreScalarZero(kw.iter, JIX_TYP_LONG);
    // Written as a negated comparison so that a NaN gets the default too, along with 0 and
    // negative values.
    if (!(kw.eps > 0)) kw.eps = 3e-12;
    if (kw.itmax < 1) kw.itmax = 100000;
  }

  bool dbl = false, cpx = false;
  for (int i = 0; i < n; ++i) {
    dbl = dbl || is_double_type(plain[i]->type);
    cpx = cpx || is_complex_type(plain[i]->type);
  }
  // An explicit DOUBLE wins in both directions: DOUBLE=0 with double arguments gives a FLOAT or
  // COMPLEX result.
  if (kw.double_given) dbl = kw.double_value != 0;
  cpx = cpx && complex_kernel != nullptr;
  const int type = cpx ? (dbl ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX) : (dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT);

  // Convert each argument once; remember the conversion temporaries.
  nrdrv::Temps temps;
  JIX_VPTR args[2] = {nullptr, nullptr};
  for (int i = 0; i < n; ++i) {
    args[i] = plain[i]->type == type ? plain[i] : JIX_VarTypeConvert(plain[i], type);
    if (args[i] != plain[i]) temps.own(args[i]);
  }

  // The smallest array argument gives the result's shape and count.
  JIX_ARRAY *shape = nullptr;
  // Scalars do not count here, and of two arrays with equal counts the first one gives the
  // dimensions. Arrays of 5 and 3 elements give a result of 3, and the rest of the longer one is
  // ignored.
  for (int i = 0; i < n; ++i) {
    if (!(args[i]->flags & JIX_VAR_ARRAY)) continue;
    JIX_ARRAY *arr = args[i]->value.arr;
    if (!shape || arr->n_elts < shape->n_elts) shape = arr;
  }
  // A temporary array argument of the computation type and the result's
  // dimensions (a conversion copy, or a temporary handed in by the caller)
  // takes the result: each element is read before it is written.
  JIX_VPTR result = nullptr;
  for (int i = 0; i < n && shape && !result; ++i)
    if (storage_fits(args[i], type, shape) && (args[i] != plain[i] || in_argv(args[i], argc, argv)))
      result = args[i];
  JIX_MEMINT count = 1;
  void *rdata = nullptr;
  if (result) {
    // shape may be the array of the result itself, since an argument can be both.
    count = shape->n_elts;
    rdata = result->value.arr->data;
  } else {
    // Without any array the result stays a scalar, and the kernel writes straight into the
    // variable's value.
    result = temps.own(JIX_Gettmp());
    result->type = static_cast<UCHAR>(type);
    rdata = &result->value;
    if (shape) {
      JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
      std::copy(shape->dim, shape->dim + shape->n_dim, dims);
      JIX_ARRAY *arr = JIX_MakeArray(shape->n_dim, dims, result, type_size(type));
      count = arr->n_elts;
      rdata = arr->data;
    }
  }

  const void *a = n >= 1 ? value_data(args[0]) : &kZeroValue;
  const void *b = n >= 2 ? value_data(args[1]) : &kZeroValue;
  // A missing argument does not advance, so the single zero is read for each element.
  int a_adv = n >= 1 && (args[0]->flags & JIX_VAR_ARRAY) ? 1 : 0;
  int b_adv = n >= 2 && (args[1]->flags & JIX_VAR_ARRAY) ? 1 : 0;
  Kernel kernel = cpx ? complex_kernel : real_kernel;

  int status = 0;
  // A failing kernel leaves the split run by an exception. ITER still has to receive the negative
  // status, so it is stored on the way out and the exception passed on.
  try {
    JIX_MathFunSplit(kernel, type, n_elt_args, a, b, rdata, a_adv, b_adv, count, pool, &kw.tp, iterative, kw.eps,
                     kw.itmax, &status);
  } catch (...) {
    if (iterative && kw.iter && status < 0) kw.iter->value.l = status;
    throw;
  }
  if (iterative && kw.iter) kw.iter->value.l = status;
  return temps.release(result);  // the conversions go with temps
}

// ---- IMAGINARY and CONJ ---------------------------------------------------------

void JIX_ImaginaryComplex(void *src, void *dst, JIX_MEMINT n) {
  auto s = static_cast<const JIX_COMPLEX *>(src);
  auto d = static_cast<float *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = s[i].i;
}

void JIX_ImaginaryDComplex(void *src, void *dst, JIX_MEMINT n) {
  auto s = static_cast<const JIX_DCOMPLEX *>(src);
  auto d = static_cast<double *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = s[i].i;
}

// The imaginary part's sign bit toggled by integer operations: no
// floating-point exception, NaN payloads kept, 0 becomes -0.
void JIX_ConjComplex(void *src, void *dst, JIX_MEMINT n) {
  // Each element is treated as two integers, real part first. Every word is read before its place
  // is written, so source and target may be the same, as JIX_conj uses it.
  auto s = static_cast<const uint32_t *>(src);
  auto d = static_cast<uint32_t *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    d[2 * i] = s[2 * i];
    d[2 * i + 1] = s[2 * i + 1] ^ 0x80000000u;
  }
}

void JIX_ConjDComplex(void *src, void *dst, JIX_MEMINT n) {
  auto s = static_cast<const uint64_t *>(src);
  auto d = static_cast<uint64_t *>(dst);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    d[2 * i] = s[2 * i];
    d[2 * i + 1] = s[2 * i + 1] ^ 0x8000000000000000ull;
  }
}

JIX_VPTR JIX_conj(int argc, JIX_VPTR argv[], char *argk) {
  JIX_TPOOL_KW tp{};
  JIX_TPoolKWProcess(argc, argv, argk, &tp);
  JIX_VPTR v = argv[0];
  if (!is_complex_type(v->type)) {
    int t = v->type;
    // DOUBLE and the 64-bit integers go to double precision, because a single precision float
    // cannot hold their digits; other types become COMPLEX.
    int target = (t == JIX_TYP_DOUBLE || t == JIX_TYP_DCOMPLEX || t == JIX_TYP_LONG64 || t == JIX_TYP_ULONG64)
                     ? JIX_TYP_DCOMPLEX
                     : JIX_TYP_COMPLEX;
    v = JIX_CvtComplexCommon(1, argv, target, &tp);
  }
  JIX_MEMINT n;
  char *data;
  JIX_VarGetData(v, &n, &data, 1);
  JIX_VPTR result = v;
  char *rdata = data;
  // A temporary, be it the argument or a conversion, is conjugated in place. A named variable must
  // keep its value, so a new one is made for the result.
  if (!(v->flags & JIX_VAR_TEMP)) rdata = JIX_VarMakeTempFromTemplate(v, v->type, nullptr, &result, 0);
  JIX_OperUnarySplit(v->type == JIX_TYP_COMPLEX ? JIX_ConjComplex : JIX_ConjDComplex, v->type, data, v->type, rdata,
                     n, 1, &tp);
  return result;
}

}  // extern "C"

namespace jix {

JIX_VPTR mathfun_imaginary(int argc, JIX_VPTR argv[], char *argk) {
  JIX_TPOOL_KW tp{};
  JIX_TPoolKWProcess(argc, argv, argk, &tp);
  JIX_VPTR v = argv[0];
  // Checked before any data is touched, because a string has no imaginary part to take.
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  JIX_MEMINT n;
  char *data;
  JIX_VarGetData(v, &n, &data, 1);
  const int t = v->type;
  const int rtype = (t == JIX_TYP_DCOMPLEX || t == JIX_TYP_DOUBLE) ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  JIX_VPTR result;
  // The last argument is set only for input that is not complex. No loop runs for it afterwards,
  // so its zeros have to come from this call.
  char *rdata = JIX_VarMakeTempFromTemplate(v, rtype, nullptr, &result, !is_complex_type(t));
  if (is_complex_type(t))
    JIX_OperUnarySplit(t == JIX_TYP_COMPLEX ? JIX_ImaginaryComplex : JIX_ImaginaryDComplex, t, data, rtype, rdata, n,
                       1, &tp);
  return result;
}

// The four Bessel routines are iterative, run unsplit and take no thread pool keywords. Called
// with one argument, they pass 0 as the second; complex input is converted to real.
JIX_VPTR mathfun_beselj(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_BeselJCallback), nullptr, argc, argv, argk, 2, 0, 1);
}
JIX_VPTR mathfun_beseli(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_BeselICallback), nullptr, argc, argv, argk, 2, 0, 1);
}
JIX_VPTR mathfun_beselk(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_BeselKCallback), nullptr, argc, argv, argk, 2, 0, 1);
}
JIX_VPTR mathfun_besely(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_BeselYCallback), nullptr, argc, argv, argk, 2, 0, 1);
}
// From here to mathfun_lngamma the routines take one argument, have a kernel for real and one for
// complex input, and may be split over threads.
JIX_VPTR mathfun_erf(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_ErfElement), K(JIX_ComplexErf), argc, argv, argk, 1, 1, 0);
}
JIX_VPTR mathfun_erfc(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_ErfcElement), K(JIX_ComplexErfc), argc, argv, argk, 1, 1, 0);
}
JIX_VPTR mathfun_erfcx(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_ErfcxElement), K(JIX_ComplexErfcx), argc, argv, argk, 1, 1, 0);
}
JIX_VPTR mathfun_gamma(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_GammaElement), K(JIX_ComplexGammaElement), argc, argv, argk, 1, 1, 0);
}
JIX_VPTR mathfun_lngamma(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_LogGammaElement), K(JIX_ComplexLogGammaElement), argc, argv, argk, 1, 1, 0);
}
JIX_VPTR mathfun_gaussint(int argc, JIX_VPTR argv[], char *argk) {
  int n;
  {
    // The keywords are processed once just to count the plain arguments, since the two forms need
    // different kernels. The scope closes before JIX_MathFunCommon goes through the same arguments
    // again.
    KwScope<JIX_MATHFUN_KW> scope;
    n = JIX_KWProcessByOffset(argc, argv, argk, kPoolTable, nullptr, 1, &scope.kw);
  }
  // Both forms have real kernels only, so complex input is converted to real here as well.
  if (n <= 1) return JIX_MathFunCommon(K(JIX_GaussInt1), nullptr, argc, argv, argk, 1, 1, 0);
  return JIX_MathFunCommon(K(JIX_GaussInt2), nullptr, argc, argv, argk, 2, 1, 0);
}
JIX_VPTR mathfun_voigt(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_VoigtElement), nullptr, argc, argv, argk, 2, 1, 0);
}
// The one routine here that is iterative, may be split and accepts complex input, so its status
// may be gathered from several slices.
JIX_VPTR mathfun_igamma(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_IGammaElement), K(JIX_ComplexIncGamma), argc, argv, argk, 2, 1, 1);
}
// Iterative and split like mathfun_igamma, but with a real kernel only.
JIX_VPTR mathfun_expint(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_MathFunCommon(K(JIX_ExpIntElement), nullptr, argc, argv, argk, 2, 1, 1);
}

}  // namespace jix
