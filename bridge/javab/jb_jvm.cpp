// The JVM manager (see jb_jvm.hpp).
#include "jb_jvm.hpp"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "jb_except.hpp"
#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_log.hpp"
#include "jb_properties.hpp"
#include "jb_refl.hpp"

cJBJVMManager *cJBJVMManager::s_instance = nullptr;

namespace {

constexpr const char *kDefaultLibName = "libjvm.so";
constexpr const char *kBridgeJar = "jixjavab.jar";
constexpr const char *kClassPathPrefix = "-Djava.class.path=";
constexpr const char *kLibraryPathPrefix = "-Djava.library.path=";
constexpr int kMaxNumbered = 20;

std::string g_systemDefaultJava = "/usr/lib/jvm/default-java";
std::string g_systemJavaProgram = "/usr/bin/java";

// A machine this process destroyed: HotSpot will not make another one.
bool g_destroyedOnce = false;

// The borrowed machine's ClassUtil.setUserClasspath, found once per process.
jclass g_classUtil = nullptr;
jmethodID g_setUserClasspath = nullptr;

JBOutputRoutine g_printRoutine = nullptr;

const char *orNull(const char *s) { return s ? s : "<null>"; }

bool startsWithNoCase(const char *text, const char *prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool fileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

std::string numbered(const char *format, int n) {
  char key[64];
  std::snprintf(key, sizeof key, format, n);
  return key;
}

}  // namespace

void cJBJVMConfig::addOutputFilter(const char *text) {
  if (text && *text && static_cast<int>(m_filters.size()) < MAX_FILTERS) m_filters.emplace_back(text);
}

// ---------------------------------------------------------------------------
// discovery helpers

const char *vmTypeForVersion(const char *text) {
  if (!text) return nullptr;
  if (std::strstr(text, "1.3")) return "hotspot";
  if (std::strstr(text, "1.4")) return "client";
  return nullptr;
}

std::string probeVMType(const char *base, const char *libName) {
  if (!base || !libName) return {};
  static const char *const subdirs[] = {
      "lib/server",           "lib/client",          "jre/lib/amd64/classic", "jre/lib/amd64/hotspot",
      "jre/lib/amd64/client", "jre/lib/amd64/server"};
  for (const char *s : subdirs)
    if (fileExists(std::string(base) + "/" + s + "/" + libName)) return s;
  return {};
}

void cJBJVMManager::setSystemJavaSources(const char *defaultJavaDir, const char *javaProgram) {
  g_systemDefaultJava = defaultJavaDir ? defaultJavaDir : "";
  g_systemJavaProgram = javaProgram ? javaProgram : "";
}

// ---------------------------------------------------------------------------
// lifecycle

cJBJVMManager::cJBJVMManager(cJBProperties *props, const char *installDir) : m_JVMConfig(props) {
  if (installDir) {
    m_installDir = installDir;
    m_hasInstallDir = true;
  }
  s_instance = this;
}

cJBJVMManager::~cJBJVMManager() {
  if (m_reflUtil) {
    cJBReflUtil::Cleanup(m_env);
    m_reflUtil = nullptr;
  }
  try {
    stopJVM();
  } catch (...) {
  }
  if (s_instance == this) s_instance = nullptr;
}

std::string cJBJVMManager::property(const char *key, bool *has) const {
  cJBProperties *props = m_JVMConfig.properties();
  JBText value = props ? props->getProperty(key) : JBText();
  if (has) *has = value != nullptr;
  return value ? std::string(value.get()) : std::string();
}

void cJBJVMManager::initLayers(JNIEnv *env) {
  m_env = env;
  cJBJNI::init(env);
  cJBJNIUtil::init(env);
  m_reflUtil = cJBReflUtil::Instance(env);
}

// ---------------------------------------------------------------------------
// borrowing

bool cJBJVMManager::attachExistingJVM() {
  void *qax = dlopen("jix_qax.so", RTLD_NOW | RTLD_NOLOAD);
  if (!qax) return false;
  auto getJVM = reinterpret_cast<QAX_GetJVM_t>(dlsym(qax, "QAX_GetJVM"));
  JavaVM *vm = getJVM ? getJVM() : nullptr;
  dlclose(qax);  // drops the count taken by the look-up; the library stays
  if (!vm) return false;

  cJBJNI::setIsUsingExistingJVM(1);
  JNIEnv *env = nullptr;
  if (vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) != JNI_OK || !env) {
    cJBJNI::setIsUsingExistingJVM(0);
    return false;
  }
  m_jvm = vm;
  m_borrowed = true;

