// The polygon cache: the record built once from an atom's polygon
// description (the connectivity it lacks, vertex and facet normals), the
// shared vertex buffers of a context, and the cache's teardown.
#include <cstring>

#include "gl_device.hpp"
#include "export/jix_ogds_geom.h"
#include "gl_polygon.hpp"

namespace {

// Builds the cache record that polygon draws read, and takes it down together with its buffer
// objects. Creation copies the description's pointers, then fills in missing connectivity and
// normals, marking in ownership what it allocated so that teardown frees just the arrays whose bit
// is set. Vertex buffers with a key live in a list on the context's extension record and are
// counted by reference, so several caches can use one. Buffers are built later, by the first
// buffer draw; release_buffers undoes that and makes the context current when no draw holds it.
template <typename T> T *zeroed(size_t count, const char *purpose, JIX_ERRSTATE *errstate) {
  const size_t bytes = (count ? count : 1) * sizeof(T);
  auto *p = static_cast<T *>(JIX_MemAllocErrstate(bytes, purpose, MSG_SUPPRESS, errstate));
  if (p) std::memset(static_cast<void *>(p), 0, bytes);
  return p;
}

// Non-empty groups of a connectivity list up to its end or a count of -1;
// 1 without a list.
JIX_LONG count_polygons(const JIX_LONG *conn, JIX_LONG len) {
  if (!conn) return 1;
  JIX_LONG count = 0;
  // For {3,0,1,2, 0, 4,0,1,2,3, -1} pos goes 0, 4, 5, 10 and the result is 2. The position is
  // wider than the counts so that adding a huge count cannot overflow it.
  long long pos = 0;
  while (pos < len) {
    const JIX_LONG n = conn[pos];
    if (n < 0) break;
    if (n != 0) ++count;
    pos += static_cast<long long>(n) + 1;
  }
  return count;
}

void compute_normals(const JIX_GL_POLYGON_CACHE *c, float *vertex_normals, float *facet_normals) {
  // Either output may be null; creation asks for vertex and facet normals in separate calls. Type
  // 1 means double vertices, anything else is read as float.
  if (c->vertex_type == 1)
    JIX_DSComputePolyNormals_d(static_cast<const double *>(c->vertices), c->n_vertices, c->conn, c->conn_length,
                               vertex_normals, facet_normals);
  else
    JIX_DSComputePolyNormals(static_cast<const float *>(c->vertices), c->n_vertices, c->conn, c->conn_length,
                             vertex_normals, facet_normals);
}

}  // namespace

