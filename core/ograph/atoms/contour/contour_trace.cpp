// Isolines from crossings: the walk through a triangulated grid, which
// orients every polyline so that the values below the level lie on its
// right, and the chaining of the linked segments of an irregular mesh.
#include <algorithm>
#include <cmath>

#include "ograph/atoms/contour/contour_internal.hpp"

namespace jix {
namespace {

// Marks a record as used. It lies far enough from the fractions 0 to 1 that the tolerance cannot
// match it with a crossing.
constexpr double kConsumed = -1.0;
constexpr double kFractionTolerance = 0.001;

// One candidate exit of a step.
struct Exit {
  JIX_LONG first, second;
  int state;
  JIX_LONG corner;
  bool left;  // the corner lies on the left of the direction of travel
};

// The output of the walk, grown by doubling.
struct TraceOut {
  JIX_GR_CONTOUR_VERTEX *vertex = nullptr;
  JIX_LONG n_vertex = 0, vertex_cap = 0;
  JIX_LONG *conn = nullptr;
  JIX_LONG n_conn = 0, conn_cap = 0;

  ~TraceOut() {
    JIX_MemFreeQuiet(vertex);
    JIX_MemFreeQuiet(conn);
  }
  // Makes space for the start of a line (two connectivity entries and a vertex) or for one step
  // (one of each); append does not check. Growth may move the arrays, so pointers into them must
  // not be kept across this call.
  bool room() {
    if (static_cast<JIX_LONG64>(n_conn) + 4 >= conn_cap) {
      const JIX_LONG cap = contour_next_capacity(conn_cap);
      if (cap == 0 || !contour_grow(&conn, cap, kContourConnGrowPurpose)) return false;
      conn_cap = cap;
    }
    if (static_cast<JIX_LONG64>(n_vertex) + 2 >= vertex_cap) {
      const JIX_LONG cap = contour_next_capacity(vertex_cap);
      if (cap == 0 || !contour_grow(&vertex, cap, kContourVertexPurpose)) return false;
      vertex_cap = cap;
    }
    return true;
  }
  // conn receives consecutive indices in the order the vertices are stored. A polyline can
  // therefore be reversed by turning its vertices alone, and the indices stay valid.
  void append(JIX_LONG group, const JIX_GR_CONTOUR_VERTEX &v) {
    vertex[n_vertex] = v;
    conn[n_conn++] = n_vertex++;
    ++conn[group];
  }
};

// The two candidate exits of state from the held edge (lower vertex v); false
// when the next cell does not exist.
bool candidates(int state, JIX_LONG v, JIX_LONG nx, JIX_LONG last, Exit out[2]) {
  // States 0 and 1 hold a horizontal edge and go to the next higher or lower row, 2 and 3 hold a
  // vertical edge and go to the higher or lower column, and 4 and 5 hold a diagonal and enter the
  // second triangle of the same cell, so they need no border test. corner is the vertex shared by
  // the held edge and the exit. With nx 5 and v 6, state 0 leaves by 7-11 or 6-11.
  switch (state) {
    case 0:
      if (static_cast<JIX_LONG64>(v) + nx > last) return false;
      out[0] = {v + 1, v + nx, 5, v + 1, false};
      out[1] = {v, v + nx, 3, v, true};
      return true;
    case 1:
      if (v - nx < 0) return false;
      out[0] = {v - nx + 1, v, 4, v, false};
      out[1] = {v - nx + 1, v + 1, 2, v + 1, true};
      return true;
    case 2:
      if (v % nx == nx - 1) return false;
      out[0] = {v + 1, v + nx, 5, v + nx, true};
      out[1] = {v, v + 1, 1, v, false};
      return true;
    case 3:
      if (v % nx == 0) return false;
      out[0] = {v, v + nx - 1, 4, v, true};
      out[1] = {v + nx - 1, v + nx, 0, v + nx, false};
      return true;
    case 4:
      out[0] = {v - 1, v + nx - 1, 3, v + nx - 1, false};
      out[1] = {v - 1, v, 1, v, true};
      return true;
    default:
      out[0] = {v, v + nx, 2, v, false};
      out[1] = {v + nx - 1, v + nx, 0, v + nx - 1, true};
      return true;
  }
}

// The unconsumed record equal to key by the crossing order, or null.
JIX_GR_CONTOUR_VERTEX *lookup(JIX_GR_CONTOUR_VERTEX *records, JIX_LONG n, const JIX_GR_CONTOUR_VERTEX &key) {
  JIX_LONG lo = -1, hi = n;
  while (hi - lo > 1) {
    // lo and hi stay just outside the range still searched, so mid is a valid index; n = 5 starts
    // with mid = 2. Used records keep their edge, and with one crossing per edge the fraction -1
    // does not spoil the order.
    const JIX_LONG mid = static_cast<JIX_LONG>((static_cast<JIX_LONG64>(lo) + hi) / 2);
    const int c = JIX_igContourCrossingCompare(&records[mid], &key);
    if (c < 0) {
      lo = mid;
    } else if (c > 0) {
      hi = mid;
    } else {
      return &records[mid];
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igContourCrossingCompare(const JIX_GR_CONTOUR_VERTEX *a, const JIX_GR_CONTOUR_VERTEX *b) {
  if (a->first != b->first) return a->first < b->first ? -1 : 1;
  if (a->second != b->second) return a->second < b->second ? -1 : 1;
  // Nearly equal fractions count as the same point: 0.5 matches 0.5004. This is not transitive
  // (0.1, 0.1008, 0.1016), so the function does not suit std::sort, and the trace sorts by exact
  // fractions.
  if (std::fabs(a->fraction - b->fraction) < kFractionTolerance) return 0;
  return a->fraction < b->fraction ? -1 : 1;
}

int JIX_igContourTraceGrid(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_GEOM *geom, double level) {
  const JIX_LONG n = rec->raw_count;
  if (n <= 0) return 1;
  JIX_GR_CONTOUR_VERTEX *records = rec->vertex_sources;
  // A strict order (exact fractions) that agrees with the crossing order:
  // an edge carries one crossing of a level.
  std::sort(records, records + n, [](const JIX_GR_CONTOUR_VERTEX &a, const JIX_GR_CONTOUR_VERTEX &b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    return a.fraction < b.fraction;
  });

  TraceOut out;
  const JIX_LONG64 conn_cap = static_cast<JIX_LONG64>(n) + 1024;
  const JIX_LONG64 vertex_cap = 2 * static_cast<JIX_LONG64>(n);
  if (conn_cap > INT32_MAX || vertex_cap > INT32_MAX) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_RET, kContourConnPurpose);
    return 0;
  }
  if (!contour_grow(&out.conn, conn_cap, kContourConnPurpose)) return 0;
  out.conn_cap = static_cast<JIX_LONG>(conn_cap);
  if (!contour_grow(&out.vertex, vertex_cap, kContourVertexPurpose)) return 0;
  out.vertex_cap = static_cast<JIX_LONG>(vertex_cap);

  const JIX_LONG nx = geom->nx;
  const JIX_LONG last = static_cast<JIX_LONG>(static_cast<JIX_LONG64>(geom->nx) * geom->ny - 1);
  auto value = [geom](JIX_LONG v) { return contour_value(*geom, v); };
  auto reverse = [&out](JIX_LONG from) { std::reverse(out.vertex + from, out.vertex + out.n_vertex); };

  JIX_LONG cursor = 0;
  for (;;) {
    while (cursor < n && records[cursor].fraction == kConsumed) ++cursor;
    if (cursor >= n) break;
    if (!out.room()) return 0;
    JIX_GR_CONTOUR_VERTEX &s = records[cursor];
    const JIX_GR_CONTOUR_VERTEX start = s;
    const JIX_LONG group = out.n_conn;
    const JIX_LONG first_vertex = out.n_vertex;
    out.conn[out.n_conn++] = 0;
    out.append(group, start);
    // Marked before the walk, so a closed line coming back to its start finds no unused record
    // there and ends. Comparing that point with the copy in start then tells a closed line from an
    // open one.
    s.fraction = kConsumed;
    const bool horizontal = start.second == start.first + 1;
    bool determined = false, reversal = false;
    bool closed = false;  // the walk came back to S

    for (int pass = 1; pass <= 2; ++pass) {
      // Pass 1 leaves the starting edge towards higher rows or columns, pass 2 towards lower ones.
      // In between the vertices are reversed, so pass 2 appends at the start point and the result
      // is one continuous line.
      int state = horizontal ? (pass == 1 ? 0 : 1) : (pass == 1 ? 2 : 3);
      JIX_LONG held0 = start.first, held1 = start.second;
      double prev = start.fraction;
      bool ended = false;  // the pass ended at a lookup failure
      for (;;) {
        if (!out.room()) return 0;
        Exit cand[2];
        if (!candidates(state, held0, nx, last, cand)) break;
        int which = -1;
        double f = 0;
        for (int k = 0; k < 2 && which < 0; ++k) {
          JIX_LONG pair[2] = {cand[k].first, cand[k].second};
          if (JIX_igContourEdgeCross(value(pair[0]), value(pair[1]), level, &f, pair)) which = k;
        }
        if (which < 0) break;
        const Exit &e = cand[which];
        // A fraction of 0 or 1 puts the crossing on a grid vertex, where several edges meet. When
        // the walk turns about such a vertex the same point would be appended again; comparing
        // vertex numbers avoids that.
        const JIX_LONG prev_vertex = prev == 0.0 ? held0 : prev == 1.0 ? held1 : -1;
        const JIX_LONG new_vertex = f == 0.0 ? e.first : f == 1.0 ? e.second : -1;
        const bool duplicate = prev_vertex >= 0 && prev_vertex == new_vertex;
        const JIX_GR_CONTOUR_VERTEX point = {e.first, e.second, f};
        // These states cross a diagonal, and such points are taken as computed, without a lookup
        // among the collected records.
        if (e.state == 4 || e.state == 5) {
          if (!duplicate) out.append(group, point);
        } else if (JIX_GR_CONTOUR_VERTEX *hit = lookup(records, n, point)) {
          if (!duplicate) out.append(group, *hit);
          hit->fraction = kConsumed;
        } else {
          if (!duplicate) out.append(group, point);
          ended = true;
          closed = JIX_igContourCrossingCompare(&point, &start) == 0;
        }
        if (!determined) {
          // The first step settles the side for the whole line. A corner below the level on the
          // left, or one not below it on the right, means the low side is on the left and the line
          // has to be turned.
          const bool below = level > value(e.corner);
          reversal = (below && e.left) || (!below && !e.left);
          determined = true;
        }
        if (ended) break;
        held0 = e.first;
        held1 = e.second;
        prev = f;
        state = e.state;
      }
      // A first pass that ran into a crossing that was never collected
      // still gets its second pass: the part of the isoline on the other
      // side of S would otherwise be lost when its own walk starts away
      // from S.
      const JIX_LONG count = out.n_vertex - first_vertex;
      if (pass == 1 && !closed) {
        if (count > 1) {
          reverse(first_vertex);
          if (determined) reversal = !reversal;
        }
        continue;
      }
      if (reversal && count > 1) reverse(first_vertex);
      break;
    }
    // A start without a second vertex is no line, so its vertex and group are taken back. Its
    // record stays used, which lets the outer loop go on.
    if (out.n_vertex - first_vertex < 2) {
      out.n_vertex = first_vertex;
      out.n_conn = group;
    }
  }

  JIX_MemFreeQuiet(rec->vertex_sources);
  // From here vertex_sources holds the polyline vertices that connectivity indexes, no longer the
  // sorted crossings, and raw_count counts them. Setting the pointers in out to null keeps its
  // destructor from freeing arrays that now belong to rec.
  rec->vertex_sources = out.vertex;
  rec->raw_count = out.n_vertex;
  rec->allocated = out.vertex_cap;
  out.vertex = nullptr;
  JIX_MemFreeQuiet(rec->connectivity);
  rec->connectivity = out.conn;
  rec->conn_length = out.n_conn;
  rec->conn_capacity = out.conn_cap;
  out.conn = nullptr;
  return 1;
}

void JIX_igContourJoinSegments(JIX_GR_CONTOUR_LEVEL *rec) {
  const JIX_LONG n = rec->raw_count;
  if (n <= 0) {
    rec->connectivity = nullptr;
    return;
  }
  JIX_GR_CONTOUR_ADJ *adj = rec->adjacency;
  auto open_slot = [adj](JIX_LONG a, JIX_LONG to) {
    for (int i = 0; i < adj[a].count; ++i)
      if (adj[a].link[i] >= 0 && (to < 0 || adj[a].link[i] == to)) return i;
    return -1;
  };
  std::vector<JIX_LONG> work;
  bool failed = false;
  try {
    work.reserve(2 * static_cast<size_t>(n));
  } catch (const std::bad_alloc &) {
    failed = true;
  }
  JIX_LONG j = 0;
  while (!failed) {
    while (j < n && open_slot(j, -1) < 0) ++j;
    if (j >= n) break;
    const size_t group = work.size();
    work.push_back(1);
    work.push_back(j);
    JIX_LONG a = j;
    // A link is removed at both ends as it is followed, so no segment is used twice and the walk
    // ends. Links 0-1 and 1-2 give 3, 0, 1, 2; a ring of 0, 1 and 2 repeats its first point as 4,
    // 0, 1, 2, 0. j does not move on while it has links left, so it may start a further group.
    for (int slot = open_slot(a, -1); slot >= 0; slot = open_slot(a, -1)) {
      const JIX_LONG b = adj[a].link[slot];
      adj[a].link[slot] = -1;
      const int back = open_slot(b, a);
      if (back >= 0) adj[b].link[back] = -1;
      work.push_back(b);
      ++work[group];
      a = b;
    }
  }
  JIX_MemFreeQuiet(rec->connectivity);
  rec->connectivity = nullptr;
  rec->conn_length = 0;
  rec->conn_capacity = 0;
  // A failure or an empty result leaves connectivity null with length 0, so readers have to accept
  // a level without lines.
  if (failed || work.empty() || work.size() > static_cast<size_t>(INT32_MAX)) return;
  JIX_LONG *conn = nullptr;
  if (!contour_grow(&conn, static_cast<JIX_LONG64>(work.size()), kContourConnPurpose)) return;
  std::copy(work.begin(), work.end(), conn);
  rec->connectivity = conn;
  rec->conn_length = rec->conn_capacity = static_cast<JIX_LONG>(work.size());
}

}  // extern "C"
