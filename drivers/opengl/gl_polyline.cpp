// Polyline caches: their creation, update and destruction, and their
// drawing in one of three ways: thick lines of line quality 1 as stroked
// polygons with the pattern as a texture, else through buffer objects
// where the state allows, else by one of the immediate-mode emitters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gl_polygon.hpp"
#include "export/jix_ogmatrix.h"

namespace {

using jix::gl::gl;

constexpr double kPointsPerPixel = 35.27777777777778;

// Only the low 16 bits hold the pattern; the upper 16 hold its repeat count. So 0x0002FFFF is
// solid, 0x00020F0F is not, and a plain 0 also counts as solid.
bool solid(JIX_LONG pattern) { return pattern == 0 || (pattern & 0xFFFF) == 0xFFFF; }

// A closed single polyline: no connectivity, a strip, length 1.
bool closed_single(const JIX_GL_POLYLINE_CACHE *c) { return !c->conn && c->strip == 1 && c->conn_length == 1; }

// Drops the stroked polygon together with the colours made for it. The colours go second, after
// the polygon that was drawn with them, and only if the transient bit says this cache owns them.
// It also works with no polygon, which the failed build in draw_stroked relies on.
void free_stroke_polygon(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c, int action, JIX_ERRSTATE *errstate) {
  if (c->stroke_polygon) {
    JIX_GLDestroyPolygon(ctx, c->stroke_polygon, action, errstate);
    c->stroke_polygon = nullptr;
  }
  if ((c->stroke_ownership & JIX_GR_COLOR_F_TRANSIENT) && c->stroke_colors)
    JIX_MemFreeErrstate(c->stroke_colors, "vertex colors", action, errstate);
  c->stroke_colors = nullptr;
  c->stroke_ownership &= ~static_cast<JIX_ULONG>(JIX_GR_COLOR_F_TRANSIENT);
}

// Draws the polylines as a mesh of filled strokes. The mesh depends on view, scale and width, so
// it is cached and rebuilt only when one of these, or the data, has changed; the pattern lives in
// a texture and can change without a rebuild.
void draw_stroked(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c, int action, JIX_ERRSTATE *errstate) {
  // 1.
  double mv[16], pr[16];
  GLint vp[4] = {0, 0, 0, 0};
  gl().GetDoublev(GL_MODELVIEW_MATRIX, mv);
  gl().GetDoublev(GL_PROJECTION_MATRIX, pr);
  gl().GetIntegerv(GL_VIEWPORT, vp);
  // With software matrices part of the transform is held in ctx->mm and not in GL. Both parts are
  // multiplied into mv and pr, so the stroker and the change tests below see the full transform.
  if ((ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm) {
    JIX_MMMatMult_d(ctx->mm->projection.top->matrix, pr, pr);
    JIX_MMMatMult_d(ctx->mm->model_view.top->matrix, mv, mv);
  }
  double m[16];
  JIX_MMMatMult_d(mv, pr, m);
  // 2.
  if (std::memcmp(m + 8, c->stroke_view, sizeof c->stroke_view) != 0) {
    std::memcpy(c->stroke_view, m + 8, sizeof c->stroke_view);
    c->stroke_dirty = 1;
  }
  const double a = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  const double b = m[4] * m[4] + m[5] * m[5] + m[6] * m[6];
  // a and b are squared axis lengths, and a change of up to about 10% keeps the mesh. With 1.0
  // stored, a = 1.05 gives 0.048 and stays, while 1.2 gives 0.167 and rebuilds. The stored values
  // move only on a rebuild, so slow zooming adds up and is noticed. The negated test also catches
  // the NaN of 0/0.
  if (!(std::fabs(1.0 - c->stroke_scales[0] / a) <= 0.1) || !(std::fabs(1.0 - c->stroke_scales[1] / b) <= 0.1)) {
    c->stroke_scales[0] = a;
    c->stroke_scales[1] = b;
    c->stroke_dirty = 1;
  }
  // 3.
  if (c->stroke_pattern != ctx->line_style) {
    if (c->stroke_texture) JIX_GLDestroyTexture(ctx, c->stroke_texture, action, errstate);
    c->stroke_texture = nullptr;
    c->stroke_pattern = ctx->line_style;
  }
  // 4.
  const auto width = static_cast<float>(ctx->line_width);
  if (c->stroke_width != width) {
    c->stroke_width = width;
    c->stroke_dirty = 1;
  }
  // 5.
  if (c->stroke_polygon && c->stroke_dirty) free_stroke_polygon(ctx, c, action, errstate);
  if (!c->stroke_polygon) {
    JIX_DS_POLYGON_DESC out{};
    JIX_GR_COLOR colors{};
    // The stroker returns newly made arrays in out and colours in colors. The arrays pass to the
    // polygon through the OWN flags below; the colours have no such flag there and stay with this
    // cache, marked transient.
    JIX_GLStrokeLines(&out, c->vertices, c->n_vertices, c->conn, c->conn_length, c->strip, c->dimension, width,
                      c->index_map, c->hide_count, c->hide, c->has_vert_colors ? &c->vert_colors : nullptr,
                      c->has_part_colors ? &c->part_colors : nullptr,
                      c->has_extra_colors ? &c->extra_colors : nullptr, ctx->shading != 0, &colors, mv, pr, vp, 0,
                      1.0, action, errstate, c->extra_vertices, c->n_extra_vertices, c->vertex_type == 1);
    if (out.vert_colors) {
      c->stroke_colors = colors.c.vector;
      c->stroke_ownership |= JIX_GR_COLOR_F_TRANSIENT;
    }
    if (out.n_vertices > 0)
      c->stroke_polygon = JIX_GLCreatePolygon(
          ctx, &out, JIX_MESA_POLY_OWN_VERTICES | JIX_MESA_POLY_OWN_CONN | JIX_MESA_POLY_OWN_TEXCOORDS, action,
          errstate);
    // This covers both an empty result and a failed creation. The arrays still belong to this
    // function then and are freed here, along with any colours already recorded in the cache.
    if (!c->stroke_polygon) {
      // Nothing took the arrays over.
      if (out.vertices) JIX_MemFreeErrstate(out.vertices, "Stroked line vertices", MSG_INFO, nullptr);
      if (out.conn) JIX_MemFreeErrstate(out.conn, "Stroked line indices", MSG_INFO, nullptr);
      if (out.tex_coords) JIX_MemFreeErrstate(out.tex_coords, "Stroked line texture coordinates", MSG_INFO, nullptr);
      free_stroke_polygon(ctx, c, action, errstate);
    }
    // Cleared even when no polygon came out. The next draw tries again anyway, because the missing
    // polygon alone starts a build.
    c->stroke_dirty = 0;
  }
  if (!c->stroke_polygon) return;
  // 6.
  if (!c->stroke_texture && !solid(ctx->line_style))
    c->stroke_texture = JIX_GLMakeLineStyleTexture(ctx->line_style, action, ctx, errstate);
  c->stroke_pattern = ctx->line_style;
  // 7.
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.linear = 0;
  args.alpha_test = 1;
  args.action = action;
  ctx->table->SetTexture(ctx, c->stroke_texture, &args, errstate);
  // 8.
  gl().MatrixMode(GL_TEXTURE);
  gl().PushMatrix();
  JIX_LONG repeat = (static_cast<JIX_ULONG>(ctx->line_style) >> 16) & 0xFFFF;
  if (repeat == 0) repeat = 1;
  const double scale = ctx->x_resolution > 0 ? kPointsPerPixel / ctx->x_resolution : 1.0;
  // g is the length over which the pattern runs once, at least 16 per repeat. With x_resolution 10
  // and repeat 1, scale is 3.528 and g is floor(56.44) = 56; with x_resolution 100, scale falls
  // below 1, is raised to 1 and g is 16.
  const double g = std::floor(16.0 * std::max(1.0, scale) * static_cast<double>(repeat));
  gl().Scalef(1.0f, static_cast<float>(1.0 / g), 1.0f);
  // 9.
  const JIX_LONG style = ctx->style;
  // The mesh has to be filled whatever style the lines were asked for, and JIX_GLDrawPolygon picks
  // its branch from ctx->style. The saved value must be put back, as the context outlives this
  // call.
  ctx->style = 2;
  // Drawing the mesh changes the current colour, normal and texture coordinates; the attribute
  // stack keeps these changes from reaching later drawing.
  gl().PushAttrib(GL_CURRENT_BIT);
  gl().LineWidth(1.0f);
  JIX_GLDrawPolygon(ctx, c->stroke_polygon, action, errstate);
  gl().PopAttrib();
  ctx->style = style;
  // PopMatrix works on the stack of the current matrix mode. The mode is chosen again so that the
  // pop meets the texture stack even if the draw has switched it.
  gl().MatrixMode(GL_TEXTURE);
  gl().PopMatrix();
  gl().MatrixMode(GL_MODELVIEW);
  // The pattern texture is this draw's only.
  if (c->stroke_texture) ctx->table->SetTexture(ctx, nullptr, nullptr, errstate);
}

// The index whose part-hide flag and part colour apply to the k-th
// non-empty polyline.
JIX_LONG part_index(const JIX_GL_POLYLINE_CACHE *c, JIX_LONG k) { return c->index_map ? c->index_map[k] : k; }

// An index beyond the flags uses the nearest one: with 3 flags, index 7 reads hide[2]. A short
// list therefore extends its last flag to all later polylines.
bool hidden(const JIX_GL_POLYLINE_CACHE *c, JIX_LONG i) {
  if (c->hide_count <= 0 || !c->hide) return false;
  return c->hide[std::clamp<JIX_LONG>(i, 0, c->hide_count - 1)] != 0;
}

// Builds the index groups of the polylines; false when the style has no
// primitive here or a step fails.
bool build_polyline_groups(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c, GLenum primitive, JIX_DS_CRAYONS *part,
                           int action, JIX_ERRSTATE *errstate) {
  // The first pass only counts the indices for each group, the second fills them in. Both must
  // skip exactly the same polylines, or the filled indices won't match the counted size.
  for (int pass = 0; pass < 2; ++pass) {
    JIX_LONG pos = 0, n = 0, k = -1;
    while (jix::gl::next_group(c->conn, c->conn_length, &pos, &n)) {
      if (n == 0) continue;
      // Counts non-empty polylines, hidden ones included: with 2, 0 and 3 points, the last has k =
      // 1. part_index then maps k to the number used for hiding and colouring.
      ++k;
      const JIX_LONG *idx = c->conn + pos - n;
      const JIX_LONG i = part_index(c, k);
      if (hidden(c, i) || !jix::gl::group_in_range(idx, n, c->n_vertices)) continue;
      // The key is the colour, so polylines of equal colour share a group and one draw call.
      // Without part colours the key never changes and everything lands in a single group.
      UCHAR key[4] = {0, 0, 0, 255};
      if (part) JIX_DSGetCrayonAt(part, key, i, 0);
      JIX_GL_POLY_GROUP *g = JIX_GLFindPolyGroup(&c->groups, key, primitive, 1, action, errstate);
      // On any failure the groups made so far stay in c->groups, and the caller must free them.
      if (!g) return false;
      if (pass == 0)
        JIX_GLCountPolylineGroup(g, static_cast<int>(n));
      else if (!JIX_GLFillPolylineGroup(g, idx, static_cast<int>(n), action, errstate))
        return false;
    }
  }
  if (!JIX_GLUploadPolylineGroups(ctx, c->groups)) return false;
  // Recorded only after a successful upload, so a later draw can tell whether the groups still
  // suit its style.
  c->group_primitive = primitive;
  return true;
}

}  // namespace

extern "C" {

// The cache takes over the description's pointers without copying the arrays, so they must outlive
// it. With owns set it will later free vertices, extra vertices and connectivity; if the
// allocation here fails, nothing was taken over and they remain the caller's.
void *JIX_GLCreatePolyline(JIX_DS_CONTEXT *, void *description, int owns, int action, JIX_ERRSTATE *errstate) {
  const auto *d = static_cast<const JIX_DS_POLYLINE_DESC *>(description);
  if (!d) return nullptr;
  auto *c = static_cast<JIX_GL_POLYLINE_CACHE *>(
      JIX_MemAllocErrstate(sizeof(JIX_GL_POLYLINE_CACHE), "GL PolyLine cache", action, errstate));
  if (!c) return nullptr;
  // Zeroing matters beyond tidiness: buffers_built, the buffer names, the groups and the stroke
  // polygon all mean "not made yet" when zero.
  std::memset(static_cast<void *>(c), 0, sizeof *c);
  c->owns_arrays = owns ? 1 : 0;
  c->vertices = d->vertices;
  // Type 1 means double coordinates; any other value is read as float.
  c->vertex_type = d->vertex_type == 1 ? 1 : 0;
  c->dimension = static_cast<int32_t>(d->dimension);
  c->n_vertices = static_cast<int32_t>(d->n_vertices);
  c->extra_vertices = d->extra_vertices;
  c->n_extra_vertices = d->extra_vertices ? static_cast<int32_t>(d->n_extra_vertices) : 0;
  c->conn = d->conn;
  c->conn_length = static_cast<int32_t>(d->conn_length);
  c->index_map = d->polyline_ids;
  c->hide_count = static_cast<int32_t>(d->hide_count);
  c->hide = d->hide_flags;
  c->vertex_attributes = d->vertex_attributes;
  c->data_key = d->data_id;
  if (d->vertex_colors) c->vert_colors = *d->vertex_colors;
  c->has_vert_colors = d->vertex_colors ? 1 : 0;
  if (d->part_colors) c->part_colors = *d->part_colors;
  c->has_part_colors = d->part_colors ? 1 : 0;
  if (d->extra_vertex_colors) {
    c->extra_colors = *d->extra_vertex_colors;
    c->has_extra_colors = 1;
  }
  c->strip = static_cast<int32_t>(d->strip);
  return c;
}

void JIX_GLUpdatePolyline(JIX_DS_CONTEXT *, void *cache, void *description, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_GL_POLYLINE_CACHE *>(cache);
  const auto *d = static_cast<const JIX_DS_POLYLINE_DESC *>(description);
  if (!c || !d) return;
  auto take = [&](auto *&field, auto *value, const char *purpose) {
    using T = std::remove_reference_t<decltype(field)>;
    // An unchanged pointer is kept, as freeing it would destroy the very array being handed in. A
    // different one replaces the old array, which is freed only if the cache owns its arrays.
    if (field == value) return;
    if (c->owns_arrays && field) JIX_MemFreeErrstate(field, purpose, action, errstate);
    field = static_cast<T>(value);
  };
  take(c->vertices, d->vertices, "GL line verts");
  take(c->extra_vertices, d->extra_vertices, "GL extra verts");
  take(c->conn, d->conn, "GL lines conn");
  c->n_vertices = static_cast<int32_t>(d->n_vertices);
  c->n_extra_vertices = d->extra_vertices ? static_cast<int32_t>(d->n_extra_vertices) : 0;
  c->dimension = static_cast<int32_t>(d->dimension);
  c->conn_length = static_cast<int32_t>(d->conn_length);
  c->vertex_type = d->vertex_type == 1 ? 1 : 0;
  if (d->vertex_colors) c->vert_colors = *d->vertex_colors;
  c->has_vert_colors = d->vertex_colors ? 1 : 0;
  if (d->extra_vertex_colors) {
    c->extra_colors = *d->extra_vertex_colors;
    c->has_extra_colors = 1;
  }
  c->strip = static_cast<int32_t>(d->strip);
  // The flags are set even if every pointer stayed the same, since the contents may have changed
  // in place. They are acted on at the next draw, which uploads, strokes or groups again as its
  // path requires.
  c->vertices_dirty = 1;
  c->stroke_dirty = 1;
  c->colors_dirty = 1;
  c->groups_dirty = 1;
}

int JIX_GLDestroyPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_GL_POLYLINE_CACHE *>(cache);
  if (!c) return 1;
  // 1.
  free_stroke_polygon(ctx, c, action, errstate);
  // 2.
  if (c->stroke_texture) JIX_GLDestroyTexture(ctx, c->stroke_texture, action, errstate);
  c->stroke_texture = nullptr;
  // 3.
  if (c->owns_arrays) {
    if (c->vertices) JIX_MemFreeErrstate(c->vertices, "lines verts", action, errstate);
    if (c->extra_vertices) JIX_MemFreeErrstate(c->extra_vertices, "lines extra verts", action, errstate);
    if (c->conn) JIX_MemFreeErrstate(c->conn, "lines connect", action, errstate);
  }
  // 4.
  jix::gl::release_buffers(ctx, &c->groups, c->buffers_built != 0, c->data_key, &c->color_buffer, &c->vertex_buffer,
                           action, errstate);
  // 5.
  return JIX_MemFreeErrstate(c, "lines cache", action, errstate);
}

void JIX_GLDrawPolyline(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_GL_POLYLINE_CACHE *>(cache);
  if (!ctx || !c) return;
  // 1.
  if (ctx->line_quality == 1 && ctx->line_width > 1 && !std::getenv("JIX_DISABLE_STROKED_LINES")) {
    draw_stroked(ctx, c, action, errstate);
    return;
  }
  // 2.
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const JIX_GL_SHADER *shader = jix::gl::active_shader(ctx);
  const bool attributes = shader && shader->n_attributes > 0;
  // Patterned lines, shader attributes, extra vertices, selection and software matrices are left
  // to the emitters. A return of 0 from the buffer path leads there too, so a failed upload still
  // gets its lines drawn.
  if (e && e->has_buffer_objects && solid(ctx->line_style) && !attributes && !c->extra_vertices &&
      !(ctx->flags & (JIX_DS_CTX_F_SELECT | JIX_DS_CTX_F_SOFT_MATRIX)) &&
      JIX_GLDrawPolylineBuffers(c, ctx, action, errstate))
    return;
  // 3.
  JIX_GLSelectPolylineEmitter(ctx, c);
  if (c->emitter) c->emitter(ctx, c);
}

// ---- The buffer-object path ------------------------------------------------------

void JIX_GLCountPolylineGroup(JIX_GL_POLY_GROUP *g, int n) { JIX_GLCountPolygonGroup(g, nullptr, n, nullptr); }

int JIX_GLFillPolylineGroup(JIX_GL_POLY_GROUP *g, const JIX_LONG *indices, int n, int action,
                            JIX_ERRSTATE *errstate) {
  return JIX_GLFillPolygonGroup(g, indices, n, nullptr, 1, action, errstate);
}

int JIX_GLUploadPolylineGroups(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP *groups) {
  return JIX_GLUploadPolygonGroups(ctx, groups);
}

int JIX_GLUploadPolylineVertices(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c, GLuint buffer) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  jix::gl::drain_errors();
  if (!e || buffer == 0) return 0;
  // A negative vertex count is treated as none, so the unsigned sizes below can't wrap round.
  const size_t count = static_cast<size_t>(c->n_vertices > 0 ? c->n_vertices : 0);
  // A closed single polyline gets its first vertex once more at the end, so that a line strip
  // closes. Five vertices become six, and i = 5 reads from vertex 0.
  const size_t n = count + (closed_single(c) && count > 0 ? 1 : 0);
  const size_t dim = static_cast<size_t>(c->dimension);
  e->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  e->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * dim * sizeof(float)), nullptr, GL_STATIC_DRAW);
  auto *out = static_cast<float *>(e->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  if (out) {
    for (size_t i = 0; i < n; ++i) {
      const size_t from = (i < count ? i : 0) * dim;
      // Doubles are narrowed to float here, because the draw declares the buffer as GL_FLOAT for
      // both vertex types.
      for (size_t k = 0; k < dim; ++k)
        out[i * dim + k] = c->vertex_type == 1
                               ? static_cast<float>(static_cast<const double *>(c->vertices)[from + k])
                               : static_cast<const float *>(c->vertices)[from + k];
    }
    e->glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  // The closing vertex is included. The colour upload and DrawArrays both size themselves by this
  // number, so the vertices must be uploaded before the colours.
  c->uploaded_count = static_cast<int32_t>(n);
  c->vertices_dirty = 0;
  return jix::gl::no_error() && out ? 1 : 0;
}

int JIX_GLUploadPolylineColors(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c, JIX_DS_CRAYONS *colors) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e) return 0;
  c->colors_dirty = 0;
  // Having no vertex colours is a success with nothing to upload, not a failure.
  if (!c->has_vert_colors || !colors) return 1;
  const size_t n = static_cast<size_t>(c->uploaded_count > 0 ? c->uploaded_count : 0);
  jix::gl::drain_errors();
  if (!c->color_buffer) e->glGenBuffers(1, &c->color_buffer);
  e->glBindBuffer(GL_ARRAY_BUFFER, c->color_buffer);
  e->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(4 * n), nullptr, GL_STATIC_DRAW);
  auto *out = static_cast<UCHAR *>(e->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
  if (!out) return 0;
  const GLubyte alpha = jix::gl::alpha_byte(ctx);
  for (size_t i = 0; i < n; ++i) {
    UCHAR rgba[4] = {0, 0, 0, 255};
    JIX_DSGetCrayonAt(colors, rgba, static_cast<JIX_LONG>(i), 0);
    // Colours without an alpha of their own take the context's, so translucency works the same for
    // both kinds of list.
    if (colors->size != 4) rgba[3] = alpha;
    std::memcpy(out + 4 * i, rgba, 4);
  }
  e->glUnmapBuffer(GL_ARRAY_BUFFER);
  c->color_offset = 0;
  return jix::gl::no_error() ? 1 : 0;
}

