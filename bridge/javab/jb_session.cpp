// The bridge session.
#include "jb_session.hpp"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_jvm.hpp"
#include "jb_log.hpp"
#include "jb_properties.hpp"
#include "jb_proxy.hpp"

namespace {

constexpr const char *kJSessionClass = "com/quenra/javab/jSession";
constexpr const char *kSessionClass = "com/quenra/javab/JIXJavaBridgeSession";
constexpr const char *kSessionObjectSig = "()Lcom/quenra/javab/JIXJavaBridgeSession;";
constexpr const char *kBridgeVersion = "1.0.0.0";
constexpr const char *kPlatform = "Linux";

// Never destroyed at the process's end: its Java references go with the
// machine (a release there would call the machine while it ends the
// process). The exit handler releases them when the bridge ends it.
std::unique_ptr<cJBSession> &g_session = *std::make_unique<std::unique_ptr<cJBSession>>().release();

const char *orNull(const char *text) { return text ? text : "<null>"; }

// Without a log location the files go to the current directory, not to "/".
const char *separatorAfter(const std::string &location) { return location.empty() ? "" : "/"; }

std::string propertyText(cJBProperties *props, const char *key, bool *has = nullptr) {
  JBText v = props ? props->getProperty(key) : JBText();
  if (has) *has = v != nullptr;
  return v ? std::string(v.get()) : std::string();
}

// A local Java string of text for the duration of one call.
struct LocalString {
  jstring ref;
  explicit LocalString(const char *text) : ref(cJBJNI::NewStringUTF(nullptr, text, cJBJNI::LOCAL_REF)) {}
  LocalString(const LocalString &) = delete;
  LocalString &operator=(const LocalString &) = delete;
  ~LocalString() {
    try {
      if (ref) cJBJNI::DeleteLocalRef(nullptr, ref, "session string");
    } catch (const cJBExcept &) {
    }
  }
};

}  // namespace

// ---- the process's session ----------------------------------------------------------

cJBSession *cJBSession::instance() { return g_session.get(); }

cJBSession *cJBSession::create(const char *installDir, JBOutputRoutine output) {
  if (!g_session) g_session = std::make_unique<cJBSession>(installDir, output);
  return g_session.get();
}

void cJBSession::destroy() { g_session.reset(); }

std::string cJBSession::buildDate() {
  // __DATE__ is "Mmm dd yyyy" with a blank in place of a leading zero
  const char *d = __DATE__;
  std::string month(d, 3);
  const char *day = d + 4;
  while (*day == ' ') ++day;
  return month + " " + std::string(day, 0, std::strcspn(day, " ")) + " " + std::string(d + 7);
}

std::string cJBSession::buildTime() { return __TIME__; }

// ---- construction -------------------------------------------------------------------

cJBSession::cJBSession(const char *installDir, JBOutputRoutine output) {
  cJBJNI::registerExceptionHandler(this);
  if (installDir) {
    m_installDir = installDir;
    m_hasInstallDir = true;
  }
  if (!m_props) m_props = std::make_unique<cJBProperties>(this->installDir());
  setUpLog();
  logConfig("Config file            : %s\n", orNull(m_props->getConfigFile()));
  m_output = output;
  setNativePrintRoutine(output);

  bool has = false;
  std::string strategy = propertyText(m_props.get(), "Exit Strategy", &has);
  if (has) {
    m_exitStrategy = strategy;
    m_hasExitStrategy = true;
  }
  logConfigFine("Exit Strategy          : %s\n", orNull(exitStrategy()));
  std::string restart = propertyText(m_props.get(), "Restart Bridge");
  m_restart = !cJBJNI::m_isUsingExistingJVM && !restart.empty() && strcasecmp(restart.c_str(), "true") == 0;
  logConfigFine("Restart Bridge         : %s\n", m_restart ? "TRUE" : "FALSE");
  m_state = NOT_STARTED;
}

std::string cJBSession::logLocation() { return propertyText(m_props.get(), "Log Location"); }

void cJBSession::setUpLog() {
  bool has = false;
  std::string value = propertyText(m_props.get(), "Bridge Logging", &has);
  int level = has ? cJBLog::levelFromName(value.c_str()) : 0;
  std::string location = logLocation();
  char path[4096];
  std::snprintf(path, sizeof path, "%s%sjb_log%d.txt", location.c_str(), separatorAfter(location),
                static_cast<int>(getpid()));
  cJBLog *log = cJBLog::open(path, level < 1 ? cJBLog::WARNING : level);
  if (log) log->setEnabled(true);
  if (level == -1) logSevere("Unknown Bridge Logging setting (%s)\n", value.c_str());
  logConfig("JIX-Java Bridge        : %s %s\n", buildDate().c_str(), buildTime().c_str());
  logConfig("Log Location           : %s\n", location.c_str());
  logConfig("Bridge Logging         : %s\n", cJBLog::levelName(level));
}

cJBSession::~cJBSession() {
  releaseJavaResources();
  if (m_output) setNativePrintRoutine(nullptr);
  cJBJNI::registerExceptionHandler(nullptr);
}

// ---- states -------------------------------------------------------------------------

int cJBSession::startBridge() {
  if (m_state != NOT_STARTED && m_state != STOPPED) return m_state;
  try {
    if (!m_props) m_props = std::make_unique<cJBProperties>(installDir());
    if (!m_manager) m_manager = std::make_unique<cJBJVMManager>(m_props.get(), installDir());
    if (!m_manager->attachExistingJVM()) m_manager->startJVM();
    initJSession();
  } catch (const cJBExceptJBFatal &) {
    m_state = FAILED;
    throw;
  }
  m_state = RUNNING;
  return m_state;
}

