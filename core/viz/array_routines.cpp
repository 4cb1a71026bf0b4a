// Array functions of the language over any element type: N_ELEMENTS, MAX
// and MIN (the subscript of the extreme element also goes to !C), SHIFT and
// TRANSPOSE; the table of these and of TOTAL, WHERE, SORT, HISTOGRAM and
// REFORM, each of which has a file of its own.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "runtime/values/copy.hpp"
#include "runtime/values/variable.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "runtime/values/types.hpp"
#include "viz/array_routines.hpp"
#include "viz/convert.hpp"
#include "viz/simd/reduce_simd.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {


// The size of a complex value, the value itself otherwise: what MAX and MIN
// compare. Complex values are ordered by their magnitude.
template <class T> double rank_of(const T &x) {
  if constexpr (is_complex_v<T>)
    return std::hypot(double(x.r), double(x.i));
  else
    return double(x);
}
template <class T> bool is_nan(const T &x) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(x);
  else if constexpr (is_complex_v<T>)
    return std::isnan(x.r) || std::isnan(x.i);
  else
    return false;
}
// a is preferred over b as the maximum (Max) or minimum. 64-bit integers are
// compared exactly, not through doubles.
template <bool Max, class T> bool better(const T &a, const T &b) {
  if constexpr (std::is_integral_v<T>)
    return Max ? a > b : a < b;
  else
    return Max ? rank_of(a) > rank_of(b) : rank_of(a) < rank_of(b);
}

// Index of the extreme of n elements, and of the other extreme; without
// skip_nan a NaN element wins at once (comparisons with NaN are false, so it
// would otherwise be kept or lost by position). All NaN: index 0 for both.
// Element by element: the types and lengths the vector kernel leaves.
template <bool Max, class T>
void extremes_in_order(const T *d, JIX_MEMINT n, bool skip_nan, JIX_MEMINT *best, JIX_MEMINT *other) {
  JIX_MEMINT b = -1, o = -1;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (is_nan(d[i])) {
      if (skip_nan) continue;
      if (b < 0 || !is_nan(d[b])) b = i;
      if (o < 0 || !is_nan(d[o])) o = i;
      continue;
    }
    if (b < 0) {
      b = o = i;
      continue;
    }
    if (!is_nan(d[b]) && better<Max>(d[i], d[b])) b = i;
    if (!is_nan(d[o]) && better<!Max>(d[i], d[o])) o = i;
  }
  *best = b < 0 ? 0 : b;
  *other = o < 0 ? 0 : o;
}

// Below this many elements the loop in order costs less than the vector
// kernel's set-up; both give the same indices.
constexpr JIX_MEMINT kVectorExtremesMin = 64;

// The places of the extremes of the whole array from those of consecutive
// runs: the larger (smaller) value wins, the earlier index on a tie.
template <class T> struct PlacesMerge {
  const T *d;
  ExtremePlaces all;
  std::mutex lock;

  void add(const ExtremePlaces &p, JIX_MEMINT offset) {
    std::lock_guard<std::mutex> hold(lock);
    if (p.first_nan >= 0 && (all.first_nan < 0 || p.first_nan + offset < all.first_nan))
      all.first_nan = p.first_nan + offset;
    if (p.largest < 0) return;
    const JIX_MEMINT hi = p.largest + offset, lo = p.smallest + offset;
    if (all.largest < 0 || d[hi] > d[all.largest] || (d[hi] == d[all.largest] && hi < all.largest)) all.largest = hi;
    if (all.smallest < 0 || d[lo] < d[all.smallest] || (d[lo] == d[all.smallest] && lo < all.smallest))
      all.smallest = lo;
  }
};

// extremes_in_order's result by the vector kernel, split over the pool like
// the other cheap kernels.
template <bool Max, int Code>
void extremes(const element_t<Code> *d, JIX_MEMINT n, bool skip_nan, bool want_other, JIX_MEMINT *best,
              JIX_MEMINT *other) {
  if constexpr (!simd_extremes_has(Code)) {
    extremes_in_order<Max>(d, n, skip_nan, best, other);
  } else {
    if (n < kVectorExtremesMin) return extremes_in_order<Max>(d, n, skip_nan, best, other);
    using T = element_t<Code>;
    PlacesMerge<T> merge{d, {}, {}};
    // The other extreme only when MIN= (MAX=) or its subscript is asked for.
    const int want = want_other ? kWantBoth : Max ? kWantLargest : kWantSmallest;
    for_slices_aligned(n, JIX_MEMINT(sizeof(T)), d, nullptr, kCheapSliceBytes, [&](JIX_MEMINT b, JIX_MEMINT e) {
      for (JIX_MEMINT at = b; at < e; at += kSimdExtremesMaxRun)
        merge.add(simd_extremes(Code, d + at, std::min(e - at, kSimdExtremesMaxRun), want), at);
    });
    const ExtremePlaces &all = merge.all;
    if (!skip_nan && all.first_nan >= 0) {
      *best = *other = all.first_nan;
    } else if (all.largest < 0) {
      *best = *other = 0;
    } else {
      *best = Max ? all.largest : all.smallest;
      *other = Max ? all.smallest : all.largest;
    }
  }
}

