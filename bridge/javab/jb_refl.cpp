// The reflection service (see jb_refl.hpp).
#include "jb_refl.hpp"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "jb_log.hpp"

cJBReflUtil *cJBReflUtil::m_instance = nullptr;
JNIEnv *cJBReflUtil::m_env = nullptr;
jclass cJBReflUtil::Class_ReflObject = nullptr;
jclass cJBReflUtil::Class_ReflClass = nullptr;
jclass cJBReflUtil::Class_ReflUtil = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getSignatureByNameAndSig = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getObjectArrayDepth = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_isObjectAnArray = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_isObjectPrimitiveArray = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_doesClassHaveMethod = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_doesClassHaveField = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_doesClassExist = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getMethodRTNameByNameAndSig = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getMethodNameUniqueMatch = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getFieldNameUniqueMatch = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getTypeByFieldNameAndType = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_getTypeByFieldName = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_doesClassHaveFieldWithType = nullptr;
jmethodID cJBReflUtil::MID_ReflObject_doesClassHaveMethodAndSig = nullptr;
jmethodID cJBReflUtil::MID_ReflUtil_getClassName = nullptr;
jmethodID cJBReflUtil::MID_ReflClass_getCtorSignatureByNameAndSig = nullptr;

namespace {

// Flag words of the queries.
constexpr int kFlagsName = 1;        // superclasses, loose names, return type checked, no promotion
constexpr int kFlagsPromote = 5;     // 1 with promotion
constexpr int kFlagsNoReturn = 9;    // 1 without the return-type check
constexpr int kFlagsSignature = 13;  // 9 with promotion
constexpr int kFlagsFieldType = 15;  // 13 with exact-case names

JNIEnv *envOr(JNIEnv *env) { return env ? env : cJBReflUtil::m_env; }

// Java strings of the text arguments, deleted when the query ends.
class ArgStrings {
 public:
  ArgStrings(JNIEnv *env, std::initializer_list<const char *> texts) : m_env(env) {
    for (const char *t : texts) m_strings[m_count++] = cJBJNI::NewStringUTF(env, t, cJBJNI::LOCAL_REF);
  }
  ~ArgStrings() {
    for (int i = 0; i < m_count; ++i) {
      try {
        cJBJNI::DeleteLocalRef(m_env, m_strings[i], "cJBReflUtil argument");
      } catch (...) {
      }
    }
  }
  ArgStrings(const ArgStrings &) = delete;
  ArgStrings &operator=(const ArgStrings &) = delete;
  jstring operator[](int i) const { return m_strings[i]; }

