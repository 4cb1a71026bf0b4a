// DRAW_ROI and LABEL_PLOTS: groups of regions filled on the Z device with
// interior regions cutting holes (against a numpy reference), line and
// pattern fills, symbols and vectors of point and polyline regions seen by a
// recording device, the walk along a path, the labels' places and turns,
// and the text orientation behind them (against a Gram-Schmidt reference).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/graphics_roi.hpp"
#include "geometry/maps.hpp"
#include "ograph/atoms/text/text_orient.hpp"
#include "support/call.hpp"
#include "support/files.hpp"
#include "support/maps.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace {

#include "draw_roi_reference_table.inc"

using Log = std::vector<std::string>;

// The regions' maker and the methods that spoil a vertex buffer, shared
// with the language-level cases.
std::string region_fixture() { return jixtest::read_file(JIX_TEST_SOURCE_DIR "/pro/dgraphics/make_roi.pro"); }

// ---- Fills on the Z device ---------------------------------------------------------------

class DrawRoiZTest : public jixtest::ZDeviceTest {
 protected:
  void SetUp() override {
    ZDeviceTest::SetUp();
    jixtest::compile_text_once(region_fixture().c_str());
    run("device, set_resolution=[32, 24]");
    run("erase");
  }
  // The picture as rows of '#' (lit) and '.', the top row first.
  static std::vector<std::string> picture() {
    const JIX_DEVICE &d = jix::z_device();
    std::vector<std::string> rows;
    for (int y = d.y_size - 1; y >= 0; --y) {
      std::string row;
      for (int x = 0; x < d.x_size; ++x) row += jix::z_state().pixels[y * d.x_size + x] ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  static int lit() {
    int n = 0;
    for (const std::string &row : picture()) n += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    return n;
  }
};

TEST_F(DrawRoiZTest, GroupsFillTogetherWithHoles) {
  for (const FillCase &c : kFillCases) {
    run("erase");
    run(c.regions);
    run("draw_roi, g, /device, color=255");
    const std::vector<std::string> expect(std::begin(c.rows), std::end(c.rows));
    EXPECT_EQ(picture(), expect) << c.name;
  }
}

TEST_F(DrawRoiZTest, RegionsAloneAndEmptyGroups) {
  // An interior region with nothing around it: its outline only.
  run("draw_roi, make_roi([5, 15, 15, 5], [5, 5, 15, 15], /interior), /device, color=255");
  EXPECT_EQ(lit(), 40);
  run("erase");
  run("draw_roi, make_roi([5, 15, 15, 5], [5, 5, 15, 15]), /device, color=255");
  EXPECT_EQ(lit(), 121);
  run("erase");
  run("draw_roi, obj_new('JIXanROIGroup'), /device, color=255");
  EXPECT_EQ(lit(), 0);
  // A region without vertices, and a group member that is no region.
  run("g = obj_new('JIXanROIGroup') & g->add, obj_new('JIXanROI') & g->add, obj_new('JIX_CONTAINER')");
  run("g->add, make_roi([1, 3, 3, 1], [1, 1, 3, 3])");
  run("draw_roi, g, /device, color=255");
  EXPECT_EQ(lit(), 9);
}

TEST_F(DrawRoiZTest, PolygonsOffTheDeviceAreClipped) {
  // Vertices far outside the picture, in both directions.
  run("draw_roi, make_roi([-5000, 20, 20, -5000], [-3000, -3000, 10, 10]), /device, color=255");
  EXPECT_EQ(lit(), 21 * 11);
  // A clip box with NOCLIP 0.
  run("erase");
  run("draw_roi, make_roi([0, 31, 31, 0], [0, 0, 23, 23]), /device, color=255, clip=[4, 4, 9, 7], noclip=0");
  EXPECT_EQ(lit(), 6 * 4);
}

// ---- What a recording device receives --------------------------------------------------------

// 100000 units square, 7200 to the centimetre (254 to the point), characters
// of 1000 units (a symbol of size 1 is 1000 wide).
jixtest::RecorderOptions recorder_options(unsigned slots) {
  jixtest::RecorderOptions o = jixtest::recorder_of_size(100000, 100000, 1000, 1000, 7200, slots);
  o.flags = 0;
  return o;
}
constexpr unsigned kDrawSlots = jixtest::kRecordDraw | jixtest::kRecordLeave | jixtest::kRecordErase;

class DrawRoiRecordTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_TRUE(jixtest::select_recording_device("ROIREC", recorder_options(kDrawSlots | jixtest::kRecordPixels)));
    jixtest::compile_text_once(region_fixture().c_str());
    JIX_GrLeaveGraphics(0);
    jixtest::recording().clear();
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  static Log draws(const char *statement) {
    jixtest::recording().clear();
    run(statement);
    return jixtest::recording().drawing_log();
  }
  static std::vector<jixtest::RecordedLine> lines(const char *statement) {
    jixtest::recording().clear();
    run(statement);
    return jixtest::recording().lines;
  }
  static int error_of(const char *statement) {
    run("message, /reset");
    run(statement);
    return jixtest::last_message_code();
  }
};

TEST_F(DrawRoiRecordTest, PointAndPolylineRegions) {
  run("p = make_roi([1000, 5000], [2000, 6000], type=0)");
  run("l = make_roi([1000, 5000, 5000], [2000, 2000, 6000], type=1)");
  struct Case {
    const char *statement;
    Log expect;
  };
  const Case cases[] = {
      // Symbol 3, a dot, at each vertex when PSYM is not given.
      {"draw_roi, p, /device", {"draw 1000,2000 1000,2000 c255", "draw 5000,6000 5000,6000 c255"}},
      // Below 1 and above 8 both give the dot for points.
      {"draw_roi, p, /device, psym=-4", {"draw 1000,2000 1000,2000 c255", "draw 5000,6000 5000,6000 c255"}},
      {"draw_roi, p, /device, psym=4, symsize=2, color=7",
       {"draw 1000,3000 2000,2000 c7", "draw 2000,2000 1000,1000 c7", "draw 1000,1000 0,2000 c7",
        "draw 0,2000 1000,3000 c7", "draw 5000,7000 6000,6000 c7", "draw 6000,6000 5000,5000 c7",
        "draw 5000,5000 4000,6000 c7", "draw 4000,6000 5000,7000 c7"}},
      // A polyline: its vectors, a new line at each call.
      {"draw_roi, l, /device, thick=2", {"draw 1000,2000 5000,2000 c255 t2", "draw 5000,2000 5000,6000 c255 t2"}},
      {"draw_roi, l, /device, psym=-1", {"draw 1000,2000 5000,2000 c255", "draw 5000,2000 5000,6000 c255"}},
      // With a symbol: the symbols and the vectors.
      {"draw_roi, make_roi([1000, 5000], [2000, 2000], type=1), /device, psym=3",
       {"draw 1000,2000 1000,2000 c255", "draw 5000,2000 5000,2000 c255", "draw 1000,2000 5000,2000 c255"}},
      // Per-point colours follow the vertices.
      {"draw_roi, l, /device, color=[1, 2, 3]", {"draw 1000,2000 5000,2000 c2", "draw 5000,2000 5000,6000 c3"}},
      // Normal and data coordinates.
      {"draw_roi, make_roi([0.1, 0.2], [0.3, 0.3], type=1, /double), /normal",
       {"draw 10000,30000 20000,30000 c255"}},
      {"draw_roi, make_roi([0.1, 0.2], [0.3, 0.3], type=1)", {"draw 10000,30000 20000,30000 c255"}},
  };
  for (const Case &c : cases) EXPECT_EQ(draws(c.statement), c.expect) << c.statement;
  // PSYM 9 warns and draws the dots.
  EXPECT_EQ(draws("draw_roi, p, /device, psym=9"),
            (Log{"draw 1000,2000 1000,2000 c255", "draw 5000,6000 5000,6000 c255"}));
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_PLOT_PSYMBAD);
  // A group draws its members in list order, also members of different
  // types (which only the container's own ADD puts together).
  EXPECT_EQ(
      draws("g = obj_new('JIXanROIGroup') & g->add, l & g->JIX_CONTAINER::add, p & draw_roi, g, /device, psym=-3"),
      (Log{"draw 1000,2000 5000,2000 c255", "draw 5000,2000 5000,6000 c255", "draw 1000,2000 1000,2000 c255",
           "draw 5000,6000 5000,6000 c255"}));
}

