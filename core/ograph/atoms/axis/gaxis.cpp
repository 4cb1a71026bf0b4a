// Where the major and minor ticks of an axis fall: the TICKUNITS words, the
// numeric tick chooser for linear and logarithmic ranges, and the date/time
// chooser, which lays the range out in its unit and hands it to the numeric
// one.
#include "ograph/atoms/axis/gaxis.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace jix {
namespace {

void warn_infinite() { JIX_Message(JIX_M_PLOT_INFINITE, MSG_RET); }

// The number of ticks of (truncated) q intervals, counted in 64 bits and
// held to what an int can take; the axis refuses steps that come near it.
int tick_count(double q) {
  if (!(q >= 0)) return 1;
  if (q >= 2147483646.0) return 2147483647;
  return static_cast<int>(static_cast<int64_t>(q) + 1);
}

// ---- TICKUNITS words ----

struct UnitWord {
  const char *word;
  UCHAR code;
};
constexpr UnitWord kUnitWords[] = {
    {"NUMERIC", JIX_AXIS_UNIT_NUMERIC},
    {"STANDARD", JIX_AXIS_UNIT_STANDARD},
    {"SCIENTIFIC", JIX_AXIS_UNIT_SCIENTIFIC},
    {"EXPONENT", JIX_AXIS_UNIT_SCIENTIFIC},
    {"TIME", JIX_AXIS_UNIT_TIME},
    {"YEARS", JIX_AXIS_UNIT_YEARS},
    {"YEAR", JIX_AXIS_UNIT_YEARS},
    {"MONTHS", JIX_AXIS_UNIT_MONTHS},
    {"MONTH", JIX_AXIS_UNIT_MONTHS},
    {"DAYS", JIX_AXIS_UNIT_DAYS},
    {"DAY", JIX_AXIS_UNIT_DAYS},
    {"HOURS", JIX_AXIS_UNIT_HOURS},
    {"HOUR", JIX_AXIS_UNIT_HOURS},
    {"MINUTES", JIX_AXIS_UNIT_MINUTES},
    {"MINUTE", JIX_AXIS_UNIT_MINUTES},
    {"SECONDS", JIX_AXIS_UNIT_SECONDS},
    {"SECOND", JIX_AXIS_UNIT_SECONDS},
};
constexpr size_t kUnitWordLimit = 80;

// ---- Date/time steps ----

// The automatic step of a span S in the unit: the step of the first limit
// that S does not exceed, else `round` x floor((ceil(S/5) + round - 1) /
// round).
struct StepRule {
  double limit[10];
  double step[10];
  int n;
  double round;
};
// Indexed by unit - JIX_AXIS_UNIT_SECONDS.
constexpr StepRule kStepRules[6] = {
    {{0.01, 0.1, 0.5, 1, 5, 10, 30, 60, 90, 120}, {0.005, 0.01, 0.1, 0.2, 1, 2, 5, 10, 15, 20}, 10, 60},
    {{6, 30, 60, 90, 120, 180}, {1, 5, 10, 15, 20, 30}, 6, 60},
    {{6, 12, 36}, {1, 2, 6}, 3, 12},
    {{7, 14}, {1, 2}, 2, 7},
    {{6}, {1}, 1, 3},
    {{10, 20, 50}, {1, 2, 5}, 3, 10},
};

double automatic_step(UCHAR unit, double span) {
  const StepRule &r = kStepRules[unit - JIX_AXIS_UNIT_SECONDS];
  for (int i = 0; i < r.n; ++i)
    if (span <= r.limit[i]) return r.step[i];
  return r.round * std::floor((std::ceil(span / 5) + r.round - 1) / r.round);
}

double julian_of(const JIX_CALENDAR_DATE &c) {
  return jix::julian_of(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// The length of a span in the unit.
double span_in_unit(UCHAR unit, const double range[2]) {
  const double days = range[1] - range[0];
  switch (unit) {
    case JIX_AXIS_UNIT_SECONDS: return days * 86400;
    case JIX_AXIS_UNIT_MINUTES: return days * 1440;
    case JIX_AXIS_UNIT_HOURS: return days * 24;
    case JIX_AXIS_UNIT_DAYS: return days;
    default: break;
  }
  // Elapsed years, months and days laid from the first day of the epoch.
  const JIX_CALENDAR_DATE c = calendar_of(days - 0.5);
  const double years = c.year + 4713;
  if (unit == JIX_AXIS_UNIT_MONTHS) return years * 12 + c.month - 1 + (c.day - 1) / 31.0;
  return years + (c.month - 1) / 12.0 + (c.day - 1) / 365.0;
}

// A step in seconds, minutes or hours as a Julian duration in days, built
// on the calendar record of the epoch; false (after -590) when it holds more
// whole days than an int does.
bool step_as_duration(UCHAR unit, double step, double *days_out) {
  JIX_CALENDAR_DATE c = calendar_of(0);
  const double per_day = unit == JIX_AXIS_UNIT_SECONDS ? 86400 : unit == JIX_AXIS_UNIT_MINUTES ? 1440 : 24;
  double rest = step;
  if (step > per_day) {
    const double days = std::floor(step / per_day);
    if (days > 2147483647.0) {
      JIX_Message(JIX_M_AXIS_BADTICKUNIT, MSG_RET);
      return false;
    }
    c.day += static_cast<int32_t>(days);
    rest = step - days * per_day;
  }
  if (unit == JIX_AXIS_UNIT_SECONDS) {
    c.second += rest;
  } else if (unit == JIX_AXIS_UNIT_MINUTES) {
    c.minute += static_cast<int32_t>(rest);
    c.second += std::trunc((rest - std::trunc(rest)) * 60);
  } else {
    c.hour += static_cast<int32_t>(rest);
    const double minutes = (rest - std::trunc(rest)) * 60;
    c.minute += static_cast<int32_t>(minutes);
    c.second += std::trunc((minutes - std::trunc(minutes)) * 60);
  }
  *days_out = julian_of(c);
  return true;
}

// A day of 28 or later counts as the 28th in months and years.
int day_of_28(const JIX_CALENDAR_DATE &c) { return c.day < 28 ? c.day : 28; }

// The range in the working unit of days, months or years.
void working_range(UCHAR unit, const double range[2], double *a, double *b) {
  const JIX_CALENDAR_DATE c0 = calendar_of(range[0]);
  if (unit == JIX_AXIS_UNIT_DAYS) {
    *a = c0.day - 1 + c0.hour / 24.0 + c0.minute / 1440.0 + c0.second / 86400.0;
    *b = *a + (range[1] - range[0]);
    return;
  }
  const JIX_CALENDAR_DATE c1 = calendar_of(range[1]);
  const bool late = c1.day >= 28;
  if (unit == JIX_AXIS_UNIT_MONTHS) {
    const double years = c1.year - c0.year;
    *a = (c0.month - 1) + (day_of_28(c0) - 1) / 28.0;
    *b = late ? years * 12 + c1.month : years * 12 + (c1.month - 1) + (c1.day - 1) / 28.0;
    return;
  }
  *a = c0.year + (c0.month - 1) / 12.0 + (day_of_28(c0) - 1) / 336.0;
  *b = late ? c1.year + c1.month / 12.0 : c1.year + (c1.month - 1) / 12.0 + (c1.day - 1) / 336.0;
}

// The Julian date of the epoch's first day with the time of day of c.
double epoch_time_of_day(const JIX_CALENDAR_DATE &c) {
  JIX_CALENDAR_DATE e = calendar_of(0);
  e.hour = c.hour;
  e.minute = c.minute;
  e.second = c.second;
  return julian_of(e);
}

double noon_of(const JIX_CALENDAR_DATE &c) { return jix::julian_of(c.year, c.month, c.day, 12, 0, 0.0); }

// The epoch's record moved to month m (1-based, carried into later years),
// day 1, 12:00.
double epoch_month(int m) { return jix::julian_of(-4713, m, 1, 12, 0, 0.0); }

// The first of the limits that x does not exceed, else `otherwise`.
template <size_t N> double first_at_least(double x, const double (&limits)[N], double otherwise) {
  for (double l : limits)
    if (x <= l) return l;
  return otherwise;
}

}  // namespace

JIX_CALENDAR_DATE calendar_of(double julian) {
  JIX_CALENDAR_DATE c{};
  JIX_CalendarFromJulian(julian, &c);
  return c;
}

int axis_round_index(double q) {
  for (int i = 0; i < 3; ++i)
    if (q < kAxisRoundRatio[i]) return i;
  return 3;
}

int axis_nice_index(double q) {
  for (int i = 0; i < 3; ++i)
    if (q <= kAxisNiceFactor[i] + 1e-7) return i;
  return 3;
}

double axis_power_below(double x) {
  // Zero, infinite and undefined spans have no power of their own; 1 keeps
  // the arithmetic defined (the table lookups then fall to their last entry).
  if (!(x > 0) || !std::isfinite(x)) return 1;
  return JIX_igAxisIntPower(10, static_cast<int>(std::floor(std::log10(x))));
}

void axis_log_decades(double &lo, double &hi) {
  if (hi <= 0) {
    lo = 0;
    hi = 2;
    return;
  }
  hi = std::log10(hi);
  lo = lo > 0 ? std::log10(lo) : hi - 6;
}

bool axis_whole_decades(double lo, double hi, double *first, double *last) {
  *first = std::floor(lo + 5e-6);
  *last = std::ceil(hi - 5e-6);
  return std::trunc(*last - *first) <= 6;
}

double julian_of(int year, int month, int day, int hour, int minute, double second) {
  // Months are carried into the year in astronomical numbering (1 BC is 0).
  int astro = year < 0 ? year + 1 : year;
  const int shift = (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
  astro += shift;
  month -= shift * 12;
  JIX_CALENDAR_DATE c{};
  c.year = astro <= 0 ? astro - 1 : astro;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  return JIX_JulianFromCalendar(&c);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igAxisParseTickUnits(const char *text, UCHAR *code) {
  *code = JIX_AXIS_UNIT_STANDARD;
  const size_t length = std::strlen(text);
  if (length == 0) return 1;
  std::string word(text, length < kUnitWordLimit ? length : kUnitWordLimit);
  for (char &ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const UnitWord &w : kUnitWords)
    if (word == w.word) {
      *code = w.code;
      return 1;
    }
  return 0;
}

double JIX_igAxisIntPower(double x, int n) {
  const bool reciprocal = n < 0;
  // In unsigned arithmetic the most negative exponent has its magnitude too.
  unsigned int e = reciprocal ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
  double result = 1;
  for (double square = x; e != 0; e >>= 1, square *= square)
    if (e & 1u) result *= square;
  return reciprocal ? 1 / result : result;
}

void JIX_igAxisComputeTicks(int log, int auto_count, int *count, int auto_minor, int *minor, int exact,
                            const double range[2], double axis_range[2], double tick_range[2], double *interval) {
  axis_range[0] = range[0];
  axis_range[1] = range[1];
  if (!std::isfinite(axis_range[0])) {
    axis_range[0] = 0;
    warn_infinite();
  }
  if (!std::isfinite(axis_range[1])) {
    axis_range[1] = 1;
    warn_infinite();
  }
  if (log && axis_range[0] <= 0) {
    axis_range[0] = axis_range[1] * 1e-12;
    warn_infinite();
  }
  int n = auto_count ? (exact ? 6 : 5) : *count;
  int n_minor = *minor;
  double lo = axis_range[0], hi = axis_range[1];
  double step = 0;

  if (exact && !auto_count) {
    if (log) {
      lo = std::log10(lo);
      hi = std::log10(hi);
    }
    step = *interval != 0 ? *interval : n == 1 ? 0 : (hi - lo) / (n - 1);
    if (auto_minor && step > 0) n_minor = kAxisMinorIntervals[axis_nice_index(step / axis_power_below(step))] - 1;
  } else {
    if (lo == hi) hi = lo + 1;
    bool decades = false;
    if (log) {
      axis_log_decades(lo, hi);
      double a, b;
      if (auto_count && axis_whole_decades(lo, hi, &a, &b)) {
        step = 1;
        n = static_cast<int>(b - a) + 1;
        lo = a;
        hi = b;
        if (auto_minor) n_minor = 8;
        decades = true;
      }
    }
    if (!decades) {
      const double u = (hi - lo) / (n - 1);
      const double p = axis_power_below(u);
      const int i = auto_count ? axis_round_index(u / p) : axis_nice_index(u / p);
      step = kAxisNiceFactor[i] * p;
      if (log && auto_count && step < 1) step = 1;
      if (auto_minor) n_minor = kAxisMinorIntervals[i] - 1;
      if (*interval > 0) {
        step = *interval;
        if (auto_minor) n_minor = kAxisMinorIntervals[axis_round_index(step / axis_power_below(step))] - 1;
      }
      double c = std::floor(lo / step);
      if (std::fabs(c + 1 - lo / step) < 5e-6) c += 1;
      double first = c * step;
      double f = std::ceil(hi / step);
      if (std::fabs(hi / step + 1 - f) < 5e-6) f -= 1;
      const double last = f * step;
      if (!auto_count) {
        const auto k = static_cast<int>(f - c + 0.5);
        const int j = n - 1;
        if (k > j) step = (last - first) / j;
        first -= ((j - k) / 2) * step;
      }
      lo = std::fmin(lo, first);
      hi = std::fmax(hi, last);
      if (auto_count) n = tick_count((hi - lo) / step + 0.1);
      if (log && auto_minor && step == 1) n_minor = 8;
    }
  }

  const double d = range[1] - range[0];
  if (exact && d != 0) {
    if (auto_count && n >= 3) {
      if (((log ? std::pow(10.0, lo) : lo) - range[0]) / d < -1e-7) {
        lo += step;
        --n;
      }
      if (((log ? std::pow(10.0, hi) : hi) - range[1]) / d > 1e-7) {
        hi -= step;
        --n;
      }
    }
    if (log) {
      axis_range[0] = range[0] > 0 ? std::log10(range[0]) : lo;
      axis_range[1] = std::log10(range[1]);
    }
    if (n == 2 && (hi - lo) - (axis_range[1] - axis_range[0]) > 1e-7) n = 0;
  } else {
    hi = lo + (n - 1) * step;
    axis_range[0] = lo;
    axis_range[1] = hi;
  }
  *count = n;
  *minor = n_minor;
  *interval = step;
  tick_range[0] = lo;
  tick_range[1] = hi;
}

int JIX_igAxisTimeUnitForRange(const double range[2]) {
  const double s = range[1] - range[0];
  if (s > 730) return JIX_AXIS_UNIT_YEARS;
  if (s > 60) return JIX_AXIS_UNIT_MONTHS;
  if (s > 2) return JIX_AXIS_UNIT_DAYS;
  const double t = s * 86400;
  if (t > 7200) return JIX_AXIS_UNIT_HOURS;
  if (t > 120) return JIX_AXIS_UNIT_MINUTES;
  if (t > 0) return JIX_AXIS_UNIT_SECONDS;
  return JIX_AXIS_UNIT_TIME;
}

void JIX_igAxisComputeTimeTicks(int auto_count, int *count, int auto_minor, int *minor, int exact, UCHAR *unit,
                                const double range[2], double axis_range[2], double tick_range[2],
                                double *interval) {
  const auto unresolved = [&] {
    for (int e = 0; e < 2; ++e) axis_range[e] = tick_range[e] = range[e];
    *interval = 0;
  };
  if (*unit == JIX_AXIS_UNIT_TIME) *unit = static_cast<UCHAR>(JIX_igAxisTimeUnitForRange(range));
  const UCHAR u = *unit;
  if (u < JIX_AXIS_UNIT_SECONDS || u > JIX_AXIS_UNIT_YEARS) return unresolved();

  double step = *interval > 0 ? *interval : automatic_step(u, span_in_unit(u, range));
  const bool sub_day_unit = u <= JIX_AXIS_UNIT_HOURS;
  double a = range[0], b = range[1], d = step;
  if (sub_day_unit) {
    if (!step_as_duration(u, step, &d)) return unresolved();
  } else {
    working_range(u, range, &a, &b);
  }
  if (!auto_count) {
    d = (b - a) / (*count - 1);
    if (!exact) d = sub_day_unit ? JIX_igAxisNiceTimeStep(d) : std::trunc(d + 0.5);
  }
  // Sub-day ticks are worked out near the epoch, on small numbers, from the
  // times of day of the two ends and the whole days between them.
  double day0 = 0;
  if (sub_day_unit && d < 1) {
    const JIX_CALENDAR_DATE c0 = calendar_of(range[0]), c1 = calendar_of(range[1]);
    day0 = noon_of(c0);
    a = epoch_time_of_day(c0);
    b = epoch_time_of_day(c1) + (noon_of(c1) - day0);
  }
  const double working[2] = {a, b};
  JIX_igAxisComputeTicks(0, auto_count, count, auto_minor, minor, exact, working, axis_range, tick_range, &d);
  for (int e = 0; e < 2; ++e) {
    axis_range[e] += day0;
    tick_range[e] += day0;
  }
  *interval = d;
}

double JIX_igAxisNiceTimeStep(double step) {
  const JIX_CALENDAR_DATE c = calendar_of(step - 0.5);
  if (int years = c.year + 4713; years != 0) {
    if (c.month > 6) ++years;
    return jix::julian_of(static_cast<int>(JIX_igAxisNiceNumber(years)) - 4713, 1, 1, 12, 0, 0.0);
  }
  if (int months = c.month - 1; months != 0) {
    if (c.day > 15) ++months;
    return epoch_month(months < 1 ? 2 : months < 3 ? 4 : 13);
  }
  if (int days = c.day - 1; days != 0) {
    if (c.hour > 11) ++days;
    if (days < 1) return 1;
    if (days < 7) return 7;
    if (days < 15) return 15;
    return epoch_month(2);
  }
  if (c.hour != 0) {
    constexpr double kHours[] = {1, 2, 3, 6};
    return first_at_least(c.hour, kHours, 12) / 24;
  }
  if (c.minute != 0) {
    constexpr double kMinutes[] = {1, 2, 5, 10, 15, 20, 30};
    return first_at_least(c.minute, kMinutes, 60) / 1440;
  }
  if (c.second == 0) return step;
  constexpr double kSeconds[] = {0.001, 0.005, 0.01, 0.05, 0.1, 0.5, 1, 2, 5, 10, 15, 20, 30};
  return first_at_least(c.second, kSeconds, 60) / 86400;
}

double JIX_igAxisNiceNumber(double x) {
  const double p = axis_power_below(x);
  if (x / p == 1) return p;
  for (double f : {2.0, 5.0})
    if (f * p >= x) return f * p;
  return 10 * p;
}

}  // extern "C"
