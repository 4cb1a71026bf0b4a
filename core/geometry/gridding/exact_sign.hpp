// Signs of small polynomials in point coordinates that are right for every
// input: the value is first computed in double precision with a bound on its
// rounding error, and only when the bound does not settle the sign is it
// computed again exactly, as a sum of doubles (an expansion) that no rounding
// touches. The exact path therefore costs little for points in general
// position and gives the true sign for nearly degenerate ones.
//
// The bounds are the first-order rounding error of each formula with room to
// spare (a generous bound only sends more cases to the exact path); values
// that overflow are judged as rounded.
#pragma once

#include <cmath>
#include <limits>

namespace jix::exact {

// Half a unit in the last place of 1.
inline constexpr double kEps = std::numeric_limits<double>::epsilon() / 2;

// The sign of v - t, where v is within err of the true value: +1 or -1 when
// that is certain, 0 when it is not.
inline int certain_sign(double v, double err, double t) {
  const double d = v - t;
  const double bound = err + 2 * kEps * (std::fabs(v) + std::fabs(t));
  return d > bound ? 1 : d < -bound ? -1 : 0;
}

// The exact paths; a rounded value that is not finite is judged as it is.
int orientation_exact(double ax, double ay, double bx, double by, double cx, double cy, double tol);
int angle_sum_exact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// Bounds on the rounding error of the turn and the angle-sum values below
// for any points of a set whose coordinates span at most w across and h up:
// tried before the bounds taken from the products themselves.
inline double turn_error_bound(double w, double h) { return 9 * kEps * w * h; }
inline double angle_sum_error_bound(double w, double h) {
  const double d = std::fmax(w, h);
  return 140 * kEps * (d * d) * (d * d);
}

// The turn of the triple a, b, c measured by
//   v = (ax - bx)(cy - by) - (cx - bx)(ay - by),
// taken exactly: +1 when v > tol, -1 when v < -tol, else 0. v > 0 means a
// lies right of the directed line b -> c. bound, when given, is the
// turn_error_bound of a set holding the three points.
[[gnu::always_inline]] inline int orientation(double ax, double ay, double bx, double by, double cx, double cy,
                                              double tol, double bound = std::numeric_limits<double>::infinity()) {
  const double t1 = (ax - bx) * (cy - by), t2 = (cx - bx) * (ay - by);
  const double v = t1 - t2;
  if (tol == 0) {
    if (v > bound) return 1;
    if (v < -bound) return -1;
  }
  const double err = 4 * kEps * (std::fabs(t1) + std::fabs(t2));
  if (tol == 0) {
    if (v > err) return 1;
    if (v < -err) return -1;
    return orientation_exact(ax, ay, bx, by, cx, cy, tol);
  }
  const int above = certain_sign(v, err, tol);
  if (above > 0) return 1;
  if (above < 0) {
    const int below = certain_sign(v, err, -tol);
    if (below != 0) return below < 0 ? -1 : 0;
  }
  return orientation_exact(ax, ay, bx, by, cx, cy, tol);
}

// The sign of
//   ((b - c) . (d - c)) cross(b - a, d - a) + cross(d - c, b - c) ((d - a) . (b - a)),
// taken exactly, with cross(u, v) = ux vy - uy vx: negative when the angles
// of the quadrilateral a, b, c, d at a and at c add up to more than a half
// turn. bound, when given, is the angle_sum_error_bound of a set holding
// the four points.
[[gnu::always_inline]] inline int angle_sum(double ax, double ay, double bx, double by, double cx, double cy,
                                            double dx, double dy,
                                            double bound = std::numeric_limits<double>::infinity()) {
  const double bcx = bx - cx, bcy = by - cy, dcx = dx - cx, dcy = dy - cy;
  const double bax = bx - ax, bay = by - ay, dax = dx - ax, day = dy - ay;
  const double dot_c = bcx * dcx + bcy * dcy, cross_a = bax * day - bay * dax;
  const double cross_c = dcx * bcy - dcy * bcx, dot_a = dax * bax + day * bay;
  const double v = dot_c * cross_a + cross_c * dot_a;
  if (v > bound) return 1;
  if (v < -bound) return -1;
  const double permanent =
      (std::fabs(bcx * dcx) + std::fabs(bcy * dcy)) * (std::fabs(bax * day) + std::fabs(bay * dax)) +
      (std::fabs(dcx * bcy) + std::fabs(dcy * bcx)) * (std::fabs(dax * bax) + std::fabs(day * bay));
  const double err = 16 * kEps * permanent;
  if (v > err) return 1;
  if (v < -err) return -1;
  return angle_sum_exact(ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace jix::exact
