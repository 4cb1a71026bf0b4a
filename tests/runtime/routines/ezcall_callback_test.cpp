// Calling language functions back from native code: the record made from a
// function name, the current record and its nesting, argument vectors that
// the function sees live, the result-length check, and clean unwinding when
// the function raises an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/codegen/compile_driver.hpp"
#include "jix_export.h"
#include "math/nrutil.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/routines/ezcall_callback.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::raised_code;

// The last message's text with its line breaks (and their indentation)
// made single blanks.
std::string last_text() {
  // A line break with its indentation counts as one run of blanks, and a blank is dropped when the
  // last kept character is already one, so "contains\n  3" reads "contains 3". The tests can then
  // look for a whole sentence wherever the message was wrapped. A null text pointer gives an empty
  // string.
  const JIX_STRING &m = jix::error_state().fields.msg;
  std::string out;
  for (char ch : std::string(m.s ? m.s : "", static_cast<size_t>(m.slen))) {
    const bool blank = ch == ' ' || ch == '\n';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : ch;
  }
  return out;
}

// Functions the tests call back, compiled once from a program file.
constexpr const char *kFunctions =
    "function cbt_sq, x\n  return, x*x\nend\n"
    "function cbt_sum2, a, b\n  return, a + b\nend\n"
    "function cbt_mark, v\n  v[0] = 42\n  return, 2*v\nend\n"
    "function cbt_three, x\n  return, [1, 2, 3]\nend\n"
    "function cbt_fail, x\n  t = findgen(100)\n  message, 'callback failed'\n  return, x\nend\n"
    "function cbt_assign, x\n  x = x + 1\n  return, x\nend\n";

// Gives each test the cbt_ functions, so a test needs only a function's name to call it back.
class EzCallback : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kFunctions);
  }
};

// A string temporary naming a function.
struct Name {
  // Released by the destructor. The tests declare the Name ahead of the scope that uses it, so the
  // scope ends first and its record never outlasts the name.
  JIX_VPTR v;
  explicit Name(const char *text) {
    JIX_STRING s{};
    JIX_StrStore(&s, text);
    v = JIX_GettmpJIXString(&s);
    JIX_StrDelete(&s, 1);
  }
  ~Name() { JIX_Deltmp(v); }
};

// Compared with a count taken earlier in the same test and not with zero, because a live Name
// holds a temporary of its own.
int checked_out_temporaries() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP); }

TEST_F(EzCallback, ScalarCallsInBothPrecisions) {
  Name name("cbt_sq");
  jix::EzCallbackScope scope(1, name.v);
  EXPECT_EQ(JIX_EzCallbackDouble(3.5), 12.25);
  EXPECT_EQ(JIX_EzCallbackFloat(-2.0f), 4.0f);
  // A routine resolved once is cached in the record.
  EXPECT_NE(scope.record().routine, nullptr);
  // Uses the routine already resolved, but with a new argument: 0.5 * 0.5 = 0.25, so nothing of
  // the earlier 12.25 or 4 may remain.
  EXPECT_EQ(JIX_EzCallbackDouble(0.5), 0.25);
}

TEST_F(EzCallback, TwoArgumentsAndResultConversion) {
  Name name("cbt_sum2");
  jix::EzCallbackScope scope(2, name.v);
  double a = 1.5;
  JIX_LONG b = 2;
  // The result (DOUBLE) is converted to the descriptor's LONG.
  JIX_LONG out = 0;
  // The sum is 1.5 + 2 = 3.5, and storing it in a LONG drops the fraction, which leaves 3.
  jix::ez_call(&out, 1, {jix::ez_scalar(&a), jix::ez_scalar(&b)});
  EXPECT_EQ(out, 3);
}

TEST_F(EzCallback, VectorArgumentIsTheCallersLiveData) {
  Name name("cbt_mark");
  jix::EzCallbackScope scope(1, name.v);
  double v[3] = {1, 2, 3};
  double out[3] = {};
  // The function changes v to [42, 2, 3] and then returns twice that, [84, 4, 6]. The first
  // element of the result shows that the store came before the doubling.
  jix::ez_call(out, 3, {jix::ez_vector(v, 3)});
  EXPECT_EQ(v[0], 42.0);  // the function's store reached the caller's data
  EXPECT_EQ(out[0], 84.0);
  EXPECT_EQ(out[2], 6.0);
}

