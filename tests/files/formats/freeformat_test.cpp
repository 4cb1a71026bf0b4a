/*
 * Checks free-format output and input by running PRINT and READS on hand-built values and
 * comparing exact texts or stored results. The fixture pushes an output callback that gathers what
 * PRINT shows into a shared string; the print helper clears that string before a call and returns
 * it afterwards. Input goes the other way: a list of lines becomes a string array, READS parses
 * it, and the test inspects the variables it passed in. Two plain tests at the end call the
 * numeric text routines directly, without the fixture. The expected line breaks depend on the
 * 80-column terminal set in SetUp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "files/formats/freeformat.hpp"
#include "files/streams/io_buf.hpp"
#include "files/formats/iostmt.hpp"
#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"
#include "support/fresh_session.hpp"

namespace {

std::string g_shown;
// The line end does not arrive in buf but as the NLPOST flag, so it is put back here and the
// expected texts can spell it as "\n". The copy is bounded by n, so buf needs no terminator.
void capture(int flags, char *buf, int n) {
  g_shown.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_shown += '\n';
}

using jixtest::scalar;

class FreeFormat : public ::testing::Test {
 protected:
  // Being a member, it is built before SetUp changes the terminal size and destroyed after
  // TearDown has run.
  jixtest::KeepTerminalSize terminal_size_;
  void SetUp() override {
    g_shown.clear();
    JIX_ToutPush(capture);
    JIX_FileInitStdUnits();
    // A buffer that an earlier test in the same process created is kept and reused.
    if (!jix::io_buffer().base) JIX_IOBufInit();  // as start-up does
    // 24 rows, 80 columns. The wrapping tests rely on this width: ten INT values of width 8 fill a
    // line exactly.
    jix::term_set_size(24, 80);
  }
  // What PRINT shows for the values (keywords: IMPLIED_PRINT and such).
  static std::string print(std::vector<JIX_VPTR> values, std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    // Clearing here, and not just in SetUp, lets one test call print several times and get the
    // text of the latest call alone.
    g_shown.clear();
    jixtest::Call call("PRINT");
    for (JIX_VPTR v : values) call.arg(v);
    for (auto &[name, value] : kws) call.kw(name, value);
    call.pro(jix::io_print);
    return g_shown;
  }
  static std::string implied(std::vector<JIX_VPTR> values) {
    // The keyword is passed by address; the local lives until print has returned, which is long
    // enough.
    JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
    return print(std::move(values), {{"IMPLIED_PRINT", &one}});
  }
  // An INT array whose element k holds k.
  JIX_VPTR index_array(std::vector<JIX_MEMINT> dims, int type = JIX_TYP_INT) {
    JIX_VPTR v;
    JIX_MakeTempArray(type, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_INDEX, &v);
    // Recorded for deletion in TearDown, so a test may pass the same array to several calls.
    temps_.push_back(v);
    return v;
  }
  void TearDown() override {
    for (JIX_VPTR v : temps_) JIX_Deltmp(v);
    // Undoes the push in SetUp, so that callbacks do not pile up from test to test.
    JIX_ToutPop();
  }
  std::vector<JIX_VPTR> temps_;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One value with its two expected texts. The two differ where IMPLIED_PRINT asks for more digits
// or, for a boolean, for a word.
struct ScalarCase {
  const char *label;
  JIX_VARIABLE value;
  const char *text;          // PRINT
  const char *implied_text;  // PRINT with IMPLIED_PRINT
};

// The null flag alone marks the value; the type stays zero from the initialisation.
JIX_VARIABLE null_value() {
  JIX_VARIABLE v{};
  v.flags = JIX_VAR_NULL;
  return v;
}
// A boolean is a BYTE with an extra flag. Plain PRINT ignores the flag and shows "   1"; implied
// print shows "true".
JIX_VARIABLE boolean(UCHAR b) {
  JIX_VARIABLE v = scalar<UCHAR>(JIX_TYP_BYTE, b);
  v.flags = JIX_VAR_BOOLEAN;
  return v;
}

TEST_F(FreeFormat, ScalarsOfEveryTypeHaveTheirFormatAndWidth) {
  // Widths to keep in mind: BYTE 4, 16-bit integers 8, 32-bit 12, 64-bit 22. FLOAT takes 13
  // columns and 16 when implied, DOUBLE 16 and 25, and non-finite values are right-aligned in the
  // same widths. The smallest LONG is written as a subtraction because 2147483648 does not fit an
  // int literal of that width.
  const ScalarCase cases[] = {
      {"byte", scalar<UCHAR>(JIX_TYP_BYTE, 200), " 200\n", " 200\n"},
      {"int", scalar<JIX_INT>(JIX_TYP_INT, -32768), "  -32768\n", "  -32768\n"},
      {"long", scalar<JIX_LONG>(JIX_TYP_LONG, -2147483647 - 1), " -2147483648\n", " -2147483648\n"},
      {"uint", scalar<JIX_UINT>(JIX_TYP_UINT, 65535), "   65535\n", "   65535\n"},
      {"ulong", scalar<JIX_ULONG>(JIX_TYP_ULONG, 4294967295u), "  4294967295\n", "  4294967295\n"},
      {"long64", scalar<JIX_LONG64>(JIX_TYP_LONG64, std::numeric_limits<JIX_LONG64>::min()),
       "  -9223372036854775808\n", "  -9223372036854775808\n"},
      {"ulong64", scalar<JIX_ULONG64>(JIX_TYP_ULONG64, std::numeric_limits<JIX_ULONG64>::max()),
       "  18446744073709551615\n", "  18446744073709551615\n"},
      {"float", scalar<float>(JIX_TYP_FLOAT, 1.5f), "      1.50000\n", "       1.5000000\n"},
      {"float negative zero", scalar<float>(JIX_TYP_FLOAT, -0.0f), "     -0.00000\n", "      -0.0000000\n"},
      {"double", scalar<double>(JIX_TYP_DOUBLE, 0.1), "      0.10000000\n", "      0.10000000000000001\n"},
      {"float inf", scalar<float>(JIX_TYP_FLOAT, static_cast<float>(kInf)), "          Inf\n", "             Inf\n"},
      {"float -inf", scalar<float>(JIX_TYP_FLOAT, static_cast<float>(-kInf)), "         -Inf\n",
       "            -Inf\n"},
      {"float -nan", scalar<float>(JIX_TYP_FLOAT, -std::numeric_limits<float>::quiet_NaN()), "         -NaN\n",
       "            -NaN\n"},
      {"double inf", scalar<double>(JIX_TYP_DOUBLE, kInf), "        Infinity\n", "                 Infinity\n"},
      {"double -inf", scalar<double>(JIX_TYP_DOUBLE, -kInf), "       -Infinity\n", "                -Infinity\n"},
      {"double nan", scalar<double>(JIX_TYP_DOUBLE, kNaN), "             NaN\n", "                      NaN\n"},
      {"complex", scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{1, -2}), "(      1.00000,     -2.00000)\n",
       "(       1.0000000,      -2.0000000)\n"},
      {"complex nan part", scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{static_cast<float>(kNaN), 1}),
       "(          NaN,      1.00000)\n", "(             NaN,       1.0000000)\n"},
      {"dcomplex", scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, JIX_DCOMPLEX{0.5, kInf}),
       "(      0.50000000,        Infinity)\n", "(      0.50000000000000000,                 Infinity)\n"},
      {"string with quotes", jixtest::string_scalar("it's \"x\""), "it's \"x\"\n", "it's \"x\"\n"},
      {"null", null_value(), "!NULL\n", "!NULL\n"},
      {"boolean", boolean(1), "   1\n", "true\n"},
  };
  for (const ScalarCase &c : cases) {
    // The cases are const while print takes plain pointers, hence the copy.
    JIX_VARIABLE v = c.value;
    EXPECT_EQ(print({&v}), c.text) << c.label;
    EXPECT_EQ(implied({&v}), c.implied_text) << c.label;
  }
}

// The keyword changes the spelling from "Inf" to the C library's "inf", but the field stays 13
// columns wide.
TEST_F(FreeFormat, StdioNonFiniteUsesTheLibraryText) {
  JIX_VARIABLE f = scalar<float>(JIX_TYP_FLOAT, static_cast<float>(kInf));
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  EXPECT_EQ(print({&f}, {{"STDIO_NON_FINITE", &one}}), "          inf\n");
}

TEST_F(FreeFormat, UndefinedValueIsRefused) {
  // Zero initialisation leaves the type undefined, which is what PRINT has to refuse.
  JIX_VARIABLE u{};
  EXPECT_EQ(jixtest::raised_code([&] { print({&u}); }), JIX_M_UNDEFVAR);
}


TEST_F(FreeFormat, ArraysAreLaidOutByRowsAndPlanes) {
  // 2 x 3 x 2: blocks of three lines of two values, an empty line between.
  EXPECT_EQ(print({index_array({2, 3, 2})}),
            "       0       1\n       2       3\n       4       5\n\n"
            "       6       7\n       8       9\n      10      11\n");
  // 100 values of width 8 on an 80-column unit: ten per line.
  std::string hundred = print({index_array({100})});
  // Without its line end the line is 10 x 8 = 80 characters: a line may fill the width completely
  // before it wraps.
  std::string first_line = hundred.substr(0, hundred.find('\n'));
  EXPECT_EQ(first_line.size(), 80u);
  EXPECT_EQ(std::count(hundred.begin(), hundred.end(), '\n'), 10);
  // The search starts at size - 2 to step over the final line end. With ten lines of 81 characters
  // it begins at index 808, finds the line end at 728, and the last line starts at 729.
  EXPECT_EQ(hundred.substr(hundred.rfind('\n', hundred.size() - 2) + 1),
            "      90      91      92      93      94"
            "      95      96      97      98      99\n");
}

TEST_F(FreeFormat, ScalarsShareLinesAndArraysEndTheirs) {
  // Two rules are at work: an array may join the line a scalar began if it fits, but it closes its
  // own line, so whatever follows starts a new one.
  JIX_VARIABLE one = scalar<JIX_INT>(JIX_TYP_INT, 1), three = scalar<JIX_INT>(JIX_TYP_INT, 3);
  JIX_VPTR pair = index_array({2});  // [0, 1]
  EXPECT_EQ(print({&one, pair}), "       1       0       1\n");
  EXPECT_EQ(print({pair, &three}), "       0       1\n       3\n");
  // An array after a scalar on the second line starts a new line.
  EXPECT_EQ(print({pair, &three, pair}), "       0       1\n       3\n       0       1\n");
  // Plain PRINT keeps scalars on one line; implied print ends the line after each value. With no
  // values at all, PRINT still gives one empty line.
  EXPECT_EQ(print({&one, &three}), "       1       3\n");
  EXPECT_EQ(implied({&one, &three}), "       1\n       3\n");
  EXPECT_EQ(print({}), "\n");
}

TEST_F(FreeFormat, StringsJoinInArraysAndWrapAtTheLineWidth) {
  // String scalars are joined without a blank, while the elements of a string array get one
  // between them.
  JIX_VARIABLE a = jixtest::string_scalar("a"), b = jixtest::string_scalar("b");
  EXPECT_EQ(print({&a, &b}), "ab\n");
  auto texts = jixtest::strings({"a", "b"});
  jixtest::ArrayValue arr(JIX_TYP_STRING, texts.data(), 2, sizeof(JIX_STRING));
  EXPECT_EQ(print({arr.var()}), "a b\n");
  // Implied print gives each string of a vector its own line.
  EXPECT_EQ(implied({arr.var()}), "a\nb\n");
  // A scalar that would pass column 80 starts a new line; in an array the
  // string that starts the line drops its separating blank.
  std::string fifty(50, 'x');
  JIX_VARIABLE x = jixtest::string_scalar(fifty.c_str());
  // 50 + 50 characters would pass column 80, so the second string moves to a new line whole and is
  // not split.
  EXPECT_EQ(print({&x, &x}), fifty + "\n" + fifty + "\n");
  auto long_texts = jixtest::strings({fifty.c_str(), fifty.c_str()});
  jixtest::ArrayValue long_arr(JIX_TYP_STRING, long_texts.data(), 2, sizeof(JIX_STRING));
  EXPECT_EQ(print({long_arr.var()}), fifty + "\n" + fifty + "\n");
}

// Each element but the last is padded to five characters, the length of "false", and followed by a
// blank: "true" gives two blanks before "false", and the final "true" has no trailing blank.
TEST_F(FreeFormat, BooleanArrayPadsAllButTheLast) {
  UCHAR bits[3] = {1, 0, 1};
  jixtest::ArrayValue arr(JIX_TYP_BYTE, bits, 3, 1);
  arr.var()->flags |= JIX_VAR_BOOLEAN;
  EXPECT_EQ(implied({arr.var()}), "true  false true\n");
}

// ---- Input ------------------------------------------------------------------------

// READS of the lines into the values.
void reads(std::vector<const char *> lines, std::vector<JIX_VPTR> values) {
  // The explicitly typed empty list yields an empty container with the right element type, which
  // the loop then fills one descriptor per line.
  auto texts = jixtest::strings(std::initializer_list<const char *>{});
  for (const char *l : lines) texts.push_back(jixtest::strings({l})[0]);
  jixtest::ArrayValue source(JIX_TYP_STRING, texts.data(), static_cast<JIX_MEMINT>(texts.size()),
                             sizeof(JIX_STRING));
  jixtest::Call call("READS");
  call.arg(source.var());
  for (JIX_VPTR v : values) call.arg(v);
  // The variables are passed by address, so the results are in the caller's variables afterwards.
  // An error raised here passes through to the caller, which may catch it with raised_code.
  call.pro(jix::io_reads);
}

// The sign has its own field because a NaN compares equal to nothing, so its sign can be checked
// only through signbit.
struct NumberCase {
  const char *text;
  double value;  // NaN: a NaN
  bool negative;
};

TEST_F(FreeFormat, FloatingInputTakesExponentLettersAndNonFiniteForms) {
  // A D exponent counts like E, an exponent letter without digits is dropped ("1.5e" is 1.5), and
  // a comma ends the number. The doubled minus in "--." stands for negative infinity.
  const NumberCase cases[] = {
      {"1.5d3", 1500, false},  {"1.5D-1", 0.15, false},  {"1.5e", 1.5, false},     {"  -2.5e+2,", -250, true},
      {"-1.#IND", kNaN, true}, {"nan", kNaN, false},     {"--.", -kInf, true},     {"Infinity", kInf, false},
      {"-inf", -kInf, true},   {"1.#QNAN", kNaN, false}, {"+1.#IND", kNaN, false}, {"?.0", kNaN, false},
  };
  for (const NumberCase &c : cases) {
    JIX_VARIABLE d = scalar<double>(JIX_TYP_DOUBLE, 0);
    reads({c.text}, {&d});
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(d.value.d)) << c.text;
    else
      EXPECT_DOUBLE_EQ(d.value.d, c.value) << c.text;
    EXPECT_EQ(std::signbit(d.value.d), c.negative) << c.text;
  }
}

TEST_F(FreeFormat, IntegersAreTruncatedToTheirWidth) {
  JIX_VARIABLE b = scalar<UCHAR>(JIX_TYP_BYTE, 0), i = scalar<JIX_INT>(JIX_TYP_INT, 0);
  JIX_VARIABLE l64 = scalar<JIX_LONG64>(JIX_TYP_LONG64, 0), u64 = scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 0);
  JIX_VARIABLE c = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{});
  // 300 keeps its low eight bits: 300 - 256 = 44. The blank inside the parentheses does not split
  // the complex value.
  reads({"300 -2 -9223372036854775807 18446744073709551615 (1.5, -2)"}, {&b, &i, &l64, &u64, &c});
  EXPECT_EQ(b.value.c, 44);
  EXPECT_EQ(i.value.i, -2);
  EXPECT_EQ(l64.value.l64, -9223372036854775807LL);
  EXPECT_EQ(u64.value.ul64, std::numeric_limits<JIX_ULONG64>::max());
  EXPECT_FLOAT_EQ(c.value.cmp.r, 1.5f);
  EXPECT_FLOAT_EQ(c.value.cmp.i, -2.0f);
}

TEST_F(FreeFormat, StringTakesTheRestOfTheLineAndUndefinedBecomesFloat) {
  // x has no type before the call, so READS chooses FLOAT for it. The string starts right after
  // the 5 and therefore keeps the blank; "next" is not needed.
  JIX_VARIABLE x{}, s = jixtest::string_scalar("");
  reads({"5 hello", "next"}, {&x, &s});
  EXPECT_EQ(x.type, JIX_TYP_FLOAT);
  EXPECT_FLOAT_EQ(x.value.f, 5.0f);
  ASSERT_EQ(s.type, JIX_TYP_STRING);
  EXPECT_EQ(std::string(s.value.str.s, static_cast<size_t>(s.value.str.slen)), " hello");
  EXPECT_TRUE(s.flags & JIX_VAR_DYNAMIC);
  // READS allocated the text, and s is a local that the fixture does not track, so the test
  // releases it.
  JIX_StrDelete(&s.value.str, 1);
}

TEST_F(FreeFormat, ArrayInputSpansLinesAndAFailureClearsTheRest) {
  JIX_LONG four[4] = {9, 9, 9, 9};
  // The array works on four itself, so the values that READS stores can be checked there.
  jixtest::ArrayValue arr(JIX_TYP_LONG, four, 4, sizeof(JIX_LONG));
  // An empty line is skipped, and both line ends and commas separate values.
  reads({"1", "", "2", "3,4"}, {arr.var()});
  EXPECT_EQ(std::vector<JIX_LONG>(four, four + 4), (std::vector<JIX_LONG>{1, 2, 3, 4}));

  // Set back to 9 so that zeros afterwards can come only from the clearing. "1 x" stores 1, fails
  // at x, and leaves the other three elements zero.
  for (JIX_LONG &e : four) e = 9;
  EXPECT_EQ(jixtest::raised_code([&] { reads({"1 x"}, {arr.var()}); }), JIX_M_FILE_FREADERR);
  EXPECT_EQ(std::vector<JIX_LONG>(four, four + 4), (std::vector<JIX_LONG>{1, 0, 0, 0}));
}

TEST_F(FreeFormat, TokenLengthKeepsAParenthesisedPair) {
  // A pair counts up to and including its closing parenthesis: "(1, 2)" is 6 long in spite of the
  // blank. Elsewhere a blank, a comma or an opening parenthesis ends the token, so "7(8)" gives 1.
  const std::pair<const char *, JIX_MEMINT> cases[] = {
      {"12 3", 2}, {"(1, 2) 3", 6}, {"4,5", 1}, {"7(8)", 1}, {"", 0}};
  for (const auto &[text, length] : cases) EXPECT_EQ(jix::JIX_DefFormTokenLength(text), length) << text;
}

// ---- Numeric texts ------------------------------------------------------------------

TEST(ParseNaNInf, FormsAndRefusals) {
  struct Case {
    const char *text;
    int result;
    double value;
    bool negative;
  };
  // Without a sign "1.#ind" is a negative NaN, and a plus makes it positive; a plus also turns
  // "--." into positive infinity. Leading zeros are accepted before "1.#QNAN" but not before
  // "-inf", and ordinary numbers return 0.
  const Case cases[] = {
      {"++.", 1, kInf, false},      {"--.", 1, -kInf, true},   {"+--.", 1, kInf, false},
      {"-1.#INF", 1, -kInf, true},  {"1.#ind", 1, kNaN, true}, {"+1.#IND", 1, kNaN, false},
      {"  NaN", 1, kNaN, false},    {"-nan", 1, kNaN, true},   {"0001.#QNAN", 1, kNaN, false},
      {"inFinity", 1, kInf, false}, {"--5", 0, 0, false},      {"+-inf", 0, 0, false},
      {"00-inf", 0, 0, false},      {"1.5", 0, 0, false},      {"", 0, 0, false},
  };
  for (const Case &c : cases) {
    // A value that none of the texts produces, so a refused text that still stored something would
    // show.
    double d = 42;
    ASSERT_EQ(JIX_ParseNaNInf(c.text, &d, 0), c.result) << c.text;
    if (!c.result) {
      EXPECT_EQ(d, 42) << c.text;  // nothing stored
      continue;
    }
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(d)) << c.text;
    else
      EXPECT_EQ(d, c.value) << c.text;
    EXPECT_EQ(std::signbit(d), c.negative) << c.text;
  }
  float f = 0;
  // The last argument tells the type behind the pointer: 1 for float, 0 for double. It must match,
  // or the wrong number of bytes is written.
  EXPECT_EQ(JIX_ParseNaNInf("-Inf", &f, 1), 1);
  EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
}

TEST(FltD2E, EditsAndRestores) {
  const std::pair<const char *, const char *> cases[] = {
      {"1.5d3", "1.5E3"}, {"-2D-4", "-2E-4"}, {"1.5e", "1.5 "}, {"3.0e+1", "3.0e+1"}, {"7dx", "7 x"}, {"12", "12"},
  };
  for (const auto &[before, after] : cases) {
    // The routine edits the text in place, so it needs a writable copy of the literal.
    char text[32];
    std::strcpy(text, before);
    // The length does not change: D becomes E, and an exponent letter without digits after it
    // becomes a blank, as in "7dx" to "7 x".
    JIX_FltD2E(text, 0);
    EXPECT_STREQ(text, after) << before;
    // Takes no argument and so relies on what the last FltD2E call left behind; call it after that
    // edit, while the text still exists.
    JIX_FltD2ERestore();
    EXPECT_STREQ(text, before) << before;
  }
  char pair[] = "(1d2, 3D1)";
  // With 1 as the second argument both numbers of a parenthesised pair are edited, and a single
  // restore brings both letters back.
  JIX_FltD2E(pair, 1);
  EXPECT_STREQ(pair, "(1E2, 3E1)");
  JIX_FltD2ERestore();
  EXPECT_STREQ(pair, "(1d2, 3D1)");
}

}  // namespace
