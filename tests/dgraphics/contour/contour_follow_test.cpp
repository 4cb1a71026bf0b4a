// Contour following on a rectangular grid and the path assembly: the lines a
// recording device receives, mapped back to data coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "contour_lines.hpp"
#include "dgraphics/contour/contour.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_draw.hpp"
#include "support/device.hpp"
#include "support/maps.hpp"
#include "support/statements.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using contourtest::Pt;
using contourtest::RefCase;
using contourtest::RefLine;

#include "contour_follow_reference_table.inc"

// One drawn path, in data coordinates, with the colour it was drawn in.
struct Path {
  std::vector<Pt> points;
  JIX_LONG color;
  bool closed() const { return points.size() > 2 && points.front() == points.back(); }
};

struct Segment {
  JIX_LONG x0, y0, x1, y1, color;
};
std::vector<Segment> &segments() {
  static std::vector<Segment> s;
  return s;
}
void record_draw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr) {
  segments().push_back({from->i.x, from->i.y, to->i.x, to->i.y, attr->color});
}

constexpr JIX_LONG kDeviceSize = 1000000;

// A device of 10^6 x 10^6 units that records what it is asked to draw, and
// a grid set up in the contour state with every data axis mapped onto
// normal 0.05 .. 0.95.
class ContourTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    static char name[] = "CONTDEV";
    static JIX_DEVICE dev{};
    dev.name = JIX_STRING{7, 0, name};
    dev.x_size = dev.x_vsize = kDeviceSize;
    dev.y_size = dev.y_vsize = kDeviceSize;
    dev.n_colors = dev.table_size = 256;
    dev.window = -1;
    dev.draw = record_draw;
    ASSERT_TRUE(jixtest::add_device_once(dev));
    ASSERT_TRUE(JIX_SetPlotSelect("CONTDEV", MSG_RET));
    segments().clear();
    JIX_PLOT_STATE &ps = jix::plot_state();
    ps.max_value_given = ps.min_value_given = ps.zvalue_given = 0;
    // The path outputs a CONTOUR call of an earlier test asked for would
    // take the lines instead of the device.
    ps.path_info = ps.path_xy = nullptr;
    ps.path_filename = JIX_STRING{};
    jix::contour_state_reset();
  }
  void TearDown() override {
    jix::contour_state_reset();
    release();
  }
  void release() {
    for (JIX_VPTR &t : grid_.temp)
      if (t) JIX_Deltmp(t), t = nullptr;
    for (JIX_VPTR v : args_) JIX_Deltmp(v);
    args_.clear();
  }

  static JIX_VPTR doubles(const std::vector<double> &values, std::vector<JIX_MEMINT> dims) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<double *>(
        JIX_MakeTempArray(JIX_TYP_DOUBLE, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_NONE, &v));
    std::copy(values.begin(), values.end(), d);
    return v;
  }
  // Scales axis k so that lo .. hi is normal 0.05 .. 0.95.
  static void scale_axis(int k, double lo, double hi) {
    JIX_AXIS &a = jix::plot_state().axis[k];
    a = JIX_AXIS{};
    a.s[1] = 0.9 / (hi - lo);
    a.s[0] = 0.05 - lo * a.s[1];
  }

  // Z nx by ny (row by row), X and Y vectors (or none), the levels.
  void setup(int nx, int ny, const std::vector<double> &z, const std::vector<double> &levels, int precision = 1,
             int options = 0, const std::vector<double> &x = {}, const std::vector<double> &y = {}) {
    release();
    jix::contour_state_reset();
    args_.push_back(doubles(z, {nx, ny}));
    if (!x.empty()) {
      args_.push_back(doubles(x, {nx}));
      args_.push_back(doubles(y, {ny}));
    }
    JIX_GrGridArgs(static_cast<int>(args_.size()), args_.data(), &grid_, 0, precision);
    scale_axis(0, x.empty() ? 0 : x.front(), x.empty() ? nx - 1 : x.back());
    scale_axis(1, y.empty() ? 0 : y.front(), y.empty() ? ny - 1 : y.back());
    scale_axis(2, 0, 1);
    levels_ = levels;
    colors_.clear();
    for (size_t i = 0; i < levels.size(); ++i) colors_.push_back(static_cast<uint32_t>(i));
    JIX_CONTOUR_STATE &s = jix::contour_state();
    JIX_PLOT_STATE &ps = jix::plot_state();
    s.options = options;
    s.grid = &grid_;
    s.z = grid_.data[0];
    s.attr = JIX_GR_ATTR{};
    s.attr.x_axis = &ps.axis[0];
    s.attr.y_axis = &ps.axis[1];
    s.attr.z_axis = &ps.axis[2];
    s.attr.thick = 1;
    s.levels.data = levels_.data();
    s.levels.count = static_cast<JIX_MEMINT>(levels_.size());
    s.colors.data = colors_.data();
    s.colors.count = static_cast<JIX_MEMINT>(colors_.size());
  }

  static double to_data(int k, JIX_LONG device) {
    const JIX_AXIS &a = jix::plot_state().axis[k];
    return (static_cast<double>(device) / kDeviceSize - a.s[0]) / a.s[1];
  }
  // With FILL the paths are stored, not drawn: those, the largest first,
  // a closed one with its first point repeated at the end as when drawn.
  std::vector<Path> stored_paths() const {
    std::vector<Path> out;
    for (const JIX_CONTOUR_PATH *q = JIX_ContourSortPaths(); q; q = q->next) {
      const double *x = static_cast<const double *>(q->points), *y = x + q->count;
      out.push_back({{}, static_cast<JIX_LONG>(colors_[static_cast<size_t>(q->level)])});
      for (JIX_LONG k = 0; k < q->count; ++k) out.back().points.push_back({x[k], y[k]});
      if (q->kind == JIX_CONTOUR_PATH_CLOSED) out.back().points.push_back(out.back().points.front());
    }
    JIX_ContourFreePaths();
    return out;
  }
  std::vector<Path> paths_of(int options) const { return (options & JIX_CONTOUR_FILL) ? stored_paths() : paths(); }
  // The recorded segments joined into paths: a segment that starts where
  // the last one ended continues its path.
  static std::vector<Path> paths() {
    std::vector<Path> out;
    const Segment *last = nullptr;
    for (const Segment &s : segments()) {
      if (!last || last->x1 != s.x0 || last->y1 != s.y0 || last->color != s.color) {
        out.push_back({{{to_data(0, s.x0), to_data(1, s.y0)}}, s.color});
      }
      out.back().points.push_back({to_data(0, s.x1), to_data(1, s.y1)});
      last = &s;
    }
    return out;
  }

  JIX_GR_GRID grid_{};
  std::vector<JIX_VPTR> args_;
  std::vector<double> levels_;
  std::vector<uint32_t> colors_;
};

