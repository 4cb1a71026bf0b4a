// Gather and scatter kernels and the gather driver. The typed kernels move
// whole elements of 1, 2, 4, 8 or 16 bytes: kernels are stamped out per
// (index C type, element width), so LONG and FLOAT elements share one, as do
// DOUBLE, COMPLEX, LONG64 and ULONG64.
#include "viz/gather.hpp"

#include <cstring>
#include <vector>

#include "compiler/interp/frame.hpp"
#include "runtime/values/types.hpp"
#include "runtime/structs/struct.hpp"

namespace jix {

namespace {

// An element of W bytes, copied whole.
template <size_t W> struct Bytes { unsigned char b[W]; };

// Reads the array block directly, so the index must be an array; check_index_variable establishes
// that before the driver picks a kernel.
template <class I> const I *index_data(JIX_VPTR index) {
  return reinterpret_cast<const I *>(index->value.arr->data);
}

// Typed gather: result[k] = source[index[k]] for k in [start, start + count).
template <class I, size_t W>
void gather_typed(JIX_VPTR, UCHAR *src_data, JIX_MEMINT, JIX_VPTR index, JIX_MEMINT start, JIX_MEMINT count,
                  int clip, JIX_MEMINT n, int strict, UCHAR *result, int *error) {
  using E = Bytes<W>;
  const I *idx = index_data<I>(index);
  // Elements travel as plain bytes and are never interpreted, so a FLOAT NaN keeps its exact bit
  // pattern.
  const E *src = reinterpret_cast<const E *>(src_data);
  E *dst = reinterpret_cast<E *>(result);
  const JIX_MEMINT end = start + count;
  if (!clip) {
    // With clip off no index is compared with n, so the caller must pass only positions that lie
    // inside the source.
    for (JIX_MEMINT k = start; k < end; ++k) dst[k] = src[index_trusted(idx[k])];
    return;
  }
  JIX_MEMINT i;
  if (strict) {
    for (JIX_MEMINT k = start; k < end; ++k) {
      // A bad index only sets the flag and ends this slice. The kernel may be running on a pool
      // thread, so raising the message is left to JIX_SubscriptGather.
      if (!index_bounded(idx[k], n, &i)) {
        *error = 1;
        return;
      }
      dst[k] = src[i];
    }
    return;
  }
  for (JIX_MEMINT k = start; k < end; ++k) {
    // The result of index_bounded is ignored on purpose: without strict, the position it stores in
    // i is used even for an index outside the source.
    index_bounded(idx[k], n, &i);
    dst[k] = src[i];
  }
}

// Typed scatter: target[index[k]] = source[k] (or source[0]) in index order.
template <class I, size_t W>
void scatter_typed(JIX_VPTR, UCHAR *dst_data, JIX_MEMINT, JIX_VPTR index, JIX_MEMINT count, int clip, JIX_MEMINT n,
                   int strict, UCHAR *src_data, int scalar_src, int *error) {
  using E = Bytes<W>;
  const I *idx = index_data<I>(index);
  const E *src = reinterpret_cast<const E *>(src_data);
  E *dst = reinterpret_cast<E *>(dst_data);
  // A step of 0 makes each pass read source[0] again, which spreads a scalar over all the indexed
  // positions without a second loop.
  const JIX_MEMINT step = scalar_src ? 0 : 1;
  if (!clip) {
    for (JIX_MEMINT k = 0; k < count; ++k) dst[index_trusted(idx[k])] = src[k * step];
    return;
  }
  JIX_MEMINT i;
  // Index order matters when an index repeats, because the last write wins: index [2, 2] with
  // source [5, 7] leaves 7 in target[2]. On a strict failure the elements stored before the bad
  // index stay changed.
  for (JIX_MEMINT k = 0; k < count; ++k) {
    // index_bounded must stand first in the condition, since it is what sets i. Testing strict
    // first would skip the call when strict is off and leave i unset for the store below.
    if (!index_bounded(idx[k], n, &i) && strict) {
      *error = 1;
      return;
    }
    dst[i] = src[k * step];
  }
}

// Width of the elements that the typed kernels move; 0 for the types left to
// the generic kernels (STRING, STRUCT, PTR, OBJREF).
constexpr int typed_width(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_ULONG: return 4;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 8;
    case JIX_TYP_DCOMPLEX: return 16;
    default: return 0;
  }
}

// Width 0 gives null rather than the generic kernel, so that gather_kernel_for can tell from the
// entry whether a typed kernel exists.
template <class I> constexpr JIX_SUBSCR_GATHER_KERNEL gather_for_width(int w) {
  switch (w) {
    case 1: return &gather_typed<I, 1>;
    case 2: return &gather_typed<I, 2>;
    case 4: return &gather_typed<I, 4>;
    case 8: return &gather_typed<I, 8>;
    case 16: return &gather_typed<I, 16>;
    default: return nullptr;
  }
}

// Scatter callers need no typed flag, so here the generic kernel sits in the table itself and an
// entry can be called without a null test.
template <class I> constexpr JIX_SUBSCR_SCATTER_KERNEL scatter_for_width(int w) {
  switch (w) {
    case 1: return &scatter_typed<I, 1>;
    case 2: return &scatter_typed<I, 2>;
    case 4: return &scatter_typed<I, 4>;
    case 8: return &scatter_typed<I, 8>;
    case 16: return &scatter_typed<I, 16>;
    default: return &JIX_SubscriptScatterAny;
  }
}

// Stamps a table: entry [it - 1][et - 1] = pick<index C type>(width of et),
// or fallback for index types without a direct reading.
template <class K, template <class> class Pick>
constexpr std::array<std::array<K, JIX_MAX_TYPE>, JIX_MAX_TYPE> make_table(K fallback) {
  std::array<std::array<K, JIX_MAX_TYPE>, JIX_MAX_TYPE> t{};
  for (int it = 1; it <= JIX_MAX_TYPE; ++it) {
    for (int et = 1; et <= JIX_MAX_TYPE; ++et) {
      // The entry depends on the element type only through its width. For a LONG index, FLOAT and
      // ULONG elements both have width 4 and so both get the kernel for <JIX_LONG, 4>.
      const int w = typed_width(et);
      K k = fallback;
      switch (it) {
        case JIX_TYP_BYTE: k = Pick<UCHAR>::get(w, fallback); break;
        case JIX_TYP_INT: k = Pick<JIX_INT>::get(w, fallback); break;
        case JIX_TYP_LONG: k = Pick<JIX_LONG>::get(w, fallback); break;
        case JIX_TYP_FLOAT: k = Pick<float>::get(w, fallback); break;
        case JIX_TYP_DOUBLE: k = Pick<double>::get(w, fallback); break;
        case JIX_TYP_UINT: k = Pick<JIX_UINT>::get(w, fallback); break;
        case JIX_TYP_ULONG: k = Pick<JIX_ULONG>::get(w, fallback); break;
        case JIX_TYP_LONG64: k = Pick<JIX_LONG64>::get(w, fallback); break;
        case JIX_TYP_ULONG64: k = Pick<JIX_ULONG64>::get(w, fallback); break;
        default: break;
      }
      t[it - 1][et - 1] = k;
    }
  }
  return t;
}

template <class I> struct PickGather {
  static constexpr JIX_SUBSCR_GATHER_KERNEL get(int w, JIX_SUBSCR_GATHER_KERNEL) { return gather_for_width<I>(w); }
};
template <class I> struct PickScatter {
  static constexpr JIX_SUBSCR_SCATTER_KERNEL get(int w, JIX_SUBSCR_SCATTER_KERNEL) {
    return scatter_for_width<I>(w);
  }
};

// Releases what count elements at data own.
void release_elements(int type, JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT count) {
  // Numeric elements own nothing and fall through to the default. The caller overwrites the
  // released elements straight away, so they are not reset here.
  switch (type) {
    case JIX_TYP_STRING: JIX_StrDelete(reinterpret_cast<JIX_STRING *>(data), count); break;
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: JIX_HeapDecrRefCount(reinterpret_cast<JIX_HVID *>(data), count); break;
    case JIX_TYP_STRUCT:
      // A structure can hold heap identifiers and strings side by side in its fields, so both
      // kinds have to be released.
      JIX_StructHeapDecrRef(sdef, data, count);
      JIX_StructFreeStrings(sdef, data, count, MSG_LONGJMP, nullptr);
      break;
    default: break;
  }
}

// The index's elements as LONG64, read by the index rule of their type.
// A ULONG64 index with clip on is bounded here (clip then cleared).
void direct_index_to_long64(JIX_VPTR index, JIX_LONG64 *dst, JIX_MEMINT n, int *clip, int strict, int *error) {
  const JIX_MEMINT m = index->value.arr->n_elts;
  with_index_type(index->type, [&](auto tag) {
    using I = decltype(tag);
    const I *src = index_data<I>(index);
    if constexpr (std::is_same_v<I, JIX_ULONG64>) {
      // Bounding has to happen while the value is still unsigned: 2^63 or more would turn negative
      // as LONG64 and no longer look like a large index. Clearing clip tells the caller that the
      // positions in dst need no second check.
      if (*clip) {
        *clip = 0;
        for (JIX_MEMINT e = 0; e < m; ++e) {
          JIX_MEMINT v;
          if (!index_bounded(src[e], n, &v) && strict) {
            *error = 1;
            return;
          }
          dst[e] = v;
        }
        return;
      }
    }
    if constexpr (std::is_floating_point_v<I>) {
      constexpr I kTwo63 = I(9223372036854775808.0);
      // Both comparisons are false for NaN, so it takes the -1 branch and the cast never sees a
      // value it cannot represent. Fractions are cut toward zero: 2.9 gives 2, -0.5 gives 0, and
      // 1e20 gives -1.
      for (JIX_MEMINT e = 0; e < m; ++e)  // values that do not fit read as below 0
        dst[e] = (src[e] > -kTwo63 && src[e] < kTwo63) ? static_cast<JIX_LONG64>(src[e]) : -1;
    } else {
      // ULONG64 gets here only with clip off; the other integer types are bounded afterwards by
      // the caller if clip is still set.
      for (JIX_MEMINT e = 0; e < m; ++e) dst[e] = static_cast<JIX_LONG64>(src[e]);
    }
  });
}

int gather_work(void *record) { return JIX_SubscriptGatherWorker(static_cast<JIX_SUBSCR_SLICE *>(record)); }

constexpr int kStackSlices = 8;

}  // namespace

