// Structure definitions: layout by natural alignment, named and anonymous
// definitions with their reference counts, tag lookup, the registry's session
// reset, the definition seams, and copying and freeing structure data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/structs/struct.hpp"
#include "support/call.hpp"

namespace {

using jixtest::raised_code;

// Dimension lists start with the number of dimensions, followed by the extents, so {1, 3} means
// one dimension of 3 elements, not a 1 by 3 array.
JIX_MEMINT kDim2[] = {1, 2};
JIX_MEMINT kDim3[] = {1, 3};

struct Tag {
  const char *name;
  JIX_ULONG64 type;  // type code, or a definition's address
  // Null makes a scalar tag. Otherwise it points to a rank-first list such as kDim2, which is
  // handed on by address and not copied here.
  JIX_MEMINT *dims = nullptr;
  // When set, name is the parent structure's name instead of a tag name. A type of 0 then leaves
  // the parent to be looked up by that name.
  bool inherits = false;
};

// A tag's type slot holds either a small type code or a definition's address, so the pointer is
// turned into the same integer type that the codes use.
JIX_ULONG64 def_type(JIX_STRUCT_DEF *sdef) { return reinterpret_cast<JIX_ULONG64>(sdef); }

// A tag-definition list ending with the null entry.
std::vector<JIX_STRUCT_TAG_DEF> tag_list(const std::vector<Tag> &tags) {
  // The entries borrow the name and dimension pointers from the Tag values. Those must outlive the
  // list; string literals and the kDim arrays do.
  std::vector<JIX_STRUCT_TAG_DEF> out;
  for (const Tag &t : tags)
    out.push_back({const_cast<char *>(t.name), t.dims, reinterpret_cast<void *>(t.type),
                   t.inherits ? JIX_STRUCT_TAG_F_INHERITS : 0u});
  // No count is passed with the list, so the entry with a null name is what stops the reader.
  out.push_back({nullptr, nullptr, nullptr, 0});
  return out;
}

// The list is gone when this returns, yet the tests go on using the definition. With a null name
// the caller gets an anonymous definition holding one reference, which it must release. A named
// one is entered in the registry and is not released by the tests.
JIX_STRUCT_DEF *make(const char *name, const std::vector<Tag> &tags) {
  auto list = tag_list(tags);
  return JIX_MakeStruct(name, list.data());
}

// Interns the names and checks out the temporaries' first block, so that a
// leak check that follows counts only what the code under test keeps.
void warm_up(std::initializer_list<const char *> names) {
  for (const char *n : names) JIX_IdentHash(n, 0, 0, MSG_LONGJMP, nullptr);
  JIX_Deltmp(JIX_Gettmp());
}

// Reads the top-level tags in order. Inherited tags show up as separate entries because they are
// spliced in, while a nested structure gives a single offset however many tags it has.
std::vector<JIX_MEMINT> offsets(JIX_STRUCT_DEF *sdef) {
  std::vector<JIX_MEMINT> out;
  for (int i = 0; i < sdef->ntags; ++i) out.push_back(sdef->tags[i].offset);
  return out;
}

// ---- Layout -------------------------------------------------------------------

struct LayoutCase {
  // length is the stride from one element to the next, padding included, while data_length adds up
  // just the bytes of the tags. For a byte and a double, the double moves to offset 8, so length
  // is 16 and data_length is 1 + 8 = 9.
  const char *what;
  std::vector<Tag> tags;
  std::vector<JIX_MEMINT> offsets;
  JIX_MEMINT length;
  JIX_MEMINT data_length;
  bool refs;
};

// Each tag starts at the next multiple of its alignment, and the total is rounded up to the
// strictest alignment. INT, LONG64, UINT: 2 bytes at 0, 8 bytes at 8, 2 bytes at 16, giving 18
// rounded up to 24, with 12 bytes of data. Three strings of 16 bytes after a byte start at 8 and
// end at 56, with 49 bytes of data.
TEST(StructLayout, TagsAtNaturalAlignment) {
  const LayoutCase cases[] = {
      {"byte then double", {{"A", JIX_TYP_BYTE}, {"B", JIX_TYP_DOUBLE}}, {0, 8}, 16, 9, false},
      {"three bytes", {{"A", JIX_TYP_BYTE}, {"B", JIX_TYP_BYTE}, {"C", JIX_TYP_BYTE}}, {0, 1, 2}, 3, 3, false},
      {"complex aligns to 4", {{"A", JIX_TYP_BYTE}, {"C", JIX_TYP_COMPLEX}}, {0, 4}, 12, 9, false},
      {"string array of 3", {{"A", JIX_TYP_BYTE}, {"S", JIX_TYP_STRING, kDim3}}, {0, 8}, 56, 49, true},
      {"int then long64",
       {{"I", JIX_TYP_INT}, {"L", JIX_TYP_LONG64}, {"U", JIX_TYP_UINT}},
       {0, 8, 16},
       24,
       12,
       false},
      {"pointer", {{"A", JIX_TYP_BYTE}, {"P", JIX_TYP_PTR}}, {0, 4}, 8, 5, true},
      {"boolean is a byte", {{"A", JIX_STRUCT_TYPE_BOOLEAN}, {"B", JIX_TYP_INT}}, {0, 2}, 4, 3, false},
      {"dcomplex", {{"A", JIX_TYP_LONG}, {"Z", JIX_TYP_DCOMPLEX}}, {0, 8}, 24, 20, false},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Anonymous definitions keep the cases independent: nothing is entered under a name, so two
    // cases with a tag A of different types cannot conflict.
    JIX_STRUCT_DEF *s = make(nullptr, c.tags);
    EXPECT_EQ(offsets(s), c.offsets);
    EXPECT_EQ(s->length, c.length);
    EXPECT_EQ(s->data_length, c.data_length);
    EXPECT_EQ(s->contains_refs != 0, c.refs);
    // The single reference is the one returned to the test, so the release below is the last one.
    EXPECT_EQ(s->rcount, 1);
    JIX_StructDefRelease(s, MSG_LONGJMP, nullptr);
  }
}

TEST(StructLayout, NestedArraysAndInheritance) {
  // The long and the byte take 5 bytes, padded to 8 so that the next element's long is aligned.
  // This size and the alignment of 4 carry over to each structure that nests it.
  JIX_STRUCT_DEF *inner = make(nullptr, {{"L", JIX_TYP_LONG}, {"B", JIX_TYP_BYTE}});
  EXPECT_EQ(inner->length, 8);
  // The nested structure is placed by its own strictest member, the long, hence offset 4 and
  // length 4 + 8 = 12. Its inner padding is not counted as data: 1 + 5 = 6.
  JIX_STRUCT_DEF *outer = make(nullptr, {{"A", JIX_TYP_BYTE}, {"N", def_type(inner)}});
  EXPECT_EQ(offsets(outer), (std::vector<JIX_MEMINT>{0, 4}));
  EXPECT_EQ(outer->length, 12);
  EXPECT_EQ(outer->data_length, 6);
  // A nested structure tag always has a descriptor.
  ASSERT_TRUE(outer->tags[1].var.flags & JIX_VAR_ARRAY);
  EXPECT_EQ(outer->tags[1].var.value.arr->n_elts, 1);

  // Two nested elements of 8 bytes fill 4 to 20, so C lands at 20 and the length of 21 is rounded
  // up to 24. The data is 1 + 2 * 5 + 1 = 12 bytes.
  JIX_STRUCT_DEF *arr = make(nullptr, {{"A", JIX_TYP_BYTE}, {"N", def_type(inner), kDim2}, {"C", JIX_TYP_BYTE}});
  EXPECT_EQ(offsets(arr), (std::vector<JIX_MEMINT>{0, 4, 20}));
  EXPECT_EQ(arr->length, 24);
  EXPECT_EQ(arr->data_length, 12);

  JIX_STRUCT_DEF *parent = make("LAYOUT_PARENT", {{"X", JIX_TYP_INT}, {"Y", JIX_TYP_DOUBLE, kDim2}});
  // The list is built here instead of through make, because the call writes the parent's
  // definition into the first entry and the test has to read it afterwards.
  auto list = tag_list({{"LAYOUT_PARENT", 0, nullptr, true}, {"Z", JIX_TYP_BYTE}});
  JIX_STRUCT_DEF *child = JIX_MakeStruct("LAYOUT_CHILD", list.data());
  EXPECT_EQ(reinterpret_cast<JIX_STRUCT_DEF *>(list[0].type), parent) << "the looked-up definition is written back";
  // Inheriting replaces the parent's entry with the parent's tags, X and Y, so with Z there are
  // three. LAYOUT_PARENT itself does not become a tag. Y ends at 8 + 16 = 24, where Z goes, and 25
  // is rounded up to 32.
  ASSERT_EQ(child->ntags, 3);
  EXPECT_EQ(std::string(child->tags[1].id->name), "Y");
  EXPECT_EQ(offsets(child), (std::vector<JIX_MEMINT>{0, 8, 24}));
  EXPECT_EQ(child->length, 32);
  EXPECT_EQ(child->tags[1].var.value.arr, parent->tags[1].var.value.arr)
      << "a named parent's descriptors are shared";

  // Both outer definitions hold their own reference to inner, so the test gives back just the
  // three it got from make. The named parent and child stay in the registry.
  JIX_StructDefRelease(arr, MSG_LONGJMP, nullptr);
  JIX_StructDefRelease(outer, MSG_LONGJMP, nullptr);
  JIX_StructDefRelease(inner, MSG_LONGJMP, nullptr);
}

// Comparison goes by position, type and shape. The definition c has the same length as a, 8 bytes,
// so equal size alone must not count as equal, and d differs from a only in that its second tag is
// an array.
TEST(StructLayout, EqualDefinitionsIgnoreTagNames) {
  JIX_STRUCT_DEF *a = make(nullptr, {{"A", JIX_TYP_LONG}, {"B", JIX_TYP_FLOAT}});
  JIX_STRUCT_DEF *b = make(nullptr, {{"X", JIX_TYP_LONG}, {"Y", JIX_TYP_FLOAT}});
  JIX_STRUCT_DEF *c = make(nullptr, {{"A", JIX_TYP_LONG}, {"B", JIX_TYP_LONG}});
  JIX_STRUCT_DEF *d = make(nullptr, {{"A", JIX_TYP_LONG}, {"B", JIX_TYP_FLOAT, kDim2}});
  EXPECT_TRUE(JIX_StructDefEqual(a, b));
  EXPECT_FALSE(JIX_StructDefEqual(a, c));
  EXPECT_FALSE(JIX_StructDefEqual(a, d));
  for (JIX_STRUCT_DEF *s : {a, b, c, d}) JIX_StructDefRelease(s, MSG_LONGJMP, nullptr);
}

// ---- Named and anonymous definitions --------------------------------------

TEST(StructNamed, RedefinitionMustMatch) {
  JIX_STRUCT_DEF *first = make("POINT", {{"X", JIX_TYP_LONG}, {"Y", JIX_TYP_LONG}});
  // An identical redefinition yields the registered pointer, not a second definition, so code that
  // compares definitions by address keeps working.
  EXPECT_EQ(make("POINT", {{"X", JIX_TYP_LONG}, {"Y", JIX_TYP_LONG}}), first);
  EXPECT_EQ(JIX_StructGetNamedDefByStr("POINT"), first);
  EXPECT_EQ(JIX_StructGetNamedDefByStr("point"), nullptr) << "names are interned as given";

  struct Bad {
    std::vector<Tag> tags;
    int code;
  };
  // A different number of tags gives CONFD. With the same number, a mismatch in name, type or
  // shape at some position gives CONFT. The swapped X and Y have identical types, so that row
  // shows that tag names do count here, unlike in JIX_StructDefEqual.
  const Bad bad[] = {
      {{{"X", JIX_TYP_LONG}}, JIX_M_STRUC_CONFD},
      {{{"Y", JIX_TYP_LONG}, {"X", JIX_TYP_LONG}}, JIX_M_STRUC_CONFT},
      {{{"X", JIX_TYP_LONG}, {"Y", JIX_TYP_DOUBLE}}, JIX_M_STRUC_CONFT},
      {{{"X", JIX_TYP_LONG}, {"Y", JIX_TYP_LONG, kDim2}}, JIX_M_STRUC_CONFT},
  };
  // The names X, Y and POINT are interned by now, so the attempts below have no lasting reason to
  // raise the total.
  const JIX_MEMINT before = jix::mem_stats().current;
  for (const Bad &b : bad) EXPECT_EQ(raised_code([&] { make("POINT", b.tags); }), b.code);
  EXPECT_EQ(jix::mem_stats().current, before) << "the rejected candidate is freed";
  EXPECT_EQ(JIX_StructGetNamedDefByStr("POINT"), first);
  // A refused candidate must leave the registered definition as it was; one of the rejected lists
  // declared this tag as a double.
  EXPECT_EQ(first->tags[1].var.type, JIX_TYP_LONG);

  // The same conflict under MSG_RET comes back as a null pointer instead of being raised, so
  // callers using that action have to test the result.
  auto list = tag_list({{"X", JIX_TYP_LONG}});
  EXPECT_EQ(JIX_MakeStructInternal("POINT", 0, list.data(), MSG_RET), nullptr);
}

// A structure expression's name gets an empty definition with room for its
// tags; a later request for another tag count is refused.
TEST(StructNamed, GetOrCreateMakesAnEmptyDefinition) {
  JIX_IDENT *name = JIX_IdentHash("PENDING_SHAPE", 0, 0, MSG_LONGJMP, nullptr);
  // The count is fixed at creation although no tag has a type yet, which is why the length is 0.
  // The definition is findable at once, so a lookup can return one that has no layout.
  JIX_STRUCT_DEF *made = JIX_StructDefGetOrCreate(name, 3);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->id, name);
  EXPECT_EQ(made->ntags, 3);
  EXPECT_EQ(made->length, 0);
  EXPECT_EQ(JIX_StructDefFind(name), made) << "entered in the registry";
  EXPECT_EQ(JIX_StructDefGetOrCreate(name, 3), made);
  EXPECT_EQ(JIX_StructDefGetOrCreate(name, 2), nullptr);

