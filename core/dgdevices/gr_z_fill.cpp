// The Z device's polygon fill: even-odd scan conversion from the bottom up
// (bottom edges in, top edges out), each edge carrying the depth, colour
// channels and perspective-weighted texture coordinates interpolated along
// it, and per span the same attributes interpolated across the line.
//
// The edge tables are those of the general fill (dgraphics/scan_edges.hpp).
// An edge's crossing of its first line is its lower vertex's x itself, so a
// pixel x of a line is inside a pair of crossings when l.x <= x <= r.x.
#include <algorithm>
#include <cmath>
#include <limits>

#include "dgdevices/gr_z.hpp"
#include "dgraphics/scan_edges.hpp"

namespace jix {
namespace {

constexpr float kFarthest = -32765.0f;
constexpr float kDepthScale = 65530.0f;

// The attributes interpolated along the edges and across a span, in the
// order of a span's value table.
enum Attribute { kZ, kC0, kC1, kC2, kU, kV, kW, kAttributes };
constexpr float JIX_Z_EDGE::*kValue[kAttributes] = {&JIX_Z_EDGE::z,  &JIX_Z_EDGE::c0, &JIX_Z_EDGE::c1,
                                                    &JIX_Z_EDGE::c2, &JIX_Z_EDGE::u,  &JIX_Z_EDGE::v,
                                                    &JIX_Z_EDGE::w};
constexpr float JIX_Z_EDGE::*kStep[kAttributes] = {&JIX_Z_EDGE::dz,  &JIX_Z_EDGE::dc0, &JIX_Z_EDGE::dc1,
                                                   &JIX_Z_EDGE::dc2, &JIX_Z_EDGE::du,  &JIX_Z_EDGE::dv,
                                                   &JIX_Z_EDGE::dw};

enum class Source { kSolid, kShade, kPattern, kTexture };

// What one call fills with, read once from the fill record.
struct Fill {
  const int *x = nullptr;
  const int *y = nullptr;
  const JIX_GR_POLY_ATTR *poly = nullptr;
  Source source = Source::kSolid;
  bool depth = false;  // test and write depth
  const UCHAR *pattern = nullptr;
  int width = 0, height = 0, channels = 1;
  bool interp = false;
  int threshold = 0;
  UCHAR solid[3] = {0, 0, 0};
};

// A float as an index 0 .. size - 1: below 0 (or NaN) is 0, anything at or
// beyond the last is the last.
int texel_index(float f, int size) {
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(size - 1)) return size - 1;
  return static_cast<int>(f);
}

// A float as an int, limited to the int range (span bounds, colours).
int to_int(float f) {
  if (!(f > -2147483648.0f)) return std::numeric_limits<int>::min();
  if (f >= 2147483520.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(f);
}

// The edge of the side from vertex a up to vertex b.
void make_edge(const Fill &f, int a, int b, int64_t ymin, JIX_Z_EDGE &e) {
  const JIX_GR_POLY_ATTR &p = *f.poly;
  const float dy = static_cast<float>(int64_t{f.y[b]} - f.y[a]);
  e = JIX_Z_EDGE{};
  e.start = f.y[a] - ymin;
  e.end = f.y[b] - ymin;
  e.x = static_cast<float>(f.x[a]);
  e.dx = static_cast<float>(int64_t{f.x[b]} - f.x[a]) / dy;
  if (f.depth) {
    if (p.z_double) {
      const auto *z = static_cast<const double *>(p.z);
      const double za = z_unit(z[a]), zb = z_unit(z[b]);
      e.z = static_cast<float>(za) * kDepthScale + kFarthest;
      e.dz = static_cast<float>(zb - za) * kDepthScale / dy;
    } else {
      const auto *z = static_cast<const float *>(p.z);
      const float za = z_unit(z[a]), zb = z_unit(z[b]);
      e.z = za * kDepthScale + kFarthest;
      e.dz = (zb - za) * kDepthScale / dy;
    }
  }
  if (f.source == Source::kShade) {
    const auto ca = static_cast<JIX_ULONG>(p.colors[a]), cb = static_cast<JIX_ULONG>(p.colors[b]);
    for (int k = 0; k < 3; k++) {
      const float va = static_cast<float>((ca >> (8 * k)) & 0xFF), vb = static_cast<float>((cb >> (8 * k)) & 0xFF);
      e.*kValue[kC0 + k] = va;
      e.*kStep[kC0 + k] = (vb - va) / dy;
    }
  }
  if (f.source == Source::kTexture) {
    // The perspective-weighted coordinates, formed here rather than in the
    // caller's arrays.
    const float wa = p.inv_w ? p.inv_w[a] : 1.0f, wb = p.inv_w ? p.inv_w[b] : 1.0f;
    const float ua = p.tex_coords[2 * a] * wa, ub = p.tex_coords[2 * b] * wb;
    const float va = p.tex_coords[2 * a + 1] * wa, vb = p.tex_coords[2 * b + 1] * wb;
    e.u = ua;
    e.du = (ub - ua) / dy;
    e.v = va;
    e.dv = (vb - va) / dy;
    e.w = wa;
    e.dw = (wb - wa) / dy;
  }
}

// The channel bytes of the texel at column c, row r.
void texel(const Fill &f, int c, int r, UCHAR ch[3]) {
  const UCHAR *t = f.pattern + (static_cast<JIX_MEMINT>(r) * f.width + c) * f.channels;
  for (int k = 0; k < f.channels; k++) ch[k] = t[k];
}

// The texture sampled at (s, t) in pattern pixels: the nearest texel, or the
// blend of the four around it. Coordinates at or past the last column or row
// take the last.
void sample(const Fill &f, float s, float t, UCHAR ch[3]) {
  if (!f.interp) {
    texel(f, texel_index(s + 0.5f, f.width), texel_index(t + 0.5f, f.height), ch);
    return;
  }
  if (!(s >= 0)) s = 0;
  if (!(t >= 0)) t = 0;
  const float fx = s > static_cast<float>(f.width - 1) ? 0.0f : s - std::trunc(s);
  const float fy = t > static_cast<float>(f.height - 1) ? 0.0f : t - std::trunc(t);
  const int c = texel_index(s, f.width), r = texel_index(t, f.height);
  UCHAR t00[3], t10[3] = {}, t01[3] = {}, t11[3] = {};
  texel(f, c, r, t00);
  if (fx != 0) texel(f, c + 1, r, t10);
  if (fy != 0) {
    texel(f, c, r + 1, t01);
    if (fx != 0) texel(f, c + 1, r + 1, t11);
  }
  for (int k = 0; k < f.channels; k++) {
    float lower = static_cast<float>(t00[k]);
    if (fx != 0) lower = (1.0f - fx) * lower + fx * static_cast<float>(t10[k]);
    float value = lower;
    if (fy != 0) {
      float upper = static_cast<float>(t01[k]);
      if (fx != 0) upper = (1.0f - fx) * upper + fx * static_cast<float>(t11[k]);
      value = (1.0f - fy) * lower + fy * upper;
    }
    ch[k] = static_cast<UCHAR>(std::min(to_int(value + 0.5f), 255));
  }
}

// The buffer bytes of a one-byte source (an index or a grey level).
void one_byte(UCHAR b, UCHAR rgb[3]) {
  const JIX_Z_STATE &z = z_state();
  if (z.bytes_per_pixel == 1 || z.decomposed)
    rgb[0] = rgb[1] = rgb[2] = b;
  else
    z_map_color(b, rgb);
}

// The buffer bytes of a pattern or texture texel.
void texel_color(const Fill &f, const UCHAR ch[3], UCHAR rgb[3]) {
  if (f.channels == 1) {
    one_byte(ch[0], rgb);
    return;
  }
  for (int k = 0; k < 3; k++) rgb[k] = ch[k];
}

// The buffer bytes of the shading channels.
void shade_color(const float c[3], UCHAR rgb[3]) {
  const JIX_Z_STATE &z = z_state();
  if (z.bytes_per_pixel == 3 && z.decomposed) {
    for (int k = 0; k < 3; k++) rgb[k] = static_cast<UCHAR>(std::clamp(to_int(c[k] + 0.5f), 0, 255));
    return;
  }
  const auto index = static_cast<JIX_ULONG>(to_int(c[0]));
  if (z.bytes_per_pixel == 1)
    rgb[0] = static_cast<UCHAR>(index);
  else
    z_map_color(index, rgb);
}

// Fills pixels xl .. xr of line y between the crossings of l and r.
void fill_span(const Fill &f, const JIX_Z_EDGE &l, const JIX_Z_EDGE &r, int xl, int xr, int y) {
  JIX_Z_STATE &z = z_state();
  float value[kAttributes], step[kAttributes];
  const float width = r.x - l.x;
  const bool flat = width < 0.0001f || xl == xr;
  const float offset = static_cast<float>(xl) - l.x;
  for (int a = 0; a < kAttributes; a++) {
    const float la = l.*kValue[a];
    step[a] = flat ? 0.0f : static_cast<float>(static_cast<double>(r.*kValue[a] - la) / width);
    value[a] = flat ? la : la + step[a] * offset;
  }
  const JIX_MEMINT row = static_cast<JIX_MEMINT>(y) * z_device().x_size;
  const int bpp = z.bytes_per_pixel;
  for (int x = xl; x <= xr; x++) {
    const JIX_MEMINT at = row + x;
    int16_t *stored = f.depth ? z.depth + at : nullptr;
    const auto store_depth = [&] {
      if (stored) *stored = static_cast<int16_t>(std::clamp(value[kZ], -32768.0f, 32767.0f));
    };
    UCHAR rgb[3] = {f.solid[0], f.solid[1], f.solid[2]};
    bool draw = !stored || !(static_cast<float>(*stored) > value[kZ]);
    if (draw) {
      UCHAR ch[3] = {0, 0, 0};
      switch (f.source) {
        case Source::kTexture:
          sample(f, value[kU] / value[kW], value[kV] / value[kW], ch);
          if (f.threshold && ch[0] < f.threshold &&
              (f.channels == 1 || (ch[1] < f.threshold && ch[2] < f.threshold)))
            draw = false;
          else
            texel_color(f, ch, rgb);
          break;
        case Source::kPattern:
          texel(f, x % f.width, y % f.height, ch);
          texel_color(f, ch, rgb);
          break;
        case Source::kShade:
          shade_color(value + kC0, rgb);
          break;
        case Source::kSolid:
          break;
      }
    }
    if (draw) {
      store_depth();
      z_put(z.pixels + at * bpp, rgb);
    }
    for (int a = 0; a < kAttributes; a++) value[a] += step[a];
  }
}

// The spans of one line: the active edges in pairs, a lone last one left out.
void fill_line(const Fill &f, const ScanActiveList<JIX_Z_EDGE> &active, int64_t y) {
  const JIX_DEVICE &d = z_device();
  if (y < 0 || y >= d.y_size) return;
  for (const JIX_Z_EDGE *l = active.head(); l && l->next; l = l->next->next) {
    const JIX_Z_EDGE *r = l->next;
    // The right end is the floor of the crossing (not its truncation toward
    // zero), so that a polygon ending left of the picture draws nothing.
    const int xl = std::max(to_int(std::ceil(l->x)), 0);
    const int xr = std::min(to_int(std::floor(r->x)), d.x_size - 1);
    if (xr >= xl) fill_span(f, *l, *r, xl, xr, static_cast<int>(y));
  }
}

// Reads the fill record: what to fill with, and the checks that come before
// anything is drawn.
Fill read_fill(int *x, int *y, int n, const JIX_GR_POLY_ATTR *poly) {
  const JIX_Z_STATE &z = z_state();
  Fill f;
  f.x = x;
  f.y = y;
  f.poly = poly;
  f.depth = !z.depth_off && z.depth && poly->z;
  const bool patterned = poly->style == JIX_GR_FILL_PATTERN || poly->style == JIX_GR_FILL_TEXTURE;
  const bool pattern =
      patterned && poly->fill.pattern && poly->geom.size.width > 0 && poly->geom.size.height > 0;
  if (poly->style == JIX_GR_FILL_VERTEX_COLORS && poly->colors) {
    f.source = Source::kShade;
  } else if (poly->style == JIX_GR_FILL_PATTERN && pattern) {
    f.source = Source::kPattern;
  } else if (poly->style == JIX_GR_FILL_TEXTURE && pattern && poly->tex_coords) {
    f.source = Source::kTexture;
  }
  if (f.source == Source::kPattern || f.source == Source::kTexture) {
    f.pattern = poly->fill.pattern;
    f.width = poly->geom.size.width;
    f.height = poly->geom.size.height;
    f.channels = poly->channels == 3 ? 3 : 1;
    f.interp = poly->interp != 0;
    f.threshold = f.source == Source::kTexture ? poly->transparent : 0;
  }
  if (f.source == Source::kTexture) {
    const auto w = static_cast<float>(f.width), h = static_cast<float>(f.height);
    for (int i = 0; i < n; i++) {
      const float u = poly->tex_coords[2 * i], v = poly->tex_coords[2 * i + 1];
      if (!(u >= 0 && u <= w && v >= 0 && v <= h)) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "IMAGE_COORDINATES");
    }
  }
  if (f.source == Source::kSolid) z_resolve(poly->attr->color, f.solid);
  return f;
}

}  // namespace
}  // namespace jix