// This must name the same types that own_copied_elements and release_elements handle. A type
// missing here would take the plain memmove path in store_elements, leaving two elements sharing
// one string or one uncounted reference.
bool has_resources(int type) { return type == JIX_TYP_STRING || type == JIX_TYP_STRUCT || type_is_heap(type); }

const GatherTable JIX_SubscriptGatherTable = make_table<JIX_SUBSCR_GATHER_KERNEL, PickGather>(nullptr);
const ScatterTable JIX_SubscriptScatterTable =
    make_table<JIX_SUBSCR_SCATTER_KERNEL, PickScatter>(&JIX_SubscriptScatterAny);

// Both type codes must be 1 or more, as the table starts at code 1; the gather driver rejects
// UNDEF operands before it calls this.
JIX_SUBSCR_GATHER_KERNEL gather_kernel_for(int index_type, int elt_type, bool *typed) {
  JIX_SUBSCR_GATHER_KERNEL k = JIX_SubscriptGatherTable[index_type - 1][elt_type - 1];
  *typed = k != nullptr;
  return k ? k : &JIX_SubscriptGatherAny;
}

JIX_SUBSCR_SCATTER_KERNEL scatter_kernel_for(int index_type, int elt_type) {
  return JIX_SubscriptScatterTable[index_type - 1][elt_type - 1];
}

