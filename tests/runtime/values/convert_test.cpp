// The conversion routines of the language, called as the interpreter calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/convert.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// A named BYTE vector (messages can name it), freed when it goes.
class Bytes {
 public:
  explicit Bytes(std::vector<UCHAR> values) {
    JIX_MEMINT n = static_cast<JIX_MEMINT>(values.size());
    JIX_MakeArray(1, &n, &v_, 1);
    v_.type = JIX_TYP_BYTE;
    std::memcpy(v_.value.arr->data, values.data(), values.size());
  }
  ~Bytes() { JIX_Delvar(&v_); }
  JIX_VPTR get() { return &v_; }

 private:
  JIX_VARIABLE v_{};
};

template <class T> T first(JIX_VPTR v) {
  T x;
  std::memcpy(&x, (v->flags & JIX_VAR_ARRAY) ? static_cast<void *>(v->value.arr->data) : &v->value, sizeof x);
  return x;
}

// The text pointer is read only when slen is non-zero, so an empty descriptor gives "" whatever
// its pointer holds.
std::string text(JIX_VPTR v) { return v->value.str.slen ? std::string(v->value.str.s, v->value.str.slen) : ""; }

TEST(ConvertRoutines, SameTypeReturnsTheArgumentButBooleanBytesAreCopied) {
  JIX_VARIABLE five = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{5});
  Call call("LONG");
  // The comparison is of addresses: a value that already has the wanted type comes back as the
  // caller's own variable, with no new one made.
  EXPECT_EQ(call.arg(&five).fun(jix::fn_long), &five);
  JIX_VARIABLE flag = jixtest::scalar(JIX_TYP_BYTE, UCHAR{1});
  // The boolean mark has to be gone from the result, and clearing it in place would change the
  // caller's variable. This is why BYTE of a BYTE must give a separate variable here.
  flag.flags = JIX_VAR_BOOLEAN;
  Call byte("BYTE");
  JIX_VPTR r = byte.arg(&flag).fun(jix::fn_byte);
  EXPECT_NE(r, &flag);
  EXPECT_EQ(r->flags & JIX_VAR_BOOLEAN, 0);
  EXPECT_EQ(r->value.c, 1);
}

TEST(ConvertRoutines, OffsetFormReinterpretsBytesAndChecksTheRange) {
  // Read with the low byte first, the eight bytes are two LONGs, 1 and 2. Offset 4 covers bytes 4
  // to 7 and so gives 2.
  Bytes bytes({1, 0, 0, 0, 2, 0, 0, 0});
  {
    Call call("LONG");
    JIX_VPTR r = call.arg(bytes.get()).arg(call.own(JIX_GettmpLong(4))).fun(jix::fn_long);
    EXPECT_EQ(r->type, JIX_TYP_LONG);
    EXPECT_EQ(r->value.l, 2);
  }
  {
    Call call("LONG");
    // An argument after the offset is a dimension and makes the result an array. Two LONGs from
    // offset 0 use all eight bytes, the largest request that still fits.
    JIX_VPTR r =
        call.arg(bytes.get()).arg(call.own(JIX_GettmpLong(0))).arg(call.own(JIX_GettmpLong(2))).fun(jix::fn_long);
    ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
    EXPECT_EQ(r->value.arr->n_elts, 2);
    EXPECT_EQ(reinterpret_cast<JIX_LONG *>(r->value.arr->data)[1], 2);
  }
  // Past the end, negative, and an offset so large that offset + size wraps.
  for (JIX_LONG64 offset : {JIX_LONG64{6}, JIX_LONG64{-1}, JIX_LONG64{0x7FFFFFFFFFFFFFFE}}) {
    // A LONG needs four bytes, so offset 6 would end at 10 in a source of 8. For the largest
    // offset, adding 4 overflows a signed 64-bit integer, so a plain test of offset + size against
    // the length could let it through.
    Call call("LONG");
    call.arg(bytes.get()).arg(call.own(JIX_GettmpLong64(offset)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_long); }), JIX_M_BADARROFF) << offset;
  }
  {
    Call call("LONG");
    // Offset 4 is valid for one LONG, as above, but two of them need bytes 4 to 11. The check has
    // to use the size of the whole result, not of one element.
    call.arg(bytes.get()).arg(call.own(JIX_GettmpLong(4))).arg(call.own(JIX_GettmpLong(2)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_long); }), JIX_M_BADARROFF);
  }
  // A scalar can be the source as well. 258 is 1 * 256 + 2, so its lowest byte is 2 and the next
  // one 1.
  JIX_VARIABLE scalar = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{258});
  Call call("BYTE");
  JIX_VPTR r = call.arg(&scalar).arg(call.own(JIX_GettmpLong(0))).arg(call.own(JIX_GettmpLong(2))).fun(jix::fn_byte);
  EXPECT_EQ(r->value.arr->data[0], 2);
  EXPECT_EQ(r->value.arr->data[1], 1);
}

