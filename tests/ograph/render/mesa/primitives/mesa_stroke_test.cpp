// Stroked lines: the ribbons, joins, caps, dashes and colours the stroke
// generator builds, the angle at a joint, the skipping of vertex numbers
// that address nothing, and the clean-up after a failed allocation.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"
#include "support/osmesa_context.hpp"

namespace {

#include "mesa_stroke_reference.inc"

constexpr double kPi = 3.14159265358979323846;

struct Pt {
  double x, y;
};

// A stroke of 2-D double points in an 800 x 800 window whose object
// coordinates are its pixels.
struct Stroke {
  std::vector<double> points;
  std::vector<double> extra;
  std::vector<JIX_LONG> conn;
  bool use_conn = false;
  JIX_LONG strip = 1;
  JIX_LONG conn_length = 0;
  float width = 4.0f;
  std::vector<JIX_LONG> ids;
  std::vector<UCHAR> hide;
  const JIX_GR_COLOR *vertex_colors = nullptr;
  const JIX_GR_COLOR *polyline_colors = nullptr;
  const JIX_GR_COLOR *extra_colors = nullptr;
  int smooth = 1;
  JIX_LONG dash = 0;
  double scale = 1.0;

  JIX_DS_POLYGON_DESC out{};
  JIX_GR_COLOR colors{};

  Stroke() = default;
  Stroke(const Stroke &) = delete;
  Stroke &operator=(const Stroke &) = delete;
  ~Stroke() { release(); }
  static void free_block(void *p) {
    if (p) JIX_MemFreeQuiet(p);
  }
  void release() {
    free_block(out.vertices);
    free_block(out.conn);
    free_block(out.tex_coords);
    if (out.vert_colors) free_block(colors.c.vector);
    std::memset(&out, 0, sizeof out);
    std::memset(&colors, 0, sizeof colors);
  }

