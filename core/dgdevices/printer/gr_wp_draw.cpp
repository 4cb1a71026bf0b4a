// The PRINTER device's drawing slots: colour references and the palette,
// vectors through the polyline buffer with the device's dashes, polygon
// fills, images, device-font text and the page ejected by ERASE.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dgdevices/printer/gr_wp.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The dash patterns of line styles 1 .. 5, dash first.
const std::vector<int> kDashes[6] = {{}, {2, 8}, {14, 14}, {14, 9, 2, 9}, {18, 6, 2, 6, 2, 6}, {26, 14}};

// Where each style stands in its pattern: the index of the current piece and how much of it is
// left. The start values are index 0 and the full first dash, so they must follow kDashes. Style 0
// is solid and has no pattern.
JIX_PRINTER_DASH g_dash[6] = {{0, 0}, {0, 2}, {0, 14}, {0, 14}, {0, 18}, {0, 26}};

JIX_PRINTER_STATE &st() { return printer_state(); }
bool has(int32_t bit) { return (st().flags & bit) != 0; }
// Printer pixels per device unit. Text also divides by it, so neither factor may be 0.
double pixel_scale() { return static_cast<double>(st().scale) * static_cast<double>(st().zoom); }

// A device point as a printer pixel.
JIX_PRINTER_POINT to_printer(const JIX_GR_POINT &p) {
  const JIX_PRINTER_STATE &s = st();
  const double k = pixel_scale();
  // Device y runs up from the bottom, printer y down from the top. With 100 height units, no
  // offset and a scale of 2, y = 0 becomes 99 * 2 = 198 and y = 99 becomes 0. The fraction is cut
  // off.
  return {static_cast<int32_t>((p.i.x + static_cast<double>(s.x_off)) * k),
          static_cast<int32_t>((s.height_units - p.i.y - 1 - static_cast<double>(s.y_off)) * k)};
}

// Callers use the printer context right after this without a check of their own, so they rely on
// the message not returning.
void need_context() {
  if (!has(JIX_PRINTER_F_CONTEXT) || !st().dc) JIX_Message(JIX_M_GR2_PRT_CREERR, MSG_LONGJMP);
}

// The colour of a palette index, limited to the device's colours.
uint32_t index_rgb(JIX_LONG index) {
  // With 16 colours an index of 20 becomes 15. The added bit 0x1000000 marks the value as a
  // palette index for printer_rgb.
  const JIX_LONG last = std::max<JIX_LONG>(printer_device().n_colors - 1, 0);
  return printer_rgb(static_cast<int32_t>(std::clamp<JIX_LONG>(index, 0, std::min<JIX_LONG>(last, 255))) |
                     0x1000000);
}

JIX_LONG round_trunc(double v) { return static_cast<JIX_LONG>(std::trunc(v + 0.5)); }

}  // namespace

// A reference is either a plain colour, with red in the low byte, or a palette index when bit
// 0x1000000 is set: 0x1000005 is entry 5.
uint32_t printer_rgb(int32_t ref) {
  if (!(ref & 0x1000000)) return static_cast<uint32_t>(ref) & 0xFFFFFF;
  const int i = std::clamp(ref & 0xFFFF, 0, 255);
  // Until JIX_PRINTERLoadColors has filled the palette, indices are looked up in the current
  // colour map instead.
  if (st().palette_made) return st().palette[static_cast<size_t>(i)];
  const UCHAR *map = JIX_ColorMapAddr();
  // The map holds 256 reds, then 256 greens, then 256 blues.
  return map[i] | map[256 + i] << 8 | static_cast<uint32_t>(map[512 + i]) << 16;
}

const std::vector<int> &printer_dash_pattern(int style) { return kDashes[std::clamp(style, 0, 5)]; }
// This is the live state, not a copy: what a caller writes here changes how the next dashed line
// goes on.
JIX_PRINTER_DASH *printer_dash_state() { return g_dash; }


}  // namespace jix

using jix::st;

