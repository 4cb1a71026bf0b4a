// The immediate-mode emitters of polylines: one member of the family for
// each combination of software transform, colours (per vertex, per
// polyline, none), precision and coordinates, so that the vertex loop
// makes no further choices.
#include <algorithm>

#include "gl_polygon.hpp"
#include "export/jix_ogmatrix.h"

namespace {

using jix::gl::gl;

// Used as a template argument, so the choice of colour source is settled at compile time rather
// than tested for each vertex.
enum Colors { kVertex, kPart, kNone };

// The state of one emit call, gathered on the stack: the context and cache it works on, the
// prepared crayons and the matrix for software transform.
struct Emit {
  JIX_DS_CONTEXT *ctx;
  JIX_GL_POLYLINE_CACHE *c;
  bool indexed;
  GLubyte alpha;
  JIX_DS_CRAYONS seq{}, extra_seq{};
  bool extra = false;  // extra-vertex crayons prepared
  bool attributes = false;
  double matrix[16] = {};

  // In index mode only the first component counts, and an index that cannot be mapped leaves the
  // current one in force. Otherwise a four-component source brings its own alpha, and others take
  // the context's.
  void color(const JIX_DS_CRAYONS &s, const UCHAR *rgba) const {
    if (indexed) {
      float index = 0;
      if (jix::gl::mapped_index(ctx, rgba[0], &index)) gl().Indexf(index);
    } else {
      gl().Color4ub(rgba[0], rgba[1], rgba[2], s.size == 4 ? rgba[3] : alpha);
    }
  }
  // Random access, for vertices reached through connectivity or one colour per polyline;
  // next_crayon steps through the same source in order instead.
  void crayon_at(JIX_DS_CRAYONS *s, JIX_LONG i) const {
    UCHAR rgba[4] = {0, 0, 0, 255};
    JIX_DSGetCrayonAt(s, rgba, i, 0);
    color(*s, rgba);
  }
  void next_crayon() {
    UCHAR rgba[4] = {0, 0, 0, 255};
    JIX_DSNextCrayon(&seq, rgba);
    color(seq, rgba);
  }
};

// Sends one vertex. Numbers from n_vertices on address the extra vertices: with 10 ordinary
// vertices, v = 12 is extra vertex 2.
template <bool Soft, Colors C, bool Double, bool TwoD> void issue(const Emit &m, JIX_LONG v) {
  using T = std::conditional_t<Double, double, float>;
  const JIX_GL_POLYLINE_CACHE *c = m.c;
  const void *data = c->vertices;
  if (v >= c->n_vertices) {
    data = c->extra_vertices;
    v -= c->n_vertices;
  }
  const T *p = static_cast<const T *>(data) + static_cast<size_t>(c->dimension) * static_cast<size_t>(v);
  if constexpr (Soft) {
    T out[3];
    if constexpr (Double) {
      if constexpr (TwoD)
        JIX_GLTransformPoint2d(m.matrix, out, p);
      else
        JIX_GLTransformPointd(m.matrix, out, p);
      gl().Vertex3d(out[0], out[1], out[2]);
    } else {
      if constexpr (TwoD)
        JIX_GLTransformPoint2f(m.matrix, out, p);
      else
        JIX_GLTransformPointf(m.matrix, out, p);
      gl().Vertex3f(out[0], out[1], out[2]);
    }
  } else if constexpr (Double) {
    gl().Vertex3d(p[0], p[1], TwoD ? 0.0 : p[2]);
  } else {
    gl().Vertex3f(p[0], p[1], TwoD ? 0.0f : p[2]);
  }
}

template <bool Soft, Colors C, bool Double, bool TwoD> void emit(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c) {
  Emit m{ctx, c, ctx->color_model == 1, jix::gl::alpha_byte(ctx)};
  JIX_ERRSTATE local{};
  if constexpr (Soft) {
    if (ctx->mm) JIX_MMCopyMatrix_d(ctx->mm->current->top->matrix, m.matrix);
  }
  // 1.
  bool blend = false;
  if constexpr (C == kVertex) {
    JIX_GR_COLOR source = c->vert_colors;
    // A failure here returns before any GL state has been changed, so there is nothing to undo.
    if (!JIX_DSPrepareCrayons(&m.seq, ctx, &source, MSG_SUPPRESS, &local)) return;
    if (c->extra_vertices && c->has_extra_colors) {
      JIX_GR_COLOR extra = c->extra_colors;
      if (!JIX_DSPrepareCrayons(&m.extra_seq, ctx, &extra, MSG_SUPPRESS, &local)) return;
      m.extra = true;
    }
    blend = ctx->alpha != 1.0f || m.seq.size == 4 || (m.extra && m.extra_seq.size == 4);
  } else if constexpr (C == kPart) {
    JIX_GR_COLOR source = c->part_colors;
    if (!JIX_DSPrepareCrayons(&m.seq, ctx, &source, MSG_SUPPRESS, &local)) return;
    blend = ctx->alpha != 1.0f || m.seq.size == 4;
  } else {
    blend = ctx->alpha != 1.0f;
  }
  // Colour indices carry no alpha, so blending has no meaning for them.
  if (m.indexed) blend = false;
  if (blend) {
    gl().Enable(GL_BLEND);
    gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without colour data no later call sets a colour, so the context's is sent again with its
    // alpha. Red is in the low byte: 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF.
    if constexpr (C == kNone) {
      gl().Color4ub(static_cast<GLubyte>(ctx->color & 0xFF), static_cast<GLubyte>((ctx->color >> 8) & 0xFF),
                    static_cast<GLubyte>((ctx->color >> 16) & 0xFF), m.alpha);
    }
  }
  // 2.
  if (const JIX_GL_SHADER *shader = jix::gl::active_shader(ctx); shader && shader->n_attributes > 0) {
    // The search by attribute name is done once here; the vertex loops then only pick elements.
    JIX_GLBindShaderAttributes(ctx, c->vertex_attributes);
    m.attributes = true;
  }
  // 3.
  const GLenum primitive = ctx->style == 0 ? GL_POINTS : c->strip == 1 ? GL_LINE_STRIP : GL_LINES;
  auto vertex_color = [&](JIX_LONG v) {
    if constexpr (C == kVertex) {
      if (v >= c->n_vertices && m.extra)
        m.crayon_at(&m.extra_seq, v - c->n_vertices);
      else
        m.crayon_at(&m.seq, v);
    }
  };
  const JIX_LONG all = static_cast<JIX_LONG>(c->n_vertices) + (c->extra_vertices ? c->n_extra_vertices : 0);
  if (c->conn) {
    // 4.
    JIX_LONG pos = 0, n = 0, k = -1;
    while (jix::gl::next_group(c->conn, c->conn_length, &pos, &n)) {
      // Empty groups do not advance k, so lengths 2, 0, 3 yield polylines 0 and 1.
      if (n == 0) continue;
      ++k;
      // next_group has already moved pos past the group, hence the step back by n.
      const JIX_LONG *idx = c->conn + pos - n;
      const JIX_LONG i = c->index_map ? c->index_map[k] : k;
      // The clamp lets a short hide table serve more polylines: with 4 flags, polyline 9 reads
      // flag 3.
      if (c->hide_count > 0 && c->hide && c->hide[std::clamp<JIX_LONG>(i, 0, c->hide_count - 1)]) continue;
      // One bad index drops the whole polyline, and this is tested before Begin so that no
      // primitive is left half emitted.
      if (!jix::gl::group_in_range(idx, n, all)) continue;
      if constexpr (C == kPart) m.crayon_at(&m.seq, i);
      gl().Begin(primitive);
      for (JIX_LONG j = 0; j < n; ++j) {
        const JIX_LONG v = idx[j];
        vertex_color(v);
        // Colour and attributes must precede the vertex call, since GL takes their current values
        // when the vertex is issued.
        if (m.attributes) JIX_GLSetShaderAttributes(ctx, v);
        issue<Soft, C, Double, TwoD>(m, v);
      }
      gl().End();
    }
  } else if (c->vertices) {
    // 5.
    gl().Begin(primitive);
    for (JIX_LONG i = 0; i < c->n_vertices; ++i) {
      if constexpr (C == kVertex) m.next_crayon();
      if (m.attributes) JIX_GLSetShaderAttributes(ctx, i);
      issue<Soft, C, Double, TwoD>(m, i);
    }
    // Without connectivity, a conn_length of 1 asks for a closed strip, so vertex 0 is issued once
    // more at the end.
    if (c->strip == 1 && c->conn_length == 1 && c->n_vertices > 0) {
      if constexpr (C == kVertex) m.next_crayon();
      if (m.attributes) JIX_GLSetShaderAttributes(ctx, 0);
      issue<Soft, C, Double, TwoD>(m, 0);
    }
    gl().End();
  }
  // 6.
  gl().Disable(GL_BLEND);
}

}  // namespace

