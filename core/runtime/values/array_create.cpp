// The array maker with its fill codes and the replication of one value over
// an array: per-type kernels, split over the thread pool for large arrays.
#include "runtime/values/array_create.hpp"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <type_traits>
#include <vector>

#include "files/formats/printf_translate.hpp"
#include "host/tpool.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/values/types.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

// Reports a core message with the action into errstate (null: raised).
void report(int code, int action, JIX_ERRSTATE *errstate, ...) {
  va_list args;
  va_start(args, errstate);
  issue(nullptr, code, JIX_MSG_SYSCODE_NONE, 0, action, errstate, args);
  va_end(args);
}

// ---- Index fill kernels ----------------------------------------------------

// A double truncated toward zero to a 64-bit integer and narrowed to T;
// ULONG64 takes values from 2^63 up as unsigned.
template <class T> T narrow_index(double x) {
  if constexpr (std::is_same_v<T, JIX_ULONG64>) {
    if (x >= 9223372036854775808.0 && x < 18446744073709551616.0) return static_cast<JIX_ULONG64>(x);
  }
  return static_cast<T>(truncate_toward_zero<JIX_LONG64>(x));
}

// Elements d[0..count) of the slice whose first element has index first.
template <class T> void index_fill(T *d, JIX_MEMINT count, double start, double incr, JIX_MEMINT first) {
  if constexpr (std::is_integral_v<T>) {
    // Integer steps count in the element's width and wrap.
    using U = std::make_unsigned_t<T>;
    if (incr == 1.0) {
      auto v = static_cast<U>(narrow_index<T>(start + static_cast<double>(first)));
      for (JIX_MEMINT k = 0; k < count; ++k) d[k] = static_cast<T>(static_cast<U>(v + static_cast<U>(k)));
    } else if (incr == std::trunc(incr)) {
      auto v = static_cast<U>(narrow_index<T>(start + static_cast<double>(first) * incr));
      auto step = static_cast<U>(narrow_index<T>(incr));
      for (JIX_MEMINT k = 0; k < count; ++k, v = static_cast<U>(v + step)) d[k] = static_cast<T>(v);
    } else {
      for (JIX_MEMINT k = 0; k < count; ++k) d[k] = narrow_index<T>(start + static_cast<double>(first + k) * incr);
    }
  } else if constexpr (std::is_same_v<T, float>) {
    if (incr == 1.0) {
      for (JIX_MEMINT k = 0; k < count; ++k) d[k] = static_cast<float>(start + static_cast<double>(first + k));
    } else {
      for (JIX_MEMINT k = 0; k < count; ++k) {
        auto p = static_cast<float>(static_cast<double>(static_cast<float>(first + k)) * incr);
        d[k] = static_cast<float>(start + p);
      }
    }
  } else if constexpr (std::is_same_v<T, double>) {
    if (incr == 1.0) {
      for (JIX_MEMINT k = 0; k < count; ++k) d[k] = start + static_cast<double>(first + k);
    } else {
      for (JIX_MEMINT k = 0; k < count; ++k) d[k] = start + static_cast<double>(first + k) * incr;
    }
  } else if constexpr (std::is_same_v<T, JIX_COMPLEX>) {
    for (JIX_MEMINT k = 0; k < count; ++k) {
      double i = static_cast<double>(first + k);
      float re = incr == 1.0 ? static_cast<float>(start + i)
                             : static_cast<float>(start + static_cast<float>(i * incr));
      d[k] = JIX_COMPLEX{re, 0.0f};
    }
  } else {
    static_assert(std::is_same_v<T, JIX_DCOMPLEX>);
    for (JIX_MEMINT k = 0; k < count; ++k) {
      double i = static_cast<double>(first + k);
      d[k] = JIX_DCOMPLEX{incr == 1.0 ? start + i : start + i * incr, 0.0};
    }
  }
}

// An index fill kernel: count elements at data, the first of index first.
using IndexFillKernel = void (*)(UCHAR *data, JIX_MEMINT count, double start, double incr, JIX_MEMINT first);
template <class T>
void index_fill_kernel(UCHAR *data, JIX_MEMINT count, double start, double incr, JIX_MEMINT first) {
  index_fill<T>(reinterpret_cast<T *>(data), count, start, incr, first);
}

