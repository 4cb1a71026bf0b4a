// The point and line path of the polygon drawing: the hidden-line fill in
// the background colour, the line connectivity a surface supplies, and the
// polygon outlines and points with their breaks.
#include <GL/gl.h>

#include "jix_export.h"
#include "ograph/render/mesa/primitives/mesa_polygon.hpp"
#include "ograph/render/mesa/primitives/mesa_polygon_draw.hpp"

namespace jix::mesa {
namespace {

// Every visible polygon as a fan in the erase colour.
void hidden_line_fill(PolygonDraw &d) {
  // The colour is set once before the loop, and emit is asked for neither colour nor normal, so
  // the erase colour holds for every fan.
  const JIX_MESA_POLYGON_CACHE *c = d.c;
  if (d.indexed)
    d.set_index(d.ctx->erase_color & 0xFF);
  else
    d.set_rgb(d.ctx->erase_color);
  // With texturing left on, the texture would be applied to the erase colour. emit still sends
  // texture coordinates while tex_on is set, which has no effect until texturing is enabled again.
  if (d.tex_on) glDisable(GL_TEXTURE_2D);
  JIX_LONG pos = 0, n = 0, number = -1;
  while (next_group(c->conn, c->conn_length, &pos, &n)) {
    if (n == 0) continue;
    // The number advances before the hidden and range tests, so a skipped polygon still uses up
    // its number. Only empty groups take none.
    ++number;
    const JIX_LONG *idx = c->conn + pos - n;
    if (d.hidden(number) || !group_in_range(idx, n, c->n_vertices)) continue;
    glBegin(GL_TRIANGLE_FAN);
    for (JIX_LONG k = 0; k < n; ++k) d.emit(idx[k], false, false);
    glEnd();
  }
  if (d.tex_on) glEnable(GL_TEXTURE_2D);
}

// Vertex colours need nothing here because emit sets them. Otherwise the colour is set again for
// each polygon, since the hidden-line fill may have left the erase colour current.
void group_color(PolygonDraw &d, JIX_LONG number) {
  if (d.vertex_colors) return;
  if (d.part_colors)
    d.set_seq_color(number);
  else
    d.set_context_color();
}

// The surface's polylines in place of the outlines; the hide flags hide
// them by their own numbering.
void draw_line_conn(PolygonDraw &d) {
  const JIX_MESA_POLYGON_CACHE *c = d.c;
  JIX_LONG pos = 0, n = 0, number = -1;
  while (next_group(c->line_conn, c->line_conn_length, &pos, &n)) {
    if (n == 0) continue;
    ++number;
    const JIX_LONG *idx = c->line_conn + pos - n;
    if (d.hidden(number) || !group_in_range(idx, n, c->n_vertices)) continue;
    group_color(d, number);
    glBegin(GL_LINE_STRIP);
    for (JIX_LONG k = 0; k < n; ++k) d.emit(idx[k], true, false);
    glEnd();
  }
}

void draw_polygons(PolygonDraw &d, bool points) {
  const JIX_MESA_POLYGON_CACHE *c = d.c;
  JIX_LONG pos = 0, n = 0, number = -1;
  while (next_group(c->conn, c->conn_length, &pos, &n)) {
    if (n == 0) continue;
    ++number;
    // After next_group, pos lies just past the group, so at is the position of its count entry.
    // The hints run parallel to conn, so brk[k] belongs to idx[k].
    const JIX_LONG at = pos - n - 1;
    const JIX_LONG *idx = c->conn + at + 1;
    if (d.hidden(number) || !group_in_range(idx, n, c->n_vertices)) continue;
    const UCHAR *brk = c->hints ? c->hints + at + 1 : nullptr;
    auto b = [&](JIX_LONG k) { return brk ? (brk[k] & JIX_MESA_HINT_BREAK) != 0 : false; };
    group_color(d, number);
    if (points) {
      glBegin(GL_POINTS);
      for (JIX_LONG k = 0; k < n; ++k)
        if (!b(k)) d.emit(idx[k], true, false);
      glEnd();
      continue;
    }
    glBegin(GL_LINE_STRIP);
    for (JIX_LONG k = 0; k < n; ++k) {
      // A break on k hides the edge from k to its successor. A vertex with hidden edges on both
      // sides is skipped. In a quad with a break on 1, the strips are 0-1 and 2-3-0.
      const bool p = k == 0 ? true : b(k - 1);
      if (p && b(k)) {
        glEnd();
        glBegin(GL_LINE_STRIP);
        continue;
      }
      d.emit(idx[k], true, false);
      if (b(k)) {
        glEnd();
        glBegin(GL_LINE_STRIP);
      }
    }
    // The closing edge belongs to the last vertex, so its break decides whether the strip returns
    // to the first one.
    if (!b(n - 1)) d.emit(idx[0], true, false);
    glEnd();
  }
}

}  // namespace

void draw_outlines(PolygonDraw &d) {
  JIX_DS_CONTEXT *ctx = d.ctx;
  const JIX_MESA_POLYGON_CACHE *c = d.c;
  const bool points = ctx->style == 0 || ctx->style == 16;
  const bool hidden_lines = ctx->style == 16 || ctx->style == 17;
  // emit reads tex_on, so it must be set before either the fill or the lines are drawn.
  d.tex_on = ctx->texture && ctx->quality != 0 && c->tex_coords;
  if (ctx->quality == 0) {
    glShadeModel(GL_FLAT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  } else if (ctx->quality == 1) {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
  glDisable(GL_LIGHTING);
  d.set_context_color();

  if (hidden_lines && ctx->quality == 2) {
    // The offset pushes the fill slightly away from the viewer, so that lines at the same depth
    // pass the depth test.
    glPolygonOffset(1.0f, 1.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    hidden_line_fill(d);
    glDisable(GL_POLYGON_OFFSET_FILL);
  } else if (hidden_lines && ctx->quality == 1) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Here two depth ranges separate fill and lines. At depth 0.5 the fill lands at 0.505 and a
    // line at 0.495, so the line wins. The second range stays set for the lines drawn below.
    glDepthRange(0.01, 1.0);
    hidden_line_fill(d);
    glDepthRange(0.0, 0.99);
  }

  if (!points && c->line_conn)
    draw_line_conn(d);
  else
    draw_polygons(d, points);
}

}  // namespace jix::mesa
