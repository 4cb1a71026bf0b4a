// Utilities of the mathematics library: day numbers and dates, physical and
// mathematical constants by name in chosen units, the machine's arithmetic
// constants, and vector norms.
//
// R is FLOAT in the single exports and DOUBLE in the double ones.
//
//   export                   fixed words               options
//   imsl_20313               INT day, INT month, INT   -> INT the day number: days from 1
//                            year                            January 1900 (day 0; earlier dates
//                                                            negative). Dates from 15 October
//                                                            1582 on are Gregorian, earlier ones
//                                                            Julian; years before the common era
//                                                            are negative (-1 is 1 BC, there is
//                                                            no year 0). Fatal errors: year 0
//                                                            (12001), a day of 5-14 October 1582
//                                                            (12006), a month outside 1-12 or a
//                                                            day outside its month (12004), a
//                                                            date before 1 January 4713 BC
//                                                            (12009).
//   imsl_20312               INT day number, PTR day,  -> NONE: the date of the day number,
//                            PTR month, PTR year             by the same calendars. A day
//                            (LONG, 1 each)                  number before 1 January 4713 BC
//                                                            is the fatal error 12009.
//   imsl_20310, 20311        TXT name, TXT unit (or a  -> R the constant in the unit given, or
//                            null PTR or null TXT:           in SI units without one. Names
//                            SI units)                       (letter case ignored): AMU,
//                                                            ATM, AU, Avogadro, BohrRadius,
//                                                            Boltzman, C (SpeedLight), Cal,
//                                                            Charge, E, ElectronMass,
//                                                            ElectronVolt, Eps0, Euler,
//                                                            Faraday, FineStructure, G, Gas,
//                                                            Gravity (StandardGravity), Hbar,
//                                                            LightYear, Mu0, NeutronMass,
//                                                            Parsec, PerfectGasVolume, Pi,
//                                                            Planck, ProtonMass, Rydberg (an
//                                                            energy), SolarMass,
//                                                            StefanBoltzmann. A unit is a
//                                                            product of unit words, each with
//                                                            an optional integer power (^n),
//                                                            joined by * and / (/ divides by
//                                                            the next word only), e.g.
//                                                            "m/s", "kg*m^2/s^2", "cm^-1"; the
//                                                            words are listed in kUnits below.
//                                                            Fatal errors: an unknown name
//                                                            (12111), a unit of another
//                                                            dimension (12112), an unknown
//                                                            unit word or bad syntax (12114).
//   imsl_20308, 20309        INT i (1-8)               -> R: 1 the smallest positive normal
//                                                            number, 2 the largest finite, 3
//                                                            the smallest relative spacing
//                                                            (eps / 2), 4 the largest (eps),
//                                                            5 log10(2), 6 NaN, 7 +Inf, 8 -Inf
//   imsl_20307               INT i (0-12)              -> INT: 0 bits per character, 1 the
//                                                            integer radix, 2 the digits and 3
//                                                            the largest value of the 32-bit
//                                                            integer, 4 and 5 the same of the
//                                                            64-bit integer, 6 the floating
//                                                            radix, 7 the digits, 8 the
//                                                            smallest and 9 the largest
//                                                            exponent of float, 10-12 the same
//                                                            of double (exponents e with
//                                                            numbers 0.5 * 2^e)
//   imsl_20315, 20316        INT n (>= 1), PTR x (R,   -> R the 2-norm of x (BLAS nrm2)
//                            n)                        10323 the 1-norm instead (asum)
//                                                      10324 PTR index out (LONG, 1): the
//                                                            infinity norm instead and the
//                                                            0-based index of the element of
//                                                            largest magnitude (iamax)
//                                                      10325 PTR y (R, n): the norm of x - y
//                            Of 10323 and 10324 the last given decides the norm; the
//                            index is written whenever 10324 is given.
// Bad sizes or option values are the terminal error 109.
#include <gsl/gsl_cblas.h>
#include <gsl/gsl_const_mksa.h>
#include <gsl/gsl_const_num.h>
#include <gsl/gsl_math.h>

#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

// ---- dates ----

