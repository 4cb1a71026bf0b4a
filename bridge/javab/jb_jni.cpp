// The checked JNI layer (see jb_jni.hpp). Every member runs the same frame:
// environment, target, call, exception check, result, kind, tracker.
#include "jb_jni.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jb_log.hpp"

// Wraps JNI calls so that a failure on either side reaches the caller as a C++ exception:
// cJBExceptJavaException when Java threw, cJBExceptJNIFailure when an environment, a required
// argument or a required result is missing. A call finds its environment through resolve and is
// followed by checkForException; an object result then goes through convertReference, which turns
// the local reference into the kind asked for and informs g_referenceTracker. The state is static
// and so shared by all users of the class: one fallback environment, one handler, one checking
// flag. init has to run before any call that passes no environment.
JNIEnv *cJBJNI::m_hJNI = nullptr;
int cJBJNI::m_isUsingExistingJVM = 0;
cJBExceptionHandler *cJBJNI::m_exceptionHandler = nullptr;
bool cJBJNI::m_bCheckExceptions = true;
// Null until registered, which makes allocateMemory use malloc. The two callbacks belong together
// and should be set before the first allocation, because a block must be released by the side that
// allocated it.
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

// Afterwards a call that passes no environment throws from resolve until init runs again. The
// exception handler and the memory callbacks stay registered.
void cJBJNI::cleanup() {
  g_referenceTracker.cleanup();
  m_hJNI = nullptr;
}

void cJBJNI::setIsUsingExistingJVM(int value) { m_isUsingExistingJVM = value; }

void cJBJNI::registerExceptionHandler(cJBExceptionHandler *handler) { m_exceptionHandler = handler; }

// A null is ignored, so a callback once set can be replaced but not removed.
void cJBJNI::registerAllocateMemoryCB(AllocateFn fn) {
  if (fn) m_pfAllocateMemory = fn;
}

void cJBJNI::registerFreeMemoryCB(FreeFn fn) {
  if (fn) m_pfFreeMemory = fn;
}

// Blocks from a callback are not tracked, those from malloc are. A size of zero or less still asks
// malloc for one byte, so a null from that path means that memory ran out.
char *cJBJNI::allocateMemory(int bytes) {
  if (m_pfAllocateMemory) return m_pfAllocateMemory(bytes);
  auto *block = static_cast<char *>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  g_referenceTracker.trackMemory(block, "allocate");
  return block;
}

// A registered callback also receives null and has to accept it; only the malloc path tests for it
// first.
void cJBJNI::freeMemory(char *block) {
  if (m_pfFreeMemory) {
    m_pfFreeMemory(block);
    return;
  }
  if (!block) return;
  g_referenceTracker.untrackMemory(block, "free");
  std::free(block);
}

// This is one flag, not a count: after two suspends a single resume turns checking back on. While
// it is off, checkForException returns at once and leaves a Java exception pending, yet the
// wrappers' own null tests still throw.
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
  // Indexed by kind - 1, so the order of the names must follow the kind values from LOCAL_REF to
  // CLIENT_REF; a new kind needs its name at the same place.
  static const char *const names[] = {"local", "global", "weakGlobal", "string", "array", "memory", "client"};
  if (kind >= LOCAL_REF && kind <= CLIENT_REF) return names[kind - 1];
  return "*** unknown";
}

// The destination must hold strlen(source) + 1 bytes. java.lang.String becomes java/lang/String, a
// name already in that form is copied unchanged, and with either argument null nothing is written.
void cJBJNI::createFullyQualifiedClassname(const char *source, char *destination) {
  if (!source || !destination) return;
  for (; *source; ++source, ++destination) *destination = *source == '.' ? '/' : *source;
  *destination = '\0';
}

// ---------------------------------------------------------------------------
// the frame

JNIEnv *cJBJNI::resolve(JNIEnv *env, const char *name) {
  // The caller's environment wins over the stored one. A JNIEnv is valid only on its own thread,
  // so code on another thread has to pass its own instead of relying on the fallback.
  if (env) return env;
  if (m_hJNI) return m_hJNI;
  logSevere("%s Error: env=%p\n", name, static_cast<void *>(nullptr));
  throw cJBExceptJNIFailure("%s", name);
}

