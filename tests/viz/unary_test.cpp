// Unary kernels and their dispatcher: minus, NOT, ~, the truth test, ABS,
// SIGNUM and the math functions over every type code, complex kernels
// included, with the result types, in-place reuse and the refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "jix_export.h"
#include "support/call.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::raised_code;
using jixtest::scalar;
using jixtest::string_scalar;

// op applied to v: the result's type and first element as T.
template <class T> T first(int op, JIX_VARIABLE v, int expect_type) {
  // The operand is a by-value copy on the stack, so callers can pass a temporary expression. The
  // checks are EXPECT, so a wrong type is reported and the read still goes ahead; T has to match
  // the storage of expect_type.
  JIX_VPTR r = jix::unary_apply(op, &v);
  EXPECT_EQ(r->type, expect_type) << "op " << op << " on type " << int(v.type);
  T out;
  // The value is copied out as raw bytes before the release below, because the data belongs to r.
  std::memcpy(&out, jix::oper_data(r), sizeof(T));
  JIX_Deltmp(r);
  return out;
}

// Integer results stay in the operand's own type and wrap. Minus of BYTE 1 is 256 - 1 = 255, and
// -32768 has no positive counterpart in 16 bits, so both minus and ABS give it back unchanged.
TEST(UnaryKernels, MinusNotAbsSignumOnIntegers) {
  EXPECT_EQ(first<UCHAR>(JIX_UOP_MINUSUNARY, scalar<UCHAR>(JIX_TYP_BYTE, 1), JIX_TYP_BYTE), 255);
  EXPECT_EQ(first<JIX_INT>(JIX_UOP_MINUSUNARY, scalar<JIX_INT>(JIX_TYP_INT, -32768), JIX_TYP_INT), -32768);
  EXPECT_EQ(first<JIX_INT>(JIX_UOP_ABS, scalar<JIX_INT>(JIX_TYP_INT, -32768), JIX_TYP_INT), -32768);
  EXPECT_EQ(first<JIX_LONG64>(JIX_UOP_ABS, scalar<JIX_LONG64>(JIX_TYP_LONG64, -5), JIX_TYP_LONG64), 5);
  EXPECT_EQ(first<JIX_ULONG>(JIX_UOP_MINUSUNARY, scalar<JIX_ULONG>(JIX_TYP_ULONG, 1), JIX_TYP_ULONG), 4294967295u);
  // NOT on integers is bitwise, not logical: ~5 is -6, and the complement of a 16-bit 0 is 65535.
  EXPECT_EQ(first<JIX_INT>(JIX_UOP_NOT, scalar<JIX_INT>(JIX_TYP_INT, 5), JIX_TYP_INT), -6);
  EXPECT_EQ(first<JIX_UINT>(JIX_UOP_NOT, scalar<JIX_UINT>(JIX_TYP_UINT, 0), JIX_TYP_UINT), 65535);
  EXPECT_EQ(first<JIX_LONG>(JIX_UOP_SIGNUM, scalar<JIX_LONG>(JIX_TYP_LONG, -3), JIX_TYP_LONG), -1);
  EXPECT_EQ(first<UCHAR>(JIX_UOP_SIGNUM, scalar<UCHAR>(JIX_TYP_BYTE, 0), JIX_TYP_BYTE), 0);
  // BYTE is unsigned. Read as signed, 200 would be -56 and its sign -1. The all-ones ULONG64 below
  // guards the same point at 64 bits.
  EXPECT_EQ(first<UCHAR>(JIX_UOP_SIGNUM, scalar<UCHAR>(JIX_TYP_BYTE, 200), JIX_TYP_BYTE), 1);
  EXPECT_EQ(first<JIX_ULONG64>(JIX_UOP_SIGNUM, scalar<JIX_ULONG64>(JIX_TYP_ULONG64, ~0ULL), JIX_TYP_ULONG64), 1u);
}