// ---- Against the reference ----

TEST_F(ContourTest, LinesMatchTheReferenceContourGenerator) {
  for (const RefCase &c : kRefCases) {
    for (int precision : {1, 0}) {
      segments().clear();
      setup(c.nx, c.ny, c.z, c.levels, precision, 0, c.x, c.y);
      JIX_ContourGridFollow();
      const std::vector<Path> drawn = paths();
      for (int level = 0; level < static_cast<int>(c.levels.size()); ++level) {
        std::vector<std::vector<Pt>> ours, theirs;
        for (const Path &p : drawn)
          if (p.color == level) ours.push_back(p.points);
        for (const RefLine &l : c.lines) {
          if (l.level != level) continue;
          theirs.emplace_back();
          for (size_t k = 0; k + 1 < l.xy.size(); k += 2) theirs.back().push_back({l.xy[k], l.xy[k + 1]});
        }
        const std::string where = std::string(c.name) + " level " + std::to_string(level) +
                                  (precision ? " double" : " float");
        EXPECT_EQ(ours.size(), theirs.size()) << where;
        EXPECT_LT(contourtest::one_sided(ours, theirs), 1e-4) << where;
        EXPECT_LT(contourtest::one_sided(theirs, ours), 1e-4) << where;
      }
    }
  }
}

