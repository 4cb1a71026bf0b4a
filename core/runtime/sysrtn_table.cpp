// The core's own built-in routines: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name). This table is
// the only place where a core routine is made known to the language; each
// subsystem declares its routines here beside their rows.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
// JIX_SYSFUN_DEF_F_CORE is added to every row when the table is registered.
#include "host/dlm.hpp"
#include "host/help.hpp"
#include "host/timers.hpp"
#include "runtime/convert.hpp"
#include "runtime/memory.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {

// Start-up and command line (runtime/cmdline.cpp).
JIX_VPTR command_line_args(int argc, JIX_VPTR argv[], char *argk);
// Variables and arrays (runtime/variable.cpp, runtime/array.cpp).
JIX_VPTR fn_temporary(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_assoc(int argc, JIX_VPTR argv[], char *argk);
// Logical units and I/O buffers (files/lun.cpp, files/io_buf.cpp).
void lun_get_lun(int argc, JIX_VPTR argv[], char *argk);
void lun_free_lun(int argc, JIX_VPTR argv[], char *argk);
void iobuf_reset(int argc, JIX_VPTR argv[], char *argk);

namespace {

template <class R> constexpr JIX_SYSRTN_GENERIC code(R routine) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(routine); }

constexpr uint32_t kKw = JIX_SYSFUN_DEF_F_KEYWORDS;

JIX_SYSFUN_DEF2 g_functions[] = {
    {code(command_line_args), const_cast<char *>("COMMAND_LINE_ARGS"), 0, 0, kKw, nullptr},
    {code(fn_temporary), const_cast<char *>("TEMPORARY"), 1, 1, 0, nullptr},
    {code(fn_assoc), const_cast<char *>("ASSOC"), 2, 3, kKw, nullptr},
    {code(fn_memory), const_cast<char *>("MEMORY"), 0, 0, kKw, nullptr},
    {code(JIX_boolean), const_cast<char *>("BOOLEAN"), 1, 1, 0, nullptr},
    // Type conversion (runtime/convert.cpp).
    {code(fn_byte), const_cast<char *>("BYTE"), 1, 10, kKw, nullptr},
    {code(fn_fix), const_cast<char *>("FIX"), 1, 10, kKw, nullptr},
    {code(fn_long), const_cast<char *>("LONG"), 1, 10, kKw, nullptr},
    {code(fn_float), const_cast<char *>("FLOAT"), 1, 10, kKw, nullptr},
    {code(fn_double), const_cast<char *>("DOUBLE"), 1, 10, kKw, nullptr},
    {code(fn_uint), const_cast<char *>("UINT"), 1, 10, kKw, nullptr},
    {code(fn_ulong), const_cast<char *>("ULONG"), 1, 10, kKw, nullptr},
    {code(fn_long64), const_cast<char *>("LONG64"), 1, 10, kKw, nullptr},
    {code(fn_ulong64), const_cast<char *>("ULONG64"), 1, 10, kKw, nullptr},
    {code(JIX_CvtComplex), const_cast<char *>("COMPLEX"), 1, 10, kKw, nullptr},
    {code(fn_dcomplex), const_cast<char *>("DCOMPLEX"), 1, 10, kKw, nullptr},
    {code(JIX_CvtString), const_cast<char *>("STRING"), 1, 65535, kKw, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(enable_sysrtn), const_cast<char *>("ENABLE_SYSRTN"), 0, 1, kKw, nullptr},
    {code(lun_get_lun), const_cast<char *>("GET_LUN"), 1, 1, 0, nullptr},
    {code(lun_free_lun), const_cast<char *>("FREE_LUN"), 0, JIX_SYSFUN_UNLIMITED, kKw, nullptr},
    {code(iobuf_reset), const_cast<char *>("IOBUF_RESET"), 0, 0, 0, nullptr},
    {code(dlm_register), const_cast<char *>("DLM_REGISTER"), 1, JIX_SYSFUN_UNLIMITED, 0, nullptr},
    {code(online_help), const_cast<char *>("ONLINE_HELP"), 0, 1, 0, nullptr},
    {code(wait_routine), const_cast<char *>("WAIT"), 1, 1, 0, nullptr},
};

}  // namespace

std::span<JIX_SYSFUN_DEF2> core_functions() { return g_functions; }
std::span<JIX_SYSFUN_DEF2> core_procedures() { return g_procedures; }

}  // namespace jix