struct ExtremeKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR other;  // MIN= for MAX, MAX= for MIN
  int nan;
  JIX_VPTR subscript_other;
};

// MAX and MIN: the extreme element as a scalar of the array's type.
template <bool Max> JIX_VPTR extreme_routine(int argc, JIX_VPTR argv[], char *argk) {
  static const JIX_KW_ITEM table[] = {
      {Max ? "MIN" : "MAX", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ExtremeKw, other)},
      {"NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ExtremeKw, nan)},
      {Max ? "SUBSCRIPT_MIN" : "SUBSCRIPT_MAX", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr,
       JIX_KW_OFFSET(ExtremeKw, subscript_other)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<ExtremeKw> k;
  JIX_VPTR plain[2] = {};
  argc = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw);
  JIX_VPTR v = plain[0];
  oper_check_operand(v);
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  if (type_is_heap(v->type))
    JIX_MessageVarError(v->type == JIX_TYP_PTR ? JIX_M_NOPTR : JIX_M_NOOBJREF, v, MSG_LONGJMP);
  if (argc > 1) need_named(plain[1]);
  const JIX_MEMINT n = oper_count(v);
  const UCHAR *data = static_cast<const UCHAR *>(oper_data(v));
  JIX_MEMINT best = 0, other = 0;
  with_type_code(v->type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_v<T>)
      extremes<Max, decltype(code)::value>(reinterpret_cast<const T *>(data), n, k.kw.nan != 0,
                                           k.kw.other || k.kw.subscript_other, &best, &other);
  });
  const JIX_MEMINT size = type_size(v->type);
  sysv_c() = static_cast<JIX_LONG>(best);
  if (argc > 1) JIX_StoreScalarMEMINT(plain[1], best);
  if (k.kw.other) JIX_StoreScalar(k.kw.other, v->type, const_cast<UCHAR *>(data + other * size));
  if (k.kw.subscript_other) JIX_StoreScalarMEMINT(k.kw.subscript_other, other);
  JIX_VPTR out = JIX_Gettmp();  // numeric: the element's bytes are the whole value
  out->type = static_cast<UCHAR>(v->type);
  std::memcpy(&out->value, data + best * size, size_t(size));
  return out;
}

// The amounts of a SHIFT call, one per dimension of the array: one amount
// alone shifts the array as one vector; otherwise one per dimension, as
// separate arguments or as one vector.
std::vector<JIX_LONG64> shift_amounts(int argc, JIX_VPTR argv[], int n_dim, bool *flat) {
  std::vector<JIX_LONG64> s;
  for (int i = 1; i < argc; ++i) {
    JIX_VPTR a = argv[i];
    JIX_VPTR c = JIX_VarTypeConvert(a, JIX_TYP_LONG64);
    const auto *d = static_cast<const JIX_LONG64 *>(oper_data(c));
    s.insert(s.end(), d, d + oper_count(c));
    if (c != a) JIX_Deltmp(c);
  }
  *flat = s.size() == 1;
  if (!*flat && static_cast<int>(s.size()) != n_dim) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  return s;
}

// The shifted position of index i along a dimension of length len.
inline JIX_MEMINT rotate(JIX_MEMINT i, JIX_LONG64 amount, JIX_MEMINT len) {
  JIX_LONG64 r = (static_cast<JIX_LONG64>(i) + amount % len) % len;
  return static_cast<JIX_MEMINT>(r < 0 ? r + len : r);
}

}  // namespace

// Makes n elements of type (with the definition of structures) that were
// copied byte-wise owners of what they refer to: strings are duplicated and
// heap references counted, so that the copy and its source are freed apart.
void own_copied_elements(int type, JIX_STRUCT_DEF *sdef, void *data, JIX_MEMINT n) {
  if (type == JIX_TYP_STRING) JIX_StrDup(static_cast<JIX_STRING *>(data), n);
  if (type_is_heap(type)) JIX_HeapIncrRefCount(static_cast<JIX_HVID *>(data), n);
  if (type == JIX_TYP_STRUCT) {
    JIX_StructHeapIncrRef(sdef, static_cast<UCHAR *>(data), n);
    JIX_StructDupStrings(sdef, static_cast<UCHAR *>(data), n);
  }
}

