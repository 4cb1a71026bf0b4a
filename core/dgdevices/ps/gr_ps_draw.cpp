// The PostScript device's drawing: vectors gathered into paths, filled
// polygons, colours, and the preview raster drawn beside them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dgdevices/device_file.hpp"
#include "dgdevices/ps/gr_ps.hpp"
#include "runtime/messages/output.hpp"

namespace jix {
namespace {

// Turns vectors and polygons into PostScript path tokens and repeats them in the preview raster
// while one exists. Vectors are chained: the shared state remembers the open path's end point,
// width, line style and colour, and a vector that fits is appended with a relative move instead of
// starting a new path. Whatever changes the pen first has to end the open path, because PostScript
// paints a path with the settings current when it is stroked. Drawing starts a page on demand and
// marks it, which the page end relies on.
constexpr int kMaxSegments = 750;
constexpr int kMaxVertices = 750;

JIX_PS_STATE &st() { return ps_state(); }

JIX_POUT_CNTL *out() { return &ps_state().out; }

// A device point scaled into the preview raster.
void to_raster(JIX_LONG x, JIX_LONG y, int &rx, int &ry) {
  const JIX_RASTER &r = st().preview_raster;
  const JIX_DEVICE &d = ps_device();
  // A drawing area of no size (XSIZE=0) puts everything at the raster's corner.
  rx = d.x_size > 0 ? static_cast<int>(static_cast<int64_t>(x) * r.width / d.x_size) : 0;
  // The product is formed in 64 bits before the division, so large coordinates cannot overflow it.
  // With y_size 12700 and a raster 256 high, y = 6350 lands on row 128.
  ry = d.y_size > 0 ? static_cast<int>(static_cast<int64_t>(y) * r.height / d.y_size) : 0;
}

void preview_polygon(const int *x, const int *y, int n, JIX_LONG color) {
  std::vector<int> rx(static_cast<size_t>(n)), ry(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) to_raster(x[i], y[i], rx[static_cast<size_t>(i)], ry[static_cast<size_t>(i)]);
  JIX_GR_ATTR attr{};
  // The raster counts up from white, as the TIFF preview's tag 262 (value 0) declares, so the
  // index is inverted: colour 0 becomes 255.
  attr.color = 255 - color;
  JIX_GR_POLY_ATTR poly{};
  poly.style = JIX_GR_FILL_SOLID;
  poly.attr = &attr;
  JIX_RasterPolyfill(rx.data(), ry.data(), n, &poly, &st().preview_raster);
}

// Takes the low byte, so callers shift the wanted component down first: 0x80 gives 128/255, about
// 0.502.
double unit_value(JIX_LONG v) { return static_cast<double>(v & 0xFF) / 255.0; }

// How far beyond the drawing area paths reach (device_file.hpp):
// coordinates within it, and the relative moves between them, are exact
// both as PostScript integers and as the single precision reals an
// interpreter may turn them into.
constexpr int64_t kPathReach = int64_t{1} << 22;

}  // namespace

}  // namespace jix

using jix::out;
using jix::st;

