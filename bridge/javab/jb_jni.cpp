// The checked JNI layer (see jb_jni.hpp). Every member runs the same frame:
// environment, target, call, exception check, result, kind, tracker.
#include "jb_jni.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jb_log.hpp"

JNIEnv *cJBJNI::m_hJNI = nullptr;
int cJBJNI::m_isUsingExistingJVM = 0;
cJBExceptionHandler *cJBJNI::m_exceptionHandler = nullptr;
bool cJBJNI::m_bCheckExceptions = true;
cJBJNI::AllocateFn cJBJNI::m_pfAllocateMemory = nullptr;
cJBJNI::FreeFn cJBJNI::m_pfFreeMemory = nullptr;
cJBJNIRefTracker cJBJNI::g_referenceTracker;
jclass cJBJNI::m_hostClassUtil = nullptr;
jmethodID cJBJNI::m_hostFindClass = nullptr;

cJBJNI::~cJBJNI() = default;

void cJBJNIRefTracker::showHangingRefs() {
  std::fputs("showHangingRefs\n", stdout);
  std::fflush(nullptr);
}

// ---------------------------------------------------------------------------
// set-up and shared state

void cJBJNI::init(JNIEnv *env) { m_hJNI = env; }

void cJBJNI::cleanup() {
  g_referenceTracker.cleanup();
  m_hJNI = nullptr;
}

void cJBJNI::setIsUsingExistingJVM(int value) { m_isUsingExistingJVM = value; }

void cJBJNI::registerExceptionHandler(cJBExceptionHandler *handler) { m_exceptionHandler = handler; }

void cJBJNI::registerAllocateMemoryCB(AllocateFn fn) {
  if (fn) m_pfAllocateMemory = fn;
}

void cJBJNI::registerFreeMemoryCB(FreeFn fn) {
  if (fn) m_pfFreeMemory = fn;
}

char *cJBJNI::allocateMemory(int bytes) {
  if (m_pfAllocateMemory) return m_pfAllocateMemory(bytes);
  auto *block = static_cast<char *>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  g_referenceTracker.trackMemory(block, "allocate");
  return block;
}

void cJBJNI::freeMemory(char *block) {
  if (m_pfFreeMemory) {
    m_pfFreeMemory(block);
    return;
  }
  if (!block) return;
  g_referenceTracker.untrackMemory(block, "free");
  std::free(block);
}

void cJBJNI::suspendExceptionChecking() { m_bCheckExceptions = false; }
void cJBJNI::resumeExceptionChecking() { m_bCheckExceptions = true; }
bool cJBJNI::isCheckingExceptions() { return m_bCheckExceptions; }

void cJBJNI::trackClientReference(void *object, const char *hint) { g_referenceTracker.trackClient(object, hint); }
void cJBJNI::untrackClientReference(void *object, const char *hint) {
  g_referenceTracker.untrackClient(object, hint);
}
void cJBJNI::showHangingReferences() { g_referenceTracker.showHangingRefs(); }
void cJBJNI::logHangingReferences() { g_referenceTracker.logReferences(); }

const char *cJBJNI::getTypeName(int kind) {
  static const char *const names[] = {"local", "global", "weakGlobal", "string", "array", "memory", "client"};
  if (kind >= LOCAL_REF && kind <= CLIENT_REF) return names[kind - 1];
  return "*** unknown";
}

void cJBJNI::createFullyQualifiedClassname(const char *source, char *destination) {
  if (!source || !destination) return;
  for (; *source; ++source, ++destination) *destination = *source == '.' ? '/' : *source;
  *destination = '\0';
}

// ---------------------------------------------------------------------------
// the frame

JNIEnv *cJBJNI::resolve(JNIEnv *env, const char *name) {
  if (env) return env;
  if (m_hJNI) return m_hJNI;
  logSevere("%s Error: env=%p\n", name, static_cast<void *>(nullptr));
  throw cJBExceptJNIFailure("%s", name);
}

