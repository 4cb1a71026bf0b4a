// Array creation: the index fills of the *INDGEN family, the typed arrays,
// MAKE_ARRAY, REPLICATE and REPLICATE_INPLACE, SIZE and the range arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "runtime/values/array_create.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// Copies the elements out, so the result can be compared after the array is gone. A scalar has no
// array block, so its single value comes from the value union instead. T must match the variable's
// type, since nothing here checks it: a wrong T reads the wrong width. For JIX_STRING only the
// descriptors are copied, so the text pointers in the result still belong to v and may be read
// only while v is alive.
template <class T> std::vector<T> elements(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) {
    T x;
    std::memcpy(&x, &v->value, sizeof x);
    return {x};
  }
  const T *d = reinterpret_cast<const T *>(v->value.arr->data);
  return std::vector<T>(d, d + v->value.arr->n_elts);
}

// Reads n_dim entries and not the full dim array. The variable must be an array: the arr pointer
// of a scalar is meaningless.
std::vector<JIX_MEMINT> dims_of(JIX_VPTR v) {
  JIX_ARRAY *a = v->value.arr;
  return std::vector<JIX_MEMINT>(a->dim, a->dim + a->n_dim);
}

// A named (non-temporary) variable that takes over a temporary's value.
struct Named {
  JIX_VARIABLE var{};
  // The value moves by plain struct copy, so ownership has to move with it. The TEMP flag is
  // cleared because var is no pool temporary, and the emptied slot goes back through JIX_Freetmp.
  // From then on var is what refers to the array or text, and the destructor releases it with
  // JIX_Delvar. Using the temporary after this would touch a returned slot.
  explicit Named(JIX_VPTR temporary) {
    var = *temporary;
    var.flags = static_cast<UCHAR>(var.flags & ~JIX_VAR_TEMP);
    JIX_Freetmp(temporary);
  }
  ~Named() { JIX_Delvar(&var); }
  // Yields the inner variable, so that &x can be passed wherever a JIX_VPTR is wanted and a
  // routine that writes its argument changes x itself.
  JIX_VPTR operator&() { return &var; }
};

// JIX_ARR_FILL_NONE is enough because the copy below overwrites every element. The result is an
// ordinary temporary, so the callers wrap it in Named or call.own to have it released. The vector
// must not be empty, because array dimensions have to be greater than 0.
JIX_VPTR long_vector(std::vector<JIX_LONG> values) {
  JIX_VPTR t;
  auto *d = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &t));
  std::copy(values.begin(), values.end(), d);
  return t;
}

// ---- Index fills ----------------------------------------------------------

TEST(ArrayCreate, IndexFillsOfEachTypeAndStart) {
  struct Case {
    JIX_SYSRTN_FUN fn;
    int type;
    JIX_MEMINT n;
    double start, incr;
    std::vector<double> want;
  };
  // Element k is start + k * incr, converted to the result type at the end. The LONG row with
  // increment 0.5 shows the order: 10, 10.5, 11, 11.5 truncate to 10, 10, 11, 11, whereas
  // truncating the increment first would give 10 four times. For UINT, 65534 + 2 is 65536, which
  // wraps to 0.
  const Case cases[] = {
      {jix::fn_typed_indgen<JIX_TYP_FLOAT>, JIX_TYP_FLOAT, 5, 0, 1, {0, 1, 2, 3, 4}},
      {jix::fn_indgen, JIX_TYP_INT, 3, 2, 2, {2, 4, 6}},
      {jix::fn_typed_indgen<JIX_TYP_FLOAT>, JIX_TYP_FLOAT, 3, 0, 0.5, {0, 0.5, 1.0}},
      {jix::fn_typed_indgen<JIX_TYP_DOUBLE>, JIX_TYP_DOUBLE, 3, -1, -0.25, {-1, -1.25, -1.5}},
      {jix::fn_typed_indgen<JIX_TYP_LONG>, JIX_TYP_LONG, 4, 10, 0.5, {10, 10, 11, 11}},  // truncated
      {jix::fn_typed_indgen<JIX_TYP_LONG>, JIX_TYP_LONG, 3, 0, -3, {0, -3, -6}},
      {jix::fn_typed_indgen<JIX_TYP_UINT>, JIX_TYP_UINT, 3, 65534, 1, {65534, 65535, 0}},  // wraps
      {jix::fn_typed_indgen<JIX_TYP_BYTE>, JIX_TYP_BYTE, 3, 254, 1, {254, 255, 0}},
  };
  for (const Case &c : cases) {
    Call call("INDGEN");
    call.arg(call.own(JIX_GettmpLong64(c.n)));
    // START and INCREMENT are passed only where they differ from 0 and 1, so rows with those
    // values also check the defaults.
    if (c.start != 0) call.kw("START", call.own(JIX_GettmpDouble(c.start)));
    if (c.incr != 1) call.kw("INCREMENT", call.own(JIX_GettmpDouble(c.incr)));
    JIX_VPTR r = call.fun(c.fn);
    ASSERT_EQ(r->type, c.type);
    ASSERT_EQ(r->value.arr->n_elts, c.n);
    std::vector<double> got;
    // Comparing as DOUBLE lets one table serve all the types; each expected value in it has an
    // exact or identically rounded double form.
    JIX_VPTR d = JIX_VarTypeConvert(r, JIX_TYP_DOUBLE);
    got = elements<double>(d);
    if (d != r) JIX_Deltmp(d);  // a DOUBLE result is its own conversion, which the call frees
    EXPECT_EQ(got, c.want) << "type " << c.type << " start " << c.start << " incr " << c.incr;
  }
}

