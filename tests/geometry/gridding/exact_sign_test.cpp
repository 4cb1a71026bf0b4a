// The exact signs of the triangulation's turn and angle-sum tests against the
// same polynomials in 128-bit integers, on integer points placed where
// rounding decides the sign: triples in line or one unit of turn off it, and
// quadruples on one large circle or one unit off it. The rounded formulas
// get many of these wrong (counted, so that the cases stay hard); the exact
// ones never do, and agree with the rounded ones on points in general
// position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <utility>
#include <random>
#include <tuple>
#include <vector>

#include "geometry/gridding/exact_sign.hpp"

namespace {

using i128 = __int128;

int sign(i128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

struct P {
  int64_t x, y;
};

i128 turn(P a, P b, P c) { return i128(a.x - b.x) * (c.y - b.y) - i128(c.x - b.x) * (a.y - b.y); }

i128 angles(P a, P b, P c, P d) {
  const i128 bcx = b.x - c.x, bcy = b.y - c.y, dcx = d.x - c.x, dcy = d.y - c.y;
  const i128 bax = b.x - a.x, bay = b.y - a.y, dax = d.x - a.x, day = d.y - a.y;
  return (bcx * dcx + bcy * dcy) * (bax * day - bay * dax) + (dcx * bcy - dcy * bcx) * (dax * bax + day * bay);
}

double rounded_turn(P a, P b, P c) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
  return (ax - bx) * (cy - by) - (cx - bx) * (ay - by);
}

double rounded_angles(P a, P b, P c, P d) {
  const double bcx = double(b.x) - c.x, bcy = double(b.y) - c.y, dcx = double(d.x) - c.x, dcy = double(d.y) - c.y;
  const double bax = double(b.x) - a.x, bay = double(b.y) - a.y, dax = double(d.x) - a.x, day = double(d.y) - a.y;
  return (bcx * dcx + bcy * dcy) * (bax * day - bay * dax) + (dcx * bcy - dcy * bcx) * (dax * bax + day * bay);
}

int rounded_sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The spans of a set of points, for the bounds of the whole set.
std::pair<double, double> spans(std::initializer_list<P> ps) {
  int64_t x0 = ps.begin()->x, x1 = x0, y0 = ps.begin()->y, y1 = y0;
  for (const P &p : ps) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {double(x1 - x0), double(y1 - y0)};
}

// The sign without and with the bound of the three points' own set, which
// must agree.
int exact_turn(P a, P b, P c, double tol = 0) {
  const auto [w, h] = spans({a, b, c});
  const double at[6] = {double(a.x), double(a.y), double(b.x), double(b.y), double(c.x), double(c.y)};
  const int s = jix::exact::orientation(at[0], at[1], at[2], at[3], at[4], at[5], tol);
  EXPECT_EQ(
      jix::exact::orientation(at[0], at[1], at[2], at[3], at[4], at[5], tol, jix::exact::turn_error_bound(w, h)), s);
  return s;
}

int exact_angles(P a, P b, P c, P d) {
  const auto [w, h] = spans({a, b, c, d});
  const double at[8] = {double(a.x), double(a.y), double(b.x), double(b.y),
                        double(c.x), double(c.y), double(d.x), double(d.y)};
  const int s = jix::exact::angle_sum(at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]);
  EXPECT_EQ(jix::exact::angle_sum(at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7],
                                  jix::exact::angle_sum_error_bound(w, h)),
            s);
  return s;
}

// w with u.x w.y - u.y w.x = 1, for u.x and u.y without a common factor.
P unit_cross(P u) {
  // Extended Euclid on (u.x, u.y): s u.x + t u.y = 1, so w = (-t, s).
  int64_t r0 = u.x, r1 = u.y, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  while (r1 != 0) {
    const int64_t q = r0 / r1;
    std::tie(r0, r1) = std::pair{r1, r0 - q * r1};
    std::tie(s0, s1) = std::pair{s1, s0 - q * s1};
    std::tie(t0, t1) = std::pair{t1, t0 - q * t1};
  }
  if (r0 < 0) s0 = -s0, t0 = -t0;
  return {-t0, s0};
}

