// The scalar accessors: the value of a scalar or one-element variable in one
// C type, and the kinds of value they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jix_export.h"
#include "export/jix_scalar.h"
#include "support/call.hpp"

namespace {

using jixtest::ArrayValue;
using jixtest::raised_code;
using jixtest::scalar;
using jixtest::string_scalar;

// Expected results for one variable. Integer sources narrow by keeping the low bits: LONG64
// 5000000000 less 4294967296 leaves 705032704 in both 32-bit columns. The DOUBLE 1.0e10 differs
// between them: LONG gives its minimum, while ULONG keeps the low 32 bits, 1410065408.
struct Case {
  JIX_VARIABLE v;
  JIX_LONG as_long;
  JIX_ULONG as_ulong;
  // Also the expected value for the MEMINT and FILEINT accessors, so those two must agree with
  // LONG64 on every row.
  JIX_LONG64 as_long64;
  // A string is parsed anew for the type asked for: "2.5e3" is 2500 here, but an integer read
  // stops at the point and gives 2.
  double as_double;
};

// Each type read through every accessor.
const Case kCases[] = {
    {scalar<UCHAR>(JIX_TYP_BYTE, 255), 255, 255u, 255, 255.0},
    {scalar<JIX_INT>(JIX_TYP_INT, -3), -3, 4294967293u, -3, -3.0},
    {scalar<JIX_UINT>(JIX_TYP_UINT, 65535), 65535, 65535u, 65535, 65535.0},
    {scalar<JIX_LONG>(JIX_TYP_LONG, -70000), -70000, 4294897296u, -70000, -70000.0},
    {scalar<JIX_ULONG>(JIX_TYP_ULONG, 4000000000u), -294967296, 4000000000u, 4000000000LL, 4.0e9},
    {scalar<JIX_LONG64>(JIX_TYP_LONG64, 5000000000LL), 705032704, 705032704u, 5000000000LL, 5.0e9},
    {scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 18446744073709551615ULL), -1, 4294967295u, -1, 1.8446744073709552e19},
    {scalar<float>(JIX_TYP_FLOAT, -2.75f), -2, 4294967294u, -2, -2.75},
    {scalar<double>(JIX_TYP_DOUBLE, 1.0e10), std::numeric_limits<JIX_LONG>::min(), 1410065408u, 10000000000LL,
     1.0e10},
    {scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{7.5f, -1.0f}), 7, 7u, 7, 7.5},
    {scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, JIX_DCOMPLEX{-8.5, 3.0}), -8, 4294967288u, -8, -8.5},
    {string_scalar(" 42 apples"), 42, 42u, 42, 42.0},
    {string_scalar("-1"), -1, 4294967295u, -1, -1.0},
    {string_scalar("2.5e3"), 2, 2u, 2, 2500.0},
    {string_scalar(""), 0, 0u, 0, 0.0},
};

TEST(ScalarAccessors, EveryTypeThroughEveryAccessor) {
  for (const Case &c : kCases) {
    // The table is const, so the accessors are given a copy of the variable.
    JIX_VARIABLE v = c.v;
    SCOPED_TRACE("type " + std::to_string(v.type));
    EXPECT_EQ(JIX_LongScalar(&v), c.as_long);
    EXPECT_EQ(JIX_ULongScalar(&v), c.as_ulong);
    EXPECT_EQ(JIX_Long64Scalar(&v), c.as_long64);
    EXPECT_EQ(JIX_MEMINTScalar(&v), c.as_long64);
    EXPECT_EQ(JIX_FILEINTScalar(&v), c.as_long64);
    // Exact comparison holds even for the largest ULONG64: the nearest double to 2^64 - 1 is 2^64,
    // the value in the table.
    EXPECT_EQ(JIX_DoubleScalar(&v), c.as_double);
  }
}

TEST(ScalarAccessors, OneElementArrayGivesItsElement) {
  // Too large for 32 bits, so a read through LONG would show, yet below 2^53 in size, so the
  // double is exact.
  JIX_LONG64 one[1] = {-123456789012LL};
  ArrayValue array(JIX_TYP_LONG64, one, 1, 8);
  EXPECT_EQ(JIX_MEMINTScalar(array.var()), -123456789012LL);
  EXPECT_EQ(JIX_DoubleScalar(array.var()), -123456789012.0);
}

TEST(ScalarAccessors, SpecialFloatingTexts) {
  JIX_VARIABLE inf = string_scalar("-inf"), nan = string_scalar("1.#QNAN"), d = string_scalar("1D-2");
  EXPECT_EQ(JIX_DoubleScalar(&inf), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(JIX_DoubleScalar(&nan)));
  EXPECT_EQ(JIX_DoubleScalar(&d), 0.01);
  EXPECT_EQ(JIX_LongScalar(&nan), 1);  // an integer reads the digits it can
}

// Text with no leading number still returns to the caller, unlike the kinds in RefusedKinds, which
// raise an error code.
TEST(ScalarAccessors, UnreadableStringGivesZeroAfterItsMessage) {
  JIX_VARIABLE text = string_scalar("apples");
  EXPECT_EQ(JIX_LongScalar(&text), 0);
  EXPECT_EQ(JIX_DoubleScalar(&text), 0.0);
}

TEST(ScalarAccessors, RefusedKinds) {
  JIX_VARIABLE file = scalar<JIX_LONG>(JIX_TYP_LONG, 0);
  // The type stays LONG with a valid value, so the flag alone must cause the refusal.
  file.flags = JIX_VAR_FILE;
  JIX_VARIABLE structure{};
  structure.type = JIX_TYP_STRUCT;
  // Both flags are set and no descriptor is filled in, so the structure check has to come before
  // the element count is looked at; otherwise the code would not be JIX_M_STRUCTCONV.
  structure.flags = JIX_VAR_STRUCT | JIX_VAR_ARRAY;
  JIX_LONG two[2] = {1, 2};
  ArrayValue array(JIX_TYP_LONG, two, 2, 4);
  struct Refusal {
    const char *what;
    JIX_VPTR v;
    int code;
  };
  JIX_VARIABLE undefined{};
  // A heap identifier is an integer inside, but must not be handed out as a number.
  JIX_VARIABLE ptr = scalar<JIX_HVID>(JIX_TYP_PTR, 3);
  JIX_VARIABLE obj = scalar<JIX_HVID>(JIX_TYP_OBJREF, 3);
  const Refusal refusals[] = {
      {"undefined", &undefined, JIX_M_UNDEFVAR}, {"file", &file, JIX_M_NOFILE},
      {"array", array.var(), JIX_M_NOT1ELT},     {"structure", &structure, JIX_M_STRUCTCONV},
      {"pointer", &ptr, JIX_M_CNTCONVFROMPTR},   {"object", &obj, JIX_M_CNTCONVFROMOBJREF},
  };
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(raised_code([&] { JIX_LongScalar(r.v); }), r.code);
    EXPECT_EQ(raised_code([&] { JIX_MEMINTScalar(r.v); }), r.code);
    EXPECT_EQ(raised_code([&] { JIX_DoubleScalar(r.v); }), r.code);
  }
}

}  // namespace
