// The utilities of the mathematics library against oracle/util_oracle.py
// (datetime, the Julian-day formula, scipy.constants, numpy.finfo/iinfo,
// numpy.linalg.norm): day numbers both ways with round trips over 1583-2400
// and across 1582, the refused dates, constants with and without units and
// their errors, every machine value, and the norms; and the data sets that
// the statistics library does not hold.
#include "numlib_support.hpp"

namespace {

#include "oracle/util_oracle_table.inc"

using numtest::List;
using namespace numtest::words;

class Utilities : public numtest::NumlibTest {};

// Sends the date in the order day, month, year and reads the integer result without checking its
// kind. For a refused date the value means nothing, so those tests look at the reports instead.
int64_t days(int64_t d, int64_t m, int64_t y) {
  List l;
  l.fixed(I(d)).fixed(I(m)).fixed(I(y));
  return numtest::call(imsl_20313, l).v.i;
}

// The three outputs come back through one-element vectors filled with -1, so an output the export
// leaves unwritten cannot pass for a real day or month.
std::vector<int32_t> date(int64_t n) {
  std::vector<int32_t> d(1, -1), m(1, -1), y(1, -1);
  List l;
  l.fixed(I(n)).fixed(ptr(d)).fixed(ptr(m)).fixed(ptr(y));
  numtest::call(imsl_20312, l);
  return {d[0], m[0], y[0]};
}

TEST_F(Utilities, DayNumbersAgreeWithTheCalendars) {
  // A table row holds year, month, day and day number, while the exports take the day first; hence
  // the reversed indices here and in the expected vector below.
  for (const auto &r : kDates) {
    const std::string label = std::to_string(r[0]) + "-" + std::to_string(r[1]) + "-" + std::to_string(r[2]);
    EXPECT_EQ(days(r[2], r[1], r[0]), r[3]) << label;
    EXPECT_EQ(date(r[3]), std::vector<int32_t>(
                              {static_cast<int32_t>(r[2]), static_cast<int32_t>(r[1]), static_cast<int32_t>(r[0])}))
        << label;
  }
  EXPECT_TRUE(numtest::reports().empty());
  // every day of 1583-2400 and of the Julian years around the change
  for (const auto &span : {std::pair<int64_t, int64_t>{days(1, 1, 1583), days(31, 12, 2400)},
                           std::pair<int64_t, int64_t>{days(1, 1, 1500), days(31, 12, 1582)}}) {
    // The bounds come from days() itself, so this loop proves only that the two directions invert
    // each other; the table above ties them to the true calendar.
    for (int64_t n = span.first; n <= span.second; ++n) {
      const std::vector<int32_t> d = date(n);
      // ASSERT leaves the test at the first mismatch. The first span alone has nearly 300,000
      // days, and one shifted formula would otherwise print a failure for each.
      ASSERT_EQ(days(d[0], d[1], d[2]), n) << n;
    }
  }
  // the day after 4 October 1582 is 15 October
  EXPECT_EQ(days(15, 10, 1582) - days(4, 10, 1582), 1);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Utilities, ImpossibleDatesAreRefused) {
  // The two dates of October 1582 are the first and last of the ten that the calendar change
  // skipped. 1900 divides by 100 but not by 400, so it has no 29 February.
  const struct {
    int64_t d, m, y, code;
  } cases[] = {
      {1, 1, 0, 12001},     {5, 10, 1582, 12006}, {14, 10, 1582, 12006}, {29, 2, 1900, 12004},
      {31, 4, 2000, 12004}, {1, 13, 2000, 12004}, {0, 1, 2000, 12004},   {1, 1, -4714, 12009},
  };
  for (const auto &c : cases) {
    // Reports pile up across calls, so the list is emptied first; a size of one then proves that
    // this call reported, and reported once.
    numtest::reports().clear();
    days(c.d, c.m, c.y);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.y << "-" << c.m << "-" << c.d;
  }
  // 29 February 1500 exists in the Julian calendar, not 1700's in the Gregorian
  numtest::reports().clear();
  days(29, 2, 1500);
  EXPECT_TRUE(numtest::reports().empty());
  // The list was just seen to be empty, so the single report counted next belongs to this call.
  days(29, 2, 1700);
  EXPECT_EQ(numtest::reports().size(), 1u);
}

// A null unit still takes up its fixed position, as a null pointer word of undefined type. The
// result is read by the kind the export returned, not by the precision asked for, and a float is
// widened to double.
double constant(const char *name, const char *unit, bool single = false) {
  List l;
  l.fixed(jixnum_txt(name)).fixed(unit ? jixnum_txt(unit) : jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0));
  const jixnum_value v = numtest::call(single ? imsl_20310 : imsl_20311, l);
  return v.kind == JIXNUM_FLT ? v.v.f : v.v.d;
}

