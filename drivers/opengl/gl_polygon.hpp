// What the polygon cache, its buffer-object path and its immediate drawing
// share.
#pragma once

#include "gl_device.hpp"
#include "ograph/render/mesa_polygon.hpp"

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

// Frees the shared vertex-buffer records still listed (the context goes).
void free_vertex_buffers(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

}  // namespace jix::gl
