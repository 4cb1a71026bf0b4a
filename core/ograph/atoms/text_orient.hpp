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

}  // extern "C"