constexpr int64_t kYear0 = 12001, kBadDay = 12004, kDays1582 = 12006, kOutOfRange = 12009;
constexpr int64_t kJdn1900 = 2415021;       // 1 January 1900
constexpr int64_t kJdnGregorian = 2299161;  // 15 October 1582

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool leap(int64_t astro_year, bool gregorian) {
  if (!gregorian) return floor_div(astro_year, 4) * 4 == astro_year;
  return (astro_year % 4 == 0 && astro_year % 100 != 0) || astro_year % 400 == 0;
}

int64_t julian_day(int64_t day, int64_t month, int64_t astro_year, bool gregorian) {
  const int64_t a = (14 - month) / 12, y = astro_year + 4800 - a, m = month + 12 * a - 3;
  int64_t j = day + (153 * m + 2) / 5 + 365 * y + floor_div(y, 4);
  return gregorian ? j - floor_div(y, 100) + floor_div(y, 400) - 32045 : j - 32083;
}

jixnum_value days_from_date(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t day = a.integer(0), month = a.integer(1), year = a.integer(2);
  if (!a.ok()) return jixnum_none();
  if (year == 0) {
    call.report_once(JIXNUM_ERR_FATAL, kYear0, "There is no year 0: the year before 1 is -1.");
    return jixnum_none();
  }
  if (year == 1582 && month == 10 && day >= 5 && day <= 14) {
    call.report_once(JIXNUM_ERR_FATAL, kDays1582, "The days 5 to 14 October 1582 do not exist in the calendar.");
    return jixnum_none();
  }
  const bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
  const int64_t astro = year < 0 ? year + 1 : year;
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 ||
      day > kMonthDays[month - 1] + (month == 2 && leap(astro, gregorian) ? 1 : 0) || year < -4800 ||
      year > 1000000) {
    report(JIXNUM_ERR_FATAL, kBadDay, call.routine(), "The date %lld-%lld-%lld does not exist.",
           static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day));
    return jixnum_none();
  }
  const int64_t j = julian_day(day, month, astro, gregorian);
  if (j < 0) {
    call.report_once(JIXNUM_ERR_FATAL, kOutOfRange, "Dates before 1 January 4713 BC are not counted.");
    return jixnum_none();
  }
  return jixnum_int(j - kJdn1900);
}

jixnum_value date_from_days(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0);
  int32_t *out[3];
  for (int k = 0; k < 3; ++k) out[k] = static_cast<int32_t *>(a.array(1 + k, JIXNUM_T_LONG, 1, "a date part"));
  if (!a.ok()) return jixnum_none();
  if (n < -kJdn1900 || n > 365250000) {
    report(JIXNUM_ERR_FATAL, kOutOfRange, call.routine(), "The day number %lld lies outside the calendar.",
           static_cast<long long>(n));
    return jixnum_none();
  }
  const int64_t j = n + kJdn1900;
  int64_t f = j + 1401;
  if (j >= kJdnGregorian) f += (((4 * j + 274277) / 146097) * 3) / 4 - 38;
  const int64_t e = 4 * f + 3, g = (e % 1461) / 4, h = 5 * g + 2;
  const int64_t day = (h % 153) / 5 + 1, month = (h / 153 + 2) % 12 + 1;
  int64_t year = e / 1461 - 4716 + (14 - month) / 12;
  if (year <= 0) --year;
  *out[0] = static_cast<int32_t>(day);
  *out[1] = static_cast<int32_t>(month);
  *out[2] = static_cast<int32_t>(year);
  return jixnum_none();
}

// ---- constants and units ----

constexpr int64_t kBadName = 12111, kIncompatible = 12112, kIllegalUnit = 12114;

