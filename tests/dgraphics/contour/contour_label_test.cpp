// Contour labels and downhill ticks: paths drawn directly with the labelled
// drawing (label places, gaps, the 0.4 / 0.5 / 0.6 cycle, the straightness
// and spacing rules, ticks), CONTOUR calls whose labels and ticks a
// recording device receives, and a golden picture on the Z device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/plots/plot.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace {

using jixtest::RecordedLine;
using jixtest::RecordedText;
using jixtest::recording;

constexpr double kUnit = jixtest::kRecorderSize;
// The recorder's character width in normal units.
constexpr double kCharWidth = jixtest::kRecorderCharWidth / kUnit;
// A quarter character height: how far a label sits below its line.
constexpr double kDrop = 0.25 * jixtest::kRecorderCharHeight / kUnit;
// Device units are whole: positions agree to a few of them.
constexpr double kTol = 3 / kUnit;

double nx(JIX_LONG v) { return static_cast<double>(v) / kUnit; }

struct P {
  double x, y;
};

// ---- The labelled drawing of one path ----

// A path of one level drawn straight through the labelled drawing, the
// contour state set up by hand: one level labelled "AB" in the device font
// at size 1, gaps of 0.004, the plot window 0.1 .. 0.9 in x and y.
class LabelPathTest : public jixtest::StatementTest {
 protected:
  static constexpr double kGap = 0.004;
  // "AB" with both gaps.
  static constexpr double kWidth = 2 * kCharWidth + 2 * kGap;

  void SetUp() override {
    StatementTest::SetUp();
    static char name[] = "LABELREC";
    ASSERT_TRUE(jixtest::select_recording_device(name));
    JIX_PLOT_STATE &ps = jix::plot_state();
    for (int a = 0; a < 2; ++a) {
      ps.axis[a].window[0] = 0.1f;
      ps.axis[a].window[1] = 0.9f;
    }
    jix::contour_state_reset();
    JIX_CONTOUR_STATE &cs = jix::contour_state();
    cs.labels = {nullptr, &label_switch_, 1};
    cs.annotation = {nullptr, &text_, 1};
    JIX_StrStoreStatic(&text_, 0, "AB", 2);
    cs.label_width = &width_;
    cs.label_gap = static_cast<float>(kGap);
    cs.text_attr = JIX_GR_TEXT_ATTR{0, 0, 1.0f, 0, 0.5f};
    cs.attr.color = 7;
    cs.attr.thick = 1;
    width_ = static_cast<float>(kWidth);
    label_switch_ = 1;
    JIX_ContourLabelPath(nullptr, nullptr, 0, 1);
    recording().clear();
  }
  void TearDown() override {
    jix::contour_state_reset();
    JIX_GrLeaveGraphics(0);
  }

  static void draw(const std::vector<P> &points) {
    std::vector<double> x, y;
    for (const P &p : points) {
      x.push_back(p.x);
      y.push_back(p.y);
    }
    JIX_ContourLabelPath(x.data(), y.data(), static_cast<int>(points.size()), 1);
  }
  static const std::vector<RecordedText> &texts() { return recording().texts; }
  static const std::vector<RecordedLine> &lines() { return recording().lines; }

  int16_t label_switch_ = 1;
  JIX_STRING text_{};
  float width_ = 0;
};

TEST_F(LabelPathTest, LabelCutsItsGapAtTheFirstCyclePosition) {
  // A line from right to left: the label reads from left to right.
  draw({{0.9, 0.5}, {0.1, 0.5}});
  ASSERT_EQ(texts().size(), 1u);
  const RecordedText &t = texts()[0];
  EXPECT_EQ(t.text, "AB");
  EXPECT_FLOAT_EQ(t.orientation, 0);
  EXPECT_FLOAT_EQ(t.alignment, 0.5f);
  EXPECT_EQ(t.color, 7);
  // Centred 0.4 of the way along the piece of 0.8, a quarter character
  // height below the line.
  EXPECT_NEAR(nx(t.x), 0.9 - 0.4 * 0.8, kTol);
  EXPECT_NEAR(nx(t.y), 0.5 - kDrop, kTol);
  // The line stops half a label width before the centre and goes on half a
  // width after it.
  ASSERT_EQ(lines().size(), 2u);
  const double centre = 0.9 - 0.32;
  EXPECT_NEAR(nx(lines()[0].x0), 0.9, kTol);
  EXPECT_NEAR(nx(lines()[0].x1), centre + kWidth / 2, kTol);
  EXPECT_NEAR(nx(lines()[1].x0), centre - kWidth / 2, kTol);
  EXPECT_NEAR(nx(lines()[1].x1), 0.1, kTol);
  for (const RecordedLine &l : lines()) EXPECT_EQ(l.y0, 500000);
  EXPECT_NEAR(width_, kWidth, 1e-6) << "the drawn width is kept";
}

