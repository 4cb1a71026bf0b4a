// Axis scaling of the plotting routines: the final range, tick values and
// counts of numeric, logarithmic and date axes, the exact and extend
// styles, explicit ticks, the scaling and TICK_GET, the errors and
// warnings, the nice interval against an independent reimplementation,
// the label levels of TICKUNITS, and equal x and y scales.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

#include "dgraphics/plots/axis_scale_reference_table.inc"

// Adds nothing to the statement fixture. The numeric tests below call the scaling code directly on
// the shared plot state, and the keyword test goes through run().
class AxisScale : public jixtest::StatementTest {};

// An axis of the working state over a data range, laid out on 0.1 .. 0.9.
JIX_AXIS &axis_over(double lo, double hi, int ticks = 0, int style = 0, int type = 0) {
  // The result refers to the one shared x axis of the plot state, not to a fresh object. Two calls
  // within a test give the same axis, and the second wipes what the first left there.
  JIX_AXIS &a = jix::plot_state().axis[0];
  // Clears every field, so a zero tickv, minor or tickinterval asks for automatic values. Tests
  // must set further fields after calling this, or they are lost.
  a = JIX_AXIS{};
  a.crange[0] = lo;
  a.crange[1] = hi;
  a.ticks = ticks;
  a.style = style;
  a.type = type;
  a.window[0] = 0.1f;
  a.window[1] = 0.9f;
  return a;
}

// ticks counts intervals, so there is one more value than that: 0 .. 10 in steps of 2 has ticks 5
// and six values. Before scaling the field is a request, afterwards the number actually laid out.
std::vector<double> ticks_of(const JIX_AXIS &a) { return std::vector<double>(a.tickv, a.tickv + a.ticks + 1); }

// The size check comes first because the loop indexes both vectors by got's length. A failed
// ASSERT leaves only this helper; the calling test runs on.
void expect_values(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  // The tolerance is absolute, 1e-9, for values up to 1 in magnitude and relative above that: a
  // wanted 1e10 may be off by 10, a Julian day near 2451545 by about 0.00245 day, or three and a
  // half minutes.
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9 * std::fmax(1.0, std::fabs(want[i]))) << what << " " << i;
}

// One axis request and the state it must end in. On a logarithmic axis want_range is in decades
// while want_ticks stays in data values: 1 .. 1000 gives the range 0 .. 3 and the ticks 1, 10,
// 100, 1000.
struct ScaleCase {
  const char *what;
  double range[2];
  // ticks 0 leaves the count to the scaling. style 1 is exact and 2 extends; type 1 is
  // logarithmic.
  int ticks, style, type;
  double tickinterval;
  double want_range[2];
  std::vector<double> want_ticks;
  int want_minor, want_log_minor;
};

