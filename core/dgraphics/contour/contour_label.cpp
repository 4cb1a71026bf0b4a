// Contour labels and downhill ticks: the level labels of a CONTOUR call
// (their texts and widths, set up once per call), and the drawing of one
// path with its labels written into gaps cut into the line and, with
// DOWNHILL, short ticks on the side of the lower values.
//
// Positions along a path are fractional indices: t = i + f is the point f
// of the way from point i to point i + 1. The path's points are in normal
// coordinates; arc lengths are kept in float.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "math/nr_driv.hpp"
#include "ograph/atoms/axis/gaxis.hpp"

namespace jix {
namespace {

constexpr float kDefaultLabelSize = 0.85f;
// The positions of successive labels along their pieces.
constexpr float kCyclePositions[3] = {0.4f, 0.5f, 0.6f};
// A second label of a path keeps this squared distance from the first.
constexpr float kLabelSpacing2 = 0.04f;
// Arc length skipped after a label before the next candidate.
constexpr float kLabelSkip = 0.4f;
constexpr float kTickSpacing = 0.05f;
constexpr float kTickLength = 0.01f;
constexpr double kRadToDeg = 57.29577951308232;

bool has_text(const JIX_STRING &s) { return s.slen > 0 && s.s; }

// Point k of the path, in float.
struct Point {
  float x, y;
};
Point point(const JIX_CONTOUR_LABEL_PATH &p, int k) {
  if (p.precision == 1)
    return {static_cast<float>(static_cast<const double *>(p.x)[k]),
            static_cast<float>(static_cast<const double *>(p.y)[k])};
  return {static_cast<const float *>(p.x)[k], static_cast<const float *>(p.y)[k]};
}

Point point_at(float t, const JIX_CONTOUR_LABEL_PATH &p) {
  Point q{};
  JIX_ContourPointAt(t, p.x, p.y, p.n, p.precision, &q.x, &q.y);
  return q;
}

// A point in normal coordinates at the level's height, float form.
JIX_GR_POINT normal_point(Point q) {
  JIX_GR_POINT g{};
  g.f.x = q.x;
  g.f.y = q.y;
  g.f.z = contour_state().level_z;
  g.f.w = 1;
  return g;
}

void draw_segment(Point a, Point b) {
  JIX_GR_POINT from = normal_point(a), to = normal_point(b);
  JIX_GrDrawLine(&from, &to, &contour_state().attr, JIX_COORD_NORMAL, 0);
}

// Whether q lies in the plot window (bounds inclusive).
bool inside_window(Point q) {
  const JIX_PLOT_STATE &s = plot_state();
  return q.x >= s.axis[0].window[0] && q.x <= s.axis[0].window[1] && q.y >= s.axis[1].window[0] &&
         q.y <= s.axis[1].window[1];
}

// The arc lengths of the path: arclen[0] = 0, each next one the length of
// the segment before it added (a segment with an end that did not convert
// counts 0), and the stop value arclen[n] = arclen[n - 1] + 1.
void fill_arclen(const JIX_CONTOUR_LABEL_PATH &p, float *arclen) {
  arclen[0] = 0;
  Point last = point(p, 0);
  for (int k = 1; k < p.n; ++k) {
    const Point q = point(p, k);
    const float dx = q.x - last.x, dy = q.y - last.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(len)) len = 0;
    arclen[k] = arclen[k - 1] + len;
    last = q;
  }
  arclen[p.n] = arclen[p.n - 1] + 1;
}

// The weight of a chord's slope in the straightness test: steeper pieces
// must be straighter to carry a label.
float slope_weight(float dx, float dy) {
  const float slope = dx == 0 ? 1000000.0f : dy / dx;
  if (slope < 0.3f) return 1;
  if (slope < 1) return 2;
  if (slope < 3) return 3;
  return 100;
}

// The widened annotation list: the C_ANNOTATION strings first, the rest
// empty; views of the keyword's strings.
JIX_STRING *annotation_list(JIX_VPTR given, JIX_MEMINT n, nrdrv::Temps &temps) {
  JIX_STRING *list = nrdrv::scratch<JIX_STRING>(n, temps);
  std::fill(list, list + n, JIX_STRING{});
  if (!given) return list;
  JIX_MEMINT count = 0;
  char *data = nullptr;
  JIX_VarGetData(given, &count, &data, 0);
  const auto *texts = reinterpret_cast<const JIX_STRING *>(data);
  std::copy(texts, texts + std::min(count, n), list);
  return list;
}

// The unit of the Z axis's tick labels: its first TICKUNITS word (a bad
// word is reported and ignored), the unit suiting the range for "time".
bool z_tick_unit(const JIX_AXIS &z, UCHAR &unit) {
  unit = 0;
  if (!has_text(z.tickunits[0])) return false;
  const std::string word(z.tickunits[0].s, static_cast<size_t>(z.tickunits[0].slen));
  if (!JIX_igAxisParseTickUnits(word.c_str(), &unit)) {
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "[XYZ]TICKUNITS");
    unit = 0;
    return false;
  }
  if (unit == 1) unit = static_cast<UCHAR>(JIX_igAxisTimeUnitForRange(z.crange));
  return true;
}

}  // namespace
}  // namespace jix

