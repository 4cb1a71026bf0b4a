// Built-in routines of objects, containers, HASH and LIST: one row per routine,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/container.hpp"
#include "runtime/list.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

// Binds the language names of the object, container and list routines to the native functions that
// carry them out, with argument limits and a keyword flag. Functions and procedures sit in two
// static arrays, which container_routine_table hands out together. For methods the limits count
// the object itself, so JIX_CONTAINER::COUNT with 1 and 1 takes no further argument.
JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(JIX_ObjClass), const_cast<char *>("OBJ_CLASS"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ObjHasMethod), const_cast<char *>("OBJ_HASMETHOD"), 2, 2, 0, nullptr},
    {rtn_code(JIX_ContainerInit), const_cast<char *>("JIX_CONTAINER::INIT"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerGet), const_cast<char *>("JIX_CONTAINER::GET"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerIsContained), const_cast<char *>("JIX_CONTAINER::ISCONTAINED"), 2, 2, kRtnKeywords,
     nullptr},
    {rtn_code(JIX_ContainerCount), const_cast<char *>("JIX_CONTAINER::COUNT"), 1, 1, 0, nullptr},
    {rtn_code(JIX_ListNew), const_cast<char *>("LIST"), 0, 65535, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListGet), const_cast<char *>("LIST::GET"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListRemoveFunction), const_cast<char *>("LIST::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListBrackets), const_cast<char *>("LIST::_OVERLOADBRACKETSRIGHTSIDE"), 1, 10, 0, nullptr},
    {rtn_code(JIX_ListPrint), const_cast<char *>("LIST::_OVERLOADPRINT"), 1, 1, 0, nullptr},
};

// LIST::REMOVE is in both arrays, bound here to JIX_ListRemove and above to
// JIX_ListRemoveFunction, so a change to its limits or flags has to be made in both rows.
JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(JIX_ContainerCleanup), const_cast<char *>("JIX_CONTAINER::CLEANUP"), 1, 1, 0, nullptr},
    {rtn_code(JIX_ContainerAdd), const_cast<char *>("JIX_CONTAINER::ADD"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerRemove), const_cast<char *>("JIX_CONTAINER::REMOVE"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_ContainerMove), const_cast<char *>("JIX_CONTAINER::MOVE"), 3, 3, 0, nullptr},
    {rtn_code(JIX_ListAdd), const_cast<char *>("LIST::ADD"), 2, 3, kRtnKeywords, nullptr},
    {rtn_code(JIX_ListRemove), const_cast<char *>("LIST::REMOVE"), 1, 2, kRtnKeywords, nullptr},
};

}  // namespace

// Functions go first and procedures second; both arrays have the same element type, so the
// compiler would not catch a swap.
RoutineTable container_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
