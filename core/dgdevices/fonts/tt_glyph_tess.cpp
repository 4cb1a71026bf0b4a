// Triangulating a glyph's contour set: one connectivity list for the whole
// glyph through the polygon tessellator, whose odd winding rule keeps the
// counters empty whatever the direction of their contours.
#include <vector>

#include "dgdevices/fonts/tt_glyph.hpp"

extern "C" {

JIX_TRI_TRIANGLES *JIX_triTriangulate(JIX_TRI_CONTOURS *set, const int32_t *counts, int action,
                                      JIX_ERRSTATE *errstate) {
  if (!set || set->n_contours <= 0 || set->n_points <= 0) return nullptr;
  if (!counts) counts = set->counts;
  std::vector<JIX_LONG> conn{0};
  JIX_LONG next = 0;
  for (int32_t c = 0; c < set->n_contours; c++) {
    const int32_t n = counts[c];
    if (n < 0 || next + n > set->n_points) break;
    conn.push_back(n);
    for (int32_t i = 0; i < n; i++) conn.push_back(next++);
  }
  for (int32_t i = 0; i < set->n_points; i++) set->points[i].z = 0.0f;
  JIX_TRI_TRIANGLES *t = JIX_triTrianglesNew(set->n_contours, action, errstate);
  if (!t) return nullptr;
  JIX_LONG n_vertices = set->n_points, length = 0;
  float *grown = nullptr;
  JIX_LONG *list = JIX_igTessTriangulatePolygon(&set->points[0].x, &n_vertices, conn.data(), JIX_LONG(conn.size()),
                                                &length, &grown, action, errstate);
  t->n_lists = 1;
  t->lists[0] = list;
  t->lengths[0] = list ? length : 0;
  if (grown) {
    JIX_MemFree(set->points, "tricont", MSG_RET);
    set->points = reinterpret_cast<JIX_TRI_POINT *>(grown);
    set->n_points = n_vertices;
    set->capacity = n_vertices;
  }
  return t;
}

}  // extern "C"