  JIX_DS_POLYGON_DESC &run() {
    release();
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Orthographic 0..800 in x and y, -1..1 in depth.
    static const double ortho[16] = {2.0 / 800, 0, 0, 0, 0, 2.0 / 800, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    static const int viewport[4] = {0, 0, 800, 800};
    const auto nv = static_cast<JIX_LONG>(points.size() / 2);
    JIX_MesaStrokeLines(&out, points.data(), nv, extra.empty() ? nullptr : extra.data(),
                        static_cast<JIX_LONG>(extra.size() / 2), use_conn ? conn.data() : nullptr,
                        use_conn ? static_cast<JIX_LONG>(conn.size()) : conn_length, strip, 1, 2, width,
                        ids.empty() ? nullptr : ids.data(), static_cast<JIX_LONG>(hide.size()),
                        hide.empty() ? nullptr : hide.data(), vertex_colors, polyline_colors, extra_colors, smooth,
                        &colors, identity, ortho, viewport, dash, scale, MSG_RET, nullptr);
    return out;
  }

  // The polygons of the result, one vertex list each.
  std::vector<std::vector<Pt>> polygons() const {
    std::vector<std::vector<Pt>> result;
    const auto *v = static_cast<const double *>(out.vertices);
    for (JIX_LONG i = 0; i < out.conn_length;) {
      const JIX_LONG n = out.conn[i++];
      std::vector<Pt> poly;
      for (JIX_LONG k = 0; k < n; ++k, ++i) poly.push_back({v[3 * out.conn[i]], v[3 * out.conn[i] + 1]});
      result.push_back(poly);
    }
    return result;
  }
  // The texture coordinates of polygon p.
  std::vector<Pt> tex(size_t p) const {
    std::vector<Pt> result;
    size_t group = 0;
    for (JIX_LONG i = 0; i < out.conn_length; ++group) {
      const JIX_LONG n = out.conn[i++];
      for (JIX_LONG k = 0; k < n; ++k, ++i) {
        if (group == p) result.push_back({out.tex_coords[2 * out.conn[i]], out.tex_coords[2 * out.conn[i] + 1]});
      }
    }
    return result;
  }
};

double area(const std::vector<Pt> &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt &u = p[i], &w = p[(i + 1) % p.size()];
    a += u.x * w.y - w.x * u.y;
  }
  return a / 2;
}

struct Box {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
};
Box bounds(const std::vector<Pt> &p) {
  Box b;
  for (const Pt &q : p) {
    b.x0 = std::fmin(b.x0, q.x), b.x1 = std::fmax(b.x1, q.x);
    b.y0 = std::fmin(b.y0, q.y), b.y1 = std::fmax(b.y1, q.y);
  }
  return b;
}

bool has_point(const std::vector<Pt> &poly, double x, double y, double tol = 1e-6) {
  for (const Pt &q : poly)
    if (std::fabs(q.x - x) < tol && std::fabs(q.y - y) < tol) return true;
  return false;
}

#define EXPECT_BOX(b, X0, X1, Y0, Y1) \
  do { \
    EXPECT_NEAR((b).x0, X0, 1e-9); \
    EXPECT_NEAR((b).x1, X1, 1e-9); \
    EXPECT_NEAR((b).y0, Y0, 1e-9); \
    EXPECT_NEAR((b).y1, Y1, 1e-9); \
  } while (0)

TEST(MesaStroke, SingleSegmentHasSquareCapsAndPixelTexture) {
  Stroke s;
  s.points = {10, 10, 20, 10};
  s.run();
  ASSERT_EQ(s.out.n_vertices, 4);
  EXPECT_EQ(s.out.vertex_type, 1);
  EXPECT_EQ(s.out.dimension, 3);
  EXPECT_EQ(s.out.conn_length, 5);
  EXPECT_EQ(s.out.vert_colors, nullptr);
  const auto polys = s.polygons();
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_BOX(bounds(polys[0]), 8, 22, 8, 12);
  EXPECT_GT(area(polys[0]), 0.0);  // counter-clockwise: front facing
  EXPECT_NEAR(area(polys[0]), 14 * 4, 1e-9);
  const auto t = s.tex(0);
  Box tb = bounds(t);
  EXPECT_BOX(tb, -1, 1, 0, 14);
  const auto *v = static_cast<const double *>(s.out.vertices);
  for (JIX_LONG i = 0; i < s.out.n_vertices; ++i) EXPECT_NEAR(v[3 * i + 2], 0.0, 1e-9);
}

TEST(MesaStroke, JoinsMitreAboveAQuarterPiAndBevelBelow) {
  // A right angle: both ribbons share the mitre tip, the outer corner of
  // the square at the joint; nothing is capped there.
  Stroke s;
  s.points = {10, 10, 20, 10, 20, 20};
  s.run();
  auto polys = s.polygons();
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].size(), 5u);
  EXPECT_EQ(polys[1].size(), 5u);
  EXPECT_TRUE(has_point(polys[0], 22, 8));
  EXPECT_TRUE(has_point(polys[1], 22, 8));
  EXPECT_TRUE(has_point(polys[0], 18, 12));  // inner corner
  EXPECT_TRUE(has_point(polys[1], 18, 12));
  EXPECT_NEAR(area(polys[0]) + area(polys[1]), 14 * 4 + 10 * 4, 1e-9);
  // The second ribbon's t carries on from the first one's length (12).
  EXPECT_NEAR(bounds(s.tex(1)).y1, 12 + 12, 1e-4);

  // A 30-degree joint: a bevel point midway between the outer corners.
  const double c = std::cos(kPi / 6), sn = std::sin(kPi / 6);
  Stroke b;
  b.points = {10, 10, 20, 10, 20 - 10 * c, 10 - 10 * sn};
  b.run();
  polys = b.polygons();
  ASSERT_EQ(polys.size(), 2u);
  const double ax = 20, ay = 12;                   // outer corner at the end of the first
  const double bx = 20 + 2 * sn, by = 10 - 2 * c;  // outer corner at the start of the second
  EXPECT_TRUE(has_point(polys[0], ax, ay, 1e-5));
  EXPECT_TRUE(has_point(polys[1], bx, by, 1e-5));
  EXPECT_TRUE(has_point(polys[0], (ax + bx) / 2, (ay + by) / 2, 1e-5));
  EXPECT_TRUE(has_point(polys[1], (ax + bx) / 2, (ay + by) / 2, 1e-5));
}

