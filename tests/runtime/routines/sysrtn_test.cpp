// The built-in routine registry: registration and re-registration, enabling
// and disabling, the queries, the full session reset and ENABLE_SYSRTN.
#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/startup/init.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

void pro_a(int, JIX_VPTR *, char *) {}
void pro_b(int, JIX_VPTR *, char *) {}
void stub(int, JIX_VPTR *, char *) {}

JIX_SYSRTN_GENERIC code(JIX_SYSRTN_PRO p) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(p); }

JIX_SYSFUN_DEF2 record(const char *name, JIX_SYSRTN_PRO p, uint16_t min = 0, uint16_t max = 1, uint32_t flags = 0) {
  return {code(p), const_cast<char *>(name), min, max, flags, nullptr};
}

std::vector<JIX_STRING> names(std::initializer_list<const char *> list) { return jixtest::strings(list); }

bool enabled(const char *name) { return jix::sysrtn_lookup(false, name)->real_addr == nullptr; }

int tree_size(bool is_function) {
  int n = 0;
  JIX_RBtreeTraverse_ID(jix::sysrtn_tree(is_function), &n, [](JIX_IDENT *, void *, void *d) {
    ++*static_cast<int *>(d);
    return 1;
  });
  return n;
}

// The tests add, replace and disable routines of the process's own table:
// each runs in a process of its own.

TEST(SysRtn, CoreTablesAndFakeNames) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_SYSFUN_DEF2 *f = jix::sysrtn_lookup(true, "COMMAND_LINE_ARGS");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->flags & JIX_SYSFUN_DEF_F_CORE);
  EXPECT_EQ(jix::sysrtn_lookup(false, "COMMAND_LINE_ARGS"), nullptr);
  ASSERT_NE(jix::sysrtn_lookup(false, "ENABLE_SYSRTN"), nullptr);
  EXPECT_EQ(JIX_SysRtnIsRegisteredFunction(f), 1);
  JIX_SYSFUN_DEF2 copy = *f;
  EXPECT_EQ(JIX_SysRtnIsRegisteredFunction(&copy), 0);
  for (const char *n : {"CALL_METHOD", "CALL_FUNCTION"}) EXPECT_TRUE(jix::sysrtn_is_fake(true, n)) << n;
  for (const char *n : {"CALL_METHOD", "CALL_PROCEDURE", "RETALL", "RETURN", "STOP"})
    EXPECT_TRUE(jix::sysrtn_is_fake(false, n)) << n;
  EXPECT_FALSE(jix::sysrtn_is_fake(true, "STOP"));
}

TEST(SysRtn, AddAndReplaceInPlace) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 first = record("T_ONE", pro_a);
  static JIX_SYSFUN_DEF2 second = record("T_ONE", pro_b);
  static JIX_SYSFUN_DEF2 method = record("T_CLASS::RUN", pro_a);
  ASSERT_EQ(JIX_SysRtnAdd(&first, 0, 1), 1);
  first.flags |= JIX_SYSFUN_DEF_F_PROFILE;  // marked for profiling meanwhile
  ASSERT_EQ(JIX_SysRtnAdd(&second, 0, 1), 1);
  EXPECT_EQ(jix::sysrtn_lookup(false, "T_ONE"), &first);  // the tree keeps the first storage
  EXPECT_EQ(first.funct_addr, code(pro_b));
  EXPECT_TRUE(first.flags & JIX_SYSFUN_DEF_F_PROFILE);  // carried over
  ASSERT_EQ(JIX_SysRtnAdd(&method, 0, 1), 1);
  EXPECT_TRUE(method.flags & JIX_SYSFUN_DEF_F_METHOD);
  EXPECT_EQ(JIX_SysRtnGetRealPtr(0, "t_one"), code(pro_b));
  EXPECT_EQ(JIX_SysRtnGetRealPtr(0, "NO_SUCH_ROUTINE"), nullptr);
}

