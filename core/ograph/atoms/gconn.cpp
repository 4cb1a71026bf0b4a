// Walkers of connectivity lists: the stored list of an atom validated in
// place, the position of a polyline's group, the number of polylines.
#include "ograph/atoms/gconn.hpp"

extern "C" {

void JIX_igGetConnectivity(JIX_HVID hvid, JIX_LONG64 n_vertices, JIX_LONG64 *n_polygons) {
  *n_polygons = 0;
  JIX_HEAPVAR *hv = hvid ? JIX_HeapVarHashFind(hvid) : nullptr;
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY) || (hv->var.flags & JIX_VAR_FILE) || hv->var.type != JIX_TYP_LONG)
    return;
  JIX_ARRAY *arr = hv->var.value.arr;
  JIX_GrPolyMakeConnArrValid(reinterpret_cast<JIX_LONG *>(arr->data), arr->n_elts, n_vertices, n_polygons, 0);
}

JIX_LONG64 JIX_GrConnGroupOffset(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 k) {
  const JIX_LONG *list = desc->connectivity;
  if (!list) return 0;
  const JIX_LONG64 length = desc->conn_length;
  JIX_LONG64 pos = 0, passed = 0;
  for (;;) {
    if (pos >= length) return -1;
    const JIX_LONG64 c = list[pos];
    if (c < 0 || pos + c >= length) return -1;
    if (c > 0) {
      // Empty groups before polyline k are passed over, so that the
      // position found is always that of a group with vertices.
      if (passed == k) return pos;
      ++passed;
    }
    pos += c + 1;
  }
}

JIX_LONG64 JIX_GrConnCountPolys(const JIX_LONG *list, JIX_LONG64 length) {
  JIX_LONG64 pos = 0, count = 0;
  while (pos < length) {
    const JIX_LONG64 c = list[pos];
    if (c < 0 || pos + c >= length) break;
    if (c > 0) ++count;
    pos += c + 1;
  }
  return count;
}

}  // extern "C"
