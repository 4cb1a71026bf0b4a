// Surface geometry that is not the vertex grid itself: the skirt hanging
// from the border down (or up) to the SKIRT level, and the lego columns.
#include <cmath>
#include <cstring>

#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/atoms/surface/gsurface_internal.hpp"

namespace jix {
namespace {

// The border walked as four sides: first grid vertex, step between its
// points and the number of points.
struct Side {
  JIX_LONG first, step, n;
};

// The sides run once around the border, each starting where the previous one ended, so corners
// occur twice. For a 4 by 3 grid they visit 0 1 2 3, then 3 7 11, then 11 10 9 8, then 8 4 0.
void sides_of(JIX_LONG nx, JIX_LONG ny, Side out[4]) {
  out[0] = {0, 1, nx};
  out[1] = {nx - 1, nx, ny};
  out[2] = {(ny - 1) * nx + nx - 1, -1, nx};
  out[3] = {(ny - 1) * nx, -nx, ny};
}

// Writes a group of vertices for each border point: the grid vertex, the same X and Y at skirt
// level and, for triangles, a third one for the place where the surface crosses the skirt level.
// The twist array is touched for triangles alone and may be null otherwise.
template <class T>
void skirt_vertices(const T *v, JIX_LONG nx, JIX_LONG ny, T skirt, bool tri, T *out, UCHAR *twist) {
  Side sides[4];
  sides_of(nx, ny, sides);
  const int per = tri ? 3 : 2;
  JIX_MEMINT w = 0, pos = 0;
  for (const Side &sd : sides) {
    for (JIX_LONG m = 0; m < sd.n; ++m, ++pos) {
      const T *c = v + 3 * static_cast<JIX_MEMINT>(sd.first + m * sd.step);
      T *top = out + 3 * w;
      top[0] = c[0], top[1] = c[1], top[2] = c[2];
      top[3] = c[0], top[4] = c[1], top[5] = skirt;
      if (tri) {
        // Until a segment sets it, the crossing vertex repeats the top.
        top[6] = c[0], top[7] = c[1], top[8] = c[2];
        if (m > 0) {
          const T *p = v + 3 * static_cast<JIX_MEMINT>(sd.first + (m - 1) * sd.step);
          const T zc = c[2], zp = p[2];
          // Both comparisons are strict, so an end lying exactly on the skirt level is no
          // crossing, and the division below cannot be by zero.
          if ((skirt < zc && zp < skirt) || (skirt > zc && skirt < zp)) {
            // The crossing belongs to the segment that ends at this point, so it goes into the
            // third slot of the previous point's group.
            T *cross = out + 3 * (w - per) + 6;
            const bool nan = std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(zc) || std::isnan(p[0]) ||
                             std::isnan(p[1]) || std::isnan(zp);
            if (nan) {
              cross[0] = p[0], cross[1] = p[1], cross[2] = p[2];
            } else {
              // The fraction of the way back from this point to the previous one. With Z of 4
              // here, 1 before and a skirt at 2, r is 2/3; for X of 2 here and 1 before, the
              // crossing lies at 2 - 2/3, about 1.33.
              const T r = (zc - skirt) / (zc - zp);
              cross[0] = c[0] - (c[0] - p[0]) * r;
              cross[1] = c[1] - (c[1] - p[1]) * r;
              cross[2] = skirt;
              // The mark is indexed by the segment's first point, counted over the four sides
              // together. The skirt builder starts each side at the matching offset.
              twist[pos - 1] = 1;
            }
          }
        }
      }
      w += per;
    }
  }
}

// A position beyond the grid: P moved by its step from Q along one grid
// direction; (1, 1) without a usable predecessor; P itself when P has a
// NaN coordinate.
template <class T> void extrapolate(const T *pp, const T *q, bool single, T out[2]) {
  if (std::isnan(pp[0]) || std::isnan(pp[1]) || std::isnan(pp[2])) {
    out[0] = pp[0], out[1] = pp[1];
    return;
  }
  if (single || !q || std::isnan(q[0]) || std::isnan(q[1]) || std::isnan(q[2])) {
    out[0] = pp[0] + 1, out[1] = pp[1] + 1;
    return;
  }
  // Repeats the last step: with X of 3 at P and 1 at Q the result is 5.
  out[0] = pp[0] + (pp[0] - q[0]);
  out[1] = pp[1] + (pp[1] - q[1]);
}

// Lays the columns out in layers of R vertices, so that vertex k of layer n is at n * R + k. Layer
// 0 is the grid, 1 its copy at the bottom level, 2 to 4 the other top corners, and 5 a second copy
// of the grid for the top face. Extended lego adds 6 to 8, the bottom copies of 2 to 4. The caller
// owns the result.
template <class T> T *lego_vertices(const T *v, JIX_LONG nx, JIX_LONG ny, T b, bool ext) {
  const JIX_MEMINT R = static_cast<JIX_MEMINT>(nx) * ny;
  const int layers = ext ? 9 : 6;
  auto *out =
      static_cast<T *>(JIX_MemAllocMSG_LONGJMP(sizeof(T) * 3 * static_cast<size_t>(R * layers), "Lego vertex list"));
  // Entries no column refers to are still defined.
  for (int n = 0; n < layers; ++n) std::memcpy(out + 3 * n * R, v, sizeof(T) * 3 * static_cast<size_t>(R));
  auto L = [&](int n, JIX_MEMINT k) { return out + 3 * (n * R + k); };
  for (JIX_MEMINT k = 0; k < R; ++k) L(1, k)[2] = b;
  auto put = [&](int n, JIX_MEMINT k, const T xy[2]) {
    T *d = L(n, k);
    // A corner takes X and Y from a neighbour but Z from vertex k, which makes the top of the
    // column flat.
    d[0] = xy[0], d[1] = xy[1], d[2] = v[3 * k + 2];
  };
  auto at = [&](JIX_MEMINT k) { return v + 3 * k; };
  for (JIX_LONG i = 0; i + 1 < ny; ++i)
    for (JIX_LONG j = 0; j + 1 < nx; ++j) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + j;
      put(2, k, at(k + 1));
      put(3, k, at(k + nx + 1));
      put(4, k, at(k + nx));
    }
  // Extended lego also gives a column to the vertices of the last row and column. They have no
  // neighbour beyond them, so the missing corners are extrapolated.
  if (ext) {
    // With nx or ny equal to 1 there is no predecessor in that direction; null is passed instead
    // of an address outside the grid.
    const bool single_row = nx == 1, single_col = ny == 1;
    T xy[2];
    for (JIX_LONG i = 0; i + 1 < ny; ++i) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + nx - 1;
      extrapolate(at(k), single_row ? nullptr : at(k - 1), single_row, xy);
      put(2, k, xy);
      extrapolate(at(k + nx), single_row ? nullptr : at(k + nx - 1), single_row, xy);
      put(3, k, xy);
      put(4, k, at(k + nx));
    }
    for (JIX_LONG j = 0; j + 1 < nx; ++j) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(ny - 1) * nx + j;
      put(2, k, at(k + 1));
      extrapolate(at(k + 1), single_col ? nullptr : at(k + 1 - nx), single_col, xy);
      put(3, k, xy);
      extrapolate(at(k), single_col ? nullptr : at(k - nx), single_col, xy);
      put(4, k, xy);
    }
    const JIX_MEMINT k = R - 1;
    extrapolate(at(k), single_row ? nullptr : at(k - 1), single_row, xy);
    put(2, k, xy);
    extrapolate(at(k), single_col ? nullptr : at(k - nx), single_col, xy);
    put(4, k, xy);
    T x3[2], y3[2];
    // The outermost corner is built from corners already stored, so it has to follow the loops and
    // the two puts above. On a unit grid ending at (3, 2), layer 4 extends to X = 4 and layer 2 to
    // Y = 3, which gives (4, 3).
    extrapolate(L(4, k), single_row ? nullptr : L(4, k - 1), single_row, x3);
    extrapolate(L(2, k), single_col ? nullptr : L(2, k - nx), single_col, y3);
    const T c3[2] = {x3[0], y3[1]};
    put(3, k, c3);
    // Done last, because the bottom layers copy the finished X and Y of layers 2 to 4.
    for (int n = 2; n <= 4; ++n)
      for (JIX_MEMINT m = 0; m < R; ++m) {
        T *d = L(n + 4, m);
        const T *s = L(n, m);
        d[0] = s[0], d[1] = s[1], d[2] = b;
      }
  }
  return out;
}

}  // namespace

