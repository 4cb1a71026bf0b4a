// The raster engine's primitives: pixels, thin and wide lines, rectangle and
// even-odd region fills, block transfers and text output. Lines and fills
// are turned into spans (runs of pixels on one row) which the two-operand
// code combines with the image.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "dgdevices/window/win_raster.hpp"

namespace jix {
namespace {

// Combines pen values with the pixels of one row of an image by a
// two-operand code; the pen is one value or a tile row.
class SpanWriter {
 public:
  SpanWriter(RasterImage &image, int code) : image_(image), code_(code) {
    const uint32_t t = static_cast<uint32_t>(code - 1) & 0xF;
    m3_ = (t & 8) ? ~0u : 0u;
    m2_ = (t & 4) ? ~0u : 0u;
    m1_ = (t & 2) ? ~0u : 0u;
    m0_ = (t & 1) ? ~0u : 0u;
    value_mask_ = image.format() == RasterFormat::kRgb32 ? 0xFFFFFFu : 0xFFu;
  }
  bool noop() const { return code_ == kRop2Nop; }

  // Pixels x0 .. x1 - 1 of row y with the value pen (clipped).
  void span(int y, int x0, int x1, uint32_t pen) {
    if (y < 0 || y >= image_.height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image_.width());
    if (x0 >= x1) return;
    if (image_.format() == RasterFormat::kRgb32)
      run(image_.rgb_row(y), x0, x1, pen);
    else
      run(image_.index_row(y), x0, x1, pen);
    touched_.unite({x0, y, x1, y + 1});
  }
  // The same with the pen taken from a tile row (values resolved already)
  // of width tw, tiled from x = 0.
  void span_tiled(int y, int x0, int x1, const uint32_t *tile, int tw) {
    if (y < 0 || y >= image_.height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image_.width());
    if (x0 >= x1) return;
    if (image_.format() == RasterFormat::kRgb32)
      run_tiled(image_.rgb_row(y), x0, x1, tile, tw);
    else
      run_tiled(image_.index_row(y), x0, x1, tile, tw);
    touched_.unite({x0, y, x1, y + 1});
  }
  void plot(int x, int y, uint32_t pen) { span(y, x, x + 1, pen); }
  ~SpanWriter() { image_.touch(touched_); }

 private:
  uint32_t combine(uint32_t p, uint32_t d) const {
    return ((m3_ & p & d) | (m2_ & p & ~d) | (m1_ & ~p & d) | (m0_ & ~p & ~d)) & value_mask_;
  }
  template <typename T> void run(T *row, int x0, int x1, uint32_t pen) {
    for (int x = x0; x < x1; ++x) row[x] = static_cast<T>(combine(pen, row[x]));
  }
  template <typename T> void run_tiled(T *row, int x0, int x1, const uint32_t *tile, int tw) {
    for (int x = x0; x < x1; ++x) row[x] = static_cast<T>(combine(tile[x % tw], row[x]));
  }

  RasterImage &image_;
  int code_;
  uint32_t m3_, m2_, m1_, m0_, value_mask_;
  RasterRect touched_;
};

// A brush resolved for one image: one value, or the tile's values.
struct ResolvedBrush {
  bool null = false;
  uint32_t value = 0;
  int tw = 0, th = 0;
  std::vector<uint32_t> tile;
};

ResolvedBrush resolve_brush(const RasterContext &dc, const RasterBrush &brush) {
  ResolvedBrush r;
  switch (brush.kind) {
    case RasterBrush::kNull: r.null = true; break;
    case RasterBrush::kSolid: r.value = dc.resolve(brush.color); break;
    case RasterBrush::kPattern:
      r.tw = brush.pattern_width;
      r.th = brush.pattern_height;
      r.tile.resize(brush.pattern.size());
      for (size_t i = 0; i < brush.pattern.size(); ++i) r.tile[i] = dc.resolve(brush.pattern[i]);
      if (r.tw <= 0 || r.th <= 0) r.null = true;
      break;
  }
  return r;
}

void brush_span(SpanWriter &w, const ResolvedBrush &b, int y, int x0, int x1) {
  if (b.null) return;
  if (b.tile.empty()) {
    w.span(y, x0, x1, b.value);
    return;
  }
  const int ty = ((y % b.th) + b.th) % b.th;
  w.span_tiled(y, x0, x1, b.tile.data() + static_cast<size_t>(ty) * static_cast<size_t>(b.tw), b.tw);
}

// The pixels of the thin line from a toward b, b left out: along the major
// axis every step, the minor coordinate rounded (halves away from a).
// Steps outside the image are skipped without walking them.
void thin_line(SpanWriter &w, int width, int height, RasterPoint a, RasterPoint b, uint32_t pen) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const int64_t n = std::max(adx, ady);
  if (n == 0) return;
  const bool x_major = adx >= ady;
  const int64_t major0 = x_major ? a.x : a.y, minor0 = x_major ? a.y : a.x;
  const int64_t smaj = (x_major ? dx : dy) < 0 ? -1 : 1, smin = (x_major ? dy : dx) < 0 ? -1 : 1;
  const int64_t dmin = x_major ? ady : adx;
  const int64_t limit = x_major ? width : height;
  // Steps i in [0, n) with major coordinate inside [0, limit).
  int64_t lo, hi;
  if (smaj > 0) {
    lo = -major0;
    hi = limit - 1 - major0;
  } else {
    lo = major0 - (limit - 1);
    hi = major0;
  }
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, n - 1);
  for (int64_t i = lo; i <= hi; ++i) {
    const int64_t maj = major0 + smaj * i;
    const int64_t mn = minor0 + smin * ((2 * i * dmin + n) / (2 * n));
    const int64_t x = x_major ? maj : mn, y = x_major ? mn : maj;
    if (x < 0 || y < 0 || x >= width || y >= height) continue;
    w.plot(static_cast<int>(x), static_cast<int>(y), pen);
  }
}

