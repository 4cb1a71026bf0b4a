// The Z device's polygon fill: even-odd scan conversion from the bottom up
// (bottom edges in, top edges out), each edge carrying the depth, colour
// channels and perspective-weighted texture coordinates interpolated along
// it, and per span the same attributes interpolated across the line.
//
// The attributes are arrays of slots (gr_z.hpp): an edge steps all of its
// slots in one loop, which the compiler does in two vector additions; a span
// interpolates only the run of slots its fill uses. The walk is stamped out
// per fill source and per use of depth, so that the per-pixel loop carries
// no test of either. A triangle, the most common polygon by far, holds its
// two active edges as a pair.
//
// The cells of a noisy surface are slivers of a pixel or two a line over
// a hundred lines, most of them hidden by the cells drawn before them. A
// depth fill holds the polygon, and each band of lines of a triangle,
// against the lowest depths stored where it lies (the depth floors,
// gr_z_floor.cpp), with a margin for the rounding of its steps: what lies
// wholly behind is not drawn, and a triangle's edges are only stepped
// through its hidden bands, so that the values on the lines it shows on
// and the pictures are exactly those of the whole walk.
//
// The edge tables are those of the general fill (dgraphics/raster/scan_edges.hpp).
// An edge's crossing of its first line is its lower vertex's x itself, so a
// pixel x of a line is inside a pair of crossings when l.x <= x <= r.x.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/raster/scan_edges.hpp"

namespace jix {
namespace {

constexpr float kFarthest = -32765.0f;
constexpr float kDepthScale = 65530.0f;

enum class Source { kSolid, kShade, kPattern, kTexture };

// The slots a span of a fill from source S interpolates: lo .. hi - 1.
template <Source S, bool Depth> struct Slots {
  static constexpr int lo = S == Source::kShade ? JIX_Z_C0 : Depth ? JIX_Z_DEPTH : JIX_Z_U;
  static constexpr int hi = S == Source::kShade     ? (Depth ? JIX_Z_DEPTH : JIX_Z_C2) + 1
                            : S == Source::kTexture ? JIX_Z_W + 1
                            : Depth                 ? JIX_Z_DEPTH + 1
                                                    : lo;
};

// What one call fills with, read once from the fill record, and the
// picture it fills.
struct Fill {
  const int *x = nullptr;
  const int *y = nullptr;
  const JIX_GR_POLY_ATTR *poly = nullptr;
  Source source = Source::kSolid;
  bool depth = false;  // test and write depth
  const UCHAR *pattern = nullptr;
  int width = 0, height = 0, channels = 1;
  bool interp = false;
  int threshold = 0;
  UCHAR solid[3] = {0, 0, 0};
  UCHAR *pixels = nullptr;
  int16_t *depths = nullptr;
  int x_size = 0, y_size = 0, bytes_per_pixel = 1;
  bool decomposed = false;
  ZFloors *floors = nullptr;  // of a depth fill, when there is a depth buffer
  // When the polygon is tested against the depth floors: the lines of the
  // picture it can draw on, the columns and a depth it does not rise above
  // on any of them, and the widening of columns and the margin of depth that
  // allow for the rounding of its steps.
  bool cull = false;
  int64_t cull_y0 = 0, cull_y1 = 0;
  double cull_x0 = 0, cull_x1 = 0, cull_top = 0;
  double slack = 0, margin = 0;
};

// Whether a polygon may show on a line, by bands of kZTileLines lines (a row
// of the depth floors' tiles): on a band where it lies wholly behind the
// stored depths it draws nothing, and its edges are only stepped through.
// With the polygon's edges as they start, a band is judged by where they
// run on it; else by the polygon's bounds.
class Bands {
 public:
  Bands(const Fill &f, int64_t ymin, JIX_Z_EDGE *const *edges = nullptr, int n_edges = 0) : f_(f), ymin_(ymin) {
    for (int i = 0; i < n_edges && f.cull; i++) {
      const JIX_Z_EDGE &e = *edges[i];
      edges_[n_edges_++] = Run{e.start, e.end, e.x, e.dx, e.value[JIX_Z_DEPTH], e.step[JIX_Z_DEPTH]};
    }
  }
  bool shows(int64_t y) {
    if (!f_.cull) return true;
    const int64_t band = y / kZTileLines;  // y is not negative
    if (band != band_) {
      band_ = band;
      shows_ = !behind(band);
    }
    return shows_;
  }
  // True when the polygon lies wholly behind, judged by its bounds (as most
  // hidden polygons are found, before their edges are made).
  bool hidden() const { return f_.cull && behind_box(f_.cull_x0, f_.cull_x1, f_.cull_y0, f_.cull_y1, f_.cull_top); }
  // The lines (from ymin) to walk of n_lines, for a polygon not hidden: up
  // to the last band it may show on; 0 when it lies wholly behind.
  int64_t lines_to_walk(int64_t n_lines) const {
    if (!f_.cull) return n_lines;
    if (f_.cull_y0 / kZTileLines == f_.cull_y1 / kZTileLines) return n_lines;  // one band, no nearer look
    int64_t band = f_.cull_y1 / kZTileLines;
    while (band >= f_.cull_y0 / kZTileLines && behind(band)) band--;
    if (band < f_.cull_y0 / kZTileLines) return 0;
    return std::min(n_lines, std::min(band * kZTileLines + kZTileLines, f_.cull_y1 + 1) - ymin_);
  }

