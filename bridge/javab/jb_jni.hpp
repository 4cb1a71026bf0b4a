// The checked JNI layer: every JNI call of the bridge goes through one of these
// static members. Each resolves the environment (null means the one given to
// init), refuses a null call target where it has one, makes the call, turns a
// pending Java exception into cJBExceptJavaException (after telling the
// registered handler), refuses a missing result where one is required and
// turns a new local reference into the kind the caller asked for.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <string>
#include <type_traits>

#include "jb_except.hpp"

// A UTF-8 text as Java holds it, in UTF-16: a character outside the Basic
// Multilingual Plane becomes its surrogate pair. What is not well formed
// becomes U+FFFD, once for each longest start of a sequence that is cut
// short and for each byte that starts none; a surrogate written as three
// bytes and the two-byte NUL (Java's own modified UTF-8) are kept.
std::u16string jbUtf16FromUtf8(const char *text);

// Told of the references, characters, elements and memory blocks the layer
// makes and releases. It records nothing: every notification does nothing,
// only showHangingRefs has an effect.
class cJBJNIRefTracker {
 public:
  cJBJNIRefTracker() = default;
  virtual ~cJBJNIRefTracker() = default;

  // Writes "showHangingRefs\n" to standard output and flushes every stream.
  void showHangingRefs();

  void trackReference(int /*kind*/, const void * /*ref*/, const char * /*hint*/) {}
  void untrackReference(int /*kind*/, const void * /*ref*/, const char * /*hint*/) {}
  void trackChars(const void * /*chars*/, const char * /*hint*/) {}
  void untrackChars(const void * /*chars*/, const char * /*hint*/) {}
  void trackElements(const void * /*elements*/, const char * /*hint*/) {}
  void untrackElements(const void * /*elements*/, const char * /*hint*/) {}
  void trackMemory(const void * /*block*/, const char * /*hint*/) {}
  void untrackMemory(const void * /*block*/, const char * /*hint*/) {}
  void trackClient(const void * /*object*/, const char * /*hint*/) {}
  void untrackClient(const void * /*object*/, const char * /*hint*/) {}
  void cleanup() {}
  void logReferences() {}
};

// The element types of the typed JNI families: name, JNI type, array type.
#define JB_JNI_PRIMITIVES(X) \
  X(Boolean, jboolean, jbooleanArray) \
  X(Byte, jbyte, jbyteArray) \
  X(Char, jchar, jcharArray) \
  X(Short, jshort, jshortArray) \
  X(Int, jint, jintArray) \
  X(Long, jlong, jlongArray) \
  X(Float, jfloat, jfloatArray) \
  X(Double, jdouble, jdoubleArray)

class cJBJNI {
 public:
  using AllocateFn = char *(*)(int bytes);
  using FreeFn = void (*)(char *block);

  // Reference kinds; only GLOBAL_REF and WEAKGLOBAL_REF change a new reference.
  static const int LOCAL_REF = 1;
  static const int GLOBAL_REF = 2;
  static const int WEAKGLOBAL_REF = 3;
  static const int STRING_REF = 4;
  static const int ARRAY_REF = 5;
  static const int MEMORY_REF = 6;
  static const int CLIENT_REF = 7;

  // Outcomes of the exception check.
  static const int EXCEPTION_OK = 0;
  static const int EXCEPTION_INVALID = 1;
  static const int EXCEPTION_PROCESSING_ERROR = 2;

  static JNIEnv *m_hJNI;
  static int m_isUsingExistingJVM;

  // ---- set-up and shared state ----
  static void init(JNIEnv *env);
  static void cleanup();
  static void setIsUsingExistingJVM(int value);
  static void registerExceptionHandler(cJBExceptionHandler *handler);
  static void registerAllocateMemoryCB(AllocateFn fn);
  static void registerFreeMemoryCB(FreeFn fn);
  static char *allocateMemory(int bytes);
  static void freeMemory(char *block);
  static void suspendExceptionChecking();
  static void resumeExceptionChecking();
  static bool isCheckingExceptions();
  static void trackClientReference(void *object, const char *hint);
  static void untrackClientReference(void *object, const char *hint);
  static void showHangingReferences();
  static void logHangingReferences();
  static const char *getTypeName(int kind);
  static void createFullyQualifiedClassname(const char *source, char *destination);

  // ---- references ----
  static jobject NewGlobalRef(JNIEnv *env, jobject object, const char *hint);
  static jweak NewWeakGlobalRef(JNIEnv *env, jobject object, const char *hint);
  static void DeleteLocalRef(JNIEnv *env, jobject ref, const char *hint);
  static void DeleteGlobalRef(JNIEnv *env, jobject ref, const char *hint);
  static void DeleteWeakGlobalRef(JNIEnv *env, jweak ref, const char *hint);
  static void setGlobalReference(JNIEnv *env, jobject *variable, jobject object, const char *hint);
  static void setWeakGlobalReference(JNIEnv *env, jobject *variable, jobject object, const char *hint);
  static void deleteGlobalReference(JNIEnv *env, jobject *variable, const char *hint);
  static void deleteWeakGlobalReference(JNIEnv *env, jobject *variable, const char *hint);
  static jweak copyReferenceToWeakReference(JNIEnv *env, jobject ref, const char *hint);

