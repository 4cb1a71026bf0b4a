// Delaunay triangulation on the unit sphere by incremental insertion with
// diagonal swaps, point location by walking the triangulation, node
// gradients by a weighted least-squares quadratic, and the side-vertex
// interpolant with extrapolation beyond the boundary.
//
// The adjacency lists live back to back in IADJ: an insertion or deletion in
// one list moves every later entry, and IEND of every later node with it. The
// list edits of one operation are applied together so that each entry moves
// at most once. Every orientation test compares with 0 exactly.
#include "geometry/gridding/grid_sph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jix_export.h"

namespace jix {
namespace {

// Control must not come back from JIX_Message here, because reaching __builtin_unreachable is
// undefined behaviour. Callers rely on this and go straight on as if the condition they tested
// holds.
[[noreturn]] void triangulation_failed() {
  JIX_Message(JIX_M_SPHERTRIANGFAIL, MSG_LONGJMP);
  __builtin_unreachable();
}

[[noreturn]] void colinear() {
  JIX_Message(JIX_M_POINTS_COLINEAR, MSG_LONGJMP);
  __builtin_unreachable();
}

// Node coordinates, 1-based.
struct Nodes {
  // Each pointer is moved back by one, so x[1] is the first node and x[0] must not be read.
  const double *x, *y, *z;
  Nodes(const double *x0, const double *y0, const double *z0) : x(x0 - 1), y(y0 - 1), z(z0 - 1) {}
  void get(int32_t k, double v[3]) const {
    v[0] = x[k];
    v[1] = y[k];
    v[2] = z[k];
  }
  double dot(int32_t k, const double p[3]) const { return x[k] * p[0] + y[k] * p[1] + z[k] * p[2]; }
  double dot(int32_t a, int32_t b) const { return x[a] * x[b] + y[a] * y[b] + z[a] * z[b]; }
  // P . (A x B): P left of the directed arc A -> B when positive.
  double det(int32_t a, int32_t b, const double p[3]) const {
    // With A = (1,0,0), B = (0,1,0) and P = (0,0,1) this gives +1, so P is on the left. Swapping A
    // and B flips the sign, and a P on the great circle through both gives 0.
    return p[0] * (y[a] * z[b] - y[b] * z[a]) - p[1] * (x[a] * z[b] - x[b] * z[a]) +
           p[2] * (x[a] * y[b] - x[b] * y[a]);
  }
};

// The lists, 1-based.
struct Lists {
  // Neighbours of a node are stored counterclockwise around it. A boundary node's list runs from
  // its boundary successor to its boundary predecessor and ends with an extra 0; an interior
  // node's list has no 0 and is cyclic.
  int32_t *adj;
  int32_t *end;
  Lists(int32_t *iadj, int32_t *iend) : adj(iadj - 1), end(iend - 1) {}
  // A list begins right after the previous node's list ends, so IEND of node v - 1 must be
  // positive and up to date here.
  int32_t first(int32_t v) const { return v == 1 ? 1 : end[v - 1] + 1; }
  int32_t last(int32_t v) const { return end[v]; }
};

// Read-only lists for the locating and interpolating routines.
struct ConstLists {
  const int32_t *adj;
  const int32_t *end;
  ConstLists(const int32_t *iadj, const int32_t *iend) : adj(iadj - 1), end(iend - 1) {}
  // IEND entries can be negative while JIX_SphNextNearest uses the sign as a mark, hence the
  // absolute values.
  int32_t first(int32_t v) const { return v == 1 ? 1 : std::abs(end[v - 1]) + 1; }
  int32_t last(int32_t v) const { return std::abs(end[v]); }
};

int32_t list_index(int32_t v, int32_t b, const int32_t *iadj, const int32_t *iend) {
  return JIX_SphListIndex(&v, &b, iadj, iend);
}

void shift(int32_t first, int32_t last, int32_t k, int32_t *iadj) { JIX_SphShiftList(&first, &last, &k, iadj); }

// One insertion (delta +1, value placed before the entry now at pos) or
// deletion (delta -1, the entry at pos) in the list of node owner.
struct Edit {
  // Positions refer to the lists as they are before any edit of the same group is applied.
  int32_t pos;
  int32_t owner;
  int32_t delta;
  int32_t value;
};

// Applies up to four edits at once. The lists of nodes from the lowest owner
// through last_node are moved; IEND of those nodes follows. Segments that move
// down are moved first, lowest first, then those that move up, highest
// first, so that no entry is overwritten before it is read.
void apply_edits(Lists L, int32_t *iadj, Edit *e, int m, int32_t last_node) {
  // For deletions at 3 and 9 and insertions at 5 and 7, the shifts after the four edits are -1, 0,
  // +1 and 0: entry 4 moves to 3, entries 5 and 6 stay, and 7 and 8 move to 8 and 9.
  std::sort(e, e + m, [](const Edit &a, const Edit &b) { return a.pos < b.pos; });
  // Read before IEND is changed below; it bounds the last segment.
  const int32_t region_end = L.end[last_node];
  int32_t seg_first[4], seg_last[4], seg_shift[4];
  int32_t cum = 0;
  for (int j = 0; j < m; ++j) {
    cum += e[j].delta;
    // A deleted entry is left out of the segment so that it gets overwritten, while the entry at
    // an insertion position moves up with its segment.
    seg_first[j] = e[j].delta > 0 ? e[j].pos : e[j].pos + 1;
    seg_last[j] = j + 1 < m ? e[j + 1].pos - 1 : region_end;
    seg_shift[j] = cum;
  }
  for (int j = 0; j < m; ++j)
    if (seg_shift[j] < 0) shift(seg_first[j], seg_last[j], seg_shift[j], iadj);
  for (int j = m - 1; j >= 0; --j)
    if (seg_shift[j] > 0) shift(seg_first[j], seg_last[j], seg_shift[j], iadj);
  cum = 0;
  for (int j = 0; j < m; ++j) {
    // cum holds the edits before this one. In the example above, the insertion at 5 lands in slot
    // 5 - 1 = 4 and the insertion at 7 in slot 7 + 0 = 7, which are the gaps left by the shifts.
    if (e[j].delta > 0) L.adj[e[j].pos + cum] = e[j].value;
    cum += e[j].delta;
  }
  // Edits sorted by position are sorted by owner too (the lists are in node
  // order).
  cum = 0;
  int j = 0;
  // A node's end moves by the sum of the edits in its own list and in the lists before it.
  for (int32_t w = e[0].owner; w <= last_node; ++w) {
    while (j < m && e[j].owner <= w) cum += e[j++].delta;
    L.end[w] += cum;
  }
}

// The entry that follows position pos in v's list (the first entry after the
// last one of an interior list).
int32_t next_in_list(ConstLists L, int32_t v, int32_t pos) {
  // For a boundary node the entry after the last neighbour is the closing 0, which tells the walk
  // in JIX_SphLocate that there is no triangle on the far side.
  return pos >= L.last(v) ? L.adj[L.first(v)] : L.adj[pos + 1];
}

}  // namespace

int32_t JIX_SphListIndex(const int32_t *v, const int32_t *b, const int32_t *iadj, const int32_t *iend) {
  // B should be a neighbour of V: the scan runs backwards from the end of V's list, so the first
  // match then lies in that list. Callers treat position 0 as a broken triangulation.
  for (int32_t i = std::abs(iend[*v - 1]); i >= 1; --i)
    if (iadj[i - 1] == *b) return i;
  return 0;
}

void JIX_SphShiftList(const int32_t *first, const int32_t *last, const int32_t *k, int32_t *iadj) {
  const int32_t f = *first, l = *last, s = *k;
  if (l < f || s == 0) return;
  int32_t *a = iadj - 1;
  // The ranges overlap, so the copy starts at the end that moves into free space: from the top
  // when moving up, from the bottom when moving down.
  if (s > 0) {
    for (int32_t i = l; i >= f; --i) a[i + s] = a[i];
  } else {
    for (int32_t i = f; i <= l; ++i) a[i + s] = a[i];
  }
}

// Returns 1 when IN1 lies above the plane through K, IO1 and IO2, which on the sphere means inside
// their circumcircle, so arc IO1-IO2 should give way to IN1-K. IO2 must precede IO1
// counterclockwise around K, or the sign is reversed.
int JIX_SphSwapTest(const int32_t *io1, const int32_t *io2, const int32_t *in1, const int32_t *k, const double *x,
                    const double *y, const double *z) {
  const Nodes P(x, y, z);
  const int32_t kk = *k;
  const double rx = P.x[*in1] - P.x[kk], ry = P.y[*in1] - P.y[kk], rz = P.z[*in1] - P.z[kk];
  const double qx = P.x[*io2] - P.x[kk], qy = P.y[*io2] - P.y[kk], qz = P.z[*io2] - P.z[kk];
  const double px = P.x[*io1] - P.x[kk], py = P.y[*io1] - P.y[kk], pz = P.z[*io1] - P.z[kk];
  const double s = rx * (qy * pz - qz * py) - ry * (qx * pz - qz * px) + rz * (qx * py - qy * px);
  // Four nodes on one circle give 0 and keep the present arc, so a tie cannot be swapped back and
  // forth.
  return s > 0 ? 1 : 0;
}

// Replaces arc OUT1-OUT2 by IN1-IN2. In IN1's list the new neighbour goes between OUT1 and OUT2,
// and in IN2's list between OUT2 and OUT1, which keeps both lists counterclockwise.
void JIX_SphSwapArc(const int32_t *nin1, const int32_t *nin2, const int32_t *nout1, const int32_t *nout2,
                    int32_t *iadj, int32_t *iend) {
  Lists L(iadj, iend);
  const int32_t in1 = *nin1, in2 = *nin2, out1 = *nout1, out2 = *nout2;
  Edit e[4] = {
      {list_index(out1, out2, iadj, iend), out1, -1, 0},
      {list_index(out2, out1, iadj, iend), out2, -1, 0},
      {list_index(in1, out2, iadj, iend), in1, +1, in2},
      {list_index(in2, out1, iadj, iend), in2, +1, in1},
  };
  for (const Edit &d : e)
    if (d.pos < 1) triangulation_failed();
  // Two deletions and two insertions cancel out, so lists beyond the highest of the four nodes
  // stay where they are.
  apply_edits(L, iadj, e, 4, std::max(std::max(in1, in2), std::max(out1, out2)));
}

// Connects K to the corners of the triangle (I1, I2, I3) that holds it. The corners must be
// counterclockwise, and K must be the next node, since its list is appended after that of node K -
// 1.
void JIX_SphAddInteriorNode(const int32_t *k, const int32_t *i1, const int32_t *i2, const int32_t *i3, int32_t *iadj,
                            int32_t *iend) {
  Lists L(iadj, iend);
  const int32_t kk = *k, v[3] = {*i1, *i2, *i3};
  Edit e[3];
  for (int i = 0; i < 3; ++i) {
    // Around corner I1 the neighbours I2 and I3 follow each other, so K belongs directly after I2;
    // the other corners work the same way.
    const int32_t succ = v[(i + 1) % 3];
    const int32_t pos = list_index(v[i], succ, iadj, iend);
    if (pos < 1) triangulation_failed();
    e[i] = {pos + 1, v[i], +1, kk};
  }
  apply_edits(L, iadj, e, 3, kk - 1);
  const int32_t base = L.end[kk - 1];
  // K's list gets no closing 0, which marks it as an interior node. Together with the three
  // insertions, IADJ grows by six entries.
  for (int i = 0; i < 3; ++i) L.adj[base + 1 + i] = v[i];
  L.end[kk] = base + 3;
}

// Connects K, lying outside the region, to the boundary nodes visible from it. I1 is the rightmost
// and I2 the leftmost of them, as JIX_SphLocate returns them. A nonzero result means bad indices
// or no room left in IADJ.
int JIX_SphAddBoundaryNode(const int32_t *k, const int32_t *i1, const int32_t *i2, int32_t *iadj, int32_t *iend,
                           int32_t n) {
  Lists L(iadj, iend);
  const int32_t kk = *k, n1 = *i1, n2 = *i2;
  // IADJ is taken to hold 6n entries; the 64-bit product cannot overflow for large n.
  const int64_t capacity = 6 * static_cast<int64_t>(n);
  if (n1 < 1 || n2 < 1 || L.end[kk - 1] + 2 > capacity) return 1;
  // K becomes I2's successor and I1's predecessor.
  Edit e[2] = {{L.first(n2), n2, +1, kk}, {L.last(n1), n1, +1, kk}};
  apply_edits(L, iadj, e, 2, kk - 1);
  int32_t pos = L.end[kk - 1] + 1;
  if (pos > capacity) return 1;
  L.adj[pos] = n1;
  // The visible nodes strictly between I1 and I2, clockwise, become interior
  // with K as their last neighbour.
  int32_t v = L.adj[L.last(n1) - 2];
  while (v != n2) {
    if (v < 1 || ++pos > capacity) return 1;
    L.adj[pos] = v;
    const int32_t pred = L.adj[L.last(v) - 1];
    // Overwriting the closing 0 with K turns the node into an interior one without changing the
    // length of its list, so no entries have to move.
    L.adj[L.last(v)] = kk;
    v = pred;
  }
  if (pos + 2 > capacity) return 1;
  L.adj[++pos] = n2;
  L.adj[++pos] = 0;
  L.end[kk] = pos;
  return 0;
}

// Used when the whole boundary is visible from K. The closing 0 of every boundary node is replaced
// by K, and K's own list gets no 0, so no boundary remains afterwards.
void JIX_SphCoverSphere(const int32_t *k, const int32_t *n0, int32_t *iadj, int32_t *iend) {
  Lists L(iadj, iend);
  const int32_t kk = *k, start = *n0;
  int32_t pos = L.end[kk - 1];
  int32_t v = start;
  do {
    if (v < 1) triangulation_failed();
    L.adj[++pos] = v;
    // The last neighbour of a boundary node is its clockwise boundary neighbour, and a clockwise
    // trip around the region is counterclockwise as seen from K.
    const int32_t pred = L.adj[L.last(v) - 1];
    L.adj[L.last(v)] = kk;
    v = pred;
  } while (v != start);
  L.end[kk] = pos;
}

// Three nonzero indices name a containing triangle, counterclockwise, with unnormalised
// coordinates B1 to B3. I3 = 0 means P is outside, with I1 the rightmost and I2 the leftmost
// visible boundary node, or I1 = I2 when the whole boundary is visible. All zero means the nodes
// and P lie on one great circle. B1 to B3 are meaningful only in the first case.
void JIX_SphLocate(const int32_t *nst, const double *p, const double *x, const double *y, const double *z,
                   const int32_t *iadj, const int32_t *iend, double *b1, double *b2, double *b3, int32_t *i1,
                   int32_t *i2, int32_t *i3) {
  const Nodes P(x, y, z);
  const ConstLists L(iadj, iend);
  int passes = 0;
  int32_t n0 = *nst < 1 ? 1 : *nst;
  int32_t n1 = 0, n2 = 0;
  // Starts a new pass from node start; raises at the fifth pass.
  auto new_pass = [&](int32_t start) {
    // Limits the restarts caused by rounding, so the search ends even when the orientation tests
    // contradict each other.
    if (++passes >= 5) colinear();
    n0 = start;
  };
  for (;;) {
    // Step 1: the cone at N0 that holds P.
    const int32_t first = L.first(n0);
    int32_t lastpos = L.last(n0);
    const int32_t nf = L.adj[first];
    int32_t nl = L.adj[lastpos];
    int32_t pos = first;  // position of n1
    bool outside = false, walk = false;
    // Interior N0: look for a first neighbour with P on or left of the arc to it. If there is none
    // before the last neighbour, P is taken to lie in the cone from the last neighbour round to
    // the first.
    if (nl != 0) {
      while (pos < lastpos && !(P.det(n0, L.adj[pos], p) >= 0)) ++pos;
      if (pos < lastpos) {
        n1 = L.adj[pos];
      } else {
        n1 = nl;
        n2 = nf;
        walk = true;
      }
    } else {
      // Boundary N0: step back over the closing 0, then test the two boundary arcs that meet at
      // N0. P to the right of either one is outside, and that arc starts step 4.
      --lastpos;
      nl = L.adj[lastpos];
      if (P.det(n0, nf, p) < 0) {
        n1 = n0;
        n2 = nf;
        outside = true;
      } else if (P.det(nl, n0, p) < 0) {
        n1 = nl;
        n2 = n0;
        outside = true;
      } else {
        n1 = nf;
      }
    }
    if (!outside && !walk) {
      // Step 2: rotate counterclockwise around N0 to the cone (N1, N2).
      while (n1 != nl) {
        n2 = L.adj[pos + 1];
        if (P.det(n0, n2, p) < 0) {
          walk = true;
          break;
        }
        n1 = n2;
        ++pos;
      }
      if (!walk) {
        // The rotation reached the last neighbour, so the remaining cone wraps from it to the
        // first.
        if (P.det(n0, nf, p) < 0) {
          n1 = nl;
          n2 = nf;
          walk = true;
        } else {
          // P is left of or on every arc from N0.
          if (std::fabs(P.dot(n0, p)) < 1) {
            int32_t q = lastpos;
            n1 = nl;
            while (P.det(n1, n0, p) >= 0) {
              --q;
              if (q <= first) {
                *i1 = *i2 = *i3 = 0;
                return;
              }
              n1 = L.adj[q];
            }
          }
          new_pass(n1);
          continue;
        }
      }
    }
    if (walk) {
      // Step 3: walk across arcs toward P.
      int32_t n3 = n0;
      double d3 = 0;
      while ((d3 = P.det(n1, n2, p)) < 0) {
        // In N2's list the entry after N1 is the far corner N4 of the triangle across arc N1-N2.
        const int32_t q = list_index(n2, n1, iadj, iend);
        if (q < 1) triangulation_failed();
        const int32_t n4 = next_in_list(L, n2, q);
        if (n4 == 0) {
          outside = true;
          break;
        }
        // The arc N0 -> N4 splits the cone. N4 replaces N1 or N2 so that P stays inside, and the
        // replaced node becomes the third corner.
        if (P.det(n0, n4, p) >= 0) {
          n3 = n1;
          n1 = n4;
        } else {
          n3 = n2;
          n2 = n4;
        }
      }
      if (!outside) {
        // Rounding can put P just outside the triangle found, as when P is
        // one of its vertices. After the last retry the triangle is taken
        // with those coordinates set to 0: P is on its border.
        const bool last_pass = passes + 1 >= 5;
        // False when D3 vanishes against 1 in rounding: 1e-17 + 1.0 equals 1.0, so such a P counts
        // as being on the arc N1-N2.
        if (d3 + 1.0 > 1.0) {
          *b1 = P.det(n2, n3, p);
          *b2 = P.det(n3, n1, p);
          *b3 = d3;
          if ((*b1 < 0 || *b2 < 0) && !last_pass) {
            new_pass(n3);
            continue;
          }
        } else {
          // P on arc N1-N2.
          const double s12 = P.dot(n1, n2), ptn1 = P.dot(n1, p), ptn2 = P.dot(n2, p);
          *b3 = 0;
          *b1 = ptn1 - s12 * ptn2;
          *b2 = ptn2 - s12 * ptn1;
          if ((*b1 < 0 || *b2 < 0) && !last_pass) {
            new_pass(1);
            continue;
          }
        }
        *b1 = std::max(*b1, 0.0);
        *b2 = std::max(*b2, 0.0);
        *i1 = n1;
        *i2 = n2;
        *i3 = n3;
        return;
      }
    }
    // Step 4: P outside the region, right of boundary arc N1 -> N2.
    const int32_t n1s = n1, n2s = n2;
    int32_t lf = 0, rf = 0;
    for (;;) {
      if (n2 < 1) triangulation_failed();
      // The first neighbour of a boundary node is the next one counterclockwise. P on or left of
      // the arc to it means that arc is not visible, so N2 ends the visible stretch.
      const int32_t next = L.adj[L.first(n2)];
      if (P.det(n2, next, p) >= 0) {
        const double s12 = P.dot(n1, n2);
        // Q is the part of N1 perpendicular to N2, pointing from N2 towards N1. If neither P nor
        // the next node lies on that side, the points are nearly on one great circle and N2 is the
        // leftmost visible node instead.
        double q[3] = {P.x[n1] - s12 * P.x[n2], P.y[n1] - s12 * P.y[n2], P.z[n1] - s12 * P.z[n2]};
        if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] >= 0 || P.dot(next, q) >= 0) {
          rf = n2;
          break;
        }
        lf = n2;
      }
      n1 = n2;
      n2 = next;
      // Back at the start without meeting an invisible arc: P sees the whole boundary.
      if (n2 == n1s) {
        *i1 = *i2 = n1s;
        *i3 = 0;
        return;
      }
    }
    // The traversal has already found both ends, so the clockwise search is not needed.
    if (lf != 0) {
      *i1 = rf;
      *i2 = lf;
      *i3 = 0;
      return;
    }
    // Only the rightmost node is known. Search clockwise from the starting arc for the leftmost,
    // with the mirrored tests.
    n1 = n1s;
    n2 = n2s;
    for (;;) {
      if (n1 < 1) triangulation_failed();
      const int32_t prev = L.adj[L.last(n1) - 1];
      if (P.det(prev, n1, p) >= 0) {
        const double s12 = P.dot(n1, n2);
        double q[3] = {P.x[n2] - s12 * P.x[n1], P.y[n2] - s12 * P.y[n1], P.z[n2] - s12 * P.z[n1]};
        if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] >= 0 || P.dot(prev, q) >= 0) {
          *i1 = rf;
          *i2 = n1;
          *i3 = 0;
          return;
        }
        rf = n1;
      }
      n2 = n1;
      n1 = prev;
      // Going all the way round clockwise means the lists are inconsistent:
      // the counterclockwise traversal would have seen every node visible.
      if (n1 == n1s) triangulation_failed();
    }
  }
}