TEST(MesaStroke, UTurnClampsInnerPointsToTheSegmentEnds) {
  Stroke s;
  s.points = {10, 10, 30, 10, 10, 10};
  s.run();
  const auto polys = s.polygons();
  ASSERT_EQ(polys.size(), 2u);
  // The first ribbon's inner end point falls back to its capped start
  // (x 8), the second's inner start point reaches its capped end (x 8).
  EXPECT_TRUE(has_point(polys[0], 8, 12, 1e-4) || has_point(polys[0], 8, 8, 1e-4));
  EXPECT_TRUE(has_point(polys[1], 8, 12, 1e-4) || has_point(polys[1], 8, 8, 1e-4));
  for (const auto &p : polys) {
    const Box b = bounds(p);
    EXPECT_GE(b.x0, 8 - 1e-4);
    EXPECT_LE(b.x1, 30 + 2e-3);  // the bevel hardly passes the joint
    EXPECT_GE(b.y0, 8 - 1e-9);
    EXPECT_LE(b.y1, 12 + 1e-9);
  }
}

TEST(MesaStroke, CoincidentPointsGiveNoSegmentAndTheirNeighboursJoin) {
  Stroke s;
  s.points = {10, 10, 20, 10, 20, 10, 20, 20};
  s.run();
  const auto polys = s.polygons();
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_TRUE(has_point(polys[0], 22, 8));
  EXPECT_TRUE(has_point(polys[1], 22, 8));
  // Coincident points at the end still leave the last segment its cap.
  Stroke e;
  e.points = {10, 10, 20, 10, 20, 10};
  e.run();
  const auto pe = e.polygons();
  ASSERT_EQ(pe.size(), 1u);
  EXPECT_BOX(bounds(pe[0]), 8, 22, 8, 12);
}

TEST(MesaStroke, ClosedPolylinesJoinAtTheClosingVertex) {
  const std::vector<double> square = {10, 10, 30, 10, 30, 30, 10, 30};
  for (int by_conn = 0; by_conn < 2; ++by_conn) {
    Stroke s;
    s.points = square;
    if (by_conn) {
      s.use_conn = true;
      s.conn = {5, 0, 1, 2, 3, 0};
    } else {
      s.conn_length = 1;  // without a list: 1 closes the strip
    }
    s.run();
    const auto polys = s.polygons();
    ASSERT_EQ(polys.size(), 4u) << by_conn;
    Box all;
    double total = 0;
    for (const auto &p : polys) {
      EXPECT_EQ(p.size(), 6u) << by_conn;
      const Box b = bounds(p);
      all.x0 = std::fmin(all.x0, b.x0), all.x1 = std::fmax(all.x1, b.x1);
      all.y0 = std::fmin(all.y0, b.y0), all.y1 = std::fmax(all.y1, b.y1);
      total += area(p);
    }
    EXPECT_BOX(all, 8, 32, 8, 32);
    EXPECT_NEAR(total, 24 * 24 - 16 * 16, 1e-6);
    EXPECT_NEAR(bounds(s.tex(0)).y0, -2.0, 1e-6);  // the mitre before the first, no cap
  }
}

TEST(MesaStroke, SeparateSegmentsAndIdsHideFlags) {
  Stroke s;
  s.points = {10, 10, 20, 10, 10, 30, 20, 30, 99, 99};
  s.strip = 0;  // pairs; the odd last vertex is ignored
  s.run();
  ASSERT_EQ(s.polygons().size(), 2u);

  struct Case {
    std::vector<JIX_LONG> ids;
    std::vector<UCHAR> hide;
    size_t polygons;
  };
  const Case cases[] = {
      {{}, {1, 0}, 1},       // ordinals 0, 1: the first hidden
      {{}, {0}, 2},          // ids past the flags use the last one
      {{}, {1, 1}, 0},       // all hidden: no vertices
      {{5, 0}, {0, 1}, 1},   // id 5 takes the last flag (hidden)
      {{-3, 1}, {1, 0}, 1},  // a negative id takes the first flag
  };
  for (const Case &c : cases) {
    Stroke h;
    h.points = {10, 10, 20, 10, 10, 30, 20, 30};
    h.use_conn = true;
    h.conn = {0, 2, 0, 1, 1, 3, 2, 2, 3, -1, 7};  // empty groups take no id
    h.ids = c.ids;
    h.hide = c.hide;
    h.run();
    EXPECT_EQ(h.polygons().size(), c.polygons);
    if (c.polygons == 0) {
      EXPECT_EQ(h.out.n_vertices, 0);
      EXPECT_EQ(h.out.vertices, nullptr);
      EXPECT_EQ(h.out.conn, nullptr);
    }
  }
}

