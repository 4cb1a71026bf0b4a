// Structure values from values (the structure expression, CREATE_STRUCT),
// N_TAGS, TAG_NAMES, the relaxed assignment of STRUCT_ASSIGN, STRUCT_HIDE
// and the replication of one structure value.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/structs/struct_routines.hpp"
#include "support/call.hpp"

namespace {

using jix::fn_create_struct;
using jix::fn_n_tags;
using jix::fn_tag_names;
using jix::pro_struct_assign;
using jix::pro_struct_hide;
using jixtest::Call;
using jixtest::raised_code;

// Tests that build with JIX_StructBuild need tag and structure names as identifier records, and
// they pass them in upper case because they go straight to the lookup. A failed lookup raises by
// long jump.
JIX_IDENT *id(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

// The temporary is handed to the call through own, so a test can write text arguments inline
// without deleting them itself.
JIX_VPTR str(Call &c, const char *text) { return c.own(JIX_StrToSTRING(text)); }

// A structure variable the test owns.
struct Owned {
  // Value-initialised, so JIX_VarCopy gets a zeroed destination and not indeterminate type and
  // flag fields.
  JIX_VARIABLE v{};
  explicit Owned(JIX_VPTR temporary) { JIX_VarCopy(temporary, &v); }
  ~Owned() { JIX_Delvar(&v); }
};

// Reads the names from the definition, in definition order. The variable must hold a structure,
// since value.s is read without a type check.
std::vector<std::string> tag_names(JIX_VPTR s) {
  std::vector<std::string> out;
  JIX_STRUCT_DEF *d = s->value.s.sdef;
  for (int i = 0; i < d->ntags; ++i) out.push_back(d->tags[i].id->name);
  return out;
}

// Copies sizeof(T) bytes from the tag's offset in the first element, so T must match the tag's
// stored type exactly; nothing converts or checks it. An unknown tag name raises a message by long
// jump and does not return.
template <class T> T tag_value(JIX_VPTR s, const char *tag) {
  T v;
  JIX_STRUCT_DEF *d = s->value.s.sdef;
  JIX_MEMINT off = JIX_StructTagInfoByName(d, tag, MSG_LONGJMP, nullptr);
  std::memcpy(&v, s->value.arr->data + off, sizeof v);
  return v;
}

// The descriptor read here still points at the structure's own text, so the characters are copied
// into a std::string. A length of zero yields an empty string without touching the text pointer.
std::string string_tag(JIX_VPTR s, const char *tag) {
  auto st = tag_value<JIX_STRING>(s, tag);
  return st.slen ? std::string(st.s, static_cast<size_t>(st.slen)) : std::string();
}

// ---- CREATE_STRUCT ----

TEST(CreateStruct, NamesAndValuesMakeTags) {
  Call a;
  // Names and values alternate. The names are given in lower case and are expected back in upper
  // case as A and B.
  a.arg(str(a, "a")).arg(a.own(JIX_GettmpInt(1))).arg(str(a, "b")).arg(a.own(JIX_GettmpFloat(2.0f)));
  JIX_VPTR r = a.fun(fn_create_struct);
  EXPECT_EQ(tag_names(r), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r->value.s.sdef->tags[0].var.type, JIX_TYP_INT);
  EXPECT_EQ(r->value.s.sdef->tags[1].var.type, JIX_TYP_FLOAT);
  EXPECT_EQ(tag_value<float>(r, "B"), 2.0f);
  // Without NAME the structure is anonymous, which shows as a null id in its definition.
  EXPECT_EQ(r->value.s.sdef->id, nullptr);

  // A name array takes as many values; blanks become underscores.
  Call b;
  // Kept in a named vector because the array value is built over its data pointer, which must stay
  // valid through the call.
  std::vector<JIX_STRING> names = jixtest::strings({"a", "my tag"});
  jixtest::ArrayValue arr(JIX_TYP_STRING, names.data(), 2, sizeof(JIX_STRING));
  // One array of two names is followed by two values, paired in order: "a" with 1 and "my tag"
  // with 2.0.
  b.arg(arr.var()).arg(b.own(JIX_GettmpLong(1))).arg(b.own(JIX_GettmpDouble(2.0)));
  r = b.fun(fn_create_struct);
  EXPECT_EQ(tag_names(r), (std::vector<std::string>{"A", "MY_TAG"}));
  EXPECT_EQ(tag_value<double>(r, "MY_TAG"), 2.0);
}

TEST(CreateStruct, StructureArgumentsContributeTheirTags) {
  Call a;
  a.arg(str(a, "a")).arg(a.own(JIX_GettmpLong(5))).arg(str(a, "s")).arg(str(a, "text"));
  Owned first(a.fun(fn_create_struct));
  Call b;
  // A structure argument stands without a name before it and can be mixed with name and value
  // pairs: A and S come from first, then C from the pair.
  b.arg(&first.v).arg(str(b, "c")).arg(b.own(JIX_GettmpLong(3)));
  JIX_VPTR r = b.fun(fn_create_struct);
  EXPECT_EQ(tag_names(r), (std::vector<std::string>{"A", "S", "C"}));
  EXPECT_EQ(tag_value<JIX_LONG>(r, "A"), 5);
  EXPECT_EQ(string_tag(r, "S"), "text");
  // Were the text pointer shared, deleting one structure would release text that the other still
  // uses.
  EXPECT_NE(tag_value<JIX_STRING>(r, "S").s, tag_value<JIX_STRING>(&first.v, "S").s);  // its own copy
  EXPECT_EQ(tag_value<JIX_LONG>(r, "C"), 3);
}

TEST(CreateStruct, RemoveDropsEntriesByPosition) {
  // Positions count from 0 over the tags A and B. Removing both leaves no tag to build from, while
  // 5 and -1 lie outside the range and raise a different code.
  struct Case {
    std::vector<JIX_LONG> remove;
    int code;
    std::vector<std::string> tags;
  } cases[] = {
      {{0}, 0, {"B"}},
      {{1}, 0, {"A"}},
      {{0, 1}, JIX_M_STRUC_CONFD, {}},
      {{5}, JIX_M_TAG_ILLGL, {}},
      {{-1}, JIX_M_TAG_ILLGL, {}},
  };
  for (Case &c : cases) {
    Call call;
    jixtest::ArrayValue rm(JIX_TYP_LONG, c.remove.data(), static_cast<JIX_MEMINT>(c.remove.size()),
                           sizeof(JIX_LONG));
    call.arg(str(call, "a")).arg(call.own(JIX_GettmpLong(1))).arg(str(call, "b")).arg(call.own(JIX_GettmpLong(2)));
    call.kw("REMOVE", rm.var());
    JIX_VPTR r = nullptr;
    // A code of 0 stands for a call that raised nothing; only then was r assigned, so the tags are
    // looked at only in that case.
    EXPECT_EQ(raised_code([&] { r = call.fun(fn_create_struct); }), c.code);
    if (!c.code) {
      EXPECT_EQ(tag_names(r), c.tags);
    }
  }
}

TEST(CreateStruct, Refusals) {
  JIX_VARIABLE empty = jixtest::string_scalar("");
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE name_a = jixtest::string_scalar("a");
  JIX_VARIABLE bad_name = jixtest::string_scalar("1x");
  JIX_VARIABLE undefined_name = jixtest::string_scalar("sroutine_nosuch");
  // The args hold plain pointers to the local variables above, so those must outlive the loop.
  struct Case {
    const char *what;
    std::vector<JIX_VPTR> args;
    JIX_VPTR name;
    int code;
  } cases[] = {
      {"empty name", {&empty, &one}, nullptr, JIX_M_NULLSTR},
      {"missing value", {&name_a}, nullptr, JIX_M_WRGNUMARGS},
      {"repeated tag", {&name_a, &one, &name_a, &one}, nullptr, JIX_M_STRUC_CONFT},
      {"not a name", {&one}, nullptr, JIX_M_STRUCTCONV},
      {"illegal tag", {&bad_name, &one}, nullptr, JIX_M_STRUC_ILLTAGNAM},
      {"no arguments", {}, nullptr, JIX_M_WRGNUMARGS},
      {"unknown name", {}, &undefined_name, JIX_M_STRUC_UNDEF},
  };
  for (const Case &c : cases) {
    Call call;
    for (JIX_VPTR v : c.args) call.arg(v);
    if (c.name) call.kw("NAME", c.name);
    EXPECT_EQ(raised_code([&] { call.fun(fn_create_struct); }), c.code) << c.what;
  }
  // A structure argument must hold one element.
  JIX_VPTR t = nullptr;
  // In a tag table the type code travels in the pointer field, and an entry with a null name ends
  // the list.
  static JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("Q"), nullptr, reinterpret_cast<void *>(JIX_TYP_BYTE), 0},
                                      {nullptr, nullptr, nullptr, 0}};
  // Two elements make the value an array of structures. The name and value that follow it are well
  // formed, so the element count is the only ground for refusal.
  JIX_MakeTempStructVector(JIX_MakeStruct("SROUTINE_Q", tags), 2, &t, 1);
  Owned two(t);
  Call call;
  call.arg(&two.v).arg(&name_a).arg(&one);
  EXPECT_EQ(raised_code([&] { call.fun(fn_create_struct); }), JIX_M_NOTSCALAR);
}