// Finds where K lies, connects it by the matching insertion routine, then restores the Delaunay
// property with swaps. K must be the highest node so far, because its list goes at the end of
// IADJ. IER = 1 leaves the lists unchanged.
void JIX_SphAddNode(const int32_t *k, const double *x, const double *y, const double *z, int32_t *iadj,
                    int32_t *iend, int32_t *ier, int32_t n) {
  const Nodes P(x, y, z);
  Lists L(iadj, iend);
  const int32_t kk = *k;
  *ier = 0;
  double p[3], b1, b2, b3;
  P.get(kk, p);
  int32_t i1 = 0, i2 = 0, i3 = 0;
  const int32_t nst = kk - 1;
  JIX_SphLocate(&nst, p, x, y, z, iadj, iend, &b1, &b2, &b3, &i1, &i2, &i3);
  if (i1 == 0) {
    *ier = 1;
    return;
  }
  if (i3 != 0) {
    JIX_SphAddInteriorNode(k, &i1, &i2, &i3, iadj, iend);
  } else if (i1 != i2) {
    if (JIX_SphAddBoundaryNode(k, &i1, &i2, iadj, iend, n) != 0) triangulation_failed();
  } else {
    JIX_SphCoverSphere(k, &i1, iadj, iend);
  }
  // Local optimisation: swap the arcs opposite K until every triangle around
  // K is locally Delaunay.
  int32_t f = L.first(kk);
  const int32_t l = L.end[kk];
  int32_t io2 = L.adj[f];
  const int32_t stop = io2;
  int32_t p1 = f + 1;
  int32_t io1 = L.adj[p1];
  for (;;) {
    const int32_t q = list_index(io2, io1, iadj, iend);
    int32_t in1 = 0;
    bool boundary_arc = false;
    // The entry before IO1 in IO2's list is the node across the arc. If IO1 comes first, that is
    // the last entry, and a 0 there means the arc is on the boundary and cannot be swapped.
    if (q == L.first(io2)) {
      if (L.end[io2] < 1) triangulation_failed();
      in1 = L.adj[L.end[io2]];
      if (in1 < 0) triangulation_failed();
      boundary_arc = in1 == 0;
    } else {
      if (q < 2) triangulation_failed();
      in1 = L.adj[q - 1];
      if (in1 < 1) triangulation_failed();
    }
    if (!boundary_arc && JIX_SphSwapTest(&io1, &io2, &in1, k, x, y, z)) {
      JIX_SphSwapArc(&in1, k, &io1, &io2, iadj, iend);
      // Below K, the swap removed two entries and added one, so K's list starts one place earlier;
      // it also gained IN1, so its end l is unchanged. IN1 was put before IO1 at p1 and now sits
      // at p1 - 1. The new arc IO2-IN1 is tested next, without advancing.
      io1 = in1;
      --p1;
      --f;
      continue;
    }
    // Swaps only add neighbours to K, so the starting node stays in its list and marks a full
    // circle. For a boundary K the closing 0 ends the loop instead.
    if (io1 == stop) break;
    io2 = io1;
    if (++p1 > l) p1 = f;
    io1 = L.adj[p1];
    if (io1 == 0) break;
  }
}

