// Proxies of Java classes and objects against a running machine.
#include "jb_proxy.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "jb_jni.hpp"
#include "jb_vm_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using JbProxy = jbobj::VMTest;

// Target.calls, read straight through JNI (counts every Java call made).
int javaCalls(JNIEnv *env) {
  // Plain JNI is used so that the proxies being tested play no part in counting their own calls.
  // The local class reference is released on each call; a field ID is not a reference and needs no
  // release.
  jclass cls = env->FindClass("jbproxy/Target");
  jfieldID f = env->GetStaticFieldID(cls, "calls", "I");
  int n = env->GetStaticIntField(cls, f);
  env->DeleteLocalRef(cls);
  return n;
}

// Returns the message of a JNI failure as a copy, since the exception object ends with the
// handler. A null message becomes "", and "<no failure>" marks a function that returned normally.
// Exceptions of other types pass through and fail the test.
std::string failureText(const std::function<void()> &fn) {
  try {
    fn();
  } catch (const cJBExceptJNIFailure &e) {
    return e.getErrorMessage() ? e.getErrorMessage() : "";
  }
  return "<no failure>";
}

// The proxy is owned by the caller from here on. The value goes to the constructor (I)V and is the
// factor used by scaled(): makeTarget(9) turns 2 into 18.
std::unique_ptr<cJBProxyObject> makeTarget(int value) {
  jvalue arg{};
  arg.i = value;
  return std::unique_ptr<cJBProxyObject>(createJavaObject("jbproxy.Target", "(I)V", 1, &arg));
}

TEST(JbProxyNoMachine, CreationGivesNull) {
  // no manager started in this process
  JIX_TEST_IN_OWN_PROCESS();
  // Uses plain TEST, not the machine fixture. If a manager exists all the same, the case proves
  // nothing and is skipped.
  if (cJBJVMManager::instance()) GTEST_SKIP() << "a machine runs in this process";
  EXPECT_EQ(createJavaStatic("java.lang.Math"), nullptr);
  EXPECT_EQ(createJavaObject("java.lang.Object", "()V", 0, nullptr), nullptr);
  EXPECT_EQ(importJavaObject("java.lang.Object", nullptr), nullptr);
}

TEST_F(JbProxy, ClassProxyCallsStaticsAndRefusesInstanceMembers) {
  // Names with slashes and with dots are both accepted, as other cases here use "jbproxy.Target".
  std::unique_ptr<cJBProxyClass> cls(createJavaStatic("jbproxy/Target"));
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->className(), "jbproxy/Target");
  jvalue args[2];
  args[0].i = 2;
  args[1].i = 40;
  jvalue r{};
  EXPECT_EQ(cls->CallMethod("plus", "(II)I", 2, args, &r), 0);
  EXPECT_EQ(r.i, 42);

  // The counter is compared around the refused call. Since it does not move, the instance method
  // was rejected before Java was entered, and not by an exception from Java.
  int before = javaCalls(env);
  EXPECT_EQ(failureText([&] { cls->CallMethod("scaled", "(I)I", 1, args, &r); }),
            "Attempt to call dynamic member of a static object");
  EXPECT_EQ(javaCalls(env), before);

  // static field through the class, written and read back
  jvalue v{};
  v.l = env->NewStringUTF("changed");
  // The field keeps its own reference to the string, so the local one can be deleted directly
  // afterwards.
  cls->SetProperty("shared", "Ljava/lang/String;", v);
  env->DeleteLocalRef(v.l);
  jvalue got{};
  // An object result is a global reference that belongs to the caller, so it is deleted at the end
  // of the test.
  cls->GetProperty("shared", "Ljava/lang/String;", &got);
  ASSERT_NE(got.l, nullptr);
  const char *text = env->GetStringUTFChars(static_cast<jstring>(got.l), nullptr);
  EXPECT_STREQ(text, "changed");
  env->ReleaseStringUTFChars(static_cast<jstring>(got.l), text);
  env->DeleteGlobalRef(got.l);
}