 private:
  // True when the polygon lies wholly behind the stored depths on band.
  bool behind(int64_t band) const {
    const int64_t y0 = std::max(band * kZTileLines, f_.cull_y0);
    const int64_t y1 = std::min(band * kZTileLines + kZTileLines - 1, f_.cull_y1);
    if (!n_edges_) return behind_box(f_.cull_x0, f_.cull_x1, y0, y1, f_.cull_top);
    // The crossings and depths of the edges at the ends of their part of
    // the band.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, top = -x0;
    const int64_t k0 = y0 - ymin_, k1 = y1 - ymin_;
    bool any = false;
    for (int i = 0; i < n_edges_; i++) {
      const Run &e = edges_[i];
      const int64_t lo = std::max(k0, e.start), hi = std::min(k1, e.end - 1);
      if (lo > hi) continue;
      any = true;
      const double a = static_cast<double>(lo - e.start), b = static_cast<double>(hi - e.start);
      const double xa = e.x + a * e.dx, xb = e.x + b * e.dx;
      const double za = e.z + a * e.dz, zb = e.z + b * e.dz;
      x0 = std::min(x0, std::min(xa, xb));
      x1 = std::max(x1, std::max(xa, xb));
      top = std::max(top, std::max(za, zb));
    }
    return !any || behind_box(x0, x1, y0, y1, top);  // no edge on the band: nothing drawn there
  }
  // True when columns x0 .. x1 (widened by the slack) of lines y0 .. y1 hold
  // depths all greater than top (raised by the margin); also when they lie
  // outside the picture.
  bool behind_box(double x0, double x1, int64_t y0, int64_t y1, double top) const {
    const double v0 = x0 - f_.slack, v1 = x1 + f_.slack, last = f_.x_size - 1;
    if (!(v0 <= v1)) return false;  // not a number: no test
    if (v1 < 0 || v0 > last) return true;
    // Whole columns from below v0 to above v1, within the picture.
    const int c0 = v0 <= 0 ? 0 : static_cast<int>(v0);
    const int c1 = v1 >= last ? f_.x_size - 1 : std::min(static_cast<int>(v1) + 1, f_.x_size - 1);
    return f_.floors->behind(c0, static_cast<int>(y0), c1, static_cast<int>(y1),
                             static_cast<float>(top + f_.margin));
  }

  // An edge as it starts: its lines, crossing and depth.
  struct Run {
    int64_t start, end;
    double x, dx, z, dz;
  };