// ---- Shapes of paths ----

TEST_F(ContourTest, SaddleGivesTwoOpenPaths) {
  setup(2, 2, {0, 1, 1, 0}, {0.5});
  JIX_ContourGridFollow();
  const std::vector<Path> p = paths();
  ASSERT_EQ(p.size(), 2u);
  // Bottom edge to right edge around (1, 0); top edge to left edge around
  // (0, 1): the high corner on the right of the direction of travel.
  EXPECT_EQ(p[0].points, (std::vector<Pt>{{0.5, 0}, {1, 0.5}}));
  EXPECT_EQ(p[1].points, (std::vector<Pt>{{0.5, 1}, {0, 0.5}}));
}

TEST_F(ContourTest, PeakGivesOneClosedClockwisePath) {
  const std::vector<double> peak{0, 0, 0, 0, 1, 0, 0, 0, 0};
  for (int options : {0, JIX_CONTOUR_FILL}) {
    segments().clear();
    setup(3, 3, peak, {0.5}, 1, options);
    JIX_ContourGridFollow();
    const std::vector<Path> p = paths_of(options);
    // With FILL no frame polygon: the lowest border value lies below the
    // first level.
    ASSERT_EQ(p.size(), 1u) << options;
    EXPECT_EQ(p[0].points, (std::vector<Pt>{{1, 0.5}, {0.5, 1}, {1, 1.5}, {1.5, 1}, {1, 0.5}})) << options;
  }
}

TEST_F(ContourTest, FramePolygonWhenTheBorderLiesAboveTheFirstLevel) {
  // A pit in a border of values 1 and 3; the lowest border value (1, first
  // at point 0) lies in band 0, below the second level.
  setup(3, 3, {1, 3, 3, 3, 0, 3, 3, 3, 3}, {0.5, 2}, 1, JIX_CONTOUR_FILL);
  JIX_ContourGridFollow();
  const std::vector<Path> p = paths_of(JIX_CONTOUR_FILL);  // the largest first
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].color, 0);
  EXPECT_TRUE(p[2].closed());  // around the pit, counter-clockwise
  EXPECT_EQ(p[2].points[0], (Pt{1, 1 - 1.0 / 6}));
  EXPECT_EQ(p[2].points[1], (Pt{1 + 1.0 / 6, 1}));
  EXPECT_EQ(p[1].color, 1);
  EXPECT_TRUE(p[1].closed());
  // The frame, clockwise through every border point; the points between
  // corners lie on a line and are dropped.
  EXPECT_EQ(p[0].color, 0);
  EXPECT_EQ(p[0].points, (std::vector<Pt>{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}));
}

TEST_F(ContourTest, MissingPointEndsContours) {
  std::vector<double> z{0, 0, 0, kNaN, 1, 0, 0, 0, 0};
  for (int options : {0, JIX_CONTOUR_CLOSED}) {
    segments().clear();
    setup(3, 3, z, {0.5}, 1, options);
    JIX_ContourGridFollow();
    const std::vector<Path> p = paths();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].points, (std::vector<Pt>{{1, 1.5}, {1.5, 1}, {1, 0.5}})) << options;
  }
}

