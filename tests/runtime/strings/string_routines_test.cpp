// The string functions over scalars and arrays: case, trimming, compression,
// substrings, lengths, searching, comparison, joining and STRPUT.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/strings/string_routines.hpp"
#include "runtime/strings/string_text.hpp"
#include "support/call.hpp"

namespace {

using namespace jix;
using jixtest::Call;
using jixtest::raised_code;
using Texts = std::vector<std::string>;

// Wraps the text in a STRING temporary and hands it to the Call through own(). The helpers take
// the Call so that a test can build its arguments inside one expression, as in c.arg(str(c, "x")).
JIX_VPTR str(Call &c, const char *text) { return c.own(JIX_StrToSTRING(text)); }
JIX_VPTR lng(Call &c, JIX_LONG v) { return c.own(JIX_GettmpLong(v)); }
JIX_VPTR one(Call &c) { return lng(c, 1); }

// A STRING array temporary of the given dimensions (one dimension: the
// number of texts).
JIX_VPTR new_str_array(const Texts &texts, std::vector<JIX_MEMINT> dims = {}) {
  // Without dims the result is a vector as long as texts. With dims their product has to equal
  // texts.size(), because the loop below runs over texts and not over the elements of the array:
  // six texts go with {3, 2}.
  if (dims.empty()) dims = {static_cast<JIX_MEMINT>(texts.size())};
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_STRING;
  JIX_ARRAY *a = JIX_MakeArray(static_cast<int>(dims.size()), dims.data(), v, sizeof(JIX_STRING));
  auto *s = reinterpret_cast<JIX_STRING *>(a->data);
  for (size_t i = 0; i < texts.size(); i++) {
    // Each descriptor is made the empty string before the store, so it holds defined values
    // whatever bytes the array block had. JIX_StrStore then gives the element a text of its own,
    // independent of the vector passed in.
    s[i] = JIX_STRING{};
    JIX_StrStore(&s[i], texts[i].c_str());
  }
  return v;
}

// The form for arguments: the Call owns the array. A Named takes the plain new_str_array() result
// instead, since JIX_VarCopy consumes the temporary and the Call must not hold it as well.
JIX_VPTR str_array(Call &c, const Texts &texts, std::vector<JIX_MEMINT> dims = {}) {
  return c.own(new_str_array(texts, std::move(dims)));
}

// Builds a one-dimensional LONG array; a scalar argument comes from lng(), which matters where a
// routine treats a scalar and a one-element array differently.
JIX_VPTR long_array(Call &c, const std::vector<JIX_LONG> &values) {
  JIX_VPTR v = c.own(JIX_Gettmp());
  v->type = JIX_TYP_LONG;
  JIX_MEMINT n = static_cast<JIX_MEMINT>(values.size());
  JIX_ARRAY *a = JIX_MakeArray(1, &n, v, sizeof(JIX_LONG));
  std::memcpy(a->data, values.data(), values.size() * sizeof(JIX_LONG));
  return v;
}

// A named variable the test owns, taking the value of a temporary (which
// goes back to the pool).
struct Named {
  JIX_VARIABLE v{};
  // v is zeroed first, so the copy finds a destination without flags and with nothing in it to
  // dispose of.
  explicit Named(JIX_VPTR temporary) { JIX_VarCopy(temporary, &v); }
  ~Named() { JIX_Delvar(&v); }
};

// Gives a scalar as a list of one text, so a scalar and a one-element array look the same here.
// Tests that care about the difference also check JIX_VAR_ARRAY or dims().
Texts texts(JIX_VPTR v) {
  EXPECT_EQ(v->type, JIX_TYP_STRING);
  if (!(v->flags & JIX_VAR_ARRAY)) return {string_text(v->value.str)};
  Texts out;
  auto *s = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
  for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; i++) {
    out.push_back(string_text(s[i]));
    // The terminator is checked just for non-empty elements: the pointer of an empty descriptor
    // carries no meaning and may be null.
    if (s[i].slen) {
      EXPECT_EQ(s[i].s[s[i].slen], '\0');
    }
  }
  return out;
}

// T has to be the C type that belongs to v->type, for example UCHAR for a BYTE result; nothing
// here checks it. The scalar branch copies the leading bytes of the value, the array branch reads
// n_elts elements in storage order.
template <class T> std::vector<T> values(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) {
    T x;
    std::memcpy(&x, &v->value, sizeof x);
    return {x};
  }
  auto *p = reinterpret_cast<T *>(v->value.arr->data);
  return std::vector<T>(p, p + v->value.arr->n_elts);
}

