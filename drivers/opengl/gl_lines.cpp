// The point and line styles of the polygon drawing: outlines and vertices
// with their edge flags, the line connectivity a surface supplies, and the
// three ways of hiding the far lines (a polygon-offset fill, a depth-range
// split, and a stencil pass per polygon for libraries before 1.1).
#include "gl_polygon.hpp"

namespace jix::gl {
namespace {

// Draws a mesh as points or lines in immediate mode, optionally hiding the lines that lie behind
// nearer polygons. draw_lines turns the context's style and quality into the flags here, offers
// the styles without hiding to the buffer-object path, and otherwise prepares one hiding method
// and walks either line_conn or conn. Fills and outlines share one PolygonDraw and the library's
// current colour, so the colour is set again after a fill. color and erase must be set before a
// walk starts.
struct Lines {
  PolygonDraw &d;
  bool lines = true;
  bool hidden = false;
  bool stencil = false;  // the per-polygon stencil method
  JIX_ULONG color = 0;   // saved at the start
  JIX_ULONG erase = 0;

  // Every visible polygon as a fan in the erase colour, texturing off.
  void erase_fill() {
    const JIX_GL_POLYGON_CACHE *c = d.c;
    d.color_of(erase);
    if (d.texturing) gl().Disable(GL_TEXTURE_2D);
    JIX_LONG pos = 0, n = 0, ordinal = -1;
    while (next_group(c->conn, c->conn_length, &pos, &n)) {
      if (n == 0) continue;
      // Empty groups take no ordinal but hidden ones do, which keeps ordinal in step with the hide
      // list.
      ++ordinal;
      const JIX_LONG *idx = c->conn + pos - n;
      if (part_hidden(c, ordinal) || !group_in_range(idx, n, c->n_vertices)) continue;
      gl().Begin(GL_TRIANGLE_FAN);
      for (JIX_LONG k = 0; k < n; ++k) d.vertex(idx[k], false);
      gl().End();
    }
    if (d.texturing) gl().Enable(GL_TEXTURE_2D);
  }

  // The colour of polygon or polyline ordinal when there are no vertex
  // colours.
  void part_color(JIX_LONG ordinal) {
    if (d.vertex_colors) return;
    if (d.part_colors)
      d.crayon(&d.part_seq, ordinal);
    else
      d.color_of(color);
  }

  bool edge(JIX_LONG at) const { return d.c->hints && (d.c->hints[at] & 1); }

  // The outline (lines) or the vertices of the polygon whose first index is
  // at conn[at].
  void outline(JIX_LONG at, JIX_LONG n) {
    const JIX_LONG *idx = d.c->conn + at;
    if (!lines) {
      gl().Begin(GL_POINTS);
      for (JIX_LONG k = 0; k < n; ++k)
        if (!edge(at + k)) d.vertex(idx[k], true);
      gl().End();
      return;
    }
    gl().Begin(GL_LINE_STRIP);
    // A vertex's flag leaves out the edge from it to the next vertex. With n = 4 and only vertex 1
    // flagged the strips are v0 v1 and v2 v3 v0, so v1-v2 is missing. previous starts true so that
    // a flagged first vertex opens no strip; the closing edge below still ends in it unless the
    // last vertex is flagged.
    bool previous = true;
    for (JIX_LONG k = 0; k < n; ++k) {
      const bool own = edge(at + k);
      if (own && previous) {
        gl().End();
        gl().Begin(GL_LINE_STRIP);
      } else {
        d.vertex(idx[k], true);
        if (own) {
          gl().End();
          gl().Begin(GL_LINE_STRIP);
        }
      }
      previous = own;
    }
    if (!edge(at + n - 1)) d.vertex(idx[0], true);
    gl().End();
  }

  void line_connectivity() {
    const JIX_GL_POLYGON_CACHE *c = d.c;
    JIX_LONG pos = 0, n = 0, ordinal = -1;
    while (next_group(c->line_conn, c->line_conn_length, &pos, &n)) {
      if (n == 0) continue;
      ++ordinal;
      const JIX_LONG *idx = c->line_conn + pos - n;
      if (part_hidden(c, ordinal) || !group_in_range(idx, n, c->n_vertices)) continue;
      part_color(ordinal);
      gl().Begin(GL_LINE_STRIP);
      for (JIX_LONG k = 0; k < n; ++k) d.vertex(idx[k], true);
      gl().End();
    }
  }

