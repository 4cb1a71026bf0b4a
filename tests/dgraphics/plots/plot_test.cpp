// PLOT, the PLOT_IO family and OPLOT: the scaling a new plot leaves and the
// data segments OPLOT draws into it, on a recording device, against numpy
// (plot_reference.py: lines, gaps, NSUM means, logarithmic axes, histogram
// steps); the polar conversion and the automatic y range; and whole plots on
// the Z device compared with golden pictures (golden/plot_*.png; with
// JIX_REGENERATE_GOLDEN=1 they are written instead, to be looked at before
// they are committed). A filled user symbol of three vertices is filled.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "support/call.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace {

#include "plot_reference_table.inc"

struct Segment {
  int x0, y0, x1, y1;
  bool operator==(const Segment &) const = default;
};

// The segments recorded so far, by their ends.
std::vector<Segment> segments() {
  std::vector<Segment> out;
  for (const jixtest::RecordedLine &l : jixtest::recording().lines)
    out.push_back({static_cast<int>(l.x0), static_cast<int>(l.y0), static_cast<int>(l.x1), static_cast<int>(l.y1)});
  return out;
}

// The reference's device: lines only.
jixtest::RecorderOptions recorder_options() {
  jixtest::RecorderOptions o = jixtest::recorder_of_size(kRefXVsize, kRefYVsize, kRefXCh, kRefYCh, 40,
                                                         jixtest::kRecordDraw | jixtest::kRecordErase);
  o.aspect = static_cast<float>(kRefXVsize) / kRefYVsize;
  return o;
}

class PlotData : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("PLOTDATA", recorder_options()), nullptr);
    ASSERT_TRUE(JIX_SetPlotSelect("PLOTDATA", MSG_RET));
    run("!p.multi = 0 & !x.range = 0 & !y.range = 0 & !x.style = 0 & !y.style = 0 & !p.psym = 0 & !p.nsum = 0");
    jixtest::recording().clear();
  }
  // The segments the statement draws.
  static std::vector<Segment> draws(const char *statement) {
    jixtest::recording().clear();
    EXPECT_EQ(run(statement), "") << statement;
    return segments();
  }
  static double value(const std::string &expression) {
    return std::stod(run(("print, " + expression + ", format='(e25.17)'").c_str()));
  }
};

TEST_F(PlotData, ScalingAndDataSegmentsMatchTheReference) {
  for (const PlotRefCase &c : kPlotRefCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(c.plot), "") << c.plot;
    EXPECT_NEAR(value("!x.window[0]"), kRefXWindow[0], 1e-7);
    EXPECT_NEAR(value("!x.window[1]"), kRefXWindow[1], 1e-7);
    EXPECT_NEAR(value("!y.window[0]"), kRefYWindow[0], 1e-7);
    EXPECT_NEAR(value("!y.window[1]"), kRefYWindow[1], 1e-7);
    EXPECT_NEAR(value("!x.s[0]"), c.xs[0], 1e-7);
    EXPECT_NEAR(value("!x.s[1]"), c.xs[1], 1e-7);
    EXPECT_NEAR(value("!y.s[0]"), c.ys[0], 1e-7);
    EXPECT_NEAR(value("!y.s[1]"), c.ys[1], 1e-7);
    std::vector<Segment> expect;
    for (int k = c.first; k < c.first + c.count; ++k)
      expect.push_back({kRefSegments[k].x0, kRefSegments[k].y0, kRefSegments[k].x1, kRefSegments[k].y1});
    // OPLOT draws into the scaling the plot saved.
    EXPECT_EQ(draws(c.oplot), expect) << c.oplot;
  }
}

// The same data through PLOT itself: the axes come first, the data last.
TEST_F(PlotData, PlotDrawsItsDataAfterTheAxes) {
  const PlotRefCase &c = kPlotRefCases[0];
  ASSERT_EQ(run(c.plot), "");
  const std::vector<Segment> data = draws(c.oplot);
  std::string plot = c.oplot;
  plot.replace(0, 5, "plot");  // oplot -> plot, with the ranges of the case
  plot += ", xrange=[0, 20], yrange=[-5, 5], xstyle=1, ystyle=1";
  const std::vector<Segment> all = draws(plot.c_str());
  ASSERT_GT(all.size(), data.size());
  EXPECT_EQ(std::vector<Segment>(all.end() - static_cast<std::ptrdiff_t>(data.size()), all.end()), data);
  // NODATA draws only the axes.
  EXPECT_EQ(draws((plot + ", /nodata").c_str()).size(), all.size() - data.size());
}

