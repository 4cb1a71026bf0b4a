// The Z device: state and buffers, vectors with depth and dashes (the
// vertical ones of a column gathered and written once), erase, pixel
// transfers, HELP and session reset.
#include "dgdevices/z/gr_z.hpp"

#include <algorithm>
#include <cstring>

#include "dgdevices/fonts/hershey.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/devtab.hpp"

namespace jix {

// Writes the column of vertical vectors gathered but not yet written.
void flush_column();

namespace {

constexpr int16_t kFarthest = -32765;

JIX_Z_STATE g_z = [] {
  JIX_Z_STATE s{};
  s.mask = 0xFF;
  s.rgb_mask[0] = s.rgb_mask[1] = s.rgb_mask[2] = 0xFF;
  s.plain_store = 1;
  s.decomposed = 1;
  s.clip[2] = 639;
  s.clip[3] = 479;
  s.bytes_per_pixel = 1;
  return s;
}();

// Codes and names of the graphics functions, by function number.
}  // namespace
const int kZFunctionCode[4] = {3, 1, 7, 6};
namespace {
constexpr const char *kFunctionName[4] = {"Copy", "And", "Or", "Xor"};

// Dash patterns of line styles 1..5: segment lengths ending with 0.
struct Dash {
  int index;
  bool down;
  int left;
  int len[9];
};
Dash g_dash[5] = {
    {1, true, 1, {1, 3, 0}},       {1, true, 7, {7, 7, 0}},
    {1, true, 7, {7, 3, 1, 3, 0}}, {1, true, 9, {9, 3, 1, 3, 1, 3, 1, 3, 0}},
    {1, true, 13, {13, 7, 0}},
};

JIX_DEVICE &dev() { return z_device(); }

// The pixel rule for one byte.
inline UCHAR apply(UCHAR d, UCHAR s, UCHAR m, UCHAR m_not) {
  switch (g_z.function) {
    case 1: return static_cast<UCHAR>(d & (s | m_not));
    case 2: return static_cast<UCHAR>(d | (s & m));
    case 3: return static_cast<UCHAR>(d ^ (s & m));
    default: return static_cast<UCHAR>((s & m) | (d & m_not));
  }
}

JIX_MEMINT n_pixels() { return static_cast<JIX_MEMINT>(dev().x_size) * dev().y_size; }

}  // namespace

void z_recompute_plain_store() {
  bool full = g_z.bytes_per_pixel == 1 ? g_z.mask_not == 0
                                       : (g_z.rgb_mask_not[0] | g_z.rgb_mask_not[1] | g_z.rgb_mask_not[2]) == 0;
  g_z.plain_store = (g_z.function == 0 && full) ? 1 : 0;
}

void z_put(UCHAR *p, const UCHAR rgb[3]) {
  if (g_z.bytes_per_pixel == 1) {
    *p = g_z.plain_store ? rgb[0] : apply(*p, rgb[0], g_z.mask, g_z.mask_not);
    return;
  }
  for (int k = 0; k < 3; k++)
    p[k] = g_z.plain_store ? rgb[k] : apply(p[k], rgb[k], g_z.rgb_mask[k], g_z.rgb_mask_not[k]);
}

void z_map_color(JIX_ULONG i, UCHAR rgb[3]) {
  JIX_ULONG last = static_cast<JIX_ULONG>(dev().table_size - 1);
  if (i > last) i = last;
  i = std::min<JIX_ULONG>(i, 255);
  const UCHAR *map = JIX_ColorMapAddr();
  for (int k = 0; k < 3; k++) rgb[k] = map[k * 256 + i];
}

void z_resolve(JIX_LONG color, UCHAR rgb[3]) {
  auto c = static_cast<JIX_ULONG>(color);
  if (g_z.bytes_per_pixel == 1) {
    rgb[0] = static_cast<UCHAR>(c);
  } else if (g_z.decomposed) {
    for (int k = 0; k < 3; k++) rgb[k] = static_cast<UCHAR>(c >> (8 * k));
  } else {
    z_map_color(c, rgb);
  }
}

namespace {

// What a thin vector writes: its colour, its dash pattern (null: solid)
// and, with depth, the depth at its first pixel.
struct Stroke {
  UCHAR rgb[3] = {0, 0, 0};
  Dash *dash = nullptr;
  bool depth = false;
  float e = 0;
};

// The Bresenham walk of the vector from (x, y) to (x1, y1), depth growing by
// dz (in [0, 1] units) over it: the B + 1 pixels of the longer axis's
// length B (x on ties), both ends included; after each pixel the error C,
// starting at A - B with A twice the shorter length, steps along the major
// axis (C < 0, C += A) or diagonally (C += A - 2B). The depth E starts at
// the stroke's and grows by dz 65530 / B per pixel in float; a pixel is
// written when E truncated is at least the stored depth, which it then
// becomes. Each visited pixel counts down the dash pattern, which writes
// only while its pen is down. Put writes the colour at a pixel's offset.
template <bool Dashed, bool Depth, class Put>
void walk_pixels(int x, int y, int x1, int y1, float dz, const Stroke &s, Put put) {
  const JIX_MEMINT width = dev().x_size;
  const int dx = std::abs(x1 - x), dy = std::abs(y1 - y);
  const int sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;
  const bool x_major = dx >= dy;
  const int b = x_major ? dx : dy;
  const int a = 2 * (x_major ? dy : dx);
  int c = a - b;
  // The offsets of a step along the major axis and of a diagonal one.
  const JIX_MEMINT major = x_major ? sx : sy * width, diagonal = sx + sy * width;
  JIX_MEMINT at = static_cast<JIX_MEMINT>(y) * width + x;
  float e = s.e;
  const float f = Depth && b ? dz * 65530.0f / static_cast<float>(b) : 0.0f;
  int16_t *depth = g_z.depth;
  Dash *dash = s.dash;
  for (int n = 0; n <= b; n++) {
    if (!Dashed || dash->down) {
      if constexpr (Depth) {
        const auto d = static_cast<int16_t>(static_cast<int>(e));
        if (d >= depth[at]) {
          depth[at] = d;
          put(at);
        }
      } else {
        put(at);
      }
    }
    if constexpr (Dashed) {
      if (--dash->left <= 0) {
        dash->down = !dash->down;
        if (dash->len[dash->index] == 0) dash->index = 0;
        dash->left = dash->len[dash->index++];
      }
    }
    if (c < 0) {
      at += major;
      c += a;
    } else {
      at += diagonal;
      c += a - 2 * b;
    }
    if constexpr (Depth) e += f;
  }
}

template <bool Dashed, bool Depth> void walk_with(int x, int y, int x1, int y1, float dz, const Stroke &s) {
  UCHAR *pixels = g_z.pixels;
  if (g_z.bytes_per_pixel == 1 && g_z.plain_store) {
    const UCHAR v = s.rgb[0];
    walk_pixels<Dashed, Depth>(x, y, x1, y1, dz, s, [=](JIX_MEMINT at) { pixels[at] = v; });
  } else {
    const JIX_MEMINT bpp = g_z.bytes_per_pixel;
    walk_pixels<Dashed, Depth>(x, y, x1, y1, dz, s, [&](JIX_MEMINT at) { z_put(pixels + at * bpp, s.rgb); });
  }
}

void walk(int x, int y, int x1, int y1, float dz, const Stroke &s) {
  if (s.dash)
    s.depth ? walk_with<true, true>(x, y, x1, y1, dz, s) : walk_with<true, false>(x, y, x1, y1, dz, s);
  else
    s.depth ? walk_with<false, true>(x, y, x1, y1, dz, s) : walk_with<false, false>(x, y, x1, y1, dz, s);
}

// Rows y0 .. y1 of column x that solid vertical vectors drawn one after
// another have covered with one colour at one depth, not yet written. The
// walk of such a vector is its rows from end to end, at one depth; writing
// a pixel again with the same colour and depth changes nothing by any
// graphics function but Xor, so the pixels the vectors share need writing
// only once: a plot of many points squeezed into few columns writes each
// pixel of a column once, not once per vector. The column is written before
// anything else is drawn, read, or changed in the state (flush_column).
struct Column {
  bool pending = false;
  int x = 0, y0 = 0, y1 = 0;
  Stroke stroke;
};
Column g_column;

bool same_stroke(const Stroke &a, const Stroke &b) {
  return a.rgb[0] == b.rgb[0] && a.rgb[1] == b.rgb[1] && a.rgb[2] == b.rgb[2] && a.depth == b.depth &&
         (!a.depth || static_cast<int>(a.e) == static_cast<int>(b.e));
}

// Rows y0 .. y1 of column x, with stroke s (solid, at one depth), join the
// column gathered when they touch it and are drawn alike; otherwise that
// column is written and these rows begin the next.
void gather_column(int x, int y0, int y1, const Stroke &s) {
  Column &c = g_column;
  if (c.pending && c.x == x && y0 <= c.y1 + 1 && y1 + 1 >= c.y0 && same_stroke(c.stroke, s)) {
    c.y0 = std::min(c.y0, y0);
    c.y1 = std::max(c.y1, y1);
    return;
  }
  flush_column();
  c.pending = true;
  c.x = x;
  c.y0 = y0;
  c.y1 = y1;
  c.stroke = s;
}

}  // namespace

void flush_column() {
  Column &c = g_column;
  if (!c.pending) return;
  c.pending = false;
  if (!g_z.pixels) return;
  c.stroke.depth ? walk_with<false, true>(c.x, c.y0, c.x, c.y1, 0.0f, c.stroke)
                 : walk_with<false, false>(c.x, c.y0, c.x, c.y1, 0.0f, c.stroke);
}

JIX_Z_STATE &z_state() {
  flush_column();
  return g_z;
}
JIX_DEVICE &z_device() {
  static JIX_DEVICE *d = nullptr;
  if (!d) d = gr_device_lookup("Z");
  if (!d) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Z device not registered");
  return *d;
}

}  // namespace jix

