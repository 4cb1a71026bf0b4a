// Connectivity lists of polygon objects: validation, with the repair that
// leaves a stored list always readable, and the strip and fan hints of a
// polygon description.
#include <cstring>

#include "jix_export.h"

namespace {

void report_defect(const char *what) { JIX_Message(JIX_M_GR2_BADCONNECT, MSG_RET, what); }

bool opens_run(JIX_LONG n) { return n == 3 || n == 4; }

}  // namespace

extern "C" {

// Walks groups of a count n followed by n vertex indices, up to a count of -1 or the end of the
// list. With strict set, the first defect returns 0 and the list is untouched; otherwise defects
// are overwritten in place and the result is 1. Empty groups are passed over and not counted in
// *n_polygons.
JIX_EXPORT int JIX_GrPolyMakeConnArrValid(JIX_LONG *list, JIX_LONG64 n_entries, JIX_LONG64 n_vertices,
                                          JIX_LONG64 *n_polygons, int strict) {
  *n_polygons = 0;
  JIX_LONG64 pos = 0;
  while (pos < n_entries) {
    const JIX_LONG64 n = list[pos];
    if (n == -1) break;
    // pos + n is the position of the group's last index. In {3,0,1,2,3,1,2} the second group
    // starts at 4, and 4 + 3 reaches the length 7, so entry 4 becomes -1 and the first triangle
    // survives.
    if (n < -1 || pos + n >= n_entries) {
      report_defect(n < -1 ? "bad vertex count" : "invalid final polygon");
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
      report_defect("invalid vertex reference");
      if (strict) return 0;
      // Zeroing all n + 1 entries turns the group into n + 1 empty groups, so later groups keep
      // their positions. The step below still uses the n read before the overwrite.
      for (JIX_LONG64 k = 0; k <= n; ++k) list[pos + k] = 0;
    } else if (n > 0) {
      ++*n_polygons;
    }
    pos += n + 1;
  }
  return 1;
}

JIX_EXPORT int igPolyCacheBuildHints(JIX_GR_POLYGON_DESC *desc, JIX_ULONG *flags, int action,
                                     JIX_ERRSTATE *errstate) {
  const JIX_LONG *list = desc->connectivity;
  const JIX_LONG64 length = desc->conn_length;
  if (!list || desc->n_vertices < 6 || length < 12) return 1;
  if (!desc->hints) {
    // A hint list already present in desc is reused without the flag, so the flag tells the caller
    // whether it has to free the list.
    auto *h = static_cast<UCHAR *>(
        JIX_MemAllocErrstate(static_cast<size_t>(length), "Polygon hint list", action, errstate));
    if (!h) return 0;
    std::memset(h, 0, static_cast<size_t>(length));
    desc->hints = h;
    *flags |= JIX_MESA_POLY_OWN_HINTS;
  }
  UCHAR *hints = desc->hints;
  // start: count position of the run's first group; prev: of the last group
  // added to it; added: groups added after the first.
  JIX_LONG64 pos = 0, start = -1, prev = -1, added = 0;
  while (pos < length) {
    const JIX_LONG n = list[pos];
    if (n < 0) break;  // -1 ends the list; a worse count ends the walk too
    if (pos + n + 1 > length) {
      report_defect("invalid final polygon");
      break;
    }
    // An empty group leaves start and prev alone, so it does not interrupt a run.
    if (n == 0) {
      ++pos;
      continue;
    }
    UCHAR code = 0;
    const bool continues = start >= 0 && list[start] == n;
    if (continues) {
      const JIX_LONG *S = list + start, *P = list + prev, *G = list + pos;
      // The first group's hint also serves as the state of the run: the second group settles its
      // kind, and later groups are tested against that kind only.
      switch (hints[start]) {
        case JIX_MESA_HINT_POLYGON:
          if (n == 3) {
            if (S[1] == G[1] && S[3] == G[2]) {
              hints[start] = JIX_MESA_HINT_FAN_FIRST;
              code = JIX_MESA_HINT_FAN_NEXT;
            }
            if (S[2] == G[2] && S[3] == G[1]) {  // the strip wins a tie
              hints[start] = JIX_MESA_HINT_STRIP_FIRST;
              code = JIX_MESA_HINT_STRIP_NEXT;
            }
          } else if (n == 4 && S[2] == G[1] && S[3] == G[4]) {
            // Quads join across a shared edge: 0 1 2 3 is continued by 1 4 5 2.
            hints[start] = JIX_MESA_HINT_QUAD_FIRST;
            code = JIX_MESA_HINT_QUAD_NEXT;
          }
          break;
        case JIX_MESA_HINT_QUAD_FIRST:
          if (P[2] == G[1] && P[3] == G[4]) code = JIX_MESA_HINT_QUAD_NEXT;
          break;
        case JIX_MESA_HINT_STRIP_FIRST:
          // The shared edge alternates with the parity of added, as in 0 1 2, 2 1 3, 2 3 4, 4 3 5.
          if (added % 2 == 1 ? (P[1] == G[1] && P[3] == G[2]) : (P[3] == G[1] && P[2] == G[2]))
            code = JIX_MESA_HINT_STRIP_NEXT;
          break;
        case JIX_MESA_HINT_FAN_FIRST:
          if (P[1] == G[1] && P[3] == G[2]) code = JIX_MESA_HINT_FAN_NEXT;
          break;
        default: break;
      }
    }
    if (code) {
      hints[pos] = code;
      prev = pos;
      ++added;
    } else if (opens_run(n)) {
      start = prev = pos;
      added = 0;
    } else {
      // Polygons of other sizes end the run, so a later triangle or quad has to open a new one.
      start = -1;
    }
    pos += n + 1;
  }
  return 1;
}

}  // extern "C"