// Merges the intervals [lo, hi] (inclusive pixel ranges) of one row and
// draws them.
void draw_intervals(SpanWriter &w, int y, std::vector<std::pair<int64_t, int64_t>> &iv, uint32_t pen) {
  std::sort(iv.begin(), iv.end());
  size_t i = 0;
  while (i < iv.size()) {
    int64_t lo = iv[i].first, hi = iv[i].second;
    size_t j = i + 1;
    while (j < iv.size() && iv[j].first <= hi + 1) hi = std::max(hi, iv[j++].second);
    const int64_t x0 = std::max<int64_t>(lo, -1), x1 = std::min<int64_t>(hi + 1, INT32_MAX);
    w.span(y, static_cast<int>(x0), static_cast<int>(x1), pen);
    i = j;
  }
}

constexpr double kEdge = 1e-9;

// The x range of row yc within distance r of the segment a-b (a disc when
// a equals b); false when the row misses it.
bool capsule_row(double ax, double ay, double bx, double by, double r, double yc, double &lo, double &hi) {
  bool any = false;
  auto take = [&](double l, double h) {
    if (l > h) return;
    if (!any) {
      lo = l;
      hi = h;
      any = true;
    } else {
      lo = std::min(lo, l);
      hi = std::max(hi, h);
    }
  };
  for (int end = 0; end < 2; ++end) {
    const double cx = end ? bx : ax, cy = end ? by : ay;
    const double d = yc - cy;
    if (std::fabs(d) <= r + kEdge) {
      const double half = std::sqrt(std::max(0.0, r * r - d * d));
      take(cx - half, cx + half);
    }
  }
  const double ddx = bx - ax, ddy = by - ay;
  const double len = std::hypot(ddx, ddy);
  if (len > 0) {
    const double ux = ddx / len, uy = ddy / len;
    // 0 <= (x - ax) ux + (yc - ay) uy <= len and |(x - ax) uy - (yc - ay) ux| <= r.
    double l = -1e300, h = 1e300;
    auto bound = [&](double coef, double konst, double low, double high) {
      // low <= coef * x + konst <= high
      if (std::fabs(coef) < 1e-15) {
        if (konst < low - kEdge || konst > high + kEdge) {
          l = 1;
          h = 0;
        }
        return;
      }
      double a = (low - konst) / coef, b = (high - konst) / coef;
      if (a > b) std::swap(a, b);
      l = std::max(l, a);
      h = std::min(h, b);
    };
    bound(ux, -ax * ux + (yc - ay) * uy, 0.0, len);
    bound(uy, -ax * uy - (yc - ay) * ux, -r, r);
    take(l, h);
  }
  return any;
}

