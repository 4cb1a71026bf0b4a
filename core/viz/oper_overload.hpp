// Operator overloading of objects: which values take part and the method
// each operator calls. An object whose class inherits JIX_OBJECT receives
// the operator as a call of the method named after it.
#pragma once

#include "jix_export.h"

namespace jix {

// The overload method of a binary operator code (JIX_BINOP_*), or null when
// the operator has none.
const char *binary_overload_method(int op);

// Whether v is an overloading object (JIX_OperIsOverloadObject) whose class
// chain defines method, a function method unless function is false. The
// chain need not define every overload: where it defines none, the object
// takes part as an object reference without overloading does.
bool overload_defines(JIX_VPTR v, const char *method, bool function = true);

// The overload call of a binary operator: when either operand is an
// overloading object (the left one asked first) its method is called with
// (left, right) and the result temporary is returned; otherwise (or when
// neither defines the operator's method) null.
JIX_VPTR binary_overload(int op, JIX_VPTR left, JIX_VPTR right);

}  // namespace jix
