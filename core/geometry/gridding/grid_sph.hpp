// Delaunay triangulation of nodes on the unit sphere, point location in it,
// and a once continuously differentiable interpolant of data at its nodes.
//
// Calling style: every argument by address; node numbers are 1-based and so
// are the positions of the adjacency arrays (entry k of X is node k). No
// routine allocates.
//
// The triangulation is kept in two 32-bit arrays that are also handed to the
// user: IEND(k) is the position in IADJ of the last entry of node k's list
// (node k's list runs from IEND(k-1)+1, or 1, to IEND(k)); IADJ holds the
// lists back to back, capacity 6N. A list holds the node's neighbours
// counterclockwise as seen from outside the sphere; an interior node's list
// is a cycle, a boundary node's list starts with its successor on the
// boundary, ends with its predecessor and is closed by a 0.
#pragma once

#include <cmath>
#include <cstdint>

namespace jix {

// The plane rotation of the least-squares fits, in the precision of T (GRID3
// fits in float, the node gradients in double).
namespace gridding {

// Makes the rotation (C, S) that zeroes B against A; A becomes the length
// and B a code from which the rotation can be rebuilt.
// Square roots are taken in double whatever T is.
template <class T> T root(T v) { return static_cast<T>(std::sqrt(static_cast<double>(v))); }

template <class T> void givens(T *a, T *b, T *c, T *s) {
  const T aa = *a, bb = *b;
  if (std::fabs(aa) > std::fabs(bb)) {
    const T u = aa + aa, v = bb / u, r = root(static_cast<T>(0.25) + v * v) * u;
    *c = aa / r;
    *s = 2 * v * *c;
    *a = r;
    *b = *s;
  } else if (bb != 0) {
    const T u = bb + bb, v = aa / u, r = root(static_cast<T>(0.25) + v * v) * u;
    *s = bb / r;
    *c = 2 * v * *s;
    *a = r;
    *b = *c != 0 ? 1 / *c : 1;
  } else {
    *c = 1;
    *s = 0;
  }
}

// Applies the rotation to the n pairs (X(i), Y(i)).
template <class T> void rotate(int32_t n, T c, T s, T *x, T *y) {
  if (n <= 0 || (c == 1 && s == 0)) return;
  for (int32_t i = 0; i < n; ++i) {
    const T xi = x[i], yi = y[i];
    x[i] = c * xi + s * yi;
    y[i] = -s * xi + c * yi;
  }
}

}  // namespace gridding

// ---- Triangulation ----

// Builds the triangulation of nodes 1..N. IER 0 done; 1 N < 3; 2 nodes 1, 2
// and 3 on one great circle (arrays untouched in both failure cases).
void JIX_SphTriangulate(const int32_t *n, const double *x, const double *y, const double *z, int32_t *iadj,
                        int32_t *iend, int32_t *ier);

// Adds node K to the triangulation of nodes 1..K-1 and restores the Delaunay
// property around it. IER 0 done, 1 the located nodes are on one great circle
// (node K is not added). n is the node capacity (IADJ holds 6n entries).
void JIX_SphAddNode(const int32_t *k, const double *x, const double *y, const double *z, int32_t *iadj,
                    int32_t *iend, int32_t *ier, int32_t n);

// Locates the unit vector P starting from node NST. I3 != 0: P in triangle
// (I1, I2, I3) counterclockwise, B1..B3 its unnormalised barycentric
// coordinates. I3 = 0 and I1 != I2: P outside the region, I1 the rightmost and
// I2 the leftmost visible boundary node. I3 = 0 and I1 = I2 != 0: every
// boundary node is visible. I1 = 0: all nodes on one great circle.
void JIX_SphLocate(const int32_t *nst, const double *p, const double *x, const double *y, const double *z,
                   const int32_t *iadj, const int32_t *iend, double *b1, double *b2, double *b3, int32_t *i1,
                   int32_t *i2, int32_t *i3);

// Connects node K, inside counterclockwise triangle (I1, I2, I3), to its
// three vertices.
void JIX_SphAddInteriorNode(const int32_t *k, const int32_t *i1, const int32_t *i2, const int32_t *i3, int32_t *iadj,
                            int32_t *iend);

// Connects node K, outside the region, to the visible boundary nodes from I1
// (rightmost) to I2 (leftmost). Returns 0, or 1 when the lists are
// inconsistent or would pass 6n entries.
int JIX_SphAddBoundaryNode(const int32_t *k, const int32_t *i1, const int32_t *i2, int32_t *iadj, int32_t *iend,
                           int32_t n);

// Connects node K to every boundary node, starting at N0; afterwards the
// triangulation covers the sphere.
void JIX_SphCoverSphere(const int32_t *k, const int32_t *n0, int32_t *iadj, int32_t *iend);

// Nonzero when arc IO1-IO2 is to be replaced by arc IN1-K (IN1 strictly
// inside the circumcircle of triangle (K, IO1, IO2)).
int JIX_SphSwapTest(const int32_t *io1, const int32_t *io2, const int32_t *in1, const int32_t *k, const double *x,
                    const double *y, const double *z);

// Replaces arc NOUT1-NOUT2 by arc NIN1-NIN2; (NIN1, NOUT1, NOUT2) is
// counterclockwise.
void JIX_SphSwapArc(const int32_t *nin1, const int32_t *nin2, const int32_t *nout1, const int32_t *nout2,
                    int32_t *iadj, int32_t *iend);

// Position of B in V's list, searching backwards from IEND(V); 0 when the
// search passes position 1.
int32_t JIX_SphListIndex(const int32_t *v, const int32_t *b, const int32_t *iadj, const int32_t *iend);

// Moves entries first..last of IADJ by k places (k may be negative), in the
// direction that reads every entry before it is overwritten.
void JIX_SphShiftList(const int32_t *first, const int32_t *last, const int32_t *k, int32_t *iadj);

// ---- Gradients and interpolation ----

// Gradient at node K by a weighted least-squares quadratic over its nearest
// neighbours, into G (tangent at node K). IER >= 1: nodes in the fit; -1
// N < 7 or K outside 1..N; -2 ill-conditioned after stabilisation. G is
// written only on success.
void JIX_SphNodeGradient(const int32_t *n, const int32_t *k, const double *x, const double *y, const double *z,
                         const double *w, const int32_t *iadj, int32_t *iend, double *g, int32_t *ier);

// Value of the interpolant at latitude PLAT, longitude PLON (radians). IFLAG 1
// reads the node gradients from GRAD (3 per node), 0 estimates them. IST is
// the start node of the location, set to the first node found. IER 0 inside,
// 1 extrapolated, -1 bad arguments, -2 nodes on one great circle or a failed
// gradient, -3 boundary search went all the way around. PW is written only
// for IER 0 or 1.
void JIX_SphInterpolate(const int32_t *n, const double *plat, const double *plon, const double *x, const double *y,
                        const double *z, const double *w, const int32_t *iadj, int32_t *iend, const int32_t *iflag,
                        const double *grad, int32_t *ist, double *pw, int32_t *ier);

// Given NPTS(1..L-1), the nearest nodes to NPTS(1) in order, stores the L-th
// nearest in NPTS(L) and its distance measure -cos(arc) in DF. IER 1 when
// L < 2 (nothing done), else 0. Marks nodes by negating IEND entries and
// restores them before returning.
void JIX_SphNextNearest(const double *x, const double *y, const double *z, const int32_t *iadj, int32_t *iend,
                        const int32_t *l, int32_t *npts, double *df, int32_t *ier);

// Rotation taking node (XK, YK, ZK) to the north pole; applying it; turning
// the rotated tangent components back into a Cartesian gradient.
void JIX_SphRotation(const double *xk, const double *yk, const double *zk, double *cx, double *sx, double *cy,
                     double *sy);
void JIX_SphApplyRotation(const double *x, const double *y, const double *z, const double *cx, const double *sx,
                          const double *cy, const double *sy, double *xp, double *yp, double *zp);
void JIX_SphRotateBack(const double *g1p, const double *g2p, const double *cx, const double *sx, const double *cy,
                       const double *sy, double *g);

// One weighted equation of the gradient fit into ROW (6 doubles).
void JIX_SphGradientRow(const double *xp, const double *yp, const double *wi, const double *wk, const double *s1,
                        const double *s2, const double *wt, double *row);

// Plane rotation: construction from (A, B) and application to n pairs.
void JIX_SphGivens(double *a, double *b, double *c, double *s);
void JIX_SphRotatePair(const int32_t *n, const double *c, const double *s, double *x, double *y);

// Arc length between unit vectors P and Q.
double JIX_SphArcLength(const double *p, const double *q);

// Hermite interpolation at P on the arc P1-P2: value W, gradient G and the
// gradient component GN normal to the arc.
void JIX_SphArcInterpolate(const double *p, const double *p1, const double *p2, const double *w1, const double *w2,
                           const double *g1, const double *g2, double *w, double *g, double *gn);

// Side-vertex value at the point with normalised barycentric coordinates
// B1..B3 in triangle (V1, V2, V3).
void JIX_SphTriangleValue(const double *b1, const double *b2, const double *b3, const double *v1, const double *v2,
                          const double *v3, const double *w1, const double *w2, const double *w3, const double *g1,
                          const double *g2, const double *g3, double *pw);

}  // namespace jix
