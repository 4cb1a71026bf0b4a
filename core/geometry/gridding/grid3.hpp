// GRID3: interpolation of scattered data F(x, y, z) by the modified quadratic
// Shepard method. Every node gets a quadratic fitted by weighted least
// squares to its nearest neighbours; the interpolant is the average of the
// nodal quadratics weighted by ((R - d) / (R d))^2 within each node's radius
// of influence R. Neighbours are found through a uniform cell grid.
//
// The kernels work in float, take every argument by address and index nodes
// and cells from 1. CELLHEAD holds NR^3 cell heads (i fastest), CELLNEXT the
// next node of each node's cell (the last node points to itself; a negative
// entry marks a node).
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

// Builds the cells, the radii RSQ (squared) and the nine coefficients per
// node in A (9N). IER 0; 1 NQ < 9, NW < 1, NR < 1 or max(NQ, NW) >
// min(40, N - 1); 2 duplicate nodes; 3 ill-conditioned or coplanar nodes.
void JIX_Grid3Fit(const int32_t *n, const float *x, const float *y, const float *z, const float *f,
                  const int32_t *nq, const int32_t *nw, const int32_t *nr, int32_t *cellhead, int32_t *cellnext,
                  float *minima, float *widths, float *rmax, float *rsq, float *a, const float *dtol, int32_t *ier);

// The interpolant at (PX, PY, PZ): 0 where no node's radius reaches.
float JIX_Grid3Eval(const float *px, const float *py, const float *pz, const int32_t *n, const float *x,
                    const float *y, const float *z, const float *f, const int32_t *nr, const int32_t *cellhead,
                    const int32_t *cellnext, const float *minima, const float *widths, const float *rmax,
                    const float *rsq, const float *a);

// The cell grid over the bounding box of the nodes. IER 1 when N < 2 or
// NR < 1, 2 when the box is flat in some dimension.
void JIX_Grid3Cells(const int32_t *n, const float *x, const float *y, const float *z, const int32_t *nr,
                    int32_t *cellhead, int32_t *cellnext, float *minima, float *widths, int32_t *ier);

// The nearest unmarked node to P (marked on return) and its squared
// distance; NP = 0 and DSQ = 0 when every node is marked.
void JIX_Grid3Nearest(const float *px, const float *py, const float *pz, const float *x, const float *y,
                      const float *z, const int32_t *nr, const int32_t *cellhead, int32_t *cellnext,
                      const float *minima, const float *widths, int32_t *np, float *dsq);

// One weighted equation of node K's fit from node I, into ROW (10 floats).
void JIX_Grid3Row(const float *xk, const float *yk, const float *zk, const float *fk, const float *xi,
                  const float *yi, const float *zi, const float *fi, const float *s1, const float *s2,
                  const float *r, float *row);

// Plane rotation: construction from (A, B) and application to n pairs.
void JIX_Grid3Givens(float *a, float *b, float *c, float *s);
void JIX_Grid3Rotate(const int32_t *n, const float *c, const float *s, float *x, float *y);

// GRID3(X, Y, Z, F [, XOUT, YOUT, ZOUT]) -> float array.
JIX_VPTR fn_grid3(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
