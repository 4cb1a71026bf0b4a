// Shared data of the graphic atoms: two atoms on one data object (flags of
// the other users, the value, references), the object's death with its
// last user, SHARE_DATA without data, a data object made by OBJ_NEW, and
// the heap variables left after everything is destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ograph/scene/data.hpp"
#include "ograph/scene/graphic.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/statements.hpp"

namespace {

class GrData : public jixtest::StatementTest {
 protected:
  // The number the statement printed.
  static JIX_LONG flags_of(const char *var) { return jix::gr_graphic_part(hv_of(var))->graphicflags; }
  static void clear_flags(const char *var) {
    JIX_igGraphicSetDirty(hv_of(var), 0);
    JIX_igGraphicSetDataChanged(hv_of(var), 0);
  }
  // A temporary FLOAT vector holding values. No statement may run while it
  // is out: a statement frees the temporaries it finds checked out.
  static JIX_VPTR floats(const std::vector<float> &values) {
    JIX_VPTR tmp = nullptr;
    auto *d = reinterpret_cast<float *>(
        JIX_MakeTempVector(JIX_TYP_FLOAT, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_ZERO, &tmp));
    for (size_t i = 0; i < values.size(); i++) d[i] = values[i];
    return tmp;
  }
  // The values the pointer heap variable p holds.
  static std::vector<float> held(JIX_HVID p) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(p);
    if (!hv || hv->var.type != JIX_TYP_FLOAT || !(hv->var.flags & JIX_VAR_ARRAY)) return {};
    const auto *d = reinterpret_cast<const float *>(hv->var.value.arr->data);
    return std::vector<float>(d, d + hv->var.value.arr->n_elts);
  }
  static JIX_LONG users_of(JIX_HVID data) { return jix::container_part(JIX_HeapVarHashFind(data))->count; }
  // Sets the atom's data from C (the value is a temporary the call takes).
  static JIX_HVID set_data(const char *var, const std::vector<float> &values) {
    JIX_HEAPVAR *atom = hv_of(var);
    JIX_VPTR v = floats(values);
    const JIX_HVID p = JIX_igGraphicSetData(atom, v, 0);
    JIX_Deltmp(v);
    return p;
  }
  static void destroy(JIX_HVID object) {
    JIX_VPTR ref = JIX_GettmpObjRef(object);
    JIX_ObjDestroy(1, &ref, nullptr);
    JIX_Deltmp(ref);
  }
};

constexpr JIX_LONG kDirtyChanged = jix::kGraphicDirty | jix::kGraphicDataChanged;

TEST_F(GrData, TwoAtomsShareOneValueAndHearOfEachOthersChanges) {
  run("a = obj_new('JIXgrPolygon') & b = obj_new('JIXgrPolygon')");
  const long ref_a = number("print, heap_refcount(a)");
  const long ref_b = number("print, heap_refcount(b)");
  const JIX_HVID p = set_data("a", {1, 2, 3});
  ASSERT_NE(p, 0u);
  const JIX_HVID d = JIX_igGraphicGetDataObject(id_of("a"));
  ASSERT_NE(d, 0u);
  EXPECT_EQ(JIX_igDataGetPointer(d), p);
  EXPECT_EQ(held(p), (std::vector<float>{1, 2, 3}));
  // Both the object and its value are private.
  EXPECT_TRUE(JIX_HeapVarHashFind(d)->flags & JIX_HV_NOAUTO);
  EXPECT_TRUE(JIX_HeapVarHashFind(p)->flags & JIX_HV_NOAUTO);
  EXPECT_EQ(jix::gr_data_of(d)->version, 851);

  clear_flags("b");
  EXPECT_EQ(JIX_igGraphicShareData(hv_of("b"), id_of("a")), p);
  EXPECT_EQ(JIX_igGraphicGetDataObject(id_of("b")), d);
  EXPECT_EQ(flags_of("b") & kDirtyChanged, kDirtyChanged);
  EXPECT_EQ(users_of(d), 2);
  // Sharing again changes nothing.
  EXPECT_EQ(JIX_igGraphicShareData(hv_of("b"), id_of("a")), p);
  EXPECT_EQ(users_of(d), 2);

  // New data on one marks the other only, and keeps the value's variable.
  clear_flags("a");
  clear_flags("b");
  EXPECT_EQ(set_data("a", {4, 5}), p);
  EXPECT_EQ(held(p), (std::vector<float>{4, 5}));
  EXPECT_EQ(flags_of("a") & kDirtyChanged, 0);
  EXPECT_EQ(flags_of("b") & kDirtyChanged, kDirtyChanged);
  clear_flags("b");
  JIX_igGraphicNotifyDataUsers(hv_of("b"));
  EXPECT_EQ(flags_of("a") & kDirtyChanged, kDirtyChanged);
  EXPECT_EQ(flags_of("b") & kDirtyChanged, 0);

  // Users are not kept alive by the data object.
  EXPECT_EQ(number("print, heap_refcount(a)"), ref_a);
  EXPECT_EQ(number("print, heap_refcount(b)"), ref_b);
  // Removing an atom that is no user changes neither it nor the users.
  run("x = obj_new('JIXgrPolygon')");
  const long ref_x = number("print, heap_refcount(x)");
  JIX_igDataRemoveUser(d, id_of("x"));
  EXPECT_EQ(number("print, heap_refcount(x)"), ref_x);
  EXPECT_EQ(users_of(d), 2);
  run("obj_destroy, x");

  // The data outlives one user and dies with the last.
  run("obj_destroy, a");
  ASSERT_NE(JIX_HeapVarHashFind(d), nullptr);
  EXPECT_EQ(users_of(d), 1);
  EXPECT_EQ(held(p), (std::vector<float>{4, 5}));
  run("obj_destroy, b");
  EXPECT_EQ(JIX_HeapVarHashFind(d), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(p), nullptr);
}

