// TRIGRID: values at scattered points gridded through a triangulation of
// them, linearly or with a smooth quintic per triangle (grid_quintic.cpp),
// or on the sphere from the structure TRIANGULATE makes with SPHERE.
//
// The pieces shared by the linear and the smooth fills: the grid, the value
// tests of MIN_VALUE and MAX_VALUE, and the scan conversion of one triangle
// into runs of grid points.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "jix_export.h"
#include "math/nr_driv.hpp"

namespace jix {

namespace grid {

// Whether a TRIGRID call is running (its working state is in use); a call
// made meanwhile is refused. The setter is for tests.
bool call_running();
void set_call_running(bool running);

// The grid being filled: bounds, spacing, scan tolerances and size, with
// the explicit column and row coordinates of XOUT and YOUT when given.
// Column j lies at x0 + j gsx (xout[j]), row i at y0 + i gsy (yout[i]);
// rows are stride elements apart in the result.
struct Grid {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double gsx = 0, gsy = 0, tx = 0, ty = 0;
  JIX_MEMINT nx = 0, ny = 0, stride = 0;
  const double *xout = nullptr, *yout = nullptr;

  double col_x(JIX_MEMINT j) const { return xout ? xout[j] : x0 + static_cast<double>(j) * gsx; }
  double row_y(JIX_MEMINT i) const { return yout ? yout[i] : y0 + static_cast<double>(i) * gsy; }
};

// MIN_VALUE and MAX_VALUE: a value above the maximum or below the minimum
// given is excluded (NaN passes).
struct ValueTests {
  bool min_given = false, max_given = false;
  double min = 0, max = 0;
  bool passes(double z) const { return !(max_given && z > max) && !(min_given && z < min); }
};

// The triangles of the d0 x d1 array of points of RECTANGULAR: two per
// cell, (p(c,r), p(c',r), p(c',r+1)) and (p(c,r), p(c',r+1), p(c,r+1)) with
// p(c, r) = c + r d0 and c' the next column, the last joined to the first
// with wrap. Returns their count; *out (scratch of t) holds 3 per triangle.
JIX_MEMINT rectangular_triangles(JIX_MEMINT d0, JIX_MEMINT d1, bool wrap, int32_t **out, nrdrv::Temps &t);

// Result elements: a real value, or the real and imaginary parts.
template <class T> void store(T &dst, double re, double = 0) { dst = static_cast<T>(re); }
template <class T> void store(std::complex<T> &dst, double re, double im = 0) {
  dst = std::complex<T>(static_cast<T>(re), static_cast<T>(im));
}

// The index range first..last of the entries of v[0..n-1] inside [lo, hi],
// v ascending or descending as its first two entries say (empty: first >
// last).
void coordinate_range(const double *v, JIX_MEMINT n, double lo, double hi, JIX_MEMINT &first, JIX_MEMINT &last);

// Calls run(row, first, last, y) for every run of grid points the triangle
// (px[k], py[k]) covers: rows by the tolerance ty, the x where the long edge
// and the short edge cross each row clamped into the triangle's x-extent,
// columns by the tolerance tx (exact comparisons with XOUT and YOUT). A
// triangle of zero area covers nothing.
template <class Run> void scan_triangle(const Grid &g, const double *px, const double *py, Run &&run) {
  const double cross = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
  if (cross == 0 || !std::isfinite(cross)) return;
  int lo = 0, mid = 1, hi = 2;
  if (py[mid] < py[lo]) std::swap(mid, lo);
  if (py[hi] < py[mid]) std::swap(hi, mid);
  if (py[mid] < py[lo]) std::swap(mid, lo);
  const double ylo = py[lo], ymid = py[mid], yhi = py[hi];
  const double xlo = std::min({px[0], px[1], px[2]}), xhi = std::max({px[0], px[1], px[2]});
  auto cross_at = [&](int a, int b, double y) { return px[a] + (y - py[a]) * (px[b] - px[a]) / (py[b] - py[a]); };

  // The covered columns of row i at y.
  auto row = [&](JIX_MEMINT i, double y) {
    double g0, h0;
    const int sa = ymid >= y ? lo : mid, sb = ymid >= y ? mid : hi;
    if (py[sa] == py[sb]) {
      g0 = px[sa];
      h0 = px[sb];
    } else {
      g0 = cross_at(lo, hi, y);
      h0 = cross_at(sa, sb, y);
    }
    g0 = std::clamp(g0, xlo, xhi);
    h0 = std::clamp(h0, xlo, xhi);
    if (g0 > h0) std::swap(g0, h0);
    g0 = std::max(g0, g.x0);
    h0 = std::min(h0, g.x1);
    if (g0 > h0) return;
    JIX_MEMINT first, last;
    if (g.xout) {
      coordinate_range(g.xout, g.nx, g0, h0, first, last);
    } else {
      first = static_cast<JIX_MEMINT>(std::min((g0 - g.x0) / g.gsx, 0x1p52));
      if (g0 > g.x0 + static_cast<double>(first) * g.gsx + g.tx) ++first;
      last = static_cast<JIX_MEMINT>(std::floor(std::min((h0 + g.tx - g.x0) / g.gsx, 0x1p52)));
      last = std::min(last, g.nx - 1);
    }
    if (first <= last) run(i, first, last, y);
  };

  if (g.yout) {
    JIX_MEMINT first, last;
    coordinate_range(g.yout, g.ny, std::max(ylo, g.y0), std::min(yhi, g.y1), first, last);
    for (JIX_MEMINT i = first; i <= last; ++i) row(i, g.yout[i]);
    return;
  }
  const double f = std::max(ylo, g.y0);
  const auto i0 = static_cast<JIX_MEMINT>(std::min((f - g.y0) / g.gsy, 0x1p52));
  const double u = g.y0 + static_cast<double>(i0) * g.gsy;
  if (yhi < u + g.gsy && f > u) return;
  const double top = std::floor(std::min((std::min(yhi, g.y1) + g.ty - g.y0) / g.gsy, 0x1p52));
  if (top < 0) return;
  const JIX_MEMINT last = std::min(static_cast<JIX_MEMINT>(top), g.ny - 1);
  for (JIX_MEMINT i = f > u + g.ty ? i0 + 1 : i0; i <= last; ++i) row(i, g.row_y(i));
}

// Fills every grid point the triangle covers with value(x, y), stored as T;
// x runs along a row from the run's first column by adding gsx (XOUT[j] with
// explicit coordinates).
template <class T, class Value>
void fill_triangle(const Grid &g, T *out, const double *px, const double *py, Value &&value) {
  scan_triangle(g, px, py, [&](JIX_MEMINT i, JIX_MEMINT first, JIX_MEMINT last, double y) {
    T *row = out + i * g.stride;
    double x = g.col_x(first);
    for (JIX_MEMINT j = first; j <= last; ++j) {
      if (g.xout) x = g.xout[j];
      store(row[j], value(x, y));
      x += g.gsx;
    }
  });
}

// ---- Smooth gridding (grid_quintic.cpp) ----

// The nodes of the smooth gridding: coordinates and values (widened from
// the result type), with the value tests.
struct Nodes {
  const double *x, *y, *z;
  JIX_MEMINT n;
  ValueTests tests;
};

// First and second partial derivatives per node.
struct Derivatives {
  double *zx, *zy, *zxx, *zyy, *zxy;
};

// Estimates the derivatives of the data at every node from its neighbours in
// the triangles (3 vertex indices each, already checked to lie in 0..n-1):
// the iterative weighted estimate, or the least-squares planes when it does
// not converge (or at once with least_squares). The arrays come from t and
// live as long as it does.
Derivatives estimate_derivatives(const Nodes &nodes, const int32_t *tri, JIX_MEMINT ntri, nrdrv::Temps &t,
                                 bool least_squares = false);

// The quintic of one triangle in the coordinates (u, v) of its affine map,
// origin at vertex 0, u toward vertex 1 and v toward vertex 2.
struct Quintic {
  double x0, y0, ap, bp, cp, dp;
  double p[6][6];  // p[i][j] multiplies u^i v^j, i + j <= 5
  // The value at (x, y), with (u, v) held to the triangle's edges as the
  // scan tolerance needs.
  double value(double x, double y) const;
};

// Builds the quintic of the triangle (x[k], y[k]) from the values z[k] and
// the derivatives pd[k] = {zx, zy, zxx, zxy, zyy}. False for a triangle of
// zero area.
bool make_quintic(const double *x, const double *y, const double *z, const double (*pd)[5], Quintic &q);

// Fills the grid with the quintic of every triangle whose vertices pass the
// value tests (T float or double).
template <class T>
void quintic_fill(const Grid &g, T *out, const Nodes &nodes, const Derivatives &d, const int32_t *tri,
                  JIX_MEMINT ntri);

// Extrapolates the surface outside the boundary polygon b[0..m-1] (node
// indices, counterclockwise, checked to lie in 0..n-1) over the rest of the
// grid rectangle.
template <class T>
void extrapolate(const Grid &g, T *out, const Nodes &nodes, const Derivatives &d, const int32_t *b, JIX_MEMINT m);

}  // namespace grid
}  // namespace jix
