// The bridge's toolbox above the checked JNI layer: class references to
// String and Object and their array classes of rank 1 to 8, method calls and
// field access by name and JNI signature, Java strings to native text and
// native-method registration. Every JNI call goes through cJBJNI.
#pragma once

#include <jni.h>

#include "jb_jni.hpp"
#include "jb_sig.hpp"

class cJBJNIUtil {
 public:
  static constexpr int MAX_ARRAY_RANK = 8;

  static JNIEnv *m_env;
  static jclass Class_java_lang_String;
  static jclass Class_java_lang_Object;
  // Indexed by rank 1..8 (entry 0 unused).
  static jclass Class_java_lang_StringArray[MAX_ARRAY_RANK + 1];
  static jclass Class_java_lang_ObjectArray[MAX_ARRAY_RANK + 1];
  static jmethodID MID_String_init;
  static jmethodID MID_String_getBytes;

  // Stores env and fills the class references and method IDs; any bridge
  // exception becomes cJBExceptJBFatal "initJNIUtil failure".
  static void init(JNIEnv *env);
  // Deletes the global references (env, else m_env; with neither nothing).
  static void cleanup(JNIEnv *env);
  static void registerNativeFunction(JNIEnv *env, const char *className, const char *methodName,
                                     const char *signature, void *function);
  static int getJNITypeSize(char letter);
  // The string's bytes in the default character set, zero-terminated, in a
  // buffer from cJBJNI::allocateMemory that the caller frees.
  static char *GetStringNativeChars(JNIEnv *env, jstring string);
  // A new object as a global reference (argumentCount is not used).
  static jobject CreateJavaObject(JNIEnv *env, jclass cls, jmethodID constructorID, int argumentCount,
                                  const jvalue *arguments);
  static void callVoidMethod(JNIEnv *env, jclass cls, jobject object, const char *name);
  static void callStaticVoidMethod(JNIEnv *env, jclass cls, const char *name);
  // Object results ('L', '[') are stored as global references the caller deletes.
  static void callMethod(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                         const jvalue *arguments, jvalue *result);
  static void callStaticMethod(JNIEnv *env, jclass cls, const char *name, const char *signature,
                               const jvalue *arguments, jvalue *result);
  static void setField(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                       jvalue value);
  static void setStaticField(JNIEnv *env, jclass cls, const char *name, const char *signature, jvalue value);
  static void getField(JNIEnv *env, jclass cls, jobject object, const char *name, const char *signature,
                       jvalue *result);
  static void getStaticField(JNIEnv *env, jclass cls, const char *name, const char *signature, jvalue *result);
  static const char *getJIXTypeName(int typeCode);
  // Java source notation of an argument list of JNI tokens, within outputSize
  // bytes (cut when it would not fit; a malformed token ends it).
  static void JNISigToJavaSig(char *output, int outputSize, const char *signature);

  virtual ~cJBJNIUtil();
  cJBJNIUtil() = delete;
};
