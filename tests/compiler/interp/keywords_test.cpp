// Keyword processing: matching the keywords of a call against a routine's
// table and storing their values into the routine's result record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "jix_export.h"
#include "runtime/memory/memory.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/call.hpp"

namespace {

using jixtest::ArrayValue;
using jixtest::Call;
using jixtest::raised_code;
using jixtest::scalar;
using jixtest::string_scalar;

// ---- Matching names -------------------------------------------------------

struct Names {
  // The macro declares `_jix_kw_free`, which the tests read after a call: 1 means the call kept
  // copies and owes a JIX_KWFree, 0 means it kept nothing.
  JIX_KW_RESULT_FIRST_FIELD;
  // One "specified" word for each entry. As the entries share one value field, these words alone
  // tell which entry a written keyword reached.
  int color, count, position, print, printer;
  JIX_LONG value;  // shared by every entry
};

// The same entries, once as a plain table and once sorted for the fast scan.
#define NAME_ENTRIES \
  {"COLOR", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Names, color), JIX_KW_OFFSET(Names, value)}, \
      {"COUNT", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Names, count), JIX_KW_OFFSET(Names, value)}, \
      {"POSITION", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Names, position), JIX_KW_OFFSET(Names, value)}, \
      {"PRINT", JIX_TYP_LONG, 2, 0, JIX_KW_OFFSET(Names, print), JIX_KW_OFFSET(Names, value)}, \
      {"PRINTER", JIX_TYP_LONG, 3, 0, JIX_KW_OFFSET(Names, printer), JIX_KW_OFFSET(Names, value)},

// NAME_ENTRIES ends in a comma, so the terminator with the null name follows it directly. Without
// a marker in front, the order of the entries is free.
const JIX_KW_ITEM kPlainNames[] = {NAME_ENTRIES{nullptr, 0, 0, 0, nullptr, nullptr}};
// The leading entry with an empty name marks the table as sorted. The names after it must then
// stay in ascending order, or the call is refused; a new entry in NAME_ENTRIES has to go in its
// alphabetical place.
const JIX_KW_ITEM kSortedNames[] = {{"", 0, 0, 0, nullptr, nullptr},
                                    NAME_ENTRIES{nullptr, 0, 0, 0, nullptr, nullptr}};

// Which "specified" word a keyword as written sets, under a mask; "" for none.
std::string matched(const JIX_KW_ITEM *table, const char *written, int mask) {
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call call;
  call.kw(written, &one);
  Names r{};
  // A refused keyword unwinds out of this call, so the code below runs for accepted keywords only.
  JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), table, nullptr, mask, &r);
  // The names are appended rather than returned at the first hit: if a call set two words, the
  // result would be a joined text such as "COUNTPRINT" and equal no expected entry.
  std::string out;
  if (r.color) out += "COLOR";
  if (r.count) out += "COUNT";
  if (r.position) out += "POSITION";
  if (r.print) out += "PRINT";
  if (r.printer) out += "PRINTER";
  return out;
}

// One written keyword under one mask, with either the entry it must reach or the message code it
// must raise.
struct MatchCase {
  const char *written;
  int mask;
  const char *entry;  // null: refused with the code below
  int code;
};

// An entry takes part when its own mask shares a bit with the call's. PRINT has 2, PRINTER 3, the
// others 1. So "PRI" under mask 1 can only mean PRINTER (2 & 1 is 0), while under mask 2 both
// PRINT and PRINTER remain and the abbreviation is ambiguous. "P" under mask 1 is torn between
// POSITION and PRINTER.
const MatchCase kMatchCases[] = {
    {"COUNT", 1, "COUNT", 0},
    {"cou", 1, "COUNT", 0},
    {"Pos", 1, "POSITION", 0},
    {"PRINT", 3, "PRINT", 0},  // written out in full: wins over PRINTER
    {"printe", 3, "PRINTER", 0},
    {"PRI", 1, "PRINTER", 0},  // PRINT is not accepted under mask 1
    {"PRINT", 1, "PRINTER", 0},
    {"CO", 1, nullptr, JIX_M_KEYWORD_AMBIGUOUS},
    {"P", 1, nullptr, JIX_M_KEYWORD_AMBIGUOUS},
    {"PRI", 2, nullptr, JIX_M_KEYWORD_AMBIGUOUS},
    {"COUNTS", 1, nullptr, JIX_M_KEYWORD_BAD},
    {"XYZ", 3, nullptr, JIX_M_KEYWORD_BAD},
    {"COLOR", 2, nullptr, JIX_M_KEYWORD_BAD},  // entry not accepted under the mask
};

// The parameter is the table itself, so that the plain scan and the sorted scan have to give the
// same answers for the same cases.
class KeywordMatch : public ::testing::TestWithParam<const JIX_KW_ITEM *> {};