TEST(ArrayCreate, UnsignedSixtyFourBitFillTakesLargeStarts) {
  Call call("UL64INDGEN");
  // The start is 2^63, one more than the largest signed 64-bit integer, so a fill that went
  // through a signed type could not hold it. The second element adds a further demand: doubles
  // near 2^63 are 2048 apart, so 2^63 + 1 comes out right only if the sum is done in integers.
  call.arg(call.own(JIX_GettmpLong(2))).kw("START", call.own(JIX_GettmpDouble(9223372036854775808.0)));
  JIX_VPTR r = call.fun(jix::fn_typed_indgen<JIX_TYP_ULONG64>);
  EXPECT_EQ(elements<JIX_ULONG64>(r), (std::vector<JIX_ULONG64>{9223372036854775808ULL, 9223372036854775809ULL}));
}

TEST(ArrayCreate, ComplexIndexHasZeroImaginaryParts) {
  Call call("CINDGEN");
  call.arg(call.own(JIX_GettmpLong(3)));
  JIX_VPTR r = call.fun(jix::fn_typed_indgen<JIX_TYP_COMPLEX>);
  auto v = elements<JIX_COMPLEX>(r);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].r, static_cast<float>(i));
    EXPECT_EQ(v[i].i, 0.0f);
  }
}

TEST(ArrayCreate, SplitFillMatchesTheSequentialOne) {
  // Four threads together with TPOOL_MIN_ELTS of 4 make the fill eligible for splitting. 100003 is
  // 4 * 25000 + 3, so the parts cannot all be equal, and each must start from its own index: the
  // last element has to be 5 + 3 * 100002 = 300011.
  JIX_ThreadPoolInit(4);
  const JIX_MEMINT n = 100003;
  Call call("L64INDGEN");
  call.arg(call.own(JIX_GettmpLong64(n)))
      .kw("START", call.own(JIX_GettmpDouble(5)))
      .kw("INCREMENT", call.own(JIX_GettmpDouble(3)))
      .kw("TPOOL_MIN_ELTS", call.own(JIX_GettmpLong(4)));
  JIX_VPTR r = call.fun(jix::fn_typed_indgen<JIX_TYP_LONG64>);
  auto v = elements<JIX_LONG64>(r);
  // The pool goes back to one thread before the checks. ASSERT_EQ leaves the test at the first
  // mismatch, and a reset placed after the loop would then be skipped, leaving four threads for
  // the tests that follow.
  JIX_ThreadPoolInit(1);
  for (JIX_MEMINT k = 0; k < n; ++k) ASSERT_EQ(v[k], 5 + 3 * k) << k;
}

TEST(ArrayCreate, SindgenFormatsTwelveColumns) {
  Call call("SINDGEN");
  call.arg(call.own(JIX_GettmpLong(2)));
  JIX_VPTR r = call.fun(jix::fn_sindgen);
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  auto s = elements<JIX_STRING>(r);
  // Each text is the number right-aligned in twelve columns, here eleven blanks and one digit.
  EXPECT_EQ(jix::string_text(s[0]), "           0");
  EXPECT_EQ(jix::string_text(s[1]), "           1");
}

TEST(ArrayCreate, IndgenTypeKeywords) {
  {
    Call call("INDGEN");
    call.arg(call.own(JIX_GettmpLong(2))).kw("FLOAT", call.own(JIX_GettmpLong(1)));
    EXPECT_EQ(call.fun(jix::fn_indgen)->type, JIX_TYP_FLOAT);
  }
  {
    Call call("INDGEN");
    call.arg(call.own(JIX_GettmpLong(2))).kw("TYPE", call.own(JIX_GettmpLong(JIX_TYP_ULONG)));
    EXPECT_EQ(call.fun(jix::fn_indgen)->type, JIX_TYP_ULONG);
  }
  // Every code gets a Call of its own, so one refused call cannot affect the next, and the code is
  // streamed into the message to tell which one failed.
  for (int bad : {8, 10, 11, 16, -1}) {
    Call call("INDGEN");
    call.arg(call.own(JIX_GettmpLong(3))).kw("TYPE", call.own(JIX_GettmpLong(bad)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_indgen); }), JIX_M_INVALIDTYPE) << bad;
  }
}

TEST(ArrayCreate, IndexFillOfHeapTypesIsRefused) {
  JIX_MEMINT n = 2;
  // The elements of these two types are heap ids. An index fill would store 0, 1, 2 as ids without
  // any reference having been taken, so the fill is refused for both, each with its own error
  // code.
  EXPECT_EQ(raised_code([&] { JIX_BasicArray(JIX_TYP_PTR, 1, &n, JIX_ARR_FILL_INDEX, nullptr); }),
            JIX_M_PTR_CNTMKINDEXARR);
  EXPECT_EQ(raised_code([&] { JIX_BasicArray(JIX_TYP_OBJREF, 1, &n, JIX_ARR_FILL_INDEX, nullptr); }),
            JIX_M_OBJREF_CNTMKINDEXARR);
}

