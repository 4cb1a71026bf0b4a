// The map clipping engine: map points and their pool, the geometry on the
// unit sphere, and the segment and polyline runners.
#include "geometry/maps_clip.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "dgraphics/plots/plots.hpp"

namespace jix {
namespace {

// Clips lines on the unit sphere through the stage rows of a map record and delivers what remains.
// The segment runner draws one segment, while the polyline runner passes each surviving fragment
// to a sink. Both walk the rows in order; where a stage cuts the line, one part recurses from the
// next row and the remainder carries on. Points carry flags for the coordinates that are valid,
// and conversion happens on demand. The state, the busy flag and the point pool are shared
// globals, which a MapClipSession clears at its start and end.
constexpr double kR2D = 57.29577951308232;

MapClipState g_state;
// Set for the lifetime of a MapClipSession; the state and pool can serve one session at a time.
bool g_busy = false;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Treats x, y and z as an array of three, which relies on them being adjacent doubles in
// MAP_POINT.
double *xyz(MAP_POINT &p) { return &p.x; }
const double *xyz(const MAP_POINT &p) { return &p.x; }

// Brings v back to unit length unless it is there already or is zero.
void renormalise(double v[3]) {
  const double s = dot(v, v);
  // A squared length of exactly 1 leaves the bits unchanged, and the negated comparison also turns
  // away NaN.
  if (s == 1 || !(s > 0)) return;
  const double r = std::sqrt(s);
  for (int k = 0; k < 3; ++k) v[k] /= r;
}

// ---- The pool: blocks that double in size, the first of 256 points -----------------

struct Pool {
  // Each block is owned through a pointer, so growth of the vector does not move points already
  // handed out. sizes runs parallel to blocks.
  std::vector<std::unique_ptr<MAP_POINT[]>> blocks;
  std::vector<size_t> sizes;
  size_t block = 0;  // the block points are taken from
  size_t used = 0;   // points taken from it
  // Counts points cut from the blocks since the last reset; releasing a point or reusing one from
  // the free list does not change it.
  int in_use = 0;
  MAP_POINT *free = nullptr;
};
Pool g_pool;

MAP_POINT *pool_take() {
  Pool &p = g_pool;
  // Released points go out again first, the latest one first. The point still holds its old
  // contents, which map_point_alloc overwrites.
  if (p.free) {
    MAP_POINT *q = p.free;
    p.free = q->next;
    return q;
  }
  while (p.block < p.blocks.size() && p.used == p.sizes[p.block]) {
    ++p.block;
    p.used = 0;
  }
  if (p.block == p.blocks.size()) {
    // Block sizes run 256, 512, 1024 and so on, which keeps the number of allocations low for
    // large polygons.
    const size_t n = p.sizes.empty() ? 256 : 2 * p.sizes.back();
    try {
      p.blocks.push_back(std::make_unique<MAP_POINT[]>(n));
      p.sizes.push_back(n);
    } catch (const std::bad_alloc &) {
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Ran out of MAP_POINTS/polygon");
    }
  }
  ++p.in_use;
  return &p.blocks[p.block][p.used++];
}

}  // namespace

// ---- Points -------------------------------------------------------------------------

void map_point_set_ll(MAP_POINT &p, double lon, double lat) {
  p.lon = lon;
  p.lat = lat;
  // Clearing the XYZ flag makes the next conversion recompute the vector from the new angles;
  // map_point_set_xyz does the reverse.
  p.flags = (p.flags | MAP_PT_LL) & ~MAP_PT_XYZ;
}

void map_point_set_xyz(MAP_POINT &p, double x, double y, double z) {
  p.x = x;
  p.y = y;
  p.z = z;
  p.flags = (p.flags | MAP_PT_XYZ) & ~MAP_PT_LL;
}

// Computes just the requested form that is missing, then marks it valid beside the one it came
// from, so repeated calls cost little.
void map_point_convert(MAP_POINT &p, int what) {
  if ((what & MAP_CONV_LL) && !(p.flags & MAP_PT_LL)) {
    if (!(p.flags & MAP_PT_XYZ)) JIX_Message(JIX_M_INTERR, MSG_RET, "empty MAP_POINT");
    // Rounding can push z slightly past 1, where asin would give NaN. Longitude has no meaning at
    // a pole and is set to 0.
    if (p.z >= 1) {
      p.lon = 0;
      p.lat = 90;
    } else if (p.z <= -1) {
      p.lon = 0;
      p.lat = -90;
    } else {
      p.lat = std::asin(p.z) * kR2D;
      p.lon = std::atan2(p.y, p.x) * kR2D;
    }
    p.flags |= MAP_PT_LL;
  }
  if ((what & MAP_CONV_XYZ) && !(p.flags & MAP_PT_XYZ)) {
    if (!(p.flags & MAP_PT_LL)) JIX_Message(JIX_M_INTERR, MSG_RET, "empty MAP_POINT");
    map_ll_to_xyz(p.lon, p.lat, xyz(p));
    p.flags |= MAP_PT_XYZ;
  }
}

// ---- State ---------------------------------------------------------------------------

MapClipState &map_clip_state() { return g_state; }
bool map_clip_busy() { return g_busy; }

// Clears the shared state, so callers must fill in map_clip_state() after constructing the
// session. A nested session raises before it touches anything the running one uses.
MapClipSession::MapClipSession(const char *routine) {
  if (g_busy) {
    char text[160];
    std::snprintf(text, sizeof text, "%s called while map clipping is in progress", routine);
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, text);
  }
  g_busy = true;
  g_state = MapClipState{};
  map_pool_reset();
}