// Turns bytewise copies into independent elements: until this runs, a copied string descriptor
// still points at the source's text. A count of 0 is normal, for instance when the first index of
// a strict gather fails.
void own_copied_elements(int type, JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT count) {
  if (count <= 0) return;
  switch (type) {
    case JIX_TYP_STRING: JIX_StrDup(reinterpret_cast<JIX_STRING *>(data), count); break;
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(data), count); break;
    case JIX_TYP_STRUCT:
      JIX_StructHeapIncrRef(sdef, data, count);
      JIX_StructDupStrings(sdef, data, count);
      break;
    default: break;
  }
}

void store_elements(int type, JIX_STRUCT_DEF *sdef, JIX_MEMINT elt_len, UCHAR *dst, const UCHAR *src,
                    JIX_MEMINT count) {
  const auto bytes = static_cast<size_t>(elt_len * count);
  if (!has_resources(type)) {
    // Source and target may overlap, which memmove allows and memcpy does not.
    std::memmove(dst, src, bytes);
    return;
  }
  // The new elements are copied aside and given their resources before the
  // replaced ones release theirs: source and target may be the same elements.
  alignas(16) UCHAR small[64];
  std::vector<UCHAR> large;
  UCHAR *copy = small;
  if (bytes > sizeof small) {
    large.resize(bytes);
    copy = large.data();
  }
  std::memcpy(copy, src, bytes);
  // Taking before releasing keeps a self-assignment alive. For a heap variable with one reference
  // stored onto itself, the count goes 1, 2, 1; in the other order it would reach 0 and the
  // variable would be lost before the copy took hold.
  own_copied_elements(type, sdef, copy, count);
  release_elements(type, sdef, dst, count);
  std::memcpy(dst, copy, bytes);
}

