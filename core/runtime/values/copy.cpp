// Whole-variable copy and move, the store of scalars, and ++ / -- over every
// numeric type (whole variables, index lists and byte offsets).
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "jix_export.h"
#include "export/jix_oper.h"
#include "runtime/values/convert.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "viz/convert.hpp"
#include "viz/gather.hpp"

namespace jix {
namespace {

constexpr UCHAR kNotCopied = JIX_VAR_READONLY | JIX_VAR_TEMP;

void *data_of(JIX_VPTR v) { return var_is_array(v) ? static_cast<void *>(v->value.arr->data) : &v->value; }

// A destination that must not be overwritten: read-only, or a temporary that
// owns memory (a fresh temporary may receive a value).
void check_writable(JIX_VPTR dst) {
  bool owning_temp = (dst->flags & JIX_VAR_TEMP) && (dst->flags & JIX_VAR_DYNAMIC);
  if ((dst->flags & JIX_VAR_READONLY) || owning_temp) JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, dst, MSG_LONGJMP);
}

// One more reference for each nonzero identifier of ids[0..n-1].
void add_heap_refs(JIX_HVID *ids, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (ids[i]) JIX_HeapIncrRefCount(ids + i, 1);
}

// dst gets its own copy of what src owns (src keeps its value).
void duplicate_owned(JIX_VPTR src, JIX_VPTR dst) {
  if (!(src->flags & JIX_VAR_DYNAMIC)) return;
  if (src->flags & JIX_VAR_FILE) {
    auto *a = static_cast<JIX_ARRAY *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_ARRAY), "Copying file var"));
    *a = *src->value.arr;
    a->free_cb = nullptr;
    dst->value.arr = a;
    return;
  }
  if (var_is_array(src)) {
    const JIX_ARRAY *s = src->value.arr;
    dst->value.arr = nullptr;
    JIX_ARRAY *a = JIX_MakeArray(s->n_dim, const_cast<JIX_MEMINT *>(s->dim), dst, s->elt_len);
    std::memcpy(a->data, s->data, static_cast<size_t>(s->arr_len));
    if (src->type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(a->data), a->n_elts);
    if (src->type == JIX_TYP_STRUCT) {
      JIX_STRUCT_DEF *sdef = dst->value.s.sdef;
      struct_def_add_ref(sdef);
      JIX_StructHeapIncrRef(sdef, a->data, a->n_elts);
      JIX_StructDupStrings(sdef, a->data, a->n_elts);
    }
    return;
  }
  if (src->type == JIX_TYP_STRING) JIX_StrDup(&dst->value.str, 1);
}

// Releases the old value of a destination that was set aside while the new
// value went in.
void release_set_aside(JIX_VARIABLE &old) {
  old.flags &= static_cast<UCHAR>(~kNotCopied);
  JIX_Delvar(&old);
}

// ---- Increment kernels -------------------------------------------------------

// One element changed by one in the direction.
template <bool Up, class T> inline void step(T &x) {
  if constexpr (is_complex_v<T>) {
    x.r += Up ? 1 : -1;
  } else if constexpr (std::is_floating_point_v<T>) {
    x += Up ? T(1) : T(-1);
  } else {
    using U = std::make_unsigned_t<T>;  // wrap-around at the type's width
    x = static_cast<T>(static_cast<U>(static_cast<U>(x) + (Up ? U(1) : static_cast<U>(-1))));
  }
}

template <bool Up, class T> void incr_kernel(const void *, void *data, JIX_MEMINT n) {
  T *d = static_cast<T *>(data);
  for (JIX_MEMINT i = 0; i < n; ++i) step<Up>(d[i]);
}

using IncrKernel = void (*)(const void *source, void *data, JIX_MEMINT n);

template <bool Up, std::size_t... Code>
constexpr std::array<IncrKernel, JIX_NUM_TYPES> make_incr_table(std::index_sequence<Code...>) {
  return {[] {
    using T = element_t<static_cast<int>(Code)>;
    if constexpr (is_numeric_code_v<static_cast<int>(Code)>)
      return &incr_kernel<Up, T>;
    else
      return IncrKernel{nullptr};
  }()...};
}

constexpr auto kIncrUp = make_incr_table<true>(std::make_index_sequence<JIX_NUM_TYPES>{});
constexpr auto kIncrDown = make_incr_table<false>(std::make_index_sequence<JIX_NUM_TYPES>{});

IncrKernel incr_kernel_for(int type, bool up) {
  if (!type_code_valid(type)) return nullptr;
  return (up ? kIncrUp : kIncrDown)[static_cast<size_t>(type)];
}

