// Axis scaling of the plotting routines: from the data range of an axis to
// its final range, tick values, tick and minor counts, labels and scaling;
// the nice interval of a numeric range; the label levels of a date axis;
// and equal x and y scales.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/axis/gaxis.hpp"

namespace jix {
namespace {

constexpr int kMaxTicks = 59;
constexpr double kJulianMin = -1095, kJulianMax = 1827933925;

bool is_date_unit(UCHAR unit) { return unit >= JIX_AXIS_UNIT_TIME && unit <= JIX_AXIS_UNIT_YEARS; }
bool is_calendar_unit(UCHAR unit) { return unit >= JIX_AXIS_UNIT_DAYS && unit <= JIX_AXIS_UNIT_YEARS; }

// The automatic unit, resolved from the range once it is known.
void resolve_unit(UCHAR &unit, const double range[2]) {
  if (unit == JIX_AXIS_UNIT_TIME) unit = static_cast<UCHAR>(JIX_igAxisTimeUnitForRange(range));
}

double fraction(double v) { return v - std::floor(v); }

// The copies of a single TICKFORMAT string that the further label levels of
// each axis use for the length of a call.
std::array<std::array<std::string, 10>, 3> g_level_formats;

// ---- Calendar ticks: the working unit of a date axis back to dates ----

// Where the ticks of days, months and years are counted from: the calendar
// fields of the lower end of the entry range.
struct CalendarTicks {
  UCHAR unit;
  JIX_CALENDAR_DATE origin;
  double lo, interval;
  int n;
};

// Days into the origin's month (day 1 is 0; the fraction is the time of day).
JIX_CALENDAR_DATE day_fields(const CalendarTicks &t, double days) {
  const JIX_CALENDAR_DATE tod = calendar_of(days + 0.5);
  JIX_CALENDAR_DATE c = t.origin;
  c.day = static_cast<int32_t>(std::floor(days + 1));
  c.hour = tod.hour;
  c.minute = tod.minute;
  c.second = tod.second;
  return c;
}

double julian(const JIX_CALENDAR_DATE &c) { return julian_of(c.year, c.month, c.day, c.hour, c.minute, c.second); }

int previous_year(int year) { return year == 1 ? -1 : year - 1; }

// Months from January of the origin's year: the year and a month count
// that is not negative.
void month_start(const CalendarTicks &t, int *year, double *m) {
  *year = t.origin.year;
  *m = t.lo;
  while (*m < 0) {
    *m += 12;
    *year = previous_year(*year);
  }
}

bool months_fractional(double m, double interval) { return fraction(m) > 1.0 / 28 || fraction(interval) > 1.0 / 28; }

// The date of month count m, its fraction in 28-day months.
double month_date(int year, double m) {
  return julian_of(year, static_cast<int>(std::floor(m)) + 1, static_cast<int>(std::floor(fraction(m) * 28)) + 1, 0,
                   0, 0.0);
}

bool years_fractional(double y, double interval) {
  return fraction(y) > 1.0 / 336 || fraction(interval) > 1.0 / 336;
}

// The date of a year number, its fraction in months.
double year_date(double y) {
  return julian_of(static_cast<int>(std::floor(y)), static_cast<int>(std::floor(fraction(y) * 12)) + 1, 1, 0, 0,
                   0.0);
}

double year_start(double y) { return julian_of(static_cast<int>(std::floor(y)), 1, 1, 0, 0, 0.0); }

// The axis range from the first tick to the tick n intervals later.
void calendar_range(const CalendarTicks &t, double crange[2]) {
  const double span = t.interval * t.n;
  switch (t.unit) {
    case JIX_AXIS_UNIT_DAYS:
      crange[0] = julian(day_fields(t, t.lo));
      crange[1] = julian(day_fields(t, t.lo + span));
      break;
    case JIX_AXIS_UNIT_MONTHS: {
      int year;
      double m;
      month_start(t, &year, &m);
      if (months_fractional(m, t.interval)) {
        crange[0] = month_date(year, m);
        crange[1] = month_date(year, m + span);
      } else {
        const double month = std::floor(m + 1);
        crange[0] = julian_of(year, static_cast<int>(month), 1, 0, 0, 0.0);
        crange[1] = julian_of(year, static_cast<int>(std::floor(month + span)), 1, 0, 0, 0.0);
      }
      break;
    }
    default:
      if (years_fractional(t.lo, t.interval)) {
        crange[0] = year_date(t.lo);
        crange[1] = year_date(t.lo + span);
      } else {
        crange[0] = year_start(t.lo);
        crange[1] = year_start(std::floor(t.lo) + span);
      }
      break;
  }
}

// The n + 1 tick values, stepping through the calendar.
void calendar_ticks(const CalendarTicks &t, double *tickv) {
  switch (t.unit) {
    case JIX_AXIS_UNIT_DAYS: {
      JIX_CALENDAR_DATE c = day_fields(t, t.lo);
      const JIX_CALENDAR_DATE step = calendar_of(t.interval - 0.5);
      for (int i = 0; i <= t.n; ++i) {
        tickv[i] = julian(c);
        c.day = static_cast<int32_t>(std::floor(c.day + t.interval));
        c.hour += step.hour;
        c.minute += step.minute;
        c.second += step.second;
      }
      break;
    }
    case JIX_AXIS_UNIT_MONTHS: {
      int year;
      double m;
      month_start(t, &year, &m);
      const bool fractional = months_fractional(m, t.interval);
      const double month = std::floor(m + 1), step = std::trunc(t.interval);
      for (int i = 0; i <= t.n; ++i)
        tickv[i] = fractional ? month_date(year, m + i * t.interval)
                              : julian_of(year, static_cast<int>(month + i * step), 1, 0, 0, 0.0);
      break;
    }
    default: {
      const bool fractional = years_fractional(t.lo, t.interval);
      double year = std::floor(t.lo);
      for (int i = 0; i <= t.n; ++i) {
        tickv[i] = fractional ? year_date(t.lo + i * t.interval) : year_start(year);
        year = std::trunc(year + t.interval);
      }
      break;
    }
  }
}

// ---- The choice of ticks ----

// What the interval rules choose: the first tick, the outer tick, the interval
// (in the unit's measure on a date axis) and the minor intervals.
struct Choice {
  double lo = 0, hi = 0, interval = 0;
  int minor = 0;
};

// The calendar ticks of a date axis, laid out on the range as ascending.
// A range the unit cannot be chosen for, or whose step was refused, is one
// interval (a day when it is empty).
void date_choice(const double range[2], bool automatic, bool exact, double requested, UCHAR &unit, int &n,
                 Choice &c) {
  int count = n != 0 ? n + 1 : 0;
  int minor = 0;
  double axis_range[2], tick_range[2];
  c.interval = requested;
  JIX_igAxisComputeTimeTicks(automatic, &count, 1, &minor, exact, &unit, range, axis_range, tick_range, &c.interval);
  n = count != 0 ? count - 1 : 0;
  c.lo = tick_range[0];
  c.hi = tick_range[1];
  // The calendar chooser counts minor ticks, the axis minor intervals.
  c.minor = minor + 1;
  if (c.interval == 0) {
    if (c.hi == c.lo) c.hi = c.lo + 1;
    c.interval = c.hi - c.lo;
    n = 1;
  }
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_AxisNiceTicks(double e0, double e1, int n, double *first_out, double *last_out, double *interval,
                       int *minor, int count_given, int logarithmic) {
  if (e0 == e1) {
    e1 = e0 + 1;
    if (e0 == e1) JIX_Message(JIX_M_AXIS_ZERORANGE, MSG_LONGJMP);
  }
  const bool reversed = e0 > e1;
  double lo = std::fmin(e0, e1), hi = std::fmax(e0, e1);
  double first = 0, last = 0, step = 0;
  bool decades = false;
  if (logarithmic) {
    axis_log_decades(lo, hi);
    if (!count_given && axis_whole_decades(lo, hi, &first, &last)) {
      step = 1;
      decades = true;
    }
  }
  if (!decades) {
    const double r = (hi - lo) / n;
    const double p = axis_power_below(r);
    const int i = count_given ? axis_nice_index(r / p) : axis_round_index(r / p);
    step = kAxisNiceFactor[i] * p;
    *minor = kAxisMinorIntervals[i];
    if (logarithmic && !count_given && step < 1) step = 1;
    if (*interval > 0) {
      step = *interval;
      *minor = kAxisMinorIntervals[axis_round_index(step / axis_power_below(step))];
    }
    double a = std::floor(lo / step);
    if (std::fabs(a + 1 - lo / step) < 5e-6) a += 1;
    double b = std::ceil(hi / step);
    if (std::fabs(hi / step + 1 - b) < 5e-6) b -= 1;
    first = step * a;
    last = step * b;
    if (count_given) {
      // Exactly n intervals, centred on the ticks that cover the range.
      const double k = b - a;
      if (k > n) step = (last - first) / n;
      first -= ((n - k) / 2) * step;
      last = first + n * step;
    }
    first = std::fmin(first, lo);
    last = std::fmax(last, hi);
  }
  *first_out = reversed ? last : first;
  *last_out = reversed ? first : last;
  *interval = reversed ? -step : step;
}

void JIX_AxisTickUnitLevels(JIX_AXIS *axis, int axis_index, int copy_format, short *levels, int *has_units) {
  short k = 0;
  while (k < 10 && axis->tickunits[k].slen > 0) ++k;
  *has_units = k > 0 ? 1 : 0;
  *levels = k > 0 ? k : 1;
  if (!copy_format || plot_state().n_tickformat[axis_index] != 1) return;
  const JIX_STRING &given = axis->tickformat[0];
  auto &copies = g_level_formats[static_cast<size_t>(axis_index)];
  for (short level = 1; level < *levels; ++level) {
    std::string &copy = copies[static_cast<size_t>(level)];
    copy.assign(given.slen > 0 ? given.s : "", static_cast<size_t>(given.slen > 0 ? given.slen : 0));
    JIX_StrStoreStatic(&axis->tickformat[level], 0, copy.c_str(), static_cast<int>(copy.size()));
  }
}

void JIX_AxisScale(JIX_AXIS *axis, int axis_index, int multi_level, short level, int has_units, UCHAR unit) {
  JIX_AXIS &x = *axis;
  const double requested = x.tickinterval > 0 ? x.tickinterval : 0;
  int n = requested > 0 ? 0 : x.ticks;
  if (n < 0 || n > kMaxTicks) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "number of ticks");
  const bool count_given = n >= 1;
  const bool date = is_date_unit(unit);
  if (date && level == 0) {
    for (double v : x.crange)
      if (v < kJulianMin || v > kJulianMax) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Julian date");
    if (x.type == 1) {
      JIX_Message(JIX_M_GR1_AXISLOGTIME, MSG_RET);
      x.type = 0;
    }
  }
  const bool log = x.type == 1;
  x.log_minor = log ? 1 : 0;

  bool repaired = false;
  if (log && x.crange[0] <= 0) {
    x.crange[0] = x.crange[1] * 1e-12;
    repaired = true;
  }
  for (double &v : x.crange)
    if (!std::isfinite(v)) {
      v = 1;
      repaired = true;
    }
  if (repaired) {
    JIX_GrLeaveGraphics(1);
    JIX_Message(JIX_M_PLOT_INFINITE, MSG_RET);
  }
  // A date axis is worked out ascending and turned round at the end.
  const bool turned = date && x.crange[0] > x.crange[1];
  if (turned) std::swap(x.crange[0], x.crange[1]);
  const double entry[2] = {x.crange[0], x.crange[1]};

  bool in_log_units = false;  // CRANGE already holds decades
  const bool explicit_ticks = n >= 1 && x.tickv[0] != x.tickv[1];
  if (explicit_ticks) {
    // Explicit ticks: the range only grows to include them.
    if (!multi_level) {
      const auto [smallest, largest] = std::minmax_element(x.tickv, x.tickv + n + 1);
      if (x.crange[0] <= x.crange[1]) {
        x.crange[0] = std::fmin(x.crange[0], *smallest);
        x.crange[1] = std::fmax(x.crange[1], *largest);
      } else {
        x.crange[0] = std::fmax(x.crange[0], *largest);
        x.crange[1] = std::fmin(x.crange[1], *smallest);
      }
    }
  } else {
    const bool exact = (x.style & 1) != 0;
    if (!count_given) n = exact ? 5 : 4;
    Choice c;
    if (exact && count_given) {
      c.lo = log ? std::log10(x.crange[0]) : x.crange[0];
      c.hi = log ? std::log10(x.crange[1]) : x.crange[1];
      if (c.lo == c.hi) JIX_Message(JIX_M_AXIS_ZERORANGE, MSG_LONGJMP);
      if (date)
        date_choice(entry, false, true, requested, unit, n, c);
      else
        c.interval = (c.hi - c.lo) / n;
    } else {
      if (date) {
        date_choice(entry, !count_given, exact, requested, unit, n, c);
      } else {
        c.interval = requested;
        JIX_AxisNiceTicks(x.crange[0], x.crange[1], n, &c.lo, &c.hi, &c.interval, &c.minor, count_given, log);
      }
      if (!count_given) n = gr_int_held((c.hi - c.lo) / c.interval + 0.1);
    }
    n = std::min(n, kMaxTicks);

    if (x.minor == 0) {
      if (!log) {
        x.minor = c.minor;
      } else if (n <= 6 && std::fabs(c.interval) == 1) {
        x.minor = 9;
      } else {
        x.minor = static_cast<JIX_LONG>(std::lround(std::fabs(c.interval)));
        x.log_minor = 0;
      }
    }

    const double d = x.crange[1] - x.crange[0];
    if (!exact || d == 0) {
      n = std::max(n, 1);
      resolve_unit(unit, x.crange);
      if (is_calendar_unit(unit)) {
        calendar_range(CalendarTicks{unit, calendar_of(entry[0]), c.lo, c.interval, n}, x.crange);
      } else {
        x.crange[0] = c.lo;
        x.crange[1] = c.lo + c.interval * n;
      }
      in_log_units = log;
    } else if (!date && !count_given && n >= 2) {
      // Ticks that fall outside the exact range are dropped.
      const double first = log ? std::pow(10.0, c.lo) : c.lo;
      const double last = log ? std::pow(10.0, c.hi) : c.hi;
      if ((first - x.crange[0]) / d < -1e-7) {
        c.lo += c.interval;
        --n;
      }
      if ((last - x.crange[1]) / d > 1e-7) --n;
    }

    resolve_unit(unit, x.crange);
    if (is_calendar_unit(unit)) {
      calendar_ticks(CalendarTicks{unit, calendar_of(entry[0]), c.lo, c.interval, n}, x.tickv);
    } else {
      for (int i = 0; i <= n; ++i) {
        const double v = c.lo + c.interval * i;
        x.tickv[i] = log ? std::pow(10.0, v) : v;
      }
    }
    x.ticks = n;
  }

  if (log && !in_log_units)
    for (double &v : x.crange) v = std::log10(v);
  resolve_unit(unit, x.crange);
  if (turned) {
    std::swap(x.crange[0], x.crange[1]);
    if (!explicit_ticks) std::reverse(x.tickv, x.tickv + x.ticks + 1);
  }

  JIX_AXIS_LABEL_CTX ctx{};
  ctx.dg = {x.tickformat, x.tickname, plot_state().labels[axis_index], axis_index, log ? 1 : 0};
  JIX_AxisFormatTickLabel(x.ticks + 1, x.tickv, 0, level, has_units, unit, &ctx);
  if (level != 0) return;

  if (x.style & 2) {
    const double d = x.crange[1] - x.crange[0];
    x.crange[0] -= 0.025 * d;
    x.crange[1] += 0.025 * d;
  }
  x.s[1] = (x.window[1] - x.window[0]) / (x.crange[1] - x.crange[0]);
  x.s[0] = x.window[0] - x.s[1] * x.crange[0];

  if (x.tick_get) {
    JIX_VPTR v = nullptr;
    auto *values =
        reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, x.ticks + 1, JIX_ARR_FILL_NONE, &v));
    std::copy(x.tickv, x.tickv + x.ticks + 1, values);
    JIX_VarCopy(v, x.tick_get);
  }
}

