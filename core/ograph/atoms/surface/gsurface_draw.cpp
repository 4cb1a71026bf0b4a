// JIXgrSurface DRAWSELF: the vertex flags, the mesh, hint and line lists of
// the grid, implicit texture coordinates and normals, the cached device
// records (mesh kind 0, skirt kind -1) and the device calls around them.
// The skirt and lego geometry are in gsurface_geom.cpp, the texture tiles
// in gsurface_tiles.cpp.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/atoms/polygon/gpolygon_internal.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/atoms/surface/gsurface_internal.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"

namespace jix {
namespace {

// Stands for an open Z limit. Stored as maxvalue, and negated as minvalue, it lets each finite
// double pass the range test in flags_of, while an infinite Z still fails it.
constexpr double kHuge = std::numeric_limits<double>::max();

// Two passes build the flags. The first marks usable vertices and gathers their Z range, the
// second derives edge, cell and border bits from those marks. The caller owns the returned array
// and frees it under the tag "Surface edge nodes". With no usable vertex zr stays inverted, at
// kHuge and -kHuge.
template <class T> UCHAR *flags_of(const GrSurfaceView &s, const T *v, JIX_LONG nx, JIX_LONG ny, double zr[2]) {
  const JIX_MEMINT n = static_cast<JIX_MEMINT>(nx) * ny;
  auto *f = static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(n > 0 ? n : 1), "Surface edge nodes"));
  std::memset(f, 0, static_cast<size_t>(n > 0 ? n : 1));
  zr[0] = kHuge;
  zr[1] = -kHuge;
  const double zmin = s.minvalue, zmax = s.maxvalue;
  for (JIX_MEMINT k = 0; k < n; ++k) {
    const T *p = v + 3 * k;
    const double z = static_cast<double>(p[2]);
    // Both Z limits are inclusive. X and Y are tested for NaN alone, so a vertex with a finite Z
    // inside the range and an infinite X still counts as valid.
    if (!std::isnan(z) && z >= zmin && z <= zmax && !std::isnan(p[0]) && !std::isnan(p[1])) {
      f[k] = kVfValid;
      if (z < zr[0]) zr[0] = z;
      if (z > zr[1]) zr[1] = z;
    }
  }
  // This has to be a second pass, because a vertex looks ahead to k + 1 and k + nx, whose valid
  // bits must already be final.
  for (JIX_LONG i = 0; i < ny; ++i)
    for (JIX_LONG j = 0; j < nx; ++j) {
      const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * nx + j;
      if (!(f[k] & kVfValid)) continue;
      const bool last_row = i == ny - 1, last_col = j == nx - 1;
      // An edge belongs to its lower-numbered end: bit X on vertex k means the segment k to k + 1,
      // bit Y the segment k to k + nx. The last_row and last_col tests keep both lookups inside
      // the array and stop k + 1 from wrapping into the next row.
      const bool up = !last_row && (f[k + nx] & kVfValid), right = !last_col && (f[k + 1] & kVfValid);
      // Style 3 keeps the segments along the rows and drops those between rows; style 4 does the
      // opposite. The border bits below ignore the style, so the skirt can still follow the whole
      // border.
      if (up && s.style != 3) f[k] |= kVfEdgeY;
      if (right && s.style != 4) f[k] |= kVfEdgeX;
      // The cell bit sits on the lowest-numbered corner of a quad whose four corners are valid.
      // Vertices of the last row or column therefore never carry it.
      if (up && right && (f[k + nx + 1] & kVfValid)) f[k] |= kVfCell;
      if ((j == 0 || last_col) && up) f[k] |= kVfBorderY;
      if ((i == 0 || last_row) && right) f[k] |= kVfBorderX;
    }
  return f;
}

}  // namespace

// ---- Mesh lists ------------------------------------------------------------------