// One thread's slice of an index fill.
struct IndexFillWork {
  IndexFillKernel kernel;
  UCHAR *data;
  double start;
  JIX_MEMINT count;
  double incr;
  JIX_MEMINT first;
};

int JIX_IndexFillWorker(void *record) {
  auto *w = static_cast<IndexFillWork *>(record);
  w->kernel(w->data, w->count, w->start, w->incr, w->first);
  return 0;
}

// Fills the numeric array data of n elements, split over the pool; false
// when type has no index kernel.
bool JIX_IndexFillSplit(int type, UCHAR *data, JIX_MEMINT n, double start, double incr,
                        const JIX_TPOOL_KW *settings) {
  JIX_MEMINT elt = 0;
  IndexFillKernel kernel = with_type_code(type, [&](auto c) -> IndexFillKernel {
    constexpr int code = decltype(c)::value;
    if constexpr (is_numeric_code_v<code>) {
      elt = sizeof(element_t<code>);
      return index_fill_kernel<element_t<code>>;
    } else {
      return nullptr;
    }
  });
  if (!kernel) return false;
  const int threads = tpool_nthreads();
  const JIX_MEMINT slice =
      threads > 1 && JIX_ThreadPoolShouldSplit(n, settings) ? JIX_ThreadPoolSliceSize(n, threads, elt) : 0;
  if (slice <= 0) {
    kernel(data, n, start, incr, 0);
    return true;
  }
  std::vector<IndexFillWork> work(static_cast<size_t>(threads));
  for (int j = 0; j < threads; ++j) {
    const JIX_MEMINT first = slice * j;
    work[static_cast<size_t>(j)] =
        IndexFillWork{kernel, data + first * elt, start, j == threads - 1 ? n - first : slice, incr, first};
  }
  JIX_ThreadPoolDoWork(JIX_IndexFillWorker, threads, work.data(), sizeof(IndexFillWork), nullptr, MSG_LONGJMP,
                       nullptr);
  return true;
}

// The STRING index fill: the text of truncate(k * increment + start) in the
// LONG default format, or the LONG64 one when the values need 64 bits.
bool string_index_fill(JIX_STRING *d, JIX_MEMINT n, double start, double incr, int action, JIX_ERRSTATE *errstate) {
  double m = std::trunc(static_cast<double>(n) * std::fabs(incr) + std::fabs(start));
  bool wide = (static_cast<JIX_ULONG64>(truncate_toward_zero<JIX_LONG64>(m)) >> 31) != 0;
  char text[64];
  for (JIX_MEMINT k = 0; k < n; ++k) {
    JIX_LONG64 v = truncate_toward_zero<JIX_LONG64>(std::trunc(static_cast<double>(k) * incr + start));
    if (wide)
      format(text, sizeof text, "%22I64d", static_cast<long long>(v));
    else
      format(text, sizeof text, "%12ld", static_cast<JIX_LONG>(v));
    if (!JIX_StrStoreErrstate(&d[k], 0, text, nullptr, action, errstate)) return false;
  }
  return true;
}

// The allocation test: 1 when a block for the array (data rounded up to 8
// bytes, plus the descriptor header) could be allocated now.
bool allocation_possible(JIX_MEMINT bytes) {
  JIX_MEMINT size = ((bytes + 7) / 8) * 8 + JIX_ARRAY_HEADER_LENGTH;
  void *probe = JIX_MemAllocQuiet(static_cast<size_t>(size));
  if (!probe) return false;
  JIX_MemFreeQuiet(probe);
  return true;
}

