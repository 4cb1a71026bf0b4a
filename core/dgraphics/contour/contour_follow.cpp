// Contour following on a rectangular grid, and the path assembly every
// contouring mode shares.
//
// A crossing lies on the edge between a low end lo (below the level) and a
// high end hi (at or above it). Looking from lo to hi, the trace goes into
// the cell on the left; so the values at or above the level always lie on
// the right of a path's direction of travel in grid index space, and a
// closed path runs clockwise around high values. Each routine is a template
// over the element type T of the call's precision (double or float).
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_draw.hpp"

namespace jix {
namespace {

JIX_CONTOUR_STATE g_state{};
// The path point: the result of the edge interpolation.
JIX_GR_POINT g_point{};

// Interrupts are polled once per this many start points.
constexpr JIX_MEMINT kPollEvery = 4096;

bool double_precision() { return g_state.grid->precision == 1; }

template <class T> constexpr int type_code() { return std::is_same_v<T, double> ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT; }
template <class T> constexpr int precision_of() { return std::is_same_v<T, double> ? 1 : 0; }

template <class T, class P> auto &form(P &p) {
  if constexpr (std::is_same_v<T, double>)
    return p.d;
  else
    return p.f;
}

template <class T> void set_point(JIX_GR_POINT &p, T x, T y, T z) {
  auto &f = form<T>(p);
  f.x = x, f.y = y, f.z = z, f.w = 1;
}

// Data position of grid point a (z not set).
template <class T> void grid_position(JIX_MEMINT a, JIX_GR_POINT &out) {
  const JIX_GR_GRID &g = *g_state.grid;
  if (g_state.adjacency) {
    auto &f = form<T>(out);
    f.x = static_cast<const T *>(g.data[1])[a];
    f.y = static_cast<const T *>(g.data[2])[a];
    return;
  }
  const double in[4] = {static_cast<double>(a % g.nx), static_cast<double>(a / g.nx), 0, 1};
  JIX_GrGridToData(&g, in, &out, &g_state.attr, 0);
}

template <class T> JIX_GR_POINT *interpolate(JIX_MEMINT a, JIX_MEMINT b, JIX_LONG i) {
  const double level = g_state.levels.data[i];
  const T *z = static_cast<const T *>(g_state.z);
  JIX_GR_POINT pa{}, pb{};
  grid_position<T>(a, pa);
  grid_position<T>(b, pb);
  form<T>(pa).z = form<T>(pb).z = static_cast<T>(level);
  if (a == b || z[a] == level) return &(g_point = pa);
  if (z[b] == level) return &(g_point = pb);
  const double t = (level - z[a]) / (z[b] - z[a]);
  if (t < 0 || t > 1) JIX_Message(JIX_M_INTERR, MSG_RET, "contour_interpolate inconsistent");
  if (g_state.on_map) {
    g_point = pa;
    JIX_MapGreatCircleInterp(&form<T>(pa).x, &form<T>(pb).x, t, &form<T>(g_point).x, precision_of<T>());
    form<T>(g_point).z = static_cast<T>(level);
    return &g_point;
  }
  const auto &fa = form<T>(pa), &fb = form<T>(pb);
  const T tt = static_cast<T>(t);
  set_point<T>(g_point, fa.x + tt * (fb.x - fa.x), fa.y + tt * (fb.y - fa.y), static_cast<T>(level));
  return &g_point;
}

// Room for at least two more points: the buffer doubles (512 the first
// time), keeping its points; the arc lengths, when kept, start afresh.
template <class T> void grow_path() {
  JIX_CONTOUR_STATE &s = g_state;
  const JIX_LONG capacity = s.path_capacity ? 2 * s.path_capacity : 512;
  JIX_MEMINT dim[2] = {2, capacity};
  JIX_VPTR array = nullptr;
  T *data = reinterpret_cast<T *>(JIX_MakeTempArray(type_code<T>(), 2, dim, JIX_ARR_FILL_NONE, &array));
  if (s.path_count > 0) {
    std::memcpy(data, s.path_x, sizeof(T) * s.path_count);
    std::memcpy(data + capacity, s.path_y, sizeof(T) * s.path_count);
  }
  if (s.path_array) JIX_Deltmp(s.path_array);
  s.path_array = array;
  s.path_x = data;
  s.path_y = data + capacity;
  s.path_capacity = capacity;
  if (s.any_labels || (s.options & JIX_CONTOUR_DOWNHILL)) {
    JIX_VPTR arclen = nullptr;
    s.arclen = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, capacity, JIX_ARR_FILL_NONE, &arclen));
    if (s.arclen_array) JIX_Deltmp(s.arclen_array);
    s.arclen_array = arclen;
  }
}