  void polygons() {
    const JIX_GL_POLYGON_CACHE *c = d.c;
    JIX_LONG pos = 0, n = 0, ordinal = -1;
    while (next_group(c->conn, c->conn_length, &pos, &n)) {
      if (n == 0) continue;
      ++ordinal;
      const JIX_LONG at = pos - n;
      const JIX_LONG *idx = c->conn + at;
      if (part_hidden(c, ordinal) || !group_in_range(idx, n, c->n_vertices)) continue;
      part_color(ordinal);
      // The outline sets the stencil bit whatever the depth test says, so that the fill below
      // spares the outline's pixels.
      if (stencil) {
        gl().StencilFunc(GL_ALWAYS, 1, 1);
        gl().StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
      }
      outline(at, n);
      if (!stencil) continue;
      // The erase-colour fill passes only where the bit is 0: it covers lines already drawn behind
      // this polygon and leaves its own outline alone.
      gl().StencilFunc(GL_EQUAL, 0, 1);
      gl().StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      d.color_of(erase);
      if (d.texturing) gl().Disable(GL_TEXTURE_2D);
      gl().Begin(GL_TRIANGLE_FAN);
      for (JIX_LONG k = 0; k < n; ++k) d.vertex(idx[k], false);
      gl().End();
      if (d.texturing) gl().Enable(GL_TEXTURE_2D);
      // The same outline, drawn with colour writes off, puts the bits back to 0. Otherwise a later
      // polygon in front could not erase these pixels.
      gl().StencilFunc(GL_ALWAYS, 0, 1);
      gl().StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
      gl().PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      gl().ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      d.color_of(erase);
      outline(at, n);
      gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
  }
};

}  // namespace

bool draw_lines(PolygonDraw &d, bool buffers, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_CONTEXT *ctx = d.ctx;
  const JIX_GL_POLYGON_CACHE *c = d.c;
  Lines l{d};
  d.normal_call = false;  // lighting is off in these styles
  // 1.
  l.lines = !(ctx->style == 0 || ctx->style == 16);
  l.hidden = ctx->style == 16 || ctx->style == 17;
  d.texturing = ctx->texture && ctx->quality != 0 && c->tex_coords;
  const float version = d.e ? d.e->gl_version : 0.0f;
  // Without an extension record version is 0, which selects the stencil method too.
  l.stencil = l.hidden && ctx->quality == 2 && version < 1.1f;
  // 2.
  if (ctx->quality == 0) gl().ShadeModel(GL_FLAT);
  if (ctx->quality == 0 || ctx->quality == 1) {
    gl().Disable(GL_BLEND);
    gl().Disable(GL_ALPHA_TEST);
  }
  // 3.
  l.color = ctx->color;
  l.erase = ctx->erase_color;
  gl().Disable(GL_LIGHTING);
  // The buffer path issues no colour when there are neither part nor vertex colours, so the
  // current colour has to be right before it is called.
  d.context_color();
  // 4. Never with hidden lines.
  if (buffers && !l.hidden) {
    JIX_DS_CRAYONS *vertex_seq = d.vertex_colors ? &d.vertex_seq : nullptr;
    JIX_DS_CRAYONS *part_seq = d.part_colors ? &d.part_seq : nullptr;
    // The cast is needed because a buffer draw builds the cache's buffers and groups on demand. It
    // reports failure only before its first draw call, so the immediate drawing below can take
    // over without drawing twice.
    if (JIX_GLDrawPolygonBuffers(ctx, const_cast<JIX_GL_POLYGON_CACHE *>(c), vertex_seq, part_seq, action, errstate))
      return true;
  }
  // 5.
  if (l.hidden) {
    if (ctx->quality == 2 && !l.stencil) {
      gl().PolygonOffset(1.0f, 1.0f);
      gl().Enable(GL_POLYGON_OFFSET_FILL);
      gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      l.erase_fill();
      gl().Disable(GL_POLYGON_OFFSET_FILL);
    } else if (l.stencil) {
      gl().Enable(GL_STENCIL_TEST);
      gl().Clear(GL_STENCIL_BUFFER_BIT);
    } else if (ctx->quality == 1) {
      // Fill and lines get ranges shifted by 0.01, so a line wins over its own polygon: depth 0.5
      // becomes 0.505 for the fill and 0.495 for the line.
      gl().DepthRange(0.01, 1.0);
      gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      l.erase_fill();
      gl().DepthRange(0.0, 0.99);
    }
  }
  // The stencil method works inside polygons(), so hidden styles below version 1.1 leave line_conn
  // unused.
  if (l.lines && c->line_conn && !(l.hidden && version < 1.1f)) {
    l.line_connectivity();
  } else {
    l.polygons();
  }
  if (l.stencil) gl().Disable(GL_STENCIL_TEST);
  return false;
}

}  // namespace jix::gl
