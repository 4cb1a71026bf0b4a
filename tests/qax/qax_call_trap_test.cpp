// Errors of methods called by name from native code: the core's call by
// name traps them and answers a status, so that they never unwind through
// the frames of its native caller, an environment's JIXNotify callback
// among them. A LOCAL session runs the interpreter on a thread of the test.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jix_qax_int.hpp"
#include "qax_local_session.hpp"

namespace {

using qaxtest::g_dir;
using qaxtest::g_key;
using qaxtest::take_output;

// Turns a variable into a short text for comparison: 'L' and the number for a LONG, "U" for
// undefined, 'T' and the type code for other types, "none" for a null pointer. Values of other
// types are not shown, so tests that need them read the variable directly.
std::string value_text(const JIX_VARIABLE *v) {
  if (!v) return "none";
  switch (v->type) {
    case JIX_TYP_LONG: return qaxtest::tagged('L', std::to_string(v->value.l));
    case JIX_TYP_UNDEF: return "U";
    default: return qaxtest::tagged('T', std::to_string(v->type));
  }
}

// Declared ahead because engine() hands the callback to the session before its definition below.
JIX_LONG64 on_notify(int key, const char *id, JIX_VARIABLE *, JIX_VARIABLE *);

// The class has one method that works and two that fail in different ways. Field n starts at 0, so
// get answers 0 + 7 = 7; fail reads an undefined variable inside an expression; boom raises its
// error with message.
void write_programs() {
  std::ofstream(g_dir + "/qaxt_box__define.pro") << "function qaxt_box::get\n"
                                                    "  return, self.n + 7L\n"
                                                    "end\n"
                                                    "function qaxt_box::fail\n"
                                                    "  return, self.n + undefined_in_qaxt_fail\n"
                                                    "end\n"
                                                    "pro qaxt_box::boom\n"
                                                    "  message, 'qaxt boom'\n"
                                                    "end\n"
                                                    "pro qaxt_box__define\n"
                                                    "  s = {qaxt_box, n: 0L}\n"
                                                    "end\n";
}

// Starts the session at the first call and returns the same key afterwards, so the tests share one
// interpreter and one object, qaxt_obj. A failed start gives -1.
int engine() {
  if (g_key >= 0) return g_key;
  if (qaxtest::start_session("/tmp/qax_trap_XXXXXX", write_programs, on_notify) < 0) return -1;
  qaxtest::path_first();
  QAX_ExecuteString(g_key, "qaxt_obj = obj_new('qaxt_box')", QAX_CF_SYNC);
  return g_key;
}

void run(const std::string &statement) { QAX_ExecuteString(engine(), statement.c_str(), QAX_CF_SYNC); }

JIX_VARIABLE *main_variable(const char *name) { return QAX_GetVar(engine(), name); }

// Answers 0 when the variable is missing or holds no object reference; the tests assert on that
// before they use the identifier.
JIX_HVID the_object() {
  JIX_VARIABLE *v = main_variable("qaxt_obj");
  return v && v->type == JIX_TYP_OBJREF ? v->value.hvid : 0;
}

// ---- The core's call, made on the interpreter thread --------------------------

struct CoreCase {
  const char *name;
  // False makes the call use an identifier 1000 above the real one. It has no effect for a name
  // with a dot, which is called with object 0.
  bool valid_object;
  int expected_status;
  const char *expected_result;
  const char *message;  // in the output, or null
};
// Failing cases expect status 0 and an undefined result, plus a piece of the error text that must
// appear in the output.
const CoreCase kCoreCases[] = {
    {"GET", true, 1, "L7", nullptr},
    {"FAIL", true, 0, "U", "UNDEFINED_IN_QAXT_FAIL"},
    {"BOOM", true, 0, "U", "qaxt boom"},  // a procedure method, called as one
    {"NO_SUCH_METHOD", true, 0, "U", "NO_SUCH_METHOD"},
    {"GET", false, 0, "U", "Invalid object reference"},
    {"QAXT_BOX.FAIL", false, 0, "U", "UNDEFINED_IN_QAXT_FAIL"},  // a static object of the class
};
std::vector<std::string> g_core_results;
// Both start at -1, which no real count of heap variables can equal.
JIX_MEMINT g_heap_before = -1, g_heap_after = -1;
// Set as the last step of run_core_cases, so it stays false if an error leaves that function
// early.
bool g_core_finished = false;
JIX_HVID g_object = 0;

// Runs inside the callback, that is, while the interpreter is still busy with the jixnotify
// statement. It records results as text and asserts nothing itself; the test compares them once
// the statement has ended.
void run_core_cases() {
  g_core_results.clear();
  g_heap_before = JIX_HeapVarNum();
  for (const CoreCase &c : kCoreCases) {
    JIX_VARIABLE result{};
    // A procedure has no result, so BOOM is called with a null result location. The local variable
    // then keeps its cleared state and is recorded as "U".
    const bool procedure = std::strcmp(c.name, "BOOM") == 0;
    const JIX_HVID object = c.valid_object ? g_object : g_object + 1000;
    const int status = JIX_ObjCallMethodByStringEx(c.name, std::strchr(c.name, '.') ? 0 : object,
                                                   procedure ? nullptr : &result, 0, nullptr, nullptr, 1);
    g_core_results.push_back(std::to_string(status) + ":" + value_text(&result));
    // The result is released before the next case and before the final heap count, so that it
    // cannot upset the before and after comparison.
    JIX_Delvar(&result);
  }
  g_heap_after = JIX_HeapVarNum();
  g_core_finished = true;
}

// ---- Calls of an environment's callback ----------------------------------------

std::string g_nested_failed, g_nested_good;
bool g_nested_finished = false;

// The identifier text picks the scenario, and the number returned becomes the value of jixnotify
// in the statement: 11 for the core cases, 33 for the nested calls, 0 for an unknown text.
JIX_LONG64 on_notify(int key, const char *id, JIX_VARIABLE *, JIX_VARIABLE *) {
  if (std::strcmp(id, "qaxt_core") == 0) {
    run_core_cases();
    return 11;
  }
  if (std::strcmp(id, "qaxt_nested") != 0) return 0;
  // The calls below are bracketed by QAX_CallBegin and QAX_CallEnd, here from within a callback.
  // An error that unwound past this frame would skip QAX_CallEnd.
  QAX_CallBegin(key);
  JIX_VARIABLE sentinel{};
  // The location starts out pointing at a local variable, so comparing addresses afterwards shows
  // whether the failed call wrote to it. A null start could not be told from a null that was
  // written.
  JIX_VARIABLE *failed = &sentinel;
  QAX_CallMethod(key, g_object, "fail", 0, nullptr, &failed);
  g_nested_failed = failed == &sentinel ? "unchanged" : value_text(failed);
  JIX_VARIABLE *good = nullptr;
  QAX_CallMethod(key, g_object, "get", 0, nullptr, &good);
  g_nested_good = value_text(good);
  QAX_CallEnd(key);
  g_nested_finished = true;
  return 33;
}

TEST(QaxCallTrap, CoreCallByNameTrapsMethodErrorsAndAnswersZero) {
  engine();
  // Must be set before the statement runs, because the callback reads it.
  g_object = the_object();
  ASSERT_NE(g_object, 0u);
  // Drops output left from earlier work, so the messages found later come from this statement.
  take_output();
  // The statement goes on after the callback: its second part runs.
  run("qaxt_core = jixnotify('qaxt_core') & qaxt_core_after = 5L");
  ASSERT_TRUE(g_core_finished) << "an error unwound through the callback";
  std::vector<std::string> expected;
  for (const CoreCase &c : kCoreCases)
    expected.push_back(std::to_string(c.expected_status) + ":" + c.expected_result);
  // Compares status and result together, for example "1:L7" for GET and "0:U" for FAIL, in the
  // order of the table.
  EXPECT_EQ(g_core_results, expected);
  EXPECT_EQ(g_heap_after, g_heap_before) << "the static object of the class call is gone";
  const std::string out = take_output();
  for (const CoreCase &c : kCoreCases)
    if (c.message) {
      EXPECT_NE(out.find(c.message), std::string::npos) << c.message << " is reported:\n" << out;
    }
  // 14 is the type code of LONG64. The text leaves out the value 11, so this checks the type
  // alone.
  EXPECT_EQ(value_text(main_variable("qaxt_core")), "T14") << "the callback's LONG64 result";
  EXPECT_EQ(value_text(main_variable("qaxt_core_after")), "L5");
}

TEST(QaxCallTrap, FailingMethodInsideTheEnvironmentsCallbackReturnsToIt) {
  engine();
  g_object = the_object();
  ASSERT_NE(g_object, 0u);
  take_output();
  run("qaxt_nested = jixnotify('qaxt_nested') & qaxt_nested_after = 6L");
  EXPECT_TRUE(g_nested_finished) << "the callback ran to its end";
  EXPECT_EQ(g_nested_failed, "unchanged") << "no result: the location stays as it was";
  EXPECT_EQ(g_nested_good, "L7") << "the next call of the callback works";
  // The depth must be back at zero once the callback has returned, in spite of the failed call
  // inside it.
  EXPECT_EQ(qaxNotifyDepth, 0);
  JIX_VARIABLE *n = main_variable("qaxt_nested");
  ASSERT_NE(n, nullptr);
  // Read directly because value_text would show just the type code of a LONG64.
  EXPECT_EQ(n->value.l64, 33);
  EXPECT_EQ(value_text(main_variable("qaxt_nested_after")), "L6");
  EXPECT_NE(take_output().find("UNDEFINED_IN_QAXT_FAIL"), std::string::npos);
}

// Here the calls come from the test's own thread, with no callback active. The two failures stand
// inside one begin and end group, and the same group must still deliver the result of get.
TEST(QaxCallTrap, FailingMethodFromTheEnvironmentsThreadLeavesTheGroupWorking) {
  engine();
  const JIX_HVID object = the_object();
  ASSERT_NE(object, 0u);
  take_output();
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  JIX_VARIABLE sentinel{};
  JIX_VARIABLE *failed = &sentinel;
  QAX_CallMethod(g_key, object, "fail", 0, nullptr, &failed);
  // boom is a procedure, so there is no result location to pass; its error shows up through the
  // output alone.
  QAX_CallMethod(g_key, object, "boom", 0, nullptr, nullptr);
  EXPECT_EQ(failed, &sentinel);
  JIX_VARIABLE *good = nullptr;
  QAX_CallMethod(g_key, object, "get", 0, nullptr, &good);
  EXPECT_EQ(value_text(good), "L7");
  EXPECT_EQ(qaxNotifyDepth, 0);
  QAX_CallEnd(g_key);
  const std::string out = take_output();
  EXPECT_NE(out.find("UNDEFINED_IN_QAXT_FAIL"), std::string::npos) << out;
  EXPECT_NE(out.find("qaxt boom"), std::string::npos) << out;
  // Run after the group is closed, this shows that the interpreter still takes ordinary statements
  // after both errors.
  run("qaxt_later = 8L");
  EXPECT_EQ(value_text(main_variable("qaxt_later")), "L8");
}

}  // namespace

int main(int argc, char **argv) { return qaxtest::run_all_tests(argc, argv); }
