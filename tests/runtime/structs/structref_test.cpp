// Structure references: result shapes of tag steps with subscripts, stores
// and increments through them, their limits and errors, and the visibility
// of object instance data on every path (base, tag index, object in a tag).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/structs/structref.hpp"
#include "support/call.hpp"

namespace {

using jix::struct_ref_level_count;
using jixtest::raised_code;

JIX_IDENT *id(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

// A structure variable that the test owns (not a temporary).
struct Owned {
  JIX_VARIABLE v{};
  // The copy moves the temporary's data into v, so the caller must not delete the temporary
  // afterwards. Pointers to its data remain usable for as long as this object lives.
  explicit Owned(JIX_VPTR temporary) { JIX_VarCopy(temporary, &v); }
  ~Owned() { JIX_Delvar(&v); }
  float *floats() { return reinterpret_cast<float *>(v.value.arr->data); }
};

// One subscript list on the interpreter stack: values in order, the
// topmost last.
struct Subs {
  // Adding a subscript can move these values to another address, so pointers to them are not kept
  // from one call to the next.
  std::vector<JIX_VARIABLE> vals;
  std::vector<jixtest::ArrayValue *> arrays;
  // Holds the index data that the array descriptors point at. Growing the outer vector moves the
  // inner vectors without moving their buffers, so those pointers stay valid.
  std::vector<std::vector<JIX_LONG>> store;
  uint32_t kinds = 0;
  int n = 0;
  std::vector<JIX_VPTR> stack;
  Subs() = default;
  // The destructor deletes the arrays, so a copied object would delete them a second time.
  Subs(const Subs &) = delete;
  ~Subs() {
    for (auto *a : arrays) delete a;
  }
  Subs &scalar(JIX_LONG i) {
    vals.push_back(jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, i));
    // Each subscript takes three bits and earlier ones are shifted up, so the last subscript's
    // kind is in the lowest bits. The same packing is used for array subscripts.
    kinds = kinds * 8 + JIX_SUBSCR_EXPR;
    ++n;
    return *this;
  }
  Subs &array(std::vector<JIX_LONG> idx) {
    store.push_back(std::move(idx));
    // Has to come before the address is taken on the next line, since shrinking may move the
    // buffer.
    store.back().shrink_to_fit();
    arrays.push_back(new jixtest::ArrayValue(JIX_TYP_LONG, store.back().data(),
                                             static_cast<JIX_MEMINT>(store.back().size()), sizeof(JIX_LONG)));
    // This copies the variable but not the array descriptor behind it, which still belongs to the
    // ArrayValue. That is why the ArrayValue objects are kept until the destructor.
    vals.push_back(*arrays.back()->var());
    kinds = kinds * 8 + JIX_SUBSCR_EXPR;
    ++n;
    return *this;
  }
  // Returns the address of the last pointer, as the top of a stack on which earlier subscripts lie
  // below. The pointers are rebuilt on each call because vals may have moved. Without subscripts
  // the result is null, and n is 0 to match.
  JIX_VPTR *top() {
    stack.clear();
    for (auto &v : vals) stack.push_back(&v);
    return stack.empty() ? nullptr : &stack.back();
  }
};

class StructRef : public ::testing::Test {
 protected:
  void SetUp() override {
    // The level count outlives a single test. A reference that raised an error may still be open,
    // so it is cleared before and after each one.
    struct_ref_level_count() = 0;
    static JIX_MEMINT five[] = {1, 5};
    static JIX_STRUCT_TAG_DEF tags[] = {
        {const_cast<char *>("A"), five, reinterpret_cast<void *>(JIX_TYP_FLOAT), 0},
        {const_cast<char *>("B"), nullptr, reinterpret_cast<void *>(JIX_TYP_STRING), 0},
        {const_cast<char *>("C"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
        {nullptr, nullptr, nullptr, 0}};
    // Runs for every test with the same static list. After the first time the redefinition matches
    // and the registered definition comes back.
    sdef = JIX_MakeStruct("SREF_ABC", tags);
    JIX_VPTR t = nullptr;
    JIX_MakeTempStructVector(sdef, 3, &t, 1);
    s = std::make_unique<Owned>(t);
    // Each value tells its place: element 2, index 4 holds 24. A wrong stride or a swapped order
    // therefore shows up in the number itself.
    for (int e = 0; e < 3; ++e)
      for (int k = 0; k < 5; ++k) element_a(e)[k] = static_cast<float>(e * 10 + k);
  }
  void TearDown() override { struct_ref_level_count() = 0; }

  // Goes to the data directly and not through a structure reference, so the tests check stores
  // independently of the code under test. It steps by length because B and C lie between one A and
  // the next.
  float *element_a(int e) {
    return reinterpret_cast<float *>(s->v.value.arr->data + e * sdef->length + sdef->tags[0].offset);
  }

  // base[sub0].tag[sub1]
  void begin_tag(JIX_VPTR base, Subs &s0, const char *tag, Subs &s1) {
    // Opens a level and adds one tag step, leaving the reference open. The caller has to finish it
    // with a fetch, store or increment, which closes the level, or reset the count after an error.
    // The number of stack values used is dropped here.
    int used = 0;
    JIX_StructRefBegin(base, s0.n, s0.kinds, nullptr, s0.top(), &used, 0);
    JIX_StructRefTag(id(tag), s1.n, s1.kinds, s1.top(), &used);
  }

  JIX_STRUCT_DEF *sdef = nullptr;
  std::unique_ptr<Owned> s;
};

// An empty list stands for a scalar, which has no array descriptor to read.
std::vector<JIX_MEMINT> dims_of(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) return {};
  return std::vector<JIX_MEMINT>(v->value.arr->dim, v->value.arr->dim + v->value.arr->n_dim);
}

// The tag's dimensions come first and the structure elements last, so s.a is [5, 3]. A scalar
// subscript removes its dimension, while an array subscript keeps one even for a single index:
// s[1].a[2] is a scalar, but s[[1]].a[[2]] is an array of 1. The value 24 for s[[2,0]].a[4] comes
// from element 2, since the elements follow the subscript's order.
TEST_F(StructRef, ResultShapeFollowsTheSteps) {
  struct Case {
    const char *what;
    std::vector<JIX_LONG> base;  // empty: none; one entry and scalar: index
    bool base_array;
    std::vector<JIX_LONG> tag;
    bool tag_array;
    std::vector<JIX_MEMINT> dims;  // empty: scalar
    float first;
  } cases[] = {
      {"s.a", {}, false, {}, false, {5, 3}, 0},         {"s[1].a", {1}, false, {}, false, {5}, 10},
      {"s.a[2]", {}, false, {2}, false, {3}, 2},        {"s[1].a[2]", {1}, false, {2}, false, {}, 12},
      {"s[[1]].a[[2]]", {1}, true, {2}, true, {1}, 12}, {"s[[2,0]].a[4]", {2, 0}, true, {4}, false, {2}, 24},
  };
  for (const Case &c : cases) {
    Subs s0, s1;
    // An empty list means no subscript at all, which is not the same as an index of 0: it selects
    // every element and keeps the dimension.
    if (!c.base.empty()) c.base_array ? s0.array(c.base) : s0.scalar(c.base[0]);
    if (!c.tag.empty()) c.tag_array ? s1.array(c.tag) : s1.scalar(c.tag[0]);
    begin_tag(&s->v, s0, "A", s1);
    JIX_VPTR r = JIX_StructRefFetch(0, 1);
    EXPECT_EQ(dims_of(r), c.dims) << c.what;
    EXPECT_EQ(r->type, JIX_TYP_FLOAT) << c.what;
    // A scalar result carries its value in the variable itself, so there is no data pointer to
    // follow.
    const float *p = (r->flags & JIX_VAR_ARRAY) ? reinterpret_cast<float *>(r->value.arr->data) : &r->value.f;
    EXPECT_EQ(p[0], c.first) << c.what;
    JIX_Deltmp(r);
    EXPECT_EQ(struct_ref_level_count(), 0) << c.what;
  }
}

// All five values of one element come before those of the next. For example, position 7 of the
// result is element 1, index 2, with the value 12.
TEST_F(StructRef, FetchOfAllTagsGathersInElementOrder) {
  Subs none;
  begin_tag(&s->v, none, "A", none);
  JIX_VPTR r = JIX_StructRefFetch(0, 1);
  const float *p = reinterpret_cast<float *>(r->value.arr->data);
  for (int e = 0; e < 3; ++e)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(p[e * 5 + k], e * 10 + k);
  JIX_Deltmp(r);
}

TEST_F(StructRef, StringTagsAreCopiedIntoTheResult) {
  // Points at B in element 0, inside the variable's own data, so the comparison of addresses below
  // is against the stored original.
  auto *b = reinterpret_cast<JIX_STRING *>(s->v.value.arr->data + sdef->tags[1].offset);
  JIX_StrStore(b, "hello");
  Subs one, none;
  one.scalar(0);
  begin_tag(&s->v, one, "B", none);
  JIX_VPTR r = JIX_StructRefFetch(0, 1);
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_STREQ(r->value.str.s, "hello");
  EXPECT_NE(r->value.str.s, b->s);  // its own text
  JIX_Deltmp(r);
}

TEST_F(StructRef, StoresSpreadOrSliceTheValue) {
  Subs none, first;
  first.scalar(0);
  // s.a = 7: every value of every element.
  begin_tag(&s->v, none, "A", none);
  JIX_VARIABLE seven = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 7);
  // The long is converted to the tag's type and one value fills all 15 places.
  JIX_StructRefStore(&seven, 1);
  for (int e = 0; e < 3; ++e)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(element_a(e)[k], 7.0f);
  // s[0].a = [1, 2]: the first two of element 0 only.
  float two[] = {1, 2};
  jixtest::ArrayValue pair(JIX_TYP_FLOAT, two, 2, sizeof(float));
  Subs first2;
  first2.scalar(0);
  begin_tag(&s->v, first2, "A", none);
  // A shorter array fills the tag from its start and leaves the rest alone, so index 2 still has
  // the 7 from the previous store. The subscript on the base keeps element 1 out of it.
  JIX_StructRefStore(pair.var(), 1);
  EXPECT_EQ(element_a(0)[0], 1.0f);
  EXPECT_EQ(element_a(0)[1], 2.0f);
  EXPECT_EQ(element_a(0)[2], 7.0f);
  EXPECT_EQ(element_a(1)[0], 7.0f);
  // s.a = a [5, 3] array: element e receives column e.
  std::vector<float> grid(15);
  for (int i = 0; i < 15; ++i) grid[i] = static_cast<float>(100 + i);
  jixtest::ArrayValue flat(JIX_TYP_FLOAT, grid.data(), 15, sizeof(float));
  JIX_ARRAY *ga = flat.var()->value.arr;
  // The helper makes a flat array of 15, so its descriptor is given two dimensions here. With 5
  // values to a column, element 2, index 4 receives value 2 * 5 + 4 = 14, which is 114.
  ga->n_dim = 2;
  ga->dim[0] = 5;
  ga->dim[1] = 3;
  begin_tag(&s->v, none, "A", none);
  JIX_StructRefStore(flat.var(), 1);
  EXPECT_EQ(element_a(2)[4], 114.0f);
  EXPECT_EQ(element_a(1)[0], 105.0f);
  // s[0].a = FINDGEN(6): too many values.
  std::vector<float> six(6, 1.0f);
  jixtest::ArrayValue too_many(JIX_TYP_FLOAT, six.data(), 6, sizeof(float));
  begin_tag(&s->v, first, "A", none);
  // The tag has room for 5 values, and the sixth is refused instead of running on into B.
  EXPECT_EQ(raised_code([&] { JIX_StructRefStore(too_many.var(), 1); }), JIX_M_CONF_STRUCT);
}

TEST_F(StructRef, StoreIntoSelectedElementsConverts) {
  Subs none, sel;
  // The subscript selects two places in each of the three elements, so the value needs the shape
  // [2, 3]. Column e goes to element e: element 2 receives 5 and 6 at indices 1 and 3.
  sel.array({1, 3});
  begin_tag(&s->v, none, "A", sel);  // s.a[[1,3]]: 2 per element, 6 in all
  std::vector<JIX_LONG> vals = {1, 2, 3, 4, 5, 6};
  jixtest::ArrayValue v(JIX_TYP_LONG, vals.data(), 6, sizeof(JIX_LONG));
  JIX_ARRAY *a = v.var()->value.arr;
  a->n_dim = 2;
  a->dim[0] = 2;
  a->dim[1] = 3;
  JIX_StructRefStore(v.var(), 1);
  EXPECT_EQ(element_a(0)[1], 1.0f);
  EXPECT_EQ(element_a(0)[3], 2.0f);
  EXPECT_EQ(element_a(2)[3], 6.0f);
  // Index 2 lies between the two selected places and must keep its initial 2 * 10 + 2.
  EXPECT_EQ(element_a(2)[2], 22.0f);  // untouched
}

TEST_F(StructRef, StoreRefusals) {
  Subs none;
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  // The interpreter's read-only code is raised for the base.
  int used = 0;
  // The last argument is an error code that is held until something is written. Opening the
  // reference and stepping to a tag both succeed; the store is what raises it.
  JIX_StructRefBegin(&s->v, 0, 0, nullptr, nullptr, &used, JIX_M_SYSV_NOWRT);
  JIX_StructRefTag(id("C"), 0, 0, nullptr, &used);
  EXPECT_EQ(raised_code([&] { JIX_StructRefStore(&one, 1); }), JIX_M_SYSV_NOWRT);
  // The failed store leaves the count for the test to clear, so that the next case starts from
  // level 0.
  struct_ref_level_count() = 0;
  // A temporary base is an expression.
  JIX_VPTR t = nullptr;
  // Not wrapped in Owned, because moving the data into a variable would make the base writable. It
  // is therefore deleted by hand below.
  JIX_MakeTempStruct(sdef, 0, nullptr, &t, 1);
  begin_tag(t, none, "C", none);
  EXPECT_EQ(raised_code([&] { JIX_StructRefStore(&one, 1); }), JIX_M_WRITE_TO_TEMP);
  struct_ref_level_count() = 0;
  JIX_Deltmp(t);
  // A scalar tag takes one value.
  JIX_LONG two[] = {1, 2};
  jixtest::ArrayValue pair(JIX_TYP_LONG, two, 2, sizeof(JIX_LONG));
  Subs first;
  first.scalar(0);
  begin_tag(&s->v, first, "C", none);
  // The error differs from the one for an array tag: too many values for A give CONF_STRUCT, while
  // more than one value for the scalar tag C gives NOTSCALAR.
  EXPECT_EQ(raised_code([&] { JIX_StructRefStore(pair.var(), 1); }), JIX_M_NOTSCALAR);
}

TEST_F(StructRef, IncrementAndDecrementSelectedElements) {
  Subs e1, k2, none;
  e1.scalar(1);
  k2.scalar(2);
  begin_tag(&s->v, e1, "A", k2);
  // The second argument selects the direction: 1 adds and 0 subtracts. Here 12 becomes 13 in the
  // single selected place.
  JIX_StructRefIncrement(1, 1);
  EXPECT_EQ(element_a(1)[2], 13.0f);
  begin_tag(&s->v, none, "A", none);
  // Without subscripts all 15 values go down by one, so the first becomes -1 and the last goes
  // from 24 to 23.
  JIX_StructRefIncrement(1, 0);
  EXPECT_EQ(element_a(0)[0], -1.0f);
  EXPECT_EQ(element_a(2)[4], 23.0f);
  EXPECT_EQ(struct_ref_level_count(), 0);
}

TEST_F(StructRef, TagErrors) {
  Subs none;
  int used = 0;
  // A null tag means that the tag is given by an index on the stack. This structure has the tags 0
  // to 2, so both 5 and -1 are out of range; an unknown name gives a different code.
  struct Case {
    JIX_IDENT *tag;
    JIX_LONG index;
    int code;
  } cases[] = {{id("NOSUCH"), 0, JIX_M_TAG_UNDEF}, {nullptr, 5, JIX_M_TAG_ILLGL}, {nullptr, -1, JIX_M_TAG_ILLGL}};
  for (const Case &c : cases) {
    // The previous case opened a level and failed in its tag step, so the count is cleared to let
    // each case start alone.
    struct_ref_level_count() = 0;
    JIX_StructRefBegin(&s->v, 0, 0, nullptr, nullptr, &used, 0);
    JIX_VARIABLE index = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, c.index);
    JIX_VPTR stack[1] = {&index};
    EXPECT_EQ(raised_code([&] { JIX_StructRefTag(c.tag, 0, 0, stack, &used); }), c.code);
  }
  // By index, the index value counts as one stack value used.
  struct_ref_level_count() = 0;
  JIX_StructRefBegin(&s->v, 0, 0, nullptr, nullptr, &used, 0);
  JIX_VARIABLE index = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  JIX_VPTR stack[1] = {&index};
  // Index 2 is the tag C, which the long type of the fetched value confirms.
  JIX_StructRefTag(nullptr, 0, 0, stack, &used);
  EXPECT_EQ(used, 1);
  JIX_VPTR r = JIX_StructRefFetch(0, 1);
  EXPECT_EQ(r->type, JIX_TYP_LONG);
  JIX_Deltmp(r);
  // Not a structure.
  JIX_VARIABLE plain = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  EXPECT_EQ(raised_code([&] { JIX_StructRefBegin(&plain, 0, 0, nullptr, nullptr, &used, 0); }), JIX_M_STRUC_REQ);
  EXPECT_EQ(struct_ref_level_count(), 0);  // a failed begin gives its level back
  // A tag step into a tag that is no structure.
  JIX_StructRefBegin(&s->v, 0, 0, nullptr, nullptr, &used, 0);
  // C is a long, so it is a valid last step. Stepping on from it is what fails.
  JIX_StructRefTag(id("C"), 0, 0, nullptr, &used);
  EXPECT_EQ(raised_code([&] { JIX_StructRefTag(id("X"), 0, 0, nullptr, &used); }), JIX_M_STRUC_REQ);
}

