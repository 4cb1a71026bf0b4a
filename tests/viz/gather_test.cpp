// Gather and scatter kernels: every (index type, element type) pair of the
// typed tables, clipping and strict errors, scalar sources, the generic
// kernels for strings, boolean results, stores in index order, and split
// gathers giving the unsplit result for any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/types.hpp"
#include "support/call.hpp"
#include "viz/subscript_fixture.hpp"

namespace {

using jixtest::raised_code;
using subtest::Named;
using subtest::values;

// An index array of any direct index type from the given values.
class Index {
 public:
  Index(int type, const std::vector<double> &vals) {
    v_.type = static_cast<UCHAR>(type);
    JIX_MEMINT n = static_cast<JIX_MEMINT>(vals.size());
    JIX_MakeArray(1, &n, &v_, jix::type_size(type));
    jix::with_index_type(type, [&](auto tag) {
      using I = decltype(tag);
      I *d = reinterpret_cast<I *>(v_.value.arr->data);
      for (size_t k = 0; k < vals.size(); ++k) {
        if constexpr (std::is_same_v<I, JIX_ULONG64>) {  // 2^64 - 1 is not a double
          d[k] = vals[k] >= 18446744073709551615.0 ? ~JIX_ULONG64{0} : static_cast<I>(vals[k]);
        } else {
          d[k] = static_cast<I>(vals[k]);
        }
      }
    });
  }
  ~Index() { JIX_Delvar(&v_); }
  JIX_VPTR get() { return &v_; }