  // Typed forms of the variable members (jclass, jstring, ... variables).
  template <class R> static void setGlobalReference(JNIEnv *env, R **variable, jobject object, const char *hint) {
    jobject v = nullptr;
    *variable = nullptr;
    setGlobalReference(env, &v, object, hint);
    *variable = static_cast<R *>(v);
  }
  template <class R>
  static void setWeakGlobalReference(JNIEnv *env, R **variable, jobject object, const char *hint) {
    jobject v = nullptr;
    *variable = nullptr;
    setWeakGlobalReference(env, &v, object, hint);
    *variable = static_cast<R *>(v);
  }
  template <class R> static void deleteGlobalReference(JNIEnv *env, R **variable, const char *hint) {
    jobject v = *variable;
    deleteGlobalReference(env, &v, hint);
    *variable = nullptr;
  }
  template <class R> static void deleteWeakGlobalReference(JNIEnv *env, R **variable, const char *hint) {
    jobject v = *variable;
    deleteWeakGlobalReference(env, &v, hint);
    *variable = nullptr;
  }

  // ---- classes, members and identity ----
  static jclass FindClass(JNIEnv *env, const char *name, int kind, const char *hint);
  static jmethodID GetMethodID(JNIEnv *env, jclass cls, const char *name, const char *signature);
  static jmethodID GetStaticMethodID(JNIEnv *env, jclass cls, const char *name, const char *signature);
  static jfieldID GetFieldID(JNIEnv *env, jclass cls, const char *name, const char *signature);
  static jfieldID GetStaticFieldID(JNIEnv *env, jclass cls, const char *name, const char *signature);
  static jclass GetObjectClass(JNIEnv *env, jobject object, int kind, const char *hint);
  static bool IsInstanceOf(JNIEnv *env, jobject object, jclass cls);
  static jclass IsInstanceOf(JNIEnv *env, jobject object, const char *className);
  static jint GetVersion(JNIEnv *env);
  static void RegisterNative(JNIEnv *env, jclass cls, const JNINativeMethod *method);
  static jint EnsureLocalCapacity(JNIEnv *env, jint capacity);
  static void Throw(JNIEnv *env, jthrowable throwable);

  // ---- strings ----
  static jstring NewStringUTF(JNIEnv *env, const char *text, int kind);
  static jstring NewString(JNIEnv *env, const jchar *chars, jsize length, int kind);
  static const jchar *GetStringChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint);
  static const char *GetStringUTFChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint);
  static void ReleaseStringChars(JNIEnv *env, jstring string, const jchar *chars, const char *hint);
  static void ReleaseStringUTFChars(JNIEnv *env, jstring string, const char *chars, const char *hint);

  // ---- objects and method calls ----
  static jobject NewObjectA(JNIEnv *env, jclass cls, jmethodID ctor, int kind, const char *hint, const jvalue *args);
  static void CallVoidMethodA(JNIEnv *env, jobject object, jmethodID method, const char *hint, const jvalue *args);
  static void CallStaticVoidMethodA(JNIEnv *env, jclass cls, jmethodID method, const char *hint, const jvalue *args);
  static jobject CallObjectMethodA(JNIEnv *env, jobject object, jmethodID method, int kind, const char *hint,
                                   const jvalue *args);
  static jobject CallStaticObjectMethodA(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                         const jvalue *args);
  static jobject CallStaticObjectMethodV(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                         va_list args);
  static jobject CallStaticObjectMethod(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint, ...);

#define JB_JNI_DECLARE_CALLS(Name, T, A) \
  static T Call##Name##MethodA(JNIEnv *env, jobject object, jmethodID method, const char *hint, \
                               const jvalue *args); \
  static T CallStatic##Name##MethodA(JNIEnv *env, jclass cls, jmethodID method, const char *hint, \
                                     const jvalue *args); \
  static T Call##Name##MethodV(JNIEnv *env, jobject object, jmethodID method, const char *hint, va_list args); \
  static T CallStatic##Name##MethodV(JNIEnv *env, jclass cls, jmethodID method, const char *hint, va_list args); \
  static T Call##Name##Method(JNIEnv *env, jobject object, jmethodID method, const char *hint, ...); \
  static T CallStatic##Name##Method(JNIEnv *env, jclass cls, jmethodID method, const char *hint, ...);
  JB_JNI_PRIMITIVES(JB_JNI_DECLARE_CALLS)
