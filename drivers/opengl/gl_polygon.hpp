// What the polygon cache, its buffer-object path and its immediate drawing
// share.
#pragma once

#include <cstring>

#include "gl_device.hpp"
#include "ograph/render/mesa/primitives/mesa_polygon.hpp"

namespace jix::gl {

// The connectivity walk and the index check are the software renderer's.
using jix::mesa::group_in_range;
using jix::mesa::next_group;

// The library index of colour index for the context's colour-index map;
// false when the map is too short for it (nothing is then issued).
inline bool mapped_index(const JIX_DS_CONTEXT *ctx, unsigned index, float *out) {
  if (!ctx->index_table) {
    *out = static_cast<float>(index);
    return true;
  }
  if (index >= static_cast<unsigned>(ctx->n_colors < 0 ? 0 : ctx->n_colors)) return false;
  *out = static_cast<float>(ctx->index_table[index]);
  return true;
}

// The alpha of colours issued without a fourth channel.
inline GLubyte alpha_byte(const JIX_DS_CONTEXT *ctx) {
  return static_cast<GLubyte>(static_cast<int>(ctx->alpha * 255.0f + 0.5f));
}

// Whether polygon ordinal is hidden; a short list's last flag holds for the
// polygons after it.
inline bool part_hidden(const JIX_GL_POLYGON_CACHE *c, JIX_LONG ordinal) {
  if (c->hide_count <= 0 || !c->hide) return false;
  return c->hide[ordinal < c->hide_count - 1 ? ordinal : c->hide_count - 1] != 0;
}

constexpr int kMaxTextureSets = 64;

// A named field of a structure node, or null.
inline const UCHAR *struct_field(JIX_HEAPVAR *node, int index) {
  if (!node || node->var.type != JIX_TYP_STRUCT) return nullptr;
  JIX_STRUCT_DEF *sdef = node->var.value.s.sdef;
  const JIX_MEMINT at = JIX_StructTagInfoByIndex(sdef, index, MSG_RET, nullptr);
  if (at < 0) return nullptr;
  return node->var.value.s.arr->data + at;
}

// Walks an atom's list of named arrays (structure nodes {next, name,
// value}, identifier 0 ends it; a missing node ends the walk) and calls
// visit(name, value identifier) until it answers false.
template <typename VISIT> void walk_named_list(JIX_HVID first, VISIT visit) {
  JIX_HVID link = first;
  for (int guard = 0; link && guard < 100000; ++guard) {
    JIX_HEAPVAR *node = JIX_HeapVarHashFind(link);
    const UCHAR *next = struct_field(node, 0), *name = struct_field(node, 1), *value = struct_field(node, 2);
    if (!next || !name || !value) return;
    JIX_HVID following = 0, value_id = 0;
    std::memcpy(&following, next, sizeof following);
    std::memcpy(&value_id, value, sizeof value_id);
    link = following;
    if (!visit(reinterpret_cast<const JIX_STRING *>(name), value_id)) return;
  }
}

struct TextureSet {
  GLenum unit;
  const float *coords;
};

// The values of one polygon draw (set up by JIX_GLDrawPolygon) and how it
// issues one vertex in immediate mode.
struct PolygonDraw {
  JIX_DS_CONTEXT *ctx = nullptr;
  const JIX_GL_POLYGON_CACHE *c = nullptr;
  const JIX_GL_EXTENSIONS *e = nullptr;
  bool indexed = false;
  GLubyte alpha = 255;
  JIX_DS_CRAYONS vertex_seq{}, part_seq{};
  bool vertex_colors = false, part_colors = false;
  bool soft = false;
  bool normal_call = false;
  bool texturing = false;
  bool attributes = false;  // the active program declares vertex attributes
  bool two_d_call = false;  // (x, y, 0) without the software transform
  double matrix[16] = {};
  double inverse[16] = {};
  TextureSet sets[kMaxTextureSets] = {};
  int n_sets = 0;

