// The interpreter's fast paths: the usual cases of the hottest instructions
// computed in the loop itself, by the element rules of the operator kernels
// (viz/binary.cpp), of the conversions (viz/convert.hpp) and of the
// subscript engine (viz/subscript.cpp). Each helper either does the whole
// work of its instruction, exactly as the general path would, or does
// nothing and says so; every case that reports something (a subscript out
// of range, an integer division by zero, an undefined value) is left to the
// general path, which reports it.
//
// Included by interp.cpp and loop_plan.cpp (whose steps compute with these
// helpers) only.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "compiler/codegen/code.hpp"
#include "jix_export.h"
#include "runtime/memory/tmpvar.hpp"
#include "viz/convert.hpp"

namespace jix::interp_fast {

// ---- Scalar operands ----------------------------------------------------------

// The promotion rank of each type code that the fast path handles (0: the
// general path): the result type of an operator is the operand type of the
// higher rank.
constexpr std::array<UCHAR, 256> make_fast_ranks() {
  std::array<UCHAR, 256> r{};
  r[JIX_TYP_BYTE] = 1;
  r[JIX_TYP_INT] = 2;
  r[JIX_TYP_UINT] = 3;
  r[JIX_TYP_LONG] = 4;
  r[JIX_TYP_ULONG] = 5;
  r[JIX_TYP_LONG64] = 6;
  r[JIX_TYP_ULONG64] = 7;
  r[JIX_TYP_FLOAT] = 8;
  r[JIX_TYP_DOUBLE] = 9;
  return r;
}
inline constexpr std::array<UCHAR, 256> kFastRank = make_fast_ranks();

// A scalar of a fast-path type: no array, file or structure, not the null
// value.
[[gnu::always_inline]] inline bool fast_scalar(JIX_VPTR v) {
  return !(v->flags & (JIX_VAR_NOSCALAR_MASK | JIX_VAR_NULL)) && kFastRank[v->type];
}

// The value of a scalar whose element type is T.
template <class T> [[gnu::always_inline]] inline T fast_operand_as(JIX_VPTR v) {
  T x;
  std::memcpy(&x, &v->value, sizeof x);
  return x;
}

// The value of a fast-path scalar in the computation type T.
template <class T> [[gnu::always_inline]] inline T fast_operand(JIX_VPTR v) {
  const JIX_ALLTYPES &a = v->value;
  // Integer literals are INT, counters LONG: tested before the jump through
  // a table.
  if (v->type == JIX_TYP_INT) return convert_value<T>(a.i);
  if (v->type == JIX_TYP_LONG) return convert_value<T>(a.l);
  switch (v->type) {
    case JIX_TYP_BYTE: return convert_value<T>(a.c);
    case JIX_TYP_INT: return convert_value<T>(a.i);
    case JIX_TYP_UINT: return convert_value<T>(a.ui);
    case JIX_TYP_LONG: return convert_value<T>(a.l);
    case JIX_TYP_ULONG: return convert_value<T>(a.ul);
    case JIX_TYP_LONG64: return convert_value<T>(a.l64);
    case JIX_TYP_ULONG64: return convert_value<T>(a.ul64);
    case JIX_TYP_FLOAT: return convert_value<T>(a.f);
    default: return convert_value<T>(a.d);
  }
}

// The value bytes of a fast-path result into v, in one 16-byte store: the
// value is later copied whole, and a 16-byte load of what two 8-byte stores
// just wrote waits for both to reach the cache.
inline void set_fast_value(JIX_VPTR v, uint64_t bytes) {
  static_assert(sizeof(JIX_ALLTYPES) == 16, "the value is 16 bytes");
  _mm_storeu_si128(reinterpret_cast<__m128i *>(&v->value), _mm_cvtsi64_si128(static_cast<long long>(bytes)));
}

// The type, the flags, a zero second flag byte and zero padding into v's
// first eight bytes, in one store: the next reader of the record (the
// return of the value, its next operator) takes its type and flags as one
// load, which a store of the bytes one by one would leave waiting.
[[gnu::always_inline]] inline void set_fast_head(JIX_VPTR v, UCHAR type, UCHAR flags) {
  static_assert(offsetof(JIX_VARIABLE, flags) == 1 && offsetof(JIX_VARIABLE, flags2) == 2 &&
                offsetof(JIX_VARIABLE, value) == 8);
  const uint64_t head = type | uint64_t{flags} << 8;
  std::memcpy(static_cast<void *>(v), &head, sizeof head);
}

// ---- Operators between two scalars ------------------------------------------

template <class T> using fast_wide_t = std::conditional_t<(sizeof(T) < 4), uint32_t, std::make_unsigned_t<T>>;

// Op on two values of the type Code: the value's bytes (every type of the
// fast path fits 8 of them; the rest of the variable's value is zero) and
// its type code (BYTE for a comparison); false for the cases left to the
// general path. The value stays in a register: building it in memory piece
// by piece would stall the 16-byte copy into the variable.
template <UCHAR Op, int Code>
[[gnu::always_inline]] inline bool fast_compute(element_t<Code> x, element_t<Code> y, uint64_t &out, UCHAR &type) {
  using T = element_t<Code>;
  constexpr bool integral = std::is_integral_v<T>;
  using W = fast_wide_t<std::conditional_t<integral, T, int>>;
  if constexpr (Op >= OP_EQ && Op <= OP_GT) {
    type = JIX_TYP_BYTE;
    if constexpr (Op == OP_EQ)
      out = x == y;
    else if constexpr (Op == OP_NE)
      out = !(x == y);
    else if constexpr (Op == OP_LE)
      out = x <= y;
    else if constexpr (Op == OP_LT)
      out = x < y;
    else if constexpr (Op == OP_GE)
      out = x >= y;
    else
      out = x > y;
    return true;
  } else {
    T z;
    if constexpr (Op == OP_ADD) {
      if constexpr (integral)
        z = T(W(x) + W(y));
      else
        z = x + y;
    } else if constexpr (Op == OP_SUBTRACT) {
      if constexpr (integral)
        z = T(W(x) - W(y));
      else
        z = x - y;
    } else if constexpr (Op == OP_MUL) {
      if constexpr (integral)
        z = T(W(x) * W(y));
      else
        z = x * y;
    } else if constexpr (Op == OP_DIV) {
      if constexpr (integral) {
        if (y == 0) return false;  // noted as a math error by the kernel
        if constexpr (std::is_signed_v<T>)
          z = y == -1 ? T(W(0) - W(x)) : T(x / y);  // the most negative value wraps
        else
          z = T(x / y);
      } else {
        z = x / y;
      }
    } else if constexpr (Op == OP_MOD) {
      if constexpr (integral) {
        if (y == 0) return false;
        if constexpr (std::is_signed_v<T>)
          z = y == -1 ? T(0) : T(x % y);  // the sign of the dividend
        else
          z = T(x % y);
      } else {
        z = T(std::fmod(x, y));
      }
    } else {
      static_assert(Op == OP_MIN || Op == OP_MAX, "an operator of the fast path");
      // A NaN operand gives the other one.
      if constexpr (!integral) {
        if (std::isnan(x))
          z = y;
        else if (std::isnan(y))
          z = x;
        else if constexpr (Op == OP_MIN)
          z = y < x ? y : x;
        else
          z = x < y ? y : x;
      } else if constexpr (Op == OP_MIN) {
        z = y < x ? y : x;
      } else {
        z = x < y ? y : x;
      }
    }
    type = static_cast<UCHAR>(Code);
    out = 0;
    std::memcpy(&out, &z, sizeof z);
    return true;
  }
}

template <UCHAR Op, int Code>
[[gnu::always_inline]] inline bool fast_mixed(JIX_VPTR l, JIX_VPTR r, uint64_t &out, UCHAR &type) {
  using T = element_t<Code>;
  // One operand has the result's type and needs no conversion.
  if (l->type == Code) return fast_compute<Op, Code>(fast_operand_as<T>(l), fast_operand<T>(r), out, type);
  if (r->type == Code) return fast_compute<Op, Code>(fast_operand<T>(l), fast_operand_as<T>(r), out, type);
  return fast_compute<Op, Code>(fast_operand<T>(l), fast_operand<T>(r), out, type);
}

// Op on two scalars of the fast-path types: the value and its type code;
// false when the general path is to be taken.
template <UCHAR Op>
[[gnu::always_inline]] inline bool fast_binary(JIX_VPTR l, JIX_VPTR r, uint64_t &v, UCHAR &type) {
  if ((l->flags | r->flags) & (JIX_VAR_NOSCALAR_MASK | JIX_VAR_NULL)) return false;
  const JIX_ALLTYPES &a = l->value, &b = r->value;
  if (l->type == r->type) {
    // Operands of one type (the usual case) need no conversion. The usual
    // types are tested one by one before the jump through a table of types:
    // the tests cost less than the jump, which the processor predicts worse.
    if (l->type == JIX_TYP_LONG) return fast_compute<Op, JIX_TYP_LONG>(a.l, b.l, v, type);
    if (l->type == JIX_TYP_DOUBLE) return fast_compute<Op, JIX_TYP_DOUBLE>(a.d, b.d, v, type);
    if (l->type == JIX_TYP_LONG64) return fast_compute<Op, JIX_TYP_LONG64>(a.l64, b.l64, v, type);
    if (l->type == JIX_TYP_FLOAT) return fast_compute<Op, JIX_TYP_FLOAT>(a.f, b.f, v, type);
    if (l->type == JIX_TYP_ULONG64) return fast_compute<Op, JIX_TYP_ULONG64>(a.ul64, b.ul64, v, type);
    switch (l->type) {
      case JIX_TYP_INT: return fast_compute<Op, JIX_TYP_INT>(a.i, b.i, v, type);
      case JIX_TYP_BYTE: return fast_compute<Op, JIX_TYP_BYTE>(a.c, b.c, v, type);
      case JIX_TYP_UINT: return fast_compute<Op, JIX_TYP_UINT>(a.ui, b.ui, v, type);
      case JIX_TYP_ULONG: return fast_compute<Op, JIX_TYP_ULONG>(a.ul, b.ul, v, type);
      default: return false;
    }
  }
  // A LONG beside an integer literal (n - 1, n lt 2), the usual mix, is
  // tested before the ranks are looked up.
  if (l->type == JIX_TYP_LONG && r->type == JIX_TYP_INT)
    return fast_compute<Op, JIX_TYP_LONG>(a.l, convert_value<int32_t>(b.i), v, type);
  if (l->type == JIX_TYP_INT && r->type == JIX_TYP_LONG)
    return fast_compute<Op, JIX_TYP_LONG>(convert_value<int32_t>(a.i), b.l, v, type);
  const int rl = kFastRank[l->type], rr = kFastRank[r->type];
  if (!rl || !rr) return false;
  const int common = rl >= rr ? l->type : r->type;
  if (common == JIX_TYP_LONG) return fast_mixed<Op, JIX_TYP_LONG>(l, r, v, type);
  if (common == JIX_TYP_DOUBLE) return fast_mixed<Op, JIX_TYP_DOUBLE>(l, r, v, type);
  if (common == JIX_TYP_LONG64) return fast_mixed<Op, JIX_TYP_LONG64>(l, r, v, type);
  if (common == JIX_TYP_FLOAT) return fast_mixed<Op, JIX_TYP_FLOAT>(l, r, v, type);
  switch (common) {
    case JIX_TYP_INT: return fast_mixed<Op, JIX_TYP_INT>(l, r, v, type);
    case JIX_TYP_UINT: return fast_mixed<Op, JIX_TYP_UINT>(l, r, v, type);
    case JIX_TYP_ULONG: return fast_mixed<Op, JIX_TYP_ULONG>(l, r, v, type);
    default: return fast_mixed<Op, JIX_TYP_ULONG64>(l, r, v, type);
  }
}

// The operators that have a fast path.
constexpr std::array<bool, 256> make_fast_operators() {
  std::array<bool, 256> p{};
  for (UCHAR op :
       {OP_ADD, OP_SUBTRACT, OP_MUL, OP_DIV, OP_MOD, OP_MIN, OP_MAX, OP_EQ, OP_NE, OP_LE, OP_LT, OP_GE, OP_GT})
    p[op] = true;
  return p;
}
inline constexpr std::array<bool, 256> kFastOperator = make_fast_operators();

// The temporary that receives a fast-path result: a temporary operand (the
// other one, a temporary too, is handed back) or a new one. Fast-path
// temporaries own nothing, so handing one back needs no release.
inline JIX_VPTR fast_result(JIX_VPTR l, JIX_VPTR r, const uint64_t &v, UCHAR type) {
  JIX_VPTR res;
  if (l->flags & JIX_VAR_TEMP) {
    res = l;
    if (r->flags & JIX_VAR_TEMP) tmpvar_give_back(r);
  } else if (r->flags & JIX_VAR_TEMP) {
    res = r;
  } else {
    res = tmpvar_take();
  }
  set_fast_head(res, type, JIX_VAR_TEMP);
  set_fast_value(res, v);
  return res;
}

// Hands back an operand that is a temporary holding a plain value.
[[gnu::always_inline]] inline void give_back_if_temp(JIX_VPTR v) {
  if (v->flags & JIX_VAR_TEMP) tmpvar_give_back(v);
}

// ---- Truth ------------------------------------------------------------------

// The truth of a fast-path scalar as JIX_VarIsTrue tells it: an integer by
// its lowest bit, or with int_rule by being other than zero; a floating
// value (NaN too) by being other than zero.
[[gnu::always_inline]] inline bool fast_truth(JIX_VPTR v, bool int_rule) {
  const JIX_ALLTYPES &a = v->value;
  auto integer = [int_rule](auto x) { return int_rule ? x != 0 : (x & 1) != 0; };
  switch (v->type) {
    case JIX_TYP_BYTE: return integer(a.c);
    case JIX_TYP_INT: return integer(a.i);
    case JIX_TYP_UINT: return integer(a.ui);
    case JIX_TYP_LONG: return integer(a.l);
    case JIX_TYP_ULONG: return integer(a.ul);
    case JIX_TYP_LONG64: return integer(a.l64);
    case JIX_TYP_ULONG64: return integer(a.ul64);
    case JIX_TYP_FLOAT: return a.f != 0.0f;
    default: return a.d != 0.0;
  }
}

// ---- Stores -----------------------------------------------------------------

// Type codes whose scalars own nothing (no text, no heap reference): a
// store of one is a copy of the variable record.
constexpr std::array<bool, 256> make_plain_types() {
  std::array<bool, 256> p{};
  for (int t : {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_LONG, JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX,
                JIX_TYP_DCOMPLEX, JIX_TYP_UINT, JIX_TYP_ULONG, JIX_TYP_LONG64, JIX_TYP_ULONG64})
    p[size_t(t)] = true;
  return p;
}
inline constexpr std::array<bool, 256> kPlainType = make_plain_types();

// A value that is a plain scalar: a copy of its record is a copy of it.
[[gnu::always_inline]] inline bool plain_scalar(JIX_VPTR v) {
  return !(v->flags & (JIX_VAR_NOSCALAR_MASK | JIX_VAR_DYNAMIC)) && kPlainType[v->type];
}

// A named variable that may be overwritten and holds nothing to release
// (undefined or a plain scalar).
[[gnu::always_inline]] inline bool plain_target(JIX_VPTR target) {
  constexpr UCHAR kRefused = JIX_VAR_NOSCALAR_MASK | JIX_VAR_DYNAMIC | JIX_VAR_TEMP | JIX_VAR_READONLY;
  return !(target->flags & kRefused) && (target->type == JIX_TYP_UNDEF || kPlainType[target->type]);
}

// A fast-path value stored into a plain target, as JIX_VarCopy stores it.
inline void fast_assign(JIX_VPTR target, uint64_t v, UCHAR type) {
  set_fast_head(target, type, 0);
  set_fast_value(target, v);
}

// The record of the plain scalar value into target as JIX_VarCopy copies
// it (the read-only and temporary marks stay behind); a temporary value is
// handed back.
[[gnu::always_inline]] inline void copy_plain(JIX_VPTR value, JIX_VPTR target) {
  const bool temp = value->flags & JIX_VAR_TEMP;
  set_fast_head(target, value->type, static_cast<UCHAR>(value->flags & ~(JIX_VAR_READONLY | JIX_VAR_TEMP)));
  target->value = value->value;
  if (temp) tmpvar_give_back(value);
}

// copy_plain into a fresh slot, every byte of it written: the type, the
// flags without the read-only and temporary marks, the second flag byte and
// the padding zero, and the value.
[[gnu::always_inline]] inline void copy_plain_into_slot(JIX_VPTR value, JIX_VPTR slot) {
  static_assert(offsetof(JIX_VARIABLE, flags) == 1 && offsetof(JIX_VARIABLE, value) == 8);
  uint16_t type_flags;
  std::memcpy(&type_flags, value, sizeof type_flags);
  const uint64_t head = type_flags & ~(uint64_t{JIX_VAR_READONLY | JIX_VAR_TEMP} << 8);
  std::memcpy(slot, &head, sizeof head);
  slot->value = value->value;
  if (type_flags & (JIX_VAR_TEMP << 8)) tmpvar_give_back(value);
}

// value = target for a plain scalar value into a plain target, as
// JIX_VarCopy does it; false when the general store is needed.
[[gnu::always_inline]] inline bool fast_store(JIX_VPTR value, JIX_VPTR target) {
  if (!plain_scalar(value) || !plain_target(target) || value == target) return false;
  copy_plain(value, target);
  return true;
}

// ---- One scalar subscript -----------------------------------------------------

// The element that the scalar subscript s names in the plain numeric array
// v (a negative one counts from the end), in e; false when the general
// path is to be taken: another kind of value or subscript, or a subscript
// out of range, which the general path reports.
[[gnu::always_inline]] inline bool fast_element(JIX_VPTR v, JIX_VPTR s, JIX_MEMINT &e) {
  if ((v->flags & (JIX_VAR_ARRAY | JIX_VAR_FILE | JIX_VAR_STRUCT)) != JIX_VAR_ARRAY || !kPlainType[v->type] ||
      !fast_scalar(s))
    return false;
  // The subscript as the engine reads it: converted to LONG64.
  JIX_LONG64 i = s->type == JIX_TYP_LONG ? JIX_LONG64{s->value.l} : fast_operand<JIX_LONG64>(s);
  const JIX_MEMINT n = v->value.arr->n_elts;
  if (i < 0) i += n;
  if (static_cast<JIX_ULONG64>(i) >= static_cast<JIX_ULONG64>(n)) return false;
  e = i;
  return true;
}

// Element e of the plain numeric array v into res, as the general path
// makes the scalar (with v's boolean mark, and the temporary mark when
// temp).
[[gnu::always_inline]] inline void fast_element_into(JIX_VPTR res, JIX_VPTR v, JIX_MEMINT e, UCHAR temp) {
  const JIX_ARRAY *arr = v->value.arr;
  set_fast_head(res, v->type, static_cast<UCHAR>(temp | (v->flags & JIX_VAR_BOOLEAN)));
  const UCHAR *at = arr->data + e * arr->elt_len;
  auto load = [&](auto x) {
    std::memcpy(&x, at, sizeof x);
    return static_cast<uint64_t>(x);
  };
  switch (arr->elt_len) {
    case 8: set_fast_value(res, load(uint64_t{})); break;
    case 4: set_fast_value(res, load(uint32_t{})); break;
    case 2: set_fast_value(res, load(uint16_t{})); break;
    case 1: set_fast_value(res, load(uint8_t{})); break;
    default: std::memcpy(&res->value, at, sizeof res->value); break;  // DCOMPLEX
  }
}

// The scalar value converted to the element type Code into element e.
template <int Code> [[gnu::always_inline]] inline void store_element_as(JIX_VPTR v, JIX_MEMINT e, JIX_VPTR value) {
  using T = element_t<Code>;
  const T x = fast_operand<T>(value);
  std::memcpy(v->value.arr->data + e * static_cast<JIX_MEMINT>(sizeof(T)), &x, sizeof x);
}

// v[s] = value for a scalar value of a fast-path type into a plain numeric
// array that may be written (not a boolean one, whose elements take truth
// values): the value converted to the array's type; false when the general
// path is to be taken.
[[gnu::always_inline]] inline bool fast_element_store(JIX_VPTR v, JIX_VPTR s, JIX_VPTR value) {
  if ((v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY | JIX_VAR_BOOLEAN)) || !fast_scalar(value)) return false;
  JIX_MEMINT e;
  if (!fast_element(v, s, e)) return false;
  switch (v->type) {
    case JIX_TYP_FLOAT: store_element_as<JIX_TYP_FLOAT>(v, e, value); break;
    case JIX_TYP_DOUBLE: store_element_as<JIX_TYP_DOUBLE>(v, e, value); break;
    case JIX_TYP_LONG: store_element_as<JIX_TYP_LONG>(v, e, value); break;
    case JIX_TYP_BYTE: store_element_as<JIX_TYP_BYTE>(v, e, value); break;
    case JIX_TYP_INT: store_element_as<JIX_TYP_INT>(v, e, value); break;
    case JIX_TYP_UINT: store_element_as<JIX_TYP_UINT>(v, e, value); break;
    case JIX_TYP_ULONG: store_element_as<JIX_TYP_ULONG>(v, e, value); break;
    case JIX_TYP_LONG64: store_element_as<JIX_TYP_LONG64>(v, e, value); break;
    case JIX_TYP_ULONG64: store_element_as<JIX_TYP_ULONG64>(v, e, value); break;
    case JIX_TYP_COMPLEX: store_element_as<JIX_TYP_COMPLEX>(v, e, value); break;
    default: store_element_as<JIX_TYP_DCOMPLEX>(v, e, value); break;
  }
  return true;
}

