// FORMAT= strings: the input's first line is the format, the rest is the
// text that formatted input reads. The format goes to STRING and PRINT with
// values of every kind and to READS into variables of several types; a bad
// format must end in its message. The text is also read in free format.
#include "fuzz_common.hpp"

namespace {

const char *const kStatements[] = {
    "s = STRING(FORMAT=fuzz_f, 42, -3.25, 'Text', 200b, -123456789012LL, COMPLEX(1.5, -2), 2451545.75d)",
    "s = STRING(FORMAT=fuzz_f, INDGEN(7))",
    "s = STRING(FORMAT=fuzz_f, [1d300, -0d, !VALUES.F_NAN, !VALUES.D_INFINITY], 'abc')",
    "s = STRING(FORMAT=fuzz_f, 65535u, 4294967295ul, 18446744073709551615ull, ['a', 'bc', ''])",
    "PRINT, FORMAT=fuzz_f, 1.5, 7L, 'xyz'",
    "i = 0 & f = 0.0 & t = '' & d = 0d & c = COMPLEX(0, 0) & READS, fuzz_r, i, f, t, d, c, FORMAT=fuzz_f",
    "a = LONARR(3) & b = BYTARR(2) & u = 0ULL & READS, fuzz_r, a, b, u, FORMAT=fuzz_f",
    "d = DBLARR(2) & READS, fuzz_r, d, FORMAT=fuzz_f",
    "i = 0 & f = 0.0 & d = 0d & c = COMPLEX(0, 0) & l = 0LL & u = 0ULL & b = 0b & READS, fuzz_r, i, f, d, c, l, u, "
    "b",
    "a = FLTARR(4) & e = DBLARR(3) & k = LONARR(3) & t = '' & READS, fuzz_r, a, e, k, t",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(true);
  std::string format, input;
  jixfuzz::split(data, size, '\n', format, input);
  jixfuzz::set_string("FUZZ_F", format);
  jixfuzz::set_string("FUZZ_R", input);
  for (const char *s : kStatements) jixfuzz::run_bounded(s, 200);
  return 0;
}
