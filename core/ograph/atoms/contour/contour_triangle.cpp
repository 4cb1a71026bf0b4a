// The geometry of one triangle: where a level crosses an edge, the isoline
// segment of a triangle with its links to the neighbouring segments, and the
// polygon of the band between two levels. A level's vertex store keeps each
// crossing (and, for bands, each mesh vertex) once, found through a sorted
// index, so that neighbouring triangles share their vertices.
#include <cmath>
#include <utility>

#include "ograph/atoms/contour/contour_internal.hpp"

namespace jix {
namespace {

// Line mode keys a crossing by its edge alone.
int compare_edge(const JIX_GR_CONTOUR_VERTEX &a, const JIX_GR_CONTOUR_VERTEX &b) {
  if (a.first != b.first) return a.first < b.first ? -1 : 1;
  if (a.second != b.second) return a.second < b.second ? -1 : 1;
  return 0;
}

// Fill mode keys by edge and exact fraction.
int compare_key(const JIX_GR_CONTOUR_VERTEX &a, const JIX_GR_CONTOUR_VERTEX &b) {
  if (const int e = compare_edge(a, b)) return e;
  if (a.fraction < b.fraction) return -1;
  if (a.fraction > b.fraction) return 1;
  return 0;
}

// Bisection over sorted_vertices: the number of an equal record, or -1 with
// *insert the position a new one goes to.
template <class Compare>
JIX_LONG find_vertex(const JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_VERTEX &key, Compare compare,
                     JIX_LONG *insert) {
  JIX_LONG lo = -1, hi = rec->raw_count;
  while (hi - lo > 1) {
    const JIX_LONG mid = static_cast<JIX_LONG>((static_cast<JIX_LONG64>(lo) + hi) / 2);
    const JIX_LONG number = rec->sorted_vertices[mid];
    const int c = compare(rec->vertex_sources[number], key);
    if (c < 0) {
      lo = mid;
    } else if (c > 0) {
      hi = mid;
    } else {
      return number;
    }
  }
  *insert = hi;
  return -1;
}

// Room for more vertices: vertex records, sorted index and (line mode) the
// adjacency grow together.
bool grow_store(JIX_GR_CONTOUR_LEVEL *rec, bool with_adjacency) {
  const JIX_LONG cap = contour_next_capacity(rec->allocated);
  if (cap == 0) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_RET, kContourVertexPurpose);
    return false;
  }
  if (!contour_grow(&rec->sorted_vertices, cap, kContourSortedPurpose)) return false;
  if (!contour_grow(&rec->vertex_sources, cap, kContourVertexPurpose)) return false;
  if (with_adjacency && !contour_grow(&rec->adjacency, cap, kContourAdjPurpose)) return false;
  rec->allocated = cap;
  return true;
}

// Appends key as the next vertex, its number inserted at position insert
// of the sorted index; the caller made room.
JIX_LONG append_vertex(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_VERTEX &key, JIX_LONG insert) {
  const JIX_LONG number = rec->raw_count++;
  rec->vertex_sources[number] = key;
  for (JIX_LONG i = number; i > insert; --i) rec->sorted_vertices[i] = rec->sorted_vertices[i - 1];
  rec->sorted_vertices[insert] = number;
  return number;
}

void add_link(JIX_GR_CONTOUR_ADJ &adj, JIX_LONG to) {
  if (adj.count < 2) adj.link[adj.count++] = to;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igContourEdgeCross(double a, double b, double c, double *fraction, JIX_LONG pair[2]) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return 0;
  if (pair[0] > pair[1]) {
    std::swap(pair[0], pair[1]);
    std::swap(a, b);
  }
  if ((a >= c && c > b) || (b >= c && c > a)) {
    *fraction = (a - c) / (a - b);
    return 1;
  }
  return 0;
}

int JIX_igContourLineTriangle(const double value[3], const JIX_LONG vertex[3], const int valid[3], double level,
                              JIX_GR_CONTOUR_LEVEL *rec) {
  if (!valid[0] || !valid[1] || !valid[2]) return 1;
  JIX_GR_CONTOUR_VERTEX found[2];
  int n = 0;
  for (int k = 0; k < 3 && n < 2; ++k) {
    const int k1 = (k + 1) % 3;
    JIX_LONG pair[2] = {vertex[k], vertex[k1]};
    double f = 0;
    if (JIX_igContourEdgeCross(value[k], value[k1], level, &f, pair)) found[n++] = {pair[0], pair[1], f};
  }
  if (n < 2) return 1;
  return JIX_igContourLinkSegment(rec, &found[0], &found[1]);
}

