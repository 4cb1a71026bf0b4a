/*
 * Checks the conversion between calendar dates and Julian day numbers, and the calendar codes of
 * formatted output and input that rest on it. Output tests run a format over a Julian date in a
 * double and compare the record. Input tests serve one line of text through a callback, read it
 * into a double and convert that back to calendar fields. A raised error arrives as
 * jix::MessageUnwind, and its code is then read from the shared error state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/formats/format.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/call.hpp"

namespace {

using jixtest::scalar;

// The hour defaults to 12 because Julian days begin at noon: date(2000, 1, 1) is then the whole
// number 2451545.
JIX_CALENDAR_DATE date(int y, int mo, int d, int h = 12, int mi = 0, double s = 0) {
  return JIX_CALENDAR_DATE{y, mo, d, h, mi, s};
}

// Gives the first record, or an empty string when the format produced none.
std::string out(const char *format, double jd) {
  JIX_VARIABLE v = scalar(JIX_TYP_DOUBLE, jd);
  JIX_VPTR values[] = {&v};
  auto records = jix::format_to_records(format, values, 1);
  return records.empty() ? "" : records[0];
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and declare their dates
// themselves.
int code_of(void (*f)()) {
  try {
    f();
  } catch (const jix::MessageUnwind &) {
    return jix::error_state_code();
  }
  return 0;
}

TEST(Calendar, JulianRoundTrip) {
  JIX_CALENDAR_DATE d = date(2000, 1, 1);
  double jd = JIX_JulianFromCalendar(&d);
  EXPECT_NEAR(jd, 2451545.0, 1e-6);
  EXPECT_GE(jd, 2451545.0);  // the nudge never falls short
  JIX_CALENDAR_DATE back{};
  JIX_CalendarFromJulian(jd, &back);
  EXPECT_EQ(back.year, 2000);
  EXPECT_EQ(back.month, 1);
  EXPECT_EQ(back.day, 1);
  EXPECT_EQ(back.hour, 12);
  EXPECT_EQ(back.minute, 0);
  // A small excess is accepted but no shortfall: a value just below noon would come back as
  // 11:59:59.
  EXPECT_LT(back.second, 1e-3);
  // Times of day survive truncation.
  const JIX_CALENDAR_DATE cases[] = {date(1999, 12, 31, 23, 59, 59), date(2024, 2, 29, 0, 30),
                                     date(1, 3, 1, 6, 7, 8), date(-44, 3, 15, 11, 0)};
  for (const JIX_CALENDAR_DATE &c : cases) {
    JIX_CalendarFromJulian(JIX_JulianFromCalendar(&c), &back);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.hour, c.hour);
    EXPECT_EQ(back.minute, c.minute);
    // The cast drops the fraction, so 59.0001 still counts as 59 while 58.9999 would fail as 58.
    EXPECT_EQ(static_cast<int>(back.second), static_cast<int>(c.second));
  }
}

TEST(Calendar, GregorianGapYearZeroAndWeekdays) {
  // In the Gregorian reform 4 October 1582 was followed by 15 October, so these dates are one day
  // apart.
  JIX_CALENDAR_DATE a = date(1582, 10, 4), b = date(1582, 10, 15);
  EXPECT_NEAR(JIX_JulianFromCalendar(&b) - JIX_JulianFromCalendar(&a), 1.0, 1e-6);
  // There is no year 0: the day after 31 December of year -1 is 1 January of year 1.
  JIX_CALENDAR_DATE bc = date(-1, 12, 31), ad = date(1, 1, 1), zero = date(0, 1, 1);
  EXPECT_NEAR(JIX_JulianFromCalendar(&ad) - JIX_JulianFromCalendar(&bc), 1.0, 1e-6);
  EXPECT_NEAR(JIX_JulianFromCalendar(&zero), JIX_JulianFromCalendar(&ad), 1e-6);  // printed, taken as year 1
  // The message for year 0 does not unwind, so its code is read straight from the error state.
  EXPECT_EQ(jix::error_state_code(), JIX_M_CAL_NOJULYR0);
  JIX_CALENDAR_DATE sat = date(2000, 1, 1), sun = date(1970, 1, 4);
  // Weekdays count from Sunday as 0 to Saturday as 6.
  EXPECT_EQ(JIX_CalendarDayOfWeek(&sat), 6);
  EXPECT_EQ(JIX_CalendarDayOfWeek(&sun), 0);
}

TEST(Calendar, OutOfRange) {
  EXPECT_EQ(code_of([] {
              JIX_CALENDAR_DATE d = date(-4717, 1, 1);
              JIX_JulianFromCalendar(&d);
            }),
            JIX_M_BADARGVAL);
  EXPECT_EQ(code_of([] {
              JIX_CALENDAR_DATE d{};
              // Comparisons with NaN are false, so a check written as "below the minimum" alone
              // would let it through.
              JIX_CalendarFromJulian(NAN, &d);
            }),
            JIX_M_BADARGVAL);
  EXPECT_EQ(code_of([] {
              JIX_CALENDAR_DATE d{};
              JIX_CalendarFromJulian(-2000, &d);
            }),
            JIX_M_BADARGVAL);
}

TEST(CalendarFormat, OutputFields) {
  // Half past midnight separates the hour codes: ChI counts in twelves and gives 12, while CHI
  // gives " 0", which with the minutes "30" makes " 030".
  JIX_CALENDAR_DATE half = date(2000, 1, 1, 0, 30);
  double jd_half = JIX_JulianFromCalendar(&half);
  // 4 July 2021 is a Sunday, and the time 15:05:09.25 tells CSI, " 9", from CSF, " 9.25".
  JIX_CALENDAR_DATE pm = date(2021, 7, 4, 15, 5, 9.25);
  double jd_pm = JIX_JulianFromCalendar(&pm);
  struct Case {
    const char *format;
    double jd;
    const char *want;
  };
  const Case cases[] = {
      {"(C())", 2451545.0, "Sat Jan 01 12:00:00 2000"},
      {"(C(ChI, CApA))", jd_half, "12Am"},
      {"(C(CHI, CMI))", jd_half, " 030"},
      {"(C(CMOA, X, CmoA, X, CMoA0))", jd_pm, "JUL jul July"},
      {"(C(CDWA, CdwA-7, 'x'))", jd_pm, "SUNsunday x"},
      {"(C(CYI2, '-', CMOI.2, '-', CDI.2))", jd_pm, "21-07-04"},
      {"(C(CHI.2, ':', CMI.2, ':', CSF))", jd_pm, "15:05: 9.25"},
      {"(C(CAPA, CapA, CSI))", jd_pm, "PMpm 9"},
      {"(C(CYI6))", jd_pm, "  2021"},
      {"('<', C(CYI), '>')", jd_pm, "<2021>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(out(c.format, c.jd), c.want);
  }
  double two[] = {2451545.0, 2451546.0};
  jixtest::ArrayValue a(JIX_TYP_DOUBLE, two, 2, sizeof(double));
  JIX_VPTR values[] = {a.var()};
  // The repeat count covers two values in one record. The X after the second day leaves no blank,
  // since nothing is written behind it.
  auto records = jix::format_to_records("(2C(CDI.2, X))", values, 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "01 02");
}

TEST(CalendarFormat, CustomNames) {
  auto months = jixtest::strings(
      {"Jan.", "Feb.", "Mar.", "Apr.", "May", "Jun.", "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."});
  jixtest::ArrayValue m(JIX_TYP_STRING, months.data(), 12, sizeof(JIX_STRING));
  JIX_VARIABLE v = scalar(JIX_TYP_DOUBLE, 2451545.0);
  JIX_VPTR values[] = {&v};
  // Supplied names are printed in their own case, although the codes ask for upper and lower case.
  // Width 4 holds "Jan." and the default width 3 cuts it to "Jan".
  auto records = jix::format_to_records("(C(CMOA4, CmoA))", values, 1, m.var());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "Jan.Jan");
}

// Holds the one input line of a test and whether it has been handed out.
struct Feed {
  std::string line;
  bool given = false;
};
// Serves the line on the first request. A second request raises an error, so a format that asks
// for more input than expected ends the test instead of reading the same line again.
void feed(void *ctx, JIX_IO_BUFFER *line, JIX_MEMINT) {
  auto *f = static_cast<Feed *>(ctx);
  if (f->given) JIX_Message(JIX_M_GENERIC, MSG_IO_LONGJMP, "end of test input");
  f->given = true;
  if (line->size < static_cast<JIX_MEMINT>(f->line.size()) + 1)
    JIX_IOBufGrow(line, static_cast<JIX_MEMINT>(f->line.size()) + 1, 1, nullptr, "test input", MSG_LONGJMP, nullptr);
  std::memcpy(line->base, f->line.data(), f->line.size());
  line->length = static_cast<JIX_MEMINT>(f->line.size());
  // Set after the possible growth, which may move the buffer and with it base.
  line->cursor = line->base;
}

// Reads one Julian date from text; the error code (0 when it reads).
int read_date(const char *format, const char *text, JIX_CALENDAR_DATE *got) {
  Feed f{text};
  jix::FormatTransfer t;
  t.ctx = &f;
  t.get_record = feed;
  JIX_VARIABLE v = scalar(JIX_TYP_DOUBLE, 0.0);
  JIX_VPTR values[] = {&v};
  try {
    jix::format_read(format, values, 1, t);
  } catch (const jix::MessageUnwind &) {
    return jix::error_state_code();
  }
  // Reached on success only, so after an error got still holds the date of an earlier read.
  JIX_CalendarFromJulian(v.value.d, got);
  return 0;
}

TEST(CalendarFormat, Input) {
  JIX_CALENDAR_DATE d{};
  // Parts the format does not name take defaults; with no time codes the hour is 12.
  ASSERT_EQ(read_date("(C(CMOA, X, CDI, X, CYI))", "feb 29 2000", &d), 0);
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.hour, 12);
  EXPECT_EQ(read_date("(C(CMOA, X, CDI, X, CYI))", "Fbx 29 2000", &d), JIX_M_FMT_DATAMIS);
  // 3 PM is 3 + 12 = 15. With CHI, "1200AM" below stays at 12, while ChI turns 12 AM into hour 0.
  ASSERT_EQ(read_date("(C(CHI, CMI, CAPA))", "0300PM", &d), 0);
  EXPECT_EQ(d.hour, 15);
  ASSERT_EQ(read_date("(C(CHI, CMI, CAPA))", "1200AM", &d), 0);
  EXPECT_EQ(d.hour, 12);
  ASSERT_EQ(read_date("(C(ChI, CMI, CAPA))", "1200PM", &d), 0);
  EXPECT_EQ(d.hour, 12);  // 12 PM is noon
  ASSERT_EQ(read_date("(C(ChI, CMI, CAPA))", "1230AM", &d), 0);
  EXPECT_EQ(d.hour, 0);
  EXPECT_EQ(d.minute, 30);
  EXPECT_EQ(read_date("(C(CDI))", "32", &d), JIX_M_FMT_DATAMIS);
  // Year 0 is refused on input, unlike in JIX_JulianFromCalendar, which reports it and goes on
  // with year 1.
  EXPECT_EQ(read_date("(C(CYI))", "0000", &d), JIX_M_FMT_DATAMIS);
  // The month field uses up the single character, so the line ends before the day field has
  // anything to read.
  EXPECT_EQ(read_date("(C(CMOI, CDI))", "1", &d), JIX_M_FMT_EOR);
  ASSERT_EQ(read_date("(C())", "Sat Jan 01 12:00:00 2000", &d), 0);
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.day, 1);
  // Width 0 reads free-form fields, here ended by a comma or blanks, and the seconds accept a D
  // exponent.
  ASSERT_EQ(read_date("(C(CYI0, CMOI0, CDI0, CSF0))", "1999, 12 31 7.5D0", &d), 0);
  EXPECT_EQ(d.year, 1999);
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.hour, 12);
  EXPECT_NEAR(d.second, 7.5, 1e-3);
}

}  // namespace
