// PLOT, the PLOT_IO family and OPLOT: the arguments, polar data, the axis
// set-up of a new plot and the drawing of the data as a polyline, plotting
// symbols or histogram steps.
#include <algorithm>
#include <cmath>
#include <limits>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Axis style bits.
constexpr JIX_LONG kStyleExact = 1;
constexpr JIX_LONG kStyleNoAxis = 4;
constexpr JIX_LONG kStyleNoBox = 8;
constexpr JIX_LONG kStyleNoZero = 16;

// PSYM of histogram steps.
constexpr JIX_LONG kHistogram = 10;
// Groups drawn between two looks at the interrupt flag.
constexpr JIX_MEMINT kBailOutGroups = 4096;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whether v lies within MIN_VALUE and MAX_VALUE (each only when given).
bool within_values(const JIX_PLOT_STATE &s, double v) {
  if (s.max_value_given && v > s.max_value) return false;
  if (s.min_value_given && v < s.min_value) return false;
  return true;
}

// A data argument as DOUBLE: v itself when it is, else a converted copy;
// with `writable` always a copy of its own, which polar data overwrites.
JIX_VPTR double_data(JIX_VPTR v, bool writable, nrdrv::Temps &temps) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  return writable ? nrdrv::working_copy(v, JIX_TYP_DOUBLE, false, temps)
                  : nrdrv::converted(v, JIX_TYP_DOUBLE, temps);
}

// The automatic x range of a new plot: that of X, or the indices.
void x_data_range(JIX_AXIS &ax, JIX_VPTR x_var, JIX_MEMINT n) {
  if (x_var) {
    void *lo = nullptr, *hi = nullptr;
    JIX_VarMinMax(x_var, &lo, &hi, 1, nullptr);
    ax.crange[0] = *static_cast<const double *>(lo);
    ax.crange[1] = *static_cast<const double *>(hi);
  } else {
    ax.crange[0] = 0;
    ax.crange[1] = static_cast<double>(n - 1);
  }
}

// The automatic y range: the points inside the x range, from 0 where a
// linear y axis allows it.
void y_data_range(JIX_PLOT_STATE &s, const double *x, const double *y, JIX_MEMINT n) {
  JIX_AXIS &ay = s.axis[1];
  JIX_PlotYRangeInX(y, x, n, s.axis[0].crange, &ay.crange[0], &ay.crange[1]);
  if (ay.type != 1 && !(ay.style & (kStyleNoZero | kStyleExact)) && ay.range[0] == 0 && ay.crange[0] >= 0)
    ay.crange[0] = 0;
}

// The label levels of one axis of a new plot and the unit of its first.
struct AxisLevels {
  short count = 1;
  int has_units = 0;
  UCHAR unit = 0;
};

// Draws axis a of a new plot: the primary axis at `position`, its box at
// `box` unless the style leaves it out, then each further label level.
void draw_axis(int a, int position, int box, const AxisLevels &levels) {
  JIX_AXIS &axis = plot_state().axis[a];
  if (axis.style & kStyleNoAxis) return;
  float offset = 0;
  JIX_AxisDraw(&axis, position, 1, 0, levels.count == 1, &offset, levels.unit);
  if (!(axis.style & kStyleNoBox)) JIX_AxisDraw(&axis, box, 0, 0, 1, nullptr, levels.unit);
  axis_draw_further_levels(&axis, a, position, levels.count, &offset);
}

// The set-up of a new plot: log axes, layout, ranges, scaling, titles and
// axes.
void set_up_new_plot(JIX_PLOT_STATE &s, int x_log, int y_log, JIX_VPTR x_var, const double *x, const double *y,
                     JIX_MEMINT n) {
  const int logs[2] = {x_log, y_log};
  for (int a = 0; a < 2; ++a) s.axis[a].type = (s.log_given[a] ? s.axis[a].type & 1 : logs[a]) ? 1 : 0;
  JIX_PlotLayout();
  for (int a = 0; a < 2; ++a) {
    s.axis[a].crange[0] = s.axis[a].range[0];
    s.axis[a].crange[1] = s.axis[a].range[1];
  }
  JIX_AXIS &ax = s.axis[0];
  JIX_AXIS &ay = s.axis[1];
  if (ax.range[0] == ax.range[1]) x_data_range(ax, x_var, n);
  AxisLevels levels[2];
  for (int a = 0; a < 2; ++a) JIX_AxisTickUnitLevels(&s.axis[a], a, 1, &levels[a].count, &levels[a].has_units);
  if (s.ynozero_given) {
    if (s.ynozero)
      ay.style |= kStyleNoZero;
    else
      ay.style &= ~kStyleNoZero;
  }
  if (ay.range[0] == ay.range[1]) y_data_range(s, x, y, n);
  for (int a = 0; a < 2; ++a) levels[a].unit = axis_tick_unit(s.axis[a], a, 0);
  for (int a = 0; a < 2; ++a) JIX_AxisScale(&s.axis[a], a, 0, 0, levels[a].has_units, levels[a].unit);
  if (s.plot_flags & JIX_PLOT_ISOTROPIC) JIX_PlotIsotropic();
  JIX_PlotTitles(0);
  draw_axis(0, 0, 2, levels[0]);
  draw_axis(1, 1, 3, levels[1]);
}