TEST_F(AxisScale, RangesTicksAndMinorCounts) {
  // Some of the arithmetic: three intervals over 0 .. 10 take a step of 5, and the 5 units left
  // over are split into 2.5 at each end. Exact 0.3 .. 9.7 loses the ticks 0 and 10, which lie
  // outside it. Extend adds 2.5 percent of the span at each end, 0.25 for 0 .. 10. An interval of
  // 2.5 overrides the requested count of 7 and leaves 4 intervals.
  const ScaleCase cases[] = {
      {"automatic 0..10", {0, 10}, 0, 0, 0, 0, {0, 10}, {0, 2, 4, 6, 8, 10}, 4, 0},
      {"three intervals, centred", {0, 10}, 3, 0, 0, 0, {-2.5, 12.5}, {-2.5, 2.5, 7.5, 12.5}, 5, 0},
      {"empty range widened to 3..4", {3, 3}, 0, 0, 0, 0, {3, 4}, {3, 3.2, 3.4, 3.6, 3.8, 4}, 4, 0},
      {"reversed", {10, 0}, 0, 0, 0, 0, {10, 0}, {10, 8, 6, 4, 2, 0}, 4, 0},
      {"reversed, three intervals", {10, 0}, 3, 0, 0, 0, {12.5, -2.5}, {12.5, 7.5, 2.5, -2.5}, 5, 0},
      {"log decades", {1, 1000}, 0, 0, 1, 0, {0, 3}, {1, 10, 100, 1000}, 9, 1},
      {"log, several decades a step", {1, 1e10}, 0, 0, 1, 0, {0, 10}, {1, 1e2, 1e4, 1e6, 1e8, 1e10}, 2, 0},
      {"log from zero", {0, 100}, 0, 0, 1, 0, {-10, 2}, {1e-10, 1e-8, 1e-6, 1e-4, 1e-2, 1, 1e2}, 2, 0},
      // Nothing positive: the decades of 1 to 100, from the repaired start
      // (just below zero) down to the end.
      {"log without a positive value", {-5, -1}, 0, 0, 1, 0, {2, 0}, {100, 10, 1}, 9, 1},
      {"exact drops the outer ticks", {0.3, 9.7}, 0, 1, 0, 0, {0.3, 9.7}, {2, 4, 6, 8}, 4, 0},
      {"exact with a count", {0, 10}, 4, 1, 0, 0, {0, 10}, {0, 2.5, 5, 7.5, 10}, 0, 0},
      {"extend", {0, 10}, 0, 2, 0, 0, {-0.25, 10.25}, {0, 2, 4, 6, 8, 10}, 4, 0},
      {"requested interval", {0, 10}, 7, 0, 0, 2.5, {0, 10}, {0, 2.5, 5, 7.5, 10}, 4, 0},
  };
  for (const ScaleCase &c : cases) {
    SCOPED_TRACE(c.what);
    JIX_AXIS &a = axis_over(c.range[0], c.range[1], c.ticks, c.style, c.type);
    // Has to follow axis_over(), which zeroes the field.
    a.tickinterval = c.tickinterval;
    JIX_AxisScale(&a, 0, 0, 0, 0, 0);
    expect_values({a.crange[0], a.crange[1]}, {c.want_range[0], c.want_range[1]}, "CRANGE");
    expect_values(ticks_of(a), c.want_ticks, "TICKV");
    EXPECT_EQ(a.minor, c.want_minor);
    EXPECT_EQ(a.log_minor, c.want_log_minor);
  }
}

TEST_F(AxisScale, GivenMinorIsKept) {
  JIX_AXIS &a = axis_over(0, 10);
  // Left at 0, this range would get 4, as in the automatic case above, so 3 can only come from the
  // caller.
  a.minor = 3;
  JIX_AxisScale(&a, 0, 0, 0, 0, 0);
  EXPECT_EQ(a.minor, 3);
}

// The outermost given ticks, -5 and 15, become the ends of the range, swapped when the axis runs
// downwards. The ticks themselves keep the order they were given in, even on the reversed axis.
TEST_F(AxisScale, ExplicitTicksWidenTheRangeInItsDirection) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "ascending");
    JIX_AXIS &a = reversed ? axis_over(10, 0) : axis_over(0, 10);
    // The same count with an all-zero tickv is only a request for three intervals and ends in -2.5
    // .. 12.5; the values filled in below make the ticks explicit.
    a.ticks = 3;
    const double given[4] = {-5, 0, 5, 15};
    std::copy(given, given + 4, a.tickv);
    JIX_AxisScale(&a, 0, 0, 0, 0, 0);
    expect_values({a.crange[0], a.crange[1]}, reversed ? std::vector<double>{15, -5} : std::vector<double>{-5, 15},
                  "CRANGE");
    EXPECT_EQ(a.ticks, 3);
    expect_values(ticks_of(a), {-5, 0, 5, 15}, "TICKV");
  }
  // A further label level never widens the range.
  JIX_AXIS &a = axis_over(0, 10);
  a.ticks = 3;
  a.tickv[0] = -5;
  a.tickv[1] = 0;
  a.tickv[2] = 5;
  a.tickv[3] = 15;
  // The third argument, 1 here and 0 elsewhere, makes this a further label level.
  JIX_AxisScale(&a, 0, 1, 0, 0, 0);
  expect_values({a.crange[0], a.crange[1]}, {0, 10}, "CRANGE");
}