TEST_F(LabelPathTest, SuccessiveLabelsCycleThroughThreePositions) {
  // One label per path; the cycle goes on from path to path, and starts
  // afresh when a call's labels are set up.
  const double expected[] = {0.4, 0.5, 0.6, 0.4};
  for (double f : expected) {
    recording().clear();
    draw({{0.1, 0.3}, {0.9, 0.3}});
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NEAR(nx(texts()[0].x), 0.1 + f * 0.8, kTol) << f;
  }
  JIX_ContourLabelPath(nullptr, nullptr, 0, 1);
  recording().clear();
  draw({{0.1, 0.3}, {0.9, 0.3}});
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_NEAR(nx(texts()[0].x), 0.1 + 0.4 * 0.8, kTol);
}

TEST_F(LabelPathTest, LabelsOnlyOnPiecesInsideThePlotWindow) {
  // Wholly outside: drawn whole, no label.
  draw({{0.2, 0.95}, {0.8, 0.95}});
  EXPECT_TRUE(texts().empty());
  ASSERT_EQ(lines().size(), 1u);
  // Coming in from outside: the first piece starts at the first point in
  // the window.
  recording().clear();
  draw({{0.0, 0.5}, {0.2, 0.5}, {0.6, 0.5}, {0.9, 0.5}});
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_NEAR(nx(texts()[0].x), 0.2 + 0.4 * 0.4, kTol);
}

TEST_F(LabelPathTest, SteeperPiecesMustBeStraighter) {
  // Two segments from a to b, bent so that their length exceeds the chord
  // by `excess`; the label needs 3/4 of their length.
  struct Case {
    P a, b;
    double excess;
    bool labelled;
  } cases[] = {
      {{0.2, 0.2}, {0.3, 0.8}, 0.15, true},    // rising steeply to the right: weight 1
      {{0.2, 0.2}, {0.8, 0.2}, 0.15, true},    // level: weight 1
      {{0.2, 0.2}, {0.8, 0.21}, 0.21, false},  // beyond 0.2
      {{0.2, 0.5}, {0.8, 0.2}, 0.09, true},    // falling with slope 0.5: weight 2
      {{0.2, 0.5}, {0.8, 0.2}, 0.11, false},  {{0.2, 0.8}, {0.5, 0.2}, 0.06, true},    // slope 2: weight 3
      {{0.2, 0.8}, {0.5, 0.2}, 0.075, false}, {{0.2, 0.8}, {0.3, 0.2}, 0.0015, true},  // falling steeply: weight 100
      {{0.2, 0.8}, {0.3, 0.2}, 0.003, false},
  };
  for (const Case &c : cases) {
    const double chord = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
    const double h = chord / 2 * std::sqrt((1 + c.excess) * (1 + c.excess) - 1);
    // Bent towards the middle of the window.
    const P half{(c.a.x + c.b.x) / 2, (c.a.y + c.b.y) / 2};
    const P across{-(c.b.y - c.a.y) / chord, (c.b.x - c.a.x) / chord};
    const double side = across.x * (0.5 - half.x) + across.y * (0.5 - half.y) >= 0 ? h : -h;
    const P mid{half.x + side * across.x, half.y + side * across.y};
    width_ = static_cast<float>(0.75 * chord * (1 + c.excess) / 2);
    recording().clear();
    draw({c.a, mid, c.b});
    EXPECT_EQ(texts().size(), c.labelled ? 1u : 0u)
        << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y << " excess " << c.excess;
  }
}

