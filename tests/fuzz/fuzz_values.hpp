// What the round-trip targets share: values drawn from the input (numbers
// of every kind, non-finite ones and edge values included, and short
// texts), main-level variables set from C++ arrays, and the contents of the
// variables a program left read back for comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"

namespace jixfuzz {

// A reader of the input: each call takes what it needs from the front and
// gives zeros once the input is used up.
class Draw {
 public:
  Draw(const uint8_t *data, size_t size) : p_(data), n_(size) {}
  uint64_t bits(int bytes);
  // An integer in lo ... hi.
  int64_t range(int64_t lo, int64_t hi);
  bool chance(int in) { return range(0, in - 1) == 0; }
  // Any double: small integers, ordinary values, extremes, infinities and
  // NaNs with their payloads.
  double real();
  // A float as real() draws it, kept exactly as a float.
  float real32();
  // A text of printable characters (no trailing blank), up to max long.
  std::string text(int max);
  bool empty() const { return n_ == 0; }

 private:
  const uint8_t *p_;
  size_t n_;
};

// Sets the main-level variable to an array of the JIX type (an element
// size's worth of bytes each, in memory order) with the given dimensions.
void set_array(const char *name, int type, const std::vector<JIX_MEMINT> &dims, const void *data);
void set_long(const char *name, JIX_LONG value);
// A STRING array from the texts.
void set_strings(const char *name, const std::vector<std::string> &texts);

// The main-level variable, or null when it is undefined.
JIX_VPTR var(const char *name);
// Its value as a LONG (after a statement that set it), or fallback.
JIX_LONG long_of(const char *name, JIX_LONG fallback);
// The elements of an array or scalar (null and 0 when there are none).
const char *data_of(JIX_VPTR v, JIX_MEMINT *n);
// The address of a tag of element i of a structure variable.
char *tag_of(JIX_VPTR v, JIX_MEMINT i, const char *tag);
// The value a pointer heap variable holds, or null.
JIX_VPTR deref(JIX_HVID id);

// Whether two doubles have the same bits (a NaN's payload and the sign of
// a zero included).
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// jixfuzz::run, the statement written to standard error first when
// JIX_FUZZ_TRACE is set (for looking at a reproducer).
void traced(const std::string &statement);

// A fault of a round trip: what differed, then abort, so that the fuzzer
// keeps the input.
[[noreturn]] void mismatch(const std::string &what);

}  // namespace jixfuzz
