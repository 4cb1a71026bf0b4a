// The subscript engine: every form code through both entry points (the range
// copy and the index builder), limits of multi-dimensional arrays, pairwise
// index arrays, byte offsets, null subscripts, consumption of stack values,
// clipping and strict errors, and the bracket-overload arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/call.hpp"
#include "viz/subscript.hpp"
#include "viz/subscript_fixture.hpp"

namespace {

using jixtest::raised_code;
using subtest::dims;
using subtest::mask_of;
using subtest::Named;
using subtest::Stack;
using subtest::values;

// Each form takes a fixed number of stack values, in source order: E and FROM one, ALL none, R and
// FS two, RS three. A List must carry exactly that many, since extract() compares the consumed
// count with the stack's size.
constexpr int E = JIX_SUBSCR_EXPR, ALL = JIX_SUBSCR_ALL, R = JIX_SUBSCR_RANGE, FROM = JIX_SUBSCR_FROM,
              RS = JIX_SUBSCR_RANGE_STRIDE, FS = JIX_SUBSCR_FROM_STRIDE;

// One subscript list over a variable: its forms and the stack values.
struct List {
  std::vector<int> forms;
  // The values of all subscripts run together without separators; only the forms tell where one
  // subscript ends. B[1:3,1:*:2] has forms {R, FS} and values {1, 3, 1, 2}.
  std::vector<JIX_LONG64> vals;
};

// Builds a fresh stack for each call. Returning it by value is fine because the scalars are held
// through shared pointers, so the addresses on the stack stay valid. Without values, top() points
// at the filler entry below the list.
Stack stack_of(const List &l) {
  Stack s;
  for (JIX_LONG64 x : l.vals) s.value(x);
  return s;
}

// Packs the forms as subtest::mask_of does, but from a vector built at run time: three forms a, b,
// c give 64a + 8b + c.
int mask(const List &l) {
  int m = 0;
  for (int f : l.forms) m = m * 8 + f;
  return m;
}

// The vectors are filled last, after the engine has returned, so they stay empty when a message is
// raised.
struct Outcome {
  int code;                       // 0, or the message raised
  std::vector<JIX_LONG64> elems;  // the selected flat indices
  std::vector<JIX_MEMINT> shape;
};

// The list through JIX_SubscriptExtractRange over a LONG64 array whose
// elements are their own flat indices.
Outcome extract(JIX_VPTR a, const List &l) {
  Stack s = stack_of(l);
  Outcome o{};
  // A failed ASSERT inside the lambda leaves only the lambda, not the test; the caller then gets
  // an outcome with empty vectors.
  o.code = raised_code([&] {
    // Starts at -1 so that a list without values, such as A[*], must really report 0 rather than
    // leave the variable untouched.
    int used = -1;
    JIX_VPTR r = JIX_SubscriptExtractRange(a, a->value.arr, a->value.arr->data, static_cast<int>(l.forms.size()),
                                           mask(l), s.top(), &used);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(used, s.size());
    o.elems = values<JIX_LONG64>(r);
    o.shape = dims(r);
    // values() and dims() have copied what they need by now; the result must not be read after
    // this.
    JIX_Deltmp(r);
  });
  return o;
}

// The list through JIX_SubscriptGeneral.
Outcome general(JIX_VPTR a, const List &l, int byte_offsets = 0) {
  Stack s = stack_of(l);
  Outcome o{};
  o.code = raised_code([&] {
    // The null pointer in place of a count means the stack values are not consumed. With
    // byte_offsets 0 the result holds element indices, so it can be compared directly with the
    // elements that extract() copies.
    JIX_VPTR r = JIX_SubscriptGeneral(a, s.top(), static_cast<int>(l.forms.size()), mask(l), nullptr, byte_offsets);
    ASSERT_NE(r, nullptr);
    // values() reinterprets the raw data without looking at the variable's type, so the type is
    // checked before the elements are read as LONG64.
    EXPECT_EQ(r->type, JIX_TYP_LONG64);
    o.elems = values<JIX_LONG64>(r);
    o.shape = dims(r);
    JIX_Deltmp(r);
  });
  return o;
}

// The two entries share one expected element list but have separate codes, because they raise
// different messages for the same bad scalar: A[10] gives JIX_M_BADARRSUB from one and
// JIX_M_ILLGL_RANGE from the other.
struct RangeCase {
  const char *name;
  List list;
  int extract_code;  // JIX_SubscriptExtractRange's message (a bad scalar is -164 there)
  int general_code;  // JIX_SubscriptGeneral's (-166 for a bad scalar)
  std::vector<JIX_LONG64> elems;
};

// Negative bounds count from the end by adding the length: with 10 elements, -3:-1 becomes 7:9,
// while -11 becomes -1 and is refused. A range running backwards needs a negative stride, and a
// stride of 0 is refused. The end is included only if a step lands on it: 9:0:-3 gives 9, 6, 3, 0,
// and 5:*:2 stops at 9.
TEST(SubscriptEngine, EveryFormOnAVectorThroughBothEntries) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  const RangeCase cases[] = {
      {"A[-3:-1]", {{R}, {-3, -1}}, 0, 0, {7, 8, 9}},
      {"A[-10:*]", {{FROM}, {-10}}, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"A[*]", {{ALL}, {}}, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"A[-11:*]", {{FROM}, {-11}}, JIX_M_ILLGL_RANGE, JIX_M_ILLGL_RANGE, {}},
      {"A[2:1]", {{R}, {2, 1}}, JIX_M_ILLGL_RANGE, JIX_M_ILLGL_RANGE, {}},
      {"A[3:10]", {{R}, {3, 10}}, JIX_M_ILLGL_RANGE, JIX_M_ILLGL_RANGE, {}},
      {"A[0:9:3]", {{RS}, {0, 9, 3}}, 0, 0, {0, 3, 6, 9}},
      {"A[9:0:-3]", {{RS}, {9, 0, -3}}, 0, 0, {9, 6, 3, 0}},
      {"A[0:8:4]", {{RS}, {0, 8, 4}}, 0, 0, {0, 4, 8}},
      {"A[0:9:0]", {{RS}, {0, 9, 0}}, JIX_M_ILLGL_STRIDE, JIX_M_ILLGL_STRIDE, {}},
      {"A[0:2:-1]", {{RS}, {0, 2, -1}}, JIX_M_ILLGL_RANGE, JIX_M_ILLGL_RANGE, {}},
      {"A[5:*:2]", {{FS}, {5, 2}}, 0, 0, {5, 7, 9}},
      {"A[2:*:0]", {{FS}, {2, 0}}, JIX_M_ILLGL_STRIDE, JIX_M_ILLGL_STRIDE, {}},
      {"A[-1]", {{E}, {-1}}, 0, 0, {9}},
      {"A[10]", {{E}, {10}}, JIX_M_BADARRSUB, JIX_M_ILLGL_RANGE, {}},
      {"A[-11]", {{E}, {-11}}, JIX_M_BADARRSUB, JIX_M_ILLGL_RANGE, {}},
  };
  for (const RangeCase &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome x = extract(a.get(), c.list);
    EXPECT_EQ(x.code, c.extract_code);
    Outcome g = general(a.get(), c.list);
    EXPECT_EQ(g.code, c.general_code);
    // Elements and shape mean something only when nothing was raised. The index builder gives a
    // one-dimensional array even for the single element of A[-1].
    if (c.general_code == 0) {
      EXPECT_EQ(g.elems, c.elems);
      EXPECT_EQ(g.shape, std::vector<JIX_MEMINT>{static_cast<JIX_MEMINT>(c.elems.size())});
    }
    // Only the elements are compared for the range copy here; its shapes are checked in the
    // multi-dimensional test.
    if (c.extract_code == 0) {
      EXPECT_EQ(x.elems, c.elems);
    }
  }
}