MapClipSession::~MapClipSession() {
  // The reset comes before the shrink so that the pool's block index does not refer to a dropped
  // block. Points from map_point_alloc must not be used after the session ends.
  map_pool_reset();
  // Blocks beyond the first go back: a large polygon does not keep its
  // memory for the rest of the session.
  if (g_pool.blocks.size() > 1) {
    g_pool.blocks.resize(1);
    g_pool.sizes.resize(1);
  }
  g_state = MapClipState{};
  g_busy = false;
}

MapLinearXAxis::MapLinearXAxis(JIX_GR_ATTR *attr)
    : axis_(attr ? attr->x_axis : nullptr), type_(axis_ ? axis_->type : 0) {
  // The saved type is put back by the destructor. A null attribute or axis makes the whole object
  // do nothing.
  if (axis_) axis_->type = 0;
}
MapLinearXAxis::~MapLinearXAxis() {
  if (axis_) axis_->type = type_;
}

// ---- Pool ----------------------------------------------------------------------------

void map_pool_reset() {
  // Keeps the blocks allocated and starts handing them out from the beginning, so pointers taken
  // earlier no longer belong to their holders.
  g_pool.block = 0;
  g_pool.used = 0;
  g_pool.in_use = 0;
  g_pool.free = nullptr;
}

MAP_POINT *map_point_alloc(const MAP_POINT *src) {
  MAP_POINT *p = pool_take();
  if (src)
    *p = *src;
  else
    *p = MAP_POINT{};
  // Set after the copy, because src may be a local point without the flag, and map_point_release
  // ignores points that lack it.
  p->flags |= MAP_PT_POOLED;
  return p;
}

void map_point_release(MAP_POINT *p) {
  // Null and points outside the pool are ignored, so callers need not tell them apart. Release a
  // point once only: the flag stays set while it waits in the free list.
  if (!p || !(p->flags & MAP_PT_POOLED)) return;
  p->next = g_pool.free;
  g_pool.free = p;
}

int map_pool_in_use() { return g_pool.in_use; }

// ---- Geometry -------------------------------------------------------------------------

void map_chord_step(const double from[3], const double toward[3], double amount, bool unit_direction,
                    double out[3]) {
  double d[3] = {toward[0] - from[0], toward[1] - from[1], toward[2] - from[2]};
  // With unit_direction, amount is a distance along the chord; otherwise it is a fraction of the
  // chord, so 0.5 gives the midpoint. Coinciding points leave the direction zero and out equal to
  // from.
  if (unit_direction) {
    const double len = std::sqrt(dot(d, d));
    if (len > 0)
      for (double &c : d) c /= len;
  }
  for (int k = 0; k < 3; ++k) out[k] = from[k] + amount * d[k];
  renormalise(out);
}

