// Routine and method calls, preferences and breakpoint records of a LOCAL
// session whose interpreter runs on a thread of the test process.
//
// The interpreter starts once, on first use; its program files lie in a
// folder of their own put first on the path. Two native routines of this
// program record exactly what a call hands to a built-in routine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"
#include "qax_local_session.hpp"

namespace {

using qaxtest::g_dir;
using qaxtest::g_key;
using qaxtest::tagged;
using qaxtest::take_output;

// ---- Native routines that record their calls ---------------------------------

struct Recorded {
  int argc = -1;
  bool has_block = false;
  std::vector<std::string> names;   // one per argument
  std::vector<std::string> values;  // each value as text
};
Recorded g_recorded;

std::string value_text(JIX_VARIABLE *v) {
  switch (v->type) {
    case JIX_TYP_INT: return tagged('I', std::to_string(v->value.i));
    case JIX_TYP_LONG: return tagged('L', std::to_string(v->value.l));
    case JIX_TYP_FLOAT: return tagged('F', std::to_string(v->value.f));
    case JIX_TYP_DOUBLE: return tagged('D', std::to_string(v->value.d));
    case JIX_TYP_STRING:
      return tagged('S',
                    v->value.str.slen ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen)) : "");
    case JIX_TYP_UNDEF: return "U";
    default: return tagged('T', std::to_string(v->type));
  }
}

void record(int argc, JIX_VPTR argv[], char *argk) {
  g_recorded = Recorded{};
  g_recorded.argc = argc;
  g_recorded.has_block = argk != nullptr;
  const char *p = argk;
  for (int i = 0; i < argc; ++i) {
    g_recorded.values.push_back(value_text(argv[i]));
    g_recorded.names.emplace_back(p ? p : "");
    if (p) p += std::strlen(p) + 1;
  }
  if (p) {
    EXPECT_EQ(*p, '\0') << "the block ends with one more zero";
  }
}

void pro_record(int argc, JIX_VPTR argv[], char *argk) { record(argc, argv, argk); }

// QAXC_TWICE(x): 2 * x as a LONG; the argument x is set to -1.
JIX_VPTR fun_twice(int argc, JIX_VPTR argv[], char *argk) {
  record(argc, argv, argk);
  JIX_LONG value = 2 * JIX_LongScalar(argv[0]);
  JIX_LONG minus = -1;
  JIX_StoreScalar(argv[0], JIX_TYP_LONG, &minus);
  return JIX_GettmpLong(value);
}

void add_native_routines() {
  static JIX_SYSFUN_DEF2 pros[] = {{reinterpret_cast<JIX_SYSRTN_GENERIC>(pro_record),
                                    const_cast<char *>("QAXC_RECORD"), 0, JIX_SYSFUN_UNLIMITED,
                                    JIX_SYSFUN_DEF_F_KEYWORDS, nullptr}};
  static JIX_SYSFUN_DEF2 funs[] = {
      {reinterpret_cast<JIX_SYSRTN_GENERIC>(fun_twice), const_cast<char *>("QAXC_TWICE"), 1, 1, 0, nullptr}};
  JIX_SysRtnAdd(pros, 0, 1);
  JIX_SysRtnAdd(funs, 1, 1);
}

// ---- The engine -----------------------------------------------------------------

void write_file(const std::string &name, const std::string &text) { std::ofstream(g_dir + "/" + name) << text; }

void write_programs() {
  write_file("qaxc_sum.pro",
             "function qaxc_sum, a, b, scale=scale\n"
             "  if n_elements(scale) eq 0 then scale = 1\n"
             "  return, (a + b) * scale\n"
             "end\n");
  write_file("qaxc_fill.pro",
             "pro qaxc_fill, text, total=total, label=label\n"
             "  text = text + '!'\n"
             "  total = 42L\n"
             "  label = 'filled'\n"
             "end\n");
  write_file("qaxc_fail.pro",
             "function qaxc_fail, x\n"
             "  return, x + undefined_in_qaxc_fail\n"
             "end\n");
  write_file("qaxc_only_pro.pro",
             "pro qaxc_only_pro, x\n"
             "  x = 'ran'\n"
             "end\n");
  write_file("qaxc_counter__define.pro",
             "function qaxc_counter::get, add=add\n"
             "  if n_elements(add) eq 0 then add = 0\n"
             "  return, self.count + add\n"
             "end\n"
             "pro qaxc_counter::bump, by\n"
             "  self.count = self.count + by\n"
             "end\n"
             "pro qaxc_counter__define\n"
             "  s = {qaxc_counter, count: 0L}\n"
             "end\n");
}

