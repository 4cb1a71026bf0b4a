// PLOTS, POLYFILL, CONVERT_COORD and ERASE seen by a recording device of
// the PostScript device's sizes: the vectors and fills handed to its slots,
// the PLOTS continuation, the software fill's choice and spacing, clipping,
// the leave-graphics hook, drawing on a map projection, and the plotting
// symbols (the built-in shapes for one point of known size, the user symbol
// with its colour and thickness, filled or not).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_clip.hpp"
#include "geometry/maps_draw.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"

namespace {

using Log = std::vector<std::string>;

Log &calls() { return jixtest::recording().log; }

// The per-vertex z of the last fill through the slot.
std::vector<double> fill_z() {
  const std::vector<jixtest::RecordedFill> &f = jixtest::recording().fills;
  return f.empty() ? std::vector<double>{} : f.back().z;
}

// The per-vertex colours of the last fill through the slot.
std::vector<JIX_LONG> fill_colors() {
  const std::vector<jixtest::RecordedFill> &f = jixtest::recording().fills;
  return f.empty() ? std::vector<JIX_LONG>{} : f.back().colors;
}

std::string pt(const JIX_GR_POINT *p) { return std::to_string(p->i.x) + "," + std::to_string(p->i.y); }

// 17780 x 12700 units of 1/1000 cm, as the PostScript device; its default
// character is 3556 units wide, so a symbol of size 1 spans 0.1 normal.
jixtest::RecorderOptions recorder_options() {
  return jixtest::recorder_of_size(17780, 12700, 3556, 352, 1000,
                                   jixtest::kRecordDraw | jixtest::kRecordErase | jixtest::kRecordPolyfill |
                                       jixtest::kRecordPixels | jixtest::kRecordLeave);
}

JIX_DEVICE &recorder() { return jixtest::recorder_record("PLOTREC"); }

class PlotsTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("PLOTREC", recorder_options()), nullptr);
    ASSERT_TRUE(JIX_SetPlotSelect("PLOTREC", MSG_RET));
    JIX_GrLeaveGraphics(0);
    jixtest::recording().clear();
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  // The drawing slot calls so far (the leave-graphics hook, which messages
  // and output run, apart).
  static Log drawn() { return jixtest::recording().drawing_log(); }
  // The drawing slot calls of the statement.
  static Log draws(const char *statement) {
    calls().clear();
    run(statement);
    Log out = drawn();
    calls().clear();
    return out;
  }
  // The code of the error the statement stopped with, 0 when none.
  static int error_of(const char *statement) {
    run("message, /reset");
    run(statement);
    return jixtest::last_message_code();
  }
};

TEST_F(PlotsTest, VectorsAndTheirContinuation) {
  EXPECT_EQ(draws("plots, [0.1, 0.9], [0.1, 0.9], /normal"), Log{"draw 1778,1270 16002,11430 c255"});
  EXPECT_EQ(draws("plots, 0.5, 0.1, /normal, /continue"), Log{"draw 16002,11430 8890,1270 c255"});
  // Without CONTINUE a single point starts afresh.
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal"), Log{});
  // A second continuation goes on from the newest point.
  EXPECT_EQ(draws("plots, [0.25], [0.5], /normal, /continue"), Log{"draw 8890,6350 4445,6350 c255"});
}

TEST_F(PlotsTest, ArgumentForms) {
  struct Case {
    const char *statement;
    Log expect;
  };
  const Case cases[] = {
      {"plots, [0.5, 0.5], /normal", {}},
      {"plots, [[0, 0], [1000, 2000], [3000, 2000]], /device",
       {"draw 0,0 1000,2000 c255", "draw 1000,2000 3000,2000 c255"}},
      {"plots, [[0, 0, 0], [1000, 2000, 0]], /device", {"draw 0,0 1000,2000 c255"}},
      // x of 5 and y of 3: 3 points.
      {"plots, [0, 10, 20, 30, 40], [0, 10, 20], /device", {"draw 0,0 10,10 c255", "draw 10,10 20,20 c255"}},
      // A scalar stands for every point.
      {"plots, [0, 10, 20], 5, /device", {"draw 0,5 10,5 c255", "draw 10,5 20,5 c255"}},
      // Data coordinates through !X.S and !Y.S (0 and 1 by default).
      {"plots, [0, 0.5], [0, 0.5]", {"draw 0,0 8890,6350 c255"}},
      {"plots, [0, 10], [0, 10], /device, color=7, thick=2", {"draw 0,0 10,10 c7 t2"}},
      // One colour per point.
      {"plots, [0, 10, 20], [0, 0, 0], /device, color=[3, 4, 5]", {"draw 0,0 10,0 c4", "draw 10,0 20,0 c5"}},
  };
  for (const Case &c : cases) EXPECT_EQ(draws(c.statement), c.expect) << c.statement;
}