TEST_F(LabelPathTest, ClosedPathKeepsItsLabelsApart) {
  // A square of side 0.3 walked in steps of 0.05 back to its start: a
  // label on the first step, the next 0.4 of arc further, and none on the
  // last steps, which come within 0.2 of the first label's start.
  std::vector<P> square;
  const P corners[4] = {{0.35, 0.35}, {0.65, 0.35}, {0.65, 0.65}, {0.35, 0.65}};
  for (int side = 0; side < 4; ++side) {
    const P a = corners[side], b = corners[(side + 1) % 4];
    for (int s = 0; s < 6; ++s) square.push_back({a.x + (b.x - a.x) * s / 6, a.y + (b.y - a.y) * s / 6});
  }
  square.push_back(square.front());
  draw(square);
  ASSERT_EQ(texts().size(), 2u);
  // On step 0 at 0.4 of it, on step 11 (the second side's last) at 0.5.
  EXPECT_NEAR(nx(texts()[0].x), 0.35 + 0.4 * 0.05, kTol);
  EXPECT_NEAR(nx(texts()[0].y), 0.35 - kDrop, kTol);
  EXPECT_FLOAT_EQ(texts()[0].orientation, 0);
  EXPECT_NEAR(nx(texts()[1].x), 0.65 + kDrop, kTol);
  EXPECT_NEAR(nx(texts()[1].y), 0.65 - 0.5 * 0.05, kTol);
  EXPECT_FLOAT_EQ(texts()[1].orientation, 90);
}

TEST_F(LabelPathTest, DownhillTicksPointLeftOfTheWayUnlessFlipped) {
  label_switch_ = 0;
  JIX_CONTOUR_STATE &cs = jix::contour_state();
  cs.options = JIX_CONTOUR_DOWNHILL;
  for (int flip = 0; flip < 2; ++flip) {
    cs.flip = static_cast<UCHAR>(flip);
    recording().clear();
    draw({{0.1, 0.5}, {0.88, 0.5}});
    EXPECT_TRUE(texts().empty());
    ASSERT_EQ(lines().size(), 17u) << "the line and 16 ticks";
    EXPECT_EQ(lines()[0].x0, 100000);
    EXPECT_EQ(lines()[0].x1, 880000);
    for (size_t k = 1; k < lines().size(); ++k) {
      const RecordedLine &t = lines()[k];
      EXPECT_NEAR(nx(t.x0), 0.1 + 0.05 * static_cast<double>(k - 1), kTol);
      EXPECT_EQ(t.x1, t.x0);
      EXPECT_EQ(t.y0, 500000);
      EXPECT_NEAR(nx(t.y1), flip ? 0.49 : 0.51, kTol);
    }
  }
}

TEST_F(LabelPathTest, TicksKeepTheirSpacingAcrossALabelGap) {
  // Labels on the first step (centred at 0.14) and on the step from 0.77 to
  // 0.86 (at 0.815). Ticks fall every 0.05 of arc from the path's start, in
  // each drawn piece up to its last whole point: none before the first
  // label, 0.2 .. 0.75 between the labels, 0.85 after the second.
  jix::contour_state().options = JIX_CONTOUR_DOWNHILL;
  draw({{0.1, 0.5},
        {0.2, 0.5},
        {0.3, 0.5},
        {0.4, 0.5},
        {0.5, 0.5},
        {0.6, 0.5},
        {0.7, 0.5},
        {0.77, 0.5},
        {0.86, 0.5}});
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_NEAR(nx(texts()[0].x), 0.14, kTol);
  EXPECT_NEAR(nx(texts()[1].x), 0.815, kTol);
  std::vector<double> ticks;
  for (const RecordedLine &l : lines())
    if (l.x0 == l.x1) ticks.push_back(nx(l.x0));
  std::vector<double> expected;
  for (int k = 0; k < 12; ++k) expected.push_back(0.2 + 0.05 * k);
  expected.push_back(0.85);
  ASSERT_EQ(ticks.size(), expected.size());
  for (size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], expected[k], kTol);
}

TEST(ContourLabelPositions, PointAtAndFractionalIndex) {
  const float x[] = {0, 1, 1}, y[] = {0, 0, 2};
  struct Case {
    float t, x, y;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {0.25f, 0.25f, 0}, {1.5f, 1, 1}, {2, 1, 2}, {7, 1, 2}};
  for (const Case &c : cases) {
    float px = -9, py = -9;
    JIX_ContourPointAt(c.t, x, y, 3, 0, &px, &py);
    EXPECT_FLOAT_EQ(px, c.x) << c.t;
    EXPECT_FLOAT_EQ(py, c.y) << c.t;
  }
  // Arc lengths of that path, with the stop value.
  const float arclen[] = {0, 1, 3, 4};
  EXPECT_FLOAT_EQ(JIX_ContourFracIndex(arclen, 0.5f, 3), 0.5f);
  EXPECT_FLOAT_EQ(JIX_ContourFracIndex(arclen, 2, 3), 1.5f);
  EXPECT_FLOAT_EQ(JIX_ContourFracIndex(arclen + 1, 1, 2), 0.5f) << "relative to its start";
  EXPECT_FLOAT_EQ(JIX_ContourFracIndex(arclen, 3.5f, 3), 2.5f) << "into the stop value";
  EXPECT_FLOAT_EQ(JIX_ContourFracIndex(arclen, 9, 3), 8) << "never beyond the stop value's segment";
}