TEST_F(StructRef, NestingLimits) {
  int used = 0;
  // Fills every level without finishing any of them, so that one more begin has nowhere to go. The
  // count is then cleared by hand, since no fetch will close these.
  for (int i = 0; i < jix::kStructRefLevels; ++i) JIX_StructRefBegin(&s->v, 0, 0, nullptr, nullptr, &used, 0);
  EXPECT_EQ(raised_code([&] { JIX_StructRefBegin(&s->v, 0, 0, nullptr, nullptr, &used, 0); }), JIX_M_STRUC_TOODEEP);
  struct_ref_level_count() = 0;
  // A chain of 100 nested structures: 99 tag steps go, the 100th does not.
  JIX_STRUCT_DEF *inner = nullptr;
  // The first pass makes a structure with a byte tag and the other 100 each wrap the one before.
  // The 100th step would therefore still land on a structure, so its refusal comes from the step
  // limit and not from running out of nesting.
  for (int depth = 0; depth < 101; ++depth) {
    JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("N"), nullptr,
                                  inner ? static_cast<void *>(inner) : reinterpret_cast<void *>(JIX_TYP_BYTE), 0},
                                 {nullptr, nullptr, nullptr, 0}};
    JIX_STRUCT_DEF *outer = JIX_MakeStructInternal(nullptr, 0, tags, MSG_LONGJMP);
    if (inner) JIX_StructDefRelease(inner, MSG_LONGJMP, nullptr);  // the outer holds it
    inner = outer;
  }
  JIX_VPTR t = nullptr;
  JIX_MakeTempStruct(inner, 0, nullptr, &t, 1);
  // The temporary holds its own reference to the outermost definition, and that definition keeps
  // the chain below it, so the test's reference can go.
  JIX_StructDefRelease(inner, MSG_LONGJMP, nullptr);
  Owned deep(t);
  JIX_StructRefBegin(&deep.v, 0, 0, nullptr, nullptr, &used, 0);
  for (int step = 0; step < jix::kStructRefMaxStep; ++step) JIX_StructRefTag(id("N"), 0, 0, nullptr, &used);
  EXPECT_EQ(raised_code([&] { JIX_StructRefTag(id("N"), 0, 0, nullptr, &used); }), JIX_M_STRUC_TOODEEP);
}

