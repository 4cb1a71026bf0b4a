// Variable services: freeing values, truth values, shapes and indices, data
// and string access, type checks and TEMPORARY.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "jix_export.h"
#include "runtime/memory/memory.hpp"
#include "runtime/values/variable.hpp"
#include "support/call.hpp"

namespace {

using jixtest::raised_code;

// A temporary array of the given type and dimensions.
JIX_VPTR temp_array(int type, std::initializer_list<JIX_MEMINT> dims, JIX_MEMINT elt_len) {
  // The caller owns the result and ends it with JIX_Deltmp, or passes it to a call that releases
  // it. elt_len has to match the type, as nothing here derives one from the other.
  JIX_VPTR v = JIX_Gettmp();
  v->type = static_cast<UCHAR>(type);
  std::vector<JIX_MEMINT> d(dims);
  JIX_MakeArray(static_cast<int>(d.size()), d.data(), v, elt_len);
  return v;
}

// A named (not temporary) array variable, freed when it goes: messages can
// name it.
class NamedArray {
 public:
  NamedArray(int type, std::initializer_list<JIX_MEMINT> dims, JIX_MEMINT elt_len) {
    v_.type = static_cast<UCHAR>(type);
    std::vector<JIX_MEMINT> d(dims);
    JIX_MakeArray(static_cast<int>(d.size()), d.data(), &v_, elt_len);
  }
  ~NamedArray() { JIX_Delvar(&v_); }
  // A copy would hold the same array block, and both destructors would then free it.
  NamedArray(const NamedArray &) = delete;
  NamedArray &operator=(const NamedArray &) = delete;
  JIX_VPTR get() { return &v_; }
  // The cast is not checked: T must have the element size that was given to the constructor.
  template <class T> T *data() { return reinterpret_cast<T *>(v_.value.arr->data); }

