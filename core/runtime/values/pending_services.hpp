// Services of runtime records that the variable, temporary and array code
// calls but that are not part of this library yet: heap reference counts,
// structure definitions, HELP lines of variables and logical-unit status.
//
// Each one raises "Internal error: %s." naming the missing service, so that no
// caller can mistake its absence for success. The owning code replaces the
// definition here when it lands; the declarations keep their final names and
// signatures so that callers need no change.
#pragma once

#include "jix_export.h"
#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/structs/struct.hpp"

namespace jix {

// The HELP line of one variable (compiler/devtools/help.cpp).
void help_var_line(JIX_VPTR v);

}  // namespace jix