using namespace jix;

void JIX_ContourLabelSetup(nrdrv::Temps &temps) {
  JIX_CONTOUR_STATE &cs = contour_state();
  JIX_PLOT_STATE &s = plot_state();
  const JIX_DEVICE &dev = gr_device_view();
  const JIX_MEMINT n = cs.levels.count;
  if (s.c_charsize <= 0) s.c_charsize = kDefaultLabelSize;
  const float size = s.c_charsize;
  const float char_width = dev.x_vsize ? static_cast<float>(dev.x_ch_size) / static_cast<float>(dev.x_vsize) : 0;
  cs.label_gap = 0.5f * char_width * size;

  JIX_AXIS &z = s.axis[2];
  UCHAR unit = 0;
  const int has_units = z_tick_unit(z, unit) ? 1 : 0;

  // The texts: C_ANNOTATION where given, the other levels' values
  // formatted as Z-axis tick labels into label_text.
  const JIX_STRING *given = annotation_list(s.c_annotation, n, temps);
  JIX_STRING *names = annotation_list(s.c_annotation, n, temps);
  JIX_VPTR texts = nullptr;
  cs.label_text = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &texts));
  temps.own(texts);
  cs.label_format = {z.tickformat, names, cs.label_text, 2, z.type == 1 ? 1 : 0};
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (has_text(given[i])) {
      cs.labels.data[i] = 1;
      cs.any_labels = 1;
    }
  std::vector<double> values(cs.levels.data, cs.levels.data + n);
  JIX_AXIS_LABEL_CTX ctx{};
  ctx.dg = cs.label_format;
  JIX_AxisFormatTickLabel(n, values.data(), 0, 0, has_units, unit, &ctx);
  // A format or a tick function labels every value: the given texts stay.
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (has_text(given[i])) names[i] = given[i];
  cs.annotation.source = s.c_annotation;
  cs.annotation.data = names;
  cs.annotation.count = n;

  cs.text_attr = JIX_GR_TEXT_ATTR{};
  cs.text_attr.font = s.plot.font;
  cs.text_attr.size = -size;
  cs.text_attr.alignment = 0.5f;
  cs.label_width = nrdrv::scratch<float>(n, temps);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    float w = 0;
    if (has_text(names[i])) {
      if (cs.text_attr.font == -1) {
        JIX_GR_POINT at{};
        std::string text(names[i].s, static_cast<size_t>(names[i].slen));
        w = static_cast<float>(JIX_GraphText(&at, &cs.attr, &cs.text_attr, text.data()));
      } else {
        w = static_cast<float>(names[i].slen) * char_width * size;
      }
      w += 2 * cs.label_gap;
    }
    cs.label_width[i] = w;
  }
  cs.text_attr.size = size;
}