TEST(ConvertRoutines, ByteOfStringsGivesCharacterCodes) {
  JIX_VARIABLE abc = jixtest::string_scalar("abc");
  Call call("BYTE");
  JIX_VPTR r = call.arg(&abc).fun(jix::fn_byte);
  ASSERT_EQ(r->value.arr->n_elts, 3);
  EXPECT_EQ(std::memcmp(r->value.arr->data, "abc", 3), 0);
  // An empty string still gives one element, a zero byte, since the result cannot be an array
  // without elements.
  JIX_VARIABLE empty = jixtest::string_scalar("");
  Call call2("BYTE");
  JIX_VPTR e = call2.arg(&empty).fun(jix::fn_byte);
  EXPECT_EQ(e->value.arr->n_elts, 1);
  EXPECT_EQ(e->value.arr->data[0], 0);
  // The longest text sets the first dimension and the number of strings the second, giving 3 by 2.
  // "ab" is one short and is filled up with a zero, so "cde" starts at byte 3.
  auto texts = jixtest::strings({"ab", "cde"});
  jixtest::ArrayValue arr(JIX_TYP_STRING, texts.data(), 2, sizeof(JIX_STRING));
  Call call3("BYTE");
  JIX_VPTR m = call3.arg(arr.var()).fun(jix::fn_byte);
  ASSERT_EQ(m->value.arr->n_dim, 2);
  EXPECT_EQ(m->value.arr->dim[0], 3);
  EXPECT_EQ(m->value.arr->dim[1], 2);
  const UCHAR expect[] = {97, 98, 0, 99, 100, 101};
  EXPECT_EQ(std::memcmp(m->value.arr->data, expect, 6), 0);
}

TEST(ConvertRoutines, StringOfBytesStopsAtTheFirstZero) {
  // 72 and 105 are "H" and "i". The zero ends the text, so the 33 after it must not appear in the
  // result.
  Bytes hi({72, 105, 0, 33});
  Call call("STRING");
  EXPECT_EQ(text(call.arg(hi.get()).fun(JIX_CvtString)), "Hi");
  JIX_VARIABLE a = jixtest::scalar(JIX_TYP_BYTE, UCHAR{65});
  Call call2("STRING");
  EXPECT_EQ(text(call2.arg(&a).fun(JIX_CvtString)), "A");
  // Only BYTE values are taken as character codes. An INT is formatted as a number, here
  // right-aligned in eight columns: seven blanks and the digit.
  JIX_VARIABLE five = jixtest::scalar(JIX_TYP_INT, JIX_INT{5});
  Call call3("STRING");
  EXPECT_EQ(text(call3.arg(&five).fun(JIX_CvtString)), "       5");
}

