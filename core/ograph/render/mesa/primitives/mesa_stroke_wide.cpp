// Wide lines drawn as one quadrilateral per segment, in eye space.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"

namespace {

// The corners of a segment; false when its ends coincide in x and y.
bool quad_corners(double *c, double dx, double dy) {
  // Both end points are copied out first, because the corners overwrite the same array in place.
  const double p0[3] = {c[0], c[1], c[2]}, p1[3] = {c[3], c[4], c[5]};
  const double l = std::hypot(p1[0] - p0[0], p1[1] - p0[1]);
  // Written as a negation so that a NaN length fails too. Ends that differ only in z have length 0
  // here, and c is then left as it was.
  if (!(l > 0.0)) return false;
  // For ends (0, 0) and (10, 0) with dx = dy = 0.5, l is 10, ox is 0 and oy is 0.5, giving (0,
  // -0.5), (10, -0.5), (10, 0.5), (0, 0.5). The corners run round the outline, as GL_QUADS needs;
  // any crossing order would draw a bow tie.
  const double ox = (p0[1] - p1[1]) * dx / l, oy = (p1[0] - p0[0]) * dy / l;
  const double q[12] = {p0[0] - ox, p0[1] - oy, p0[2], p1[0] - ox, p1[1] - oy, p1[2],
                        p1[0] + ox, p1[1] + oy, p1[2], p0[0] + ox, p0[1] + oy, p0[2]};
  std::memcpy(c, q, sizeof q);
  return true;
}

struct Crayons {
  JIX_DS_CRAYONS seq{};
  bool ready = false;
};

}  // namespace

// Has to run between glBegin(GL_QUADS) and glEnd, and draws in whatever colour is current.
int JIX_MesaWideLineQuad(double *corners, double dx, double dy) {
  if (!quad_corners(corners, dx, dy)) return 0;
  for (int i = 0; i < 4; ++i) glVertex3dv(corners + 3 * i);
  return 1;
}

int JIX_MesaWideLineQuadColored(JIX_DS_CONTEXT *, double *corners, double dx, double dy, const UCHAR *start_color,
                                const UCHAR *end_color) {
  if (!quad_corners(corners, dx, dy)) return 0;
  const UCHAR *colors[4] = {start_color, end_color, end_color, start_color};
  for (int i = 0; i < 4; ++i) {
    glColor4ubv(colors[i]);
    glVertex3dv(corners + 3 * i);
  }
  return 1;
}

