// The exported JIX_JB* interface against a real virtual machine: session
// states and the last error, fixed failure results, calls that throw or do
// not resolve, boolean arrays by the language's truth rule, class names and
// signatures, null handles, the calling-thread rule and the trace lines.
// Each case runs in its own process (the session is per process).
#include "jb_exports.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "jb_jni.hpp"
#include "jb_session.hpp"
#include "jb_tempdir.hpp"
#include "support/own_process.hpp"

namespace {

// Runs the exported C interface in the order a host program would: a test writes a configuration,
// starts the bridge, works on handles and releases them. The fixture supplies the configuration, a
// log reader and helpers for the Java class Calls, whose static counter shows whether a call
// really reached Java. Results are checked on three sides, namely the return value, the output
// arguments and the text in the trace log. The configuration must be in place before
// JIX_JBStartJavaBridge(), and handles, text buffers and global references are each given back
// through their own release function.
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class ExportsTest : public ::testing::Test {
 protected:
  // A configuration in a private directory that is also the log location.
  void configure(const std::string &lines, bool goodLibrary = true) {
    // A failed ASSERT returns from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(dir.ok());
    std::string cfg = dir.path() + "/jixjavabrc";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the bridge can read it. The caller's extra lines come last.
    std::ofstream(cfg) << "JVM LibLocation="
                       << (goodLibrary ? std::string(JB_TEST_JDK_HOME "/lib/server") : dir.path() + "/nowhere")
                       << "\nJVM Classpath=" JB_TEST_CLASSES_JAR "\n"
                       << "Log Location=" << dir.path() << "\n"
                       << lines;
    // The bridge finds its configuration through this variable, so it has to be set before the
    // start. The two variables cleared below could otherwise bring in settings from the
    // environment of whoever runs the tests.
    setenv("JIXJAVAB_CONFIG", cfg.c_str(), 1);
    unsetenv("CLASSPATH");
    unsetenv("JIXJAVAB_LIB_LOCATION");
  }
  // FINE is needed by the tests that look for entry and exit lines in the log. On failure the
  // message shows the session's own error text.
  void start() {
    ASSERT_NO_FATAL_FAILURE(configure("Bridge Logging=FINE\n"));
    ASSERT_EQ(JIX_JBStartJavaBridge(JB_TEST_BUILD_DIR, nullptr), JIX_JB_STATE_RUNNING)
        << JIX_JBgetLastSessionError();
  }
  // The file name holds the process id, so this must run in the process that started the bridge. A
  // log that does not exist reads as an empty string.
  std::string logText() const {
    std::ifstream in(dir.path() + "/jb_log" + std::to_string(getpid()) + ".txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A Java object of the test class Calls.
  JIX_JB_HANDLE newCalls() {
    // The caller owns the handle and gives it to JIX_JBDestroyJavaObject(). A failure is reported
    // with EXPECT, because ASSERT cannot be used in a function that returns a value; callers
    // therefore check for null themselves.
    JIX_JB_HANDLE h = nullptr;
    EXPECT_EQ(JIX_JBCreateJavaObject("jbproxy/Calls", "()V", 0, nullptr, &h), 0);
    return h;
  }
  // The static counter of the test class, read through a class proxy.
  int calls() {
    // Each reading makes and destroys its own class proxy. Reading the field does not raise the
    // counter, which is why UnknownMethodMakesNoJavaCall can expect exactly before + 1 after one
    // real call.
    JIX_JB_HANDLE cls = nullptr;
    EXPECT_EQ(JIX_JBCreateJavaStatic("jbproxy/Calls", &cls), 0);
    jvalue v{};
    EXPECT_EQ(JIX_JBGetProperty(cls, "calls", "I", &v), 0);
    JIX_JBDestroyJavaObject(cls);
    return v.i;
  }
  // Takes over the reference: both the character buffer and the global reference are released
  // here, so str must not be used afterwards. A null string gives "<null>", and the two release
  // calls accept null.
  std::string text(jobject str) {
    char *t = JIX_JBJNIStringToChars(static_cast<jstring>(str));
    std::string r = t ? t : "<null>";
    JIX_JBDeleteCharBuffer(t);
    JIX_JBDeleteGlobalJNIRef(str, "test");
    return r;
  }

  // Holds the configuration file and the log, so parallel test processes do not read each other's
  // files. configure() checks that it was created.
  jbtest::TempDir dir{"jbobj_exports"};
};

// ---- states and the last error -------------------------------------------------

TEST_F(ExportsTest, StatesOfARunningSession) {
  // The state is asked for before any start as well, which shows that the query works without a
  // session and that the error text is then empty, not null.
  JIX_TEST_IN_OWN_PROCESS();
  EXPECT_EQ(JIX_JBIsBridgeRunning(), JIX_JB_STATE_STOPPED);  // no session yet
  EXPECT_STREQ(JIX_JBgetLastSessionError(), "");
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(JIX_JBIsBridgeRunning(), JIX_JB_STATE_RUNNING);
  EXPECT_STREQ(JIX_JBgetLastSessionError(), "");
  // Shutdown leads to STOPPED, not to the NOT_RUNNING of a failed start. The difference matters,
  // since a stopped session may start again while a failed one may not.
  JIX_JBShutdownJavaBridge();
  EXPECT_EQ(JIX_JBIsBridgeRunning(), JIX_JB_STATE_STOPPED);
  // a stopped session starts again on the living machine
  EXPECT_EQ(JIX_JBStartJavaBridge(nullptr, nullptr), JIX_JB_STATE_RUNNING);
  // A class lookup proves that the restarted bridge reaches Java, beyond merely reporting the
  // running state.
  EXPECT_EQ(JIX_JBDoesClassExist("java/lang/String"), 1);
}

TEST_F(ExportsTest, FailedStartIsFinal) {
  JIX_TEST_IN_OWN_PROCESS();
  // The false argument points the library location at dir/nowhere, which is created just below.
  ASSERT_NO_FATAL_FAILURE(configure("", false));
  // a machine library that cannot be loaded
  ASSERT_EQ(mkdir((dir.path() + "/nowhere").c_str(), 0700), 0);
  // The file exists under the right name but is plain text, so the failure comes from loading the
  // library and not from searching for it. That is why the error must name the full path.
  std::ofstream(dir.path() + "/nowhere/libjvm.so") << "not a library\n";
  EXPECT_NE(JIX_JBStartJavaBridge(JB_TEST_BUILD_DIR, nullptr), JIX_JB_STATE_RUNNING);
  EXPECT_EQ(JIX_JBIsBridgeRunning(), JIX_JB_STATE_NOT_RUNNING);
  const std::string error = JIX_JBgetLastSessionError();
  EXPECT_TRUE(has(error, "Failure loading JVM: ")) << error;
  EXPECT_TRUE(has(error, dir.path() + "/nowhere/libjvm.so")) << error;
  // The second call returns the stored failed state, although its arguments differ from those of
  // the first.
  EXPECT_EQ(JIX_JBStartJavaBridge(nullptr, nullptr), 2);  // not retried
  // every framed function gives its value for a bridge that is not running
  JIX_JB_HANDLE h = reinterpret_cast<JIX_JB_HANDLE>(1);
  // The handle starts as the non-null value 1, so the null check that follows proves that the
  // function cleared it on failure.
  EXPECT_EQ(JIX_JBCreateJavaObject("java/lang/Object", "()V", 0, nullptr, &h), -2);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(JIX_JBCreateJavaStatic("java/lang/Object", &h), -2);
  jvalue r{};
  // The value 8 is no real proxy. The state must be tested before the handle is used, or this call
  // would read an invalid address. Creation and method calls answer -2 here, property and query
  // functions -1, and functions that return references null.
  EXPECT_EQ(JIX_JBCallMethod(reinterpret_cast<JIX_JB_HANDLE>(8), "m", "()V", 0, nullptr, &r), -2);
  EXPECT_EQ(JIX_JBSetProperty(reinterpret_cast<JIX_JB_HANDLE>(8), "f", "I", r), -1);
  EXPECT_EQ(JIX_JBQueryMethod(reinterpret_cast<JIX_JB_HANDLE>(8), "m"), -1);
  EXPECT_EQ(JIX_JBCreateJNIString("x"), nullptr);
  EXPECT_EQ(JIX_JBGetSessionObject(), nullptr);
}

// ---- calls --------------------------------------------------------------------

TEST_F(ExportsTest, ThrowingMethodSetsTheSessionThrowable) {
  // A Java exception becomes the result -4, and its text is kept by the Java session object until
  // the host asks for it.
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  JIX_JB_HANDLE obj = newCalls();
  ASSERT_NE(obj, nullptr);
  jvalue r{};
  EXPECT_EQ(JIX_JBCallMethod(obj, "fail", "()V", 0, nullptr, &r), -4);

  JIX_JB_HANDLE session = JIX_JBGetSessionObject();
  ASSERT_NE(session, nullptr);
  EXPECT_STREQ(JIX_JBGetClassFromProxyObj(session), "com/quenra/javab/JIXJavaBridgeSession");
  jvalue t{};
  // The text is fetched with an ordinary method call through the session proxy. Its result 0 also
  // shows that the earlier exception no longer blocks calls into Java.
  ASSERT_EQ(JIX_JBCallMethod(session, "getExceptionText", "()Ljava/lang/String;", 0, nullptr, &t), 0);
  EXPECT_TRUE(has(text(t.l), "thrown on purpose"));
  // The session proxy is a handle like any other and is released by its receiver; the bridge
  // itself goes on running, as the next line still uses it.
  JIX_JBDestroyJavaObject(session);
  JIX_JBDestroyJavaObject(obj);
}

TEST_F(ExportsTest, UnknownMethodMakesNoJavaCall) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  JIX_JB_HANDLE obj = newCalls();
  ASSERT_NE(obj, nullptr);
  // Taken after the object is made, so that whatever its construction does to the counter is
  // already included.
  const int before = calls();
  jvalue r{};
  // The result -1 means the name did not resolve, unlike -4, which reports an exception. The
  // unchanged counter proves that nothing was run in Java.
  EXPECT_EQ(JIX_JBCallMethod(obj, "noSuchMethod", "()V", 0, nullptr, &r), -1);
  EXPECT_EQ(calls(), before);
  EXPECT_EQ(JIX_JBQueryMethod(obj, "noSuchMethod"), -1);
  EXPECT_EQ(JIX_JBQueryMethod(obj, "name"), 0);
  // a call that resolves is counted, and a null result is a null reference
  EXPECT_EQ(JIX_JBCallMethod(obj, "nothing", "()Ljava/lang/Object;", 0, nullptr, &r), 0);
  EXPECT_EQ(r.l, nullptr);
  EXPECT_EQ(calls(), before + 1);
  JIX_JBDestroyJavaObject(obj);
}

TEST_F(ExportsTest, MissingConstructorGivesJavaExceptionAndNoProxy) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  // Preset to a non-null value so that the test can see the output handle being cleared.
  JIX_JB_HANDLE h = reinterpret_cast<JIX_JB_HANDLE>(1);
  jvalue arg{};
  arg.i = 3;
  // A constructor that cannot be found is answered with -4, whereas a method that cannot be found
  // gives -1 in UnknownMethodMakesNoJavaCall. Hosts have to treat the two differently.
  EXPECT_EQ(JIX_JBCreateJavaObject("jbproxy/Calls", "(I)V", 1, &arg, &h), -4);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(has(logText(), "ERR <JIX_JBCreateJavaObject return=")) << logText();
}

// ---- texts and signatures --------------------------------------------------------

TEST_F(ExportsTest, ClassNamesAndSignatures) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  // The string comes back as a global reference. text() below releases it, so the class query has
  // to come first.
  jstring s = JIX_JBCreateJNIString("abc");
  ASSERT_NE(s, nullptr);
  char *cls = JIX_JBGetClassFromJavaObj(s);
  EXPECT_STREQ(cls, "java/lang/String");
  JIX_JBDeleteCharBuffer(cls);
  EXPECT_EQ(text(s), "abc");

