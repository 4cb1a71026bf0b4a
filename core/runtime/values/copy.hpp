// Putting values into existing variables: copy and move, the store of
// scalars, ++ and --, and the temporary arrays of the native interface.
#pragma once

#include "jix_export.h"

namespace jix {

// JIX_VarIncrementSubscript with the strict flag given instead of read from
// the executing routine.
void increment_subscript(JIX_VPTR v, JIX_VPTR index, int clip, int up, bool strict);

}  // namespace jix