void cJBJNI::checkForException(JNIEnv *env, const char *expectedClass, const char *name) {
  if (!env) env = m_hJNI;
  if (!m_bCheckExceptions) return;
  if (!env) {
    logSevere("%s Error: env=%p\n", "checkForException", static_cast<void *>(nullptr));
    throw cJBExceptJNIFailure("%s", name);
  }
  int outcome = EXCEPTION_OK;
  jthrowable throwable = nullptr;
  try {
    if (env->ExceptionCheck()) {
      outcome = EXCEPTION_INVALID;
      throwable = env->ExceptionOccurred();
      if (throwable) {
        env->ExceptionClear();
        if (expectedClass) {
          jclass expected = env->FindClass(expectedClass);
          if (env->ExceptionCheck()) {
            outcome = EXCEPTION_PROCESSING_ERROR;
          } else if (!expected) {
            logSevere("    ERR: %s: Can't find class '%s'\n", "checkForException", expectedClass);
            outcome = EXCEPTION_PROCESSING_ERROR;
          } else if (env->IsInstanceOf(throwable, expected) == JNI_TRUE) {
            outcome = EXCEPTION_OK;
            env->DeleteLocalRef(throwable);
            throwable = nullptr;
          } else if (env->ExceptionCheck()) {
            outcome = EXCEPTION_PROCESSING_ERROR;
          }
          if (expected) env->DeleteLocalRef(expected);
        }
      }
    }
  } catch (...) {
    logSevere("ERR    -%s: caught a C++ exception\n", "checkForException");
    outcome = EXCEPTION_PROCESSING_ERROR;
  }
  env->ExceptionClear();
  if (outcome == EXCEPTION_OK) return;
  if (throwable) {
    if (m_exceptionHandler) {
      try {
        m_exceptionHandler->handleJavaException(throwable);
      } catch (...) {
        env->DeleteLocalRef(throwable);
        throw;
      }
      env->ExceptionClear();
    }
    env->DeleteLocalRef(throwable);
    throw cJBExceptJavaException("%s", name);
  }
  throw cJBExceptJNIFailure("%s", name);
}

jobject cJBJNI::convertReference(JNIEnv *env, jobject *out, jobject local, int kind, const char *hint,
                                 const char *name) {
  env = resolve(env, "convertReference");
  *out = nullptr;
  if (!local) return nullptr;
  g_referenceTracker.trackReference(LOCAL_REF, local, hint);
  if (kind == GLOBAL_REF) {
    setGlobalReference(env, out, local, hint);
    DeleteLocalRef(env, local, hint);
    if (!*out) logSevere("ERR %s: error creating GlobalRef\n", name ? name : "<null>");
  } else if (kind == WEAKGLOBAL_REF) {
    setWeakGlobalReference(env, out, local, hint);
    DeleteLocalRef(env, local, hint);
    if (!*out) logSevere("ERR %s: error creating WeakGlobalRef\n", name ? name : "<null>");
  } else {
    *out = local;
  }
  return *out;
}

// ---------------------------------------------------------------------------
// references

jobject cJBJNI::NewGlobalRef(JNIEnv *env, jobject object, const char *hint) {
  env = resolve(env, "NewGlobalRef");
  if (!object) return nullptr;
  jobject ref = env->NewGlobalRef(object);
  g_referenceTracker.trackReference(GLOBAL_REF, ref, hint);
  return ref;
}

jweak cJBJNI::NewWeakGlobalRef(JNIEnv *env, jobject object, const char *hint) {
  env = resolve(env, "NewWeakGlobalRef");
  if (!object) return nullptr;
  jweak ref = env->NewWeakGlobalRef(object);
  g_referenceTracker.trackReference(WEAKGLOBAL_REF, ref, hint);
  return ref;
}

void cJBJNI::DeleteLocalRef(JNIEnv *env, jobject ref, const char *hint) {
  env = resolve(env, "DeleteLocalRef");
  if (!ref) return;
  g_referenceTracker.untrackReference(LOCAL_REF, ref, hint);
  env->DeleteLocalRef(ref);
}

void cJBJNI::DeleteGlobalRef(JNIEnv *env, jobject ref, const char *hint) {
  env = resolve(env, "DeleteGlobalRef");
  if (!ref) return;
  g_referenceTracker.untrackReference(GLOBAL_REF, ref, hint);
  env->DeleteGlobalRef(ref);
}

void cJBJNI::DeleteWeakGlobalRef(JNIEnv *env, jweak ref, const char *hint) {
  env = resolve(env, "DeleteWeakGlobalRef");
  if (!ref) return;
  g_referenceTracker.untrackReference(WEAKGLOBAL_REF, ref, hint);
  env->DeleteWeakGlobalRef(ref);
}