// Symbols joined by lines: a diamond of four segments at every point, then
// the line to it from the point before.
TEST_F(PlotData, NegativePsymJoinsTheSymbols) {
  ASSERT_EQ(run(kPlotRefCases[0].plot), "");
  const std::vector<Segment> drawn = draws("oplot, [2, 10, 18], [0, 1, 0], psym=-4");
  ASSERT_EQ(drawn.size(), 3u * 4 + 2);
  // The symbol of the second point, then the line to it from the first.
  EXPECT_EQ(drawn[8].x0, drawn[0].x0);
  EXPECT_EQ(drawn[8].x1, drawn[4].x0);
  EXPECT_EQ(draws("oplot, [2, 10, 18], [0, 1, 0], psym=4").size(), 3u * 4);
}

TEST_F(PlotData, AutomaticRanges) {
  // 10 values: x 0 .. 9 rounded out to 10, y from 0.
  ASSERT_EQ(run("plot, findgen(10) + 5"), "");
  EXPECT_EQ(run("print, !x.crange, !y.crange"),
            "       0.0000000       10.000000\n       0.0000000       15.000000\n");
  // YNOZERO and an exact y axis keep the data minimum.
  run("plot, findgen(10) + 5, /ynozero");
  EXPECT_EQ(run("print, !y.crange"), "       4.0000000       14.000000\n");
  run("plot, findgen(10) + 5, ystyle=1");
  EXPECT_EQ(run("print, !y.crange"), "       5.0000000       14.000000\n");
  // MAX_VALUE keeps the points above it out of the y range.
  run("plot, [1, 2, 50, 3], max_value=10, ystyle=1");
  EXPECT_EQ(run("print, !y.crange"), "       1.0000000       3.0000000\n");
  // Only the points inside a given x range count.
  run("plot, findgen(10), findgen(10) ^ 2, xrange=[2, 4], xstyle=1, ystyle=1");
  EXPECT_EQ(run("print, !y.crange"), "       4.0000000       16.000000\n");
}

TEST_F(PlotData, LogarithmicAxesOfTheFamily) {
  struct Case {
    const char *statement;
    const char *types;
  };
  const Case cases[] = {
      {"plot, [1, 10, 100]", "           0           0\n"},
      {"plot_io, [1, 10, 100]", "           0           1\n"},
      {"plot_oi, [1, 10, 100], [1, 10, 100]", "           1           0\n"},
      {"plot_oo, [1, 10, 100], [1, 10, 100]", "           1           1\n"},
      {"plot_oo, [1, 10, 100], [1, 10, 100], xlog=0", "           0           1\n"},
      {"plot_io, [1, 10, 100], ytype=0", "           0           0\n"},
      {"plot, [1, 10, 100], /ylog", "           0           1\n"},
  };
  for (const Case &c : cases) {
    run(c.statement);
    EXPECT_EQ(run("print, !x.type, !y.type"), c.types) << c.statement;
  }
  // OPLOT keeps the y axis the plot left logarithmic.
  run("plot_io, [1, 100], xstyle=1, ystyle=1, yrange=[1, 100]");
  const std::vector<Segment> drawn = draws("oplot, [0, 1], [10, 10]");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].y0, static_cast<int>(std::trunc(((kRefYWindow[0] + kRefYWindow[1]) / 2) * kRefYVsize + 0.5)));
}

TEST_F(PlotData, ArgumentErrors) {
  struct Case {
    const char *statement;
    int code;
  };
  const Case cases[] = {
      {"plot, 5", JIX_M_NOTARRAY},
      {"plot, 5, [1, 2]", JIX_M_NOTARRAY},
      {"plot, [1, 2], /polar", JIX_M_WRGNUMARGS},
      {"oplot, [1, 2], /polar", JIX_M_WRGNUMARGS},
      {"plot, [1, 2], psym=9", JIX_M_PLOT_PSYMBAD},
      {"plot, [1, 2], psym=-11", JIX_M_PLOT_PSYMBAD},
      {"plot, [!values.f_nan, !values.f_nan]", JIX_M_POLYFILL_BADN},
  };
  for (const Case &c : cases) {
    run("message, /reset");
    run(c.statement);
    EXPECT_EQ(jixtest::last_message_code(), c.code) << c.statement;
  }
}

// A group of NSUM samples that has no good one lifts the pen; a group with
// one good sample is that sample.
TEST_F(PlotData, NsumGroupsWithBadSamples) {
  run("plot, [0, 3], [0, 10], xstyle=1, ystyle=1, /nodata");
  const std::vector<Segment> two = draws("oplot, [0, 1, 2, 3], [2, 2, 5, 5]");
  const std::vector<Segment> drawn =
      draws("oplot, [0, 0, 1, 1, 2, 2, 3, 3], [2, !values.f_nan, 2, 2, 5, 5, !values.f_nan, 5], nsum=2");
  EXPECT_EQ(drawn, two);
  const std::vector<Segment> gap =
      draws("oplot, [0, 0, 1, 1, 2, 2, 3, 3], [2, 2, !values.f_nan, 100, 5, 5, 5, 5], nsum=2, max_value=10");
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_EQ(gap[0], two[2]);
}