// The calls build on one another: the first defines SROUTINE_POINT with LONG tags X and Y, and the
// later ones are checked against that definition. Reordering them would change what is tested.
TEST(CreateStruct, NamedStructuresAreDefinedOnceAndChecked) {
  JIX_VARIABLE name = jixtest::string_scalar("sroutine_point");
  JIX_VARIABLE x = jixtest::string_scalar("x"), y = jixtest::string_scalar("y");
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE half = jixtest::scalar<double>(JIX_TYP_DOUBLE, 2.5);
  Call a;
  a.arg(&x).arg(&one).arg(&y).arg(&one).kw("NAME", &name);
  JIX_VPTR r = a.fun(fn_create_struct);
  JIX_STRUCT_DEF *point = r->value.s.sdef;
  ASSERT_NE(point->id, nullptr);
  EXPECT_STREQ(point->id->name, "SROUTINE_POINT");
  // The same name again: the definition is reused, values converted.
  Call b;
  // X is now a DOUBLE, but the definition made by the first call decides the type, so 2.5 is
  // stored as the LONG 2.
  b.arg(&x).arg(&half).arg(&y).arg(&one).kw("NAME", &name);
  r = b.fun(fn_create_struct);
  EXPECT_EQ(r->value.s.sdef, point);
  EXPECT_EQ(tag_value<JIX_LONG>(r, "X"), 2);
  // NAME alone gives a zeroed element.
  Call c;
  c.kw("NAME", &name);
  r = c.fun(fn_create_struct);
  EXPECT_EQ(r->value.s.sdef, point);
  EXPECT_EQ(tag_value<JIX_LONG>(r, "Y"), 0);
  // Other tags for the name are refused.
  struct Case {
    // One tag against the two defined fails on the count. Y before X has the right count but the
    // wrong tag at the first position, which gives the other code.
    std::vector<JIX_VPTR> args;
    int code;
  } cases[] = {{{&x, &one}, JIX_M_STRUC_CONFD}, {{&y, &one, &x, &one}, JIX_M_STRUC_CONFT}};
  for (const Case &k : cases) {
    Call call;
    for (JIX_VPTR v : k.args) call.arg(v);
    call.kw("NAME", &name);
    EXPECT_EQ(raised_code([&] { call.fun(fn_create_struct); }), k.code);
  }
}