  // The count rule also holds for a definition that was complete beforehand: two tags match and
  // return it, one tag is refused with null.
  JIX_STRUCT_DEF *point = make("POINT2", {{"X", JIX_TYP_LONG}, {"Y", JIX_TYP_LONG}});
  JIX_IDENT *point_name = JIX_IdentHash("POINT2", 0, 0, MSG_LONGJMP, nullptr);
  EXPECT_EQ(JIX_StructDefGetOrCreate(point_name, 2), point);
  EXPECT_EQ(JIX_StructDefGetOrCreate(point_name, 1), nullptr);
}

TEST(StructNamed, UndefinedInheritedStructure) {
  auto list = tag_list({{"NO_SUCH_STRUCT", 0, nullptr, true}});
  EXPECT_EQ(raised_code([&] { JIX_MakeStruct("CHILD", list.data()); }), JIX_M_STRUC_UNDEF);
  EXPECT_EQ(JIX_MakeStructInternal("CHILD", 0, list.data(), MSG_RET), nullptr);
  // The parent is missing, so the child must not remain in the registry half built; a later lookup
  // would otherwise find it.
  EXPECT_EQ(JIX_StructGetNamedDefByStr("CHILD"), nullptr);
}

// A name without a tag list finds the existing definition; an unknown name
// or no name at all is refused, never read through the null list.
TEST(StructNamed, NameAloneFindsTheDefinition) {
  JIX_STRUCT_DEF *point = make("LOOKED_UP", {{"X", JIX_TYP_LONG}});
  EXPECT_EQ(JIX_MakeStruct("LOOKED_UP", nullptr), point);
  EXPECT_EQ(raised_code([] { JIX_MakeStruct("NEVER_DEFINED", nullptr); }), JIX_M_STRUC_UNDEF);
  EXPECT_EQ(raised_code([] { JIX_MakeStruct(nullptr, nullptr); }), JIX_M_STRUC_UNDEF);
  EXPECT_EQ(JIX_MakeStructInternal("NEVER_DEFINED", 0, nullptr, MSG_RET), nullptr);
  EXPECT_EQ(JIX_StructGetNamedDefByStr("NEVER_DEFINED"), nullptr) << "nothing is entered";
}

