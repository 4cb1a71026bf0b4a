// What the contour files share: allocation purposes, heap-variable helpers
// and the growth of a level's arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "export/jix_gcontour.h"
#include "jix_export.h"

namespace jix {

inline constexpr const char *kContourLevelPurpose = "Contour level array";
inline constexpr const char *kContourVertexPurpose = "Contour vertex array";
inline constexpr const char *kContourAdjPurpose = "Vertex adjacency array";
inline constexpr const char *kContourSortedPurpose = "Contour sorted vertex array";
inline constexpr const char *kContourLevelConnPurpose = "Contour level connectivity";
inline constexpr const char *kContourConnPurpose = "Contour connectivity array";
inline constexpr const char *kContourConnGrowPurpose = "Contour conn array";
inline constexpr const char *kContourMapVertexPurpose = "Contour vertex array (map)";
inline constexpr const char *kContourTicksPurpose = "Contour downhill ticks";

// The first capacity of every growing array of a level.
inline constexpr JIX_LONG kContourFirstCapacity = 1024;

JIX_HEAPVAR *contour_heapvar(JIX_HVID id);
// The variable a pointer identifier names, or null.
JIX_VPTR contour_pointee(JIX_HVID id);
// Deletes the pointer heap variable *id when it exists; *id is 0 after.
void contour_drop(JIX_HVID *id);
// Frees *p (when set) with the purpose; *p null after. false when the free
// failed (reported by action).
bool contour_free(void **p, const char *purpose, int action, JIX_ERRSTATE *errstate);

// Reallocates *p to n elements of T, reporting a failure with the purpose
// (returning); *p is unchanged then.
template <class T> bool contour_grow(T **p, JIX_LONG64 n, const char *purpose) {
  void *q = JIX_MemRealloc(*p, static_cast<size_t>(n) * sizeof(T), purpose, MSG_RET);
  if (!q) return false;
  *p = static_cast<T *>(q);
  return true;
}

// The capacity after cap when more room is needed: 1024 at first, then
// doubling; 0 when it would pass what a 32-bit count holds.
inline JIX_LONG contour_next_capacity(JIX_LONG cap) {
  if (cap <= 0) return kContourFirstCapacity;
  if (cap > INT32_MAX / 2) return 0;
  return cap * 2;
}

// The value of vertex v of the geometry record's values.
inline double contour_value(const JIX_GR_CONTOUR_GEOM &g, JIX_LONG64 v) {
  if (g.value_format >= 3) return g.values_d ? g.values_d[3 * v + 2] : static_cast<double>(g.values_f[3 * v + 2]);
  return g.values_d ? g.values_d[v] : static_cast<double>(g.values_f[v]);
}

}  // namespace jix
