// UTF-8 checks and conversions between the ANSI code page, UTF-8 and UTF-16,
// and the encoding routines built on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/strings/locale.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

TEST(Utf8Check, NeedAndCanUseTellAsciiUtf8AndBrokenTextApart) {
  struct Case {
    const char *text;
    int need, can;
  };
  const Case cases[] = {
      {"plain", 0, 1},
      {"caf\xC3\xA9", 1, 1},
      {"caf\xE9", 0, 0},           // a lone Latin-1 byte
      {"\xE2\x82\xAC", 1, 1},      // three-byte sequence
      {"\xF0\x9F\x98\x80", 1, 1},  // four-byte sequence
      {"\xE2\x82", 0, 0},          // cut short at the end
      {"\xC0\xAF", 0, 0},          // lead byte below 194
      {"\xC3\x28", 0, 0},          // bad continuation
  };
  for (const Case &k : cases) {
    EXPECT_EQ(JIX_NeedUTF8Conversion(k.text), k.need) << k.text;
    EXPECT_EQ(JIX_CanUseUTF8Conversion(k.text), k.can) << k.text;
  }
}

TEST(I18nConvert, MultiByteToWideDecodesUtf8ElseAnsi) {
  uint16_t w[8];
  ASSERT_EQ(JIX_I18nMultiByteToWide("a\xC3\xA9", w, 8), 3);
  EXPECT_EQ(w[0], 'a');
  EXPECT_EQ(w[1], 0xE9);
  EXPECT_EQ(w[2], 0);
  ASSERT_EQ(JIX_I18nMultiByteToWide("\xE9t\xE9", w, 8), 4);  // not UTF-8: ANSI bytes
  EXPECT_EQ(w[0], 0xE9);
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
  ASSERT_EQ(JIX_I18nWideToMultiByte(euro, b, 16), 5);
  EXPECT_EQ(std::string(b), "a\xE2\x82\xAC");
  const uint16_t lone[] = {0xD800, 'x', 0};
  EXPECT_EQ(JIX_I18nWideToMultiByte(lone, b, 16), 0);
}

TEST(I18nConvert, TooSmallBuffersFailWithoutWritingPastThem) {
  std::vector<uint16_t> w(5, 0x7777);
  EXPECT_EQ(JIX_I18nMultiByteToWide("abcd", w.data(), 4), 0);
  for (uint16_t u : w) EXPECT_EQ(u, 0x7777);
  std::vector<char> b(5, 'z');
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
  ASSERT_EQ(w->value.arr->n_elts, 3000);
  Call back;
  JIX_VPTR r = back.arg(w).fun(jix::fn_i18n_widechartomultibyte);
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_EQ(std::string(r->value.str.s, static_cast<size_t>(r->value.str.slen)), text);

  JIX_VARIABLE n = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  Call req;
  EXPECT_EQ(raised_code([&] { req.arg(&n).fun(jix::fn_i18n_multibytetowidechar); }), JIX_M_REQSTR);
  JIX_VARIABLE str = jixtest::string_scalar("x");
  Call num;
  EXPECT_EQ(raised_code([&] { num.arg(&str).fun(jix::fn_i18n_widechartomultibyte); }), JIX_M_GENERIC);
}

// The text of a STRING result.
std::string text_of(JIX_VPTR v) {
  EXPECT_EQ(v->type, JIX_TYP_STRING);
  return v->value.str.slen ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen)) : std::string();
}

std::string repeated(const char *piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(I18nRoutines, ConvertEncodingBetweenCodePages) {
  struct Case {
    std::string in;
    int from, to;
    std::string out;
    int used_default;
  };
  const Case cases[] = {
      {"H\xE9", 1252, 65001, "H\xC3\xA9", 0},
      {"\xE2\x82\xAC", 65001, 1252, "\x80", 0},
      {"H\xC3\xA9\xE2\x82\xAC!", 65001, 28591, "H\xE9?!", 1},  // no euro sign in ISO-8859-1
      {"\xC3\x28", 65001, 1252, "", 0},                        // not UTF-8: decoding is strict
      {"abc", 99999, 65001, "", 0},                            // no such code page
      {"", 65001, 1252, "", 0},
      // Far beyond 4000 characters: nothing is cut and nothing overflows.
      {repeated("\xE2\x82\xAC", 10000), 65001, 1252, std::string(10000, '\x80'), 0},
      {repeated("\xE2\x82\xACx", 6000), 65001, 20127, repeated("?x", 6000), 1},
  };
  for (const Case &k : cases) {
    Call c;
    JIX_VARIABLE used = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, -1);
    JIX_VPTR r = c.arg(c.own(JIX_StrToSTRING(k.in.c_str())))
                     .arg(c.own(JIX_GettmpLong(k.from)))
                     .arg(c.own(JIX_GettmpLong(k.to)))
                     .arg(&used)
                     .fun(jix::fn_i18n_convertencoding);
    EXPECT_EQ(text_of(r), k.out) << k.from << " -> " << k.to << ", " << k.in.size() << " bytes";
    EXPECT_EQ(used.type, JIX_TYP_LONG);
    EXPECT_EQ(used.value.l, k.used_default) << k.from << " -> " << k.to;
  }
}

TEST(I18nRoutines, AnsiAndUtf8ConversionsOfShortAndLongText) {
  struct Case {
    std::string in;
    std::string to_utf8;  // I18N_MULTIBYTETOUTF8
    std::string to_ansi;  // I18N_UTF8TOMULTIBYTE
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},  // ANSI text: only the first converts
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xE9"},        // UTF-8 text: only the second converts
      {"\xE2\x82\xAC", "\xE2\x82\xAC", "?"},            // no ANSI form: the default character
      {"", "", ""},
      {std::string(9000, '\xE9'), repeated("\xC3\xA9", 9000), std::string(9000, '\xE9')},
      {repeated("\xC3\xA9", 9000), repeated("\xC3\xA9", 9000), std::string(9000, '\xE9')},
  };
  for (const Case &k : cases) {
    Call a;
    EXPECT_EQ(text_of(a.arg(a.own(JIX_StrToSTRING(k.in.c_str()))).fun(jix::fn_i18n_multibytetoutf8)), k.to_utf8)
        << k.in.size() << " bytes";
    Call b;
    EXPECT_EQ(text_of(b.arg(b.own(JIX_StrToSTRING(k.in.c_str()))).fun(jix::fn_i18n_utf8tomultibyte)), k.to_ansi)
        << k.in.size() << " bytes";
  }
  JIX_VARIABLE n = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  Call req;
  EXPECT_EQ(raised_code([&] { req.arg(&n).fun(jix::fn_i18n_multibytetoutf8); }), JIX_M_REQSTR);
}

}  // namespace
