// The binary operators: the result-type table, the per-operator kernel
// tables over the element types and the dispatcher JIX_OperBinaryCall.
//
// Rules kept here, in one place:
//  - Result type: the operand type ranking higher in BYTE < INT < UINT <
//    LONG < ULONG < LONG64 < ULONG64 < FLOAT < DOUBLE < COMPLEX < DCOMPLEX,
//    except COMPLEX with DOUBLE giving DCOMPLEX. A STRING with a number
//    computes in the number's type, two STRINGs in FLOAT; `+` with a STRING
//    operand concatenates and EQ NE LE LT GE GT of two STRINGs compare their
//    bytes. STRUCT is refused; PTR and OBJREF take only EQ and NE.
//  - Comparisons and && || give BYTE 0/1; complex values take EQ and NE only.
//  - Shapes: a scalar with an array gives the array's shape, two arrays the
//    shape of the one with fewer elements (the left one on a tie).
//  - Integer division and MOD by zero give 0 and record "Integer divide by
//    0"; MOD takes the dividend's sign; integer ^ is an integer power (a
//    negative exponent gives 0 unless the base is 1 or -1); complex
//    z ^ w = exp(w log z).
//  - AND OR XOR are bitwise on integers; on floating and complex values AND
//    gives b when a is true (else 0) and OR a when a is true (else b); XOR
//    is refused there.
//  - < and > are the minimum and maximum; a NaN loses to the other operand;
//    complex values are ordered by their modulus.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

// The "Integer divide by 0" bit of the floating-point exception status.
inline constexpr uint32_t kExceptIntDivideByZero = 0x1;

// Records an exception condition found by an operator kernel (safe on pool
// threads): merged into the sticky exception status, and kept here too.
void oper_note_condition(uint32_t bits);
// The conditions recorded since the last clear; clear resets them.
uint32_t oper_conditions(bool clear);

// The binary result-type table, indexed [left type][right type].
int binary_result_type(int left, int right);

// JIX_OperBinaryCall. With operands_consumed the caller frees both operands
// right after the call and reads neither again: the result may then take
// over the array of a temporary operand that has the result's type and
// dimensions (that operand is left an empty temporary). Named variables and
// read-only values are never written.
JIX_VPTR binary_call(int op, JIX_VPTR left, JIX_VPTR right, bool operands_consumed);

// The elementwise engine of the binary operators over a kernel of its own
// (as the ATAN of two arguments has): left and right, checked already, are
// converted to type (where they differ from it), the result of type rtype
// takes the operators' shape, and the kernel runs over the pool by its
// rule with settings (the call's pool keywords, or null), in slices of at
// least min_slice bytes of output when that is above 0. operands_consumed
// as for binary_call.
JIX_VPTR binary_elementwise(JIX_BOP_KERNEL kernel, int type, int rtype, JIX_VPTR left, JIX_VPTR right,
                            bool operands_consumed, JIX_MEMINT min_slice, const JIX_TPOOL_KW *settings);

}  // namespace jix
