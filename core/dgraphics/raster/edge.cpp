// Scan-line edge lists: making edges from polygon vertices, the pending,
// active and horizontal lists, boundary runs, and the interior fill that pairs
// edges by polygon part so that several parts and holes fill together.
//
// Pixels are converted once, when an edge is made; per scan line only the
// active edges' columns are recomputed, and the active list stays sorted by
// moving the edges that fall out of order.
#include "dgraphics/raster/edge.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "dgraphics/raster/edge_simd.hpp"
#include "dgraphics/raster/fill_span.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jix::edge {
namespace {

constexpr const char *kEdgePurpose = "Edge list for ROI mask";
constexpr const char *kStackPurpose = "Edge polygon stack";

constexpr uint16_t kHorizontal = JIX_AN_EDGE_HORIZ_RL | JIX_AN_EDGE_HORIZ_LR;
constexpr uint16_t kFlat = kHorizontal | JIX_AN_EDGE_DEGENERATE;

// Pixel indexes are kept far inside int64 so that differences and sums of
// them never overflow; NaN goes to the low end.
constexpr double kPixelLimit = 4503599627370496.0;  // 2^52

int64_t to_pixel(double v) {
  if (!(v >= -kPixelLimit)) return -static_cast<int64_t>(kPixelLimit);
  if (v > kPixelLimit) return static_cast<int64_t>(kPixelLimit);
  return static_cast<int64_t>(v);
}

int64_t pixel_of(double coordinate, float origin) { return to_pixel(coordinate - origin + 0.5); }

bool is_flat(const JIX_AN_EDGE *e) { return (e->flags & kFlat) != 0; }

float slope(const JIX_AN_EDGE *e) {
  return static_cast<float>(e->x_bot - e->x_top) / static_cast<float>(e->y_bot - e->y_top);
}

// The column of a sloped edge on scan line k (column_on).
inline int64_t column_at(const JIX_AN_EDGE *e, int64_t k, const JIX_AN_RASTER *r) {
  if (k == e->y_top) return e->x_top;
  if (k == e->y_bot) return e->x_bot;
  double x = static_cast<double>(e->x0) +
             static_cast<double>(e->dxdy) * (static_cast<double>(k) + r->y_origin - static_cast<double>(e->y0));
  return pixel_of(x, r->x_origin);
}

// Active order: by column, equal columns by slope.
bool belongs_before(const JIX_AN_EDGE *e, const JIX_AN_EDGE *other) {
  return other->x > e->x || (other->x == e->x && slope(other) > slope(e));
}

// Links e in before the first edge of *list for which goes_before(edge) holds
// (at the end when none does).
template <class Pred> void insert_before_first(JIX_AN_EDGE *e, JIX_AN_EDGE **list, Pred goes_before) {
  JIX_AN_EDGE **at = list;
  while (*at && !goes_before(*at)) at = &(*at)->next;
  e->next = *at;
  *at = e;
}

void insert_active(JIX_AN_EDGE *e, JIX_AN_EDGE **list) {
  insert_before_first(e, list, [e](const JIX_AN_EDGE *other) { return belongs_before(e, other); });
}

void insert_horizontal(JIX_AN_EDGE *e, JIX_AN_EDGE **list) {
  insert_before_first(e, list, [e](const JIX_AN_EDGE *other) { return other->x_top > e->x_top; });
}

// Unlinks every edge of *list for which leaves(edge) holds and hands it to
// take(edge), keeping the order of the rest.
template <class Pred, class Take> void remove_edges(JIX_AN_EDGE **list, Pred leaves, Take take) {
  JIX_AN_EDGE **at = list;
  while (JIX_AN_EDGE *e = *at) {
    if (!leaves(e)) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    take(e);
  }
}

// A removed edge goes into the receiving list (sorted) when there is one.
void receive_or_free(JIX_AN_EDGE *e, JIX_AN_EDGE **receiving) {
  if (receiving)
    JIX_anInsertEdgeSorted(e, receiving);
  else
    free_edge(e);
}

// Owns a list while it is being built: freed unless released.
class ListGuard {
 public:
  ListGuard() = default;
  ListGuard(const ListGuard &) = delete;
  ListGuard &operator=(const ListGuard &) = delete;
  ~ListGuard() { free_list(&head); }
  JIX_AN_EDGE *release() { return std::exchange(head, nullptr); }
  JIX_AN_EDGE *head = nullptr;
};

// Where a raster's pixels go: one mask row (indexed from the box's x0) and
// the boundary row, either of which may be absent.
struct Row {
  unsigned char *mask;
  unsigned char *boundary;
};

// z along a line of pixels: z_ref at column col_ref, changing by step per
// column.
struct ZRamp {
  double z_ref;
  int64_t col_ref;
  double step;
  float at(int64_t col) const { return static_cast<float>(z_ref + static_cast<double>(col - col_ref) * step); }
};

// The ramp from z_a at column a to z_b at column b (flat when a == b).
ZRamp ramp_between(int64_t a, double z_a, int64_t b, double z_b) {
  return {z_a, a, b != a ? (z_b - z_a) / static_cast<double>(b - a) : 0.0};
}

// Writing a mask pixel adds 255 * s, saturated.
void put(unsigned char &pixel, int s) { pixel = s > 0 ? 255 : 0; }

// Hands the run [a, b] of line k to the span drawing of a mode-1 raster.
void draw_span(const JIX_AN_RASTER *r, int64_t a, int64_t b, const ZRamp &z, int64_t k) {
  if (!r->target) return;
  JIX_GrRoiSpanCallback(a, b, z.at(a), z.at(b), k, static_cast<JIX_GR_POLY_ATTR *>(r->target), 1);
}

// Sets the n bytes at p to 255, room bytes of the row lying from p on. Most
// runs are a few pixels: they are written by one OR of a 16-byte window of
// the row (the bytes past the run ORed with 0), not by a call.
inline void set_run(unsigned char *p, size_t n, size_t room) {
  static constexpr unsigned char kOnes[32] = {255, 255, 255, 255, 255, 255, 255, 255,
                                              255, 255, 255, 255, 255, 255, 255, 255};
  if (n <= 16 && room >= 16) {
#if defined(__SSE2__)
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kOnes + 16 - n));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_or_si128(w, m));
#else
    uint64_t w[2], m[2];
    std::memcpy(w, p, 16);
    std::memcpy(m, kOnes + 16 - n, 16);
    w[0] |= m[0];
    w[1] |= m[1];
    std::memcpy(p, w, 16);
