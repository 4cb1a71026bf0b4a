// Putting values into existing variables: copy and move, the store of
// scalars, ++ and --, and the temporary arrays of the native interface.
#pragma once

#include "jix_export.h"

namespace jix {

// JIX_VarIncrementSubscript with the strict flag given instead of read from
// the executing routine.
void increment_subscript(JIX_VPTR v, JIX_VPTR index, int clip, int up, bool strict);

// JIX_VarCopy that copies a temporary source as well, where JIX_VarCopy
// moves it and frees it: src stays as it was (an argument that is the
// caller's).
void copy_keeping_source(JIX_VPTR src, JIX_VPTR dst);

}  // namespace jix
