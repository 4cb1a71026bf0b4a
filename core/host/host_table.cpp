// Built-in routines of the host: modules and external code, preferences, online
// help, WAIT, SPAWN, shared memory and host notification. One row per routine,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "host/dlink.hpp"
#include "host/dlm.hpp"
#include "host/help.hpp"
#include "host/make_dll.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "host/shm.hpp"
#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_pref_get), const_cast<char *>("PREF_GET"), 1, 1, 0, nullptr},
    {rtn_code(fn_call_external), const_cast<char *>("CALL_EXTERNAL"), 2, JIX_SYSFUN_UNLIMITED, kRtnKeywords,
     nullptr},
    {rtn_code(shm_var), const_cast<char *>("SHMVAR"), 1, 9, kRtnKeywords, nullptr},
    {rtn_code(fn_jixnotify), const_cast<char *>("JIXNOTIFY"), 1, 3, 0, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(dlm_register), const_cast<char *>("DLM_REGISTER"), 1, JIX_SYSFUN_UNLIMITED, 0, nullptr},
    {rtn_code(pro_pref_set), const_cast<char *>("PREF_SET"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(online_help), const_cast<char *>("ONLINE_HELP"), 0, 1, 0, nullptr},
    {rtn_code(wait_routine), const_cast<char *>("WAIT"), 1, 1, 0, nullptr},
    {rtn_code(spawn_routine), const_cast<char *>("SPAWN"), 0, 3, kRtnKeywords, nullptr},
    {rtn_code(shm_map), const_cast<char *>("SHMMAP"), 0, 9, kRtnKeywords, nullptr},
    {rtn_code(shm_unmap), const_cast<char *>("SHMUNMAP"), 1, 1, 0, nullptr},
    {rtn_code(linkimage_routine), const_cast<char *>("LINKIMAGE"), 2, 4, kRtnKeywords, nullptr},
    {rtn_code(make_dll_routine), const_cast<char *>("MAKE_DLL"), 2, 3, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable host_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
