// JNI utilities against a real virtual machine: class tables, calls and
// fields by signature, Java strings to native text, native registration.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jb_jniutil.hpp"
#include "jb_jvm.hpp"
#include "jb_testvm.hpp"

namespace {

// Each test starts with filled class tables and a fresh sample object, and TearDown clears the
// tables again. env and sample come from the base fixture.
class JbJniUtil : public jbtest::JniTest {
 protected:
  void SetUp() override {
    // The base SetUp has to succeed first because env and sample are used right below. The macro
    // leaves this function on a fatal failure instead of going on without them.
    ASSERT_NO_FATAL_FAILURE(JniTest::SetUp());
    cJBJNIUtil::init(env);
    object = env->NewObject(sample, env->GetMethodID(sample, "<init>", "()V"));
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override { cJBJNIUtil::cleanup(nullptr); }

  jobject object = nullptr;
};

TEST_F(JbJniUtil, InitFillsClassTables) {
  ASSERT_NE(cJBJNIUtil::Class_java_lang_String, nullptr);
  EXPECT_EQ(env->GetObjectRefType(cJBJNIUtil::Class_java_lang_Object), JNIGlobalRefType);
  // The index is the array depth, so entry 2 must be the class named "[[Ljava/lang/String;".
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    std::string name = std::string(static_cast<size_t>(k), '[') + "Ljava/lang/String;";
    jclass expected = env->FindClass(name.c_str());
    // The table entry and the result of FindClass are different references to one class, so they
    // are compared with IsSameObject and not as pointers.
    EXPECT_TRUE(env->IsSameObject(cJBJNIUtil::Class_java_lang_StringArray[k], expected));
    EXPECT_EQ(env->GetObjectRefType(cJBJNIUtil::Class_java_lang_ObjectArray[k]), JNIGlobalRefType);
  }
  cJBJNIUtil::cleanup(nullptr);
  EXPECT_EQ(cJBJNIUtil::Class_java_lang_String, nullptr);
  // The tables are filled again so that TearDown meets the same state as after the other tests.
  cJBJNIUtil::init(env);
}

// FindClass through a table whose FindClass always misses.
TEST_F(JbJniUtil, InitFailureIsFatal) {
  EXPECT_EQ(jbtest::fatalTextWithoutClasses(env, [&] { cJBJNIUtil::init(env); }), "initJNIUtil failure");
  // Few JNI calls are allowed while an exception is pending, so the failure path must not leave
  // one behind.
  EXPECT_FALSE(env->ExceptionCheck());
  // A failed init must not block a later one that has the real FindClass again.
  cJBJNIUtil::init(env);
}

TEST_F(JbJniUtil, StringToNativeText) {
  // The last text has 6 characters in 9 bytes: two for the accented letter and three for the euro
  // sign. For such characters the modified UTF-8 that NewStringUTF reads equals plain UTF-8, so
  // input and output can be compared byte for byte.
  const char *texts[] = {"", "plain", "caf\xc3\xa9 \xe2\x82\xac"};  // UTF-8 is the default charset
  for (const char *t : texts) {
    SCOPED_TRACE(t);
    jstring s = env->NewStringUTF(t);
    char *native = cJBJNIUtil::GetStringNativeChars(nullptr, s);
    // The empty string must also give a buffer, holding just the terminator.
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native, t);
    // The text belongs to the caller, who gives it back through cJBJNI::freeMemory.
    cJBJNI::freeMemory(native);
  }
  EXPECT_THROW(cJBJNIUtil::GetStringNativeChars(nullptr, nullptr), cJBExceptJNIFailure);
}

