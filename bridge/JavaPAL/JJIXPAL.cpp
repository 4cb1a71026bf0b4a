// The natives of com/jix/javajix/JJIXPAL: Java wrapper objects reach the
// bridge layer's exported interface (jix_bml.h), their values crossing
// through the conversions of JJIXConversion, the bridge's callbacks coming
// back on its threads through the VM thread manager.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "JJIXBridge.hpp"
#include "JJIXConversion.hpp"
#include "JJIXVMThreadManager.hpp"
#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_refl.hpp"
#include "jix_bml.h"

namespace jjix {

namespace {

// Flags of the adapter's arguments.
constexpr int kInOut = 2;
constexpr jlong kInterrupted = -999;
constexpr const char *kUnknown = "Unknown JavaPAL error occurred";

// The current transaction's wrapper cookie and the statistics values.
int g_transaction = 0;
jlong g_statistics[4] = {-1, -1, -1, -1};

struct Classes {
  jclass pal = nullptr, holder = nullptr, result = nullptr, error = nullptr, busy = nullptr, aborted = nullptr;
  jmethodID route_output = nullptr, route_cursor = nullptr, route_notify = nullptr, set_last_error = nullptr;
  jmethodID holder_set = nullptr, result_ctor = nullptr;
  jmethodID error_ctor = nullptr, busy_ctor = nullptr, aborted_ctor = nullptr;
} g;

// A Java string's modified UTF-8 text while it lives; null for a null string.
class Utf {
 public:
  Utf(JNIEnv *env, jstring s)
      : env_(env), s_(s), text_(s ? cJBJNI::GetStringUTFChars(env, s, nullptr, "utf") : nullptr) {}
  ~Utf() {
    if (text_) cJBJNI::ReleaseStringUTFChars(env_, s_, text_, "utf");
  }
  Utf(const Utf &) = delete;
  Utf &operator=(const Utf &) = delete;
  const char *get() const { return text_; }

 private:
  JNIEnv *env_;
  jstring s_;
  const char *text_;
};

// The flag words of a call in bridge memory of the wrapper, given back on
// every way out.
class FlagWords {
 public:
  FlagWords(JNIEnv *env, int cookie, int count, jintArray flags) : cookie_(cookie) {
    if (count <= 0) return;
    words_ = static_cast<int32_t *>(Bml().AllocateMemory(cookie, sizeof(int32_t) * static_cast<uint64_t>(count)));
    if (words_ && flags) cJBJNI::GetIntArrayRegion(env, flags, 0, count, reinterpret_cast<jint *>(words_));
  }
  ~FlagWords() { Bml().ReleaseMemory(cookie_, words_); }
  FlagWords(const FlagWords &) = delete;
  FlagWords &operator=(const FlagWords &) = delete;
  int32_t *get() const { return words_; }

 private:
  int cookie_;
  int32_t *words_ = nullptr;
};

// Whether the arrays of a call hold its count of arguments and flags. A
// call whose arrays do not is handed to the bridge layer without them, which
// refuses it as it refuses any call whose argument vector is missing: read
// for the count, they would be read past their end.
bool arrays_cover(JNIEnv *env, jint count, jobjectArray args, jintArray flags) {
  if (count <= 0) return true;
  return args && flags && cJBJNI::GetArrayLength(env, args) >= count && cJBJNI::GetArrayLength(env, flags) >= count;
}

// The converted arguments of a call and their signature slots.
class Converted {
 public:
  Converted(int cookie, int count) : cookie_(cookie), count_(count) {}
  ~Converted() {
    if (signatures_) {
      for (int i = 0; i < count_; i++)
        if (signatures_[i]) cJBJNI::freeMemory(signatures_[i]);
      Bml().ReleaseMemory(-1, signatures_);
    }
    freeConvertedVariables(cookie_, count_, values_);
  }
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  bool with_signatures() {
    if (count_ <= 0) return true;
    signatures_ = static_cast<char **>(Bml().AllocateMemory(-1, sizeof(char *) * static_cast<uint64_t>(count_)));
    return signatures_ != nullptr;
  }
  bool convert(JNIEnv *env, const int32_t *flags, jobjectArray args) {
    return javaObjectsToJIXVptrs(env, cookie_, count_, flags, args, signatures_, &values_);
  }
  JIX_VARIABLE **values() const { return values_; }
  const char *signature(int i) const { return signatures_ ? signatures_[i] : nullptr; }

