// The bridge session: the one per process. It owns the configuration store,
// the JVM manager, the proxy of the Java session object, the last error, the
// exit strategy and the restart rule; it sets up the bridge log, runs the
// bridge's states (start, shutdown, reset, exit), passes the output trap's
// Java output to the host and is told of every Java exception a JNI call meets.
#pragma once

#include <jni.h>

#include <memory>
#include <string>

#include "jb_except.hpp"
#include "jb_jvm.hpp"

class cJBProperties;
class cJBProxyObject;

class cJBSession : public cJBExceptionHandler {
 public:
  static constexpr int NOT_STARTED = 0;
  static constexpr int RUNNING = 1;
  static constexpr int FAILED = 2;
  static constexpr int STOPPED = 3;

  cJBSession(const char *installDir, JBOutputRoutine output);
  ~cJBSession() override;
  cJBSession(const cJBSession &) = delete;
  cJBSession &operator=(const cJBSession &) = delete;

  // The process's session, or null before the first start and after the
  // exit handler destroyed it.
  static cJBSession *instance();
  // Makes the process's session (the one already made is returned as it is).
  static cJBSession *create(const char *installDir, JBOutputRoutine output);
  // Destroys the process's session.
  static void destroy();

  // The state after the attempt; cJBExceptJBFatal passes on after the state
  // became FAILED.
  int startBridge();
  void initJSession();
  void flushJavaLogging();
  void shutdownBridge();
  void resetBridge();
  // The process-exit handling; may abort (HARD) or destroy the session.
  // shutdown runs the exported shutdown (trace line, flush, shutdownBridge).
  void exitBridge(void (*shutdown)());
  // A global reference the caller owns, or null.
  jobject getJavaSessionObject();
  void setLastError(const char *text);
  const char *getLastError() const { return m_hasLastError ? m_lastError.c_str() : nullptr; }

  void handleJavaException(_jthrowable *throwable) override;

  int state() const { return m_state; }
  bool restartFlag() const { return m_restart; }
  const char *exitStrategy() const { return m_hasExitStrategy ? m_exitStrategy.c_str() : nullptr; }
  const char *installDir() const { return m_hasInstallDir ? m_installDir.c_str() : nullptr; }
  JBOutputRoutine outputRoutine() const { return m_output; }
  cJBProxyObject *javaSessionProxy() const { return m_jSession.get(); }
  cJBJVMManager *jvmManager() const { return m_manager.get(); }

  // The build date "Mon D YYYY" (single blanks) and time "HH:MM:SS".
  static std::string buildDate();
  static std::string buildTime();

 private:
  void setUpLog();
  void releaseJavaResources();
  std::string logLocation();

  std::string m_installDir;
  bool m_hasInstallDir = false;
  JBOutputRoutine m_output = nullptr;
  std::string m_lastError;
  bool m_hasLastError = false;
  std::string m_exitStrategy;
  bool m_hasExitStrategy = false;
  bool m_restart = false;
  int m_state = NOT_STARTED;
  std::unique_ptr<cJBProperties> m_props;
  std::unique_ptr<cJBJVMManager> m_manager;
  std::unique_ptr<cJBProxyObject> m_jSession;
  jclass m_sessionClass = nullptr;
};