JIX_LONG64 on_notify(int key, const char *id, JIX_VARIABLE *, JIX_VARIABLE *);

int engine() {
  if (g_key >= 0) return g_key;
  if (qaxtest::start_session("/tmp/qax_client_XXXXXX", write_programs, on_notify) < 0) return -1;
  // Added while the interpreter is parked in a group.
  QAX_AtomicLock(g_key, 1);
  add_native_routines();
  QAX_AtomicUnlock(g_key);
  qaxtest::path_first();
  return g_key;
}

void run(const std::string &statement) { QAX_ExecuteString(engine(), statement.c_str(), QAX_CF_SYNC); }

// The value of a main-level variable as text ("none" when it does not exist
// or is undefined).
std::string text_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  std::string out = v && v->type != JIX_TYP_UNDEF ? value_text(v) : "none";
  QAX_Deltmp(engine(), v);
  return out;
}

JIX_HVID object_of(const char *name) {
  JIX_VARIABLE *v = QAX_GetVar(engine(), name);
  JIX_HVID id = v && v->type == JIX_TYP_OBJREF ? v->value.hvid : 0;
  QAX_Deltmp(engine(), v);
  return id;
}

// The generated name of a variable, found among the first 99.
std::string name_of(JIX_VARIABLE *v) {
  char name[32];
  for (int i = 1; i < 100; ++i) {
    std::snprintf(name, sizeof name, "QAX_NamedVar%03d", i);
    JIX_VARIABLE *candidate = QAX_GetVar(g_key, name);
    if (candidate == v) return name;
  }
  return "unnamed";
}

// ---- Calls ---------------------------------------------------------------------

TEST(QaxCalls, KeywordArgumentsFollowPositionalOnesInNameOrder) {
  engine();
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG args[3];
  QAX_CreateArgLong(&args[0], nullptr, 7);
  QAX_CreateArgString(&args[1], "ZETA", "z");
  QAX_CreateArgDouble(&args[2], "ALPHA", 0.5);
  QAX_CallRoutine(g_key, "qaxc_record", 3, args, nullptr);
  const Recorded with_keywords = g_recorded;
  QAX_CALL_ARG plain[2];
  QAX_CreateArgInt(&plain[0], nullptr, 3);
  QAX_CreateArgFloat(&plain[1], nullptr, 1.5f);
  QAX_CallRoutine(g_key, "QAXC_RECORD", 2, plain, nullptr);
  const Recorded positional = g_recorded;
  EXPECT_EQ(QAX_CallEnd(g_key), 0);

  EXPECT_EQ(with_keywords.argc, 3);
  EXPECT_TRUE(with_keywords.has_block);
  EXPECT_EQ(with_keywords.names, (std::vector<std::string>{"", "ALPHA", "ZETA"}));
  EXPECT_EQ(with_keywords.values, (std::vector<std::string>{"L7", "D0.500000", "Sz"}));
  EXPECT_FALSE(positional.has_block) << "no keyword, no keyword block";
  EXPECT_EQ(positional.values, (std::vector<std::string>{"I3", "F1.500000"}));
  EXPECT_EQ(args[1].keyword, std::string("ALPHA")) << "the list itself is sorted";
}

