// Internal helpers of the variable services shared with the array code, and
// the TEMPORARY function.
#pragma once

#include "jix_export.h"

namespace jix {

inline bool var_is_scalar(const JIX_VARIABLE *v) { return !(v->flags & JIX_VAR_NOSCALAR_MASK); }

// True when v holds an array descriptor (a structure array included).
inline bool var_is_array(const JIX_VARIABLE *v) { return (v->flags & JIX_VAR_ARRAY) != 0; }

// The element count of v's array, 1 when it holds none.
inline JIX_MEMINT var_count(const JIX_VARIABLE *v) { return var_is_array(v) ? v->value.arr->n_elts : 1; }

// A vector variable over n elements of type (elt_len bytes each) at data,
// which the caller owns: the descriptor and the variable are the record's
// own, read and never freed.
struct BorrowedVector {
  JIX_ARRAY arr{};
  JIX_VARIABLE var{};
  JIX_VPTR make(int type, JIX_MEMINT elt_len, void *data, JIX_MEMINT n);
};

// Reports code with the variable's name as its argument.
void var_error(int code, JIX_VPTR v, int action);
// Reports -201 unless v can receive a result (neither temporary nor read-only).
inline void need_named(JIX_VPTR v) {
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
}
// The same into an error state (performed with action), for Errstate forms.
void var_error_errstate(int code, JIX_VPTR v, int action, JIX_ERRSTATE *errstate);

// The message of the type-not-allowed table and of the contains table for a
// type code.
int type_not_allowed_msg(int type);
int type_contains_msg(int type);

// TEMPORARY(Var): the variable's value moved into a new temporary.
JIX_VPTR fn_temporary(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