  buildClassPath();
  if (!g_classUtil || !g_setUserClasspath) {
    jclass local = cJBJNI::FindClass(env, "com/quenra/javab/ClassUtil", cJBJNI::LOCAL_REF, "ClassUtil");
    g_setUserClasspath = cJBJNI::GetStaticMethodID(env, local, "setUserClasspath", "(Ljava/lang/String;)V");
    cJBJNI::setGlobalReference(env, &g_classUtil, local, "ClassUtil");
    cJBJNI::DeleteLocalRef(env, local, "ClassUtil");
  }
  jstring path = cJBJNI::NewStringUTF(env, m_JVMConfig.classPath(), cJBJNI::LOCAL_REF);
  if (path) {
    jvalue arg;
    arg.l = path;
    try {
      cJBJNI::CallStaticVoidMethodA(env, g_classUtil, g_setUserClasspath, "setUserClasspath", &arg);
    } catch (...) {
      cJBJNI::DeleteLocalRef(env, path, "setUserClasspath");
      throw;
    }
    cJBJNI::DeleteLocalRef(env, path, "setUserClasspath");
  }
  initLayers(env);
  registerNatives();
  return true;
}

// ---------------------------------------------------------------------------
// starting

void cJBJVMManager::readStartSettings() {
  m_JVMConfig.clearOutputFilters();
  for (int n = 1; n <= kMaxNumbered; ++n) {
    std::string v = property(numbered("JVM OutputFilter%d", n).c_str());
    if (!v.empty()) m_JVMConfig.addOutputFilter(v.c_str());
  }
  m_JVMConfig.destroyAllowed = strcasecmp(property("JVM DestroyAllowed").c_str(), "true") == 0;
}

void cJBJVMManager::inferLocation(const char *subdir, const char *base) {
  if (!m_JVMConfig.libLocation()) m_JVMConfig.setLibLocation((std::string(base) + "/" + subdir).c_str());
  if (!m_JVMConfig.libPath()) m_JVMConfig.setLibPath(m_JVMConfig.libLocation());
  if (!m_JVMConfig.libLocation())
    throw cJBExceptJBFatal("%s",
                           "'JVM LibPath' not set in config file.  Not able to be inferred from 'JVM LibLocation'");
}

void cJBJVMManager::findJVMLibrary() {
  m_JVMConfig.setLibName(kDefaultLibName);

  // 1. the configuration
  bool has = false;
  std::string location = property("JVM LibLocation", &has);
  if (has && !location.empty()) {
    m_JVMConfig.setLibLocation(location.c_str());
    bool hasPath = false;
    std::string libPath = property("JVM LibPath", &hasPath);
    m_JVMConfig.setLibPath(hasPath && !libPath.empty() ? libPath.c_str() : location.c_str());
    bool hasName = false;
    std::string name = property("JVM LibName", &hasName);
    if (hasName && !name.empty()) m_JVMConfig.setLibName(name.c_str());
    logConfigFine("'JVM LibLocation' set by config file.\n");
    return;
  }

  // 2. $JIXJAVAB_LIB_LOCATION
  if (const char *env = std::getenv("JIXJAVAB_LIB_LOCATION")) {
    if (!fileExistsOnPath(m_JVMConfig.libName(), env))
      throw cJBExceptJBFatal(
          "%s", "No valid JVM shared library exists at location pointed to by '$JIXJAVAB_LIB_LOCATION'.");
    m_JVMConfig.setLibLocation(env);
    if (!m_JVMConfig.libPath()) m_JVMConfig.setLibPath(env);
    logConfigFine("'JVM LibLocation' set by $JIXJAVAB_LIB_LOCATION.\n");
    return;
  }

  // 3. $JAVA_HOME (JDK 9 and later have no jre directory)
  if (const char *home = std::getenv("JAVA_HOME")) {
    std::string subdir;
    if (const char *type = vmTypeForVersion(home))
      subdir = std::string("jre/lib/amd64/") + type;
    else
      subdir = probeVMType(home, m_JVMConfig.libName());
    if (!subdir.empty()) {
      inferLocation(subdir.c_str(), home);
      logConfigFine("'JVM LibLocation' set by $JAVA_HOME.\n");
      return;
    }
  }

  // 4. the system's installations, in place of a registry
  if (!g_systemDefaultJava.empty()) {
    std::string subdir = probeVMType(g_systemDefaultJava.c_str(), m_JVMConfig.libName());
    if (!subdir.empty()) {
      inferLocation(subdir.c_str(), g_systemDefaultJava.c_str());
      logConfigFine("'JVM LibLocation' set by %s.\n", g_systemDefaultJava.c_str());
      return;
    }
  }
  if (!g_systemJavaProgram.empty()) {
    char resolved[PATH_MAX];
    if (realpath(g_systemJavaProgram.c_str(), resolved)) {
      std::string base(resolved);
      for (int up = 0; up < 2; ++up) {  // <base>/bin/java
        size_t slash = base.rfind('/');
        base = slash == std::string::npos ? std::string() : base.substr(0, slash);
      }
      std::string subdir = base.empty() ? std::string() : probeVMType(base.c_str(), m_JVMConfig.libName());
      if (!subdir.empty()) {
        inferLocation(subdir.c_str(), base.c_str());
        logConfigFine("'JVM LibLocation' set by %s.\n", g_systemJavaProgram.c_str());
        return;
      }
    }
  }
  throw cJBExceptJBFatal("%s",
                         "Bridge cannot determine which JVM to run. A 1.7 or later JVM is required. For more "
                         "information, check the configuration file");
}