 private:
  JNIEnv *m_env;
  jstring m_strings[3] = {};
  int m_count = 0;
};

// A copy of a Java string result in memory from cJBJNI::allocateMemory; the
// local reference is deleted. A null result gives null.
char *copyResult(JNIEnv *env, jobject result, const char *owner) {
  if (!result) return nullptr;
  auto s = static_cast<jstring>(result);
  char *copy = nullptr;
  try {
    const char *chars = cJBJNI::GetStringUTFChars(env, s, nullptr, owner);
    size_t n = std::strlen(chars);
    copy = cJBJNI::allocateMemory(static_cast<int>(n) + 1);
    if (copy) std::memcpy(copy, chars, n + 1);
    cJBJNI::ReleaseStringUTFChars(env, s, chars, owner);
  } catch (...) {
    cJBJNI::freeMemory(copy);
    cJBJNI::DeleteLocalRef(env, s, owner);
    throw;
  }
  cJBJNI::DeleteLocalRef(env, s, owner);
  return copy;
}

jvalue obj(jobject o) {
  jvalue v;
  v.l = o;
  return v;
}
jvalue num(jint i) {
  jvalue v;
  v.i = i;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// lifecycle

cJBReflUtil::cJBReflUtil(JNIEnv *env) {
  m_env = env;
  initReflectionIDs();
  initClassCache();
}

cJBReflUtil::~cJBReflUtil() {
  JNIEnv *env = m_env;
  if (env) {
    cJBJNI::deleteGlobalReference(env, &Class_ReflClass, "com/quenra/javab/ReflClass");
    cJBJNI::deleteGlobalReference(env, &Class_ReflObject, "com/quenra/javab/ReflObject");
    cJBJNI::deleteGlobalReference(env, &Class_ReflUtil, "com/quenra/javab/ReflUtil");
  }
  Class_ReflClass = Class_ReflObject = Class_ReflUtil = nullptr;
  if (m_instance == this) m_instance = nullptr;
}

void cJBReflUtil::initClassCache() { m_classCache = std::make_unique<cJBClassCache>(); }

jclass cJBReflUtil::getReflectionHandle() { return Class_ReflClass; }

jmethodID cJBReflUtil::initStaticMethodID(jclass cls, const char *name, const char *signature) {
  return cJBJNI::GetStaticMethodID(m_env, cls, name, signature);
}

void cJBReflUtil::initReflectionIDs() {
  try {
    Class_ReflClass =
        cJBJNI::FindClass(m_env, "com/quenra/javab/ReflClass", cJBJNI::GLOBAL_REF, "com/quenra/javab/ReflClass");
    Class_ReflObject =
        cJBJNI::FindClass(m_env, "com/quenra/javab/ReflObject", cJBJNI::GLOBAL_REF, "com/quenra/javab/ReflObject");
    Class_ReflUtil =
        cJBJNI::FindClass(m_env, "com/quenra/javab/ReflUtil", cJBJNI::GLOBAL_REF, "com/quenra/javab/ReflUtil");
    const char *cnss = "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;";
    const char *cnsi = "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)I";
    const char *cns = "(Ljava/lang/Class;Ljava/lang/String;I)Ljava/lang/String;";
    const char *cni = "(Ljava/lang/Class;Ljava/lang/String;I)I";
    jclass o = Class_ReflObject;
    MID_ReflObject_getSignatureByNameAndSig = initStaticMethodID(o, "getSignatureByNameAndSig", cnss);
    MID_ReflObject_getObjectArrayDepth = initStaticMethodID(o, "getObjectArrayDepth", "(Ljava/lang/Object;)I");
    MID_ReflObject_isObjectAnArray = initStaticMethodID(o, "isObjectAnArray", "(Ljava/lang/Object;)I");
    MID_ReflObject_isObjectPrimitiveArray =
        initStaticMethodID(o, "isObjectPrimitiveArray", "(Ljava/lang/Object;)Ljava/lang/String;");
    MID_ReflObject_doesClassHaveMethod = initStaticMethodID(o, "doesClassHaveMethod", cni);
    MID_ReflObject_doesClassHaveField = initStaticMethodID(o, "doesClassHaveField", cni);
    MID_ReflObject_doesClassExist = initStaticMethodID(o, "doesClassExist", "(Ljava/lang/String;)I");
    MID_ReflObject_getMethodRTNameByNameAndSig = initStaticMethodID(o, "getMethodRTNameByNameAndSig", cnss);
    MID_ReflObject_getMethodNameUniqueMatch = initStaticMethodID(o, "getMethodNameUniqueMatch", cns);
    MID_ReflObject_getFieldNameUniqueMatch = initStaticMethodID(o, "getFieldNameUniqueMatch", cns);
    MID_ReflObject_getTypeByFieldNameAndType = initStaticMethodID(o, "getTypeByFieldNameAndType", cnss);
    MID_ReflObject_getTypeByFieldName = initStaticMethodID(o, "getTypeByFieldName", cns);
    MID_ReflObject_doesClassHaveFieldWithType = initStaticMethodID(o, "doesClassHaveFieldWithType", cnsi);
    MID_ReflObject_doesClassHaveMethodAndSig = initStaticMethodID(o, "doesClassHaveMethodAndSig", cnsi);
    MID_ReflUtil_getClassName =
        initStaticMethodID(Class_ReflUtil, "getClassName", "(Ljava/lang/Object;)Ljava/lang/String;");
    MID_ReflClass_getCtorSignatureByNameAndSig =
        initStaticMethodID(Class_ReflClass, "getCtorSignatureByNameAndSig",
                           "(Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;");
  } catch (const cJBExcept &) {
    for (jclass *c : {&Class_ReflClass, &Class_ReflObject, &Class_ReflUtil}) {
      try {
        cJBJNI::deleteGlobalReference(m_env, c, "cJBReflUtil::initReflectionIDs");
      } catch (...) {
      }
      *c = nullptr;
    }
    throw cJBExceptJBFatal("%s", "JNI error initializing native IDs");
  }
}

cJBReflUtil *cJBReflUtil::Instance(JNIEnv *env) {
  if (m_instance) return m_instance;
  std::unique_ptr<cJBReflUtil> made(new cJBReflUtil(env));
  if (!Class_ReflClass || !Class_ReflObject) return nullptr;
  m_instance = made.release();
  return m_instance;
}

bool cJBReflUtil::isRunning() { return Class_ReflClass != nullptr && Class_ReflObject != nullptr; }

void cJBReflUtil::Cleanup(JNIEnv *env) {
  if (env) m_env = env;
  try {
    delete m_instance;
  } catch (...) {
  }
  m_instance = nullptr;
}

// ---------------------------------------------------------------------------
// queries

char *cJBReflUtil::getMethodSignature(JNIEnv *env, jclass cls, const char *szMethodName, const char *argSig) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_getSignatureByNameAndSig && "MID_ReflObject_getSignatureByNameAndSig");
  assert(szMethodName && "szMethodName");
  env = envOr(env);
  ArgStrings s(env, {szMethodName, argSig});
  jvalue a[] = {obj(cls), obj(s[0]), obj(s[1]), num(kFlagsSignature)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_getSignatureByNameAndSig,
                                              cJBJNI::LOCAL_REF, "getMethodSignature", a);
  return copyResult(env, r, "getMethodSignature");
}