#endif
  } else {
    std::memset(p, 255, n);
  }
}

// Writes the boundary run [a, b] (already clipped) of line k: into the mask
// row (mode 0) or as one span (mode 1), and into the boundary row, so that
// interior fills leave these pixels alone.
void write_run(const JIX_AN_RASTER *r, const JIX_AN_BOX *box, Row row, int64_t a, int64_t b, const ZRamp &z,
               int64_t k) {
  if (r->mode != JIX_AN_MODE_MASK && r->mode != JIX_AN_MODE_SPANS) return;
  const auto n = static_cast<size_t>(b - a + 1);
  const auto at = static_cast<size_t>(a - box->x0), room = static_cast<size_t>(box->x1 - a + 1);
  if (row.mask && r->mode == JIX_AN_MODE_MASK) set_run(row.mask + at, n, room);
  if (row.boundary) set_run(row.boundary + at, n, room);
  if (r->mode == JIX_AN_MODE_SPANS) draw_span(r, a, b, z, k);
}

// Whether the segment between the edge's float vertices crosses the vertical
// line at absolute x within the open band of scan line `line`.
bool crosses_in_band(const JIX_AN_EDGE *e, double x, int64_t line, const JIX_AN_RASTER *r) {
  double dx = static_cast<double>(e->x1) - e->x0;
  if (dx == 0) return false;
  double t = (x - e->x0) / dx;
  if (!(t >= 0 && t <= 1)) return false;
  double y = e->y0 + t * (static_cast<double>(e->y1) - e->y0);
  double centre = static_cast<double>(line) + r->y_origin;
  return y > centre - 0.5 + 1e-8 && y < centre + 0.5 - 1e-8;
}

using Sloped = SlopedGeometry;

// crosses_in_band, answered without its division where the answer is
// plain: the segment's y at x is estimated with the reciprocal of its run,
// and only an estimate within the margin of the band's or the segment's
// ends is settled by the test itself. Both are monotone along x, so the
// border columns that pass form one interval.
bool crosses(const JIX_AN_EDGE *e, const Sloped &g, double x, int64_t line, const JIX_AN_RASTER *r) {
  if (g.quick) {
    const double t = (x - g.x0) * g.inv_dx;
    if (t < -1e-9 || t > 1 + 1e-9) return false;
    if (t > 1e-9 && t < 1 - 1e-9) {
      const double y = g.y0 + t * g.dy;
      const double centre = static_cast<double>(line) + r->y_origin;
      const double low = centre - 0.5 + 1e-8, high = centre + 0.5 - 1e-8;
      if (y > low + g.margin && y < high - g.margin) return true;
      if (y < low - g.margin || y > high + g.margin) return false;
    }
  }
  return crosses_in_band(e, x, line, r);
}

// How many of the columns from, from + step, ... (count of them) pass in a
// row, given that those that pass form one interval: a short step-by-step
// look, then doubling strides and halving.
template <class Pass> int64_t passing_run(int64_t from, int64_t step, int64_t count, Pass pass) {
  int64_t good = 0;  // columns [0, good) pass
  for (; good < count && good < 4; ++good)
    if (!pass(from + step * good)) return good;
  int64_t bad = count;  // column bad fails, or is past the last
  for (int64_t stride = 4; good < bad; stride *= 2) {
    const int64_t probe = std::min(good + stride, bad) - 1;
    if (!pass(from + step * probe)) {
      bad = probe;
      break;
    }
    good = probe + 1;
  }
  while (good < bad) {
    const int64_t mid = good + (bad - good) / 2;
    if (pass(from + step * mid))
      good = mid + 1;
    else
      bad = mid;
  }
  return good;
}

// The run of a sloped edge on a line strictly between its end lines, where
// the segment crosses the whole band: the borders it crosses within the band
// are those between its x on the band's two edges, so the walks of
// sloped_run end where those x fall, when both lie clear of every border by
// far more than the rounding (and column c in the box). False when that is
// not so; lo and hi are then left alone.
bool settled_run(const JIX_AN_EDGE *e, const Sloped &g, int64_t line, int64_t c, const JIX_AN_BOX *box,
                 const JIX_AN_RASTER *r, int64_t &lo, int64_t &hi) {
  if (!g.settles || c < box->x0 || c > box->x1) return false;
  const double centre = static_cast<double>(line) + r->y_origin;
  const double x_a = g.x0 + (centre - 0.5 - g.y0) * g.dxdy, x_b = g.x0 + (centre + 0.5 - g.y0) * g.dxdy;
  const double u_a = std::min(x_a, x_b) - r->x_origin + 0.5, u_b = std::max(x_a, x_b) - r->x_origin + 0.5;
  if (!(std::fabs(u_a) < kPixelLimit && std::fabs(u_b) < kPixelLimit)) return false;
  // floor, exact below 2^52 (without a library call)
  auto floor_of = [](double u) {
    const auto t = static_cast<double>(static_cast<int64_t>(u));
    return t > u ? t - 1 : t;
  };
  const double f_a = floor_of(u_a), f_b = floor_of(u_b);
  if (!(u_a - f_a > g.settle_margin && f_a + 1 - u_a > g.settle_margin && u_b - f_b > g.settle_margin &&
        f_b + 1 - u_b > g.settle_margin))
    return false;
  // Column k's left border passes when k lies in [c_a + 1, c_b].
  const auto c_a = static_cast<int64_t>(f_a), c_b = static_cast<int64_t>(f_b);
  const int64_t lo_end = std::min(e->x_top, e->x_bot), hi_end = std::max(e->x_top, e->x_bot);
  const int64_t floor = std::max(lo_end, box->x0), ceiling = std::min(hi_end, box->x1);
  lo = c > floor && c > c_a && c <= c_b ? std::max(c_a, floor) : c;
  hi = c < ceiling && c >= c_a && c + 1 <= c_b ? std::min(c_b, ceiling) : c;
  return true;
}