// Turns a pending Java exception into a C++ one. expectedClass names an exception that the caller
// takes as a normal answer: it is swallowed and the method returns. Any other throwable goes to
// the registered handler and then leaves as cJBExceptJavaException; the cJBExceptJNIFailure at the
// end is for a failure without a throwable to show.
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
        // FindClass and IsInstanceOf may not be called while an exception is pending, so it is
        // cleared first. The local reference in throwable keeps the object for the handler.
        env->ExceptionClear();
        if (expectedClass) {
          jclass expected = env->FindClass(expectedClass);
          if (env->ExceptionCheck()) {
            outcome = EXCEPTION_PROCESSING_ERROR;
          } else if (!expected) {
            logSevere("    ERR: %s: Can't find class '%s'\n", "checkForException", expectedClass);
            outcome = EXCEPTION_PROCESSING_ERROR;
          } else if (env->IsInstanceOf(throwable, expected) == JNI_TRUE) {
            // Subclasses of the expected class count as well. For a missing method,
            // NoSuchMethodError is both expected and thrown, so the outcome goes from
            // EXCEPTION_INVALID back to EXCEPTION_OK and the caller learns of the miss from its
            // null ID.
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
  // Clears what the class lookup above may itself have raised, so that nothing is pending when the
  // handler runs or the method returns.
  env->ExceptionClear();
  if (outcome == EXCEPTION_OK) return;
  if (throwable) {
    if (m_exceptionHandler) {
      try {
        m_exceptionHandler->handleJavaException(throwable);
      } catch (...) {
        // The handler may throw a C++ exception of its own, which then takes the place of
        // cJBExceptJavaException. The local reference is released before it passes on.
        env->DeleteLocalRef(throwable);
        throw;
      }
      // The handler may have made JNI calls that raised something new; it must not stay pending
      // behind the C++ exception thrown below.
      env->ExceptionClear();
    }
    env->DeleteLocalRef(throwable);
    throw cJBExceptJavaException("%s", name);
  }
  throw cJBExceptJNIFailure("%s", name);
}

// Takes over the local reference it is given. For GLOBAL_REF the object is tracked as local,
// NewGlobalRef makes and tracks the global one, and DeleteLocalRef untracks and frees the local,
// so the caller must not use the old handle again. Any kind other than global or weak keeps the
// local. A null local is passed on as null; a failed conversion gives null too, but with a log
// line.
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

// The frame of a wrapped call: the environment, the target refused when null
// (where the call needs one), the call, the exception check, the result.
template <class R, class Target, class... Args>
R cJBJNI::checkedCall(JNIEnv *env, const char *name, bool needsTarget, Target target,
                      R (JNIEnv::*call)(Target, Args...), std::type_identity_t<Args>... args) {
  // Args is deduced from the member pointer alone. std::type_identity_t keeps the passed values
  // out of the deduction, so they are converted to the JNI parameter types and need not match them
  // exactly.
  env = resolve(env, name);
  // The field accessors and GetObjectArrayElement pass needsTarget as false, so their callers must
  // supply a valid object, class or array themselves.
  if (needsTarget && !target) throw cJBExceptJNIFailure("%s", name);
  if constexpr (std::is_void_v<R>) {
    (env->*call)(target, args...);
    checkForException(env, nullptr, name);
  } else {
    R r = (env->*call)(target, args...);
    // The check comes before r is handed on, because the result of a JNI call has no meaning while
    // an exception is pending.
    checkForException(env, nullptr, name);
    return r;
  }
}

// The same for an object result, kept as the kind of reference asked for.
template <class Target, class... Args>
jobject cJBJNI::objectResult(JNIEnv *env, const char *name, bool needsTarget, Target target, int kind,
                             const char *hint, jobject (JNIEnv::*call)(Target, Args...),
                             std::type_identity_t<Args>... args) {
  // A null here can be a proper answer, such as a Java method that returns null or a field that
  // holds it, so it is passed on without a throw, unlike in NewObjectA.
  jobject r = checkedCall<jobject, Target, Args...>(env, name, needsTarget, target, call, args...);
  jobject out = nullptr;
  return convertReference(env, &out, r, kind, hint, name);
}

// ---------------------------------------------------------------------------
// references

jobject cJBJNI::NewGlobalRef(JNIEnv *env, jobject object, const char *hint) {
  env = resolve(env, "NewGlobalRef");
  if (!object) return nullptr;
  // The new reference comes on top of the caller's own, which stays valid and must be deleted
  // separately. JNI gives null when memory runs out, and no exception check follows, so callers
  // test the result.
  jobject ref = env->NewGlobalRef(object);
  g_referenceTracker.trackReference(GLOBAL_REF, ref, hint);
  return ref;
}

// A weak reference does not keep the object alive. The collector may take the object at any time,
// so a strong reference has to be made from it, and tested for null, before use.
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
  // Untracked before the deletion, since the JVM may give the same handle value to a new reference
  // once this one is gone.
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
  // Resolved first, so that a missing environment throws before the variable is touched. The old
  // value is overwritten without being deleted; a variable still holding a reference goes through
  // deleteGlobalReference first.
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

// Clearing the variable after the deletion makes a second call on it do nothing, so clean-up code
// can run more than once.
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

// Unlike convertReference, this leaves ref untouched: the caller still owns it and now has the
// weak one to delete as well. A failure is logged and gives null, not an exception.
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
  // The name must not be null, which FindClass checks beforehand. After a failed allocation get()
  // gives null, and FindClass turns that into an exception.
  explicit ClassNameCopy(const char *name) {
    m_text = cJBJNI::allocateMemory(static_cast<int>(std::strlen(name)) + 1);
    if (m_text) cJBJNI::createFullyQualifiedClassname(name, m_text);
  }
  // Also runs when FindClass throws halfway, so the block is released on those paths too.
  ~ClassNameCopy() { cJBJNI::freeMemory(m_text); }
  // Copying is ruled out because two owners would free the same block.
  ClassNameCopy(const ClassNameCopy &) = delete;
  ClassNameCopy &operator=(const ClassNameCopy &) = delete;
  const char *get() const { return m_text; }

 private:
  char *m_text = nullptr;
};
}  // namespace