extern "C" {

// For an indexed device the result carries only the index. The colour is looked up when
// printer_rgb is called.
int32_t JIX_PrinterColorRef(JIX_LONG color) {
  if (jix::has(JIX_PRINTER_F_TRUE_COLOR)) return static_cast<int32_t>(color & 0xFFFFFF);
  // Negative values are the first entry; 256 and above the last.
  return static_cast<int32_t>(std::clamp<JIX_LONG>(color, 0, 255)) | 0x1000000;
}

void JIX_PRINTERLoadColors(int first, int count) {
  jix::need_context();
  JIX_PRINTER_STATE &s = st();
  const int size = static_cast<int>(std::min<JIX_LONG>(jix::printer_device().table_size, 256));
  if (first < 0 || first >= size) return;
  // Trims the range to the table: with 256 entries, first 250 and count 10 load 6. Subtracting
  // from size avoids the overflow that first + count could have.
  count = std::min(count, size - first);
  if (count <= 0) return;
  const UCHAR *map = JIX_ColorMapAddr();
  const auto entry = [map](int i) {
    return static_cast<uint32_t>(map[i]) | static_cast<uint32_t>(map[256 + i]) << 8 |
           static_cast<uint32_t>(map[512 + i]) << 16;
  };
  // The whole map is copied on the first load, even for a short range, because printer_rgb reads
  // only the palette once palette_made is set.
  if (!s.palette_made) {
    // The palette starts as the colour map; later loads replace entries.
    for (int i = 0; i < 256; ++i) s.palette[static_cast<size_t>(i)] = entry(i);
    s.palette_made = true;
  }
  for (int i = first; i < first + count; ++i) s.palette[static_cast<size_t>(i)] = entry(i);
}

// Draws from the context's current position, so the caller must have moved it to a. The dash state
// carries over between calls, so the pattern runs on around corners. With style 1 (2 on, 8 off), a
// fresh segment of 5 draws 2 and skips 3, and the next segment begins with the 5 left of the gap.
void JIX_PrinterDashLine(JIX_PRINTER_POINT a, JIX_PRINTER_POINT b) {
  JIX_PRINTER_STATE &s = st();
  const int style = std::clamp(s.line_style, 1, 5);
  const std::vector<int> &pattern = jix::kDashes[style];
  JIX_PRINTER_DASH &dash = jix::g_dash[style];
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  // A segment of no length would divide by zero below. It leaves the dash state as it was.
  if (length <= 0) return;
  const double ux = dx / length, uy = dy / length;
  const uint32_t rgb = jix::printer_rgb(s.pen_color);
  double x = a.x, y = a.y, remaining = length;
  while (remaining > 0) {
    // Taken before the state moves on, since it is the piece just measured that decides between
    // line and gap.
    const int index = dash.index;
    double piece;
    // A piece that ends exactly at the segment's end counts as finished, so the next segment
    // starts with the following piece.
    if (dash.left <= remaining) {
      piece = dash.left;
      dash.index = (dash.index + 1) % static_cast<int>(pattern.size());
      dash.left = pattern[static_cast<size_t>(dash.index)];
    } else {
      piece = remaining;
      dash.left -= remaining;
    }
    remaining -= piece;
    x += piece * ux;
    y += piece * uy;
    // Only the output is rounded. x and y keep their fractions, so the errors do not add up along
    // the line.
    const JIX_PRINTER_POINT at{static_cast<int32_t>(jix::round_trunc(x)), static_cast<int32_t>(jix::round_trunc(y))};
    // Even entries of the pattern are dashes, odd ones gaps.
    if (index % 2 == 0)
      s.dc->line_to(at, rgb, s.pen_width);
    else
      s.dc->move_to(at);
  }
}

void JIX_PRINTEREmpty(void) {
  JIX_PRINTER_STATE &s = st();
  // Fewer than two points, no context or no page means nothing is drawn, but the buffer is emptied
  // all the same.
  if (s.points.size() >= 2 && s.dc && jix::has(JIX_PRINTER_F_PAGE)) {
    const uint32_t rgb = jix::printer_rgb(s.pen_color);
    const JIX_PRINTER_POINT first = s.points.front(), last = s.points.back();
    if (s.line_style == 0) {
      s.dc->polyline(s.points.data(), static_cast<int>(s.points.size()), rgb, s.pen_width);
      // The polyline leaves out its last pixel; an open one gets it back.
      if (!(last == first)) s.dc->set_pixel(last, rgb);
    } else {
      // JIX_PrinterDashLine does not move to its start itself, so the position is set once here
      // and each segment goes on from the end of the one before.
      s.dc->move_to(first);
      for (size_t i = 1; i < s.points.size(); ++i) JIX_PrinterDashLine(s.points[i - 1], s.points[i]);
    }
  }
  s.points.clear();
}

void JIX_PRINTERLeaveGraphics(int) { JIX_PRINTEREmpty(); }

void JIX_PRINTERDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  JIX_PRINTER_STATE &s = st();
  // The page must be open before anything is buffered or flushed, because JIX_PRINTEREmpty throws
  // the points away when there is none.
  if (!jix::has(JIX_PRINTER_F_PAGE)) JIX_PrinterStartPage();
  const int32_t ref = JIX_PrinterColorRef(attr->color);
  // Rounded to a whole number from 1 to 100 printer pixels: 0.2 gives 1, 2.6 gives 3 and 250 gives
  // 100.
  const int32_t width = static_cast<int32_t>(std::clamp<double>(std::trunc(attr->thick + 0.5), 1, 100));
  const int32_t style = static_cast<int32_t>(std::clamp<JIX_LONG>(attr->linestyle, 0, 5));
  if (style != s.line_style) {
    // The buffered points belong to the old style, so they are drawn before it changes. Colour and
    // width below follow the same order.
    JIX_PRINTEREmpty();
    s.line_style = style;
  }
  const bool pen_changed = ref != s.pen_color || width != s.pen_width;
  // A full buffer is flushed as well. The segment then starts a new buffer at a, so a line that
  // continues has no gap.
  if (s.points.size() >= JIX_PRINTER_MAX_POINTS || pen_changed) {
    JIX_PRINTEREmpty();
    s.pen_color = ref;
    s.pen_width = width;
  }
  const JIX_PRINTER_POINT a = jix::to_printer(*from), b = jix::to_printer(*to);
  if (from->i.x == to->i.x && from->i.y == to->i.y) {
    // One point: its pixel now, the buffered polyline left as it is.
    if (!s.points.empty() && s.points.back() == a) return;
    s.dc->set_pixel(a, jix::printer_rgb(s.pen_color));
    return;
  }
  // Segments that meet the end of the buffer are joined into one polyline, which keeps its joins
  // and its dash pattern unbroken. Points are compared as printer pixels, after the scaling.
  if (!s.points.empty() && s.points.back() == a) {
    s.points.push_back(b);
  } else if (!s.points.empty() && s.points.back() == b) {
    // The segment was given end first, so it is added reversed: a buffer ending at P that gets Q
    // to P goes on to Q.
    s.points.push_back(a);
  } else {
    JIX_PRINTEREmpty();
    s.points.push_back(a);
    s.points.push_back(b);
  }
}