// Signed zeros and NaNs are compared as bit patterns, since -0.0 == 0.0 holds and a NaN never
// equals itself.
TEST(UnaryKernels, SignBitsOfFloatingValues) {
  const float nan = std::bit_cast<float>(0x7FC01234u);
  EXPECT_EQ(std::bit_cast<uint32_t>(first<float>(JIX_UOP_ABS, scalar<float>(JIX_TYP_FLOAT, -0.0f), JIX_TYP_FLOAT)),
            0u);
  // Minus has to flip the sign bit. Computing 0 - x would give +0.0 here and miss the expected
  // pattern.
  EXPECT_EQ(std::bit_cast<uint64_t>(
                first<double>(JIX_UOP_MINUSUNARY, scalar<double>(JIX_TYP_DOUBLE, 0.0), JIX_TYP_DOUBLE)),
            0x8000000000000000ULL);
  // A NaN keeps its payload.
  EXPECT_EQ(
      std::bit_cast<uint32_t>(first<float>(JIX_UOP_MINUSUNARY, scalar<float>(JIX_TYP_FLOAT, nan), JIX_TYP_FLOAT)),
      0xFFC01234u);
  // SIGNUM, unlike minus, does not carry the payload through: 0x7FC01234 comes back as the plain
  // quiet NaN 0x7FC00000.
  EXPECT_EQ(std::bit_cast<uint32_t>(first<float>(JIX_UOP_SIGNUM, scalar<float>(JIX_TYP_FLOAT, nan), JIX_TYP_FLOAT)),
            0x7FC00000u);
  EXPECT_EQ(first<double>(JIX_UOP_SIGNUM, scalar<double>(JIX_TYP_DOUBLE, -INFINITY), JIX_TYP_DOUBLE), -1.0);
  // On floating types NOT is logical and keeps the operand's type: zero gives 1, anything else
  // gives 0. A NaN counts as nonzero.
  EXPECT_EQ(first<float>(JIX_UOP_NOT, scalar<float>(JIX_TYP_FLOAT, 0.0f), JIX_TYP_FLOAT), 1.0f);
  EXPECT_EQ(first<float>(JIX_UOP_NOT, scalar<float>(JIX_TYP_FLOAT, 3.5f), JIX_TYP_FLOAT), 0.0f);
  EXPECT_EQ(first<double>(JIX_UOP_NOT, scalar<double>(JIX_TYP_DOUBLE, NAN), JIX_TYP_DOUBLE), 0.0);
}

// ~ and the truth test give BYTE for every type; strings by their length.
TEST(UnaryKernels, TildeAndTruthOnEveryType) {
  struct Case {
    JIX_VARIABLE v;
    // The expected ~ of v. The truth test must give the opposite, so one column serves both
    // operations. A complex number is true if either part is nonzero, -0.0 is false, NaN is true,
    // and the string "0" is true because it is not empty.
    UCHAR tilde;
  } cases[] = {
      {scalar<UCHAR>(JIX_TYP_BYTE, 0), 1},
      {scalar<JIX_INT>(JIX_TYP_INT, -1), 0},
      {scalar<JIX_LONG>(JIX_TYP_LONG, 0), 1},
      {scalar<float>(JIX_TYP_FLOAT, -0.0f), 1},
      {scalar<double>(JIX_TYP_DOUBLE, NAN), 0},
      {scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {0, 1}), 0},
      {scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {0, 0}), 1},
      {string_scalar(""), 1},
      {string_scalar("0"), 0},
      {scalar<JIX_HVID>(JIX_TYP_PTR, 0), 1},
      {scalar<JIX_HVID>(JIX_TYP_OBJREF, 7), 0},
      {scalar<JIX_UINT>(JIX_TYP_UINT, 9), 0},
      {scalar<JIX_ULONG>(JIX_TYP_ULONG, 0), 1},
      {scalar<JIX_LONG64>(JIX_TYP_LONG64, 0), 1},
      {scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 2), 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(first<UCHAR>(JIX_UOP_TILDE, c.v, JIX_TYP_BYTE), c.tilde) << int(c.v.type);
    EXPECT_EQ(first<UCHAR>(JIX_UOP_ISTRUE, c.v, JIX_TYP_BYTE), !c.tilde) << int(c.v.type);
  }
}