// Takes one of two routes: JNI's own FindClass with the slashed name or, in an existing JVM, the
// static findClass of the helper class with the name as it was given. Both end at the same checks
// below, so an unknown class gives a C++ exception and not a null.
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
          // The Java exception of the failed helper lookup is dropped here and does not reach the
          // registered handler; the caller sees cJBExceptJNIFailure. Nothing has been cached yet,
          // so the next call tries again.
          env->ExceptionClear();
          if (local) env->DeleteLocalRef(local);
          logSevere("ERR -cJBJNI::%s host class lookup com/quenra/javab/ClassUtil.findClass not available\n",
                    "FindClass");
          throw cJBExceptJNIFailure("%s", "FindClass");
        }
        // A local reference ends when the native call returns to Java, so the cached class has to
        // be global. It also keeps the class loaded, and the method ID is valid only as long as
        // that holds.
        m_hostClassUtil = static_cast<jclass>(env->NewGlobalRef(local));
        m_hostFindClass = mid;
        env->DeleteLocalRef(local);
      }
      jstring jname = env->NewStringUTF(name);
      // If the string could not be made, the call is skipped, since JNI forbids it with an
      // exception pending; the checks after the block then report the failure.
      if (jname && !env->ExceptionCheck()) {
        cls = static_cast<jclass>(env->CallStaticObjectMethod(m_hostClassUtil, m_hostFindClass, jname));
      }
      if (jname) env->DeleteLocalRef(jname);  // allowed with an exception pending
    } else {
      cls = env->FindClass(slashed.get());
    }
  }
  // Both routes leave their exception pending until this point, so the handler is told of a
  // missing class in the same way for either.
  checkForException(env, nullptr, "FindClass");
  if (!cls) throw cJBExceptJNIFailure("%s", "FindClass");
  jobject out = nullptr;
  return static_cast<jclass>(convertReference(env, &out, cls, kind, hint, "FindClass"));
}

// Method and field lookups share one frame; a missing member raises the
// error class given, caught by checkForException.
template <class Id>
Id cJBJNI::memberID(JNIEnv *env, jclass cls, const char *name, const char *signature,
                    Id (JNIEnv::*lookup)(jclass, const char *, const char *), const char *label,
                    const char *missingError, const char *failureSuffix) {
  env = resolve(env, label);
  if (!cls || !name || !signature) throw cJBExceptJNIFailure("%s%s", label, failureSuffix);
  Id id = (env->*lookup)(cls, name, signature);
  // A missing method raises NoSuchMethodError, which equals missingError and is swallowed; the
  // null ID then throws cJBExceptJNIFailure without the handler being called. Any other error,
  // such as one from the class's static initializer, does reach the handler and leaves as
  // cJBExceptJavaException.
  checkForException(env, missingError, label);
  if (!id) throw cJBExceptJNIFailure("%s%s", label, failureSuffix);
  return id;
}