 private:
  int cookie_, count_;
  JIX_VARIABLE **values_ = nullptr;
  char **signatures_ = nullptr;
};

// One converted value, given back on every way out.
struct OneValue {
  int cookie;
  JIX_VARIABLE *v = nullptr;
  explicit OneValue(int c) : cookie(c) {}
  ~OneValue() {
    if (!v) return;
    auto **table = static_cast<JIX_VARIABLE **>(Bml().AllocateMemory(cookie, sizeof(JIX_VARIABLE *)));
    if (table) {
      table[0] = v;
      freeConvertedVariables(cookie, 1, table);
    }
  }
};

jobject return_object(JNIEnv *env, jlong status, jobject value) {
  jvalue args[2];
  args[0].j = status;
  args[1].l = value;
  return cJBJNI::NewObjectA(env, g.result, g.result_ctor, cJBJNI::LOCAL_REF, "JJIXReturnObject", args);
}

// A value record the layer handed out (a property or a variable): its text
// and array blocks go back before the transaction ends, and it is cleared.
void give_back(int cookie, JIX_VARIABLE *v) {
  if (!v) return;
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr) {
    if (v->type == JIX_TYP_STRING) {
      auto *s = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
      for (JIX_MEMINT i = 0; s && i < v->value.arr->n_elts; i++) Bml().ReleaseMemory(cookie, s[i].s);
    }
    Bml().ReleaseMemory(cookie, v->value.arr->data);
  } else if (v->type == JIX_TYP_STRING) {
    Bml().ReleaseMemory(cookie, v->value.str.s);
  }
  std::memset(v, 0, sizeof *v);
}

// A value record as a JJIXReturnObject: (0, object) for a defined value,
// (-1, null) for none.
jobject value_result(JNIEnv *env, int cookie, JIX_VARIABLE *v, int flags) {
  if (!v || v->type == JIX_TYP_UNDEF) {
    give_back(cookie, v);
    return return_object(env, -1, nullptr);
  }
  jobject object = JIXVptrToJavaObject(env, flags, cookie, v, nullptr);
  give_back(cookie, v);
  jobject result = return_object(env, 0, object);
  if (object) cJBJNI::DeleteLocalRef(env, object, "value");
  return result;
}

// ---- Callbacks into Java --------------------------------------------------

void call_java(jmethodID method, jlong number, const char *a, const char *b = nullptr, bool two = false) {
  try {
    JJIXVMThreadManager thread;
    JNIEnv *env = thread.env();
    if (!env || !g.pal || !method) return;
    jstring first = a ? cJBJNI::NewStringUTF(env, a, cJBJNI::LOCAL_REF) : nullptr;
    jstring second = two && b ? cJBJNI::NewStringUTF(env, b, cJBJNI::LOCAL_REF) : nullptr;
    jvalue args[3];
    args[0].j = number;
    args[1].l = first;
    args[2].l = second;
    try {
      cJBJNI::CallStaticVoidMethodA(env, g.pal, method, "route", args);
    } catch (...) {
    }
    if (first) cJBJNI::DeleteLocalRef(env, first, "route");
    if (second) cJBJNI::DeleteLocalRef(env, second, "route");
  } catch (...) {
  }
}

void output_router(int32_t number, const char *text) { call_java(g.route_output, number, text); }

int32_t notify_router(int32_t cookie, const char *a, const char *b) {
  call_java(g.route_notify, cookie, a, b, true);
  return 0;
}

// Only cursor changes whose value is a string with a text reach Java.
void ims_router(int32_t cookie, int32_t kind, int32_t argc, JIX_VARIABLE **argv) {
  if (kind != JIX_BML_IMS_CURSOR || argc < 1 || !argv || !argv[0]) return;
  const JIX_VARIABLE &v = *argv[0];
  if (v.type != JIX_TYP_STRING || (v.flags & JIX_VAR_ARRAY) || v.value.str.slen <= 0 || !v.value.str.s) return;
  const std::string text(v.value.str.s, static_cast<size_t>(v.value.str.slen));
  call_java(g.route_cursor, cookie, text.c_str());
}

// The checked JNI layer's memory comes from the bridge layer.
char *allocate(int bytes) {
  return bytes < 1 ? nullptr : static_cast<char *>(Bml().AllocateMemory(-1, static_cast<uint64_t>(bytes)));
}
void release(char *block) { Bml().ReleaseMemory(-1, block); }

struct ConstField {
  const char *name;
  jint value;
};
constexpr ConstField kConstants[] = {
    {"CONTROL_INPROC", 0},     {"CONTROL_OUTPROC", 1},
    {"PARMFLAG_CONST", 1},     {"PARMFLAG_IN_OUT", 2},
    {"PARMFLAG_RETVAL", 4},    {"PARMFLAG_CONVMAJORITY", 0x4000},
    {"PARMFLAG_MASK", 0xFFFF}, {"JIX_BUSY", -2001},
    {"JIX_ABORTED", -2002},    {"JIX_NOTHING_TO_ABORT", -2004},
    {"ACM_READY", 0},          {"ACM_EXECUTING", 1},
    {"ACM_COMPLETED", 2},      {"ACM_TERMINATEDWITHERROR", 3},
    {"ACM_ABORTED", 4},        {"IMS_NULL", 0},
    {"IMS_VIZ_EXIT", 1},       {"IMS_CURSOR_CHANGE", 2},
    {"IMS_SUBSCRIBE_ALL", -1}, {"VIZ_NOTICE_PROCESS_ABORTED", -4001},
};

void take(JNIEnv *env, jclass *slot, const char *name) {
  jclass local = cJBJNI::FindClass(env, name, cJBJNI::LOCAL_REF, name);
  cJBJNI::setGlobalReference(env, slot, local, name);
  cJBJNI::DeleteLocalRef(env, local, name);
}

void init_classes(JNIEnv *env) {
  InitConversionClasses(env);
  if (!cJBReflUtil::Instance(env)) throw cJBExceptJBFatal("%s", "reflection classes");
  cJBJNIUtil::init(env);
  cJBJNI::registerAllocateMemoryCB(allocate);
  cJBJNI::registerFreeMemoryCB(release);
  take(env, &g.pal, "com/jix/javajix/JJIXPAL");
  take(env, &g.holder, "com/jix/javajix/JJIXLong");
  take(env, &g.result, "com/jix/javajix/JJIXReturnObject");
  take(env, &g.error, "com/jix/javajix/JJIXException");
  take(env, &g.busy, "com/jix/javajix/JJIXBusyException");
  take(env, &g.aborted, "com/jix/javajix/JJIXAbortedException");
  g.route_output = cJBJNI::GetStaticMethodID(env, g.pal, "routeJIXOutputToObject", "(JLjava/lang/String;)V");
  g.route_cursor = cJBJNI::GetStaticMethodID(env, g.pal, "routeCursorChangeToObject", "(JLjava/lang/String;)V");
  g.route_notify =
      cJBJNI::GetStaticMethodID(env, g.pal, "routeNotifyToObject", "(JLjava/lang/String;Ljava/lang/String;)V");
  g.set_last_error = cJBJNI::GetStaticMethodID(env, g.pal, "setLastError", "(JLjava/lang/String;)V");
  g.holder_set = cJBJNI::GetMethodID(env, g.holder, "setValue", "(J)V");
  g.result_ctor = cJBJNI::GetMethodID(env, g.result, "<init>", "(JLjava/lang/Object;)V");
  g.error_ctor = cJBJNI::GetMethodID(env, g.error, "<init>", "(JLjava/lang/String;)V");
  g.busy_ctor = cJBJNI::GetMethodID(env, g.busy, "<init>", "(JLjava/lang/String;)V");
  g.aborted_ctor = cJBJNI::GetMethodID(env, g.aborted, "<init>", "(JLjava/lang/String;)V");
  jclass constants = nullptr;
  take(env, &constants, "com/jix/javajix/JJIXConst");
  for (const ConstField &f : kConstants) {
    try {
      cJBJNI::SetStaticIntField(env, constants, cJBJNI::GetStaticFieldID(env, constants, f.name, "I"), f.value);
    } catch (const cJBExcept &) {
      std::printf("Warning: error setting JJIXConst::%s\n", f.name);
    }
  }
  cJBJNI::deleteGlobalReference(env, &constants, "JJIXConst");
}

// The body of a native returning a number: the bridge's result, or -999
// (after the report) when something inside failed.
template <class Body> jlong guarded(Body body) {
  try {
    return body();
  } catch (...) {
    reportError(kUnknown);
    return kInterrupted;
  }
}

}  // namespace