// The Named arrays and stack scalars are given no names, so both texts show "<No name>". Each text
// is read straight after the call that raised it, before another message can take its place.
TEST(SubscriptEngine, MessagesNameTheVariableAndTheSubscript) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  EXPECT_EQ(extract(a.get(), {{E}, {12}}).code, JIX_M_BADARRSUB);
  EXPECT_NE(std::string(jix::error_state().msg_text)
                .find("Attempt to subscript <No name> with <No name> is out of range."),
            std::string::npos);
  EXPECT_EQ(general(a.get(), {{R}, {4, 2}}).code, JIX_M_ILLGL_RANGE);
  EXPECT_NE(std::string(jix::error_state().msg_text).find("Illegal subscript range: <No name>."), std::string::npos);
}

// There are no message codes here: both entries must accept each of these lists and agree on
// elements and shape.
struct BlockCase {
  const char *name;
  List list;
  std::vector<JIX_LONG64> elems;
  std::vector<JIX_MEMINT> shape;
};

// The first subscript varies fastest, so in this 5 by 4 array element [i,j] has flat index i + 5j.
// B[1:3,1:*:2] takes columns 1 and 3: 5 + 1..3 gives 6, 7, 8 and 15 + 1..3 gives 16, 17, 18.
// Trailing dimensions of 1 are dropped from the shape but leading ones stay, hence {5} for B[*,1]
// and {1, 4} for B[1,*]. A single subscript addresses the whole array flat.
TEST(SubscriptEngine, RangesOfMultiDimensionalArrays) {
  Named<JIX_LONG64> b(JIX_TYP_LONG64, {5, 4}, subtest::iota<JIX_LONG64>(20));
  const BlockCase cases[] = {
      {"B[*,1]", {{ALL, E}, {1}}, {5, 6, 7, 8, 9}, {5}},
      {"B[1,*]", {{E, ALL}, {1}}, {1, 6, 11, 16}, {1, 4}},
      {"B[1:3,1:*:2]", {{R, FS}, {1, 3, 1, 2}}, {6, 7, 8, 16, 17, 18}, {3, 2}},
      {"B[4:0:-2,-1]", {{RS, E}, {4, 0, -2, -1}}, {19, 17, 15}, {3}},
      {"B[18:*] (flat)", {{FROM}, {18}}, {18, 19}, {2}},
      {"B[2,3,0]", {{E, E, E}, {2, 3, 0}}, {17}, {1}},
      {"B[2,3,-1]", {{E, E, E}, {2, 3, -1}}, {17}, {1}},
      {"B[2,3,*]", {{E, E, ALL}, {2, 3}}, {17}, {1}},
  };
  for (const BlockCase &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome x = extract(b.get(), c.list);
    ASSERT_EQ(x.code, 0);
    EXPECT_EQ(x.elems, c.elems);
    EXPECT_EQ(x.shape, c.shape);
    Outcome g = general(b.get(), c.list);
    ASSERT_EQ(g.code, 0);
    EXPECT_EQ(g.elems, c.elems);
    EXPECT_EQ(g.shape, c.shape);
  }
  // A third subscript of a 2-D array can only be 0, -1 or *.
  EXPECT_EQ(extract(b.get(), {{E, E, E}, {2, 3, 1}}).code, JIX_M_BADARRSUB);
  // Two subscripts of a 3-D array select within the plane of third index 0.
  Named<JIX_LONG64> c3(JIX_TYP_LONG64, {2, 3, 4}, subtest::iota<JIX_LONG64>(24));
  // The plane is 2 by 3, so its column 2 starts at flat index 2 * 2 = 4.
  Outcome plane = extract(c3.get(), {{ALL, E}, {2}});
  EXPECT_EQ(plane.elems, (std::vector<JIX_LONG64>{4, 5}));
}