void surface_mesh_lists(const GrSurfaceView &s, const UCHAR *f, JIX_LONG nx, JIX_LONG ny, SurfaceLists &out) {
  const bool tri = (s.surfaceflags & kSurfTriangles) && s.style == 2;
  const bool hidden = (s.surfaceflags & kSurfHiddenLines) != 0;
  const JIX_MEMINT n = static_cast<JIX_MEMINT>(nx) * ny;
  // A grid has fewer cells than vertices, so 5 entries per vertex (one quad), or 8 (two
  // triangles), cover the worst case; the extra entry is for the closing -1.
  const JIX_MEMINT cap = n * (tri ? 8 : 5) + 1;
  out.conn.reset(
      static_cast<JIX_LONG *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_LONG) * cap, "Surface connectivity list")),
      "Surface connectivity list");
  out.hints.reset(static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(cap), "Surface edge hint list")),
                  "Surface edge hint list");
  JIX_LONG *c = out.conn.get();
  UCHAR *h = out.hints.get();
  std::memset(h, 0, static_cast<size_t>(cap));
  JIX_MEMINT w = 0;
  for (JIX_LONG i = 0; i + 1 < ny; ++i)
    for (JIX_LONG j = 0; j + 1 < nx; ++j) {
      const JIX_LONG k = i * nx + j;
      // The corner order fixes what the hints mean: slot 1 is the edge k to k + 1, slot 2 the edge
      // k + 1 to k + nx + 1, slot 3 the edge k + nx + 1 to k + nx, and slot 4 the edge back to k.
      // With nx = 4 and k = 0 the quad is 0, 1, 5, 4.
      const JIX_LONG q[4] = {k, k + 1, k + nx + 1, k + nx};
      const bool last_col = j == nx - 2, last_row = i == ny - 2;
      if (s.style == 2) {
        if (!(f[k] & kVfCell)) continue;
        if (tri) {
          // The quad is split along the diagonal from k to k + nx + 1. With nx = 4 and k = 0 the
          // entries are 3, 0, 1, 5, 3, 0, 5, 4.
          const JIX_LONG t[8] = {3, k, k + 1, k + nx + 1, 3, k, k + nx + 1, k + nx};
          for (int e = 0; e < 8; ++e) h[w + e] = 0, c[w + e] = t[e];
          w += 8;
        } else {
          c[w] = 4;
          h[w] = 0;
          for (int e = 0; e < 4; ++e) c[w + 1 + e] = q[e], h[w + 1 + e] = 0;
          w += 5;
        }
        continue;
      }
      c[w] = 4;
      h[w] = 0;
      // Start with the four edges suppressed; the tests below switch on those this cell has to
      // draw.
      for (int e = 0; e < 4; ++e) c[w + 1 + e] = q[e], h[w + 1 + e] = 1;
      bool drew = false;
      if (s.style == 0) {
        auto valid = [&](JIX_LONG v) { return (f[v] & kVfValid) != 0; };
        // In style 0 a hint slot stands for the vertex it starts at. A cell draws its own vertex
        // k, and the cells of the last column and row also take the vertices that start no cell.
        if (valid(k)) h[w + 1] = 0, drew = true;
        if (last_col && valid(k + 1)) h[w + 2] = 0, drew = true;
        if (last_row && valid(k + nx)) h[w + 4] = 0, drew = true;
        if (last_col && last_row && valid(k + nx + 1)) h[w + 3] = 0, drew = true;
        // Vertex k + 1 is normally drawn by the cell it starts. If that cell is incomplete, this
        // one draws the vertex instead, or it would be lost. With hidden lines a cell draws its
        // corners regardless of its neighbours.
        const bool a = valid(k + 1) && (hidden || !(f[k + 1] & kVfCell));
        const bool b = valid(k + nx) && (hidden || !(f[k + nx] & kVfCell));
        if (a) h[w + 2] = 0;
        if (b) h[w + 4] = 0;
        if (a && b && valid(k + nx + 1) && (hidden || !(f[k + nx + 1] & kVfCell))) h[w + 3] = 0;
      } else {
        // The same sharing rule for lines: a cell draws the two edges that start at k, and leaves
        // the opposite two to its neighbours unless it lies in the last column or row.
        if (f[k] & kVfEdgeX) h[w + 1] = 0, drew = true;
        if (f[k] & kVfEdgeY) h[w + 4] = 0, drew = true;
        if (last_col && (f[k + 1] & kVfEdgeY)) h[w + 2] = 0, drew = true;
        if (last_row && (f[k + nx] & kVfEdgeX)) h[w + 3] = 0, drew = true;
        // The right edge is also drawn here when vertex k + 1 starts no complete cell, since no
        // neighbour would draw it. The next line does the same for the edge that starts at k + nx.
        if ((f[k + 1] & kVfEdgeY) && (hidden || !(f[k + 1] & kVfCell))) h[w + 2] = 0;
        if ((f[k + nx] & kVfEdgeX) && (hidden || !(f[k + nx] & kVfCell))) h[w + 3] = 0;
      }
      // The write position moves on only for a complete cell with something drawn. Otherwise the
      // next cell overwrites the five entries, and after the last cell the terminator does.
      if (drew && (f[k] & kVfCell)) w += 5;
    }
  // The -1 ends the list and is counted in conn_length, so a grid without a usable cell gives a
  // list of length 1.
  c[w] = -1;
  h[w] = 0;
  out.conn_length = static_cast<JIX_LONG>(w + 1);
}

