// Drawing a polygon cache: the set-up (colours, materials, the vertex
// calls, blending), the choice of the buffer-object path, the filled style
// in immediate mode (strips and fans by the hints, flat or smooth, the
// stencil method), and the fixed end state.
#include <cstring>
#include <string>

#include "gl_polygon.hpp"
#include "export/jix_ogmatrix.h"

namespace {

using jix::gl::gl;

using Draw = jix::gl::PolygonDraw;
using jix::gl::kMaxTextureSets;

// The red component sits in the lowest byte of rgb, green in the next and blue in the third; the
// top byte is ignored. For example 0x0080FF gives red 1.0, green 128/255 = 0.50 and blue 0.0.
// Alpha comes separately because the packed value carries none.
void material(GLenum face, GLenum what, JIX_ULONG rgb, float alpha) {
  const GLfloat v[4] = {static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, alpha};
  gl().Materialfv(face, what, v);
}

// The extra texture-coordinate sets of the cache's list: {next, name,
// value} nodes; a set is taken when its name is a unit below units and 64
// and its array holds 2 floats a vertex.
void take_texture_sets(Draw &d) {
  GLint units = 0;
  gl().GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  jix::gl::walk_named_list(static_cast<JIX_HVID>(d.c->texture_sets), [&](const JIX_STRING *text, JIX_HVID value_id) {
    // A full table ends the walk, while an unusable entry below returns true, so one bad name or
    // array doesn't stop the later sets from being taken.
    if (d.n_sets >= kMaxTextureSets) return false;
    if (text->slen <= 0 || !text->s) return true;
    const std::string digits(text->s, static_cast<size_t>(text->slen));
    // Digits only and at most six of them, so std::stoi can neither throw nor overflow. "7" and
    // "007" both name unit 7; "1a" is skipped.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) return true;
    const int unit = std::stoi(digits);
    if (unit >= units || unit >= kMaxTextureSets) return true;
    JIX_HEAPVAR *array = JIX_HeapVarHashFind(value_id);
    if (!array || array->var.type != JIX_TYP_FLOAT || !(array->var.flags & JIX_VAR_ARRAY)) return true;
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(&array->var, &n, &data, 0);
    if (!data || n < 2 * static_cast<JIX_MEMINT>(d.c->n_vertices)) return true;
    // Only the pointer is kept, so the array must stay alive and unmoved until the draw ends. A
    // taken set also raises n_sets, which keeps the draw off the buffer-object path.
    d.sets[d.n_sets++] = {static_cast<GLenum>(GL_TEXTURE0 + unit), reinterpret_cast<const float *>(data)};
    return true;
  });
}

// The filled style in immediate mode.
void draw_filled(Draw &d) {
  JIX_DS_CONTEXT *ctx = d.ctx;
  const JIX_GL_POLYGON_CACHE *c = d.c;
  // 1.
  gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  d.texturing = ctx->texture && ctx->quality != 0 && c->tex_coords;
  // 2.
  if (ctx->quality == 0) {
    // Quality 0 shows the filled style as plain outlines in the context colour, with texture,
    // blending and lighting off. end_state must therefore put the fill mode and the lighting back.
    gl().PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl().ShadeModel(GL_FLAT);
    gl().Disable(GL_TEXTURE_2D);
    gl().Disable(GL_BLEND);
    gl().Disable(GL_LIGHTING);
    gl().Disable(GL_ALPHA_TEST);
    gl().LineWidth(1.0f);
    d.context_color();
  } else if (ctx->quality == 1) {
    gl().ShadeModel(GL_FLAT);
    gl().Disable(GL_BLEND);
    gl().Disable(GL_ALPHA_TEST);
  }
  const bool flat = ctx->quality != 2 || ctx->shading == 0;
  const bool stencil = ctx->stencil_fill == 1;
  // A strip or fan hint continues the polygon before it. A hidden polygon would tear that run and
  // a part colour would have to change inside it, so either one makes each polygon draw by itself.
  const bool hints = c->hints && c->hide_count <= 0 && !c->has_part_colors;
  const bool part = !d.vertex_colors && d.part_colors;
  // 3.
  for (int pass = 0; pass < (stencil ? 2 : 1); ++pass) {
    if (stencil && pass == 0) {
      JIX_GLStencilFillBegin();
    } else if (stencil) {
      gl().Enable(GL_DEPTH_TEST);
      // The second pass colours only pixels whose stencil bit the first pass left at 1. GL_ZERO
      // for every outcome resets the bit as a pixel is touched, so overlapping pieces of the fill
      // colour a pixel once, which matters when blending.
      gl().StencilFunc(GL_EQUAL, 1, 1);
      gl().StencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    }
    // This empty primitive lets each case that starts a new one open with End() without asking
    // whether it is the first. The End() after the loop closes whichever primitive is last.
    gl().Begin(GL_POLYGON);
    if (!d.vertex_colors && ctx->alpha != 1.0f) d.context_color();
    JIX_LONG pos = 0, n = 0, ordinal = -1;
    while (jix::gl::next_group(c->conn, c->conn_length, &pos, &n)) {
      if (n == 0) continue;
      // Counted before the hidden and range tests, so part colours, hide flags and facet normals
      // stay aligned with the mesh when a polygon is skipped. Empty groups take no number: sizes
      // 3, 0, 4 give ordinals 0 and 1.
      ++ordinal;
      // pos already stands behind the group. With pos = 5 and n = 4, at is 0 and the indices are
      // conn[1] to conn[4]; the hints run parallel to conn and are read at that leading slot.
      const JIX_LONG at = pos - n - 1;
      const JIX_LONG *idx = c->conn + at + 1;
      if (jix::gl::part_hidden(c, ordinal) || !jix::gl::group_in_range(idx, n, c->n_vertices)) continue;
      if (part) d.crayon(&d.part_seq, ordinal);
      int hint = !stencil && hints ? c->hints[at] : 0;
      if (hint > JIX_MESA_HINT_MAX) continue;
      // A strip hint on a polygon too short for it draws it by itself.
      if ((hint == 1 && n < 4) || (hint >= 2 && n < 3)) hint = 0;
      // Flat: one colour and one facet normal, made current for the
      // vertex that completes the polygon.
      auto flat_values = [&]() {
        if (!flat) return;
        if (d.vertex_colors) d.crayon(&d.vertex_seq, idx[0]);
        d.facet(ordinal);
      };
      auto vertex = [&](JIX_LONG i) { d.vertex(i, !flat); };
      switch (hint) {
        case 0:
          gl().End();
          // The stencil method needs a fan: its triangles may overlap or leave the outline of a
          // concave polygon, and the stencil passes sort that out, whereas GL_POLYGON is defined
          // for convex outlines only.
          gl().Begin(stencil ? GL_TRIANGLE_FAN : GL_POLYGON);
          flat_values();
          for (JIX_LONG k = 0; k < n; ++k) vertex(idx[k]);
          break;
        case 1:
          gl().End();
          gl().Begin(GL_QUAD_STRIP);
          // The order 3, 0, 2, 1 makes the strip's quad run 3-0-1-2, the same direction as the
          // polygon's own 0-1-2-3. It leaves edge 2-1 open, so a following polygon with hint 2
          // adds just its own vertices 2 and 1.
          vertex(idx[3]);
          vertex(idx[0]);
          vertex(idx[2]);
          flat_values();
          vertex(idx[1]);
          break;
        case 2:
          vertex(idx[2]);
          flat_values();
          vertex(idx[1]);
          break;
        case 3:
        case 5:
          gl().End();
          gl().Begin(hint == 3 ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN);
          vertex(idx[0]);
          vertex(idx[1]);
          // In flat shading the last vertex of a strip or fan triangle decides its colour, so the
          // values are set just before that vertex. Set earlier they would do no harm here, but in
          // a continued run they must not reach the previous triangle.
          flat_values();
          vertex(idx[2]);
          break;
        default:  // 4 and 6
          // A continued triangle shares its first two vertices with the run, so one new vertex is
          // enough to complete it.
          flat_values();
          vertex(idx[2]);
          break;
      }
    }
    gl().End();
  }
  // 4.
  if (stencil) gl().Disable(GL_STENCIL_TEST);
}

// This sets fixed values and doesn't restore what was there before, so callers can't count on
// their own blend, alpha-test or polygon-mode settings after a draw.
void end_state(const JIX_DS_CONTEXT *ctx) {
  if (ctx->flags & JIX_DS_CTX_F_LIGHTING) gl().Enable(GL_LIGHTING);
  gl().Disable(GL_NORMALIZE);
  gl().Disable(GL_COLOR_MATERIAL);
  gl().Disable(GL_BLEND);
  gl().Disable(GL_ALPHA_TEST);
  if (ctx->depth_offset != 0) gl().Disable(GL_POLYGON_OFFSET_FILL);
  gl().LineWidth(static_cast<float>(ctx->line_width > 0 ? ctx->line_width : 1));
  gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (ctx->texture) gl().Disable(GL_TEXTURE_2D);
  gl().DepthRange(0.0, 1.0);
}

}  // namespace

