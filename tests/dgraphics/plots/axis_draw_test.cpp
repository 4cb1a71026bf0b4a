// Axis drawing, driven through AXIS on a recording device of 1000 x 1000
// units with 10 x 20 characters whose text slot records each label: the
// tick positions against a numpy reference, the tick and minor lengths
// (grid lines included), labels inside and outside, the three tick layouts,
// the title's place beside wide labels and line breaks, turned device text,
// and the stacking of label levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dgraphics/plots/axis_recorder.hpp"
#include "dgraphics/coord/coord_grid.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "support/call.hpp"
#include "support/z_device.hpp"
#include "support/statements.hpp"

namespace {

using namespace axistest;

// One bottom x axis of the reference: window, range, log flag, TICKV, MINOR,
// and the device x of the major and minor ticks.
struct Reference {
  const char *name;
  double window[2];
  double range[2];
  int log;
  std::vector<double> ticks;
  int minor;
  std::vector<int> major_x, minor_x;
};

const Reference kReference[] = {
#include "dgraphics/plots/axis_draw_reference_table.inc"
};

std::string list(const std::vector<double> &v) {
  std::ostringstream o;
  o.precision(17);
  o << '[';
  for (size_t i = 0; i < v.size(); ++i) o << (i ? ", " : "") << v[i] << 'd';
  o << ']';
  return o.str();
}

using AxisDrawTest = AxisTest;

TEST_F(AxisDrawTest, TickPositionsMatchTheReference) {
  // TICKLEN 0.02 of the 0.6 high window: major 12 units, minor 6.
  for (const Reference &r : kReference) {
    std::ostringstream s;
    s << "!x.window = [" << r.window[0] << ", " << r.window[1]
      << "] & axis, xrange=" << list({r.range[0], r.range[1]}) << ", xtickv=" << list(r.ticks)
      << ", xticks=" << r.ticks.size() - 1 << ", xminor=" << r.minor << ", xlog=" << r.log;
    ASSERT_EQ(axis(s.str()), "") << r.name;
    EXPECT_EQ(ticks_ending_at(212), r.major_x) << r.name;
    std::vector<int> minor = r.minor_x;
    std::sort(minor.begin(), minor.end());
    EXPECT_EQ(ticks_ending_at(206), minor) << r.name;
  }
}

TEST_F(AxisDrawTest, TickLengthsGridAndLabelPlace) {
  struct Case {
    const char *ticklen;
    int major_end, minor_end;
    int label_y;  // labels 1.5 characters below, and below outward ticks
  };
  const Case cases[] = {
      {"0.02", 212, 206, 170},
      {"0.5", 500, 209, 170},    // halfway up; minor 0.015 of the height
      {"1.0", 800, 209, 170},    // a full grid
      {"-0.02", 188, 194, 158},  // outward: the labels move down by the tick
  };
  for (const Case &c : cases) {
    ASSERT_EQ(axis(std::string("axis, xticklen=") + c.ticklen + ", xrange=[0, 10], xticks=5, xminor=2, xstyle=1"),
              "");
    EXPECT_EQ(ticks_ending_at(c.major_end), (std::vector<int>{100, 260, 420, 580, 740, 900})) << c.ticklen;
    EXPECT_EQ(ticks_ending_at(c.minor_end).size(), 5u) << c.ticklen;
    ASSERT_EQ(texts().size(), 6u) << c.ticklen;
    for (const Text &t : texts()) {
      EXPECT_EQ(t.y, c.label_y) << c.ticklen << " " << t.s;
      EXPECT_EQ(t.orientation, 0);
      EXPECT_FLOAT_EQ(t.alignment, 0.5f);
    }
  }
}

TEST_F(AxisDrawTest, GridStyleIsTheTicksLineStyle) {
  ASSERT_EQ(axis("axis, xticklen=1.0, xgridstyle=2, xrange=[0, 10], xticks=2, xminor=1, xstyle=1"), "");
  int grid = 0;
  for (const Line &l : lines()) {
    if (l.y0 == l.y1) {
      EXPECT_EQ(l.style, 0) << "the axis line is solid";
    }
    if (l.x0 == l.x1 && l.y1 == 800) {
      EXPECT_EQ(l.style, 2);
      ++grid;
    }
  }
  EXPECT_EQ(grid, 3);
}

TEST_F(AxisDrawTest, LayoutOneDrawsLabelsOnly) {
  ASSERT_EQ(axis("axis, xticklayout=1, xrange=[0, 10], xticks=5, xminor=4, xstyle=1"), "");
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(texts().size(), 6u);
}

TEST_F(AxisDrawTest, AnInvalidLayoutActsAsZero) {
  ASSERT_EQ(axis("axis, xticklayout=7, xrange=[0, 10], xticks=5, xstyle=1"), "");
  EXPECT_EQ(ticks_ending_at(212).size(), 6u);
}

TEST_F(AxisDrawTest, LayoutTwoBoxesTurnedLabelsOnTheLeftAxis) {
  // Left y axis at x 100 from y 200 to 800, ticks 0, 50, 100 at 200, 500,
  // 800; t 0.02 of the 0.8 wide window: 16 units.
  ASSERT_EQ(axis("axis, yaxis=0, yticklayout=2, yrange=[0, 100], yticks=2, yminor=1, ystyle=1, ytitle='T'"), "");
  // Labels turned, start-aligned, 0.5 character right of their tick along
  // the axis, and the label offset -0.5 in turned measures (hx 0.02) left
  // of the axis; the last tick has none.
  ASSERT_EQ(texts().size(), 3u);
  const Text *zero = text("0");
  const Text *fifty = text("50");
  ASSERT_TRUE(zero && fifty);
  EXPECT_FALSE(text("100"));
  EXPECT_EQ(zero->orientation, 90);
  EXPECT_FLOAT_EQ(zero->alignment, 0.0f);
  EXPECT_EQ(zero->x, 90);
  // y: tick + 0.5 wx, then - 0.4 hy, held between 200 and 800 - 0.7 hy.
  EXPECT_EQ(zero->y, 200);
  EXPECT_EQ(fifty->y, 497);
  // The box edge: label offset -0.5 + box offset -1.5 turned measures.
  const int edge = 100 - 40;
  int separators = 0, closing = 0;
  for (const Line &l : lines()) {
    if (l.y0 == l.y1 && l.x0 == 100 && l.x1 == edge) ++separators;
    if (l.x0 == edge && l.x1 == edge && l.y0 == 200 && l.y1 == 800) ++closing;
  }
  // One per tick (labels inside: from the axis), none extra at the ends
  // where ticks lie.
  EXPECT_EQ(separators, 3);
  EXPECT_EQ(closing, 1);
  // The title sits outside the box: 100 + (-0.5 - 0.5 - 1.5) * 20 ... turned.
  const Text *title = text("T");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->x, 100 - 10 - 10 - 30);
  EXPECT_EQ(title->orientation, 90);
}

