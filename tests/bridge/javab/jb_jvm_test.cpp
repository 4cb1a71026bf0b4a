// The JVM manager: discovery over fake directory trees (an empty file stands
// for the library where only its existence is looked at), the class path,
// options, the output filter, a real start, reattaching, and borrowing a
// machine through a stand-in jix_qax.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jb_jni.hpp"
#include "jb_jvm.hpp"
#include "jb_log.hpp"
#include "jb_properties.hpp"
#include "jb_refl.hpp"
#include "jb_tempdir.hpp"
#include "jb_testvm.hpp"
#include "support/own_process.hpp"

namespace {

// Empty until openTestLog has run. Both helpers use it, so logText reads the file that the
// bridge's log writes.
std::string g_logPath;

// The process's bridge log, admitting every level, in a temporary file; its
// folder goes when the test program ends.
void openTestLog() {
  // The folder is made once for the process. Later calls open the same path again, so the text of
  // several managers gathers in one file.
  if (g_logPath.empty()) {
    static const jbtest::TempDir dir("jb_jvm_log");
    ASSERT_TRUE(dir.ok());
    g_logPath = dir.path() + "/jb_log.txt";
  }
  cJBLog *log = cJBLog::open(g_logPath.c_str(), 2);
  ASSERT_NE(log, nullptr);
  log->setEnabled(true);
}

// Reads the whole file on each call. Tests that need only new text take the size first and cut the
// result there afterwards.
std::string logText() {
  std::ifstream in(g_logPath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempTree {
 public:
  TempTree() : root(m_dir.path()) {}
  // An empty file (parents made) at root/rel; returns its path.
  std::string file(const std::string &rel, const std::string &content = "") {
    std::string path = root + "/" + rel;
    // The inner quotes keep a path with spaces in one piece for dirname and the outer ones do so
    // for mkdir. With -p, folders that already exist are no error.
    std::string cmd = "mkdir -p \"$(dirname '" + path + "')\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // The stream is a temporary, so the file is written and closed before the path is returned.
    std::ofstream(path) << content;
    return path;
  }
  // Makes a folder without a library in it, for sources that must be passed over or reported.
  std::string dir(const std::string &rel) {
    std::string path = root + "/" + rel;
    std::string cmd = "mkdir -p '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return path;
  }

 private:
  // Declared before root on purpose: members are initialized in the order of their declaration,
  // and root takes its value from this folder's path.
  jbtest::TempDir m_dir{"jb_jvm_tree"};

 public:
  const std::string root;
};

// Environment of one case; restores what it changed.
class Env {
 public:
  void set(const char *name, const std::string &value) {
    // The old value has to be saved before it is overwritten.
    remember(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char *name) {
    remember(name);
    unsetenv(name);
  }
  ~Env() {
    for (auto &[name, value, had] : m_saved) {
      if (had)
        setenv(name.c_str(), value.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void remember(const char *name) {
    const char *v = std::getenv(name);
    // The value is copied at once, because the text that getenv points to may change with the next
    // setenv.
    m_saved.push_back({name, v ? v : "", v != nullptr});
  }
  struct Saved {
    std::string name, value;
    // Tells a variable that was unset from one that was set to an empty value; the destructor
    // removes the first kind instead of leaving it empty.
    bool had;
  };
  std::vector<Saved> m_saved;
};

// A configuration file with these lines, named by $JIXJAVAB_CONFIG.
std::unique_ptr<cJBProperties> config(TempTree &tree, Env &env, const std::string &lines) {
  // The file is written and named before the cJBProperties is made. The variable is set through
  // the caller's Env, so it stays set after this function returns.
  env.set("JIXJAVAB_CONFIG", tree.file("cfg/jixjavabrc", lines));
  return std::make_unique<cJBProperties>(nullptr);
}

// ---- discovery ---------------------------------------------------------------

TEST(JbJvmDiscovery, SourcesInOrder) {
  // The cases change environment variables and the manager's static Java sources, both of which
  // belong to the whole process.
  JIX_TEST_IN_OWN_PROCESS();
  TempTree t;
  // This folder has no library and is still accepted: a location from the configuration is taken
  // as given here, and startJVM is what checks for the file. The environment variable is held to
  // more, as the row "environment without library" shows.
  std::string cfgLib = t.dir("cfg-lib");
  std::string envLib = t.file("envlib/libjvm.so");
  std::string jdkServer = t.file("jdk/lib/server/libjvm.so");
  std::string oldJre = t.file("oldjdk/jre/lib/amd64/client/libjvm.so");
  std::string defJava = t.file("defjava/lib/client/libjvm.so");
  std::string progJdk = t.file("progjdk/lib/server/libjvm.so");
  // The program is reached through a symbolic link, as /usr/bin/java often is. Discovery has to
  // follow the link to progjdk/bin/java and go up from there, since nothing lies beside the link
  // itself.
  std::string prog = t.file("progjdk/bin/java");
  std::string link = t.root + "/usr-bin-java";
  ASSERT_EQ(symlink(prog.c_str(), link.c_str()), 0);
  std::string empty = t.dir("empty");

  // The first strings are the sources and the last four the expected outcome. Several rows also
  // fill sources of lower rank, which proves the order and not just that a source works. The
  // folder j2sdk1.4.2 is never created: for that version the layout follows from the name alone.
  struct Case {
    const char *what;
    std::string cfg, libLocationEnv, javaHome, defaultJava, javaProgram;
    std::string location, libPath, libName, error;
  } cases[] = {
      {"config", "JVM LibLocation=" + cfgLib + "\n", t.root + "/envlib", t.root + "/jdk", "", "", cfgLib, cfgLib,
       "libjvm.so", ""},
      {"config with path and name", "JVM LibLocation=" + cfgLib + "\nJVM LibPath=/a:/b\nJVM LibName=libother.so\n",
       "", "", "", "", cfgLib, "/a:/b", "libother.so", ""},
      {"environment", "", t.root + "/envlib", t.root + "/jdk", "", "", t.root + "/envlib", t.root + "/envlib",
       "libjvm.so", ""},
      {"environment without library", "", empty, t.root + "/jdk", "", "", "", "", "",
       "No valid JVM shared library exists at location pointed to by '$JIXJAVAB_LIB_LOCATION'."},
      {"JAVA_HOME", "", "", t.root + "/jdk", "", "", t.root + "/jdk/lib/server", t.root + "/jdk/lib/server",
       "libjvm.so", ""},
      {"JAVA_HOME old layout", "", "", t.root + "/oldjdk", "", "", t.root + "/oldjdk/jre/lib/amd64/client",
       t.root + "/oldjdk/jre/lib/amd64/client", "libjvm.so", ""},
      {"JAVA_HOME naming 1.4", "", "", t.root + "/j2sdk1.4.2", "", "", t.root + "/j2sdk1.4.2/jre/lib/amd64/client",
       t.root + "/j2sdk1.4.2/jre/lib/amd64/client", "libjvm.so", ""},
      {"JAVA_HOME without library falls through", "", "", empty, t.root + "/defjava", "",
       t.root + "/defjava/lib/client", t.root + "/defjava/lib/client", "libjvm.so", ""},
      {"default-java", "", "", "", t.root + "/defjava", link, t.root + "/defjava/lib/client",
       t.root + "/defjava/lib/client", "libjvm.so", ""},
      {"the JDK of the java program", "", "", "", empty, link, t.root + "/progjdk/lib/server",
       t.root + "/progjdk/lib/server", "libjvm.so", ""},
      {"nothing", "", "", empty, empty, t.root + "/no-such-java", "", "", "",
       "Bridge cannot determine which JVM to run. A 1.7 or later JVM is required. For more information, check "
       "the configuration file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    // An empty entry means that the variable is unset, so values from the surrounding shell cannot
    // decide a case.
    c.libLocationEnv.empty() ? env.unset("JIXJAVAB_LIB_LOCATION")
                             : env.set("JIXJAVAB_LIB_LOCATION", c.libLocationEnv);
    c.javaHome.empty() ? env.unset("JAVA_HOME") : env.set("JAVA_HOME", c.javaHome);
    // Replaces the system's usual Java places by paths in the tree, so a Java installed on the
    // machine cannot change the result.
    cJBJVMManager::setSystemJavaSources(c.defaultJava.c_str(), c.javaProgram.c_str());
    auto props = config(t, env, c.cfg);
    cJBJVMManager m(props.get(), nullptr);
    std::string error;
    try {
      m.findJVMLibrary();
    } catch (const cJBExceptJBFatal &e) {
      error = e.getErrorMessage();
    }
    // error stays empty when discovery succeeds, so this also catches a failure in a row that
    // expects none.
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_STREQ(m.config().libLocation(), c.location.c_str());
      EXPECT_STREQ(m.config().libPath(), c.libPath.c_str());
      EXPECT_STREQ(m.config().libName(), c.libName.c_str());
    }
  }
  // The sources are static and would otherwise go on pointing into the temporary tree.
  cJBJVMManager::setSystemJavaSources("/usr/lib/jvm/default-java", "/usr/bin/java");
}

TEST(JbJvmDiscovery, VersionAndProbe) {
  JIX_TEST_IN_OWN_PROCESS();
  // Only the version in the path counts, so these folders need not exist. 1.3 gives "hotspot" and
  // 1.4 gives "client"; the name with 17 gives null, and the folder has to be probed instead.
  EXPECT_STREQ(vmTypeForVersion("/opt/jdk1.3.1"), "hotspot");
  EXPECT_STREQ(vmTypeForVersion("/opt/j2sdk1.4.2"), "client");
  EXPECT_EQ(vmTypeForVersion("/usr/lib/jvm/java-17-openjdk-amd64"), nullptr);
  // Probing looks for the library on disk and returns its folder relative to the Java home, or an
  // empty string when there is none.
  EXPECT_EQ(probeVMType(JB_TEST_JDK_HOME, "libjvm.so"), "lib/server");
  EXPECT_EQ(probeVMType("/nonexistent", "libjvm.so"), "");
}

// ---- class path and options ----------------------------------------------------

TEST(JbJvmClassPath, BridgeJarsThenUserPath) {
  JIX_TEST_IN_OWN_PROCESS();
  openTestLog();
  TempTree t;
  const std::string bridge = "/inst/resource/bridges/import/java";
  // The bridge's own entries lead every expected path, so a user's jar cannot hide a bridge class
  // of the same name.
  const std::string head = bridge + "/jixjavab.jar:" + bridge + "/javaext/vevivizadezuz.jar:" + bridge;
  // A configured class path replaces CLASSPATH, whose jar appears only where $CLASSPATH is
  // written. If the variable is unset, the marker becomes nothing, its colon stays and a warning
  // is logged.
  struct Case {
    const char *what;
    std::string cfg;
    const char *classpathEnv;  // null: unset
    std::string expected;
    bool warning;
  } cases[] = {
      {"nothing", "", nullptr, head, false},
      {"CLASSPATH only", "", "/c/x.jar", head + ":/c/x.jar", false},
      {"config", "JVM Classpath=/u/a.jar\n", "/c/x.jar", head + ":/u/a.jar", false},
      {"config with $CLASSPATH", "JVM Classpath=/u/a.jar:$CLASSPATH:/u/b\n", "/c/x.jar",
       head + ":/u/a.jar:/c/x.jar:/u/b", false},
      {"$CLASSPATH unset", "JVM Classpath=/u/a.jar:$CLASSPATH\n", nullptr, head + ":/u/a.jar:", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Env env;
    c.classpathEnv ? env.set("CLASSPATH", c.classpathEnv) : env.unset("CLASSPATH");
    auto props = config(t, env, c.cfg);
    cJBJVMManager m(props.get(), "/inst");
    // The log grows from case to case, so the warning is searched for only in what this case adds.
    size_t before = logText().size();
    m.buildClassPath();
    EXPECT_EQ(m.config().classPath(), c.expected);
    EXPECT_EQ(m.config().bridgePath(), bridge);
    bool warned = logText().substr(before).find(
                      "Warning: 'JVM ClassPath' contains $CLASSPATH but environment variable 'CLASSPATH' is not "
                      "set\n") != std::string::npos;
    EXPECT_EQ(warned, c.warning);
  }
  Env env;
  env.unset("CLASSPATH");
  auto props = config(t, env, "");
  // Without an installation folder the bridge's entries are taken relative to the current one.
  cJBJVMManager m(props.get(), nullptr);
  m.buildClassPath();
  EXPECT_STREQ(m.config().classPath(), "./jixjavab.jar:./javaext/vevivizadezuz.jar:.");
}

// Runs the three preparing steps in the order the options need: the library path and the class
// path must be known before buildOptions puts them into options. A fixed library location is
// appended to the configuration, so each non-empty cfg must end with a newline.
std::vector<std::string> optionsFor(TempTree &t, const std::string &cfg, bool *ignore = nullptr) {
  Env env;
  env.unset("CLASSPATH");
  auto props = config(t, env, cfg + "JVM LibLocation=/lib/here\n");
  cJBJVMManager m(props.get(), "/inst");
  m.findJVMLibrary();
  m.buildClassPath();
  m.buildOptions();
  if (ignore) *ignore = m.ignoreUnrecognized();
  return m.optionTexts();
}

int countPrefix(const std::vector<std::string> &opts, const std::string &prefix) {
  int n = 0;
  // rfind from position 0 matches at the very start or not at all, and the comparison adds 1 or 0.
  for (const auto &o : opts) n += o.rfind(prefix, 0) == 0;
  return n;
}

TEST(JbJvmOptions, MergingAndOrder) {
  JIX_TEST_IN_OWN_PROCESS();
  TempTree t;
  // Ends after the first jar and its colon, so it matches only class paths that the bridge's own
  // entries lead.
  const std::string cp = "-Djava.class.path=/inst/resource/bridges/import/java/jixjavab.jar:";

  auto plain = optionsFor(t, "");
  // Six is the least possible: three hooks, -Xrs, the class path and the library path. Fatal,
  // because the lines below index into the list.
  ASSERT_GE(plain.size(), 6u);
  EXPECT_EQ(plain[0], "vfprintf");
  EXPECT_EQ(plain[1], "exit");
  EXPECT_EQ(plain[2], "abort");
  EXPECT_EQ(plain[3], "-Xrs");  // always: the JVM keeps its hands off SIGINT
  EXPECT_EQ(countPrefix(plain, cp), 1);
  EXPECT_EQ(plain.back(), "-Djava.library.path=/lib/here");

  // a class-path option with one jar: exactly one, led by the bridge's path
  auto one = optionsFor(t, "JVM Option1=-Djava.class.path=/x/one.jar\n");
  EXPECT_EQ(countPrefix(one, "-Djava.class.path="), 1);
  ASSERT_EQ(countPrefix(one, cp), 1);
  // ":/x/one.jar" has 11 characters. The user's jar comes last, behind the bridge's entries, in
  // the same option at index 4, the first place after the fixed four.
  EXPECT_EQ(one[4].substr(one[4].size() - 11), ":/x/one.jar");

  // exactly the prefix: passed unchanged, the bridge's own added after it
  auto bare = optionsFor(t, "JVM Option1=-Djava.class.path=\n");
  ASSERT_EQ(countPrefix(bare, "-Djava.class.path="), 2);
  EXPECT_EQ(bare[4], "-Djava.class.path=");
  EXPECT_EQ(countPrefix(bare, cp), 1);

  auto lib = optionsFor(t, "JVM Option3=-Djava.library.path=/more\n");
  EXPECT_EQ(countPrefix(lib, "-Djava.library.path="), 1);
  // The two library paths are merged into one option, with the folder of the JVM library in front.
  EXPECT_EQ(lib[4], "-Djava.library.path=/lib/here:/more");

  // option 1 and option 10 each keep their own value; gaps are closed
  auto numbered = optionsFor(t, "JVM Option10=-Dten=10\nJVM Option1=-Done=1\nJVM Option4=-Dfour=4\n");
  EXPECT_EQ(numbered[4], "-Done=1");
  EXPECT_EQ(numbered[5], "-Dfour=4");
  EXPECT_EQ(numbered[6], "-Dten=10");
  // A lookup that took Option10 for Option1 because of the shared beginning would put this value
  // in twice.
  EXPECT_EQ(countPrefix(numbered, "-Dten"), 1);

  bool ignore = false;
  optionsFor(t, "", &ignore);
  // Unrecognized options are ignored by default. FALSE turns that off, while a word such as "no"
  // changes nothing.
  EXPECT_TRUE(ignore);
  optionsFor(t, "JVM IgnoreUnrecognized=FALSE\n", &ignore);
  EXPECT_FALSE(ignore);
  optionsFor(t, "JVM IgnoreUnrecognized=no\n", &ignore);
  EXPECT_TRUE(ignore);
}

TEST(JbJvmConfig, SettersKeepCopies) {
  JIX_TEST_IN_OWN_PROCESS();
  cJBJVMConfig c(nullptr);
  EXPECT_EQ(c.libLocation(), nullptr);
  std::string text = "/a";
  c.setLibLocation(text.c_str());
  // The caller's buffer changes to "/b" after the call. The configuration must still say "/a", so
  // it cannot just keep the pointer.
  text[1] = 'b';
  EXPECT_STREQ(c.libLocation(), "/a");
  c.setLibLocation(nullptr);  // changes nothing
  EXPECT_STREQ(c.libLocation(), "/a");
  // Filters beyond the twentieth are dropped without an error: 25 are added and 20 remain.
  for (int i = 0; i < 25; ++i) c.addOutputFilter("f");
  EXPECT_EQ(c.outputFilters().size(), 20u);
}

// ---- the output hook ----------------------------------------------------------

jint print(const char *format, ...) {
  // Calls the hook with a va_list, as the virtual machine does, and passes on its result: the
  // number of characters, or 0 for swallowed output.
  va_list args;
  va_start(args, format);
  jint n = cJBJVMManager::jvmPrintHook(stderr, format, args);
  va_end(args);
  return n;
}

TEST(JbJvmHooks, OutputFilterSwallowsLineAndOneNewline) {
  JIX_TEST_IN_OWN_PROCESS();
  openTestLog();
  TempTree t;
  Env env;
  auto props = config(t, env, "");
  cJBJVMManager m(props.get(), nullptr);
  // Without this step the default filters are not there yet and nothing would be swallowed.
  m.readStartSettings();  // the default filters
  ASSERT_EQ(m.config().outputFilters().size(), 2u);
  size_t before = logText().size();
  // The message has no newline of its own, as the machine may print one in a separate call. The
  // filter therefore also swallows the next lone newline, but only one, or real blank lines would
  // be lost.
  EXPECT_EQ(print("[Registering JNI native method %s]", "java.lang.Foo.bar"), 0);
  EXPECT_EQ(print("\n"), 0);
  EXPECT_EQ(logText().size(), before);                // nothing logged
  EXPECT_EQ(print("\n"), 1);                          // the second lone newline is logged
  EXPECT_EQ(print("[dynamic-LINKING native]\n"), 0);  // case ignored
  // "real 7" and the newline make 7 characters, the count that vfprintf would return.
  EXPECT_EQ(print("%s %d\n", "real", 7), 7);
  std::string added = logText().substr(before);
  EXPECT_NE(added.find("real 7\n"), std::string::npos);
  EXPECT_EQ(added.find("Registering"), std::string::npos);
  EXPECT_EQ(added.find("native"), std::string::npos);
  // The hook logs the code in hexadecimal and returns, so the check below still runs in this
  // process.
  cJBJVMManager::jvmExitHook(3);
  EXPECT_NE(logText().find("JVM_EXIT code=0x3\n"), std::string::npos);
}

// ---- starting a real machine ----------------------------------------------------

std::string jdkConfig(bool destroy) {
  std::string s = "JVM LibLocation=" JB_TEST_JDK_HOME "/lib/server\n";
  // Without this line, stopping a manager leaves the virtual machine alive.
  if (destroy) s += "JVM DestroyAllowed=true\n";
  return s;
}

// Leaves out the signal mask, because sigset_t has no comparison operator.
bool sameDisposition(const struct sigaction &a, const struct sigaction &b) {
  return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags;
}

// Does nothing when called; only its address matters, as the mark of a handler that the JVM must
// not replace.
void onSigint(int) {}

TEST(JbJvmStart, StartKeepsSigintAndRestartReattaches) {
  JIX_TEST_IN_OWN_PROCESS();
  openTestLog();
  struct sigaction mine {};
  mine.sa_handler = onSigint;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &mine, nullptr), 0);
  struct sigaction before {
  }, after{};
  // Read back from the system instead of reusing mine, so that before and after are both in the
  // form the system reports.
  sigaction(SIGINT, nullptr, &before);

  TempTree t;
  Env env;
  env.unset("CLASSPATH");
  auto props = config(t, env, jdkConfig(false));
  {
    // The inner block ends the manager's life, and its destructor stops the machine. The checks
    // after the block depend on that.
    cJBJVMManager m(props.get(), JB_TEST_BUILD_DIR);
    ASSERT_NO_THROW(m.startJVM());
    ASSERT_TRUE(m.hasJVM());
    EXPECT_NE(cJBJNI::m_hJNI, nullptr);
    EXPECT_TRUE(cJBReflUtil::isRunning());
    sigaction(SIGINT, nullptr, &after);
    EXPECT_TRUE(sameDisposition(before, after));
    // Option numbers in the log start at 0, so -Xrs is number 3, behind the three hooks.
    EXPECT_NE(logText().find("JVM Option3            : -Xrs\n"), std::string::npos);
    EXPECT_GT(cJBJNI::GetVersion(nullptr), 0);
  }  // stopped, not destroyed
  EXPECT_EQ(cJBJNI::m_hJNI, nullptr);

  // a restart finds the machine alive and attaches to it
  cJBJVMManager again(props.get(), JB_TEST_BUILD_DIR);
  // JNI_CreateJavaVM cannot make a second machine in this process, so the start works only because
  // the living one is found and attached to.
  ASSERT_NO_THROW(again.startJVM());
  EXPECT_TRUE(again.reusedLivingJVM());
  EXPECT_TRUE(cJBReflUtil::isRunning());
  jclass trap = cJBJNI::FindClass(nullptr, "com.quenra.javab.outputTrap", cJBJNI::LOCAL_REF, "t");
  EXPECT_NE(trap, nullptr);
}

TEST(JbJvmStart, DestroyedMachineCannotRestart) {
  // It destroys the process's virtual machine.
  JIX_TEST_IN_OWN_PROCESS();
  openTestLog();
  TempTree t;
  Env env;
  env.unset("CLASSPATH");
  auto props = config(t, env, jdkConfig(true));
  {
    cJBJVMManager m(props.get(), JB_TEST_BUILD_DIR);
    ASSERT_NO_THROW(m.startJVM());
  }  // destroyed
  EXPECT_NE(logText().find("-cJBJVMManager::stopJVM is calling DestroyJavaVM\n"), std::string::npos);
  // Destroying the machine does not make room for a new one: HotSpot refuses to create another in
  // the same process.
  cJBJVMManager again(props.get(), JB_TEST_BUILD_DIR);
  std::string error;
  try {
    again.startJVM();
  } catch (const cJBExceptJBFatal &e) {
    error = e.getErrorMessage();
  }
  EXPECT_EQ(error, "Java virtual machine failed to start");
  // The exception carries only a general message. The result code and the explanation go to the
  // log.
  std::string log = logText();
  EXPECT_NE(log.find("JNI_CreateJavaVM failed result="), std::string::npos);
  EXPECT_NE(log.find("cannot be created in the same process"), std::string::npos);
}

TEST(JbJvmStart, ChecksReportMissingFiles) {
  JIX_TEST_IN_OWN_PROCESS();
  openTestLog();
  TempTree t;
  std::string lib = t.dir("lib");
  Env env;
  env.unset("CLASSPATH");
  // Each row breaks one thing and keeps the other intact: first a folder without libjvm.so next to
  // real jars, then a real library next to an installation folder without jars. The second message
  // names the bridge's whole class path.
  struct Case {
    std::string cfg, installDir, error;
  } cases[] = {
      {"JVM LibLocation=" + lib + "\n", JB_TEST_BUILD_DIR, "libjvm.so not found in path '" + lib + "'"},
      {jdkConfig(false), t.root,
       "jixjavab.jar not found in path '" + t.root + "/resource/bridges/import/java/jixjavab.jar:" + t.root +
           "/resource/bridges/import/java/javaext/vevivizadezuz.jar:" + t.root + "/resource/bridges/import/java'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    auto props = config(t, env, c.cfg);
    cJBJVMManager m(props.get(), c.installDir.c_str());
    std::string error;
    try {
      m.startJVM();
    } catch (const cJBExceptJBFatal &e) {
      error = e.getErrorMessage();
    }
    EXPECT_EQ(error, c.error);
    // Both checks fail before a machine is created, so the manager is left without one.
    EXPECT_FALSE(m.hasJVM());
  }
}

// ---- borrowing -------------------------------------------------------------------

TEST(JbJvmBorrow, DevelopmentEnvironmentMachine) {
  JIX_TEST_IN_OWN_PROCESS();
  openTestLog();
  TempTree t;
  Env env;
  env.unset("CLASSPATH");
  auto props = config(t, env, jdkConfig(true));  // destroy allowed: still never destroyed

  {  // jix_qax not loaded: nothing to borrow
    cJBJVMManager m(props.get(), "/inst");
    // Having nothing to borrow is an ordinary answer and not an error, so the call returns false
    // and does not throw.
    EXPECT_FALSE(m.attachExistingJVM());
  }
  // This machine belongs to the test support. It plays the development environment's machine,
  // which was running before the bridge.
  JNIEnv *jenv = jbtest::env();
  ASSERT_NE(jenv, nullptr) << jbtest::testVM().error;
  // RTLD_GLOBAL makes the library's symbols visible to lookups that do not go through this handle.
  // The handle is never closed, so the library stays loaded for the managers below.
  void *qax = dlopen(JB_TEST_FAKE_QAX, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(qax, nullptr) << dlerror();
  auto setJVM = reinterpret_cast<void (*)(JavaVM *)>(dlsym(qax, "fakeQaxSetJVM"));
  ASSERT_NE(setJVM, nullptr);
  {  // loaded, but no machine registered
    cJBJVMManager m(props.get(), "/inst");
    EXPECT_FALSE(m.attachExistingJVM());
  }
  setJVM(jbtest::testVM().vm);
  {
    cJBJVMManager m(props.get(), "/inst");
    ASSERT_TRUE(m.attachExistingJVM());
    EXPECT_TRUE(m.isBorrowed());
    EXPECT_FALSE(m.loadedLibrary());
    // Options count only when a machine is created, so a borrowed one gets none and the class path
    // has to reach it in another way.
    EXPECT_TRUE(m.optionTexts().empty());
    EXPECT_EQ(cJBJNI::m_isUsingExistingJVM, 1);
    EXPECT_TRUE(cJBReflUtil::isRunning());
    // the Java side got the class path
    jclass cu = jenv->FindClass("com/quenra/javab/ClassUtil");
    auto got = static_cast<jstring>(
        jenv->CallStaticObjectMethod(cu, jenv->GetStaticMethodID(cu, "getUserClasspath", "()Ljava/lang/String;")));
    ASSERT_NE(got, nullptr);
    const char *chars = jenv->GetStringUTFChars(got, nullptr);
    // ClassUtil holds the manager's class path, which stands in for the -Djava.class.path option
    // that a running machine can no longer take.
    EXPECT_STREQ(chars, m.config().classPath());
    jenv->ReleaseStringUTFChars(got, chars);
    // classes are found through ClassUtil.findClass
    EXPECT_NE(cJBJNI::FindClass(nullptr, "jbtest.Sample", cJBJNI::LOCAL_REF, "t"), nullptr);
  }  // stopped: the machine stays
  // jenv still answers, so stopping the manager neither destroyed the machine nor detached this
  // thread, although the configuration allows destroying.
  EXPECT_GT(jenv->GetVersion(), 0);
  jclass s = jenv->FindClass("java/lang/String");
  EXPECT_NE(s, nullptr);
  // The flag is static and outlives the managers, so it is set back by hand.
  cJBJNI::setIsUsingExistingJVM(0);
}

}  // namespace