TEST(ArrayCreate, ErrstateFormReportsAndReturnsNull) {
  JIX_ERRSTATE es{};
  // The output pointer starts as a non-null junk value, so finding nullptr afterwards proves that
  // the failing call cleared it and did not merely leave it alone.
  JIX_VPTR v = reinterpret_cast<JIX_VPTR>(1);
  JIX_MEMINT dim = -1;
  EXPECT_EQ(JIX_MakeTempArrayErrstate(JIX_TYP_LONG, 1, &dim, 0, &v, MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(v, nullptr);
  // With MSG_SUPPRESS the failure comes back in the error state and as a null return; nothing is
  // raised, so the test simply carries on.
  EXPECT_NE(es.global_code, 0);
  JIX_MEMINT dims[2] = {3, 1};
  char *d = JIX_MakeTempArrayErrstate(JIX_TYP_LONG, 2, dims, JIX_ARR_FILL_INDEX, &v, MSG_SUPPRESS, &es);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(v->value.arr->n_dim, 1);  // trailing dimension of 1 dropped
  EXPECT_EQ(elements<JIX_LONG>(v), (std::vector<JIX_LONG>{0, 1, 2}));
  JIX_Deltmp(v);
}

// ---- Typed arrays -----------------------------------------------------------

TEST(ArrayCreate, TypedArraysAndTheirFills) {
  {
    Call call("STRARR");
    call.arg(call.own(JIX_GettmpLong(2)));
    JIX_VPTR r = call.fun(jix::fn_strarr);
    // A zero-filled JIX_STRING counts as an empty string, so the length is what gets checked and
    // not the text pointer.
    for (const JIX_STRING &s : elements<JIX_STRING>(r)) EXPECT_EQ(s.slen, 0);
  }
  {
    Call call("PTRARR");
    call.arg(call.own(JIX_GettmpLong(2)));
    JIX_VPTR r = call.fun(jix::fn_ptrarr);
    EXPECT_EQ(r->type, JIX_TYP_PTR);
    // Without ALLOCATE_HEAP the ids stay 0 and no heap variables stand behind them. The next test
    // covers the other case.
    EXPECT_EQ(elements<JIX_HVID>(r), (std::vector<JIX_HVID>{0, 0}));
  }
  {
    Call call("FLTARR");
    call.arg(call.own(JIX_GettmpLong(3))).arg(call.own(JIX_GettmpLong(4)));
    JIX_VPTR r = call.fun(jix::fn_typed_arr<JIX_TYP_FLOAT>);
    EXPECT_EQ(dims_of(r), (std::vector<JIX_MEMINT>{3, 4}));
    for (float f : elements<float>(r)) EXPECT_EQ(f, 0.0f);
  }
  {
    Call call("BOOLARR");
    call.arg(call.own(JIX_GettmpLong(2)));
    JIX_VPTR r = call.fun(jix::fn_boolarr);
    // There is no separate type code for booleans: the array is BYTE, and only the JIX_VAR_BOOLEAN
    // flag sets it apart. Code that copies the type but drops the flags would lose the
    // distinction.
    EXPECT_EQ(r->type, JIX_TYP_BYTE);
    EXPECT_TRUE(r->flags & JIX_VAR_BOOLEAN);
  }
  {
    Call call("BYTARR");
    call.arg(call.own(JIX_GettmpLong(10))).kw("TEST", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(jix::fn_typed_arr<JIX_TYP_BYTE>);
    // With TEST set the routine makes no array and answers with the INT scalar 1. The ARRAY flag
    // is checked first because value.i means something only in a scalar.
    EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
    EXPECT_EQ(r->type, JIX_TYP_INT);
    EXPECT_EQ(r->value.i, 1);
  }
}

TEST(ArrayCreate, PtrarrAllocateHeapMakesDistinctPointers) {
  // The count is taken as a baseline and not assumed to be 0, since heap variables may exist
  // before this test starts.
  JIX_MEMINT before = JIX_HeapVarNum();
  {
    Call call("PTRARR");
    call.arg(call.own(JIX_GettmpLong(3))).kw("ALLOCATE_HEAP", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(jix::fn_ptrarr);
    auto ids = elements<JIX_HVID>(r);
    ASSERT_EQ(ids.size(), 3u);
    // Each id must lead to a live heap variable that has been created but holds no value yet,
    // hence JIX_TYP_UNDEF.
    for (JIX_HVID id : ids) {
      JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
      ASSERT_NE(hv, nullptr);
      EXPECT_EQ(hv->var.type, JIX_TYP_UNDEF);
    }
    // Only neighbours are compared. That the first and third ids differ as well follows from the
    // count below, which must have grown by exactly 3.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(JIX_HeapVarNum(), before + 3);
  }
  EXPECT_EQ(JIX_HeapVarNum(), before);  // freed with the array
  Call call("PTRARR");
  call.arg(call.own(JIX_GettmpLong(3)))
      .kw("TEST", call.own(JIX_GettmpLong(1)))
      .kw("ALLOCATE_HEAP", call.own(JIX_GettmpLong(1)));
  // TEST takes precedence over ALLOCATE_HEAP: the answer is 1 and the heap count does not move, so
  // no heap variables are made for an array that is never returned.
  JIX_VPTR r = call.fun(jix::fn_ptrarr);
  EXPECT_EQ(r->type, JIX_TYP_INT);
  EXPECT_EQ(r->value.i, 1);
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

// ---- MAKE_ARRAY -----------------------------------------------------------------

TEST(ArrayCreate, MakeArrayFromSizeVectorAndKeywords) {
  {
    Call call("MAKE_ARRAY");
    // The vector has the layout that SIZE returns: number of dimensions, the dimensions, type
    // code, element count. So {2, 3, 4, 3, 12} reads as two dimensions, 3 by 4, type 3 (LONG) and
    // 12 elements.
    call.kw("SIZE", call.own(long_vector({2, 3, 4, 3, 12})));
    JIX_VPTR r = call.fun(jix::fn_make_array);
    EXPECT_EQ(r->type, JIX_TYP_LONG);
    EXPECT_EQ(dims_of(r), (std::vector<JIX_MEMINT>{3, 4}));
  }
  {
    Call call("MAKE_ARRAY");
    // A type keyword outranks the type of VALUE. The DOUBLE 1.5 is converted to INT, which
    // truncates it to 1 in all four elements.
    call.kw("DIMENSION", call.own(long_vector({2, 2})))
        .kw("VALUE", call.own(JIX_GettmpDouble(1.5)))
        .kw("INTEGER", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(jix::fn_make_array);
    EXPECT_EQ(r->type, JIX_TYP_INT);
    EXPECT_EQ(elements<JIX_INT>(r), (std::vector<JIX_INT>{1, 1, 1, 1}));
  }
  {
    Call call("MAKE_ARRAY");
    // INDEX turns MAKE_ARRAY into an index fill that honours START, so the elements are 1 + k: 1,
    // 2, 3.
    call.arg(call.own(JIX_GettmpLong(3)))
        .kw("INDEX", call.own(JIX_GettmpLong(1)))
        .kw("START", call.own(JIX_GettmpDouble(1)))
        .kw("TYPE", call.own(JIX_GettmpLong(JIX_TYP_DOUBLE)));
    JIX_VPTR r = call.fun(jix::fn_make_array);
    EXPECT_EQ(elements<double>(r), (std::vector<double>{1, 2, 3}));
  }
  {
    Call call("MAKE_ARRAY");
    // With neither a type keyword nor a VALUE to take the type from, the result is FLOAT.
    call.arg(call.own(JIX_GettmpLong(2)));
    EXPECT_EQ(call.fun(jix::fn_make_array)->type, JIX_TYP_FLOAT);
  }
  {
    Call call("MAKE_ARRAY");
    call.arg(call.own(JIX_GettmpLong(2))).kw("BOOLEAN", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(jix::fn_make_array);
    EXPECT_EQ(r->type, JIX_TYP_BYTE);
    EXPECT_TRUE(r->flags & JIX_VAR_BOOLEAN);
  }
}

TEST(ArrayCreate, MakeArrayErrors) {
  struct Case {
    const char *what;
    // The temporaries are created while the table is being built, before any call runs. Each
    // belongs to one row and is handed to that row's Call by own, so a row must not be run twice.
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    // True when the row also passes a dimension argument of 3. The row that tests for missing
    // dimensions needs it false.
    bool dims;
    int code;
  };
  const Case cases[] = {
      {"index with boolean", {{"INDEX", JIX_GettmpLong(1)}, {"BOOLEAN", JIX_GettmpLong(1)}}, true, JIX_M_GENERIC},
      {"value with test",
       {{"VALUE", JIX_GettmpDouble(1.5)}, {"TEST", JIX_GettmpLong(1)}},
       true,
       JIX_M_KEYWORD_CONFLICT},
      {"no dimensions", {}, false, JIX_M_ARRAY_NODIMS},
      {"structure type", {{"TYPE", JIX_GettmpLong(JIX_TYP_STRUCT)}}, true, JIX_M_ARRAY_BADTYPE},
      {"type above 15", {{"TYPE", JIX_GettmpLong(16)}}, true, JIX_M_ARRAY_BADTYPE},
  };
  for (const Case &c : cases) {
    Call call("MAKE_ARRAY");
    if (c.dims) call.arg(call.own(JIX_GettmpLong(3)));
    for (auto &[name, v] : c.kws) call.kw(name, call.own(v));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_make_array); }), c.code) << c.what;
    // JIX_M_GENERIC says little about which error was raised, so this row checks the message text
    // too.
    if (c.code == JIX_M_GENERIC) {
      EXPECT_NE(std::string(jix::error_state().last.msg).find("Keyword INDEX is not allowed with BOOLEAN."),
                std::string::npos);
    }
  }
}

// ---- REPLICATE ----------------------------------------------------------------------

TEST(ArrayCreate, ReplicateGivesEachStringItsOwnText) {
  Call call("REPLICATE");
  // The scalar string is put together by hand: type and DYNAMIC flag are set on a bare temporary,
  // then JIX_StrStore gives it a text. The flag marks the value as owning memory.
  JIX_VPTR a = call.own(JIX_Gettmp());
  a->type = JIX_TYP_STRING;
  a->flags |= JIX_VAR_DYNAMIC;
  JIX_StrStore(&a->value.str, "a");  // an owned text
  call.arg(a).arg(call.own(JIX_GettmpLong(3)));
  JIX_VPTR r = call.fun(jix::fn_replicate);
  auto v = elements<JIX_STRING>(r);
  ASSERT_EQ(v.size(), 3u);
  for (const JIX_STRING &e : v) EXPECT_EQ(jix::string_text(e), "a");
  // The text pointers must differ between the elements and from the argument's. If two descriptors
  // shared one text, releasing the array and the argument would free the same memory more than
  // once.
  EXPECT_NE(v[0].s, v[1].s);
  EXPECT_NE(v[1].s, v[2].s);
  EXPECT_NE(v[0].s, call.argv()[0]->value.str.s);
}

TEST(ArrayCreate, ReplicateNumericSplitAndBoolean) {
  // 1001 * 7 is 7007 elements, which is 3 * 2335 + 2, so three threads cannot take equal parts. A
  // gap or a miscounted tail would show up as an element other than 2.5.
  JIX_ThreadPoolInit(3);
  Call call("REPLICATE");
  call.arg(call.own(JIX_GettmpDouble(2.5)))
      .arg(call.own(JIX_GettmpLong(1001)))
      .arg(call.own(JIX_GettmpLong(7)))
      .kw("TPOOL_MIN_ELTS", call.own(JIX_GettmpLong(3)));
  JIX_VPTR r = call.fun(jix::fn_replicate);
  // Reset ahead of the assertions, which can leave the test early.
  JIX_ThreadPoolInit(1);
  EXPECT_EQ(dims_of(r), (std::vector<JIX_MEMINT>{1001, 7}));
  for (double d : elements<double>(r)) ASSERT_EQ(d, 2.5);
}

TEST(ArrayCreate, ReplicateRefusesManyElementsAndUndefined) {
  // An array of two elements is no single value to repeat. It is passed through Named and without
  // own, so its destructor releases it and not the Call.
  Named two(long_vector({1, 2}));
  Call call("REPLICATE");
  call.arg(&two).arg(call.own(JIX_GettmpLong(3)));
  EXPECT_EQ(raised_code([&] { call.fun(jix::fn_replicate); }), JIX_M_NOTSCALAR);
  // A value-initialized JIX_VARIABLE has type UNDEF, which gives a different error from the one
  // for too many elements.
  JIX_VARIABLE undefined{};
  Call call2("REPLICATE");
  call2.arg(&undefined).arg(call2.own(JIX_GettmpLong(3)));
  EXPECT_EQ(raised_code([&] { call2.fun(jix::fn_replicate); }), JIX_M_UNDEFVAR);
}

TEST(ArrayCreate, ReplicatePointerCountsReferences) {
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, nullptr, 0, MSG_LONGJMP);
  JIX_VPTR p = JIX_GettmpPtr(hv->hvid);  // the temporary holds one reference
  // Read after the temporary was made, so the baseline already includes its reference. The four
  // elements then have to add exactly four.
  int32_t before = hv->refcount;
  {
    Call call("REPLICATE");
    call.arg(p).arg(call.own(JIX_GettmpLong(4)));
    JIX_VPTR r = call.fun(jix::fn_replicate);
    EXPECT_EQ(elements<JIX_HVID>(r), std::vector<JIX_HVID>(4, hv->hvid));
    EXPECT_EQ(hv->refcount, before + 4);
  }
  // The Call has gone out of scope and released the array, which must give back all four
  // references. The temporary p was passed without own, so its reference is still held here and is
  // dropped by the line that follows.
  EXPECT_EQ(hv->refcount, before);
  JIX_Deltmp(p);
}

// ---- REPLICATE_INPLACE --------------------------------------------------------------------

Named grid_3x4() {
  JIX_VPTR t;
  JIX_MEMINT dims[2] = {3, 4};
  JIX_MakeTempArray(JIX_TYP_LONG, 2, dims, JIX_ARR_FILL_ZERO, &t);
  // The unnamed Named is built directly in the caller's variable and no copy is made. A copy would
  // be harmful, because Named has no copy constructor of its own and both objects would delete the
  // same array.
  return Named(t);
}

TEST(ArrayCreate, ReplicateInplaceFillsOneRow) {
  Named x = grid_3x4();
  Call call("REPLICATE_INPLACE");
  call.arg(&x).arg(call.own(JIX_GettmpLong(9))).arg(call.own(JIX_GettmpLong(1))).arg(call.own(long_vector({0, 2})));
  call.pro(jix::pro_replicate_inplace);
  auto v = elements<JIX_LONG>(&x);
  // The first subscript varies fastest, so element i sits at column i % 3 and row i / 3. D1 = 1
  // with Loc1 = {0, 2} runs along the first dimension at row 2, which covers elements 6, 7 and 8.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], (i / 3 == 2) ? 9 : 0) << i;
}

TEST(ArrayCreate, ReplicateInplaceWholeArrayAndRangeBlocks) {
  {
    Named x = grid_3x4();
    Call call("REPLICATE_INPLACE");
    call.arg(&x).arg(call.own(JIX_GettmpDouble(4.7)));  // converted to LONG
    call.pro(jix::pro_replicate_inplace);
    EXPECT_EQ(elements<JIX_LONG>(&x), std::vector<JIX_LONG>(12, 4));
  }
  Named x = grid_3x4();
  Call call("REPLICATE_INPLACE");
  // Column 1 (D1 = 2: along the second dimension) ... rows 0 and 2 of dim 1.
  call.arg(&x)
      .arg(call.own(JIX_GettmpLong(5)))
      .arg(call.own(JIX_GettmpLong(2)))
      .arg(call.own(long_vector({0, 0})))
      .arg(call.own(JIX_GettmpLong(1)))
      .arg(call.own(long_vector({0, 2})));
  call.pro(jix::pro_replicate_inplace);
  auto v = elements<JIX_LONG>(&x);
  // D1 = 2 runs through all four positions of the second dimension, and D2 = 1 with Range = {0, 2}
  // repeats that run at columns 0 and 2. Range supplies the position in D2, so eight of the twelve
  // elements become 5 and column 1 keeps its zeros.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i], (i % 3 == 0 || i % 3 == 2) ? 5 : 0) << i;
}

TEST(ArrayCreate, ReplicateInplaceChecksEveryPositionBeforeWriting) {
  struct Case {
    const char *what;
    std::vector<JIX_LONG> loc;
    JIX_LONG d1;
    JIX_LONG d2;
    // Left empty, it means that D2 and Range are not passed at all and the call has four
    // arguments.
    std::vector<JIX_LONG> range;
    int code;
  };
  // The target is 3 by 4, so dimension numbers run from 1 to 2, and subscripts in the second
  // dimension from 0 to 3. That makes 4 the first bad position, and five Range entries too many.
  // The rows {1, 4} and {0, -1} put a valid entry first on purpose: a routine that wrote as it
  // checked would already have changed the array when it met the bad one.
  const Case cases[] = {
      {"D1 zero", {0, 0}, 0, 0, {}, JIX_M_REPINPL_A3RANGE},
      {"D1 beyond", {0, 0}, 3, 0, {}, JIX_M_REPINPL_A3RANGE},
      {"Loc1 count", {0}, 1, 0, {}, JIX_M_REPINPL_A4DIM},
      {"Loc1 negative", {0, -1}, 1, 0, {}, JIX_M_REPINPL_A4RANGE},
      {"Loc1 beyond", {0, 4}, 1, 0, {}, JIX_M_REPINPL_A4RANGE},
      {"D2 beyond", {0, 0}, 1, 3, {0}, JIX_M_REPINPL_A5RANGE},
      {"Range too many", {0, 0}, 1, 2, {0, 1, 2, 3, 0}, JIX_M_REPINPL_A6TOOMANYELTS},
      {"Range entry beyond", {0, 0}, 1, 2, {1, 4}, JIX_M_NAMED_GENERIC},
      {"Range entry negative", {0, 0}, 1, 2, {0, -1}, JIX_M_NAMED_GENERIC},
      {"D2 equal to D1", {0, 0}, 1, 1, {0, 1}, JIX_M_NAMED_GENERIC},
  };
  for (const Case &c : cases) {
    Named x = grid_3x4();
    Named loc(long_vector(c.loc));
    Named d1(JIX_GettmpLong(c.d1));
    Named d2(JIX_GettmpLong(c.d2));
    // An empty vector cannot be made into an array, so rows without a Range build a one-element
    // one that is then never passed.
    Named range(long_vector(c.range.empty() ? std::vector<JIX_LONG>{0} : c.range));
    Call call("REPLICATE_INPLACE");
    call.arg(&x).arg(call.own(JIX_GettmpLong(9))).arg(&d1).arg(&loc);
    if (!c.range.empty()) call.arg(&d2).arg(&range);
    EXPECT_EQ(raised_code([&] { call.pro(jix::pro_replicate_inplace); }), c.code) << c.what;
    // After every refusal all twelve elements must still be 0.
    EXPECT_EQ(elements<JIX_LONG>(&x), std::vector<JIX_LONG>(12, 0)) << c.what;
  }
}

TEST(ArrayCreate, ReplicateInplaceArgumentRules) {
  Named x = grid_3x4();
  {
    Call call("REPLICATE_INPLACE");
    // D1 is given here without its Loc1. Three arguments form no complete request, and the count
    // alone is enough to refuse them.
    call.arg(&x).arg(call.own(JIX_GettmpLong(1))).arg(call.own(JIX_GettmpLong(1)));
    EXPECT_EQ(raised_code([&] { call.pro(jix::pro_replicate_inplace); }), JIX_M_WRGNUMARGS);
  }
  {
    Named two(long_vector({1, 2}));
    Call call("REPLICATE_INPLACE");
    call.arg(&x).arg(&two);
    // Value may be an array, but only one with a single element. The code differs from the
    // JIX_M_NOTSCALAR that REPLICATE raises for the same mistake.
    EXPECT_EQ(raised_code([&] { call.pro(jix::pro_replicate_inplace); }), JIX_M_NOT1ELT);
  }
}

TEST(ArrayCreate, ReplicateInplaceStringValueFromItsOwnElement) {
  JIX_VPTR t;
  auto *s = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, 1, JIX_ARR_FILL_ZERO, &t));
  JIX_StrStore(s, "keep");
  Named x(t);
  Call call("REPLICATE_INPLACE");
  // Source and destination are the same string. Releasing the old text before copying the new one
  // would destroy the value being stored, so the text has to survive being assigned to itself.
  call.arg(&x).arg(&x);  // Value is X's only element
  call.pro(jix::pro_replicate_inplace);
  EXPECT_EQ(jix::string_text(elements<JIX_STRING>(&x)[0]), "keep");
}