// Joins consecutive edge bits into polylines, first along the rows and then along the columns,
// each stored as a vertex count followed by its indices.
void surface_line_list(const UCHAR *f, JIX_LONG nx, JIX_LONG ny, SurfaceLists &out) {
  const JIX_MEMINT n = static_cast<JIX_MEMINT>(nx) * ny;
  // A run of m vertices takes m + 1 entries and has at least two vertices, so one direction needs
  // at most 1.5 entries per vertex and both together at most 3. The last entry is for the closing
  // -1.
  const JIX_MEMINT cap = n * 3 + 1;
  out.lines.reset(
      static_cast<JIX_LONG *>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_LONG) * cap, "Surface Line connectivity list")),
      "Surface Line connectivity list");
  JIX_LONG *l = out.lines.get();
  JIX_MEMINT w = 0, head = -1;
  auto close = [&]() {
    // The count is filled in once the run has ended. A full first row with nx = 4 starts at head 0
    // and leaves w at 5, so the count is 5 - 0 - 1 = 4, followed by 0, 1, 2, 3.
    if (head >= 0) l[head] = static_cast<JIX_LONG>(w - head - 1);
    head = -1;
  };
  auto walk = [&](JIX_LONG start, JIX_LONG count, JIX_LONG step, UCHAR bit) {
    for (JIX_LONG m = 0; m + 1 < count; ++m) {
      const JIX_LONG v = start + m * step;
      if (f[v] & bit) {
        if (head < 0) {
          // A run reserves its count slot and stores its first vertex when its first edge is met;
          // each further edge adds just its far end.
          head = w++;
          l[w++] = v;
        }
        l[w++] = v + step;
      } else {
        close();
      }
    }
    // A run that reaches the end of its row or column must be closed here, or it would go on into
    // the next one.
    close();
  };
  for (JIX_LONG i = 0; i < ny; ++i) walk(i * nx, nx, 1, kVfEdgeX);
  for (JIX_LONG j = 0; j < nx; ++j) walk(j, ny, nx, kVfEdgeY);
  l[w] = -1;
  out.line_length = static_cast<JIX_LONG>(w + 1);
}

// Derives the normals from the vertices and the connectivity, so both must be set in the
// descriptor first. The result is float for double vertices too, belongs to the caller, and is
// null when the allocation fails.
float *surface_implicit_normals(const JIX_GR_POLYGON_DESC &d) {
  const size_t bytes = sizeof(float) * 3 * static_cast<size_t>(d.n_vertices > 0 ? d.n_vertices : 1);
  auto *nrm = static_cast<float *>(JIX_MemAllocMSG_RET(bytes, "Implicit normals"));
  if (!nrm) return nullptr;
  if (d.precision)
    JIX_DSComputePolyNormals_d(static_cast<const double *>(d.vertices), d.n_vertices, d.connectivity, d.conn_length,
                               nrm, nullptr);
  else
    JIX_DSComputePolyNormals(static_cast<const float *>(d.vertices), d.n_vertices, d.connectivity, d.conn_length,
                             nrm, nullptr);
  return nrm;
}

// Files a device record in the destination's cache and takes charge of it. If the destination is
// gone or the insertion fails, the record is destroyed here and null is returned, so the caller
// must not use the device pointer afterwards.
JIX_GR_CACHE_ENTRY *surface_store(JIX_HVID dest_id, JIX_HVID id, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx,
                                  void *device, JIX_LONG kind, JIX_GR_CACHE_ENTRY *after) {
  JIX_ERRSTATE es{};
  JIX_HEAPVAR *dest = poly_live(dest_id);
  JIX_GR_CACHE_ENTRY *entry =
      dest ? JIX_igSrcDestCacheInsert(dest, id, device, table->DestroyPolygon, nullptr, MSG_SUPPRESS, &es) : nullptr;
  if (!entry) {
    table->DestroyPolygon(ctx, device, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_RET, &es);
    return nullptr;
  }
  // The tag is how a later draw tells mesh from skirt when it searches the cache.
  entry->owner_tag = kind;
  entry->owner_link = nullptr;
  if (after) {
    while (after->owner_link) after = static_cast<JIX_GR_CACHE_ENTRY *>(after->owner_link);
    // New entries go to the end of the chain, which keeps them in the order they were built.
    after->owner_link = entry;
  }
  return entry;
}

// ---- DRAWSELF --------------------------------------------------------------------