// The columns each line drawn covers, by scan line.
std::map<int, std::set<int>> coverage(const std::vector<jixtest::RecordedLine> &lines, bool vertical) {
  std::map<int, std::set<int>> out;
  for (const jixtest::RecordedLine &l : lines) {
    const int at = vertical ? l.x0 : l.y0;
    const int a = vertical ? std::min(l.y0, l.y1) : std::min(l.x0, l.x1);
    const int b = vertical ? std::max(l.y0, l.y1) : std::max(l.x0, l.x1);
    for (int c = a; c <= b; ++c) out[at].insert(c);
  }
  return out;
}

std::set<int> range_set(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> s;
  for (auto [a, b] : ranges)
    for (int c = a; c <= b; ++c) s.insert(c);
  return s;
}

TEST_F(DrawRoiRecordTest, LineFillsLeaveTheHoleOpen) {
  run("g = obj_new('JIXanROIGroup') & g->add, make_roi([0, 900, 900, 0], [0, 0, 900, 900])");
  run("g->add, make_roi([360, 540, 540, 360], [360, 360, 540, 540], /interior)");
  // SPACING 0.0125 cm: a line every 90 units.
  const std::vector<jixtest::RecordedLine> across = lines("draw_roi, g, /device, spacing=0.0125");
  for (const jixtest::RecordedLine &l : across) ASSERT_EQ(l.y0, l.y1);
  const std::map<int, std::set<int>> rows = coverage(across, false);
  std::vector<int> ys;
  for (const auto &[y, cols] : rows) ys.push_back(y);
  EXPECT_EQ(ys, (std::vector<int>{0, 90, 180, 270, 360, 450, 540, 630, 720, 810, 900}));
  for (const auto &[y, cols] : rows) {
    const std::set<int> expect = y == 450 ? range_set({{0, 360}, {540, 900}}) : range_set({{0, 900}});
    EXPECT_EQ(cols, expect) << "line " << y;
  }
  // ORIENTATION 90: the lines stand upright, every 90 units across. (In the
  // turned frame the polygon lies on negative lines, whose pixels are taken
  // one unit nearer 0, so a line that meets an edge exactly may fall on
  // either side of it.)
  const std::vector<jixtest::RecordedLine> upright = lines("draw_roi, g, /device, spacing=0.0125, orientation=90");
  for (const jixtest::RecordedLine &l : upright) ASSERT_EQ(l.x0, l.x1);
  const std::map<int, std::set<int>> columns = coverage(upright, true);
  ASSERT_GE(columns.size(), 10u);
  ASSERT_EQ(columns.count(450), 1u);
  for (const auto &[x, cover] : columns) EXPECT_EQ(x % 90, 0) << x;
  EXPECT_EQ(columns.at(450), range_set({{0, 360}, {540, 900}}));
  EXPECT_EQ(columns.at(270), range_set({{0, 900}}));
  EXPECT_EQ(columns.at(630), range_set({{0, 900}}));
}

