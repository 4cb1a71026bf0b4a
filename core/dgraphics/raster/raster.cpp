// Lines and polygon fills on a software raster.
//
// Thin lines are Bresenham walks between end points pulled into the raster;
// thick lines are quadrilaterals (and hexagonal end caps) handed to a fill
// function, the raster's own or a depth device's. The five dashed line
// styles keep one shared state that goes on from one line to the next, so
// the dashes of a polyline run on across its vertices. Polygon fills run
// the scan converter with a solid or a pattern span writer, each span
// written a byte at a time.
#include "dgraphics/raster/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dgraphics/graphics.hpp"
#include "dgraphics/raster/polyfill.hpp"

namespace jix {
namespace {

// ---- Line styles ----------------------------------------------------------

constexpr int kStyleLengths = 20;

// One dashed style: its on and off lengths (ended by 0) and where the pen is
// in them. A thin line counts whole pixels in remaining; a thick line
// measures remaining_length along the line.
struct LineStyle {
  int32_t next;      // index of the next length to load
  int32_t pen_down;  // 1 while the pen draws
  int32_t remaining;
  float remaining_length;
  int32_t lengths[kStyleLengths];
};

constexpr LineStyle make_style(std::initializer_list<int32_t> lengths) {
  LineStyle s{1, 1, *lengths.begin(), static_cast<float>(*lengths.begin()), {}};
  int i = 0;
  for (int32_t len : lengths) s.lengths[i++] = len;
  return s;
}

// Dotted, dashed, dash dot, dash dot dot dot, long dashes.
LineStyle g_styles[] = {
    make_style({1, 4}),  make_style({7, 7}), make_style({7, 3, 1, 3}), make_style({9, 3, 1, 3, 1, 3, 1, 3}),
    make_style({13, 7}),
};
constexpr int kStyleCount = sizeof(g_styles) / sizeof(g_styles[0]);

// The style of an attribute record's line style; null for a solid line.
LineStyle *style_of(JIX_LONG linestyle) {
  if (linestyle <= 0) return nullptr;
  return &g_styles[std::min<JIX_LONG>(linestyle, kStyleCount) - 1];
}

// Flips the pen and returns the next length times the scale's magnitude. A
// scale of 0 counts as 1, so that every length is at least one pixel and a
// walk always moves on.
int32_t style_advance(LineStyle &s, int dash_scale) {
  s.pen_down = !s.pen_down;
  int32_t len = s.lengths[s.next++];
  if (len == 0) {
    len = s.lengths[0];
    s.next = 1;
  }
  const int64_t scale = std::max<int64_t>(1, std::llabs(dash_scale));
  return static_cast<int32_t>(std::min<int64_t>(len * scale, INT32_MAX));
}

// ---- Pixels and spans ------------------------------------------------------

// The raster and fill record of the fill in progress.
JIX_RASTER *g_raster = nullptr;
JIX_GR_POLY_ATTR *g_poly = nullptr;

void put_pixel(const JIX_RASTER &r, int x, int y, bool on) {
  UCHAR *row = raster_row(r, y);
  if (r.flags & JIX_RASTER_BYTES) {
    row[x] = on ? 255 : 0;
  } else if (on) {
    row[x >> 3] |= r.bit_mask[x & 7];
  } else {
    row[x >> 3] &= static_cast<UCHAR>(~r.bit_mask[x & 7]);
  }
}

// Calls f(byte, mask) for each byte of a 1-bit row that x_left .. x_right
// touches, mask holding the bits of the span's pixels in that byte, and
// pick(x) choosing which of them go in.
template <class Pick, class F> void for_span_bytes(const JIX_RASTER &r, int x_left, int x_right, Pick pick, F f) {
  for (int b = x_left >> 3; b <= x_right >> 3; ++b) {
    UCHAR mask = 0;
    for (int x = std::max(x_left, b * 8), last = std::min(x_right, b * 8 + 7); x <= last; ++x)
      if (pick(x)) mask |= r.bit_mask[x & 7];
    f(b, mask);
  }
}

bool span_kept(const JIX_RASTER &r, int x_left, int x_right, int y) {
  return x_left >= 0 && x_right < r.width && y >= 0 && y < r.height && x_left <= x_right;
}

bool poly_on(const JIX_GR_POLY_ATTR *poly) { return poly && poly->attr && poly->attr->color != 0; }

void solid_span(int x_left, int x_right, int y, void *data) {
  const JIX_RASTER &r = *static_cast<const JIX_RASTER *>(data);
  if (!span_kept(r, x_left, x_right, y)) return;
  const bool on = poly_on(g_poly);
  UCHAR *row = raster_row(r, y);
  if (r.flags & JIX_RASTER_BYTES) {
    std::fill(row + x_left, row + x_right + 1, on ? 255 : 0);
    return;
  }
  for_span_bytes(
      r, x_left, x_right, [](int) { return true; },
      [&](int b, UCHAR mask) { row[b] = on ? (row[b] | mask) : (row[b] & static_cast<UCHAR>(~mask)); });
}

void pattern_span(int x_left, int x_right, int y, void *data) {
  const JIX_RASTER &r = *static_cast<const JIX_RASTER *>(data);
  if (!span_kept(r, x_left, x_right, y) || !g_poly) return;
  const JIX_LONG pw = g_poly->geom.size.width, ph = g_poly->geom.size.height;
  if (!g_poly->fill.pattern || pw <= 0 || ph <= 0) return;
  const UCHAR *pattern_row = g_poly->fill.pattern + static_cast<int64_t>(y % ph) * pw;
  const auto pick = [&](int x) { return pattern_row[x % pw] != 0; };
  UCHAR *row = raster_row(r, y);
  if (r.flags & JIX_RASTER_BYTES) {
    for (int x = x_left; x <= x_right; ++x)
      if (pick(x)) row[x] = 255;
    return;
  }
  for_span_bytes(r, x_left, x_right, pick, [&](int b, UCHAR mask) { row[b] |= mask; });
}

// Pulls the vertices into the raster and scan-converts the polygon.
void fill_raster(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly, JIX_RASTER *raster, JIX_POLYFILL_SPAN_FN span) {
  for (int i = 0; i < n; ++i) {
    x[i] = std::clamp<int>(x[i], 0, raster->width - 1);
    y[i] = std::clamp<int>(y[i], 0, raster->height - 1);
  }
  g_raster = raster;
  g_poly = poly;
  JIX_PolyfillScan(x, y, n, 1, span, raster);
}

// The fill function of thick lines on a raster: solid, into the current one.
void fill_current_solid(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  fill_raster(x, y, n, poly, g_raster, solid_span);
}

// ---- Lines -----------------------------------------------------------------

void draw_thin(const JIX_GR_POINT &from, const JIX_GR_POINT &to, const JIX_GR_ATTR &attr, const JIX_RASTER &r) {
  int x = std::clamp<int>(from.i.x, 0, r.width - 1), y = std::clamp<int>(from.i.y, 0, r.height - 1);
  const int x1 = std::clamp<int>(to.i.x, 0, r.width - 1), y1 = std::clamp<int>(to.i.y, 0, r.height - 1);
  const int step_x = x1 < x ? -1 : 1, step_y = y1 < y ? -1 : 1;
  const int64_t dx = std::abs(x1 - x), dy = std::abs(y1 - y);
  const bool x_major = dx >= dy;
  const int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int64_t error = 2 * minor - major;
  LineStyle *style = style_of(attr.linestyle);
  const bool on = attr.color != 0;
  for (int64_t i = 0; i <= major; ++i) {
    if (!style || style->pen_down) put_pixel(r, x, y, on);
    if (style && --style->remaining <= 0) style->remaining = style_advance(*style, r.dash_scale);
    int &major_c = x_major ? x : y, &minor_c = x_major ? y : x;
    major_c += x_major ? step_x : step_y;
    if (error >= 0) {
      minor_c += x_major ? step_y : step_x;
      error += 2 * minor - 2 * major;
    } else {
      error += 2 * minor;
    }
  }
}

// A vertex coordinate of a thick line: truncated toward zero, within the
// range of integer device units.
int vertex_coord(double v) {
  constexpr double kLimit = 2147000064.0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The record thick lines fill with, and its attribute record.
JIX_GR_ATTR g_thick_attr{};
JIX_GR_POLY_ATTR g_thick_poly{};

// One polygon of a thick line (a quadrilateral or a cap), with the depth of
// each vertex.
struct ThickPolygon {
  int x[6], y[6];
  float z[6];
  int n = 0;
  void add(double px, double py, float pz) {
    x[n] = vertex_coord(px);
    y[n] = vertex_coord(py);
    z[n] = pz;
    ++n;
  }
};

void fill_thick(ThickPolygon &p, JIX_D_POLYFILL fill, bool depth) {
  g_thick_poly.z = depth ? p.z : nullptr;
  g_thick_poly.z_double = 0;
  fill(p.x, p.y, p.n, &g_thick_poly);
}

// The widest half width a thick line into a w by h target needs: every
// pixel of the target lies within its diagonal (and the ends' distance from
// it) of either end, so the band and the caps (whose inner radius is above
// 0.85 of the half width) cover the same pixels with this as with any
// larger width; a larger one only makes a fill that walks its polygon's
// lines walk further.
double widest_half(const JIX_GR_POINT &from, const JIX_GR_POINT &to, double w, double h) {
  const auto off = [w, h](const JIX_GR_POINT &p) {
    const double x = p.i.x, y = p.i.y;
    return std::hypot(std::max({0.0, -x, x - w}), std::max({0.0, -y, y - h}));
  };
  return 2 * (std::hypot(w, h) + std::max(off(from), off(to))) + 2;
}

// A thick line as fill_thick polygons, of half width at most widest.
void draw_thick(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, JIX_D_POLYFILL fill, int dash_scale,
                double widest) {
  if (!fill) fill = JIX_PolyfillSoftware;
  g_thick_attr.color = attr->color;
  g_thick_attr.channel = attr->channel;
  g_thick_poly.style = JIX_GR_FILL_SOLID;
  g_thick_poly.attr = &g_thick_attr;

  const float dx = static_cast<float>(to->i.x) - static_cast<float>(from->i.x);
  const float dy = static_cast<float>(to->i.y) - static_cast<float>(from->i.y);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;
  const float ux = dx / len, uy = dy / len;
  const float half = static_cast<float>(std::min<double>((attr->thick - 1) / 2, widest));
  const float along_x = half * ux, along_y = half * uy;     // d: half the width along the line
  const float across_x = -half * uy, across_y = half * ux;  // n: half the width across it
  const bool depth = (gr_device_view().flags & JIX_D_DEPTH) != 0;
  const float dz = depth ? (to->i.z - from->i.z) / len : 0.0f;
  LineStyle *style = style_of(attr->linestyle);
  const bool caps = attr->thick > 6.0f && dash_scale < 0;
  bool capped_start = false;

  // The walk in double, so that short dashes move it on along a long line.
  double px = from->i.x, py = from->i.y, left = len;
  float pz = from->i.z;
  while (left > 0) {
    double piece = left;
    if (style) {
      if (style->remaining_length <= left) {
        piece = style->remaining_length;
        style->remaining_length = 0;
      } else {
        style->remaining_length -= static_cast<float>(left);
      }
    }
    const double qx = px + piece * ux, qy = py + piece * uy;
    const float qz = pz + static_cast<float>(piece) * dz;
    const bool ends_line = left - piece <= 0;
    if (!style || style->pen_down) {
      ThickPolygon quad;
      quad.add(px + across_x, py + across_y, pz);
      quad.add(px - across_x, py - across_y, pz);
      quad.add(qx - across_x, qy - across_y, qz);
      quad.add(qx + across_x, qy + across_y, qz);
      fill_thick(quad, fill, depth);
      if (caps && !capped_start) {
        ThickPolygon cap;
        cap.add(px + across_x, py + across_y, pz);
        cap.add(px + along_x + 0.4 * across_x, py + along_y + 0.4 * across_y, pz);
        cap.add(px + along_x - 0.4 * across_x, py + along_y - 0.4 * across_y, pz);
        cap.add(px - across_x, py - across_y, pz);
        cap.add(px - along_x - 0.4 * across_x, py - along_y - 0.4 * across_y, pz);
        cap.add(px - along_x + 0.4 * across_x, py - along_y + 0.4 * across_y, pz);
        fill_thick(cap, fill, depth);
      }
      capped_start = true;
      if (caps && ends_line) {
        ThickPolygon cap;
        cap.add(qx - across_x, qy - across_y, qz);
        cap.add(qx - along_x - 0.4 * across_x, qy - along_y - 0.4 * across_y, qz);
        cap.add(qx - along_x + 0.4 * across_x, qy - along_y + 0.4 * across_y, qz);
        cap.add(qx + across_x, qy + across_y, qz);
        cap.add(qx + along_x + 0.4 * across_x, qy + along_y + 0.4 * across_y, qz);
        cap.add(qx + along_x - 0.4 * across_x, qy + along_y - 0.4 * across_y, qz);
        fill_thick(cap, fill, depth);
      }
    }
    if (style && style->remaining_length <= 0)
      style->remaining_length = static_cast<float>(style_advance(*style, dash_scale));
    px = qx;
    py = qy;
    pz = qz;
    left -= piece;
  }
}

}  // namespace
}  // namespace jix

extern "C" {

void JIX_RasterDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, JIX_RASTER *raster) {
  if (!jix::raster_usable(*raster)) return;
  if (attr->thick > 1.0f) {
    jix::g_raster = raster;
    // The raster's fill pulls the vertices into it: any width costs the
    // same, and is left as it is.
    jix::draw_thick(from, to, attr, jix::fill_current_solid, raster->dash_scale, INFINITY);
    return;
  }
  jix::draw_thin(*from, *to, *attr, *raster);
}

void JIX_RasterDrawThick(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, JIX_D_POLYFILL fill,
                         int dash_scale) {
  const JIX_DEVICE &d = jix::gr_device_view();
  jix::draw_thick(from, to, attr, fill, dash_scale, jix::widest_half(*from, *to, d.x_size, d.y_size));
}

void JIX_RasterPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly, JIX_RASTER *raster) {
  if (!jix::raster_usable(*raster)) return;
  jix::fill_raster(x, y, n, poly, raster, poly->style == JIX_GR_FILL_PATTERN ? jix::pattern_span : jix::solid_span);
}

}  // extern "C"
