// A LOCAL session started through the Start native on a thread of the test
// (the interpreter runs in this process): the argument list, the handlers
// registered for the session, statements, variables, preferences and the
// stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"
#include "qax_wb_jvm.hpp"
#include "support/own_process.hpp"

QAX_TEST_NATIVE(void, Start, jobjectArray);
QAX_TEST_NATIVE(void, Stop);
QAX_TEST_NATIVE(void, ExecuteString, jstring, jboolean, jboolean, jboolean);
QAX_TEST_NATIVE(jobject, GetVar, jstring);
QAX_TEST_NATIVE(void, GetPreferences, jobject);
QAX_TEST_NATIVE(void, SetPreferences, jobject);

namespace {

using namespace std::chrono_literals;
using qaxtest::env;

using qaxtest::drainLog;
using qaxtest::waitLog;

std::string varText(JNIEnv *e, const char *name) {
  jstring n = e->NewStringUTF(name);
  jobject v = QAX_JNI(GetVar)(e, nullptr, n);
  e->DeleteLocalRef(n);
  if (!v) return "<null>";
  jclass vc = e->GetObjectClass(v);
  return qaxtest::str(
      e, static_cast<jstring>(e->CallObjectMethod(v, e->GetMethodID(vc, "toString", "()Ljava/lang/String;"))));
}

void run(JNIEnv *e, const char *statement) {
  jstring s = e->NewStringUTF(statement);
  QAX_JNI(ExecuteString)(e, nullptr, s, JNI_TRUE, JNI_FALSE, JNI_TRUE);
  e->DeleteLocalRef(s);
}

// The session of the test, started with the given argument array. A process
// holds one LOCAL session, whose core starts once: each test that starts one
// runs in a process of its own.
struct Session {
  std::thread interp;
  std::string seen;
  JNIEnv *e;

  explicit Session(JNIEnv *env0, std::initializer_list<const char *> args, bool nullArray = false) : e(env0) {
    jobject wb = qaxtest::make(e, "com/quenra/jixdt/core/qax/Workbench", "()V");
    WB_RegisterJava(e, wb);
    jobjectArray a = nullArray ? nullptr : qaxtest::stringArray(e, args);
    jobject ga = a ? e->NewGlobalRef(a) : nullptr;
    interp = std::thread([ga] {
      JNIEnv *te = env();
      QAX_JNI(Start)(te, nullptr, static_cast<jobjectArray>(ga));
      if (ga) te->DeleteGlobalRef(ga);
    });
    EXPECT_TRUE(waitLog(e, seen, "serverReady\n")) << seen;
  }
  ~Session() {
    QAX_JNI(Stop)(e, nullptr);
    interp.join();
  }
};

TEST(QaxWbStart, OnlyNonEmptyArgumentsReachTheSessionAndEveryHandlerIsRegistered) {
  JIX_TEST_IN_OWN_PROCESS();
  JNIEnv *e = env();
  ASSERT_NE(e, nullptr);
  Session s(e, {"", nullptr, "", "-quiet"});
  QAX_SESSION *session = QAX_SessionFind(qaxJava.key);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->kind, QAX_SESSION_LOCAL);
  ASSERT_EQ(session->argc, 1);
  EXPECT_STREQ(session->argv[0], "-quiet");
  const QAX_SLOTS &sl = session->slots;
  EXPECT_EQ(sl.ServerReady, &WB_HandleServerReady);
  EXPECT_EQ(sl.Tout, &WB_HandleTout);
  EXPECT_EQ(sl.DebugSend, &WB_HandleDebugSend);
  EXPECT_EQ(sl.JIXNotify, &WB_HandleJIXNotify);
  EXPECT_EQ(sl.GetKbrd, &WB_HandleGetKbrd);
  EXPECT_EQ(sl.ReadIOLine, &WB_HandleReadIOLine);
  EXPECT_EQ(sl.ValueEvent, &WB_HandleValueEvent);
  EXPECT_EQ(sl.GetAppWindow, &WB_HandleGetAppWindow);
  const void *const *all = reinterpret_cast<const void *const *>(&sl);
  int set = 0;
  for (size_t i = 0; i < sizeof(QAX_SLOTS) / sizeof(void *); ++i) set += all[i] != nullptr;
  EXPECT_EQ(set, 30);
  EXPECT_EQ(sl.ClientDisconnect, nullptr);
  EXPECT_EQ(sl.Profiler, nullptr);
  EXPECT_EQ(sl.ClientPing, nullptr);
}

TEST(QaxWbStart, ANullArrayGivesAnEmptyArgumentList) {
  JIX_TEST_IN_OWN_PROCESS();
  JNIEnv *e = env();
  Session s(e, {}, true);
  QAX_SESSION *session = QAX_SessionFind(qaxJava.key);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->argc, 0);
}

TEST(QaxWbStart, OnlyEmptyStringsGiveAnEmptyArgumentList) {
  JIX_TEST_IN_OWN_PROCESS();
  JNIEnv *e = env();
  Session s(e, {"", "", nullptr});
  QAX_SESSION *session = QAX_SessionFind(qaxJava.key);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->argc, 0);
}

TEST(QaxWbSession, GetVarReleasesTheLockForOtherThreads) {
  JIX_TEST_IN_OWN_PROCESS();
  JNIEnv *e = env();
  Session s(e, {});
  run(e, "wb_a = 5L & wb_s = 'text'");
  EXPECT_EQ(varText(e, "WB_A"), "long 5");
  EXPECT_EQ(varText(e, "WB_S"), "string 'text'");
  EXPECT_EQ(varText(e, "WB_UNDEFINED_NAME"), "<null>");
  EXPECT_EQ(varText(e, "!DTOR"), "float 0.017453292");  // a system variable: a temporary, given back
  // A statement from another thread runs after the reads: no lock is left.
  std::atomic<bool> done{false};
  std::thread other([&] {
    run(env(), "wb_b = 6L");
    done = true;
  });
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(done);
  other.join();
  EXPECT_EQ(varText(e, "WB_B"), "long 6");
}

TEST(QaxWbSession, PreferencesReachTheSink) {
  JIX_TEST_IN_OWN_PROCESS();
  JNIEnv *e = env();
  Session s(e, {});
  jclass sc = qaxtest::cls(e, "java/lang/String");
  jobject sink = qaxtest::make(e, "com/quenra/jixdt/core/qax/Lines", "([Ljava/lang/String;)V",
                               e->NewObjectArray(0, sc, nullptr));
  QAX_JNI(GetPreferences)(e, nullptr, sink);
  jclass lc = e->GetObjectClass(sink);
  const jint n = e->CallIntMethod(sink, e->GetMethodID(lc, "getNumPrefs", "()I"));
  EXPECT_EQ(n, 29);
  const std::string first = qaxtest::str(
      e, static_cast<jstring>(e->CallObjectMethod(sink, e->GetMethodID(lc, "getPref", "(I)Ljava/lang/String;"), 0)));
  EXPECT_EQ(first.rfind("JIX_PATH ", 0), 0u) << first;
}

}  // namespace