  const Fill &f_;
  int64_t ymin_;
  Run edges_[3];
  int n_edges_ = 0;
  int64_t band_ = -1;
  bool shows_ = true;
};

// A float as an index 0 .. size - 1: below 0 (or NaN) is 0, anything at or
// beyond the last is the last.
int texel_index(float f, int size) {
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(size - 1)) return size - 1;
  return static_cast<int>(f);
}

// A float as an int, limited to the int range (span bounds, colours).
int to_int(float f) {
  if (!(f > -2147483648.0f)) return std::numeric_limits<int>::min();
  if (f >= 2147483520.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(f);
}

// The depth of vertex i, scaled.
float vertex_depth(const Fill &f, int i) {
  const float z = f.poly->z_double ? static_cast<float>(z_unit(static_cast<const double *>(f.poly->z)[i]))
                                   : z_unit(static_cast<const float *>(f.poly->z)[i]);
  return z * kDepthScale + kFarthest;
}

// The edge of the side from vertex a up to vertex b.
void make_edge(const Fill &f, int a, int b, int64_t ymin, JIX_Z_EDGE &e) {
  const JIX_GR_POLY_ATTR &p = *f.poly;
  const float dy = static_cast<float>(int64_t{f.y[b]} - f.y[a]);
  e = JIX_Z_EDGE{};
  e.start = f.y[a] - ymin;
  e.end = f.y[b] - ymin;
  e.x = static_cast<float>(f.x[a]);
  e.dx = static_cast<float>(int64_t{f.x[b]} - f.x[a]) / dy;
  if (f.depth) {
    e.value[JIX_Z_DEPTH] = vertex_depth(f, a);
    if (p.z_double) {
      const auto *z = static_cast<const double *>(p.z);
      e.step[JIX_Z_DEPTH] = static_cast<float>(z_unit(z[b]) - z_unit(z[a])) * kDepthScale / dy;
    } else {
      const auto *z = static_cast<const float *>(p.z);
      e.step[JIX_Z_DEPTH] = (z_unit(z[b]) - z_unit(z[a])) * kDepthScale / dy;
    }
  }
  if (f.source == Source::kShade) {
    const auto ca = static_cast<JIX_ULONG>(p.colors[a]), cb = static_cast<JIX_ULONG>(p.colors[b]);
    for (int k = 0; k < 3; k++) {
      const float va = static_cast<float>((ca >> (8 * k)) & 0xFF), vb = static_cast<float>((cb >> (8 * k)) & 0xFF);
      e.value[JIX_Z_C0 + k] = va;
      e.step[JIX_Z_C0 + k] = (vb - va) / dy;
    }
  }
  if (f.source == Source::kTexture) {
    // The perspective-weighted coordinates, formed here rather than in the
    // caller's arrays.
    const float wa = p.inv_w ? p.inv_w[a] : 1.0f, wb = p.inv_w ? p.inv_w[b] : 1.0f;
    const float at[3] = {p.tex_coords[2 * a] * wa, p.tex_coords[2 * a + 1] * wa, wa};
    const float bt[3] = {p.tex_coords[2 * b] * wb, p.tex_coords[2 * b + 1] * wb, wb};
    for (int k = 0; k < 3; k++) {
      e.value[JIX_Z_U + k] = at[k];
      e.step[JIX_Z_U + k] = (bt[k] - at[k]) / dy;
    }
  }
}

// The channel bytes of the texel at column c, row r.
void texel(const Fill &f, int c, int r, UCHAR ch[3]) {
  const UCHAR *t = f.pattern + (static_cast<JIX_MEMINT>(r) * f.width + c) * f.channels;
  for (int k = 0; k < f.channels; k++) ch[k] = t[k];
}

// The texture sampled at (s, t) in pattern pixels: the nearest texel, or the
// blend of the four around it. Coordinates at or past the last column or row
// take the last.
void sample(const Fill &f, float s, float t, UCHAR ch[3]) {
  if (!f.interp) {
    texel(f, texel_index(s + 0.5f, f.width), texel_index(t + 0.5f, f.height), ch);
    return;
  }
  if (!(s >= 0)) s = 0;
  if (!(t >= 0)) t = 0;
  const float fx = s > static_cast<float>(f.width - 1) ? 0.0f : s - std::trunc(s);
  const float fy = t > static_cast<float>(f.height - 1) ? 0.0f : t - std::trunc(t);
  const int c = texel_index(s, f.width), r = texel_index(t, f.height);
  UCHAR t00[3], t10[3] = {}, t01[3] = {}, t11[3] = {};
  texel(f, c, r, t00);
  if (fx != 0) texel(f, c + 1, r, t10);
  if (fy != 0) {
    texel(f, c, r + 1, t01);
    if (fx != 0) texel(f, c + 1, r + 1, t11);
  }
  for (int k = 0; k < f.channels; k++) {
    float lower = static_cast<float>(t00[k]);
    if (fx != 0) lower = (1.0f - fx) * lower + fx * static_cast<float>(t10[k]);
    float value = lower;
    if (fy != 0) {
      float upper = static_cast<float>(t01[k]);
      if (fx != 0) upper = (1.0f - fx) * upper + fx * static_cast<float>(t11[k]);
      value = (1.0f - fy) * lower + fy * upper;
    }
    ch[k] = static_cast<UCHAR>(std::min(to_int(value + 0.5f), 255));
  }
}

// The buffer bytes of a one-byte source (an index or a grey level).
void one_byte(const Fill &f, UCHAR b, UCHAR rgb[3]) {
  if (f.bytes_per_pixel == 1 || f.decomposed)
    rgb[0] = rgb[1] = rgb[2] = b;
  else
    z_map_color(b, rgb);
}

// The buffer bytes of a pattern or texture texel.
void texel_color(const Fill &f, const UCHAR ch[3], UCHAR rgb[3]) {
  if (f.channels == 1) {
    one_byte(f, ch[0], rgb);
    return;
  }
  for (int k = 0; k < 3; k++) rgb[k] = ch[k];
}

// The buffer bytes of the shading channels.
void shade_color(const Fill &f, const float c[3], UCHAR rgb[3]) {
  if (f.bytes_per_pixel == 3 && f.decomposed) {
    for (int k = 0; k < 3; k++) rgb[k] = static_cast<UCHAR>(std::clamp(to_int(c[k] + 0.5f), 0, 255));
    return;
  }
  const auto index = static_cast<JIX_ULONG>(to_int(c[0]));
  if (f.bytes_per_pixel == 1)
    rgb[0] = static_cast<UCHAR>(index);
  else
    z_map_color(index, rgb);
}

// Draws pixel x of line y (at index at of the picture) from the span's
// values there; false when a transparent texel leaves it alone.
template <Source S> bool draw_pixel(const Fill &f, const float value[], int x, int y, JIX_MEMINT at) {
  UCHAR rgb[3] = {f.solid[0], f.solid[1], f.solid[2]};
  UCHAR ch[3] = {0, 0, 0};
  if constexpr (S == Source::kTexture) {
    sample(f, value[JIX_Z_U] / value[JIX_Z_W], value[JIX_Z_V] / value[JIX_Z_W], ch);
    if (f.threshold && ch[0] < f.threshold && (f.channels == 1 || (ch[1] < f.threshold && ch[2] < f.threshold)))
      return false;
    texel_color(f, ch, rgb);
  } else if constexpr (S == Source::kPattern) {
    texel(f, x % f.width, y % f.height, ch);
    texel_color(f, ch, rgb);
  } else if constexpr (S == Source::kShade) {
    shade_color(f, value + JIX_Z_C0, rgb);
  }
  z_put(f.pixels + at * f.bytes_per_pixel, rgb);
  return true;
}

// Draws pixel x of line y (at index at) with the values there, testing and
// writing its depth where the fill does.
template <Source S, bool Depth> void fill_pixel(const Fill &f, const float value[], int x, int y, JIX_MEMINT at) {
  if constexpr (Depth) {
    const float z = value[JIX_Z_DEPTH];
    if (!(static_cast<float>(f.depths[at]) > z) && draw_pixel<S>(f, value, x, y, at)) {
      f.depths[at] = static_cast<int16_t>(std::clamp(z, -32768.0f, 32767.0f));
      f.floors->marks(y)[x / kZTileColumns] = 1;
    }
  } else {
    draw_pixel<S>(f, value, x, y, at);
  }
}

// Fills pixels xl .. xr of line y between the crossings of l and r.
template <Source S, bool Depth>
void fill_span(const Fill &f, const JIX_Z_EDGE &l, const JIX_Z_EDGE &r, int xl, int xr, int y) {
  const JIX_MEMINT row = static_cast<JIX_MEMINT>(y) * f.x_size;
  // A span of one pixel takes the values of its left edge (as the rule
  // below would, its changes being 0): the cells of a noisy surface are
  // mostly such spans.
  if (xl == xr) {
    fill_pixel<S, Depth>(f, l.value, xl, y, row + xl);
    return;
  }
  constexpr int lo = Slots<S, Depth>::lo, hi = Slots<S, Depth>::hi;
  float value[JIX_Z_SLOTS], step[JIX_Z_SLOTS];
  const float width = r.x - l.x;
  const bool flat = width < 0.0001f || xl == xr;
  const float offset = static_cast<float>(xl) - l.x;
  for (int a = lo; a < hi; a++) {
    const float la = l.value[a];
    step[a] = flat ? 0.0f : static_cast<float>(static_cast<double>(r.value[a] - la) / width);
    value[a] = flat ? la : la + step[a] * offset;
  }
  for (int x = xl; x <= xr; x++) {
    fill_pixel<S, Depth>(f, value, x, y, row + x);
    for (int a = lo; a < hi; a++) value[a] += step[a];
  }
}

// The span of line y between the crossings of l and r.
template <Source S, bool Depth> void fill_pair(const Fill &f, const JIX_Z_EDGE &l, const JIX_Z_EDGE &r, int y) {
  // The right end is the floor of the crossing (not its truncation toward
  // zero), so that a polygon ending left of the picture draws nothing.
  int xl, xr;
  if (std::abs(l.x) < 0x1p30f && std::abs(r.x) < 0x1p30f) {
    // Within the int range the truncation, moved up or down a column.
    const int tl = static_cast<int>(l.x), tr = static_cast<int>(r.x);
    xl = std::max(tl + (static_cast<float>(tl) < l.x), 0);
    xr = std::min(tr - (static_cast<float>(tr) > r.x), f.x_size - 1);
  } else {
    xl = std::max(to_int(std::ceil(l.x)), 0);
    xr = std::min(to_int(std::floor(r.x)), f.x_size - 1);
  }
  if (xr >= xl) fill_span<S, Depth>(f, l, r, xl, xr, y);
}

// Four slots at a time, for the vector unit.
using Lanes = float __attribute__((vector_size(16)));

// Moves an edge on to the next line: its slots in vector additions, the
// second four only for a texture (the others' are 0 and not used).
template <Source S> void step_edge(JIX_Z_EDGE &e) {
  e.x += e.dx;
  constexpr int slots = S == Source::kTexture ? JIX_Z_SLOTS : 4;
  static_assert(JIX_Z_C0 < 4 && JIX_Z_C2 < 4 && JIX_Z_DEPTH < 4 && JIX_Z_U >= 4);
  for (int a = 0; a < slots; a += 4) {
    Lanes v, d;
    std::memcpy(&v, e.value + a, sizeof v);
    std::memcpy(&d, e.step + a, sizeof d);
    v += d;
    std::memcpy(e.value + a, &v, sizeof v);
  }
}

// Moves an edge on by a number of lines at once.
void skip_edge(JIX_Z_EDGE &e, int64_t lines) {
  const double k = static_cast<double>(lines);
  e.x = static_cast<float>(e.x + k * e.dx);
  for (int a = 0; a < JIX_Z_SLOTS; a++) e.value[a] = static_cast<float>(e.value[a] + k * e.step[a]);
}

// Scan-converts the polygon of n vertices on lines ymin + k, k < n_lines,
// through the general edge tables: on each line the active edges in pairs,
// a lone last one left out.
template <Source S, bool Depth> void walk(const Fill &f, int n, int64_t ymin, int64_t n_lines) {
  Bands bands(f, ymin);
  n_lines = bands.lines_to_walk(n_lines);
  scan_polygon<JIX_Z_EDGE>(
      f.y, n, ymin, -ymin, n_lines, [&](int lo, int hi, JIX_Z_EDGE &e) { make_edge(f, lo, hi, ymin, e); },
      [&](const ScanActiveList<JIX_Z_EDGE> &active, int64_t k) {
        if (!bands.shows(ymin + k)) return;
        for (const JIX_Z_EDGE *l = active.head(); l && l->next; l = l->next->next)
          fill_pair<S, Depth>(f, *l, *l->next, static_cast<int>(ymin + k));
      },
      step_edge<S>, skip_edge);
}

// The same walk for a triangle, which never has more than two active edges:
// they are held as a pair in place of a list, entering, leaving and trading
// places exactly as in the list (so the pictures are the same), at a
// fraction of its cost per line.
template <Source S, bool Depth> void walk_triangle(const Fill &f, int64_t ymin, int64_t n_lines) {
  const int64_t first = std::max<int64_t>(-ymin, 0);
  if (first >= n_lines) return;
  JIX_Z_EDGE table[3];
  int n_edges = 0;
  int64_t last_start = 0;
  scan_sides(f.y, 3, ymin, &last_start, [&](int lo, int hi) { make_edge(f, lo, hi, ymin, table[n_edges++]); });
  if (n_edges < 2) return;
  JIX_Z_EDGE *order[3];
  int kept = 0;
  for (int k = 0; k < n_edges; k++)
    if (scan_window(table[k], first, n_lines, skip_edge)) order[kept++] = &table[k];
  Bands bands(f, ymin, order, kept);
  n_lines = bands.lines_to_walk(n_lines);
  JIX_Z_EDGE *waiting = scan_sort(order, kept);
  // The active edges in order of x: a, then b.
  JIX_Z_EDGE *a = nullptr, *b = nullptr;
  for (int64_t k = first; k < n_lines;) {
    for (; waiting && waiting->start == k; waiting = waiting->next) {
      // After an edge of smaller x, or of equal x and smaller dx.
      if (!a) {
        a = waiting;
      } else if (scan_before(*a, *waiting)) {
        b = waiting;
      } else {
        b = a;
        a = waiting;
      }
    }
    if (!a) {
      k = waiting ? waiting->start : n_lines;
      continue;
    }
    // The lines up to the end of this band, the next edge's start or the
    // end of an active edge (the line ymin + k is not negative); on all but
    // the last of them both edges go on.
    int64_t end = std::min(n_lines, ((ymin + k) | (kZTileLines - 1)) + 1 - ymin);
    if (waiting) end = std::min(end, waiting->start);
    end = std::min(end, b ? std::min(a->end, b->end) : a->end);
    const bool show = b && bands.shows(ymin + k);
    if (b) {
      for (; k < end - 1; k++) {
        if (show) fill_pair<S, Depth>(f, *a, *b, static_cast<int>(ymin + k));
        step_edge<S>(*a);
        step_edge<S>(*b);
        if (a->x > b->x) std::swap(a, b);
      }
    }
    for (; k < end && a; k++) {
      if (show && b) fill_pair<S, Depth>(f, *a, *b, static_cast<int>(ymin + k));
      const bool keep_a = a->end != k + 1, keep_b = b && b->end != k + 1;
      if (keep_a) step_edge<S>(*a);
      if (keep_b) step_edge<S>(*b);
      if (keep_a && keep_b) {
        if (a->x > b->x) std::swap(a, b);
      } else {
        a = keep_a ? a : keep_b ? b : nullptr;
        b = nullptr;
      }
    }
  }
}

template <Source S, bool Depth> void walk_any(const Fill &f, int n, int64_t ymin, int64_t n_lines) {
  if (n == 3)
    walk_triangle<S, Depth>(f, ymin, n_lines);
  else
    walk<S, Depth>(f, n, ymin, n_lines);
}

template <Source S> void walk(const Fill &f, int n, int64_t ymin, int64_t n_lines) {
  if (f.depth)
    walk_any<S, true>(f, n, ymin, n_lines);
  else
    walk_any<S, false>(f, n, ymin, n_lines);
}

// Sets the polygon up to be tested against the depth floors. Its depth on
// a pixel is not above the highest of its vertices' (or of its edges on
// that line) by more than the rounding of the additions that bring it there
// (half a unit in the last place, at most 2^-8 below 2^16, for each step
// along an edge and across a span, and less for the rounding of the steps
// themselves): the margin is twice that. Its columns lie within its
// vertices' (or its crossings') widened by the rounding of the crossings
// (half a unit in the last place of the reach of x, for each step and for
// the rounding of the vertex and of dx): the slack is four times that. No
// test when it draws on no line of the picture.
void cull_setup(Fill &f, int n, int64_t ymin, int64_t ymax) {
  const int64_t y0 = std::max<int64_t>(ymin, 0), y1 = std::min<int64_t>(ymax, f.y_size) - 1;
  if (y1 < y0) return;
  const auto [left, right] = std::minmax_element(f.x, f.x + n);
  const double reach = std::max(std::abs(static_cast<double>(*left)), std::abs(static_cast<double>(*right))) + 2;
  const double lines = static_cast<double>(y1 - y0 + 1) + 8;
  f.cull = true;
  f.cull_y0 = y0;
  f.cull_y1 = y1;
  f.cull_x0 = *left;
  f.cull_x1 = *right;
  f.cull_top = vertex_depth(f, 0);
  for (int i = 1; i < n; i++) f.cull_top = std::max<double>(f.cull_top, vertex_depth(f, i));
  f.slack = lines * reach * 0x1p-22 + 0x1p-10;
  f.margin = 1 + (lines + f.x_size + 16) * 0x1p-7;
}

// Reads the fill record: what to fill with, and the checks that come before
// anything is drawn.
Fill read_fill(int *x, int *y, int n, const JIX_GR_POLY_ATTR *poly) {
  const JIX_Z_STATE &z = z_state();
  const JIX_DEVICE &d = z_device();
  Fill f;
  f.pixels = z.pixels;
  f.depths = z.depth;
  f.x_size = d.x_size;
  f.y_size = d.y_size;
  f.bytes_per_pixel = z.bytes_per_pixel;
  f.decomposed = z.decomposed != 0;
  f.x = x;
  f.y = y;
  f.poly = poly;
  f.depth = !z.depth_off && z.depth && poly->z;
  const bool patterned = poly->style == JIX_GR_FILL_PATTERN || poly->style == JIX_GR_FILL_TEXTURE;
  const bool pattern = patterned && poly->fill.pattern && poly->geom.size.width > 0 && poly->geom.size.height > 0;
  if (poly->style == JIX_GR_FILL_VERTEX_COLORS && poly->colors) {
    f.source = Source::kShade;
  } else if (poly->style == JIX_GR_FILL_PATTERN && pattern) {
    f.source = Source::kPattern;
  } else if (poly->style == JIX_GR_FILL_TEXTURE && pattern && poly->tex_coords) {
    f.source = Source::kTexture;
  }
  if (f.source == Source::kPattern || f.source == Source::kTexture) {
    f.pattern = poly->fill.pattern;
    f.width = poly->geom.size.width;
    f.height = poly->geom.size.height;
    f.channels = poly->channels == 3 ? 3 : 1;
    f.interp = poly->interp != 0;
    f.threshold = f.source == Source::kTexture ? poly->transparent : 0;
  }
  if (f.source == Source::kTexture) {
    const auto w = static_cast<float>(f.width), h = static_cast<float>(f.height);
    for (int i = 0; i < n; i++) {
      const float u = poly->tex_coords[2 * i], v = poly->tex_coords[2 * i + 1];
      if (!(u >= 0 && u <= w && v >= 0 && v <= h)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "IMAGE_COORDINATES");
    }
  }
  if (f.source == Source::kSolid) z_resolve(poly->attr->color, f.solid);
  return f;
}

}  // namespace
}  // namespace jix

