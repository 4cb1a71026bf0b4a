// The JVM manager: gives the bridge its Java virtual machine. It borrows the
// development environment's machine when jix_qax is loaded in the process and
// has one; otherwise it finds a Java runtime (configuration "JVM LibLocation",
// $JIXJAVAB_LIB_LOCATION, $JAVA_HOME, then /usr/lib/jvm/default-java and the
// JDK that /usr/bin/java resolves to), loads its libjvm.so and creates a
// machine with the configured options, or attaches to the machine that
// library already runs in this process (a second machine cannot be made).
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

class cJBProperties;
class cJBReflUtil;

// What the manager knows of the machine to start.
class cJBJVMConfig {
 public:
  static constexpr int MAX_FILTERS = 20;

  explicit cJBJVMConfig(cJBProperties *props) : m_props(props) {}

  // Each setter stores a copy; null, or the text already held, changes nothing.
  void setLibLocation(const char *text) { assign(m_libLocation, m_hasLibLocation, text); }
  void setLibName(const char *text) { assign(m_libName, m_hasLibName, text); }
  void setLibPath(const char *text) { assign(m_libPath, m_hasLibPath, text); }
  void setClassPath(const char *text) { assign(m_classPath, m_hasClassPath, text); }
  void setBridgePath(const char *text) { assign(m_bridgePath, m_hasBridgePath, text); }
  const char *libLocation() const { return m_hasLibLocation ? m_libLocation.c_str() : nullptr; }
  const char *libName() const { return m_hasLibName ? m_libName.c_str() : nullptr; }
  const char *libPath() const { return m_hasLibPath ? m_libPath.c_str() : nullptr; }
  const char *classPath() const { return m_hasClassPath ? m_classPath.c_str() : nullptr; }
  const char *bridgePath() const { return m_hasBridgePath ? m_bridgePath.c_str() : nullptr; }

  void addOutputFilter(const char *text);
  const std::vector<std::string> &outputFilters() const { return m_filters; }
  void clearOutputFilters() { m_filters.clear(); }

  bool destroyAllowed = false;
  cJBProperties *properties() const { return m_props; }

 private:
  static void assign(std::string &slot, bool &has, const char *text) {
    if (!text || (has && slot == text)) return;
    slot = text;
    has = true;
  }

  std::string m_libLocation, m_libName, m_libPath, m_classPath, m_bridgePath;
  bool m_hasLibLocation = false, m_hasLibName = false, m_hasLibPath = false, m_hasClassPath = false,
       m_hasBridgePath = false;
  std::vector<std::string> m_filters;
  cJBProperties *m_props;  // shared with the session, not owned
};

class cJBJVMManager {
 public:
  // installDir: the installation directory the host gave (may be null).
  cJBJVMManager(cJBProperties *props, const char *installDir);
  virtual ~cJBJVMManager();
  cJBJVMManager(const cJBJVMManager &) = delete;
  cJBJVMManager &operator=(const cJBJVMManager &) = delete;

  // The one manager of the process, or null.
  static cJBJVMManager *instance() { return s_instance; }

  // Borrows the development environment's machine (jix_qax's QAX_GetJVM);
  // true when one was borrowed. Reports nothing.
  bool attachExistingJVM();
  // Finds, loads and starts (or reattaches to) the machine; failures are
  // cJBExceptJBFatal with their texts.
  void startJVM();
  // Releases the JNI layers and, unless borrowed and when allowed, destroys
  // the machine.
  void stopJVM();
  void registerNatives();

  bool hasJVM() const { return m_jvm != nullptr; }
  JavaVM *jvm() const { return m_jvm; }
  JNIEnv *env() const { return m_env; }
  bool isBorrowed() const { return m_borrowed; }
  bool reusedLivingJVM() const { return m_reused; }
  bool loadedLibrary() const { return m_library != nullptr; }
  cJBJVMConfig &config() { return m_JVMConfig; }

  // Steps of the start, reachable on their own.
  void readStartSettings();  // output filters and destroy-allowed
  void findJVMLibrary();
  void buildClassPath();
  void checkAndReport();
  // The option texts the machine is started with, in order (hooks included).
  const std::vector<std::string> &optionTexts() const { return m_optionTexts; }
  bool ignoreUnrecognized() const { return m_ignoreUnrecognized; }
  void buildOptions();

  // In place of the registry: the system installations tried last (default
  // "/usr/lib/jvm/default-java" and "/usr/bin/java"); an empty text skips one.
  static void setSystemJavaSources(const char *defaultJavaDir, const char *javaProgram);

  // The JVM's hooks.
  static jint JNICALL jvmPrintHook(FILE *stream, const char *format, va_list args);
  static void JNICALL jvmExitHook(jint code);
  static void JNICALL jvmAbortHook();
  // Whether the machine is ending the process (Java's System.exit or
  // Runtime.halt, which call the exit hook before the C library's exit
  // handlers run): a JNI call then waits for that end for ever, so the
  // bridge makes none from then on and leaves its Java references to the
  // process's end.
  static bool vmExiting();

 private:
  void inferLocation(const char *subdir, const char *base);
  void createJVM();
  void initLayers(JNIEnv *env);
  std::string property(const char *key, bool *has = nullptr) const;

  using CreateJavaVMFn = jint(JNICALL *)(JavaVM **, void **, void *);
  using GetCreatedJavaVMsFn = jint(JNICALL *)(JavaVM **, jsize, jsize *);

  CreateJavaVMFn m_createJavaVM = nullptr;
  cJBJVMConfig m_JVMConfig;
  void *m_library = nullptr;
  int m_swallowNewline = 0;
  JavaVM *m_jvm = nullptr;
  JNIEnv *m_env = nullptr;
  cJBReflUtil *m_reflUtil = nullptr;
  bool m_borrowed = false;
  bool m_reused = false;
  bool m_ignoreUnrecognized = true;
  std::string m_installDir;
  bool m_hasInstallDir = false;
  std::vector<std::string> m_optionTexts;
  std::vector<const char *> m_optionExtras;
  std::deque<std::string> m_extraTexts;

  static cJBJVMManager *s_instance;
};

// The type directory named by a version text: "hotspot" for "1.3", "client"
// for "1.4", else null.
const char *vmTypeForVersion(const char *text);
// The library's directory below base: "lib/server", "lib/client", then
// "jre/lib/amd64/<type>" for classic, hotspot, client, server; empty when
// libName is in none of them.
std::string probeVMType(const char *base, const char *libName);

// The output trap's native method: passes Java output to the routine set
// with setNativePrintRoutine (lone newlines and empty texts are dropped).
using JBOutputRoutine = void (*)(const char *text);
void setNativePrintRoutine(JBOutputRoutine routine);
void JNICALL nativePrint(JNIEnv *env, jobject trap, jstring text);

// The development environment's export through which its machine is borrowed.
extern "C" {
typedef JavaVM *(*QAX_GetJVM_t)(void);
}