// The boundary run of a sloped edge on one line: from its column, every pixel
// the segment passes through within the line, between the edge's end columns.
// Growth stops at the box; a run that starts outside the box jumps to the
// box's border when the segment reaches it within the line (the part of the
// segment within the band is one piece, so every border on the way is
// crossed), and otherwise does not grow. Gives the edge's column on the line
// (the edge itself is only read).
int64_t sloped_run(const JIX_AN_EDGE *e, const Sloped &g, int64_t line, const JIX_AN_BOX *box, Row row,
                   const JIX_AN_RASTER *r) {
  const int64_t c = column_at(e, line, r);
  int64_t lo = c, hi = c;
  if (e->x_top != e->x_bot && !(line > e->y_top && line < e->y_bot && settled_run(e, g, line, c, box, r, lo, hi))) {
    int64_t lo_end = std::min(e->x_top, e->x_bot), hi_end = std::max(e->x_top, e->x_bot);
    auto left_border = [&](int64_t col) { return static_cast<double>(col) + r->x_origin - 0.5; };
    auto pass = [&](int64_t col) { return crosses(e, g, left_border(col), line, r); };
    if (lo > box->x1 + 1 && lo_end <= box->x1 && pass(box->x1 + 1)) lo = box->x1 + 1;
    // Down from lo while lo > lo_end, lo > box->x0 (lo stays within x1 + 1).
    if (lo <= box->x1 + 1) {
      const int64_t floor = std::max(lo_end, box->x0);
      if (lo > floor) lo -= passing_run(lo, -1, lo - floor, pass);
    }
    if (hi < box->x0 - 1 && hi_end >= box->x0 && pass(box->x0)) hi = box->x0 - 1;
    // Up from hi while hi < hi_end, hi < box->x1, testing the border of hi + 1.
    if (hi >= box->x0 - 1) {
      const int64_t ceiling = std::min(hi_end, box->x1);
      if (hi < ceiling) hi += passing_run(hi + 1, 1, ceiling - hi, pass);
    }
  }
  lo = std::max(lo, box->x0);
  hi = std::min(hi, box->x1);
  if (lo <= hi) {
    ZRamp z{0.0, c, 0.0};
    if (r->mode == JIX_AN_MODE_SPANS) {
      z.z_ref = static_cast<double>(e->z0) + static_cast<double>(e->dzdy) * static_cast<double>(line - e->y_top);
      if (e->x_top != e->x_bot)
        z.step = (static_cast<double>(e->z1) - e->z0) / static_cast<double>(e->x_bot - e->x_top);
    }
    write_run(r, box, row, lo, hi, z, line);
  }
  return c;
}

int64_t box_width(const JIX_AN_BOX *box) { return box->x1 - box->x0 + 1; }

// Fills [a, b] of line k with s = +1 (set) or -1 (clear), z along it by the
// ramp. Under rule 1, and whenever clearing, pixels marked in the boundary
// row are left alone. Spans are drawn only to set: under rule 1 one for each
// run of unmarked pixels, otherwise the whole span.
void fill_span(const JIX_AN_RASTER *r, const JIX_AN_BOX *box, unsigned char *mask, int64_t a, int64_t b, int s,
               const ZRamp &z, int64_t k) {
  a = std::max(a, box->x0);
  b = std::min(b, box->x1);
  if (a > b) return;
  bool skip_boundary = r->rule == JIX_AN_RULE_INTERIOR || s < 0;
  auto marked = [&](int64_t c) { return skip_boundary && r->boundary && r->boundary[c - box->x0]; };
  if (r->mode == JIX_AN_MODE_MASK) {
    if (!mask) return;
    for (int64_t c = a; c <= b; ++c)
      if (!marked(c)) put(mask[c - box->x0], s);
  } else if (r->mode == JIX_AN_MODE_SPANS && s > 0) {
    for (int64_t c = a; c <= b;) {
      if (marked(c)) {
        ++c;
        continue;
      }
      int64_t end = c;
      while (end < b && !marked(end + 1)) ++end;
      draw_span(r, c, end, z, k);
      c = end + 1;
    }
  }
}

// The z of a sloped edge on line k.
double z_on(const JIX_AN_EDGE *e, int64_t k, const JIX_AN_RASTER *r) {
  return static_cast<double>(e->z0) +
         static_cast<double>(e->dzdy) * (static_cast<double>(k) + r->y_origin - static_cast<double>(e->y0));
}

// The active list of a line as a table: its edges in order, each edge's
// part as a dense number (0 ... parts - 1) and the place of the next edge
// of its part (none: the list's length), so that pairing looks nothing up
// by walking. Its rows are kept from line to line.
struct PartTable {
  std::vector<JIX_AN_EDGE *> edges;
  std::vector<uint32_t> part;
  std::vector<size_t> next_same;
  size_t parts = 0;
  std::vector<size_t> last_of;  // scratch: per dense part, the place last seen
  std::vector<size_t> pair_of;  // the pairing stack's room per part