TEST_F(DrawRoiRecordTest, SolidFillsKeepTheThicknessOfLaterRegions) {
  run("g = obj_new('JIXanROIGroup') & g->add, make_roi([0, 4, 4, 0], [0, 0, 2, 2])");
  run("g->JIX_CONTAINER::add, make_roi([100, 200], [50, 50], type=1)");
  const std::vector<jixtest::RecordedLine> drawn = lines("draw_roi, g, /device, thick=3, linestyle=2");
  // The polyline comes first (the fill is drawn after every region) with
  // the call's thickness and style; the fill's spans with none.
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].x0, 100);
  EXPECT_EQ(drawn[0].thick, 3.0f);
  EXPECT_EQ(drawn[0].linestyle, 2);
  std::set<int> rows;
  for (size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].thick, 0.0f);
    EXPECT_EQ(drawn[i].linestyle, 0);
    rows.insert(drawn[i].y0);
  }
  EXPECT_EQ(rows, (std::set<int>{0, 1, 2}));
}

TEST_F(DrawRoiRecordTest, PatternFillsWriteRowsOfThePattern) {
  run("pat = bindgen(3, 2) + 1b");
  jixtest::recording().clear();
  run("draw_roi, make_roi([10, 20, 20, 10], [10, 10, 15, 15]), /device, pattern=pat");
  std::map<std::pair<int, int>, int> written;
  for (const jixtest::RecordedTransfer &t : jixtest::recording().transfers) {
    ASSERT_EQ(t.height, 1);
    EXPECT_EQ(t.tv.true_, 0);
    EXPECT_EQ(t.tv.pixel_stride, 1);
    EXPECT_EQ(t.tv.line_stride, t.width);
    EXPECT_EQ(t.tv.temporary, 0);
    // A corner pixel belongs to two edges and is written by both, alike.
    for (int i = 0; i < t.width; ++i) {
      const auto [at, fresh] = written.emplace(std::pair{t.x + i, t.y}, t.data[i]);
      EXPECT_EQ(at->second, t.data[i]) << (fresh ? "" : "written again");
    }
  }
  ASSERT_EQ(written.size(), 11u * 6u);
  for (const auto &[at, value] : written) {
    const auto [x, y] = at;
    EXPECT_EQ(value, (y % 2) * 3 + x % 3 + 1) << x << "," << y;
  }
}