void reportError(const char *text) {
  try {
    JJIXVMThreadManager thread;
    JNIEnv *env = thread.env();
    if (!env || !g.pal || !g.set_last_error) return;
    jstring s = cJBJNI::NewStringUTF(env, text, cJBJNI::LOCAL_REF);
    jvalue args[2];
    args[0].j = g_transaction;
    args[1].l = s;
    try {
      cJBJNI::CallStaticVoidMethodA(env, g.pal, g.set_last_error, "setLastError", args);
    } catch (...) {
    }
    cJBJNI::DeleteLocalRef(env, s, "setLastError");
  } catch (...) {
  }
}

namespace {

// The adapter is initialised by nativeInitJPAL or, when a program calls
// another native first (or again after nativeShutdownJPAL), by that call:
// every native reaches the Java classes only once they are taken.
std::recursive_mutex g_init_lock;
bool g_ready = false, g_initialising = false;

void initialise(JNIEnv *env) {
  try {
    SetJVMPointer(env);
  } catch (...) {
    std::printf("FATAL ERROR: Failure initializing pointer to JVM\n");
    std::fflush(stdout);
    std::exit(-1);
  }
  try {
    init_classes(env);
  } catch (...) {
    std::printf("FATAL ERROR: Failure initializing JNI Utility classes\n");
    std::printf("  Ensure javajixb.jar is specified in the classpath.\n");
    std::fflush(stdout);
    std::exit(-1);
  }
}

void initialised(JNIEnv *env) {
  std::lock_guard<std::recursive_mutex> hold(g_init_lock);
  // Setting the constants initialises JJIXConst, which may call back in.
  if (g_ready || g_initialising) return;
  g_initialising = true;
  initialise(env);
  g_ready = true;
  g_initialising = false;
}

}  // namespace

}  // namespace jjix