TEST_F(GrData, NothingIsLeftAfterTheUsersAreDestroyed) {
  const JIX_MEMINT before = JIX_HeapVarNum();
  run("a = obj_new('JIXgrPolygon') & b = obj_new('JIXgrPolygon') & c = obj_new('JIXgrPolygon')");
  const JIX_MEMINT atoms = JIX_HeapVarNum();
  set_data("a", {1, 2});
  JIX_igGraphicShareData(hv_of("b"), id_of("a"));
  JIX_igGraphicShareData(hv_of("c"), id_of("b"));
  // A value taken over leaves the caller's variable empty.
  JIX_HEAPVAR *c = hv_of("c");
  JIX_VPTR v = floats({7, 8, 9});
  const JIX_HVID p = JIX_igGraphicSetData(c, v, 1);
  EXPECT_EQ(v->type, JIX_TYP_UNDEF);
  JIX_Deltmp(v);
  EXPECT_EQ(held(p), (std::vector<float>{7, 8, 9}));
  // A fresh data object for a, leaving the shared one with b and c.
  JIX_HEAPVAR *a = hv_of("a");
  JIX_VPTR w = floats({1});
  const JIX_HVID q = JIX_igGraphicNewDataObject(a, w, 0);
  JIX_Deltmp(w);
  EXPECT_NE(q, p);
  EXPECT_EQ(users_of(JIX_igGraphicGetDataObject(id_of("b"))), 2);
  EXPECT_EQ(users_of(JIX_igGraphicGetDataObject(id_of("a"))), 1);
  EXPECT_EQ(JIX_HeapVarNum(), atoms + 2 * 2 + 3);  // two objects, two values, three users' nodes
  run("obj_destroy, [a, b, c]");
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

TEST_F(GrData, ShareDataNeedsAnAtomWithData) {
  run("a = obj_new('JIXgrPolygon') & none = obj_new('JIXgrPolygon') & m = obj_new('JIXgrModel')");
  const JIX_HVID p = set_data("a", {1});
  const JIX_HVID d = JIX_igGraphicGetDataObject(id_of("a"));
  const JIX_MEMINT after_data = JIX_HeapVarNum();
  // An identifier of no object: nothing changes.
  run("gone = obj_new('JIXgrPolygon') & gid = gone & obj_destroy, gone");
  try {
    JIX_igGraphicShareData(hv_of("a"), id_of("gid"));
    ADD_FAILURE() << "no error";
  } catch (const jix::MessageUnwind &) {
    EXPECT_EQ(jix::error_state_code(), JIX_M_OBJREF_BAD);
  }
  EXPECT_EQ(JIX_igGraphicGetDataObject(id_of("a")), d);
  // An atom without data, and an object that is no atom: -819, after the
  // atom has left its data (which died with it).
  for (const char *other : {"none", "m"}) {
    SCOPED_TRACE(other);
    if (!JIX_igGraphicGetDataObject(id_of("a"))) set_data("a", {2});
    try {
      JIX_igGraphicShareData(hv_of("a"), id_of(other));
      ADD_FAILURE() << "no error";
    } catch (const jix::MessageUnwind &) {
      EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_NOSHAREAVAIL);
    }
    EXPECT_EQ(JIX_igGraphicGetDataObject(id_of("a")), 0u);
  }
  EXPECT_EQ(JIX_HeapVarHashFind(d), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(p), nullptr);
  EXPECT_EQ(JIX_HeapVarNum(), after_data - 3);
  run("obj_destroy, [a, none, m]");
}