// Builds the triangulation in node order. IER = 1 means fewer than three nodes, and IER = 2 that
// the first three lie on one great circle, so no starting triangle exists.
void JIX_SphTriangulate(const int32_t *n, const double *x, const double *y, const double *z, int32_t *iadj,
                        int32_t *iend, int32_t *ier) {
  const int32_t nn = *n;
  if (nn < 3) {
    *ier = 1;
    return;
  }
  const Nodes P(x, y, z);
  double p3[3];
  P.get(3, p3);
  const double d = P.det(1, 2, p3);
  if (d == 0) {
    *ier = 2;
    return;
  }
  // Starting lists of nodes 1 to 3, all on the boundary. When node 3 is left of 1 -> 2 the
  // counterclockwise order is 1, 2, 3 and node 1's list is 2, 3, 0; otherwise the neighbours are
  // reversed.
  static constexpr int32_t kLeft[9] = {2, 3, 0, 3, 1, 0, 1, 2, 0};
  static constexpr int32_t kRight[9] = {3, 2, 0, 1, 3, 0, 2, 1, 0};
  std::copy(d > 0 ? kLeft : kRight, (d > 0 ? kLeft : kRight) + 9, iadj);
  iend[0] = 3;
  iend[1] = 6;
  iend[2] = 9;
  for (int32_t k = 4; k <= nn; ++k) {
    int32_t add_ier = 0;
    JIX_SphAddNode(&k, x, y, z, iadj, iend, &add_ier, nn);
    // A node that could not be added keeps an empty list, so that the lists
    // of the later nodes start where they should.
    if (add_ier != 0) iend[k - 1] = iend[k - 2];
  }
  *ier = 0;
}

