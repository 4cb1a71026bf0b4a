// CONTOUR end to end: the lines a recording device receives, mapped back to
// data coordinates through the axis scaling the call left in !X and !Y; the
// choice of the levels; the keywords whose modes are not built; a golden
// picture on the Z device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/graphics.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"
#include "contour_lines.hpp"

namespace {

using contourtest::Lines;
using contourtest::Pt;
using contourtest::RefCase;

#include "contour_reference_table.inc"

using Segment = jixtest::RecordedLine;
std::vector<Segment> &segments() { return jixtest::recording().lines; }

constexpr JIX_LONG kDeviceSize = jixtest::kRecorderSize;
// The colour of the axes; the contour lines take C_COLORS 0, 1, ...
constexpr JIX_LONG kAxisColor = 200;

// Lines only: no device text, no text at an angle.
jixtest::RecorderOptions recorder_options() {
  return jixtest::recorder_of_size(kDeviceSize, kDeviceSize, jixtest::kRecorderCharWidth,
                                   jixtest::kRecorderCharHeight, 40000,
                                   jixtest::kRecordDraw | jixtest::kRecordErase | jixtest::kRecordLeave);
}

std::string numbers(const std::vector<double> &v) {
  std::ostringstream os;
  os << "[";
  for (size_t k = 0; k < v.size(); ++k) {
    std::ostringstream one;
    one.precision(17);
    one << v[k];
    std::string s = one.str();
    const size_t e = s.find('e');
    if (e == std::string::npos)
      s += 'd';
    else
      s[e] = 'd';
    os << (k ? ", " : "") << s;
  }
  os << "]";
  return os.str();
}

class ContourRoutineTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("CONTREC", recorder_options()), nullptr);
    ASSERT_TRUE(JIX_SetPlotSelect("CONTREC", MSG_RET));
    run("!p.multi = 0 & !p.font = -1 & !p.color = 200 & !p.position = 0 & !p.region = 0 & !p.title = ''");
    for (const char *a : {"!x", "!y", "!z"}) {
      std::ostringstream s;
      s << a << ".style = 0 & " << a << ".range = 0 & " << a << ".type = 0 & " << a << ".ticks = 0";
      run(s.str().c_str());
    }
    // z rises by 11 per column and is the same on every row: the contour at
    // level L is the vertical line x = L / 11.
    run("ramp = fltarr(10, 10) & for j = 0, 9 do ramp[*, j] = findgen(10) * 11");
    jixtest::recording().clear();
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  static double value_of(const char *expression) {
    return std::stod(run((std::string("print, ") + expression + ", format='(e25.17)'").c_str()));
  }
  // The recorded lines of colour `color`, in data coordinates, joined into
  // paths where one segment starts at the end of the last.
  static Lines lines_of(JIX_LONG color) {
    const double sx[2] = {value_of("!x.s[0]"), value_of("!x.s[1]")};
    const double sy[2] = {value_of("!y.s[0]"), value_of("!y.s[1]")};
    auto data = [&](JIX_LONG x, JIX_LONG y) {
      return Pt{(static_cast<double>(x) / kDeviceSize - sx[0]) / sx[1],
                (static_cast<double>(y) / kDeviceSize - sy[0]) / sy[1]};
    };
    Lines out;
    const Segment *last = nullptr;
    for (const Segment &s : segments()) {
      if (s.color != color) continue;
      if (!last || last->x1 != s.x0 || last->y1 != s.y0) out.push_back({data(s.x0, s.y0)});
      out.back().push_back(data(s.x1, s.y1));
      last = &s;
    }
    return out;
  }
  // The levels the ramp was contoured at: the x of each vertical line, x 11.
  static std::vector<double> ramp_levels() {
    std::set<long> seen;
    for (const auto &line : lines_of(0))
      for (const Pt &p : line) seen.insert(std::lround(p.x * 11 * 100));
    std::vector<double> out;
    for (long v : seen) out.push_back(static_cast<double>(v) / 100);
    return out;
  }
  // Whether running statement prints text (among other output).
  static bool prints(const char *statement, const std::string &text) {
    const std::string out = run(statement);
    std::string joined;
    for (size_t k = 0; k < out.size(); ++k) {
      // A long message is wrapped: the continuation starts with blanks.
      if (out[k] == '\n' && k + 1 < out.size() && out[k + 1] == ' ') {
        joined += ' ';
        while (k + 1 < out.size() && out[k + 1] == ' ') ++k;
        continue;
      }
      joined += out[k];
    }
    const bool found = joined.find(text) != std::string::npos;
    if (!found) ADD_FAILURE() << statement << " printed " << out;
    return found;
  }
  static size_t count_of(JIX_LONG color) {
    return static_cast<size_t>(
        std::count_if(segments().begin(), segments().end(), [&](const Segment &s) { return s.color == color; }));
  }
};

