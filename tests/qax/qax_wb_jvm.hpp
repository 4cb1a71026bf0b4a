// A Java virtual machine inside the test program, with the stub classes of
// the workbench and of the windowing toolkit on its class path. The natives
// and handlers of the binding are linked into the program and called
// directly; the few natives that the stubs call back from Java are bound
// with RegisterNatives.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_java.hpp"

// Natives of QAX_Access (declared here for the calls of the tests).
#define QAX_TEST_NATIVE(ret, name, ...) \
  extern "C" JNIEXPORT ret JNICALL QAX_JNI(name)(JNIEnv *, jobject, ##__VA_ARGS__)
QAX_TEST_NATIVE(jint, GetWindowHandle, jobject);
QAX_TEST_NATIVE(void, SetGdkWindowAttrVisual, jobject, jint);
QAX_TEST_NATIVE(void, OS_1gtk_1widget_1realize, jint);
QAX_TEST_NATIVE(jint, OS_1GTK_1WIDGET_1WINDOW, jint);
QAX_TEST_NATIVE(jint, OS_1gdk_1x11_1drawable_1get_1xdisplay, jint);
QAX_TEST_NATIVE(jint, OS_1gdk_1screen_1get_1default);
QAX_TEST_NATIVE(jint, OS_1gdk_1x11_1screen_1lookup_1visual, jint, jint);
QAX_TEST_NATIVE(jint, OS_1gdk_1window_1new, jint, jobject, jint);
QAX_TEST_NATIVE(void, OS_1gdk_1window_1set_1user_1data, jint, jint);
QAX_TEST_NATIVE(void, OS_1gdk_1window_1set_1back_1pixmap, jint, jint, jboolean);
QAX_TEST_NATIVE(jint, OS_1gdk_1x11_1drawable_1get_1xid, jint);
QAX_TEST_NATIVE(void, OS_1gdk_1window_1show, jint);
QAX_TEST_NATIVE(void, OS_1gdk_1window_1move, jint, jint, jint);
QAX_TEST_NATIVE(void, OS_1gdk_1window_1resize, jint, jint, jint);
QAX_TEST_NATIVE(void, OS_1gdk_1window_1destroy, jint);
QAX_TEST_NATIVE(jint, GLX_1glXCreateContext, jint, jobject, jint, jboolean);
QAX_TEST_NATIVE(jint, GLX_1glXGetCurrentContext);
QAX_TEST_NATIVE(jint, GLX_1glXMakeCurrent, jint, jint, jint);
QAX_TEST_NATIVE(void, GLX_1glXDestroyContext, jint, jint);
QAX_TEST_NATIVE(jint, GetRenderMode);
QAX_TEST_NATIVE(jint, GetHandle);
QAX_TEST_NATIVE(jint, GetVisualInfo);

namespace qaxtest {

// The machine of the process (made on first use) and the calling thread's
// environment.
inline JavaVM *&vmSlot() {
  static JavaVM *vm = nullptr;
  return vm;
}

inline JNIEnv *env() {
  JavaVM *&vm = vmSlot();
  if (!vm) {
    void *lib = dlopen(QAX_TEST_JDK_HOME "/lib/server/libjvm.so", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return nullptr;
    using Create = jint (*)(JavaVM **, void **, void *);
    auto create = reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) return nullptr;
    std::string cp = "-Djava.class.path=";
    if (const char *first = std::getenv("QAX_WB_CLASSPATH_FIRST")) cp += std::string(first) + ":";
    cp += QAX_TEST_STUB_JAR;
    std::vector<std::string> words = {cp, "-Dqax.natives.bound=true", "-Xmx128m", "-XX:TieredStopAtLevel=1"};
    std::vector<JavaVMOption> options(words.size());
    for (size_t i = 0; i < words.size(); ++i) options[i].optionString = words[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv *e = nullptr;
    if (create(&vm, reinterpret_cast<void **>(&e), &args) != JNI_OK) return nullptr;
    return e;
  }
  void *e = nullptr;
  if (vm->GetEnv(&e, JNI_VERSION_1_2) == JNI_EDETACHED) vm->AttachCurrentThread(&e, nullptr);
  return static_cast<JNIEnv *>(e);
}

inline jclass cls(JNIEnv *e, const char *name) {
  jclass c = e->FindClass(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

inline std::string str(JNIEnv *e, jstring s) {
  if (!s) return "<null>";
  const char *t = e->GetStringUTFChars(s, nullptr);
  std::string out = t ? t : "";
  e->ReleaseStringUTFChars(s, t);
  e->DeleteLocalRef(s);
  return out;
}

// A static String method without arguments (the stubs' drain()).
inline std::string callStaticString(JNIEnv *e, const char *clsName, const char *method) {
  jclass c = cls(e, clsName);
  jmethodID m = e->GetStaticMethodID(c, method, "()Ljava/lang/String;");
  std::string out = str(e, static_cast<jstring>(e->CallStaticObjectMethod(c, m)));
  e->DeleteLocalRef(c);
  return out;
}

// The calls the stubs have logged since the last drain, one line each.
inline std::string drainLog(JNIEnv *e) { return callStaticString(e, "com/quenra/zaze/qax/Log", "drain"); }

// Waits until the stubs have logged the line (or a line holding it), adding
// what is drained to `seen`; false after 30 seconds without it. A blocking
// request is pending once its stub has logged it, so an answer sent after
// this is not dropped, however late the request ran.
inline bool waitLog(JNIEnv *e, std::string &seen, const std::string &line) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((seen += drainLog(e)).find(line) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A String[] of the words; a null word leaves its element null.
inline jobjectArray stringArray(JNIEnv *e, std::initializer_list<const char *> list) {
  jclass sc = cls(e, "java/lang/String");
  jobjectArray a = e->NewObjectArray(static_cast<jsize>(list.size()), sc, nullptr);
  jsize i = 0;
  for (const char *w : list) {
    if (w) e->SetObjectArrayElement(a, i, e->NewStringUTF(w));
    ++i;
  }
  return a;
}

// A new object through a constructor of the given signature.
template <typename... A> jobject make(JNIEnv *e, const char *clsName, const char *sig, A... args) {
  jclass c = cls(e, clsName);
  jmethodID m = e->GetMethodID(c, "<init>", sig);
  jobject o = e->NewObject(c, m, args...);
  e->DeleteLocalRef(c);
  return o;
}

}  // namespace qaxtest