// ---- SIZE -----------------------------------------------------------------------------------

std::vector<JIX_LONG64> size_of(JIX_VPTR v, const char *keyword = nullptr) {
  Call call("SIZE");
  call.arg(v);
  if (keyword) call.kw(keyword, call.own(JIX_GettmpLong(1)));
  JIX_VPTR r = call.fun(jix::fn_size);
  JIX_VPTR c = JIX_VarTypeConvert(r, JIX_TYP_LONG64);
  auto out = elements<JIX_LONG64>(c);
  if (c != r) JIX_Deltmp(c);
  return out;
}

TEST(ArrayCreate, SizeKinds) {
  JIX_VARIABLE undefined{};
  // The plain result is the number of dimensions, the dimensions, the type code and the element
  // count. Scalars and undefined variables contribute no dimension entries, so they give just
  // three numbers.
  EXPECT_EQ(size_of(&undefined), (std::vector<JIX_LONG64>{0, 0, 0}));
  Named scalar(JIX_GettmpInt(4));
  EXPECT_EQ(size_of(&scalar), (std::vector<JIX_LONG64>{0, JIX_TYP_INT, 1}));
  JIX_VPTR t;
  JIX_MEMINT dims[2] = {3, 4};
  JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_ZERO, &t);
  Named f(t);
  // The two fours mean different things: the first is the second dimension, the other is the type
  // code of FLOAT.
  EXPECT_EQ(size_of(&f), (std::vector<JIX_LONG64>{2, 3, 4, 4, 12}));
  struct Case {
    const char *keyword;
    JIX_VPTR v;
    std::vector<JIX_LONG64> want;
  };
  // A scalar answers DIMENSIONS with a single 0 and not with an empty array. The file keywords
  // give 0 for an array that is not tied to a file.
  const Case cases[] = {
      {"DIMENSIONS", &f, {3, 4}},      {"DIMENSIONS", &scalar, {0}}, {"N_ELEMENTS", &f, {12}},
      {"N_ELEMENTS", &undefined, {0}}, {"N_DIMENSIONS", &f, {2}},    {"TYPE", &f, {JIX_TYP_FLOAT}},
      {"FILE_LUN", &f, {0}},           {"FILE_OFFSET", &f, {0}},
  };
  for (const Case &c : cases) EXPECT_EQ(size_of(c.v, c.keyword), c.want) << c.keyword;
}