TEST_F(AxisDrawTest, LayoutTwoClosesTheBoxAtEndsWithoutTicks) {
  ASSERT_EQ(axis("axis, xticklayout=2, xrange=[0, 10], xtickv=[2, 5, 8], xticks=2"), "");
  // Labels below the axis: offset -1.5, box -0.5 characters (hy 0.02).
  const int edge = 200 - 40;
  int ends = 0;
  for (const Line &l : lines())
    if (l.x0 == l.x1 && (l.x0 == 100 || l.x0 == 900) && l.y0 == 200 && l.y1 == edge) ++ends;
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(texts().size(), 2u) << "the last tick has no label";
}

TEST_F(AxisDrawTest, TitleBesideTheWidestLeftLabel) {
  struct Case {
    const char *labels;
    const char *title;
    int flags;
    int x, orientation;
  };
  // pos 1: labels 0.5 wx (5) left; title offset -1.5 wx (15) further, and
  // the widest label; a line break one turned measure (hx 20) more; a
  // device that cannot turn text gets -90 and half a plain measure (5).
  const Case cases[] = {
      {"['a', 'b', 'c']", "T", JIX_D_ANGLE_TEXT, 100 - 5 - 15 - 10, 90},
      {"['a', 'bbbbb', 'c']", "T", JIX_D_ANGLE_TEXT, 100 - 5 - 15 - 50, 90},
      {"['a', 'b', 'c']", "T!Cline", JIX_D_ANGLE_TEXT, 100 - 5 - 15 - 10 - 20, 90},
      {"['a', 'b', 'c']", "T", 0, 100 - 5 - 15 - 10 - 5, -90},
  };
  for (const Case &c : cases) {
    recorder().flags = c.flags;
    ASSERT_EQ(axis(std::string("axis, yaxis=0, yrange=[0, 100], yticks=2, ystyle=1, ytickname=") + c.labels +
                   ", ytitle='" + c.title + "'"),
              "");
    const Text *title = text("T");  // the first line
    ASSERT_TRUE(title) << c.title;
    EXPECT_EQ(title->x, c.x) << c.labels << " " << c.title;
    if (c.flags && !std::strstr(c.title, "!C")) {  // one line, drawn whole
      EXPECT_EQ(title->y, 500) << c.labels << " flags " << c.flags;
    }
    EXPECT_EQ(title->orientation, c.orientation);
    const Text *a = text("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->x, 95);
    EXPECT_FLOAT_EQ(a->alignment, 1.0f);
  }
}

TEST_F(AxisDrawTest, RightAndTopAxesPointTheirTicksInward) {
  ASSERT_EQ(axis("axis, yaxis=1, yrange=[0, 100], yticks=2, yminor=1, ystyle=1"), "");
  int ticks = 0;
  for (const Line &l : lines())
    if (l.y0 == l.y1 && l.x0 == 900 && l.x1 == 900 - 16) ++ticks;
  EXPECT_EQ(ticks, 3);
  const Text *zero = text("0");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->x, 905);
  EXPECT_FLOAT_EQ(zero->alignment, 0.0f);

  ASSERT_EQ(axis("axis, xaxis=1, xrange=[0, 10], xticks=2, xminor=1, xstyle=1, xtitle='Top'"), "");
  ticks = 0;
  for (const Line &l : lines())
    if (l.x0 == l.x1 && l.y0 == 800 && l.y1 == 800 - 12) ++ticks;
  EXPECT_EQ(ticks, 3);
  // Labels 0.5 hy above, title 1.0 hy above them.
  EXPECT_EQ(text("0")->y, 810);
  EXPECT_EQ(text("Top")->y, 830);
}

