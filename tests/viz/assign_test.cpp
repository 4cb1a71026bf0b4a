// Subscripted assignment: stores through index arrays (broadcast, size
// mismatch, repeated indices, clipping against the strict route), stores
// through the index builder for ranges, block stores from a start element,
// the type rule for the value, and refused targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call.hpp"
#include "viz/assign.hpp"
#include "viz/subscript_fixture.hpp"

namespace {

using jixtest::raised_code;
using subtest::mask_of;
using subtest::Named;
using subtest::Stack;
using subtest::values;

constexpr int E = JIX_SUBSCR_EXPR, ALL = JIX_SUBSCR_ALL, R = JIX_SUBSCR_RANGE;

std::vector<JIX_LONG> zeros(int n) { return std::vector<JIX_LONG>(static_cast<size_t>(n), 0); }

struct IndexStore {
  const char *name;
  std::vector<JIX_LONG> index;
  std::vector<JIX_LONG> value;
  // 0 when the store goes through, otherwise the message code it must raise.
  int code;
  std::vector<JIX_LONG> after;  // V, which starts as ten zeros
};

TEST(SubscriptAssign, ThroughOneIndexArrayWithClipping) {
  // Repeated indices store in order, so the last value wins: V[2] ends as 6. Clipping moves -1 to
  // element 0 and 12 to element 9. Three values for two indices are refused before anything is
  // stored, so V stays zero.
  const IndexStore cases[] = {
      {"V[[1,3]]=[5,6]", {1, 3}, {5, 6}, 0, {0, 5, 0, 6, 0, 0, 0, 0, 0, 0}},
      {"V[[1,3]]=7", {1, 3}, {7}, 0, {0, 7, 0, 7, 0, 0, 0, 0, 0, 0}},
      {"V[[1,3]]=[5,6,7]", {1, 3}, {5, 6, 7}, JIX_M_BAD_SUBS_ARRAY, zeros(10)},
      {"V[[2,2,2]]=[4,5,6]", {2, 2, 2}, {4, 5, 6}, 0, {0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
      {"V[[-1,12]]=[1,2]", {-1, 12}, {1, 2}, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
  };
  for (const IndexStore &c : cases) {
    SCOPED_TRACE(c.name);
    Named<JIX_LONG> v(JIX_TYP_LONG, {10}, zeros(10));
    Named<JIX_LONG> index(JIX_TYP_LONG, {static_cast<JIX_MEMINT>(c.index.size())}, c.index);
    Named<JIX_LONG> value(JIX_TYP_LONG, {static_cast<JIX_MEMINT>(c.value.size())}, c.value);
    // The last argument, 1, asks for clipping of indices outside the array; store_general passes
    // 0.
    EXPECT_EQ(raised_code([&] { JIX_SubscriptAssign(v.get(), index.get(), value.get(), 1); }), c.code);
    // V is compared after refused stores too, which shows that they left it untouched.
    EXPECT_EQ(values<JIX_LONG>(v.get()), c.after);
  }
}

// The interpreter's route for ranges, several subscripts and the strict
// option: the index builder, then a store with the clip flag off.
int store_general(JIX_VPTR v, Stack &s, int n, int mask, JIX_VPTR value) {
  // Both steps run inside raised_code, because either can refuse: the builder a bad subscript, the
  // store a value of the wrong size.
  return raised_code([&] {
    JIX_VPTR index = JIX_SubscriptGeneral(v, s.top(), n, mask, nullptr, 0);
    JIX_SubscriptAssign(v, index, value, 0);
    JIX_Deltmp(index);
  });
}

TEST(SubscriptAssign, ThroughTheIndexBuilder) {
  struct Case {
    const char *name;
    std::vector<JIX_LONG64> bounds;
    int mask;
    std::vector<JIX_LONG> value;
    int code;
    std::vector<JIX_LONG> after;
  };
  // The bounds are listed in the order they are pushed, and V[*] pushes none. V[4:*:3] selects
  // elements 4 and 7, as 10 is past the end, so two values fit it; V[*] selects ten and refuses
  // two.
  const Case cases[] = {
      {"V[2:4]=[1,2,3]", {2, 4}, mask_of({R}), {1, 2, 3}, 0, {0, 0, 1, 2, 3, 0, 0, 0, 0, 0}},
      {"V[2:4]=9", {2, 4}, mask_of({R}), {9}, 0, {0, 0, 9, 9, 9, 0, 0, 0, 0, 0}},
      {"V[*]=[1,2]", {}, mask_of({ALL}), {1, 2}, JIX_M_BAD_SUBS_ARRAY, zeros(10)},
      {"V[4:*:3]=[1,2]", {4, 3}, mask_of({JIX_SUBSCR_FROM_STRIDE}), {1, 2}, 0, {0, 0, 0, 0, 1, 0, 0, 2, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Named<JIX_LONG> v(JIX_TYP_LONG, {10}, zeros(10));
    Named<JIX_LONG> value(JIX_TYP_LONG, {static_cast<JIX_MEMINT>(c.value.size())}, c.value);
    Stack s;
    s.value(0);  // below the list
    for (JIX_LONG64 b : c.bounds) s.value(b);
    EXPECT_EQ(store_general(v.get(), s, 1, c.mask, value.get()), c.code);
    EXPECT_EQ(values<JIX_LONG>(v.get()), c.after);
  }
  // A 2-D store: W[1:2, [0, 3]] = 5.
  Named<JIX_LONG> w(JIX_TYP_LONG, {4, 4}, zeros(16));
  Named<JIX_LONG> cols(JIX_TYP_LONG, {2}, {0, 3});
  JIX_VARIABLE five = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  Stack s;
  // A range takes two stack entries, its first and last element, and an index array takes one, so
  // two subscripts make three entries here.
  s.value(1).value(2).push(cols.get());
  EXPECT_EQ(store_general(w.get(), s, 2, mask_of({R, E}), &five), 0);
  std::vector<JIX_LONG> expected = zeros(16);
  // W is four elements wide: columns 1 and 2 of row 0 are elements 1 and 2, and of row 3 they are
  // 12 + 1 = 13 and 12 + 2 = 14.
  for (int i : {1, 2, 13, 14}) expected[static_cast<size_t>(i)] = 5;
  EXPECT_EQ(values<JIX_LONG>(w.get()), expected);
}

TEST(SubscriptAssign, StrictIndexArraysStoreNothing) {
  Named<JIX_LONG> v(JIX_TYP_LONG, {10}, zeros(10));
  Named<JIX_LONG> index(JIX_TYP_LONG, {2}, {-1, 12});
  Named<JIX_LONG> value(JIX_TYP_LONG, {2}, {1, 2});
  Stack s;
  s.push(index.get());
  // The strict option holds until this object goes at the end of the test, so it covers both
  // routes below.
  subtest::StrictScope strict;
  EXPECT_EQ(store_general(v.get(), s, 1, 0, value.get()), JIX_M_ILLGL_ARRSUBS);
  // The builder checks the indices before any store, so V is unchanged; with clipping the same
  // indices would have written elements 0 and 9.
  EXPECT_EQ(values<JIX_LONG>(v.get()), zeros(10));
  // The clip-flag route under the strict flag stops at the bad element.
  Named<JIX_LONG> later(JIX_TYP_LONG, {2}, {4, 12});
  EXPECT_EQ(raised_code([&] { JIX_SubscriptAssign(v.get(), later.get(), value.get(), 1); }), JIX_M_ILLGL_ARRSUBS);
  // This route checks each index as it stores: element 4 already has its value when 12 is refused.
  // A caller cannot count on an unchanged target here.
  EXPECT_EQ(v.data()[4], 1);
  EXPECT_NE(std::string(jix::error_state().msg_text)
                .find("Array used to subscript array contains out of range subscript: <No name>."),
            std::string::npos);
}

TEST(SubscriptAssign, ScalarTargetTakesTheValueAtAnyClippedIndex) {
  JIX_VARIABLE x = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Named<JIX_LONG> index(JIX_TYP_LONG, {2}, {0, 40});
  JIX_VARIABLE nine = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 9);
  // A scalar has only element 0, so the index 40 is clipped to it and both stores put 9 in the
  // same place.
  JIX_SubscriptAssign(&x, index.get(), &nine, 1);
  EXPECT_EQ(x.value.l, 9);
}

TEST(SubscriptAssign, BlockFromAStartElement) {
  struct Case {
    const char *name;
    JIX_MEMINT start;
    std::vector<JIX_MEMINT> value_dims;
    int code;
    std::vector<JIX_LONG> after;
  };
  // A block must fit whole: three values from element 8 would need element 10, so nothing is
  // stored. A negative start is already counted from the end here, -2 being 10 - 2 = 8. With one
  // start subscript a 2 x 3 value is laid out flat over six elements.
  const Case cases[] = {
      {"V[3]=[7,8,9]", 3, {3}, 0, {0, 0, 0, 7, 8, 9, 0, 0, 0, 0}},
      {"V[8]=[7,8,9]", 8, {3}, JIX_M_ILLGL_SUBS, zeros(10)},
      {"V[-2]=[7,8] (start 8)", 8, {2}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 7, 8}},
      {"V[1]=2x3 (flat)", 1, {2, 3}, 0, {0, 7, 8, 9, 10, 11, 12, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Named<JIX_LONG> v(JIX_TYP_LONG, {10}, zeros(10));
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : c.value_dims) n *= d;
    std::vector<JIX_LONG> vals;
    for (JIX_MEMINT k = 0; k < n; ++k) vals.push_back(static_cast<JIX_LONG>(7 + k));
    Named<JIX_LONG> value(JIX_TYP_LONG, c.value_dims, vals);
    JIX_MEMINT start = c.start;
    EXPECT_EQ(raised_code([&] {
                // The last argument is the address of the start element. The offset is in bytes
                // and a JIX_LONG has four, so start 3 gives byte 12; it must agree with the start
                // subscripts.
                JIX_SubscriptAssignList(v.get(), value.get(), &start, 1, v.get()->value.arr->data + 4 * start);
              }),
              c.code);
    EXPECT_EQ(values<JIX_LONG>(v.get()), c.after);
  }
  // W[1, 2] = [[1, 2], [3, 4]] on a 5x5 array; W[4, 0] does not fit.
  Named<JIX_LONG> w(JIX_TYP_LONG, {5, 5}, zeros(25));
  Named<JIX_LONG> block(JIX_TYP_LONG, {2, 2}, {1, 2, 3, 4});
  JIX_MEMINT at[2] = {1, 2};
  // On a 5-wide array [1, 2] is element 1 + 5 * 2 = 11. The block's second row starts one array
  // row later, at 16, and not right after the first.
  JIX_SubscriptAssignList(w.get(), block.get(), at, 2, w.get()->value.arr->data + 4 * (1 + 5 * 2));
  std::vector<JIX_LONG> expected = zeros(25);
  expected[11] = 1;
  expected[12] = 2;
  expected[16] = 3;
  expected[17] = 4;
  EXPECT_EQ(values<JIX_LONG>(w.get()), expected);
  JIX_MEMINT edge[2] = {4, 0};
  // The block would need columns 4 and 5 of an array whose last column is 4. It would fit if laid
  // out flat, so the check has to go by dimension.
  EXPECT_EQ(
      raised_code([&] { JIX_SubscriptAssignList(w.get(), block.get(), edge, 2, w.get()->value.arr->data + 16); }),
      JIX_M_ILLGL_SUBS);
  EXPECT_EQ(values<JIX_LONG>(w.get()), expected);
}

TEST(SubscriptAssign, ValueIsConvertedToTheTargetType) {
  Named<JIX_LONG> v(JIX_TYP_LONG, {4}, zeros(4));
  Named<float> value(JIX_TYP_FLOAT, {2}, {2.7f, -3.9f});
  Named<UCHAR> index(JIX_TYP_BYTE, {2}, {0, 3});
  JIX_SubscriptAssign(v.get(), index.get(), value.get(), 1);
  // Conversion cuts towards zero and does not round: 2.7 becomes 2 and -3.9 becomes -3.
  EXPECT_EQ(values<JIX_LONG>(v.get()), (std::vector<JIX_LONG>{2, 0, 0, -3}));

  // A boolean target takes truth values, even from a BYTE value.
  Named<UCHAR> flags(JIX_TYP_BYTE, {3}, {0, 0, 0});
  // A boolean array is a BYTE array with this flag set, so the flag alone separates it from a
  // plain BYTE target.
  flags.get()->flags |= JIX_VAR_BOOLEAN;
  Named<UCHAR> bytes(JIX_TYP_BYTE, {3}, {7, 0, 2});
  Named<UCHAR> all(JIX_TYP_BYTE, {3}, {0, 1, 2});
  JIX_SubscriptAssign(flags.get(), all.get(), bytes.get(), 1);
  // A plain BYTE target would have kept 7 and 2; here any nonzero value is stored as 1.
  EXPECT_EQ(values<UCHAR>(flags.get()), (std::vector<UCHAR>{1, 0, 1}));
  EXPECT_TRUE(flags.get()->flags & JIX_VAR_BOOLEAN);
}

TEST(SubscriptAssign, TemporaryValueAndItsConversionAreFreed) {
  Named<double> v(JIX_TYP_DOUBLE, {3}, {0, 0, 0});
  Named<UCHAR> index(JIX_TYP_BYTE, {1}, {1});
  const int before = subtest::temporaries();
  // The value is a LONG temporary and the target is DOUBLE, so the store needs a converted value
  // as well. The unchanged count below shows that neither is left behind, so the caller must not
  // delete the value again.
  JIX_SubscriptAssign(v.get(), index.get(), JIX_GettmpLong(4), 1);
  EXPECT_EQ(values<double>(v.get()), (std::vector<double>{0, 4, 0}));
  EXPECT_EQ(subtest::temporaries(), before);
}

TEST(SubscriptAssign, RefusedTargets) {
  Named<UCHAR> index(JIX_TYP_BYTE, {1}, {0});
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE undef{};
  EXPECT_EQ(raised_code([&] { JIX_SubscriptAssign(&undef, index.get(), &one, 1); }), JIX_M_UNDEFVAR);
  subtest::FileVar file_var;
  JIX_VPTR file = file_var.get();
  // A file variable is refused in each of the three roles, as target, as index and as value,
  // always with the same code.
  EXPECT_EQ(raised_code([&] { JIX_SubscriptAssign(file, index.get(), &one, 1); }), JIX_M_NOFILE);
  Named<JIX_LONG> v(JIX_TYP_LONG, {2}, {0, 0});
  EXPECT_EQ(raised_code([&] { JIX_SubscriptAssign(v.get(), file, &one, 1); }), JIX_M_NOFILE);
  EXPECT_EQ(raised_code([&] { JIX_SubscriptAssign(v.get(), index.get(), file, 1); }), JIX_M_NOFILE);
}

}  // namespace