int line_sphere_intersect(const double dir[3], const double origin[3], double far[3], double near[3]) {
  // Puts origin + t * dir into the equation of the unit sphere and solves for t. With origin (0,
  // 0, 0.5) and dir (1, 0, 0), a = 1, b = 0 and c = -0.75, so t is about 0.866 and -0.866.
  const double a = dot(dir, dir), b = 2 * dot(origin, dir), c = dot(origin, origin) - 1;
  if (!(a > 0)) return 0;
  const double disc = b * b - 4 * a * c;
  // The negated tests also reject NaN. On a return of 0 neither output has been written.
  if (!(disc >= 0)) return 0;
  const double root = std::sqrt(disc);
  const double t_far = (-b + root) / (2 * a), t_near = (-b - root) / (2 * a);
  for (int k = 0; k < 3; ++k) {
    far[k] = origin[k] + t_far * dir[k];
    near[k] = origin[k] + t_near * dir[k];
  }
  return disc == 0 ? 1 : 2;
}

// Returns the angle from a to b about the plane's normal, in 0..2 pi. Both vectors lose their part
// along the normal first, which requires a unit normal; the plane's offset plays no part.
double crossing_angle(const MAP_POINT &a, const MAP_POINT &b, const double plane[4]) {
  const double *n = plane;
  const double *pa = xyz(a), *pb = xyz(b);
  const double sa = dot(pa, n), sb = dot(pb, n);
  double u[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = pa[k] - sa * n[k];
    w[k] = pb[k] - sb * n[k];
  }
  const double cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  // The cross product is parallel to the normal, so any component gives its signed length. Taking
  // the normal's largest component avoids dividing by a value near zero.
  const int axis = (az > ax && az > ay) ? 2 : (ax < ay ? 1 : 0);
  const double k = cross[axis] / n[axis];
  double angle = std::atan2(k, dot(u, w));
  // For normal (0, 0, 1), a turn from (1, 0, 0) to (0, -1, 0) gives -pi/2, which becomes 3 pi/2.
  if (angle < 0) angle += 2 * M_PI;
  return angle;
}

void nudge_off_plane(MAP_POINT &p, const double plane[4], const double split_point[3], bool far_half,
                     const MAP_POINT *neighbour) {
  const double *n = plane;
  double *pp = xyz(p);
  const double h = dot(n, pp) + plane[3];
  if (std::fabs(h) >= kMapNudge) return;
  // With far_half set, points on the split point's side stay put, since a polyline is not cut
  // there.
  if (far_half && dot(pp, split_point) >= 0) return;
  if (neighbour && neighbour != &p) {
    const double *q = xyz(*neighbour);
    const double diff[3] = {q[0] - pp[0], q[1] - pp[1], q[2] - pp[2]};
    const double w = dot(n, diff);
    if (w != 0) {
      const double hq = dot(n, q) + plane[3];
      // f is the share of the chord to the neighbour needed to change the plane distance by the
      // wanted amount. When the neighbour lies across the plane, the point crosses over and stops
      // kMapNudge beyond it on the neighbour's side.
      const double f = hq * h >= 0 ? (kMapNudge - std::fabs(h)) / std::fabs(w)
                                   : (std::fabs(h) + kMapNudge) / std::fabs(w);
      // A move of half the chord or more is refused, and the push along the normal below takes
      // over.
      if (f > 0 && f < 0.5) {
        map_point_set_xyz(p, pp[0] + f * diff[0], pp[1] + f * diff[1], pp[2] + f * diff[2]);
        return;
      }
    }
  }
  // The push keeps the point on its own side, and a point exactly on the plane goes to the
  // positive side. At h = 0.25 * kMapNudge it moves by 0.75 * kMapNudge.
  const double m = h >= 0 ? kMapNudge : -kMapNudge;
  double moved[3] = {pp[0] + n[0] * (m - h), pp[1] + n[1] * (m - h), pp[2] + n[2] * (m - h)};
  renormalise(moved);
  map_point_set_xyz(p, moved[0], moved[1], moved[2]);
}

namespace {

// The point of the chord p0-p1 at t, on the sphere, aux interpolated.
void chord_point(const MAP_POINT &p0, const MAP_POINT &p1, double t, MAP_POINT &out) {
  // Cleared before p0 and p1 are read, so out must be a different point from both.
  out = MAP_POINT{};
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = xyz(p0)[k] + t * (xyz(p1)[k] - xyz(p0)[k]);
  renormalise(c);
  map_point_set_xyz(out, c[0], c[1], c[2]);
  out.aux = g_state.aux ? static_cast<float>(p0.aux + (p1.aux - p0.aux) * t) : 0.0f;
}

}  // namespace