TEST_F(StructRef, GetTagValueForCallers) {
  element_a(0)[3] = 42.0f;
  // Opens and closes its own level, so callers need no begin or fetch. This must also hold when
  // the tag is unknown, as the count at the end shows.
  JIX_VPTR r = JIX_StructGetTagValue(&s->v, id("A"));
  EXPECT_EQ(dims_of(r), (std::vector<JIX_MEMINT>{5, 3}));
  EXPECT_EQ(reinterpret_cast<float *>(r->value.arr->data)[3], 42.0f);
  JIX_Deltmp(r);
  EXPECT_EQ(raised_code([&] { JIX_StructGetTagValue(&s->v, id("NOSUCH")); }), JIX_M_TAG_UNDEF);
  EXPECT_EQ(struct_ref_level_count(), 0);
}

// ---- Objects ----

JIX_HVID new_object(const char *cls) {
  JIX_VARIABLE name = jixtest::string_scalar(cls);
  jixtest::Call call("OBJ_NEW");
  call.arg(&name);
  JIX_VPTR r = call.fun(JIX_ObjNew);
  JIX_HVID hv = r->value.hvid;
  // Takes a reference for the caller, so that the object does not depend on the call's result
  // variable. The caller has to give it back with JIX_HeapDecrRefCount.
  JIX_HeapIncrRefCount(&hv, 1);
  return hv;
}

