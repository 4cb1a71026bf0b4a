// The span writer of software polygon fills and of region fills.
//
// Solid and line fills draw each span as one vector through the draw slot
// the caller put in the fill record: rotated back when the fill's lines are
// angled, every other span from right to left, and on a pen device joined
// to the end of the span before so that the pen stays down. Pattern fills
// write each span, clamped to the device, as rows of pattern bytes through
// the pixels slot, in pieces of at most one row buffer.
#include "dgraphics/raster/fill_span.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"

namespace jix {
namespace {

// The largest pattern row handed to the pixels slot at once.
constexpr int kRowBuffer = 1200;

// Module state of the line writer: the direction toggle (flips on every
// span, across fills) and, for pen joining, whether a span of the current
// fill has been drawn and where it ended.
bool g_reverse = false;
bool g_have_last = false;
JIX_GR_POINT g_last_end{};

// A span of solid or line fill from (x_left, y) to (x_right, y).
void write_line_span(int x_left, int x_right, int y, float z_left, float z_right, JIX_GR_POLY_ATTR *poly) {
  auto draw = reinterpret_cast<JIX_D_DRAW>(poly->func);
  if (!draw) return;
  int xl = x_left, yl = y, xr = x_right, yr = y;
  if (poly->style == JIX_GR_FILL_LINES && poly->fill.lines.a.angle != 0.0f) {
    float c = poly->geom.dir.cos, s = poly->geom.dir.sin;
    gr_fill_rotate(x_left, y, c, -s, &xl, &yl);
    gr_fill_rotate(x_right, y, c, -s, &xr, &yr);
  }
  JIX_GR_POINT left = gr_idevice_point(xl, yl, z_left), right = gr_idevice_point(xr, yr, z_right);
  JIX_GR_POINT *from = &left, *to = &right;
  if (g_reverse) std::swap(from, to);
  g_reverse = !g_reverse;
  if (poly->style == JIX_GR_FILL_SOLID && (gr_device_view().flags & JIX_D_PEN)) {
    if (g_have_last) {
      JIX_GR_POINT join_from = g_last_end, join_to = *from;
      draw(&join_from, &join_to, poly->attr);
    }
    g_have_last = true;
    g_last_end = *to;
  }
  draw(from, to, poly->attr);
}

// A span of pattern fill: nothing off the device's lines; clamped to its
// columns; pixel i of the span is the pattern byte of row y mod height and
// column (left + i) mod width.
void write_pattern_span(int64_t x_left, int64_t x_right, int64_t y, JIX_GR_POLY_ATTR *poly) {
  auto pixels = reinterpret_cast<JIX_D_PIXELS>(poly->func);
  const JIX_DEVICE &dev = gr_device_view();
  JIX_LONG w = poly->geom.size.width, h = poly->geom.size.height;
  if (!pixels || !poly->fill.pattern || w <= 0 || h <= 0) return;
  if (y < 0 || y >= dev.y_size) return;
  int64_t left = std::max<int64_t>(x_left, 0), right = std::min<int64_t>(x_right, int64_t{dev.x_size} - 1);
  if (left > right) return;
  const UCHAR *pattern_row = poly->fill.pattern + (y % h) * int64_t{w};
  std::array<UCHAR, kRowBuffer> row;
  for (int64_t at = left; at <= right; at += kRowBuffer) {
    int count = static_cast<int>(std::min<int64_t>(right - at + 1, kRowBuffer));
    for (int i = 0; i < count; ++i) row[i] = pattern_row[(at + i) % w];
    JIX_GR_TV_ATTR tv{};
    tv.xsize = count;
    tv.ysize = 1;
    tv.true_ = 0;
    tv.pixel_stride = 1;
    tv.line_stride = count;
    tv.temporary = 0;
    tv.words = 1;
    pixels(row.data(), static_cast<int>(at), static_cast<int>(y), count, 1, 1, &tv);
  }
}

int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

int gr_fill_round(double v) {
  constexpr double kLimit = 2147000064.0;
  if (!(v >= -kLimit)) return std::isnan(v) ? 0 : -static_cast<int>(kLimit);
  if (v > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(std::round(v));
}

void gr_fill_rotate(int x, int y, float cos, float sin, int *out_x, int *out_y) {
  double c = cos, s = sin;
  *out_x = gr_fill_round(x * c + y * s);
  *out_y = gr_fill_round(y * c - x * s);
}

void gr_fill_span_begin() { g_have_last = false; }

void gr_fill_span(int x_left, int x_right, int y, void *data) {
  auto *poly = static_cast<JIX_GR_POLY_ATTR *>(data);
  switch (poly->style) {
    case JIX_GR_FILL_SOLID:
    case JIX_GR_FILL_LINES: write_line_span(x_left, x_right, y, 0.0f, 0.0f, poly); break;
    case JIX_GR_FILL_PATTERN: write_pattern_span(x_left, x_right, y, poly); break;
    default: break;
  }
}

}  // namespace jix

extern "C" int JIX_GrRoiSpanCallback(int64_t x_left, int64_t x_right, float z_left, float z_right, int64_t y,
                                     JIX_GR_POLY_ATTR *poly, int status) {
  if (status == -1) return -1;
  if (!poly) return 0;
  switch (poly->style) {
    case JIX_GR_FILL_SOLID:
    case JIX_GR_FILL_LINES:
      jix::write_line_span(jix::clamp_int(x_left), jix::clamp_int(x_right), jix::clamp_int(y), z_left, z_right,
                           poly);
      break;
    case JIX_GR_FILL_PATTERN: jix::write_pattern_span(x_left, x_right, y, poly); break;
    default: break;
  }
  return 0;
}
