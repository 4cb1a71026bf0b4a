// Copy and move of variables, the store of scalars, and ++ / -- of every
// numeric type, whole and subscripted.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"

namespace {

using jixtest::raised_code;

// A named variable freed when it goes.
struct Named {
  JIX_VARIABLE v{};
  ~Named() { JIX_Delvar(&v); }
  JIX_VPTR operator&() { return &v; }
};

// The store into a read-only variable or an owning temporary is refused. The
// message names the destination; naming a read-only or temporary value is a
// service that may still report an internal error in its place.
template <class F> bool write_refused(F &&f) {
  int code = raised_code(f);
  return code == JIX_M_WRITE_TO_TEMP || code == JIX_M_INTERR;
}

JIX_VPTR long_array(std::vector<JIX_LONG> values) {
  JIX_VPTR t;
  char *d = JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &t);
  std::memcpy(d, values.data(), values.size() * sizeof(JIX_LONG));
  return t;
}

TEST(VarCopy, MovesTemporariesAndCopiesNamedValues) {
  Named a, b;
  JIX_VPTR t = long_array({1, 2, 3});
  JIX_ARRAY *block = t->value.arr;
  JIX_VarCopy(t, &a);  // a move: the same block, no data copied
  EXPECT_EQ(a.v.value.arr, block);
  EXPECT_EQ(a.v.flags & JIX_VAR_TEMP, 0);
  JIX_VarCopy(&a, &b);  // a copy: b's own block
  ASSERT_NE(b.v.value.arr, block);
  EXPECT_EQ(reinterpret_cast<JIX_LONG *>(b.v.value.arr->data)[2], 3);
  JIX_VarCopy(&a, &a);  // onto itself: nothing
  EXPECT_EQ(a.v.value.arr, block);
}

TEST(VarCopy, StringsAreDuplicatedAndReadOnlyDestinationsRefused) {
  Named src, dst, ro;
  JIX_StrStore(&src.v.value.str, "text");
  src.v.type = JIX_TYP_STRING;
  src.v.flags = JIX_VAR_DYNAMIC;
  JIX_VarCopy(&src, &dst);
  EXPECT_NE(dst.v.value.str.s, src.v.value.str.s);
  EXPECT_STREQ(dst.v.value.str.s, "text");
  ro.v.flags = JIX_VAR_READONLY;
  EXPECT_TRUE(write_refused([&] { JIX_VarCopy(&src, &ro); }));
  EXPECT_EQ(ro.v.type, JIX_TYP_UNDEF);
  ro.v.flags = 0;
  JIX_VARIABLE null_value{};
  null_value.flags = JIX_VAR_NULL;
  JIX_VarCopy(&null_value, &dst);
  EXPECT_EQ(dst.v.type, JIX_TYP_UNDEF);
  EXPECT_EQ(raised_code([&] { JIX_VarCopy_strip(&null_value, &dst, 0); }), JIX_M_UNDEFVAR);
}

TEST(VarCopy, FreshTemporaryReceivesButOwningTemporaryIsRefused) {
  Named src;
  JIX_StoreScalarMEMINT(&src, 7);
  JIX_VPTR fresh = JIX_Gettmp();
  JIX_VarCopy(&src, fresh);
  EXPECT_EQ(fresh->value.l, 7);
  EXPECT_TRUE(fresh->flags & JIX_VAR_TEMP);
  JIX_Deltmp(fresh);
  JIX_VPTR owning = long_array({1});
  EXPECT_TRUE(write_refused([&] { JIX_VarCopy(&src, owning); }));
  // The strip form must not free it either.
  EXPECT_TRUE(write_refused([&] { JIX_VarCopy_strip(&src, owning, 1); }));
  EXPECT_EQ(reinterpret_cast<JIX_LONG *>(owning->value.arr->data)[0], 1);
  JIX_Deltmp(owning);
}

TEST(VarCopy, StripMovesTemporariesAndSteals) {
  Named dst, named;
  JIX_VPTR t = long_array({4, 5});
  JIX_VarCopy_strip(t, &dst, 0);
  EXPECT_EQ(t->type, JIX_TYP_UNDEF);
  EXPECT_EQ(t->flags, JIX_VAR_TEMP);
  JIX_Deltmp(t);
  JIX_ARRAY *block = dst.v.value.arr;
  JIX_VarCopy_strip(&dst, &named, 1);
  EXPECT_EQ(named.v.value.arr, block);
  EXPECT_EQ(dst.v.type, JIX_TYP_UNDEF);
}

