// The thin-line emitters of the software renderer's polylines and the
// chooser that picks one per draw. The 24 emitters are one template over
// the colour source (vertex colours, polyline colours, none), the software
// transform (the model transforms kept by the matrix manager) and the vertex
// format (float or double, 2-D or 3-D), so that the loop over the vertices
// tests none of these.
//
// A vertex number addresses the vertex data below the vertex count and the
// extra vertex data from there up to the extra-vertex count; any other
// number (negative, or past both arrays) is skipped.
#include <GL/gl.h>

#include <cstring>
#include <type_traits>

#include "jix_export.h"
#include "ograph/render/mesa/mesa_state.hpp"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"

namespace {

enum class Colours { vertex, polyline, none };

// The colour at position i of a prepared sequence, wrapping around its
// length (also for negative positions).
const UCHAR *crayon_at(const JIX_DS_CRAYONS &seq, JIX_LONG64 i) {
  JIX_LONG64 k = i % seq.count;
  if (k < 0) k += seq.count;
  return seq.start + static_cast<JIX_MEMINT>(k) * seq.size;
}

// Sets the drawing colour from a source colour of a prepared sequence. In
// index mode the colour index goes through the context's index table when
// there is one (nothing is set for an index at or above the number of
// colours); the renderer has no colour-index rendering, so the index is
// shown by its colour in the destination's lookup table.
void set_colour(const JIX_DS_CRAYONS &seq, const UCHAR *src, UCHAR alpha) {
  UCHAR out[4] = {0, 0, 0, 255};
  if (seq.src_indexed && !seq.dst_indexed && src[0] >= seq.lut_entries) return;
  JIX_DSCrayonColor(&seq, out, src);
  if (seq.dst_indexed) {
    JIX_ULONG index = out[0];
    if (seq.index_table) {
      if (index >= static_cast<JIX_ULONG>(seq.n_colors)) return;
      index = seq.index_table[index];
    }
    if (index >= static_cast<JIX_ULONG>(seq.lut_entries)) return;
    const int n = seq.lut_entries;
    glColor4ub(seq.lut[index], seq.lut[n + index], seq.lut[2 * n + index], alpha);
    return;
  }
  glColor4ub(out[0], out[1], out[2], seq.size == 4 ? out[3] : alpha);
}

template <typename T> void gl_vertex(const T *p, std::integral_constant<int, 2>);
template <typename T> void gl_vertex(const T *p, std::integral_constant<int, 3>);
template <> void gl_vertex(const float *p, std::integral_constant<int, 2>) { glVertex2fv(p); }
template <> void gl_vertex(const float *p, std::integral_constant<int, 3>) { glVertex3fv(p); }
template <> void gl_vertex(const double *p, std::integral_constant<int, 2>) { glVertex2dv(p); }
template <> void gl_vertex(const double *p, std::integral_constant<int, 3>) { glVertex3dv(p); }

// The renderer's point transforms: through m (matrix manager element
// order) with the division by w, a 2-D point taken at z = 0.
void xform_point(const float *p, float *out, const double *m, std::integral_constant<int, 2>) {
  JIX_MesaXformPoint2f(p, out, m);
}
void xform_point(const float *p, float *out, const double *m, std::integral_constant<int, 3>) {
  JIX_MesaXformPoint3f(p, out, m);
}
void xform_point(const double *p, double *out, const double *m, std::integral_constant<int, 2>) {
  JIX_MesaXformPoint2d(p, out, m);
}
void xform_point(const double *p, double *out, const double *m, std::integral_constant<int, 3>) {
  JIX_MesaXformPoint3d(p, out, m);
}

template <typename T, int Dim, bool Xform> struct Positions {
  const T *vertices;
  const T *extra;
  JIX_LONG n;
  JIX_LONG n_extra;
  const double *m;

  void send(const T *p) const {
    if constexpr (Xform) {
      T q[3];
      xform_point(p, q, m, std::integral_constant<int, Dim>());
      gl_vertex(q, std::integral_constant<int, 3>());
    } else {
      gl_vertex(p, std::integral_constant<int, Dim>());
    }
  }
};

template <Colours C, bool Xform, typename T, int Dim>
void emit(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache) {
  const auto alpha = static_cast<UCHAR>(static_cast<int>(ctx->alpha * 255.0f + 0.5f));
  const bool rgb = ctx->color_model != 1;
  const bool has_extra = cache->extra_vertices != nullptr && cache->n_extra_vertices > 0;

  JIX_DS_CRAYONS seq{};
  JIX_DS_CRAYONS extra_seq{};
  if constexpr (C == Colours::vertex) {
    if (!JIX_DSPrepareCrayons(&seq, ctx, &cache->vertex_colors, MSG_RET, nullptr)) return;
    if (has_extra && !JIX_DSPrepareCrayons(&extra_seq, ctx, &cache->extra_vertex_colors, MSG_RET, nullptr)) return;
  } else if constexpr (C == Colours::polyline) {
    if (!JIX_DSPrepareCrayons(&seq, ctx, &cache->polyline_colors, MSG_RET, nullptr)) return;
  }

  if constexpr (C != Colours::none) {
    if (rgb && (ctx->alpha != 1.0f || seq.size == 4 || (has_extra && extra_seq.size == 4))) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  } else {
    if (rgb && ctx->alpha != 1.0f) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      const JIX_ULONG c = ctx->color;
      glColor4ub(static_cast<UCHAR>(c & 0xFF), static_cast<UCHAR>((c >> 8) & 0xFF),
                 static_cast<UCHAR>((c >> 16) & 0xFF), alpha);
    }
  }

