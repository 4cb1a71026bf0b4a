// Binary operators: the result-type table, every operator over the element
// types, shapes, strings, division by zero, MOD signs, integer powers, NaN
// with the minimum and maximum operators, and the refused type pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/strings/string_text.hpp"
#include "support/call.hpp"
#include "viz/binary.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::raised_code;
using jixtest::scalar;
using jixtest::string_scalar;

// A temporary vector of the given elements.
template <class T> JIX_VPTR vec(int type, std::vector<T> values) {
  JIX_VPTR v;
  JIX_MEMINT n = JIX_MEMINT(values.size());
  // The bytes are copied as they are, so T must be the C type that belongs to the type code. The
  // caller owns the temporary; apply deletes it when it is passed there.
  std::memcpy(jix::oper_temp(type, 1, &n, &v), values.data(), values.size() * sizeof(T));
  return v;
}
template <class T> std::vector<T> elements(JIX_VPTR v) {
  // The elements are copied out, so the returned vector stays valid after the variable is deleted.
  const T *d = static_cast<const T *>(jix::oper_data(v));
  return std::vector<T>(d, d + jix::oper_count(v));
}
// Applies op and returns the result's elements, deleting the temporaries.
template <class T> std::vector<T> apply(int op, JIX_VPTR a, JIX_VPTR b, int expect_type) {
  JIX_VPTR r = JIX_OperBinaryCall(op, a, b);
  EXPECT_EQ(r->type, expect_type);
  // The copy has to come before the result is deleted on the next line.
  std::vector<T> out = elements<T>(r);
  JIX_Deltmp(r);
  // Only temporaries are deleted, so a scalar on the stack can be passed again and again, while an
  // operand made by vec is gone after one call and must be built anew.
  if (a->flags & JIX_VAR_TEMP) JIX_Deltmp(a);
  if (b->flags & JIX_VAR_TEMP) JIX_Deltmp(b);
  return out;
}

// ---- The result-type table --------------------------------------------------

TEST(BinaryResultType, EveryPairOfTheTable) {
  // Types in rank order; the result is the higher one, except COMPLEX with DOUBLE.
  const int order[] = {JIX_TYP_BYTE,   JIX_TYP_INT,     JIX_TYP_UINT,    JIX_TYP_LONG,
                       JIX_TYP_ULONG,  JIX_TYP_LONG64,  JIX_TYP_ULONG64, JIX_TYP_FLOAT,
                       JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX};
  for (int i = 0; i < 11; ++i) {
    for (int j = 0; j < 11; ++j) {
      int expect = order[std::max(i, j)];
      // By rank alone the result would be COMPLEX, whose parts are single precision; DCOMPLEX
      // keeps the precision of the DOUBLE operand.
      if ((order[i] == JIX_TYP_COMPLEX && order[j] == JIX_TYP_DOUBLE) ||
          (order[i] == JIX_TYP_DOUBLE && order[j] == JIX_TYP_COMPLEX))
        expect = JIX_TYP_DCOMPLEX;
      EXPECT_EQ(JIX_OperBinaryResultType(order[i], order[j]), expect) << order[i] << "," << order[j];
    }
    // A string computes in the number's type.
    EXPECT_EQ(JIX_OperBinaryResultType(JIX_TYP_STRING, order[i]), order[i]);
    EXPECT_EQ(JIX_OperBinaryResultType(order[i], JIX_TYP_STRING), order[i]);
    // 0 stands for no result type: these types have no arithmetic with numbers, on either side.
    for (int none : {JIX_TYP_UNDEF, JIX_TYP_STRUCT, JIX_TYP_PTR, JIX_TYP_OBJREF}) {
      EXPECT_EQ(JIX_OperBinaryResultType(order[i], none), 0);
      EXPECT_EQ(JIX_OperBinaryResultType(none, order[i]), 0);
    }
  }
  // With no number to set the type, two strings compute in FLOAT.
  EXPECT_EQ(JIX_OperBinaryResultType(JIX_TYP_STRING, JIX_TYP_STRING), JIX_TYP_FLOAT);
}