TEST(SysRtn, IncompatibleRedefinitionKeepsOriginal) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 defs[] = {record("T_OK", pro_a), record("T_TWO", pro_a, 0, 2), record("T_LATER", pro_a)};
  static JIX_SYSFUN_DEF2 again[] = {record("T_NEW", pro_b), record("T_TWO", pro_b, 0, 3), record("T_AFTER", pro_b)};
  ASSERT_EQ(JIX_SysRtnAdd(defs, 0, 3), 1);
  EXPECT_EQ(JIX_SysRtnAdd(again, 0, 3), 0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_ADDRTNMISMATCH);
  EXPECT_EQ(defs[1].funct_addr, code(pro_a));
  EXPECT_EQ(defs[1].arg_max, 2);
  EXPECT_EQ(again[1].arg_max, 2);                          // the new record became a copy of the old
  EXPECT_NE(jix::sysrtn_lookup(false, "T_NEW"), nullptr);  // earlier records of the call stay
  EXPECT_EQ(jix::sysrtn_lookup(false, "T_AFTER"), nullptr);
  static JIX_SYSFUN_DEF2 flags = record("T_OK", pro_b, 0, 1, JIX_SYSFUN_DEF_F_KEYWORDS);
  EXPECT_EQ(JIX_SysRtnAdd(&flags, 0, 1), 0);
}

TEST(SysRtn, DisabledRoutineStaysDisabledWhenRegisteredAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 first = record("T_DIS", pro_a);
  static JIX_SYSFUN_DEF2 second = record("T_DIS", pro_b);
  JIX_SysRtnAdd(&first, 0, 1);
  auto n = names({"T_DIS"});
  JIX_SysRtnEnable(0, n.data(), 1, JIX_SYSRTN_ENABLE_DISABLE, code(stub));
  EXPECT_EQ(first.funct_addr, code(stub));
  EXPECT_EQ(first.real_addr, code(pro_a));
  ASSERT_EQ(JIX_SysRtnAdd(&second, 0, 1), 1);
  EXPECT_EQ(first.funct_addr, code(stub));
  EXPECT_EQ(first.real_addr, code(pro_b));
  EXPECT_EQ(JIX_SysRtnGetRealPtr(0, "T_DIS"), code(pro_b));
  JIX_SysRtnEnable(0, n.data(), 1, 0, nullptr);
  EXPECT_EQ(first.funct_addr, code(pro_b));
  EXPECT_EQ(first.real_addr, nullptr);
}

TEST(SysRtn, StandardStubRaisesDisabledMessage) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 r = record("T_STD", pro_a);
  JIX_SysRtnAdd(&r, 0, 1);
  auto n = names({"T_STD", "NOT_THERE", ""});
  JIX_SysRtnEnable(0, n.data(), 3, JIX_SYSRTN_ENABLE_DISABLE, nullptr);
  auto called = reinterpret_cast<JIX_SYSRTN_PRO>(r.funct_addr);
  EXPECT_EQ(jixtest::raised_code([&] { called(0, nullptr, nullptr); }), JIX_M_RTN_DISABLED);
}

