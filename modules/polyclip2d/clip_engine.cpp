// Scan-beam polygon clipping: edge table, local minima, scan beams, the sweep
// and the assembly of the result contours.
#include "clip_engine.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace polyclip {

namespace {

// This tolerance is absolute, not relative to the coordinates. Near x = 1000 neighbouring doubles
// are 2^-43 apart, so at that size only exactly equal values pass the tests that use it.
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kDblMax = 1.7976931348623157e308;

void *defaultAlloc(size_t n, const char *) {
  void *p = std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}
void defaultFree(void *p) { std::free(p); }

ClipAllocFn g_alloc = defaultAlloc;
ClipFreeFn g_free = defaultFree;

// No constructor runs and malloc leaves the contents undefined, so the callers fill in the fields
// themselves. A count of 0 yields null, as ClipOwner::alloc does.
template <typename T> T *allocArray(ClipOwner &owner, size_t n, const char *context) {
  return static_cast<T *>(owner.alloc(n * sizeof(T), context));
}

}  // namespace

// The pair is global to the process. Blocks are released through whichever function is set at that
// moment, so a polygon made under one pair must not be freed under another. Null selects the
// default for that half.
void clipSetAllocator(ClipAllocFn alloc, ClipFreeFn release) {
  g_alloc = alloc ? alloc : defaultAlloc;
  g_free = release ? release : defaultFree;
}

ClipOwner::~ClipOwner() {
  for (void *p : blocks_) g_free(p);
}

void *ClipOwner::alloc(size_t n, const char *context) {
  if (n == 0) return nullptr;
  blocks_.reserve(blocks_.size() + 1);  // a failure here happens before the block exists
  void *p = g_alloc(n, context);
  blocks_.insert(p);
  return p;
}

// A pointer that is not registered, for instance one already passed to keep, is left alone.
void ClipOwner::release(void *p) {
  if (!p) return;
  if (blocks_.erase(p)) g_free(p);
}

// Ends the owner's responsibility without freeing: the block outlives the owner and must later go
// through g_free, as clipFreePolygon does.
void ClipOwner::keep(void *p) { blocks_.erase(p); }

// ---------------------------------------------------------------- polygons

void clipAddContour(ClipPolygon *polygon, const ClipContour *contour, int hole) {
  // Everything that can throw happens before the polygon is touched. If an allocation fails, this
  // owner frees the new blocks and the polygon stays as it was.
  ClipOwner owner;
  const int32_t n = polygon->num_contours;
  auto *holes = allocArray<int32_t>(owner, size_t(n) + 1, "contour hole addition");
  auto *contours = allocArray<ClipContour>(owner, size_t(n) + 1, "contour addition");
  // A zero or negative count is stored as an empty contour with a null vertex pointer.
  const int32_t nv = contour->num_vertices > 0 ? contour->num_vertices : 0;
  auto *points = allocArray<ClipPoint>(owner, size_t(nv), "contour addition");
  for (int32_t c = 0; c < n; ++c) {
    holes[c] = polygon->hole[c];
    // This copies the vertex pointer, not the points. The old contours' points therefore live on
    // in the new table, and only the two old tables are freed below.
    contours[c] = polygon->contour[c];
  }
  holes[n] = hole;
  contours[n].num_vertices = nv;
  contours[n].vertex = points;
  if (nv) std::memcpy(points, contour->vertex, size_t(nv) * sizeof(ClipPoint));
  owner.keep(holes);
  owner.keep(contours);
  owner.keep(points);
  // The old tables go back through g_free, so a polygon filled by a caller must have been
  // allocated with the matching allocator.
  if (polygon->hole) g_free(polygon->hole);
  if (polygon->contour) g_free(polygon->contour);
  polygon->hole = holes;
  polygon->contour = contours;
  polygon->num_contours = n + 1;
}

// The points go first because they are reached through the contour table. The polygon is left
// empty, so a second call finds nothing to free.
void clipFreePolygon(ClipPolygon *polygon) {
  for (int32_t c = 0; c < polygon->num_contours; ++c)
    if (polygon->contour[c].vertex) g_free(polygon->contour[c].vertex);
  if (polygon->hole) g_free(polygon->hole);
  if (polygon->contour) g_free(polygon->contour);
  polygon->hole = nullptr;
  polygon->contour = nullptr;
  polygon->num_contours = 0;
}

// ------------------------------------------------------------ overlap test

namespace {

ContourBox *contourBoxes(ClipOwner &owner, const ClipPolygon *p) {
  auto *box = allocArray<ContourBox>(owner, size_t(p->num_contours), "Bounding box creation");
  for (int32_t c = 0; c < p->num_contours; ++c) {
    // The box starts inside out. A contour without vertices keeps it that way, and its xmax of
    // -kDblMax then lies left of any ordinary box, so it overlaps none.
    ContourBox b{kDblMax, kDblMax, -kDblMax, -kDblMax};
    const ClipContour &ct = p->contour[c];
    for (int32_t v = 0; v < ct.num_vertices; ++v) {
      const ClipPoint &pt = ct.vertex[v];
      if (pt.x < b.xmin) b.xmin = pt.x;
      if (pt.x > b.xmax) b.xmax = pt.x;
      if (pt.y < b.ymin) b.ymin = pt.y;
      if (pt.y > b.ymax) b.ymax = pt.y;
    }
    box[c] = b;
  }
  return box;
}

}  // namespace

