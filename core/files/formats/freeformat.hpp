// Free format: what PRINT and READ do without a FORMAT. Every type has a
// fixed output format and column width (a second, wider set for the command
// line's implied print), arrays are laid out by rows with an empty line after
// each plane, and input is a stream of tokens separated by blanks, tabs and
// commas. The element routines work on the transfer state of
// files/formats/iostmt_state.hpp. The numeric-text helpers JIX_ParseNaNInf and
// JIX_FltD2E (export/jix_files.h) live here too.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "jix_export.h"

namespace jix {

// Free-format output of the current value (transfer mode 5).
void io_write_def_form();
// Free-format input into the current value (transfer mode 4).
void io_read_def_form();

// Column width of one element of type in free-format output (strings and
// heap references: 0, their width is their text's length).
int def_form_width(int type, bool implied_print);

// A complex pair as free-format output writes it: "(re,im)" in the columns
// of the pair conversion (the wider implied-print ones when implied), each
// non-finite part by its text unless stdio asks for the C library's forms.
int JIX_FormatComplex(const JIX_COMPLEX &z, char *out, size_t size, bool implied, bool stdio);
int JIX_FormatDComplex(const JIX_DCOMPLEX &z, char *out, size_t size, bool implied, bool stdio);

// Length of the free-format input token at text: a parenthesised pair counts
// as one token, anything else ends at a blank, tab, comma or "(".
JIX_MEMINT JIX_DefFormTokenLength(const char *text);

// The quick forms of numeric input, in free format and in the F, E, G and I
// fields of a format: what they accept the C library's scan reads to the
// same bits; where they give null, that scan decides. Each reads from p
// (before end) and gives where it stopped.
//
// A real: [sign] digits [. digits] [E [sign] digits]. Null also for a
// subnormal result, whose scan raises the underflow the statement reports.
template <class T> const char *quick_real_text(const char *p, const char *end, T &v) {
  const char *first = p + (p < end && (*p == '+' || *p == '-'));
  if (first == end || (static_cast<unsigned>(*first - '0') >= 10 && *first != '.')) return nullptr;
  const auto [stop, ec] = std::from_chars(p + (*p == '+'), end, v, std::chars_format::general);
  if (ec != std::errc() || (v != 0 && std::fabs(v) < std::numeric_limits<T>::min())) return nullptr;
  return stop;
}

// An integer of base 10: [sign] 1 to 18 digits (no conversion of those
// overflows), as the low bytes of its two's complement value, which is what
// every integer conversion of the scan keeps. Null for more digits.
inline const char *quick_integer_text(const char *p, const char *end, uint64_t &u) {
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char *digits = p;
  uint64_t m = 0;
  while (p < end && static_cast<unsigned>(*p - '0') < 10 && p - digits < 18)
    m = m * 10 + static_cast<unsigned>(*p++ - '0');
  if (p == digits || (p < end && static_cast<unsigned>(*p - '0') < 10)) return nullptr;
  u = negative ? 0 - m : m;
  return p;
}

}  // namespace jix