TEST_F(PlotsTest, ArgumentErrors) {
  EXPECT_EQ(error_of("plots, findgen(4, 10)"), JIX_M_PLOTS_BADDIM);
  EXPECT_EQ(error_of("plots, 5"), JIX_M_PLOTS_BADDIM);
  EXPECT_EQ(error_of("plots, findgen(2, 3, 2)"), JIX_M_PLOTS_BADDIM);
  EXPECT_EQ(error_of("plots, [0, 1, 2], [0, 1, 2], /device, color=[1, 2]"), JIX_M_TOOFEWELTS);
  EXPECT_EQ(error_of("polyfill, [0, 1, 2], [0, 1, 2], /device, color=[1, 2]"), JIX_M_TOOFEWELTS);
  EXPECT_EQ(error_of("polyfill, [1], [1]"), JIX_M_POLYFILL_BADN);
  EXPECT_EQ(error_of("polyfill, [0, 9, 9], [0, 0, 9], /device, pattern=3"), JIX_M_NOTARRAY);
  EXPECT_EQ(drawn(), Log{});
}

// Each routine accepts its own keywords; what another routine's call left
// (a COLOR array since freed, a PATTERN) is not seen.
TEST_F(PlotsTest, KeywordsOfOneRoutineDoNotLeakIntoAnother) {
  EXPECT_EQ(draws("polyfill, [0, 9, 9], [0, 0, 9], /device, color=[1, 2, 3], pattern=bytarr(2, 2)"),
            Log{"polyfill style2 c255 0,0 9,0 9,9 colors1"});
  EXPECT_EQ(draws("plots, [0, 1], [0, 1], /device"), Log{"draw 0,0 1,1 c255"});
  EXPECT_EQ(run("print, convert_coord(1778, 0, /device, /to_normal)"), "     0.100000      0.00000      0.00000\n");
  EXPECT_EQ(draws("polyfill, [0, 9, 9], [0, 0, 9], /device"), Log{"polyfill style0 c255 0,0 9,0 9,9"});
}

TEST_F(PlotsTest, ClipActsOnlyWithNoclipZero) {
  EXPECT_EQ(draws("plots, [0, 1000], [0, 1000], /device, clip=[0, 0, 500, 500]"), Log{"draw 0,0 1000,1000 c255"});
  EXPECT_EQ(draws("plots, [0, 1000], [0, 1000], /device, clip=[0, 0, 500, 500], noclip=0"),
            Log{"draw 0,0 500,500 c255"});
  // NOCLIP 0 without CLIP: the plot's clip box (!P.CLIP, the whole device).
  EXPECT_EQ(draws("plots, [-100, 1000], [0, 0], /device, noclip=0"), Log{"draw 0,0 1000,0 c255"});
  EXPECT_EQ(draws("polyfill, [0, 1000, 1000], [0, 0, 1000], /device, clip=[0, 0, 500, 500], noclip=0"),
            Log{"polyfill style0 c255 0,0 500,0 500,500"});
  // Nothing is inside a box with reversed bounds, for lines and polygons.
  for (const char *box : {"[500, 500, 0, 0]", "[500, 0, 0, 500]", "[0, 500, 500, 0]"}) {
    const std::string clip = std::string(", /device, noclip=0, clip=") + box;
    EXPECT_EQ(draws(("plots, [0, 1000], [0, 1000]" + clip).c_str()), Log{}) << box;
    EXPECT_EQ(draws(("polyfill, [0, 1000, 1000], [0, 0, 1000]" + clip).c_str()), Log{}) << box;
  }
  // Vertex colours follow the vertices the clip makes.
  Log clipped = draws(
      "polyfill, [0, 1000, 0], [0, 0, 1000], /device, color=[1, 2, 3], clip=[0, 0, 600, 600], "
      "noclip=0");
  ASSERT_EQ(clipped.size(), 1u);
  const size_t vertices = static_cast<size_t>(std::count(clipped[0].begin(), clipped[0].end(), ','));
  EXPECT_EQ(vertices, 5u) << clipped[0];
  EXPECT_EQ(fill_colors().size(), vertices) << clipped[0];
  for (JIX_LONG c : fill_colors()) EXPECT_TRUE(c >= 1 && c <= 3) << c;
  // A corner that cannot be converted clips everything away.
  EXPECT_EQ(draws("polyfill, [0, 1000, 1000], [0, 0, 1000], /device, noclip=0, clip=[0, 0, !values.f_nan, 1]"),
            Log{});
}

