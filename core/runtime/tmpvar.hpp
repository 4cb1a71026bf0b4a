// The pool of temporary variables: nodes in permanent blocks of 140, a free
// list, the circular list of the current level's checked-out temporaries and
// the stack of pushed levels (one per call frame).
#pragma once

#include "jix_export.h"

namespace jix {

constexpr int kTmpvarBlockNodes = 140;

// Blocks the pool holds (0 before the first temporary or pool reset).
int tmpvar_block_count();
// Levels pushed and not yet popped.
int tmpvar_pushed_levels();

// Ends a pushed level (node) whose temporaries are still wanted: they join
// the enclosing level, which node holds while the level is current, and the
// level is popped. (JIX_TmpvarPopLevel alone would free them with a report.)
void tmpvar_join_and_pop(JIX_TMPVAR_NODE *node);

// The node of a temporary variable (the variable is the node's first field).
inline JIX_TMPVAR_NODE *tmpvar_node(JIX_VPTR v) { return reinterpret_cast<JIX_TMPVAR_NODE *>(v); }

}  // namespace jix