TEST(ExactSign, TurnsOfNearlyCollinearTriples) {
  // b, b + u and b + t u + e w with cross(u, w) = 1: in line for e = 0, one
  // unit of turn off it otherwise, the angle far below the rounding.
  std::mt19937_64 gen(141);
  std::uniform_int_distribution<int64_t> big(int64_t(1) << 38, int64_t(1) << 39),
      origin(-(int64_t(1) << 40), int64_t(1) << 40);
  std::uniform_int_distribution<int> t_of(-3, 3), e_of(-1, 1);
  int wrong = 0, zero = 0, tried = 0;
  while (tried < 20000) {
    const P u{big(gen), -big(gen)};
    if (std::gcd(u.x, u.y) != 1) continue;
    const P w = unit_cross(u);
    ASSERT_EQ(i128(u.x) * w.y - i128(u.y) * w.x, 1);
    const P b{origin(gen), origin(gen)};
    const int t = t_of(gen), e = e_of(gen);
    if (t == 0 && e == 0) continue;
    const P a{b.x + u.x, b.y + u.y}, c{b.x + t * u.x + e * w.x, b.y + t * u.y + e * w.y};
    for (const auto &[p, q, r] : {std::tuple{a, b, c}, std::tuple{c, a, b}, std::tuple{b, c, a}}) {
      const int want = sign(turn(p, q, r));
      ASSERT_EQ(exact_turn(p, q, r), want) << tried;
      wrong += rounded_sign(rounded_turn(p, q, r)) != want;
      zero += want == 0;
    }
    ++tried;
  }
  EXPECT_GT(wrong, 1000);  // the cases are hard for rounding
  EXPECT_GT(zero, 1000);   // and many are exactly in line
}

TEST(ExactSign, TurnsAgainstTheTolerance) {
  // v = 2 exactly for these three points, far from the origin.
  const int64_t o = int64_t(1) << 45;
  const P a{o + 2, o}, b{o, o}, c{o, o + 1};
  ASSERT_EQ(turn(a, b, c), 2);
  EXPECT_EQ(exact_turn(a, b, c, 0), 1);
  EXPECT_EQ(exact_turn(a, b, c, 1.999999), 1);
  EXPECT_EQ(exact_turn(a, b, c, 2), 0);
  EXPECT_EQ(exact_turn(c, b, a, 2), 0);
  EXPECT_EQ(exact_turn(c, b, a, 1.5), -1);
  EXPECT_EQ(exact_turn(a, b, c, 3), 0);
}

