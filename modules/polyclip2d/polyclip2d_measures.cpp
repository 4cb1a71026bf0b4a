// The measures of JIXpolyclip2D: AREA and LENGTH of selected parts, the
// Douglas-Peucker SIMPLIFY of every part, and the CONVEXHULL of all vertices
// by a Graham scan. The first part is the outer boundary, every later part
// an inner one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "polyclip2d.hpp"

namespace polyclip2d {

namespace {

// It is compared with cross products, squared distances and projections alike and does not scale
// with the coordinates: two offsets of 1e-8 multiply to 1e-16, which counts as zero.
constexpr double kTiny = 1e-15;  // absolute

// One result structure serves the three keyword tables below, and a routine reads just the fields
// that its own table lists.
struct MeasureKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int inner_given, outer_given, signed_given, min_points_given;
  JIX_LONG inner, outer, sgn;
  JIX_VPTR min_points;
};
const JIX_KW_ITEM kAreaKw[] = {
    {"INNERONLY", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, inner_given),
     JIX_KW_OFFSET(MeasureKw, inner)},
    {"OUTERONLY", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, outer_given),
     JIX_KW_OFFSET(MeasureKw, outer)},
    {"SIGNED", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, signed_given), JIX_KW_OFFSET(MeasureKw, sgn)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kLengthKw[] = {{"INNERONLY", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, inner_given),
                                  JIX_KW_OFFSET(MeasureKw, inner)},
                                 {"OUTERONLY", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, outer_given),
                                  JIX_KW_OFFSET(MeasureKw, outer)},
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kSimplifyKw[] = {{"MIN_NUM_POINTS", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(MeasureKw, min_points_given),
                                    JIX_KW_OFFSET(MeasureKw, min_points)},
                                   {nullptr, 0, 0, 0, nullptr, nullptr}};

// A keyword given as 0 counts the same as one left out.
bool set(int given, JIX_LONG value) { return given && value; }

// Signed area of the c points at xy (x, y pairs); counter-clockwise positive.
double polyclip2dRingArea(const double *xy, JIX_MEMINT c) {
  // Offsets from the first vertex keep the products small for a ring far from the origin. They
  // also make the closing edge contribute zero, so an unclosed ring gives the same area as a
  // closed one: the unit square's four corners sum to 2, halved to 1. At least one point must
  // exist.
  const double x0 = xy[0], y0 = xy[1];
  double sum = 0.0;
  for (JIX_MEMINT j = 0; j + 1 < c; ++j) {
    const double *p = xy + 2 * j;
    sum += (p[0] - x0) * (p[3] - y0) - (p[2] - x0) * (p[1] - y0);
  }
  return 0.5 * sum;
}

// No closing edge is added: the unit square gives 3 from its four corners and 4 when the first
// corner is repeated at the end. A single point gives 0.
double ring_length(const double *xy, JIX_MEMINT c) {
  double sum = 0.0;
  for (JIX_MEMINT j = 0; j + 1 < c; ++j) {
    const double *p = xy + 2 * j;
    const double dy = p[3] - p[1], dx = p[2] - p[0];
    sum += std::sqrt(dy * dy + dx * dx);
  }
  return sum;
}

// The sum of a measure over the parts the keywords select.
template <class Measure>
JIX_VPTR measure(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, bool signed_result, Measure fn) {
  jixmod::Keywords<MeasureKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, table, 1, plain);
  const bool inner = set(kw.inner_given, kw.inner), outer = set(kw.outer_given, kw.outer);
  if (inner && outer) fail(kBadKeywordCombination);
  Instance in = find_self(plain[0]);
  double result = 0.0;
  // An object without polygon data skips the sum and yields 0 rather than an error.
  if ((in.flags() & kHasData) && property_value(in.vertices())) {
    PolygonData d = read_data(in);
    // Strictly increasing starts below n mean that each part has at least one vertex, which the
    // measure functions rely on when they read the first point.
    if (!parts_valid(d.parts, d.n_parts, d.n)) fail(kBadPartsProperty);
    for (JIX_MEMINT i = 0; i < d.n_parts; ++i) {
      if ((inner && i == 0) || (outer && i > 0)) continue;
      result += fn(d.xy + 2 * d.first(i), d.end(i) - d.first(i));
    }
  }
  // The sign is dropped after the summing, so inner parts wound against the outer one are
  // subtracted: 100 and -4 give 96, while 100 and 4 give 104.
  if (signed_result && !set(kw.signed_given, kw.sgn)) result = std::fabs(result);
  return JIX_GettmpDouble(result);
}