TEST_F(PlotsTest, PolygonsThroughTheSlot) {
  EXPECT_EQ(draws("polyfill, [0, 1000], [0, 1000], /device"), Log{});
  EXPECT_EQ(draws("polyfill, [0, 1000, 1000], [0, 0, 1000], /device"),
            Log{"polyfill style0 c255 0,0 1000,0 1000,1000"});
  EXPECT_EQ(draws("polyfill, [[0, 0], [0.5, 0], [0.5, 0.5]], /normal, color=[6, 7, 8]"),
            Log{"polyfill style3 c255 0,0 8890,0 8890,6350 colors6"});
  EXPECT_EQ(draws("polyfill, [0, 9, 9], [0, 0, 9], /device, pattern=bytarr(4, 2), image_coord=fltarr(2, 3)"),
            Log{"polyfill style4 c255 0,0 9,0 9,9"});
  // A vertex without a device position is left out, with its colour.
  EXPECT_EQ(draws("polyfill, [0, !values.f_nan, 1000, 1000], [0, 5, 0, 1000], /device, color=[1, 2, 3, 4]"),
            Log{"polyfill style3 c255 0,0 1000,0 1000,1000 colors1"});
  EXPECT_EQ(draws("polyfill, [!values.f_nan, 0, 1000, 1000], [5, 0, 0, 1000], /device, color=[1, 2, 3, 4]"),
            Log{"polyfill style3 c255 0,0 1000,0 1000,1000 colors2"});
  EXPECT_EQ(draws("polyfill, [0, !values.f_nan, 1000], [0, 5, 0], /device"), Log{});
  // More than 16000 vertices always take the software fill.
  Log many = draws("x = [0, replicate(100, 16000)] & y = [0, findgen(16000) / 160] & polyfill, x, y, /device");
  ASSERT_FALSE(many.empty());
  EXPECT_EQ(many[0].rfind("draw ", 0), 0u) << many[0];
  // A device that draws line fills itself gets the spacing in its units.
  recorder().flags = JIX_D_LINE_FILL;
  EXPECT_EQ(draws("polyfill, [0, 1000, 1000], [0, 0, 1000], /device, spacing=0.5"),
            Log{"polyfill style1 c255 spacing500 0,0 1000,0 1000,1000"});
  EXPECT_EQ(draws("polyfill, [0, 1000, 1000], [0, 0, 1000], /device, /line_fill"),
            Log{"polyfill style1 c255 spacing177 0,0 1000,0 1000,1000"});
}

TEST_F(PlotsTest, SoftwareFills) {
  // A line fill on a device without line fills of its own: one vector per
  // line, X_VSIZE / 100 = 177 units apart, every other one reversed.
  Log lines = draws("polyfill, [0, 400, 400, 0], [0, 0, 400, 400], /device, /line_fill");
  EXPECT_EQ(lines, (Log{"draw 0,0 399,0 c255", "draw 399,177 0,177 c255", "draw 0,354 399,354 c255"}));
  // SPACING in centimetres: 0.2 cm = 200 units.
  EXPECT_EQ(draws("polyfill, [0, 400, 400, 0], [0, 0, 400, 400], /device, spacing=0.2").size(), 2u);
  // Without a polyfill slot a solid fill is drawn a line at a time (FILL_DIST
  // 1) with thickness and line style 0.
  recorder().polyfill = nullptr;
  recorder().draw = [](JIX_GR_POINT *a, JIX_GR_POINT *b, JIX_GR_ATTR *attr) {
    calls().push_back("draw " + pt(a) + " " + pt(b) + " t" + std::to_string(static_cast<int>(attr->thick)) + " l" +
                      std::to_string(attr->linestyle));
  };
  Log solid = draws("polyfill, [0, 4, 4, 0], [0, 0, 3, 3], /device, thick=3, linestyle=2");
  EXPECT_EQ(solid, (Log{"draw 3,0 0,0 t0 l0", "draw 0,1 3,1 t0 l0", "draw 3,2 0,2 t0 l0"}));
  // A pattern fill goes to the pixels slot row by row.
  Log pattern = draws("polyfill, [0, 4, 4, 0], [0, 0, 2, 2], /device, pattern=bytarr(2, 2) + 9b");
  EXPECT_EQ(pattern, (Log{"pixels 0,0 n4 p9", "pixels 0,1 n4 p9"}));
  recorder().pixels = nullptr;
  EXPECT_EQ(error_of("polyfill, [0, 4, 4, 0], [0, 0, 2, 2], /device, pattern=bytarr(2, 2)"), JIX_M_NOROUTINE);
}

