// Vectors, polygons and coordinate conversion: the worker behind PLOTS,
// POLYFILL and CONVERT_COORD (and the region drawing routines), line drawing,
// the software polygon fill and its span writer, and ERASE.
#pragma once

#include <functional>
#include <vector>

#include "jix_export.h"

extern "C" {

// The shared worker: argc/argv/argk of the routine and its keyword mask
// (PLOTS 0x1, CONVERT_COORD 0x8, POLYFILL 0x10, DRAW_ROI 0x20, LABEL_PLOTS
// 0x40). The result of CONVERT_COORD, null for the others.
JIX_VPTR JIX_GrPlotsCommon(int argc, JIX_VPTR *argv, char *argk, int mask);

// Draws the segment from - to, both in coordinate system `code` with the
// given precision: on a map axis in data coordinates through the map
// drawing; otherwise converted to integer device, clipped to attr's box and
// handed to the device draw slot (-538 when it has none). A point that does
// not convert draws nothing.
void JIX_GrDrawLine(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, int code, int precision);

// JIX_PolyfillSoftware, the software polygon fill, is exported: see
// export/jix_graphics.h.

// The T3D, NOCLIP and CLIP keywords, and COLOR, applied to the module's
// attribute record.
void JIX_GrKeywordT3DClip(void);
void JIX_GrColorKeyword(void);

// Collects the coordinate arguments: each argument converted to `types[i]`
// into conv[i] (the argument itself when it has the type; the caller frees
// the others); strides, data and is_array have one entry per coordinate x,
// y, z (data null for a missing z): an array gives stride 1, a scalar
// stride 0. One argument must be a [2, n] or [3, n] array (-546), its
// coordinates interleaved. Returns the point count: the smallest element
// count of the arrays, 1 when all are scalars.
int JIX_GrCoordArgs(int argc, JIX_VPTR *argv, const int *types, JIX_VPTR *conv, int *strides, void **data,
                    int *is_array);

// Draws one plotting symbol at `point` (in coordinate system `code`, with
// the precision): psym 1 to 8, size in normal x units, attr the drawing
// attributes; matrix (or null) maps symbol units through
// (x m[0] + y m[4], x m[1] + y m[5]) first. |psym| above 8 raises -545.
void JIX_PlotSymbol(JIX_GR_POINT *point, int psym, double size, int code, int precision, JIX_GR_ATTR *attr,
                    const double *matrix);

}  // extern "C"

namespace jix {

// How far the shape of symbol psym reaches from its point, in symbol units
// (1 for the built-in shapes, the user symbol's largest coordinate, 0 for
// none or one out of range).
double gr_symbol_reach(JIX_LONG psym);

}  // namespace jix

namespace jix {

// A PSYM that names a symbol (or none): -8 .. 8. Compared as it is, since
// the magnitude of the most negative LONG does not fit a LONG.
inline bool gr_psym_known(JIX_LONG psym) { return psym >= -8 && psym <= 8; }

// Prepares the fill record of a software fill of the n integer vertices as
// the software polyfill does (plots.cpp), rotating line-fill vertices in
// place; sets the line spacing, false for a style that draws nothing.
bool gr_prepare_software_fill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly, int *spacing);
// The lines a software fill prepared so scans (in the frame of its turned
// vertices): a pattern's stop at the device's edges, vectors reach two
// device sizes beyond them (a pen device's joins and the lines drawn off the
// drawing area stay as they were); what lies further is never walked.
void gr_software_fill_rows(const JIX_GR_POLY_ATTR &poly, int64_t &low, int64_t &high);

// Fills a polygon of n vertices: vertex(i, point) gives vertex i in system
// `code` with the precision; each is converted to integer device (its z
// kept per vertex with keep_z, for depth devices; its 1/w with keep_inv_w,
// for pattern fills), the polygon is clipped to poly->attr's box when it has
// one, and fill is called when more than min_vertices remain. Up to 8
// vertices take no allocation.
void gr_fill_polygon(int n, const std::function<void(int, JIX_GR_POINT &)> &vertex, int code, int precision,
                     JIX_GR_POLY_ATTR *poly, JIX_D_POLYFILL fill, bool keep_z, bool keep_inv_w,
                     int min_vertices = 2);