void cJBSession::initJSession() {
  std::unique_ptr<cJBProxyObject> proxy;
  try {
    proxy.reset(createJavaObject(kJSessionClass, "()V", 0, nullptr));
    if (!proxy || !proxy->objectID()) {
      logSevere("initJSession could not create jSession object");
      throw cJBExceptJBFatal("%s", "Error creating jSession object");
    }
    jvalue scratch{};
    std::string javaLogging = propertyText(m_props.get(), "Java Logging");
    if (strcasecmp(javaLogging.c_str(), "ON") == 0) {
      char path[4096];
      std::string location = logLocation();
      std::snprintf(path, sizeof path, "%s%sjb_javalog%d.txt", location.c_str(), separatorAfter(location),
                    static_cast<int>(getpid()));
      logConfig("Java Log : '%s'\n", path);
      LocalString s(path);
      jvalue arg{};
      arg.l = s.ref;
      proxy->CallMethod("setLogfile", "(Ljava/lang/String;)V", 1, &arg, &scratch);
    }
    proxy->CallMethod("startLogging", "()V", 0, nullptr, &scratch);
    char version[32];
    std::snprintf(version, sizeof version, "0x%08x", static_cast<unsigned>(cJBJNI::GetVersion(nullptr)));
    LocalString v(version), date(buildDate().c_str()), platform(kPlatform), bridge(kBridgeVersion);
    jvalue args[4];
    args[0].l = v.ref;
    args[1].l = date.ref;
    args[2].l = platform.ref;
    args[3].l = bridge.ref;
    proxy->CallMethod("initVersionObject",
                      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", 4, args,
                      &scratch);
  } catch (const cJBExceptJBFatal &) {
    throw;
  } catch (const cJBExcept &e) {
    logSevere("initJSession could not create jSession object, JNIFailure:%s", orNull(e.getErrorMessage()));
    throw cJBExceptJBFatal("%s", "Error creating jSession object");
  }
  m_jSession = std::move(proxy);
}

void cJBSession::flushJavaLogging() {
  if (!m_jSession || cJBJVMManager::vmExiting()) return;
  try {
    m_jSession->callVoidMethod("flushLogging");
  } catch (const cJBExcept &) {
  }
}

void cJBSession::shutdownBridge() {
  if (m_state == RUNNING) {
    if (m_jSession && !cJBJVMManager::vmExiting()) {
      try {
        m_jSession->callVoidMethod("endSession");
      } catch (const cJBExcept &) {
      }
    }
    releaseJavaResources();
    m_state = STOPPED;
  } else {
    m_state = NOT_STARTED;
  }
  cJBJNI::logHangingReferences();
}

void cJBSession::releaseJavaResources() {
  if (cJBJVMManager::vmExiting()) {
    // The machine is ending the process: the references stay with it, and
    // the objects that would give them back are left undestroyed.
    logFine("-cJBSession::releaseJavaResources: the JVM is exiting\n");
    m_sessionClass = nullptr;
    (void)m_jSession.release();
    (void)m_manager.release();
    m_props.reset();
    return;
  }
  if (m_sessionClass) {
    try {
      cJBJNI::deleteGlobalReference(nullptr, &m_sessionClass, kSessionClass);
    } catch (const cJBExcept &) {
    }
    m_sessionClass = nullptr;
  }
  m_props.reset();
  m_jSession.reset();
  m_manager.reset();
}

void cJBSession::resetBridge() {
  if (!cJBJNI::m_isUsingExistingJVM && m_restart) shutdownBridge();
}

void cJBSession::exitBridge(void (*shutdown)()) {
  if (cJBJNI::m_isUsingExistingJVM || cJBJVMManager::vmExiting()) return;
  flushJavaLogging();
  const char *strategy = exitStrategy();
  if (!strategy || !*strategy) {
    if (shutdown)
      shutdown();
    else
      shutdownBridge();
    destroy();  // this object is gone from here on
    return;
  }
  logConfigFine("Exit Strategy : %s\n", strategy);
  if (strcasecmp(strategy, "HARD") == 0) std::abort();
  // "NOSHUTDOWN" and any other text: the machine and the session stay
}

jobject cJBSession::getJavaSessionObject() {
  if (!m_jSession) return nullptr;
  jvalue result{};
  if (m_jSession->CallMethod("getJavaBridgeSessionObject", kSessionObjectSig, 0, nullptr, &result) != 0)
    return nullptr;
  return result.l;
}

void cJBSession::setLastError(const char *text) {
  if (text) {
    m_lastError = text;
    m_hasLastError = true;
  } else {
    m_lastError.clear();
    m_hasLastError = false;
  }
}

void cJBSession::handleJavaException(_jthrowable *throwable) {
  if (!m_jSession) return;
  jobject session = nullptr;
  try {
    session = getJavaSessionObject();
    if (!m_sessionClass)
      m_sessionClass = cJBJNI::FindClass(nullptr, kSessionClass, cJBJNI::GLOBAL_REF, kSessionClass);
    jvalue arg{};
    arg.l = throwable;
    jvalue scratch{};
    cJBJNIUtil::callMethod(nullptr, m_sessionClass, session, "setException", "(Ljava/lang/Throwable;)V", &arg,
                           &scratch);
  } catch (const cJBExcept &) {
    logSevere("-cJBSession::setExc caught exception\n");
  }
  if (session) {
    try {
      cJBJNI::DeleteGlobalRef(nullptr, session, "session object");
    } catch (const cJBExcept &) {
    }
  }
}