// Contours that cannot affect the result are marked by negating their vertex count;
// clipBuildEdgeTable skips them and flips the sign back. The test uses bounding boxes, so it may
// keep a contour that turns out not to matter. Boxes that merely touch count as overlapping.
void clipMarkDisjointContours(ClipOwner &owner, ClipPolygon *subject, ClipPolygon *clip, ClipOperation op) {
  const int32_t ns = subject->num_contours, nc = clip->num_contours;
  ContourBox *sb = contourBoxes(owner, subject);
  ContourBox *cb = contourBoxes(owner, clip);
  auto *o = allocArray<int32_t>(owner, size_t(ns) * size_t(nc), "overlap table creation");
  // The table has one row of ns entries per clip contour: with ns = 3, clip contour 1 against
  // subject contour 2 is entry 1 * 3 + 2 = 5.
  for (int32_t s = 0; s < ns; ++s)
    for (int32_t c = 0; c < nc; ++c)
      o[size_t(c) * size_t(ns) + size_t(s)] = !((cb[c].xmax < sb[s].xmin) || (cb[c].xmin > sb[s].xmax)) &&
                                              !((cb[c].ymax < sb[s].ymin) || (cb[c].ymin > sb[s].ymax));
  for (int32_t c = 0; c < nc; ++c) {
    bool overlap = false;
    for (int32_t s = 0; !overlap && s < ns; ++s) overlap = o[size_t(c) * size_t(ns) + size_t(s)] != 0;
    if (!overlap) clip->contour[c].num_vertices = -clip->contour[c].num_vertices;
  }
  // Subject contours are dropped for an intersection alone. In a difference, a subject contour
  // that meets no clip contour belongs to the result unchanged.
  if (op == CLIP_INTERSECTION) {
    for (int32_t s = 0; s < ns; ++s) {
      bool overlap = false;
      for (int32_t c = 0; !overlap && c < nc; ++c) overlap = o[size_t(c) * size_t(ns) + size_t(s)] != 0;
      if (!overlap) subject->contour[s].num_vertices = -subject->contour[s].num_vertices;
    }
  }
  owner.release(sb);
  owner.release(cb);
  owner.release(o);
}

// -------------------------------------------------------------- edge table

namespace {

// Drops the inner points of a horizontal run: with y values 5, 0, 0, 0, 5 the middle 0 goes and
// the two outer ones stay. A run is thus at most two points long, which the search for minima
// relies on. Indices wrap, so the first and last points are neighbours.
bool retained(const ClipContour &ct, int32_t i) {
  const int32_t n = ct.num_vertices;
  const double y = ct.vertex[i].y;
  return !(ct.vertex[(i - 1 + n) % n].y == y && ct.vertex[(i + 1) % n].y == y);
}

// A binary search tree keyed by y. A y already present adds no node and is not counted, so the
// entry count equals the number of distinct y values and later sizes the scan-beam table.
void insertScanbeam(ClipOwner &owner, ScanbeamNode **root, int *entries, double y) {
  ScanbeamNode **link = root;
  while (*link) {
    if ((*link)->y > y)
      link = &(*link)->lower;
    else if ((*link)->y < y)
      link = &(*link)->higher;
    else
      return;
  }
  auto *node = allocArray<ScanbeamNode>(owner, 1, "scanbeam tree insertion");
  node->y = y;
  node->lower = node->higher = nullptr;
  *link = node;
  ++*entries;
}

// Minima are kept in ascending y, one node per distinct y, and the bounds of a minimum by bottom x
// and then by slope. The sweep consumes the list from the front in step with the beams, so this
// order must hold.
void insertBound(ClipOwner &owner, LocalMinimum **lmt, double y, ClipEdge *e) {
  LocalMinimum **link = lmt;
  while (*link && (*link)->y < y) link = &(*link)->next;
  if (!*link || (*link)->y > y) {
    auto *node = allocArray<LocalMinimum>(owner, 1, "LMT insertion");
    node->y = y;
    node->first_bound = nullptr;
    node->next = *link;
    *link = node;
  }
  ClipEdge **b = &(*link)->first_bound;
  // Slope is dx/dy, so of two bounds leaving the same point the smaller slope is the one further
  // left above it. A full tie goes after the bounds already there.
  while (*b && !(e->bottom.x < (*b)->bottom.x || (e->bottom.x == (*b)->bottom.x && e->slope < (*b)->slope)))
    b = &(*b)->next_bound;
  e->next_bound = *b;
  *b = e;
}

}  // namespace