using namespace jjix;

#define JJIX_NATIVE(type, name) extern "C" JNIEXPORT type JNICALL Java_com_jix_javajix_JJIXPAL_##name

JJIX_NATIVE(void, nativeInitJPAL)(JNIEnv *env, jclass) { initialised(env); }

JJIX_NATIVE(void, nativeShutdownJPAL)(JNIEnv *, jclass) {
  std::lock_guard<std::recursive_mutex> hold(g_init_lock);
  if (!g_ready) return;
  g_ready = false;
  try {
    JJIXVMThreadManager thread;
    JNIEnv *env = thread.env();
    if (!env) return;
    cJBReflUtil::Cleanup(env);
    cJBJNIUtil::cleanup(env);
    ReleaseConversionClasses(env);
    for (jclass *slot : {&g.pal, &g.holder, &g.result, &g.error, &g.busy, &g.aborted})
      if (*slot) cJBJNI::deleteGlobalReference(env, slot, "JJIXPAL class");
  } catch (...) {
  }
}

JJIX_NATIVE(jint, nativeGetDebugLevel)(JNIEnv *, jclass) { return 0; }

JJIX_NATIVE(jboolean, nativeIsRetValBad)(JNIEnv *, jclass, jlong value) { return value < 0 ? JNI_TRUE : JNI_FALSE; }