TEST(BinaryResultType, FloatRow) {
  // FLOAT wins even over the 64-bit integers, although it cannot hold all their values exactly.
  for (int t : {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_LONG, JIX_TYP_UINT, JIX_TYP_ULONG, JIX_TYP_LONG64,
                JIX_TYP_ULONG64, JIX_TYP_STRING})
    EXPECT_EQ(JIX_OperBinaryResultType(JIX_TYP_FLOAT, t), JIX_TYP_FLOAT);
  EXPECT_EQ(JIX_OperBinaryResultType(JIX_TYP_FLOAT, JIX_TYP_DOUBLE), JIX_TYP_DOUBLE);
  EXPECT_EQ(JIX_OperBinaryResultType(JIX_TYP_FLOAT, JIX_TYP_COMPLEX), JIX_TYP_COMPLEX);
  EXPECT_EQ(JIX_OperBinaryResultType(JIX_TYP_FLOAT, JIX_TYP_DCOMPLEX), JIX_TYP_DCOMPLEX);
}

// Mixed operands are converted before the operator: INT + FLOAT is FLOAT.
TEST(BinaryCall, MixedOperandsConvertToTheResultType) {
  JIX_VARIABLE i = scalar<JIX_INT>(JIX_TYP_INT, 3);
  JIX_VARIABLE f = scalar<float>(JIX_TYP_FLOAT, 0.5f);
  EXPECT_EQ(apply<float>(JIX_BINOP_ADD, &i, &f, JIX_TYP_FLOAT), std::vector<float>{3.5f});
  JIX_VARIABLE c = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 2});
  JIX_VARIABLE d = scalar<double>(JIX_TYP_DOUBLE, 0.25);
  // Both operands become DCOMPLEX first, so (1 + 2i) * 0.25 gives 0.25 + 0.5i.
  auto r = apply<JIX_DCOMPLEX>(JIX_BINOP_MUL, &c, &d, JIX_TYP_DCOMPLEX);
  EXPECT_DOUBLE_EQ(r[0].r, 0.25);
  EXPECT_DOUBLE_EQ(r[0].i, 0.5);
}

// ---- Operators per type -----------------------------------------------------

struct IntCase {
  int op;
  JIX_LONG a, b, expect;
};

TEST(BinaryCall, LongOperators) {
  // Division cuts towards zero (-7 / 2 is -3) and MOD takes the sign of the left operand. A
  // negative power is the integer part of the reciprocal: 5 ^ -1 gives 0, while 1 and -1 keep a
  // magnitude of 1. The last two rows overflow and wrap to the smallest LONG; it is written as
  // -2147483647 - 1 because 2147483648 does not fit an int.
  const IntCase cases[] = {
      {JIX_BINOP_ADD, 7, -9, -2},
      {JIX_BINOP_SUB, 7, 9, -2},
      {JIX_BINOP_MUL, -6, 7, -42},
      {JIX_BINOP_DIV, -7, 2, -3},
      {JIX_BINOP_MOD, -7, 3, -1},
      {JIX_BINOP_MOD, 7, -3, 1},
      {JIX_BINOP_MIN, 4, -2, -2},
      {JIX_BINOP_MAX, 4, -2, 4},
      {JIX_BINOP_POW, 3, 4, 81},
      {JIX_BINOP_POW, -2, 3, -8},
      {JIX_BINOP_POW, 5, -1, 0},
      {JIX_BINOP_POW, -1, -3, -1},
      {JIX_BINOP_POW, 1, -5, 1},
      {JIX_BINOP_POW, -1, -4, 1},
      {JIX_BINOP_AND, 12, 10, 8},
      {JIX_BINOP_OR, 12, 10, 14},
      {JIX_BINOP_XOR, 12, 10, 6},
      {JIX_BINOP_ADD, 2147483647, 1, -2147483647 - 1},
      {JIX_BINOP_DIV, -2147483647 - 1, -1, -2147483647 - 1},
  };
  for (const auto &c : cases) {
    JIX_VARIABLE a = scalar<JIX_LONG>(JIX_TYP_LONG, c.a), b = scalar<JIX_LONG>(JIX_TYP_LONG, c.b);
    EXPECT_EQ(apply<JIX_LONG>(c.op, &a, &b, JIX_TYP_LONG)[0], c.expect) << c.op << " " << c.a << " " << c.b;
  }
}

