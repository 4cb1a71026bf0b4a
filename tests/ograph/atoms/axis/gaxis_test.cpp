// Axis tick placement: the TICKUNITS words, the numeric chooser (automatic
// and fixed counts, log decades, exact ranges), the unit for a date range,
// the date/time chooser in its units, and the calendar rounding of steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ograph/atoms/axis/gaxis.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// Adds nothing to StatementTest but a suite name. The choosers are called directly with plain
// arrays, without an axis object, so a failure here points at the arithmetic and not at how the
// axis stores it.
class AxisTicks : public jixtest::StatementTest {};

// Case is ignored and singular or plural is accepted, but the whole word must match: a blank on
// either side, a shortened MON or a longer MONTHLY is refused.
TEST_F(AxisTicks, TickUnitWords) {
  struct Case {
    const char *word;
    int ok;
    int code;
  } cases[] = {
      {"", 1, 0},       {"standard", 1, 0}, {"Time", 1, 1},       {"SECOND", 1, 2},   {"seconds", 1, 2},
      {"minute", 1, 3}, {"MINUTES", 1, 3},  {"hour", 1, 4},       {"Hours", 1, 4},    {"day", 1, 5},
      {"DAYS", 1, 5},   {"months", 1, 6},   {"Month", 1, 6},      {"MONTHS", 1, 6},   {"year", 1, 7},
      {"YEARS", 1, 7},  {"numeric", 1, 8},  {"Scientific", 1, 9}, {"EXPONENT", 1, 9}, {"MONTHLY", 0, 0},
      {"MON", 0, 0},    {" DAYS", 0, 0},    {"DAYS ", 0, 0},
  };
  for (const Case &c : cases) {
    // Starts at 99, so the 0 wanted for a refused word must have been written by the call.
    UCHAR code = 99;
    EXPECT_EQ(JIX_igAxisParseTickUnits(c.word, &code), c.ok) << '"' << c.word << '"';
    EXPECT_EQ(code, c.code) << '"' << c.word << '"';
  }
  // A long word, of which only the first 80 characters are compared.
  const std::string long_word = "YEARS" + std::string(200, 'S');
  UCHAR code = 99;
  EXPECT_EQ(JIX_igAxisParseTickUnits(long_word.c_str(), &code), 0);
}

// Compared without a tolerance. 1e22 is the largest power of ten a double holds exactly, and a
// negative power must equal one division by the exact positive power.
TEST_F(AxisTicks, IntegerPowersAreExact) {
  EXPECT_EQ(JIX_igAxisIntPower(10, 0), 1.0);
  EXPECT_EQ(JIX_igAxisIntPower(10, 5), 100000.0);
  EXPECT_EQ(JIX_igAxisIntPower(10, 22), 1e22);
  EXPECT_EQ(JIX_igAxisIntPower(10, -3), 1.0 / 1000);
  EXPECT_EQ(JIX_igAxisIntPower(2, -1), 0.5);
}

// One call of the numeric chooser and what it gives.
struct NumericCase {
  const char *what;
  // With auto_count 0, count is the number of ticks asked for; with 1 the chooser picks it.
  int log, auto_count, count, exact;
  double range[2];
  int want_count, want_minor;
  // On a log axis ticks, axis ends and interval are in log10 units, so an interval of 5 means five
  // decades.
  double want_ticks[2], want_axis[2], want_interval;
};

TEST_F(AxisTicks, NumericChooser) {
  // Bounds that cannot span an axis are replaced: 3 to 3 becomes 3 to 4 with step 0.2, and a log
  // range of -5 to -1 becomes 0 to 2, that is 1 to 100. The ticks and the axis ends differ only
  // for exact ranges, where 0.3 to 9.7 stays the axis while the ticks run from 2 to 8.
  const NumericCase cases[] = {
      {"automatic 0..10", 0, 1, 0, 0, {0, 10}, 6, 3, {0, 10}, {0, 10}, 2},
      {"five ticks over 0..1, centred", 0, 0, 5, 0, {0, 1}, 5, 4, {-0.5, 1.5}, {-0.5, 1.5}, 0.5},
      {"equal bounds widened upwards", 0, 1, 0, 0, {3, 3}, 6, 3, {3, 4}, {3, 4}, 0.2},
      {"log decades", 1, 1, 0, 0, {1, 1000}, 4, 8, {0, 3}, {0, 3}, 1},
      {"log over twenty decades", 1, 1, 0, 0, {1e-10, 1e10}, 5, 4, {-10, 10}, {-10, 10}, 5},
      {"log without a positive bound", 1, 1, 0, 0, {-5, -1}, 3, 8, {0, 2}, {0, 2}, 1},
      {"exact range drops outer ticks", 0, 1, 0, 1, {0.3, 9.7}, 4, 3, {2, 8}, {0.3, 9.7}, 2},
      {"two overhanging ticks of an exact log range",
       1,
       1,
       0,
       1,
       {2, 8},
       0,
       8,
       {0, 1},
       {std::log10(2.0), std::log10(8.0)},
       1},
      {"exact range with a fixed count", 0, 0, 3, 1, {0, 10}, 3, 4, {0, 10}, {0, 10}, 5},
  };
  for (const NumericCase &c : cases) {
    SCOPED_TRACE(c.what);
    // count goes in as the request and comes back as the result, so it is copied from the case; an
    // interval of 0 going in requests none.
    int count = c.count, minor = 0;
    double axis[2], ticks[2], interval = 0;
    JIX_igAxisComputeTicks(c.log, c.auto_count, &count, 1, &minor, c.exact, c.range, axis, ticks, &interval);
    EXPECT_EQ(count, c.want_count);
    EXPECT_EQ(minor, c.want_minor);
    EXPECT_NEAR(interval, c.want_interval, 1e-12);
    for (int e = 0; e < 2; ++e) {
      EXPECT_NEAR(ticks[e], c.want_ticks[e], 1e-12) << "tick end " << e;
      EXPECT_NEAR(axis[e], c.want_axis[e], 1e-12) << "axis end " << e;
    }
  }
}

