// Drawing a cached polygon mesh: the set-up shared by both paths, the filled
// path (quality, smooth or flat, strip hints, the stencil method) and the
// clean-up. The point and line path is in mesa_polygon_draw_lines.cpp.
#include <GL/gl.h>

#include <cstring>

#include "jix_export.h"
#include "runtime/messages/fp_quiet.hpp"
#include "ograph/render/mesa/primitives/mesa_polygon.hpp"
#include "ograph/render/mesa/primitives/mesa_polygon_draw.hpp"
#include "ograph/render/mesa/mesa_state.hpp"

namespace jix::mesa {
namespace {

// Draws a cached mesh in three stages. JIX_MesaDrawPolygon settles colour source, materials,
// matrices and vertex function once in a PolygonDraw, passes it to the filled or the outline path
// by style, then puts GL state back to fixed defaults rather than to what it found. The filled
// path walks the connectivity and sends each vertex through emit, which calls the chosen position
// function last. Group numbers tie the walk to hide flags, part colours and facet normals, so they
// must advance for skipped groups too.
void pos2f(const PolygonDraw &d, JIX_LONG i) { glVertex2fv(static_cast<const float *>(d.c->vertices) + 2 * i); }
void pos2d(const PolygonDraw &d, JIX_LONG i) { glVertex2dv(static_cast<const double *>(d.c->vertices) + 2 * i); }
void pos3f(const PolygonDraw &d, JIX_LONG i) { glVertex3fv(static_cast<const float *>(d.c->vertices) + 3 * i); }
void pos3d(const PolygonDraw &d, JIX_LONG i) { glVertex3dv(static_cast<const double *>(d.c->vertices) + 3 * i); }
// The result has three coordinates even for a flat mesh, since the matrix can give z = 0 points a
// depth.
void pos_soft2f(const PolygonDraw &d, JIX_LONG i) {
  float out[3];
  JIX_MesaXformPoint2f(static_cast<const float *>(d.c->vertices) + 2 * i, out, d.matrix);
  glVertex3fv(out);
}
void pos_soft2d(const PolygonDraw &d, JIX_LONG i) {
  double out[3];
  JIX_MesaXformPoint2d(static_cast<const double *>(d.c->vertices) + 2 * i, out, d.matrix);
  glVertex3dv(out);
}
void pos_soft3f(const PolygonDraw &d, JIX_LONG i) {
  float out[3];
  JIX_MesaXformPoint3f(static_cast<const float *>(d.c->vertices) + 3 * i, out, d.matrix);
  glVertex3fv(out);
}
void pos_soft3d(const PolygonDraw &d, JIX_LONG i) {
  double out[3];
  JIX_MesaXformPoint3d(static_cast<const double *>(d.c->vertices) + 3 * i, out, d.matrix);
  glVertex3dv(out);
}
// Stands in for an unsupported dimension or vertex type: no vertex is sent, so the primitives stay
// empty.
void pos_none(const PolygonDraw &, JIX_LONG) {}

// Red is the lowest byte: 0x0000FF becomes (1, 0, 0, alpha).
void material(GLenum face, GLenum what, JIX_ULONG rgb, float alpha) {
  const float v[4] = {static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, alpha};
  glMaterialfv(face, what, v);
}

// The filled path.
void draw_filled(PolygonDraw &d) {
  JIX_DS_CONTEXT *ctx = d.ctx;
  const JIX_MESA_POLYGON_CACHE *c = d.c;
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  d.tex_on = ctx->texture && ctx->quality != 0 && c->tex_coords;
  if (ctx->quality == 0) {
    // Quality 0 is a wire frame: polygons are rasterised as unlit, untextured lines of width 1 in
    // the context's colour.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glLineWidth(1.0f);
    d.set_context_color();
  } else if (ctx->quality == 1) {
    glShadeModel(GL_FLAT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
  bool smooth = ctx->quality == 2 && ctx->shading != 0;
  // Vector output keeps smooth shading only if bit 0x8 is set together with 0x1 or 0x200, and then
  // notes it in 0x10. Options 0x9 stay smooth; 0x8 alone falls back to flat.
  if (smooth && (ctx->flags & JIX_DS_CTX_F_VECTOR)) {
    const JIX_ULONG o = ctx->vector.options;
    if ((o & 0x8) && (o & (0x1 | 0x200)))
      ctx->vector.options |= 0x10;
    else
      smooth = false;
  }
  const bool stencil = ctx->stencil_fill == 1;
  // Strip codes let a group reuse vertices of the one before it, so leaving out a hidden group
  // would break the chain. Hints are therefore dropped when groups can be hidden, have their own
  // colours or are drawn by the stencil method.
  const bool hints = !stencil && c->hints && c->hide_count == 0 && !c->has_part_colors;
  const bool part = !d.vertex_colors && d.part_colors;

  // The stencil method walks the whole mesh twice. The End call comes before the second walk, not
  // after it, and the stencil test stays on until both are done.
  for (int pass = 0; pass < (stencil ? 2 : 1); ++pass) {
    if (stencil) {
      if (pass == 0)
        JIX_MesaStencilFillBegin(ctx);
      else
        JIX_MesaStencilFillEnd(ctx);
    }
    // An empty primitive is opened so that each group can start with glEnd and the glEnd after the
    // loop always has a partner.
    glBegin(GL_POLYGON);
    if (!d.vertex_colors && ctx->alpha != 1.0f) d.set_context_color();
    JIX_LONG pos = 0, n = 0, number = -1;
    while (next_group(c->conn, c->conn_length, &pos, &n)) {
      if (n == 0) continue;
      // Counted before the hidden and range tests, so a skipped group still uses up its number.
      // Empty groups don't count, as in count_polygons.
      ++number;
      // The walk has already moved past the group: pos = 4 and n = 3 give at = 0, the place of the
      // count. Hints are indexed by that place, not by group number.
      const JIX_LONG at = pos - n - 1;
      const JIX_LONG *idx = c->conn + at + 1;
      if (d.hidden(number) || !group_in_range(idx, n, c->n_vertices)) continue;
      if (part) d.set_seq_color(number);
      int code = hints ? c->hints[at] : 0;
      if (code > JIX_MESA_HINT_MAX) continue;
      // A strip code on a group too short for it draws the group by itself.
      if ((code == 1 && n < 4) || (code >= 2 && n < 3)) code = 0;
      // Flat primitives take one colour and one facet normal, sent just
      // before the vertex that decides the primitive's colour.
      auto flat = [&]() {
        // With smooth shading every vertex sends its own colour and normal, so there is nothing to
        // send per group.
        if (smooth) return;
        // The group's first vertex supplies the colour of the whole flat face.
        if (d.vertex_colors) d.set_seq_color(idx[0]);
        d.facet(number);
      };
      auto vertex = [&](JIX_LONG i) { d.emit(i, smooth, smooth); };
      switch (code) {
        case 0:
          glEnd();
          glBegin(stencil ? GL_TRIANGLE_FAN : GL_POLYGON);
          flat();
          for (JIX_LONG k = 0; k < n; ++k) vertex(idx[k]);
          break;
        case 1:
          glEnd();
          glBegin(GL_QUAD_STRIP);
          // A quad strip joins its vertices in the order first, second, fourth, third, so sending
          // 3, 0, 2, 1 draws the quad 3, 0, 1, 2, with the winding of 0, 1, 2, 3.
          vertex(idx[3]);
          vertex(idx[0]);
          vertex(idx[2]);
          flat();
          vertex(idx[1]);
          break;
        case 2:
          // Continues the open strip, whose last pair serves as this quad's corners 3 and 0. After
          // 0,1,2,3 the group 1,4,5,2 fits: the pair 2, 1 is already there and only 5 and 4 are
          // sent.
          vertex(idx[2]);
          flat();
          vertex(idx[1]);
          break;
        case 3:
        case 5:
          glEnd();
          glBegin(code == 3 ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN);
          vertex(idx[0]);
          vertex(idx[1]);
          flat();
          vertex(idx[2]);
          break;
        default:  // 4 and 6
          // One new vertex completes a triangle with two already sent: the last two in a strip,
          // the first and the last in a fan.
          flat();
          vertex(idx[2]);
          break;
      }
    }
    glEnd();
  }
  if (stencil) glDisable(GL_STENCIL_TEST);
}

}  // namespace

bool PolygonDraw::hidden(JIX_LONG number) const {
  if (c->hide_count <= 0 || !c->hide) return false;
  // The last flag covers all further groups: with 3 flags, group 7 uses flag 2.
  return c->hide[number < c->hide_count - 1 ? number : c->hide_count - 1] != 0;
}

void PolygonDraw::set_index(JIX_ULONG index) const {
  // Colour-index contexts cannot be made current here: the index is shown
  // in the colour the destination's lookup table gives it.
  if (ctx->index_table) {
    // An index outside the table leaves the current colour unchanged; a negative n_colors counts
    // as 0.
    if (index >= static_cast<JIX_ULONG>(ctx->n_colors > 0 ? ctx->n_colors : 0)) return;
    index = ctx->index_table[index];
  }
  if (!lut || index >= static_cast<JIX_ULONG>(lut_n)) return;
  // The table holds all reds, then all greens, then all blues: with 256 entries, index 5 reads
  // bytes 5, 261 and 517.
  glColor4ub(lut[index], lut[lut_n + index], lut[2 * lut_n + index], 255);
}

void PolygonDraw::set_rgb(JIX_ULONG rgb) const {
  glColor4ub(static_cast<GLubyte>(rgb & 0xFF), static_cast<GLubyte>((rgb >> 8) & 0xFF),
             static_cast<GLubyte>((rgb >> 16) & 0xFF), alpha_byte);
}

void PolygonDraw::set_context_color() const {
  // In an indexed context the low byte of the context's colour is the index.
  if (indexed)
    set_index(ctx->color & 0xFF);
  else
    set_rgb(ctx->color);
}

void PolygonDraw::set_seq_color(JIX_LONG at) {
  // Alpha starts opaque; it is used only when the colour sequence has four components.
  UCHAR out[4] = {0, 0, 0, 255};
  JIX_DSGetCrayonAt(&seq, out, at, 0);
  if (indexed)
    set_index(out[0]);
  else
    glColor4ub(out[0], out[1], out[2], seq_alpha ? out[3] : alpha_byte);
}

void PolygonDraw::normal(const float *n) const {
  if (soft) {
    float out[3];
    // Multiplying by the transposed inverse keeps normals perpendicular. Scaling x by 2 turns the
    // tangent (1,-1,0) into (2,-1,0) and the normal (1,1,0) into (0.5,1,0), whose product is still
    // 0. The length changes, which GL_NORMALIZE corrects.
    JIX_MesaXformNormal3f(n, out, inverse);
    glNormal3fv(out);
  } else {
    glNormal3fv(n);
  }
}

void PolygonDraw::facet(JIX_LONG number) const {
  if (normals_on && c->facet_normals) normal(c->facet_normals + 3 * number);
}

// glVertex captures the current colour, normal and texture coordinate, so the position must come
// last.
void PolygonDraw::emit(JIX_LONG i, bool with_color, bool with_normal) {
  if (with_color && vertex_colors) set_seq_color(i);
  if (with_normal && normals_on && c->normals) normal(c->normals + 3 * i);
  if (tex_on) glTexCoord2fv(c->tex_coords + 2 * i);
  pos(*this, i);
}

}  // namespace jix::mesa

void JIX_MesaDrawPolygon(JIX_DS_CONTEXT *ctx, void *cache, int, JIX_ERRSTATE *) {
  using jix::mesa::PolygonDraw;
  auto *c = static_cast<const JIX_MESA_POLYGON_CACHE *>(cache);
  if (!ctx || !c) return;
  // The rasteriser divides by the screen area of every triangle and drops
  // those whose reciprocal is not finite (edge-on and degenerate faces, as
  // a lego surface's sides of no height): those flags are no arithmetic
  // error of the program.
  jix::FpQuiet quiet;
  PolygonDraw d;
  d.ctx = ctx;
  d.c = c;
  d.indexed = ctx->color_model == 1;
  d.alpha_byte = static_cast<GLubyte>(static_cast<int>(ctx->alpha * 255.0f + 0.5f));
  JIX_ERRSTATE es{};

  // 1. Colour source.
  const GLenum face = (ctx->flags & JIX_DS_CTX_F_BOTTOM) ? GL_FRONT : GL_FRONT_AND_BACK;
  if (c->has_vert_colors || c->has_part_colors) {
    JIX_GR_COLOR source = c->has_vert_colors ? c->vert_colors : c->part_colors;
    // No GL state has been touched yet, so a failure can simply return; its error stays in the
    // local state and nothing is drawn.
    if (!JIX_DSPrepareCrayons(&d.seq, ctx, &source, MSG_SUPPRESS, &es)) return;
    d.vertex_colors = c->has_vert_colors != 0;
    d.part_colors = !d.vertex_colors;
    d.seq_alpha = d.seq.size == 4;
    // The tracked face and parameters are chosen before tracking is enabled, because enabling
    // copies the current colour into them at once. With a bottom colour only the front follows,
    // leaving the back to its own material.
    glColorMaterial(face, GL_AMBIENT_AND_DIFFUSE);
    if (!d.indexed) glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
    if (!d.indexed) jix::mesa::material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ctx->color, ctx->alpha);
  }
  if (d.indexed) {
    JIX_LONG n = 0;
    JIX_DSGetCurrentLUT(ctx, 0, &d.lut, &n, nullptr, MSG_SUPPRESS, &es);
    // Without a table the size is 0, and set_index then changes nothing.
    d.lut_n = d.lut ? n : 0;
  }
  // 2. Bottom colour.
  if (ctx->flags & JIX_DS_CTX_F_BOTTOM)
    jix::mesa::material(GL_BACK, GL_AMBIENT_AND_DIFFUSE, ctx->bottom_color, ctx->alpha);
  // 3. Materials.
  const bool lighting = (ctx->flags & JIX_DS_CTX_F_LIGHTING) != 0;
  if (lighting) {
    // A colour of 0 counts as not given and leaves the material from the colour source in place.
    if ((ctx->flags & JIX_DS_CTX_F_AMBIENT) && (ctx->ambient & 0xFFFFFF))
      jix::mesa::material(GL_FRONT_AND_BACK, GL_AMBIENT, ctx->ambient, ctx->alpha);
    if ((ctx->flags & JIX_DS_CTX_F_DIFFUSE) && (ctx->diffuse & 0xFFFFFF))
      jix::mesa::material(GL_FRONT_AND_BACK, GL_DIFFUSE, ctx->diffuse, ctx->alpha);
    // Specular falls back to white and emission to black. Both are sent on every lit draw, so no
    // value carries over from an earlier mesh.
    jix::mesa::material(GL_FRONT_AND_BACK, GL_SPECULAR,
                        (ctx->flags & JIX_DS_CTX_F_SPECULAR) ? ctx->specular : 0xFFFFFFu, ctx->alpha);
    jix::mesa::material(GL_FRONT_AND_BACK, GL_EMISSION, (ctx->flags & JIX_DS_CTX_F_EMISSION) ? ctx->emission : 0u,
                        ctx->alpha);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, ctx->shininess);
  }
  // 4. Vertex functions, chosen once.
  d.soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm;
  const bool two_d = c->dimension == 2 && !d.soft;
  const bool is_float = c->vertex_type == 0, is_double = c->vertex_type == 1;
  const bool dim_ok = c->dimension == 2 || c->dimension == 3;
  if (!dim_ok || !(is_float || is_double)) {
    d.pos = jix::mesa::pos_none;
  } else if (d.soft) {
    // The matrix is copied, so all vertices and the inverse for the normals use the same one.
    std::memcpy(d.matrix, ctx->mm->current->top->matrix, sizeof d.matrix);
    if (c->dimension == 2)
      d.pos = is_float ? jix::mesa::pos_soft2f : jix::mesa::pos_soft2d;
    else
      d.pos = is_float ? jix::mesa::pos_soft3f : jix::mesa::pos_soft3d;
  } else if (c->dimension == 2) {
    d.pos = is_float ? jix::mesa::pos2f : jix::mesa::pos2d;
  } else {
    d.pos = is_float ? jix::mesa::pos3f : jix::mesa::pos3d;
  }
  // A two-dimensional mesh gets no normals unless software transforms are on, where it may be
  // turned out of its plane.
  d.normals_on = lighting && !two_d;
  if (d.soft && d.normals_on) JIX_MMInvertMat_d(d.matrix, d.inverse);
  glEnable(GL_NORMALIZE);
  // 5. Depth offset.
  if (ctx->depth_offset != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, static_cast<float>(ctx->depth_offset));
  }
  // 6. Blending.
  if (!d.indexed && (ctx->alpha != 1.0f || d.seq_alpha)) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // 7. The path.
  if (ctx->style == 2)
    jix::mesa::draw_filled(d);
  else
    jix::mesa::draw_outlines(d);

  // Clean-up.
  if (lighting) glEnable(GL_LIGHTING);
  glDisable(GL_NORMALIZE);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  if (ctx->depth_offset != 0) glDisable(GL_POLYGON_OFFSET_FILL);
  // The wire frame sets width 1, so the context's width is put back, with 1 for values that are
  // not positive.
  glLineWidth(static_cast<float>(ctx->line_width > 0 ? ctx->line_width : 1));
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The context still names its texture afterwards, but a second textured draw has to enable
  // texturing again.
  if (ctx->texture) glDisable(GL_TEXTURE_2D);
  glDepthRange(0.0, 1.0);
}