TEST(ConvertRoutines, FixChoosesItsTypeAndStringRules) {
  JIX_VARIABLE x = jixtest::scalar(JIX_TYP_DOUBLE, -3.7);
  // Neither 0 nor 99 selects another type, so both fall back to INT. The fraction is cut towards
  // zero: -3.7 gives -3, where rounding down would give -4.
  for (JIX_LONG type : {0, 99}) {
    Call call("FIX");
    JIX_VPTR r = call.arg(&x).kw("TYPE", call.own(JIX_GettmpLong(type))).fun(jix::fn_fix);
    EXPECT_EQ(r->type, JIX_TYP_INT);
    EXPECT_EQ(r->value.i, -3);
  }
  JIX_VARIABLE twelve = jixtest::string_scalar("12");
  {
    Call call("FIX");
    // For a string, TYPE 1 follows the rule of BYTE and returns the character codes, so element 1
    // is the code of '2' and not a number read from the text.
    JIX_VPTR r = call.arg(&twelve).kw("TYPE", call.own(JIX_GettmpLong(1))).fun(jix::fn_fix);
    ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
    EXPECT_EQ(r->value.arr->data[1], '2');
  }
  {
    Call call("FIX");
    // PRINT changes the string rule: the text is read as a number, and the result is one byte
    // holding 12 instead of two character codes.
    JIX_VPTR r = call.arg(&twelve)
                     .kw("TYPE", call.own(JIX_GettmpLong(1)))
                     .kw("PRINT", call.own(JIX_GettmpLong(1)))
                     .fun(jix::fn_fix);
    EXPECT_EQ(r->value.c, 12);
  }
  {
    Call call("FIX");
    // A string source with TYPE 1 takes no second positional argument, so the offset is refused as
    // a wrong argument count and not as a bad offset.
    call.arg(&twelve).arg(call.own(JIX_GettmpLong(0))).kw("TYPE", call.own(JIX_GettmpLong(1)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_fix); }), JIX_M_WRGNUMARGS);
  }
  {
    Call call("FIX");
    // The source is a DOUBLE here, so it is the requested type together with the offset that is
    // refused, not the argument.
    call.arg(&x).arg(call.own(JIX_GettmpLong(0))).kw("TYPE", call.own(JIX_GettmpLong(7)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_fix); }), JIX_M_FIX_STRNOOFFSET);
  }
  {
    Call call("FIX");
    call.arg(&x).kw("TYPE", call.own(JIX_GettmpLong(10)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_fix); }), JIX_M_CNTCONVTOPTR);
  }
}

TEST(ConvertRoutines, ComplexFromPartsTakesTheShorterShape) {
  JIX_LONG re[3] = {1, 2, 3};
  jixtest::ArrayValue res(JIX_TYP_LONG, re, 3, 4);
  JIX_LONG im[2] = {4, 5};
  jixtest::ArrayValue ims(JIX_TYP_LONG, im, 2, 4);
  Call call("COMPLEX");
  // With two arrays the shorter one decides: three real and two imaginary parts give two elements,
  // and the real part 3 is dropped.
  JIX_VPTR r = call.arg(res.var()).arg(ims.var()).fun(JIX_CvtComplex);
  ASSERT_EQ(r->value.arr->n_elts, 2);
  auto *c = reinterpret_cast<JIX_COMPLEX *>(r->value.arr->data);
  EXPECT_EQ(c[1].r, 2.0f);
  EXPECT_EQ(c[1].i, 5.0f);
  JIX_VARIABLE five = jixtest::scalar(JIX_TYP_INT, JIX_INT{5});
  Call call2("COMPLEX");
  // A scalar part does not shorten the result. It is repeated for each element, so all three real
  // parts remain and the last one is paired with 5 too.
  JIX_VPTR s = call2.arg(res.var()).arg(&five).fun(JIX_CvtComplex);
  EXPECT_EQ(reinterpret_cast<JIX_COMPLEX *>(s->value.arr->data)[2].r, 3.0f);
  EXPECT_EQ(reinterpret_cast<JIX_COMPLEX *>(s->value.arr->data)[2].i, 5.0f);
  JIX_VARIABLE d = jixtest::scalar(JIX_TYP_DOUBLE, 3.5);
  Call call3("COMPLEX");
  JIX_VPTR t = call3.arg(&d).kw("DOUBLE", call3.own(JIX_GettmpLong(1))).fun(JIX_CvtComplex);
  EXPECT_EQ(t->type, JIX_TYP_DCOMPLEX);
  EXPECT_EQ(t->value.dcmp.r, 3.5);
}