TEST(ArrayCreate, SizeResultTypesAndNames) {
  Named b(JIX_GettmpByte(1));
  // The boolean flag is set by hand to show that TNAME goes by the type code alone and still
  // answers BYTE.
  b.var.flags |= JIX_VAR_BOOLEAN;
  Call call("SIZE");
  call.arg(&b).kw("TNAME", call.own(JIX_GettmpLong(1)));
  EXPECT_EQ(jix::string_text(call.fun(jix::fn_size)->value.str), "BYTE");
  Call l64("SIZE");
  l64.arg(&b).kw("L64", l64.own(JIX_GettmpLong(1)));
  EXPECT_EQ(l64.fun(jix::fn_size)->type, JIX_TYP_LONG64);
  Call plain("SIZE");
  plain.arg(&b);
  EXPECT_EQ(plain.fun(jix::fn_size)->type, JIX_TYP_LONG);
  // DIMENSIONS and TYPE each ask for a different form of result, so only one of them may be given.
  Call conflict("SIZE");
  conflict.arg(&b).kw("DIMENSIONS", conflict.own(JIX_GettmpLong(1))).kw("TYPE", conflict.own(JIX_GettmpLong(1)));
  EXPECT_EQ(raised_code([&] { conflict.fun(jix::fn_size); }), JIX_M_KEYWORD_CONFLICT);
}

