// CONTOUR on irregular grids: neighbour lists made from a list of triangles,
// their check, and the following of contour lines from triangle to triangle.
//
// Neighbour lists (a LONG vector L for n points): L[0 .. n] are offsets, the
// neighbours of point v being L[L[v]] .. L[L[v + 1] - 1]. An interior point
// lists its neighbours as a ring in the triangles' own vertex order; a point
// on the boundary lists itself first and then an open fan from one boundary
// neighbour to the other. Consecutive entries a, b of v's list belong to the
// triangle (v, a, b): for counter-clockwise triangles the third corner of the
// triangle on the left of the edge lo -> hi is the entry before lo in hi's
// list, and the last entry of a boundary point is its next boundary point
// clockwise.
//
// A crossing lies on the edge between a low end lo (below the level) and a
// high end hi (at or above it); the trace goes into the triangle on the left
// of lo -> hi, so the values at or above the level lie on the right of a
// path, as on a rectangular grid.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/plots/plot.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

// Points examined between interrupt polls.
constexpr JIX_MEMINT kPollEvery = 4096;

// The fan of one point, built from the corners of its triangles: entries are
// put in front or behind, so it lives in the middle of a buffer twice as
// long as the most entries it can take.
class Fan {
 public:
  explicit Fan(std::vector<JIX_LONG> &room) : room_(room) {}
  void start(size_t capacity, JIX_LONG a, JIX_LONG b) {
    if (room_.size() < 2 * capacity + 2) room_.resize(2 * capacity + 2);
    first_ = last_ = capacity;
    room_[last_++] = a;
    room_[last_++] = b;
    closed = false;
  }
  JIX_LONG front() const { return room_[first_]; }
  JIX_LONG back() const { return room_[last_ - 1]; }
  void push_back(JIX_LONG v) { room_[last_++] = v; }
  void push_front(JIX_LONG v) { room_[--first_] = v; }
  size_t size() const { return last_ - first_; }
  const JIX_LONG *data() const { return room_.data() + first_; }
  bool closed = false;

 private:
  std::vector<JIX_LONG> &room_;
  size_t first_ = 0, last_ = 0;
};