void cJBJNI::setGlobalReference(JNIEnv *env, jobject *variable, jobject object, const char *hint) {
  env = resolve(env, "setGlobalReference");
  *variable = nullptr;
  if (!object) return;
  *variable = NewGlobalRef(env, object, hint);
  if (!*variable) logSevere("ERR -cJBJNI::%s error creating GlobalRef\n", "setGlobalReference");
}

void cJBJNI::setWeakGlobalReference(JNIEnv *env, jobject *variable, jobject object, const char *hint) {
  env = resolve(env, "setWeakGlobalReference");
  *variable = nullptr;
  if (!object) return;
  *variable = NewWeakGlobalRef(env, object, hint);
  if (!*variable) logSevere("ERR -cJBJNI::%s error creating WeakGlobalRef\n", "setWeakGlobalReference");
}

void cJBJNI::deleteGlobalReference(JNIEnv *env, jobject *variable, const char *hint) {
  env = resolve(env, "deleteGlobalReference");
  if (*variable) DeleteGlobalRef(env, *variable, hint);
  *variable = nullptr;
}

void cJBJNI::deleteWeakGlobalReference(JNIEnv *env, jobject *variable, const char *hint) {
  env = resolve(env, "deleteWeakGlobalReference");
  if (*variable) DeleteWeakGlobalRef(env, *variable, hint);
  *variable = nullptr;
}

jweak cJBJNI::copyReferenceToWeakReference(JNIEnv *env, jobject ref, const char *hint) {
  env = resolve(env, "copyReferenceToWeakReference");
  if (!ref) return nullptr;
  jweak weak = NewWeakGlobalRef(env, ref, hint);
  if (!weak) {
    logSevere("ERR -cJBJNI::%s error creating WeakGlobalRef\n", "setWeakGlobalReference");
    logSevere("ERR %s: error creating WeakGlobalRef\n", hint ? hint : "<null>");
  }
  return weak;
}

// ---------------------------------------------------------------------------
// classes, members and identity

namespace {
// A heap copy of a class name from allocateMemory, '.' turned into '/'.
class ClassNameCopy {
 public:
  explicit ClassNameCopy(const char *name) {
    m_text = cJBJNI::allocateMemory(static_cast<int>(std::strlen(name)) + 1);
    if (m_text) cJBJNI::createFullyQualifiedClassname(name, m_text);
  }
  ~ClassNameCopy() { cJBJNI::freeMemory(m_text); }
  ClassNameCopy(const ClassNameCopy &) = delete;
  ClassNameCopy &operator=(const ClassNameCopy &) = delete;
  const char *get() const { return m_text; }

 private:
  char *m_text = nullptr;
};
}  // namespace

jclass cJBJNI::FindClass(JNIEnv *env, const char *name, int kind, const char *hint) {
  env = resolve(env, "FindClass");
  if (!name) throw cJBExceptJNIFailure("%s", "FindClass");
  jclass cls = nullptr;
  {
    ClassNameCopy slashed(name);
    if (!slashed.get()) throw cJBExceptJNIFailure("%s", "FindClass");
    if (m_isUsingExistingJVM) {
      if (!m_hostClassUtil || !m_hostFindClass) {
        jclass local = env->FindClass("com/quenra/javab/ClassUtil");
        jmethodID mid = nullptr;
        if (local && !env->ExceptionCheck())
          mid = env->GetStaticMethodID(local, "findClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (!local || !mid || env->ExceptionCheck()) {
          env->ExceptionClear();
          if (local) env->DeleteLocalRef(local);
          logSevere("ERR -cJBJNI::%s host class lookup com/quenra/javab/ClassUtil.findClass not available\n",
                    "FindClass");
          throw cJBExceptJNIFailure("%s", "FindClass");
        }
        m_hostClassUtil = static_cast<jclass>(env->NewGlobalRef(local));
        m_hostFindClass = mid;
        env->DeleteLocalRef(local);
      }
      jstring jname = env->NewStringUTF(name);
      if (jname && !env->ExceptionCheck()) {
        cls = static_cast<jclass>(env->CallStaticObjectMethod(m_hostClassUtil, m_hostFindClass, jname));
      }
      if (jname) env->DeleteLocalRef(jname);  // allowed with an exception pending
    } else {
      cls = env->FindClass(slashed.get());
    }
  }
  checkForException(env, nullptr, "FindClass");
  if (!cls) throw cJBExceptJNIFailure("%s", "FindClass");
  jobject out = nullptr;
  return static_cast<jclass>(convertReference(env, &out, cls, kind, hint, "FindClass"));
}