TEST_F(JbJniUtil, CallsByReturnLetter) {
  jvalue result;
  result.j = 0x1234;
  cJBJNIUtil::callMethod(nullptr, sample, object, "name", "()Ljava/lang/String;", nullptr, &result);
  ASSERT_NE(result.l, nullptr);
  // Object results come back as global references, so the caller must delete them or the object is
  // never collected.
  EXPECT_EQ(env->GetObjectRefType(result.l), JNIGlobalRefType);
  env->DeleteGlobalRef(result.l);

  jvalue arg;
  arg.j = 7;
  cJBJNIUtil::callMethod(nullptr, sample, object, "twice", "(J)J", &arg, &result);
  // The two overloads scale differently, 7 to 21 for long and 1.5 to 6.0 for double, so the result
  // shows that the signature picked the right one.
  EXPECT_EQ(result.j, 21);
  arg.d = 1.5;
  cJBJNIUtil::callMethod(nullptr, sample, object, "twice", "(D)D", &arg, &result);
  EXPECT_EQ(result.d, 6.0);
  jvalue two[2];
  two[0].i = 4;
  two[1].i = 5;
  cJBJNIUtil::callStaticMethod(nullptr, sample, "add", "(II)I", two, &result);
  EXPECT_EQ(result.i, 9);
  // For an array the letter after ')' is '[', and the result arrives in the object member of the
  // union.
  cJBJNIUtil::callMethod(nullptr, sample, object, "grid", "()[[I", nullptr, &result);
  EXPECT_EQ(env->GetArrayLength(static_cast<jarray>(result.l)), 2);
  env->DeleteGlobalRef(result.l);

  // '()V' calls and stores nothing
  result.j = 0x55;
  cJBJNIUtil::callMethod(nullptr, sample, object, "touch", "()V", nullptr, &result);
  EXPECT_EQ(result.j, 0x55);
  cJBJNIUtil::callVoidMethod(nullptr, sample, object, "touch");
  // Counts both calls above, one through callMethod and one through callVoidMethod.
  EXPECT_EQ(env->GetIntField(object, env->GetFieldID(sample, "touched", "I")), 2);

  // failures come from the checked layer
  EXPECT_THROW(cJBJNIUtil::callMethod(nullptr, sample, object, "fail", "()V", nullptr, &result),
               cJBExceptJavaException);
  EXPECT_THROW(cJBJNIUtil::callStaticVoidMethod(nullptr, sample, "staticFail"), cJBExceptJavaException);
  // A failed lookup gives cJBExceptJNIFailure, while a Java method that throws gives
  // cJBExceptJavaException.
  EXPECT_THROW(cJBJNIUtil::callVoidMethod(nullptr, sample, object, "name"), cJBExceptJNIFailure);  // not ()V
  // The Java exception is cleared before the C++ one reaches the caller. Otherwise the GetMethodID
  // below would run with an exception pending.
  EXPECT_FALSE(env->ExceptionCheck());

  jmethodID ctor = env->GetMethodID(sample, "<init>", "(I)V");
  jvalue seven;
  seven.i = 7;
  jobject made = cJBJNIUtil::CreateJavaObject(nullptr, sample, ctor, 99, &seven);
  EXPECT_EQ(env->GetObjectRefType(made), JNIGlobalRefType);
  // The field shows that the argument array reached the constructor.
  EXPECT_EQ(env->GetIntField(made, env->GetFieldID(sample, "i", "I")), 7);
  env->DeleteGlobalRef(made);
}

