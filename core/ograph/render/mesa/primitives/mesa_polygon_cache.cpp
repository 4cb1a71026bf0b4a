// The software renderer's polygon cache: the record built once from an
// atom's polygon description (default connectivity, vertex and facet
// normals) and freed with the destination's graphics cache entry.
#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa/primitives/mesa_polygon.hpp"

namespace jix::mesa {
namespace {

// Builds and frees the record that JIX_MesaDrawPolygon reads. Creation takes over the
// description's array pointers without copying the arrays, then allocates only what has to be
// derived and sets an ownership bit for each array it made. Destruction frees exactly the arrays
// whose bits are set, then the record. This allocator pointer is shared by all creations; freeing
// always goes through JIX_MemFreeErrstate, so a replacement must return memory that function can
// free.
PolygonAllocFn g_alloc = JIX_MemAllocErrstate;

// Non-empty groups of a connectivity list: a negative count ends it; a
// group is counted whether or not it fits in the list.
JIX_LONG count_polygons(const JIX_LONG *conn, JIX_LONG len) {
  // Without connectivity all vertices form a single polygon, matching the default list that
  // creation makes.
  if (!conn) return 1;
  JIX_LONG count = 0;
  // A 64-bit position can't overflow when a large count is added. For the list 3,0,1,2,0,4,0,1,2,3
  // it goes 0, 4, 5, 10 and the result is 2, as the group at 4 is empty.
  long long pos = 0;
  while (pos < len) {
    const JIX_LONG n = conn[pos];
    if (n < 0) break;
    if (n != 0) ++count;
    pos += static_cast<long long>(n) + 1;
  }
  return count;
}

template <typename T> T *alloc_array(JIX_LONG n, size_t per, const char *description, JIX_ERRSTATE *errstate) {
  // At least one element is requested, so null always means failure and never an empty mesh.
  const size_t count = n > 0 ? static_cast<size_t>(n) * per : 1;
  auto *p = static_cast<T *>(g_alloc(count * sizeof(T), description, MSG_SUPPRESS, errstate));
  if (p) std::memset(p, 0, count * sizeof(T));
  return p;
}

void compute_normals(const JIX_DS_POLYGON_DESC *d, float *vertex_normals, float *facet_normals) {
  // Any type other than 1 is read as float. Either output may be passed as null when only the
  // other is wanted.
  if (d->vertex_type == 1)
    JIX_DSComputePolyNormals_d(static_cast<const double *>(d->vertices), d->n_vertices, d->conn, d->conn_length,
                               vertex_normals, facet_normals);
  else
    JIX_DSComputePolyNormals(static_cast<const float *>(d->vertices), d->n_vertices, d->conn, d->conn_length,
                             vertex_normals, facet_normals);
}

}  // namespace

void set_polygon_allocator(PolygonAllocFn fn) { g_alloc = fn ? fn : JIX_MemAllocErrstate; }

}  // namespace jix::mesa

using jix::mesa::g_alloc;

