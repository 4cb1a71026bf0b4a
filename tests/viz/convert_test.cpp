// The element conversion table: every rule at its edges, strings read and
// written, refused pairs, and split runs equal to serial ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "viz/convert.hpp"

namespace {

using jixtest::raised_code;

// One value of type `from` (held in a double or a 64-bit pattern) converted to
// `to`, returned as the destination's bytes zero-extended into 64 bits.
template <class S> JIX_ULONG64 cvt(int from, S value, int to) {
  // The zero start matters: a BYTE or INT result fills just the first one or two bytes, and on a
  // little-endian host the untouched bytes then read as high zero bits. A LONG of -1 therefore
  // comes back as 0xFFFFFFFF, not as a 64-bit -1.
  JIX_ULONG64 out = 0;
  jix::convert(&value, &out, 1, from, to, jix::kConvertQuiet);
  return out;
}

struct IntCase {
  const char *what;
  int from;
  double value;  // floating sources
  int to;
  // The destination's bit pattern as cvt returns it, so negative results are written as unsigned
  // values of the destination's width.
  JIX_ULONG64 expect;
};

// Narrow results are the low bytes of a wider integer: 300 is 0x12C, whose low byte 0x2C is 44. A
// value too large for that wider integer becomes its most negative value, whose low bytes are
// zero, which is why 3e9 gives 0 as INT but 0x80000000 as LONG. ULONG64 also takes values from
// 2^63 up to its own range, while 1e30 and NaN give 0x8000000000000000.
TEST(ConvertElements, FloatingToIntegersTruncateWithTheMostNegativeForOutOfRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const IntCase cases[] = {
      {"FLOAT 40000 to INT wraps", JIX_TYP_FLOAT, 40000.0, JIX_TYP_INT, 0x9C40},  // -25536
      {"FLOAT 3e9 to LONG", JIX_TYP_FLOAT, 3.0e9, JIX_TYP_LONG, 0x80000000u},
      {"FLOAT 3e9 to INT", JIX_TYP_FLOAT, 3.0e9, JIX_TYP_INT, 0},
      {"FLOAT 1e20 to BYTE", JIX_TYP_FLOAT, 1.0e20, JIX_TYP_BYTE, 0},
      {"FLOAT 300 to BYTE", JIX_TYP_FLOAT, 300.0, JIX_TYP_BYTE, 44},
      {"DOUBLE -3.7 to LONG", JIX_TYP_DOUBLE, -3.7, JIX_TYP_LONG, 0xFFFFFFFDu},
      {"DOUBLE -1 to UINT", JIX_TYP_DOUBLE, -1.0, JIX_TYP_UINT, 0xFFFF},
      {"DOUBLE NaN to LONG64", JIX_TYP_DOUBLE, nan, JIX_TYP_LONG64, 0x8000000000000000ull},
      {"DOUBLE 2^63 to ULONG64 exact", JIX_TYP_DOUBLE, 9223372036854775808.0, JIX_TYP_ULONG64,
       0x8000000000000000ull},
      {"DOUBLE 1.5*2^63 to ULONG64", JIX_TYP_DOUBLE, 13835058055282163712.0, JIX_TYP_ULONG64, 0xC000000000000000ull},
      {"DOUBLE -2 to ULONG64", JIX_TYP_DOUBLE, -2.0, JIX_TYP_ULONG64, 0xFFFFFFFFFFFFFFFEull},
      {"DOUBLE 1e30 to ULONG64", JIX_TYP_DOUBLE, 1e30, JIX_TYP_ULONG64, 0x8000000000000000ull},
      {"DOUBLE NaN to ULONG64", JIX_TYP_DOUBLE, nan, JIX_TYP_ULONG64, 0x8000000000000000ull},
  };
  for (const auto &c : cases) {
    // cvt passes the address of its argument, so the C++ type must match the type code. A double
    // handed over as FLOAT would have only half of its bytes read.
    JIX_ULONG64 got = c.from == JIX_TYP_FLOAT ? cvt(c.from, static_cast<float>(c.value), c.to)
                                              : cvt(c.from, c.value, c.to);
    EXPECT_EQ(got, c.expect) << c.what;
  }
}

// The source type decides the extension: an INT of -1 fills ULONG64 with ones, while a UINT of
// 65535 stays 65535 in LONG64.
TEST(ConvertElements, IntegersKeepLowBytesAndExtendBySign) {
  EXPECT_EQ(cvt(JIX_TYP_LONG, JIX_LONG{300}, JIX_TYP_BYTE), 44u);
  EXPECT_EQ(cvt(JIX_TYP_LONG, JIX_LONG{-1}, JIX_TYP_UINT), 65535u);
  EXPECT_EQ(cvt(JIX_TYP_INT, JIX_INT{-1}, JIX_TYP_ULONG64), 18446744073709551615ull);
  EXPECT_EQ(cvt(JIX_TYP_UINT, JIX_UINT{65535}, JIX_TYP_LONG64), 65535u);
  EXPECT_EQ(cvt(JIX_TYP_ULONG, JIX_ULONG{0xFFFFFFFFu}, JIX_TYP_LONG), 0xFFFFFFFFu);
  float f;
  JIX_ULONG64 big = 18446744073709551615ull;
  // Called directly because the result is a float to compare by value, not a bit pattern. Reading
  // the source as signed would give -1.
  jix::convert(&big, &f, 1, JIX_TYP_ULONG64, JIX_TYP_FLOAT, jix::kConvertQuiet);
  EXPECT_FLOAT_EQ(f, 1.8446744e19f);  // read as unsigned
}

TEST(ConvertElements, ComplexKeepsTheRealPartAndRealsGetZeroImaginary) {
  JIX_COMPLEX c{2.5f, 7.0f};
  JIX_LONG l = 0;
  jix::convert(&c, &l, 1, JIX_TYP_COMPLEX, JIX_TYP_LONG, jix::kConvertReport);
  EXPECT_EQ(l, 2);
  JIX_DCOMPLEX z{};
  jix::convert(&c, &z, 1, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX, jix::kConvertReport);
  EXPECT_EQ(z.r, 2.5);
  EXPECT_EQ(z.i, 7.0);
  JIX_INT i = -4;
  // c still holds 2.5 and 7.0 here, so the zero imaginary part below proves that the conversion
  // writes it and does not merely leave it alone.
  jix::convert(&i, &c, 1, JIX_TYP_INT, JIX_TYP_COMPLEX, jix::kConvertReport);
  EXPECT_EQ(c.r, -4.0f);
  EXPECT_EQ(c.i, 0.0f);
}

// A string scanned as type `to`; the destination's bytes zero-extended.
JIX_ULONG64 scan(const char *text, int to, int mode = jix::kConvertQuiet) {
  // The descriptor borrows the caller's text, with its length taken from strlen, so it must not be
  // passed to JIX_StrDelete.
  JIX_STRING s{static_cast<int32_t>(std::strlen(text)), 0, const_cast<char *>(text)};
  JIX_ULONG64 out = 0;
  jix::convert(&s, &out, 1, JIX_TYP_STRING, to, mode);
  return out;
}

double scan_double(const char *text) {
  JIX_ULONG64 bits = scan(text, JIX_TYP_DOUBLE);
  double d;
  // Copies the bit pattern; assigning bits to d would convert the integer's numeric value instead.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Leading blanks are skipped and an empty text reads as 0. Integer texts wrap like integer values,
// so "300" gives 44 as BYTE and "-1" gives all ones as ULONG64. D works as an exponent letter:
// "1.5D2" is 150.
TEST(ConvertStrings, NumbersAreReadUpToTheFirstCharacterThatCannotContinue) {
  EXPECT_EQ(scan("  42abc", JIX_TYP_LONG), 42u);
  EXPECT_EQ(scan("", JIX_TYP_LONG), 0u);
  EXPECT_EQ(scan("-5", JIX_TYP_LONG64), static_cast<JIX_ULONG64>(-5));
  EXPECT_EQ(scan("300", JIX_TYP_BYTE), 44u);
  EXPECT_EQ(scan("-1", JIX_TYP_ULONG64), 18446744073709551615ull);
  EXPECT_EQ(scan_double("1.5D2"), 150.0);
  EXPECT_EQ(scan_double(" -2.5e1x"), -25.0);
  EXPECT_TRUE(std::isinf(scan_double("-Infinity")));
  EXPECT_TRUE(std::isnan(scan_double("NaN")));
}

TEST(ConvertStrings, ATextWithNoNumberGivesZeroAndTheConversionError) {
  jix::error_state().fields.code = 0;
  EXPECT_EQ(scan("abc", JIX_TYP_LONG, jix::kConvertReport), 0u);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_TYPCNVERR);
  // Cleared again because the reporting scan above left its code behind, which would make the
  // quiet scan look as if it had reported too.
  jix::error_state().fields.code = 0;
  EXPECT_EQ(scan("abc", JIX_TYP_LONG, jix::kConvertQuiet), 0u);
  EXPECT_EQ(jixtest::last_message_code(), 0);
}

TEST(ConvertStrings, ComplexTextsInParenthesesOrSingle) {
  struct {
    const char *text;
    // Characters consumed, counting leading blanks and the closing parenthesis but not what
    // follows: 13 for " ( 3.5 , -1 ) tail". It is -1 when no complete number is found.
    int used;
    double re, im;
  } cases[] = {{"(1,2)", 5, 1, 2}, {" ( 3.5 , -1 ) tail", 13, 3.5, -1},
               {"(4)", 3, 4, 0},   {"7", 1, 7, 0},
               {"(1,", -1, 0, 0},  {"x", -1, 0, 0}};
  for (const auto &c : cases) {
    // Starting from 9 shows that a failed parse, too, sets both parts to zero.
    JIX_DCOMPLEX z{9, 9};
    EXPECT_EQ(jix::parse_complex(c.text, &z, false), c.used) << c.text;
    EXPECT_EQ(z.r, c.re) << c.text;
    EXPECT_EQ(z.i, c.im) << c.text;
  }
}

std::string fmt(int type, const void *value) {
  char buf[96];
  jix::format_default(type, value, buf, sizeof buf);
  return buf;
}

// Leading blanks are part of the expected text, because each type has a fixed width: 8 for INT, 13
// for FLOAT, 16 for DOUBLE and 22 for LONG64. Infinities and NaN are right-aligned in the same
// width, and a complex value is two FLOAT fields in parentheses.
TEST(ConvertStrings, NumbersUseTheDefaultFormats) {
  JIX_INT i = 5;
  float f = 1.5f, inf = std::numeric_limits<float>::infinity();
  double d = -std::numeric_limits<double>::infinity();
  JIX_LONG64 l64 = -7;
  JIX_COMPLEX c{1.0f, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_EQ(fmt(JIX_TYP_INT, &i), "       5");
  EXPECT_EQ(fmt(JIX_TYP_FLOAT, &f), "      1.50000");
  EXPECT_EQ(fmt(JIX_TYP_FLOAT, &inf), "          Inf");
  EXPECT_EQ(fmt(JIX_TYP_DOUBLE, &d), "       -Infinity");
  EXPECT_EQ(fmt(JIX_TYP_LONG64, &l64), std::string(20, ' ') + "-7");
  EXPECT_EQ(fmt(JIX_TYP_COMPLEX, &c), "(      1.00000,          NaN)");
}

TEST(ConvertStrings, StringCopiesOwnTheirTexts) {
  JIX_STRING src;
  JIX_StrStore(&src, "abc");
  JIX_STRING dst{};
  jix::convert(&src, &dst, 1, JIX_TYP_STRING, JIX_TYP_STRING, jix::kConvertReport);
  // Distinct pointers are what make the two deletes below valid, since each string releases its
  // own text.
  EXPECT_NE(dst.s, src.s);
  EXPECT_STREQ(dst.s, "abc");
  JIX_StrDelete(&src, 1);
  JIX_StrDelete(&dst, 1);
}

// Each pair runs in both modes: reporting must raise the listed code, and quiet must return
// without raising or writing. When both sides are refused, as in OBJREF to PTR, the source picks
// the message.
TEST(ConvertRefused, PairsWithoutConversionRaiseTheirMessagesOrStayQuiet) {
  struct {
    int from, to, code;
  } cases[] = {
      {JIX_TYP_STRUCT, JIX_TYP_LONG, JIX_M_STRUCTCONV},      {JIX_TYP_LONG, JIX_TYP_STRUCT, JIX_M_STRUCTCONV},
      {JIX_TYP_LONG, JIX_TYP_PTR, JIX_M_CNTCONVTOPTR},       {JIX_TYP_PTR, JIX_TYP_LONG, JIX_M_CNTCONVFROMPTR},
      {JIX_TYP_LONG, JIX_TYP_OBJREF, JIX_M_CNTCONVTOOBJREF}, {JIX_TYP_OBJREF, JIX_TYP_PTR, JIX_M_CNTCONVFROMOBJREF},
      {JIX_TYP_UNDEF, JIX_TYP_LONG, JIX_M_UNDEFVAR},         {JIX_TYP_LONG, JIX_TYP_UNDEF, JIX_M_UNDEFVAR}};
  for (const auto &c : cases) {
    // 77 is a marker that a conversion of the source value 1 would not produce, so finding it
    // unchanged shows that nothing was written.
    JIX_ULONG64 src = 1, dst = 77;
    EXPECT_EQ(raised_code([&] { jix::convert(&src, &dst, 1, c.from, c.to, jix::kConvertReport); }), c.code)
        << c.from << "->" << c.to;
    jix::convert(&src, &dst, 1, c.from, c.to, jix::kConvertQuiet);
    EXPECT_EQ(dst, 77u) << "quiet leaves the destination";
  }
  JIX_ULONG64 x = 0;
  // Quiet mode does not silence this one: type code 16 still raises, unlike the refused pairs
  // above.
  EXPECT_EQ(raised_code([&] { jix::convert(&x, &x, 1, 16, JIX_TYP_LONG, jix::kConvertQuiet); }), JIX_M_INTERR);
}

TEST(ConvertSplit, SplitRunsEqualTheSerialKernel) {
  const JIX_MEMINT n = 100003;
  std::vector<float> src(n);
  // The values run from -50000 to about 87002, so truncation is exercised on both signs and
  // everything fits in a LONG.
  for (JIX_MEMINT i = 0; i < n; ++i) src[i] = static_cast<float>(i) * 1.37f - 50000.0f;
  std::vector<JIX_LONG> serial(n), split(n);
  jix::convert(src.data(), serial.data(), n, JIX_TYP_FLOAT, JIX_TYP_LONG, jix::kConvertReport);
  JIX_TPOOL_KW many{1, 1, 0, 0, 1, 0};  // threads allowed from the first element
  JIX_ConvertElementsSplit(src.data(), split.data(), n, JIX_TYP_FLOAT, JIX_TYP_LONG, 0, &many);
  // Comparing whole vectors also catches an element skipped or misplaced where two slices meet.
  EXPECT_EQ(serial, split);
}

}  // namespace