// The worker of every array maker. action MSG_LONGJMP with a null errstate
// raises; any other action reports into errstate and returns null.
JIX_VPTR basic_array(int type, int n_dim, JIX_MEMINT *dim, double start, double incr, int fill,
                     const JIX_TPOOL_KW *settings, int action, JIX_ERRSTATE *errstate) {
  if (!type_code_valid(type) || type == JIX_TYP_UNDEF || type == JIX_TYP_STRUCT) {
    report(JIX_M_INTERR, action, errstate, "unexpected type in JIX_BasicArray()");
    return nullptr;
  }
  if (fill < JIX_ARR_FILL_ZERO || fill > JIX_ARR_FILL_TEST) fill = JIX_ARR_FILL_ZERO;
  JIX_MEMINT elt = type_size(type);
  if (fill == JIX_ARR_FILL_TEST) {
    JIX_MEMINT n = 0, bytes = 0;
    if (!JIX_ArrayCheckDimsErrstate(n_dim, dim, elt, &n, &bytes, action, errstate)) return nullptr;
    JIX_VPTR t = JIX_GettmpErrstate(action, errstate);
    if (!t) return nullptr;
    t->type = JIX_TYP_INT;
    t->value.i = allocation_possible(bytes) ? 1 : 0;
    return t;
  }
  if (fill == JIX_ARR_FILL_INDEX && type_is_heap(type)) {
    report(type == JIX_TYP_PTR ? JIX_M_PTR_CNTMKINDEXARR : JIX_M_OBJREF_CNTMKINDEXARR, action, errstate);
    return nullptr;
  }
  JIX_VPTR t = JIX_GettmpErrstate(action, errstate);
  if (!t) return nullptr;
  JIX_ARRAY *a = JIX_MakeArrayErrstate(n_dim, dim, t, elt, 1, action, errstate);
  if (!a) {
    JIX_Freetmp(t);
    return nullptr;
  }
  t->type = static_cast<UCHAR>(type);
  if (fill == JIX_ARR_FILL_ZERO || type == JIX_TYP_STRING) std::memset(a->data, 0, static_cast<size_t>(a->arr_len));
  if (fill != JIX_ARR_FILL_INDEX) return t;
  bool ok = type == JIX_TYP_STRING ? string_index_fill(reinterpret_cast<JIX_STRING *>(a->data), a->n_elts, start,
                                                       incr, action, errstate)
                                   : JIX_IndexFillSplit(type, a->data, a->n_elts, start, incr, settings);
  if (!ok) {
    JIX_DeltmpErrstate(t, MSG_RET, nullptr);
    return nullptr;
  }
  return t;
}

// ---- Replication kernels ---------------------------------------------------

// Numeric types: the value stored count times, stride elements apart.
template <class T> void replicate_numeric(const UCHAR *src, UCHAR *dst, JIX_MEMINT stride, JIX_MEMINT count) {
  T v;
  std::memcpy(&v, src, sizeof(T));
  T *d = reinterpret_cast<T *>(dst);
  if (stride == 1) {
    for (JIX_MEMINT k = 0; k < count; ++k) d[k] = v;
  } else {
    for (JIX_MEMINT k = 0; k < count; ++k) d[k * stride] = v;
  }
}

// POINTER and OBJREF: the value's heap variable gains count references
// before the overwritten ones lose theirs, so that storing an identifier
// over itself never destroys what it names.
void replicate_heap(const UCHAR *src, UCHAR *dst, JIX_MEMINT stride, JIX_MEMINT count, bool replace) {
  JIX_HVID id;
  std::memcpy(&id, src, sizeof id);
  if (id && JIX_HeapRefCount_IsEnabled()) {
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) hv->refcount += static_cast<int32_t>(count);
  }
  auto *d = reinterpret_cast<JIX_HVID *>(dst);
  for (JIX_MEMINT k = 0; k < count; ++k) {
    if (replace) JIX_HeapDecrRefCount(&d[k * stride], 1);
    d[k * stride] = id;
  }
}

// STRING: every element a copy of the text. The text is copied first, so a
// value that is one of the destination's own elements survives the freeing.
void replicate_string(const UCHAR *src, UCHAR *dst, JIX_MEMINT stride, JIX_MEMINT count, bool replace) {
  JIX_STRING v;
  std::memcpy(&v, src, sizeof v);
  JIX_StrDup(&v, 1);
  auto *d = reinterpret_cast<JIX_STRING *>(dst);
  for (JIX_MEMINT k = 0; k < count; ++k) {
    JIX_STRING *e = &d[k * stride];
    if (replace) JIX_StrDelete(e, 1);
    *e = v;
    JIX_StrDup(e, 1);
  }
  JIX_StrDelete(&v, 1);
}