TEST_F(AxisDrawTest, DateLevelsStackOutward) {
  // Two levels: days at the axis, months below them; the title once, last.
  // The range is 1 to 5 January 2000.
  ASSERT_EQ(axis("axis, xrange=[2451544.5d, 2451548.5d], xtickunits=['Days', 'Months'], "
                 "xticks=4, xstyle=1, xtitle='When'"),
            "");
  ASSERT_FALSE(texts().empty());
  ASSERT_EQ(texts().back().s, "When");
  int title_count = 0;
  std::vector<int> ys;
  for (const Text &t : texts()) {
    if (t.s == "When") {
      ++title_count;
      continue;
    }
    if (std::find(ys.begin(), ys.end(), t.y) == ys.end()) ys.push_back(t.y);
  }
  EXPECT_EQ(title_count, 1);
  ASSERT_EQ(ys.size(), 2u) << "one row of labels per level";
  EXPECT_EQ(ys[0], 170);
  // Level 1: the axis moves by the next-level offset (-0.5 character, 10),
  // the label offset (30) and, the labels being inside, the tick (12); its
  // labels sit 1.5 characters (30) below that.
  EXPECT_EQ(ys[1], 200 - 52 - 30);
  EXPECT_LT(texts().back().y, ys[1]);
}

// ---- The three axes of a gridded plot ----

int g_grid_mode = 0;
int g_grid_box = 1;