TEST_F(DrawRoiRecordTest, Errors) {
  EXPECT_EQ(error_of("draw_roi, 5"), JIX_M_REQOBJREF);
  EXPECT_EQ(error_of("draw_roi, obj_new()"), JIX_M_OBJREF_BAD);
  EXPECT_EQ(error_of("draw_roi, [make_roi([1, 2], [1, 2]), make_roi([1, 2], [1, 2])]"), JIX_M_NOT1ELT);
  EXPECT_EQ(error_of("draw_roi, obj_new('JIX_CONTAINER')"), JIX_M_NOTCLASS);
  EXPECT_NE(
      run("draw_roi, obj_new('JIX_CONTAINER')").find("Argument 1 should be of class type JIXanROI or JIXanROIGroup"),
      std::string::npos);
  // A vertex buffer that is gone, or smaller than the vertices claimed.
  EXPECT_EQ(error_of("r = make_roi([1, 5, 5], [1, 1, 5]) & r->drop & draw_roi, r, /device"), JIX_M_PTR_BAD);
  EXPECT_EQ(error_of("r = obj_new('JIXanROI') & r->claim, 3 & draw_roi, r, /device"), JIX_M_PTR_BAD);
  EXPECT_EQ(error_of("r = make_roi([1, 5, 5], [1, 1, 5]) & r->claim, 1000 & draw_roi, r, /device"),
            JIX_M_TOOFEWELTS);
  // In a group the error stops the call before anything is filled.
  jixtest::recording().clear();
  EXPECT_EQ(error_of("g = obj_new('JIXanROIGroup') & g->add, make_roi([0, 9, 9], [0, 0, 9]) & "
                     "r = make_roi([1, 5, 5], [1, 1, 5]) & r->drop & g->add, r & draw_roi, g, /device"),
            JIX_M_PTR_BAD);
  EXPECT_EQ(jixtest::recording().lines.size(), 0u);
  EXPECT_EQ(error_of("draw_roi, make_roi([1], [1]), /device"), JIX_M_POLYFILL_BADN);
  // A pattern fill on a device without a pixels slot.
  jixtest::recorder_record("ROIREC").pixels = nullptr;
  EXPECT_EQ(error_of("draw_roi, make_roi([0, 9, 9], [0, 0, 9]), /device, pattern=bytarr(2, 2)"), JIX_M_NOROUTINE);
}

// ---- The walk along a path ----------------------------------------------------------------

JIX_GR_PATH_WALK walk_of(JIX_MEMINT count, double first, double repeat) {
  JIX_GR_PATH_WALK w{};
  w.count = count;
  w.first_distance = first;
  w.repeat = repeat;
  return w;
}