  const GLenum primitive = ctx->style == 0 ? GL_POINTS : cache->strip == 1 ? GL_LINE_STRIP : GL_LINES;

  Positions<T, Dim, Xform> pos{
      static_cast<const T *>(cache->vertices), has_extra ? static_cast<const T *>(cache->extra_vertices) : nullptr,
      cache->vertices ? cache->n_vertices : 0, has_extra ? cache->n_extra_vertices : 0, nullptr};
  if constexpr (Xform) {
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    pos.m = ctx->mm ? ctx->mm->model_view.top->matrix : identity;
  }

  const JIX_LONG *conn = cache->conn;
  if (conn) {
    const JIX_LONG length = cache->conn_length;
    JIX_LONG at = 0;
    JIX_LONG number = 0;
    while (at < length) {
      const JIX_LONG count = conn[at];
      if (count < 0 || count > length - at - 1) break;  // -1, or a group running past the list
      const JIX_LONG *group = conn + at + 1;
      at += count + 1;
      if (count == 0) continue;
      const JIX_LONG id = cache->polyline_ids ? cache->polyline_ids[number] : number;
      ++number;
      if (cache->hide_count > 0 && cache->hide_flags) {
        JIX_LONG flag = id < cache->hide_count - 1 ? id : cache->hide_count - 1;
        if (flag < 0) flag = 0;
        if (cache->hide_flags[flag]) continue;
      }
      if constexpr (C == Colours::polyline) set_colour(seq, crayon_at(seq, id), alpha);
      glBegin(primitive);
      for (JIX_LONG k = 0; k < count; ++k) {
        const JIX_LONG index = group[k];
        if (index < 0) continue;
        if (index < pos.n) {
          if constexpr (C == Colours::vertex) set_colour(seq, crayon_at(seq, index), alpha);
          pos.send(pos.vertices + static_cast<JIX_MEMINT>(index) * Dim);
        } else if (index - pos.n < pos.n_extra) {
          const JIX_LONG e = index - pos.n;
          if constexpr (C == Colours::vertex) set_colour(extra_seq, crayon_at(extra_seq, e), alpha);
          pos.send(pos.extra + static_cast<JIX_MEMINT>(e) * Dim);
        }
      }
      glEnd();
    }
  } else {
    glBegin(primitive);
    JIX_LONG64 next = 0;
    for (JIX_LONG i = 0; i < pos.n; ++i) {
      if constexpr (C == Colours::vertex) set_colour(seq, crayon_at(seq, next++), alpha);
      pos.send(pos.vertices + static_cast<JIX_MEMINT>(i) * Dim);
    }
    if (cache->strip == 1 && cache->conn_length == 1 && pos.n > 0) {
      if constexpr (C == Colours::vertex) set_colour(seq, crayon_at(seq, next), alpha);
      pos.send(pos.vertices);
    }
    glEnd();
  }

  glDisable(GL_BLEND);
}

}  // namespace

#define JIX_MESA_POLYLINE_MEMBER_(name, colours, xform, type, dim) \
  void JIX_MesaPolyline##name(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache) { \
    emit<Colours::colours, xform, type, dim>(ctx, cache); \
  }
