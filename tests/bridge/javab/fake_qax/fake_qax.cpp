// Stand-in for the development environment's jix_qax: QAX_GetJVM answers the
// machine a test handed to fakeQaxSetJVM (null until then).
#include <jni.h>

namespace {
JavaVM *g_vm = nullptr;
}

extern "C" __attribute__((visibility("default"))) void fakeQaxSetJVM(JavaVM *vm) { g_vm = vm; }
extern "C" __attribute__((visibility("default"))) JavaVM *QAX_GetJVM(void) { return g_vm; }