// ---- Index stack ---------------------------------------------------------------

class IndexStack {
 public:
  explicit IndexStack(int32_t capacity) : capacity_(capacity), items_(static_cast<size_t>(capacity)) {}
  bool empty() const { return depth_ == 0; }
  int32_t depth() const { return depth_; }
  // Neither this nor under_top checks the depth: the caller must know that one entry, or two for
  // under_top, is present.
  int32_t top() const { return items_[static_cast<size_t>(depth_ - 1)]; }
  int32_t under_top() const { return items_[static_cast<size_t>(depth_ - 2)]; }
  int32_t at(int32_t i) const { return items_[static_cast<size_t>(i)]; }
  void push(int32_t v) { __polyclip2dIndexStackPush(v); }
  int32_t pop() { return __polyclip2dIndexStackPop(); }

 private:
  void __polyclip2dIndexStackPush(int32_t v) {
    // The depth is tested before the write, so a full stack raises the message without touching
    // memory past items_.
    if (depth_ >= capacity_) fail(kStackPush);
    items_[static_cast<size_t>(depth_++)] = v;
  }
  int32_t __polyclip2dIndexStackPop() {
    if (depth_ <= 0) fail(kStackPop);
    return items_[static_cast<size_t>(--depth_)];
  }
  int32_t capacity_;
  int32_t depth_ = 0;
  WorkArray<int32_t> items_;
};

// ---- SIMPLIFY --------------------------------------------------------------------

// Douglas-Peucker reduction of the n >= 2 points at xy with tolerance t,
// driven by an index stack; the kept points are appended to out (x, y
// pairs) in input order. Their count is returned.
JIX_MEMINT polyclip2dSimplifyRing(double t, const double *xy, JIX_MEMINT n, double *out) {
  // Flags are set while the segments are settled and the points are copied at the end, which keeps
  // input order. At most n pairs reach out, so room for the input is enough.
  WorkArray<unsigned char> keep(static_cast<size_t>(n));
  std::memset(keep.data(), 0, static_cast<size_t>(n));
  keep[0] = keep[static_cast<size_t>(n - 1)] = 1;
  auto X = [&](JIX_MEMINT i) { return xy[2 * i]; };
  auto Y = [&](JIX_MEMINT i) { return xy[2 * i + 1]; };
  // In a closed ring the end point equals the start, and a segment between them would have no
  // length. The walk therefore stops one point earlier, at index 3 of a five-point square, and the
  // closing point stays through its flag.
  const JIX_MEMINT last = X(0) == X(n - 1) && Y(0) == Y(n - 1) ? n - 2 : n - 1;
  // Entries shrink towards the top and all lie after the anchor, so no more than n - 1 are held at
  // once.
  IndexStack stack(static_cast<int32_t>(n));
  stack.push(static_cast<int32_t>(last));
  JIX_MEMINT anchor = 0;
  // Squared distances are compared with the squared tolerance, which saves the root. A point
  // exactly at the tolerance splits the segment, and a tolerance of 0 keeps all points.
  const double t2 = t * t;
  // The anchor is the last settled point and the stack top the end of the segment under test. For
  // (0,0), (1,0), (2,2), (3,0) with t = 1, segment 0-3 splits at point 2 (squared distance 4);
  // segment 0-2 then leaves point 1 at 0.5, so points 0, 2 and 3 are kept.
  while (!stack.empty()) {
    const JIX_MEMINT floater = stack.top();
    // This happens when two coincident points make last 0; otherwise the top lies after the
    // anchor.
    if (floater == anchor) break;
    const double ax = X(anchor), ay = Y(anchor), fx = X(floater), fy = Y(floater);
    const double dx = fx - ax, dy = fy - ay, L = dx * dx + dy * dy;
    double best = 0.0;
    // 0 can stand for "none", since interior points start at index 1 or later.
    JIX_MEMINT best_index = 0;
    for (JIX_MEMINT q = anchor + 1; q < floater; ++q) {
      const double qx = X(q), qy = Y(q);
      // s / L is the position of q's projection along the segment; outside 0 to 1 the nearer end
      // point is measured instead. For a segment (0,0)-(4,0) and q (1,3), s = 4 and L = 16 give
      // the foot (1,0) and a squared distance of 9. A segment of zero length has s = 0 and takes
      // the first branch, so L never divides as zero.
      const double s = (qx - ax) * dx + (qy - ay) * dy;
      double dist;
      if (s < 0 || std::fabs(s) < kTiny) {
        dist = (ax - qx) * (ax - qx) + (ay - qy) * (ay - qy);
      } else if (s > L || std::fabs(L - s) < kTiny) {
        dist = (fx - qx) * (fx - qx) + (fy - qy) * (fy - qy);
      } else {
        const double px = ax + (s / L) * dx - qx, py = ay + (s / L) * dy - qy;
        dist = px * px + py * py;
      }
      if (dist - best >= kTiny) {
        best = dist;
        best_index = q;
      }
    }
    // A segment is split only when it has interior points; with none kept
    // above the running maximum the first interior point wins the tie.
    const bool interior = floater - anchor > 1;
    if (interior && best >= t2) {
      stack.push(static_cast<int32_t>(best_index ? best_index : anchor + 1));
    } else {
      // The segment is accepted: its interior points stay unflagged and its end becomes the next
      // anchor. A split point gets its flag here, not when it is pushed.
      anchor = stack.pop();
      keep[static_cast<size_t>(anchor)] = 1;
    }
  }
  JIX_MEMINT k = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (!keep[static_cast<size_t>(i)]) continue;
    out[2 * k] = X(i);
    out[2 * k + 1] = Y(i);
    ++k;
  }
  return k;
}

