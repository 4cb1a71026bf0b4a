// The buffer-object path of polygon drawing: vertices, attributes and the
// index groups (by part colour and primitive) uploaded once, then one bind
// and one indexed draw per group.
#include <cstring>

#include "gl_polygon.hpp"

namespace {

using jix::gl::gl;

using jix::gl::drain_errors;
using jix::gl::no_error;

// Keeps a mesh in buffer objects so that repeated draws need few library calls.
// JIX_GLDrawPolygonBuffers uploads vertices and attributes on a cache's first draw, has
// build_groups sort the polygons into index groups by part colour and primitive, and then draws
// group by group. Groups are made in two passes over the connectivity, one that counts and one
// that fills, and both must make the same choices because the counts fix the array sizes. A return
// of 0 means that nothing was drawn, and draw_lines then falls back to immediate mode.
bool edge_flag(const UCHAR *hints, int k) { return hints && (hints[k] & JIX_MESA_HINT_BREAK); }

// The primitive of an n-vertex polygon in style, 0 for a style without one.
// A four-sided face goes in as the two triangles of the fan the software
// renderer draws it as (GL_POLYGON): a library's quad is two triangles of
// the other diagonal, and with a non-finite vertex it kept or dropped
// other triangles than the software renderers and the vector files.
GLenum primitive_of(int style, bool stencil, JIX_LONG n, bool *ok) {
  *ok = true;
  switch (style) {
    case 0: return GL_POINTS;
    case 1: return GL_LINES;
    case 2:
      if (stencil) return GL_POLYGON;
      return n == 3 || n == 4 ? GL_TRIANGLES : GL_POLYGON;
    default: *ok = false; return 0;
  }
}

// The part colour of polygon ordinal as a group key.
void key_of(JIX_DS_CRAYONS *part, JIX_LONG ordinal, UCHAR *key) {
  // Without part colours every polygon gets this same key, so polygons are then grouped by
  // primitive alone.
  key[0] = key[1] = key[2] = 0;
  key[3] = 255;
  if (part) JIX_DSGetCrayonAt(part, key, ordinal, 0);
}

// Builds the groups of the context's style; false on a failure.
bool build_groups(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *c, JIX_DS_CRAYONS *part, int action,
                  JIX_ERRSTATE *errstate) {
  const int style = static_cast<int>(ctx->style);
  const bool stencil = ctx->stencil_fill == 1;
  const bool lines = style == 1 && c->line_conn;
  const JIX_LONG *list = lines ? c->line_conn : c->conn;
  const JIX_LONG length = lines ? c->line_conn_length : c->conn_length;
  // The hints run parallel to conn, so they mean nothing for line_conn.
  const UCHAR *hints = lines ? nullptr : c->hints;
  // Pass 0 adds up the sizes and pass 1 writes the indices. A test that skips a polygon has to
  // hold in both, or the capacity taken from pass 0 no longer fits.
  for (int pass = 0; pass < 2; ++pass) {
    JIX_LONG pos = 0, n = 0, ordinal = -1;
    while (jix::gl::next_group(list, length, &pos, &n)) {
      if (n == 0) continue;
      ++ordinal;
      // at is the position of the group's count, one before its first index.
      const JIX_LONG at = pos - n - 1;
      const JIX_LONG *idx = list + at + 1;
      if (jix::gl::part_hidden(c, ordinal) || !jix::gl::group_in_range(idx, n, c->n_vertices)) continue;
      bool ok = true;
      const GLenum primitive = primitive_of(style, stencil, n, &ok);
      if (!ok) return false;
      UCHAR key[4];
      key_of(part, ordinal, key);
      JIX_GL_POLY_GROUP *g = JIX_GLFindPolyGroup(&c->groups, key, primitive, 1, action, errstate);
      if (!g) return false;
      const UCHAR *vertex_hints = hints ? hints + at + 1 : nullptr;
      if (pass == 0) {
        JIX_GLCountPolygonGroup(g, idx, static_cast<int>(n), style == 0 ? vertex_hints : nullptr);
      } else if (!JIX_GLFillPolygonGroup(g, idx, static_cast<int>(n), style == 0 ? vertex_hints : nullptr, lines,
                                         action, errstate)) {
        return false;
      }
    }
  }
  // Only now do the indices reach the library; the style is noted after that, for later draws to
  // compare with.
  if (!JIX_GLUploadPolygonGroups(ctx, c->groups)) return false;
  c->group_style = style;
  return true;
}

}  // namespace