TEST_P(KeywordMatch, AbbreviationsMasksAndRefusals) {
  for (const MatchCase &c : kMatchCases) {
    SCOPED_TRACE(std::string(c.written) + " mask " + std::to_string(c.mask));
    if (c.entry) {
      EXPECT_EQ(matched(GetParam(), c.written, c.mask), c.entry);
    } else {
      // raised_code runs the lambda and yields the code of the message that unwound it; the text
      // `matched` would return is of no interest here.
      EXPECT_EQ(raised_code([&] { matched(GetParam(), c.written, c.mask); }), c.code);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndSorted, KeywordMatch, ::testing::Values(kPlainNames, kSortedNames),
                         [](const ::testing::TestParamInfo<const JIX_KW_ITEM *> &info) {
                           // This compares addresses, not contents: the parameter is the pointer
                           // to the first entry of one of the two arrays.
                           return std::string(info.param == kSortedNames ? "Sorted" : "Plain");
                         });

// A sorted table out of order would lose keywords to the bisection without a
// word: it is refused at every call, with or without keywords, naming the
// entry out of place; the same entries in a plain table are found.
const JIX_KW_ITEM kOutOfOrder[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"COLOR", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Names, color), JIX_KW_OFFSET(Names, value)},
    {"POSITION", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Names, position), JIX_KW_OFFSET(Names, value)},
    {"COUNT", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(Names, count), JIX_KW_OFFSET(Names, value)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// It has the argument list of a system procedure, so that Call can run it under a routine name;
// the message is expected to quote that name.
void out_of_order_routine(int argc, JIX_VPTR *argv, char *argk) {
  Names r{};
  JIX_KWProcessByOffset(argc, argv, argk, kOutOfOrder, nullptr, 1, &r);
}

TEST(Keywords, ASortedTableOutOfOrderIsRefusedAtEveryCall) {
  // The empty string stands for a call without keywords. The refusal must not depend on a keyword
  // being looked up, nor on which one: POSITION is in the table just before the entry out of
  // place.
  for (const char *written : {"COUNT", "POSITION", ""}) {
    SCOPED_TRACE(written);
    JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
    Call call("SCALE_ADD");
    if (*written) call.kw(written, &one);
    EXPECT_EQ(raised_code([&] { call.pro(out_of_order_routine); }), JIX_M_INTERR);
    const JIX_STRING &msg = jix::error_state().fields.msg;
    // The text is taken by its stored length, not by a terminator.
    std::string text(msg.s, static_cast<size_t>(msg.slen));
    // A long message is broken into lines as wide as the terminal's, the
    // later ones indented: read it as one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    // With line breaks already turned into blanks, this drops each blank that follows another, so
    // a break plus its indent becomes one blank. The search below then works for any terminal
    // width.
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
               text.end());
    EXPECT_NE(text.find("keyword table of SCALE_ADD has COUNT after POSITION"), std::string::npos) << text;
  }
  // Sorted in order, the same names are found, the check kept from then on;
  // the entries without the marker are a plain table, in any order.
  for (int round = 0; round < 2; ++round) EXPECT_EQ(matched(kSortedNames, "COUNT", 1), "COUNT");
  // Adding 1 steps over the marker entry. What is left is the same misordered list read as a plain
  // table, where COUNT is found by going through the entries.
  EXPECT_EQ(matched(kOutOfOrder + 1, "COUNT", 1), "COUNT");
}

// "COU" and "COUNT" differ as written but reach the same entry, so duplicates are judged by the
// entry matched and not by the spelling.
TEST(Keywords, SameKeywordTwiceIsRefused) {
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call call;
  call.kw("COU", &one).kw("COUNT", &one);
  Names r{};
  EXPECT_EQ(raised_code(
                [&] { JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kPlainNames, nullptr, 1, &r); }),
            JIX_M_KEYWORD_DUP);
}

TEST(Keywords, NameAsWritten) {
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call call;
  // The written "print" comes first and also begins PRINTER, yet PRINTER must give "PRINTE" below.
  // Taking the first written keyword that is a prefix of the name would therefore be wrong. The
  // answers keep the caller's own case, as "col" shows.
  call.arg(&one).kw("print", &one).kw("PRINTE", &one).kw("col", &one);
  EXPECT_STREQ(JIX_KWNameAsWritten(call.argc(), call.argk(), "PRINT"), "print");
  EXPECT_STREQ(JIX_KWNameAsWritten(call.argc(), call.argk(), "PRINTER"), "PRINTE");
  EXPECT_STREQ(JIX_KWNameAsWritten(call.argc(), call.argk(), "COLOR"), "col");
  EXPECT_EQ(JIX_KWNameAsWritten(call.argc(), call.argk(), "COUNT"), nullptr);
  // A call without a keyword block has no written names, so the lookup gives null instead of
  // reading the block.
  EXPECT_EQ(JIX_KWNameAsWritten(1, nullptr, "COUNT"), nullptr);
}

// ---- Positional arguments -------------------------------------------------

TEST(Keywords, PositionalCountAndPlainArguments) {
  JIX_VARIABLE a = scalar<JIX_LONG>(JIX_TYP_LONG, 1), b = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  JIX_VARIABLE c = scalar<JIX_LONG>(JIX_TYP_LONG, 7);
  // A native caller's block may put a keyword between positional arguments.
  char block[] = "\0COUNT\0\0";
  JIX_VPTR argv[] = {&a, &c, &b};
  // Three places are needed because the second call below, without a block, counts all three
  // arguments as positional.
  JIX_VPTR plain[3] = {};
  Names r{};
  // The result is the number of positional arguments, not argc. They are packed together: `b` is
  // third in argv but lands in plain[1].
  EXPECT_EQ(JIX_KWProcessByOffset(3, argv, block, kPlainNames, plain, 1, &r), 2);
  EXPECT_EQ(plain[0], &a);
  EXPECT_EQ(plain[1], &b);
  EXPECT_EQ(r.count, 1);

  // No block: every argument is positional and nothing is set.
  r.count = 5;
  // Without the block the same argv has no keyword, so `c` now counts as positional and `b` moves
  // from plain[1] to plain[2].
  EXPECT_EQ(JIX_KWProcessByOffset(3, argv, nullptr, kPlainNames, plain, 1, &r), 3);
  EXPECT_EQ(plain[2], &b);
  EXPECT_EQ(r.count, 0);
}