  void build(JIX_AN_EDGE *head) {
    edges.clear();
    for (JIX_AN_EDGE *e = head; e; e = e->next) edges.push_back(e);
    const size_t n = edges.size();
    part.resize(n);
    next_same.resize(n);
    int32_t lo = edges[0]->part, hi = lo;
    for (const JIX_AN_EDGE *e : edges) lo = std::min(lo, e->part), hi = std::max(hi, e->part);
    const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
    if (span <= 2 * static_cast<uint64_t>(n) + 64) {
      // Part numbers close together (the usual case): by offset.
      parts = static_cast<size_t>(span);
      for (size_t i = 0; i < n; ++i) part[i] = static_cast<uint32_t>(int64_t{edges[i]->part} - lo);
    } else {
      // Sparse numbers: ranked.
      std::vector<std::pair<int32_t, size_t>> by_part(n);
      for (size_t i = 0; i < n; ++i) by_part[i] = {edges[i]->part, i};
      std::sort(by_part.begin(), by_part.end());
      parts = 0;
      for (size_t i = 0; i < n; ++i) {
        if (i > 0 && by_part[i].first != by_part[i - 1].first) ++parts;
        part[by_part[i].second] = static_cast<uint32_t>(parts);
      }
      ++parts;
    }
    last_of.assign(parts, n);
    for (size_t i = n; i-- > 0;) {
      next_same[i] = last_of[part[i]];
      last_of[part[i]] = i;
    }
  }
};

// The pairs (opening edge, closing edge) of the parts open on a line: room
// for 1024 on the stack, doubling on the heap beyond. A part has at most
// one pair on the stack (one is pushed only for a part without one), kept
// per part so that it is found at once. Edges are given by their places in
// a PartTable; the table's length is no edge.
class PairStack {
 public:
  struct Pair {
    size_t open;
    size_t close;
    uint32_t part;
  };
  static constexpr size_t kNoPair = SIZE_MAX;
  // top_of: room kept from line to line for each part's pair.
  PairStack(size_t parts, std::vector<size_t> &top_of) : top_of_(top_of) { top_of_.assign(parts, kNoPair); }
  PairStack(const PairStack &) = delete;
  PairStack &operator=(const PairStack &) = delete;
  ~PairStack() {
    if (data_ != local_) JIX_MemFree(data_, kStackPurpose, MSG_RET);
  }
  bool empty() const { return n_ == 0; }
  Pair &top() { return data_[n_ - 1]; }
  void pop() {
    --n_;
    top_of_[data_[n_].part] = kNoPair;
  }
  void push(size_t open, size_t close, uint32_t part) {
    if (n_ == capacity_) grow();
    data_[n_] = {open, close, part};
    top_of_[part] = n_++;
  }
  // The pair of a part, or null.
  Pair *find_part(uint32_t part) { return top_of_[part] == kNoPair ? nullptr : &data_[top_of_[part]]; }

 private:
  void grow() {
    auto *bigger = static_cast<Pair *>(JIX_MemAllocMSG_LONGJMP(2 * capacity_ * sizeof(Pair), kStackPurpose));
    std::memcpy(bigger, data_, n_ * sizeof(Pair));
    if (data_ != local_) JIX_MemFree(data_, kStackPurpose, MSG_RET);
    data_ = bigger;
    capacity_ *= 2;
  }
  static constexpr size_t kLocal = 1024;
  Pair local_[kLocal];
  Pair *data_ = local_;
  size_t capacity_ = kLocal;
  size_t n_ = 0;
  std::vector<size_t> &top_of_;  // per dense part, its pair or kNoPair
};

// The pending list of the closed polygon of n vertices, vertex(i, out)
// giving vertex i as x, y, z. Outline only (not listed), each edge is drawn
// into the target at once when draw_outline, else dropped.
template <class Vertex>
JIX_AN_EDGE *prep_edge_list(int part, int64_t n, Vertex vertex, int hole, const JIX_AN_RASTER *r,
                            bool draw_outline) {
  if (n < 3) return nullptr;
  bool listed = r->rule != JIX_AN_RULE_BOUNDARY || r->single_row;
  JIX_AN_BOX whole{0, 0, r->width - 1, r->height - 1};
  ListGuard list;
  JIX_AN_EDGE *first_sloped = nullptr, *last_sloped = nullptr;
  bool have_horizontal = false, previous_horizontal = false;
  uint16_t first_h_flags = 0, last_h_flags = 0;
  int64_t first_h_line = 0, last_h_line = 0;
  // The edges are listed in the order they are made and put into pending
  // order at the end; the pixels of the degenerate edges made so far are
  // kept aside, so that a repeat is refused as JIX_anMakeEdge refuses one
  // found in the list.
  JIX_AN_EDGE **tail = &list.head;
  auto append = [&](JIX_AN_EDGE *e) {
    e->next = nullptr;
    *tail = e;
    tail = &e->next;
  };
  std::set<std::pair<int64_t, int64_t>> degenerate;
  double prev[3], cur[3];
  vertex(n - 1, prev);
  for (int64_t i = 0; i < n; ++i, std::memcpy(prev, cur, sizeof prev)) {
    vertex(i, cur);
    uint16_t flags = 0;
    int64_t line = 0;
    JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 1, 1, static_cast<float>(prev[0]), static_cast<float>(prev[1]),
                                    static_cast<float>(prev[2]), static_cast<float>(cur[0]),
                                    static_cast<float>(cur[1]), static_cast<float>(cur[2]), &flags, &line, r,
                                    nullptr);
    if (!e) continue;
    if (listed && (flags & JIX_AN_EDGE_DEGENERATE) && !degenerate.emplace(e->y_top, e->x_top).second) {
      free_edge(e);
      continue;
    }
    if (!listed) {
      if (draw_outline) JIX_anDrawEdge(e, 0, 0, &whole, static_cast<unsigned char *>(r->target), nullptr, r);
      free_edge(e);
      continue;
    }
    e->part = part;
    if (hole) e->flags |= JIX_AN_EDGE_HOLE;
    if (flags & kHorizontal) {
      append(e);
      if (last_sloped) JIX_anEdgeSetVertexFlags(last_sloped, line, flags);
      if (!have_horizontal) {
        have_horizontal = true;
        first_h_flags = flags;
        first_h_line = line;
      }
      last_h_flags = flags;
      last_h_line = line;
      previous_horizontal = true;
    } else if (flags & JIX_AN_EDGE_DEGENERATE) {
      append(e);
      previous_horizontal = false;
    } else {
      if (previous_horizontal) JIX_anEdgeSetVertexFlags(e, last_h_line, last_h_flags);
      append(e);
      if (!first_sloped) first_sloped = e;
      last_sloped = e;
      previous_horizontal = false;
    }
  }
  if (r->rule != JIX_AN_RULE_BOUNDARY) {
    if (have_horizontal && first_sloped) {
      JIX_anEdgeSetVertexFlags(first_sloped, last_h_line, last_h_flags);
      JIX_anEdgeSetVertexFlags(last_sloped, first_h_line, first_h_flags);
    }
    // The lowest vertex (smallest y, of equal ones the largest x) and its
    // neighbours tell the orientation; the flags are made to describe the
    // polygon as if its vertices ran the other way when the turn there is
    // positive.
    int64_t low = 0;
    double lv[3];
    vertex(0, lv);
    for (int64_t i = 1; i < n; ++i) {
      double w[3];
      vertex(i, w);
      if (w[1] < lv[1] || (w[1] == lv[1] && w[0] > lv[0])) {
        low = i;
        std::memcpy(lv, w, sizeof lv);
      }
    }
    double pv[3], sv[3];
    vertex((low + n - 1) % n, pv);
    vertex((low + 1) % n, sv);
    if ((pv[0] - lv[0]) * (sv[1] - lv[1]) - (pv[1] - lv[1]) * (sv[0] - lv[0]) > 0) {
      auto swap_bits = [](uint16_t f, uint16_t a, uint16_t b) {
        uint16_t both = f & (a | b);
        f &= static_cast<uint16_t>(~(a | b));
        if (both & a) f |= b;
        if (both & b) f |= a;
        return f;
      };
      for (JIX_AN_EDGE *e = list.head; e; e = e->next) {
        uint16_t f = e->flags;
        f = swap_bits(f, JIX_AN_EDGE_TOP_JOINS_RL, JIX_AN_EDGE_TOP_JOINS_LR);
        f = swap_bits(f, JIX_AN_EDGE_BOT_JOINS_RL, JIX_AN_EDGE_BOT_JOINS_LR);
        f = swap_bits(f, JIX_AN_EDGE_HORIZ_RL, JIX_AN_EDGE_HORIZ_LR);
        e->flags = f ^ JIX_AN_EDGE_SWAPPED;
      }
    }
  }
  // Pending order: by first line, then first column, equal ones as made.
  // Sorted as keys side by side (the edges lie apart in memory).
  struct Key {
    int64_t y, x;
    size_t made;
    JIX_AN_EDGE *e;
  };
  std::vector<Key> made;
  for (JIX_AN_EDGE *e = list.head; e; e = e->next) made.push_back({e->y_top, e->x_top, made.size(), e});
  std::sort(made.begin(), made.end(), [](const Key &a, const Key &b) {
    return a.y < b.y || (a.y == b.y && (a.x < b.x || (a.x == b.x && a.made < b.made)));
  });
  list.head = nullptr;
  tail = &list.head;
  for (const Key &k : made) append(k.e);
  return list.release();
}