// Powers of m, kg, s, A, K, mol, cd.
using Dim = std::array<int, 7>;
constexpr Dim kNone{0, 0, 0, 0, 0, 0, 0};
constexpr Dim kLength{1, 0, 0, 0, 0, 0, 0}, kMass{0, 1, 0, 0, 0, 0, 0}, kTime{0, 0, 1, 0, 0, 0, 0};
constexpr Dim kCurrent{0, 0, 0, 1, 0, 0, 0}, kTemp{0, 0, 0, 0, 1, 0, 0}, kAmount{0, 0, 0, 0, 0, 1, 0};
constexpr Dim kLuminous{0, 0, 0, 0, 0, 0, 1};
constexpr Dim kEnergy{2, 1, -2, 0, 0, 0, 0}, kForce{1, 1, -2, 0, 0, 0, 0}, kPressure{-1, 1, -2, 0, 0, 0, 0};
constexpr Dim kPower{2, 1, -3, 0, 0, 0, 0}, kCharge{0, 0, 1, 1, 0, 0, 0}, kVoltage{2, 1, -3, -1, 0, 0, 0};
constexpr Dim kFrequency{0, 0, -1, 0, 0, 0, 0}, kVolume{3, 0, 0, 0, 0, 0, 0};

struct Named {
  const char *name;
  double value;  // in SI units
  Dim dim;
};

const Named kConstants[] = {
    {"AMU", GSL_CONST_MKSA_UNIFIED_ATOMIC_MASS, kMass},
    {"ATM", GSL_CONST_MKSA_STD_ATMOSPHERE, kPressure},
    {"AU", GSL_CONST_MKSA_ASTRONOMICAL_UNIT, kLength},
    {"Avogadro", GSL_CONST_NUM_AVOGADRO, {0, 0, 0, 0, 0, -1, 0}},
    {"BohrRadius", GSL_CONST_MKSA_BOHR_RADIUS, kLength},
    {"Boltzman", GSL_CONST_MKSA_BOLTZMANN, {2, 1, -2, 0, -1, 0, 0}},
    {"C", GSL_CONST_MKSA_SPEED_OF_LIGHT, {1, 0, -1, 0, 0, 0, 0}},
    {"SpeedLight", GSL_CONST_MKSA_SPEED_OF_LIGHT, {1, 0, -1, 0, 0, 0, 0}},
    {"Cal", GSL_CONST_MKSA_CALORIE, kEnergy},
    {"Charge", GSL_CONST_MKSA_ELECTRON_CHARGE, kCharge},
    {"E", M_E, kNone},
    {"ElectronMass", GSL_CONST_MKSA_MASS_ELECTRON, kMass},
    {"ElectronVolt", GSL_CONST_MKSA_ELECTRON_VOLT, kEnergy},
    {"Eps0", GSL_CONST_MKSA_VACUUM_PERMITTIVITY, {-3, -1, 4, 2, 0, 0, 0}},
    {"Euler", M_EULER, kNone},
    {"Faraday", GSL_CONST_MKSA_FARADAY, {0, 0, 1, 1, 0, -1, 0}},
    {"FineStructure", GSL_CONST_NUM_FINE_STRUCTURE, kNone},
    {"G", GSL_CONST_MKSA_GRAVITATIONAL_CONSTANT, {3, -1, -2, 0, 0, 0, 0}},
    {"Gas", GSL_CONST_MKSA_MOLAR_GAS, {2, 1, -2, 0, -1, -1, 0}},
    {"Gravity", GSL_CONST_MKSA_GRAV_ACCEL, {1, 0, -2, 0, 0, 0, 0}},
    {"StandardGravity", GSL_CONST_MKSA_GRAV_ACCEL, {1, 0, -2, 0, 0, 0, 0}},
    {"Hbar", GSL_CONST_MKSA_PLANCKS_CONSTANT_HBAR, {2, 1, -1, 0, 0, 0, 0}},
    {"LightYear", GSL_CONST_MKSA_LIGHT_YEAR, kLength},
    {"Mu0", GSL_CONST_MKSA_VACUUM_PERMEABILITY, {1, 1, -2, -2, 0, 0, 0}},
    {"NeutronMass", GSL_CONST_MKSA_MASS_NEUTRON, kMass},
    {"Parsec", GSL_CONST_MKSA_PARSEC, kLength},
    {"PerfectGasVolume", GSL_CONST_MKSA_STANDARD_GAS_VOLUME, {3, 0, 0, 0, 0, -1, 0}},
    {"Pi", M_PI, kNone},
    {"Planck", GSL_CONST_MKSA_PLANCKS_CONSTANT_H, {2, 1, -1, 0, 0, 0, 0}},
    {"ProtonMass", GSL_CONST_MKSA_MASS_PROTON, kMass},
    {"Rydberg", GSL_CONST_MKSA_RYDBERG, kEnergy},
    {"SolarMass", GSL_CONST_MKSA_SOLAR_MASS, kMass},
    {"StefanBoltzmann", GSL_CONST_MKSA_STEFAN_BOLTZMANN_CONSTANT, {0, 1, -3, 0, -4, 0, 0}},
};