void cJBJVMManager::buildClassPath() {
  std::string bridge = m_hasInstallDir ? m_installDir + "/resource/bridges/import/java" : std::string(".");
  m_JVMConfig.setBridgePath(bridge.c_str());
  std::string cp = bridge + "/" + kBridgeJar + ":" + bridge + "/javaext/vevivizadezuz.jar:" + bridge;
  bool has = false;
  std::string user = property("JVM Classpath", &has);
  const char *envClasspath = std::getenv("CLASSPATH");
  if (has && !user.empty()) {
    size_t at = user.find("$CLASSPATH");
    if (at != std::string::npos) {
      if (envClasspath) {
        user.replace(at, std::strlen("$CLASSPATH"), envClasspath);
      } else {
        user.erase(at, std::strlen("$CLASSPATH"));
        logWarning("Warning: 'JVM ClassPath' contains $CLASSPATH but environment variable 'CLASSPATH' is not set\n");
      }
    }
    cp.append(":").append(user);
  } else if (envClasspath) {
    cp.append(":").append(envClasspath);
  }
  m_JVMConfig.setClassPath(cp.c_str());
}

void cJBJVMManager::checkAndReport() {
  const cJBJVMConfig &c = m_JVMConfig;
  logConfig("JVM Library Location   : %s\n", orNull(c.libLocation()));
  logConfig("JVM Library Path       : %s\n", orNull(c.libPath()));
  logConfig("JVM Library Name       : %s\n", orNull(c.libName()));
  logConfig("JIXJAVAB_LIB_LOCATION  : %s\n", orNull(std::getenv("JIXJAVAB_LIB_LOCATION")));
  logConfig("JVM Class Path         : %s\n", orNull(c.classPath()));
  logConfig("Java Bridge Path       : %s\n", orNull(c.bridgePath()));
  logConfigFine("JVM DestroyAllowed     : %s\n", c.destroyAllowed ? "TRUE" : "FALSE");
  if (!c.libLocation()) throw cJBExceptJBFatal("%s", "Null 'JVM LibLocation' value.");
  if (!c.libPath()) throw cJBExceptJBFatal("%s", "Null 'JVM LibPath' value.");
  if (!c.libName()) throw cJBExceptJBFatal("%s", "Null 'JVM Name' value.");
  if (!c.classPath()) throw cJBExceptJBFatal("%s", "Null 'JVM Classpath' value.");
  if (!fileExistsOnPath(c.libName(), c.libPath()))
    throw cJBExceptJBFatal("%s not found in path '%s'", c.libName(), c.libPath());
  if (!fileExistsOnPath(kBridgeJar, c.classPath()))
    throw cJBExceptJBFatal("%s not found in path '%s'", kBridgeJar, c.classPath());
}