TEST(StructAnonymous, ReferenceCountsFreeNestedDefinitions) {
  warm_up({"NAMED_LEAF", "V", "S", "I", "N"});
  const JIX_MEMINT before = jix::mem_stats().current;
  JIX_STRUCT_DEF *named = make("NAMED_LEAF", {{"V", JIX_TYP_LONG}});
  const JIX_MEMINT with_named = jix::mem_stats().current;
  JIX_STRUCT_DEF *inner = make(nullptr, {{"S", JIX_TYP_STRING}});
  JIX_STRUCT_DEF *outer = make(nullptr, {{"I", def_type(inner)}, {"N", def_type(named)}});
  EXPECT_EQ(inner->rcount, 2);
  EXPECT_TRUE(outer->contains_refs) << "a nested string counts";

  JIX_VPTR v;
  // Structure data holds a reference to its definition, so the count goes from 1 to 2 and outer
  // outlives the test's own release.
  JIX_MakeTempStruct(outer, 1, nullptr, &v, 1);
  EXPECT_EQ(outer->rcount, 2);
  EXPECT_TRUE(outer->flags & JIX_STRUCT_F_INSTANTIATED);
  // Releasing inner first is fine because outer still refers to it. The counts are then inner 1
  // and outer 2, and the next release takes outer to 1, held by the temporary alone.
  JIX_StructDefRelease(inner, MSG_LONGJMP, nullptr);  // the test's own reference
  JIX_StructDefRelease(outer, MSG_LONGJMP, nullptr);
  EXPECT_EQ(outer->rcount, 1);
  JIX_Deltmp(v);  // the last reference: outer and inner go, the named one stays
  EXPECT_EQ(jix::mem_stats().current, with_named);
  EXPECT_EQ(JIX_StructGetNamedDefByStr("NAMED_LEAF"), named);
  // Shows that the named definition takes memory at all, so that the equality with with_named
  // above really means it was kept.
  EXPECT_GT(with_named, before);
}