TEST(QaxCalls, TemporariesAndOutputsAreNamedAndDeletedAtTheEnd) {
  engine();
  run("qaxc_mine = 'mine'");
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  JIX_VARIABLE *mine = QAX_GetVar(g_key, "qaxc_mine");
  ASSERT_NE(mine, nullptr);
  QAX_CALL_ARG args[5];
  QAX_CreateArgString(&args[0], nullptr, "text");
  QAX_CreateArg(&args[1], "TOTAL", nullptr);  // output only
  QAX_CreateArgLong(&args[2], "EXTRA_A", 1);
  QAX_CreateArgLong(&args[3], "EXTRA_B", 2);
  QAX_CreateArg(&args[4], "LABEL", mine);  // the caller's own variable
  // Three temporaries and one output-only entry: four names, in list order.
  QAX_CallRoutine(g_key, "qaxc_record", 5, args, nullptr);
  // Sorted after naming: EXTRA_A, EXTRA_B, LABEL, TOTAL.
  EXPECT_EQ(name_of(args[0].var), "QAX_NamedVar001");
  EXPECT_EQ(name_of(args[4].var), "QAX_NamedVar002");
  EXPECT_EQ(name_of(args[1].var), "QAX_NamedVar003");
  ASSERT_NE(args[3].var, nullptr);
  EXPECT_STREQ(JIX_VarName(args[3].var), "QAXC_MINE") << "a named variable is passed as it is";
  EXPECT_EQ(g_recorded.values, (std::vector<std::string>{"Stext", "L1", "L2", "Smine", "U"}));
  EXPECT_EQ(g_recorded.names, (std::vector<std::string>{"", "EXTRA_A", "EXTRA_B", "LABEL", "TOTAL"}));
  EXPECT_EQ(text_of("QAX_NamedVar004"), "L2");
  EXPECT_EQ(text_of("QAX_NamedVar005"), "none");
  EXPECT_EQ(QAX_CallEnd(g_key), 0);
  for (const char *name : {"QAX_NamedVar001", "QAX_NamedVar002", "QAX_NamedVar003", "QAX_NamedVar004"})
    EXPECT_EQ(text_of(name), "none") << name << " is deleted";
  EXPECT_EQ(text_of("qaxc_mine"), "Smine");

  // The counter starts again after the end.
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG again[1];
  QAX_CreateArgLong(&again[0], nullptr, 5);
  QAX_CallRoutine(g_key, "qaxc_record", 1, again, nullptr);
  EXPECT_EQ(name_of(again[0].var), "QAX_NamedVar001");
  QAX_CallEnd(g_key);
}

TEST(QaxCalls, CompiledRoutineChangesItsArgumentsAndOutputsAreReadable) {
  engine();
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG args[3];
  QAX_CreateArgString(&args[0], nullptr, "hello");
  QAX_CreateArg(&args[1], "TOTAL", nullptr);
  QAX_CreateArg(&args[2], "LABEL", nullptr);
  QAX_CallRoutine(g_key, "qaxc_fill", 3, args, nullptr);
  EXPECT_EQ(value_text(args[0].var), "Shello!");
  struct Lookup {
    const char *name;
    const char *value;  // null: no argument found
  };
  const Lookup lookups[] = {{"tot", "L42"},      {"TOTAL", "L42"}, {"l", "Sfilled"},
                            {"totals", nullptr}, {"x", nullptr},   {"", "Sfilled"}};  // the first of LABEL and TOTAL
  for (const Lookup &l : lookups) {
    JIX_VARIABLE *v = QAX_GetValueByKeyword(l.name);
    if (l.value) {
      ASSERT_NE(v, nullptr) << l.name;
      EXPECT_EQ(value_text(v), l.value) << l.name;
    } else {
      EXPECT_EQ(v, nullptr) << l.name;
    }
  }
  EXPECT_EQ(QAX_GetValueByKeyword(nullptr), nullptr);
  QAX_CallEnd(g_key);
}

TEST(QaxCalls, FunctionResultIsNamedUntilTheEnd) {
  engine();
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG args[3];
  QAX_CreateArgLong(&args[0], nullptr, 2);
  QAX_CreateArgLong(&args[1], nullptr, 3);
  QAX_CreateArgInt(&args[2], "scale", 10);
  JIX_VARIABLE *result = nullptr;
  QAX_CallRoutine(g_key, "qaxc_sum", 3, args, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(value_text(result), "L50");
  EXPECT_FALSE(result->flags & JIX_VAR_TEMP);
  const std::string name = name_of(result);
  EXPECT_EQ(name, "QAX_NamedVar004");
  // A built-in function: the argument it changes is the named one.
  QAX_CALL_ARG one[1];
  QAX_CreateArgLong(&one[0], nullptr, 21);
  JIX_VARIABLE *twice = nullptr;
  QAX_CallRoutine(g_key, "qaxc_twice", 1, one, &twice);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(value_text(twice), "L42");
  EXPECT_EQ(value_text(one[0].var), "L-1");
  QAX_CallEnd(g_key);
  EXPECT_EQ(text_of(name.c_str()), "none");
}

TEST(QaxCalls, ProcedureStandsInForAMissingFunction) {
  engine();
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG args[1];
  QAX_CreateArgLong(&args[0], nullptr, 1);
  JIX_VARIABLE *result = nullptr;
  QAX_CallRoutine(g_key, "qaxc_only_pro", 1, args, &result);
  EXPECT_EQ(value_text(args[0].var), "Sran");
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->flags & JIX_VAR_NULL) << "the null value stands for the missing result";
  QAX_CallEnd(g_key);
}

