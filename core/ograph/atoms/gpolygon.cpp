// Connectivity lists of polygon objects: validation, with the repair that
// leaves a stored list always readable.
#include "jix_export.h"

extern "C" {

JIX_EXPORT int JIX_GrPolyMakeConnArrValid(JIX_LONG *list, JIX_LONG64 n_entries, JIX_LONG64 n_vertices,
                                          JIX_LONG64 *n_polygons, int strict) {
  *n_polygons = 0;
  const auto defect = [](const char *what) { JIX_Message(JIX_M_GR2_BADCONNECT, MSG_RET, what); };
  JIX_LONG64 pos = 0;
  while (pos < n_entries) {
    const JIX_LONG64 n = list[pos];
    if (n == -1) break;
    if (n < -1 || pos + n >= n_entries) {
      defect(n < -1 ? "bad vertex count" : "invalid final polygon");
      if (strict) return 0;
      list[pos] = -1;
      break;
    }
    bool valid = true;
    for (JIX_LONG64 k = 1; k <= n; ++k) {
      const JIX_LONG64 v = list[pos + k];
      if (v < 0 || v >= n_vertices) {
        valid = false;
        break;
      }
    }
    if (!valid) {
      defect("invalid vertex reference");
      if (strict) return 0;
      for (JIX_LONG64 k = 0; k <= n; ++k) list[pos + k] = 0;
    } else if (n > 0) {
      ++*n_polygons;
    }
    pos += n + 1;
  }
  return 1;
}

}  // extern "C"
