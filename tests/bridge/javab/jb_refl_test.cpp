// The reflection service with the built bridge jar and the test classes, and
// the floating-point status names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jb_refl.hpp"
#include "jb_testvm.hpp"

namespace {

// A text from the service, freed through the layer's allocator.
std::string take(char *text) {
  if (!text) return "<null>";
  std::string s(text);
  cJBJNI::freeMemory(text);
  return s;
}

class JbRefl : public jbtest::JniTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(JniTest::SetUp());
    ASSERT_NE(cJBReflUtil::Instance(env), nullptr);
    cases = env->FindClass("jbtest/CaseFields");
    ASSERT_NE(cases, nullptr);
  }
  void TearDown() override { cJBReflUtil::Cleanup(env); }
  jobject call(const char *name, const char *sig) {
    jobject o = env->NewObject(sample, env->GetMethodID(sample, "<init>", "()V"));
    return env->CallObjectMethod(o, env->GetMethodID(sample, name, sig));
  }

  jclass cases = nullptr;
};

TEST_F(JbRefl, MethodSignatures) {
  struct Case {
    const char *name, *args, *signature;
  } table[] = {
      {"twice", "I", "(I)I"},
      {"twice", "J", "(J)J"},
      {"wide", "I", "(J)J"},   // int argument to a long parameter
      {"twice", "B", "(I)I"},  // most specific of int, long and double
      {"twice", "F", "(D)D"},
      {"echo", "Ljava/lang/String;", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"echo", "Ljava/lang/Integer;", "(Ljava/lang/Object;)Ljava/lang/String;"},
      {"echo", "Xnull;", "(Ljava/lang/String;)Ljava/lang/String;"},
      // an object array whose first element is null: the most specific array of references
      {"pick", "[Xnull;", "([Ljava/lang/String;)Ljava/lang/String;"},
      {"pick", "[[Xnull;", "<null>"},
      {"pick", "[Ljava/lang/StringBuilder;", "([Ljava/lang/Object;)Ljava/lang/String;"},
      {"pick", "[I", "([I)Ljava/lang/String;"},
      {"pick", "[S", "<null>"},  // primitive arrays are not widened
      // integers reach a boolean parameter, after every numeric one
      {"truthy", "S", "(Z)Z"},
      {"truthy", "J", "(Z)Z"},
      {"truthy", "F", "<null>"},
      {"flag", "S", "(J)Ljava/lang/String;"},
      {"flag", "Z", "(Z)Ljava/lang/String;"},
      {"TWICE", "I", "(I)I"},    // loose names
      {"inherited", "", "()I"},  // superclass members count
      {"twice", "Ljava/lang/String;", "<null>"},
      {"add", "I", "<null>"},
      {"twice", "Ljava/lang/String", "<null>"},  // malformed
  };
  for (const auto &c : table) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    EXPECT_EQ(take(cJBReflUtil::getMethodSignature(nullptr, sample, c.name, c.args)), c.signature);
  }
  EXPECT_EQ(take(cJBReflUtil::getMethodReturnType(nullptr, sample, "twice", "J")), "J");
  EXPECT_EQ(take(cJBReflUtil::getMethodReturnType(nullptr, sample, "names", "")), "[Ljava/lang/String;");
}

TEST_F(JbRefl, MemberTests) {
  struct Case {
    const char *name, *args;
    int answer;
  } table[] = {
      {"twice", "I", 1}, {"add", "II", 2}, {"inherited", "", 1}, {"wide", "I", 0},  // no promotion for this query
      {"nosuch", "", 0},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cJBReflUtil::doesClassHaveMethodAndSig(nullptr, sample, c.name, c.args), c.answer);
  }
  EXPECT_EQ(cJBReflUtil::doesClassHaveMethod(nullptr, sample, "Twice", true), 1);
  EXPECT_EQ(cJBReflUtil::doesClassHaveMethod(nullptr, sample, "nosuch", false), 0);
  EXPECT_EQ(take(cJBReflUtil::getMethodNameUniqueMatch(nullptr, sample, "TWICE")), "twice");
  EXPECT_EQ(take(cJBReflUtil::getMethodNameUniqueMatch(nullptr, cases, "run")), "<null>");  // run and Run
  EXPECT_EQ(take(cJBReflUtil::getMethodNameUniqueMatch(nullptr, cases, "SINGLE")), "single");
}

TEST_F(JbRefl, Constructors) {
  struct Case {
    const char *cls, *args, *signature;
  } table[] = {
      {"jbtest.Sample", "", "()V"},
      {"jbtest.Sample", "I", "(I)V"},
      {"jbtest/Sample", "S", "(I)V"},  // promotion
      {"jbtest.Sample", "Ljava/lang/String;", "(Ljava/lang/String;)V"},
      {"jbtest.Sample", "D", "<null>"},
      {"no.such.Klass", "", "<null>"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.args);
    EXPECT_EQ(take(cJBReflUtil::getCtorSignature(nullptr, c.cls, c.args)), c.signature);
  }
}