TEST(VarCopy, StripIntoAFreshTemporaryKeepsItATemporary) {
  // Every path must leave the destination's pool mark: a temporary that
  // lost it would be deleted as a named variable and its node lost or freed
  // twice.
  Named named;
  JIX_StoreScalarMEMINT(&named, 3);
  JIX_VPTR moved = JIX_Gettmp(), stolen = JIX_Gettmp(), copied = JIX_Gettmp();
  JIX_VPTR source = long_array({1, 2});
  JIX_VarCopy_strip(source, moved, 0);
  JIX_Deltmp(source);
  JIX_VarCopy_strip(&named, copied, 0);
  JIX_VarCopy_strip(&named, stolen, 1);
  for (JIX_VPTR t : {moved, copied, stolen}) {
    EXPECT_TRUE(t->flags & JIX_VAR_TEMP);
    JIX_Deltmp(t);
  }
}

TEST(StoreScalar, TypesSizesAndOwnership) {
  Named v;
  JIX_StoreScalarMEMINT(&v, 2147483647);
  EXPECT_EQ(v.v.type, JIX_TYP_LONG);
  JIX_StoreScalarMEMINT(&v, 2147483648LL);
  EXPECT_EQ(v.v.type, JIX_TYP_LONG64);
  JIX_StoreScalarMEMINT(&v, -1);
  EXPECT_EQ(v.v.type, JIX_TYP_LONG64);
  JIX_STRING s;
  JIX_StrStore(&s, "mine");
  char *mine = s.s;
  JIX_StoreScalar(&v, JIX_TYP_STRING, &s);
  EXPECT_EQ(s.s, mine);
  EXPECT_NE(v.v.value.str.s, mine);
  EXPECT_TRUE(v.v.flags & JIX_VAR_DYNAMIC);
  JIX_StrDelete(&s, 1);
  JIX_DCOMPLEX z{1, 2};
  JIX_StoreScalarFromPtr(&v, JIX_TYP_DCOMPLEX, &z);
  EXPECT_EQ(v.v.value.dcmp.i, 2.0);
  EXPECT_EQ(raised_code([&] { JIX_StoreScalar(&v, JIX_TYP_STRUCT, &z); }), JIX_M_INTERR);
  JIX_VPTR t = JIX_Gettmp();
  EXPECT_TRUE(write_refused([&] { JIX_StoreScalarZero(t, JIX_TYP_LONG); }));
  EXPECT_EQ(t->type, JIX_TYP_UNDEF);
  JIX_Deltmp(t);
}

// p's new value is the only reference to a new pointer heap variable that
// takes over value; the heap variable's own variable is returned.
JIX_VPTR only_reference(Named &p, JIX_VPTR value) {
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_Deltmp(value);
  JIX_Delvar(&p.v);
  p.v.type = JIX_TYP_PTR;
  p.v.value.hvid = hv->hvid;
  return &hv->var;
}

TEST(VarCopy, SourceInsideTheDestinationsOldValue) {
  // p = *p, by each of the copy forms: the old value, whose heap variable
  // holds the source, is released only once the copy is made.
  struct Form {
    const char *name;
    void (*copy)(JIX_VPTR src, JIX_VPTR dst);
  };
  const Form forms[] = {
      {"copy", [](JIX_VPTR s, JIX_VPTR d) { JIX_VarCopy(s, d); }},
      {"strip", [](JIX_VPTR s, JIX_VPTR d) { JIX_VarCopy_strip(s, d, 0); }},
      {"steal", [](JIX_VPTR s, JIX_VPTR d) { JIX_VarCopy_strip(s, d, 1); }},
  };
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    Named p;
    JIX_VPTR target = only_reference(p, long_array({1, 2, 3}));
    JIX_HVID id = p.v.value.hvid;
    form.copy(target, &p);
    EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr);
    ASSERT_EQ(p.v.type, JIX_TYP_LONG);
    ASSERT_TRUE(p.v.flags & JIX_VAR_ARRAY);
    ASSERT_EQ(p.v.value.arr->n_elts, 3);
    EXPECT_EQ(reinterpret_cast<JIX_LONG *>(p.v.value.arr->data)[2], 3);

    // a string array: the texts must be duplicated before they go
    JIX_VPTR strings = nullptr;
    auto *text = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, 2, JIX_ARR_FILL_ZERO, &strings));
    JIX_StrStore(&text[0], "first");
    JIX_StrStore(&text[1], "second");
    target = only_reference(p, strings);
    form.copy(target, &p);
    ASSERT_EQ(p.v.type, JIX_TYP_STRING);
    EXPECT_STREQ(reinterpret_cast<JIX_STRING *>(p.v.value.arr->data)[1].s, "second");
  }
}