TEST_F(ContourTest, ClosedContinuesAlongTheGridEdge) {
  // One high corner at the top right.
  const std::vector<double> z{0, 0, 0, 0, 0, 0, 0, 0, 1};
  setup(3, 3, z, {0.5});
  JIX_ContourGridFollow();
  std::vector<Path> p = paths();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].points, (std::vector<Pt>{{2, 1.5}, {1.5, 2}}));
  for (int options : {JIX_CONTOUR_CLOSED, JIX_CONTOUR_FILL}) {
    segments().clear();
    setup(3, 3, z, {0.5}, 1, options);
    JIX_ContourGridFollow();
    p = paths_of(options);
    ASSERT_EQ(p.size(), 1u) << options;
    EXPECT_EQ(p[0].points, (std::vector<Pt>{{2, 1.5}, {1.5, 2}, {2, 2}, {2, 1.5}})) << options;
  }
  // The walk along the edge stops at a missing point: the path stays open.
  segments().clear();
  setup(3, 3, {0, 0, 0, 0, 0, 0, 0, 1, 1}, {0.5}, 1, JIX_CONTOUR_CLOSED);
  JIX_ContourGridFollow();
  ASSERT_EQ(paths().size(), 1u);
  EXPECT_TRUE(paths()[0].closed());
  segments().clear();
  setup(3, 3, {0, 0, 0, 0, 0, 0, kNaN, 1, 1}, {0.5}, 1, JIX_CONTOUR_CLOSED);
  JIX_ContourGridFollow();
  p = paths();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_FALSE(p[0].closed());
  // The walk clockwise along the edge meets a missing point: the path ends
  // at the last border point it passed, not inside the grid.
  segments().clear();
  setup(4, 3, {0, 0, 1, kNaN, 0, 0, 1, 1, 0, 0, 1, 1}, {0.5}, 1, JIX_CONTOUR_CLOSED);
  JIX_ContourGridFollow();
  p = paths();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].points, (std::vector<Pt>{{1.5, 0}, {1.5, 2}, {3, 2}, {3, 1}}));
}

TEST_F(ContourTest, LevelsAreFollowedWithTheirColours) {
  // A ramp along x: each level one vertical line, bottom to top (higher
  // values on the right).
  setup(4, 2, {0, 1, 2, 3, 0, 1, 2, 3}, {0.5, 1.5, 2.5});
  colors_ = {7, 9};
  jix::contour_state().colors.data = colors_.data();
  jix::contour_state().colors.count = 2;
  JIX_ContourGridFollow();
  const std::vector<Path> p = paths();
  ASSERT_EQ(p.size(), 3u);
  const JIX_LONG colors[] = {7, 9, 7};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i].color, colors[i]);
    EXPECT_EQ(p[i].points, (std::vector<Pt>{{i + 0.5, 0}, {i + 0.5, 1}})) << i;
  }
}

// On a map the grid holds longitudes and latitudes: crossings lie on the
// great circle between the grid points, and paths are drawn projected.
TEST_F(ContourTest, OnAMapCrossingsFollowGreatCircles) {
  const std::vector<double> peak{0, 0, 0, 0, 1, 0, 0, 0, 0};
  setup(3, 3, peak, {0.5}, 1, 0, {0, 40, 80}, {0, 40, 80});
  JIX_MAP &m = jix::map_sysv_record();
  m = jixtest::lonlat_map();
  JIX_PLOT_STATE &ps = jix::plot_state();
  for (int k = 0; k < 2; ++k) {
    ps.axis[k].s[0] = 0.5;
    ps.axis[k].s[1] = 0.25;
  }
  ps.axis[0].type = 3;
  jix::contour_state().on_map = 1;
  JIX_ContourGridFollow();
  m = JIX_MAP{};
  ps.axis[0].type = 0;
  // Back from normal through the projection: degrees of longitude and
  // latitude.
  constexpr double kDeg = 57.29577951308232;
  std::vector<Pt> drawn;
  for (const Path &p : paths())
    for (const Pt &q : p.points) drawn.push_back({q.x * kDeg, q.y * kDeg});
  ASSERT_EQ(drawn.size(), 5u);
  // West of the centre, on the parallel 40: the great circle bulges
  // poleward of it, unlike a straight line.
  double a[2] = {0, 40}, b[2] = {40, 40}, west[2];
  JIX_MapGreatCircleInterp(a, b, 0.5, west, 1);
  EXPECT_GT(west[1], 40.5);
  EXPECT_NEAR(drawn[1].x, west[0], 1e-3);
  EXPECT_NEAR(drawn[1].y, west[1], 1e-3);
  // South of the centre, on the meridian 40: the midpoint itself.
  EXPECT_NEAR(drawn[0].x, 40, 1e-3);
  EXPECT_NEAR(drawn[0].y, 20, 1e-3);
}

// ---- Path assembly ----