TEST(SysRtn, ExclusiveAndCounts) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 defs[] = {record("T_X1", pro_a), record("T_X2", pro_a), record("T_X3", pro_a)};
  JIX_SysRtnAdd(defs, 0, 3);
  int total = tree_size(false);
  auto n = names({"T_X2"});
  JIX_SysRtnEnable(0, n.data(), 1, JIX_SYSRTN_ENABLE_DISABLE | JIX_SYSRTN_ENABLE_EXCLUSIVE, nullptr);
  EXPECT_TRUE(enabled("T_X1"));
  EXPECT_FALSE(enabled("T_X2"));
  EXPECT_EQ(JIX_SysRtnNumEnabled(0, 0), 1);
  JIX_SysRtnEnable(0, n.data(), 1, JIX_SYSRTN_ENABLE_EXCLUSIVE, nullptr);
  EXPECT_FALSE(enabled("T_X1"));
  EXPECT_TRUE(enabled("T_X2"));
  EXPECT_FALSE(enabled("ENABLE_SYSRTN"));
  EXPECT_EQ(JIX_SysRtnNumEnabled(0, 1), 1);
  EXPECT_EQ(JIX_SysRtnNumEnabled(0, 1) + JIX_SysRtnNumEnabled(0, 0), total);

  std::vector<JIX_STRING> out(static_cast<size_t>(JIX_SysRtnNumEnabled(0, 0)));
  JIX_SysRtnGetEnabledNames(0, out.data(), 0);
  std::vector<std::string> got;
  for (auto &s : out) got.emplace_back(s.s, static_cast<size_t>(s.slen));
  JIX_StrDelete(out.data(), static_cast<JIX_MEMINT>(out.size()));
  // Every procedure but T_X2 is disabled, listed in name order.
  std::vector<std::string> expected{"T_X1", "T_X3"};
  for (const jix::RoutineTable &t : jix::core_routine_tables())
    for (const JIX_SYSFUN_DEF2 &d : t.procedures) expected.emplace_back(d.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

// Rows of one kind over all the core's tables.
static int core_count(bool is_function) {
  size_t n = 0;
  for (const jix::RoutineTable &t : jix::core_routine_tables())
    n += (is_function ? t.functions : t.procedures).size();
  return static_cast<int>(n);
}

// Every core name is registered once: a name given by two tables would leave
// one of the rows unreachable.
TEST(SysRtn, CoreTablesNameEachRoutineOnce) {
  JIX_TEST_IN_OWN_PROCESS();
  for (bool is_function : {true, false}) {
    std::set<std::string> seen;
    for (const jix::RoutineTable &t : jix::core_routine_tables())
      for (const JIX_SYSFUN_DEF2 &d : is_function ? t.functions : t.procedures)
        EXPECT_TRUE(seen.insert(d.name).second) << d.name;
    EXPECT_EQ(tree_size(is_function), core_count(is_function));
  }
}

TEST(SysRtn, FullResetKeepsOnlyCoreRoutines) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 module = record("T_MODULE", pro_a);
  JIX_SysRtnAdd(&module, 1, 1);
  JIX_SYSFUN_DEF2 *s = JIX_SysRtnStubAlloc(MSG_LONGJMP, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags, JIX_SYSFUN_DEF_F_STUB_RECORD);
  s->funct_addr = code(stub);
  s->name = const_cast<char *>("T_STUBBED");
  s->arg_max = 1;
  JIX_SysRtnAdd(s, 0, 1);
  JIX_SysRtnResetSession();
  EXPECT_EQ(jix::sysrtn_lookup(true, "T_MODULE"), nullptr);
  EXPECT_EQ(jix::sysrtn_lookup(false, "T_STUBBED"), nullptr);
  EXPECT_EQ(tree_size(true), core_count(true));
  EXPECT_EQ(tree_size(false), core_count(false));
  EXPECT_NE(jix::sysrtn_lookup(true, "COMMAND_LINE_ARGS"), nullptr);
  EXPECT_EQ(JIX_SysRtnStubAlloc(MSG_LONGJMP, nullptr), s);  // the stub went back to the pool
}

TEST(SysRtn, AddSystemRoutineConvertsOldRecords) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF old[] = {{code(pro_a), const_cast<char *>("T_OLDKW"), 0x80 | 2, 5, 0x1, {}},
                                 {code(pro_b), const_cast<char *>("T_OLD"), 1, 1, 0, {}}};
  ASSERT_EQ(JIX_AddSystemRoutine(old, 0, 2), 1);
  JIX_SYSFUN_DEF2 *d = jix::sysrtn_lookup(false, "T_OLDKW");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->arg_min, 2);
  EXPECT_EQ(d->arg_max, 5);
  EXPECT_EQ(d->flags, JIX_SYSFUN_DEF_F_KEYWORDS | JIX_SYSFUN_DEF_F_OBSOLETE);
  EXPECT_EQ(d->real_addr, nullptr);
  EXPECT_EQ(jix::sysrtn_lookup(false, "T_OLD")->flags, 0u);
}

TEST(SysRtn, CurrentRoutineName) {
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(JIX_SysRtnGetCurrentName(), nullptr);
  JIX_SYSFUN_DEF2 r = record("T_CUR", pro_a);
  jix::set_current_sysrtn(&r);
  EXPECT_STREQ(JIX_SysRtnGetCurrentName(), "T_CUR");
  jix::set_current_sysrtn(nullptr);
}