char *cJBReflUtil::getMethodReturnType(JNIEnv *env, jclass cls, const char *szMethodName, const char *argSig) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_getMethodRTNameByNameAndSig && "MID_ReflObject_getMethodRTNameByNameAndSig");
  assert(szMethodName && "szMethodName");
  env = envOr(env);
  ArgStrings s(env, {szMethodName, argSig});
  jvalue a[] = {obj(cls), obj(s[0]), obj(s[1]), num(kFlagsPromote)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_getMethodRTNameByNameAndSig,
                                              cJBJNI::LOCAL_REF, "getMethodReturnType", a);
  return copyResult(env, r, "getMethodReturnType");
}

char *cJBReflUtil::getMethodNameUniqueMatch(JNIEnv *env, jclass cls, const char *szMethodName) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_getMethodNameUniqueMatch && "MID_ReflObject_getMethodNameUniqueMatch");
  assert(szMethodName && "szMethodName");
  env = envOr(env);
  ArgStrings s(env, {szMethodName});
  jvalue a[] = {obj(cls), obj(s[0]), num(kFlagsName)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_getMethodNameUniqueMatch,
                                              cJBJNI::LOCAL_REF, "getMethodNameUniqueMatch", a);
  return copyResult(env, r, "getMethodNameUniqueMatch");
}

int cJBReflUtil::doesClassHaveMethod(JNIEnv *env, jclass cls, const char *szMethodName, bool checkReturnType) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_doesClassHaveMethod && "MID_ReflObject_doesClassHaveMethod");
  assert(szMethodName && "szMethodName");
  env = envOr(env);
  ArgStrings s(env, {szMethodName});
  jvalue a[] = {obj(cls), obj(s[0]), num(checkReturnType ? kFlagsName : kFlagsNoReturn)};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_doesClassHaveMethod,
                                      "doesClassHaveMethod", a);
}