// The caller owns both arrays; twist is made for triangles alone. Without a grid both are null and
// the count is 0.
void *surface_skirt_vertices(const GrSurfaceView &s, bool tri, JIX_LONG *n_vertices, UCHAR **twist) {
  const SurfaceGrid g = surface_grid(s);
  *n_vertices = 0;
  *twist = nullptr;
  if (!g.array) return nullptr;
  // Corners are counted once per side. A 4 by 3 grid has 14 border points, which makes 28
  // vertices, or 42 with the crossing vertices.
  const JIX_MEMINT points = 2 * (static_cast<JIX_MEMINT>(g.nx) + g.ny);
  const int per = tri ? 3 : 2;
  const size_t elt = g.is_double ? sizeof(double) : sizeof(float);
  void *out = JIX_MemAllocMSG_LONGJMP(elt * 3 * static_cast<size_t>(points * per), "Surface skirt vertex list");
  if (tri) {
    try {
      *twist = static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(points), "pTwist"));
    } catch (...) {
      // The vertex list has no holder yet, so it must be freed here before the error goes on.
      JIX_MemFree(out, "Surface skirt vertex list", MSG_RET);
      throw;
    }
    std::memset(*twist, 0, static_cast<size_t>(points));
  }
  if (g.is_double)
    skirt_vertices(reinterpret_cast<const double *>(g.array->data), g.nx, g.ny, s.skirt, tri,
                   static_cast<double *>(out), *twist);
  else
    skirt_vertices(reinterpret_cast<const float *>(g.array->data), g.nx, g.ny, static_cast<float>(s.skirt), tri,
                   static_cast<float *>(out), *twist);
  *n_vertices = static_cast<JIX_LONG>(points * per);
  return out;
}

