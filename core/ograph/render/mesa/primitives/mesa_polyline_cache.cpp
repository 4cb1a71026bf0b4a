// The software renderer's polyline cache: the record made from a polyline
// atom's description, and the in-place replacement of its data arrays when
// only the data changed. Drawing and destroying the record live with the
// renderer's polyline draw and destroy slots.
#include <cstring>

#include "jix_export.h"

// Builds the record from the description, or returns null when the allocation fails. Array
// pointers are taken as they are, not copied, and the colour descriptions are copied by value, so
// their vectors stay shared with the caller.
void *JIX_MesaCreatePolyline(JIX_DS_CONTEXT *, void *desc_in, int owns, int action, JIX_ERRSTATE *errstate) {
  const auto *desc = static_cast<const JIX_DS_POLYLINE_DESC *>(desc_in);
  auto *cache = static_cast<JIX_MESA_POLYLINE_CACHE *>(
      JIX_MemAllocErrstate(sizeof(JIX_MESA_POLYLINE_CACHE), "Mesa PolyLine cache", action, errstate));
  if (!cache) return nullptr;
  // Fields not set below, such as the emitter and the stale mark, start out null or zero.
  std::memset(cache, 0, sizeof *cache);
  cache->n_vertices = desc->n_vertices;
  cache->dimension = desc->dimension;
  cache->vertices = desc->vertices;
  cache->extra_vertices = desc->extra_vertices;
  // Without an extra array the count is forced to 0, so the count alone never promises data.
  cache->n_extra_vertices = desc->extra_vertices ? desc->n_extra_vertices : 0;
  cache->vertex_type = desc->vertex_type;
  cache->conn = desc->conn;
  cache->conn_length = desc->conn_length;
  cache->polyline_ids = desc->polyline_ids;
  if (desc->polyline_colors) {
    cache->has_polyline_colors = 1;
    cache->polyline_colors = *desc->polyline_colors;
  }
  if (desc->vertex_colors) {
    cache->has_vertex_colors = 1;
    cache->vertex_colors = *desc->vertex_colors;
  }
  if (desc->extra_vertex_colors) cache->extra_vertex_colors = *desc->extra_vertex_colors;
  cache->hide_count = desc->hide_count;
  cache->hide_flags = desc->hide_flags;
  cache->strip = desc->strip;
  // This flag decides whether a later update frees the arrays it replaces.
  cache->owns_arrays = owns ? 1 : 0;
  return cache;
}

namespace {

// Takes a new array pointer, freeing the old array first when the record
// owns it.
template <typename T>
void replace_array(JIX_MESA_POLYLINE_CACHE *cache, T *&field, T *incoming, const char *what, int action,
                   JIX_ERRSTATE *errstate) {
  // An unchanged pointer must be left alone, because freeing it would release the very array the
  // record goes on using.
  if (field == incoming) return;
  if (cache->owns_arrays && field) JIX_MemFreeErrstate(field, what, action, errstate);
  field = incoming;
}

}  // namespace

// Replaces vertices, connectivity and vertex colours. Polyline ids, polyline colours, hide flags
// and ownership stay as they were at creation.
void JIX_MesaUpdatePolyline(JIX_DS_CONTEXT *, void *cache_in, void *desc_in, int action, JIX_ERRSTATE *errstate) {
  auto *cache = static_cast<JIX_MESA_POLYLINE_CACHE *>(cache_in);
  if (!cache) return;
  const auto *desc = static_cast<const JIX_DS_POLYLINE_DESC *>(desc_in);
  replace_array(cache, cache->vertices, desc->vertices, "Mesa line verts", action, errstate);
  replace_array(cache, cache->extra_vertices, desc->extra_vertices, "Mesa extra verts", action, errstate);
  replace_array(cache, cache->conn, desc->conn, "Mesa conn", action, errstate);
  cache->n_extra_vertices = desc->extra_vertices ? desc->n_extra_vertices : 0;
  cache->dimension = desc->dimension;
  cache->n_vertices = desc->n_vertices;
  cache->conn_length = desc->conn_length;
  cache->vertex_type = desc->vertex_type;
  if (desc->vertex_colors) {
    cache->has_vertex_colors = 1;
    cache->vertex_colors = *desc->vertex_colors;
  } else {
    // The emitter chooser tests this flag first, so clearing it lets polyline colours or the plain
    // colour take over.
    cache->has_vertex_colors = 0;
    std::memset(&cache->vertex_colors, 0, sizeof cache->vertex_colors);
  }
  if (desc->extra_vertex_colors) cache->extra_vertex_colors = *desc->extra_vertex_colors;
  cache->strip = desc->strip;
  cache->stale = 1;
}