namespace {

// Packs the colour with red in the lowest byte and alpha in the highest: 255, 128, 0, 255 becomes
// 0xFF0080FF.
JIX_ULONG colour_word(JIX_HVID id) {
  JIX_HEAPVAR *hv = JIX_HeapVarFindOrError(id, MSG_LONGJMP);
  JIX_GR_COLOR c{};
  JIX_igInitColorFromVPTR(&c, &hv->var, 1);
  return static_cast<JIX_ULONG>(c.c.rgba[0]) | static_cast<JIX_ULONG>(c.c.rgba[1]) << 8 |
         static_cast<JIX_ULONG>(c.c.rgba[2]) << 16 | static_cast<JIX_ULONG>(c.c.rgba[3]) << 24;
}

// Every coordinate array of the multitexture list holds n sets.
bool multitexture_fits(const GrGraphicView &g, JIX_MEMINT n) {
  int guard = 0;
  // The count ends the walk even if the list links back to itself.
  for (JIX_HVID link = g.hvidmultitexturelist; link && guard < 1000; ++guard) {
    JIX_HEAPVAR *node = poly_live(link);
    if (!node || node->var.type != JIX_TYP_STRUCT) break;
    JIX_STRUCT_DEF *sdef = node->var.value.s.sdef;
    const UCHAR *data = node->var.value.s.arr->data;
    const JIX_HVID value =
        *reinterpret_cast<const JIX_HVID *>(data + JIX_StructTagInfoByIndex(sdef, 2, MSG_LONGJMP, nullptr));
    // The next link is read before the value is examined, because the continue below goes straight
    // to the loop condition.
    link = *reinterpret_cast<const JIX_HVID *>(data + JIX_StructTagInfoByIndex(sdef, 0, MSG_LONGJMP, nullptr));
    JIX_HEAPVAR *hv = poly_live(value);
    if (!hv || !(hv->var.flags & JIX_VAR_ARRAY)) continue;
    const JIX_ARRAY *a = hv->var.value.arr;
    // The first dimension is the size of one set. A 2 by 12 array has 24 / 2 = 12 sets and fits a
    // 4 by 3 grid.
    if (a->dim[0] <= 0 || a->n_elts / a->dim[0] != n) return false;
  }
  return true;
}

// Px and py select one tile of the texture. The exact field is set when the surface has no
// coordinate array of its own.
JIX_MESA_SET_TEXTURE_ARGS texture_args(const GrSurfaceView &p, int16_t px, int16_t py) {
  JIX_MESA_SET_TEXTURE_ARGS a{};
  a.linear = (p.surfaceflags & kSurfTextureInterp) ? 1 : 0;
  a.alpha_test = (p.surfaceflags & kSurfNoZeroSkip) ? 0 : 1;
  a.piece_x = px;
  a.piece_y = py;
  a.exact = p.txtrcoord ? 0 : 1;
  a.action = MSG_RET;
  return a;
}

// Puts the drawing state back to defaults so that this surface's settings do not carry over to
// what is drawn next. The bottom colour and the material colours are switched off with a last
// argument of 0, where DRAWSELF passes 1.
void reset_state(const GrSurfaceView &p, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx) {
  JIX_GrSetFillPattern(0, table, ctx);
  JIX_GrSetLineStyleMask(0x1FFFF, table, ctx);
  table->SetThick(ctx, 1.0f);
  if (p.btmcolor && poly_live(p.btmcolor)) table->SetBottomColor(ctx, colour_word(p.btmcolor), 0);
  if (p.depthoffset) table->SetDepthOffset(ctx, 0);
  table->SetShininess(ctx, 25.0f);
  using SetMaterial = void (*)(JIX_DS_CONTEXT *, JIX_ULONG, int);
  const std::pair<JIX_HVID, SetMaterial> materials[4] = {{p.ambient, table->SetAmbient},
                                                         {p.diffuse, table->SetDiffuse},
                                                         {p.specular, table->SetSpecular},
                                                         {p.emission, table->SetEmission}};
  for (const auto &m : materials)
    if (m.first && poly_live(m.first)) m.second(ctx, colour_word(m.first), 0);
  table->SetAlphaChannel(ctx, 1.0f);
}

// Removes and frees one cache entry of this destination.
void drop_entry(JIX_HVID dest_id, JIX_GR_CACHE_ENTRY *entry) {
  JIX_HEAPVAR *dest = poly_live(dest_id);
  if (!dest || !entry) return;
  igSrcDestCacheRemove(dest, entry, nullptr);
  JIX_igSrcDestCacheFree(dest, entry, MSG_RET, nullptr);
}

// The rebuild of the device records; false when the draw ends at once.
bool rebuild(JIX_HVID id, JIX_HVID dest_id, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, int style_code, bool lego,
             int tiles_across, int tiles_down, JIX_HVID palette, JIX_GR_CACHE_ENTRY *&mesh,
             JIX_GR_CACHE_ENTRY *&skirt) {
  JIX_HEAPVAR *self = poly_live(id);
  GrSurfaceView *p = gr_surface_part(self);
  // 1, 2.
  if (!(p->surfaceflags & kSurfUserMax)) p->maxvalue = kHuge;
  if (!(p->surfaceflags & kSurfUserMin)) p->minvalue = -kHuge;
  // This function runs when there is no mesh entry, so a skirt found on its own belongs to an
  // earlier build and is replaced together with the mesh.
  if (skirt) {
    drop_entry(dest_id, skirt);
    skirt = nullptr;
  }
  // 3.
  table->SetStyle(ctx, style_code);
  // 4.
  const SurfaceGrid grid = surface_grid(*p);
  // Without a grid the draw still goes on; the caller finds no mesh and skips the drawing part.
  if (!grid.array) return true;
  const JIX_LONG nx = grid.nx, ny = grid.ny;
  const JIX_MEMINT n = static_cast<JIX_MEMINT>(nx) * ny;
  const GrGraphicView &g = *gr_graphic_part(self);
  JIX_GR_POLYGON_DESC desc{};
  // The descriptor borrows the data of the vertex array. The ownership bit for vertices is
  // therefore set for lego columns alone, whose vertices are allocated separately.
  desc.vertices = grid.array->data;
  desc.precision = grid.is_double ? 1 : 0;
  desc.n_coords = 3;
  desc.n_vertices = static_cast<JIX_LONG>(n);
  desc.vertex_attributes = static_cast<JIX_LONG>(g.hvidvertattrlist);
  desc.multi_texture_list = static_cast<JIX_LONG>(g.hvidmultitexturelist);
  desc.data_id = static_cast<JIX_LONG>(p->data);
  JIX_GR_COLOR vcolours{};
  if (JIX_HEAPVAR *vc = poly_live(p->vertcolors)) {
    JIX_igInitColorFromVPTR(&vcolours, &vc->var, 0);
    desc.vertex_colors = &vcolours;
  }
  // 5.
  double zr[2];
  SurfaceOwned flags(JIX_igSurfaceVertexFlags(p, zr), "Surface edge nodes");
  if (!flags) return true;
  // 6.
  SurfaceLists lists;
  SurfaceOwned lego_vertices, built_hints;
  JIX_ULONG own = 0;
  if (lego) {
    // Columns stand on the skirt level when the skirt is shown, otherwise on the lowest valid Z of
    // the grid.
    const double b = (p->surfaceflags & kSurfShowSkirt) ? p->skirt : zr[0];
    JIX_igSurfaceBuildLego(p, &desc, flags.get(), 0, &own, b);
    // Held until the device record owns them, so that every early end
    // frees them.
    lego_vertices.reset(desc.vertices, "Lego vertex list");
    lists.conn.reset(desc.connectivity, "Surface connectivity list");
    lists.conn_length = desc.conn_length;
    // The vertex bit is taken back while the local holder owns the columns, and is set again just
    // before the record is created.
    own &= ~static_cast<JIX_ULONG>(0x1);
  } else {
    surface_mesh_lists(*p, flags.get(), nx, ny, lists);
    desc.connectivity = lists.conn.get();
    desc.conn_length = lists.conn_length;
    desc.hints = lists.hints.get();
    // The separate polylines are made for the two line codes; the others work from the polygons
    // alone.
    if (style_code == 1 || style_code == 17) {
      surface_line_list(flags.get(), nx, ny, lists);
      desc.line_connectivity = lists.lines.get();
      desc.line_conn_length = lists.line_length;
    }
    if (JIX_HEAPVAR *nv = poly_live(p->normals); nv && (nv->var.flags & JIX_VAR_ARRAY))
      desc.normals = reinterpret_cast<float *>(nv->var.value.arr->data);
  }
  // 7.
  if (!lego && p->txtrcoord) {
    // User coordinates are taken when they hold one set per grid vertex. Otherwise a message is
    // printed and the descriptor stays without them, so that implicit ones can be made below.
    JIX_HEAPVAR *t = poly_live(p->txtrcoord);
    if (t && (t->var.flags & JIX_VAR_ARRAY) && t->var.value.arr->dim[0] > 0 &&
        t->var.value.arr->n_elts / t->var.value.arr->dim[0] == n)
      desc.texture_coords = reinterpret_cast<float *>(t->var.value.arr->data);
    else
      JIX_Message(JIX_M_GR2_BADPOLYARRS, MSG_RET);
  }
  // 8. The lists made so far are freed with their holders.
  if (!multitexture_fits(g, n)) {
    JIX_Message(JIX_M_GR2_BADPOLYARRS, MSG_RET);
    return false;
  }
  JIX_ERRSTATE es{};
  // 9.
  if (!lego && tiles_across * tiles_down >= 2) {
    JIX_ULONG tile_own = own | 0x4 | (lists.hints ? 0x20 : 0) | (lists.lines ? 0x40 : 0);
    // The tile builder receives ownership through tile_own, so the holders let go before the call.
    // The descriptor still points at the lists.
    lists.conn.release();
    lists.hints.release();
    lists.lines.release();
    JIX_igSurfaceBuildTextureTiles(ctx, poly_live(dest_id), self, table, p, &desc, &mesh, tiles_across, tiles_down,
                                   tile_own, poly_live(p->txtrmap));
  } else {
    SurfaceOwned texcoords;
    if (!lego && p->txtrmap && !desc.texture_coords) {
      JIX_HEAPVAR *image = poly_live(p->txtrmap);
      JIX_GR_IMAGE_DIMS dims{};
      if (image && gr_has_class(image, kPredef_JIXGRIMAGE) &&
          JIX_igImageGetDimensions(gr_image_part(image), &dims) && dims.width > 0 && dims.height > 0) {
        const double ln2 = 0.6931471805599453;
        // Rounds the image size up to a power of two, and the coordinates end where the image ends
        // inside it. A width of 300 gives 512, so smax is 300 / 512, about 0.586.
        const double pw = std::pow(2.0, std::ceil(std::log(static_cast<double>(dims.width)) / ln2));
        const double ph = std::pow(2.0, std::ceil(std::log(static_cast<double>(dims.height)) / ln2));
        float smax = static_cast<float>(dims.width / pw), tmax = static_cast<float>(dims.height / ph);
        int max_size[2] = {0, 0};
        // If the first limit reported by the device is smaller than either side of the image, the
        // coordinates span the full 0 to 1 instead.
        if (table->GetDeviceInfo(ctx, 3, max_size, sizeof max_size) &&
            (max_size[0] < dims.width || max_size[0] < dims.height))
          smax = tmax = 1.0f;
        texcoords.reset(JIX_MemAllocMSG_LONGJMP(sizeof(float) * 2 * static_cast<size_t>(n > 0 ? n : 1),
                                                "Implicit Texture coords"),
                        "Implicit Texture coords");
        auto *st = reinterpret_cast<float *>(texcoords.get());
        // A grid with one column or one row gets a step of 0, which avoids a division by zero.
        // With smax 0.586 and nx = 4 the step is about 0.195.
        const float ds = nx > 1 ? smax / static_cast<float>(nx - 1) : 0.0f;
        const float dt = ny > 1 ? tmax / static_cast<float>(ny - 1) : 0.0f;
        float t = 0.0f;
        for (JIX_LONG i = 0; i < ny; ++i, t += dt) {
          float s = 0.0f;
          for (JIX_LONG j = 0; j < nx; ++j, s += ds) {
            st[2 * (i * nx + j)] = s;
            st[2 * (i * nx + j) + 1] = t;
          }
        }
        desc.texture_coords = st;
      }
    }
    SurfaceOwned normals;
    // User normals, when present, are used as they are. Computing them has to wait until the
    // connectivity is in the descriptor.
    if (!desc.normals) {
      normals.reset(surface_implicit_normals(desc), "Implicit normals");
      // The record is not made without its normals: the draw ends here
      // (the message is printed), the lists go with their holders.
      if (!normals) return false;
      desc.normals = reinterpret_cast<float *>(normals.get());
    }
    own |= 0x4 | 0x2;
    // Each bit names a list the device record will own: 0x1 vertices, 0x20 hints, 0x40 polylines
    // and 0x10 texture coordinates. A bit is set only if its holder has something, so borrowed
    // data stays with its owner.
    if (lego_vertices) own |= 0x1;
    if (lists.hints) own |= 0x20;
    if (lists.lines) own |= 0x40;
    if (texcoords) own |= 0x10;
    UCHAR *hints_before = desc.hints;
    if (!igPolyCacheBuildHints(&desc, &own, MSG_RET, &es)) return false;
    // A changed pointer means that a new hint list was made. It gets a holder of its own, so that
    // it is freed if no record comes of it.
    if (desc.hints != hints_before) built_hints.reset(desc.hints, "Polygon hint list");
    void *device = table->CreatePolygon(ctx, &desc, own, MSG_SUPPRESS, &es);
    if (device) {
      // The record owns the lists from here on.
      lists.conn.release();
      lists.hints.release();
      lists.lines.release();
      texcoords.release();
      normals.release();
      lego_vertices.release();
      built_hints.release();
      mesh = surface_store(dest_id, id, table, ctx, device, 0, nullptr);
      if (mesh) {
        // The palette reference lets a later draw see whether the colours in the record still
        // match. The predestroy hook releases it along with the entry.
        mesh->owner_word = reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(palette));
        mesh->predestroy = JIX_igCacheEntryFreePaletteRef;
      }
    }
  }
  // 10.
  if (!(self = poly_live(id))) return false;
  p = gr_surface_part(self);
  // Lego columns already reach down to the skirt level, and without a mesh there is no entry to
  // hang a skirt on.
  if ((p->surfaceflags & kSurfShowSkirt) && !lego && mesh)
    skirt = surface_build_skirt(id, dest_id, table, ctx, *p, flags.get(), mesh);
  return true;
}

}  // namespace