// The result may be a new temporary owned by hold, so hold must outlive each use of the returned
// pointer. An array is refused before any conversion.
JIX_VPTR scalar_converted(JIX_VPTR v, JIX_VPTR (*convert)(int, JIX_VPTR *), jixmod::Temp &hold) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  JIX_VPTR c = convert(1, &v);
  hold = jixmod::Temp::if_temp(c, v);
  return c;
}

// ---- CONVEXHULL ------------------------------------------------------------------

struct HullCandidate {
  double x, y;
  int32_t keep;
  // Position in the input, which the swap and the sort carry along; it orders copies of one point.
  int32_t index;
};

bool same_point(const HullCandidate &a, const HullCandidate &b) { return a.x == b.x && a.y == b.y; }

// polyclip2dLowestPoint: smallest y, then largest x, then the first.
JIX_MEMINT polyclip2dLowestPoint(const HullCandidate *c, JIX_MEMINT n) {
  // With the lowest, rightmost point as pivot, the others lie within a half turn of it, so the
  // sign of a cross product can order them by angle.
  JIX_MEMINT best = 0;
  for (JIX_MEMINT i = 1; i < n; ++i)
    if (c[i].y < c[best].y || (c[i].y == c[best].y && c[i].x > c[best].x)) best = i;
  return best;
}

// Which of two points collinear with the pivot is nearer: -1 a, 1 b, 0
// neither.
int nearer(const HullCandidate &a, const HullCandidate &b, const HullCandidate &p) {
  // Collinear points on the same side of the pivot differ in the same sense on both axes, so
  // either axis can decide; on a horizontal or vertical line one difference is zero.
  const double da = std::fabs(a.x - p.x) - std::fabs(b.x - p.x);
  const double db = std::fabs(a.y - p.y) - std::fabs(b.y - p.y);
  if (da < 0 || db < 0) return -1;
  if (da > 0 || db > 0) return 1;
  return 0;
}

// Positive when b lies counter-clockwise of a around p: for p (4,0), a (4,3) and b (0,0) it is 12,
// so a sorts first.
double pivot_cross(const HullCandidate &a, const HullCandidate &b, const HullCandidate &p) {
  return (a.x - p.x) * (b.y - p.y) - (b.x - p.x) * (a.y - p.y);
}

// The order of polyclip2dAngleCompare as a pure comparison: copies of the
// pivot first, then counter-clockwise angle around the pivot, then nearer
// first, copies of one point by input index. The marks the comparison makes are set afterwards over adjacent
// candidates (polyclip2dMarkAdjacent).
struct polyclip2dAngleCompare {
  const HullCandidate *p;
  bool operator()(const HullCandidate &a, const HullCandidate &b) const {
    const bool pa = same_point(a, *p), pb = same_point(b, *p);
    if (pa || pb) return pa && !pb;
    // Copies of a point in input order, so that the one that keeps its
    // flag (the last) is next to the farther points in its direction.
    if (same_point(a, b)) return a.index < b.index;
    const double cross = pivot_cross(a, b, *p);
    if (std::fabs(cross) >= kTiny) return cross > 0;
    return nearer(a, b, *p) < 0;
  }
};