// Builds the four sides into one polygon list and stores it as an entry of kind -1 behind the
// mesh. The flags must come from the same grid, since their border bits decide which segments
// exist. Null means that no skirt was stored.
JIX_GR_CACHE_ENTRY *surface_build_skirt(JIX_HVID id, JIX_HVID dest_id, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx,
                                        const GrSurfaceView &s, const UCHAR *flags, JIX_GR_CACHE_ENTRY *mesh) {
  const SurfaceGrid g = surface_grid(s);
  if (!g.array) return nullptr;
  const JIX_LONG nx = g.nx, ny = g.ny;
  const bool tri = (s.surfaceflags & kSurfTriangles) && s.style == 2;
  const bool hidden = (s.surfaceflags & kSurfHiddenLines) != 0;
  JIX_LONG n_vertices = 0;
  UCHAR *twist_raw = nullptr;
  SurfaceOwned vertices(surface_skirt_vertices(s, tri, &n_vertices, &twist_raw), "Surface skirt vertex list");
  SurfaceOwned twist(twist_raw, "pTwist");
  // The border has fewer than 2 * (nx + ny) segments, at 5 entries for a quad or 8 for two
  // triangles; one more entry holds the closing -1.
  const JIX_MEMINT cap = (static_cast<JIX_MEMINT>(nx) + ny) * (tri ? 16 : 10) + 1;
  SurfaceList<JIX_LONG> conn;
  conn.reset(static_cast<JIX_LONG *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_LONG) * cap, "Surface connectivity list")),
             "Surface connectivity list");
  SurfaceList<UCHAR> hints;
  hints.reset(static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(cap), "Surface edge hint list")),
              "Surface edge hint list");
  std::memset(hints.get(), 0, static_cast<size_t>(cap));
  // Owners of the first segment of each side; a side of one point has no
  // segment, and no owner address is formed for it.
  struct Owner {
    JIX_LONG row, col, step, n;
    UCHAR bit;
  };
  // A border bit sits on the lower-numbered end of its segment. The two sides walked backwards
  // therefore begin one vertex before the corner, at column nx - 2 and row ny - 2.
  const Owner owners[4] = {{0, 0, 1, nx, kVfBorderX},
                           {0, nx - 1, nx, ny, kVfBorderY},
                           {ny - 1, nx - 2, -1, nx, kVfBorderX},
                           {ny - 2, 0, -nx, ny, kVfBorderY}};
  const JIX_LONG twist_start[4] = {0, nx, nx + ny, 2 * nx + ny};
  JIX_LONG write = 0, first = 0;
  for (int side = 0; side < 4; ++side) {
    const Owner &o = owners[side];
    if (o.n >= 2) {
      const UCHAR *flag = flags + (static_cast<JIX_MEMINT>(o.row) * nx + o.col);
      write = JIX_igSurfaceBuildSkirtSide(conn.get(), hints.get(), write, flag, o.step, o.bit, s.style, o.n, first,
                                          hidden ? 1 : 0, tri ? twist.get() + twist_start[side] : nullptr,
                                          tri ? 1 : 0);
    }
    // Moves past the side's vertices even when it has no segment, because the vertex list holds
    // its points all the same.
    first += o.n * (tri ? 3 : 2);
  }
  conn.get()[write] = -1;
  hints.get()[write] = 0;
  JIX_GR_POLYGON_DESC desc{};
  desc.vertices = vertices.get();
  desc.precision = g.is_double ? 1 : 0;
  desc.n_coords = 3;
  desc.n_vertices = n_vertices;
  desc.connectivity = conn.get();
  desc.conn_length = write + 1;
  desc.hints = hints.get();
  // The record will own the vertices (0x1), the connectivity (0x4) and the hints (0x20).
  JIX_ULONG own = 0x25;
  JIX_ERRSTATE es{};
  if (!igPolyCacheBuildHints(&desc, &own, MSG_RET, &es)) return nullptr;
  void *device = table->CreatePolygon(ctx, &desc, own, MSG_SUPPRESS, &es);
  if (!device) return nullptr;
  // Ownership has passed to the record. The twist marks were needed only for building the list and
  // are freed on return.
  vertices.release();
  conn.release();
  hints.release();
  return surface_store(dest_id, id, table, ctx, device, -1, mesh);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Appends the polygons of one side and returns the new write position, from which the next side
