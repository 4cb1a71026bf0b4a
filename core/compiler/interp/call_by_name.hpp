// Calls of a routine by its name from native code without a trap of their
// own: an error of the call unwinds to the caller's catch point.
#pragma once

#include "jix_export.h"

namespace jix {

// The value of the function of that name (built-in or compiled, compiled
// from its file on the path when needed) for the arguments, which stay the
// caller's; an undefined function raises the undefined-routine message.
JIX_VPTR call_function_by_name(const char *name, int argc, JIX_VPTR *argv);

}  // namespace jix
