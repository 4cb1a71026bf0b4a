// A tiny extension module for the loader's tests: its JIX_Load registers the
// routines that testmod.dlm describes, except TESTMOD_MISSING, which the
// description names but the module never defines. With TESTMOD_FAIL set in
// the environment its JIX_Load fails.
#include <cstdlib>

#include "jix_export.h"

namespace {

int g_loads = 0;
int g_resets = 0;

JIX_VPTR twice(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(2 * JIX_LongScalar(argv[0])); }
JIX_VPTR loads(int, JIX_VPTR[], char *) { return JIX_GettmpLong(g_loads); }
JIX_VPTR resets(int, JIX_VPTR[], char *) { return JIX_GettmpLong(g_resets); }
void note(int, JIX_VPTR[], char *) {}

template <class R> JIX_SYSRTN_GENERIC code(R r) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(r); }

JIX_SYSFUN_DEF2 g_functions[] = {
    {code(twice), const_cast<char *>("TESTMOD_TWICE"), 1, 1, 0, nullptr},
    {code(loads), const_cast<char *>("TESTMOD_LOADS"), 0, 0, 0, nullptr},
    {code(resets), const_cast<char *>("TESTMOD_RESETS"), 0, 0, 0, nullptr},
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(note), const_cast<char *>("TESTMOD_NOTE"), 0, 8, JIX_SYSFUN_DEF_F_KEYWORDS, nullptr},
};

}  // namespace

extern "C" JIX_EXPORT int JIX_Load(void) {
  g_loads++;
  if (std::getenv("TESTMOD_FAIL")) return 0;
  return JIX_SysRtnAdd(g_functions, 1, 3) && JIX_SysRtnAdd(g_procedures, 0, 1);
}

extern "C" JIX_EXPORT void JIX_ResetSession(void) { g_resets++; }