class PathTest : public ContourTest {
 protected:
  void SetUp() override {
    ContourTest::SetUp();
    setup(3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0.5});
  }
  static void add(double x, double y, int kind = JIX_CONTOUR_POINT_MIDDLE) {
    JIX_GR_POINT p{};
    p.d = {x, y, 0.5, 1};
    JIX_ContourPathAddPoint(&p, kind);
  }
  static std::vector<Pt> stored() {
    const JIX_CONTOUR_STATE &s = jix::contour_state();
    std::vector<Pt> out;
    for (JIX_LONG k = 0; k < s.path_count; ++k)
      out.push_back({static_cast<double *>(s.path_x)[k], static_cast<double *>(s.path_y)[k]});
    return out;
  }
};

TEST_F(PathTest, RepeatedAndCollinearPointsAreNotKept) {
  add(0, 0, JIX_CONTOUR_POINT_START);
  add(0, 0);
  add(1, 1);
  add(1, 1);
  EXPECT_EQ(stored(), (std::vector<Pt>{{0, 0}, {1, 1}}));
  add(3, 3);  // on the line: the middle point goes
  EXPECT_EQ(stored(), (std::vector<Pt>{{0, 0}, {3, 3}}));
  add(3, 4);
  EXPECT_EQ(stored(), (std::vector<Pt>{{0, 0}, {3, 3}, {3, 4}}));
}

TEST_F(PathTest, BufferGrowsKeepingItsPoints) {
  add(0, 0, JIX_CONTOUR_POINT_START);
  for (int k = 1; k < 1500; ++k) add(k, (k % 2) * 10.0);  // a zigzag: nothing on a line
  const JIX_CONTOUR_STATE &s = jix::contour_state();
  ASSERT_EQ(s.path_count, 1500);
  EXPECT_EQ(s.path_capacity, 2048);
  const std::vector<Pt> p = stored();
  for (int k = 0; k < 1500; ++k) ASSERT_EQ(p[k], (Pt{double(k), (k % 2) * 10.0})) << k;
}

TEST_F(PathTest, OnAMapPolesTakeLongitudeZeroAndLinesAreKept) {
  jix::contour_state().on_map = 1;
  add(40, 80, JIX_CONTOUR_POINT_START);
  add(50, 90);
  add(60, 100);
  add(70, -90);
  EXPECT_EQ(stored(), (std::vector<Pt>{{40, 80}, {0, 90}, {0, 100}, {0, -90}}));
}

TEST_F(PathTest, InterpolationOnEdgesAndAtTheLevel) {
  // z = 0 .. 8 row by row; level 0.5 on the edge (0, 1), exactly at point 4
  // for the level 4.
  levels_ = {0.5, 4};
  jix::contour_state().levels = {nullptr, levels_.data(), 2};
  JIX_GR_POINT *p = JIX_ContourInterpolate(0, 1, 0);
  EXPECT_DOUBLE_EQ(p->d.x, 0.5);
  EXPECT_DOUBLE_EQ(p->d.y, 0);
  EXPECT_DOUBLE_EQ(p->d.z, 0.5);
  p = JIX_ContourInterpolate(4, 7, 1);
  EXPECT_EQ((Pt{p->d.x, p->d.y}), (Pt{1, 1}));
  p = JIX_ContourInterpolate(1, 4, 1);
  EXPECT_EQ((Pt{p->d.x, p->d.y}), (Pt{1, 1}));
  p = JIX_ContourInterpolate(5, 5, 0);
  EXPECT_EQ((Pt{p->d.x, p->d.y}), (Pt{2, 1}));
  // An edge the level does not cross is reported; the point is still made.
  jixtest::captured().clear();
  p = JIX_ContourInterpolate(6, 7, 0);
  EXPECT_NE(jixtest::captured().find("contour_interpolate inconsistent"), std::string::npos);
}

