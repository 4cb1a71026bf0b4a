// The bridge's exception family: kinds, texts, copies and the log line each
// exception leaves when it is made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "jb_except.hpp"
#include "jb_jni.hpp"
#include "jb_log.hpp"
#include "jb_tempdir.hpp"
#include "support/own_process.hpp"

namespace {

// Opens the process's bridge log (once per process) and reads it back.
class ExceptLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.ok());
    m_path = m_dir.path() + "/log.txt";
    cJBLog::open(m_path.c_str(), cJBLog::FINER);
  }
  std::string logText() const {
    std::ifstream in(m_path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  jbtest::TempDir m_dir{"jb_except_"};
  std::string m_path;
};

TEST_F(ExceptLog, EachKindNamesItselfInTextAndLog) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    const char *type;
    void (*raise)();
  };
  const Case cases[] = {
      {"cJBExcept", [] { throw cJBExcept("FindClass"); }},
      {"cJBExceptJNIFailure", [] { throw cJBExceptJNIFailure("FindClass"); }},
      {"cJBExceptJBFatal", [] { throw cJBExceptJBFatal("FindClass"); }},
      {"cJBExceptJavaException", [] { throw cJBExceptJavaException("FindClass"); }},
  };
  std::string expectedLog;
  for (const Case &c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing thrown";
    } catch (const cJBExcept &e) {
      // Caught as the base, the kind is still the derived class's.
      EXPECT_STREQ(e.getExceptionType(), c.type);
      EXPECT_STREQ(e.getErrorMessage(), "FindClass");
    }
    // The line names the derived class, not the base it is made from.
    expectedLog += std::string("EXCEPTION ") + c.type + " : FindClass\n";
  }
  EXPECT_EQ(logText(), expectedLog);
}

TEST_F(ExceptLog, KindsAreCaughtSeparately) {
  JIX_TEST_IN_OWN_PROCESS();
  int jni = 0, java = 0, other = 0;
  auto classify = [&](void (*raise)()) {
    try {
      raise();
    } catch (const cJBExceptJNIFailure &) {
      jni++;
    } catch (const cJBExceptJavaException &) {
      java++;
    } catch (const cJBExcept &) {
      other++;
    }
  };
  classify([] { throw cJBExceptJNIFailure("a"); });
  classify([] { throw cJBExceptJavaException("b"); });
  classify([] { throw cJBExceptJBFatal("c"); });
  EXPECT_EQ(jni, 1);
  EXPECT_EQ(java, 1);
  EXPECT_EQ(other, 1);
}

TEST_F(ExceptLog, FormatsItsArguments) {
  JIX_TEST_IN_OWN_PROCESS();
  const cJBExceptJNIFailure e("%s objectID=s NULL", "getFieldID");
  EXPECT_STREQ(e.getErrorMessage(), "getFieldID objectID=s NULL");
  // An argument's own '%' is not formatted again on its way to the log.
  const cJBExceptJavaException j("%s", "java.lang.Error: 100%s done");
  EXPECT_STREQ(j.getErrorMessage(), "java.lang.Error: 100%s done");
  EXPECT_EQ(logText(),
            "EXCEPTION cJBExceptJNIFailure : getFieldID objectID=s NULL\n"
            "EXCEPTION cJBExceptJavaException : java.lang.Error: 100%s done\n");
}

TEST_F(ExceptLog, PrintExceptionOfAnEmptyOne) {
  JIX_TEST_IN_OWN_PROCESS();
  const cJBExcept empty;
  EXPECT_EQ(empty.getErrorMessage(), nullptr);
  empty.printException();
  EXPECT_EQ(logText(), "EXCEPTION cJBExcept : <null>\n");
}

TEST_F(ExceptLog, LongTextIsCutAt1023) {
  JIX_TEST_IN_OWN_PROCESS();
  // 5000 characters as the format itself and as an argument: both are cut,
  // and nothing is written past the buffer (checked by the sanitizer build).
  const std::string longText(5000, 'x');
  const cJBExceptJBFatal fromFormat(longText.c_str());
  const cJBExceptJBFatal fromArgument("%s", longText.c_str());
  for (const cJBExcept *e :
       {static_cast<const cJBExcept *>(&fromFormat), static_cast<const cJBExcept *>(&fromArgument)}) {
    ASSERT_NE(e->getErrorMessage(), nullptr);
    EXPECT_EQ(std::string(e->getErrorMessage()), longText.substr(0, 1023));
  }
}

TEST(ExceptCopy, CopyOwnsItsText) {
  std::string copied;
  {
    auto original = std::make_unique<cJBExceptJavaException>("NewStringUTF");
    const cJBExceptJavaException copy(*original);
    EXPECT_NE(copy.getErrorMessage(), original->getErrorMessage());
    original.reset();  // its text is freed; the copy's must stay
    ASSERT_NE(copy.getErrorMessage(), nullptr);
    copied = copy.getErrorMessage();
  }
  EXPECT_EQ(copied, "NewStringUTF");
}

TEST(ExceptCopy, AssignmentReplacesAndSelfAssignmentKeeps) {
  cJBExceptJNIFailure target("old");
  const cJBExceptJNIFailure source("new");
  target = source;
  EXPECT_STREQ(target.getErrorMessage(), "new");
  EXPECT_NE(target.getErrorMessage(), source.getErrorMessage());

  const char *before = target.getErrorMessage();
  cJBExceptJNIFailure &alias = target;
  target = alias;
  EXPECT_EQ(target.getErrorMessage(), before);  // untouched, not freed and re-made
  EXPECT_STREQ(target.getErrorMessage(), "new");
}

TEST(ExceptCopy, EmptyStaysEmpty) {
  const cJBExcept empty;
  const cJBExcept copy(empty);
  EXPECT_EQ(copy.getErrorMessage(), nullptr);
  cJBExcept assigned("text");
  assigned = empty;
  EXPECT_EQ(assigned.getErrorMessage(), nullptr);
}

int g_allocations = 0;
int g_frees = 0;
char *countingAllocate(int bytes) {
  g_allocations++;
  return static_cast<char *>(std::malloc(static_cast<size_t>(bytes)));
}
void countingFree(char *block) {
  if (block != nullptr) g_frees++;
  std::free(block);
}

TEST(ExceptMemory, TextsGoThroughTheRegisteredAllocator) {
  cJBJNI::registerAllocateMemoryCB(countingAllocate);
  cJBJNI::registerFreeMemoryCB(countingFree);
  {
    const cJBExceptJNIFailure e("GetObjectClass");
    EXPECT_EQ(g_allocations, 1);
    const cJBExceptJNIFailure copy(e);
    EXPECT_EQ(g_allocations, 2);
    EXPECT_EQ(g_frees, 0);
  }
  EXPECT_EQ(g_frees, 2);
}

}  // namespace
