// JNI utilities above the checked JNI layer (see jb_jniutil.hpp).
#include "jb_jniutil.hpp"

#include <cassert>
#include <cstring>
#include <string>

#include "jb_log.hpp"

JNIEnv *cJBJNIUtil::m_env = nullptr;
jclass cJBJNIUtil::Class_java_lang_String = nullptr;
jclass cJBJNIUtil::Class_java_lang_Object = nullptr;
jclass cJBJNIUtil::Class_java_lang_StringArray[MAX_ARRAY_RANK + 1] = {};
jclass cJBJNIUtil::Class_java_lang_ObjectArray[MAX_ARRAY_RANK + 1] = {};
jmethodID cJBJNIUtil::MID_String_init = nullptr;
jmethodID cJBJNIUtil::MID_String_getBytes = nullptr;

cJBJNIUtil::~cJBJNIUtil() = default;

namespace {
JNIEnv *envOr(JNIEnv *env) { return env ? env : cJBJNIUtil::m_env; }

// The return letter of a method signature: the character after the first ')'.
char returnLetter(const char *signature) {
  const char *close = signature ? std::strchr(signature, ')') : nullptr;
  return close ? close[1] : '\0';
}
}  // namespace

void cJBJNIUtil::init(JNIEnv *env) {
  m_env = env;
  try {
    Class_java_lang_String =
        cJBJNI::FindClass(env, "java/lang/String", cJBJNI::GLOBAL_REF, "cJBJNIUtil::init java/lang/String");
    Class_java_lang_Object =
        cJBJNI::FindClass(env, "java/lang/Object", cJBJNI::GLOBAL_REF, "cJBJNIUtil::init java/lang/Object");
    for (int k = MAX_ARRAY_RANK; k >= 1; --k) {
      std::string brackets(static_cast<size_t>(k), '[');
      Class_java_lang_StringArray[k] = cJBJNI::FindClass(env, (brackets + "Ljava/lang/String;").c_str(),
                                                         cJBJNI::GLOBAL_REF, "cJBJNIUtil::init String[]");
      Class_java_lang_ObjectArray[k] = cJBJNI::FindClass(env, (brackets + "Ljava/lang/Object;").c_str(),
                                                         cJBJNI::GLOBAL_REF, "cJBJNIUtil::init Object[]");
    }
    MID_String_init = cJBJNI::GetMethodID(env, Class_java_lang_String, "<init>", "([B)V");
    MID_String_getBytes = cJBJNI::GetMethodID(env, Class_java_lang_String, "getBytes", "()[B");
  } catch (const cJBExcept &) {
    throw cJBExceptJBFatal("%s", "initJNIUtil failure");
  }
}

void cJBJNIUtil::cleanup(JNIEnv *env) {
  env = envOr(env);
  if (!env) return;
  cJBJNI::deleteGlobalReference(env, &Class_java_lang_String, "java/lang/String");
  cJBJNI::deleteGlobalReference(env, &Class_java_lang_Object, "java/lang/Object");
  for (int k = MAX_ARRAY_RANK; k >= 1; --k) {
    cJBJNI::deleteGlobalReference(env, &Class_java_lang_StringArray[k], "String[]");
    cJBJNI::deleteGlobalReference(env, &Class_java_lang_ObjectArray[k], "Object[]");
  }
}

void cJBJNIUtil::registerNativeFunction(JNIEnv *env, const char *className, const char *methodName,
                                        const char *signature, void *function) {
  env = envOr(env);
  jclass cls = cJBJNI::FindClass(env, className, cJBJNI::LOCAL_REF, "registerNativeFunction");
  JNINativeMethod method = {const_cast<char *>(methodName), const_cast<char *>(signature), function};
  try {
    cJBJNI::RegisterNative(env, cls, &method);
  } catch (...) {
    cJBJNI::DeleteLocalRef(env, cls, "registerNativeFunction");
    throw;
  }
  cJBJNI::DeleteLocalRef(env, cls, "registerNativeFunction");
}