TEST_F(GrData, CopyXYZRangeTakesTheRangesAndTheirValidity) {
  run("a = obj_new('JIXgrPolygon') & b = obj_new('JIXgrPolygon')");
  igGraphicSetXYZRange(hv_of("a"), -1, 1, 2, 3, 4, 5.5);
  JIX_igGraphicSetRangeValid(hv_of("a"), 1);
  JIX_igGraphicCopyXYZRange(hv_of("b"), hv_of("a"));
  const JIX_GR_GRAPHIC_DATA *g = jix::gr_graphic_part(hv_of("b"));
  EXPECT_EQ(std::vector<double>(g->xrange, g->xrange + 2), (std::vector<double>{-1, 1}));
  EXPECT_EQ(std::vector<double>(g->yrange, g->yrange + 2), (std::vector<double>{2, 3}));
  EXPECT_EQ(std::vector<double>(g->zrange, g->zrange + 2), (std::vector<double>{4, 5.5}));
  EXPECT_TRUE(g->graphicflags & jix::kGraphicRangeValid);
  JIX_igGraphicSetRangeValid(hv_of("a"), 0);
  JIX_igGraphicCopyXYZRange(hv_of("b"), hv_of("a"));
  EXPECT_FALSE(jix::gr_graphic_part(hv_of("b"))->graphicflags & jix::kGraphicRangeValid);
  run("obj_destroy, [a, b]");
}

// A data object made by the language has no value: its CLEANUP and the
// data functions take identifier 0 for no data.
TEST_F(GrData, ObjNewMakesADataObjectWithoutValue) {
  const JIX_MEMINT before = JIX_HeapVarNum();
  EXPECT_EQ(code_of("d = obj_new('JIXgrData') & obj_destroy, d"), 0);
  EXPECT_EQ(JIX_HeapVarNum(), before);
  EXPECT_EQ(number("print, obj_valid(d)"), 0);

  run("d = obj_new('JIXgrData')");
  const JIX_HVID d = id_of("d");
  EXPECT_EQ(JIX_igDataGetPointer(d), 0u);
  // Setting a value makes one; destroying frees it.
  JIX_VPTR v = floats({3, 4});
  JIX_igDataSetValue(d, 0, v, 0);
  JIX_Deltmp(v);
  const JIX_HVID p = JIX_igDataGetPointer(d);
  EXPECT_EQ(held(p), (std::vector<float>{3, 4}));
  EXPECT_TRUE(JIX_HeapVarHashFind(p)->flags & JIX_HV_NOAUTO);
  EXPECT_EQ(code_of("obj_destroy, d"), 0);
  EXPECT_EQ(JIX_HeapVarHashFind(p), nullptr);
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

// Destroying a data object that still has users keeps the users: they lose
// their data object, their counts stay, and members the language added go
// with the references ADD counted.
TEST_F(GrData, DestroyingTheDataObjectKeepsItsUsers) {
  run("a = obj_new('JIXgrPolygon') & b = obj_new('JIXgrPolygon') & c = obj_new('JIXgrPolygon')");
  const long ref_a = number("print, heap_refcount(a)");
  const long ref_c = number("print, heap_refcount(c)");
  const JIX_MEMINT before = JIX_HeapVarNum();
  set_data("a", {1});
  JIX_igGraphicShareData(hv_of("b"), id_of("a"));
  const JIX_HVID d = JIX_igGraphicGetDataObject(id_of("a"));
  run((std::string("d = obj_valid(") + std::to_string(d) + ", /CAST) & d->add, c").c_str());
  EXPECT_EQ(number("print, heap_refcount(c)"), ref_c + 1);
  run("d = 0");
  destroy(d);
  EXPECT_EQ(JIX_HeapVarHashFind(d), nullptr);
  for (const char *atom : {"a", "b", "c"}) {
    SCOPED_TRACE(atom);
    EXPECT_EQ(number(std::string("print, obj_valid(") + atom + ")"), 1);
    EXPECT_EQ(JIX_igGraphicGetDataObject(id_of(atom)), 0u);
  }
  EXPECT_EQ(number("print, heap_refcount(a)"), ref_a);
  EXPECT_EQ(number("print, heap_refcount(c)"), ref_c);
  EXPECT_EQ(JIX_HeapVarNum(), before);
  run("obj_destroy, [a, b, c]");
}

}  // namespace