// Unit words (letter case counts: m is metre, M is not a unit).
// clang-format off
const Named kUnits[] = {
    {"m", 1, kLength}, {"meter", 1, kLength}, {"metre", 1, kLength}, {"cm", 1e-2, kLength},
    {"mm", 1e-3, kLength}, {"km", 1e3, kLength}, {"um", GSL_CONST_MKSA_MICRON, kLength},
    {"micron", GSL_CONST_MKSA_MICRON, kLength}, {"nm", 1e-9, kLength},
    {"angstrom", GSL_CONST_MKSA_ANGSTROM, kLength}, {"in", GSL_CONST_MKSA_INCH, kLength},
    {"inch", GSL_CONST_MKSA_INCH, kLength}, {"ft", GSL_CONST_MKSA_FOOT, kLength},
    {"foot", GSL_CONST_MKSA_FOOT, kLength}, {"yd", GSL_CONST_MKSA_YARD, kLength},
    {"mile", GSL_CONST_MKSA_MILE, kLength}, {"au", GSL_CONST_MKSA_ASTRONOMICAL_UNIT, kLength},
    {"ly", GSL_CONST_MKSA_LIGHT_YEAR, kLength}, {"pc", GSL_CONST_MKSA_PARSEC, kLength},
    {"kg", 1, kMass}, {"g", 1e-3, kMass}, {"gram", 1e-3, kMass}, {"mg", 1e-6, kMass},
    {"lb", GSL_CONST_MKSA_POUND_MASS, kMass}, {"pound", GSL_CONST_MKSA_POUND_MASS, kMass},
    {"oz", GSL_CONST_MKSA_OUNCE_MASS, kMass}, {"tonne", GSL_CONST_MKSA_METRIC_TON, kMass},
    {"amu", GSL_CONST_MKSA_UNIFIED_ATOMIC_MASS, kMass}, {"s", 1, kTime}, {"sec", 1, kTime},
    {"second", 1, kTime}, {"ms", 1e-3, kTime}, {"min", GSL_CONST_MKSA_MINUTE, kTime},
    {"minute", GSL_CONST_MKSA_MINUTE, kTime}, {"h", GSL_CONST_MKSA_HOUR, kTime},
    {"hour", GSL_CONST_MKSA_HOUR, kTime}, {"day", GSL_CONST_MKSA_DAY, kTime},
    {"week", GSL_CONST_MKSA_WEEK, kTime}, {"year", 365.25 * GSL_CONST_MKSA_DAY, kTime},
    {"A", 1, kCurrent}, {"amp", 1, kCurrent}, {"ampere", 1, kCurrent}, {"K", 1, kTemp},
    {"kelvin", 1, kTemp}, {"mol", 1, kAmount}, {"mole", 1, kAmount}, {"cd", 1, kLuminous},
    {"N", 1, kForce}, {"newton", 1, kForce}, {"dyn", GSL_CONST_MKSA_DYNE, kForce},
    {"dyne", GSL_CONST_MKSA_DYNE, kForce}, {"lbf", GSL_CONST_MKSA_POUND_FORCE, kForce},
    {"J", 1, kEnergy}, {"joule", 1, kEnergy}, {"erg", GSL_CONST_MKSA_ERG, kEnergy},
    {"eV", GSL_CONST_MKSA_ELECTRON_VOLT, kEnergy}, {"cal", GSL_CONST_MKSA_CALORIE, kEnergy},
    {"kcal", 1e3 * GSL_CONST_MKSA_CALORIE, kEnergy}, {"W", 1, kPower}, {"watt", 1, kPower},
    {"Pa", 1, kPressure}, {"pascal", 1, kPressure}, {"bar", GSL_CONST_MKSA_BAR, kPressure},
    {"atm", GSL_CONST_MKSA_STD_ATMOSPHERE, kPressure}, {"torr", GSL_CONST_MKSA_TORR, kPressure},
    {"psi", GSL_CONST_MKSA_PSI, kPressure}, {"C", 1, kCharge}, {"coulomb", 1, kCharge},
    {"V", 1, kVoltage}, {"volt", 1, kVoltage}, {"ohm", 1, {2, 1, -3, -2, 0, 0, 0}},
    {"F", 1, {-2, -1, 4, 2, 0, 0, 0}}, {"farad", 1, {-2, -1, 4, 2, 0, 0, 0}},
    {"H", 1, {2, 1, -2, -2, 0, 0, 0}}, {"henry", 1, {2, 1, -2, -2, 0, 0, 0}},
    {"T", 1, {0, 1, -2, -1, 0, 0, 0}}, {"tesla", 1, {0, 1, -2, -1, 0, 0, 0}},
    {"Wb", 1, {2, 1, -2, -1, 0, 0, 0}}, {"Hz", 1, kFrequency}, {"hertz", 1, kFrequency},
    {"L", GSL_CONST_MKSA_LITER, kVolume}, {"liter", GSL_CONST_MKSA_LITER, kVolume},
    {"litre", GSL_CONST_MKSA_LITER, kVolume},
};
// clang-format on