JJIX_NATIVE(jstring, nativeGetLastBMLError)(JNIEnv *env, jclass, jobject holder) {
  initialised(env);
  try {
    int32_t code = 0;
    const char *text = Bml().GetLastError(&code);
    if (holder) {
      jvalue arg;
      arg.j = code;
      cJBJNI::CallVoidMethodA(env, holder, g.holder_set, "setValue", &arg);
    }
    return cJBJNI::NewStringUTF(env, text ? text : "", cJBJNI::LOCAL_REF);
  } catch (...) {
    reportError(kUnknown);
    return nullptr;
  }
}

JJIX_NATIVE(void, nativeThrowJJIXException)(JNIEnv *env, jclass, jlong code, jstring message) {
  initialised(env);
  try {
    jclass cls = code == -2001 ? g.busy : code == -2002 ? g.aborted : g.error;
    jmethodID ctor = code == -2001 ? g.busy_ctor : code == -2002 ? g.aborted_ctor : g.error_ctor;
    jvalue args[2];
    args[0].j = code;
    args[1].l = message;
    jobject e = cJBJNI::NewObjectA(env, cls, ctor, cJBJNI::LOCAL_REF, "exception", args);
    // The exception stays pending for Java: the layer must not clear it.
    cJBJNI::suspendExceptionChecking();
    cJBJNI::Throw(env, static_cast<jthrowable>(e));
    cJBJNI::DeleteLocalRef(env, e, "exception");
  } catch (...) {
    std::printf("-%s exception!!!\n", "JJIXPAL::nativeThrowJJIXException");
    std::fflush(stdout);
  }
}

JJIX_NATIVE(jlong, nativeRegisterWrapper)(JNIEnv *env, jclass, jstring class_name, jint control, jstring process) {
  initialised(env);
  return guarded([&]() -> jlong {
    g_transaction = 0;
    cJBJNI::resumeExceptionChecking();
    Utf cls(env, class_name), proc(env, process);
    Bml().BeginTransaction(0);
    const int32_t cookie = Bml().RegisterWrapper(cls.get(), control, proc.get());
    if (cookie > 0) Bml().RegisterIMSCallback(cookie, ims_router, JIX_BML_IMS_CURSOR);
    Bml().EndTransaction(0);
    g_transaction = 0;
    return cookie;
  });
}

JJIX_NATIVE(jlong, nativeReleaseWrapper)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  return guarded([&]() -> jlong { return Bml().ReleaseWrapper(cookie); });
}

JJIX_NATIVE(jlong, nativeCreateObject)
(JNIEnv *env, jclass, jint cookie, jint count, jobjectArray args, jintArray flags, jint window, jstring extra) {
  initialised(env);
  return guarded([&]() -> jlong {
    Utf keywords(env, extra);
    if (!arrays_cover(env, count, args, flags))
      return Bml().CreateObject(cookie, count, nullptr, nullptr, 0, static_cast<uint32_t>(window), keywords.get());
    FlagWords words(env, cookie, count, flags);
    Converted values(cookie, count);
    if (!values.convert(env, words.get(), args)) return kInterrupted;
    return Bml().CreateObject(cookie, count, values.values(), words.get(), 0, static_cast<uint32_t>(window),
                              keywords.get());
  });
}

JJIX_NATIVE(jlong, nativeDestroyObject)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  return guarded([&]() -> jlong {
    Bml().UnregisterIMSCallback(cookie);
    return Bml().DestroyObject(cookie);
  });
}

JJIX_NATIVE(jint, nativeAttachObject)(JNIEnv *env, jclass, jint cookie, jint heap_id, jstring name) {
  initialised(env);
  return static_cast<jint>(guarded([&]() -> jlong {
    Utf n(env, name);
    return Bml().AttachObject(cookie, n.get(), static_cast<JIX_HVID>(heap_id));
  }));
}

JJIX_NATIVE(jlong, nativeObjRefCookie2HVID)(JNIEnv *env, jclass, jint client, jint referenced) {
  initialised(env);
  try {
    return Bml().ObjRefCookie2Hvid(client, referenced);
  } catch (...) {
    reportError(kUnknown);
    return -1;
  }
}

