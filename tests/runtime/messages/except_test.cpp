// Floating-point exceptions: the hardware status mapped into the sticky
// status, its report in table order, CHECK_MATH's keywords and !EXCEPT, and
// the per-type attribute tables.
#include <gtest/gtest.h>

#include <string>

#include "files/streams/stdunits.hpp"
#include "host/thread.hpp"
#include "jix_export.h"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/messages/except.hpp"
#include "runtime/startup/init.hpp"
#include "support/call.hpp"
#include "viz/binary.hpp"

namespace {

using jixtest::Call;

// Output collected by capture, which only appends, so a test that checks several steps empties
// this between them.
std::string g_out;
// The text comes with its length in n, and a line end comes only as the JIX_TOUT_F_NLPOST flag, so
// the newline is added here.
void capture(int flags, char *buf, int n) {
  g_out.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_out += '\n';
}

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Volatile operands force the arithmetic to happen at run time. With plain constants the compiler
// could fold the divisions and no hardware flag would be raised.
volatile double g_zero = 0.0, g_one = 1.0, g_three = 3.0, g_big = 1e308;

class Except : public ::testing::Test {
 protected:
  void SetUp() override {
    jix::thread_assert_main();
    jix::stdunits_open();
    JIX_InitInternalThroughPref();
    jix::builtin_structs_init();
    JIX_SysvarInitAll();
    // Two clears are needed: ClearFPE(0) drops pending hardware flags but leaves the sticky
    // status, which the silent CheckFPE below then empties through its third argument.
    JIX_ExceptClearFPE(0);
    JIX_ExceptCheckFPE(0, 0, 1, 0xFFFF);
    g_out.clear();
    JIX_ToutPush(capture);
  }
  void TearDown() override { JIX_ToutPop(); }
};

TEST_F(Except, DivisionByZeroIsReportedOnceThenCleared) {
  volatile double r = g_one / g_zero;
  (void)r;
  EXPECT_EQ(JIX_ExceptCheckFPE(1, 0, 1, 0xFFFF), 0x10u);
  EXPECT_EQ(count_of(g_out, "Program caused arithmetic error: Floating divide by 0"), 1) << g_out;
  g_out.clear();
  // The first check cleared the sticky bit, so the second finds nothing to return or print.
  EXPECT_EQ(JIX_ExceptCheckFPE(1, 0, 1, 0xFFFF), 0u);
  EXPECT_EQ(g_out, "");
}

TEST_F(Except, BitsAreReportedInTableOrder) {
  // The bits are merged in a different order from the expected report, so the order found must
  // come from the reporting code.
  JIX_ExceptMergeStatus(0x80 | 0x40 | 0x10 | 0x2000 | 0x1);
  JIX_ExceptCheckFPE(1, 0, 0, 0xFFFF);
  size_t divide = g_out.find("Integer divide by 0"), fdiv = g_out.find("Floating divide by 0"),
         over = g_out.find("Floating overflow"), illegal = g_out.find("Floating illegal operand"),
         cvt = g_out.find("Conversion to integer error");
  // Only the last position needs a check against npos. An earlier message that was missing would
  // give npos, the largest size_t, and fail its own less-than comparison below.
  ASSERT_NE(cvt, std::string::npos) << g_out;
  EXPECT_LT(divide, fdiv);
  EXPECT_LT(fdiv, over);
  EXPECT_LT(over, illegal);
  EXPECT_LT(illegal, cvt);
  // Without clear the bits stay; a mask limits both report and result.
  g_out.clear();
  // The mask also limits what is cleared: 0x20D1 checked with 0x40 leaves 0x2091.
  EXPECT_EQ(JIX_ExceptCheckFPE(1, 0, 1, 0x40), 0x40u);
  EXPECT_EQ(count_of(g_out, "arithmetic error"), 1) << g_out;
  EXPECT_EQ(jix::except_sticky(), 0x80u | 0x10u | 0x2000u | 0x1u);
}

TEST_F(Except, HardwareFlagsMapToTheSystemsBits) {
  volatile double r = g_one / g_three;  // inexact only
  // Inexact has no bit in this status, so an ordinary rounded quotient reads as 0. Each read also
  // clears, which lets the next operation start from nothing.
  EXPECT_EQ(JIX_ExceptClearStatus(), 0u);
  r = g_big * g_big;
  EXPECT_EQ(JIX_ExceptClearStatus(), 0x40u);
  r = g_zero / g_zero;
  EXPECT_EQ(JIX_ExceptClearStatus(), 0x80u);
  // The true quotient is about 1e-616, far below the smallest double, so it underflows to zero.
  r = 1e-308 / g_big;
  EXPECT_EQ(JIX_ExceptClearStatus(), 0x20u);
  (void)r;
  EXPECT_EQ(JIX_ExceptClearStatus(), 0u);  // read and cleared
}

TEST_F(Except, ClearFPEMergesOnlyWhenAsked) {
  JIX_ExceptMergeStatus(0x2);
  volatile double r = g_one / g_zero;
  (void)r;
  // The result is the sticky status alone. It survives the call, which is why 0x2 is still there
  // to combine with the new 0x10 into 0x12 below.
  EXPECT_EQ(JIX_ExceptClearFPE(0), 0x2u);  // the hardware bit is dropped
  EXPECT_EQ(JIX_ExceptClearStatus(), 0u);
  r = g_one / g_zero;
  EXPECT_EQ(JIX_ExceptClearFPE(1), 0x12u);
  EXPECT_EQ(jix::except_sticky(), 0x12u);
}

TEST_F(Except, IntegerDivideOfTheOperatorsReachesTheStatus) {
  // Integer division raises no floating-point flag, so the operators record the condition
  // themselves, and it must arrive as bit 0x1.
  jix::oper_note_condition(jix::kExceptIntDivideByZero);
  EXPECT_EQ(JIX_ExceptCheckFPE(0, 0, 1, 0xFFFF), 0x1u);
}

TEST_F(Except, ResetRemembersTheControlWordAndKeepsExceptionsMasked) {
  JIX_ExceptResetFPU(1);
  EXPECT_EQ(jix::except_control_word(), 0x1u);
  // The requested control word is only remembered. The division must still run through and leave
  // 0x10 in the status.
  volatile double r = g_one / g_zero;  // must not trap
  (void)r;
  EXPECT_EQ(JIX_ExceptClearStatus(), 0x10u);
  JIX_ExceptResetFPU(0);
  EXPECT_EQ(jix::except_control_word(), 0x8001Fu);
}

JIX_LONG check_math(std::initializer_list<JIX_LONG> positional,
                    std::initializer_list<std::pair<const char *, JIX_LONG>> keywords) {
  // Calls CHECK_MATH as a function, with positional values in the order given, and returns its
  // status as a long. Empty lists mean a call without arguments.
  Call call("CHECK_MATH");
  for (JIX_LONG p : positional) call.arg(call.own(JIX_GettmpLong(p)));
  for (const auto &[name, value] : keywords) call.kw(name, call.own(JIX_GettmpLong(value)));
  return JIX_LongScalar(call.fun(JIX_CheckMath));
}

TEST_F(Except, CheckMathReturnsAndClearsTheStatus) {
  JIX_ExceptMergeStatus(16);
  // NOCLEAR leaves the 16 in place for the next call, which returns it again and clears it, so the
  // third call gets 0.
  EXPECT_EQ(check_math({}, {{"NOCLEAR", 1}}), 16);
  EXPECT_EQ(check_math({}, {}), 16);
  EXPECT_EQ(check_math({}, {}), 0);
  JIX_ExceptMergeStatus(16 | 64);
  // From 16 | 64 the mask takes and clears 16 only; the 64 stays for the printing call below.
  EXPECT_EQ(check_math({}, {{"MASK", 16}}), 16);
  EXPECT_EQ(jix::except_sticky(), 64u);
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(check_math({1}, {}), 64);  // Print
  EXPECT_EQ(count_of(g_out, "Floating overflow"), 1) << g_out;
}

TEST_F(Except, CheckMathSetsTheReportingMode) {
  // One call and the reporting level it must leave. Keyword TRAP gives 2 or 1, while a second
  // positional argument gives 0 when set and 1 when zero.
  struct Case {
    std::initializer_list<JIX_LONG> positional;
    std::initializer_list<std::pair<const char *, JIX_LONG>> keywords;
    int except;
  } cases[] = {
      {{}, {{"TRAP", 1}}, 2}, {{}, {{"TRAP", 0}}, 1},     {{0, 1}, {}, 0},
      {{0, 0}, {}, 1},        {{0, 1}, {{"TRAP", 1}}, 0},  // the positional Trap wins
  };
  for (const Case &c : cases) {
    // Puts the level back to 1 so that no case inherits the result of the one before.
    JIX_ExceptSet(1);
    check_math(c.positional, c.keywords);
    EXPECT_EQ(jix::except_level(), c.except);
    EXPECT_EQ(jix::except_report_each_statement(), c.except == 2);
  }
  JIX_ExceptSet(0);
  check_math({}, {});
  EXPECT_EQ(jix::except_level(), 0);  // left alone
  // The return value is not the former level: going from 0 to 2 gives 1, and from 2 to 1 gives 0.
  EXPECT_EQ(JIX_ExceptSet(2), 1);
  EXPECT_EQ(JIX_ExceptSet(1), 0);
}

TEST(TypeAttributes, TablesByTypeCode) {
  // Expected row for one type code. Names are blank-padded to nine characters, and the width is
  // that of the formatted text: COMPLEX has two fields of 13 plus two parentheses and a comma, 29
  // in all. Codes outside the table, such as 99 and -1, must give the same row as JIX_TYP_UNDEF.
  struct Case {
    int type;
    const char *name;
    int size;
    const char *format;
    int width;
    int editable;
  } cases[] = {
      {JIX_TYP_UNDEF, "UNDEFINED", 0, "<Undefined>", 11, 0},
      {JIX_TYP_BYTE, "BYTE     ", 1, "%4d", 4, 1},
      {JIX_TYP_COMPLEX, "COMPLEX  ", 8, "(%#13.6g,%#13.6g)", 29, 1},
      {JIX_TYP_STRING, "STRING   ", 16, "%s", 0, 1},
      {JIX_TYP_STRUCT, "STRUCT   ", 0, "", 0, 0},
      {JIX_TYP_DCOMPLEX, "DCOMPLEX ", 16, "(%#16.8g,%#16.8g)", 35, 1},
      {JIX_TYP_OBJREF, "OBJREF   ", 4, "%12lu", 12, 0},
      {JIX_TYP_ULONG64, "ULONG64  ", 8, "%22I64u", 22, 1},
      {99, "UNDEFINED", 0, "<Undefined>", 11, 0},
      {-1, "UNDEFINED", 0, "<Undefined>", 11, 0},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(JIX_TypeNameFunc(c.type), c.name) << c.type;
    EXPECT_EQ(JIX_TypeSizeFunc(c.type), c.size) << c.type;
    EXPECT_STREQ(JIX_OutputFormatFunc(c.type), c.format) << c.type;
    EXPECT_EQ(JIX_OutputFormatLenFunc(c.type), c.width) << c.type;
    EXPECT_EQ(JIX_TypeIDEUserEditFunc(c.type), c.editable) << c.type;
  }
}

}  // namespace