// Structures: each copy holds its own strings and one more reference to each
// heap variable the value names. With replace the element is first copied
// aside (strings and references its own), so that a value inside the
// destination survives the release of the old contents.
void replicate_struct(JIX_VPTR dst_var, const UCHAR *src, UCHAR *dst, JIX_MEMINT stride, JIX_MEMINT count,
                      bool replace, const JIX_TPOOL_KW *settings) {
  JIX_STRUCT_DEF *sdef = dst_var->value.s.sdef;
  JIX_MEMINT len = struct_def_length(sdef);
  std::vector<UCHAR> aside;
  if (replace) {
    aside.assign(src, src + len);
    JIX_StructDupStrings(sdef, aside.data(), 1);
    JIX_StructHeapIncrRef(sdef, aside.data(), 1);
    src = aside.data();
  }
  for (JIX_MEMINT k = 0; k < count; ++k) JIX_StructHeapIncrRef(sdef, const_cast<UCHAR *>(src), 1);
  if (stride == 1) {
    if (replace) {
      JIX_StructHeapDecrRef(sdef, dst, count);
      JIX_StructFreeStrings(sdef, dst, count, MSG_LONGJMP, nullptr);
    }
    tpool_run(count, len, settings, [&](JIX_MEMINT b, JIX_MEMINT e) {
      for (JIX_MEMINT k = b; k < e; ++k) std::memcpy(dst + k * len, src, static_cast<size_t>(len));
    });
    JIX_StructDupStrings(sdef, dst, count);
  } else {
    for (JIX_MEMINT k = 0; k < count; ++k) {
      UCHAR *e = dst + k * stride * len;
      if (replace) {
        JIX_StructHeapDecrRef(sdef, e, 1);
        JIX_StructFreeStrings(sdef, e, 1, MSG_LONGJMP, nullptr);
      }
      std::memcpy(e, src, static_cast<size_t>(len));
      JIX_StructDupStrings(sdef, e, 1);
    }
  }
  if (replace) {
    JIX_StructHeapDecrRef(sdef, aside.data(), 1);
    JIX_StructFreeStrings(sdef, aside.data(), 1, MSG_LONGJMP, nullptr);
  }
}

// One thread's slice of a numeric replication.
using ReplicateKernel = void (*)(const UCHAR *src, UCHAR *dst, JIX_MEMINT stride, JIX_MEMINT count);
struct ReplicateWork {
  ReplicateKernel kernel;
  const UCHAR *src;
  UCHAR *dst;
  JIX_MEMINT stride;
  JIX_MEMINT count;
};

int JIX_ReplicateWorker(void *record) {
  auto *w = static_cast<ReplicateWork *>(record);
  w->kernel(w->src, w->dst, w->stride, w->count);
  return 0;
}

