// The session natives of QAX_Access, driven from C++ with Java arguments:
// against a fake engine on a pipe pair (the octets each native sends), and
// with a LOCAL session of the interpreter started through the Start native
// (the workbench stub answering the engine's requests from Java).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"
#include "qax_wb_jvm.hpp"

QAX_TEST_NATIVE(void, RegisterJava, jobject);
QAX_TEST_NATIVE(void, Start, jobjectArray);
QAX_TEST_NATIVE(void, Stop);
QAX_TEST_NATIVE(void, DetachRemoteClient);
QAX_TEST_NATIVE(void, ExecuteString, jstring, jboolean, jboolean, jboolean);
QAX_TEST_NATIVE(void, UpdateBreakpoint, jint, jobject);
QAX_TEST_NATIVE(void, GetRecallHistory, jobject);
QAX_TEST_NATIVE(void, ClearRecallHistory);
QAX_TEST_NATIVE(jint, AnswerGetKeyboard, jobject);
QAX_TEST_NATIVE(void, AnswerReadProgramLine, jstring);
QAX_TEST_NATIVE(jint, AnswerReadIOLine, jstring);
QAX_TEST_NATIVE(jint, AnswerModalMessage);
QAX_TEST_NATIVE(jint, RequestAbort);
QAX_TEST_NATIVE(jboolean, IsQueueEmpty);
QAX_TEST_NATIVE(void, AtomicLock);
QAX_TEST_NATIVE(void, AtomicUnlock);
QAX_TEST_NATIVE(jobject, GetVar, jstring);
QAX_TEST_NATIVE(void, SetTTYSize, jint, jint);
QAX_TEST_NATIVE(void, UpdateVariableValue, jint, jstring);
QAX_TEST_NATIVE(void, SetPreferences, jobject);

namespace {

using namespace std::chrono_literals;
using qaxtest::env;
using qaxtest::waitLog;

constexpr const char *kWorkbench = "com/quenra/jixdt/core/qax/Workbench";
constexpr const char *kLines = "com/quenra/jixdt/core/qax/Lines";

// The fake engine: the proxy session the natives talk to, and the engine's
// two pipe ends.
struct FakeEngine {
  int cmd[2] = {-1, -1};
  int rsp[2] = {-1, -1};
  int key = -1;
  std::thread reader;

