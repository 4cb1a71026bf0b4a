// Polygon clipping: fixed cases with their exact results, the write-back over
// the caller's arrays or into new scratch arrays, interpolated vertex values,
// and the areas of random polygons cut to the box against
// clip_pol_reference.py (shapely).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "dgraphics/raster/clip_pol.hpp"
#include "jix_export.h"

namespace {

#include "dgraphics/raster/clip_pol_reference_table.inc"

using Point = std::pair<int32_t, int32_t>;

const int32_t kBox100[4] = {0, 0, 100, 100};

// The packed polygon array (x values, then y values) of points.
std::vector<int32_t> packed(const std::vector<Point> &points) {
  std::vector<int32_t> a(2 * points.size());
  for (size_t i = 0; i < points.size(); i++) {
    a[i] = points[i].first;
    a[points.size() + i] = points[i].second;
  }
  return a;
}

std::vector<Point> unpacked(const int32_t *a, int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; i++) points.emplace_back(a[i], a[n + i]);
  return points;
}

// One clip of a polygon: the result read from the caller's array or from the
// scratch slot, as the clip left it. Frees what it was given back.
struct Clipped {
  int n = 0;
  bool grew = false;
  std::vector<Point> points;
  std::vector<double> values;
};

Clipped clip(const std::vector<Point> &in, const int32_t *box) {
  std::vector<int32_t> a = packed(in);
  int n = static_cast<int>(in.size());
  JIX_VPTR slot = nullptr;
  JIX_GrClipPolygon(&n, &slot, a.data(), box);
  Clipped out;
  out.n = n;
  out.grew = slot != nullptr;
  out.points = unpacked(slot ? reinterpret_cast<int32_t *>(slot->value.arr->data) : a.data(), n);
  if (slot) JIX_Deltmp(slot);
  return out;
}

template <class T> Clipped clip_values(const std::vector<Point> &in, std::vector<T> values, const int32_t *box) {
  std::vector<int32_t> a = packed(in);
  int n = static_cast<int>(in.size());
  JIX_VPTR slot = nullptr, value_slot = nullptr;
  JIX_GrClipPolygonValues(&n, &slot, &value_slot, a.data(), values.data(), sizeof(T) == sizeof(double) ? 1 : 0, box);
  Clipped out;
  out.n = n;
  out.grew = slot != nullptr;
  EXPECT_EQ(slot != nullptr, value_slot != nullptr);
  out.points = unpacked(slot ? reinterpret_cast<int32_t *>(slot->value.arr->data) : a.data(), n);
  const T *v = value_slot ? reinterpret_cast<const T *>(value_slot->value.arr->data) : values.data();
  out.values.assign(v, v + n);
  if (slot) JIX_Deltmp(slot);
  if (value_slot) JIX_Deltmp(value_slot);
  return out;
}

double area(const std::vector<Point> &p) {
  double twice = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const Point &a = p[i], &b = p[(i + 1) % p.size()];
    twice += static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second;
  }
  return std::fabs(twice) / 2;
}

bool inside(const Point &p, const int32_t *box) {
  return p.first >= box[0] && p.first <= box[2] && p.second >= box[1] && p.second <= box[3];
}

TEST(ClipPolygon, FixedCases) {
  struct Case {
    const char *what;
    std::vector<Point> in;
    std::vector<Point> out;
  } cases[] = {
      {"triangle cut at both lower corners",
       {{-10, 50}, {50, -10}, {110, 50}},
       // 40 computed in single precision is 39.99998
       {{0, 39}, {39, 0}, {60, 0}, {100, 39}, {100, 50}, {0, 50}}},
      {"inside: unchanged, from its first vertex", {{10, 10}, {90, 20}, {50, 90}}, {{10, 10}, {90, 20}, {50, 90}}},
      {"edges and corners of the box are inside",
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
      {"a vertex on an edge stays and makes no crossing with its neighbours",
       {{-10, 40}, {0, 50}, {50, 50}},
       {{0, 50}, {50, 50}, {0, 41}}},
      {"larger than the box on all sides: its corners",
       {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}},
       {{100, 100}, {0, 100}, {0, 0}, {100, 0}}},
      {"a crossing at a fraction is truncated toward zero",
       {{-50, 0}, {50, 3}, {50, -50}},
       {{0, 1}, {50, 3}, {50, 0}, {0, 0}}},
  };
  for (const Case &c : cases) {
    Clipped got = clip(c.in, kBox100);
    EXPECT_EQ(got.points, c.out) << c.what;
    EXPECT_EQ(got.grew, c.out.size() > c.in.size()) << c.what;
  }
}

