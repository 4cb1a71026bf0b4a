// The WIN device's vectors and polygon fills: joined vectors collect in the
// polyline buffer and are drawn at a flush, dashed linestyles are drawn
// pixel by pixel along each segment, and polygons are filled by the
// even-odd rule, solid or with a pattern.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "dgdevices/window/gr_win.hpp"

namespace jix {
namespace {

// Dash patterns by linestyle, in pixels, alternately drawn and skipped.
struct DashPattern {
  int entries;
  float length[6];
};
constexpr DashPattern kDashes[6] = {
    {1, {0}},                 // solid: drawn as one polyline
    {2, {1, 4}},              // dotted
    {2, {7, 7}},              // dashed
    {4, {7, 3, 1, 3}},        // dash dot
    {6, {9, 3, 1, 3, 1, 3}},  // dash dot dot dot
    {2, {13, 7}},             // long dashes
};

// Where each linestyle is in its pattern, and the points the dashes last
// drew and passed.
struct DashState {
  int entry[6] = {};
  float to_go[6] = {};
  RasterPoint last_drawn{-1, -1};
  RasterPoint previous{-1, -1};
};
DashState g_dash;

bool g_flushing = false;

void open_default_window() {
  JIX_DEVICE &d = win_device();
  if (d.window < 0) d.window_rtn(0, nullptr, nullptr);
}

int native_y(JIX_LONG y) { return static_cast<int>(win_device().y_size - y - 1); }

int function_rop2() { return JIX_WINFunctions[std::clamp(win_state().function, 0, 15)].rop2; }

// Sets one pixel in the pen colour by the current function (masked in
// masked mode).
void pen_pixel(JIX_WIN_DC dc, int x, int y) {
  JIX_WIN_PRIM_ARGS a;
  a.x = x;
  a.y = y;
  win_primitive(JIX_WIN_PRIM_PIXEL, dc, win_state().pen_color, a);
}

struct FlushGuard {
  FlushGuard() { g_flushing = true; }
  ~FlushGuard() {
    g_flushing = false;
    win_state().poly_n = 0;
  }
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_WINStyledSegment(JIX_WIN_DC dc, const RasterPoint *a, const RasterPoint *b) {
  JIX_WIN_STATE &s = win_state();
  if (!a) return;
  if (!b) {
    for (int k = 0; k < 6; ++k) {
      g_dash.entry[k] = 0;
      g_dash.to_go[k] = kDashes[k].length[0];
    }
    g_dash.last_drawn = {-1, -1};
    g_dash.previous = *a;
    return;
  }
  if (!dc) return;
  const int ls = std::clamp(s.linestyle, 0, 5);
  const DashPattern &pat = kDashes[ls];
  const float dx = static_cast<float>(b->x - a->x), dy = static_cast<float>(b->y - a->y);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0f)) return;
  const float ux = dx / len, uy = dy / len;
  float px = static_cast<float>(a->x), py = static_cast<float>(a->y);
  float done = 0.0f;
  while (done < len) {
    int &e = g_dash.entry[ls];
    float &to_go = g_dash.to_go[ls];
    const bool gap = (e & 1) != 0;
    float step;
    bool last = false;
    if (len >= done + to_go) {
      step = to_go;
      e = (e + 1) % pat.entries;
      to_go = pat.length[e];
    } else {
      step = len - done;
      to_go -= step;
      last = true;
    }
    px += step * ux;
    py += step * uy;
    const RasterPoint q{static_cast<int32_t>(px + 0.5f), static_cast<int32_t>(py + 0.5f)};
    done += step;
    if (gap) {
      dc->move_to(q.x, q.y);
    } else {
      if (q == g_dash.previous && q.x != g_dash.last_drawn.x && q.y != g_dash.last_drawn.y) {
        pen_pixel(dc, q.x, q.y);
      } else {
        JIX_WIN_PRIM_ARGS args;
        args.x = q.x;
        args.y = q.y;
        win_primitive(JIX_WIN_PRIM_LINE, dc, s.pen_color, args);
      }
      dc->move_to(q.x, q.y);
      g_dash.last_drawn = q;
    }
    g_dash.previous = q;
    // The rest of the segment was taken in one step: done equals len up to
    // rounding.
    if (last) break;
  }
}

}  // extern "C"

void jix::win_flush_lines() {
  JIX_WIN_STATE &s = win_state();
  if (g_flushing || s.poly_n <= 0 || win_device().window < 0) return;
  FlushGuard guard;
  WinChannelMask channel(s.poly_channel);
  JIX_WIN_DC dc = s.target;
  if (!dc) return;
  const int n = std::min<int>(s.poly_n, JIX_WIN_POLY_MAX);
  std::array<RasterPoint, JIX_WIN_POLY_MAX> pts;
  for (int i = 0; i < n; ++i) pts[static_cast<size_t>(i)] = {s.poly_x[i], s.poly_y[i]};
  const RasterPen old_pen = dc->select_pen(s.pen);
  const int old_rop2 = dc->set_rop2(function_rop2());
  if (s.linestyle <= 0) {
    JIX_WIN_PRIM_ARGS args;
    args.points = pts.data();
    args.count = n;
    win_primitive(JIX_WIN_PRIM_POLYLINE, dc, s.pen_color, args);
    // The polyline leaves out its end point; a wide pen's round end holds
    // it already.
    if (!(pts[static_cast<size_t>(n - 1)] == pts[0]) && s.thickness <= 1)
      pen_pixel(dc, pts[static_cast<size_t>(n - 1)].x, pts[static_cast<size_t>(n - 1)].y);
  } else {
    dc->move_to(pts[0].x, pts[0].y);
    JIX_WINStyledSegment(dc, &pts[0], nullptr);
    for (int i = 1; i < n; ++i)
      JIX_WINStyledSegment(dc, &pts[static_cast<size_t>(i - 1)], &pts[static_cast<size_t>(i)]);
  }
  dc->select_pen(old_pen);
  dc->set_rop2(old_rop2);
}

