// Results written into the storage of temporary operands: which operand of a
// binary operator gives its array up, what is never touched (named variables,
// read-only values, callers that keep their operands), and that the values,
// types and shapes are those of a fresh result. Also the math-function
// driver's reuse of its temporary arguments and the cache-line aligned
// slices of the operator runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "math/math_fun.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/values/types.hpp"
#include "oper_fixture.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace {

using jixtest::array;
using jixtest::dims;
using jixtest::elements;

void *data_of(JIX_VPTR v) { return v->value.arr->data; }

// A named variable (not a temporary) holding a copy of the values.
struct Named {
  JIX_VARIABLE var{};
  explicit Named(JIX_VPTR temp) {
    var = *temp;
    var.flags = static_cast<UCHAR>(var.flags & ~JIX_VAR_TEMP);
    JIX_Freetmp(temp);
  }
  ~Named() { JIX_Delvar(&var); }
  Named(const Named &) = delete;
  Named &operator=(const Named &) = delete;
};

// The operands of one call and what the caller then frees, as the
// interpreter does after a binary instruction.
void free_operands(JIX_VPTR a, JIX_VPTR b) {
  if (a->flags & JIX_VAR_TEMP) JIX_Deltmp(a);
  if (b->flags & JIX_VAR_TEMP) JIX_Deltmp(b);
}

TEST(BinaryInPlace, LeftTemporaryTakesTheResult) {
  JIX_VPTR a = array<float>(JIX_TYP_FLOAT, {4}, {1, 2, 3, 4});
  JIX_VPTR two = JIX_GettmpFloat(2);
  void *storage = data_of(a);
  JIX_VPTR r = jix::binary_call(JIX_BINOP_MUL, a, two, true);
  EXPECT_NE(r, a);
  EXPECT_EQ(data_of(r), storage);
  EXPECT_EQ(r->type, JIX_TYP_FLOAT);
  EXPECT_EQ(elements<float>(r), (std::vector<float>{2, 4, 6, 8}));
  // The operand is left an empty temporary for its owner to free.
  EXPECT_EQ(a->type, JIX_TYP_UNDEF);
  EXPECT_EQ(a->flags, JIX_VAR_TEMP);
  free_operands(a, two);
  JIX_Deltmp(r);
}

TEST(BinaryInPlace, RightTemporaryWhenTheLeftCannot) {
  Named x(array<double>(JIX_TYP_DOUBLE, {3}, {1, 2, 3}));
  JIX_VPTR b = array<double>(JIX_TYP_DOUBLE, {3}, {10, 20, 30});
  void *storage = data_of(b);
  JIX_VPTR r = jix::binary_call(JIX_BINOP_SUB, &x.var, b, true);
  EXPECT_EQ(data_of(r), storage);
  EXPECT_EQ(elements<double>(r), (std::vector<double>{-9, -18, -27}));
  EXPECT_EQ(elements<double>(&x.var), (std::vector<double>{1, 2, 3}));
  free_operands(&x.var, b);
  JIX_Deltmp(r);
}

TEST(BinaryInPlace, ChainOfOperatorsKeepsOneArray) {
  JIX_VPTR a = array<float>(JIX_TYP_FLOAT, {5}, {0, 1, 2, 3, 4});
  void *storage = data_of(a);
  const JIX_MEMINT allocs = JIX_MEMINT(jix::mem_stats().num_alloc);
  JIX_VPTR v = a;
  const std::pair<int, float> steps[] = {
      {JIX_BINOP_MUL, 2}, {JIX_BINOP_ADD, 1}, {JIX_BINOP_DIV, 4}, {JIX_BINOP_MAX, 1}};
  for (auto [op, s] : steps) {
    JIX_VPTR k = JIX_GettmpFloat(s);
    JIX_VPTR r = jix::binary_call(op, v, k, true);
    free_operands(v, k);
    v = r;
  }
  EXPECT_EQ(data_of(v), storage);
  EXPECT_EQ(JIX_MEMINT(jix::mem_stats().num_alloc), allocs);
  EXPECT_EQ(elements<float>(v), (std::vector<float>{1, 1, 1.25f, 1.75f, 2.25f}));
  JIX_Deltmp(v);
}