TEST(StoreScalar, ValueInsideTheDestinationsOldValue) {
  // One element of v's own string array stored into v.
  Named v;
  JIX_VPTR t = nullptr;
  auto *text = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, 2, JIX_ARR_FILL_ZERO, &t));
  JIX_StrStore(&text[0], "a");
  JIX_StrStore(&text[1], "element");
  JIX_VarCopy(t, &v);
  JIX_StoreScalar(&v, JIX_TYP_STRING, reinterpret_cast<JIX_STRING *>(v.v.value.arr->data) + 1);
  ASSERT_EQ(v.v.type, JIX_TYP_STRING);
  EXPECT_FALSE(v.v.flags & JIX_VAR_ARRAY);
  EXPECT_STREQ(v.v.value.str.s, "element");
  // The identifier v holds the only reference to, stored again: the heap
  // variable stays.
  only_reference(v, JIX_GettmpLong(7));
  JIX_HVID id = v.v.value.hvid;
  JIX_StoreScalar(&v, JIX_TYP_PTR, &id);
  ASSERT_NE(JIX_HeapVarHashFind(id), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(id)->refcount, 1);
  EXPECT_EQ(JIX_HeapVarHashFind(id)->var.value.l, 7);
}

// One element of each numeric type after ++ or --.
template <class T> T after(int type, T value, int up) {
  JIX_VarIncrementData(type, &value, 1, up);
  return value;
}

TEST(Increment, EveryNumericTypeWrapsOrAddsOne) {
  EXPECT_EQ(after<UCHAR>(JIX_TYP_BYTE, 255, 1), 0);
  EXPECT_EQ(after<JIX_INT>(JIX_TYP_INT, 32767, 1), -32768);
  EXPECT_EQ(after<JIX_UINT>(JIX_TYP_UINT, 0, 0), 65535);
  EXPECT_EQ(after<JIX_LONG>(JIX_TYP_LONG, -2147483647 - 1, 0), 2147483647);
  EXPECT_EQ(after<JIX_ULONG>(JIX_TYP_ULONG, 0xFFFFFFFFu, 1), 0u);
  EXPECT_EQ(after<JIX_LONG64>(JIX_TYP_LONG64, 0x7FFFFFFFFFFFFFFF, 1),
            static_cast<JIX_LONG64>(0x8000000000000000ull));
  EXPECT_EQ(after<JIX_ULONG64>(JIX_TYP_ULONG64, 0, 0), 18446744073709551615ull);
  EXPECT_EQ(after<float>(JIX_TYP_FLOAT, 1.5f, 1), 2.5f);
  EXPECT_EQ(after<double>(JIX_TYP_DOUBLE, 1.5, 0), 0.5);
  JIX_COMPLEX c = after<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1.0f, 2.0f}, 1);
  EXPECT_EQ(c.r, 2.0f);
  EXPECT_EQ(c.i, 2.0f);
  JIX_DCOMPLEX z = after<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {1.0, 2.0}, 0);
  EXPECT_EQ(z.r, 0.0);
  EXPECT_EQ(z.i, 2.0);
  JIX_HVID id = 0;
  EXPECT_EQ(raised_code([&] { JIX_VarIncrementData(JIX_TYP_PTR, &id, 1, 1); }), JIX_M_BADINCRTYPE);
}

