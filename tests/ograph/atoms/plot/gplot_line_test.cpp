// The plot's line array from C: the vertex lists of the line, stairstep,
// extended stairstep and histogram builders, NSUM averaging, NaN breaks,
// value limits, polar form, the slab clip table, clipping of random
// zig-zag series against shapely's clip_by_rect (gplot_clip_reference.inc)
// in both precisions, and the reuse of the block between builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "ograph/atoms/plot/gplot.hpp"
#include "support/statements.hpp"

namespace {

#include "gplot_clip_reference.inc"

using jix::kPlotExtStairstep;
using jix::kPlotHistogram;
using jix::kPlotMaxValue;
using jix::kPlotMinValue;
using jix::kPlotPolar;
using jix::kPlotStairstep;
using jix::kPlotXRange;
using jix::kPlotYRange;

using Polyline = std::vector<std::pair<double, double>>;

// The arguments a test varies. The defaults give a plain line in double precision with groups of
// one, and limits that exclude no finite double. The ranges are handed over on each build, so a
// test that wants clipping must also set kPlotXRange or kPlotYRange in flags.
struct Settings {
  JIX_LONG flags = 0;
  JIX_LONG nsum = 1;
  double minval = -DBL_MAX, maxval = DBL_MAX;
  double xr[2] = {0, 0}, yr[2] = {0, 0};
  int precision = 1;
};

// A copy of what the builder returned, so that the block can be freed before the checks run. It
// holds one Polyline per run of the connectivity list, with indices already replaced by
// coordinates.
struct Built {
  std::vector<Polyline> lines;
  std::vector<int> valid;
  std::vector<double> averaged;  // x, y per group
  double range[4] = {0, 0, 0, 0};
  double extent[6] = {0, 0, 0, 0, 0, 0};
  int n_vertices = 0, vertex_capacity = 0;
  bool terminated = false;
};

class PlotLine : public jixtest::StatementTest {
 protected:
  // Builds the line array of points (x[i], y[i], 0).
  static Built build(const std::vector<double> &x, const std::vector<double> &y, const Settings &s) {
    // The count comes from y, and x is read with the same index, so x must have at least as many
    // values.
    const size_t n = y.size();
    // Both precisions are filled and one is passed below. Z stays 0 in both.
    std::vector<double> d(3 * n, 0.0);
    std::vector<float> f(3 * n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
      d[3 * i] = x[i];
      d[3 * i + 1] = y[i];
      f[3 * i] = static_cast<float>(x[i]);
      f[3 * i + 1] = static_cast<float>(y[i]);
    }
    Built b;
    // The null first argument asks for a new block. The cast gives both branches of the choice one
    // pointer type, since double and float pointers have none in common.
    JIX_GR_PLOT_LINE_ARRAY *line = JIX_igPlotLineArrayBuild(
        nullptr, s.precision ? static_cast<const void *>(d.data()) : f.data(), static_cast<int32_t>(n), s.precision,
        s.flags, s.nsum, s.minval, s.maxval, 0.0, s.xr, s.yr, b.range);
    // The fatal ASSERT form returns without a value, which this function cannot do, hence an
    // EXPECT and a return by hand.
    EXPECT_NE(line, nullptr);
    if (!line) return b;
    read(line, b);
    JIX_MemFree(line, "Plot line array", MSG_RET);
    return b;
  }