// Float or double x, y, z triples, moved by offset and then multiplied by
// the row-major 3 x 3 matrix (either may be null).
template <class T>
JIX_AN_EDGE *prep_edge_list_triples(int part, const T *v, int64_t n, const double *offset, const double *matrix,
                                    int hole, const JIX_AN_RASTER *r) {
  if (!v) return nullptr;
  auto vertex = [&](int64_t i, double out[3]) {
    double w[3];
    for (int j = 0; j < 3; ++j) w[j] = static_cast<double>(v[3 * i + j]) + (offset ? offset[j] : 0.0);
    for (int j = 0; j < 3; ++j)
      out[j] = matrix ? matrix[3 * j] * w[0] + matrix[3 * j + 1] * w[1] + matrix[3 * j + 2] * w[2] : w[j];
  };
  return prep_edge_list(part, n, vertex, hole, r, true);
}

}  // namespace

SlopedGeometry::SlopedGeometry(const JIX_AN_EDGE *e) {
  const double dx = static_cast<double>(e->x1) - e->x0;
  x0 = e->x0;
  y0 = e->y0;
  dy = static_cast<double>(e->y1) - e->y0;
  settles = dy != 0 && std::isfinite(dy) && std::isfinite(dx);
  dxdy = settles ? dx / dy : 0.0;
  settle_margin = 1e-9 * (1.0 + std::fabs(x0) + std::fabs(dx)) +
                  2 * std::fabs(dxdy) * (1e-8 + 1e-12 * (1.0 + std::fabs(y0) + std::fabs(dy)));
  settles = settles && std::isfinite(settle_margin) && settle_margin < 1e-3;
  margin = 1e-9 * (1.0 + std::fabs(y0) + std::fabs(dy));
  // No division by a zero run (its flag would be reported).
  quick = dx != 0 && std::isfinite(dx) && std::isfinite(margin);
  inv_dx = quick ? 1.0 / dx : 0.0;
  quick = quick && std::isfinite(inv_dx);
}

void free_edge(JIX_AN_EDGE *e) { JIX_MemFree(e, kEdgePurpose, MSG_RET); }

void free_list(JIX_AN_EDGE **list) {
  while (JIX_AN_EDGE *e = *list) {
    *list = e->next;
    free_edge(e);
  }
}

int64_t column_on(const JIX_AN_EDGE *e, int64_t k, const JIX_AN_RASTER *r) { return column_at(e, k, r); }