TEST_F(EzCallback, ScalarArgumentIsACopy) {
  Name name("cbt_assign");
  jix::EzCallbackScope scope(1, name.v);
  double x = 1, out = 0;
  // The function assigns to its own parameter: it computes 1 + 1 = 2 and returns that, while x
  // here must stay 1.
  jix::ez_call(&out, 1, {jix::ez_scalar(&x)});
  EXPECT_EQ(out, 2.0);
  EXPECT_EQ(x, 1.0);
}

TEST_F(EzCallback, ResultOfTheWrongLengthNamesBothCounts) {
  Name name("cbt_three");
  jix::EzCallbackScope scope(1, name.v);
  double x = 0, out[4] = {};
  // Taken after the Name is made, so a later difference could come only from the argument or from
  // the rejected three-element result.
  const int before = checked_out_temporaries();
  EXPECT_EQ(raised_code([&] { jix::ez_call(out, 4, {jix::ez_scalar(&x)}); }), JIX_M_CBTOUSRRTN_RSLTNELTS);
  // The message gives the function's name in upper case although the record was made from a
  // lower-case one.
  EXPECT_NE(last_text().find("The result from the CBT_THREE callback function contains 3 data elements. 4 were "
                             "expected."),
            std::string::npos)
      << last_text();
  EXPECT_EQ(checked_out_temporaries(), before);
  // The function's first element is 1, so a zero here shows that the length is checked before any
  // element is copied.
  EXPECT_EQ(out[0], 0.0);  // nothing written
}

TEST_F(EzCallback, InternalErrorsForMismatchedCallsAndResults) {
  // Each case has one thing wrong: the first declares two arguments and passes one, the other two
  // declare the right count but carry a type that is refused.
  struct Case {
    const char *fn;
    int declared;
    UCHAR type;
    const char *text;
  } cases[] = {
      {"cbt_sq", 2, JIX_TYP_DOUBLE, "# of arguments does not agree with callback in JIX_EzCallback"},
      {"cbt_sq", 1, JIX_TYP_STRING, "unexpected argument type in JIX_ExCallback"},
      {"cbt_sq", 1, JIX_TYP_PTR, "unexpected argument type in JIX_ExCallback"},
  };
  for (const Case &c : cases) {
    Name name(c.fn);
    jix::EzCallbackScope scope(c.declared, name.v);
    double x = 1, out = 0;
    JIX_EZ_CALLBACK_ARG a = jix::ez_scalar(&x);
    // Replaces the type that ez_scalar filled in, while the data pointer still refers to x. In the
    // first case the type stays DOUBLE, so the count alone is at fault.
    a.type = c.type;
    EXPECT_EQ(raised_code([&] { jix::ez_call(&out, 1, {a}); }), JIX_M_INTERR) << c.fn;
    EXPECT_NE(last_text().find(c.text), std::string::npos) << last_text();
  }
}

TEST_F(EzCallback, BadNamesAreRefusedBeforeAnythingChanges) {
  JIX_EZ_CALLBACK *before = JIX_EzCallbackCurrent();
  Name empty("");
  // An error raised in the constructor means the scope's destructor never runs, so nothing would
  // put the former record back. The name therefore has to be checked before the new record becomes
  // current.
  EXPECT_EQ(raised_code([&] { jix::EzCallbackScope s(1, empty.v); }), JIX_M_NULLSTR);
  EXPECT_EQ(JIX_EzCallbackCurrent(), before);
  jixtest::Call c;
  JIX_MEMINT dim = 2;
  JIX_VPTR two = nullptr;
  JIX_MakeTempArray(JIX_TYP_STRING, 1, &dim, JIX_ARR_FILL_ZERO, &two);
  c.own(two);
  EXPECT_EQ(raised_code([&] { jix::EzCallbackScope s(1, two); }), JIX_M_NOT1ELT);
  JIX_VPTR number = c.own(JIX_GettmpLong(3));
  // Only the fact of an error is fixed here, not which code a numeric name gives.
  EXPECT_NE(raised_code([&] { jix::EzCallbackScope s(1, number); }), 0);
  EXPECT_EQ(JIX_EzCallbackCurrent(), before);
}