extern "C" {

void JIX_GLDrawPolygon(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate) {
  auto *c = static_cast<JIX_GL_POLYGON_CACHE *>(cache);
  if (!ctx || !c) return;
  Draw d;
  d.ctx = ctx;
  d.c = c;
  d.e = jix::gl::extensions_of(ctx);
  d.indexed = ctx->color_model == 1;
  // 1.
  d.alpha = jix::gl::alpha_byte(ctx);
  // 2.
  if (const JIX_GL_SHADER *shader = jix::gl::active_shader(ctx); shader && shader->n_attributes > 0) {
    JIX_GLBindShaderAttributes(ctx, c->vertex_attributes);
    d.attributes = true;
  }
  // 3.
  if (d.e && d.e->has_shaders && c->texture_sets) take_texture_sets(d);
  // 4.
  const bool select = (ctx->flags & JIX_DS_CTX_F_SELECT) != 0;
  d.soft = (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX) && ctx->mm;
  const bool lighting = (ctx->flags & JIX_DS_CTX_F_LIGHTING) != 0;
  const bool program = jix::gl::active_shader(ctx) != nullptr;
  if (d.soft) {
    // With software matrices the vertices are transformed here and not by GL, so the draw works on
    // a copy of the current matrix. The inverse is computed only under lighting.
    JIX_MMCopyMatrix_d(ctx->mm->current->top->matrix, d.matrix);
    if (lighting) JIX_MMInvertMat_d(d.matrix, d.inverse);
  }
  // 5.
  gl().Enable(GL_NORMALIZE);
  // 6.
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const GLenum face = (ctx->flags & JIX_DS_CTX_F_BOTTOM) ? GL_FRONT : GL_FRONT_AND_BACK;
  if (c->has_vert_colors || c->has_part_colors) {
    JIX_GR_COLOR source = c->has_vert_colors ? c->vert_colors : c->part_colors;
    JIX_DS_CRAYONS *seq = c->has_vert_colors ? &d.vertex_seq : &d.part_seq;
    // The crayons work from a local copy of the colour description. If they can't be prepared
    // nothing is drawn, but the state set so far is still wound back through end_state.
    if (!JIX_DSPrepareCrayons(seq, ctx, &source, MSG_SUPPRESS, es)) {
      end_state(ctx);
      return;
    }
    d.vertex_colors = c->has_vert_colors != 0;
    d.part_colors = !d.vertex_colors;
    // The tracked face and parameters are chosen before tracking is enabled, because enabling it
    // copies the current colour at once into whatever is tracked at that moment.
    gl().ColorMaterial(face, GL_AMBIENT_AND_DIFFUSE);
    if (!d.indexed) gl().Enable(GL_COLOR_MATERIAL);
  } else {
    gl().Disable(GL_COLOR_MATERIAL);
    if (!d.indexed) material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, ctx->color, ctx->alpha);
  }
  // 7.
  if (ctx->flags & JIX_DS_CTX_F_BOTTOM) material(GL_BACK, GL_AMBIENT_AND_DIFFUSE, ctx->bottom_color, ctx->alpha);
  // 8.
  if (lighting || program) {
    // A black ambient or diffuse colour counts as not set, so the material from the earlier steps
    // stays. Specular and emission differ: they are written each time, falling back to white and
    // black.
    if ((ctx->flags & JIX_DS_CTX_F_AMBIENT) && (ctx->ambient & 0xFFFFFF))
      material(GL_FRONT_AND_BACK, GL_AMBIENT, ctx->ambient, ctx->alpha);
    if ((ctx->flags & JIX_DS_CTX_F_DIFFUSE) && (ctx->diffuse & 0xFFFFFF))
      material(GL_FRONT_AND_BACK, GL_DIFFUSE, ctx->diffuse, ctx->alpha);
    material(GL_FRONT_AND_BACK, GL_SPECULAR, (ctx->flags & JIX_DS_CTX_F_SPECULAR) ? ctx->specular : 0xFFFFFFu,
             ctx->alpha);
    material(GL_FRONT_AND_BACK, GL_EMISSION, (ctx->flags & JIX_DS_CTX_F_EMISSION) ? ctx->emission : 0u, ctx->alpha);
    gl().Materialf(GL_FRONT_AND_BACK, GL_SHININESS, ctx->shininess);
  }
  // 9.
  d.two_d_call = c->dimension == 2 && !d.soft;
  d.normal_call = !d.two_d_call && (lighting || program);
  // 10.
  if (ctx->depth_offset != 0) {
    gl().Enable(GL_POLYGON_OFFSET_FILL);
    gl().PolygonOffset(1.0f, static_cast<float>(ctx->depth_offset));
  }
  // 11.
  const bool seq_alpha = (d.vertex_colors && d.vertex_seq.size == 4) || (d.part_colors && d.part_seq.size == 4);
  // Blending is needed when the context is translucent or when the colours carry their own alpha
  // (size 4), even if the context alpha is 1. Indexed colour has no alpha to blend.
  if (!d.indexed && (ctx->alpha != 1.0f || seq_alpha)) {
    gl().Enable(GL_BLEND);
    gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // 12. The buffer-object path first, where it can draw this mesh.
  const bool buffers = d.e && d.e->has_buffer_objects && d.n_sets == 0 && !d.attributes && !select && !d.soft;
  JIX_DS_CRAYONS *vertex_seq = d.vertex_colors ? &d.vertex_seq : nullptr;
  JIX_DS_CRAYONS *part_seq = d.part_colors ? &d.part_seq : nullptr;
  if (ctx->style == 2) {
    // Flat shading with vertex colours or facet normals needs one value per polygon, which
    // draw_filled supplies. If the buffer call returns 0, control falls through to draw_filled, so
    // the mesh is still drawn.
    if (buffers && (ctx->shading != 0 || (!d.vertex_colors && !c->facet_normals)) && ctx->quality == 2) {
      gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      if (!d.vertex_colors && ctx->alpha != 1.0f) d.context_color();
      if (JIX_GLDrawPolygonBuffers(ctx, c, vertex_seq, part_seq, action, errstate)) return;
    }
    draw_filled(d);
  } else {
    const bool solid = (ctx->line_style & 0xFFFF) == 0xFFFF;
    if (jix::gl::draw_lines(d, buffers && solid, action, errstate)) return;
  }
  end_state(ctx);
}

}  // extern "C"