// An index array beside a range or a scalar is combined with every position of the other
// subscript: [0,1,2] with 0:1 gives rows 0 to 2 of column 0 and then of column 1, shape {3, 2}.
// The scalar acts as a dimension of 1, which is dropped when last and kept when first.
TEST(SubscriptEngine, IndexArraysMixedWithRanges) {
  Named<JIX_LONG64> b(JIX_TYP_LONG64, {5, 4}, subtest::iota<JIX_LONG64>(20));
  Named<JIX_LONG> i01(JIX_TYP_LONG, {2}, {0, 1});
  Named<JIX_INT> i012(JIX_TYP_INT, {3}, {0, 1, 2});
  struct Case {
    const char *name;
    // Copied from a temporary in the table below. The copy shares ownership of its scalars, but
    // the pushed index arrays are only borrowed, so they must be declared before the table and
    // outlive it.
    Stack stack;
    std::vector<int> forms;
    std::vector<JIX_LONG64> elems;
    std::vector<JIX_MEMINT> shape;
  };
  // Not const, because Stack::top() hands out a pointer to mutable entries.
  Case cases[] = {
      {"B[[0,1],2]", Stack().push(i01.get()).value(2), {E, E}, {10, 11}, {2}},
      {"B[2,[0,1]]", Stack().value(2).push(i01.get()), {E, E}, {2, 7}, {1, 2}},
      {"B[[0,1,2],0:1]", Stack().push(i012.get()).value(0).value(1), {E, R}, {0, 1, 2, 5, 6, 7}, {3, 2}},
      {"B[*,[0,1]]", Stack().push(i01.get()), {ALL, E}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {5, 2}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.forms.size());
    // The range copy leaves lists with index arrays to the index builder.
    int used = -1;
    EXPECT_EQ(JIX_SubscriptExtractRange(b.get(), b.get()->value.arr, b.get()->value.arr->data, n,
                                        mask(List{c.forms, {}}), c.stack.top(), &used),
              nullptr);
    // A null pointer with a count of 0 means the list was declined and nothing was consumed, so
    // the same stack can go on to the index builder.
    EXPECT_EQ(used, 0);
    JIX_VPTR r = JIX_SubscriptGeneral(b.get(), c.stack.top(), n, mask(List{c.forms, {}}), nullptr, 0);
    EXPECT_EQ(values<JIX_LONG64>(r), c.elems);
    EXPECT_EQ(dims(r), c.shape);
    JIX_Deltmp(r);
  }
}