// A scalar gives an empty list, so comparing with {2} also proves that the result is an array.
// Entries of dim beyond n_dim are not looked at.
std::vector<JIX_MEMINT> dims(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) return {};
  return std::vector<JIX_MEMINT>(v->value.arr->dim, v->value.arr->dim + v->value.arr->n_dim);
}

// ---- Case, trimming and compression ----

TEST(StrCaseRoutine, UpAndDownOverArraysAndNumbers) {
  Call c;
  EXPECT_EQ(texts(c.arg(str_array(c, {"aBc", "", "x1!"})).fun(fn_strupcase)), (Texts{"ABC", "", "X1!"}));
  // A second Call is used because arguments add up within one: another arg() on c would become the
  // second argument of the routine.
  Call d;
  EXPECT_EQ(texts(d.arg(str(d, "MiXeD")).fun(fn_strlowcase)), (Texts{"mixed"}));
  // A number is formatted as the STRING function does.
  Call e;
  JIX_VPTR r = e.arg(lng(e, 42)).fun(fn_strupcase);
  EXPECT_EQ(texts(r).size(), 1u);
  // Looks for the digits alone, which leaves the blanks that formatting may put around them open.
  EXPECT_NE(texts(r)[0].find("42"), std::string::npos);
}

TEST(StrCaseRoutine, NamedVariableIsNotChanged) {
  Call c;
  Named name(new_str_array({"abc", "def"}));
  JIX_VPTR r = c.arg(&name.v).fun(fn_strupcase);
  // Two things could go wrong with a named argument: it could be handed back as the result, or its
  // text blocks could be converted in place. The pointer check covers the first, the last line of
  // the test the second.
  EXPECT_NE(r, &name.v);
  EXPECT_EQ(texts(r), (Texts{"ABC", "DEF"}));
  EXPECT_EQ(texts(&name.v), (Texts{"abc", "def"}));
}

// The table fixes the modes: 0 or no flag trims the end, 1 the start, 2 both. Tabs count as
// blanks, but a blank between other characters stays, as in "a\tb".
TEST(StrTrimRoutine, Modes) {
  struct Case {
    const char *in;
    JIX_LONG flag;  // -1: no flag argument
    const char *out;
  } cases[] = {
      {"  ab  ", -1, "  ab"}, {"  ab  ", 0, "  ab"}, {"  ab  ", 1, "ab  "}, {"  ab  ", 2, "ab"}, {" \t \t", 0, ""},
      {" \t \t", 1, ""},      {" \t \t", 2, ""},     {"a\tb", 2, "a\tb"},   {"", 2, ""},         {"\tx", 1, "x"},
  };
  for (const Case &k : cases) {
    Call c;
    c.arg(str(c, k.in));
    // A negative flag in the table means that no argument is passed. The real argument -1 is
    // therefore tried in the next test.
    if (k.flag >= 0) c.arg(lng(c, k.flag));
    JIX_VPTR r = c.fun(fn_strtrim);
    EXPECT_EQ(texts(r), (Texts{k.out})) << '"' << k.in << "\" " << k.flag;
    // The length is checked separately because texts() reads through string_text(), which gives ""
    // for a null pointer whatever slen says. A wrong slen on an empty result would otherwise go
    // unnoticed.
    if (!*k.out) {
      EXPECT_EQ(r->value.str.slen, 0);
    }
  }
}

TEST(StrTrimRoutine, FlagOutOfRangeIsRefused) {
  // The accepted flags are 0 to 2, so these are the nearest values outside on either side.
  for (JIX_LONG flag : {3, -1}) {
    Call c;
    c.arg(str(c, " a ")).arg(lng(c, flag));
    EXPECT_EQ(raised_code([&] { c.fun(fn_strtrim); }), JIX_M_BADARGVAL);
  }
}