TEST(BinaryInPlace, NamedReadOnlyAndKeptOperandsAreNeverWritten) {
  Named x(array<JIX_LONG>(JIX_TYP_LONG, {3}, {5, 6, 7}));
  JIX_VPTR one = JIX_GettmpLong(1);
  JIX_VPTR r = jix::binary_call(JIX_BINOP_ADD, &x.var, one, true);
  EXPECT_NE(data_of(r), data_of(&x.var));
  EXPECT_EQ(elements<JIX_LONG>(&x.var), (std::vector<JIX_LONG>{5, 6, 7}));
  EXPECT_EQ(elements<JIX_LONG>(r), (std::vector<JIX_LONG>{6, 7, 8}));
  JIX_Deltmp(r);

  // A read-only temporary (a constant) keeps its value.
  JIX_VPTR c = array<JIX_LONG>(JIX_TYP_LONG, {3}, {1, 1, 1});
  c->flags |= JIX_VAR_READONLY;
  r = jix::binary_call(JIX_BINOP_ADD, c, one, true);
  EXPECT_NE(data_of(r), data_of(c));
  EXPECT_EQ(elements<JIX_LONG>(c), (std::vector<JIX_LONG>{1, 1, 1}));
  JIX_Deltmp(r);
  c->flags &= static_cast<UCHAR>(~JIX_VAR_READONLY);
  JIX_Deltmp(c);

  // The C interface leaves temporary operands to their callers, unchanged.
  JIX_VPTR t = array<JIX_LONG>(JIX_TYP_LONG, {3}, {2, 3, 4});
  r = JIX_OperBinaryCall(JIX_BINOP_MUL, t, one);
  EXPECT_NE(data_of(r), data_of(t));
  EXPECT_EQ(elements<JIX_LONG>(t), (std::vector<JIX_LONG>{2, 3, 4}));
  EXPECT_EQ(elements<JIX_LONG>(r), (std::vector<JIX_LONG>{2, 3, 4}));
  JIX_Deltmp(r);
  JIX_Deltmp(t);
  JIX_Deltmp(one);
}