  JIX_JB_HANDLE obj = newCalls();
  ASSERT_NE(obj, nullptr);
  char *returnType = nullptr;
  // The empty argument list is given without parentheses, and the function returns the full
  // signature with the return type added.
  char *sig = JIX_JBQueryMethodForSignature(obj, "name", "", &returnType);
  ASSERT_NE(sig, nullptr);
  EXPECT_STREQ(sig, "()Ljava/lang/String;");
  ASSERT_NE(returnType, nullptr);
  // returnType points into sig: "()" takes two characters, so the type starts at offset 2. It must
  // not be freed separately and is invalid once sig is deleted.
  EXPECT_EQ(returnType, sig + 2);  // inside the returned text
  EXPECT_STREQ(returnType, "Ljava/lang/String;");
  JIX_JBDeleteCharBuffer(sig);
  // A non-null start value shows that a failed lookup resets the pointer and does not leave an old
  // one behind.
  returnType = reinterpret_cast<char *>(1);
  EXPECT_EQ(JIX_JBQueryMethodForSignature(obj, "noSuchMethod", "", &returnType), nullptr);
  EXPECT_EQ(returnType, nullptr);
  // The constructor query takes a class name, not a handle, and the signature it returns ends in
  // V, since constructors have no result.
  char *ctor = JIX_JBQueryCtorsForSignature("java/lang/StringBuilder", "Ljava/lang/String;");
  EXPECT_STREQ(ctor, "(Ljava/lang/String;)V");
  JIX_JBDeleteCharBuffer(ctor);
  JIX_JBDestroyJavaObject(obj);
}