// When all subscripts are index arrays they are matched element by element, not crossed: (0,2)
// gives 0 + 4 * 2 = 8 and (1,3) gives 1 + 4 * 3 = 13. Their integer types may differ, but their
// sizes may not.
TEST(SubscriptEngine, PairwiseIndexArrays) {
  Named<JIX_LONG64> c(JIX_TYP_LONG64, {4, 4}, subtest::iota<JIX_LONG64>(16));
  Named<JIX_LONG> first(JIX_TYP_LONG, {2}, {0, 1});
  Named<JIX_ULONG> second(JIX_TYP_ULONG, {2}, {2, 3});
  Named<JIX_LONG> three(JIX_TYP_LONG, {3}, {2, 3, 1});
  Stack s;
  s.push(first.get()).push(second.get());
  // Mask 0 marks both subscripts as plain expressions; that they are arrays shows only in the
  // stack values.
  JIX_VPTR r = JIX_SubscriptGeneral(c.get(), s.top(), 2, 0, nullptr, 0);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{8, 13}));
  EXPECT_EQ(dims(r), std::vector<JIX_MEMINT>{2});
  JIX_Deltmp(r);

  Stack bad;
  bad.push(first.get()).push(three.get());
  EXPECT_EQ(raised_code([&] { JIX_SubscriptGeneral(c.get(), bad.top(), 2, 0, nullptr, 0); }), JIX_M_BAD_ARRAY_SUBS);
  EXPECT_NE(std::string(jix::error_state().msg_text).find("All array subscripts must be same size. Var = <No name>"),
            std::string::npos);
}

TEST(SubscriptEngine, OneIndexArrayAddressesTheArrayFlatAndClips) {
  Named<JIX_LONG64> b(JIX_TYP_LONG64, {5, 4}, subtest::iota<JIX_LONG64>(20));
  // The limit is the total of 20 elements, not the first dimension: 25 is clipped to 19 and -1 to
  // 0.
  Named<JIX_LONG> idx(JIX_TYP_LONG, {4}, {19, 25, -1, 3});
  Stack s;
  s.push(idx.get());
  JIX_VPTR r = JIX_SubscriptGeneral(b.get(), s.top(), 1, 0, nullptr, 0);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{19, 19, 0, 3}));  // negative never counts from the end
  JIX_Deltmp(r);
  // Everything from here to the end of the test runs strict, where an index out of range raises a
  // message instead of being clipped.
  subtest::StrictScope strict;
  EXPECT_EQ(raised_code([&] { JIX_SubscriptGeneral(b.get(), s.top(), 1, 0, nullptr, 0); }), JIX_M_ILLGL_ARRSUBS);
  // Under the strict option an index array with a range is checked too.
  Stack mixed;
  // With a second subscript the index array is held against the first dimension, 5, so 19, 25 and
  // -1 are all out of range.
  mixed.push(idx.get()).value(0);
  EXPECT_EQ(raised_code([&] {
              JIX_SubscriptGeneral(b.get(), mixed.top(), 2, mask_of({E, FROM}), nullptr, 0);
            }),
            JIX_M_ILLGL_ARRSUBS);
}

