// Polygon scan conversion: the spans of fixed polygons, line steps, both edge
// tables (under and from 16 vertices), and random polygons against the
// pixel maps of polyfill_reference.py (matplotlib, even-odd at pixel centres).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dgraphics/raster/polyfill.hpp"
#include "jix_export.h"
#include "support/call.hpp"

namespace {

#include "dgraphics/raster/polyfill_reference_table.inc"

struct Span {
  int left, right, y;
  bool operator==(const Span &) const = default;
};

void collect(int left, int right, int y, void *data) {
  static_cast<std::vector<Span> *>(data)->push_back({left, right, y});
}

std::vector<Span> spans_of(const std::vector<int32_t> &x, const std::vector<int32_t> &y, int step = 1) {
  std::vector<Span> spans;
  JIX_PolyfillScan(x.data(), y.data(), static_cast<int>(x.size()), step, collect, &spans);
  return spans;
}

// The polygon with every vertex repeated k times in place: the same shape,
// with enough vertices for the bucketed edge table.
std::pair<std::vector<int32_t>, std::vector<int32_t>> repeated(const std::vector<int32_t> &x,
                                                               const std::vector<int32_t> &y, int k) {
  std::vector<int32_t> rx, ry;
  for (size_t i = 0; i < x.size(); i++) {
    for (int j = 0; j < k; j++) {
      rx.push_back(x[i]);
      ry.push_back(y[i]);
    }
  }
  return {rx, ry};
}

TEST(PolyfillScan, FixedPolygons) {
  struct Case {
    const char *what;
    std::vector<int32_t> x, y;
    std::vector<Span> spans;
  } cases[] = {
      {"square: lines 0 to 3, x 0 to 3", {0, 4, 4, 0}, {0, 0, 4, 4}, {{0, 3, 0}, {0, 3, 1}, {0, 3, 2}, {0, 3, 3}}},
      {"triangle",
       {0, 10, 0},
       {0, 0, 10},
       {{0, 9, 0},
        {0, 8, 1},
        {0, 7, 2},
        {0, 6, 3},
        {0, 5, 4},
        {0, 4, 5},
        {0, 3, 6},
        {0, 2, 7},
        {0, 1, 8},
        {0, 0, 9}}},
      {"bow tie: two lobes, the crossing between them",
       {0, 6, 6, 0},
       {0, 4, 0, 4},
       {{0, 0, 0}, {5, 5, 0}, {0, 1, 1}, {4, 5, 1}, {0, 1, 2}, {4, 5, 2}, {0, 0, 3}, {5, 5, 3}}},
      {"collinear on one horizontal line: nothing", {0, 5, 9}, {3, 3, 3}, {}},
      {"a square at negative coordinates keeps the right edge out",
       {-4, 0, 0, -4},
       {-2, -2, 0, 0},
       {{-4, -1, -2}, {-4, -1, -1}}},
      {"clockwise and repeated vertices change nothing",
       {0, 0, 0, 4, 4, 4},
       {0, 4, 4, 4, 0, 0},
       {{0, 3, 0}, {0, 3, 1}, {0, 3, 2}, {0, 3, 3}}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(spans_of(c.x, c.y), c.spans) << c.what;
    auto [rx, ry] = repeated(c.x, c.y, 6);
    EXPECT_EQ(spans_of(rx, ry), c.spans) << c.what << " (bucketed)";
  }
}

TEST(PolyfillScan, LineStep) {
  const std::vector<int32_t> x = {-3, 3, 3, -3}, y = {-9, -9, 9, 9};
  for (int step : {-2, 0, 1, 4, 5}) {
    std::vector<Span> want;
    for (int line = -9; line < 9; line++) {
      if (step <= 1 || line % step == 0) want.push_back({-3, 2, line});
    }
    EXPECT_EQ(spans_of(x, y, step), want) << step;
    auto [rx, ry] = repeated(x, y, 4);
    EXPECT_EQ(spans_of(rx, ry, step), want) << step << " (bucketed)";
  }
}

TEST(PolyfillScan, WideSpansAndFarCoordinates) {
  EXPECT_EQ(spans_of({-1000000, 1000000, 1000000, -1000000}, {5, 5, 6, 6}),
            (std::vector<Span>{{-1000000, 999999, 5}}));
  const int32_t big = 2000000000;
  // crossings are single precision: at 2e9 the right edge's x - 0.5 rounds to the edge
  std::vector<Span> far = spans_of({-big, big, big, -big}, {-big, -big, -big + 2, -big + 2});
  ASSERT_EQ(far.size(), 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(far[i].y, -big + i);
    EXPECT_EQ(far[i].left, -big);
    EXPECT_GE(far[i].right, big - 1);
    EXPECT_LE(far[i].right, big);
  }
}

std::vector<Span> rows_of(const std::vector<int32_t> &x, const std::vector<int32_t> &y, int64_t low, int64_t high) {
  std::vector<Span> spans;
  jix::polyfill_scan_rows(x.data(), y.data(), static_cast<int>(x.size()), 1, low, high, collect, &spans);
  return spans;
}

// A window of lines gives the whole scan's spans on its lines and nothing
// else, with either edge table; edges that begin below it are moved onto
// its first line at once, so vertices two thousand million lines away
// cost nothing and cross it where they should.
TEST(PolyfillScan, AWindowOfLinesWalksOnlyItsLines) {
  const std::vector<std::pair<std::vector<int32_t>, std::vector<int32_t>>> polygons = {
      {{0, 10, 0}, {0, 0, 10}},
      {{0, 6, 6, 0}, {0, 4, 0, 4}},
      {{-3, 9, 9, -3}, {-9, -5, 9, 7}},
  };
  const std::pair<int64_t, int64_t> windows[] = {{-1, 2}, {1, 1}, {3, 100}, {-100, -9}, {5, 4}};
  for (const auto &[x, y] : polygons) {
    for (const auto &[low, high] : windows) {
      std::vector<Span> want;
      for (const Span &s : spans_of(x, y))
        if (s.y >= low && s.y <= high) want.push_back(s);
      EXPECT_EQ(rows_of(x, y, low, high), want) << x.size() << " vertices, lines " << low << " to " << high;
      auto [rx, ry] = repeated(x, y, 6);
      EXPECT_EQ(rows_of(rx, ry, low, high), want) << "bucketed, lines " << low << " to " << high;
    }
  }
  // x >= y below the diagonal of a triangle whose corners lie 1e9 away:
  // the left edge crosses line y at y exactly (the right one's 1e9 - 0.5 is
  // 1e9 in single precision).
  const std::vector<int32_t> fx = {-1000000000, 1000000000, 1000000000}, fy = {-1000000000, -1000000000, 1000000000};
  std::vector<Span> want;
  for (int line = 0; line < 10; line++) want.push_back({line, 1000000000, line});
  EXPECT_EQ(rows_of(fx, fy, 0, 9), want);
  auto [rx, ry] = repeated(fx, fy, 6);
  EXPECT_EQ(rows_of(rx, ry, 0, 9), want) << "bucketed";
}

TEST(PolyfillScan, TooFewVertices) {
  const int32_t x[] = {0, 5}, y[] = {0, 5};
  std::vector<Span> spans;
  EXPECT_EQ(jixtest::raised_code([&] { JIX_PolyfillScan(x, y, 2, 1, collect, &spans); }), JIX_M_POLYFILL_BADN);
  EXPECT_TRUE(spans.empty());
}

TEST(PolyfillScan, RandomPolygonsAgainstReference) {
  int compared = 0;
  for (const FillCase &c : kFillCases) {
    std::vector<int32_t> x(c.x, c.x + c.n), y(c.y, c.y + c.n);
    int32_t x0 = x[0], y0 = y[0];
    for (int i = 0; i < c.n; i++) {
      x0 = std::min(x0, x[i]);
      y0 = std::min(y0, y[i]);
    }
    std::set<std::pair<int, int>> filled, twice;
    int last_y = INT32_MIN;
    for (const Span &s : spans_of(x, y)) {
      EXPECT_GE(s.y, last_y) << "scan order";
      last_y = s.y;
      for (int px = s.left; px <= s.right; px++) {
        if (!filled.insert({px, s.y}).second) twice.insert({px, s.y});
      }
    }
    size_t inside_map = 0;
    for (int row = 0; c.map[row]; row++) {
      const std::string line = c.map[row];
      for (size_t col = 0; col < line.size(); col++) {
        int px = x0 + static_cast<int>(col), py = y0 + row;
        bool got = filled.count({px, py}) > 0;
        inside_map += got;
        // two pairs of crossings share a pixel only where sides cross at its centre
        if (twice.count({px, py})) {
          EXPECT_EQ(line[col], '?') << px << ", " << py;
        }
        if (line[col] == '?') continue;
        EXPECT_EQ(got, line[col] == '#') << "case with " << c.n << " vertices, pixel " << px << ", " << py;
        compared++;
      }
    }
    EXPECT_EQ(inside_map, filled.size()) << "a span left the bounding box";
  }
  EXPECT_GT(compared, 20000);
}

}  // namespace
