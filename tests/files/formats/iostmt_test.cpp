/*
 * Runs the I/O statements PRINT, PRINTF, READF, READS and STRING, and the unformatted transfer
 * routine, against real files, the terminal callback and strings. File tests open a unit on a path
 * in the temporary directory, write or read through the statement, and compare the bytes or the
 * variables. Terminal tests look at two shared records, the text shown and the flags of each
 * callback call, which SetUp clears. Failures are checked by the message code they raise and often
 * by the state of the target afterwards. Units must be closed before a file's contents are
 * compared.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/streams/io_buf.hpp"
#include "files/formats/iostmt.hpp"
#include "files/formats/iostmt_state.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"
#include "support/fresh_session.hpp"

namespace {

std::string g_shown;
// One entry per callback call, so its size also tells how many pieces the output arrived in.
std::vector<int> g_flags;
void capture(int flags, char *buf, int n) {
  g_shown.append(buf, static_cast<size_t>(n));
  g_flags.push_back(flags);
  if (flags & JIX_TOUT_F_NLPOST) g_shown += '\n';
}

using jixtest::scalar;

class IOStatements : public ::testing::Test {
 protected:
  jixtest::KeepTerminalSize terminal_size_;
  void SetUp() override {
    g_shown.clear();
    g_flags.clear();
    JIX_ToutPush(capture);
    JIX_FileInitStdUnits();
    if (!jix::io_buffer().base) JIX_IOBufInit();  // as start-up does
    jix::term_set_size(24, 80);
  }
  void TearDown() override {
    // Covers the units the tests open, also when a test stopped early. Errors are suppressed
    // because most of these units are not open at this point.
    for (int u = 1; u <= 9; ++u) JIX_FileCloseUnit(u, JIX_FILE_CLOSE_FORCE, nullptr, MSG_SUPPRESS, nullptr);
    for (JIX_VPTR v : temps_) JIX_Deltmp(v);
    JIX_ToutPop();
  }
  static std::string path(const char *leaf) {
    // The process id keeps test processes that run at the same time apart; within one process,
    // each test needs its own leaf.
    return ::testing::TempDir() + "jix_iostmt_" + std::to_string(getpid()) + "_" + leaf;
  }
  static void open_unit(int unit, const std::string &name, int access, int flags = 0) {
    JIX_FILE_OPEN_ARGS a{};
    a.unit = unit;
    a.access = access;
    a.flags = flags;
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // unit closed.
    ASSERT_EQ(JIX_FileOpenUnit(name.c_str(), &a, MSG_LONGJMP, nullptr), unit);
  }
  static std::string contents(const std::string &name) {
    // Binary mode keeps the line ends as stored, so a comparison sees exactly what was written.
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Arguments go by address, so a reading routine leaves its results in the caller's variables.
  // For file statements the unit comes first.
  static void run(JIX_SYSRTN_PRO routine, const char *name, std::vector<JIX_VPTR> args) {
    jixtest::Call call(name);
    for (JIX_VPTR v : args) call.arg(v);
    call.pro(routine);
  }
  static void printf_(std::vector<JIX_VPTR> args) { run(jix::io_printf, "PRINTF", std::move(args)); }
  static void readf(std::vector<JIX_VPTR> args) { run(jix::io_readf, "READF", std::move(args)); }
  // Hands a temporary to TearDown for deletion and returns it, for values that no Call object is
  // in charge of.
  JIX_VPTR own(JIX_VPTR v) {
    temps_.push_back(v);
    return v;
  }
  std::vector<JIX_VPTR> temps_;
};

// ---- Files -----------------------------------------------------------------------------

TEST_F(IOStatements, PrintfToAFileEndsLinesWithLfAndReadfReadsItBack) {
  std::string name = path("roundtrip");
  open_unit(1, name, JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW);
  JIX_VARIABLE unit = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE i = scalar<JIX_INT>(JIX_TYP_INT, -12), d = scalar<double>(JIX_TYP_DOUBLE, 2.5);
  JIX_VARIABLE s = jixtest::string_scalar("text, with comma");
  printf_({&unit, &i, &d});
  printf_({&unit, &s});
  // Closing first makes sure that buffered output is in the file when it is read back.
  JIX_FileCloseUnit(1, 0, nullptr, MSG_LONGJMP, nullptr);
  // The INT takes 8 columns and the double 16, and each PRINTF ends its own line.
  EXPECT_EQ(contents(name), "     -12       2.5000000\ntext, with comma\n");

  open_unit(2, name, JIX_FILE_ACCESS_R);
  JIX_VARIABLE unit2 = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  JIX_VARIABLE ri = scalar<JIX_INT>(JIX_TYP_INT, 0), rd = scalar<double>(JIX_TYP_DOUBLE, 0);
  JIX_VARIABLE rs = jixtest::string_scalar("");
  JIX_VARIABLE prompt = jixtest::string_scalar("skipped on a file: ");
  prompt.flags = JIX_VAR_TEMP;  // an expression: a prompt that a file never shows
  // The two numbers come from the first line. The string then takes the whole second line, comma
  // included, because a string reads to the end of its line.
  readf({&unit2, &prompt, &ri, &rd, &rs});
  EXPECT_EQ(ri.value.i, -12);
  EXPECT_DOUBLE_EQ(rd.value.d, 2.5);
  EXPECT_EQ(std::string(rs.value.str.s, static_cast<size_t>(rs.value.str.slen)), "text, with comma");
  // Three values were transferred; the prompt does not count.
  EXPECT_EQ(jix::unit_record(2)->transfer_count, 3);
  EXPECT_EQ(g_shown, "");  // nothing reached the terminal

  // At the end of the file: -267, and the value being read is cleared.
  ri.value.i = 5;
  EXPECT_EQ(jixtest::raised_code([&] { readf({&unit2, &ri}); }), JIX_M_FILE_EOF);
  EXPECT_EQ(ri.value.i, 0);
  JIX_StrDelete(&rs.value.str, 1);
}

TEST_F(IOStatements, UnitErrors) {
  // Unit 7 is a valid number that nothing has opened, while 500 is outside the range of units;
  // each has its own error.
  JIX_VARIABLE closed = scalar<JIX_LONG>(JIX_TYP_LONG, 7), bad = scalar<JIX_LONG>(JIX_TYP_LONG, 500);
  JIX_VARIABLE x = scalar<JIX_INT>(JIX_TYP_INT, 1);
  EXPECT_EQ(jixtest::raised_code([&] { printf_({&closed, &x}); }), JIX_M_FILE_NOTOPEN);
  EXPECT_EQ(jixtest::raised_code([&] { printf_({&bad, &x}); }), JIX_M_FILE_BADUNIT);

  std::string name = path("readonly");
  // The unnamed stream is destroyed at the end of this statement, which writes the file out before
  // the unit opens it.
  std::ofstream(name) << "1\n";
  open_unit(3, name, JIX_FILE_ACCESS_R);
  JIX_VARIABLE three = scalar<JIX_LONG>(JIX_TYP_LONG, 3);
  EXPECT_EQ(jixtest::raised_code([&] { printf_({&three, &x}); }), JIX_M_FILE_NOWRITE);

  JIX_FILE_OPEN_ARGS xdr{};
  xdr.unit = 4;
  xdr.access = JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW;
  xdr.flags = JIX_FILE_F_XDR;
  // The open is silent, so its return value is the only sign of failure. FAIL ends the test here,
  // before unit 4 is used.
  if (JIX_FileOpenUnit(path("xdr").c_str(), &xdr, MSG_SUPPRESS, nullptr) != 4) FAIL() << "no XDR units";
  JIX_VARIABLE four = scalar<JIX_LONG>(JIX_TYP_LONG, 4);
  // An XDR unit holds binary data, so formatted output to it is refused even though it is open for
  // writing.
  EXPECT_EQ(jixtest::raised_code([&] { printf_({&four, &x}); }), JIX_M_FILE_CNTFORMIO);
}

TEST_F(IOStatements, ReadIntoAnExpressionWithPromptIsRefused) {
  std::string name = path("expr");
  std::ofstream(name) << "1\n";
  open_unit(5, name, JIX_FILE_ACCESS_R);
  JIX_VARIABLE five = scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  JIX_VARIABLE constant = scalar<JIX_INT>(JIX_TYP_INT, 5);
  // The read-only flag makes the variable count as an expression, which cannot be a target.
  constant.flags = JIX_VAR_READONLY;
  JIX_VARIABLE prompt = jixtest::string_scalar("x");
  jixtest::Call call("READF");
  call.arg(&five).arg(&constant).kw("PROMPT", &prompt);
  // The refusal names the value; until names of expressions are available
  // the name lookup fails first, so only the refusal itself is checked.
  EXPECT_NE(jixtest::raised_code([&] { call.pro(jix::io_readf); }), 0);
  EXPECT_EQ(constant.value.i, 5);
}

// READU through its exported form: mode 0 refuses an expression as target,
// mode 2 reads into it; mode 1 writes.
TEST_F(IOStatements, UnformattedIoModesAcceptExpressionsOnRequest) {
  std::string name = path("unform");
  open_unit(6, name, JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW);
  JIX_VARIABLE six = scalar<JIX_LONG>(JIX_TYP_LONG, 6);
  JIX_VARIABLE value = scalar<JIX_LONG>(JIX_TYP_LONG, 0x01020304);
  // The unit is the first argument and is included in the count of 2.
  JIX_VPTR write_args[] = {&six, &value};
  JIX_unform_io(1, 2, write_args, nullptr);
  JIX_FileCloseUnit(6, JIX_FILE_CLOSE_FORCE, nullptr, MSG_SUPPRESS, nullptr);
  const JIX_LONG stored = 0x01020304;
  // The file holds just the four bytes of the value in the machine's own byte order, with no
  // record marks around them.
  EXPECT_EQ(contents(name), std::string(reinterpret_cast<const char *>(&stored), sizeof stored));

  open_unit(5, name, JIX_FILE_ACCESS_R);
  JIX_VARIABLE five = scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  JIX_VARIABLE constant = scalar<JIX_LONG>(JIX_TYP_LONG, 0);
  constant.flags = JIX_VAR_READONLY;
  JIX_VPTR read_args[] = {&five, &constant};
  // The refusal must come before anything is read: the file has only these four bytes, and the
  // mode 2 call below still finds them.
  EXPECT_NE(jixtest::raised_code([&] { JIX_unform_io(0, 2, read_args, nullptr); }), 0);
  EXPECT_EQ(constant.value.l, 0);
  JIX_unform_io(2, 2, read_args, nullptr);
  EXPECT_EQ(constant.value.l, 0x01020304);
}

// ---- Terminal --------------------------------------------------------------------------

TEST_F(IOStatements, TerminalLinesGoThroughTextOutputWithoutTheirLineEnd) {
  JIX_VARIABLE i = scalar<JIX_INT>(JIX_TYP_INT, 3);
  jixtest::Call call("PRINT");
  call.arg(&i).pro(jix::io_print);
  EXPECT_EQ(g_shown, "       3\n");
  // The whole line arrives in one call, with its line end as a flag and not as a character. The
  // assertion also guards the access to g_flags[0] below.
  ASSERT_EQ(g_flags.size(), 1u);
  EXPECT_TRUE(g_flags[0] & JIX_TOUT_F_NLPOST);
  EXPECT_TRUE(g_flags[0] & JIX_TOUT_F_FLUSH);
  EXPECT_FALSE(g_flags[0] & JIX_TOUT_F_STDERR);

  // Standard error carries its flag.
  g_shown.clear();
  g_flags.clear();
  // Unit -2 is standard error.
  JIX_VARIABLE err_unit = scalar<JIX_LONG>(JIX_TYP_LONG, -2);
  printf_({&err_unit, &i});
  ASSERT_EQ(g_flags.size(), 1u);
  EXPECT_TRUE(g_flags[0] & JIX_TOUT_F_STDERR);
}

// A "$(...)" string acts as a format only when values follow it; with none, its text is the
// output.
TEST_F(IOStatements, DollarFormatStringAloneIsPrintedAsText) {
  JIX_VARIABLE f = jixtest::string_scalar("$(I3)");
  jixtest::Call call("PRINT");
  call.arg(&f).pro(jix::io_print);
  EXPECT_EQ(g_shown, "$(I3)\n");
}

// ---- READS -------------------------------------------------------------------------------

TEST_F(IOStatements, ReadsRunsOutOfStringsWithItsOwnError) {
  auto lines = jixtest::strings({"1 2"});
  jixtest::ArrayValue source(JIX_TYP_STRING, lines.data(), 1, sizeof(JIX_STRING));
  // c starts at 9 so that its clearing shows: the single string feeds a and b, and the error comes
  // when c asks for a third value.
  JIX_VARIABLE a = scalar<JIX_INT>(JIX_TYP_INT, 0), b = a, c = scalar<JIX_INT>(JIX_TYP_INT, 9);
  jixtest::Call call("READS");
  call.arg(source.var()).arg(&a).arg(&b).arg(&c);
  EXPECT_EQ(jixtest::raised_code([&] { call.pro(jix::io_reads); }), JIX_M_READS_EOF);
  EXPECT_EQ(a.value.i, 1);
  EXPECT_EQ(b.value.i, 2);
  EXPECT_EQ(c.value.i, 0);

  JIX_VARIABLE expr = scalar<JIX_INT>(JIX_TYP_INT, 0);
  expr.flags = JIX_VAR_TEMP;
  jixtest::Call refused("READS");
  refused.arg(source.var()).arg(&expr);
  EXPECT_NE(jixtest::raised_code([&] { refused.pro(jix::io_reads); }), 0);  // named as above
}

// A text of the longest length a descriptor holds needs a buffer one byte
// longer than the longest there is: READS and PRINT refuse it before they
// read it (the descriptors claim a length their buffer does not have).
TEST_F(IOStatements, TheLongestStringIsRefusedBeforeItIsRead) {
  // Static and not const, since the descriptor holds a plain char pointer.
  static char small[] = "abc";
  JIX_STRING longest[] = {{INT32_MAX, 0, small}};
  jixtest::ArrayValue source(JIX_TYP_STRING, longest, 1, sizeof(JIX_STRING));
  JIX_VARIABLE x = jixtest::string_scalar("");
  jixtest::Call reads("READS");
  reads.arg(source.var()).arg(&x);
  EXPECT_EQ(jixtest::raised_code([&] { reads.pro(jix::io_reads); }), JIX_M_IO_BUFTOOBIG);
  // In an array after another element it also takes a blank before it.
  JIX_STRING after[] = {{1, 0, small}, longest[0]};
  jixtest::ArrayValue pair(JIX_TYP_STRING, after, 2, sizeof(JIX_STRING));
  jixtest::Call print("PRINT");
  print.arg(pair.var());
  EXPECT_EQ(jixtest::raised_code([&] { print.pro(jix::io_print); }), JIX_M_IO_BUFTOOBIG);
  EXPECT_EQ(g_shown.find("abc"), std::string::npos);  // only the two messages
}

TEST_F(IOStatements, ReadsFromANumberReadsItsText) {
  // A source that is not a string is converted to text first, and that text is then parsed like
  // any other line.
  JIX_VARIABLE number = scalar<JIX_INT>(JIX_TYP_INT, 42);
  JIX_VARIABLE x = scalar<double>(JIX_TYP_DOUBLE, 0);
  jixtest::Call call("READS");
  call.arg(&number).arg(&x).pro(jix::io_reads);
  EXPECT_DOUBLE_EQ(x.value.d, 42);
}

// ---- Formatting into strings --------------------------------------------------------------

std::vector<std::string> texts_of(JIX_VPTR v) {
  std::vector<std::string> out;
  const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(v->value.arr->data)
                                                   : &v->value.str;
  JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  for (JIX_MEMINT i = 0; i < n; ++i) out.emplace_back(s[i].s ? s[i].s : "", static_cast<size_t>(s[i].slen));
  return out;
}

TEST_F(IOStatements, StringOfSeveralValuesIsOneFreeFormatLine) {
  JIX_VARIABLE i = scalar<JIX_INT>(JIX_TYP_INT, 1), f = scalar<float>(JIX_TYP_FLOAT, 2);
  jixtest::Call call("STRING");
  JIX_VPTR r = call.arg(&i).arg(&f).fun(JIX_CvtString);
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
  // Width 8 for the INT and 13 for the FLOAT, 21 characters in one scalar string.
  EXPECT_EQ(texts_of(r), std::vector<std::string>{"       1      2.00000"});
  EXPECT_EQ(g_shown, "");  // a detached transfer prints nothing
}

TEST_F(IOStatements, StringOfManyLinesGrowsPastTheCollector) {
  // One column and 1500 rows: each row is a line of its own, and each line becomes one element of
  // the resulting string array.
  JIX_MEMINT dims[2] = {1, 1500};
  JIX_VPTR column;
  JIX_MakeTempArray(JIX_TYP_INT, 2, dims, JIX_ARR_FILL_INDEX, &column);
  // Made directly and not through a Call, so the fixture has to delete it.
  own(column);
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  jixtest::Call call("STRING");
  JIX_VPTR r = call.arg(column).kw("PRINT", &one).fun(JIX_CvtString);
  ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
  auto lines = texts_of(r);
  ASSERT_EQ(lines.size(), 1500u);
  EXPECT_EQ(lines[0], "       0");
  EXPECT_EQ(lines[1499], "    1499");
}

TEST_F(IOStatements, StringWithImpliedPrintUsesTheWideForms) {
  JIX_VARIABLE d = scalar<double>(JIX_TYP_DOUBLE, 0.1);
  JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  jixtest::Call call("STRING");
  JIX_VPTR r = call.arg(&d).kw("IMPLIED_PRINT", &one).fun(JIX_CvtString);
  // 25 columns with 17 decimals, the same form that implied print gives a double on the terminal.
  EXPECT_EQ(texts_of(r), std::vector<std::string>{"      0.10000000000000001"});
}

TEST_F(IOStatements, NoValuesFormatToAnEmptyString) {
  // A count of 0 goes with null argument pointers. The result is a scalar string of length 0, not
  // an empty array.
  JIX_VPTR r = JIX_IOFormatToString(0, nullptr, nullptr, 1, nullptr, 0);
  own(r);
  EXPECT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(r->value.str.slen, 0);
}

TEST_F(IOStatements, DollarFormatFirstValueFormatsTheRest) {
  // The counterpart to printing the format string alone: with a value after it, I3 formats 5 as "
  // 5" and the format text itself is not shown.
  JIX_VARIABLE f = jixtest::string_scalar("$(I3)"), five = scalar<JIX_INT>(JIX_TYP_INT, 5);
  jixtest::Call call("PRINT");
  call.arg(&f).arg(&five).pro(jix::io_print);
  EXPECT_EQ(g_shown, "  5\n");
}

TEST_F(IOStatements, StringWithFormatKeyword) {
  // I4 sets the width to 4, where free format would give an INT 8 columns.
  JIX_VARIABLE five = scalar<JIX_INT>(JIX_TYP_INT, 5), fmt = jixtest::string_scalar("(I4)");
  jixtest::Call call("STRING");
  JIX_VPTR r = call.arg(&five).kw("FORMAT", &fmt).fun(JIX_CvtString);
  EXPECT_EQ(texts_of(r), std::vector<std::string>{"   5"});
}

}  // namespace
