// Time conversions of the GUI layer (win_time.hpp).
#include "windows/gui/win_time.hpp"

namespace {
constexpr std::int64_t kFileTimeAt1970 = 116444736000000000LL;
constexpr std::int64_t kFileTicksPerSecond = 10000000LL;
}  // namespace

extern "C" {

std::int64_t JIX_WinFileTimeToUnix(std::int64_t file_time) {
  return (file_time - kFileTimeAt1970) / kFileTicksPerSecond;
}

struct tm *JIX_WinUnixToTm(std::int64_t seconds, int utc, struct tm *out) {
  if (!out) return nullptr;
  // The whole 64-bit range of seconds: dates after 2038 come out right.
  const std::time_t t = static_cast<std::time_t>(seconds);
  static_assert(sizeof(std::time_t) >= 8, "64-bit seconds");
  return utc ? gmtime_r(&t, out) : localtime_r(&t, out);
}

}  // extern "C"