 private:
  JIX_VARIABLE v_{};
};

JIX_VPTR string_array(std::initializer_list<const char *> texts) {
  JIX_VPTR v = temp_array(JIX_TYP_STRING, {static_cast<JIX_MEMINT>(texts.size())}, sizeof(JIX_STRING));
  auto *s = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
  // Each text is stored in its own descriptor, in list order. Releasing the array therefore has to
  // release the texts too, which the callers leave to JIX_Deltmp.
  for (const char *t : texts) JIX_StrStore(s++, t);
  return v;
}

TEST(Variable, IsTrueByTypeAndKind) {
  struct Case {
    JIX_VARIABLE v;
    int kind;
    int expected;
  };
  const float nan = std::nanf("");
  // With kind 0 an integer is true when its lowest bit is set, so 2 is false and -1 is true;
  // JIX_VAR_ISTRUE_INT asks for non-zero instead. 1 << 40 has its low 32 bits clear, so a test on
  // a shortened value would wrongly call it false. The other types do not use the low bit: 0.5 and
  // NaN are true, and a complex number is true if just its imaginary part is non-zero.
  const Case cases[] = {
      {jixtest::scalar(JIX_TYP_LONG, JIX_LONG{2}), 0, 0},  // even: false
      {jixtest::scalar(JIX_TYP_LONG, JIX_LONG{2}), JIX_VAR_ISTRUE_INT, 1},
      {jixtest::scalar(JIX_TYP_LONG, JIX_LONG{3}), 0, 1},
      {jixtest::scalar(JIX_TYP_BYTE, UCHAR{0}), JIX_VAR_ISTRUE_INT, 0},
      {jixtest::scalar(JIX_TYP_ULONG64, JIX_ULONG64{1} << 40), 0, 0},
      {jixtest::scalar(JIX_TYP_ULONG64, JIX_ULONG64{1} << 40), JIX_VAR_ISTRUE_INT, 1},
      {jixtest::scalar(JIX_TYP_INT, JIX_INT{-1}), 0, 1},
      {jixtest::scalar(JIX_TYP_FLOAT, nan), 0, 1},
      {jixtest::scalar(JIX_TYP_FLOAT, 0.0f), 0, 0},
      {jixtest::scalar(JIX_TYP_DOUBLE, 0.5), 0, 1},
      {jixtest::scalar(JIX_TYP_COMPLEX, JIX_COMPLEX{0.0f, 2.0f}), 0, 1},
      {jixtest::scalar(JIX_TYP_DCOMPLEX, JIX_DCOMPLEX{0.0, 0.0}), 0, 0},
      {jixtest::string_scalar("x"), 0, 1},
      {jixtest::string_scalar(""), 0, 0},
      {jixtest::scalar(JIX_TYP_PTR, JIX_HVID{5}), 0, 1},
      {jixtest::scalar(JIX_TYP_PTR, JIX_HVID{0}), 0, 0},
      {jixtest::scalar(JIX_TYP_OBJREF, JIX_HVID{0}), 0, 0},
      {JIX_VARIABLE{}, 0, 0},  // undefined
  };
  for (const Case &c : cases) {
    // The table is const while the routine takes a pointer to a modifiable variable, hence the
    // copy.
    JIX_VARIABLE v = c.v;
    EXPECT_EQ(JIX_VarIsTrue(&v, c.kind), c.expected) << "type " << int(v.type) << " kind " << c.kind;
  }
  JIX_VARIABLE null_value{};
  // The null value and an undefined variable share the same type, and only this flag tells them
  // apart. With JIX_VAR_ISTRUE_UNDEF_ERR the null value is simply false, while the undefined one
  // raises.
  null_value.flags = JIX_VAR_NULL;
  EXPECT_EQ(JIX_VarIsTrue(&null_value, JIX_VAR_ISTRUE_UNDEF_ERR), 0);
  JIX_VARIABLE undefined{};
  EXPECT_EQ(raised_code([&] { JIX_VarIsTrue(&undefined, JIX_VAR_ISTRUE_UNDEF_ERR); }), JIX_M_UNDEFVAR);
}

TEST(Variable, IsTrueOfArraysByOption) {
  NamedArray one_var(JIX_TYP_LONG, {1}, 4), three_var(JIX_TYP_LONG, {3}, 4);
  JIX_VPTR one = one_var.get(), three = three_var.get();
  // The contents are chosen against the expected answers: the array holding 1 must still be false
  // under ARR_FALSE, and the array of zeros true under ARR_TRUE. That shows those options ignore
  // the data, while ARR_1ELT does look at the element.
  one_var.data<JIX_LONG>()[0] = 1;
  std::memset(three_var.data<JIX_LONG>(), 0, 12);
  EXPECT_EQ(raised_code([&] { JIX_VarIsTrue(one, JIX_VAR_ISTRUE_ARR_ERROR); }), JIX_M_NOTSCALAR);
  EXPECT_EQ(JIX_VarIsTrue(three, JIX_VAR_ISTRUE_ARR_TRUE), 1);
  EXPECT_EQ(JIX_VarIsTrue(one, JIX_VAR_ISTRUE_ARR_FALSE), 0);
  EXPECT_EQ(JIX_VarIsTrue(one, JIX_VAR_ISTRUE_ARR_1ELT), 1);
  EXPECT_EQ(raised_code([&] { JIX_VarIsTrue(three, JIX_VAR_ISTRUE_ARR_1ELT); }), JIX_M_NOT1ELT);
  EXPECT_EQ(JIX_VarIsTrue(three, JIX_VAR_ISTRUE_ARR_1ELT_ELSE_TRUE), 1);  // zeros, but three of them
  // An option value outside the known ones is an internal error once the variable is an array; it
  // does not fall back to a default.
  EXPECT_EQ(raised_code([&] { JIX_VarIsTrue(one, 9); }), JIX_M_INTERR);
}

TEST(Variable, ArrayIndicesFrom1D) {
  // The first dimension varies fastest, so an index is s0 + 2 * s1 + 6 * s2. Index 7 is 1 + 0 + 6,
  // giving subscripts 1, 0, 1, and 11 is 1 + 4 + 6, giving 1, 2, 1. With twelve elements, 11 is
  // the last valid index; 12 and -1 return 0 and raise nothing.
  JIX_VPTR v = temp_array(JIX_TYP_BYTE, {2, 3, 2}, 1);
  JIX_MEMINT subs[JIX_MAX_ARRAY_DIM];
  int n_dim = -1;
  ASSERT_EQ(JIX_VarArrayIndicesFrom1D(v, 7, &n_dim, subs), 1);
  EXPECT_EQ(n_dim, 3);
  EXPECT_EQ(subs[0], 1);
  EXPECT_EQ(subs[1], 0);
  EXPECT_EQ(subs[2], 1);
  ASSERT_EQ(JIX_VarArrayIndicesFrom1D(v, 11, &n_dim, subs), 1);
  EXPECT_EQ((std::vector<JIX_MEMINT>{subs[0], subs[1], subs[2]}), (std::vector<JIX_MEMINT>{1, 2, 1}));
  EXPECT_EQ(JIX_VarArrayIndicesFrom1D(v, 12, &n_dim, subs), 0);
  EXPECT_EQ(JIX_VarArrayIndicesFrom1D(v, -1, &n_dim, subs), 0);
  JIX_VARIABLE scalar = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{4});
  // A scalar accepts index 0 but reports no dimensions, so a caller must go by n_dim before
  // reading subs.
  ASSERT_EQ(JIX_VarArrayIndicesFrom1D(&scalar, 0, &n_dim, subs), 1);
  EXPECT_EQ(n_dim, 0);
  JIX_Deltmp(v);
}

