// SURFACE: the default view against numpy (surface_reference.py), the
// horizon cell width, the hidden-line segment rules on a recording device,
// the errors of SHADES and of SHADE_SURF, SAVE, and whole surfaces on the Z
// device compared with golden pictures (golden/surface_*.png; with
// JIX_REGENERATE_GOLDEN=1 they are written instead, to be looked at before
// they are committed).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/surface/surface.hpp"
#include "support/call.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace {

#include "surface_reference_table.inc"

// The plot state is global, so it is copied first and put back at the end. The checks are EXPECTs,
// which don't return on a mismatch, so the restore is reached even when a case differs.
TEST(SurfaceTransform, MatchesTheReference) {
  JIX_PLOT_STATE &s = jix::plot_state();
  const JIX_PLOT_STATE saved = s;
  for (const ViewCase &c : kViewCases) {
    // The view angles go in as degrees and are overwritten by the call, so they have to be loaded
    // again for each case.
    s.ax = c.ax;
    s.az = c.az;
    s.surface_flags = 0;
    for (int a = 0; a < 3; ++a)
      for (int e = 0; e < 2; ++e) s.axis[a].region[e] = c.region[a][e];
    JIX_SurfaceTransform();
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(s.plot.t[i], c.t[i], 1e-7) << "ax " << c.ax << " az " << c.az << " " << i;
    EXPECT_FLOAT_EQ(s.ax, c.ax * 0.017453292f);  // left in radians
    // This is the element that ATiltedTransformIsReportedAndStillDrawn sets to 0.5 to get its
    // message.
    EXPECT_EQ(s.plot.t[2], 0.0);
  }
  s = saved;
}

// The width in pixels is divided by 2048 and rounded up: 2048 still fits at one pixel per cell,
// 2049 needs two and 4097 needs three.
TEST(SurfaceCellWidth, CoversTheDeviceInTheFixedCells) {
  const struct {
    JIX_LONG width;
    int cw;
  } cases[] = {{1, 1}, {640, 1}, {2048, 1}, {2049, 2}, {4000, 2}, {4096, 2}, {4097, 3}};
  for (const auto &c : cases) EXPECT_EQ(jix::surface_cell_width(c.width), c.cw) << c.width;
}

// Coordinates are cut to whole pixels by the casts in strokes(), and the defaulted comparison lets
// a test check a whole vector of strokes, order included.
struct Stroke {
  int x0, y0, x1, y1;
  JIX_LONG color;
  bool operator==(const Stroke &) const = default;
};

// The lines recorded since the last clear_strokes().
std::vector<Stroke> strokes() {
  std::vector<Stroke> out;
  for (const jixtest::RecordedLine &l : jixtest::recording().lines)
    out.push_back(
        {static_cast<int>(l.x0), static_cast<int>(l.y0), static_cast<int>(l.x1), static_cast<int>(l.y1), l.color});
  return out;
}
void clear_strokes() { jixtest::recording().clear(); }

jixtest::RecorderOptions recorder_options() {
  jixtest::RecorderOptions o =
      jixtest::recorder_of_size(640, 480, 8, 12, 40, jixtest::kRecordDraw | jixtest::kRecordErase);
  // Float operands matter here: 640 / 480 in integers would give 1.
  o.aspect = 640.0f / 480.0f;
  return o;
}