// ---- Tags ------------------------------------------------------------------------

TEST(StructTags, LookupByIdentifierNameAndIndex) {
  JIX_STRUCT_DEF *s = make("TAGGED", {{"ALPHA", JIX_TYP_BYTE}, {"BETA", JIX_TYP_DOUBLE}});
  JIX_VPTR t = nullptr;
  // The result is the tag's byte offset, and the descriptor comes back through the last argument.
  // ALPHA takes byte 0 and the double is aligned to 8.
  EXPECT_EQ(JIX_StructTagInfoByName(s, "BETA", MSG_LONGJMP, &t), 8);
  EXPECT_EQ(t->type, JIX_TYP_DOUBLE);
  EXPECT_EQ(raised_code([&] { JIX_StructTagInfoByName(s, "beta", MSG_LONGJMP, &t); }), JIX_M_TAG_UNDEF);
  // A failure is -1, since 0 is the valid offset of the first tag. The name has not been interned
  // at this point, and the lookup has to cope with that too.
  EXPECT_EQ(JIX_StructTagInfoByName(s, "GAMMA_NEVER_INTERNED", MSG_RET, &t), -1);
  EXPECT_EQ(JIX_StructTagInfoByIndex(s, 1, MSG_LONGJMP, &t), 8);
  // Indices run from 0 to one below the number of tags, so 2 is just past the end of this two-tag
  // structure.
  EXPECT_EQ(raised_code([&] { JIX_StructTagInfoByIndex(s, 2, MSG_LONGJMP, &t); }), JIX_M_TAG_UNDEF);
  char *sname = nullptr;
  EXPECT_STREQ(JIX_StructTagNameByIndex(s, 0, MSG_LONGJMP, &sname), "ALPHA");
  EXPECT_STREQ(sname, "TAGGED");
  // A negative index is refused as well, and the pointer for the structure's name may be null when
  // the caller has no use for it.
  EXPECT_EQ(JIX_StructTagNameByIndex(s, -1, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(JIX_StructNumTags(s), 2);
}

TEST(StructTags, TagNamesAreValidated) {
  // Names are brought to identifier form: letters become upper case and a blank becomes an
  // underscore. Underscore and dollar sign are kept.
  EXPECT_STREQ(JIX_StructTagIdentHash("my tag")->name, "MY_TAG");
  EXPECT_STREQ(JIX_StructTagIdentHash("_x$1")->name, "_X$1");
  // One case for each reason to refuse: an empty name, a leading digit, a character not allowed in
  // identifiers, and a reserved word.
  for (const char *bad : {"", "1abc", "a-b", "IF"})
    EXPECT_EQ(raised_code([&] { JIX_StructTagIdentHash(bad); }), JIX_M_STRUC_ILLTAGNAM) << bad;
}

TEST(StructTags, DuplicatesAndAbbreviations) {
  JIX_IDENT *a = JIX_IdentHash("AXIS", 0, 0, MSG_LONGJMP, nullptr);
  JIX_IDENT *b = JIX_IdentHash("BOX", 0, 0, MSG_LONGJMP, nullptr);
  JIX_IDENT *c = JIX_IdentHash("COLOR", 0, 0, MSG_LONGJMP, nullptr);
  JIX_IDENT *list[] = {a, b, c, b, a};
  // The result is the first index whose identifier occurred earlier: index 3 repeats BOX from
  // index 1, before index 4 repeats AXIS. Since index 0 has nothing before it, 0 can stand for no
  // duplicate, as in the call on the first three.
  EXPECT_EQ(JIX_IdentListFindDuplicate(list, 5), 3);
  EXPECT_EQ(JIX_IdentListFindDuplicate(list, 3), 0);
  for (JIX_IDENT *id : {a, b, c}) EXPECT_EQ(id->len, static_cast<int32_t>(std::strlen(id->name)));
  JIX_IDENT *col = JIX_IdentHash("COL", 0, 0, MSG_LONGJMP, nullptr);
  // COL is a prefix of COLOR at index 2. With the bound lowered to 2, AXIS and BOX are the only
  // candidates and the result is -1, because 0 would be a valid match.
  EXPECT_EQ(JIX_IdentFindAbbrev(col, list, 0, 3), 2);
  EXPECT_EQ(JIX_IdentFindAbbrev(col, list, 0, 2), -1);
}

TEST(StructTags, TagAddressChecks) {
  JIX_STRUCT_DEF *s = make("ADDRESSED", {{"A", JIX_TYP_BYTE}, {"V", JIX_TYP_FLOAT, kDim3}});
  JIX_VPTR v;
  char *data = JIX_MakeTempStruct(s, 1, nullptr, &v, 1);
  JIX_ARRAY *desc = nullptr;
  // The float array is aligned to 4 after the one-byte tag, so its address is 4 past the start of
  // the element. Type and element count are both checked before the address is returned.
  EXPECT_EQ(JIX_StructGetTagAddress(v, "V", JIX_TYP_FLOAT, 3, &desc), data + 4);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->n_elts, 3);
  EXPECT_EQ(raised_code([&] { JIX_StructGetTagAddress(v, "V", JIX_TYP_DOUBLE, 0, nullptr); }), JIX_M_STRUC_CONFT);
  // A type of 0 skips the type check, so this call gets as far as the count: 4 elements are asked
  // for and V has 3. In the call above, the wrong type is refused with a required count of 0.
  EXPECT_EQ(raised_code([&] { JIX_StructGetTagAddress(v, "V", 0, 4, nullptr); }), JIX_M_TOOFEWELTS);
  JIX_Deltmp(v);
}

// ---- Finding named structures ------------------------------------------------

JIX_IDENT *g_ran = nullptr;
// Stands in for running a define procedure: it notes which one was asked for and enters the
// structure. The pointer from make can be dropped because the registry keeps the named definition.
bool define_point3(JIX_IDENT *procedure) {
  g_ran = procedure;
  make("POINT3", {{"X", JIX_TYP_FLOAT}, {"Y", JIX_TYP_FLOAT}, {"Z", JIX_TYP_FLOAT}});
  return true;
}
// Answers from the procedure's name alone and defines nothing, which lets the test tell an
// availability check from a real definition.
bool point3_available(JIX_IDENT *procedure) { return std::strcmp(procedure->name, "POINT3__DEFINE") == 0; }

TEST(StructFind, DefineProcedureRunsOnFirstUse) {
  JIX_IDENT *name = JIX_IdentHash("POINT3", 0, 0, MSG_LONGJMP, nullptr);
  EXPECT_EQ(raised_code([&] { JIX_StructDefFindOrDefine(name); }), JIX_M_STRUC_UNDEF);
  EXPECT_EQ(JIX_StructDefIsAvailable("point3"), 0);

  // The member initializer installs the two procedures and keeps the previous pair. The destructor
  // puts that pair back even when an ASSERT leaves the test early, so later tests do not run these
  // procedures.
  struct Restore {
    jix::StructDefineProcedures saved = jix::set_struct_define_procedures({define_point3, point3_available});
    ~Restore() { jix::set_struct_define_procedures(saved); }
  } restore;
  // The structure's name is given in lower case, yet the procedure asked about is POINT3__DEFINE:
  // the name is upper-cased and the suffix appended.
  EXPECT_EQ(JIX_StructDefIsAvailable("point3"), 1);
  EXPECT_EQ(JIX_StructDefFind(name), nullptr) << "availability defines nothing";
  JIX_STRUCT_DEF *s = JIX_StructDefFindOrDefine(name);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(g_ran->name, "POINT3__DEFINE");
  EXPECT_EQ(s->length, 12);
  // Cleared so that a second run of the procedure would show up as a non-null value below.
  g_ran = nullptr;
  EXPECT_EQ(JIX_StructDefFindOrDefine(name), s);
  EXPECT_EQ(g_ran, nullptr) << "a known structure runs nothing";
  EXPECT_EQ(JIX_StructDefIsAvailable(""), 0);
}

std::vector<std::string> g_classes;
// Writes the class name followed by its superclasses, for example "DERIVED BASE_A BASE_B". The
// address of a static variable serves as a non-null class pointer shared by every class recorded
// here.
JIX_OBJ_DEF *record_class(JIX_IDENT *name, JIX_IDENT **supers, int n, int) {
  std::string entry = name->name;
  for (int i = 0; i < n; ++i) entry += std::string(" ") + supers[i]->name;
  g_classes.push_back(entry);
  static int token;
  return reinterpret_cast<JIX_OBJ_DEF *>(&token);
}

TEST(StructFind, NamedInheritanceMakesClasses) {
  // the object code's hooks come back for the tests after this one
  struct Restore {
    jix::StructClassHooks saved = jix::set_struct_class_hooks({record_class, nullptr, nullptr});
    ~Restore() { jix::set_struct_class_hooks(saved); }
  } restore;
  make("BASE_A", {{"A", JIX_TYP_LONG}});
  make("BASE_B", {{"B", JIX_TYP_LONG}});
  JIX_STRUCT_DEF *anon_base = make(nullptr, {{"C", JIX_TYP_LONG, kDim2}});
  // The first two parents are found by name. The third passes its definition directly, since an
  // anonymous structure has no registry entry to look up.
  auto list = tag_list({{"BASE_A", 0, nullptr, true},
                        {"BASE_B", 0, nullptr, true},
                        {"ANON", def_type(anon_base), nullptr, true},
                        {"D", JIX_TYP_BYTE}});
  JIX_STRUCT_DEF *derived = JIX_MakeStruct("DERIVED", list.data());
  // Superclasses are recorded before the class built on them. The anonymous parent contributes
  // tags but is no class, so it is missing from the list of supers.
  EXPECT_EQ(g_classes, (std::vector<std::string>{"BASE_A", "BASE_B", "DERIVED BASE_A BASE_B"}));
  EXPECT_NE(derived->object, nullptr);
  // A, B and C come from the three parents and D is the child's own, which puts the array tag C at
  // index 2 below.
  ASSERT_EQ(derived->ntags, 4);
  EXPECT_NE(derived->tags[2].var.value.arr, anon_base->tags[0].var.value.arr)
      << "an anonymous parent's descriptors are copied";
  EXPECT_EQ(derived->tags[2].var.value.arr->n_elts, 2);
  // The copied descriptor is what lets the anonymous parent go while DERIVED stays registered.
  JIX_StructDefRelease(anon_base, MSG_LONGJMP, nullptr);
}

// ---- Session reset -------------------------------------------------------------

TEST(StructReset, KeepsPermanentModuleAndStubEntries) {
  // what earlier tests of this process left: a full reset keeps only the
  // permanent entries, which the count below starts from
  JIX_StructResetSession(0);
  // This tree holds both definitions and stubs, keyed by identifier, which is why the test can
  // insert a stub directly and count all the entries together.
  JIX_RBTREE *tree = jix::builtin_tree(jix::BuiltinTree::GlobalStruct);
  const auto kept = JIX_RBtreeNumEntries(tree);
  auto one = tag_list({{"V", JIX_TYP_LONG}});
  JIX_STRUCT_DEF *perm = JIX_MakeStructInternal("KEEP_PERM", JIX_STRUCT_NAME_F_PERMANENT, one.data(), MSG_LONGJMP);
  JIX_STRUCT_STUB *stub = JIX_StructStubAlloc(MSG_LONGJMP);
  JIX_IDENT *stub_name = JIX_IdentHash("MODULE_STRUCT", 0, 0, MSG_LONGJMP, nullptr);
  stub->id = stub_name;
  JIX_RBtreeInsert_ID(tree, stub_name, stub, nullptr, MSG_LONGJMP, nullptr);
  // A stub that names no module cannot be resolved.
  EXPECT_EQ(raised_code([&] { JIX_StructDefFind(stub_name); }), JIX_M_DLM_NOSTRUCT);

  // Taken after the permanent entry and the stub exist, and with the names interned, so the
  // difference measured below is the user definition alone.
  warm_up({"USER_DEF", "S"});
  const JIX_MEMINT before_user = jix::mem_stats().current;
  make("USER_DEF", {{"S", JIX_TYP_STRING}});
  // An argument of 1 drops the user's definition but spares the stub; the call with 0 further down
  // removes the stub as well. The permanent definition survives both, at the same address.
  JIX_StructResetSession(1);
  EXPECT_EQ(jix::mem_stats().current, before_user) << "the user definition is freed";
  EXPECT_EQ(JIX_StructGetNamedDefByStr("USER_DEF"), nullptr);
  EXPECT_EQ(JIX_StructGetNamedDefByStr("KEEP_PERM"), perm);
  EXPECT_EQ(JIX_RBtreeSearch_ID(tree, stub_name), stub);

  const JIX_MEMINT free_before = JIX_LinkNodeFreeLength(&jix::struct_stub_pool());
  JIX_StructResetSession(0);
  EXPECT_EQ(JIX_RBtreeSearch_ID(tree, stub_name), nullptr);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&jix::struct_stub_pool()), free_before + 1) << "the stub goes back to its pool";
  EXPECT_EQ(JIX_StructGetNamedDefByStr("KEEP_PERM"), perm);
  // Of the entries added by this test only KEEP_PERM is left.
  EXPECT_EQ(JIX_RBtreeNumEntries(tree), kept + 1);
}