void draw_rows(JIX_AN_EDGE *e, int64_t k0, int64_t k1, const JIX_AN_BOX *box, unsigned char *mask,
               std::ptrdiff_t mask_stride, unsigned char *boundary, std::ptrdiff_t boundary_stride,
               const JIX_AN_RASTER *r, int64_t *columns, const SlopedGeometry *geometry) {
  auto row_at = [&](int64_t line) {
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(line - k0);
    return Row{mask ? mask + i * mask_stride : nullptr, boundary ? boundary + i * boundary_stride : nullptr};
  };
  const int64_t from = std::max({k0, e->y_top, box->y0}), to = std::min({k1, e->y_bot, box->y1});
  if (is_flat(e)) {
    const int64_t line = e->y_top;
    if (line < from || line > to) return;
    int64_t last = pixel_of(e->x1, r->x_origin);
    ZRamp z = ramp_between(e->x_top, e->z0, e->x_bot, e->z1);
    int64_t a = std::max(e->x_top, box->x0);
    int64_t b = std::min(last, box->x1);
    if (a <= b) write_run(r, box, row_at(line), a, b, z, line);
    return;
  }
  if (from > to) return;
  std::optional<Sloped> own;
  const Sloped &g = geometry ? *geometry : own.emplace(e);
  // On the lines strictly between the end lines of an edge that settles,
  // a mask gets what sloped_run gives (its column, settled_run's run) from
  // values held aside (the stores into the rows could otherwise be the
  // edge's and the raster's fields, read again per line), the lines' tests
  // and runs worked out on vectors (settle_lines). A line that does not
  // settle goes to sloped_run.
  const bool quick = r->mode == JIX_AN_MODE_MASK && g.settles && e->x_top != e->x_bot;
  const double ex0 = e->x0, edxdy = e->dxdy, ey0 = e->y0, xo = r->x_origin, yo = r->y_origin;
  const double gx0 = g.x0, gy0 = g.y0, gdxdy = g.dxdy, margin = g.settle_margin;
  const int64_t bx0 = box->x0, bx1 = box->x1, y_top = e->y_top, y_bot = e->y_bot;
  const int64_t floor = std::max(std::min(e->x_top, e->x_bot), bx0),
                ceiling = std::min(std::max(e->x_top, e->x_bot), bx1);
  // A fraction (exact) lies farther than the margin from 0 and from 1 when
  // it lies within half_clear of 0.5: settled_run's test, in one comparison.
  const double half_clear = 0.5 - margin;
  int64_t c = 0;
  const auto slow_line = [&](int64_t line) {
    c = sloped_run(e, g, line, box, row_at(line), r);
    if (columns) columns[line - k0] = c;
  };
  int64_t line = from;
  if (quick) {
    const int64_t inner_from = std::max(from, y_top + 1), inner_to = std::min(to, y_bot - 1);
    for (; line <= to && line < inner_from; ++line) slow_line(line);
    // The inner lines a few dozen at a time: which of them settle, and
    // their runs, found on vectors; the others go to sloped_run.
    const SettleEdge settle{ex0,
                            edxdy,
                            ey0,
                            gx0,
                            gy0,
                            gdxdy,
                            xo,
                            yo,
                            half_clear,
                            static_cast<double>(bx0),
                            static_cast<double>(bx1),
                            static_cast<double>(floor),
                            static_cast<double>(ceiling)};
    alignas(64) double cs[kSettleLines], los[kSettleLines], his[kSettleLines];
    while (line <= inner_to) {
      const auto n = static_cast<size_t>(std::min<int64_t>(inner_to - line + 1, kSettleLines));
      const uint64_t settled = settle_lines(settle, line, n, cs, los, his);
      for (size_t i = 0; i < n; ++i, ++line) {
        const Row row = row_at(line);
        if (settled >> i & 1) {
          c = static_cast<int64_t>(cs[i]);
          const auto lo = static_cast<int64_t>(los[i]), hi = static_cast<int64_t>(his[i]);
          const auto at = static_cast<size_t>(lo - bx0), count = static_cast<size_t>(hi - lo + 1),
                     room = static_cast<size_t>(bx1 - lo + 1);
          if (row.mask) set_run(row.mask + at, count, room);
          if (row.boundary) set_run(row.boundary + at, count, room);
        } else {
          c = sloped_run(e, g, line, box, row, r);
        }
        if (columns) columns[line - k0] = c;
      }
    }
  }
  for (; line <= to; ++line) slow_line(line);
  if (!columns) e->x = c;
}

void EdgeVector::push(JIX_AN_EDGE *e) {
  try {
    edges_.push_back(e);
  } catch (...) {
    free_edge(e);
    throw;
  }
}

void EdgeVector::clear() {
  // Freed in the order they lie in memory, which the allocator takes back
  // faster than a scattered order.
  if (edges_.size() > 64) std::sort(edges_.begin(), edges_.end(), std::less<JIX_AN_EDGE *>());
  for (JIX_AN_EDGE *e : edges_) free_edge(e);
  edges_.clear();
}

ActiveTable::~ActiveTable() {
  for (const Item &it : items_) free_edge(it.e);
}

void ActiveTable::set_x(int64_t k, const JIX_AN_RASTER *r) {
  for (Item &it : items_) it.x = it.e->x = column_on(it.e, k, r);
}

void ActiveTable::add(JIX_AN_EDGE *e, int64_t k, const JIX_AN_RASTER *r) {
  e->x = column_on(e, k, r);
  try {
    items_.push_back({e->x, slope(e), e});
  } catch (...) {
    free_edge(e);
    throw;
  }
}

JIX_AN_EDGE *ActiveTable::link() {
  for (size_t i = 0; i + 1 < items_.size(); ++i) items_[i].e->next = items_[i + 1].e;
  if (items_.empty()) return nullptr;
  items_.back().e->next = nullptr;
  return items_.front().e;
}

namespace {

// Active order, as belongs_before has it.
bool item_before(int64_t xa, float sa, int64_t xb, float sb) { return xa < xb || (xa == xb && sa < sb); }

// A stable insertion sort: the list routines' own way, quick on short or
// nearly ordered runs.
template <class It> void insertion_sort(It first, It last) {
  for (It i = first; i != last; ++i) {
    auto v = *i;
    It j = i;
    for (; j != first && item_before(v.x, v.slope, (j - 1)->x, (j - 1)->slope); --j) *j = *(j - 1);
    *j = v;
  }
}

template <class It> void stable_active_sort(It first, It last) {
  if (last - first <= 16)
    insertion_sort(first, last);
  else
    std::stable_sort(first, last,
                     [](const auto &a, const auto &b) { return item_before(a.x, a.slope, b.x, b.slope); });
}

}  // namespace

