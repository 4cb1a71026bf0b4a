// CONTOUR's filled contours: the fill pass over the stored paths (largest
// polygon first, each in the colour of the band it encloses), the cell fill
// that splits every grid cell into the bands of the levels it spans, and
// the filling of one polygon, solid or with lines; on an irregular grid the
// cell fill works on the triangles of the neighbour lists.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <vector>

#include "dgraphics/raster/clip_pol.hpp"
#include "dgraphics/contour/contour.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "geometry/maps_draw.hpp"

namespace jix {
namespace {

// Cells between interrupt polls.
constexpr JIX_MEMINT kCellPoll = 2048;
// Most points of a cell's band polygon: a corner and two crossings per edge.
constexpr int kMaxCellPoints = 12;

bool double_precision() { return contour_state().grid->precision == 1; }

template <class L> auto cyclic(const L &list, JIX_LONG i) { return list.data[i % list.count]; }

// The z of a fill at level i, in data units.
double fill_level(JIX_LONG i) {
  const JIX_CONTOUR_STATE &cs = contour_state();
  return plot_state().zvalue_given ? cs.level_value : cs.levels.data[i];
}

// Converts the points (x[k], y[k]) at z to integer device coordinates: x
// values into out[0..n), y values into out[n..2n), and with zbuffer_3d the
// device z into cs.fill_z.
template <class T> void to_device(const T *x, const T *y, int n, double z, int32_t *out) {
  JIX_CONTOUR_STATE &cs = contour_state();
  for (int k = 0; k < n; ++k) {
    const JIX_GR_POINT p = contour_convert_point(x[k], y[k], z, JIX_COORD_IDEVICE);
    out[k] = p.i.x;
    out[n + k] = p.i.y;
    if (cs.zbuffer_3d) cs.fill_z[k] = p.i.z;
  }
}

template <class T> void fill_paths() {
  JIX_CONTOUR_STATE &cs = contour_state();
  const JIX_PLOT_STATE &ps = plot_state();
  JIX_LONG largest = 0;
  for (JIX_CONTOUR_PATH *p = JIX_ContourSortPaths(); p; p = p->next) largest = std::max(largest, p->count);
  std::vector<float> fill_z(cs.zbuffer_3d ? static_cast<size_t>(largest) : 0);
  std::vector<int32_t> device(cs.on_map ? 0 : 2 * static_cast<size_t>(largest));
  cs.fill_z = fill_z.empty() ? nullptr : fill_z.data();
  while (JIX_CONTOUR_PATH *p = contour_take_path()) {
    struct Free {
      JIX_CONTOUR_PATH *p;
      ~Free() { contour_free_path(p); }
    } owner{p};
    const int n = static_cast<int>(p->count);
    const T z = static_cast<T>(fill_level(p->level));
    const bool high = p->area < 0;
    JIX_LONG b = high == (cs.flip != 0) ? p->level - 1 : p->level;
    if (b < 0) {
      cs.attr.color = ps.plot.background;
      b = 0;
    } else {
      cs.attr.color = static_cast<JIX_LONG>(cyclic(cs.colors, b));
    }
    T *x = static_cast<T *>(p->points), *y = x + n;
    if (cs.on_map) {
      if (high)
        for (int k = 0, j = n - 1; k < j; ++k, --j) std::swap(x[k], x[j]), std::swap(y[k], y[j]);
      JIX_ContourFillPolygon(x, n, &z, b);
    } else {
      to_device(x, y, n, z, device.data());
      JIX_ContourFillPolygon(device.data(), n, &z, b);
    }
  }
  cs.fill_z = nullptr;
}

// The values taking part in the cell fill: finite and within MIN_VALUE and
// MAX_VALUE when given.
template <class T> std::vector<UCHAR> cell_values_valid(const T *z, JIX_MEMINT n) {
  const JIX_PLOT_STATE &ps = plot_state();
  std::vector<UCHAR> valid(static_cast<size_t>(n));
  for (JIX_MEMINT p = 0; p < n; ++p)
    valid[p] = std::isfinite(z[p]) && !(ps.max_value_given && z[p] > ps.max_value) &&
               !(ps.min_value_given && z[p] < ps.min_value);
  return valid;
}

// Each triangle (v, a, b) of the neighbour lists once, at its smallest
// corner, when all three values take part.
template <class T> void triangle_fill() {
  const JIX_CONTOUR_STATE &cs = contour_state();
  const JIX_LONG *lists = cs.adjacency;
  const JIX_MEMINT n = cs.grid->nx;
  const std::vector<UCHAR> valid = cell_values_valid(static_cast<const T *>(cs.z), n);
  const JIX_LONG top = static_cast<JIX_LONG>(cs.levels.count) - 1;
  for (JIX_MEMINT v = 0; v < n; ++v) {
    if (v % kCellPoll == 0 && JIX_BailOut(0)) return;
    if (!valid[v]) continue;
    const JIX_MEMINT first = lists[v], last = lists[v + 1] - 1;
    for (JIX_MEMINT k = first; k <= last; ++k) {
      const JIX_MEMINT a = lists[k], b = lists[k < last ? k + 1 : first];
      if (v < a && v < b && valid[a] && valid[b]) {
        const JIX_MEMINT corners[3] = {v, a, b};
        JIX_ContourCellBands(corners, 3, 0, top);
      }
    }
  }
}

template <class T> void cell_fill() {
  const JIX_CONTOUR_STATE &cs = contour_state();
  if (cs.adjacency) {
    triangle_fill<T>();
    return;
  }
  const JIX_MEMINT nx = cs.grid->nx, ny = cs.grid->ny;
  const std::vector<UCHAR> valid = cell_values_valid(static_cast<const T *>(cs.z), nx * ny);
  const JIX_LONG top = static_cast<JIX_LONG>(cs.levels.count) - 1;
  JIX_MEMINT cells = 0;
  for (JIX_MEMINT r = 0; r + 1 < ny; ++r)
    for (JIX_MEMINT c = 0; c + 1 < nx; ++c) {
      if (cells++ % kCellPoll == 0 && JIX_BailOut(0)) return;
      const JIX_MEMINT p = r * nx + c;
      const JIX_MEMINT around[4] = {p, p + 1, p + 1 + nx, p + nx};
      JIX_MEMINT corners[4] = {0, 0, 0, 0};
      int k = 0;
      for (JIX_MEMINT q : around)
        if (valid[q]) corners[k++] = q;
      if (k >= 3) JIX_ContourCellBands(corners, k, 0, top);
    }
}

// The band polygon of the corners V[0..k) between bottom (level i) and top
// (level i + 1, or the largest double): each edge gives its start corner
// when inside the band, then the crossings of the bounds in the order met.
template <class T> void cell_band(const JIX_MEMINT *v, int k, JIX_LONG i, double bottom, double top) {
  JIX_CONTOUR_STATE &cs = contour_state();
  const T *z = static_cast<const T *>(cs.z);
  T x[kMaxCellPoints] = {}, y[kMaxCellPoints] = {};
  int n = 0;
  const auto add = [&](JIX_MEMINT a, JIX_MEMINT b, JIX_LONG level) {
    const JIX_GR_POINT *p = JIX_ContourInterpolate(a, b, level);
    if constexpr (std::is_same_v<T, double>)
      x[n] = p->d.x, y[n] = p->d.y;
    else
      x[n] = p->f.x, y[n] = p->f.y;
    ++n;
  };
  for (int j = 0; j < k; ++j) {
    const JIX_MEMINT a = v[j], b = v[j + 1 < k ? j + 1 : 0];
    const double va = z[a], vb = z[b];
    if (bottom <= va && va < top) add(a, a, i);
    const int d = va > vb ? 1 : 0;
    const double t1 = d ? top : bottom;
    if ((va >= t1) != (vb >= t1) && (d || vb != bottom)) add(a, b, i + d);
    const int e = vb >= va ? 1 : 0;
    const double t2 = e ? top : bottom;
    if ((va >= t2) != (vb >= t2) && (e || va != bottom)) add(a, b, i + e);
  }
  if (n < 3) return;
  const T level = static_cast<T>(fill_level(i));
  cs.attr.color = static_cast<JIX_LONG>(cyclic(cs.colors, i));
  if (cs.on_map) {
    T points[2 * kMaxCellPoints] = {};
    for (int q = 0; q < n; ++q) points[q] = x[q], points[n + q] = y[q];
    JIX_ContourFillPolygon(points, n, &level, i);
    return;
  }
  float fill_z[kMaxCellPoints] = {};
  int32_t device[2 * kMaxCellPoints] = {};
  cs.fill_z = fill_z;
  to_device(x, y, n, level, device);
  JIX_ContourFillPolygon(device, n, &level, i);
  cs.fill_z = nullptr;
}

template <class T> void cell_bands(const JIX_MEMINT *v, int k, JIX_LONG b_lo, JIX_LONG b_hi) {
  const JIX_CONTOUR_STATE &cs = contour_state();
  const T *z = static_cast<const T *>(cs.z);
  const double *levels = cs.levels.data;
  const JIX_LONG n_levels = static_cast<JIX_LONG>(cs.levels.count);
  double zmin = z[v[0]], zmax = z[v[0]];
  for (int j = 1; j < k; ++j) zmin = std::min<double>(zmin, z[v[j]]), zmax = std::max<double>(zmax, z[v[j]]);
  if (levels[0] > zmax) return;
  double top = b_hi + 1 < n_levels ? levels[b_hi + 1] : DBL_MAX;
  for (JIX_LONG i = b_hi; i >= b_lo; top = levels[i--]) {
    const double bottom = levels[i];
    if (bottom > zmax) continue;
    if (top <= zmin) break;
    if (k == 4) {
      bool s[4] = {};
      for (int j = 0; j < 4; ++j) s[j] = z[v[j]] >= bottom;
      if (s[0] != s[1] && s[2] == s[0] && s[3] == s[1]) {
        // A saddle: split along the diagonal joining the corners below.
        const JIX_MEMINT first[3] = {v[0], v[1], s[0] ? v[3] : v[2]};
        const JIX_MEMINT second[3] = {s[0] ? v[1] : v[2], s[0] ? v[2] : v[3], s[0] ? v[3] : v[0]};
        cell_bands<T>(first, 3, i, i);
        cell_bands<T>(second, 3, i, i);
        continue;
      }
    }
    cell_band<T>(v, k, i, bottom, top);
  }
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_ContourFillPaths(void) {
  if (double_precision())
    fill_paths<double>();
  else
    fill_paths<float>();
}

void JIX_ContourFillPolygon(void *points, int count, const void *z, JIX_LONG b) {
  JIX_CONTOUR_STATE &cs = contour_state();
  const JIX_PLOT_STATE &ps = plot_state();
  const JIX_DEVICE &dev = gr_device_view();
  JIX_VPTR clipped = nullptr;
  struct Release {
    JIX_VPTR &v;
    ~Release() {
      if (v) JIX_Deltmp(v);
    }
  } release{clipped};
  int n = count;
  if (!cs.zbuffer_3d && !cs.on_map && cs.attr.clip) {
    JIX_GrClipPolygon(&n, &clipped, static_cast<int32_t *>(points), cs.attr.clip);
    if (clipped) points = clipped->value.arr->data;
  }
  if (n < 3) return;
  cs.attr.linestyle = static_cast<JIX_LONG>(cyclic(cs.linestyle, b));
  const float thick = cyclic(cs.thick, b);
  cs.attr.thick = thick > 0 ? thick : 1.0f;
  JIX_GR_POLY_ATTR &poly = cs.poly_attr;
  poly.attr = &cs.attr;
  poly.z = cs.zbuffer_3d ? cs.fill_z : nullptr;
  poly.z_double = 0;
  poly.colors = nullptr;
  const JIX_LONG spacing = cs.spacing.count == 0 ? dev.x_vsize / 128
                                                 : static_cast<JIX_LONG>(cyclic(cs.spacing, b) * dev.x_px_cm);
  if ((cs.orientation.count == 0 && cs.spacing.count == 0) || spacing == 0) {
    poly.style = JIX_GR_FILL_SOLID;
    JIX_ContourCallPolyfill(points, n, z, &poly, cs.polyfill);
    return;
  }
  if (!(ps.plot_flags & JIX_PLOT_NOERASE) && !(dev.flags & JIX_D_PEN)) {
    const JIX_LONG color = cs.attr.color;
    cs.attr.color = ps.plot.background;
    poly.style = JIX_GR_FILL_SOLID;
    JIX_ContourCallPolyfill(points, n, z, &poly, cs.polyfill);
    cs.attr.color = color;
  }
  poly.style = JIX_GR_FILL_LINES;
  poly.fill.lines.a.angle = cs.orientation.count == 0 ? 0.0f
                                                      : static_cast<float>(cyclic(cs.orientation, b) * M_PI / 180);
  poly.fill.lines.spacing = spacing;
  poly.geom.dir.cos = poly.geom.dir.sin = 0;
  JIX_ContourCallPolyfill(points, n, z, &poly, JIX_PolyfillSoftware);
}

void JIX_ContourCallPolyfill(void *points, int count, const void *z, JIX_GR_POLY_ATTR *poly,
                             JIX_D_POLYFILL routine) {
  const JIX_CONTOUR_STATE &cs = contour_state();
  if (!cs.on_map) {
    int *x = static_cast<int *>(points);
    routine(x, x + count, count, poly);
    return;
  }
  std::vector<double> lonlat;
  double level = 0;
  if (double_precision()) {
    const auto *x = static_cast<const double *>(points);
    contour_map_ring(x, x + count, count, lonlat);
    level = *static_cast<const double *>(z);
  } else {
    const auto *x = static_cast<const float *>(points);
    contour_map_ring(x, x + count, count, lonlat);
    level = *static_cast<const float *>(z);
  }
  // On a map the map's own clipping bounds the fill, not the clip box.
  struct Unclipped {
    JIX_GR_ATTR *attr;
    JIX_LONG *clip = attr->clip;
    ~Unclipped() { attr->clip = clip; }
  } unclipped{poly->attr};
  poly->attr->clip = nullptr;
  const int m = static_cast<int>(lonlat.size() / 2);
  JIX_MapPolyfill(lonlat.data(), lonlat.data() + m, &level, m, poly, routine, 1);
}

void JIX_ContourCellFill(void) {
  if (double_precision())
    cell_fill<double>();
  else
    cell_fill<float>();
}

void JIX_ContourCellBands(const JIX_MEMINT *corners, int k, JIX_LONG b_lo, JIX_LONG b_hi) {
  if (double_precision())
    cell_bands<double>(corners, k, b_lo, b_hi);
  else
    cell_bands<float>(corners, k, b_lo, b_hi);
}

}  // extern "C"