extern "C" {

JIX_GL_POLY_GROUP *JIX_GLNewPolyGroup(int action, JIX_ERRSTATE *errstate) {
  auto *g = static_cast<JIX_GL_POLY_GROUP *>(
      JIX_MemAllocErrstate(sizeof(JIX_GL_POLY_GROUP), "Polygon Group", action, errstate));
  // The zeroes matter: a null indices or counts tells the fill to allocate, and a zero
  // element_buffer tells the upload that the group is new.
  if (g) std::memset(static_cast<void *>(g), 0, sizeof *g);
  return g;
}

JIX_GL_POLY_GROUP *JIX_GLFindPolyGroup(JIX_GL_POLY_GROUP **list, const UCHAR *key, GLenum primitive, int create,
                                       int action, JIX_ERRSTATE *errstate) {
  JIX_GL_POLY_GROUP **at = list;
  // at ends on the last link, or on the list head when the list is empty, so new groups are
  // appended and drawing follows the order in which colours first appear. All four key bytes
  // count, so two alphas of one colour are two groups.
  for (; *at; at = &(*at)->next)
    if (std::memcmp((*at)->key, key, 4) == 0 && (*at)->primitive == primitive) return *at;
  if (!create) return nullptr;
  JIX_GL_POLY_GROUP *g = JIX_GLNewPolyGroup(action, errstate);
  if (!g) return nullptr;
  std::memcpy(g->key, key, 4);
  g->primitive = primitive;
  *at = g;
  return g;
}

void JIX_GLFreePolyGroups(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP *groups, int delete_allowed) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  while (groups) {
    JIX_GL_POLY_GROUP *next = groups->next;
    // Memory is freed in any case; the library's name only when the caller says that the context
    // is current.
    if (delete_allowed && groups->element_buffer && e && e->glDeleteBuffers)
      e->glDeleteBuffers(1, &groups->element_buffer);
    if (groups->indices) JIX_MemFreeErrstate(groups->indices, "GL Index array", MSG_INFO, nullptr);
    if (groups->counts) JIX_MemFreeErrstate(groups->counts, "GL Index count array", MSG_INFO, nullptr);
    JIX_MemFreeErrstate(groups, "Polygon Group", MSG_INFO, nullptr);
    groups = next;
  }
}

void JIX_GLCountPolygonGroup(JIX_GL_POLY_GROUP *g, const JIX_LONG *, int n, const UCHAR *hints) {
  if (g->primitive == GL_POINTS) {
    for (int k = 0; k < n; ++k)
      if (!edge_flag(hints, k)) ++g->index_total;
  } else if (g->primitive == GL_TRIANGLES) {
    // A fan of n vertices has n - 2 triangles: 3 indices for a triangle, 6 for a four-sided face.
    g->index_total += 3 * (n - 2);
  } else {
    // For GL_LINES this is the number of vertices, not of indices; the fill derives the indices
    // from it and from members.
    g->index_total += n;
  }
  ++g->members;
}