// The small integer types wrap in their own width.
TEST(BinaryCall, SmallIntegersWrap) {
  JIX_VARIABLE b1 = scalar<UCHAR>(JIX_TYP_BYTE, 250), b2 = scalar<UCHAR>(JIX_TYP_BYTE, 10);
  // 250 + 10 = 260, less 256 gives 4; the subtraction below gives 10 - 250 = -240, plus 256 is 16.
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_ADD, &b1, &b2, JIX_TYP_BYTE)[0], 4);
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_SUB, &b2, &b1, JIX_TYP_BYTE)[0], 16);
  JIX_VARIABLE u = scalar<JIX_UINT>(JIX_TYP_UINT, 65535);
  // 65535 is -1 modulo 65536, so its square is 1. The full product does not fit a signed 32-bit
  // int, so the width of the intermediate matters too.
  EXPECT_EQ(apply<JIX_UINT>(JIX_BINOP_MUL, &u, &u, JIX_TYP_UINT)[0], 1);
  JIX_VARIABLE i = scalar<JIX_INT>(JIX_TYP_INT, -32768), m = scalar<JIX_INT>(JIX_TYP_INT, -1);
  // The true product, 32768, is one more than an INT holds and wraps back to -32768.
  EXPECT_EQ(apply<JIX_INT>(JIX_BINOP_MUL, &i, &m, JIX_TYP_INT)[0], -32768);
  JIX_VARIABLE u64 = scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 3), e = scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 41);
  // 3 ^ 41 is 36472996377170786403; taking away 2 ^ 64 once leaves the expected value.
  EXPECT_EQ(apply<JIX_ULONG64>(JIX_BINOP_POW, &u64, &e, JIX_TYP_ULONG64)[0], 18026252303461234787ULL);
}

// Every operator on every numeric type gives the type its table entry names.
TEST(BinaryCall, EveryOperatorOnEveryNumericType) {
  const int types[] = {JIX_TYP_BYTE,   JIX_TYP_INT,     JIX_TYP_LONG,     JIX_TYP_FLOAT,
                       JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX, JIX_TYP_UINT,
                       JIX_TYP_ULONG,  JIX_TYP_LONG64,  JIX_TYP_ULONG64};
  for (int t : types) {
    // Complex types count as floating here as well, so fl alone is enough to refuse XOR.
    const bool cx = t == JIX_TYP_COMPLEX || t == JIX_TYP_DCOMPLEX,
               fl = cx || t == JIX_TYP_FLOAT || t == JIX_TYP_DOUBLE;
    // The loop and the table of expected values rely on the operator codes running without gaps
    // from ADD to GT, with the comparisons last. A new operator in that range needs an entry in
    // the table.
    for (int op = JIX_BINOP_ADD; op <= JIX_BINOP_GT; ++op) {
      JIX_VARIABLE six = scalar<JIX_LONG>(JIX_TYP_LONG, 6), two = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
      JIX_VPTR ca = JIX_VarTypeConvert(&six, t), cb = JIX_VarTypeConvert(&two, t);
      // Complex numbers have no order, so they refuse every comparison from LE on and keep only EQ
      // and NE; they refuse MOD and XOR too. The real floating types refuse XOR alone.
      const bool refused = (cx && (op == JIX_BINOP_MOD || op == JIX_BINOP_XOR || op >= JIX_BINOP_LE)) ||
                           (fl && op == JIX_BINOP_XOR);
      if (refused) {
        // Complex operands report their own code, also for XOR, which the other floating types
        // refuse with a different one.
        EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(op, ca, cb); }),
                  cx ? JIX_M_ILLGL_COMPLEX_OP : JIX_M_ILLGL_FLOAT_OP)
            << t << " " << op;
      } else {
        JIX_VPTR r = JIX_OperBinaryCall(op, ca, cb);
        // Comparisons give BYTE whatever the operands are; the other operators keep the operand
        // type.
        EXPECT_EQ(r->type, op >= JIX_BINOP_EQ ? JIX_TYP_BYTE : t) << t << " " << op;
        // Compare the real part of the result with the operator applied to 6 and 2.
        double got = JIX_DoubleScalar(r);
        // One row serves every type, because 6 and 2 give the same answer under both rules for AND
        // and OR: bitwise they are 2 and 6, and by truth AND gives the right operand, 2, and OR
        // the left, 6.
        const double expect[] = {8, 4, 12, 3, 2, 6, 36, 0, 2, 6, 4, 0, 1, 0, 0, 1, 1};
        // The tolerance leaves room for the complex power, which goes through exp and log and is
        // not exact in single precision.
        EXPECT_NEAR(got, expect[op - JIX_BINOP_ADD], 1e-4) << t << " " << op;
        JIX_Deltmp(r);
      }
      // When the type already matches, as for LONG, the conversion can hand back the variable
      // itself. That one lives on the stack and must not be deleted as a temporary.
      if (ca != &six) JIX_Deltmp(ca);
      if (cb != &two) JIX_Deltmp(cb);
    }
  }
}