// ---- Gradients and interpolation ----

void JIX_SphNextNearest(const double *x, const double *y, const double *z, const int32_t *iadj, int32_t *iend,
                        const int32_t *l, int32_t *npts, double *df, int32_t *ier) {
  const int32_t ll = *l;
  if (ll < 2) {
    *ier = 1;
    return;
  }
  *ier = 0;
  const Nodes P(x, y, z);
  const int32_t *adj = iadj - 1;
  int32_t *end = iend - 1;
  int32_t *pts = npts - 1;
  // Nodes already found are marked by negating their IEND, so IEND must be positive on entry and
  // cannot be shared with another call running at the same time.
  for (int32_t i = 1; i < ll; ++i) end[pts[i]] = -end[pts[i]];
  const int32_t n1 = pts[1];
  double dnp = 1;
  int32_t np = 0;
  for (int32_t i = 1; i < ll; ++i) {
    const int32_t v = pts[i];
    const int32_t lo = v == 1 ? 1 : std::abs(end[v - 1]) + 1;
    const int32_t hi = std::abs(end[v]);
    for (int32_t j = lo; j <= hi; ++j) {
      const int32_t b = adj[j];
      if (b == 0 || end[b] < 0) continue;
      const double db = -P.dot(b, n1);
      if (db < dnp) {
        np = b;
        dnp = db;
      }
    }
  }
  pts[ll] = np;
  *df = dnp;
  // Restores the signs; the triangulation is unchanged on return.
  for (int32_t i = 1; i < ll; ++i) end[pts[i]] = -end[pts[i]];
}