TEST(Increment, WholeVariablesAndRefusedTypes) {
  Named a;
  JIX_VarCopy(long_array({1, 2, 3}), &a);
  JIX_VarIncrement(&a, nullptr, 1);
  EXPECT_EQ(reinterpret_cast<JIX_LONG *>(a.v.value.arr->data)[2], 4);
  JIX_VARIABLE undef{}, str = jixtest::string_scalar("x"), ptr = jixtest::scalar(JIX_TYP_PTR, JIX_HVID{0});
  EXPECT_EQ(raised_code([&] { JIX_VarIncrement(&undef, nullptr, 1); }), JIX_M_UNDEFVAR);
  EXPECT_EQ(raised_code([&] { JIX_VarIncrement(&str, nullptr, 1); }), JIX_M_NOSTRING);
  EXPECT_EQ(raised_code([&] { JIX_VarIncrement(&ptr, nullptr, 0); }), JIX_M_NOPTR);
}

TEST(Increment, SubscriptsRepeatClipAndStopWhenStrict) {
  Named a;
  JIX_VarCopy(long_array({1, 2, 3}), &a);
  auto *d = reinterpret_cast<JIX_LONG *>(a.v.value.arr->data);
  JIX_INT repeat[] = {0, 0, 2};
  jixtest::ArrayValue r(JIX_TYP_INT, repeat, 3, 2);
  jix::increment_subscript(&a, r.var(), 1, 1, false);
  EXPECT_EQ(std::vector<JIX_LONG>(d, d + 3), (std::vector<JIX_LONG>{3, 2, 4}));
  JIX_LONG out_of_range[] = {-1, 5};
  jixtest::ArrayValue o(JIX_TYP_LONG, out_of_range, 2, 4);
  jix::increment_subscript(&a, o.var(), 1, 0, false);
  EXPECT_EQ(std::vector<JIX_LONG>(d, d + 3), (std::vector<JIX_LONG>{2, 2, 3}));
  JIX_LONG strict[] = {1, 7, 0};
  jixtest::ArrayValue s(JIX_TYP_LONG, strict, 3, 4);
  EXPECT_EQ(raised_code([&] { jix::increment_subscript(&a, s.var(), 1, 1, true); }), JIX_M_ILLGL_ARRSUBS);
  EXPECT_EQ(std::vector<JIX_LONG>(d, d + 3), (std::vector<JIX_LONG>{2, 3, 3}));  // the earlier index applied
  float f[] = {1.7f, std::numeric_limits<float>::quiet_NaN()};
  jixtest::ArrayValue fi(JIX_TYP_FLOAT, f, 2, 4);
  jix::increment_subscript(&a, fi.var(), 1, 1, false);
  EXPECT_EQ(std::vector<JIX_LONG>(d, d + 3), (std::vector<JIX_LONG>{3, 4, 3}));
  JIX_ULONG64 huge[] = {0x8000000000000000ull};
  jixtest::ArrayValue h(JIX_TYP_ULONG64, huge, 1, 8);
  jix::increment_subscript(&a, h.var(), 1, 1, false);
  EXPECT_EQ(d[2], 4);  // 2^63 and above select the last element
  JIX_VARIABLE two = jixtest::string_scalar("2");
  jix::increment_subscript(&a, &two, 1, 1, false);  // a string index is read as a number
  EXPECT_EQ(d[2], 5);
}

TEST(Increment, ByteOffsets) {
  JIX_INT data[4] = {0, 0, 0, 0};
  JIX_LONG64 offsets[] = {2, 6, 6};
  JIX_VarIncrementOffsets(JIX_TYP_INT, data, offsets, 1, 3, 1);
  EXPECT_EQ(data[1], 1);
  EXPECT_EQ(data[3], 2);
}

TEST(MakeTempArray, FillCodes) {
  JIX_VPTR v;
  auto *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 4, JIX_ARR_FILL_INDEX, &v));
  EXPECT_EQ(d[3], 3.0);
  JIX_Deltmp(v);
  auto *z = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 3, JIX_ARR_FILL_ZERO, &v));
  EXPECT_EQ(z[0] | z[1] | z[2], 0);
  JIX_Deltmp(v);
  JIX_MakeTempVector(JIX_TYP_BYTE, 10, JIX_ARR_FILL_TEST, &v);
  EXPECT_EQ(v->type, JIX_TYP_INT);
  EXPECT_EQ(v->value.i, 1);
  JIX_Deltmp(v);
}

}  // namespace