TEST(BinaryCall, FloatingAndOrFollowTruth) {
  JIX_VARIABLE z = scalar<double>(JIX_TYP_DOUBLE, 0.0), t = scalar<double>(JIX_TYP_DOUBLE, 2.5),
               u = scalar<double>(JIX_TYP_DOUBLE, -4.0);
  // The result is one of the operands and not 0 or 1: AND gives the right one when the left is
  // nonzero, otherwise 0; OR gives the left one when it is nonzero, otherwise the right.
  EXPECT_EQ(apply<double>(JIX_BINOP_AND, &t, &u, JIX_TYP_DOUBLE)[0], -4.0);
  EXPECT_EQ(apply<double>(JIX_BINOP_AND, &z, &u, JIX_TYP_DOUBLE)[0], 0.0);
  EXPECT_EQ(apply<double>(JIX_BINOP_OR, &t, &u, JIX_TYP_DOUBLE)[0], 2.5);
  EXPECT_EQ(apply<double>(JIX_BINOP_OR, &z, &u, JIX_TYP_DOUBLE)[0], -4.0);
}

TEST(BinaryCall, FloatingModAndPower) {
  JIX_VARIABLE a = scalar<float>(JIX_TYP_FLOAT, -7.5f), b = scalar<float>(JIX_TYP_FLOAT, 2.0f);
  // As with the integers, the remainder takes the sign of the left operand: -7.5 is -3 * 2 - 1.5.
  EXPECT_EQ(apply<float>(JIX_BINOP_MOD, &a, &b, JIX_TYP_FLOAT)[0], -1.5f);
  EXPECT_EQ(apply<float>(JIX_BINOP_POW, &b, &b, JIX_TYP_FLOAT)[0], 4.0f);
  JIX_VARIABLE d = scalar<double>(JIX_TYP_DOUBLE, 2.0), h = scalar<double>(JIX_TYP_DOUBLE, 0.5);
  EXPECT_DOUBLE_EQ(apply<double>(JIX_BINOP_POW, &d, &h, JIX_TYP_DOUBLE)[0], std::sqrt(2.0));
}

TEST(BinaryCall, ComplexArithmeticAndPower) {
  JIX_VARIABLE a = scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {1, 2}),
               b = scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {3, -1});
  auto q = apply<JIX_DCOMPLEX>(JIX_BINOP_DIV, &a, &b, JIX_TYP_DCOMPLEX)[0];
  // Multiplying above and below by 3 + i gives (1 + 7i) / 10. Neither part is exact in binary,
  // hence the small tolerance.
  EXPECT_NEAR(q.r, 0.1, 1e-15);
  EXPECT_NEAR(q.i, 0.7, 1e-15);
  auto p = apply<JIX_DCOMPLEX>(JIX_BINOP_MUL, &a, &b, JIX_TYP_DCOMPLEX)[0];
  EXPECT_DOUBLE_EQ(p.r, 5);
  EXPECT_DOUBLE_EQ(p.i, 5);
  // z ^ w = exp(w log z): i ^ 2 = -1.
  JIX_VARIABLE i = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {0, 1}), two = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {2, 0});
  auto s = apply<JIX_COMPLEX>(JIX_BINOP_POW, &i, &two, JIX_TYP_COMPLEX)[0];
  // log i is i * pi / 2, so the power is exp(i * pi); pi is rounded, which can leave a tiny
  // imaginary part.
  EXPECT_NEAR(s.r, -1, 1e-6);
  EXPECT_NEAR(s.i, 0, 1e-6);
  JIX_VARIABLE zero = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {0, 0});
  // The logarithm of 0 is infinite, so the formula above is no use for a zero base; the answer
  // still has to be a plain 0.
  EXPECT_EQ(apply<JIX_COMPLEX>(JIX_BINOP_POW, &zero, &two, JIX_TYP_COMPLEX)[0].r, 0.0f);
  // EQ compares both parts.
  JIX_VARIABLE c1 = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 2}), c2 = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 3});
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_EQ, &c1, &c2, JIX_TYP_BYTE)[0], 0);
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_NE, &c1, &c2, JIX_TYP_BYTE)[0], 1);
}

