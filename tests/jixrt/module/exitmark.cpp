// A tiny module for the launcher's tests. EXITMARK_ARM registers an exit
// handler and writes "armed" to the file $EXITMARK_FILE; the handler, run by
// the core's shutdown, appends "cleanup". So a test can tell that a process
// ended through the core's cleanup rather than being killed.
#include <cstdio>
#include <cstdlib>

#include "jix_export.h"

namespace {

void append(const char *text) {
  const char *path = std::getenv("EXITMARK_FILE");
  if (path == nullptr) return;
  if (FILE *file = std::fopen(path, "a")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

void on_exit() { append("cleanup\n"); }

void arm(int, JIX_VPTR[], char *) {
  JIX_ExitRegister(on_exit);
  append("armed\n");
}

JIX_SYSFUN_DEF2 g_procedures[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(arm), const_cast<char *>("EXITMARK_ARM"), 0, 0, 0, nullptr},
};

}  // namespace

extern "C" JIX_EXPORT int JIX_Load(void) { return JIX_SysRtnAdd(g_procedures, 0, 1); }