TEST(ClipPolygon, NothingLeftLeavesTheArrays) {
  const int32_t clear[4] = {100, 0, 0, 100};  // left and right exchanged: no point is inside both
  const std::vector<Point> polygons[] = {{{-30, 10}, {-5, 20}, {-20, 90}}, {{10, 10}, {90, 10}, {50, 90}}};
  const int32_t *boxes[] = {kBox100, clear};
  for (int k = 0; k < 2; k++) {
    std::vector<int32_t> a = packed(polygons[k]);
    const std::vector<int32_t> before = a;
    int n = 3;
    JIX_VPTR slot = nullptr;
    JIX_GrClipPolygon(&n, &slot, a.data(), boxes[k]);
    EXPECT_EQ(n, 0) << k;
    EXPECT_EQ(slot, nullptr) << k;
    EXPECT_EQ(a, before) << k;
  }
}

// A diamond whose four vertices stick out of the four sides grows to eight
// vertices: new arrays in the slots, the old temporary of the first freed.
TEST(ClipPolygon, GrowingResultGoesToNewScratch) {
  std::vector<int32_t> a = packed({{50, -20}, {120, 50}, {50, 120}, {-20, 50}});
  const std::vector<int32_t> before = a;
  int n = 4;
  JIX_VPTR slot = nullptr;
  JIX_GetScratch(&slot, 3, sizeof(int32_t));  // a caller's earlier result, freed by the clip
  JIX_GrClipPolygon(&n, &slot, a.data(), kBox100);
  ASSERT_EQ(n, 8);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->value.arr->n_elts * slot->value.arr->elt_len, JIX_MEMINT{16 * sizeof(int32_t)});
  EXPECT_EQ(a, before);
  std::vector<Point> got = unpacked(reinterpret_cast<int32_t *>(slot->value.arr->data), n);
  EXPECT_EQ(got,
            (std::vector<Point>{{70, 0}, {100, 30}, {100, 70}, {70, 100}, {30, 100}, {0, 70}, {0, 30}, {30, 0}}));
  JIX_Deltmp(slot);
}

// Values that are a linear function of the position stay so at the new
// vertices (to the truncation of the coordinates), in both precisions, and
// the kept vertices keep theirs exactly.
TEST(ClipPolygon, ValuesInterpolateAlongTheSide) {
  auto f = [](const Point &p) { return 0.25 * p.first + 2.0 * p.second + 7.0; };
  const std::vector<Point> polygons[] = {
      {{50, -20}, {120, 50}, {50, 120}, {-20, 50}},  // grows to 8
      {{-10, 50}, {50, -10}, {110, 50}},             // grows to 6
      {{-40, 30}, {60, 30}, {60, 60}},               // stays at 4 or fewer
  };
  for (const auto &poly : polygons) {
    std::vector<double> dv;
    std::vector<float> fv;
    for (const Point &p : poly) {
      dv.push_back(f(p));
      fv.push_back(static_cast<float>(f(p)));
    }
    Clipped plain = clip(poly, kBox100);
    Clipped d = clip_values(poly, dv, kBox100);
    Clipped s = clip_values(poly, fv, kBox100);
    ASSERT_EQ(d.n, plain.n);
    ASSERT_EQ(s.n, plain.n);
    EXPECT_EQ(d.grew, d.n > static_cast<int>(poly.size()));
    for (int i = 0; i < d.n; i++) {
      // the value variant places the crossing along the side, so a coordinate
      // can differ from the plain variant's by the truncation
      EXPECT_NEAR(d.points[i].first, plain.points[i].first, 1);
      EXPECT_NEAR(d.points[i].second, plain.points[i].second, 1);
      EXPECT_TRUE(inside(d.points[i], kBox100));
      EXPECT_NEAR(d.values[i], f(d.points[i]), 2.5) << i;
      EXPECT_NEAR(s.values[i], f(s.points[i]), 2.5) << i;
      if (std::find(poly.begin(), poly.end(), d.points[i]) != poly.end()) {
        EXPECT_EQ(d.values[i], f(d.points[i]));
      }
    }
  }
}

TEST(ClipPolygon, AreasAgainstReference) {
  for (const ClipCase &c : kClipCases) {
    std::vector<Point> in;
    for (int i = 0; i < c.n; i++) in.emplace_back(c.x[i], c.y[i]);
    Clipped got = clip(in, kClipBox);
    for (const Point &p : got.points) EXPECT_TRUE(inside(p, kClipBox)) << p.first << ", " << p.second;
    // each cut vertex moves by less than one unit along a side of the box
    EXPECT_NEAR(area(got.points), c.area, 1e5 * (1 + got.n)) << c.n;
    EXPECT_EQ(got.n == 0, c.area == 0.0) << c.n;
  }
}

}  // namespace