// ---- Division by zero ------------------------------------------------------

TEST(BinaryCall, IntegerDivisionByZeroGivesZeroAndRecordsTheCondition) {
  // Passing true reads the recorded conditions and clears them, so this call drops what earlier
  // operations left. Without it the check below could see a flag that is not its own.
  jix::oper_conditions(true);
  JIX_VPTR a = vec<JIX_LONG>(JIX_TYP_LONG, {6, 7, 8}), b = vec<JIX_LONG>(JIX_TYP_LONG, {2, 0, 4});
  // The zero divisor affects its own element only; the neighbours 6 / 2 and 8 / 4 come out as
  // usual.
  EXPECT_EQ(apply<JIX_LONG>(JIX_BINOP_DIV, a, b, JIX_TYP_LONG), (std::vector<JIX_LONG>{3, 0, 2}));
  EXPECT_EQ(jix::oper_conditions(true), jix::kExceptIntDivideByZero);
  JIX_VARIABLE x = scalar<UCHAR>(JIX_TYP_BYTE, 9), zero = scalar<UCHAR>(JIX_TYP_BYTE, 0);
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_MOD, &x, &zero, JIX_TYP_BYTE)[0], 0);
  // MOD by zero records the same condition as division. Reading with true clears it again, so that
  // the floating division below starts from none.
  EXPECT_EQ(jix::oper_conditions(true), jix::kExceptIntDivideByZero);
  // Floating division follows IEEE and records nothing here.
  JIX_VARIABLE f = scalar<float>(JIX_TYP_FLOAT, 1.0f), fz = scalar<float>(JIX_TYP_FLOAT, 0.0f);
  EXPECT_TRUE(std::isinf(apply<float>(JIX_BINOP_DIV, &f, &fz, JIX_TYP_FLOAT)[0]));
  EXPECT_EQ(jix::oper_conditions(false), 0u);
}

// ---- Minimum and maximum with NaN --------------------------------------------

TEST(BinaryCall, MinMaxTakeTheNonNaNOperand) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int op : {JIX_BINOP_MIN, JIX_BINOP_MAX}) {
    // The four pairs cover a NaN on the left, on the right, on both sides and on neither. The
    // vectors are made inside the loop because apply deletes them.
    JIX_VPTR a = vec<double>(JIX_TYP_DOUBLE, {nan, 1.0, nan, 5.0}),
             b = vec<double>(JIX_TYP_DOUBLE, {2.0, nan, nan, 3.0});
    auto r = apply<double>(op, a, b, JIX_TYP_DOUBLE);
    EXPECT_EQ(r[0], 2.0);
    EXPECT_EQ(r[1], 1.0);
    // With NaN on both sides there is no number to take, so the result stays NaN.
    EXPECT_TRUE(std::isnan(r[2]));
    EXPECT_EQ(r[3], op == JIX_BINOP_MIN ? 3.0 : 5.0);
  }
}

// ---- Shapes -----------------------------------------------------------------