using jix::g_z;

extern "C" {

void JIX_ZAllocBuffers(void) {
  jix::flush_column();
  if (g_z.pixels) return;
  JIX_MEMINT n = jix::n_pixels();
  JIX_MEMINT bytes = n * g_z.bytes_per_pixel;
  g_z.pixel_var = JIX_VARIABLE{};
  g_z.pixel_var.type = JIX_TYP_BYTE;
  JIX_ARRAY *pa = JIX_MakeArray(1, &bytes, &g_z.pixel_var, 1);
  std::memset(pa->data, 0, static_cast<size_t>(bytes));
  if (!g_z.depth_off) {
    g_z.depth_var = JIX_VARIABLE{};
    g_z.depth_var.type = JIX_TYP_INT;
    try {
      JIX_ARRAY *da = JIX_MakeArray(1, &n, &g_z.depth_var, 2);
      auto *d = reinterpret_cast<int16_t *>(da->data);
      std::fill(d, d + n, jix::kFarthest);
      g_z.depth = d;
      jix::z_depth_lowered();
    } catch (...) {
      JIX_Delvar(&g_z.pixel_var);
      throw;
    }
  }
  g_z.pixels = pa->data;
}

void JIX_ZFreeBuffers(void) {
  jix::flush_column();
  if (!g_z.pixels) return;
  JIX_Delvar(&g_z.pixel_var);
  if (g_z.depth) JIX_Delvar(&g_z.depth_var);
  jix::z_depth_lowered();
  g_z.pixels = nullptr;
  g_z.depth = nullptr;
}

void JIX_ZChannelMasks(int channel, UCHAR save[7]) {
  jix::flush_column();
  if (channel == 0) {
    std::memcpy(g_z.rgb_mask, save, 3);
    std::memcpy(g_z.rgb_mask_not, save + 3, 3);
    g_z.plain_store = save[6];
    return;
  }
  if (channel < 1 || channel > 3) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Invalid Channel value");
  std::memcpy(save, g_z.rgb_mask, 3);
  std::memcpy(save + 3, g_z.rgb_mask_not, 3);
  save[6] = g_z.plain_store;
  for (int k = 0; k < 3; k++) {
    if (k == channel - 1) continue;
    g_z.rgb_mask[k] = 0;
    g_z.rgb_mask_not[k] = 0xFF;
  }
  g_z.plain_store = 0;
}

void JIX_ZDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  if (!g_z.pixels) JIX_ZAllocBuffers();
  JIX_DEVICE &d = jix::dev();
  auto inside = [&](const JIX_GR_POINT *p) {
    return p->i.x >= 0 && p->i.x < d.x_size && p->i.y >= 0 && p->i.y < d.y_size;
  };
  if (!inside(from) || !inside(to)) {
    if (!JIX_GrClipLine(&from, &to, g_z.clip)) return;
  }
  if (attr->thick > 1.0f) {
    jix::flush_column();
    int scale = (attr->thick > 6.0f && JIX_hersh_TextActive()) ? -1 : 1;
    JIX_RasterDrawThick(from, to, attr, JIX_ZPolyfill, scale);
    return;
  }
  jix::Stroke s;
  jix::z_resolve(attr->color, s.rgb);
  s.dash = attr->linestyle <= 0 ? nullptr : &jix::g_dash[std::min<JIX_LONG>(attr->linestyle, 5) - 1];
  s.depth = !g_z.depth_off && g_z.depth;
  float z0 = 0, z1 = 0;
  if (s.depth) {
    z0 = jix::z_unit(from->i.z);
    z1 = jix::z_unit(to->i.z);
    s.e = z0 * 65530.0f - 32765.0f;
  }
  // A solid vertical vector at one depth joins the column being gathered.
  if (from->i.x == to->i.x && !s.dash && g_z.function != 3 && z0 == z1) {
    jix::gather_column(from->i.x, std::min(from->i.y, to->i.y), std::max(from->i.y, to->i.y), s);
    return;
  }
  jix::flush_column();
  jix::walk(from->i.x, from->i.y, to->i.x, to->i.y, z1 - z0, s);
}

