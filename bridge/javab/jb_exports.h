/* The plain C interface of jvmlink, used by the language's Java object
   bridge: the bridge session, proxies of Java classes and objects, their
   members, calls and fields, strings and arrays between the language and
   Java, references, and the signature helpers.

   Proxy handles are opaque; each is given back exactly once with
   JIX_JBDestroyJavaObject. Java references that the bridge returns are global
   references the caller deletes with JIX_JBDeleteGlobalJNIRef; texts it
   returns (unless marked as its own) go back with JIX_JBDeleteCharBuffer.
   Every function must be called from the thread that started the bridge;
   a call from another thread gives the function's failure value. */
#ifndef JIX_JB_EXPORTS_H
#define JIX_JB_EXPORTS_H

#include <jni.h>
#include <stdint.h>

#include "jix_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *JIX_JB_HANDLE;
typedef void (*JIX_JB_OUTPUT)(const char *text);

/* Sizes of the buffers the field queries fill (copies are cut to them). */
#define JIX_JB_FIELD_TYPE_LEN 8192
#define JIX_JB_FIELD_NAME_LEN 256

/* Bridge states of JIX_JBIsBridgeRunning. */
#define JIX_JB_STATE_NOT_RUNNING 0
#define JIX_JB_STATE_RUNNING 1
#define JIX_JB_STATE_STOPPED 3

/* ---- session ---- */
int JIX_JBStartJavaBridge(const char *installDir, JIX_JB_OUTPUT output);
int JIX_JBIsBridgeRunning(void);
const char *JIX_JBgetLastSessionError(void); /* the bridge's own text */
void JIX_JBResetJavaBridge(void);
int JIX_JBShutdownJavaBridge(void);
void JIX_JBExitHandler(void);
JIX_JB_HANDLE JIX_JBGetSessionObject(void);

/* ---- reflection queries ---- */
int JIX_JBDoesClassExist(const char *className);
char *JIX_JBQueryCtorsForSignature(const char *className, const char *argSig);
char *JIX_JBQueryMethodForSignature(JIX_JB_HANDLE proxy, const char *method, const char *argSig, char **returnType);
int JIX_JBQueryMethod(JIX_JB_HANDLE proxy, const char *method);
char *JIX_JBIsObjectPrimitiveArray(jobject object);
int JIX_JBIsObjectAnArray(jobject object);
int JIX_JBGetObjectArrayDepth(jobject object);
char *JIX_JBGetClassFromJavaObj(jobject object);
const char *JIX_JBGetClassFromProxyObj(JIX_JB_HANDLE proxy); /* the proxy's own text */
int JIX_JBDoesClassHaveField(JIX_JB_HANDLE proxy, const char *field);
/* typeBuffer holds JIX_JB_FIELD_TYPE_LEN bytes, nameBuffer JIX_JB_FIELD_NAME_LEN. */
int JIX_JBQueryFieldForType(JIX_JB_HANDLE proxy, const char *field, const char *type, char *typeBuffer,
                            char *nameBuffer);
int JIX_JBQueryField(JIX_JB_HANDLE proxy, const char *field, char *typeBuffer, char *nameBuffer);

/* ---- proxies, calls and fields ---- */
int JIX_JBCreateJavaObject(const char *className, const char *ctorSig, int32_t argc, const jvalue *args,
                           JIX_JB_HANDLE *proxy);
int JIX_JBCreateJavaStatic(const char *className, JIX_JB_HANDLE *proxy);
JIX_JB_HANDLE JIX_JBImportJavaObject(const char *className, jobject object);
void JIX_JBDestroyJavaObject(JIX_JB_HANDLE proxy);
jobject JIX_JBGetJavaID(JIX_JB_HANDLE proxy);
int JIX_JBCallMethod(JIX_JB_HANDLE proxy, const char *method, const char *sig, int32_t argc, const jvalue *args,
                     jvalue *result);
int JIX_JBSetProperty(JIX_JB_HANDLE proxy, const char *field, const char *sig, jvalue value);
int JIX_JBGetProperty(JIX_JB_HANDLE proxy, const char *field, const char *sig, jvalue *value);

/* ---- strings, arrays and references ---- */
jstring JIX_JBCreateJNIString(const char *text);
char *JIX_JBJNIStringToChars(jstring string);
void JIX_JBDeleteCharBuffer(char *text);
jobjectArray JIX_JBCreateJNIStringArray(int32_t count, int8_t ndims, const int64_t *dims, const void *elements,
                                        int typeCode, int elementSize);
jobjectArray JIX_JBCreateJNIObjectArray(int32_t count, int8_t ndims, const int64_t *dims, const void *elements,
                                        int typeCode, int elementSize);
jbooleanArray JIX_JBCreateJNIBooleanArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data,
                                          int typeCode, int elementSize);
jbyteArray JIX_JBCreateJNIByteArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data, int typeCode,
                                    int elementSize);
jcharArray JIX_JBCreateJNICharArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data, int typeCode,
                                    int elementSize);
jshortArray JIX_JBCreateJNIShortArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data,
                                      int typeCode, int elementSize);
jintArray JIX_JBCreateJNIIntArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data, int typeCode,
                                  int elementSize);
jlongArray JIX_JBCreateJNILongArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data, int typeCode,
                                    int elementSize);
jfloatArray JIX_JBCreateJNIFloatArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data,
                                      int typeCode, int elementSize);
jdoubleArray JIX_JBCreateJNIDoubleArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data,
                                        int typeCode, int elementSize);
/* Flat language data (first dimension fastest) that the caller frees with
   JIX_JBDeleteCharBuffer; object elements are global references. */
void *JIX_JBJNIArrayToJIXArray(jarray array, int32_t ndims, const char *sig, int count, const int64_t *dims);
int JIX_JBGetArrayLengths(jarray array, const char *sig, int64_t *dims);
void JIX_JBDeleteGlobalJNIRef(jobject ref, const char *hint);
void JIX_JBDeleteWeakGlobalJNIRef(jweak ref, const char *hint);

/* ---- signature helpers ---- */
void JIX_JBJNISig_to_JavaSig(char *output, int outputSize, const char *signature);
char JIX_JBqueryJNISigForArrayType(const char **cursor, JIX_VARIABLE **value);
int JIX_JBJIXTypeSize(int typeCode);
void JIX_JBJNISigToArrayInfo(const char *signature, int *typeCode, int *languageSize, int *javaSize,
                             int *dimensions);
int JIX_JBgetNextJNIString(const char **cursor, char *output, int outputSize);
int JIX_JBJNISigToJavaSize(const char *signature);
int JIX_JBJNISigToNDims(const char *signature);

#ifdef __cplusplus
}
#endif

#endif /* JIX_JB_EXPORTS_H */