TEST(MesaStroke, VertexNumbersThatAddressNothingAreSkipped) {
  Stroke s;
  s.points = {10, 10, 20, 10};
  s.use_conn = true;
  s.conn = {4, 0, 1, 5, -2};
  s.run();
  auto polys = s.polygons();
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_BOX(bounds(polys[0]), 8, 22, 8, 12);  // capped at both ends

  // Number 2 addresses the one extra vertex; 3 addresses nothing.
  Stroke e;
  e.points = {10, 10, 20, 10};
  e.extra = {20, 20};
  e.use_conn = true;
  e.conn = {4, 0, 1, 2, 3};
  e.run();
  polys = e.polygons();
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_TRUE(has_point(polys[1], 22, 22));  // capped end at the extra vertex
}

TEST(MesaStroke, DashesInVectorOutputRestartPerPolyline) {
  Stroke s;
  s.points = {0, 10, 100, 10, 0, 50, 100, 50};
  s.use_conn = true;
  s.conn = {2, 0, 1, 2, 2, 3};
  s.width = 2.0f;
  s.dash = 0x20F0F;
  s.scale = 1.0;
  s.run();
  const auto polys = s.polygons();
  // Each line runs from x -1 to 101 (caps of 1): on at -1 + 16 k for 8
  // pixels; the last dash is cut by the line's end.
  ASSERT_EQ(polys.size(), 14u);
  for (size_t i = 0; i < polys.size(); ++i) {
    const size_t k = i % 7;
    const Box b = bounds(polys[i]);
    EXPECT_EQ(polys[i].size(), 4u);
    EXPECT_NEAR(b.x0, -1.0 + 16.0 * k, 1e-9) << i;
    EXPECT_NEAR(b.x1, k == 6 ? 101.0 : 7.0 + 16.0 * k, 1e-9) << i;
    EXPECT_NEAR(b.y0, i < 7 ? 9.0 : 49.0, 1e-9);
  }
  // All ones is solid; so is no dash style.
  for (JIX_LONG style : {0L, 0x3FFFFL}) {
    Stroke solid;
    solid.points = {0, 10, 100, 10};
    solid.dash = style;
    solid.run();
    EXPECT_EQ(solid.polygons().size(), 1u) << style;
  }
  // A zero repeat counts as 1: runs of 4.
  Stroke r0;
  r0.points = {0, 10, 100, 10};
  r0.width = 2.0f;
  r0.dash = 0x0F0F;
  r0.run();
  const auto p0 = r0.polygons();
  ASSERT_GE(p0.size(), 2u);
  EXPECT_NEAR(bounds(p0[0]).x1, 3.0, 1e-9);
  EXPECT_NEAR(bounds(p0[1]).x0, 7.0, 1e-9);
}

TEST(MesaStroke, DashesSkipWholePeriodsOffTheScreen) {
  // A line that starts far to the left of the window: the part outside
  // the margin is not cut into dashes.
  Stroke s;
  s.points = {-100000, 10, 100, 10};
  s.width = 2.0f;
  s.dash = 0x10F0F;
  s.run();
  const auto polys = s.polygons();
  EXPECT_LT(polys.size(), 40u);
  ASSERT_FALSE(polys.empty());
  EXPECT_NEAR(bounds(polys.back()).x1, 101.0, 1e-6);
}