TEST_F(AxisScale, ScalingAndTickGet) {
  JIX_AXIS &a = axis_over(0, 10);
  JIX_VARIABLE got{};
  // The scaling stores the tick values as an array in the variable this points to. It is a local,
  // so the pointer must not stay in the shared axis; the next axis_over() clears it.
  a.tick_get = &got;
  JIX_AxisScale(&a, 0, 0, 0, 0, 0);
  // Normal position is s[0] + s[1] * x: 0.8 of the page over 10 units gives 0.08, and 0.1 + 0.08 *
  // 10 reaches the window end 0.9. The window is held in floats, hence a tolerance of 1e-7.
  EXPECT_NEAR(a.s[1], 0.08, 1e-7);
  EXPECT_NEAR(a.s[0], 0.1, 1e-7);
  // These three checks must stop the test on failure, since the lines after them read the array as
  // six doubles.
  ASSERT_TRUE(got.flags & JIX_VAR_ARRAY);
  ASSERT_EQ(got.type, JIX_TYP_DOUBLE);
  ASSERT_EQ(got.value.arr->n_elts, 6);
  const auto *v = reinterpret_cast<const double *>(got.value.arr->data);
  expect_values(std::vector<double>(v, v + 6), {0, 2, 4, 6, 8, 10}, "TICK_GET");
  // Frees the array made for TICK_GET, which is done with once its values are compared.
  JIX_Delvar(&got);
  // A log axis is scaled in decades; extend widens after the ticks.
  JIX_AXIS &b = axis_over(1, 1000);
  b.type = 1;
  b.style = 2;
  JIX_AxisScale(&b, 0, 0, 0, 0, 0);
  // Three decades widened by 2.5 percent at each end: 0.075 each, so the range spans 3.15 decades
  // and the scale is 0.8 / 3.15.
  EXPECT_NEAR(b.crange[0], -0.075, 1e-12);
  EXPECT_NEAR(b.s[1], 0.8 / 3.15, 1e-7);
}

// raised_code() gives the code of an error that stopped the call, or 0 if it ran to its end. A
// warning therefore shows as 0 together with its code in last_message_code().
TEST_F(AxisScale, ErrorsAndWarnings) {
  struct Case {
    const char *what;
    double range[2];
    int ticks, style, type;
    UCHAR unit;
    // Without the exact style an empty range is widened, 3 .. 3 to 3 .. 4 above; an exact one with
    // a tick count has to raise instead.
    int code;
  } cases[] = {
      {"60 ticks", {0, 10}, 60, 0, 0, 0, JIX_M_BADARGVAL},
      {"negative ticks", {0, 10}, -1, 0, 0, 0, JIX_M_BADARGVAL},
      {"exact empty range with a count", {5, 5}, 2, 1, 0, 0, JIX_M_AXIS_ZERORANGE},
      {"date before the calendar", {-2000, 0}, 0, 0, 0, 5, JIX_M_BADARGVAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    JIX_AXIS &a = axis_over(c.range[0], c.range[1], c.ticks, c.style, c.type);
    EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisScale(&a, 0, 0, 0, 0, c.unit); }), c.code);
  }
  // Warnings: the scaling goes on.
  JIX_AXIS &a = axis_over(0, INFINITY);
  EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisScale(&a, 0, 0, 0, 0, 0); }), 0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_PLOT_INFINITE);
  expect_values({a.crange[0], a.crange[1]}, {0, 1}, "CRANGE");

  // A date unit and a logarithmic type exclude each other: the unit wins, and the axis is put back
  // to linear.
  JIX_AXIS &d = axis_over(2451545.0, 2451555.0);
  d.type = 1;
  EXPECT_EQ(jixtest::raised_code([&] { JIX_AxisScale(&d, 0, 0, 0, 0, JIX_AXIS_UNIT_DAYS); }), 0);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR1_AXISLOGTIME);
  EXPECT_EQ(d.type, 0);
}

// Calls the nice interval routine directly, without the range widening and styles of
// JIX_AxisScale, for each entry of the reference table.
TEST_F(AxisScale, NiceTicksAgainstReference) {
  for (const NiceCase &c : kNiceCases) {
    SCOPED_TRACE(std::to_string(c.e0) + " .. " + std::to_string(c.e1) + " n " + std::to_string(c.n) +
                 (c.count_given ? " given" : "") + (c.log ? " log" : ""));
    double first = 0, last = 0, interval = 0;
    // Starts at -1 so that a call which leaves it untouched is not taken for one that stored 0.
    int minor = -1;
    JIX_AxisNiceTicks(c.e0, c.e1, c.n, &first, &last, &interval, &minor, c.count_given, c.log);
    EXPECT_NEAR(first, c.first, 1e-9 * std::fmax(1.0, std::fabs(c.first)));
    EXPECT_NEAR(last, c.last, 1e-9 * std::fmax(1.0, std::fabs(c.last)));
    EXPECT_NEAR(interval, c.interval, 1e-12 * std::fmax(1.0, std::fabs(c.interval)));
    EXPECT_EQ(minor, c.minor);
  }
}