// Arrays from the description stay borrowed unless the caller's ownership bits hand them over, so
// borrowed ones must outlive the record.
void *JIX_MesaCreatePolygon(JIX_DS_CONTEXT *, void *desc_in, JIX_ULONG ownership, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  // The array allocations below report into errstate with messages suppressed, and fail needs it
  // to throw them afterwards, so a local one stands in for null.
  if (!errstate) errstate = &local;
  const auto *d = static_cast<const JIX_DS_POLYGON_DESC *>(desc_in);
  const JIX_LONG n_polygons = jix::mesa::count_polygons(d->conn, d->conn_length);

  auto *c = static_cast<JIX_MESA_POLYGON_CACHE *>(
      g_alloc(sizeof(JIX_MESA_POLYGON_CACHE), "Mesa Polygon cache", action, errstate));
  if (!c) return nullptr;
  // Zeroing makes every optional pointer null and every colour flag 0, which the drawing code
  // tests for.
  std::memset(c, 0, sizeof *c);
  c->n_vertices = d->n_vertices;
  c->dimension = d->dimension;
  c->vertices = d->vertices;
  c->vertex_type = d->vertex_type;
  c->conn = d->conn;
  c->conn_length = d->conn_length;
  c->line_conn = d->line_conn;
  c->line_conn_length = d->line_conn_length;
  c->hide_count = d->hide_count;
  c->hide = d->hide;
  c->ownership = ownership;
  c->hints = d->hints;

  JIX_LONG *made_conn = nullptr;
  float *made_normals = nullptr;
  float *made_facets = nullptr;
  // Frees only what this call made and leaves the caller's arrays alone, whatever the ownership
  // bits say. The facet array is the last allocation, so there is never one to free here.
  auto fail = [&]() -> void * {
    if (made_conn) JIX_MemFreeErrstate(made_conn, "Mesa Polygon connect", MSG_INFO, nullptr);
    if (made_normals) JIX_MemFreeErrstate(made_normals, "Mesa Polygon normals", MSG_INFO, nullptr);
    JIX_MemFreeErrstate(c, "Mesa Polygon cache", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  };

  if (!d->conn) {
    const JIX_LONG n = d->n_vertices > 0 ? d->n_vertices : 0;
    made_conn = jix::mesa::alloc_array<JIX_LONG>(n + 1, 1, "Mesa Polygon connect", errstate);
    if (!made_conn) return fail();
    // Four vertices give 4,0,1,2,3 with length 5; no vertices give the single count 0, which draws
    // nothing.
    made_conn[0] = n;
    for (JIX_LONG i = 0; i < n; ++i) made_conn[i + 1] = i;
    c->conn = made_conn;
    c->conn_length = n + 1;
    c->ownership |= JIX_MESA_POLY_OWN_CONN;
  }

  if (d->part_colors) {
    // The colour description is copied by value; pointers inside it still refer to the caller's
    // data.
    c->has_part_colors = 1;
    c->part_colors = *d->part_colors;
  }
  if (d->vert_colors) {
    c->has_vert_colors = 1;
    c->vert_colors = *d->vert_colors;
  }

  if (d->normals) {
    c->normals = d->normals;
  } else if (d->dimension == 3) {
    made_normals = jix::mesa::alloc_array<float>(d->n_vertices, 3, "Mesa Polygon normals", errstate);
    if (!made_normals) return fail();
    jix::mesa::compute_normals(d, made_normals, nullptr);
    c->normals = made_normals;
    c->ownership |= JIX_MESA_POLY_OWN_NORMALS;
  }

  if (d->dimension == 3) {
    // One normal per non-empty group, in list order. Drawing numbers its groups the same way, so
    // the two counts must keep the same rule about empty groups.
    made_facets = jix::mesa::alloc_array<float>(n_polygons, 3, "Mesa Polygon facet normals", errstate);
    if (!made_facets) return fail();
    jix::mesa::compute_normals(d, nullptr, made_facets);
    c->facet_normals = made_facets;
    c->ownership |= JIX_MESA_POLY_OWN_FACET_NORMALS;
  }

  c->tex_coords = d->tex_coords;
  return c;
}

int JIX_MesaDestroyPolygon(JIX_DS_CONTEXT *, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_MESA_POLYGON_CACHE *>(cache);
  // A null record counts as already destroyed.
  if (!c) return 1;
  const JIX_ULONG own = c->ownership;
  auto drop = [&](JIX_ULONG bit, void *p, const char *label) {
    if ((own & bit) && p) JIX_MemFreeErrstate(p, label, action, errstate);
  };
  drop(JIX_MESA_POLY_OWN_CONN, c->conn, "polygon connect");
  drop(JIX_MESA_POLY_OWN_VERTICES, c->vertices, "polygon verts");
  drop(JIX_MESA_POLY_OWN_NORMALS, c->normals, "polygon normals");
  drop(JIX_MESA_POLY_OWN_FACET_NORMALS, c->facet_normals, "polygon facet normals");
  drop(JIX_MESA_POLY_OWN_TEXCOORDS, c->tex_coords, "polygon texture coords");
  drop(JIX_MESA_POLY_OWN_HINTS, c->hints, "polygon hints");
  drop(JIX_MESA_POLY_OWN_LINE_CONN, c->line_conn, "polygon line connect");
  // The record goes last because the array pointers are read from it.
  JIX_MemFreeErrstate(c, "polygon cache", action, errstate);
  return 1;
}