TEST(ExactSign, AngleSumsOfNearlyCocircularQuadruples) {
  // The integer points of the circle x^2 + y^2 = R^2, R = 5 5 13 17 29 37 41
  // (near 2^28, so that the products of two differences are rounded): the
  // products of one of g^2, |g|^2 or conj(g)^2 for each Gaussian prime g of
  // those factors, times the four units. Moved far from the origin; d on the
  // circle or one unit off it.
  const int64_t primes[7][2] = {{2, 1}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 1}, {5, 4}};
  std::vector<P> circle;
  for (int code = 0; code < 2187; ++code) {
    int64_t x = 1, y = 0;
    for (int j = 0, c = code; j < 7; ++j, c /= 3) {
      const int64_t gx = primes[j][0], gy = c % 3 == 1 ? 0 : c % 3 == 0 ? primes[j][1] : -primes[j][1];
      // g^2, or |g|^2 for the middle choice.
      const int64_t fx = c % 3 == 1 ? primes[j][0] * primes[j][0] + primes[j][1] * primes[j][1] : gx * gx - gy * gy;
      const int64_t fy = c % 3 == 1 ? 0 : 2 * gx * gy;
      std::tie(x, y) = std::pair{x * fx - y * fy, x * fy + y * fx};
    }
    for (int k = 0; k < 4; ++k) {
      circle.push_back({x, y});
      std::tie(x, y) = std::pair{-y, x};
    }
  }
  const int64_t r = 5 * 5 * 13 * 17 * 29 * 37 * 41;
  for (const P &p : circle) ASSERT_EQ(i128(p.x) * p.x + i128(p.y) * p.y, i128(r) * r);
  std::sort(circle.begin(), circle.end(),
            [](P u, P v) { return std::atan2(double(u.y), double(u.x)) < std::atan2(double(v.y), double(v.x)); });
  circle.erase(std::unique(circle.begin(), circle.end(), [](P u, P v) { return u.x == v.x && u.y == v.y; }),
               circle.end());
  ASSERT_GT(circle.size(), 2000u);
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<size_t> pick(0, circle.size() - 1);
  std::uniform_int_distribution<int64_t> shift(int64_t(1) << 28, int64_t(1) << 29), off(-1, 1);
  int wrong = 0, zero = 0;
  for (int k = 0; k < 20000; ++k) {
    size_t i[4];
    for (size_t &v : i) v = pick(gen);
    std::sort(std::begin(i), std::end(i));
    if (i[0] == i[1] || i[1] == i[2] || i[2] == i[3]) continue;
    const int64_t sx = shift(gen), sy = shift(gen);
    P q[4];
    for (int j = 0; j < 4; ++j) q[j] = {circle[i[j]].x + sx, circle[i[j]].y + sy};
    if (k % 3 == 0) {
      q[3].x += off(gen);
      q[3].y += off(gen);
    }
    // A convex quadrilateral, in both turning directions.
    const P a = q[k % 2 ? 3 : 0], b = q[k % 2 ? 2 : 1], c = q[k % 2 ? 1 : 2], d = q[k % 2 ? 0 : 3];
    const int want = sign(angles(a, b, c, d));
    ASSERT_EQ(exact_angles(a, b, c, d), want) << k;
    wrong += rounded_sign(rounded_angles(a, b, c, d)) != want;
    zero += want == 0;
  }
  EXPECT_GT(wrong, 1000);
  EXPECT_GT(zero, 1000);
}

// Points in [-10, 10]^2: the bounds of that square may be given.
TEST(ExactSign, GeneralPositionAgreesWithRounding) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int k = 0; k < 100000; ++k) {
    const double ax = u(gen), ay = u(gen), bx = u(gen), by = u(gen), cx = u(gen), cy = u(gen), dx = u(gen),
                 dy = u(gen);
    const double v = (ax - bx) * (cy - by) - (cx - bx) * (ay - by);
    if (std::fabs(v) > 1e-9) {
      ASSERT_EQ(jix::exact::orientation(ax, ay, bx, by, cx, cy, 0), rounded_sign(v));
      ASSERT_EQ(jix::exact::orientation(ax, ay, bx, by, cx, cy, 0, jix::exact::turn_error_bound(20, 20)),
                rounded_sign(v));
    }
    const double bcx = bx - cx, bcy = by - cy, dcx = dx - cx, dcy = dy - cy;
    const double bax = bx - ax, bay = by - ay, dax = dx - ax, day = dy - ay;
    const double w = (bcx * dcx + bcy * dcy) * (bax * day - bay * dax) +
                     (dcx * bcy - dcy * bcx) * (dax * bax + day * bay);
    if (std::fabs(w) > 1e-6) {
      ASSERT_EQ(jix::exact::angle_sum(ax, ay, bx, by, cx, cy, dx, dy), rounded_sign(w));
      ASSERT_EQ(jix::exact::angle_sum(ax, ay, bx, by, cx, cy, dx, dy, jix::exact::angle_sum_error_bound(20, 20)),
                rounded_sign(w));
    }
  }
}

}  // namespace