// The message of a variable whose type has no increment.
void refuse_increment(JIX_VPTR v) {
  static constexpr int kMsg[JIX_NUM_TYPES] = {
      JIX_M_UNDEFVAR, 0, 0, 0, 0, 0, 0, JIX_M_NOSTRING, JIX_M_NOSTRUCT, 0, JIX_M_NOPTR, JIX_M_NOOBJREF, 0, 0, 0, 0};
  int code = type_code_valid(v->type) ? kMsg[v->type] : 0;
  if (code == 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad type code in increment");
  JIX_MessageVarError(code, v, MSG_LONGJMP);
}

// ---- Subscripted increments ----------------------------------------------------

// Index types that the subscript kernels read directly: the real numeric ones.
template <int Code> inline constexpr bool is_index_code = is_numeric_code_v<Code> && !is_complex_v<element_t<Code>>;

// Element index j of idx as a signed value (unsigned types zero-extended,
// floating values truncated toward zero, NaN and out of range -2^63).
template <class I> inline JIX_LONG64 read_index(const I &v) {
  if constexpr (std::is_floating_point_v<I>)
    return truncate_toward_zero<JIX_LONG64>(v);
  else
    return static_cast<JIX_LONG64>(v);
}

template <bool Up, class I, class T>
void subscript_kernel(void *data, const void *index, bool offset_mode, JIX_MEMINT m, bool clip, JIX_MEMINT max,
                      bool strict, bool *error) {
  T *d = static_cast<T *>(data);
  const I *idx = static_cast<const I *>(index);
  constexpr bool lower_applies = std::is_signed_v<I> || std::is_floating_point_v<I>;
  if (offset_mode) {
    for (JIX_MEMINT j = 0; j < m; ++j) step<Up>(d[static_cast<JIX_ULONG64>(read_index(idx[j])) / sizeof(T)]);
    return;
  }
  if (!clip) {
    for (JIX_MEMINT j = 0; j < m; ++j) step<Up>(d[read_index(idx[j])]);
    return;
  }
  for (JIX_MEMINT j = 0; j < m; ++j) {
    JIX_LONG64 k = read_index(idx[j]);
    if constexpr (lower_applies) {
      if (k < 0) {
        if (strict) {
          *error = true;
          return;
        }
        k = 0;
      }
    }
    // Unsigned indices compare as unsigned: 2^63 and above are past the end.
    if (static_cast<JIX_ULONG64>(k) > static_cast<JIX_ULONG64>(max)) {
      if (strict) {
        *error = true;
        return;
      }
      k = max;
    }
    step<Up>(d[k]);
  }
}

// Runs the subscript kernel for (index type, data type), both known numeric.
void run_subscript_kernel(int index_type, int data_type, bool up, void *data, const void *index, bool offset_mode,
                          JIX_MEMINT m, bool clip, JIX_MEMINT max, bool strict, bool *error) {
  with_type_code(index_type, [&](auto ic) {
    with_type_code(data_type, [&](auto dc) {
      using I = element_t<decltype(ic)::value>;
      using T = element_t<decltype(dc)::value>;
      if constexpr (is_index_code<decltype(ic)::value> && is_numeric_code_v<decltype(dc)::value>) {
        (up ? subscript_kernel<true, I, T> : subscript_kernel<false, I, T>)(data, index, offset_mode, m, clip, max,
                                                                            strict, error);
      } else {
        JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "No subscript increment kernel for this pair");
      }
    });
  });
}

}  // namespace

// The increment with the strict flag given (JIX_VarIncrementSubscript reads
// it from the executing routine).
void increment_subscript(JIX_VPTR v, JIX_VPTR index, int clip, int up, bool strict) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVarError(JIX_M_UNDEFVAR, v, MSG_LONGJMP);
  if (index->type == JIX_TYP_UNDEF) JIX_MessageVarError(JIX_M_UNDEFVAR, index, MSG_LONGJMP);
  if ((index->flags & JIX_VAR_FILE) || !type_is_simple(index->type)) JIX_VarEnsureSimple(index);
  if (!incr_kernel_for(v->type, up != 0)) refuse_increment(v);
  JIX_VPTR idx = index;
  bool direct = with_type_code(index->type, [](auto c) { return is_index_code<decltype(c)::value>; });
  if (!direct) idx = type_convert(index, JIX_TYP_LONG64, nullptr);
  bool error = false;
  run_subscript_kernel(idx->type, v->type, up != 0, data_of(v), data_of(idx), false, var_count(idx), clip != 0,
                       var_count(v) - 1, strict, &error);
  if (idx != index && (idx->flags & JIX_VAR_TEMP)) JIX_Deltmp(idx);
  if (error) JIX_MessageVarError(JIX_M_ILLGL_ARRSUBS, v, MSG_LONGJMP);
}

