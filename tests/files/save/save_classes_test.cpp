// Classes and structure definitions met by SAVE and RESTORE beyond the plain
// cases: a class served by an object bridge is refused by SAVE, a session
// class whose superclasses differ from the file's is refused or reported,
// a structure declared without tags is completed from the file, and a
// JIX_SAVEFILE object restoring one structure definition defines only that
// one. Writers run in processes of their own, so the reader never held the
// file's definitions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "files/save/save_fixture.hpp"
#include "host/objbridge.hpp"
#include "jix_export.h"
#include "runtime/names/rbtree.hpp"

namespace {

JIX_STRUCT_DEF *define_bridged(JIX_IDENT *name, JIX_OBJ_BRIDGE *) {
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("HANDLE"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
                               {nullptr, nullptr, nullptr, 0}};
  return JIX_MakeStructInternal(name->name, 0, tags, MSG_LONGJMP);
}

JIX_OBJ_BRIDGE g_bridge = {nullptr, "Stand-in", define_bridged, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr,    nullptr,        nullptr, nullptr, nullptr, nullptr};

JIX_STRUCT_DEF *find_def(const char *name) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  return id ? JIX_StructDefFind(id) : nullptr;
}

class SaveClassesTest : public jixtest::SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    file_ = dir_ + "/classes.sav";
  }
  std::string restore(const std::string &keywords = "") {
    return run(("restore, '" + file_ + "'" + keywords).c_str());
  }
  // A named structure as the compiler declares it before any value gives
  // its tags: room for ntags tags and no length.
  static void declare_without_tags(const char *name, int ntags) {
    size_t bytes = offsetof(JIX_STRUCT_DEF, tags) + sizeof(JIX_STRUCT_TAG) * static_cast<size_t>(ntags);
    auto *def = static_cast<JIX_STRUCT_DEF *>(JIX_MemAlloc(bytes, "structure definition", MSG_LONGJMP));
    std::memset(def, 0, bytes);
    def->id = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
    def->ntags = ntags;
    ASSERT_TRUE(JIX_RBtreeInsert_ID(jix::builtin_tree(jix::BuiltinTree::GlobalStruct), def->id, def, nullptr,
                                    MSG_RET, nullptr));
  }
  std::string file_;
};

TEST_F(SaveClassesTest, BridgeClassIsRefusedAndTheFileStaysAsItWas) {
  ASSERT_EQ(JIX_ObjBridgeRegister("svbridge$", &g_bridge, MSG_RET), 1);
  run(("k = 1 & save, k, filename='" + file_ + "'").c_str());
  run("o = obj_new('SVBRIDGE$THING') & k = 5");
  std::string out = run(("save, k, o, filename='" + file_ + "'").c_str());
  EXPECT_NE(out.find("Attempt to save Stand-in bridge object: SVBRIDGE$THING."), std::string::npos) << out;
  // The failed SAVE replaced nothing: the earlier file restores whole.
  run("k = 0 & o = 0");
  out = restore();
  EXPECT_EQ(out.find("Truncated save file"), std::string::npos) << out;
  EXPECT_EQ(run("print, k, size(o, /tname)"), "       1INT\n");
}