// Index arrays of every index type with a direct reading: values around the
// limit 10 and what they select, clipped.
TEST(SubscriptEngine, IndexRuleOfEveryDirectIndexType) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  Named<UCHAR> byte_i(JIX_TYP_BYTE, {3}, {0, 9, 200});
  Named<JIX_INT> int_i(JIX_TYP_INT, {3}, {-5, 3, 10});
  // Must be read as unsigned: 65535 clips to the last element, 9, whereas read as a signed -1 it
  // would select 0.
  Named<JIX_UINT> uint_i(JIX_TYP_UINT, {2}, {65535, 4});
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // literal.
  Named<JIX_LONG> long_i(JIX_TYP_LONG, {2}, {-2147483647 - 1, 12});
  Named<JIX_ULONG> ulong_i(JIX_TYP_ULONG, {2}, {4294967295u, 1});
  Named<JIX_LONG64> l64_i(JIX_TYP_LONG64, {2}, {-1, 9});
  // Both large values exceed the signed 64-bit range. Passing through a signed type would make
  // them negative and select 0 instead of 9.
  Named<JIX_ULONG64> u64_i(JIX_TYP_ULONG64, {3}, {9223372036854775808ull, 18446744073709551615ull, 2});
  // Fractions are cut off before the limit applies, so 2.7 selects 2. Both 1e30, too large for any
  // integer index, and NaN select 0, not the last element.
  Named<float> float_i(JIX_TYP_FLOAT, {4}, {-0.5f, 2.7f, 1e30f, std::nanf("")});
  Named<double> double_i(JIX_TYP_DOUBLE, {3}, {2.999, -1e300, 9.5});
  struct Case {
    const char *name;
    JIX_VPTR index;
    std::vector<JIX_LONG64> selected;
    // True for each type below, as each index array holds at least one value out of range.
    bool strict_error;
  };
  const Case cases[] = {
      {"BYTE", byte_i.get(), {0, 9, 9}, true},     {"INT", int_i.get(), {0, 3, 9}, true},
      {"UINT", uint_i.get(), {9, 4}, true},        {"LONG", long_i.get(), {0, 9}, true},
      {"ULONG", ulong_i.get(), {9, 1}, true},      {"LONG64", l64_i.get(), {0, 9}, true},
      {"ULONG64", u64_i.get(), {9, 9, 2}, true},   {"FLOAT", float_i.get(), {0, 2, 0, 0}, true},
      {"DOUBLE", double_i.get(), {2, 0, 9}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stack s;
    s.push(c.index);
    JIX_VPTR r = JIX_SubscriptGeneral(a.get(), s.top(), 1, 0, nullptr, 0);
    EXPECT_EQ(values<JIX_LONG64>(r), c.selected);
    JIX_Deltmp(r);
    // Declared after the clipped call and ended with each pass, so the next type starts without
    // the strict option again. The stack can be reused because the first call did not consume it.
    subtest::StrictScope strict;
    EXPECT_EQ(raised_code([&] { JIX_SubscriptGeneral(a.get(), s.top(), 1, 0, nullptr, 0); }),
              c.strict_error ? JIX_M_ILLGL_ARRSUBS : 0);
  }
  // In range, the strict option changes nothing; -0.5 truncates to 0.
  Named<float> fine(JIX_TYP_FLOAT, {2}, {-0.5f, 2.7f});
  Stack s;
  s.push(fine.get());
  subtest::StrictScope strict;
  JIX_VPTR r = JIX_SubscriptGeneral(a.get(), s.top(), 1, 0, nullptr, 0);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{0, 2}));
  JIX_Deltmp(r);
}