extern "C" {

void JIX_PSEndPath(void) {
  JIX_PS_STATE &s = st();
  // A path that holds just its move (segments 0) ends with a different token than one with lines.
  // With no path open nothing is written, so calling this twice does no harm.
  if (s.segments > 0)
    JIX_Pout(out(), jix::kPsToken, "D");
  else if (s.segments == 0)
    JIX_Pout(out(), jix::kPsToken, "Z");
  s.segments = -1;
}

// Writes the colour operator for the current mode unless c is already current. It does not end an
// open path: a colour set in mid-path would apply to the whole stroke, so JIX_PSDraw and
// JIX_PSPolyfill end the path before calling.
void JIX_PSSetColor(JIX_LONG c) {
  JIX_PS_STATE &s = st();
  if (c == s.cur_color) return;
  s.cur_color = c;
  double red, green, blue;
  const JIX_LONG index = std::clamp<JIX_LONG>(c, 0, 255);
  if (s.decomposed) {
    red = jix::unit_value(c);
    green = jix::unit_value(c >> 8);
    blue = jix::unit_value(c >> 16);
  } else {
    // The colour map is planar: 256 reds, then 256 greens, then 256 blues. The index was clamped
    // to 0..255 to stay inside it.
    const UCHAR *map = JIX_ColorMapAddr();
    red = map[index] / 255.0;
    green = map[256 + index] / 255.0;
    blue = map[512 + index] / 255.0;
  }
  if (s.color && !s.cmyk) {
    JIX_Pout(out(), jix::kPsToken, "%.3f %.3f %.3f setrgbcolor", red, green, blue);
  } else if (s.color) {
    const double cc = 1 - red, mm = 1 - green, yy = 1 - blue;
    // The share common to the three inks moves into black, and the rest is rescaled. RGB 0.8, 0.4,
    // 0.2 gives inks 0.2, 0.6, 0.8, so k = 0.2 and C, M, Y become 0, 0.5, 0.75. Pure black (k = 1)
    // skips the division by zero and keeps the inks at 1.
    const double k = std::min({cc, mm, yy});
    double C = 1, M = 1, Y = 1;
    if (k != 1) {
      C = (cc - k) / (1 - k);
      M = (mm - k) / (1 - k);
      Y = (yy - k) / (1 - k);
    }
    JIX_Pout(out(), jix::kPsToken, "%.3f %.3f %.3f %.3f setcmykcolor", C, M, Y, k);
  } else {
    // Without colour output an index is itself the grey level and the colour map has no effect:
    // index 51 writes 0.200. A decomposed colour is weighted by brightness instead.
    const double g = s.decomposed ? 0.30 * red + 0.59 * green + 0.11 * blue : index / 255.0;
    JIX_Pout(out(), jix::kPsToken, "%.3f K", g);
  }
}

void JIX_PSPreviewVector(JIX_GR_POINT *from, JIX_GR_POINT *to) {
  JIX_GR_POINT a{}, b{};
  jix::to_raster(from->i.x, from->i.y, a.i.x, a.i.y);
  jix::to_raster(to->i.x, to->i.y, b.i.x, b.i.y);
  JIX_GR_ATTR attr{};
  attr.color = 1;
  JIX_RasterDraw(&a, &b, &attr, &st().preview_raster);
}

void JIX_PSDraw(JIX_GR_POINT *p0, JIX_GR_POINT *p1, JIX_GR_ATTR *attr) {
  JIX_PS_STATE &s = st();
  // Clipping comes before the page is started, so a rejected vector leaves no trace in the file.
  if (!jix::DeviceReach(jix::ps_device(), jix::kPathReach).clip_line(p0, p1)) return;
  const float w = attr->thick != 0.0f ? attr->thick : 1.0f;
  jix::ps_need_page();
  // This must run before the width, style and colour tokens below, or they would restyle lines
  // already gathered. It also caps a path at 750 segments; the next vector then begins with a
  // fresh move.
  if (s.segments >= 0 && (s.segments >= jix::kMaxSegments || w != s.cur_width ||
                          attr->linestyle != s.cur_linestyle || attr->color != s.cur_color))
    JIX_PSEndPath();
  if (w != s.cur_width) {
    s.cur_width = w;
    JIX_Pout(out(), jix::kPsToken, "%g setlinewidth", w * 10.0);
  }
  if (attr->linestyle != s.cur_linestyle) {
    s.cur_linestyle = attr->linestyle;
    // Styles outside 0..5 are drawn as L0, while the state keeps the requested number, so
    // repeating it writes nothing more.
    JIX_Pout(out(), jix::kPsToken, "L%d", attr->linestyle >= 0 && attr->linestyle <= 5 ? attr->linestyle : 0);
  }
  if (attr->color != s.cur_color) JIX_PSSetColor(attr->color);
  if (s.preview_raster.data) JIX_PSPreviewVector(p0, p1);

  // A vector touching the path's end with either of its points continues it. With the path at
  // (100,100), the vector (50,50) to (100,100) is taken backwards and adds just the relative move
  // -50 -50.
  const JIX_GR_POINT *start = p0, *end = p1;
  bool move = true;
  if (s.segments >= 0) {
    if (s.cur_x == p0->i.x && s.cur_y == p0->i.y) {
      move = false;
    } else if (s.cur_x == p1->i.x && s.cur_y == p1->i.y) {
      start = p1;
      end = p0;
      move = false;
    }
  }
  if (move) JIX_PSEndPath();
  // The move and line tokens go out together.
  jix::pout_with(out(), [&](jix::PoutWriter &path) {
    if (move) {
      path.int_pair(start->i.x, start->i.y, 'M');
      s.segments = 0;
      s.cur_x = start->i.x;
      s.cur_y = start->i.y;
    }
    // A vector of no length adds no line. If it opened the path, segments stays 0 and
    // JIX_PSEndPath finishes it as a lone point.
    if (end->i.x != s.cur_x || end->i.y != s.cur_y) {
      s.segments++;
      // The difference of two device coordinates need not fit an int.
      path.int_pair(int64_t{end->i.x} - s.cur_x, int64_t{end->i.y} - s.cur_y, 'R');
      s.cur_x = end->i.x;
      s.cur_y = end->i.y;
    }
  });
  // JIX_PSErase writes the page end and counts the page on the strength of this mark.
  s.page_marked = 1;
}

void JIX_PSPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  JIX_PS_STATE &s = st();
  // The warning is given once per file, and the polygon is still written with its full vertex
  // list.
  if (n > jix::kMaxVertices && !s.vertex_warned) {
    JIX_Message(JIX_M_PS_TOOMANYVERT, MSG_INFO | MSG_ATTR_QUIET);
    s.vertex_warned = 1;
  }
  jix::ps_need_page();
  JIX_PSEndPath();
  const JIX_LONG color = poly->attr ? poly->attr->color : 0;
  // Without level 2 or pattern data, a pattern fill falls back to the solid colour.
  const bool pattern = poly->style == JIX_GR_FILL_PATTERN && s.language_level == 2 && poly->fill.pattern;
  if (pattern) {
    const JIX_LONG w = poly->geom.size.width, h = poly->geom.size.height;
    JIX_GR_TV_ATTR tv{};
    tv.pixel_stride = 1;
    tv.line_stride = w;
    JIX_PSDefinePattern(poly->fill.pattern, static_cast<int>(w), static_cast<int>(h), &tv);
    JIX_Pout(out(), jix::kPsLine, "JIXPattern setpattern");
  } else {
    JIX_PSSetColor(color);
  }
  if (n < 1) return;
  // A polygon reaching past the path box is clipped to it first.
  jix::DeviceReach reach(jix::ps_device(), jix::kPathReach);
  if (!reach.clip_polygon(n, x, y)) return;
  jix::pout_with(out(), [&](jix::PoutWriter &path) {
    path.int_pair(x[0], y[0], 'M');
    // Vertices after the first are relative: (0,0), (100,0), (100,50) become a move to 0 0, then
    // 100 0 and 0 50. The differences are taken in 64 bits, as they may exceed an int.
    for (int i = 1; i < n; i++) path.int_pair(int64_t{x[i]} - x[i - 1], int64_t{y[i]} - y[i - 1], 'R');
    path.text(jix::kPsClosingToken, "F", 1);
  });
  s.cur_x = x[n - 1];
  s.cur_y = y[n - 1];
  if (s.preview_raster.data) jix::preview_polygon(x, y, n, color);
  if (pattern) {
    // The pattern has replaced the interpreter's colour while cur_color may still equal the wanted
    // one. Setting -1 first makes JIX_PSSetColor write the operator instead of returning early.
    s.cur_color = -1;
    JIX_PSSetColor(color);
  }
  s.page_marked = 1;
}

}  // extern "C"