// ---- The structure expression and replication ----

TEST(StructBuild, TagFormAndPositionalForm) {
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE two = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  JIX_VPTR stack[2] = {&one, &two};
  JIX_IDENT *items[2] = {id("P"), id("Q")};
  // The value argument points at the last value, not the first, while items starts at the first
  // tag. With two tags, stack[0] goes to P and stack[1] to Q.
  JIX_VPTR r = JIX_StructBuild(&stack[1], 2, id("SROUTINE_PQ"), 0, items, 0);
  EXPECT_EQ(tag_value<JIX_LONG>(r, "Q"), 2);
  JIX_Deltmp(r);
  // {SROUTINE_PQ, 2, 1}
  JIX_VPTR rev[2] = {&two, &one};
  // In the positional form the tag count is 0, items is null and the last argument counts the
  // values. It relies on the definition made by the build above, which must outlast the deleted
  // temporary.
  r = JIX_StructBuild(&rev[1], 0, id("SROUTINE_PQ"), 0, nullptr, 2);
  EXPECT_EQ(tag_value<JIX_LONG>(r, "P"), 2);
  JIX_Deltmp(r);
  // A single value for the two tags of SROUTINE_PQ is refused on the count.
  EXPECT_EQ(raised_code([&] { JIX_StructBuild(&rev[0], 0, id("SROUTINE_PQ"), 0, nullptr, 1); }), JIX_M_STRUC_CONFD);
  // {x:1, x:2}
  JIX_IDENT *dup[2] = {id("X"), id("X")};
  // Identifier records are shared by later lookups of the same name, so a refused build must leave
  // them as they were. The length is saved here and compared after the error has jumped out.
  const int32_t len = id("X")->len;
  EXPECT_EQ(raised_code([&] { JIX_StructBuild(&stack[1], 2, nullptr, 0, dup, 0); }), JIX_M_STRUC_CONFT);
  EXPECT_EQ(id("X")->len, len);
}