int cJBReflUtil::doesClassHaveMethodAndSig(JNIEnv *env, jclass cls, const char *szMethodName, const char *argSig) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_doesClassHaveMethodAndSig && "MID_ReflObject_doesClassHaveMethodAndSig");
  assert(szMethodName && "szMethodName");
  env = envOr(env);
  ArgStrings s(env, {szMethodName, argSig});
  jvalue a[] = {obj(cls), obj(s[0]), obj(s[1]), num(kFlagsName)};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_doesClassHaveMethodAndSig,
                                      "doesClassHaveMethodAndSig", a);
}

char *cJBReflUtil::getCtorSignature(JNIEnv *env, const char *szClass, const char *argSig) {
  assert(Class_ReflClass && "Class_ReflClass");
  assert(MID_ReflClass_getCtorSignatureByNameAndSig && "MID_ReflClass_getCtorSignatureByNameAndSig");
  assert(szClass && "szClass");
  env = envOr(env);
  ArgStrings s(env, {szClass, argSig});
  jvalue a[] = {obj(s[0]), obj(s[1]), num(kFlagsSignature)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflClass, MID_ReflClass_getCtorSignatureByNameAndSig,
                                              cJBJNI::LOCAL_REF, "getCtorSignature", a);
  return copyResult(env, r, "getCtorSignature");
}

int cJBReflUtil::doesClassHaveField(JNIEnv *env, jclass cls, const char *sFieldName) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_doesClassHaveField && "MID_ReflObject_doesClassHaveField");
  assert(sFieldName && "sFieldName");
  env = envOr(env);
  ArgStrings s(env, {sFieldName});
  jvalue a[] = {obj(cls), obj(s[0]), num(kFlagsNoReturn)};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_doesClassHaveField, "doesClassHaveField",
                                      a);
}

char *cJBReflUtil::getFieldNameUniqueMatch(JNIEnv *env, jclass cls, const char *sFieldName) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_getFieldNameUniqueMatch && "MID_ReflObject_getFieldNameUniqueMatch");
  assert(sFieldName && "sFieldName");
  env = envOr(env);
  ArgStrings s(env, {sFieldName});
  jvalue a[] = {obj(cls), obj(s[0]), num(kFlagsName)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_getFieldNameUniqueMatch,
                                              cJBJNI::LOCAL_REF, "getFieldNameUniqueMatch", a);
  return copyResult(env, r, "getFieldNameUniqueMatch");
}

char *cJBReflUtil::getFieldType(JNIEnv *env, jclass cls, const char *sFieldName, const char *fieldType) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_getTypeByFieldNameAndType && "MID_ReflObject_getTypeByFieldNameAndType");
  assert(MID_ReflObject_getTypeByFieldName && "MID_ReflObject_getTypeByFieldName");
  assert(sFieldName && "sFieldName");
  env = envOr(env);
  ArgStrings s(env, {sFieldName, fieldType});
  jobject r;
  if (fieldType) {
    jvalue a[] = {obj(cls), obj(s[0]), obj(s[1]), num(kFlagsFieldType)};
    r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_getTypeByFieldNameAndType,
                                        cJBJNI::LOCAL_REF, "getFieldType", a);
  } else {
    jvalue a[] = {obj(cls), obj(s[0]), num(kFlagsFieldType)};
    r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_getTypeByFieldName, cJBJNI::LOCAL_REF,
                                        "getFieldType", a);
  }
  return copyResult(env, r, "getFieldType");
}

int cJBReflUtil::doesClassHaveFieldWithType(JNIEnv *env, jclass cls, const char *sFieldName, const char *fieldType) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_doesClassHaveFieldWithType && "MID_ReflObject_doesClassHaveFieldWithType");
  assert(sFieldName && "sFieldName");
  env = envOr(env);
  ArgStrings s(env, {sFieldName, fieldType});
  jvalue a[] = {obj(cls), obj(s[0]), obj(s[1]), num(kFlagsName)};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_doesClassHaveFieldWithType,
                                      "doesClassHaveFieldWithType", a);
}