void invalid_triangulation() { JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Triangulation is invalid"); }

// Builds the fan of a point from the corner numbers of its c triangles
// (3 x triangle + position), taken from the second on and the first last; a
// triangle that attaches to neither end waits behind the others (pending is
// a ring of the c corners still to attach).
void build_fan(const JIX_LONG *tri, const JIX_LONG *corners, JIX_LONG c, std::vector<JIX_LONG> &pending, Fan &fan) {
  const size_t size = static_cast<size_t>(c);
  pending.resize(size);
  for (size_t k = 0; k < size; ++k) pending[k] = corners[(k + 1) % size];
  auto ends = [&](JIX_LONG q, JIX_LONG &a, JIX_LONG &b) {
    const JIX_LONG base = q - q % 3, pos = q % 3;
    a = tri[base + (pos + 1) % 3];
    b = tri[base + (pos + 2) % 3];
  };
  JIX_LONG a = 0, b = 0;
  ends(pending[0], a, b);
  fan.start(size + 1, a, b);
  size_t head = 1, left = size - 1, tried = 0;
  while (left > 0) {
    if (fan.closed) invalid_triangulation();
    const JIX_LONG q = pending[head];
    head = (head + 1) % size;
    --left;
    ends(q, a, b);
    if (a == fan.back()) {
      if (b == fan.front())
        fan.closed = true;
      else
        fan.push_back(b);
    } else if (b == fan.front()) {
      fan.push_front(a);
    } else {
      // Behind all the triangles still pending; give up once every one of
      // them has been tried without attaching.
      if (++tried > left) invalid_triangulation();
      pending[(head + left) % size] = q;
      ++left;
      continue;
    }
    tried = 0;
  }
}

// The position of w in v's list, or -1.
JIX_MEMINT find_entry(const JIX_LONG *lists, JIX_LONG v, JIX_LONG w) {
  for (JIX_MEMINT k = lists[v]; k < lists[v + 1]; ++k)
    if (lists[k] == w) return k;
  return -1;
}

// One call of the triangle following over the state's neighbour lists.
template <class T> class TriangleFollower {
 public:
  TriangleFollower()
      : s_(contour_state()),
        lists_(s_.adjacency),
        n_(s_.grid->nx),
        z_(static_cast<const T *>(s_.z)),
        valid_(static_cast<size_t>(n_)),
        visited_((static_cast<size_t>(lists_[n_] - lists_[0]) + 7) / 8) {
    all_valid_ = JIX_ContourValidPoints(z_, n_, valid_.data(), std::is_same_v<T, double> ? 1 : 0);
  }

  // With FILL the frame polygon runs clockwise along the boundary of the
  // piece that holds the lowest boundary point.
  void run() {
    contour_follow_levels(
        z_, valid_.data(), n_, [this](JIX_MEMINT p) { return boundary(p); },
        [this](JIX_LONG i) { return follow_level(i); }, [this](JIX_MEMINT p) { return last_entry(p); });
  }

 private:
  bool boundary(JIX_MEMINT v) const { return lists_[v] < lists_[v + 1] && lists_[lists_[v]] == v; }
  bool valid(JIX_MEMINT p) const { return p >= 0 && p < n_ && valid_[static_cast<size_t>(p)]; }
  bool high(JIX_MEMINT p) const { return z_[p] >= level_; }
  // The last entry of v's list (its next boundary point clockwise), or -1.
  JIX_MEMINT last_entry(JIX_MEMINT v) const { return lists_[v] < lists_[v + 1] ? lists_[lists_[v + 1] - 1] : -1; }

  // The bit of the edge (p, q): the position of the smaller point in the
  // larger one's list, or -1 when it is not there.
  JIX_MEMINT edge_bit(JIX_MEMINT p, JIX_MEMINT q) const {
    const JIX_MEMINT k = p > q ? find_entry(lists_, static_cast<JIX_LONG>(p), static_cast<JIX_LONG>(q))
                               : find_entry(lists_, static_cast<JIX_LONG>(q), static_cast<JIX_LONG>(p));
    return k < 0 ? -1 : k - lists_[0];
  }
  bool visited(JIX_MEMINT e) const { return (visited_[static_cast<size_t>(e >> 3)] >> (e & 7)) & 1; }
  void mark(JIX_MEMINT e) { visited_[static_cast<size_t>(e >> 3)] |= static_cast<UCHAR>(1u << (e & 7)); }

  JIX_MEMINT before(JIX_MEMINT v, JIX_MEMINT w) const {
    return JIX_ContourNeighbourBefore(static_cast<JIX_LONG>(v), static_cast<JIX_LONG>(w), lists_);
  }
  JIX_MEMINT after(JIX_MEMINT v, JIX_MEMINT w) const {
    return JIX_ContourNeighbourAfter(static_cast<JIX_LONG>(v), static_cast<JIX_LONG>(w), lists_);
  }

  bool interrupted() {
    if (poll_count_++ % kPollEvery != 0) return false;
    return JIX_BailOut(0) != 0;
  }

  // The two passes of level i; false when an interrupt ended them.
  bool follow_level(JIX_LONG i) {
    level_index_ = i;
    level_ = s_.levels.data[i];
    std::fill(visited_.begin(), visited_.end(), UCHAR{0});
    for (int pass = 1; pass <= 2; ++pass)
      for (JIX_MEMINT v = 0; v < n_; ++v) {
        if (interrupted()) return false;
        if (!valid(v) || (pass == 1 && all_valid_ && !boundary(v))) continue;
        for (JIX_MEMINT k = lists_[v]; k < lists_[v + 1]; ++k) start_at(v, k, pass);
      }
    return true;
  }

  // The crossing on the edge from v to the entry at position k of its list,
  // when a trace starts there in this pass.
  void start_at(JIX_MEMINT v, JIX_MEMINT k, int pass) {
    const JIX_MEMINT w = lists_[k];
    if (w >= v || !valid(w) || high(w) == high(v)) return;
    const JIX_MEMINT bit = k - lists_[0];
    if (visited(bit)) return;
    const JIX_MEMINT lo = high(v) ? w : v, hi = high(v) ? v : w;
    if (pass == 1) {
      if (boundary(v) && boundary(w)) {
        // No triangle on the left of lo -> hi: nothing to trace into.
        if (before(hi, lo) == hi) return;
      } else {
        if (all_valid_) return;
        // Start only where the triangle on the right of lo -> hi, the side
        // a trace would come from, has a missing corner.
        const JIX_MEMINT first = lists_[v], count = lists_[v + 1] - first;
        const JIX_MEMINT a = lists_[first + (k - first + count - 1) % count];
        const JIX_MEMINT b = lists_[first + (k - first + 1) % count];
        if (valid(a) == valid(b) || (!valid(a) && v == hi) || (!valid(b) && v == lo)) return;
      }
    }
    trace(lo, hi);
  }

  void trace(JIX_MEMINT lo, JIX_MEMINT hi) {
    const JIX_LONG i = level_index_;
    const bool walk = (s_.options & (JIX_CONTOUR_FILL | JIX_CONTOUR_CLOSED)) != 0;
    JIX_ContourPathStart(i, lo, hi);
    JIX_MEMINT e = edge_bit(lo, hi);
    for (;;) {
      if (visited(e)) {
        JIX_ContourPathClosedEnd(i, lo, hi);
        return;
      }
      mark(e);
      JIX_ContourPathAddCrossing(i, lo, hi);
      JIX_MEMINT h = before(hi, lo);
      if (h == hi) {
        if (!walk) {
          JIX_ContourPathOpenEnd(i, lo, hi);
          return;
        }
        // Clockwise along the boundary through the points at or above the
        // level, to the next crossing. A boundary has at most n points.
        for (JIX_MEMINT steps = 0; valid(h) && high(h) && steps <= n_; ++steps) {
          JIX_ContourPathAddPoint(JIX_ContourInterpolate(h, h, i), JIX_CONTOUR_POINT_MIDDLE);
          hi = h;
          h = last_entry(h);
        }
        // Stopped by a missing point: the path ends at the last boundary
        // point (lo and hi are no longer neighbours).
        if (!valid(h) || high(h)) {
          JIX_ContourPathOpenEnd(i, hi, hi);
          return;
        }
      }
      if (valid(h) && !high(h)) {
        lo = h;
      } else {
        const JIX_MEMINT g = after(lo, hi);
        if (valid(g) && high(g)) {
          hi = g;
        } else if (!valid(h) || !valid(g)) {
          JIX_ContourPathOpenEnd(i, lo, hi);
          return;
        } else {
          hi = h;
          lo = g;
        }
      }
      e = edge_bit(lo, hi);
      if (e < 0) {
        JIX_Message(JIX_M_INTERR, MSG_RET, "Contour_mark inconsistent 1");
        JIX_ContourPathOpenEnd(i, lo, hi);
        return;
      }
    }
  }

  JIX_CONTOUR_STATE &s_;
  const JIX_LONG *lists_;
  const JIX_MEMINT n_;
  const T *z_;
  std::vector<UCHAR> valid_;
  std::vector<UCHAR> visited_;  // one bit per list entry
  int all_valid_ = 0;
  JIX_LONG level_index_ = 0;
  double level_ = 0;
  JIX_MEMINT poll_count_ = 0;
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_TriangulationToAdjList(JIX_LONG *triangles, int count, int n_points) {
  const JIX_MEMINT t = count > 0 ? count : 0, n = n_points > 0 ? n_points : 0;
  for (JIX_MEMINT k = 0; k < 3 * t; ++k)
    if (triangles[k] < 0 || triangles[k] >= n) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Triangle List");
  if (3 * t + 3 * n + 1 > INT32_MAX) JIX_Message(JIX_M_NOMEMINT64, MSG_LONGJMP, "Triangle List");
  nrdrv::Temps temps;
  // Counts, region starts and fan ends of the points, then the regions: the
  // corner numbers of each point's triangles in triangle order, c[v] + 1
  // slots each (the first corner is taken again last), and the fans.
  JIX_LONG *c = nrdrv::scratch<JIX_LONG>(3 * (n + 1), temps);
  JIX_LONG *start = c + n + 1, *length = start + n + 1;
  std::fill(c, c + 3 * (n + 1), 0);
  for (JIX_MEMINT k = 0; k < 3 * t; ++k) ++c[triangles[k]];
  for (JIX_MEMINT v = 0; v < n; ++v) start[v + 1] = start[v] + c[v] + 1;
  JIX_LONG *regions = nrdrv::scratch<JIX_LONG>(start[n], temps);
  // The fan ends count the corners stored so far until the fans replace
  // them.
  for (JIX_MEMINT k = 0; k < 3 * t; ++k) {
    const JIX_LONG v = triangles[k];
    regions[start[v] + length[v]++] = static_cast<JIX_LONG>(k);
  }
  // Each fan replaces its point's corner numbers: it fills all c[v] + 1
  // slots when open (a boundary point, listed with itself first), c[v] when
  // it closes into a ring.
  std::vector<JIX_LONG> room, pending;
  Fan fan(room);
  JIX_MEMINT total = n + 1;
  for (JIX_MEMINT v = 0; v < n; ++v) {
    if (c[v] == 0) continue;
    build_fan(triangles, regions + start[v], c[v], pending, fan);
    length[v] = static_cast<JIX_LONG>(fan.size());
    std::copy(fan.data(), fan.data() + fan.size(), regions + start[v]);
    total += fan.size() + (fan.closed ? 0 : 1);
  }
  JIX_VPTR out = nullptr;
  auto *lists = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, total, JIX_ARR_FILL_NONE, &out));
  JIX_LONG at = static_cast<JIX_LONG>(n + 1);
  for (JIX_MEMINT v = 0; v < n; ++v) {
    lists[v] = at;
    if (c[v] == 0) continue;
    if (length[v] == c[v] + 1) lists[at++] = static_cast<JIX_LONG>(v);
    std::copy(regions + start[v], regions + start[v] + length[v], lists + at);
    at += length[v];
  }
  lists[n] = at;
  return out;
}