jmethodID cJBJNI::getMethodID(JNIEnv *env, bool isStatic, jclass cls, const char *name, const char *signature) {
  // Both lookups have the same parameters, so the flag merely picks the member pointer. The ID
  // fits only its own family of calls: one found as static must go to the CallStatic members.
  return memberID(env, cls, name, signature, isStatic ? &JNIEnv::GetStaticMethodID : &JNIEnv::GetMethodID,
                  "getMethodID", "java/lang/NoSuchMethodError", "");
}

jmethodID cJBJNI::GetMethodID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getMethodID(env, false, cls, name, signature);
}

jmethodID cJBJNI::GetStaticMethodID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getMethodID(env, true, cls, name, signature);
}

jfieldID cJBJNI::getFieldID(JNIEnv *env, bool isStatic, jclass cls, const char *name, const char *signature) {
  return memberID(env, cls, name, signature, isStatic ? &JNIEnv::GetStaticFieldID : &JNIEnv::GetFieldID,
                  "getFieldID", "java/lang/NoSuchFieldError", " objectID=s NULL");
}

jfieldID cJBJNI::GetFieldID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getFieldID(env, false, cls, name, signature);
}

jfieldID cJBJNI::GetStaticFieldID(JNIEnv *env, jclass cls, const char *name, const char *signature) {
  return getFieldID(env, true, cls, name, signature);
}

// Gives the class the object really has at run time, which may be a subclass of the type the
// caller knows it by. The result is a reference of the given kind that the caller deletes.
jclass cJBJNI::GetObjectClass(JNIEnv *env, jobject object, int kind, const char *hint) {
  env = resolve(env, "GetObjectClass");
  if (!object) throw cJBExceptJNIFailure("%s", "GetObjectClass");
  jclass cls = env->GetObjectClass(object);
  checkForException(env, nullptr, "GetObjectClass");
  if (!cls) throw cJBExceptJNIFailure("%s", "GetObjectClass");
  jobject out = nullptr;
  return static_cast<jclass>(convertReference(env, &out, cls, kind, hint, "GetObjectClass"));
}

// JNI lets a null object count as an instance of every class, so null gives true; callers that
// care test for it first.
bool cJBJNI::IsInstanceOf(JNIEnv *env, jobject object, jclass cls) {
  env = resolve(env, "IsInstanceOf");
  return env->IsInstanceOf(object, cls) == JNI_TRUE;
}

// On a match the class comes back as a local reference that the caller deletes; on a mismatch it
// is deleted here and null is returned. A name that cannot be found throws from FindClass instead
// of giving null.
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

// When the JVM cannot make room it leaves an OutOfMemoryError pending, which the check turns into
// a C++ exception. The returned code therefore matters only while checking is suspended.
jint cJBJNI::EnsureLocalCapacity(JNIEnv *env, jint capacity) {
  env = resolve(env, "EnsureLocalCapacity");
  jint r = env->EnsureLocalCapacity(capacity);
  checkForException(env, nullptr, "EnsureLocalCapacity");
  return r;
}

void cJBJNI::Throw(JNIEnv *env, jthrowable throwable) {
  env = resolve(env, "Throw");
  // No checkForException here, as it would clear the very exception just raised. It stays pending
  // for the Java caller, so native code should return soon: the next checked call would take it up
  // as its own failure.
  if (env->Throw(throwable) != 0) throw cJBExceptJNIFailure("%s", "Throw");
}

// ---------------------------------------------------------------------------
// strings