namespace {

// A method call; the function's result goes to *result.
jlong call_method(JNIEnv *env, jint cookie, jstring method, jint count, jobjectArray args, jintArray flags,
                  bool function, jint result_flags, jobject *result) {
  if (!arrays_cover(env, count, args, flags)) {
    Utf name(env, method);
    JIX_VARIABLE *returned = nullptr;
    return Bml().CallMethod(cookie, name.get(), count, nullptr, nullptr, function ? &returned : nullptr);
  }
  FlagWords words(env, cookie, count, flags);
  Converted values(cookie, count);
  if (!values.with_signatures() || !values.convert(env, words.get(), args)) return kInterrupted;
  Utf name(env, method);
  JIX_VARIABLE *returned = nullptr;
  const int32_t r =
      Bml().CallMethod(cookie, name.get(), count, values.values(), words.get(), function ? &returned : nullptr);
  if (r < 0) return r;  // nothing is written back
  if (function && returned) *result = JIXVptrToJavaObject(env, result_flags, cookie, returned, nullptr);
  for (int i = 0; i < count; i++) {
    if (!(words.get()[i] & kInOut)) continue;
    jobject back = JIXVptrToJavaObject(env, words.get()[i], cookie, values.values()[i], values.signature(i));
    cJBJNI::SetObjectArrayElement(env, args, i, back, "in/out argument");
    if (back) cJBJNI::DeleteLocalRef(env, back, "in/out argument");
  }
  return r;
}

}  // namespace

JJIX_NATIVE(jlong, nativeCallProcedure)
(JNIEnv *env, jclass, jint cookie, jstring method, jint count, jobjectArray args, jintArray flags) {
  initialised(env);
  return guarded([&]() -> jlong { return call_method(env, cookie, method, count, args, flags, false, 0, nullptr); });
}

JJIX_NATIVE(jobject, nativeCallFunction)
(JNIEnv *env, jclass, jint cookie, jstring method, jint count, jobjectArray args, jintArray flags,
 jint result_flags) {
  initialised(env);
  jobject value = nullptr;
  const jlong r = guarded(
      [&]() -> jlong { return call_method(env, cookie, method, count, args, flags, true, result_flags, &value); });
  try {
    jobject out = return_object(env, r, r < 0 ? nullptr : value);
    if (value) cJBJNI::DeleteLocalRef(env, value, "result");
    return out;
  } catch (...) {
    reportError(kUnknown);
    return nullptr;
  }
}

JJIX_NATIVE(jlong, nativeSetProperty)
(JNIEnv *env, jclass, jint cookie, jstring property, jobject value, jint flags) {
  initialised(env);
  return guarded([&]() -> jlong {
    auto *word = static_cast<int32_t *>(Bml().AllocateMemory(cookie, sizeof(int32_t)));
    struct Word {
      int cookie;
      int32_t *w;
      ~Word() { Bml().ReleaseMemory(cookie, w); }
    } hold{cookie, word};
    if (!word) return kInterrupted;
    *word = flags;
    OneValue v(cookie);
    if (!javaObjectToJIXVptr(env, cookie, flags, value, nullptr, &v.v)) return kInterrupted;
    Utf name(env, property);
    JIX_VARIABLE *values[] = {v.v};
    return Bml().SetProperty(cookie, name.get(), 1, values, word);
  });
}

JJIX_NATIVE(jobject, nativeGetProperty)(JNIEnv *env, jclass, jint cookie, jstring property, jint flags) {
  initialised(env);
  try {
    Utf name(env, property);
    return value_result(env, cookie, Bml().GetProperty(cookie, name.get()), flags);
  } catch (...) {
    reportError(kUnknown);
    return nullptr;
  }
}

JJIX_NATIVE(jstring, nativeGetObjVariableName)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  try {
    const char *name = Bml().GetObjVariableName(cookie);
    return name ? cJBJNI::NewStringUTF(env, name, cJBJNI::LOCAL_REF) : nullptr;
  } catch (...) {
    reportError(kUnknown);
    return nullptr;
  }
}