// Cuts each contour into bounds, which are chains of edges climbing strictly in y from a local
// minimum. The minima list, the tree and its count are added to, not reset, so the subject and
// clip calls fill the same ones.
ClipEdge *clipBuildEdgeTable(ClipOwner &owner, LocalMinimum **lmt, ScanbeamNode **sbtree, int *sbt_entries,
                             ClipPolygon *polygon, int source, ClipOperation op) {
  // One slot per retained vertex is enough, because a contour has no more climbing or falling
  // edges than vertices. Contours marked with a negative count add nothing, since their loop does
  // not run.
  size_t total = 0;
  for (int32_t c = 0; c < polygon->num_contours; ++c) {
    const ClipContour &ct = polygon->contour[c];
    for (int32_t i = 0; i < ct.num_vertices; ++i)
      if (retained(ct, i)) ++total;
  }
  auto *et = allocArray<ClipEdge>(owner, total, "edge table creation");
  if (et) std::memset(static_cast<void *>(et), 0, total * sizeof(ClipEdge));
  size_t e = 0;
  for (int32_t c = 0; c < polygon->num_contours; ++c) {
    ClipContour &ct = polygon->contour[c];
    if (ct.num_vertices < 0) {
      ct.num_vertices = -ct.num_vertices;
      continue;
    }
    int32_t k = 0;
    for (int32_t i = 0; i < ct.num_vertices; ++i) {
      if (!retained(ct, i)) continue;
      // The vertex fields of the first k slots serve as scratch space for the current contour. The
      // edges go into the other fields from slot e onwards, and build leaves vertex alone, so the
      // two uses share the array without clashing.
      et[k].vertex = ct.vertex[i];
      insertScanbeam(owner, sbtree, sbt_entries, ct.vertex[i].y);
      ++k;
    }
    // Wraps in both directions: with k = 4, V(-1) is slot 3 and V(4) is slot 0.
    auto V = [&](int32_t i) -> const ClipPoint & { return et[((i % k) + k) % k].vertex; };
    auto build = [&](int32_t m, int32_t count, int32_t step) {
      ClipEdge *E = et + e;
      E[0].state_below = 0;
      E[0].below[0] = E[0].below[1] = 0;
      int32_t v = m;
      for (int32_t i = 0; i < count; ++i) {
        ClipEdge &edge = E[i];
        edge.bottom = V(v);
        edge.x_bottom = edge.bottom.x;
        v += step;
        edge.top = V(v);
        // The divisor is positive because a bound contains only rising edges. From (0,0) to (2,4)
        // the slope is 2 / 4 = 0.5.
        edge.slope = (edge.top.x - edge.bottom.x) / (edge.top.y - edge.bottom.y);
        edge.source = source;
        edge.out_above = edge.out_below = nullptr;
        edge.left = edge.right = nullptr;
        edge.next_in_bound = (count > 1 && i < count - 1) ? &E[i + 1] : nullptr;
        edge.prev_in_bound = (count > 1 && i > 0) ? &E[i - 1] : nullptr;
        edge.next_bound = nullptr;
        // Index 0 stands for the clip polygon and index 1 for the subject. A difference starts
        // with the clip side at 1, which inverts the clip.
        edge.side[0] = op == CLIP_DIFFERENCE ? 1 : 0;
        edge.side[1] = 0;
      }
      insertBound(owner, lmt, V(m).y, &E[0]);
      e += size_t(count);
    };
    // The two loops differ in which neighbour may be level. In the square (0,0), (2,0), (2,2),
    // (0,2), the forward loop starts at (2,0) and climbs to (2,2), and the reverse loop starts at
    // (0,0) and climbs to (0,2). A pointed minimum satisfies both tests and starts both bounds.
    for (int32_t m = 0; m < k; ++m) {  // forward bounds
      if (V(m - 1).y >= V(m).y && V(m + 1).y > V(m).y) {
        int32_t count = 1;
        for (int32_t j = m + 1; V(j + 1).y > V(j).y; ++j) ++count;
        build(m, count, 1);
      }
    }
    for (int32_t m = 0; m < k; ++m) {  // reverse bounds
      if (V(m - 1).y > V(m).y && V(m + 1).y >= V(m).y) {
        int32_t count = 1;
        for (int32_t j = m - 1; V(j - 1).y > V(j).y; --j) ++count;
        build(m, count, -1);
      }
    }
  }
  return et;
}

// An in-order walk, lower branch first, so the values come out ascending. The explicit stack
// avoids recursion, as ys inserted in sorted order make the tree one long chain. The caller sets
// entries to 0 beforehand and provides room for all distinct values.
void clipBuildScanbeamTable(int *entries, double *sbt, const ScanbeamNode *sbtree) {
  std::vector<const ScanbeamNode *> stack;
  const ScanbeamNode *n = sbtree;
  while (n || !stack.empty()) {
    while (n) {
      stack.push_back(n);
      n = n->lower;
    }
    n = stack.back();
    stack.pop_back();
    sbt[(*entries)++] = n->y;
    n = n->higher;
  }
}

// ------------------------------------------------------------------- sweep

namespace {

struct OutVertex {
  double x;
  double y;
  OutVertex *next;
};

}  // namespace

// The vertices run from left_end to right_end. After a merge, proxy names the record that now
// holds them, so edges still pointing at the absorbed record reach the right list. During
// assembly, active changes from a flag into the vertex count.
struct OutPolygon {
  int32_t active;
  int32_t hole;
  OutVertex *left_end;
  OutVertex *right_end;
  OutPolygon *next;
  OutPolygon *proxy;
};