int JIX_igContourLinkSegment(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_VERTEX *p,
                             const JIX_GR_CONTOUR_VERTEX *q) {
  JIX_LONG insert = 0;
  JIX_LONG ip = rec->raw_count ? find_vertex(rec, *p, compare_edge, &insert) : -1;
  JIX_LONG iq = rec->raw_count ? find_vertex(rec, *q, compare_edge, &insert) : -1;
  if (static_cast<JIX_LONG64>(rec->raw_count) + 1 >= rec->allocated && !grow_store(rec, true)) return 0;
  if (iq < 0) {
    find_vertex(rec, *q, compare_edge, &insert);
    iq = append_vertex(rec, *q, insert);
    rec->adjacency[iq].count = 0;
  }
  if (ip < 0) {
    // A segment whose two ends are on one edge: both are the same vertex.
    ip = find_vertex(rec, *p, compare_edge, &insert);
    if (ip < 0) {
      ip = append_vertex(rec, *p, insert);
      rec->adjacency[ip].count = 0;
    }
  }
  add_link(rec->adjacency[ip], iq);
  add_link(rec->adjacency[iq], ip);
  return 1;
}

int JIX_igContourEdgeBandCross(double a, double b, double lower, double upper, double fraction[2],
                               JIX_LONG pair[2]) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(lower) || !std::isfinite(upper) || a == b) return 0;
  bool swapped = false;
  if (pair[0] > pair[1]) {
    std::swap(pair[0], pair[1]);
    std::swap(a, b);
    swapped = true;
  }
  int n = 0;
  for (double level : {lower, upper}) {
    if ((a > level && level > b) || (b > level && level > a)) {
      const double f = (a - level) / (a - b);
      if (n == 1 && f == fraction[0]) continue;
      fraction[n++] = f;
    }
  }
  if (n == 2) {
    if (fraction[0] > fraction[1]) std::swap(fraction[0], fraction[1]);
    if (swapped) std::swap(fraction[0], fraction[1]);
  }
  return n;
}

int JIX_igContourBandTriangle(const double value[3], const JIX_LONG vertex[3], const int valid[3], double lower,
                              double upper, JIX_GR_CONTOUR_LEVEL *rec) {
  if (!valid[0] || !valid[1] || !valid[2]) return 1;
  if (value[0] == lower && value[1] == lower && value[2] == lower) return 1;
  if (!JIX_igContourConnAppend(rec, JIX_CONTOUR_CONN_START, 0)) return 0;
  for (int k = 0; k < 3; ++k) {
    const int k1 = (k + 1) % 3;
    JIX_LONG number = 0;
    if (lower <= value[k] && value[k] <= upper) {
      const JIX_GR_CONTOUR_VERTEX corner = {vertex[k], vertex[k], 0.0};
      if (!JIX_igContourAddVertex(rec, &corner, &number)) return 0;
      if (!JIX_igContourConnAppend(rec, JIX_CONTOUR_CONN_ADD, number)) return 0;
    }
    JIX_LONG pair[2] = {vertex[k], vertex[k1]};
    double f[2];
    const int n = JIX_igContourEdgeBandCross(value[k], value[k1], lower, upper, f, pair);
    for (int i = 0; i < n; ++i) {
      const JIX_GR_CONTOUR_VERTEX cross = {pair[0], pair[1], f[i]};
      if (!JIX_igContourAddVertex(rec, &cross, &number)) return 0;
      if (!JIX_igContourConnAppend(rec, JIX_CONTOUR_CONN_ADD, number)) return 0;
    }
  }
  return JIX_igContourConnAppend(rec, JIX_CONTOUR_CONN_END, 0);
}

int JIX_igContourAddVertex(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_VERTEX *key, JIX_LONG *number) {
  JIX_GR_CONTOUR_VERTEX k = *key;
  if (k.second < k.first) {
    std::swap(k.first, k.second);
    k.fraction = 1.0 - k.fraction;
  }
  JIX_LONG insert = 0;
  if (rec->raw_count > 0) {
    const JIX_LONG found = find_vertex(rec, k, compare_key, &insert);
    if (found >= 0) {
      *number = found;
      return 1;
    }
  }
  if (rec->raw_count >= rec->allocated && !grow_store(rec, false)) return 0;
  *number = append_vertex(rec, k, insert);
  return 1;
}

int JIX_igContourConnAppend(JIX_GR_CONTOUR_LEVEL *rec, int mode, JIX_LONG vertex) {
  if (mode == JIX_CONTOUR_CONN_END) {
    if (rec->connectivity && rec->connectivity[rec->open_group] < 3) rec->conn_length = rec->open_group;
    return 1;
  }
  if (rec->conn_length >= rec->conn_capacity) {
    const JIX_LONG cap = contour_next_capacity(rec->conn_capacity);
    if (cap == 0) {
      JIX_Message(JIX_M_CNTGETMEM, MSG_RET, kContourLevelConnPurpose);
      return 0;
    }
    if (!contour_grow(&rec->connectivity, cap, kContourLevelConnPurpose)) return 0;
    rec->conn_capacity = cap;
  }
  if (mode == JIX_CONTOUR_CONN_START) {
    rec->open_group = rec->conn_length;
    rec->connectivity[rec->conn_length++] = 0;
  } else {
    rec->connectivity[rec->conn_length++] = vertex;
    ++rec->connectivity[rec->open_group];
  }
  return 1;
}

}  // extern "C"