#undef JB_JNI_DECLARE_CALLS

  // ---- arrays ----
#define JB_JNI_DECLARE_ARRAYS(Name, T, A) \
  static A New##Name##Array(JNIEnv *env, jsize length, int kind, const char *hint); \
  static void Get##Name##ArrayRegion(JNIEnv *env, A array, jsize start, jsize count, T *dest); \
  static void Set##Name##ArrayRegion(JNIEnv *env, A array, jsize start, jsize count, const T *source, \
                                     const char *hint); \
  static T *Get##Name##ArrayElements(JNIEnv *env, A array, const char *hint); \
  static void Release##Name##ArrayElements(JNIEnv *env, A array, T *elements, const char *hint); \
  static void Get##Name##Array(JNIEnv *env, A array, T *dest);
  JB_JNI_PRIMITIVES(JB_JNI_DECLARE_ARRAYS)
#undef JB_JNI_DECLARE_ARRAYS

  static jobjectArray NewObjectArray(JNIEnv *env, jsize length, jclass elementClass, int kind, const char *hint);
  static jobject GetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index, int kind, const char *hint);
  static void SetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index, jobject object, const char *hint);
  static jsize GetArrayLength(JNIEnv *env, jarray array);

  // ---- fields ----
#define JB_JNI_DECLARE_FIELDS(Name, T, A) \
  static T Get##Name##Field(JNIEnv *env, jobject object, jfieldID field); \
  static T GetStatic##Name##Field(JNIEnv *env, jclass cls, jfieldID field); \
  static void Set##Name##Field(JNIEnv *env, jobject object, jfieldID field, T value); \
  static void SetStatic##Name##Field(JNIEnv *env, jclass cls, jfieldID field, T value);
  JB_JNI_PRIMITIVES(JB_JNI_DECLARE_FIELDS)
#undef JB_JNI_DECLARE_FIELDS

  static jobject GetObjectField(JNIEnv *env, jobject object, jfieldID field, int kind, const char *hint);
  static jobject GetStaticObjectField(JNIEnv *env, jclass cls, jfieldID field, int kind, const char *hint);
  static void SetObjectField(JNIEnv *env, jobject object, jfieldID field, jobject value);
  static void SetStaticObjectField(JNIEnv *env, jclass cls, jfieldID field, jobject value);

  cJBJNI(const cJBJNI &) = default;
  cJBJNI &operator=(const cJBJNI &) = default;

 private:
  virtual ~cJBJNI();

  // The environment to use: env, else m_hJNI; with neither the line
  // "%s Error: env=%p\n" goes to the log and cJBExceptJNIFailure(name) is
  // raised, so nothing reaches the virtual machine.
  static JNIEnv *resolve(JNIEnv *env, const char *name);
  static void checkForException(JNIEnv *env, const char *expectedClass, const char *name);
  static jobject convertReference(JNIEnv *env, jobject *out, jobject local, int kind, const char *hint,
                                  const char *name);
  // The frames the wrapped calls share, one per call family (defined and
  // used in jb_jni.cpp only).
  template <class R, class Target, class... Args>
  static R checkedCall(JNIEnv *env, const char *name, bool needsTarget, Target target,
                       R (JNIEnv::*call)(Target, Args...), std::type_identity_t<Args>... args);
  template <class Target, class... Args>
  static jobject objectResult(JNIEnv *env, const char *name, bool needsTarget, Target target, int kind,
                              const char *hint, jobject (JNIEnv::*call)(Target, Args...),
                              std::type_identity_t<Args>... args);
  template <class C>
  static const C *stringChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint,
                              const C *(JNIEnv::*get)(jstring, jboolean *), const char *label);
  template <class C>
  static void releaseStringChars(JNIEnv *env, jstring string, const C *chars, const char *hint,
                                 void (JNIEnv::*release)(jstring, const C *), const char *label);
  template <class Id>
  static Id memberID(JNIEnv *env, jclass cls, const char *name, const char *signature,
                     Id (JNIEnv::*lookup)(jclass, const char *, const char *), const char *label,
                     const char *missingError, const char *failureSuffix);
  static jmethodID getMethodID(JNIEnv *env, bool isStatic, jclass cls, const char *name, const char *signature);
  static jfieldID getFieldID(JNIEnv *env, bool isStatic, jclass cls, const char *name, const char *signature);
  static void preJNICall() {}
  static void postJNICall() {}

  static cJBExceptionHandler *m_exceptionHandler;
  static bool m_bCheckExceptions;
  static AllocateFn m_pfAllocateMemory;
  static FreeFn m_pfFreeMemory;
  static cJBJNIRefTracker g_referenceTracker;
  static jclass m_hostClassUtil;
  static jmethodID m_hostFindClass;
};