namespace {

// x is a full coordinate, whereas y_offset is measured from the bottom of the current beam.
struct IntersectionNode {
  ClipEdge *edge0;
  ClipEdge *edge1;
  double x;
  double y_offset;
  IntersectionNode *next;
};

struct SortedEdgeNode {
  ClipEdge *edge;
  double x_bottom;
  double x_top;
  double slope;
  SortedEdgeNode *prev;
};

struct Sweep {
  ClipOwner &owner;
  OutPolygon *out = nullptr;  // newest first
  IntersectionNode *it = nullptr;

  OutVertex *vertex(double x, double y, OutVertex *next) {
    auto *v = allocArray<OutVertex>(owner, 1, "vertex node creation");
    v->x = x;
    v->y = y;
    v->next = next;
    return v;
  }

  void addLocalMinimum(ClipEdge *edge, double x, double y) {
    auto *p = allocArray<OutPolygon>(owner, 1, "polygon node creation");
    OutVertex *v = vertex(x, y, nullptr);
    p->active = 1;
    p->hole = 0;
    p->left_end = p->right_end = v;
    p->next = out;
    p->proxy = p;
    out = p;
    edge->out_above = p;
  }

  // Puts the vertex at the front of the list, while addRight appends it at the back. Both go
  // through the proxy, and both ignore a null polygon.
  void addLeft(OutPolygon *p, double x, double y) {
    if (!p) return;
    OutPolygon *o = p->proxy;
    o->left_end = vertex(x, y, o->left_end);
  }

  void addRight(OutPolygon *p, double x, double y) {
    if (!p) return;
    OutPolygon *o = p->proxy;
    OutVertex *v = vertex(x, y, nullptr);
    o->right_end->next = v;
    o->right_end = v;
  }

  // Rewrites every record that pointed at from, including from itself, so a proxy is one step
  // away. If A was merged into B and B is now merged into C, both A and B end up pointing at C,
  // and both are inactive.
  void redirect(OutPolygon *from, OutPolygon *to) {
    for (OutPolygon *r = out; r; r = r->next)
      if (r->proxy == from) {
        r->active = 0;
        r->proxy = to;
      }
  }

  // Joins p's vertices in front of q's and marks the outcome as a hole. When both already share a
  // proxy the contour has just closed on itself, and setting the flag is all that remains.
  void mergeLeft(OutPolygon *p, OutPolygon *q) {
    if (!p || !q) return;
    q->proxy->hole = 1;
    if (p->proxy != q->proxy) {
      OutPolygon *pp = p->proxy, *qp = q->proxy;
      pp->right_end->next = qp->left_end;
      qp->left_end = pp->left_end;
      redirect(pp, qp);
    }
  }

  // The counterpart of mergeLeft: q's vertices come first, p's follow, and the contour counts as
  // an outer one.
  void mergeRight(OutPolygon *p, OutPolygon *q) {
    if (!p || !q) return;
    q->proxy->hole = 0;
    if (p->proxy != q->proxy) {
      OutPolygon *pp = p->proxy, *qp = q->proxy;
      qp->right_end->next = pp->left_end;
      qp->right_end = pp->right_end;
      redirect(pp, qp);
    }
  }

  // Sorted from the bottom of the beam upwards. Crossings at equal height keep the order in which
  // they were found, since the sweep swaps neighbours and depends on that sequence.
  void addIntersection(ClipEdge *e0, ClipEdge *e1, double x, double y) {
    IntersectionNode **link = &it;
    while (*link && (*link)->y_offset <= y) link = &(*link)->next;
    auto *n = allocArray<IntersectionNode>(owner, 1, "IT insertion");
    n->edge0 = e0;
    n->edge1 = e1;
    n->x = x;
    n->y_offset = y;
    n->next = *link;
    *link = n;
  }

  void freeIntersections() {
    while (it) {
      IntersectionNode *n = it->next;
      owner.release(it);
      it = n;
    }
  }