// Finds or rebuilds the cached records for this destination, sets the drawing state, draws the
// skirt and then the mesh, and restores the state. The objects are looked up again by id after
// calls that may have removed them.
void gr_surface_drawself(int, JIX_VPTR argv[], char *) {
  // 1.
  JIX_HEAPVAR *self = JIX_ObjValidate(self_of(argv[0])->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  if (!JIX_igSurfaceRestore(self, 0, MSG_RET, nullptr)) return;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) return;
  const JIX_HVID dest_id = dest->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return;
  const JIX_LONG colormodel = sd->colormodel;
  if (!(self = poly_live(id))) return;
  // 2.
  if (!gr_surface_part(self)->data) return;
  // 3.
  if (igGraphicGetDataDirty(self)) {
    JIX_igSurfaceDiscardNormals(self);
    if (!(self = poly_live(id))) return;
  }
  const JIX_HVID palette = static_cast<JIX_HVID>(ctx->palette);
  // 4.
  JIX_GR_CACHE_ENTRY *mesh = nullptr, *skirt = nullptr;
  JIX_ERRSTATE es{};
  // A dirty surface loses its records, and the flag is cleared. Mesh and skirt then stay null,
  // which leads to the rebuild below.
  if (JIX_igGraphicGetDirty(self)) {
    JIX_igSrcDestDestroyAll(id, MSG_RET, &es);
    if (!(self = poly_live(id))) return;
    JIX_igGraphicSetDirty(self, 0);
  } else if ((dest = poly_live(dest_id))) {
    for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr); e;
         e = JIX_igSrcDestCacheSeekNext(id, e)) {
      if (e->owner_tag == -1 && !skirt) skirt = e;
      // Of several texture tiles only the first keeps the palette check
      // (its reference is the only one held).
      if (e->owner_tag == 0 && (!mesh || (e->owner_word && !mesh->owner_word))) mesh = e;
    }
  }
  // 5.
  GrSurfaceView *p = gr_surface_part(self);
  if (p->txtrmap && !poly_live(p->txtrmap)) p->txtrmap = 0;
  // 6.
  int style_code = p->style == 0 ? 0 : (p->style == 2 || p->style == 6) ? 2 : 1;
  if (p->surfaceflags & kSurfHiddenLines) style_code = style_code == 0 ? 16 : style_code == 1 ? 17 : style_code;
  const bool lego = p->style == 5 || p->style == 6;
  // 7.
  void *texture = nullptr;
  int16_t tiles_x = 1, tiles_y = 1;
  if (p->txtrmap && !lego) {
    const int highres = (!p->txtrcoord && p->precision == 0 && p->style == 2) ? static_cast<int>(p->txtrhighres) : 0;
    JIX_HEAPVAR *image = poly_live(p->txtrmap);
    if ((dest = poly_live(dest_id)) && image)
      texture = JIX_GrCreateTexFromImageObj(image, dest, table, ctx, highres, MSG_RET, &es);
    if (texture) table->GetTextureTileCount(texture, &tiles_x, &tiles_y);
    // Without a texture, or with a reported count below one, a single tile is assumed, so the
    // product tested in rebuild stays at least 1.
    if (tiles_x < 1) tiles_x = 1;
    if (tiles_y < 1) tiles_y = 1;
    if (!(self = poly_live(id))) return;
    p = gr_surface_part(self);
  }
  // 8.
  // An entry without a palette reference (none could be made) is rebuilt.
  if (mesh && palette && p->vertcolors &&
      (!mesh->owner_word ||
       !JIX_igComparePaletteRef(palette, reinterpret_cast<const JIX_GR_PALETTE_REF *>(mesh->owner_word)))) {
    // The tiles and the skirt hang behind the mesh entry: all go.
    std::vector<JIX_GR_CACHE_ENTRY *> chain;
    // The chain is collected first because dropping an entry frees the link to the next one.
    for (JIX_GR_CACHE_ENTRY *e = mesh; e; e = static_cast<JIX_GR_CACHE_ENTRY *>(e->owner_link)) chain.push_back(e);
    for (JIX_GR_CACHE_ENTRY *e : chain) {
      // The skirt pointer is cleared with its entry, or rebuild would drop the same entry again.
      if (e == skirt) skirt = nullptr;
      drop_entry(dest_id, e);
    }
    mesh = nullptr;
  }
  // 9.
  bool go_on = true;
  if (!mesh) {
    go_on = rebuild(id, dest_id, table, ctx, style_code, lego, tiles_x, tiles_y, palette, mesh, skirt);
    if (!(self = poly_live(id))) return;
    p = gr_surface_part(self);
  }
  // 10.
  const GrSurfaceView v = *p;
  if (go_on) {
    const float alpha = gr_graphic_part(self)->alphachannel;
    table->SetStyle(ctx, style_code);
    table->SetThick(ctx, v.thick);
    JIX_GrSetLineStyleMask(v.linestyle, table, ctx);
    // The mesh can still be missing here, for instance when there is no grid or the device made no
    // record.
    if (mesh && mesh->object) {
      table->PushName(ctx, static_cast<JIX_LONG>(id));
      if (v.style == 2 || v.style == 6) {
        table->SetLighting(ctx, 1, v.btmcolor ? 1 : 0);
        if (colormodel == 1) {
          JIX_DS_SHADE_RANGE range{};
          range.kind = 1;
          range.value[0] = v.shaderange[0];
          range.value[1] = v.shaderange[1];
          table->SetShadeRange(ctx, &range);
        }
      } else {
        table->SetLighting(ctx, 0, 0);
      }
      table->SetShading(ctx, lego ? 0 : static_cast<int>(v.shading));
      // The skirt is drawn before the bottom colour, materials and alpha are set, so it takes the
      // lighting and shading above but not those.
      if (skirt && skirt->object) table->DrawPolygon(ctx, skirt->object, 0, &es);
      if (v.btmcolor) table->SetBottomColor(ctx, colour_word(v.btmcolor), 1);
      if (v.depthoffset) table->SetDepthOffset(ctx, static_cast<int>(v.depthoffset));
      table->SetShininess(ctx, v.shininess);
      using SetMaterial = void (*)(JIX_DS_CONTEXT *, JIX_ULONG, int);
      const std::pair<JIX_HVID, SetMaterial> materials[4] = {{v.ambient, table->SetAmbient},
                                                             {v.diffuse, table->SetDiffuse},
                                                             {v.specular, table->SetSpecular},
                                                             {v.emission, table->SetEmission}};
      for (const auto &m : materials)
        if (m.first) m.second(ctx, colour_word(m.first), 1);
      table->SetAlphaChannel(ctx, alpha);
      table->SetAntialias(ctx, static_cast<int>(v.antialias));
      if (!texture || lego) {
        table->DrawPolygon(ctx, mesh->object, 0, &es);
      } else {
        // The image's palette is in place just while the texture is set. The destination's own
        // comes back before the polygon is drawn.
        const JIX_LONG saved = ctx->palette;
        JIX_HEAPVAR *image = poly_live(v.txtrmap);
        const JIX_LONG image_palette = image && gr_has_class(image, kPredef_JIXGRGRAPHIC)
                                           ? static_cast<JIX_LONG>(gr_graphic_part(image)->palette)
                                           : 0;
        JIX_GR_CACHE_ENTRY *e = mesh;
        // Tiles are taken row by row from the chain, so the chain must hold them in that order for
        // texture piece and geometry to match.
        for (int16_t l = 0; l < tiles_y && e; ++l)
          for (int16_t m = 0; m < tiles_x && e; ++m) {
            while (e && e->owner_tag != 0) e = static_cast<JIX_GR_CACHE_ENTRY *>(e->owner_link);
            if (!e) break;
            ctx->palette = image_palette;
            const JIX_MESA_SET_TEXTURE_ARGS args = texture_args(v, m, l);
            table->SetTexture(ctx, texture, &args, &es);
            ctx->palette = saved;
            if (e->object) table->DrawPolygon(ctx, e->object, 0, &es);
            e = static_cast<JIX_GR_CACHE_ENTRY *>(e->owner_link);
          }
        // Switches the texture off again so that later drawing is not textured.
        table->SetTexture(ctx, nullptr, nullptr, &es);
      }
      table->PopName(ctx);
    }
  }
  // 11. Also after an early end.
  reset_state(v, table, ctx);
}

}  // namespace jix

using namespace jix;

// Chooses the float or double version by the type of the vertex array. Without a grid it returns
// null and leaves zrange untouched.
extern "C" UCHAR *JIX_igSurfaceVertexFlags(const GrSurfaceView *s, double zrange[2]) {
  const SurfaceGrid g = surface_grid(*s);
  if (!g.array) return nullptr;
  if (g.is_double) return flags_of(*s, reinterpret_cast<const double *>(g.array->data), g.nx, g.ny, zrange);
  return flags_of(*s, reinterpret_cast<const float *>(g.array->data), g.nx, g.ny, zrange);
}