// ---- Structure data --------------------------------------------------------------

// {NAME: STRING, N: {S: STRING, L: LONG}, V: LONG}, anonymous.
struct StringStruct {
  // The member order matters: inner must be initialized before outer, whose tag list takes inner's
  // address.
  JIX_STRUCT_DEF *inner = make(nullptr, {{"S", JIX_TYP_STRING}, {"L", JIX_TYP_LONG}});
  JIX_STRUCT_DEF *outer = make(nullptr, {{"NAME", JIX_TYP_STRING}, {"N", def_type(inner)}, {"V", JIX_TYP_LONG}});
  ~StringStruct() {
    JIX_StructDefRelease(outer, MSG_LONGJMP, nullptr);
    JIX_StructDefRelease(inner, MSG_LONGJMP, nullptr);
  }
  // NAME is the first tag, so the element's address is already the address of the string.
  JIX_STRING *name(char *elt) { return reinterpret_cast<JIX_STRING *>(elt); }
  // S is the first tag of the nested structure, so the offset of N leads straight to it.
  JIX_STRING *inner_s(char *elt) { return reinterpret_cast<JIX_STRING *>(elt + outer->tags[1].offset); }
  // Builds n elements whose texts carry their index, such as "name1" and "inner1", so a test can
  // tell where a string came from. The caller owns the temporary and must delete it or move it
  // into a variable.
  JIX_VPTR value(JIX_MEMINT n, char **data) {
    JIX_VPTR v;
    *data = JIX_MakeTempStructVector(outer, n, &v, 1);
    for (JIX_MEMINT i = 0; i < n; ++i) {
      // Elements are length bytes apart, not data_length, because the padding is part of the
      // stride.
      char *elt = *data + i * outer->length;
      JIX_StrStore(name(elt), ("name" + std::to_string(i)).c_str());
      JIX_StrStore(inner_s(elt), ("inner" + std::to_string(i)).c_str());
    }
    return v;
  }
};