  // An insertion sort of the active edges by their x at the top of the beam; each node an edge has
  // to pass on its way left is one crossing.
  void buildIntersections(ClipEdge *aet, double dy) {
    freeIntersections();
    SortedEdgeNode *st = nullptr;
    for (ClipEdge *edge = aet; edge; edge = edge->right) {
      // The tails of a bundle have no above flags and are skipped, as they move with their head. A
      // head is kept even when its flags have cancelled out.
      if (!(edge->state_above == 1 || edge->above[0] || edge->above[1])) continue;
      SortedEdgeNode **link = &st;
      while (*link) {
        SortedEdgeNode *node = *link;
        const double den = (node->x_top - node->x_bottom) - (edge->x_top - edge->x_bottom);
        // Edges that meet exactly at the top of the beam do not count as crossing. The check on
        // den keeps nearly parallel edges out of the division below.
        if (!(edge->x_top < node->x_top && edge->slope != node->slope && std::fabs(den) > kEpsilon)) break;
        // Example: node runs from x 0 to 4, edge from 2 to 1, dy is 3. Then den = 4 - (-1) = 5 and
        // r = 2 / 5 = 0.4, so they cross at x = 1.6 and 1.2 above the bottom.
        const double r = (edge->x_bottom - node->x_bottom) / den;
        addIntersection(node->edge, edge, node->x_bottom + r * (node->x_top - node->x_bottom), r * dy);
        link = &node->prev;
      }
      auto *n = allocArray<SortedEdgeNode>(owner, 1, "ST insertion");
      n->edge = edge;
      n->x_bottom = edge->x_bottom;
      n->x_top = edge->x_top;
      n->slope = edge->slope;
      n->prev = *link;
      *link = n;
    }
    while (st) {
      SortedEdgeNode *p = st->prev;
      owner.release(st);
      st = p;
    }
  }
};

// The row is the current horizontal state, the column ((exists - 1) << 1) + parity. Along a flat
// bottom, the left edge exists above only and sets parity to 1, so column 1 takes state 0 to 2.
// The right edge returns parity to 0, and column 0 takes state 2 back to 0.
const int kNextHorizontal[3][6] = {
    {1, 2, 2, 1, 0, 0},
    {0, 0, 0, 0, 2, 2},
    {0, 0, 0, 0, 1, 1},
};

// Difference shares the AND with intersection because its clip parity starts at 1: a point inside
// the subject and outside the clip gives 1 & 1.
inline int combine(ClipOperation op, int a, int b) {
  switch (op) {
    case CLIP_XOR: return a ^ b;
    case CLIP_UNION: return a | b;
    default: return a & b;
  }
}

// Keeps the active list in left-to-right order by x at the beam bottom, then by slope. A tie
// places the new edge to the right.
void insertActive(ClipEdge **aet, ClipEdge *edge) {
  ClipEdge *prev = nullptr;
  ClipEdge *n = *aet;
  while (n && !(edge->x_bottom < n->x_bottom || (edge->x_bottom == n->x_bottom && edge->slope < n->slope))) {
    prev = n;
    n = n->right;
  }
  edge->left = prev;
  edge->right = n;
  if (prev)
    prev->right = edge;
  else
    *aet = edge;
  if (n) n->left = edge;
}

}  // namespace