 private:
  JIX_VARIABLE v_{};
};

// Bytes of element k of a source: every byte k + 1.
std::vector<UCHAR> source_bytes(JIX_MEMINT n, JIX_MEMINT width) {
  std::vector<UCHAR> out;
  for (JIX_MEMINT k = 0; k < n; ++k) out.insert(out.end(), static_cast<size_t>(width), static_cast<UCHAR>(k + 1));
  return out;
}

const int kElementTypes[] = {JIX_TYP_BYTE,   JIX_TYP_INT,     JIX_TYP_LONG,     JIX_TYP_FLOAT,
                             JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX, JIX_TYP_UINT,
                             JIX_TYP_ULONG,  JIX_TYP_LONG64,  JIX_TYP_ULONG64};

struct IndexCase {
  int type;
  std::vector<double> index;
  std::vector<JIX_MEMINT> selected;  // positions in a 10-element source, clipped
};

// Values read by each direct index type and the elements they select.
const IndexCase kIndexCases[] = {
    {JIX_TYP_BYTE, {0, 9, 200}, {0, 9, 9}},
    {JIX_TYP_INT, {-5, 3, 11}, {0, 3, 9}},
    {JIX_TYP_LONG, {-1, 4, 1e9}, {0, 4, 9}},
    {JIX_TYP_FLOAT, {-0.5, 2.999, 1e30}, {0, 2, 0}},  // too large to fit: below 0
    {JIX_TYP_DOUBLE, {2.999, -7, 10}, {2, 0, 9}},
    {JIX_TYP_UINT, {65535, 5, 0}, {9, 5, 0}},
    {JIX_TYP_ULONG, {4294967295.0, 8, 10}, {9, 8, 9}},
    {JIX_TYP_LONG64, {-3, 6, 10}, {0, 6, 9}},
    {JIX_TYP_ULONG64, {18446744073709551615.0, 1, 9223372036854775808.0}, {9, 1, 9}},
};

TEST(GatherKernels, EveryTypedPairClipsByTheIndexRule) {
  for (const IndexCase &ic : kIndexCases) {
    Index index(ic.type, ic.index);
    for (int et : kElementTypes) {
      SCOPED_TRACE("index type " + std::to_string(ic.type) + ", element type " + std::to_string(et));
      const JIX_MEMINT w = jix::type_size(et);
      std::vector<UCHAR> bytes = source_bytes(10, w);
      Named<UCHAR> src(JIX_TYP_BYTE, {10 * w}, bytes);
      // Reinterpret the byte array as ten elements of the element type.
      JIX_ARRAY *a = src.get()->value.arr;
      a->elt_len = w;
      a->n_elts = 10;
      a->dim[0] = 10;
      src.get()->type = static_cast<UCHAR>(et);
      bool typed = false;
      jix::gather_kernel_for(ic.type, et, &typed);
      EXPECT_TRUE(typed);

      JIX_VPTR r = JIX_SubscriptGather(src.get(), index.get(), 1, 0);
      ASSERT_EQ(r->type, et);
      std::vector<UCHAR> expected;
      for (JIX_MEMINT p : ic.selected)
        expected.insert(expected.end(), bytes.begin() + p * w, bytes.begin() + (p + 1) * w);
      const UCHAR *got = r->value.arr->data;
      EXPECT_EQ(std::vector<UCHAR>(got, got + expected.size()), expected);
      JIX_Deltmp(r);

      // Scatter through the same index: each selected slot receives 0xEE.
      std::vector<UCHAR> fill(static_cast<size_t>(w), 0xEE);
      JIX_VARIABLE one{};
      one.type = static_cast<UCHAR>(et);
      std::memcpy(&one.value, fill.data(), static_cast<size_t>(w));
      JIX_SubscriptAssign(src.get(), index.get(), &one, 1);
      std::vector<UCHAR> after = bytes;
      for (JIX_MEMINT p : ic.selected) std::fill(after.begin() + p * w, after.begin() + (p + 1) * w, 0xEE);
      EXPECT_EQ(std::vector<UCHAR>(a->data, a->data + 10 * w), after);
      a->elt_len = 1;  // back to the byte array it was made as
      a->n_elts = 10 * w;
      a->dim[0] = 10 * w;
      src.get()->type = JIX_TYP_BYTE;
    }
    // Every case holds one out-of-range element: refused under the strict flag.
    Named<JIX_LONG> src(JIX_TYP_LONG, {10}, subtest::iota<JIX_LONG>(10));
    subtest::StrictScope strict;
    EXPECT_EQ(raised_code([&] { JIX_SubscriptGather(src.get(), index.get(), 1, 0); }), JIX_M_ILLGL_ARRSUBS);
  }
}

TEST(GatherKernels, GenericEntriesOfTheTables) {
  bool typed = true;
  for (int it : {JIX_TYP_COMPLEX, JIX_TYP_STRING, JIX_TYP_DCOMPLEX}) {
    EXPECT_EQ(jix::gather_kernel_for(it, JIX_TYP_LONG, &typed), &JIX_SubscriptGatherAny);
    EXPECT_FALSE(typed);
    EXPECT_EQ(jix::scatter_kernel_for(it, JIX_TYP_LONG), &JIX_SubscriptScatterAny);
  }
  for (int et : {JIX_TYP_STRING, JIX_TYP_STRUCT, JIX_TYP_PTR, JIX_TYP_OBJREF}) {
    EXPECT_EQ(jix::gather_kernel_for(JIX_TYP_LONG, et, &typed), &JIX_SubscriptGatherAny);
    EXPECT_EQ(jix::scatter_kernel_for(JIX_TYP_BYTE, et), &JIX_SubscriptScatterAny);
  }
}

TEST(GatherKernels, ScalarSourceAndBooleanSource) {
  JIX_VARIABLE x = jixtest::scalar<double>(JIX_TYP_DOUBLE, 2.5);
  Index idx(JIX_TYP_INT, {3, -2, 0});
  JIX_VPTR r = JIX_SubscriptGather(&x, idx.get(), 1, 0);
  EXPECT_EQ(values<double>(r), (std::vector<double>{2.5, 2.5, 2.5}));
  JIX_Deltmp(r);

  Named<UCHAR> flags(JIX_TYP_BYTE, {3}, {1, 0, 1});
  flags.get()->flags |= JIX_VAR_BOOLEAN;
  r = JIX_SubscriptGather(flags.get(), idx.get(), 1, 0);
  EXPECT_TRUE(r->flags & JIX_VAR_BOOLEAN);
  EXPECT_EQ(values<UCHAR>(r), (std::vector<UCHAR>{1, 1, 1}));
  JIX_Deltmp(r);
}

TEST(GatherKernels, StringsAreIndependentCopies) {
  Named<JIX_STRING> s(JIX_TYP_STRING, {3}, {});
  for (int k = 0; k < 3; ++k) JIX_StrStore(&s.data()[k], std::string(1, static_cast<char>('a' + k)).c_str());
  s.get()->flags |= JIX_VAR_DYNAMIC;
  Index idx(JIX_TYP_LONG, {2, 2, 0, 7});
  JIX_VPTR r = JIX_SubscriptGather(s.get(), idx.get(), 1, 0);
  EXPECT_TRUE(r->flags & JIX_VAR_DYNAMIC);
  std::vector<JIX_STRING> got = values<JIX_STRING>(r);
  const char *texts[] = {"c", "c", "a", "c"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_STREQ(got[k].s, texts[k]);
    EXPECT_NE(got[k].s, s.data()[k == 2 ? 0 : 2].s);  // its own text
  }
  EXPECT_NE(got[0].s, got[1].s);
  JIX_Deltmp(r);

  // Strings stored through an index array: the old texts go, the new ones
  // are copies; storing an element over itself keeps its text.
  Named<JIX_STRING> t(JIX_TYP_STRING, {2}, {});
  JIX_StrStore(&t.data()[0], "new");
  JIX_StrStore(&t.data()[1], "other");
  t.get()->flags |= JIX_VAR_DYNAMIC;
  Index at(JIX_TYP_BYTE, {1, 0});
  JIX_SubscriptAssign(s.get(), at.get(), t.get(), 1);
  EXPECT_STREQ(s.data()[1].s, "new");
  EXPECT_STREQ(s.data()[0].s, "other");
  EXPECT_STREQ(s.data()[2].s, "c");
  EXPECT_NE(s.data()[1].s, t.data()[0].s);
  Index all(JIX_TYP_BYTE, {1, 0, 2});
  JIX_SubscriptAssign(s.get(), all.get(), s.get(), 1);  // s[[1, 0, 2]] = s, in index order
  EXPECT_STREQ(s.data()[1].s, "other");
  EXPECT_STREQ(s.data()[0].s, "other");
  EXPECT_STREQ(s.data()[2].s, "c");  // stored over itself
}

TEST(GatherKernels, ScatterOrderAndStrictStop) {
  Named<JIX_LONG> v(JIX_TYP_LONG, {10}, std::vector<JIX_LONG>(10, 0));
  Index rep(JIX_TYP_LONG, {2, 2, 2});
  Named<JIX_LONG> src(JIX_TYP_LONG, {3}, {7, 8, 9});
  JIX_SubscriptAssign(v.get(), rep.get(), src.get(), 1);
  EXPECT_EQ(v.data()[2], 9);

  // The kernel under the strict flag stores element 1, then stops at 20.
  Index bad(JIX_TYP_LONG, {1, 20, 3});
  int error = 0;
  jix::scatter_kernel_for(JIX_TYP_LONG, JIX_TYP_LONG)(v.get(), v.get()->value.arr->data, 4, bad.get(), 3, 1, 10, 1,
                                                      src.get()->value.arr->data, 0, &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(v.data()[1], 7);
  EXPECT_EQ(v.data()[3], 0);
  // The generic kernel behaves the same.
  error = 0;
  JIX_SubscriptScatterAny(v.get(), v.get()->value.arr->data, 4, bad.get(), 3, 1, 10, 1, src.get()->value.arr->data,
                          1, &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(v.data()[3], 0);
}

TEST(GatherKernels, IndexToLong64) {
  Named<JIX_LONG64> l(JIX_TYP_LONG64, {2}, {-1, 99});
  int clip = 1, error = 0;
  EXPECT_EQ(JIX_SubscriptIndexToLong64(l.get(), 10, &clip, 0, &error), l.get());
  EXPECT_EQ(clip, 1);

  Index u(JIX_TYP_ULONG64, {18446744073709551615.0, 3, 12});
  JIX_VPTR r = JIX_SubscriptIndexToLong64(u.get(), 10, &clip, 0, &error);
  EXPECT_EQ(clip, 0);  // bounded here
  EXPECT_EQ(values<JIX_LONG64>(r), (std::vector<JIX_LONG64>{9, 3, 9}));
  JIX_Deltmp(r);
  clip = 1;
  r = JIX_SubscriptIndexToLong64(u.get(), 10, &clip, 1, &error);
  EXPECT_EQ(error, 1);
  JIX_Deltmp(r);
}

TEST(GatherKernels, SplitGatherMatchesUnsplitForAnyThreadCount) {
  const JIX_MEMINT n = 100003;
  std::vector<double> src_vals(5000);
  for (size_t k = 0; k < src_vals.size(); ++k) src_vals[k] = static_cast<double>(k) * 1.5;
  Named<double> src(JIX_TYP_DOUBLE, {5000}, src_vals);
  Named<JIX_LONG> idx(JIX_TYP_LONG, {n}, {});
  for (JIX_MEMINT k = 0; k < n; ++k) idx.data()[k] = static_cast<JIX_LONG>((k * 7919) % 6000) - 500;

  JIX_ThreadPoolInit(1);
  JIX_VPTR one = JIX_SubscriptGather(src.get(), idx.get(), 1, 0);
  const std::vector<double> expected = values<double>(one);
  JIX_Deltmp(one);
  EXPECT_EQ(expected[0], 0.0);  // -500 clipped
  for (int threads : {2, 3, 4, 7}) {
    SCOPED_TRACE(threads);
    JIX_ThreadPoolInit(threads);
    JIX_VPTR r = JIX_SubscriptGather(src.get(), idx.get(), 1, 0);
    EXPECT_EQ(values<double>(r), expected);
    JIX_Deltmp(r);
    subtest::StrictScope strict;  // every slice reports into its own flag
    EXPECT_EQ(raised_code([&] { JIX_SubscriptGather(src.get(), idx.get(), 1, 0); }), JIX_M_ILLGL_ARRSUBS);
  }
  JIX_ThreadPoolInit(1);
}

TEST(GatherKernels, RefusedIndexAndSource) {
  Named<JIX_LONG> src(JIX_TYP_LONG, {3}, {1, 2, 3});
  JIX_VARIABLE ptr = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 0);
  EXPECT_EQ(raised_code([&] { JIX_SubscriptGather(src.get(), &ptr, 1, 0); }), JIX_M_NOPTR);
  JIX_VARIABLE undef{};
  Index idx(JIX_TYP_LONG, {0});
  EXPECT_EQ(raised_code([&] { JIX_SubscriptGather(&undef, idx.get(), 1, 0); }), JIX_M_UNDEFVAR);
}

}  // namespace