// continues. Conn and hints are filled in step and must have room for the whole side.
JIX_LONG JIX_igSurfaceBuildSkirtSide(JIX_LONG *conn, UCHAR *hints, JIX_LONG write, const UCHAR *flag, JIX_LONG step,
                                     UCHAR bit, JIX_LONG style, JIX_LONG n_points, JIX_LONG first, int hidden,
                                     const UCHAR *twist, int triangles) {
  const JIX_LONG per = triangles ? 3 : 2;
  // An offset in the flag array towards the higher-numbered neighbour: 1 along a row, nx along a
  // column, whichever way the side is walked. A step of -4 gives 4.
  const JIX_LONG next = (step == 1 || step == -1) ? 1 : (step < 0 ? -step : step);
  for (JIX_LONG seg = 0; seg + 1 < n_points; ++seg) {
    const UCHAR owner = flag[seg * step];
    const bool present = (owner & bit) != 0;
    const bool next_has = (flag[seg * step + next] & bit) != 0;
    const JIX_LONG c = first + seg * per;
    const JIX_LONG ntop = c + per, nbot = c + per + 1;
    JIX_LONG *q = conn + write;
    UCHAR *h = hints + write;
    // The quad runs bottom, next bottom, next top, top. Its hint slots are thus the bottom edge,
    // the far upright, the top edge and the near upright.
    q[0] = 4, q[1] = c + 1, q[2] = nbot, q[3] = ntop, q[4] = c;
    h[0] = 0, h[1] = h[2] = h[3] = h[4] = 1;
    JIX_LONG advance = 0;
    // A missing segment leaves the write position alone, so the next one overwrites these entries.
    if (!present) continue;
    if (style == 0) {
      h[1] = h[4] = 0;
      if (hidden && next_has) h[2] = h[3] = 0;
      advance = 5;
    } else if (style == 2) {
      if (triangles) {
        const bool t = twist && twist[seg];
        // Where the surface crosses the skirt level, the two triangles meet at the crossing vertex
        // c + 2, so the strip does not fold over itself. For c = 0 the list is 3, 1, 3, 0, 3, 3,
        // 1, 4 without a crossing and 3, 1, 2, 0, 3, 3, 2, 4 with one.
        const JIX_LONG a[8] = {3, c + 1, t ? c + 2 : ntop, c, 3, t ? ntop : ntop, t ? c + 2 : c + 1, nbot};
        for (int e = 0; e < 8; ++e) q[e] = a[e], h[e] = 0;
        advance = 8;
      } else {
        h[1] = h[2] = h[3] = h[4] = 0;
        advance = 5;
      }
    } else {
      // Lines draw the bottom edge and the near upright. The top edge stays suppressed unless
      // hidden lines are on.
      h[1] = h[4] = 0;
      if (!next_has) h[2] = 0;
      if (hidden) h[2] = h[3] = 0;
      advance = 5;
    }
    write += advance;
  }
  return write;
}