// OPLOT takes no DATA, DEVICE or NORMAL: its CLIP is in data coordinates
// even after a plot with /NORMAL.
TEST_F(PlotData, OplotClipIsInDataCoordinates) {
  run("plot, [0, 10], [0, 10], xstyle=1, ystyle=1, /nodata, /normal");
  const std::vector<Segment> whole = draws("oplot, [0, 10], [5, 5]");
  const std::vector<Segment> half = draws("oplot, [0, 10], [5, 5], clip=[0, 0, 5, 10], noclip=0");
  ASSERT_EQ(whole.size(), 1u);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_EQ(half[0].x0, whole[0].x0);
  EXPECT_EQ(half[0].x1, (whole[0].x0 + whole[0].x1) / 2);
}

TEST_F(PlotData, PolarConvertsWithinTheValueRange) {
  JIX_PLOT_STATE &s = jix::plot_state();
  s.min_value_given = s.max_value_given = 0;
  const double r[] = {2, 1, 3};
  const double theta[] = {0, M_PI / 2, M_PI};
  double x[3], y[3];
  JIX_PlotPolarToXY(r, theta, x, y, 3);
  EXPECT_DOUBLE_EQ(x[0], 2);
  EXPECT_NEAR(y[0], 0, 1e-15);
  EXPECT_NEAR(x[1], 0, 1e-15);
  EXPECT_DOUBLE_EQ(y[1], 1);
  EXPECT_DOUBLE_EQ(x[2], -3);
  // An angle past MAX_VALUE: x 0 and the angle kept; in place.
  s.max_value_given = 1;
  s.max_value = 2;
  double rr[] = {2, 3}, tt[] = {0, M_PI};
  JIX_PlotPolarToXY(rr, tt, rr, tt, 2);
  EXPECT_DOUBLE_EQ(rr[0], 2);
  EXPECT_DOUBLE_EQ(tt[0], 0);
  EXPECT_DOUBLE_EQ(rr[1], 0);
  EXPECT_DOUBLE_EQ(tt[1], M_PI);
  s.max_value_given = 0;
}

TEST_F(PlotData, YRangeOfThePointsInsideTheXRange) {
  JIX_PLOT_STATE &s = jix::plot_state();
  s.min_value_given = s.max_value_given = 0;
  const double nan = std::nan("");
  const double x[] = {0, 1, nan, 3, 4};
  const double y[] = {5, -1, -100, 7, 9};
  const double inside[2] = {3.5, 0.5};  // reversed: still 0.5 .. 3.5
  double lo = 0, hi = 0;
  JIX_PlotYRangeInX(y, x, 5, inside, &lo, &hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 7);
  // Without x the indices; no point inside: the first finite value.
  const double far[2] = {10, 20};
  const double y2[] = {nan, 4, 2};
  JIX_PlotYRangeInX(y2, nullptr, 3, far, &lo, &hi);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 4);
  const double none[] = {nan, nan};
  EXPECT_EQ(jixtest::raised_code([&] { JIX_PlotYRangeInX(none, nullptr, 2, far, &lo, &hi); }), JIX_M_POLYFILL_BADN);
}

// ---- Golden pictures on the Z device -------------------------------------------

class PlotGolden : public jixtest::ZDeviceTest {
 protected:
  void draw(const char *name, std::initializer_list<const char *> statements) {
    run("device, set_resolution=[320, 240] & !p.multi = 0 & !p.color = 255 & !p.background = 0");
    for (const char *st : statements) {
      run(st);
      ASSERT_EQ(jixtest::captured(), "") << st;
    }
    EXPECT_EQ(compare_golden(name, "dgraphics/golden"), 0) << name;
    run("!p.multi = 0");
  }
};

TEST_F(PlotGolden, TenValues) { draw("plot_ten_values", {"plot, [3, 5, 4, 8, 6, 9, 7, 10, 8, 12], title='Ten'"}); }

TEST_F(PlotGolden, GapSymbolsAndSteps) {
  draw("plot_gap_steps", {"y = [2, 4, 3, !values.f_nan, 6, 5, 8, 7]",
                          "plot, y, psym=-4, yrange=[0, 10], xtitle='index', ytitle='value'",
                          "oplot, y - 1.5, psym=10, color=128", "oplot, y + 1, psym=1, symsize=0.5, color=200"});
}

TEST_F(PlotGolden, LogAxesAndNsum) {
  draw("plot_log_nsum", {"x = findgen(30) + 1", "plot_oo, x, x ^ 2, nsum=3, psym=-6"});
}

TEST_F(PlotGolden, MultiPageWithOplot) {
  draw("plot_multi", {"!p.multi = [0, 2, 2]", "plot, findgen(5)", "oplot, 4 - findgen(5), color=128",
                      "plot, findgen(50) / 10, findgen(50) / 5, /polar", "plot_io, [1, 10, 100, 1000]",
                      "usersym, [-1, 0, 1], [-1, 1, -1], /fill", "plot, [2, 1, 3, 2], psym=8, symsize=2"});
}

}  // namespace