// The points of a walk over device points (no conversion).
std::vector<std::pair<double, double>> walk_points(const std::vector<double> &x, const std::vector<double> &y,
                                                   const JIX_LONG *list, JIX_GR_PATH_WALK &w) {
  const double z = 0;
  const double *xyz[3] = {x.data(), y.data(), &z};
  const int strides[3] = {1, 1, 0};
  std::vector<std::pair<double, double>> out;
  JIX_GR_POINT p{};
  while (JIX_GrPathStep(xyz, list, strides, JIX_COORD_DEVICE, 1, nullptr, &w, &p)) {
    EXPECT_EQ(p.d.w, 1.0);
    out.emplace_back(p.d.x, p.d.y);
    if (out.size() > 100) break;
  }
  return out;
}

using Points = std::vector<std::pair<double, double>>;

TEST(PathStepTest, StraightPathAtRegularDistances) {
  JIX_GR_PATH_WALK w = walk_of(2, 10, 20);
  EXPECT_EQ(walk_points({0, 100}, {5, 5}, nullptr, w), (Points{{10, 5}, {30, 5}, {50, 5}, {70, 5}, {90, 5}}));
  EXPECT_DOUBLE_EQ(w.available, 10);
  EXPECT_EQ(w.steps, 5);
  // A first distance of 0 gives the start.
  JIX_GR_PATH_WALK from_start = walk_of(2, 0, 50);
  EXPECT_EQ(walk_points({0, 100}, {0, 0}, nullptr, from_start), (Points{{0, 0}, {50, 0}, {100, 0}}));
  EXPECT_DOUBLE_EQ(from_start.available, 0);
}

TEST(PathStepTest, CornersRepeatedVerticesAndVertexLists) {
  // (0, 0) to (30, 0) to (30, 40), with the middle vertex given twice.
  const std::vector<double> x = {0, 30, 30, 30}, y = {0, 0, 0, 40};
  JIX_GR_PATH_WALK w = walk_of(4, 0, 25);
  EXPECT_EQ(walk_points(x, y, nullptr, w), (Points{{0, 0}, {25, 0}, {30, 20}}));
  EXPECT_DOUBLE_EQ(w.available, 20);
  // Walked backwards through a vertex list, from its second entry: (30, 40)
  // down to (30, 0) and on to (0, 0).
  const JIX_LONG list[] = {9, 3, 1, 0};
  JIX_GR_PATH_WALK back = walk_of(3, 35, 30);
  back.first = 1;
  EXPECT_EQ(walk_points(x, y, list, back), (Points{{30, 5}, {5, 0}}));
  EXPECT_DOUBLE_EQ(back.available, 5);
  // A vertex without a position: the segments to and from it count for
  // nothing.
  JIX_GR_PATH_WALK gap = walk_of(4, 5, 10);
  EXPECT_EQ(walk_points({0, std::nan(""), 10, 30}, {0, 0, 0, 0}, nullptr, gap), (Points{{15, 0}, {25, 0}}));
  EXPECT_DOUBLE_EQ(gap.available, 5);
  // One vertex, or none, has no length.
  JIX_GR_PATH_WALK one = walk_of(1, 0, 5);
  EXPECT_EQ(walk_points({3}, {4}, nullptr, one), Points{});
  JIX_GR_PATH_WALK none = walk_of(0, 0, 5);
  EXPECT_EQ(walk_points({}, {}, nullptr, none), Points{});
}

// ---- LABEL_PLOTS on the recording device --------------------------------------------------------

// The centre of each plus sign drawn (its first stroke's middle) and the
// stroke's direction.
struct Plus {
  double x, y;
  int dx, dy;
};

std::vector<Plus> pluses(const std::vector<jixtest::RecordedLine> &lines) {
  std::vector<Plus> out;
  for (size_t i = 0; i + 3 < lines.size(); i += 4) {
    const jixtest::RecordedLine &l = lines[i];
    const auto sign = [](int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    out.push_back({(l.x0 + l.x1) / 2.0, (l.y0 + l.y1) / 2.0, sign(l.x1 - l.x0), sign(l.y1 - l.y0)});
  }
  return out;
}

TEST_F(DrawRoiRecordTest, LabelsAlongAStraightPath) {
  // 100 points along x from 10000: labels at 10, 30, 50, 70, 90 points (254
  // units each), each a plus sign whose first stroke runs along the path.
  const std::vector<jixtest::RecordedLine> drawn =
      lines("label_plots, [10000, 35400], [20000, 20000], /device, psym=1, label_delta=20, label_excess=e");
  ASSERT_EQ(drawn.size(), 20u);
  const std::vector<Plus> p = pluses(drawn);
  const double at[] = {12540, 17620, 22700, 27780, 32860};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(p[i].x, at[i], 0.5);
    EXPECT_NEAR(p[i].y, 20000, 0.5);
    EXPECT_EQ(p[i].dx, 1);
    EXPECT_EQ(p[i].dy, 0);
    EXPECT_EQ(std::abs(drawn[4 * i].x1 - drawn[4 * i].x0), 1000);
  }
  EXPECT_EQ(run("help, e"), "E               DOUBLE    =        10.000000\n");
}

