// The reflection service: a singleton that finds the bridge's three Java
// reflection classes and their sixteen static methods once, and one static
// query per question; the matching itself happens on the Java side. Also the
// (empty) class cache and the floating-point status helpers.
#pragma once

#include <jni.h>

#include <memory>

#include "jb_jni.hpp"

class cJBClassCache {
 public:
  cJBClassCache() = default;
  virtual ~cJBClassCache() = default;
};

class cJBReflUtil {
 public:
  // Match-mode flags handed to the Java side (bit 0 superclasses, bit 1 exact
  // case, bit 2 promotion, bit 3 no return-type check).
  static const int CHECK_SUPERCLASSES = 1;
  static const int CHECK_NOSUPERCLASSES = 0;
  static const int METHODNAME_MATCH_EXACTCASE = 2;
  static const int METHODNAME_MATCH_LOOSE = 0;
  static const int DATA_PROMOTION_MATCH = 4;
  static const int DATA_NOPROMOTION_MATCH = 0;
  static const int RETURNTYPE_NOCHECK = 8;
  static const int RETURNTYPE_CHECK = 0;

  static cJBReflUtil *m_instance;
  static JNIEnv *m_env;
  static jclass Class_ReflObject;
  static jclass Class_ReflClass;
  static jclass Class_ReflUtil;
  static jmethodID MID_ReflObject_getSignatureByNameAndSig;
  static jmethodID MID_ReflObject_getObjectArrayDepth;
  static jmethodID MID_ReflObject_isObjectAnArray;
  static jmethodID MID_ReflObject_isObjectPrimitiveArray;
  static jmethodID MID_ReflObject_doesClassHaveMethod;
  static jmethodID MID_ReflObject_doesClassHaveField;
  static jmethodID MID_ReflObject_doesClassExist;
  static jmethodID MID_ReflObject_getMethodRTNameByNameAndSig;
  static jmethodID MID_ReflObject_getMethodNameUniqueMatch;
  static jmethodID MID_ReflObject_getFieldNameUniqueMatch;
  static jmethodID MID_ReflObject_getTypeByFieldNameAndType;
  static jmethodID MID_ReflObject_getTypeByFieldName;
  static jmethodID MID_ReflObject_doesClassHaveFieldWithType;
  static jmethodID MID_ReflObject_doesClassHaveMethodAndSig;
  static jmethodID MID_ReflUtil_getClassName;
  static jmethodID MID_ReflClass_getCtorSignatureByNameAndSig;

  // The singleton, made on first use; null when the classes were not set up.
  static cJBReflUtil *Instance(JNIEnv *env);
  static bool isRunning();
  static void Cleanup(JNIEnv *env);

  // Text results come from cJBJNI::allocateMemory; the caller frees them.
  static char *getMethodSignature(JNIEnv *env, jclass cls, const char *szMethodName, const char *argSig);
  static char *getMethodReturnType(JNIEnv *env, jclass cls, const char *szMethodName, const char *argSig);
  static char *getMethodNameUniqueMatch(JNIEnv *env, jclass cls, const char *szMethodName);
  static int doesClassHaveMethod(JNIEnv *env, jclass cls, const char *szMethodName, bool checkReturnType);
  static int doesClassHaveMethodAndSig(JNIEnv *env, jclass cls, const char *szMethodName, const char *argSig);
  static char *getCtorSignature(JNIEnv *env, const char *szClass, const char *argSig);
  static int doesClassHaveField(JNIEnv *env, jclass cls, const char *sFieldName);
  static char *getFieldNameUniqueMatch(JNIEnv *env, jclass cls, const char *sFieldName);
  static char *getFieldType(JNIEnv *env, jclass cls, const char *sFieldName, const char *fieldType);
  static int doesClassHaveFieldWithType(JNIEnv *env, jclass cls, const char *sFieldName, const char *fieldType);
  static int doesClassExist(JNIEnv *env, const char *szClass);
  static char *isObjectPrimitiveArray(JNIEnv *env, jobject object);
  static int isObjectAnArray(JNIEnv *env, jobject object);
  static int getObjectArrayDepth(JNIEnv *env, jobject object);
  static char *getObjectClassName(JNIEnv *env, jobject object);

  virtual ~cJBReflUtil();
  cJBReflUtil(const cJBReflUtil &) = delete;
  cJBReflUtil &operator=(const cJBReflUtil &) = delete;

 private:
  explicit cJBReflUtil(JNIEnv *env);
  static void initReflectionIDs();
  static jmethodID initStaticMethodID(jclass cls, const char *name, const char *signature);
  void initClassCache();
  static jclass getReflectionHandle();

  std::unique_ptr<cJBClassCache> m_classCache;
};

// Floating-point status. No status is collected: getFPE is always 0.
class cJBFPE {
 public:
  static void checkFPE(const char *place);
  static long getFPE(bool clear);
  // Writes the names of the bits set in status into *text (at least 255 bytes).
  static void getFPEInfo(long status, char **text);

  cJBFPE() = delete;
};
