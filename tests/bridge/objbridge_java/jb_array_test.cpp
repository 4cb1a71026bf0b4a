// Array conversion between flat language data and nested Java arrays, with
// Java's own Arrays.deepToString as the reference for the Java side.
#include "jb_array.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jb_jni.hpp"
#include "jb_vm_fixture.hpp"
#include "jix_export.h"

namespace {

using JbArray = jbobj::VMTest;
const bool CONV = cJBJNIArray::CONVOLVEMAJORITY;
const bool KEEP = cJBJNIArray::DONOT_CONVOLVEMAJORITY;

// Java's text of an array of any rank.
std::string javaText(JNIEnv *env, jobject array) {
  jclass arrays = env->FindClass("java/util/Arrays");
  jmethodID deep = env->GetStaticMethodID(arrays, "deepToString", "([Ljava/lang/Object;)Ljava/lang/String;");
  jobjectArray wrap = env->NewObjectArray(1, env->FindClass("java/lang/Object"), array);
  auto s = static_cast<jstring>(env->CallStaticObjectMethod(arrays, deep, wrap));
  const char *c = env->GetStringUTFChars(s, nullptr);
  std::string text(c);
  env->ReleaseStringUTFChars(s, c);
  // drop the wrapping brackets
  return text.substr(1, text.size() - 2);
}

// A Java int[][] of the given rows (a row of nullptr-marker -1 length is null).
jobjectArray intRows(JNIEnv *env, const std::vector<std::vector<int>> &rows, int nullRow = -1) {
  jobjectArray outer = env->NewObjectArray(static_cast<jsize>(rows.size()), env->FindClass("[I"), nullptr);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<int>(i) == nullRow) continue;
    jintArray r = env->NewIntArray(static_cast<jsize>(rows[i].size()));
    env->SetIntArrayRegion(r, 0, static_cast<jsize>(rows[i].size()), rows[i].data());
    env->SetObjectArrayElement(outer, static_cast<jsize>(i), r);
    env->DeleteLocalRef(r);
  }
  return outer;
}

TEST_F(JbArray, TwoByThreeBothMajoritiesAndBack) {
  jobjectArray java = intRows(env, {{1, 2, 3}, {4, 5, 6}});
  int64_t dims[8] = {};
  int count = cJBJNIArray::GetArrayLengths(env, java, "[[I", dims);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(dims[0], 2);
  EXPECT_EQ(dims[1], 3);
  struct Case {
    bool majority;
    std::vector<int32_t> flat;
  } cases[] = {{CONV, {1, 4, 2, 5, 3, 6}}, {KEEP, {1, 2, 3, 4, 5, 6}}};
  for (const Case &c : cases) {
    auto *flat =
        static_cast<int32_t *>(cJBJNIArray::GetArrayNatives(env, c.majority, nullptr, java, count, 'I', 2, dims));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(std::vector<int32_t>(flat, flat + 6), c.flat) << c.majority;
    // the same data and flag make the same Java array (LONG is Java int's width)
    jobject back =
        cJBJNIArray::createJNIIntArray(env, c.majority, 6, 2, dims, flat, JIX_TYP_LONG, 4, 1, 0, cJBJNI::GLOBAL_REF);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(javaText(env, back), "[[1, 2, 3], [4, 5, 6]]") << c.majority;
    env->DeleteGlobalRef(back);
    cJBJNI::freeMemory(reinterpret_cast<char *>(flat));
  }
}

TEST_F(JbArray, LengthsOfEdgeShapes) {
  int64_t dims[8] = {};
  EXPECT_EQ(cJBJNIArray::GetArrayLengths(env, nullptr, "I", dims), 1);
  jobjectArray emptyRows = intRows(env, {{}, {}});
  EXPECT_EQ(cJBJNIArray::GetArrayLengths(env, emptyRows, "[[I", dims), 0);
  jobjectArray allNull = intRows(env, {{1}, {2}}, 0);
  env->SetObjectArrayElement(allNull, 1, nullptr);
  EXPECT_EQ(cJBJNIArray::GetArrayLengths(env, allNull, "[[I", dims), -1);
  jobjectArray none = env->NewObjectArray(0, env->FindClass("[I"), nullptr);
  EXPECT_EQ(cJBJNIArray::GetArrayLengths(env, none, "[[I", dims), -1);
  // rank 9 is refused
  EXPECT_EQ(cJBJNIArray::GetArrayLengths(env, none, "[[[[[[[[[I", dims), -1);
  EXPECT_EQ(cJBJNIArray::GetArrayNatives(env, CONV, nullptr, none, 0, 'I', 9, dims), nullptr);
}

TEST_F(JbArray, NullRowSkippedAndRaggedRowsBounded) {
  // the first row sets the shape; a null row stays zero, a shorter row is
  // padded with zeros and a longer one cut (checked under the sanitizer)
  jobjectArray java = intRows(env, {{1, 2, 3}, {9, 9, 9}, {4}, {5, 6, 7, 8, 9}}, 1);
  int64_t dims[8] = {};
  int count = cJBJNIArray::GetArrayLengths(env, java, "[[I", dims);
  ASSERT_EQ(count, 12);
  auto *flat = static_cast<int32_t *>(cJBJNIArray::GetArrayNatives(env, KEEP, nullptr, java, count, 'I', 2, dims));
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(std::vector<int32_t>(flat, flat + 12), (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 4, 0, 0, 5, 6, 7}));
  cJBJNI::freeMemory(reinterpret_cast<char *>(flat));
}