// The pen of the data drawing: the previous point (after a bad one, its x
// and the y before it) and the last position a histogram step reached.
struct Pen {
  bool down = false;
  double x = kNaN, y = kNaN;
  double at_x = kNaN, at_y = kNaN;
};

// The point of one sample, or the mean of a group's good samples: false
// when it is bad. A bad sample still gives its x; a bad group gives NaN.
bool group_point(const JIX_PLOT_STATE &s, const double *x, const double *y, JIX_MEMINT first, JIX_MEMINT count,
                 double &xv, double &yv) {
  const bool x_log = s.axis[0].type == 1, y_log = s.axis[1].type == 1;
  double sx = 0, sy = 0;
  JIX_MEMINT good = 0;
  for (JIX_MEMINT i = first; i < first + count; ++i) {
    const double u = x ? x[i] : static_cast<double>(i);
    const double v = y[i];
    if (count == 1) {
      xv = u;
      yv = v;
      return std::isfinite(v) && within_values(s, v) && std::isfinite(u);
    }
    if (!std::isfinite(v) || !within_values(s, v) || !std::isfinite(u)) continue;
    sx += x_log ? std::log(u) : u;
    sy += y_log ? std::log(v) : v;
    ++good;
  }
  if (good == 0) return false;
  xv = sx / static_cast<double>(good);
  yv = sy / static_cast<double>(good);
  if (x_log) xv = std::exp(xv);
  if (y_log) yv = std::exp(yv);
  return true;
}

// The data point (x, y) at the plot's z.
JIX_GR_POINT data_point(double x, double y, double z) {
  JIX_GR_POINT p{};
  p.d = {x, y, z, 1.0};
  return p;
}

// A histogram segment: both ends converted to device coordinates first.
void step_line(double x0, double y0, double x1, double y1, double z, JIX_GR_ATTR &attr) {
  JIX_GR_POINT a = data_point(x0, y0, z), b = data_point(x1, y1, z);
  JIX_GR_POINT da{}, db{};
  if (!JIX_GrConvertCoord(&a, JIX_COORD_DATA, &da, JIX_COORD_DEVICE, 1, &attr)) return;
  if (!JIX_GrConvertCoord(&b, JIX_COORD_DATA, &db, JIX_COORD_DEVICE, 1, &attr)) return;
  JIX_GrDrawLine(&da, &db, &attr, JIX_COORD_DEVICE, 1);
}

}  // namespace

void pro_plot(int argc, JIX_VPTR argv[], char *argk) { JIX_PlotCommon(argc, argv, argk, 0, 0, 1); }
void pro_plot_io(int argc, JIX_VPTR argv[], char *argk) { JIX_PlotCommon(argc, argv, argk, 0, 1, 1); }
void pro_plot_oi(int argc, JIX_VPTR argv[], char *argk) { JIX_PlotCommon(argc, argv, argk, 1, 0, 1); }
void pro_plot_oo(int argc, JIX_VPTR argv[], char *argk) { JIX_PlotCommon(argc, argv, argk, 1, 1, 1); }
void pro_oplot(int argc, JIX_VPTR argv[], char *argk) { JIX_PlotCommon(argc, argv, argk, 0, 0, 0); }

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_PlotCommon(int argc, JIX_VPTR *argv, char *argk, int x_log, int y_log, int new_plot) {
  JIX_PLOT_STATE &s = plot_state();
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, new_plot, 1);
  // OPLOT takes no DATA, DEVICE or NORMAL: its CLIP is in data coordinates,
  // whatever an earlier call of the family chose.
  if (!new_plot) s.coord_system = JIX_COORD_DATA;
  KwFreeScope keywords;
  JIX_VPTR plain[2] = {};
  const int n_args = JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain,
                                         new_plot ? JIX_PLOT_KW_PLOT : JIX_PLOT_KW_OPLOT, &keywords.kw_free);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, new_plot, 1);

  nrdrv::Temps temps;
  const bool polar = (s.plot_flags & JIX_PLOT_POLAR) != 0;
  JIX_VPTR x_var = nullptr;
  if (n_args == 2) {
    x_var = double_data(plain[0], polar, temps);
  } else if (polar) {
    JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  }
  JIX_VPTR y_var = double_data(plain[n_args - 1], polar, temps);
  double *x = x_var ? nrdrv::data<double>(x_var) : nullptr;
  double *y = nrdrv::data<double>(y_var);
  JIX_MEMINT n = y_var->value.arr->n_elts;
  if (x_var) n = std::min(n, x_var->value.arr->n_elts);
  if (polar) JIX_PlotPolarToXY(x, y, x, y, n);
  if (new_plot) set_up_new_plot(s, x_log, y_log, x_var, x, y, n);
  const JIX_LONG code = (s.coord_system & JIX_COORD_NORMAL) ? JIX_COORD_NORMAL : s.coord_system;
  JIX_GrAttrSetClip(s.noclip, s.clip_given, s.clip, static_cast<int>(code), &s.attr);
  if (!(s.plot_flags & JIX_PLOT_NODATA)) JIX_PlotDrawData(x, y, n);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, new_plot, 1);
}