template <class T> void add_point(const JIX_GR_POINT *p, int kind) {
  JIX_CONTOUR_STATE &s = g_state;
  if (s.path_count >= s.path_capacity - 1) grow_path<T>();
  T *x = static_cast<T *>(s.path_x), *y = static_cast<T *>(s.path_y);
  const auto &f = form<T>(*p);
  const JIX_LONG n = s.path_count;
  x[n] = s.on_map && (f.y >= 90 || f.y <= -90) ? 0 : f.x;
  y[n] = f.y;
  if (kind == JIX_CONTOUR_POINT_START || n == 0 || x[n] != x[n - 1] || y[n] != y[n - 1]) {
    s.path_count = n + 1;
    if (n > 1 && !s.on_map &&
        (x[n] - x[n - 1]) * (y[n - 2] - y[n - 1]) - (x[n - 2] - x[n - 1]) * (y[n] - y[n - 1]) == 0) {
      x[n - 1] = x[n];
      y[n - 1] = y[n];
      s.path_count = n;
    }
  }
  if (kind == JIX_CONTOUR_POINT_CLOSED_END || kind == JIX_CONTOUR_POINT_OPEN_END) JIX_ContourPathEnd(kind);
}

template <class T> void draw_path(T *x, T *y, int n) {
  JIX_CONTOUR_STATE &s = g_state;
  const int precision = precision_of<T>();
  for (int k = 0; k < n; ++k) {
    JIX_GR_POINT p{};
    set_point<T>(p, x[k], y[k], static_cast<T>(s.level_value));
    if (JIX_GrConvertCoord(&p, JIX_COORD_DATA, &p, JIX_COORD_NORMAL, precision, &s.attr)) {
      x[k] = form<T>(p).x;
      y[k] = form<T>(p).y;
    } else {
      x[k] = y[k] = static_cast<T>(NAN);
    }
  }
  // A labelled level, or any with downhill ticks, is drawn with its labels
  // and ticks.
  const bool labelled = s.labels.count > 0 && s.labels.data[s.level % s.labels.count];
  if (labelled || (s.options & JIX_CONTOUR_DOWNHILL)) {
    JIX_ContourLabelPath(x, y, n, precision);
    return;
  }
  for (int k = 1; k < n; ++k) {
    JIX_GR_POINT from{}, to{};
    set_point<T>(from, x[k - 1], y[k - 1], static_cast<T>(s.level_z));
    set_point<T>(to, x[k], y[k], static_cast<T>(s.level_z));
    JIX_GrDrawLine(&from, &to, &s.attr, JIX_COORD_NORMAL, precision);
  }
}

template <class T> int valid_points(const T *z, JIX_MEMINT n, UCHAR *valid) {
  const JIX_PLOT_STATE &ps = plot_state();
  int all = 1;
  for (JIX_MEMINT p = 0; p < n; ++p) {
    const T v = z[p];
    bool ok = std::isfinite(v) && !(ps.max_value_given && v > ps.max_value) &&
              !(ps.min_value_given && v < ps.min_value);
    if (ok) {
      JIX_GR_POINT at{};
      grid_position<T>(p, at);
      ok = std::isfinite(form<T>(at).x) && std::isfinite(form<T>(at).y);
    }
    valid[p] = ok ? 1 : 0;
    if (!ok) all = 0;
  }
  return all;
}