void JIX_PRINTERErase(JIX_GR_ATTR *) {
  JIX_PRINTER_STATE &s = st();
  if (!jix::has(JIX_PRINTER_F_DOCUMENT) || !s.dc) return;
  // Must come while the page is still open, or the last buffered line would be lost from it.
  JIX_PRINTEREmpty();
  if (jix::has(JIX_PRINTER_F_PAGE)) {
    // A page that cannot be ended is not silently dropped: the document
    // stays open with the page and the failure is raised.
    if (!s.dc->end_page()) JIX_Message(JIX_M_GR2_PRT_ENDPGERR, MSG_LONGJMP);
    s.flags &= ~JIX_PRINTER_F_PAGE;
  }
  if (!s.dc->start_page()) {
    // Without a new page the document is closed too, and both flags are cleared before the message
    // leaves this function. The state then matches the context again.
    s.dc->end_document();
    s.flags &= ~(JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE);
    JIX_Message(JIX_M_GR2_PRT_STRPGERR, MSG_LONGJMP);
  }
  s.flags |= JIX_PRINTER_F_PAGE;
}

void JIX_PRINTERPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  JIX_PRINTER_STATE &s = st();
  if (!jix::has(JIX_PRINTER_F_PAGE)) JIX_PrinterStartPage();
  // Lines buffered earlier are drawn first, so that the polygon lies over them. Text and images do
  // the same.
  JIX_PRINTEREmpty();
  if (n < 3) return;
  const double k = jix::pixel_scale();
  // The offsets are cut to whole device units here, while to_printer keeps their fractions.
  const double x_off = std::trunc(s.x_off), y_off = std::trunc(s.y_off);
  std::vector<JIX_PRINTER_POINT> points(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    points[static_cast<size_t>(i)] = {static_cast<int32_t>((x[i] + x_off) * k),
                                      static_cast<int32_t>((s.height_units - y[i] - y_off - 1) * k)};
  JIX_PRINTER_BRUSH brush;
  const JIX_LONG color = poly->attr ? poly->attr->color : 0;
  if (poly->style == JIX_GR_FILL_PATTERN) {
    const JIX_LONG w = poly->geom.size.width, h = poly->geom.size.height;
    if (w <= 0 || h <= 0 || !poly->fill.pattern) return;
    brush.width = static_cast<int32_t>(w);
    brush.height = static_cast<int32_t>(h);
    brush.pattern.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The pattern's first row is its bottom one.
    for (JIX_LONG r = 0; r < h; ++r)
      for (JIX_LONG c = 0; c < w; ++c)
        brush.pattern[static_cast<size_t>((h - 1 - r) * w + c)] = jix::index_rgb(poly->fill.pattern[r * w + c]);
  } else {
    brush.rgb = jix::printer_rgb(JIX_PrinterColorRef(color));
  }
  if (!s.dc->fill_polygon(points.data(), n, brush)) JIX_Message(JIX_M_GR1_PRT_POLYERR, MSG_LONGJMP);
}