TEST(UnaryKernels, ComplexKernels) {
  auto c = [](float r, float i) { return scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {r, i}); };
  // ABS of a complex operand gives the real type of the same precision: sqrt(9 + 16) = 5 as FLOAT.
  EXPECT_EQ(first<float>(JIX_UOP_ABS, c(3, 4), JIX_TYP_FLOAT), 5.0f);
  // Squaring 1e300 overflows a double, so a plain sqrt(r*r + i*i) would return infinity. The
  // kernel has to reach the magnitude without forming those squares; the tolerance is under 1e-15
  // of the value.
  EXPECT_NEAR(first<double>(JIX_UOP_ABS, scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {1e300, 1e300}), JIX_TYP_DOUBLE),
              1.4142135623730951e300, 1e285);
  // SIGNUM of a complex number is z / |z|, here 3/5 and 4/5. Zero needs its own case, as 0/0 would
  // give NaN.
  auto sg = first<JIX_COMPLEX>(JIX_UOP_SIGNUM, c(3, 4), JIX_TYP_COMPLEX);
  EXPECT_FLOAT_EQ(sg.r, 0.6f);
  EXPECT_FLOAT_EQ(sg.i, 0.8f);
  auto z = first<JIX_COMPLEX>(JIX_UOP_SIGNUM, c(0, 0), JIX_TYP_COMPLEX);
  EXPECT_EQ(z.r, 0.0f);
  EXPECT_EQ(z.i, 0.0f);
  // The root of a negative real is expected on the positive imaginary axis whichever sign the zero
  // imaginary part has. C's csqrt differs here: it gives -2i for -4 - 0i.
  for (float im : {0.0f, -0.0f}) {
    auto s = first<JIX_COMPLEX>(JIX_UOP_SQRT, c(-4, im), JIX_TYP_COMPLEX);
    EXPECT_EQ(s.r, 0.0f);
    EXPECT_EQ(s.i, 2.0f);
  }
  auto s0 = first<JIX_COMPLEX>(JIX_UOP_SQRT, c(0, 0), JIX_TYP_COMPLEX);
  EXPECT_EQ(s0.r, 0.0f);
  EXPECT_EQ(s0.i, 0.0f);
  // The real number 2 lies on the branch cut of both asin and acos, so the sign of the imaginary
  // part is a matter of convention. Its size is ln(2 + sqrt(3)) = 1.3170, and both kernels are
  // held to the negative side.
  EXPECT_NEAR(first<JIX_COMPLEX>(JIX_UOP_ASIN, c(2, 0), JIX_TYP_COMPLEX).i, -1.3170, 1e-4);
  EXPECT_NEAR(first<JIX_COMPLEX>(JIX_UOP_ACOS, c(2, 0), JIX_TYP_COMPLEX).i, -1.3170, 1e-4);
  auto m = first<JIX_COMPLEX>(JIX_UOP_MINUSUNARY, c(1, -2), JIX_TYP_COMPLEX);
  EXPECT_EQ(m.r, -1.0f);
  EXPECT_EQ(m.i, 2.0f);
  // The phase is the angle of the complex number, atan2(1, 0) = pi/2, returned as a real value.
  EXPECT_FLOAT_EQ(first<float>(JIX_UOP_ATAN_PHASE, c(0, 1), JIX_TYP_FLOAT), float(M_PI / 2));
}