TEST_F(JbRefl, Fields) {
  EXPECT_NE(cJBReflUtil::doesClassHaveField(nullptr, sample, "STR"), 0);
  EXPECT_NE(cJBReflUtil::doesClassHaveField(nullptr, sample, "baseField"), 0);
  EXPECT_EQ(cJBReflUtil::doesClassHaveField(nullptr, sample, "nosuch"), 0);
  EXPECT_EQ(take(cJBReflUtil::getFieldNameUniqueMatch(nullptr, cases, "value")), "<null>");  // value and Value
  EXPECT_EQ(take(cJBReflUtil::getFieldNameUniqueMatch(nullptr, cases, "COUNT")), "count");

  struct Case {
    const char *name, *type, *answer;
  } types[] = {
      {"d", nullptr, "D"},
      {"ints", nullptr, "[I"},
      {"str", nullptr, "Ljava/lang/String;"},
      {"d", "D", "D"},
      {"d", "I", "D"},  // promotion
      {"d", "Ljava/lang/String;", "<null>"},
      {"D", nullptr, "<null>"},  // exact-case names
      {"baseStatic", nullptr, "Ljava/lang/String;"},
  };
  for (const auto &c : types) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(take(cJBReflUtil::getFieldType(nullptr, sample, c.name, c.type)), c.answer);
  }
  EXPECT_EQ(cJBReflUtil::doesClassHaveFieldWithType(nullptr, sample, "i", "I"), 1);
  EXPECT_EQ(cJBReflUtil::doesClassHaveFieldWithType(nullptr, sample, "staticInt", "I"), 2);
  EXPECT_EQ(cJBReflUtil::doesClassHaveFieldWithType(nullptr, sample, "i", "D"), 0);
}

TEST_F(JbRefl, ClassesAndArrays) {
  EXPECT_EQ(cJBReflUtil::doesClassExist(nullptr, "jbtest.Sample"), 1);
  EXPECT_EQ(cJBReflUtil::doesClassExist(nullptr, "jbtest/Sample$Inner"), 1);
  EXPECT_EQ(cJBReflUtil::doesClassExist(nullptr, "no.such.Klass"), 0);

  jobject grid = call("grid", "()[[I");
  jobject names = call("names", "()[Ljava/lang/String;");
  jobject plain = env->NewStringUTF("x");
  EXPECT_EQ(take(cJBReflUtil::isObjectPrimitiveArray(nullptr, grid)), "[[I");
  EXPECT_EQ(take(cJBReflUtil::isObjectPrimitiveArray(nullptr, names)), "<null>");
  EXPECT_EQ(cJBReflUtil::isObjectAnArray(nullptr, names), 1);
  EXPECT_EQ(cJBReflUtil::isObjectAnArray(nullptr, plain), 0);
  EXPECT_EQ(cJBReflUtil::getObjectArrayDepth(nullptr, grid), 2);
  EXPECT_LE(cJBReflUtil::getObjectArrayDepth(nullptr, plain), 0);
  EXPECT_EQ(take(cJBReflUtil::getObjectClassName(nullptr, names)), "[Ljava.lang.String;");
  EXPECT_EQ(take(cJBReflUtil::getObjectClassName(nullptr, plain)), "java.lang.String");
}

TEST_F(JbRefl, SingletonLifecycle) {
  cJBReflUtil *first = cJBReflUtil::Instance(env);
  EXPECT_EQ(cJBReflUtil::Instance(nullptr), first);
  EXPECT_TRUE(cJBReflUtil::isRunning());
  cJBReflUtil::Cleanup(nullptr);
  EXPECT_FALSE(cJBReflUtil::isRunning());
  EXPECT_EQ(cJBReflUtil::Class_ReflObject, nullptr);
  EXPECT_NE(cJBReflUtil::Instance(env), nullptr);
}

TEST_F(JbRefl, ConstructionFailureIsFatal) {
  cJBReflUtil::Cleanup(env);
  EXPECT_EQ(jbtest::fatalTextWithoutClasses(env, [&] { cJBReflUtil::Instance(env); }),
            "JNI error initializing native IDs");
  EXPECT_FALSE(cJBReflUtil::isRunning());
  EXPECT_EQ(cJBReflUtil::m_instance, nullptr);
}

TEST(JbFpe, StatusNames) {
  struct Case {
    long status;
    const char *text;
  } table[] = {
      {0, ""},
      {0x300, "MCW_RC RC_DOWN RC_UP RC_CHOP SW_STACKOVERFLOW "},
      {0x1, "EM_INEXACT "},
      {0x2000000, "MCW_DN DN_FLUSH_OPERANDS_SAVE_RESULTS DN_SAVE_OPERANDS_FLUSH_RESULTS "},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.status);
    std::vector<char> buffer(255, 'x');
    char *p = buffer.data();
    cJBFPE::getFPEInfo(c.status, &p);
    EXPECT_STREQ(buffer.data(), c.text);
  }
  // every bit: 254 characters in the 255-byte buffer the callers give
  auto exact = std::make_unique<char[]>(255);
  char *p = exact.get();
  cJBFPE::getFPEInfo(-1L, &p);
  EXPECT_EQ(std::strlen(exact.get()), 254u);
  EXPECT_EQ(cJBFPE::getFPE(true), 0);
  EXPECT_EQ(cJBFPE::getFPE(false), 0);
}

}  // namespace