TEST_F(SaveClassesTest, SuperclassesOfASessionClassMeetTheFiles) {
  struct Case {
    const char *session;   // the session's class, made before RESTORE ("@" is the class name)
    const char *keywords;  // of RESTORE
    const char *message;   // expected in RESTORE's output, or null for none
    const char *check;
    const char *expected;
  } cases[] = {
      // Another number of superclasses: the record is refused.
      {"s = {@, v: 0L, w: 0.0} & q = obj_new('@')", "", "@ is already defined with a conflicting definition.",
       "print, obj_valid(o), k", "   0       9\n"},
      // Under relaxed rules the file's superclass names are ignored.
      {"s = {@, v: 0L, w: 0.0} & q = obj_new('@')", ", /relaxed_structure_assignment", nullptr,
       "print, obj_valid(o), k", "   1       9\n"},
      // Other superclass names: reported, the session's class is kept.
      {"a = {sv_other, v: 0L} & s = {@, inherits sv_other, w: 0.0} & q = obj_new('@')", "",
       "@ is already defined with a conflicting definition.", "print, obj_valid(o), obj_isa(o, 'sv_other'), k",
       "   1   1       9\n"},
      // The same superclasses: nothing to report.
      {"a = {@_base, v: 0L} & s = {@, inherits @_base, w: 0.0} & q = obj_new('@')", "", nullptr,
       "print, obj_valid(o), obj_isa(o, '@_base'), k", "   1   1       9\n"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.session);
    std::string cls = "SV_SUB" + std::to_string(++n);
    auto subst = [&](std::string t) {
      for (size_t at; (at = t.find('@')) != std::string::npos;) t.replace(at, 1, cls);
      return t;
    };
    in_child(
        subst("b = {@_base, v: 0L} & s = {@, inherits @_base, w: 0.0} & o = obj_new('@') & k = 9 & save, o, k, "
              "filename='" +
              file_ + "'"));
    run(subst(c.session).c_str());
    run("o = 0 & k = 0");
    std::string out = restore(c.keywords);
    if (c.message)
      EXPECT_NE(out.find(subst(c.message)), std::string::npos) << out;
    else
      EXPECT_EQ(out.find("conflicting definition"), std::string::npos) << out;
    EXPECT_EQ(run(subst(c.check).c_str()), c.expected);
  }
}

TEST_F(SaveClassesTest, StructureDeclaredWithoutTagsIsCompletedFromTheFile) {
  in_child("v = {sv_decl, a: 3, b: [1.5, 2.5], c: 'text', d: {sv_part, p: 6}} & save, v, filename='" + file_ + "'");
  declare_without_tags("SV_DECL", 4);
  restore();
  EXPECT_EQ(run("print, v.a, v.b & print, v.c, n_tags(v), size(v.b, /dimensions) & print, v.d.p"),
            "       3      1.50000      2.50000\ntext           4           2\n       6\n");
  JIX_STRUCT_DEF *def = find_def("SV_DECL");
  ASSERT_NE(def, nullptr);
  EXPECT_GT(def->length, 0);
  EXPECT_STREQ(def->tags[2].id->name, "C");
  // The completed definition serves new values of the session.
  EXPECT_EQ(run("x = {sv_decl} & x.b = [7, 8] & print, x.b & print, size(x.c, /tname)"),
            "      7.00000      8.00000\nSTRING\n");
}

TEST_F(SaveClassesTest, DeclaredStructureWithOtherTagCountIsRefused) {
  // Names of their own: the tests share one session when run in one process.
  in_child("v2 = {sv_decl2, a: 3, b: 1.5} & w = 4 & save, v2, w, filename='" + file_ + "'");
  declare_without_tags("SV_DECL2", 3);
  std::string out = restore();
  EXPECT_NE(out.find("Wrong number of tags defined for structure: SV_DECL2"), std::string::npos) << out;
  EXPECT_NE(out.find("Structure not restored due to conflict"), std::string::npos) << out;
  EXPECT_EQ(run("print, w, size(v2, /tname)"), "       4UNDEFINED\n");
  EXPECT_EQ(find_def("SV_DECL2")->length, 0);
}

TEST_F(SaveClassesTest, SavefileDefinesOnlyTheStructureAskedFor) {
  in_child(
      "v = {sv_outer, inner: {sv_inner, x: 1}, side: {sv_side, y: 2.0}, z: 3} & "
      "save, v, filename='" +
      file_ + "'");
  run(("sf = obj_new('jix_savefile', '" + file_ + "')").c_str());
  EXPECT_EQ(run("print, sf->names(/structure_definition)"), "SV_INNER SV_OUTER SV_SIDE\n");
  run("sf->restore, 'sv_side', /structure_definition");
  EXPECT_NE(find_def("SV_SIDE"), nullptr);
  EXPECT_EQ(find_def("SV_INNER"), nullptr);
  EXPECT_EQ(find_def("SV_OUTER"), nullptr);
  // The outer one brings what it needs, and the value restores after it.
  run("sf->restore, 'sv_outer', /structure_definition");
  EXPECT_NE(find_def("SV_INNER"), nullptr);
  EXPECT_NE(find_def("SV_OUTER"), nullptr);
  EXPECT_EQ(run("sf->restore, 'v' & print, v.inner.x, v.side.y, v.z & obj_destroy, sf"),
            "       1      2.00000       3\n");
}

}  // namespace
