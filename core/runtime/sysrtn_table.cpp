// The core's own built-in routines: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name). This table is
// the only place where a core routine is made known to the language; each
// subsystem declares its routines here beside their rows.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
// JIX_SYSFUN_DEF_F_CORE is added to every row when the table is registered.
#include "runtime/memory.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {

// Start-up and command line (runtime/cmdline.cpp).
JIX_VPTR command_line_args(int argc, JIX_VPTR argv[], char *argk);
// Variables and arrays (runtime/variable.cpp, runtime/array.cpp).
JIX_VPTR fn_temporary(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_assoc(int argc, JIX_VPTR argv[], char *argk);

namespace {

template <class R> constexpr JIX_SYSRTN_GENERIC code(R routine) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(routine); }

constexpr uint32_t kKw = JIX_SYSFUN_DEF_F_KEYWORDS;

JIX_SYSFUN_DEF2 g_functions[] = {
    {code(command_line_args), const_cast<char *>("COMMAND_LINE_ARGS"), 0, 0, kKw, nullptr},
    {code(fn_temporary), const_cast<char *>("TEMPORARY"), 1, 1, 0, nullptr},
    {code(fn_assoc), const_cast<char *>("ASSOC"), 2, 3, kKw, nullptr},
    {code(fn_memory), const_cast<char *>("MEMORY"), 0, 0, kKw, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(enable_sysrtn), const_cast<char *>("ENABLE_SYSRTN"), 0, 1, kKw, nullptr},
};

}  // namespace

std::span<JIX_SYSFUN_DEF2> core_functions() { return g_functions; }
std::span<JIX_SYSFUN_DEF2> core_procedures() { return g_procedures; }

}  // namespace jix