// Computes the rotation that takes node K to the north pole: about the x axis until y is 0, then
// about the y axis. For a K on the x axis the first angle is arbitrary and is set to 0.
void JIX_SphRotation(const double *xk, const double *yk, const double *zk, double *cx, double *sx, double *cy,
                     double *sy) {
  *cy = std::sqrt(*yk * *yk + *zk * *zk);
  *sy = *xk;
  if (*cy != 0) {
    *cx = *zk / *cy;
    *sx = *yk / *cy;
  } else {
    *cx = 1;
    *sx = 0;
  }
}

void JIX_SphApplyRotation(const double *x, const double *y, const double *z, const double *cx, const double *sx,
                          const double *cy, const double *sy, double *xp, double *yp, double *zp) {
  const double t = *sx * *y + *cx * *z;
  *yp = *cx * *y - *sx * *z;
  *zp = *sy * *x + *cy * t;
  *xp = *cy * *x - *sy * t;
  if (*zp < 0) {
    // More than 90 degrees from the pole: onto the unit circle.
    const double r = std::sqrt(*xp * *xp + *yp * *yp);
    // The antipode of the pole has no direction of its own, so (1, 0) is chosen.
    if (r != 0) {
      *xp /= r;
      *yp /= r;
    } else {
      *xp = 1;
      *yp = 0;
    }
  }
}