constexpr std::initializer_list<const char *> kStringStructNames = {"NAME", "N", "V", "S", "L"};

TEST(StructData, CopyGivesOwnStringsAndFreesCleanly) {
  warm_up(kStringStructNames);
  const JIX_MEMINT before = jix::mem_stats().current;
  {
    // The inner scope ends before the final memory check, so that the destructor has released both
    // definitions by then.
    StringStruct t;
    char *data;
    JIX_VPTR src = t.value(2, &data);
    JIX_VARIABLE copy{};
    // Afterwards src must not be deleted by the test, while data still points at the elements,
    // which now belong to copy.
    JIX_VarCopy(src, &copy);  // a temporary is moved
    JIX_VARIABLE second{};
    JIX_VarCopy(&copy, &second);
    char *d2 = reinterpret_cast<char *>(second.value.arr->data);
    // Looks at the nested string of the second element, which a copy that handled just the first
    // element or just the top-level strings would leave shared.
    EXPECT_NE(t.inner_s(d2 + t.outer->length)->s, t.inner_s(data + t.outer->length)->s);
    EXPECT_EQ(jix::string_text(t.inner_s(d2 + t.outer->length)), "inner1");
    // The three references are the one in StringStruct and one for each of the two variables.
    EXPECT_EQ(t.outer->rcount, 3);
    JIX_Delvar(&copy);
    // If the two variables shared their texts, deleting copy would have taken this one away.
    EXPECT_EQ(jix::string_text(t.name(d2)), "name0");
    JIX_Delvar(&second);
  }
  EXPECT_EQ(jix::mem_stats().current, before);
}