// One call of the grid following: the tables of the grid and the tracing.
template <class T> class GridFollower {
 public:
  GridFollower()
      : s_(g_state),
        nx_(s_.grid->nx),
        n_(static_cast<JIX_MEMINT>(s_.grid->nx) * s_.grid->ny),
        z_(static_cast<const T *>(s_.z)),
        bytes_(2 * n_ + (2 * n_ + 14) / 8),
        valid_(bytes_.data()),
        border_(valid_ + n_),
        visited_(border_ + n_),
        left_{-nx_, 1, nx_, -1} {
    all_valid_ = valid_points(z_, n_, valid_);
    JIX_ContourGridBorderCodes(border_, s_.grid->nx, s_.grid->ny);
  }

  // With FILL the frame polygon runs clockwise through every border point.
  void run() {
    contour_follow_levels(
        z_, valid_, n_, [this](JIX_MEMINT p) { return border_[p] != 0; },
        [this](JIX_LONG i) { return follow_level(i); }, [this](JIX_MEMINT p) { return p + clockwise(border_[p]); });
  }

 private:
  // Steps along the border from a point of border code c.
  JIX_MEMINT counter_clockwise(int c) const {
    switch (c) {
      case 1:
      case 9: return -nx_;
      case 2:
      case 3: return 1;
      case 4:
      case 6: return nx_;
      default: return -1;  // 8, 12
    }
  }
  JIX_MEMINT clockwise(int c) const {
    switch (c) {
      case 1:
      case 3: return nx_;
      case 2:
      case 6: return -1;
      case 4:
      case 12: return -nx_;
      default: return 1;  // 8, 9
    }
  }
  // Direction index of a step between neighbours.
  int dir(JIX_MEMINT d) const {
    if (d == -1) return 0;
    if (d == 1) return 2;
    if (d == nx_) return 3;
    return 1;
  }
  static constexpr UCHAR kHeadOut[4] = {2, 4, 8, 1};
  static constexpr UCHAR kTailOut[4] = {8, 1, 2, 4};

  JIX_MEMINT edge(JIX_MEMINT p, JIX_MEMINT q) const {
    const JIX_MEMINT d = p - q;
    return 2 * (p < q ? p : q) + (d == 1 || d == -1 ? 1 : 0);
  }
  bool visited(JIX_MEMINT e) const { return (visited_[e >> 3] >> (e & 7)) & 1; }
  void mark(JIX_MEMINT e) { visited_[e >> 3] |= static_cast<UCHAR>(1u << (e & 7)); }
  bool high(JIX_MEMINT p) const { return z_[p] >= level_; }

  // The three passes of level i; false when an interrupt ended them.
  bool follow_level(JIX_LONG i) {
    level_index_ = i;
    level_ = s_.levels.data[i];
    std::memset(visited_, 0, bytes_.size() - 2 * static_cast<size_t>(n_));
    in_pass2_ = false;
    for (JIX_MEMINT p = 0; p < n_; ++p) {
      if (!border_[p] || !valid_[p]) continue;
      if (interrupted()) return false;
      candidate(p, p + counter_clockwise(border_[p]));
    }
    if (!all_valid_) {
      in_pass2_ = true;
      for (JIX_MEMINT p = 0; p < n_; ++p) {
        if (!valid_[p] || (border_[p] & 3)) continue;
        JIX_MEMINT q[2];
        int k = 0;
        if (next_to_missing(p, p - nx_, high(p) ? p + 1 : p - 1, !(border_[p] & 4))) q[k++] = p - nx_;
        if (next_to_missing(p, p - 1, high(p) ? p - nx_ : p + nx_, !(border_[p] & 8))) q[k++] = p - 1;
        if (k == 0) continue;
        if (interrupted()) return false;
        for (int c = 0; c < k; ++c) candidate(p, q[c]);
      }
      in_pass2_ = false;
    }
    for (JIX_MEMINT p = 0; p < n_; ++p) {
      if (border_[p] || !valid_[p]) continue;
      if (interrupted()) return false;
      candidate(p, p - nx_);
      candidate(p, p - 1);
    }
    return true;
  }

  // Pass 2's test of the candidate q of p: the level crosses (p, q), and
  // the cell beyond it, with corners r (beside p) and s = r + q - p, is
  // incomplete so that no other pass reaches the crossing.
  bool next_to_missing(JIX_MEMINT p, JIX_MEMINT q, JIX_MEMINT r, bool allowed) const {
    if (!allowed || !valid_[q] || high(q) == high(p)) return false;
    const JIX_MEMINT s = r + (q - p);
    if (valid_[r] && valid_[s]) return false;
    return (!valid_[r] || high(r) == high(p)) && (!valid_[s] || high(s) == high(q));
  }

  bool interrupted() {
    if (poll_count_++ % kPollEvery != 0) return false;
    return JIX_BailOut(0) != 0;
  }

  void candidate(JIX_MEMINT p, JIX_MEMINT q) {
    if (!valid_[q] || high(p) == high(q) || visited(edge(p, q))) return;
    const JIX_MEMINT lo = high(p) ? q : p, hi = high(p) ? p : q;
    if (border_[hi] & kHeadOut[dir(hi - lo)]) return;
    trace(lo, hi);
  }

  void trace(JIX_MEMINT lo, JIX_MEMINT hi) {
    const JIX_LONG i = level_index_;
    const bool walk = (s_.options & (JIX_CONTOUR_FILL | JIX_CONTOUR_CLOSED)) && !in_pass2_;
    JIX_ContourPathStart(i, lo, hi);
    for (;;) {
      const JIX_MEMINT e = edge(lo, hi);
      if (visited(e)) {
        JIX_ContourPathClosedEnd(i, lo, hi);
        return;
      }
      mark(e);
      JIX_ContourPathAddCrossing(i, lo, hi);
      const int dh = dir(hi - lo);
      JIX_MEMINT b = (border_[hi] & kHeadOut[dh]) ? hi : hi + left_[dh];
      if (b == hi) {
        if (!walk) {
          JIX_ContourPathOpenEnd(i, lo, hi);
          return;
        }
        // Clockwise along the grid edge through the points at or above the
        // level, to the next crossing.
        while (valid_[b] && high(b)) {
          JIX_ContourPathAddPoint(JIX_ContourInterpolate(b, b, i), JIX_CONTOUR_POINT_MIDDLE);
          hi = b;
          b += clockwise(border_[b]);
        }
        // Stopped by a missing point: the path ends at the last border
        // point (lo and hi are no longer neighbours, so no crossing lies
        // between them).
        if (!valid_[b]) {
          JIX_ContourPathOpenEnd(i, hi, hi);
          return;
        }
      }
      if (valid_[b] && !high(b)) {
        lo = b;
        continue;
      }
      // C is only needed, and lo and hi only neighbours, when no walk along
      // the edge took place.
      const int dl = dir(lo - hi);
      const JIX_MEMINT c = (border_[lo] & kTailOut[dl]) ? lo : lo - left_[dl];
      if (valid_[c] && high(c)) {
        hi = c;
      } else if (!valid_[b] || !valid_[c]) {
        JIX_ContourPathOpenEnd(i, lo, hi);
        return;
      } else {
        lo = c;
        hi = b;
      }
    }
  }

  JIX_CONTOUR_STATE &s_;
  const JIX_MEMINT nx_;
  const JIX_MEMINT n_;
  const T *z_;
  std::vector<UCHAR> bytes_;  // valid, border, then the visited bits
  UCHAR *valid_, *border_, *visited_;
  const JIX_MEMINT left_[4];
  int all_valid_ = 0;
  JIX_LONG level_index_ = 0;
  double level_ = 0;
  bool in_pass2_ = false;
  JIX_MEMINT poll_count_ = 0;
};