  // Decodes a connectivity list in which a count precedes that many vertex indices and -1 ends the
  // whole. For example 2, 0, 1, 2, 2, 3, -1 becomes two polylines of two vertices.
  static void read(const JIX_GR_PLOT_LINE_ARRAY *line, Built &b) {
    b.lines.clear();
    b.n_vertices = line->n_vertices;
    b.vertex_capacity = line->vertex_capacity;
    std::copy(line->extent, line->extent + 6, b.extent);
    // The vertex block is untyped. Reading it with the wrong precision would give meaningless
    // numbers, so the array's own flag chooses the type.
    auto at = [&](JIX_LONG i, int k) {
      return line->precision ? static_cast<const double *>(line->vertices)[3 * i + k]
                             : static_cast<const float *>(line->vertices)[3 * i + k];
    };
    b.valid.assign(line->valid, line->valid + line->n_groups);
    b.averaged.clear();
    for (int g = 0; g < line->n_groups; ++g) {
      for (int k = 0; k < 2; ++k)
        b.averaged.push_back(line->precision ? static_cast<const double *>(line->averaged)[3 * g + k]
                                             : static_cast<const float *>(line->averaged)[3 * g + k]);
    }
    JIX_LONG pos = 0;
    // The length is tested before the entry is read, so a list without its -1 stops the walk at
    // the end of the array.
    while (pos < line->conn_length && line->conn[pos] >= 0) {
      const JIX_LONG count = line->conn[pos];
      Polyline p;
      for (JIX_LONG k = 1; k <= count; ++k) p.push_back({at(line->conn[pos + k], 0), at(line->conn[pos + k], 1)});
      b.lines.push_back(p);
      // Steps over the count and its indices. For 3, 0, 1, 2, -1 the position goes from 0 to 4,
      // the last entry of five.
      pos += count + 1;
    }
    // True when the walk stopped on a -1 that is also the last entry, so neither a missing end
    // mark nor spare entries after it pass.
    b.terminated = pos == line->conn_length - 1 && line->conn[pos] == -1;
  }
};

// A failed ASSERT leaves this helper but not the calling test. The size checks come first because
// the loops index got by the sizes of want.
void expect_lines(const std::vector<Polyline> &got, const std::vector<Polyline> &want, double tol,
                  const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size()) << what << " polyline " << i;
    for (size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_NEAR(got[i][k].first, want[i][k].first, tol) << what << " polyline " << i << " vertex " << k;
      EXPECT_NEAR(got[i][k].second, want[i][k].second, tol) << what << " polyline " << i << " vertex " << k;
    }
  }
}

// ---- The builders' vertex lists ---------------------------------------------

TEST_F(PlotLine, StepModesOfOneRun) {
  // With x spaced by 1, the stairstep changes level at the midpoints 0.5 and 1.5 and the extended
  // form adds half a step at both ends. The histogram runs from each x to the next and gives the
  // last level the width before it, ending at 2 + 1 = 3.
  const std::vector<double> x = {0, 1, 2}, y = {0, 1, 0};
  const struct {
    JIX_LONG flags;
    Polyline want;
  } cases[] = {
      {0, {{0, 0}, {1, 1}, {2, 0}}},
      {kPlotStairstep, {{0, 0}, {0.5, 0}, {0.5, 1}, {1.5, 1}, {1.5, 0}, {2, 0}}},
      {kPlotExtStairstep, {{-0.5, 0}, {0.5, 0}, {0.5, 1}, {1.5, 1}, {1.5, 0}, {2.5, 0}}},
      {kPlotHistogram, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}}},
  };
  for (int precision : {0, 1})
    for (const auto &c : cases) {
      Settings s;
      s.flags = c.flags;
      s.precision = precision;
      const Built b = build(x, y, s);
      // A tolerance of 0 works in float too, because these coordinates are multiples of one half
      // and exact in binary.
      expect_lines(b.lines, {c.want}, 0, "mode " + std::to_string(c.flags));
      EXPECT_TRUE(b.terminated);
    }
}

TEST_F(PlotLine, ExtendedStairstepTakesTheHalfStepFromTheFirstValidPair) {
  Settings s;
  s.flags = kPlotExtStairstep;
  // The pair 0, 5 is skipped for its NaN, so the half step is (6 - 5) / 2 = 0.5. It serves both
  // ends: 5 - 0.5 = 4.5 and 8 + 0.5 = 8.5, although the last spacing is 2.
  const Built b = build({0, 5, 6, 8}, {NAN, 1, 2, 3}, s);
  expect_lines(b.lines, {{{4.5, 1}, {5.5, 1}, {5.5, 2}, {7, 2}, {7, 3}, {8.5, 3}}}, 1e-12, "half step");
}

TEST_F(PlotLine, AGroupOfOneInAStepModeIsDropped) {
  Settings s;
  s.flags = kPlotHistogram;
  // The NaN leaves the point at x = 0 alone, with no neighbour to give its step a width. The run
  // from x = 2 is drawn as usual.
  const Built b = build({0, 1, 2, 3}, {1, NAN, 2, 3}, s);
  expect_lines(b.lines, {{{2, 2}, {3, 2}, {3, 3}, {4, 3}}}, 0, "lone group");
}