VarData var_data(JIX_VPTR v) {
  if (v->flags & JIX_VAR_ARRAY) {
    JIX_ARRAY *a = v->value.arr;
    return {a->data, a->n_elts, a->elt_len};
  }
  // A scalar is presented as an array of one element whose data is the variable's own value field,
  // so the pointer holds only while v itself exists.
  return {reinterpret_cast<UCHAR *>(&v->value), 1, type_size(v->type)};
}

void check_index_variable(JIX_VPTR index) {
  if ((index->flags & JIX_VAR_FILE) || !type_is_simple(index->type)) JIX_VarEnsureSimple(index);
  if (index->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(index, MSG_LONGJMP);
  // The kernels read value.arr without testing the flags, so a scalar index has to be stopped
  // here.
  if (!(index->flags & JIX_VAR_ARRAY)) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "subscript index is not an array");
}

uint32_t executing_compile_options() {
  // The routine of the current frame: calls, returns and every unwind
  // (CATCH, RETALL, .RETURN) keep the current frame right.
  const JIX_FRAME *f = frame_store::g_current;
  // Outside any routine there are no options to report, and 0 means none are set.
  return f && f->routine ? f->routine->flags : 0;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Yields the index as LONG64 positions, either the index itself or a new temporary, so callers
// must compare the two before deleting. Types without a direct reading go through the general
// conversion. On a strict failure error is set and the partly filled temporary is still returned
// for the caller to delete.
JIX_VPTR JIX_SubscriptIndexToLong64(JIX_VPTR index, JIX_MEMINT n, int *clip, int strict, int *error) {
  if (index->type == JIX_TYP_LONG64) return index;
  if (!index_type_is_direct(index->type)) return JIX_VarTypeConvert(index, JIX_TYP_LONG64);
  JIX_VPTR t = nullptr;
  auto *dst = reinterpret_cast<JIX_LONG64 *>(JIX_VarMakeTempFromTemplate(index, JIX_TYP_LONG64, nullptr, &t, 0));
  direct_index_to_long64(index, dst, n, clip, strict, error);
  return t;
}

void JIX_SubscriptGatherAny(JIX_VPTR src, UCHAR *src_data, JIX_MEMINT elt_len, JIX_VPTR index, JIX_MEMINT start,
                            JIX_MEMINT count, int clip, JIX_MEMINT n, int strict, UCHAR *result, int *error) {
  // A local copy, because the conversion may clear it once it has bounded the positions itself.
  int c = clip;
  JIX_VPTR l64 = JIX_SubscriptIndexToLong64(index, n, &c, strict, error);
  JIX_MEMINT done = 0;
  if (!*error) {
    const JIX_LONG64 *idx = index_data<JIX_LONG64>(l64);
    const auto len = static_cast<size_t>(elt_len);
    for (JIX_MEMINT k = start, end = start + count; k < end; ++k, ++done) {
      JIX_MEMINT i = idx[k];
      if (c && !index_bounded(idx[k], n, &i) && strict) {
        *error = 1;
        break;
      }
      std::memcpy(result + k * elt_len, src_data + i * elt_len, len);
    }
    // Only the elements actually copied get resources of their own. This is needed after a strict
    // failure too: the driver then deletes the result, which must not free strings that still
    // belong to the source.
    own_copied_elements(src->type, var_sdef(src), result + start * elt_len, done);
  }
  if (l64 != index) JIX_Deltmp(l64);
}

void JIX_SubscriptScatterAny(JIX_VPTR dst, UCHAR *dst_data, JIX_MEMINT elt_len, JIX_VPTR index, JIX_MEMINT count,
                             int clip, JIX_MEMINT n, int strict, UCHAR *src_data, int scalar_src, int *error) {
  int c = clip;
  JIX_VPTR l64 = JIX_SubscriptIndexToLong64(index, n, &c, strict, error);
  if (!*error) {
    const JIX_LONG64 *idx = index_data<JIX_LONG64>(l64);
    JIX_STRUCT_DEF *sdef = var_sdef(dst);
    const JIX_MEMINT step = scalar_src ? 0 : elt_len;
    for (JIX_MEMINT k = 0; k < count; ++k) {
      JIX_MEMINT i = idx[k];
      if (c && !index_bounded(idx[k], n, &i) && strict) {
        *error = 1;
        break;
      }
      // Storing one element at a time keeps repeated indices right: the second store to a position
      // releases what the first one put there.
      store_elements(dst->type, sdef, elt_len, dst_data + i * elt_len, src_data + k * step, 1);
    }
    // Set even when the loop stopped early, since earlier passes may already have stored strings
    // that the target must free later.
    if (dst->type == JIX_TYP_STRING) dst->flags |= JIX_VAR_DYNAMIC;
  }
  if (l64 != index) JIX_Deltmp(l64);
}

int JIX_SubscriptGatherWorker(JIX_SUBSCR_SLICE *s) {
  // Each slice has its own error field, so threads never write to a shared flag.
  s->kernel(s->src, s->src_data, s->elt_len, s->index, s->start, s->count, s->clip, s->n, s->strict, s->result,
            &s->error);
  return 0;
}

// The result takes its shape from the index and its type from src. A temporary src is consumed,
// while a temporary index is deleted only when free_index is set, so a caller can use it again.
JIX_VPTR JIX_SubscriptGather(JIX_VPTR src, JIX_VPTR index, int clip, int free_index) {
  check_index_variable(index);
  if (src->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(src, MSG_LONGJMP);
  if (src->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(src, MSG_LONGJMP);  // its data is on a file

  const VarData s = var_data(src);
  JIX_VPTR result = nullptr;
  auto *rdata = reinterpret_cast<UCHAR *>(JIX_VarMakeTempFromTemplate(index, src->type, var_sdef(src), &result, 0));
  if (src->type == JIX_TYP_BYTE && (src->flags & JIX_VAR_BOOLEAN)) result->flags |= JIX_VAR_BOOLEAN;

  bool typed = false;
  JIX_SUBSCR_GATHER_KERNEL kernel = gather_kernel_for(index->type, src->type, &typed);
  const JIX_MEMINT m = index->value.arr->n_elts;
  const int strict = strict_array_subscripts();
  const int threads = JIX_ThreadPoolNThreads();
  JIX_MEMINT slice = 0;
  // Only typed kernels are split. The generic one converts the whole index on each call, so every
  // slice would repeat that work.
  if (typed && threads > 1 && JIX_ThreadPoolShouldSplit(m, nullptr))
    slice = JIX_ThreadPoolSliceSize(m, threads, s.elt_len);

  int error = 0;
  if (slice > 0) {
    JIX_SUBSCR_SLICE local[kStackSlices];
    JIX_VPTR hold = nullptr;
    // Up to 8 slices live in the stack array; with more threads the records come from a temporary
    // that hold keeps until the work is done.
    auto *slices = reinterpret_cast<JIX_SUBSCR_SLICE *>(JIX_GetScratchOnThreshold(
        reinterpret_cast<char *>(local), kStackSlices, threads, sizeof(JIX_SUBSCR_SLICE), &hold));
    for (int i = 0; i < threads; ++i) {
      const JIX_MEMINT begin = slice * i;
      // All slices share the same result pointer because kernels address it by absolute position.
      // The last slice takes what remains: with m = 1000, 4 threads and a slice of 256, the starts
      // are 0, 256, 512 and 768, and the last count is 232.
      slices[i] =
          JIX_SUBSCR_SLICE{kernel, src, s.data, s.elt_len, index, begin, i == threads - 1 ? m - begin : slice,
                           clip,   s.n, strict, rdata,     0};
    }
    JIX_ThreadPoolDoWork(&gather_work, threads, slices, sizeof(JIX_SUBSCR_SLICE), nullptr, MSG_LONGJMP, nullptr);
    for (int i = 0; i < threads; ++i) error |= slices[i].error;
    if (hold) JIX_Deltmp(hold);
  } else {
    kernel(src, s.data, s.elt_len, index, 0, m, clip, s.n, strict, rdata, &error);
  }
  // Must come before the error branch, so that deleting a failed string result also frees the
  // strings already copied into it.
  if (result->type == JIX_TYP_STRING) result->flags |= JIX_VAR_DYNAMIC;

  if (error) {
    // The message jumps out of this function, so the result has to be deleted first.
    JIX_Deltmp(result);
    JIX_Message(JIX_M_ILLGL_ARRSUBS, MSG_LONGJMP, JIX_VarName(src));
  }
  // The operands go last: the kernels read through pointers into src, and the error message needs
  // its name.
  if (src->flags & JIX_VAR_TEMP) JIX_Deltmp(src);
  if (free_index && (index->flags & JIX_VAR_TEMP)) JIX_Deltmp(index);
  return result;
}

}  // extern "C"
