// Array concatenation along the first, second and third dimensions, type
// promotion, strings and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/call.hpp"
#include "viz/oper_fixture.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::raised_code;
using jixtest::scalar;

using jixtest::array;
using jixtest::dims;
using jixtest::elements;

// Joins small scalars and arrays with JIX_OperConcat and checks the type, dimensions and element
// order of what comes back, then the message codes raised for operands that cannot be joined. The
// last argument is the dimension counted from zero, so 0 extends rows and 1 stacks them. Results
// and array operands are released with JIX_Deltmp, while scalars live on the stack.
TEST(Concat, FirstDimensionWithScalarsAndPromotion) {
  JIX_VARIABLE one = scalar<UCHAR>(JIX_TYP_BYTE, 1), half = scalar<float>(JIX_TYP_FLOAT, 0.5f);
  JIX_VPTR v = array<JIX_INT>(JIX_TYP_INT, {2}, {7, 8});
  JIX_VPTR values[3] = {&one, v, &half};
  // Each scalar counts as one element, so 1 + 2 + 1 gives four, and the FLOAT operand sets the
  // type for all of them even though it comes last.
  JIX_VPTR r = JIX_OperConcat(3, values, 0);
  EXPECT_EQ(r->type, JIX_TYP_FLOAT);
  EXPECT_EQ(elements<float>(r), (std::vector<float>{1, 7, 8, 0.5f}));
  JIX_Deltmp(r);
  JIX_Deltmp(v);
}

TEST(Concat, SecondAndThirdDimensions) {
  // [[1, 2], [3, 4]]: two rows of two.
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {2}, {1, 2}), b = array<JIX_LONG>(JIX_TYP_LONG, {2}, {3, 4});
  JIX_VPTR rows[2] = {a, b};
  JIX_VPTR m = JIX_OperConcat(2, rows, 1);
  EXPECT_EQ(dims(m), (std::vector<JIX_MEMINT>{2, 2}));
  EXPECT_EQ(elements<JIX_LONG>(m), (std::vector<JIX_LONG>{1, 2, 3, 4}));
  // Joining two 2x2 matrices along the first dimension interleaves their rows.
  JIX_VPTR pair[2] = {m, m};
  // Each output row is row k of the first operand followed by row k of the second. The operands
  // must survive the call, since m is joined again below.
  JIX_VPTR wide = JIX_OperConcat(2, pair, 0);
  EXPECT_EQ(dims(wide), (std::vector<JIX_MEMINT>{4, 2}));
  EXPECT_EQ(elements<JIX_LONG>(wide), (std::vector<JIX_LONG>{1, 2, 1, 2, 3, 4, 3, 4}));
  // Neither operand has a third dimension, so each 2x2 matrix counts as one plane and is appended
  // whole.
  JIX_VPTR deep = JIX_OperConcat(2, pair, 2);
  EXPECT_EQ(dims(deep), (std::vector<JIX_MEMINT>{2, 2, 2}));
  EXPECT_EQ(elements<JIX_LONG>(deep), (std::vector<JIX_LONG>{1, 2, 3, 4, 1, 2, 3, 4}));
  // pair holds m twice, but m is released once.
  for (JIX_VPTR t : {a, b, m, wide, deep}) JIX_Deltmp(t);
}

TEST(Concat, StringsKeepTheirType) {
  JIX_VARIABLE x = jixtest::string_scalar(""), y = jixtest::string_scalar("");
  JIX_StrStore(&x.value.str, "ab");  // an owned text, which the result must copy
  JIX_VPTR values[2] = {&x, &y};
  JIX_VPTR r = JIX_OperConcat(2, values, 0);
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  auto s = elements<JIX_STRING>(r);
  EXPECT_EQ(std::string(s[0].s, size_t(s[0].slen)), "ab");
  EXPECT_NE(s[0].s, x.value.str.s);  // its own copy
  EXPECT_EQ(s[1].slen, 0);
  JIX_Deltmp(r);
  // x is a stack variable, so its stored text is released separately from the result's copy.
  JIX_StrDelete(&x.value.str, 1);
}

TEST(Concat, Refusals) {
  JIX_VPTR a = array<JIX_LONG>(JIX_TYP_LONG, {2, 2}, {1, 2, 3, 4}),
           b = array<JIX_LONG>(JIX_TYP_LONG, {3}, {1, 2, 3});
  // Along the first dimension the other dimensions must agree: a has two rows, b is a single row
  // of three.
  JIX_VPTR mismatch[2] = {a, b};
  EXPECT_EQ(raised_code([&] { JIX_OperConcat(2, mismatch, 0); }), JIX_M_CONARGMIS);
  JIX_VARIABLE undef{}, l = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VPTR with_undef[2] = {&l, &undef};
  EXPECT_EQ(raised_code([&] { JIX_OperConcat(2, with_undef, 0); }), JIX_M_UNDEFVAR);
  JIX_VARIABLE p = scalar<JIX_HVID>(JIX_TYP_PTR, 0);
  JIX_VPTR mixed[2] = {&l, &p};
  // A pointer among numbers is named for what it is.
  EXPECT_EQ(raised_code([&] { JIX_OperConcat(2, mixed, 0); }), JIX_M_NOPTR);
  JIX_Deltmp(a);
  JIX_Deltmp(b);
}

}  // namespace
