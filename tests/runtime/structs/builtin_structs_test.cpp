// The start-up structure definitions: their layouts, their inheritance and
// class records, their survival through session resets, and MEMORY's
// structure result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/structs/struct.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

// The tests drive the core's parts without starting it, and what they
// find (no message prefix, units and tables not yet made) is a process's
// before start-up: the suite runs in a process of its own when the
// program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(BuiltinStructs);

std::vector<std::string> tag_names(JIX_STRUCT_DEF *s) {
  std::vector<std::string> out;
  for (int i = 0; i < s->ntags; ++i) out.emplace_back(s->tags[i].id->name);
  return out;
}

JIX_STRUCT_DEF *named(const char *name) { return JIX_StructGetNamedDefByStr(name); }

TEST(BuiltinStructs, LayoutsOfRecordStructures) {
  jix::builtin_structs_init();
  struct Case {
    JIX_STRUCT_DEF *sdef;
    int ntags;
    JIX_MEMINT length, data_length;
  };
  const Case cases[] = {
      {JIX_StructDefFSTAT(), 17, 72, 68},
      {JIX_StructDefFSTAT64(), 17, 88, 84},
      {JIX_StructDefFILE_INFO(), 21, 72, 67},
      {JIX_StructDefJIX_MEMORY(), 4, 16, 16},
      {JIX_StructDefJIX_MEMORY64(), 4, 32, 32},
      {JIX_StructDefJIX_SIZE(), 8, 80, 80},
      {JIX_StructDefJIX_SIZE64(), 8, 128, 120},
      {JIX_StructDefCONTOUR_PATH_STRUCTURE(), 6, 16, 16},
      {JIX_StructDefCONTOUR_DBL_PATH_STRUCTURE(), 6, 24, 20},
      {JIX_StructDefMACHAR(), 13, 52, 52},
      {JIX_StructDefDMACHAR(), 13, 72, 68},
      {named("!COLOR"), 147, 441, 441},
      {named("!CONST"), 36, 296, 296},
      {named("!ERROR_STATE"), 8, 112, 108},
  };
  for (const Case &c : cases) {
    ASSERT_NE(c.sdef, nullptr);
    SCOPED_TRACE(c.sdef->id->name);
    EXPECT_EQ(c.sdef->ntags, c.ntags);
    EXPECT_EQ(c.sdef->length, c.length);
    EXPECT_EQ(c.sdef->data_length, c.data_length);
    EXPECT_TRUE(c.sdef->flags & JIX_STRUCT_F_PERMANENT);
  }
  // 48, the widget layer's 40 and the ten preference types.
  EXPECT_EQ(JIX_RBtreeNumEntries(jix::builtin_tree(jix::BuiltinTree::GlobalStruct)), 98);
  EXPECT_EQ(JIX_StructDefJIX_TRACEBACK()->tags[4].var.flags & JIX_VAR_BOOLEAN, JIX_VAR_BOOLEAN);
}

TEST(BuiltinStructs, TypeClassesInheritTheRootObject) {
  jix::builtin_structs_init();
  const std::vector<std::string> root = {"JIX_OBJECT_TOP", "__OBJ__", "JIX_OBJECT_BOTTOM"};
  EXPECT_EQ(tag_names(named("JIX_OBJECT")), root);
  for (const char *n :
       {"JIX_VARIABLE", "JIX_NUMBER", "JIX_INTEGER", "JIX_INT", "JIX_DCOMPLEX", "JIX_POINTER", "CLIPBOARD"}) {
    ASSERT_NE(named(n), nullptr) << n;
    EXPECT_EQ(tag_names(named(n)), root) << n;
    EXPECT_TRUE(JIX_StructDefEqual(named(n), named("JIX_OBJECT"))) << n;
  }
}