TEST_F(DrawRoiRecordTest, LabelsTurnWithThePath) {
  struct Case {
    const char *statement;
    int dx, dy;  // the direction of each plus sign's first stroke
  };
  const Case cases[] = {
      {"label_plots, [50000, 50000], [10000, 35400], /device, psym=1, label_delta=20", 0, 1},
      {"label_plots, [50000, 50000], [35400, 10000], /device, psym=1, label_delta=20", 0, -1},
      {"label_plots, [35400, 10000], [50000, 50000], /device, psym=1, label_delta=20", -1, 0},
      {"label_plots, [10000, 30000], [10000, 30000], /device, psym=1, label_delta=20", 1, 1},
      // Data coordinates (!X.S and !Y.S of 0 and 1: normal), [2, n] form.
      {"label_plots, [[0.1, 0.5], [0.1, 0.8]], psym=1, label_delta=20", 0, 1},
  };
  for (const Case &c : cases) {
    const std::vector<Plus> p = pluses(lines(c.statement));
    ASSERT_FALSE(p.empty()) << c.statement;
    for (const Plus &s : p) {
      EXPECT_EQ(s.dx, c.dx) << c.statement;
      EXPECT_EQ(s.dy, c.dy) << c.statement;
    }
  }
  // Round a corner 50 points along: the labels before it run along x, those
  // after along y; the one on the corner takes the chord across it, from 10
  // points before to 10 after.
  const std::vector<Plus> p =
      pluses(lines("label_plots, [10000, 22700, 22700], [10000, 10000, 27780], /device, psym=1, label_delta=20"));
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(std::pair(p[1].dx, p[1].dy), std::pair(1, 0));
  EXPECT_EQ(std::pair(p[2].dx, p[2].dy), std::pair(1, 1));
  EXPECT_EQ(std::pair(p[3].dx, p[3].dy), std::pair(0, 1));
  EXPECT_EQ(std::pair(p[5].dx, p[5].dy), std::pair(0, 1));
  EXPECT_NEAR(p[2].x, 22700, 0.5);
  EXPECT_NEAR(p[2].y, 10000, 0.5);
}

TEST_F(DrawRoiRecordTest, LabelDistancesAndExcess) {
  struct Case {
    const char *keywords;
    int labels;
    double excess;
  };
  // The path is 100 points long.
  const Case cases[] = {
      {"", 13, 0},                        // 4, then every 8: the last at 100
      {", label_delta=20", 5, 10},        // 10, 30, ... 90
      {", label_delta=[5, 30]", 4, 5},    // 5, 35, 65, 95
      {", label_delta=[-7, 40]", 3, 20},  // a negative first distance is 0
      {", label_delta=-3", 201, 0},       // the repeat is at least 0.5
      {", label_delta=[120, 5]", 0, 100},
  };
  for (const Case &c : cases) {
    const std::string statement =
        std::string("label_plots, [10000, 35400], [20000, 20000], /device, psym=1, label_excess=e") + c.keywords;
    EXPECT_EQ(lines(statement.c_str()).size(), static_cast<size_t>(4 * c.labels)) << statement;
    EXPECT_NEAR(JIX_DoubleScalar(JIX_GetVarAddr("E")), c.excess, 1e-6) << statement;
  }
  // Without LABEL_EXCESS nothing is stored; PSYM 0 draws nothing but walks.
  run("e = 'kept'");
  run("label_plots, [10000, 35400], [20000, 20000], /device, psym=1");
  EXPECT_EQ(run("print, e"), "kept\n");
  EXPECT_EQ(lines("label_plots, [10000, 35400], [20000, 20000], /device, label_excess=e").size(), 0u);
  EXPECT_NEAR(JIX_DoubleScalar(JIX_GetVarAddr("E")), 0, 1e-6);
}