std::u16string jbUtf16FromUtf8(const char *text) {
  // The text must not be null. Looking ahead stays inside it, because the closing NUL is not a
  // continuation byte and so ends any sequence that is cut short.
  std::u16string out;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  while (*p) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      out.push_back(lead);
      ++p;
      continue;
    }
    // Java's own form of a NUL (a text it gave us) stays one.
    if (lead == 0xC0 && p[1] == 0x80) {
      out.push_back(0);
      p += 2;
      continue;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // The narrowed second byte refuses forms longer than needed (E0 followed by less than A0, F0
    // by less than 90) and values above U+10FFFF (F4 by more than 8F). Leads such as C1 or F5
    // match no range and keep length 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // The longest well-formed start of a sequence, taken as one U+FFFD when
    // it is cut short; a byte that starts none is one U+FFFD.
    int taken = length ? 1 : 0;
    // With the bytes E2 82 41, the lead wants three and 82 is accepted, but 41 is no continuation
    // byte. taken stays at 2, one U+FFFD is written for E2 82, and 41 is read next as the letter
    // A.
    if (length && p[1] >= low && p[1] <= high) {
      taken = 2;
      while (taken < length && continuation(p[taken])) ++taken;
    }
    if (taken < length || length == 0) {
      out.push_back(u'\uFFFD');
      p += taken ? taken : 1;
      continue;
    }
    // Keeps the payload bits of the lead byte. For C3 A9 the length is 2 and the mask 0xFF >> 3 =
    // 0x1F, so c starts as 3; the next byte adds 0x29, giving 3 << 6 | 0x29 = 0xE9.
    char32_t c = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) c = c << 6 | (p[k] & 0x3F);
    p += length;
    if (c < 0x10000) {
      // A surrogate written as three bytes (the form Java itself writes)
      // is kept as the unit it is.
      out.push_back(static_cast<char16_t>(c));
    } else {
      // Splits the value into a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper ten
      // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

jstring cJBJNI::NewStringUTF(JNIEnv *env, const char *text, int kind) {
  // Tested before the environment is resolved, so a null text gives a null string even when no
  // environment is set.
  if (!text) return nullptr;
  env = resolve(env, "NewStringUTF");
  // A text that is all ASCII is the same in Java's modified UTF-8; any
  // other is converted here, as the machine would cut a character outside
  // the Basic Multilingual Plane (four bytes) that it does not know.
  bool ascii = true;
  for (const char *c = text; *c && ascii; ++c) ascii = static_cast<unsigned char>(*c) < 0x80;
  jstring s = nullptr;
  if (ascii) {
    s = env->NewStringUTF(text);
  } else {
    const std::u16string units = jbUtf16FromUtf8(text);
    // The length is passed along, so a zero unit inside the text, made from C0 80, does not end
    // the Java string early.
    s = env->NewString(reinterpret_cast<const jchar *>(units.data()), static_cast<jsize>(units.size()));
  }
  checkForException(env, nullptr, "NewStringUTF");
  if (!s) throw cJBExceptJNIFailure("%s", "NewStringUTF");
  jobject out = nullptr;
  return static_cast<jstring>(convertReference(env, &out, s, kind, text, "NewStringUTF"));
}

// The length counts 16-bit units, so a character outside the Basic Multilingual Plane counts as
// two. The characters need no terminator.
jstring cJBJNI::NewString(JNIEnv *env, const jchar *chars, jsize length, int kind) {
  if (!chars) return nullptr;
  env = resolve(env, "NewString");
  jstring s = env->NewString(chars, length);
  checkForException(env, nullptr, "NewString");
  if (!s) throw cJBExceptJNIFailure("%s", "NewString");
  jobject out = nullptr;
  return static_cast<jstring>(convertReference(env, &out, s, kind, "", "NewString"));
}

// The characters of a Java string, wide or modified UTF-8: the same frame,
// tracked until released.
template <class C>
const C *cJBJNI::stringChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint,
                             const C *(JNIEnv::*get)(jstring, jboolean *), const char *label) {
  env = resolve(env, label);
  // A null string gives null characters, and releaseStringChars ignores those, so callers can pair
  // the two without a test of their own.
  if (!string) return nullptr;
  const C *chars = (env->*get)(string, isCopy);
  checkForException(env, nullptr, label);
  if (!chars) throw cJBExceptJNIFailure("%s", label);
  g_referenceTracker.trackChars(chars, hint);
  return chars;
}

template <class C>
void cJBJNI::releaseStringChars(JNIEnv *env, jstring string, const C *chars, const char *hint,
                                void (JNIEnv::*release)(jstring, const C *), const char *label) {
  if (!chars) return;
  env = resolve(env, label);
  // Untracked before the release, as the JVM may hand out the same address again afterwards.
  g_referenceTracker.untrackChars(chars, hint);
  (env->*release)(string, chars);
  checkForException(env, nullptr, label);
}

// JNI does not promise a terminating zero here, so the length has to come from the string itself.
// The characters stay valid until ReleaseStringChars is called with the same string.
const jchar *cJBJNI::GetStringChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint) {
  return stringChars(env, string, isCopy, hint, &JNIEnv::GetStringChars, "GetStringChars");
}

// The text is terminated and in modified UTF-8: a U+0000 inside the string shows as C0 80, which
// jbUtf16FromUtf8 turns back into a zero unit.
const char *cJBJNI::GetStringUTFChars(JNIEnv *env, jstring string, jboolean *isCopy, const char *hint) {
  return stringChars(env, string, isCopy, hint, &JNIEnv::GetStringUTFChars, "GetStringUTFChars");
}