TEST(MesaStroke, ColoursFollowTheSmoothFlagAndTheirRecords) {
  UCHAR rgb[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  JIX_GR_COLOR vc{};
  vc.count = 3;
  vc.c.vector = rgb;
  UCHAR extra_rgb[] = {200, 201, 202};
  JIX_GR_COLOR ec{};
  ec.count = 1;
  ec.c.vector = extra_rgb;
  for (int smooth = 0; smooth < 2; ++smooth) {
    Stroke s;
    s.points = {10, 10, 20, 10, 30, 10};
    s.extra = {30, 30};
    s.use_conn = true;
    s.conn = {4, 0, 1, 2, 3};
    s.vertex_colors = &vc;
    s.extra_colors = &ec;
    s.smooth = smooth;
    s.run();
    ASSERT_EQ(s.out.vert_colors, &s.colors);
    EXPECT_EQ(s.colors.flags & JIX_GR_COLOR_F_TRANSIENT, JIX_GR_COLOR_F_TRANSIENT);
    EXPECT_EQ(s.colors.count, s.out.n_vertices);
    // Group g's start and end vertex numbers index the colours.
    const UCHAR *start0 = s.colors.c.vector + 3 * s.out.conn[1];
    const UCHAR *end2 = s.colors.c.vector + 3 * s.out.conn[s.out.conn_length - 1];
    EXPECT_EQ(start0[0], smooth ? 10 : 40);
    EXPECT_EQ(end2[0], 200);  // the extra vertex's colour
  }
  // Polyline colours by id, wrapping, four bytes with alpha.
  UCHAR rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
  JIX_GR_COLOR pc{};
  pc.flags = JIX_GR_COLOR_F_ALPHA;
  pc.count = 2;
  pc.c.vector = rgba;
  Stroke p;
  p.points = {10, 10, 20, 10, 10, 30, 20, 30};
  p.use_conn = true;
  p.conn = {2, 0, 1, 2, 2, 3};
  p.ids = {3, 4};
  p.polyline_colors = &pc;
  p.run();
  ASSERT_EQ(p.out.vert_colors, &p.colors);
  EXPECT_EQ(p.colors.flags, JIX_GR_COLOR_F_ALPHA | JIX_GR_COLOR_F_TRANSIENT);
  const UCHAR *first = p.colors.c.vector + 4 * p.out.conn[1];
  const UCHAR *second = p.colors.c.vector + 4 * p.out.conn[6];
  EXPECT_EQ(first[3], 8);   // id 3 -> colour 1
  EXPECT_EQ(second[3], 4);  // id 4 -> colour 0
}

TEST(MesaStroke, DashColoursAreInterpolatedAtTheCut) {
  UCHAR rgb[] = {0, 0, 0, 200, 100, 50};
  JIX_GR_COLOR vc{};
  vc.count = 2;
  vc.c.vector = rgb;
  Stroke s;
  s.points = {2, 10, 98, 10};  // with caps of 2: -0 .. 100 long
  s.vertex_colors = &vc;
  s.width = 4.0f;
  s.dash = 0x100FF;  // 8 on, 8 off, repeat 1
  s.run();
  const auto polys = s.polygons();
  ASSERT_GE(polys.size(), 2u);
  // The first dash ends at x 8, 8 % of the way: colour 16, 8, 4.
  const UCHAR *end0 = s.colors.c.vector + 3 * s.out.conn[4];
  EXPECT_EQ(end0[0], 16);
  EXPECT_EQ(end0[1], 8);
  EXPECT_EQ(end0[2], 4);
}

TEST(MesaStroke, RibbonAreaMatchesAMitredSquareCappedBuffer) {
  for (const RibbonCase &c : kRibbonCases) {
    Stroke s;
    s.points = c.points;
    s.width = static_cast<float>(2 * c.half);
    s.run();
    double total = 0;
    for (const auto &p : s.polygons()) total += area(p);
    EXPECT_NEAR(total, c.area, 1e-5 * c.area) << c.points.size();
  }
}

TEST(MesaStroke, FailedAllocationsLeaveNoVerticesAndNothingBehind) {
  UCHAR rgb[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  JIX_GR_COLOR vc{};
  vc.count = 4;
  vc.c.vector = rgb;
  int n = 1;
  for (;; ++n) {
    Stroke s;
    s.points = {10, 10, 60, 10, 60, 60, 10, 60};
    s.use_conn = true;
    s.conn = {5, 0, 1, 2, 3, 0};
    s.vertex_colors = &vc;
    s.width = 2.0f;
    s.dash = 0x10F0F;
    JIX_MesaStrokeFailAllocation(n);
    s.run();
    JIX_MesaStrokeFailAllocation(0);
    if (s.out.n_vertices > 0) break;
    EXPECT_EQ(s.out.vertices, nullptr) << n;
    EXPECT_EQ(s.out.conn, nullptr) << n;
    EXPECT_EQ(s.out.conn_length, 0) << n;
    EXPECT_EQ(s.out.tex_coords, nullptr) << n;
    EXPECT_EQ(s.out.vert_colors, nullptr) << n;
    ASSERT_LT(n, 10000);
  }
  EXPECT_GT(n, 20);  // segments, dash pieces and the four output arrays
}

TEST(MesaStroke, JoinAngle) {
  struct Case {
    double a[3], b[3], c[3], angle;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 5}, kPi},      // straight on; z plays no part
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, kPi / 2},  // right angle
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0.0},      // U-turn
      {{0, 0, 0}, {1, 0, 0}, {1 - std::cos(kPi / 6), -std::sin(kPi / 6), 0}, kPi / 6},
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, kPi},  // no direction: straight
  };
  for (const Case &c : cases) EXPECT_NEAR(JIX_MesaJoinAngle(c.a, c.b, c.c), c.angle, 1e-7);
}