TEST(ArrayCreate, SizeStructureRecord) {
  // The definition of the JIX_SIZE structure comes from the built-in structures, so they are set
  // up before SIZE is asked for a record.
  jix::builtin_structs_init();
  JIX_VPTR t;
  JIX_MEMINT dims[3] = {2, 5, 3};
  JIX_MakeTempArray(JIX_TYP_DOUBLE, 3, dims, JIX_ARR_FILL_ZERO, &t);
  Named d(t);
  Call call("SIZE");
  call.arg(&d).kw("STRUCTURE", call.own(JIX_GettmpLong(1)));
  JIX_VPTR r = call.fun(jix::fn_size);
  ASSERT_EQ(r->type, JIX_TYP_STRUCT);
  JIX_STRUCT_DEF *sdef = r->value.s.sdef;
  EXPECT_EQ(sdef, JIX_StructDefJIX_SIZE());
  UCHAR *data = r->value.arr->data;
  // The tag lookup gives a byte offset into the record, which is added to the start of its data.
  // An unknown tag raises an error under MSG_LONGJMP, so a misspelt name cannot quietly read from
  // the wrong place.
  auto at = [&](const char *tag) { return data + JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr); };
  EXPECT_EQ(jix::string_text(*reinterpret_cast<JIX_STRING *>(at("TYPE_NAME"))), "DOUBLE");
  EXPECT_EQ(reinterpret_cast<JIX_STRING *>(at("STRUCTURE_NAME"))->slen, 0);
  EXPECT_EQ(*reinterpret_cast<JIX_INT *>(at("TYPE")), JIX_TYP_DOUBLE);
  EXPECT_EQ(*reinterpret_cast<JIX_LONG *>(at("N_ELEMENTS")), 30);
  EXPECT_EQ(*reinterpret_cast<JIX_LONG *>(at("N_DIMENSIONS")), 3);
  auto *dim = reinterpret_cast<JIX_LONG *>(at("DIMENSIONS"));
  // The record has room for eight dimensions whatever the array has, and the unused entries are 0.
  EXPECT_EQ(std::vector<JIX_LONG>(dim, dim + 8), (std::vector<JIX_LONG>{2, 5, 3, 0, 0, 0, 0, 0}));
}

