// The bridge session: log set-up, states, restart and exit rules, Java
// exceptions told to the Java session object, and Java output to the host.
// Each case runs in its own process (the log and the session are per process).
#include "jb_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_log.hpp"
#include "jb_proxy.hpp"
#include "jb_tempdir.hpp"
#include "support/own_process.hpp"

namespace {

// Takes a session through its life: configure() writes the settings, cJBSession::create() reads
// them and opens the log, startBridge() brings up the machine, and shutdown, reset or exit ends it
// in the way the settings prescribe. The tests follow the state after each step and read the log
// files to see what was recorded. Text that Java prints reaches the host through collect(), which
// gathers it in this vector. The session is one object for the process, so the fixture destroys it
// after each test.
std::vector<std::string> g_output;
// Stands in for the host's output function. The text is copied into a string, so the sender may
// free its buffer afterwards.
void collect(const char *text) { g_output.emplace_back(text); }

// A configuration in a private directory that is also the log location.
class SessionTest : public ::testing::Test {
 protected:
  // Must come before cJBSession::create(), which already acts on the log settings. The lines
  // passed in follow the two locations, and an empty string leaves the other settings at their
  // defaults.
  void configure(const std::string &lines) {
    ASSERT_TRUE(dir.ok());
    std::string cfg = dir.path() + "/jixjavabrc";
    std::ofstream(cfg) << "JVM LibLocation=" JB_TEST_JDK_HOME "/lib/server\n"
                       << "Log Location=" << dir.path() << "\n"
                       << lines;
    setenv("JIXJAVAB_CONFIG", cfg.c_str(), 1);
    unsetenv("CLASSPATH");
    unsetenv("JIXJAVAB_LIB_LOCATION");
  }
  // The process id is part of the name, so the path is right only in the process that created the
  // session.
  std::string logPath() const { return dir.path() + "/jb_log" + std::to_string(getpid()) + ".txt"; }
  std::string logText() const {
    std::ifstream in(logPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Also runs after a test whose exitBridge() has already removed the session, so destroy() has to
  // cope with there being none.
  void TearDown() override { cJBSession::destroy(); }

  jbtest::TempDir dir{"jbobj_session"};
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---- the log, one setting per process --------------------------------------------

struct LogCase {
  // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char *name;
  const char *line;  // the Bridge Logging line, or "" for none
  bool configLines;  // CONFIG lines such as the header reach the file
  // A complaint that must appear in the log, or "" when the log must hold no complaint about the
  // setting.
  const char *severe;
};

// SessionTest already derives from ::testing::Test, so only the parameter interface is added.
// Deriving from TestWithParam would bring in that base a second time.
class SessionLog : public SessionTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(SessionLog, LevelDecidesWhatIsWritten) {
  JIX_TEST_IN_OWN_PROCESS();
  const LogCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(configure(c.line));
  // No build directory is given and the bridge is not started: opening the log is part of create()
  // and needs no Java machine.
  cJBSession *s = cJBSession::create(nullptr, collect);
  ASSERT_NE(s, nullptr);
  logWarning("a warning line\n");
  logFine("a fine line\n");
  std::string text = logText();
  // The warning is expected for each setting, OFF included; the settings differ in whether the
  // header and the fine line are written.
  EXPECT_TRUE(has(text, "a warning line\n")) << text;
  EXPECT_EQ(has(text, "JIX-Java Bridge        : " + cJBSession::buildDate()), c.configLines) << text;
  EXPECT_EQ(has(text, "a fine line\n"), c.configLines) << text;
  // An empty text turns the check round: the log must then be free of the message about an unknown
  // setting.
  if (*c.severe) {
    EXPECT_TRUE(has(text, c.severe)) << text;
  } else {
    EXPECT_FALSE(has(text, "Unknown Bridge Logging")) << text;
  }
}

// The value is compared with regard to case. "Fine" is not FINE, so it behaves like a missing
// setting and is also reported in the log with the text that was found.
INSTANTIATE_TEST_SUITE_P(Settings, SessionLog,
                         ::testing::Values(LogCase{"Fine", "Bridge Logging=FINE\n", true, ""},
                                           LogCase{"Off", "Bridge Logging=OFF\n", false, ""},
                                           LogCase{"Unset", "", false, ""},
                                           LogCase{"Misspelt", "Bridge Logging=Fine\n", false,
                                                   "Unknown Bridge Logging setting (Fine)\n"}),
                         [](const ::testing::TestParamInfo<LogCase> &i) { return std::string(i.param.name); });

TEST(JbSessionDate, BuildDateHasSingleBlanks) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string d = cJBSession::buildDate();
  // Compiler dates in the style of __DATE__ fill a one-digit day with a blank, as in "Mmm  d
  // yyyy". Reduced to single blanks that form has 10 characters, which is the lower limit checked
  // next.
  EXPECT_EQ(d.find("  "), std::string::npos) << d;
  ASSERT_GE(d.size(), 10u);
  EXPECT_EQ(d[3], ' ');
  // The form hh:mm:ss has eight characters.
  EXPECT_EQ(cJBSession::buildTime().size(), 8u);
}

// ---- states ------------------------------------------------------------------------

TEST_F(SessionTest, StartShutdownAndRestart) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure("Restart Bridge=True\nBridge Logging=FINE\n"));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  // The flag comes from "Restart Bridge=True" and is known before the start. It decides whether
  // resetBridge() below has any effect.
  EXPECT_TRUE(s->restartFlag());
  EXPECT_EQ(s->state(), cJBSession::NOT_STARTED);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING) << s->getLastError();
  ASSERT_NE(s->javaSessionProxy(), nullptr);
  // a second start leaves the running machine alone
  cJBJVMManager *manager = s->jvmManager();
  EXPECT_EQ(s->startBridge(), cJBSession::RUNNING);
  EXPECT_EQ(s->jvmManager(), manager);