extern "C" {

void JIX_ContourPointAt(float t, const void *x, const void *y, int n, int precision, float *px, float *py) {
  const JIX_CONTOUR_LABEL_PATH p{x, y, n, precision, nullptr};
  t = std::clamp(t, 0.0f, static_cast<float>(n - 1));
  const int i = static_cast<int>(t);
  const Point a = point(p, i);
  if (i >= n - 1) {
    *px = a.x;
    *py = a.y;
    return;
  }
  const Point b = point(p, i + 1);
  const float f = t - static_cast<float>(i);
  *px = a.x + f * (b.x - a.x);
  *py = a.y + f * (b.y - a.y);
}

float JIX_ContourFracIndex(const float *arclen, float distance, int after) {
  const float at = distance + arclen[0];
  int i = 0;
  while (i + 1 < after && !(at < arclen[i + 1])) ++i;
  const float span = arclen[i + 1] - arclen[i];
  return static_cast<float>(i) + (span > 0 ? (at - arclen[i]) / span : 0);
}

void JIX_ContourLabelPath(void *x, void *y, int n, int precision) {
  JIX_CONTOUR_STATE &cs = contour_state();
  if (n <= 0) {
    cs.label_cycle = 0;
    return;
  }
  // The path assembly keeps room for the arc lengths of its paths; a piece
  // handed over by the map drawing may be longer.
  std::vector<float> own;
  float *arclen = cs.arclen;
  if (!arclen || n + 1 > cs.path_capacity) {
    own.resize(static_cast<size_t>(n) + 1);
    arclen = own.data();
  }
  const JIX_CONTOUR_LABEL_PATH path{x, y, n, precision, arclen};
  fill_arclen(path, arclen);
  const bool ticks = (cs.options & JIX_CONTOUR_DOWNHILL) != 0;
  const JIX_LONG level = cs.level;
  const bool labelled = cs.labels.count > 0 && cs.labels.data[level % cs.labels.count] &&
                        level < cs.annotation.count && has_text(cs.annotation.data[level]);
  float last = 0;
  if (labelled) {
    const float w = cs.label_width[level];
    int placed = 0;
    Point first{};
    int j = 0;
    while (j < n - 1) {
      if (!cs.on_map && !inside_window(point(path, j))) {
        ++j;
        continue;
      }
      // The candidate piece from j to the first k at least two label widths
      // of arc further, all of it in the window.
      int k = j + 1;
      float d = 0;
      bool usable = true;
      for (; k < n; ++k) {
        if (!cs.on_map && !inside_window(point(path, k))) {
          usable = false;
          break;
        }
        d = arclen[k] - arclen[j];
        if (d >= 2 * w) break;
      }
      if (!usable || k == n) {
        ++j;
        continue;
      }
      const Point pj = point(path, j), pk = point(path, k);
      if (placed) {
        const float ex = pk.x - first.x, ey = pk.y - first.y;
        if (ex * ex + ey * ey < kLabelSpacing2) {
          ++j;
          continue;
        }
      }
      const float dx = pj.x - pk.x, dy = pk.y - pj.y;
      const float chord = std::sqrt(dx * dx + dy * dy);
      if (chord == 0 || (d / chord - 1) * slope_weight(dx, dy) > 0.2f) {
        ++j;
        continue;
      }
      const float f = kCyclePositions[cs.label_cycle];
      const int after = n - j;
      const float centre = static_cast<float>(j) + JIX_ContourFracIndex(arclen + j, f * d, after);
      const float width = JIX_ContourDrawLabel(j, k, centre, path);
      const float start = std::max(0.0f, f * d - width / 2);
      cs.label_cycle = (cs.label_cycle + 1) % 3;
      JIX_ContourDrawPiece(last, static_cast<float>(j) + JIX_ContourFracIndex(arclen + j, start, after), path,
                           ticks);
      if (!placed) first = pj;
      ++placed;
      last = static_cast<float>(j) + JIX_ContourFracIndex(arclen + j, start + width, after);
      float skipped = start;
      int next = k + 1;
      for (; next < n && skipped < kLabelSkip; ++next) skipped += arclen[next] - arclen[next - 1];
      j = next + 1;
    }
  }
  if (static_cast<int>(last) < n) JIX_ContourDrawPiece(last, static_cast<float>(n - 1), path, ticks);
}

}  // extern "C"