TEST_F(PlotsTest, AngledLineFillIsRotatedBack) {
  recorder().polyfill = nullptr;
  Log lines = draws("polyfill, [0, 1000, 1000, 0], [0, 0, 1000, 1000], /device, orientation=90, spacing=0.3");
  ASSERT_FALSE(lines.empty());
  // Lines at 90 degrees are vertical: both ends of each share an x.
  for (const std::string &l : lines) {
    int x0, y0, x1, y1;
    ASSERT_EQ(std::sscanf(l.c_str(), "draw %d,%d %d,%d", &x0, &y0, &x1, &y1), 4) << l;
    EXPECT_EQ(x0, x1) << l;
  }
}

TEST_F(PlotsTest, SoftwareFillEntry) {
  JIX_GR_ATTR attr{};
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &attr;
  int x[3] = {0, 4, 4}, y[3] = {0, 0, 4};
  poly.style = JIX_GR_FILL_VERTEX_COLORS;
  JIX_PolyfillSoftware(x, y, 3, &poly);
  EXPECT_EQ(calls(), Log{});
  recorder().draw = nullptr;
  poly.style = JIX_GR_FILL_SOLID;
  EXPECT_EQ(jixtest::raised_code([&] { JIX_PolyfillSoftware(x, y, 3, &poly); }), JIX_M_NOROUTINE);
}

TEST_F(PlotsTest, ConvertCoord) {
  EXPECT_EQ(run("r = convert_coord(0.5, 0.5, /normal, /to_device) & print, r & help, r"),
            "      8890.00      6350.00      0.00000\nR               FLOAT     = Array[3]\n");
  EXPECT_EQ(run("help, convert_coord(0.5d, 0.5, /normal, /to_device)"), "<Expression>    DOUBLE    = Array[3]\n");
  EXPECT_EQ(run("help, convert_coord(0.5d, 0.5, /normal, /to_device, double=0)"),
            "<Expression>    FLOAT     = Array[3]\n");
  EXPECT_EQ(run("print, convert_coord([1778, 8890], [0, 12700], /device, /to_normal)"),
            "     0.100000      0.00000      0.00000\n     0.500000      1.00000      0.00000\n");
  EXPECT_EQ(run("print, convert_coord([0.5, 0.5], /normal, /to_device, z=0.25)"),
            "      8890.00      6350.00     0.250000\n");
  // 2-D input without Z takes the z of the plot state.
  jix::gr_plot_zvalue() = 0.5;
  EXPECT_EQ(run("print, convert_coord([0.5, 0.5], /normal, /to_normal)"),
            "     0.500000     0.500000     0.500000\n");
  jix::gr_plot_zvalue() = 0;
  EXPECT_EQ(drawn(), Log{});
}

TEST_F(PlotsTest, EraseColourAndChannel) {
  run("!p.background = 2");
  EXPECT_EQ(draws("erase"), Log{"erase c2 ch0"});
  EXPECT_EQ(draws("erase, color=5"), Log{"erase c5 ch0"});
  EXPECT_EQ(draws("erase, 3, color=5"), Log{"erase c3 ch0"});
  EXPECT_EQ(draws("erase, channel=2"), Log{"erase c2 ch2"});
  recorder().erase = nullptr;
  EXPECT_EQ(error_of("erase"), JIX_M_NOROUTINE);
}

TEST_F(PlotsTest, EachRoutineArmsTheLeaveGraphicsHook) {
  for (const char *statement : {"plots, [0, 1], [0, 1], /device", "polyfill, [0, 9, 9], [0, 0, 9], /device",
                                "r = convert_coord(0, 0, /device)", "erase"}) {
    run(statement);
    calls().clear();
    JIX_GrLeaveGraphics(0);
    JIX_GrLeaveGraphics(0);
    EXPECT_EQ(calls(), Log{"leave 0"}) << statement;
  }
}

TEST_F(PlotsTest, WindowDeviceOpensAWindowButConvertCoordOnlyWarns) {
  recorder().window_rtn = [](int, JIX_VPTR *, char *) {
    calls().push_back("window");
    jix::gr_current_device()->window = 0;
  };
  EXPECT_EQ(error_of("r = convert_coord(0, 0, /device)"), JIX_M_WINDOW_CLOSED);
  EXPECT_EQ(drawn(), Log{});
  EXPECT_EQ(draws("plots, [0, 1], [0, 1], /device"), (Log{"window", "draw 0,0 1,1 c255"}));
}