int JIX_GLFillPolygonGroup(JIX_GL_POLY_GROUP *g, const JIX_LONG *idx, int n, const UCHAR *hints, int open_lines,
                           int action, JIX_ERRSTATE *errstate) {
  if (!g->indices) {
    // A closed outline has as many edges as vertices, an open polyline one fewer, and each edge
    // takes two indices. Open polylines of 3 and 4 vertices give 2 * (7 - 2) = 10; closed polygons
    // of the same sizes give 14. The array is sized at the first fill, so counting must be
    // complete by then.
    if (g->primitive == GL_LINES)
      g->capacity = open_lines ? 2 * (g->index_total - g->members) : 2 * g->index_total;
    else
      g->capacity = g->index_total;
    const size_t bytes = static_cast<size_t>(g->capacity > 0 ? g->capacity : 1) * sizeof(int32_t);
    g->indices = static_cast<int32_t *>(JIX_MemAllocErrstate(bytes, "GL Index array", action, errstate));
    if (!g->indices) return 0;
    g->index_fill = 0;
  }
  auto put = [&](JIX_LONG i) {
    // The bound keeps a fill that disagrees with the count from writing past the array.
    if (g->index_fill < g->capacity) g->indices[g->index_fill++] = static_cast<int32_t>(i);
  };
  switch (g->primitive) {
    case GL_POINTS:
      for (int k = 0; k < n; ++k)
        if (!edge_flag(hints, k)) put(idx[k]);
      break;
    case GL_LINES:
      for (int k = 0; k + 1 < n; ++k) {
        put(idx[k]);
        put(idx[k + 1]);
      }
      // The closing edge: a polygon 4,5,6 becomes the pairs 4-5, 5-6 and 6-4. Polylines from
      // line_conn stay open.
      if (!open_lines) {
        put(idx[n - 1]);
        put(idx[0]);
      }
      break;
    case GL_POLYGON:
      if (!g->counts) {
        const size_t bytes = static_cast<size_t>(g->members > 0 ? g->members : 1) * sizeof(int32_t);
        g->counts = static_cast<int32_t *>(JIX_MemAllocErrstate(bytes, "GL Index count array", action, errstate));
        if (!g->counts) return 0;
        g->count_fill = 0;
      }
      // A GL_POLYGON draw makes one polygon of all its indices, so the size of each member is kept
      // for drawing them one at a time.
      if (g->count_fill < g->members) g->counts[g->count_fill++] = n;
      for (int k = 0; k < n; ++k) put(idx[k]);
      break;
    case GL_TRIANGLES:
      if (n == 3) {
        for (int k = 0; k < 3; ++k) put(idx[k]);
        break;
      }
      // The fan of the face, each triangle ending in its first vertex,
      // which so gives a flat-shaded face its colour as it does a polygon.
      for (int k = 1; k + 1 < n; ++k) {
        put(idx[k]);
        put(idx[k + 1]);
        put(idx[0]);
      }
      break;
    default:
      for (int k = 0; k < n; ++k) put(idx[k]);
      break;
  }
  return 1;
}

int JIX_GLUploadPolygonGroups(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP *groups) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e) return 0;
  for (JIX_GL_POLY_GROUP *g = groups; g; g = g->next) {
    // Groups uploaded before are passed over, so only new ones cost a transfer.
    if (g->element_buffer) continue;
    // Errors left over from earlier calls would otherwise be taken for a failure of this upload.
    drain_errors();
    e->glGenBuffers(1, &g->element_buffer);
    e->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->element_buffer);
    e->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g->capacity) * 4, g->indices, GL_STATIC_DRAW);
    // glBufferData has copied the data, so the array can go. counts stays, since drawing needs it.
    if (g->indices) JIX_MemFreeErrstate(g->indices, "GL Index array", MSG_INFO, nullptr);
    g->indices = nullptr;
    g->index_fill = 0;
    if (!no_error()) return 0;
  }
  e->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return 1;
}