int split_crossing(const MAP_POINT &p0, const MAP_POINT &p1, const double *stage, bool polyline, double offset,
                   MAP_POINT &a, MAP_POINT &b, int &near) {
  const double *n = stage + 1, *s = stage + 5;
  const double f0 = dot(n, xyz(p0)), f1 = dot(n, xyz(p1));
  // A point exactly on the plane gives a product of 0 and counts as no crossing, so the runners
  // nudge points off the plane first.
  if (f0 * f1 >= 0 || f0 == f1) return 0;
  // The signed distance is linear along the chord: f0 = 0.2 and f1 = -0.3 put the crossing at t =
  // 0.4.
  const double t = f0 / (f0 - f1);
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = xyz(p0)[k] + t * (xyz(p1)[k] - xyz(p0)[k]);
  near = dot(c, s) >= 0 ? 1 : 0;
  // On the split point's half a polyline passes uncut. For other callers the cut is made with no
  // gap, so a and b coincide.
  if (near) {
    if (polyline) return 0;
    offset = 0;
  }
  // Turns the offset from a distance to the plane into a step of t. Then a lies on p0's side and b
  // on p1's, with the clamps keeping both within the chord.
  const double db = offset / std::fabs(f0 - f1);
  chord_point(p0, p1, std::max(t - db, 0.0), a);
  chord_point(p0, p1, std::min(t + db, 1.0), b);
  return 1;
}

int gt_circle_plane(MAP_POINT &p0, MAP_POINT &p1, MAP_POINT &out, const double plane[4], int &which) {
  map_point_convert(p0, MAP_CONV_XYZ);
  map_point_convert(p1, MAP_CONV_XYZ);
  const double *n = plane, d = plane[3];
  const double s0 = dot(n, xyz(p0)) + d, s1 = dot(n, xyz(p1)) + d;
  // Zero counts as inside, the same rule that PolylineRun::plane applies, so both agree on which
  // points survive.
  if (s0 >= 0 && s1 >= 0) return 2;
  if (s0 < 0 && s1 < 0) return 0;
  which = s0 < 0 ? 1 : 0;
  const MAP_POINT &po = which ? p0 : p1, &pi = which ? p1 : p0;
  const double so = which ? s0 : s1, si = which ? s1 : s0;
  // e runs from the inside point towards the outside one: distances 0.3 and -0.1 give 0.75. The
  // signs differ here, so the divisor is positive.
  const double e = si / (si - so);
  // o is the centre of the circle that the plane cuts from the sphere. The direction from it to
  // the chord's crossing lies in the plane, so the far intersection is on both plane and sphere.
  const double o[3] = {-d * n[0], -d * n[1], -d * n[2]};
  double dir[3];
  for (int k = 0; k < 3; ++k) dir[k] = xyz(pi)[k] + e * (xyz(po)[k] - xyz(pi)[k]) - o[k];
  double far[3], nearp[3];
  if (!line_sphere_intersect(dir, o, far, nearp)) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "gt_circle_plane line/sphere");
    return 0;
  }
  out = MAP_POINT{};
  map_point_set_xyz(out, far[0], far[1], far[2]);
  out.aux = g_state.aux ? static_cast<float>(pi.aux + (po.aux - pi.aux) * e) : 0.0f;
  return 1;
}

// Returns 0 when nothing is left, 1 when p1 was moved to the circle, 2 when p0 was, and 3 when
// both stay.
int clip_segment_plane(MAP_POINT &p0, MAP_POINT &p1, const double plane[4]) {
  MAP_POINT c;
  int which = 0;
  switch (gt_circle_plane(p0, p1, c, plane, which)) {
    case 0: return 0;
    case 2: return 3;
    default: (which ? p0 : p1) = c; return which ? 2 : 1;
  }
}

namespace {

int outcode(double u, double v, const double box[4]) {
  int c = 0;
  // Points on an edge count as inside, so a coordinate set exactly to an edge clears its bit in
  // the next outcode.
  if (u < box[0]) c |= 8;
  if (u > box[2]) c |= 4;
  if (v < box[1]) c |= 2;
  if (v > box[3]) c |= 1;
  return c;
}

}  // namespace