TEST(StructData, AssignElementToItselfAndOverlappingRanges) {
  warm_up(kStringStructNames);
  {
    // Naming a variable in a message sets up the name tables once: let that
    // happen before counting.
    JIX_VARIABLE dummy{};
    JIX_MessageVE_NOTSCALAR(&dummy, MSG_SUPPRESS);
  }
  const JIX_MEMINT before = jix::mem_stats().current;
  {
    StringStruct t;
    char *data;
    JIX_VARIABLE named{};  // a named variable, so that messages can name it
    JIX_VarCopy(t.value(4, &data), &named);
    JIX_VPTR v = &named;
    // Source and destination are the same element. Freeing the destination's strings before
    // reading the source would destroy the text being copied.
    JIX_StructAssignElement(v, v, reinterpret_cast<UCHAR *>(data), reinterpret_cast<UCHAR *>(data));
    EXPECT_EQ(jix::string_text(t.inner_s(data)), "inner0");

    // Elements 1..3 take 0..2: the ranges overlap by two elements.
    const JIX_MEMINT len = t.outer->length;
    // The elements 0, 1, 2, 3 must become 0, 0, 1, 2. Copying from the front would overwrite
    // element 1 before it is read and spread element 0 over all four.
    JIX_DataCopyReplace(data + len, data, v, 3);
    const char *expect[] = {"0", "0", "1", "2"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(jix::string_text(t.name(data + i * len)), std::string("name") + expect[i]);
      EXPECT_EQ(jix::string_text(t.inner_s(data + i * len)), std::string("inner") + expect[i]);
    }
    EXPECT_NE(t.name(data)->s, t.name(data + len)->s) << "each copy owns its text";

    JIX_VPTR other;
    char *odata = JIX_MakeTempStruct(t.outer, 1, nullptr, &other, 1);
    // After the shift the last element holds the texts numbered 2. The address picks this one
    // element out of the four.
    JIX_StructAssignElement(other, v, reinterpret_cast<UCHAR *>(odata), reinterpret_cast<UCHAR *>(data + 3 * len));
    EXPECT_EQ(jix::string_text(t.inner_s(odata)), "inner2");
    // Without a source address the source variable itself has to be a single element; this one has
    // four, so it is refused.
    EXPECT_EQ(raised_code([&] { JIX_StructAssignElement(other, v, reinterpret_cast<UCHAR *>(odata), nullptr); }),
              JIX_M_NOTSCALAR);
    JIX_Deltmp(other);
    JIX_Delvar(v);
  }
  EXPECT_EQ(jix::mem_stats().current, before);
}

