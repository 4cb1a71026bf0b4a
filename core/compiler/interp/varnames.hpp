// Variable names and lookup by name. The exported functions (JIX_VarName,
// JIX_VarNameInFrame, JIX_VarInfoSymbolFromVptr, JIX_VarInfoVptrFromSymbol,
// JIX_GetVarAddr1, JIX_GetVarAddr, JIX_FindNamedVariable) are declared in
// jix_compiler.h.
//
// Names are formatted into three static buffers of 1129 characters used in
// rotation, so that up to three names can appear in one message; a name
// stays valid until three further names have been formatted.
#pragma once

#include "jix_export.h"

namespace jix {

constexpr int kVarNameBuffer = 1129;

// The description of an unnamed value (a temporary or a constant), e.g.
// "<INT      (       5)>" or "<FLOAT    Array[3, 4]>", in the next buffer.
char *no_name_var(JIX_VPTR v);

// ISA(Variable [, Type_name], /ARRAY, /BOOLEAN, /COMPLEX, /FILE, /FLOAT,
// /INTEGER, /NULL, /NUMBER, /SCALAR, /STRING) and TYPENAME(Variable).
JIX_VPTR fn_isa(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_typename(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
