// Object bridges: a class whose name begins with a registered prefix is
// defined by its bridge on first use, gets the bridge's INIT, CLEANUP and
// property routines, and asks the bridge for the methods it does not have.
// The bridge here is a small stand-in registered by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/objbridge.hpp"
#include "jix_export.h"
#include "runtime/routines/sysrtn.hpp"
#include "support/statements.hpp"

namespace {

struct Calls {
  int defines = 0;
  int resolves = 0;
  int inits = 0;
  int cleanups = 0;
  std::vector<std::string> dispatched;  // routine names the dispatchers ran as
};
Calls g_calls;

JIX_STRUCT_DEF *define_class(JIX_IDENT *name, JIX_OBJ_BRIDGE *) {
  g_calls.defines++;
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("HANDLE"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
                               {nullptr, nullptr, nullptr, 0}};
  return JIX_MakeStructInternal(name->name, 0, tags, MSG_LONGJMP);
}

// The stand-in objects have the function ECHO and the procedure NOTE.
int resolve_method(JIX_VPTR, const char *method, char *, int is_function) {
  g_calls.resolves++;
  return is_function ? std::strcmp(method, "ECHO") == 0 : std::strcmp(method, "NOTE") == 0;
}

JIX_VPTR init(int argc, JIX_VPTR[], char *) {
  g_calls.inits++;
  return JIX_GettmpLong(argc >= 1 ? 1 : 0);
}
void cleanup(int, JIX_VPTR[], char *) { g_calls.cleanups++; }

// ECHO returns its argument count without SELF.
JIX_VPTR call_function(int argc, JIX_VPTR[], char *) {
  g_calls.dispatched.push_back(jix::current_sysrtn()->name);
  return JIX_GettmpLong(argc - 1);
}
void call_procedure(int, JIX_VPTR[], char *) { g_calls.dispatched.push_back(jix::current_sysrtn()->name); }

JIX_OBJ_BRIDGE g_bridge = {
    nullptr, "Stand-in objects", define_class,   resolve_method, nullptr, init,   cleanup, nullptr,
    nullptr, call_function,      call_procedure, nullptr,        nullptr, nullptr};
JIX_OBJ_BRIDGE g_other = {nullptr, "Other", nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

class ObjBridge : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_calls = Calls{};
    ASSERT_EQ(JIX_ObjBridgeRegister("standin$", &g_bridge, MSG_RET), 1);
  }
};

TEST_F(ObjBridge, ClassIsDefinedByItsBridgeOnFirstUse) {
  EXPECT_EQ(run("o = obj_new('STANDIN$ONE', 7) & print, obj_valid(o), obj_class(o)"), "   1STANDIN$ONE\n");
  EXPECT_EQ(g_calls.defines, 1);
  EXPECT_EQ(g_calls.inits, 1);
  // The bridge's routines are registered under the class's name.
  JIX_SYSFUN_DEF2 *init_rtn = jix::sysrtn_lookup(true, "STANDIN$ONE::INIT");
  ASSERT_NE(init_rtn, nullptr);
  EXPECT_EQ(init_rtn->arg_min, 1);
  EXPECT_EQ(init_rtn->arg_max, JIX_SYSFUN_UNLIMITED);
  EXPECT_NE(jix::sysrtn_lookup(false, "STANDIN$ONE::CLEANUP"), nullptr);
  // Null entries of the descriptor register nothing.
  EXPECT_EQ(jix::sysrtn_lookup(false, "STANDIN$ONE::GETPROPERTY"), nullptr);

  // A second object of the class defines nothing again.
  run("p = obj_new('standin$one')");
  EXPECT_EQ(g_calls.defines, 1);
  EXPECT_EQ(g_calls.inits, 2);
  run("obj_destroy, o");
  EXPECT_EQ(g_calls.cleanups, 1);
}

TEST_F(ObjBridge, MethodsComeFromTheBridgeOncePerClass) {
  run("o = obj_new('STANDIN$TWO') & p = obj_new('STANDIN$TWO')");
  EXPECT_EQ(run("print, o->echo(1, 2, 3)"), "           3\n");
  EXPECT_EQ(run("print, p->echo()"), "           0\n");
  EXPECT_EQ(run("print, o.echo(5)"), "           1\n");
  run("p->note, 1");
  EXPECT_EQ(g_calls.resolves, 2);  // ECHO once, NOTE once
  EXPECT_EQ(g_calls.dispatched, (std::vector<std::string>{"STANDIN$TWO::ECHO", "STANDIN$TWO::ECHO",
                                                          "STANDIN$TWO::ECHO", "STANDIN$TWO::NOTE"}));
  JIX_SYSFUN_DEF2 *echo = jix::sysrtn_lookup(true, "STANDIN$TWO::ECHO");
  ASSERT_NE(echo, nullptr);
  EXPECT_TRUE(echo->flags & JIX_SYSFUN_DEF_F_KEYWORDS);

  // A method the bridge does not know stays undefined.
  EXPECT_NE(run("x = o->nothing()").find("Attempt to call undefined method: 'STANDIN$TWO::NOTHING'."),
            std::string::npos);
}

TEST_F(ObjBridge, ClassNameSearchesTheListedBridges) {
  run("o = obj_new('STANDIN$THREE')");
  JIX_VPTR o = JIX_GetVarAddr("O");
  ASSERT_NE(o, nullptr);
  JIX_VPTR self = JIX_ObjReference(o);
  JIX_OBJ_BRIDGE *mine[] = {&g_other, &g_bridge};
  const char *name = JIX_ObjBridgeClassName(self, mine, 2);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "STANDIN$THREE");
  JIX_OBJ_BRIDGE *others[] = {&g_other};
  EXPECT_EQ(JIX_ObjBridgeClassName(self, others, 1), nullptr);
}

TEST_F(ObjBridge, HelpListsTheBridge) {
  JIX_ObjBridgeHelp();
  EXPECT_NE(jixtest::captured().find("** STANDIN$ - Stand-in objects"), std::string::npos);
}

TEST_F(ObjBridge, ComEntriesDoNothingWithoutTheComBridge) {
  JIX_HVID id = 0;
  EXPECT_EQ(JIX_MSComImportIDispatch(nullptr), nullptr);
  EXPECT_EQ(JIX_MSComActiveXCreate(1, nullptr, "x", 1, &id), nullptr);
  JIX_MSComActiveXDestroy(0, 1);
  EXPECT_EQ(id, 0u);
}

}  // namespace