// A surface-like routine: set-up, the SURFACE keywords, the grid of its
// argument and the axes in the mode under test, no layout (the windows are
// those of the system variables).
void grid_plot(int argc, JIX_VPTR *argv, char *argk) {
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, 1, 1);
  int kw_free = 0;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc + 1));
  const int n = JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain.data(), JIX_PLOT_KW_SURFACE, &kw_free);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, 1, 1);
  JIX_GR_GRID grid{};
  JIX_GrGridArgs(n, plain.data(), &grid, 0, 0);
  JIX_GrSetupAxes3(&grid, g_grid_box, &jix::plot_state().attr, g_grid_mode);
  for (JIX_VPTR t : grid.temp)
    if (t) JIX_Deltmp(t);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, 1, 1);
  if (kw_free) JIX_KWFree();
}

class GridAxesDrawTest : public AxisDrawTest {
 protected:
  // Runs the routine on a 5 x 7 grid with the given integer keywords.
  static int grid(int mode, std::vector<std::pair<const char *, int>> keywords = {}, int box = 1) {
    clear();
    g_grid_mode = mode;
    g_grid_box = box;
    jixtest::Call call("SURFACE");
    JIX_VPTR z = nullptr;
    auto *data = reinterpret_cast<float *>(
        JIX_MakeTempArray(JIX_TYP_FLOAT, 2, std::vector<JIX_MEMINT>{5, 7}.data(), JIX_ARR_FILL_ZERO, &z));
    for (int i = 0; i < 35; ++i) data[i] = static_cast<float>(i % 5);
    call.own(z);
    call.arg(z);
    for (const auto &[name, value] : keywords) call.kw(name, call.own(JIX_GettmpLong(value)));
    return jixtest::raised_code([&] { call.pro(grid_plot); });
  }
  static bool drew(int x0, int y0, int x1, int y1) {
    for (const Line &l : lines())
      if (l.x0 == x0 && l.y0 == y0 && l.x1 == x1 && l.y1 == y1) return true;
    return false;
  }
};

TEST_F(GridAxesDrawTest, RangesOfTheGridSizeOrTheLegoCells) {
  run("!x.style = 1 & !y.style = 1");
  ASSERT_EQ(grid(1), 0);
  EXPECT_EQ(jixtest::captured(), "");
  EXPECT_DOUBLE_EQ(jix::gr_axis(0).crange[1], 4);
  EXPECT_DOUBLE_EQ(jix::gr_axis(0).crange[0], 0);
  EXPECT_DOUBLE_EQ(jix::gr_axis(1).crange[1], 6);
  EXPECT_TRUE(lines().empty()) << "mode 1 sets up without drawing";
  ASSERT_EQ(grid(1, {{"LEGO", 1}}), 0);
  EXPECT_DOUBLE_EQ(jix::gr_axis(0).crange[1], 5);
  EXPECT_DOUBLE_EQ(jix::gr_axis(1).crange[1], 7);
}

TEST_F(GridAxesDrawTest, DrawsTheAxesTheirBoxesAndZ) {
  ASSERT_EQ(grid(0), 0);
  EXPECT_TRUE(drew(100, 200, 900, 200)) << "x at the bottom";
  EXPECT_TRUE(drew(100, 200, 100, 800)) << "y on the left";
  EXPECT_TRUE(drew(100, 800, 900, 800)) << "the x box axis at the top";
  EXPECT_TRUE(drew(900, 200, 900, 800)) << "the y box axis on the right";
  // Without a 3-D transform the z edge is a point: edge 6 is (x0, y1).
  EXPECT_TRUE(drew(100, 800, 100, 800));
  EXPECT_FALSE(drew(100, 200, 100, 200));

  ASSERT_EQ(grid(0, {}, 0), 0);
  EXPECT_FALSE(drew(100, 800, 900, 800)) << "no box";
  ASSERT_EQ(grid(0, {{"XSTYLE", 8}}), 0);
  EXPECT_FALSE(drew(100, 800, 900, 800)) << "STYLE 8: no box axis";
  EXPECT_TRUE(drew(900, 200, 900, 800));

  ASSERT_EQ(grid(0, {{"ZAXIS", 2}}), 0);
  EXPECT_TRUE(drew(100, 200, 100, 200)) << "ZAXIS 2: edge 5, (x0, y0)";
  EXPECT_FALSE(drew(100, 800, 100, 800));
  ASSERT_EQ(grid(0, {{"ZAXIS", -1}}), 0);
  EXPECT_FALSE(drew(100, 200, 100, 200));
  EXPECT_FALSE(drew(100, 800, 100, 800)) << "ZAXIS -1: no z axis";
}

