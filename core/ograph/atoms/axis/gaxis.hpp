// Tick placement shared by the axis atom and the direct-graphics axes: the
// TICKUNITS words and their unit codes, the numeric tick chooser, and the
// date/time tick chooser with its unit for a range and its calendar
// rounding. Date/time values are Julian dates in days (a day begins at noon
// of its whole Julian number).
#pragma once

#include "jix_export.h"

// Tick unit codes: 0, 8 and 9 label numbers; 1 to 7 make a date/time axis.
#define JIX_AXIS_UNIT_STANDARD 0
#define JIX_AXIS_UNIT_TIME 1 /* automatic: replaced by the unit for the range */
#define JIX_AXIS_UNIT_SECONDS 2
#define JIX_AXIS_UNIT_MINUTES 3
#define JIX_AXIS_UNIT_HOURS 4
#define JIX_AXIS_UNIT_DAYS 5
#define JIX_AXIS_UNIT_MONTHS 6
#define JIX_AXIS_UNIT_YEARS 7
#define JIX_AXIS_UNIT_NUMERIC 8
#define JIX_AXIS_UNIT_SCIENTIFIC 9

extern "C" {

// The unit code of a TICKUNITS word (any case, the first 80 characters
// compared in full): 1 with *code set for a known word or the empty string,
// else 0 with *code 0.
int JIX_igAxisParseTickUnits(const char *text, UCHAR *code);

// x to the integer power n by repeated squaring; a negative n gives the
// reciprocal.
double JIX_igAxisIntPower(double x, int n);

// Chooses the major ticks of a range (range in data units; the outputs in
// log10 units on a log axis). count is the number of major ticks (in: the
// wanted number unless auto_count; out: the number chosen), minor the minor
// ticks between two majors (chosen when auto_minor), interval in: a
// requested major step or 0, out: the step used. axis_range receives the
// range the axis spans, tick_range the first and last major tick. A
// non-finite bound, or a non-positive lower bound of a log axis, is
// replaced with -544.
void JIX_igAxisComputeTicks(int log, int auto_count, int *count, int auto_minor, int *minor, int exact,
                            const double range[2], double axis_range[2], double tick_range[2], double *interval);

// The unit that suits a Julian range: years, months, days, hours, minutes or
// seconds by its length; 1 for an empty or reversed range.
int JIX_igAxisTimeUnitForRange(const double range[2]);

// Chooses the ticks of a date/time range as JIX_igAxisComputeTicks does,
// with the unit (1 is replaced by the unit for the range). Seconds, minutes
// and hours give Julian dates and an interval in days; days give days into
// the month of the lower bound (day 1 is 0, the fraction the time of day),
// months the months from January of its year, years year numbers with
// fractions. A step of more whole days than an int holds is refused with
// -590; the outputs are then the range and an interval of 0.
void JIX_igAxisComputeTimeTicks(int auto_count, int *count, int auto_minor, int *minor, int exact, UCHAR *unit,
                                const double range[2], double axis_range[2], double tick_range[2], double *interval);

// A step in days rounded up to a calendar step (seconds up to whole years),
// in days.
double JIX_igAxisNiceTimeStep(double step);

// With p the power of ten at or below x: p when x is p, else the first of
// 2p, 5p and 10p not below x.
double JIX_igAxisNiceNumber(double x);

}  // extern "C"

namespace jix {

// The steps of the numeric tick choosers: a nice factor of a power of ten,
// the ratio below which an automatic step rounds to it, and the minor
// intervals it brings.
inline constexpr double kAxisNiceFactor[4] = {1, 2, 5, 10};
inline constexpr double kAxisRoundRatio[4] = {1.414214, 3.162278, 7.071068, 10.0};
inline constexpr int kAxisMinorIntervals[4] = {10, 4, 5, 10};
// The first factor whose ratio exceeds q (an automatic step), and the first
// factor not below q (a step for a given count).
int axis_round_index(double q);
int axis_nice_index(double q);
// The power of ten at or below a positive x, exactly.
double axis_power_below(double x);
// The data range lo <= hi of a log axis as decades: those of 1 to 100 when
// nothing is positive, six below the upper end when the lower one is not.
void axis_log_decades(double &lo, double &hi);
// The whole decades around lo..hi (within 5e-6), when they are at most 6.
bool axis_whole_decades(double lo, double hi, double *first, double *last);

// The calendar fields of a Julian date.
JIX_CALENDAR_DATE calendar_of(double julian);
// The Julian date of a calendar date whose month may lie outside 1 to 12
// (carried into the year, past the missing year 0) and whose day, hour,
// minute and second may lie outside their ranges.
double julian_of(int year, int month, int day, int hour, int minute, double second);

}  // namespace jix