TEST(BinaryCall, ShapesScalarWithArrayAndShorterArrayWins) {
  JIX_VARIABLE s = scalar<JIX_LONG>(JIX_TYP_LONG, 10);
  JIX_VPTR a = vec<JIX_LONG>(JIX_TYP_LONG, {1, 2, 3});
  EXPECT_EQ(apply<JIX_LONG>(JIX_BINOP_SUB, &s, a, JIX_TYP_LONG), (std::vector<JIX_LONG>{9, 8, 7}));
  // The first call to apply deleted a, so the same vector is made again. Swapping the operands of
  // a subtraction shows that the scalar stays on its own side.
  a = vec<JIX_LONG>(JIX_TYP_LONG, {1, 2, 3});
  EXPECT_EQ(apply<JIX_LONG>(JIX_BINOP_SUB, a, &s, JIX_TYP_LONG), (std::vector<JIX_LONG>{-9, -8, -7}));
  JIX_VPTR l = vec<JIX_LONG>(JIX_TYP_LONG, {1, 2, 3, 4}), r = vec<JIX_LONG>(JIX_TYP_LONG, {10, 20});
  // Arrays of different lengths are no error: the result has the length of the shorter, and the 3
  // and 4 are left out.
  EXPECT_EQ(apply<JIX_LONG>(JIX_BINOP_ADD, l, r, JIX_TYP_LONG), (std::vector<JIX_LONG>{11, 22}));
  // A one-element array counts as an array.
  JIX_VPTR one = vec<JIX_LONG>(JIX_TYP_LONG, {5});
  JIX_VPTR many = vec<JIX_LONG>(JIX_TYP_LONG, {1, 2, 3});
  // The call is made directly, because apply would delete the result before its flags could be
  // read.
  JIX_VPTR res = JIX_OperBinaryCall(JIX_BINOP_ADD, one, many);
  EXPECT_TRUE(res->flags & JIX_VAR_ARRAY);
  // The one-element array is not spread over the other as a scalar would be. The shorter length
  // rules, so only 5 + 1 = 6 comes out.
  EXPECT_EQ(elements<JIX_LONG>(res), std::vector<JIX_LONG>{6});
  JIX_Deltmp(res);
  JIX_Deltmp(one);
  JIX_Deltmp(many);
}

TEST(BinaryCall, TwoDimensionalShapeIsKept) {
  JIX_MEMINT dim[2] = {2, 3};
  JIX_VPTR a;
  auto *d = static_cast<float *>(jix::oper_temp(JIX_TYP_FLOAT, 2, dim, &a));
  for (int i = 0; i < 6; ++i) d[i] = float(i);
  JIX_VARIABLE two = scalar<float>(JIX_TYP_FLOAT, 2.0f);
  JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_MUL, a, &two);
  // A fatal check, since the next line reads dim[1], which means something only when there are two
  // dimensions.
  ASSERT_EQ(r->value.arr->n_dim, 2);
  EXPECT_EQ(r->value.arr->dim[1], 3);
  EXPECT_EQ(elements<float>(r), (std::vector<float>{0, 2, 4, 6, 8, 10}));
  JIX_Deltmp(r);
  JIX_Deltmp(a);
}

// ---- Strings ----------------------------------------------------------------

TEST(BinaryCall, PlusConcatenatesStrings) {
  JIX_VARIABLE a = string_scalar("abc"), b = string_scalar("de");
  JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_ADD, &a, &b);
  EXPECT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_EQ(jix::string_text(r->value.str), "abcde");
  JIX_Deltmp(r);
  // A number beside a string takes its default format; a scalar with an array
  // gives one string per element.
  JIX_VARIABLE five = scalar<JIX_INT>(JIX_TYP_INT, 5);
  r = JIX_OperBinaryCall(JIX_BINOP_ADD, &a, &five);
  // The INT is written in its default width of eight columns, so seven blanks stand before the 5.
  EXPECT_EQ(jix::string_text(r->value.str), "abc       5");
  JIX_Deltmp(r);
  auto texts = jixtest::strings({"x", "", "yz"});
  jixtest::ArrayValue arr(JIX_TYP_STRING, texts.data(), 3, sizeof(JIX_STRING));
  JIX_VARIABLE pre = string_scalar("<");
  r = JIX_OperBinaryCall(JIX_BINOP_ADD, &pre, arr.var());
  auto *s = static_cast<JIX_STRING *>(jix::oper_data(r));
  EXPECT_EQ(jix::string_text(s[0]), "<x");
  // Joining with the empty string leaves the prefix alone, and the element still counts in the
  // result.
  EXPECT_EQ(jix::string_text(s[1]), "<");
  EXPECT_EQ(jix::string_text(s[2]), "<yz");
  JIX_Deltmp(r);
}