// JIX_VarCopy, which with move_temp unset copies a temporary source too,
// leaving it as it was.
void var_copy(JIX_VPTR src, JIX_VPTR dst, bool move_temp) {
  if (src == dst) return;
  if (src->type == JIX_TYP_UNDEF && !(src->flags & JIX_VAR_NULL))
    JIX_MessageVarError(JIX_M_UNDEFVAR, src, MSG_LONGJMP);
  // Refuse before anything changes, so that no reference is taken for a copy
  // that does not happen.
  check_writable(dst);
  const bool src_temp = move_temp && (src->flags & JIX_VAR_TEMP) != 0;
  JIX_VARIABLE value = *src;
  value.flags2 = 0;
  value.flags = static_cast<UCHAR>((src->flags & ~kNotCopied) | (dst->flags & JIX_VAR_TEMP));
  if (!src_temp) {
    // A failure here leaves dst as it was.
    duplicate_owned(src, &value);
    if (type_is_heap(src->type)) add_heap_refs(static_cast<JIX_HVID *>(data_of(src)), var_count(src));
  }
  // src may live inside dst's old value (p = *p): the old value goes only
  // once the new one is complete.
  JIX_VARIABLE old = *dst;
  *dst = value;
  if (src_temp) JIX_Freetmp(src);  // a move: the value now belongs to dst
  release_set_aside(old);
}

void copy_keeping_source(JIX_VPTR src, JIX_VPTR dst) { var_copy(src, dst, false); }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_EXPORT void JIX_VarCopy(JIX_VPTR src, JIX_VPTR dst) { var_copy(src, dst, true); }

JIX_EXPORT void JIX_VarCopy_strip(JIX_VPTR src, JIX_VPTR dst, int steal) {
  if (src == dst) return;
  if (src->type == JIX_TYP_UNDEF) JIX_MessageVarError(JIX_M_UNDEFVAR, src, MSG_LONGJMP);
  // The old value of a read-only variable or of a temporary that owns memory
  // is not this routine's to free.
  check_writable(dst);
  // The destination's temporary mark belongs to its pool node, not to its
  // value. Its old value is set aside, as src may live inside it, and
  // released after the move or copy.
  const UCHAR dst_temp = dst->flags & JIX_VAR_TEMP;
  JIX_VARIABLE old = *dst;
  *dst = JIX_VARIABLE{};
  dst->flags = dst_temp;
  try {
    if (src->flags & JIX_VAR_TEMP) {
      dst->type = src->type;
      dst->value = src->value;
      dst->flags = static_cast<UCHAR>((src->flags & ~kNotCopied) | dst_temp);
      src->type = JIX_TYP_UNDEF;
      src->flags = JIX_VAR_TEMP;
      std::memset(&src->value, 0, sizeof src->value);
    } else if (steal && !(src->flags & JIX_VAR_READONLY)) {
      dst->type = src->type;
      dst->value = src->value;
      dst->flags = static_cast<UCHAR>(src->flags | dst_temp);
      src->type = JIX_TYP_UNDEF;
      src->flags = 0;
      std::memset(&src->value, 0, sizeof src->value);
    } else {
      JIX_VarCopy(src, dst);
    }
  } catch (...) {
    *dst = old;  // only the copy can fail, and it left dst empty
    throw;
  }
  release_set_aside(old);
}

JIX_EXPORT void JIX_StoreScalar(JIX_VPTR dst, int type, void *address) {
  if (dst->flags & kNotCopied) JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, dst, MSG_LONGJMP);
  if (!type_code_valid(type) || type == JIX_TYP_UNDEF || type == JIX_TYP_STRUCT)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad type code in JIX_StoreScalar");
  // The address may lie inside dst's old value, which therefore goes only
  // after the new value is made.
  JIX_VARIABLE value{};
  std::memcpy(&value.value, address, static_cast<size_t>(type_size(type)));
  value.type = static_cast<UCHAR>(type);
  if (type == JIX_TYP_STRING) {
    JIX_StrDup(&value.value.str, 1);
    value.flags = JIX_VAR_DYNAMIC;
  } else if (type_is_heap(type)) {
    add_heap_refs(&value.value.hvid, 1);
  }
  JIX_VARIABLE old = *dst;
  *dst = value;
  release_set_aside(old);
}

JIX_EXPORT void JIX_StoreScalarZero(JIX_VPTR dst, int type) {
  JIX_ALLTYPES zero;
  std::memset(&zero, 0, sizeof zero);
  JIX_StoreScalar(dst, type, &zero);
}