bool same_name(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// Parses a unit into its factor to SI and its dimension; false on an
// unknown word or bad syntax.
bool parse_unit(const char *text, double &factor, Dim &dim) {
  factor = 1, dim = kNone;
  std::string s;
  for (const char *p = text; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) s += *p;
  if (s.empty()) return true;
  size_t i = 0;
  int sign = 1;
  while (true) {
    const size_t start = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i == start) return false;
    const std::string word = s.substr(start, i - start);
    const Named *unit = nullptr;
    for (const Named &u : kUnits)
      if (word == u.name) unit = &u;
    if (!unit) return false;
    int power = 1;
    if (i < s.size() && s[i] == '^') {
      ++i;
      const size_t ps = i;
      if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
      const size_t ds = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i == ds || i - ds > 2) return false;
      power = std::stoi(s.substr(ps, i - ps));
    }
    power *= sign;
    factor *= std::pow(unit->value, power);
    for (int k = 0; k < 7; ++k) dim[static_cast<size_t>(k)] += power * unit->dim[static_cast<size_t>(k)];
    if (i == s.size()) return true;
    if (s[i] != '*' && s[i] != '/') return false;
    sign = s[i] == '/' ? -1 : 1;
    ++i;
  }
}

template <class R> jixnum_value constant(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const char *name = a.text(0);
  const jixnum_word *uw = a.ok() ? a.word(1) : nullptr;
  const char *unit = nullptr;
  if (uw) {
    if (uw->kind == JIXNUM_TXT)
      unit = uw->v.s;
    else if (!(uw->kind == JIXNUM_PTR && uw->v.p == nullptr))
      a.fail(kMajorViolation, "The unit must be a text or none.");
  }
  if (!a.ok()) return jixnum_none();
  const Named *c = nullptr;
  for (const Named &k : kConstants)
    if (same_name(name, k.name)) c = &k;
  if (!c) {
    report(JIXNUM_ERR_FATAL, kBadName, call.routine(), "\"%s\" is not the name of a known constant.", name);
    return jixnum_none();
  }
  double value = c->value;
  if (unit && *unit) {
    double factor;
    Dim dim;
    if (!parse_unit(unit, factor, dim)) {
      report(JIXNUM_ERR_FATAL, kIllegalUnit, call.routine(), "\"%s\" is not a unit.", unit);
      return jixnum_none();
    }
    if (dim != c->dim) {
      report(JIXNUM_ERR_FATAL, kIncompatible, call.routine(), "The unit \"%s\" does not measure the constant %s.",
             unit, c->name);
      return jixnum_none();
    }
    value /= factor;
  }
  if constexpr (std::is_same_v<R, float>)
    return jixnum_flt(static_cast<float>(value));
  else
    return jixnum_dbl(value);
}