int clip_line_uvbox(double &u0, double &v0, double &u1, double &v1, const double box[4]) {
  int c0 = outcode(u0, v0, box), c1 = outcode(u1, v1, box);
  if (c0 & c1) return 0;
  // Taken from the codes before anything moves: 4 for untouched, 1 for a moved start, 2 for a
  // moved end, 3 for both. A later return of 0 can leave coordinates already moved, so callers
  // that need them must keep a copy.
  const int result = (c0 == 0 && c1 == 0) ? 4 : (c1 ? 2 : 0) + (c0 ? 1 : 0);
  // Each move puts one coordinate exactly on an edge; a few rounding-level
  // repeats at a corner are allowed, never an endless loop.
  for (int moves = 0; c0 | c1; ++moves) {
    if ((c0 & c1) || moves == 8) return 0;
    const bool start = c0 != 0;
    const int c = start ? c0 : c1;
    double u, v;
    // The chosen edge has one end outside it and the other not, because shared bits were rejected,
    // so the divisor is not zero. In a box 0..10, the segment (-5, 5) to (5, 5) gets its start
    // moved to (0, 5).
    if (c & 1) {
      v = box[3];
      u = u0 + (u1 - u0) * (box[3] - v0) / (v1 - v0);
    } else if (c & 2) {
      v = box[1];
      u = u0 + (u1 - u0) * (box[1] - v0) / (v1 - v0);
    } else if (c & 4) {
      u = box[2];
      v = v0 + (v1 - v0) * (box[2] - u0) / (u1 - u0);
    } else {
      u = box[0];
      v = v0 + (v1 - v0) * (box[0] - u0) / (u1 - u0);
    }
    if (start) {
      u0 = u;
      v0 = v;
      c0 = outcode(u0, v0, box);
    } else {
      u1 = u;
      v1 = v;
      c1 = outcode(u1, v1, box);
    }
  }
  return result;
}

// ---- Segment runner --------------------------------------------------------------------

const double *map_stage_row(const JIX_MAP &map, int r) {
  // The range test comes first, so a pipeline with all twelve rows occupied still ends the
  // runners' loops.
  return r >= 0 && r < kMapStageRows && map.pipeline[r][0] != PIPELINE_END ? map.pipeline[r] : nullptr;
}

int map_project_point(MAP_POINT &p, JIX_MAP &map, bool dbl) {
  map_point_convert(p, MAP_CONV_LL);
  double uv[2];
  int ok;
  if (dbl) {
    const double ll[2] = {p.lon, p.lat};
    ok = JIX_MapProjForwardPoint(ll, uv, 1, &map);
  } else {
    // In single precision the angles are rounded before projecting, so the result is that of a
    // float computation throughout its inputs and outputs.
    const float ll[2] = {static_cast<float>(p.lon), static_cast<float>(p.lat)};
    float out[2];
    ok = JIX_MapProjForwardPoint(ll, out, 0, &map);
    uv[0] = out[0];
    uv[1] = out[1];
  }
  if (!ok) {
    p.flags &= ~MAP_PT_PROJ;
    return 0;
  }
  // The map coordinates replace the unit vector in x and y while the XYZ flag stays as it was.
  // Split and plane stages must therefore come before the projection, the order map_stage_sort
  // produces.
  p.x = uv[0];
  p.y = uv[1];
  p.flags |= MAP_PT_PROJ;
  return 1;
}

// Works in place on p and q, whose contents are changed on return.
void map_segment_pipeline(MAP_POINT &p, MAP_POINT &q, int stage, JIX_MAP &map) {
  for (int r = stage; const double *row = map_stage_row(map, r); ++r) {
    switch (static_cast<int>(row[0])) {
      case PIPELINE_SPLIT: {
        map_point_convert(p, MAP_CONV_XYZ);
        map_point_convert(q, MAP_CONV_XYZ);
        nudge_off_plane(p, row + 1, row + 5, true, &q);
        nudge_off_plane(q, row + 1, row + 5, true, &p);
        MAP_POINT a, b;
        int near = 0;
        if (split_crossing(p, q, row, true, kMapNudge, a, b, near)) {
          // The far part, q to b, goes through the later rows first, because the next line
          // overwrites q. The loop then carries on with p to a.
          map_segment_pipeline(q, b, r + 1, map);
          q = a;
        }
        break;
      }
      case PIPELINE_PLANE:
        if (!clip_segment_plane(p, q, row + 1)) return;
        break;
      case PIPELINE_TRANS:
        // One end without a projection drops the whole segment; there is no search for the last
        // point that still projects.
        if (!map_project_point(p, map, true) || !map_project_point(q, map, true)) return;
        break;
      case PIPELINE_UVBOX:
        if (!clip_line_uvbox(p.x, p.y, q.x, q.y, row + 1)) return;
        break;
      default: break;
    }
  }
  JIX_GR_ATTR *attr = g_state.attr;
  if (!attr) return;
  JIX_GR_POINT from{}, to{};
  from.d = {p.x, p.y, g_state.z, 1.0};
  to.d = {q.x, q.y, g_state.z, 1.0};
  // The axis type is 0 for this one draw call and is restored when linear goes out of scope.
  MapLinearXAxis linear(attr);
  JIX_GrDrawLine(&from, &to, attr, JIX_COORD_DATA, 1);
}