TEST_F(GridAxesDrawTest, ModeTwoDrawsWhatIsSetUp) {
  // Mode 2 draws from the working axes as they stand: with no set-up the
  // x axis keeps the scaling copied from !X (CRANGE 0 .. 10).
  run("!x.ticks = 2 & !x.tickv = [0, 5, 10] & !x.minor = 1");
  ASSERT_EQ(grid(2, {}, 0), 0);
  EXPECT_TRUE(drew(500, 200, 500, 212));
  EXPECT_DOUBLE_EQ(jix::gr_axis(0).crange[1], 10) << "no set-up";
}

}  // namespace

// ---- Pictures on the Z device ----

class AxisGolden : public jixtest::ZDeviceTest {
 protected:
  void SetUp() override {
    ZDeviceTest::SetUp();
    for (const char *a : {"!x", "!y"}) {
      const std::string s = a;
      run((s + ".style = 0 & " + s + ".ticks = 0 & " + s + ".tickv = 0 & " + s + ".tickname = '' & " + s +
           ".ticklayout = 0 & " + s + ".title = '' & " + s + ".minor = 0 & " + s + ".ticklen = 0 & " + s +
           ".range = 0 & " + s + ".type = 0 & " + s + ".charsize = 0 & " + s + ".gridstyle = 0")
              .c_str());
    }
    run("!p.font = -1 & !p.ticklen = 0.02 & !p.charsize = 0 & !p.multi = 0 & !p.t3d = 0");
  }
  void draw(const char *const *statements, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      run(statements[i]);
      ASSERT_EQ(jixtest::captured(), "") << statements[i];
    }
  }
};

// A box of four axes: titles (one of two lines), a right axis of its own
// range, a dotted grid on the bottom axis and outward ticks on the top.
TEST_F(AxisGolden, BoxOfAxes) {
  const char *statements[] = {
      "device, set_resolution=[320, 240] & erase",
      "!x.window = [0.22, 0.8] & !y.window = [0.2, 0.86]",
      "!x.crange = [0, 10] & !x.s = [0.22, 0.058] & !y.crange = [-1, 1] & !y.s = [0.53, 0.33]",
      "axis, xtitle='Time', xticklen=1.0, xgridstyle=1, xminor=2",
      "axis, yaxis=0, ytitle='Level!Cvolts', color=200",
      "axis, yaxis=1, yrange=[0, 5], ytitle='Count'",
      "axis, xaxis=1, xticklen=-0.03, xrange=[1, 1000], xlog=1",
  };
  draw(statements, std::size(statements));
  EXPECT_EQ(compare_golden("axis_box", "dgraphics/golden"), 0);
}

// The three tick layouts side by side: plain, labels only, boxed.
TEST_F(AxisGolden, TickLayouts) {
  const char *statements[] = {
      "device, set_resolution=[320, 240] & erase",
      "!x.window = [0.1, 0.9] & !y.window = [0.15, 0.9]",
      "!x.crange = [0, 10] & !x.s = [0.1, 0.08] & !y.crange = [0, 100] & !y.s = [0.15, 0.0075]",
      "axis, 0, 0.8, /normal, xticklayout=0, xtitle='layout 0'",
      "axis, 0, 0.5, /normal, xticklayout=1, xtitle='layout 1'",
      "axis, 0, 0.2, /normal, xticklayout=2, xtitle='layout 2'",
      "axis, 0.9, 0, /normal, yaxis=0, yticklayout=2, yticks=4",
  };
  draw(statements, std::size(statements));
  EXPECT_EQ(compare_golden("axis_layouts", "dgraphics/golden"), 0);
}