TEST(Variable, GetIdentChecksTheString) {
  JIX_VARIABLE name = jixtest::string_scalar("my_Name");
  // The name is stored in upper case, and a second argument of 0 lets an unknown name be added.
  // This call has to come first: the next one passes an error code, which demands that the name is
  // known already, and must find the same identifier.
  JIX_IDENT *id = JIX_VarGetIdent(&name, 0);
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id->name, "MY_NAME");
  EXPECT_EQ(JIX_VarGetIdent(&name, JIX_M_NOSUCHVAR), id);  // known now: found by look-up

  JIX_VARIABLE empty = jixtest::string_scalar("");
  EXPECT_EQ(raised_code([&] { JIX_VarGetIdent(&empty, 0); }), JIX_M_NULLSTR);
  // The limit is 1000 characters, tested on both sides: 1000 are accepted and 1001 raise.
  std::string longest(1000, 'a'), too_long(1001, 'a');
  JIX_VARIABLE ok = jixtest::string_scalar(longest.c_str());
  EXPECT_NE(JIX_VarGetIdent(&ok, 0), nullptr);
  JIX_VARIABLE bad = jixtest::string_scalar(too_long.c_str());
  EXPECT_EQ(raised_code([&] { JIX_VarGetIdent(&bad, 0); }), JIX_M_STRING_TOO_LONG);
  JIX_VARIABLE unknown = jixtest::string_scalar("never_interned_before");
  EXPECT_EQ(raised_code([&] { JIX_VarGetIdent(&unknown, JIX_M_NOSUCHVAR); }), JIX_M_NOSUCHVAR);
  JIX_VARIABLE number = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{1});
  EXPECT_EQ(raised_code([&] { JIX_VarGetIdent(&number, 0); }), JIX_M_REQSTR);
  // The type is right here, so it is the element count of two that causes the refusal.
  NamedArray two(JIX_TYP_STRING, {2}, sizeof(JIX_STRING));
  EXPECT_EQ(raised_code([&] { JIX_VarGetIdent(two.get(), 0); }), JIX_M_NOT1ELT);
}