extern "C" {

JIX_Z_EDGE *JIX_ZSortEdges(JIX_Z_EDGE **edges, int n) { return jix::scan_sort(edges, n); }

void JIX_ZPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  using namespace jix;
  JIX_ZAllocBuffers();
  if (n < 3) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
  Fill f = read_fill(x, y, n, poly);
  const int64_t ymin = *std::min_element(y, y + n);
  const int64_t ymax = *std::max_element(y, y + n);
  // Only the picture's lines are walked: the scan starts at its bottom line
  // (edges from below are moved on to it at once) and stops at its top.
  const int64_t n_lines = std::min<int64_t>(ymax, f.y_size) - ymin;
  if (f.depth) {
    f.floors = z_floors();
    if (f.floors) cull_setup(f, n, ymin, ymax);
    if (Bands(f, ymin).hidden()) return;
  }
  switch (f.source) {
    case Source::kSolid: walk<Source::kSolid>(f, n, ymin, n_lines); break;
    case Source::kShade: walk<Source::kShade>(f, n, ymin, n_lines); break;
    case Source::kPattern: walk<Source::kPattern>(f, n, ymin, n_lines); break;
    case Source::kTexture: walk<Source::kTexture>(f, n, ymin, n_lines); break;
  }
}

}  // extern "C"