extern "C" {

void JIX_WINEmpty(void) {
  win_flush_lines();
  win_present_drawn();
}

void JIX_WINDraw(JIX_GR_POINT *p0, JIX_GR_POINT *p1, JIX_GR_ATTR *attr) {
  JIX_WIN_STATE &s = win_state();
  open_default_window();
  if (s.poly_n >= JIX_WIN_POLY_MAX) win_flush_lines();
  const RasterPoint a{static_cast<int32_t>(p0->i.x), native_y(p0->i.y)};
  const RasterPoint b{static_cast<int32_t>(p1->i.x), native_y(p1->i.y)};

  const JIX_WIN_COLORREF ref = JIX_WINColorRef(static_cast<JIX_ULONG>(attr->color));
  const int thick = std::clamp(static_cast<int>(attr->thick + 0.5f), 1, 100);
  const int linestyle = static_cast<int>(std::clamp<JIX_LONG>(attr->linestyle, 0, 5));
  if (!s.have_pen || ref != s.pen_color || thick != s.thickness || linestyle != s.linestyle) {
    win_flush_lines();
    s.pen_color = ref;
    s.thickness = thick;
    s.linestyle = linestyle;
    s.pen = RasterPen{RasterPen::kSolid, thick, ref};
    s.have_pen = 1;
  }

  const int n = s.poly_n;
  const RasterPoint last = n > 0 ? RasterPoint{s.poly_x[n - 1], s.poly_y[n - 1]} : RasterPoint{};
  if (a == b) {
    if (n > 0 && last == a) return;
    JIX_WIN_DC dc = s.target;
    if (!dc) return;
    const RasterPen old = dc->select_pen(s.pen);
    pen_pixel(dc, a.x, a.y);
    dc->select_pen(old);
    return;
  }
  auto append = [&s](const RasterPoint &p) {
    s.poly_x[s.poly_n] = p.x;
    s.poly_y[s.poly_n] = p.y;
    ++s.poly_n;
  };
  if (n > 0 && a == last) {
    append(b);
  } else if (n > 0 && b == last) {
    append(a);
  } else {
    win_flush_lines();
    s.poly_n = 0;
    append(a);
    s.poly_channel = static_cast<int32_t>(attr->channel);
    append(b);
  }
}

void JIX_WINPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  win_flush_lines();
  open_default_window();
  JIX_WIN_STATE &s = win_state();
  if (n < 3 || !x || !y || !poly) return;
  RasterRegion region;
  try {
    region.points.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc &) {
    return;
  }
  for (int i = 0; i < n; ++i) region.points[static_cast<size_t>(i)] = {x[i], native_y(y[i])};
  const JIX_GR_ATTR *attr = poly->attr;
  WinChannelMask channel(attr ? attr->channel : 0);
  const JIX_WIN_COLORREF ref = JIX_WINColorRef(static_cast<JIX_ULONG>(attr ? attr->color : 0));
  JIX_WIN_DC dc = s.target;
  if (!dc) return;

  if (win_masked_mode()) {
    JIX_WIN_PRIM_ARGS args;
    args.region = &region;
    JIX_WINMaskedPrimitive(JIX_WIN_PRIM_REGION, dc, ref, args);
  } else if (poly->style == JIX_GR_FILL_PATTERN) {
    const int pw = static_cast<int>(poly->geom.size.width), ph = static_cast<int>(poly->geom.size.height);
    if (pw <= 0 || ph <= 0 || !poly->fill.pattern) return;
    // The pattern as an 8-bit bitmap: rows of a multiple of 4 bytes, the
    // pattern's first row at the bottom; its colours are the palette
    // entries min(i, N_COLORS - 1).
    const int stride = (pw + 3) & ~3;
    const UCHAR *bits = poly->fill.pattern;
    std::vector<UCHAR> scratch;
    if (stride != pw) {
      try {
        scratch.assign(static_cast<size_t>(stride) * static_cast<size_t>(ph), 0);
      } catch (const std::bad_alloc &) {
        JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "bitmap transfer");
      }
      for (int r = 0; r < ph; ++r)
        std::copy_n(bits + static_cast<size_t>(r) * static_cast<size_t>(pw), pw,
                    scratch.data() + static_cast<size_t>(r) * static_cast<size_t>(stride));
      bits = scratch.data();
    }
    std::array<uint32_t, 256> table{};
    const JIX_LONG top = std::max<JIX_LONG>(win_device().n_colors - 1, 0);
    for (int i = 0; i < 256; ++i)
      table[static_cast<size_t>(i)] = win_palette_index(static_cast<uint32_t>(std::min<JIX_LONG>(i, top)));
    const RasterBrush brush = RasterBrush::from_bitmap8(bits, pw, ph, stride, table);
    const int old = dc->set_rop2(function_rop2());
    raster_fill_region(*dc, region, brush);
    dc->set_rop2(old);
  } else {
    JIX_WIN_PRIM_ARGS args;
    args.region = &region;
    JIX_WINRasterPrimitive(JIX_WIN_PRIM_REGION, dc, ref, function_rop2(), args);
  }
}

}  // extern "C"