TEST_F(PathTest, StartTakesTheLevelsAttributes) {
  levels_ = {0.5, 1.5, 2.5};
  std::vector<uint32_t> styles{1, 2};
  std::vector<float> thick{3};
  colors_ = {4, 5};
  JIX_CONTOUR_STATE &s = jix::contour_state();
  s.levels = {nullptr, levels_.data(), 3};
  s.colors = {nullptr, colors_.data(), 2};
  s.linestyle.data = styles.data();
  s.linestyle.count = 2;
  s.thick = {nullptr, thick.data(), 1};
  scale_axis(2, 0, 10);
  JIX_ContourPathStart(2, 2, 5);
  EXPECT_EQ(s.attr.color, 4);
  EXPECT_EQ(s.attr.linestyle, 1);
  EXPECT_EQ(s.attr.thick, 3.0f);
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(s.level_value, 2.5);
  EXPECT_FLOAT_EQ(s.level_z, static_cast<float>(0.05 + 0.09 * 2.5));
  EXPECT_EQ(stored(), (std::vector<Pt>{{2, 1.0 / 6}}));
  // ZVALUE given: the level's height stays as set.
  jix::plot_state().zvalue_given = 1;
  s.level_value = 7;
  JIX_ContourPathStart(1, 1, 4);
  EXPECT_EQ(s.level_value, 7);
  EXPECT_EQ(s.attr.color, 5);
}

// A point that does not convert lifts the pen: neither of its segments is
// drawn (no line to the corner of the page).
TEST_F(PathTest, UnconvertiblePointLiftsThePen) {
  JIX_CONTOUR_STATE &s = jix::contour_state();
  s.level_value = 0.5;
  for (int log : {0, 1}) {
    segments().clear();
    jix::plot_state().axis[0].type = log;
    std::vector<double> x{1, log ? -1.0 : kNaN, 1.5, 2}, y{0, 0.5, 1, 1.5};
    JIX_ContourDrawPath(x.data(), y.data(), 4);
    ASSERT_EQ(segments().size(), 1u) << log;
    for (JIX_LONG v : {segments()[0].x0, segments()[0].y0}) EXPECT_GT(v, 0) << log;
    EXPECT_TRUE(std::isnan(x[1]));
  }
  jix::plot_state().axis[0].type = 0;
  std::vector<float> xf{0.5f, 1}, yf{0.5f, 1};
  segments().clear();
  JIX_ContourDrawPath(xf.data(), yf.data(), 2);
  ASSERT_EQ(segments().size(), 1u);
  EXPECT_FLOAT_EQ(xf[0], static_cast<float>(0.05 + 0.45 * 0.5));
}

// ---- Grid tables ----

TEST_F(PathTest, BorderCodesAndValidPoints) {
  std::vector<UCHAR> border(6);
  JIX_ContourGridBorderCodes(border.data(), 3, 2);
  EXPECT_EQ(border, (std::vector<UCHAR>{3, 2, 6, 9, 8, 12}));
  border.resize(9);
  JIX_ContourGridBorderCodes(border.data(), 3, 3);
  EXPECT_EQ(border, (std::vector<UCHAR>{3, 2, 6, 1, 0, 4, 9, 8, 12}));

  // Values 0 .. 8 with MIN_VALUE 1 and MAX_VALUE 7, one NaN, and one point
  // whose X position is not finite.
  setup(3, 3, {0, 1, 2, kNaN, 4, 5, 6, 7, 8}, {0.5}, 1, 0, {0, 1, 2}, {0, 1, 2});
  JIX_PLOT_STATE &ps = jix::plot_state();
  ps.min_value_given = ps.max_value_given = 1;
  ps.min_value = 1, ps.max_value = 7;
  static_cast<double *>(grid_.data[1])[1] = kNaN;
  std::vector<UCHAR> valid(9);
  EXPECT_EQ(JIX_ContourValidPoints(grid_.data[0], 9, valid.data(), 1), 0);
  EXPECT_EQ(valid, (std::vector<UCHAR>{0, 0, 1, 0, 0, 1, 1, 0, 0}));
  ps.min_value_given = ps.max_value_given = 0;
  static_cast<double *>(grid_.data[1])[1] = 1;
  static_cast<double *>(grid_.data[0])[3] = 3;
  EXPECT_EQ(JIX_ContourValidPoints(grid_.data[0], 9, valid.data(), 1), 1);
}

}  // namespace