// Builds both edge tables, then takes the beams from the lowest y upwards. At each boundary it
// classifies the vertices, then removes finished edges, handles the crossings inside the beam and
// hands the state over to the next one. The result's contours are copied out at the end.
void clipPolygons(ClipOperation op, ClipPolygon *subject, ClipPolygon *clip, ClipPolygon *result) {
  const bool sempty = subject->num_contours == 0, cempty = clip->num_contours == 0;
  if ((sempty && cempty) || (sempty && (op == CLIP_DIFFERENCE || op == CLIP_INTERSECTION)) ||
      (cempty && op == CLIP_INTERSECTION)) {
    *result = ClipPolygon{0, nullptr, nullptr};
    return;
  }
  ClipOwner owner;
  // Negated counts are restored even if an allocation fails part-way.
  struct Restore {
    ClipPolygon *p[2];
    // Runs on every exit. If an input is also the result, it sees the new contours, whose counts
    // are positive, and changes nothing.
    ~Restore() {
      for (ClipPolygon *q : p)
        for (int32_t c = 0; c < q->num_contours; ++c)
          if (q->contour[c].num_vertices < 0) q->contour[c].num_vertices = -q->contour[c].num_vertices;
    }
  } restore{{subject, clip}};

  if ((op == CLIP_DIFFERENCE || op == CLIP_INTERSECTION) && !sempty && !cempty)
    clipMarkDisjointContours(owner, subject, clip, op);

  LocalMinimum *lmt = nullptr;
  ScanbeamNode *sbtree = nullptr;
  int sbt_entries = 0;
  ClipEdge *s_heap = nullptr, *c_heap = nullptr;
  // Source 1 is the subject and source 0 the clip; these numbers index parity, above, below and
  // side throughout the sweep.
  if (!sempty) s_heap = clipBuildEdgeTable(owner, &lmt, &sbtree, &sbt_entries, subject, 1, op);
  c_heap = clipBuildEdgeTable(owner, &lmt, &sbtree, &sbt_entries, clip, 0, op);
  if (!lmt) {
    *result = ClipPolygon{0, nullptr, nullptr};
    return;  // the owner frees the edge tables and the tree
  }
  auto *sbt = allocArray<double>(owner, size_t(sbt_entries), "sbt creation");
  int scanbeam = 0;
  clipBuildScanbeamTable(&scanbeam, sbt, sbtree);
  {
    std::vector<ScanbeamNode *> stack{sbtree};
    while (!stack.empty()) {
      ScanbeamNode *n = stack.back();
      stack.pop_back();
      if (!n) continue;
      stack.push_back(n->lower);
      stack.push_back(n->higher);
      owner.release(n);
    }
  }
  // Freeing an input is possible only now: the edges hold copies of the coordinates, so the inputs
  // are not read again. A result that is neither input is overwritten without being freed.
  if (subject == result) clipFreePolygon(subject);
  if (clip == result) clipFreePolygon(clip);

  Sweep sw{owner};
  // Not reset between beams. Closed contours have an even number of edges above any boundary, so a
  // full pass over the active list brings both values back to their start.
  int parity[2] = {op == CLIP_DIFFERENCE ? 1 : 0, 0};
  OutPolygon *current = nullptr;
  LocalMinimum *local_min = lmt;
  ClipEdge *aet = nullptr;
  double yt = 0.0, dy = 0.0;

  for (int b = 0; b < sbt_entries; ++b) {
    const double yb = sbt[b];
    if (b + 1 < sbt_entries) {
      yt = sbt[b + 1];
      dy = yt - yb;
    }
    // Exact comparison works because the y of every minimum was also entered in the scan-beam
    // tree, and both sequences ascend.
    if (local_min && local_min->y == yb) {
      for (ClipEdge *bound = local_min->first_bound; bound; bound = bound->next_bound) insertActive(&aet, bound);
      local_min = local_min->next;
    }

    // Bundles of coinciding edges.
    double last_x = -kDblMax;
    ClipEdge *e0 = aet;
    for (ClipEdge *n = aet; n; n = n->right) {
      const int s = n->source, o = 1 - s;
      n->above[s] = n->top.y != yb ? 1 : 0;
      n->above[o] = 0;
      n->state_above = 0;
      if (n->above[s]) {
        // Coinciding edges become one bundle: the right one is its head (state 1) and the left one
        // a tail (state 2) without flags. Two edges of the same polygon cancel, 1 ^ 1 = 0, while
        // one edge from each polygon leaves a head with both flags set.
        if (e0 != n && std::fabs(e0->x_bottom - n->x_bottom) <= kEpsilon &&
            std::fabs(e0->slope - n->slope) <= kEpsilon && e0->top.y != yb) {
          n->above[s] ^= e0->above[s];
          n->above[o] = e0->above[o];
          n->state_above = 1;
          e0->above[0] = e0->above[1] = 0;
          e0->state_above = 2;
        }
        e0 = n;
      }
    }

    // Classification at the boundary.
    int horizontal[2] = {0, 0};
    for (ClipEdge *edge = aet; edge; edge = edge->right) {
      int exists[2];
      // 0 means the edge is absent here, 1 that it lies above the boundary only, 2 below only, 3
      // both.
      for (int k = 0; k < 2; ++k) exists[k] = edge->above[k] + 2 * edge->below[k];
      if (!exists[0] && !exists[1]) continue;
      // Records the parity to the left of the edge, before the edge itself flips it. The crossing
      // rules work from these values.
      edge->side[0] = parity[0];
      edge->side[1] = parity[1];
      const int *A = edge->above, *B = edge->below, *P = parity;
      const int H[2] = {horizontal[0] != 0, horizontal[1] != 0};
      constexpr int c = 0, s = 1;
      int contributing;
      if (op == CLIP_XOR)
        contributing = exists[c] || exists[s];
      else if (op == CLIP_UNION)
        contributing = (exists[c] && (!P[s] || H[s])) || (exists[s] && (!P[c] || H[c])) ||
                       (exists[c] && exists[s] && P[c] == P[s]);
      else
        contributing = (exists[c] && (P[s] || H[s])) || (exists[s] && (P[c] || H[c])) ||
                       (exists[c] && exists[s] && P[c] == P[s]);
      // The four values tell whether the result fills the quarter left above, right above, left
      // below and right below of this point. Parity describes the space above the boundary; a
      // horizontal in progress flips it for the space below.
      const int la = combine(op, P[c], P[s]);
      const int ra = combine(op, P[c] ^ A[c], P[s] ^ A[s]);
      const int lb = combine(op, P[c] ^ H[c], P[s] ^ H[s]);
      const int rb = combine(op, P[c] ^ H[c] ^ B[c], P[s] ^ H[s] ^ B[s]);
      parity[0] ^= A[0];
      parity[1] ^= A[1];
      for (int k = 0; k < 2; ++k)
        if (exists[k]) horizontal[k] = kNextHorizontal[horizontal[k]][((exists[k] - 1) << 1) + parity[k]];
      if (!contributing) continue;
      const double x = edge->x_bottom;
      // A missing polygon (possible after crossings of three or more edges in
      // one point) skips the vertex and the merge, as the crossing rules do.
      switch (lb + 2 * rb + 4 * la + 8 * ra) {
        // Union of the square (0,0) to (2,2): at y = 0 the left edge gives 8 and starts a polygon,
        // and the right edge gives 4 and appends (2,0). At y = 2 the left edge gives 2 and
        // prepends (0,2); the right edge gives 1, prepends (2,2) and closes the contour as an
        // outer one.
        case 1:
          // Skips the vertex when the previous step already placed one at this x, which would
          // otherwise be stored twice.
          if (x != last_x) {
            sw.addLeft(current, x, yb);
            last_x = x;
          }
          sw.mergeRight(current, edge->out_below);
          current = nullptr;
          break;
        case 2:
          sw.addLeft(edge->out_below, x, yb);
          last_x = x;
          current = edge->out_below;
          break;
        case 4:
          if (x != last_x) {
            sw.addRight(current, x, yb);
            last_x = x;
          }
          edge->out_above = current;
          current = nullptr;
          break;
        case 5:
          // A vertex is needed only where the edge begins at this boundary, that is, at a bend in
          // its bound. An edge passing straight through adds none.
          if (edge->bottom.y == yb) sw.addRight(edge->out_below, x, yb);
          edge->out_above = edge->out_below;
          last_x = x;
          break;
        case 6:
          if (x != last_x) {
            sw.addRight(current, x, yb);
            last_x = x;
          }
          sw.mergeLeft(current, edge->out_below);
          edge->out_below = nullptr;
          sw.addLocalMinimum(edge, x, yb);
          current = edge->out_above;
          break;
        // Code 7 is filled everywhere except right above, so a hole begins; code 8 is filled only
        // there, so an outer contour begins.
        case 7:
        case 8:
          sw.addLocalMinimum(edge, x, yb);
          last_x = x;
          current = edge->out_above;
          break;
        case 9:
          if (x != last_x) {
            sw.addLeft(current, x, yb);
            last_x = x;
          }
          sw.mergeRight(current, edge->out_below);
          edge->out_below = nullptr;
          sw.addLocalMinimum(edge, x, yb);
          current = edge->out_above;
          break;
        case 10:
          if (edge->bottom.y == yb) sw.addLeft(edge->out_below, x, yb);
          edge->out_above = edge->out_below;
          last_x = x;
          break;
        case 11:
          if (x != last_x) {
            sw.addLeft(current, x, yb);
            last_x = x;
          }
          edge->out_above = current;
          current = nullptr;
          break;
        case 13:
          sw.addRight(edge->out_below, x, yb);
          last_x = x;
          current = edge->out_below;
          edge->out_below = nullptr;
          break;
        case 14:
          if (x != last_x) {
            sw.addRight(current, x, yb);
            last_x = x;
          }
          sw.mergeLeft(current, edge->out_below);
          current = nullptr;
          edge->out_below = nullptr;
          break;
        default: break;
      }
    }

    // Edges ending at this boundary leave the active list.
    for (ClipEdge *edge = aet; edge;) {
      ClipEdge *next = edge->right;
      if (edge->top.y == yb) {
        ClipEdge *prev = edge->left;
        if (prev)
          prev->right = next;
        else
          aet = next;
        if (next) next->left = prev;
        if (edge->state_below == 1 && prev && prev->state_below == 2) {
          prev->out_below = edge->out_below;
          prev->state_below = 0;
          if (prev->left && prev->left->state_below == 2) prev->state_below = 1;
        }
      } else {
        // An edge ending at the top of the beam takes its exact end point, so edges sharing a
        // vertex meet without rounding. Otherwise x is computed from the edge's own bottom rather
        // than from the previous beam, which keeps errors from adding up.
        edge->x_top = edge->top.y == yt ? edge->top.x : edge->bottom.x + edge->slope * (yt - edge->bottom.y);
      }
      edge = next;
    }

    // The last y has no beam above it, and yt and dy would still describe the previous one.
    if (b + 1 >= sbt_entries) break;

    // Crossings inside the beam.
    sw.buildIntersections(aet, dy);
    // Crossings are taken from the bottom up. Before its crossing ea is the left edge and eb the
    // right one, and their bundles must be neighbours for the swap below.
    for (IntersectionNode *in = sw.it; in; in = in->next) {
      ClipEdge *ea = in->edge0, *eb = in->edge1;
      OutPolygon *p = ea->out_above, *q = eb->out_above;
      const double ix = in->x, iy = yb + in->y_offset;
      const int *A0 = ea->above, *A1 = eb->above;
      if ((A0[0] || A0[1]) && (A1[0] || A1[1])) {
        int inside[2];
        for (int k = 0; k < 2; ++k)
          inside[k] = (A0[k] && !ea->side[k]) || (A1[k] && eb->side[k]) ||
                      (!A0[k] && !A1[k] && ea->side[k] && eb->side[k]);
        // inside is the state of each polygon in the wedge beneath the crossing. Stepping over eb
        // leads to the right wedge, over ea to the left one, and over both to the upper one.
        const int below = combine(op, inside[0], inside[1]);
        const int right = combine(op, inside[0] ^ A1[0], inside[1] ^ A1[1]);
        const int left = combine(op, inside[0] ^ A0[0], inside[1] ^ A0[1]);
        const int above = combine(op, inside[0] ^ A1[0] ^ A0[0], inside[1] ^ A1[1] ^ A0[1]);
        // Intersection with ea from the subject, eb from the clip, and the space left of ea
        // outside both: the lower wedge has clip 0 and subject 1, the right one 1 and 1, the
        // others are unfilled. The code is 2, so eb's contour gets the point and continues along
        // ea.
        switch (below + 2 * right + 4 * left + 8 * above) {
          case 1:
            if (p && q) {
              sw.addLeft(p, ix, iy);
              sw.mergeRight(p, q);
              ea->out_above = eb->out_above = nullptr;
            }
            break;
          case 2:
            if (q) {
              sw.addLeft(q, ix, iy);
              ea->out_above = q;
              eb->out_above = nullptr;
            }
            break;
          case 4:
            if (p) {
              sw.addRight(p, ix, iy);
              eb->out_above = p;
              ea->out_above = nullptr;
            }
            break;
          case 6:
            if (p && q) {
              sw.addRight(p, ix, iy);
              sw.mergeLeft(p, q);
              sw.addLocalMinimum(ea, ix, iy);
              eb->out_above = ea->out_above;
            }
            break;
          case 7:
          case 8:
            sw.addLocalMinimum(ea, ix, iy);
            eb->out_above = ea->out_above;
            break;
          case 9:
            if (p && q) {
              sw.addLeft(p, ix, iy);
              sw.mergeRight(p, q);
              sw.addLocalMinimum(ea, ix, iy);
              eb->out_above = ea->out_above;
            }
            break;
          case 11:
            if (p) {
              sw.addLeft(p, ix, iy);
              eb->out_above = p;
              ea->out_above = nullptr;
            }
            break;
          case 13:
            if (q) {
              sw.addRight(q, ix, iy);
              ea->out_above = q;
              eb->out_above = nullptr;
            }
            break;
          case 14:
            if (p && q) {
              sw.addRight(p, ix, iy);
              sw.mergeLeft(p, q);
              ea->out_above = eb->out_above = nullptr;
            }
            break;
          default: break;
        }
      }
      // After the swap ea lies on the right of eb, so the parity on each edge's left changes by
      // the other edge's flags.
      for (int k = 0; k < 2; ++k) {
        if (A0[k]) eb->side[k] = !eb->side[k];
        if (A1[k]) ea->side[k] = !ea->side[k];
      }
      // Swap the bundles of the two edges in the active list.
      ClipEdge *before = ea->left, *after = eb->right;
      if (after) after->left = ea;
      // The tails of ea's bundle stand directly to its left; stepping back over them makes the
      // whole bundle move.
      if (ea->state_above == 1)
        while (before && before->state_above == 2) before = before->left;
      if (!before) {
        aet->left = eb;
        eb->right = aet;
        aet = ea->right;
      } else {
        // The first edge of ea's bundle now follows eb, and the first edge of eb's bundle follows
        // before. ea->right must keep its old value until both ends are linked, which is why it is
        // set last.
        before->right->left = eb;
        eb->right = before->right;
        before->right = ea->right;
      }
      ea->right->left = before;
      eb->right->left = eb;
      ea->right = after;
    }

    // Prepare the next beam.
    for (ClipEdge *edge = aet; edge;) {
      ClipEdge *next = edge->right, *succ = edge->next_in_bound;
      // A finished edge is replaced by the next one of its bound, which inherits its polygon and
      // flags as its state below. A finished edge without a successor stays in the list and is
      // removed at the next boundary.
      if (edge->top.y == yt && succ) {
        succ->out_below = edge->out_above;
        succ->state_below = edge->state_above;
        succ->below[0] = edge->above[0];
        succ->below[1] = edge->above[1];
        ClipEdge *prev = edge->left;
        if (prev)
          prev->right = succ;
        else
          aet = succ;
        if (next) next->left = succ;
        succ->left = prev;
        succ->right = next;
      } else {
        edge->out_below = edge->out_above;
        edge->state_below = edge->state_above;
        edge->below[0] = edge->above[0];
        edge->below[1] = edge->above[1];
        edge->x_bottom = edge->x_top;
      }
      edge->out_above = nullptr;
      edge = next;
    }
  }

  // Result assembly.
  int32_t count = 0;
  for (OutPolygon *p = sw.out; p; p = p->next) {
    if (!p->active) continue;
    int32_t v = 0;
    for (OutVertex *x = p->proxy->left_end; x; x = x->next) ++v;
    // Fewer than three vertices enclose no area, so such a contour is dropped. From here on active
    // holds the vertex count, and 0 keeps the record out of the second pass.
    if (v > 2) {
      p->active = v;
      ++count;
    } else {
      for (OutVertex *x = p->proxy->left_end; x;) {
        OutVertex *n = x->next;
        owner.release(x);
        x = n;
      }
      p->active = 0;
    }
  }
  ClipPolygon res{count, nullptr, nullptr};
  if (count > 0) {
    res.hole = allocArray<int32_t>(owner, size_t(count), "hole flag table creation");
    res.contour = allocArray<ClipContour>(owner, size_t(count), "contour creation");
    for (int32_t c = 0; c < count; ++c) res.contour[c] = ClipContour{0, nullptr};
    int32_t c = 0;
    for (OutPolygon *p = sw.out; p; p = p->next) {
      if (!p->active) continue;
      res.hole[c] = p->proxy->hole;
      res.contour[c].vertex = allocArray<ClipPoint>(owner, size_t(p->active), "vertex creation");
      res.contour[c].num_vertices = p->active;
      // The array is filled from its end, which reverses the list: the square above is stored as
      // (2,0), (0,0), (0,2), (2,2).
      int32_t v = p->active - 1;
      for (OutVertex *x = p->proxy->left_end; x;) {
        OutVertex *n = x->next;
        res.contour[c].vertex[v].x = x->x;
        res.contour[c].vertex[v].y = x->y;
        --v;
        owner.release(x);
        x = n;
      }
      ++c;
    }
    // The blocks leave the owner only after the last allocation has succeeded; a failure before
    // this point frees them all. The caller then owns them and returns them with clipFreePolygon.
    owner.keep(res.hole);
    owner.keep(res.contour);
    for (int32_t k = 0; k < count; ++k) owner.keep(res.contour[k].vertex);
  }
  *result = res;
  // Everything else (output polygons, tables, edge tables) goes with the owner.
  (void)s_heap;
  (void)c_heap;
}

}  // namespace polyclip