std::vector<std::string> g_classes;
JIX_OBJ_DEF *record_class(JIX_IDENT *name, JIX_IDENT **supers, int n, int) {
  std::string entry = name->name;
  for (int i = 0; i < n; ++i) entry += std::string(" ") + supers[i]->name;
  g_classes.push_back(entry);
  static int token;
  return reinterpret_cast<JIX_OBJ_DEF *>(&token);
}

TEST(BuiltinStructs, ClassEntriesGetClassRecords) {
  JIX_TEST_IN_OWN_PROCESS();
  // the object code's hooks come back for the tests after this one
  struct Restore {
    jix::StructClassHooks saved = jix::set_struct_class_hooks({record_class, nullptr, nullptr});
    ~Restore() { jix::set_struct_class_hooks(saved); }
  } restore;
  jix::builtin_structs_init();
  // the definitions are made once per process: after another test made
  // them there is nothing to record (ctest runs each test alone)
  if (g_classes.empty()) GTEST_SKIP() << "the built-in structures were defined earlier in this process";
  auto has = [](const std::string &e) {
    return std::find(g_classes.begin(), g_classes.end(), e) != g_classes.end();
  };
  EXPECT_EQ(g_classes.front(), "JIX_OBJECT");
  EXPECT_TRUE(has("JIX_INT JIX_INTEGER"));
  EXPECT_TRUE(has("JIX_INTEGER JIX_NUMBER"));
  EXPECT_TRUE(has("JIX_NUMBER JIX_VARIABLE"));
  EXPECT_TRUE(has("JIX_VARIABLE JIX_OBJECT"));
  EXPECT_TRUE(has("CLIPBOARD JIX_OBJECT"));
  EXPECT_TRUE(has("TIMER"));
  EXPECT_TRUE(has("JIX_SAVEFILE"));
  EXPECT_FALSE(has("FSTAT"));
  EXPECT_EQ(g_classes.size(), 23u)
      << "JIX_OBJECT, 16 type classes, the SAVE file, monitor info, TIMER, CLIPBOARD, JIX_CONTAINER, LIST";
  EXPECT_EQ(JIX_StructDefFSTAT()->object, nullptr);
  EXPECT_NE(named("JIX_INT")->object, nullptr);
}

TEST(BuiltinStructs, SurviveFullReset) {
  jix::builtin_structs_init();
  JIX_STRUCT_DEF *file_info = JIX_StructDefFILE_INFO();
  JIX_STRUCT_DEF *object = named("JIX_OBJECT");
  JIX_StructResetSession(0);
  JIX_StructResetSession(1);
  EXPECT_EQ(named("FILE_INFO"), file_info);
  EXPECT_EQ(named("JIX_OBJECT"), object);
  // 48, the widget layer's 40 and the ten preference types.
  EXPECT_EQ(JIX_RBtreeNumEntries(jix::builtin_tree(jix::BuiltinTree::GlobalStruct)), 98);
  jix::builtin_structs_init();  // once only
  EXPECT_EQ(named("FILE_INFO"), file_info);
}

TEST(BuiltinStructs, MemoryStructure) {
  jix::builtin_structs_init();
  struct Case {
    bool l64;
    JIX_STRUCT_DEF *sdef;
  };
  for (const Case &c : {Case{false, JIX_StructDefJIX_MEMORY()}, Case{true, JIX_StructDefJIX_MEMORY64()}}) {
    jixtest::Call call("MEMORY");
    call.kw("STRUCTURE", call.own(JIX_GettmpLong(1)));
    if (c.l64) call.kw("L64", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(jix::fn_memory);
    ASSERT_EQ(r->type, JIX_TYP_STRUCT);
    EXPECT_EQ(r->value.s.sdef, c.sdef);
    EXPECT_TRUE(c.sdef->flags & JIX_STRUCT_F_INSTANTIATED);
    const UCHAR *d = r->value.arr->data;
    JIX_LONG64 current = c.l64 ? *reinterpret_cast<const JIX_LONG64 *>(d) : *reinterpret_cast<const JIX_LONG *>(d);
    EXPECT_GT(current, 0);
  }
}

}  // namespace