void JIX_ZErase(JIX_GR_ATTR *attr) {
  jix::flush_column();
  JIX_LONG color = attr->color;
  if (!g_z.pixels) {
    JIX_ZAllocBuffers();
    if (color == 0) return;
  }
  JIX_MEMINT n = jix::n_pixels();
  if (!g_z.depth_off && g_z.depth) {
    std::fill(g_z.depth, g_z.depth + n, jix::kFarthest);
    jix::z_depth_lowered();
  }
  UCHAR rgb[3] = {0, 0, 0};
  if (g_z.bytes_per_pixel == 3 && !g_z.decomposed) {
    jix::z_map_color(static_cast<UCHAR>(color), rgb);
    color = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
  }
  if (color == 0 && (g_z.function == 2 || g_z.function == 3)) return;
  JIX_LONG channel = attr->channel;
  if (color == 0 && g_z.plain_store && (g_z.bytes_per_pixel == 1 || channel == 0)) {
    std::memset(g_z.pixels, 0, static_cast<size_t>(n * g_z.bytes_per_pixel));
    return;
  }
  UCHAR *p = g_z.pixels;
  if (g_z.bytes_per_pixel == 1) {
    auto s = static_cast<UCHAR>(color);
    if (g_z.plain_store)
      std::memset(p, s, static_cast<size_t>(n));
    else
      for (JIX_MEMINT i = 0; i < n; i++) p[i] = jix::apply(p[i], s, g_z.mask, g_z.mask_not);
    return;
  }
  for (int k = 0; k < 3; k++) rgb[k] = static_cast<UCHAR>(static_cast<JIX_ULONG>(color) >> (8 * k));
  if (channel < 0 || channel > 3) return;
  if (g_z.plain_store) {
    for (JIX_MEMINT i = 0; i < n; i++) {
      if (channel == 0)
        std::memcpy(p + 3 * i, rgb, 3);
      else
        p[3 * i + channel - 1] = rgb[channel - 1];
    }
    return;
  }
  UCHAR save[7] = {};
  if (channel) JIX_ZChannelMasks(static_cast<int>(channel), save);
  for (JIX_MEMINT i = 0; i < n; i++) jix::z_put(p + 3 * i, rgb);
  if (channel) JIX_ZChannelMasks(0, save);
}