  void index(unsigned i) const {
    float mapped = 0;
    if (mapped_index(ctx, i, &mapped)) gl().Indexf(mapped);
  }
  void context_color() const { color_of(ctx->color); }
  // A colour of the context (the erase colour, say) with the alpha byte.
  void color_of(JIX_ULONG color) const {
    if (indexed)
      index(color & 0xFF);
    else
      gl().Color4ub(static_cast<GLubyte>(color & 0xFF), static_cast<GLubyte>((color >> 8) & 0xFF),
                    static_cast<GLubyte>((color >> 16) & 0xFF), alpha);
  }
  void crayon(JIX_DS_CRAYONS *seq, JIX_LONG at) const {
    UCHAR out[4] = {0, 0, 0, 255};
    JIX_DSGetCrayonAt(seq, out, at, 0);
    if (indexed)
      index(out[0]);
    else
      gl().Color4ub(out[0], out[1], out[2], seq->size == 4 ? out[3] : alpha);
  }
  void normal(const float *n) const {
    if (soft && (ctx->flags & JIX_DS_CTX_F_LIGHTING)) {
      float out[3];
      JIX_GLTransformNormal(inverse, out, n);
      gl().Normal3f(out[0], out[1], out[2]);
    } else {
      gl().Normal3f(n[0], n[1], n[2]);
    }
  }
  void facet(JIX_LONG ordinal) {
    if (normal_call && c->facet_normals) normal(c->facet_normals + 3 * ordinal);
  }
  void position(JIX_LONG i) const {
    if (c->vertex_type == 1) {
      const double *v = static_cast<const double *>(c->vertices) + static_cast<size_t>(c->dimension) * i;
      if (soft) {
        double out[3];
        if (c->dimension == 2)
          JIX_GLTransformPoint2d(matrix, out, v);
        else
          JIX_GLTransformPointd(matrix, out, v);
        gl().Vertex3d(out[0], out[1], out[2]);
      } else {
        gl().Vertex3d(v[0], v[1], c->dimension == 2 ? 0.0 : v[2]);
      }
    } else {
      const float *v = static_cast<const float *>(c->vertices) + static_cast<size_t>(c->dimension) * i;
      if (soft) {
        float out[3];
        if (c->dimension == 2)
          JIX_GLTransformPoint2f(matrix, out, v);
        else
          JIX_GLTransformPointf(matrix, out, v);
        gl().Vertex3f(out[0], out[1], out[2]);
      } else {
        gl().Vertex3f(v[0], v[1], c->dimension == 2 ? 0.0f : v[2]);
      }
    }
  }
  // Vertex i; colour and normal only in smooth drawing.
  void vertex(JIX_LONG i, bool smooth) {
    if (smooth && vertex_colors) crayon(&vertex_seq, i);
    if (smooth && normal_call && c->normals) normal(c->normals + 3 * i);
    if (texturing) gl().TexCoord2f(c->tex_coords[2 * i], c->tex_coords[2 * i + 1]);
    for (int k = 0; k < n_sets; ++k)
      if (e && e->glMultiTexCoord2fv) e->glMultiTexCoord2fv(sets[k].unit, sets[k].coords + 2 * i);
    if (attributes) JIX_GLSetShaderAttributes(ctx, i);
    position(i);
  }
};

// The point and line styles, with hidden-line removal (gl_lines.cpp).
// Returns true when the buffer-object path (tried first when buffers) drew
// the mesh.
bool draw_lines(PolygonDraw &d, bool buffers, int action, JIX_ERRSTATE *errstate);

// Drains the pending errors, so that one read afterwards is an upload's.
inline void drain_errors() {
  for (int i = 0; i < 64 && gl().GetError() != GL_NO_ERROR; ++i) {
  }
}
inline bool no_error() { return gl().GetError() == GL_NO_ERROR; }

// Issues the part colour of an index group (its key).
inline void set_group_color(JIX_DS_CONTEXT *ctx, const JIX_GL_POLY_GROUP *g, const JIX_DS_CRAYONS *part) {
  if (ctx->color_model == 1) {
    float index = 0;
    if (mapped_index(ctx, g->key[0], &index)) gl().Indexf(index);
    return;
  }
  gl().Color4ub(g->key[0], g->key[1], g->key[2], part->size == 4 ? g->key[3] : alpha_byte(ctx));
}

// Frees a cache's index groups and buffer objects (deleting names only with
// the context current, made current here when no draw holds it): the
// shared vertex buffer of key when built, then the names first and second.
void release_buffers(JIX_DS_CONTEXT *ctx, JIX_GL_POLY_GROUP **groups, bool built, JIX_LONG key, GLuint *first,
                     GLuint *second, int action, JIX_ERRSTATE *errstate);

// Frees the shared vertex-buffer records still listed (the context goes).
void free_vertex_buffers(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

}  // namespace jix::gl
