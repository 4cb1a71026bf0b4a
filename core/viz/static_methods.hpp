// The static methods of the built-in types (see static_methods.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

// The static method JIX_<CLASS>::<method> that a value of the type answers
// to, searched along the type's classes; null when there is none.
JIX_SYSFUN_DEF2 *static_method_lookup(int type, const char *method);

}  // namespace jix