// The complex math kernels agree with the identities they stand for.
TEST(UnaryKernels, ComplexMathAgainstIdentities) {
  const JIX_DCOMPLEX z{0.3, -0.7};
  auto d = [&](int op) {
    return first<JIX_DCOMPLEX>(op, scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, z), JIX_TYP_DCOMPLEX);
  };
  // The tolerance is absolute and tight enough that a kernel working in single precision, with
  // errors near 1e-8, would fail.
  auto near = [](JIX_DCOMPLEX a, double r, double i) {
    EXPECT_NEAR(a.r, r, 1e-12);
    EXPECT_NEAR(a.i, i, 1e-12);
  };
  // exp, log, sin, cos, sinh, cosh, tan, tanh, log10, log2, atan of 0.3 - 0.7i.
  near(d(JIX_UOP_EXP), std::exp(0.3) * std::cos(-0.7), std::exp(0.3) * std::sin(-0.7));
  // 0.58 is |z|^2 = 0.09 + 0.49, so half its logarithm is log|z|. The imaginary part is the angle
  // of z; for the other bases it is divided by ln 10 or ln 2 as well.
  near(d(JIX_UOP_ALOG), 0.5 * std::log(0.58), std::atan2(-0.7, 0.3));
  near(d(JIX_UOP_ALOG10), 0.5 * std::log10(0.58), std::atan2(-0.7, 0.3) / std::log(10.0));
  near(d(JIX_UOP_ALOG2), 0.5 * std::log2(0.58), std::atan2(-0.7, 0.3) / std::log(2.0));
  near(d(JIX_UOP_SIN), std::sin(0.3) * std::cosh(-0.7), std::cos(0.3) * std::sinh(-0.7));
  near(d(JIX_UOP_COS), std::cos(0.3) * std::cosh(-0.7), -std::sin(0.3) * std::sinh(-0.7));
  near(d(JIX_UOP_SINH), std::sinh(0.3) * std::cos(-0.7), std::cosh(0.3) * std::sin(-0.7));
  near(d(JIX_UOP_COSH), std::cosh(0.3) * std::cos(-0.7), std::sinh(0.3) * std::sin(-0.7));
  // Uses the double-angle form tan(x + iy) = (sin 2x + i sinh 2y) / (cos 2x + cosh 2y), with 2x =
  // 0.6 and 2y = -1.4. The tanh check below swaps the circular and hyperbolic functions.
  const double tden = std::cos(0.6) + std::cosh(-1.4);
  near(d(JIX_UOP_TAN), std::sin(0.6) / tden, std::sinh(-1.4) / tden);
  const double hden = std::cosh(0.6) + std::cos(-1.4);
  near(d(JIX_UOP_TANH), std::sinh(0.6) / hden, std::sin(-1.4) / hden);
  JIX_DCOMPLEX sq = d(JIX_UOP_SQRT);
  // Squaring the root must restore z. Either of the two square roots would pass, so this does not
  // pin the branch.
  near(JIX_DCOMPLEX{sq.r * sq.r - sq.i * sq.i, 2 * sq.r * sq.i}, 0.3, -0.7);
  JIX_DCOMPLEX at = d(JIX_UOP_ATAN);  // tan(atan z) = z
  JIX_DCOMPLEX back = first<JIX_DCOMPLEX>(JIX_UOP_TAN, scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, at), JIX_TYP_DCOMPLEX);
  near(back, 0.3, -0.7);
}

// Math functions: integers and strings compute in FLOAT, DOUBLE stays.
TEST(UnaryKernels, MathResultTypes) {
  EXPECT_FLOAT_EQ(first<float>(JIX_UOP_SIN, scalar<JIX_LONG64>(JIX_TYP_LONG64, 1), JIX_TYP_FLOAT), std::sin(1.0f));
  EXPECT_FLOAT_EQ(first<float>(JIX_UOP_SQRT, string_scalar("16"), JIX_TYP_FLOAT), 4.0f);
  EXPECT_DOUBLE_EQ(first<double>(JIX_UOP_ALOG2, scalar<double>(JIX_TYP_DOUBLE, 8.0), JIX_TYP_DOUBLE), 3.0);
  // A logarithm outside the real domain yields NaN rather than raising an error.
  EXPECT_TRUE(std::isnan(first<float>(JIX_UOP_ALOG, scalar<JIX_INT>(JIX_TYP_INT, -1), JIX_TYP_FLOAT)));
  EXPECT_EQ(first<float>(JIX_UOP_MINUSUNARY, string_scalar("2.5"), JIX_TYP_FLOAT), -2.5f);
  EXPECT_EQ(first<float>(JIX_UOP_ABS, string_scalar("-3"), JIX_TYP_FLOAT), 3.0f);
  // NOT of a pointer tests for null and answers in BYTE, not in the operand's type.
  EXPECT_EQ(first<UCHAR>(JIX_UOP_NOT, scalar<JIX_HVID>(JIX_TYP_PTR, 0), JIX_TYP_BYTE), 1);
}

