// The exact paths of the signs, by floating-point expansions. An expansion is
// a sum of doubles whose components do not overlap (each one's lowest set
// bit lies above the highest of the next smaller one), kept smallest first
// with zeros dropped; its sign is the sign of its last component. Sums and
// products of doubles become expansions without error: a + b is s + e with
// s the rounded sum and e the exact remainder, a * b is p + e with e from a
// fused multiply-add. Adding a double to an expansion runs the double up
// through the components, leaving each remainder behind, which keeps the
// result non-overlapping; a product of two expansions adds every product of
// components. The sizes are fixed by the formulas, so nothing is allocated.
#include "geometry/gridding/exact_sign.hpp"

#include <cmath>

namespace jix::exact {
namespace {

// s + e == a + b exactly, s the rounded sum.
inline void two_sum(double a, double b, double &s, double &e) {
  s = a + b;
  const double bv = s - a, av = s - bv;
  e = (a - av) + (b - bv);
}

// At most N components.
template <int N> struct Expansion {
  double c[N];
  int n = 0;

  // Adds b; the caller's sizes leave room for one more component.
  void add(double b) {
    double q = b;
    int out = 0;
    for (int i = 0; i < n; ++i) {
      double s, e;
      two_sum(q, c[i], s, e);
      if (e != 0) c[out++] = e;
      q = s;
    }
    if (q != 0) c[out++] = q;
    n = out;
  }
  int sign() const { return n == 0 ? 0 : c[n - 1] > 0 ? 1 : -1; }
};

Expansion<2> difference(double a, double b) {
  Expansion<2> r;
  r.add(a);
  r.add(-b);
  return r;
}

// a + s b, s = 1 or -1.
template <int A, int B> Expansion<A + B> sum(const Expansion<A> &a, const Expansion<B> &b, double s) {
  Expansion<A + B> r;
  for (int i = 0; i < a.n; ++i) r.c[i] = a.c[i];
  r.n = a.n;
  for (int i = 0; i < b.n; ++i) r.add(s * b.c[i]);
  return r;
}

template <int A, int B> Expansion<2 * A * B> product(const Expansion<A> &a, const Expansion<B> &b) {
  Expansion<2 * A * B> r;
  for (int i = 0; i < a.n; ++i)
    for (int j = 0; j < b.n; ++j) {
      const double p = a.c[i] * b.c[j];
      r.add(std::fma(a.c[i], b.c[j], -p));
      r.add(p);
    }
  return r;
}

// The sign of e - t.
template <int N> int sign_minus(const Expansion<N> &e, double t) {
  Expansion<N + 1> r;
  for (int i = 0; i < e.n; ++i) r.c[i] = e.c[i];
  r.n = e.n;
  r.add(-t);
  return r.sign();
}

}  // namespace

int orientation_exact(double ax, double ay, double bx, double by, double cx, double cy, double tol) {
  const double rounded = (ax - bx) * (cy - by) - (cx - bx) * (ay - by);
  if (!std::isfinite(rounded)) return rounded > tol ? 1 : rounded < -tol ? -1 : 0;
  const auto v =
      sum(product(difference(ax, bx), difference(cy, by)), product(difference(cx, bx), difference(ay, by)), -1);
  if (sign_minus(v, tol) > 0) return 1;
  return sign_minus(v, -tol) < 0 ? -1 : 0;
}

int angle_sum_exact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  {
    const double bcx = bx - cx, bcy = by - cy, dcx = dx - cx, dcy = dy - cy;
    const double bax = bx - ax, bay = by - ay, dax = dx - ax, day = dy - ay;
    const double v = (bcx * dcx + bcy * dcy) * (bax * day - bay * dax) +
                     (dcx * bcy - dcy * bcx) * (dax * bax + day * bay);
    if (!std::isfinite(v)) return v > 0 ? 1 : v < 0 ? -1 : 0;
  }
  const Expansion<2> bcx = difference(bx, cx), bcy = difference(by, cy);
  const Expansion<2> dcx = difference(dx, cx), dcy = difference(dy, cy);
  const Expansion<2> bax = difference(bx, ax), bay = difference(by, ay);
  const Expansion<2> dax = difference(dx, ax), day = difference(dy, ay);
  const auto dot_c = sum(product(bcx, dcx), product(bcy, dcy), 1);
  const auto cross_a = sum(product(bax, day), product(bay, dax), -1);
  const auto cross_c = sum(product(dcx, bcy), product(dcy, bcx), -1);
  const auto dot_a = sum(product(dax, bax), product(day, bay), 1);
  return sum(product(dot_c, cross_a), product(cross_c, dot_a), 1).sign();
}

}  // namespace jix::exact