// ---- Kinds of entry -------------------------------------------------------

struct Kinds {
  JIX_KW_RESULT_FIRST_FIELD;
  // IMPLIED, IN, KEEP, LEVEL and OUT report into these words. PRINT and OTHER have none, so a call
  // can give them without any of these changing.
  int given_level, given_out, given_in, given_mode, given_keep;
  JIX_LONG64 level;
  JIX_VPTR out, in;
  // IMPLIED and PRINT both write here, each its own bit, which lets one field collect several
  // flags.
  int mode;
  double keep;
  JIX_LONG untouched;
};

// The number or-ed into JIX_KW_VALUE is the bit the entry contributes to `mode`: 2 for IMPLIED, 1
// for PRINT. IN and OUT have type 0 because they store the argument's pointer and convert nothing.
// OTHER carries mask 2 and the tests on this table pass mask 1, so it is never accepted there.
// OTHER after PRINT breaks the alphabet, which a table without the marker allows.
const JIX_KW_ITEM kKinds[] = {
    {"IMPLIED", JIX_TYP_LONG, 1, JIX_KW_VALUE | 2, JIX_KW_OFFSET(Kinds, given_mode), JIX_KW_OFFSET(Kinds, mode)},
    {"IN", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(Kinds, given_in), JIX_KW_OFFSET(Kinds, in)},
    {"KEEP", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(Kinds, given_keep), JIX_KW_OFFSET(Kinds, keep)},
    {"LEVEL", JIX_TYP_LONG64, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kinds, given_level), JIX_KW_OFFSET(Kinds, level)},
    {"OUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(Kinds, given_out), JIX_KW_OFFSET(Kinds, out)},
    {"PRINT", JIX_TYP_LONG, 1, JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(Kinds, mode)},
    {"OTHER", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kinds, untouched)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

Kinds preset() {
  Kinds r;
  // The fill makes the "specified" words, the pointers and `level` nonzero, so a field that
  // processing clears can be told from one it skips. A record that started as zeros would pass the
  // checks either way.
  std::memset(&r, 0x5A, sizeof r);
  // `mode` needs a known start because the flag entries contribute single bits to it; with the
  // fill in place the values 0, 1 and 3 expected below could not be relied on.
  r.mode = 0;
  r.keep = 0.25;
  return r;
}

TEST(Keywords, AbsentKeywordsClearSpecifiedAndZeroOnlyWhereAsked) {
  Call call;
  Kinds r = preset();
  // The fill value is saved before the call, as the check is that the field did not change, not
  // that it has a certain value.
  JIX_LONG untouched = r.untouched;
  EXPECT_EQ(JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kKinds, nullptr, 1, &r), 0);
  EXPECT_EQ(r._jix_kw_free, 0);
  EXPECT_EQ(r.given_level + r.given_out + r.given_in + r.given_mode + r.given_keep, 0);
  EXPECT_EQ(r.level, 0);              // zeroed
  EXPECT_EQ(r.out, nullptr);          // zeroed
  EXPECT_EQ(r.keep, 0.25);            // the routine's default stays
  EXPECT_EQ(r.untouched, untouched);  // not accepted under the mask: left alone
}

TEST(Keywords, EachKindStoresItsValue) {
  JIX_VARIABLE level = scalar<JIX_INT>(JIX_TYP_INT, -7);
  JIX_VARIABLE out{};  // undefined: an output variable may be
  JIX_VARIABLE in = string_scalar("kept as it is");
  JIX_VARIABLE set = scalar<JIX_INT>(JIX_TYP_INT, 1);
  JIX_VARIABLE keep = scalar<float>(JIX_TYP_FLOAT, 1.5f);
  Call call;
  // The keywords are given in another order than the table's, and LEVEL is abbreviated; neither
  // matters to a plain table.
  call.kw("LEV", &level).kw("OUT", &out).kw("IN", &in).kw("PRINT", &set).kw("IMPLIED", &set).kw("KEEP", &keep);
  Kinds r = preset();
  JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kKinds, nullptr, 1, &r);
  EXPECT_EQ(r.level, -7);
  // OUT and IN give the routine the caller's own variable, not a copy, which is what lets a
  // routine write its result through OUT.
  EXPECT_EQ(r.out, &out);
  EXPECT_EQ(r.in, &in);
  EXPECT_EQ(r.mode, 3);  // both bits
  EXPECT_EQ(r.keep, 1.5);
  // Six keywords were given but the sum is 5, because PRINT has no "specified" word.
  EXPECT_EQ(r.given_level + r.given_out + r.given_in + r.given_mode + r.given_keep, 5);
  EXPECT_EQ(r._jix_kw_free, 0);  // nothing was kept
}