// Every operation on every type: a result of the mapped type, or a refusal.
TEST(UnaryKernels, EveryOperationOnEveryTypeCode) {
  for (int op = 0; op < JIX_UOP_COUNT; ++op) {
    // Row 0 of the maps gives the result type for each operand type; the kernel table is indexed
    // by the same type code.
    const auto *maps = jix::unary_type_maps(op);
    JIX_UOP_KERNEL *table = jix::unary_table(op);
    EXPECT_EQ(table[JIX_TYP_UNDEF], JIX_OperIllegalString);
    // The STRUCT entry is null, not a refusing stub, so the loop below must skip that type.
    EXPECT_EQ(table[JIX_TYP_STRUCT], nullptr);
    for (int t = 1; t < JIX_NUM_TYPES; ++t) {
      if (t == JIX_TYP_STRUCT) continue;
      JIX_VARIABLE one = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
      // PTR and OBJREF operands are built directly with the value 1; the other types come from
      // converting a LONG 1.
      JIX_VPTR v = (t == JIX_TYP_PTR || t == JIX_TYP_OBJREF) ? nullptr : JIX_VarTypeConvert(&one, t);
      JIX_VARIABLE heap = scalar<JIX_HVID>(UCHAR(t), 1);
      JIX_VPTR operand = v ? v : &heap;
      JIX_UOP_KERNEL k = table[t];
      // The table itself decides what to expect. Minus on OBJREF has a kernel of its own that is
      // not a stub but still refuses.
      const bool stub = jix::kernel_is_stub(k) || (t == JIX_TYP_OBJREF && k == JIX_UopMinusObjref);
      if (stub) {
        EXPECT_NE(raised_code([&] { jix::unary_apply(op, operand); }), 0) << op << " " << t;
      } else {
        JIX_VPTR r = jix::unary_apply(op, operand);
        EXPECT_EQ(r->type, maps[0][t]) << op << " " << t;
        JIX_Deltmp(r);
      }
      if (v && v != &one) JIX_Deltmp(v);
    }
  }
}

// Pins the exact error codes, which the sweep over all types only requires to be nonzero. The code
// follows the operand's type, and a zero-initialized variable counts as undefined.
TEST(UnaryDispatch, Refusals) {
  JIX_VARIABLE undef{};
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_MINUSUNARY, &undef); }), JIX_M_UNDEFVAR);
  JIX_VARIABLE c = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 1});
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_NOT, &c); }), JIX_M_ILLGL_COMPLEX_OP);
  JIX_VARIABLE s = string_scalar("7");
  // Even a string that reads as a number is refused by NOT, while minus and ABS convert it to
  // FLOAT.
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_NOT, &s); }), JIX_M_ILLGL_STRING_OP);
  JIX_VARIABLE p = scalar<JIX_HVID>(JIX_TYP_PTR, 1);
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_MINUSUNARY, &p); }), JIX_M_ILLGL_PTR_OP);
  JIX_VARIABLE o = scalar<JIX_HVID>(JIX_TYP_OBJREF, 1);
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_MINUSUNARY, &o); }), JIX_M_ILLGL_OBJREF_OP);
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_SIN, &o); }), JIX_M_ILLGL_OBJREF_OP);
  JIX_VARIABLE f = scalar<float>(JIX_TYP_FLOAT, 1);
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_ATAN_PHASE, &f); }), JIX_M_ILLGL_FLOAT_OP);
  // A string that does not read is reported and taken as 0 before NOT refuses it.
  JIX_VARIABLE bad = string_scalar("abc");
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_NOT, &bad); }), JIX_M_ILLGL_STRING_OP);
}