// Runs f inside a frame of a method of class cls.
template <class F> void in_method(const char *method_name, F &&f) {
  // The main program and the frames have to exist first, because the new frame is placed at the
  // main frame's stack base.
  jix::main_program_init();
  jix::frames_init();
  PROBLK *r = JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr);
  // The flag and a name of the form CLASS::METHOD together make this look like a method of that
  // class, which is what the visibility check needs.
  r->flags |= JIX_PROBLK_F_METHOD;
  r->name = id(method_name);
  jix::frame_push(r, jix::main_frame()->stack_base);
  try {
    f();
  } catch (...) {
    // An error raised in f must not leave the method's frame in place, or later tests would run as
    // if inside the method. The frame is popped before the program definition it uses is freed,
    // here as in the normal path.
    jix::frame_pop(nullptr);
    jix::program_def_free(r);
    throw;
  }
  jix::frame_pop(nullptr);
  jix::program_def_free(r);
}

class StructRefObjects : public StructRef {
 protected:
  void SetUp() override {
    StructRef::SetUp();
    static JIX_STRUCT_TAG_DEF cls[] = {{const_cast<char *>("X"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
                                       {nullptr, nullptr, nullptr, 0}};
    JIX_MakeStruct("SREF_CLS", cls);
    obj = new_object("SREF_CLS");
    JIX_HeapVarHashFind(obj)->var.value.arr->data[0] = 9;
    static JIX_STRUCT_TAG_DEF holder[] = {
        {const_cast<char *>("O"), nullptr, reinterpret_cast<void *>(JIX_TYP_OBJREF), 0},
        {nullptr, nullptr, nullptr, 0}};
    JIX_VPTR t = nullptr;
    auto *data =
        reinterpret_cast<JIX_HVID *>(JIX_MakeTempStruct(JIX_MakeStruct("SREF_HOLDER", holder), 0, nullptr, &t, 1));
    *data = obj;
    // The holder's tag now refers to the object too, and storing the number does not count by
    // itself. The fixture keeps its own reference from new_object.
    JIX_HeapIncrRefCount(&obj, 1);
    h = std::make_unique<Owned>(t);
  }
  void TearDown() override {
    // The holder goes first, while the fixture's reference still keeps the object alive; that
    // reference is given back next.
    h.reset();
    JIX_HeapDecrRefCount(&obj, 1);
    StructRef::TearDown();
  }

  // holder.o.x, fetched.
  JIX_VPTR holder_o_x() {
    // The first step reaches the reference in O, the second goes through it into the object's
    // data. If a step raises an error the level stays open, and the caller has to clear the count.
    int used = 0;
    JIX_StructRefBegin(&h->v, 0, 0, nullptr, nullptr, &used, 0);
    JIX_StructRefTag(id("O"), 0, 0, nullptr, &used);
    JIX_StructRefTag(id("X"), 0, 0, nullptr, &used);
    return JIX_StructRefFetch(0, 1);
  }

  JIX_HVID obj = 0;
  std::unique_ptr<Owned> h;
};

TEST_F(StructRefObjects, InstanceDataOfABaseOnlyInsideMethods) {
  JIX_VARIABLE o = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, obj);
  int used = 0;
  EXPECT_EQ(raised_code([&] { JIX_StructRefBegin(&o, 0, 0, nullptr, nullptr, &used, 0); }), JIX_M_OBJ_HIDEIDATA);
  EXPECT_EQ(struct_ref_level_count(), 0);
  // No heap variable has this number. The call is also made outside a method, so the code expected
  // here shows that a bad reference is reported as such and not as hidden data.
  JIX_VARIABLE dead = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, 987654);
  EXPECT_EQ(raised_code([&] { JIX_StructRefBegin(&dead, 0, 0, nullptr, nullptr, &used, 0); }), JIX_M_OBJREF_BAD);
  in_method("SREF_CLS::GET", [&] {
    JIX_StructRefBegin(&o, 0, 0, nullptr, nullptr, &used, 0);
    JIX_StructRefTag(id("X"), 0, 0, nullptr, &used);
    JIX_VPTR r = JIX_StructRefFetch(0, 1);
    EXPECT_EQ(r->value.l, 9);
    JIX_Deltmp(r);
  });
}