char *cJBJNIUtil::GetStringNativeChars(JNIEnv *env, jstring string) {
  assert(MID_String_getBytes && "MID_String_getBytes");
  env = envOr(env);
  if (cJBJNI::EnsureLocalCapacity(env, 2) < 0) {
    logSevere("-cJBJNIUtil::GetStringNativeChars EnsureLocalCapacity failed\n");
    throw cJBExceptJNIFailure("%s", "GetStringNativeChars: EnsureLocalCapacity failed");
  }
  auto bytes = static_cast<jbyteArray>(cJBJNI::CallObjectMethodA(env, string, MID_String_getBytes, cJBJNI::LOCAL_REF,
                                                                 "GetStringNativeChars", nullptr));
  if (!bytes) throw cJBExceptJNIFailure("%s", "GetStringNativeChars: CallObjectMethodA failed");
  char *buffer = nullptr;
  try {
    jsize n = cJBJNI::GetArrayLength(env, bytes);
    buffer = cJBJNI::allocateMemory(n + 1);
    if (!buffer) throw cJBExceptJNIFailure("%s", "GetStringNativeChars: new failed");
    if (n > 0) cJBJNI::GetByteArrayRegion(env, bytes, 0, n, reinterpret_cast<jbyte *>(buffer));
    buffer[n] = '\0';
  } catch (...) {
    cJBJNI::freeMemory(buffer);
    cJBJNI::DeleteLocalRef(env, bytes, "GetStringNativeChars");
    throw;
  }
  cJBJNI::DeleteLocalRef(env, bytes, "GetStringNativeChars");
  return buffer;
}

jobject cJBJNIUtil::CreateJavaObject(JNIEnv *env, jclass cls, jmethodID constructorID, int /*argumentCount*/,
                                     const jvalue *arguments) {
  return cJBJNI::NewObjectA(envOr(env), cls, constructorID, cJBJNI::GLOBAL_REF, "CreateJavaObject", arguments);
}

void cJBJNIUtil::callVoidMethod(JNIEnv *env, jclass cls, jobject object, const char *name) {
  env = envOr(env);
  jmethodID mid = cJBJNI::GetMethodID(env, cls, name, "()V");
  cJBJNI::CallVoidMethodA(env, object, mid, "cJBJNIUtil::callVoidMethod", nullptr);
}

void cJBJNIUtil::callStaticVoidMethod(JNIEnv *env, jclass cls, const char *name) {
  env = envOr(env);
  jmethodID mid = cJBJNI::GetStaticMethodID(env, cls, name, "()V");
  cJBJNI::CallStaticVoidMethodA(env, cls, mid, "cJBJNIUtil::callStaticVoidMethod", nullptr);
}

namespace {
// The primitive return and field letters: letter, jvalue member, JNI name.
#define JB_JNIUTIL_PRIMITIVES(X) \
  X('Z', z, Boolean) \
  X('B', b, Byte) \
  X('C', c, Char) \
  X('S', s, Short) \
  X('I', i, Int) \
  X('J', j, Long) \
  X('F', f, Float) \
  X('D', d, Double)

// Calls the method of the return letter and stores the result (instance or
// static: target is the object or the class).
template <bool Static>
void invoke(JNIEnv *env, jobject target, jmethodID mid, char letter, const jvalue *args, jvalue *result,
            const char *owner) {
  std::string label = std::string(owner) + (letter == 'Z' ? "" : std::string(" ") + letter);
  const char *h = label.c_str();
  auto cls = static_cast<jclass>(target);
  switch (letter) {
#define JB_INVOKE(L, m, Name) \
  case L: \
    result->m = Static ? cJBJNI::CallStatic##Name##MethodA(env, cls, mid, h, args) \
                       : cJBJNI::Call##Name##MethodA(env, target, mid, h, args); \
    break;
    JB_JNIUTIL_PRIMITIVES(JB_INVOKE)
#undef JB_INVOKE
    case 'L':
    case '[':
      result->l = Static ? cJBJNI::CallStaticObjectMethodA(env, cls, mid, cJBJNI::GLOBAL_REF, h, args)
                         : cJBJNI::CallObjectMethodA(env, target, mid, cJBJNI::GLOBAL_REF, h, args);
      break;
    case 'V':
      if (Static)
        cJBJNI::CallStaticVoidMethodA(env, cls, mid, h, args);
      else
        cJBJNI::CallVoidMethodA(env, target, mid, h, args);
      break;
    default: break;
  }
}

bool validReturn(char c) { return c && std::strchr("ZBCSIJFDL[V", c) != nullptr; }
}  // namespace

namespace {
// The return letter of signature, or '\0' (logged under label) when it is
// unusable; refused before the virtual machine sees it.
char usableReturn(const char *signature, const char *label) {
  char letter = returnLetter(signature);
  if (validReturn(letter)) return letter;
  logSevere("ERR -%s: return type invalid\n", label);
  return '\0';
}
}  // namespace