// Object references: NOT of an array gives 1 at the null references.
TEST(UnaryDispatch, ArraysOfObjectReferences) {
  JIX_HVID ids[3] = {0, 5, 0};
  jixtest::ArrayValue arr(JIX_TYP_OBJREF, ids, 3, sizeof(JIX_HVID));
  JIX_VPTR r = jix::unary_apply(JIX_UOP_NOT, arr.var());
  // Stops the test on a mismatch, because the reads below assume BYTE elements.
  ASSERT_EQ(r->type, JIX_TYP_BYTE);
  const UCHAR *d = static_cast<const UCHAR *>(jix::oper_data(r));
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 1);
  JIX_Deltmp(r);
  EXPECT_EQ(raised_code([&] { jix::unary_apply(JIX_UOP_MINUSUNARY, arr.var()); }), JIX_M_ILLGL_OBJREF_OP);
}

// A temporary operand of the result's element size is reused in place; ~ of
// a BOOLEAN keeps the flag, BOOLEAN marks its result.
TEST(UnaryDispatch, InPlaceReuseAndBooleanFlag) {
  JIX_MEMINT n = 3;
  JIX_VPTR t;
  auto *d = static_cast<UCHAR *>(jix::oper_temp(JIX_TYP_BYTE, 1, &n, &t));
  d[0] = 0, d[1] = 1, d[2] = 1;
  t->flags |= JIX_VAR_BOOLEAN;
  JIX_VPTR r = jix::unary_apply(JIX_UOP_TILDE, t);
  // Same pointer, so r and t name one temporary: d sees the new values and a single release at the
  // end is enough.
  EXPECT_EQ(r, t);
  EXPECT_TRUE(r->flags & JIX_VAR_BOOLEAN);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[1], 0);
  // Minus turns {1, 0, 0} into {255, 0, 0}, which is no longer a truth value, so the flag must go
  // even though the storage is reused.
  r = jix::unary_apply(JIX_UOP_MINUSUNARY, t);
  EXPECT_FALSE(r->flags & JIX_VAR_BOOLEAN);
  EXPECT_EQ(d[0], 255);
  JIX_Deltmp(t);

  JIX_VARIABLE five = scalar<float>(JIX_TYP_FLOAT, 5.0f);
  JIX_VPTR argv[1] = {&five};
  JIX_VPTR b = JIX_boolean(1, argv, nullptr);
  EXPECT_EQ(b->type, JIX_TYP_BYTE);
  EXPECT_TRUE(b->flags & JIX_VAR_BOOLEAN);
  EXPECT_EQ(b->value.c, 1);
  JIX_Deltmp(b);
}

// A split run gives what a single thread gives.
TEST(UnaryDispatch, SplitRunEqualsSerialRun) {
  // An odd count cannot split evenly over four threads, and the ramp runs from -100000 through 0
  // to 100000.
  const JIX_MEMINT n = 200001;
  std::vector<float> results[2];
  const int threads[2] = {1, 4};
  for (int k = 0; k < 2; ++k) {
    JIX_ThreadPoolInit(threads[k]);
    JIX_VPTR t;
    auto *d = static_cast<JIX_LONG *>(jix::oper_temp(JIX_TYP_LONG, 1, &n, &t));
    for (JIX_MEMINT i = 0; i < n; ++i) d[i] = JIX_LONG(i - n / 2);
    JIX_VPTR r = jix::unary_apply(JIX_UOP_SIN, t);
    const float *f = static_cast<const float *>(jix::oper_data(r));
    results[k].assign(f, f + n);
    JIX_Deltmp(r);
    JIX_Deltmp(t);
  }
  // Exact equality, with no tolerance: how the range is split must not change a single result.
  EXPECT_EQ(results[0], results[1]);
  // Ties the shared result to a reference, so two equally wrong runs cannot pass. Division
  // truncates toward zero, so -n / 2 is -100000, the first element, and a float holds it exactly.
  EXPECT_EQ(results[0][0], float(std::sin(double(float(-n / 2)))));
}

}  // namespace
