// The map clipping engine's polygon runner: cutting a ring along a split
// circle or a plane's circle, closing the fragments along the boundary, the
// rectangle clip in the map plane, and the delivery of finished fragments.
#include "geometry/maps_clip.hpp"

#include <cmath>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"

namespace jix {
namespace {

// Working marks of the tracing, beside the record's flags.
constexpr uint32_t kTraced = 0x100;  // taken into an output ring
constexpr uint32_t kUsed = 0x200;    // crossing paired and out of the boundary ring

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
const double *xyz(const MAP_POINT &p) { return &p.x; }
bool inside_flag(const MAP_POINT *p) { return (p->flags & MAP_PT_INSIDE) != 0; }

// ---- Rings ------------------------------------------------------------------------------

void unlink(MAP_POINT *p) {
  p->prev->next = p->next;
  p->next->prev = p->prev;
  p->next = p->prev = p;
}

void insert_after(MAP_POINT *at, MAP_POINT *p) {
  p->prev = at;
  p->next = at->next;
  at->next->prev = p;
  at->next = p;
}

// Appends p at the end of the ring whose head is head (null: p starts it).
void append(MAP_POINT *&head, MAP_POINT *p) {
  if (!head) {
    head = p->next = p->prev = p;
    return;
  }
  insert_after(head->prev, p);
}

int ring_count(MAP_POINT *ring) {
  if (!ring) return 0;
  int n = 1;
  for (MAP_POINT *p = ring->next; p != ring; p = p->next) ++n;
  return n;
}

// Returns count points of the ring from head on to the free list.
void release_ring(MAP_POINT *head, int count) {
  for (int k = 0; k < count && head; ++k) {
    MAP_POINT *nx = head->next;
    map_point_release(head);
    head = nx;
  }
}

// ---- The boundary ring -------------------------------------------------------------------

void boundary_remove(MAP_POINT *&head, MAP_POINT *c) {
  if (c->bnext == c) {
    head = nullptr;
  } else {
    if (head == c) head = c->bnext;
    c->bprev->bnext = c->bnext;
    c->bnext->bprev = c->bprev;
  }
  c->bnext = c->bprev = c;
}

// Inserts c in angle order about the plane's normal, measured from the first
// crossing (angle 0) and kept in c's lon.
void boundary_insert(MAP_POINT *&head, MAP_POINT *c, const double plane[4]) {
  if (!head) {
    head = c->bnext = c->bprev = c;
    c->lon = 0;
    return;
  }
  c->lon = crossing_angle(*head, *c, plane);
  MAP_POINT *before = head;  // c goes before this one
  if (c->lon < head->bprev->lon) {
    while (!(before->lon > c->lon)) before = before->bnext;
  }
  c->bnext = before;
  c->bprev = before->bprev;
  before->bprev->bnext = c;
  before->bprev = c;
}

int boundary_count(MAP_POINT *head) {
  if (!head) return 0;
  int n = 1;
  for (MAP_POINT *c = head->bnext; c != head; c = c->bnext) ++n;
  return n;
}

double angle_gap(const MAP_POINT *a, const MAP_POINT *b) { return angle_wrap(b->lon - a->lon, M_PI); }

// A new pooled point after *at (which then moves to it), on the unit sphere.
MAP_POINT *insert_point(MAP_POINT *&at, const double v[3], float aux) {
  MAP_POINT *p = map_point_alloc();
  map_point_set_xyz(*p, v[0], v[1], v[2]);
  p->flags |= MAP_PT_POOLED;
  p->aux = aux;
  insert_after(at, p);
  at = p;
  return p;
}

float aux_between(const MAP_POINT *p, const MAP_POINT *q, double f) {
  return map_clip_state().aux ? static_cast<float>(p->aux + (q->aux - p->aux) * f) : 0.0f;
}

// The number of spans of at most seg into which a length is cut; one that is not a
// number gives 2, so that the one point tried shows the fault.
int spans_needed(double length, double seg) {
  const double m = std::ceil(length / seg);
  if (m != m) return 2;
  return m > 1e7 ? 10000000 : m < 1 ? 1 : static_cast<int>(m);
}

}  // namespace

// ---- Boundary filling -----------------------------------------------------------------------

int fill_gc_span(MAP_POINT *p, double seg) {
  const MAP_POINT *q = p->next;
  const double d[3] = {q->x - p->x, q->y - p->y, q->z - p->z};
  const int m = spans_needed(std::sqrt(dot(d, d)), seg);
  if (m <= 1) return 0;
  MAP_POINT *at = p;
  int made = 0;
  for (int k = 1; k < m; ++k) {
    const double f = static_cast<double>(k) / m;
    double c[3] = {p->x + f * d[0], p->y + f * d[1], p->z + f * d[2]};
    const double r = std::sqrt(dot(c, c));
    if (!(r > 0)) continue;
    for (double &v : c) v /= r;
    insert_point(at, c, aux_between(p, q, f));
    ++made;
  }
  return made;
}

namespace {

// p turned by angle a about the axis n of the circle with centre c (the
// right-hand sense, that of crossing_angle).
void turn_about(const double p[3], const double n[3], const double c[3], double a, double out[3]) {
  const double v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double nv[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
  const double along = dot(n, v), ca = std::cos(a), sa = std::sin(a);
  for (int i = 0; i < 3; ++i) out[i] = c[i] + v[i] * ca + nv[i] * sa + n[i] * along * (1 - ca);
}

}  // namespace

int fill_plane_span(MAP_POINT *p, double seg, const double plane[4]) {
  MAP_POINT *q = p->next;
  const double *n = plane;
  const double o[3] = {-plane[3] * n[0], -plane[3] * n[1], -plane[3] * n[2]};
  // The arc from p to q about the normal, in parts of at most a quarter
  // turn: a chord's points pushed out from the centre cover only the shorter
  // arc, and are spread wider toward its middle, so each part has enough of
  // them to keep the gaps within seg.
  const double total = crossing_angle(*p, *q, plane);
  const int parts = total > M_PI / 2 ? static_cast<int>(std::ceil(total / (M_PI / 2))) : 1;
  const double part = total / parts;
  MAP_POINT *at = p;
  int made = 0;
  double a[3] = {p->x, p->y, p->z};
  for (int j = 0; j < parts; ++j) {
    double b[3];
    if (j + 1 == parts) {
      b[0] = q->x;
      b[1] = q->y;
      b[2] = q->z;
    } else {
      turn_about(xyz(*p), n, o, part * (j + 1), b);
    }
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double stretch = std::cos(part / 2);
    const int m = spans_needed(std::sqrt(dot(d, d)) / (stretch > 0.5 ? stretch : 0.5), seg);
    for (int k = 1; k < m; ++k) {
      const double f = static_cast<double>(k) / m;
      const double dir[3] = {a[0] + f * d[0] - o[0], a[1] + f * d[1] - o[1], a[2] + f * d[2] - o[2]};
      double far[3], near[3];
      if (!line_sphere_intersect(dir, o, far, near)) {
        JIX_Message(JIX_M_INTERR, MSG_RET, "fill_plane_span line/sphere");
        return -1;
      }
      insert_point(at, dot(far, dir) >= 0 ? far : near, aux_between(p, q, (j + f) / parts));
      ++made;
    }
    if (j + 1 < parts) {
      insert_point(at, b, aux_between(p, q, static_cast<double>(j + 1) / parts));
      ++made;
    }
    for (int i = 0; i < 3; ++i) a[i] = b[i];
  }
  return made;
}

int fill_plane_span_turning(MAP_POINT *p, double seg, const double plane[4]) {
  const MAP_POINT *q = p->next;
  const double total = crossing_angle(*p, *q, plane);
  const int m = spans_needed(total, seg);
  if (m <= 1) return 0;
  // p turned about the circle's axis by steps of seg (the last gap is the
  // shorter one).
  const double *n = plane;
  const double c[3] = {-plane[3] * n[0], -plane[3] * n[1], -plane[3] * n[2]};
  MAP_POINT *at = p;
  for (int k = 1; k < m; ++k) {
    double x[3];
    turn_about(xyz(*p), n, c, k * seg, x);
    insert_point(at, x, aux_between(p, q, static_cast<double>(k) / m));
  }
  return m - 1;
}

int fill_split_span(MAP_POINT *p, double seg, const JIX_MAP &map, const double plane[4]) {
  MAP_POINT *q = p->next;
  // The path from p to q runs along the split circle with the fragment on its
  // left, through the record's pole point or its antipode, whichever that
  // way meets first. The crossing off the circle's near half lies on the
  // fragment's side and tells the way round.
  const MAP_POINT *off = (p->flags & MAP_PT_NEAR) ? q : p;
  const double sense = dot(plane, xyz(*off)) < 0 ? -1 : 1;
  const double axis[4] = {sense * plane[0], sense * plane[1], sense * plane[2], 0};
  double pole[3] = {map.pole[4], map.pole[5], map.pole[6]};
  MAP_POINT through{};
  map_point_set_xyz(through, pole[0], pole[1], pole[2]);
  if (crossing_angle(*p, through, axis) > crossing_angle(*p, *q, axis))
    for (double &v : pole) v = -v;
  double stepped[3];
  MAP_POINT *at = p;
  if (p->flags & MAP_PT_NEAR) {
    map_chord_step(pole, xyz(*q), kMapNudge, true, stepped);
    insert_point(at, pole, p->aux);
    insert_point(at, stepped, q->aux);
  } else {
    map_chord_step(pole, xyz(*p), kMapNudge, true, stepped);
    insert_point(at, stepped, p->aux);
    insert_point(at, pole, q->aux);
  }
  // at is the second point now
  return 2 + fill_gc_span(at, seg) + fill_gc_span(p, seg);
}

// ---- Reassembly ----------------------------------------------------------------------------

namespace {

// Moves a crossing of the other kind next to c wherever two neighbours along
// the boundary are both entering or both leaving, looking among the
// crossings at nearly the same angle.
void repair_alternation(MAP_POINT *start) {
  const int nb = boundary_count(start);
  MAP_POINT *c = start;
  for (int step = 0; step < nb; ++step) {
    MAP_POINT *n = c->bnext;
    if (n == start) break;
    if (inside_flag(c) == inside_flag(n)) {
      for (double tol : {0.005, 1.0}) {
        MAP_POINT *found = nullptr;
        for (MAP_POINT *m = n->bnext; m != start && m != c && std::fabs(angle_gap(n, m)) <= tol; m = m->bnext)
          if (inside_flag(m) != inside_flag(c)) {
            found = m;
            break;
          }
        if (!found) continue;
        found->bprev->bnext = found->bnext;
        found->bnext->bprev = found->bprev;
        found->bprev = c;
        found->bnext = n;
        c->bnext = found;
        n->bprev = found;
        break;
      }
    }
    c = c->bnext;
  }
}

}  // namespace

void reassemble_polygons(MAP_POINT *crossing, int next_stage, bool plane, bool forward, JIX_MAP &map,
                         const double boundary[4]) {
  MapClipState &st = map_clip_state();
  MAP_POINT *head = crossing;
  // The start: a crossing whose successor is of the other kind and apart.
  MAP_POINT *start = nullptr;
  {
    MAP_POINT *c = crossing;
    do {
      if (inside_flag(c) != inside_flag(c->bnext) && std::fabs(angle_gap(c, c->bnext)) > 1e-8) {
        start = c;
        break;
      }
      c = c->bnext;
    } while (c != crossing);
    if (!start) start = crossing->bprev;
  }
  repair_alternation(start);
  head = start;

  while (head) {
    MAP_POINT *begin = inside_flag(start) ? start : start->bnext;
    MAP_POINT *out = nullptr;
    int count = 0;
    bool closed = false, dropped = false;
    MAP_POINT *cur = begin->next;
    while (!closed && !dropped) {
      MAP_POINT *x = cur;
      if ((x->flags & kTraced) || x == begin) {
        dropped = true;  // the ring came round without closing
        break;
      }
      cur = x->next;
      unlink(x);
      x->flags |= kTraced;
      append(out, x);
      ++count;
      if (!(x->flags & MAP_PT_CROSS)) continue;
      // x leaves the kept side: its partner along the boundary enters.
      MAP_POINT *q = forward ? x->bnext : x->bprev;
      if ((x->flags & kUsed) || q == x || (q->flags & (kUsed | kTraced))) {
        dropped = true;
        break;
      }
      MAP_POINT *after = q->bnext == x ? x->bnext : q->bnext;
      boundary_remove(head, x);
      boundary_remove(head, q);
      x->flags |= kUsed;
      q->flags |= kUsed;
      start = head ? (after != x && after != q ? after : head) : nullptr;
      cur = q->next;
      unlink(q);
      q->flags |= kTraced;
      insert_after(x, q);
      ++count;
      int filled;
      if (plane)
        filled = map.fill_method ? fill_plane_span_turning(x, st.segment_length, boundary)
                                 : fill_plane_span(x, st.segment_length, boundary);
      else if ((x->flags & MAP_PT_NEAR) == (q->flags & MAP_PT_NEAR))
        filled = fill_gc_span(x, st.segment_length);
      else
        filled = fill_split_span(x, st.segment_length, map, boundary);
      if (filled < 0) {
        dropped = true;
        break;
      }
      count += filled;
      if (q == begin) closed = true;
    }
    if (dropped) {
      // A fragment that cannot be closed is left out; its start is spent so the
      // tracing goes on with the crossings that remain.
      const auto spend = [&head](MAP_POINT *c) {
        if ((c->flags & MAP_PT_CROSS) && !(c->flags & kUsed)) {
          boundary_remove(head, c);
          c->flags |= kUsed;
        }
      };
      spend(begin);
      MAP_POINT *c = out;
      for (int k = 0; k < count; ++k, c = c->next) spend(c);
      release_ring(out, count);
      start = head;
      continue;
    }
    for (MAP_POINT *p = out; count && p; p = p->next) {
      p->flags &= ~(kTraced | kUsed | MAP_PT_CROSS);
      if (p->next == out) break;
    }
    map_polygon_pipeline(out, count, next_stage, map);
    if (head && !start) start = head;
  }
}

// ---- Split and plane stages ---------------------------------------------------------------

int split_polygon(MAP_POINT *ring, int count, const double *stage, JIX_MAP &map, int next_stage) {
  const double *plane = stage + 1, *split_point = stage + 5;
  std::vector<MAP_POINT *> pts(static_cast<size_t>(count));
  MAP_POINT *p = ring;
  for (int k = 0; k < count; ++k, p = p->next) {
    pts[k] = p;
    map_point_convert(*p, MAP_CONV_XYZ);
  }
  for (int k = 0; k < count; ++k) {
    nudge_off_plane(*pts[k], plane, split_point, false, pts[(k + 1) % count]);
    pts[k]->flags &= ~MAP_PT_CROSS;
  }
  std::vector<int> side(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) side[k] = dot(plane, xyz(*pts[k])) + plane[3] < 0 ? 1 : 0;
  MAP_POINT *rings[2] = {nullptr, nullptr}, *bounds[2] = {nullptr, nullptr};
  int counts[2] = {0, 0};
  for (int k = 0; k < count; ++k) {
    MAP_POINT *pt = pts[k], *pr = pts[(k + count - 1) % count];
    const int si = side[k], sp = side[(k + count - 1) % count];
    if (si != sp) {
      MAP_POINT a, b;
      int near = 0;
      if (split_crossing(*pr, *pt, stage, false, kMapNudge, a, b, near)) {
        const uint32_t near_flag = near ? MAP_PT_NEAR : 0;
        MAP_POINT *ca = map_point_alloc(&a);
        ca->flags = (ca->flags | MAP_PT_CROSS | near_flag) & ~(MAP_PT_INSIDE | MAP_PT_LL);
        MAP_POINT *cb = map_point_alloc(near ? &a : &b);
        cb->flags = (cb->flags | MAP_PT_CROSS | MAP_PT_INSIDE | near_flag) & ~MAP_PT_LL;
        append(rings[sp], ca);
        boundary_insert(bounds[sp], ca, plane);
        ++counts[sp];
        append(rings[si], cb);
        boundary_insert(bounds[si], cb, plane);
        ++counts[si];
      }
    }
    append(rings[si], pt);
    ++counts[si];
  }
  for (int s : {1, 0}) {
    if (bounds[s])
      reassemble_polygons(bounds[s], next_stage, false, s == 0, map, plane);
    else if (rings[s])
      map_polygon_pipeline(rings[s], counts[s], next_stage, map);
  }
  return 0;
}

int clip_polygon(MAP_POINT *ring, int count, const double plane[4], int next_stage, JIX_MAP &map) {
  const auto h = [plane](const MAP_POINT *p) { return dot(plane, xyz(*p)) + plane[3]; };
  MAP_POINT *p = ring;
  for (int k = 0; k < count; ++k, p = p->next) {
    map_point_convert(*p, MAP_CONV_XYZ);
    p->flags &= ~MAP_PT_CROSS;
  }
  bool prev_in = h(ring->prev) >= 0;
  MAP_POINT *bounds = nullptr, *entry = nullptr, *first_in = nullptr;
  int strictly_in = 0, n = count;
  p = ring;
  for (int k = 0; k < count; ++k) {
    MAP_POINT *nx = p->next;
    const double hp = h(p);
    const bool in = hp >= 0;
    if (!(p->flags & MAP_PT_CROSS)) p->flags = in ? p->flags | MAP_PT_INSIDE : p->flags & ~MAP_PT_INSIDE;
    if (in && !first_in) first_in = p;
    if (in != prev_in) {
      MAP_POINT *pr = p->prev, *cross;
      if (h(pr) == 0) {
        cross = pr;
      } else if (hp != 0) {
        MAP_POINT c;
        int which = 0;
        if (gt_circle_plane(*pr, *p, c, plane, which) != 1) {
          JIX_Message(JIX_M_INTERR, MSG_RET, "clip_polygon inconsistent");
          release_ring(ring, n);
          return 0;
        }
        cross = map_point_alloc(&c);
        insert_after(pr, cross);
        ++n;
      } else {
        cross = p;
      }
      if (cross->flags & MAP_PT_CROSS) {
        // a vertex touching the plane: no crossing
        cross->flags &= ~MAP_PT_CROSS;
        boundary_remove(bounds, cross);
        if (entry == cross) entry = nullptr;
      } else {
        cross->flags = ((cross->flags | MAP_PT_CROSS | MAP_PT_NEAR) & ~(MAP_PT_INSIDE | MAP_PT_LL)) |
                       (in ? MAP_PT_INSIDE : 0);
        boundary_insert(bounds, cross, plane);
      }
    }
    if (hp > 0) ++strictly_in;
    prev_in = in;
    p = nx;
  }
  if (bounds && !entry) {
    MAP_POINT *c = bounds;
    do {
      if (inside_flag(c)) entry = c;
      c = c->bnext;
    } while (!entry && c != bounds);
  }
  if (!bounds || !entry) {
    if (prev_in) return n;
    release_ring(ring, n);
    return 0;
  }
  if (!strictly_in) {
    release_ring(ring, n);
    return 0;
  }
  // Outside points between outside neighbours take no part in the result.
  MAP_POINT *q = first_in->next;
  while (q != first_in) {
    MAP_POINT *nx = q->next;
    if (!(q->flags & (MAP_PT_CROSS | MAP_PT_INSIDE)) && !inside_flag(q->prev) && !inside_flag(q->next) &&
        !(q->prev->flags & MAP_PT_CROSS) && !(q->next->flags & MAP_PT_CROSS)) {
      unlink(q);
      map_point_release(q);
    }
    q = nx;
  }
  reassemble_polygons(entry, next_stage, true, true, map, plane);
  return 0;
}

// ---- The rectangle -------------------------------------------------------------------------

int clip_polygon_uvbox(MAP_POINT *&ring, int count, const double box[4]) {
  const double corners[4][2] = {{box[2], box[1]}, {box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}};
  for (int e = 0; e < 4 && count > 0; ++e) {
    const double *a = corners[e], *b = corners[(e + 1) % 4];
    const double bu = b[0] - a[0], bv = b[1] - a[1];
    const auto side = [&](const MAP_POINT &p) { return (p.x - a[0]) * bv - (p.y - a[1]) * bu; };
    const auto inside = [&](const MAP_POINT &p) {
      const double s = side(p);
      return !(s < 0);
    };
    MAP_POINT *out = nullptr;
    int n = 0;
    // the intersection of p0-p1 with the edge's line
    const auto cut = [&](const MAP_POINT &p0, const MAP_POINT &p1) {
      MAP_POINT *c = map_point_alloc(&p1);
      double t;
      if (std::fabs(bv) > std::fabs(bu)) {  // a vertical edge: u fixed
        t = (a[0] - p0.x) / (p1.x - p0.x);
        c->x = a[0];
        c->y = p0.y + t * (p1.y - p0.y);
      } else {
        t = (a[1] - p0.y) / (p1.y - p0.y);
        c->x = p0.x + t * (p1.x - p0.x);
        c->y = a[1];
      }
      c->aux = p0.aux + static_cast<float>(t) * (p1.aux - p0.aux);
      c->flags = (p1.flags & ~MAP_PT_CROSS) | MAP_PT_POOLED;
      append(out, c);
      ++n;
    };
    const auto opposite = [&](const MAP_POINT &p0, const MAP_POINT &p1) {
      const double s0 = side(p0), s1 = side(p1);
      return (s0 > 0 && s1 < 0) || (s0 < 0 && s1 > 0);
    };
    MAP_POINT first{}, prev{};
    MAP_POINT *p = ring;
    for (int k = 0; k < count; ++k) {
      MAP_POINT *nx = p->next;
      const MAP_POINT cur = *p;
      map_point_release(p);
      if (k == 0)
        first = cur;
      else if (opposite(prev, cur))
        cut(prev, cur);
      if (inside(cur)) {
        append(out, map_point_alloc(&cur));
        ++n;
      }
      prev = cur;
      p = nx;
    }
    if (count > 1 && opposite(prev, first)) cut(prev, first);
    ring = out;
    count = n;
  }
  return count;
}

// ---- Runner and emission ---------------------------------------------------------------------

void map_polygon_pipeline(MAP_POINT *ring, int count, int stage, JIX_MAP &map) {
  if (!ring) return;
  if (count == 0) count = ring_count(ring);
  if (count < 3) {
    release_ring(ring, count);
    return;
  }
  for (int r = stage; const double *row = map_stage_row(map, r); ++r) {
    switch (static_cast<int>(row[0])) {
      case PIPELINE_SPLIT: split_polygon(ring, count, row, map, r + 1); return;
      case PIPELINE_PLANE:
        count = clip_polygon(ring, count, row + 1, r + 1, map);
        if (count < 3) return;
        break;
      case PIPELINE_TRANS: {
        MAP_POINT *p = ring;
        const int n = count;
        for (int k = 0; k < n; ++k) {
          MAP_POINT *nx = p->next;
          if (!map_project_point(*p, map)) {
            if (p == ring) ring = nx;
            unlink(p);
            map_point_release(p);
            --count;
          }
          p = nx;
        }
        if (count < 3) {
          release_ring(ring, count);
          return;
        }
        break;
      }
      case PIPELINE_UVBOX:
        count = clip_polygon_uvbox(ring, count, row + 1);
        if (count < 3) {
          release_ring(ring, count);
          return;
        }
        break;
      default: break;
    }
  }
  emit_polygon(ring, count);
}

void emit_polygon(MAP_POINT *ring, int count) {
  if (count < 3) {
    release_ring(ring, count);
    return;
  }
  MapClipState &st = map_clip_state();
  std::vector<MAP_POINT *> pts(static_cast<size_t>(count));
  MAP_POINT *p = ring;
  for (int k = 0; k < count; ++k, p = p->next) pts[k] = p;
  if (st.mode == MapEmitMode::Callback) {
    if (st.callback) {
      const size_t n = static_cast<size_t>(count);
      if (st.precision == 1) {
        std::vector<double> v(3 * n);
        for (size_t k = 0; k < n; ++k) {
          v[k] = pts[k]->x;
          v[n + k] = pts[k]->y;
          v[2 * n + k] = pts[k]->aux;
        }
        release_ring(ring, count);
        st.callback(v.data(), v.data() + n, st.aux ? v.data() + 2 * n : nullptr, count);
      } else {
        std::vector<float> v(3 * n);
        for (size_t k = 0; k < n; ++k) {
          v[k] = static_cast<float>(pts[k]->x);
          v[n + k] = static_cast<float>(pts[k]->y);
          v[2 * n + k] = pts[k]->aux;
        }
        release_ring(ring, count);
        st.callback(v.data(), v.data() + n, st.aux ? v.data() + 2 * n : nullptr, count);
      }
    } else {
      release_ring(ring, count);
    }
    return;
  }
  // Device fill: the vertices in data coordinates at the polygon's z, with
  // their colour indices when the aux values carry them.
  JIX_GR_POLY_ATTR *poly = st.poly;
  std::vector<double> uv(2 * static_cast<size_t>(count));
  // Room for the vertices the clip to the device box may add: the colours
  // are read for every vertex the fill routine receives.
  std::vector<JIX_LONG> colors(st.aux ? 2 * static_cast<size_t>(count) + 8 : 0);
  for (int k = 0; k < count; ++k) {
    uv[2 * k] = pts[k]->x;
    uv[2 * k + 1] = pts[k]->y;
    if (st.aux) colors[k] = static_cast<JIX_LONG>(pts[k]->aux);
  }
  for (size_t k = static_cast<size_t>(count); k < colors.size(); ++k) colors[k] = colors[count - 1];
  release_ring(ring, count);
  if (!poly || !st.fill) return;
  JIX_LONG *held_colors = poly->colors;
  if (st.aux) poly->colors = colors.data();
  const double z = st.z;
  const auto vertex = [&uv, z](int i, JIX_GR_POINT &pt) { pt.d = {uv[2 * i], uv[2 * i + 1], z, 1.0}; };
  const JIX_DEVICE *dev = gr_current_device();
  const bool depth = dev && (dev->flags & JIX_D_DEPTH);
  struct Restore {
    JIX_GR_POLY_ATTR *poly;
    JIX_LONG *colors;
    ~Restore() { poly->colors = colors; }
  } restore{poly, held_colors};
  MapLinearXAxis linear(poly->attr);
  gr_fill_polygon(count, vertex, JIX_COORD_DATA, 1, poly, st.fill, depth, false);
}

}  // namespace jix
