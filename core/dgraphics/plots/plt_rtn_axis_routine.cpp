// AXIS: one more axis in the coordinate system of the current plot, at a
// chosen point and side, rescaled from its stored range or its RANGE
// keyword; with SAVE its new scaling becomes the current one.
#include <cmath>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "dgraphics/surface/surface.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr JIX_LONG kStyleNoAxis = 4;

// The drawn axis and its position code: YAXIS before ZAXIS before XAXIS.
struct Choice {
  int axis, position;
};

Choice choose_axis(const JIX_PLOT_STATE &s) {
  const JIX_LONG v = s.axis_select;
  if (s.axis_given[1]) return {1, (v & 1) ? 3 : 1};
  if (s.axis_given[2]) return {2, 4 + static_cast<int>(v & 3)};
  return {0, (v & 1) ? 2 : 0};
}

int coord_code(JIX_LONG bits) {
  if (bits & JIX_COORD_NORMAL) return JIX_COORD_NORMAL;
  return (bits & JIX_COORD_DEVICE) ? JIX_COORD_DEVICE : JIX_COORD_DATA;
}

}  // namespace

void pro_axis(int argc, JIX_VPTR argv[], char *argk) {
  JIX_PLOT_STATE &s = plot_state();
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, 0, 1);
  KwFreeScope scope;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc > 0 ? argc : 1));
  const int n_args =
      JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain.data(), JIX_PLOT_KW_AXIS, &scope.kw_free);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, 0, 1);

  // The point the axis passes through, in normal coordinates.
  JIX_GR_POINT at{};
  at.d.x = n_args > 0 ? JIX_DoubleScalar(plain[0]) : 0;
  at.d.y = n_args > 1 ? JIX_DoubleScalar(plain[1]) : 0;
  at.d.z = n_args > 2 ? JIX_DoubleScalar(plain[2]) : s.zvalue;
  at.d.w = 1;
  s.attr.clip = nullptr;
  JIX_GrConvertCoord(&at, coord_code(s.coord_system), &at, JIX_COORD_NORMAL, 1, &s.attr);
  const double normal[3] = {at.d.x, at.d.y, at.d.z};

  if (s.plot.charsize <= 0) s.plot.charsize = 1.0f;
  if (s.plot.multi[1] > 2 || s.plot.multi[2] > 2) s.plot.charsize /= 2;

  const Choice c = choose_axis(s);
  if (n_args > 0)
    for (int a = 0; a < 3; ++a)
      if (a != c.axis) s.axis[a].window[0] = s.axis[a].window[1] = static_cast<float>(normal[a]);

  JIX_AXIS &axis = s.axis[c.axis];
  if (axis.range[0] != axis.range[1]) {
    axis.crange[0] = axis.range[0];
    axis.crange[1] = axis.range[1];
  } else if (axis.type == 1) {
    for (double &v : axis.crange) v = std::pow(10.0, v);
  }

  short levels = 1;
  int has_units = 0;
  JIX_AxisTickUnitLevels(&axis, c.axis, 1, &levels, &has_units);
  const UCHAR unit = axis_tick_unit(axis, c.axis, 0);
  JIX_AxisScale(&axis, c.axis, 1, 0, has_units, unit);

  if (!(axis.style & kStyleNoAxis)) {
    float offset = 0;
    JIX_AxisDraw(&axis, c.position, 1, 0, levels == 1, &offset, unit);
    axis_draw_further_levels(&axis, c.axis, c.position, levels, &offset);
  }

  if (s.surface_flags & JIX_SURFACE_SAVE) {
    for (int a = 0; a < 3; ++a)
      if (a != c.axis)
        for (int e = 0; e < 2; ++e) s.axis[a].window[e] = gr_axis(a).window[e];
    JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, 0, 1);
  }
}

}  // namespace jix
