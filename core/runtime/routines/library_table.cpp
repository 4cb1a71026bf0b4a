// Built-in routines of the runtime library (regular expressions, argument checks, handles, scope, locale, profiler): one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/heap/handle.hpp"
#include "runtime/strings/locale.hpp"
#include "runtime/routines/scope.hpp"
#include "runtime/strings/string_routines.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr uint32_t kKw = kRtnKeywords;
constexpr uint32_t kObs = JIX_SYSFUN_DEF_F_OBSOLETE;

JIX_SYSFUN_DEF2 g_functions[] = {
    // Wildcards and regular expressions (runtime/strings/string_routines.cpp).
    {rtn_code(fn_strmatch), const_cast<char *>("STRMATCH"), 2, 2, kKw, nullptr},
    {rtn_code(fn_strtok), const_cast<char *>("STRTOK"), 1, 2, kKw, nullptr},
    {rtn_code(JIX_stregex), const_cast<char *>("STREGEX"), 2, 2, kKw, nullptr},
    // Locale and character encodings (runtime/strings/locale.cpp).
    {rtn_code(fn_locale_get), const_cast<char *>("LOCALE_GET"), 0, 0, kKw, nullptr},
    {rtn_code(fn_language_get), const_cast<char *>("LANGUAGE_GET"), 0, 0, 0, nullptr},
    {rtn_code(fn_i18n_convertencoding), const_cast<char *>("I18N_CONVERTENCODING"), 3, 4, 0, nullptr},
    {rtn_code(fn_i18n_multibytetoutf8), const_cast<char *>("I18N_MULTIBYTETOUTF8"), 1, 1, 0, nullptr},
    {rtn_code(fn_i18n_utf8tomultibyte), const_cast<char *>("I18N_UTF8TOMULTIBYTE"), 1, 1, 0, nullptr},
    {rtn_code(fn_i18n_multibytetowidechar), const_cast<char *>("I18N_MULTIBYTETOWIDECHAR"), 1, 1, 0, nullptr},
    {rtn_code(fn_i18n_widechartomultibyte), const_cast<char *>("I18N_WIDECHARTOMULTIBYTE"), 1, 1, 0, nullptr},
    // Variables of other call levels (runtime/routines/scope.cpp).
    {rtn_code(fn_scope_level), const_cast<char *>("SCOPE_LEVEL"), 0, 0, 0, nullptr},
    {rtn_code(fn_scope_traceback), const_cast<char *>("SCOPE_TRACEBACK"), 0, 0, kKw, nullptr},
    {rtn_code(fn_scope_varfetch), const_cast<char *>("SCOPE_VARFETCH"), 1, 1, kKw, nullptr},
    {rtn_code(fn_scope_varname), const_cast<char *>("SCOPE_VARNAME"), 0, JIX_SYSFUN_UNLIMITED, kKw, nullptr},
    // Handles (runtime/heap/handle.cpp).
    {rtn_code(fn_handle_create), const_cast<char *>("HANDLE_CREATE"), 0, 1, kKw | kObs, nullptr},
    {rtn_code(fn_handle_create), const_cast<char *>("HANDLE_NEW"), 0, 1, kKw | kObs, nullptr},
    {rtn_code(fn_handle_info), const_cast<char *>("HANDLE_INFO"), 1, 1, kKw | kObs, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_locale_set), const_cast<char *>("LOCALE_SET"), 1, 1, kKw, nullptr},
    {rtn_code(pro_handle_free), const_cast<char *>("HANDLE_FREE"), 1, 1, kObs, nullptr},
    {rtn_code(pro_handle_value), const_cast<char *>("HANDLE_VALUE"), 2, 2, kKw | kObs, nullptr},
    {rtn_code(pro_handle_move), const_cast<char *>("HANDLE_MOVE"), 2, 2, kKw | kObs, nullptr},
};

}  // namespace

RoutineTable library_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