void JIX_ZLoadColors(int, int) {}

void JIX_ZPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv) {
  JIX_ZAllocBuffers();
  JIX_DEVICE &d = jix::dev();
  if (x < 0 || y < 0 || static_cast<JIX_MEMINT>(x) + nx > d.x_size || static_cast<JIX_MEMINT>(y) + ny > d.y_size)
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "image coordinates");
  JIX_LONG channel = tv->channel;
  if (channel < 0 || channel > 4) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Channel");
  const int bpp = g_z.bytes_per_pixel;
  // The buffer offset (in pixels) of data row r.
  auto row_at = [&](int r) {
    int yy = tv->order ? y + ny - 1 - r : y + r;
    return static_cast<JIX_MEMINT>(yy) * d.x_size + x;
  };
  bool depth_xfer = bpp == 1 ? channel != 0 : channel == 4;
  if (depth_xfer) {
    if (g_z.depth_off || !g_z.depth) JIX_Message(JIX_M_Z_NOTACTIVE, MSG_LONGJMP);
    if (tv->words != 2) JIX_Message(JIX_M_Z_WORDS, MSG_LONGJMP);
    auto *v = reinterpret_cast<int16_t *>(data);
    for (int r = 0; r < ny; r++) {
      int16_t *row = g_z.depth + row_at(r);
      if (write) {
        std::memcpy(row, v + static_cast<JIX_MEMINT>(r) * nx, sizeof(int16_t) * nx);
        jix::z_depth_lowered();
      } else
        std::memcpy(v + static_cast<JIX_MEMINT>(r) * nx, row, sizeof(int16_t) * nx);
    }
    return;
  }
  if (tv->words != 1) JIX_Message(JIX_M_Z_BYTES, MSG_LONGJMP);
  if (bpp == 1) {
    for (int r = 0; r < ny; r++) {
      UCHAR *row = g_z.pixels + row_at(r);
      UCHAR *src = data + static_cast<JIX_MEMINT>(r) * nx;
      if (!write)
        std::memcpy(src, row, static_cast<size_t>(nx));
      else if (g_z.plain_store)
        std::memcpy(row, src, static_cast<size_t>(nx));
      else
        for (int i = 0; i < nx; i++) row[i] = jix::apply(row[i], src[i], g_z.mask, g_z.mask_not);
    }
    return;
  }
  // 24 bits: the element of channel k of pixel i of data row r, by the
  // distance between the channels.
  const JIX_MEMINT dist = tv->true_;
  const JIX_MEMINT plane = static_cast<JIX_MEMINT>(nx) * ny;
  auto at = [&](int r, int i, int k) -> JIX_MEMINT {
    JIX_MEMINT row = static_cast<JIX_MEMINT>(r) * nx;
    if (dist == 1) return 3 * (row + i) + k;
    if (dist == plane) return k * plane + row + i;
    return 3 * row + k * nx + i;  // line-interleaved
  };
  bool known = dist == 0 || dist == 1 || dist == nx || dist == plane;
  if (!write) {
    if (!known) {
      // Nothing can be read: the three channels read as zeros rather than
      // leaving what the caller's array held.
      std::memset(data, 0, static_cast<size_t>(3 * plane));
      return;
    }
    for (int r = 0; r < ny; r++) {
      UCHAR *row = g_z.pixels + 3 * row_at(r);
      for (int i = 0; i < nx; i++) {
        UCHAR *p = row + 3 * i;
        if (dist == 0) {
          data[static_cast<JIX_MEMINT>(r) * nx + i] = channel == 0 ? std::max({p[0], p[1], p[2]}) : p[channel - 1];
        } else {
          for (int k = 0; k < 3; k++) data[at(r, i, k)] = p[k];
        }
      }
    }
    return;
  }
  if (!known) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unexpected stride.");
  UCHAR save[7] = {};
  if (channel) JIX_ZChannelMasks(static_cast<int>(channel), save);
  for (int r = 0; r < ny; r++) {
    UCHAR *row = g_z.pixels + 3 * row_at(r);
    if (dist == 1 && g_z.plain_store) {
      std::memcpy(row, data + 3 * static_cast<JIX_MEMINT>(r) * nx, static_cast<size_t>(3 * nx));
      continue;
    }
    for (int i = 0; i < nx; i++) {
      UCHAR rgb[3] = {0, 0, 0};
      if (dist == 0) {
        UCHAR v = data[static_cast<JIX_MEMINT>(r) * nx + i];
        if (g_z.decomposed)
          rgb[0] = rgb[1] = rgb[2] = v;
        else
          jix::z_map_color(v, rgb);
      } else {
        for (int k = 0; k < 3; k++) rgb[k] = data[at(r, i, k)];
      }
      jix::z_put(row + 3 * i, rgb);
    }
  }
  if (channel) JIX_ZChannelMasks(0, save);
}