// Complex indices use the real part alone, truncated and clipped like other numbers: 2.5 gives 2
// and 20 gives 9. Strings are read as numbers: "-2" clips to 0 and "15" to 9.
TEST(SubscriptEngine, ConvertedIndexTypes) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  Named<JIX_COMPLEX> cx(JIX_TYP_COMPLEX, {2}, {{2.5f, 1.0f}, {20.0f, 0.0f}});
  Named<JIX_DCOMPLEX> dcx(JIX_TYP_DCOMPLEX, {2}, {{-4.0, 0.0}, {7.9, 3.0}});
  // Created without values, so Named copies no raw bytes into it; the texts are stored one by one
  // with JIX_StrStore.
  Named<JIX_STRING> str(JIX_TYP_STRING, {3}, {});
  const char *texts[] = {"3", "-2", "15"};
  for (int k = 0; k < 3; ++k) JIX_StrStore(&str.data()[k], texts[k]);
  str.get()->flags |= JIX_VAR_DYNAMIC;
  struct Case {
    const char *name;
    JIX_VPTR index;
    std::vector<JIX_LONG64> selected;
  };
  const Case cases[] = {
      {"COMPLEX", cx.get(), {2, 9}}, {"DCOMPLEX", dcx.get(), {0, 7}}, {"STRING", str.get(), {3, 0, 9}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stack s;
    s.push(c.index);
    JIX_VPTR r = JIX_SubscriptGeneral(a.get(), s.top(), 1, 0, nullptr, 0);
    EXPECT_EQ(values<JIX_LONG64>(r), c.selected);
    JIX_Deltmp(r);
    // With a range beside it, the conversion is read the same way.
    Stack t;
    t.push(c.index);
    // The first dimension is again 10, so the index clips exactly as in the vector above. The
    // subscript 1:* leaves only column 1, which adds 10 to each index: {2, 9} becomes {12, 19}.
    Named<JIX_LONG64> b(JIX_TYP_LONG64, {10, 2}, subtest::iota<JIX_LONG64>(20));
    t.value(1);
    r = JIX_SubscriptGeneral(b.get(), t.top(), 2, mask_of({E, FROM}), nullptr, 0);
    std::vector<JIX_LONG64> shifted;
    for (JIX_LONG64 x : c.selected) shifted.push_back(x + 10);
    EXPECT_EQ(values<JIX_LONG64>(r), shifted);
    JIX_Deltmp(r);
  }
}

TEST(SubscriptEngine, ByteOffsets) {
  // A structure array of 24-byte records: only its descriptor is read.
  JIX_ARRAY recs{};
  recs.elt_len = 24;
  recs.n_elts = 3;
  recs.arr_len = 72;
  recs.n_dim = 1;
  // With the remaining extents at 1, the product of the dimensions equals n_elts.
  for (auto &d : recs.dim) d = 1;
  recs.dim[0] = 3;
  JIX_VARIABLE sv{};
  sv.type = JIX_TYP_STRUCT;
  sv.flags = JIX_VAR_ARRAY | JIX_VAR_STRUCT;
  sv.value.s.arr = &recs;
  Named<JIX_LONG> idx(JIX_TYP_LONG, {2}, {0, 2});
  Stack s;
  s.push(idx.get());
  // The last argument, 1, asks for byte offsets, each index times the element length: 0 and 2 * 24
  // = 48.
  JIX_VPTR r = JIX_SubscriptGeneral(&sv, s.top(), 1, 0, nullptr, 1);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{0, 48}));
  JIX_Deltmp(r);

  // The contents do not matter; only the dimensions and the 8-byte element size enter the result.
  // Element [1,2] lies at (1 + 2 * 10) * 8 = 168.
  Named<double> m(JIX_TYP_DOUBLE, {10, 3}, {});
  Named<JIX_LONG> two(JIX_TYP_LONG, {1}, {2});
  Stack t;
  t.value(1).push(two.get());
  r = JIX_SubscriptGeneral(m.get(), t.top(), 2, 0, nullptr, 1);
  EXPECT_EQ(values<JIX_LONG64>(r), std::vector<JIX_LONG64>{168});
  JIX_Deltmp(r);
}

TEST(SubscriptEngine, ScalarVariableIsAOneElementArray) {
  JIX_VARIABLE x = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 42);
  Stack s;
  s.value(0);
  // Room for a descriptor, since a scalar has none of its own. It must live as long as d is in
  // use.
  JIX_ARRAY one;
  JIX_ARRAY *d = jix::subscript_descriptor(&x, &one, 1);
  JIX_VPTR r = JIX_SubscriptExtractRange(&x, d, d->data, 1, mask_of({E}), s.top(), nullptr);
  EXPECT_EQ(values<JIX_LONG>(r), std::vector<JIX_LONG>{42});
  JIX_Deltmp(r);
  Stack star;  // the list uses no values: the one below it stays untouched
  // As a subscript of a one-element array 7 would be out of range, so a call that took it by
  // mistake would not go unnoticed.
  star.value(7);
  r = JIX_SubscriptExtractRange(&x, d, d->data, 2, mask_of({ALL, ALL}), star.top(), nullptr);
  EXPECT_EQ(values<JIX_LONG>(r), std::vector<JIX_LONG>{42});
  JIX_Deltmp(r);
}