// The interval is both input and output: 2.5 going in is used as it is, and 0 to 10 then has 10 /
// 2.5 + 1 = 5 ticks.
TEST_F(AxisTicks, RequestedIntervalAndGivenMinor) {
  int count = 0, minor = 7;
  double axis[2], ticks[2], interval = 2.5;
  const double range[2] = {0, 10};
  JIX_igAxisComputeTicks(0, 1, &count, 0, &minor, 0, range, axis, ticks, &interval);
  EXPECT_EQ(interval, 2.5);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(minor, 7);  // not automatic: kept
  EXPECT_EQ(ticks[1], 10);
}

// NaN and infinity are replaced by 0 and 1 before the ticks are chosen, so no bad value reaches
// the step arithmetic.
TEST_F(AxisTicks, NonFiniteAndNonPositiveBoundsAreReplacedWithAWarning) {
  int count = 0, minor = 0;
  double axis[2], ticks[2], interval = 0;
  const double range[2] = {NAN, INFINITY};
  JIX_igAxisComputeTicks(0, 1, &count, 1, &minor, 0, range, axis, ticks, &interval);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_PLOT_INFINITE);
  EXPECT_EQ(ticks[0], 0);
  EXPECT_EQ(ticks[1], 1);
}

// Julian date of a calendar time. Julian days begin at noon, so midnight ends in .5: 1 January
// 2000 is 2451544.5, and its noon is 2451545.0.
double jd(int y, int mo, int d, int h = 0, int mi = 0, double s = 0) {
  JIX_CALENDAR_DATE c{y, mo, d, h, mi, s};
  return JIX_JulianFromCalendar(&c);
}

// The span must exceed a limit to get the larger unit: over 730 days gives years, over 60 months,
// over 2 days. 730 itself still gives months. An empty or reversed range gives 1, which names no
// particular unit.
TEST_F(AxisTicks, UnitForRange) {
  struct Case {
    double span;
    int unit;
  } cases[] = {
      {731, 7},
      {730, 6},
      {61, 6},
      {60, 5},
      {3, 5},
      {2, 4},
      {7300 / 86400.0, 4},
      {7100 / 86400.0, 3},
      {121 / 86400.0, 3},
      {119 / 86400.0, 2},
      {0, 1},
      {-1, 1},
  };
  for (const Case &c : cases) {
    // At this size neighbouring doubles are about 40 microseconds apart, so the spans of hours and
    // minutes are chosen clearly to one side of their limits.
    const double range[2] = {2451545.0, 2451545.0 + c.span};
    EXPECT_EQ(JIX_igAxisTimeUnitForRange(range), c.unit) << "span " << c.span;
  }
}

struct TimeCase {
  const char *what;
  // 1 lets the chooser take a unit from the range; a larger code fixes it.
  UCHAR unit;
  double range[2];
  // In the given unit, so 172800 with seconds is two days; 0 means automatic.
  double requested;
  UCHAR want_unit;
  int want_count;
  // The scale depends on the unit: year numbers for years, months from January for months, days
  // into the month for days, Julian dates for minutes and seconds. The interval counts years,
  // months or days, and is a fraction of a day for the shorter units.
  double want_ticks[2], want_interval;
};