TEST_F(EzCallback, UndefinedFunctionIsReportedWhenCalled) {
  Name name("cbt_no_such_function");
  // Making the record succeeds even though no such function exists; the lookup waits until the
  // first call.
  jix::EzCallbackScope scope(1, name.v);
  EXPECT_EQ(raised_code([] { JIX_EzCallbackDouble(1); }), JIX_M_UPRO_UNDEF);
}

TEST_F(EzCallback, ErrorInTheFunctionUnwindsAndLeavesNoTemporaries) {
  Name name("cbt_fail");
  JIX_EZ_CALLBACK *outer_before = JIX_EzCallbackCurrent();
  const int before = checked_out_temporaries();
  double v[2] = {1, 2}, out[2] = {};
  // The scope lives inside the lambda so that the error has to unwind through it. By the time the
  // code is returned, its record must be gone, along with the function's findgen array and the
  // argument made for v.
  int code = raised_code([&] {
    jix::EzCallbackScope scope(1, name.v);
    jix::ez_call(out, 2, {jix::ez_vector(v, 2)});
  });
  EXPECT_EQ(code, JIX_M_USER_ERR);
  EXPECT_NE(last_text().find("callback failed"), std::string::npos) << last_text();
  EXPECT_EQ(JIX_EzCallbackCurrent(), outer_before);
  EXPECT_EQ(checked_out_temporaries(), before);
  // The caller's data is untouched and the next call works.
  EXPECT_EQ(v[0], 1.0);
  Name sq("cbt_sq");
  jix::EzCallbackScope scope(1, sq.v);
  EXPECT_EQ(JIX_EzCallbackDouble(4), 16.0);
}

TEST_F(EzCallback, RecordsNestAndAreRestoredOnUnwinding) {
  Name sq("cbt_sq"), fail("cbt_fail");
  jix::EzCallbackScope outer(1, sq.v);
  EXPECT_EQ(JIX_EzCallbackCurrent(), &outer.record());
  EXPECT_NE(raised_code([&] {
              jix::EzCallbackScope inner(1, fail.v);
              EXPECT_EQ(JIX_EzCallbackCurrent(), &inner.record());
              JIX_EzCallbackDouble(1);
            }),
            0);
  EXPECT_EQ(JIX_EzCallbackCurrent(), &outer.record());
  // 3 * 3 = 9 shows that the outer record still leads to cbt_sq and not to the function that
  // failed inside it.
  EXPECT_EQ(JIX_EzCallbackDouble(3), 9.0);
  {
    // The same nesting, this time left without an error.
    jix::EzCallbackScope inner(1, sq.v);
    EXPECT_EQ(JIX_EzCallbackDouble(5), 25.0);
  }
  EXPECT_EQ(JIX_EzCallbackCurrent(), &outer.record());
}

TEST_F(EzCallback, TemporariesOfTheScopeSurviveANormalExitOnly) {
  const int before = checked_out_temporaries();
  JIX_VPTR kept = nullptr;
  {
    jix::EzTempScope scope;
    // The pointer is kept outside the block because, after a normal exit, the enclosing code has
    // to free the temporary itself.
    kept = JIX_GettmpLong(7);
  }
  EXPECT_EQ(checked_out_temporaries(), before + 1);  // handed to the enclosing level
  EXPECT_EQ(kept->value.l, 7);
  JIX_Deltmp(kept);
  EXPECT_EQ(checked_out_temporaries(), before);
  EXPECT_EQ(raised_code([] {
              jix::EzTempScope scope;
              // No pointer to this temporary is kept, so only the scope can free it when the error
              // passes through.
              JIX_GettmpLong(1);
              JIX_nr_error("scratch left behind");
            }),
            JIX_M_EZ_MSG);
  EXPECT_EQ(checked_out_temporaries(), before);
}

}  // namespace