// The two entries report a null subscript differently: the index builder returns a null pointer,
// the range copy a variable flagged JIX_VAR_NULL that the caller must free. Both still consume the
// list.
TEST(SubscriptEngine, NullSubscriptGivesNullAndConsumesTheList) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  const int before = subtest::temporaries();
  Stack s;
  // Only the upper bound is null, yet both temporaries must be freed; otherwise the count would
  // stay above its starting value.
  s.push(JIX_GettmpLong(1)).push(JIX_GettmpNULL());
  int used = 0;
  EXPECT_EQ(JIX_SubscriptGeneral(a.get(), s.top(), 1, mask_of({R}), &used, 0), nullptr);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(subtest::temporaries(), before);

  Stack t;
  t.push(JIX_GettmpNULL());
  JIX_VPTR r = JIX_SubscriptExtractRange(a.get(), a.get()->value.arr, a.get()->value.arr->data, 1, mask_of({E}),
                                         t.top(), &used);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->flags & JIX_VAR_NULL);
  EXPECT_EQ(used, 1);
  JIX_Deltmp(r);
  EXPECT_EQ(subtest::temporaries(), before);
}

// Passing a pointer for the count is what hands the stack's temporaries to the engine. With a null
// pointer they stay with the caller, which is why the same stack can serve the second call but not
// a third.
TEST(SubscriptEngine, ConsumedValuesAreFreedOnlyWhenAsked) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  const int before = subtest::temporaries();
  JIX_VPTR lo = JIX_GettmpLong(2), hi = JIX_GettmpLong(5);
  Stack s;
  s.push(lo).push(hi);
  JIX_VPTR r = JIX_SubscriptExtractRange(a.get(), a.get()->value.arr, a.get()->value.arr->data, 1, mask_of({R}),
                                         s.top(), nullptr);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{2, 3, 4, 5}));
  JIX_Deltmp(r);
  EXPECT_EQ(subtest::temporaries(), before + 2);  // not consumed: still there
  int used = 0;
  r = JIX_SubscriptGeneral(a.get(), s.top(), 1, mask_of({R}), &used, 0);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{2, 3, 4, 5}));
  JIX_Deltmp(r);
  EXPECT_EQ(subtest::temporaries(), before);
}

TEST(SubscriptEngine, ConsumableLong64IndexBecomesThePairwiseResult) {
  Named<JIX_LONG64> c(JIX_TYP_LONG64, {4, 4}, subtest::iota<JIX_LONG64>(16));
  // Reuse is expected for a temporary that already has the result's type, LONG64, and the result's
  // size, in a call that consumes its values.
  JIX_VPTR first = JIX_Gettmp();
  first->type = JIX_TYP_LONG64;
  JIX_MEMINT two = 2;
  JIX_MakeArray(1, &two, first, sizeof(JIX_LONG64));
  reinterpret_cast<JIX_LONG64 *>(first->value.arr->data)[0] = 3;
  reinterpret_cast<JIX_LONG64 *>(first->value.arr->data)[1] = 9;  // clipped to 3
  Named<UCHAR> second(JIX_TYP_BYTE, {2}, {1, 2});
  Stack s;
  s.push(first).push(second.get());
  int used = 0;
  JIX_VPTR r = JIX_SubscriptGeneral(c.get(), s.top(), 2, 0, &used, 0);
  // The result is written over the first index array: 3 + 4 * 1 = 7 and 3 + 4 * 2 = 11. As both
  // are one variable it is freed once, below. The named second array counts as used but stays with
  // its owner.
  EXPECT_EQ(r, first);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{7, 11}));
  JIX_Deltmp(r);
}

TEST(SubscriptEngine, RefusedSubscriptsAndBadMasks) {
  Named<JIX_LONG64> a(JIX_TYP_LONG64, {10}, subtest::iota<JIX_LONG64>(10));
  subtest::FileVar file_var;
  JIX_VPTR file = file_var.get();
  Stack s;
  s.push(file);
  EXPECT_EQ(raised_code([&] { JIX_SubscriptGeneral(a.get(), s.top(), 1, 0, nullptr, 0); }), JIX_M_NO_STRUC_FILE);
  // Repeats the refusal with a range beside the file variable, so that both the pairwise and the
  // mixed reading are covered.
  Stack t;
  t.push(file).value(0);
  EXPECT_EQ(raised_code([&] {
              JIX_SubscriptGeneral(a.get(), t.top(), 2, mask_of({E, FROM}), nullptr, 0);
            }),
            JIX_M_NO_STRUC_FILE);

  Stack u;
  // Three values are as many as the widest form takes, so the stack suffices however the bad mask
  // is read. The digits 6 and 7 name no form; the second call puts the bad one after a valid E.
  u.value(1).value(2).value(3);
  EXPECT_EQ(raised_code([&] { JIX_SubscriptGeneral(a.get(), u.top(), 1, 6, nullptr, 0); }), JIX_M_INTERR);
  EXPECT_NE(std::string(jix::error_state().msg_text).find("JIX_SubscriptGeneral() - Bad subscript mask"),
            std::string::npos);
  EXPECT_EQ(raised_code([&] {
              JIX_SubscriptExtractRange(a.get(), a.get()->value.arr, a.get()->value.arr->data, 2, mask_of({E, 7}),
                                        u.top(), nullptr);
            }),
            JIX_M_INTERR);
  EXPECT_NE(std::string(jix::error_state().msg_text).find("JIX_SubscriptExtractRange() - Bad subscript mask"),
            std::string::npos);
}

