// Light-source shading: the shading parameters (SET_SHADING keeps them,
// POLYSHADE and SHADE_SURF work on a fresh copy), the shade scale, polygon
// normals and the flat and Gouraud shades of a mesh; POLYSHADE; and the
// scan-line renderer that draws a shaded mesh into a BYTE image with hidden
// surfaces removed, without a depth buffer.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// Shading modes.
#define JIX_SHADE_MODE_FLAT 0
#define JIX_SHADE_MODE_GOURAUD 1
#define JIX_SHADE_MODE_VERTEX 2 /* the shades given per vertex (SHADES) */
#define JIX_SHADE_MODE_POLY 3   /* the shades given per polygon (POLY_SHADES) */
#define JIX_SHADE_MODE_UNSET 4  /* in the kept settings: SET_SHADING never called */

// The shading parameters.
typedef struct {
  int32_t mode;       // JIX_SHADE_*
  int32_t reject;     // nonzero: polygons facing away are not drawn
  int32_t mesh;       // nonzero: only the outlines of visible polygons
  int32_t values[2];  // first and last shade of the scale; equal: from the device
  int32_t top;        // the highest shade
  int32_t base;       // the shade of an unlit surface
  float range;        // shade increase from unlit to fully lit
  float light[3];     // unit vector towards the light, device coordinates
  float sight[3];     // the viewing direction
  JIX_LONG *shades;   // the shades in use (per polygon or per vertex)
} JIX_SHADING;

// The defaults, the settings kept by SET_SHADING, and the current record
// (jix::shade_current()).
extern const JIX_SHADING JIX_ShadingDefaults;
extern JIX_SHADING JIX_ShadingSettings;

// The current record becomes a copy of the settings, or of the defaults
// before the first SET_SHADING.
void JIX_ShadeParamsCurrent(void);
// Completes top (0: the device's colour count - 1, 254 when that is 1 or
// less or above 254), base and range of the current record.
void JIX_ShadeScaleSetup(void);
// The normal of the polygon of n vertices (float triples) listed by index,
// taken at its leftmost vertex, normalised; z scaled by the device's X_VSIZE
// when zscale is set. *degenerate is set when the normal is zero. 1 when the
// polygon is to be drawn, 0 when it is rejected (facing away with reject on,
// or no vertex left of x = 1e6: the outputs are then untouched).
int JIX_ShadePolygonNormal(const float *vertices, const JIX_LONG *index, JIX_LONG n, int zscale, float normal[3],
                           int *degenerate);
// Over the polygons of the connectivity list: the shades of the current
// record (one per polygon in flat mode, -1 for a rejected one; one per
// vertex in Gouraud mode) and, when visible is not null, 1 for each drawn
// polygon and 0 for each rejected one. The first degenerate polygon is
// reported (-548, MSG_RET).
void JIX_ShadeComputeShades(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons,
                            UCHAR *visible);

// Draws the polygons into image (size[0] x size[1] bytes, row 0 at the
// bottom) by the current record: the vertices are device coordinates, no y
// a whole number. Null on success, else the text of the failure (valid
// until the next failure).
const char *JIX_ShadeRender(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons,
                            const JIX_LONG64 size[2], UCHAR *image);

// One polygon of the renderer.
typedef struct JIX_SHADE_POLY {
  int32_t start;                   // its group in the connectivity list
  int32_t inside;                  // the scan-line walk is inside it
  int16_t first_line;              // lowest scan line; once its edges are built, the first they cover
  struct JIX_SHADE_POLY *next;     // in the bucket and sorted lists
  struct JIX_SHADE_NODE *node;     // its entry in the active polygon list
  struct JIX_SHADE_EDGE *waiting;  // its first edge on a line, waiting for a partner
  int16_t last_line;               // highest scan line of its edges
  int32_t rejected;
} JIX_SHADE_POLY;

// One polygon edge: its crossing of the current line and its values there.
typedef struct JIX_SHADE_EDGE {
  float x, dx;
  float shade, dshade;
  float z, dz;
  JIX_SHADE_POLY *poly;
  struct JIX_SHADE_EDGE *next;
  struct JIX_SHADE_EDGE *partner;  // the other end of the polygon's span on this line
  int16_t first_line, last_line;
} JIX_SHADE_EDGE;

// A polygon covering the current point of the walk.
typedef struct JIX_SHADE_NODE {
  struct JIX_SHADE_NODE *next, *prev;
  JIX_SHADE_EDGE *entry;  // the edge at which the walk entered it (its left edge)
  JIX_SHADE_POLY *poly;
} JIX_SHADE_NODE;

// The steps of JIX_ShadeRender, on the renderer's state of the call in
// progress. Checks the vertices of every polygon and fills the records and
// the picture's first and last line: 0, or 4 (vertex out of range).
int JIX_ShadeCheckPolygons(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons);
// The polygons not rejected, by increasing first line (within a line, the
// reverse of their order), through the bucket array.
JIX_SHADE_POLY *JIX_ShadeSortPolygons(JIX_SHADE_POLY *polys, JIX_LONG n, JIX_SHADE_POLY **buckets,
                                      JIX_LONG n_buckets);
// Builds the polygon's edges and files them by first line: 0, or 5 (no
// memory for edge nodes).
int JIX_ShadeBuildEdges(JIX_SHADE_POLY *poly, const JIX_LONG *index, JIX_LONG n, const float *vertices);
// The outline pixels of a span from xs to xe between the edges left and
// right on an image row: the whole span on the polygon's first and last
// line, else one run at each edge as long as its slope.
void JIX_ShadeMeshSpan(const JIX_SHADE_EDGE *left, const JIX_SHADE_EDGE *right, int xs, int xe, UCHAR *row,
                       int whole);

}  // extern "C"

namespace jix {

// The current shading record.
JIX_SHADING &shade_current();

// The routines.
void pro_set_shading(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fun_polyshade(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