TEST_F(AxisScale, NiceTicksOfALogRangeWithNothingPositive) {
  // The decades of 1 to 100: two of them.
  for (const int count_given : {0, 1}) {
    // The start values differ from the wanted 0, 2 and 1, so each result must really be written.
    // Results are in decades and ascending here, whereas JIX_AxisScale turns the same range into 2
    // .. 0.
    double first = -1, last = -1, interval = 0;
    int minor = -1;
    JIX_AxisNiceTicks(-5, -1, 2, &first, &last, &interval, &minor, count_given, 1);
    EXPECT_EQ(first, 0) << count_given;
    EXPECT_EQ(last, 2) << count_given;
    EXPECT_EQ(interval, 1) << count_given;
  }
  // An empty range that stays empty after adding 1.
  double first, last, interval = 0;
  int minor;
  // Doubles near 1e300 lie about 1.5e284 apart, so adding 1 changes nothing and no interval can be
  // found.
  EXPECT_EQ(
      jixtest::raised_code([&] { JIX_AxisNiceTicks(1e300, 1e300, 4, &first, &last, &interval, &minor, 0, 0); }),
      JIX_M_AXIS_ZERORANGE);
}

TEST_F(AxisScale, DateAxesAgainstCalendarReference) {
  for (const DateCase &c : kDateCases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.range[0]) + " .. " + std::to_string(c.range[1]));
    JIX_AXIS &a = axis_over(c.range[0], c.range[1]);
    a.style = c.style;
    a.ticks = c.ticks;
    JIX_AxisScale(&a, 0, 0, 0, 1, c.unit);
    expect_values({a.crange[0], a.crange[1]}, {c.crange[0], c.crange[1]}, "CRANGE");
    // c.ticks is the requested number of intervals, but c.n_ticks counts the expected values, one
    // more than the resulting a.ticks.
    expect_values(ticks_of(a), std::vector<double>(c.ticks_out, c.ticks_out + c.n_ticks), "TICKV");
  }
}

TEST_F(AxisScale, DateAxisLabelsUseTheUnitsCalendarFormat) {
  // Days from 5 to 15 March 2000, every two days from the 5th.
  JIX_AXIS &a = axis_over(2451608.5, 2451618.5);
  // Julian days begin at noon, so the .5 puts both ends at midnight. Ten days in steps of two make
  // five intervals, labelled from the 5th to the 15th.
  JIX_AxisScale(&a, 0, 0, 0, 1, JIX_AXIS_UNIT_TIME);
  // Must stop the test on failure, because tickname[5] is read next.
  ASSERT_EQ(a.ticks, 5);
  EXPECT_EQ(std::string(a.tickname[0].s, a.tickname[0].slen), "5");
  EXPECT_EQ(std::string(a.tickname[5].s, a.tickname[5].slen), "15");
  // Reversed: the same ticks from the end.
  JIX_AXIS &r = axis_over(2451618.5, 2451608.5);
  JIX_AxisScale(&r, 0, 0, 0, 1, JIX_AXIS_UNIT_DAYS);
  expect_values({r.crange[0], r.crange[1]}, {2451618.5, 2451608.5}, "CRANGE");
  // Compared directly rather than through expect_values(): 1e-7 day is about 9 milliseconds, far
  // tighter than that helper allows at this magnitude.
  EXPECT_NEAR(r.tickv[0], 2451618.5, 1e-7);
  EXPECT_NEAR(r.tickv[5], 2451608.5, 1e-7);
}

