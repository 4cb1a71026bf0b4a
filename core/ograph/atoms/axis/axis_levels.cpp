// The ticks of one axis level: the axis properties handed to the numeric or
// date/time chooser, the chosen step range turned back into Julian dates,
// the trimming of exact ranges, and the tick values laid out in the level's
// unit.
#include "ograph/atoms/axis/axis_levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ograph/atoms/axis/gaxis.hpp"

namespace jix {
namespace {

// An absolute margin in whatever is compared: data units, log10 units on a log axis, or days for
// dates, where it is about 8.6 milliseconds.
constexpr double kTrimTolerance = 1e-7;

void warn_infinite() { JIX_Message(JIX_M_PLOT_INFINITE, MSG_RET); }

// Keeps the sign: 2.25 gives 0.25 and -2.25 gives -0.25.
double fraction(double t) { return t - std::trunc(t); }

// Relies on the date unit codes lying together, from TIME up to YEARS.
bool is_date_unit(UCHAR u) { return u >= JIX_AXIS_UNIT_TIME && u <= JIX_AXIS_UNIT_YEARS; }

// The level's fields wherever they live: the axis for level 0, the record
// for the others.
struct LevelFields {
  // These pointers let one piece of code serve all levels. They reach into the axis or its record
  // array, so they must not outlive either.
  JIX_LONG *flags;  // AXISFLAGS or AXISMAJORFLAGS
  double *steprange, *steprangeunits, *tickinterval;
  JIX_HVID *tickvalues;
  JIX_GR_AXIS_LEVEL *record;  // null for level 0
};

// An upper level without records gets the axis's own fields and a null record. Callers test for
// that before writing, or they would overwrite level 0.
LevelFields fields_of(JIX_GR_AXIS_DATA *axis, int level, JIX_GR_AXIS_LEVEL *levels) {
  if (level == 0 || !levels)
    return {&axis->axisflags,    axis->steprange,   axis->steprangeunits,
            &axis->tickinterval, &axis->tickvalues, nullptr};
  JIX_GR_AXIS_LEVEL *r = &levels[level - 1];
  return {&r->axismajorflags, r->majorsteprange, r->majorsteprangeunits, &r->tickinterval, &r->tickvalues, r};
}

// The element count and DOUBLE data of a variable, converted into holder.
struct DoubleValues {
  JIX_VPTR conv = nullptr;
  bool temp = false;
  const double *data = nullptr;
  JIX_MEMINT n = 0;
  explicit DoubleValues(JIX_VPTR v) {
    conv = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
    // The conversion may return v itself, which then belongs to the caller; the destructor
    // releases only a variable that differs from v.
    temp = conv != v;
    if (conv->flags & JIX_VAR_ARRAY) {
      data = reinterpret_cast<const double *>(conv->value.arr->data);
      n = conv->value.arr->n_elts;
    } else {
      data = &conv->value.d;
      n = 1;
    }
  }
  ~DoubleValues() {
    if (temp) JIX_Deltmp(conv);
  }
  // A copy would release the same temporary a second time.
  DoubleValues(const DoubleValues &) = delete;
  DoubleValues &operator=(const DoubleValues &) = delete;
};

// Level 0 with the program's tick values.
void user_levels(JIX_GR_AXIS_DATA *axis, JIX_VPTR user, double *interval) {
  // The output range is the requested range widened to take in every tick: a range of 0 to 10 with
  // ticks at 5 and 12 becomes 0 to 12.
  const bool log = axis->axisflags & JIX_AXIS_F_LOG;
  DoubleValues v(user);
  // Supplying tick values turns major ticks back on.
  if (v.n > 0) axis->axisflags &= ~JIX_AXIS_F_NO_MAJOR;
  double lo = axis->range[0], hi = axis->range[1];
  for (JIX_MEMINT i = 0; i < v.n; ++i) {
    // fmin and fmax pass over a NaN operand, so a NaN tick value does not disturb the bounds.
    lo = std::fmin(lo, v.data[i]);
    hi = std::fmax(hi, v.data[i]);
  }
  if (!std::isfinite(lo)) {
    lo = 0;
    warn_infinite();
  }
  if (!std::isfinite(hi)) {
    hi = 1;
    warn_infinite();
  }
  if (log) {
    // A logarithm needs a positive bound, so 0 or less becomes 1e-12, which is -12 in log10. A
    // range of 1 to 1000 becomes 0 to 3.
    if (lo <= 0) {
      lo = 1e-12;
      warn_infinite();
    }
    lo = std::log10(lo);
    hi = std::log10(std::fmax(hi, 1e-12));
    axis->axisflags |= JIX_AXIS_F_DECADES;
  }
  axis->outrange[0] = lo;
  axis->outrange[1] = hi;
  if (v.n == 1) {
    double t = v.data[0];
    if (log) {
      if (t <= 0) {
        t = 1e-12;
        warn_infinite();
      }
      t = std::log10(t);
    }
    axis->steprange[0] = axis->steprange[1] = t;
  } else if (v.n > 1) {
    axis->steprange[0] = v.data[0];
    axis->steprange[1] = v.data[v.n - 1];
  }
  *interval = 0;
  // The count is capped at what a LONG holds.
  axis->major = static_cast<JIX_LONG>(std::min<JIX_MEMINT>(v.n, INT32_MAX));
}

// Whether a requested interval gives more ticks over the range than a
// LONG holds (counted in 64 bits); such a request is refused with -220.
bool interval_too_small(const JIX_GR_AXIS_DATA *axis, bool date, UCHAR unit, const double in[2], double req) {
  // Zero or a negative interval is not judged here.
  if (req <= 0) return false;
  double span = in[1] - in[0];
  if (date) {
    // The span is in days and is converted to the level's unit: 10 days are 240 hours. A month
    // counts as 28 days, which makes the estimate high rather than low.
    switch (unit) {
      case JIX_AXIS_UNIT_SECONDS: span *= 86400; break;
      case JIX_AXIS_UNIT_MINUTES: span *= 1440; break;
      case JIX_AXIS_UNIT_HOURS: span *= 24; break;
      case JIX_AXIS_UNIT_MONTHS: span /= 28; break;
      case JIX_AXIS_UNIT_YEARS: span /= 365; break;
      default: break;
    }
  } else if (axis->axisflags & JIX_AXIS_F_LOG) {
    // On a log axis the span is in decades; a bound that is not positive has no logarithm, so 12
    // decades are assumed.
    span = in[0] > 0 && in[1] > 0 ? std::log10(in[1]) - std::log10(in[0]) : 12;
  }
  // Two are added for the ends. A span of 1 with an interval of 1e-10 needs about 1e10 ticks and
  // is refused, as is an infinite or NaN count.
  const double ticks = std::fabs(span) / req + 2;
  if (std::isfinite(ticks) && ticks < static_cast<double>(INT32_MAX)) return false;
  JIX_Message(JIX_M_NOMEMINT64, MSG_RET, "TICKINTERVAL");
  return true;
}

// A working-unit bound of a days, months or years level as a Julian date
// (months and years counted from c's year, whose origin shift is given).
double julian_of_days(const JIX_CALENDAR_DATE &c, double t) {
  // The unit counts days from 0 at the first of c's month: 14.5 becomes day 15 at 43200 seconds,
  // which is noon.
  const double day = t + 1;
  return julian_of(c.year, c.month, static_cast<int>(std::trunc(day)), 0, 0, fraction(day) * 86400);
}

double julian_of_months(int year, double t, bool fine) {
  // Month 0 is January. In fine mode the fraction picks a day of a 28-day month: 2.5 is 15 March.
  // Otherwise the fraction is dropped and 2.5 is 1 March.
  if (fine) {
    const double f = fraction(t);
    return julian_of(year, static_cast<int>(std::trunc(t)) + 1, static_cast<int>(std::trunc(f * 28)) + 1, 0, 0, 0.0);
  }
  return julian_of(year, static_cast<int>(std::trunc(t + 1)), 1, 0, 0, 0.0);
}

double julian_of_years(double t, bool fine) {
  const int year = static_cast<int>(std::trunc(t));
  if (!fine) return julian_of(year, 1, 1, 0, 0, 0.0);
  // The fraction is split into twelfths, then into days of 28-day months (336 = 12 * 28). For
  // 2000.3 the month is 3.6 cut to 3, plus 1, so April; the remaining 0.05 * 336 = 16.8 gives day
  // 17.
  const double f = fraction(t);
  const int month = static_cast<int>(std::trunc(f * 12)) + 1;
  const int day = static_cast<int>(std::trunc((f - (month - 1) / 12.0) * 336)) + 1;
  return julian_of(year, month, day, 0, 0, 0.0);
}

// The year before y (there is no year 0).
int year_before(int y) { return y == 1 ? -1 : y - 1; }

// Month units from January of c's year, shifted to a later origin while
// the first is negative: the origin year and the shifted pair.
int month_origin(const JIX_CALENDAR_DATE &c, double *first, double *last) {
  int year = c.year;
  // Adding 12 months while stepping back a year keeps the date the same. In year 2000, -5 and 3
  // become 7 and 15 in 1999: August 1999, and April 2000 once the extra year is carried.
  while (*first < 0) {
    *first += 12;
    if (last) *last += 12;
    year = year_before(year);
  }
  return year;
}

}  // namespace

// The fallback is the caller's choice because it differs: the tick chooser asks for TIME on a date
// axis, while labels and tick values ask for STANDARD.
UCHAR axis_level_unit(const JIX_GR_AXIS_DATA *axis, int level, UCHAR none) {
  JIX_VPTR codes = axis_pointee(axis->tickunitcodes);
  if (!codes) return none;
  const UCHAR *data;
  JIX_MEMINT n;
  if (codes->flags & JIX_VAR_ARRAY) {
    data = codes->value.arr->data;
    n = codes->value.arr->n_elts;
  } else {
    data = &codes->value.c;
    n = 1;
  }
  return level >= 0 && level < n ? data[level] : none;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Gathers the level's settings, has a chooser pick the ticks, trims those outside an exact range
// and stores the result where JIX_igAxisMakeTickValues reads it. CURRENT_LEVEL selects the level.
// Level 0 must be done first, since upper date levels work within the output range it sets.
// Returns 0 only for an upper level without records.
int JIX_igAxisComputeLevelTicks(JIX_GR_AXIS_DATA *axis, JIX_VPTR user_values, double *interval) {
  const int level = axis->current_level;
  LevelFields lf = fields_of(axis, level, axis_levels(axis));
  if (level > 0 && !lf.record) {
    *interval = 0;
    return 0;
  }
  // A record's flags are wholly this function's result and start from 0; AXISFLAGS also holds the
  // program's settings, so just two bits are cleared.
  if (lf.record)
    *lf.flags = 0;
  else
    *lf.flags &= ~(JIX_AXIS_F_SINGLE_TICK | JIX_AXIS_F_DECADES);

  if (level == 0 && user_values) {
    user_levels(axis, user_values, interval);
    return 1;
  }

  const bool date = axis->axis_type == 1;
  const bool log = axis->axisflags & JIX_AXIS_F_LOG;
  int auto_count, auto_minor, exact, count, minor;
  double req = 0;
  if (level == 0 || !date) {
    auto_count = (axis->calcflags & JIX_AXIS_CALC_MAJOR) != 0;
    auto_minor = (axis->calcflags & JIX_AXIS_CALC_MINOR) != 0;
    exact = (axis->axisflags & JIX_AXIS_F_EXACT) != 0;
    count = axis->major;
    minor = axis->minor;
  } else {
    // Upper date levels ignore MAJOR, MINOR and EXACT: they are chosen automatically and must fit
    // the range level 0 settled on.
    auto_count = auto_minor = exact = 1;
    count = minor = 0;
  }
  const double in[2] = {level > 0 && date ? axis->outrange[0] : axis->range[0],
                        level > 0 && date ? axis->outrange[1] : axis->range[1]};
  UCHAR unit = date ? axis_level_unit(axis, level, JIX_AXIS_UNIT_TIME) : JIX_AXIS_UNIT_STANDARD;
  // A clear TICKINTERVAL bit means the interval was given. It then decides the count, so counting
  // becomes automatic and major ticks are turned on. A refused interval leaves req at 0.
  if ((level == 0 || !date) && !(axis->calcflags & JIX_AXIS_CALC_TICKINTERVAL)) {
    const bool refused = interval_too_small(
        axis, date, unit == JIX_AXIS_UNIT_TIME ? static_cast<UCHAR>(JIX_igAxisTimeUnitForRange(in)) : unit, in,
        axis->tickinterval);
    if (!refused) {
      req = axis->tickinterval;
      auto_count = 1;
      axis->axisflags &= ~JIX_AXIS_F_NO_MAJOR;
    }
  }
  // The choosers get a count of at least 2; a MAJOR of 0 or 1 is put back further down.
  count = std::max(count, 2);

  double out[2], ticks[2], level_step;
  // For level 0 this is the axis's own range, which is filled in before the trimming reads it.
  const double *outrange = level == 0 ? axis->outrange : out;
  if (!date) {
    JIX_igAxisComputeTicks(log, auto_count, &count, auto_minor, &minor, exact, in, out, ticks, &req);
    if (level == 0) axis->outrange[0] = out[0], axis->outrange[1] = out[1];
    // The ends move inward until they lie in the range. Ticks 0 to 10 by 2 in a range of 1 to 9
    // become 2 to 8, and the count falls from 6 to 4.
    if (exact && auto_count) {
      if (count > 0) {
        while (count > 0 && outrange[0] - ticks[0] > kTrimTolerance) ticks[0] += req, --count;
        while (count > 0 && ticks[1] - outrange[1] > kTrimTolerance) ticks[1] -= req, --count;
      }
      if (count < 1) {
        count = 0;
        // When trimming leaves no tick, this flag makes the later steps place one at the start of
        // the step range, unless level 0 has its major ticks turned off.
        if (level > 0 || !(axis->axisflags & JIX_AXIS_F_NO_MAJOR)) *lf.flags |= JIX_AXIS_F_SINGLE_TICK;
      }
      // Trimming from both ends can carry them past each other.
      if (ticks[0] > ticks[1]) std::swap(ticks[0], ticks[1]);
    }
    if (log) {
      if (auto_minor) {
        if (req == 1 || req == -1) {
          *lf.flags |= JIX_AXIS_F_DECADES;
        } else {
          *lf.flags &= ~JIX_AXIS_F_DECADES;
          // With steps of several decades the minor ticks fall on the decades between: a step of 3
          // gives 2.
          minor = std::max(static_cast<int>(std::trunc(req + 0.5)) - 1, 0);
        }
      } else {
        *lf.flags |= JIX_AXIS_F_DECADES;
      }
    } else {
      *lf.flags &= ~JIX_AXIS_F_DECADES;
    }
    lf.steprange[0] = lf.steprangeunits[0] = ticks[0];
    lf.steprange[1] = lf.steprangeunits[1] = ticks[1];
    level_step = req;
  } else {
    // The unit is passed by address, so the chooser can change it; the code below goes by the
    // value it leaves.
    JIX_igAxisComputeTimeTicks(auto_count, &count, auto_minor, &minor, exact, &unit, in, out, ticks, &req);
    // A refused step leaves the range as the step range: its ticks go to
    // the two ends instead of piling up at the first.
    if (req == 0 && count > 1 && ticks[1] != ticks[0]) req = (ticks[1] - ticks[0]) / (count - 1);
    lf.steprangeunits[0] = ticks[0];
    lf.steprangeunits[1] = ticks[1];
    const JIX_CALENDAR_DATE c = calendar_of(axis->range[0]);
    // The ticks are held twice, as Julian dates in jd and in the level's unit in steprangeunits.
    // The two pairs must describe the same ticks.
    double jd[2] = {ticks[0], ticks[1]};
    switch (unit) {
      case JIX_AXIS_UNIT_DAYS:
        for (double &t : jd) t = julian_of_days(c, t);
        level_step = req;
        break;
      case JIX_AXIS_UNIT_MONTHS: {
        double first = ticks[0], last = ticks[1];
        const int year = month_origin(c, &first, &last);
        // Fine placement is used when the first tick or the step has a fraction of more than one
        // day of a 28-day month.
        const bool fine = fraction(first) > 1.0 / 28 || fraction(req) > 1.0 / 28;
        jd[0] = julian_of_months(year, first, fine);
        jd[1] = julian_of_months(year, last, fine);
        // The step in days is approximate, 56 for two months. It serves the trimming and the
        // stored TICKINTERVAL, while *interval stays in months.
        level_step = req * 28;
        break;
      }
      case JIX_AXIS_UNIT_YEARS: {
        const bool fine = fraction(ticks[0]) > 1.0 / 336 || fraction(req) > 1.0 / 336;
        jd[0] = julian_of_years(ticks[0], fine);
        jd[1] = julian_of_years(ticks[1], fine);
        level_step = req * 365;
        break;
      }
      default: level_step = req; break;
    }
    if (level == 0) {
      const bool calendar_unit = unit >= JIX_AXIS_UNIT_DAYS;
      // An exact axis with calendar units keeps the requested range; otherwise the range runs from
      // first to last tick. Smaller units take the chooser's range.
      const double *from = calendar_unit ? (exact ? axis->range : jd) : out;
      axis->outrange[0] = from[0];
      axis->outrange[1] = from[1];
    }
    if (exact && auto_count) {
      if (count > 0) {
        // Both forms of the end move together, by days in jd and by units in steprangeunits.
        while (count > 0 && jd[0] < in[0] - kTrimTolerance) {
          jd[0] += level_step;
          lf.steprangeunits[0] += req;
          --count;
        }
        while (count > 0 && jd[1] > in[1] + kTrimTolerance) {
          jd[1] -= level_step;
          lf.steprangeunits[1] -= req;
          --count;
        }
      }
      if (count < 1) {
        count = 0;
        minor = 0;
        if (level > 0 || !(axis->axisflags & JIX_AXIS_F_NO_MAJOR)) *lf.flags |= JIX_AXIS_F_SINGLE_TICK;
      }
      if (jd[0] > jd[1]) {
        std::swap(jd[0], jd[1]);
        std::swap(lf.steprangeunits[0], lf.steprangeunits[1]);
      }
    } else if (exact) {
      // A fixed count on an exact axis stretches the ticks over the whole range.
      jd[0] = in[0];
      jd[1] = in[1];
    }
    lf.steprange[0] = jd[0];
    lf.steprange[1] = jd[1];
  }

  if (!auto_count) {
    // Undoes the minimum of 2 given to the chooser: MAJOR 0 means no ticks, and MAJOR 1 one tick
    // at the start with both ends equal.
    const JIX_LONG major = level == 0 || !date ? axis->major : 0;
    if (major == 0) {
      count = 0;
    } else if (major == 1) {
      count = 1;
      lf.steprange[1] = lf.steprange[0];
      lf.steprangeunits[1] = lf.steprangeunits[0];
    }
  }
  // An interval given by the program is kept; an automatic one is written back for the program to
  // read.
  if (axis->calcflags & JIX_AXIS_CALC_TICKINTERVAL) *lf.tickinterval = level_step;
  *interval = count == 1 ? 0 : req;

  if (lf.record) {
    lf.record->ticks = count;
  } else {
    axis->major = count;
    axis->minor = minor;
  }
  return 1;
}

// Needs the step range, flags and count left by JIX_igAxisComputeLevelTicks, and its interval. The
// values are written into the existing array if it fits, else into a new one that the level then
// owns.
void JIX_igAxisMakeTickValues(JIX_GR_AXIS_DATA *axis, JIX_VPTR *values, double interval, JIX_GR_AXIS_LEVEL *levels) {
  const int level = axis->current_level;
  LevelFields lf = fields_of(axis, level, levels);
  if (level > 0 && !lf.record) return;
  JIX_MEMINT n;
  if (lf.record)
    n = (*lf.flags & JIX_AXIS_F_SINGLE_TICK) ? 1 : lf.record->ticks;
  else
    n = (*lf.flags & JIX_AXIS_F_NO_MAJOR) ? 0 : (*lf.flags & JIX_AXIS_F_SINGLE_TICK) ? 1 : axis->major;
  // Without ticks, both *values and the level's stored values stay as they were.
  if (n <= 0) return;

  const double first = lf.steprange[0];
  UCHAR unit = axis_level_unit(axis, level, JIX_AXIS_UNIT_STANDARD);
  if (unit == JIX_AXIS_UNIT_TIME) unit = static_cast<UCHAR>(JIX_igAxisTimeUnitForRange(axis->range));

  JIX_VPTR v = values ? *values : nullptr;
  double *x = nullptr;
  JIX_VPTR fresh = nullptr;
  // A scalar does not qualify, even for one tick, because the values are written into an array.
  const bool same_count = v && (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_elts == n;
  const bool computed = (axis->calcflags & JIX_AXIS_CALC_TICKVALUES) || level > 0;
  if (same_count && !computed) return;  // the program's values stay as given
  if (same_count && v->type == JIX_TYP_DOUBLE) {
    x = reinterpret_cast<double *>(v->value.arr->data);
  } else {
    if (v) {
      // Values that do not fit are dropped and, from then on, count as automatic. v must not be
      // used after this.
      axis_drop(lf.tickvalues);
      axis->calcflags |= JIX_AXIS_CALC_TICKVALUES;
    }
    x = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, n, JIX_ARR_FILL_ZERO, &fresh));
  }

  if ((axis->calcflags & JIX_AXIS_CALC_TICKVALUES) || level > 0) {
    const bool log = axis->axisflags & JIX_AXIS_F_LOG;
    const bool exact = axis->axisflags & JIX_AXIS_F_EXACT;
    const bool fixed = exact && !(axis->calcflags & JIX_AXIS_CALC_MAJOR);
    // Only the days and months levels count from the calendar date of the
    // range's start; any other range need not be a date the calendar holds.
    auto range_date = [axis] { return calendar_of(axis->range[0]); };
    const double u0 = lf.steprangeunits[0];
    if (unit == JIX_AXIS_UNIT_DAYS) {
      // Whole days from the first tick's day, the time parts of the step
      // added to the time of day; the calendar carries any overflow.
      const JIX_CALENDAR_DATE c = range_date();
      const double day = u0 + 1, step_days = std::trunc(interval);
      // With u0 = 9.5 and an interval of 1.5, day is 10.5, so the first tick is day 10 at 43200
      // seconds. The next is day 11 plus 86400 seconds, which is day 12 at midnight.
      const double tod = fraction(day) * 86400, step_seconds = (interval - step_days) * 86400;
      for (JIX_MEMINT k = 0; k < n; ++k)
        x[k] = julian_of(c.year, c.month, static_cast<int>(std::trunc(day) + k * step_days), 0, 0,
                         tod + static_cast<double>(k) * step_seconds);
    } else if ((unit == JIX_AXIS_UNIT_MONTHS || unit == JIX_AXIS_UNIT_YEARS) && fixed) {
      // A fixed count in an exact range is spaced evenly in days, ignoring month lengths. The test
      // for one tick avoids a division by zero.
      for (JIX_MEMINT k = 0; k < n; ++k)
        x[k] = n == 1 ? axis->range[0]
                      : axis->range[0] + (axis->range[1] - axis->range[0]) * static_cast<double>(k) / (n - 1);
    } else if (unit == JIX_AXIS_UNIT_MONTHS) {
      double start = u0;
      const int year = month_origin(range_date(), &start, nullptr);
      if (fraction(start) > 1.0 / 28 || fraction(interval) > 1.0 / 28) {
        for (JIX_MEMINT k = 0; k < n; ++k) {
          // From 0 by 0.5, tick 3 is 1.5: month 2 and 14 days, so 15 February. Each value is
          // computed from k, so rounding errors do not add up.
          const double u = start + static_cast<double>(k) * interval, f = fraction(u);
          const double days = f * 28;
          x[k] = julian_of(year, static_cast<int>(std::trunc(u)) + 1, static_cast<int>(std::trunc(days)) + 1, 0, 0,
                           fraction(days) * 86400);
        }
        // Keeps the last tick from passing the end of the output range.
        x[n - 1] = std::fmin(x[n - 1], axis->outrange[1]);
      } else {
        const int m0 = static_cast<int>(std::trunc(start + 1)), step = static_cast<int>(std::trunc(interval));
        // Months past 12 carry into the next year: a start of 10 with step 3 gives months 11 and
        // 14, that is November and the following February.
        for (JIX_MEMINT k = 0; k < n; ++k) x[k] = julian_of(year, m0 + static_cast<int>(k) * step, 1, 0, 0, 0.0);
      }
    } else if (unit == JIX_AXIS_UNIT_YEARS) {
      if (fraction(u0) > 1.0 / 336 || fraction(interval) > 1.0 / 336) {
        for (JIX_MEMINT k = 0; k < n; ++k) {
          const double u = u0 + static_cast<double>(k) * interval, f = fraction(u);
          const int month = static_cast<int>(std::trunc(f * 12)) + 1;
          // What is left after the whole twelfths, in days of 28-day months; its own fraction
          // becomes the time of day.
          const double days = (f - (month - 1) / 12.0) * 336;
          x[k] = julian_of(static_cast<int>(std::trunc(u)), month, static_cast<int>(std::trunc(days)) + 1, 0, 0,
                           fraction(days) * 86400);
        }
        // The 336-day year is an approximation, so the last tick is set to the end of the range
        // itself.
        x[n - 1] = axis->outrange[1];
      } else {
        const int y0 = static_cast<int>(std::trunc(u0)), step = static_cast<int>(std::trunc(interval));
        for (JIX_MEMINT k = 0; k < n; ++k) x[k] = julian_of(y0 + static_cast<int>(k) * step, 1, 1, 0, 0, 0.0);
      }
    } else {
      for (JIX_MEMINT k = 0; k < n; ++k) {
        const double t = first + static_cast<double>(k) * interval;
        // On a log axis the steps are exponents: from 0 by 1 the ticks are 1, 10 and 100. Date
        // units are not raised, as their values are Julian dates.
        x[k] = log && !is_date_unit(unit) ? std::pow(10.0, t) : t;
      }
    }
  }

  if (fresh) {
    // A stale array left in the field would be lost: it is replaced.
    axis_drop(lf.tickvalues);
    *lf.tickvalues = axis_keep(fresh);
    // axis_keep has consumed fresh, so the caller is given the variable the new pointer holds.
    v = axis_pointee(*lf.tickvalues);
  }
  if (values) *values = v;
}

}  // extern "C"