// The map of projection 8 (cylindrical equidistant, unit sphere) or 9
// (Mercator), with data scaled so that u, v = 0 is the centre of the device
// and u = pi its right edge.
class PlotsMapTest : public PlotsTest {
 protected:
  void SetUp() override {
    PlotsTest::SetUp();
    run("!x.type = 3 & !x.s = [0.5, 0.5 / !dpi] & !y.s = [0.5, 0.5 / !dpi]");
  }
  void TearDown() override {
    run("!x.type = 0 & !x.s = [0, 1] & !y.s = [0, 1]");
    jix::map_sysv_record() = JIX_MAP{};
    PlotsTest::TearDown();
  }
  static void projection(int index) {
    JIX_MAP &m = jix::map_sysv_record();
    m = JIX_MAP{};
    m.projection = index;
    m.simple = 1;
    m.a = 1;
    m.coso = 1;
    m.cosr = 1;
  }
};

TEST_F(PlotsMapTest, SegmentsAreProjected) {
  projection(8);
  // lon 90 is u = pi/2: normal x 0.75; lat 45 is v = pi/4: normal y 0.625.
  EXPECT_EQ(draws("plots, [0, 90], [0, 45]"), Log{"draw 8890,6350 13335,7938 c255"});
  EXPECT_EQ(run("print, !x.type"), "           3\n");
  // Device input is not map input.
  EXPECT_EQ(draws("plots, [0, 10], [0, 10], /device"), Log{"draw 0,0 10,10 c255"});
  // An end that cannot be projected (the pole on Mercator) draws nothing.
  projection(9);
  EXPECT_EQ(draws("plots, [0, 0], [0, 90]"), Log{});
}

TEST_F(PlotsMapTest, PolygonsAreProjected) {
  projection(8);
  EXPECT_EQ(draws("polyfill, [0, 90, 90], [0, 0, 45]"), Log{"polyfill style0 c255 8890,6350 13335,6350 13335,7938"});
  EXPECT_EQ(run("print, !x.type"), "           3\n");
  projection(9);
  EXPECT_EQ(draws("polyfill, [0, 90, 90], [0, 0, 90]"), Log{});
  EXPECT_EQ(draws("polyfill, [0, 90, 90], [0, 0, 45]").size(), 1u);
}

TEST_F(PlotsMapTest, SegmentRestoresTheAxisTypeWhenDrawingFails) {
  projection(8);
  recorder().draw = nullptr;
  EXPECT_EQ(error_of("plots, [0, 90], [0, 45]"), JIX_M_NOROUTINE);
  EXPECT_EQ(run("print, !x.type"), "           3\n");
}

// With a SEGMENT_LENGTH a segment runs through the pipeline in pieces of at
// most that much chord: a quarter turn (chord sqrt 2) in 15 pieces of 0.1.
// The projection stage it needs goes on a copy: !MAP keeps no stage.
TEST_F(PlotsMapTest, SegmentLengthCutsTheArcIntoPieces) {
  projection(8);
  jix::map_sysv_record().segment_length = 0.1;
  EXPECT_EQ(draws("plots, [0, 90], [0, 0]").size(), 15u);
  EXPECT_EQ(jix::map_stage_row(jix::map_sysv_record(), 0), nullptr);
  EXPECT_EQ(run("print, !x.type"), "           3\n");
  // A segment of length 0 draws nothing.
  JIX_GR_POINT a{};
  a.d = {10, 20, 0, 1};
  JIX_GR_ATTR attr{};
  JIX_GrAttrFromPlotCom(&attr, JIX_PlotComAddr());
  calls().clear();
  EXPECT_EQ(JIX_MapDrawSegment(&a, &a, &attr, 1, &jix::map_sysv_record()), 1);
  EXPECT_EQ(drawn(), Log{});
  // Without a segment length, an end that cannot be projected gives 0.
  projection(9);
  JIX_GR_POINT pole{};
  pole.d = {0, 90, 0, 1};
  EXPECT_EQ(JIX_MapDrawSegment(&a, &pole, &attr, 1, &jix::map_sysv_record()), 0);
}

std::vector<std::vector<double>> &pieces() {
  static std::vector<std::vector<double>> p;
  return p;
}