TEST(StructBuild, NamedStructureRefusesAnonymousMembers) {
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VPTR stack[1] = {&one};
  JIX_IDENT *items[1] = {id("K")};
  Owned anon(JIX_StructBuild(&stack[0], 1, nullptr, 0, items, 0));
  JIX_VPTR inner[1] = {&anon.v};
  // The count of exactly 2 expected further down also covers this refusal: a reference left behind
  // by the failed build would make it 3.
  EXPECT_EQ(raised_code([&] { JIX_StructBuild(&inner[0], 1, id("SROUTINE_NOANON"), 0, items, 0); }),
            JIX_M_NOANON_STRUCT);
  // An anonymous structure may hold one; its definition is released with it.
  JIX_VPTR r = JIX_StructBuild(&inner[0], 1, nullptr, 0, items, 0);
  EXPECT_EQ(anon.v.value.s.sdef->rcount, 2);  // the value and the new tag
  JIX_Deltmp(r);
  // Deleting the outer structure releases its anonymous definition, whose tag then gives up its
  // reference to the inner one.
  EXPECT_EQ(anon.v.value.s.sdef->rcount, 1);
}

TEST(StructBuild, ReplicateGivesEachCopyItsOwnStrings) {
  JIX_VARIABLE text = jixtest::string_scalar("abc");
  JIX_VPTR stack[1] = {&text};
  JIX_IDENT *items[1] = {id("T")};
  Owned src(JIX_StructBuild(&stack[0], 1, nullptr, 0, items, 0));
  JIX_VPTR dst = nullptr;
  // The destination is addressed in bytes because element k starts at k times the definition's
  // length.
  auto *d = reinterpret_cast<UCHAR *>(JIX_MakeTempStructVector(src.v.value.s.sdef, 4, &dst, 1));
  JIX_StructReplicate(&src.v, d, 4, nullptr);
  // Each text pointer is compared with the one before it, and the first copy with the source.
  const char *seen = tag_value<JIX_STRING>(&src.v, "T").s;
  for (int k = 0; k < 4; ++k) {
    auto *s = reinterpret_cast<JIX_STRING *>(d + k * src.v.value.s.sdef->length);
    ASSERT_EQ(s->slen, 3);
    EXPECT_EQ(std::string(s->s, 3), "abc");
    EXPECT_NE(s->s, seen);
    seen = s->s;
  }
  JIX_Deltmp(dst);
}

// ---- N_TAGS, TAG_NAMES ----

TEST(NTags, CountsAndLengths) {
  JIX_VARIABLE b = jixtest::scalar<UCHAR>(JIX_TYP_BYTE, 0);
  JIX_VARIABLE dbl = jixtest::scalar<double>(JIX_TYP_DOUBLE, 0);
  JIX_VPTR stack[2] = {&b, &dbl};
  JIX_IDENT *items[2] = {id("A"), id("B")};
  Owned s(JIX_StructBuild(&stack[1], 2, nullptr, 0, items, 0));
  JIX_VARIABLE five = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  JIX_VARIABLE on = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  // The BYTE sits at offset 0 and the DOUBLE is aligned to offset 8, so LENGTH is 8 + 8 = 16,
  // while DATA_LENGTH leaves out the padding: 1 + 8 = 9. A value that is not a structure counts 0
  // tags and raises nothing.
  struct Case {
    JIX_VPTR arg;
    const char *kw;
    JIX_LONG64 want;
  } cases[] = {{&five, nullptr, 0}, {&s.v, nullptr, 2}, {&s.v, "LENGTH", 16}, {&s.v, "DATA_LENGTH", 9}};
  for (const Case &c : cases) {
    Call call;
    call.arg(c.arg);
    if (c.kw) call.kw(c.kw, &on);
    JIX_VPTR r = call.fun(fn_n_tags);
    // The result may be a LONG or a LONG64, so the field to read is chosen by its type.
    JIX_LONG64 got = r->type == JIX_TYP_LONG ? r->value.l : r->value.l64;
    EXPECT_EQ(got, c.want) << (c.kw ? c.kw : "count");
  }
}