// A wide stroke through the points: every pixel within width / 2 of a
// segment (round ends and joins) is drawn once. Even widths are centred
// half a pixel up and left, so that a width of w covers w rows or columns.
void wide_stroke(SpanWriter &w, int width, int height, const RasterPoint *pts, int n, int pen_width, uint32_t pen) {
  const double r = pen_width / 2.0;
  const double shift = (pen_width % 2 == 0) ? 0.5 : 0.0;
  int64_t ymin = INT64_MAX, ymax = INT64_MIN;
  for (int i = 0; i < n; ++i) {
    ymin = std::min<int64_t>(ymin, pts[i].y);
    ymax = std::max<int64_t>(ymax, pts[i].y);
  }
  const int64_t reach = static_cast<int64_t>(std::ceil(r)) + 1;
  const int64_t y0 = std::max<int64_t>(ymin - reach, 0), y1 = std::min<int64_t>(ymax + reach, height - 1);
  std::vector<std::pair<int64_t, int64_t>> iv;
  for (int64_t y = y0; y <= y1; ++y) {
    iv.clear();
    const double yc = static_cast<double>(y);
    const int segs = n == 1 ? 1 : n - 1;
    for (int s = 0; s < segs; ++s) {
      const RasterPoint &a = pts[s], &b = pts[n == 1 ? 0 : s + 1];
      double lo, hi;
      if (!capsule_row(a.x - shift, a.y - shift, b.x - shift, b.y - shift, r, yc, lo, hi)) continue;
      const double cl = std::ceil(lo - kEdge), ch = std::floor(hi + kEdge);
      if (cl > ch || ch < 0 || cl >= width) continue;
      iv.emplace_back(static_cast<int64_t>(std::max(cl, -1.0)), static_cast<int64_t>(std::min(ch, 1.0 * width)));
    }
    if (!iv.empty()) draw_intervals(w, static_cast<int>(y), iv, pen);
  }
}

// Converts a stored source pixel into the destination's format.
uint32_t convert_pixel(uint32_t v, const RasterContext &src, const RasterContext &dst) {
  const RasterFormat sf = src.image()->format(), df = dst.image()->format();
  if (sf == df) return v;
  if (sf == RasterFormat::kIndex8) {
    const RasterPalette *pal = src.palette() ? src.palette() : dst.palette();
    return pal ? win_ref_to_pixel(pal->rgb(static_cast<int>(v))) : 0u;
  }
  const RasterPalette *pal = dst.palette() ? dst.palette() : src.palette();
  return pal ? static_cast<uint32_t>(pal->nearest(win_pixel_to_ref(v))) : 0u;
}

bool rop_uses_source(uint32_t rop) {
  const uint32_t t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}

// The general transfer: destination pixel (px, py) takes its source pixel
// at (sx0 + map_x(px), sy0 + map_y(py)).
template <typename MapX, typename MapY>
void transfer(RasterContext &dst, const RasterRect &rect, const RasterContext *src, uint32_t rop, MapX map_x,
              MapY map_y) {
  RasterImage &img = *dst.image();
  const RasterRect r = rect.intersected(img.bounds());
  if (r.empty()) return;
  const bool use_src = rop_uses_source(rop) && src;
  const ResolvedBrush brush = resolve_brush(dst, dst.brush());
  const uint32_t vmask = img.format() == RasterFormat::kRgb32 ? 0xFFFFFFu : 0xFFu;
  RasterRect touched;
  for (int py = r.top; py < r.bottom; ++py) {
    int sy = 0;
    if (use_src) {
      sy = map_y(py);
      if (sy < 0 || sy >= src->image()->height()) continue;
    }
    const uint32_t *tile = nullptr;
    if (!brush.tile.empty())
      tile = brush.tile.data() +
             static_cast<size_t>(((py % brush.th) + brush.th) % brush.th) * static_cast<size_t>(brush.tw);
    for (int px = r.left; px < r.right; ++px) {
      uint32_t s = 0;
      if (use_src) {
        const int sx = map_x(px);
        if (sx < 0 || sx >= src->image()->width()) continue;
        s = convert_pixel(src->image()->pixel(sx, sy), *src, dst);
      }
      const uint32_t p = brush.null ? 0u : tile ? tile[px % brush.tw] : brush.value;
      const uint32_t d = img.pixel(px, py);
      img.store(px, py, raster_rop3(rop, p, s, d) & vmask);
      touched.unite({px, py, px + 1, py + 1});
    }
  }
  img.touch(touched);
}

}  // namespace

void raster_set_pixel(RasterContext &dc, int x, int y, uint32_t ref) {
  SpanWriter w(*dc.image(), kRop2CopyPen);
  w.plot(x, y, dc.resolve(ref));
}

void raster_line_to(RasterContext &dc, int x, int y) {
  const RasterPoint pts[2] = {dc.position(), {x, y}};
  dc.move_to(x, y);
  raster_polyline(dc, pts, 2);
}

void raster_polyline(RasterContext &dc, const RasterPoint *points, int n) {
  const RasterPen &pen = dc.pen();
  if (n < 1 || pen.style == RasterPen::kNull) return;
  RasterImage &img = *dc.image();
  SpanWriter w(img, dc.rop2());
  if (w.noop()) return;
  const uint32_t value = dc.resolve(pen.color);
  if (pen.width <= 1) {
    for (int i = 0; i + 1 < n; ++i) thin_line(w, img.width(), img.height(), points[i], points[i + 1], value);
    return;
  }
  wide_stroke(w, img.width(), img.height(), points, n, pen.width, value);
}