void JIX_PRINTERPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv) {
  JIX_PRINTER_STATE &s = st();
  // Reading pixels back does nothing on this device.
  if (!write) return;
  jix::need_context();
  if (!s.stretch_images) JIX_Message(JIX_M_GRAPHICS_NOOP, MSG_LONGJMP, "TV", "PRINTER");
  if (jix::has(JIX_PRINTER_F_PAGE))
    JIX_PRINTEREmpty();
  else
    JIX_PrinterStartPage();
  if (nx <= 0 || ny <= 0) return;
  // A stride of 0 means tightly packed: nx bytes to a line and one byte to a pixel.
  const int64_t line = tv->line_stride ? tv->line_stride : nx;
  const int64_t step = tv->pixel_stride ? tv->pixel_stride : 1;
  // The distance in bytes between the red, green and blue of one pixel. A distance of 1 reads
  // p[0], p[1] and p[2], and 0 means that each byte is a palette index.
  const int64_t channel = tv->true_;
  JIX_PRINTER_IMAGE image;
  image.width = nx;
  image.height = ny;
  image.pixels.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  for (int r = 0; r < ny; ++r) {
    // Image rows run from the top; the data's from the bottom unless
    // the transfer is top-down.
    const int src_row = tv->order ? r : ny - 1 - r;
    const UCHAR *p = data + src_row * line;
    uint32_t *out = image.pixels.data() + static_cast<std::ptrdiff_t>(r) * nx;
    for (int i = 0; i < nx; ++i, p += step)
      out[i] = channel ? (p[0] | p[channel] << 8 | static_cast<uint32_t>(p[2 * channel]) << 16) : jix::index_rgb(*p);
  }
  const double k = jix::pixel_scale();
  // Sizes are in device units. When none is given, a data pixel takes up one unit.
  const double w = tv->xsize_given ? tv->xsize : nx, h = tv->ysize_given ? tv->ysize : ny;
  const double left = (x + static_cast<double>(s.x_off)) * k;
  // y is the bottom of the picture, so its height is subtracted to reach the top row. With 100
  // height units, y = 10, h = 20, no offset and a factor of 1, top is 70.
  const double top = (s.height_units - y - static_cast<double>(s.y_off) - h) * k;
  // A place or size that the printer's 32-bit coordinates cannot hold is a
  // picture that cannot be drawn.
  for (double v : {left, top, left + w * k, top + h * k})
    if (!(std::fabs(v) < 2147483647.0)) JIX_Message(JIX_M_WIN_TVERR, MSG_LONGJMP);
  if (s.dc->stretch_image(image, static_cast<int>(left), static_cast<int>(top), static_cast<int>(w * k),
                          static_cast<int>(h * k)))
    return;
  JIX_Message(JIX_M_WIN_TVERR, MSG_LONGJMP);
}

int JIX_PRINTERText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  JIX_PRINTER_STATE &s = st();
  jix::need_context();
  if (!s.font) JIX_Message(JIX_M_GR1_PRT_NOHDWRFONT, MSG_LONGJMP);
  if (!jix::has(JIX_PRINTER_F_PAGE)) JIX_PrinterStartPage();
  JIX_PRINTEREmpty();
  const std::string utf8 = JIX_WinTextUtf8(text);
  const double k = jix::pixel_scale();
  // The extent in printer pixels, and the same in device units.
  const double cx = s.dc->text_width(s.printer_font, utf8);
  // Back to device units, in which the position and the result are given.
  const double width = cx / k;
  const double a = text_attr ? text_attr->alignment : 0.0;
  // The alignment is the share of the width that lies left of the point. With x = 100 and a width
  // of 40, 0 starts at 100, 0.5 at 80 and 1 at 60.
  const int px = static_cast<int>((at->i.x + static_cast<double>(s.x_off) - a * width) * k);
  const int py = static_cast<int>((s.height_units - at->i.y - 1 - static_cast<double>(s.y_off)) * k);
  s.dc->text(s.printer_font, px, py, utf8, jix::printer_rgb(JIX_PrinterColorRef(attr->color)));
  return static_cast<int>(width);
}

}  // extern "C"