// The z value of the plot state (plot.hpp): what 2-D PLOTS, POLYFILL and
// CONVERT_COORD input takes when no Z is given (0 until a plot sets it).
float &gr_plot_zvalue();

// The keywords of a text call (XYOUTS, mask 0x2) as read from the shared
// table, and the call's set-up: attr from !P with the text thickness,
// COLOR, T3D, NOCLIP and CLIP applied; colors (n_colors of them) the
// per-point colours of an array COLOR or null; args the positional
// arguments.
struct GrTextCall {
  float size;
  float charthick;
  JIX_LONG font;
  float orientation;
  float alignment;
  JIX_LONG text_axes;
  int coord;
  double z;
  JIX_VPTR width;
  JIX_GR_ATTR *attr;
  JIX_VPTR color;  // the COLOR variable, null when not given
  const JIX_LONG *colors;
  JIX_MEMINT n_colors;
  std::vector<JIX_VPTR> args;
};

// Arms the leave-graphics hook, makes sure of a window, reads the text
// keywords of the call and runs body with them; the keyword texts and the
// converted COLOR live until body returns.
void gr_text_call(int argc, JIX_VPTR *argv, char *argk, const std::function<void(GrTextCall &)> &body);

// A run of n vertices for the vector and polygon paths: x, y and z
// interleaved, stride values from one vertex to the next, doubles when
// precision is 1, else floats.
struct GrVertexRun {
  const void *data;
  int n;
  int stride;
  int precision;
};

// What JIX_GrPlotsCommon hands DRAW_ROI and LABEL_PLOTS (graphics_roi.cpp)
// once it has set the call up: the attribute record with COLOR, THICK,
// LINESTYLE, T3D and the clip applied, and the keywords they read.
struct GrPathCall {
  std::vector<JIX_VPTR> args;  // the positional arguments
  JIX_GR_ATTR *attr;
  int coord;  // input coordinate system
  bool map;   // data coordinates on a map projection
  JIX_LONG psym;
  bool psym_is_default;  // PSYM is !P.PSYM
  double symbol_size;    // in normal x units, from SYMSIZE, !P.SYMSIZE or 1
  // LABEL_PLOTS: the n points (doubles; xyz[2] null without a z argument),
  // the Z keyword, LABEL_DELTA and the LABEL_EXCESS variable (or null).
  const double *xyz[3];
  int strides[3];
  int n;
  double z;
  const double *label_delta;
  JIX_MEMINT n_label_delta;
  JIX_VPTR label_excess;
  // DRAW_ROI: the fill record of the call's fill keywords as POLYFILL makes
  // it, its data held until the call ends.
  JIX_GR_POLY_ATTR *poly;
  // The vector path over a run, a new line each time: symbol psym at every
  // point (none for 0), connecting vectors when lines is set; per-point
  // colours as PLOTS takes them.
  std::function<void(const GrVertexRun &, JIX_LONG psym, bool lines)> vectors;
  // The polygon path over a run, with fill as the fill function (at least 2
  // vertices, -472).
  std::function<void(const GrVertexRun &, JIX_D_POLYFILL fill)> polygon;
};

// DRAW_ROI and LABEL_PLOTS after the shared set-up (graphics_roi.cpp).
void gr_draw_roi(GrPathCall &call);
void gr_label_plots(GrPathCall &call);

// The routines.
void pro_plots(int argc, JIX_VPTR argv[], char *argk);
void pro_polyfill(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fun_convert_coord(int argc, JIX_VPTR argv[], char *argk);
void pro_erase(int argc, JIX_VPTR argv[], char *argk);
void pro_usersym(int argc, JIX_VPTR argv[], char *argk);
void pro_draw_roi(int argc, JIX_VPTR argv[], char *argk);
void pro_label_plots(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