// Applies the inverse rotation to the tangent vector (G1P, G2P, 0), so the result is perpendicular
// to node K.
void JIX_SphRotateBack(const double *g1p, const double *g2p, const double *cx, const double *sx, const double *cy,
                       const double *sy, double *g) {
  const double t = *sy * *g1p;
  g[0] = *cy * *g1p;
  g[1] = *cx * *g2p - *sx * t;
  g[2] = -*sx * *g2p - *cx * t;
}

// One weighted equation of the fit: three quadratic terms, two linear terms, and the difference
// from the value at K on the right. Dividing by S2 and S1 brings the unknowns to similar size, so
// the solved gradient must later be divided by S1.
void JIX_SphGradientRow(const double *xp, const double *yp, const double *wi, const double *wk, const double *s1,
                        const double *s2, const double *wt, double *row) {
  const double w1 = *wt / *s1, w2 = *wt / *s2;
  row[0] = *xp * *xp * w2;
  row[1] = *xp * *yp * w2;
  row[2] = *yp * *yp * w2;
  row[3] = *xp * w1;
  row[4] = *yp * w1;
  row[5] = (*wi - *wk) * *wt;
}

void JIX_SphGivens(double *a, double *b, double *c, double *s) { gridding::givens(a, b, c, s); }

void JIX_SphRotatePair(const int32_t *n, const double *c, const double *s, double *x, double *y) {
  gridding::rotate(*n, *c, *s, x, y);
}

namespace {

// The 6 by 6 regression matrix: column j holds equation j, A(i, j) 1-based.
struct Regression {
  // Keeping an equation in a column makes its coefficients contiguous, as the rotation routine
  // needs. Entry 6 is the right-hand side, and column 6 takes further equations one at a time.
  double a[6][6];
  double *col(int j) { return a[j - 1]; }
  double &at(int i, int j) { return a[j - 1][i - 1]; }
  // Eliminates column i against column j with a Givens rotation.
  void eliminate(int j, int i) {
    double c = 0, s = 0;
    JIX_SphGivens(&at(j, j), &at(j, i), &c, &s);
    const int32_t below = 6 - j;
    JIX_SphRotatePair(&below, &c, &s, &at(j + 1, j), &at(j + 1, i));
  }
  // A small diagonal entry of the triangular system means that the nodes barely determine some
  // unknown.
  double min_diag(int from, int to) {
    double d = std::fabs(at(from, from));
    for (int j = from + 1; j <= to; ++j) d = std::min(d, std::fabs(at(j, j)));
    return d;
  }
};

}  // namespace

void JIX_SphNodeGradient(const int32_t *n, const int32_t *k, const double *x, const double *y, const double *z,
                         const double *w, const int32_t *iadj, int32_t *iend, double *g, int32_t *ier) {
  constexpr double kRtol = 1e-6, kDtol = 0.01, kSf = 1.0;
  const int32_t nn = *n, kk = *k;
  // With seven nodes, the first loop below yields five neighbours, enough for the five unknowns.
  if (nn < 7 || kk < 1 || kk > nn) {
    *ier = -1;
    return;
  }
  const Nodes P(x, y, z);
  const double *W = w - 1;
  const double wk = W[kk];
  const int32_t lmin = std::min(10, nn), lmax = std::min(30, nn);
  int32_t pts[31];  // 1-based, up to lmax entries
  int32_t *npts = pts + 1;
  pts[1] = kk;
  double sum = 0, df = 0, rf = 0;
  int32_t e = 0, lnp = 2;
  for (; lnp <= lmin - 1; ++lnp) {
    JIX_SphNextNearest(x, y, z, iadj, iend, &lnp, npts, &df, &e);
    // 1 - df * df is the squared sine of the angular distance, that is, the squared distance in
    // the projected plane.
    sum += 1 - df * df;
  }
  bool closed = false;
  for (; lnp <= lmax; ++lnp) {
    JIX_SphNextNearest(x, y, z, iadj, iend, &lnp, npts, &rf, &e);
    // Further nodes are taken while they are practically as far away as the last of the first
    // group, so that ties are not split. The first clearly farther one sets the radius where the
    // weight falls to 0.
    if (rf - df >= kRtol) {
      closed = true;
      break;
    }
    sum += 1 - rf * rf;
  }
  if (!closed) {
    // No farther node was found, so the radius is widened to keep the outermost weights positive:
    // 1 + rf grows by 5 percent, for example from 0.1 to 0.105.
    rf = 1.05 * rf + 0.05;
    lnp = lmax + 1;
  }
  // Entries 2 to lnp - 1 are in use, which makes lnp - 2 neighbours.
  const double avsq = sum / (lnp - 2), av = std::sqrt(avsq);
  double rin = 1 / (1 + rf);
  double cx, sx, cy, sy;
  JIX_SphRotation(&P.x[kk], &P.y[kk], &P.z[kk], &cx, &sx, &cy, &sy);
  Regression A{};
  auto equation = [&](int32_t np, int col) {
    double xp, yp, zp;
    JIX_SphApplyRotation(&P.x[np], &P.y[np], &P.z[np], &cx, &sx, &cy, &sy, &xp, &yp, &zp);
    // 1 - zp is one minus the cosine of the distance, so the weight falls with distance. The lower
    // limit avoids dividing by 0 for a node that coincides with K.
    const double wt = 1 / std::max(1 - zp, 1e-6) - rin;
    JIX_SphGradientRow(&xp, &yp, &W[np], &wk, &av, &avsq, &wt, A.col(col));
  };
  // The first five neighbours fill columns 1 to 5, each reduced against the earlier ones, which
  // gives a triangular system.
  for (int i = 1; i <= 5; ++i) {
    equation(pts[i + 1], i);
    for (int j = 1; j < i; ++j) A.eliminate(j, i);
  }
  int32_t i = 7;
  for (;;) {
    for (; i < lnp; ++i) {
      equation(pts[i], 6);
      for (int j = 1; j <= 5; ++j) A.eliminate(j, 6);
    }
    if (A.min_diag(1, 5) >= kDtol) break;
    // The system is poorly conditioned: take in the next node and look up another to set a wider
    // radius. Equations already reduced keep the weights they were given.
    if (lnp <= lmax) {
      ++lnp;
      if (lnp <= lmax) {
        JIX_SphNextNearest(x, y, z, iadj, iend, &lnp, npts, &rf, &e);
        rin = 1 / (1.05 * (1 + rf));
      }
      continue;
    }
    // Stabilise by damping the second partial derivatives.
    for (int r = 1; r <= 3; ++r) {
      for (int q = r; q <= 6; ++q) A.at(q, 6) = 0;
      A.at(r, 6) = kSf;
      for (int j = r; j <= 5; ++j) A.eliminate(j, 6);
    }
    // Damping does not help the linear terms. If they are still undetermined, the neighbours lie
    // almost on one great circle and no gradient is returned.
    if (std::min(std::fabs(A.at(4, 4)), std::fabs(A.at(5, 5))) < kDtol) {
      *ier = -2;
      return;
    }
    break;
  }
  // Back substitution for the last two unknowns, the gradient components. dx needs the scaled dy,
  // so dy is divided by av only afterwards.
  double dy = A.at(6, 5) / A.at(5, 5);
  const double dx = (A.at(6, 4) - A.at(5, 4) * dy) / A.at(4, 4) / av;
  dy /= av;
  JIX_SphRotateBack(&dx, &dy, &cx, &sx, &cy, &sy, g);
  *ier = lnp - 1;
}