// ---- Against the reference ----

TEST_F(ContourRoutineTest, LinesMatchTheReferenceContourGenerator) {
  for (const RefCase &c : kRefCases) {
    segments().clear();
    ASSERT_EQ(run(("z = dblarr(" + std::to_string(c.nx) + ", " + std::to_string(c.ny) + ")").c_str()), "");
    // In pieces: a statement line has a limited length.
    for (size_t k = 0; k < c.z.size(); k += 40) {
      const size_t end = std::min(c.z.size(), k + 40);
      const std::string piece =
          "z[" + std::to_string(k) + ":" + std::to_string(end - 1) + "] = " +
          numbers(std::vector<double>(c.z.begin() + static_cast<long>(k), c.z.begin() + static_cast<long>(end)));
      ASSERT_EQ(run(piece.c_str()), "") << c.name;
    }
    run(("x = " + numbers(c.x)).c_str());
    run(("y = " + numbers(c.y)).c_str());
    run(("lv = " + numbers(c.levels)).c_str());
    ASSERT_EQ(run("contour, z, x, y, levels=lv, c_colors=indgen(n_elements(lv)), xstyle=1, ystyle=1"), "") << c.name;
    const double tolerance = 1e-4 * (c.x.back() - c.x.front());
    for (int level = 0; level < static_cast<int>(c.levels.size()); ++level) {
      const Lines theirs = contourtest::reference_lines(c, level);
      const Lines ours = lines_of(level);
      const std::string where = std::string(c.name) + " level " + std::to_string(level);
      ASSERT_FALSE(ours.empty()) << where;
      EXPECT_LT(contourtest::one_sided(ours, theirs), tolerance) << where;
      EXPECT_LT(contourtest::one_sided(theirs, ours), tolerance) << where;
    }
    EXPECT_GT(count_of(kAxisColor), 0u) << c.name << ": the axes are drawn";
  }
}

// ---- Levels ----

TEST_F(ContourRoutineTest, DefaultLevelsAreTheInteriorTicksOfTheZAxis) {
  struct Case {
    const char *keywords;
    std::vector<double> levels;
  } cases[] = {
      {"", {20, 40, 60, 80}},  // Z axis 0 .. 100 in 5 intervals
      {", nlevels=0", {20, 40, 60, 80}},
      {", nlevels=1", {50}},
      {", nlevels=3", {25, 50, 75}},
      {", nlevels=-4", {33.33, 66.67}},
      {", levels=[10, !values.d_nan, 30]", {10, 30}},
      {", levels=5.5", {5.5}},
  };
  for (const Case &c : cases) {
    segments().clear();
    const std::string statement = std::string("contour, ramp, c_colors=0") + c.keywords;
    ASSERT_EQ(run(statement.c_str()), "") << statement;
    const std::vector<double> got = ramp_levels();
    ASSERT_EQ(got.size(), c.levels.size()) << statement;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.levels[k], 0.02) << statement;
  }
  EXPECT_EQ(run("print, !z.crange"), "       0.0000000       100.00000\n");
}

TEST_F(ContourRoutineTest, LevelErrors) {
  EXPECT_TRUE(prints("contour, ramp, levels=[1, 3, 2]", "% CONTOUR: Contour levels must be in increasing order.\n"));
  EXPECT_TRUE(prints("contour, ramp, levels=[1, 1]", "% CONTOUR: Contour levels must be in increasing order.\n"));
  segments().clear();
  EXPECT_EQ(run("contour, ramp, levels=[!values.f_nan], c_colors=0"),
            "% CONTOUR: Invalid value specified for keyword LEVELS: No finite elements.\n");
  EXPECT_EQ(count_of(0), 0u) << "no contour";
  EXPECT_GT(count_of(kAxisColor), 0u) << "the axes";
}

TEST_F(ContourRoutineTest, NodataDrawsOnlyTheAxes) {
  ASSERT_EQ(run("contour, ramp, /nodata, c_colors=0"), "");
  EXPECT_EQ(count_of(0), 0u);
  EXPECT_GT(count_of(kAxisColor), 0u);
}

