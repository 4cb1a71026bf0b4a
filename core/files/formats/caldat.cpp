// Julian dates and calendar dates; see files/formats/caldat.hpp.
#include "files/formats/caldat.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

// Converts between calendar dates and Julian day numbers, and supplies the name tables, range
// checks and name matching for calendar fields. Both conversions use the Julian calendar up to
// 1582-10-04 and the Gregorian one from 1582-10-15, and both count January and February as the
// last months of the year before, so that a leap day falls at the end. The weekday comes from the
// day number of the date at noon. The name tables are indexed by case style first: 0 upper, 1
// mixed, 2 lower.
constexpr const char *kMonths[3][12] = {{"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST",
                                         "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"},
                                        {"January", "February", "March", "April", "May", "June", "July", "August",
                                         "September", "October", "November", "December"},
                                        {"january", "february", "march", "april", "may", "june", "july", "august",
                                         "september", "october", "november", "december"}};
constexpr const char *kDays[3][7] = {{"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"},
                                     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
                                     {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"}};
constexpr const char *kAmPm[3][2] = {{"AM", "PM"}, {"Am", "Pm"}, {"am", "pm"}};

// First Julian day number of the Gregorian calendar (1582-10-15) is 2299161.
constexpr double kGregorianDayNumber = 2299170;  // threshold of the day count n
// The last day of the Julian calendar, 1582-10-04; later day numbers get the Gregorian correction.
constexpr double kGregorianJulian = 2299160;

[[noreturn]] void julian_out_of_range() {
  JIX_Message(JIX_M_BADARGVAL, MSG_IO_LONGJMP, "Julian date");
  throw MessageUnwind{MSG_IO_LONGJMP};  // not reached: the message unwinds
}

// The casts matter: isspace is undefined for negative char values. A string of blanks gives an
// empty one.
std::string trimmed(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

const char *const *calendar_default_months(int style) { return kMonths[style]; }
const char *const *calendar_default_days(int style) { return kDays[style]; }
const char *const *calendar_default_am_pm(int style) { return kAmPm[style]; }

// Year 0 is the one refusal that prints a message. SecondFraction accepts 59.5, which Second
// refuses.
bool calendar_field_in_range(CalField field, double v) {
  switch (field) {
    case CalField::Month: return v >= 1 && v <= 12;
    case CalField::Day: return v >= 1 && v <= 31;
    case CalField::Hour: return v >= 0 && v <= 23;
    case CalField::Minute:
    case CalField::Second: return v >= 0 && v <= 59;
    case CalField::SecondFraction: return v >= 0 && v < 60;
    case CalField::Year:
      if (v != 0) return true;
      JIX_Message(JIX_M_CAL_NOJULYR0, MSG_RET);
      return false;
  }
  return false;
}

// Either string may be the shorter one, and the first match wins: "Ma" gives March, not May, and
// "Sept" matches a table entry "Sep". An empty field matches the first name.
int JIX_FmtMatchName(const std::string &field, const std::vector<std::string> &names) {
  std::string f = trimmed(field);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string n = trimmed(names[i]);
    size_t len = std::min(n.size(), f.size());
    size_t k = 0;
    while (k < len &&
           std::tolower(static_cast<unsigned char>(n[k])) == std::tolower(static_cast<unsigned char>(f[k])))
      ++k;
    if (k == len) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace jix

extern "C" {

double JIX_JulianFromCalendar(const JIX_CALENDAR_DATE *date) {
  int year = date->year;
  if (year < -4716 || year > 5000000) jix::julian_out_of_range();
  if (year == 0) {
    // Year 0 does not exist: it is reported, and the work goes on with year 1.
    JIX_Message(JIX_M_CAL_NOJULYR0, MSG_RET);
    year = 1;
  }
  // There is no year 0 between -1 and 1, so -1 becomes 0 and -2 becomes -1.
  double y = year < 0 ? year + 1 : year;  // astronomical numbering
  double m;
  if (date->month <= 2) {
    y -= 1;
    m = date->month + 13;
  } else {
    m = date->month + 1;
  }
  // For 2000-01-01, y is 1999 and m is 14: 730134 + 1 + 428 + 1720995 = 2451558. The Gregorian
  // step then adds 2 - 19 + 4 = -13, which gives 2451545.
  double n = std::floor(365.25 * y) + date->day + std::floor(30.6001 * m) + 1720995;
  // n is still uncorrected here, so the threshold lies ten days high: 1582-10-15 gives 2299171 and
  // is corrected to 2299161.
  if (n > jix::kGregorianDayNumber) {
    double a = std::floor(0.01 * y);
    n += 2 - a + std::floor(a / 4);
  }
  // The nudge keeps a truncated result from falling just short of a whole
  // second.
  double nudge = n == 0 ? DBL_EPSILON : std::fabs(n) * DBL_EPSILON;
  return n + (date->hour - 12) / 24.0 + date->minute / 1440.0 + date->second / 86400.0 + nudge;
}

void JIX_CalendarFromJulian(double jd, JIX_CALENDAR_DATE *date) {
  if (!std::isfinite(jd) || jd < -1095 || jd > 1827933925) jix::julian_out_of_range();
  // Julian days begin at noon, so half a day is added to count from midnight: 2451545.0 leaves f =
  // 0.5, which is hour 12.
  double j = std::floor(jd + 0.5);
  double f = jd + 0.5 - j;
  date->hour = 0;
  date->minute = 0;
  date->second = 0;
  if (f != 0) {
    double hour = std::floor(24 * f);
    double minute = std::floor((f - hour / 24) * 1440);
    date->hour = static_cast<int32_t>(hour);
    date->minute = static_cast<int32_t>(minute);
    date->second = 86400 * (f - hour / 24 - minute / 1440);
  }
  // Undoes the Gregorian correction: 2451545 has a = 15 and grows by 1 + 15 - 3 = 13 to 2451558.
  if (j > jix::kGregorianJulian) {
    double a = std::floor((j - 1867216 - 0.25) / 36524.25);
    j += 1 + a - std::floor(a / 4);
  }
  double c = 6680 + std::floor((j - 2438346 - 122.1) / 365.25);
  double e = j - std::floor(365 * c + c / 4) + 1524;
  double g = std::floor(e / 30.6001);
  date->day = static_cast<int32_t>(e - std::floor(30.6001 * g));
  int month = static_cast<int>(g - 1);
  // g - 1 runs past 12 for January and February: g = 14 gives 13, which becomes month 1, and the
  // year then takes the smaller offset 4715.
  if (month > 12) month = static_cast<int>(g - 13);
  date->month = month;
  int year = static_cast<int>(month > 2 ? c - 4716 : c - 4715);
  // Back to a count without year 0: 0 becomes -1.
  date->year = year <= 0 ? year - 1 : year;
}

int JIX_CalendarDayOfWeek(const JIX_CALENDAR_DATE *date) {
  JIX_CALENDAR_DATE noon = *date;
  noon.hour = 12;
  noon.minute = 0;
  noon.second = 0;
  auto day = static_cast<JIX_LONG64>(JIX_JulianFromCalendar(&noon));
  // Sunday is 0: 2000-01-01 is day 2451545, and 2451546 % 7 = 6, a Saturday.
  int w = static_cast<int>((day + 1) % 7);
  return w < 0 ? w + 7 : w;
}

}  // extern "C"
