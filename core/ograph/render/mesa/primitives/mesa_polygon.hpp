// The software renderer's polygon meshes: what the cache and the drawing
// modules share.
#pragma once

#include <cstddef>

#include "jix_export.h"

namespace jix::mesa {

// The allocator of the polygon cache's own arrays; tests put a failing one
// in to reach the creation's clean-up. Null restores the ordinary one.
using PolygonAllocFn = void *(*)(size_t n, const char *description, int action, JIX_ERRSTATE *errstate);
void set_polygon_allocator(PolygonAllocFn fn);

// One step of a connectivity walk: the group at *pos, when there is one.
// Any negative count ends the list, as does a group that runs past len.
// Returns false at the end; else *n is the group's count (0 for an empty
// group) and *pos moves past the group.
inline bool next_group(const JIX_LONG *conn, JIX_LONG len, JIX_LONG *pos, JIX_LONG *n) {
  const JIX_LONG at = *pos;
  if (at < 0 || at >= len) return false;
  const JIX_LONG count = conn[at];
  if (count < 0) return false;
  if (static_cast<long long>(at) + count + 1 > len) return false;
  *n = count;
  *pos = at + count + 1;
  return true;
}

// True when every index of the group lies in 0 .. n_vertices - 1; a group
// holding any other index is drawn as empty.
inline bool group_in_range(const JIX_LONG *idx, JIX_LONG n, JIX_LONG n_vertices) {
  for (JIX_LONG k = 0; k < n; ++k)
    if (idx[k] < 0 || idx[k] >= n_vertices) return false;
  return true;
}

}  // namespace jix::mesa