// Which operand, if any, gives its array up: only one of the result's type,
// count and dimensions.
TEST(BinaryInPlace, OnlyAnOperandOfTheResultsTypeAndShapeIsReused) {
  struct Case {
    const char *what;
    int op;
    int left_type, right_type;
    std::vector<JIX_MEMINT> left_dim, right_dim;  // empty: a scalar
    int reused;                                   // 0 none, 1 left, 2 right
    int result_type;
    std::vector<JIX_MEMINT> result_dim;
  };
  const Case cases[] = {
      {"LONG temporary, FLOAT result", JIX_BINOP_MUL, JIX_TYP_LONG, JIX_TYP_FLOAT, {4}, {}, 0, JIX_TYP_FLOAT, {4}},
      {"FLOAT scalar times LONG temporary",
       JIX_BINOP_MUL,
       JIX_TYP_FLOAT,
       JIX_TYP_LONG,
       {},
       {4},
       0,
       JIX_TYP_FLOAT,
       {4}},
      {"DOUBLE temporary with a FLOAT",
       JIX_BINOP_ADD,
       JIX_TYP_DOUBLE,
       JIX_TYP_FLOAT,
       {4},
       {},
       1,
       JIX_TYP_DOUBLE,
       {4}},
      {"FLOAT compared: BYTE result", JIX_BINOP_GT, JIX_TYP_FLOAT, JIX_TYP_FLOAT, {4}, {}, 0, JIX_TYP_BYTE, {4}},
      {"BYTE compared: BYTE result", JIX_BINOP_GT, JIX_TYP_BYTE, JIX_TYP_BYTE, {4}, {}, 1, JIX_TYP_BYTE, {4}},
      {"BYTE temporary compared as FLOAT", JIX_BINOP_EQ, JIX_TYP_BYTE, JIX_TYP_FLOAT, {4}, {}, 1, JIX_TYP_BYTE, {4}},
      {"longer left array", JIX_BINOP_ADD, JIX_TYP_FLOAT, JIX_TYP_FLOAT, {6}, {4}, 2, JIX_TYP_FLOAT, {4}},
      {"equal counts, other dimensions",
       JIX_BINOP_ADD,
       JIX_TYP_FLOAT,
       JIX_TYP_FLOAT,
       {2, 3},
       {6},
       1,
       JIX_TYP_FLOAT,
       {2, 3}},
      {"the fitting type has other dimensions",
       JIX_BINOP_ADD,
       JIX_TYP_LONG,
       JIX_TYP_FLOAT,
       {2, 3},
       {6},
       0,
       JIX_TYP_FLOAT,
       {2, 3}},
      {"COMPLEX with DOUBLE: DCOMPLEX",
       JIX_BINOP_ADD,
       JIX_TYP_COMPLEX,
       JIX_TYP_DOUBLE,
       {4},
       {4},
       0,
       JIX_TYP_DCOMPLEX,
       {4}},
      {"two scalars", JIX_BINOP_ADD, JIX_TYP_FLOAT, JIX_TYP_FLOAT, {}, {}, 0, JIX_TYP_FLOAT, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto make = [](int type, const std::vector<JIX_MEMINT> &dim) {
      JIX_VPTR v;
      std::vector<JIX_MEMINT> d = dim;
      void *p = jix::oper_temp(type, int(d.size()), d.data(), &v);
      const JIX_MEMINT n = jix::oper_count(v);
      // Element i holds i + 1 in the type (real part for complex types).
      for (JIX_MEMINT i = 0; i < n; ++i) {
        double x = double(i + 1);
        jix::convert(&x, static_cast<char *>(p) + i * jix::type_size(type), 1, JIX_TYP_DOUBLE, type, 0);
      }
      return v;
    };
    JIX_VPTR a = make(c.left_type, c.left_dim), b = make(c.right_type, c.right_dim);
    // The fresh result, from the interface that never reuses.
    JIX_VPTR fresh = JIX_OperBinaryCall(c.op, a, b);
    void *left_data = jix::oper_data(a), *right_data = jix::oper_data(b);
    const bool la = a->flags & JIX_VAR_ARRAY, ra = b->flags & JIX_VAR_ARRAY;
    JIX_VPTR r = jix::binary_call(c.op, a, b, true);
    EXPECT_EQ(r->type, c.result_type);
    if (c.result_dim.empty()) {
      EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
    } else {
      EXPECT_EQ(dims(r), c.result_dim);
    }
    void *rd = jix::oper_data(r);
    EXPECT_EQ(la && rd == left_data, c.reused == 1);
    EXPECT_EQ(ra && rd == right_data, c.reused == 2);
    const size_t bytes = size_t(jix::oper_count(r) * jix::type_size(r->type));
    EXPECT_EQ(std::memcmp(rd, jix::oper_data(fresh), bytes), 0);
    JIX_Deltmp(fresh);
    JIX_Deltmp(r);
    free_operands(a, b);
  }
}

TEST(BinaryInPlace, BooleanFlagDoesNotPassToTheResult) {
  JIX_VPTR a = array<UCHAR>(JIX_TYP_BYTE, {3}, {0, 1, 1});
  a->flags |= JIX_VAR_BOOLEAN;
  JIX_VPTR two = JIX_GettmpByte(2);
  JIX_VPTR r = jix::binary_call(JIX_BINOP_ADD, a, two, true);
  EXPECT_FALSE(r->flags & JIX_VAR_BOOLEAN);
  EXPECT_EQ(elements<UCHAR>(r), (std::vector<UCHAR>{2, 3, 3}));
  free_operands(a, two);
  JIX_Deltmp(r);
}

TEST(BinaryInPlace, StringsAreNeverReused) {
  JIX_VPTR s;
  JIX_MEMINT n = 2;
  auto *d = static_cast<JIX_STRING *>(jix::oper_temp(JIX_TYP_STRING, 1, &n, &s));
  JIX_StrStore(&d[0], "a");
  JIX_StrStore(&d[1], "bc");
  JIX_VPTR x = JIX_StrToSTRING("x");
  JIX_VPTR r = jix::binary_call(JIX_BINOP_ADD, s, x, true);
  EXPECT_NE(data_of(r), static_cast<void *>(d));
  auto *rs = static_cast<JIX_STRING *>(data_of(r));
  EXPECT_EQ(std::string(rs[0].s, size_t(rs[0].slen)), "ax");
  EXPECT_EQ(std::string(rs[1].s, size_t(rs[1].slen)), "bcx");
  free_operands(s, x);
  JIX_Deltmp(r);
}

// A split run writes the same results in place as into a new array (long
// enough for the cheap kernels to split).
TEST(BinaryInPlace, SplitInPlaceRunEqualsSerialRun) {
  const JIX_MEMINT n = 3000017;
  std::vector<float> x(static_cast<size_t>(n));
  for (JIX_MEMINT i = 0; i < n; ++i) x[size_t(i)] = float(i) * 0.25f;
  std::vector<float> results[2];
  const int threads[2] = {1, 5};
  for (int k = 0; k < 2; ++k) {
    JIX_ThreadPoolInit(threads[k]);
    JIX_VPTR a = array<float>(JIX_TYP_FLOAT, {n}, x);
    JIX_VPTR b = array<float>(JIX_TYP_FLOAT, {n}, x);
    void *storage = data_of(b);
    JIX_VPTR r = jix::binary_call(JIX_BINOP_MUL, JIX_GettmpFloat(3), b, true);
    EXPECT_EQ(data_of(r), storage);
    JIX_VPTR s = jix::binary_call(JIX_BINOP_ADD, r, a, true);
    free_operands(r, a);
    results[k] = elements<float>(s);
    JIX_Deltmp(s);
    JIX_Deltmp(b);
  }
  JIX_ThreadPoolInit(1);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[1][size_t(n - 1)], x[size_t(n - 1)] * 4);
}