// Replaces the descriptor's vertices and connectivity with newly allocated columns and sets their
// ownership bits. Without a grid the descriptor is left as it was.
void JIX_igSurfaceBuildLego(const GrSurfaceView *s, JIX_GR_POLYGON_DESC *desc, const UCHAR *flags, int,
                            JIX_ULONG *own, double bottom) {
  const SurfaceGrid g = surface_grid(*s);
  if (!g.array) return;
  const JIX_LONG nx = g.nx, ny = g.ny;
  const bool ext = (s->surfaceflags & kSurfExtendedLego) != 0;
  const JIX_MEMINT R = static_cast<JIX_MEMINT>(nx) * ny;
  SurfaceOwned vertices;
  if (g.is_double)
    vertices.reset(lego_vertices(reinterpret_cast<const double *>(g.array->data), nx, ny, bottom, ext),
                   "Lego vertex list");
  else
    vertices.reset(
        lego_vertices(reinterpret_cast<const float *>(g.array->data), nx, ny, static_cast<float>(bottom), ext),
        "Lego vertex list");
  // A column has six quads of five entries, so 30 per vertex is enough, with one more for the end
  // mark.
  const JIX_MEMINT cap = 30 * R + 1;
  auto *c = static_cast<JIX_LONG *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_LONG) * cap, "Surface connectivity list"));
  JIX_MEMINT w = 0;
  // Plain lego makes a column per grid cell, extended lego one per grid vertex.
  const JIX_LONG rows = ext ? ny : ny - 1, cols = ext ? nx : nx - 1;
  const JIX_LONG r = static_cast<JIX_LONG>(R);
  for (JIX_LONG i = 0; i < rows; ++i)
    for (JIX_LONG j = 0; j < cols; ++j) {
      const JIX_LONG k = i * nx + j;
      if (!(flags[k] & kVfValid)) continue;
      // Indices follow the layers of lego_vertices. With R = 12 and k = 5, A is 5, B 29, C 41, D
      // 53, A2 65 and Ab 17.
      const JIX_LONG A = k, B = 2 * r + k, C = 3 * r + k, D = 4 * r + k, A2 = 5 * r + k, Ab = r + k;
      // Plain columns borrow the bottom copies of the neighbouring grid vertices: with nx = 4 in
      // the same example, 18, 22 and 21. Extended columns at the border have no such neighbours,
      // so they use layers 6 to 8.
      const JIX_LONG Bb = ext ? 6 * r + k : r + k + 1, Cb = ext ? 7 * r + k : r + k + nx + 1,
                     Db = ext ? 8 * r + k : r + k + nx;
      // Four sides come first, then the top and the bottom. The top uses A2 instead of A, so that
      // corner is not shared with the sides.
      const JIX_LONG quads[6][4] = {{A, D, Db, Ab}, {D, C, Cb, Db}, {C, B, Bb, Cb},
                                    {B, A, Ab, Bb}, {A2, B, C, D},  {Ab, Db, Cb, Bb}};
      for (const auto &q : quads) {
        c[w++] = 4;
        for (JIX_LONG e : q) c[w++] = e;
      }
    }
  // The rest of the allocated length reads as the end of the list.
  for (JIX_MEMINT m = w; m < cap; ++m) c[m] = -1;
  desc->vertices = vertices.release();
  desc->precision = g.is_double ? 1 : 0;
  desc->n_vertices = static_cast<JIX_LONG>(R * (ext ? 9 : 6));
  desc->connectivity = c;
  // The length covers the whole allocation, which is why the entries after the last column had to
  // be filled.
  desc->conn_length = static_cast<JIX_LONG>(cap);
  // Normals or texture coordinates made for the grid would not match the new vertex count, so they
  // are cleared.
  desc->normals = nullptr;
  desc->line_connectivity = nullptr;
  desc->line_conn_length = 0;
  desc->hints = nullptr;
  desc->texture_coords = nullptr;
  // The vertex colours stay: the renderer cycles a colour vector over the
  // vertices, so with one colour per grid vertex every layer's vertex k
  // takes grid vertex k's colour.
  *own |= 0x1 | 0x4;
}

}  // extern "C"