void raster_fill_rect(RasterContext &dc, const RasterRect &rect, const RasterBrush &brush) {
  RasterImage &img = *dc.image();
  const RasterRect r = rect.intersected(img.bounds());
  if (r.empty()) return;
  const ResolvedBrush b = resolve_brush(dc, brush);
  SpanWriter w(img, dc.rop2());
  if (w.noop()) return;
  for (int y = r.top; y < r.bottom; ++y) brush_span(w, b, y, r.left, r.right);
}

void raster_fill_region(RasterContext &dc, const RasterRegion &region, const RasterBrush &brush) {
  const std::vector<RasterPoint> &p = region.points;
  const size_t n = p.size();
  if (n < 3) return;
  RasterImage &img = *dc.image();
  int64_t ymin = INT64_MAX, ymax = INT64_MIN;
  for (const RasterPoint &q : p) {
    ymin = std::min<int64_t>(ymin, q.y);
    ymax = std::max<int64_t>(ymax, q.y);
  }
  const int64_t y0 = std::max<int64_t>(ymin, 0), y1 = std::min<int64_t>(ymax, img.height());
  if (y0 >= y1) return;
  const ResolvedBrush b = resolve_brush(dc, brush);
  SpanWriter w(img, dc.rop2());
  if (w.noop()) return;
  std::vector<double> xs;
  for (int64_t y = y0; y < y1; ++y) {
    const double yc = static_cast<double>(y) + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      // Each edge is worked from its upper end, so that two polygons sharing
      // an edge get the same crossings and split its pixels between them.
      const RasterPoint &e0 = p[i], &e1 = p[(i + 1) % n];
      if (e0.y == e1.y) continue;
      const RasterPoint &a = e0.y < e1.y ? e0 : e1, &c = e0.y < e1.y ? e1 : e0;
      if (yc < a.y || yc >= c.y) continue;
      xs.push_back(a.x + (yc - a.y) * (static_cast<double>(c.x) - a.x) / (static_cast<double>(c.y) - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Pixels whose centre x + 0.5 lies in [xs[k], xs[k + 1]).
      const double l = std::ceil(xs[k] - 0.5), h = std::ceil(xs[k + 1] - 0.5);
      const double cl = std::max(l, -1.0), ch = std::min(h, static_cast<double>(img.width()) + 1);
      if (cl >= ch) continue;
      brush_span(w, b, static_cast<int>(y), static_cast<int>(cl), static_cast<int>(ch));
    }
  }
}

void raster_bit_blt(RasterContext &dst, int x, int y, int width, int height, const RasterContext *src, int sx,
                    int sy, uint32_t rop) {
  if (width <= 0 || height <= 0) return;
  const RasterRect rect{x, y, x + width, y + height};
  transfer(
      dst, rect, src, rop, [&](int px) { return sx + (px - x); }, [&](int py) { return sy + (py - y); });
}

void raster_stretch_blt(RasterContext &dst, int x, int y, int width, int height, const RasterContext *src, int sx,
                        int sy, int sw, int sh, uint32_t rop) {
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  const RasterRect rect{x, y, x + width, y + height};
  transfer(
      dst, rect, src, rop,
      [&](int px) {
        return sx +
               static_cast<int>(((2 * static_cast<int64_t>(px - x) + 1) * sw) / (2 * static_cast<int64_t>(width)));
      },
      [&](int py) {
        return sy +
               static_cast<int>(((2 * static_cast<int64_t>(py - y) + 1) * sh) / (2 * static_cast<int64_t>(height)));
      });
}

void raster_text_out(RasterContext &dc, int x, int y, const RasterMask &mask) {
  RasterImage &img = *dc.image();
  SpanWriter w(img, kRop2CopyPen);
  if (dc.bk_opaque()) {
    const uint32_t bk = dc.resolve(dc.bk_color());
    for (int r = 0; r < mask.height; ++r) w.span(y + r, x, x + mask.width, bk);
  }
  const uint32_t fg = dc.resolve(dc.text_color());
  for (int r = 0; r < mask.height; ++r) {
    const int yy = y + r;
    if (yy < 0 || yy >= img.height()) continue;
    int c = 0;
    while (c < mask.width) {
      if (!mask.inked(c, r)) {
        ++c;
        continue;
      }
      const int c0 = c;
      while (c < mask.width && mask.inked(c, r)) ++c;
      w.span(yy, x + c0, x + c, fg);
    }
  }
}

}  // namespace jix