TEST(SysRtn, ModuleStubResolutionIsReportedMissing) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 r = record("T_DLM", stub, 0, 1, JIX_SYSFUN_DEF_F_DLM_STUB);
  JIX_SysRtnAdd(&r, 0, 1);
  EXPECT_EQ(jixtest::raised_code([] { JIX_SysRtnGetRealPtr(0, "T_DLM"); }), JIX_M_INTERR);
}

// ENABLE_SYSRTN through its call interface.
void enable_sysrtn(std::initializer_list<const char *> kws, JIX_VPTR names_arg = nullptr) {
  jixtest::Call call("ENABLE_SYSRTN");
  if (names_arg) call.arg(names_arg);
  for (const char *k : kws) call.kw(k, call.own(JIX_GettmpInt(1)));
  call.pro(jix::enable_sysrtn);
}

TEST(SysRtn, EnableSysrtnProcedure) {
  JIX_TEST_IN_OWN_PROCESS();
  static JIX_SYSFUN_DEF2 defs[] = {record("T_PLOT", pro_a), record("T_OTHER", pro_a)};
  JIX_SysRtnAdd(defs, 0, 2);
  JIX_VARIABLE plot = jixtest::string_scalar("T_PLOT");
  enable_sysrtn({"DISABLE"}, &plot);
  EXPECT_FALSE(enabled("T_PLOT"));
  EXPECT_EQ(jixtest::raised_code([] { reinterpret_cast<JIX_SYSRTN_PRO>(defs[0].funct_addr)(0, nullptr, nullptr); }),
            JIX_M_RTN_DISABLED);
  enable_sysrtn({}, &plot);
  EXPECT_TRUE(enabled("T_PLOT"));
  enable_sysrtn({"DISABLE", "EXCLUSIVE"}, &plot);
  EXPECT_FALSE(enabled("T_PLOT"));
  EXPECT_TRUE(enabled("T_OTHER"));
  enable_sysrtn({"EXCLUSIVE"}, &plot);
  EXPECT_TRUE(enabled("T_PLOT"));
  EXPECT_FALSE(enabled("T_OTHER"));
  // /FUNCTIONS works on the function tree.
  JIX_VARIABLE cla = jixtest::string_scalar("COMMAND_LINE_ARGS");
  enable_sysrtn({"DISABLE", "FUNCTIONS"}, &cla);
  EXPECT_NE(jix::sysrtn_lookup(true, "COMMAND_LINE_ARGS")->real_addr, nullptr);
}

TEST(SysRtn, EnableSysrtnSpecialStatements) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_STRING texts[] = {{7, 0, const_cast<char *>("EXECUTE")},
                        {11, 0, const_cast<char *>("call_method")},
                        {4, 0, const_cast<char *>("PLOT")}};
  jixtest::ArrayValue arr(JIX_TYP_STRING, texts, 3, sizeof(JIX_STRING));
  enable_sysrtn({"SPECIAL", "DISABLE"}, arr.var());
  EXPECT_EQ(JIX_GetModeWord2(), static_cast<uint32_t>(JIX_MODE2_NO_EXECUTE | JIX_MODE2_NO_CALL_METHOD));
  JIX_VARIABLE exec = jixtest::string_scalar("EXECUTE");
  enable_sysrtn({"SPECIAL"}, &exec);
  EXPECT_EQ(JIX_GetModeWord2(), static_cast<uint32_t>(JIX_MODE2_NO_CALL_METHOD));
}

TEST(SysRtn, EnableSysrtnErrors) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE plot = jixtest::string_scalar("PLOT");
  EXPECT_EQ(jixtest::raised_code([&] { enable_sysrtn({"SPECIAL", "FUNCTIONS"}, &plot); }), JIX_M_KEYWORD_CONFLICT);
  EXPECT_EQ(jixtest::raised_code([&] { enable_sysrtn({"SPECIAL", "EXCLUSIVE"}, &plot); }), JIX_M_KEYWORD_CONFLICT);
  JIX_VARIABLE number = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 3);
  EXPECT_EQ(jixtest::raised_code([&] { enable_sysrtn({}, &number); }), JIX_M_REQSTR);
}

}  // namespace