TEST(QaxCalls, ErrorsAreReportedAndTheCallReturns) {
  engine();
  take_output();
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG args[1];
  QAX_CreateArgLong(&args[0], nullptr, 1);
  JIX_VARIABLE sentinel{};
  JIX_VARIABLE *result = &sentinel;
  QAX_CallRoutine(g_key, "qaxc_fail", 1, args, &result);
  EXPECT_EQ(result, &sentinel) << "no result: the location stays as it was";
  QAX_CallRoutine(g_key, "qaxc_no_such_routine", 0, nullptr, &result);
  EXPECT_EQ(result, &sentinel);
  QAX_CallEnd(g_key);
  const std::string out = take_output();
  EXPECT_NE(out.find("UNDEFINED_IN_QAXC_FAIL"), std::string::npos) << out;
  EXPECT_NE(out.find("QAXC_NO_SUCH_ROUTINE"), std::string::npos) << out;
  run("qaxc_after_error = 5L");
  EXPECT_EQ(text_of("qaxc_after_error"), "L5") << "the engine goes on";
}

TEST(QaxCalls, LimitsCallNothing) {
  engine();
  struct Case {
    size_t name_length;  // 0: QAXC_RECORD; else a name of Q's, reported as undefined when called
    int argc;
    size_t keyword_length;  // each argument's keyword: 1 + argc * (length + 1) bytes of names
    bool called;
  };
  const Case cases[] = {{255, 0, 0, true},  {256, 0, 0, false}, {0, 256, 0, true},
                        {0, 257, 0, false}, {0, 2, 4094, true}, {0, 2, 4095, false}};
  for (const Case &c : cases) {
    const std::string name = c.name_length ? std::string(c.name_length, 'Q') : "QAXC_RECORD";
    std::vector<QAX_CALL_ARG> args(static_cast<size_t>(c.argc));
    std::vector<std::string> keywords(args.size());
    take_output();
    g_recorded = Recorded{};
    ASSERT_EQ(QAX_CallBegin(g_key), 0);
    for (size_t i = 0; i < args.size(); ++i) {
      if (c.keyword_length) keywords[i] = std::string(c.keyword_length, static_cast<char>('A' + i));
      QAX_CreateArgLong(&args[i], c.keyword_length ? keywords[i].c_str() : nullptr, static_cast<int32_t>(i));
    }
    JIX_VARIABLE sentinel{};
    JIX_VARIABLE *result = &sentinel;
    QAX_CallRoutine(g_key, name.c_str(), c.argc, args.data(), c.name_length ? &result : nullptr);
    QAX_CallEnd(g_key);
    const std::string out = take_output();
    const bool reached = g_recorded.argc >= 0 || out.find("QQQQ") != std::string::npos;
    EXPECT_EQ(reached, c.called) << c.name_length << " " << c.argc << " " << c.keyword_length << ": " << out;
    EXPECT_EQ(result, &sentinel);
    if (c.called && !c.name_length) {
      EXPECT_EQ(g_recorded.argc, c.argc);
    }
  }
}

// A call made by the interpreter thread itself, inside a notification.
JIX_LONG64 g_nested_depth = -1;
std::string g_nested_result;
void run_core_cases();
JIX_LONG64 on_notify(int key, const char *id, JIX_VARIABLE *, JIX_VARIABLE *) {
  if (std::strcmp(id, "qaxc_core") == 0) {
    run_core_cases();
    return 0;
  }
  if (std::strcmp(id, "qaxc_nested") != 0) return 0;
  g_nested_depth = QAX_CallBegin(key);
  QAX_CALL_ARG args[2];
  QAX_CreateArgLong(&args[0], nullptr, 4);
  QAX_CreateArgLong(&args[1], nullptr, 5);
  JIX_VARIABLE *result = nullptr;
  QAX_CallRoutine(key, "qaxc_sum", 2, args, &result);
  g_nested_result = result ? value_text(result) : "none";
  return QAX_CallEnd(key) * 100 + 7;
}