extern "C" {

JIX_Z_EDGE *JIX_ZSortEdges(JIX_Z_EDGE **edges, int n) { return jix::scan_sort(edges, n); }

void JIX_ZPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  using namespace jix;
  JIX_ZAllocBuffers();
  if (n < 3) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
  const Fill f = read_fill(x, y, n, poly);
  const int64_t ymin = *std::min_element(y, y + n);
  const int64_t ymax = *std::max_element(y, y + n);
  // Only the picture's lines are walked: the scan starts at its bottom line
  // (edges from below are moved on to it at once) and stops at its top.
  const int64_t n_lines = std::min<int64_t>(ymax, z_device().y_size) - ymin;
  scan_polygon<JIX_Z_EDGE>(
      y, n, ymin, -ymin, n_lines, [&](int lo, int hi, JIX_Z_EDGE &e) { make_edge(f, lo, hi, ymin, e); },
      [&](const ScanActiveList<JIX_Z_EDGE> &active, int64_t k) { fill_line(f, active, ymin + k); },
      [](JIX_Z_EDGE &e) {
        e.x += e.dx;
        for (int a = 0; a < kAttributes; a++) e.*kValue[a] += e.*kStep[a];
      },
      [](JIX_Z_EDGE &e, int64_t lines) {
        const double k = static_cast<double>(lines);
        e.x = static_cast<float>(e.x + k * e.dx);
        for (int a = 0; a < kAttributes; a++) e.*kValue[a] = static_cast<float>(e.*kValue[a] + k * e.*kStep[a]);
      });
}

}  // extern "C"
