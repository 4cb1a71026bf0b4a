// Kernels behind the region transforms and point containment: the rotation
// matrix of an axis and angle, the vector of one array or two or three
// scalars, the rotate, scale and translate loops per precision, the side of
// a point against an edge, the single-point classifier and the plane
// parallelism test.
#pragma once

#include "jix_export.h"

// Containment codes of a point against a region.
#define JIX_ROI_EXTERIOR 0
#define JIX_ROI_INTERIOR 1
#define JIX_ROI_EDGE 2
#define JIX_ROI_VERTEX 3

extern "C" {

// The 4x4 row-major rotation (right-handed about the axis, degrees) applied
// to row vectors: p' = p M. 0 when the angle or an axis component is not
// finite (reported with MSG_RET) or the axis is shorter than sqrt(1e-7)
// (silently).
int JIX_anRotationMatrix(const double axis[3], double angle, double m[16]);

// Reads a vector from one array of 2 or 3 elements or from 2 or 3 scalars; a
// missing z is default_z. Errors are raised with MSG_LONGJMP.
void JIX_anVectorFromArgs(int argc, JIX_VPTR *argv, double vec[3], double default_z);

// p' = (p - c) M + c, or p M without a centre, over count triples.
void JIX_anROIRotateFloat(float *v, JIX_MEMINT count, const double m[16], const double *center);
void JIX_anROIRotateDouble(double *v, JIX_MEMINT count, const double m[16], const double *center);
// p' = (p - c) S + c, or p S without a centre, coordinate by coordinate.
void JIX_anROIScaleFloat(float *v, JIX_MEMINT count, const double scale[3], const double *center);
void JIX_anROIScaleDouble(double *v, JIX_MEMINT count, const double scale[3], const double *center);
// p' = p + t.
void JIX_anROITranslateFloat(float *v, JIX_MEMINT count, const double t[3]);
void JIX_anROITranslateDouble(double *v, JIX_MEMINT count, const double t[3]);

// +1 when p lies to the right of the directed edge a->b seen from where n
// points, -1 to its left, 0 on the line through the edge.
int JIX_anPointEdgeSide(const double p[3], const double a[3], const double b[3], const double n[3]);

// The containment code of (x, y, z) against the closed polygon of count
// vertices lying in plane (fitted on the spot, not stored, when plane is
// null).
int JIX_anROIContainsPointFloat(double x, double y, double z, const float *v, JIX_MEMINT count, const double *plane);
int JIX_anROIContainsPointDouble(double x, double y, double z, const double *v, JIX_MEMINT count,
                                 const double *plane);

// 1 when the two normals are parallel (squared cross product below 1e-8).
int JIX_anPlanesParallel(const double n1[3], const double n2[3]);

}  // extern "C"
