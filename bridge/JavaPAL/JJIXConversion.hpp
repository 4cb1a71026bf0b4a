// Conversion between the Java adapter's value classes (com/jix/javajix) and
// the bridge layer's variables, and of AWT events into the bridge's event
// records. Converted variables live in bridge memory under the wrapper's
// cookie (JIX_BML_AllocateMemory).
#pragma once

#include <jni.h>

#include "JJIXBridge.hpp"

namespace jjix {

// The argument flag of the majority of array conversions.
constexpr int kConvertMajority = 0x4000;

// The conversion classes, taken as global references at initialisation and
// released at shutdown.
void InitConversionClasses(JNIEnv *env);
void ReleaseConversionClasses(JNIEnv *env);

// A Java value as a variable: true with *out set (null for an object of no
// value class), false when the conversion failed. An array's JNI signature
// goes to *signature when asked (bridge memory, cookie -1; the caller frees
// it with cJBJNI::freeMemory).
bool javaObjectToJIXVptr(JNIEnv *env, int cookie, int flags, jobject object, char **signature, JIX_VARIABLE **out);
// Every element of a Java array with its own flag word, into a table in
// bridge memory; on failure nothing converted is left.
bool javaObjectsToJIXVptrs(JNIEnv *env, int cookie, int count, const int32_t *flags, jobjectArray objects,
                           char **signatures, JIX_VARIABLE ***out);
// A variable as a new Java object (a local reference), or null for a type
// that has no Java form.
jobject JIXVptrToJavaObject(JNIEnv *env, int flags, int cookie, const JIX_VARIABLE *v, const char *signature);
// Gives back what the conversions made: a scalar string's text, an array's
// descriptor and the variable, then the table.
void freeConvertedVariables(int cookie, int count, JIX_VARIABLE **table);

// The event record of an AWT event; false when it has no translation.
bool javaEventToBMLEvent(JNIEnv *env, int cookie, jobject event, jobject extra, JIX_BML_EVENT *out);
// The expose record of a component.
bool exposeEvent(JNIEnv *env, jobject component, JIX_BML_EVENT *out);

// Reports a failure to the Java side (JJIXPAL.setLastError with the current
// transaction's cookie); failures of the report are ignored.
void reportError(const char *text);

}  // namespace jjix
