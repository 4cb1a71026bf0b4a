// SURFACE and the body it shares with SHADE_SURF: the arguments and
// keywords, the default view of a surface plot, the drawing order from the
// nearest corner of the plot box, and the wire mesh drawn with hidden lines
// removed against two floating horizons.
#pragma once

#include "dgraphics/coord_grid.hpp"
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

}  // extern "C"

namespace jix {

// The device width of one horizon cell for a visible width of x_vsize.
int surface_cell_width(JIX_LONG x_vsize);

// SURFACE, Z [, X, Y] and SHADE_SURF, Z [, X, Y].
void pro_surface(int argc, JIX_VPTR argv[], char *argk);
void pro_shade_surf(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
