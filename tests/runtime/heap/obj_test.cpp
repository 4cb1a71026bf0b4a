/*
 * Exercises objects on the heap with native classes: creation through INIT, destruction through
 * CLEANUP, inheritance, calls by method name, instance data and session reset. SetUp registers the
 * classes, obj_new creates an object and keeps one count for the test, and drop or destroy ends
 * it. The native methods report through global counters, and global switches make them return
 * false or destroy their own object. Counters, switches and class definitions last as long as the
 * process, so each test starts with JIX_TEST_IN_OWN_PROCESS before it touches them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/copy.hpp"
#include "export/jix_struct.h"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// Native methods of the test classes: TBASE has INIT and CLEANUP, TDERIVED
// inherits both, TPLAIN has none.
int g_inits = 0, g_cleanups = 0;
// What base_init returns; zero makes OBJ_NEW discard the object and give the null object.
JIX_LONG g_init_result = 1;
// Make INIT or CLEANUP call OBJ_DESTROY on the object it is running for.
bool g_destroy_in_init = false, g_destroy_in_cleanup = false;
JIX_HVID g_last_self = 0;

// A method receives SELF in argv[0] as an object reference, and argc counts it, so the caller's
// first argument is argv[1].
JIX_VPTR base_init(int argc, JIX_VPTR argv[], char *) {
  g_inits++;
  g_last_self = argv[0]->value.hvid;
  // Writes VALUE, the first tag of TBASE, at offset 0. This also works for TDERIVED, whose
  // inherited part comes first.
  if (argc > 1) JIX_HeapVarHashFind(g_last_self)->var.value.s.arr->data[0] = static_cast<UCHAR>(argv[1]->value.l);
  // An argument count of 1 passes SELF alone. During INIT the call raises an error, so the return
  // below is not reached in that case.
  if (g_destroy_in_init) JIX_ObjDestroy(1, argv, nullptr);
  return JIX_GettmpLong(g_init_result);
}
void base_cleanup(int, JIX_VPTR argv[], char *) {
  // Counted before the nested destroy, so that a second run of CLEANUP would show as 2.
  g_cleanups++;
  if (g_destroy_in_cleanup) JIX_ObjDestroy(1, argv, nullptr);  // a second destroy does nothing
}
// Tells the caller whether SELF was a real object (1) or the null object of a static call (0).
JIX_VPTR base_get(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(argv[0]->value.hvid ? 1 : 0); }
// Adds 100 so that this call cannot be mistaken for a run of CLEANUP, which adds 1.
void base_touch(int, JIX_VPTR[], char *) { g_cleanups += 100; }
JIX_VPTR plain_init(int, JIX_VPTR[], char *) {
  g_inits++;
  return JIX_GettmpLong(1);
}

// Functions and procedures have different signatures, so the routine's type is a template
// parameter and is cast to the generic one here. The record allows 0 to max arguments.
template <class R> JIX_SYSFUN_DEF2 record(const char *name, R routine, uint16_t max = 5) {
  return {reinterpret_cast<JIX_SYSRTN_GENERIC>(routine),
          const_cast<char *>(name),
          0,
          max,
          JIX_SYSFUN_DEF_F_KEYWORDS,
          nullptr};
}

JIX_STRUCT_DEF *make_classes() {
  static JIX_SYSFUN_DEF2 funs[] = {record("TBASE::INIT", base_init), record("TBASE::GET", base_get)};
  static JIX_SYSFUN_DEF2 pros[] = {record("TBASE::CLEANUP", base_cleanup), record("TBASE::TOUCH", base_touch)};
  // The second argument tells functions (1) from procedures (0), which is why INIT and GET are
  // kept in another table than CLEANUP and TOUCH.
  JIX_SysRtnAdd(funs, 1, 2);
  JIX_SysRtnAdd(pros, 0, 2);
  // A simple type is given as its type code cast to a pointer, in the field that otherwise holds a
  // structure definition. An entry without a name ends the list.
  static JIX_STRUCT_TAG_DEF base[] = {
      {const_cast<char *>("VALUE"), nullptr, reinterpret_cast<void *>(JIX_TYP_BYTE), 0},
      {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *b = JIX_MakeStruct("TBASE", base);
  static JIX_STRUCT_TAG_DEF derived[] = {
      {const_cast<char *>("TBASE"), nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS},
      {const_cast<char *>("EXTRA"), nullptr, reinterpret_cast<void *>(JIX_TYP_PTR), 0},
      {nullptr, nullptr, nullptr, 0}};
  // The inherited class is given by its definition, so TBASE has to be made before TDERIVED.
  derived[0].type = b;
  JIX_MakeStruct("TDERIVED", derived);
  static JIX_STRUCT_TAG_DEF plain[] = {{const_cast<char *>("X"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
                                       {nullptr, nullptr, nullptr, 0}};
  return JIX_MakeStruct("TPLAIN", plain);
}

// The result temporary holds the new object's only count and goes with call on return. The extra
// count must be taken before that, or the object would be destroyed before the caller sees it.
// Returns 0 when no object was made.
JIX_HVID obj_new(const char *cls, JIX_VPTR init_arg = nullptr) {
  JIX_VARIABLE name = jixtest::string_scalar(cls);
  Call call("OBJ_NEW");
  call.arg(&name);
  if (init_arg) call.arg(init_arg);
  JIX_VPTR r = call.fun(JIX_ObjNew);
  JIX_HVID id = r->value.hvid;
  if (id) JIX_HeapIncrRefCount(&id, 1);  // the test keeps a reference of its own
  return id;
}

void drop(JIX_HVID id) { JIX_HeapDecrRefCount(&id, 1); }

// The reference is an uncounted C++ variable, so an identifier whose object is already gone can be
// passed too.
void destroy(JIX_HVID id) {
  JIX_VARIABLE o = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, id);
  Call call("OBJ_DESTROY");
  call.arg(&o);
  call.pro(JIX_ObjDestroy);
}

// The classes a test defines, with the methods it adds and the missing
// ones the system learns, stay for the process: each test runs in a
// process of its own.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers nothing unless the test is already running in its own process, which keeps these
    // classes out of a process shared with other tests.
    if (jixtest::running_alone()) make_classes();
  }
};

TEST_F(Objects, InheritedInitAndCleanupRunOnceOverTheLifeCycle) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE arg = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 42);
  // The lower-case name must find TDERIVED. INIT is inherited from TBASE and stores 42 in the
  // first data byte, which is checked below.
  JIX_HVID o = obj_new("tderived", &arg);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(g_inits, 1);
  EXPECT_EQ(g_last_self, o);
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(o);
  EXPECT_EQ(hv->refcount, 1);  // only the test's reference is left
  EXPECT_EQ(hv->var.value.s.arr->data[0], 42);
  // The mark that INIT is running must be cleared afterwards; the object is an ordinary one from
  // here on.
  EXPECT_FALSE(hv->flags & JIX_HV_IN_INIT);
  EXPECT_STREQ(JIX_HeapVarName(o, 0, 1), ("<ObjHeapVar" + std::to_string(o) + "(TDERIVED)>").c_str());
  drop(o);  // the last reference: CLEANUP, then deletion
  EXPECT_EQ(g_cleanups, 1);
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

TEST_F(Objects, FalseInitLeavesNoObject) {
  JIX_TEST_IN_OWN_PROCESS();
  g_init_result = 0;
  EXPECT_EQ(obj_new("TBASE"), 0u);
  EXPECT_EQ(g_inits, 1);
  // INIT did run, so an instance existed for a while; it must be freed and not just left
  // unreturned.
  EXPECT_EQ(JIX_HeapVarNum(), 0);
  EXPECT_EQ(obj_new(""), 0u);
  // Without a class name OBJ_NEW gives the null object and raises no error.
  Call none("OBJ_NEW");
  EXPECT_EQ(none.fun(JIX_ObjNew)->value.hvid, 0u);
}

TEST_F(Objects, DestroyCallsCleanupOnceEvenWhenCleanupDestroysAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  g_destroy_in_cleanup = true;
  JIX_HVID o = obj_new("TBASE");
  destroy(o);
  EXPECT_EQ(g_cleanups, 1);
  EXPECT_EQ(JIX_HeapVarHashFind(o), nullptr);
  destroy(o);  // a dead reference is skipped
  EXPECT_EQ(g_cleanups, 1);
}

TEST_F(Objects, DestroyInsideInitIsRefusedAndTheObjectGoes) {
  JIX_TEST_IN_OWN_PROCESS();
  g_destroy_in_init = true;
  JIX_VARIABLE name = jixtest::string_scalar("TBASE");
  Call call("OBJ_NEW");
  call.arg(&name);
  EXPECT_EQ(raised_code([&] { call.fun(JIX_ObjNew); }), JIX_M_OBJ_INITKILL);
  // The error leaves OBJ_NEW in the middle of INIT, and the unfinished object must still be
  // removed from the heap.
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

TEST_F(Objects, DisabledCountKeepsTheObject) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HVID o = obj_new("TBASE");
  // With JIX_HV_NOAUTO set, giving up the last count neither runs CLEANUP nor deletes the object.
  JIX_HeapVarHashFind(o)->flags |= JIX_HV_NOAUTO;
  drop(o);
  EXPECT_EQ(g_cleanups, 0);
  ASSERT_NE(JIX_HeapVarHashFind(o), nullptr);
}

// The first creation finds no INIT and that result is remembered. Adding TPLAIN::INIT must discard
// it, so g_inits stays 0 for two objects and becomes 1 with the third.
TEST_F(Objects, MissingInitIsLearnedButForgottenWhenAnInitIsAdded) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_NE(obj_new("TPLAIN"), 0u);
  EXPECT_EQ(g_inits, 0);
  EXPECT_NE(obj_new("TPLAIN"), 0u);  // remembered: no INIT
  static JIX_SYSFUN_DEF2 init = record("TPLAIN::INIT", plain_init);
  JIX_SysRtnAdd(&init, 1, 1);  // a later definition of the method
  EXPECT_NE(obj_new("TPLAIN"), 0u);
  EXPECT_EQ(g_inits, 1);
}

// The cycle runs from a through a pointer variable to b and through another back to a: two objects
// and two pointers, four heap variables in all.
TEST_F(Objects, GarbageCollectionDestroysObjectCycles) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HVID a = obj_new("TDERIVED"), b = obj_new("TDERIVED");
  auto set_extra = [](JIX_HVID from, JIX_HVID to) {
    // EXTRA holds a pointer whose value refers to the other object.
    JIX_HEAPVAR *p = JIX_HeapVarNew(JIX_TYP_PTR, JIX_GettmpObjRef(to), 0, MSG_LONGJMP);
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(from);
    JIX_VPTR tag = nullptr;
    // EXTRA follows the inherited part, so its offset is asked for by name and not assumed.
    JIX_MEMINT offset = JIX_StructTagInfoByName(hv->var.value.s.sdef, "EXTRA", MSG_LONGJMP, &tag);
    std::memcpy(hv->var.value.s.arr->data + offset, &p->hvid, sizeof(JIX_HVID));  // takes the creation count
  };
  set_extra(a, b);
  set_extra(b, a);
  // After these drops each object is counted only by the pointer variable that refers to it.
  drop(a);
  drop(b);
  EXPECT_EQ(JIX_HeapVarNum(), 4);
  Call gc("HEAP_GC");
  // PTR limits the collection to pointer variables. Freeing them takes each object's count to 0,
  // so CLEANUP runs twice although no object was collected directly.
  gc.kw("PTR", gc.own(JIX_GettmpInt(1)));
  gc.pro(JIX_HeapGC);  // the pointers go; each one releases an object
  EXPECT_EQ(JIX_HeapVarNum(), 0);
  EXPECT_EQ(g_cleanups, 2);
}

TEST_F(Objects, IsAFollowsInheritanceIgnoringCase) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HVID d = obj_new("TDERIVED");
  // A live object, the null object and an identifier that names nothing; the last two must answer
  // 0 and not raise an error.
  JIX_HVID ids[3] = {d, 0, 12345};
  jixtest::ArrayValue arr(JIX_TYP_OBJREF, ids, 3, sizeof(JIX_HVID));
  struct Case {
    const char *cls;
    // One expected byte per element of ids. A class that does not exist gives zeros like an
    // unrelated one.
    UCHAR expect[3];
  } cases[] = {{"tbase", {1, 0, 0}}, {"TDerived", {1, 0, 0}}, {"TPLAIN", {0, 0, 0}}, {"NO_SUCH_CLASS_X", {0, 0, 0}}};
  for (const Case &c : cases) {
    JIX_VARIABLE cls = jixtest::string_scalar(c.cls);
    Call call("OBJ_ISA");
    call.arg(arr.var()).arg(&cls);
    JIX_VPTR r = call.fun(JIX_ObjIsA);
    for (int i = 0; i < 3; i++) EXPECT_EQ(r->value.arr->data[i], c.expect[i]) << c.cls << " " << i;
  }
  JIX_VARIABLE num = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE cls = jixtest::string_scalar("TBASE");
  Call bad("OBJ_ISA");
  bad.arg(&num).arg(&cls);
  // Only the value's type is at fault here: a LONG is refused, while dead references are answered
  // with 0.
  EXPECT_EQ(raised_code([&] { bad.fun(JIX_ObjIsA); }), JIX_M_NOTSCLROBJREFORSTR);
}

TEST_F(Objects, CallByNameLeavesTheCallersTextAloneAndNoStaticObject) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HVID o = obj_new("TBASE");
  JIX_VARIABLE result{};
  // Read-only texts: the call must not write into them.
  EXPECT_EQ(JIX_ObjCallMethodByString("GET", o, &result, 0, nullptr, nullptr), 1);
  EXPECT_EQ(result.value.l, 1);
  JIX_Delvar(&result);
  const JIX_MEMINT before = JIX_HeapVarNum();
  EXPECT_EQ(JIX_ObjCallMethodByStringEx("TBASE.GET", 0, &result, 0, nullptr, nullptr, 0), 1);
  EXPECT_EQ(result.value.l, 0);  // SELF was the null object
  EXPECT_EQ(JIX_HeapVarNum(), before);
  JIX_Delvar(&result);
  // A function call that finds only a procedure method.
  EXPECT_EQ(JIX_ObjCallMethodByStringEx("TOUCH", o, &result, 0, nullptr, nullptr, 1), 1);
  EXPECT_TRUE(result.flags & JIX_VAR_NULL);
  EXPECT_EQ(g_cleanups, 100);
  EXPECT_EQ(raised_code([&] { JIX_ObjCallMethodByString("NOPE", o, &result, 0, nullptr, nullptr); }),
            JIX_M_UPRO_UNDEFMETHOD);
  // A bad reference is reported as such, even though GET is a method that exists.
  EXPECT_EQ(raised_code([&] { JIX_ObjCallMethodByString("GET", 999, &result, 0, nullptr, nullptr); }),
            JIX_M_OBJREF_BAD);
}

TEST_F(Objects, ObjValidAndReference) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_HVID o = obj_new("TBASE");
  JIX_VARIABLE ref = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, o);
  Call call("OBJ_VALID");
  call.arg(&ref);
  EXPECT_EQ(call.fun(JIX_ObjValid)->value.c, 1);
  // Gives the address of the value inside the heap variable and not a copy, so changes made
  // through it reach the object itself.
  EXPECT_EQ(JIX_ObjReference(&ref), &JIX_HeapVarHashFind(o)->var);
  JIX_VARIABLE null = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, 0);
  EXPECT_EQ(raised_code([&] { JIX_ObjReference(&null); }), JIX_M_OBJ_NULLMETHOD);
  // Carries the object's identifier under the pointer type. The identifier is live, so PTR_VALID
  // has to look at the kind of the heap variable as well.
  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, o);
  Call asptr("PTR_VALID");
  asptr.arg(&p);
  EXPECT_EQ(asptr.fun(JIX_PtrValid)->value.c, 0);  // an object is no pointer
}

TEST_F(Objects, SessionResetDropsObjectsWithoutCleanup) {
  JIX_TEST_IN_OWN_PROCESS();
  obj_new("TBASE");
  obj_new("TDERIVED");
  // With counting suspended, freeing the heap deletes the objects without calling CLEANUP, so
  // g_cleanups stays 0. Counting has to be resumed afterwards, as the last check confirms.
  JIX_HeapRefCountSuspend(0, 1);
  JIX_HeapVarFreeAll();
  JIX_HeapRefCountSuspend(1, 0);
  EXPECT_EQ(JIX_HeapVarNum(), 0);
  EXPECT_EQ(g_cleanups, 0);
  EXPECT_EQ(JIX_HeapRefCount_IsEnabled(), 1);
}

// A class implemented natively brackets its part of the instance with
// TNATIVE_TOP and TNATIVE_BOTTOM; TNATIVESUB puts a tag of its own before the
// inherited part, so that part does not start the instance data.
std::vector<std::string> g_resets;
// The two reset functions only record their class name; the order of the entries is the order of
// the calls.
void native_reset(JIX_HEAPVAR *) { g_resets.push_back("TNATIVE"); }
void sub_reset(JIX_HEAPVAR *) { g_resets.push_back("TNATIVESUB"); }

void make_native_classes() {
  static JIX_STRUCT_TAG_DEF native[] = {
      {const_cast<char *>("TNATIVE_TOP"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("VAL"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("TNATIVE_BOTTOM"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *n = JIX_MakeStruct("TNATIVE", native);
  static JIX_STRUCT_TAG_DEF sub[] = {
      {const_cast<char *>("OWN"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("TNATIVE"), nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS},
      {nullptr, nullptr, nullptr, 0}};
  // TNATIVE comes second, behind the double OWN, so its TNATIVE_TOP tag lies at an offset above 0.
  sub[1].type = n;
  JIX_STRUCT_DEF *s = JIX_MakeStruct("TNATIVESUB", sub);
  JIX_ObjSetSessionResetFunc(n, native_reset);
  JIX_ObjSetSessionResetFunc(s, sub_reset);
}

TEST_F(Objects, InstanceDataIsTheClassTopTagWhicheverWayTheObjectIsNamed) {
  JIX_TEST_IN_OWN_PROCESS();
  make_native_classes();
  JIX_HVID o = obj_new("TNATIVESUB");
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(o);
  UCHAR *data = hv->var.value.s.arr->data;
  JIX_MEMINT top = JIX_StructTagInfoByName(hv->var.value.s.sdef, "TNATIVE_TOP", MSG_LONGJMP, nullptr);
  // With an offset of 0 the checks below could not tell the inherited part from the start of the
  // whole instance.
  ASSERT_GT(top, 0);
  JIX_VARIABLE ref = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, o);
  // The object is named by a reference, by its identifier, and by the structure value in the heap
  // variable. The last call turns the class check off and must find the same address.
  EXPECT_EQ(JIX_ObjGetInstanceData(&ref, 0, "TNATIVE", 1), data + top);
  EXPECT_EQ(JIX_ObjGetInstanceData(nullptr, o, "TNATIVE", 1), data + top);
  EXPECT_EQ(JIX_ObjGetInstanceData(&hv->var, 0, "TNATIVE", 1), data + top);
  EXPECT_EQ(JIX_ObjGetInstanceData(&ref, 0, "TNATIVE", 0), data + top);
}

TEST_F(Objects, InstanceDataRefusals) {
  JIX_TEST_IN_OWN_PROCESS();
  make_native_classes();
  JIX_HVID o = obj_new("TNATIVESUB");
  JIX_HVID plain = obj_new("TPLAIN");
  JIX_VARIABLE ref = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, o);
  JIX_VARIABLE plain_ref = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, plain);
  JIX_VARIABLE number = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  // A case names its object by v or, when v is null, by hvid. Each one breaks a single condition,
  // so the code shows which check refused it.
  const struct {
    const char *what;
    JIX_VPTR v;
    JIX_HVID hvid;
    const char *cls;
    int check;
    int code;
  } cases[] = {
      {"class is no superclass", &plain_ref, 0, "TNATIVE", 1, JIX_M_OBJ_NOTSUPERCLASS},
      {"not an object reference", &number, 0, "TNATIVE", 1, JIX_M_REQOBJREF},
      {"null identifier", nullptr, 0, "TNATIVE", 1, JIX_M_OBJ_NULLMETHOD},
      {"no such object", nullptr, o + 1000, "TNATIVE", 1, JIX_M_OBJREF_BAD},
  };
  for (const auto &c : cases)
    EXPECT_EQ(raised_code([&] { JIX_ObjGetInstanceData(c.v, c.hvid, c.cls, c.check); }), c.code) << c.what;
  // A class whose part has no TOP tag is refused by the structure lookup.
  EXPECT_NE(raised_code([&] { JIX_ObjGetInstanceData(&ref, 0, "TNATIVESUB", 1); }), 0);
}

TEST_F(Objects, SessionResetFunctionsRunForTheClassThenItsSuperclasses) {
  JIX_TEST_IN_OWN_PROCESS();
  make_native_classes();
  g_resets.clear();
  JIX_HVID o = obj_new("TNATIVESUB");
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(o);
  // The call starts from the class of the instance. The subclass function must run before the
  // inherited one, and each just once.
  JIX_ObjCallSessionReset(hv->var.value.s.sdef->object, hv);
  EXPECT_EQ(g_resets, (std::vector<std::string>{"TNATIVESUB", "TNATIVE"}));
}

}  // namespace
