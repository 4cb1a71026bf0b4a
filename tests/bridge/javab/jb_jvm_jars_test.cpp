// The jars: every member the native code looks up, with its JNI signature,
// read back from the built classes with javap.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include "jb_tempdir.hpp"
#include "jb_testvm.hpp"

namespace {

// "name descriptor" of every member of the class (constructors as <init>).
std::set<std::string> members(const std::string &jar, const std::string &cls) {
  // -s prints the descriptors and -p includes private members. Error text joins the same pipe but
  // has no descriptor line, so an unknown class gives an empty set.
  std::string cmd = std::string(JB_TEST_JDK_HOME) + "/bin/javap -s -p -cp '" + jar + "' " + cls + " 2>&1";
  std::set<std::string> out;
  FILE *p = popen(cmd.c_str(), "r");
  // The empty set is reported by expectMembers, which expects some member for each class.
  if (!p) return out;
  // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string simple = cls.substr(cls.rfind('.') + 1);
  char line[4096];
  // javap prints a declaration and then its descriptor on the next line, so the name is carried
  // from one turn of the loop to the next.
  std::string name;
  while (std::fgets(line, sizeof line, p)) {
    std::string l(line);
    size_t d = l.find("descriptor: ");
    if (d != std::string::npos) {
      // 12 is the length of "descriptor: ". From "descriptor: (J)V" this leaves "(J)V" and the
      // line end, which is stripped below.
      std::string desc = l.substr(d + 12);
      while (!desc.empty() && (desc.back() == '\n' || desc.back() == '\r')) desc.pop_back();
      // The name is empty when the line before was no member that could be parsed. A static
      // initializer, printed as "static {};", is dropped this way.
      if (!name.empty()) out.insert(name + " " + desc);
      // Clearing the name keeps a later descriptor from being paired with an old declaration.
      name.clear();
      continue;
    }
    size_t paren = l.find('(');
    // A method's name ends at its opening parenthesis and a field's at the closing semicolon.
    size_t end = paren != std::string::npos ? paren : l.rfind(';');
    // Skips the class header, which has a brace, and lines that declare nothing, such as the
    // "Compiled from" line.
    if (end == std::string::npos || l.find('{') != std::string::npos) continue;
    // The search runs backwards from the end of the name, so spaces between parameters do not
    // matter. In "public void setValue(long);" it stops at the space after "void" and leaves
    // "setValue".
    size_t start = l.rfind(' ', end - 1);
    name = l.substr(start + 1, end - start - 1);
    // javap prints a constructor under its class name, while JNI looks it up as <init>. The
    // parenthesis is required so that a field with the name of its class stays a field.
    if (paren != std::string::npos && (name == cls || name == simple)) name = "<init>";
  }
  // Closes the pipe and waits for javap to end. Its exit status is not looked at, since a failure
  // already shows as missing members.
  pclose(p);
  return out;
}

// The class is written with dots, as javap takes it, and the descriptor with slashes, as JNI takes
// it.
struct Member {
  const char *cls, *name, *descriptor;
};

// Runs javap once for each stretch of rows with the same class. Rows of one class are therefore
// kept together; scattered rows would still be checked correctly, but with more javap runs.
void expectMembers(const std::string &jar, const Member *table, size_t n) {
  std::string current;
  std::set<std::string> have;
  for (size_t i = 0; i < n; ++i) {
    const Member &m = table[i];
    // current starts out empty, so the first row always loads its class.
    if (current != m.cls) {
      current = m.cls;
      have = members(jar, current);
      // Not fatal: the remaining rows are still checked, so one run lists everything that is
      // missing.
      EXPECT_FALSE(have.empty()) << current;
    }
    // The key has the form that members() builds, for example "setValue (J)V". As the descriptor
    // is part of it, an overload with other parameters does not count as a match. Further members
    // of the class are ignored.
    EXPECT_TRUE(have.count(std::string(m.name) + " " + m.descriptor))
        << m.cls << "." << m.name << " " << m.descriptor;
  }
}

// JNI finds members by name and descriptor at run time, so a renamed method or changed parameter
// compiles on both sides and fails only when it is looked up. Comparing with the built jar shows
// the difference without starting a virtual machine.
TEST(JbJars, BridgeClassesSignatures) {
  const Member table[] = {
      {"com.quenra.javab.jSession", "<init>", "()V"},
      {"com.quenra.javab.jSession", "setLogfile", "(Ljava/lang/String;)V"},
      {"com.quenra.javab.jSession", "startLogging", "()V"},
      {"com.quenra.javab.jSession", "initVersionObject",
       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
      {"com.quenra.javab.jSession", "flushLogging", "()V"},
      {"com.quenra.javab.jSession", "endSession", "()V"},
      {"com.quenra.javab.jSession", "getJavaBridgeSessionObject", "()Lcom/quenra/javab/JIXJavaBridgeSession;"},
      {"com.quenra.javab.JIXJavaBridgeSession", "setException", "(Ljava/lang/Throwable;)V"},
      {"com.quenra.javab.outputTrap", "nativePrint", "(Ljava/lang/String;)V"},
      {"com.quenra.javab.ClassUtil", "setUserClasspath", "(Ljava/lang/String;)V"},
      {"com.quenra.javab.ClassUtil", "findClass", "(Ljava/lang/String;)Ljava/lang/Class;"},
      {"com.quenra.javab.ReflObject", "getSignatureByNameAndSig",
       "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "getObjectArrayDepth", "(Ljava/lang/Object;)I"},
      {"com.quenra.javab.ReflObject", "isObjectAnArray", "(Ljava/lang/Object;)I"},
      {"com.quenra.javab.ReflObject", "isObjectPrimitiveArray", "(Ljava/lang/Object;)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "doesClassHaveMethod", "(Ljava/lang/Class;Ljava/lang/String;I)I"},
      {"com.quenra.javab.ReflObject", "doesClassHaveField", "(Ljava/lang/Class;Ljava/lang/String;I)I"},
      {"com.quenra.javab.ReflObject", "doesClassExist", "(Ljava/lang/String;)I"},
      {"com.quenra.javab.ReflObject", "getMethodRTNameByNameAndSig",
       "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "getMethodNameUniqueMatch",
       "(Ljava/lang/Class;Ljava/lang/String;I)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "getFieldNameUniqueMatch",
       "(Ljava/lang/Class;Ljava/lang/String;I)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "getTypeByFieldNameAndType",
       "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "getTypeByFieldName",
       "(Ljava/lang/Class;Ljava/lang/String;I)Ljava/lang/String;"},
      {"com.quenra.javab.ReflObject", "doesClassHaveFieldWithType",
       "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)I"},
      {"com.quenra.javab.ReflObject", "doesClassHaveMethodAndSig",
       "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;I)I"},
      {"com.quenra.javab.ReflUtil", "getClassName", "(Ljava/lang/Object;)Ljava/lang/String;"},
      {"com.quenra.javab.ReflClass", "getCtorSignatureByNameAndSig",
       "(Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;"},
  };
  // The row count is computed from the array, so an added row is checked without further changes.
  expectMembers(std::string(JB_TEST_JAR_DIR) + "/jixjavab.jar", table, sizeof table / sizeof table[0]);
}

// Methods and constants share one table. A field has a bare type as its descriptor, such as "I"
// for CONTROL_INPROC, where a method has parentheses.
TEST(JbJars, AdapterClassesSignatures) {
  const Member table[] = {
      {"com.jix.javajix.JJIXPAL", "routeJIXOutputToObject", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXPAL", "routeCursorChangeToObject", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXPAL", "routeNotifyToObject", "(JLjava/lang/String;Ljava/lang/String;)V"},
      {"com.jix.javajix.JJIXPAL", "setLastError", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXPAL", "nativeInitJPAL", "()V"},
      {"com.jix.javajix.JJIXPAL", "nativeIsRetValBad", "(J)Z"},
      {"com.jix.javajix.JJIXPAL", "nativeGetLastBMLError", "(Lcom/jix/javajix/JJIXLong;)Ljava/lang/String;"},
      {"com.jix.javajix.JJIXPAL", "nativeThrowJJIXException", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXPAL", "nativeCreateObject", "(II[Ljava/lang/Object;[IILjava/lang/String;)J"},
      {"com.jix.javajix.JJIXPAL", "nativeCallFunction",
       "(ILjava/lang/String;I[Ljava/lang/Object;[II)Lcom/jix/javajix/JJIXReturnObject;"},
      {"com.jix.javajix.JJIXPAL", "nativeOnEvent", "(ILjava/awt/AWTEvent;Lcom/jix/javajix/JJIXKeyEventExtra;)J"},
      {"com.jix.javajix.JJIXLong", "setValue", "(J)V"},
      {"com.jix.javajix.JJIXLong", "<init>", "(J)V"},
      {"com.jix.javajix.JJIXLong", "longValue", "()J"},
      {"com.jix.javajix.JJIXReturnObject", "<init>", "(JLjava/lang/Object;)V"},
      {"com.jix.javajix.JJIXException", "<init>", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXBusyException", "<init>", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXAbortedException", "<init>", "(JLjava/lang/String;)V"},
      {"com.jix.javajix.JJIXConst", "CONTROL_INPROC", "I"},
      {"com.jix.javajix.JJIXConst", "PARMFLAG_CONVMAJORITY", "I"},
      {"com.jix.javajix.JJIXConst", "VIZ_NOTICE_PROCESS_ABORTED", "I"},
      {"com.jix.javajix.JJIXObjectI", "getCookie", "()J"},
      {"com.jix.javajix.JJIXKeyEventExtra", "getX", "()I"},
      {"com.jix.javajix.JJIXKeyEventExtra", "getY", "()I"},
      {"com.jix.javajix.JJIXCanvas", "isCapsLocked", "()Z"},
      {"com.jix.javajix.JJIXBoolean", "intValue", "()I"},
      {"com.jix.javajix.JJIXByte", "byteValue", "()B"},
      {"com.jix.javajix.JJIXByte", "<init>", "(B)V"},
      {"com.jix.javajix.JJIXChar", "byteValue", "()B"},
      {"com.jix.javajix.JJIXShort", "shortValue", "()S"},
      {"com.jix.javajix.JJIXShort", "<init>", "(S)V"},
      {"com.jix.javajix.JJIXInteger", "intValue", "()I"},
      {"com.jix.javajix.JJIXInteger", "<init>", "(I)V"},
      {"com.jix.javajix.JJIXFloat", "floatValue", "()F"},
      {"com.jix.javajix.JJIXFloat", "<init>", "(F)V"},
      {"com.jix.javajix.JJIXDouble", "doubleValue", "()D"},
      {"com.jix.javajix.JJIXDouble", "<init>", "(D)V"},
      {"com.jix.javajix.JJIXString", "stringValue", "()Ljava/lang/String;"},
      {"com.jix.javajix.JJIXString", "<init>", "(Ljava/lang/String;)V"},
      {"com.jix.javajix.JJIXArray", "getValue", "()Ljava/lang/Object;"},
      {"com.jix.javajix.JJIXArray", "<init>", "(Ljava/lang/Object;)V"},
      {"com.jix.javajix.JJIXJAWT", "native_initAWT", "()J"},
      {"com.jix.javajix.JJIXJAWT", "native_lock", "(Ljava/awt/Component;)J"},
      {"com.jix.javajix.JJIXJAWT", "native_unlock", "(J)V"},
      {"com.jix.javajix.JJIXJAWT", "native_getWindowHandle", "(J)J"},
      {"com.jix.javajix.JJIXJAWT", "native_printDSInfo", "(J)V"},
  };
  expectMembers(std::string(JB_TEST_JAR_DIR) + "/javajixb.jar", table, sizeof table / sizeof table[0]);
}

TEST(JbJars, StringMembersUsedByTheUtilities) {
  // These rows also go through the constructor rule in members(): javap prints "public
  // java.lang.String(byte[]);" and the set gets "<init> ([B)V".
  const Member table[] = {
      {"java.lang.String", "<init>", "([B)V"},
      {"java.lang.String", "getBytes", "()[B"},
  };
  // java.lang.String belongs to the JDK that javap runs from, so no jar is needed to find it.
  expectMembers("", table, sizeof table / sizeof table[0]);
}

// The session classes do what the bridge relies on: the Java-side log, the
// version record, the session object keeping the last exception.
TEST(JbJarsJava, SessionClassesWork) {
  // This test has no fixture, so it asks for the environment itself. When the machine could not be
  // made, the reason is in testVM().error.
  JNIEnv *env = jbtest::env();
  ASSERT_NE(env, nullptr) << jbtest::testVM().error;
  const jbtest::TempDir dir("jb_javalog");
  ASSERT_TRUE(dir.ok());
  std::string logfile = dir.path() + "/jb_javalog1.txt";

  // FindClass takes slashes between the packages, unlike the dotted names in the tables above.
  jclass js = env->FindClass("com/quenra/javab/jSession");
  ASSERT_NE(js, nullptr);
  jobject session = env->NewObject(js, env->GetMethodID(js, "<init>", "()V"));
  ASSERT_NE(session, nullptr);
  // The order matters: the file is named before logging starts, and logging runs before the
  // version record is made, so the record can land in the file.
  env->CallVoidMethod(session, env->GetMethodID(js, "setLogfile", "(Ljava/lang/String;)V"),
                      env->NewStringUTF(logfile.c_str()));
  env->CallVoidMethod(session, env->GetMethodID(js, "startLogging", "()V"));
  // The four strings turn up in the log line checked below in the same order: JNI version, build
  // date, platform and bridge version.
  env->CallVoidMethod(
      session,
      env->GetMethodID(js, "initVersionObject",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
      env->NewStringUTF("65538"), env->NewStringUTF("today"), env->NewStringUTF("linux"), env->NewStringUTF("1.0"));
  env->CallVoidMethod(session, env->GetMethodID(js, "flushLogging", "()V"));
  jobject bridgeSession = env->CallObjectMethod(
      session, env->GetMethodID(js, "getJavaBridgeSessionObject", "()Lcom/quenra/javab/JIXJavaBridgeSession;"));
  ASSERT_NE(bridgeSession, nullptr);
  jclass jbs = env->FindClass("com/quenra/javab/JIXJavaBridgeSession");
  jclass ise = env->FindClass("java/lang/IllegalStateException");
  jobject t =
      env->NewObject(ise, env->GetMethodID(ise, "<init>", "(Ljava/lang/String;)V"), env->NewStringUTF("kept"));
  // The session keeps the Throwable, and getExceptionText later gives its class name, a colon and
  // the message, here "java.lang.IllegalStateException: kept".
  env->CallVoidMethod(bridgeSession, env->GetMethodID(jbs, "setException", "(Ljava/lang/Throwable;)V"), t);
  auto text = static_cast<jstring>(
      env->CallObjectMethod(bridgeSession, env->GetMethodID(jbs, "getExceptionText", "()Ljava/lang/String;")));
  // Fatal, because GetStringUTFChars must not be given a null string.
  ASSERT_NE(text, nullptr);
  const char *chars = env->GetStringUTFChars(text, nullptr);
  EXPECT_STREQ(chars, "java.lang.IllegalStateException: kept");
  env->ReleaseStringUTFChars(text, chars);
  env->CallVoidMethod(session, env->GetMethodID(js, "endSession", "()V"));
  // Nothing in this test clears a Java exception, so one raised by endSession would still be
  // pending here.
  EXPECT_FALSE(env->ExceptionCheck());

  // The file is read only after flushLogging and endSession, when nothing should be left in a
  // buffer on the Java side.
  std::ifstream in(logfile);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("JNI version 65538, built today, platform linux, bridge 1.0"), std::string::npos)
      << log.str();
  // the output trap took over System.out when the session was made
  jclass trap = env->FindClass("com/quenra/javab/outputTrap");
  EXPECT_TRUE(env->CallStaticBooleanMethod(trap, env->GetStaticMethodID(trap, "isInstalled", "()Z")));
  // Without this, System.out would stay redirected for whatever runs later in the same virtual
  // machine.
  env->CallStaticVoidMethod(trap, env->GetStaticMethodID(trap, "uninstall", "()V"));
}

}  // namespace