// Calls JIX_SurfaceHorizonLine directly on horizon arrays held by the fixture, so a test can read
// single cells. The horizons carry over from one segment to the next within a test;
// clear_strokes() drops only the recorded lines.
class SurfaceHorizon : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // The device has to exist before SET_PLOT can select it by name, and clearing afterwards keeps
    // anything recorded during the switch out of the first test's strokes.
    jixtest::recording_device("SURFREC", recorder_options());
    run("set_plot, 'SURFREC'");
    clear_strokes();
    // These are empty horizons: any finite height is above the upper and below the lower one, so a
    // first segment is visible from both sides.
    upper_.assign(JIX_SURFACE_HORIZON_CELLS, -FLT_MAX);
    lower_.assign(JIX_SURFACE_HORIZON_CELLS, FLT_MAX);
    JIX_PLOT_STATE &s = jix::plot_state();
    // With no clip box and no transform, the coordinates given to segment() come out as the device
    // coordinates of the strokes.
    s.attr.clip = nullptr;
    s.attr.transform = nullptr;
    s.surface_flags = 0;
  }
  void TearDown() override {
    // The flags live in the global plot state and would otherwise reach tests outside this
    // fixture.
    jix::plot_state().surface_flags = 0;
    run("set_plot, 'z'");
  }

  void segment(double x0, double y0, double x1, double y1, int update = 1) {
    JIX_GR_POINT a{}, b{};
    a.d.x = x0;
    a.d.y = y0;
    b.d.x = x1;
    b.d.y = y1;
    // A homogeneous weight of 1 leaves x and y as given.
    a.d.w = b.d.w = 1;
    JIX_SurfaceHorizonLine(&a, &b, 1, upper_.data(), lower_.data(), 1, update, colors_);
  }

  std::vector<float> upper_, lower_;
  // The first colour marks strokes of the upper side, the second those of the lower side, which is
  // how the tests tell them apart.
  const JIX_LONG colors_[2] = {7, 5};
};

TEST_F(SurfaceHorizon, AFirstSegmentIsDrawnOnBothSidesAndRaisesTheHorizons) {
  segment(20, 100, 10, 110);  // drawn from the end with the smaller x
  const std::vector<Stroke> want = {{10, 110, 20, 100, 7}, {10, 110, 20, 100, 5}};
  EXPECT_EQ(strokes(), want);
  // Five cells from the start at (10, 110) with slope -1 gives 110 - 5 = 105, and both empty
  // horizons take that height.
  EXPECT_EQ(upper_[15], 105);
  EXPECT_EQ(lower_[15], 105);
  EXPECT_EQ(upper_[20], 100);
  EXPECT_EQ(upper_[10], -FLT_MAX);  // the start cell is not raised
}

TEST_F(SurfaceHorizon, HiddenPartsAreCutAtTheHorizon) {
  segment(10, 100, 30, 100);
  clear_strokes();
  // Its height is 80 + x, so it meets the first line's 100 at x 20. The lower stroke runs one cell
  // further, to (21, 101).
  segment(10, 90, 30, 110);  // below the first line up to x 20, above it after
  // The upper side: a sliver in the first line's start cell (a start cell is
  // never raised), then from where it comes out over the horizon; the lower
  // side up to where it goes in.
  const std::vector<Stroke> want = {{10, 90, 11, 91, 7}, {20, 100, 30, 110, 7}, {10, 90, 21, 101, 5}};
  EXPECT_EQ(strokes(), want);
}

TEST_F(SurfaceHorizon, WithoutUpdateTheHorizonsStay) {
  segment(10, 100, 30, 100, 0);
  EXPECT_EQ(strokes().size(), 2u);
  EXPECT_EQ(upper_[20], -FLT_MAX);
  EXPECT_EQ(lower_[20], FLT_MAX);
}

// Unlike the start cell of a longer segment, the single cell of a vertical one does take its
// heights: the upper horizon gets the larger y, the lower the smaller.
TEST_F(SurfaceHorizon, OneCellSegmentsAreDrawnUpToTheHorizon) {
  segment(40, 100, 40, 120);
  EXPECT_EQ(upper_[40], 120);
  EXPECT_EQ(lower_[40], 100);
  clear_strokes();
  // Nothing is drawn in the lower colour, since 110 is already above the lower horizon of 100.
  segment(40, 110, 40, 130);  // only its end lies above the upper horizon
  const std::vector<Stroke> want = {{40, 120, 40, 130, 7}};
  EXPECT_EQ(strokes(), want);
  EXPECT_EQ(upper_[40], 130);
  clear_strokes();
  segment(40, 112, 40, 115);  // wholly between the horizons
  EXPECT_TRUE(strokes().empty());
}