void cJBJNI::ReleaseStringChars(JNIEnv *env, jstring string, const jchar *chars, const char *hint) {
  releaseStringChars(env, string, chars, hint, &JNIEnv::ReleaseStringChars, "ReleaseStringChars");
}

void cJBJNI::ReleaseStringUTFChars(JNIEnv *env, jstring string, const char *chars, const char *hint) {
  releaseStringChars(env, string, chars, hint, &JNIEnv::ReleaseStringUTFChars, "ReleaseStringUTFChars");
}

// ---------------------------------------------------------------------------
// objects and method calls

jobject cJBJNI::NewObjectA(JNIEnv *env, jclass cls, jmethodID ctor, int kind, const char *hint, const jvalue *args) {
  env = resolve(env, "NewObjectA");
  // args needs one jvalue for each constructor parameter, in the order of the signature. JNI gets
  // no count, so a short array would be read past its end.
  jobject o = env->NewObjectA(cls, ctor, args);
  checkForException(env, nullptr, "NewObjectA");
  // A constructor has no proper null result, so null is a failure even when no exception was
  // found.
  if (!o) throw cJBExceptJNIFailure("%s", "NewObjectA");
  jobject out = nullptr;
  return convertReference(env, &out, o, kind, hint, "NewObjectA");
}

// R is deduced as void, which selects the branch of checkedCall that returns nothing. The hint is
// unused because there is no reference to track.
void cJBJNI::CallVoidMethodA(JNIEnv *env, jobject object, jmethodID method, const char * /*hint*/,
                             const jvalue *args) {
  checkedCall(env, "CallVoidMethodA", true, object, &JNIEnv::CallVoidMethodA, method, args);
}

void cJBJNI::CallStaticVoidMethodA(JNIEnv *env, jclass cls, jmethodID method, const char * /*hint*/,
                                   const jvalue *args) {
  checkedCall(env, "CallStaticVoidMethodA", true, cls, &JNIEnv::CallStaticVoidMethodA, method, args);
}

jobject cJBJNI::CallObjectMethodA(JNIEnv *env, jobject object, jmethodID method, int kind, const char *hint,
                                  const jvalue *args) {
  return objectResult(env, "CallObjectMethodA", true, object, kind, hint, &JNIEnv::CallObjectMethodA, method, args);
}

jobject cJBJNI::CallStaticObjectMethodA(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                        const jvalue *args) {
  return objectResult(env, "CallStaticObjectMethodA", true, cls, kind, hint, &JNIEnv::CallStaticObjectMethodA,
                      method, args);
}

// The call uses up args. Its value is indeterminate afterwards, so the caller may only end it with
// va_end.
jobject cJBJNI::CallStaticObjectMethodV(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint,
                                        va_list args) {
  return objectResult(env, "CallStaticObjectMethodV", true, cls, kind, hint, &JNIEnv::CallStaticObjectMethodV,
                      method, args);
}

jobject cJBJNI::CallStaticObjectMethod(JNIEnv *env, jclass cls, jmethodID method, int kind, const char *hint, ...) {
  va_list args;
  va_start(args, hint);
  // The checks inside may throw, and va_end has to run in the function that called va_start, hence
  // one on each path. Arguments arrive promoted, a jfloat as double and a jboolean as int, which
  // is what JNI's variadic forms read.
  try {
    jobject r = CallStaticObjectMethodV(env, cls, method, kind, hint, args);
    va_end(args);
    return r;
  } catch (...) {
    va_end(args);
    throw;
  }
}

