// The machine pointer, the thread manager and the console log.
#include "JJIXVMThreadManager.hpp"

#include <cstdarg>
#include <cstdio>

#include "jb_except.hpp"

namespace jjix {

namespace {
JavaVM *g_vm = nullptr;
char g_console[512];
}  // namespace

void SetJVMPointer(JNIEnv *env) {
  if (g_vm) return;
  JavaVM *vm = nullptr;
  if (!env || env->GetJavaVM(&vm) != JNI_OK || !vm)
    throw cJBExceptJBFatal("%s", "Fatal exception initializing the JVM pointer");
  g_vm = vm;
}

JavaVM *JVMPointer() { return g_vm; }

void ConsoleLog(const char *format, ...) {
  if (!format || !*format) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_console, sizeof g_console, format, args);
  va_end(args);
  if (!g_console[0]) return;
  std::fputs(g_console, stdout);
  std::fflush(nullptr);
}

JJIXVMThreadManager::JJIXVMThreadManager() {
  if (!g_vm) return;
  void *env = nullptr;
  const jint r = g_vm->GetEnv(&env, JNI_VERSION_1_2);
  if (r == JNI_OK) {
    m_env = static_cast<JNIEnv *>(env);
    m_alreadyAttached = 1;
  } else if (r == JNI_EDETACHED) {
    if (g_vm->AttachCurrentThread(&env, nullptr) == JNI_OK) m_env = static_cast<JNIEnv *>(env);
  }
}

JJIXVMThreadManager::~JJIXVMThreadManager() {
  if (!m_alreadyAttached && m_env && g_vm) g_vm->DetachCurrentThread();
  m_env = nullptr;
  m_alreadyAttached = 0;
}

}  // namespace jjix