TEST_F(Utilities, ConstantsAgreeWithScipy) {
  for (const auto &c : kConstants) {
    const char *unit = *c.unit ? c.unit : nullptr;
    // The bound is relative, with fabs keeping it positive for a negative constant. The table's
    // own tolerance counts only where it is wider than the floor of 1e-15, or 1e-7 in single
    // precision.
    EXPECT_NEAR(constant(c.name, unit), c.value, std::max(c.tol, 1e-15) * std::fabs(c.value))
        << c.name << " " << c.unit;
    EXPECT_NEAR(constant(c.name, unit, true), c.value, std::max(c.tol, 1e-7) * std::fabs(c.value))
        << c.name << " " << c.unit << " (single)";
  }
  // The streamed message is evaluated only when the check fails, so element 0 is read only if the
  // list has one.
  EXPECT_TRUE(numtest::reports().empty()) << numtest::reports()[0].text;
  // letter case of names is ignored; an empty unit is none; spaces are ignored
  EXPECT_EQ(constant("speedlight", nullptr), constant("C", nullptr));
  EXPECT_EQ(constant("Gravity", ""), constant("Gravity", "m/s^2"));
  EXPECT_EQ(constant("Gravity", " m / s ^ 2 "), constant("Gravity", "m/s^2"));
  // Each slash divides by just the factor after it: m^3/kg/s^2 means m^3 divided by kg and then by
  // s^2, the same as the negative powers.
  EXPECT_EQ(constant("G", "m^3/kg/s^2"), constant("G", "m^3*kg^-1*s^-2"));
}

TEST_F(Utilities, ConstantErrors) {
  // Three groups: names that are not known (12111), units that parse but do not fit the constant
  // (12112), and units that cannot be read (12114). The last case shows that letter case counts in
  // units, although it is ignored in names.
  const struct {
    const char *name, *unit;
    int64_t code;
  } cases[] = {
      {"Plank", nullptr, 12111}, {"", nullptr, 12111}, {"C", "m/s^2", 12112},
      {"Pi", "m", 12112},        {"ATM", "J", 12112},  {"C", "furlong/s", 12114},
      {"C", "m//s", 12114},      {"C", "m/s^", 12114}, {"C", "M/s", 12114},
  };
  for (const auto &c : cases) {
    numtest::reports().clear();
    constant(c.name, c.unit);
    ASSERT_EQ(numtest::reports().size(), 1u) << c.name << " " << (c.unit ? c.unit : "");
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
    EXPECT_EQ(numtest::reports()[0].code, c.code) << c.name << " " << (c.unit ? c.unit : "");
  }
}

TEST_F(Utilities, MachineValuesAgreeWithNumpy) {
  for (int i = 1; i <= 8; ++i) {
    List f, d;
    f.fixed(I(i));
    d.fixed(I(i));
    const jixnum_value vf = numtest::call(imsl_20308, f), vd = numtest::call(imsl_20309, d);
    ASSERT_EQ(vf.kind, JIXNUM_FLT);
    ASSERT_EQ(vd.kind, JIXNUM_DBL);
    // Selectors count from 1 and the tables from 0. Values 1 to 5 are finite and must match
    // exactly, without a tolerance.
    if (i <= 5) {
      EXPECT_EQ(static_cast<double>(vf.v.f), kMachineFloat[i - 1]) << i;
      EXPECT_EQ(vd.v.d, kMachineDouble[i - 1]) << i;
    } else if (i == 6) {
      // A NaN compares unequal even to itself, so it needs isnan rather than EXPECT_EQ.
      EXPECT_TRUE(std::isnan(vf.v.f) && std::isnan(vd.v.d));
    } else {
      EXPECT_EQ(vd.v.d, i == 7 ? numtest::kInf : -numtest::kInf);
      EXPECT_EQ(static_cast<double>(vf.v.f), vd.v.d);
    }
  }
  // Unlike the floating-point selectors, these start at 0, so the selector indexes the table
  // directly.
  for (int i = 0; i <= 12; ++i) {
    List l;
    l.fixed(I(i));
    EXPECT_EQ(numtest::call(imsl_20307, l).v.i, kMachineIntegers[i]) << i;
  }
  EXPECT_TRUE(numtest::reports().empty());
  for (auto fn : {imsl_20307, imsl_20308}) {
    numtest::reports().clear();
    List l;
    // One step outside each range: 13 follows the last integer selector, 0 precedes the first
    // floating-point one.
    l.fixed(I(fn == imsl_20307 ? 13 : 0));
    numtest::call(fn, l);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].code, 109);
  }
}