void JIX_PlotIsotropic(void) {
  JIX_PLOT_STATE &s = plot_state();
  const JIX_DEVICE &d = gr_device_view();
  JIX_AXIS &x = s.axis[0];
  JIX_AXIS &y = s.axis[1];
  const double ax = x.s[1] * d.x_vsize / d.x_px_cm;
  const double ay = y.s[1] * d.y_vsize / d.y_px_cm;
  const double ratio = std::fabs(ax / ay);
  // A device without a physical size has no scales to compare.
  if (!std::isfinite(ratio) || ratio == 0) return;
  JIX_LONG *const clips[2] = {JIX_PlotComAddr()->clip, s.plot.clip};
  if (ratio > 1) {
    x.s[1] /= ratio;
    x.s[0] = x.window[0] - x.s[1] * x.crange[0];
    x.window[1] = static_cast<float>(x.window[0] + (x.window[1] - x.window[0]) / ratio);
    for (JIX_LONG *clip : clips) clip[2] = static_cast<JIX_LONG>(std::trunc(x.window[1] * d.x_vsize));
  } else {
    y.s[1] *= ratio;
    y.s[0] = y.window[0] - y.s[1] * y.crange[0];
    y.window[1] = static_cast<float>(y.window[0] + (y.window[1] - y.window[0]) * ratio);
    for (JIX_LONG *clip : clips) clip[3] = static_cast<JIX_LONG>(std::trunc(y.window[1] * d.y_vsize));
  }
}

}  // extern "C"