  // the language's reset shuts the bridge down, the next start reattaches
  s->resetBridge();
  EXPECT_EQ(s->state(), cJBSession::STOPPED);
  EXPECT_EQ(s->javaSessionProxy(), nullptr);
  EXPECT_EQ(s->jvmManager(), nullptr);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  // A process cannot create a second Java machine once it has had one, so the restart has to
  // attach to the machine that is still alive. The version query then shows that JNI calls work
  // again.
  EXPECT_TRUE(s->jvmManager()->reusedLivingJVM());
  EXPECT_GT(cJBJNI::GetVersion(nullptr), 0);

  s->shutdownBridge();
  EXPECT_EQ(s->state(), cJBSession::STOPPED);
  // The state goes from RUNNING to STOPPED to NOT_STARTED, so two shutdowns in a row do not end in
  // the same state as one.
  s->shutdownBridge();  // not running: back to not started, nothing released
  EXPECT_EQ(s->state(), cJBSession::NOT_STARTED);
}

TEST_F(SessionTest, JavaLogRecordsTheVersion) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure("Java Logging=on\n"));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  // Java writes this log itself, into a file separate from the bridge log. Without the flush, the
  // lines might not yet be in the file when it is read.
  s->flushJavaLogging();
  std::ifstream in(dir.path() + "/jb_javalog" + std::to_string(getpid()) + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  // The check ends after the leading zeros, so it holds for different JNI versions.
  EXPECT_TRUE(has(text.str(), "JNI version 0x000")) << text.str();
  EXPECT_TRUE(has(text.str(), "built " + cJBSession::buildDate() + ", platform Linux, bridge 1.0.0.0"))
      << text.str();
}

TEST_F(SessionTest, WithoutRestartTheResetKeepsTheBridge) {
  JIX_TEST_IN_OWN_PROCESS();
  // The value "yes" does not switch the restart on, as restartFlag() shows; the reset then leaves
  // the bridge in RUNNING.
  ASSERT_NO_FATAL_FAILURE(configure("Restart Bridge=yes\n"));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  EXPECT_FALSE(s->restartFlag());
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  s->resetBridge();
  EXPECT_EQ(s->state(), cJBSession::RUNNING);
}

TEST_F(SessionTest, FailedStartIsNotRetried) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure(""));
  // a configuration whose machine library does not exist
  std::string cfg = dir.path() + "/jixjavabrc";
  // Opening the stream empties the file, so this replaces what configure() wrote. The path is
  // unchanged and JIXJAVAB_CONFIG still points to it.
  std::ofstream(cfg) << "JVM LibLocation=" << dir.path() << "/nowhere\nLog Location=" << dir.path() << "\n";
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  // The first failure is thrown, while later starts return FAILED without an exception. A caller
  // that relies on the exception alone would miss the second case.
  EXPECT_THROW(s->startBridge(), cJBExceptJBFatal);
  EXPECT_EQ(s->state(), cJBSession::FAILED);
  EXPECT_EQ(s->startBridge(), cJBSession::FAILED);
}

