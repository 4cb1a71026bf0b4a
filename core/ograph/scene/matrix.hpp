// The matrix manager: stateless 4 x 4 float and double matrix operations
// (row-vector convention, translation in elements 12-14) and the two matrix
// stacks of a device context with their cached combined matrix and
// viewport. The declarations are those of export/jix_ogmatrix.h; this header
// adds the process-wide node pool that every manager's pushed entries come
// from.
#pragma once

#include "jix_export.h"

// The pool of stack entries shared by all matrix managers; it grows in
// blocks of kMMPoolBlock entries and popped entries return to its free list.
inline constexpr JIX_MEMINT kMMPoolBlock = 8;
JIX_LINKNODE_POOL *JIX_MMNodePool();