// ---- FOR loops ----------------------------------------------------------------

// The step of an integer loop counter of type T in place; the loop goes on
// while the result is within the limit. A step that would leave the type
// ends the loop and leaves the counter as it was.
template <class T>
[[gnu::always_inline]] inline bool fast_for_step(JIX_ALLTYPES &counter, const UCHAR *rec, bool with_step) {
  T v, limit, s = 1, next;
  std::memcpy(&v, &counter, sizeof v);
  std::memcpy(&limit, rec + 24, sizeof limit);
  if (with_step) std::memcpy(&s, rec + 40, sizeof s);
  if (__builtin_add_overflow(v, s, &next)) return false;
  std::memcpy(&counter, &next, sizeof next);
  if constexpr (std::is_signed_v<T>) {
    if (s < 0) return next >= limit;
  }
  return next <= limit;
}

// Whether an integer loop counter of type T within its limit has at least n
// more iterations to go (this one included).
template <class T>
[[gnu::always_inline]] inline bool fast_for_at_least(const JIX_ALLTYPES &counter, const UCHAR *rec, bool with_step,
                                                     int64_t n) {
  T v, limit, s = 1;
  std::memcpy(&v, &counter, sizeof v);
  std::memcpy(&limit, rec + 24, sizeof limit);
  if (with_step) std::memcpy(&s, rec + 40, sizeof s);
  __int128 span = static_cast<__int128>(limit) - v, step = s;
  if (step < 0) {
    span = -span;
    step = -step;
  }
  return span >= step * (n - 1);
}

// ---- Calls --------------------------------------------------------------------

// The record of the plain scalar value returned by a function, as the
// general return makes it: a temporary whose flags are the value's, the
// read-only mark dropped. A local variable (stolen by the general return)
// is left undefined.
[[gnu::always_inline]] inline JIX_VPTR fast_return_value(JIX_VPTR v, bool local) {
  JIX_VPTR res = tmpvar_take();
  res->type = v->type;
  res->flags = static_cast<UCHAR>((v->flags & ~JIX_VAR_READONLY) | JIX_VAR_TEMP);
  res->flags2 = 0;
  res->value = v->value;
  if (local && !(v->flags & JIX_VAR_READONLY)) {
    v->type = JIX_TYP_UNDEF;
    v->flags = 0;
    v->flags2 = 0;
    std::memset(&v->value, 0, sizeof v->value);
  }
  return res;
}

}  // namespace jix::interp_fast
