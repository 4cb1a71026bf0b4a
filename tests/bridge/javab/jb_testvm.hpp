// A Java virtual machine for the bridge's tests, made once per test process
// from the pinned JDK, with the bridge's jar and the test classes on its class
// path. "-Xrs" keeps the process's signal handlers.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "jb_jni.hpp"

namespace jbtest {

inline std::string bridgeJar() { return std::string(JB_TEST_JAR_DIR) + "/jixjavab.jar"; }
inline std::string classPath() { return bridgeJar() + ":" + JB_TEST_CLASSES_JAR; }
inline std::string libjvmPath() { return std::string(JB_TEST_JDK_HOME) + "/lib/server/libjvm.so"; }

struct TestVM {
  JavaVM *vm = nullptr;
  JNIEnv *env = nullptr;
  std::string error;
};

// The process's machine (created on first call); env is the calling thread's
// when that is the creating thread.
inline TestVM &testVM() {
  static TestVM t = [] {
    TestVM r;
    void *lib = dlopen(libjvmPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      r.error = dlerror();
      return r;
    }
    using GetCreated = jint(JNICALL *)(JavaVM **, jsize, jsize *);
    using Create = jint(JNICALL *)(JavaVM **, void **, void *);
    auto getCreated = reinterpret_cast<GetCreated>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
    jsize n = 0;
    if (getCreated && getCreated(&r.vm, 1, &n) == JNI_OK && n > 0) {
      r.vm->AttachCurrentThread(reinterpret_cast<void **>(&r.env), nullptr);
      return r;
    }
    auto create = reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM"));
    std::string cp = "-Djava.class.path=" + classPath();
    JavaVMOption opts[2];
    opts[0].optionString = const_cast<char *>(cp.c_str());
    opts[0].extraInfo = nullptr;
    opts[1].optionString = const_cast<char *>("-Xrs");
    opts[1].extraInfo = nullptr;
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_2;
    args.nOptions = 2;
    args.options = opts;
    args.ignoreUnrecognized = JNI_FALSE;
    if (!create || create(&r.vm, reinterpret_cast<void **>(&r.env), &args) != JNI_OK) {
      r.error = "JNI_CreateJavaVM failed";
      r.vm = nullptr;
      r.env = nullptr;
    }
    return r;
  }();
  return t;
}

inline JNIEnv *env() { return testVM().env; }

// A case against the machine: the checked layer bound to its environment,
// exceptions checked, and the test class jbtest/Sample at hand. A derived
// SetUp starts with ASSERT_NO_FATAL_FAILURE(JniTest::SetUp()).
class JniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = jbtest::env();
    ASSERT_NE(env, nullptr) << testVM().error;
    cJBJNI::init(env);
    cJBJNI::setIsUsingExistingJVM(0);
    cJBJNI::resumeExceptionChecking();
    sample = env->FindClass("jbtest/Sample");
    ASSERT_NE(sample, nullptr);
  }

  JNIEnv *env = nullptr;
  jclass sample = nullptr;
};

inline const JNINativeInterface_ *g_realFunctions = nullptr;
inline jclass JNICALL missingFindClass(JNIEnv *e, const char *) {
  return g_realFunctions->FindClass(e, "no/Such/Klass");
}

// Runs fn with env's FindClass always missing; the text of the fatal
// failure it raised, or "" when none was.
template <class Fn> std::string fatalTextWithoutClasses(JNIEnv *env, Fn fn) {
  JNINativeInterface_ table = *env->functions;
  g_realFunctions = env->functions;
  table.FindClass = missingFindClass;
  env->functions = &table;
  std::string text;
  try {
    fn();
  } catch (const cJBExceptJBFatal &e) {
    text = e.getErrorMessage();
  }
  env->functions = g_realFunctions;
  return text;
}

}  // namespace jbtest