// The levels are the leading non-empty entries of tickunits, with one level when there are none.
// Whether a lone format is passed on to the other levels depends on n_tickformat in the shared
// plot state, not on the axis.
TEST_F(AxisScale, LabelLevelsOfTickUnits) {
  JIX_AXIS a{};
  short levels = 0;
  int has_units = -1;
  JIX_AxisTickUnitLevels(&a, 0, 1, &levels, &has_units);
  EXPECT_EQ(levels, 1);
  EXPECT_EQ(has_units, 0);

  char days[] = "DAYS", months[] = "MONTHS", fmt[] = "(I3)";
  a.tickunits[0] = JIX_STRING{4, 0, days};
  a.tickunits[1] = JIX_STRING{6, 0, months};
  a.tickunits[3] = JIX_STRING{4, 0, days};  // after an empty one: not counted
  a.tickformat[0] = JIX_STRING{4, 0, fmt};
  JIX_AxisTickUnitLevels(&a, 0, 1, &levels, &has_units);
  EXPECT_EQ(levels, 2);
  EXPECT_EQ(has_units, 1);
  EXPECT_EQ(a.tickformat[1].slen, 0);  // no TICKFORMAT keyword gave the format

  // A single format from the keyword serves every level, as a copy.
  jix::plot_state().n_tickformat[0] = 1;
  JIX_AxisTickUnitLevels(&a, 0, 1, &levels, &has_units);
  // The format is duplicated into storage of its own, as the pointer check below shows, and only
  // into the two levels in use; the third entry stays empty.
  ASSERT_EQ(a.tickformat[1].slen, 4);
  EXPECT_EQ(std::string(a.tickformat[1].s, 4), "(I3)");
  EXPECT_NE(a.tickformat[1].s, fmt);
  EXPECT_EQ(a.tickformat[2].slen, 0);
  // With two formats given by the keyword, an empty second one is left empty. A new axis is needed
  // because a.tickformat[1] has already been filled.
  jix::plot_state().n_tickformat[0] = 2;
  JIX_AXIS b{};
  b.tickunits[0] = a.tickunits[0];
  b.tickunits[1] = a.tickunits[1];
  b.tickformat[0] = a.tickformat[0];
  JIX_AxisTickUnitLevels(&b, 0, 1, &levels, &has_units);
  EXPECT_EQ(b.tickformat[1].slen, 0);
  // The plot state outlives this test, and the first part above relies on a count of 0.
  jix::plot_state().n_tickformat[0] = 0;
}

// A plotting routine as far as its label levels: the formats each level of
// the x axis ends up with.
std::vector<std::string> g_level_formats;
// Keeps the order of a real plotting call: setup, keywords, second setup, then the levels. The
// levels depend on the formats and the format count the keywords leave in the plot state. Results
// go out through g_level_formats.
void axis_test_levels(int argc, JIX_VPTR *argv, char *argk) {
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, 1, 0);
  int kw_free = 0;
  // One element more than argc, so data() points at real storage even for a call without
  // arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc + 1));
  JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain.data(), JIX_PLOT_KW_PLOT, &kw_free);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, 1, 0);
  JIX_AXIS &x = jix::plot_state().axis[0];
  short levels = 0;
  int has_units = 0;
  JIX_AxisTickUnitLevels(&x, 0, 1, &levels, &has_units);
  g_level_formats.clear();
  for (short l = 0; l < levels; ++l) {
    const JIX_STRING &f = x.tickformat[l];
    // Copies the text before JIX_KWFree() runs, so the record does not rest on keyword storage. An
    // empty format becomes an empty string without its pointer being read.
    g_level_formats.emplace_back(f.slen > 0 ? std::string(f.s, static_cast<size_t>(f.slen)) : std::string());
  }
  if (kw_free) JIX_KWFree();
}

TEST_F(AxisScale, ASingleTickFormatKeywordServesEveryLevel) {
  // Static, like the definition below, so the pointers given to JIX_SysRtnAdd() stay valid after
  // the test returns.
  static char name[] = "AXIS_TEST_LEVELS";
  static JIX_SYSFUN_DEF2 levels{
      reinterpret_cast<JIX_SYSRTN_GENERIC>(axis_test_levels), name, 0, 0, JIX_SYSFUN_DEF_F_KEYWORDS, nullptr};
  ASSERT_EQ(JIX_SysRtnAdd(&levels, 0, 1), 1);
  const std::string units = "xtickunits=['days', 'months', 'years']";
  run(("axis_test_levels, " + units + ", xtickformat='(I3)'").c_str());
  EXPECT_EQ(g_level_formats, (std::vector<std::string>{"(I3)", "(I3)", "(I3)"})) << jixtest::captured();
  // Two formats for three levels: the count is no longer one, so nothing is copied and the third
  // level stays empty.
  run(("axis_test_levels, " + units + ", xtickformat=['(I3)', '(I4)']").c_str());
  EXPECT_EQ(g_level_formats, (std::vector<std::string>{"(I3)", "(I4)", ""}));
  // A format of !X alone is not copied.
  run(("!x.tickformat[0] = '(I5)' & axis_test_levels, " + units).c_str());
  EXPECT_EQ(g_level_formats, (std::vector<std::string>{"(I5)", "", ""}));
}