TEST_F(ExportsTest, FieldQueriesBoundTheirBuffers) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  JIX_JB_HANDLE cls = nullptr;
  ASSERT_EQ(JIX_JBCreateJavaStatic("jbproxy/Calls", &cls), 0);
  // Both buffers have exactly the promised sizes and are filled with 'x'. If the function left out
  // the terminating zero, the leftover 'x' characters would make the comparisons fail.
  std::string type(JIX_JB_FIELD_TYPE_LEN, 'x'), name(JIX_JB_FIELD_NAME_LEN, 'x');
  EXPECT_EQ(JIX_JBQueryField(cls, "CALLS", type.data(), name.data()), 1);  // the name matches in any case
  EXPECT_STREQ(type.c_str(), "I");
  EXPECT_STREQ(name.c_str(), "calls");
  EXPECT_EQ(JIX_JBDoesClassHaveField(cls, "calls"), 1);
  EXPECT_EQ(JIX_JBDoesClassHaveField(cls, "nothing"), 0);
  JIX_JBDestroyJavaObject(cls);
}

// ---- boolean arrays ------------------------------------------------------------------

TEST_F(ExportsTest, BooleanArraysFollowTheLanguageTruthRule) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  // The environment is read after the start. It lets the test look at the arrays with plain JNI,
  // independent of the interface being tested.
  JNIEnv *env = cJBJNI::m_hJNI;
  ASSERT_NE(env, nullptr);
  struct Case {
    const char *what;
    int type;
    int size;
    const void *data;
    std::vector<jboolean> expected;
  };
  // Whole numbers are judged by their lowest bit: 1 and 3 are odd and give true, 2 gives false.
  // The same rule makes 0x100 false and -1 true.
  const int16_t ints[3] = {1, 2, 3};
  // Floating-point values are true when they are not zero. So 2.0 is true although the integer 2
  // is false, 0.5 is not cut to 0 first, and -0.0 counts as zero.
  const double doubles[3] = {1.0, 2.0, 0.0};
  const float floats[2] = {0.5f, -0.0f};
  const int64_t longs[2] = {0x100, -1};
  const Case cases[] = {
      {"INT 1 2 3", JIX_TYP_INT, 2, ints, {1, 0, 1}},
      {"DOUBLE 1 2 0", JIX_TYP_DOUBLE, 8, doubles, {1, 1, 0}},
      {"FLOAT 0.5 -0", JIX_TYP_FLOAT, 4, floats, {1, 0}},
      {"LONG64 256 -1", JIX_TYP_LONG64, 8, longs, {0, 1}},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.expected.size());
    const int64_t dims[1] = {n};
    // Arguments are the element count, the rank, the length of each dimension, the data, its type
    // code and its element size.
    jbooleanArray a = JIX_JBCreateJNIBooleanArray(n, 1, dims, c.data, c.type, c.size);
    ASSERT_NE(a, nullptr) << c.what;
    std::vector<jboolean> got(static_cast<size_t>(n));
    // Copies the elements into a buffer of the test, so no array memory is pinned that would have
    // to be released.
    env->GetBooleanArrayRegion(a, 0, n, got.data());
    EXPECT_EQ(got, c.expected) << c.what;
    JIX_JBDeleteGlobalJNIRef(a, "test");
  }
}

