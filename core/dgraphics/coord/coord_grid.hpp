// Gridded data for CONTOUR, SURFACE and SHADE_SURF: the check of the Z [, X,
// Y] arguments into one grid record, the conversion of a fractional grid
// position to data (and device) coordinates, the valid range of Z, and the
// data-to-device matrix of a 3-D plot.
//
// The axes these functions read are the attribute record's (the plot
// state's working copies of !X, !Y, !Z), never the system variables.
#pragma once

#include "jix_export.h"

// A grid of values Z with optional coordinate arrays X and Y. Index 0 is Z,
// 1 is X, 2 is Y throughout.
typedef struct {
  JIX_LONG nx, ny;    /* dimensions of Z (irregular: nx the point count, ny unset) */
  void *data[3];      /* the values, float or double by precision; null when absent */
  JIX_LONG precision; /* 0 float, 1 double */
  JIX_LONG ndims[3];  /* dimension counts, leading 1s not counted; 0 when absent */
  JIX_VPTR var[3];    /* the variables data[] addresses */
  JIX_VPTR temp[3];   /* converted copies made here (the caller frees them), or null */
  double matrix[16];  /* data-to-device matrix M (rows of four), with a 3-D transform */
  /* SHADE_SURF: the device's visible size over the image reduction, and the
     reduction (device units per image pixel, 1 unless pixels are reduced). */
  JIX_LONG image_scale[2];
  JIX_LONG reduce;
} JIX_GR_GRID;

extern "C" {

// Checks Z [, X, Y] (argc 1 or 3; 3 for an irregular grid) and fills grid:
// Z two-dimensional with both dimensions above 1 (-180), or any array when
// irregular; X and Y vectors or arrays matching Z (-475); each converted to
// DOUBLE when precision is 1, else to FLOAT. A wrong count raises -108, an
// argument that is not an array -199. On an error the copies made so far
// are freed.
void JIX_GrGridArgs(int argc, JIX_VPTR *argv, JIX_GR_GRID *grid, int irregular, int precision);

// Grid position in = (x index, y index, z, w) to data coordinates through X
// and Y (linear interpolation between neighbouring values; no array leaves
// the index), in out's form of the grid's precision. With to_device the
// point goes on to device coordinates: logarithmic axes take log10 (the axis
// start for a value that has none), then the grid's matrix when attr has a
// transform (-561 for a zero perspective divisor), else the axis scaling
// and the device's visible size. A grid with nx and ny both 0 copies in.
void JIX_GrGridToData(const JIX_GR_GRID *grid, const double in[4], JIX_GR_POINT *out, const JIX_GR_ATTR *attr,
                      int to_device);

// *min and *max point at the smallest and largest valid element of the
// FLOAT or DOUBLE z: finite and within MIN_VALUE and MAX_VALUE of the plot
// state when those were given; the first of equal values. With no valid
// element both point at the first one, and when that is not finite (no
// range can be made) -472 is raised.
void JIX_GrGridZMinMax(JIX_VPTR z, void **min, void **max);

// With a transform in attr, grid's matrix becomes the transform with the
// working axis scaling folded in, and rows 0 and 1 scaled by the device's
// visible size: data (after the logarithm of a log axis) straight to device.
// Without one nothing changes.
void JIX_GrGridMatrix(const JIX_GR_ATTR *attr, JIX_GR_GRID *grid);

// The three axes of a gridded plot. Mode 0 sets them up (as
// jix::grid_setup_axes, building grid's matrix) and draws them; 1 sets up
// without drawing; 2 only draws the axes already set up; 3 sets up the Z
// axis alone without drawing. Drawing puts X at the bottom and Y on the
// left, with box their opposite axes (unless STYLE bit 8), and Z at the
// vertical edge ZAXIS chose at the set-up (1 to 4 the edges 4 to 7, else
// edge 6), each with all its label levels; an axis with STYLE bit 4 is
// not drawn.
void JIX_GrSetupAxes3(JIX_GR_GRID *grid, int box, const JIX_GR_ATTR *attr, int mode);

}  // extern "C"

namespace jix {

// Sets up the axes of a gridded plot without drawing them (X, Y and Z, or
// with z_only Z alone), then builds grid's matrix with attr. An axis whose
// working RANGE has equal ends takes its data range from its argument (Z
// through JIX_GrGridZMinMax, widened to the SKIRT value when given), equal
// ends then 1 apart; without the argument 0 .. n - 1 (0 .. n with LEGO).
// Each axis is then scaled for its first label level (a TICKUNITS word that
// does not parse is reported, -124, and taken as no unit); ISOTROPIC
// equalises X and Y. A negative ZAXIS marks the Z axis as not drawn; its
// value also chooses the edge JIX_GrSetupAxes3 draws the Z axis at.
void grid_setup_axes(JIX_GR_GRID *grid, const JIX_GR_ATTR *attr, bool z_only);

}  // namespace jix