// The inner boundaries of an aligned split start cache lines of the output;
// every element is run exactly once.
TEST(AlignedSlices, BoundariesStartCacheLinesAndCoverEveryElement) {
  JIX_ThreadPoolInit(4);
  alignas(64) static unsigned char buffer[64 * 1024];
  struct Case {
    JIX_MEMINT n, elt_size, offset;
  };
  const Case cases[] = {{10001, 4, 16}, {10001, 8, 8}, {4099, 1, 3}, {5000, 16, 32}, {1000, 12, 0}, {7, 4, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " x " << c.elt_size << " at " << c.offset);
    std::vector<std::atomic<int>> hits(static_cast<size_t>(c.n));
    std::vector<JIX_MEMINT> starts(8, -1);
    std::atomic<int> slices{0};
    const unsigned char *dst = buffer + c.offset;
    jix::for_slices_aligned(c.n, c.elt_size, dst, nullptr, 0, [&](JIX_MEMINT b, JIX_MEMINT e) {
      starts[size_t(slices++)] = b;
      for (JIX_MEMINT i = b; i < e; ++i) hits[size_t(i)]++;
    });
    for (JIX_MEMINT i = 0; i < c.n; ++i) ASSERT_EQ(hits[size_t(i)].load(), 1) << i;
    for (int i = 0; i < slices; ++i) {
      const JIX_MEMINT b = starts[size_t(i)];
      if (b == 0 || 64 % c.elt_size != 0) continue;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(dst + b * c.elt_size) % 64, 0u) << b;
    }
  }
  JIX_ThreadPoolInit(1);
}

// A least output per slice limits the slices, down to a run on the calling
// thread alone.
TEST(AlignedSlices, LeastSliceOutputLimitsTheSlices) {
  // A started core sets the pool from the preferences; the slices are those of the pool alone.
  JIX_TEST_IN_OWN_PROCESS();
  JIX_ThreadPoolInit(4);
  alignas(64) static float out[10000];
  struct Case {
    JIX_MEMINT n, min_bytes;
    int slices;
  };
  const Case cases[] = {{10000, 0, 4}, {10000, 4000, 4}, {10000, 16000, 2}, {10000, 30000, 1}, {10000, 80000, 1}};
  for (const Case &c : cases) {
    std::atomic<int> slices{0};
    std::atomic<JIX_MEMINT> covered{0};
    jix::for_slices_aligned(c.n, 4, out, nullptr, c.min_bytes, [&](JIX_MEMINT b, JIX_MEMINT e) {
      slices++;
      covered += e - b;
    });
    EXPECT_EQ(slices.load(), c.slices) << c.min_bytes;
    EXPECT_EQ(covered.load(), c.n) << c.min_bytes;
  }
  JIX_ThreadPoolInit(1);
}

// ---- The math-function driver --------------------------------------------------

JIX_VPTR call_erf(JIX_VPTR arg) {
  JIX_VPTR argv[1] = {arg};
  return jix::mathfun_erf(1, argv, nullptr);
}

TEST(MathFunInPlace, TemporaryArgumentOfTheComputationTypeTakesTheResult) {
  JIX_VPTR a = array<float>(JIX_TYP_FLOAT, {3}, {0, 1, 2});
  void *storage = data_of(a);
  JIX_VPTR r = call_erf(a);
  EXPECT_EQ(r, a);
  EXPECT_EQ(data_of(r), storage);
  std::vector<float> e = elements<float>(r);
  EXPECT_EQ(e[0], 0.0f);
  EXPECT_NEAR(e[1], 0.842700793f, 1e-6f);
  EXPECT_NEAR(e[2], 0.995322265f, 1e-6f);
  JIX_Deltmp(r);
}

TEST(MathFunInPlace, ConversionCopyTakesTheResultAndNamedArgumentsStay) {
  // A LONG argument is converted to FLOAT; the copy becomes the result.
  JIX_VPTR l = array<JIX_LONG>(JIX_TYP_LONG, {2}, {0, 1});
  JIX_VPTR r = call_erf(l);
  EXPECT_NE(r, l);
  EXPECT_EQ(r->type, JIX_TYP_FLOAT);
  EXPECT_EQ(l->type, JIX_TYP_LONG);
  EXPECT_EQ(elements<JIX_LONG>(l), (std::vector<JIX_LONG>{0, 1}));
  EXPECT_NEAR(elements<float>(r)[1], 0.842700793f, 1e-6f);
  JIX_Deltmp(r);
  JIX_Deltmp(l);

  Named x(array<float>(JIX_TYP_FLOAT, {2}, {0, 1}));
  r = call_erf(&x.var);
  EXPECT_NE(data_of(r), data_of(&x.var));
  EXPECT_EQ(elements<float>(&x.var), (std::vector<float>{0, 1}));
  JIX_Deltmp(r);
}

}  // namespace