// Directly projected runs: the third of five points is on the far side of
// the orthographic globe, so the first two and the last two are the runs.
TEST_F(PlotsMapTest, DirectPolylineRunsAroundPointsThatDoNotProject) {
  projection(2);
  double lon[5] = {0, 10, 180, 20, 30}, lat[5] = {0, 0, 0, 0, 0};
  pieces().clear();
  JIX_MapDrawPolylineDouble(
      lon, lat, 5, [](double *u, double *, int n) { pieces().push_back(std::vector<double>(u, u + n)); }, nullptr,
      &jix::map_sysv_record());
  ASSERT_EQ(pieces().size(), 2u);
  EXPECT_EQ(pieces()[0].size(), 2u);
  EXPECT_NEAR(pieces()[0][1], std::sin(10 * 0.017453292519943295), 1e-12);
  EXPECT_EQ(pieces()[1].size(), 2u);
  EXPECT_NEAR(pieces()[1][1], std::sin(30 * 0.017453292519943295), 1e-12);
}

// A triangle cut by a plane stage carries its aux values to the cut.
TEST_F(PlotsMapTest, ClippedPolygonCarriesItsAuxValues) {
  projection(8);
  JIX_MAP &m = jix::map_sysv_record();
  double *r = jix::map_stage_add(m);
  r[0] = jix::PIPELINE_PLANE;
  r[1] = 1;  // keep x >= 0: longitudes within 90 of 0
  double *t = jix::map_stage_add(m);
  t[0] = jix::PIPELINE_TRANS;
  const double lon[] = {0, 120, 0, 0}, lat[] = {0, 0, 40, 40}, aux[] = {0, 1, 2, 2};
  pieces().clear();
  // The closing duplicate (vertex 3 repeats vertex 2) does not count.
  JIX_MapClipPolygonToCallback(
      lon, lat, aux, 4,
      [](double *u, double *, double *a, int n) {
        std::vector<double> piece(u, u + n);
        piece.insert(piece.end(), a, a + n);
        pieces().push_back(piece);
      },
      &m);
  ASSERT_EQ(pieces().size(), 1u);
  const std::vector<double> &p = pieces()[0];
  const size_t n = p.size() / 2;
  EXPECT_GE(n, 4u);
  for (size_t k = 0; k < n; ++k) {
    EXPECT_LE(p[k], 3.141592653589793 / 2 + 1e-6);  // u within the kept half
    EXPECT_GE(p[n + k], 0);
    EXPECT_LE(p[n + k], 2);
  }
}

// Polygon and polyline sets projected with their connectivity.
TEST_F(PlotsMapTest, ProjectedSets) {
  projection(8);
  run("sq = [[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]]");
  run("r = map_proj_forward(sq, polygons=c)");
  EXPECT_EQ(
      run("help, r & print, c"),
      "R               DOUBLE    = Array[2, 4]\n           4           0           1           2           3\n");
  run("r = map_proj_forward(sq, polylines=c)");
  EXPECT_EQ(run("help, r & print, n_elements(c)"), "R               DOUBLE    = Array[2, 5]\n           6\n");
  // FILL: the polygons become triangles; crossings add vertices.
  run("r = map_proj_forward(sq, polygons=c, /fill)");
  EXPECT_EQ(run("help, r & print, n_elements(c), c[0], c[4]"),
            "R               DOUBLE    = Array[2, 4]\n           8           3           3\n");
  run("two = [[0, 0], [10, 0], [10, 10], [0, 10], [5, 5], [15, 5], [15, 15], [5, 15]]");
  run("r = map_proj_forward(two, polygons=c, connectivity=[4, 0, 1, 2, 3, 4, 4, 5, 6, 7], /fill)");
  EXPECT_EQ(run("help, r"), "R               DOUBLE    = Array[2, 10]\n");
  // A group too small is refused before anything is projected.
  EXPECT_EQ(error_of("r = map_proj_forward(sq, polygons=c, connectivity=[3, 0, 1, 2, 2, 3, 4])"),
            JIX_M_GR2_INSUFFVERTS);
  EXPECT_EQ(error_of("r = map_proj_forward(sq, polygons=c, connectivity=[3, 0, 1, 9])"), JIX_M_GR2_BADCONNECT);
  // Nothing visible: the scalar 0, the output variable left alone.
  JIX_MAP &m = jix::map_sysv_record();
  double *r = jix::map_stage_add(m);
  r[0] = jix::PIPELINE_PLANE;
  r[1] = -1;
  r[4] = -2;  // keeps x <= -2: nowhere on the sphere
  double *t = jix::map_stage_add(m);
  t[0] = jix::PIPELINE_TRANS;
  run("c = 'kept' & r = map_proj_forward(sq, polygons=c)");
  EXPECT_EQ(run("help, r & print, c"), "R               DOUBLE    =        0.0000000\nkept\n");
}