int JIX_GLUploadPolygonVertices(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *c, GLuint buffer) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  drain_errors();
  if (!e || buffer == 0) return 0;
  const size_t n = static_cast<size_t>(c->n_vertices > 0 ? c->n_vertices : 0) * static_cast<size_t>(c->dimension);
  e->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Reserves the storage only; the values are written straight into the mapping, which saves a
  // temporary array when doubles have to be narrowed to float.
  e->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(float)), nullptr, GL_STATIC_DRAW);
  auto *out = static_cast<float *>(e->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  if (out) {
    if (c->vertex_type == 1) {
      const auto *in = static_cast<const double *>(c->vertices);
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
    } else if (n) {
      std::memcpy(out, c->vertices, n * sizeof(float));
    }
    e->glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  // A buffer that could not be mapped holds no vertices, so it counts as a failure even without a
  // library error.
  return no_error() && out ? 1 : 0;
}

int JIX_GLUploadPolygonAttributes(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *c, JIX_DS_CRAYONS *colors,
                                  int with_texcoords) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e) return 0;
  const size_t n = static_cast<size_t>(c->n_vertices > 0 ? c->n_vertices : 0);
  const bool has_colors = c->has_vert_colors && colors;
  const bool has_normals = c->normals != nullptr;
  const bool has_tex = with_texcoords && c->tex_coords;
  size_t total = 0;
  // The blocks follow each other in one buffer, and each offset is the total before its block.
  // With 100 vertices and all three present, colours start at 0, normals at 400 and texture
  // coordinates at 1600, 2400 bytes in all.
  c->color_offset = 0;
  if (has_colors) total += 4 * n;
  c->normal_offset = static_cast<int32_t>(total);
  if (has_normals) total += 12 * n;
  c->texcoord_offset = static_cast<int32_t>(total);
  if (has_tex) total += 8 * n;
  // Having no attributes is a success; attribute_buffer stays 0 and the draw then uses positions
  // only.
  if (total == 0) return 1;
  drain_errors();
  e->glGenBuffers(1, &c->attribute_buffer);
  e->glBindBuffer(GL_ARRAY_BUFFER, c->attribute_buffer);
  e->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
  auto *out = static_cast<UCHAR *>(e->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  if (!out) return 0;
  if (has_colors) {
    const GLubyte alpha = jix::gl::alpha_byte(ctx);
    for (size_t i = 0; i < n; ++i) {
      UCHAR rgba[4] = {0, 0, 0, 255};
      JIX_DSGetCrayonAt(colors, rgba, static_cast<JIX_LONG>(i), 0);
      // Colours without a fourth channel take the context's alpha, as in immediate mode. It is
      // stored in the buffer, so it is the alpha at the time of the build.
      if (colors->size != 4) rgba[3] = alpha;
      std::memcpy(out + 4 * i, rgba, 4);
    }
  }
  if (has_normals) std::memcpy(out + c->normal_offset, c->normals, 12 * n);
  if (has_tex) std::memcpy(out + c->texcoord_offset, c->tex_coords, 8 * n);
  // The draw checks this before it points the library at the coordinate block, which exists only
  // if texturing was on during the build.
  c->texcoords_built = has_tex ? 1 : 0;
  e->glUnmapBuffer(GL_ARRAY_BUFFER);
  return no_error() ? 1 : 0;
}