extern "C" {

void *JIX_GLCreatePolygon(JIX_DS_CONTEXT *ctx, void *description, JIX_ULONG ownership, int action,
                          JIX_ERRSTATE *errstate) {
  const auto *d = static_cast<const JIX_DS_POLYGON_DESC *>(description);
  if (!d) return nullptr;
  // 1, 2.
  const JIX_LONG polygons = count_polygons(d->conn, d->conn_length);
  auto *c = static_cast<JIX_GL_POLYGON_CACHE *>(
      JIX_MemAllocErrstate(sizeof(JIX_GL_POLYGON_CACHE), "GL Polygon cache", action, errstate));
  if (!c) return nullptr;
  std::memset(static_cast<void *>(c), 0, sizeof *c);
  // 3.
  c->ownership = ownership;
  c->hints = d->hints;
  c->vertices = d->vertices;
  c->vertex_type = d->vertex_type;
  c->dimension = d->dimension;
  c->n_vertices = d->n_vertices;
  c->line_conn = d->line_conn;
  c->line_conn_length = d->line_conn_length;
  c->conn = d->conn;
  c->conn_length = d->conn_length;
  c->hide_count = d->hide_count;
  c->hide = d->hide;
  c->vertex_attributes = d->vertex_attributes;
  c->texture_sets = d->multi_texture_list;
  c->data_key = d->data_id;

  JIX_ERRSTATE local{};
  // The allocations in zeroed() are made with MSG_SUPPRESS, so their error needs a state to wait
  // in until fail() throws it, even when the caller passed none.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  auto fail = [&]() -> void * {
    // Teardown gets no error state, which keeps the allocation error in es intact for the throw,
    // and it runs first in case the throw does not return.
    JIX_GLDestroyPolygon(ctx, c, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  };
  // 4.
  if (!d->conn) {
    // Without a list all vertices form one polygon: 4 vertices give {4,0,1,2,3} with length 5.
    // This has to precede the normals, which are computed from c->conn.
    const JIX_LONG n = d->n_vertices > 0 ? d->n_vertices : 0;
    c->conn = zeroed<JIX_LONG>(static_cast<size_t>(n) + 1, "GL Polygon connect", es);
    if (!c->conn) return fail();
    c->conn[0] = n;
    for (JIX_LONG i = 0; i < n; ++i) c->conn[i + 1] = i;
    c->conn_length = n + 1;
    c->ownership |= JIX_MESA_POLY_OWN_CONN;
  }
  // 5.
  if (d->vert_colors) {
    c->vert_colors = *d->vert_colors;
    c->has_vert_colors = 1;
  }
  if (d->part_colors) {
    c->part_colors = *d->part_colors;
    c->has_part_colors = 1;
  }
  // 6.
  const size_t n_vertices = d->n_vertices > 0 ? static_cast<size_t>(d->n_vertices) : 0;
  if (d->normals) {
    c->normals = d->normals;
  } else if (d->dimension == 3) {
    // Supplied normals are used as they are; computed ones exist only for three dimensions, so
    // normals stays null for a 2-D mesh without them.
    c->normals = zeroed<float>(3 * n_vertices, "GL Polygon normals", es);
    if (!c->normals) return fail();
    c->ownership |= JIX_MESA_POLY_OWN_NORMALS;
    compute_normals(c, c->normals, nullptr);
  }
  // 7.
  if (d->dimension == 3) {
    // One normal of three floats per non-empty polygon, the same numbering as the ordinal by which
    // drawing looks them up.
    c->facet_normals =
        zeroed<float>(3 * static_cast<size_t>(polygons > 0 ? polygons : 0), "GL Polygon facet normals", es);
    if (!c->facet_normals) return fail();
    c->ownership |= JIX_MESA_POLY_OWN_FACET_NORMALS;
    compute_normals(c, nullptr, c->facet_normals);
  }
  // 8.
  c->tex_coords = d->tex_coords;
  return c;
}

int JIX_GLDestroyPolygon(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_GL_POLYGON_CACHE *>(cache);
  if (!c) return 1;
  const JIX_ULONG own = c->ownership;
  // Pointers whose bit is clear belong to someone else and are left alone.
  auto drop = [&](JIX_ULONG bit, void *p, const char *purpose) {
    if ((own & bit) && p) JIX_MemFreeErrstate(p, purpose, action, errstate);
  };
  drop(JIX_MESA_POLY_OWN_CONN, c->conn, "polygon connect");
  drop(JIX_MESA_POLY_OWN_VERTICES, c->vertices, "polygon verts");
  drop(JIX_MESA_POLY_OWN_NORMALS, c->normals, "polygon normals");
  drop(JIX_MESA_POLY_OWN_FACET_NORMALS, c->facet_normals, "polygon facet normals");
  drop(JIX_MESA_POLY_OWN_TEXCOORDS, c->tex_coords, "polygon texture coords");
  drop(JIX_MESA_POLY_OWN_HINTS, c->hints, "polygon hints");
  drop(JIX_MESA_POLY_OWN_LINE_CONN, c->line_conn, "polygon line connect");
  jix::gl::release_buffers(ctx, &c->groups, c->buffers_built != 0, c->data_key, &c->attribute_buffer,
                           &c->vertex_buffer, action, errstate);
  return JIX_MemFreeErrstate(c, "polygon cache", action, errstate);
}

JIX_GL_VERTEX_BUFFER *JIX_GLFindVertexBuffer(JIX_DS_CONTEXT *ctx, JIX_LONG key) {
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  for (JIX_GL_VERTEX_BUFFER *v = e ? e->vertex_buffers : nullptr; v; v = v->next)
    if (v->key == key) return v;
  return nullptr;
}

JIX_GL_VERTEX_BUFFER *JIX_GLNewVertexBuffer(JIX_DS_CONTEXT *ctx, JIX_LONG key, int action, JIX_ERRSTATE *errstate) {
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e || !e->glGenBuffers) return nullptr;
  auto *v = static_cast<JIX_GL_VERTEX_BUFFER *>(
      JIX_MemAllocErrstate(sizeof(JIX_GL_VERTEX_BUFFER), "GL Vertex buffer struct", action, errstate));
  if (!v) return nullptr;
  std::memset(static_cast<void *>(v), 0, sizeof *v);
  // The new record has no references yet; the draw that builds a cache's buffers adds one.
  // Duplicate keys are not checked here, so look the key up first.
  v->key = key;
  e->glGenBuffers(1, &v->name);
  v->next = e->vertex_buffers;
  e->vertex_buffers = v;
  return v;
}