TEST_F(JbJniUtil, FieldsOfEveryType) {
  // set and check use the union member that belongs to sig. The values show up lost bits: -7 and
  // -300 need their sign, 0x263A needs more than one byte, and 1LL << 40 does not fit in 32 bits.
  struct Case {
    const char *name, *sig;
    std::function<void(jvalue &)> set;
    std::function<bool(const jvalue &)> check;
  } cases[] = {
      {"z", "Z", [](jvalue &v) { v.z = JNI_FALSE; }, [](const jvalue &v) { return v.z == JNI_FALSE; }},
      {"b", "B", [](jvalue &v) { v.b = -7; }, [](const jvalue &v) { return v.b == -7; }},
      {"c", "C", [](jvalue &v) { v.c = 0x263A; }, [](const jvalue &v) { return v.c == 0x263A; }},
      {"s", "S", [](jvalue &v) { v.s = -300; }, [](const jvalue &v) { return v.s == -300; }},
      {"i", "I", [](jvalue &v) { v.i = 123456; }, [](const jvalue &v) { return v.i == 123456; }},
      {"j", "J", [](jvalue &v) { v.j = 1LL << 40; }, [](const jvalue &v) { return v.j == 1LL << 40; }},
      {"f", "F", [](jvalue &v) { v.f = 0.25f; }, [](const jvalue &v) { return v.f == 0.25f; }},
      {"d", "D", [](jvalue &v) { v.d = -2.5; }, [](const jvalue &v) { return v.d == -2.5; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    jvalue v{};
    c.set(v);
    cJBJNIUtil::setField(nullptr, sample, object, c.name, c.sig, v);
    jvalue r;
    // Each byte starts as 0x77, so a getter that stores nothing cannot pass. The boolean case
    // shows why: a zeroed union would already look like JNI_FALSE.
    r.j = 0x7777777777777777LL;
    cJBJNIUtil::getField(nullptr, sample, object, c.name, c.sig, &r);
    EXPECT_TRUE(c.check(r));
  }
  jvalue s;
  s.l = env->NewStringUTF("changed");
  cJBJNIUtil::setField(nullptr, sample, object, "str", "Ljava/lang/String;", s);
  jvalue r;
  cJBJNIUtil::getField(nullptr, sample, object, "str", "Ljava/lang/String;", &r);
  EXPECT_EQ(env->GetObjectRefType(r.l), JNIGlobalRefType);
  const char *chars = env->GetStringUTFChars(static_cast<jstring>(r.l), nullptr);
  EXPECT_STREQ(chars, "changed");
  env->ReleaseStringUTFChars(static_cast<jstring>(r.l), chars);
  env->DeleteGlobalRef(r.l);

  jvalue st;
  st.i = 99;
  cJBJNIUtil::setStaticField(nullptr, sample, "staticInt", "I", st);
  cJBJNIUtil::getStaticField(nullptr, sample, "staticInt", "I", &r);
  EXPECT_EQ(r.i, 99);
  // A static field outlives this test's object, so it is left at 42 for whatever uses the class
  // next.
  st.i = 42;
  cJBJNIUtil::setStaticField(nullptr, sample, "staticInt", "I", st);
  // an inherited field by its own signature
  cJBJNIUtil::getField(nullptr, sample, object, "baseField", "I", &r);
  EXPECT_EQ(r.i, 5);

  // unknown letters change nothing
  r.j = 0x11;
  cJBJNIUtil::getField(nullptr, sample, object, "i", "Q", &r);
  // An empty signature has no letter at all and is treated like an unknown one.
  cJBJNIUtil::getStaticField(nullptr, sample, "staticInt", "", &r);
  EXPECT_EQ(r.j, 0x11);
  cJBJNIUtil::callMethod(nullptr, sample, object, "name", "(", nullptr, &r);  // no ')'
  EXPECT_EQ(r.j, 0x11);
}

// The print routine is a plain function without a context argument, so what it receives is
// gathered in a global.
std::vector<std::string> g_printed;
// Copies the text, so the pointer need not stay valid after the call.
void collect(const char *text) { g_printed.emplace_back(text); }

TEST_F(JbJniUtil, NativePrintThroughOutputTrap) {
  // The native method is bound before the trap is installed, because Java raises
  // UnsatisfiedLinkError when an unbound native method is called.
  cJBJNIUtil::registerNativeFunction(nullptr, "com/quenra/javab/outputTrap", "nativePrint", "(Ljava/lang/String;)V",
                                     reinterpret_cast<void *>(&nativePrint));
  setNativePrintRoutine(collect);
  jclass trap = env->FindClass("com/quenra/javab/outputTrap");
  env->CallStaticVoidMethod(trap, env->GetStaticMethodID(trap, "install", "()V"));
  jstring hello = env->NewStringUTF("hello from Java");
  env->CallStaticVoidMethod(sample, env->GetStaticMethodID(sample, "say", "(Ljava/lang/String;)V"), hello);
  ASSERT_FALSE(env->ExceptionCheck());
  // The trap goes first and the routine after it, so no Java output is trapped once the routine is
  // gone.
  env->CallStaticVoidMethod(trap, env->GetStaticMethodID(trap, "uninstall", "()V"));
  setNativePrintRoutine(nullptr);
  // The line and its newline arrive together in a single call.
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "hello from Java\n");
}

}  // namespace
