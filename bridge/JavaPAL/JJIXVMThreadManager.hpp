// The Java adapter's small services: the process's Java virtual machine,
// the thread manager through which a native thread of the bridge layer
// calls into Java, and the console log of fatal conditions.
#pragma once

#include <jni.h>

namespace jjix {

// Stores the machine of the calling environment once (GetJavaVM); throws
// cJBExceptJBFatal "Fatal exception initializing the JVM pointer" when the
// environment has none.
void SetJVMPointer(JNIEnv *env);
JavaVM *JVMPointer();

// Writes the formatted message (at most 511 characters) to standard output
// and flushes every stream; an empty or null format writes nothing.
void ConsoleLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Lives for one callback into Java: the thread's environment, attaching
// the thread when it has none, and detaching it at the end when it was
// attached here. A thread that Java made stays attached.
class JJIXVMThreadManager {
 public:
  JJIXVMThreadManager();
  virtual ~JJIXVMThreadManager();
  JJIXVMThreadManager(const JJIXVMThreadManager &) = delete;
  JJIXVMThreadManager &operator=(const JJIXVMThreadManager &) = delete;
  // Null when no environment could be had.
  JNIEnv *env() const { return m_env; }

 private:
  JNIEnv *m_env = nullptr;
  int m_alreadyAttached = 0;
};

}  // namespace jjix