// ---- arrays through the interface ---------------------------------------------------

TEST_F(ExportsTest, IntArrayRoundTripAndRankLimit) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  const int32_t data[6] = {1, 2, 3, 4, 5, 6};
  const int64_t dims[2] = {2, 3};
  // Six values with lengths 2 and 3 become an int[2][3], whose rows are {1, 2, 3} and {4, 5, 6}.
  jintArray a = JIX_JBCreateJNIIntArray(6, 2, dims, data, JIX_TYP_LONG, 4);
  ASSERT_NE(a, nullptr);
  int64_t back[8] = {};
  // Returns the total number of elements, 2 * 3 = 6, and writes one length for each dimension into
  // back, which the copy below then needs.
  ASSERT_EQ(JIX_JBGetArrayLengths(a, "[[I", back), 6);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(back[1], 3);
  // The rows come back joined in their original order. The block belongs to the caller and is
  // released with JIX_JBDeleteCharBuffer(), hence the cast.
  auto *flat = static_cast<int32_t *>(JIX_JBJNIArrayToJIXArray(a, 2, "[[I", 6, back));
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(std::vector<int32_t>(flat, flat + 6), std::vector<int32_t>(data, data + 6));
  JIX_JBDeleteCharBuffer(reinterpret_cast<char *>(flat));
  JIX_JBDeleteGlobalJNIRef(a, "test");

  // rank 9 is refused, with the null result logged
  const int64_t nine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(JIX_JBCreateJNIIntArray(1, 9, nine, data, JIX_TYP_LONG, 4), nullptr);
  EXPECT_TRUE(has(logText(), "ERR <JIX_JBCreateJNIIntArray return=")) << logText();
  EXPECT_EQ(JIX_JBJNIArrayToJIXArray(nullptr, 2, "[[I", 6, back), nullptr);
}