jmethodID cJBJNI::getMethodID(JNIEnv *env, bool isStatic, jclass cls, const char *name, const char *signature) {
  env = resolve(env, "getMethodID");
  if (!cls || !name || !signature) throw cJBExceptJNIFailure("%s", "getMethodID");
  jmethodID mid = isStatic ? env->GetStaticMethodID(cls, name, signature) : env->GetMethodID(cls, name, signature);
  checkForException(env, "java/lang/NoSuchMethodError", "getMethodID");
  if (!mid) throw cJBExceptJNIFailure("%s", "getMethodID");
  return mid;
}

jmethodID cJBJNI::GetMethodID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getMethodID(env, false, cls, name, signature);
}

jmethodID cJBJNI::GetStaticMethodID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getMethodID(env, true, cls, name, signature);
}

jfieldID cJBJNI::getFieldID(JNIEnv *env, bool isStatic, jclass cls, const char *name, const char *signature) {
  env = resolve(env, "getFieldID");
  if (!cls || !name || !signature) throw cJBExceptJNIFailure("%s objectID=s NULL", "getFieldID");
  jfieldID fid = isStatic ? env->GetStaticFieldID(cls, name, signature) : env->GetFieldID(cls, name, signature);
  checkForException(env, "java/lang/NoSuchFieldError", "getFieldID");
  if (!fid) throw cJBExceptJNIFailure("%s objectID=s NULL", "getFieldID");
  return fid;
}

jfieldID cJBJNI::GetFieldID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getFieldID(env, false, cls, name, signature);
}

jfieldID cJBJNI::GetStaticFieldID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getFieldID(env, true, cls, name, signature);
}

jclass cJBJNI::GetObjectClass(JNIEnv *env, jobject object, int kind, const char *hint) {
  env = resolve(env, "GetObjectClass");
  if (!object) throw cJBExceptJNIFailure("%s", "GetObjectClass");
  jclass cls = env->GetObjectClass(object);
  checkForException(env, nullptr, "GetObjectClass");
  if (!cls) throw cJBExceptJNIFailure("%s", "GetObjectClass");
  jobject out = nullptr;
  return static_cast<jclass>(convertReference(env, &out, cls, kind, hint, "GetObjectClass"));
}

bool cJBJNI::IsInstanceOf(JNIEnv *env, jobject object, jclass cls) {
  env = resolve(env, "IsInstanceOf");
  return env->IsInstanceOf(object, cls) == JNI_TRUE;
}

jclass cJBJNI::IsInstanceOf(JNIEnv *env, jobject object, const char *className) {
  env = resolve(env, "IsInstanceOf");
  jclass cls = FindClass(env, className, LOCAL_REF, "IsInstanceOf");
  if (IsInstanceOf(env, object, cls)) return cls;
  DeleteLocalRef(env, cls, "IsInstanceOf");
  return nullptr;
}

jint cJBJNI::GetVersion(JNIEnv *env) {
  env = resolve(env, "GetVersion");
  jint v = env->GetVersion();
  checkForException(env, nullptr, "GetVersion");
  return v;
}

void cJBJNI::RegisterNative(JNIEnv *env, jclass cls, const JNINativeMethod *method) {
  env = resolve(env, "RegisterNative");
  if (!cls || !method) throw cJBExceptJNIFailure("%s", "RegisterNative");
  env->RegisterNatives(cls, method, 1);
  checkForException(env, nullptr, "RegisterNative");
}

jint cJBJNI::EnsureLocalCapacity(JNIEnv *env, jint capacity) {
  env = resolve(env, "EnsureLocalCapacity");
  jint r = env->EnsureLocalCapacity(capacity);
  checkForException(env, nullptr, "EnsureLocalCapacity");
  return r;
}

void cJBJNI::Throw(JNIEnv *env, jthrowable throwable) {
  env = resolve(env, "Throw");
  if (env->Throw(throwable) != 0) throw cJBExceptJNIFailure("%s", "Throw");
}

// ---------------------------------------------------------------------------
// strings