TEST(ArrayCreate, SizeResultOfBadKindIsInternalError) {
  // The first argument, 10, is not a kind the function knows. That is a mistake of the calling
  // code and not of the user, hence an internal error.
  EXPECT_EQ(raised_code([] { JIX_MakeSizeResult(10, 0, JIX_TYP_INT, 0, nullptr, ""); }), JIX_M_INTERR);
}

// ---- Range arrays ---------------------------------------------------------------------------

TEST(ArrayCreate, RangeArrays) {
  struct Case {
    JIX_VPTR start, end, incr;
    int type;
    std::vector<double> want;
  };
  std::vector<double> tenths;
  // The end value is included, so steps of 0.1 from 0 to 1 give 11 elements. The FLOAT row is the
  // delicate one: 0.1f is slightly more than 0.1, so ten exact steps go a hair past 1, and a count
  // made by plain truncation would lose the last element.
  for (int i = 0; i <= 10; ++i) tenths.push_back(i * 0.1);
  // Without an increment the step is 1 towards the end value, so 5 to 1 counts down. The result
  // takes the widest of the operand types, as in INT, INT, DOUBLE giving DOUBLE. An end that is
  // not hit exactly is not passed: 1, 5, 9 stops because 13 is beyond 10.
  const Case cases[] = {
      {JIX_GettmpInt(0), JIX_GettmpInt(3), nullptr, JIX_TYP_INT, {0, 1, 2, 3}},
      {JIX_GettmpLong(5), JIX_GettmpLong(1), nullptr, JIX_TYP_LONG, {5, 4, 3, 2, 1}},
      {JIX_GettmpInt(0), JIX_GettmpInt(1), JIX_GettmpDouble(0.1), JIX_TYP_DOUBLE, tenths},
      {JIX_GettmpInt(0), JIX_GettmpInt(1), JIX_GettmpFloat(0.1f), JIX_TYP_FLOAT, tenths},
      {JIX_GettmpInt(1), JIX_GettmpInt(10), JIX_GettmpInt(4), JIX_TYP_INT, {1, 5, 9}},
  };
  for (const Case &c : cases) {
    JIX_VPTR ops[3] = {c.start, c.end, c.incr};
    JIX_VPTR r = JIX_MakeRangeArray(c.incr ? 3 : 2, ops);
    EXPECT_EQ(r->type, c.type);
    JIX_VPTR d = JIX_VarTypeConvert(r, JIX_TYP_DOUBLE);
    auto got = elements<double>(d);
    ASSERT_EQ(got.size(), c.want.size()) << c.type;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6);
    // When the conversion returned r itself there is only one temporary, which the next line
    // deletes. The operands are released here as well, because no Call owns them.
    if (d != r) JIX_Deltmp(d);
    JIX_Deltmp(r);
    for (JIX_VPTR v : ops)
      if (v) JIX_Deltmp(v);
  }
}

