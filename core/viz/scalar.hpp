// Reading the value of a variable as numbers of one type: the checks shared by
// the scalar accessors (JIX_LongScalar and its kin) and keyword processing.
// Every check names the value in its message by the text the caller gives (a
// keyword as the caller wrote it), or with a null text by the variable's name.
#pragma once

#include "jix_export.h"
#include "export/jix_scalar.h"

namespace jix {

// The elements of a value: its type, element count and first element.
struct ValueElements {
  int type;
  JIX_MEMINT n;
  const void *data;
};

// The elements of v, which must be a defined scalar or array of a numeric
// type or STRING: an undefined value raises JIX_M_UNDEFVAR, a file variable
// JIX_M_NOFILE, a structure JIX_M_STRUCTCONV, a pointer JIX_M_CNTCONVFROMPTR,
// an object reference JIX_M_CNTCONVFROMOBJREF (all MSG_LONGJMP).
ValueElements value_elements(const JIX_VARIABLE *v, const char *name);

// Converts every element of e to the non-complex numeric type `to` at dst.
// A string that holds no number gives 0 and JIX_M_TYPCNVERR (MSG_RET), as the
// language's conversions do.
void convert_elements(const ValueElements &e, int to, void *dst);

// The value of a scalar or one-element v as the non-complex numeric type
// `to`, stored at dst; more elements raise JIX_M_NOT1ELT.
void scalar_to(const JIX_VARIABLE *v, int to, void *dst, const char *name);

}  // namespace jix