TEST_F(JbArray, NullObjectRowLeavesNullReferences) {
  jclass strArr = env->FindClass("[Ljava/lang/String;");
  jobjectArray outer = env->NewObjectArray(2, strArr, nullptr);
  jobjectArray row = env->NewObjectArray(2, env->FindClass("java/lang/String"), env->NewStringUTF("x"));
  env->SetObjectArrayElement(outer, 1, row);
  int64_t dims[2] = {2, 2};
  auto *refs = static_cast<jobject *>(
      cJBJNIArray::GetArrayObjects(env, KEEP, nullptr, outer, 4, 2, dims, cJBJNI::GLOBAL_REF));
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs[0], nullptr);
  EXPECT_EQ(refs[1], nullptr);
  ASSERT_NE(refs[2], nullptr);
  ASSERT_NE(refs[3], nullptr);
  env->DeleteGlobalRef(refs[2]);
  env->DeleteGlobalRef(refs[3]);
  cJBJNI::freeMemory(reinterpret_cast<char *>(refs));
}

TEST_F(JbArray, ElementConversions) {
  int64_t one[1] = {2};
  const float f[2] = {2.9f, -2.9f};
  jobject ints = cJBJNIArray::createJNIIntArray(env, CONV, 2, 1, one, f, JIX_TYP_FLOAT, 4, 1, 0, cJBJNI::GLOBAL_REF);
  EXPECT_EQ(javaText(env, ints), "[2, -2]");
  const float big[2] = {300.7f, NAN};
  jobject bytes =
      cJBJNIArray::createJNIByteArray(env, CONV, 2, 1, one, big, JIX_TYP_FLOAT, 4, 1, 0, cJBJNI::GLOBAL_REF);
  EXPECT_EQ(javaText(env, bytes), "[44, 0]");
  const int16_t i16[2] = {-1, 7};
  jobject longs =
      cJBJNIArray::createJNILongArray(env, CONV, 2, 1, one, i16, JIX_TYP_INT, 2, 1, 0, cJBJNI::GLOBAL_REF);
  EXPECT_EQ(javaText(env, longs), "[-1, 7]");
  const uint16_t u16[2] = {65535, 1};
  jobject ulongs =
      cJBJNIArray::createJNILongArray(env, CONV, 2, 1, one, u16, JIX_TYP_UINT, 2, 1, 0, cJBJNI::GLOBAL_REF);
  EXPECT_EQ(javaText(env, ulongs), "[65535, 1]");
  const uint64_t u64[2] = {UINT64_C(1) << 63, UINT64_MAX};
  jobject doubles =
      cJBJNIArray::createJNIDoubleArray(env, CONV, 2, 1, one, u64, JIX_TYP_ULONG64, 8, 1, 0, cJBJNI::GLOBAL_REF);
  EXPECT_EQ(javaText(env, doubles), "[9.223372036854776E18, 1.8446744073709552E19]");
  const double huge[2] = {1e300, -1e300};
  jobject sat =
      cJBJNIArray::createJNILongArray(env, CONV, 2, 1, one, huge, JIX_TYP_DOUBLE, 8, 1, 0, cJBJNI::GLOBAL_REF);
  EXPECT_EQ(javaText(env, sat), "[9223372036854775807, -9223372036854775808]");
  for (jobject o : {ints, bytes, longs, ulongs, doubles, sat}) env->DeleteGlobalRef(o);
}

TEST_F(JbArray, StringsOfRankThree) {
  const char *texts[8] = {"a", "b", "c", "d", "e", "f", nullptr, "h"};
  int64_t dims[3] = {2, 2, 2};
  jobject java = cJBJNIArray::createJNIStringOrObjectArray(env, KEEP, 8, 3, dims, texts, JIX_TYP_STRING, 8, 1, 0,
                                                           cJBJNI::GLOBAL_REF);
  ASSERT_NE(java, nullptr);
  EXPECT_EQ(javaText(env, java), "[[[a, b], [c, d]], [[e, f], [null, h]]]");
  env->DeleteGlobalRef(java);
  EXPECT_EQ(cJBJNIArray::createJNIStringOrObjectArray(env, KEEP, 8, 3, dims, texts, JIX_TYP_LONG, 8, 1, 0,
                                                      cJBJNI::GLOBAL_REF),
            nullptr);
}

TEST(JbArrayRule, MustBeConverted) {
  struct Case {
    int type;
    char letter;
    int size;
    bool convert;
  } cases[] = {
      {JIX_TYP_BYTE, 'B', 1, false},  {JIX_TYP_BYTE, 'Z', 1, true},    {JIX_TYP_INT, 'S', 2, false},
      {JIX_TYP_INT, 'C', 2, false},   {JIX_TYP_LONG, 'I', 4, false},   {JIX_TYP_LONG64, 'J', 8, false},
      {JIX_TYP_FLOAT, 'F', 4, false}, {JIX_TYP_DOUBLE, 'D', 8, false}, {JIX_TYP_UINT, 'S', 2, true},
      {JIX_TYP_LONG, 'J', 8, true},   {JIX_TYP_FLOAT, 'I', 4, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cJBJNIArray::mustJIXValBeConverted(c.type, c.letter, c.size), c.convert) << c.type << c.letter;
}

}  // namespace
