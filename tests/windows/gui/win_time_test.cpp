// File times to seconds since 1970, and seconds to calendar fields over the
// whole 64-bit range (dates after 2038 included).
#include <gtest/gtest.h>

#include <cstdlib>

#include "windows/gui/win_time.hpp"

namespace {

TEST(WinTime, FileTimesCountFrom1601InTenthsOfMicroseconds) {
  struct Case {
    std::int64_t file_time, seconds;
  } cases[] = {
      {116444736000000000LL, 0},  {116444736010000000LL, 1}, {116444736019999999LL, 1},
      {116444735990000000LL, -1}, {116444735995000000LL, 0}, {0, -11644473600LL},
  };
  for (const Case &c : cases) EXPECT_EQ(JIX_WinFileTimeToUnix(c.file_time), c.seconds) << c.file_time;
}

TEST(WinTime, SecondsBecomeCalendarFields) {
  struct Case {
    std::int64_t seconds;
    int year, month, day, hour, minute, second, weekday, yearday;
  } cases[] = {
      {0, 70, 0, 1, 0, 0, 0, 4, 0},
      // Past the 32-bit limit of 2038-01-19 03:14:07.
      {2147483648LL, 138, 0, 19, 3, 14, 8, 2, 18},
      // 2040-02-29 12:34:56, a Wednesday, day 59 of a leap year.
      {2214131696LL, 140, 1, 29, 12, 34, 56, 3, 59},
  };
  for (const Case &c : cases) {
    struct tm t {};
    ASSERT_EQ(JIX_WinUnixToTm(c.seconds, 1, &t), &t) << c.seconds;
    EXPECT_EQ(t.tm_year, c.year) << c.seconds;
    EXPECT_EQ(t.tm_mon, c.month) << c.seconds;
    EXPECT_EQ(t.tm_mday, c.day) << c.seconds;
    EXPECT_EQ(t.tm_hour, c.hour) << c.seconds;
    EXPECT_EQ(t.tm_min, c.minute) << c.seconds;
    EXPECT_EQ(t.tm_sec, c.second) << c.seconds;
    EXPECT_EQ(t.tm_wday, c.weekday) << c.seconds;
    EXPECT_EQ(t.tm_yday, c.yearday) << c.seconds;
    EXPECT_EQ(t.tm_isdst, 0) << c.seconds;
  }
  // Local time with the daylight flag of the zone.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct tm summer {};
  ASSERT_NE(JIX_WinUnixToTm(2224627200LL, 0, &summer), nullptr);  // 2040-06-30 00:00 UTC
  EXPECT_EQ(summer.tm_hour, 2);
  EXPECT_EQ(summer.tm_isdst, 1);
  EXPECT_EQ(JIX_WinUnixToTm(0, 1, nullptr), nullptr);
}

}  // namespace