// A run of blanks and tabs becomes one space, not its first character: "a\t \tb" gives "a b". Runs
// at the ends shrink too but do not vanish unless REMOVE_ALL is set.
TEST(StrCompressRoutine, RunsOfBlanks) {
  struct Case {
    const char *in;
    bool remove_all;
    const char *out;
  } cases[] = {
      {" a  b ", false, " a b "}, {" a  b ", true, "ab"}, {"a\t \tb", false, "a b"},
      {"   ", false, " "},        {"   ", true, ""},      {"abc", true, "abc"},
  };
  for (const Case &k : cases) {
    Call c;
    c.arg(str(c, k.in));
    // The keyword is left out altogether when it is not wanted, so the false rows test its absence
    // and not a value of zero.
    if (k.remove_all) c.kw("REMOVE_ALL", one(c));
    EXPECT_EQ(texts(c.fun(fn_strcompress)), (Texts{k.out})) << '"' << k.in << '"';
  }
}

// ---- STRLEN ----

TEST(StrLenRoutine, LengthsKeepTheShape) {
  Call c;
  // The six texts are in storage order with the first dimension running fastest, and the lengths
  // are expected in the same order.
  JIX_VPTR r = c.arg(str_array(c, {"", "a", "abc", "ab", "abcd", "x"}, {3, 2})).fun(fn_strlen);
  EXPECT_EQ(r->type, JIX_TYP_LONG);
  EXPECT_EQ(dims(r), (std::vector<JIX_MEMINT>{3, 2}));
  EXPECT_EQ(values<JIX_LONG>(r), (std::vector<JIX_LONG>{0, 1, 3, 2, 4, 1}));
  Call d;
  JIX_VPTR s = d.arg(str(d, "hello")).fun(fn_strlen);
  // A scalar argument must give a true scalar, not an array of one element.
  EXPECT_FALSE(s->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(s->value.l, 5);
}

// ---- STRMID ----

TEST(StrMidRoutine, ScalarPositions) {
  // A negative first is moved to 0 without shortening the length: -3 with length 2 gives "ab".
  // With REVERSE_OFFSET position 0 is the last character, so 9 in "abcdef" becomes 5 - 9 = -4, is
  // moved to 0 and also gives "ab". Lengths past the end are cut, and lengths of zero or less give
  // the empty string.
  struct Case {
    const char *in;
    JIX_LONG first, length;  // length -99: not given
    bool reverse;
    const char *out;
  } cases[] = {
      {"abcdef", 2, 3, false, "cde"}, {"abcdef", 0, 2, true, "f"},    {"abcdef", 6, -99, false, ""},
      {"abcdef", 9, 2, false, ""},    {"abcdef", -3, 2, false, "ab"}, {"abcdef", 4, -99, false, "ef"},
      {"abcdef", 1, 0, false, ""},    {"abcdef", 1, -5, false, ""},   {"abcdef", 3, 99, false, "def"},
      {"", 0, 2, false, ""},          {"abcdef", 9, 2, true, "ab"},
  };
  for (const Case &k : cases) {
    Call c;
    c.arg(str(c, k.in)).arg(lng(c, k.first));
    // The marker is -99 and not -1 because negative lengths are valid input with a row of their
    // own.
    if (k.length != -99) c.arg(lng(c, k.length));
    if (k.reverse) c.kw("REVERSE_OFFSET", one(c));
    EXPECT_EQ(texts(c.fun(fn_strmid)), (Texts{k.out})) << k.in << ' ' << k.first << ' ' << k.length;
  }
}

TEST(StrMidRoutine, ArrayPositionsAddALeadingDimension) {
  Call c;
  JIX_VPTR r = c.arg(str(c, "abc")).arg(long_array(c, {0, 1})).fun(fn_strmid);
  // A scalar string adds no dimension of its own: two positions give {2}, not {2, 1}.
  EXPECT_EQ(dims(r), (std::vector<JIX_MEMINT>{2}));
  EXPECT_EQ(texts(r), (Texts{"abc", "bc"}));
  // Two strings, three (first, length) pairs: [3, 2].
  Call d;
  // Every string is cut by all three pairs, and the pairs run fastest: "hello" gives (0,1) "h",
  // (1,2) "el" and (4,9) "o", then "world" follows. The length 9 is cut to the one character left.
  d.arg(str_array(d, {"hello", "world"})).arg(long_array(d, {0, 1, 4})).arg(long_array(d, {1, 2, 9}));
  JIX_VPTR s = d.fun(fn_strmid);
  EXPECT_EQ(dims(s), (std::vector<JIX_MEMINT>{3, 2}));
  EXPECT_EQ(texts(s), (Texts{"h", "el", "o", "w", "or", "d"}));
  // A scalar first with an array of lengths.
  Call e;
  // The scalar first is used with both lengths: one character from position 1 is "b", three are
  // "bcd".
  e.arg(str(e, "abcd")).arg(lng(e, 1)).arg(long_array(e, {1, 3}));
  EXPECT_EQ(texts(e.fun(fn_strmid)), (Texts{"b", "bcd"}));
}

TEST(StrMidRoutine, Refusals) {
  Call c;
  // Two positions cannot be paired with three lengths; the shorter list is not repeated or padded.
  c.arg(str(c, "abc")).arg(long_array(c, {0, 1})).arg(long_array(c, {1, 2, 3}));
  EXPECT_EQ(raised_code([&] { c.fun(fn_strmid); }), JIX_M_STRMID_BADSTRIDE);
  Call d;
  // The input already has eight dimensions, and the array of positions would put a ninth in front.
  // The product of the dimensions is 2, to fit the two texts.
  d.arg(str_array(d, Texts(2, "x"), {1, 1, 1, 1, 1, 1, 1, 2})).arg(long_array(d, {0, 1}));
  EXPECT_EQ(raised_code([&] { d.fun(fn_strmid); }), JIX_M_RESTOOMANYDIMS);
}

// ---- STRPOS ----

TEST(StrPosRoutine, ForwardAndBackward) {
  // A forward search takes the first hit at or after the position, a backward search the last hit
  // starting at or before it. A reversed offset counts from the last character: 1 in "hello" is 4
  // - 1 = 3. Negative starts move to 0, so 9 reversed finds "h" going forward but no "l" going
  // backward. An empty key gives the start position itself, held to the last character: 9 in "abc"
  // gives 2. An empty string with the key "a" gives -1 both ways.
  struct Case {
    const char *in, *key;
    JIX_LONG position;  // -99: not given
    bool reverse_offset, reverse_search;
    JIX_LONG out;
  } cases[] = {
      {"hello", "l", -99, false, false, 2},  {"hello", "l", -99, false, true, 3},
      {"", "a", -99, false, false, -1},      {"", "a", -99, false, true, -1},
      {"abc", "", 2, false, false, 2},       {"abc", "", 9, false, false, 2},
      {"hello", "l", 3, false, false, 3},    {"hello", "l", 4, false, false, -1},
      {"hello", "lo", -99, false, false, 3}, {"hello", "lox", -99, false, false, -1},
      {"hello", "l", 9, false, false, -1},   {"hello", "l", -4, false, false, 2},
      {"hello", "l", 1, true, false, 3},     {"hello", "h", 9, true, false, 0},
      {"hello", "l", 2, false, true, 2},     {"hello", "l", 1, false, true, -1},
      {"hello", "l", 1, true, true, 3},      {"hello", "he", 9, false, true, 0},
      {"hello", "", -99, false, true, 4},    {"hello", "", 9, false, true, 4},
      {"hello", "l", 9, true, true, -1},     {"abab", "ab", -99, false, true, 2},
  };
  for (const Case &k : cases) {
    Call c;
    c.arg(str(c, k.in)).arg(str(c, k.key));
    if (k.position != -99) c.arg(lng(c, k.position));
    if (k.reverse_offset) c.kw("REVERSE_OFFSET", one(c));
    if (k.reverse_search) c.kw("REVERSE_SEARCH", one(c));
    JIX_VPTR r = c.fun(fn_strpos);
    EXPECT_EQ(r->type, JIX_TYP_LONG);
    EXPECT_EQ(r->value.l, k.out) << k.in << '/' << k.key << ' ' << k.position << ' ' << k.reverse_offset
                                 << k.reverse_search;
  }
}

TEST(StrPosRoutine, ArrayOfStrings) {
  Call c;
  JIX_VPTR r = c.arg(str_array(c, {"axa", "", "bbb", "xx"})).arg(str(c, "x")).fun(fn_strpos);
  // The empty element gives -1 like any other miss, so the results stay in step with the strings.
  // "xx" gives 0, the first of its two hits.
  EXPECT_EQ(values<JIX_LONG>(r), (std::vector<JIX_LONG>{1, -1, -1, 0}));
}

// ---- STRCMP ----

TEST(StrCmpRoutine, ScalarsCountsAndFolding) {
  // A count of zero or less compares nothing and so reports equality, even for "abc" and "xyz". A
  // count beyond the strings compares them whole, lengths included: "ab" and "abc" with 9 are
  // unequal.
  struct Case {
    const char *a, *b;
    JIX_LONG count;  // -99: not given
    bool fold;
    UCHAR out;
  } cases[] = {
      {"abc", "abd", 2, false, 1},   {"abc", "abd", 3, false, 0},  {"abc", "abd", 0, false, 1},
      {"abc", "xyz", -5, false, 1},  {"ABC", "abc", -99, true, 1}, {"ABC", "abc", -99, false, 0},
      {"abc", "abc", -99, false, 1}, {"abc", "ab", -99, false, 0}, {"ABx", "aby", 2, true, 1},
      {"", "", -99, false, 1},       {"ab", "abc", 9, false, 0},
  };
  for (const Case &k : cases) {
    Call c;
    c.arg(str(c, k.a)).arg(str(c, k.b));
    if (k.count != -99) c.arg(lng(c, k.count));
    if (k.fold) c.kw("FOLD_CASE", one(c));
    JIX_VPTR r = c.fun(fn_strcmp);
    EXPECT_EQ(r->type, JIX_TYP_BYTE);
    EXPECT_EQ(r->value.c, k.out) << k.a << '/' << k.b << ' ' << k.count;
  }
}

TEST(StrCmpRoutine, CountIsNotNarrowedTo16Bits) {
  // 65536 would become 0 (all equal) and 65537 would become 1 in 16 bits.
  std::string a(70000, 'a'), b = a;
  // The one difference is at index 66000, so 65536 and 65537 stop short of it and give 1, while
  // 70000 reaches it and gives 0. Cut to 16 bits, 70000 would be 4464 and the strings would seem
  // equal.
  b[66000] = 'b';
  for (JIX_LONG count : {65536, 65537, 70000}) {
    Call c;
    c.arg(str(c, a.c_str())).arg(str(c, b.c_str())).arg(lng(c, count));
    EXPECT_EQ(c.fun(fn_strcmp)->value.c, 1 - (count > 66000)) << count;
  }
  Call d;
  d.arg(str(d, "ab")).arg(str(d, "ax")).arg(lng(d, 65538));
  EXPECT_EQ(d.fun(fn_strcmp)->value.c, 0);
}

TEST(StrCmpRoutine, ShapeOfTheSmallestArray) {
  Call c;
  JIX_VPTR r = c.arg(str_array(c, {"a", "b", "c"})).arg(str_array(c, {"a", "x"})).fun(fn_strcmp);
  // The shorter array sets the shape, and the third element of the first one is not compared.
  EXPECT_EQ(dims(r), (std::vector<JIX_MEMINT>{2}));
  EXPECT_EQ(values<UCHAR>(r), (std::vector<UCHAR>{1, 0}));
  // A scalar is compared with every element.
  Call d;
  JIX_VPTR s = d.arg(str(d, "b")).arg(str_array(d, {"a", "b", "b"})).fun(fn_strcmp);
  EXPECT_EQ(values<UCHAR>(s), (std::vector<UCHAR>{0, 1, 1}));
}

// ---- STRJOIN ----

TEST(StrJoinRoutine, VectorsAndRuns) {
  Call c;
  c.arg(str_array(c, {"a", "b", "c"})).arg(str(c, "-"));
  JIX_VPTR r = c.fun(fn_strjoin);
  EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(texts(r), (Texts{"a-b-c"}));
  Call d;
  // Joining runs along the first dimension, which then disappears: {2, 3} makes three texts out of
  // neighbouring pairs.
  d.arg(str_array(d, {"a", "b", "c", "d", "e", "f"}, {2, 3})).arg(str(d, ","));
  JIX_VPTR s = d.fun(fn_strjoin);
  EXPECT_EQ(dims(s), (std::vector<JIX_MEMINT>{3}));
  EXPECT_EQ(texts(s), (Texts{"a,b", "c,d", "e,f"}));
  Call e;
  // SINGLE joins across both dimensions into one scalar. No delimiter is given, so nothing is put
  // between the pieces.
  e.arg(str_array(e, {"a", "b", "c", "d"}, {2, 2})).kw("SINGLE", one(e));
  EXPECT_EQ(texts(e.fun(fn_strjoin)), (Texts{"abcd"}));
  Call f;
  JIX_VPTR t = f.arg(str_array(f, {"", "", ""})).fun(fn_strjoin);
  EXPECT_EQ(texts(t), (Texts{""}));
  EXPECT_EQ(t->value.str.slen, 0);
  Call g;
  // Empty elements still get their delimiters: "" + "::" + "x" + "::" + "" is "::x::".
  g.arg(str_array(g, {"", "x", ""})).arg(str(g, "::"));
  EXPECT_EQ(texts(g.fun(fn_strjoin)), (Texts{"::x::"}));
}

TEST(StrJoinRoutine, ScalarIsItsOwnResult) {
  Call c;
  Named name(JIX_StrToSTRING("solo"));
  JIX_VPTR r = c.arg(&name.v).arg(str(c, "-")).fun(fn_strjoin);
  // A named variable has to be copied, because a result that was the variable itself would let
  // later use of the result change it.
  EXPECT_NE(r, &name.v);
  EXPECT_EQ(texts(r), (Texts{"solo"}));
  EXPECT_EQ(texts(&name.v), (Texts{"solo"}));
  // A temporary scalar, or a number converted to one, is the result itself.
  Call d;
  JIX_VPTR arg = str(d, "tmp");
  // Compares pointers, not texts: the temporary must come back as it is, without a copy.
  EXPECT_EQ(d.arg(arg).fun(fn_strjoin), arg);
  EXPECT_EQ(texts(arg), (Texts{"tmp"}));
  Call e;
  JIX_VPTR n = e.arg(lng(e, 7)).fun(fn_strjoin);
  EXPECT_EQ(n->type, JIX_TYP_STRING);
  EXPECT_NE(texts(n)[0].find('7'), std::string::npos);
}

// ---- STRPUT ----

TEST(StrPutRoutine, OverwritesInPlaceWithoutChangingLengths) {
  // The source is cut at the end of the destination: "XYZ" at 2 in "abcd" leaves room for "XY"
  // only. A position at or past the end writes nothing, and a negative one counts as 0.
  struct Case {
    const char *dst, *src;
    JIX_LONG position;  // -99: not given
    const char *out;
  } cases[] = {
      {"abcd", "XYZ", 2, "abXY"}, {"abcd", "XYZ", 5, "abcd"}, {"abcd", "XY", -99, "XYcd"},
      {"abcd", "XY", -3, "XYcd"}, {"abcd", "", 0, "abcd"},    {"abcd", "Z", 4, "abcd"},
      {"", "XY", 0, ""},
  };
  for (const Case &k : cases) {
    Call c;
    // The destination has to be a named variable; a temporary is refused, as the Refusals test
    // shows.
    Named dst(JIX_StrToSTRING(k.dst));
    c.arg(&dst.v).arg(str(c, k.src));
    if (k.position != -99) c.arg(lng(c, k.position));
    c.pro(pro_strput);
    EXPECT_EQ(texts(&dst.v), (Texts{k.out})) << k.dst << '/' << k.src << ' ' << k.position;
  }
  Call a;
  Named arr(new_str_array({"hello", "hi", "world"}));
  a.arg(&arr.v).arg(str(a, "__")).arg(lng(a, 2));
  a.pro(pro_strput);
  // "hi" is unchanged because position 2 is already its end; the other two elements have room for
  // both characters.
  EXPECT_EQ(texts(&arr.v), (Texts{"he__o", "hi", "wo__d"}));
}

TEST(StrPutRoutine, Refusals) {
  Call c;
  // str() makes a temporary, and an overwritten temporary would be lost to the caller, so it is no
  // valid destination.
  c.arg(str(c, "abc")).arg(str(c, "x"));
  EXPECT_EQ(raised_code([&] { c.pro(pro_strput); }), JIX_M_STRPUT_BADDST);
  Call r;
  Named constant(JIX_StrToSTRING("abc"));
  // Set after the copy has filled the variable, so that just the routine under test meets a
  // read-only one.
  constant.v.flags |= JIX_VAR_READONLY;
  r.arg(&constant.v).arg(str(r, "x"));
  EXPECT_EQ(raised_code([&] { r.pro(pro_strput); }), JIX_M_STRPUT_BADDST);
  // Cleared again before the Named is destroyed, so JIX_Delvar gets an ordinary variable. The
  // check that follows shows that the refusal came before any byte was written.
  constant.v.flags &= ~JIX_VAR_READONLY;
  EXPECT_EQ(texts(&constant.v), (Texts{"abc"}));
  Call d;
  Named number(JIX_GettmpLong(5));
  d.arg(&number.v).arg(str(d, "x"));
  // Requires some error but leaves open which message a number as the destination raises.
  EXPECT_NE(raised_code([&] { d.pro(pro_strput); }), 0);
}

}  // namespace