// OVERPLOT draws no axes, keeps the last plot's scaling and takes the level
// count of the last CONTOUR that set up its axes.
TEST_F(ContourRoutineTest, OverplotKeepsThePlotAndTheLevelCount) {
  ASSERT_EQ(run("contour, ramp, xrange=[0, 20], xstyle=1"), "");
  const double s1 = value_of("!x.s[1]");
  segments().clear();
  ASSERT_EQ(run("contour, ramp / 2, /overplot, c_colors=0"), "");
  EXPECT_EQ(count_of(kAxisColor), 0u);
  EXPECT_DOUBLE_EQ(value_of("!x.s[1]"), s1);
  // The halved ramp (0 .. 49.5) meets two of the 4 levels 20 .. 80, where
  // the ramp is 40 and 80; 2 levels (33.3, 66.7) would leave one.
  std::vector<double> got = ramp_levels();
  ASSERT_EQ(got.size(), 2u);
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], 40.0 * static_cast<double>(k + 1), 0.02);
}

TEST_F(ContourRoutineTest, ZAxisDrawnOnlyWithZaxis) {
  ASSERT_EQ(run("contour, ramp"), "");
  const size_t without = count_of(kAxisColor);
  segments().clear();
  ASSERT_EQ(run("contour, ramp, zaxis=1"), "");
  EXPECT_GT(count_of(kAxisColor), without);
}

TEST_F(ContourRoutineTest, SplineIsReportedAndIgnored) {
  EXPECT_EQ(run("contour, ramp, /spline"),
            "% CONTOUR: Spline feature superseeded by MIN_CURVE_SURF library function.\n");
}

// ---- Modes not built yet ----

TEST_F(ContourRoutineTest, UnbuiltModesAreReported) {
  struct Case {
    const char *statement, *printed;
  } cases[] = {
      {"contour, ramp, /irregular", "% CONTOUR: Incorrect number of arguments.\n"},
      {"contour, ramp, findgen(10), findgen(10), /irregular, triangulation=[0, 1, 2]",
       "% CONTOUR: Keywords IRREGULAR : (CONNECTIVITY | TRIANGULATION) are mutually exclusive.\n"},
  };
  for (const Case &c : cases) EXPECT_TRUE(prints(c.statement, c.printed));
}

// ---- Whether a call draws ----

TEST_F(ContourRoutineTest, CallDrawsUnlessAPathKeywordIsGiven) {
  struct Case {
    std::vector<std::string> names;  // one per argument, empty for positional
    int draws;
  } cases[] = {
      {{""}, 1},          {{"", "PATH_XY"}, 0},    {{"", "path_i"}, 0}, {{"", "PATH_F"}, 0},
      {{"", "PATH_"}, 1}, {{"", "PATH_INFOX"}, 1}, {{"", "PATH_D"}, 1}, {{"", "FILL", "PATH_FILENAME"}, 0},
  };
  for (const Case &c : cases) {
    std::string block;
    for (const std::string &n : c.names) {
      block += n;
      block += '\0';
    }
    std::vector<JIX_VPTR> argv(c.names.size(), nullptr);
    EXPECT_EQ(JIX_ContourCallDraws(static_cast<int>(c.names.size()), argv.data(), block.data()), c.draws)
        << c.names.back();
  }
  EXPECT_EQ(JIX_ContourCallDraws(0, nullptr, nullptr), 1);
}

// ---- Golden picture ----

class ContourGolden : public jixtest::ZDeviceTest {};

TEST_F(ContourGolden, PeaksWithAxes) {
  const char *statements[] = {
      "device, set_resolution=[320, 240] & !p.multi = 0 & !p.color = 255 & !p.background = 0 & erase",
      "x = (findgen(41) - 20) / 5 & y = (findgen(31) - 15) / 5",
      "z = fltarr(41, 31) & for j = 0, 30 do z[*, j] = exp(-((x - 1) ^ 2 + (y[j] - 0.5) ^ 2)) - 0.7 * "
      "exp(-((x + 1.5) ^ 2 + (y[j] + 1) ^ 2) / 2)",
      "contour, z, x, y, nlevels=8, c_colors=[80, 160, 255], c_linestyle=[0, 2], title='Peaks', xtitle='x', "
      "ytitle='y'",
  };
  for (const char *st : statements) ASSERT_EQ(run(st), "") << st;
  EXPECT_EQ(compare_golden("contour_peaks", "dgraphics/golden"), 0);
}

}  // namespace