// ---- Polyline runner -------------------------------------------------------------------

namespace {

// Holds references to the map and the sink, so both must outlive the run. All fragments share one
// output buffer of the chosen precision.
struct PolylineRun {
  JIX_MAP &map;
  bool dbl;
  const MapFragmentSink &sink;
  std::vector<double> out_d;  // 2 count values: a fragment is never longer than the input
  std::vector<float> out_f;

  void run(MAP_POINT *pts, int n, int stage);
  void deliver(const MAP_POINT *pts, int n);
  bool split(MAP_POINT *&pts, int &n, const double *row, int r);
  bool plane(MAP_POINT *&pts, int &n, const double *row, int r);
  void project(MAP_POINT *pts, int n, int r);
  bool uvbox(MAP_POINT *&pts, int &n, const double *row, int r);
};

void PolylineRun::deliver(const MAP_POINT *pts, int n) {
  if (dbl) {
    for (int i = 0; i < n; ++i) {
      // All first coordinates come before all second ones, split at n rather than at the buffer's
      // middle. The next fragment overwrites the buffer, so the sink must use the values before it
      // returns.
      out_d[i] = pts[i].x;
      out_d[n + i] = pts[i].y;
    }
    sink(out_d.data(), out_d.data() + n, n);
  } else {
    for (int i = 0; i < n; ++i) {
      out_f[i] = static_cast<float>(pts[i].x);
      out_f[n + i] = static_cast<float>(pts[i].y);
    }
    sink(out_f.data(), out_f.data() + n, n);
  }
}

// Each returns false when the run has ended inside it.
bool PolylineRun::split(MAP_POINT *&pts, int &n, const double *row, int r) {
  for (int i = 0; i < n; ++i) map_point_convert(pts[i], MAP_CONV_XYZ);
  // All points are converted beforehand because each nudge reads its neighbour's vector. The last
  // point uses the one before it, which exists because run requires n >= 2.
  for (int i = 0; i < n; ++i) nudge_off_plane(pts[i], row + 1, row + 5, true, &pts[i + 1 < n ? i + 1 : i - 1]);
  for (int i = 0; i + 1 < n; ++i) {
    MAP_POINT a, b;
    int near = 0;
    if (!split_crossing(pts[i], pts[i + 1], row, true, kMapNudge, a, b, near)) continue;
    // The cut point a takes this slot to close the first fragment, so the original is kept aside.
    // With five points cut between 1 and 2, the fragment is 0, 1, a, and the rest is b, 2, 3, 4.
    const MAP_POINT saved = pts[i + 1];
    pts[i + 1] = a;
    run(pts, i + 2, r + 1);
    pts[i] = b;
    pts[i + 1] = saved;
    pts += i;
    n -= i;
    // The scan restarts at the new front b, which already lies beyond the plane.
    i = -1;
  }
  return true;
}

// Each pass drops the leading outside points, sends on the inside stretch that ends at an exit,
// and starts again from the outside point. An inside stretch reaching the last point stays in pts
// and n for the caller's next row.
bool PolylineRun::plane(MAP_POINT *&pts, int &n, const double *row, int r) {
  const double *pl = row + 1;
  const auto inside = [pl](MAP_POINT &p) {
    map_point_convert(p, MAP_CONV_XYZ);
    return dot(pl, xyz(p)) + pl[3] >= 0;
  };
  while (n >= 2) {
    int k = 0;
    while (k < n && !inside(pts[k])) ++k;
    if (k == n) return false;
    if (k > 0) {
      // onto the circle; when the crossing cannot be made the fragment starts at k
      const int skip = clip_segment_plane(pts[k - 1], pts[k], pl) ? k - 1 : k;
      pts += skip;
      n -= skip;
    }
    // Starts at 1 because the first point may be a crossing just placed on the circle, which
    // rounding could show as slightly outside.
    int j = 1;
    while (j < n && inside(pts[j])) ++j;
    if (j >= n) return true;
    // Clipping moves this outside point onto the circle, and the recursion may change it further.
    // The next pass needs its original place to find where the line enters again.
    const MAP_POINT saved = pts[j];
    if (clip_segment_plane(pts[j - 1], pts[j], pl))
      run(pts, j + 1, r + 1);
    else
      run(pts, j, r + 1);
    pts[j] = saved;
    pts += j;
    n -= j;
  }
  return false;
}

void PolylineRun::project(MAP_POINT *pts, int n, int r) {
  // Everything is projected first, then points that failed break the line. A lone projected point
  // between two failures makes no fragment.
  for (int i = 0; i < n; ++i) map_project_point(pts[i], map, dbl);
  for (int i = 0; i < n;) {
    if (!(pts[i].flags & MAP_PT_PROJ)) {
      ++i;
      continue;
    }
    int e = i;
    while (e < n && (pts[e].flags & MAP_PT_PROJ)) ++e;
    if (e - i >= 2) run(pts + i, e - i, r + 1);
    i = e;
  }
}

bool PolylineRun::uvbox(MAP_POINT *&pts, int &n, const double *box, int r) {
  // Clips segment (e, e + 1) in place; keep receives the end as it was.
  const auto clip = [&](int e, MAP_POINT &keep) {
    keep = pts[e + 1];
    return clip_line_uvbox(pts[e].x, pts[e].y, pts[e + 1].x, pts[e + 1].y, box);
  };
  int s = 0;
  while (s + 1 < n) {
    // the first segment at least partly visible
    int i = s, code = 0;
    MAP_POINT end_original;
    for (; i + 1 < n; ++i) {
      code = clip(i, end_original);
      if (code) break;
      // A rejected clip can still have moved the end, which is the start of the next segment.
      pts[i + 1] = end_original;
    }
    if (!code) return false;
    // The fragment runs from i to e; it grows while its end stays inside.
    int e = i + 1;
    // A moved end means the line leaves the box, which closes the fragment.
    bool end_moved = code == 2 || code == 3;
    while (!end_moved && e + 1 < n) {
      MAP_POINT keep;
      const int c = clip(e, keep);
      if (c == 0) {
        pts[e + 1] = keep;
        end_moved = true;
        break;
      }
      ++e;
      end_original = keep;
      end_moved = c != 4;
    }
    // The line stays inside up to its last point, so the remainder goes back to the caller instead
    // of recursing.
    if (!end_moved) {
      pts += i;
      n -= i;
      return true;
    }
    run(pts + i, e - i + 1, r + 1);
    // The scan goes on from the end's original place: the segment leaving
    // it may come back into the box.
    pts[e] = end_original;
    s = e;
  }
  return false;
}

// The stage functions shift pts and n by reference, so after each row the loop holds the part
// still to be handled.
void PolylineRun::run(MAP_POINT *pts, int n, int stage) {
  if (n < 2) return;
  for (int r = stage; const double *row = map_stage_row(map, r); ++r) {
    switch (static_cast<int>(row[0])) {
      case PIPELINE_SPLIT:
        if (!split(pts, n, row, r)) return;
        break;
      case PIPELINE_PLANE:
        if (!plane(pts, n, row, r)) return;
        break;
      // project hands every stretch to the next row itself, so nothing remains for this loop.
      case PIPELINE_TRANS: project(pts, n, r); return;
      case PIPELINE_UVBOX:
        if (!uvbox(pts, n, row + 1, r)) return;
        break;
      default: break;
    }
  }
  deliver(pts, n);
}

}  // namespace

void map_polyline_pipeline(MAP_POINT *points, int count, int stage, JIX_MAP &map, bool dbl,
                           const MapFragmentSink &sink) {
  // The caller's points serve as working storage and do not keep their values. Fewer than two
  // points produce no call to the sink.
  if (count < 2) return;
  PolylineRun run{map, dbl, sink, {}, {}};
  if (dbl)
    run.out_d.resize(2 * static_cast<size_t>(count));
  else
    run.out_f.resize(2 * static_cast<size_t>(count));
  run.run(points, count, stage);
}

}  // namespace jix
