// The checked JNI layer against a real virtual machine made in the test
// process. JNI calls are watched by swapping the thread's function table for
// a copy whose entries count and pass on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "jb_jni.hpp"
#include "jb_log.hpp"
#include "jb_tempdir.hpp"
#include "jb_testvm.hpp"
#include "support/own_process.hpp"

namespace {

// ---- a watched function table --------------------------------------------

struct Watch {
  const JNINativeInterface_ *real = nullptr;
  JNINativeInterface_ table{};
  int calls = 0;  // every watched call
  int exceptionChecks = 0;
  std::vector<jobject> made;         // local references returned by NewStringUTF
  std::vector<jobject> deleted;      // DeleteLocalRef arguments
  std::vector<std::string> strings;  // NewStringUTF texts
};
Watch *g_watch = nullptr;

jstring JNICALL watchNewStringUTF(JNIEnv *env, const char *text) {
  ++g_watch->calls;
  g_watch->strings.emplace_back(text);
  jstring s = g_watch->real->NewStringUTF(env, text);
  g_watch->made.push_back(s);
  return s;
}
void JNICALL watchDeleteLocalRef(JNIEnv *env, jobject ref) {
  ++g_watch->calls;
  g_watch->deleted.push_back(ref);
  g_watch->real->DeleteLocalRef(env, ref);
}
jboolean JNICALL watchExceptionCheck(JNIEnv *env) {
  ++g_watch->calls;
  ++g_watch->exceptionChecks;
  return g_watch->real->ExceptionCheck(env);
}
void JNICALL watchExceptionClear(JNIEnv *env) {
  ++g_watch->calls;
  g_watch->real->ExceptionClear(env);
}

// Installs the watched table on the thread's environment for its lifetime.
class Watched {
 public:
  explicit Watched(JNIEnv *env) : m_env(env) {
    m_watch.real = env->functions;
    m_watch.table = *env->functions;
    m_watch.table.NewStringUTF = watchNewStringUTF;
    m_watch.table.DeleteLocalRef = watchDeleteLocalRef;
    m_watch.table.ExceptionCheck = watchExceptionCheck;
    m_watch.table.ExceptionClear = watchExceptionClear;
    g_watch = &m_watch;
    env->functions = &m_watch.table;
  }
  ~Watched() {
    m_env->functions = m_watch.real;
    g_watch = nullptr;
  }
  Watch &operator*() { return m_watch; }
  Watch *operator->() { return &m_watch; }

 private:
  JNIEnv *m_env;
  Watch m_watch;
};

// ---- a handler that keeps what it was told ---------------------------------

class RecordingHandler : public cJBExceptionHandler {
 public:
  void handleJavaException(_jthrowable *throwable) override {
    ++count;
    JNIEnv *env = jbtest::env();
    jclass c = env->GetObjectClass(throwable);
    jmethodID getName = env->GetMethodID(env->FindClass("java/lang/Class"), "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(c, getName));
    const char *chars = env->GetStringUTFChars(name, nullptr);
    className = chars;
    env->ReleaseStringUTFChars(name, chars);
  }
  int count = 0;
  std::string className;
};

class JbJni : public jbtest::JniTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(JniTest::SetUp());
    cJBJNI::registerExceptionHandler(&handler);
    jmethodID ctor = env->GetMethodID(sample, "<init>", "()V");
    object = env->NewObject(sample, ctor);
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override {
    cJBJNI::registerExceptionHandler(nullptr);
    env->ExceptionClear();
    env->DeleteLocalRef(object);
    env->DeleteLocalRef(sample);
  }
  jmethodID method(const char *name, const char *sig) { return env->GetMethodID(sample, name, sig); }
  jmethodID staticMethod(const char *name, const char *sig) { return env->GetStaticMethodID(sample, name, sig); }