JIX_MESA_POLYLINE_MEMBER_(VertColors2f, vertex, false, float, 2)
JIX_MESA_POLYLINE_MEMBER_(VertColors3f, vertex, false, float, 3)
JIX_MESA_POLYLINE_MEMBER_(VertColors2d, vertex, false, double, 2)
JIX_MESA_POLYLINE_MEMBER_(VertColors3d, vertex, false, double, 3)
JIX_MESA_POLYLINE_MEMBER_(LineColors2f, polyline, false, float, 2)
JIX_MESA_POLYLINE_MEMBER_(LineColors3f, polyline, false, float, 3)
JIX_MESA_POLYLINE_MEMBER_(LineColors2d, polyline, false, double, 2)
JIX_MESA_POLYLINE_MEMBER_(LineColors3d, polyline, false, double, 3)
JIX_MESA_POLYLINE_MEMBER_(Plain2f, none, false, float, 2)
JIX_MESA_POLYLINE_MEMBER_(Plain3f, none, false, float, 3)
JIX_MESA_POLYLINE_MEMBER_(Plain2d, none, false, double, 2)
JIX_MESA_POLYLINE_MEMBER_(Plain3d, none, false, double, 3)
JIX_MESA_POLYLINE_MEMBER_(VertColorsXform2f, vertex, true, float, 2)
JIX_MESA_POLYLINE_MEMBER_(VertColorsXform3f, vertex, true, float, 3)
JIX_MESA_POLYLINE_MEMBER_(VertColorsXform2d, vertex, true, double, 2)
JIX_MESA_POLYLINE_MEMBER_(VertColorsXform3d, vertex, true, double, 3)
JIX_MESA_POLYLINE_MEMBER_(LineColorsXform2f, polyline, true, float, 2)
JIX_MESA_POLYLINE_MEMBER_(LineColorsXform3f, polyline, true, float, 3)
JIX_MESA_POLYLINE_MEMBER_(LineColorsXform2d, polyline, true, double, 2)
JIX_MESA_POLYLINE_MEMBER_(LineColorsXform3d, polyline, true, double, 3)
JIX_MESA_POLYLINE_MEMBER_(PlainXform2f, none, true, float, 2)
JIX_MESA_POLYLINE_MEMBER_(PlainXform3f, none, true, float, 3)
JIX_MESA_POLYLINE_MEMBER_(PlainXform2d, none, true, double, 2)
JIX_MESA_POLYLINE_MEMBER_(PlainXform3d, none, true, double, 3)
#undef JIX_MESA_POLYLINE_MEMBER_

namespace {

// [software transform][colour source][double][3-D]
constexpr JIX_MESA_POLYLINE_EMITTER kEmitters[2][3][2][2] = {
    {{{JIX_MesaPolylineVertColors2f, JIX_MesaPolylineVertColors3f},
      {JIX_MesaPolylineVertColors2d, JIX_MesaPolylineVertColors3d}},
     {{JIX_MesaPolylineLineColors2f, JIX_MesaPolylineLineColors3f},
      {JIX_MesaPolylineLineColors2d, JIX_MesaPolylineLineColors3d}},
     {{JIX_MesaPolylinePlain2f, JIX_MesaPolylinePlain3f}, {JIX_MesaPolylinePlain2d, JIX_MesaPolylinePlain3d}}},
    {{{JIX_MesaPolylineVertColorsXform2f, JIX_MesaPolylineVertColorsXform3f},
      {JIX_MesaPolylineVertColorsXform2d, JIX_MesaPolylineVertColorsXform3d}},
     {{JIX_MesaPolylineLineColorsXform2f, JIX_MesaPolylineLineColorsXform3f},
      {JIX_MesaPolylineLineColorsXform2d, JIX_MesaPolylineLineColorsXform3d}},
     {{JIX_MesaPolylinePlainXform2f, JIX_MesaPolylinePlainXform3f},
      {JIX_MesaPolylinePlainXform2d, JIX_MesaPolylinePlainXform3d}}},
};

}  // namespace

void JIX_MesaChoosePolylineEmitter(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache) {
  cache->emitter = nullptr;
  const bool solid = ctx->line_style == 0 || (ctx->line_style & 0xFFFF) == 0xFFFF;
  if ((ctx->flags & JIX_DS_CTX_F_TILED) && ctx->line_width >= 2 && solid && (ctx->style == 1 || ctx->style == 17)) {
    // Thick solid lines in tiles: the wide quadrilaterals.
    cache->emitter = JIX_MesaDrawWidePolyline;
    return;
  }
  const int xform = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) ? 1 : 0;
  const int colours = cache->has_vertex_colors ? 0 : cache->has_polyline_colors ? 1 : 2;
  const int dbl = cache->vertex_type == 1 ? 1 : 0;
  const int dim3 = cache->dimension == 2 ? 0 : 1;
  cache->emitter = kEmitters[xform][colours][dbl][dim3];
}