double JIX_SphArcLength(const double *p, const double *q) {
  double d = 0;
  // For unit vectors d is 4 cos^2 of half the angle. At 90 degrees d = 2, and 2 * atan(1) gives pi
  // / 2.
  for (int i = 0; i < 3; ++i) d += (p[i] + q[i]) * (p[i] + q[i]);
  if (d == 0) return 3.141592653589793;
  // Rounding can push d above 4 for equal points, which would put a negative number under the
  // root.
  if (d >= 4) return 0;
  return 2 * std::atan(std::sqrt((4 - d) / d));
}

namespace {

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross3(const double *a, const double *b, double *c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// Cubic Hermite interpolation along the arc P1-P2, with P on that arc. The gradients must be
// tangent to the sphere, as only then do their products with the other end point give the slopes
// along the arc. Coincident or antipodal end points define no arc and raise the colinear message.
void JIX_SphArcInterpolate(const double *p, const double *p1, const double *p2, const double *w1, const double *w2,
                           const double *g1, const double *g2, double *w, double *g, double *gn) {
  double un[3];
  cross3(p1, p2, un);
  const double unorm = std::sqrt(dot3(un, un));
  if (unorm == 0) colinear();
  for (double &c : un) c /= unorm;
  const double tau1 = dot3(g1, p2) / unorm, tau2 = -dot3(g2, p1) / unorm;
  const double a = JIX_SphArcLength(p1, p2);
  if (a == 0) colinear();
  // al is the fraction of the arc from P1 to P. Halfway, W is the mean of W1 and W2 plus a * (tau1
  // - tau2) / 8.
  const double al = JIX_SphArcLength(p1, p) / a, b = 1 - al;
  *w = *w1 * (2 * al + 1) * b * b + *w2 * (3 - 2 * al) * al * al + a * al * b * (tau1 * b - tau2 * al);
  // The component across the arc varies linearly between the ends and is positive towards the left
  // of P1 -> P2.
  const double gnv = b * dot3(un, g1) + al * dot3(un, g2);
  const double gt = 6 * al * b * (*w2 - *w1) / a + tau1 * b * (1 - 3 * al) + tau2 * al * (3 * al - 2);
  double t[3];
  cross3(un, p, t);
  for (int i = 0; i < 3; ++i) g[i] = gt * t[i] + gnv * un[i];
  *gn = gnv;
}

// Blends three values, each interpolated along the arc from one vertex through P to the opposite
// side. The coordinates must be nonnegative and add up to 1.
void JIX_SphTriangleValue(const double *b1, const double *b2, const double *b3, const double *v1, const double *v2,
                          const double *v3, const double *w1, const double *w2, const double *w3, const double *g1,
                          const double *g2, const double *g3, double *pw) {
  const double B1 = *b1, B2 = *b2, B3 = *b3;
  // Coordinates 0.5, 0.25, 0.25 give weights 0.2, 0.4, 0.4. On a side, the opposite vertex gets
  // weight 1 and the result is the value along that side, so triangles sharing the side agree
  // there.
  double c1 = B2 * B3, c2 = B3 * B1, c3 = B1 * B2;
  const double sum = c1 + c2 + c3;
  // At a vertex all three products are 0, and the linear formula returns the value at that vertex.
  if (!(sum > 0)) {
    *pw = B1 * *w1 + B2 * *w2 + B3 * *w3;
    return;
  }
  c1 /= sum;
  c2 /= sum;
  c3 /= sum;
  // Value along the arc from vertex V through P to the opposite side.
  auto vertex_value = [](double bv, const double *v, double wv, const double *gv, double ba, const double *va,
                         double bb, const double *vb, const double *wa, const double *wb, const double *ga,
                         const double *gb) {
    double u[3];
    // A positive sum means at least two coordinates are positive, so ba + bb cannot be 0 here. Q
    // is this point scaled to the sphere.
    for (int i = 0; i < 3; ++i) u[i] = (ba * va[i] + bb * vb[i]) / (ba + bb);
    const double un = std::sqrt(dot3(u, u));
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = u[i] / un;
    double wq = 0, gq[3], gqn = 0;
    JIX_SphArcInterpolate(q, va, vb, wa, wb, ga, gb, &wq, gq, &gqn);
    return wq + bv * bv * (3 - 2 * bv) * (wv - wq) +
           bv * (1 - bv) * (bv * dot3(gv, u) + (1 - bv) * dot3(gq, v) / un);
  };
  const double val1 = vertex_value(B1, v1, *w1, g1, B2, v2, B3, v3, w2, w3, g2, g3);
  const double val2 = vertex_value(B2, v2, *w2, g2, B3, v3, B1, v1, w3, w1, g3, g1);
  const double val3 = vertex_value(B3, v3, *w3, g3, B1, v1, B2, v2, w1, w2, g1, g2);
  *pw = c1 * val1 + c2 * val2 + c3 * val3;
}

// Returns the value at a latitude and longitude in radians. IER is 0 inside the triangulation, 1
// for an extrapolated value, and negative on failure. With IFLAG = 0 gradients are estimated per
// call, which temporarily changes IEND.
void JIX_SphInterpolate(const int32_t *n, const double *plat, const double *plon, const double *x, const double *y,
                        const double *z, const double *w, const int32_t *iadj, int32_t *iend, const int32_t *iflag,
                        const double *grad, int32_t *ist, double *pw, int32_t *ier) {
  const int32_t nn = *n, flag = *iflag;
  if (nn < 3 || (flag != 0 && flag != 1) || (flag == 0 && nn < 7) || *ist < 1 || *ist > nn) {
    *ier = -1;
    return;
  }
  const Nodes P(x, y, z);
  const ConstLists L(iadj, iend);
  const double *W = w - 1;
  const double p[3] = {std::cos(*plat) * std::cos(*plon), std::cos(*plat) * std::sin(*plon), std::sin(*plat)};
  double b1 = 0, b2 = 0, b3 = 0;
  int32_t i1 = 0, i2 = 0, i3 = 0;
  JIX_SphLocate(ist, p, x, y, z, iadj, iend, &b1, &b2, &b3, &i1, &i2, &i3);
  if (i1 == 0) {
    *ier = -2;
    return;
  }
  *ist = i1;
  // Gradient of node v: read or estimated; false when the estimate fails.
  auto gradient = [&](int32_t v, double *gv) {
    if (flag == 1) {
      // GRAD holds three components per node, so node 2 uses entries 3 to 5.
      for (int i = 0; i < 3; ++i) gv[i] = grad[3 * (v - 1) + i];
      return true;
    }
    int32_t e = 0;
    JIX_SphNodeGradient(n, &v, x, y, z, w, iadj, iend, gv, &e);
    return e >= 0;
  };
  double v1[3], v2[3], v3[3], g1[3], g2[3], g3[3];
  if (i3 != 0) {
    if (!gradient(i1, g1) || !gradient(i2, g2) || !gradient(i3, g3)) {
      *ier = -2;
      return;
    }
    // JIX_SphLocate returns unnormalised coordinates, while the triangle formula expects a sum of
    // 1.
    const double s = b1 + b2 + b3;
    b1 /= s;
    b2 /= s;
    b3 /= s;
    P.get(i1, v1);
    P.get(i2, v2);
    P.get(i3, v3);
    JIX_SphTriangleValue(&b1, &b2, &b3, v1, v2, v3, &W[i1], &W[i2], &W[i3], g1, g2, g3, pw);
    *ier = 0;
    return;
  }
  // Outside: walk the boundary to the arc or node nearest to P.
  int32_t n1 = i1, n2 = 0;
  double ptn1 = P.dot(n1, p), ptn2 = 0;
  // With the whole boundary visible, I1 is an arbitrary start. Move counterclockwise while P lies
  // ahead in the direction of the next node.
  if (i1 == i2) {
    for (;;) {
      n2 = L.adj[L.first(n1)];
      const double s12 = P.dot(n1, n2);
      ptn2 = P.dot(n2, p);
      if (ptn2 - s12 * ptn1 <= 0) break;
      n1 = n2;
      ptn1 = ptn2;
      // Back at the start: the walk would never end.
      if (n1 == i1) {
        *ier = -3;
        return;
      }
    }
  }
  const int32_t start = n1;
  double s12 = 0;
  for (;;) {
    n2 = n1;
    ptn2 = ptn1;
    // Go clockwise until P is ahead of N1 in the direction of N2. If the test at N2 towards N1
    // also holds, P projects into the arc; otherwise N2 is the nearest point.
    n1 = L.adj[L.last(n2) - 1];
    if (n1 == start) {
      *ier = -3;
      return;
    }
    s12 = P.dot(n1, n2);
    ptn1 = P.dot(n1, p);
    b2 = ptn2 - s12 * ptn1;
    if (b2 > 0) break;
  }
  b1 = ptn1 - s12 * ptn2;
  if (b1 > 0) {
    double q[3];
    P.get(n1, v1);
    P.get(n2, v2);
    // b1 and b2 are proportional to the coordinates of P's projection on the plane of the arc;
    // scaling to length 1 removes the factor.
    for (int i = 0; i < 3; ++i) q[i] = b1 * v1[i] + b2 * v2[i];
    const double qn = std::sqrt(dot3(q, q));
    for (double &c : q) c /= qn;
    if (!gradient(n1, g1) || !gradient(n2, g2)) {
      *ier = -2;
      return;
    }
    double wq = 0, gq[3], gqn = 0;
    // gqn is the slope to the left of N1 -> N2, into the region. P is on the right, so the linear
    // continuation subtracts gqn times the distance.
    JIX_SphArcInterpolate(q, v1, v2, &W[n1], &W[n2], g1, g2, &wq, gq, &gqn);
    *pw = wq - gqn * JIX_SphArcLength(q, p);
    *ier = 1;
    return;
  }
  double q[3], gq[3];
  P.get(n2, q);
  if (!gradient(n2, gq)) {
    *ier = -2;
    return;
  }
  const double a = JIX_SphArcLength(q, p);
  double value = W[n2];
  // Linear continuation from the node: GQ is tangent there, so dot3(p, gq) / sin(a) is the slope
  // towards P. The test on a avoids 0 / 0 at the node.
  if (a != 0) value += dot3(p, gq) * a / std::sin(a);
  *pw = value;
  *ier = 1;
}

}  // namespace jix