void cJBJVMManager::buildOptions() {
  m_optionTexts.clear();
  m_optionExtras.clear();
  m_extraTexts.clear();
  auto add = [this](std::string text, const char *extra) {
    m_optionTexts.push_back(std::move(text));
    m_optionExtras.push_back(extra);
  };
  add("vfprintf", reinterpret_cast<const char *>(&jvmPrintHook));
  add("exit", reinterpret_cast<const char *>(&jvmExitHook));
  add("abort", reinterpret_cast<const char *>(&jvmAbortHook));
  // Keeps the process's signal handlers (SIGINT is the interrupt key).
  add("-Xrs", nullptr);

  const char *cp = m_JVMConfig.classPath() ? m_JVMConfig.classPath() : "";
  const char *lp = m_JVMConfig.libPath() ? m_JVMConfig.libPath() : "";
  bool tookClassPath = false;
  bool tookLibraryPath = false;
  for (int n = 1; n <= kMaxNumbered; ++n) {
    std::string v = property(numbered("JVM Option%d", n).c_str());
    if (v.empty()) continue;
    size_t at;
    size_t cpLen = std::strlen(kClassPathPrefix);
    size_t lpLen = std::strlen(kLibraryPathPrefix);
    if ((at = v.find(kClassPathPrefix)) != std::string::npos && v.size() > at + cpLen) {
      v = std::string(kClassPathPrefix) + cp + ":" + v.substr(at + cpLen);
      tookClassPath = true;
    } else if ((at = v.find(kLibraryPathPrefix)) != std::string::npos && v.size() > at + lpLen) {
      v = std::string(kLibraryPathPrefix) + lp + ":" + v.substr(at + lpLen);
      tookLibraryPath = true;
    }
    std::string extra = property(numbered("JVM Extra%d", n).c_str());
    const char *extraInfo = nullptr;
    if (!extra.empty()) {
      m_extraTexts.push_back(extra);  // a deque: the text stays where it is
      extraInfo = m_extraTexts.back().c_str();
      logConfig("JVM  Extra%d            : %s\n", n, extraInfo);
    }
    add(v, extraInfo);
  }
  if (!tookClassPath) add(std::string(kClassPathPrefix) + cp, nullptr);
  if (!tookLibraryPath) add(std::string(kLibraryPathPrefix) + lp, nullptr);

  std::string ignore = property("JVM IgnoreUnrecognized");
  m_ignoreUnrecognized = !startsWithNoCase(ignore.c_str(), "false");
}

void cJBJVMManager::createJVM() {
  std::string path = std::string(m_JVMConfig.libLocation()) + "/" + m_JVMConfig.libName();
  logConfig("Loading shared library : %s\n", path.c_str());
  if (!m_library) m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_library) throw cJBExceptJBFatal("Failure loading JVM: %s", path.c_str());
  logFine(">getJNIProcAddress: %s\n", "JNI_CreateJavaVM");
  m_createJavaVM = reinterpret_cast<CreateJavaVMFn>(dlsym(m_library, "JNI_CreateJavaVM"));
  logFine("<getJNIProcAddress: %s:%p\n", "JNI_CreateJavaVM", reinterpret_cast<void *>(m_createJavaVM));
  if (!m_createJavaVM) throw cJBExceptJBFatal("Failure finding JNI entry point '%s'", "JNI_CreateJavaVM");

  // A machine already living in this process (an earlier start of the
  // bridge): attach to it, a second one cannot be created.
  auto getCreated = reinterpret_cast<GetCreatedJavaVMsFn>(dlsym(m_library, "JNI_GetCreatedJavaVMs"));
  if (getCreated) {
    JavaVM *living = nullptr;
    jsize count = 0;
    if (getCreated(&living, 1, &count) == JNI_OK && count > 0 && living) {
      JNIEnv *env = nullptr;
      if (living->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr) == JNI_OK && env) {
        logConfig("-cJBJVMManager::startJVM attached to the Java virtual machine already running.\n");
        m_jvm = living;
        m_reused = true;
        initLayers(env);
        return;
      }
    }
  }

  JavaVMInitArgs args;
  args.version = JNI_VERSION_1_2;
  logConfig("JVM Version            : %x\n", static_cast<unsigned>(args.version));
  buildOptions();
  std::vector<JavaVMOption> options(m_optionTexts.size());
  for (size_t i = 0; i < options.size(); ++i) {
    options[i].optionString = const_cast<char *>(m_optionTexts[i].c_str());
    options[i].extraInfo = const_cast<char *>(m_optionExtras[i]);
    if (m_optionExtras[i])
      logConfig("JVM Option%d            : %s (%p)\n", static_cast<int>(i), m_optionTexts[i].c_str(),
                static_cast<const void *>(m_optionExtras[i]));
    else
      logConfig("JVM Option%d            : %s\n", static_cast<int>(i), m_optionTexts[i].c_str());
  }
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = m_ignoreUnrecognized ? JNI_TRUE : JNI_FALSE;
  logConfig("JVM IgnoreUnrecognized : %s\n", m_ignoreUnrecognized ? "TRUE" : "FALSE");

  JavaVM *vm = nullptr;
  JNIEnv *env = nullptr;
  jint rc = m_createJavaVM(&vm, reinterpret_cast<void **>(&env), &args);
  if (rc < 0 || !vm || !env) {
    logSevere("JNI_CreateJavaVM failed result=%d hJVM=%p hJNIEnv=%p", static_cast<int>(rc), static_cast<void *>(vm),
              static_cast<void *>(env));
    if (g_destroyedOnce)
      logSevere(
          "\nThe Java virtual machine of this process was destroyed when the bridge stopped "
          "('JVM DestroyAllowed'); a new one cannot be created in the same process.\n");
    throw cJBExceptJBFatal("%s", "Java virtual machine failed to start");
  }
  m_jvm = vm;
  initLayers(env);
}

