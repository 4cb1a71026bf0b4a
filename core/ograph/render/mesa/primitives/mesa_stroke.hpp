// Stroked and wide lines of the software renderer.
//
// Stroking turns the polylines of a polyline cache record into one polygon
// per segment: a ribbon of the line's width built in window coordinates
// (square caps at free ends, mitre or bevel joins, colours per end, texture
// coordinates along the line in pixels) and mapped back into the polyline's
// object coordinates, so that the ordinary polygon path draws it. The line
// style becomes a 1 x 16 texture; in vector output the dashes are cut into
// the geometry instead.
//
// The wide quadrilaterals are a polyline emitter: one quadrilateral of the
// line's width per segment, no joins or caps, points transformed here.
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

/* "stroke segment": one per segment while the generator runs, in one list
   in polyline order. */
typedef struct _jix_mesa_stroke_segment {
  JIX_LONG polyline_id;
  JIX_LONG start_vertex; /* at or above the vertex count: extra vertex data */
  JIX_LONG end_vertex;
  double start[3]; /* window x, y (pixels) and depth z */
  double end[3];
  struct _jix_mesa_stroke_segment *previous; /* join at the start, or null */
  struct _jix_mesa_stroke_segment *next;     /* join at the end, or null */
  struct _jix_mesa_stroke_segment *list_next;
  UCHAR start_color[4];
  UCHAR end_color[4];
  double length;      /* window length in x and y, pixels */
  double distance;    /* from the start of the strip to this start */
  double joint_angle; /* at the end joint, 0.001 ... pi */
  double frame[16];   /* local-to-object matrix */
  JIX_LONG turn;      /* 1: the strip turns left at the end joint */
  double start_vertices[3][3];
  double end_vertices[3][3];
  double start_tex[3][2];
  double end_tex[3][2];
  JIX_LONG start_edges[3];
  JIX_LONG end_edges[3];
  JIX_LONG start_count; /* 2 or 3 */
  JIX_LONG end_count;
} JIX_MESA_STROKE_SEGMENT;

/* Fills out (cleared first) with the stroked ribbons of the polylines and
   returns it. n_extra is the number of vertices in extra (0 when none);
   segments whose vertex numbers address neither array are skipped. The
   arrays of out are allocated here and are the caller's; stroke_colors
   receives the per-vertex colours (flag 0x4 set) when there are colours.
   When an allocation fails everything built is freed and out has no
   vertices. */
JIX_DS_POLYGON_DESC *JIX_MesaStrokeLines(JIX_DS_POLYGON_DESC *out, const void *vertices, JIX_LONG n_vertices,
                                         const void *extra, JIX_LONG n_extra, const JIX_LONG *conn,
                                         JIX_LONG conn_length, JIX_LONG strip, JIX_LONG is_double,
                                         JIX_LONG dimension, float line_width, const JIX_LONG *polyline_ids,
                                         JIX_LONG hide_count, const UCHAR *hide_flags,
                                         const JIX_GR_COLOR *vertex_colors, const JIX_GR_COLOR *polyline_colors,
                                         const JIX_GR_COLOR *extra_colors, int smooth, JIX_GR_COLOR *stroke_colors,
                                         const double *modelview, const double *projection, const int *viewport,
                                         JIX_LONG dash_style, double scale, int action, JIX_ERRSTATE *errstate);

/* The angle at B between A and C in x and y (pi: straight on). */
double JIX_MesaJoinAngle(const double *a, const double *b, const double *c);

/* The 1 x 16 luminance-alpha texture of a line style (0: solid), made by
   the table's CreateTexture slot; null when it cannot be made. */
void *JIX_MesaStrokeStyleTexture(JIX_DS_CONTEXT *ctx, JIX_LONG line_style, int action, JIX_ERRSTATE *errstate);

/* Test hook: the n-th allocation of the generator from now on fails
   (n >= 1); 0 turns the hook off. */
void JIX_MesaStrokeFailAllocation(int n);

JIX_END_DECLS

JIX_BEGIN_DECLS

/* Polyline emitter: each segment one quadrilateral of the line's width,
   points transformed here; no joins or caps. */
void JIX_MesaDrawWidePolyline(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache);
/* corners: the two eye-space end points (3 doubles each) and room for two
   more; replaced by the four corners p0 - o, p1 - o, p1 + o, p0 + o with
   o the half-thickness (dx, dy) turned across the segment, and sent. 0 and
   nothing sent when the ends coincide in x and y. */
int JIX_MesaWideLineQuad(double *corners, double dx, double dy);
/* As above with the start colour on the start corners and the end colour
   on the end corners (RGBA bytes). */
int JIX_MesaWideLineQuadColored(JIX_DS_CONTEXT *ctx, double *corners, double dx, double dy, const UCHAR *start_color,
                                const UCHAR *end_color);

JIX_END_DECLS