// The answer is 1 if a form can select several elements, as * does even beside scalars, or if a
// plain expression on the stack is itself an array.
TEST(SubscriptEngine, AnyArray) {
  Named<JIX_LONG> idx(JIX_TYP_LONG, {1}, {0});
  Stack scalars;
  scalars.value(1).value(2);
  EXPECT_EQ(JIX_SubscriptAnyArray(2, 0, scalars.top()), 0);
  EXPECT_EQ(JIX_SubscriptAnyArray(2, mask_of({E, ALL}), scalars.top()), 1);
  Stack with;
  with.value(1).push(idx.get());
  EXPECT_EQ(JIX_SubscriptAnyArray(2, 0, with.top()), 1);
}

TEST(SubscriptEngine, BracketOverloadArguments) {
  JIX_VARIABLE obj = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, 1);
  Stack s;  // O[*, 5, -3:-1, 2:*:4]
  s.value(5).value(-3).value(-1).value(2).value(4);
  // The * has no stack value, so five values serve four subscripts, and the first of them lies
  // four below the top.
  JIX_VPTR five = s.top()[-4];
  JIX_VPTR is_range = nullptr;
  JIX_VPTR args[4] = {};
  int used = 0;
  JIX_SubscriptOverloadArgs(&obj, 4, mask_of({ALL, E, R, FS}), s.top(), &used, &is_range, args);
  EXPECT_EQ(used, 5);
  EXPECT_EQ(values<JIX_LONG>(is_range), (std::vector<JIX_LONG>{1, 0, 1, 1}));
  // Ranges are passed as {start, end, stride}: an omitted end becomes -1 and an omitted stride 1.
  EXPECT_EQ(values<JIX_LONG64>(args[0]), (std::vector<JIX_LONG64>{0, -1, 1}));
  // A plain expression is passed on as the same variable, not a copy, so the cleanup below leaves
  // out args[1].
  EXPECT_EQ(args[1], five);
  EXPECT_EQ(values<JIX_LONG64>(args[2]), (std::vector<JIX_LONG64>{-3, -1, 1}));  // raw: no adjustment
  EXPECT_EQ(values<JIX_LONG64>(args[3]), (std::vector<JIX_LONG64>{2, -1, 4}));
  for (int k : {0, 2, 3}) JIX_Deltmp(args[k]);
  JIX_Deltmp(is_range);

  Stack z;
  z.value(0).value(9).value(0);
  EXPECT_EQ(
      raised_code([&] { JIX_SubscriptOverloadArgs(&obj, 1, mask_of({RS}), z.top(), nullptr, &is_range, args); }),
      JIX_M_ILLGL_STRIDE);
}

// The range flags and the triple built for * must be released even though the call ends in a
// message. With no count pointer, the only temporary left is the caller's own, hence before + 1.
TEST(SubscriptEngine, BracketOverloadCallLeavesNoTemporaries) {
  JIX_VARIABLE obj = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, 1);
  const int before = subtest::temporaries();
  JIX_VPTR five = JIX_GettmpLong(5);
  Stack s;  // O[*, 5]: the method call fails, as no object of that identifier exists
  s.push(five);
  EXPECT_EQ(raised_code([&] {
              JIX_SubscriptOverloadBrackets(&obj, 2, mask_of({ALL, E}), s.top(), nullptr, nullptr);
            }),
            JIX_M_OBJREF_BAD);
  EXPECT_TRUE(five->flags & JIX_VAR_TEMP);  // its temporary flag is back
  EXPECT_EQ(subtest::temporaries(), before + 1);
  JIX_Deltmp(five);
}

}  // namespace
