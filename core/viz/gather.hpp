// Gather and scatter kernels: moving elements between a data block and the
// positions an index array names. One typed kernel per pair of index type and
// element width, stamped out by templates and reached through two 15 x 15
// tables indexed by (index type, element type); the generic kernels
// (JIX_SubscriptGatherAny / JIX_SubscriptScatterAny) take strings,
// structures, pointers, object references and the index types without a
// direct reading (COMPLEX, DCOMPLEX, STRING).
//
// The index rule, shared with the subscript engine: an index element is read
// by its type (unsigned zero-extended, signed sign-extended, floating
// truncated toward zero, ULONG64 taken as signed) and bounded by the limit n:
// below 0 gives 0, at or above n gives n - 1, except that a ULONG64 of 2^63
// or more and a floating value that does not fit (or NaN) count as out of
// range on their side (ULONG64 high values give n - 1, unfit floats give 0).
// With the clip flag off, indices are trusted; under the strict flag an index
// that would be bounded stops the kernel with its error flag set.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "jix_export.h"

namespace jix {

// ---- The index rule -----------------------------------------------------

// The C type of the index types with a direct reading.
template <int Code> struct IndexCType { using type = void; };
template <> struct IndexCType<JIX_TYP_BYTE> { using type = UCHAR; };
template <> struct IndexCType<JIX_TYP_INT> { using type = JIX_INT; };
template <> struct IndexCType<JIX_TYP_LONG> { using type = JIX_LONG; };
template <> struct IndexCType<JIX_TYP_FLOAT> { using type = float; };
template <> struct IndexCType<JIX_TYP_DOUBLE> { using type = double; };
template <> struct IndexCType<JIX_TYP_UINT> { using type = JIX_UINT; };
template <> struct IndexCType<JIX_TYP_ULONG> { using type = JIX_ULONG; };
template <> struct IndexCType<JIX_TYP_LONG64> { using type = JIX_LONG64; };
template <> struct IndexCType<JIX_TYP_ULONG64> { using type = JIX_ULONG64; };

// True for the nine index types that the typed kernels read directly.
constexpr bool index_type_is_direct(int type) {
  return type == JIX_TYP_BYTE || type == JIX_TYP_INT || type == JIX_TYP_LONG || type == JIX_TYP_FLOAT ||
         type == JIX_TYP_DOUBLE || type == JIX_TYP_UINT || type == JIX_TYP_ULONG || type == JIX_TYP_LONG64 ||
         type == JIX_TYP_ULONG64;
}

// An index element read without bounds (the clip flag off: trusted).
template <class I> inline JIX_MEMINT index_trusted(I raw) { return static_cast<JIX_MEMINT>(raw); }

// An index element bounded to [0, n): *out receives the bounded value; the
// result is false when the value had to be bounded.
template <class I> inline bool index_bounded(I raw, JIX_MEMINT n, JIX_MEMINT *out) {
  JIX_MEMINT v;
  if constexpr (std::is_floating_point_v<I>) {
    constexpr I kTwo63 = I(9223372036854775808.0);
    if (!(raw > -kTwo63 && raw < kTwo63)) {  // NaN and values that do not fit count as below 0
      *out = 0;
      return false;
    }
    v = static_cast<JIX_MEMINT>(raw);  // toward zero: -0.5 gives 0
  } else if constexpr (std::is_same_v<I, JIX_ULONG64>) {
    v = static_cast<JIX_MEMINT>(raw);
    if (v < 0) {  // 2^63 and above are past every limit
      *out = n - 1;
      return false;
    }
  } else if constexpr (std::is_unsigned_v<I>) {
    v = static_cast<JIX_MEMINT>(raw);  // zero-extended: never below 0
  } else {
    v = static_cast<JIX_MEMINT>(raw);
  }
  if (v < 0) {
    *out = 0;
    return false;
  }
  if (v >= n) {
    *out = n - 1;
    return false;
  }
  *out = v;
  return true;
}

// Calls f(IndexCType<T>::type{}) for a direct index type known at run time,
// so that the loop inside f is typed; type must be direct.
template <class F> decltype(auto) with_index_type(int type, F &&f) {
  switch (type) {
    case JIX_TYP_BYTE: return f(UCHAR{});
    case JIX_TYP_INT: return f(JIX_INT{});
    case JIX_TYP_LONG: return f(JIX_LONG{});
    case JIX_TYP_FLOAT: return f(float{});
    case JIX_TYP_DOUBLE: return f(double{});
    case JIX_TYP_UINT: return f(JIX_UINT{});
    case JIX_TYP_ULONG: return f(JIX_ULONG{});
    case JIX_TYP_LONG64: return f(JIX_LONG64{});
    default: return f(JIX_ULONG64{});
  }
}

// ---- Kernel tables ----------------------------------------------------------

// Indexed [index type - 1][element type - 1], both 1 .. 15.
using GatherTable = std::array<std::array<JIX_SUBSCR_GATHER_KERNEL, JIX_MAX_TYPE>, JIX_MAX_TYPE>;
using ScatterTable = std::array<std::array<JIX_SUBSCR_SCATTER_KERNEL, JIX_MAX_TYPE>, JIX_MAX_TYPE>;

// Empty gather entries stand for JIX_SubscriptGatherAny; every scatter entry
// without a typed kernel holds JIX_SubscriptScatterAny.
extern const GatherTable JIX_SubscriptGatherTable;
extern const ScatterTable JIX_SubscriptScatterTable;

// The gather kernel for a pair (never null: the generic one for an empty
// entry) and whether it is a typed one.
JIX_SUBSCR_GATHER_KERNEL gather_kernel_for(int index_type, int elt_type, bool *typed);
JIX_SUBSCR_SCATTER_KERNEL scatter_kernel_for(int index_type, int elt_type);

// ---- Element resources --------------------------------------------------------

// Gives count elements just byte-copied to data their own resources: texts
// of strings, references of pointers and object references, and both inside
// structures (sdef: the variable's definition for STRUCT).
void own_copied_elements(int type, JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT count);

// Elements of the type own strings or heap references (or may: structures).
bool has_resources(int type);

// Stores count elements from src over those at dst (elt_len bytes each):
// the stored ones gain their resources first, then the replaced ones lose
// theirs, so that storing a value over itself keeps what it refers to.
void store_elements(int type, JIX_STRUCT_DEF *sdef, JIX_MEMINT elt_len, UCHAR *dst, const UCHAR *src,
                    JIX_MEMINT count);

// ---- Reading variables ----------------------------------------------------------

// Data, element count and element length of a variable: an array's, or a
// scalar's value in place as one element of its type's size.
struct VarData {
  UCHAR *data;
  JIX_MEMINT n;
  JIX_MEMINT elt_len;
};
VarData var_data(JIX_VPTR v);

// The structure definition of a structure variable, else null.
inline JIX_STRUCT_DEF *var_sdef(JIX_VPTR v) { return (v->flags & JIX_VAR_STRUCT) ? v->value.s.sdef : nullptr; }

// Refuses an index that is a file variable or of a structure, pointer or
// object type (JIX_VarEnsureSimple), and one that is not an array.
void check_index_variable(JIX_VPTR index);

// The compile-option flags of the routine that is executing: the flag word
// of the current frame's routine (0 before the interpreter has a frame).
uint32_t executing_compile_options();

// True when the executing routine was compiled with STRICTARRSUBS.
inline bool strict_array_subscripts() { return executing_compile_options() & JIX_COMPILE_OPT_STRICTARRSUBS; }

}  // namespace jix