// The value decides only whether the entry's bit is set; it is not stored itself. The integer 2
// gives mode 1, and 0.5 counts as true though it would truncate to 0. A string is true when it is
// not empty.
TEST(Keywords, OrFlagNeedsATrueValue) {
  struct Case {
    JIX_VARIABLE value;
    int mode;
  };
  const Case cases[] = {
      {scalar<JIX_INT>(JIX_TYP_INT, 0), 0},
      {scalar<JIX_INT>(JIX_TYP_INT, 2), 1},
      {scalar<double>(JIX_TYP_DOUBLE, 0.5), 1},
      {string_scalar(""), 0},
      {string_scalar("x"), 1},
  };
  for (const Case &c : cases) {
    // The case is const, and a keyword argument is passed as a pointer to a variable that is not,
    // hence the copy.
    JIX_VARIABLE v = c.value;
    Call call;
    call.kw("PRINT", &v);
    Kinds r = preset();
    JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kKinds, nullptr, 1, &r);
    EXPECT_EQ(r.mode, c.mode) << "type " << int(v.type);
  }
}

// ---- Value conversions ----------------------------------------------------

struct Conv {
  JIX_KW_RESULT_FIRST_FIELD;
  UCHAR b;
  JIX_INT i;
  JIX_LONG l;
  JIX_UINT ui;
  JIX_ULONG ul;
  JIX_LONG64 l64;
  JIX_ULONG64 ul64;
  float f;
  double d;
};

// The "specified" offset is null throughout, so only values are stored. L and UL also begin L64
// and UL64; they can be used because a name written in full wins over a longer one.
const JIX_KW_ITEM kConv[] = {{"B", JIX_TYP_BYTE, 1, 0, nullptr, JIX_KW_OFFSET(Conv, b)},
                             {"D", JIX_TYP_DOUBLE, 1, 0, nullptr, JIX_KW_OFFSET(Conv, d)},
                             {"F", JIX_TYP_FLOAT, 1, 0, nullptr, JIX_KW_OFFSET(Conv, f)},
                             {"I", JIX_TYP_INT, 1, 0, nullptr, JIX_KW_OFFSET(Conv, i)},
                             {"L", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(Conv, l)},
                             {"L64", JIX_TYP_LONG64, 1, 0, nullptr, JIX_KW_OFFSET(Conv, l64)},
                             {"UI", JIX_TYP_UINT, 1, 0, nullptr, JIX_KW_OFFSET(Conv, ui)},
                             {"UL", JIX_TYP_ULONG, 1, 0, nullptr, JIX_KW_OFFSET(Conv, ul)},
                             {"UL64", JIX_TYP_ULONG64, 1, 0, nullptr, JIX_KW_OFFSET(Conv, ul64)},
                             {nullptr, 0, 0, 0, nullptr, nullptr}};

// `value` is a parameter, so its address stays good for the whole call. The record may be returned
// by value since it holds plain numbers and no kept text.
Conv convert(const char *keyword, JIX_VARIABLE value) {
  Call call;
  call.kw(keyword, &value);
  Conv r{};
  JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kConv, nullptr, 1, &r);
  return r;
}

TEST(Keywords, ValuesConvertByTheElementRules) {
  // Fractions are cut towards zero: -2.7 gives -2, not -3.
  EXPECT_EQ(convert("L", scalar<double>(JIX_TYP_DOUBLE, -2.7)).l, -2);
  EXPECT_EQ(convert("L", scalar<float>(JIX_TYP_FLOAT, 3.0e9f)).l, std::numeric_limits<JIX_LONG>::min());
  // 40000 fits a LONG but not an INT, and the low 16 bits are kept: 40000 - 65536 = -25536. 3.0e9
  // does not fit a LONG either; the line above shows it becoming the smallest LONG, whose low 16
  // bits are 0, and 0 is what the next line expects.
  EXPECT_EQ(convert("I", scalar<float>(JIX_TYP_FLOAT, 40000.0f)).i, -25536);
  EXPECT_EQ(convert("I", scalar<float>(JIX_TYP_FLOAT, 3.0e9f)).i, 0);
  // The low 8 bits are kept: 300 - 256 = 44, for an integer and for a float alike.
  EXPECT_EQ(convert("B", scalar<JIX_LONG>(JIX_TYP_LONG, 300)).b, 44);
  EXPECT_EQ(convert("B", scalar<float>(JIX_TYP_FLOAT, 300.0f)).b, 44);
  EXPECT_EQ(convert("B", scalar<float>(JIX_TYP_FLOAT, 1.0e20f)).b, 0);
  EXPECT_EQ(convert("UI", scalar<JIX_LONG>(JIX_TYP_LONG, -1)).ui, 65535);
  EXPECT_EQ(convert("UL64", scalar<JIX_INT>(JIX_TYP_INT, -1)).ul64, 18446744073709551615ULL);
  // This value lies above the largest signed 64-bit number, about 9.22e18, so it would be lost if
  // the conversion went through LONG64 alone. The negative value on the next line wraps instead:
  // 2^64 - 3.
  EXPECT_EQ(convert("UL64", scalar<double>(JIX_TYP_DOUBLE, 1.8e19)).ul64, 18000000000000000000ULL);
  EXPECT_EQ(convert("UL64", scalar<double>(JIX_TYP_DOUBLE, -3.0)).ul64, 18446744073709551613ULL);
  EXPECT_EQ(convert("UL64", scalar<double>(JIX_TYP_DOUBLE, NAN)).ul64, 1ULL << 63);
  EXPECT_EQ(convert("L64", scalar<double>(JIX_TYP_DOUBLE, 1.0e30)).l64, std::numeric_limits<JIX_LONG64>::min());
  EXPECT_EQ(convert("UL", scalar<UCHAR>(JIX_TYP_BYTE, 200)).ul, 200u);
  // The source must be read as unsigned: the same 32 bits as a signed LONG would be -294967296.
  EXPECT_EQ(convert("D", scalar<JIX_ULONG>(JIX_TYP_ULONG, 4000000000u)).d, 4.0e9);
  // A complex value gives its real part and the imaginary part is dropped, here and for the single
  // precision value below.
  EXPECT_EQ(convert("D", scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, JIX_DCOMPLEX{2.5, 9.0})).d, 2.5);
  EXPECT_EQ(convert("L", scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{-4.5f, 1.0f})).l, -4);
  EXPECT_EQ(convert("F", scalar<double>(JIX_TYP_DOUBLE, 0.1)).f, 0.1f);
}