template <class T> void grid_follow() { GridFollower<T>().run(); }

// Element i mod count of a per-level list, or fallback when it is empty.
template <class L, class V> V cyclic(const L &list, JIX_LONG i, V fallback) {
  if (list.count <= 0 || !list.data) return fallback;
  return static_cast<V>(list.data[i % list.count]);
}

}  // namespace

JIX_CONTOUR_STATE &contour_state() { return g_state; }

void contour_state_reset() {
  if (g_state.path_array) JIX_Deltmp(g_state.path_array);
  if (g_state.arclen_array) JIX_Deltmp(g_state.arclen_array);
  std::memset(&g_state, 0, sizeof g_state);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_ContourPathStart(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b) {
  JIX_CONTOUR_STATE &s = g_state;
  s.path_count = 0;
  s.level = i;
  if (s.path_unit) {
    s.path_header.value = s.levels.data[i];
    s.path_header.n = 0;
    s.path_header.level = static_cast<int16_t>(i);
    s.path_header.type = 0;
  }
  s.attr.color = cyclic(s.colors, i, s.attr.color);
  s.attr.linestyle = cyclic(s.linestyle, i, s.attr.linestyle);
  s.attr.thick = cyclic(s.thick, i, s.attr.thick);
  const JIX_PLOT_STATE &ps = plot_state();
  if (!ps.zvalue_given) {
    s.level_value = s.levels.data[i];
    s.level_z = static_cast<float>(ps.axis[2].s[0] + ps.axis[2].s[1] * s.level_value);
  }
  JIX_ContourPathAddPoint(JIX_ContourInterpolate(a, b, i), JIX_CONTOUR_POINT_START);
}

JIX_GR_POINT *JIX_ContourInterpolate(JIX_MEMINT a, JIX_MEMINT b, JIX_LONG i) {
  return double_precision() ? interpolate<double>(a, b, i) : interpolate<float>(a, b, i);
}

void JIX_ContourPathAddPoint(const JIX_GR_POINT *p, int kind) {
  if (double_precision())
    add_point<double>(p, kind);
  else
    add_point<float>(p, kind);
}

void JIX_ContourPathAddCrossing(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b) {
  JIX_ContourPathAddPoint(JIX_ContourInterpolate(a, b, i), JIX_CONTOUR_POINT_MIDDLE);
}

void JIX_ContourPathClosedEnd(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b) {
  g_state.path_header.type = 1;
  JIX_ContourPathAddPoint(JIX_ContourInterpolate(a, b, i), JIX_CONTOUR_POINT_CLOSED_END);
}

void JIX_ContourPathOpenEnd(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b) {
  JIX_ContourPathAddPoint(JIX_ContourInterpolate(a, b, i), JIX_CONTOUR_POINT_OPEN_END);
}

void JIX_ContourPathEnd(int kind) {
  JIX_CONTOUR_STATE &s = g_state;
  const int n = static_cast<int>(s.path_count);
  const JIX_PLOT_STATE &ps = plot_state();
  if (s.path_unit) {
    JIX_ContourWritePath();
  } else if ((s.options & JIX_CONTOUR_FILL) || ps.path_info || ps.path_xy) {
    JIX_ContourStorePath(kind);
  } else if (s.on_map) {
    JIX_MAP &map = map_sysv_record();
    if (double_precision())
      JIX_MapDrawPolylineDouble(
          static_cast<double *>(s.path_x), static_cast<double *>(s.path_y), n,
          [](double *u, double *v, int k) { JIX_ContourDrawPath(u, v, k); }, &s.attr, &map);
    else
      JIX_MapDrawPolylineFloat(
          static_cast<float *>(s.path_x), static_cast<float *>(s.path_y), n,
          [](float *u, float *v, int k) { JIX_ContourDrawPath(u, v, k); }, &s.attr, &map);
  } else if (double_precision()) {
    JIX_ContourDrawPath(static_cast<double *>(s.path_x), static_cast<double *>(s.path_y), n);
  } else {
    JIX_ContourDrawPath(static_cast<float *>(s.path_x), static_cast<float *>(s.path_y), n);
  }
  s.path_count = 0;
}

int JIX_ContourValidPoints(const void *values, JIX_MEMINT n, UCHAR *valid, int precision) {
  return precision == 1 ? valid_points(static_cast<const double *>(values), n, valid)
                        : valid_points(static_cast<const float *>(values), n, valid);
}

void JIX_ContourGridBorderCodes(UCHAR *border, JIX_LONG nx, JIX_LONG ny) {
  for (JIX_LONG row = 0; row < ny; ++row)
    for (JIX_LONG col = 0; col < nx; ++col) {
      UCHAR code = 0;
      if (col == 0) code |= 1;
      if (row == 0) code |= 2;
      if (col == nx - 1) code |= 4;
      if (row == ny - 1) code |= 8;
      border[static_cast<JIX_MEMINT>(row) * nx + col] = code;
    }
}

void JIX_ContourGridFollow(void) {
  if (double_precision())
    grid_follow<double>();
  else
    grid_follow<float>();
}

}  // extern "C"

void JIX_ContourDrawPath(double *x, double *y, int n) { draw_path(x, y, n); }
void JIX_ContourDrawPath(float *x, float *y, int n) { draw_path(x, y, n); }