// ---- null arguments ----------------------------------------------------------------------

TEST_F(ExportsTest, NullHandlesAndTexts) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  // The release functions accept null, so a host can clean up without first checking what it
  // received.
  JIX_JBDestroyJavaObject(nullptr);
  JIX_JBDeleteCharBuffer(nullptr);
  JIX_JBDeleteGlobalJNIRef(nullptr, nullptr);
  jvalue r{};
  // With the bridge running, a null handle gives -1, while FailedStartIsFinal gets -2 from the
  // same function. The yes-or-no queries below answer 0, and those that return pointers answer
  // null.
  EXPECT_EQ(JIX_JBCallMethod(nullptr, "m", "()V", 0, nullptr, &r), -1);
  EXPECT_EQ(JIX_JBQueryMethod(nullptr, "m"), -1);
  EXPECT_EQ(JIX_JBGetJavaID(nullptr), nullptr);
  EXPECT_EQ(JIX_JBGetClassFromProxyObj(nullptr), nullptr);
  EXPECT_EQ(JIX_JBGetClassFromJavaObj(nullptr), nullptr);
  EXPECT_EQ(JIX_JBQueryCtorsForSignature(nullptr, ""), nullptr);
  EXPECT_EQ(JIX_JBSetProperty(nullptr, "f", "I", r), -1);
  EXPECT_EQ(JIX_JBGetProperty(nullptr, "f", "I", &r), -1);
  EXPECT_EQ(JIX_JBDoesClassHaveField(nullptr, "f"), 0);
  EXPECT_EQ(JIX_JBIsObjectAnArray(nullptr), 0);
  EXPECT_EQ(JIX_JBJNIStringToChars(nullptr), nullptr);
  char *rt = reinterpret_cast<char *>(1);
  EXPECT_EQ(JIX_JBQueryMethodForSignature(nullptr, "m", "", &rt), nullptr);
  EXPECT_EQ(rt, nullptr);
  // Read once, after all the calls. Four of the functions are checked for a line of their own in
  // the log that names them.
  const std::string log = logText();
  for (const char *line :
       {"(ERR) JIX_JBGetClassFromProxyObj bad object ID\n", "(ERR) JIX_JBQueryCtorsForSignature bad Class name ID\n",
        "(ERR) JIX_JBQueryMethodForSignature bad object ID\n", "(ERR) JIX_JBDoesClassHaveField bad object ID\n"})
    EXPECT_TRUE(has(log, line)) << line;
}