void JIX_ZHelp(int, JIX_VPTR *) {
  JIX_DEVICE &d = jix::dev();
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "\tResolution: %d x %d", d.x_size, d.y_size);
  if (g_z.pixels) {
    bool z = g_z.depth != nullptr;
    long long bytes = static_cast<long long>(g_z.bytes_per_pixel + (z ? 2 : 0)) * d.x_size * d.y_size;
    JIX_ToutPrintf(0, "\tBuffers allocated: (%d-bit) %s (%lld total bytes).", 8 * g_z.bytes_per_pixel,
                   z ? "Pixels and (16-bit) Z" : "Pixels", bytes);
  } else {
    JIX_ToutPrintf(0, "\tBuffers allocated: None (0 bytes).");
  }
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "\tZ Buffering: %s.", g_z.depth_off ? "Off" : "On");
  int fn = static_cast<int>(g_z.function);
  if (g_z.bytes_per_pixel == 1) {
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "\tGraphics function: %d (%s), Write Mask: %d (0x%x).",
                   jix::kZFunctionCode[fn], jix::kFunctionName[fn], g_z.mask, g_z.mask);
  } else {
    const UCHAR *m = g_z.rgb_mask;
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST,
                   "\tGraphics function: %d (%s), Write Mask: red: %d (0x%x) green: %d (0x%x) blue: %d (0x%x).",
                   jix::kZFunctionCode[fn], jix::kFunctionName[fn], m[0], m[0], m[1], m[1], m[2], m[2]);
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "\tDecomposed: %s.", g_z.decomposed ? "True" : "False");
  }
  if (g_z.tt_font.slen > 0)
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "\tCurrent TrueType Font: %.*s", static_cast<int>(g_z.tt_font.slen),
                   g_z.tt_font.s);
  else
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "\tCurrent TrueType Font: %s", "<default>");
}

void JIX_ZResetSession(void) {
  JIX_ZFreeBuffers();
  JIX_DEVICE &d = jix::dev();
  g_z.function = 0;
  g_z.clip[0] = g_z.clip[1] = 0;
  g_z.clip[2] = 639;
  g_z.clip[3] = 479;
  g_z.depth_off = 0;
  d.flags |= JIX_D_DEPTH;
  g_z.mask = 0xFF;
  g_z.mask_not = 0;
  for (int k = 0; k < 3; k++) {
    g_z.rgb_mask[k] = 0xFF;
    g_z.rgb_mask_not[k] = 0;
  }
  g_z.plain_store = 1;
  g_z.decomposed = 1;
  JIX_StrDelete(&g_z.tt_font, 1);
  g_z.tt_font = JIX_STRING{};
  g_z.tt_context = nullptr;
  g_z.bytes_per_pixel = 1;
  d.x_size = d.x_vsize = 640;
  d.y_size = d.y_vsize = 480;
  d.x_ch_size = 8;
  d.y_ch_size = 12;
  d.n_colors = 256;
  d.aspect = 4.0f / 3.0f;
}

}  // extern "C"