int cJBReflUtil::doesClassExist(JNIEnv *env, const char *szClass) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_doesClassExist && "MID_ReflObject_doesClassExist");
  assert(szClass && "szClass");
  env = envOr(env);
  ArgStrings s(env, {szClass});
  jvalue a[] = {obj(s[0])};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_doesClassExist, "doesClassExist", a);
}

char *cJBReflUtil::isObjectPrimitiveArray(JNIEnv *env, jobject object) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_isObjectPrimitiveArray && "MID_ReflObject_isObjectPrimitiveArray");
  env = envOr(env);
  jvalue a[] = {obj(object)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflObject, MID_ReflObject_isObjectPrimitiveArray,
                                              cJBJNI::LOCAL_REF, "isObjectPrimitiveArray", a);
  return copyResult(env, r, "isObjectPrimitiveArray");
}

int cJBReflUtil::isObjectAnArray(JNIEnv *env, jobject object) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_isObjectAnArray && "MID_ReflObject_isObjectAnArray");
  env = envOr(env);
  jvalue a[] = {obj(object)};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_isObjectAnArray, "isObjectAnArray", a) !=
                 0
             ? 1
             : 0;
}

int cJBReflUtil::getObjectArrayDepth(JNIEnv *env, jobject object) {
  assert(Class_ReflObject && "Class_ReflObject");
  assert(MID_ReflObject_getObjectArrayDepth && "MID_ReflObject_getObjectArrayDepth");
  env = envOr(env);
  jvalue a[] = {obj(object)};
  return cJBJNI::CallStaticIntMethodA(env, Class_ReflObject, MID_ReflObject_getObjectArrayDepth,
                                      "getObjectArrayDepth", a);
}

char *cJBReflUtil::getObjectClassName(JNIEnv *env, jobject object) {
  assert(Class_ReflUtil && "Class_ReflUtil");
  assert(MID_ReflUtil_getClassName && "MID_ReflUtil_getClassName");
  env = envOr(env);
  jvalue a[] = {obj(object)};
  jobject r = cJBJNI::CallStaticObjectMethodA(env, Class_ReflUtil, MID_ReflUtil_getClassName, cJBJNI::LOCAL_REF,
                                              "getObjectClassName", a);
  return copyResult(env, r, "getObjectClassName");
}

// ---------------------------------------------------------------------------
// floating-point status

void cJBFPE::checkFPE(const char * /*place*/) {}

long cJBFPE::getFPE(bool /*clear*/) { return 0; }

void cJBFPE::getFPEInfo(long status, char **text) {
  struct Bit {
    const char *name;
    long value;
  };
  static const Bit bits[] = {
      {"EM_INEXACT ", 0x1},
      {"EM_UNDERFLOW ", 0x2},
      {"EM_OVERFLOW ", 0x4},
      {"EM_ZERODIVIDE ", 0x8},
      {"EM_INVALID ", 0x10},
      {"MCW_RC ", 0x300},
      {"RC_DOWN ", 0x100},
      {"RC_UP ", 0x200},
      {"RC_CHOP ", 0x300},
      {"MCW_PC ", 0x30000},
      {"MCW_IC ", 0x40000},
      {"SW_DENORMAL ", 0x80000},
      {"MCW_DN ", 0x3000000},
      {"DN_FLUSH ", 0x1000000},
      {"DN_FLUSH_OPERANDS_SAVE_RESULTS ", 0x2000000},
      {"DN_SAVE_OPERANDS_FLUSH_RESULTS ", 0x3000000},
      {"SW_UNEMULATED ", 0x40},
      {"SW_SQRTNEG ", 0x80},
      {"SW_STACKOVERFLOW ", 0x200},
      {"SW_STACKUNDERFLOW ", 0x400},
  };
  if (!text || !*text) return;
  char *out = *text;
  size_t len = 0;
  out[0] = '\0';
  for (const Bit &b : bits) {
    if ((status & b.value) == 0) continue;
    size_t n = std::strlen(b.name);
    std::memcpy(out + len, b.name, n + 1);
    len += n;
  }
}