// Returns 1 when the lines were drawn and 0 when the caller must use an emitter. Buffers and index
// groups are kept in the cache, so an unchanged polyline goes straight to the binding and drawing
// steps.
int JIX_GLDrawPolylineBuffers(JIX_GL_POLYLINE_CACHE *c, JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e || !e->has_buffer_objects || !c->vertices) return 0;
  const bool indexed = ctx->color_model == 1;
  // The primitive of the groups; other styles are the emitters'.
  GLenum primitive = 0;
  if (ctx->style == 0 || ctx->style == 7)
    primitive = GL_POINTS;
  else if (ctx->style == 1)
    primitive = GL_LINES;
  // Only indexed lines need a group primitive. Without connectivity other styles go on and are
  // drawn as lines by DrawArrays.
  if (c->conn && primitive == 0) return 0;
  // 1.
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  JIX_DS_CRAYONS vertex_seq{}, part_seq{};
  JIX_DS_CRAYONS *vertex_colors = nullptr, *part_colors = nullptr;
  if (c->has_vert_colors) {
    JIX_GR_COLOR source = c->vert_colors;
    if (!JIX_DSPrepareCrayons(&vertex_seq, ctx, &source, MSG_SUPPRESS, es)) return 0;
    vertex_colors = &vertex_seq;
  } else if (c->has_part_colors) {
    JIX_GR_COLOR source = c->part_colors;
    if (!JIX_DSPrepareCrayons(&part_seq, ctx, &source, MSG_SUPPRESS, es)) return 0;
    part_colors = &part_seq;
  }
  const JIX_DS_CRAYONS *seq = vertex_colors ? vertex_colors : part_colors;
  bool blend = false;
  if (!indexed && seq && (ctx->alpha != 1.0f || seq->size == 4)) blend = true;
  if (!indexed && !seq && ctx->alpha != 1.0f) {
    blend = true;
    gl().Color4ub(static_cast<GLubyte>(ctx->color & 0xFF), static_cast<GLubyte>((ctx->color >> 8) & 0xFF),
                  static_cast<GLubyte>((ctx->color >> 16) & 0xFF), jix::gl::alpha_byte(ctx));
  }
  if (blend) {
    gl().Enable(GL_BLEND);
    gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // From here on each failure must leave through this, so that the emitter that draws instead
  // doesn't inherit the blending or a bound array buffer.
  auto fail = [&]() {
    if (blend) gl().Disable(GL_BLEND);
    e->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return 0;
  };
  // 2.
  GLuint vertex_buffer = 0;
  JIX_GL_VERTEX_BUFFER *shared = nullptr;
  if (c->data_key) {
    // Caches with the same data key share one vertex buffer, looked up in the context; without a
    // key the cache keeps its own.
    shared = JIX_GLFindVertexBuffer(ctx, c->data_key);
    if (!shared) shared = JIX_GLNewVertexBuffer(ctx, c->data_key, action, errstate);
    if (!shared) return fail();
    vertex_buffer = shared->name;
  } else {
    if (!c->vertex_buffer) e->glGenBuffers(1, &c->vertex_buffer);
    vertex_buffer = c->vertex_buffer;
  }
  // 3.
  if (!c->buffers_built || c->vertices_dirty) {
    if (!JIX_GLUploadPolylineVertices(ctx, c, vertex_buffer)) return fail();
    if (!c->buffers_built || c->colors_dirty) {
      if (!JIX_GLUploadPolylineColors(ctx, c, vertex_colors)) return fail();
    }
    // The reference is taken once per cache, on its first successful build and not on later
    // updates. Destruction passes buffers_built to release_buffers along with the key.
    if (!c->buffers_built && shared) ++shared->references;
    c->buffers_built = 1;
  }
  // 4.
  if (c->conn) {
    // The primitive is fixed in the groups, so going from lines to points needs new ones even when
    // the data is the same.
    if (c->groups && (c->groups_dirty || c->group_primitive != primitive)) {
      JIX_GLFreePolyGroups(ctx, c->groups, 1);
      c->groups = nullptr;
    }
    c->groups_dirty = 0;
    if (!c->groups && !build_polyline_groups(ctx, c, primitive, part_colors, action, errstate)) {
      JIX_GLFreePolyGroups(ctx, c->groups, 1);
      c->groups = nullptr;
      return fail();
    }
  }
  // 5.
  e->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  gl().EnableClientState(GL_VERTEX_ARRAY);
  gl().VertexPointer(c->dimension, GL_FLOAT, 0, nullptr);
  // A colour buffer left from an earlier draw is ignored unless this draw has vertex colours.
  const bool color_array = c->color_buffer && vertex_colors;
  if (color_array) {
    e->glBindBuffer(GL_ARRAY_BUFFER, c->color_buffer);
    gl().EnableClientState(GL_COLOR_ARRAY);
    gl().ColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  }
  const bool sprites = ctx->style == 7;
  if (sprites) {
    gl().Enable(GL_POINT_SPRITE);
    // Makes GL generate texture coordinates across each point, so the whole image shows on every
    // sprite.
    gl().TexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  if (c->conn) {
    for (const JIX_GL_POLY_GROUP *g = c->groups; g; g = g->next) {
      e->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->element_buffer);
      if (part_colors) jix::gl::set_group_color(ctx, g, part_colors);
      // capacity serves as the index count, so the fill pass must have filled each group
      // completely.
      gl().DrawElements(g->primitive, g->capacity, GL_UNSIGNED_INT, nullptr);
    }
  } else {
    // Without connectivity, strip 1 joins all the points into one line; otherwise each pair of
    // vertices is a separate segment.
    const GLenum mode = (ctx->style == 0 || sprites) ? GL_POINTS : c->strip == 1 ? GL_LINE_STRIP : GL_LINES;
    gl().DrawArrays(mode, 0, c->uploaded_count);
  }
  // 6.
  gl().DisableClientState(GL_VERTEX_ARRAY);
  if (color_array) gl().DisableClientState(GL_COLOR_ARRAY);
  if (sprites) {
    gl().Disable(GL_POINT_SPRITE);
    gl().Disable(GL_TEXTURE_2D);
  }
  gl().Disable(GL_BLEND);
  // With a buffer left bound, later pointer calls that pass client memory would have their
  // addresses taken as offsets into it.
  e->glBindBuffer(GL_ARRAY_BUFFER, 0);
  e->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return 1;
}

}  // extern "C"