int JIX_GLDrawPolygonBuffers(JIX_DS_CONTEXT *ctx, JIX_GL_POLYGON_CACHE *c, JIX_DS_CRAYONS *vertex_colors,
                             JIX_DS_CRAYONS *part_colors, int action, JIX_ERRSTATE *errstate) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e || !e->has_buffer_objects) return 0;
  // 1.
  const bool tex = ctx->texture && c->tex_coords;
  // 2.
  GLuint vertex_buffer = 0;
  JIX_GL_VERTEX_BUFFER *shared = nullptr;
  // Caches with the same key share one vertex buffer, and each fills it when it is built, so they
  // must describe the same vertices. Attributes and index groups remain the cache's own.
  if (c->data_key) {
    shared = JIX_GLFindVertexBuffer(ctx, c->data_key);
    if (!shared) shared = JIX_GLNewVertexBuffer(ctx, c->data_key, action, errstate);
    if (!shared) return 0;
    vertex_buffer = shared->name;
  } else {
    if (!c->vertex_buffer) e->glGenBuffers(1, &c->vertex_buffer);
    vertex_buffer = c->vertex_buffer;
  }
  // 3. The reference is taken once the whole build succeeded, so that a
  // build tried again after a failure does not count twice.
  if (!c->buffers_built) {
    if (!JIX_GLUploadPolygonVertices(ctx, c, vertex_buffer)) return 0;
    if (!JIX_GLUploadPolygonAttributes(ctx, c, vertex_colors, tex ? 1 : 0)) return 0;
    if (shared) ++shared->references;
    c->buffers_built = 1;
  }
  // 4, 5.
  if (c->groups && c->group_style != ctx->style) {
    JIX_GLFreePolyGroups(ctx, c->groups, 1);
    c->groups = nullptr;
  }
  if (!c->groups && !build_groups(ctx, c, part_colors, action, errstate)) return 0;
  // 6, 7.
  e->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  gl().EnableClientState(GL_VERTEX_ARRAY);
  // The null pointer is offset 0 in the bound buffer. The call remembers that buffer, so binding
  // the attribute buffer next does not disturb the positions.
  gl().VertexPointer(c->dimension, GL_FLOAT, 0, nullptr);
  const bool colors = c->attribute_buffer && c->has_vert_colors && vertex_colors;
  const bool normals = c->attribute_buffer && c->normals;
  const bool texcoords = c->attribute_buffer && tex && c->texcoords_built;
  if (c->attribute_buffer) {
    e->glBindBuffer(GL_ARRAY_BUFFER, c->attribute_buffer);
    if (colors) {
      gl().EnableClientState(GL_COLOR_ARRAY);
      gl().ColorPointer(4, GL_UNSIGNED_BYTE, 0,
                        reinterpret_cast<const void *>(static_cast<uintptr_t>(c->color_offset)));
    }
    if (normals) {
      gl().EnableClientState(GL_NORMAL_ARRAY);
      gl().NormalPointer(GL_FLOAT, 0, reinterpret_cast<const void *>(static_cast<uintptr_t>(c->normal_offset)));
    }
    if (texcoords) {
      // Coordinate arrays belong to the active client unit, which may have been left on another
      // one.
      if (e->glClientActiveTexture) e->glClientActiveTexture(GL_TEXTURE0);
      gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
      gl().TexCoordPointer(2, GL_FLOAT, 0,
                           reinterpret_cast<const void *>(static_cast<uintptr_t>(c->texcoord_offset)));
    }
  }
  // 8, 9.
  const bool two = ctx->style == 2 && ctx->stencil_fill == 1;
  for (int pass = 0; pass < (two ? 2 : 1); ++pass) {
    if (two && pass == 0) {
      JIX_GLStencilFillBegin();
    } else if (two) {
      // The second pass paints where the stencil bit is 1. GL_ZERO for all three outcomes clears
      // the bit at the first fragment, so a pixel is painted at most once and the stencil is left
      // empty there.
      gl().Enable(GL_DEPTH_TEST);
      gl().StencilFunc(GL_EQUAL, 1, 1);
      gl().StencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    }
    for (const JIX_GL_POLY_GROUP *g = c->groups; g; g = g->next) {
      e->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->element_buffer);
      // The key is the colour itself, so one call serves the whole group. Without part colours the
      // colour set by the caller stays in force.
      if (part_colors) jix::gl::set_group_color(ctx, g, part_colors);
      if (g->primitive == GL_POLYGON) {
        // Offsets are in bytes at 4 per index: after a polygon of 5 vertices the next one starts
        // at byte 20.
        uintptr_t offset = 0;
        for (int32_t k = 0; k < g->count_fill; ++k) {
          gl().DrawElements(GL_POLYGON, g->counts[k], GL_UNSIGNED_INT, reinterpret_cast<const void *>(offset));
          offset += 4 * static_cast<uintptr_t>(g->counts[k]);
        }
      } else {
        // Points, lines and triangles are independent of each other, so the whole group goes out
        // in one call.
        gl().DrawElements(g->primitive, g->capacity, GL_UNSIGNED_INT, nullptr);
      }
    }
  }
  // 10.
  if (two) gl().Disable(GL_STENCIL_TEST);
  // draw_lines turns lighting off before it calls here, so the context's flag decides whether it
  // comes back on. The other calls below put drawing state back to plain values for whatever is
  // drawn next.
  if (ctx->flags & JIX_DS_CTX_F_LIGHTING) gl().Enable(GL_LIGHTING);
  gl().DisableClientState(GL_VERTEX_ARRAY);
  if (colors) gl().DisableClientState(GL_COLOR_ARRAY);
  if (texcoords) gl().DisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (normals) gl().DisableClientState(GL_NORMAL_ARRAY);
  // While a buffer stays bound, later array and element pointers would be read as offsets into it.
  e->glBindBuffer(GL_ARRAY_BUFFER, 0);
  e->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl().Disable(GL_NORMALIZE);
  gl().Disable(GL_COLOR_MATERIAL);
  gl().Disable(GL_BLEND);
  gl().Disable(GL_ALPHA_TEST);
  if (ctx->depth_offset != 0) gl().Disable(GL_POLYGON_OFFSET_FILL);
  gl().LineWidth(static_cast<float>(ctx->line_width > 0 ? ctx->line_width : 1));
  gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (ctx->texture) gl().Disable(GL_TEXTURE_2D);
  gl().DepthRange(0.0, 1.0);
  return 1;
}

}  // extern "C"