TEST(StructData, MismatchedDefinitionsAreRefused) {
  // The two structures agree in name and number of tags but not in type, a long against a double,
  // so the data cannot be assigned.
  JIX_STRUCT_DEF *a = make("SHAPE_A", {{"X", JIX_TYP_LONG}});
  JIX_STRUCT_DEF *b = make("SHAPE_B", {{"X", JIX_TYP_DOUBLE}});
  JIX_VARIABLE va{}, vb{};
  JIX_VPTR ta, tb;
  char *da = JIX_MakeTempStruct(a, 1, nullptr, &ta, 1);
  JIX_MakeTempStruct(b, 1, nullptr, &tb, 1);
  JIX_VarCopy(ta, &va);
  JIX_VarCopy(tb, &vb);
  // A null source address is acceptable here because vb has a single element, so the error raised
  // is the one about the definitions and not NOTSCALAR.
  EXPECT_EQ(raised_code([&] { JIX_StructAssignElement(&va, &vb, va.value.arr->data, nullptr); }), JIX_M_CONF_STRUCT);
  (void)da;
  JIX_Delvar(&va);
  JIX_Delvar(&vb);
}

TEST(StructData, StringArrayCopyReplaceOverlaps) {
  JIX_VPTR v;
  JIX_MEMINT n = 3;
  auto *s = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, 0, &v));
  for (int i = 0; i < 3; ++i) JIX_StrStore(s + i, std::string(20, static_cast<char>('a' + i)).c_str());
  // The opposite direction to the structure test: elements 0 and 1 take 1 and 2, so a, b, c
  // becomes b, c, c. Copying from the back would overwrite element 1 before element 0 had read it
  // and give c, c, c.
  JIX_DataCopyReplace(s, s + 1, v, 2);
  EXPECT_EQ(jix::string_text(s), std::string(20, 'b'));
  EXPECT_EQ(jix::string_text(s + 1), std::string(20, 'c'));
  EXPECT_EQ(jix::string_text(s + 2), std::string(20, 'c'));
  JIX_Deltmp(v);
}

}  // namespace