// A device of 16 x 24 cm: pixels twice as tall as wide.
JIX_DEVICE make_tall_pixels() {
  JIX_DEVICE d{};
  // Static because the returned record keeps a pointer to these characters.
  static char name[] = "TALLPIX";
  d.name = JIX_STRING{7, 0, name};
  d.x_size = d.x_vsize = 640;
  d.y_size = d.y_vsize = 480;
  d.x_ch_size = 8;
  d.y_ch_size = 16;
  d.x_px_cm = 40;
  d.y_px_cm = 20;
  d.n_colors = d.table_size = 256;
  d.window = -1;
  // Draws nothing; the test looks at scales, windows and clip values, not at output.
  d.draw = [](JIX_GR_POINT *, JIX_GR_POINT *, JIX_GR_ATTR *) {};
  return d;
}

TEST_F(AxisScale, IsotropicShrinksTheAxisWithTheLargerScale) {
  // Static, as its address may be kept once it is registered as a device.
  static JIX_DEVICE device = make_tall_pixels();
  ASSERT_TRUE(jixtest::add_device_once(device));
  ASSERT_TRUE(JIX_SetPlotSelect("TALLPIX", MSG_RET));
  struct Case {
    const char *what;
    double x_hi;  // y spans 0..10; both axes lie across 0.1 .. 0.9
    float x_window, y_window;
    // The clip value is the shrunken window end in pixels, cut to an integer: y ends at 0.6333 *
    // 480 = 304, x at 0.34 * 640 = 217.6, giving 217. Index 2 is the x end and 3 the y end.
    int clip_index;
    JIX_LONG clip;
  } cases[] = {
      // 1.28 cm per unit along x, 1.92 along y.
      {"y shrinks", 10, 0.9f, 0.1f + 0.8f * 1.28f / 1.92f, 3, 304},
      // 6.4 cm per unit along x.
      {"x shrinks", 2, 0.1f + 0.8f * 1.92f / 6.4f, 0.9f, 2, 217},
  };
  JIX_PLOT_STATE &s = jix::plot_state();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const double hi[2] = {c.x_hi, 10};
    for (int i = 0; i < 2; ++i) {
      JIX_AXIS &a = s.axis[i];
      a = JIX_AXIS{};
      a.crange[1] = hi[i];
      a.window[0] = 0.1f;
      a.window[1] = 0.9f;
      // JIX_AxisScale() is not run here, so the scale is set by hand to match the window: 0.8 of
      // the page over the range, starting from 0 at 0.1.
      a.s[1] = 0.8 / hi[i];
      a.s[0] = 0.1;
    }
    JIX_PlotIsotropic();
    // Centimetres per data unit on each axis, 640 / 40 = 16 cm wide and 480 / 20 = 24 cm high.
    // When y shrinks both come to 1.28, when x shrinks to 1.92.
    const double ax = s.axis[0].s[1] * 640 / 40, ay = s.axis[1].s[1] * 480 / 20;
    EXPECT_NEAR(ax, ay, 1e-9 * ax);
    EXPECT_NEAR(s.axis[0].window[1], c.x_window, 1e-6);
    EXPECT_NEAR(s.axis[1].window[1], c.y_window, 1e-6);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(s.axis[i].s[0], 0.1, 1e-7);  // WINDOW[0] is a float
    // The new clip edge must reach both the working state and the plot structure behind
    // JIX_PlotComAddr().
    EXPECT_EQ(s.plot.clip[c.clip_index], c.clip);
    EXPECT_EQ(JIX_PlotComAddr()->clip[c.clip_index], c.clip);
  }
  JIX_GrLeaveGraphics(0);
}

}  // namespace
