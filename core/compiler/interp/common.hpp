// COMMON blocks: global named arrays of variables shared by the routines
// that declare them, kept in the CommonBlocks tree. The exported operations
// (JIX_CommonBlock*) are in jix_compiler.h. A block never grows; its variable
// names are those of its defining routine, the first compiled procedure or
// function found with a symbol bound to it (never the main program).
#pragma once

#include "jix_export.h"

namespace jix {

// COMMON name, a, b, ... in the routine r: fetches or creates the block with
// the list's length and binds variable i of the list to slot i. Conflicts are
// compile errors ("Attempt to extend common block: %s", "%s is already
// defined with a conflicting definition."). Returns the block, or null when
// it could not be had.
JIX_COMMON_BLOCK *common_block_bind_list(PROBLK *r, JIX_IDENT *block_name, JIX_IDENT *const *names, int n);

}  // namespace jix
