// Gridded data: the argument check into the grid record, grid positions to
// data and device coordinates, the valid range of Z and the folded
// data-to-device matrix.
#include "dgraphics/coord/coord_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "dgraphics/surface/surface.hpp"
#include "ograph/atoms/axis/gaxis.hpp"

namespace jix {
namespace {

// The dimensions of v past its leading dimensions of length 1, and their
// count.
struct Dims {
  int n;
  const JIX_MEMINT *dim;
};

Dims significant_dims(JIX_VPTR v) {
  const JIX_ARRAY *a = v->value.arr;
  int first = 0;
  while (first < a->n_dim && a->dim[first] == 1) ++first;
  return {a->n_dim - first, a->dim + first};
}

// Whether coordinate argument i (1 X, 2 Y) of dimensions d fits the grid.
// A one-element coordinate array or one of more than two dimensions never
// fits a rectangular grid: it could give no value per column or row.
bool coordinate_fits(int i, JIX_VPTR v, const Dims &d, const JIX_GR_GRID &g, int irregular) {
  if (irregular) return v->value.arr->n_elts == g.nx;
  if (d.n < 1 || d.n > 2) return false;
  if (d.n == 2) return d.dim[0] == g.nx && d.dim[1] == g.ny;
  return d.dim[0] == (i == 1 ? g.nx : g.ny);
}

// The converted copies of one call, freed unless the call completes.
class Copies {
 public:
  explicit Copies(JIX_GR_GRID &g) : grid_(g) {}
  Copies(const Copies &) = delete;
  Copies &operator=(const Copies &) = delete;
  ~Copies() {
    if (done_) return;
    for (JIX_VPTR &t : grid_.temp)
      if (t) JIX_Deltmp(t), t = nullptr;
  }
  void done() { done_ = true; }