// The 24 members, by name.
#define JIX_GL_EMITTER_(name, soft, colors, dbl, two) \
  extern "C" void JIX_GLEmitPolyline##name(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c) { \
    emit<soft, colors, dbl, two>(ctx, c); \
  }
JIX_GL_POLYLINE_EMITTERS(JIX_GL_EMITTER_)
#undef JIX_GL_EMITTER_

extern "C" void JIX_GLSelectPolylineEmitter(JIX_DS_CONTEXT *ctx, JIX_GL_POLYLINE_CACHE *c) {
  // Indexed by software transform, colours, precision and coordinates.
#define JIX_GL_EMITTER_ENTRY_(name, soft, colors, dbl, two) &JIX_GLEmitPolyline##name,
  // The order of the emitter list must agree with the index computed below, as nothing else ties
  // an entry to its combination.
  static constexpr JIX_GL_POLYLINE_EMITTER kTable[24] = {JIX_GL_POLYLINE_EMITTERS(JIX_GL_EMITTER_ENTRY_)};
#undef JIX_GL_EMITTER_ENTRY_
  const bool soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm;
  // Vertex colours win when both kinds are present.
  const int colors = c->has_vert_colors ? 0 : c->has_part_colors ? 1 : 2;
  const int dbl = c->vertex_type == 1 ? 1 : 0;
  const int three = c->dimension == 2 ? 0 : 1;
  // Two transforms, three colour kinds, two precisions and two coordinate forms make 24. Software
  // transform, polyline colours, double and three coordinates give 12 + 4 + 2 + 1 = 19.
  c->emitter = kTable[(soft ? 12 : 0) + colors * 4 + dbl * 2 + three];
}