void JIX_PlotYRangeInX(const double *y, const double *x, JIX_MEMINT n, const double x_range[2], double *min,
                       double *max) {
  const JIX_PLOT_STATE &s = plot_state();
  bool any = false;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const double xv = x ? x[i] : static_cast<double>(i);
    if (!std::isfinite(xv)) continue;
    if ((xv - x_range[0]) * (xv - x_range[1]) > 0) continue;
    const double v = y[i];
    if (!std::isfinite(v) || !within_values(s, v)) continue;
    if (!any || v < *min) *min = v;
    if (!any || v > *max) *max = v;
    any = true;
  }
  if (any) return;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (std::isfinite(y[i])) {
      *min = *max = y[i];
      return;
    }
  JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
}

void JIX_PlotPolarToXY(const double *r, const double *theta, double *x_out, double *y_out, JIX_MEMINT n) {
  const JIX_PLOT_STATE &s = plot_state();
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const double radius = r[i], angle = theta[i];
    if (within_values(s, angle)) {
      x_out[i] = radius * std::cos(angle);
      y_out[i] = radius * std::sin(angle);
    } else {
      x_out[i] = 0;
      y_out[i] = angle;
    }
  }
}

void JIX_PlotDrawData(const double *x, const double *y, JIX_MEMINT n) {
  JIX_PLOT_STATE &s = plot_state();
  const JIX_DEVICE &dev = gr_device_view();
  const JIX_MEMINT nsum = std::max<JIX_MEMINT>(s.plot.nsum, 1);
  const double symsize = s.plot.symsize != 0 ? s.plot.symsize : 1.0;
  const double size = symsize * 0.5 * dev.x_ch_size / dev.x_vsize;
  JIX_GR_ATTR &attr = s.attr;
  attr.linestyle = s.plot.linestyle;
  attr.thick = s.plot.thick;
  JIX_AXIS &az = s.axis[2];
  if (az.s[1] == 0) az.s[1] = 1;
  const double z = (s.zvalue - az.s[0]) / az.s[1];
  const JIX_LONG psym = s.plot.psym;
  Pen pen;
  JIX_MEMINT group = 0;
  for (JIX_MEMINT first = 0; first < n; first += nsum, ++group) {
    if (group > 0 && group % kBailOutGroups == 0 && JIX_BailOut(0)) break;
    double xv = kNaN, yv = kNaN;
    const bool good = group_point(s, x, y, first, std::min(nsum, n - first), xv, yv);
    double mid = kNaN;
    if (psym == kHistogram) {
      mid = std::isfinite(pen.x) ? (xv + pen.x) / 2 : xv;
      if (pen.down) step_line(pen.at_x, pen.at_y, mid, pen.y, z, attr);
    }
    if (!good) {
      // Steps leave out the bad point's half-way extent on either side.
      pen.down = false;
      pen.x = xv;
      continue;
    }
    if (psym == kHistogram) {
      if (pen.down) {
        step_line(mid, pen.y, mid, yv, z, attr);
        step_line(mid, yv, xv, yv, z, attr);
        pen.at_x = xv;
      } else {
        pen.at_x = mid;
      }
      pen.at_y = yv;
    } else {
      JIX_GR_POINT p = data_point(xv, yv, z);
      if (psym != 0) JIX_PlotSymbol(&p, static_cast<int>(psym), size, JIX_COORD_DATA, 1, &attr, nullptr);
      if (psym <= 0 && pen.down) {
        JIX_GR_POINT from = data_point(pen.x, pen.y, z);
        JIX_GrDrawLine(&from, &p, &attr, JIX_COORD_DATA, 1);
      }
    }
    pen.x = xv;
    pen.y = yv;
    pen.down = true;
  }
}

}  // extern "C"