TEST(ConvertRoutines, RefusedArguments) {
  JIX_VARIABLE undef{};
  JIX_VARIABLE ptr = jixtest::scalar(JIX_TYP_PTR, JIX_HVID{3});
  JIX_VARIABLE str = jixtest::string_scalar("1234");
  // The offset column separates two kinds of refusal. Undefined and pointer values fail as a
  // single argument, while the string is tested in the offset form.
  struct {
    JIX_VPTR v;
    bool offset;
    int code;
  } cases[] = {{&undef, false, JIX_M_UNDEFVAR}, {&ptr, false, JIX_M_NOPTR}, {&str, true, JIX_M_NOSTRING}};
  for (const auto &c : cases) {
    Call call("LONG");
    call.arg(c.v);
    if (c.offset) call.arg(call.own(JIX_GettmpLong(0)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_long); }), c.code);
  }
}

// The pair construction split over four threads: every slice reads its own
// part of an array part and the one value of a scalar part.
template <class P, class T> void check_pair_split(int part, int type, bool re_array, bool im_array) {
  // 10007 leaves a remainder of 3 when divided by 4, so four threads cannot get slices of equal
  // length.
  const JIX_MEMINT n = 10007;
  std::vector<P> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
  for (JIX_MEMINT i = 0; i < n; ++i) {
    // Both sequences differ at every index, so an element taken from another slice's position
    // shows up as a wrong value. Their range, down to -20013, is exact in float as well.
    re[static_cast<size_t>(i)] = static_cast<P>(i);
    im[static_cast<size_t>(i)] = static_cast<P>(-2 * i - 1);
  }
  std::vector<T> out(static_cast<size_t>(n));
  JIX_TPOOL_KW settings{};
  // The minimum is put far below n so that the element count does not keep the work on a single
  // thread.
  settings.min_elts_given = 1;
  settings.min_elts = 4;
  JIX_ThreadPoolInit(4);
  JIX_CvtPairSplit(part, type, re.data(), im.data(), out.data(), n, re_array, im_array, &settings);
  // The pool is shared by the whole process. It goes back to one thread before the checks, because
  // a failing ASSERT leaves this function at once and would skip a later reset.
  JIX_ThreadPoolInit(1);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const T &c = out[static_cast<size_t>(i)];
    // A part marked as scalar must give its element 0 everywhere: 0 for the real part and -1 for
    // the imaginary one.
    ASSERT_EQ(c.r, re_array ? static_cast<P>(i) : P(0)) << i;
    ASSERT_EQ(c.i, im_array ? static_cast<P>(-2 * i - 1) : P(-1)) << i;
  }
}

TEST(ConvertPairs, SplitSlicesKeepScalarParts) {
  check_pair_split<float, JIX_COMPLEX>(JIX_TYP_FLOAT, JIX_TYP_COMPLEX, true, false);
  check_pair_split<float, JIX_COMPLEX>(JIX_TYP_FLOAT, JIX_TYP_COMPLEX, false, true);
  check_pair_split<double, JIX_DCOMPLEX>(JIX_TYP_DOUBLE, JIX_TYP_DCOMPLEX, true, true);
}

TEST(ConvertPairs, WorkRecordRunsItsKernelOnItsSlice) {
  const float re[] = {1, 2, 3}, im[] = {7};
  JIX_COMPLEX out[3] = {};
  // The record has no start index: re and out are already moved to element 1, and the count is 2.
  // The final 1 and 0 say that re is an array and im a scalar. im has a single element, so a
  // kernel that advanced it would read past its end.
  JIX_CVT_PAIR_WORK w{JIX_CvtPairToComplex, re + 1, im, out + 1, 2, 1, 0};
  EXPECT_EQ(JIX_CvtPairWork(&w), 0);
  EXPECT_EQ(out[0].r, 0.0f) << "outside the slice";
  EXPECT_EQ(out[1].r, 2.0f);
  EXPECT_EQ(out[2].r, 3.0f);
  EXPECT_EQ(out[2].i, 7.0f);
}

}  // namespace
