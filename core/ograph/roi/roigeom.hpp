// Geometry of regions of interest: area, centroid and perimeter per region
// type and precision, the best-fit plane of a vertex list with its 3x3
// symmetric eigen-solver, the rotation that turns a plane normal onto +z,
// and the ordering of region records by plane. All arithmetic is in double
// precision; float vertices are widened on reading. Nothing here keeps state.
#pragma once

#include "jix_export.h"

extern "C" {

// The class part of a JIXanROI instance, tag for tag in the order of the
// class structure (natural alignment).
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG flags;
  JIX_LONG nallocverts;
  JIX_LONG nusedverts;
  JIX_LONG blocksize;
  JIX_HVID data;
  JIX_LONG type;
  JIX_LONG precision;
  double plane[4];
  double xrange[2];
  double yrange[2];
  double zrange[2];
  JIX_LONG64 bottom;
} JIX_ANROI_INSTANCE;

// Measures n vertices (x, y, z triples) after the affine map m[12]
// (x' = m0 x + m1 y + m2 z + m9, and so on). area, centroid (three doubles)
// and perimeter may each be null when not wanted. Each returns 1.
int JIX_anROIGeomPointsFloat(const float *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                             double *perimeter);
int JIX_anROIGeomPointsDouble(const double *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                              double *perimeter);
int JIX_anROIGeomPathFloat(const float *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                           double *perimeter);
int JIX_anROIGeomPathDouble(const double *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                            double *perimeter);
// The closed polygon also takes the region's plane (a, b, c, d). When the
// map's linear part is the identity or a uniform positive scale the stored
// normal is used; otherwise the plane of the mapped vertices is fitted, so
// that AREA and CENTROID are always measured in the same plane. A null plane
// is fitted from the mapped vertices.
int JIX_anROIGeomPolygonFloat(const float *v, const double map[12], JIX_MEMINT n, const double plane[4],
                              double *area, double *centroid, double *perimeter);
int JIX_anROIGeomPolygonDouble(const double *v, const double map[12], JIX_MEMINT n, const double plane[4],
                               double *area, double *centroid, double *perimeter);

// The oriented best-fit plane (a, b, c, d) of n vertices: (a, b, c) is a unit
// normal such that the vertices wind counter-clockwise seen from where it
// points; fewer than three vertices give (0, 0, 1, 0).
void JIX_anROIFitPlaneFloat(const float *v, JIX_MEMINT n, double plane[4]);
void JIX_anROIFitPlaneDouble(const double *v, JIX_MEMINT n, double plane[4]);

// The rotation R (row-major 3x3) with R * normal along +z; the normal need
// not be of unit length.
void JIX_anPlaneRotation(const double normal[3], double r[9]);
// Transposes a row-major 3x3 matrix in place.
void JIX_anTranspose3(double m[9]);

// Symmetric eigen-solution of a 3x3 matrix a (row-major), in three steps:
// reduce to tridiagonal form (a is overwritten with the transform), QL with
// implicit shifts (v accumulates the eigenvectors in its columns), and sort
// the eigenvalues into decreasing order with their columns.
void JIX_anEigenTridiagonal3(double a[9], double d[3], double e[3]);
void JIX_anEigenQL(int size, double *d, double *e, double *v);
void JIX_anEigenSortDecreasing(int size, double *d, double *v);

// Sort comparison over an array of pointers to JIX_ANROI_INSTANCE records:
// decreasing d, then c, then b, then a; null pointers last.
int JIX_anCompareROIPlanes(const void *p, const void *q);

}  // extern "C"