void cJBJVMManager::startJVM() {
  logFine(">cJBJVMManager::startJVM\n");
  readStartSettings();
  findJVMLibrary();
  buildClassPath();
  checkAndReport();
  createJVM();
  logConfig("-cJBJVMManager::startJVM VM running.\n");
  registerNatives();
  logFine("<cJBJVMManager::startJVM \n");
}

void cJBJVMManager::registerNatives() {
  try {
    cJBJNIUtil::registerNativeFunction(m_env, "com/quenra/javab/outputTrap", "nativePrint", "(Ljava/lang/String;)V",
                                       reinterpret_cast<void *>(&nativePrint));
  } catch (const cJBExcept &e) {
    logSevere("cJBJNIUtil::registerNatives JNI exception: %s", orNull(e.getErrorMessage()));
    throw cJBExceptJBFatal("%s", "Error registering native functions");
  }
}

// ---------------------------------------------------------------------------
// stopping

void cJBJVMManager::stopJVM() {
  logFine(">cJBJVMManager::stopJVM\n");
  if (vmExiting()) {
    // The machine ends the process itself: nothing of it is called.
    m_jvm = nullptr;
    m_env = nullptr;
    return;
  }
  if (m_env) cJBJNIUtil::cleanup(m_env);
  cJBJNI::cleanup();
  if (m_jvm && !m_borrowed && m_JVMConfig.destroyAllowed) {
    logConfig("-cJBJVMManager::stopJVM is calling DestroyJavaVM\n");
    jint status = m_jvm->DestroyJavaVM();
    logConfig("<cJBJVMManager::stopJVM DestroyJavaVM status=%d\n", static_cast<int>(status));
    g_destroyedOnce = true;
    if (m_library) dlclose(m_library);
    m_library = nullptr;
  }
  m_jvm = nullptr;
  m_env = nullptr;
}

// ---------------------------------------------------------------------------
// hooks

jint JNICALL cJBJVMManager::jvmPrintHook(FILE * /*stream*/, const char *format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  cJBJVMManager *m = s_instance;
  if (m) {
    if (m->m_swallowNewline && std::strcmp(text, "\n") == 0) {
      m->m_swallowNewline = 0;
      return 0;
    }
    for (const std::string &f : m->m_JVMConfig.outputFilters()) {
      if (strncasecmp(text, f.c_str(), f.size()) == 0) {
        m->m_swallowNewline = 1;
        return 0;
      }
    }
  }
  logSevere("%s", text);
  return static_cast<jint>(std::strlen(text));
}

namespace {
std::atomic<bool> g_vmExiting{false};
}

bool cJBJVMManager::vmExiting() { return g_vmExiting.load(); }

void JNICALL cJBJVMManager::jvmExitHook(jint code) {
  g_vmExiting = true;
  logSevere("JVM_EXIT code=%p\n", reinterpret_cast<void *>(static_cast<intptr_t>(code)));
}

void JNICALL cJBJVMManager::jvmAbortHook() {
  logSevere("JVM_ABORT\n");
  std::_Exit(-1);
}

// ---------------------------------------------------------------------------
// the output trap's native

void setNativePrintRoutine(JBOutputRoutine routine) { g_printRoutine = routine; }

void JNICALL nativePrint(JNIEnv *env, jobject /*trap*/, jstring text) {
  JBOutputRoutine routine = g_printRoutine;
  if (!routine || !text) return;
  try {
    char *chars = cJBJNIUtil::GetStringNativeChars(env, text);
    if (chars && chars[0] && std::strcmp(chars, "\n") != 0 && std::strcmp(chars, "\r\n") != 0) routine(chars);
    cJBJNI::freeMemory(chars);
  } catch (const cJBExcept &) {
    logSevere("ERR -nativePrint caught cJBExcept\n");
  }
}