  jobject object = nullptr;
  RecordingHandler handler;
};

template <class E> std::string raisedText(const std::function<void()> &f) {
  try {
    f();
  } catch (const E &e) {
    return e.getErrorMessage() ? e.getErrorMessage() : "<null>";
  } catch (const cJBExcept &e) {
    return std::string("wrong kind: ") + e.getExceptionType();
  }
  return "nothing raised";
}

// ---- texts into Java's form ---------------------------------------------------

// UTF-8 to the UTF-16 units of a Java string: characters of every length,
// the pair of one outside the Basic Multilingual Plane, Java's own modified
// forms kept, and each malformed piece one U+FFFD (the longest start of a
// sequence that is cut short, or a byte that starts none).
TEST(JbUtf16, Utf8BecomesJavasUnits) {
  const struct {
    const char *what, *text;
    std::u16string units;
  } cases[] = {
      {"ascii", "abc", u"abc"},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      {"four bytes", "a\xF0\x9F\x98\x80\x62", {0x61, 0xD83D, 0xDE00, 0x62}},
      {"the last character", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"beyond the last", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"overlong", "\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"cut at the end", "\xF0\x9F\x98", {0xFFFD}},
      {"cut inside", "\xF0\x9Fx", {0xFFFD, 0x78}},
      {"lone continuation", "\x80", {0xFFFD}},
      {"no lead byte", "\xC0\xAF\xFF", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"a pair written as six bytes", "\xED\xA0\xBD\xED\xB8\x80", {0xD83D, 0xDE00}},
      {"Java's NUL", "a\xC0\x80\x62", {0x61, 0, 0x62}},
      {"empty", "", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(jbUtf16FromUtf8(c.text), c.units);
  }
}

// ---- refusals that must not reach the virtual machine ----------------------

TEST(JbJniRefusals, NullTargetAndMissingEnvironmentMakeNoJNICall) {
  JIX_TEST_IN_OWN_PROCESS();
  // An environment whose every entry is empty: any JNI call would crash.
  JNINativeInterface_ empty{};
  JNIEnv_ dead{};
  dead.functions = &empty;
  JNIEnv *none = &dead;
  jmethodID mid = nullptr;
  struct Case {
    const char *name;
    std::function<void()> call;
  } cases[] = {
      {"CallIntMethodA", [&] { cJBJNI::CallIntMethodA(none, nullptr, mid, "h", nullptr); }},
      {"CallStaticObjectMethodA",
       [&] { cJBJNI::CallStaticObjectMethodA(none, nullptr, mid, cJBJNI::LOCAL_REF, "h", nullptr); }},
      {"CallVoidMethodA", [&] { cJBJNI::CallVoidMethodA(none, nullptr, mid, "h", nullptr); }},
      {"CallStaticVoidMethodA", [&] { cJBJNI::CallStaticVoidMethodA(none, nullptr, mid, "h", nullptr); }},
      {"CallObjectMethodA",
       [&] { cJBJNI::CallObjectMethodA(none, nullptr, mid, cJBJNI::GLOBAL_REF, "h", nullptr); }},
      {"CallStaticDoubleMethodA", [&] { cJBJNI::CallStaticDoubleMethodA(none, nullptr, mid, "h", nullptr); }},
      {"CallBooleanMethodV", [&] { cJBJNI::CallBooleanMethod(none, nullptr, mid, "h"); }},
      {"CallStaticLongMethodV", [&] { cJBJNI::CallStaticLongMethod(none, nullptr, mid, "h"); }},
      {"GetObjectClass", [&] { cJBJNI::GetObjectClass(none, nullptr, cJBJNI::LOCAL_REF, "h"); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raisedText<cJBExceptJNIFailure>(c.call), c.name);
  }
  // null in, null out, nothing called
  EXPECT_EQ(cJBJNI::NewStringUTF(none, nullptr, cJBJNI::GLOBAL_REF), nullptr);
  EXPECT_EQ(cJBJNI::NewString(none, nullptr, 3, cJBJNI::LOCAL_REF), nullptr);
  EXPECT_EQ(cJBJNI::NewGlobalRef(none, nullptr, "h"), nullptr);
  EXPECT_EQ(cJBJNI::GetStringUTFChars(none, nullptr, nullptr, "h"), nullptr);
  cJBJNI::ReleaseStringUTFChars(none, nullptr, nullptr, "h");
  cJBJNI::DeleteGlobalRef(none, nullptr, "h");
  jobject var = nullptr;
  cJBJNI::deleteGlobalReference(none, &var, "h");
  EXPECT_EQ(var, nullptr);

  // no environment given and none stored: a log line, and the refusal
  const jbtest::TempDir dir("jb_jni_log");
  ASSERT_TRUE(dir.ok());
  std::string logPath = dir.path() + "/jb_log.txt";
  cJBLog *log = cJBLog::open(logPath.c_str(), 2);
  ASSERT_NE(log, nullptr);
  log->setEnabled(true);
  cJBJNI::init(nullptr);
  EXPECT_EQ(raisedText<cJBExceptJNIFailure>([] { cJBJNI::GetVersion(nullptr); }), "GetVersion");
  EXPECT_EQ(raisedText<cJBExceptJNIFailure>(
                [] { cJBJNI::FindClass(nullptr, "java/lang/String", cJBJNI::LOCAL_REF, "h"); }),
            "FindClass");
  // the variadic form names its hint
  EXPECT_EQ(raisedText<cJBExceptJNIFailure>([] { cJBJNI::CallIntMethod(nullptr, nullptr, nullptr, "my hint"); }),
            "my hint");
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("GetVersion Error: env=(nil)\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("my hint Error: env=(nil)\n"), std::string::npos);
}

TEST_F(JbJni, DefaultEnvironmentUntilCleanup) {
  EXPECT_GE(cJBJNI::GetVersion(nullptr), JNI_VERSION_1_2);
  cJBJNI::cleanup();
  EXPECT_EQ(cJBJNI::m_hJNI, nullptr);
  EXPECT_EQ(raisedText<cJBExceptJNIFailure>([] { cJBJNI::GetVersion(nullptr); }), "GetVersion");
  cJBJNI::init(env);
}

// ---- Java exceptions -------------------------------------------------------

TEST_F(JbJni, ThrowingJavaMethodRaisesAfterTellingHandler) {
  struct Case {
    const char *name;
    const char *javaClass;
    std::function<void()> call;
  } cases[] = {
      {"CallVoidMethodA", "java.lang.IllegalStateException",
       [&] { cJBJNI::CallVoidMethodA(nullptr, object, method("fail", "()V"), "h", nullptr); }},
      {"CallStaticVoidMethodA", "java.lang.IllegalArgumentException",
       [&] { cJBJNI::CallStaticVoidMethodA(nullptr, sample, staticMethod("staticFail", "()V"), "h", nullptr); }},
      {"SetIntArrayRegion", "java.lang.ArrayIndexOutOfBoundsException",
       [&] {
         jintArray a = env->NewIntArray(3);
         jint src[4] = {1, 2, 3, 4};
         cJBJNI::SetIntArrayRegion(nullptr, a, 1, 4, src, "h");
       }},
      {"GetObjectArrayElement", "java.lang.ArrayIndexOutOfBoundsException",
       [&] {
         jobjectArray a = env->NewObjectArray(1, sample, nullptr);
         cJBJNI::GetObjectArrayElement(nullptr, a, 5, cJBJNI::LOCAL_REF, "h");
       }},
      {"FindClass", "java.lang.NoClassDefFoundError",
       [&] { cJBJNI::FindClass(nullptr, "no.such.Klass", cJBJNI::LOCAL_REF, "h"); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    handler.count = 0;
    EXPECT_EQ(raisedText<cJBExceptJavaException>(c.call), c.name);
    EXPECT_EQ(handler.count, 1);
    EXPECT_EQ(handler.className, c.javaClass);
    EXPECT_FALSE(env->ExceptionCheck());
  }
}

TEST_F(JbJni, MissingMemberIsFailureWithoutHandler) {
  struct Case {
    std::string text;
    std::function<void()> call;
  } cases[] = {
      {"getMethodID", [&] { cJBJNI::GetMethodID(nullptr, sample, "noSuch", "()V"); }},
      {"getMethodID", [&] { cJBJNI::GetStaticMethodID(nullptr, sample, "twice", "(I)I"); }},  // not static
      {"getFieldID objectID=s NULL", [&] { cJBJNI::GetFieldID(nullptr, sample, "noSuch", "I"); }},
      {"getFieldID objectID=s NULL", [&] { cJBJNI::GetStaticFieldID(nullptr, sample, "i", "I"); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    handler.count = 0;
    EXPECT_EQ(raisedText<cJBExceptJNIFailure>(c.call), c.text);
    EXPECT_EQ(handler.count, 0);
    EXPECT_FALSE(env->ExceptionCheck());
  }
  EXPECT_NE(cJBJNI::GetMethodID(nullptr, sample, "twice", "(I)I"), nullptr);
  EXPECT_NE(cJBJNI::GetStaticFieldID(nullptr, sample, "staticInt", "I"), nullptr);
}

TEST_F(JbJni, SuspendedCheckingLeavesExceptionPending) {
  cJBJNI::suspendExceptionChecking();
  {
    Watched w(env);
    cJBJNI::CallVoidMethodA(nullptr, object, method("fail", "()V"), "h", nullptr);
    EXPECT_EQ(w->exceptionChecks, 0);  // no JNI call besides its own
  }
  EXPECT_TRUE(env->ExceptionCheck());
  EXPECT_EQ(handler.count, 0);
  cJBJNI::resumeExceptionChecking();
  // the next checked member finds it and clears it
  EXPECT_EQ(raisedText<cJBExceptJavaException>([] { cJBJNI::GetVersion(nullptr); }), "GetVersion");
  EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JbJni, ThrowLeavesExceptionPending) {
  jclass ise = env->FindClass("java/lang/IllegalStateException");
  jthrowable t = static_cast<jthrowable>(env->NewObject(ise, env->GetMethodID(ise, "<init>", "()V")));
  cJBJNI::Throw(nullptr, t);
  EXPECT_TRUE(env->ExceptionCheck());
  env->ExceptionClear();
}

// ---- classes and references -------------------------------------------------

TEST_F(JbJni, FindClassDottedAndSlashedAreTheSame) {
  jclass a = cJBJNI::FindClass(nullptr, "java.lang.String", cJBJNI::LOCAL_REF, "h");
  jclass b = cJBJNI::FindClass(nullptr, "java/lang/String", cJBJNI::GLOBAL_REF, "h");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(env->IsSameObject(a, b));
  EXPECT_EQ(env->GetObjectRefType(b), JNIGlobalRefType);
  jclass nested = cJBJNI::FindClass(nullptr, "jbtest.Sample$Inner", cJBJNI::LOCAL_REF, "h");
  EXPECT_NE(nested, nullptr);
  env->DeleteGlobalRef(b);
}

TEST_F(JbJni, FindClassOnHostMachinePassesNameAsGiven) {
  cJBJNI::setIsUsingExistingJVM(1);
  jclass viaHost;
  {
    Watched w(env);
    viaHost = cJBJNI::FindClass(nullptr, "jbtest.Sample", cJBJNI::LOCAL_REF, "h");
    ASSERT_EQ(w->strings.size(), 1u);
    EXPECT_EQ(w->strings[0], "jbtest.Sample");  // dots left as they are
  }
  EXPECT_TRUE(env->IsSameObject(viaHost, sample));
  EXPECT_EQ(raisedText<cJBExceptJavaException>(
                [] { cJBJNI::FindClass(nullptr, "jbtest/NoSuch", cJBJNI::LOCAL_REF, "h"); }),
            "FindClass");
  EXPECT_EQ(handler.className, "java.lang.ClassNotFoundException");
  cJBJNI::setIsUsingExistingJVM(0);
}

TEST_F(JbJni, KindsOfReturnedReferences) {
  struct Case {
    int kind;
    jobjectRefType type;
    bool localDeleted;
  } cases[] = {
      {cJBJNI::LOCAL_REF, JNILocalRefType, false},          {cJBJNI::GLOBAL_REF, JNIGlobalRefType, true},
      {cJBJNI::WEAKGLOBAL_REF, JNIWeakGlobalRefType, true}, {0, JNILocalRefType, false},
      {cJBJNI::STRING_REF, JNILocalRefType, false},         {cJBJNI::CLIENT_REF, JNILocalRefType, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    Watched w(env);
    jstring s = cJBJNI::NewStringUTF(nullptr, "kind", c.kind);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(w->made.size(), 1u);
    EXPECT_EQ(env->GetObjectRefType(s), c.type);
    bool deleted = !w->deleted.empty() && w->deleted.back() == w->made[0];
    EXPECT_EQ(deleted, c.localDeleted);
    if (!c.localDeleted) {
      EXPECT_EQ(s, w->made[0]);  // the JVM's own reference
    }
    if (c.type == JNIGlobalRefType) env->DeleteGlobalRef(s);
    if (c.type == JNIWeakGlobalRefType) env->DeleteWeakGlobalRef(s);
  }
}

TEST_F(JbJni, GlobalReferenceVariables) {
  jobject var = nullptr;
  cJBJNI::setGlobalReference(nullptr, &var, object, "h");
  ASSERT_NE(var, nullptr);
  jobject first = var;
  cJBJNI::setGlobalReference(nullptr, &var, object, "h");  // replaced, the first not deleted
  EXPECT_NE(var, first);
  EXPECT_EQ(env->GetObjectRefType(first), JNIGlobalRefType);
  cJBJNI::deleteGlobalReference(nullptr, &var, "h");
  EXPECT_EQ(var, nullptr);
  cJBJNI::deleteGlobalReference(nullptr, &first, "h");
  jobject none = object;
  cJBJNI::setGlobalReference(nullptr, &none, nullptr, "h");
  EXPECT_EQ(none, nullptr);

  jweak weak = cJBJNI::copyReferenceToWeakReference(nullptr, object, "h");
  EXPECT_EQ(env->GetObjectRefType(weak), JNIWeakGlobalRefType);
  EXPECT_EQ(env->GetObjectRefType(object), JNILocalRefType);  // left alone
  cJBJNI::deleteWeakGlobalReference(nullptr, &weak, "h");
  EXPECT_EQ(weak, nullptr);

  jclass typed = nullptr;
  cJBJNI::setGlobalReference(nullptr, &typed, sample, "h");
  EXPECT_EQ(env->GetObjectRefType(typed), JNIGlobalRefType);
  cJBJNI::deleteGlobalReference(nullptr, &typed, "h");
  EXPECT_EQ(typed, nullptr);
}

TEST_F(JbJni, InstanceTests) {
  jclass cls = cJBJNI::IsInstanceOf(nullptr, object, "jbtest.Base");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(env->GetObjectRefType(cls), JNILocalRefType);
  EXPECT_EQ(cJBJNI::IsInstanceOf(nullptr, object, "java/lang/String"), nullptr);
  EXPECT_TRUE(cJBJNI::IsInstanceOf(nullptr, object, sample));
}

// ---- calls, fields, arrays --------------------------------------------------

TEST_F(JbJni, CallsFieldsAndStrings) {
  jvalue arg;
  arg.i = 21;
  EXPECT_EQ(cJBJNI::CallIntMethodA(nullptr, object, method("twice", "(I)I"), "h", &arg), 42);
  EXPECT_EQ(cJBJNI::CallIntMethod(nullptr, object, method("twice", "(I)I"), "h", 5), 10);
  EXPECT_EQ(cJBJNI::CallStaticIntMethod(nullptr, sample, staticMethod("add", "(II)I"), "h", 2, 3), 5);
  EXPECT_EQ(cJBJNI::CallObjectMethodA(nullptr, object, method("nothing", "()Ljava/lang/String;"), cJBJNI::GLOBAL_REF,
                                      "h", nullptr),
            nullptr);
  EXPECT_EQ(handler.count, 0);

  jfieldID fd = cJBJNI::GetFieldID(nullptr, sample, "d", "D");
  cJBJNI::SetDoubleField(nullptr, object, fd, 1.5);
  EXPECT_EQ(cJBJNI::GetDoubleField(nullptr, object, fd), 1.5);
  jfieldID fs = cJBJNI::GetStaticFieldID(nullptr, sample, "staticInt", "I");
  EXPECT_EQ(cJBJNI::GetStaticIntField(nullptr, sample, fs), 42);

  auto str = static_cast<jstring>(cJBJNI::GetObjectField(
      nullptr, object, cJBJNI::GetFieldID(nullptr, sample, "str", "Ljava/lang/String;"), cJBJNI::LOCAL_REF, "h"));
  const char *chars = cJBJNI::GetStringUTFChars(nullptr, str, nullptr, "h");
  EXPECT_STREQ(chars, "text");
  cJBJNI::ReleaseStringUTFChars(nullptr, str, chars, "h");
  const jchar wide[] = {'h', 'i'};
  jstring w = cJBJNI::NewString(nullptr, wide, 2, cJBJNI::LOCAL_REF);
  EXPECT_EQ(env->GetStringLength(w), 2);
}

TEST_F(JbJni, ArrayRegions) {
  jintArray a = cJBJNI::NewIntArray(nullptr, 3, cJBJNI::LOCAL_REF, "h");
  jint src[3] = {7, 8, 9};
  cJBJNI::SetIntArrayRegion(nullptr, a, 0, 3, src, "h");
  jint dest[3] = {77, 77, 77};
  cJBJNI::GetIntArrayRegion(nullptr, a, 0, 0, dest);
  EXPECT_EQ(dest[0], 0);  // zeroed first, count 0 reads nothing
  EXPECT_EQ(dest[1], 77);
  jint all[3] = {};
  cJBJNI::GetIntArray(nullptr, a, all);
  EXPECT_EQ(all[2], 9);
  EXPECT_EQ(cJBJNI::GetArrayLength(nullptr, a), 3);
  jint *e = cJBJNI::GetIntArrayElements(nullptr, a, "h");
  e[1] = 80;
  cJBJNI::ReleaseIntArrayElements(nullptr, a, e, "h");
  cJBJNI::GetIntArrayRegion(nullptr, a, 1, 1, dest);
  EXPECT_EQ(dest[0], 80);
  EXPECT_EQ(raisedText<cJBExceptJavaException>([&] { cJBJNI::GetIntArrayRegion(nullptr, a, 2, 5, dest); }),
            "GetIntArrayRegion");
}

// ---- shared state -----------------------------------------------------------

int g_allocs = 0;
int g_frees = 0;
char *countingAlloc(int n) {
  ++g_allocs;
  return static_cast<char *>(std::calloc(static_cast<size_t>(n) + 1, 1));
}
void countingFree(char *p) {
  ++g_frees;
  std::free(p);
}

TEST(JbJniState, AllocatorPairAndTypeNames) {
  char *plain = cJBJNI::allocateMemory(8);
  ASSERT_NE(plain, nullptr);
  cJBJNI::freeMemory(plain);
  cJBJNI::freeMemory(nullptr);
  cJBJNI::registerAllocateMemoryCB(countingAlloc);
  cJBJNI::registerFreeMemoryCB(countingFree);
  cJBJNI::registerAllocateMemoryCB(nullptr);  // keeps the one before
  cJBJNI::registerFreeMemoryCB(nullptr);
  char *p = cJBJNI::allocateMemory(4);
  cJBJNI::freeMemory(p);
  cJBJNI::freeMemory(nullptr);  // handed on too
  EXPECT_EQ(g_allocs, 1);
  EXPECT_EQ(g_frees, 2);

  const char *names[] = {"*** unknown", "local",  "global", "weakGlobal", "string",
                         "array",       "memory", "client", "*** unknown"};
  for (int k = 0; k <= 8; ++k) EXPECT_STREQ(cJBJNI::getTypeName(k), names[k]) << k;
  EXPECT_STREQ(cJBJNI::getTypeName(-1), "*** unknown");

  char out[32];
  cJBJNI::createFullyQualifiedClassname("java.lang.String", out);
  EXPECT_STREQ(out, "java/lang/String");
  testing::internal::CaptureStdout();
  cJBJNI::showHangingReferences();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "showHangingRefs\n");
}

}  // namespace