// An index of 0 names the same tag as X, so the fetch returns the object's 9 here as well, through
// the path that has no tag name.
TEST_F(StructRefObjects, TagIndexOnAnObjectNeedsAMethod) {
  JIX_VARIABLE o = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, obj);
  JIX_VARIABLE index = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 0);
  JIX_VPTR stack[1] = {&index};
  int used = 0;
  in_method("SREF_CLS::GET", [&] {
    JIX_StructRefBegin(&o, 0, 0, nullptr, nullptr, &used, 0);
    JIX_StructRefTag(nullptr, 0, 0, stack, &used);
    JIX_VPTR r = JIX_StructRefFetch(0, 1);
    EXPECT_EQ(r->value.l, 9);
    JIX_Deltmp(r);
  });
}

// An object held in a tag is as closed as any other object: outside a
// method its instance data stays hidden.
TEST_F(StructRefObjects, ObjectInATagKeepsItsInstanceDataHidden) {
  EXPECT_EQ(raised_code([&] { holder_o_x(); }), JIX_M_OBJ_HIDEIDATA);
  // The refused access left its level open; without this the count at the end of the test would
  // not be 0.
  struct_ref_level_count() = 0;
  in_method("SREF_CLS::GET", [&] {
    JIX_VPTR r = holder_o_x();
    EXPECT_EQ(r->value.l, 9);
    JIX_Deltmp(r);
  });
  EXPECT_EQ(struct_ref_level_count(), 0);
}