void cJBJNIUtil::callMethod(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                            const jvalue *arguments, jvalue *result) {
  env = envOr(env);
  char letter = usableReturn(signature, "cJBJNIUtil::callMethod");
  if (!letter) return;
  jmethodID mid = cJBJNI::GetMethodID(env, cls, name, signature);
  invoke<false>(env, object, mid, letter, arguments, result, "cJBJNIUtil::callMethod");
}

void cJBJNIUtil::callStaticMethod(JNIEnv *env, jclass cls, const char *name, const char *signature,
                                  const jvalue *arguments, jvalue *result) {
  env = envOr(env);
  char letter = usableReturn(signature, "cJBJNIUtil::callStaticMethod");
  if (!letter) return;
  jmethodID mid = cJBJNI::GetStaticMethodID(env, cls, name, signature);
  invoke<true>(env, cls, mid, letter, arguments, result, "cJBJNIUtil::callStaticMethod");
}

namespace {
template <bool Static> bool store(JNIEnv *env, jobject target, jfieldID fid, char letter, const jvalue &v) {
  auto cls = static_cast<jclass>(target);
  switch (letter) {
#define JB_STORE(L, m, Name) \
  case L: \
    if (Static) \
      cJBJNI::SetStatic##Name##Field(env, cls, fid, v.m); \
    else \
      cJBJNI::Set##Name##Field(env, target, fid, v.m); \
    break;
    JB_JNIUTIL_PRIMITIVES(JB_STORE)
#undef JB_STORE
    case 'L':
    case '[':
      if (Static)
        cJBJNI::SetStaticObjectField(env, cls, fid, v.l);
      else
        cJBJNI::SetObjectField(env, target, fid, v.l);
      break;
    default: return false;
  }
  return true;
}

template <bool Static> bool load(JNIEnv *env, jobject target, jfieldID fid, char letter, jvalue *r) {
  auto cls = static_cast<jclass>(target);
  switch (letter) {
#define JB_LOAD(L, m, Name) \
  case L: \
    r->m = Static ? cJBJNI::GetStatic##Name##Field(env, cls, fid) : cJBJNI::Get##Name##Field(env, target, fid); \
    break;
    JB_JNIUTIL_PRIMITIVES(JB_LOAD)
#undef JB_LOAD
    case 'L':
    case '[':
      r->l = Static ? cJBJNI::GetStaticObjectField(env, cls, fid, cJBJNI::GLOBAL_REF, "getStaticField")
                    : cJBJNI::GetObjectField(env, target, fid, cJBJNI::GLOBAL_REF, "getField");
      break;
    default: return false;
  }
  return true;
}
#undef JB_JNIUTIL_PRIMITIVES

bool validField(char c) { return c && std::strchr("ZBCSIJFDL[", c) != nullptr; }

// The field's letter, or '\0' (logged as "<what> invalid" under label) when
// the signature names no field type.
char usableField(const char *signature, const char *label, const char *what) {
  char letter = signature ? signature[0] : '\0';
  if (validField(letter)) return letter;
  logSevere("ERR -%s: %s invalid\n", label, what);
  return '\0';
}
}  // namespace

void cJBJNIUtil::setField(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                          jvalue value) {
  env = envOr(env);
  char letter = usableField(signature, "cJBJNIUtil::setField", "type");
  if (!letter) return;
  jfieldID fid = cJBJNI::GetFieldID(env, cls, name, signature);
  store<false>(env, object, fid, letter, value);
}

void cJBJNIUtil::setStaticField(JNIEnv *env, jclass cls, const char *name, const char *signature, jvalue value) {
  env = envOr(env);
  char letter = usableField(signature, "setStaticField", "return type");
  if (!letter) return;
  jfieldID fid = cJBJNI::GetStaticFieldID(env, cls, name, signature);
  store<true>(env, cls, fid, letter, value);
}

void cJBJNIUtil::getField(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                          jvalue *result) {
  env = envOr(env);
  char letter = usableField(signature, "getField", "type");
  if (!letter) return;
  jfieldID fid = cJBJNI::GetFieldID(env, cls, name, signature);
  load<false>(env, object, fid, letter, result);
}

void cJBJNIUtil::getStaticField(JNIEnv *env, jclass cls, const char *name, const char *signature, jvalue *result) {
  env = envOr(env);
  char letter = usableField(signature, "getStaticField", "type");
  if (!letter) return;
  jfieldID fid = cJBJNI::GetStaticFieldID(env, cls, name, signature);
  load<true>(env, cls, fid, letter, result);
}
