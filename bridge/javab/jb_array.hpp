// Array conversion between flat language array data (first dimension
// fastest) and nested Java arrays of rank 1 to 8. The majority flag decides
// how the orders meet: CONVOLVEMAJORITY keeps the index order (Java [i0][i1]
// is language (i0, i1)), DONOT_CONVOLVEMAJORITY keeps the memory order (the
// language dimensions are the Java ones reversed).
#pragma once

#include <jni.h>

#include <cstdint>

class cJBJNIArray {
 public:
  static const bool CONVOLVEMAJORITY;
  static const bool DONOT_CONVOLVEMAJORITY;
  static constexpr int MAX_RANK = 8;

  // Language to Java: the result is a global reference the caller deletes.
  // Callers pass stride 1, offset 0; elementSize and refKind are not used.
#define JB_ARRAY_DECLARE_CREATE(Name, T, A) \
  static A createJNI##Name##Array(JNIEnv *env, bool majority, int count, int rank, const int64_t *dims, \
                                  const void *data, int typeCode, int elementSize, int stride, int offset, \
                                  int refKind);
  JB_ARRAY_DECLARE_CREATE(Boolean, jboolean, jbooleanArray)
  JB_ARRAY_DECLARE_CREATE(Byte, jbyte, jbyteArray)
  JB_ARRAY_DECLARE_CREATE(Char, jchar, jcharArray)
  JB_ARRAY_DECLARE_CREATE(Short, jshort, jshortArray)
  JB_ARRAY_DECLARE_CREATE(Int, jint, jintArray)
  JB_ARRAY_DECLARE_CREATE(Long, jlong, jlongArray)
  JB_ARRAY_DECLARE_CREATE(Float, jfloat, jfloatArray)
  JB_ARRAY_DECLARE_CREATE(Double, jdouble, jdoubleArray)
  JB_ARRAY_DECLARE_CREATE(StringOrObject, jobject, jobjectArray)
#undef JB_ARRAY_DECLARE_CREATE

  // Fills dims (outermost first) from the first non-null sub-array of each
  // level; the element count, 1 for a non-array signature, -1 when a level
  // before the innermost has no non-null element or the rank is above 8.
  static int GetArrayLengths(JNIEnv *env, jarray array, const char *signature, int64_t *dims);
  // Java to language: a null destination is allocated (zeroed, from
  // cJBJNI::allocateMemory; the caller frees it). Rows of another length than
  // recorded are cut or left zero; nothing is read or written out of bounds.
  // Null for a rank outside 1..8 or a failed allocation.
  static void *GetArrayNatives(JNIEnv *env, bool majority, void *destination, jarray array, int count, char letter,
                               int rank, const int64_t *dims);
  static void *GetArrayObjects(JNIEnv *env, bool majority, void *destination, jarray array, int count, int rank,
                               const int64_t *dims, int refKind);

  static bool mustJIXValBeConverted(int typeCode, char letter, int javaSize);

  virtual ~cJBJNIArray();
  cJBJNIArray() = delete;
};

// Element conversions of the language-to-Java direction (exposed for tests):
// a floating value is truncated toward zero (NaN gives 0, values beyond the
// 64-bit range saturate) before its low bits are taken; ULONG64 is read
// unsigned.
int64_t jbFloatToInt64(double value);
double jbElementAsDouble(const void *data, int64_t index, int typeCode);
int64_t jbElementAsInt64(const void *data, int64_t index, int typeCode);