TEST(TagNames, TagsInOrderAndTheStructureName) {
  JIX_VARIABLE v = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 0);
  JIX_VPTR stack[2] = {&v, &v};
  // The names run against alphabetical order, so a sorted result would fail.
  JIX_IDENT *items[2] = {id("ZED"), id("ALPHA")};
  Owned anon(JIX_StructBuild(&stack[1], 2, nullptr, 0, items, 0));
  Owned named(JIX_StructBuild(&stack[1], 2, id("SROUTINE_NAMED"), 0, items, 0));
  Call c;
  c.arg(&anon.v);
  JIX_VPTR r = c.fun(fn_tag_names);
  ASSERT_EQ(r->value.arr->n_elts, 2);
  auto *s = reinterpret_cast<JIX_STRING *>(r->value.arr->data);
  EXPECT_STREQ(s[0].s, "ZED");
  EXPECT_STREQ(s[1].s, "ALPHA");
  JIX_VARIABLE on = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  struct Case {
    JIX_VPTR arg;
    const char *want;
  } cases[] = {{&anon.v, ""}, {&named.v, "SROUTINE_NAMED"}};
  for (const Case &k : cases) {
    Call call;
    call.arg(k.arg).kw("STRUCTURE_NAME", &on);
    JIX_VPTR n = call.fun(fn_tag_names);
    // An anonymous structure gives an empty name; its length is tested first so that the text
    // pointer is not read.
    EXPECT_EQ(n->value.str.slen ? std::string(n->value.str.s) : std::string(), k.want);
  }
  Call bad;
  bad.arg(&v);
  // Unlike N_TAGS, which answers 0 for a plain LONG, TAG_NAMES raises an error.
  EXPECT_EQ(raised_code([&] { bad.fun(fn_tag_names); }), JIX_M_STRUC_REQ);
}

// ---- STRUCT_ASSIGN ----

class StructAssign : public ::testing::Test {
 protected:
  // Builds the source {A:1, B:"x"} and the destination {B:"old", C:4.5}. Only B is in both: A has
  // nowhere to go and C has nothing to receive, which is what the tests below tell apart. The
  // results are copied into Owned, so they outlast the locals used here.
  void SetUp() override {
    JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
    JIX_VARIABLE x = jixtest::string_scalar("x");
    JIX_VPTR s_stack[2] = {&one, &x};
    JIX_IDENT *s_items[2] = {id("A"), id("B")};
    src = std::make_unique<Owned>(JIX_StructBuild(&s_stack[1], 2, nullptr, 0, s_items, 0));
    JIX_VARIABLE old = jixtest::string_scalar("old");
    JIX_VARIABLE c = jixtest::scalar<double>(JIX_TYP_DOUBLE, 4.5);
    JIX_VPTR d_stack[2] = {&old, &c};
    JIX_IDENT *d_items[2] = {id("B"), id("C")};
    dst = std::make_unique<Owned>(JIX_StructBuild(&d_stack[1], 2, nullptr, 0, d_items, 0));
  }
  // Sets each listed keyword to 1 and runs the procedure from src to dst; an empty list gives the
  // default behaviour.
  void assign(std::initializer_list<const char *> kws) {
    Call call("STRUCT_ASSIGN");
    call.arg(&src->v).arg(&dst->v);
    for (const char *k : kws) call.kw(k, &on);
    call.pro(pro_struct_assign);
  }
  JIX_VARIABLE on = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  std::unique_ptr<Owned> src, dst;
};

TEST_F(StructAssign, MatchesTagsByNameAndClearsTheRest) {
  assign({});
  EXPECT_EQ(string_tag(&dst->v, "B"), "x");
  // C has no counterpart in the source, so by default it is zeroed: 4.5 becomes 0.0.
  EXPECT_EQ(tag_value<double>(&dst->v, "C"), 0.0);
  EXPECT_EQ(string_tag(&src->v, "B"), "x");  // the source keeps its text
}

TEST_F(StructAssign, NoZeroKeepsTheRest) {
  assign({"NOZERO"});
  EXPECT_EQ(string_tag(&dst->v, "B"), "x");
  EXPECT_EQ(tag_value<double>(&dst->v, "C"), 4.5);
}

// Verbose reports are given with the caller's action (STRUCT_ASSIGN's
// MSG_INFO prints them and goes on; a long jump shows which one it was).
TEST_F(StructAssign, VerboseReportsTheMissingTag) {
  assign({"VERBOSE"});
  EXPECT_EQ(string_tag(&dst->v, "B"), "x");
  // Calls the routine beneath the procedure, because the long jump turns the report into a code
  // that can be compared. Tag A of the source has no match in the destination.
  EXPECT_EQ(raised_code([&] { JIX_StructAssignRelaxed(&src->v, &dst->v, "S", 1, 0, 1, MSG_LONGJMP); }),
            JIX_M_SASSIGN_NOSUCHTAG);
}

