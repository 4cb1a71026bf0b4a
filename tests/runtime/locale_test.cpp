// UTF-8 checks and conversions between the ANSI code page, UTF-8 and UTF-16,
// and the encoding routines built on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/locale.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// Read together, the two answers sort a text into three classes: 0 and 1 for pure ASCII, 1 and 1
// for valid multibyte UTF-8, 0 and 0 for bytes that are not UTF-8.
TEST(Utf8Check, NeedAndCanUseTellAsciiUtf8AndBrokenTextApart) {
  struct Case {
    const char *text;
    int need, can;
  };
  const Case cases[] = {
      {"plain", 0, 1},
      {"caf\xC3\xA9", 1, 1},
      {"caf\xE9", 0, 0},               // a lone Latin-1 byte
      {"\xE2\x82\xAC", 1, 1},          // three-byte sequence
      {"\xF0\x9F\x98\x80", 1, 1},      // four-byte sequence
      {"\xE2\x82", 0, 0},              // cut short at the end
      {"\xC0\xAF", 0, 0},              // lead byte below 194
      {"\xC3\x28", 0, 0},              // bad continuation
  };
  for (const Case &k : cases) {
    EXPECT_EQ(JIX_NeedUTF8Conversion(k.text), k.need) << k.text;
    EXPECT_EQ(JIX_CanUseUTF8Conversion(k.text), k.can) << k.text;
  }
}

TEST(I18nConvert, MultiByteToWideDecodesUtf8ElseAnsi) {
  uint16_t w[8];
  // The returned count includes the terminator: 'a', 0xE9 and 0 make 3.
  ASSERT_EQ(JIX_I18nMultiByteToWide("a\xC3\xA9", w, 8), 3);
  EXPECT_EQ(w[0], 'a');
  EXPECT_EQ(w[1], 0xE9);
  EXPECT_EQ(w[2], 0);
  // 0xE9 would lead a three-byte sequence, but 't' is no continuation byte, so the whole text is
  // taken byte by byte: 3 units and the terminator.
  ASSERT_EQ(JIX_I18nMultiByteToWide("\xE9t\xE9", w, 8), 4);  // not UTF-8: ANSI bytes
  EXPECT_EQ(w[0], 0xE9);
  // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
  // 0xDE00.
  ASSERT_EQ(JIX_I18nMultiByteToWide("\xF0\x9F\x98\x80", w, 8), 3);  // a surrogate pair
  EXPECT_EQ(w[0], 0xD83D);
  EXPECT_EQ(w[1], 0xDE00);
}

TEST(I18nConvert, WideToMultiByteFallsBackToUtf8WhenAnsiLacksACharacter) {
  char b[16];
  const uint16_t latin[] = {'a', 0xE9, 0};
  ASSERT_EQ(JIX_I18nWideToMultiByte(latin, b, 16), 3);
  EXPECT_EQ(std::string(b), "a\xE9");
  const uint16_t euro[] = {'a', 0x20AC, 0};
  // One byte for 'a', three for U+20AC and the terminator make 5.
  ASSERT_EQ(JIX_I18nWideToMultiByte(euro, b, 16), 5);
  EXPECT_EQ(std::string(b), "a\xE2\x82\xAC");
  // A high surrogate with no low one after it fails the conversion, which returns 0.
  const uint16_t lone[] = {0xD800, 'x', 0};
  EXPECT_EQ(JIX_I18nWideToMultiByte(lone, b, 16), 0);
}

TEST(I18nConvert, TooSmallBuffersFailWithoutWritingPastThem) {
  // The fifth element lies past the capacity of 4 passed below; the first four show that a failure
  // leaves no partial output either.
  std::vector<uint16_t> w(5, 0x7777);
  EXPECT_EQ(JIX_I18nMultiByteToWide("abcd", w.data(), 4), 0);
  for (uint16_t u : w) EXPECT_EQ(u, 0x7777);
  std::vector<char> b(5, 'z');
  // Needs 2 * 3 + 1 = 7 bytes; a single U+20AC would just fit in 4.
  const uint16_t euro[] = {0x20AC, 0x20AC, 0};
  EXPECT_EQ(JIX_I18nWideToMultiByte(euro, b.data(), 4), 0);
  for (char c : b) EXPECT_EQ(c, 'z');
  // A long text fits a buffer sized from it.
  const std::string long_text(20000, 'q');
  std::vector<uint16_t> big(long_text.size() + 1);
  EXPECT_EQ(JIX_I18nMultiByteToWide(long_text.c_str(), big.data(), static_cast<int>(big.size())), 20001);
}

TEST(I18nRoutines, WideCharRoundTripOfLongAndNonAnsiText) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\xE2\x82\xAC";  // 3000 characters the ANSI code page lacks
  Call c;
  JIX_VPTR s = c.own(JIX_StrToSTRING(text.c_str()));
  Call to_wide;
  JIX_VPTR w = to_wide.arg(s).fun(jix::fn_i18n_multibytetowidechar);
  ASSERT_EQ(w->type, JIX_TYP_UINT);
  // Unlike the counts from the buffer routines, the array's length leaves out the terminator.
  ASSERT_EQ(w->value.arr->n_elts, 3000);
  Call back;
  JIX_VPTR r = back.arg(w).fun(jix::fn_i18n_widechartomultibyte);
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_EQ(std::string(r->value.str.s, static_cast<size_t>(r->value.str.slen)), text);

  // The two functions refuse a wrong argument type with different codes.
  JIX_VARIABLE n = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  Call req;
  EXPECT_EQ(raised_code([&] { req.arg(&n).fun(jix::fn_i18n_multibytetowidechar); }), JIX_M_REQSTR);
  JIX_VARIABLE str = jixtest::string_scalar("x");
  Call num;
  EXPECT_EQ(raised_code([&] { num.arg(&str).fun(jix::fn_i18n_widechartomultibyte); }), JIX_M_GENERIC);
}

}  // namespace