void JIX_GLReleaseVertexBuffer(JIX_DS_CONTEXT *ctx, JIX_LONG key, int delete_allowed, int action,
                               JIX_ERRSTATE *errstate) {
  JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e || key == 0) return;
  // at points to the link that leads to the record, so head and middle records are unlinked alike.
  // With two references the first release only lowers the count to 1; the second removes the
  // record, deleting the library's name only if allowed.
  for (JIX_GL_VERTEX_BUFFER **at = &e->vertex_buffers; *at; at = &(*at)->next) {
    JIX_GL_VERTEX_BUFFER *v = *at;
    if (v->key != key) continue;
    if (--v->references > 0) return;
    if (delete_allowed && v->name && e->glDeleteBuffers) e->glDeleteBuffers(1, &v->name);
    *at = v->next;
    JIX_MemFreeErrstate(v, "GL Vertex Buffer struct", action, errstate);
    return;
  }
}

}  // extern "C"

namespace jix::gl {

void free_vertex_buffers(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_GL_EXTENSIONS *e = extensions_of(ctx);
  // Records go whatever their reference count, and no library call is made. A cache released
  // afterwards finds no record for its key and does nothing.
  while (e && e->vertex_buffers) {
    JIX_GL_VERTEX_BUFFER *v = e->vertex_buffers;
    e->vertex_buffers = v->next;
    JIX_MemFreeErrstate(v, "GL Vertex Buffer struct", action, errstate);
  }
}

void release_buffers(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP **groups, bool built, JIX_LONG key, GLuint *first,
                     GLuint *second, int action, JIX_ERRSTATE *errstate) {
  if (!built && !*groups) return;
  bool acquired = false, allowed = true;
  // Deleting names needs a current context. One already held is used as it is; one acquired here
  // is released at the end. If acquiring fails, memory is still freed but the names are not
  // deleted.
  if (ctx && ctx->acquire_count <= 0 && ctx->table) {
    allowed = ctx->table->AcquireContext(ctx, MSG_SUPPRESS, errstate) != 0;
    acquired = allowed;
  }
  JIX_GLFreePolyGroups(ctx, *groups, allowed);
  *groups = nullptr;
  // Only a finished build took a reference, so only then is one given back.
  if (built && key) JIX_GLReleaseVertexBuffer(ctx, key, allowed, action, errstate);
  const JIX_GL_EXTENSIONS *e = extensions_of(ctx);
  if (allowed && e && e->glDeleteBuffers) {
    if (*first) e->glDeleteBuffers(1, first);
    if (*second) e->glDeleteBuffers(1, second);
  }
  if (acquired) ctx->table->ReleaseContext(ctx, MSG_SUPPRESS, errstate);
}

}  // namespace jix::gl