void ActiveTable::sort() {
  const size_t n = items_.size();
  if (n < 2) return;
  // The counting sort needs a count per column: worth it only when the
  // row holds enough edges for its width.
  if (n <= 32 || static_cast<uint64_t>(width_) > 8 * static_cast<uint64_t>(n))
    stable_active_sort(items_.begin(), items_.end());
  else
    counting_sort();
}

void ActiveTable::counting_sort() {
  // Buckets: one left of the box, one per column, one right of it.
  const size_t nb = static_cast<size_t>(width_) + 2;
  counts_.assign(nb + 1, 0);
  auto bucket = [&](int64_t x) -> size_t {
    const int64_t c = x - x0_;
    return c < 0 ? 0 : c >= width_ ? nb - 1 : static_cast<size_t>(c) + 1;
  };
  for (const Item &it : items_) ++counts_[bucket(it.x) + 1];
  for (size_t b = 1; b <= nb; ++b) counts_[b] += counts_[b - 1];
  scratch_.resize(items_.size());
  {
    // counts_[b] is where bucket b starts; it moves along as it fills.
    std::vector<size_t> &at = counts_;
    for (const Item &it : items_) scratch_[at[bucket(it.x)]++] = it;
  }
  items_.swap(scratch_);
  // counts_[b] is now where bucket b ends. Within a column only the slope
  // orders (and only when the edges differ to the fill); outside the box
  // the columns do too.
  size_t start = 0;
  for (size_t b = 0; b < nb; ++b) {
    const size_t end = counts_[b];
    if (end - start > 1) {
      const bool outside = b == 0 || b == nb - 1;
      if (!alike_)
        stable_active_sort(items_.begin() + static_cast<std::ptrdiff_t>(start),
                           items_.begin() + static_cast<std::ptrdiff_t>(end));
      else if (outside)
        std::sort(items_.begin() + static_cast<std::ptrdiff_t>(start),
                  items_.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const Item &a, const Item &b2) { return a.x < b2.x; });
    }
    start = end;
  }
}

}  // namespace jix::edge

using namespace jix::edge;

extern "C" {

JIX_AN_EDGE *JIX_anMakeEdge(JIX_AN_EDGE *edge, int allow_horizontal, int allow_degenerate, float x0, float y0,
                            float z0, float x1, float y1, float z1, uint16_t *flags_out, int64_t *line_out,
                            const JIX_AN_RASTER *raster, JIX_AN_EDGE **dups) {
  int64_t cx0 = pixel_of(x0, raster->x_origin), cx1 = pixel_of(x1, raster->x_origin);
  int64_t cy0 = pixel_of(y0, raster->y_origin), cy1 = pixel_of(y1, raster->y_origin);
  uint16_t flags = 0;
  if (cy0 > cy1) {
    std::swap(cx0, cx1);
    std::swap(cy0, cy1);
    flags |= JIX_AN_EDGE_SWAPPED;
  }
  int64_t line = 0;
  if (cy0 == cy1) {
    line = cy0;
    if (cx0 == cx1) {
      flags |= JIX_AN_EDGE_DEGENERATE;
    } else if (cx0 > cx1) {
      std::swap(cx0, cx1);
      flags |= JIX_AN_EDGE_HORIZ_RL | JIX_AN_EDGE_SWAPPED;
    } else {
      flags |= JIX_AN_EDGE_HORIZ_LR;
    }
  }
  if (flags_out) *flags_out = flags;
  if (line_out) *line_out = line;
  if (flags & JIX_AN_EDGE_DEGENERATE) {
    if (!allow_degenerate) return nullptr;
    if (dups) {
      for (const JIX_AN_EDGE *d = *dups; d; d = d->next)
        if (d->y_top == cy0 && d->x_top == cx0 && (d->flags & JIX_AN_EDGE_DEGENERATE)) return nullptr;
    }
  } else if ((flags & kHorizontal) && !allow_horizontal) {
    return nullptr;
  }
  JIX_AN_EDGE *e = edge ? edge
                        : static_cast<JIX_AN_EDGE *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_AN_EDGE), kEdgePurpose));
  JIX_AN_EDGE *link = edge ? edge->next : nullptr;  // a refilled edge stays where it is listed
  *e = JIX_AN_EDGE{};
  e->next = link;
  e->flags = flags;
  if (flags & JIX_AN_EDGE_SWAPPED) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    std::swap(z0, z1);
  }
  e->x0 = x0, e->y0 = y0, e->z0 = z0;
  e->x1 = x1, e->y1 = y1, e->z1 = z1;
  e->x_top = cx0, e->y_top = cy0;
  e->x_bot = cx1, e->y_bot = cy1;
  e->x = cx1;
  if (flags & kFlat) {
    e->dxdy = x1;
  } else {
    e->dxdy = (x1 - x0) / (y1 - y0);
    e->dzdy = (z1 - z0) / static_cast<float>(cy1 - cy0);
  }
  return e;
}

void JIX_anInsertEdgeSorted(JIX_AN_EDGE *edge, JIX_AN_EDGE **list) {
  insert_before_first(edge, list, [edge](const JIX_AN_EDGE *other) {
    return other->y_top > edge->y_top || (other->y_top == edge->y_top && other->x_top > edge->x_top);
  });
}

void JIX_anUpdateActiveEdges(JIX_AN_EDGE **pending, int64_t k, JIX_AN_EDGE **active, JIX_AN_EDGE **horizontal,
                             const JIX_AN_RASTER *raster) {
  while (*pending && (*pending)->y_top <= k) {
    JIX_AN_EDGE *e = *pending;
    *pending = e->next;
    if (is_flat(e)) {
      insert_horizontal(e, horizontal);
    } else {
      e->x = column_on(e, k, raster);
      insert_active(e, active);
    }
  }
}