TEST_F(PlotLine, NsumAveragesGroupsAndTheLastTakesTheRest) {
  Settings s;
  s.nsum = 3;
  // Seven points in threes give groups of 3, 3 and 1, so the last average is the point (6, 7)
  // itself.
  const Built b = build({0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 7}, s);
  EXPECT_EQ(b.averaged, (std::vector<double>{1, 2, 4, 5, 6, 7}));
  expect_lines(b.lines, {{{1, 2}, {4, 5}, {6, 7}}}, 0, "nsum");
  // The extent covers the averages, not the input: x starts at 1, where the raw data starts at 0.
  EXPECT_EQ(std::vector<double>(b.extent, b.extent + 4), (std::vector<double>{1, 6, 2, 7}));
}

TEST_F(PlotLine, ANonFiniteValueInvalidatesItsGroupAndBreaksTheLine) {
  Settings s;
  s.nsum = 2;
  // The infinity spoils the second pair. The first average, (0.5, 1), then has no valid neighbour
  // and disappears from the line although its group stays valid.
  const Built b = build({0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 2, INFINITY, 3, 3, 4, 4}, s);
  EXPECT_EQ(b.valid, (std::vector<int>{1, 0, 1, 1}));
  expect_lines(b.lines, {{{4.5, 3}, {6.5, 4}}}, 0, "break");
  s.nsum = 1;
  const Built c = build({0, 1, 2, 3, 4}, {1, 2, NAN, 4, 5}, s);
  expect_lines(c.lines, {{{0, 1}, {1, 2}}, {{3, 4}, {4, 5}}}, 0, "two pieces");
}