TEST(Variable, GetStringAndData) {
  // An array of one string is accepted wherever these routines want a single string.
  JIX_VPTR one = string_array({"abc"});
  EXPECT_STREQ(JIX_VarGetString(one), "abc");
  JIX_VARIABLE empty = jixtest::string_scalar("");
  EXPECT_STREQ(JIX_VarGetString(&empty), "");
  JIX_MEMINT n = 0;
  char *data = nullptr;
  // The returned pointer leads into the variable's own storage and the count is in elements, not
  // bytes. It must not be used once the variable has been released.
  JIX_VarGetData(one, &n, &data, 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(data, reinterpret_cast<char *>(one->value.arr->data));
  JIX_VARIABLE scalar = jixtest::scalar(JIX_TYP_DOUBLE, 2.0);
  JIX_VarGetData(&scalar, &n, &data, 1);
  EXPECT_EQ(n, 1);
  // For a scalar the data is the value field inside the variable itself, so the pointer lives only
  // as long as that variable.
  EXPECT_EQ(data, reinterpret_cast<char *>(&scalar.value));
  JIX_VARIABLE undefined{};
  EXPECT_EQ(raised_code([&] { JIX_VarGetData(&undefined, &n, &data, 0); }), JIX_M_UNDEFVAR);
  JIX_VARIABLE ptr = jixtest::scalar(JIX_TYP_PTR, JIX_HVID{0});
  EXPECT_EQ(raised_code([&] { JIX_VarGetData(&ptr, &n, &data, 1); }), JIX_M_NOPTR);
  JIX_Deltmp(one);
}

TEST(Variable, MemorySize) {
  JIX_VPTR strings = string_array({"a", "", "bc"});
  // Three descriptors of 16 bytes make 48. "a" and "bc" add their length plus a terminator, 2 and
  // 3, and the empty string adds nothing.
  EXPECT_EQ(JIX_VarMemorySize(strings), 48 + 2 + 3);
  JIX_VARIABLE s = jixtest::string_scalar("abc");
  EXPECT_EQ(JIX_VarMemorySize(&s), 16 + 4);
  // The longest text a descriptor holds, and its terminator, count in full.
  s.value.str.slen = INT32_MAX;
  // The sum starts with a JIX_MEMINT so that it is done in 64 bits, as INT32_MAX + 1 would
  // overflow an int. The size comes from slen alone; the text behind it is still "abc" and must
  // not be walked.
  EXPECT_EQ(JIX_VarMemorySize(&s), JIX_MEMINT{16} + INT32_MAX + 1);
  JIX_VPTR longs = temp_array(JIX_TYP_LONG, {10, 3}, 4);
  // 10 * 3 elements of 4 bytes: only the data is counted, not the array's descriptor.
  EXPECT_EQ(JIX_VarMemorySize(longs), 120);
  JIX_VARIABLE d = jixtest::scalar(JIX_TYP_DOUBLE, 1.0);
  EXPECT_EQ(JIX_VarMemorySize(&d), 8);
  JIX_VARIABLE file{};
  file.type = JIX_TYP_LONG;
  file.flags = JIX_VAR_FILE;
  // A file variable has no data in memory, so its size is 0 although its type is LONG.
  EXPECT_EQ(JIX_VarMemorySize(&file), 0);
  JIX_Deltmp(strings);
  JIX_Deltmp(longs);
}

TEST(Variable, DelvarReleasesEverythingItOwns) {
  // This count is compared again at the end, so everything allocated in between, the array block
  // and each text, has to be freed by the two JIX_Delvar calls.
  const JIX_MEMINT before = jix::mem_stats().current;
  JIX_VARIABLE named{};  // a named variable owning an array of strings
  named.type = JIX_TYP_STRING;
  // A non-zero value is needed here so that the check after JIX_Delvar can show it being reset.
  named.flags2 = 3;
  JIX_MEMINT dim = 3;
  JIX_ARRAY *a = JIX_MakeArray(1, &dim, &named, sizeof(JIX_STRING));
  auto *s = reinterpret_cast<JIX_STRING *>(a->data);
  // The third element gets no text, so freeing the array also has to cope with a descriptor that
  // owns nothing.
  JIX_StrStore(&s[0], "one");
  JIX_StrStore(&s[1], "two");
  JIX_VARIABLE text = jixtest::string_scalar("");
  JIX_StrStore(&text.value.str, "scalar text");
  // The flag marks the text as the variable's own. JIX_Delvar goes by it when deciding whether
  // there is something to free.
  text.flags = JIX_VAR_DYNAMIC;
  EXPECT_GT(jix::mem_stats().current, before);
  JIX_Delvar(&named);
  JIX_Delvar(&text);
  EXPECT_EQ(named.type, JIX_TYP_UNDEF);
  EXPECT_EQ(named.flags, 0);
  EXPECT_EQ(named.flags2, 0);
  EXPECT_EQ(jix::mem_stats().current, before);
}

TEST(Variable, CorruptedGuardIsDetectedWhenFreed) {
  struct Case {
    const char *what;
    bool trailing;
  };
  for (Case c : {Case{"header guard", false}, Case{"trailing guard", true}}) {
    JIX_VPTR v = temp_array(JIX_TYP_BYTE, {5}, 1);
    JIX_ARRAY *a = v->value.arr;
    // Flipping bits changes a guard whatever its value is, so the test does not depend on the
    // constant used for it.
    if (c.trailing)
      a->data[8] ^= 0xFF;  // 5 bytes of data, rounded up to 8: the guard follows
    else
      a->guard ^= 1;
    JIX_ERRSTATE es;
    // The state is zeroed so that a code left in it can only come from the call.
    std::memset(&es, 0, sizeof es);
    // With MSG_SUPPRESS the failure is told by the result 0 and the code in es, and nothing
    // unwinds. The variable is undefined afterwards all the same, so a damaged block is not kept
    // for a second attempt.
    EXPECT_EQ(JIX_DelvarErrstate(v, MSG_SUPPRESS, &es), 0) << c.what;
    EXPECT_EQ(es.global_code, JIX_M_ARRDSCBAD) << c.what;
    EXPECT_NE(std::string(es.msg).find("Array has a corrupted descriptor: "), std::string::npos) << es.msg;
    EXPECT_EQ(v->type, JIX_TYP_UNDEF);
  }
  JIX_VPTR v = temp_array(JIX_TYP_BYTE, {5}, 1);
  v->value.arr->guard = 0;
  // The plain form raises instead. The variable is already undefined when the error arrives, so a
  // caller that catches it cannot release the same block again.
  EXPECT_EQ(raised_code([&] { JIX_Delvar(v); }), JIX_M_ARRDSCBAD);
  EXPECT_EQ(v->type, JIX_TYP_UNDEF);
}

TEST(Variable, EnsureSimpleAndAllowed) {
  struct Case {
    int type;
    UCHAR flags;
    int code;  // 0: simple
  };
  for (Case c : {Case{JIX_TYP_LONG, 0, 0}, Case{JIX_TYP_UNDEF, 0, 0}, Case{JIX_TYP_PTR, 0, JIX_M_NOPTR},
                 Case{JIX_TYP_OBJREF, 0, JIX_M_NOOBJREF}, Case{JIX_TYP_LONG, JIX_VAR_FILE, JIX_M_NOFILE}}) {
    JIX_VARIABLE v{};
    v.type = static_cast<UCHAR>(c.type);
    v.flags = c.flags;
    JIX_ERRSTATE es;
    std::memset(&es, 0, sizeof es);
    // Success is 1 and failure 0, so the result is compared with the truth of "no code expected".
    // An undefined variable counts as simple, although other routines refuse it.
    EXPECT_EQ(JIX_VarEnsureSimpleErrstate(&v, MSG_SUPPRESS, &es), c.code == 0) << c.type;
    EXPECT_EQ(es.global_code, c.code) << c.type;
    // raised_code gives 0 when nothing was raised, which is why 0 in the table can stand for the
    // simple cases.
    EXPECT_EQ(raised_code([&] { JIX_VarEnsureSimple(&v); }), c.code) << c.type;
  }
  // The last applicable message unwinds.
  JIX_VARIABLE f = jixtest::scalar(JIX_TYP_FLOAT, 1.0f);
  // The mask has one bit for each type code and names the types to refuse, not those to accept. A
  // FLOAT therefore raises with this mask and passes with one that holds only LONG.
  constexpr int kFloats = (1 << JIX_TYP_FLOAT) | (1 << JIX_TYP_DOUBLE);
  EXPECT_EQ(raised_code([&] { JIX_VarEnsureAllowed(&f, kFloats, 0, 0, 0); }), JIX_M_NOFLOAT);
  EXPECT_EQ(raised_code([&] { JIX_VarEnsureAllowed(&f, 1 << JIX_TYP_LONG, 0, 1, 1); }), 0);
}

TEST(Variable, ContainsType) {
  JIX_VARIABLE s = jixtest::string_scalar("x");
  int type = -1;
  EXPECT_TRUE(JIX_VarContainsType(&s, 1 << JIX_TYP_STRING, &type));
  EXPECT_EQ(type, JIX_TYP_STRING);
  EXPECT_FALSE(JIX_VarContainsType(&s, 1 << JIX_TYP_LONG, nullptr));
  JIX_VARIABLE bad{};
  bad.type = 16;
  // Type 16 is no valid type code. Even a mask with all bits set must not match it, and the null
  // pointer shows that the found type need not be asked for.
  EXPECT_EQ(JIX_VarContainsType(&bad, -1, nullptr), 0);  // reported, not raised
}

TEST(Variable, TemporaryMovesTheValue) {
  // A temporary argument comes back unchanged.
  JIX_VPTR t = JIX_GettmpLong(5);
  JIX_VPTR argv[1] = {t};
  EXPECT_EQ(jix::fn_temporary(1, argv, nullptr), t);

  // An undefined variable becomes the null value and is returned itself.
  JIX_VARIABLE undefined{};
  argv[0] = &undefined;
  // There is no value to move, so no temporary is made: the argument itself comes back, now
  // carrying the null flag.
  EXPECT_EQ(jix::fn_temporary(1, argv, nullptr), &undefined);
  EXPECT_EQ(undefined.flags, JIX_VAR_NULL);

  // A defined variable hands its value over and keeps only READONLY.
  JIX_VARIABLE named{};
  named.type = JIX_TYP_LONG;
  // READONLY is set before the array is made, so the test also relies on JIX_MakeArray adding its
  // own flags and leaving this one in place.
  named.flags = JIX_VAR_READONLY;
  JIX_MEMINT dim = 4;
  JIX_MakeArray(1, &dim, &named, 4);
  JIX_ARRAY *block = named.value.arr;
  argv[0] = &named;
  JIX_VPTR moved = jix::fn_temporary(1, argv, nullptr);
  EXPECT_NE(moved, &named);
  // The same block shows that the data changed owner and was not copied.
  EXPECT_EQ(moved->value.arr, block);
  EXPECT_EQ(moved->type, JIX_TYP_LONG);
  // READONLY belongs to the variable and not to the value, so it must not travel with the result.
  // A named variable without it would also become writable by passing through TEMPORARY.
  EXPECT_EQ(moved->flags, JIX_VAR_TEMP | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC);
  EXPECT_EQ(named.type, JIX_TYP_UNDEF);
  EXPECT_EQ(named.flags, JIX_VAR_READONLY);
  // The array now belongs to the temporary alone, so this frees it, and named needs no JIX_Delvar.
  JIX_Deltmp(moved);
  JIX_Deltmp(t);

  JIX_VARIABLE file{};
  file.type = JIX_TYP_BYTE;
  file.flags = JIX_VAR_FILE;
  argv[0] = &file;
  EXPECT_EQ(raised_code([&] { jix::fn_temporary(1, argv, nullptr); }), JIX_M_NOFILE);
}

TEST(Variable, TypeConvertToTheSameTypeReturnsTheVariable) {
  JIX_VARIABLE l = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{9});
  // The result may be the argument itself, so a caller has to compare the two before it releases
  // the result as a temporary.
  EXPECT_EQ(JIX_VarTypeConvert(&l, JIX_TYP_LONG), &l);
  EXPECT_EQ(JIX_VarTypeConvertNoCheck(&l, JIX_TYP_LONG), &l);
  JIX_VARIABLE undefined{};
  EXPECT_EQ(raised_code([&] { JIX_VarTypeConvert(&undefined, JIX_TYP_LONG); }), JIX_M_UNDEFVAR);
  JIX_ERRSTATE es;
  std::memset(&es, 0, sizeof es);
  // The same refusal in its quiet form: a null result and the code in es.
  EXPECT_EQ(JIX_VarTypeConvertErrstate(&undefined, JIX_TYP_LONG, MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(es.global_code, JIX_M_UNDEFVAR);
  // Without the check an undefined variable is handed back as it is, still undefined although
  // DOUBLE was asked for. The caller has to rule that case out beforehand.
  EXPECT_EQ(JIX_VarTypeConvertNoCheck(&undefined, JIX_TYP_DOUBLE), &undefined);
}

TEST(Variable, ScalarToArrayAndSameShape) {
  JIX_VARIABLE s{};
  s.type = JIX_TYP_STRING;
  s.flags = JIX_VAR_DYNAMIC;
  JIX_StrStore(&s.value.str, "text");
  // The scalar stays untouched and a new variable holds the one-element array. Its text is
  // duplicated, so the two can be released separately, as happens at the end.
  JIX_VPTR v = JIX_VarScalarToArray(&s, 0);
  ASSERT_NE(v, &s);
  ASSERT_TRUE(v->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(v->value.arr->n_elts, 1);
  auto *elt = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
  EXPECT_NE(elt->s, s.value.str.s);  // its own copy of the text
  EXPECT_STREQ(elt->s, "text");
  // A value that is already an array is returned as it is, so the result may or may not be a new
  // variable.
  EXPECT_EQ(JIX_VarScalarToArray(v, 0), v);

  NamedArray a_var(JIX_TYP_BYTE, {2, 3}, 1), b_var(JIX_TYP_FLOAT, {2, 3}, 4), c_var(JIX_TYP_BYTE, {3, 2}, 1);
  JIX_VPTR a = a_var.get(), b = b_var.get(), c = c_var.get();
  // Shape is about dimensions only, so BYTE and FLOAT arrays of 2 by 3 agree. The 2 by 3 and 3 by
  // 2 arrays both have six elements and still differ.
  EXPECT_EQ(JIX_VarSameShape(a, b, "b", 0), 1);
  EXPECT_EQ(JIX_VarSameShape(a, c, "c", 0), 0);
  EXPECT_EQ(JIX_VarSameShape(a, &s, "s", 0), 0);
  JIX_VARIABLE x = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{1});
  // Two scalars have the same shape whatever their types, here a LONG and a string.
  EXPECT_EQ(JIX_VarSameShape(&x, &s, "s", 0), 1);
  // The last argument turns the result 0 into an error.
  EXPECT_EQ(raised_code([&] { JIX_VarSameShape(a, c, "c", 1); }), JIX_M_CONF_STRUCT);
  JIX_Deltmp(v);
  JIX_Delvar(&s);
}

}  // namespace