TEST(QaxCalls, InsideANotificationNothingWaits) {
  engine();
  run("qaxc_n = jixnotify('qaxc_nested')");
  EXPECT_EQ(g_nested_depth, 1) << "the depth, and no group";
  EXPECT_EQ(g_nested_result, "L9");
  EXPECT_EQ(text_of("qaxc_n"), "T14") << "a LONG64 result";
  JIX_VARIABLE *n = QAX_GetVar(g_key, "qaxc_n");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value.l64, 107) << "QAX_CallEnd answered the depth";
  run("qaxc_sync = 1");  // the deletions were queued behind the statement
  EXPECT_EQ(text_of("QAX_NamedVar003"), "none");
  // A call request with nothing pending does nothing.
  run("qaxc_r = jixnotify('QAX_CALL_ROUTINE')");
  JIX_VARIABLE *r = QAX_GetVar(g_key, "qaxc_r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value.l64, 1);
}

TEST(QaxCalls, MethodCallsReachTheObject) {
  engine();
  run("qaxc_obj = obj_new('qaxc_counter')");
  const JIX_HVID object = object_of("qaxc_obj");
  ASSERT_NE(object, 0u);
  ASSERT_EQ(QAX_CallBegin(g_key), 0);
  QAX_CALL_ARG by[1];
  QAX_CreateArgLong(&by[0], nullptr, 5);
  QAX_CallMethod(g_key, object, "bump", 1, by, nullptr);
  QAX_CALL_ARG add[1];
  QAX_CreateArgLong(&add[0], "ADD", 100);
  JIX_VARIABLE *result = nullptr;
  QAX_CallMethod(g_key, object, "get", 1, add, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(value_text(result), "L105");
  // The class-qualified form.
  JIX_VARIABLE *plain = nullptr;
  QAX_CallMethod(g_key, object, "qaxc_counter::get", 0, nullptr, &plain);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(value_text(plain), "L5");
  // An error of the method call is reported and trapped; the call returns
  // with the location as it was.
  take_output();
  JIX_VARIABLE sentinel{};
  JIX_VARIABLE *failed = &sentinel;
  QAX_CallMethod(g_key, object, "no_such_method", 0, nullptr, &failed);
  QAX_CallMethod(g_key, object + 1000, "get", 0, nullptr, &failed);
  EXPECT_EQ(failed, &sentinel);
  EXPECT_EQ(qaxNotifyDepth, 0);
  QAX_CallEnd(g_key);
  const std::string out = take_output();
  EXPECT_NE(out.find("NO_SUCH_METHOD"), std::string::npos) << out;
  run("obj_destroy, qaxc_obj");
  run("qaxc_after_method = 2L");
  EXPECT_EQ(text_of("qaxc_after_method"), "L2");
}

// ---- The core's call by name --------------------------------------------------------

// Run on the interpreter thread by the notification "qaxc_core": each case
// as "status:result".
std::vector<std::string> g_core_results;

struct CoreCase {
  const char *name;
  bool with_result;
  int try_procedure;
  bool keywords;  // QAXC_SUM's SCALE=10 as the third argument
  const char *expected;
};
const CoreCase kCoreCases[] = {
    {"QAXC_SUM", true, 0, false, "1:L3"},        {"QAXC_SUM", true, 0, true, "1:L30"},
    {"QAXC_SUM", false, 1, false, "0:U"},  // no procedure of that name
    {"QAXC_ONLY_PRO", true, 1, false, "1:null"}, {"QAXC_ONLY_PRO", true, 0, false, "0:U"},
    {"QAXC_ONLY_PRO", false, 0, false, "1:U"},   {"QAXC_TWICE", true, 0, false, "1:L2"},
    {"STRTRIM", true, 0, false, "1:S1"},         {"QAXC_FAIL", true, 1, false, "0:U"},
};

void run_core_cases() {
  g_core_results.clear();
  for (const CoreCase &c : kCoreCases) {
    JIX_VARIABLE values[3]{};
    for (int i = 0; i < 3; ++i) {
      values[i].type = JIX_TYP_LONG;
      values[i].value.l = i == 2 ? 10 : i + 1;
    }
    JIX_VARIABLE *argv[3] = {&values[0], &values[1], &values[2]};
    const bool two = std::strcmp(c.name, "QAXC_SUM") == 0 || std::strcmp(c.name, "STRTRIM") == 0;
    const int argc = c.keywords ? 3 : two ? 2 : 1;
    char block[] = "\0\0SCALE\0";
    JIX_VARIABLE result{};
    const int status = JIX_CallRoutineByStringEx(c.name, c.with_result ? &result : nullptr, argc, argv,
                                                 c.keywords ? block : nullptr, 0, c.try_procedure);
    g_core_results.push_back(std::to_string(status) + ":" +
                             ((result.flags & JIX_VAR_NULL) ? std::string("null") : value_text(&result)));
    JIX_Delvar(&result);
    for (JIX_VARIABLE &v : values) JIX_Delvar(&v);
  }
}

TEST(QaxCoreCallByName, FunctionsProceduresAndTheirFallback) {
  engine();
  take_output();
  run("qaxc_core = jixnotify('qaxc_core')");
  std::vector<std::string> expected;
  for (const CoreCase &c : kCoreCases) expected.emplace_back(c.expected);
  EXPECT_EQ(g_core_results, expected);
  const std::string out = take_output();
  EXPECT_NE(out.find("QAXC_SUM"), std::string::npos) << "the missing procedure was reported: " << out;
  run("qaxc_after_core = 1L");
  EXPECT_EQ(text_of("qaxc_after_core"), "L1");
}

// ---- Preferences ---------------------------------------------------------------------

std::vector<std::string> preferences() {
  int count = -1;
  char **table = QAX_GetJIXPreferences(engine(), &count);
  std::vector<std::string> out;
  for (int i = 0; table && i < count; ++i) out.emplace_back(table[i]);
  EXPECT_EQ(count, 29);
  return out;
}

// clang-format off
const char *const kNames[29] = {
    "JIX_PATH",          "JIX_CPU_TPOOL_MAX_ELTS", "JIX_CPU_TPOOL_MIN_ELTS",
    "JIX_CPU_TPOOL_NTHREADS", "JIX_CPU_VECTOR_ENABLE", "JIX_DATAFILE_USER_COMMENTS",
    "JIX_DEVICE",        "JIX_DLM_PATH",           "JIX_EXCEPT",
    "JIX_GR_TILECACHESIZE", "JIX_GR_TTCACHESIZE",  "JIX_HELP_PATH",
    "JIX_MAKE_DLL_COMPILE_DIRECTORY", "JIX_MSG_PREFIX", "JIX_PATH_CACHE_DISABLE",
    "JIX_PROMPT",        "JIX_QUIET",              "JIX_RBUF_PERSIST",
    "JIX_RBUF_SIZE",     "JIX_START_DIR",          "JIX_STARTUP",
    "JIX_TMPDIR",        "JIX_GR_WIN_HEIGHT",      "JIX_GR_WIN_LAYOUT",
    "JIX_GR_WIN_ONTOP",  "JIX_GR_WIN_QSCREEN",     "JIX_GR_WIN_RENDERER",
    "JIX_GR_WIN_RETAIN", "JIX_GR_WIN_WIDTH"};
// clang-format on

void set_preferences(std::vector<std::string> texts) {
  std::vector<char *> vector;
  for (std::string &t : texts) vector.push_back(t.data());
  QAX_SetJIXPreferences(engine(), static_cast<int>(vector.size()), vector.data());
}

TEST(QaxPreferences, EveryEntryIsItsNameABlankAndTheValue) {
  const std::vector<std::string> table = preferences();
  ASSERT_EQ(table.size(), 29u);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(table[i].rfind(std::string(kNames[i]) + " ", 0), 0u) << table[i];
  EXPECT_EQ(table[6], "JIX_DEVICE Z");
  EXPECT_EQ(table[28], "JIX_GR_WIN_WIDTH 640");
  EXPECT_EQ(text_of("JIXDT_TempPrefValue"), "none") << "the carrier variable is deleted";
}

TEST(QaxPreferences, LongValuesFitTheirEntries) {
  const std::vector<std::string> before = preferences();
  const std::string path = before[0].substr(std::strlen("JIX_PATH "));
  std::string long_path = path + ":" + std::string(4900, 'p');
  set_preferences({"JIX_PATH " + long_path, "JIX_TMPDIR /" + std::string(4999, 't'), "JIX_STARTUP "});
  const std::vector<std::string> after = preferences();
  set_preferences({"JIX_PATH " + path, "JIX_TMPDIR "});
  run("!path = '" + g_dir + ":' + !path");
  ASSERT_EQ(after.size(), 29u);
  EXPECT_EQ(after[0], "JIX_PATH " + long_path) << "entry 0 holds 20479 characters";
  EXPECT_EQ(after[21].size(), 1023u) << "another entry cuts at 1023";
  EXPECT_EQ(after[21].rfind("JIX_TMPDIR /ttt", 0), 0u);
  EXPECT_EQ(after[20], "JIX_STARTUP ") << "the empty value";
}

TEST(QaxPreferences, OnlyNameBlankValueTextsSetAnything) {
  set_preferences({"JIX_MSG_PREFIX a b"});
  EXPECT_EQ(preferences()[13], "JIX_MSG_PREFIX a b") << "the value is all after the first blank";
  set_preferences({"JIX_MSG_PREFIX", "", "JIX_DEVICE PS"});
  EXPECT_EQ(preferences()[13], "JIX_MSG_PREFIX a b") << "a name alone sets nothing";
  EXPECT_EQ(preferences()[6], "JIX_DEVICE PS");
  set_preferences({"JIX_MSG_PREFIX it's", "JIX_DEVICE Z"});
  EXPECT_EQ(preferences()[13], "JIX_MSG_PREFIX it's") << "a quote stays inside the value";
  set_preferences({"JIX_MSG_PREFIX % "});
  // The texts are cut at their first blank.
  char text[] = "JIX_DEVICE Z";
  char *vector[] = {nullptr, text};
  QAX_SetJIXPreferences(g_key, 2, vector);
  EXPECT_STREQ(text, "JIX_DEVICE");
  QAX_SetJIXPreferences(g_key, 0, vector);
  QAX_SetJIXPreferences(g_key, 3, nullptr);
  EXPECT_EQ(preferences()[6], "JIX_DEVICE Z");
}

TEST(QaxPreferences, ConcurrentReadersGetCompleteTables) {
  const std::vector<std::string> reference = preferences();
  std::vector<std::string> seen[2];
  std::thread readers[2];
  for (int t = 0; t < 2; ++t)
    readers[t] = std::thread([&, t] {
      for (int round = 0; round < 3; ++round) {
        std::vector<std::string> table = preferences();
        if (table != reference) seen[t] = table;
      }
    });
  for (std::thread &r : readers) r.join();
  EXPECT_TRUE(seen[0].empty() && seen[1].empty()) << "both readers got the 29 lines whole";
}

// ---- Breakpoint records ----------------------------------------------------------------

TEST(QaxBreakpointInfo, RecordHoldsCopiesOrIsAllZero) {
  engine();
  const std::string file = g_dir + "/qaxc_bp.pro";
  write_file("qaxc_bp.pro", "pro qaxc_bp\n  a = 1\n  a = 2\n  a = 3\nend\n");
  QAX_BREAKPOINT set{};
  set.file = const_cast<char *>(file.c_str());
  set.line = 3;
  char condition[] = "a gt 0";
  set.condition = condition;
  set.after = 2;
  QAX_UpdateBreakpoint(g_key, QAX_BP_ADD_ENABLED, &set);
  run("qaxc_bp_sync = 1");

  QAX_BREAKPOINT bp{};
  QAX_GetBreakpointInfo(file.c_str(), 3, &bp);
  ASSERT_NE(bp.file, nullptr);
  EXPECT_STREQ(bp.file, file.c_str());
  EXPECT_NE(bp.file, file.c_str()) << "a copy";
  EXPECT_EQ(bp.line, 3);
  ASSERT_NE(bp.condition, nullptr);
  EXPECT_STREQ(bp.condition, "a gt 0");
  EXPECT_EQ(bp.enabled, 1);
  EXPECT_EQ(bp.after, 2);
  // The same record again for a line without one: the old texts are freed.
  QAX_GetBreakpointInfo(file.c_str(), 2, &bp);
  EXPECT_EQ(bp.file, nullptr);
  EXPECT_EQ(bp.routine, nullptr);
  EXPECT_EQ(bp.condition, nullptr);
  EXPECT_EQ(bp.line, 0);
  EXPECT_EQ(bp.once | bp.enabled | bp.on_recompile | bp.resolved, 0);
  EXPECT_EQ(bp.after, 0);
  QAX_GetBreakpointInfo(nullptr, 3, &bp);
  EXPECT_EQ(bp.file, nullptr);
  QAX_GetBreakpointInfo(file.c_str(), 3, nullptr);
  JIX_DebugClearAllBreakpoints();
}

}  // namespace

int main(int argc, char **argv) { return qaxtest::run_all_tests(argc, argv); }