JJIX_NATIVE(jobject, nativeGetJIXVariable)(JNIEnv *env, jclass, jint cookie, jstring name) {
  initialised(env);
  try {
    Utf n(env, name);
    return value_result(env, cookie, Bml().GetJIXVariable(cookie, n.get()), kConvertMajority);
  } catch (...) {
    reportError(kUnknown);
    return nullptr;
  }
}

JJIX_NATIVE(jint, nativeSetJIXVariable)(JNIEnv *env, jclass, jint cookie, jstring name, jobject value) {
  initialised(env);
  return static_cast<jint>(guarded([&]() -> jlong {
    OneValue v(cookie);
    if (!javaObjectToJIXVptr(env, cookie, kConvertMajority, value, nullptr, &v.v)) return kInterrupted;
    Utf n(env, name);
    return Bml().SetJIXVariable(cookie, n.get(), v.v);
  }));
}

JJIX_NATIVE(jint, nativeExecuteString)(JNIEnv *env, jclass, jint cookie, jstring statement) {
  initialised(env);
  return static_cast<jint>(guarded([&]() -> jlong {
    Utf s(env, statement);
    if (!s.get() || !*s.get()) return 0;  // nothing reaches the bridge
    return Bml().ExecuteString(cookie, s.get());
  }));
}

JJIX_NATIVE(jlong, nativeAbort)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  return guarded([&]() -> jlong { return Bml().Abort(cookie); });
}

JJIX_NATIVE(jlong, nativeBMLBeginTransaction)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  return guarded([&]() -> jlong {
    g_transaction = cookie;
    cJBJNI::resumeExceptionChecking();
    return Bml().BeginTransaction(cookie);
  });
}

JJIX_NATIVE(jint, nativeBMLEndTransaction)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  return static_cast<jint>(guarded([&]() -> jlong {
    const int32_t r = Bml().EndTransaction(cookie);
    g_transaction = 0;
    return r;
  }));
}

JJIX_NATIVE(void, nativeRegisterOutputCallback)(JNIEnv *env, jclass) {
  initialised(env);
  Bml().RegisterOutputCallback(output_router);
}

JJIX_NATIVE(void, nativeUnregisterOutputCallback)(JNIEnv *env, jclass) {
  initialised(env);
  Bml().UnregisterOutputCallback(output_router);
}

JJIX_NATIVE(void, nativeRegisterNotifyCallback)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  Bml().RegisterNotifyCallback(cookie, notify_router);
}

JJIX_NATIVE(void, nativeUnregisterNotifyCallback)(JNIEnv *env, jclass, jint cookie) {
  initialised(env);
  Bml().UnregisterNotifyCallback(cookie);
}

JJIX_NATIVE(jlong, nativeOnExpose)(JNIEnv *env, jclass, jint cookie, jobject component) {
  initialised(env);
  return guarded([&]() -> jlong {
    std::fflush(nullptr);
    JIX_BML_EVENT e;
    if (!exposeEvent(env, component, &e)) return 0;
    return Bml().OnEvent(cookie, &e);
  });
}

JJIX_NATIVE(jlong, nativeOnEvent)(JNIEnv *env, jclass, jint cookie, jobject event, jobject extra) {
  initialised(env);
  return guarded([&]() -> jlong {
    std::fflush(nullptr);
    JIX_BML_EVENT e;
    if (!javaEventToBMLEvent(env, cookie, event, extra, &e)) return 0;
    return Bml().OnEvent(cookie, &e);
  });
}

JJIX_NATIVE(jint, nativeComputeGCData)(JNIEnv *, jclass) {
  for (jlong &v : g_statistics) v = -1;
  return -1;
}

JJIX_NATIVE(jlong, nativeGetGCData)(JNIEnv *, jclass, jint which) {
  return which >= 1 && which <= 4 ? g_statistics[which - 1] : -1;
}

JJIX_NATIVE(void, dumpMemoryMap)(JNIEnv *, jclass) {}
