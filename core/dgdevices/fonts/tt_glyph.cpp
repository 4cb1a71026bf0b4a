// Glyph flattening: a scaled outline is packed into one block, its contours
// are walked segment by segment into the process-wide path buffers (curves
// subdivided into two to four lines at a one-unit tolerance), and the path is
// turned into float contours with small loops cut out. Cleaning and
// triangulation live in tt_glyph_clean.cpp.
#include "dgdevices/fonts/tt_glyph.hpp"

#include <cstdlib>
#include <cstring>

#include "dgdevices/fonts/tt_file.hpp"
#include "dgdevices/fonts/tt_glyph_build.hpp"

namespace jix {
namespace {

// Turns an outline into polygon contours. tt_build_glyph decodes and scales it, then
// tt_build_outline flattens it into g_path, converts that path into a contour set and passes the
// set on for cleaning. tt_flatten_outline stops halfway and hands out the path itself. Nothing
// here locks g_path, so two builds must not overlap, and whoever calls flatten releases the
// buffers once the path has been read.
constexpr int32_t kPathGrowth = 100;
// A start and a line each consume one point, an end consumes none; that is how the two arrays stay
// in step.
constexpr int32_t kOpStart = 0, kOpLine = 1, kOpEnd = 3;

struct Fixed2 {
  int32_t x, y;
};

Fixed2 midpoint(Fixed2 a, Fixed2 b) {
  // The sum is formed in 64 bits because two large coordinates can exceed 32; the halving
  // truncates toward zero.
  return {int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
}

// The path buffers, one set for the process, used by one glyph build at a
// time. After a failed allocation every append does nothing.
struct PathBuffers {
  Fixed2 *points = nullptr;
  int32_t *ops = nullptr;
  int32_t point_capacity = 0, op_capacity = 0;
  int32_t n_points = 0, n_contours = 0, n_ops = 0;
  bool failed = false;

  // Frees the arrays but keeps the counts and the failed mark, which flatten still tests after a
  // failed allocation.
  void release() {
    std::free(points);
    std::free(ops);
    points = nullptr;
    ops = nullptr;
    point_capacity = op_capacity = 0;
  }
  void fail() {
    failed = true;
    release();
  }
  void reset() {
    release();
    n_points = n_contours = n_ops = 0;
    failed = false;
    points = static_cast<Fixed2 *>(std::malloc(kPathGrowth * sizeof(Fixed2)));
    ops = static_cast<int32_t *>(std::malloc(kPathGrowth * sizeof(int32_t)));
    if (!points || !ops) return fail();
    point_capacity = op_capacity = kPathGrowth;
  }
  // Makes room for one more entry, in steps of 100. When realloc fails, array still holds the old
  // block, and fail() frees it.
  template <class T> bool grow(T *&array, int32_t &capacity, int32_t used) {
    if (used < capacity) return true;
    void *p = std::realloc(array, size_t(capacity + kPathGrowth) * sizeof(T));
    if (!p) {
      fail();
      return false;
    }
    array = static_cast<T *>(p);
    capacity += kPathGrowth;
    return true;
  }
  // Stores the point with y negated back to upward.
  bool add_point(Fixed2 p) {
    if (failed || !grow(points, point_capacity, n_points)) return false;
    points[n_points++] = {p.x, int32_t(0u - uint32_t(p.y))};
    return true;
  }
  bool add_op(int32_t op) {
    if (failed || !grow(ops, op_capacity, n_ops)) return false;
    ops[n_ops++] = op;
    if (op == kOpStart) n_contours++;
    return true;
  }
};

PathBuffers g_path;

// The append results can be ignored: a failure sticks in g_path.failed, which flatten reports at
// the end.
void line_to(Fixed2 p) {
  g_path.add_op(kOpLine);
  g_path.add_point(p);
}

// Called with depth 3, which always halves the curve. Each half is halved again only if its chord
// is longer than one unit, and depth 1 never splits. Only end points are emitted, as p0 is already
// in the path.
void subdivide(Fixed2 p0, Fixed2 p1, Fixed2 p2, int depth) {
  bool split = depth >= 3;
  if (depth == 2) {
    double dx = (double(p0.x) - p2.x) / 65536.0, dy = (double(p0.y) - p2.y) / 65536.0;
    split = dx * dx + dy * dy > 1.0;
  }
  if (!split) return line_to(p2);
  // Halving the control polygon puts m on the curve, where both halves meet.
  Fixed2 m01 = midpoint(p0, p1), m12 = midpoint(p1, p2), m = midpoint(m01, m12);
  subdivide(p0, m01, m, depth - 1);
  subdivide(m, m12, p2, depth - 1);
}

// One contour of the packed block: n points with their control mask.
void flatten_contour(int32_t n, const uint32_t *mask, const Fixed2 *pts) {
  if (n <= 0) return;
  const int32_t last = n - 1;
  // A set mask bit marks a control point; point 0 is the highest bit of the first word.
  auto on = [mask](int32_t i) { return (mask[i / 32] & (0x80000000u >> (i % 32))) == 0; };
  auto next = [last](int32_t i) { return i >= last ? 0 : i + 1; };
  int32_t p = 0;
  Fixed2 start;
  // Each choice of start is also where the walk ends, so the contour closes. An on-curve last
  // point is reached again at the end; if only point 0 is on the curve, the last control point
  // curves back to it; if neither is, both ends use the same midpoint.
  if (on(last)) {
    start = pts[last];
  } else if (on(0)) {
    start = pts[0];
    p = 1;
  } else {
    start = midpoint(pts[0], pts[last]);
  }
  g_path.add_op(kOpStart);
  g_path.add_point(start);
  Fixed2 current = start;
  while (p <= last) {
    const int32_t q = p;
    const int32_t pred = q == 0 ? last : q - 1;
    if (on(q)) {
      p++;
      if (!on(pred)) continue;  // q ended the previous curve
      line_to(pts[q]);
      current = pts[q];
    } else {
      const int32_t k = next(q);
      // Two control points in a row imply an on-curve point halfway between them: x values 100 and
      // 200 give an end at 150.
      Fixed2 end = on(k) ? pts[k] : midpoint(pts[q], pts[k]);
      subdivide(current, pts[q], end, 3);
      current = end;
      p++;
    }
  }
  g_path.add_op(kOpEnd);
}

// Packs the outline: contour count, then per contour its point count, its
// control mask and its points.
void *pack_outline(const JIX_TT_OUTLINE *o) {
  const int16_t *ends = reinterpret_cast<const int16_t *>(o->end_points.data);
  const int32_t *xs = reinterpret_cast<const int32_t *>(o->x.data);
  const int32_t *ys = reinterpret_cast<const int32_t *>(o->y.data);
  int64_t bytes = 4;
  int32_t first = 0;
  for (int32_t c = 0; c < o->n_contours; c++) {
    int32_t n = ends[c] - first + 1;
    if (n < 0 || ends[c] >= o->n_points) return nullptr;
    // Point count, mask words and coordinate pairs: 40 points take 4 + 8 + 320 = 332 bytes.
    // flatten_block steps through the same layout, so the two must change together.
    bytes += 4 + 4 * int64_t((n + 31) / 32) + 8 * int64_t(n);
    first = ends[c] + 1;
  }
  if (bytes > INT32_MAX - 8) return nullptr;
  auto *block = static_cast<int32_t *>(JIX_ttBlockAlloc(int32_t(bytes)));
  if (!block) return nullptr;
  // The mask bits are only ever ORed in, so they have to start at zero.
  std::memset(block, 0, size_t(bytes));
  int32_t *w = block;
  *w++ = o->n_contours;
  first = 0;
  for (int32_t c = 0; c < o->n_contours; c++) {
    int32_t n = ends[c] - first + 1;
    *w++ = n;
    uint32_t *mask = reinterpret_cast<uint32_t *>(w);
    for (int32_t i = 0; i < n; i++)
      if (!o->on_curve.data[first + i]) mask[i / 32] |= 0x80000000u >> (i % 32);
    w += (n + 31) / 32;
    for (int32_t i = 0; i < n; i++) {
      *w++ = xs[first + i];
      *w++ = ys[first + i];
    }
    first = ends[c] + 1;
  }
  return block;
}

// Flattens every contour of the packed block into the reset path buffers.
void flatten_block(const void *block) {
  const int32_t *w = static_cast<const int32_t *>(block);
  int32_t n_contours = *w++;
  for (int32_t c = 0; c < n_contours; c++) {
    int32_t n = *w++;
    const uint32_t *mask = reinterpret_cast<const uint32_t *>(w);
    w += (n + 31) / 32;
    flatten_contour(n, mask, reinterpret_cast<const Fixed2 *>(w));
    w += 2 * n;
  }
}

bool flatten(const JIX_TT_OUTLINE *o) {
  void *block = pack_outline(o);
  if (!block) return false;
  g_path.reset();
  flatten_block(block);
  JIX_ttBlockFree(block);
  return !g_path.failed;
}

struct FloatPoint {
  float x, y;
  bool operator==(const FloatPoint &o) const { return x == o.x && y == o.y; }
};

// Walks the path's operations into the contour set, cutting out a small
// loop wherever the last two segments of a contour cross.
void path_to_contours(JIX_TRI_CONTOURS *set, int32_t *counts) {
  JIX_TRI_POINT *out = set->points;
  int32_t n_out = 0, contour = -1, next_point = 0, begin = 0;
  bool inside = false;
  FloatPoint first{}, last{};
  auto take = [&]() {
    Fixed2 p = g_path.points[next_point++];
    return FloatPoint{float(p.x / 65536.0), float(p.y / 65536.0)};
  };
  for (int32_t i = 0; i < g_path.n_ops; i++) {
    const int32_t op = g_path.ops[i];
    if (op == kOpStart || (op == kOpLine && !inside)) {
      if (next_point >= g_path.n_points || contour + 1 >= set->n_contours) break;
      first = take();
      last = {-100000.0f, -100000.0f};
      contour++;
      inside = true;
      begin = n_out;
      out[n_out++] = {first.x, first.y, 0.0f};
      counts[contour] = 1;
    } else if (op == kOpLine) {
      if (next_point >= g_path.n_points) break;
      FloatPoint q = take();
      // Drops the closing point that returns to the start and immediate repeats, which would make
      // zero-length edges.
      if (!(q == first) && !(q == last)) {
        out[n_out++] = {q.x, q.y, 0.0f};
        counts[contour]++;
      }
      last = q;
      // Tests segment a-b against c-d, the two on either side of the newest middle edge, so four
      // points are needed.
      if (n_out - begin >= 4) {
        JIX_TRI_POINT &a = out[n_out - 4], &b = out[n_out - 3], &c = out[n_out - 2], &d = out[n_out - 1];
        double den = (double(b.x) - a.x) * (double(d.y) - c.y) - (double(b.y) - a.y) * (double(d.x) - c.x);
        // A zero denominator means parallel segments. For a (0,0), b (4,4), c (4,0), d (0,4) it is
        // 32, and t and u are both 0.5.
        if (den != 0.0) {
          double t = ((double(a.y) - c.y) * (double(d.x) - c.x) - (double(a.x) - c.x) * (double(d.y) - c.y)) / den;
          double u = ((double(a.y) - c.y) * (double(b.x) - a.x) - (double(a.x) - c.x) * (double(b.y) - a.y)) / den;
          if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) {
            // The crossing is cut to whole units. It replaces b, and d moves into the place of c;
            // the example above leaves (0,0), (2,2), (0,4).
            float xx = float(int64_t(double(a.x) + t * (double(b.x) - a.x)));
            float xy = float(int64_t(double(a.y) + t * (double(b.y) - a.y)));
            b = {xx, xy, 0.0f};
            c = d;
            n_out--;
            counts[contour]--;
          }
        }
      }
    } else if (op == kOpEnd) {
      inside = false;
    }
  }
  set->n_points = n_out;
}

}  // namespace

// Writes path only on success; its points are x, y pairs in 16.16 with y upward.
bool tt_flatten_outline(const JIX_TT_OUTLINE *outline, TtPath *path) {
  bool ok = flatten(outline);
  if (ok) {
    path->ops.assign(g_path.ops, g_path.ops + g_path.n_ops);
    path->points.clear();
    for (int32_t i = 0; i < g_path.n_points; i++) {
      path->points.push_back(g_path.points[i].x);
      path->points.push_back(g_path.points[i].y);
    }
    path->n_contours = g_path.n_contours;
  }
  g_path.release();
  return ok;
}

JIX_TRI_CONTOURS *tt_build_outline(const JIX_TT_OUTLINE *outline, int32_t **counts, int action,
                                   JIX_ERRSTATE *errstate) {
  if (counts) *counts = nullptr;
  bool ok = flatten(outline);
  if (!ok || g_path.n_points == 0 || g_path.n_ops == 0 || g_path.n_contours == 0) {
    g_path.release();
    return nullptr;
  }
  // The path's point count is enough room, since each output point uses up one path point.
  JIX_TRI_CONTOURS *set = JIX_triContoursNew(g_path.n_contours, g_path.n_points, action, errstate);
  if (!set) {
    g_path.release();
    return nullptr;
  }
  const int32_t path_contours = g_path.n_contours;
  int32_t *list = JIX_triContourCountsNew(path_contours, action, errstate);
  if (!list) {
    JIX_triContoursFree(set);
    g_path.release();
    return nullptr;
  }
  // Must run before g_path is released, because it reads the path directly.
  path_to_contours(set, set->counts);
  g_path.release();
  tt_clean_contours(set);
  if (counts) {
    // The cleaning may have split contours: the count list follows it.
    if (set->n_contours != path_contours) {
      JIX_triContourCountsFree(list);
      list = JIX_triContourCountsNew(set->n_contours, action, errstate);
    }
    // If the second allocation failed, the set is still returned with a null count list.
    if (list) std::memcpy(list, set->counts, sizeof(int32_t) * size_t(set->n_contours));
    *counts = list;
  } else {
    JIX_triContourCountsFree(list);
  }
  return set;
}

JIX_TRI_CONTOURS *tt_build_glyph(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, float units,
                                 int32_t **counts, int action, JIX_ERRSTATE *errstate) {
  if (counts) *counts = nullptr;
  JIX_TT_OUTLINE outline;
  JIX_ttOutlineInit(&outline);
  if (JIX_ttReadOutline(data, size, face, glyph, &outline) != 0) {
    JIX_ttOutlineFree(&outline);
    return nullptr;
  }
  const double scaled = double(units) * 65536.0;
  // Checked before the conversion, which is undefined outside the 32-bit range; the negated form
  // turns NaN away as well.
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) {
    JIX_ttOutlineFree(&outline);
    return nullptr;
  }
  // 12.5 units become 819200 in 16.16, which scales em coordinates to output units.
  const int32_t s = int32_t(scaled);
  JIX_ttOutlineScale(&outline, s, s);
  JIX_TRI_CONTOURS *set = tt_build_outline(&outline, counts, action, errstate);
  JIX_ttOutlineFree(&outline);
  return set;
}

}  // namespace jix

extern "C" {

void *JIX_ttBlockAlloc(int32_t nbytes) {
  if (nbytes < 0) return nullptr;
  // The byte count sits in front of the block, so the returned pointer is not the one malloc gave
  // and must go back through JIX_ttBlockFree.
  auto *p = static_cast<int32_t *>(std::malloc(size_t(nbytes) + sizeof(int32_t)));
  if (!p) return nullptr;
  *p = nbytes;
  return p + 1;
}

void JIX_ttBlockFree(void *block) {
  if (block) std::free(static_cast<int32_t *>(block) - 1);
}

}  // extern "C"