// FILL of a concave polygon: the triangles cover exactly its area
// (shoelace) and none lies outside it.
TEST_F(PlotsMapTest, FilledPolygonTrianglesCoverIt) {
  projection(8);
  run("l = [[0, 0], [20, 0], [20, 10], [10, 10], [10, 20], [0, 20]]");
  run("uv = map_proj_forward(l, polygons=c, /fill)");
  JIX_VPTR uv = JIX_GetVarAddr1("UV", 0), c = JIX_GetVarAddr1("C", 0);
  ASSERT_TRUE(uv && c && (uv->flags & JIX_VAR_ARRAY) && (c->flags & JIX_VAR_ARRAY));
  const double *p = reinterpret_cast<const double *>(uv->value.arr->data);
  const JIX_LONG *t = reinterpret_cast<const JIX_LONG *>(c->value.arr->data);
  const double d2r = 0.017453292519943295;
  double area = 0;
  for (JIX_MEMINT i = 0; i + 3 < c->value.arr->n_elts; i += 4) {
    ASSERT_EQ(t[i], 3);
    const double *a = p + 2 * t[i + 1], *b = p + 2 * t[i + 2], *e = p + 2 * t[i + 3];
    area += std::fabs((b[0] - a[0]) * (e[1] - a[1]) - (b[1] - a[1]) * (e[0] - a[0])) / 2;
    const double cx = (a[0] + b[0] + e[0]) / 3 / d2r, cy = (a[1] + b[1] + e[1]) / 3 / d2r;
    EXPECT_TRUE(cx > 0 && cy > 0 && cx < 20 && cy < 20 && (cx < 10 || cy < 10)) << cx << "," << cy;
  }
  EXPECT_NEAR(area, 300 * d2r * d2r, 1e-12);
}

// On a device with depth the map's fill carries the polygon's z to every
// vertex; groups projected together give what each gives alone, in order.
TEST_F(PlotsMapTest, MapFillDepthAndGroupsProjectedTogether) {
  projection(8);
  recorder().flags = JIX_D_DEPTH;
  ASSERT_EQ(draws("polyfill, [0, 90, 90], [0, 0, 45], z=0.25").size(), 1u);
  ASSERT_EQ(fill_z().size(), 3u);
  for (double z : fill_z()) EXPECT_FLOAT_EQ(static_cast<float>(z), 0.25f);
  run("p = [[0, 0], [30, 0], [30, 30], [100, 10], [120, 10], [120, 40], [100, 40]]");
  run("both = map_proj_forward(p, polygons=cb, connectivity=[3, 0, 1, 2, 4, 3, 4, 5, 6])");
  run("one = map_proj_forward(p[*, 0:2], polygons=c1) & two = map_proj_forward(p[*, 3:6], polygons=c2)");
  EXPECT_EQ(run("print, n_elements(both), n_elements(one) + n_elements(two)"),
            run("print, n_elements(both), n_elements(both)"));
  EXPECT_EQ(run("print, both[*, 0:2] - one, both[*, 3:*] - two"),
            run("print, fltarr(2, 3) * 0d, fltarr(2, 4) * 0d"));
  EXPECT_EQ(run("print, cb"), run("print, [c1, c2[0], c2[1:*] + 3]"));
}

// The device point of symbol vertex (u, v) around the centre.
std::string at(int u, int v) { return std::to_string(8890 + 1778 * u) + "," + std::to_string(6350 + 1778 * v); }

// The vector from a to b as the recorder logs it; rest: its colour and
// thickness.
std::string seg(const std::string &a, const std::string &b, const char *rest = " c255") {
  return "draw " + a + " " + b + rest;
}

// The segments joining the vertices in order.
Log polyline(const std::vector<std::pair<int, int>> &v) {
  Log out;
  for (size_t i = 1; i < v.size(); ++i)
    out.push_back(seg(at(v[i - 1].first, v[i - 1].second), at(v[i].first, v[i].second)));
  return out;
}