// Numeric replication over the pool: slices of whole elements, each slice
// starting slice * stride elements further on.
void replicate_numeric_split(int type, const UCHAR *src, UCHAR *dst, JIX_MEMINT stride, JIX_MEMINT count,
                             const JIX_TPOOL_KW *settings) {
  JIX_MEMINT elt = 0;
  ReplicateKernel kernel = with_type_code(type, [&](auto c) -> ReplicateKernel {
    constexpr int code = decltype(c)::value;
    if constexpr (is_numeric_code_v<code>) {
      elt = sizeof(element_t<code>);
      return replicate_numeric<element_t<code>>;
    } else {
      return nullptr;
    }
  });
  if (!kernel) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected type in REPLICATE");
  const int threads = tpool_nthreads();
  const JIX_MEMINT slice = (elt <= 8 && stride * elt >= 8) ? count / threads
                                                           : JIX_ThreadPoolSliceSize(count, threads, stride * elt);
  if (slice <= 0 || threads <= 1 || !JIX_ThreadPoolShouldSplit(count, settings)) {
    kernel(src, dst, stride, count);
    return;
  }
  std::vector<ReplicateWork> work(static_cast<size_t>(threads));
  for (int j = 0; j < threads; ++j) {
    const JIX_MEMINT first = slice * j;
    work[static_cast<size_t>(j)] =
        ReplicateWork{kernel, src, dst + first * stride * elt, stride, j == threads - 1 ? count - first : slice};
  }
  JIX_ThreadPoolDoWork(JIX_ReplicateWorker, threads, work.data(), sizeof(ReplicateWork), nullptr, MSG_LONGJMP,
                       nullptr);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_BasicArrayIncr(int type, int n_dim, JIX_MEMINT *dim, double start, double increment, int fill,
                            const JIX_TPOOL_KW *settings) {
  return basic_array(type, n_dim, dim, start, increment, fill, settings, MSG_LONGJMP, nullptr);
}

JIX_VPTR JIX_BasicArray(int type, int n_dim, JIX_MEMINT *dim, int fill, const JIX_TPOOL_KW *settings) {
  return basic_array(type, n_dim, dim, 0.0, 1.0, fill, settings, MSG_LONGJMP, nullptr);
}

JIX_VPTR JIX_BasicArrayErrstate(int type, int n_dim, JIX_MEMINT *dim, int fill, const JIX_TPOOL_KW *settings,
                                int action, JIX_ERRSTATE *errstate) {
  return basic_array(type, n_dim, dim, 0.0, 1.0, fill, settings, action, errstate);
}

JIX_EXPORT char *JIX_MakeTempArray(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out) {
  JIX_VPTR t = JIX_BasicArray(type, n_dim, dim, fill, nullptr);
  *out = t;
  return (t->flags & JIX_VAR_ARRAY) ? reinterpret_cast<char *>(t->value.arr->data)
                                    : reinterpret_cast<char *>(&t->value);
}

JIX_EXPORT char *JIX_MakeTempVector(int type, JIX_MEMINT n, int fill, JIX_VPTR *out) {
  return JIX_MakeTempArray(type, 1, &n, fill, out);
}

char *JIX_MakeTempArrayErrstate(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out, int action,
                                JIX_ERRSTATE *errstate) {
  JIX_VPTR t = JIX_BasicArrayErrstate(type, n_dim, dim, fill, nullptr, action, errstate);
  *out = t;
  if (!t) return nullptr;
  return (t->flags & JIX_VAR_ARRAY) ? reinterpret_cast<char *>(t->value.arr->data)
                                    : reinterpret_cast<char *>(&t->value);
}

char *JIX_MakeTempVectorErrstate(int type, JIX_MEMINT n, int fill, JIX_VPTR *out, int action,
                                 JIX_ERRSTATE *errstate) {
  return JIX_MakeTempArrayErrstate(type, 1, &n, fill, out, action, errstate);
}

void JIX_ReplicateInto(JIX_VPTR value, UCHAR *value_data, JIX_VPTR dst, UCHAR *dst_data, int replace,
                       JIX_MEMINT stride, JIX_MEMINT count, const JIX_TPOOL_KW *settings) {
  (void)value;
  if (count <= 0) return;
  switch (dst->type) {
    case JIX_TYP_STRUCT: replicate_struct(dst, value_data, dst_data, stride, count, replace != 0, settings); return;
    case JIX_TYP_STRING: replicate_string(value_data, dst_data, stride, count, replace != 0); return;
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: replicate_heap(value_data, dst_data, stride, count, replace != 0); return;
    default: replicate_numeric_split(dst->type, value_data, dst_data, stride, count, settings);
  }
}

JIX_VPTR JIX_ReplicateValue(JIX_VPTR value, int n_dim, JIX_MEMINT *dim, const JIX_TPOOL_KW *settings) {
  if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
  if (value->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(value, MSG_LONGJMP);
  UCHAR *src = reinterpret_cast<UCHAR *>(&value->value);
  if (value->flags & JIX_VAR_ARRAY) {
    if (value->value.arr->n_elts != 1) JIX_MessageVE_NOTSCALAR(value, MSG_LONGJMP);
    src = value->value.arr->data;
  }
  JIX_VPTR t;
  UCHAR *data;
  if (value->type == JIX_TYP_STRUCT) {
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(value->value.s.sdef, n_dim, dim, &t, 0));
  } else {
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(value->type, n_dim, dim, JIX_ARR_FILL_NONE, &t));
    t->flags |= value->flags & JIX_VAR_BOOLEAN;
  }
  JIX_ReplicateInto(value, src, t, data, 0, 1, t->value.arr->n_elts, settings);
  return t;
}

}  // extern "C"
