// Surface records for textures the device holds in several tiles: the
// mesh clipped to the part of the X/Y range each tile covers, with its own
// texture coordinates and normals, and the bounding box every record keeps.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/atoms/surface/gsurface_internal.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/names/ident.hpp"

namespace jix {
namespace {

// One clip of the working mesh; the lists it replaces are freed when they
// came from an earlier clip. aux (when not null) carries per-vertex values.
struct Working {
  float *verts = nullptr;
  JIX_LONG n_verts = 0;
  JIX_LONG *conn = nullptr;
  JIX_LONG n_conn = 0;
  bool own_verts = false, own_conn = false;
  JIX_VPTR aux = nullptr;  // FLOAT [m, n_verts] per-vertex values (see PerVertex), or null
  bool own_aux = false;
  bool empty() const { return !conn || n_conn <= 0 || conn[0] == -1; }
  void clip(float a, float b, float d) {
    const float plane[4] = {a, b, 0.0f, d};
    float *nv = nullptr;
    JIX_LONG nnv = 0, nnc = 0;
    JIX_LONG *nc = nullptr;
    JIX_VPTR aux_out = aux ? JIX_Gettmp() : nullptr;
    JIX_MeshClipPlane(plane, 1, verts, n_verts, conn, n_conn, &nv, &nnv, &nc, &nnc, aux, aux_out, nullptr);
    if (own_verts) JIX_MemFree(verts, "tmp verts used in surface clipping", MSG_RET);
    if (own_conn) JIX_MemFree(conn, "tmp conn list used in surface clipping", MSG_RET);
    if (aux && own_aux) JIX_Deltmp(aux);
    verts = nv, n_verts = nnv, conn = nc, n_conn = nnc;
    own_verts = own_conn = true;
    if (aux) {
      aux = aux_out;
      own_aux = true;
    }
  }
  void free_all() {
    if (own_verts) JIX_MemFree(verts, "tmp verts used in surface clipping", MSG_RET);
    if (own_conn) JIX_MemFree(conn, "tmp conn list used in surface clipping", MSG_RET);
    if (aux && own_aux) JIX_Deltmp(aux);
    verts = nullptr, conn = nullptr, aux = nullptr;
    own_verts = own_conn = own_aux = false;
  }
};

// The per-vertex values that follow the clipped vertices, as one FLOAT
// [m, n] variable: the explicit texture coordinates (s, t) when there are
// any, then the channels of the vertex colours (one for indices, three or
// four for RGB and RGBA), the colour vector cycled over the vertices as the
// renderer reads it.
struct PerVertex {
  JIX_VPTR var = nullptr;
  JIX_LONG width = 0;     // m
  JIX_LONG tex = 0;       // 2 when the coordinates lead each column, else 0
  JIX_LONG channels = 0;  // colour channels after them, 0 for none
  ~PerVertex() {
    if (var) JIX_Deltmp(var);
  }
};

JIX_LONG colour_channels(const JIX_GR_COLOR &c) {
  return (c.flags & JIX_GR_COLOR_F_INDEX) ? 1 : (c.flags & JIX_GR_COLOR_F_ALPHA) ? 4 : 3;
}

void build_per_vertex(const JIX_GR_POLYGON_DESC &desc, PerVertex &pv) {
  const JIX_GR_COLOR *vc = desc.vertex_colors;
  pv.tex = desc.texture_coords ? 2 : 0;
  pv.channels = vc && vc->count > 0 && vc->c.vector ? colour_channels(*vc) : 0;
  pv.width = pv.tex + pv.channels;
  if (!pv.width || desc.n_vertices <= 0) return;
  JIX_MEMINT dims[2] = {pv.width, desc.n_vertices};
  JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &pv.var);
  auto *out = reinterpret_cast<float *>(pv.var->value.arr->data);
  for (JIX_LONG k = 0; k < desc.n_vertices; ++k) {
    float *col = out + static_cast<JIX_MEMINT>(k) * pv.width;
    if (pv.tex) col[0] = desc.texture_coords[2 * k], col[1] = desc.texture_coords[2 * k + 1];
    if (pv.channels) {
      const UCHAR *c = vc->c.vector + static_cast<JIX_MEMINT>(k % vc->count) * pv.channels;
      for (JIX_LONG ch = 0; ch < pv.channels; ++ch) col[pv.tex + ch] = c[ch];
    }
  }
}

// The colour blocks of the clipped tiles' records, which the renderer reads
// while the record lives; each is freed when its cache entry goes.
std::unordered_map<const JIX_GR_CACHE_ENTRY *, void *> &tile_colours() {
  static std::unordered_map<const JIX_GR_CACHE_ENTRY *, void *> blocks;
  return blocks;
}

int free_tile_entry(JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate) {
  auto &blocks = tile_colours();
  if (auto it = blocks.find(entry); it != blocks.end()) {
    JIX_MemFree(it->second, "Clipped vertex colors", MSG_RET);
    blocks.erase(it);
  }
  return JIX_igCacheEntryFreePaletteRef(entry, action, errstate);
}

float *float_copy(const double *v, JIX_MEMINT n) {
  auto *f = static_cast<float *>(JIX_MemAllocMSG_LONGJMP(sizeof(float) * static_cast<size_t>(n > 0 ? n : 1),
                                                         "Surface single precision vertices"));
  for (JIX_MEMINT k = 0; k < n; ++k) f[k] = static_cast<float>(v[k]);
  return f;
}

}  // namespace

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igPolyDescSetBounds(JIX_GR_POLYGON_DESC *desc) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  const auto *v = static_cast<const float *>(desc->vertices);
  for (JIX_LONG k = 0; v && k < desc->n_vertices; ++k)
    for (int d = 0; d < 3; ++d) {
      const float x = v[3 * k + d];
      if (k == 0) {
        lo[d] = hi[d] = x;
      } else if (x < lo[d]) {
        lo[d] = x;
      } else if (x > hi[d]) {
        hi[d] = x;
      }
    }
  const float box[24] = {lo[0], lo[1], lo[2], hi[0], lo[1], lo[2], hi[0], hi[1], lo[2], lo[0], hi[1], lo[2],
                         lo[0], lo[1], hi[2], hi[0], lo[1], hi[2], hi[0], hi[1], hi[2], lo[0], hi[1], hi[2]};
  static_assert(sizeof box == sizeof desc->unfilled);
  std::memcpy(desc->unfilled, box, sizeof box);
}