// The texture slot of the style texture's tests: keeps what it is given and
// frees the texels as a texture record that took them over would.
struct TextureCall {
  std::vector<UCHAR> texels;
  std::vector<JIX_LONG> fields;
  int owned = -1;
  int options[4] = {};
  int calls = 0;
  bool fail = false;
  bool copy = false;
};
TextureCall texture_call;
char texture_record;

void *fake_create_texture(JIX_DS_CONTEXT *, void *desc, int *owned, int o1, int o2, int o3, int o4, int,
                          JIX_ERRSTATE *) {
  ++texture_call.calls;
  if (texture_call.fail) return nullptr;
  const auto *d = static_cast<const JIX_GR_TEXTURE *>(desc);
  const auto *data = static_cast<UCHAR *>(d->texels);
  texture_call.texels.assign(data, data + 32);
  texture_call.fields = {d->width, d->height, d->channels, d->row_length, d->interleave, d->format, d->type};
  texture_call.owned = *owned;
  const int o[4] = {o1, o2, o3, o4};
  std::memcpy(texture_call.options, o, sizeof o);
  if (texture_call.copy) {
    *owned = 1;  // a copy of its own: the caller keeps and frees the texels
  } else {
    JIX_MemFreeQuiet(d->texels);
    *owned = 0;  // taken over
  }
  return &texture_record;
}