// Needs the sorted order, where points in one direction are neighbours, nearest first. Each nearer
// one loses its flag to the next: seen from (4,0), (3,1) gives way to (2,2).
void polyclip2dMarkAdjacent(HullCandidate *c, JIX_MEMINT n) {
  const HullCandidate &p = c[0];
  for (JIX_MEMINT i = 1; i + 1 < n; ++i) {
    HullCandidate &a = c[i], &b = c[i + 1];
    if (same_point(a, p) || same_point(b, p)) continue;  // removed as copies of the pivot
    if (same_point(a, b)) {
      (a.index < b.index ? a : b).keep = 0;
    } else if (std::fabs(pivot_cross(a, b, p)) < kTiny) {
      int w = nearer(a, b, p);
      if (w < 0)
        a.keep = 0;
      else if (w > 0)
        b.keep = 0;
    }
  }
}

// Every candidate equal to an earlier kept one loses its flag.
void polyclip2dMarkDuplicates(HullCandidate *c, JIX_MEMINT n) {
  // Positions are sorted instead of the candidates, because the scan still needs their angular
  // order.
  WorkArray<int32_t> order(static_cast<size_t>(n));
  for (JIX_MEMINT i = 0; i < n; ++i) order[static_cast<size_t>(i)] = static_cast<int32_t>(i);
  std::sort(order.data(), order.data() + n, [c](int32_t a, int32_t b) {
    if (c[a].x != c[b].x) return c[a].x < c[b].x;
    if (c[a].y != c[b].y) return c[a].y < c[b].y;
    return a < b;
  });
  for (JIX_MEMINT r = 0; r < n;) {
    JIX_MEMINT e = r + 1;
    while (e < n && same_point(c[order[static_cast<size_t>(e)]], c[order[static_cast<size_t>(r)]])) ++e;
    // The first copy still flagged survives. A group that has lost all its flags stays removed.
    bool kept = false;
    for (JIX_MEMINT k = r; k < e; ++k) {
      HullCandidate &h = c[order[static_cast<size_t>(k)]];
      if (kept)
        h.keep = 0;
      else if (h.keep)
        kept = true;
    }
    r = e;
  }
}

JIX_MEMINT polyclip2dCompactPoints(HullCandidate *c, JIX_MEMINT n) {
  // Packing in place is possible because m never passes i. The pivot at c[0] is never unflagged,
  // so it stays first.
  JIX_MEMINT m = 0;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (c[i].keep) c[m++] = c[i];
  return m;
}

JIX_VPTR __polyclip2dGrahamScan(const double *xy, JIX_MEMINT n) {
  WorkArray<HullCandidate> c(static_cast<size_t>(n));
  for (JIX_MEMINT i = 0; i < n; ++i)
    c[static_cast<size_t>(i)] = {xy[2 * i], xy[2 * i + 1], 1, static_cast<int32_t>(i)};
  std::swap(c[0], c[static_cast<size_t>(polyclip2dLowestPoint(c.data(), n))]);
  if (n > 2) {
    // A heap sort stays inside the range whatever the tolerance does to
    // the order.
    polyclip2dAngleCompare less{&c[0]};
    // The sort starts at the second candidate because the comparison holds a pointer to c[0],
    // which must not move.
    std::make_heap(c.data() + 1, c.data() + n, less);
    std::sort_heap(c.data() + 1, c.data() + n, less);
  }
  polyclip2dMarkAdjacent(c.data(), n);
  polyclip2dMarkDuplicates(c.data(), n);
  const JIX_MEMINT m = polyclip2dCompactPoints(c.data(), n);
  const HullCandidate *q = c.data();
  IndexStack stack(static_cast<int32_t>(m));
  // The pivot and the first direction start the hull, so two candidates are required: with m = 1
  // the second push raises the stack message.
  stack.push(0);
  stack.push(1);
  for (JIX_MEMINT i = 2; i < m;) {
    if (stack.depth() < 2) fail(kGrahamStack);
    const HullCandidate &a = q[stack.top()], &b = q[stack.under_top()];
    // Negative means a right turn from b over a to q[i], so a is popped and the same q[i] is tried
    // again. With b (4,4), a (3,2) and q[i] (0,4) it is -8, and a goes.
    const double cross = (a.x - b.x) * (q[i].y - b.y) - (q[i].x - b.x) * (a.y - b.y);
    if (std::fabs(cross) < kTiny || cross >= 0) {
      stack.push(static_cast<int32_t>(i));
      ++i;
    } else {
      stack.pop();
    }
  }
  const int32_t depth = stack.depth();
  const HullCandidate &first = q[stack.at(0)], &last = q[stack.at(depth - 1)];
  // The outline is returned closed: three corners give a [2, 4] array whose last pair repeats the
  // first.
  const JIX_MEMINT r = depth + (same_point(first, last) ? 0 : 1);
  JIX_MEMINT dims[2] = {2, r};
  JIX_VPTR out = nullptr;
  auto *data = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_ZERO, &out));
  for (int32_t k = 0; k < depth; ++k) {
    data[2 * k] = q[stack.at(k)].x;
    data[2 * k + 1] = q[stack.at(k)].y;
  }
  if (r > depth) {
    data[2 * depth] = first.x;
    data[2 * depth + 1] = first.y;
  }
  return out;
}

}  // namespace