TEST_F(StructRefObjects, StoreThroughAnObjectInATagInsideAMethod) {
  in_method("SREF_CLS::SET", [&] {
    int used = 0;
    JIX_StructRefBegin(&h->v, 0, 0, nullptr, nullptr, &used, 0);
    JIX_StructRefTag(id("O"), 0, 0, nullptr, &used);
    JIX_StructRefTag(id("X"), 0, 0, nullptr, &used);
    JIX_VARIABLE v = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 31);
    JIX_StructRefStore(&v, 1);
  });
  // Read from the heap variable and not from the holder, because the store must change the object
  // itself; the holder contains just a reference to it.
  EXPECT_EQ(reinterpret_cast<JIX_LONG *>(JIX_HeapVarHashFind(obj)->var.value.arr->data)[0], 31);
}

TEST_F(StructRefObjects, ObjectTwoStepsDeepIsRefused) {
  static JIX_STRUCT_TAG_DEF outer[] = {{const_cast<char *>("H"), nullptr, nullptr, 0},
                                       {nullptr, nullptr, nullptr, 0}};
  // The holder's definition is known only at run time, so the static list is completed here before
  // it is used.
  outer[0].type = h->v.value.s.sdef;
  JIX_VPTR t = nullptr;
  UCHAR *d = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(JIX_MakeStruct("SREF_OUTER", outer), 0, nullptr, &t, 1));
  Owned o(t);
  // Copies the reference as plain bytes, which does not count it, hence the increment that
  // follows.
  std::memcpy(d, h->v.value.arr->data, sizeof(JIX_HVID));
  JIX_HeapIncrRefCount(&obj, 1);
  int used = 0;
  JIX_StructRefBegin(&o.v, 0, 0, nullptr, nullptr, &used, 0);
  // Stepping to H and then to O is allowed, since neither enters an object. The third step would
  // enter one that lies two tags deep, and it is refused for that reason even though the code runs
  // outside a method.
  JIX_StructRefTag(id("H"), 0, 0, nullptr, &used);
  JIX_StructRefTag(id("O"), 0, 0, nullptr, &used);
  EXPECT_EQ(raised_code([&] { JIX_StructRefTag(id("X"), 0, 0, nullptr, &used); }), JIX_M_OBJ_OVL_NOSTRUCTNEST);
}

}  // namespace