TEST_F(JbProxy, ObjectProxyCallsInstanceAndStaticMethods) {
  auto obj = makeTarget(9);
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(obj->objectID(), nullptr);
  jvalue arg{};
  arg.i = 2;
  jvalue r{};
  // The object holds 9, so scaled(2) gives 9 * 2 = 18.
  EXPECT_EQ(obj->CallMethod("scaled", "(I)I", 1, &arg, &r), 0);
  EXPECT_EQ(r.i, 18);
  // the declared name is called when the case differs
  r.i = 0;
  EXPECT_EQ(obj->CallMethod("SCALED", "(I)I", 1, &arg, &r), 0);
  EXPECT_EQ(r.i, 18);
  // a static method of the object's class
  jvalue two[2];
  two[0].i = 5;
  two[1].i = 6;
  EXPECT_EQ(obj->CallMethod("plus", "(II)I", 2, two, &r), 0);
  EXPECT_EQ(r.i, 11);
  // a void method through callVoidMethod changes the object
  obj->callVoidMethod("bump");
  EXPECT_EQ(obj->CallMethod("scaled", "(I)I", 1, &arg, &r), 0);
  EXPECT_EQ(r.i, 20);
}

TEST_F(JbProxy, UnmatchedNamesGiveMinusOneWithoutJavaCall) {
  auto obj = makeTarget(1);
  ASSERT_NE(obj, nullptr);
  std::unique_ptr<cJBProxyClass> cls(createJavaStatic("jbproxy.Target"));
  ASSERT_NE(cls, nullptr);
  // The signatures hold the argument part alone, without a return type.
  struct Case {
    const char *name;
    const char *sig;
  } cases[] = {{"noSuchMethod", "()"}, {"twin", "()"}, {"Twin", "()"}};
  // The loop makes six attempts, three names on both kinds of proxy, and none of them may raise
  // the counter.
  int before = javaCalls(env);
  for (const Case &c : cases) {
    jvalue r{};
    EXPECT_EQ(obj->CallMethod(c.name, c.sig, 0, nullptr, &r), -1) << c.name;
    EXPECT_EQ(cls->CallMethod(c.name, c.sig, 0, nullptr, &r), -1) << c.name;
  }
  EXPECT_EQ(javaCalls(env), before);
}

TEST_F(JbProxy, ImportedNullObjectAnswersMinusOne) {
  // Importing null still gives a proxy, not a null pointer, so callers must look at objectID() to
  // learn whether an object is behind it.
  std::unique_ptr<cJBProxyObject> obj(importJavaObject("jbproxy.Target", nullptr));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->objectID(), nullptr);
  jvalue r{};
  // plus() is static and could run without an object, yet the proxy answers -1. No arguments are
  // passed for the two the signature names, so the refusal has to come before they are read.
  EXPECT_EQ(obj->CallMethod("plus", "(II)", 0, nullptr, &r), -1);
}

TEST_F(JbProxy, ImportedObjectIsOwnedAndUsable) {
  jclass cls = env->FindClass("jbproxy/Target");
  jmethodID ctor = env->GetMethodID(cls, "<init>", "(I)V");
  jobject local = env->NewObject(cls, ctor, 4);
  // The proxy takes over this global reference, so the test does not delete it. The local
  // references can go at once, because the global one keeps the object alive.
  jobject global = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  env->DeleteLocalRef(cls);
  std::unique_ptr<cJBProxyObject> obj(importJavaObject("jbproxy/Target", global));
  ASSERT_NE(obj, nullptr);
  // The same reference is kept, not a new one made from it.
  EXPECT_EQ(obj->objectID(), global);
  jvalue arg{};
  arg.i = 3;
  jvalue r{};
  // Built with 4, so scaled(3) gives 12.
  EXPECT_EQ(obj->CallMethod("scaled", "(I)I", 1, &arg, &r), 0);
  EXPECT_EQ(r.i, 12);
}

TEST_F(JbProxy, ObjectFieldsInstanceAndStatic) {
  auto obj = makeTarget(3);
  ASSERT_NE(obj, nullptr);
  jvalue v{};
  v.i = 77;
  // Replaces the 3 from the constructor, so reading 77 back proves that the write reached the
  // object.
  obj->SetProperty("value", "I", v);
  jvalue got{};
  obj->GetProperty("value", "I", &got);
  EXPECT_EQ(got.i, 77);
  // a static field reached through the object
  obj->GetProperty("shared", "Ljava/lang/String;", &got);
  EXPECT_NE(got.l, nullptr);
  if (got.l) env->DeleteGlobalRef(got.l);
  // a field that does not exist with that type
  EXPECT_NE(failureText([&] {
              obj->GetProperty("value", "Ljava/lang/String;", &got);
            }).find("cJBProxyObject::GetProperty() bad method Type="),
            std::string::npos);
  EXPECT_NE(failureText([&] {
              obj->SetProperty("nothing", "I", v);
            }).find("cJBProxyObject::SetProperty() bad method Type="),
            std::string::npos);
}