TEST_F(DrawRoiRecordTest, LabelsOnAMapProjection) {
  // Cylindrical equidistant on the unit sphere, u = 0 at the device's centre
  // and u = pi at its right edge: the equator from longitude 0 to 90 runs
  // from x 50000 to 75000, 98.43 points.
  run("!x.type = 3 & !x.s = [0.5, 0.5 / !dpi] & !y.s = [0.5, 0.5 / !dpi]");
  JIX_MAP &m = jix::map_sysv_record();
  m = jixtest::lonlat_map();
  const std::vector<Plus> p = pluses(lines("label_plots, [0, 90], [0, 0], psym=1, label_delta=20, label_excess=e"));
  run("!x.type = 0 & !x.s = [0, 1] & !y.s = [0, 1]");
  m = JIX_MAP{};
  ASSERT_EQ(p.size(), 5u);
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(p[i].x, 50000 + 2540.0 * static_cast<double>(2 * i + 1), 1);
    EXPECT_NEAR(p[i].y, 50000, 1);
    EXPECT_EQ(std::pair(p[i].dx, p[i].dy), std::pair(1, 0));
  }
  EXPECT_NEAR(JIX_DoubleScalar(JIX_GetVarAddr("E")), 25000.0 / 254 - 90, 1e-6);
}

// ---- Text orientation -----------------------------------------------------------------------

TEST(TextOrientTest, PerpendicularDirections) {
  struct Case {
    float dir[3], expect[3];
  };
  const Case cases[] = {
      {{0, 0, 5}, {0, 1, 0}},  {{-2, 1, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, 1, 0}},  {{1, -1, 0}, {0, 1, 0}},
      {{0, 3, 1}, {-1, 0, 0}}, {{0, -3, 0}, {1, 0, 0}},  {{0, 0, -2}, {0, 1, 0}}, {{0, 0, 0}, {0, -1, 0}},
  };
  for (const Case &c : cases) {
    float out[3] = {9, 9, 9};
    JIX_igPerpendicularDir(c.dir, out);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(c.expect, c.expect + 3))
        << c.dir[0] << "," << c.dir[1] << "," << c.dir[2];
  }
}

class TextOrientMessageTest : public jixtest::StatementTest {};

TEST_F(TextOrientMessageTest, OrientationMatrices) {
  for (const OrientCase &c : kOrientCases) {
    double m[16];
    JIX_igTextOrientMatrix(c.baseline, c.updir, 0, 0, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], c.matrix[i], 1e-6) << "element " << i;
    // The same directions as doubles.
    const double b[3] = {c.baseline[0], c.baseline[1], c.baseline[2]};
    const double u[3] = {c.updir[0], c.updir[1], c.updir[2]};
    double md[16];
    JIX_igTextOrientMatrix(b, u, 1, 0, md);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(md[i], c.matrix[i], 1e-6) << "element " << i;
  }
  // A half turn about y, its tiny terms snapped to exactly 0.
  const float back[3] = {-1, 0, 0}, up[3] = {0, 1, 0};
  double m[16];
  JIX_igTextOrientMatrix(back, up, 0, 0, m);
  EXPECT_EQ(std::vector<double>(m, m + 16), (std::vector<double>{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
  // On glass the z parts are dropped.
  const float tilted[3] = {0, 1, 7}, any[3] = {-1, 0, 3};
  JIX_igTextOrientMatrix(tilted, any, 0, 1, m);
  EXPECT_EQ(std::vector<double>(m, m + 16), (std::vector<double>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // Coincident directions: -822 and the identity.
  const float z[3] = {0, 0, 1};
  const std::string said = [&] {
    jixtest::captured().clear();
    JIX_igTextOrientMatrix(z, z, 0, 0, m);
    return jixtest::captured();
  }();
  EXPECT_EQ(std::vector<double>(m, m + 16), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR2_VEC_COINC);
  EXPECT_NE(said.find("Baseline and Updir vectors are coincident."), std::string::npos) << said;
}

}  // namespace