// A join whose length passes what a descriptor holds is refused before any
// text is read or made: the descriptors below claim lengths their small
// buffer does not have, so a join that went ahead would read past it.
TEST(BinaryCall, PlusRefusesAJoinLongerThanAStringHolds) {
  static char small[] = "abcd";
  auto claimed = [](int32_t length) {
    JIX_VARIABLE v{};
    v.type = JIX_TYP_STRING;
    v.flags = JIX_VAR_READONLY;
    // The length is whatever the case claims, while the text behind it has four characters. Only a
    // claim of up to four may ever be read.
    v.value.str = JIX_STRING{length, 0, small};
    return v;
  };
  struct Case {
    // The first three sums are 2 ^ 31, one more than INT32_MAX, and the last is twice INT32_MAX.
    // In signed 32-bit arithmetic they would all overflow, so the sum needs a wider type to be
    // compared with the limit.
    int32_t left, right;
  } cases[] = {{INT32_MAX, 1}, {1, INT32_MAX}, {1 << 30, 1 << 30}, {INT32_MAX, INT32_MAX}};
  // Taken before the refused joins and compared after them, so a result that was made and then
  // abandoned would show as a difference.
  const int temporaries = JIX_TmpvarControl(3);
  for (const Case &c : cases) {
    JIX_VARIABLE a = claimed(c.left), b = claimed(c.right);
    EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_ADD, &a, &b); }), JIX_M_STRING_TOO_LONG)
        << c.left << " + " << c.right;
    // The same pair as elements of arrays, beside a pair that fits.
    JIX_STRING left[] = {{2, 0, small}, a.value.str}, right[] = {{2, 0, small}, b.value.str};
    jixtest::ArrayValue la(JIX_TYP_STRING, left, 2, sizeof(JIX_STRING));
    jixtest::ArrayValue ra(JIX_TYP_STRING, right, 2, sizeof(JIX_STRING));
    // The first pair, 2 + 2, fits, but one pair that is too long refuses the whole operation;
    // there is no partial result.
    EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_ADD, la.var(), ra.var()); }), JIX_M_STRING_TOO_LONG);
  }
  EXPECT_EQ(JIX_TmpvarControl(3), temporaries);  // no result left behind
  // A join that fits goes on as before.
  JIX_VARIABLE a = claimed(2), b = claimed(2);
  JIX_VPTR r = JIX_OperBinaryCall(JIX_BINOP_ADD, &a, &b);
  // The descriptor's length of 2 decides how much is taken from the longer text, not the
  // terminating zero.
  EXPECT_EQ(jix::string_text(r->value.str), "abab");
  JIX_Deltmp(r);
}

TEST(BinaryCall, StringsCompareByBytes) {
  struct Case {
    const char *a, *b;
    UCHAR eq, ne, le, lt, ge, gt;
  } cases[] = {
      {"abc", "abd", 0, 1, 1, 1, 0, 0}, {"b", "abc", 0, 1, 0, 0, 1, 1}, {"ab", "abc", 0, 1, 1, 1, 0, 0},
      {"", "", 1, 0, 1, 0, 1, 0},       {"Z", "a", 0, 1, 1, 1, 0, 0},   {"x", "x", 1, 0, 1, 0, 1, 0},
  };
  // The first differing byte decides before length does, so "b" is above "abc"; a string that is a
  // prefix of the other is the smaller. Case is not folded: "Z" (90) is below "a" (97).
  for (const auto &c : cases) {
    JIX_VARIABLE a = string_scalar(c.a), b = string_scalar(c.b);
    // The order must match the operator codes from EQ to GT, since the code less EQ is the index
    // below.
    const UCHAR expect[] = {c.eq, c.ne, c.le, c.lt, c.ge, c.gt};
    for (int op = JIX_BINOP_EQ; op <= JIX_BINOP_GT; ++op)
      EXPECT_EQ(apply<UCHAR>(op, &a, &b, JIX_TYP_BYTE)[0], expect[op - JIX_BINOP_EQ])
          << c.a << " " << c.b << " " << op;
  }
}

TEST(BinaryCall, OtherArithmeticConvertsTheString) {
  JIX_VARIABLE s = string_scalar("4.5"), l = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  // The string is converted to LONG before the product: "4.5" becomes 4 and the result is 8, not
  // 9.
  EXPECT_EQ(apply<JIX_LONG>(JIX_BINOP_MUL, &s, &l, JIX_TYP_LONG)[0], 8);
  JIX_VARIABLE t = string_scalar("1.5");
  EXPECT_EQ(apply<float>(JIX_BINOP_SUB, &s, &t, JIX_TYP_FLOAT)[0], 3.0f);
  // A string compared with a number is read as a number.
  JIX_VARIABLE four = scalar<double>(JIX_TYP_DOUBLE, 4.5);
  // The comparison is made in DOUBLE, where 4.5 is exact, so equality can be tested directly.
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_EQ, &s, &four, JIX_TYP_BYTE)[0], 1);
}

