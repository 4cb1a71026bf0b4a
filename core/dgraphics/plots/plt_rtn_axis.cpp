// Axis drawing of the plotting routines: one scaled axis of the working
// state at one of eight positions, with its line, major ticks (or grid
// lines), minor ticks, tick labels and title; the box axis opposite it; and
// the further label levels of a date axis, stacked outward.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "dgraphics/plots/text.hpp"
#include "ograph/atoms/axis/gaxis.hpp"

namespace jix {
namespace {

// What a position code draws: the drawn axis, the axis across it, the
// corner indices (0 lower, 1 upper window end) of x, y and z at the two
// ends, and the direction the ticks point in.
struct Placement {
  int along, across;
  int from[3], to[3];
  int sign;
};

constexpr Placement kPlacement[8] = {
    {0, 1, {0, 0, 0}, {1, 0, 0}, 1},  {1, 0, {0, 0, 0}, {0, 1, 0}, 1},  {0, 1, {0, 1, 0}, {1, 1, 0}, -1},
    {1, 0, {1, 0, 0}, {1, 1, 0}, -1}, {2, 0, {1, 0, 0}, {1, 0, 1}, -1}, {2, 0, {0, 0, 0}, {0, 0, 1}, 1},
    {2, 0, {0, 1, 0}, {0, 1, 1}, 1},  {2, 0, {1, 1, 0}, {1, 1, 1}, -1},
};

// Placement constants in character measures, by position code; index 1 of
// the pairs is the layout-2 row.
constexpr double kLabelAlign[2][8] = {{0.5, 1.0, 0.5, 0.0, 0.0, 1.0, 1.0, 0.0}, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr double kLabelOrient[2][8] = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 90, 0, 90, 90, 90, 90, 90}};
constexpr double kLabelOffset[2][8] = {{-1.5, -0.5, 0.5, 0.5, 0.5, -0.5, -0.5, 0.5},
                                       {-1.5, -0.5, 0.5, 1.5, 1.5, -0.5, -0.5, 1.5}};
constexpr double kBoxOffset[8] = {-0.5, -1.5, 1.5, 0.5, 0.5, -1.5, -1.5, 0.5};
constexpr double kTitleOffset[2][8] = {{-1.3, -1.5, 1.0, 1.7, 1.0, -1.0, -1.0, 1.0},
                                       {-1.5, -0.5, 0.5, 1.5, 1.5, -0.5, -0.5, 1.5}};
constexpr double kWidthFactor[2][8] = {{0, -1, 0, 0, 0, -1, -1, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr double kTitleOrient[8] = {0, 90, 0, 90, 90, 90, 90, 90};
constexpr double kNextOffset[2][8] = {{-0.5, -0.5, 1.5, 0.5, 0.5, -0.5, -0.5, 0.5}, {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr double kLimitSlack = 5e-5;
constexpr double kMinorGridFraction = 0.015;
constexpr double kLogMinorFloor = -6;

const char *const kTickUnitsKeyword[3] = {"XTICKUNITS", "YTICKUNITS", "ZTICKUNITS"};

// A point in normal coordinates, indexed by axis.
struct Normal {
  double v[3];
};

// The drawing of one axis: the placement, the attribute record, the
// character measures and the two ends.
class AxisPainter {
 public:
  AxisPainter(JIX_AXIS &axis, int position) : axis_(axis), pos_(position), p_(kPlacement[position]) {
    JIX_PLOT_STATE &s = plot_state();
    attr_ = s.attr;
    attr_.clip = nullptr;
    if (axis_.charsize <= 0) axis_.charsize = 1.0f;
    size_ = s.plot.charsize * axis_.charsize;
    const JIX_DEVICE &d = gr_device_view();
    wx_ = d.x_ch_size * size_ / d.x_vsize;
    hy_ = d.y_ch_size * size_ / d.y_vsize;
    hx_ = d.y_ch_size * size_ / d.x_vsize;
    wy_ = d.x_ch_size * size_ / d.y_vsize;
    angle_text_ = (d.flags & JIX_D_ANGLE_TEXT) != 0;
    for (int a = 0; a < 3; ++a) {
      from_.v[a] = s.axis[a].window[p_.from[a]];
      to_.v[a] = s.axis[a].window[p_.to[a]];
    }
  }

  int along() const { return p_.along; }
  int across() const { return p_.across; }
  int sign() const { return p_.sign; }
  const Normal &from() const { return from_; }
  const Normal &to() const { return to_; }
  double wx() const { return wx_; }
  double hy() const { return hy_; }

  void shift(double offset) {
    from_.v[p_.across] += offset;
    to_.v[p_.across] += offset;
  }

  // One character measure across the axis, turned or plain.
  double measure(bool turned) const {
    if (p_.across == 0) return turned ? hx_ : wx_;
    return turned ? wy_ : hy_;
  }

  // The point at `along` on the axis, moved `across` from it.
  Normal at(double along, double across) const {
    Normal n = from_;
    n.v[p_.along] = along;
    n.v[p_.across] += across;
    return n;
  }

  void line(const Normal &a, const Normal &b, JIX_LONG style) {
    attr_.thick = axis_.thick;
    attr_.linestyle = style;
    JIX_GR_POINT pa{}, pb{};
    pa.d = {a.v[0], a.v[1], a.v[2], 1.0};
    pb.d = {b.v[0], b.v[1], b.v[2], 1.0};
    JIX_GrDrawLine(&pa, &pb, &attr_, JIX_COORD_NORMAL, 1);
  }

  // A line across the axis at `along`, from `a` to `b` away from it.
  void across_line(double along, double a, double b, JIX_LONG style) { line(at(along, a), at(along, b), style); }

  // Draws text; its width in normal units.
  double text(const Normal &n, const JIX_STRING &s, double orientation, double alignment) {
    if (s.slen <= 0) return 0;
    JIX_PLOT_STATE &st = plot_state();
    attr_.thick = st.plot.charthick;
    attr_.linestyle = 0;
    JIX_GR_TEXT_ATTR t{};
    t.font = st.plot.font;
    t.text_axes = pos_ >= 4 ? 1 : 0;
    t.size = size_;
    t.orientation = static_cast<float>(orientation);
    t.alignment = static_cast<float>(alignment);
    JIX_GR_POINT pt{};
    pt.f = {static_cast<float>(n.v[0]), static_cast<float>(n.v[1]), static_cast<float>(n.v[2]), 1.0f};
    std::string copy(s.s, static_cast<size_t>(s.slen));
    return JIX_GraphText(&pt, &attr_, &t, copy.data());
  }

  bool angle_text() const { return angle_text_; }

 private:
  JIX_AXIS &axis_;
  int pos_;
  Placement p_;
  JIX_GR_ATTR attr_;
  double size_, wx_, hy_, hx_, wy_;
  bool angle_text_;
  Normal from_, to_;
};

// The normal position of a tick value.
double tick_position(const JIX_AXIS &axis, double v) {
  if (axis.type == 1) {
    if (v == 0) v = FLT_MIN;
    v = std::log10(v);
  }
  return axis.s[0] + axis.s[1] * v;
}

// The minor ticks of one interval of width step from start, MINOR - 1 of
// them evenly spaced, kept strictly inside the limits.
// The minor count held where its ticks would come closer than an eighth of
// a device unit: they then meet on every unit of the interval (span_units
// long) many times over already, so a count of a thousand million draws
// what a few thousand do. 0 for a span that is not a number (whose ticks
// fall nowhere).
int held_minor(int minor, double span_units) {
  if (!std::isfinite(span_units)) return 0;
  const double most = std::ceil(8 * std::fabs(span_units)) + 1;
  return most < minor ? static_cast<int>(most) : minor;
}

// The length of one normal unit in device units, along the longer side of
// the device (an axis is never longer).
double normal_units() {
  const JIX_DEVICE &d = gr_device_view();
  return std::max<double>(d.x_vsize, d.y_vsize);
}

template <class Draw> void even_minor(double start, double step, int minor, double lo, double hi, Draw &&draw) {
  if (step == 0) return;
  minor = held_minor(minor, step * normal_units());
  for (int k = 1; k < minor; ++k) {
    const double q = start + step * k / minor;
    if (q > lo && q < hi) draw(q);
  }
}

// The minor ticks of a logarithmic axis between data values a and b (log10
// la and lb), evenly spaced in data values.
template <class Draw>
void log_minor(const JIX_AXIS &axis, double la, double lb, int minor, double lo, double hi, Draw &&draw) {
  if (la == lb) return;
  const double a = std::pow(10.0, la), b = std::pow(10.0, lb);
  // Held by the spacing at the lower end, where the ticks lie furthest
  // apart.
  minor = held_minor(minor, a > 0 ? normal_units() * axis.s[1] * (b - a) / (a * std::log(10.0)) : 0.0);
  for (int k = 1; k < minor; ++k) {
    const double v = a + (b - a) * k / minor;
    const double q = axis.s[0] + axis.s[1] * (v > 0 ? std::log10(v) : kLogMinorFloor);
    if (q > lo && q < hi) draw(q);
  }
}

}  // namespace

UCHAR axis_tick_unit(const JIX_AXIS &axis, int axis_index, int level, bool report) {
  const JIX_STRING &t = axis.tickunits[level];
  if (t.slen <= 0) return 0;
  const std::string text(t.s, static_cast<size_t>(t.slen));
  UCHAR code = 0;
  if (!JIX_igAxisParseTickUnits(text.c_str(), &code)) {
    if (report) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, kTickUnitsKeyword[axis_index]);
    return 0;
  }
  return code;
}

void axis_draw_further_levels(JIX_AXIS *axis, int axis_index, int position, short levels, float *offset) {
  for (short level = 1; level < levels; ++level) {
    const UCHAR unit = axis_tick_unit(*axis, axis_index, level);
    axis->ticks = 0;
    axis->tickv[0] = axis->tickv[1] = 0;
    axis->style |= 1;
    axis->tickinterval = 0;
    // The previous level's labels are not names given by the program.
    for (JIX_STRING &name : axis->tickname) name = JIX_STRING{};
    JIX_AxisScale(axis, axis_index, 1, level, 1, unit);
    JIX_AxisDraw(axis, position, 1, level, level == levels - 1, offset, unit);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_AxisDraw(JIX_AXIS *axis_in, int position, int primary, short level, int last_level, float *offset,
                  UCHAR unit) {
  JIX_AXIS &axis = *axis_in;
  JIX_PLOT_STATE &s = plot_state();
  AxisPainter paint(axis, position);
  const int layout = axis.ticklayout >= 0 && axis.ticklayout <= 2 ? static_cast<int>(axis.ticklayout) : 0;
  const int row = layout == 2 ? 1 : 0;
  const int sign = paint.sign();
  const int al = paint.along();

  const double offset_in = offset ? *offset : 0;
  if (offset_in != 0) paint.shift(offset_in);
  const double lo_lim = paint.from().v[al] - kLimitSlack;
  const double hi_lim = paint.to().v[al] + kLimitSlack;
  Normal mid;
  for (int a = 0; a < 3; ++a) mid.v[a] = (paint.from().v[a] + paint.to().v[a]) / 2;

  // Tick lengths.
  const double t = axis.ticklen != 0 ? axis.ticklen : s.plot.ticklen;
  const JIX_AXIS &across = s.axis[paint.across()];
  double span = across.window[1] - across.window[0];
  if (span == 0) {
    const JIX_AXIS &sys = gr_axis(paint.across());
    span = sys.window[1] - sys.window[0];
  }
  const double major = sign * span * t;
  const double minor_len = t < 0.3 ? major / 2 : kMinorGridFraction * span * sign;

  if (layout != 1) paint.line(paint.from(), paint.to(), 0);

  // Where the labels go across the axis.
  const double label_orient = kLabelOrient[row][position];
  const bool turned = label_orient != 0;
  const double unit_across = paint.measure(turned);
  double lo = kLabelOffset[row][position] * unit_across;
  const bool outside = sign * kLabelOffset[0][position] * t >= 0;
  if (outside) lo -= sign * std::fabs(major);
  const double box = layout == 2 ? kBoxOffset[position] * unit_across : 0;

  // Tick positions.
  const int n = std::max<int>(0, std::min<int>(static_cast<int>(axis.ticks), 59));
  double p[61];
  for (int i = 0; i <= n; ++i) p[i] = tick_position(axis, axis.tickv[i]);
  if (n == 0) p[1] = p[0];
  auto inside_limits = [&](double q) { return q >= lo_lim && q <= hi_lim; };

  // Major ticks and labels.
  double widest = 0;
  bool labelled = false;
  for (int i = 0; i <= n; ++i) {
    if (!inside_limits(p[i])) continue;
    if (layout == 0 || (layout == 2 && !primary)) {
      paint.across_line(p[i], 0, major, axis.gridstyle);
    } else if (layout == 2) {
      if (level == 0) {
        paint.across_line(p[i], 0, major, axis.gridstyle);
        paint.across_line(p[i], outside ? major : 0, lo + box, 0);
      } else {
        paint.across_line(p[i], 0, lo + box, 0);
      }
    }
    if (!primary || axis.tickname[i].slen <= 0 || (layout == 2 && i == n)) continue;
    Normal q = paint.at(p[i], lo);
    if (layout == 2) q.v[al] += 0.5 * paint.wx();
    if (position == 1 || position == 3) {
      const double top = paint.to().v[1] - 0.7 * paint.hy();
      q.v[1] = std::max(paint.from().v[1], std::min(q.v[1] - 0.4 * paint.hy(), top));
    }
    widest = std::max(widest, paint.text(q, axis.tickname[i], label_orient, kLabelAlign[row][position]));
    labelled = true;
  }

  // A date axis that shows no tick label names the date where it starts.
  if (primary && !labelled && unit >= JIX_AXIS_UNIT_TIME && unit <= JIX_AXIS_UNIT_YEARS &&
      axis.tickname[0].slen > 0) {
    double value = (axis.window[0] - axis.s[0]) / axis.s[1];
    // A scratch slot of its own: the label slots hold the views of the
    // axes' TICKNAME entries.
    JIX_STRING name{}, slot{};
    JIX_AXIS_LABEL_CTX ctx{};
    ctx.dg = {axis.tickformat, &name, &slot, position, axis.type == 1 ? 1 : 0};
    struct SlotScope {
      JIX_STRING &slot;
      ~SlotScope() { JIX_StrDelete(&slot, 1); }
    } scope{slot};
    JIX_AxisFormatTickLabel(1, &value, 0, level, 1, unit, &ctx);
    const double align = turned ? 0.5 : kLabelAlign[0][position];
    widest = std::max(widest, paint.text(paint.at(mid.v[al], lo), name, label_orient, align));
  }

  // The ends of the label box.
  if (primary && layout == 2) {
    for (int e = 0; e < 2; ++e) {
      const double end = axis.window[e];
      double nearest = HUGE_VAL;
      for (int i = 0; i <= n; ++i)
        if (inside_limits(p[i]) && std::fabs(p[i] - end) < std::fabs(nearest - end)) nearest = p[i];
      if (static_cast<float>(nearest) != axis.window[e]) paint.across_line(end, 0, lo + box, 0);
    }
  }

  // Minor ticks.
  const int minor = static_cast<int>(axis.minor);
  if (minor > 0 && level == 0 && layout != 1) {
    auto draw = [&](double q) { paint.across_line(q, 0, minor_len, axis.gridstyle); };
    if (axis.type == 1 && axis.log_minor) {
      double lg[61];
      for (int i = 0; i <= n; ++i) lg[i] = std::log10(axis.tickv[i] != 0 ? axis.tickv[i] : FLT_MIN);
      double first = 0, last = 0;
      if (n == 0) {
        first = last =
            std::max(std::fabs(lg[0] - std::floor(axis.crange[0])), std::fabs(std::ceil(axis.crange[1]) - lg[0]));
      } else {
        first = lg[1] - lg[0];
        last = lg[n] - lg[n - 1];
      }
      log_minor(axis, lg[0] - first, lg[0], minor, lo_lim, hi_lim, draw);
      for (int i = 0; i < n; ++i) log_minor(axis, lg[i], lg[i + 1], minor, lo_lim, hi_lim, draw);
      log_minor(axis, lg[n], lg[n] + last, minor, lo_lim, hi_lim, draw);
    } else {
      const double first = p[1] - p[0];
      const double last = n == 0 ? first : p[n] - p[n - 1];
      even_minor(p[0] - first, first, minor, lo_lim, hi_lim, draw);
      for (int i = 0; i < n; ++i) even_minor(p[i], p[i + 1] - p[i], minor, lo_lim, hi_lim, draw);
      even_minor(p[n], last, minor, lo_lim, hi_lim, draw);
    }
  }

  const double width_factor = kWidthFactor[row][position];
  if (last_level && primary) {
    if (layout == 2) paint.line(paint.at(axis.window[0], lo + box), paint.at(axis.window[1], lo + box), 0);
    if (axis.title.slen > 0) {
      const double title_offset = kTitleOffset[row][position];
      double orient = kTitleOrient[position];
      double shift = lo + title_offset * unit_across + width_factor * widest + box;
      const std::string title(axis.title.s, static_cast<size_t>(axis.title.slen));
      const int breaks = JIX_GrCountLineBreaks(title.c_str(), nullptr);
      if (title_offset < 0 && orient == 90)
        shift -= breaks * paint.measure(true);
      else if (title_offset > 0 && orient == 0)
        shift += breaks * paint.measure(false);
      if (orient != 0 && s.plot.font == 0 && !paint.angle_text()) {
        orient = -90;
        shift -= 0.5 * paint.measure(false);
      }
      paint.text(paint.at(mid.v[al], shift), axis.title, orient, 0.5);
    }
    if (offset) *offset = 0;
    return;
  }
  if (!offset) return;
  double out = offset_in + kNextOffset[row][position] * unit_across + lo + width_factor * widest + box;
  if (!outside && layout != 2) out -= sign * std::fabs(major);
  *offset = static_cast<float>(out);
}

}  // extern "C"