// ---- CONTOUR with labels ----

// z rises by 11 per row and is the same along each row: the contour at
// level L is the horizontal line y = L / 11, drawn from right to left as
// one straight segment across the plot window 0.1 .. 0.9.
class ContourLabelTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    static char name[] = "LABELREC";
    ASSERT_TRUE(jixtest::select_recording_device(name));
    run("!p.multi = 0 & !p.font = 0 & !p.color = 200 & !p.position = 0 & !p.region = 0 & !p.title = ''");
    for (const char *a : {"!x", "!y", "!z"}) {
      const std::string s = std::string(a) + ".style = 0 & " + a + ".range = 0 & " + a + ".type = 0 & " + a +
                            ".ticks = 0 & " + a + ".tickformat = '' & " + a + ".tickunits = ''";
      run(s.c_str());
    }
    run("rows = fltarr(10, 10) & for j = 0, 9 do rows[*, j] = j * 11");
    recording().clear();
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  // The labels of the contour lines (colours below 200; the axes are 200).
  static std::vector<RecordedText> labels() {
    std::vector<RecordedText> out;
    for (const RecordedText &t : recording().texts)
      if (t.color < 200) out.push_back(t);
    return out;
  }
  static std::vector<std::string> label_texts() {
    std::vector<std::string> out;
    for (const RecordedText &t : labels()) out.push_back(t.text);
    return out;
  }
  static std::vector<RecordedLine> lines_of(JIX_LONG color) {
    std::vector<RecordedLine> out;
    for (const RecordedLine &l : recording().lines)
      if (l.color == color) out.push_back(l);
    return out;
  }
  static constexpr const char *kPlace = ", position=[0.1, 0.1, 0.9, 0.9], xstyle=1, ystyle=1";
  static std::string contour(const std::string &keywords) {
    recording().clear();
    std::string statement = "contour, rows, c_colors=indgen(5)";
    statement += keywords;
    statement += kPlace;
    return run(statement.c_str());
  }
};