 private:
  JIX_GR_GRID &grid_;
  bool done_ = false;
};

// Value of the coordinate array `which` (1 X, 2 Y) at grid position (tx,
// ty): the index itself without an array; otherwise linear between the
// neighbouring values, never reading past a value whose weight is 0.
template <class T> T grid_coordinate(const JIX_GR_GRID &g, int which, T tx, T ty) {
  const T t = which == 1 ? tx : ty;
  const auto *v = static_cast<const T *>(g.data[which]);
  if (!v || g.ndims[which] == 0) return t;
  if (g.ndims[which] == 1) {
    const auto i = static_cast<JIX_MEMINT>(t);
    const T f = t - static_cast<T>(i);
    return f == 0 ? v[i] : v[i] + (v[i + 1] - v[i]) * f;
  }
  const auto i = static_cast<JIX_MEMINT>(tx), j = static_cast<JIX_MEMINT>(ty);
  const T fx = tx - static_cast<T>(i), fy = ty - static_cast<T>(j);
  const T *p = v + j * g.nx + i;
  const T a = fx == 0 ? p[0] : p[0] + (p[1] - p[0]) * fx;
  if (fy == 0) return a;
  const T b = fx == 0 ? p[g.nx] : p[g.nx] + (p[g.nx + 1] - p[g.nx]) * fx;
  return a + (b - a) * fy;
}

// A data value on a logarithmic axis: its log10, or the axis start when it
// has none.
double axis_value(const JIX_AXIS *axis, double v) {
  if (!axis || axis->type != 1) return v;
  return v > 0 ? std::log10(v) : axis->crange[0];
}

// Data (x, y, z) to device coordinates into xyzw[0..3]; w is left alone
// unless the transform sets it.
void data_to_device(const JIX_GR_GRID &g, const JIX_GR_ATTR *attr, double xyzw[4]) {
  double v[3];
  const JIX_AXIS *axes[3] = {attr->x_axis, attr->y_axis, attr->z_axis};
  for (int a = 0; a < 3; ++a) v[a] = axis_value(axes[a], xyzw[a]);
  if (attr->transform) {
    const double *m = g.matrix;
    double r[4];
    for (int row = 0; row < 4; ++row)
      r[row] = m[4 * row] * v[0] + m[4 * row + 1] * v[1] + m[4 * row + 2] * v[2] + m[4 * row + 3];
    if (r[3] == 1.0) {
      xyzw[0] = r[0], xyzw[1] = r[1], xyzw[2] = r[2], xyzw[3] = 1.0;
      return;
    }
    if (r[3] == 0.0) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
    for (int a = 0; a < 3; ++a) xyzw[a] = r[a] / r[3];
    return;
  }
  for (int a = 0; a < 3; ++a)
    if (axes[a]) v[a] = axes[a]->s[0] + axes[a]->s[1] * v[a];
  const JIX_DEVICE &dev = gr_device_view();
  xyzw[0] = v[0] * dev.x_vsize;
  xyzw[1] = v[1] * dev.y_vsize;
  xyzw[2] = v[2];
}

template <class T>
void to_data(const JIX_GR_GRID &g, const double in[4], JIX_GR_POINT *out, const JIX_GR_ATTR *attr, int to_device) {
  T p[4] = {static_cast<T>(in[0]), static_cast<T>(in[1]), static_cast<T>(in[2]), static_cast<T>(in[3])};
  if (g.nx != 0 || g.ny != 0) {
    const T x = grid_coordinate<T>(g, 1, p[0], p[1]);
    const T y = grid_coordinate<T>(g, 2, p[0], p[1]);
    p[0] = x, p[1] = y;
    if (to_device) {
      double d[4] = {p[0], p[1], p[2], p[3]};
      data_to_device(g, attr, d);
      for (int k = 0; k < 4; ++k) p[k] = static_cast<T>(d[k]);
    }
  }
  if constexpr (sizeof(T) == sizeof(double))
    out->d = {p[0], p[1], p[2], p[3]};
  else
    out->f = {p[0], p[1], p[2], p[3]};
}

// Position of the first valid element of z[0..n) from `from` on, or n.
template <class T> JIX_MEMINT next_valid(const T *z, JIX_MEMINT from, JIX_MEMINT n, const JIX_PLOT_STATE &s) {
  for (JIX_MEMINT k = from; k < n; ++k) {
    const T v = z[k];
    if (!std::isfinite(v)) continue;
    if (s.max_value_given && v > s.max_value) continue;
    if (s.min_value_given && v < s.min_value) continue;
    return k;
  }
  return n;
}

template <class T> void z_min_max(const T *z, JIX_MEMINT n, void **min, void **max) {
  const JIX_PLOT_STATE &s = plot_state();
  JIX_MEMINT k = next_valid(z, 0, n, s);
  if (k == n) {
    // No valid element: both ends are the first element (NaN ends for a
    // grid of NaN).
    *min = *max = const_cast<T *>(z);
    return;
  }
  JIX_MEMINT lo = k, hi = k;
  for (k = next_valid(z, k + 1, n, s); k < n; k = next_valid(z, k + 1, n, s)) {
    if (z[k] < z[lo])
      lo = k;
    else if (z[k] > z[hi])
      hi = k;
  }
  *min = const_cast<T *>(z + lo);
  *max = const_cast<T *>(z + hi);
}

// Axis order X, Y, Z: the argument holding each axis's values.
constexpr int kAxisArgument[3] = {1, 2, 0};
// Bits of the working axes and the plot state.
constexpr JIX_LONG kStyleNoAxis = 4;
constexpr JIX_LONG kStyleNoBox = 8;

double element(const JIX_GR_GRID &g, const void *p) {
  return g.precision == 1 ? *static_cast<const double *>(p) : *static_cast<const float *>(p);
}

// The data range of axis a into its working CRANGE.
void axis_data_range(const JIX_GR_GRID &g, int a, JIX_AXIS &axis) {
  const JIX_PLOT_STATE &s = plot_state();
  if (axis.range[0] != axis.range[1]) {
    axis.crange[0] = axis.range[0];
    axis.crange[1] = axis.range[1];
    return;
  }
  const JIX_VPTR v = g.var[kAxisArgument[a]];
  if (v) {
    void *lo = nullptr, *hi = nullptr;
    if (a == 2)
      JIX_GrGridZMinMax(v, &lo, &hi);
    else
      JIX_VarMinMax(v, &lo, &hi, 1, nullptr);
    axis.crange[0] = element(g, lo);
    axis.crange[1] = element(g, hi);
    if (axis.crange[0] == axis.crange[1]) axis.crange[1] += 1;
  } else {
    const JIX_LONG n = a == 0 ? g.nx : g.ny;
    axis.crange[0] = 0;
    axis.crange[1] = (s.surface_flags & JIX_SURFACE_LEGO) ? n : n - 1;
  }
  if (a == 2 && s.skirt_given) {
    // (Quietly past the NaN ends of a Z without valid values.)
    axis.crange[0] = std::fmin(axis.crange[0], s.skirt);
    axis.crange[1] = std::fmax(axis.crange[1], s.skirt);
  }
}

// The axis scaling of axis a for its first label level: the one call into
// the axis code of the plotting routines.
void scale_axis(int a) {
  JIX_AXIS &axis = plot_state().axis[a];
  short levels = 1;
  int has_units = 0;
  JIX_AxisTickUnitLevels(&axis, a, 1, &levels, &has_units);
  JIX_AxisScale(&axis, a, 0, 0, has_units, axis_tick_unit(axis, a, 0));
}

// The position codes of the axes of a gridded plot: the labelled one and the
// box one opposite (0 none). The z axis's comes from ZAXIS at each set-up.
constexpr int kBoxPosition[3] = {2, 3, 0};
int g_z_position = 6;

int labelled_position(int a) { return a == 2 ? g_z_position : a; }

// Draws the axes already set up: each one not marked undrawn at its
// position with all its label levels, and with box its opposite axis.
void draw_grid_axes(int box) {
  JIX_PLOT_STATE &s = plot_state();
  for (int a = 0; a < 3; ++a) {
    JIX_AXIS &axis = s.axis[a];
    if (axis.style & kStyleNoAxis) continue;
    short levels = 1;
    int has_units = 0;
    JIX_AxisTickUnitLevels(&axis, a, 1, &levels, &has_units);
    // The set-up has reported a first unit that does not parse.
    const UCHAR unit = axis_tick_unit(axis, a, 0, false);
    float offset = 0;
    JIX_AxisDraw(&axis, labelled_position(a), 1, 0, levels == 1, &offset, unit);
    if (box && kBoxPosition[a] && !(axis.style & kStyleNoBox))
      JIX_AxisDraw(&axis, kBoxPosition[a], 0, 0, 1, nullptr, unit);
    axis_draw_further_levels(&axis, a, labelled_position(a), levels, &offset);
  }
}

}  // namespace

void grid_setup_axes(JIX_GR_GRID *grid, const JIX_GR_ATTR *attr, bool z_only) {
  JIX_PLOT_STATE &s = plot_state();
  if (s.axis_select < 0) s.axis[2].style |= kStyleNoAxis;
  g_z_position = s.axis_select >= 1 && s.axis_select <= 4 ? static_cast<int>(s.axis_select) + 3 : 6;
  for (int a = z_only ? 2 : 0; a < 3; ++a) {
    axis_data_range(*grid, a, s.axis[a]);
    scale_axis(a);
    if (a == 1 && (s.plot_flags & JIX_PLOT_ISOTROPIC)) JIX_PlotIsotropic();
  }
  JIX_GrGridMatrix(attr, grid);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_GrGridArgs(int argc, JIX_VPTR *argv, JIX_GR_GRID *grid, int irregular, int precision) {
  if ((argc != 1 && argc != 3) || (irregular && argc != 3)) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  JIX_GR_GRID &g = *grid;
  for (int i = 0; i < 3; ++i) {
    g.ndims[i] = 0;
    g.var[i] = g.temp[i] = nullptr;
    g.data[i] = nullptr;
  }
  const int type = precision == 1 ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  g.precision = precision == 1 ? 1 : 0;
  Copies copies(g);
  for (int i = 0; i < argc; ++i) {
    JIX_VPTR v = argv[i];
    if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
    const Dims d = significant_dims(v);
    g.ndims[i] = d.n;
    if (i == 0) {
      if (irregular) {
        g.nx = static_cast<JIX_LONG>(v->value.arr->n_elts);
      } else {
        if (d.n != 2 || d.dim[0] <= 1 || d.dim[1] <= 1)
          JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(v));
        g.nx = static_cast<JIX_LONG>(d.dim[0]);
        g.ny = static_cast<JIX_LONG>(d.dim[1]);
      }
    } else if (!coordinate_fits(i, v, d, g, irregular)) {
      JIX_Message(JIX_M_CNTSRF_INCOMPAT, MSG_LONGJMP);
    }
    JIX_VPTR c = v->type == type ? v : JIX_VarTypeConvert(v, type);
    if (c != v) g.temp[i] = c;
    g.var[i] = c;
    g.data[i] = c->value.arr->data;
  }
  copies.done();
}

void JIX_GrGridToData(const JIX_GR_GRID *grid, const double in[4], JIX_GR_POINT *out, const JIX_GR_ATTR *attr,
                      int to_device) {
  if (grid->precision == 1)
    to_data<double>(*grid, in, out, attr, to_device);
  else
    to_data<float>(*grid, in, out, attr, to_device);
}

void JIX_GrGridZMinMax(JIX_VPTR z, void **min, void **max) {
  const JIX_ARRAY *a = z->value.arr;
  if (z->type == JIX_TYP_DOUBLE)
    z_min_max(reinterpret_cast<const double *>(a->data), a->n_elts, min, max);
  else
    z_min_max(reinterpret_cast<const float *>(a->data), a->n_elts, min, max);
}

void JIX_GrSetupAxes3(JIX_GR_GRID *grid, int box, const JIX_GR_ATTR *attr, int mode) {
  if (mode != 2) grid_setup_axes(grid, attr, mode == 3);
  if (mode == 0 || mode == 2) draw_grid_axes(box);
}

void JIX_GrGridMatrix(const JIX_GR_ATTR *attr, JIX_GR_GRID *grid) {
  if (!attr->transform) return;
  double *m = grid->matrix;
  std::memcpy(m, attr->transform, sizeof grid->matrix);
  const JIX_AXIS *axes[3] = {attr->x_axis, attr->y_axis, attr->z_axis};
  for (int r = 0; r < 4; ++r) {
    double *row = m + 4 * r;
    for (int a = 0; a < 3; ++a) row[3] += row[a] * axes[a]->s[0];
    for (int a = 0; a < 3; ++a) row[a] *= axes[a]->s[1];
  }
  const JIX_DEVICE &dev = gr_device_view();
  for (int k = 0; k < 4; ++k) {
    m[k] *= dev.x_vsize;
    m[4 + k] *= dev.y_vsize;
  }
}

}  // extern "C"