TEST_F(PlotLine, LimitsDropPointsAndLonePointsLeaveNoLine) {
  Settings s;
  s.flags = kPlotMinValue;
  s.minval = 0;
  // Only the middle point is below 0, but its loss isolates both others, so the list holds just
  // its end mark.
  const Built b = build({0, 1, 2}, {1, -1, 2}, s);
  EXPECT_EQ(b.valid, (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(b.lines.empty());
  EXPECT_TRUE(b.terminated);
  // This assignment replaces the minimum flag. The third point exceeds 1.5, and the fourth, valid
  // but alone, adds no second polyline.
  s.flags = kPlotMaxValue;
  s.minval = -DBL_MAX;
  s.maxval = 1.5;
  const Built c = build({0, 1, 2, 3}, {1, 1, 2, 1}, s);
  expect_lines(c.lines, {{{0, 1}, {1, 1}}}, 0, "max");
}

TEST_F(PlotLine, PolarTakesXAsRadiusAndYAsAngle) {
  Settings s;
  s.flags = kPlotPolar;
  // The point with radius 1 and angle pi / 2 lands at (cos, sin), whose x is about 6e-17 rather
  // than 0, hence the small tolerance.
  const Built b = build({1, 1}, {0, M_PI / 2}, s);
  expect_lines(b.lines, {{{1, 0}, {0, 1}}}, 1e-15, "polar");
}

TEST_F(PlotLine, YRangeCrossingIsASeparatePolyline) {
  Settings s;
  s.flags = kPlotYRange;
  s.yr[0] = 0;
  s.yr[1] = 1;
  // Both ends lie outside. On y = -1 + 3x the bounds 0 and 1 are met at x = 1/3 and x = 2/3.
  const Built b = build({0, 1}, {-1, 2}, s);
  expect_lines(b.lines, {{{1.0 / 3, 0}, {2.0 / 3, 1}}}, 1e-15, "crossing");
  // Downwards the lower bound still comes first.
  const Built c = build({0, 1}, {2, -1}, s);
  expect_lines(c.lines, {{{2.0 / 3, 0}, {1.0 / 3, 1}}}, 1e-15, "downwards");
  // The Y pair is the given range; X follows the vertices.
  EXPECT_EQ(std::vector<double>(b.range, b.range + 4), (std::vector<double>{1.0 / 3, 2.0 / 3, 0, 1}));
}

TEST_F(PlotLine, AllOutsideTheYRangeGivesNoVertex) {
  Settings s;
  s.flags = kPlotYRange;
  s.yr[0] = 0;
  s.yr[1] = 1;
  const Built b = build({0, 1, 2}, {5, 6, 7}, s);
  EXPECT_EQ(b.n_vertices, 0);
  EXPECT_TRUE(b.lines.empty());
  // The inverted pair is the mark of an empty range: no vertex was left to narrow it.
  EXPECT_EQ(b.range[0], DBL_MAX);
  EXPECT_EQ(b.range[1], -DBL_MAX);
}

TEST_F(PlotLine, NoValidGroupGivesAZeroExtent) {
  Settings s;
  const Built b = build({0, 1}, {NAN, NAN}, s);
  // Unlike the clipped range above, an extent without a valid group is zeros, not an inverted
  // pair.
  EXPECT_EQ(std::vector<double>(b.extent, b.extent + 6), std::vector<double>(6, 0.0));
}

// ---- The slab clip ------------------------------------------------------------

TEST_F(PlotLine, SlabClipTable) {
  // Y axis, bounds [0, 1]; start (0, ys), end (3, ye).
  const struct {
    double ys, ye;  // NaN start: none
    // Asks for the start vertex to be put out as well when it lies inside. The two rows for 0.5 to
    // -1 differ in this alone and give {0.5, 0} or {0}.
    int keep;
    std::vector<double> out_y;
    // Set when the output begins a new polyline, as on entry from outside or with no start.
    // Leaving the slab continues the old one.
    int newpoly;
  } cases[] = {
      {NAN, -1, 0, {}, 0},      {-2, -1, 0, {}, 0},
      {2, -1, 0, {0, 1}, 1},    {0.5, -1, 1, {0.5, 0}, 0},
      {0.5, -1, 0, {0}, 0},     {NAN, 2, 0, {}, 0},
      {3, 2, 0, {}, 0},         {-1, 2, 0, {0, 1}, 1},
      {0.5, 2, 1, {0.5, 1}, 0}, {0.5, 2, 0, {1}, 0},
      {NAN, 0.5, 0, {0.5}, 1},  {-1, 0.5, 0, {0, 0.5}, 1},
      {2, 0.5, 0, {1, 0.5}, 1}, {0.25, 0.5, 1, {0.25, 0.5}, 0},
      {0.25, 0.5, 0, {0.5}, 0}, {0, 1, 0, {1}, 0},  // on a bound is inside
  };
  for (const auto &c : cases) {
    // The different z values, 7 and 9, show below which end an output vertex took its z from.
    const double a[3] = {0, c.ys, 7}, b[3] = {3, c.ye, 9};
    double out[6];
    // The count starts at -1, so a call that failed to set it could not pass for an empty result.
    int n = -1, np = 0;
    JIX_igPlotClipEdgeDouble(std::isnan(c.ys) ? nullptr : a, b, 1, c.keep, 0, 1, out, &n, &np);
    ASSERT_EQ(n, static_cast<int>(c.out_y.size())) << c.ys << " -> " << c.ye;
    for (int i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(out[3 * i + 1], c.out_y[i]) << c.ys << " -> " << c.ye;
      // Crossings take the end's z, a kept start its own.
      const bool kept_start = c.keep && i == 0 && n == 2 && c.ys >= 0 && c.ys <= 1;
      EXPECT_EQ(out[3 * i + 2], kept_start ? 7 : 9);
    }
    EXPECT_EQ(np, c.newpoly) << c.ys << " -> " << c.ye;
  }
}

// ---- Clipping against the reference --------------------------------------------

TEST_F(PlotLine, ClippingMatchesClipByRect) {
  for (int precision : {1, 0}) {
    int index = 0;
    for (const ClipCase &c : kClipCases) {
      Settings s;
      s.flags = kPlotXRange | kPlotYRange;
      s.precision = precision;
      s.xr[0] = c.xr[0], s.xr[1] = c.xr[1], s.yr[0] = c.yr[0], s.yr[1] = c.yr[1];
      const Built b = build(c.x, c.y, s);
      std::vector<Polyline> want;
      for (const auto &part : c.parts) {
        Polyline p;
        // The reference stores a part as a flat list of x, y pairs.
        for (size_t k = 0; k + 1 < part.size(); k += 2) p.push_back({part[k], part[k + 1]});
        want.push_back(p);
      }
      // The parts in the order along the line.
      auto first_x = [](const Polyline &p) { return std::min(p.front().first, p.back().first); };
      // Sorting by the smaller end x recovers the drawing order provided x rises along the series.
      std::sort(want.begin(), want.end(),
                [&](const Polyline &a, const Polyline &b2) { return first_x(a) < first_x(b2); });
      for (Polyline &p : want)
        if (p.front().first > p.back().first) std::reverse(p.begin(), p.end());
      // A segment crossing the whole Y range gives the lower crossing first
      // whichever way it runs: compare the parts as drawn, left to right.
      std::vector<Polyline> got = b.lines;
      for (Polyline &p : got)
        if (p.front().first > p.back().first) std::reverse(p.begin(), p.end());
      // The float build rounds both its input and its crossings, so it gets a wider tolerance.
      expect_lines(got, want, precision ? 1e-9 : 1e-4, "case " + std::to_string(index));
      ++index;
    }
  }
  EXPECT_EQ(jixtest::captured().find("Allocation"), std::string::npos);
}

TEST_F(PlotLine, WorstCaseClippingInStepModesFitsTheBlock) {
  // Zig-zag steps that cross both ranges on every edge.
  std::vector<double> x, y;
  // The 199 edges run between -5 and 5, so as a plain line each crosses the whole Y range set
  // below and can need two crossings of its own.
  for (int i = 0; i < 200; ++i) {
    x.push_back(i);
    y.push_back(i % 2 ? 5.0 : -5.0);
  }
  for (JIX_LONG mode : {JIX_LONG(0), kPlotStairstep, kPlotExtStairstep, kPlotHistogram}) {
    Settings s;
    s.flags = mode | kPlotXRange | kPlotYRange;
    s.xr[0] = 0.25, s.xr[1] = 198.75, s.yr[0] = -1, s.yr[1] = 1;
    const Built b = build(x, y, s);
    EXPECT_LE(b.n_vertices, b.vertex_capacity);
    EXPECT_TRUE(b.terminated);
    size_t total = 0;
    for (const Polyline &p : b.lines) total += p.size();
    // Guards against passing by drawing almost nothing, since an empty result would also fit the
    // capacity.
    EXPECT_GT(total, 150u);
  }
  EXPECT_EQ(jixtest::captured().find("Plot Data Allocation Error"), std::string::npos);
}

TEST_F(PlotLine, TheBlockIsReusedWhileLargeEnough) {
  std::vector<double> d(3 * 10, 0.0);
  for (int i = 0; i < 10; ++i) d[3 * i] = i, d[3 * i + 1] = i * i;
  const double r[2] = {0, 0};
  double acc[4];
  JIX_GR_PLOT_LINE_ARRAY *line =
      JIX_igPlotLineArrayBuild(nullptr, d.data(), 10, 1, 0, 1, -DBL_MAX, DBL_MAX, 0, r, r, acc);
  ASSERT_NE(line, nullptr);
  // Six points fit a block made for ten. The same pointer must come back with its counts and lists
  // rewritten, with no trace of the four dropped points.
  JIX_GR_PLOT_LINE_ARRAY *again =
      JIX_igPlotLineArrayBuild(line, d.data(), 6, 1, 0, 1, -DBL_MAX, DBL_MAX, 0, r, r, acc);
  EXPECT_EQ(again, line);
  EXPECT_EQ(again->n_groups, 6);
  Built b;
  read(again, b);
  EXPECT_EQ(b.lines.size(), 1u);
  EXPECT_EQ(b.lines[0].size(), 6u);
  // More points than it holds: a new block.
  std::vector<double> big(3 * 100, 1.0);
  // The old pointer is given up to the builder here and not used again. The histogram mode also
  // needs more vertices per group than a plain line.
  JIX_GR_PLOT_LINE_ARRAY *bigger =
      JIX_igPlotLineArrayBuild(again, big.data(), 100, 1, jix::kPlotHistogram, 1, -DBL_MAX, DBL_MAX, 0, r, r, acc);
  ASSERT_NE(bigger, nullptr);
  EXPECT_GE(bigger->group_capacity, 100);
  // One free is enough, as the first two names meant the same block and the builder took that
  // over.
  JIX_MemFree(bigger, "Plot line array", MSG_RET);
}

}  // namespace