TEST(Keywords, StringValuesReadAsNumbers) {
  // Leading blanks are skipped and reading stops at the first character that cannot belong to the
  // number. The rest is ignored without an error.
  EXPECT_EQ(convert("L", string_scalar("  12abc")).l, 12);
  EXPECT_EQ(convert("L", string_scalar("-5")).l, -5);
  EXPECT_EQ(convert("UL64", string_scalar("-1")).ul64, 18446744073709551615ULL);
  EXPECT_EQ(convert("L", string_scalar("")).l, 0);
  // The letter d is accepted as an exponent: 1.5 times 10^2.
  EXPECT_EQ(convert("D", string_scalar("1.5d2")).d, 150.0);
  EXPECT_EQ(convert("D", string_scalar(" -Inf")).d, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(convert("F", string_scalar("NaN")).f));
  // A text with no number gives 0 after the conversion message, and goes on.
  EXPECT_EQ(convert("L", string_scalar("abc")).l, 0);
}

TEST(Keywords, ValuesOfTheWrongKindAreRefused) {
  struct Case {
    const char *keyword;
    JIX_VARIABLE value;
    int code;
  };
  JIX_VARIABLE file = scalar<JIX_LONG>(JIX_TYP_LONG, 0);
  // The flag alone makes this variable a file variable. Its type is still LONG and its value 0, so
  // the refusal has to look at the flags and not just at the type.
  file.flags = JIX_VAR_FILE;
  const Case cases[] = {
      {"L", JIX_VARIABLE{}, JIX_M_UNDEFVAR},
      {"L", scalar<JIX_HVID>(JIX_TYP_PTR, 1), JIX_M_CNTCONVFROMPTR},
      {"L", scalar<JIX_HVID>(JIX_TYP_OBJREF, 1), JIX_M_CNTCONVFROMOBJREF},
      {"L", file, JIX_M_NOFILE},
  };
  for (const Case &c : cases)
    EXPECT_EQ(raised_code([&] { convert(c.keyword, c.value); }), c.code) << "type " << int(c.value.type);

  JIX_LONG two[2] = {1, 2};
  // Two elements are one too many for an entry without JIX_KW_ARRAY; the test after this one shows
  // that a single-element array passes.
  ArrayValue array(JIX_TYP_LONG, two, 2, 4);
  Call call;
  call.kw("L", array.var());
  Conv r{};
  EXPECT_EQ(
      raised_code([&] { JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kConv, nullptr, 1, &r); }),
      JIX_M_NOT1ELT);
}

TEST(Keywords, OneElementArrayCountsAsScalar) {
  double one[1] = {6.9};
  ArrayValue array(JIX_TYP_DOUBLE, one, 1, 8);
  Call call;
  call.kw("L", array.var());
  Conv r{};
  JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kConv, nullptr, 1, &r);
  EXPECT_EQ(r.l, 6);
}

// ---- Arrays and strings ---------------------------------------------------

struct Arrays {
  JIX_KW_RESULT_FIRST_FIELD;
  int given_range, given_days, given_format;
  JIX_LONG range[4];
  JIX_MEMINT n_range;
  JIX_STRING days[2];
  JIX_MEMINT n_days;
  JIX_STRING format;
};

// The fields are the place of the data, the least and the greatest number of elements, and the
// place of the count. The upper limit must not exceed the length of the array in the record: 4 for
// `range`, 2 for `days`.
const JIX_KW_ARR_DESC kRange = {JIX_KW_OFFSET(Arrays, range), 2, 4, JIX_KW_OFFSET(Arrays, n_range)};
// Equal limits ask for exactly two elements, and a wrong count is then reported with a message
// code of its own.
const JIX_KW_ARR_DESC kDays = {JIX_KW_OFFSET(Arrays, days), 2, 2, JIX_KW_OFFSET(Arrays, n_days)};

