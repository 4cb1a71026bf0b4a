// Time conversions of the GUI layer: file times (100-nanosecond intervals
// since 1601-01-01) to seconds since 1970, and seconds since 1970 to
// calendar fields.
#pragma once

#include <cstdint>
#include <ctime>

extern "C" {

// (file_time - 116444736000000000) / 10000000, truncated toward zero.
std::int64_t JIX_WinFileTimeToUnix(std::int64_t file_time);
// The calendar fields of seconds (UTC when utc is set, else local time) in
// out, with the day of the year and the daylight flag; out, or null when
// the time cannot be converted.
struct tm *JIX_WinUnixToTm(std::int64_t seconds, int utc, struct tm *out);

}  // extern "C"