void JIX_anActiveEdgesSetX(JIX_AN_EDGE **active, int64_t k, const JIX_AN_RASTER *raster) {
  JIX_AN_EDGE *prev = nullptr;
  JIX_AN_EDGE *e = *active;
  while (e) {
    JIX_AN_EDGE *following = e->next;
    e->x = column_on(e, k, raster);
    if (prev && belongs_before(e, prev)) {
      prev->next = following;
      insert_active(e, active);  // lands before prev, which stays the predecessor
    } else {
      prev = e;
    }
    e = following;
  }
}

void JIX_anDropEndedEdges(JIX_AN_EDGE **list, int inclusive, int64_t k, JIX_AN_EDGE **ended) {
  remove_edges(
      list, [&](const JIX_AN_EDGE *e) { return e->y_bot < k || (!inclusive && e->y_bot == k); },
      [&](JIX_AN_EDGE *e) { receive_or_free(e, e->y_bot == k ? ended : nullptr); });
}

void JIX_anFreeInactiveEdges(JIX_AN_EDGE **active, int64_t k, JIX_AN_EDGE **removed) {
  remove_edges(
      active, [&](const JIX_AN_EDGE *e) { return e->y_bot == k + 1; },
      [&](JIX_AN_EDGE *e) { receive_or_free(e, removed); });
}

void JIX_anDrawEdge(JIX_AN_EDGE *edge, int per_row, int64_t k, const JIX_AN_BOX *box, unsigned char *mask,
                    unsigned char *boundary, const JIX_AN_RASTER *raster) {
  if (!per_row) {
    draw_rows(edge, box->y0, box->y1, box, mask, box_width(box), boundary, 0, raster, nullptr);
    return;
  }
  if (k < box->y0 || k > box->y1 || k < edge->y_top || k > edge->y_bot) return;
  draw_rows(edge, k, k, box, mask, 0, boundary, 0, raster, nullptr);
}

void JIX_anFillActiveEdges(int64_t k, const JIX_AN_BOX *box, JIX_AN_EDGE **active, const JIX_AN_RASTER *raster) {
  if (k < box->y0 || k > box->y1) return;
  JIX_AN_EDGE *e = *active;
  if (!e) return;
  unsigned char *mask = nullptr;
  if (raster->mode == JIX_AN_MODE_MASK) {
    auto *target = static_cast<unsigned char *>(raster->target);
    mask = !target || raster->single_row ? target : target + (k - box->y0) * box_width(box);
  }
  thread_local PartTable table;
  table.build(e);
  const std::vector<JIX_AN_EDGE *> &edges = table.edges;
  const size_t n = edges.size();
  PairStack stack(table.parts, table.pair_of);
  if (table.next_same[0] == n) return;
  stack.push(0, table.next_same[0], table.part[0]);
  for (size_t i = 0; i + 1 < n; ++i) {
    JIX_AN_EDGE *cur = edges[i];
    const size_t j = i + 1;
    JIX_AN_EDGE *next = edges[j];
    if (!stack.empty())
      fill_span(raster, box, mask, cur->x, next->x, (edges[stack.top().open]->flags & JIX_AN_EDGE_HOLE) ? -1 : 1,
                ramp_between(cur->x, z_on(cur, k, raster), next->x, z_on(next, k, raster)), k);
    if (!stack.empty() && stack.top().close == j) {
      stack.pop();
      while (!stack.empty() && stack.top().close == n) stack.pop();
      continue;
    }
    PairStack::Pair *same = stack.find_part(table.part[j]);
    if (same && same->close != n) {
      same->close = n;  // that part has closed
    } else if (same) {
      same->open = j;  // the part opens again
      same->close = table.next_same[j];
      if (same->close == n) return;
    } else {
      if (table.next_same[j] == n) return;
      stack.push(j, table.next_same[j], table.part[j]);
    }
  }
}

void JIX_anEdgeSetVertexFlags(JIX_AN_EDGE *edge, int64_t line, uint16_t horizontal_flags) {
  uint16_t rl, lr;
  if (line == edge->y_top) {
    rl = JIX_AN_EDGE_TOP_JOINS_RL, lr = JIX_AN_EDGE_TOP_JOINS_LR;
  } else if (line == edge->y_bot) {
    rl = JIX_AN_EDGE_BOT_JOINS_RL, lr = JIX_AN_EDGE_BOT_JOINS_LR;
  } else {
    return;
  }
  edge->flags &= static_cast<uint16_t>(~(rl | lr));
  if (horizontal_flags & JIX_AN_EDGE_HORIZ_LR)
    edge->flags |= lr;
  else if (horizontal_flags & JIX_AN_EDGE_HORIZ_RL)
    edge->flags |= rl;
}

JIX_AN_EDGE *JIX_anPrepEdgeListFloat(int part, const float *vertices, int64_t n, const double *offset,
                                     const double *matrix, int hole, const JIX_AN_RASTER *raster) {
  return prep_edge_list_triples(part, vertices, n, offset, matrix, hole, raster);
}

JIX_AN_EDGE *JIX_anPrepEdgeListDouble(int part, const double *vertices, int64_t n, const double *offset,
                                      const double *matrix, int hole, const JIX_AN_RASTER *raster) {
  return prep_edge_list_triples(part, vertices, n, offset, matrix, hole, raster);
}

JIX_AN_EDGE *JIX_anPrepEdgeListInt(int part, const int32_t *x, const int32_t *y, int64_t n, int hole,
                                   const JIX_AN_RASTER *raster) {
  if (!x || !y) return nullptr;
  const JIX_GR_POLY_ATTR *poly =
      raster->mode == JIX_AN_MODE_SPANS ? static_cast<const JIX_GR_POLY_ATTR *>(raster->target) : nullptr;
  const void *z = poly ? poly->z : nullptr;
  bool z_double = poly && poly->z_double == 1;
  auto vertex = [&](int64_t i, double out[3]) {
    out[0] = x[i];
    out[1] = y[i];
    out[2] = !z ? 0.0 : z_double ? static_cast<const double *>(z)[i] : static_cast<const float *>(z)[i];
  };
  return prep_edge_list(part, n, vertex, hole, raster, false);
}

}  // extern "C"