// The horizons are not reset between the cases. LOWER_ONLY comes first, while the lower horizon is
// still empty, and each later segment is 100 higher, so it lies above whatever an earlier case
// left in the upper one.
TEST_F(SurfaceHorizon, LowerOnlyAndUpperOnlyChooseTheSides) {
  JIX_PLOT_STATE &s = jix::plot_state();
  const struct {
    JIX_LONG flags;
    std::vector<JIX_LONG> colors;
  } cases[] = {{JIX_SURFACE_LOWER_ONLY, {5}},
               {JIX_SURFACE_UPPER_ONLY, {7}},
               {JIX_SURFACE_LOWER_ONLY | JIX_SURFACE_UPPER_ONLY, {}}};
  double y = 100;
  for (const auto &c : cases) {
    clear_strokes();
    s.surface_flags = c.flags;
    segment(10, y, 30, y);
    y += 100;
    std::vector<JIX_LONG> got;
    for (const Stroke &st : strokes()) got.push_back(st.color);
    EXPECT_EQ(got, c.colors) << c.flags;
  }
}

TEST_F(SurfaceHorizon, AClippedAwaySegmentLeavesTheHorizons) {
  JIX_PLOT_STATE &s = jix::plot_state();
  JIX_LONG box[4] = {0, 0, 100, 100};
  s.attr.clip = box;
  segment(10, 200, 30, 200);
  EXPECT_TRUE(strokes().empty());
  EXPECT_EQ(upper_[20], -FLT_MAX);
  // Cut at the box edge, x 100, on both sides; cell 120 lies beyond the cut and keeps its empty
  // value.
  segment(50, 50, 150, 50);
  ASSERT_EQ(strokes().size(), 2u);
  EXPECT_EQ(strokes()[0].x1, 100);
  EXPECT_EQ(upper_[120], -FLT_MAX);
  // Compares the pointer, not the four numbers.
  EXPECT_EQ(s.attr.clip, box);  // put back after the call
  // box is a local array, so the global state must let go of it before the test returns.
  s.attr.clip = nullptr;
}

class SurfaceRoutine : public jixtest::ZDeviceTest {
 protected:
  void SetUp() override {
    ZDeviceTest::SetUp();
    // System variables outlive a statement, so values from earlier tests are reset. Colour 255 is
    // nonzero, which lit() needs to count a drawn pixel.
    run("!p.multi = 0 & !p.t3d = 0 & !x.range = 0 & !y.range = 0 & !z.range = 0 & !p.color = 255");
    run("erase");
  }
  // Counts the nonzero pixels of the Z buffer, so it means "something was drawn" only after an
  // ERASE to 0.
  static long lit() {
    const JIX_DEVICE &d = jix::z_device();
    const UCHAR *px = jix::z_state().pixels;
    long n = 0;
    for (long i = 0; i < static_cast<long>(d.x_size) * d.y_size; ++i) n += px[i] != 0;
    return n;
  }
  // Returns a copy, so a picture can be kept across the next ERASE and compared with a later one.
  static std::vector<UCHAR> picture() {
    const JIX_DEVICE &d = jix::z_device();
    const UCHAR *px = jix::z_state().pixels;
    return std::vector<UCHAR>(px, px + static_cast<long>(d.x_size) * d.y_size);
  }
};

// A 5 by 5 surface needs 25 shades: 24 are refused, 25 pass without a message.
TEST_F(SurfaceRoutine, ErrorsOfTheArguments) {
  const struct {
    const char *statement;
    const char *message;
  } cases[] = {
      {"surface, findgen(5, 5), shades=bytarr(24)", "Shade array too short."},
      {"surface, findgen(5, 5), shades=3", "must be an array"},
  };
  for (const auto &c : cases) {
    const std::string out = run(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << ": " << out;
  }
  EXPECT_EQ(run("shade_surf, findgen(5, 5), /nodata"), "");
  EXPECT_EQ(run("surface, findgen(5, 5), shades=bytarr(25)"), "");
}

TEST_F(SurfaceRoutine, SaveLeavesTheViewInTheSystemTransform) {
  // Starting from zeros, a nonzero element afterwards shows that SAVE wrote the matrix.
  run("!p.t = 0");
  ASSERT_EQ(run("surface, sin(findgen(8, 8) / 8.0), ax=40, az=20, /save"), "");
  const JIX_PLOT_COM *p = JIX_PlotComAddr();
  const JIX_PLOT_STATE &s = jix::plot_state();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p->t[i], s.plot.t[i]) << i;
  EXPECT_NE(p->t[0], 0.0);
  const double t0 = p->t[0];
  ASSERT_EQ(run("surface, sin(findgen(8, 8) / 8.0), ax=10, az=70"), "");
  EXPECT_EQ(p->t[0], t0);  // without SAVE !P.T stays
  run("erase");
  ASSERT_EQ(run("surface, sin(findgen(8, 8) / 8.0), ax=40, az=20"), "");
  const std::vector<UCHAR> first = picture();
  run("erase");
  // !P.T still holds the ax=40, az=20 view, as neither call since then used SAVE, so /T3D must
  // give the same picture.
  ASSERT_EQ(run("surface, sin(findgen(8, 8) / 8.0), /t3d"), "");
  EXPECT_TRUE(first == picture());
}