TEST_F(Utilities, NormsAgreeWithNumpy) {
  // In kNorms, entries 0 to 2 are the norms and 4 to 6 the distances; 3 and 7 hold the expected
  // index of the largest element, stored as numbers and so cast to int.
  const struct {
    const char *label;
    std::vector<int64_t> switches;  // 10323, 10324 in list order
    bool distance;
    double want;
    int index;  // -1: no index asked
  } cases[] = {
      {"2-norm", {}, false, kNorms[0], -1},
      {"1-norm", {10323}, false, kNorms[1], -1},
      {"infinity norm", {10324}, false, kNorms[2], static_cast<int>(kNorms[3])},
      {"2-distance", {}, true, kNorms[4], -1},
      {"1-distance", {10323}, true, kNorms[5], -1},
      {"infinity distance", {10324}, true, kNorms[6], static_cast<int>(kNorms[7])},
      // the last switch decides; the index is still written
      {"10324 then 10323", {10324, 10323}, false, kNorms[1], static_cast<int>(kNorms[3])},
  };
  for (const auto &c : cases) {
    for (bool single : {false, true}) {
      auto xd = vec<double>(kNormX), yd = vec<double>(kNormY);
      auto xf = vec<float>(kNormX), yf = vec<float>(kNormY);
      // The start value -1 equals the expected value of the cases that ask for no index, so the
      // check below also shows that nothing was written there.
      std::vector<int32_t> index(1, -1);
      List l;
      l.fixed(I(7)).fixed(single ? ptr(xf) : ptr(xd));
      for (int64_t s : c.switches) {
        l.opt(I(s));
        // The index pointer is the argument of 10324 and has to follow it directly; 10323 takes
        // none. The last case thus sends 10324, pointer, 10323.
        if (s == 10324) l.opt(ptr(index));
      }
      if (c.distance) l.opt(I(10325)).opt(single ? ptr(yf) : ptr(yd));
      const jixnum_value v = numtest::call(single ? imsl_20315 : imsl_20316, l);
      // The kind must be right before a field of the value is read, so a mismatch stops the test
      // here.
      ASSERT_EQ(v.kind, single ? JIXNUM_FLT : JIXNUM_DBL) << c.label;
      const double got = single ? v.v.f : v.v.d;
      EXPECT_NEAR(got, c.want, (single ? 1e-6 : 1e-14) * c.want) << c.label;
      EXPECT_EQ(index[0], c.index) << c.label;
    }
  }
  EXPECT_TRUE(numtest::reports().empty());
  std::vector<double> x(3);
  List l;
  // Only the length is wrong: the pointer leads to three real elements, so the error can come from
  // nothing else.
  l.fixed(I(0)).fixed(ptr(x));
  numtest::call(imsl_20316, l);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 109);
}

TEST_F(Utilities, DataSetsAreNotAvailable) {
  for (auto fn : {imsls_20110, imsls_20111}) {
    // The refusal does not depend on the number asked for: two positive ones and 0 give the same
    // error.
    for (int64_t n : {1, 7, 0}) {
      numtest::reports().clear();
      std::vector<double> out(10);
      List l;
      l.fixed(I(n)).opt(I(14280)).opt(ptr(out));
      numtest::call(fn, l);
      ASSERT_EQ(numtest::reports().size(), 1u);
      EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
      EXPECT_EQ(numtest::reports()[0].code, 12009);
      EXPECT_NE(numtest::reports()[0].text.find("built-in data sets are not available"), std::string::npos);
    }
  }
}

}  // namespace
