/*
 * Runs format strings over values and compares the records written, the values read back, the
 * compiled codes and the error texts. Output goes through jix::format_to_records or a put_record
 * callback, and input lines come from a list served by a get_record callback. Compilation is also
 * tested alone: jix::format_compile leaves its result in jix::compiled_format(), which the next
 * compile replaces. Errors unwind as jix::MessageUnwind, after which code and text are taken from
 * the shared error state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "files/formats/format.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

// The tests drive the core's parts without starting it, and what they
// find (no message prefix, units and tables not yet made) is a process's
// before start-up: the suite runs in a process of its own when the
// program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(FormatCompile);

using jixtest::ArrayValue;
using jixtest::scalar;
using jixtest::string_scalar;

// The single record one value gives.
std::string out1(const char *format, JIX_VARIABLE v) {
  // The value is a by-value parameter, so its address stays good for the whole call.
  JIX_VPTR values[] = {&v};
  auto records = jix::format_to_records(format, values, 1);
  std::string all;
  for (size_t i = 0; i < records.size(); ++i) all += (i ? "|" : "") + records[i];
  return all;
}

// Records are joined with a bar, so "a|" means a second, empty record. A bar can also be literal
// text of the format, as in the long % case below.
std::string records_of(const char *format, std::vector<JIX_VPTR> values) {
  auto records = jix::format_to_records(format, values.data(), static_cast<int>(values.size()));
  std::string all;
  for (size_t i = 0; i < records.size(); ++i) all += (i ? "|" : "") + records[i];
  return all;
}

// Code 0 with empty text means that nothing was raised.
struct Raised {
  int code = 0;
  std::string text;
};
// The text is copied out at once, because the error state is shared and a later message replaces
// it. An empty message may have a null pointer, which std::string must not be given.
template <class F> Raised raised(F &&f) {
  Raised r;
  try {
    f();
  } catch (const jix::MessageUnwind &) {
    r.code = jix::error_state_code();
    const JIX_STRING &m = jix::error_state().fields.msg;
    r.text.assign(m.s ? m.s : "", static_cast<size_t>(m.slen));
  }
  return r;
}

// No values take part, so whatever is raised comes from the format text alone.
Raised compile_error(const char *format) {
  return raised([&] {
    jix::format_compile(format, static_cast<JIX_MEMINT>(std::strlen(format)), false, nullptr, nullptr, nullptr);
  });
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Output fields ----

struct OutCase {
  const char *format;
  // The type matters as much as the value, since a code without a width takes its default width
  // from it.
  JIX_VARIABLE value;
  const char *want;
};

// Default widths follow the type: (I) gives 7 columns for an INT, 12 for a LONG and 22 for a
// LONG64; (F) gives 15 for a FLOAT and 25 for a DOUBLE. Width 0 takes as many columns as the value
// needs, and a value too wide for its field turns into stars, as 12345678 does in I5.
TEST(FormatOutput, FieldsByCode) {
  // Infinity is spelled by the space and flags: F+9.2 fits "+Infinity" exactly, while F+8.2 is one
  // column short and gives stars. 1234.5 lies exactly between two three-decimal results, and the
  // even digit wins: 1.234E+03. A field cuts text from the right, so A5 keeps the first five
  // characters of a LONG's text, which are all leading blanks for 42.
  const OutCase cases[] = {
      {"(I5)", scalar(JIX_TYP_LONG, 12345678), "*****"},
      {"(I0)", scalar(JIX_TYP_LONG, 12345678), "12345678"},
      {"(I5.3)", scalar(JIX_TYP_LONG, 7), "  007"},
      {"(I-5)", scalar(JIX_TYP_LONG, 7), "7    "},
      {"(I+05)", scalar(JIX_TYP_LONG, 7), "+0007"},
      {"(I)", scalar(JIX_TYP_INT, JIX_INT(-3)), "     -3"},
      {"(I)", scalar(JIX_TYP_LONG, -3), "          -3"},
      {"(I)", scalar(JIX_TYP_LONG64, JIX_LONG64(-9000000000LL)), "           -9000000000"},
      {"(I0)", scalar(JIX_TYP_ULONG64, JIX_ULONG64(18446744073709551615ULL)), "18446744073709551615"},
      {"(I0)", scalar(JIX_TYP_ULONG, JIX_ULONG(4294967295U)), "4294967295"},
      {"(I4)", scalar(JIX_TYP_DOUBLE, 12.7), "  12"},
      {"(I3)", string_scalar("42"), " 42"},
      {"(F8.3)", scalar(JIX_TYP_DOUBLE, 1.5), "   1.500"},
      {"(F0.2)", scalar(JIX_TYP_DOUBLE, 1.5), "1.50"},
      {"(F)", scalar(JIX_TYP_DOUBLE, 1.5), "       1.5000000000000000"},
      {"(F)", scalar(JIX_TYP_FLOAT, 1.5f), "      1.5000000"},
      {"(F5.1)", scalar(JIX_TYP_DOUBLE, -0.0), " -0.0"},
      {"(F4.1)", scalar(JIX_TYP_DOUBLE, 123.0), "****"},
      {"(D6.2)", scalar(JIX_TYP_LONG, 3), "  3.00"},
      {"(E10.3)", scalar(JIX_TYP_DOUBLE, 1234.5), " 1.234E+03"},
      {"(e10.3)", scalar(JIX_TYP_DOUBLE, 1234.5), " 1.234e+03"},
      {"(E12.3E3)", scalar(JIX_TYP_DOUBLE, 1234.5), "   1.234E+03"},
      {"(G10.3)", scalar(JIX_TYP_DOUBLE, 0.5), "     0.500"},
      {"(g10.3)", scalar(JIX_TYP_DOUBLE, 1e-10), "  1.00e-10"},
      {"(F8.2)", scalar(JIX_TYP_FLOAT, static_cast<float>(kInf)), "     Inf"},
      {"(F08.2)", scalar(JIX_TYP_FLOAT, static_cast<float>(-kInf)), "-0000Inf"},
      {"(F+8.2)", scalar(JIX_TYP_DOUBLE, kInf), "********"},
      {"(F+9.2)", scalar(JIX_TYP_DOUBLE, kInf), "+Infinity"},
      {"(F-10.2)", scalar(JIX_TYP_DOUBLE, -kInf), "-Infinity "},
      {"(F10.2)", scalar(JIX_TYP_DOUBLE, -kNaN), "      -NaN"},
      {"(F0)", scalar(JIX_TYP_DOUBLE, kNaN), "NaN"},
      {"(Z)", scalar(JIX_TYP_INT, JIX_INT(-1)), "   FFFF"},
      {"(z4)", scalar(JIX_TYP_LONG, 255), "  ff"},
      {"(Z0)", scalar(JIX_TYP_LONG64, JIX_LONG64(-1)), "FFFFFFFFFFFFFFFF"},
      {"(O)", scalar(JIX_TYP_INT, JIX_INT(-1)), " 177777"},
      {"(O0)", scalar(JIX_TYP_BYTE, UCHAR(8)), "10"},
      {"(B0)", scalar(JIX_TYP_LONG, 5), "101"},
      {"(B8.4)", scalar(JIX_TYP_LONG, 5), "    0101"},
      {"(B)", scalar(JIX_TYP_BYTE, UCHAR(5)), "     101"},
      {"(B08)", scalar(JIX_TYP_LONG, 5), "00000101"},
      {"(B-6)", scalar(JIX_TYP_LONG, 5), "101   "},
      {"(B2)", scalar(JIX_TYP_LONG, 5), "**"},
      {"(B0)", scalar(JIX_TYP_LONG, 0), "0"},
      {"(A3)", string_scalar("abcdef"), "abc"},
      {"(A8)", string_scalar("abcdef"), "  abcdef"},
      {"(A-8)", string_scalar("abcdef"), "abcdef  "},
      {"(A)", string_scalar("it's \"q\""), "it's \"q\""},
      {"(A5)", scalar(JIX_TYP_LONG, 42), "     "},
  };
  for (const OutCase &c : cases) {
    // The trace adds the format to a failure message, which would otherwise not tell the rows of
    // the table apart.
    SCOPED_TRACE(c.format);
    EXPECT_EQ(out1(c.format, c.value), c.want);
  }
}

TEST(FormatOutput, TextPositionAndRecordCodes) {
  JIX_VARIABLE one = scalar(JIX_TYP_LONG, 1), two = scalar(JIX_TYP_LONG, 2);
  struct Case {
    const char *format;
    std::vector<JIX_VPTR> values;
    const char *want;
  };
  // X and the T codes just move the position, so an X with nothing behind it leaves no blank.
  // Moving back overwrites: after "abcdef" the position is column 7, TL2 makes it 5, and the X
  // replaces the e. When values run out, text is still written up to the next code that needs one,
  // or up to a colon: 3('-', I2) with one value left gives "- 2-". When values remain, the format
  // resumes at its last group, so five values through (I1, 2('<', I1, '>')) give "1<2><1>" and
  // then "<2><1>".
  const Case cases[] = {
      {"('a', I2, \"b\")", {&one}, "a 1b"},
      {"(3Habc, I2)", {&one}, "abc 1"},
      {"(I3, X, I3)", {&one}, "  1"},
      {"(I3, 2X, I3)", {&one, &two}, "  1    2"},
      {"(I3, :, 'x')", {&one}, "  1"},
      {"(I3, :, 'x')", {&one, &two}, "  1x|  2"},
      {"(I2, /, I2)", {&one, &two}, " 1| 2"},
      {"(I2, //, I2)", {&one, &two}, " 1|| 2"},
      {"('abcdef', T3, 'X')", {}, "abXdef"},
      {"('abc', T6, 'X')", {}, "abc  X"},
      {"('abcdef', TL2, 'X')", {}, "abcdXf"},
      {"('ab', TR2, 'X')", {}, "ab  X"},
      {"(I2, Q, I2)", {&one, &two}, " 1"},
      {"(I3, 'x')", {&one, &two}, "  1x|  2x"},
      {"(2I3)", {&one, &two}, "  1  2"},
      {"(I3, 3('-', I2))", {&one, &two}, "  1- 2-"},
      {"(I1, 2('<', I1, '>'))", {&one, &two, &one, &two, &one}, "1<2><1>|<2><1>"},
      {"(%\"x=%5.2f\\n\")", {&one}, "x= 1.00|"},
      {"(%\"%d|%5d|%-4d|%05d|%x|%o|%s|%%|\\t.\")",
       {&one, &two, &one, &two, &one, &two, &one},
       "1|    2|1   |00002|1|2|           1|%|\t."},
      {"(%'<%e>')", {&one}, "<1.000000e+00>"},
      {"(I2, %\"[%d]\", 'z')", {&one, &two}, " 1[2]z"},
      {"$(I2)", {&one}, " 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<JIX_VPTR> v = c.values;
    EXPECT_EQ(records_of(c.format, v), c.want);
  }
}

TEST(FormatOutput, ArraysComplexAnd64BitValues) {
  JIX_COMPLEX cdata[] = {{1.0f, 2.0f}, {3.0f, -4.0f}};
  ArrayValue c(JIX_TYP_COMPLEX, cdata, 2, sizeof(JIX_COMPLEX));
  // A complex element uses two codes, real part first, so two elements fill four fields.
  EXPECT_EQ(records_of("(4F6.1)", {c.var()}), "   1.0   2.0   3.0  -4.0");
  // The smallest value is written as a subtraction because 9223372036854775808 without its sign
  // does not fit a long long.
  JIX_LONG64 big[] = {9223372036854775807LL, -9223372036854775807LL - 1};
  ArrayValue b(JIX_TYP_LONG64, big, 2, sizeof(JIX_LONG64));
  EXPECT_EQ(records_of("(I0, %\" %d\")", {b.var()}), "9223372036854775807 -9223372036854775808");
  EXPECT_EQ(records_of("(Z0)", {b.var()}), "7FFFFFFFFFFFFFFF|8000000000000000");
  JIX_LONG data[] = {1, 2, 3, 4, 5};
  ArrayValue a(JIX_TYP_LONG, data, 5, sizeof(JIX_LONG));
  // Two values go into each pass, so five values make three records, and the last one stops after
  // its single value.
  EXPECT_EQ(records_of("(2I3)", {a.var()}), "  1  2|  3  4|  5");
}

TEST(FormatOutput, DollarSuppressesOnlyTheFinalNewline) {
  std::vector<std::string> seen;
  jix::FormatTransfer t;
  t.ctx = &seen;
  // The lambda captures nothing so that it can serve as a callback pointer; it reaches the vector
  // through ctx. Here records arrive with their line ends, which is what this test is about.
  t.put_record = [](void *ctx, const char *s, JIX_MEMINT n) {
    static_cast<std::vector<std::string> *>(ctx)->emplace_back(s, static_cast<size_t>(n));
  };
  JIX_LONG data[] = {1, 2};
  ArrayValue a(JIX_TYP_LONG, data, 2, sizeof(JIX_LONG));
  JIX_VPTR values[] = {a.var()};
  // One code and two values make two records. The first keeps its newline, as another record
  // follows, and the last goes out without one.
  jix::format_write("(I2, $)", values, 1, t);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], " 1\n");
  EXPECT_EQ(seen[1], " 2");
}

TEST(FormatOutput, RefusalsAndValueErrors) {
  JIX_VARIABLE one = scalar(JIX_TYP_LONG, 1);
  JIX_VPTR values[] = {&one};
  // A format without any code that takes a value would repeat forever while a value is waiting, so
  // it is refused.
  EXPECT_EQ(raised([&] { jix::format_to_records("('x')", values, 1); }).code, JIX_M_FMT_LOOP);
  // A zeroed variable has no defined type. Output refuses it, whereas input gives such a variable
  // a type.
  JIX_VARIABLE undef{};
  JIX_VPTR u[] = {&undef};
  EXPECT_EQ(raised([&] { jix::format_to_records("(I3)", u, 1); }).code, JIX_M_UNDEFVAR);
}

// ---- Compilation ----

TEST(FormatCompile, CountsAndCodes) {
  // Returns a pointer to the shared result, so each call changes what earlier pointers show; check
  // one format before compiling the next.
  auto compile = [](const char *f) {
    jix::format_compile(f, static_cast<JIX_MEMINT>(std::strlen(f)), false, nullptr, nullptr, nullptr);
    return &jix::compiled_format();
  };
  // Repeat counts multiply into the values taken per pass: 1 + 3 * 1 = 4 here, and 2 * (1 + 3) + 1
  // = 9 for the nested format with the date code.
  EXPECT_EQ(compile("(I3, 3('-', I2))")->per_pass, 4);
  EXPECT_EQ(compile("(A,A)")->per_pass, 2);
  EXPECT_EQ(compile("(3A5)")->per_pass, 3);
  EXPECT_EQ(compile("(2(I2, 3F4), C(CYI))")->per_pass, 9);
  const jix::CompiledFormat *cf = compile("(I2, 2(I1), 'x')");
  // Code 0 is the opening parenthesis and code 1 the I2, so the group begins at index 2.
  EXPECT_EQ(cf->reversion, 2);  // the last group before the closing parenthesis
  EXPECT_EQ(cf->reversion_data, 1);
  cf = compile("(3Habc, I2)");
  EXPECT_EQ(cf->codes[1].kind, jix::kFmtH);
  EXPECT_EQ(std::string(cf->codes[1].text, 3), "abc");
  EXPECT_EQ(cf->codes[2].kind, jix::kFmtI);
  cf = compile("(%\"x=%5.2f\\n\")");
  // Fatal, because the checks below index into the codes.
  ASSERT_EQ(cf->n_codes, 6);  // ( text F / ) and the terminator
  EXPECT_EQ(cf->codes[1].kind, jix::kFmtText);
  EXPECT_EQ(std::string(cf->codes[1].text, 2), "x=");
  EXPECT_EQ(cf->codes[2].kind, jix::kFmtF);
  EXPECT_EQ(cf->codes[2].w, 5);
  EXPECT_EQ(cf->codes[2].d, 2);
  EXPECT_EQ(cf->codes[3].kind, jix::kFmtSlash);
  cf = compile("(I3 , e12.4E3, C())");
  EXPECT_EQ(cf->codes[2].e, 3);
  EXPECT_EQ(cf->n_codes, 1 + 2 + 1 + 12 + 1 + 1 + 1);  // C() filled with the default date
}

TEST(FormatCompile, SyntaxErrors) {
  // first_line is the wanted first line of the message; null means that the code alone is checked.
  struct Case {
    const char *format;
    int code;
    const char *first_line;
  };
  // The texts are compared character for character, so a change of wording in the messages has to
  // be made here too.
  const Case cases[] = {
      {"I3", JIX_M_FMT_NOOPAR, "'(' expected."},
      {"2(I3)", JIX_M_FMT_NOREPALL, "Repetition count not allowed with \"open (\"."},
      {"(I3", JIX_M_FMT_UNEXEOF, "Unexpected end of format."},
      {"(I3,,I3)", JIX_M_FMT_EXCOMMA, "Extra comma(s) in format."},
      {"(,I3)", JIX_M_FMT_EXCOMMA, nullptr},
      {"(I3,)", JIX_M_FMT_EXCOMMA, nullptr},
      {"('it''s')", JIX_M_FMT_NOSEP, nullptr},  // a quote cannot be doubled inside
      {"(I3 I3)", JIX_M_FMT_NOSEP, "Expected comma or slash."},
      {"(%\"a\" I3)", JIX_M_FMT_NOSEP, nullptr},
      {"(2/)", JIX_M_FMT_NOREPALL, "Repetition count not allowed with \"/\"."},
      {"(/ /)", JIX_M_FMT_NOCOMMA, "Comma expected."},
      {"(K)", JIX_M_FMT_BADTEXT, "Unexpected text in format."},
      {"(%d)", JIX_M_FMT_BADTEXT, nullptr},
      {"(%\"%k\")", JIX_M_FMT_BADTEXT, nullptr},
      {"(CXI)", JIX_M_FMT_BADTEXT, nullptr},
      {"(I3) x", JIX_M_FMT_TEXTLEFT, "Unexpected text at end of format."},
      {"(I256)", JIX_M_FMT_RNG, "Value is out of allowed range (0 - 255)."},
      {"(256Habc)", JIX_M_FMT_RNG, "Value is out of allowed range (1 - 255)."},
      {"(0I3)", JIX_M_FMT_RNGMIN, "Value must be greater or equal to 1."},
      {"(T0)", JIX_M_FMT_RNGMIN, nullptr},
      {"(2Q)", JIX_M_FMT_NOREPALL, "Repetition count not allowed with \"Q\"."},
      {"(T)", JIX_M_FMT_EXINT, "Expected integer value."},
      {"(F5.)", JIX_M_FMT_EXINT, nullptr},
      {"(E10.2E)", JIX_M_FMT_EXINT, nullptr},
      {"(5Habc)", JIX_M_FMT_SHRTHFLD, "Not enough characters in Hollerith field."},
      {"(I++3)", JIX_M_FMT_EXFLAG, "Extra flag character (+, always sign) in format."},
      {"(I--3)", JIX_M_FMT_EXFLAG, "Extra flag character (-, left jusify) in format."},
      {"(C(I3))", JIX_M_FMT_NOTINDATE, "Format code not allowed within a date specification: \"I\"."},
      {"(CYI)", JIX_M_FMT_ONLYINDATE, "Format code only allowed within a date specification: \"CYI\"."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    Raised r = compile_error(c.format);
    EXPECT_EQ(r.code, c.code);
    if (c.first_line) {
      // The lines after the first show the format and a marker, which have a test of their own. If
      // there is no line break, find gives npos and the whole text is compared.
      EXPECT_EQ(r.text.substr(0, r.text.find('\n')), c.first_line);
    }
  }
}

TEST(FormatCompile, ErrorDisplayMarksThePosition) {
  Raised r = compile_error("(I3,,I3)");
  // The display opens with a quote, so the caret after five blanks stands in column 6, under the
  // second comma.
  EXPECT_EQ(r.text, "Extra comma(s) in format.\n\"(I3,,I3)\"\n     ^");
  // Far into a long format: "..." and the 64 characters before the error.
  std::string f = "(";
  // One parenthesis and 66 times three characters are 199, which puts the K at index 199.
  for (int i = 0; i < 66; ++i) f += "I1,";  // 199 characters
  f += "K)";
  r = compile_error(f.c_str());
  EXPECT_EQ(r.code, JIX_M_FMT_BADTEXT);
  // The cut display starts at index 199 - 64 = 135 and has "..." in place of the opening quote.
  // The marker therefore needs 3 + 64 blanks to stand under the K.
  std::string want_display = "..." + f.substr(199 - 64) + "\"";
  std::string want_marker = std::string(3 + 64, ' ') + "^";
  EXPECT_EQ(r.text, "Unexpected text in format.\n" + want_display + "\n" + want_marker);
}

TEST(FormatCompile, TooManyElements) {
  std::string f = "(";
  // The comma goes before every element but the first, since a leading or trailing comma would
  // raise a different error.
  for (int i = 0; i < 250; ++i) f += i ? ",I1" : "I1";
  f += ")";
  Raised r = compile_error(f.c_str());
  EXPECT_EQ(r.code, JIX_M_FMT_TOOCOMP);
  EXPECT_EQ(r.text, "Format has too many elements. Re-write as multiple I/O statements.");
  // Repeat counts multiply through nested groups, and the elements of a
  // pass add up: beyond the 64-bit range both are too many elements.
  for (const char *huge : {"(2222222222222(2222222222222(A5)))", "(3000000(3000000000000(I1, 2(A))))",
                           "(4000000(1000000000000A, 1000000000000A, 1000000000000A))",
                           "(3000000(1000(1000(1000(1000(1000(1000(C(CYI)))))))))"}) {
    // The first format multiplies to about 4.9e24. In the third, each A alone gives 4e18, which
    // fits in 64 bits, but the three together give 1.2e19, which does not.
    SCOPED_TRACE(huge);
    EXPECT_EQ(compile_error(huge).code, JIX_M_FMT_TOOCOMP);
  }
  // Just within the range.
  jix::format_compile("(3000000(3000000000000A))", 25, false, nullptr, nullptr, nullptr);
  // 3000000 * 3000000000000 is 9e18, just under the limit of about 9.22e18.
  EXPECT_EQ(jix::compiled_format().per_pass, 9000000000000000000LL);
}

// ---- Input ----

struct Records {
  // next is the index of the line the following request gets.
  std::vector<std::string> lines;
  size_t next = 0;
};

// Hands out one line per request. Asking beyond the last one raises an error, so a format that
// reads too many records fails the test instead of going on without end.
void feed(void *ctx, JIX_IO_BUFFER *line, JIX_MEMINT) {
  auto *r = static_cast<Records *>(ctx);
  if (r->next >= r->lines.size()) JIX_Message(JIX_M_GENERIC, MSG_IO_LONGJMP, "end of test input");
  const std::string &s = r->lines[r->next++];
  // The buffer is grown before the copy, with one byte to spare beyond the text.
  if (line->size < static_cast<JIX_MEMINT>(s.size()) + 1)
    JIX_IOBufGrow(line, static_cast<JIX_MEMINT>(s.size()) + 1, 1, nullptr, "test input", MSG_LONGJMP, nullptr);
  std::memcpy(line->base, s.data(), s.size());
  line->length = static_cast<JIX_MEMINT>(s.size());
  // base may have moved when the buffer grew, so the cursor is set last; reading starts from it.
  line->cursor = line->base;
}

// The vector of pointers is a copy, but the pointers lead to the caller's variables, where the
// results arrive.
void read_with(const char *format, std::vector<std::string> lines, std::vector<JIX_VPTR> values) {
  Records r{std::move(lines)};
  jix::FormatTransfer t;
  // The number comes back in the end-of-record message that the error test compares.
  t.unit = 5;
  t.ctx = &r;
  t.get_record = feed;
  jix::format_read(format, values.data(), static_cast<int>(values.size()), t);
}

TEST(FormatInput, NumericFields) {
  JIX_VARIABLE a = scalar(JIX_TYP_LONG, 0), b = scalar(JIX_TYP_LONG, 0);
  read_with("(I3)", {"12,45"}, {&a});
  EXPECT_EQ(a.value.l, 12);
  // The first field is "1 2", where the blank ends the number at 1; the second is " 3".
  read_with("(2I3)", {"1 2 3"}, {&a, &b});
  EXPECT_EQ(a.value.l, 1);
  EXPECT_EQ(b.value.l, 3);
  read_with("(I3, I3)", {"12,45"}, {&a, &b});  // the comma ends the first field
  EXPECT_EQ(b.value.l, 45);
  // The record has two characters left for the three-column octal field, which is accepted: octal
  // 17 is 15.
  read_with("(Z4, O3)", {"ff  17"}, {&a, &b});
  EXPECT_EQ(a.value.l, 255);
  EXPECT_EQ(b.value.l, 15);
  read_with("(B8)", {"00000101"}, {&a});
  EXPECT_EQ(a.value.l, 5);
  // With width 0 leading blanks are skipped, and the doubled comma does not count as an empty
  // field.
  read_with("(I0, I0)", {"  -7,, 9"}, {&a, &b});
  EXPECT_EQ(a.value.l, -7);
  EXPECT_EQ(b.value.l, 9);

  JIX_VARIABLE d = scalar(JIX_TYP_DOUBLE, 1.0), f = scalar(JIX_TYP_FLOAT, 1.0f);
  // A blank field stores 0 and does not keep the 1.0 set above.
  read_with("(F5)", {"     "}, {&d});
  EXPECT_EQ(d.value.d, 0.0);
  read_with("(F8)", {"1.5D2"}, {&d});
  EXPECT_EQ(d.value.d, 150.0);
  read_with("(F5, F5)", {" -Inf  nan"}, {&d, &f});
  // isinf is true for both infinities, so the sign is checked separately.
  EXPECT_TRUE(std::isinf(d.value.d) && d.value.d < 0);
  EXPECT_TRUE(std::isnan(f.value.f));
  JIX_VARIABLE l64 = scalar(JIX_TYP_LONG64, JIX_LONG64(0));
  read_with("(I0)", {"-9000000000"}, {&l64});
  EXPECT_EQ(l64.value.l64, -9000000000LL);
  JIX_VARIABLE u64 = scalar(JIX_TYP_ULONG64, JIX_ULONG64(0));
  // Sixteen hexadecimal digits fill all 64 bits, which a detour through a signed or double value
  // would not keep.
  read_with("(%\"%x\")", {"ffffffffffffffff"}, {&u64});
  EXPECT_EQ(u64.value.ul64, 18446744073709551615ULL);
}

TEST(FormatInput, TextPositionAndTypes) {
  JIX_VARIABLE s = scalar(JIX_TYP_LONG, 0), n = scalar(JIX_TYP_LONG, 0), q = scalar(JIX_TYP_LONG, 0);
  // T4 goes to column 4, I2 reads "42" and ends at column 6, and TL3 goes back to the blank in
  // column 3. After I1 the position is column 4, so Q stores the number of characters left, the 5
  // of "42xyz".
  read_with("(T4, I2, TL3, I1, Q)", {"ab 42xyz"}, {&s, &n, &q});
  EXPECT_EQ(s.value.l, 42);
  EXPECT_EQ(n.value.l, 0);  // the blank field at column 3
  EXPECT_EQ(q.value.l, 5);
  JIX_STRING text[2] = {};
  ArrayValue strs(JIX_TYP_STRING, text, 2, sizeof(JIX_STRING));
  read_with("(A3, X, A5)", {"abc de"}, {strs.var()});
  EXPECT_EQ(std::string(text[0].s, static_cast<size_t>(text[0].slen)), "abc");
  // Two characters are left for a field of five, and the string is filled up with blanks to the
  // full width.
  EXPECT_EQ(std::string(text[1].s, static_cast<size_t>(text[1].slen)), "de   ");
  // The strings were filled by the read and are released here; the array itself is a local.
  JIX_StrDelete(text, 2);
  JIX_VARIABLE undef{};
  // An undefined variable takes its type from the code, so F makes it a FLOAT.
  read_with("(F4)", {" 2.5"}, {&undef});
  EXPECT_EQ(undef.type, JIX_TYP_FLOAT);
  EXPECT_EQ(undef.value.f, 2.5f);
  JIX_COMPLEX c[1] = {};
  ArrayValue cv(JIX_TYP_COMPLEX, c, 1, sizeof(JIX_COMPLEX));
  read_with("(2F4)", {" 1.5-2.0"}, {cv.var()});
  EXPECT_EQ(c[0].r, 1.5f);
  EXPECT_EQ(c[0].i, -2.0f);
  JIX_VARIABLE a = scalar(JIX_TYP_LONG, 0), b = scalar(JIX_TYP_LONG, 0);
  // The slash drops the rest of the first record and requests the next line.
  read_with("(I2, /, I2)", {"11", "22"}, {&a, &b});
  EXPECT_EQ(a.value.l, 11);
  EXPECT_EQ(b.value.l, 22);
  read_with("(I2)", {"11", "22"}, {&a, &b});  // reversion starts a new record
  EXPECT_EQ(b.value.l, 22);
}

TEST(FormatInput, Errors) {
  // Starts at 9 so that the clearing to 0 after the failed read can be seen.
  JIX_VARIABLE a = scalar(JIX_TYP_LONG, 9);
  Raised r = raised([&] { read_with("(I3)", {"abc"}, {&a}); });
  EXPECT_EQ(r.code, JIX_M_FMT_DATAMIS);
  EXPECT_EQ(r.text, "Unable to apply format code I to input: \"abc\".");
  EXPECT_EQ(a.value.l, 0);  // unfilled elements are cleared
  JIX_LONG data[3] = {7, 7, 7};
  ArrayValue arr(JIX_TYP_LONG, data, 3, sizeof(JIX_LONG));
  // The fields are "1 " and "2", and nothing is left for the third. Elements read before the error
  // stay, and the rest are cleared, so 7 becomes 0.
  r = raised([&] { read_with("(3I2)", {"1 2"}, {arr.var()}); });
  EXPECT_EQ(r.code, JIX_M_FMT_EOR);
  EXPECT_EQ(r.text, "End of input record encountered on file unit: 5.");
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(data[2], 0);
  r = raised([&] { read_with("(I0)", {"  x1"}, {&a}); });
  EXPECT_EQ(r.code, JIX_M_FMT_DATAMIS);
  // A free-form field skips the leading blanks, so they are missing from the quoted input.
  EXPECT_EQ(r.text, "Unable to apply format code I to input: \"x1\".");
}

// ---- Binary digit fields ----

TEST(FormatBinary, ReadAndWrite) {
  char buf[80];
  JIX_LONG v = 5;
  // The comma expression runs the call first and then compares the buffer. Width 6 with at least 4
  // digits, left-justified, gives "0101" and two blanks.
  EXPECT_STREQ((JIX_BinFmtOutput(buf, 6, 4, 0, 1, JIX_TYP_LONG, &v), buf), "0101  ");
  JIX_UINT u = 0;
  // There are more digits than the 16 bits of a UINT hold, and the low 16 remain.
  EXPECT_EQ(JIX_BinFmtRead("  1111111111111111111", 0, JIX_TYP_UINT, &u), 1);
  EXPECT_EQ(u, 0xFFFF);  // digits beyond the width are lost
  // Blank text holds no number and gives 0, the result for failure.
  EXPECT_EQ(JIX_BinFmtRead("  ", 0, JIX_TYP_UINT, &u), 0);
  // The second argument decides about text after the digits: with 0 the "x" makes the read fail,
  // with 1 it is ignored.
  EXPECT_EQ(JIX_BinFmtRead("101 x", 0, JIX_TYP_UINT, &u), 0);
  EXPECT_EQ(JIX_BinFmtRead("101 x", 1, JIX_TYP_UINT, &u), 1);
  EXPECT_EQ(u, 5);
  // A floating type cannot take binary digits, which raises an error instead of returning 0.
  EXPECT_EQ(raised([&] { JIX_BinFmtRead("1", 0, JIX_TYP_FLOAT, &u); }).code, JIX_M_INTERR);
}

}  // namespace
