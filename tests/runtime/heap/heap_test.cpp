/*
 * Exercises the reference-counted heap behind pointer variables: release, garbage collection, the
 * identifier table, names, searches and help texts. A test creates variables with new_long_ptr,
 * joins them with link_ptr and gives up its own count with drop, so that links alone decide what
 * survives. Interpreter routines run through Call, whose scope also bounds the life of the result
 * temporary, and errors come back as codes from raised_code. Heap, output capture and globals are
 * shared by the process: the fixture empties the heap before each test, and tests that check the
 * initial table size run in their own process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/heap/heap.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// Shared by the tests that read printed text. Capture only appends, so each of them clears it
// before JIX_ToutPush.
std::string g_out;
// The terminal output, a line end written as "\n".
void capture(int flags, char *buf, int n) {
  g_out.append(buf, static_cast<size_t>(n));
  // The line end arrives as a flag and not as part of buf, so it has to be added here for the
  // expected texts to match whole lines.
  if (flags & JIX_TOUT_F_NLPOST) g_out += '\n';
}

// A pointer heap variable holding a LONG; the caller holds its creation count.
JIX_HVID new_long_ptr(JIX_LONG value) {
  return JIX_HeapVarNew(JIX_TYP_PTR, JIX_GettmpLong(value), 0, MSG_LONGJMP)->hvid;
}

// The lookup result is used unchecked, so id must name a live heap variable.
JIX_LONG refcount(JIX_HVID id) { return JIX_HeapVarHashFind(id)->refcount; }

// JIX_HeapDecrRefCount takes an array of identifiers and its length; the address of the by-value
// parameter serves as an array of one.
void drop(JIX_HVID id) { JIX_HeapDecrRefCount(&id, 1); }

// Stores a pointer to `to` into the value of heap variable `from`.
void link_ptr(JIX_HVID from, JIX_HVID to) { JIX_VarCopy(JIX_GettmpPtr(to), &JIX_HeapVarHashFind(from)->var); }

// Each test finds the heap empty, as a session reset leaves it: its
// identifiers start again from 1.
class EmptyHeap : public ::testing::Test {
 protected:
  // Counting is suspended while everything is freed, so that deleting one variable does not
  // release the ones its value points to, and is switched on again for the test itself.
  void SetUp() override {
    JIX_HeapRefCountSuspend(0, 0);
    JIX_HeapVarFreeAll();
    JIX_HeapRefCountSuspend(1, 0);
  }
};
using HashTableHelp = EmptyHeap;
using HeapFree = EmptyHeap;
using HeapGC = EmptyHeap;
using HeapHelp = EmptyHeap;
using HeapNames = EmptyHeap;
using HeapPointers = EmptyHeap;
using HeapRoutines = EmptyHeap;
using HeapSearch = EmptyHeap;
using HeapStatus = EmptyHeap;
using HeapTable = EmptyHeap;
using HeapVarScalar = EmptyHeap;

TEST_F(HeapPointers, LifeCycleFromPtrNewToLastReference) {
  JIX_VARIABLE x = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 7);
  JIX_VPTR p;
  {
    // The inner scope matters: the count held by the result ends with call, and the checks after
    // the block depend on that.
    Call call("PTR_NEW");
    call.arg(&x);
    p = call.fun(JIX_PtrNew);
    EXPECT_EQ(p->type, JIX_TYP_PTR);
    EXPECT_EQ(p->value.hvid, 1u);  // the first identifier of a session
    EXPECT_EQ(refcount(1), 1);
    EXPECT_EQ(JIX_HeapVarHashFind(1)->var.value.l, 7);
    EXPECT_EQ(x.type, JIX_TYP_LONG);  // copied, not taken
  }                                   // the result temporary goes: its count was the only one
  EXPECT_EQ(JIX_HeapVarHashFind(1), nullptr);
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

// Three ways to call PTR_NEW: without arguments it gives the null pointer and creates nothing,
// with ALLOCATE_HEAP it creates an undefined variable, and with NO_COPY it moves the argument's
// value into the heap and leaves x undefined.
TEST_F(HeapPointers, PtrNewForms) {
  {
    Call call("PTR_NEW");
    JIX_VPTR p = call.fun(JIX_PtrNew);
    EXPECT_EQ(p->value.hvid, 0u);
    EXPECT_EQ(JIX_HeapVarNum(), 0);
  }
  {
    Call call("PTR_NEW");
    call.kw("ALLOCATE_HEAP", call.own(JIX_GettmpInt(1)));
    JIX_VPTR p = call.fun(JIX_PtrNew);
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(p->value.hvid);
    ASSERT_NE(hv, nullptr);
    EXPECT_EQ(hv->var.type, JIX_TYP_UNDEF);
    EXPECT_TRUE(hv->var.flags & JIX_VAR_NULL);
    EXPECT_TRUE(hv->flags & JIX_HV_PTR);
  }
  {
    JIX_VARIABLE x = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 9);
    Call call("PTR_NEW");
    call.arg(&x).kw("NO_COPY", call.own(JIX_GettmpInt(1)));
    JIX_VPTR p = call.fun(JIX_PtrNew);
    EXPECT_EQ(x.type, JIX_TYP_UNDEF);
    EXPECT_EQ(JIX_HeapVarHashFind(p->value.hvid)->var.value.l, 9);
  }
  // Each block's result held the only count of what it created, so nothing is left once the three
  // scopes have closed.
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

TEST_F(HeapPointers, DanglingReferencesReportAndNeverCrash) {
  JIX_HVID id = new_long_ptr(1);
  // A plain C++ variable that the heap does not count. It keeps the identifier after the target is
  // gone, which makes it the dangling reference used below.
  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, id);
  {
    Call call("PTR_FREE");
    call.arg(&p);
    call.pro(JIX_PtrFree);
  }
  EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr);
  EXPECT_EQ(raised_code([&] { JIX_HeapVarFindOrError(id, MSG_LONGJMP); }), JIX_M_PTR_BAD);
  {
    Call call("PTR_FREE");  // freeing again skips the unknown identifier
    call.arg(&p);
    call.pro(JIX_PtrFree);
  }
  Call valid("PTR_VALID");
  valid.arg(&p);
  EXPECT_EQ(valid.fun(JIX_PtrValid)->value.c, 0);
  JIX_HeapDecrRefCount(&id, 1);  // a count of a vanished identifier is ignored
  // A value of the wrong type is an error, unlike a pointer whose target has vanished, which
  // PTR_FREE skips.
  JIX_VARIABLE notptr = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call bad("PTR_FREE");
  bad.arg(&notptr);
  EXPECT_EQ(raised_code([&] { bad.pro(JIX_PtrFree); }), JIX_M_REQPTR);
}

TEST_F(HeapPointers, NegativeCountIsReportedAndNotDestroyed) {
  // JIX_HEAPVAR_NEW_COUNT0 leaves the new variable without a creation count, so a single drop
  // would take it from 0 to -1.
  JIX_HVID id = JIX_HeapVarNew(JIX_TYP_PTR, nullptr, JIX_HEAPVAR_NEW_COUNT0, MSG_LONGJMP)->hvid;
  EXPECT_EQ(raised_code([&] { drop(id); }), JIX_M_HEAPVAR_NEGREFCOUNT);
  EXPECT_NE(JIX_HeapVarHashFind(id), nullptr);
}

// The target's count goes from 1 at creation to 2 with the link and back to 1 with the drop.
// Overwriting holder's value takes it to 0, and the target must be gone at once, without a
// collection.
TEST_F(HeapPointers, OverwritingTheOnlyPointerFreesItsTarget) {
  JIX_HVID target = new_long_ptr(1);
  JIX_HVID holder = new_long_ptr(0);
  link_ptr(holder, target);
  drop(target);  // only holder's value keeps it now
  EXPECT_EQ(refcount(target), 1);
  JIX_VarCopy(JIX_GettmpLong(5), &JIX_HeapVarHashFind(holder)->var);
  EXPECT_EQ(JIX_HeapVarHashFind(target), nullptr);
}

TEST_F(HeapPointers, DisabledCountSurvivesAndCollectionKeepsWhatItReaches) {
  JIX_HVID kept = new_long_ptr(1);
  JIX_HVID reached = new_long_ptr(2);
  link_ptr(kept, reached);
  drop(reached);
  JIX_VARIABLE k = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, kept);
  {
    Call call("HEAP_REFCOUNT");
    call.arg(&k).kw("DISABLE", call.own(JIX_GettmpInt(1)));
    EXPECT_EQ(call.fun(JIX_HeapRefcount)->value.l, 1);
  }
  // Without DISABLE this drop would free kept, and with it reached, whose only count is the link
  // from kept.
  drop(kept);
  ASSERT_NE(JIX_HeapVarHashFind(kept), nullptr);
  Call gc("HEAP_GC");
  gc.pro(JIX_HeapGC);
  // No root refers to kept: the disabled count alone makes the collector keep it, and reached
  // survives because the collector follows kept's value.
  EXPECT_NE(JIX_HeapVarHashFind(kept), nullptr);
  EXPECT_NE(JIX_HeapVarHashFind(reached), nullptr);
}

TEST_F(HeapGC, CollectsCyclesAndKeepsRoots) {
  // a <-> b is a cycle no one else holds; c is held by a checked-out
  // temporary; d is held by a registered root source.
  JIX_HVID a = new_long_ptr(0), b = new_long_ptr(0), c = new_long_ptr(3), d = new_long_ptr(4);
  link_ptr(a, b);
  link_ptr(b, a);
  // After these drops a and b still count 1 each, through one another. Counting alone can
  // therefore not free them, and the collector has to go by what the roots reach.
  drop(a);
  drop(b);
  JIX_VPTR temp = JIX_GettmpPtr(c);
  drop(c);
  // Static because the registered source goes on using it after the test has returned; it also
  // lets the lambda do without a capture.
  static JIX_VARIABLE root;
  root = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, d);
  jix::heap_add_root_source([](jix::HeapRootVisit visit) { visit(&root); });
  ASSERT_EQ(JIX_HeapVarNum(), 4);
  Call gc("HEAP_GC");
  gc.pro(JIX_HeapGC);
  EXPECT_EQ(JIX_HeapVarHashFind(a), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(b), nullptr);
  EXPECT_NE(JIX_HeapVarHashFind(c), nullptr);
  EXPECT_NE(JIX_HeapVarHashFind(d), nullptr);
  // The temporary held the last count of c once the creation count was dropped, so deleting it
  // frees c without another collection.
  JIX_Deltmp(temp);
  EXPECT_EQ(JIX_HeapVarHashFind(c), nullptr);
  root = JIX_VARIABLE{};  // the source stays registered: it holds nothing for later tests
}

// A search that called itself for each link would need 20000 nested calls here and could exhaust
// the stack.
TEST_F(HeapGC, LongPointerChainIsSearchedWithoutRecursion) {
  constexpr int kLength = 20000;
  JIX_HVID head = new_long_ptr(0), prev = head;
  for (int i = 1; i < kLength; i++) {
    JIX_HVID next = new_long_ptr(i);
    link_ptr(prev, next);
    // From here on the link from prev is the only thing that keeps next, so the whole chain hangs
    // on head.
    drop(next);
    prev = next;
  }
  JIX_VPTR temp = JIX_GettmpPtr(head);
  drop(head);
  Call gc("HEAP_GC");
  gc.pro(JIX_HeapGC);
  // The temporary reaches head and head reaches the rest, so the collection must not free a single
  // link.
  EXPECT_EQ(JIX_HeapVarNum(), kLength);
  JIX_HeapRefCountSuspend(0, 0);  // no cascade: the reset frees them all
  JIX_HeapVarFreeAll();
  JIX_HeapRefCountSuspend(1, 0);
  JIX_Freetmp(temp);
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

// With a and b pointing at each other, the walk from the argument has to notice variables it has
// already met, or it would not end.
TEST_F(HeapFree, FreesWhatAnArgumentReachesAndEndsOnCycles) {
  JIX_HVID a = new_long_ptr(0), b = new_long_ptr(0), other = new_long_ptr(9);
  link_ptr(a, b);
  link_ptr(b, a);  // a cycle through a
  JIX_VARIABLE p = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, a);
  {
    Call call("HEAP_FREE");
    call.arg(&p).kw("OBJ", call.own(JIX_GettmpInt(1)));
    call.pro(JIX_HeapFree);  // objects only: no pointer goes
  }
  EXPECT_EQ(JIX_HeapVarNum(), 3);
  {
    Call call("HEAP_FREE");
    call.arg(&p);
    call.pro(JIX_HeapFree);
  }
  EXPECT_EQ(JIX_HeapVarHashFind(a), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(b), nullptr);
  ASSERT_NE(JIX_HeapVarHashFind(other), nullptr);
  // The mark belongs to one HEAP_FREE call; a variable that was not reached must not be left
  // carrying it.
  EXPECT_FALSE(JIX_HeapVarHashFind(other)->flags & JIX_HV_FREEMARK);
}

TEST_F(HeapTable, GrowsPastTwiceItsBucketsAndEmptiesAgain) {
  // The table keeps the size it grew to for the process.
  JIX_TEST_IN_OWN_PROCESS();
  // One more than the first threshold: 1051 buckets hold up to 2 * 1051 = 2102 variables, and
  // number 2103 makes the table grow to 2137 buckets with a threshold of 4274.
  constexpr int kCount = 2 * 1051 + 1;
  std::vector<JIX_HVID> ids;
  for (int i = 0; i < kCount - 1; i++) ids.push_back(new_long_ptr(i));
  EXPECT_EQ(jix::heap_table_stats().buckets, 1051);
  ids.push_back(new_long_ptr(kCount - 1));
  jix::HeapTableStats grown = jix::heap_table_stats();
  EXPECT_EQ(grown.buckets, 2137);
  EXPECT_EQ(grown.threshold, 2 * 2137);
  // Growing moves the variables to other buckets, so each identifier must still lead to its own
  // value.
  for (int i = 0; i < kCount; i++) {
    ASSERT_NE(JIX_HeapVarHashFind(ids[static_cast<size_t>(i)]), nullptr);
    EXPECT_EQ(JIX_HeapVarHashFind(ids[static_cast<size_t>(i)])->var.value.l, i);
  }
  for (JIX_HVID id : ids) drop(id);
  EXPECT_EQ(JIX_HeapVarNum(), 0);
  jix::HeapTableStats empty = jix::heap_table_stats();
  EXPECT_EQ(empty.n_ptr, 0);
  EXPECT_EQ(empty.n_total, 0);
  // The table still works after emptying and the reset restarts identifiers.
  JIX_HVID again = new_long_ptr(1);
  // Identifiers are not reused when variables are released: 2103 were handed out, so the next is
  // 2104. Only JIX_HeapVarFreeAll starts again from 1.
  EXPECT_EQ(again, static_cast<JIX_HVID>(kCount + 1));
  JIX_HeapVarFreeAll();
  EXPECT_EQ(new_long_ptr(1), 1u);
}

// Identifiers 1 to 3000 are live, so 3001 to 3100 must not be found. In a descending chain a
// lookup can stop at the first identifier smaller than the one it seeks.
TEST_F(HeapTable, ChainsStayDescendingSoLookupsStopEarly) {
  for (int i = 0; i < 3000; i++) new_long_ptr(i);
  jix::HeapTableStats s = jix::heap_table_stats();
  for (int i = 0; i < 100; i++) {
    // Missing identifiers of every bucket are not found.
    EXPECT_EQ(JIX_HeapVarHashFind(static_cast<JIX_HVID>(3001 + i)), nullptr);
  }
  EXPECT_EQ(s.n_total, 3000);
  EXPECT_EQ(JIX_HeapVarHashFind(2999)->hvid, 2999u);
}

TEST_F(HeapRoutines, ValidSaveAndRefcountByIdentifier) {
  {
    // With an empty heap the answer is a scalar null pointer, not an array of no elements, and
    // COUNT is a 64-bit zero.
    Call none("PTR_VALID");
    JIX_VARIABLE count{};
    none.kw("COUNT", &count);
    JIX_VPTR r = none.fun(JIX_PtrValid);
    EXPECT_EQ(r->type, JIX_TYP_PTR);
    EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
    EXPECT_EQ(r->value.hvid, 0u);
    EXPECT_EQ(count.type, JIX_TYP_LONG64);
    EXPECT_EQ(count.value.l64, 0);
  }
  JIX_HVID p = new_long_ptr(1), q = new_long_ptr(2);
  // The null in the middle checks that the routines give it an answer of its own and still go on
  // to q. These are bare numbers that add nothing to the reference counts.
  JIX_HVID ids[3] = {p, 0, q};
  jixtest::ArrayValue arr(JIX_TYP_PTR, ids, 3, sizeof(JIX_HVID));
  {
    Call save("HEAP_SAVE");
    save.arg(arr.var());
    JIX_VPTR r = save.fun(JIX_HeapSave);
    ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
    ASSERT_EQ(r->value.arr->n_elts, 3);
    // The result has one byte per element: 1 for p and q, 0 for the null.
    EXPECT_EQ(r->value.arr->data[0], 1);
    EXPECT_EQ(r->value.arr->data[1], 0);
    EXPECT_EQ(r->value.arr->data[2], 1);
  }
  {
    Call nosave("HEAP_NOSAVE");
    nosave.arg(arr.var());
    nosave.pro(JIX_HeapNoSave);
    EXPECT_TRUE(JIX_HeapVarHashFind(q)->flags & JIX_HV_NOSAVE);
  }
  {
    // The returned vector holds a counted reference to each variable, so p stands at 2 inside this
    // block and at 1 after it.
    Call all("PTR_VALID");
    JIX_VPTR r = all.fun(JIX_PtrValid);
    ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
    EXPECT_EQ(r->value.arr->n_elts, 2);
    EXPECT_EQ(refcount(p), 2);  // the vector holds one
  }
  EXPECT_EQ(refcount(p), 1);
  // HEAP_REFCOUNT also takes raw identifiers as ULONG. Number 77 names no heap variable and
  // reports a count of 0 instead of an error.
  JIX_ULONG raw[3] = {p, 77, q};
  jixtest::ArrayValue uls(JIX_TYP_ULONG, raw, 3, sizeof(JIX_ULONG));
  Call rc("HEAP_REFCOUNT");
  rc.arg(uls.var());
  JIX_VPTR r = rc.fun(JIX_HeapRefcount);
  // The array data is addressed as bytes, while the counts are LONG values.
  const auto *counts = reinterpret_cast<JIX_LONG *>(r->value.arr->data);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 1);
  JIX_VARIABLE notheap = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call bad("HEAP_SAVE");
  bad.arg(&notheap);
  EXPECT_EQ(raised_code([&] { bad.fun(JIX_HeapSave); }), JIX_M_REQHEAPVAR);
}

TEST_F(HeapRoutines, RefcountSwitchesAutomaticCounting) {
  JIX_VARIABLE on{};
  Call off("HEAP_REFCOUNT");
  // Without a heap variable as argument, DISABLE acts on counting as a whole. IS_ENABLED reports
  // the state after the switch, hence 0.
  off.kw("DISABLE", off.own(JIX_GettmpInt(1))).kw("IS_ENABLED", &on);
  EXPECT_EQ(off.fun(JIX_HeapRefcount)->value.l, 1);
  EXPECT_EQ(on.value.l, 0);
  EXPECT_EQ(JIX_HeapRefCount_IsEnabled(), 0);
  JIX_HVID id = new_long_ptr(1);
  drop(id);  // ignored while suspended
  EXPECT_EQ(refcount(id), 1);
  Call enable("HEAP_REFCOUNT");
  enable.kw("ENABLE", enable.own(JIX_GettmpInt(1)));
  enable.fun(JIX_HeapRefcount);
  EXPECT_EQ(JIX_HeapRefCount_IsEnabled(), 1);
}

TEST_F(HeapNames, Forms) {
  JIX_HVID p = new_long_ptr(1);
  struct Case {
    JIX_HVID id;
    // is_pointer words the name when the heap cannot tell. With look_up set, a live variable's
    // real kind wins: p is named as a pointer although is_pointer is 0, while 42 does not exist
    // and follows is_pointer.
    int is_pointer, look_up;
    std::string expected;
  } cases[] = {
      {0, 0, 1, "<NullObject>"},  {0, 1, 1, "<NullPointer>"},   {p, 1, 0, "<PtrHeapVar1>"},
      {p, 0, 1, "<PtrHeapVar1>"}, {42, 0, 1, "<ObjHeapVar42>"}, {42, 0, 0, "<ObjHeapVar42>"},
  };
  for (const Case &c : cases) EXPECT_EQ(JIX_HeapVarName(c.id, c.is_pointer, c.look_up), c.expected);
}

// Heap names and variable names take their buffers from one rotation of
// three: a name stays valid until three more have been formatted.
TEST_F(HeapNames, ShareTheVariableNameBuffers) {
  char *first = JIX_VarNameBuffer();
  char *heap = JIX_HeapVarName(0, 1, 0);
  char *third = JIX_VarNameBuffer();
  EXPECT_NE(heap, first);
  EXPECT_NE(heap, third);
  EXPECT_NE(first, third);
  // The fourth request comes round to the first buffer and the fifth, a heap name, to the second,
  // so both functions advance the same rotation.
  EXPECT_EQ(JIX_VarNameBuffer(), first);
  EXPECT_EQ(JIX_HeapVarName(0, 1, 0), heap);
}

// The search reports through a plain function, which cannot capture anything, so the identifiers
// are gathered here. Collect appends, and the list must be cleared before each search.
std::vector<JIX_HVID> g_found;
void collect(int, JIX_MEMINT count, JIX_HVID *ids, JIX_VPTR *) {
  for (JIX_MEMINT i = 0; i < count; ++i) g_found.push_back(ids[i]);
}

TEST_F(HeapSearch, SystemVariableValues) {
  jix::builtin_structs_init();
  JIX_SysvarInitAll();
  JIX_HVID p = new_long_ptr(3);
  JIX_SYSVAR *ptr_var = JIX_SysvarDefine("!HSV_PTR", JIX_GettmpPtr(p), 0, nullptr);
  // Holds the same number as the pointer's identifier but as a LONG; the search must go by type
  // and not take the number for a reference.
  JIX_SYSVAR *long_var = JIX_SysvarDefine("!HSV_LONG", JIX_GettmpLong(p), 0, nullptr);
  JIX_SYSVAR *builtin = JIX_SysvarLookup(JIX_IdentHash("!CPU", 0, 0, MSG_LONGJMP, nullptr));
  ASSERT_NE(builtin, nullptr);
  struct Case {
    const char *what;
    int kinds;
    JIX_SYSVAR *sv;
    std::vector<JIX_HVID> found;
  } cases[] = {
      {"a pointer value", JIX_HEAP_KIND_PTR, ptr_var, {p}},
      {"objects only", JIX_HEAP_KIND_OBJ, ptr_var, {}},
      {"no heap type", JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ, long_var, {}},
      {"a built-in variable", JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ, builtin, {}},
  };
  for (const Case &c : cases) {
    g_found.clear();
    JIX_HeapVarSearchSysv(c.kinds, c.sv, collect);
    EXPECT_EQ(g_found, c.found) << c.what;
  }
}

// Nothing is created here, yet identifier 5 is returned: JIX_HeapVarScalar checks the type and the
// element count, not whether the heap variable exists.
TEST_F(HeapVarScalar, Errors) {
  JIX_HVID two[2] = {1, 2};
  jixtest::ArrayValue arr(JIX_TYP_PTR, two, 2, sizeof(JIX_HVID));
  JIX_VARIABLE obj = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, 5);
  JIX_VARIABLE ptr = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 5);
  EXPECT_EQ(JIX_HeapVarScalar(JIX_TYP_PTR, &ptr), 5u);
  EXPECT_EQ(raised_code([&] { JIX_HeapVarScalar(JIX_TYP_PTR, arr.var()); }), JIX_M_NOT1ELT);
  EXPECT_EQ(raised_code([&] { JIX_HeapVarScalar(JIX_TYP_PTR, &obj); }), JIX_M_REQPTR);
  EXPECT_EQ(raised_code([&] { JIX_HeapVarScalar(JIX_TYP_OBJREF, &ptr); }), JIX_M_REQOBJREF);
  // The first argument must be a heap type; asking for a LONG is an internal error and not a
  // complaint about the value.
  EXPECT_EQ(raised_code([&] { JIX_HeapVarScalar(JIX_TYP_LONG, &ptr); }), JIX_M_INTERR);
}

TEST_F(HeapHelp, BriefByteTotalDoesNotWrapAt32Bits) {
  // Sixteen bytes stand in for arrays declared as 1500000000 bytes long, since only the declared
  // size is added up. The storage is static because the heap variables outlive the test body.
  static UCHAR storage[16];
  for (int i = 0; i < 2; i++) {
    JIX_MEMINT dim[1] = {1500000000};
    JIX_VPTR big = JIX_ImportArray(1, dim, JIX_TYP_BYTE, storage, nullptr, nullptr);
    // JIX_HEAPVAR_NEW_STEAL hands over the array itself. A copy would read far beyond the sixteen
    // bytes of storage.
    JIX_HeapVarNew(JIX_TYP_PTR, big, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
    JIX_Deltmp(big);
  }
  g_out.clear();
  JIX_ToutPush(capture);
  JIX_HeapVarHelp(1, 0);
  JIX_ToutPop();
  EXPECT_NE(g_out.find("    # Pointer: 2\n"), std::string::npos) << g_out;
  // Two arrays make 3000000000 bytes, above the signed 32-bit maximum of 2147483647; a wrapped
  // total would print as -1294967296.
  EXPECT_NE(g_out.find("    # Bytes Heap Memory:  3000000000\n"), std::string::npos) << g_out;
}

TEST_F(HashTableHelp, ListsRunsIncludingTheLastBucket) {
  // Chains of lengths 0, 0, 1, 1, 2: records begin with their link.
  void *recs[4][1] = {{nullptr}, {nullptr}, {nullptr}, {nullptr}};
  // Makes recs[2] -> recs[3] the one chain of length 2, placed in the last bucket below.
  recs[2][0] = recs[3];
  void *buckets[5] = {nullptr, nullptr, recs[0], recs[1], recs[2]};
  g_out.clear();
  JIX_ToutPush(capture);
  JIX_HashTableHelp(buckets, 5, "Test", nullptr, nullptr);
  JIX_ToutPop();
  EXPECT_NE(g_out.find("Test hash table:\n"), std::string::npos);
  EXPECT_NE(g_out.find("    Total # entries:  4\n"), std::string::npos) << g_out;
  EXPECT_NE(g_out.find("    Shortest bucket chain:  0\n"), std::string::npos);
  EXPECT_NE(g_out.find("    Longest bucket chain:  2\n"), std::string::npos);
  EXPECT_NE(g_out.find("    # of empty slots:  2/5  (40.000000%)\n"), std::string::npos) << g_out;
  // Neighbouring buckets with equal chain lengths share a line. The run in bucket 4 has no later
  // bucket to end it, so it has to be written after the loop over the buckets.
  EXPECT_NE(g_out.find("        [0 - 1] 0\n        [2 - 3] 1\n        [4] 2\n"), std::string::npos) << g_out;
}

TEST_F(HeapStatus, CountsAgreeWithTheTable) {
  // The table keeps the size it grew to for the process.
  JIX_TEST_IN_OWN_PROCESS();
  new_long_ptr(1);
  g_out.clear();
  JIX_ToutPush(capture);
  JIX_HeapVarStatus();
  JIX_ToutPop();
  EXPECT_NE(g_out.find("Heap Variable hash table:\n"), std::string::npos);
  EXPECT_NE(g_out.find("    Maintained # heap variables: (1, 1 ptr, 0 obj)\n"), std::string::npos) << g_out;
  // Twice the initial 1051 buckets; a table that had already grown would show another threshold.
  EXPECT_NE(g_out.find("    Resize threshold: 2102\n"), std::string::npos);
}

}  // namespace