// ---- Refusals and heap identifiers ----------------------------------------

TEST(BinaryCall, RefusedOperands) {
  JIX_VARIABLE undef{}, l = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_ADD, &undef, &l); }), JIX_M_UNDEFVAR);
  JIX_VARIABLE p = scalar<JIX_HVID>(JIX_TYP_PTR, 3), o = scalar<JIX_HVID>(JIX_TYP_OBJREF, 3);
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_ADD, &p, &l); }), JIX_M_ILLGL_PTR_OP);
  // Even two references of one type cannot be ordered.
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_LT, &o, &o); }), JIX_M_ILLGL_OBJREF_OP);
  // Both hold the identifier 3, but a pointer and an object reference are different types, so even
  // EQ refuses the pair, with the pointer's code.
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_EQ, &p, &o); }), JIX_M_ILLGL_PTR_OP);
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(0x7, &l, &l); }), JIX_M_ILLOP);
  JIX_VARIABLE c = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 1});
  // The LONG operand is converted to COMPLEX by the result-type rule, and complex values have no
  // order.
  EXPECT_EQ(raised_code([&] { JIX_OperBinaryCall(JIX_BINOP_GT, &c, &l); }), JIX_M_ILLGL_COMPLEX_OP);
}

TEST(BinaryCall, PointersCompareByIdentifier) {
  JIX_VARIABLE p = scalar<JIX_HVID>(JIX_TYP_PTR, 3), q = scalar<JIX_HVID>(JIX_TYP_PTR, 4);
  // Equality is decided by the identifiers alone, and the answer is a BYTE as with numbers.
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_EQ, &p, &p, JIX_TYP_BYTE)[0], 1);
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_NE, &p, &q, JIX_TYP_BYTE)[0], 1);
}

TEST(BinaryCall, LogicalAndThenOrElseGiveBytes) {
  // The four pairs make up the whole truth table. The operands are FLOAT and the results BYTE,
  // each 0 or 1, unlike AND and OR on floating operands, which give back an operand.
  JIX_VPTR a = vec<float>(JIX_TYP_FLOAT, {0, 2, 0, 1}), b = vec<float>(JIX_TYP_FLOAT, {0, 0, 3, 1});
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_ANDTHEN, a, b, JIX_TYP_BYTE), (std::vector<UCHAR>{0, 0, 0, 1}));
  a = vec<float>(JIX_TYP_FLOAT, {0, 2, 0, 1});
  b = vec<float>(JIX_TYP_FLOAT, {0, 0, 3, 1});
  EXPECT_EQ(apply<UCHAR>(JIX_BINOP_ORELSE, a, b, JIX_TYP_BYTE), (std::vector<UCHAR>{0, 1, 1, 1}));
}

// A run split over the pool gives what one thread gives.
TEST(BinaryCall, SplitRunEqualsSerialRun) {
  // 100003 leaves a remainder of 3 when divided by four threads, so the parts of a split cannot
  // all be equal.
  const size_t n = 100003;
  std::vector<double> x(n), y(n);
  // n - i is at least 1, so no divisor is zero and each quotient is finite.
  for (size_t i = 0; i < n; ++i) x[i] = double(i) * 0.5, y[i] = double(n - i) / 3.0;
  std::vector<double> results[2];
  const int threads[2] = {1, 4};
  for (int k = 0; k < 2; ++k) {
    // The vectors are built again for each pool size because apply deletes its operands.
    JIX_ThreadPoolInit(threads[k]);
    JIX_VPTR a = vec<double>(JIX_TYP_DOUBLE, x), b = vec<double>(JIX_TYP_DOUBLE, y);
    results[k] = apply<double>(JIX_BINOP_DIV, a, b, JIX_TYP_DOUBLE);
  }
  // Exact equality is right here: each element is one division that depends on no other, so where
  // the run is split cannot change the rounding.
  EXPECT_EQ(results[0], results[1]);
  // The last element is the one a wrong split of the remainder would miss, so it is also checked
  // against a plain division.
  EXPECT_EQ(results[1][n - 1], x[n - 1] / y[n - 1]);
}

}  // namespace