TEST_F(SessionTest, JavaExceptionReachesTheSessionObject) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure(""));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  // The proxy is a local of the test body and is therefore released before TearDown() destroys the
  // session it depends on.
  std::unique_ptr<cJBProxyClass> integer(createJavaStatic("java/lang/Integer"));
  ASSERT_NE(integer, nullptr);
  JNIEnv *env = s->jvmManager()->env();
  jvalue arg{};
  arg.l = env->NewStringUTF("not a number");
  jvalue r{};
  // parseInt() throws in Java, and the bridge turns this into a C++ exception after telling the
  // session object about it.
  EXPECT_THROW(integer->CallMethod("parseInt", "(Ljava/lang/String;)I", 1, &arg, &r), cJBExceptJavaException);
  env->DeleteLocalRef(arg.l);

  // JNI allows few calls while an exception is pending, so the bridge must have cleared it for the
  // lookups below to work. The returned reference is global and belongs to the caller, who deletes
  // it at the end.
  jobject session = s->getJavaSessionObject();
  ASSERT_NE(session, nullptr);
  jclass cls = env->GetObjectClass(session);
  jmethodID text = env->GetMethodID(cls, "getExceptionText", "()Ljava/lang/String;");
  ASSERT_NE(text, nullptr);
  auto str = static_cast<jstring>(env->CallObjectMethod(session, text));
  ASSERT_NE(str, nullptr);
  const char *chars = env->GetStringUTFChars(str, nullptr);
  // The stored text names the Java exception class, so the host can tell which error it was.
  EXPECT_TRUE(has(chars, "NumberFormatException")) << chars;
  env->ReleaseStringUTFChars(str, chars);
  env->DeleteLocalRef(str);
  env->DeleteLocalRef(cls);
  env->DeleteGlobalRef(session);
}

TEST_F(SessionTest, LastErrorIsACopy) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure(""));
  cJBSession *s = cJBSession::create(nullptr, nullptr);
  // Without an error the result is a null pointer, whereas the exported
  // JIX_JBgetLastSessionError() gives an empty string.
  EXPECT_EQ(s->getLastError(), nullptr);
  std::string text = "Failure loading JVM: x";
  s->setLastError(text.c_str());
  // Changes the caller's buffer after the call. Had the session kept the pointer, the text would
  // now begin with 'X'.
  text[0] = 'X';
  EXPECT_STREQ(s->getLastError(), "Failure loading JVM: x");
}

// ---- output ------------------------------------------------------------------------

TEST_F(SessionTest, NativePrintDropsLoneLineEnds) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure(""));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  JNIEnv *env = s->jvmManager()->env();
  // Discards whatever the start of the bridge may have printed, so that the comparison covers the
  // texts below and nothing else.
  g_output.clear();
  // The first three hold no text beyond a line end and are dropped. "a\n" and "two\r\n" reach the
  // host with their line ends unchanged.
  for (const char *t : {"\r\n", "\n", "", "a\n", "two\r\n"}) {
    jstring js = env->NewStringUTF(t);
    nativePrint(env, nullptr, js);
    env->DeleteLocalRef(js);
  }
  // A null Java string must neither crash nor produce output.
  nativePrint(env, nullptr, nullptr);
  EXPECT_EQ(g_output, (std::vector<std::string>{"a\n", "two\r\n"}));
}

// ---- exit --------------------------------------------------------------------------

TEST_F(SessionTest, HardExitStrategyAborts) {
  JIX_TEST_IN_OWN_PROCESS();
  // The odd spelling shows that the exit strategy is read without regard to case, unlike the
  // logging level.
  ASSERT_NO_FATAL_FAILURE(configure("Exit Strategy=hArD\n"));
  // In this style the death test runs the test program anew for its child process, which avoids
  // forking a process that has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit with code 0 is reached only if exitBridge() returns. The expectation then fails,
  // because it asks for SIGABRT.
  EXPECT_EXIT(
      {
        cJBSession *s = cJBSession::create(nullptr, nullptr);
        s->exitBridge(nullptr);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(SessionTest, NoShutdownLeavesTheMachineRunning) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure("Exit Strategy=NOSHUTDOWN\n"));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  s->exitBridge(nullptr);
  // Asserted before the next line uses s, since an exit that destroyed the session would leave
  // that pointer dangling.
  ASSERT_EQ(cJBSession::instance(), s);
  EXPECT_EQ(s->state(), cJBSession::RUNNING);
  // A working JNI call shows that the machine itself is alive, and not just the recorded state.
  EXPECT_GT(cJBJNI::GetVersion(nullptr), 0);
}

TEST_F(SessionTest, DefaultExitShutsDownAndDestroys) {
  JIX_TEST_IN_OWN_PROCESS();
  ASSERT_NO_FATAL_FAILURE(configure(""));
  cJBSession *s = cJBSession::create(JB_TEST_BUILD_DIR, collect);
  ASSERT_EQ(s->startBridge(), cJBSession::RUNNING);
  s->exitBridge(nullptr);
  // From here on s points to a destroyed object, so the checks use static members alone. The
  // cleared environment pointer keeps later JNI calls from using a machine that has been shut
  // down.
  EXPECT_EQ(cJBSession::instance(), nullptr);
  EXPECT_EQ(cJBJNI::m_hJNI, nullptr);
}

}  // namespace