// Defines six members for one primitive type. With Name as Int these are CallIntMethodA,
// CallIntMethodV and CallIntMethod, and the same three as CallStatic. The A and V forms go
// straight to checkedCall; the variadic ones collect their arguments and call the V form. They
// resolve the environment first with the hint as label, so a missing environment is logged under
// the caller's hint. The parameter A is not used here.
#define JB_JNI_DEFINE_CALLS(Name, T, A) \
  T cJBJNI::Call##Name##MethodA(JNIEnv *env, jobject object, jmethodID method, const char * /*hint*/, \
                                const jvalue *args) { \
    return checkedCall(env, "Call" #Name "MethodA", true, object, &JNIEnv::Call##Name##MethodA, method, args); \
  } \
  T cJBJNI::CallStatic##Name##MethodA(JNIEnv *env, jclass cls, jmethodID method, const char * /*hint*/, \
                                      const jvalue *args) { \
    return checkedCall(env, "CallStatic" #Name "MethodA", true, cls, &JNIEnv::CallStatic##Name##MethodA, method, \
                       args); \
  } \
  T cJBJNI::Call##Name##MethodV(JNIEnv *env, jobject object, jmethodID method, const char * /*hint*/, \
                                va_list args) { \
    return checkedCall(env, "Call" #Name "MethodV", true, object, &JNIEnv::Call##Name##MethodV, method, args); \
  } \
  T cJBJNI::CallStatic##Name##MethodV(JNIEnv *env, jclass cls, jmethodID method, const char * /*hint*/, \
                                      va_list args) { \
    return checkedCall(env, "CallStatic" #Name "MethodV", true, cls, &JNIEnv::CallStatic##Name##MethodV, method, \
                       args); \
  } \
  T cJBJNI::Call##Name##Method(JNIEnv *env, jobject object, jmethodID method, const char *hint, ...) { \
    env = resolve(env, hint ? hint : "<null>"); \
    va_list args; \
    va_start(args, hint); \
    try { \
      T r = Call##Name##MethodV(env, object, method, hint, args); \
      va_end(args); \
      return r; \
    } catch (...) { \
      va_end(args); \
      throw; \
    } \
  } \
  T cJBJNI::CallStatic##Name##Method(JNIEnv *env, jclass cls, jmethodID method, const char *hint, ...) { \
    env = resolve(env, hint ? hint : "<null>"); \
    va_list args; \
    va_start(args, hint); \
    try { \
      T r = CallStatic##Name##MethodV(env, cls, method, hint, args); \
      va_end(args); \
      return r; \
    } catch (...) { \
      va_end(args); \
      throw; \
    } \
  }
JB_JNI_PRIMITIVES(JB_JNI_DEFINE_CALLS)
#undef JB_JNI_DEFINE_CALLS

// ---------------------------------------------------------------------------
// arrays