void JIX_MesaDrawWidePolyline(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache) {
  // Rounds to the nearest byte, so 0.5 gives 128. It stands in wherever a colour has no fourth
  // component.
  const auto alpha_byte = static_cast<UCHAR>(ctx->alpha * 255.0f + 0.5f);
  glDisable(GL_BLEND);
  Crayons vc, ec, pc;
  const bool has_extra = cache->extra_vertices != nullptr && cache->n_extra_vertices > 0;
  if (cache->has_vertex_colors) {
    // Preparing colours can fail, so it comes before the matrix push and glBegin: a return here
    // leaves neither open.
    if (!JIX_DSPrepareCrayons(&vc.seq, ctx, &cache->vertex_colors, MSG_RET, nullptr)) return;
    vc.ready = true;
    if (has_extra && (cache->extra_vertex_colors.count > 0 || cache->extra_vertex_colors.c.bits != 0)) {
      if (!JIX_DSPrepareCrayons(&ec.seq, ctx, &cache->extra_vertex_colors, MSG_RET, nullptr)) return;
      ec.ready = true;
    }
  } else if (cache->has_polyline_colors) {
    if (!JIX_DSPrepareCrayons(&pc.seq, ctx, &cache->polyline_colors, MSG_RET, nullptr)) return;
    pc.ready = true;
  }
  if (ctx->color_model == 0 && (ctx->alpha != 1.0f || (vc.ready && vc.seq.size == 4) ||
                                (ec.ready && ec.seq.size == 4) || (pc.ready && pc.seq.size == 4))) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  const bool soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) != 0 && ctx->mm != nullptr;
  double m[16];
  if (soft) {
    std::memcpy(m, ctx->mm->model_view.top->matrix, sizeof m);
  } else {
    // The matrix is read before the identity replaces it. fetch applies m to the points itself, so
    // a matrix left in place would transform them twice.
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);

  double proj[16], inv[16];
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  // These stay 0 when the projection has no inverse or the viewport is empty; the quadrilaterals
  // then have no width.
  double dx = 0.0, dy = 0.0;
  if (JIX_MMInvertMat_d(proj, inv) && ctx->viewport[2] > 0 && ctx->viewport[3] > 0) {
    const double t = static_cast<double>(ctx->line_width);
    // Normalised coordinates span 2 across the viewport, so t / width is half the line. With t = 4
    // and 800 pixels, b is 0.005, which is 2 pixels.
    const double a[3] = {0, 0, 0}, b[3] = {t / ctx->viewport[2], t / ctx->viewport[3], 0};
    double ea[3], eb[3];
    JIX_MMPointMatMult_d(a, ea, 1, inv, 0);
    JIX_MMPointMatMult_d(b, eb, 1, inv, 0);
    // Subtracting the mapped origin leaves the offset alone, without the position.
    dx = eb[0] - ea[0];
    dy = eb[1] - ea[1];
  }

  const JIX_LONG nv = cache->n_vertices < 0 ? 0 : cache->n_vertices;
  const JIX_LONG nx = has_extra ? cache->n_extra_vertices : 0;
  const JIX_LONG dim = cache->dimension == 2 ? 2 : 3;
  auto fetch = [&](JIX_LONG i, double *out) {
    if (i < 0 || i >= nv + nx) return false;
    const void *data = i < nv ? cache->vertices : cache->extra_vertices;
    // Numbers run on from the main array into the extra one: with nv = 100, vertex 103 is extra
    // vertex 3.
    const JIX_LONG k = i < nv ? i : i - nv;
    double p[3] = {0, 0, 0};
    if (cache->vertex_type == 1) {
      for (JIX_LONG d = 0; d < dim; ++d) p[d] = static_cast<const double *>(data)[k * dim + d];
    } else {
      for (JIX_LONG d = 0; d < dim; ++d) p[d] = static_cast<const float *>(data)[k * dim + d];
    }
    JIX_MMPointMatMult_d(p, out, 1, m, 0);
    return true;
  };
  auto vertex_color = [&](JIX_LONG i, UCHAR *out) {
    Crayons &c = (i >= nv && ec.ready) ? ec : vc;
    std::memset(out, 0, 4);
    JIX_DSGetCrayonAt(&c.seq, out, i >= nv && ec.ready ? i - nv : i, 0);
    if (c.seq.size != 4) out[3] = alpha_byte;
  };
  auto segment = [&](JIX_LONG a, JIX_LONG b) {
    double corners[12];
    // A vertex number outside both arrays drops this segment only.
    if (!fetch(a, corners) || !fetch(b, corners + 3)) return;
    if (vc.ready) {
      UCHAR ca[4], cb[4];
      vertex_color(a, ca);
      vertex_color(b, cb);
      JIX_MesaWideLineQuadColored(ctx, corners, dx, dy, ca, cb);
    } else {
      JIX_MesaWideLineQuad(corners, dx, dy);
    }
  };
  auto polyline_color = [&](JIX_LONG id) {
    if (!pc.ready || vc.ready) return;
    UCHAR c[4] = {0, 0, 0, 0};
    JIX_DSGetCrayonAt(&pc.seq, c, id < 0 ? 0 : id, 0);
    if (pc.seq.size != 4) c[3] = alpha_byte;
    // For indexed colours the first byte is a colour number, mapped through the context's table
    // when it lies inside it and used directly otherwise.
    if (pc.seq.dst_indexed) {
      const JIX_ULONG index = c[0];
      glIndexi(static_cast<GLint>(
          ctx->index_table && index < static_cast<JIX_ULONG>(ctx->n_colors) ? ctx->index_table[index] : index));
    } else {
      glColor4ubv(c);
    }
  };

  // OpenGL allows no matrix or enable calls before glEnd, so all such state is set above.
  glBegin(GL_QUADS);
  if (cache->conn) {
    const JIX_LONG *conn = cache->conn;
    const JIX_LONG len = cache->conn_length;
    JIX_LONG pos = 0, ordinal = 0;
    while (pos < len) {
      JIX_LONG n = conn[pos++];
      if (n < 0) break;
      // A count that runs past the list is cut to what is left: {5, 0, 1, 2} is read as three
      // vertices.
      if (n > len - pos) n = len - pos;
      const JIX_LONG *g = conn + pos;
      pos += n;
      // Leaves before the ordinal advances, so empty polylines use up no entry of polyline_ids and
      // no default number.
      if (n == 0) continue;
      const JIX_LONG id = cache->polyline_ids ? cache->polyline_ids[ordinal] : ordinal;
      ++ordinal;
      if (cache->hide_count > 0 && cache->hide_flags) {
        // Numbers past the flags share the last flag; a single flag therefore governs all
        // polylines.
        JIX_LONG h = id < cache->hide_count - 1 ? id : cache->hide_count - 1;
        if (h < 0) h = 0;
        if (cache->hide_flags[h]) continue;
      }
      polyline_color(id);
      if (cache->strip) {
        for (JIX_LONG i = 0; i + 1 < n; ++i) segment(g[i], g[i + 1]);
      } else {
        for (JIX_LONG i = 0; i + 1 < n; i += 2) segment(g[i], g[i + 1]);
      }
    }
  } else {
    if (cache->strip) {
      for (JIX_LONG i = 0; i + 1 < nv; ++i) segment(i, i + 1);
      // Without a connectivity list, a conn_length of 1 asks for a closed strip, so the last point
      // is tied back to the first.
      if (cache->conn_length == 1 && nv > 1) segment(0, nv - 1);
    } else {
      for (JIX_LONG i = 0; i + 1 < nv; i += 2) segment(i, i + 1);
    }
  }
  glEnd();
  if (!soft) {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}
