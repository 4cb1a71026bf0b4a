// Stroked lines: polylines turned into ribbons of polygons of an exact
// width in window pixels, with mitred or bevelled joins and square ends,
// mapped back into object space; and the 1 x 16 texture of a line pattern.
// Both builders are the ones the software renderer uses (compiled into
// this plug-in from the same source): only how the result is drawn
// differs.
#include "gl_device.hpp"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"

extern "C" {

JIX_DS_POLYGON_DESC *JIX_GLStrokeLines(JIX_DS_POLYGON_DESC *out, const void *vertices, JIX_LONG vertex_count,
                                       const JIX_LONG *connectivity, JIX_LONG connectivity_length, JIX_LONG strip,
                                       JIX_LONG coords_per_vertex, float line_width, const JIX_LONG *polyline_parts,
                                       JIX_LONG hide_count, const UCHAR *hide_flags,
                                       const JIX_GR_COLOR *vertex_colors, const JIX_GR_COLOR *part_colors,
                                       const JIX_GR_COLOR *extra_vertex_colors, int smooth, JIX_GR_COLOR *out_colors,
                                       const double *modelview, const double *projection, const int *viewport,
                                       JIX_LONG stipple, double stipple_scale, int action, JIX_ERRSTATE *errstate,
                                       const void *extra_vertices, JIX_LONG n_extra_vertices, int doubles) {
  return JIX_MesaStrokeLines(out, vertices, vertex_count, extra_vertices, extra_vertices ? n_extra_vertices : 0,
                             connectivity, connectivity_length, strip, doubles ? 1 : 0, coords_per_vertex,
                             line_width, polyline_parts, hide_count, hide_flags, vertex_colors, part_colors,
                             extra_vertex_colors, smooth, out_colors, modelview, projection, viewport, stipple,
                             stipple_scale, action, errstate);
}

void *JIX_GLMakeLineStyleTexture(JIX_LONG pattern, int action, JIX_DS_CONTEXT *ctx, JIX_ERRSTATE *errstate) {
  return JIX_MesaStrokeStyleTexture(ctx, pattern, action, errstate);
}

}  // extern "C"