float JIX_ContourDrawLabel(int /*j*/, int /*k*/, float t, const JIX_CONTOUR_LABEL_PATH &path) {
  JIX_CONTOUR_STATE &cs = contour_state();
  const JIX_DEVICE &dev = gr_device_view();
  const float xv = static_cast<float>(dev.x_vsize), yv = static_cast<float>(dev.y_vsize);
  const Point p1 = point_at(t + 0.01f, path), p2 = point_at(t - 0.01f, path);
  float dx = xv * (p2.x - p1.x), dy = yv * (p2.y - p1.y);
  // Turned to run left to right; a vertical line to run upwards, so that
  // the label (at 90 degrees) moves towards its own baseline as well.
  if (dx < 0 || (dx == 0 && dy < 0)) {
    dx = -dx;
    dy = -dy;
  }
  const float len = std::sqrt(dx * dx + dy * dy);
  JIX_GR_TEXT_ATTR text_attr = cs.text_attr;
  text_attr.orientation = dx == 0 ? 90.0f : static_cast<float>(std::atan2(dy, dx) * kRadToDeg);
  // Across the line by a quarter character height, so that the text's
  // middle rather than its baseline lies on the line.
  Point at = point_at(t, path);
  if (len > 0) {
    const float h = 0.25f * static_cast<float>(dev.y_ch_size);
    at.x += h / xv * dy / len;
    at.y -= h / yv * dx / len;
  }
  JIX_GR_POINT where = normal_point(at);
  JIX_GR_ATTR attr = cs.attr;
  attr.thick = plot_state().c_charthick;
  attr.linestyle = 0;
  const JIX_STRING &label = cs.annotation.data[cs.level];
  std::string text(label.s, static_cast<size_t>(label.slen));
  const float width = static_cast<float>(JIX_GraphText(&where, &attr, &text_attr, text.data())) + 2 * cs.label_gap;
  cs.label_width[cs.level] = width;
  return width;
}

void JIX_ContourDrawPiece(float a, float b, const JIX_CONTOUR_LABEL_PATH &path, bool ticks) {
  if (b > a) {
    Point last = point_at(a, path);
    for (int i = static_cast<int>(a) + 1; static_cast<float>(i) < b; ++i) {
      const Point q = point_at(static_cast<float>(i), path);
      draw_segment(last, q);
      last = q;
    }
    draw_segment(last, point_at(b, path));
  }
  if (ticks) JIX_ContourDownhillTicks(a, b, path);
}

void JIX_ContourDownhillTicks(float a, float b, const JIX_CONTOUR_LABEL_PATH &path) {
  const JIX_CONTOUR_STATE &cs = contour_state();
  const float *arclen = path.arclen;
  // The lower values lie on the left of the way in grid index space; a
  // mirrored grid, and axes that mirror data into normal coordinates, turn
  // that side over.
  const JIX_PLOT_STATE &ps = plot_state();
  const bool mirrored = !cs.on_map && (ps.axis[0].s[1] < 0) != (ps.axis[1].s[1] < 0);
  const float sign = (cs.flip != 0) != mirrored ? -1.0f : 1.0f;
  const int n = path.n;
  const int ia = std::clamp(static_cast<int>(a), 0, n - 1);
  const int ib = std::clamp(static_cast<int>(b), 0, n - 1);
  float pos = arclen[ia] + (a - static_cast<float>(ia)) * (arclen[ia + 1] - arclen[ia]);
  pos = kTickSpacing * std::ceil(pos / kTickSpacing);
  int i = std::max(1, std::min(ia + 1, n - 1));
  for (; pos < arclen[ib]; pos += kTickSpacing) {
    while (i < n - 1 && !(pos < arclen[i])) ++i;
    const Point p0 = point(path, i - 1), p1 = point(path, i);
    const float span = arclen[i] - arclen[i - 1];
    const float ex = p1.x - p0.x, ey = p1.y - p0.y;
    const float e = std::sqrt(ex * ex + ey * ey);
    if (!(span > 0) || !(e > 0)) continue;
    const float f = (pos - arclen[i - 1]) / span;
    const Point q{p0.x + f * ex, p0.y + f * ey};
    const Point r{q.x - sign * kTickLength * ey / e, q.y + sign * kTickLength * ex / e};
    draw_segment(q, r);
  }
}