#define JB_JNI_DEFINE_ARRAYS(Name, T, A) \
  A cJBJNI::New##Name##Array(JNIEnv *env, jsize length, int kind, const char *hint) { \
    env = resolve(env, "New" #Name "Array"); \
    A a = env->New##Name##Array(length); \
    checkForException(env, nullptr, "New" #Name "Array"); \
    if (!a) throw cJBExceptJNIFailure("%s", "New" #Name "Array"); \
    jobject out = nullptr; \
    return static_cast<A>(convertReference(env, &out, a, kind, hint, "New" #Name "Array")); \
  } \
  void cJBJNI::Get##Name##ArrayRegion(JNIEnv *env, A array, jsize start, jsize count, T *dest) { \
    if (dest) dest[0] = 0; \
    env = resolve(env, "Get" #Name "ArrayRegion"); \
    env->Get##Name##ArrayRegion(array, start, count, dest); \
    checkForException(env, nullptr, "Get" #Name "ArrayRegion"); \
  } \
  void cJBJNI::Set##Name##ArrayRegion(JNIEnv *env, A array, jsize start, jsize count, const T *source, \
                                      const char * /*hint*/) { \
    env = resolve(env, "Set" #Name "ArrayRegion"); \
    env->Set##Name##ArrayRegion(array, start, count, source); \
    checkForException(env, nullptr, "Set" #Name "ArrayRegion"); \
  } \
  T *cJBJNI::Get##Name##ArrayElements(JNIEnv *env, A array, const char *hint) { \
    env = resolve(env, "Get" #Name "ArrayElements"); \
    T *e = env->Get##Name##ArrayElements(array, nullptr); \
    checkForException(env, nullptr, "Get" #Name "ArrayElements"); \
    if (!e) throw cJBExceptJNIFailure("%s", "Get" #Name "ArrayElements"); \
    g_referenceTracker.trackElements(e, hint); \
    return e; \
  } \
  void cJBJNI::Release##Name##ArrayElements(JNIEnv *env, A array, T *elements, const char *hint) { \
    env = resolve(env, "Release" #Name "ArrayElements"); \
    env->Release##Name##ArrayElements(array, elements, 0); \
    checkForException(env, nullptr, "Release" #Name "ArrayElements"); \
    g_referenceTracker.untrackElements(elements, hint); \
  } \
  void cJBJNI::Get##Name##Array(JNIEnv *env, A array, T *dest) { \
    env = resolve(env, "Get" #Name "Array"); \
    jsize n = GetArrayLength(env, array); \
    env->Get##Name##ArrayRegion(array, 0, n, dest); \
    checkForException(env, nullptr, "Get" #Name "Array"); \
  }
JB_JNI_PRIMITIVES(JB_JNI_DEFINE_ARRAYS)
#undef JB_JNI_DEFINE_ARRAYS

jobjectArray cJBJNI::NewObjectArray(JNIEnv *env, jsize length, jclass elementClass, int kind, const char *hint) {
  env = resolve(env, "NewObjectArray");
  // The elements start out as null and are filled through SetObjectArrayElement, which accepts
  // only instances of elementClass.
  jobjectArray a = env->NewObjectArray(length, elementClass, nullptr);
  checkForException(env, nullptr, "NewObjectArray");
  if (!a) throw cJBExceptJNIFailure("%s", "NewObjectArray");
  jobject out = nullptr;
  return static_cast<jobjectArray>(convertReference(env, &out, a, kind, hint, "NewObjectArray"));
}

// An index out of range raises a Java exception and so leaves as cJBExceptJavaException, while an
// element that is null comes back as a plain null.
jobject cJBJNI::GetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index, int kind, const char *hint) {
  return objectResult(env, "GetObjectArrayElement", false, array, kind, hint, &JNIEnv::GetObjectArrayElement, index);
}

// The array keeps its own hold on the object, so the caller's reference is neither consumed nor
// tracked and still has to be deleted. An object of the wrong type raises ArrayStoreException,
// which the check passes on.
void cJBJNI::SetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index, jobject object,
                                   const char * /*hint*/) {
  env = resolve(env, "SetObjectArrayElement");
  env->SetObjectArrayElement(array, index, object);
  checkForException(env, nullptr, "SetObjectArrayElement");
}

// The whole-array getters, such as GetIntArray, size their copy by this value, so the destination
// given to them must have room for that many elements.
jsize cJBJNI::GetArrayLength(JNIEnv *env, jarray array) {
  env = resolve(env, "GetArrayLength");
  jsize n = env->GetArrayLength(array);
  checkForException(env, nullptr, "GetArrayLength");
  return n;
}

// ---------------------------------------------------------------------------
// fields

#define JB_JNI_DEFINE_FIELDS(Name, T, A) \
  T cJBJNI::Get##Name##Field(JNIEnv *env, jobject object, jfieldID field) { \
    return checkedCall(env, "Get" #Name "Field", false, object, &JNIEnv::Get##Name##Field, field); \
  } \
  T cJBJNI::GetStatic##Name##Field(JNIEnv *env, jclass cls, jfieldID field) { \
    return checkedCall(env, "GetStatic" #Name "Field", false, cls, &JNIEnv::GetStatic##Name##Field, field); \
  } \
  void cJBJNI::Set##Name##Field(JNIEnv *env, jobject object, jfieldID field, T value) { \
    checkedCall(env, "Set" #Name "Field", false, object, &JNIEnv::Set##Name##Field, field, value); \
  } \
  void cJBJNI::SetStatic##Name##Field(JNIEnv *env, jclass cls, jfieldID field, T value) { \
    checkedCall(env, "SetStatic" #Name "Field", false, cls, &JNIEnv::SetStatic##Name##Field, field, value); \
  }
// Creates four accessors for each primitive type, instance and static, get and set. All run
// through checkedCall without a target test, and the field ID must come from the matching lookup,
// GetFieldID or GetStaticFieldID.
JB_JNI_PRIMITIVES(JB_JNI_DEFINE_FIELDS)
#undef JB_JNI_DEFINE_FIELDS

jobject cJBJNI::GetObjectField(JNIEnv *env, jobject object, jfieldID field, int kind, const char *hint) {
  // Each read makes a new reference of the given kind, even for the same object, and the caller
  // deletes each of them.
  return objectResult(env, "GetObjectField", false, object, kind, hint, &JNIEnv::GetObjectField, field);
}

jobject cJBJNI::GetStaticObjectField(JNIEnv *env, jclass cls, jfieldID field, int kind, const char *hint) {
  return objectResult(env, "GetStaticObjectField", false, cls, kind, hint, &JNIEnv::GetStaticObjectField, field);
}

// A null value is allowed and empties the field. The field keeps the object alive by itself, so
// the caller may delete its own reference afterwards.
void cJBJNI::SetObjectField(JNIEnv *env, jobject object, jfieldID field, jobject value) {
  checkedCall(env, "SetObjectField", false, object, &JNIEnv::SetObjectField, field, value);
}

void cJBJNI::SetStaticObjectField(JNIEnv *env, jclass cls, jfieldID field, jobject value) {
  checkedCall(env, "SetStaticObjectField", false, cls, &JNIEnv::SetStaticObjectField, field, value);
}
