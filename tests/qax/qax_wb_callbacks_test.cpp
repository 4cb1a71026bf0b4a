// The workbench callbacks: registration and the lent machine, every
// handler's Java call and result, the pending answer of the blocking
// requests, and the debugger state and values turned into Java objects.
// Each test runs in a process of its own (one machine per process).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_varinfo.hpp"
#include "qax_wb_jvm.hpp"

namespace {

using qaxtest::env;
constexpr const char *kWorkbench = "com/quenra/jixdt/core/qax/Workbench";

using qaxtest::drainLog;

// A registered workbench stub (a local reference of the calling thread).
jobject registerWorkbench(JNIEnv *e) {
  jobject wb = qaxtest::make(e, kWorkbench, "()V");
  WB_RegisterJava(e, wb);
  drainLog(e);
  return wb;
}

void setField(JNIEnv *e, jobject o, const char *name, const char *sig, jvalue v) {
  jclass c = e->GetObjectClass(o);
  jfieldID f = e->GetFieldID(c, name, sig);
  ASSERT_NE(f, nullptr) << name;
  switch (sig[0]) {
    case 'Z': e->SetBooleanField(o, f, v.z); break;
    case 'J': e->SetLongField(o, f, v.j); break;
    case 'C': e->SetCharField(o, f, v.c); break;
    default: e->SetObjectField(o, f, v.l); break;
  }
  e->DeleteLocalRef(c);
}

void setString(JNIEnv *e, jobject o, const char *name, const char *value) {
  jvalue v{};
  v.l = value ? e->NewStringUTF(value) : nullptr;
  setField(e, o, name, "Ljava/lang/String;", v);
  if (v.l) e->DeleteLocalRef(v.l);
}

TEST(QaxWbRegister, MachineIsLentOnlyAfterRegistration) {
  JNIEnv *e = env();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(QAX_GetJVM(), nullptr);
  registerWorkbench(e);
  JavaVM *vm = nullptr;
  e->GetJavaVM(&vm);
  EXPECT_EQ(QAX_GetJVM(), vm);
  for (int i = 0; i < WB_M_COUNT; ++i) EXPECT_NE(qaxJava.wb[i], nullptr) << "workbench method " << i;
  for (int i = 0; i < WB_S_COUNT; ++i) EXPECT_NE(qaxJava.setter[i], nullptr) << "setter " << i;
  EXPECT_FALSE(e->ExceptionCheck());
}

TEST(QaxWbHandlers, EachEventCallsItsWorkbenchMethod) {
  JNIEnv *e = env();
  registerWorkbench(e);
  QAX_BREAKPOINT bp{};
  char cond[] = "n gt 3";
  bp.line = 12;
  bp.condition = cond;
  bp.after = 4;
  bp.once = 1;
  bp.on_recompile = 0;
  struct Case {
    std::function<void()> raise;
    const char *log;
  } cases[] = {
      {[] { WB_HandleCommandStarted(1); }, "commandStarted\n"},
      {[] { WB_HandleCommandFinished(1); }, "commandFinished 0 '' t\n"},
      {[] { WB_HandleInterpreterStopped(1, "SUB", "/p/sub.pro", 7, 0); },
       "interpreterStopped 'SUB' '/p/sub.pro' 7 0\n"},
      {[] { WB_HandleShowCompileErr(1, "f.pro", 3, 4, 9); }, "setJIXOutputContext 1 3 4 'f.pro'\n"},
      {[] { WB_HandleShowCompileErr(1, nullptr, 3, 4, 0); }, "setJIXOutputContext 0 3 4 ''\n"},
      {[] { WB_HandleCompilerOpenFile(1, "/src/a.pro"); }, "compilerOpenFile '/src/a.pro'\n"},
      {[] { WB_HandleModalMsg(1, "Title", nullptr, 1, 5); }, "requestModalResponse true 'Title' null\n"},
      {[] { WB_HandleResetDone(1); }, "resetDone\n"},
      {[] { WB_HandleOpenFile(1, "", 0); }, ""},
      {[] { WB_HandleOpenFile(1, nullptr, 0); }, ""},
      {[] { WB_HandleOpenFile(1, "/x/y.pro", 1); }, "requestOpenFile '/x/y.pro'\n"},
      {[] { WB_HandleDelvar(1, "A"); }, "mainVariableDeleted 'A'\n"},
      {[] { WB_HandlePathChange(1, nullptr); }, "pathChanged ''\n"},
      {[] { WB_HandlePromptChange(1, "JIX> "); }, "promptChanged 'JIX> '\n"},
      {[] { WB_HandleWorkingDirChange(1, "/tmp"); }, "workingDirChanged '/tmp'\n"},
      {[] { WB_HandleExitDone(1, 3); }, "exitDone 3\n"},
      {[] { WB_HandleError(1, -2); }, "error -2\n"},
      {[] { WB_HandleDeathHint(1, 9); }, "deathHint\n"},
      {[] { WB_HandleHelpTopic(1, nullptr); }, "helpTopic ''\n"},
      {[] { WB_HandleVariablesChanged(1); }, "variablesChanged\n"},
      {[] { WB_HandleValueEvent(1, 77); }, ""},
      {[] { WB_HandleRuntimeError(1, "ignored"); }, ""},
      // The record's line, first, second, state, after, on-recompile, once, file, condition.
      {[&] { WB_HandleShowBreakpoint(1, "b.pro", 12, 1, &bp); },
       "showBreakpoint 12 12 12 1 4 false true 'b.pro' 'n gt 3'\n"},
      // State 2: the record takes the line given.
      {[&] { WB_HandleShowBreakpoint(1, "b.pro", 30, 2, &bp); },
       "showBreakpoint 30 30 30 2 4 false true 'b.pro' 'n gt 3'\n"},
      {[&] { WB_HandleBreakpointMoved(1, nullptr, 5, 6, nullptr); },
       "breakpointMoved 0 5 6 0 0 false false '' ''\n"},
  };
  for (const Case &c : cases) {
    c.raise();
    EXPECT_EQ(drainLog(e), c.log);
    EXPECT_FALSE(e->ExceptionCheck()) << c.log;
  }
}

TEST(QaxWbHandlers, ServerReadyAttachesItsThreadOnlyForTheCall) {
  JNIEnv *e = env();
  registerWorkbench(e);
  jint after = JNI_OK;
  std::thread t([&] {
    WB_HandleServerReady(1);
    void *env2 = nullptr;
    after = qaxtest::vmSlot()->GetEnv(&env2, JNI_VERSION_1_2);
  });
  t.join();
  EXPECT_EQ(after, JNI_EDETACHED);
  EXPECT_EQ(drainLog(e), "serverReady\n");
  // On a thread that Java already knows, the handler leaves it attached.
  WB_HandleDeathHint(1, 0);
  void *env3 = nullptr;
  EXPECT_EQ(qaxtest::vmSlot()->GetEnv(&env3, JNI_VERSION_1_2), JNI_OK);
  EXPECT_EQ(drainLog(e), "deathHint\n");
}

TEST(QaxWbHandlers, ResultsComeBackFromJava) {
  JNIEnv *e = env();
  jobject wb = registerWorkbench(e);
  EXPECT_EQ(WB_HandleResetSessionConfirm(1), 1);
  jvalue no{};
  no.z = JNI_FALSE;
  setField(e, wb, "resetAnswer", "Z", no);
  EXPECT_EQ(WB_HandleResetSessionConfirm(1), 0);
  jvalue w{};
  w.j = 0x123456789ALL;
  setField(e, wb, "appWindow", "J", w);
  EXPECT_EQ(WB_HandleGetAppWindow(1, nullptr), reinterpret_cast<void *>(0x123456789AULL));
  jvalue r{};
  r.j = -5;
  setField(e, wb, "notifyResult", "J", r);
  EXPECT_EQ(drainLog(e), "requestResetConfirm\nrequestResetConfirm\ngetAppWindow\n");
  // The ping is answered here, in any letter case, without a Java call.
  EXPECT_EQ(WB_HandleJIXNotify(1, "WB_PING", nullptr, nullptr), 2);
  EXPECT_EQ(WB_HandleJIXNotify(1, "wb_Ping", nullptr, nullptr), 2);
  EXPECT_EQ(drainLog(e), "");
  JIX_VARIABLE f{};
  f.type = JIX_TYP_FLOAT;
  f.value.f = 1.5f;
  EXPECT_EQ(WB_HandleJIXNotify(1, "ID", &f, nullptr), -5);
  EXPECT_EQ(drainLog(e), "jixNotify 'ID' float 1.5 null\n");
}

TEST(QaxWbHandlers, TextOutputIsConvertedAndCutAtItsLength) {
  JNIEnv *e = env();
  jobject wb = registerWorkbench(e);
  WB_HandleTout(1, 0, "abcdef", 3);
  WB_HandleTout(1, 2, nullptr, 0);
  WB_HandleTout(1, 0, "caf\xe9\n", 5);          // ISO-8859-1, not UTF-8
  WB_HandleTout(1, 0, "\xc3\xa9t\xc3\xa9", 5);  // UTF-8
  jclass c = e->GetObjectClass(wb);
  jobject sb = e->GetObjectField(wb, e->GetFieldID(c, "output", "Ljava/lang/StringBuffer;"));
  jclass sbc = e->GetObjectClass(sb);
  auto s = static_cast<jstring>(e->CallObjectMethod(sb, e->GetMethodID(sbc, "toString", "()Ljava/lang/String;")));
  const jchar *u = e->GetStringChars(s, nullptr);
  std::u16string got(reinterpret_cast<const char16_t *>(u), static_cast<size_t>(e->GetStringLength(s)));
  e->ReleaseStringChars(s, u);
  EXPECT_EQ(got, u"abccaf\u00e9\n\u00e9t\u00e9");
}

TEST(QaxWbHandlers, AThrowingWorkbenchMethodIsDescribedAndTheEngineGoesOn) {
  JNIEnv *e = env();
  jobject wb = registerWorkbench(e);
  setString(e, wb, "throwIn", "commandStarted");
  testing::internal::CaptureStderr();
  WB_HandleCommandStarted(1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("stub failure in commandStarted"), std::string::npos) << err;
  EXPECT_FALSE(e->ExceptionCheck());
  WB_HandleVariablesChanged(1);
  EXPECT_EQ(drainLog(e), "commandStarted\nvariablesChanged\n");
  // A request whose method throws before any answer does not wait forever.
  setString(e, wb, "throwIn", "requestIOLine");
  char line[16] = "junk";
  testing::internal::CaptureStderr();
  EXPECT_EQ(WB_HandleReadIOLine(1, "?", line, sizeof line), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(line, "");
}

// ---- Blocking requests ----------------------------------------------------------

// Answers from other threads once the request has reached Java; every
// thread is joined before the test ends.
// Answers the engine's blocking requests from another thread, as the
// workbench does. An answer that comes before its request is pending is
// dropped, so the answer is given again every few milliseconds until taken()
// is called once the request has returned; taken() also waits for the
// thread, so that no answer meant for one request reaches the next.
struct Answerers {
  std::atomic<bool> stop{false};
  std::thread thread;
  void soon(std::function<void()> answer) {
    taken();
    stop = false;
    thread = std::thread([this, answer] {
      while (!stop.load()) {
        answer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  void taken() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~Answerers() { taken(); }
};

TEST(QaxWbRequests, KeyboardAndLineAnswersReachTheEngineBuffer) {
  JNIEnv *e = env();
  registerWorkbench(e);
  Answerers answers;
  char keys[128];
  std::memset(keys, 'x', sizeof keys);
  answers.soon([] { WB_AnswerKeyboard(0x141); });  // the low byte only
  WB_HandleGetKbrd(1, 1, 0, keys);
  answers.taken();
  EXPECT_EQ(keys[0], 'A');
  EXPECT_EQ(keys[1], '\0');

  struct Case {
    const char *answer;
    int size;
    const char *expected;
  } cases[] = {{"print, 1", 32, "print, 1"}, {"", 32, ""}, {nullptr, 32, ""}, {"abcdefgh", 5, "abcd"}};
  for (const Case &c : cases) {
    char line[64];
    std::memset(line, 'x', sizeof line);
    const std::string a = c.answer ? c.answer : "";
    const bool null = c.answer == nullptr;
    answers.soon([a, null] { WB_AnswerLine(null ? nullptr : a.c_str()); });
    EXPECT_EQ(WB_HandleReadIOLine(1, "Enter: ", line, c.size), 1);
    answers.taken();
    EXPECT_STREQ(line, c.expected);
    answers.soon([a, null] { WB_AnswerLine(null ? nullptr : a.c_str()); });
    EXPECT_EQ(WB_HandleReadProgramLine(1, nullptr, line, c.size), 1);
    answers.taken();
    EXPECT_STREQ(line, c.expected);
  }
  EXPECT_EQ(
      drainLog(e), "requestGetKeyboard 1\n" + [] {
        std::string s;
        for (int i = 0; i < 4; ++i) s += "requestIOLine 'Enter: '\nrequestProgramLine\n";
        return s;
      }());
}

TEST(QaxWbRequests, AnswersWithNoRequestPendingAreDropped) {
  JNIEnv *e = env();
  registerWorkbench(e);
  Answerers answers;
  WB_AnswerLine("stale");  // nothing asked
  WB_AnswerKeyboard('s');
  char line[32];
  // The first answer taken is the request's; those after it, while the
  // request is still pending and once it has ended, are dropped.
  std::atomic<int> sent{0};
  answers.soon([&sent] { WB_AnswerLine(("fresh" + std::to_string(sent++)).c_str()); });
  WB_HandleReadIOLine(1, "", line, sizeof line);
  const int after = sent.load();
  answers.taken();
  ASSERT_EQ(std::string(line).rfind("fresh", 0), 0u) << line;
  EXPECT_LT(std::stoi(line + 5), after) << "an answer given after the request had returned was taken";
  WB_AnswerLine("late");  // after the request ended
  char keys[128];
  answers.soon([] { WB_AnswerKeyboard('k'); });
  WB_HandleGetKbrd(1, 0, 0, keys);
  answers.taken();
  EXPECT_EQ(keys[0], 'k');
}

TEST(QaxWbRequests, AnswersRacingTheEndOfRequests) {
  JNIEnv *e = env();
  registerWorkbench(e);
  std::atomic<bool> stop{false};
  std::vector<std::thread> answerers;
  for (int t = 0; t < 3; ++t)
    answerers.emplace_back([&stop, t] {
      const std::string mine = "answer" + std::to_string(t);
      while (!stop.load()) WB_AnswerLine(mine.c_str());
    });
  for (int i = 0; i < 300; ++i) {
    char line[16] = "";
    WB_HandleReadIOLine(1, "", line, sizeof line);
    EXPECT_EQ(std::string(line).rfind("answer", 0), 0u) << line;
  }
  stop = true;
  for (auto &t : answerers) t.join();
  drainLog(e);
}

// ---- Debugger state ----------------------------------------------------------------

// Records and names owned by the test, put into a proxy session's copy.
struct Snapshot {
  std::deque<QAX_VARINFO> records;
  std::deque<JIX_IDENT> idents;
  std::deque<std::string> texts;
  std::deque<QAX_SOURCE_FILE> files;
  std::vector<QAX_VARINFO_SET> frames;
  QAX_DEBUG_SNAPSHOT *snap = nullptr;
  int key = 0;

  Snapshot() {
    QAX_SESSION *s = QAX_SessionNew(QAX_SESSION_PROXY);
    key = static_cast<int>(s->key);
    snap = qaxProxySnapshot(key);
    s->snapshot = snap;  // as a proxy session made on a pipe pair holds it
  }
  ~Snapshot() { *snap = QAX_DEBUG_SNAPSHOT{}; }  // nothing here is the copy's to free

  JIX_IDENT *ident(const char *name) {
    texts.emplace_back(name);
    idents.push_back(JIX_IDENT{nullptr, texts.back().data(), static_cast<int32_t>(texts.back().size())});
    return &idents.back();
  }
  QAX_VARINFO *named(const char *name, int type, const char *value, uint8_t change = 0x01) {
    QAX_VARINFO &r = records.emplace_back();
    std::memset(&r, 0, sizeof r);
    r.identity = &r;
    r.type = static_cast<uint8_t>(type);
    r.change = change;
    r.u.name = ident(name);
    std::snprintf(r.value, sizeof r.value, "%s", value);
    return &r;
  }
  QAX_VARINFO *heap(JIX_HVID id, int type, const char *cls, const char *value) {
    QAX_VARINFO *r = named("", type, value, 0x06);
    r->heap_kind = 1;
    r->u.hvid = id;
    r->cls = cls ? ident(cls) : nullptr;
    return r;
  }
  static void children(QAX_VARINFO *parent, std::initializer_list<QAX_VARINFO *> list) {
    QAX_VARINFO **link = &parent->child;
    for (QAX_VARINFO *c : list) {
      *link = c;
      link = &c->next;
      ++parent->n_children;
    }
    parent->change |= 0x02;
  }
};

TEST(QaxWbDebugSend, FramesVariablesAndHeapMembersBecomeJavaObjects) {
  JNIEnv *e = env();
  registerWorkbench(e);
  Snapshot t;
  // main level: P -> heap 17 (a structure with member X); O -> object 17 of FOO.
  QAX_VARINFO *p = t.named("P", JIX_TYP_PTR, "<PtrHeapVar17>", 0x05);
  QAX_VARINFO *h = t.heap(17, JIX_TYP_STRUCT, nullptr, "{...}");
  Snapshot::children(h, {t.named("X", JIX_TYP_LONG, "3", 0x01)});
  Snapshot::children(p, {h});
  QAX_VARINFO *o = t.named("O", JIX_TYP_OBJREF, "<ObjHeapVar17(FOO)>", 0x01);
  QAX_VARINFO *oh = t.heap(17, JIX_TYP_STRUCT, "FOO", "{FOO}");
  Snapshot::children(o, {oh});
  QAX_VARINFO *unchanged = t.named("SAME", JIX_TYP_INT, "1", 0x00);
  QAX_VARINFO *arr = t.named("A", JIX_TYP_FLOAT, "Array[3]", 0x01);
  arr->vflags = QAX_VIF_MULTI | QAX_VIF_READONLY;
  arr->n_dim = 1;
  char display[] = "1.00000";
  arr->display = display;
  QAX_VARINFO *common = t.named("C1", JIX_TYP_LONG, "5", 0x01);
  common->vflags = QAX_VIF_COMMON | QAX_VIF_PARAMETER;
  common->cls = t.ident("BLOCK");
  p->next = o;
  o->next = unchanged;
  unchanged->next = arr;
  arr->next = common;

  t.files.push_back(QAX_SOURCE_FILE{0, t.texts.emplace_back("/w/sub.pro").data()});
  QAX_VARINFO_SET main{};
  main.records = p;
  main.level = 1;
  main.mask = QAX_VS_RECORDS | QAX_VS_LINE;
  main.n_vars = 5;
  main.routine = t.ident("$MAIN$");
  QAX_VARINFO_SET sub{};
  sub.records = t.named("IGNORED", JIX_TYP_LONG, "1", 0x01);  // variable count 0: not sent
  sub.level = 2;
  sub.mask = QAX_VS_ROUTINE | QAX_VS_FILE | QAX_VS_LINE | QAX_VS_RECORDS;
  sub.routine = t.ident("SUB");
  sub.file = &t.files.back();
  sub.line = 9;
  t.frames = {main, sub};
  t.snap->frames = t.frames.data();
  t.snap->n_frames = 2;
  t.snap->frames_present = 1;
  t.snap->sysvars_present = 1;
  t.snap->sysvars.records = t.named("!PI", JIX_TYP_FLOAT, "3.14159", 0x01);

  WB_HandleDebugSend(t.key, "SUB", 9, "/w/sub.pro");
  EXPECT_FALSE(e->ExceptionCheck());
  EXPECT_EQ(drainLog(e),
            "createStackFramesDTO\n"
            "setSizes 2 1 0\n"
            "createStackFrame frames '$MAIN$' '' 0 1 12\n"
            "createVariable frame $MAIN$ 10 'P' '<PtrHeapVar17>' 112 0 0 null null null\n"
            "createVariable var P 8 '<PtrHeapVar17>' '{...}' 96 0 0 null null null\n"
            "createVariable var <PtrHeapVar17> 3 'X' '3' 16 0 0 null null null\n"
            "createVariable frame $MAIN$ 11 'O' '<ObjHeapVar17(FOO)>' 48 0 0 null null null\n"
            "createVariable var O 8 '<ObjHeapVar17(FOO)>' '{FOO}' 96 0 0 null null null\n"
            "createVariable frame $MAIN$ 4 'A' 'Array[3]' 22 0 1 'NYI' '1.00000' null\n"
            "createVariable frame $MAIN$ 3 'C1' '5' 25 0 0 null null 'BLOCK'\n"
            "createStackFrame frames 'SUB' '/w/sub.pro' 9 2 15\n"
            "createSystemVariableDTO\n"
            "createVariable sysvars 4 '!PI' '3.14159' 16 0 0 null null null\n"
            "suspendDebugModel frames sysvars null\n");

  // Nothing changed: the frames and the system variables pass as null.
  t.snap->frames_present = 0;
  t.snap->sysvars_present = 0;
  WB_HandleDebugSend(t.key, nullptr, 0, nullptr);
  EXPECT_EQ(drainLog(e),
            "createSystemVariableDTO\n"
            "createVariable sysvars 4 '!PI' '3.14159' 16 0 0 null null null\n"
            "suspendDebugModel null null null\n");
}

TEST(QaxWbValues, EachTypeCallsItsSetter) {
  JNIEnv *e = env();
  registerWorkbench(e);
  float data[3] = {2.5f, 7.0f, 8.0f};
  JIX_ARRAY arr{};
  arr.elt_len = 4;
  arr.arr_len = 12;
  arr.n_elts = 3;
  arr.data = reinterpret_cast<UCHAR *>(data);
  arr.n_dim = 1;
  char abc[] = "abc";
  char latin[] = "caf\xe9";
  struct Case {
    std::function<void(JIX_VARIABLE &)> fill;
    const char *expected;
  } cases[] = {
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_BYTE;
         v.value.c = 200;
       },
       "byte -56"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_INT;
         v.value.i = -3;
       },
       "int -3"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_UINT;
         v.value.ui = 65535;
       },
       "uint -1"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_LONG;
         v.value.l = -70000;
       },
       "long -70000"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_ULONG;
         v.value.ul = 0xFFFFFFFFu;
       },
       "ulong -1"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_LONG64;
         v.value.l64 = -(1LL << 40);
       },
       "long64 -1099511627776"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_ULONG64;
         v.value.ul64 = 1ULL << 63;
       },
       "ulong64 -9223372036854775808"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_FLOAT;
         v.value.f = 1.5f;
       },
       "float 1.5"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_DOUBLE;
         v.value.d = 0.25;
       },
       "double 0.25"},
      {[&](JIX_VARIABLE &v) {
         v.type = JIX_TYP_STRING;
         v.value.str = {3, 0, abc};
       },
       "string 'abc'"},
      {[&](JIX_VARIABLE &v) {
         v.type = JIX_TYP_STRING;
         v.value.str = {4, 0, latin};
       },
       "string 'caf\xc3\xa9'"},
      {[](JIX_VARIABLE &v) {
         v.type = JIX_TYP_STRING;
         v.value.str = {0, 0, nullptr};
       },
       "string ''"},
      {[](JIX_VARIABLE &v) { v.type = JIX_TYP_COMPLEX; }, "unsupported 6"},
      {[](JIX_VARIABLE &v) { v.type = JIX_TYP_UNDEF; }, "unsupported 0"},
      {[](JIX_VARIABLE &v) { v.type = JIX_TYP_STRUCT; }, "unsupported 8"},
      {[](JIX_VARIABLE &v) { v.type = JIX_TYP_PTR; }, "unsupported 10"},
      {[&](JIX_VARIABLE &v) {
         v.type = JIX_TYP_FLOAT;
         v.flags = JIX_VAR_ARRAY;
         v.value.arr = &arr;
       },
       "float 2.5"},
  };
  for (const Case &c : cases) {
    JIX_VARIABLE v{};
    c.fill(v);
    jobject o = WB_NewJIXVariable(e, &v);
    ASSERT_NE(o, nullptr) << c.expected;
    jclass oc = e->GetObjectClass(o);
    EXPECT_EQ(qaxtest::str(
                  e, static_cast<jstring>(e->GetObjectField(o, e->GetFieldID(oc, "value", "Ljava/lang/String;")))),
              c.expected);
    e->DeleteLocalRef(oc);
    e->DeleteLocalRef(o);
  }
}

}  // namespace
