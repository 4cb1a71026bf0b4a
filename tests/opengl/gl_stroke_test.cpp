// Stroked lines: the ribbons the stroke builder makes, placed back into
// window pixels through gluProject with the matrices they were made for
// (an orthographic view where one object unit is one pixel), and the
// line-pattern texture.
// The driver's GL declarations come before GLU's.
#include "opengl/gl_egl_fixture.hpp"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kHalf = 2.0;  // width 4

// An orthographic view of 100 x 100 pixels, one unit a pixel.
const double kModelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double kProjection[16] = {0.02, 0, 0, 0, 0, 0.02, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
const int kViewport[4] = {0, 0, 100, 100};

struct Point {
  double x, y;
};

// The built mesh: each polygon's window points and texture t values.
struct Ribbons {
  std::vector<std::vector<Point>> polygons;
  std::vector<std::vector<double>> t;
};

Ribbons stroke(std::vector<float> xy, bool closed = false, std::vector<JIX_LONG> conn = {}) {
  JIX_DS_POLYGON_DESC out{};
  const JIX_LONG n = static_cast<JIX_LONG>(xy.size() / 2);
  JIX_GLStrokeLines(&out, xy.data(), n, conn.empty() ? nullptr : conn.data(),
                    conn.empty() ? (closed ? 1 : 0) : static_cast<JIX_LONG>(conn.size()), 1, 2, 2 * kHalf, nullptr,
                    0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, kModelview, kProjection, kViewport, 0, 1.0,
                    MSG_RET, nullptr, nullptr, 0, 0);
  Ribbons r;
  const auto *v = static_cast<const double *>(out.vertices);
  for (JIX_LONG pos = 0; pos < out.conn_length;) {
    const JIX_LONG k = out.conn[pos++];
    std::vector<Point> poly;
    std::vector<double> t;
    for (JIX_LONG i = 0; i < k; ++i, ++pos) {
      const JIX_LONG at = out.conn[pos];
      GLint vp[4] = {kViewport[0], kViewport[1], kViewport[2], kViewport[3]};
      double wx = 0, wy = 0, wz = 0;
      gluProject(v[3 * at], v[3 * at + 1], v[3 * at + 2], kModelview, kProjection, vp, &wx, &wy, &wz);
      poly.push_back({wx, wy});
      t.push_back(out.tex_coords[2 * at + 1]);
    }
    r.polygons.push_back(poly);
    r.t.push_back(t);
  }
  if (out.vertices) JIX_MemFree(out.vertices, "Stroked line vertices", MSG_RET);
  if (out.conn) JIX_MemFree(out.conn, "Stroked line indices", MSG_RET);
  if (out.tex_coords) JIX_MemFree(out.tex_coords, "Stroked line texture coordinates", MSG_RET);
  return r;
}

bool near(Point a, Point b, double tolerance = 1e-6) { return std::hypot(a.x - b.x, a.y - b.y) <= tolerance; }

class GlStroke : public jixtest::GlEglTest {};

TEST_F(GlStroke, ASegmentIsAQuadrilateralOfTheWidthWithSquareEnds) {
  const Ribbons r = stroke({10, 50, 60, 50});
  ASSERT_EQ(r.polygons.size(), 1u);
  ASSERT_EQ(r.polygons[0].size(), 4u);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (Point p : r.polygons[0]) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  EXPECT_NEAR(x0, 8.0, 1e-6);
  EXPECT_NEAR(x1, 62.0, 1e-6);
  EXPECT_NEAR(y0, 48.0, 1e-6);
  EXPECT_NEAR(y1, 52.0, 1e-6);
}

TEST_F(GlStroke, AStraightJointLeavesNoGapOrOverlap) {
  const Ribbons r = stroke({10, 50, 30, 50, 50, 50});
  ASSERT_EQ(r.polygons.size(), 2u);
  // The far end of the first and the start of the second: all at x 30.
  const std::vector<Point> &a = r.polygons[0], &b = r.polygons[1];
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 5u);
  for (size_t i = 2; i < 5; ++i) EXPECT_NEAR(a[i].x, 30.0, 1e-6) << i;
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(b[i].x, 30.0, 1e-6) << i;
  for (const Point &p : a) EXPECT_NEAR(std::fabs(p.y - 50.0), kHalf, 1e-6);
}

TEST_F(GlStroke, JointsAreMitredOrBevelled) {
  // A right angle: the mitre apex half a width beyond the joint along
  // both segments, at the outer corner.
  const Ribbons right = stroke({10, 10, 50, 10, 50, 50});
  ASSERT_EQ(right.polygons.size(), 2u);
  EXPECT_TRUE(near(right.polygons[0][3], {52, 8})) << right.polygons[0][3].x << "," << right.polygons[0][3].y;
  EXPECT_TRUE(near(right.polygons[1][1], {52, 8})) << right.polygons[1][1].x << "," << right.polygons[1][1].y;
  // A 10-degree hairpin: the apex is the short bevel point beside the
  // joint, not a mitre spike (half / tan 5 degrees, about 23 pixels).
  const double a = 10.0 * M_PI / 180.0;
  const Ribbons hairpin =
      stroke({10, 50, 60, 50, static_cast<float>(60 - 50 * std::cos(a)), static_cast<float>(50 + 50 * std::sin(a))});
  ASSERT_EQ(hairpin.polygons.size(), 2u);
  const Point apex = hairpin.polygons[0][3];
  EXPECT_LT(std::hypot(apex.x - 60, apex.y - 50), kHalf) << apex.x << "," << apex.y;
}

TEST_F(GlStroke, AClosedSquareIsJoinedAllRound) {
  const Ribbons r = stroke({10, 10, 50, 10, 50, 50, 10, 50}, true);
  ASSERT_EQ(r.polygons.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(r.polygons[k].size(), 6u) << k;  // three at each end: no square ends
    // The start's outer point carries the segment's distance.
    const double d = 40.0 * static_cast<double>(k);
    EXPECT_TRUE(std::any_of(r.t[k].begin(), r.t[k].begin() + 3, [&](double t) { return std::fabs(t - d) < 1e-4; }))
        << "segment " << k;
  }
}

TEST_F(GlStroke, RepeatedVerticesVanish) {
  const Ribbons r = stroke({10, 50, 30, 50, 30, 50, 50, 50});
  ASSERT_EQ(r.polygons.size(), 2u);
  EXPECT_EQ(r.polygons[0].size(), 5u);  // free start, joined end
  EXPECT_EQ(r.polygons[1].size(), 5u);  // joined start, free end
}

TEST_F(GlStroke, APatternBecomesOpaqueAndClearTexels) {
  JIX_WINDOW_CONTEXT *c = window(8, 8);
  auto *t = static_cast<JIX_GL_TEXTURE *>(JIX_GLMakeLineStyleTexture(0x00FF, MSG_RET, &c->ds, nullptr));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->image.width, 1);
  ASSERT_EQ(t->image.height, 16);
  const auto *texel = static_cast<const UCHAR *>(t->image.texels);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(texel[2 * i], 255) << i;
    EXPECT_EQ(texel[2 * i + 1], i < 8 ? 255 : 0) << i;
  }
  JIX_GLDestroyTexture(&c->ds, t, MSG_RET, nullptr);
}

}  // namespace