TEST_F(ContourLabelTest, WhichLevelsAreLabelledAndWithWhat) {
  struct Case {
    const char *keywords;
    std::vector<std::string> texts;
  } cases[] = {
      {", levels=[22, 44, 66]", {}},
      {", levels=[22, 44, 66], /follow", {"22", "66"}},
      {", levels=[22, 44, 66], c_labels=[0, 1]", {"44"}},
      {", levels=[22, 44, 66], c_annotation=['low', '', 'high']", {"low", "high"}},
      {", levels=[22, 44, 66], c_labels=[1, 1, 1], c_annotation=['low']", {"low", "44", "66"}},
      {", levels=[22, 44, 66], c_labels=[0, 0, 0], c_annotation=['', 'mid']", {"mid"}},
      {", levels=[22, 44, 66], c_labels=1", {"22"}},
      {", levels=[1.5, 3, 4.5], c_labels=[1, 1, 1]", {"1.5", "3.0", "4.5"}},
      {", levels=[22, 44, 66], /follow, ztickformat='(\"z=\",F4.1)'", {"z=22.0", "z=66.0"}},
      {", levels=[22, 44, 66], c_annotation=['a', 'b'], ztickformat='(F4.1)'", {"a", "b", "66.0"}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(contour(c.keywords), "") << c.keywords;
    std::vector<std::string> got = label_texts();
    std::vector<std::string> want = c.texts;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.keywords;
  }
}

TEST_F(ContourLabelTest, LabelSizeSetsTheTextAndTheGap) {
  struct Case {
    const char *keywords;
    double size;
  } cases[] = {{"", 0.85}, {", c_charsize=0", 0.85}, {", c_charsize=2", 2}, {", c_charsize=-1", 0.85}};
  for (const Case &c : cases) {
    ASSERT_EQ(contour(std::string(", levels=[44], c_labels=1, c_charthick=3") + c.keywords), "") << c.keywords;
    const auto got = labels();
    ASSERT_EQ(got.size(), 1u) << c.keywords;
    EXPECT_FLOAT_EQ(got[0].size, static_cast<float>(c.size)) << c.keywords;
    EXPECT_FLOAT_EQ(got[0].thick, 3) << c.keywords;
    // The gap in the line: the label's 2 characters and half a character
    // on each side, at the label size.
    const auto line = lines_of(0);
    ASSERT_EQ(line.size(), 2u) << c.keywords;
    EXPECT_NEAR(nx(line[0].x1 - line[1].x0), 3 * kCharWidth * c.size, kTol) << c.keywords;
    EXPECT_NEAR(nx(got[0].x), 0.9 - 0.4 * 0.8, kTol) << c.keywords;
    EXPECT_NE(line[0].thick, 3) << "the line keeps its own thickness";
  }
}

TEST_F(ContourLabelTest, LabelsCycleAcrossLevels) {
  ASSERT_EQ(contour(", levels=[11, 33, 55, 77], c_labels=[1, 1, 1, 1]"), "");
  const auto got = labels();
  ASSERT_EQ(got.size(), 4u);
  const double f[] = {0.4, 0.5, 0.6, 0.4};
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(nx(got[k].x), 0.9 - f[k] * 0.8, kTol) << k;
  // The next call starts with 0.4 again.
  ASSERT_EQ(contour(", levels=[11], c_labels=1"), "");
  ASSERT_EQ(labels().size(), 1u);
  EXPECT_NEAR(nx(labels()[0].x), 0.9 - 0.4 * 0.8, kTol);
}

TEST_F(ContourLabelTest, BadTickUnitsAreReportedAndIgnored) {
  EXPECT_EQ(contour(", levels=[44], c_labels=1, ztickunits='fortnights'"),
            "% CONTOUR: Illegal keyword value for ZTICKUNITS.\n"
            "% CONTOUR: Illegal keyword value for [XYZ]TICKUNITS.\n");
  EXPECT_EQ(label_texts(), std::vector<std::string>{"44"});
}

// Around a maximum the ticks point outwards, around a minimum inwards,
// also when the x axis runs backwards (the grid is mirrored).
TEST_F(ContourLabelTest, DownhillTicksPointToLowerValues) {
  run("x = (findgen(41) - 20) / 10 & hill = fltarr(41, 41) & for j = 0, 40 do hill[*, j] = exp(-(x ^ 2 + x[j] ^ "
      "2))");
  struct Case {
    const char *data, *keywords;
    double sign;  // +1 ticks outwards
  } cases[] = {
      {"hill", "", 1},
      {"-hill", "", -1},
      {"hill", ", xrange=[2, -2]", 1},
      {"-hill", ", xrange=[2, -2]", -1},
  };
  for (const Case &c : cases) {
    recording().clear();
    const std::string statement = std::string("contour, ") + c.data +
                                  ", x, x, levels=" + (c.sign > 0 ? "0.5" : "-0.5") + ", /downhill, c_colors=0" +
                                  c.keywords + kPlace;
    ASSERT_EQ(run(statement.c_str()), "") << statement;
    int ticks = 0;
    for (const RecordedLine &l : lines_of(0)) {
      const double r0 = std::hypot(nx(l.x0) - 0.5, nx(l.y0) - 0.5), r1 = std::hypot(nx(l.x1) - 0.5, nx(l.y1) - 0.5);
      if (std::abs(r1 - r0) < 0.007) continue;  // along the line
      EXPECT_GT((r1 - r0) * c.sign, 0) << statement;
      ++ticks;
    }
    // The circle of radius sqrt(ln 2) data units (0.1665 normal) is about
    // 1.046 long: a tick every 0.05 from its start.
    EXPECT_NEAR(ticks, 21, 1) << statement;
  }
}

// ---- Golden picture ----

class ContourLabelGolden : public jixtest::ZDeviceTest {};

TEST_F(ContourLabelGolden, LabelledPeaks) {
  const char *statements[] = {
      "device, set_resolution=[320, 240] & !p.multi = 0 & !p.color = 255 & !p.background = 0 & !p.font = -1 & erase",
      "x = (findgen(41) - 20) / 5 & y = (findgen(31) - 15) / 5",
      "z = fltarr(41, 31) & for j = 0, 30 do z[*, j] = exp(-((x - 1) ^ 2 + (y[j] - 0.5) ^ 2)) - 0.7 * "
      "exp(-((x + 1.5) ^ 2 + (y[j] + 1) ^ 2) / 2)",
      "contour, z, x, y, levels=[-0.4, -0.2, 0.2, 0.4, 0.6, 0.8], /follow, c_colors=[120, 255], "
      "c_annotation=['low', '', '', '', 'high'], /downhill, title='Labelled'",
  };
  for (const char *st : statements) ASSERT_EQ(run(st), "") << st;
  EXPECT_EQ(compare_golden("contour_label_peaks", "dgraphics/golden"), 0);
}

}  // namespace