JIX_LONG JIX_ContourNeighbourBefore(JIX_LONG v, JIX_LONG w, const JIX_LONG *lists) {
  const JIX_MEMINT k = find_entry(lists, v, w);
  if (k < 0) return -1;
  return lists[k == lists[v] ? lists[v + 1] - 1 : k - 1];
}

JIX_LONG JIX_ContourNeighbourAfter(JIX_LONG v, JIX_LONG w, const JIX_LONG *lists) {
  const JIX_MEMINT k = find_entry(lists, v, w);
  if (k < 0) return -1;
  return lists[k + 1 == lists[v + 1] ? lists[v] : k + 1];
}

int JIX_ContourCheckAdjacency(const JIX_LONG *lists, JIX_MEMINT count, JIX_MEMINT n) {
  if (n < 0 || n >= count) return 0;
  for (JIX_MEMINT v = 0; v < n; ++v)
    if (lists[v] <= n || lists[v + 1] > count || lists[v + 1] < lists[v]) return 0;
  if (n > 0)
    for (JIX_MEMINT k = lists[0]; k < lists[n]; ++k)
      if (lists[k] < 0 || lists[k] >= n) return 0;
  return 1;
}

void JIX_ContourTriangleFollow(void) {
  if (contour_state().grid->precision == 1)
    TriangleFollower<double>().run();
  else
    TriangleFollower<float>().run();
}

}  // extern "C"