TEST(MesaStroke, StyleTextureHasOneTexelPerPatternBit) {
  JIX_DS_TABLE table{};
  table.CreateTexture = fake_create_texture;
  JIX_DS_CONTEXT ctx{};
  ctx.table = &table;
  struct Case {
    JIX_LONG style;
    unsigned alpha_bits;
  };
  const Case cases[] = {{0, 0xFFFF}, {0x10000, 0}, {0x20F0F, 0x0F0F}, {0x1A001, 0xA001}};
  for (const Case &c : cases) {
    texture_call = TextureCall{};
    EXPECT_EQ(JIX_MesaStrokeStyleTexture(&ctx, c.style, MSG_RET, nullptr), &texture_record);
    ASSERT_EQ(texture_call.texels.size(), 32u);
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(texture_call.texels[2 * k], 255) << k;
      EXPECT_EQ(texture_call.texels[2 * k + 1], (c.alpha_bits >> k) & 1u ? 255 : 0) << c.style << " " << k;
    }
    // width, height, channels, row length, pixel interleave, no colour index, bytes
    EXPECT_EQ(texture_call.fields, (std::vector<JIX_LONG>{1, 16, 2, 2, 0, 0, JIX_TYP_BYTE}));
    EXPECT_EQ(texture_call.owned, 1);
    EXPECT_EQ(texture_call.options[0], 0);
    EXPECT_EQ(texture_call.options[1], 0);
    EXPECT_EQ(texture_call.options[2], 0xFFFFFF);
    EXPECT_EQ(texture_call.options[3], 2);
  }
  // A slot that makes nothing, or a copy of its own, leaves the texels
  // freed here, not lost (the leak checker sees the difference).
  texture_call = TextureCall{};
  texture_call.fail = true;
  EXPECT_EQ(JIX_MesaStrokeStyleTexture(&ctx, 0, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(texture_call.calls, 1);
  texture_call = TextureCall{};
  texture_call.copy = true;
  EXPECT_EQ(JIX_MesaStrokeStyleTexture(&ctx, 0, MSG_RET, nullptr), &texture_record);
  EXPECT_EQ(texture_call.calls, 1);
}

// Through the renderer's own texture slot: a texture record of 1 x 16
// luminance-alpha texels that owns them and frees them when destroyed.
TEST(MesaStroke, StyleTextureIsARendererTexture) {
  jixtest::OsMesaContext gl(8, 8);
  ASSERT_TRUE(gl.ok());
  gl.table()->CreateTexture = JIX_MesaCreateTexture;
  auto *t = static_cast<JIX_MESA_TEXTURE *>(JIX_MesaStrokeStyleTexture(gl.context(), 0xF0F0, MSG_RET, nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->desc.width, 1);
  EXPECT_EQ(t->desc.height, 16);
  EXPECT_EQ(t->desc.channels, 2);
  EXPECT_EQ(t->desc.type, JIX_TYP_BYTE);
  EXPECT_EQ(t->owns_texels, 1);
  const auto *texels = static_cast<const UCHAR *>(t->desc.texels);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(texels[2 * k + 1], (0xF0F0 >> k) & 1 ? 255 : 0) << k;
  EXPECT_EQ(JIX_MesaDestroyTexture(gl.context(), t, MSG_RET, nullptr), 1);
}

// Wide quadrilaterals on a 64 x 64 context whose eye units are its pixels.
struct WideFixture {
  jixtest::OsMesaContext gl{64, 64};
  JIX_MESA_POLYLINE_CACHE cache{};
  WideFixture() {
    gl.clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    JIX_DS_CONTEXT *ctx = gl.context();
    ctx->viewport[0] = 0, ctx->viewport[1] = 0, ctx->viewport[2] = 64, ctx->viewport[3] = 64;
    ctx->line_width = 4;
    ctx->alpha = 1.0f;
    ctx->color_model = 0;
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SOFT_MATRIX);
    cache.dimension = 2;
    cache.vertex_type = 0;
    cache.strip = 1;
    glColor4ub(255, 255, 255, 255);
  }
  int draw(std::vector<float> &pts) {
    cache.vertices = pts.data();
    cache.n_vertices = static_cast<JIX_LONG>(pts.size() / 2);
    JIX_MesaDrawWidePolyline(gl.context(), &cache);
    gl.finish();
    return gl.count_not(0u);
  }
};

TEST(MesaStroke, WideQuadsCoverTheLineWidthWithoutCaps) {
  WideFixture f;
  ASSERT_TRUE(f.gl.ok());
  std::vector<float> pts = {10, 32, 54, 32};
  EXPECT_EQ(f.draw(pts), 44 * 4);
  EXPECT_EQ(f.gl.pixel(10, 30), 0xFFFFFFFFu);
  EXPECT_EQ(f.gl.pixel(53, 33), 0xFFFFFFFFu);
  EXPECT_EQ(f.gl.pixel(9, 32), 0u);
  EXPECT_EQ(f.gl.pixel(30, 34), 0u);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);  // pushed and popped again
}

TEST(MesaStroke, WideQuadsSkipEmptySegmentsAndMissingVertices) {
  WideFixture f;
  ASSERT_TRUE(f.gl.ok());
  std::vector<float> same = {20, 20, 20, 20};
  EXPECT_EQ(f.draw(same), 0);
  std::vector<JIX_LONG> conn = {3, 0, 1, 9, 0, 2, 1, 7};
  f.cache.conn = conn.data();
  f.cache.conn_length = static_cast<JIX_LONG>(conn.size());
  std::vector<float> pts = {10, 32, 54, 32};
  EXPECT_EQ(f.draw(pts), 44 * 4);  // 0-1 drawn; 1-9 and 1-7 address nothing
}

TEST(MesaStroke, WideQuadsTakeVertexColoursPerEnd) {
  WideFixture f;
  ASSERT_TRUE(f.gl.ok());
  glShadeModel(GL_SMOOTH);
  UCHAR rgb[] = {255, 0, 0, 0, 0, 255};
  f.cache.has_vertex_colors = 1;
  f.cache.vertex_colors.count = 2;
  f.cache.vertex_colors.c.vector = rgb;
  std::vector<float> pts = {10, 32, 54, 32};
  EXPECT_EQ(f.draw(pts), 44 * 4);
  const uint32_t left = f.gl.pixel(10, 31), right = f.gl.pixel(53, 31);
  EXPECT_GT(left & 0xFF, 230u);
  EXPECT_LT((left >> 16) & 0xFF, 25u);
  EXPECT_GT((right >> 16) & 0xFF, 230u);
  EXPECT_LT(right & 0xFF, 25u);
  EXPECT_EQ(left >> 24, 255u);
}

}  // namespace
