// Text orientation: the rotation that turns the x and y axes onto a text's
// baseline and up direction, and a direction at right angles for labels
// that follow a line. Matrices are 4 x 4 doubles for row vectors: element
// (r, c) at 4r + c, points transform as p' = p M.
#pragma once

#include "jix_export.h"

extern "C" {

// A unit direction at right angles to dir in the x-y plane, chosen by dir's
// component of largest magnitude: x gives (0, 1, 0) when positive, else
// (0, -1, 0); y gives (-1, 0, 0) when positive, else (1, 0, 0); z gives
// (0, 1, 0). A zero direction gives (0, -1, 0).
void JIX_igPerpendicularDir(const float dir[3], float out[3]);

// The rotation that takes the x axis to the baseline and the y axis to the
// up direction (three floats each, or doubles when is_double is 1). The up
// direction is first made to stand at right angles to the baseline (with
// on_glass the z components are dropped first); coincident directions
// report -822 and give the identity.
void JIX_igTextOrientMatrix(const void *baseline, const void *updir, int is_double, int on_glass, double matrix[16]);

// The baseline and up direction made unit length and at right angles (the
// up direction keeps its part at right angles to the baseline); with
// on_glass the z components are dropped first. 1, or 0 after -822 (action
// MSG_RET) with the defaults (1, 0, 0) and (0, 1, 0) when they coincide.
int JIX_igTextBaselineUpdir(const void *baseline, const void *updir, int is_double, int on_glass,
                            double baseline_out[3], double updir_out[3]);

// The rotation by angle (radians) about the axis (x, y, z), a unit vector.
void JIX_igAxisAngleMatrix(double x, double y, double z, double angle, double matrix[16]);

// Entries of magnitude below the single-precision machine epsilon become 0.
void JIX_igMatrixSnapZeros(double matrix[16]);

// The safe length of a 3-vector: the sum of squares is scaled when it
// overflows; a length that still is not finite counts as 0.
double JIX_igSafeLength3(const double v[3]);

}  // extern "C"