// ---- machine constants ----

template <class R> jixnum_value machine_real(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  const int64_t i = a.integer(0);
  if (a.ok() && (i < 1 || i > 8))
    a.fail(kInvalidOptionValue, "The code %lld must lie in 1 to 8.", static_cast<long long>(i));
  if (!a.ok()) return jixnum_none();
  using L = std::numeric_limits<R>;
  const R values[8] = {
      L::min(),       L::max(),      L::epsilon() / 2, L::epsilon(), static_cast<R>(std::log10(2.0)),
      L::quiet_NaN(), L::infinity(), -L::infinity()};
  if constexpr (std::is_same_v<R, float>)
    return jixnum_flt(values[i - 1]);
  else
    return jixnum_dbl(values[i - 1]);
}

jixnum_value machine_integer(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  const int64_t i = a.integer(0);
  if (a.ok() && (i < 0 || i > 12))
    a.fail(kInvalidOptionValue, "The code %lld must lie in 0 to 12.", static_cast<long long>(i));
  if (!a.ok()) return jixnum_none();
  const int64_t values[13] = {
      8,           2,           31,           INT32_MAX,   63,         INT64_MAX, FLT_RADIX, FLT_MANT_DIG,
      FLT_MIN_EXP, FLT_MAX_EXP, DBL_MANT_DIG, DBL_MIN_EXP, DBL_MAX_EXP};
  return jixnum_int(values[i]);
}

// ---- norms ----

template <class R> jixnum_value norm(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (a.ok() && (n < 1 || n > 0x7fffffff))
    a.fail(kInvalidOptionValue, "N = %lld must be positive.", static_cast<long long>(n));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "x"));
  const R *y = nullptr;
  int32_t *index = nullptr;
  int kind = 2;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10323: kind = 1; break;
      case 10324:
        kind = 0;
        index = option_array<int32_t>(a, 1, "the index", JIXNUM_T_LONG);
        break;
      case 10325: y = option_array<R>(a, n, "y"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<R> diff;
  if (y) {
    diff.resize(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) diff[static_cast<size_t>(k)] = x[k] - y[k];
    x = diff.data();
  }
  const int ni = static_cast<int>(n);
  double v = 0;
  size_t imax = 0;
  if constexpr (std::is_same_v<R, float>) {
    imax = cblas_isamax(ni, x, 1);
    v = kind == 2 ? cblas_snrm2(ni, x, 1) : kind == 1 ? cblas_sasum(ni, x, 1) : std::fabs(x[imax]);
  } else {
    imax = cblas_idamax(ni, x, 1);
    v = kind == 2 ? cblas_dnrm2(ni, x, 1) : kind == 1 ? cblas_dasum(ni, x, 1) : std::fabs(x[imax]);
  }
  if (index) *index = static_cast<int32_t>(imax);
  if constexpr (std::is_same_v<R, float>)
    return jixnum_flt(static_cast<float>(v));
  else
    return jixnum_dbl(v);
}

}  // namespace

extern "C" jixnum_value imsl_20313(const jixnum_list *l) { return days_from_date(l, "imsl_20313"); }
extern "C" jixnum_value imsl_20312(const jixnum_list *l) { return date_from_days(l, "imsl_20312"); }
extern "C" jixnum_value imsl_20310(const jixnum_list *l) { return constant<float>(l, "imsl_20310"); }
extern "C" jixnum_value imsl_20311(const jixnum_list *l) { return constant<double>(l, "imsl_20311"); }
extern "C" jixnum_value imsl_20308(const jixnum_list *l) { return machine_real<float>(l, "imsl_20308"); }
extern "C" jixnum_value imsl_20309(const jixnum_list *l) { return machine_real<double>(l, "imsl_20309"); }
extern "C" jixnum_value imsl_20307(const jixnum_list *l) { return machine_integer(l, "imsl_20307"); }
extern "C" jixnum_value imsl_20315(const jixnum_list *l) { return norm<float>(l, "imsl_20315"); }
extern "C" jixnum_value imsl_20316(const jixnum_list *l) { return norm<double>(l, "imsl_20316"); }