// ---- the calling thread and the trace --------------------------------------------------

TEST_F(ExportsTest, OtherThreadsAreRefused) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  JIX_JB_HANDLE obj = newCalls();
  ASSERT_NE(obj, nullptr);
  // Each start value differs from the expected refusal (0 against -1, -1 against 0, 1 against
  // null), so an untouched variable cannot pass for a correct answer.
  int query = 0, exists = -1;
  jstring str = reinterpret_cast<jstring>(1);
  // The lambda writes the locals by reference. They are read after join(), which orders the
  // accesses, and the checks stay on the main thread.
  std::thread other([&] {
    query = JIX_JBQueryMethod(obj, "name");
    exists = JIX_JBDoesClassExist("java/lang/String");
    str = JIX_JBCreateJNIString("x");
  });
  other.join();
  EXPECT_EQ(query, -1);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(str, nullptr);
  EXPECT_TRUE(has(logText(), "ERR -JIX_JBQueryMethod called from a thread that did not start the bridge\n"));
  EXPECT_EQ(JIX_JBQueryMethod(obj, "name"), 0);  // the starting thread still works
  JIX_JBDestroyJavaObject(obj);
}

TEST_F(ExportsTest, FineLogHasEntryAndExitLines) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(start());
  JIX_JB_HANDLE obj = newCalls();
  jvalue r{};
  // One call without arguments yields three of the lines searched for below: the handle, the
  // signature with the argument count, and the result.
  ASSERT_EQ(JIX_JBCallMethod(obj, "name", "()Ljava/lang/String;", 0, nullptr, &r), 0);
  EXPECT_EQ(text(r.l), "calls");
  JIX_JBDestroyJavaObject(obj);
  const std::string log = logText();
  // Lines with changing values, such as handles, are matched by their beginning; those with fixed
  // values include the line end.
  for (const char *line : {">JIX_JBCallMethod proxyObjectID=", ">JIX_JBCallMethod sig=()Ljava/lang/String; argc=0\n",
                           "<JIX_JBCallMethod returns 0\n", ">JIX_JBCreateJavaObject class='jbproxy/Calls'",
                           ">JIX_JBDestroyJavaObject proxyObjectID=", "-JIX_JBStartJavaBridge javaState=1\n"})
    EXPECT_TRUE(has(log, line)) << line << "\n" << log;
}

}  // namespace