// For an entry with JIX_KW_ARRAY the last field points to the descriptor instead of holding the
// offset of a value. The const_cast is needed because that field is a pointer to data that is not
// const.
const JIX_KW_ITEM kArrays[] = {
    {"AM_PM", JIX_TYP_STRING, 1, JIX_KW_ARRAY, JIX_KW_OFFSET(Arrays, given_days),
     const_cast<JIX_KW_ARR_DESC *>(&kDays)},
    {"FORMAT", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(Arrays, given_format), JIX_KW_OFFSET(Arrays, format)},
    {"RANGE", JIX_TYP_LONG, 1, JIX_KW_ARRAY | JIX_KW_ZERO, JIX_KW_OFFSET(Arrays, given_range),
     const_cast<JIX_KW_ARR_DESC *>(&kRange)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The caller has to look at `r._jix_kw_free` afterwards: when it is set, the strings in the record
// are copies that live until JIX_KWFree.
int process(Call &call, Arrays &r) {
  return JIX_KWProcessByOffset(call.argc(), call.argv(), call.argk(), kArrays, nullptr, 1, &r);
}

TEST(Keywords, ArrayElementsAreConvertedIntoTheRecordAndCounted) {
  double values[3] = {1.9, -2.5, 300.0};
  ArrayValue array(JIX_TYP_DOUBLE, values, 3, 8);
  Call call;
  call.kw("RANGE", array.var());
  Arrays r;
  // Nonzero bytes everywhere show that the fourth element is really cleared by JIX_KW_ZERO and
  // that `n_days` is written although AM_PM is absent.
  std::memset(&r, 0x5A, sizeof r);
  process(call, r);
  EXPECT_EQ(r.n_range, 3);
  EXPECT_EQ(r.range[0], 1);
  EXPECT_EQ(r.range[1], -2);
  EXPECT_EQ(r.range[2], 300);
  EXPECT_EQ(r.range[3], 0);  // zeroed before
  EXPECT_EQ(r.given_range, 1);
  EXPECT_EQ(r.n_days, 0);  // absent: no elements
}

TEST(Keywords, ArrayCountsOutsideTheLimitsAreRefused) {
  JIX_LONG values[5] = {1, 2, 3, 4, 5};
  struct Case {
    const char *keyword;
    JIX_MEMINT n;
    int code;
  };
  // The limits are 2 to 4, both included: 1 and 5 lie just outside and are refused, 2 and 4 are
  // accepted.
  const Case cases[] = {
      {"RANGE", 1, JIX_M_KEYWORD_NBAD},
      {"RANGE", 5, JIX_M_KEYWORD_NBAD},
      {"RANGE", 2, 0},
      {"RANGE", 4, 0},
  };
  for (const Case &c : cases) {
    ArrayValue array(JIX_TYP_LONG, values, c.n, 4);
    Call call;
    call.kw(c.keyword, array.var());
    Arrays r{};
    if (c.code) {
      EXPECT_EQ(raised_code([&] { process(call, r); }), c.code) << c.n;
    } else {
      process(call, r);
      EXPECT_EQ(r.n_range, c.n);
    }
  }
  // A scalar is one element; a fixed count has its own message.
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE am = string_scalar("am");
  Call scalar_range, scalar_days;
  scalar_range.kw("RANGE", &one);
  scalar_days.kw("AM_PM", &am);
  Arrays r{};
  EXPECT_EQ(raised_code([&] { process(scalar_range, r); }), JIX_M_KEYWORD_NBAD);
  EXPECT_EQ(raised_code([&] { process(scalar_days, r); }), JIX_M_KEYWORD_NBADEQ);
}

TEST(Keywords, StringValuesAreCopiedUntilKWFree) {
  auto texts = jixtest::strings({"AM", "PM"});
  ArrayValue days(JIX_TYP_STRING, texts.data(), 2, sizeof(JIX_STRING));
  char format_text[] = "(I5)";
  JIX_VARIABLE format = string_scalar(format_text);
  Call call;
  call.kw("AM", days.var()).kw("FORM", &format);
  Arrays r{};
  // Levels and memory are compared with their values before the call, since the process may
  // already hold some of both.
  std::size_t depth = jix::kw_pending_levels();
  JIX_MEMINT before = jix::mem_stats().current;
  process(call, r);
  ASSERT_EQ(r._jix_kw_free, 1);
  // One call adds one level however many strings it keeps; here there are three, two days and the
  // format.
  EXPECT_EQ(jix::kw_pending_levels(), depth + 1);
  EXPECT_EQ(r.n_days, 2);
  EXPECT_STREQ(r.days[1].s, "PM");
  EXPECT_NE(r.days[1].s, texts[1].s);  // a copy: the caller's value may change meanwhile
  // The caller's buffer is changed after processing. The record must still read "(I5)", which it
  // could not do if it pointed into that buffer.
  format_text[1] = 'F';
  EXPECT_STREQ(r.format.s, "(I5)");
  EXPECT_EQ(r.format.slen, 4);
  EXPECT_EQ(r.given_format, 1);

  // A single call gives back all the strings of the level. The texts in `r` must not be read after
  // it, so only the counters are checked from here on.
  JIX_KWFree();
  EXPECT_EQ(jix::kw_pending_levels(), depth);
  EXPECT_EQ(jix::mem_stats().current, before);
}

TEST(Keywords, EmptyStringKeepsNothing) {
  JIX_VARIABLE empty = string_scalar("");
  Call call;
  call.kw("FORMAT", &empty);
  Arrays r{};
  process(call, r);
  // An empty string needs no copy, so no JIX_KWFree is owed, yet the keyword still counts as
  // given. A routine should test the "specified" word to tell an empty string from an absent
  // keyword.
  EXPECT_EQ(r._jix_kw_free, 0);
  EXPECT_EQ(r.format.slen, 0);
  EXPECT_EQ(r.given_format, 1);
}

TEST(Keywords, StringEntriesRefuseNumbers) {
  JIX_VARIABLE number = scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  Call call;
  call.kw("FORMAT", &number);
  Arrays r{};
  EXPECT_EQ(raised_code([&] { process(call, r); }), JIX_M_REQSTR);
}

TEST(Keywords, FailedProcessingKeepsNothing) {
  JIX_VARIABLE format = string_scalar("kept?");
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call call;
  // FORMAT stands before RANGE both in the call and in the table, so its text may already have
  // been copied when the single element of RANGE is refused. That copy must not outlive the
  // failure.
  call.kw("FORMAT", &format).kw("RANGE", &one);  // the range is too short
  Arrays r{};
  std::size_t depth = jix::kw_pending_levels();
  // The first message of a process defines the message block; measure after it.
  EXPECT_EQ(raised_code([&] { process(call, r); }), JIX_M_KEYWORD_NBAD);
  JIX_MEMINT before = jix::mem_stats().current;
  EXPECT_EQ(raised_code([&] { process(call, r); }), JIX_M_KEYWORD_NBAD);
  EXPECT_EQ(jix::kw_pending_levels(), depth);
  EXPECT_EQ(jix::mem_stats().current, before);
}

TEST(Keywords, KWFreeNestsAndReportsAnUnmatchedCall) {
  JIX_VARIABLE a = string_scalar("outer"), b = string_scalar("inner");
  Call outer, inner;
  outer.kw("FORMAT", &a);
  inner.kw("FORMAT", &b);
  Arrays ro{}, ri{};
  std::size_t depth = jix::kw_pending_levels();
  process(outer, ro);
  process(inner, ri);
  // Levels are released last in, first out. After this the strings of `ri` are gone, while those
  // of `ro` are still good.
  JIX_KWFree();  // the inner one
  EXPECT_EQ(jix::kw_pending_levels(), depth + 1);
  EXPECT_STREQ(ro.format.s, "outer");
  jix::kw_release_to(depth);  // as unwinding a frame does
  EXPECT_EQ(jix::kw_pending_levels(), depth);
  EXPECT_NO_THROW(JIX_KWFree());  // nothing pending: reported, not unwound
}

// A pointer is not a type the processing can store as a converted value. The call passes no
// arguments at all, so the entry must be refused even though no keyword matches it.
TEST(Keywords, BadTableEntryIsAnInternalError) {
  struct R {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_HVID p;
  };
  const JIX_KW_ITEM table[] = {{"P", JIX_TYP_PTR, 1, 0, nullptr, JIX_KW_OFFSET(R, p)},
                               {nullptr, 0, 0, 0, nullptr, nullptr}};
  Call call;
  R r{};
  EXPECT_EQ(raised_code([&] { JIX_KWProcessByOffset(0, call.argv(), call.argk(), table, nullptr, 1, &r); }),
            JIX_M_INTERR);
}

}  // namespace

namespace {

// A routine as the interpreter calls it: it keeps a string keyword and then
// fails before its JIX_KWFree, or returns its positional count.
JIX_VPTR format_routine(int argc, JIX_VPTR argv[], char *argk) {
  Arrays r{};
  int n = JIX_KWProcessByOffset(argc, argv, argk, kArrays, nullptr, 1, &r);
  // This leaves the routine by unwinding, so the JIX_KWFree below is skipped and the copy of
  // FORMAT stays pending for whoever ends the call.
  if (r.given_range) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  // The test matters: JIX_KWFree takes the innermost pending level, so calling it when this call
  // kept nothing would release the level of an outer routine.
  if (r._jix_kw_free) JIX_KWFree();
  return JIX_GettmpLong(n);
}

TEST(Keywords, RoutineCalledThroughTheTestCall) {
  JIX_VARIABLE format = string_scalar("(A)");
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  std::size_t depth = jix::kw_pending_levels();
  {
    Call call("FORMAT_ROUTINE");
    call.arg(&one).arg(&one).kw("FORMAT", &format);
    JIX_VPTR result = call.fun(format_routine);
    EXPECT_EQ(result->type, JIX_TYP_LONG);
    // Three arguments are passed, and FORMAT is not counted among the positional ones.
    EXPECT_EQ(result->value.l, 2);
    EXPECT_EQ(JIX_SysRtnGetCurrentName(), nullptr);  // only during the call
  }
  {
    // Two elements are within the limits of RANGE, so processing succeeds and the error comes from
    // the routine itself, after the string was kept.
    JIX_LONG pair[2] = {1, 2};
    ArrayValue range(JIX_TYP_LONG, pair, 2, 4);
    Call call("FORMAT_ROUTINE");
    call.kw("FORMAT", &format).kw("RANGE", range.var());
    EXPECT_EQ(raised_code([&] { call.fun(format_routine); }), JIX_M_KEYWORD_CONFLICT);
    // This has to be checked inside the block, while `call` still exists; its end releases the
    // level, as the check after the block confirms.
    EXPECT_EQ(jix::kw_pending_levels(), depth + 1);  // the failed routine's level
  }
  EXPECT_EQ(jix::kw_pending_levels(), depth);  // released with the call
}

// ---- Tables of addresses ----------------------------------------------------

// Settings kept between calls, as a graphics routine keeps its keywords: the
// table holds the variables' own addresses.
int g_addr_given_thick, g_addr_given_title, g_addr_given_range;
float g_addr_thick = 1.0f;
JIX_LONG g_addr_cleared = 9;
JIX_STRING g_addr_title{};
double g_addr_range[2] = {0, 0};
// It starts at -1, a count no call can store, so the 2 expected later must have been written by
// the processing.
JIX_MEMINT g_addr_range_n = -1;
// The descriptor follows the table's convention: it holds addresses here, where the descriptors of
// a record hold offsets.
const JIX_KW_ARR_DESC kAddrRange = {g_addr_range, 2, 2, &g_addr_range_n};
const JIX_KW_ITEM kAddrTable[] = {
    {"CLEARED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_addr_cleared},
    {"RANGE", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY, &g_addr_given_range, const_cast<JIX_KW_ARR_DESC *>(&kAddrRange)},
    {"THICK", JIX_TYP_FLOAT, 1, 0, &g_addr_given_thick, &g_addr_thick},
    {"TITLE", JIX_TYP_STRING, 2, 0, &g_addr_given_title, &g_addr_title},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The blocks share the globals and depend on their order: the second one expects the thickness of
// 3 that the first one stored.
TEST(Keywords, TableOfAddressesStoresIntoTheVariables) {
  JIX_VARIABLE thick = scalar<JIX_INT>(JIX_TYP_INT, 3);
  JIX_VARIABLE title = string_scalar("Spectrum");
  double pair[2] = {-1.5, 4};
  ArrayValue range(JIX_TYP_DOUBLE, pair, 2, 8);
  JIX_VARIABLE plain = scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  JIX_VPTR plain_args[2] = {};
  {
    Call call;
    call.arg(&plain).kw("THI", &thick).kw("TITLE", &title).kw("RANGE", range.var()).arg(&plain);
    // The start value is neither 0 nor 1, so either answer shows that the call wrote it.
    int must_free = -1;
    // Mask 3 is needed because TITLE has mask 2 and the other entries 1. The positional arguments
    // stand at both ends of the call and still count as 2.
    EXPECT_EQ(JIX_KWProcessByAddr(call.argc(), call.argv(), call.argk(), kAddrTable, plain_args, 3, &must_free), 2);
    EXPECT_EQ(plain_args[0], &plain);
    EXPECT_EQ(g_addr_thick, 3.0f);
    EXPECT_EQ(g_addr_given_thick + g_addr_given_title + g_addr_given_range, 3);
    EXPECT_EQ(std::string(g_addr_title.s, g_addr_title.slen), "Spectrum");
    EXPECT_EQ(g_addr_range_n, 2);
    EXPECT_EQ(g_addr_range[0], -1.5);
    EXPECT_EQ(g_addr_range[1], 4.0);
    EXPECT_EQ(g_addr_cleared, 0);  // zeroed before the keywords were read
    EXPECT_EQ(must_free, 1);       // the title's text is kept for the routine
    JIX_KWFree();
  }
  {
    // The next call gives nothing: the flags clear, the values stay, and an
    // entry outside the routine's mask is left alone.
    g_addr_given_title = 7;
    Call call;
    int must_free = -1;
    // The array for positional arguments may be null, as here, where none are passed.
    EXPECT_EQ(JIX_KWProcessByAddr(call.argc(), call.argv(), call.argk(), kAddrTable, nullptr, 1, &must_free), 0);
    EXPECT_EQ(must_free, 0);
    EXPECT_EQ(g_addr_given_thick + g_addr_given_range, 0);
    EXPECT_EQ(g_addr_given_title, 7);
    EXPECT_EQ(g_addr_thick, 3.0f);
  }
  {
    double three[3] = {1, 2, 3};
    // Three elements for a pair: both limits are 2, so the message is the one for a fixed count
    // and not the one for a range of counts.
    ArrayValue bad(JIX_TYP_DOUBLE, three, 3, 8);
    Call call;
    call.kw("RANGE", bad.var());
    EXPECT_EQ(raised_code([&] {
                JIX_KWProcessByAddr(call.argc(), call.argv(), call.argk(), kAddrTable, nullptr, 1, nullptr);
              }),
              JIX_M_KEYWORD_NBADEQ);
  }
  {
    Call call;
    call.kw("TITLE", &title);
    EXPECT_EQ(raised_code([&] {
                // The last argument may be null when the caller does not ask whether anything was
                // kept.
                JIX_KWProcessByAddr(call.argc(), call.argv(), call.argk(), kAddrTable, nullptr, 1, nullptr);
              }),
              JIX_M_KEYWORD_BAD);  // TITLE is not accepted under mask 1
  }
}

}  // namespace