jstring cJBJNI::NewStringUTF(JNIEnv *env, const char *text, int kind) {
  if (!text) return nullptr;
  env = resolve(env, "NewStringUTF");
  jstring s = env->NewStringUTF(text);
  checkForException(env, nullptr, "NewStringUTF");
  if (!s) throw cJBExceptJNIFailure("%s", "NewStringUTF");
  jobject out = nullptr;
  return static_cast<jstring>(convertReference(env, &out, s, kind, text, "NewStringUTF"));
}

jstring cJBJNI::NewString(JNIEnv *env, const jchar *chars, jsize length, int kind) {
  if (!chars) return nullptr;
  env = resolve(env, "NewString");
  jstring s = env->NewString(chars, length);
  checkForException(env, nullptr, "NewString");
  if (!s) throw cJBExceptJNIFailure("%s", "NewString");
  jobject out = nullptr;
  return static_cast<jstring>(convertReference(env, &out, s, kind, "", "NewString"));
}

const jchar *cJBJNI::GetStringChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint) {
  env = resolve(env, "GetStringChars");
  if (!string) return nullptr;
  const jchar *chars = env->GetStringChars(string, isCopy);
  checkForException(env, nullptr, "GetStringChars");
  if (!chars) throw cJBExceptJNIFailure("%s", "GetStringChars");
  g_referenceTracker.trackChars(chars, hint);
  return chars;
}

const char *cJBJNI::GetStringUTFChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint) {
  env = resolve(env, "GetStringUTFChars");
  if (!string) return nullptr;
  const char *chars = env->GetStringUTFChars(string, isCopy);
  checkForException(env, nullptr, "GetStringUTFChars");
  if (!chars) throw cJBExceptJNIFailure("%s", "GetStringUTFChars");
  g_referenceTracker.trackChars(chars, hint);
  return chars;
}

void cJBJNI::ReleaseStringChars(JNIEnv *env, jstring string, const jchar *chars, const char *hint) {
  if (!chars) return;
  env = resolve(env, "ReleaseStringChars");
  g_referenceTracker.untrackChars(chars, hint);
  env->ReleaseStringChars(string, chars);
  checkForException(env, nullptr, "ReleaseStringChars");
}

void cJBJNI::ReleaseStringUTFChars(JNIEnv *env, jstring string, const char *chars, const char *hint) {
  if (!chars) return;
  env = resolve(env, "ReleaseStringUTFChars");
  g_referenceTracker.untrackChars(chars, hint);
  env->ReleaseStringUTFChars(string, chars);
  checkForException(env, nullptr, "ReleaseStringUTFChars");
}

// ---------------------------------------------------------------------------
// objects and method calls

jobject cJBJNI::NewObjectA(JNIEnv *env, jclass cls, jmethodID ctor, int kind, const char *hint,
                           const jvalue *args) {
  env = resolve(env, "NewObjectA");
  jobject o = env->NewObjectA(cls, ctor, args);
  checkForException(env, nullptr, "NewObjectA");
  if (!o) throw cJBExceptJNIFailure("%s", "NewObjectA");
  jobject out = nullptr;
  return convertReference(env, &out, o, kind, hint, "NewObjectA");
}

void cJBJNI::CallVoidMethodA(JNIEnv *env, jobject object, jmethodID method, const char * /*hint*/,
                             const jvalue *args) {
  env = resolve(env, "CallVoidMethodA");
  if (!object) throw cJBExceptJNIFailure("%s", "CallVoidMethodA");
  env->CallVoidMethodA(object, method, args);
  checkForException(env, nullptr, "CallVoidMethodA");
}

void cJBJNI::CallStaticVoidMethodA(JNIEnv *env, jclass cls, jmethodID method, const char * /*hint*/,
                                   const jvalue *args) {
  env = resolve(env, "CallStaticVoidMethodA");
  if (!cls) throw cJBExceptJNIFailure("%s", "CallStaticVoidMethodA");
  env->CallStaticVoidMethodA(cls, method, args);
  checkForException(env, nullptr, "CallStaticVoidMethodA");
}

jobject cJBJNI::CallObjectMethodA(JNIEnv *env, jobject object, jmethodID method, int kind, const char *hint,
                                  const jvalue *args) {
  env = resolve(env, "CallObjectMethodA");
  if (!object) throw cJBExceptJNIFailure("%s", "CallObjectMethodA");
  jobject r = env->CallObjectMethodA(object, method, args);
  checkForException(env, nullptr, "CallObjectMethodA");
  jobject out = nullptr;
  return convertReference(env, &out, r, kind, hint, "CallObjectMethodA");
}

