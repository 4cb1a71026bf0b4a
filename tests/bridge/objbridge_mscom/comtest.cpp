// The test automation objects as an extension module, for the COM object
// bridge's language tests: COMTEST_REGISTER registers their classes through
// the COM host library; the functions tell what the objects saw.
#include "automation.hpp"
#include "jix_export.h"
#include "test_objects.hpp"

namespace {

namespace t = jix::testobjects;

void comtest_register(int, JIX_VPTR[], char *) { t::RegisterAll(); }
// Calculators alive now.
JIX_VPTR comtest_live(int, JIX_VPTR[], char *) { return JIX_GettmpLong(t::Seen().live); }
// Invoke calls that reached calculators so far.
JIX_VPTR comtest_invokes(int, JIX_VPTR[], char *) { return JIX_GettmpLong(t::Seen().invokes); }
// Texts freed so far in the process.
JIX_VPTR comtest_bstrfrees(int, JIX_VPTR[], char *) {
  return JIX_GettmpLong(static_cast<JIX_LONG>(jix::automation::BstrFreeCount()));
}

template <class R> JIX_SYSRTN_GENERIC code(R r) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(r); }

JIX_SYSFUN_DEF2 g_functions[] = {
    {code(comtest_live), const_cast<char *>("COMTEST_LIVE"), 0, 0, 0, nullptr},
    {code(comtest_invokes), const_cast<char *>("COMTEST_INVOKES"), 0, 0, 0, nullptr},
    {code(comtest_bstrfrees), const_cast<char *>("COMTEST_BSTRFREES"), 0, 0, 0, nullptr},
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(comtest_register), const_cast<char *>("COMTEST_REGISTER"), 0, 0, 0, nullptr},
};

}  // namespace

extern "C" JIX_EXPORT int JIX_Load(void) { return JIX_SysRtnAdd(g_functions, 1, 3) && JIX_SysRtnAdd(g_procedures, 0, 1); }
