// Vertex data of the object-graphics polygon, polyline and plot atoms: the
// arguments a program gives them turned into one FLOAT or DOUBLE array of two
// or three coordinates per vertex, with the range of each axis.
//
// A range is min[3] and max[3]: x, y and z. NaN coordinates never take part
// in a range (infinities do); an axis that no value reached reads 0.
#pragma once

#include "jix_export.h"

extern "C" {

// Precisions of JIX_GrVertexDataFromArgs.
#define JIX_GR_VERTEX_FLOAT 0
#define JIX_GR_VERTEX_DOUBLE 1

// The vertex array of argv[0 .. argc-1]:
//   one argument: an array whose first dimension is 2 or 3, copied (or
//     converted) into a new temporary of the same dimensions;
//   two or three arguments X, Y [, Z]: arrays of one element count n of any
//     numeric types, made into a new [argc, n] array whose vertex i is
//     (X[i], Y[i] [, Z[i]]).
// precision: JIX_GR_VERTEX_FLOAT or JIX_GR_VERTEX_DOUBLE. With
// reject_nonfinite set, any NaN or infinite coordinate fails the call. The z
// range of two-coordinate data is [0, 0].
//
// Returns the new temporary (the caller deletes it), or null. It never
// raises: on failure a message still pending in *errstate (when *error is
// set) is first printed as information, then the new message is recorded in
// *errstate without being printed and *error becomes 1. An argument count
// outside 1 to 3 returns null and records nothing. error and errstate must
// not be null.
JIX_VPTR JIX_GrVertexDataFromArgs(int argc, JIX_VPTR *argv, double min[3], double max[3], int precision,
                                  int reject_nonfinite, int *error, JIX_ERRSTATE *errstate);

// The [3, n] FLOAT vertex array of a plot of y (x null: against the index),
// stored as a new temporary into *result (the caller deletes it), its data
// into *vertices and n into *n_vertices. n is y's element count, or the
// smaller count of x and y. y values below min_value (when min_given) or
// above max_value (when max_given) become NaN. Every vertex has z = z, the
// z range is [z, z].
//
// Vertex i: (x[i] or i, y[i], z); without min_given and max_given, a vertex
// whose y is not finite takes x 0. polar: y[i] is an angle in radians and
// x[i] the radius; a finite angle gives (r cos a, r sin a, z), the products
// formed in the array's precision, any other (0, a, z).
//
// The y range takes the finite y values only, the x range every x value
// (the vertex values of the polar form).
//
// A non-array x or y raises -199, more than 2^31 - 1 vertices -220; failures
// to convert or allocate raise.
void JIX_GrPlotDataFloat(JIX_VPTR x, JIX_VPTR y, int polar, float z, float **vertices, int *n_vertices,
                         double min[3], double max[3], float min_value, int min_given, float max_value,
                         int max_given, JIX_VPTR *result);

// As JIX_GrPlotDataFloat in double precision: a DOUBLE [3, n] array.
void JIX_GrPlotDataDouble(JIX_VPTR x, JIX_VPTR y, int polar, double z, double **vertices, int *n_vertices,
                          double min[3], double max[3], double min_value, int min_given, double max_value,
                          int max_given, JIX_VPTR *result);

}  // extern "C"