JIX_VPTR fn_n_elements(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  JIX_MEMINT n = 0;
  if (v->type != JIX_TYP_UNDEF && !(v->flags & JIX_VAR_NULL))
    n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  if (n > 2147483647) return JIX_GettmpLong64(n);
  return JIX_GettmpLong(static_cast<JIX_LONG>(n));
}

JIX_VPTR fn_max(int argc, JIX_VPTR argv[], char *argk) { return extreme_routine<true>(argc, argv, argk); }
JIX_VPTR fn_min(int argc, JIX_VPTR argv[], char *argk) { return extreme_routine<false>(argc, argv, argk); }

JIX_VPTR fn_shift(int argc, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  if (!(v->flags & JIX_VAR_ARRAY)) {  // a scalar is its own shift
    JIX_VPTR out = JIX_Gettmp();
    JIX_VarCopy(v, out);
    return out;
  }
  const JIX_ARRAY *a = v->value.arr;
  bool flat = false;
  std::vector<JIX_LONG64> s = shift_amounts(argc, argv, a->n_dim, &flat);
  // A shift of the whole array as one vector is a shift of one dimension.
  int nd = flat ? 1 : a->n_dim;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  if (flat)
    dim[0] = a->n_elts;
  else
    std::copy(a->dim, a->dim + nd, dim);
  JIX_VPTR out = nullptr;
  JIX_STRUCT_DEF *sdef = v->type == JIX_TYP_STRUCT ? v->value.s.sdef : nullptr;
  UCHAR *dst = reinterpret_cast<UCHAR *>(JIX_VarMakeTempFromTemplate(v, v->type, sdef, &out, 0));
  const JIX_MEMINT size = a->elt_len;
  const JIX_MEMINT row = dim[0];
  const JIX_MEMINT lead = rotate(0, s[0], row);  // where source element 0 of a row lands
  JIX_MEMINT stride[JIX_MAX_ARRAY_DIM];
  stride[0] = 1;
  for (int k = 1; k < nd; ++k) stride[k] = stride[k - 1] * dim[k - 1];
  // Row by row: each source row goes, rotated, to its shifted row as two runs.
  JIX_MEMINT idx[JIX_MAX_ARRAY_DIM] = {};
  for (JIX_MEMINT first = 0; first < a->n_elts; first += row) {
    JIX_MEMINT to = 0;
    for (int k = 1; k < nd; ++k) to += rotate(idx[k], s[k], dim[k]) * stride[k];
    const UCHAR *src = a->data + first * size;
    UCHAR *d = dst + to * size;
    std::memcpy(d + lead * size, src, size_t((row - lead) * size));
    std::memcpy(d, src + (row - lead) * size, size_t(lead * size));
    for (int k = 1; k < nd; ++k) {
      if (++idx[k] < dim[k]) break;
      idx[k] = 0;
    }
  }
  own_copied_elements(v->type, sdef, dst, a->n_elts);
  return out;
}

// TRANSPOSE: a scalar comes back as a copy, never as the argument itself.
JIX_VPTR fn_transpose(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR r = JIX_transpose(argc, argv, argk);
  if (r != argv[0] || (r->flags & JIX_VAR_TEMP)) return r;
  JIX_VPTR out = JIX_Gettmp();
  JIX_VarCopy(r, out);
  return out;
}

namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_n_elements), const_cast<char *>("N_ELEMENTS"), 1, 1, JIX_SYSFUN_DEF_F_NOPROFILE, nullptr},
    {rtn_code(fn_max), const_cast<char *>("MAX"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_min), const_cast<char *>("MIN"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_shift), const_cast<char *>("SHIFT"), 2, 9, 0, nullptr},
    {rtn_code(fn_transpose), const_cast<char *>("TRANSPOSE"), 1, 2, 0, nullptr},
    {rtn_code(fn_total), const_cast<char *>("TOTAL"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_where), const_cast<char *>("WHERE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_sort), const_cast<char *>("SORT"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_histogram), const_cast<char *>("HISTOGRAM"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_reform), const_cast<char *>("REFORM"), 1, 9, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable array_routine_table() { return {g_functions, {}}; }

}  // namespace jix