TEST_F(PlotsTest, BuiltInSymbols) {
  const std::vector<std::pair<int, int>> shapes[] = {
      {},
      {{-1, 0}, {1, 0}, {0, 0}, {0, 1}, {0, -1}},
      {{-1, 0}, {1, 0}, {0, 0}, {0, 1}, {0, -1}, {0, 0}, {1, 1}, {-1, -1}, {0, 0}, {-1, 1}, {1, -1}},
      {{0, 0}, {0, 0}},
      {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}},
      {{0, 1}, {1, -1}, {-1, -1}, {0, 1}},
      {{0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}},
      {{1, 1}, {-1, -1}, {0, 0}, {-1, 1}, {1, -1}},
  };
  for (int psym = 1; psym <= 7; ++psym) {
    const std::string statement = "plots, 0.5, 0.5, /normal, psym=" + std::to_string(psym) + ", linestyle=2";
    EXPECT_EQ(draws(statement.c_str()), polyline(shapes[psym])) << statement;
  }
  // The size: SYMSIZE, else !P.SYMSIZE, else 1.
  run("!p.symsize = 2");
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=1")[0], seg(at(-2, 0), at(2, 0)));
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=1, symsize=0.5")[0], seg("8001,6350", "9779,6350"));
  run("!p.symsize = 0");
}

TEST_F(PlotsTest, NegativePsymJoinsTheSymbolsByLines) {
  Log log = draws("plots, [0.5, 0.6], [0.5, 0.5], /normal, psym=-3");
  EXPECT_EQ(log, (Log{seg(at(0, 0), at(0, 0)), seg("10668,6350", "10668,6350"), seg(at(0, 0), "10668,6350")}));
}

TEST_F(PlotsTest, OutOfRangeSymbols) {
  EXPECT_EQ(error_of("plots, 0.5, 0.5, /normal, psym=9"), JIX_M_PLOT_PSYMBAD);
  EXPECT_EQ(error_of("plots, 0.5, 0.5, /normal, psym=-9"), JIX_M_PLOT_PSYMBAD);
  // From !P.PSYM: a warning, and lines instead.
  run("!p.psym = 10");
  EXPECT_EQ(error_of("plots, [0.5, 0.6], [0.5, 0.5], /normal"), JIX_M_PLOT_PSYMBAD);
  EXPECT_EQ(draws("plots, [0.5, 0.6], [0.5, 0.5], /normal"), Log{seg(at(0, 0), "10668,6350")});
  run("!p.psym = 0");
  // A point that cannot be converted draws no symbol.
  EXPECT_EQ(draws("plots, !values.f_nan, 0.5, /normal, psym=1"), Log{});
}

TEST_F(PlotsTest, UserSymbol) {
  // The user symbol stays for the process: none may be defined before.
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(error_of("usersym, findgen(50), findgen(50)"), JIX_M_PLOT_NUMPNTS);
  EXPECT_EQ(error_of("plots, 0.5, 0.5, /normal, psym=8"), JIX_M_PLOT_NOUSERSYM);
  run("usersym, [[-1, 0], [1, 1]]");
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=8, color=9"), Log{seg(at(-1, 0), at(1, 1), " c9 t1")});
  // Its own colour and thickness win over the plot's.
  run("usersym, [-1, 1], [0, 0], color=4, thick=3");
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=8, color=9, thick=5"), Log{seg(at(-1, 0), at(1, 0), " c4 t3")});
  // The next USERSYM starts from the plot colour and thickness 1 again.
  run("usersym, [-1, 1], [0, 0]");
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=8, color=9"), Log{seg(at(-1, 0), at(1, 0), " c9 t1")});
}

TEST_F(PlotsTest, FilledUserSymbol) {
  run("usersym, [-1, 1, 1, -1], [-1, -1, 1, 1], /fill, color=6");
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=8"),
            Log{"polyfill style0 c6 " + at(-1, -1) + " " + at(1, -1) + " " + at(1, 1) + " " + at(-1, 1)});
  // Clipped to the clip box when there is one: the right half goes.
  Log clipped = draws("plots, 8890, 6350, /device, psym=8, noclip=0, clip=[0, 0, 8890, 12699]");
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_EQ(clipped[0].rfind("polyfill style0 c6 " + at(-1, -1) + " 8890,", 0), 0u) << clipped[0];
  EXPECT_EQ(clipped[0].find("10668"), std::string::npos) << clipped[0];
  // Nothing is left when the box misses the symbol.
  EXPECT_EQ(draws("plots, 8890, 6350, /device, psym=8, noclip=0, clip=[0, 0, 100, 100]"), Log{});
  // Without a polyfill slot: the software fill, line by line.
  recorder().polyfill = nullptr;
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=8").size(), 3556u);
  // FILL is cleared at every USERSYM call.
  run("usersym, [-1, 1, 1, -1], [-1, -1, 1, 1]");
  EXPECT_EQ(draws("plots, 0.5, 0.5, /normal, psym=8").size(), 3u);
}

}  // namespace