jobject cJBJNI::CallStaticObjectMethodA(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                        const jvalue *args) {
  env = resolve(env, "CallStaticObjectMethodA");
  if (!cls) throw cJBExceptJNIFailure("%s", "CallStaticObjectMethodA");
  jobject r = env->CallStaticObjectMethodA(cls, method, args);
  checkForException(env, nullptr, "CallStaticObjectMethodA");
  jobject out = nullptr;
  return convertReference(env, &out, r, kind, hint, "CallStaticObjectMethodA");
}

jobject cJBJNI::CallStaticObjectMethodV(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                        va_list args) {
  env = resolve(env, "CallStaticObjectMethodV");
  if (!cls) throw cJBExceptJNIFailure("%s", "CallStaticObjectMethodV");
  jobject r = env->CallStaticObjectMethodV(cls, method, args);
  checkForException(env, nullptr, "CallStaticObjectMethodV");
  jobject out = nullptr;
  return convertReference(env, &out, r, kind, hint, "CallStaticObjectMethodV");
}

jobject cJBJNI::CallStaticObjectMethod(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                       ...) {
  va_list args;
  va_start(args, hint);
  try {
    jobject r = CallStaticObjectMethodV(env, cls, method, kind, hint, args);
    va_end(args);
    return r;
  } catch (...) {
    va_end(args);
    throw;
  }
}