TEST_F(SurfaceRoutine, ATiltedTransformIsReportedAndStillDrawn) {
  run("!p.t = 0 & !p.t[0, 0] = 0.5 & !p.t[2, 0] = 0.5 & !p.t[1, 2] = 0.5 & !p.t[3, 3] = 1");
  run("!p.t[3, 0] = 0.2 & !p.t[3, 1] = 0.2 & !p.t[2, 1] = 0.5");
  // !p.t[2, 0] is element 2 in memory because the first subscript varies fastest; this confirms
  // the statements set the element meant.
  const double element2 = JIX_PlotComAddr()->t[2];
  EXPECT_EQ(element2, 0.5);
  EXPECT_EQ(run("surface, sin(findgen(6, 6) / 6.0), /t3d"), "% SURFACE: Illegal 3D transformation.\n");
  EXPECT_GT(lit(), 0);
  run("!p.t3d = 0");
}

TEST_F(SurfaceRoutine, LowerOnlyWithUpperOnlyDrawsNoMesh) {
  // Style 4 suppresses an axis, so any lit pixel would come from the mesh. The second call, with
  // the same styles, shows that the blank picture is due to the two flags together.
  ASSERT_EQ(run("surface, sin(findgen(10, 10) / 10.0), /lower_only, /upper_only, xstyle=4, ystyle=4, zstyle=4"), "");
  EXPECT_EQ(lit(), 0);
  ASSERT_EQ(run("surface, sin(findgen(10, 10) / 10.0), /upper_only, xstyle=4, ystyle=4, zstyle=4"), "");
  EXPECT_GT(lit(), 0);
}

// In the skirt case the 0.2 added keeps the whole surface above the skirt's level of 0, so the
// skirt has a height to span at every edge.
TEST_F(SurfaceRoutine, GoldenPictures) {
  const struct {
    const char *name, *statements;
  } cases[] = {
      {"surface_peak",
       "x = (findgen(24) - 11.5) ^ 2 & z = x # replicate(1, 24) + replicate(1, 24) # x & surface, exp(-z / 36.0)"},
      {"surface_saddle",
       "x = (findgen(20) - 9.5) / 9.5 & z = x # replicate(1, 20) & z = z ^ 2 - transpose(z) ^ 2 & "
       "surface, z, ax=35, az=40, bottom=100, color=220"},
      {"surface_skirt",
       "x = (findgen(16) - 7.5) ^ 2 & z = x # replicate(1, 16) + replicate(1, 16) # x & surface, exp(-z / 30.0) + "
       "0.2, skirt=0"},
      {"surface_lego", "surface, sin(findgen(8, 8) / 8.0), /lego, az=50"},
      {"surface_horizontal", "surface, sin(findgen(30, 30) / 60.0), /horizontal, ax=50"},
  };
  for (const auto &c : cases) {
    // All cases share one Z buffer; without this the previous surface would remain in the next
    // picture.
    run("erase");
    ASSERT_EQ(run(c.statements), "") << c.name;
    EXPECT_EQ(compare_golden(c.name, "dgraphics/golden"), 0) << c.name;
  }
}

}  // namespace