JIX_EXPORT void JIX_StoreScalarMEMINT(JIX_VPTR dst, JIX_MEMINT v) {
  if (v >= 0 && v <= 2147483647) {
    JIX_LONG l = static_cast<JIX_LONG>(v);
    JIX_StoreScalar(dst, JIX_TYP_LONG, &l);
  } else {
    JIX_StoreScalar(dst, JIX_TYP_LONG64, &v);
  }
}

JIX_EXPORT void JIX_StoreScalarFILEINT(JIX_VPTR dst, JIX_FILEINT v) { JIX_StoreScalarMEMINT(dst, v); }

JIX_EXPORT void JIX_StoreScalarFromPtr(JIX_VPTR dst, int type, void *address) {
  if (!type_code_valid(type)) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad type code in JIX_StoreScalar");
  JIX_ALLTYPES buffer;  // as large as the largest scalar value, suitably aligned
  std::memset(&buffer, 0, sizeof buffer);
  std::memcpy(&buffer, address, static_cast<size_t>(type_size(type)));
  JIX_StoreScalar(dst, type, &buffer);
}

JIX_EXPORT void JIX_StoreScalarOrStruct(JIX_VPTR template_var, JIX_VPTR dst, void *address) {
  if (template_var->type != JIX_TYP_STRUCT) {
    JIX_StoreScalarFromPtr(dst, template_var->type, address);
    if (template_var->flags & JIX_VAR_BOOLEAN) dst->flags |= JIX_VAR_BOOLEAN;
    return;
  }
  if (dst->flags & kNotCopied) JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, dst, MSG_LONGJMP);
  // A one-element structure of the template's definition holding an owned
  // copy of the element at address (its strings and heap references too).
  JIX_STRUCT_DEF *sdef = template_var->value.s.sdef;
  JIX_VPTR element = nullptr;
  UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStructVector(sdef, 1, &element, 0));
  std::memcpy(data, address, static_cast<size_t>(sdef->length));
  JIX_StructHeapIncrRef(sdef, data, 1);
  JIX_StructDupStrings(sdef, data, 1);
  try {
    JIX_VarCopy(element, dst);
  } catch (...) {
    JIX_Deltmp(element);
    throw;
  }
}

JIX_EXPORT void JIX_VarIncrCheck(JIX_VPTR v, int up) {
  if (!incr_kernel_for(v->type, up != 0)) refuse_increment(v);
  if (v->flags & JIX_VAR_FILE) JIX_MessageVarError(JIX_M_NOFILE, v, MSG_LONGJMP);
}

JIX_EXPORT void JIX_VarIncrementData(int type, void *data, JIX_MEMINT n, int up) {
  IncrKernel kernel = incr_kernel_for(type, up != 0);
  if (!kernel)
    JIX_Message(JIX_M_BADINCRTYPE, MSG_LONGJMP, type_code_valid(type) ? type_info(type).name : "UNDEFINED");
  if (n == 1) {
    kernel(data, data, 1);
    return;
  }
  JIX_MEMINT size = type_size(type);
  for_slices(n, size, nullptr,
             [&](JIX_MEMINT b, JIX_MEMINT e) { kernel(nullptr, static_cast<char *>(data) + b * size, e - b); });
}

JIX_EXPORT void JIX_VarIncrement(JIX_VPTR v, void *data, int up) {
  if (v->type == JIX_TYP_OBJREF && JIX_OperIsOverloadObject(v)) {
    JIX_OperCallOverloadMethod(up ? "_OVERLOADPLUSPLUS" : "_OVERLOADMINUSMINUS", v, nullptr, 0, nullptr);
    return;
  }
  JIX_VarIncrCheck(v, up);
  JIX_VarIncrementData(v->type, data ? data : data_of(v), var_count(v), up);
}

JIX_EXPORT void JIX_VarIncrementSubscript(JIX_VPTR v, JIX_VPTR index, int clip, int up) {
  increment_subscript(v, index, clip, up, strict_array_subscripts());
}

JIX_EXPORT void JIX_VarIncrementOffsets(int type, void *data, JIX_LONG64 *offsets, int offset_mode, JIX_MEMINT n,
                                        int up) {
  if (!incr_kernel_for(type, up != 0))
    JIX_Message(JIX_M_BADINCRTYPE, MSG_LONGJMP, type_code_valid(type) ? type_info(type).name : "UNDEFINED");
  bool error = false;
  run_subscript_kernel(JIX_TYP_LONG64, type, up != 0, data, offsets, offset_mode != 0, n, false, 0, false, &error);
}

}  // extern "C"