TEST(ArrayCreate, RangeArrayErrorsAndNull) {
  Named zero(JIX_GettmpInt(0)), one(JIX_GettmpInt(1)), five(JIX_GettmpInt(5));
  JIX_VPTR stride0[3] = {&zero, &one, &zero};
  EXPECT_EQ(raised_code([&] { JIX_MakeRangeArray(3, stride0); }), JIX_M_ARRCRE_STRIDE);
  // The third entry is only filled in properly two lines below, once the -1 variable exists. Going
  // from 0 to 5 in steps of -1 never reaches the end, which is reported as a bad element count and
  // not as a bad stride.
  JIX_VPTR wrong_way[3] = {&zero, &five, &zero};
  Named minus(JIX_GettmpInt(-1));
  wrong_way[2] = &minus;
  EXPECT_EQ(raised_code([&] { JIX_MakeRangeArray(3, wrong_way); }), JIX_M_ARRCRE_NELEMENTS);
  EXPECT_EQ(raised_code([&] { JIX_MakeRangeArray(1, stride0); }), JIX_M_WRGNUMARGS);
  JIX_VARIABLE undefined{};
  JIX_VPTR undef_ops[2] = {&zero, &undefined};
  EXPECT_EQ(raised_code([&] { JIX_MakeRangeArray(2, undef_ops); }), JIX_M_UNDEFVAR);
  // A null operand is not an error, unlike the undefined one above: it makes the whole result
  // null. Both have type UNDEF, so only the JIX_VAR_NULL flag tells them apart.
  JIX_VPTR null = JIX_GettmpNULL();
  JIX_VPTR null_ops[2] = {&zero, null};
  JIX_VPTR r = JIX_MakeRangeArray(2, null_ops);
  EXPECT_EQ(r->type, JIX_TYP_UNDEF);
  EXPECT_TRUE(r->flags & JIX_VAR_NULL);
  JIX_Deltmp(r);
  JIX_Deltmp(null);
}

}  // namespace