// DOUBLE surfaces are cut as a FLOAT copy of their vertices: the clip and
// bounds routines work on FLOAT triples. The tile records own what they
// use of that copy (ownership 0x1, precision 0). Explicit texture
// coordinates and vertex colours travel through the clip as per-vertex
// data (a clipped tile's colours live as long as its cache entry);
// normals are computed per tile. The line list of the wire styles goes
// with the first tile only, when that tile keeps the unclipped vertices
// its indices refer to; otherwise it is freed here: its indices would
// name other vertices, or none, of a clipped tile.
void JIX_igSurfaceBuildTextureTiles(JIX_DS_CONTEXT *ctx, JIX_HEAPVAR *dest, JIX_HEAPVAR *surface,
                                    JIX_DS_TABLE *table, const GrSurfaceView *, JIX_GR_POLYGON_DESC *desc,
                                    JIX_GR_CACHE_ENTRY **mesh, int c, int d, JIX_ULONG own, JIX_HEAPVAR *image) {
  *mesh = nullptr;
  if (!dest || !surface) return;
  const JIX_HVID dest_id = dest->hvid, id = surface->hvid;
  const GrGraphicView &g = *gr_graphic_part(surface);
  const double x_lo = g.xrange[0], x_hi = g.xrange[1], y_lo = g.yrange[0], y_hi = g.yrange[1];
  // 1.
  if (desc->hints && (own & 0x20)) JIX_MemFree(desc->hints, "Freeing unneeded hint list", MSG_RET);
  desc->hints = nullptr;
  own &= ~static_cast<JIX_ULONG>(0x20);
  // The lists the description brought, freed at the end unless a tile
  // took them over.
  SurfaceOwned base_conn((own & 0x4) ? desc->connectivity : nullptr, "connection list calculated before clipping");
  SurfaceOwned base_lines((own & 0x40) ? desc->line_connectivity : nullptr, "Surface Line connectivity list");
  SurfaceOwned base_verts((own & 0x1) ? desc->vertices : nullptr, "Surface vertex list");
  own &= ~static_cast<JIX_ULONG>(0x1 | 0x4 | 0x40);
  SurfaceOwned single;
  const float *verts = static_cast<const float *>(desc->vertices);
  if (desc->precision) {
    single.reset(
        float_copy(static_cast<const double *>(desc->vertices), static_cast<JIX_MEMINT>(desc->n_vertices) * 3),
        "Surface single precision vertices");
    verts = reinterpret_cast<const float *>(single.get());
  }
  // Explicit texture coordinates and vertex colours, for the clip.
  PerVertex per_vertex;
  build_per_vertex(*desc, per_vertex);
  JIX_GR_IMAGE_DIMS idims{};
  if (image && gr_has_class(image, kPredef_JIXGRIMAGE)) JIX_igImageGetDimensions(gr_image_part(image), &idims);
  // 2.
  const double wx = (x_hi - x_lo) / c, wy = (y_hi - y_lo) / d;
  float y0 = static_cast<float>(y_lo);
  JIX_GR_CACHE_ENTRY *previous = nullptr;
  for (int i = 1; i <= d; ++i) {
    float x0 = static_cast<float>(x_lo);
    for (int j = 1; j <= c; ++j) {
      // The tile starts as the whole surface.
      JIX_GR_POLYGON_DESC tile = *desc;
      JIX_ULONG tile_own = own;
      Working wk;
      wk.verts = const_cast<float *>(verts);
      wk.n_verts = desc->n_vertices;
      wk.conn = desc->connectivity;
      wk.n_conn = desc->conn_length;
      wk.aux = per_vertex.var;
      // Cut to the tile's rectangle.
      const float xr = static_cast<float>(x0 + wx), yt = static_cast<float>(y0 + wy);
      if (!wk.empty() && x0 != x_lo) wk.clip(-1.0f, 0.0f, x0);
      if (!wk.empty() && xr != x_hi) wk.clip(1.0f, 0.0f, -xr);
      if (!wk.empty() && yt != y_hi) wk.clip(0.0f, 1.0f, -yt);
      if (!wk.empty() && y0 != y_lo) wk.clip(0.0f, -1.0f, y0);
      tile.vertices = wk.verts;
      tile.precision = 0;
      tile.n_vertices = wk.n_verts;
      tile.connectivity = wk.conn;
      tile.conn_length = wk.n_conn;
      tile.normals = nullptr;
      tile.line_connectivity = nullptr;
      tile.line_conn_length = 0;
      const bool clipped = wk.own_verts;
      // The clipped values, when the tile's vertices are new ones.
      const float *clipped_values = nullptr;
      if (clipped && wk.own_aux && wk.aux && (wk.aux->flags & JIX_VAR_ARRAY) &&
          wk.aux->value.arr->n_elts == static_cast<JIX_MEMINT>(per_vertex.width) * wk.n_verts)
        clipped_values = reinterpret_cast<const float *>(wk.aux->value.arr->data);
      SurfaceOwned colours;
      JIX_GR_COLOR tile_colour{};
      if (clipped && per_vertex.channels) {
        tile.vertex_colors = nullptr;
        if (clipped_values && wk.n_verts > 0) {
          const JIX_LONG m = per_vertex.channels;
          colours.reset(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(m) * static_cast<size_t>(wk.n_verts),
                                                "Clipped vertex colors"),
                        "Clipped vertex colors");
          UCHAR *c = colours.get();
          for (JIX_LONG k = 0; k < wk.n_verts; ++k)
            for (JIX_LONG ch = 0; ch < m; ++ch) {
              const float x = clipped_values[static_cast<JIX_MEMINT>(k) * per_vertex.width + per_vertex.tex + ch];
              c[static_cast<JIX_MEMINT>(k) * m + ch] = static_cast<UCHAR>(std::isnan(x) ? 0
                                                                          : x <= 0      ? 0
                                                                          : x >= 255    ? 255
                                                                                        : std::lround(x));
            }
          tile_colour = *desc->vertex_colors;
          tile_colour.count = wk.n_verts;
          tile_colour.c.vector = c;
          tile.vertex_colors = &tile_colour;
        }
      }
      SurfaceOwned texcoords;
      if (!desc->texture_coords) {
        // Implicit coordinates of the tile.
        if (idims.width > 0 && idims.height > 0) {
          double pw = static_cast<double>(idims.width) / c, ph = static_cast<double>(idims.height) / d;
          const double P = std::pow(2.0, std::ceil(std::log2(pw))), Q = std::pow(2.0, std::ceil(std::log2(ph)));
          if (j == c) pw += idims.width % static_cast<int>(pw);
          if (i == d) ph += idims.height % static_cast<int>(ph);
          const float smax = static_cast<float>(std::floor(pw) / P), tmax = static_cast<float>(std::floor(ph) / Q);
          texcoords.reset(
              JIX_MemAllocMSG_LONGJMP(sizeof(float) * 2 * static_cast<size_t>(wk.n_verts > 0 ? wk.n_verts : 1),
                                      "Implicit Texture coords"),
              "Implicit Texture coords");
          auto *st = reinterpret_cast<float *>(texcoords.get());
          for (JIX_LONG k = 0; k < wk.n_verts; ++k) {
            double u = (wk.verts[3 * k] - x0) / wx, v = (wk.verts[3 * k + 1] - y0) / wy;
            u = std::isnan(u) ? 0.0 : u < 0 ? 0 : u > 1 ? 1 : u;
            v = std::isnan(v) ? 0.0 : v < 0 ? 0 : v > 1 ? 1 : v;
            st[2 * k] = static_cast<float>(u * smax);
            st[2 * k + 1] = static_cast<float>(v * tmax);
          }
          tile.texture_coords = st;
          tile_own |= 0x10;
        } else {
          tile.texture_coords = nullptr;
        }
      } else if (clipped_values && wk.n_verts > 0) {
        texcoords.reset(
            JIX_MemAllocMSG_LONGJMP(sizeof(float) * 2 * static_cast<size_t>(wk.n_verts), "Clipped texture coords"),
            "Clipped texture coords");
        auto *st = reinterpret_cast<float *>(texcoords.get());
        for (JIX_LONG k = 0; k < wk.n_verts; ++k) {
          st[2 * k] = clipped_values[static_cast<JIX_MEMINT>(k) * per_vertex.width];
          st[2 * k + 1] = clipped_values[static_cast<JIX_MEMINT>(k) * per_vertex.width + 1];
        }
        tile.texture_coords = st;
        tile_own |= 0x10;
      } else if (clipped) {
        tile.texture_coords = nullptr;
      }
      // Its normals.
      SurfaceOwned normals(surface_implicit_normals(tile), "Implicit normals");
      tile.normals = reinterpret_cast<float *>(normals.get());
      if (normals) tile_own |= 0x2;
      // The surface's arrays the tile takes over rather than copies.
      const bool takes_verts = !clipped && (single || base_verts);
      const bool takes_conn = !wk.own_conn && base_conn;
      const bool takes_lines = i == 1 && j == 1 && !clipped && base_lines;
      if (clipped) tile_own |= 0x1;
      if (wk.own_conn) tile_own |= 0x4;
      if (takes_verts) tile_own |= 0x1;
      if (takes_conn) tile_own |= 0x4;
      if (takes_lines) {
        tile.line_connectivity = desc->line_connectivity;
        tile.line_conn_length = desc->line_conn_length;
        tile_own |= 0x40;
      }
      // Its bounds.
      JIX_igPolyDescSetBounds(&tile);
      // The device's polygon of the tile, stored in the cache.
      JIX_ERRSTATE es{};
      void *device = normals ? table->CreatePolygon(ctx, &tile, tile_own, MSG_SUPPRESS, &es) : nullptr;
      if (device) {
        // The record owns its lists now.
        texcoords.release();
        normals.release();
        if (takes_verts) {
          single.release();
          base_verts.release();
        }
        if (takes_conn) base_conn.release();
        if (takes_lines) base_lines.release();
        wk.own_verts = wk.own_conn = false;
        JIX_GR_CACHE_ENTRY *entry = surface_store(dest_id, id, table, ctx, device, 0, previous);
        if (entry) {
          // The first tile's entry heads the mesh and holds the palette.
          if (!*mesh) {
            *mesh = entry;
            entry->owner_word =
                reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(static_cast<JIX_HVID>(ctx->palette)));
            entry->predestroy = JIX_igCacheEntryFreePaletteRef;
          }
          if (colours) {
            tile_colours()[entry] = colours.release();
            entry->predestroy = free_tile_entry;
          }
          previous = entry;
        }
      }
      wk.free_all();
      // The next tile across.
      x0 = static_cast<float>(x0 + wx);
    }
    y0 = static_cast<float>(y0 + wy);
  }
  desc->hints = nullptr;
}

}  // extern "C"
