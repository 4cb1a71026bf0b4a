// The state of one polygon draw, shared by its filled path and its point
// and line path.
#pragma once

#include <GL/gl.h>

#include "jix_export.h"

namespace jix::mesa {

struct PolygonDraw;
using PositionFn = void (*)(const PolygonDraw &d, JIX_LONG i);

struct PolygonDraw {
  JIX_DS_CONTEXT *ctx = nullptr;
  const JIX_MESA_POLYGON_CACHE *c = nullptr;
  bool indexed = false;      // colour model 1
  GLubyte alpha_byte = 255;  // the draw's alpha
  JIX_DS_CRAYONS seq{};      // the vertex or part colours, when there are any
  bool vertex_colors = false;
  bool part_colors = false;  // only when there are no vertex colours
  bool seq_alpha = false;    // the sequence's colours carry alpha
  UCHAR *lut = nullptr;      // planar lookup table for index colours
  JIX_LONG lut_n = 0;
  bool soft = false;        // software transform by the matrix manager
  bool normals_on = false;  // normals are sent
  bool tex_on = false;      // texture coordinates are sent
  double matrix[16] = {};
  double inverse[16] = {};
  PositionFn pos = nullptr;

  bool hidden(JIX_LONG number) const;
  void set_index(JIX_ULONG index) const;
  void set_rgb(JIX_ULONG rgb) const;
  void set_context_color() const;
  void set_seq_color(JIX_LONG at);
  void normal(const float *n) const;
  void facet(JIX_LONG number) const;
  // Vertex i: its colour and normal where asked, texture coordinates when
  // enabled, then its position.
  void emit(JIX_LONG i, bool with_color, bool with_normal);
};

// The point and line path (every style but 2).
void draw_outlines(PolygonDraw &d);

}  // namespace jix::mesa