TEST_F(StructAssign, IntoItselfChangesNothing) {
  Call call("STRUCT_ASSIGN");
  // Source and destination are the same variable and NOZERO is not set. Clearing the destination
  // before copying would wipe out the very values to be copied.
  call.arg(&dst->v).arg(&dst->v);
  call.pro(pro_struct_assign);
  EXPECT_EQ(string_tag(&dst->v, "B"), "old");
  EXPECT_EQ(tag_value<double>(&dst->v, "C"), 4.5);
}

TEST_F(StructAssign, ConvertsAndRefusesImpossiblePairs) {
  // Source A (LONG) into a destination A that is a STRING: converted.
  JIX_VARIABLE s = jixtest::string_scalar("");
  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 0);
  JIX_VPTR stack[2] = {&s, &p};
  JIX_IDENT *items[2] = {id("A"), id("B")};
  Owned other(JIX_StructBuild(&stack[1], 2, nullptr, 0, items, 0));
  Call call("STRUCT_ASSIGN");
  // With VERBOSE the pair that cannot be converted is only reported, so the procedure returns and
  // both tags can be examined.
  call.arg(&src->v).arg(&other.v).kw("VERBOSE", &on);
  call.pro(pro_struct_assign);
  // Looks only for the digit, since the converted number may be padded with blanks.
  EXPECT_NE(string_tag(&other.v, "A").find('1'), std::string::npos);
  // The refused tag holds the null pointer, not anything taken from the string.
  EXPECT_EQ(tag_value<JIX_HVID>(&other.v, "B"), 0u);
  // STRING B into POINTER B cannot be converted.
  EXPECT_EQ(raised_code([&] { JIX_StructAssignRelaxed(&src->v, &other.v, "S", 1, 0, 1, MSG_LONGJMP); }),
            JIX_M_SASSIGN_TYPCNVERR);
}

TEST_F(StructAssign, RefusesExpressionsAndNonStructures) {
  JIX_VPTR t = nullptr;
  // Makes a temporary of the destination's own definition, so its layout would suit the assignment
  // and only its being an expression can be at fault.
  JIX_MakeTempStruct(dst->v.value.s.sdef, 0, nullptr, &t, 1);
  Call a("STRUCT_ASSIGN");
  a.own(t);
  a.arg(&src->v).arg(t);
  // Accepts any error code: what matters here is that the call is refused.
  EXPECT_NE(raised_code([&] { a.pro(pro_struct_assign); }), 0);
  JIX_VARIABLE five = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  Call b("STRUCT_ASSIGN");
  b.arg(&src->v).arg(&five);
  EXPECT_EQ(raised_code([&] { b.pro(pro_struct_assign); }), JIX_M_STRUC_REQ);
}

// ---- STRUCT_HIDE ----

TEST(StructHide, MarksDefinitionsOfStructuresAndHeapValues) {
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VPTR stack[1] = {&one};
  JIX_IDENT *items[1] = {id("H")};
  // The two structures need different names. The hidden flag lives in the definition, so with one
  // shared name the direct argument alone would satisfy both checks.
  Owned direct(JIX_StructBuild(&stack[0], 1, id("SROUTINE_HIDE1"), 0, items, 0));
  Owned pointed(JIX_StructBuild(&stack[0], 1, id("SROUTINE_HIDE2"), 0, items, 0));
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, &pointed.v, 0, MSG_LONGJMP);
  JIX_VARIABLE ptr = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, hv->hvid);
  Call call("STRUCT_HIDE");
  // Three kinds of argument in one call: a structure, a pointer to a heap variable holding one,
  // and a plain LONG, which must be passed over without an error.
  call.arg(&direct.v).arg(&ptr).arg(&one);
  call.pro(pro_struct_hide);
  EXPECT_TRUE(direct.v.value.s.sdef->flags & JIX_STRUCT_F_HIDDEN);
  // The flag is seen through pointed.v, although only the pointer was passed, because the heap
  // value uses the same definition.
  EXPECT_TRUE(pointed.v.value.s.sdef->flags & JIX_STRUCT_F_HIDDEN);
  // The heap variable was made directly by the test, so the test also drops its reference.
  JIX_HeapDecrRefCount(&ptr.value.hvid, 1);
}

}  // namespace
