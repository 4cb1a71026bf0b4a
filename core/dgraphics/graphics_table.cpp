// Built-in routines of device selection, windows and the drawing routines (dgraphics/graphics.cpp, devtab.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/graphics.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr uint32_t kObsolete = JIX_SYSFUN_DEF_F_OBSOLETE;

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fun_wmenu), const_cast<char *>("WMENU"), 1, 1, kRtnKeywords, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_set_plot), const_cast<char *>("SET_PLOT"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(pro_device), const_cast<char *>("DEVICE"), 0, 0, kRtnKeywords, nullptr},
    {rtn_code(pro_window), const_cast<char *>("WINDOW"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(pro_wdelete), const_cast<char *>("WDELETE"), 0, 65535, 0, nullptr},
    {rtn_code(pro_wshow), const_cast<char *>("WSHOW"), 0, 2, kRtnKeywords, nullptr},
    {rtn_code(pro_wset), const_cast<char *>("WSET"), 0, 1, 0, nullptr},
    {rtn_code(pro_empty), const_cast<char *>("EMPTY"), 0, 0, 0, nullptr},
    {rtn_code(pro_window), const_cast<char *>("TVWINDOW"), 0, 1, kRtnKeywords | kObsolete, nullptr},
    {rtn_code(pro_wdelete), const_cast<char *>("TVDELETE"), 0, 1, kObsolete, nullptr},
    {rtn_code(pro_wshow), const_cast<char *>("TVSHOW"), 0, 2, kObsolete, nullptr},
    {rtn_code(pro_wset), const_cast<char *>("TVSET"), 1, 1, kObsolete, nullptr},
};

}  // namespace

RoutineTable graphics_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