  FakeEngine() {
    EXPECT_EQ(::pipe(cmd), 0);
    EXPECT_EQ(::pipe(rsp), 0);
    key = QAX_CreateProxySession(nullptr, rsp[0], cmd[1], 0);
    EXPECT_GE(key, 0);
    qaxJava.key = key;
    reader = std::thread([k = key] { QAX_Start(k); });
  }
  ~FakeEngine() {
    ::close(rsp[1]);
    reader.join();
    ::close(cmd[0]);
    if (QAX_SESSION *s = QAX_SessionFind(key); s && s->cmdWrite >= 0) {
      ::close(s->cmdWrite);
      s->cmdWrite = s->output = -1;
    }
  }
  int32_t int32() {
    int32_t v = -12345;
    EXPECT_GE(QAX_PipeReadInt(cmd[0], &v), 0);
    return v;
  }
  void pidTid() {
    EXPECT_EQ(static_cast<uint32_t>(int32()), qaxProcessId());
    int32();
  }
  std::string text() {
    char *s = nullptr;
    EXPECT_GE(QAX_PipeReadStringAlloc(cmd[0], &s), 0);
    std::string out = s ? s : "<null>";
    std::free(s);
    return out;
  }
  JIX_ULONG64 token() {
    JIX_ULONG64 t = 0;
    EXPECT_GE(QAX_PipeReadToken(cmd[0], &t), 0);
    return t;
  }
  bool idle(int ms = 50) {
    pollfd p{cmd[0], POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
  }
  void returnVoid(JIX_ULONG64 t) {
    QAX_PipeWriteInt(rsp[1], QAX_RSP_SYNC_RETURN_VOID);
    QAX_PipeWriteToken(rsp[1], t);
  }
};

jstring jstr(JNIEnv *e, const char *s) { return e->NewStringUTF(s); }

jstring jstr16(JNIEnv *e, const std::u16string &s) {
  return e->NewString(reinterpret_cast<const jchar *>(s.data()), static_cast<jsize>(s.size()));
}

TEST(QaxWbExecute, BooleansBecomeTheFlagsOfTheStatement) {
  JNIEnv *e = env();
  ASSERT_NE(e, nullptr);
  FakeEngine f;
  struct Case {
    bool b1, b2, b3;
    int32_t code, flags;
  } cases[] = {{true, false, true, QAX_CMD_EXECUTE_SYNC, 6},
               {false, true, false, QAX_CMD_EXECUTE, 1},
               {false, false, false, QAX_CMD_EXECUTE, 0},
               {true, true, false, QAX_CMD_EXECUTE, 3}};
  for (const Case &c : cases) {
    std::atomic<bool> back{false};
    std::thread caller([&] {
      JNIEnv *te = env();
      jstring s = jstr(te, "x = 1");
      QAX_JNI(ExecuteString)(te, nullptr, s, c.b1, c.b2, c.b3);
      te->DeleteLocalRef(s);
      back = true;
    });
    EXPECT_EQ(f.int32(), c.code);
    f.pidTid();
    EXPECT_EQ(f.int32(), c.flags);
    EXPECT_EQ(f.text(), "x = 1");
    if (c.code == QAX_CMD_EXECUTE_SYNC) {
      const JIX_ULONG64 t = f.token();
      std::this_thread::sleep_for(30ms);
      EXPECT_FALSE(back);  // a synchronous statement waits for its return
      f.returnVoid(t);
    }
    caller.join();
    EXPECT_TRUE(back);
  }
}

TEST(QaxWbExecute, StatementsAreConvertedFromUtf16AndCutToTheBuffer) {
  JNIEnv *e = env();
  FakeEngine f;
  jstring s = jstr16(e, u"print, 'caf\u00e9'");
  QAX_JNI(ExecuteString)(e, nullptr, s, false, false, false);
  f.int32();
  f.pidTid();
  f.int32();
  EXPECT_EQ(f.text(), "print, 'caf\xe9'");  // the ANSI code page here is ISO-8859-1
  std::u16string longText(40000, u'a');
  jstring l = jstr16(e, longText);
  QAX_JNI(ExecuteString)(e, nullptr, l, false, false, false);
  f.int32();
  f.pidTid();
  f.int32();
  EXPECT_EQ(f.text(), std::string(32767, 'a'));
  QAX_JNI(ExecuteString)(e, nullptr, nullptr, false, false, false);  // nothing to queue
  EXPECT_TRUE(f.idle());
}

TEST(QaxWbBreakpoint, RecordIsFilledFromTheBreakpointObject) {
  JNIEnv *e = env();
  FakeEngine f;
  struct Case {
    int op;
    const char *condition;
    uint8_t enabled;
  } cases[] = {{8, nullptr, 0}, {4, "i eq 3", 1}, {2, nullptr, 1}, {0, "", 1}};
  for (const Case &c : cases) {
    jstring file = jstr16(e, u"/src/caf\u00e9.pro");
    jstring cond = c.condition ? jstr(e, c.condition) : nullptr;
    jobject bp = qaxtest::make(e, "com/quenra/jixdt/core/qax/Breakpoint",
                               "(Ljava/lang/String;IZILjava/lang/String;Z)V", file, static_cast<jint>(17), JNI_TRUE,
                               static_cast<jint>(3), cond, JNI_FALSE);
    QAX_JNI(UpdateBreakpoint)(e, nullptr, c.op, bp);
    EXPECT_EQ(f.int32(), QAX_CMD_UPDATE_BREAKPOINT);
    f.pidTid();
    EXPECT_EQ(f.int32(), c.op);
    QAX_BREAKPOINT got{};
    ASSERT_GE(QAX_PipeReadBreakpoint(f.cmd[0], &got), 0);
    EXPECT_STREQ(got.file, "/src/caf\xe9.pro");
    EXPECT_EQ(got.line, 17);
    EXPECT_EQ(got.once, 1);
    EXPECT_EQ(got.enabled, c.enabled) << c.op;
    EXPECT_EQ(got.on_recompile, 0);
    EXPECT_EQ(got.after, 3);
    EXPECT_EQ(got.resolved, 0);
    EXPECT_EQ(got.routine, nullptr);
    if (c.condition)
      EXPECT_STREQ(got.condition, c.condition);
    else
      EXPECT_EQ(got.condition, nullptr);
    QAX_FreeBreakpointTexts(&got);
    e->DeleteLocalRef(bp);
  }
  EXPECT_FALSE(e->ExceptionCheck());
}

TEST(QaxWbRecall, NonEmptyLinesReachTheSink) {
  JNIEnv *e = env();
  FakeEngine f;
  struct Case {
    std::vector<const char *> lines;
    const char *expected;
  } cases[] = {{{}, ""}, {{"a = 1", "", "print, a"}, "a = 1\nprint, a"}, {{""}, ""}};
  for (const Case &c : cases) {
    jobject sink = qaxtest::make(e, kLines, "([Ljava/lang/String;)V",
                                 e->NewObjectArray(0, qaxtest::cls(e, "java/lang/String"), nullptr));
    std::thread caller([&] {
      JNIEnv *te = env();
      QAX_JNI(GetRecallHistory)(te, nullptr, sink);
    });
    EXPECT_EQ(f.int32(), QAX_CMD_GET_RECALL_HISTORY);
    f.pidTid();
    const JIX_ULONG64 t = f.token();
    QAX_PipeWriteInt(f.rsp[1], QAX_RSP_SYNC_RETURN_RECALL_HISTORY);
    QAX_PipeWriteToken(f.rsp[1], t);
    QAX_PipeWriteInt(f.rsp[1], static_cast<int32_t>(c.lines.size()));
    for (const char *l : c.lines) QAX_PipeWriteString(f.rsp[1], l);
    caller.join();
    jclass lc = e->GetObjectClass(sink);
    EXPECT_EQ(qaxtest::str(e, static_cast<jstring>(
                                  e->CallObjectMethod(sink, e->GetMethodID(lc, "joined", "()Ljava/lang/String;")))),
              c.expected);
    e->DeleteLocalRef(lc);
    e->DeleteLocalRef(sink);
  }
}

TEST(QaxWbGetVar, ReadIsBracketedByTheAtomicLock) {
  JNIEnv *e = env();
  jobject wb = qaxtest::make(e, kWorkbench, "()V");
  WB_RegisterJava(e, wb);
  FakeEngine f;
  struct Case {
    const char *name;
    bool exists;
    const char *expected;
  } cases[] = {{"UNDEFINED", false, "<null>"}, {"A", true, "long 42"}};
  for (const Case &c : cases) {
    std::string got;
    std::thread caller([&] {
      JNIEnv *te = env();
      jstring n = jstr(te, c.name);
      jobject v = QAX_JNI(GetVar)(te, nullptr, n);
      if (v) {
        jclass vc = te->GetObjectClass(v);
        got = qaxtest::str(te, static_cast<jstring>(te->CallObjectMethod(
                                   v, te->GetMethodID(vc, "toString", "()Ljava/lang/String;"))));
      } else {
        got = "<null>";
      }
    });
    EXPECT_EQ(f.int32(), QAX_CMD_ATOMIC_LOCK);
    EXPECT_EQ(f.int32(), 0);  // the wait word
    f.pidTid();
    EXPECT_EQ(f.int32(), QAX_CMD_GET_VAR);
    f.pidTid();
    const JIX_ULONG64 t = f.token();
    EXPECT_EQ(f.text(), c.name);
    JIX_VARIABLE v{};
    v.type = JIX_TYP_LONG;
    v.flags = JIX_VAR_TEMP;
    v.value.l = 42;
    QAX_PipeWriteInt(f.rsp[1], QAX_RSP_SYNC_RETURN_VAR);
    QAX_PipeWriteToken(f.rsp[1], t);
    QAX_PipeWriteVariable(f.rsp[1], c.exists ? &v : nullptr);
    EXPECT_EQ(f.int32(), QAX_CMD_ATOMIC_UNLOCK);
    f.pidTid();
    caller.join();
    EXPECT_EQ(got, c.expected);
  }
  EXPECT_EQ(QAX_JNI(GetVar)(e, nullptr, nullptr), nullptr);
  EXPECT_TRUE(f.idle());
}

TEST(QaxWbForwarding, EachNativeSendsItsCommand) {
  JNIEnv *e = env();
  FakeEngine f;
  QAX_JNI(SetTTYSize)(e, nullptr, 40, 132);
  EXPECT_EQ(f.int32(), QAX_CMD_SET_TTY_SIZE);
  f.pidTid();
  EXPECT_EQ(f.int32(), 40);
  EXPECT_EQ(f.int32(), 132);

  jstring value = jstr(e, "[1, 2]");
  QAX_JNI(UpdateVariableValue)(e, nullptr, static_cast<jint>(0x80000007u), value);
  EXPECT_EQ(f.int32(), QAX_CMD_VAR_UPDATE_VALUE);
  f.pidTid();
  EXPECT_EQ(static_cast<uint32_t>(f.int32()), 0x80000007u);
  EXPECT_EQ(f.text(), "[1, 2]");

  QAX_JNI(ClearRecallHistory)(e, nullptr);
  EXPECT_EQ(f.int32(), QAX_CMD_CLEAR_RECALL_HISTORY);
  f.pidTid();
  EXPECT_EQ(QAX_JNI(RequestAbort)(e, nullptr), 0);
  EXPECT_EQ(f.int32(), QAX_CMD_REQUEST_ABORT);
  QAX_JNI(AtomicLock)(e, nullptr);
  EXPECT_EQ(f.int32(), QAX_CMD_ATOMIC_LOCK);
  EXPECT_EQ(f.int32(), 0);
  f.pidTid();
  QAX_JNI(AtomicUnlock)(e, nullptr);
  EXPECT_EQ(f.int32(), QAX_CMD_ATOMIC_UNLOCK);
  f.pidTid();
  QAX_JNI(DetachRemoteClient)(e, nullptr);
  EXPECT_EQ(f.int32(), QAX_CMD_DETACH);
  f.pidTid();
  EXPECT_EQ(QAX_JNI(AnswerModalMessage)(e, nullptr), 0);

  for (int empty : {1, 0}) {
    jboolean got = JNI_FALSE;
    std::thread caller([&] { got = QAX_JNI(IsQueueEmpty)(env(), nullptr); });
    EXPECT_EQ(f.int32(), QAX_CMD_IS_QUEUE_EMPTY);
    const JIX_ULONG64 t = f.token();
    QAX_PipeWriteInt(f.rsp[1], QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY);
    QAX_PipeWriteToken(f.rsp[1], t);
    QAX_PipeWriteInt(f.rsp[1], empty);
    caller.join();
    EXPECT_EQ(got, empty ? JNI_TRUE : JNI_FALSE);
  }
  QAX_JNI(Stop)(e, nullptr);
  EXPECT_EQ(f.int32(), QAX_CMD_STOP);
  EXPECT_TRUE(f.idle());
}

jobject lines(JNIEnv *e, std::initializer_list<const char *> list) {
  return qaxtest::make(e, kLines, "([Ljava/lang/String;)V", qaxtest::stringArray(e, list));
}

TEST(QaxWbPreferences, LinesFromTheSourceBecomeSettingStatements) {
  JNIEnv *e = env();
  FakeEngine f;
  QAX_JNI(SetPreferences)(e, nullptr, lines(e, {"JIX_PROMPT it's> ", "JIX_QUIET", "JIX_MSG_PREFIX "}));
  for (const char *expected :
       {"pref_set, 'JIX_PROMPT', 'it''s> ', /commit", "pref_set, 'JIX_MSG_PREFIX', '', /commit"}) {
    EXPECT_EQ(f.int32(), QAX_CMD_EXECUTE);
    f.pidTid();
    EXPECT_EQ(f.int32(), QAX_CF_HIDDEN);
    EXPECT_EQ(f.text(), expected);
  }
  // A null line, or no lines, set nothing at all.
  QAX_JNI(SetPreferences)(e, nullptr, lines(e, {"JIX_QUIET 1", nullptr}));
  QAX_JNI(SetPreferences)(e, nullptr, lines(e, {}));
  QAX_JNI(SetPreferences)(e, nullptr, nullptr);
  EXPECT_TRUE(f.idle());
  EXPECT_FALSE(e->ExceptionCheck());
}

// ---- Answers -----------------------------------------------------------------------

TEST(QaxWbAnswers, KeyboardEventsAndLinesFromJava) {
  JNIEnv *e = env();
  jobject wb = qaxtest::make(e, kWorkbench, "()V");
  WB_RegisterJava(e, wb);
  struct Key {
    bool null;
    jchar c;
    char expected;
  } keys[] = {{true, 0, '\0'}, {false, u'q', 'q'}, {false, 0x141, 'A'}, {false, 0xE9, '\xe9'}};
  for (const Key &k : keys) {
    char buf[128];
    std::memset(buf, 'x', sizeof buf);
    std::thread answer([&] {
      JNIEnv *te = env();
      std::string seen;
      EXPECT_TRUE(waitLog(te, seen, "requestGetKeyboard 1"));
      jobject ev = k.null ? nullptr : qaxtest::make(te, "com/quenra/zaze/qax/KeyboardEvent", "(C)V", k.c);
      EXPECT_EQ(QAX_JNI(AnswerGetKeyboard)(te, nullptr, ev), 1);
      if (ev) te->DeleteLocalRef(ev);
    });
    WB_HandleGetKbrd(1, 1, 0, buf);
    answer.join();
    EXPECT_EQ(buf[0], k.expected);
    EXPECT_EQ(buf[1], '\0');
  }
  // A line beyond the buffer of the natives arrives cut to 32767 bytes.
  std::vector<char> line(40000, 'x');
  std::thread answer([&] {
    JNIEnv *te = env();
    std::string seen;
    EXPECT_TRUE(waitLog(te, seen, "requestIOLine '?'"));
    jstring s = jstr16(te, std::u16string(40000, u'z'));
    EXPECT_EQ(QAX_JNI(AnswerReadIOLine)(te, nullptr, s), 1);
    te->DeleteLocalRef(s);
  });
  WB_HandleReadIOLine(1, "?", line.data(), static_cast<int>(line.size()));
  answer.join();
  EXPECT_EQ(std::string(line.data()), std::string(32767, 'z'));
  // An answer with no request pending is dropped.
  jstring stale = jstr(e, "stale");
  EXPECT_EQ(QAX_JNI(AnswerReadIOLine)(e, nullptr, stale), 1);
  QAX_JNI(AnswerReadProgramLine)(e, nullptr, stale);
  std::thread later([&] {
    JNIEnv *te = env();
    std::string seen;
    EXPECT_TRUE(waitLog(te, seen, "requestProgramLine"));
    jstring s = jstr(te, "fresh");
    QAX_JNI(AnswerReadProgramLine)(te, nullptr, s);
    te->DeleteLocalRef(s);
  });
  char small[16];
  WB_HandleReadProgramLine(1, nullptr, small, sizeof small);
  later.join();
  EXPECT_STREQ(small, "fresh");
}

}  // namespace
