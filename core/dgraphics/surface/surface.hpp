// SURFACE and the body it shares with SHADE_SURF: the arguments and
// keywords, the default view of a surface plot, the drawing order from the
// nearest corner of the plot box, and the wire mesh drawn with hidden lines
// removed against two floating horizons.
#pragma once

#include "dgraphics/coord/coord_grid.hpp"
#include "jix_export.h"

// Cells of each horizon, whatever the device width.
#define JIX_SURFACE_HORIZON_CELLS 2048

// Bits of the plot state's surface_flags.
#define JIX_SURFACE_LOWER_ONLY 0x01
#define JIX_SURFACE_UPPER_ONLY 0x02
#define JIX_SURFACE_SAVE 0x04
#define JIX_SURFACE_HORIZONTAL 0x08
#define JIX_SURFACE_LEGO 0x10

extern "C" {

// The body of SURFACE (shade 0) and SHADE_SURF (shade 1), the flag set by
// the entry: plot set-up, keywords, the grid in double precision, layout,
// the default view unless T3D, the three axes, then the mesh (SURFACE) or
// the shading (SHADE_SURF), and the axis scaling written back. A transform
// that tilts data z out of the screen's vertical plane is reported (-561)
// and still used.
void JIX_SurfaceMain(int argc, JIX_VPTR *argv, char *argk);

// The default view into the working plot.T: rotated AZ degrees about the
// screen's vertical and AX about its horizontal (the working ax and az
// become radians), fitted to the plot region; with SAVE also into !P.T.
void JIX_SurfaceTransform(void);

// The drawing order of the grid, from the base corner of the plot box
// nearest the viewer: *inner the dimension each row runs along (0 x index,
// 1 y index), *outer_start the first index on the other dimension, *s0 and
// *s1 the steps (+1 or -1) of the x and y index. A corner with homogeneous
// weight 0 raises -561.
void JIX_SurfaceOrient(const JIX_GR_GRID *grid, int *inner, int *outer_start, int *s0, int *s1);

// Draws the SURFACE mesh of the grid (its matrix set up) with the working
// state: rows, columns, skirts or LEGO bars, hidden lines removed.
void JIX_SurfaceDrawMesh(JIX_GR_GRID *grid);

// Draws the parts of the device segment p1 - p2 (double points with
// precision 1, else float) that lie above the upper horizon or below the
// lower one, in colors[0] and colors[1]; with update the horizons are raised
// where it is drawn. cw is the device width of one horizon cell.
void JIX_SurfaceHorizonLine(const JIX_GR_POINT *p1, const JIX_GR_POINT *p2, int precision, float *upper,
                            float *lower, int cw, int update, const JIX_LONG colors[2]);

// ---- SHADE_SURF (surface_shade.cpp) ------------------------------------------------

// One grid point of a row: device x and y in image pixels (device units over
// the grid's reduction, held within the image), device z, and its shade.
typedef struct {
  float x, y, z, shade;
} JIX_SHADE_SURF_VERTEX;

// The normal of one cell (count 1 when valid, else 0), or the sum of the
// cell normals around one vertex (count the number added).
typedef struct {
  float n[3];
  float count;
} JIX_SHADE_SURF_NORMAL;

// The image a triangle is painted into: width x height pixels whose first
// is image pixel (x0, y0), and per column the lowest and highest row painted
// so far (rows nearer the viewer).
typedef struct {
  UCHAR *pixels;
  JIX_LONG width, height;
  JIX_LONG x0, y0;
  JIX_LONG *lowest, *highest;
} JIX_SHADE_SURF_IMAGE;

// Paints one triangle: into the image (software image), or through the
// device's polyfill slot (depth device; image is then not used).
typedef void (*JIX_SHADE_SURF_TRIANGLE)(const JIX_SHADE_SURF_VERTEX *a, const JIX_SHADE_SURF_VERTEX *b,
                                        const JIX_SHADE_SURF_VERTEX *c, JIX_SHADE_SURF_IMAGE *image);

// Shades the surface of the grid (its matrix set up by the axes) with the
// current shading settings: into an image shown with TV (and returned
// through IMAGE), or on a device that keeps depth as triangles with a grey
// per vertex. -538 on a device without a pixels slot; SHADES not an array
// -199, shorter than the grid -553; PIXELS below 1 on a device with
// scalable pixels -124.
void JIX_ShadeSurfDraw(JIX_GR_GRID *grid);

// The image rectangle in device units: lower-left corner and size, and the
// grid's image scale and reduction. A depth device takes its whole visible
// area; otherwise the projected data box held to the visible area (not on
// devices with scalable pixels, whose image is then reduced to at most
// PIXELS per side; the size is then in image pixels).
void JIX_ShadeSurfExtent(JIX_GR_GRID *grid, JIX_LONG corner[2], JIX_LONG size[2]);

// Row of n grid points at index pair index (the inner one, along dimension
// inner, runs 0 .. n - 1): valid[k] 1 for a finite value within MIN_VALUE
// and MAX_VALUE, whose vertex is the device point in image pixels held
// within bounds {x low, y low, x high, y high}, with the SHADES element as
// its shade when they were given; 0 and a zero vertex otherwise.
void JIX_ShadeSurfRow(JIX_SHADE_SURF_VERTEX *row, JIX_LONG n, const JIX_LONG index[2], int inner,
                      const JIX_GR_GRID *grid, const JIX_LONG bounds[4], UCHAR *valid);

// cells[k - 1], k = 1 .. n - 1: the normal of the cell between positions
// k - 1 and k of the rows near and far (x and y over the grid's image
// scale), from its valid corners when there are at least three and they are
// not degenerate; otherwise zero.
void JIX_ShadeSurfCellNormals(const JIX_SHADE_SURF_VERTEX *near_row, const JIX_SHADE_SURF_VERTEX *far_row,
                              JIX_LONG n, JIX_SHADE_SURF_NORMAL *cells, const JIX_GR_GRID *grid,
                              const UCHAR *near_valid, const UCHAR *far_valid);

// Adds cells[k - 1] into the sums k - 1 and k of both rows.
void JIX_ShadeSurfAccumNormals(const JIX_SHADE_SURF_NORMAL *cells, JIX_LONG n, JIX_SHADE_SURF_NORMAL *near_sums,
                               JIX_SHADE_SURF_NORMAL *far_sums);

// The shades of the row's vertices from their normal sums, the light and the
// depth cue (z + 0.5) / 1.5 on the current shade scale. A vertex without a
// normal (none of its cells valid) takes the base shade.
void JIX_ShadeSurfVertexShades(const JIX_SHADE_SURF_NORMAL *sums, JIX_SHADE_SURF_VERTEX *row, JIX_LONG n);

// One triangle into the image, column by column, Gouraud shaded, leaving
// the rows each column has painted (the nearer ones) as they are.
void JIX_ShadeSurfTriangle(const JIX_SHADE_SURF_VERTEX *a, const JIX_SHADE_SURF_VERTEX *b,
                           const JIX_SHADE_SURF_VERTEX *c, JIX_SHADE_SURF_IMAGE *image);

// One triangle through the current device's polyfill slot with per-vertex
// depths and greys (image is not used).
void JIX_ShadeSurfTriangleZ(const JIX_SHADE_SURF_VERTEX *a, const JIX_SHADE_SURF_VERTEX *b,
                            const JIX_SHADE_SURF_VERTEX *c, JIX_SHADE_SURF_IMAGE *image);

}  // extern "C"

namespace jix {

// The device width of one horizon cell for a visible width of x_vsize.
int surface_cell_width(JIX_LONG x_vsize);

// SURFACE, Z [, X, Y] and SHADE_SURF, Z [, X, Y].
void pro_surface(int argc, JIX_VPTR argv[], char *argk);
void pro_shade_surf(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