#define JB_JNI_DEFINE_CALLS(Name, T, A)                                                                     \
  T cJBJNI::Call##Name##MethodA(JNIEnv *env, jobject object, jmethodID method, const char * /*hint*/,       \
                                const jvalue *args) {                                                       \
    env = resolve(env, "Call" #Name "MethodA");                                                             \
    if (!object) throw cJBExceptJNIFailure("%s", "Call" #Name "MethodA");                                   \
    T r = env->Call##Name##MethodA(object, method, args);                                                   \
    checkForException(env, nullptr, "Call" #Name "MethodA");                                                \
    return r;                                                                                               \
  }                                                                                                         \
  T cJBJNI::CallStatic##Name##MethodA(JNIEnv *env, jclass cls, jmethodID method, const char * /*hint*/,     \
                                      const jvalue *args) {                                                 \
    env = resolve(env, "CallStatic" #Name "MethodA");                                                       \
    if (!cls) throw cJBExceptJNIFailure("%s", "CallStatic" #Name "MethodA");                                \
    T r = env->CallStatic##Name##MethodA(cls, method, args);                                                \
    checkForException(env, nullptr, "CallStatic" #Name "MethodA");                                         \
    return r;                                                                                               \
  }                                                                                                         \
  T cJBJNI::Call##Name##MethodV(JNIEnv *env, jobject object, jmethodID method, const char * /*hint*/,       \
                                va_list args) {                                                             \
    env = resolve(env, "Call" #Name "MethodV");                                                             \
    if (!object) throw cJBExceptJNIFailure("%s", "Call" #Name "MethodV");                                   \
    T r = env->Call##Name##MethodV(object, method, args);                                                   \
    checkForException(env, nullptr, "Call" #Name "MethodV");                                                \
    return r;                                                                                               \
  }                                                                                                         \
  T cJBJNI::CallStatic##Name##MethodV(JNIEnv *env, jclass cls, jmethodID method, const char * /*hint*/,     \
                                      va_list args) {                                                       \
    env = resolve(env, "CallStatic" #Name "MethodV");                                                       \
    if (!cls) throw cJBExceptJNIFailure("%s", "CallStatic" #Name "MethodV");                                \
    T r = env->CallStatic##Name##MethodV(cls, method, args);                                                \
    checkForException(env, nullptr, "CallStatic" #Name "MethodV");                                         \
    return r;                                                                                               \
  }                                                                                                         \
  T cJBJNI::Call##Name##Method(JNIEnv *env, jobject object, jmethodID method, const char *hint, ...) {      \
    env = resolve(env, hint ? hint : "<null>");                                                             \
    va_list args;                                                                                           \
    va_start(args, hint);                                                                                   \
    try {                                                                                                   \
      T r = Call##Name##MethodV(env, object, method, hint, args);                                           \
      va_end(args);                                                                                         \
      return r;                                                                                             \
    } catch (...) {                                                                                         \
      va_end(args);                                                                                         \
      throw;                                                                                                \
    }                                                                                                       \
  }                                                                                                         \
  T cJBJNI::CallStatic##Name##Method(JNIEnv *env, jclass cls, jmethodID method, const char *hint, ...) {    \
    env = resolve(env, hint ? hint : "<null>");                                                             \
    va_list args;                                                                                           \
    va_start(args, hint);                                                                                   \
    try {                                                                                                   \
      T r = CallStatic##Name##MethodV(env, cls, method, hint, args);                                        \
      va_end(args);                                                                                         \
      return r;                                                                                             \
    } catch (...) {                                                                                         \
      va_end(args);                                                                                         \
      throw;                                                                                                \
    }                                                                                                       \
  }
JB_JNI_PRIMITIVES(JB_JNI_DEFINE_CALLS)
#undef JB_JNI_DEFINE_CALLS

// ---------------------------------------------------------------------------
// arrays

#define JB_JNI_DEFINE_ARRAYS(Name, T, A)                                                                     \
  A cJBJNI::New##Name##Array(JNIEnv *env, jsize length, int kind, const char *hint) {                        \
    env = resolve(env, "New" #Name "Array");                                                                 \
    A a = env->New##Name##Array(length);                                                                     \
    checkForException(env, nullptr, "New" #Name "Array");                                                    \
    if (!a) throw cJBExceptJNIFailure("%s", "New" #Name "Array");                                            \
    jobject out = nullptr;                                                                                   \
    return static_cast<A>(convertReference(env, &out, a, kind, hint, "New" #Name "Array"));                  \
  }                                                                                                          \
  void cJBJNI::Get##Name##ArrayRegion(JNIEnv *env, A array, jsize start, jsize count, T *dest) {             \
    if (dest) dest[0] = 0;                                                                                   \
    env = resolve(env, "Get" #Name "ArrayRegion");                                                           \
    env->Get##Name##ArrayRegion(array, start, count, dest);                                                  \
    checkForException(env, nullptr, "Get" #Name "ArrayRegion");                                              \
  }                                                                                                          \
  void cJBJNI::Set##Name##ArrayRegion(JNIEnv *env, A array, jsize start, jsize count, const T *source,       \
                                      const char * /*hint*/) {                                               \
    env = resolve(env, "Set" #Name "ArrayRegion");                                                           \
    env->Set##Name##ArrayRegion(array, start, count, source);                                                \
    checkForException(env, nullptr, "Set" #Name "ArrayRegion");                                              \
  }                                                                                                          \
  T *cJBJNI::Get##Name##ArrayElements(JNIEnv *env, A array, const char *hint) {                              \
    env = resolve(env, "Get" #Name "ArrayElements");                                                         \
    T *e = env->Get##Name##ArrayElements(array, nullptr);                                                    \
    checkForException(env, nullptr, "Get" #Name "ArrayElements");                                            \
    if (!e) throw cJBExceptJNIFailure("%s", "Get" #Name "ArrayElements");                                    \
    g_referenceTracker.trackElements(e, hint);                                                               \
    return e;                                                                                                \
  }                                                                                                          \
  void cJBJNI::Release##Name##ArrayElements(JNIEnv *env, A array, T *elements, const char *hint) {           \
    env = resolve(env, "Release" #Name "ArrayElements");                                                     \
    env->Release##Name##ArrayElements(array, elements, 0);                                                   \
    checkForException(env, nullptr, "Release" #Name "ArrayElements");                                        \
    g_referenceTracker.untrackElements(elements, hint);                                                      \
  }                                                                                                          \
  void cJBJNI::Get##Name##Array(JNIEnv *env, A array, T *dest) {                                             \
    env = resolve(env, "Get" #Name "Array");                                                                 \
    jsize n = GetArrayLength(env, array);                                                                    \
    env->Get##Name##ArrayRegion(array, 0, n, dest);                                                          \
    checkForException(env, nullptr, "Get" #Name "Array");                                                    \
  }
JB_JNI_PRIMITIVES(JB_JNI_DEFINE_ARRAYS)
#undef JB_JNI_DEFINE_ARRAYS

jobjectArray cJBJNI::NewObjectArray(JNIEnv *env, jsize length, jclass elementClass, int kind, const char *hint) {
  env = resolve(env, "NewObjectArray");
  jobjectArray a = env->NewObjectArray(length, elementClass, nullptr);
  checkForException(env, nullptr, "NewObjectArray");
  if (!a) throw cJBExceptJNIFailure("%s", "NewObjectArray");
  jobject out = nullptr;
  return static_cast<jobjectArray>(convertReference(env, &out, a, kind, hint, "NewObjectArray"));
}

jobject cJBJNI::GetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index, int kind, const char *hint) {
  env = resolve(env, "GetObjectArrayElement");
  jobject e = env->GetObjectArrayElement(array, index);
  checkForException(env, nullptr, "GetObjectArrayElement");
  jobject out = nullptr;
  return convertReference(env, &out, e, kind, hint, "GetObjectArrayElement");
}

void cJBJNI::SetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index, jobject object,
                                   const char * /*hint*/) {
  env = resolve(env, "SetObjectArrayElement");
  env->SetObjectArrayElement(array, index, object);
  checkForException(env, nullptr, "SetObjectArrayElement");
}

jsize cJBJNI::GetArrayLength(JNIEnv *env, jarray array) {
  env = resolve(env, "GetArrayLength");
  jsize n = env->GetArrayLength(array);
  checkForException(env, nullptr, "GetArrayLength");
  return n;
}

// ---------------------------------------------------------------------------
// fields

#define JB_JNI_DEFINE_FIELDS(Name, T, A)                                                  \
  T cJBJNI::Get##Name##Field(JNIEnv *env, jobject object, jfieldID field) {               \
    env = resolve(env, "Get" #Name "Field");                                              \
    T v = env->Get##Name##Field(object, field);                                           \
    checkForException(env, nullptr, "Get" #Name "Field");                                 \
    return v;                                                                             \
  }                                                                                       \
  T cJBJNI::GetStatic##Name##Field(JNIEnv *env, jclass cls, jfieldID field) {             \
    env = resolve(env, "GetStatic" #Name "Field");                                        \
    T v = env->GetStatic##Name##Field(cls, field);                                        \
    checkForException(env, nullptr, "GetStatic" #Name "Field");                           \
    return v;                                                                             \
  }                                                                                       \
  void cJBJNI::Set##Name##Field(JNIEnv *env, jobject object, jfieldID field, T value) {   \
    env = resolve(env, "Set" #Name "Field");                                              \
    env->Set##Name##Field(object, field, value);                                          \
    checkForException(env, nullptr, "Set" #Name "Field");                                 \
  }                                                                                       \
  void cJBJNI::SetStatic##Name##Field(JNIEnv *env, jclass cls, jfieldID field, T value) { \
    env = resolve(env, "SetStatic" #Name "Field");                                        \
    env->SetStatic##Name##Field(cls, field, value);                                       \
    checkForException(env, nullptr, "SetStatic" #Name "Field");                           \
  }
JB_JNI_PRIMITIVES(JB_JNI_DEFINE_FIELDS)
#undef JB_JNI_DEFINE_FIELDS

jobject cJBJNI::GetObjectField(JNIEnv *env, jobject object, jfieldID field, int kind, const char *hint) {
  env = resolve(env, "GetObjectField");
  jobject v = env->GetObjectField(object, field);
  checkForException(env, nullptr, "GetObjectField");
  jobject out = nullptr;
  return convertReference(env, &out, v, kind, hint, "GetObjectField");
}

jobject cJBJNI::GetStaticObjectField(JNIEnv *env, jclass cls, jfieldID field, int kind, const char *hint) {
  env = resolve(env, "GetStaticObjectField");
  jobject v = env->GetStaticObjectField(cls, field);
  checkForException(env, nullptr, "GetStaticObjectField");
  jobject out = nullptr;
  return convertReference(env, &out, v, kind, hint, "GetStaticObjectField");
}

void cJBJNI::SetObjectField(JNIEnv *env, jobject object, jfieldID field, jobject value) {
  env = resolve(env, "SetObjectField");
  env->SetObjectField(object, field, value);
  checkForException(env, nullptr, "SetObjectField");
}

void cJBJNI::SetStaticObjectField(JNIEnv *env, jclass cls, jfieldID field, jobject value) {
  env = resolve(env, "SetStaticObjectField");
  env->SetStaticObjectField(cls, field, value);
  checkForException(env, nullptr, "SetStaticObjectField");
}
