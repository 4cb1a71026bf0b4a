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
  auto bytes = static_cast<jbyteArray>(
      cJBJNI::CallObjectMethodA(env, string, MID_String_getBytes, cJBJNI::LOCAL_REF, "GetStringNativeChars", nullptr));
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
// Calls the method of the return letter and stores the result (instance or
// static: target is the object or the class).
template <bool Static>
void invoke(JNIEnv *env, jobject target, jmethodID mid, char letter, const jvalue *args, jvalue *result,
            const char *owner) {
  std::string label = std::string(owner) + (letter == 'Z' ? "" : std::string(" ") + letter);
  const char *h = label.c_str();
  auto cls = static_cast<jclass>(target);
  switch (letter) {
    case 'Z': result->z = Static ? cJBJNI::CallStaticBooleanMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallBooleanMethodA(env, target, mid, h, args); break;
    case 'B': result->b = Static ? cJBJNI::CallStaticByteMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallByteMethodA(env, target, mid, h, args); break;
    case 'C': result->c = Static ? cJBJNI::CallStaticCharMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallCharMethodA(env, target, mid, h, args); break;
    case 'S': result->s = Static ? cJBJNI::CallStaticShortMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallShortMethodA(env, target, mid, h, args); break;
    case 'I': result->i = Static ? cJBJNI::CallStaticIntMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallIntMethodA(env, target, mid, h, args); break;
    case 'J': result->j = Static ? cJBJNI::CallStaticLongMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallLongMethodA(env, target, mid, h, args); break;
    case 'F': result->f = Static ? cJBJNI::CallStaticFloatMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallFloatMethodA(env, target, mid, h, args); break;
    case 'D': result->d = Static ? cJBJNI::CallStaticDoubleMethodA(env, cls, mid, h, args)
                                 : cJBJNI::CallDoubleMethodA(env, target, mid, h, args); break;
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

void cJBJNIUtil::callMethod(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                            const jvalue *arguments, jvalue *result) {
  env = envOr(env);
  // an unusable return letter is refused before the virtual machine sees it
  char letter = returnLetter(signature);
  if (!validReturn(letter)) {
    logSevere("ERR -cJBJNIUtil::callMethod: return type invalid\n");
    return;
  }
  jmethodID mid = cJBJNI::GetMethodID(env, cls, name, signature);
  invoke<false>(env, object, mid, letter, arguments, result, "cJBJNIUtil::callMethod");
}

void cJBJNIUtil::callStaticMethod(JNIEnv *env, jclass cls, const char *name, const char *signature,
                                  const jvalue *arguments, jvalue *result) {
  env = envOr(env);
  // an unusable return letter is refused before the virtual machine sees it
  char letter = returnLetter(signature);
  if (!validReturn(letter)) {
    logSevere("ERR -cJBJNIUtil::callStaticMethod: return type invalid\n");
    return;
  }
  jmethodID mid = cJBJNI::GetStaticMethodID(env, cls, name, signature);
  invoke<true>(env, cls, mid, letter, arguments, result, "cJBJNIUtil::callStaticMethod");
}

namespace {
template <bool Static>
bool store(JNIEnv *env, jobject target, jfieldID fid, char letter, const jvalue &v) {
  auto cls = static_cast<jclass>(target);
  switch (letter) {
    case 'Z': Static ? cJBJNI::SetStaticBooleanField(env, cls, fid, v.z) : cJBJNI::SetBooleanField(env, target, fid, v.z); break;
    case 'B': Static ? cJBJNI::SetStaticByteField(env, cls, fid, v.b) : cJBJNI::SetByteField(env, target, fid, v.b); break;
    case 'C': Static ? cJBJNI::SetStaticCharField(env, cls, fid, v.c) : cJBJNI::SetCharField(env, target, fid, v.c); break;
    case 'S': Static ? cJBJNI::SetStaticShortField(env, cls, fid, v.s) : cJBJNI::SetShortField(env, target, fid, v.s); break;
    case 'I': Static ? cJBJNI::SetStaticIntField(env, cls, fid, v.i) : cJBJNI::SetIntField(env, target, fid, v.i); break;
    case 'J': Static ? cJBJNI::SetStaticLongField(env, cls, fid, v.j) : cJBJNI::SetLongField(env, target, fid, v.j); break;
    case 'F': Static ? cJBJNI::SetStaticFloatField(env, cls, fid, v.f) : cJBJNI::SetFloatField(env, target, fid, v.f); break;
    case 'D': Static ? cJBJNI::SetStaticDoubleField(env, cls, fid, v.d) : cJBJNI::SetDoubleField(env, target, fid, v.d); break;
    case 'L':
    case '[': Static ? cJBJNI::SetStaticObjectField(env, cls, fid, v.l) : cJBJNI::SetObjectField(env, target, fid, v.l); break;
    default: return false;
  }
  return true;
}

template <bool Static>
bool load(JNIEnv *env, jobject target, jfieldID fid, char letter, jvalue *r) {
  auto cls = static_cast<jclass>(target);
  switch (letter) {
    case 'Z': r->z = Static ? cJBJNI::GetStaticBooleanField(env, cls, fid) : cJBJNI::GetBooleanField(env, target, fid); break;
    case 'B': r->b = Static ? cJBJNI::GetStaticByteField(env, cls, fid) : cJBJNI::GetByteField(env, target, fid); break;
    case 'C': r->c = Static ? cJBJNI::GetStaticCharField(env, cls, fid) : cJBJNI::GetCharField(env, target, fid); break;
    case 'S': r->s = Static ? cJBJNI::GetStaticShortField(env, cls, fid) : cJBJNI::GetShortField(env, target, fid); break;
    case 'I': r->i = Static ? cJBJNI::GetStaticIntField(env, cls, fid) : cJBJNI::GetIntField(env, target, fid); break;
    case 'J': r->j = Static ? cJBJNI::GetStaticLongField(env, cls, fid) : cJBJNI::GetLongField(env, target, fid); break;
    case 'F': r->f = Static ? cJBJNI::GetStaticFloatField(env, cls, fid) : cJBJNI::GetFloatField(env, target, fid); break;
    case 'D': r->d = Static ? cJBJNI::GetStaticDoubleField(env, cls, fid) : cJBJNI::GetDoubleField(env, target, fid); break;
    case 'L':
    case '[':
      r->l = Static ? cJBJNI::GetStaticObjectField(env, cls, fid, cJBJNI::GLOBAL_REF, "getStaticField")
                    : cJBJNI::GetObjectField(env, target, fid, cJBJNI::GLOBAL_REF, "getField");
      break;
    default: return false;
  }
  return true;
}

bool validField(char c) { return c && std::strchr("ZBCSIJFDL[", c) != nullptr; }
}  // namespace

void cJBJNIUtil::setField(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                          jvalue value) {
  env = envOr(env);
  char letter = signature ? signature[0] : '\0';
  if (!validField(letter)) {
    logSevere("ERR -%s: type invalid\n", "cJBJNIUtil::setField");
    return;
  }
  jfieldID fid = cJBJNI::GetFieldID(env, cls, name, signature);
  store<false>(env, object, fid, letter, value);
}

void cJBJNIUtil::setStaticField(JNIEnv *env, jclass cls, const char *name, const char *signature, jvalue value) {
  env = envOr(env);
  char letter = signature ? signature[0] : '\0';
  if (!validField(letter)) {
    logSevere("ERR -%s: return type invalid\n", "setStaticField");
    return;
  }
  jfieldID fid = cJBJNI::GetStaticFieldID(env, cls, name, signature);
  store<true>(env, cls, fid, letter, value);
}

void cJBJNIUtil::getField(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                          jvalue *result) {
  env = envOr(env);
  char letter = signature ? signature[0] : '\0';
  if (!validField(letter)) {
    logSevere("ERR -%s: type invalid\n", "getField");
    return;
  }
  jfieldID fid = cJBJNI::GetFieldID(env, cls, name, signature);
  load<false>(env, object, fid, letter, result);
}

void cJBJNIUtil::getStaticField(JNIEnv *env, jclass cls, const char *name, const char *signature, jvalue *result) {
  env = envOr(env);
  char letter = signature ? signature[0] : '\0';
  if (!validField(letter)) {
    logSevere("ERR -%s: type invalid\n", "getStaticField");
    return;
  }
  jfieldID fid = cJBJNI::GetStaticFieldID(env, cls, name, signature);
  load<true>(env, cls, fid, letter, result);
}