JIX_VPTR polyclip2d_area(int argc, JIX_VPTR argv[], char *argk) {
  return measure(argc, argv, argk, kAreaKw, true, polyclip2dRingArea);
}

JIX_VPTR polyclip2d_length(int argc, JIX_VPTR argv[], char *argk) {
  return measure(argc, argv, argk, kLengthKw, false, ring_length);
}

JIX_VPTR polyclip2d_simplify(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<MeasureKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  kw.process(argc, argv, argk, kSimplifyKw, 1, plain);
  Instance in = find_self(plain[0]);
  jixmod::Temp t_hold, m_hold;
  // Both arguments are converted before the data check, so a bad tolerance raises an error even
  // for an object without data.
  const double tolerance = scalar_converted(plain[1], JIX_CvtDbl, t_hold)->value.d;
  JIX_LONG min_points = 0;
  if (kw.min_points_given && kw.min_points)
    min_points = scalar_converted(kw.min_points, JIX_CvtLng, m_hold)->value.l;
  if (!(in.flags() & kHasData) || !property_value(in.vertices())) return JIX_GettmpLong(1);
  PolygonData d = read_data(in);
  if (!parts_valid(d.parts, d.n_parts, d.n)) fail(kBadPartsProperty);
  WorkArray<double> xy(static_cast<size_t>(2 * d.n));
  WorkArray<JIX_LONG> starts(static_cast<size_t>(d.n_parts));
  JIX_MEMINT total = 0;
  for (JIX_MEMINT i = 0; i < d.n_parts; ++i) {
    const double *part = d.xy + 2 * d.first(i);
    const JIX_MEMINT c = d.end(i) - d.first(i);
    // The new start is the number of points written so far: if the first part shrinks from 10
    // points to 4, the second starts at 4.
    starts[static_cast<size_t>(i)] = static_cast<JIX_LONG>(total);
    // The reduction needs two points, so a single-point part is copied whole, as is a part with
    // fewer than MIN_NUM_POINTS.
    if (c < min_points || c < 2) {
      std::memcpy(xy.data() + 2 * total, part, static_cast<size_t>(2 * c) * sizeof(double));
      total += c;
    } else {
      total += polyclip2dSimplifyRing(tolerance, part, c, xy.data() + 2 * total);
    }
  }
  NewPolygon out(total, d.n_parts);
  std::memcpy(out.xy, xy.data(), static_cast<size_t>(2 * total) * sizeof(double));
  for (JIX_MEMINT i = 0; i < d.n_parts; ++i) {
    out.parts[i] = starts[static_cast<size_t>(i)];
    out.holes[i] = i == 0 ? 0 : 1;
  }
  // The old heap variables are deleted here, so d must not be read afterwards.
  out.store(in);
  return JIX_GettmpLong(1);
}

JIX_VPTR polyclip2d_convexhull(int argc, JIX_VPTR argv[], char *argk) {
  (void)argk;
  (void)argc;
  Instance in = find_self(argv[0]);
  if (!(in.flags() & kHasData) || !property_value(in.vertices())) return JIX_Gettmp();
  PolygonData d = read_data(in);
  // The hull spans the vertices of all parts together, so the part starts are neither used nor
  // checked.
  return __polyclip2dGrahamScan(d.xy, d.n);
}

}  // namespace polyclip2d