TEST_F(AxisTicks, DateTimeChooser) {
  // Traced for months: February 2001 is 1, and 30 November counts as 1 December, 11. Steps of 3
  // from 0 must reach 12, which makes five ticks. For whole days in seconds, 2451545 to 2451555 is
  // widened to even days, 2451544 to 2451556, seven ticks two days apart.
  const TimeCase cases[] = {
      {"three years", 1, {jd(2000, 1, 1), jd(2003, 1, 1)}, 0, 7, 4, {2000, 2003}, 1},
      // Days into March: the 5th is 4.
      {"ten days", 1, {jd(2000, 3, 5), jd(2000, 3, 15)}, 0, 5, 6, {4, 14}, 2},
      // Worked out from the epoch's noon and moved back to the day.
      {"eighty minutes",
       1,
       {jd(2000, 1, 1, 10), jd(2000, 1, 1, 11, 20)},
       0,
       3,
       7,
       {jd(2000, 1, 1, 10), jd(2000, 1, 1, 11, 30)},
       15 / 1440.0},
      // Months from January of the first year; a day of 28 or later is the
      // start of the next month.
      {"months", 6, {jd(2001, 2, 1), jd(2001, 11, 30)}, 0, 6, 5, {0, 12}, 3},
      {"two months requested", 6, {jd(2001, 2, 1), jd(2001, 11, 1)}, 2, 6, 6, {0, 10}, 2},
      // A step of 2 days in seconds is exactly 2 days long.
      {"seconds in whole days", 2, {jd(2000, 1, 1, 12), jd(2000, 1, 11, 12)}, 172800, 2, 7, {2451544, 2451556}, 2},
  };
  for (const TimeCase &c : cases) {
    SCOPED_TRACE(c.what);
    // unit and interval are overwritten by the call, so each case works on copies.
    UCHAR unit = c.unit;
    int count = 0, minor = 0;
    double axis[2], ticks[2], interval = c.requested;
    JIX_igAxisComputeTimeTicks(1, &count, 1, &minor, 0, &unit, c.range, axis, ticks, &interval);
    EXPECT_EQ(unit, c.want_unit);
    EXPECT_EQ(count, c.want_count);
    EXPECT_NEAR(interval, c.want_interval, 1e-9);
    for (int e = 0; e < 2; ++e) EXPECT_NEAR(ticks[e], c.want_ticks[e], 1e-7) << "end " << e;
  }
}

// With no length to divide, the unit stays undecided, the interval of 3 passed in is cleared to 0,
// and ticks and axis simply repeat the range.
TEST_F(AxisTicks, EmptyDateRangeHasNoUnit) {
  UCHAR unit = 1;
  int count = 0, minor = 0;
  const double range[2] = {2451545.0, 2451545.0};
  double axis[2], ticks[2], interval = 3;
  JIX_igAxisComputeTimeTicks(1, &count, 1, &minor, 0, &unit, range, axis, ticks, &interval);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(interval, 0);
  EXPECT_EQ(ticks[0], range[0]);
  EXPECT_EQ(axis[1], range[1]);
}

// The chooser's side of the refusal: 3e9 days do not fit a LONG, so it reports the error, returns
// an interval of 0 and gives the range back as the ticks.
TEST_F(AxisTicks, TooLongAStepIsRefused) {
  UCHAR unit = 4;  // hours
  int count = 0, minor = 0;
  const double range[2] = {2451545.0, 2451555.0};
  double axis[2], ticks[2], interval = 24 * 3e9;
  JIX_igAxisComputeTimeTicks(1, &count, 1, &minor, 0, &unit, range, axis, ticks, &interval);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_AXIS_BADTICKUNIT);
  EXPECT_EQ(interval, 0);
  EXPECT_EQ(ticks[1], range[1]);
}

// Steps in days move to lengths that suit a calendar, such as 6 hours, 10 minutes or 15 days. 45
// becomes January to March of a leap year, 31 + 29 + 31 = 91, and five years are 5 * 365 + 2 =
// 1827. It does not always round up: 400 goes down to one year of 366.
TEST_F(AxisTicks, CalendarStepRounding) {
  struct Case {
    double step, want;
  } cases[] = {
      {4.5 / 24, 6 / 24.0},
      {7 / 1440.0, 10 / 1440.0},
      {40 / 86400.0, 60 / 86400.0},
      {0.003 / 86400.0, 0.005 / 86400.0},
      {10, 15},
      {45, 91},  // 3 months from 1 January of the epoch year, a leap year
      {400, 366},
      {1096, 1827},  // 3 years round to 5
  };
  for (const Case &c : cases) EXPECT_NEAR(JIX_igAxisNiceTimeStep(c.step), c.want, 1e-9) << "step " << c.step;
}

// The result is the next of 1, 2 or 5 times a power of ten that is not below x: 1.5 gives 2, 3
// gives 5, 600 gives 1000. A value already on the scale, such as 20 or 0.01, must stay and not
// move up a step through rounding.
TEST_F(AxisTicks, NiceNumbers) {
  struct Case {
    double x, want;
  } cases[] = {{1, 1}, {3, 5}, {20, 20}, {0.3, 0.5}, {7, 10}, {0.01, 0.01}, {1.5, 2}, {600, 1000}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(JIX_igAxisNiceNumber(c.x), c.want) << "x " << c.x;
}

}  // namespace