TEST_F(JbProxy, QueryFieldWritesNameAndBoundsCopies) {
  std::unique_ptr<cJBProxyClass> cls(createJavaStatic("jbproxy.Target"));
  ASSERT_NE(cls, nullptr);
  // A null type accepts a field of any type. In the expected texts "#" means that the buffer was
  // left untouched. With sizes 5 and 3, "Ljava/lang/String;" is cut to "Ljav" and "label" to "la",
  // as one byte of each goes to the terminating zero.
  struct Case {
    const char *name;
    const char *type;
    size_t typeSize, nameSize;
    int result;
    const char *typeOut, *nameOut;
  } cases[] = {
      {"VALUE", "I", 256, 256, 1, "I", "value"},
      {"value", "Ljava/lang/String;", 256, 256, 0, "#", "value"},  // wrong type: name still written
      {"label", nullptr, 256, 256, 1, "Ljava/lang/String;", "label"},
      {"label", nullptr, 5, 3, 1, "Ljav", "la"},  // cut to the buffers
      {"missing", "I", 256, 256, 0, "#", "#"},    // nothing written
  };
  for (const Case &c : cases) {
    // a canary just past each bound (the buffers are larger than the sizes given)
    char type[300], name[300];
    std::memset(type, 0, sizeof type);
    std::memset(name, 0, sizeof name);
    // The mark shows later whether anything was written: the rest of the buffer is zero, so an
    // untouched one reads as "#".
    type[0] = '#';
    name[0] = '#';
    // The largest size is 256 and the buffers hold 300, so the canary is inside the array. It
    // would be overwritten if the terminating zero were put one position too far.
    type[c.typeSize] = '!';
    name[c.nameSize] = '!';
    EXPECT_EQ(cls->queryField(c.name, c.type, type, c.typeSize, name, c.nameSize), c.result) << c.name;
    EXPECT_STREQ(type, c.typeOut) << c.name;
    EXPECT_STREQ(name, c.nameOut) << c.name;
    EXPECT_EQ(type[c.typeSize], '!') << c.name;
    EXPECT_EQ(name[c.nameSize], '!') << c.name;
  }
  // null buffers are allowed
  EXPECT_EQ(cls->queryField("value", "I", nullptr, 0, nullptr, 0), 1);
}

TEST_F(JbProxy, MembersAndSignatures) {
  std::unique_ptr<cJBProxyClass> cls(createJavaStatic("jbproxy.Target"));
  ASSERT_NE(cls, nullptr);
  EXPECT_NE(cls->doesClassHaveField("value"), 0);
  EXPECT_EQ(cls->doesClassHaveField("nope"), 0);
  EXPECT_NE(cls->doesClassHaveMethod("scaled"), 0);
  EXPECT_EQ(cls->doesClassHaveMethod("nope"), 0);
  // The argument part "(I)" is completed with the return type to "(I)I". The text belongs to the
  // caller and is released with freeMemory().
  char *sig = cls->getMethodSignature("scaled", "(I)");
  ASSERT_NE(sig, nullptr);
  EXPECT_STREQ(sig, "(I)I");
  cJBJNI::freeMemory(sig);
  char *matched = nullptr;
  // The result tells the kind of method: 2 for a static one, 1 for an instance method and 0 for no
  // match. The declared spelling, here "plus" for "PLUS", is returned as a separate text.
  EXPECT_EQ(cls->resolveMethod("PLUS", "(II)", &matched), 2);
  ASSERT_NE(matched, nullptr);
  EXPECT_STREQ(matched, "plus");
  cJBJNI::freeMemory(matched);
  EXPECT_EQ(cls->resolveMethod("scaled", "(I)", &matched), 1);
  // Has to be freed before the next call, which overwrites the pointer. After a result of 0 it is
  // null, so there is nothing to release.
  cJBJNI::freeMemory(matched);
  EXPECT_EQ(cls->resolveMethod("twin", "()", &matched), 0);
  EXPECT_EQ(matched, nullptr);
}

TEST_F(JbProxy, FailedCreationPassesTheFailureOn) {
  // no (D)V constructor, no such class: the bridge exception passes, nothing leaks
  jvalue arg{};
  arg.d = 1.0;
  // Unlike an unresolved method, which gives -1, a failed creation throws, so callers never
  // receive a half-made proxy.
  EXPECT_THROW(createJavaObject("jbproxy.Target", "(D)V", 1, &arg), cJBExcept);
  EXPECT_THROW(createJavaStatic("jbproxy.NoSuchClass"), cJBExcept);
}

}  // namespace
